/*
 * Compares a real Form1 with its design: size, icon, faces, colours, the controls on each tab,
 * focus order, typing limits and closing. Each row of each table gets its own form and fake
 * platform, so a row may type, switch tabs or close the window without touching the next. The
 * helpers at the top turn a font, a drawn widget or a picture into something that can be compared,
 * and the enums after them name the cases that the test bodies translate into calls. Checks of
 * layout and colour work on a form that is not shown, since grab() draws it all the same. Tests of
 * focus, keys, visibility and closing call showActive() first.
 */
#include "buildinfo.h"
#include "checkvalue.h"
#include "clicklabel.h"
#include "colours.h"
#include "controls.h"
#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "picturebox.h"
#include "shell.h"
#include "tabcontrol.h"
#include "windowfaces.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImageReader>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <memory>

using namespace miv;

namespace {

// The face the design names, which need not be installed; tests compare fonts with it through
// faceMismatch().
const QString windowFace = QStringLiteral("MS Sans Serif");

// The controls that each tab shows, by name. Where each stands and how it
// looks is pinned by the screenshots in docs/, which the end-to-end suite
// compares pixel for pixel; the factories' translation of a description is
// tested here once per kind of control.
const QList<QStringList>& tabMembers()
{
    // The position in the outer list is the tab's index. The order within a tab does not matter,
    // as names are sorted before they are compared.
    static const QList<QStringList> members{
        {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label15", "txtK", "txtS",
         "txtR"},
        {"Check1", "Option1", "Check2", "Text1", "Option2", "Text2"},
        {"lblVer", "Label9", "Label10", "Label11", "Label12", "Label13", "Label14", "Picture1"},
    };
    return members;
}

// Counts the application font's changes while it lives.
class ApplicationFontChanges final : public QObject
{
public:
    // A filter on the application object sees the events of other objects too, which is why
    // eventFilter() looks at the receiver. Qt drops the filter when this object is destroyed.
    ApplicationFontChanges() { qApp->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Counts only what is sent to the application itself, so one change is not counted again
        // for other receivers.
        if (watched == qApp && event->type() == QEvent::ApplicationFontChange)
            ++m_count;
        // The base class returns false, so the event goes on to its receiver and the counting
        // changes nothing.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

// A control shows the named face where it is installed, else the face that
// Qt itself falls back on for the name at the control's size and weight: the
// window names the stand-in, so that Qt does not search again for every font.
// Empty when it does; otherwise what it shows instead.
QString faceMismatch(const QFont& font, const QString& named)
{
    // The copy keeps size, weight and style and changes the family alone, so QFontInfo tells what
    // Qt would show for the named face in just this form.
    QFont asNamed = font;
    asNamed.setFamily(named);
    const QFontInfo expected(asNamed);
    const QFontInfo shown(font);
    if ((font.family() == named || font.family() == expected.family()) && shown.family() == expected.family()
        && shown.styleName() == expected.styleName() && shown.pixelSize() == expected.pixelSize())
        return QString();
    return QStringLiteral("%1 (shown as %2 %3) for %4 (%5 %6)")
        .arg(font.family(), shown.family(), shown.styleName(), named, expected.family(), expected.styleName());
}

// The names of the controls on the tab control that `tab` shows.
QStringList shownOn(TabControl* tabs, int tab)
{
    // Leaves the control on this tab; a caller that needs another one afterwards must select it
    // again.
    tabs->setCurrentIndex(tab);
    QStringList names;
    for (QWidget* child : tabs->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo() asks whether the child would show if the tab control did, so this works
        // before the window is shown, when isVisible() would be false for all.
        if (child != tabs->tabBar() && child->isVisibleTo(tabs))
            names.append(child->objectName());
    }
    // The order of the children says nothing about the design, so callers compare sorted lists.
    names.sort();
    return names;
}

// The first and last rows and columns that hold any of the text's colour.
QRect inkOf(QWidget* widget, const QColor& ink)
{
    // Draws the widget into a picture even while its window is hidden.
    const QImage image = widget->grab().toImage();
    const QColor back = widget->palette().color(widget->backgroundRole());
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Sum of the differences in red, green and blue, from 0 for the ground's own colour to
            // 765 between black and white.
            const int distance = std::abs(pixel.red() - back.red()) + std::abs(pixel.green() - back.green())
                + std::abs(pixel.blue() - back.blue());
            const int toInk = std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green())
                + std::abs(pixel.blue() - ink.blue());
            // Takes a pixel that is clearly off the ground and nearer to the text's colour. For
            // red text on (240, 240, 240), pixel (250, 120, 120) is 250 from the ground and 245
            // from the ink and counts; (245, 180, 180) is 125 and 370 and does not. Faint edges of
            // smoothed letters thus stay out.
            if (distance > 120 && toInk < distance)
                found |= QRect(x, y, 1, 1);
        }
    }
    // Still null if no pixel qualified, which callers detect with isEmpty(); uniting a null
    // rectangle with the first pixel gives just that pixel.
    return found;
}

// Equal pixel for pixel, transparency included; a clear pixel's colour does not count.
bool samePixels(const QImage& a, const QImage& b)
{
    // Must come first: the loop below reads both pictures at the left one's coordinates.
    if (a.size() != b.size())
        return false;
    // One common format for both, so that pictures stored differently, say with a palette or with
    // premultiplied colours, are compared by the colours they show.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            // 0x00FFFFFF and 0x00000000 count as equal, since both are invisible. If just one of
            // the two is clear, the pictures differ.
            if (p != q && !(qAlpha(p) == 0 && qAlpha(q) == 0))
                return false;
        }
    }
    return true;
}

// How many pixels are fully clear, and how many fully opaque.
QPair<int, int> clearAndOpaque(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int clear = 0;
    int opaque = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(argb.pixel(x, y));
            // Each comparison adds 0 or 1. Half-transparent pixels go into neither count, so the
            // two need not add up to the whole picture.
            clear += alpha == 0;
            opaque += alpha == 255;
        }
    }
    return {clear, opaque};
}

