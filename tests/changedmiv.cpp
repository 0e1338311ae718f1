// Miv with a window in which the user has typed a rate, unchecked Check1 and
// chosen MSIE at a path, so that a close has something to save:
//
//   miv_changed RATE PATH
//
// The tests that start the whole program and close it from outside, by
// signals or as another user, run this where they need a save to happen.

#include "checkvalue.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "qtplatform.h"
#include "shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    miv::setUpApplication(app);
    miv::QtPlatform platform;
    const QString rate = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    return miv::run(app, platform, [&](miv::Form1& form) {
        form.txtK->setText(rate);
        miv::setCheckValue(form.Check1, 0);
        form.Option1->setChecked(true);
        miv::setCheckValue(form.Check2, 1);
        form.Text1->setText(path);
    });
}
