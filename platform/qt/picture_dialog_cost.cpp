#include "platform/qt/picture_dialog_cost.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QListView>
#include <QString>
#include <QTreeView>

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
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) view->setUniformRowHeights(true);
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
