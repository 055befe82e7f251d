// The picture dialog's preview: the selected bitmap (read by the clock's own reader,
// so it shows what the clock would load) or icon, and its size in pixels.
#pragma once

#include <QWidget>

class QLabel;

namespace velmora::qt {

// The longest side of the preview box, in pixels.
inline constexpr int kPreviewSide = 160;

class TPicturePreview final : public QWidget {
 public:
  explicit TPicturePreview(QWidget* parent);
  // Shows the file at `path`, or an empty box with "(none)" when it is no picture.
  void ShowFile(const QString& path);

 private:
  QLabel* picture_;
  QLabel* size_;
};

}  // namespace velmora::qt
