#include "windowfaces.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace miv {

QString installedFace(const QString& family)
{
    // The named face first, then its substitutes in order, bound as strongly as
    // Qt binds a family, so that the match picks the face Qt itself would show.
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    for (const QString& name : QStringList{family} + QFont::substitutes(family))
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                        &FcPatternDestroy);
    FcChar8* found = nullptr;
    if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &found) == FcResultMatch)
        return QString::fromUtf8(reinterpret_cast<const char*>(found));
    return family;
}

// The family is the face that installedFace() found.
QString shownFace(const QFont& font) { return font.family(); }

} // namespace miv
