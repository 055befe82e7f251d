// The system's side of reading picture files: full path names, the opener and the
// system's words for its failures. Each system's piece is beside its backend
// (platform/win32, platform/posix); the reader itself is in the core.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/bitmap.h"
#include "core/file_read.h"
#include "core/limits.h"

namespace velmora {

// The full path of `name`: a relative name is joined to the process's current
// directory. Names are UTF-8.
std::string FullPathName(const std::string& name);

// A regular file open for reading while others may read but not write it. The
// destructor closes it, so the file is let go on every way out of the reader, a throw
// included.
class TReadFile final : public TReadableFile {
 public:
  // Throws EVelmoraError "Cannot open file "<path>". <reason>" when it cannot be
  // opened, and at once, with a reason of the system's, when it is no regular file (a
  // folder, a pipe, a socket or a device): nothing waits on a pipe's writer or reads a
  // device that never ends. Memory the system would not give throws the
  // out-of-memory text.
  explicit TReadFile(const std::string& fullPath);
  ~TReadFile() override;
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  void Open(const std::string& fullPath);

#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
};

// Gives the core the system's own words for memory it would not give (on Windows its
// text for the code in the user's language; elsewhere the core's are already the
// ones shown). Called once at start, before any other thread runs.
void UseSystemOutOfMemoryReason();

// Decodes the bitmap file named by its full path (LoadBmp on the opened file): the
// headers are read and checked first, then only the bytes they call for, so neither a
// huge file that is no bitmap nor a long tail after the pixels is read. A file of
// length zero empties `out`; on a failure `out` stays as it was.
void LoadBmpFile(const std::string& fullPath, TBitmap& out, const BmpLimits& limits = {});

// The same for a name as the user gives it (relative to the current directory).
void LoadPictureFile(const std::string& name, TBitmap& out);

}  // namespace velmora
