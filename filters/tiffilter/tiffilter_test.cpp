/*
 * Exercises the tiffilter module on files made by the libtiff tools, on files it must refuse, and
 * on its own output. Loading is tried from a path, from an offset inside a larger file and from
 * memory. The tools appear on both sides: pnmtotiff and tiffcp make input, tifftopnm gives the
 * picture to compare with, and tiffinfo shows which tags a saved file carries.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "filtertest.h"

using namespace filtertest;

namespace {

class TifFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    QString Path(const QString& name) const { return m_dir.path() + "/" + name; }
    FilterModule m_filter{"tiffilter"};
    QTemporaryDir m_dir;
};

// Returns what tiffinfo prints about a file, waiting 30 seconds at most. If the tool does not
// start or prints nothing, the text is empty and the caller's contains checks fail.
QString TiffInfo(const QString& path)
{
    QProcess p;
    p.start("tiffinfo", {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One input file to make: the seed's size is set by the test, and the two lists are the options
// for pnmtotiff and for an optional rewrite by tiffcp.
struct ToolCase {
    const char* name;
    int colors;
    const char* seedFormat;
    QStringList pnmtotiff;
    QStringList tiffcp; // a second step when not empty
};

TEST_F(TifFilter, DecodesWhatLibtiffToolsWrite)
{
    FILTERTEST_REQUIRE_TOOL("pnmtotiff");
    FILTERTEST_REQUIRE_TOOL("tiffcp");
    // The options vary compression, bit order, byte order, predictor, sample layout and tiling.
    // For a 37x29 picture, 16x16 tiles make a 3x2 grid with partly used edge tiles. A 48x64 tile
    // covers the picture alone, with 35 of its rows below the foot.
    const ToolCase cases[] = {
        {"mono_none", 2, "PBM", {"-none"}, {}},
        {"mono_packbits", 2, "PBM", {"-packbits"}, {}},
        {"mono_lzw_miniswhite", 2, "PBM", {"-lzw", "-miniswhite"}, {}},
        {"mono_minisblack", 2, "PBM", {"-none", "-minisblack"}, {}},
        {"mono_g3_minisblack", 2, "PBM", {"-none", "-minisblack"}, {"-c", "g3:1d"}},
        {"mono_g4_minisblack", 2, "PBM", {"-none", "-minisblack"}, {"-c", "g4"}},
        {"mono_g3", 2, "PBM", {"-g3"}, {}},
        {"mono_g3_fill2", 2, "PBM", {"-g3", "-lsb2msb"}, {}},
        {"mono_g4", 2, "PBM", {"-g4"}, {}},
        {"grey_lzw_predictor", 256, "PGM", {"-lzw", "-predictor=2"}, {}},
        {"grey_packbits", 256, "PGM", {"-packbits"}, {}},
        {"palette16", 16, "PPM", {"-lzw"}, {}},
        {"palette200", 200, "PPM", {"-packbits"}, {}},
        {"rgb_lzw_predictor", 1000, "PPM", {"-truecolor", "-lzw", "-predictor=2"}, {}},
        {"rgb_none", 1000, "PPM", {"-truecolor", "-none"}, {}},
        {"rgb_bigendian", 1000, "PPM", {"-truecolor", "-none"}, {"-B"}},
        {"rgb_tiled", 1000, "PPM", {"-truecolor", "-none"}, {"-t", "-w", "16", "-l", "16", "-c", "lzw"}},
        // Tiles reaching past the picture's foot: only their rows inside it are decoded.
        {"grey_tall_tiles", 256, "PGM", {"-none"}, {"-t", "-w", "48", "-l", "64", "-c", "packbits"}},
        {"mono_g4_tall_tiles", 2, "PBM", {"-none"}, {"-t", "-w", "32", "-l", "48", "-c", "g4"}},
        {"rgb_tall_tiles_predictor", 1000, "PPM", {"-truecolor", "-none"}, {"-t", "-w", "16", "-l", "32", "-c", "lzw:2"}},
        {"rgb_planar", 1000, "PPM", {"-truecolor", "-none"}, {"-p", "separate"}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 37 is no multiple of 8 or 16, so a 1-bit row ends inside its fifth byte and the tiles
        // overhang on the right.
        QImage seed = SeedImage(37, 29, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, c.seedFormat, "pnmtotiff", c.pnmtotiff, QString(c.name) + ".tif");
        ASSERT_FALSE(file.isEmpty());
        if (!c.tiffcp.isEmpty()) {
            QString second = Path(QString(c.name) + "_cp.tif");
            ASSERT_TRUE(RunTool("tiffcp", QStringList(c.tiffcp) << file << second));
            // From here both decoders must see the rewritten file, or the tiffcp options would go
            // untested.
            file = second;
        }
        QImage expected = ConvertWithTool(m_dir.path(), file, "tifftopnm", {});
        std::string why;
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(file), &why), expected), "") << why;
    }
}

TEST_F(TifFilter, RefusesWhatItDoesNotRead)
{
    FILTERTEST_REQUIRE_TOOL("pnmtotiff");
    // These are well-formed files in forms the module does not take, so the right answer is null,
    // not a wrong picture.
    const ToolCase cases[] = {
        {"deflate", 1000, "PPM", {"-truecolor", "-flate"}, {}},
        {"g3_2d", 2, "PBM", {"-g3", "-2d"}, {}},
        {"grey16", 1000, "PGM", {"-none"}, {}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage seed = SeedImage(9, 5, c.colors);
        QString file;
        if (QByteArray(c.name) == "grey16") {
            // A 16-bit grey file: maxval 65535 in the seed.
            QByteArray pgm = "P5\n2 1\n65535\n" + QByteArray("\x12\x34\xFF\xFF", 4);
            ASSERT_TRUE(WriteAll(Path("g16.pgm"), pgm));
            file = Path("grey16.tif");
            ASSERT_TRUE(RunTool("pnmtotiff", {"-none"}, Path("g16.pgm"), file));
        } else {
            file = MakeWithTool(m_dir.path(), seed, c.seedFormat, "pnmtotiff", c.pnmtotiff, QString(c.name) + ".tif");
        }
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(m_filter.LoadFile(file), nullptr);
    }
    if (HaveTool("convert")) { // an extra alpha sample, as ImageMagick writes transparency
        // Transparency adds a fourth sample to red, green and blue, and such a file must be
        // refused.
        QImage rgba(5, 3, QImage::Format_ARGB32);
        rgba.fill(qRgba(10, 20, 30, 128));
        ASSERT_TRUE(rgba.save(Path("rgba.png")));
        ASSERT_TRUE(RunTool("convert", {Path("rgba.png"), Path("rgba.tif")}));
        EXPECT_EQ(m_filter.LoadFile(Path("rgba.tif")), nullptr);
    }
    QString junk = Path("junk.tif");
    // A TIFF opens with II or MM to tell its byte order; XX is neither.
    ASSERT_TRUE(WriteAll(junk, "XX*\0\0\0\0\0junk"));
    EXPECT_EQ(m_filter.LoadFile(junk), nullptr);
}

TEST_F(TifFilter, LoadsAtAnOffsetAndFromMemory)
{
    QImage seed = SeedImage(21, 13, 1000);
    HGLOBALMEM dib = ImageToDib(seed, 24);
    ASSERT_NE(m_filter.SaveFile(Path("plain.tif"), dib), 0);
    GlobalMemFree(dib);
    QByteArray bytes = ReadAll(Path("plain.tif"));
    // Offsets inside a TIFF count from its own header, so the loader has to add 333 to each one. A
    // reader that counted from the start of the file would land in the filler.
    ASSERT_TRUE(WriteAll(Path("embedded.bin"), QByteArray(333, 'q') + bytes));
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadAtOffset(Path("embedded.bin"), 333)), seed), "");
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadMemory(bytes)), seed), "");
    // After the 8-byte header only 12 bytes remain, too few for even a directory with one entry,
    // which takes 18.
    EXPECT_EQ(m_filter.LoadMemory(bytes.left(20)), nullptr);
}

TEST_F(TifFilter, SavedFilesReadBackHereAndInLibtiff)
{
    struct Case {
        int bpp;
        int colors;
        const char* compression;
        const char* photometric;
    } cases[] = {
        {1, 2, "CCITT Group 3", "min-is-white"},
        {4, 16, "LZW", "palette color"},
        {8, 200, "LZW", "palette color"},
        {24, 1000, "LZW", "RGB color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        QImage seed = SeedImage(29, 17, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = Path("out" + QString::number(c.bpp) + ".tif");
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        if (HaveTool("tifftopnm")) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, "tifftopnm", {}), seed), "");
        }
        if (HaveTool("tiffinfo")) {
            QString info = TiffInfo(path);
            EXPECT_TRUE(info.contains(QString("Compression Scheme: ") + c.compression)) << info.toStdString();
            EXPECT_TRUE(info.contains(QString("Photometric Interpretation: ") + c.photometric)) << info.toStdString();
            EXPECT_TRUE(info.contains("Resolution: 300, 300 pixels/inch")) << info.toStdString();
            // Only the 1-bit case is saved as Group 3, so the bit order and the padding of
            // end-of-line codes are checked for it alone.
            if (c.bpp == 1) {
                EXPECT_TRUE(info.contains("FillOrder: lsb-to-msb"));
                EXPECT_TRUE(info.contains("Group 3 Options: EOL padding (4 = 0x4)"));
            }
        }
    }
}

TEST_F(TifFilter, StripsHoldAboutEightKilobytes)
{
    FILTERTEST_REQUIRE_TOOL("tiffinfo");
    QImage seed(100, 10000, QImage::Format_RGB32);
    // Masking with 0xF0 leaves 16 levels each of red and green and no blue, at most 256 colours,
    // so an 8-bit palette can hold the picture exactly.
    for (int y = 0; y < seed.height(); ++y)
        for (int x = 0; x < seed.width(); ++x)
            seed.setPixel(x, y, qRgb((x * 5) & 0xF0, (y * 3) & 0xF0, 0));
    HGLOBALMEM dib = ImageToDib(seed, 8);
    ASSERT_NE(dib, nullptr);
    QString path = Path("tall.tif");
    ASSERT_NE(m_filter.SaveFile(path, dib), 0);
    GlobalMemFree(dib);
    QString info = TiffInfo(path);
    // An 8-bit row of 100 pixels takes 100 bytes, and 8192 / 100 rounds down to 81. The 10000 rows
    // then need 124 strips, the last with 37 rows, so the comparison below also covers a short
    // final strip.
    EXPECT_TRUE(info.contains("Rows/Strip: 81")) << info.toStdString();
    EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
}

} // namespace
