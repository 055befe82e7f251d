// A clock window created and shown on the recording platform, its start-up records
// cleared, for tests of what happens after start.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/datetime.h"
#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"

namespace velmora::testing {

class ShellTest : public ::testing::Test {
 protected:
  // The start picture is missing on purpose: the shell must run on without it, and
  // these tests do not depend on the bitmap reader.
  void Start(const std::string& picture = "no such picture.bmp") {
    fake.Title = ApplicationTitleText;
    fake.Now = EncodeTime(10, 8, 30, 500);
    form.emplace(fake, fake.Clock(), picture);
    form->CreateForm();
    form->Show();
    fake.Calls.clear();
    fake.ErrorBoxes.clear();
    fake.TrayTips.clear();
  }

  FakePlatform fake;
  std::optional<TForm1> form;
};

// Any pixel of `color` within one pixel of (x, y).
inline bool ColorNear(const TBitmap& frame, int x, int y, TColor color) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (frame.Contains(x + dx, y + dy) && frame.Pixel(x + dx, y + dy) == color) return true;
    }
  }
  return false;
}

}  // namespace velmora::testing
