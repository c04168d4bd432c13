#include "framework/gdi/dib.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/records.h"

namespace {

using fw::DibToImage;
using fw::ImageToDib;

// A small image whose every pixel differs, in colours that every depth can hold exactly.
QImage Fixture(int bits)
{
    const int w = 7, h = 3; // odd width exercises row padding and partial bytes
    if (bits <= 8) {
        QImage img(w, h, QImage::Format_Indexed8);
        const int n = 1 << bits;
        QList<QRgb> table;
        for (int i = 0; i < n; ++i)
            table.append(qRgb((i * 37) & 0xFF, (i * 91) & 0xFF, (255 - i) & 0xFF));
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, uint((x + y * w) % n));
        return img;
    }
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = x * 36, g = y * 80, b = 255 - x * 30;
            if (bits == 16) { r &= 0xF8; g &= 0xF8; b &= 0xF8; r |= r >> 5; g |= g >> 5; b |= b >> 5; }
            img.setPixel(x, y, qRgb(r, g, b));
        }
    return img;
}

void ExpectSamePixels(const QImage& a, const QImage& b)
{
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    ASSERT_EQ(a.size(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y) | 0xFF000000, b.pixel(x, y) | 0xFF000000) << "at " << x << "," << y;
}

TEST(Dib, RoundTripsEveryBitDepth)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        QImage src = Fixture(bits);
        std::vector<uint8_t> dib = ImageToDib(src, bits);
        ASSERT_FALSE(dib.empty());
        fw::RecordView v(dib);
        EXPECT_EQ(v.U32(0), 40u);
        EXPECT_EQ(v.U16(14), bits);
        EXPECT_EQ(dib.size(), 40 + (bits <= 8 ? 4u << bits : 0) + fw::DibStride(7, bits) * 3);
        QImage back = DibToImage(dib);
        ExpectSamePixels(src, back);
        if (bits <= 8) {
            EXPECT_EQ(back.format(), QImage::Format_Indexed8);
            EXPECT_EQ(back.pixelIndex(6, 2), src.pixelIndex(6, 2));
        }
        // The same bytes come out again, and through a global memory block.
        EXPECT_EQ(ImageToDib(back, bits), dib);
        HGLOBALMEM hm = fw::ImageToDibHandle(src, bits);
        ExpectSamePixels(src, DibToImage(hm));
        GlobalMemFree(hm);
    }
}

TEST(Dib, TooManyColoursForTheDepthFails)
{
    EXPECT_TRUE(ImageToDib(Fixture(8), 4).empty());
    // A big table whose pixels use few colours still fits.
    QImage img = Fixture(8);
    img.fill(3);
    img.setPixel(0, 0, 200);
    QImage back = DibToImage(ImageToDib(img, 1));
    ExpectSamePixels(img, back);
}

// A 2×2 header-only builder for hand-made DIBs.
fw::RecordBuffer Header(int w, int h, int bits, uint32_t compression = fw::kBiRgb, uint32_t clrUsed = 0)
{
    fw::RecordBuffer b(40);
    b.U32(0, 40);
    b.I32(4, w);
    b.I32(8, h);
    b.U16(12, 1);
    b.U16(14, uint16_t(bits));
    b.U32(16, compression);
    b.U32(32, clrUsed);
    return b;
}

TEST(Dib, TopDownRowsAndBottomUpRowsAgree)
{
    // Two rows of 24-bit pixels: red on top, blue below.
    auto make = [](bool topDown) {
        fw::RecordBuffer b = Header(1, topDown ? -2 : 2, 24);
        const uint8_t red[4] = {0, 0, 255, 0}, blue[4] = {255, 0, 0, 0};
        b.Bytes(40, topDown ? red : blue, 4);
        b.Bytes(44, topDown ? blue : red, 4);
        return DibToImage(b.bytes());
    };
    for (bool topDown : {false, true}) {
        QImage img = make(topDown);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 255));
    }
}

