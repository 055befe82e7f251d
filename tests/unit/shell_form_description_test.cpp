/*
 * Checks the parser that turns a form's text description into a tree of TDfmObject, first on the
 * form built into the program and then on small texts written here. Values are read back through
 * typed calls such as Integer and String, which throw when the property is missing or of another
 * kind, while Find answers a missing one with null. The form's menu is also compared with the
 * caption list kept in a text file, so the two have to be changed together. Malformed text must
 * raise EVelmoraError, in most cases with the line where it went wrong.
 */
#include "shell/form_description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error.h"

namespace velmora {
namespace {

TEST(FormDescription, EmbeddedFormCarriesTheWindowAndItsMenu) {
  const TDfmObject form = ParseFormDescription(FormResourceTFORM1());
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.ClassName, "TForm1");
  EXPECT_EQ(form.String("Caption"), "Velmora");
  EXPECT_EQ(form.Integer("Left"), 232);
  EXPECT_EQ(form.Integer("Top"), 100);
  EXPECT_EQ(form.Integer("ClientWidth"), 123);
  EXPECT_EQ(form.Integer("ClientHeight"), 117);
  // A dotted name is one property key; there is no separate Font object to look into.
  EXPECT_EQ(form.Integer("Font.Height"), -11);
  EXPECT_EQ(form.Identifier("FormStyle"), "fsStayOnTop");
  EXPECT_EQ(form.Identifier("BorderStyle"), "bsToolWindow");

  // The layers stack in the order the description lists them.
  ASSERT_GE(form.Children.size(), 3U);
  EXPECT_EQ(form.Children[0].Name, "Image1");
  EXPECT_EQ(form.Children[1].Name, "PaintBox1");
  EXPECT_EQ(form.Children[2].Name, "PaintBox2");
  EXPECT_EQ(form.Child("Timer1").Identifier("Enabled"), "False");

  // Items 3 to 5 hold two ideographic spaces (U+3000) between their two characters.
  const std::string sp = "\xE3\x80\x80";
  // The order counts as much as the content: the shell tests raise menu commands by these
  // positions, with 0 for the colour, 1 for the picture, 2 for the about text and 4 for exit.
  const struct {
    const char* name;
    std::string caption;
    const char* onclick;
  } kItems[] = {
      {"HandleColor", "\xE6\x8C\x87\xE9\x92\x88\xE9\xA2\x9C\xE8\x89\xB2", "HandleColorClick"},
      {"Back", "\xE6\x97\xB6\xE9\x92\x88\xE8\x83\x8C\xE6\x99\xAF", "BackClick"},
      {"N1", "\xE5\x85\xB3" + sp + sp + "\xE4\xBA\x8E", "N1Click"},
      {"open1", "\xE6\x98\xBE" + sp + sp + "\xE7\xA4\xBA", "open1Click"},
      {"exit1", "\xE9\x80\x80" + sp + sp + "\xE5\x87\xBA", "exit1Click"},
  };
  const TDfmObject& menu = form.Child("PopupMenu1");
  // Stops the test on a different count, since the loop indexes the children by the table's size.
  ASSERT_EQ(menu.Children.size(), std::size(kItems));
  for (std::size_t i = 0; i < std::size(kItems); ++i) {
    SCOPED_TRACE(kItems[i].name);
    EXPECT_EQ(menu.Children[i].Name, kItems[i].name);
    EXPECT_EQ(menu.Children[i].ClassName, "TMenuItem");
    EXPECT_EQ(menu.Children[i].String("Caption"), kItems[i].caption);
    EXPECT_EQ(menu.Children[i].Identifier("OnClick"), kItems[i].onclick);
  }
}

// The Wine driver, the Linux scenarios and the package checks expect the menu's
// captions from tests/menu-captions.txt, each after its item's name and a space; it must
// list what the form gives the menu.
TEST(FormDescription, MenuCaptionsListAgreesWithTheForm) {
  const std::filesystem::path list =
      std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "menu-captions.txt";
  // Binary mode keeps a carriage return visible to the check below; text mode on Windows would
  // swallow it.
  std::ifstream in(list, std::ios::binary);
  ASSERT_TRUE(in) << list;
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);) {
    // The readers drop blank lines; a carriage return would end up in a caption.
    ASSERT_EQ(line.find('\r'), std::string::npos) << "line " << listed.size() + 1;
    if (!line.empty()) listed.push_back(line);
  }

  const TDfmObject form = ParseFormDescription(FormResourceTFORM1());
  std::vector<std::string> form_items;
  for (const TDfmObject& item : form.Child("PopupMenu1").Children) {
    form_items.push_back(item.Name + " " + item.String("Caption"));
  }
  // Compares order as well as text, so swapping two lines in the list fails too.
  EXPECT_EQ(listed, form_items);
}

