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

// Four different colours, so a flip on either axis shows. The checks below use COLORREF values,
// whose bytes run the other way round: red is 0x0000FF, green 0x00A000, blue 0xFF0000 and purple
// 0x800080.
constexpr QRgb kTopLeft = qRgb(255, 0, 0), kTopRight = qRgb(0, 160, 0), kBottomLeft = qRgb(0, 0, 255),
               kBottomRight = qRgb(128, 0, 128);
// White space around the drawing, so that a picture one pixel too far out shows up as ink in the
// margin.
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
    // Removed first so that a run that writes nothing cannot hand back the previous case's
    // picture.
    QFile::remove(out);
    QStringList all;
    // tile: reads its picture as an argument of its own.
    if (!args.isEmpty() && args.first().startsWith(QStringLiteral("-size")))
        all = args;
    else
        all = QStringList{in} + args;
    // The border puts the expected picture at (kMargin, kMargin), where the engine draws, and
    // gives both images the same size.
    if (border)
        all << QStringLiteral("-bordercolor") << QStringLiteral("white") << QStringLiteral("-border")
            << QString::number(kMargin);
    all << out;
    if (Run(QStringLiteral("convert"), all).isNull())
        return QImage();
    // One pixel format for comparing, whatever depth the PNG was written with.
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
    // compare exits with 0 for equal pictures and 1 for different ones; both carry a usable count.
    // Anything higher is an error, and so is a run that takes longer than 30 seconds.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
        return -1;
    bool ok = false;
    // The metric is printed on standard error. Reading it as a double also accepts a large count
    // written with an exponent.
    const int n = QString::fromLatin1(p.readAllStandardError()).trimmed().toDouble(&ok);
    return ok ? n : -1;
}

// The bounding box of the pixels that are not white.
QRect InkBox(const QImage& img)
{
    // Starts as an empty rectangle and grows by one pixel at a time, so a white image gives back
    // an empty box. Alpha is masked off before the comparison.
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
    // The pixel count tolerates differences along edges and seams; the boxes do not, so a picture
    // shifted by one pixel fails here even if the count lets it pass.
    const QRect g = InkBox(got), w = InkBox(want);
    EXPECT_EQ(g.topLeft(), w.topLeft());
    EXPECT_EQ(g.right(), w.right() + (pdf ? 1 : 0));
    EXPECT_EQ(g.bottom(), w.bottom() + (pdf ? 1 : 0));
}

// How many pixels may differ: a few, or a few along every seam where the picture is smoothed
// (enlarged on screen) or blurred (a PDF page stores pictures compressed).
int Allowance(bool seams, int w, int h) { return seams ? 4 * (w + h) : 4; }

// Where a case is drawn: pdf picks the route in Draw and the tolerances in the checks.
struct Surface {
    const char* name;
    bool pdf;
};

// What fn draws on white at (kMargin, kMargin), as a picture of w × h plus the margins.
QImage Draw(bool pdf, int w, int h, const std::function<void(fw::DC&)>& fn)
{
    const int cw = w + 2 * kMargin, ch = h + 2 * kMargin;
    // Both routes use the same resolution, so one set of coordinates serves both.
    if (!pdf)
        return fw::gditest::Render(cw, ch, fn, 72);
    const auto page = fw::gditest::PdfPageImage(fn, 72);
    // The page is larger than the drawing, so it is cut to the size the image route gives. A null
    // picture means the page could not be rendered, and the tests then skip.
    return page ? page->copy(0, 0, cw, ch) : QImage();
}

// One drawing and the ImageMagick arguments that should give the same picture. The drawing gets
// kMargin added to dest, while clip is passed on unchanged.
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

