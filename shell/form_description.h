// The clock window's form description: a small text in the classic form-file syntax
// (object Name: Class ... end, one "Property = value" a line), embedded at build time
// from resources/TFORM1.dfm and read once when the window is created.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

enum class TDfmValueKind { Integer, String, Identifier, Set };

struct TDfmValue {
  TDfmValueKind Kind = TDfmValueKind::Identifier;
  std::int32_t Integer = 0;
  std::string Text;                // String: UTF-8; Identifier: the name
  std::vector<std::string> Items;  // Set: the names between the brackets
};

struct TDfmObject {
  std::string Name;
  std::string ClassName;
  std::vector<std::pair<std::string, TDfmValue>> Properties;  // in file order
  std::vector<TDfmObject> Children;                           // in file order

  // nullptr when the property is not set.
  const TDfmValue* Find(std::string_view property) const;
  // These throw EVelmoraError when the property is missing or of another kind.
  std::int32_t Integer(std::string_view property) const;
  const std::string& String(std::string_view property) const;
  const std::string& Identifier(std::string_view property) const;
  // The direct child named `name`; throws EVelmoraError when there is none.
  const TDfmObject& Child(std::string_view name) const;
};

// Parses one root object. Strings are 'quoted' runs ('' is a quote) joined with
// #decimal character codes, as in '关'#12288'于'; the result is UTF-8. Throws
// EVelmoraError naming the line on any fault.
TDfmObject ParseFormDescription(std::string_view text);

// The embedded resources/TFORM1.dfm.
std::string_view FormResourceTFORM1();

}  // namespace velmora