// How the second tab is set before the window is shown: tabOrder() uses it to enable different
// fields.
enum class PanelSetup { AsFirstShown, Check2Checked, Option2Selected };
enum class Kind { Label, FittedLabel, ButtonLabel, LinkLabel, Field, CheckBox, OptionButton, Picture };
enum class Face { Window, WindowUnderlined, Arial, ArialBold, OcrA };
enum class Edit { Type, Paste, Backspace };
// The last two close the window a second time, to show that the settings are not written again.
enum class ClosePath { ExitLabelClick, Close, WindowSystemClose, ExitLabelThenClose, CloseTwice };

} // namespace

Q_DECLARE_METATYPE(PanelSetup)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Face)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(ClosePath)

class tst_Form1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void applicationFontKept();
    void windowIcon();
    void tabControl();
    void tabMembersByName();
    void factories_data();
    void factories();
    void faces_data();
    void faces();
    void firstRunValues();
    void look();
    void handCursor();
    void captionsFit();

    void tabSwitching_data();
    void tabSwitching();
    void tabOrder_data();
    void tabOrder();
    void keyboardSwitchesTabs_data();
    void keyboardSwitchesTabs();
    void wheelLeavesTheTab_data();
    void wheelLeavesTheTab();

    void typingLimits_data();
    void typingLimits();

    void closing_data();
    void closing();

private:
    QWidget* control(const char* name) const;
    void showActive();
    void selectTab(int index);
    QString focusName() const;

    // Declared before the form, so destroyed after it: the form writes its settings to this
    // object, and the tests read them from here.
    std::unique_ptr<test::FakePlatform> fake;
    std::unique_ptr<Form1> form;
};

// Runs before init() makes the first form, so every form here meets an application that is already
// set up.
void tst_Form1::initTestCase() { setUpApplication(*qApp); }

void tst_Form1::init()
{
    fake = std::make_unique<test::FakePlatform>(QLocale::system());
    form = std::make_unique<Form1>(*fake);
}

void tst_Form1::cleanup()
{
    // Same order as the members' own destruction: the form first, then the platform it works on.
    form.reset();
    fake.reset();
}

QWidget* tst_Form1::control(const char* name) const
{
    auto* widget = form->findChild<QWidget*>(QLatin1StringView(name));
    // Names the missing control in the log and returns null. QVERIFY cannot be used here, because
    // it leaves with a plain return and this method returns a value.
    if (!widget)
        qWarning("no control named %s", name);
    return widget;
}

void tst_Form1::showActive()
{
    form->show();
    form->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so focus and
    // key tests must wait here. On failure QVERIFY leaves only this helper, but the test is
    // already marked as failed.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

// As the user does it: a click on the tab's caption.
void tst_Form1::selectTab(int index)
{
    // tabRect() is in the tab bar's own coordinates, so the click must go to the bar and not to
    // the tab control.
    QTabBar* tabs = form->SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCOMPARE(form->SSTab1->currentIndex(), index);
}

QString tst_Form1::focusName() const
{
    QWidget* focus = QApplication::focusWidget();
    // A text instead of null, so that a lost focus shows up readably in a compared list.
    if (!focus)
        return QStringLiteral("(none)");
    // The focus rests on the inner tab bar, while the tables speak of the tab control, so the bar
    // is reported under the control's name.
    if (focus == form->SSTab1->tabBar())
        return QStringLiteral("SSTab1");
    return focus->objectName();
}

void tst_Form1::window()
{
    QCOMPARE(form->objectName(), u"Form1");
    QCOMPARE(form->windowTitle(), u"Miv");
    QCOMPARE(form->size(), QSize(315, 182));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(form->minimumSize(), QSize(315, 182));
    QCOMPARE(form->maximumSize(), QSize(315, 182));

    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(form->isWindow());
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    const QList<QSize> iconSizes = form->windowIcon().availableSizes();
    // Asks only that these two sizes are present; windowIcon() checks the full set and the
    // pictures.
    QVERIFY2(iconSizes.contains(QSize(16, 16)), "no 16 px window icon");
    QVERIFY2(iconSizes.contains(QSize(32, 32)), "no 32 px window icon");

    const QString mismatch = faceMismatch(form->font(), windowFace);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(form->font().pixelSize(), 11);
    QVERIFY(!form->font().bold());
}

// The window is made in its own face, which must not become the application's:
// Qt's message boxes and menus follow the desktop's font. Once the application
// font has been set, even back to what it was, Qt follows the desktop's no more.
void tst_Form1::applicationFontKept()
{
    const QFont before = QApplication::font();
    // If the two were equal from the start, the comparison at the end could not show that the form
    // had changed the application's font.
    QVERIFY(before != form->font());
    // Starts to count after init() has made its form, so only the making of the second form is
    // watched.
    const ApplicationFontChanges changes;
    const Form1 another(*fake);
    // Catches a font that was set and then put back, which the comparison below cannot see.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(QApplication::font(), before);
}

// The window shows the picture that miv.exe has for its icon on Windows, as
// Qt's own ICO reader reads it there: each size this system's window takes,
// with its transparency.
void tst_Form1::windowIcon()
{
    QImageReader windows(QStringLiteral(MIV_WINDOWS_ICON));
    QList<QImage> ico;
    // Reads one picture per turn until the reader finds no further one; 16 is just an upper bound
    // that keeps the loop finite.
    for (int i = 0; i < 16; ++i) {
        const QImage image = windows.read();
        QVERIFY2(!image.isNull(), qPrintable(windows.errorString()));
        ico.append(image);
        if (!windows.jumpToNextImage())
            break;
    }
    QCOMPARE(ico.size(), 4);

    // The macro expands to a list of numbers separated by commas, which the braces turn into the
    // list's elements.
    const QList<int> sizes{MIV_WINDOW_ICON_SIZES};
    QList<QImage> expected;
    for (const QImage& image : ico) {
        if (sizes.contains(image.width()))
            expected.append(image);
    }
    // Every size asked for must have exactly one picture in the ICO; otherwise the loop below
    // would skip a size without a word.
    QCOMPARE(expected.size(), sizes.size());

    const QIcon icon = form->windowIcon();
    // Together with the check of each size below, this rules out extra sizes in the window's icon.
    QCOMPARE(icon.availableSizes().size(), sizes.size());
    for (const QImage& image : expected) {
        const QByteArray which = "the " + QByteArray::number(image.width()) + " px window icon: ";
        QVERIFY2(icon.availableSizes().contains(image.size()), (which + "missing").constData());
        // Asks for exactly a size the icon has, so the picture comes back unscaled and can be
        // compared pixel for pixel.
        const QImage shown = icon.pixmap(image.size()).toImage();
        QVERIFY2(samePixels(shown, image), (which + "another picture").constData());
        const auto [clear, opaque] = clearAndOpaque(shown);
        QVERIFY2(clear > 0 && opaque > 0, (which + "its transparency was lost").constData());
    }
}

void tst_Form1::tabControl()
{
    QCOMPARE(form->SSTab1->objectName(), u"SSTab1");
    QCOMPARE(form->SSTab1->geometry(), QRect(0, 0, 313, 177)); // 4695 by 2655 twips
    // The window has a single direct child; all other controls must lie inside the tab control, or
    // they would not follow its tabs.
    QCOMPARE(form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{form->SSTab1});

    const QTabBar* tabs = form->SSTab1->tabBar();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), u"Главная");
    QCOMPARE(tabs->tabText(1), u"Опции");
    QCOMPARE(tabs->tabText(2), u"Информация");
    QCOMPARE(form->SSTab1->currentIndex(), 0);
    QCOMPARE(tabs->shape(), QTabBar::RoundedSouth);
    const QString mismatch = faceMismatch(tabs->font(), windowFace);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(tabs->font().pixelSize(), 11);

    // One row along the bottom edge, 20 px high, each tab as wide as its
    // caption, side by side from the left, with the Exit label to their right.
    const QRect row = QRect(tabs->mapTo(form->SSTab1, QPoint()), tabs->size());
    // QRect::bottom() is the last row inside, so a control 177 pixels high ends at 176.
    QCOMPARE(row.bottom(), form->SSTab1->height() - 1);
    QCOMPARE(row.left(), 0);
    // Where the next tab has to begin: each turn sets it to the pixel after the tab just checked,
    // so a gap or an overlap fails.
    int nextLeft = 0;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        const QRect rect = tabs->tabRect(tab);
        QCOMPARE(rect.height(), 20);
        QCOMPARE(rect.left(), nextLeft);
        const int caption = tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab));
        // The style's own side space is the measure: a tab may exceed its caption by twice that at
        // most, so tabs stretched to fill the row are found.
        const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        QVERIFY(rect.width() > caption);
        QVERIFY2(rect.width() <= caption + 2 * padding, "the tab is stretched");
        nextLeft = rect.right() + 1;
    }
    // After the loop nextLeft is the first pixel right of the last tab, so Label6 must begin there
    // or further on.
    QVERIFY(form->Label6->x() >= row.left() + nextLeft);
    QVERIFY(form->Label6->geometry().top() >= row.top());
}

