/*
 * Decodes icon files into images, trying a small reader of its own before Qt's. The file is loaded
 * whole, its directory gives each image's offset and size, and an image's layout is checked
 * against those bounds before its pixels are read. The small reader gives all the images or none:
 * one that it cannot take empties its result, and the file is then read afresh through
 * QImageReader.
 */
#include "iconfile.h"

#include <QFile>
#include <QImageReader>
#include <QString>
#include <QtEndian>

namespace miv {
namespace {

    constexpr qsizetype directorySize = 6;
    constexpr qsizetype entrySize = 16;
    constexpr qsizetype bitmapHeaderSize = 40;

    quint16 u16(const QByteArray& data, qsizetype at) { return qFromLittleEndian<quint16>(data.constData() + at); }
    quint32 u32(const QByteArray& data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }

    // One image: a bitmap header, the palette, the colour bitmap and the one-bit
    // mask (set where the picture is clear), both stored bottom-up with rows
    // padded to four bytes. A null image for anything else.
    QImage readEntry(const QByteArray& data, qint64 offset, qint64 size)
    {
        // The sum is taken in 64 bits, so two large 32-bit fields cannot wrap past the check. The
        // header's own size is read last, once its bytes are known to be there.
        if (offset < directorySize || size < bitmapHeaderSize || offset + size > data.size()
            || u32(data, offset) != bitmapHeaderSize)
            return {};
        const qint32 width = qint32(u32(data, offset + 4));
        const qint32 height = qint32(u32(data, offset + 8)) / 2; // the colour bitmap and the mask
        const int bits = u16(data, offset + 14);
        const quint32 compression = u32(data, offset + 16);
        qint64 colours = u32(data, offset + 32);
        if (width <= 0 || width > 256 || height <= 0 || height > 256 || compression != 0
            || (bits != 1 && bits != 4 && bits != 8))
            return {};
        // Zero stands for a full palette: 16 colours at 4 bits a pixel.
        if (colours == 0)
            colours = qint64(1) << bits;
        if (colours > (qint64(1) << bits))
            return {};

        const qint64 paletteAt = offset + bitmapHeaderSize;
        // Rows round up to whole 32-bit words: 10 pixels at 4 bits are 40 bits, so 8 bytes, and
        // their mask row takes 4.
        const qint64 colourStride = (qint64(width) * bits + 31) / 32 * 4;
        const qint64 maskStride = (qint64(width) + 31) / 32 * 4;
        const qint64 colourAt = paletteAt + colours * 4;
        const qint64 maskAt = colourAt + colourStride * height;
        if (maskAt + maskStride * height > offset + size)
            return {};

        QList<QRgb> palette;
        for (qint64 i = 0; i < colours; ++i) {
            const auto* bgr = reinterpret_cast<const uchar*>(data.constData() + paletteAt + 4 * i);
            palette.append(qRgb(bgr[2], bgr[1], bgr[0]));
        }
        QImage image(width, height, QImage::Format_ARGB32);
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        for (int y = 0; y < height; ++y) {
            const uchar* colourRow = bytes + colourAt + (height - 1 - y) * colourStride;
            const uchar* maskRow = bytes + maskAt + (height - 1 - y) * maskStride;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (maskRow[x / 8] & (0x80 >> (x % 8))) {
                    out[x] = qRgba(0, 0, 0, 0);
                    continue;
                }
                // The leftmost pixel sits in a byte's highest bits. At 4 bits a pixel, x = 3 gives
                // bit 12: byte 1, shift 0, so the low four bits.
                const int bit = x * bits;
                const int index = (colourRow[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                // A palette shorter than the bit depth allows can leave an index without a colour;
                // that pixel becomes opaque black.
                out[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
            }
        }
        return image;
    }

    QList<QImage> readPalettedImages(const QByteArray& data)
    {
        if (data.size() < directorySize || u16(data, 0) != 0 || (u16(data, 2) != 1 && u16(data, 2) != 2))
            return {};
        const int count = u16(data, 4);
        if (count == 0 || data.size() < directorySize + entrySize * count)
            return {};
        QList<QImage> images;
        for (int i = 0; i < count; ++i) {
            const qsizetype entry = directorySize + entrySize * i;
            const QImage image = readEntry(data, u32(data, entry + 12), u32(data, entry + 8));
            // A partial list would keep readIconFile from turning to Qt, so the images already
            // decoded are dropped too.
            if (image.isNull())
                return {};
            images.append(image);
        }
        return images;
    }

} // namespace

QList<QImage> readIconFile(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QList<QImage> images = readPalettedImages(file.readAll());
        if (!images.isEmpty())
            return images;
    }
    // Also reached when the file did not open; the list stays empty if Qt reads nothing either.
    QList<QImage> images;
    QImageReader reader(path);
    for (int i = 0; i < 256; ++i) { // bounded, should a reader never report its last image
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

} // namespace miv
