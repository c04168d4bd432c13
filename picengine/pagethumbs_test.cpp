// Page thumbnails (exact palettes and the octree), and the two-pass shrink with its weights.
#include <gtest/gtest.h>

#include "blitroutines.h"
#include "dibref.h"
#include "enginetest.h"
#include "imgfx.h"
#include "kernels.h"

using namespace enginetest;

namespace {

QImage Rgb888(int w, int h, const std::function<QRgb(int, int)>& colour)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, colour(x, y));
    return img;
}

} // namespace

TEST(PageThumbnails, ExactPalettesInOrderOfFirstOccurrence)
{
    CImgFX fx;
    EXPECT_FALSE(fx.GetPageThumbnail(Rgb888(4, 4, [](int, int) { return qRgb(0, 0, 0); }), 0));

    // White first (top left), then black; 10 pixels wide: pixels 8 and 9 in the high bits of byte 1.
    const QImage page = Rgb888(10, 2, [](int x, int y) { return (x == 8 && y == 0) || x == 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
    const PackedDib bw = fx.GetPageThumbnail(page, 1);
    ASSERT_TRUE(bw);
    EXPECT_EQ(bw.Header()->biBitCount, 1);
    EXPECT_EQ(bw.Header()->biClrUsed, 2u);
    EXPECT_EQ(fw::GetU32(bw.Bytes().data() + 40), 0xFFFFFFu);
    EXPECT_EQ(fw::GetU32(bw.Bytes().data() + 44), 0u);
    const uint8_t* top = bw.Bytes().data() + 48 + 4; // the top row is stored last
    EXPECT_EQ(top[0], 0x10);
    EXPECT_EQ(top[1], 0x80);

    // Exactly 256 colours stay exact at 8 bits; a 257th goes through the octree.
    const QImage c256 = Rgb888(16, 16, [](int x, int y) { return qRgb(x * 16, y * 16, 7); });
    const PackedDib exact = fx.GetPageThumbnail(c256, 1);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact.Header()->biBitCount, 8);
    EXPECT_EQ(MaxDifference(Picture(exact.Bytes()), c256.convertToFormat(QImage::Format_RGB32)), 0);
    EXPECT_EQ(CountThumbnailColors(c256), 8);
    QImage c257 = c256;
    c257.setPixel(0, 0, qRgb(1, 2, 3));
    c257 = c257.copy(0, 0, 16, 16);
    QImage extra(17, 16, QImage::Format_RGB888);
    extra.fill(qRgb(0, 0, 7));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            extra.setPixel(x, y, c256.pixel(x, y));
    extra.setPixel(16, 0, qRgb(250, 1, 1));
    EXPECT_EQ(CountThumbnailColors(extra), 24);
    const PackedDib quantized = fx.GetPageThumbnail(extra, 1);
    ASSERT_TRUE(quantized);
    EXPECT_EQ(quantized.Header()->biBitCount, 8);
    EXPECT_LE(quantized.Header()->biClrUsed, 256u);

    // A smaller page: halved with blocks of one colour.
    const QImage blocks = Rgb888(8, 4, [](int x, int) { return x < 4 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); });
    const PackedDib half = fx.GetPageThumbnail(blocks, 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(half.Header()->biWidth, 4);
    EXPECT_EQ(half.Header()->biHeight, 2);
    EXPECT_EQ(half.Header()->biBitCount, 1);
}

TEST(PageThumbnails, FindOrAddFillsTheLastEntryWhenFull)
{
    uint32_t table[2] = {0, 0};
    EXPECT_EQ(FindOrAddPaletteColor(table, 2, -1, 0x112233), 0);
    EXPECT_EQ(FindOrAddPaletteColor(table, 2, 0, 0x112233), 0);
    EXPECT_EQ(FindOrAddPaletteColor(table, 2, 0, 0x445566), 1);
    EXPECT_EQ(FindOrAddPaletteColor(table, 2, 1, 0x778899), 1);
    EXPECT_EQ(table[1], 0x778899u);
}

TEST(Octree, QuantizesToSixBitLeaves)
{
    // White is (63, 63, 63) in six bits: 252 in the palette.
    const std::vector<uint8_t> white = OctreeQuantize(Rgb888(3, 2, [](int, int) { return qRgb(255, 255, 255); }));
    ASSERT_FALSE(white.empty());
    EXPECT_EQ(fw::GetU32(white.data() + 32), 1u);
    EXPECT_EQ(fw::GetU32(white.data() + 40), StdQuad(252, 252, 252));
    // 4 is 1 in six bits and 0 is 0: they differ in the unused lowest bit and share a leaf.
    const std::vector<uint8_t> close = OctreeQuantize(Rgb888(2, 1, [](int x, int) { return x ? qRgb(4, 4, 4) : qRgb(0, 0, 0); }));
    EXPECT_EQ(fw::GetU32(close.data() + 32), 1u);
    // Many colours: the tree is cut back to at most 256 leaves and every pixel keeps its hue.
    const QImage many = Rgb888(64, 32, [](int x, int y) { return qRgb(x * 4, y * 8, (x * y) % 256); });
    const std::vector<uint8_t> cut = OctreeQuantize(many);
    ASSERT_FALSE(cut.empty());
    const uint32_t used = fw::GetU32(cut.data() + 32);
    EXPECT_TRUE(used == 0 || used <= 256);
    const QImage back = Picture(cut);
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            worst = std::max(worst, std::abs(qRed(back.pixel(x, y)) - qRed(many.pixel(x, y))));
    EXPECT_LE(worst, 64);
}

TEST(Shrink, TriangleWeights)
{
    // Kept width: one contributor of weight 65535.
    const auto same = BuildContributions(4, 4);
    ASSERT_EQ(same.size(), 4u);
    for (const Contribution& c : same) {
        EXPECT_EQ(c.first, c.last);
        EXPECT_EQ(c.weights[0], 65535);
    }
    // Halving: w 2, m 6; output 0 takes source 0 with the largest weight.
    const auto half = BuildContributions(5, 10);
    EXPECT_EQ(half[0].first, 0);
    EXPECT_EQ(half[0].last, 1);
    EXPECT_GT(half[0].weights[0], half[0].weights[1]);
    EXPECT_EQ(half[2].first, 3);
    EXPECT_EQ(half[2].last, 5);
    EXPECT_EQ(half[2].weights[1], 32767); // the centre of 0.25, 0.5, 0.25
}

TEST(Shrink, TwoPassesTo24Bits)
{
    CImgFX fx;
    // The source's own size: a 24-bit copy made by both passes; each pass takes white one step
    // down (255 × 65535 >> 16 = 254, then 253).
    const std::vector<uint8_t> white = Dib(5, 3, 24, {}, [](int, uint8_t* r) { std::fill(r, r + 15, uint8_t(255)); });
    Owned copy(fx.ScaleDIBPtr(white, 5, 3));
    ASSERT_TRUE(copy);
    EXPECT_EQ(Field16(copy.get(), 14), 24);
    EXPECT_EQ(Picture(copy.get()).pixel(4, 2), qRgb(253, 253, 253));
    EXPECT_EQ(fx.ScaleDIBPtr(white, 6, 3), nullptr);
    EXPECT_EQ(fx.ScaleDIBPtr(white, 5, 4), nullptr);
    EXPECT_EQ(fx.ScaleDIBPtr(Dib(4, 4, 16, {}), 2, 2), nullptr);
    // A grey table gives grey; the block holds exactly the new rows.
    std::vector<uint32_t> greys;
    for (int i = 0; i < 256; ++i)
        greys.push_back(StdQuad(i, i, i));
    const std::vector<uint8_t> grey = Dib(8, 8, 8, greys, [](int, uint8_t* r) { std::fill(r, r + 8, uint8_t(200)); });
    Owned small(fx.ScaleDIBPtr(grey, 4, 2));
    ASSERT_TRUE(small);
    EXPECT_EQ(Field32(small.get(), 8), 2u);
    EXPECT_EQ(small.get()->size, 40u + fw::DibStride(4, 24) * 2);
    const QRgb p = Picture(small.get()).pixel(1, 1);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_NEAR(qRed(p), 200, 2); // truncated weights lose up to one step per pass
}
