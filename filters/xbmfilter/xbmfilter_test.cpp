/*
 * Checks the X bitmap and pixmap filter through its loaded module: what it decodes, what it
 * refuses and what it writes. Inputs come from Netpbm, from strings written in the tests or from
 * stored sample files, and decoded pictures are turned into QImages, then compared with a seed, a
 * Netpbm conversion, a reference picture or single pixel values. Saving is judged by loading the
 * file again and, where the tool is installed, by letting Netpbm read it too. The fixture's module
 * and temporary directory are made afresh for each test, so the tests share no files.
 */
#include <gtest/gtest.h>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

class XbmFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_filter.Ok()) << m_filter.Error(); }
    // Uses EXPECT rather than ASSERT, because a fatal assertion needs a function that returns
    // void. After a failed write the path still comes back and the load that follows fails as
    // well.
    QString Write(const char* name, const QByteArray& bytes)
    {
        QString p = m_dir.path() + "/" + name;
        EXPECT_TRUE(WriteAll(p, bytes));
        return p;
    }
    FilterModule m_filter{"xbmfilter"};
    QTemporaryDir m_dir;
};

TEST_F(XbmFilter, DecodesWhatNetpbmWrites)
{
    FILTERTEST_REQUIRE_TOOL("pbmtoxbm");
    // A colour count of 2 also selects a PBM seed, the input pbmtoxbm takes; the other rows start
    // from PPM. The args vary the spelling of the file, not the picture.
    struct Case {
        const char* name;
        int colors;
        const char* tool;
        const char* back;
        QStringList args;
    } cases[] = {
        {"bytes.xbm", 2, "pbmtoxbm", "xbmtopbm", {}},
        {"shorts.xbm", 2, "pbmtoxbm", "xbmtopbm", {"-x10"}},
        {"named.xpm", 8, "ppmtoxpm", "xpmtoppm", {}},
        {"hex.xpm", 200, "ppmtoxpm", "xpmtoppm", {"-hexonly"}},
        {"many.xpm", 1000, "ppmtoxpm", "xpmtoppm", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage seed = SeedImage(13, 9, c.colors);
        QString file = MakeWithTool(m_dir.path(), seed, c.colors == 2 ? "PBM" : "PPM", c.tool, c.args, c.name);
        ASSERT_FALSE(file.isEmpty());
        // Netpbm's own colour dictionary reads some X colour names differently from the X
        // server's, so named pixmaps are judged against the seed they were made from.
        QImage expected = QByteArray(c.name) == "named.xpm" ? seed : ConvertWithTool(m_dir.path(), file, c.back, {});
        std::string why;
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(file), &why), expected), "") << why;
    }
}

TEST_F(XbmFilter, BitmapWithHotSpotAndOffset)
{
    // Three pixels fit in one byte a row, with the lowest bit leftmost: 0x05 is binary 101, so row
    // 0 is black, white, black, and 0x02 sets just the middle pixel of row 1.
    QByteArray xbm = "#define a_width 3\n#define a_height 2\n#define a_x_hot 1\n#define a_y_hot 1\n"
                     "static unsigned char a_bits[] = {\n 0x05, 0x02 };\n";
    QImage img = TakeDib(m_filter.LoadFile(Write("hot.xbm", xbm)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0u); // set bit: black
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0u);
    // The at-offset slot reads an X bitmap embedded in a bigger file.
    QImage embedded = TakeDib(m_filter.LoadAtOffset(Write("blob.bin", QByteArray(33, '#') + xbm), 33));
    EXPECT_EQ(Compare(embedded, img), "");

    // The size is acceptable here, but the array is of int and holds one value where two rows need
    // two bytes.
    EXPECT_EQ(m_filter.LoadFile(Write("bad.xbm", "#define a_width 3\n#define a_height 2\nstatic int a[] = {0x1};\n")),
              nullptr);
    // About ten million million pixels are claimed by a file of under 100 bytes, so the load has
    // to end in null and not in a huge allocation.
    EXPECT_EQ(m_filter.LoadFile(Write("huge.xbm", "#define a_width 99999999\n#define a_height 99999\n"
                                                  "static char a[] = {0x1};\n")),
              nullptr);
}

