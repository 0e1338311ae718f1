// The INI writer against QSettings' own reader: what it writes reads back as
// the text it was given, and every line it was not asked to change stays.

#include "coresupport.h"
#include "iniedit.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace miv;
using namespace Qt::StringLiterals;

using Values = SettingValues;

// Each test passes bytes through withIniValues() and lets QSettings read the result.
// valuesReadBack varies the value to be written, otherLinesStay the file it is written into.
class tst_IniEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesReadBack_data();
    void valuesReadBack();
    void otherLinesStay_data();
    void otherLinesStay();

private:
    // What QSettings reads for `key` in `bytes`, from a file of a new name:
    // QSettings answers from its cache for a name it has read.
    QString readBack(const QByteArray& bytes, const QString& key);

    QTemporaryDir m_folder;
    // Raised before each use, so the files are read-1.conf, read-2.conf and so on, and no name
    // comes twice.
    int m_files = 0;
};

// A failure here makes QTest skip the other tests, which all need the folder.
void tst_IniEdit::initTestCase() { QVERIFY(m_folder.isValid()); }

QString tst_IniEdit::readBack(const QByteArray& bytes, const QString& key)
{
    const QString path = m_folder.filePath(QStringLiteral("read-%1.conf").arg(++m_files));
    // The returned text matches no expected value, so a failed write turns up as a failed
    // comparison that names the path.
    if (!test::writeBytes(path, bytes))
        return u"(cannot write %1)"_s.arg(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.allKeys();
    const QVariant value = settings.value(key);
    // QSettings splits an unquoted value at its commas: 25,5 arrives as the list "25", "5" and is
    // joined to "25,5" again.
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
}

void tst_IniEdit::valuesReadBack_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << u"31"_s;
    QTest::newRow("empty") << QString();
    // The last character is a backslash, which unescaped would join the next line to this one.
    QTest::newRow("backslashes") << uR"(C:\Program Files\Мой браузер\\x.exe\)"_s;
    QTest::newRow("quotes") << uR"("quoted" and "half)"_s;
    // The reader trims blanks round an unquoted value, so these survive only if the writer
    // protects them.
    QTest::newRow("leading and trailing blanks") << u"  /opt/x  "_s;
    QTest::newRow("tabs round it") << u"\t/opt/x\t"_s;
    // Left bare, the semicolon would start a comment and the comma would split the value into a
    // list.
    QTest::newRow("separators ; , = #") << u"a;b,c=d#e"_s;
    QTest::newRow("a comma rate") << u"25,5"_s;
    QTest::newRow("Cyrillic") << u"Путь к браузеру"_s;
    QTest::newRow("beyond the basic plane") << u"/home/\U0001F98A"_s;
    QTest::newRow("line ends") << u"a\nb\r\nc\rd"_s;
    // The reader takes in as many hex digits as follow \x, so character 1 written as \x1 before
    // the letter a would be read as \x1a.
    QTest::newRow("control characters before hex digits") << u"\u0001a\u001fF\u00000\u007f"_s;
    // QSettings takes a leading @ as the mark of a typed value; a text that really starts with one
    // needs it doubled.
    QTest::newRow("a text like one of Qt's types") << u"@Rect(1 2 3 4)"_s;
    QTest::newRow("a text like a byte array") << u"@ByteArray(x)"_s;
    QTest::newRow("at signs") << u"@@"_s;
    QTest::newRow("a section header") << u"[Startup]"_s;
    QTest::newRow("a comment") << u"; not a comment"_s;
    QTest::newRow("4,096 characters") << QString(4096, u'ж');
}

// Each value in a new file, in place of an old value, and in a section after others.
void tst_IniEdit::valuesReadBack()
{
    QFETCH(QString, value);

    // The third file has a BPath under [Other], which must not be mistaken for the one in
    // [Startup].
    for (const QByteArray& before : {QByteArray(), QByteArray("[Startup]\nBPath=old\nKurs=1\n"),
                                     QByteArray("[Other]\nBPath=x\n[Startup]\nKurs=1\n")}) {
        const QByteArray after = withIniValues(before, u"Startup"_s, {{u"BPath"_s, value}});
        QCOMPARE(readBack(after, u"Startup/BPath"_s), value);
        // The neighbouring key must keep its value. The empty file has no such key to look for.
        if (!before.isEmpty())
            QCOMPARE(readBack(after, u"Startup/Kurs"_s), u"1"_s);
    }
}

