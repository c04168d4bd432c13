// Every auto-shape code of the border, placard, star, tag and block-arrow families drawn at its defaults, one
// sheet per family kept in the build folder to be looked at: each cell holds ink, and nothing
// is drawn outside a cell's frame beyond the pen and the shadow. The benchmark draws the border
// sheet repeatedly (MIR_BENCH=1).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "shapes/template.h"

#include "mir_testdirs.h"

namespace {

constexpr int kCellW = 150, kCellH = 120, kColumns = 8;
// The frame inside a cell (twips at 96 dpi: 15 twips a pixel), below the label strip.
constexpr int kFrameX = 15, kFrameY = 18, kFrameW = 110, kFrameH = 90;
constexpr int kTwipsPerPixel = 15;
// Pen and the fold of the folded note may stand a few pixels out of the frame.
constexpr int kSlack = 3;

std::vector<int> Range(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> BlockArrowCodes()
{
    std::vector<int> v = Range(500, 571);
    for (int c : Range(600, 621))
        v.push_back(c);
    return v;
}

struct Family {
    const char* name;
    std::vector<int> codes;
};

std::vector<Family> Families()
{
    std::vector<int> borders{0};
    for (int c : Range(100, 128))
        borders.push_back(c);
    for (int c : Range(200, 241))
        borders.push_back(c);
    borders.push_back(313);
    borders.push_back(318);
    return {{"borders", borders},
            {"placards", {129, 300, 301, 302, 305, 306, 307, 310, 311, 312, 315, 316}},
            {"stars", {303, 304, 308, 309, 314, 317, 319}},
            {"tags", Range(400, 436)},
            {"blockarrows", BlockArrowCodes()}};
}

std::unique_ptr<TCTemplate> MakeShape(int code)
{
    // The look first: the styled boxes set their own pen kinds and shadows when built.
    std::unique_ptr<TCTemplate> s = CreateAutoShapeForCode(code);
    s->m_pen.m_style = 1;
    s->m_pen.m_width = 15;
    s->m_pen.m_color = 0x000000;
    s->SetBrush(1, 0xF0D8A0, 0xFFFFFF, 2);
    s->CreateShape({0, 0, kFrameW * kTwipsPerPixel, kFrameH * kTwipsPerPixel}, code);
    return s;
}

void DrawSheet(fw::DC& dc, const std::vector<std::unique_ptr<TCTemplate>>& shapes, const std::vector<int>& codes,
               bool labels)
{
    for (size_t i = 0; i < shapes.size(); ++i) {
        const int cx = int(i % kColumns) * kCellW, cy = int(i / kColumns) * kCellH;
        if (labels) {
            dc.SetTextColor(0x808080);
            dc.SetBkMode(fw::TRANSPARENT);
            dc.TextOut(cx + 4, cy + 1, QString::number(codes[i]));
        }
        TCDrawContext ctx;
        ctx.originX = cx + kFrameX;
        ctx.originY = cy + kFrameY;
        shapes[i]->DrawWithMode(dc, {0, 0, kFrameW * kTwipsPerPixel, kFrameH * kTwipsPerPixel}, ctx, 0);
    }
}

bool Ink(QRgb c) { return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 150; }
bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

} // namespace

TEST(ShapeGallery, EveryCodeDrawsInsideItsCell)
{
    fw::gditest::EnsureGuiApp();
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.name);
        std::vector<std::unique_ptr<TCTemplate>> shapes;
        for (int code : f.codes)
            shapes.push_back(MakeShape(code));
        const int rows = int((f.codes.size() + kColumns - 1) / kColumns);
        fw::ImageDC dc(kColumns * kCellW, rows * kCellH);
        DrawSheet(dc, shapes, f.codes, true);
        const QImage& img = dc.image();
        const QString path = QStringLiteral(MIR_BINARY_DIR "/shapes-%1.png").arg(QLatin1String(f.name));
        EXPECT_TRUE(img.save(path));
        for (size_t i = 0; i < f.codes.size(); ++i) {
            SCOPED_TRACE(f.codes[i]);
            const int cx = int(i % kColumns) * kCellW, cy = int(i / kColumns) * kCellH;
            // The frame, and the frame moved by the shadow, with the pen's slack around them.
            int16_t sx = 0, sy = 0;
            if (shapes[i]->m_shade.m_shown) {
                sx = int16_t(shapes[i]->m_shade.m_offsetX / kTwipsPerPixel);
                sy = int16_t(shapes[i]->m_shade.m_offsetY / kTwipsPerPixel);
            }
            // The splines of the wavy edges swing past their points, up to 100 twips.
            const int code = f.codes[i];
            const int swing = (code == 231 || code == 239 || code == 240 || code == 307 || code == 312)
                                  ? 100 / kTwipsPerPixel
                                  : 0;
            auto inFrame = [&](int x, int y, int dx, int dy) {
                return x >= cx + kFrameX + dx - kSlack && x <= cx + kFrameX + kFrameW + dx + kSlack
                       && y >= cy + kFrameY + dy - kSlack - swing
                       && y <= cy + kFrameY + kFrameH + dy + kSlack + swing;
            };
            int inside = 0, outside = 0, pen = 0;
            for (int y = cy; y < cy + kCellH; ++y)
                for (int x = cx; x < cx + kCellW; ++x) {
                    if (x < cx + 40 && y < cy + kFrameY)
                        continue; // the label
                    const QRgb c = img.pixel(x, y);
                    if (!Ink(c))
                        continue;
                    if (inFrame(x, y, 0, 0) || inFrame(x, y, sx, sy))
                        ++inside;
                    else
                        ++outside;
                    pen += Dark(c) ? 1 : 0;
                }
            EXPECT_EQ(outside, 0);
            if (f.codes[i] == 0) {
                EXPECT_EQ(pen, 0); // no shape yet: no outline (the frame's area is filled)
            } else {
                EXPECT_GT(pen, 20);
            }
        }
    }
}

