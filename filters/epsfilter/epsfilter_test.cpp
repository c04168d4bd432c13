// epsfilter: DOS EPS files whose TIFF preview ImageMagick writes render to that preview.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "filtertest.h"

using namespace filtertest;

namespace {

// Loads the built plug-in as a module and feeds it files made in a temporary directory. Previews
// are decoded by the TIFF plug-in beside it, so without that one every load would answer null and
// these tests are skipped.
class EpsFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.Ok()) << m.Error();
        if (!QFile::exists(QString::fromStdString(ModulePath("tiffilter"))))
            GTEST_SKIP() << "the TIFF plug-in is not built";
    }
    FilterModule m{"epsfilter"};
    QTemporaryDir dir;
};

TEST_F(EpsFilter, TiffPreviewRendersAtItsSizeAt96Dpi)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(SeedImage(31, 17, 1000).save(dir.filePath("seed.png")));
    ASSERT_TRUE(RunTool("convert", {dir.filePath("seed.png"), "-compress", "lzw", "TIFF:" + dir.filePath("prev.tif")}));
    ASSERT_TRUE(WriteAll(dir.filePath("pic.eps"), WrapInDosEps(ReadAll(dir.filePath("prev.tif")))));
    HGLOBALMEM h = m.LoadFile(dir.filePath("pic.eps"));
    ASSERT_NE(h, nullptr);
    const auto* info = reinterpret_cast<const DibInfoHeader*>(h->data);
    EXPECT_EQ(info->biBitCount, 24);
    EXPECT_EQ(info->biXPelsPerMeter, 3779);
    // The bounding box is the preview's own size, so the nearest-pixel stretch maps 31x17 one to
    // one, and lossless LZW lets the seed itself be the reference.
    EXPECT_EQ(Compare(TakeDib(h), ReadReference(dir.filePath("seed.png"))), "");
}

TEST_F(EpsFilter, FilesWithoutAUsablePreviewGiveNoImage)
{
    ASSERT_TRUE(WriteAll(dir.filePath("plain.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"));
    // The explicit length keeps the bytes after the embedded NUL; 22 bytes pass the minimum of 8,
    // so the TIFF decoder itself must refuse them.
    ASSERT_TRUE(WriteAll(dir.filePath("badtiff.eps"), WrapInDosEps(QByteArray("II*\0garbage-not-a-tiff", 22))));
    // The cut leaves 60 bytes in all, fewer than the 100-byte preview, so the range check fails
    // before the TIFF plug-in is loaded.
    ASSERT_TRUE(WriteAll(dir.filePath("cut.eps"), WrapInDosEps(QByteArray(100, 'x')).left(60)));
    for (const char* name : {"plain.eps", "badtiff.eps", "cut.eps", "missing.eps"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m.LoadFile(dir.filePath(name)), nullptr);
    }
}

// Uses no fixture, so it runs even where the TIFF plug-in is not built.
TEST(EpsFilterTable, SlotsAndTexts)
{
    FilterModule m("epsfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".eps.ai");
    EXPECT_EQ(m.Description(), "Enhanced/Windows Metafile format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 1);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    EXPECT_EQ(m.Table()->LoadImageAtOffset(-1, 0, nullptr), nullptr);
}

}  // namespace
