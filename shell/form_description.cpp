/*
 * Turns the form text into a tree of TDfmObject by recursive descent, a line at a time.
 * ParseFormDescription builds a Parser over the caller's text, and ParseRoot pulls trimmed lines
 * through NextLine, which also keeps the count that Fail puts in its messages. ParseObject hands
 * each line before its `end` to itself, for a nested object, or to ParseProperty and ParseValue.
 * The finished tree holds its own strings, so the text may go once parsing is over; the typed
 * getters then search it and throw through Expect.
 */
#include "shell/form_description.h"

#include <charconv>
#include <cstddef>

#include "core/error.h"

namespace velmora {

namespace {

// Deeper nesting than a form ever needs is refused rather than recursed into.
constexpr std::size_t kMaxDepth = 16;

// Compares plain ASCII ranges, so the bytes of a multi-byte UTF-8 character never belong to an
// identifier and the locale has no say.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// The carriage return counts as blank because NextLine splits at '\n' alone; text with CRLF line
// ends would otherwise keep a '\r' after every value.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Expects a code point that ParseString has already range-checked. For example 12288 is 0x3000,
// takes the three-byte branch and gives E3 80 80.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  auto byte = [&out](std::uint32_t b) {
    out.push_back(static_cast<char>(static_cast<unsigned char>(b)));
  };
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  }
}

class Parser {
 public:
  // Keeps a view, not a copy: the text has to outlive the parser.
  explicit Parser(std::string_view text) : rest_(text) {}

  TDfmObject ParseRoot() {
    std::string_view line;
    if (!NextLine(line)) throw EVelmoraError("Form description: no object");
    TDfmObject root = ParseObject(line, 0);
    if (NextLine(line)) Fail("text after the last end");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EVelmoraError("Form description, line " + std::to_string(line_no_) + ": " + what);
  }

  // The next line that is not blank, trimmed. False at the end of the text.
  bool NextLine(std::string_view& line) {
    while (!rest_.empty()) {
      const std::size_t nl = rest_.find('\n');
      const std::string_view raw = rest_.substr(0, nl);
      rest_ = nl == std::string_view::npos ? std::string_view{} : rest_.substr(nl + 1);
      // Blank lines are counted too, so the number in an error matches the line in the text.
      ++line_no_;
      line = Trim(raw);
      if (!line.empty()) return true;
    }
    return false;
  }

  // Takes an identifier off the front of `s`; without one it returns an empty view and leaves `s`
  // alone. With `dotted`, a dot is taken only when a name follows it: "Font.Name" is one
  // identifier, while "Font." leaves the dot for the caller to refuse.
  static std::string_view TakeIdentifier(std::string_view& s, bool dotted) {
    if (s.empty() || !IsIdentStart(s.front())) return {};
    std::size_t n = 1;
    while (n < s.size() && (IsIdentChar(s[n]) || (dotted && s[n] == '.' && n + 1 < s.size() &&
                                                  IsIdentStart(s[n + 1])))) {
      ++n;
    }
    const std::string_view id = s.substr(0, n);
    s.remove_prefix(n);
    return id;
  }

  // `header` is a line starting with "object".
  TDfmObject ParseObject(std::string_view header, std::size_t depth) {
    // The root has depth 0, so sixteen levels are accepted and the seventeenth is refused.
    if (depth >= kMaxDepth) Fail("objects nested too deeply");
    std::string_view s = header;
    if (TakeIdentifier(s, false) != "object" || s.empty() || !IsBlank(s.front())) {
      Fail("expected \"object Name: Class\"");
    }
    s = Trim(s);
    TDfmObject obj;
    obj.Name = std::string(TakeIdentifier(s, false));
    s = Trim(s);
    if (obj.Name.empty() || s.empty() || s.front() != ':') Fail("expected \"object Name: Class\"");
    s.remove_prefix(1);
    s = Trim(s);
    obj.ClassName = std::string(TakeIdentifier(s, false));
    if (obj.ClassName.empty() || !s.empty()) Fail("expected \"object Name: Class\"");

    std::string_view line;
    while (NextLine(line)) {
      if (line == "end") return obj;
      std::string_view probe = line;
      // Works on a copy, since ParseObject needs the line whole to take "object" again. The blank
      // is required so that a property such as "objectCount = 1" is not mistaken for a nested
      // object.
      if (TakeIdentifier(probe, false) == "object" && !probe.empty() && IsBlank(probe.front())) {
        obj.Children.push_back(ParseObject(line, depth + 1));
        continue;
      }
      obj.Properties.push_back(ParseProperty(line));
    }
    Fail("missing end of object " + obj.Name);
  }

  std::pair<std::string, TDfmValue> ParseProperty(std::string_view s) {
    const std::string_view name = TakeIdentifier(s, true);
    s = Trim(s);
    if (name.empty() || s.empty() || s.front() != '=') Fail("expected \"Property = value\"");
    s.remove_prefix(1);
    s = Trim(s);
    if (s.empty()) Fail("missing value of " + std::string(name));
    return {std::string(name), ParseValue(s)};
  }