TEST(ShapeGallery, MetafileSheetsPlayBackLikeTheScreen)
{
    // Every code recorded in an enhanced metafile with the gallery's thin solid pen (the GDI
    // engine's pen) and played back looks like its screen drawing but for anti-aliased edges
    // and the curves the screen draws as cardinal splines: the share of pixels inked on one and
    // not on the other, cell by cell. The played sheets are written beside the screen's.
    fw::gditest::EnsureGuiApp();
    double worst = 0, sum = 0;
    int cells = 0, worstCode = 0;
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.name);
        std::vector<std::unique_ptr<TCTemplate>> shapes;
        for (int code : f.codes)
            shapes.push_back(MakeShape(code));
        const int rows = int((f.codes.size() + kColumns - 1) / kColumns);
        fw::ImageDC screen(kColumns * kCellW, rows * kCellH);
        DrawSheet(screen, shapes, f.codes, false);
        // 150 pixels at 96 dpi are 3968.75 hundredths of a millimetre; a sheet's 1200 x 120 rows
        // are whole ones.
        fw::EmfRecorder emf(QRect(0, 0, kColumns * kCellW * 2540 / 96, rows * kCellH * 2540 / 96), 96);
        ASSERT_TRUE(shapes.back()->UseBezierOutline(emf, shapes.back()->m_pen, true));
        DrawSheet(emf, shapes, f.codes, false);
        const std::vector<uint8_t> bytes = emf.Finish();
        fw::ImageDC played(kColumns * kCellW, rows * kCellH);
        QString error;
        ASSERT_TRUE(fw::PlayEmf(played, bytes, QRect(0, 0, kColumns * kCellW, rows * kCellH), &error))
            << error.toStdString();
        EXPECT_TRUE(played.image().save(QStringLiteral(MIR_BINARY_DIR "/shapes-%1-emf.png").arg(QLatin1String(f.name))));
        for (size_t i = 0; i < f.codes.size(); ++i) {
            SCOPED_TRACE(f.codes[i]);
            const int cx = int(i % kColumns) * kCellW, cy = int(i / kColumns) * kCellH;
            int ink = 0, apart = 0;
            for (int y = cy; y < cy + kCellH; ++y)
                for (int x = cx; x < cx + kCellW; ++x) {
                    const bool a = Ink(screen.image().pixel(x, y)), b = Ink(played.image().pixel(x, y));
                    ink += a || b;
                    apart += a != b;
                }
            ASSERT_GT(ink, 0);
            const double share = double(apart) / ink;
            // Hatched faces differ most: the engine's hatch leaves the device's background between
            // its lines where the screen lays it on the brush colour; the ribbons' back faces are
            // the largest of them.
            EXPECT_LT(share, shapes[i]->m_third.points.empty() ? 0.15 : 0.30);
            sum += share;
            ++cells;
            if (share > worst) {
                worst = share;
                worstCode = f.codes[i];
            }
        }
    }
    std::printf("metafile against screen: %d cells, mean %.2f%%, worst %.2f%% (code %d)\n", cells, 100 * sum / cells,
                100 * worst, worstCode);
}

TEST(ShapeGallery, BenchBorderSheet)
{
    if (!std::getenv("MIR_BENCH"))
        GTEST_SKIP() << "set MIR_BENCH=1";
    fw::gditest::EnsureGuiApp();
    const Family borders = Families()[0];
    std::vector<std::unique_ptr<TCTemplate>> shapes;
    for (int code : borders.codes)
        shapes.push_back(MakeShape(code));
    const int rows = int((borders.codes.size() + kColumns - 1) / kColumns);
    fw::ImageDC dc(kColumns * kCellW, rows * kCellH);
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int kRounds = 100;
    for (int r = 0; r < kRounds; ++r)
        DrawSheet(dc, shapes, borders.codes, false);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("border sheet: %d shapes x %d in %.3f s, %.0f shapes/s\n", int(shapes.size()), kRounds, s,
                shapes.size() * kRounds / s);
}
