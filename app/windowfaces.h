#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace miv {

// The faces the window was drawn with, or the nearest ones with Cyrillic
// letters; for the whole application, once, before any font is made. Inline,
// so that the benchmark's floors, which link Qt alone, name the same faces.
inline void insertFaceSubstitutions()
{
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("OCR A Extended"), {QStringLiteral("OCRA"), QStringLiteral("OCR A")});
}

// The installed faces that show the window's named ones, each looked up once.
class WindowFaces final
{
public:
    WindowFaces();

    // The window's own face, in which every control without a font of its own is drawn.
    QFont window(bool underline = false) const;
    QFont arial(double points, bool bold = false) const;
    QFont ocrA(double points) const;

private:
    const QString m_window;
    const QString m_arial;
    const QString m_ocrA;
};

// Whether an installed face draws the window as it was drawn: one of the named
// faces, or a stand-in made to their letters' widths (Liberation Sans, Arimo, OCRA).
bool keepsDesignMetrics(const QString& face);

// The installed face that shows `family`: the best of it and its substitutes
// (QFont::substitutes). Where the system matches faces with fontconfig, by one
// match: a font made from it is found at once, where Qt would search its
// fallbacks again for every size and weight of a face that is not installed.
// Elsewhere `family` itself, which the system has.
QString installedFace(const QString& family);

// The installed face that shows `font`, made from installedFace(). With
// fontconfig, its family, known without loading the font: asking Qt would load
// the fonts of the hidden tabs' controls too, 4 million instructions more
// before the first paint. Elsewhere the face that Qt loads for it.
QString shownFace(const QFont& font);

} // namespace miv
