#include "controls.h"
#include "fakeplatform.h"
#include "form1.h"
#include "shell.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace miv;

// Qt's own texts follow the system's language once the application is set up.
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldMenuSpeaksTheSystemLanguage_data();
    void fieldMenuSpeaksTheSystemLanguage();

private:
    bool m_russian = false;
};

void tst_Translations::initTestCase()
{
    m_russian = QLocale::system().language() == QLocale::Russian;
    if (m_russian
        && !QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        QSKIP("Qt's Russian translation (qt6-translations-l10n) is not installed");
    setUpApplication(*qApp);
}

void tst_Translations::fieldMenuSpeaksTheSystemLanguage_data()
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

void tst_Translations::fieldMenuSpeaksTheSystemLanguage()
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

    if (m_russian) {
        const auto found = std::find_if(texts.cbegin(), texts.cend(), [&](const QString& text) {
            return QString(text).remove(u'&').startsWith(russian);
        });
        QVERIFY2(found != texts.cend(), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(english));
    } else {
        QVERIFY2(texts.contains(english), qPrintable(texts.join(u'|')));
    }
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
