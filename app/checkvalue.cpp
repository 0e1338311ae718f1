/*
 * Turns a check box's three states into 0, 1 and 2 and back, and ends the three-state mode once a
 * click leaves grey.
 */
#include "checkvalue.h"

#include "failure.h"

#include <QCheckBox>

namespace miv {

int checkValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

void setCheckValue(QCheckBox* box, int value)
{
    // A box left three-state would go from unchecked to greyed on the user's next click.
    switch (value) {
    case 0:
        box->setTristate(false);
        box->setCheckState(Qt::Unchecked);
        return;
    case 1:
        box->setTristate(false);
        box->setCheckState(Qt::Checked);
        return;
    case 2:
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Reached only by a value outside 0 to 2, with the box still unchanged.
    throw Failure(QStringLiteral("a check box takes 0, 1 or 2, not %1").arg(value));
}

void leaveGreyedOnUserClick(QCheckBox* box)
{
    // Qt emits clicked after the state has moved on, and not for setCheckState, so a grey set by
    // setCheckValue stays until the user clicks.
    QObject::connect(box, &QCheckBox::clicked, box, [box] {
        if (box->checkState() != Qt::PartiallyChecked)
            box->setTristate(false);
    });
}

} // namespace miv
