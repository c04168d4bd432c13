// The image engine's stand-in for the platform's GDI+ image objects: a bitmap (a QImage with the
// pixel depth the picture was stored in and, for indexed pictures, its palette) or a metafile
// (the bytes of a classic or enhanced metafile, with the placeable box of a classic one). The
// engine's bridge members take and return these; whoever receives one owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QImage>
#include <QRect>

class GpImage {
public:
    enum class Kind { Bitmap, Metafile };
    // Status of the last operation, as the platform object keeps it (0 Ok).
    enum Status { kOk = 0, kGenericError = 1, kInvalidParameter = 2, kOutOfMemory = 3 };

    // A bitmap of the image. bits is the depth the picture is stored in (1, 4, 8, 16, 24, 32, 48
    // or 64); 0 takes it from the image's format.
    static std::unique_ptr<GpImage> FromImage(QImage image, int bits = 0);
    // A metafile of the bytes (either kind, told apart by its header). box and unitsPerInch are
    // a classic metafile's placeable fields; an empty box takes the metafile's own.
    static std::unique_ptr<GpImage> FromMetafile(std::vector<uint8_t> bytes, const QRect& box = QRect(),
                                                 int unitsPerInch = 1440);

    Kind kind() const { return m_kind; }
    bool IsMetafile() const { return m_kind == Kind::Metafile; }
    // Pixels of a bitmap; a metafile's frame in pixels at 96 dots per inch.
    int Width() const;
    int Height() const;
    // Bits per pixel of the pixel format ((format >> 8) & 0xFF on the platform); 32 for a metafile.
    int BitsPerPixel() const { return m_bits; }
    // The bitmap (null for a metafile).
    const QImage& Image() const { return m_image; }
    QImage& Image() { return m_image; }
    std::span<const uint8_t> MetafileBytes() const { return m_metafile; }
    bool IsEnhanced() const { return m_enhanced; }
    // Draws the picture into dest of an ARGB/RGB painter surface, source rectangle in pixels
    // (bitmaps; a metafile is always drawn whole), with bicubic-quality smoothing.
    void DrawInto(QImage& target, const QRectF& dest, const QRectF& source = QRectF()) const;

    int lastStatus = kOk;

private:
    GpImage() = default;
    Kind m_kind = Kind::Bitmap;
    QImage m_image;
    int m_bits = 0;
    std::vector<uint8_t> m_metafile;
    bool m_enhanced = false;
    QRect m_box;        // picture box in metafile units (classic) or 0.01 mm (enhanced)
    int m_unitsPerInch = 1440;
};
