// Thumbnails of handles and files, the codec bridge's conversions, scaling, cropping and
// stretched drawing.
#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "blitroutines.h"
#include "dibref.h"
#include "enginetest.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "gpimage.h"
#include "imgfx.h"
#include "kernels.h"
#include "vectorholder.h"

using namespace enginetest;

namespace {

// Reaches the bridge's private members.
class Bridge : public CImgFX {
public:
    // Each test builds its own Bridge before it calls a codec, so the image library is initialised
    // ahead of every conversion.
    Bridge() { InitImageLibrary(); }
    using CImgFX::MakeDIBFromGDIBitmap;
    using CImgFX::MakeDIBPtrFromGDIBitmap;
    using CImgFX::ResizeBitmap;
};

// An empty DIB gives a default QSize, which is -1 × -1, so a case can write {} where no thumbnail
// is expected.
QSize SizeOf(const PackedDib& dib)
{
    return dib ? QSize(dib.Header()->biWidth, dib.Header()->biHeight) : QSize();
}

// Columns coloured by their index, so a cut or a mirror shows where it came from.
QImage Columns(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Red repeats after 256 columns, so green goes up by 60 for each full 256: column 299 has red
    // 43 and green 60. Blue is the row, which tells rows apart.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, (x / 256) * 60, y % 256));
    return img;
}

// A quality of -1 leaves the choice to Qt's default for the format.
QByteArray Encoded(const QImage& img, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, quality);
    return bytes;
}

// The block belongs to the caller. The calls that read it leave it alive, so a test may pass it
// more than once and frees it with GlobalMemFree after the last use.
HGLOBALMEM Block(const QByteArray& bytes)
{
    HGLOBALMEM h = GlobalMemAlloc(0, size_t(bytes.size()));
    std::memcpy(h->data, bytes.constData(), size_t(bytes.size()));
    return h;
}

} // namespace

TEST(Thumbnails, SizesOfHandles)
{
    Bridge fx;
    // The longer side is brought down to 80 and the other follows: 400 × 300 times 80/400 is 80 ×
    // 60. A picture that already fits is not enlarged. 1000 × 1 would need a height of 0.08, and
    // no thumbnail is expected.
    const std::vector<std::pair<QSize, QSize>> cases = {
        {{40, 30}, {40, 30}}, {{400, 300}, {80, 60}}, {{300, 400}, {60, 80}}, {{100, 100}, {80, 80}},
        {{80, 80}, {80, 80}}, {{1000, 1}, {}},
    };
    for (const auto& [in, want] : cases) {
        Owned h(Handle24(Columns(in.width(), in.height())));
        const PackedDib thumb = fx.GetThumbnailImage(h.get());
        EXPECT_EQ(SizeOf(thumb), want) << in.width() << "x" << in.height();
        // The 1000 × 1 case yields no DIB, so there is no header to read a depth from.
        if (thumb) {
            EXPECT_EQ(thumb.Header()->biBitCount, 24);
        }
    }
    // 1 × 0.5 inch of metafile is 72 × 36 points: 80 × 40. An empty picture comes out white.
    Owned wmf(pic::MakeHolder(ClassicMetafile(), QRect(0, 0, 1440, 720), 1440));
    const PackedDib thumb = fx.GetThumbnailImage(wmf.get());
    // Asserted rather than expected, because the pixel at 79, 39 read below exists only if the
    // size is right.
    ASSERT_EQ(SizeOf(thumb), QSize(80, 40));
    const QImage img = Picture(thumb.Bytes());
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(79, 39), qRgb(255, 255, 255));
    EXPECT_FALSE(fx.GetThumbnailImage(nullptr));
    // An enhanced metafile's frame: proportions from it, however large the numbers a file holds.
    Owned emf(pic::MakeHolder(EnhancedMetafile(0, 0, 5080, 2540)));
    // The frame of 5080 × 2540 is 2 : 1, so the longer side becomes 80 and the shorter 40.
    EXPECT_EQ(SizeOf(fx.GetThumbnailImage(emf.get())), QSize(80, 40));
    Owned wild(pic::MakeHolder(EnhancedMetafile(-2000000000, -2000000000, 2000000000, 1)));
    // The true width of 4000000000 does not fit in 32 bits. With the edges limited to ±2^28, as
    // pic::HolderBox does, the frame is 536870912 × 268435457, still 2 : 1 to within a unit.
    EXPECT_EQ(SizeOf(fx.GetThumbnailImage(wild.get())), QSize(80, 40));
}

