/*
 * Checks the tgafilter module from outside, with files from Netpbm, small pictures spelled out
 * byte by byte, and files the module saves itself. Header makes the fixed start of a picture, the
 * test appends map and pixel bytes, and Write puts them in the fixture's temporary directory for
 * LoadFile. Good input is judged by pixels or by Compare, and bad input must give a null handle.
 */
#include <gtest/gtest.h>

#include "filtertest.h"

using namespace filtertest;

namespace {

class TgaFilter : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests need not ask again
    // whether the module loaded.
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    QString Write(const char* name, const QByteArray& bytes)
    {
        QString p = m_dir.path() + "/" + name;
        EXPECT_TRUE(WriteAll(p, bytes));
        return p;
    }
    FilterModule m_filter{"tgafilter"};
    QTemporaryDir m_dir;
};

// Gives the 18 header bytes with 16-bit fields low byte first: a width of 300 is stored as 2C 01.
// Bytes not set stay zero, so there is no id field, and the defaults mean no colour map and
// bottom-up rows.
QByteArray Header(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor = 0, uint8_t mapType = 0,
                  uint16_t mapLength = 0, uint8_t mapBits = 0)
{
    QByteArray b(18, 0);
    b[1] = char(mapType);
    b[2] = char(type);
    b[5] = char(mapLength);
    b[6] = char(mapLength >> 8);
    b[7] = char(mapBits);
    b[12] = char(w);
    b[13] = char(w >> 8);
    b[14] = char(h);
    b[15] = char(h >> 8);
    b[16] = char(depth);
    b[17] = char(descriptor);
    return b;
}

TEST_F(TgaFilter, DecodesWhatNetpbmWrites)
{
    FILTERTEST_REQUIRE_TOOL("pamtotga");
    struct Case {
        const char* name;
        int colors;
        const char* seedFormat;
        QStringList args;
    } cases[] = {
        {"rgb_rle.tga", 1000, "PPM", {"-rgb"}},
        {"rgb_raw.tga", 1000, "PPM", {"-rgb", "-norle"}},
        {"cmap_rle.tga", 200, "PPM", {"-cmap"}},
        {"cmap_raw.tga", 16, "PPM", {"-cmap", "-norle"}},
        {"grey.tga", 256, "PGM", {"-mono", "-norle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, c.seedFormat, "pamtotga", c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        QImage expected = ConvertWithTool(m_dir.path(), file, "tgatoppm", {});
        std::string why;
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(file), &why), expected), "") << why;
    }
}

TEST_F(TgaFilter, PixelFormsAndRowOrder)
{
    // 1x1 true colour, raw and run-length encoded.
    QImage one = TakeDib(m_filter.LoadFile(Write("raw1.tga", Header(2, 1, 1, 24) + QByteArray("\x10\x20\x30", 3))));
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.pixel(0, 0) & 0xFFFFFF, 0x302010u);
    // 0x80 is the shortest run: the top bit marks a run and the low seven bits, 0, mean one pixel.
    one = TakeDib(m_filter.LoadFile(Write("rle1.tga", Header(10, 1, 1, 24) + QByteArray("\x80\x10\x20\x30", 4))));
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.pixel(0, 0) & 0xFFFFFF, 0x302010u);

    // 16-bit 0x7FFF is (248, 248, 248).
    QImage white = TakeDib(m_filter.LoadFile(Write("w16.tga", Header(2, 1, 1, 16) + QByteArray("\xFF\x7F", 2))));
    ASSERT_FALSE(white.isNull());
    EXPECT_EQ(white.pixel(0, 0) & 0xFFFFFF, 0xF8F8F8u);

    // 2x2 grey, bottom-up and top-down forms of one picture; a run spans both rows.
    QImage bottomUp = TakeDib(m_filter.LoadFile(Write("bu.tga", Header(3, 2, 2, 8) + QByteArray("\x01\x02\x03\x04", 4))));
    QImage topDown =
        TakeDib(m_filter.LoadFile(Write("td.tga", Header(3, 2, 2, 8, 0x20) + QByteArray("\x03\x04\x01\x02", 4))));
    EXPECT_EQ(Compare(bottomUp, topDown), "");
    EXPECT_EQ(bottomUp.pixel(0, 0) & 0xFF, 3u);
    // Run of three 9s then a literal 5: the run's third pixel opens row two.
    QImage spanning =
        TakeDib(m_filter.LoadFile(Write("span.tga", Header(11, 2, 2, 8, 0x20) + QByteArray("\x82\x09\x00\x05", 4))));
    ASSERT_FALSE(spanning.isNull());
    EXPECT_EQ(spanning.pixel(0, 1) & 0xFF, 9u);
    EXPECT_EQ(spanning.pixel(1, 1) & 0xFF, 5u);

    // 8-bit with a 16-bit colour map expands entries by 5-5-5.
    QImage mapped = TakeDib(
        m_filter.LoadFile(Write("map16.tga", Header(1, 1, 1, 8, 0, 1, 2, 16) + QByteArray("\x00\x00\x1F\x00\x01", 5))));
    ASSERT_FALSE(mapped.isNull());
    EXPECT_EQ(mapped.pixel(0, 0) & 0xFFFFFF, 0x0000F8u);
}

