// Picture effects and masks, soft edges, device-bitmap conversions, and what the masks and the
// transparent-index drawing show on a device context.
#include <gtest/gtest.h>

#include "dibref.h"
#include "enginetest.h"
#include "kernels.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "vectorholder.h"

using namespace enginetest;
using fw::gditest::PixelAt;

namespace {

// A 24-bit picture of w × h in one colour (r, g, b), with a different pixel at each marked place.
std::vector<uint8_t> Solid24(int w, int h, int r, int g, int b)
{
    return Dib(w, h, 24, {}, [&](int, uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
        }
    });
}

bool MaskBit(HGLOBALMEM mask, int x, int yFromTop)
{
    const auto d = pic::DibRef::Of(mask);
    return (d->RowFromTop(yFromTop)[x >> 3] >> (7 - (x & 7))) & 1;
}

int Bits(HGLOBALMEM h) { return pic::DibRef::Of(h)->Bits(); }

tagIMGEFFECT NoEffect() { return tagIMGEFFECT{}; }

} // namespace

// The effect functions' gates and working depths, one row per case.
TEST(Effects, GatesAndDepths)
{
    CImgFX fx;
    Owned colour(Handle(Solid24(8, 4, 200, 100, 50)));
    Owned sixteen(Handle(Dib(8, 4, 16, {}, [](int, uint8_t* row) {
        for (int x = 0; x < 8; ++x)
            fw::PutU16(row + 2 * x, 0x7C00); // red in 5-5-5
    })));
    struct Row {
        const char* name;
        HGLOBALMEM image;
        bool extended;
        std::function<void(tagIMGEFFECT&)> set;
        int bits; // 0: no result
    };
    const std::vector<Row> rows = {
        {"all zero", colour.get(), false, [](tagIMGEFFECT&) {}, 0},
        {"all zero, extended", colour.get(), true, [](tagIMGEFFECT&) {}, 0},
        {"grey alone", colour.get(), false, [](tagIMGEFFECT& e) { e.nColorMode = kColorModeGray; }, 8},
        {"grey with brightness", colour.get(), false,
         [](tagIMGEFFECT& e) { e.nColorMode = kColorModeGray, e.nBright = 20; }, 8},
        {"grey with contrast", colour.get(), false,
         [](tagIMGEFFECT& e) { e.nColorMode = kColorModeGray, e.nContrast = 20; }, 24},
        {"transparent colour only", colour.get(), false, [](tagIMGEFFECT& e) { e.crTransparent = 0xFF00FF; }, 0},
        {"transparent colour only, extended", colour.get(), true,
         [](tagIMGEFFECT& e) { e.crTransparent = 0xFF00FF; }, 24},
        {"semi-transparent only", colour.get(), false, [](tagIMGEFFECT& e) { e.bSemiTransparent = 1; }, 24},
        {"16 bits with brightness only", sixteen.get(), false, [](tagIMGEFFECT& e) { e.nBright = 30; }, 24},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tagIMGEFFECT e = NoEffect();
        r.set(e);
        const auto before = pic::BytesOf(r.image);
        Owned out(r.extended ? fx.GetEffectDIBEx(r.image, &e) : fx.GetEffectDIB(r.image, &e));
        EXPECT_EQ(pic::BytesOf(r.image), before) << "the caller's picture is never changed";
        if (!r.bits) {
            EXPECT_FALSE(out);
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_NE(out.get(), r.image);
        EXPECT_EQ(Bits(out.get()), r.bits);
    }
    // A copy that only carries the transparent colour is the picture, unchanged.
    tagIMGEFFECT e = NoEffect();
    e.crTransparent = 0xFF00FF;
    Owned copy(fx.GetEffectDIBEx(colour.get(), &e));
    EXPECT_EQ(pic::BytesOf(copy.get()), pic::BytesOf(colour.get()));
    // Brightness on the widened 16-bit picture reached its red.
    e = NoEffect();
    e.nBright = 30;
    Owned bright(fx.GetEffectDIB(sixteen.get(), &e));
    EXPECT_EQ(qRed(Picture(bright.get()).pixel(0, 0)), 255);
    EXPECT_GT(qGreen(Picture(bright.get()).pixel(0, 0)), 0);
}

TEST(Effects, InvertTablesPixelsAndVectorPictures)
{
    CImgFX fx;
    // 1 bit: the table stays, every pixel bit flips.
    Owned mono(Handle(Dib(8, 2, 1, {0x000000, 0xFFFFFF}, [](int y, uint8_t* row) { row[0] = y ? 0xF0 : 0x0F; })));
    tagIMGEFFECT e = NoEffect();
    e.bInvert = 1;
    Owned inv(fx.GetEffectDIB(mono.get(), &e));
    ASSERT_TRUE(inv);
    const auto d = pic::DibRef::Of(inv.get());
    EXPECT_EQ(d->Color(0), 0x000000u);
    EXPECT_EQ(d->Color(1), 0xFFFFFFu);
    EXPECT_EQ(d->StoredRow(0)[0], 0xF0);
    EXPECT_EQ(d->StoredRow(1)[0], 0x0F);
    // 8 bits: the table is inverted, the indexes kept.
    Owned eight(Handle(Dib(2, 1, 8, {0x102030, 0xFFFFFF}, [](int, uint8_t* row) { row[0] = 0, row[1] = 1; })));
    Owned inv8(fx.GetEffectDIB(eight.get(), &e));
    EXPECT_EQ(pic::DibRef::Of(inv8.get())->Color(0), 0xEFDFCFu);
    EXPECT_EQ(pic::DibRef::Of(inv8.get())->StoredRow(0)[1], 1);

    // A vector picture: colour modes and sharpness do nothing; inversion gives a new holder whose
    // metafile plays inverted.
    fw::EmfRecorder rec(QRect(0, 0, 2000, 1000));
    rec.FillRect(QRect(0, 0, 80, 40), fw::LogBrush::Solid(0x0000FF));
    Owned vector(pic::MakeHolder(rec.Finish()));
    for (auto set : {+[](tagIMGEFFECT& x) { x.nColorMode = kColorModeGray; }, +[](tagIMGEFFECT& x) { x.nSharp = 3; }}) {
        tagIMGEFFECT only = NoEffect();
        set(only);
        EXPECT_EQ(fx.GetEffectDIB(vector.get(), &only), nullptr);
    }
    Owned invVec(fx.GetEffectDIB(vector.get(), &e));
    ASSERT_TRUE(invVec);
    EXPECT_NE(invVec.get(), vector.get());
    auto drawn = [&](HGLOBALMEM h) {
        return fw::gditest::Render(40, 20, [&](fw::DC& dc) {
            const tagRECT32 dest{0, 0, 40, 20};
            fx.DrawImage(&dc, h, &dest, nullptr, nullptr);
        });
    };
    EXPECT_EQ(PixelAt(drawn(vector.get()), 20, 10), fw::COLORREF(0x0000FF));
    EXPECT_EQ(PixelAt(drawn(invVec.get()), 20, 10), fw::COLORREF(0xFFFF00));
}

TEST(SoftEdges, FeatherWidthsAndEdgeCases)
{
    tagIMGEFFECT e = NoEffect();
    e.nSoftEdge = 100;
    Owned pic(Handle(Solid24(200, 100, 0, 0, 0)));
    ASSERT_EQ(SoftenImageEdges(pic.get(), &e, 0), 1);
    const QImage img = Picture(pic.get());
    // wx = 100, wy = 50: the borders white. Column 99 moves 1/100 of the way to white in the
    // horizontal pass (0 + MulDiv(255, 1, 100) = 3); the vertical pass then moves row 50 by
    // d = 50 − 49 = 1 of 50 (3 + MulDiv(252, 1, 50) = 8) and row 0 all the way.
    EXPECT_EQ(qRed(img.pixel(0, 50)), 255);
    EXPECT_EQ(qRed(img.pixel(199, 50)), 255);
    EXPECT_EQ(qRed(img.pixel(99, 0)), 255);
    EXPECT_EQ(qRed(img.pixel(99, 50)), 8);
    EXPECT_EQ(qRed(img.pixel(100, 50)), 8);
    // Column 50, row 25: 128 across (d = 50 of 100), then 128 + MulDiv(127, 25, 50) = 192.
    EXPECT_EQ(qRed(img.pixel(50, 25)), 192);

    // Not 24 bits: left alone, 0. Width 0: nothing changes. An outline in an empty frame:
    // nothing changes.
    Owned grey(Handle(Dib(4, 4, 8, {})));
    EXPECT_EQ(SoftenImageEdges(grey.get(), &e, 0), 0);
    const auto small = Solid24(10, 10, 10, 20, 30);
    Owned tiny(Handle(small));
    tagIMGEFFECT narrow = NoEffect();
    narrow.nSoftEdge = 1;
    EXPECT_EQ(SoftenImageEdges(tiny.get(), &narrow, 0), 1);
    EXPECT_EQ(pic::BytesOf(tiny.get()), small);
    const QPoint tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    tagIMGOUTLINE outline{3, tri, {}};
    tagIMGEFFECT framed = e;
    framed.pOutline = &outline;
    framed.rcFrame = tagRECT32{5, 5, 5, 5};
    EXPECT_EQ(SoftenImageEdges(tiny.get(), &framed, 0), 1);
    EXPECT_EQ(pic::BytesOf(tiny.get()), small);

    // An outline with many separate runs on one row (more than thirty): every run is feathered.
    std::vector<QPoint> teeth;
    std::vector<int32_t> counts;
    for (int i = 0; i < 40; ++i) {
        teeth.insert(teeth.end(), {{i * 5, 0}, {i * 5 + 3, 0}, {i * 5 + 3, 20}, {i * 5, 20}});
        counts.push_back(4);
    }
    tagIMGOUTLINE comb{40, teeth, counts};
    tagIMGEFFECT combed = NoEffect();
    combed.nSoftEdge = 100;
    combed.pOutline = &comb;
    combed.bOutlineInPixels = 1;
    combed.crTransparent = 0x00FF00;
    Owned wide(Handle(Solid24(200, 20, 0, 0, 0)));
    ASSERT_EQ(SoftenImageEdges(wide.get(), &combed, 0), 1);
    const QImage teethImg = Picture(wide.get());
    EXPECT_EQ(teethImg.pixel(4, 10) & 0xFFFFFF, 0x00FF00u) << "outside the outline: the outside colour";
    EXPECT_EQ(teethImg.pixel(199, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(qRed(teethImg.pixel(195, 10)), 255) << "the last tooth's edge is feathered too";
}

// Masks: the transparent colour by its match mask, the 50 % screen, and what they show drawn.
TEST(Masks, TransparentColourAndScreen)
{
    CImgFX fx;
    // Reference picture: (250, 3, 240) on the left half, (10, 200, 10) on the right.
    const auto refBytes = Dib(16, 4, 24, {}, [](int, uint8_t* row) {
        for (int x = 0; x < 16; ++x) {
            const bool left = x < 8;
            row[3 * x] = left ? 240 : 10;
            row[3 * x + 1] = left ? 3 : 200;
            row[3 * x + 2] = left ? 250 : 10;
        }
    });
    Owned reference(Handle(refBytes));
    struct Row {
        int matchMask;
        bool dropped;
    } rows[] = {{0xE0, true}, {0, true}, {0xFF, false}, {0xFC, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.matchMask);
        tagIMGEFFECTEX e = NoEffect();
        e.crTransparent = 0xFF00FF; // RGB(255, 0, 255)
        e.nMatchMask = r.matchMask;
        Owned image(Handle(refBytes));
        Owned mask(fx.GetMaskDIBEx(image.get(), reference.get(), &e));
        ASSERT_TRUE(mask);
        EXPECT_EQ(Bits(mask.get()), 1);
        EXPECT_EQ(MaskBit(mask.get(), 2, 1), !r.dropped);
        EXPECT_TRUE(MaskBit(mask.get(), 12, 1));
        if (r.dropped) {
            EXPECT_EQ(Picture(image.get()).pixel(2, 1) & 0xFFFFFF, 0xFFFFFFu) << "the masked pixels turn white";
        }
    }
    // Drawn with its mask on green paper: the transparent pixels show the paper.
    tagIMGEFFECTEX e = NoEffect();
    e.crTransparent = 0xFF00FF;
    Owned image(Handle(refBytes));
    Owned mask(fx.GetMaskDIBEx(image.get(), reference.get(), &e));
    const QImage shown = fw::gditest::Render(16, 4, [&](fw::DC& dc) {
        dc.FillRect(QRect(0, 0, 16, 4), fw::LogBrush::Solid(0x00FF00));
        const tagRECT32 dest{0, 0, 16, 4};
        tagDRAWIMAGE draw{nullptr, &dc, 1, image.get(), mask.get(), &dest, nullptr};
        fx.DrawImage(&draw);
    });
    EXPECT_EQ(PixelAt(shown, 3, 2), fw::COLORREF(0x00FF00));
    EXPECT_EQ(PixelAt(shown, 12, 2), fw::COLORREF(0x0AC80A));

    // The 50 % screen: a checkerboard of picture and paper.
    tagIMGEFFECT semi = NoEffect();
    semi.bSemiTransparent = 1;
    Owned blue(Handle(Solid24(8, 8, 0, 0, 255)));
    Owned screen(fx.GetMaskDIB(blue.get(), &semi));
    ASSERT_TRUE(screen);
    const QImage checker = fw::gditest::Render(8, 8, [&](fw::DC& dc) {
        dc.FillRect(QRect(0, 0, 8, 8), fw::LogBrush::Solid(0x00FF00));
        const tagRECT32 dest{0, 0, 8, 8};
        tagDRAWIMAGE draw{nullptr, &dc, 1, blue.get(), screen.get(), &dest, nullptr};
        fx.DrawImage(&draw);
    });
    // The device-bitmap overload with the screen and no outline shows the same kind of board.
    QImage bitmap(8, 8, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 0, 255));
    tagIMGEFFECT semiBitmap = semi;
    const QImage checkerDdb = fw::gditest::Render(8, 8, [&](fw::DC& dc) {
        dc.FillRect(QRect(0, 0, 8, 8), fw::LogBrush::Solid(0x00FF00));
        const tagRECT32 dest{0, 0, 8, 8};
        tagDRAWIMAGE draw{&semiBitmap, &dc, 1, nullptr, nullptr, &dest, nullptr};
        fx.DrawImage(&dc, bitmap, &dest, nullptr, &draw);
    });
    for (const QImage* board : {&checker, &checkerDdb}) {
        int picture = 0, paper = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 7; ++x) {
                const fw::COLORREF a = PixelAt(*board, x, y), b = PixelAt(*board, x + 1, y);
                EXPECT_NE(a, b) << x << "," << y << " neighbours differ";
                picture += a == 0xFF0000;
                paper += a == 0x00FF00;
            }
        EXPECT_EQ(picture + paper, 56);
        EXPECT_EQ(picture, 28);
    }
}

TEST(TransparentIndex, BackgroundAtTheIndexAndTheTableUnchanged)
{
    CImgFX fx;
    struct Row {
        int bits;
        std::vector<uint32_t> table;
        uint32_t index;
        bool transparentShows;
    };
    // Pixels of index 1 on the left half, 0 on the right, in every depth.
    const std::vector<Row> rows = {
        {8, {0x0000FF, 0xFF0000}, 1, true},
        {4, {0x0000FF, 0xFF0000}, 1, true},
        {1, {0x0000FF, 0xFF0000}, 1, true},
        {8, {0x0000FF, 0xFF0000}, 0xFFFFFFFF, false},
        {8, {0x0000FF, 0xFF0000}, 200, false}, // past the table: nothing is transparent
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, index " << r.index);
        const auto bytes = Dib(8, 2, r.bits, r.table, [&](int, uint8_t* row) {
            for (int x = 0; x < 8; ++x) {
                const int v = x < 4 ? 1 : 0;
                if (r.bits == 8)
                    row[x] = uint8_t(v);
                else if (r.bits == 4)
                    row[x / 2] |= uint8_t(v << (x % 2 ? 0 : 4));
                else
                    row[0] |= uint8_t(v << (7 - x));
            }
        });
        Owned image(Handle(bytes));
        const QImage shown = fw::gditest::Render(8, 2, [&](fw::DC& dc) {
            dc.FillRect(QRect(0, 0, 8, 2), fw::LogBrush::Solid(0x00FF00));
            const tagRECT32 dest{0, 0, 8, 2};
            fx.DrawTransparentImage(&dc, &dest, image.get(), r.index);
        });
        EXPECT_EQ(PixelAt(shown, 1, 1), r.transparentShows ? fw::COLORREF(0x00FF00) : fw::COLORREF(0x0000FF));
        EXPECT_EQ(PixelAt(shown, 6, 1), fw::COLORREF(0xFF0000));
        EXPECT_EQ(pic::BytesOf(image.get()), bytes) << "the caller's colour table is unchanged";
    }
    // A 24-bit picture is drawn opaque.
    Owned colour(Handle(Solid24(4, 4, 9, 9, 9)));
    const QImage opaque = fw::gditest::Render(4, 4, [&](fw::DC& dc) {
        const tagRECT32 dest{0, 0, 4, 4};
        fx.DrawTransparentImage(&dc, &dest, colour.get(), 0);
    });
    EXPECT_EQ(PixelAt(opaque, 2, 2), fw::COLORREF(0x090909));
}

TEST(DeviceBitmaps, DibsOfBitmapsAtDepthsAndResolutions)
{
    QImage bitmap(16, 4, QImage::Format_RGB32);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            bitmap.setPixel(x, y, qRgb(x * 16, 255 - x * 16, 40));
    Owned at300(CImgFX::DIBFromBitmap(bitmap, 24, false, 300));
    ASSERT_TRUE(at300);
    EXPECT_EQ(Field32(at300.get(), 24), 11811u);
    EXPECT_EQ(Field32(at300.get(), 28), 11811u);
    Owned grey(CImgFX::DIBFromBitmap(bitmap, 8, true, 0));
    ASSERT_TRUE(grey);
    EXPECT_EQ(Bits(grey.get()), 8);
    const auto g = pic::DibRef::Of(grey.get());
    for (int i = 0; i < 256; i += 51)
        EXPECT_EQ(g->Color(i), uint32_t(i | i << 8 | i << 16)) << "a grey ramp";
    Owned plain(CImgFX::DIBFromBitmap(bitmap, 32, false, 0));
    EXPECT_EQ(Bits(plain.get()), 24);
    EXPECT_EQ(CImgFX::DIBFromBitmap(bitmap, 2, false, 0), nullptr);
    Owned mono(CImgFX::DIBFromBitmap(bitmap, 1, false, 96));
    EXPECT_EQ(Bits(mono.get()), 1);
    EXPECT_EQ(Field32(mono.get(), 24), 3780u);
}

namespace {

// The display's depth as a test sets it, put back at the end of the scope.
class ScopedDisplayDepth {
public:
    explicit ScopedDisplayDepth(int depth) { CImgFX::SetDeviceColorForTesting(depth); }
    ~ScopedDisplayDepth() { CImgFX::SetDeviceColorForTesting(0); }
    ScopedDisplayDepth(const ScopedDisplayDepth&) = delete;
    ScopedDisplayDepth& operator=(const ScopedDisplayDepth&) = delete;
};

} // namespace

namespace {

// An image context that reports a palette display's depth.
class PaletteDisplayDC : public fw::ImageDC {
public:
    explicit PaletteDisplayDC(int bits) : ImageDC(16, 16), m_bits(bits) {}
    int GetDeviceCaps(int index) const override
    {
        return index == fw::BITSPIXEL ? m_bits : index == fw::PLANES ? 1 : ImageDC::GetDeviceCaps(index);
    }

private:
    int m_bits;
};

} // namespace

TEST(Palettes, SwatchesOnPaletteDisplaysHoldOneColourEverywhere)
{
    CImgFX fx;
    for (const int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        PaletteDisplayDC dc(bits);
        const QImage swatch = fx.GetColorBitmap(&dc, 0x0000FF);
        ASSERT_EQ(swatch.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(swatch.pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;
        EXPECT_TRUE(fx.DrawColorBitmap(&dc, tagRECT32{2, 2, 14, 14}, 0x0000FF));
        EXPECT_EQ(fw::gditest::PixelAt(dc.image(), 3, 13), fw::COLORREF(0x0000FF));
        EXPECT_EQ(fw::gditest::PixelAt(dc.image(), 14, 14), fw::COLORREF(0xFFFFFF));
    }
}

TEST(Palettes, TheCachedPaletteAndPaletteDisplays)
{
    {
        ScopedDisplayDepth depth(24);
        CImgFX fx;
        const ZelPalette* p = fx.GetGoodPalette(0);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->stock);
        EXPECT_EQ(fx.GetGoodPalette(8), p) << "the cache ignores the depth asked for";
        fx.OnChangeSysColor();
        const ZelPalette* built = fx.GetGoodPalette(8);
        EXPECT_FALSE(built->stock);
        EXPECT_EQ(built->version, 0x300);
        EXPECT_EQ(built->entries.size(), 256u);
        // True colour: no palette-relative colours, no swatches, no reduction for the display.
        EXPECT_EQ(fx.GetPaletteColor(0x0000FF), 0x0000FFu);
        fw::ImageDC dc(8, 8);
        EXPECT_TRUE(fx.GetColorBitmap(&dc, 0x0000FF).isNull());
        EXPECT_FALSE(fx.DrawColorBitmap(&dc, tagRECT32{0, 0, 8, 8}, 0x0000FF));
        Owned colour(Handle(Solid24(4, 4, 1, 2, 3)));
        EXPECT_EQ(fx.MakeDisplayableDIB(colour.get()), nullptr);
        // A 4-bit picture becomes a device bitmap through a 24-bit copy: its colours are kept.
        Owned four(Handle(Dib(2, 1, 4, {0x0000FF, 0x00FF00}, [](int, uint8_t* row) { row[0] = 0x01; })));
        const QImage bmp = fx.GetGoodBitmap(four.get());
        ASSERT_FALSE(bmp.isNull());
        EXPECT_EQ(bmp.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(bmp.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    }
    {
        ScopedDisplayDepth depth(8);
        CImgFX fx;
        // Pure red: the first pure red entry of the standard table; a colour far from every
        // entry comes back as it was.
        const COLORREF32 red = fx.GetPaletteColor(0x0000FF);
        EXPECT_EQ(red & 0xFF000000u, 0x01000000u);
        EXPECT_EQ(StandardTable256()[red & 0xFF], StdQuad(255, 0, 0));
        for (uint32_t i = 0; i < (red & 0xFF); ++i)
            EXPECT_NE(StandardTable256()[i], StdQuad(255, 0, 0));
        Owned colour(Handle(Solid24(4, 4, 200, 10, 10)));
        Owned shown(fx.MakeDisplayableDIB(colour.get()));
        ASSERT_TRUE(shown);
        EXPECT_EQ(Bits(shown.get()), 8);
    }
}

TEST(DeviceBitmaps, DrawnWithAMaskOrAnOutline)
{
    CImgFX fx;
    QImage bitmap(20, 10, QImage::Format_RGB32);
    bitmap.fill(qRgb(255, 0, 0));
    // The mask: white (drawn) on the left half, black (the paper shows) on the right.
    QImage mask(20, 10, QImage::Format_Mono);
    mask.setColorCount(2);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            mask.setPixel(x, y, x < 10 ? 1 : 0);
    const tagRECT32 dest{0, 0, 40, 20};
    tagDRAWIMAGE draw;
    draw.pMaskBitmap = &mask;
    const QImage masked = fw::gditest::Render(40, 20, [&](fw::DC& dc) {
        dc.FillRect(QRect(0, 0, 40, 20), fw::LogBrush::Solid(0x00FF00));
        draw.pDC = &dc;
        fx.DrawImage(&dc, bitmap, &dest, nullptr, &draw);
    });
    // The mask goes down with OR and the picture with AND: where the mask is white the picture
    // shows; where it is black the paper is ANDed with the picture (the engine's masks come with
    // those pixels turned white, so the paper shows; this red picture leaves green black).
    EXPECT_EQ(PixelAt(masked, 5, 10), fw::COLORREF(0x0000FF));
    EXPECT_EQ(PixelAt(masked, 35, 10), fw::COLORREF(0x000000));
    // An outline: the picture inside the triangle, the paper outside.
    const QPoint tri[3] = {{0, 0}, {40, 0}, {0, 20}};
    tagIMGOUTLINE outline{3, tri, {}};
    tagIMGEFFECT e;
    e.pOutline = &outline;
    tagDRAWIMAGE withOutline;
    withOutline.pEffect = &e;
    const QImage clipped = fw::gditest::Render(40, 20, [&](fw::DC& dc) {
        dc.FillRect(QRect(0, 0, 40, 20), fw::LogBrush::Solid(0x00FF00));
        withOutline.pDC = &dc;
        fx.DrawImage(&dc, bitmap, &dest, nullptr, &withOutline);
    });
    EXPECT_EQ(PixelAt(clipped, 5, 3), fw::COLORREF(0x0000FF));
    EXPECT_EQ(PixelAt(clipped, 35, 17), fw::COLORREF(0x00FF00));
    // Into a classic metafile the outline case writes its comment records around the XOR passes.
    fw::WmfRecorder rec;
    withOutline.pDC = &rec;
    fx.DrawImage(&rec, bitmap, &dest, nullptr, &withOutline);
    int comments = 0;
    fw::WalkWmfRecords(rec.Finish(), [&](uint16_t fn, fw::RecordView r) {
        comments += fn == 0x0626 && r.U16(6) == 15;
        return true;
    });
    EXPECT_EQ(comments, 6) << "begin, XOR begins and ends twice, end";
}
