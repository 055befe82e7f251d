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

// A file open for reading while others may read but not write it. The destructor
// closes it, so the file is let go on every way out of the reader, a throw included.
class TReadFile {
 public:
  // Throws EVelmoraError "Cannot open file "<path>". <reason>" when it cannot be opened.
  explicit TReadFile(const std::string& fullPath);
  ~TReadFile();
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  // The length when the file was opened.
  std::uint64_t Size() const { return size_; }

  // Fills `into` with the bytes from `offset` on; throws EVelmoraError "Stream read
  // error" when the file gives fewer.
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);

 private:
  void* handle_ = nullptr;  // a HANDLE on Windows, a std::FILE* elsewhere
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
