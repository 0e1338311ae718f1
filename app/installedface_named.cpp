#include "windowfaces.h"

namespace miv {

// Qt's font database on this system finds the named face, or its substitute, itself.
QString installedFace(const QString& family) { return family; }

} // namespace miv
