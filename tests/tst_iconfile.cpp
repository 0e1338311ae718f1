/*
 * Reads the same files through readIconFile and through QImageReader and requires the same number
 * of images with matching pixels. The program's own icon and cursor are read from its resources,
 * and damaged variants are made by changing a few bytes of them and writing the result to a
 * temporary folder. The expected result of a damaged file is not written down anywhere: it is
 * whatever Qt makes of the same bytes. A PNG drawn by the test covers files that are not icons.
 */
#include "iconfile.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <functional>

using namespace miv;

// readIconFile either reads a file exactly as Qt's image plugins would, or
// leaves it to them: whatever the bytes, its images are the plugins' images.
class tst_IconFile : public QObject
{
    Q_OBJECT

private slots:
    void readsOwnAssets_data();
    void readsOwnAssets();
    void agreesWithQtOnDamagedFiles_data();
    void agreesWithQtOnDamagedFiles();
    void readsOtherFormatsThroughQt();

private:
    // One folder serves every row and is removed with the test object, so files written to it need
    // names that differ.
    QTemporaryDir m_folder;
};

namespace {

// Collects what Qt can read, in file order. An image that fails to read is skipped and the next
// one is still tried; the limit of 256 rounds keeps a damaged image count from stretching the
// loop.
QList<QImage> qtImages(const QString& path)
{
    QList<QImage> images;
    QImageReader reader(path);
    for (int i = 0; i < 256; ++i) {
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

// Equal pixel for pixel; a clear pixel's colour does not count.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    // One common format without premultiplied alpha, so that only the colours are compared and not
    // how each reader stores them.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            // 0x00FFFFFF and 0x00000000 count as equal, both being fully clear; 0x01FFFFFF and
            // 0x00FFFFFF do not.
            if (p != q && !(qAlpha(p) == 0 && qAlpha(q) == 0))
                return false;
        }
    }
    return true;
}

