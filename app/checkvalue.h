#pragma once

class QCheckBox;

namespace miv {

// A check box's value as a number: 0 unchecked, 1 checked, 2 greyed.
int checkValue(const QCheckBox* box);
// Throws Failure for any other number; only 2 makes the box three-state.
void setCheckValue(QCheckBox* box, int value);
// A greyed box that the user clicks becomes checked, then toggles as a two-state box.
void leaveGreyedOnUserClick(QCheckBox* box);

} // namespace miv
