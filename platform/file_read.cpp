#include "platform/file_read.h"

#include <new>

#include "core/bmp_reader.h"
#include "core/error.h"

namespace velmora {

// The opening itself is each system's (Open); running out of memory on the way reads
// alike on both.
TReadFile::TReadFile(const std::string& fullPath) {
  try {
    Open(fullPath);
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
}

void LoadBmpFile(const std::string& fullPath, TBitmap& out, const BmpLimits& limits) {
  try {
    TReadFile file(fullPath);
    LoadBmp(file, out, limits);
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
}

void LoadPictureFile(const std::string& name, TBitmap& out) {
  LoadBmpFile(FullPathName(name), out);
}

}  // namespace velmora
