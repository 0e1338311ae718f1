#include "colours.h"

#include <QPalette>
#include <QWidget>

namespace miv {

QColor textColour(const QWidget* widget) { return widget->palette().color(widget->foregroundRole()); }

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), colour);
    widget->setPalette(palette);
}

} // namespace miv

namespace miv::colours {
namespace {

    // Qt's own style draws with this palette under a light desktop. Qt 6.4 gives
    // the style a dark one of its own when the desktop's scheme is dark, so the
    // light one is made here, as it stands.
    QPalette lightPalette()
    {
        const QColor face(239, 239, 239); // the button face, the window's and the page's ground
        const QColor dark = face.darker(150);
        const QColor mid = face.darker(130);
        const QColor shadow = dark.darker(135); // the window frame's line
        const QColor disabledText(190, 190, 190);
        QColor placeholder(Qt::black);
        placeholder.setAlpha(128);

        QPalette palette(Qt::black, face, face.lighter(150), dark, mid, Qt::black, Qt::white);
        palette.setColor(QPalette::Midlight, mid.lighter(110));
        palette.setColor(QPalette::Button, face);
        palette.setColor(QPalette::Shadow, shadow);
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::PlaceholderText, placeholder);
        palette.setColor(QPalette::Active, QPalette::Highlight, QColor(48, 140, 198));
        palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(48, 140, 198));
        palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, disabledText);
        palette.setColor(QPalette::Disabled, QPalette::Base, face);
        palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
        palette.setColor(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));
        return palette;
    }

} // namespace

void keepLightColours(QWidget* window)
{
    // The desktop's colours, as the window would take them.
    const QPalette desktop = window->palette();
    const bool dark = desktop.color(QPalette::Window).lightness() < desktop.color(QPalette::WindowText).lightness();
    const QPalette chosen = dark ? lightPalette() : desktop;
    // Every colour is set, so that the controls take none from the desktop later,
    // when it changes its scheme while Miv runs.
    QPalette kept;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            if (r != QPalette::NoRole)
                kept.setBrush(g, r, chosen.brush(g, r));
        }
    }
    window->setPalette(kept);
}

} // namespace miv::colours
