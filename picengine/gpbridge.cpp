// The bridge to the codecs and smooth resampling (the platform's GDI+ part): images to packed DIBs
// and back, decoding BMP, JPEG and PNG, encoding by type code, scaling and cropping with
// re-encoding, file and page thumbnails, and stretched drawing of a DIB into a device context.
#include <algorithm>
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "gpimage.h"
#include "imgfx.h"
#include "kernels.h"
#include "vectorholder.h"

namespace {

// The plain-copy raster operation; StretchImage compares against it, because smoothed drawing is
// possible only when source pixels simply replace the destination.
constexpr uint32_t kSrcCopy = 0x00CC0020;

// Ties a type code to the MIME name looked up among the available encoders and to the format name
// handed to the Qt writer.
struct Encoder {
    int type;
    const char* mime;
    const char* format;
};
// A row here only maps a code to names. SaveMemFromPtr still asks EncoderMimeTypes whether that
// encoder is present before it writes.
constexpr Encoder kEncoders[] = {
    {0, "image/bmp", "bmp"},   {3, "image/x-icon", "ico"},  {7, "image/gif", "gif"},   {11, "image/jpeg", "jpeg"},
    {18, "image/png", "png"},  {22, "image/tiff", "tiff"},  {23, "image/x-emf", "emf"}, {24, "image/x-wmf", "wmf"},
};

// A work bitmap of the given size cleared to opaque white.
QImage WhiteBitmap(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    // A QImage is null when its size is invalid or its memory could not be had. The null image is
    // passed on, so each caller has to test it before painting.
    if (!img.isNull())
        img.fill(Qt::white);
    return img;
}

// Bytes of a memory handle as a QByteArray (copied; the handle stays the caller's).
QByteArray BytesOfHandle(HGLOBALMEM memory)
{
    // The lock lasts to the end of the function and the QByteArray constructor copies, so the
    // result stays valid after the handle is freed.
    pic::Locked lock(memory);
    return QByteArray(reinterpret_cast<const char*>(lock.data()), qsizetype(lock.size()));
}

// Decodes encoded bytes by their content; null when they are no picture or too large.
// An uncompressed BMP file shorter than its rows: refused before its picture is allocated (a
// reader would fill the missing rows of a size the file merely claims).
bool TruncatedBmp(QIODevice* device)
{
    // Peeking leaves the device at its start, so the QImageReader that Decode creates next still
    // sees the whole file. 54 bytes hold the 14-byte file header and a 40-byte info header.
    const QByteArray head = device->peek(54);
    if (head.size() < 30 || !head.startsWith("BM"))
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(head.constData());
    const uint32_t offBits = fw::GetU32(p + 10), headerSize = fw::GetU32(p + 14);
    int64_t width, height;
    uint32_t bits, compression = 0;
    // The 12-byte core header stores 16-bit unsigned sizes and has no compression field, so
    // compression stays 0 for it. Longer headers store signed 32-bit sizes.
    if (headerSize == 12) {
        width = fw::GetU16(p + 18);
        height = fw::GetU16(p + 20);
        bits = fw::GetU16(p + 24);
    } else {
        // The first length test covers fields up to byte 30 only; the compression field takes
        // bytes 30 to 33.
        if (head.size() < 34)
            return false;
        width = int32_t(fw::GetU32(p + 18));
        height = int32_t(fw::GetU32(p + 22));
        bits = fw::GetU16(p + 28);
        compression = fw::GetU32(p + 30);
    }
    // Only uncompressed rows have a length that follows from the size. Run-length and embedded
    // formats go on to the reader.
    if (compression != fw::kBiRgb && compression != fw::kBiBitfields)
        return false;
    // A negative height means rows stored top-down, so its magnitude is the row count. The 64-bit
    // type lets even the lowest 32-bit value be negated.
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    // Rows are padded to four bytes. A 100 by 50 picture at 24 bits has 2400 bits per row, (2400 +
    // 31) / 32 = 75 words or 300 bytes, so with pixels at offset 54 the file needs 15054 bytes.
    const uint64_t stride = width > 0 ? ((uint64_t(width) * bits + 31) / 32) * 4 : 0;
    return uint64_t(device->size()) < uint64_t(offBits) + stride * rows;
}

std::unique_ptr<GpImage> Decode(QIODevice* device)
{
    if (TruncatedBmp(device))
        return nullptr;
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    // The size comes from the picture's header before any pixel is decoded, so an oversized claim
    // is refused without allocating for it. A picture whose reader cannot tell its size is refused
    // too.
    const QSize size = reader.size();
    if (!size.isValid() || uint64_t(size.width()) * uint64_t(size.height()) > fw::kMaxDibPixels)
        return nullptr;
    const QImage::Format declared = reader.imageFormat();
    QImage img = reader.read();
    if (img.isNull())
        return nullptr;
    // Qt decodes 4-bit palettes into 8-bit images; the stored depth is what the platform reports.
    int bits = 0;
    if (declared == QImage::Format_RGB32 && img.format() == QImage::Format_RGB32)
        bits = 24;
    return GpImage::FromImage(std::move(img), bits);
}

HGLOBALMEM EncodedHandle(const QByteArray& bytes)
{
    return pic::HandleOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

// MulDiv of values that may not fit 32 bits, rounded the same way.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c)
{
    // Half of the divisor is added to the magnitude, so halves round away from zero: 5 * 1 / 2
    // gives 3 and -5 * 1 / 2 gives -3. The divisor must be positive.
    const int64_t n = a * b;
    return n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
}

} // namespace

// Palette pictures up to 8 bits keep their indices and colours; everything else becomes 24 bits.
// The result is a new handle that the caller must free, and the image is left unchanged. A
// metafile small enough to measure 0 pixels gives null.
HGLOBALMEM CImgFX::MakeDIBFromGDIBitmap(GpImage* image)
{
    if (!image)
        return nullptr;
    const int w = image->Width(), h = image->Height();
    if (w <= 0 || h <= 0)
        return nullptr;
    const QImage& src = image->Image();
    // The recorded depth and the QImage format are held separately and can disagree, so both must
    // say that the pixels are indices before rows are copied as such.
    const bool indexed = !image->IsMetafile() && image->BitsPerPixel() <= 8 &&
                         (src.format() == QImage::Format_Indexed8 || src.format() == QImage::Format_Grayscale8 ||
                          src.format() == QImage::Format_Mono || src.format() == QImage::Format_MonoLSB);
    if (!indexed) {
        // Alpha goes over white and deep or 16-bit pictures become 24 bits (blue, green, red).
        QImage bgr;
        // Without alpha a direct conversion is enough. Alpha pictures and metafiles have to be
        // painted over white first, since a 24-bit DIB cannot hold transparency.
        if (!image->IsMetafile() && !src.hasAlphaChannel()) {
            bgr = src.convertToFormat(QImage::Format_BGR888);
        } else {
            QImage rgb = WhiteBitmap(w, h);
            if (rgb.isNull())
                return nullptr;
            image->DrawInto(rgb, QRectF(0, 0, w, h));
            bgr = rgb.convertToFormat(QImage::Format_BGR888);
        }
        std::vector<uint8_t> dib = pic::MakeDib(w, h, 24);
        if (bgr.isNull() || dib.empty())
            return nullptr;
        const size_t stride = fw::DibStride(w, 24);
        // DIB rows run bottom-up after the 40-byte header, so with h = 3 the top row, y = 0, is
        // written at row 2. Only w * 3 bytes are copied, because QImage and the DIB may pad their
        // rows differently.
        for (int y = 0; y < h; ++y)
            std::memcpy(dib.data() + 40 + size_t(h - 1 - y) * stride, bgr.constScanLine(y), size_t(w) * 3);
        return pic::HandleOf(dib);
    }
    const bool mono = src.format() == QImage::Format_Mono || src.format() == QImage::Format_MonoLSB;
    // A DIB keeps the leftmost pixel in the highest bit of each byte, which is the Mono order;
    // MonoLSB bytes copied as they are would mirror each group of eight pixels.
    const QImage img = src.format() == QImage::Format_MonoLSB ? src.convertToFormat(QImage::Format_Mono) : src;
    const int bits = mono ? 1 : 8;
    std::vector<uint32_t> table;
    if (img.format() == QImage::Format_Grayscale8) {
        for (int i = 0; i < 256; ++i)
            table.push_back(StdQuad(i, i, i));
    } else {
        // The palette's ARGB entries as they lie in memory: blue, green, red, alpha.
        for (QRgb c : img.colorTable())
            table.push_back(uint32_t(c));
        // Entries beyond what the depth can address are dropped: at most 2 for 1 bit and 256 for 8
        // bits. A shorter palette stays short.
        table.resize(std::min<size_t>(table.size(), size_t(1) << bits));
    }
    std::vector<uint8_t> dib = pic::MakeDib(w, h, bits, table);
    if (dib.empty())
        return nullptr;
    // The colour count at header offset 32 has to be set for a short palette, since 0 there means
    // a full one. With 16 colours at 8 bits the pixels start at 40 + 64 = 104, while a reader
    // assuming 256 colours would look at 1064.
    if (table.size() != (size_t(1) << bits))
        fw::PutU32(dib.data() + 32, uint32_t(table.size()));
    // One-bit rows round up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes of a 4-byte row.
    const size_t stride = fw::DibStride(w, bits), rowBytes = bits == 1 ? size_t(w + 7) / 8 : size_t(w);
    for (int y = 0; y < h; ++y)
        std::memcpy(dib.data() + 40 + 4 * table.size() + size_t(h - 1 - y) * stride, img.constScanLine(y), rowBytes);
    return pic::HandleOf(dib);
}

// The heap counterpart of MakeDIBFromGDIBitmap: it returns an owning PackedDib, keeps 32-bit
// pixels with their alpha and refuses metafiles. Depths that end up as anything but 1, 8, 24 or 32
// give an empty result.
PackedDib CImgFX::MakeDIBPtrFromGDIBitmap(GpImage* image)
{
    if (!image || image->IsMetafile() || image->Image().isNull())
        return {};
    QImage img = image->Image();
    int bits = image->BitsPerPixel();
    if (img.format() == QImage::Format_MonoLSB)
        img = img.convertToFormat(QImage::Format_Mono);
    // The recorded depth is raised until the pixels can really be stored that way. The order
    // matters: a 1-bit record over an RGB image goes first to 8 and then, by the next test, to 24.
    if (bits == 1 && img.format() != QImage::Format_Mono)
        bits = 8;
    if (bits == 8 && img.format() != QImage::Format_Indexed8 && img.format() != QImage::Format_Grayscale8)
        bits = 24;
    if (bits == 24)
        img = img.convertToFormat(QImage::Format_BGR888);
    else if (bits == 32)
        img = img.convertToFormat(QImage::Format_ARGB32);
    else if (bits != 1 && bits != 8)
        return {};
    std::vector<uint32_t> table;
    if (bits <= 8) {
        if (img.format() == QImage::Format_Grayscale8)
            for (int i = 0; i < 256; ++i)
                table.push_back(StdQuad(i, i, i));
        else
            for (QRgb c : img.colorTable())
                table.push_back(uint32_t(c));
        table.resize(std::min<size_t>(table.size(), size_t(1) << bits));
    }
    // Rows are written into zeroed bytes, so the padding at each row's end is 0.
    std::vector<uint8_t> dib = pic::MakeDib(img.width(), img.height(), bits, table);
    if (dib.empty())
        return {};
    // The depth test keeps the count out of 24 and 32-bit headers, whose table is empty and would
    // otherwise always differ from the full size.
    if (table.size() != (size_t(1) << bits) && bits <= 8)
        fw::PutU32(dib.data() + 32, uint32_t(table.size()));
    const size_t stride = fw::DibStride(img.width(), bits), rowBytes = (size_t(bits) * size_t(img.width()) + 7) / 8;
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(dib.data() + 40 + 4 * table.size() + size_t(img.height() - 1 - y) * stride, img.constScanLine(y), rowBytes);
    return PackedDib(std::move(dib));
}

// The first four bytes decide the kind: 40 is the size of a DIB's info header, and anything else
// is read as a vector holder. The holder carries a pointer to its metafile block, so that block
// must still be alive during the call.
std::unique_ptr<GpImage> CImgFX::MakeImageFromDIBPtr(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 4)
        return nullptr;
    if (fw::GetU32(bytes.data()) != 40) {
        if (bytes.size() < sizeof(tagVECTORIMAGE))
            return nullptr;
        tagVECTORIMAGE v;
        // Copied out because the bytes of a span need not be aligned for the structure.
        std::memcpy(&v, bytes.data(), sizeof v);
        if (!v.metafile)
            return nullptr;
        // The metafile bytes are copied, so the image does not depend on the holder's block after
        // the call.
        std::vector<uint8_t> meta(v.metafile->data, v.metafile->data + v.metafile->size);
        // The right and bottom edges lie outside the box: left 100 and right 500 give a width of
        // 400. The box counts only when the key matches; otherwise FromMetafile works from the
        // file's own bounds.
        const QRect box(v.left, v.top, int(v.right) - v.left, int(v.bottom) - v.top);
        return GpImage::FromMetafile(std::move(meta), v.key == kVectorImageKey ? box : QRect(), v.inch);
    }
    const auto dib = pic::DibRef::Of(bytes);
    if (!dib)
        return nullptr;
    QImage img = fw::DibToImage(bytes);
    if (img.isNull())
        return nullptr;
    // The stored depth comes from the DIB header, since the decoded QImage may use another pixel
    // format than the file did.
    return GpImage::FromImage(std::move(img), dib->Bits());
}