// Each case is drawn by both engines on both surfaces and compared with ImageMagick. The crop
// {10000, 20000, 90000, 100000} of the 100 × 50 picture is columns 10 to 90 and rows 10 to 50, the
// same as 80x40+10+10.
TEST(DrawImage, PlainMirroredCroppedClippedAndTiledMatchImageMagick)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("convert")) && HaveProgram(QStringLiteral("compare")), "ImageMagick");
    QTemporaryDir dir;
    const QImage quad = Quadrants();
    Owned image(Handle24(quad));
    // Contains kMargin already. Columns 20 to 70 of a destination from 20 to 120 are its left
    // half, so source columns 0 to 50 remain.
    const tagRECT32 leftHalf{kMargin, kMargin, kMargin + 50, kMargin + 50};
    // For the enlarged case: 50 of 160 columns over a crop 80 wide show 80 × 0.3125 = 25 source
    // columns. ImageMagick gets there by enlarging first and cutting 50 columns afterwards.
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
                // This flag is what chooses the engine: DrawImageEx hands an effect without it to
                // DrawImage.
                effect.dwFlags = second ? kEffectBezier : 0;
                // Adding the margin to each edge keeps reversed edges reversed, so {100, 0, 0, 50}
                // becomes {120, 20, 20, 70} and is still mirrored.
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
                // Skips for a missing page alone; a null picture on the image surface goes on and
                // fails at the size check.
                if (got.isNull() && surface.pdf)
                    GTEST_SKIP() << "pdftoppm is not available";
                const QImage want = Convert(dir, quad, c.convert);
                ASSERT_FALSE(want.isNull());
                ASSERT_EQ(got.size(), want.size());
                const int ae = CompareAE(dir, got, want);
                // CompareAE reports failure as −1, which would otherwise pass the upper limit
                // below.
                EXPECT_GE(ae, 0);
                // The plain cases may differ in 4 pixels on the image. On the page a 100 × 50
                // drawing may differ in 4 × 150 = 600, and the 200 × 100 enlargement on the image
                // in 4 × 300 = 1200.
                EXPECT_LE(ae, Allowance(surface.pdf || c.imageOnly, c.w, c.h));
                ExpectCoverage(got, want, surface.pdf);
            }
}

// 250 × 120 is no multiple of 100 × 50, so the last column and the last row are cut and the
// leading part of the picture has to show there.
TEST(DrawImage, TilesAtScaleOneCoverTheDestinationAndMatchImageMagick)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("convert")) && HaveProgram(QStringLiteral("compare")), "ImageMagick");
    QTemporaryDir dir;
    const QImage quad = Quadrants();
    // The tile: reader takes its picture from a file name, so the quadrants are saved under a name
    // that Convert does not overwrite.
    quad.save(dir.filePath(QStringLiteral("tile.png")));
    const QImage want = Convert(dir, quad, {QStringLiteral("-size"), QStringLiteral("250x120"),
                                            QStringLiteral("tile:") + dir.filePath(QStringLiteral("tile.png"))});
    ASSERT_FALSE(want.isNull());
    Owned image(Handle24(quad));
    for (const Surface surface : {Surface{"image", false}, Surface{"PDF page", true}}) {
        SCOPED_TRACE(surface.name);
        tagIMGEFFECT effect;
        effect.bTile = 1;
        // Both scales must be set: zero would make TileDIB refuse, and the picture would be
        // stretched once over the whole destination.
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
        // Tiles meet along several seams, hence three times the usual allowance: 12 pixels on the
        // image and 3 × 4 × 370 = 4440 on the page.
        EXPECT_LE(ae, Allowance(surface.pdf, 250, 120) * 3);
        ExpectCoverage(got, want, surface.pdf);
    }
}

