// Turning, shearing and joining rasters, judged against ImageMagick where it turns the same picture.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dibref.h"
#include "enginetest.h"

using namespace enginetest;

namespace {

// w × h with a colour per quadrant and one marked pixel near the top-left corner.
QImage Marked(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, y < h / 2 ? (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 160, 0))
                                         : (x < w / 2 ? qRgb(0, 0, 255) : qRgb(250, 220, 0)));
    // The black pixel pins the position exactly: a result shifted by a single pixel would differ
    // here.
    img.setPixel(3, 2, qRgb(0, 0, 0));
    return img;
}

} // namespace

TEST(RotateDIB, QuarterTurnsMatchImageMagickAndOtherMultiplesGiveNothing)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("convert")), "ImageMagick");
    QTemporaryDir dir;
    CImgFX fx;
    const QImage src = Marked(100, 40);
    Owned image(Handle24(src));
    // ImageMagick gets the same picture as a PNG, which is lossless, so both programs start from
    // identical pixels.
    src.save(dir.filePath(QStringLiteral("src.png")));
    for (const int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        Owned turned(fx.RotateDIB(image.get(), angle, 0xFFFFFF));
        ASSERT_TRUE(turned);
        const QString out = dir.filePath(QStringLiteral("r%1.png").arg(angle));
        enginetest::Run(QStringLiteral("convert"), {dir.filePath(QStringLiteral("src.png")), QStringLiteral("-rotate"),
                                        QString::number(angle), out});
        // Brings the file into the format of the comparison, whatever pixel format it was stored
        // in.
        const QImage want = QImage(out).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Picture(turned.get()).size(), want.size());
        // No tolerance is allowed, because a quarter turn only moves pixels and never blends them.
        EXPECT_EQ(MaxDifference(Picture(turned.get()), want), 0);
    }
    // -90 and 450 are quarter turns by arithmetic, yet only the literal values 90, 180 and 270 are
    // accepted.
    for (const int angle : {0, 360, -90, 450})
        EXPECT_EQ(fx.RotateDIB(image.get(), angle, 0xFFFFFF), nullptr) << angle;
    // Thirty-two bytes of 1 do not form a DIB header, so the refusal comes from the block's kind
    // and not from the angle.
    Owned vector(pic::HandleOf(std::vector<uint8_t>(32, 1)));
    EXPECT_EQ(fx.RotateDIB(vector.get(), 90, 0), nullptr);
}

TEST(RotateDIB, FortyFiveDegreesGrowsTheBoxWithBackgroundCorners)
{
    CImgFX fx;
    QImage src(100, 100, QImage::Format_RGB32);
    src.fill(qRgb(0, 0, 200));
    Owned image(Handle24(src));
    Owned turned(fx.RotateDIB(image.get(), 45, 0x00FF00)); // green background
    ASSERT_TRUE(turned);
    const QImage img = Picture(turned.get());
    // The diagonal of 100 × 100 is 100 * √2 = 141.42; one pixel either way leaves room for
    // rounding.
    EXPECT_NEAR(img.width(), 141, 1);
    EXPECT_NEAR(img.height(), 141, 1);
    EXPECT_EQ(pic::DibRef::Of(turned.get())->Bits(), 24);
    // The turned square touches the box only near the middle of each side, so points two pixels in
    // from the corners must be pure background.
    for (const QPoint p : {QPoint(2, 2), QPoint(img.width() - 3, 2), QPoint(2, img.height() - 3),
                           QPoint(img.width() - 3, img.height() - 3)})
        EXPECT_EQ(img.pixel(p) & 0xFFFFFF, 0x00FF00u) << p.x() << "," << p.y();
    // Close to the centre, far from any blended edge, the source's blue of 200 = 0xC8 must be
    // unchanged.
    EXPECT_EQ(img.pixel(70, 70) & 0xFFFFFF, 0x0000C8u);
}