// Every control is the tab control's own, named as the design names it, and shown on its tab alone.
void tst_Form1::tabMembersByName()
{
    for (int tab = 0; tab < tabMembers().size(); ++tab) {
        // A copy, since sorting must leave the shared static list alone.
        QStringList expected = tabMembers()[tab];
        expected.sort();
        QCOMPARE(shownOn(form->SSTab1, tab), expected);
    }
    qsizetype members = 0;
    for (const QStringList& names : tabMembers())
        members += names.size();
    // The loop above cannot see a control that is shown on no tab; the total can. The lists hold
    // 12, 6 and 8 names, so 27 children are due.
    QCOMPARE(form->SSTab1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), members + 1); // and the tab row
}

// One control of each kind, made by its factory from a description: twips
// become pixels (15 to one, cut, never rounded up), and the look is applied.
void tst_Form1::factories_data()
{
    QTest::addColumn<Kind>("kind");
    // A caption or field text in every row but the last, where it is the path of the picture's
    // resource.
    QTest::addColumn<QString>("text");

    QTest::newRow("label") << Kind::Label << "Курс:";
    QTest::newRow("label fitted to its caption") << Kind::FittedLabel << "Дробную часть отеляйте запятой.";
    QTest::newRow("label as a button") << Kind::ButtonLabel << "В рубли >";
    QTest::newRow("label as a link") << Kind::LinkLabel << "miv.example.org/";
    QTest::newRow("field") << Kind::Field << "1234567";
    QTest::newRow("check box") << Kind::CheckBox << "Звуковой сигнал";
    QTest::newRow("option button") << Kind::OptionButton << "Броузер";
    QTest::newRow("picture") << Kind::Picture << ":/assets/info.gif";
}