TEST(DrawImage, TileCountsScalesAndMirroredTiles)
{
    CImgFX fx;
    const QImage quad = Quadrants();
    // BytesOf returns a vector of its own, so the bytes remain after the temporary Owned is gone
    // at the end of this statement.
    const auto dib = pic::BytesOf(Owned(Handle24(quad)).get());
    fw::gditest::RecordingDC rec;
    // Scale 0: nothing drawn, 0.
    EXPECT_EQ(fx.TileDIB(&rec, 0, 0, 250, 120, 0, 0, 100, 50, dib, fw::SRCCOPY, 0, 1), 0);
    // The refusal has to come before any drawing, because the caller goes on to stretch the
    // picture into the same context.
    EXPECT_TRUE(rec.Lines().isEmpty());
    // 3 × 3 tiles, the last column 50 pixels wide and the last row 20 high.
    const QImage tiles = fw::gditest::Render(250, 120, [&](fw::DC& dc) {
        EXPECT_EQ(fx.TileDIB(&dc, 0, 0, 250, 120, 0, 0, 100, 50, dib, fw::SRCCOPY, 1, 1), 1);
    });
    // Column 249 is column 49 of the third tile and row 119 is row 19 of the third row, so source
    // pixel (49, 19) shows, which is red.
    EXPECT_EQ(PixelAt(tiles, 249, 119), fw::COLORREF(0x0000FF)) << "the last tile shows the image's top-left";
    EXPECT_EQ(PixelAt(tiles, 249, 100), fw::COLORREF(0x0000FF));
    // Last pixel of the middle tile, source pixel (99, 49): a whole tile reaches the bottom-right
    // quadrant.
    EXPECT_EQ(PixelAt(tiles, 199, 99), fw::COLORREF(0x800080));
    // A tiny scale still gives tiles of one pixel.
    const QImage thin = fw::gditest::Render(10, 10, [&](fw::DC& dc) {
        // 100 × 0.001 cuts down to 0 and is raised to 1, giving 10 × 10 tiles of one pixel.
        // Without the lower limit the tiling would not advance.
        EXPECT_EQ(fx.TileDIB(&dc, 0, 0, 10, 10, 0, 0, 100, 50, dib, fw::SRCCOPY, 0.001, 0.001), 1);
    });
    EXPECT_NE(PixelAt(thin, 5, 5), fw::COLORREF(0xFFFFFF));
    // A negative width tiles the same pixels, each tile mirrored.
    const QImage mirrored = fw::gditest::Render(260, 60, [&](fw::DC& dc) {
        // Starts at 255 and runs left over columns 5 to 254. The tiles cover 155 to 254, then 55
        // to 154, then the cut one 5 to 54.
        fx.TileDIB(&dc, 255, 5, -250, 50, 0, 0, 100, 50, dib, fw::SRCCOPY, 1, 1);
    });
    for (int y : {0, 30, 59})
        EXPECT_EQ(PixelAt(mirrored, 4, y), fw::COLORREF(0xFFFFFF));
    EXPECT_EQ(PixelAt(mirrored, 254, 10), fw::COLORREF(0x0000FF)) << "the origin tile's first column";
    EXPECT_EQ(PixelAt(mirrored, 255, 10), fw::COLORREF(0xFFFFFF));
    EXPECT_EQ(PixelAt(mirrored, 55, 10), fw::COLORREF(0x00A000)) << "the second tile starts with the image's right edge";
    EXPECT_EQ(PixelAt(mirrored, 54, 10), fw::COLORREF(0x0000FF)) << "the cut tile shows its leading part, mirrored";
    // The far end of the cut tile: column 5 shows source column 49 and row 40 shows source row 35,
    // in the blue quadrant.
    EXPECT_EQ(PixelAt(mirrored, 5, 40), fw::COLORREF(0xFF0000));
}

TEST(DrawImage, NullImagesDrawYellowAndTheContextIsLeftAsFound)
{
    CImgFX fx;
    // The edges are reversed from left to right, so the yellow fill must order them itself to
    // cover columns 10 to 29.
    const tagRECT32 dest{30, 20, 10, 40};
    const QImage img = fw::gditest::Render(50, 50, [&](fw::DC& dc) {
        tagDRAWIMAGE draw;
        draw.pDC = &dc;
        draw.prcDest = &dest;
        fx.DrawImageEx(&draw);
    });
    EXPECT_EQ(PixelAt(img, 10, 20), fw::COLORREF(0x00FFFF));
    EXPECT_EQ(PixelAt(img, 29, 39), fw::COLORREF(0x00FFFF));
    // Right edges are exclusive: column 30 keeps the paper's white.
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
    // 0 draws through the outline, 1 through the shape's path and 2 plainly, since each branch
    // changes a different part of the context's state.
    for (int branch = 0; branch < 3; ++branch) {
        SCOPED_TRACE(branch);
        fw::gditest::EnsureGuiApp();
        QImage target(120, 80, QImage::Format_RGB32);
        target.fill(Qt::white);
        fw::PainterDC dc(&target);
        // These modes differ from the ones the engine sets while it draws, so a mode left behind
        // is noticed.
        dc.SetStretchBltMode(fw::BLACKONWHITE);
        dc.SetROP2(fw::R2_COPYPEN);
        dc.SetBkMode(fw::OPAQUE);
        // Smaller than the 120 × 80 target, so that a lost or widened clip can be seen on the
        // pixels afterwards.
        dc.IntersectClipRect(0, 0, 110, 70);
        tagIMGEFFECT effect;
        // Needed for branch 1: the first engine ignores auto-shape paths and would not reach the
        // path clip.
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
        // The black fill asks for the whole target, so how far it reaches is the clip that is in
        // force: 110 × 70 puts (109, 69) inside and (110, 70) outside.
        EXPECT_EQ(PixelAt(target, 109, 69), fw::COLORREF(0));
        EXPECT_EQ(PixelAt(target, 110, 70), fw::COLORREF(0xFFFFFF));
        EXPECT_EQ(path.Count(), 3) << "the caller's path stays the caller's";
    }
}

