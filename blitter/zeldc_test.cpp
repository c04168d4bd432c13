#include "blitter.h"

#include <memory>

#include <QSet>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "framework/gdi/dib.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"

namespace {

constexpr fw::COLORREF kMagenta = fw::RGB(255, 0, 255);
constexpr fw::COLORREF kGreen = fw::RGB(0, 160, 0);

// A blitter on a screen of a chosen colour depth.
class ScreenOf : public CZelDC {
public:
    explicit ScreenOf(int depth) : m_depth(depth) {}

protected:
    int ScreenDepth() const override { return m_depth; }

private:
    int m_depth;
};

// 4×3: magenta in the corners, a black pixel at (1,1), the rest shades of blue.
QImage Picture()
{
    QImage img(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, qRgb(10 * x, 20 * y, 200));
    for (QPoint p : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 2), QPoint(3, 2)})
        img.setPixel(p, qRgb(255, 0, 255));
    img.setPixel(1, 1, qRgb(0, 0, 0));
    return img;
}

fw::COLORREF At(const fw::ImageDC& dc, int x, int y)
{
    return fw::FromQColor(QColor(dc.image().pixel(x, y)));
}

// Drawn at (1, 1) on a green 6×5 target: each pixel is the picture's or the background's.
void ExpectDrawn(CZelDC& blit, const std::function<bool(int, int)>& transparent)
{
    fw::ImageDC target(6, 5, kGreen);
    EXPECT_EQ(blit.Draw(&target, 1, 1, 4, 3, 0, 0), 3);
    const QImage pic = Picture();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            const fw::COLORREF want = inside && !transparent(x - 1, y - 1)
                ? fw::FromQColor(QColor(pic.pixel(x - 1, y - 1))) : kGreen;
            EXPECT_EQ(At(target, x, y), want) << x << "," << y;
        }
}

bool Corner(int x, int y)
{
    return (x == 0 || x == 3) && (y == 0 || y == 2);
}

TEST(ZelDC, TransparentColourShowsTheBackground)
{
    CZelDC blit;
    blit.SetColor(kMagenta);
    const QImage pic = Picture();
    ASSERT_EQ(blit.SetBitmap(&pic), 1);
    ExpectDrawn(blit, Corner);

    // Another colour rebuilds the mask; the magenta corners come back as they were.
    blit.SetColor(fw::RGB(0, 0, 0));
    ExpectDrawn(blit, [](int x, int y) { return x == 1 && y == 1; });
    // A colour no pixel has: an opaque rectangle.
    blit.SetColor(fw::RGB(1, 2, 3));
    ExpectDrawn(blit, [](int, int) { return false; });
}

