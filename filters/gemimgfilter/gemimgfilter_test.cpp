// gemimgfilter against netpbm's pbmtogem and against fixtures whose intended pixels a script states.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "filtertest.h"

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
    threePlanes[5] = 3;
    QByteArray noPattern = whole;
    noPattern[7] = 0;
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

}  // namespace
