#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "shell.h"
#include "tabcontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <memory>

using namespace miv;

// Qt's own texts speak Russian, like the window, once the application is set
// up, and the window stays left to right, whatever the locale (run under several).
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldMenuSpeaksRussian_data();
    void fieldMenuSpeaksRussian();
    void windowIsLeftToRight();
};

void tst_Translations::initTestCase()
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        QSKIP("Qt's Russian translation (qt6-translations-l10n) is not installed");
    setUpApplication(*qApp);
}

void tst_Translations::fieldMenuSpeaksRussian_data()
{
    QTest::addColumn<QString>("english");
    // How the Russian text begins, without its mnemonic: the wording may grow between Qt releases.
    QTest::addColumn<QString>("russian");

    QTest::newRow("undo") << "&Undo"
                          << "Отменить";
    QTest::newRow("cut") << "Cu&t"
                         << "Вырезать";
    QTest::newRow("copy") << "&Copy"
                          << "Копировать";
    QTest::newRow("paste") << "&Paste"
                           << "Вставить";
    QTest::newRow("select all") << "Select All"
                                << "Выделить";
}

// The fields' menu speaks Russian whatever the locale, de_DE's German too.
void tst_Translations::fieldMenuSpeaksRussian()
{
    QFETCH(QString, english);
    QFETCH(QString, russian);

    test::FakePlatform fake;
    Form1 form(fake);
    const std::unique_ptr<QMenu> menu(form.txtS->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }

    const auto found = std::find_if(texts.cbegin(), texts.cend(), [&](const QString& text) {
        return QString(text).remove(u'&').startsWith(russian);
    });
    QVERIFY2(found != texts.cend(), qPrintable(texts.join(u'|')));
    QVERIFY(!texts.contains(english));
}

// Under a right-to-left language the window is not mirrored: the tabs read
// from the left and the check marks stay at the left.
void tst_Translations::windowIsLeftToRight()
{
    // A right-to-left translation installed later, as a desktop's own may be, turns nothing round either.
    QTranslator hebrew;
    QVERIFY(hebrew.load(QStringLiteral("qtbase_he"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(QCoreApplication::installTranslator(&hebrew));
    const auto uninstall = qScopeGuard([&hebrew] { QCoreApplication::removeTranslator(&hebrew); });
    QCoreApplication::processEvents();

    test::FakePlatform fake;
    Form1 form(fake);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
    QCOMPARE(form.Check1->layoutDirection(), Qt::LeftToRight);
    QTabBar* tabs = form.SSTab1->tabBar();
    QVERIFY(tabs->tabRect(0).left() < tabs->tabRect(1).left());
    QVERIFY(tabs->tabRect(1).left() < tabs->tabRect(2).left());
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