// ---- Outlines ----

namespace {

// The shape holds just a pointer, so the path passed in must outlive it.
tagDRAWSHAPE AutoShape(tagSHAPEPATH* path)
{
    tagDRAWSHAPE shape;
    shape.nKind = kShapeAuto;
    shape.pPath = path;
    return shape;
}

// The path's elements as text: "M x y", "L x y", "C x y x y x y".
std::string Elements(const QPainterPath& path)
{
    std::string out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        // Qt stores a cubic as one curve element followed by two data elements. The data elements
        // get no letter, so their coordinates run on behind the C.
        const char* kind = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : "";
        out += (*kind ? std::string(out.empty() ? "" : " ") + kind : std::string()) + " " + std::to_string(int(e.x)) +
               " " + std::to_string(int(e.y));
    }
    return out;
}

} // namespace

// MakeOutline is called again and again with the same index and path, as ShapePath does, and both
// the result and the index are checked after each call.
TEST(Outlines, AutoShapePathsOneFigurePerCall)
{
    struct Row {
        const char* name;
        tagSHAPEPATH path;
        std::vector<std::pair<int, int>> calls; // (result, index after the call)
        std::string elements;
    };
    // The result is 1 once the points have run out. A figure that ends on a close point returns 0
    // with index at the end, and the call after it returns 1 and adds nothing. Without close
    // points, the call that takes the last figure returns 1 itself.
    const std::vector<Row> rows = {
        {"square with a close point",
         {1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {kPathMove, kPathLine, kPathLine, kPathClose}},
         {{0, 4}, {1, 4}},
         "M 0 0 L 100 0 L 100 100 L 0 100 L 0 0"},
        // Bézier points are cubic segments from the start point (not a curve through them).
        {"Bézier figure",
         {1, {{0, 0}, {30, -40}, {70, -40}, {100, 0}, {100, 0}}, {kPathMove, kPathBezier, kPathBezier, kPathBezier, kPathClose}},
         {{0, 5}},
         "M 0 0 C 30 -40 70 -40 100 0 L 0 0"},
        {"two figures without close points",
         {1, {{0, 0}, {10, 0}, {10, 10}, {50, 50}, {60, 50}, {60, 60}},
          {kPathMove, kPathLine, kPathLine, kPathMove, kPathLine, kPathLine}},
         {{0, 3}, {1, 6}},
         "M 0 0 L 10 0 L 10 10 M 50 50 L 60 50 L 60 60"},
        // A control point equal to its neighbour is kept, so the groups of three stay whole.
        {"a repeated control point",
         {1, {{0, 0}, {0, 0}, {70, -40}, {100, 0}, {100, 0}, {50, 50}, {0, 0}, {0, 0}},
          {kPathMove, kPathBezier, kPathBezier, kPathBezier, kPathBezier, kPathBezier, kPathBezier, kPathClose}},
         {{0, 8}},
         "M 0 0 C 0 0 70 -40 100 0 C 100 0 50 50 0 0"},
    };
    // Each row is copied because the shape takes a pointer to a path that can be changed, and the
    // rows are const.
    for (Row r : rows) {
        SCOPED_TRACE(r.name);
        const tagDRAWSHAPE shape = AutoShape(&r.path);
        QPainterPath path;
        // Carried from call to call: it is how the next figure is found.
        int index = 0;
        for (const auto& [result, after] : r.calls) {
            EXPECT_EQ(CImgFX::MakeOutline(nullptr, path, index, &shape), result);
            EXPECT_EQ(index, after);
        }
        EXPECT_EQ(Elements(path), r.elements);
    }
}

