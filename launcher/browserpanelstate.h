#pragma once

#include "browserchoice.h"

namespace miv {

class Form1;

// The browser panel's controls as values, for the procedures that save or
// follow the browser choice. Window layer.
BrowserPanel browserPanel(const Form1& form);

} // namespace miv
