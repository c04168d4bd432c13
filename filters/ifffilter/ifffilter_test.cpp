// ifffilter against pictures that netpbm's ppmtoilbm writes and ilbmtoppm reads back.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "filtertest.h"

using namespace filtertest;

namespace {

// Checks the ILBM reader against netpbm. For each case a seed image is written as PPM, turned into
// ILBM by ppmtoilbm, and read back both by ilbmtoppm and by the module; the two results must
// agree. The cases vary plane count, compression and masking, and state the DIB depth expected.
// Separate tests cover cut files and the table's refusing slots.
struct IlbmCase {
    const char* name;
    int width, height, colors;
    QStringList options;
    int expectBits;
};

class IffFilter : public ::testing::TestWithParam<IlbmCase> {};

TEST_P(IffFilter, MatchesNetpbm)
{
    if (!HaveTool("ppmtoilbm") || !HaveTool("ilbmtoppm"))
        GTEST_SKIP() << "netpbm missing";
    const IlbmCase& c = GetParam();
    QTemporaryDir dir;
    const QString ppm = dir.filePath("seed.ppm"), iff = dir.filePath("pic.iff"), back = dir.filePath("back.ppm");
    ASSERT_TRUE(SeedImage(c.width, c.height, c.colors).save(ppm, "PPM"));
    QStringList options = c.options;
    if (options.contains("-maskfile")) { // an all-set mask plane, so every pixel stays visible
        QImage mask(c.width, c.height, QImage::Format_Mono);
        mask.fill(1);
        ASSERT_TRUE(mask.save(dir.filePath("mask.pbm"), "PBM"));
        // The file name is the argument of -maskfile, so that option has to come last in a case's
        // list.
        options.append(dir.filePath("mask.pbm"));
    }
    ASSERT_TRUE(RunTool("ppmtoilbm", options, ppm, iff));
    ASSERT_TRUE(RunTool("ilbmtoppm", {}, iff, back));

    FilterModule m("ifffilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    HGLOBALMEM h = m.LoadFile(iff);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<const DibInfoHeader*>(h->data)->biBitCount, c.expectBits);
    // The reference is what ilbmtoppm made of the same file, not the seed, so any change ppmtoilbm
    // makes to the colours does not count against the module.
    EXPECT_EQ(Compare(TakeDib(h), ReadReference(back)), "");
}

// None of the widths is a multiple of 16, so plane lines carry padding: 21 pixels occupy 4 bytes.
// Five planes expect 8 bits because the decoder widens that count to one byte a pixel.
INSTANTIATE_TEST_SUITE_P(
    Ilbm, IffFilter,
    ::testing::Values(IlbmCase{"mono_compressed", 37, 9, 2, {"-compress"}, 1},
                      IlbmCase{"mono_plain", 37, 9, 2, {"-nocompress"}, 1},
                      IlbmCase{"sixteen", 21, 7, 16, {}, 4},
                      IlbmCase{"five_planes", 19, 6, 16, {"-fixplanes", "5"}, 8},
                      IlbmCase{"palette256", 33, 12, 256, {"-fixplanes", "8"}, 8},
                      IlbmCase{"deep24", 17, 5, 1000, {"-24force"}, 24},
                      IlbmCase{"deep24_plain", 17, 5, 1000, {"-24force", "-nocompress"}, 24},
                      IlbmCase{"with_mask_plane", 23, 4, 16, {"-fixplanes", "4", "-maskfile"}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IffFilterDamage, TruncatedAndForeignInputGiveNoImage)
{
    if (!HaveTool("ppmtoilbm"))
        GTEST_SKIP() << "netpbm missing";
    QTemporaryDir dir;
    const QString ppm = dir.filePath("seed.ppm"), iff = dir.filePath("pic.iff");
    ASSERT_TRUE(SeedImage(40, 20, 16).save(ppm, "PPM"));
    ASSERT_TRUE(RunTool("ppmtoilbm", {}, ppm, iff));
    QByteArray whole = ReadAll(iff);
    FilterModule m("ifffilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    // Cuts at 0 and 11 fall short of the 12 bytes read first. A cut at 30 leaves 18 after them,
    // too few for a chunk header and the 20-byte bitmap header. The last cut loses the end of the
    // file.
    for (int cut : {0, 11, 30, 60, int(whole.size()) - 5}) {
        SCOPED_TRACE(cut);
        const QString part = dir.filePath("cut.iff");
        ASSERT_TRUE(WriteAll(part, whole.left(cut)));
        EXPECT_EQ(m.LoadFile(part), nullptr);
    }
    EXPECT_EQ(m.LoadFile(dir.filePath("missing.iff")), nullptr);
}

TEST(IffFilterTable, SlotsOfAReadOnlyPlugin)
{
    FilterModule m("ifffilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".iff");
    EXPECT_EQ(m.Description(), "IFF format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 0);
    EXPECT_EQ(m.LoadMemory(QByteArray("FORM")), nullptr);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    QTemporaryDir dir;
    // A valid DIB is handed over, so the refusal cannot be blamed on the picture.
    HGLOBALMEM img = ImageToDib(SeedImage(4, 4, 2), 1);
    EXPECT_EQ(m.SaveFile(dir.filePath("x.iff"), img), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.iff")));
    GlobalMemFree(img);
}

}  // namespace