TEST(FormDescription, ValuesOfEachKind) {
  // S shows how pieces join into one string: a doubled quote stands for one quote, #32 is a space,
  // and #233 and #128512 are code points that come out as two and four bytes of UTF-8.
  const TDfmObject obj = ParseFormDescription(
      "object A: TThing\r\n"
      "  N = -2147483648\r\n"
      "  P = +7\r\n"
      "  S = 'it''s'#32'x'#233#128512\r\n"
      "  E = ''\r\n"
      "  Id = Font.Style\r\n"
      "  Set = [fsBold, fsItalic]\r\n"
      "  Empty = []\r\n"
      "\r\n"
      "  object B: TOther\r\n"
      "  end\r\n"
      "end\r\n");
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(obj.Integer("N"), -2147483647 - 1);
  EXPECT_EQ(obj.Integer("P"), 7);
  EXPECT_EQ(obj.String("S"), "it's x\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(obj.String("E"), "");
  EXPECT_EQ(obj.Identifier("Id"), "Font.Style");
  EXPECT_EQ(obj.Find("Set")->Items, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(obj.Find("Empty")->Items.empty());
  EXPECT_EQ(obj.Find("Missing"), nullptr);
  EXPECT_EQ(obj.Child("B").ClassName, "TOther");
  EXPECT_THROW(obj.Child("C"), EVelmoraError);
  // S exists but holds a string, so asking for a number throws just as a missing name does.
  EXPECT_THROW(obj.Integer("S"), EVelmoraError);
  EXPECT_THROW(obj.String("Missing"), EVelmoraError);
}

TEST(FormDescription, MalformedTextNamesTheLine) {
  // The numbers sit on the edges of what is allowed: 2147483648 is one above the largest int,
  // 55296 (0xD800) is the first surrogate, and 1114112 (0x110000) is one past the last code point.
  // A missing end is reported at the last line of the text.
  const struct {
    const char* text;
    const char* message;
  } kCases[] = {
      {"", ": no object"},
      {" \r\n\n", ": no object"},
      {"objectA: T\nend\n", "line 1: expected \"object Name: Class\""},
      {"object A T\nend\n", "line 1: expected \"object Name: Class\""},
      {"object A: T\n  X = 1\n", "line 2: missing end of object A"},
      {"object A: T\nend\nend\n", "line 3: text after the last end"},
      {"object A: T\n  X 1\nend\n", "line 2: expected \"Property = value\""},
      {"object A: T\n  X =\nend\n", "line 2: missing value of X"},
      {"object A: T\n  X = 2147483648\nend\n", "line 2: number out of range"},
      {"object A: T\n  X = 12ab\nend\n", "line 2: malformed number"},
      {"object A: T\n  X = +-1\nend\n", "line 2: malformed number"},
      {"object A: T\n  X = 'abc\nend\n", "line 2: unterminated string"},
      {"object A: T\n  X = 'a' b\nend\n", "line 2: text after a string"},
      {"object A: T\n  X = #\nend\n", "line 2: malformed character code"},
      {"object A: T\n  X = #0\nend\n", "line 2: character code out of range"},
      {"object A: T\n  X = #55296\nend\n", "line 2: character code out of range"},
      {"object A: T\n  X = #1114112\nend\n", "line 2: character code out of range"},
      {"object A: T\n  X = #99999999999\nend\n", "line 2: malformed character code"},
      {"object A: T\n  X = [a,]\nend\n", "line 2: malformed set"},
      {"object A: T\n  X = [a\nend\n", "line 2: malformed set"},
      {"object A: T\n  X = a b\nend\n", "line 2: malformed value"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      ParseFormDescription(c.text);
      // Reached only when the parser did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const EVelmoraError& e) {
      const std::string m = c.message;
      EXPECT_EQ(e.Message(), "Form description" + (m[0] == ':' ? m : ", " + m));
    }
  }
}

TEST(FormDescription, DeepNestingIsRefused) {
  std::string text;
  // The 40 objects are each closed by an end below, so depth is the only ground for refusal.
  for (int i = 0; i < 40; ++i) text += "object A: T\n";
  for (int i = 0; i < 40; ++i) text += "end\n";
  EXPECT_THROW(ParseFormDescription(text), EVelmoraError);
}

}  // namespace
}  // namespace velmora