TEST(Thumbnails, OfAFileWithItsInformation)
{
    Bridge fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.bmp");
    ASSERT_TRUE(Columns(400, 300).save(path, "BMP"));
    tagZELIMGINFO info;
    const PackedDib thumb = fx.GetThumbnailImage(path, &info);
    EXPECT_EQ(SizeOf(thumb), QSize(80, 60));
    // The information describes the file, not the thumbnail: full size, and the 24 bits in which
    // Qt writes a 32-bit RGB image to BMP.
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.height, 300);
    EXPECT_EQ(info.bitCount, 24);
    // A file that cannot be opened gives an empty result, also when the caller asks for
    // information.
    EXPECT_FALSE(fx.GetThumbnailImage(dir.filePath("missing.bmp"), &info));
    const QImage bitmap = fx.GetThumbnailBitmap(path);
    EXPECT_EQ(bitmap.size(), QSize(80, 60));
}

TEST(Thumbnails, FileThumbnailsKeepTheirProportionsInTheBox)
{
    Bridge fx;
    QTemporaryDir dir;
    struct Case {
        QSize image, box, want;
    };
    // The smaller of the two ratios of box to image sets the scale. 400 × 50 takes 100/400, and
    // its height of 12.5 comes out as 13; 30 × 90 takes 60/90 and becomes 20 × 60.
    const Case cases[] = {
        {{40, 20}, {100, 100}, {100, 50}}, // grows to meet the box, keeping 2 : 1
        {{400, 200}, {100, 100}, {100, 50}},
        {{400, 50}, {100, 100}, {100, 13}},
        {{30, 90}, {60, 60}, {20, 60}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(c.image.width()).arg(c.image.height()));
        ASSERT_TRUE(Columns(c.image.width(), c.image.height()).save(path, "PNG"));
        tagZELIMGINFO info;
        // A value preset to something other than the PNG code shows that the call itself writes
        // the type.
        info.imageType = 99;
        const auto thumb = fx.GetGDIThumbnailBitmap(path, c.box.width(), c.box.height(), &info);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(QSize(thumb->Width(), thumb->Height()), c.want) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(info.width, c.image.width());
        EXPECT_EQ(info.imageType, kImgPng);
    }
}

