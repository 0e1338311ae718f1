#include "form1.h"
#include "qtplatform.h"
#include "shell.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace miv;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(MessageStyle)

// The real box, shown modally by QtPlatform::ShowMessageBox and closed by its OK
// button from a timer once it has become the active modal widget.
class tst_MessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void showsBox_data();
    void showsBox();
    void boxesShareWhatQtCaches();
    void manyBoxesLeaveNoObjectsBehind();

private:
    QTemporaryDir m_store;
};

namespace {

struct SeenBox
{
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString shownText; // what the box's own label displays
    int shownLines = 0;
    bool modal = false;
    QStringList buttons;
};

// What the box showed, looked at while it is the active modal widget.
void look(const QMessageBox& box, SeenBox& seen)
{
    seen.seen = true;
    seen.icon = box.icon();
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.format = box.textFormat();
    seen.modal = box.isModal();
    for (QAbstractButton* button : box.buttons())
        seen.buttons.append(box.standardButton(button) == QMessageBox::Ok ? QStringLiteral("Ok") : button->text());
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        seen.shownText = label->text();
        const QFontMetrics metrics(label->font());
        seen.shownLines = qRound(double(label->sizeHint().height()) / metrics.lineSpacing());
        if (label->textFormat() != Qt::PlainText)
            seen.format = label->textFormat();
    }
}

// Qt's style as it is on X11 and Wayland desktops, where it shows icons on the
// boxes' buttons; on the offscreen platform it shows none.
class ButtonIcons final : public QProxyStyle
{
public:
    ButtonIcons()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        return hint == SH_DialogButtonBox_ButtonsHaveIcons ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

void tst_MessageBox::initTestCase()
{
    QVERIFY(m_store.isValid());
    setUpApplication(*qApp);
}

void tst_MessageBox::cleanup() { QTRY_VERIFY2(QApplication::topLevelWidgets().isEmpty(), "a box was left behind"); }

void tst_MessageBox::showsBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<int>("lines");

    QTest::newRow("style 48 with its title")
        << QStringLiteral("Внимание") << MessageStyle::Exclamation << std::optional<QString>(QStringLiteral("Ошибка"))
        << QMessageBox::Warning << "Ошибка"
        << "Внимание" << 1;
    QTest::newRow("style 16 without a title")
        << QStringLiteral("Стоп") << MessageStyle::Stop << std::optional<QString>() << QMessageBox::Critical << "Miv"
        << "Стоп" << 1;
    QTest::newRow("lone carriage return, style 48")
        << QStringLiteral("Не цифры.\rПовторите ввод.") << MessageStyle::Exclamation
        << std::optional<QString>(QStringLiteral("Ошибка")) << QMessageBox::Warning << "Ошибка"
        << "Не цифры.\nПовторите ввод." << 2;
    QTest::newRow("three carriage returns, style 16")
        << QStringLiteral("Ошибка!\rкоманда\rпуть\rадрес") << MessageStyle::Stop << std::optional<QString>()
        << QMessageBox::Critical << "Miv"
        << "Ошибка!\nкоманда\nпуть\nадрес" << 4;
    QTest::newRow("carriage return and line feed make one break")
        << QStringLiteral("one\r\ntwo") << MessageStyle::Stop << std::optional<QString>() << QMessageBox::Critical
        << "Miv"
        << "one\ntwo" << 2;
    QTest::newRow("markup shows as typed")
        << QStringLiteral("<b>C:\\Program Files</b> & <i>x</i>") << MessageStyle::Stop << std::optional<QString>()
        << QMessageBox::Critical << "Miv"
        << "<b>C:\\Program Files</b> & <i>x</i>" << 1;
}

void tst_MessageBox::showsBox()
{
    QFETCH(QString, text);
    QFETCH(MessageStyle, style);
    QFETCH(std::optional<QString>, title);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownText);
    QFETCH(int, lines);

    QtPlatform platform(m_store.filePath(QStringLiteral("Miv.conf")));
    SeenBox seen;
    const test::ModalCloser<> closer([&seen](QMessageBox& box) { look(box, seen); }, 1);
    platform.ShowMessageBox(text, style, title);

    QVERIFY2(seen.seen, "ShowMessageBox returned before its box was shown");
    QVERIFY(seen.modal);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.title, shownTitle);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("Ok")});
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, shownText);
    QCOMPARE(seen.shownText, shownText);
    QCOMPARE(seen.shownLines, lines);
}

// Each box's OK button had an icon of its own, whose images Qt's pixmap cache kept.
// Qt's style caches its drawings by the palette too: a palette of its own for
// each box's button would fill the cache anew.
void tst_MessageBox::boxesShareWhatQtCaches()
{
    QApplication::setStyle(new ButtonIcons);
    const auto restore = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
    QtPlatform platform(m_store.filePath(QStringLiteral("Miv.conf")));
    QList<qint64> icons;
    QList<qint64> palettes;
    const test::ModalCloser<> closer(
        [&](QMessageBox& box) {
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            icons.append(ok && !ok->icon().isNull() ? ok->icon().cacheKey() : 0);
            palettes.append(ok ? ok->palette().cacheKey() : 0);
        },
        3);
    for (const MessageStyle style : {MessageStyle::Exclamation, MessageStyle::Stop, MessageStyle::Exclamation})
        platform.ShowMessageBox(QStringLiteral("Ошибка"), style, std::nullopt);

    QCOMPARE(icons.size(), 3);
    QVERIFY2(icons[0] != 0, "the style shows no icon on the OK button here, so there is nothing to share");
    QCOMPARE(icons[1], icons[0]);
    QCOMPARE(icons[2], icons[0]);
    QCOMPARE(palettes[1], palettes[0]);
    QCOMPARE(palettes[2], palettes[0]);
}

// The boxes of a long session, shown over the window as a failed conversion shows
// them, leave as many objects as there were before them.
void tst_MessageBox::manyBoxesLeaveNoObjectsBehind()
{
    QtPlatform platform(m_store.filePath(QStringLiteral("Miv.conf")));
    {
        Form1 form(platform);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const auto failedConversion = [&form] {
            form.txtK->setText(QStringLiteral("x"));
            form.Label4_Click();
        };
        const test::ModalCloser<> closer;
        failedConversion(); // Qt makes what it keeps for every box at the first one
        const qsizetype children = form.findChildren<QObject*>().size();
        const qsizetype windows = QApplication::topLevelWidgets().size();
        constexpr int boxes = 100;
        for (int i = 0; i < boxes; ++i)
            failedConversion();
        QCOMPARE(closer.closed(), boxes + 1);
        QCOMPARE(form.findChildren<QObject*>().size(), children);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        form.close();
    }
}

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
