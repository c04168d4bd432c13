// pictfilter against netpbm's ppmtopict and ImageMagick, scripted fixtures for the Part's
// corner cases, and round trips of our own writer.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

// Checks the PICT module from outside, through its load and save entries, by comparing decoded
// pixels with a reference. The reference comes from netpbm, ImageMagick, the fixture script or the
// DIB that was saved. Each fixture test gets its own module and temporary directory, and files
// pass between the steps by name in that directory. The two reading tests skip when their tool is
// missing, while the round trip runs without ImageMagick and just drops the second opinion. The
// last test loads a module itself, as it needs no directory.
class PictFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.Ok()) << m.Error(); }
    QImage Load(const QString& path)
    {
        HGLOBALMEM h = m.LoadFile(path);
        // A failed load becomes a null QImage, so the tests that expect a picture can pass the
        // result straight to Compare.
        return h ? TakeDib(h) : QImage();
    }
    FilterModule m{"pictfilter"};
    QTemporaryDir dir;
};

TEST_F(PictFilter, ReadsWhatNetpbmWrites)
{
    if (!HaveTool("ppmtopict"))
        GTEST_SKIP() << "netpbm missing";
    for (QSize size : {QSize(37, 11), QSize(260, 3)}) { // byte and word row counts
        SCOPED_TRACE(size.width());
        const QImage seed = SeedImage(size.width(), size.height(), 256);
        ASSERT_TRUE(seed.save(dir.filePath("seed.ppm"), "PPM"));
        ASSERT_TRUE(RunTool("ppmtopict", {}, dir.filePath("seed.ppm"), dir.filePath("pic.pict")));
        EXPECT_EQ(Compare(Load(dir.filePath("pic.pict")), ReadReference(dir.filePath("seed.ppm"))), "");
    }
}

TEST_F(PictFilter, ReadsWhatImageMagickWrites)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    // ImageMagick also converts its own file back, and that PNG is the reference. Whatever writing
    // the PICT changed is thus the same on both sides, and the two readers alone are compared.
    for (int colors : {2, 16, 1000}) {
        SCOPED_TRACE(colors);
        ASSERT_TRUE(SeedImage(70, 9, colors).save(dir.filePath("seed.png")));
        ASSERT_TRUE(RunTool("convert", {dir.filePath("seed.png"), "PICT:" + dir.filePath("pic.pict")}));
        ASSERT_TRUE(RunTool("convert", {"PICT:" + dir.filePath("pic.pict"), dir.filePath("back.png")}));
        EXPECT_EQ(Compare(Load(dir.filePath("pic.pict")), ReadReference(dir.filePath("back.png"))), "");
    }
}

TEST_F(PictFilter, ScriptFixturesDecodeToTheirIntendedPixels)
{
    ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/pict/make_fixtures.py", dir.path()}));
    // The script is expected to leave a .pict and a .ppm with the intended pixels under each of
    // these names.
    for (const char* name : {"v1_bitmap", "two_bands", "dpi300", "direct_alpha", "with_vectors"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Compare(Load(dir.filePath(QString(name) + ".pict")), ReadReference(dir.filePath(QString(name) + ".ppm"))),
                  "");
    }
}

TEST_F(PictFilter, OwnFilesReadBackWithTheSamePixels)
{
    // Several widths sit on either side of the 251-byte limit: 250 and 251 at 8 bits, and 83 and
    // 84 at 24 bits, where three bytes a pixel make 249 and 252.
    const struct { int bpp, width, height, colors; } cases[] = {
        {1, 45, 7, 2}, {4, 5, 4, 16}, {4, 33, 6, 16}, {8, 3, 5, 256}, {8, 250, 3, 256}, {8, 251, 3, 256},
        {24, 1, 3, 1000}, {24, 63, 4, 1000}, {24, 83, 2, 1000}, {24, 84, 2, 1000}, {24, 130, 5, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bits, width " + std::to_string(c.width));
        const QImage seed = SeedImage(c.width, c.height, c.colors);
        HGLOBALMEM dib = ImageToDib(seed, c.bpp);
        ASSERT_NE(dib, nullptr);
        const QString path = dir.filePath("own.pict");
        ASSERT_NE(m.SaveFile(path, dib), 0);
        // The expectation is taken from the DIB, not the seed, so a change made by converting to
        // the lower depth is not blamed on the writer. It must be read before the handle is freed.
        const QImage expected = DibToImage(dib);
        GlobalMemFree(dib);
        EXPECT_EQ(Compare(Load(path), expected), "");
        // ImageMagick's reader decides the count prefix from 201 bytes of (packed) row on,
        // QuickDraw's rule (ours) from 251 row bytes, and it reads narrow direct rows unpacked;
        // those widths are only read back by us.
        const bool imAgrees = c.bpp == 24 ? (c.width > 2 && (c.width < 63 || c.width > 66))
                                          : (c.width <= 200 || c.width > 250);
        if (HaveTool("convert") && imAgrees) {
            ASSERT_TRUE(RunTool("convert", {"PICT:" + path, dir.filePath("im.png")}));
            EXPECT_EQ(Compare(ReadReference(dir.filePath("im.png")), expected), "") << "as ImageMagick reads it";
        }
    }
}

TEST_F(PictFilter, UnsupportedDepthFailsAndLeavesNoFile)
{
    HGLOBALMEM dib = ImageToDib(SeedImage(8, 8, 1000), 32);
    const QString path = dir.filePath("deep.pict");
    // Cleared first, so that a nonzero value afterwards must come from the failed save.
    errno = 0;
    EXPECT_EQ(m.SaveFile(path, dib), 0);
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(QFile::exists(path));
    // The handle still belongs to the caller after SaveFile, whether the save failed, as here, or
    // succeeded.
    GlobalMemFree(dib);
    EXPECT_EQ(m.SaveFile(path, nullptr), 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PictFilter, DamagedInputGivesNoImage)
{
    ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/pict/make_fixtures.py", dir.path()}));
    const QByteArray whole = ReadAll(dir.filePath("two_bands.pict"));
    QByteArray badVersion = whole;
    // Counted from the end of the 512-byte file header, byte 11 lies past the two-byte size and
    // the eight-byte frame, in the version field.
    badVersion[512 + 11] = 0x02;
    // The explicit lengths matter: without them a QByteArray built from a literal would stop at
    // its first zero byte.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"only the file header", whole.left(520)},
        {"wrong version", badVersion},
        {"cut in the pixel map", whole.left(600)},
        {"no bitmap", whole.left(512 + 40) + QByteArray("\x00\xFF", 2)},
        {"QuickTime picture without the JPEG plug-in", whole.left(512 + 40) + QByteArray("\x82\x00", 2) + QByteArray(200, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(dir.filePath("bad.pict"), c.bytes));
        // Calls LoadFile directly, because the null handle itself is what is checked.
        EXPECT_EQ(m.LoadFile(dir.filePath("bad.pict")), nullptr);
    }
}

TEST(PictFilterTable, SlotsAndTexts)
{
    FilterModule m("pictfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".pct.pict");
    EXPECT_EQ(m.Description(), "apple PICT format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 1);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    EXPECT_EQ(m.Table()->LoadImageAtOffset(-1, 0, nullptr), nullptr);
}

}  // namespace
