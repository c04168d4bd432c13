// Drawing pictures: the DIB engines (plain, mirrored, cropped, clipped, tiled, masked, clipped to
// outlines and shapes), the device-bitmap overload and transparent-index drawing, judged against
// ImageMagick's rendering of the same picture, on an image and on a PDF page read back by pdftoppm.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <QTemporaryDir>

#include "dibref.h"
#include "enginetest.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"

using namespace enginetest;
using fw::gditest::PixelAt;

namespace {

constexpr QRgb kTopLeft = qRgb(255, 0, 0), kTopRight = qRgb(0, 160, 0), kBottomLeft = qRgb(0, 0, 255),
               kBottomRight = qRgb(128, 0, 128);
constexpr int kMargin = 20;

// 100 × 50: four coloured quadrants.
QImage Quadrants()
{
    QImage img(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            img.setPixel(x, y, y < 25 ? (x < 50 ? kTopLeft : kTopRight) : (x < 50 ? kBottomLeft : kBottomRight));
    return img;
}

// ImageMagick's picture of `convert <picture> args…` (then a white border of kMargin), or null.
QImage Convert(const QTemporaryDir& dir, const QImage& picture, const QStringList& args, bool border = true)
{
    const QString in = dir.filePath(QStringLiteral("in.png")), out = dir.filePath(QStringLiteral("out.png"));
    picture.save(in);
    QFile::remove(out);
    QStringList all;
    // tile: reads its picture as an argument of its own.
    if (!args.isEmpty() && args.first().startsWith(QStringLiteral("-size")))
        all = args;
    else
        all = QStringList{in} + args;
    if (border)
        all << QStringLiteral("-bordercolor") << QStringLiteral("white") << QStringLiteral("-border")
            << QString::number(kMargin);
    all << out;
    if (Run(QStringLiteral("convert"), all).isNull())
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// `compare -metric AE -fuzz 12%` of two pictures: the number of pixels that differ, −1 on failure.
int CompareAE(const QTemporaryDir& dir, const QImage& a, const QImage& b)
{
    const QString pa = dir.filePath(QStringLiteral("a.png")), pb = dir.filePath(QStringLiteral("b.png"));
    a.save(pa);
    b.save(pb);
    QProcess p;
    p.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                        QStringLiteral("12%"), pa, pb, QStringLiteral("null:")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
        return -1;
    bool ok = false;
    const int n = QString::fromLatin1(p.readAllStandardError()).trimmed().toDouble(&ok);
    return ok ? n : -1;
}

// The bounding box of the pixels that are not white.
QRect InkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The picture covers exactly the pixels it should. (pdftoppm puts a picture's right and bottom
// edges one pixel further out than a fill of the same rectangle.)
void ExpectCoverage(const QImage& got, const QImage& want, bool pdf)
{
    const QRect g = InkBox(got), w = InkBox(want);
    EXPECT_EQ(g.topLeft(), w.topLeft());
    EXPECT_EQ(g.right(), w.right() + (pdf ? 1 : 0));
    EXPECT_EQ(g.bottom(), w.bottom() + (pdf ? 1 : 0));
}

// How many pixels may differ: a few, or a few along every seam where the picture is smoothed
// (enlarged on screen) or blurred (a PDF page stores pictures compressed).
int Allowance(bool seams, int w, int h) { return seams ? 4 * (w + h) : 4; }

struct Surface {
    const char* name;
    bool pdf;
};

// What fn draws on white at (kMargin, kMargin), as a picture of w × h plus the margins.
QImage Draw(bool pdf, int w, int h, const std::function<void(fw::DC&)>& fn)
{
    const int cw = w + 2 * kMargin, ch = h + 2 * kMargin;
    if (!pdf)
        return fw::gditest::Render(cw, ch, fn, 72);
    const auto page = fw::gditest::PdfPageImage(fn, 72);
    return page ? page->copy(0, 0, cw, ch) : QImage();
}

struct PlainCase {
    const char* name;
    tagRECT32 dest;        // relative to the margin
    tagRECT32 crop;        // empty: none
    const tagRECT32* clip; // relative to the margin
    int w, h;              // the drawing's extent
    QStringList convert;
    bool imageOnly = false;
};

} // namespace

TEST(DrawImage, PlainMirroredCroppedClippedAndTiledMatchImageMagick)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("convert")) && HaveProgram(QStringLiteral("compare")), "ImageMagick");
    QTemporaryDir dir;
    const QImage quad = Quadrants();
    Owned image(Handle24(quad));
    const tagRECT32 leftHalf{kMargin, kMargin, kMargin + 50, kMargin + 50};
    const tagRECT32 leftFifty{kMargin, kMargin, kMargin + 50, kMargin + 80};
    // At the picture's own size on both surfaces (a PDF viewer smooths what it enlarges); enlarged
    // on the image only.
    const std::vector<PlainCase> cases = {
        {"plain", {0, 0, 100, 50}, {}, nullptr, 100, 50, {}},
        {"mirrored left to right", {100, 0, 0, 50}, {}, nullptr, 100, 50, {"-flop"}},
        {"mirrored top to bottom", {0, 50, 100, 0}, {}, nullptr, 100, 50, {"-flip"}},
        {"mirrored both ways", {100, 50, 0, 0}, {}, nullptr, 100, 50, {"-flop", "-flip"}},
        {"cropped", {0, 0, 80, 40}, {10000, 20000, 90000, 100000}, nullptr, 80, 40, {"-crop", "80x40+10+10", "+repage"}},
        {"clipped to the left half", {0, 0, 100, 50}, {}, &leftHalf, 100, 50,
         {"-crop", "50x50+0+0", "+repage", "-background", "white", "-extent", "100x50"}},
        {"cropped and mirrored", {80, 0, 0, 40}, {10000, 20000, 90000, 100000}, nullptr, 80, 40,
         {"-crop", "80x40+10+10", "+repage", "-flop"}},
        {"enlarged and mirrored", {200, 0, 0, 100}, {}, nullptr, 200, 100, {"-sample", "200x100!", "-flop"}, true},
        {"enlarged, cropped and clipped", {0, 0, 160, 80}, {10000, 20000, 90000, 100000}, &leftFifty, 160, 80,
         {"-crop", "80x40+10+10", "+repage", "-sample", "160x80!", "-crop", "50x80+0+0", "+repage", "-background",
          "white", "-extent", "160x80"}, true},
    };
    for (const Surface surface : {Surface{"image", false}, Surface{"PDF page", true}})
        for (const PlainCase& c : cases)
            for (const bool second : {false, true}) {
                if (c.imageOnly && surface.pdf)
                    continue;
                SCOPED_TRACE(std::string(c.name) + " on the " + surface.name + (second ? ", second engine" : ""));
                tagIMGEFFECT effect;
                effect.rcCrop = c.crop;
                effect.dwFlags = second ? kEffectBezier : 0;
                const tagRECT32 dest{c.dest.left + kMargin, c.dest.top + kMargin, c.dest.right + kMargin,
                                     c.dest.bottom + kMargin};
                const QImage got = Draw(surface.pdf, c.w, c.h, [&](fw::DC& dc) {
                    CImgFX fx;
                    tagDRAWIMAGE draw;
                    draw.pEffect = &effect;
                    draw.pDC = &dc;
                    draw.hImage = image.get();
                    draw.prcDest = &dest;
                    draw.prcClip = c.clip;
                    fx.DrawImageEx(&draw);
                });
                if (got.isNull() && surface.pdf)
                    GTEST_SKIP() << "pdftoppm is not available";
                const QImage want = Convert(dir, quad, c.convert);
                ASSERT_FALSE(want.isNull());
                ASSERT_EQ(got.size(), want.size());
                const int ae = CompareAE(dir, got, want);
                EXPECT_GE(ae, 0);
                EXPECT_LE(ae, Allowance(surface.pdf || c.imageOnly, c.w, c.h));
                ExpectCoverage(got, want, surface.pdf);
            }
}

