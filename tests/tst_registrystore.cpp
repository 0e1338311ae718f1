// The settings store on Windows: plain registry texts under a key of the
// test's own in HKEY_CURRENT_USER, looked at with the registry's own calls.

#include "failure.h"
#include "settingsstore.h"

#include <QTest>
#include <windows.h>

using namespace miv;
using namespace Qt::StringLiterals;

namespace {

const QString key = u"Software\\MivRegistryStoreTest"_s;
const QString startup = u"Startup"_s;

std::wstring wide(const QString& text) { return text.toStdWString(); }

// Stores raw data of the given type under the test key's Startup section.
bool setRaw(const QString& name, DWORD type, const QByteArray& data)
{
    HKEY section = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, wide(key + u'\\' + startup).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &section, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LSTATUS status = ::RegSetValueExW(section, wide(name).c_str(), 0, type,
                                            reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size()));
    ::RegCloseKey(section);
    return status == ERROR_SUCCESS;
}

// A value's type and its data as stored; type 0 where there is none.
std::pair<DWORD, QByteArray> raw(const QString& name)
{
    HKEY section = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(key + u'\\' + startup).c_str(), 0, KEY_QUERY_VALUE, &section)
        != ERROR_SUCCESS)
        return {0, {}};
    DWORD type = 0;
    DWORD size = 0;
    QByteArray data;
    if (::RegQueryValueExW(section, wide(name).c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(qsizetype(size));
        ::RegQueryValueExW(section, wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    } else {
        type = 0;
    }
    ::RegCloseKey(section);
    return {type, data};
}

// The text in UTF-16 with its terminating null, as the registry keeps a REG_SZ.
QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) + QByteArray(2, '\0');
}

} // namespace

class tst_RegistryStore : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ::RegDeleteTreeW(HKEY_CURRENT_USER, wide(key).c_str()); }
    void textsAreStoredAsTheyAre_data();
    void textsAreStoredAsTheyAre();
    void otherTypes_data();
    void otherTypes();
    void placeIsTheKey();
};

void tst_RegistryStore::textsAreStoredAsTheyAre_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("a path") << u"C:\\Program Files\\Мой браузер\\run.exe"_s;
    // QSettings' own encoding made these "@@…" and a byte array.
    QTest::newRow("a text that starts with @") << u"@C:\\at.exe"_s;
    QTest::newRow("a text in QSettings' byte array form") << u"@ByteArray(2)"_s;
    QTest::newRow("a comma, as a list would have it") << u"27,5"_s;
    // QSettings fell back to the defaults for these and wrote over them.
    QTest::newRow("100,000 characters") << QString(100000, u'p');
    QTest::newRow("empty") << QString();
}

void tst_RegistryStore::textsAreStoredAsTheyAre()
{
    QFETCH(QString, text);

    SettingsStore(key).write(startup, {{u"BPath"_s, text}});

    QCOMPARE(SettingsStore(key).read(startup, u"BPath"_s), text);
    const auto [type, data] = raw(u"BPath"_s);
    QCOMPARE(type, DWORD(REG_SZ));
    QCOMPARE(data, utf16(text));
}

void tst_RegistryStore::otherTypes_data()
{
    QTest::addColumn<DWORD>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("read"); // what the store reads; "expanded": the text with %SystemRoot% expanded

    QTest::newRow("an expandable text") << DWORD(REG_EXPAND_SZ) << utf16(u"%SystemRoot%\\x.exe"_s) << u"expanded"_s;
    // QSettings read "27" and "5" as "27,5".
    QTest::newRow("a list of texts") << DWORD(REG_MULTI_SZ) << utf16(u"27"_s) + utf16(u"5"_s) + QByteArray(2, '\0')
                                     << QString();
    QTest::newRow("a number") << DWORD(REG_DWORD) << QByteArray("\x02\0\0\0", 4) << QString();
    QTest::newRow("bytes") << DWORD(REG_BINARY) << QByteArray("25") << QString();
}

// A value of another type reads as text where it is text, and otherwise as
// missing; a save that does not change it leaves it as it was.
void tst_RegistryStore::otherTypes()
{
    QFETCH(DWORD, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, read);

    QVERIFY(setRaw(u"Kurs"_s, type, data));
    if (read == u"expanded") {
        read = qEnvironmentVariable("SystemRoot") + u"\\x.exe"_s;
        QVERIFY(!read.startsWith(u'\\'));
    }

    SettingsStore settings(key);
    QCOMPARE(settings.read(startup, u"Kurs"_s), read);
    settings.write(startup, {{u"Beep"_s, u"0"_s}});

    QCOMPARE(raw(u"Kurs"_s), std::pair(type, data));
    QCOMPARE(raw(u"Beep"_s), std::pair(DWORD(REG_SZ), utf16(u"0"_s)));
}

void tst_RegistryStore::placeIsTheKey()
{
    QCOMPARE(SettingsStore(NativeStore{u"Miv"_s}).place(),
             u"Раздел реестра: HKEY_CURRENT_USER\\Software\\Miv\\Miv\\Startup"_s);
}

QTEST_GUILESS_MAIN(tst_RegistryStore)
#include "tst_registrystore.moc"
