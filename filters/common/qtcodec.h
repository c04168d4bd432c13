// Decoding and encoding through Qt's image readers and writers, for the plug-ins that stand in
// for outside codec libraries (GIF, JPEG): encoded bytes from a path, a descriptor or a memory
// block; QImages to packed DIBs and back. Sizes are checked before Qt allocates anything.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "filterkit.h"

namespace qtcodec {

// The whole rest of a file from an offset (empty when it cannot be read or is beyond the limit).
inline QByteArray ReadFrom(int fd, int64_t offset)
{
    filterkit::FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset)) || in.Remaining() > filterkit::kMaxImageBytes)
        return {};
    QByteArray bytes(qsizetype(in.Remaining()), Qt::Uninitialized);
    if (!bytes.isEmpty() && !in.Read(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size())))
        return {};
    return bytes;
}

inline QByteArray ReadPath(const char16_t* path)
{
    const std::string p = filterkit::Utf16ToUtf8(path);
    if (p.empty())
        return {};
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes = ReadFrom(fd, 0);
    close(fd);
    return bytes;
}

inline QByteArray ReadBlock(HGLOBALMEM block)
{
    if (!block || GlobalMemSize(block) > filterkit::kMaxImageBytes)
        return {};
    const auto* p = static_cast<const char*>(GlobalMemLock(block));
    QByteArray bytes(p, qsizetype(GlobalMemSize(block)));
    GlobalMemUnlock(block);
    return bytes;
}

// A reader over the bytes in the given format that refuses pictures beyond the plug-ins' limits.
inline bool SizeAcceptable(QImageReader& reader)
{
    const QSize s = reader.size();
    if (!s.isValid() || s.width() > filterkit::kMaxDimension || s.height() > filterkit::kMaxDimension)
        return false;
    return uint64_t(s.width()) * uint64_t(s.height()) * 4 <= filterkit::kMaxImageBytes;
}

// A packed DIB of a decoded picture: 1 or 8 bits with the picture's table for indexed and grey
// pictures, else 24 bits (transparent pixels over white). Null when memory is short.
inline HGLOBALMEM ImageToDib(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    filterkit::DibBuilder dib;
    const int dpmX = image.dotsPerMeterX(), dpmY = image.dotsPerMeterY();
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Grayscale8 ||
        image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        const bool mono = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
        QImage src = image.format() == QImage::Format_MonoLSB ? image.convertToFormat(QImage::Format_Mono) : image;
        QList<QRgb> table = src.colorTable();
        if (image.format() == QImage::Format_Grayscale8) {
            table.clear();
            for (int i = 0; i < 256; ++i)
                table.append(qRgb(i, i, i));
        }
        const unsigned bpp = mono ? 1 : 8;
        const uint32_t colours = uint32_t(std::min<qsizetype>(table.size(), qsizetype(1) << bpp));
        if (!dib.Create(src.width(), src.height(), bpp, colours ? colours : (1u << bpp)))
            return nullptr;
        for (uint32_t i = 0; i < colours; ++i)
            dib.SetColor(i, uint8_t(qRed(table[qsizetype(i)])), uint8_t(qGreen(table[qsizetype(i)])),
                         uint8_t(qBlue(table[qsizetype(i)])));
        const size_t rowBytes = mono ? size_t(src.width() + 7) / 8 : size_t(src.width());
        for (uint32_t y = 0; y < dib.Height(); ++y)
            std::memcpy(dib.Row(y), src.constScanLine(int(y)), rowBytes);
    } else if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
        // Straight into the DIB, without a second copy of the picture: opaque pixels as they
        // are, transparent ones white. A pixel partly transparent sends the picture the blended
        // way below.
        if (!dib.Create(image.width(), image.height(), 24, 0))
            return nullptr;
        const bool alpha = image.format() == QImage::Format_ARGB32;
        bool blend = false;
        for (uint32_t y = 0; y < dib.Height() && !blend; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
            uint8_t* d = dib.Row(y);
            for (uint32_t x = 0; x < dib.Width(); ++x) {
                const int a = alpha ? qAlpha(s[x]) : 255;
                if (a != 0 && a != 255) {
                    blend = true;
                    break;
                }
                const QRgb c = a ? s[x] : qRgb(255, 255, 255);
                d[3 * x] = uint8_t(qBlue(c));
                d[3 * x + 1] = uint8_t(qGreen(c));
                d[3 * x + 2] = uint8_t(qRed(c));
            }
        }
        if (blend)
            return ImageToDib(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    } else {
        QImage rgb(image.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        {
            QPainter p(&rgb);
            p.drawImage(0, 0, image);
        }
        if (!dib.Create(rgb.width(), rgb.height(), 24, 0))
            return nullptr;
        for (uint32_t y = 0; y < dib.Height(); ++y) {
            const uint8_t* s = rgb.constScanLine(int(y));
            uint8_t* d = dib.Row(y);
            for (uint32_t x = 0; x < dib.Width(); ++x) {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        }
    }
    if (dpmX > 0 && dpmY > 0)
        dib.SetResolution(dpmX, dpmY);
    return dib.Release();
}

// The picture of a checked DIB as an RGB image.
inline QImage DibToImage(const filterkit::DibView& dib)
{
    QImage img(int(dib.width), int(dib.height), QImage::Format_RGB32);
    if (img.isNull())
        return img;
    for (uint32_t y = 0; y < dib.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
        for (uint32_t x = 0; x < dib.width; ++x)
            row[x] = 0xFF000000u | dib.Pixel(x, y);
    }
    const int32_t dpmX = int32_t(dib.header.biXPelsPerMeter), dpmY = int32_t(dib.header.biYPelsPerMeter);
    if (dpmX > 0 && dpmY > 0) {
        img.setDotsPerMeterX(dpmX);
        img.setDotsPerMeterY(dpmY);
    }
    return img;
}

// Encodes into the descriptor; errno EIO when the encoder fails.
inline int WriteEncoded(int fd, const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        errno = EIO;
        return 0;
    }
    return filterkit::WriteAll(fd, bytes.constData(), size_t(bytes.size())) ? 1 : 0;
}

} // namespace qtcodec