TEST(DrawImage, TilesAtScaleOneCoverTheDestinationAndMatchImageMagick)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("convert")) && HaveProgram(QStringLiteral("compare")), "ImageMagick");
    QTemporaryDir dir;
    const QImage quad = Quadrants();
    quad.save(dir.filePath(QStringLiteral("tile.png")));
    const QImage want = Convert(dir, quad, {QStringLiteral("-size"), QStringLiteral("250x120"),
                                            QStringLiteral("tile:") + dir.filePath(QStringLiteral("tile.png"))});
    ASSERT_FALSE(want.isNull());
    Owned image(Handle24(quad));
    for (const Surface surface : {Surface{"image", false}, Surface{"PDF page", true}}) {
        SCOPED_TRACE(surface.name);
        tagIMGEFFECT effect;
        effect.bTile = 1;
        effect.dTileScaleX = effect.dTileScaleY = 1.0;
        const tagRECT32 dest{kMargin, kMargin, kMargin + 250, kMargin + 120};
        const QImage got = Draw(surface.pdf, 250, 120, [&](fw::DC& dc) {
            CImgFX fx;
            tagDRAWIMAGE draw{&effect, &dc, 1, image.get(), nullptr, &dest, nullptr};
            fx.DrawImage(&draw);
        });
        if (got.isNull())
            GTEST_SKIP() << "pdftoppm is not available";
        const int ae = CompareAE(dir, got, want);
        EXPECT_GE(ae, 0);
        EXPECT_LE(ae, Allowance(surface.pdf, 250, 120) * 3);
        ExpectCoverage(got, want, surface.pdf);
    }
}

