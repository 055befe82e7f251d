#include "platform/qt/window_shape.h"

#include <algorithm>
#include <cstddef>

#include "core/bitmap.h"
#include "core/canvas.h"

namespace velmora::qt {

std::vector<TMaskSpan> EllipseMaskSpans(const TRect& box, int width, int height) {
  std::vector<TMaskSpan> spans;
  if (width <= 0 || height <= 0) return spans;
  TBitmap surface(width, height);  // white
  TCanvas canvas(surface);
  canvas.Pen.Color = clBlack;
  canvas.Brush.SetColor(clBlack);
  canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
  for (int y = 0; y < height; ++y) {
    const TColor* row = surface.Row(y);
    const TColor* end = row + width;
    // An ellipse is convex: each row it touches is one run of pixels.
    const TColor* first = std::find(row, end, clBlack);
    if (first == end) continue;
    const TColor* last = std::find(first, end, clWhite);
    spans.push_back({y, static_cast<int>(first - row), static_cast<int>(last - row)});
  }
  return spans;
}

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> QtNameFilters(const std::string& filter) {
  std::vector<std::string> filters;
  if (filter.empty()) return filters;
  const std::vector<std::string> parts = Split(filter, '|');
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = parts[i];
    if (!name.empty() && name.back() == ')') {
      const std::size_t open = name.rfind('(');
      if (open != std::string::npos) name.erase(open);
    }
    name = Trimmed(name);
    std::string patterns;
    for (const std::string& p : Split(parts[i + 1], ';')) {
      const std::string pattern = Trimmed(p);
      if (pattern.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern;
    }
    if (patterns.empty()) patterns.push_back('*');
    filters.push_back((name.empty() ? patterns : name) + " (" + patterns + ")");
  }
  return filters;
}

}  // namespace velmora::qt
