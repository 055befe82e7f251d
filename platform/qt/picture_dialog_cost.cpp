#include "platform/qt/picture_dialog_cost.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QLocale>
#include <QString>
#include <QTreeView>
#include <QVariant>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora::qt {

TCheapFileIcons::TCheapFileIcons() {
  // A folder's own icon (.directory files) would be read for each folder listed.
  setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);
}

QIcon TCheapFileIcons::icon(IconType type) const {
  return QFileIconProvider::icon(type);
}

QIcon TCheapFileIcons::icon(const QFileInfo& info) const {
  // Trap: QFileIconProvider::icon(QFileInfo) finds a theme icon through the file's
  // MIME type; the two kinds below come from the style.
  return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder
                                              : QFileIconProvider::File);
}

QString TCheapFileIcons::type(const QFileInfo& info) const {
  // Trap: Qt's type() is a MIME lookup too, and QFileSystemModel asks for it for every
  // row it inserts, on the main thread. These are the words Qt itself falls back to.
  if (info.isDir()) return QStringLiteral("Folder");
  const QString suffix = info.suffix();
  return suffix.isEmpty() ? QStringLiteral("File") : suffix + QStringLiteral(" File");
}

void TCheapListing::Apply(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
  dialog.setIconProvider(&icons_);
  // Trap: the dialog's list and detail views, the hidden one too, and the file name's
  // completion list measure every row (its text laid out and shaped) each time rows
  // come in unless told that all rows are alike, which a file list's rows are. The
  // completion list is made on first use: made here, it can be told.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (auto* list = qobject_cast<QListView*>(completer->popup())) list->setUniformItemSizes(true);
  }
  for (QListView* view : dialog.findChildren<QListView*>()) view->setUniformItemSizes(true);
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
    view->setUniformRowHeights(true);
    WidenDetailColumns(*view);
  }
}

void WidenDetailColumns(QTreeView& view) {
  QHeaderView* header = view.header();
  if (header == nullptr || header->count() < 4) return;
  // Trap: sized to their contents, the columns would measure every row of a folder of
  // many files; the widest text each can hold is measured once instead. Qt's model
  // writes sizes such as "1023.99 KiB" and dates in the locale's short format.
  const QFontMetrics metrics(view.font());
  const QLocale locale;
  const QString size = locale.formattedDataSize(1023 * 1024 + 1023, 2) + QStringLiteral("M");
  const QString date =
      locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  // The margins and the sort arrow around a header's or a cell's text.
  const int pad = 3 * metrics.horizontalAdvance(u'M');
  const auto widen = [&](int column, const QString& widest) {
    const QString title = header->model() != nullptr
                              ? header->model()->headerData(column, Qt::Horizontal).toString()
                              : QString();
    const int want =
        std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(title)) + pad;
    if (header->sectionSize(column) < want) header->resizeSection(column, want);
  };
  widen(1, size);
  // The longest of the type names TCheapFileIcons gives the files the filters show.
  widen(2, QStringLiteral("emf File"));
  widen(3, date);
  // Trap: Qt's first width for the names is that of 26 w's, which pushes the date past
  // the view's right edge at the dialog's own size. The names take what the other
  // columns leave instead, which follows the view's width as the dialog is resized and
  // measures no row. The last column must then not stretch too, or it would share that
  // space and could end narrower than its text.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
}

TCheapListing::~TCheapListing() {
#if defined(__GLIBC__)
  // A listing of a large folder leaves a hundred megabytes or more of small blocks
  // freed but held by glibc, below the top of its heap where it never trims by itself;
  // malloc_trim returns those pages. Nothing is leaked without it, only kept.
  malloc_trim(0);
#endif
}

}  // namespace velmora::qt