TEST(ShearImage, AxisParallelCornersCopyTheSource)
{
    CImgFX fx;
    const QImage src = Marked(40, 20);
    Owned image(Handle24(src));
    // The box is 400 × 200, ten times the source, and its offset of (100, 50) must drop out.
    // Scaled back to source pixels it is 40 × 20 again.
    const QPoint corners[4] = {{100, 50}, {500, 50}, {500, 250}, {100, 250}};
    Owned copy(fx.ShearImage(image.get(), corners, 0xFFFFFF, 0, 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(Picture(copy.get()).size(), src.size());
    // The picture goes through the smoothing painter, so a small mean difference is accepted where
    // quarter turns demand equality.
    EXPECT_LE(MeanDifference(Picture(copy.get()), src), 4.0);
    EXPECT_EQ(fx.ShearImage(nullptr, corners, 0, 0, 0), nullptr);
    EXPECT_EQ(fx.ShearImage(image.get(), nullptr, 0, 0, 0), nullptr);
}

TEST(MergeDIB, TilesInAColumnFirstOnTopAndProgress)
{
    // Three 200 × 50 8-bit tiles, each of one grey index (10, 20, 30) and a marked first row.
    std::vector<uint32_t> table(256);
    // Entry i is the grey (i, i, i), so index 30 must come out as 0x1E1E1E.
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint32_t(i | i << 8 | i << 16);
    std::vector<std::unique_ptr<Owned>> tiles;
    // These are borrowed handles; the Owned objects in tiles must outlive the merge.
    std::vector<HGLOBALMEM> handles;
    for (int t = 0; t < 3; ++t) {
        tiles.push_back(std::make_unique<Owned>(Handle(Dib(200, 50, 8, table, [&](int storedRow, uint8_t* row) {
            // Stored row 49 is the top row of a 50-row bottom-up tile. It holds 11, 21 or 31 while
            // the other rows hold 10, 20 or 30, so a tile placed upside down is noticed.
            std::fill(row, row + 200, uint8_t(10 * (t + 1) + (storedRow == 49 ? 1 : 0)));
        }))));
        handles.push_back(tiles.back()->get());
    }
    std::vector<std::pair<int, int>> progress;
    Owned merged(CImgFX::MergeDIB(handles, 1, 3, [&](int pos, int count) { progress.push_back({pos, count}); }));
    ASSERT_TRUE(merged);
    const auto d = pic::DibRef::Of(merged.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Width(), 200);
    EXPECT_EQ(d->Height(), 150);
    EXPECT_EQ(d->Bits(), 8);
    EXPECT_EQ(d->RowFromTop(0)[5], 11) << "the first tile's top row on top";
    EXPECT_EQ(d->RowFromTop(1)[5], 10);
    // Row 50 from the top is the marked first row of the second tile, which checks the seam.
    EXPECT_EQ(d->RowFromTop(50)[5], 21);
    EXPECT_EQ(d->RowFromTop(149)[199], 30);
    EXPECT_EQ(d->Color(30), 0x1E1E1Eu);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));

    // Two 24-bit tiles side by side, the first 32 pixels wide.
    Owned left(Handle(Dib(32, 4, 24, {}, [](int, uint8_t* row) { std::fill(row, row + 96, uint8_t(0x40)); })));
    // 8 pixels of 3 bytes make 24 bytes, as 32 pixels make 96 on the left.
    Owned right(Handle(Dib(8, 4, 24, {}, [](int, uint8_t* row) { std::fill(row, row + 24, uint8_t(0x80)); })));
    const HGLOBALMEM pair[2] = {left.get(), right.get()};
    Owned wide(CImgFX::MergeDIB(pair, 2, 1));
    const QImage w = Picture(wide.get());
    ASSERT_EQ(w.size(), QSize(40, 4));
    // Columns 31 and 32 lie on either side of the seam between the tiles.
    EXPECT_EQ(w.pixel(31, 0) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(w.pixel(32, 3) & 0xFFFFFF, 0x808080u);
}
