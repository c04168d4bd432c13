// Colour reduction and depth conversion: the colour-mode statics, depth changes, 16- and 32-bit
// pixels to 24 bits, and the colour-cache mapping.
#include <set>

#include <gtest/gtest.h>

#include "dibref.h"
#include "enginetest.h"
#include "imgfx.h"
#include "kernels.h"

using namespace enginetest;

namespace {

// A 24-bit DIB handle whose pixel (x, stored row y) is colour(x, y) = (r, g, b).
HGLOBALMEM Rgb(int w, int h, const std::function<std::tuple<int, int, int>(int, int)>& colour)
{
    // Pixel bytes are stored as blue, green, red, so the tuple is written in reverse.
    return Handle(Dib(w, h, 24, {}, [&](int y, uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            const auto [r, g, b] = colour(x, y);
            row[3 * x] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
        }
    }));
}

// The handle must be a DIB that DibRef accepts, as the view is used unchecked. The row is a stored
// row, not one counted from the top.
int Index(HGLOBALMEM h, int x, int storedRow)
{
    const auto d = pic::DibRef::Of(h);
    return d->Index(d->StoredRow(storedRow), x);
}

} // namespace

TEST(ColourModes, OrderedDitherWalksTheTableByColumn)
{
    // Grey 150 at column 1, row 0 meets threshold 192 (black); at column 0, row 1 it meets 128
    // (white). Grey 3 at (0, 0) stays black under the table's 4.
    Owned src(Rgb(2, 2, [](int x, int y) {
        // Pixel (1, 1) is 255, above every threshold, so it is white whichever way the table is
        // indexed; the two 150s are what tell columns from rows.
        const int g = (x == 0 && y == 0) ? 3 : (x == 1 && y == 1) ? 255 : 150;
        return std::tuple{g, g, g};
    }));
    Owned bw(CImgFX::BayerMono(src.get()));
    ASSERT_TRUE(bw);
    EXPECT_EQ(Index(bw.get(), 0, 0), 0);
    EXPECT_EQ(Index(bw.get(), 1, 0), 0);
    EXPECT_EQ(Index(bw.get(), 0, 1), 1);
    EXPECT_EQ(Index(bw.get(), 1, 1), 1);
    // A zero colour count stands for the full two-entry table, whose second entry at byte 44 is
    // white.
    EXPECT_EQ(Field32(bw.get(), 32), 0u);
    EXPECT_EQ(Field32(bw.get(), 44), 0xFFFFFFu);

    // The first halftone threshold is 136, so these two greys sit on either side of the strict
    // comparison.
    Owned ht137(Rgb(1, 1, [](int, int) { return std::tuple{137, 137, 137}; }));
    Owned ht136(Rgb(1, 1, [](int, int) { return std::tuple{136, 136, 136}; }));
    Owned a(CImgFX::HalfToneMono(ht137.get())), b(CImgFX::HalfToneMono(ht136.get()));
    EXPECT_EQ(Index(a.get(), 0, 0), 1);
    EXPECT_EQ(Index(b.get(), 0, 0), 0);

    // White at column 1 (threshold 192) lacks the intensity bit: entry 7; an odd width fills only
    // the high nibble of the last byte.
    Owned white(Rgb(3, 1, [](int, int) { return std::tuple{255, 255, 255}; }));
    Owned colour(CImgFX::BayerColor(white.get()));
    ASSERT_TRUE(colour);
    EXPECT_EQ(Index(colour.get(), 0, 0), 15);
    EXPECT_EQ(Index(colour.get(), 1, 0), 7);
    EXPECT_EQ(pic::DibRef::Of(colour.get())->StoredRow(0)[1] & 0x0F, 0);
    EXPECT_EQ(Field32(colour.get(), 40 + 4 * 8), 0u);          // entry 8 is black
    EXPECT_EQ(Field32(colour.get(), 40 + 4 * 7), StdQuad(128, 128, 128));

    // Sources already at or below the target depth are refused: 1 bit for the mono modes, 4 bits
    // for the 16-colour ones.
    Owned mono(Handle(Dib(8, 1, 1, {0, 0xFFFFFF})));
    EXPECT_EQ(CImgFX::BayerMono(mono.get()), nullptr);
    Owned four(Handle(Dib(8, 1, 4, std::vector<uint32_t>(16, 0))));
    EXPECT_EQ(CImgFX::BayerColor(four.get()), nullptr);
}

