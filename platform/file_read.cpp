#include "platform/file_read.h"

#include <new>

#include "core/bmp_reader.h"
#include "core/error.h"

namespace velmora {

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