void tst_Form1::factories()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);

    // Owns the tab control and, through it, whatever the factory makes; all of it goes when the
    // row ends.
    QWidget window;
    TabControl* tabs
        = miv::tabControl(&window, "tabs", 4695, 2655, {QStringLiteral("first"), QStringLiteral("second")});
    // Tab 1, then left, top, width and height in twips. Divided by 15 they are 120.9, 8.5, 81.5
    // and 25.5, cut to 120, 8, 81 and 25; rounding would give 121 for the left edge, which the
    // comparison would catch.
    const Place place{1, 1814, 127, 1222, 382};
    const QRect pixels(120, 8, 81, 25);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(17);
    font.setBold(true);
    const QColor colour(0, 90, 30);
    // Values unlike a plain label's, so that a look that was not applied cannot pass by chance.
    const LabelLook look{.alignment = Qt::AlignRight, .font = font, .textColour = colour};

    QWidget* made = nullptr;
    switch (kind) {
    case Kind::Label:
    case Kind::FittedLabel: {
        LabelLook labelLook = look;
        labelLook.fitsCaption = kind == Kind::FittedLabel;
        QLabel* l = label(tabs, "made", place, text, labelLook);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(l->alignment(), Qt::AlignRight | Qt::AlignTop);
        QCOMPARE(l->font(), font);
        QCOMPARE(textColour(l), colour);
        QCOMPARE(l->wordWrap(), !labelLook.fitsCaption);
        // A fitted label keeps the place's corner but takes its size from the caption, so the
        // place's width and height do not hold for it.
        if (labelLook.fitsCaption) {
            QCOMPARE(l->pos(), pixels.topLeft());
            QCOMPARE(l->size(), l->sizeHint());
            QVERIFY(l->width() > pixels.width()); // the caption is longer than its place
        }
        made = l;
        break;
    }
    case Kind::ButtonLabel:
    case Kind::LinkLabel: {
        const bool button = kind == Kind::ButtonLabel;
        const QCursor cursor(Qt::PointingHandCursor);
        // The button gets a look without font or colour, so the checks below see what the factory
        // itself gives a button; the link gets the full look.
        ClickLabel* l = clickLabel(tabs, "made", place, text, button ? QAccessible::Button : QAccessible::Link, cursor,
                                   button ? LabelLook{.alignment = Qt::AlignHCenter} : look);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->accessibleRole(), button ? QAccessible::Button : QAccessible::Link);
        QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
        // A button is framed and filled with the field colour, its text in the fields' text colour.
        QCOMPARE(l->contentsMargins(), button ? QMargins(1, 1, 1, 1) : QMargins());
        QCOMPARE(l->autoFillBackground(), button);
        if (button) {
            QCOMPARE(l->backgroundRole(), QPalette::Base);
            QCOMPARE(textColour(l), l->palette().color(QPalette::Text));
            QCOMPARE(l->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        } else {
            QCOMPARE(textColour(l), colour);
            QCOMPARE(l->font(), font);
        }
        made = l;
        break;
    }
    case Kind::Field: {
        // Seven characters against a limit of five: the limit is for typing, not for the text that
        // the program sets.
        LimitedLineEdit* f = field(tabs, "made", place, text, {.font = font, .typingLimit = 5, .enabled = false});
        // The program's text is kept whole past the typing limit, which Qt's own limit would cut.
        QCOMPARE(f->text(), text);
        QCOMPARE(f->typingLimit(), 5);
        // Qt's own limit must keep its default, since maxLength would also cut texts that the
        // program writes.
        QCOMPARE(f->maxLength(), QLineEdit().maxLength());
        QCOMPARE(f->font(), font);
        QVERIFY(!f->isEnabled());
        made = f;
        break;
    }
    case Kind::CheckBox: {
        QCheckBox* b = checkBox(tabs, "made", place, text, Qt::Checked);
        QCOMPARE(b->text(), text);
        QCOMPARE(b->checkState(), Qt::Checked);
        made = b;
        break;
    }
    case Kind::OptionButton: {
        QRadioButton* b = optionButton(tabs, "made", place, text, true);
        QCOMPARE(b->text(), text);
        QVERIFY(b->isChecked());
        made = b;
        break;
    }
    case Kind::Picture: {
        PictureBox* p = picture(tabs, "made", place, text);
        // StrongFocus takes the focus by click and by Tab, which the third tab's row in
        // tabOrder_data() depends on.
        QCOMPARE(p->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(p->frameShadow(), QFrame::Sunken);
        made = p;
        break;
    }
    }

    QCOMPARE(made->objectName(), u"made");
    QCOMPARE(made->parentWidget(), tabs);
    // A fitted label's position and size have been checked in its own case.
    if (kind != Kind::FittedLabel)
        QCOMPARE(made->geometry(), pixels);
    // Place's first value was 1, so the control belongs to the second tab and must be absent from
    // the first.
    QCOMPARE(shownOn(tabs, 0), QStringList());
    QCOMPARE(shownOn(tabs, 1), QStringList{QStringLiteral("made")});
}

// Points become pixels at 96 dots per inch, rounded; each face is the installed
// one that shows the named face, and only the window's own sets its letters closer.
void tst_Form1::faces_data()
{
    QTest::addColumn<Face>("face");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");

    // Pixels are points times 96 divided by 72: 8.25 gives exactly 11, and 15.75 gives 21. Of the
    // rows below, 11 points make 14.67 and become 15, while 10 points make 13.33 and become 13.
    QTest::newRow("window face, 8.25 points") << Face::Window << 8.25 << windowFace << 11 << false << false;
    QTest::newRow("window face underlined") << Face::WindowUnderlined << 8.25 << windowFace << 11 << false << true;
    QTest::newRow("Arial, 15.75 points") << Face::Arial << 15.75 << "Arial" << 21 << false << false;
    QTest::newRow("Arial, 11 points, rounded up") << Face::Arial << 11.0 << "Arial" << 15 << false << false;
    QTest::newRow("Arial, 10 points, rounded down") << Face::Arial << 10.0 << "Arial" << 13 << false << false;
    QTest::newRow("Arial bold, 12 points") << Face::ArialBold << 12.0 << "Arial" << 16 << true << false;
    QTest::newRow("OCR A Extended, 14.25 points") << Face::OcrA << 14.25 << "OCR A Extended" << 19 << false << false;
}