TEST_F(XbmFilter, PixmapKeysAndColours)
{
    // The first string gives width 3, height 1, three colours and one character per pixel. The
    // third colour's key is the space itself, so neither its line nor the pixel row "ab " may be
    // trimmed. The comment before the pixels has to be skipped.
    QByteArray xpm = "/* XPM */\nstatic char *x[] = {\n\"3 1 3 1\",\n"
                     "\"a m #FFFFFF c #102030\",\n"
                     "\"b g #445566 m #FFFFFF\",\n"
                     "\"  c None s transparent\",\n"
                     "/* pixels */\n\"ab \"\n};\n";
    QImage img = TakeDib(m_filter.LoadFile(Write("keys.xpm", xpm)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x102030u); // "c" wins over an earlier "m"
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x445566u); // "m" after "g" is ignored
    EXPECT_EQ(img.pixel(2, 0) & 0xFFFFFF, 0u); // "None" is no colour name: black

    // Only the key letter changes, from "s" to the unknown "q", so the null result comes from the
    // key: a bad colour line refuses the whole picture.
    QByteArray badKey = xpm;
    badKey.replace("s transparent", "q what");
    EXPECT_EQ(m_filter.LoadFile(Write("badkey.xpm", badKey)), nullptr);
}

TEST_F(XbmFilter, SavedFilesReadBackHereAndInNetpbm)
{
    struct Case {
        const char* name;
        int bpp;
        int colors;
        const char* back;
    } cases[] = {
        {"out.xbm", 1, 2, "xbmtopbm"},
        {"out1.xpm", 1, 2, "xpmtoppm"},
        {"out4.xpm", 4, 16, "xpmtoppm"},
        {"out8.xpm", 8, 200, "xpmtoppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage seed = SeedImage(14, 5, c.colors);
        // The test still owns the block after SaveFile and frees it before loading, so the
        // comparison rests on the file alone.
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        QString path = m_dir.path() + "/" + c.name;
        ASSERT_NE(m_filter.SaveFile(path, dib), 0);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(path)), seed), "");
        if (HaveTool(c.back)) {
            EXPECT_EQ(Compare(ConvertWithTool(m_dir.path(), path, c.back, {}), seed), "");
        }
    }
    // Neither format takes 24 bits a pixel. The refused save must also leave no pixmap file
    // behind.
    HGLOBALMEM deep = ImageToDib(SeedImage(4, 4, 1000), 24);
    EXPECT_EQ(m_filter.SaveFile(m_dir.path() + "/deep.xpm", deep), 0);
    EXPECT_EQ(m_filter.SaveFile(m_dir.path() + "/deep.xbm", deep), 0);
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/deep.xpm"));
    GlobalMemFree(deep);
}

TEST_F(XbmFilter, QuerySaveFormatAsksForTheDepthOfEachFormat)
{
    ASSERT_NE(m_filter.Table()->QuerySaveFormat, nullptr);
    // An answer of 1 comes with the depth to convert to: 1 bit for type 26, 8 bits for type 27. An
    // answer of 0 with depth 0 covers both a picture that already fits, such as 8 bits for type
    // 27, and type 3, which gets no request.
    struct Case {
        int bpp;
        int type;
        int answer;
        int wanted;
    } cases[] = {{24, 26, 1, 1}, {8, 26, 1, 1}, {1, 26, 0, 0}, {24, 27, 1, 8}, {8, 27, 0, 0}, {24, 3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, type " << c.type);
        HGLOBALMEM dib = ImageToDib(SeedImage(4, 4, c.bpp == 1 ? 2 : 16), c.bpp);
        DibInfoHeader req{};
        req.biSize = 0;
        req.biPlanes = 0;
        EXPECT_EQ(m_filter.Table()->QuerySaveFormat(dib, c.type, &req), c.answer);
        EXPECT_EQ(req.biBitCount, c.wanted);
        GlobalMemFree(dib);
    }
}

TEST_F(XbmFilter, PixmapsOtherProgramsWriteLoad)
{
    // ImageMagick declares the array "static const char"; netpbm names colours such as Olive and
    // Teal, which the system's rgb.txt may lack.
    for (const char* name : {"xpm_const", "xpm_names"}) {
        SCOPED_TRACE(name);
        const QString base = QString(MIR_SOURCE_DIR "/testdata/filters/foreign/") + name;
        std::string why;
        EXPECT_EQ(Compare(TakeDib(m_filter.LoadFile(base + ".xpm"), &why), ReadReference(base + ".ppm")), "") << why;
    }
}

} // namespace
