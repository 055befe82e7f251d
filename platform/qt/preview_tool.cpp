// velmora-preview FILE...: shows each file in the picture dialog's preview panel, as a
// selection in the dialog does, and exits. For bench/preview-pictures.sh, which
// measures the process's peak memory from outside; run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QFile>

#include "platform/qt/preview_panel.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velmora::qt::TPreviewPanel panel(nullptr);
  panel.show();
  for (int i = 1; i < argc; ++i) panel.ShowFile(QFile::decodeName(argv[i]));
  QApplication::processEvents();
  return 0;
}
