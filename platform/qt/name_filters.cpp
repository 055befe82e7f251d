/*
 * Builds one filter string per parsed entry: the name loses its closing parentheses, and the
 * patterns are split, trimmed and rejoined.
 */
#include "platform/qt/name_filters.h"

#include "core/file_filter.h"

namespace velmora::qt {

namespace {

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> QtNameFilters(const std::string& filter) {
  std::vector<std::string> filters;
  for (const TFilterEntry& entry : ParseFilter(filter)) {
    std::string name = entry.Name;
    // Only the last group goes: "A (b) (*.bmp)" becomes "A (b) ", and Trimmed then drops the
    // trailing blank.
    if (!name.empty() && name.back() == ')') {
      const std::size_t open = name.rfind('(');
      if (open != std::string::npos) name.erase(open);
    }
    name = Trimmed(name);
    std::string patterns;
    std::size_t start = 0;
    for (;;) {
      const std::size_t semicolon = entry.Pattern.find(';', start);
      // After a trailing ';' start equals the length, where substr still gives an empty string
      // instead of throwing.
      const std::string pattern = Trimmed(entry.Pattern.substr(
          start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
      if (!pattern.empty()) {
        if (!patterns.empty()) patterns += ' ';
        patterns += pattern;
      }
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
    // A pattern of only blanks or semicolons falls back to "*"; without a name too, the entry
    // reads "* (*)".
    if (patterns.empty()) patterns.push_back('*');
    filters.push_back((name.empty() ? patterns : name) + " (" + patterns + ")");
  }
  return filters;
}

}  // namespace velmora::qt
