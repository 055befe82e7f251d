// The pixel order the Windows backend blits in.
#include "core/dib_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

#include "core/types.h"

namespace velmora {
namespace {

TEST(DibPixels, RedAndBlueSwapGreenStays) {
  struct Case {
    TColor in;
    std::uint32_t dib;
  };
  for (const Case c :
       {Case{RGBColor(255, 0, 0), 0x00FF0000u}, Case{clBlue, 0x000000FFu},
        Case{RGBColor(0, 255, 0), 0x0000FF00u}, Case{RGBColor(0x12, 0x34, 0x56), 0x00123456u}}) {
    EXPECT_EQ(ToDibPixel(c.in), c.dib) << std::hex << c.in;
  }
}

}  // namespace
}  // namespace velmora