// The format is found from the bytes alone. The handle stays the caller's and may be freed once
// this returns, because the decoder reads a copy.
std::unique_ptr<GpImage> CImgFX::LoadGDIImageMem(HGLOBALMEM memory)
{
    if (!memory || !ImageLibraryStarted())
        return nullptr;
    QByteArray bytes = BytesOfHandle(memory);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return Decode(&buffer);
}

HGLOBALMEM CImgFX::LoadGDIImage(HGLOBALMEM memory)
{
    std::unique_ptr<GpImage> img = LoadGDIImageMem(memory);
    return img ? MakeDIBFromGDIBitmap(img.get()) : nullptr;
}

// The name decides whether the codecs are tried at all, and the content then decides how the bytes
// are decoded. Null for any other type lets GetImage go on to the plug-ins.
HGLOBALMEM CImgFX::LoadGDIplusImage(const QString& path)
{
    if (path.isEmpty() || !ImageLibraryStarted())
        return nullptr;
    const int type = GetImageType(path);
    if (type != kImgBmp && type != kImgJpg && type != kImgPng)
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<GpImage> img = Decode(&file);
    return img ? MakeDIBFromGDIBitmap(img.get()) : nullptr;
}

HGLOBALMEM CImgFX::LoadGDIplusImageMem(HGLOBALMEM memory, const QString& fileName)
{
    if (!memory)
        return nullptr;
    // Without a file name there is no type to check, so the content alone decides.
    if (!fileName.isEmpty()) {
        const int type = GetImageType(fileName);
        if (type != kImgBmp && type != kImgJpg && type != kImgPng)
            return nullptr;
    }
    return LoadGDIImage(memory);
}

