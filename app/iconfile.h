#pragma once

#include <QImage>
#include <QList>

class QString;

namespace miv {

// The images of an .ico or .cur file, each with its transparency, in the file's
// order. Uncompressed palette images of 1, 4 or 8 bits a pixel, which is what
// our own icon and cursor are, are read here; any other file goes to Qt's image
// plugins. Qt's ICO plugin turns every mask into grey levels through a colour
// table that takes about 2 ms to build, and nothing else at start-up needs it.
QList<QImage> readIconFile(const QString& path);

} // namespace miv
