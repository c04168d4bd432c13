/*
 * Checks the window dump filter in both directions through its loaded module. Dumps from pnmtoxwd
 * must decode to what xwdtopnm makes of them, and small dumps built byte by byte cover colour map
 * order, a wrong version and a cut header. Saved pictures of 1, 4, 8 and 24 bits must load back
 * equal to their seed, and xwdtopnm must agree where it is installed.
 */
#include <gtest/gtest.h>

#include "filtertest.h"

using namespace filtertest;

namespace {

class XwdFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    FilterModule m_filter{"xwdfilter"};
    QTemporaryDir m_dir;
};

QByteArray Be32(uint32_t v)
{
    QByteArray b;
    for (int s = 24; s >= 0; s -= 8)
        b.append(char(v >> s));
    return b;
}

// An 8-bit Z pixmap, 2x1, with the given colour map entries (pixel, r, g, b).
QByteArray Dump8(uint32_t version, std::initializer_list<std::array<uint32_t, 4>> map)
{
    // The header's 25 words in file order: 104 bytes of header with the name, Z format, depth 8, 2
    // by 1 pixels, 4 bytes a line and no masks. The count of colours follows the map passed in.
    uint32_t f[25] = {104, version, 2, 8, 2, 1, 0, 1, 32, 1, 32, 8, 4, 3, 0, 0, 0, 8, 256,
                      uint32_t(map.size()), 2, 1, 0, 0, 0};
    QByteArray b;
    for (uint32_t v : f)
        b += Be32(v);
    // A length of 4 takes in the closing zero, which makes up the 104 bytes declared above.
    b += QByteArray("abc", 4);
    for (const auto& e : map) {
        b += Be32(e[0]);
        // Each component is 16 bits with the value in the high byte, the half that the decoder
        // keeps.
        for (int i = 1; i < 4; ++i) {
            b.append(char(e[i]));
            b.append(char(0));
        }
        b.append("\x07\x00", 2);
    }
    // Pixels 5 and 2, then two bytes of padding to fill the 4-byte line.
    b += QByteArray("\x05\x02\x00\x00", 4);
    return b;
}

TEST_F(XwdFilter, DecodesWhatNetpbmWrites)
{
    FILTERTEST_REQUIRE_TOOL("pnmtoxwd");
    struct Case {
        const char* name;
        int colors;
        const char* seedFormat;
        QStringList args;
    } cases[] = {
        {"mono.xwd", 2, "PBM", {}},
        {"grey.xwd", 256, "PGM", {}},
        {"mapped.xwd", 200, "PPM", {"-pseudodepth", "8"}},
        {"truecolor.xwd", 1000, "PPM", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, c.seedFormat, "pnmtoxwd", c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        // The expected picture comes from the dump and not from the seed, so any change of colour
        // made while writing the dump does not count against the filter.
        QImage expected = ConvertWithTool(m_dir.path(), file, "xwdtopnm", {});
        std::string why;
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(file), &why), expected), "") << why;
    }
}

TEST_F(XwdFilter, ColourMapOutOfOrderAndWrongVersion)
{
    QString path = m_dir.path() + "/map.xwd";
    // Entry 5 stands before entry 2, so colours must be placed by pixel value and not by position.
    // Entry 999 lies outside the 256-colour table and has to be passed over without losing the
    // pixel row behind it.
    ASSERT_TRUE(WriteAll(path, Dump8(7, {{5, 0x10, 0x20, 0x30}, {2, 0xA0, 0xB0, 0xC0}, {999, 1, 1, 1}})));
    QImage img = TakeDib(m_filter.LoadFile(path));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xA0B0C0u);

    ASSERT_TRUE(WriteAll(path, Dump8(6, {{5, 0x10, 0x20, 0x30}})));
    EXPECT_EQ(m_filter.LoadFile(path), nullptr);
    // 60 bytes end inside the fixed 100-byte header.
    ASSERT_TRUE(WriteAll(path, Dump8(7, {}).left(60)));
    EXPECT_EQ(m_filter.LoadFile(path), nullptr);
}

TEST_F(XwdFilter, SavedFilesReadBackHereAndInNetpbm)
{
    struct Case {
        int bpp;
        int colors;
    } cases[] = {{1, 2}, {4, 16}, {8, 200}, {24, 1000}};
    // Eleven pixels leave padding in the rows: at 4 bits they need 6 bytes of an 8-byte DIB row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(11, 7, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = m_dir.path() + "/out" + QString::number(c.bpp) + ".xwd";
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        if (HaveTool("xwdtopnm")) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "xwdtopnm", {}), seed), "");
        }
    }
}

} // namespace
