// Reading files for the picture loader. The only place in the platform core that
// speaks to the operating system's file API directly.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velmora {

// The full path of `name`: a relative name is joined to the process's current
// directory. Names are UTF-8.
std::string FullPathName(const std::string& name);

// What the bitmap reader asks of a file: its length and the bytes at an offset.
class TReadableFile {
 public:
  virtual ~TReadableFile() = default;

  // The length when the file was opened.
  virtual std::uint64_t Size() const = 0;

  // Fills `into` with the bytes from `offset` on; throws EVelmoraError "Stream read
  // error" when the file gives fewer.
  virtual void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// A regular file open for reading while others may read but not write it. The
// destructor closes it, so the file is let go on every way out of the reader, a throw
// included.
class TReadFile final : public TReadableFile {
 public:
  // Throws EVelmoraError "Cannot open file "<path>". <reason>" when it cannot be
  // opened, and at once, with a reason of the system's, when it is no regular file (a
  // folder, a pipe, a socket or a device): nothing waits on a pipe's writer or reads a
  // device that never ends.
  explicit TReadFile(const std::string& fullPath);
  ~TReadFile() override;
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
};

// "Cannot open file "<path>". <reason>", the reason stripped of the trailing blanks,
// control characters and full stops that system texts end with.
std::string CannotOpenFileMessage(const std::string& fullPath, std::string reason);

// The text for memory the system would not give: "System Error.  Code: 8." CR LF and
// the system's reason, 8 being Windows' out-of-memory code. Other systems give the
// same code and Windows' own English reason, so the clock says the same everywhere.
std::string OutOfMemoryMessage();

}  // namespace velmora