TEST(DrawImage, TileCountsScalesAndMirroredTiles)
{
    CImgFX fx;
    const QImage quad = Quadrants();
    const auto dib = pic::BytesOf(Owned(Handle24(quad)).get());
    fw::gditest::RecordingDC rec;
    // Scale 0: nothing drawn, 0.
    EXPECT_EQ(fx.TileDIB(&rec, 0, 0, 250, 120, 0, 0, 100, 50, dib, fw::SRCCOPY, 0, 1), 0);
    EXPECT_TRUE(rec.Lines().isEmpty());
    // 3 × 3 tiles, the last column 50 pixels wide and the last row 20 high.
    const QImage tiles = fw::gditest::Render(250, 120, [&](fw::DC& dc) {
        EXPECT_EQ(fx.TileDIB(&dc, 0, 0, 250, 120, 0, 0, 100, 50, dib, fw::SRCCOPY, 1, 1), 1);
    });
    EXPECT_EQ(PixelAt(tiles, 249, 119), fw::COLORREF(0x0000FF)) << "the last tile shows the image's top-left";
    EXPECT_EQ(PixelAt(tiles, 249, 100), fw::COLORREF(0x0000FF));
    EXPECT_EQ(PixelAt(tiles, 199, 99), fw::COLORREF(0x800080));
    // A tiny scale still gives tiles of one pixel.
    const QImage thin = fw::gditest::Render(10, 10, [&](fw::DC& dc) {
        EXPECT_EQ(fx.TileDIB(&dc, 0, 0, 10, 10, 0, 0, 100, 50, dib, fw::SRCCOPY, 0.001, 0.001), 1);
    });
    EXPECT_NE(PixelAt(thin, 5, 5), fw::COLORREF(0xFFFFFF));
    // A negative width tiles the same pixels, each tile mirrored.
    const QImage mirrored = fw::gditest::Render(260, 60, [&](fw::DC& dc) {
        fx.TileDIB(&dc, 255, 5, -250, 50, 0, 0, 100, 50, dib, fw::SRCCOPY, 1, 1);
    });
    for (int y : {0, 30, 59})
        EXPECT_EQ(PixelAt(mirrored, 4, y), fw::COLORREF(0xFFFFFF));
    EXPECT_EQ(PixelAt(mirrored, 254, 10), fw::COLORREF(0x0000FF)) << "the origin tile's first column";
    EXPECT_EQ(PixelAt(mirrored, 255, 10), fw::COLORREF(0xFFFFFF));
    EXPECT_EQ(PixelAt(mirrored, 55, 10), fw::COLORREF(0x00A000)) << "the second tile starts with the image's right edge";
    EXPECT_EQ(PixelAt(mirrored, 54, 10), fw::COLORREF(0x0000FF)) << "the cut tile shows its leading part, mirrored";
    EXPECT_EQ(PixelAt(mirrored, 5, 40), fw::COLORREF(0xFF0000));
}

