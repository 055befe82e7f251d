/*
 * Narrows an icon file down to one image in stages: the fixed header gives the entry count, the
 * count sizes the directory read, each entry leads to its image's head, and the heads decide whose
 * bytes are loaded. An early return hands back the preview as filled so far.
 */
#include "core/icon_preview.h"

#include <algorithm>

#include "core/preview_fit.h"

namespace velmora {

TIconPreview ReadIconPreview(TReadableFile& file) {
  TIconPreview preview;
  const std::uint64_t length = file.Size();
  std::vector<std::uint8_t> head(kIconHeaderBytes);
  if (length < head.size()) return preview;
  file.ReadAt(0, head);
  const auto count = IconEntryCount(head);
  if (!count) return preview;
  // Three entries give 6 + 3 * 16 = 54 bytes.
  const std::size_t directoryBytes = kIconHeaderBytes + *count * kIconEntryBytes;
  if (length < directoryBytes) return preview;
  std::vector<std::uint8_t> directory(directoryBytes);
  file.ReadAt(0, directory);
  const std::vector<TIconEntry> entries = ParseIconDirectory(directory, length);

  std::vector<std::optional<TIconImage>> images;
  images.reserve(entries.size());
  std::vector<std::uint8_t> imageHead;
  for (const TIconEntry& e : entries) {
    imageHead.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(e.Size, kIconImageHeadBytes)));
    file.ReadAt(e.Offset, imageHead);
    // Unreadable heads are stored as empty, so `images` and `entries` share indices and the choice
    // can index both.
    images.push_back(IconImageHeader(imageHead));
  }
  const TIconChoice choice =
      ChooseIconImage(entries, images, kPreviewMaxIconPixels, kPreviewMaxIconBytes);
  const int stated = choice.Shown >= 0 ? choice.Shown : choice.Largest;
  if (stated < 0) return preview;
  const TIconImage& size = *images[static_cast<std::size_t>(stated)];
  preview.Width = size.Width;
  preview.Height = size.Height;
  // Over the bounds: the size stands, without image or bytes.
  if (choice.Shown < 0) return preview;
  const TIconEntry& shown = entries[static_cast<std::size_t>(choice.Shown)];
  preview.Bytes.resize(static_cast<std::size_t>(shown.Size));
  file.ReadAt(shown.Offset, preview.Bytes);
  preview.Image = images[static_cast<std::size_t>(choice.Shown)];
  return preview;
}

}  // namespace velmora