TEST(Outlines, PolygonBezierAndAutoShapeOutlinesClipOnAnImageAndAPdfPage)
{
    const QImage quad = Quadrants();
    Owned image(Handle24(quad));
    // A triangle: the upper-left half of the destination (0, 0)–(200, 100).
    const QPoint triangle[3] = {{20, 20}, {220, 20}, {20, 120}};
    tagIMGOUTLINE polygon{3, triangle, {}};
    // A Bézier lens over the top half of the destination: start, three points, back to start.
    const QPoint lens[7] = {{20, 70}, {80, -10}, {160, -10}, {220, 70}, {160, 150}, {80, 150}, {20, 70}};
    // Seven points are a start and two groups of three. The last point equals the first, so the
    // closing line has no length.
    tagIMGOUTLINE bezier{7, lens, {}};
    tagSHAPEPATH path{1, {{20, 20}, {220, 20}, {20, 120}}, {kPathMove, kPathLine, kPathClose}};
    const tagDRAWSHAPE shape = AutoShape(&path);
    struct Row {
        const char* name;
        const tagIMGOUTLINE* outline;
        uint32_t flags;
        const tagDRAWSHAPE* shape;
        QPoint inside, outside;
    };
    // For the triangle a point lies inside while x/200 + y/100 is below 1, measured from its
    // corner: (40, 30) gives 0.1 + 0.1 and (200, 110) gives 0.9 + 0.9. The upper curve of the lens
    // peaks at y = 10 in the middle and is still well below (30, 25) near its left end.
    const Row rows[] = {
        {"polygon", &polygon, 0, nullptr, {40, 30}, {200, 110}},
        {"Bézier", &bezier, kEffectBezier, nullptr, {100, 60}, {30, 25}},
        {"auto-shape path", nullptr, kEffectBezier, &shape, {40, 30}, {200, 110}},
    };
    for (const bool pdf : {false, true})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (pdf ? " on a PDF page" : " on an image"));
            tagIMGEFFECT effect;
            effect.pOutline = r.outline;
            // Without the flag the polygon runs through the first engine; the other two rows need
            // the second one to be read as curves or as a path.
            effect.dwFlags = r.flags;
            const tagRECT32 dest{kMargin, kMargin, kMargin + 200, kMargin + 100};
            const QImage got = Draw(pdf, 200, 100, [&](fw::DC& dc) {
                CImgFX fx;
                tagDRAWIMAGE draw{&effect, &dc, 1, image.get(), nullptr, &dest, nullptr};
                fx.DrawImageEx(&draw, r.shape);
            });
            if (got.isNull())
                GTEST_SKIP() << "pdftoppm is not available";
            // A tolerance of 23 in each channel, because pictures on a PDF page are stored
            // compressed and their colours shift a little.
            auto near = [](fw::COLORREF a, QRgb b) {
                return std::abs(int(fw::GetRValue(a)) - qRed(b)) < 24 && std::abs(int(fw::GetGValue(a)) - qGreen(b)) < 24 &&
                       std::abs(int(fw::GetBValue(a)) - qBlue(b)) < 24;
            };
            const QPoint in = r.inside, out = r.outside;
            // The destination is twice the picture's size, so the margin is taken off and the rest
            // halved: (40, 30) is compared with source pixel (10, 5).
            EXPECT_TRUE(near(PixelAt(got, in.x(), in.y()), quad.pixel((in.x() - kMargin) / 2, (in.y() - kMargin) / 2)));
            EXPECT_TRUE(near(PixelAt(got, out.x(), out.y()), qRgb(255, 255, 255)));
            EXPECT_EQ(path.Count(), 3);
        }
}

