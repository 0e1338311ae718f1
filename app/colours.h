#pragma once

#include <QColor>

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

} // namespace miv::colours
