#include "clicklabel.h"
#include "colours.h"
#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "shell.h"
#include "tabcontrol.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <cmath>
#include <functional>

using namespace miv;

// The window's fixed text colours on the grounds they were chosen for, whatever
// colours the desktop gives: here a dark scheme, set before the program's own set-up.
class tst_Colours : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lightPaletteIsTheStylesOwn();
    void lightDesktopKeepsItsColours();
    void fixedTextsStandOnTheirGrounds_data();
    void fixedTextsStandOnTheirGrounds();
};

namespace {

// What a dark desktop scheme gives every program that keeps no colours of its own.
QPalette darkScheme()
{
    QPalette dark(QColor(224, 224, 224), QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(224, 224, 224));
    dark.setColor(QPalette::Shadow, QColor(16, 16, 16));
    return dark;
}

double luminance(QRgb rgb)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// How clearly the letters drawn inside `rect` stand on their ground: the ratio
// between the most common colour there and the colour farthest from it.
double drawnContrast(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), ground));
    return best;
}

using Step = std::function<void(Form1&)>;

} // namespace

Q_DECLARE_METATYPE(Step)

void tst_Colours::initTestCase()
{
    QApplication::setPalette(darkScheme());
    setUpApplication(*qApp);
}

// Under a light desktop Qt's style draws with this palette: the window looks as it always has.
void tst_Colours::lightPaletteIsTheStylesOwn()
{
    test::FakePlatform platform;
    const Form1 form(platform);
    const QPalette standard = QApplication::style()->standardPalette();
    const QPalette& kept = form.palette();
#ifdef Q_OS_WIN
    // The Windows styles have no palette of their own: theirs is the application's,
    // here the dark one this test set. Qt 6.4 keeps Windows' widgets light by itself.
    if (standard.color(QPalette::Window).lightness() <= 200)
        QSKIP("the Windows styles' own palette is the application's");
#endif
    QVERIFY2(standard.color(QPalette::Window).lightness() > 200, "the style's own palette is not a light one here");
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            if (r == QPalette::NoRole)
                continue;
            QVERIFY2(kept.color(g, r) == standard.color(g, r),
                     qPrintable(
                         QStringLiteral("group %1, role %2: %3, the style's %4")
                             .arg(group)
                             .arg(role)
                             .arg(kept.color(g, r).name(QColor::HexArgb), standard.color(g, r).name(QColor::HexArgb))));
        }
    }
}

// A light scheme's colours are the system colours the design names: the window takes them.
void tst_Colours::lightDesktopKeepsItsColours()
{
    const QPalette dark = QApplication::palette();
    QPalette light = QApplication::style()->standardPalette();
    light.setColor(QPalette::Base, QColor(255, 250, 230));
    light.setColor(QPalette::Text, QColor(0, 90, 30));
    QApplication::setPalette(light);
    test::FakePlatform platform;
    const Form1 form(platform);
    QApplication::setPalette(dark);

    QCOMPARE(form.Label4->palette().color(form.Label4->backgroundRole()), QColor(255, 250, 230));
    QCOMPARE(textColour(form.Label4), QColor(0, 90, 30));
    QCOMPARE(form.txtK->palette().color(QPalette::Text), QColor(0, 90, 30));
    // Kept for the run: the scheme's later change does not reach the window.
    QCOMPARE(form.txtK->palette().color(QPalette::Base), QColor(255, 250, 230));
}

void tst_Colours::fixedTextsStandOnTheirGrounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tab");
    QTest::addColumn<Step>("step");
    QTest::addColumn<double>("least");

    const Step nothing = [](Form1&) {};
    const Step reset = [](Form1& f) { f.SSTab1_MouseMove(Qt::NoButton, {}, {}); };
    // Black and blue stand out at 8:1 or more on white, blue at 7:1 on the page;
    // red at 4:1 on white and, by design, about 3.5:1 on the page.
    QTest::newRow("conversion label idle after the first reset") << "Label4" << 0 << reset << 8.0;
    QTest::newRow("conversion label under the pointer")
        << "Label5" << 0 << Step([](Form1& f) { f.Label5_MouseMove(Qt::NoButton, {}, {}); }) << 8.0;
    QTest::newRow("conversion label pressed")
        << "Label4" << 0 << Step([](Form1& f) { f.Label4_MouseDown(Qt::LeftButton, {}, {}); }) << 3.9;
    QTest::newRow("exit label at start") << "Label6" << 0 << nothing << 8.0;
    QTest::newRow("homepage link at rest") << "Label14" << 2 << nothing << 7.0;
    QTest::newRow("homepage link pressed")
        << "Label14" << 2 << Step([](Form1& f) { f.Label14_MouseDown(Qt::LeftButton, {}, {}); }) << 3.4;
    QTest::newRow("author's name") << "Label12" << 2 << nothing << 3.4;
}

void tst_Colours::fixedTextsStandOnTheirGrounds()
{
    QFETCH(QString, name);
    QFETCH(int, tab);
    QFETCH(Step, step);
    QFETCH(double, least);

    test::FakePlatform platform;
    Form1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SSTab1->setCurrentIndex(tab);
    step(form);
    auto* label = form.findChild<QLabel*>(name);
    QVERIFY(label);
    const QImage drawn = form.grab().toImage();
    // Inside the label's one-pixel border, where one has it.
    const QRect letters = QRect(label->mapTo(&form, QPoint(0, 0)), label->size()).adjusted(1, 1, -1, -1);
    const double ratio = drawnContrast(drawn, letters);
    QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 stands out at %2:1 only").arg(name).arg(ratio, 0, 'f', 1)));
}

QTEST_MAIN(tst_Colours)
#include "tst_colours.moc"
