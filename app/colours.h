#pragma once

#include <QColor>

class QWidget;

namespace miv {

// A control's text colour: the colour of its foreground role, which is the
// one its text is drawn in.
QColor textColour(const QWidget* widget);
void setTextColour(QWidget* widget, const QColor& colour);

} // namespace miv

// The window's own text colours, by what they show. The rest follow the style.
namespace miv::colours {

// A label that stands for a button, or the homepage link, once a mouse button goes down on it.
inline constexpr QColor pressed{255, 0, 0};
// A label that stands for a button while the pointer is over it.
inline constexpr QColor underPointer{0, 0, 255};
// A label that stands for a button once the pointer has left it.
inline constexpr QColor idle{0, 0, 0};
// The homepage link at rest.
inline constexpr QColor link{0, 0, 255};
// The author's name on the third tab.
inline constexpr QColor authorName{255, 0, 0};

// The colours above were chosen for the light grounds they stand on; a dark
// desktop scheme darkens the grounds alone and leaves the letters unreadable.
// So under a dark scheme the window takes the light palette of Qt's style, as a
// program of its kind keeps its look on a Windows desktop in dark mode; under a
// light one it keeps the desktop's colours, the system colours that the design
// names. Either is kept for the whole run. Call before the window's controls are
// made: the labels that stand for buttons take their first text colour from it.
//
// It is the window's palette, not the application's: a palette set for the
// application gives each widget made later a palette of its own, and Qt's style
// then caches the look of every box's button anew, up to 10 MB.
void keepLightColours(QWidget* window);

} // namespace miv::colours