void compareWithQt(const QString& path)
{
    const QList<QImage> ours = readIconFile(path);
    const QList<QImage> theirs = qtImages(path);
    // Comes before the loop, which uses one index for both lists. Two empty lists agree, which is
    // the right outcome for a file neither reader accepts.
    QCOMPARE(ours.size(), theirs.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        QVERIFY2(samePixels(ours[i], theirs[i]), qPrintable(QStringLiteral("image %1 differs").arg(i)));
}

QByteArray assetBytes(const QString& name)
{
    QFile file(QStringLiteral(":/assets/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Damage = std::function<void(QByteArray&)>;

// Overwrites four bytes, lowest first, without a range check: at + 4 must not exceed the size.
void put32(QByteArray& bytes, qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// Where the first image's bitmap header starts, from the directory.
qsizetype firstImage(const QByteArray& bytes)
{
    // The file header takes 6 bytes and the offset stands 12 bytes into the first directory entry,
    // so it is read from bytes 18 to 21. The data must be at least 22 bytes long.
    return qsizetype(qFromLittleEndian<quint32>(bytes.constData() + 6 + 12));
}

} // namespace

// Lets a function travel in a test data column.
Q_DECLARE_METATYPE(Damage)

void tst_IconFile::readsOwnAssets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QSize>>("sizes");

    QTest::newRow("window icon, 16 colours") << "miv.ico" << QList<QSize>{{16, 16}, {32, 32}};
    QTest::newRow("hand cursor, black and white") << "hand.cur" << QList<QSize>{{32, 32}};
}

void tst_IconFile::readsOwnAssets()
{
    QFETCH(QString, name);
    QFETCH(QList<QSize>, sizes);

    const QString path = QStringLiteral(":/assets/") + name;
    const QList<QImage> images = readIconFile(path);
    QList<QSize> found;
    for (const QImage& image : images)
        found.append(image.size());
    // Sizes are fixed here because the comparison with Qt alone would also pass if both readers
    // found nothing.
    QCOMPARE(found, sizes);
    for (const QImage& image : images)
        QVERIFY2(image.hasAlphaChannel(), "the mask was lost");
    compareWithQt(path);
}

void tst_IconFile::agreesWithQtOnDamagedFiles_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<Damage>("damage");

    QTest::newRow("empty file") << "miv.ico" << Damage([](QByteArray& b) { b.clear(); });
    // Leaves the 6-byte header and 4 of the 16 bytes of the first entry.
    QTest::newRow("cut inside the directory") << "miv.ico" << Damage([](QByteArray& b) { b.truncate(10); });
    // Half of the 40-byte bitmap header remains.
    QTest::newRow("cut inside the first bitmap header")
        << "miv.ico" << Damage([](QByteArray& b) { b.truncate(firstImage(b) + 20); });
    // A mask row 32 pixels wide takes 4 bytes, so 64 bytes are 16 rows.
    QTest::newRow("cursor without its mask") << "hand.cur" << Damage([](QByteArray& b) { b.chop(64); });
    // The count is a 16-bit number in bytes 4 and 5, low byte first.
    QTest::newRow("directory counts no image") << "miv.ico" << Damage([](QByteArray& b) {
        b[4] = 0;
        b[5] = 0;
    });
    QTest::newRow("directory counts more images than it holds")
        << "hand.cur" << Damage([](QByteArray& b) { b[4] = char(200); });
    QTest::newRow("image placed past the end")
        << "miv.ico" << Damage([](QByteArray& b) { put32(b, 6 + 12, quint32(b.size())); });
    // In 32-bit arithmetic an offset of 22 plus this size would wrap round to 6 and seem to lie
    // inside the file.
    QTest::newRow("image size past the end")
        << "miv.ico" << Damage([](QByteArray& b) { put32(b, 6 + 8, 0xFFFFFFF0u); });
    // Value 2 in the compression field means 4-bit run-length coding.
    QTest::newRow("run-length compressed bitmap")
        << "miv.ico" << Damage([](QByteArray& b) { put32(b, firstImage(b) + 16, 2); });
    QTest::newRow("24 bits a pixel") << "hand.cur" << Damage([](QByteArray& b) { b[firstImage(b) + 14] = 24; });
    // One bit a pixel can index two colours, so a third entry is one too many.
    QTest::newRow("more palette entries than the bits can index")
        << "hand.cur" << Damage([](QByteArray& b) { put32(b, firstImage(b) + 32, 3); });
    // Read as a signed number, 0xFFFFFFE0 is -32.
    QTest::newRow("negative width") << "hand.cur"
                                    << Damage([](QByteArray& b) { put32(b, firstImage(b) + 4, 0xFFFFFFE0u); });
    // An icon's header counts image and mask together, so 2147483646 stands for a picture
    // 1073741823 rows high.
    QTest::newRow("huge height") << "miv.ico"
                                 << Damage([](QByteArray& b) { put32(b, firstImage(b) + 8, 0x7FFFFFFEu); });
    QTest::newRow("not an icon at all") << "miv.ico" << Damage([](QByteArray& b) { b = "Kurs=25,5\n"; });
}

void tst_IconFile::agreesWithQtOnDamagedFiles()
{
    QFETCH(QString, asset);
    QFETCH(Damage, damage);

    QByteArray bytes = assetBytes(asset);
    // The damage functions index into the bytes without checks, so a missing asset must stop the
    // row here.
    QVERIFY(!bytes.isEmpty());
    damage(bytes);
    // The row's name makes the file name unique, "empty file" giving empty-file.ico. The asset's
    // own ending is kept because QImageReader takes it as a hint to the format.
    const QString path = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                                           + asset.mid(asset.indexOf(u'.')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing writes out what is still buffered before the two readers open the file by name.
    file.close();
    compareWithQt(path);
}

void tst_IconFile::readsOtherFormatsThroughQt()
{
    QImage drawn(8, 4, QImage::Format_ARGB32);
    drawn.fill(qRgba(10, 20, 30, 255));
    // A single clear pixel in an opaque picture shows whether transparency survives the reading.
    drawn.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const QString path = m_folder.filePath(QStringLiteral("drawn.png"));
    QVERIFY(drawn.save(path, "PNG"));

    const QList<QImage> images = readIconFile(path);
    QCOMPARE(images.size(), 1);
    QVERIFY(samePixels(images.first(), drawn));
}

QTEST_GUILESS_MAIN(tst_IconFile)
#include "tst_iconfile.moc"