void tst_Form1::faces()
{
    QFETCH(Face, face);
    QFETCH(double, points);
    QFETCH(QString, named);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(bool, underline);

    const WindowFaces faces;
    // The lambda is called on the spot, so the font can be const although a switch chooses it.
    const QFont font = [&] {
        switch (face) {
        case Face::Window:
            return faces.window();
        case Face::WindowUnderlined:
            return faces.window(true);
        case Face::Arial:
            return faces.arial(points);
        case Face::ArialBold:
            return faces.arial(points, true);
        case Face::OcrA:
            return faces.ocrA(points);
        }
        return QFont();
    }();
    const QString mismatch = faceMismatch(font, named);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.underline(), underline);
    QVERIFY(!font.italic());
    if (named == windowFace) {
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // The letters stand 0.15 pixel closer. QFont keeps the spacing in 64ths of a pixel, so the
        // value read back is slightly off, hence the tolerance.
        QVERIFY2(std::abs(font.letterSpacing() + 0.15) < 0.02, qPrintable(QString::number(font.letterSpacing())));
    } else {
        QCOMPARE(font.letterSpacingType(), QFont::PercentageSpacing);
        // 100 percent is the face's natural spacing.
        QCOMPARE(font.letterSpacing(), 100.0);
    }
}

void tst_Form1::firstRunValues()
{
    // checkValue() gives a number rather than a Qt state: 1 is checked, 0 unchecked.
    QCOMPARE(checkValue(form->Check1), 1);
    QVERIFY(form->Option1->isChecked());
    QVERIFY(!form->Option2->isChecked());
    QCOMPARE(checkValue(form->Check2), 0);
    QVERIFY(form->Check2->isEnabled());
    // Both paths start disabled: Text1 waits for Check2, Text2 for Option2, and neither is set at
    // first.
    QVERIFY(!form->Text1->isEnabled());
    QVERIFY(!form->Text2->isEnabled());
    QCOMPARE(form->lblVer->text(), u"Версия 2.6.15");

    const QString credit = form->Label13->text();
    QVERIFY2(credit.contains(u"C++") && credit.contains(u"Qt"), qPrintable(credit));
    // The caption must be a single line, as the width check that follows measures it as one.
    QVERIFY(!credit.contains(u'\n'));
    QVERIFY(form->Label13->fontMetrics().horizontalAdvance(credit) <= form->Label13->contentsRect().width());
    // Loading reads the store but writes nothing.
    QVERIFY(fake->writes.isEmpty());
}

void tst_Form1::look()
{
    // The expected colours come from the application's palette at run time and not from fixed
    // numbers, so the test holds under any desktop scheme; only Label12 and Label14 have fixed
    // colours.
    const QPalette system = QApplication::palette();
    for (ClickLabel* button : {form->Label4, form->Label5, form->Label6}) {
        QVERIFY(button->autoFillBackground());
        QCOMPARE(button->palette().color(button->backgroundRole()), system.color(QPalette::Base));
        QCOMPARE(textColour(button), system.color(QPalette::Text));
    }
    QCOMPARE(textColour(form->Label12), QColor(255, 0, 0));
    QCOMPARE(textColour(form->Label14), QColor(0, 0, 255));
    QCOMPARE(textColour(form->Label1), system.color(QPalette::WindowText));
    QCOMPARE(form->Picture1->frameShadow(), QFrame::Sunken);
    // A label is no block of another colour on the page.
    const QImage page = form->SSTab1->grab().toImage();
    // The two points lie on one row, 2 pixels inside the label's right edge and 4 pixels outside
    // it; equal colours mean that the label paints no ground of its own.
    const QPoint corner = form->Label2->geometry().topRight();
    QCOMPARE(page.pixelColor(corner + QPoint(-2, 2)), page.pixelColor(corner + QPoint(4, 2)));
    QVERIFY(form->Label10->wordWrap());
    // The page is the button face to its frame, whatever the style fills it
    // with or clips its painter to. Left of the labels, above the row of tabs
    // and right of the fields lies bare page.
    const QColor buttonFace = system.color(QPalette::Button);
    // With 177 rows, the second point is on row 153, just above the 20-pixel row of tabs that
    // begins at 157.
    for (const QPoint bare : {QPoint(4, 60), QPoint(4, page.height() - 24), QPoint(page.width() - 4, 60)})
        QCOMPARE(page.pixelColor(bare), buttonFace);
}