// Checks the order of the records, which a picture of the result would not reveal, and then plays
// the metafile to check the result too.
TEST(Outlines, InAClassicMetafileTheXorPassesAndEscapesComeInOrderAndPlayInside)
{
    const QImage quad = Quadrants();
    Owned image(Handle24(quad));
    const QPoint triangle[3] = {{0, 0}, {200, 0}, {0, 100}};
    tagIMGOUTLINE polygon{3, triangle, {}};
    tagIMGEFFECT effect;
    effect.pOutline = &polygon;
    // This type of context is what sends an outline to MetafileOutline instead of the path clip.
    fw::WmfRecorder rec;
    const tagRECT32 dest{0, 0, 200, 100};
    tagDRAWIMAGE draw{&effect, &rec, 1, image.get(), nullptr, &dest, nullptr};
    CImgFX().DrawImage(&draw);
    const std::vector<uint8_t> wmf = rec.Finish();

    // The escapes and the drawing records between them, as text.
    QStringList seq;
    ASSERT_TRUE(fw::WalkWmfRecords(wmf, [&](uint16_t function, fw::RecordView r) {
        // In an escape record the escape number is at byte 6, the length of its data at byte 8 and
        // the data from byte 10.
        if (function == 0x0626) {
            const int escape = r.U16(6), n = r.U16(8);
            QString s = QStringLiteral("esc %1").arg(escape);
            if (escape == 15) {
                const QByteArray data(reinterpret_cast<const char*>(r.data() + 10), n);
                // The markers are told apart by content: the fifth byte for the XOR pair, the
                // 22-byte length for the comment with the rectangle, and again the fifth byte, 0
                // or 1, for begin and end.
                s = data.startsWith("TNPP") ? QStringLiteral("xor %1").arg(data.at(4) == 6 ? "begins" : "ends")
                    : data.size() == 22       ? QStringLiteral("begin with rectangle")
                    : data.at(4) == 0         ? QStringLiteral("begin")
                                              : QStringLiteral("end");
            } else if (n == 2) {
                // Two bytes of data are the argument written by Escape16, so it is printed as
                // well; the path escapes have no data or 26 bytes and appear as a bare number.
                s += QStringLiteral(" %1").arg(r.U16(10));
            }
            seq << s;
        } else if (function == 0x0B41 || function == 0x0F43) {
            seq << QStringLiteral("picture");
        } else if (function == 0x0324 || function == 0x0538) {
            seq << QStringLiteral("outline");
        }
        // Goes on to the next record; the list has to cover the whole metafile.
        return true;
    }));
    // The outline appears twice: first between escapes 4096 and 4098 as the path, then as the
    // black fill between the two XOR passes. Moving the fill outside the passes would leave black
    // or unclipped pixels.
    EXPECT_EQ(seq.join(QStringLiteral(", ")).toStdString(),
              "begin with rectangle, begin, esc 38 1, xor begins, picture, xor ends, esc 38 0, "
              "esc 4097 0, esc 4096, outline, esc 4098, esc 4097 2, esc 38 1, esc 38 0, esc 38 1, outline, esc 38 0, "
              "xor begins, picture, xor ends, esc 4097 1, end");

    // The framework's player shows the picture only inside the outline.
    const QImage played = fw::gditest::Render(200, 100, [&](fw::DC& dc) {
        // Coloured paper, because the XOR passes have to bring back whatever was there before and
        // not just white.
        dc.FillRect(QRect(0, 0, 200, 100), fw::LogBrush::Solid(0x00FFFF));
        fw::PlayWmf(dc, wmf, QRect(0, 0, 200, 100));
    });
    // 20/200 + 10/100 = 0.2, inside the triangle, and source pixel (10, 5) is red.
    EXPECT_EQ(PixelAt(played, 20, 10), fw::COLORREF(0x0000FF)) << "inside: the picture";
    EXPECT_EQ(PixelAt(played, 180, 90), fw::COLORREF(0x00FFFF)) << "outside: the paper";
}

TEST(Outlines, DrawingObjectShapesClipThePicture)
{
    Owned image(Handle24(Quadrants()));
    struct Row {
        const char* name;
        int kind;
        bool rotated;
        bool clipsCorner;
    };
    // Kind 1 gives no clip path, so the picture fills its rectangle and the corner is covered; the
    // other kinds must leave the corner white.
    const Row rows[] = {
        {"ellipse", kShapeEllipse, false, true},
        {"pie", kShapePie, false, true},
        {"rounded rectangle", kShapeRoundRect, false, true},
        {"rectangle: no clip", 1, false, false},
        {"turned ellipse", kShapeEllipse, true, true},
    };
    for (const Row& r : rows)
        for (const bool second : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (second ? ", second engine" : ""));
            tagDRAWSHAPE shape;
            shape.nKind = r.kind;
            shape.boxB = tagSHAPEBOX{1, 0, 0, 200, 100};
            shape.fPieStart = 0;
            // A full turn makes the pie as large as the whole ellipse, so the same test points
            // serve for both.
            shape.fPieSweep = 360;
            shape.nRadiusX = shape.nRadiusY = 30;
            shape.nRight = 200;
            shape.nBottom = 100;
            shape.bRotated = r.rotated;
            // The 200 × 100 ellipse turned a quarter about (100, 50) spans columns 50 to 150 and
            // runs past the top and bottom of the picture.
            shape.dAngle = 90;
            shape.rcFrame = tagRECT32{0, 0, 200, 100};
            tagIMGEFFECT effect;
            // Unlike auto-shape paths, these shapes must clip in both engines.
            effect.dwFlags = second ? kEffectBezier : 0;
            const tagRECT32 dest{200, 0, 0, 100}; // mirrored: the shape branch mirrors too
            const QImage got = fw::gditest::Render(200, 100, [&](fw::DC& dc) {
                tagDRAWIMAGE draw{&effect, &dc, 1, image.get(), nullptr, &dest, nullptr};
                CImgFX().DrawImageEx(&draw, &shape);
            });
            // True on both sides for a clipped white corner, false on both for a covered one, so
            // one check serves each row.
            EXPECT_EQ(PixelAt(got, 1, 1) == 0xFFFFFF, r.clipsCorner);
            // Column 60 from the left is 140 from the mirrored start, source column 70 or so, and
            // row 30 is source row 15: the green quadrant. The point lies inside each shape, the
            // turned ellipse included.
            EXPECT_EQ(PixelAt(got, 60, 30), fw::COLORREF(0x00A000)) << "mirrored: the top-right quadrant on the left";
            if (r.rotated) {
                // Turned a quarter about the frame's centre: the ellipse stands upright, 100 wide.
                EXPECT_EQ(PixelAt(got, 30, 50), fw::COLORREF(0xFFFFFF));
                EXPECT_NE(PixelAt(got, 100, 5), fw::COLORREF(0xFFFFFF));
            }
        }
}