TEST(Bridge, PackedDibsOfImages)
{
    Bridge fx;
    // Row padding of a heap DIB is zero.
    QImage tall(1, 2, QImage::Format_RGB888);
    tall.fill(QColor(1, 2, 3));
    auto g = GpImage::FromImage(tall, 24);
    const PackedDib dib = fx.MakeDIBPtrFromGDIBitmap(g.get());
    ASSERT_TRUE(dib);
    // One 24-bit pixel is 3 bytes, padded to 4, so two rows make 8 bytes after the 40-byte header.
    // Bytes 43 and 47 are the two pads; the assertion keeps the reads below inside the block.
    ASSERT_EQ(dib.size(), 40u + 8u);
    EXPECT_EQ(dib.Bytes()[40], 3); // blue first
    EXPECT_EQ(dib.Bytes()[43], 0);
    EXPECT_EQ(dib.Bytes()[47], 0);

    // Alpha goes over white; indexed pictures keep their indices and table.
    QImage alpha(2, 1, QImage::Format_ARGB32);
    // Transparent black tells blending from dropping: over white it turns white, whereas merely
    // losing the alpha would leave it black.
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    alpha.setPixel(1, 0, qRgba(255, 0, 0, 255));
    auto ga = GpImage::FromImage(alpha);
    Owned flat(fx.MakeDIBFromGDIBitmap(ga.get()));
    // Offset 14 of the header is biBitCount.
    EXPECT_EQ(Field16(flat.get(), 14), 24);
    EXPECT_EQ(Picture(flat.get()).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Picture(flat.get()).pixel(1, 0), qRgb(255, 0, 0));
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 9, 9), qRgb(200, 100, 0)});
    indexed.fill(1);
    auto gi = GpImage::FromImage(indexed);
    Owned pal(fx.MakeDIBFromGDIBitmap(gi.get()));
    EXPECT_EQ(Field16(pal.get(), 14), 8);
    // Offset 32 is biClrUsed. Two table entries of 4 bytes put the first pixel at 40 + 8 = 48,
    // where the index 1 is read next.
    EXPECT_EQ(Field32(pal.get(), 32), 2u);
    EXPECT_EQ(pal.get()->data[48], 1);

    // And back: a DIB becomes an image of its depth.
    auto back = fx.MakeImageFromDIBPtr(Bytes(pal.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->BitsPerPixel(), 8);
    EXPECT_EQ(back->Image().pixel(2, 0), qRgb(200, 100, 0));
}

TEST(Bridge, DecodingOnlyBmpJpegAndPng)
{
    Bridge fx;
    QTemporaryDir dir;
    QImage alpha(4, 4, QImage::Format_ARGB32);
    // The fill is blue with alpha 0, so it must decode to white; only the opaque pixel at 1, 1
    // stays blue.
    alpha.fill(qRgba(0, 0, 255, 0));
    alpha.setPixel(1, 1, qRgba(0, 0, 255, 255));
    const QString png = dir.filePath("a.png");
    ASSERT_TRUE(alpha.save(png));
    Owned decoded(fx.LoadGDIplusImage(png));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Field16(decoded.get(), 14), 24);
    EXPECT_EQ(Picture(decoded.get()).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Picture(decoded.get()).pixel(1, 1), qRgb(0, 0, 255));
    const QString gif = dir.filePath("a.gif");
    // The copy still holds PNG bytes, so the null result below can only come from the ending of
    // its name.
    QFile::copy(png, gif);
    EXPECT_EQ(fx.LoadGDIplusImage(gif), nullptr);
    HGLOBALMEM bytes = Block(Encoded(Columns(8, 8), "PNG"));
    // In memory too the name decides: the same block is refused as x.tif and decoded as x.png.
    EXPECT_EQ(fx.LoadGDIplusImageMem(bytes, "x.tif"), nullptr);
    Owned fromMemory(fx.LoadGDIplusImageMem(bytes, "x.png"));
    // PNG loses nothing, so the round trip must match exactly.
    EXPECT_EQ(MaxDifference(Picture(fromMemory.get()), Columns(8, 8)), 0);
    GlobalMemFree(bytes);
}

TEST(Bridge, EncodingByTypeCode)
{
    Bridge fx;
    const std::vector<uint8_t> dib = fw::ImageToDib(Columns(16, 8), 24);
    OwnedBlock jpeg(fx.SaveMemFromPtr(dib, kImgJpg));
    ASSERT_TRUE(jpeg);
    // FF D8 is the marker that starts a JPEG stream. A PNG starts with a byte of 0x89 and then the
    // letters PNG, hence the look at byte 1 further down.
    EXPECT_EQ(jpeg.get()->data[0], 0xFF);
    EXPECT_EQ(jpeg.get()->data[1], 0xD8);
    OwnedBlock png(fx.SaveMemFromPtr(dib, kImgPng));
    ASSERT_TRUE(png);
    EXPECT_EQ(png.get()->data[1], 'P');
    // These two type codes are not encoded here, and the answer is null rather than a block of
    // another format.
    EXPECT_EQ(fx.SaveMemFromPtr(dib, 2), nullptr);
    EXPECT_EQ(fx.SaveMemFromPtr(dib, kImgPcx), nullptr);
}