void tst_Form1::handCursor()
{
    const QList<QWidget*> pointing{form->Label4, form->Label5, form->Label6, form->Label14};
    // Label4's cursor is the sample: it is checked in full here, and the other three need only
    // equal it.
    const QImage hand = form->Label4->cursor().pixmap().toImage();
    QCOMPARE(hand.size(), QSize(32, 32));
    QVERIFY2(samePixels(hand, QImage(QStringLiteral(":/assets/hand.png"))), "the cursor is not the drawn hand");
    const auto [clear, opaque] = clearAndOpaque(hand);
    QVERIFY2(clear > 0 && opaque > 0, "the hand lost its transparency");
    // The hot spot is on the fingertip, not on the clear box around it.
    QCOMPARE(hand.pixelColor(form->Label4->cursor().hotSpot()), QColor(Qt::black));
    for (int y = 0; y < hand.height(); ++y) {
        for (int x = 0; x < hand.width(); ++x) {
            const QColor pixel = hand.pixelColor(x, y);
            // A half-transparent black differs from Qt::black in its alpha, so smoothed edges fail
            // as well as greys.
            QVERIFY2(pixel.alpha() == 0 || pixel == Qt::black || pixel == Qt::white, "the hand is not black and white");
        }
    }
    for (QWidget* widget : pointing) {
        QCOMPARE(widget->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(widget->cursor().hotSpot(), QPoint(5, 0));
        // The shape alone would say BitmapCursor for any picture, so the picture itself is
        // compared too.
        QCOMPARE(widget->cursor().pixmap().toImage(), hand);
    }
    // The others keep the toolkit's pointer: the arrow, or the text beam over a field.
    for (QWidget* widget : form->SSTab1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (pointing.contains(widget))
            continue;
        const Qt::CursorShape standard = qobject_cast<QLineEdit*>(widget) ? Qt::IBeamCursor : Qt::ArrowCursor;
        QVERIFY2(widget->cursor().shape() == standard, qPrintable(widget->objectName()));
    }
}

// At 96 DPI with the faces the program substitutes, nothing is cut off.
void tst_Form1::captionsFit()
{
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{form->Check1, form->Option1, form->Check2, form->Option2}) {
        // The style works out the room for the caption from this option: what is left of the
        // button beside its box or circle.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<QRadioButton*>(button);
        const QRect room = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= room.width(),
                 qPrintable(button->objectName()));
    }
    for (QLabel* label : std::initializer_list<QLabel*>{form->Label6, form->Label15}) {
        // Without wrapping the caption is a single line, so one width and one height decide
        // whether it fits.
        QVERIFY(!label->wordWrap());
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->objectName()));
        QVERIFY2(label->fontMetrics().height() <= label->contentsRect().height(), qPrintable(label->objectName()));
    }
    const QFontMetrics metrics = form->Label10->fontMetrics();
    // Lays the text out in the label's own width, breaking at words as the label does.
    const QRect wrapped = metrics.boundingRect(form->Label10->contentsRect(), Qt::TextWordWrap | Qt::AlignHCenter,
                                               form->Label10->text());
    // Height divided by line spacing need not come out whole, because the last line may lack the
    // gap below it; rounding gives the number of lines.
    QCOMPARE(qRound(double(wrapped.height()) / metrics.lineSpacing()), 2);
    QVERIFY2(2 * metrics.height() <= form->Label10->contentsRect().height(), "Label10's second line is cut");

    // Letters that reach the edge of the box have been cut by it.
    form->SSTab1->setCurrentIndex(2);
    for (QLabel* label : {form->Label9, form->Label12}) {
        // Measured on the drawn picture, because a letter's strokes can reach beyond the box that
        // font metrics report.
        const QRect ink = inkOf(label, textColour(label));
        // An empty rectangle means that no text of that colour was drawn, and the edge checks
        // below would then say nothing.
        QVERIFY2(!ink.isEmpty(), qPrintable(label->objectName()));
        // At least one row or column on each side must be free of ink; a letter that fills the
        // outermost pixel may go on beyond it.
        QVERIFY2(ink.top() > 0 && ink.bottom() < label->height() - 1 && ink.left() > 0
                     && ink.right() < label->width() - 1,
                 qPrintable(QStringLiteral("%1: letters at %2,%3 %4x%5")
                                .arg(label->objectName())
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
    }
}

void tst_Form1::tabSwitching_data()
{
    QTest::addColumn<QList<int>>("clicks");

    QTest::newRow("Опции") << QList<int>{1};
    QTest::newRow("Информация") << QList<int>{2};
    // Going back must show the first tab's controls again, not just hide the second's.
    QTest::newRow("Опции, then Главная again") << QList<int>{1, 0};
    QTest::newRow("Информация, then Опции") << QList<int>{2, 1};
    // Clicking the tab that is already selected must not hide or change anything.
    QTest::newRow("the selected tab clicked again") << QList<int>{0};
}

void tst_Form1::tabSwitching()
{
    QFETCH(QList<int>, clicks);

    showActive();
    for (int tab : std::as_const(clicks))
        selectTab(tab);

    // Only the last click counts; the tabs passed on the way must have left nothing visible.
    const int selected = clicks.last();
    for (int tab = 0; tab < tabMembers().size(); ++tab) {
        for (const QString& name : tabMembers()[tab]) {
            QWidget* widget = control(qPrintable(name));
            // Checks every control of every tab, shown and hidden alike. isVisible() is right
            // here, as showActive() has put the window on the screen.
            QVERIFY2(widget && widget->isVisible() == (tab == selected), qPrintable(name));
        }
    }
}

void tst_Form1::tabOrder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<PanelSetup>("setup");
    QTest::addColumn<QStringList>("order");

    // Each list is a full circle that begins and ends on the tab control, so a focus that leaves
    // the tab or gets stuck is noticed.
    QTest::newRow("Главная") << 0 << PanelSetup::AsFirstShown
                             << QStringList{"SSTab1", "txtK", "txtS", "txtR", "SSTab1"};
    QTest::newRow("Опции, disabled paths skipped")
        << 1 << PanelSetup::AsFirstShown << QStringList{"SSTab1", "Check1", "Option1", "Check2", "SSTab1"};
    QTest::newRow("Опции, Text1 once enabled")
        << 1 << PanelSetup::Check2Checked << QStringList{"SSTab1", "Check1", "Option1", "Check2", "Text1", "SSTab1"};
    // With Option2 selected, Tab reaches it and not Option1, because a group of option buttons
    // offers only its selected one. Check2 drops out of the circle and Text2 joins it.
    QTest::newRow("Опции, only the selected option")
        << 1 << PanelSetup::Option2Selected << QStringList{"SSTab1", "Check1", "Option2", "Text2", "SSTab1"};
    QTest::newRow("Информация") << 2 << PanelSetup::AsFirstShown << QStringList{"SSTab1", "Picture1", "SSTab1"};
}

void tst_Form1::tabOrder()
{
    QFETCH(int, tab);
    QFETCH(PanelSetup, setup);
    QFETCH(QStringList, order);

    // Set before the window is shown, so no click or focus change from this step gets into the
    // recorded order.
    if (setup == PanelSetup::Check2Checked)
        form->Check2->setChecked(true);
    if (setup == PanelSetup::Option2Selected)
        form->Option2->setChecked(true);
    showActive();
    // The window opens with the focus on the tab control.
    QCOMPARE(focusName(), u"SSTab1");
    selectTab(tab);
    // The walk must start from the tab bar wherever the click on the caption left the focus.
    form->SSTab1->tabBar()->setFocus(Qt::OtherFocusReason);

    QStringList forward{focusName()};
    // The first name is noted before any key, so a list of five names takes four presses of Tab.
    for (qsizetype step = 1; step < order.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.append(focusName());
    }
    QCOMPARE(forward, order);

    QStringList backward{focusName()};
    for (qsizetype step = 1; step < order.size(); ++step) {
        // Qt reports Shift+Tab as the key Backtab with Shift held, so both are sent.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.append(focusName());
    }
    // The same stops must come in reverse on the way back. QFETCH made a local copy of the list,
    // so it can be turned round in place.
    std::reverse(order.begin(), order.end());
    QCOMPARE(backward, order);
}

