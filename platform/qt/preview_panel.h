// The picture dialog's preview panel: the selected bitmap (decoded by the clock's own
// reader, within the preview's bound, so it shows what the clock would load) or icon,
// and its size in pixels, with a button that shows it larger, up to the screen's work
// area.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora::qt {

class TPreviewPanel final : public QWidget {
 public:
  explicit TPreviewPanel(QWidget* parent);
  // Shows the file at `path`, or an empty box with "(none)" when it is no picture.
  void ShowFile(const QString& path);

 private:
  void ShowLarger();

  QLabel* picture_;
  QLabel* size_;
  QPushButton* larger_;
  QString path_;  // the file shown, read again for the larger view
};

}  // namespace velmora::qt
