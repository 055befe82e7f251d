// What keeps Qt's file dialog cheap on a folder of many files. Qt gathers the files'
// details in a thread of its own, but inserts, sorts and lays out the rows on the main
// thread, the one that also ticks the clock: each row must cost it little.
#pragma once

#include <QFileIconProvider>

class QFileDialog;
class QTreeView;

namespace velmora::qt {

// Icons and type names from the name alone. Qt's own provider looks each file's MIME
// type up (a stat, and for some names a read).
class TCheapFileIcons final : public QFileIconProvider {
 public:
  TCheapFileIcons();
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

// Declared before a file dialog, so that it outlives it: Apply sets the dialog up to
// list a large folder cheaply, and once the dialog is gone the memory the listing
// took goes back to the system.
class TCheapListing {
 public:
  TCheapListing() = default;
  ~TCheapListing();
  TCheapListing(const TCheapListing&) = delete;
  TCheapListing& operator=(const TCheapListing&) = delete;

  void Apply(QFileDialog& dialog);

 private:
  TCheapFileIcons icons_;
};

// Makes the detail view's size, type and date columns wide enough for their texts,
// which Qt's first widths cut ("42....KiB"), and gives the names what is left of the
// view's width, so that every column shows at the dialog's size.
void WidenDetailColumns(QTreeView& view);

}  // namespace velmora::qt