TEST_F(TgaFilter, RefusesDamagedAndForeignFiles)
{
    // Each case trips a different check: 17 of 18 header bytes, 10 of the 48 pixel bytes a 4x4
    // picture needs, a type and a depth that are not decoded, and a size that 100 bytes could not
    // fill even at 128 pixels a packet.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"short header", Header(2, 1, 1, 24).left(17)},
        {"short pixels", Header(2, 4, 4, 24) + QByteArray(10, 0)},
        {"unknown type", Header(7, 1, 1, 24) + QByteArray(3, 0)},
        {"odd depth", Header(2, 1, 1, 12) + QByteArray(3, 0)},
        {"huge", Header(10, 65535, 65535, 32) + QByteArray(100, 0)},
        // The JPEG plug-in is not installed beside this one.
        {"jpeg hand-over", Header(156, 1, 1, 24) + QByteArray(64, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_filter.LoadFile(Write("bad.tga", c.bytes)), nullptr);
    }
}

TEST_F(TgaFilter, SavedFilesReadBackHereAndInNetpbm)
{
    // type is the expected third header byte: 1 for a colour map, 2 for true colour.
    struct Case {
        int bpp;
        int colors;
        uint8_t type;
    } cases[] = {{8, 200, 1}, {24, 1000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(11, 7, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = m_dir.path() + "/out" + QString::number(c.bpp) + ".tga";
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        GlobalMemFree(dib);
        EXPECT_EQ(uint8_t(ReadAll(path).at(2)), c.type);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        if (HaveTool("tgatoppm")) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "tgatoppm", {}), seed), "");
        }
    }
    // Depths of 4 bits and less are refused by the encoder. The save must answer 0 and leave no
    // file behind.
    HGLOBALMEM four = ImageToDib(SeedImage(4, 4, 16), 4);
    EXPECT_EQ(m_filter.SaveFile(m_dir.path() + "/four.tga", four), 0);
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/four.tga"));
    GlobalMemFree(four);
}

TEST_F(TgaFilter, GreyPaletteSavesLevelsNotIndexes)
{
    // Two grey entries (200, 50) used by index: the file must hold the levels 200 and 50.
    QImage seed(2, 1, QImage::Format_RGB32);
    seed.setPixel(0, 0, qRgb(200, 200, 200));
    seed.setPixel(1, 0, qRgb(50, 50, 50));
    HGLOBALMEM dib = ImageToDib(seed, 8);
    QString path = m_dir.path() + "/grey.tga";
    ASSERT_NE(m_filter.SaveFile(path, dib), 0);
    GlobalMemFree(dib);
    QByteArray f = ReadAll(path);
    EXPECT_EQ(uint8_t(f.at(2)), 3);
    // With no map the pixels follow the 18 header bytes directly, and 0xC8 and 0x32 are 200 and
    // 50. Stored indexes would be read back as levels themselves and turn both pixels nearly
    // black.
    EXPECT_EQ(f.mid(18), QByteArray("\xC8\x32", 2));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
}

} // namespace
