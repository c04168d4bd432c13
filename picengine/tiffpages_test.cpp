// Pages of a multi-page TIFF, written as the export writes them and read by libtiff's tools and
// Pillow.
#include <tiffio.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "blitroutines.h"
#include "enginetest.h"
#include "imgfx.h"

using namespace enginetest;

namespace {

std::vector<uint32_t> Table(std::span<const uint32_t> t)
{
    return std::vector<uint32_t>(t.begin(), t.end());
}

// Three pages: two-level, standard 256 colours and true colour, each of another pattern.
std::vector<uint8_t> Page1() { return Dib(37, 21, 1, {0x000000, 0xFFFFFF}, [](int y, uint8_t* r) { for (int b = 0; b < 5; ++b) r[b] = uint8_t(0x5A ^ (y * 7 + b)); }); }
std::vector<uint8_t> Page2()
{
    // The largest index is 29 × 8 + 19 = 251, so no value wraps and the pattern stays within the
    // 256 colours.
    return Dib(30, 20, 8, Table(StandardColorTable(256)), [](int y, uint8_t* r) { for (int x = 0; x < 30; ++x) r[x] = uint8_t(x * 8 + y); });
}
std::vector<uint8_t> Page3()
{
    // Each channel has its own slope, so swapped channels or rows would show. None wraps: blue
    // reaches 240, green 210, and red runs from 200 down to 162.
    return Dib(25, 15, 24, {}, [](int y, uint8_t* r) {
        for (int x = 0; x < 25; ++x) {
            r[3 * x] = uint8_t(10 * x);
            r[3 * x + 1] = uint8_t(15 * y);
            r[3 * x + 2] = uint8_t(200 - x - y);
        }
    });
}

} // namespace

TEST(MultipageTiff, ThreePagesAsTheExportWritesThem)
{
    ENGINETEST_REQUIRE(HaveProgram("tiffinfo"), "libtiff-tools");
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("pages.tif").toLocal8Bit();
    CImgFX fx;
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    ASSERT_NE(tiff, nullptr);
    // SaveMultipageTiff frees the handle, so the test must not wrap it in an owner.
    EXPECT_EQ(fx.SaveMultipageTiff(tiff, Handle(Page1()), 1, 0, 300.0f), 1);
    // Closing writes the directory of page 1, which the call itself leaves pending. The file is
    // then opened for appending, and pages 2 and 3 each write their own directory.
    TIFFClose(tiff);
    tiff = TIFFOpen(path.constData(), "a");
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(fx.SaveMultipageTiff(tiff, Handle(Page2()), 2, 3, 300.0f), 1);
    EXPECT_EQ(fx.SaveMultipageTiff(tiff, Handle(Page3()), 3, 5, 300.0f), 1);
    TIFFClose(tiff);

    const QString info = QString::fromLocal8Bit(enginetest::Run("tiffinfo", {QString::fromLocal8Bit(path)}));
    // Exactly three, so the last close must not add an empty directory.
    EXPECT_EQ(info.count("TIFF Directory at offset"), 3);
    EXPECT_EQ(info.count("Compression Scheme: PackBits"), 3);
    EXPECT_EQ(info.count("Resolution: 300, 300 pixels/inch"), 3);
    // Page names count from 1 and page numbers from 0, so page 3 is numbered 2. The 0 after the
    // hyphen is the total, which is left unknown.
    for (const char* p : {"Photometric Interpretation: min-is-black", "Photometric Interpretation: palette color",
                          "Photometric Interpretation: RGB color", "PageName: Page 1", "PageName: Page 2",
                          "PageName: Page 3", "Page Number: 0-0", "Page Number: 1-0", "Page Number: 2-0",
                          "Subfile Type: multi-page document"})
        EXPECT_TRUE(info.contains(QLatin1String(p))) << p << "\n" << info.toStdString();

    ENGINETEST_REQUIRE(HavePillow(), "Pillow (python3-pil)");
    // Built afresh, since the blocks handed to the export are gone.
    const std::vector<uint8_t> pages[3] = {Page1(), Page2(), Page3()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        // The palette page reads back in its true colours.
        EXPECT_EQ(MaxDifference(PilPicture(QString::fromLocal8Bit(path), dir.path(), i), Picture(pages[i])), 0);
    }
}

TEST(MultipageTiff, ColourMapsHoldSixteenBitIntensities)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("grey.tif").toLocal8Bit();
    CImgFX fx;
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    ASSERT_NE(tiff, nullptr);
    std::vector<uint32_t> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(StdQuad(i, i, i));
    // Mode 4 makes its own grey map, where entry i is the grey i; the ramp gives the DIB the same
    // colours.
    EXPECT_EQ(fx.SaveMultipageTiff(tiff, Handle(Dib(4, 2, 8, ramp)), 1, 4, 96.0f), 1);
    TIFFClose(tiff);
    tiff = TIFFOpen(path.constData(), "r");
    ASSERT_NE(tiff, nullptr);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The arrays belong to libtiff, so they are checked before the file is closed.
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue));
    EXPECT_EQ(red[255], 65535);
    EXPECT_EQ(green[128], 128 * 257);
    EXPECT_EQ(blue[0], 0);
    TIFFClose(tiff);

    // 32-bit pages drop their fourth byte; a damaged image writes nothing.
    const QByteArray path32 = dir.filePath("deep.tif").toLocal8Bit();
    tiff = TIFFOpen(path32.constData(), "w");
    const std::vector<uint8_t> deep = Dib(2, 1, 32, {}, [](int, uint8_t* r) { r[0] = 1; r[1] = 2; r[2] = 3; r[3] = 4; r[4] = 5; r[5] = 6; r[6] = 7; });
    EXPECT_EQ(fx.SaveMultipageTiff(tiff, Handle(deep), 1, 5, 96.0f), 1);
    // Ten bytes cannot hold a 40-byte header, so the call returns 0 before it sets any field, and
    // the fields of page 1, still pending in the open file, remain as they were.
    EXPECT_EQ(fx.SaveMultipageTiff(tiff, Handle(std::vector<uint8_t>(10, 0)), 2, 5, 96.0f), 0);
    TIFFClose(tiff);
    tiff = TIFFOpen(path32.constData(), "r");
    uint16_t spp = 0;
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(spp, 3);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tiff)));
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 0, 0), 1);
    // The bytes 1 2 3 4 are blue, green, red and the spare one, and become 3 2 1; likewise 5 6 7
    // becomes 7 6 5.
    EXPECT_EQ(row, (std::vector<uint8_t>{3, 2, 1, 7, 6, 5}));
    TIFFClose(tiff);
}
