#include "platform/qt/preview_panel.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "core/bitmap.h"
#include "core/picture_kind.h"
#include "core/preview_fit.h"
#include "platform/qt/qt_image.h"

namespace velmora::qt {

namespace {

// What the preview shows of a file: the picture, if it decodes within the bound, and
// the size to state under it (also for a bitmap too large to decode).
struct TPreview {
  QImage Image;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
};

TPreview PreviewOf(const QImage& image) {
  if (image.isNull()) return {};
  return {image, image.width(), image.height()};
}

TPreview ReadPreview(const QString& path) {
  // Only plain files: a pipe or a device could block the read.
  if (!QFileInfo(path).isFile()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray read = file.read(static_cast<qint64>(kPictureSniffBytes));
  file.close();
  const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(read.constData()),
                                           static_cast<std::size_t>(read.size()));
  switch (SniffPictureKind(head)) {
    case TPictureKind::Bitmap: {
      // The same bound as the Windows preview: each selection decodes on the thread
      // that also ticks the clock, so a larger picture shows its size alone.
      if (!PreviewDecodesBitmap(head)) {
        const auto size = BitmapHeaderSize(head);
        if (!size) return {};
        return {QImage(), size->Width, size->Height};
      }
      // The clock's own reader: the preview shows exactly what choosing the file gives.
      try {
        TBitmap bitmap;
        bitmap.LoadFromFile(QFile::encodeName(path).toStdString());
        return PreviewOf(ToQImage(bitmap));
      } catch (const std::exception&) {
        return {};
      }
    }
    case TPictureKind::Icon: {
      // Through Qt's reader, within the same bound; metafiles have none on this
      // platform.
      QImageReader reader(path, "ico");
      const QSize size = reader.size();
      if (size.isValid() &&
          static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) >
              kPreviewMaxPixels) {
        return {QImage(), size.width(), size.height()};
      }
      return PreviewOf(reader.read());
    }
    default:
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