// Encodes a packed DIB into a new handle of file bytes, which the caller frees. An unknown type
// code, a missing encoder, an unreadable DIB or a failed write gives null.
HGLOBALMEM CImgFX::SaveMemFromPtr(std::span<const uint8_t> dib, int typeCode)
{
    const Encoder* enc = nullptr;
    for (const Encoder& e : kEncoders)
        if (e.type == typeCode)
            enc = &e;
    if (!enc || !EncoderMimeTypes().contains(QLatin1String(enc->mime)))
        return nullptr;
    const QImage img = fw::DibToImage(dib);
    if (img.isNull())
        return nullptr;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, enc->format);
    if (typeCode == kImgJpg)
        writer.setQuality(90);
    if (!writer.write(img))
        return nullptr;
    return EncodedHandle(bytes);
}

std::unique_ptr<GpImage> CImgFX::ResizeBitmap(GpImage* image, int width, int height)
{
    // The product is formed in 64 bits: 70000 by 70000 is 4.9 billion, which a 32-bit int cannot
    // hold, and the pixel limit would then be tested against a wrapped number.
    if (!image || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > fw::kMaxDibPixels)
        return nullptr;
    QImage out = WhiteBitmap(width, height);
    if (out.isNull())
        return nullptr;
    // The picture is stretched to the exact size without regard to its proportions; a caller that
    // wants them kept works out the size first, as GetGDIThumbnailBitmap does.
    image->DrawInto(out, QRectF(0, 0, width, height));
    return GpImage::FromImage(std::move(out), 24);
}

