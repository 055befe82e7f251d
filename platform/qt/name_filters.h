// The picture dialog's list of file types as Qt's file dialog takes it, worked out
// without Qt so the native tests can check it.
#pragma once

#include <string>
#include <vector>

namespace velmora::qt {

// Turns the clock's "name|pattern|name|pattern" filter into Qt's name filters,
// "name (pattern pattern)": Qt reads the patterns from the last parentheses and splits
// them at blanks, so a name that already ends in "(...)" loses that part, and the
// ";" between patterns becomes a blank. A name without its pattern is dropped.
std::vector<std::string> QtNameFilters(const std::string& filter);

}  // namespace velmora::qt