TEST(Dib, ReadsCoreHeaderBitfieldsAndShortColourTables)
{
    // Core header: 12 bytes, 3-byte palette entries.
    fw::RecordBuffer core(12);
    core.U32(0, 12); core.U16(4, 2); core.U16(6, 1); core.U16(8, 1); core.U16(10, 1);
    core.Bytes(12, "\x00\x00\x00\xFF\x80\x00", 6); // black, then blue 255 green 128
    core.U8(18, 0x40);                            // pixel 0 = 0, pixel 1 = 1
    core.U8(21, 0);
    QImage img = DibToImage(core.bytes());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0x80, 0xFF));

    // 5-6-5 bit fields after a 40-byte header.
    fw::RecordBuffer bf = Header(1, 1, 16, fw::kBiBitfields);
    bf.U32(40, 0xF800); bf.U32(44, 0x07E0); bf.U32(48, 0x001F);
    bf.U32(52, 0xFFE0); // red and green full, blue none; the row is padded to 4 bytes
    img = DibToImage(bf.bytes());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 0));

    // A 108-byte header holds its masks inside.
    fw::RecordBuffer v4 = Header(1, 1, 32, fw::kBiBitfields);
    v4.U32(0, 108);
    v4.U32(40, 0xFF); v4.U32(44, 0xFF00); v4.U32(48, 0xFF0000);
    v4.U32(108, 0x00332211);
    img = DibToImage(v4.bytes());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgb(0x11, 0x22, 0x33));

    // biClrUsed 2 on an 8-bit DIB: two entries stored; an index past them reads black.
    fw::RecordBuffer shortTable = Header(3, 1, 8, fw::kBiRgb, 2);
    shortTable.U32(40, 0x00FF0000); shortTable.U32(44, 0x0000FF00);
    shortTable.U8(48, 0); shortTable.U8(49, 1); shortTable.U8(50, 9); shortTable.U8(51, 0);
    img = DibToImage(shortTable.bytes());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(2, 0), qRgb(0, 0, 0));
}