TEST(DrawImage, NullImagesDrawYellowAndTheContextIsLeftAsFound)
{
    CImgFX fx;
    const tagRECT32 dest{30, 20, 10, 40};
    const QImage img = fw::gditest::Render(50, 50, [&](fw::DC& dc) {
        tagDRAWIMAGE draw;
        draw.pDC = &dc;
        draw.prcDest = &dest;
        fx.DrawImageEx(&draw);
    });
    EXPECT_EQ(PixelAt(img, 10, 20), fw::COLORREF(0x00FFFF));
    EXPECT_EQ(PixelAt(img, 29, 39), fw::COLORREF(0x00FFFF));
    EXPECT_EQ(PixelAt(img, 30, 20), fw::COLORREF(0xFFFFFF));
    const QImage bitmap = fw::gditest::Render(50, 50, [&](fw::DC& dc) { fx.DrawImage(&dc, QImage(), &dest, nullptr, nullptr); });
    EXPECT_EQ(PixelAt(bitmap, 15, 25), fw::COLORREF(0x00FFFF));

    // Every branch gives the context back as it was: the clip, the transform, the modes.
    Owned image(Handle24(Quadrants()));
    const QPoint tri[3] = {{0, 0}, {100, 0}, {0, 50}};
    tagIMGOUTLINE outline{3, tri, {}};
    tagSHAPEPATH path{1, {{0, 0}, {100, 0}, {0, 50}}, {kPathMove, kPathLine, kPathClose}};
    tagDRAWSHAPE shape;
    shape.nKind = kShapeAuto;
    shape.pPath = &path;
    for (int branch = 0; branch < 3; ++branch) {
        SCOPED_TRACE(branch);
        fw::gditest::EnsureGuiApp();
        QImage target(120, 80, QImage::Format_RGB32);
        target.fill(Qt::white);
        fw::PainterDC dc(&target);
        dc.SetStretchBltMode(fw::BLACKONWHITE);
        dc.SetROP2(fw::R2_COPYPEN);
        dc.SetBkMode(fw::OPAQUE);
        dc.IntersectClipRect(0, 0, 110, 70);
        tagIMGEFFECT effect;
        effect.dwFlags = kEffectBezier;
        if (branch == 0)
            effect.pOutline = &outline;
        const tagRECT32 d{100, 0, 0, 50};
        tagDRAWIMAGE draw{&effect, &dc, 1, image.get(), nullptr, &d, nullptr};
        fx.DrawImageEx(&draw, branch == 1 ? &shape : nullptr);
        EXPECT_EQ(dc.GetStretchBltMode(), fw::BLACKONWHITE);
        EXPECT_EQ(dc.GetROP2(), fw::R2_COPYPEN);
        EXPECT_EQ(dc.GetBkMode(), fw::OPAQUE);
        EXPECT_TRUE(dc.GetWorldTransform().isIdentity());
        // The clip is still the rectangle: a fill reaches its corner and no further.
        dc.FillRect(QRect(0, 0, 120, 80), fw::LogBrush::Solid(0));
        EXPECT_EQ(PixelAt(target, 109, 69), fw::COLORREF(0));
        EXPECT_EQ(PixelAt(target, 110, 70), fw::COLORREF(0xFFFFFF));
        EXPECT_EQ(path.Count(), 3) << "the caller's path stays the caller's";
    }
}