void tst_Form1::keyboardSwitchesTabs_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("back");
    QTest::addColumn<int>("selected");

    // The key goes to a field inside the tab, not to the tab bar, so it must find its way from
    // there to the tab control.
    QTest::newRow("Ctrl+Tab in the rate field") << 0 << "txtK" << false << 1;
    // There are three tabs, so one step back from tab 0 leads to 2, and in the next row one step
    // on from 2 leads to 0.
    QTest::newRow("Ctrl+Shift+Tab wraps to the last tab") << 0 << "SSTab1" << true << 2;
    QTest::newRow("Ctrl+Tab wraps to the first tab") << 2 << "Picture1" << false << 0;
}

void tst_Form1::keyboardSwitchesTabs()
{
    QFETCH(int, tab);
    QFETCH(QString, focus);
    QFETCH(bool, back);
    QFETCH(int, selected);

    showActive();
    selectTab(tab);
    // The reverse of what focusName() does: the name SSTab1 stands for the inner tab bar.
    QWidget* focused = focus == u"SSTab1" ? form->SSTab1->tabBar() : control(qPrintable(focus));
    focused->setFocus(Qt::OtherFocusReason);
    QCOMPARE(focusName(), focus);

    QTest::keyClick(focused, back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);

    QCOMPARE(form->SSTab1->currentIndex(), selected);
    QVERIFY(QApplication::focusWidget());
    // Switching hides the control that had the focus, such as txtK, so the focus must have moved
    // to something that can still be seen.
    QVERIFY2(QApplication::focusWidget()->isVisible(), qPrintable(focusName()));
}

void tst_Form1::wheelLeavesTheTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("delta");

    // 120 is one notch of a wheel. Every row turns towards a tab that exists, down to the next or
    // up to the one before, so an unchanged index cannot come from having reached the end.
    QTest::newRow("Главная, wheel down") << 0 << -120;
    QTest::newRow("Опции, wheel up") << 1 << 120;
    QTest::newRow("Опции, wheel down") << 1 << -120;
    QTest::newRow("Информация, wheel up") << 2 << 120;
}

// The wheel over the row of tabs leaves the tab as it is.
void tst_Form1::wheelLeavesTheTab()
{
    QFETCH(int, tab);
    QFETCH(int, delta);

    showActive();
    selectTab(tab);
    QTabBar* tabs = form->SSTab1->tabBar();
    const QPointF inside = tabs->tabRect(tab).center();
    // The event takes the position twice, in the bar's coordinates and on the screen; the notch
    // goes in as the angle, and the distance in pixels stays empty.
    QWheelEvent wheel(inside, tabs->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
    QCOMPARE(form->SSTab1->currentIndex(), tab);
}

void tst_Form1::typingLimits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength"); // 0: the cursor stands at selectionStart
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");

    QTest::newRow("rate typed up to its limit") << "txtK"
                                                << "" << 0 << 0 << Edit::Type << "25,55"
                                                << "25,55" << 5;
    // Typing is judged key by key: 1 to 5 go in, 6 and 7 are refused one after the other.
    QTest::newRow("rate typing stops at 5") << "txtK"
                                            << "" << 0 << 0 << Edit::Type << "1234567"
                                            << "12345" << 5;
    QTest::newRow("dollars typing stops at 9") << "txtS"
                                               << "" << 0 << 0 << Edit::Type << "12345678901"
                                               << "123456789" << 9;
    QTest::newRow("rubles typing stops at 9") << "txtR"
                                              << "1" << 1 << 0 << Edit::Type << "2345678901"
                                              << "123456789" << 9;
    // A full field refuses the key and does not overwrite; the cursor stays at 2.
    QTest::newRow("typing into a full field, mid-text") << "txtK"
                                                        << "12345" << 2 << 0 << Edit::Type << "9"
                                                        << "12345" << 2;
    // The selection is 234. It goes before the 9 comes, so 12345 becomes 195 with the cursor after
    // the 9.
    QTest::newRow("typing over a selection replaces it") << "txtK"
                                                         << "12345" << 1 << 3 << Edit::Type << "9"
                                                         << "195" << 2;
    // There is room for one more digit, so the second is refused. The text would be the same
    // wherever the digit went; only the cursor at 2 shows that it went in after the first.
    QTest::newRow("repeated digits keep the cursor") << "txtK"
                                                     << "1111" << 1 << 0 << Edit::Type << "11"
                                                     << "11111" << 2;
    // A paste that does not fit is refused whole: a number cut short is another number.
    QTest::newRow("paste past the limit refused whole") << "txtK"
                                                        << "25" << 2 << 0 << Edit::Paste << "12345"
                                                        << "25" << 2;
    // 4 characters and 8 more would make 12, above the limit of 9.
    QTest::newRow("paste into the middle past the limit refused") << "txtS"
                                                                  << "1000" << 1 << 0 << Edit::Paste << "98765432"
                                                                  << "1000" << 1;
    // The selected text does not count, but the 7 new characters alone exceed 5, so the old text
    // stays.
    QTest::newRow("paste over a selection past the limit refused") << "txtK"
                                                                   << "12345" << 0 << 5 << Edit::Paste << "6789012"
                                                                   << "12345" << 5;
    QTest::newRow("a ten-digit result pasted into dollars refused") << "txtS"
                                                                    << "100" << 0 << 3 << Edit::Paste << "6999999993"
                                                                    << "100" << 3;
    QTest::newRow("a long rate pasted refused") << "txtK"
                                                << "25" << 0 << 2 << Edit::Paste << "92,4567"
                                                << "25" << 2;
    QTest::newRow("paste up to the limit") << "txtS"
                                           << "100" << 0 << 3 << Edit::Paste << "999999999"
                                           << "999999999" << 9;
    // The 2 selected characters make way, and the 5 new ones just reach the limit.
    QTest::newRow("paste over a selection up to the limit") << "txtK"
                                                            << "25" << 0 << 2 << Edit::Paste << "92,45"
                                                            << "92,45" << 5;
    QTest::newRow("paste into a full field") << "txtR"
                                             << "123456789" << 9 << 0 << Edit::Paste << "1"
                                             << "123456789" << 9;
    QTest::newRow("long program text: typing rejected") << "txtR"
                                                        << "3086419725" << 10 << 0 << Edit::Type << "1"
                                                        << "3086419725" << 10;
    // A text beyond the limit must not trap the user: deleting always shortens it.
    QTest::newRow("long program text: deleting allowed") << "txtR"
                                                         << "3086419725" << 10 << 0 << Edit::Backspace << ""
                                                         << "308641972" << 9;
    // 10 minus 2 plus 2 is still 10, above 9, so the paste is refused although the text would not
    // grow.
    QTest::newRow("long program text: a paste past the limit refused") << "txtR"
                                                                       << "3086419725" << 0 << 2 << Edit::Paste << "11"
                                                                       << "3086419725" << 2;
    // 10 minus 3 plus 1 is 8, within the limit: 308 gives way to 1, which leaves 16419725.
    QTest::newRow("long program text: a paste that shortens it") << "txtR"
                                                                 << "3086419725" << 0 << 3 << Edit::Paste << "1"
                                                                 << "16419725" << 1;
    QTest::newRow("paths have no limit") << "Text2"
                                         << "" << 0 << 0 << Edit::Type
                                         << "C:\\Program Files\\Mozilla Firefox\\firefox.exe"
                                         << "C:\\Program Files\\Mozilla Firefox\\firefox.exe" << 44;
}