std::unique_ptr<GpImage> CImgFX::GetThumbnailFromImage(GpImage* image, const QString& fileName, int width, int height,
                                                       tagZELIMGINFO* info)
{
    if (!image)
        return nullptr;
    // The record describes the source picture, not the thumbnail, and is filled in before the
    // resize, so it holds these values even when no thumbnail can be made.
    if (info) {
        info->width = image->Width();
        info->height = image->Height();
        info->bitCount = uint16_t(image->BitsPerPixel());
        info->imageType = GetImageType(fileName);
        info->reserved1 = info->reserved2 = 0;
    }
    return ResizeBitmap(image, width, height);
}

std::unique_ptr<GpImage> CImgFX::GetGDIThumbnailBitmap(const QString& path, int width, int height, tagZELIMGINFO* info)
{
    HGLOBALMEM handle = GetImage(path);
    if (!handle)
        return nullptr;
    // The temporary lock lives until the end of this statement, and the handle is deleted right
    // after it, so the new image must not point into the handle's bytes.
    std::unique_ptr<GpImage> img = MakeImageFromDIBPtr(pic::Locked(handle).span());
    DeleteImageHandle(handle);
    if (!img || img->Width() <= 0 || img->Height() <= 0 || width <= 0 || height <= 0)
        return nullptr;
    // The picture keeps its proportions inside the box, growing to meet it or shrinking to fit.
    const float s = std::min(float(width) / float(img->Width()), float(height) / float(img->Height()));
    // A 400 by 100 picture in a 100 by 100 box gets s = 0.25 and becomes 100 by 25. A very thin
    // one, 10 by 10000, gets s = 0.01 and a width that rounds to 0, which the call below lifts to
    // 1.
    const int tw = int(float(img->Width()) * s + 0.5f), th = int(float(img->Height()) * s + 0.5f);
    return GetThumbnailFromImage(img.get(), path, std::max(tw, 1), std::max(th, 1), info);
}