TEST(Bridge, ScalingOnlyShrinks)
{
    Bridge fx;
    const QRect target(0, 0, 100, 100);
    auto img130 = GpImage::FromImage(Columns(130, 130));
    EXPECT_EQ(fx.ScaleRectDIBImage(img130.get(), target, 96), nullptr); // 18750 is not below 16900
    // 140 × 140 is 19600 pixels, above the 18750 that 130 × 130 fell short of, so this image is
    // scaled down to the target.
    auto img140 = GpImage::FromImage(Columns(140, 140));
    Owned scaled(fx.ScaleRectDIBImage(img140.get(), target, 96));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(Field32(scaled.get(), 4), 100u);
    // ScaleRectImage does scale the 130 × 130 image that ScaleRectDIBImage turned down. Offset 8
    // is biHeight, offset 4 biWidth.
    Owned again(fx.ScaleRectImage(img130.get(), target, 96));
    EXPECT_EQ(Field32(again.get(), 8), 100u);

    HGLOBALMEM jpeg = Block(Encoded(Columns(100, 100), "JPEG", 95));
    // A 200 × 200 target would enlarge the 100 × 100 picture, so nothing is made. Null means that
    // the caller keeps using its own block.
    EXPECT_EQ(fx.ScaleRawImage(jpeg, QRect(0, 0, 200, 200), 96), nullptr);
    // At 48 the 100 × 100 target counts for half of what it does at 96, which gives 50 × 50. The
    // result is again a JPEG stream, not a DIB.
    OwnedBlock half(fx.ScaleRawImage(jpeg, QRect(0, 0, 100, 100), 48));
    ASSERT_TRUE(half);
    QByteArray out(reinterpret_cast<const char*>(half.get()->data), qsizetype(half.get()->size));
    QBuffer buffer(&out);
    QImageReader reader(&buffer, "jpeg");
    EXPECT_EQ(reader.size(), QSize(50, 50));
    EXPECT_EQ(reader.format(), "jpeg");
    GlobalMemFree(jpeg);
    HGLOBALMEM gif = Block(QByteArray("GIF89a") + QByteArray(64, '\0'));
    EXPECT_EQ(fx.ScaleRawImage(gif, QRect(0, 0, 10, 10), 96), nullptr);
    GlobalMemFree(gif);
    // 64 × 64 is far more than the 10 × 10 target, so the null result comes from the indexed
    // colours and not from the size.
    QImage few = Columns(64, 64).convertToFormat(QImage::Format_Indexed8);
    HGLOBALMEM indexed = Block(Encoded(few, "PNG"));
    EXPECT_EQ(fx.ScaleRawImage(indexed, QRect(0, 0, 10, 10), 96), nullptr);
    GlobalMemFree(indexed);
}

TEST(Bridge, CroppingCutsFractions)
{
    Bridge fx;
    Owned src(Handle24(Columns(400, 300)));
    // The crop is in units of 1/100000 of the picture, and a QRect made of two points includes
    // both. 25000 to 74999 of 400 columns is 100 to 299, so 200 columns; 0 to 99999 keeps all 300
    // rows.
    Owned band(fx.CropDIBImage(src.get(), QRect(QPoint(25000, 0), QPoint(74999, 99999))));
    ASSERT_TRUE(band);
    const QImage img = Picture(band.get());
    ASSERT_EQ(img.size(), QSize(200, 300));
    EXPECT_EQ(qRed(img.pixel(0, 0)), 100);
    EXPECT_EQ(qRed(img.pixel(199, 150)), 299 % 256); // the band ends at column 299
    // Pictures of any depth are cut, in 24 bits.
    Owned eight(Handle(Dib(10, 10, 8, std::vector<uint32_t>(256, StdQuad(5, 6, 7)))));
    // Half of 10 is 5 each way. All 256 table entries hold one colour, so the pixel checked does
    // not depend on the indices.
    Owned cut(fx.CropDIBImage(eight.get(), QRect(QPoint(0, 0), QPoint(49999, 49999))));
    ASSERT_TRUE(cut);
    EXPECT_EQ(Picture(cut.get()).size(), QSize(5, 5));
    EXPECT_EQ(Picture(cut.get()).pixel(2, 2), qRgb(5, 6, 7));
}