  TDfmValue ParseValue(std::string_view s) {
    TDfmValue v;
    // ParseProperty has already refused an empty value, so there is a first character to choose
    // the kind by.
    const char c = s.front();
    if (c == '\'' || c == '#') {
      v.Kind = TDfmValueKind::String;
      v.Text = ParseString(s);
    } else if (c == '-' || c == '+' || IsDigit(c)) {
      v.Kind = TDfmValueKind::Integer;
      // from_chars reads a minus but not a plus, so the plus is skipped by hand. Without the digit
      // check, "+-5" would then be read as -5.
      if (c == '+' && (s.size() < 2 || !IsDigit(s[1]))) Fail("malformed number");
      const char* first = s.data() + (c == '+' ? 1 : 0);
      const char* last = s.data() + s.size();
      const auto [end, ec] = std::from_chars(first, last, v.Integer);
      if (ec == std::errc::result_out_of_range) Fail("number out of range");
      if (ec != std::errc{} || end != last) Fail("malformed number");
    } else if (c == '[') {
      v.Kind = TDfmValueKind::Set;
      s.remove_prefix(1);
      s = Trim(s);
      while (!s.empty() && s.front() != ']') {
        const std::string_view item = TakeIdentifier(s, false);
        if (item.empty()) Fail("malformed set");
        v.Items.emplace_back(item);
        s = Trim(s);
        if (!s.empty() && s.front() == ',') {
          s.remove_prefix(1);
          s = Trim(s);
          // A comma promises another name: "[]" is an empty set, but "[a,]" is refused.
          if (!s.empty() && s.front() == ']') Fail("malformed set");
        }
      }
      // One comparison catches both a missing bracket and text after it.
      if (s != "]") Fail("malformed set");
    } else {
      v.Kind = TDfmValueKind::Identifier;
      v.Text = std::string(TakeIdentifier(s, true));
      if (v.Text.empty() || !s.empty()) Fail("malformed value");
    }
    return v;
  }

  // Joins quoted runs and character codes with nothing between them, so 'It''s'#33 gives It's! and
  // a blank outside the quotes is an error.
  std::string ParseString(std::string_view s) {
    std::string out;
    while (!s.empty()) {
      if (s.front() == '\'') {
        s.remove_prefix(1);
        for (;;) {
          if (s.empty()) Fail("unterminated string");
          const char ch = s.front();
          s.remove_prefix(1);
          if (ch != '\'') {
            // Everything but a quote is copied byte for byte, which carries UTF-8 through
            // unchanged.
            out.push_back(ch);
          } else if (!s.empty() && s.front() == '\'') {
            out.push_back('\'');
            s.remove_prefix(1);
          } else {
            break;
          }
        }
      } else if (s.front() == '#') {
        s.remove_prefix(1);
        std::uint32_t cp = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), cp);
        // The target is unsigned, so "#-5" fails here, as does a code too large for 32 bits.
        if (ec != std::errc{} || end == s.data()) Fail("malformed character code");
        // No NUL (it would cut the text short on the way to the system), no lone
        // surrogates, nothing beyond Unicode.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          Fail("character code out of range");
        }
        AppendUtf8(out, cp);
        s.remove_prefix(static_cast<std::size_t>(end - s.data()));
      } else {
        Fail("text after a string");
      }
    }
    return out;
  }

  std::string_view rest_;
  std::size_t line_no_ = 0;
};

// The reference points into `obj` and lasts no longer than that object's property list stays
// unchanged.
const TDfmValue& Expect(const TDfmObject& obj, std::string_view property, TDfmValueKind kind) {
  const TDfmValue* v = obj.Find(property);
  if (v == nullptr || v->Kind != kind) {
    throw EVelmoraError("Form description: " + obj.Name + "." + std::string(property) +
                        (v == nullptr ? " is missing" : " has the wrong kind of value"));
  }
  return *v;
}

}  // namespace

// Names are compared with case, and the first match wins when a property is set twice.
const TDfmValue* TDfmObject::Find(std::string_view property) const {
  for (const auto& [name, value] : Properties) {
    if (name == property) return &value;
  }
  return nullptr;
}

std::int32_t TDfmObject::Integer(std::string_view property) const {
  return Expect(*this, property, TDfmValueKind::Integer).Integer;
}

const std::string& TDfmObject::String(std::string_view property) const {
  return Expect(*this, property, TDfmValueKind::String).Text;
}

const std::string& TDfmObject::Identifier(std::string_view property) const {
  return Expect(*this, property, TDfmValueKind::Identifier).Text;
}

const TDfmObject& TDfmObject::Child(std::string_view name) const {
  for (const TDfmObject& c : Children) {
    if (c.Name == name) return c;
  }
  throw EVelmoraError("Form description: " + Name + " has no " + std::string(name));
}

TDfmObject ParseFormDescription(std::string_view text) {
  return Parser(text).ParseRoot();
}

}  // namespace velmora