namespace {

// A working copy of the image drawn into a new bitmap of the given size; indexed pictures are
// worked in 24 bits.
std::unique_ptr<GpImage> Redraw(GpImage& image, int w, int h, const QRectF& source)
{
    // QPainter cannot paint on indexed images, so those are worked in RGB. A metafile reports 32
    // bits but has no pixel format to keep, hence the separate test.
    const bool keep = !image.IsMetafile() && image.BitsPerPixel() > 8;
    QImage out(w, h, keep ? image.Image().format() : QImage::Format_RGB888);
    if (out.isNull())
        return nullptr;
    out.fill(Qt::white);
    // A null source rectangle means the whole bitmap; CropRectImage passes the part to cut out.
    image.DrawInto(out, QRectF(0, 0, w, h), source);
    return GpImage::FromImage(std::move(out), keep ? image.BitsPerPixel() : 24);
}

} // namespace

// The scale rectangle is in units of 1/96 inch: a width of 200 at 144 dpi asks for 300 pixels.
// Null means that the target has no fewer pixels than the image, so the caller has nothing smaller
// to use.
HGLOBALMEM CImgFX::ScaleRectImage(GpImage* image, const QRect& scale, int dpi)
{
    if (!image)
        return nullptr;
    int tw = fw::MulDiv(dpi, scale.width(), 96), th = fw::MulDiv(dpi, scale.height(), 96);
    const int64_t iw = image->Width(), ih = image->Height();
    if (tw <= 0 || th <= 0 || int64_t(tw) * th >= iw * ih)
        return nullptr;
    // The test above compares areas, so one side may still be longer than the image's. A 1000 by
    // 100 image asked for 300 by 200 passes it, and its height is then held at 100.
    tw = int(std::min<int64_t>(tw, iw));
    th = int(std::min<int64_t>(th, ih));
    std::unique_ptr<GpImage> scaled = Redraw(*image, tw, th, QRectF());
    return scaled ? MakeDIBFromGDIBitmap(scaled.get()) : nullptr;
}

HGLOBALMEM CImgFX::ScaleRectDIBImage(GpImage* image, const QRect& scale, int dpi)
{
    if (!image)
        return nullptr;
    int tw = fw::MulDiv(dpi, scale.width(), 96), th = fw::MulDiv(dpi, scale.height(), 96);
    const int64_t iw = image->Width(), ih = image->Height();
    // Stricter than ScaleRectImage: the image must have more than 180/96, or 1.875, times the
    // target's pixels. A 400 by 300 target needs over 225000 of them. The product with 180 can
    // pass 32 bits, so MulDiv64 is used.
    if (tw <= 0 || th <= 0 || MulDiv64(int64_t(tw) * th, 180, 96) >= iw * ih)
        return nullptr;
    tw = int(std::min<int64_t>(tw, iw));
    th = int(std::min<int64_t>(th, ih));
    std::unique_ptr<GpImage> scaled = Redraw(*image, tw, th, QRectF());
    return scaled ? MakeDIBFromGDIBitmap(scaled.get()) : nullptr;
}

