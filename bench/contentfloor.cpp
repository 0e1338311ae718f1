// The content floor: what Miv's window costs when made of plain Qt widgets.
// The same three tabs and controls at the same places, with the same texts,
// faces and sizes, and no behaviour: no settings, no handlers, no colours of
// its own, no icon, cursor or picture. Each face is the installed one that Miv
// finds for it, by the same lookup, so that Miv against this is the cost of
// Miv's own widgets and behaviour.
// It quits on its first paint, or with --until-closed stays until the window
// system closes it.

#include "probe.h"
#include "windowfaces.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

enum class Kind { Label, Field, CheckBox, Option, Frame };
enum class Face { Window, Link, Arial, ArialBold, OcrA };

// A control as the window places it: pixels on its tab's page, which here
// begins where the tab control does.
struct Control
{
    int tab;
    Kind kind;
    int left, top, width, height;
    Face face;
    Qt::Alignment alignment;
    const char16_t* text;
    double points;
};

const Control controls[] = {
    {0, Kind::Label, 120, 8, 81, 25, Face::Arial, Qt::AlignRight, u"Курс:", 15.75},
    {0, Kind::Label, 40, 56, 81, 17, Face::Window, Qt::AlignLeft, u"Баксов:", 8.25},
    {0, Kind::Label, 160, 56, 121, 17, Face::Window, Qt::AlignLeft, u"Рублев:", 8.25},
    {0, Kind::Label, 40, 112, 105, 21, Face::ArialBold, Qt::AlignHCenter, u"В рубли >", 12},
    {0, Kind::Label, 160, 112, 105, 21, Face::ArialBold, Qt::AlignHCenter, u"< В доллары", 12},
    {0, Kind::Label, 256, 160, 51, 15, Face::Window, Qt::AlignHCenter, u"Выход", 8.25},
    {0, Kind::Label, 32, 8, 65, 41, Face::ArialBold, Qt::AlignLeft, u"Miv", 26.25},
    {0, Kind::Label, 8, 8, 19, 13, Face::Window, Qt::AlignLeft, u"kv's", 8.25},
    {0, Kind::Label, 144, 40, 147, 12, Face::Arial, Qt::AlignLeft, u"Дробную часть отеляйте запятой.", 6.75},
    {0, Kind::Field, 208, 8, 73, 31, Face::ArialBold, Qt::AlignLeft, u"25", 15.75},
    {0, Kind::Field, 40, 72, 105, 30, Face::Arial, Qt::AlignLeft, u"100", 14.25},
    {0, Kind::Field, 160, 72, 105, 30, Face::Arial, Qt::AlignLeft, u"100", 14.25},
    {1, Kind::CheckBox, 8, 16, 297, 17, Face::Window, Qt::AlignLeft, u"Звуковой сигнал после выполнения операции.",
     8.25},
    {1, Kind::Option, 8, 40, 297, 17, Face::Window, Qt::AlignLeft, u"Броузер MSIE 4.0 или выше", 8.25},
    {1, Kind::CheckBox, 16, 56, 292, 17, Face::Window, Qt::AlignLeft,
     u"Установлен не в C:\\Program Files\\Internet Explorer, а в:", 8.25},
    {1, Kind::Field, 16, 72, 289, 19, Face::Window, Qt::AlignLeft,
     u"C:\\Program Files\\Internet Explorer\\iexplore.exe", 8.25},
    {1, Kind::Option, 8, 96, 297, 17, Face::Window, Qt::AlignLeft, u"Другой броузер, EXE расположен в:", 8.25},
    {1, Kind::Field, 16, 112, 289, 19, Face::Window, Qt::AlignLeft, u"C:\\Program Files\\Netscape\\netscape.exe", 8.25},
    {2, Kind::Label, 16, 128, 97, 17, Face::Window, Qt::AlignHCenter, u"Версия 2.6.15", 8.25},
    {2, Kind::Label, 136, 8, 169, 33, Face::ArialBold, Qt::AlignLeft, u"kv's Miv", 26.25},
    {2, Kind::Label, 128, 48, 177, 25, Face::Window, Qt::AlignHCenter,
     u"Программа для пересчета рублей в доллары и обратно.", 8.25},
    {2, Kind::Label, 136, 80, 161, 17, Face::Window, Qt::AlignHCenter, u"Автор:", 8.25},
    {2, Kind::Label, 128, 96, 177, 17, Face::OcrA, Qt::AlignHCenter, u"Kir Vetrov", 14.25},
    {2, Kind::Label, 128, 136, 177, 10, Face::Arial, Qt::AlignHCenter, u"Написано на C++ с библиотекой Qt 6", 6},
    {2, Kind::Label, 144, 120, 145, 17, Face::Link, Qt::AlignHCenter, u"miv.example.org/", 8.25},
    {2, Kind::Frame, 8, 8, 113, 113, Face::Window, Qt::AlignLeft, u"", 8.25},
};

struct Faces
{
    QString window = miv::installedFace(QStringLiteral("MS Sans Serif"));
    QString arial = miv::installedFace(QStringLiteral("Arial"));
    QString ocrA = miv::installedFace(QStringLiteral("OCR A Extended"));
};

QFont fontOf(const Control& c, const Faces& faces)
{
    QFont f(c.face == Face::Window || c.face == Face::Link ? faces.window
                : c.face == Face::OcrA                     ? faces.ocrA
                                                           : faces.arial);
    f.setPixelSize(qRound(c.points * 96.0 / 72.0));
    f.setBold(c.face == Face::ArialBold);
    f.setUnderline(c.face == Face::Link);
    f.setLetterSpacing(QFont::PercentageSpacing, 100); // the window face's spacing is its own
    return f;
}

QWidget* make(const Control& c, const Faces& faces, QWidget* page)
{
    const QString text = QString::fromUtf16(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
    case Kind::Label: {
        auto* label = new QLabel(text, page);
        label->setAlignment(c.alignment | Qt::AlignTop);
        label->setWordWrap(true);
        widget = label;
        break;
    }
    case Kind::Field:
        widget = new QLineEdit(text, page);
        break;
    case Kind::CheckBox:
        widget = new QCheckBox(text, page);
        break;
    case Kind::Option:
        widget = new QRadioButton(text, page);
        break;
    case Kind::Frame: {
        auto* frame = new QFrame(page);
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        widget = frame;
        break;
    }
    }
    if (c.face != Face::Window)
        widget->setFont(fontOf(c, faces));
    widget->setGeometry(c.left, c.top, c.width, c.height);
    return widget;
}

} // namespace

int main(int argc, char* argv[])
{
    return miv::bench::runFloor(argc, argv, [](QWidget& window) {
        const Faces faces;
        window.setWindowTitle(QStringLiteral("Content floor"));
        QFont font(faces.window);
        font.setPixelSize(11); // Miv's window font, 8.25 points at 96 dots per inch
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
        window.setFont(font);
        window.setFixedSize(315, 182);
        auto* tabs = new QTabWidget(&window);
        tabs->setTabPosition(QTabWidget::South);
        tabs->setGeometry(0, 0, 313, 177);
        QWidget* pages[3];
        for (const char16_t* caption : {u"Главная", u"Опции", u"Информация"}) {
            auto* page = new QWidget;
            pages[tabs->addTab(page, QString::fromUtf16(caption))] = page;
        }
        for (const Control& c : controls)
            make(c, faces, pages[c.tab]);
    });
}
