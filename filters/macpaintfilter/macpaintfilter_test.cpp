// macpaintfilter against netpbm's pbmtomacp and macptopbm.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "filtertest.h"

using namespace filtertest;

namespace {

// Compares the MacPaint reader with netpbm and with rows packed by hand. SetUp makes a seed
// bitmap, converts it with pbmtomacp and reads it back with macptopbm; if either tool is missing,
// the fixture's tests are skipped. The tests then load that file, a copy behind a MacBinary
// header, and files built from bytes. The table test does not use the fixture and so runs without
// netpbm.
class MacPaintFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("pbmtomacp") || !HaveTool("macptopbm"))
            GTEST_SKIP() << "netpbm missing";
        ASSERT_TRUE(m.Ok()) << m.Error();
        pbm = dir.filePath("seed.pbm");
        mac = dir.filePath("pic.mac");
        back = dir.filePath("back.pbm");
        ASSERT_TRUE(SeedImage(300, 200, 2).convertToFormat(QImage::Format_Mono).save(pbm, "PBM"));
        ASSERT_TRUE(RunTool("pbmtomacp", {}, pbm, mac));
        ASSERT_TRUE(RunTool("macptopbm", {}, mac, back));
    }
    FilterModule m{"macpaintfilter"};
    QTemporaryDir dir;
    QString pbm, mac, back;
};

TEST_F(MacPaintFilter, MatchesNetpbmWithAndWithoutMacBinaryHeader)
{
    // The decoder recognises this header by the letters at bytes 65 to 67 and then looks for rows
    // at 640 instead of 512.
    QByteArray wrapper(128, 0);
    wrapper.replace(65, 4, "PNTG");
    const QString wrapped = dir.filePath("wrapped.mac");
    ASSERT_TRUE(WriteAll(wrapped, wrapper + ReadAll(mac)));
    const QImage expected = ReadReference(back);
    for (const QString& path : {mac, wrapped}) {
        SCOPED_TRACE(path.toStdString());
        HGLOBALMEM h = m.LoadFile(path);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Compare(TakeDib(h), expected), "");
    }
}

TEST_F(MacPaintFilter, SingleRunAndSingleLiteralRowsFillExactlyOneRow)
{
    // Row 0: one run of 72 black bytes; row 1: one literal group of 72 bytes; the rest white runs.
    QByteArray file(512, 0);
    // In PackBits a negative count n repeats the next byte 1 - n times, so -71 gives 72 bytes; a
    // count of 71 introduces 72 literals. Both fill a 576-pixel row exactly.
    file += char(-71);
    file += char(0xFF);
    file += char(71);
    for (int i = 0; i < 72; ++i)
        file += char(i % 2 ? 0x0F : 0xF0);
    for (int y = 2; y < 720; ++y)
        file += QByteArray("\xB9\x00", 2);
    ASSERT_TRUE(WriteAll(dir.filePath("rows.mac"), file));
    HGLOBALMEM h = m.LoadFile(dir.filePath("rows.mac"));
    ASSERT_NE(h, nullptr);
    QImage img = TakeDib(h);
    ASSERT_EQ(img.size(), QSize(576, 720));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(575, 0), qRgb(0, 0, 0));
    // The literals begin F0 0F, so pixels 0 to 3 are black, 4 to 11 white and 12 to 15 black. A
    // row 0 that took too many or too few bytes would upset this pattern.
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(4, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(12, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(300, 2), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(575, 719), qRgb(255, 255, 255));
}

TEST_F(MacPaintFilter, EmptyOrHeaderOnlyFileGivesNoImage)
{
    // 100 bytes cannot fill the 128-byte block read first, while 512 can but end exactly where the
    // rows should start.
    for (int size : {0, 100, 512}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(WriteAll(dir.filePath("short.mac"), QByteArray(size, 0)));
        EXPECT_EQ(m.LoadFile(dir.filePath("short.mac")), nullptr);
    }
}

TEST(MacPaintFilterTable, SlotsAndTexts)
{
    FilterModule m("macpaintfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".mac");
    EXPECT_EQ(m.Description(), "Mac paint format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 0);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    QTemporaryDir dir;
    HGLOBALMEM img = ImageToDib(SeedImage(4, 4, 2), 1);
    EXPECT_EQ(m.SaveFile(dir.filePath("x.mac"), img), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.mac")));
    GlobalMemFree(img);
}

}  // namespace
