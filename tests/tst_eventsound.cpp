#include "eventsound.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

using namespace miv;

// Where the event sound cannot play, play() must say so, for the platform then
// beeps with Qt; the end-to-end test hears it where it can.
class tst_EventSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unplayableIsReported_data();
    void unplayableIsReported();

private:
    QTemporaryDir m_dir;
};

void tst_EventSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No sound server listens there, and the library reaches none by another way.
    qputenv("PULSE_SERVER", ("unix:" + m_dir.filePath(QStringLiteral("no-server"))).toLocal8Bit());
    qputenv("CANBERRA_DRIVER", "pulse");
}

void tst_EventSound::unplayableIsReported_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("library missing") << QStringLiteral("miv-no-such-sound-library");
    QTest::newRow("no sound server") << QStringLiteral("canberra");
}

void tst_EventSound::unplayableIsReported()
{
    QFETCH(QString, library);
    if (library == u"canberra" && !QLibrary(library, 0).load())
        QSKIP("libcanberra is not installed (./test.sh installs it)");
    EventSound sound(library);
    QVERIFY(!sound.play());
    // The failed context is gone; the next play tries again, and fails the same way.
    QVERIFY(!sound.play());
}

QTEST_GUILESS_MAIN(tst_EventSound)
#include "tst_eventsound.moc"