HGLOBALMEM CImgFX::ScaleDIBImage(HGLOBALMEM image, const QRect& scale, int dpi)
{
    if (!image)
        return nullptr;
    std::unique_ptr<GpImage> img = MakeImageFromDIBPtr(pic::Locked(image).span());
    return img ? ScaleRectDIBImage(img.get(), scale, dpi) : nullptr;
}

// Decodes file bytes, lets the callback turn the image into a new DIB handle, and encodes that as
// JPEG. Null means that the caller should keep its original bytes, which are never altered or
// freed here.
HGLOBALMEM CImgFX::ReencodeRaw(HGLOBALMEM memory, const std::function<HGLOBALMEM(GpImage*)>& change)
{
    // GIF bytes (animated or not) and pictures of a palette are left as they are.
    if (!memory || (GlobalMemSize(memory) >= 4 && std::memcmp(memory->data, "GIF8", 4) == 0))
        return nullptr;
    std::unique_ptr<GpImage> img = LoadGDIImageMem(memory);
    if (!img || img->BitsPerPixel() <= 8)
        return nullptr;
    // The callback also returns null when there is nothing to do, as ScaleRectImage does for a
    // picture that is already small enough.
    HGLOBALMEM changed = change(img.get());
    if (!changed)
        return nullptr;
    HGLOBALMEM bytes = SaveMemFromPtr(pic::Locked(changed).span(), kImgJpg);
    // The changed DIB belongs to this function once the callback returns, and is freed whether or
    // not the encoding worked.
    GlobalMemFree(changed);
    return bytes;
}

HGLOBALMEM CImgFX::ScaleRawImage(HGLOBALMEM memory, const QRect& scale, int dpi)
{
    return ReencodeRaw(memory, [&](GpImage* img) { return ScaleRectImage(img, scale, dpi); });
}

HGLOBALMEM CImgFX::CropRectImage(GpImage* image, const QRect& crop)
{
    if (!image)
        return nullptr;
    const int w = image->Width(), h = image->Height();
    // The crop is in hundred-thousandths of the picture. For a width of 800, left 25000 and width
    // 50000 give edges 200 and 600. QRect's second corner is inclusive, hence the minus 1.
    // Rounding the edges rather than the width makes adjoining crops meet exactly.
    const QRect px(QPoint(fw::MulDiv(w, crop.left(), 100000), fw::MulDiv(h, crop.top(), 100000)),
                   QPoint(fw::MulDiv(w, crop.left() + crop.width(), 100000) - 1,
                          fw::MulDiv(h, crop.top() + crop.height(), 100000) - 1));
    if (px.width() <= 0 || px.height() <= 0)
        return nullptr;
    std::unique_ptr<GpImage> cut = Redraw(*image, px.width(), px.height(), QRectF(px));
    return cut ? MakeDIBFromGDIBitmap(cut.get()) : nullptr;
}

HGLOBALMEM CImgFX::CropDIBImage(HGLOBALMEM image, const QRect& crop)
{
    if (!image)
        return nullptr;
    std::unique_ptr<GpImage> img = MakeImageFromDIBPtr(pic::Locked(image).span());
    return img ? CropRectImage(img.get(), crop) : nullptr;
}

HGLOBALMEM CImgFX::CropRawImage(HGLOBALMEM memory, const QRect& crop)
{
    return ReencodeRaw(memory, [&](GpImage* img) { return CropRectImage(img, crop); });
}

HGLOBALMEM CImgFX::ScaleDIBPtr(std::span<const uint8_t> dib, int width, int height)
{
    return ShrinkDIB(dib, width, height);
}

PackedDib CImgFX::GetPageThumbnail(const QImage& page, int divisor)
{
    if (page.isNull() || divisor <= 0)
        return {};
    std::unique_ptr<GpImage> source = GpImage::FromImage(page, 24);
    // Integer division drops the remainder: 1000 by 700 with divisor 8 gives 125 by 87. A page
    // smaller than the divisor comes to 0, which ResizeBitmap refuses.
    std::unique_ptr<GpImage> thumb = ResizeBitmap(source.get(), page.width() / divisor, page.height() / divisor);
    if (!thumb)
        return {};
    const QImage rgb = thumb->Image().convertToFormat(QImage::Format_RGB888);
    // The count picks the route: below 24 bits the colours fit an exact palette, at 24 they are
    // reduced by the octree, and 0 leaves the result empty.
    const int bits = CountThumbnailColors(rgb);
    if (bits == 0)
        return {};
    return PackedDib(bits < 24 ? MakeExactPaletteDIB(rgb, bits) : OctreeQuantize(rgb));
}

