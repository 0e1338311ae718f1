// The floor: the least a Qt Widgets program with Miv's fonts pays to put a
// window on the screen. One label in a window of Miv's size; it quits on its
// first paint, or with --until-closed stays until the window system closes it.
// The caption is Cyrillic, as every window of a Russian program is: the first
// Cyrillic text costs Qt about a millisecond to shape, which Miv cannot avoid.

#include "probe.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    return miv::bench::runFloor(argc, argv, [](QWidget& window) {
        window.setWindowTitle(QStringLiteral("Floor"));
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(11); // Miv's window font, 8.25 points at 96 dots per inch
        window.setFont(font);
        window.setFixedSize(315, 182);
        (new QLabel(QStringLiteral("Курс:"), &window))->move(8, 8);
    });
}
