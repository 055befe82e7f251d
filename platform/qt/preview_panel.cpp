#include "platform/qt/preview_panel.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/bmp_reader.h"
#include "core/error.h"
#include "core/file_read.h"
#include "core/icon_preview.h"
#include "core/picture_kind.h"
#include "core/preview_fit.h"
#include "platform/qt/qt_image.h"

namespace velmora::qt {

namespace {

// What the preview shows of a file: the picture, if it decodes within the bound, and
// the size to state under it (also for a picture too large to decode).
struct TPreview {
  QImage Image;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
};

TPreview ReadBitmap(TReadableFile& file, std::span<const std::uint8_t> head) {
  const auto size = BitmapHeaderSize(head);
  if (!size) return {};
  // The same bound as the Windows preview: each selection decodes on the thread that
  // also ticks the clock, so a larger picture shows its size alone.
  if (!PreviewDecodesBitmap(head)) return {QImage(), size->Width, size->Height};
  // The clock's own reader, so the preview shows what choosing the file gives, but
  // reduced on the way: only what the box needs is ever held.
  TBitmap bitmap;
  LoadBmp(file, bitmap, BmpLimits{.fitWidth = kPreviewDecodeSide, .fitHeight = kPreviewDecodeSide});
  return {ToQImage(bitmap), size->Width, size->Height};
}

// Decodes the one image chosen from memory, its real size known before a pixel is
// taken.
QImage DecodeIconImage(const TIconPreview& icon) {
  QByteArray bytes;
  QByteArray format;
  if (icon.Image->Format == TIconImageFormat::Png) {
    bytes = QByteArray(reinterpret_cast<const char*>(icon.Bytes.data()),
                       static_cast<qsizetype>(icon.Bytes.size()));
    format = "png";
  } else {
    // Qt reads a DIB with its mask only inside an icon file: one of a single entry.
    const std::vector<std::uint8_t> file = OneImageIcon(*icon.Image, icon.Bytes);
    bytes =
        QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    format = "ico";
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QSize real(static_cast<int>(icon.Image->Width), static_cast<int>(icon.Image->Height));
  // The PNG reader's size is the IHDR's, which was bounded; anything else is not what
  // was checked. Trap: for an icon file Qt states the directory's size, a byte a side,
  // so the DIB is checked by what it decoded to (its own header, as bounded).
  if (icon.Image->Format == TIconImageFormat::Png && reader.size() != real) return {};
  QImage image = reader.read();
  if (image.size() != real) return {};
  return image;
}

TPreview ReadIcon(TReadableFile& file) {
  const TIconPreview icon = ReadIconPreview(file);
  if (!icon.Image) return {QImage(), icon.Width, icon.Height};
  QImage image = DecodeIconImage(icon);
  if (image.isNull()) return {};
  return {image, icon.Width, icon.Height};
}

TPreview ReadPreview(const QString& path) {
  try {
    // Opened as the loader opens a file: without waiting on a pipe's writer, and then
    // only a regular file, told by the open descriptor. Everything after reads through
    // it, so a file swapped for a FIFO between two looks is never opened by name again.
    TReadFile file(QFile::encodeName(path).toStdString());
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kPictureSniffBytes)));
    file.ReadAt(0, head);
    switch (SniffPictureKind(head)) {
      case TPictureKind::Bitmap:
        return ReadBitmap(file, head);
      case TPictureKind::Icon:
        return ReadIcon(file);
      default:  // metafiles have no reader on this platform
        return {};
    }
  } catch (const EVelmoraError&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent)
    : QWidget(parent), picture_(new QLabel(this)), size_(new QLabel(this)) {
  picture_->setFixedSize(kPreviewSide, kPreviewSide);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);
  size_->setAlignment(Qt::AlignHCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_);
  layout->addWidget(size_);
  layout->addStretch();
  ShowFile({});
}

void TPreviewPanel::ShowFile(const QString& path) {
  const TPreview preview = path.isEmpty() ? TPreview{} : ReadPreview(path);
  size_->setText(QString::fromStdString(PictureSizeText(preview.Width, preview.Height)));
  if (preview.Image.isNull()) {
    picture_->clear();
    return;
  }
  QPixmap pixmap = QPixmap::fromImage(preview.Image);
  // Shrunk to fit with its proportions kept, never enlarged.
  const TRect fit = FitPicture(pixmap.width(), pixmap.height(), {0, 0, kPreviewSide, kPreviewSide});
  const int width = fit.Right - fit.Left;
  const int height = fit.Bottom - fit.Top;
  if (width != pixmap.width() || height != pixmap.height()) {
    pixmap = pixmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  picture_->setPixmap(pixmap);
}

}  // namespace velmora::qt
