#include "platform/qt/dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>

#include <algorithm>
#include <cstddef>

#include "platform/qt/application.h"
#include "platform/qt/clock_window.h"
#include "platform/qt/dialog_place.h"
#include "platform/qt/name_filters.h"
#include "platform/qt/open_dialog.h"
#include "platform/qt/picture_dialog_cost.h"
#include "platform/qt/preview_panel.h"
#include "platform/qt/qt_image.h"

namespace velmora::qt {

namespace {

// The picture dialog's first size: the file list beside the preview needs more than
// Qt's default.
constexpr int kPictureDialogWidth = 780;
constexpr int kPictureDialogHeight = 460;

// A box with one OK button, titled with the application's title, on the clock's
// monitor.
void RunBox(QMessageBox::Icon icon, const std::string& title, const std::string& text,
            const TQtClockWindow& clock, TOpenDialog& openDialog) {
  TPlacedDialog<QMessageBox> box(clock, icon, QString::fromStdString(title),
                                 QString::fromStdString(text), QMessageBox::Ok, clock.Widget());
  box.setTextFormat(Qt::PlainText);  // a file name may hold "<"
  TOpenDialogScope open(openDialog, box);
  box.exec();
}

}  // namespace

bool TQtDialogs::BringOpenDialogToFront() {
  return open_dialog_.BringToFront();
}

void TQtDialogs::ShowErrorBox(const std::string& text) {
  RunBox(QMessageBox::Critical, application_.Title(), text, clock_window_, open_dialog_);
}

void TQtDialogs::ShowMessage(const std::string& text) {
  RunBox(QMessageBox::NoIcon, application_.Title(), text, clock_window_, open_dialog_);
}

bool TQtDialogs::ExecuteColorDialog(TColorDialogState& state) {
  // Qt keeps one set of custom colours for the process; it is seeded from the state
  // at each opening, so colours added in a cancelled dialog are not kept.
  const int custom_slots =
      std::min<int>(QColorDialog::customCount(), static_cast<int>(state.CustomColors.size()));
  for (int i = 0; i < custom_slots; ++i) {
    QColorDialog::setCustomColor(i, ToQColor(state.CustomColors[static_cast<std::size_t>(i)]));
  }
  TPlacedDialog<QColorDialog> dialog(clock_window_, ToQColor(state.Color), clock_window_.Widget());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  TOpenDialogScope open(open_dialog_, dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  state.Color = FromQColor(dialog.selectedColor());
  for (int i = 0; i < custom_slots; ++i) {
    state.CustomColors[static_cast<std::size_t>(i)] = FromQColor(QColorDialog::customColor(i));
  }
  return true;
}

bool TQtDialogs::ExecuteOpenPictureDialog(TOpenPictureDialogState& state) {
  TCheapListing cheap;  // outlives the dialog
  TPlacedDialog<QFileDialog> dialog(clock_window_, clock_window_.Widget());
  // Qt's own dialog: a desktop's native one would not take the preview panel.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  cheap.Apply(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The file need not exist: a typed name that is not there gets the clock's own
  // "Cannot open file" message.
  dialog.setFileMode(QFileDialog::AnyFile);

  QStringList filters;
  for (const std::string& f : QtNameFilters(state.Filter)) filters << QString::fromStdString(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index =
        state.FilterIndex >= 1 && state.FilterIndex <= filters.size() ? state.FilterIndex - 1 : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!state.FileName.empty()) {
    const QFileInfo last(QString::fromStdString(state.FileName));
    dialog.setDirectory(last.absolutePath());
    dialog.selectFile(last.fileName());
  } else {
    dialog.setDirectory(QDir::currentPath());
  }

  // The preview goes in a column of its own right of the dialog's widgets.
  auto* preview = new TPreviewPanel(&dialog);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &TPreviewPanel::ShowFile);
  // The file selected on opening gives no change to hear of: it is previewed now.
  if (!state.FileName.empty()) preview->ShowFile(QString::fromStdString(state.FileName));
  // Room for the file list beside the preview, as far as the screen has room.
  dialog.resize(std::max(dialog.sizeHint().width(), kPictureDialogWidth),
                std::max(dialog.sizeHint().height(), kPictureDialogHeight));

  TOpenDialogScope open(open_dialog_, dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  state.FileName = QFileInfo(chosen.front()).absoluteFilePath().toStdString();
  const auto used = filters.indexOf(dialog.selectedNameFilter());
  if (used >= 0) state.FilterIndex = static_cast<int>(used) + 1;
  return true;
}

}  // namespace velmora::qt
