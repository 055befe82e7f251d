// The program's icon, read from its icon file image by image when a size is asked for.
#pragma once

#include <QIcon>
#include <QString>

namespace velmora::qt {

// An icon over every image of the icon file at `path`, each drawn for its own size: a
// panel that asks for 22, 44 or 48 pixels, or for 24 at a device pixel ratio of 2, gets
// the image drawn for that size (or the next larger one, scaled down) rather than one
// scaled from another. Only the sizes are kept; an image is decoded when it is asked
// for and not held afterwards, as the tray and the window manager take a copy of their
// own. A file that cannot be read gives a null icon.
QIcon IconFromFile(const QString& path);

}  // namespace velmora::qt