TEST(ZelDC, MaskedDrawOnAPdfPageShowsThePictureInsideTheMaskAndThePageOutside)
{
    // 60 x 40: a red left half, the right half in the transparent colour.
    QImage pic(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            pic.setPixel(x, y, x < 30 ? qRgb(255, 0, 0) : qRgb(255, 0, 255));
    CZelDC blit;
    blit.SetColor(kMagenta);
    ASSERT_EQ(blit.SetBitmap(&pic), 1);
    const std::optional<QImage> page = fw::gditest::PdfPageImage([&](fw::DC& dc) {
        // What the page holds before: green under the left part of the picture, paper elsewhere.
        dc.FillRect(QRect(0, 0, 65, 100), fw::LogBrush::Solid(kGreen));
        blit.Draw(&dc, 20, 20, 60, 40, 0, 0);
    }, 72);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not available";
    auto near = [&](int x, int y, fw::COLORREF c) {
        const QRgb p = page->pixel(x, y);
        return std::abs(qRed(p) - fw::GetRValue(c)) <= 12 && std::abs(qGreen(p) - fw::GetGValue(c)) <= 12 &&
               std::abs(qBlue(p) - fw::GetBValue(c)) <= 12;
    };
    EXPECT_TRUE(near(35, 40, fw::RGB(255, 0, 0))) << "the picture inside the mask";
    EXPECT_TRUE(near(57, 40, kGreen)) << "the page's green through the mask";
    EXPECT_TRUE(near(72, 40, fw::RGB(255, 255, 255))) << "the paper through the mask";
    EXPECT_TRUE(near(10, 40, kGreen)) << "the page beside the picture";
}

TEST(ZelDC, MaskBitmapDecidesAlone)
{
    QImage mask(4, 3, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixel(2, 1, qRgb(0, 0, 0));
    CZelDC blit;
    blit.SetColor(kMagenta);
    // Under the mask's transparent part the image is expected to be white.
    QImage pic = Picture();
    pic.setPixel(2, 1, qRgb(255, 255, 255));
    ASSERT_EQ(blit.SetBitmap(&pic, &mask), 1);
    fw::ImageDC target(6, 5, kGreen);
    blit.Draw(&target, 1, 1, 4, 3, 0, 0);
    EXPECT_EQ(At(target, 3, 2), kGreen);     // the mask's black pixel
    EXPECT_EQ(At(target, 1, 1), kMagenta);   // magenta is drawn: the mask rules
    // A mask of another size cannot be used.
    const QImage small(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(blit.SetBitmap(&pic, &small), 0);
    EXPECT_EQ(blit.Draw(&target, 0, 0, 4, 3, 0, 0), 0);
}

// Logs what a drawing does to its target.
struct Recorder : fw::DC {
    std::vector<std::vector<uint8_t>> comments;
    std::vector<uint32_t> rops;
    std::vector<QImage> sources;
    int Escape(int escape, std::span<const uint8_t> in) override
    {
        if (escape == fw::MFCOMMENT)
            comments.emplace_back(in.begin(), in.end());
        return 1;
    }
    int StretchDIBits(int, int, int, int, int, int, int, int sh, const QImage& src, uint32_t rop) override
    {
        rops.push_back(rop);
        sources.push_back(src);
        return sh;
    }
};

TEST(ZelDC, DrawingIsBracketedByCommentRecords)
{
    CZelDC blit;
    const QImage pic = Picture();
    ASSERT_EQ(blit.SetBitmap(&pic), 1);
    Recorder rec;
    EXPECT_EQ(blit.DrawStretch(&rec, 10, 20, 8, 6, 0, 0, 4, 3), 3);
    ASSERT_EQ(rec.comments.size(), 2u);
    fw::RecordView before(rec.comments[0]), after(rec.comments[1]);
    ASSERT_EQ(before.size(), 22u);
    EXPECT_EQ(before.U32(0), 0xFFFFFFFFu);
    EXPECT_EQ(before.U8(4), 0);
    EXPECT_EQ(before.I32(6), 10);
    EXPECT_EQ(before.I32(10), 20);
    EXPECT_EQ(before.I32(14), 18);
    EXPECT_EQ(before.I32(18), 26);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after.U8(4), 1);
    EXPECT_EQ(rec.rops, (std::vector<uint32_t>{fw::SRCPAINT, fw::SRCAND}));
    // The mask is white where opaque and black where transparent (default colour black).
    EXPECT_EQ(rec.sources[0].pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(rec.sources[0].pixel(2, 1), qRgb(255, 255, 255));
    // The image's transparent pixel turned white.
    EXPECT_EQ(rec.sources[1].pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(rec.sources[1].pixel(2, 1), qRgb(20, 20, 200));
    EXPECT_EQ(CZelDC().Draw(&rec, 0, 0, 1, 1, 0, 0), 0);
}

TEST(ZelDC, FewColourScreensGetReducedImages)
{
    // Flat light grey: exactly a table colour, so no error is carried.
    QImage grey(5, 4, QImage::Format_RGB32);
    grey.fill(qRgb(192, 192, 192));
    // A colour between the 16 colours: diffusion mixes table colours to the same average.
    QImage dark(16, 16, QImage::Format_RGB32);
    dark.fill(qRgb(96, 60, 30));

    ScreenOf s8(8);
    ASSERT_EQ(s8.SetBitmap(&grey), 1);
    auto lay = fw::ParseDib(s8.ImageDib());
    ASSERT_TRUE(lay.has_value());
    EXPECT_EQ(lay->header.bitCount, 8);
    EXPECT_EQ(lay->paletteCount, 256u);
    const fw::RecordView table(s8.ImageDib());
    EXPECT_EQ(table.U32(40 + 4 * 1), 0x00C00000u);   // red 192 (blue, green, red, 0)
    EXPECT_EQ(table.U32(40 + 4 * 4), 0x000000C0u);   // blue 192
    EXPECT_EQ(table.U32(40 + 4 * 8), 0x00C0DCC0u);
    EXPECT_EQ(table.U32(40 + 4 * 255), 0x00FFFFFFu);
    const QImage back8 = fw::DibToImage(s8.ImageDib());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back8.pixelIndex(x, y), back8.pixelIndex(0, 0));

    ScreenOf s4(4);
    ASSERT_EQ(s4.SetBitmap(&dark), 1);
    lay = fw::ParseDib(s4.ImageDib());
    ASSERT_TRUE(lay.has_value());
    EXPECT_EQ(lay->header.bitCount, 4);
    EXPECT_EQ(lay->paletteCount, 16u);
    const QImage back4 = fw::DibToImage(s4.ImageDib());
    double r = 0, g = 0, b = 0;
    QSet<QRgb> used;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb c = back4.pixel(x, y);
            used.insert(c);
            r += qRed(c) / 256.0;
            g += qGreen(c) / 256.0;
            b += qBlue(c) / 256.0;
        }
    EXPECT_GT(used.size(), 1);
    EXPECT_NEAR(r, 96, 8);
    EXPECT_NEAR(g, 60, 8);
    EXPECT_NEAR(b, 30, 8);

    // Transparency survives the reduction: the table's magenta is the transparent index.
    ScreenOf s16(4);
    s16.SetColor(kMagenta);
    const QImage pic = Picture();
    ASSERT_EQ(s16.SetBitmap(&pic), 1);
    fw::ImageDC target(6, 5, kGreen);
    s16.Draw(&target, 1, 1, 4, 3, 0, 0);
    EXPECT_EQ(At(target, 1, 1), kGreen);
    EXPECT_EQ(At(target, 2, 2), fw::RGB(0, 0, 0));

    ScreenOf mono(1);
    EXPECT_EQ(mono.SetBitmap(&grey), 0);
    EXPECT_TRUE(mono.ImageDib().empty());
}

} // namespace
