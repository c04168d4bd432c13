// pcdfilter against Photo CD packs that ImageMagick writes and reads.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

#include "filtertest.h"

using namespace filtertest;

namespace {

// The module and the temporary directory are members, so each test gets its own pair; a module
// that did not load stops the test in SetUp, before the body can use it.
class PcdFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.Ok()) << m.Error(); }
    FilterModule m{"pcdfilter"};
    QTemporaryDir dir;
};

// PhotoYCC to RGB as the decoder documents it.
QRgb FromYcc(int y, int c1, int c2)
{
    // Adding a half before int() cuts off the fraction rounds to the nearest step, and clamping
    // first keeps out-of-range sums from wrapping: 254.8 gives 255, and -3 gives 0.
    auto clamp = [](double v) { return int(std::clamp(v + 0.5, 0.0, 255.0)); };
    // At c1 = 156 and c2 = 137 both differences vanish and the pixel is grey: luma 100 gives l =
    // 135.84, which becomes 136 in each channel.
    const double l = 1.3584 * y, cb = 2.2179 * (c1 - 156.0), cr = 1.8215 * (c2 - 137.0);
    return qRgb(clamp(l + cr), clamp(l - 0.194 * cb - 0.509 * cr), clamp(l + cb));
}

TEST_F(PcdFilter, BaseImageMatchesTheLumaAndChromaImageMagickReads)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    // Blocks of one colour, so chroma at half resolution is the same whoever upsamples it.
    QImage seed(768, 512, QImage::Format_RGB32);
    // The blocks form a grid of 12 by 8; red reaches 231, green 210 and blue 240, so each value
    // fits its channel.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 768; ++x)
            seed.setPixel(x, y, qRgb((x / 64) * 21, (y / 64) * 30, ((x / 64 + y / 64) % 4) * 80));
    ASSERT_TRUE(seed.save(dir.filePath("seed.png")));
    ASSERT_TRUE(RunTool("convert", {dir.filePath("seed.png"), dir.filePath("pic.pcd")}));
    // Read back without a colour transform: the channels are the stored luma and chroma.
    ASSERT_TRUE(RunTool("convert", {dir.filePath("pic.pcd"), "-set", "colorspace", "sRGB", "-depth", "8",
                                   "RGB:" + dir.filePath("ycc.raw")}));
    const QByteArray ycc = ReadAll(dir.filePath("ycc.raw"));
    // The raw file has three bytes per pixel and no header, which the index arithmetic in the loop
    // below relies on.
    ASSERT_EQ(ycc.size(), 768 * 512 * 3);
    HGLOBALMEM h = m.LoadFile(dir.filePath("pic.pcd"));
    ASSERT_NE(h, nullptr);
    const auto* info = reinterpret_cast<const DibInfoHeader*>(h->data);
    EXPECT_EQ(info->biBitCount, 24);
    EXPECT_EQ(info->biWidth, 768);
    EXPECT_EQ(info->biHeight, 512);
    const QImage got = TakeDib(h);
    // Counts each differing pixel, while the first five alone are printed, so a wrong formula does
    // not flood the log.
    int mismatches = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 768; ++x) {
            // Keeps the inner 56 by 56 pixels of a block, columns and rows 4 to 59.
            if (x % 64 < 4 || x % 64 > 59 || y % 64 < 4 || y % 64 > 59)
                continue; // block edges, where upsampled chroma blends
            const auto* p = reinterpret_cast<const uint8_t*>(ycc.constData()) + 3 * (y * 768 + x);
            const QRgb want = FromYcc(p[0], p[1], p[2]), have = got.pixel(x, y);
            if (std::abs(qRed(want) - qRed(have)) > 1 || std::abs(qGreen(want) - qGreen(have)) > 1 ||
                std::abs(qBlue(want) - qBlue(have)) > 1)
                if (++mismatches <= 5)
                    ADD_FAILURE() << "at " << x << "," << y << " ycc " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                                  << ": want " << std::hex << want << " have " << have << std::dec;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(PcdFilter, FilesTheLibraryCannotOpenGiveNoImage)
{
    // Longer than the 786432 bytes PcdOpen asks for, so it is the signature comparison that turns
    // this file down.
    QByteArray notPcd(800000, 'x');
    ASSERT_TRUE(WriteAll(dir.filePath("bad.pcd"), notPcd));
    // The reverse case: the signature stands at byte 2048 where it belongs, but 4000 bytes cannot
    // hold the base image.
    QByteArray shortPack(4000, '\0');
    shortPack.replace(2048, 7, "PCD_IPI");
    ASSERT_TRUE(WriteAll(dir.filePath("short.pcd"), shortPack));
    // Nothing creates missing.pcd, so that name covers the failing open.
    for (const char* name : {"bad.pcd", "short.pcd", "missing.pcd"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m.LoadFile(dir.filePath(name)), nullptr);
    }
}

TEST(PcdFilterTable, SlotsAndTexts)
{
    FilterModule m("pcdfilter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".pcd");
    EXPECT_EQ(m.Description(), "Photo CD format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 1);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    // The slot can be called, unlike the null save-format slot above, but it yields no image.
    EXPECT_EQ(m.Table()->LoadImageAtOffset(-1, 0, nullptr), nullptr);
}

}  // namespace
