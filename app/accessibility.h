#pragma once

namespace miv {

class Form1;

// Names the window's fields for screen readers by the captions in front of them,
// and presents the labels that act as buttons as buttons and the homepage label
// as a link. Call once the controls exist, before the window shows.
void describeForScreenReaders(Form1& form);

} // namespace miv