// A stretch with a negative extent can easily land one pixel off. Each branch of the engine is
// therefore drawn mirrored on either axis and on both, and the covered box is compared exactly.
TEST(DrawImage, AMirroredDestinationCoversExactlyItsPixelsInEveryBranch)
{
    const QImage quad = Quadrants();
    Owned image(Handle24(quad));
    CImgFX fx;
    tagIMGEFFECT semi;
    semi.bSemiTransparent = 0;
    // The mask is made from a separate handle, so the picture drawn below does not depend on what
    // GetMaskDIB does with its input.
    Owned copy(Handle24(quad));
    Owned mask(fx.GetMaskDIB(copy.get(), &semi)); // all white: every pixel drawn
    ASSERT_TRUE(mask);
    // Larger than the destination on the right and at the bottom and starting above and left of
    // it, so the clip cuts nothing and the box shows where the picture itself lands.
    const QPoint whole[4] = {{0, 0}, {300, 0}, {300, 200}, {0, 200}};
    tagIMGOUTLINE outline{4, whole, {}};
    tagSHAPEPATH path{1, {{0, 0}, {300, 0}, {300, 200}, {0, 200}}, {kPathMove, kPathLine, kPathLine, kPathClose}};
    const tagDRAWSHAPE shape = AutoShape(&path);
    struct Row {
        const char* name;
        bool useMask, useOutline, useShape;
    } rows[] = {{"plain", false, false, false},
                {"masked", true, false, false},
                {"outline", false, true, false},
                {"shape", false, false, true}};
    for (const Row& r : rows)
        for (const tagRECT32 dest : {tagRECT32{220, 20, 20, 120}, tagRECT32{20, 120, 220, 20}, tagRECT32{220, 120, 20, 20}}) {
            SCOPED_TRACE(testing::Message() << r.name << " " << dest.left << "," << dest.top << "," << dest.right << ","
                                            << dest.bottom);
            tagIMGEFFECT effect;
            // The first flag selects the second engine; the second makes it read the four points
            // as a polygon and not as a start point with one curve.
            effect.dwFlags = kEffectBezier | kEffectStraightOutline;
            effect.pOutline = r.useOutline ? &outline : nullptr;
            const QImage got = fw::gditest::Render(240, 140, [&](fw::DC& dc) {
                tagDRAWIMAGE draw{&effect, &dc, 1, image.get(), r.useMask ? mask.get() : nullptr, &dest, nullptr};
                fx.DrawImageEx(&draw, r.useShape ? &shape : nullptr);
            });
            // Edges 20 to 220 and 20 to 120 are half-open, so the last covered pixel is (219,
            // 119). Mirrored drawing that was off by one would move the box to start at 21.
            EXPECT_EQ(InkBox(got), QRect(QPoint(20, 20), QPoint(219, 119)));
            // The corner that holds the picture's top-left quadrant (red) after the mirroring.
            const int x = dest.left > dest.right ? 215 : 25, y = dest.top > dest.bottom ? 115 : 25;
            // The box alone would also accept an unmirrored picture, so the red quadrant is looked
            // for in the corner the mirroring moves it to.
            EXPECT_EQ(PixelAt(got, x, y), fw::COLORREF(0x0000FF));
        }
}
