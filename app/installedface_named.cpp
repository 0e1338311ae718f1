#include "windowfaces.h"

#include <QFontInfo>

namespace miv {

// Qt's font database on this system finds the named face, or its substitute, itself.
QString installedFace(const QString& family) { return family; }

QString shownFace(const QFont& font) { return QFontInfo(font).family(); }

} // namespace miv