TEST(Dib, DecodesRunLengthEncodings)
{
    // 8 bits, 4×2: bottom row "run of 3 × index 1, then absolute [2]"… written with each escape.
    fw::RecordBuffer r8 = Header(4, 2, 8, fw::kBiRle8, 3);
    r8.U32(40, 0); r8.U32(44, 0x0000FF); r8.U32(48, 0x00FF00);
    const uint8_t rle8[] = {3, 1, 0, 0,          // bottom row: 1 1 1 (last stays 0), end of line
                            0, 2, 1, 0,          // delta: one right
                            0, 3, 2, 1, 2, 0,    // absolute run of three, padded to a word
                            0, 1};               // end of bitmap
    r8.Bytes(52, rle8, sizeof rle8);
    QImage img = DibToImage(r8.bytes());
    ASSERT_FALSE(img.isNull());
    const int want8[2][4] = {{0, 2, 1, 2}, {1, 1, 1, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.pixelIndex(x, y), want8[y][x]) << x << "," << y;

    // 4 bits: a run alternates the two nibbles; an absolute run takes nibbles in order.
    fw::RecordBuffer r4 = Header(5, 1, 4, fw::kBiRle4, 4);
    const uint8_t rle4[] = {3, 0x12, 0, 3, 0x30, 0x50}; // the last absolute pixel falls off the row
    r4.Bytes(56, rle4, sizeof rle4);
    img = DibToImage(r4.bytes());
    ASSERT_FALSE(img.isNull());
    const int want4[5] = {1, 2, 1, 3, 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(img.pixelIndex(x, 0), want4[x]) << x;
}

TEST(Dib, DamagedHeadersGiveNullImages)
{
    struct Case {
        const char* name;
        int w, h, bits;
        uint32_t compression, clrUsed;
        size_t bytes; // total size of the block
    };
    const Case cases[] = {
        {"zero width", 0, 1, 24, fw::kBiRgb, 0, 44},
        {"negative width", -1, 1, 24, fw::kBiRgb, 0, 44},
        {"zero height", 1, 0, 24, fw::kBiRgb, 0, 44},
        {"odd bit count", 1, 1, 7, fw::kBiRgb, 0, 44},
        {"rows missing", 4, 4, 24, fw::kBiRgb, 0, 40 + 12 * 4 - 1},
        {"palette missing", 1, 1, 8, fw::kBiRgb, 0, 40 + 100},
        {"huge colour count", 1, 1, 8, fw::kBiRgb, 0x40000000, 60},
        {"rle8 on 24 bits", 1, 1, 24, fw::kBiRle8, 0, 60},
        {"top-down rle", 1, -1, 8, fw::kBiRle8, 1, 60},
        {"bitfields without masks", 1, 1, 16, fw::kBiBitfields, 0, 44},
        {"unknown compression", 1, 1, 24, 9, 0, 44},
        {"claims a gigapixel", 40000, 40000, 8, fw::kBiRle8, 1, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::RecordBuffer b = Header(c.w, c.h, c.bits, c.compression, c.clrUsed);
        b.bytes().resize(c.bytes);
        EXPECT_TRUE(DibToImage(b.bytes()).isNull());
    }
    EXPECT_TRUE(DibToImage(std::span<const uint8_t>()).isNull());
    EXPECT_TRUE(DibToImage(HGLOBALMEM(nullptr)).isNull());
    fw::RecordBuffer oddSize = Header(1, 1, 24);
    oddSize.U32(0, 41);
    oddSize.bytes().resize(60);
    EXPECT_TRUE(DibToImage(oddSize.bytes()).isNull());
}

TEST(Dib, BmpFileHeaderRoundTripAndGap)
{
    QImage src = Fixture(4);
    std::vector<uint8_t> dib = ImageToDib(src, 4);
    std::vector<uint8_t> file = fw::DibToBmpFile(dib);
    ASSERT_EQ(file.size(), dib.size() + 14);
    fw::RecordView v(file);
    EXPECT_EQ(v.U8(0), 'B');
    EXPECT_EQ(v.U8(1), 'M');
    EXPECT_EQ(v.U32(2), file.size());
    EXPECT_EQ(v.U32(10), 14u + 40 + 64);
    EXPECT_EQ(fw::BmpFileToDib(file), dib);

    // Bits placed after a gap are found through the offset in the file header.
    std::vector<uint8_t> gapped(file.begin(), file.begin() + 14 + 40 + 64);
    gapped.insert(gapped.end(), 10, 0xEE);
    gapped.insert(gapped.end(), file.begin() + 14 + 40 + 64, file.end());
    fw::PutU32(gapped.data() + 10, 14 + 40 + 64 + 10);
    ExpectSamePixels(src, fw::BmpFileToImage(gapped));

    // An offset into the colour table, or past the end, is damage.
    for (uint32_t off : {14u + 40u, uint32_t(gapped.size() + 1), 3u}) {
        fw::PutU32(gapped.data() + 10, off);
        EXPECT_TRUE(fw::BmpFileToImage(gapped).isNull()) << off;
    }
    gapped[0] = 'X';
    EXPECT_TRUE(fw::BmpFileToDib(gapped).empty());
}

TEST(Dib, ReadsBmpWrittenByImageMagick)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 13×5 gradient with a red corner pixel, written as 24-bit, 8-bit palette and 4-bit palette.
    const std::string ppm = (dir.path() + "/in.ppm").toStdString();
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n13 5\n255\n";
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                bool corner = x == 0 && y == 0;
                out.put(char(corner ? 255 : x * 19)).put(char(corner ? 0 : y * 60)).put(char(corner ? 0 : 7));
            }
    }
    QImage expect(13, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            expect.setPixel(x, y, x == 0 && y == 0 ? qRgb(255, 0, 0) : qRgb(x * 19, y * 60, 7));
    struct Variant { const char* name; const char* options; };
    for (Variant var : {Variant{"24", "-type TrueColor"}, Variant{"8", "-type Palette"},
                        Variant{"rle8", "-type Palette -compress RLE"}}) {
        SCOPED_TRACE(var.name);
        const std::string bmp = (dir.path() + "/out_" + var.name + ".bmp").toStdString();
        const std::string cmd = "convert '" + ppm + "' " + var.options + " 'BMP3:" + bmp + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(bmp, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ExpectSamePixels(expect, fw::BmpFileToImage(file));
    }
}

} // namespace