// The share of white pixels has to match the grey: level 64 should give about 257 of 1024.
TEST(ColourModes, ErrorDiffusionKeepsTheGreyLevel)
{
    for (int level : {0, 64, 128, 255}) {
        Owned src(Rgb(32, 32, [&](int, int) { return std::tuple{level, level, level}; }));
        Owned bw(CImgFX::DiffusionMono(src.get()));
        ASSERT_TRUE(bw);
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                white += Index(bw.get(), x, y);
        // Some slack is needed because shares past the picture's edges and division remainders are
        // lost; 0.04 allows about 41 pixels.
        EXPECT_NEAR(white / 1024.0, level / 255.0, 0.04) << level;
    }
}

// Row 0 starts at 200, which takes entry 4 (blue 128) and leaves 72. The next pixel is 200 + 18 =
// 218, again entry 4, and leaves 90. The third is 200 + 9 + 22 = 231, above 220, so it takes entry
// 12 (blue 255). Red and green have no error and stay off.
TEST(ColourModes, BlueDiffusesIntoTwoEntries)
{
    Owned src(Rgb(9, 6, [](int, int) { return std::tuple{0, 0, 200}; }));
    Owned out(CImgFX::DiffusionColor(src.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(Index(out.get(), 0, 0), 4);
    std::set<int> seen;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            seen.insert(Index(out.get(), x, y));
    EXPECT_EQ(seen, (std::set<int>{4, 12}));
}

TEST(ColourModes, GreyAndTheFixedPalette)
{
    std::vector<uint32_t> table(16, 0);
    table[5] = StdQuad(200, 100, 50);
    // The high nibble is the left pixel, so pixel 0 uses entry 5 and pixel 1 entry 0.
    Owned src4(Handle(Dib(2, 1, 4, table, [](int, uint8_t* r) { r[0] = 0x50; })));
    Owned grey(CImgFX::ColorToGray(src4.get()));
    ASSERT_TRUE(grey);
    EXPECT_EQ(Field16(grey.get(), 14), 8);
    // 7500 + 700 + 7600 = 15800, and 15800 >> 7 is 123.
    EXPECT_EQ(Index(grey.get(), 0, 0), (75 * 100 + 14 * 50 + 38 * 200) >> 7);
    EXPECT_EQ(Field32(grey.get(), 40 + 4 * 77), StdQuad(77, 77, 77));
    Owned mono(Handle(Dib(8, 1, 1, {0, 0xFFFFFF})));
    EXPECT_EQ(CImgFX::ColorToGray(mono.get()), nullptr);

    Owned red(Rgb(5, 3, [](int, int) { return std::tuple{255, 0, 0}; }));
    Owned cut(CImgFX::MedianCutColor(red.get()));
    ASSERT_TRUE(cut);
    // Pure red is in the fixed palette exactly, so no error builds up and even the last pixel
    // keeps 0xE0.
    EXPECT_EQ(Index(cut.get(), 4, 2), 0xE0);
    // Entry 37 has one step in each channel, which checks the rounding of both the sevenths and
    // the thirds.
    EXPECT_EQ(Field32(cut.get(), 40 + 4 * 37), StdQuad(36, 36, 85));
    EXPECT_EQ(Field32(cut.get(), 40 + 4 * 255), StdQuad(255, 255, 255));
    Owned eight(Handle(Dib(2, 1, 8, std::vector<uint32_t>(256, 0))));
    EXPECT_EQ(CImgFX::MedianCutColor(eight.get()), nullptr);
}

TEST(ColourModes, PopularityPalette)
{
    struct Case {
        const char* name;
        int w, h;
    };
    // One colour over 65536 pixels and more: its count must not wrap.
    for (const Case& c : {Case{"256 x 256", 256, 256}, Case{"300 x 300", 300, 300}}) {
        SCOPED_TRACE(c.name);
        Owned src(Rgb(c.w, c.h, [](int, int) { return std::tuple{128, 64, 32}; }));
        Owned out(CImgFX::PopularityColor(src.get()));
        ASSERT_TRUE(out);
        const QImage img = Picture(out.get());
        EXPECT_EQ(img.pixel(0, 0), qRgb(128, 64, 32));
        EXPECT_EQ(img.pixel(c.w - 1, c.h - 1), qRgb(128, 64, 32));
    }
    // Few colours: the rest of the palette is bin 4095.
    Owned two(Rgb(4, 2, [](int x, int) { return x < 3 ? std::tuple{16, 32, 48} : std::tuple{255, 255, 255}; }));
    Owned out(CImgFX::PopularityColor(two.get()));
    ASSERT_TRUE(out);
    // Entry 0 is black although no pixel is; the picture's most frequent colour, with six of the
    // eight pixels, comes next.
    EXPECT_EQ(Field32(out.get(), 40), 0u);
    EXPECT_EQ(Field32(out.get(), 44), StdQuad(16, 32, 48));
    EXPECT_EQ(Field32(out.get(), 40 + 4 * 255), StdQuad(240, 240, 240));
    // A 24-bit DIB carrying a colour table: pixels are read after it.
    Owned tabled(Handle(Dib(2, 1, 24, {0x123456, 0x654321}, [](int, uint8_t* r) {
        const uint8_t px[6] = {0, 0, 224, 0, 0, 224};
        std::copy(px, px + 6, r);
    })));
    Owned fromTabled(CImgFX::PopularityColor(tabled.get()));
    ASSERT_TRUE(fromTabled);
    EXPECT_EQ(Picture(fromTabled.get()).pixel(1, 0), qRgb(224, 0, 0));
    Owned eight(Handle(Dib(2, 1, 8, std::vector<uint32_t>(256, 0))));
    EXPECT_EQ(CImgFX::PopularityColor(eight.get()), nullptr);
}

TEST(DepthChanges, ChangeDibColourAndPromotion)
{
    CImgFX fx;
    Owned rgb(Rgb(6, 2, [](int x, int) { return std::tuple{40 * x, 255 - 40 * x, 90}; }));
    // 2 bits is below the source depth but is not one of the reductions offered; 24 is the depth
    // the source already has.
    EXPECT_EQ(CImgFX::ChangeDIBColor(rgb.get(), 2), nullptr);
    EXPECT_EQ(CImgFX::ChangeDIBColor(rgb.get(), 24), nullptr);
    Owned to4(CImgFX::ChangeDIBColor(rgb.get(), 4));
    ASSERT_TRUE(to4);
    EXPECT_EQ(Field16(to4.get(), 14), 4);
    // Grey 192 here shows that the standard reduction's palette is used: entry 7 of the dithering
    // palette would be 128.
    EXPECT_EQ(Field32(to4.get(), 40 + 4 * 7), StdQuad(192, 192, 192));
    Owned to1(CImgFX::ChangeDIBColor(rgb.get(), 1));
    ASSERT_TRUE(to1);
    EXPECT_EQ(Field16(to1.get(), 14), 1);
    // All entries have the same colour, so the expected pixel does not depend on the stored index.
    Owned eight(Handle(Dib(2, 1, 8, std::vector<uint32_t>(256, StdQuad(1, 2, 3)))));
    Owned up(CImgFX::ChangeDIBColor(eight.get(), 24));
    ASSERT_TRUE(up);
    EXPECT_EQ(Picture(up.get()).pixel(0, 0), qRgb(1, 2, 3));
    // A header size of 12 is refused by DibRef, so the call ends before any promotion is tried.
    std::vector<uint8_t> core = Dib(2, 1, 8, std::vector<uint32_t>(256, 0));
    fw::PutU32(core.data(), 12);
    Owned coreHandle(Handle(core));
    EXPECT_EQ(CImgFX::ChangeDIBColor(coreHandle.get(), 24), nullptr);
    EXPECT_EQ(fx.Promote24(nullptr), nullptr);
    // Promoting to the depth the source already has gives null.
    EXPECT_EQ(fx.Promote8(eight.get()), nullptr);
    Owned p8(fx.Promote8(to4.get()));
    ASSERT_TRUE(p8);
    EXPECT_EQ(Field16(p8.get(), 14), 8);
}

TEST(DepthChanges, SixteenAndThirtyTwoBitsToTwentyFour)
{
    // 0x7FFF without masks is 5-5-5 white; both conversions read it alike.
    const std::vector<uint8_t> plain = Dib(1, 1, 16, {}, [](int, uint8_t* r) { fw::PutU16(r, 0x7FFF); });
    Owned akk(AkkConvert2TrueColor(plain));
    ASSERT_TRUE(akk);
    // Five bits are shifted up without filling the low ones, so full scale is 31 << 3 = 248 and
    // not 255.
    EXPECT_EQ(Picture(akk.get()).pixel(0, 0), qRgb(248, 248, 248));
    Owned plainHandle(Handle(plain));
    Owned to24(ConvertTo24BitDIB(plainHandle.get()));
    ASSERT_TRUE(to24);
    EXPECT_EQ(Picture(to24.get()).pixel(0, 0), qRgb(248, 248, 248));

    // 5-6-5 bit fields: the masks say where each channel is; the result is plain 24-bit.
    const std::vector<uint8_t> fields =
        Dib(2, 1, 16, {}, [](int, uint8_t* r) { fw::PutU16(r, 0xF800); fw::PutU16(r + 2, 0x07E0); }, 3, {0xF800, 0x07E0, 0x001F});
    Owned fieldsHandle(Handle(fields));
    Owned wide(ConvertTo24BitDIB(fieldsHandle.get()));
    ASSERT_TRUE(wide);
    EXPECT_EQ(Picture(wide.get()).pixel(0, 0), qRgb(248, 0, 0));
    EXPECT_EQ(Picture(wide.get()).pixel(1, 0), qRgb(0, 252, 0));
    // The result must not keep the bit-field marker, as it has no masks; the source's header has
    // to stay as it was.
    EXPECT_EQ(Field32(wide.get(), 16), 0u);
    EXPECT_EQ(Field32(fieldsHandle.get(), 16), 3u);

    const std::vector<uint8_t> thirtyTwo = Dib(1, 1, 32, {}, [](int, uint8_t* r) { r[0] = 1; r[1] = 2; r[2] = 3; r[3] = 4; });
    Owned t(AkkConvert2TrueColor(thirtyTwo));
    // The fourth byte, 4, must leave no trace.
    EXPECT_EQ(Picture(t.get()).pixel(0, 0), qRgb(3, 2, 1));
    // A 24-bit source is refused by both conversions.
    EXPECT_EQ(AkkConvert2TrueColor(Dib(1, 1, 24, {})), nullptr);
    Owned already(Handle(Dib(1, 1, 24, {})));
    EXPECT_EQ(ConvertTo24BitDIB(already.get()), nullptr);
}

TEST(DepthChanges, PaletteMappingThroughTheCache)
{
    // In blue, green, red order the bytes are a blue, a green and a red pixel, the last one at 250
    // to need a nearest match.
    const std::vector<uint8_t> src = Dib(3, 1, 24, {}, [](int, uint8_t* r) {
        const uint8_t px[9] = {255, 0, 0, 0, 255, 0, 0, 0, 250};
        std::copy(px, px + 9, r);
    });
    std::vector<uint8_t> dst = Dib(3, 1, 4, std::vector<uint32_t>(StandardTable16().begin(), StandardTable16().end()));
    auto cache = std::make_unique<ColorCache>();
    // Without this fill, whatever the cells hold would be taken for answers already found.
    cache->cells.fill(ColorCache::kUnsearched);
    ASSERT_TRUE(MapDIBToPalette(src, dst, *cache));
    const auto d = pic::DibRef::Of(dst);
    EXPECT_EQ(d->StoredRow(0)[0], (9 << 4) | 10);
    EXPECT_EQ(d->StoredRow(0)[1], 12 << 4); // an odd row ends with a half byte
    // The last pixel's answer must be left in its cell for later pixels of similar colour.
    EXPECT_EQ(cache->cells[size_t(ColorCache::Cell(250, 0, 0))], 12);
}