void tst_IniEdit::otherLinesStay_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QByteArray>("after");

    const Values kurs{{u"Kurs"_s, u"31"_s}};
    QTest::newRow("no file") << QByteArray() << Values{{u"Kurs"_s, u"31"_s}, {u"Beep"_s, u"1"_s}}
                             << QByteArray("[Startup]\nKurs=31\nBeep=1\n");
    QTest::newRow("comments, blank lines and lines without =")
        << QByteArray("; mine\n\n[Startup]\n# note\nKurs=30\nno equals sign\n\n[Other]\nx=1\n") << kurs
        << QByteArray("; mine\n\n[Startup]\n# note\nKurs=31\nno equals sign\n\n[Other]\nx=1\n");
    // Everything up to the equals sign stays as it was, blanks included. What is replaced runs
    // from there to the semicolon, so the blanks round 30 go with it.
    QTest::newRow("blanks round the key and a comment after the value")
        << QByteArray("[Startup]\n  Kurs = 30 ; the rate\n") << kurs << QByteArray("[Startup]\n  Kurs =31; the rate\n");
    QTest::newRow("another program's typed value")
        << QByteArray("[Other]\nv=@Variant(\\0\\0\\0\\x87\\x41\\xcc\\0\\0)\n[Startup]\nKurs=30\n") << kurs
        << QByteArray("[Other]\nv=@Variant(\\0\\0\\0\\x87\\x41\\xcc\\0\\0)\n[Startup]\nKurs=31\n");
    // The new line goes below Beep=0 and above the blank line, which still separates the sections.
    QTest::newRow("a missing key goes after the section's last line")
        << QByteArray("[Startup]\nBeep=0\n\n[Other]\nx=1\n") << kurs
        << QByteArray("[Startup]\nBeep=0\nKurs=31\n\n[Other]\nx=1\n");
    // The last line has no line end, so one is added first; otherwise the new text would run on
    // from x=1.
    QTest::newRow("a missing section goes at the end")
        << QByteArray("[Other]\nx=1") << kurs << QByteArray("[Other]\nx=1\n\n[Startup]\nKurs=31\n");
    // Beep is changed where it stands, and Kurs is added with the line ends the file already uses.
    QTest::newRow("Windows line ends and a byte order mark")
        << QByteArray("\xEF\xBB\xBF[Startup]\r\nBeep=0\r\n") << Values{{u"Beep"_s, u"1"_s}, {u"Kurs"_s, u"31"_s}}
        << QByteArray("\xEF\xBB\xBF[Startup]\r\nBeep=1\r\nKurs=31\r\n");
    // QSettings reads the section twice over, the later line last.
    QTest::newRow("a key in two sections of the same name: the one read last")
        << QByteArray("[Startup]\nKurs=1\n[Other]\nx=1\n[Startup]\nKurs=2\n") << kurs
        << QByteArray("[Startup]\nKurs=1\n[Other]\nx=1\n[Startup]\nKurs=31\n");
    // %61 is the letter a and %75 the letter u, so these spell Startup and Kurs. The names must be
    // decoded to be found, yet the file keeps its own spelling.
    QTest::newRow("the key spelled with escapes")
        << QByteArray("[St%61rtup]\nK%75rs=30\n") << kurs << QByteArray("[St%61rtup]\nK%75rs=31\n");
    // Before any section header, a backslash in the key does the work of a section: QSettings
    // reads this as Startup/Kurs.
    QTest::newRow("the key under the general section")
        << QByteArray("Startup\\Kurs=30\n[Other]\nx=1\n") << kurs << QByteArray("Startup\\Kurs=31\n[Other]\nx=1\n");
    // The old value runs to its closing quote on the next line. Replacing only the first line
    // would leave 0" behind, and its quote would open a new string over Beep=0.
    QTest::newRow("a value over two lines")
        << QByteArray("[Startup]\nKurs=\"3\n0\"\nBeep=0\n") << kurs << QByteArray("[Startup]\nKurs=31\nBeep=0\n");
    QTest::newRow("a line continued by a backslash")
        << QByteArray("[Startup]\nKurs=3\\\n0\nBeep=0\n") << kurs << QByteArray("[Startup]\nKurs=31\nBeep=0\n");
    // A quote left open takes in the rest of the file, which a new line must not land in.
    QTest::newRow("a quote left open to the end") << QByteArray("[Startup]\nBPath=\"/opt/x\nBrowser=2\n") << kurs
                                                  << QByteArray("[Startup]\nKurs=31\nBPath=\"/opt/x\nBrowser=2\n");
    // The new section has to go at the top, since the open header takes in the rest. Without the
    // added [General], x=1 would then fall under [Startup].
    QTest::newRow("a section header left open to the end")
        << QByteArray("x=1\n[Startup \"\nKurs=30\n") << kurs
        << QByteArray("[Startup]\nKurs=31\n[General]\nx=1\n[Startup \"\nKurs=30\n");
    // A line added at the end would be read as the continuation of BPath, so Kurs goes right below
    // the section header.
    QTest::newRow("a backslash at the very end")
        << QByteArray("[Startup]\nBeep=0\nBPath=x\\") << kurs << QByteArray("[Startup]\nKurs=31\nBeep=0\nBPath=x\\");
}

void tst_IniEdit::otherLinesStay()
{
    QFETCH(QByteArray, before);
    QFETCH(Values, values);
    QFETCH(QByteArray, after);

    QByteArray written = withIniValues(before, u"Startup"_s, values);
    // A file without line ends gets the platform's.
    if (!before.contains('\n') && !before.contains('\r'))
        written.replace("\r\n", "\n");
    // Compares the whole file byte for byte, so a stray blank or line end elsewhere fails too.
    QCOMPARE(written, after);
    // Reading the values back also shows that QSettings finds them where the table's expected
    // bytes put them.
    for (const auto& [key, value] : values)
        QCOMPARE(readBack(written, u"Startup/"_s + key), value);
}

QTEST_GUILESS_MAIN(tst_IniEdit)
#include "tst_iniedit.moc"
