/*
 * Scans the icon file once for image sizes, then serves an icon engine that goes back to the file
 * for pixels. Size, pixmap and paint requests share one search over that list, and painting goes
 * through the pixmap path. The file must stay readable while the icon is in use: when an image
 * cannot be read again, the pixmap is null and paint draws nothing.
 */
#include "platform/qt/icon_file.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <memory>
#include <utility>

namespace velmora::qt {

namespace {

// Index is the position in the file, which can run ahead of the position in the list because
// images without a usable size are skipped.
struct TIconImage {
  int Index;
  QSize Size;
};

// Reads only the headers: the size of each image and where it is in the file.
QList<TIconImage> ReadSizes(const QString& path) {
  QList<TIconImage> images;
  QImageReader reader(path);
  const int count = reader.imageCount();
  for (int index = 0; index < count; ++index) {
    // A failed jump ends the scan but keeps the sizes already found.
    if (!reader.jumpToImage(index)) break;
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) images.push_back({index, size});
  }
  return images;
}

class TIconFileEngine final : public QIconEngine {
 public:
  TIconFileEngine(QString path, QList<TIconImage> images)
      : path_(std::move(path)), images_(std::move(images)) {}

  QIconEngine* clone() const override { return new TIconFileEngine(path_, images_); }

  QString key() const override { return QStringLiteral("velmora-icon-file"); }

  bool isNull() override { return images_.isEmpty(); }

  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    QList<QSize> sizes;
    for (const TIconImage& image : images_) sizes.push_back(image.Size);
    return sizes;
  }

  // A 48 x 48 image asked for at 22 x 22 gives 22 x 22; a 16 x 16 one stays 16 x 16.
  QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    const TIconImage* best = BestFor(size);
    if (best == nullptr) return {};
    // Never larger than asked for: a larger image is scaled down to fit.
    return best->Size.scaled(best->Size.boundedTo(size), Qt::KeepAspectRatio);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const TIconImage* best = BestFor(size);
    if (best == nullptr) return {};
    QImageReader reader(path_);
    if (!reader.jumpToImage(best->Index)) return {};
    QImage image = reader.read();
    if (image.isNull()) return {};
    const QSize fit = actualSize(size, mode, state);
    if (image.size() != fit) {
      image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(std::move(image));
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // A 24 x 24 rectangle at ratio 2 asks for 48 x 48 pixels; setting the ratio on the result
    // brings it back to 24 x 24 for the centring.
    QPixmap shown = pixmap(rect.size() * ratio, mode, state);
    if (shown.isNull()) return;
    shown.setDevicePixelRatio(ratio);
    // Centred in the rectangle, as Qt draws an icon smaller than its place.
    const QSizeF logical = shown.deviceIndependentSize();
    const QPointF at(rect.x() + (rect.width() - logical.width()) / 2,
                     rect.y() + (rect.height() - logical.height()) / 2);
    painter->drawPixmap(at, shown);
  }

 private:
  // The smallest image at least as large as asked for on both sides, else the largest.
  const TIconImage* BestFor(const QSize& size) const {
    const TIconImage* best = nullptr;
    for (const TIconImage& image : images_) {
      const bool covers =
          image.Size.width() >= size.width() && image.Size.height() >= size.height();
      if (best == nullptr) {
        best = &image;
        continue;
      }
      const bool bestCovers =
          best->Size.width() >= size.width() && best->Size.height() >= size.height();
      const auto area = [](const QSize& s) { return qint64{s.width()} * s.height(); };
      // With squares of 16, 32 and 48, a request for 22 goes from 16 to 32 and stays there, since
      // 48 covers it too but is larger; a request for 64 climbs to 48. Equal areas keep the
      // earlier image.
      if (covers && (!bestCovers || area(image.Size) < area(best->Size))) best = &image;
      if (!covers && !bestCovers && area(image.Size) > area(best->Size)) best = &image;
    }
    return best;
  }

  QString path_;
  QList<TIconImage> images_;
};

}  // namespace

QIcon IconFromFile(const QString& path) {
  QList<TIconImage> images = ReadSizes(path);
  if (images.isEmpty()) return {};
  // QIcon takes ownership of the engine.
  return QIcon(new TIconFileEngine(path, std::move(images)));
}

}  // namespace velmora::qt
