#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/tray_record.h"

namespace velmora::win32 {
namespace {

TEST(TrayTip, TitleIsCutAtACharacterBoundary) {
  const std::string a61(61, 'a'), a62(62, 'a'), a63(63, 'a');
  const struct {
    std::string title;
    std::string tip;
  } kCases[] = {
      {"Velmora", "Velmora"},
      {"", ""},
      {a63, a63},
      {a63 + "b", a63},
      {a62 + "\xC3\xA9", a62},               // a 2-byte character across the end
      {a61 + "\xE2\x82\xAC", a61},           // a 3-byte one
      {a61 + "\xC3\xA9", a61 + "\xC3\xA9"},  // fits exactly
      {a62 + "\xF0\x9F\x98\x80", a62},       // a 4-byte one
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title.size());
    EXPECT_EQ(TrayTipText(c.title), c.tip);
  }
}

TEST(TrayNotice, LeftPressAndLeftDoubleClickOnlyMeanSomething) {
  const struct {
    std::uint32_t code;
    std::optional<TTrayNotice> notice;
  } kCases[] = {
      {0x201, TTrayNotice::Click},        // left button down
      {0x203, TTrayNotice::DoubleClick},  // left double click
      {0x200, std::nullopt},              // mouse move
      {0x202, std::nullopt},              // left button up
      {0x204, std::nullopt},              // right button down
      {0x205, std::nullopt},              // right button up
      {0x206, std::nullopt},              // right double click
      {0x207, std::nullopt},              // middle button down
      {0x208, std::nullopt},              // middle button up
      {0x209, std::nullopt},              // middle double click
      {0x400, std::nullopt},              // balloon and version-4 codes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TrayNoticeOf(c.code), c.notice);
  }
}

}  // namespace
}  // namespace velmora::win32