namespace {

// The DIB's picture mirrored as negative destination sizes ask, with the destination moved to
// the mirrored rectangle's corner and the source rectangle mirrored with it.
struct Flipped {
    QImage image;
    int x, y, sx, sy;
};
// With an image 100 wide, sx 10, sw 30, x 200 and w -50, the source moves to 100 - 10 - 30 = 60
// and the destination to 150. Columns 10 to 39 are at 60 to 89 once the picture is mirrored.
Flipped Flip(const QImage& img, int x, int y, int w, int h, int sx, int sy, int sw, int sh)
{
    Flipped f{img, x, y, sx, sy};
    if (w < 0) {
        f.sx = img.width() - sx - sw;
        f.x = x - std::abs(w);
    }
    if (h < 0) {
        f.sy = img.height() - sy - sh;
        f.y = y - std::abs(h);
    }
    if (w < 0 || h < 0)
        f.image = img.mirrored(w < 0, h < 0);
    return f;
}

} // namespace

// Smoothed drawing is used only for a plain copy to a raster display. Metafiles, other devices and
// other raster operations get StretchDIBits with the unsmoothed picture.
void CImgFX::StretchImage(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                          std::span<const uint8_t> dib, uint32_t rop, int)
{
    const auto ref = pic::DibRef::Of(dib);
    if (!dc || !ref || width == 0 || height == 0)
        return;
    const QImage img = fw::DibToImage(dib);
    if (img.isNull())
        return;
    const bool raster = !dc->IsMetafile() && dc->GetDeviceCaps(fw::TECHNOLOGY) == fw::DT_RASDISPLAY;
    // Source rows as the caller counts them (from the top) turned into StretchDIBits' (from the bottom).
    const int bottomSy = img.height() - sy - sh;
    if (!dc->IsMetafile() && !raster) {
        dc->StretchDIBits(x, y, width, height, sx, bottomSy, sw, sh, img, rop);
        return;
    }
    if (raster && rop == kSrcCopy) {
        const Flipped f = Flip(img, x, y, width, height, sx, sy, sw, sh);
        dc->GpDrawImage(f.image, QRectF(f.x, f.y, std::abs(width), std::abs(height)), QRectF(f.sx, f.sy, sw, sh));
        return;
    }
    // The context mirrors negative extents over exactly the pixels of the normalised rectangle, so
    // a mirrored picture needs no smoothed copy (which would blur a mask and shift it by a pixel).
    dc->StretchDIBits(x, y, width, height, sx, bottomSy, sw, sh, img, rop);
}

void CImgFX::StretchImageUseGDI(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                                std::span<const uint8_t> dib, uint32_t rop, int)
{
    if (!dc || width == 0 || height == 0 || !pic::DibRef::Of(dib))
        return;
    const QImage img = fw::DibToImage(dib);
    const int aw = std::abs(width), ah = std::abs(height);
    QImage work = WhiteBitmap(aw, ah);
    if (img.isNull() || work.isNull())
        return;
    {
        // The painter's scope ends before the bitmap is used again, since painting has to be
        // finished by then. The source rows count from the top here, as QImage's do, so sy needs
        // no conversion.
        QPainter p(&work);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(-1, -1, aw + 1, ah + 1), img, QRectF(sx, sy, sw, sh));
    }
    if (width < 0 || height < 0)
        work = work.mirrored(width < 0, height < 0);
    dc->StretchDIBits(x, y, width, height, 0, 0, aw, ah, work, rop);
}

// Plays the holder's metafile straight into the rectangle without building a GpImage, so the
// holder's box plays no part. A first field of 40 marks a DIB, which is ignored. The metafile
// block must be alive during the call.
void DrawMetafileWithGdiPlus(fw::DC* dc, std::span<const uint8_t> holder, const QRect& rect)
{
    if (!dc || holder.size() < sizeof(tagVECTORIMAGE))
        return;
    tagVECTORIMAGE v;
    std::memcpy(&v, holder.data(), sizeof v);
    if (v.key == 40 || !v.metafile)
        return;
    fw::PlayMetafile(*dc, std::span<const uint8_t>(v.metafile->data, v.metafile->size), rect);
}