TEST(Bridge, StretchedDrawingMirrorsNegativeSizes)
{
    Bridge fx;
    const QImage pic = Columns(4, 2);
    const std::vector<uint8_t> dib = fw::ImageToDib(pic, 24);
    // Display: a negative width mirrors into the rectangle left of x.
    fw::ImageDC screen(8, 2, 0x000000);
    // With x = 8 and a width of -4 the picture covers columns 4 to 7: column 4 shows source column
    // 3 and column 7 shows source column 0. Column 3 lies outside and keeps the background.
    fx.StretchImage(&screen, 8, 0, -4, 2, 0, 0, 4, 2, dib, 0x00CC0020);
    EXPECT_EQ(screen.image().pixel(4, 0), pic.pixel(3, 0));
    EXPECT_EQ(screen.image().pixel(7, 1), pic.pixel(0, 1));
    EXPECT_EQ(screen.image().pixel(3, 0), qRgb(0, 0, 0));
    // A printer takes the bits directly, rows of the source counted from the top.
    fw::ImageDC printer(4, 2, 0x000000);
    printer.SetTechnology(fw::DT_RASPRINTER);
    // Rows 0 and 1 of the source differ only in blue, 0 against 1, so the comparison shows from
    // which end the rows were counted.
    fx.StretchImage(&printer, 0, 0, 4, 1, 0, 1, 4, 1, dib, 0x00CC0020);
    EXPECT_EQ(printer.image().pixel(2, 0), pic.pixel(2, 1));
    // Into a metafile: a stretched-bits record.
    fw::EmfRecorder rec;
    // Counted before the call, so that records the recorder may hold from the start do not pass
    // for the drawing.
    const uint32_t before = rec.RecordCount();
    fx.StretchImage(&rec, 0, 0, -4, 2, 0, 0, 4, 2, dib, 0x00CC0020);
    EXPECT_GT(rec.RecordCount(), before);
}

TEST(Bridge, StretchedThroughA24BitCopyAndMetafilesPlayed)
{
    Bridge fx;
    QImage pic(2, 2, QImage::Format_RGB32);
    pic.fill(qRgb(10, 200, 30));
    fw::ImageDC target(8, 8, 0x000000);
    // The source is of one colour, so however the stretch interpolates, the middle of the target
    // must have exactly that colour.
    fx.StretchImageUseGDI(&target, 0, 0, 8, 8, 0, 0, 2, 2, fw::ImageToDib(pic, 24), 0x00CC0020);
    EXPECT_EQ(target.image().pixel(4, 4), qRgb(10, 200, 30));

    // The frame is in 0.01 mm, so 2540 is one inch each way. Played into 20 × 20 on white, the
    // blue at 5, 5 can only come from the recorded rectangle.
    fw::EmfRecorder rec(QRect(0, 0, 2540, 2540));
    rec.FillRect(QRect(0, 0, 50, 50), fw::LogBrush::Solid(fw::RGB(0, 0, 255)));
    // MakeHolder copies the bytes, so the temporary that Finish returns may go at the end of the
    // statement.
    Owned holder(pic::MakeHolder(rec.Finish()));
    ASSERT_TRUE(holder);
    fw::ImageDC canvas(20, 20, 0xFFFFFF);
    DrawMetafileWithGdiPlus(&canvas, Bytes(holder.get()), QRect(0, 0, 20, 20));
    EXPECT_EQ(canvas.image().pixel(5, 5), qRgb(0, 0, 255));
}
