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

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <cstring>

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
    const char16_t* text;
    Face face = Face::Window;
    double points = 8.25;
    Qt::Alignment alignment = Qt::AlignLeft;
};

const Control controls[] = {
    {0, Kind::Label, 120, 8, 81, 25, u"Курс:", Face::Arial, 15.75, Qt::AlignRight},
    {0, Kind::Label, 40, 56, 81, 17, u"Баксов:"},
    {0, Kind::Label, 160, 56, 121, 17, u"Рублев:"},
    {0, Kind::Label, 40, 112, 105, 21, u"В рубли >", Face::ArialBold, 12, Qt::AlignHCenter},
    {0, Kind::Label, 160, 112, 105, 21, u"< В доллары", Face::ArialBold, 12, Qt::AlignHCenter},
    {0, Kind::Label, 256, 160, 51, 15, u"Выход", Face::Window, 8.25, Qt::AlignHCenter},
    {0, Kind::Label, 32, 8, 65, 41, u"Miv", Face::ArialBold, 26.25},
    {0, Kind::Label, 8, 8, 19, 13, u"kv's"},
    {0, Kind::Label, 144, 40, 147, 12, u"Дробную часть отеляйте запятой.", Face::Arial, 6.75},
    {0, Kind::Field, 208, 8, 73, 31, u"25", Face::ArialBold, 15.75},
    {0, Kind::Field, 40, 72, 105, 30, u"100", Face::Arial, 14.25},
    {0, Kind::Field, 160, 72, 105, 30, u"100", Face::Arial, 14.25},
    {1, Kind::CheckBox, 8, 16, 297, 17, u"Звуковой сигнал после выполнения операции."},
    {1, Kind::Option, 8, 40, 297, 17, u"Броузер MSIE 4.0 или выше"},
    {1, Kind::CheckBox, 16, 56, 292, 17, u"Установлен не в C:\\Program Files\\Internet Explorer, а в:"},
    {1, Kind::Field, 16, 72, 289, 19, u"C:\\Program Files\\Internet Explorer\\iexplore.exe"},
    {1, Kind::Option, 8, 96, 297, 17, u"Другой броузер, EXE расположен в:"},
    {1, Kind::Field, 16, 112, 289, 19, u"C:\\Program Files\\Netscape\\netscape.exe"},
    {2, Kind::Label, 16, 128, 97, 17, u"Версия 2.6.15", Face::Window, 8.25, Qt::AlignHCenter},
    {2, Kind::Label, 136, 8, 169, 33, u"kv's Miv", Face::ArialBold, 26.25},
    {2, Kind::Label, 128, 48, 177, 25, u"Программа для пересчета рублей в доллары и обратно.", Face::Window, 8.25,
     Qt::AlignHCenter},
    {2, Kind::Label, 136, 80, 161, 17, u"Автор:", Face::Window, 8.25, Qt::AlignHCenter},
    {2, Kind::Label, 128, 96, 177, 17, u"Kir Vetrov", Face::OcrA, 14.25, Qt::AlignHCenter},
    {2, Kind::Label, 128, 136, 177, 10, u"Написано на C++ с библиотекой Qt 6", Face::Arial, 6, Qt::AlignHCenter},
    {2, Kind::Label, 144, 120, 145, 17, u"miv.example.org/", Face::Link, 8.25, Qt::AlignHCenter},
    {2, Kind::Frame, 8, 8, 113, 113, u""},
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
    miv::bench::Report report;
    report.mark("main_ms");
    const bool untilClosed = argc > 1 && std::strcmp(argv[1], "--until-closed") == 0;

    QApplication app(argc, argv);
    report.mark("application_ms");
    // As miv::setUpApplication names the program and its faces; the content floor does not link it.
    QApplication::setApplicationName(QStringLiteral("Miv"));
    QApplication::setOrganizationName(QStringLiteral("Miv"));
    miv::insertFaceSubstitutions();

    const Faces faces;
    QWidget window;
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
    report.mark("window_ms");

    miv::bench::FirstPaint firstPaint(&window, [&] {
        report.mark("first_paint_ms");
        report.countFonts();
        if (!untilClosed)
            QApplication::quit();
    });
    window.show();
    const int status = QApplication::exec();
    report.print();
    return status;
}