void tst_Form1::typingLimits()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(Edit, edit);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(int, cursor);

    auto* edited = form->findChild<LimitedLineEdit*>(field);
    QVERIFY(edited);
    // Text2 is disabled until Option2 is selected, and a disabled field takes no focus and no
    // keys.
    if (field == u"Text2")
        form->Option2->setChecked(true);
    // The comparison minds the case: txtK, txtS and txtR are on the first tab, while Text2 does
    // not match and so selects the second.
    form->SSTab1->setCurrentIndex(field.startsWith(u"txt") ? 0 : 1);
    showActive();
    edited->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), edited);

    // What the program writes stays whole, whatever the limit.
    edited->setText(before);
    QCOMPARE(edited->text(), before);
    // setSelection() leaves the cursor at the selection's end, which is why a refused paste over 0
    // to 5 is expected to end with the cursor at 5.
    if (selectionLength > 0)
        edited->setSelection(selectionStart, selectionLength);
    else
        edited->setCursorPosition(selectionStart);

    switch (edit) {
    case Edit::Type:
        QTest::keyClicks(edited, input);
        break;
    case Edit::Paste:
        QGuiApplication::clipboard()->setText(input);
        // Makes sure that the clipboard holds the text. With an empty one, the rows that expect a
        // refusal would pass without having pasted anything.
        QCOMPARE(QGuiApplication::clipboard()->text(), input);
        // The standard key sequence stands for whatever keys paste on the system at hand.
        QTest::keySequence(edited, QKeySequence::Paste);
        break;
    case Edit::Backspace:
        QTest::keyClick(edited, Qt::Key_Backspace);
        break;
    }

    QCOMPARE(edited->text(), after);
    QCOMPARE(edited->cursorPosition(), cursor);
}

void tst_Form1::closing_data()
{
    QTest::addColumn<ClosePath>("path");

    QTest::newRow("a click on the Exit label") << ClosePath::ExitLabelClick;
    QTest::newRow("close()") << ClosePath::Close;
    QTest::newRow("the window system's close") << ClosePath::WindowSystemClose;
    QTest::newRow("Exit label, then close()") << ClosePath::ExitLabelThenClose;
    QTest::newRow("close() twice") << ClosePath::CloseTwice;
}

void tst_Form1::closing()
{
    QFETCH(ClosePath, path);

    showActive();
    QVERIFY(fake->writes.isEmpty());
    // Written by the program, so the field needs no focus; it changes the rate from what the form
    // was loaded with.
    form->txtK->setText(QStringLiteral("31")); // something for the close to save
    switch (path) {
    case ClosePath::ExitLabelClick:
        QTest::mouseClick(form->Label6, Qt::LeftButton, {}, form->Label6->rect().center());
        break;
    case ClosePath::Close:
        form->close();
        break;
    case ClosePath::WindowSystemClose:
        // Closes the native window under the widget, the way a title bar's close button does; the
        // handle exists because the window has been shown.
        form->windowHandle()->close();
        break;
    case ClosePath::ExitLabelThenClose:
        QTest::mouseClick(form->Label6, Qt::LeftButton, {}, form->Label6->rect().center());
        // By now the window is closing or closed, and this second request must not save again.
        form->close();
        break;
    case ClosePath::CloseTwice:
        form->close();
        form->close();
        break;
    }

    // Waits, because the close may be completed only when the event loop runs again.
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(form->isUnloaded());
    QVERIFY(!form->unloadFailure());
    // Every setting is written once: one SaveSettings, however the window was closed.
    QVERIFY(!fake->writes.isEmpty());
    // writes holds one entry for each value stored, by key, so a second save would make some key
    // appear twice.
    for (const QString& key : std::as_const(fake->writes))
        QVERIFY2(fake->writes.count(key) == 1, qPrintable(key));
    // The loop above would accept any set of keys, so this names one that must be among them.
    QCOMPARE(fake->writes.count(QStringLiteral("Kurs")), 1);
}

QTEST_MAIN(tst_Form1)
#include "tst_form1.moc"
