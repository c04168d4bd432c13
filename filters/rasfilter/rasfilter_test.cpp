/*
 * Drives the rasfilter module through its load and save calls with hand-built raster bytes, files
 * made by Netpbm and files it saved itself. Loaded pictures go through TakeDib into a QImage,
 * which is checked by pixel or with Compare, where an empty string means equal. The save tests
 * turn a seed image into a DIB, save it and load the result again, with an outside reader as a
 * second opinion.
 */
#include <gtest/gtest.h>

#include "filtertest.h"

using namespace filtertest;

namespace {

class RasFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    QString Write(const char* name, const QByteArray& bytes)
    {
        QString p = m_dir.path() + "/" + name;
        EXPECT_TRUE(WriteAll(p, bytes));
        return p;
    }
    FilterModule m_filter{"rasfilter"};
    QTemporaryDir m_dir;
};

// Builds the 32-byte header as eight 32-bit words, high byte first: the shift runs 24, 16, 8, 0
// and the cast keeps the low eight bits, so a width of 3 becomes 00 00 00 03.
QByteArray Header(uint32_t w, uint32_t h, uint32_t depth, uint32_t length, uint32_t type, uint32_t mapType,
                  uint32_t mapLength)
{
    QByteArray b;
    for (uint32_t v : {0x59A66A95u, w, h, depth, length, type, mapType, mapLength})
        for (int s = 24; s >= 0; s -= 8)
            b.append(char(v >> s));
    return b;
}

TEST_F(RasFilter, DecodesWhatNetpbmWrites)
{
    FILTERTEST_REQUIRE_TOOL("pnmtorast");
    struct Case {
        const char* name;
        int colors;
        const char* seedFormat;
        QStringList args;
    } cases[] = {
        {"mono.ras", 2, "PBM", {}},
        {"mapped.ras", 16, "PPM", {}},
        {"rgb.ras", 1000, "PPM", {}},
        {"rgb_rle.ras", 1000, "PPM", {"-rle"}},
        {"mapped_rle.ras", 256, "PPM", {"-rle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Thirteen pixels make the rows need padding: 13 bytes at 8 bits grow to 14, and 39 bytes
        // at 24 bits grow to 40.
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, c.seedFormat, "pnmtorast", c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        // The reference is the tool's reading of the same file, not the seed, so two decoders are
        // compared on identical bytes.
        QImage expected = ConvertWithTool(m_dir.path(), file, "rasttopnm", {});
        std::string why;
        QImage got = TakeDib(m_filter.LoadFile(file), &why);
        EXPECT_EQ(Compare(got, expected), "") << why;
    }
}

TEST_F(RasFilter, ByteEncodedRunCrossesRowsAndEscapesLiteral0x80)
{
    // 8-bit grey, 3x2: a run of four 0x10 spans both rows, then an escaped 0x80 and a plain 7.
    QByteArray f = Header(3, 2, 8, 0, 2, 0, 0);
    // Rows are padded to 16 bits: 4 bytes each.
    f.append("\x80\x04\x10", 3); // five 0x10
    // The five bytes before this fill row 0 with its padding and the first pixel of row 1. A count
    // of 0 means the byte 0x80 itself, which lands at (1, 1).
    f.append("\x80\x00", 2); // 0x80
    // 7 is the pixel at (2, 1); 9 only pads row 1.
    f.append("\x07\x09", 2);
    QImage img = TakeDib(m_filter.LoadFile(Write("rle.ras", f)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x101010u);
    EXPECT_EQ(img.pixel(2, 0) & 0xFFFFFF, 0x101010u);
    EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, 0x101010u);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(img.pixel(2, 1) & 0xFFFFFF, 0x070707u);
}

TEST_F(RasFilter, MonoWithoutMapShowsSetBitsBlack)
{
    QByteArray f = Header(2, 1, 1, 2, 1, 0, 0);
    // 0x80 sets the top bit alone, so pixel 0 is set and pixel 1 clear; the second byte pads the
    // row to 16 bits.
    f.append("\x80\x00", 2);
    QImage img = TakeDib(m_filter.LoadFile(Write("mono.ras", f)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(RasFilter, RefusesDamagedFiles)
{
    // Four 8-bit pixels need no padding, so four rows take 16 bytes. Cutting at 42 leaves 10 of
    // them, and the huge size claims 30 billion bytes with 64 present.
    QByteArray good = Header(4, 4, 8, 16, 1, 0, 0) + QByteArray(16, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"short header", good.left(20)},
        {"bad magic", QByteArray("XXXX") + good.mid(4)},
        {"short rows", good.left(32 + 10)},
        {"huge size", Header(100000, 100000, 24, 0, 1, 0, 0) + QByteArray(64, 0)},
        {"map beyond file", Header(4, 4, 8, 16, 1, 1, 0x7FFFFFFF) + QByteArray(16, 0)},
        {"odd depth", Header(4, 4, 5, 16, 1, 0, 0) + QByteArray(16, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_filter.LoadFile(Write("bad.ras", c.bytes)), nullptr);
    }
}

TEST_F(RasFilter, SavedFilesReadBackHereAndInNetpbm)
{
    struct Case {
        int bpp;
        int colors;
    } cases[] = {{1, 2}, {4, 16}, {8, 200}, {24, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(11, 7, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = m_dir.path() + "/out" + QString::number(c.bpp) + ".ras";
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        if (HaveTool("rasttopnm")) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "rasttopnm", {}), seed), "");
        }
    }
}

TEST_F(RasFilter, MonoSaveKeepsAnInvertedPalette)
{
    QImage seed = SeedImage(9, 3, 2);
    HGLOBALMEM dib = ImageToDib(seed, 1);
    // The layout used below is a 40-byte header, two 4-byte colours at 40 and 44, and the bits
    // from 48 on.
    auto* d = static_cast<uint8_t*>(GlobalMemLock(dib));
    // Swap the two palette entries and complement the bits: same picture, other encoding.
    std::swap_ranges(d + 40, d + 44, d + 44);
    // A pixel that was 0 is now 1 and finds its old colour in second place. Row padding is flipped
    // too, which changes no pixel.
    for (size_t i = 48; i < GlobalMemSize(dib); ++i)
        d[i] = uint8_t(~d[i]);
    GlobalMemUnlock(dib);
    QString path = m_dir.path() + "/inv.ras";
    ASSERT_NE(m_filter.SaveFile(path, dib), 0);
    GlobalMemFree(dib);
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
}

TEST_F(RasFilter, MonoSaveHasNoMapAndSetBitsBlackAsOtherReadersExpect)
{
    FILTERTEST_REQUIRE_TOOL("convert");
    const QImage seed = SeedImage(13, 5, 2);
    HGLOBALMEM dib = ImageToDib(seed, 1);
    const QString path = m_dir.path() + "/mono.ras";
    ASSERT_NE(m_filter.SaveFile(path, dib), 0);
    GlobalMemFree(dib);
    const QByteArray bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 32);
    EXPECT_EQ(bytes.mid(24, 8), QByteArray(8, '\0')); // map type 0, map length 0
    // 13 pixels take 2 bytes, already a multiple of 16 bits, so five rows add 10 bytes to the
    // header's 32.
    EXPECT_EQ(bytes.size(), 32 + 5 * 2);
    // ImageMagick reads a 1-bit file's set bits as black, map or not.
    EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "convert", {"{in}", "-depth", "8", "ppm:{out}"}), seed), "");
}

} // namespace
