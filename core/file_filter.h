// The picture dialog's list of file types, "name|pattern|name|pattern", as the
// clock has always written it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

struct TFilterEntry {
  std::string Name;
  std::string Pattern;
  friend bool operator==(const TFilterEntry&, const TFilterEntry&) = default;
};

// Splits "name|pattern|name|pattern" into its pairs. A name left without a pattern
// at the end is dropped: the system's list needs both halves of every entry.
inline std::vector<TFilterEntry> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size() && !filter.empty()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

}  // namespace velmora
