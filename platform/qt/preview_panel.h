// The picture dialog's preview panel: the selected bitmap (decoded by the clock's own
// reader, within the preview's bound, so it shows what the clock would load) or icon,
// and its size in pixels.
#pragma once

#include <QWidget>

class QLabel;

namespace velmora::qt {

class TPreviewPanel final : public QWidget {
 public:
  explicit TPreviewPanel(QWidget* parent);
  // Shows the file at `path`, or an empty box with "(none)" when it is no picture.
  void ShowFile(const QString& path);

 private:
  QLabel* picture_;
  QLabel* size_;
};

}  // namespace velmora::qt
