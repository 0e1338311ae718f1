#pragma once

namespace miv {

class Form1;

// Names the window's fields for screen readers by the captions in front of them,
// and presents each label that the user clicks in the role it was made with: a
// button, or the homepage link. Call once the controls exist, before the window shows.
void describeForScreenReaders(Form1& form);

} // namespace miv
