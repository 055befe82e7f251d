#include "platform/qt/picture_preview.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <exception>
#include <string>

#include "core/bitmap.h"
#include "platform/qt/qt_image.h"

namespace velmora::qt {

namespace {

// "W x H", or "(none)" when nothing can be shown.
QString SizeText(const QImage& image) {
  if (image.isNull()) return QStringLiteral("(none)");
  return QStringLiteral("%1 x %2").arg(image.width()).arg(image.height());
}

QImage ReadPicture(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(2);
  file.close();
  if (head == "BM") {
    // The clock's own reader: the preview shows exactly what choosing the file gives.
    try {
      TBitmap bitmap;
      bitmap.LoadFromFile(QFile::encodeName(path).toStdString());
      return ToQImage(bitmap);
    } catch (const std::exception&) {
      return {};
    }
  }
  // Icons through Qt's reader; metafiles have none on this platform.
  QImageReader reader(path);
  if (reader.format() != "ico") return {};
  return reader.read();
}

}  // namespace

TPicturePreview::TPicturePreview(QWidget* parent)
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

void TPicturePreview::ShowFile(const QString& path) {
  const QImage image = path.isEmpty() ? QImage() : ReadPicture(path);
  size_->setText(SizeText(image));
  if (image.isNull()) {
    picture_->clear();
    return;
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // Shrunk to fit with its proportions kept, never enlarged.
  if (pixmap.width() > kPreviewSide || pixmap.height() > kPreviewSide) {
    pixmap =
        pixmap.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  picture_->setPixmap(pixmap);
}

}  // namespace velmora::qt
