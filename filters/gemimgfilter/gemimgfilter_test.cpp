// gemimgfilter against netpbm's pbmtogem and against fixtures whose intended pixels a script states.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "filtertest.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

TEST(GemImgFilter, MonochromeFromNetpbmHasBlackWhereBitsAreSet)
{
    if (!HaveTool("pbmtogem"))
        GTEST_SKIP() << "netpbm missing";
    QTemporaryDir dir;
    const QString pbm = dir.filePath("seed.pbm"), img = dir.filePath("pic.img");
    const QImage seed = SeedImage(45, 13, 2).convertToFormat(QImage::Format_Mono);
    ASSERT_TRUE(seed.save(pbm, "PBM"));
    ASSERT_TRUE(RunTool("pbmtogem", {}, pbm, img));
    FilterModule m("gemimgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    HGLOBALMEM h = m.LoadFile(img);
    ASSERT_NE(h, nullptr);
    // pbmtogem pads the width to whole 16-pixel words; compare the seed's own area.
    QImage got = TakeDib(h);
    // 45 pixels round up to 48, so equality would be too strict. The lower bound matters because
    // copy() would fill any area outside the picture with pixels the decoder never made.
    ASSERT_GE(got.width(), 45);
    EXPECT_EQ(Compare(got.copy(0, 0, 45, 13), ReadReference(pbm)), "");
}

TEST(GemImgFilter, ScriptFixturesDecodeToTheirIntendedPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/gemimg/make_fixtures.py", dir.path()}));
    FilterModule m("gemimgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    for (const char* name : {"four_planes", "mono_records"}) {
        SCOPED_TRACE(name);
        HGLOBALMEM h = m.LoadFile(dir.filePath(QString(name) + ".img"));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Compare(TakeDib(h), ReadReference(dir.filePath(QString(name) + ".ppm"))), "");
    }
}

TEST(GemImgFilter, LoadsAtAnOffsetInsideALargerFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/gemimg/make_fixtures.py", dir.path()}));
    const QString wrapped = dir.filePath("wrapped.bin");
    // The 300 filler bytes put the picture's header at offset 300, so a decoder that measured any
    // position from the start of the file would read filler.
    ASSERT_TRUE(WriteAll(wrapped, QByteArray(300, 'x') + ReadAll(dir.filePath("four_planes.img"))));
    FilterModule m("gemimgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    HGLOBALMEM h = m.LoadAtOffset(wrapped, 300);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Compare(TakeDib(h), ReadReference(dir.filePath("four_planes.ppm"))), "");
}

TEST(GemImgFilter, DamagedInputGivesNoImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/gemimg/make_fixtures.py", dir.path()}));
    const QByteArray whole = ReadAll(dir.filePath("four_planes.img"));
    FilterModule m("gemimgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    QByteArray threePlanes = whole;
    // Header fields are big-endian words. Byte 5 is the low byte of the plane count and byte 7 the
    // low byte of the pattern length.
    threePlanes[5] = 3;
    QByteArray noPattern = whole;
    noPattern[7] = 0;
    // The header takes 16 bytes, so 15 leaves it one short. The body cut leaves a valid header and
    // fails only once the scan lines run out.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"short header", whole.left(15)},
        {"cut in the body", whole.left(whole.size() - 3)},
        {"unsupported plane count", threePlanes},
        {"zero pattern length", noPattern},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(dir.filePath("bad.img"), c.bytes));
        EXPECT_EQ(m.LoadFile(dir.filePath("bad.img")), nullptr);
    }
}

TEST(GemImgFilterTable, SlotsAndTexts)
{
    FilterModule m("gemimgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".img");
    EXPECT_EQ(m.Description(), "IMG format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 0);
    EXPECT_EQ(m.LoadMemory(QByteArray(20, 0)), nullptr);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    QTemporaryDir dir;
    HGLOBALMEM img = ImageToDib(SeedImage(4, 4, 2), 1);
    EXPECT_EQ(m.SaveFile(dir.filePath("x.img"), img), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.img")));
    GlobalMemFree(img);
}

TEST(GemImgFilter, RepeatedLinesMakeABlankPictureUpTo16MiBFromAFewBytes)
{
    // 8 planes of 4096 pixels: 4 KiB a scan line, each repeated 255 times by one record. A
    // 16 MiB picture from a few hundred bytes loads; a bigger one needs a file of proportion.
    auto file = [](uint32_t height) {
        // Eight big-endian words, 16 bytes in all, with the plane count third, the pattern length
        // fourth, and width and height last.
        QByteArray out;
        for (uint32_t w : {1u, 8u, 8u, 1u, 85u, 85u, 4096u, height})
            out.append(char(w >> 8)).append(char(w));
        QByteArray line;
        // Each byte here stands for a run of up to 127 zero bytes. 4096 / 127 gives 32 full runs
        // and a remainder of 32, so 33 bytes describe one scan line of all planes.
        for (int k = 0; k < 8 * 512 / 127; ++k)
            line.append(char(0x7F));
        line.append(char(8 * 512 % 127));
        // Both heights used below need 17 records, as 16 × 255 = 4080. At 37 bytes a record the
        // file is 16 + 629 = 645 bytes, and the last repeat count runs past the bottom of the
        // picture. The explicit length 4 keeps the zero bytes of the literal.
        for (uint32_t y = 0; y < height; y += 255)
            out.append(QByteArray("\x00\x00\xff\xff", 4)).append(line);
        return out;
    };
    QTemporaryDir dir;
    FilterModule m("gemimgfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    ASSERT_TRUE(WriteAll(dir.filePath("blank.img"), file(4096)));
    const QImage blank = TakeDib(m.LoadFile(dir.filePath("blank.img")));
    ASSERT_EQ(blank.size(), QSize(4096, 4096));
    EXPECT_EQ(blank.pixel(4095, 4095) & 0xFFFFFF, 0xFFFFFFu); // no ink in any plane: all ones
    // One more row makes 4097 × 4096 bytes, just over 16 MiB, from a file of the same 645 bytes.
    ASSERT_TRUE(WriteAll(dir.filePath("taller.img"), file(4097)));
    EXPECT_EQ(m.LoadFile(dir.filePath("taller.img")), nullptr);
}

}  // namespace
