#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

TEST(TrayCallback, Version4HoldsEventIdAndAnchorInTheWords) {
  const struct {
    std::uint64_t wParam;
    std::int64_t lParam;
    TTrayCallback callback;
  } kCases[] = {
      {0x01F40320, 0x00640201, {0x201, 100, TPoint{800, 500}}},
      {0x00000000, 0x00640401, {0x401, 100, TPoint{0, 0}}},
      // A monitor left of and above the primary one: signed words.
      {0xFFF6FF38, 0x0064007B, {0x7B, 100, TPoint{-200, -10}}},
      // Bits above the words (a 64-bit WPARAM, a sign-extended LPARAM) mean nothing.
      {0xFFFFFFFF00050006,
       static_cast<std::int64_t>(0xFFFFFFFF80000400),
       {0x400, 0x8000, TPoint{6, 5}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lParam);
    EXPECT_EQ(DecodeTrayCallback(true, c.wParam, c.lParam), c.callback);
  }
  // The first version: the id in wParam, the whole event in lParam, no anchor.
  EXPECT_EQ(DecodeTrayCallback(false, 100, 0x203), (TTrayCallback{0x203, 100, std::nullopt}));
}

TEST(TrayCallback, EncodingDecodesToWhatWasEncoded) {
  for (const bool version4 : {false, true}) {
    for (const TTrayCallback c :
         {TTrayCallback{0x203, 100, TPoint{0, 0}}, TTrayCallback{0x401, 100, TPoint{-1, 32767}}}) {
      const auto [w, l] = EncodeTrayCallback(version4, c);
      TTrayCallback want = c;
      if (!version4) want.Anchor.reset();
      EXPECT_EQ(DecodeTrayCallback(version4, w, l), want) << version4;
    }
  }
}

// Each row: the events the shell sends for one thing the user does, one after the
// other, and what the clock makes of them.
TEST(TrayNotice, MouseAsBeforeKeyboardOpensTheMenu) {
  using N = std::optional<TTrayNotice>;
  constexpr N kNone = std::nullopt;
  constexpr N kClick = TTrayNotice::Click;
  constexpr N kDouble = TTrayNotice::DoubleClick;
  constexpr N kKey = TTrayNotice::KeyMenu;
  const struct {
    const char* what;
    std::vector<std::uint32_t> events;
    std::vector<N> notices;
  } kCases[] = {
      {"left click", {0x201, 0x202, 0x400}, {kClick, kNone, kNone}},
      {"left click, a move before the select",
       {0x201, 0x202, 0x200, 0x400},
       {kClick, kNone, kNone, kNone}},
      {"double click",
       {0x201, 0x202, 0x400, 0x203, 0x202, 0x400},
       {kClick, kNone, kNone, kDouble, kNone, kNone}},
      {"right click", {0x204, 0x205, 0x7B}, {kNone, kNone, kNone}},
      {"middle click and right double click",
       {0x207, 0x208, 0x209, 0x206},
       {kNone, kNone, kNone, kNone}},
      {"Enter", {0x401}, {kKey}},
      {"Enter as two selects", {0x401, 0x401}, {kKey, kKey}},
      {"Space after a left click", {0x201, 0x202, 0x400, 0x401}, {kClick, kNone, kNone, kKey}},
      {"select with no click before it", {0x400}, {kKey}},
      {"Shift+F10 or the menu key", {0x7B}, {kKey}},
      {"Shift+F10 after a right click", {0x204, 0x205, 0x7B, 0x7B}, {kNone, kNone, kNone, kKey}},
      {"hover, balloon and pop-up codes",
       {0x200, 0x402, 0x405, 0x406, 0x407},
       {kNone, kNone, kNone, kNone, kNone}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TTrayNoticeReader reader;
    std::vector<N> got;
    for (const std::uint32_t e : c.events) got.push_back(reader.Read(e));
    EXPECT_EQ(got, c.notices);
  }
}

}  // namespace
}  // namespace velmora::win32
