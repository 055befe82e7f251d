#include "platform/qt/preview_panel.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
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
#include "core/icon_preview.h"
#include "core/picture_kind.h"
#include "core/preview_fit.h"
#include "platform/file_read.h"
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

TPreview ReadBitmap(TReadableFile& file, std::span<const std::uint8_t> head, QSize fit) {
  const auto size = BitmapHeaderSize(head);
  if (!size) return {};
  // The same bound as the Windows preview: each selection decodes on the thread that
  // also ticks the clock, so a larger picture shows its size alone.
  if (!PreviewDecodesBitmap(head)) return {QImage(), size->Width, size->Height};
  // The clock's own reader, so the preview shows what choosing the file gives, but
  // reduced on the way: only what the box needs is ever held.
  TBitmap bitmap;
  LoadBmp(file, bitmap, BmpLimits{.fitWidth = fit.width(), .fitHeight = fit.height()});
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

// `fit`: the most pixels a side a bitmap is decoded to (reduced on the way).
TPreview ReadPreview(const QString& path, QSize fit) {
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
        return ReadBitmap(file, head, fit);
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

QPixmap Fitted(const QImage& image, int width, int height) {
  QPixmap pixmap = QPixmap::fromImage(image);
  // Shrunk to fit with its proportions kept, never enlarged.
  const TRect fit = FitPicture(pixmap.width(), pixmap.height(), {0, 0, width, height});
  const int w = fit.Right - fit.Left;
  const int h = fit.Bottom - fit.Top;
  if (w != pixmap.width() || h != pixmap.height()) {
    pixmap = pixmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return pixmap;
}

// The larger view: the picture alone, titled with its size; a click, Enter or Escape
// closes it.
class TLargeView final : public QDialog {
 public:
  TLargeView(QWidget* parent, const QPixmap& pixmap, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    auto* label = new QLabel(this);
    label->setPixmap(pixmap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) accept();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }
};

}  // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent)
    : QWidget(parent),
      picture_(new QLabel(this)),
      size_(new QLabel(this)),
      larger_(new QPushButton(QStringLiteral("Show larger"), this)) {
  picture_->setFixedSize(kPreviewSide, kPreviewSide);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);
  size_->setAlignment(Qt::AlignHCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_);
  layout->addWidget(size_);
  layout->addWidget(larger_, 0, Qt::AlignHCenter);
  layout->addStretch();
  connect(larger_, &QPushButton::clicked, this, [this] { ShowLarger(); });
  ShowFile({});
}

void TPreviewPanel::ShowFile(const QString& path) {
  const TPreview preview =
      path.isEmpty() ? TPreview{} : ReadPreview(path, {kPreviewDecodeSide, kPreviewDecodeSide});
  size_->setText(QString::fromStdString(PictureSizeText(preview.Width, preview.Height)));
  larger_->setEnabled(!preview.Image.isNull());
  if (preview.Image.isNull()) {
    path_.clear();
    picture_->clear();
    return;
  }
  path_ = path;
  picture_->setPixmap(Fitted(preview.Image, kPreviewSide, kPreviewSide));
}

void TPreviewPanel::ShowLarger() {
  if (path_.isEmpty()) return;
  // The box holds the picture reduced to its own size: the view reads the file again,
  // through the same bounded readers, reduced to the work area it may fill at most.
  const QScreen* screen = this->screen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
  // Room for the view's frame and title bar, which the window manager adds.
  const QSize room(std::max(work.width() - 16, 1), std::max(work.height() - 48, 1));
  const TPreview preview = ReadPreview(path_, room);
  if (preview.Image.isNull()) return;
  TLargeView view(window(), Fitted(preview.Image, room.width(), room.height()),
                  QString::fromStdString(PictureSizeText(preview.Width, preview.Height)));
  view.exec();
}

}  // namespace velmora::qt
