#include "windowfaces.h"

#include <QStringList>

namespace miv {
namespace {

    // Point sizes become pixel sizes at 96 dots per inch, so that text keeps
    // its place in the pixel layout whatever resolution the screen reports.
    QFont face(const QString& family, double points, bool bold = false, bool underline = false)
    {
        QFont f(family);
        f.setPixelSize(qRound(points * 96.0 / 72.0));
        f.setBold(bold);
        f.setUnderline(underline);
        // Set, so that a face keeps its own spacing rather than take the window face's.
        f.setLetterSpacing(QFont::PercentageSpacing, 100);
        return f;
    }

} // namespace

WindowFaces::WindowFaces()
    : m_window(installedFace(QStringLiteral("MS Sans Serif")))
    , m_arial(installedFace(QStringLiteral("Arial")))
    , m_ocrA(installedFace(QStringLiteral("OCR A Extended")))
{
}

// MS Sans Serif sets its letters closer than the faces that stand in for it,
// which share Arial's widths: at their own spacing the longest check-box
// caption, Check2's, would not fit its box.
QFont WindowFaces::window(bool underline) const
{
    QFont f = face(m_window, 8.25, false, underline);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    return f;
}

QFont WindowFaces::arial(double points, bool bold) const { return face(m_arial, points, bold); }

QFont WindowFaces::ocrA(double points) const { return face(m_ocrA, points); }

bool keepsDesignMetrics(const QString& face)
{
    static const QStringList faces{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                   QStringLiteral("Arial"),         QStringLiteral("Liberation Sans"),
                                   QStringLiteral("Arimo"),         QStringLiteral("OCR A Extended"),
                                   QStringLiteral("OCRA"),          QStringLiteral("OCR A")};
    return faces.contains(face, Qt::CaseInsensitive);
}

} // namespace miv
