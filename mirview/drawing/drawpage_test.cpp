// A page of drawing objects drawn through the page loop: every basic kind with shadows, dashed and
// compound pens, solid, pattern, gradient and translucent fills, arrowheads, some turned or
// sheared, a connector and text art. Probed in pixels at 150 dpi, compared with the same page as
// PDF rendered back by pdftoppm, and drawn again after save and reopen.
// The picture is kept in the build folder to be looked at (drawpage.png, and the PDF's beside it,
// drawpage.png.pdf.png); MIR_DRAW_SHOT=<file.png> puts it elsewhere, MIR_DRAW_DOC=<file> keeps the
// document.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QTemporaryDir>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/dbrush.h"
#include "drawing/drawbasic.h"
#include "drawing/drawfactory.h"
#include "drawing/geomhelpers.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "include/outlinetext.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"

#include "mir_testdirs.h"

namespace {

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00A000, kGrey = 0x808080, kWhite = 0xFFFFFF,
                   kBlack = 0, kYellow = 0x00FFFF;

int Px(int twips, int dpi) { return fw::MulDiv(twips, dpi, 1440); }

uint32_t At(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return fw::RGB(qRed(c), qGreen(c), qBlue(c));
}

bool Near(uint32_t a, uint32_t b, int tol = 24)
{
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol)
            return false;
    return true;
}

class DrawPage : public ::testing::Test {
protected:
    DrawPage()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_page = m_doc.GetBodyPages()->GetAt(0);
        m_page->m_paper.m_width = 11906;
        m_page->m_paper.m_height = 16838;
        m_page->m_masterPageNumber = 0;
    }

    // A frame of the type at the rectangle holding obj (frame-local geometry).
    template <typename T>
    T* Add(int type, const TRect& r, std::unique_ptr<T> obj)
    {
        auto* frame = new TCFrame;
        frame->m_type = type;
        frame->m_rect = r;
        frame->m_id = m_doc.NewFrameId();
        T* raw = obj.get();
        frame->SetContent(std::move(obj));
        m_page->GetBodyFrames().AddFrame(frame, TCFrame::kNoZOrder);
        frame->SetPage(m_page, 0);
        return raw;
    }

    static void Attr(TCDrawObj& o, int penStyle, int penWidth, uint32_t penColour, int fillKind, uint32_t fore,
                     uint32_t back, uint8_t pattern)
    {
        o.SetPen(penStyle, penWidth, penColour, kWhite, 2, 0);
        o.SetBrush(fillKind, fore, back, pattern);
    }

    void Build()
    {
        const int W = 2400, H = 1600;
        // Row 1: rectangle (shadow), rounded rectangle (pattern, dashed), ellipse (gradient down).
        auto rect = std::make_unique<TCDrawRectangle>();
        rect->SetAsRectangle({0, 0}, {W, H});
        rect->SetCornerRadius(0);
        Attr(*rect, 1, 30, kBlack, 1, kRed, kWhite, 2);
        rect->SetShade(kGrey, 2, 150, 150, 1);
        Add(TCFrame::kRectangle, {1440, 1440, 1440 + W, 1440 + H}, std::move(rect));

        auto round = std::make_unique<TCDrawRoundRect>();
        round->SetAsRoundRect({0, 0}, {W, H}, 300);
        Attr(*round, 3, 15, kBlue, 1, kBlue, kWhite, 6);
        Add(TCFrame::kRoundRect, {4400, 1440, 4400 + W, 1440 + H}, std::move(round));

        auto ellipse = std::make_unique<TCDrawEllipse>();
        ellipse->SetAsEllipse({0, 0, W, H});
        Attr(*ellipse, 1, 15, kBlack, 2, kBlack, kWhite, 2);
        Add(TCFrame::kEllipse, {7360, 1440, 7360 + W, 1440 + H}, std::move(ellipse));

        // Row 2: pie (radial), translucent closed polygon with a double pen, curved polygon.
        auto pie = std::make_unique<TCDrawPie>();
        pie->SetAsPie({W, H / 2}, {W / 2, 0}, {W / 2, H / 2});
        Attr(*pie, 1, 15, kBlack, 11, kYellow, kGreen, 2);
        Add(TCFrame::kPie, {1440, 3600, 1440 + W, 3600 + H}, std::move(pie));

        auto poly = std::make_unique<TCDrawPoly>();
        poly->SetAsPoly({{0, 0}, {W, 200}, {W - 300, H}, {200, H - 200}});
        poly->SetFlagA(1);
        Attr(*poly, 6, 30, kBlack, 1, kBlue, kWhite, 2);
        poly->m_brush.m_opacity = 128;
        Add(TCFrame::kPolygon, {4400, 3600, 4400 + W, 3600 + H}, std::move(poly));

        auto curve = std::make_unique<TCDrawPoly>();
        curve->SetAsPoly({{0, H / 2}, {W / 2, 0}, {W, H / 2}, {W / 2, H}});
        curve->SetFlagA(1);
        curve->SetFlagB(1);
        Attr(*curve, 1, 15, kGreen, 8, kWhite, kGreen, 2);
        Add(TCFrame::kPolygon, {7360, 3600, 7360 + W, 3600 + H}, std::move(curve));

        // Row 3: turned gradient rectangle, sheared rectangle, arc with arrowheads, open polyline.
        auto turned = std::make_unique<TCDrawRectangle>();
        turned->SetAsRectangle({0, 0}, {W, H / 2});
        turned->SetCornerRadius(0);
        Attr(*turned, 1, 15, kBlack, 2, kRed, kYellow, 2);
        turned->m_brush.m_angle = 90;
        turned->Rotate(30, nullptr);
        Add(TCFrame::kRectangle, {1440, 5800, 1440 + W, 5800 + H}, std::move(turned));

        auto sheared = std::make_unique<TCDrawRectangle>();
        sheared->SetAsRectangle({0, 0}, {W - 600, H});
        sheared->SetCornerRadius(0);
        Attr(*sheared, 2, 15, kBlue, 1, kGreen, kWhite, 9);
        // Sheared sideways by 500 over its height (the slant of side 0 is a / b).
        sheared->ShearByHandle(0, 500, H, nullptr);
        Add(TCFrame::kRectangle, {4400, 5800, 4400 + W, 5800 + H}, std::move(sheared));

        auto arc = std::make_unique<TCDrawArc>();
        arc->SetAsArc({0, 0}, {W, H});
        Attr(*arc, 1, 30, kRed, 0, kWhite, kWhite, 2);
        arc->SetArrowStyles(1, 5);
        Add(TCFrame::kArc, {7360, 5800, 7360 + W, 5800 + H}, std::move(arc));

        // Row 4: seventeen lines with every arrowhead style, a connector, text art.
        for (int style = 1; style <= 17; ++style) {
            auto line = std::make_unique<TCDrawLine>();
            line->SetAsLine({0, 0}, {W, 0});
            line->SetPen(style % 3 == 0 ? 3 : 1, 15, kBlack, kWhite, 2, 0);
            line->SetArrowStyles(style % 4 == 0 ? style : 0, style);
            Add(TCFrame::kLine, {1440, 8000 + style * 300, 1440 + W, 8000 + style * 300}, std::move(line));
        }
        auto link = std::make_unique<TCLinker>();
        link->SetPoints({{0, 0}, {W / 2, 0}, {W / 2, H}, {W, H}});
        link->SetPen(1, 30, kBlue, kWhite, 2, 0);
        link->SetArrowStyles(0, 1);
        Add(TCFrame::kConnector, {4400, 8300, 4400 + W, 8300 + H}, std::move(link));

        CMagicChar mc;
        fw::LogFont lf;
        lf.faceName = QStringLiteral("NanumGothic");
        lf.height = -72;
        tagCharOption opt;
        mc.SetText(u"\uAE00\uC790", &lf, &opt);
        tagPOLYWORD pw;
        if (mc.GetPolyWord(&pw) > 0) {
            std::vector<TPoint> in;
            for (int i = 0; i < pw.count; ++i)
                in.push_back({pw.points[i].x(), pw.points[i].y()});
            std::vector<TPoint> out;
            std::vector<uint8_t> types = FrameOutlinePath(out, in.data(), pw.types, size_t(pw.count), false);
            std::free(pw.points);
            std::free(pw.types);
            auto art = std::make_unique<TCTexture>();
            art->SetOutline(out, types, false);
            const TRect b = art->GetFrameRect();
            std::vector<TPoint> scaled;
            for (const TPoint& p : art->GetPoints())
                scaled.push_back({fw::MulDiv(p.x, W, std::max(b.Width(), 1)), fw::MulDiv(p.y, H, std::max(b.Height(), 1))});
            auto sized = std::make_unique<TCTexture>();
            sized->SetOutline(scaled, art->GetTypeBytes(), false);
            Attr(*sized, 1, 15, kBlack, 2, kBlue, kRed, 2);
            sized->SetShade(kGrey, 2, 60, 60, 1);
            Add(TCFrame::kTextArt, {7360, 8300, 7360 + W, 8300 + H}, std::move(sized));
        }
    }

    QImage Render(CZelDoc& doc, TCPage* page, int dpi, bool printing = false)
    {
        TCDrawContext ctx;
        ctx.doc = &doc;
        ctx.options.SetOutputDefaults();
        ctx.cleanOutput = 1;
        ctx.dpiX = ctx.dpiY = dpi;
        const int w = Px(page->m_paper.m_width, dpi), h = Px(page->m_paper.m_height, dpi);
        return fw::gditest::Render(w, h, [&](fw::DC& dc) {
            if (printing)
                dc.SetTechnology(fw::DT_RASPRINTER);
            page->Draw(&dc, &ctx, true, false);
        }, dpi);
    }

    CZelDoc m_doc;
    TCPage* m_page = nullptr;
};

TEST_F(DrawPage, EveryKindDrawsWhereItBelongsInPixelsPdfAndAfterReopening)
{
    Build();
    const int dpi = 150;
    Render(m_doc, m_page, dpi);
    const QImage img = Render(m_doc, m_page, dpi);
    auto X = [&](int t) { return Px(t, dpi); };
    const char* shotEnv = std::getenv("MIR_DRAW_SHOT");
    const QString shot = shotEnv ? QString::fromLocal8Bit(shotEnv) : QStringLiteral(MIR_BINARY_DIR "/drawpage.png");
    EXPECT_TRUE(img.save(shot));

    // The shadowed rectangle: fill inside, outline on its edge, shadow at its offset.
    EXPECT_TRUE(Near(At(img, X(2640), X(2240)), kRed));
    EXPECT_TRUE(Near(At(img, X(1440), X(2240)), kBlack, 80));
    EXPECT_TRUE(Near(At(img, X(1440 + 2400 + 75), X(2240)), kGrey));
    EXPECT_TRUE(Near(At(img, X(1440 + 75), X(1440 - 40)), kWhite));
    // The ellipse's gradient runs from black at the top to white at the bottom, white outside.
    EXPECT_LT(fw::GetRValue(At(img, X(8560), X(1440 + 200))), fw::GetRValue(At(img, X(8560), X(1440 + 1400))));
    EXPECT_TRUE(Near(At(img, X(7360 + 60), X(1440 + 60)), kWhite));
    // The translucent polygon lets the page show through: a mix of blue and white.
    const uint32_t mix = At(img, X(5600), X(4400));
    EXPECT_GT(fw::GetRValue(mix), 90);
    EXPECT_GT(fw::GetBValue(mix), 200);
    // The pattern fill has both its colours.
    int blue = 0, white = 0;
    for (int y = X(2000); y < X(2400); ++y)
        for (int x = X(5200); x < X(5600); ++x) {
            blue += Near(At(img, x, y), kBlue, 40);
            white += Near(At(img, x, y), kWhite, 40);
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(white, 100);
    // The pie is a quarter wedge up and to the right of its centre, filled with its radial
    // gradient (yellow to green) and nothing below the centre.
    const uint32_t wedge = At(img, X(1440 + 1800), X(3600 + 500));
    EXPECT_FALSE(Near(wedge, kWhite, 40)) << std::hex << wedge;
    EXPECT_GT(fw::GetGValue(wedge), 120) << std::hex << wedge;
    EXPECT_TRUE(Near(At(img, X(1440 + 600), X(3600 + 1200)), kWhite));
    // The sheared rectangle: corners (0, 0), (1800, 0), (2300, 1600), (500, 1600) in its frame,
    // its pattern inside, white beyond its slanted sides.
    int sheared = 0;
    for (int y = X(5800 + 700); y < X(5800 + 900); ++y)
        for (int x = X(4400 + 1050); x < X(4400 + 1250); ++x)
            sheared += Near(At(img, x, y), kGreen, 60);
    EXPECT_GT(sheared, 20) << "pattern inside the sheared rectangle";
    EXPECT_TRUE(Near(At(img, X(4400 + 100), X(5800 + 1500)), kWhite));
    EXPECT_TRUE(Near(At(img, X(4400 + 2200), X(5800 + 100)), kWhite));
    // Every arrowhead line has its head at the right end: its ink spans more rows there than the
    // shaft does. (Ink counts would not do: a hollow head is white inside with a one-pixel
    // outline, less ink at 150 dpi than a stretch of the anti-aliased shaft.)
    for (int style = 1; style <= 17; ++style) {
        auto rows = [&](int x0) {
            int n = 0;
            for (int dy = -8; dy <= 8; ++dy) {
                bool any = false;
                for (int x = x0; x <= x0 + 11; ++x)
                    any |= !Near(At(img, x, X(8000 + style * 300) + dy), kWhite, 40);
                n += any;
            }
            return n;
        };
        EXPECT_GT(rows(X(1440 + 2400) - 10), rows(X(2600)) + 2) << "arrowhead style " << style;
    }
    // The connector's vertical run and the text art show.
    int link = 0;
    for (int y = X(8500); y < X(9700); ++y)
        link += Near(At(img, X(4400 + 1200), y), kBlue, 60);
    EXPECT_GT(link, X(1000));
    int art = 0;
    for (int y = X(8300); y < X(9900); ++y)
        for (int x = X(7360); x < X(9760); ++x)
            art += !Near(At(img, x, y), kWhite, 30);
    EXPECT_GT(art, 500) << "text art";

    // The same page as PDF, rendered back: under 1 % of the pixels differ from the page drawn
    // for print into pixels. (A PDF is a printing target: patterns 2 to 6 print as their lighter
    // greys and compound lines take their printed widths, so the screen picture is not its match.)
    Render(m_doc, m_page, dpi, true);
    const QImage printed = Render(m_doc, m_page, dpi, true);
    TCDrawContext pctx;
    pctx.doc = &m_doc;
    pctx.options.SetOutputDefaults();
    pctx.cleanOutput = 1;
    pctx.dpiX = pctx.dpiY = dpi;
    const std::optional<QImage> pdf = fw::gditest::PdfPageImage([&](fw::DC& dc) { m_page->Draw(&dc, &pctx, true, false); }, dpi);
    if (pdf) {
        EXPECT_TRUE(pdf->save(shot + QStringLiteral(".pdf.png")));
        const QImage a = printed.convertToFormat(QImage::Format_RGB32);
        const QImage b = pdf->convertToFormat(QImage::Format_RGB32);
        const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
        int64_t differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differ += !Near(At(a, x, y), At(b, x, y), 64);
        const double share = double(differ) / (double(w) * h);
        std::printf("[drawpage] PDF against the page drawn for print: %.3f %% of pixels differ\n", 100 * share);
        EXPECT_LT(share, 0.01);
    }

    // Saved and reopened, the page draws the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.mrt"));
    ASSERT_TRUE(m_doc.SaveToCompoundFile(path));
    if (const char* keep = std::getenv("MIR_DRAW_DOC")) {
        EXPECT_TRUE(m_doc.SaveToCompoundFile(QString::fromLocal8Bit(keep)));
    }
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    TCPage* page = reopened.GetBodyPages()->GetAt(0);
    Render(reopened, page, dpi);
    const QImage again = Render(reopened, page, dpi);
    ASSERT_EQ(again.size(), img.size());
    int64_t changed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            changed += At(img, x, y) != At(again, x, y);
    EXPECT_EQ(changed, 0);
}

TEST_F(DrawPage, IntoAnEnhancedMetafileAndBackItLooksLikeTheScreen)
{
    Build();
    const int dpi = 96;
    Render(m_doc, m_page, dpi);
    const QImage screen = Render(m_doc, m_page, dpi);
    // The page's own size in hundredths of a millimetre is the picture frame.
    const QRect frame(0, 0, fw::MulDiv(m_page->m_paper.m_width, 2540, 1440), fw::MulDiv(m_page->m_paper.m_height, 2540, 1440));
    // Only GDI records: the anti-aliased calls are counted, never recorded.
    struct GdiOnly : fw::EmfRecorder {
        using fw::EmfRecorder::EmfRecorder;
        void GpDrawPath(const QPainterPath& p, const fw::GpPen& pen) override { ++calls, fw::EmfRecorder::GpDrawPath(p, pen); }
        void GpFillPath(const QPainterPath& p, const QBrush& b) override { ++calls, fw::EmfRecorder::GpFillPath(p, b); }
        int calls = 0;
    } emf(frame, dpi);
    TCDrawContext ctx;
    ctx.doc = &m_doc;
    ctx.options.SetOutputDefaults();
    ctx.cleanOutput = 1;
    ctx.dpiX = ctx.dpiY = dpi;
    m_page->Draw(&emf, &ctx, true, false);
    const std::vector<uint8_t> bytes = emf.Finish();
    EXPECT_GT(emf.RecordCount(), 100u);
    EXPECT_EQ(emf.calls, 0);
    fw::ImageDC back(screen.width(), screen.height(), kWhite, dpi);
    QString error;
    ASSERT_TRUE(fw::PlayEmf(back, bytes, QRect(0, 0, screen.width(), screen.height()), &error)) << error.toStdString();
    const QImage& played = back.image();
    int64_t differ = 0, inked = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            differ += !Near(At(screen, x, y), At(played, x, y), 64);
            inked += At(screen, x, y) != kWhite;
        }
    const double share = double(differ) / (double(screen.width()) * screen.height());
    std::printf("[drawpage] enhanced metafile played back against the screen: %.3f %% of pixels differ\n", 100 * share);
    // Translucent fills are opaque in enhanced metafiles and compound lines are one solid line.
    EXPECT_LT(share, 0.05);
    EXPECT_GT(inked, 20000);
}

TEST_F(DrawPage, PictureInAnEllipseFrameLeavesTheCornersWhite)
{
    TCImgStack& store = *m_doc.GetImgStack();
    auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(8, 8, kRed), true), true);
    picture->m_id = m_doc.NewFrameId();
    const TRect r{1440, 1440, 4320, 3600};
    picture->SetFrameRect(r, true);
    auto shape = std::make_unique<TCDrawEllipse>();
    shape->SetAsEllipse({0, 0, r.Width(), r.Height()});
    shape->m_pen.m_style = 0;
    shape->SetBrush(0, kWhite, kWhite, 2);
    picture->SetGrapAtt(std::move(shape));
    m_page->GetBodyFrames().AddFrame(picture, TCFrame::kNoZOrder);
    picture->SetPage(m_page, 0);
    const int dpi = 96;
    Render(m_doc, m_page, dpi);
    const QImage img = Render(m_doc, m_page, dpi);
    auto X = [&](int t) { return Px(t, dpi); };
    EXPECT_TRUE(Near(At(img, X(2880), X(2520)), kRed)) << std::hex << At(img, X(2880), X(2520));
    for (auto [x, y] : {std::pair{r.left, r.top}, std::pair{r.right, r.top}, std::pair{r.left, r.bottom},
                        std::pair{r.right, r.bottom}}) {
        const int px = X(x) + (x == r.left ? 3 : -4), py = X(y) + (y == r.top ? 3 : -4);
        EXPECT_EQ(At(img, px, py), kWhite) << px << "," << py;
    }
}

// MIR_BENCH=1: a page of 500 mixed drawing objects at 96 dpi.
TEST_F(DrawPage, BenchFiveHundredObjects)
{
    if (!std::getenv("MIR_BENCH"))
        GTEST_SKIP() << "benchmark: set MIR_BENCH=1";
    for (int i = 0; i < 500; ++i) {
        const int x = 1000 + (i % 20) * 480, y = 1000 + (i / 20) * 560;
        const TRect r{x, y, x + 420, y + 480};
        switch (i % 5) {
        case 0: {
            auto o = std::make_unique<TCDrawRectangle>();
            o->SetAsRectangle({0, 0}, {420, 480});
            Attr(*o, 1, 15, kBlack, 1, kRed, kWhite, 2);
            o->SetShade(kGrey, 2, 60, 60, 1);
            Add(TCFrame::kRectangle, r, std::move(o));
            break;
        }
        case 1: {
            auto o = std::make_unique<TCDrawEllipse>();
            o->SetAsEllipse({0, 0, 420, 480});
            Attr(*o, 3, 15, kBlue, 2, kBlack, kWhite, 2);
            Add(TCFrame::kEllipse, r, std::move(o));
            break;
        }
        case 2: {
            auto o = std::make_unique<TCDrawLine>();
            o->SetAsLine({0, 0}, {420, 480});
            o->SetPen(1, 15, kBlack, kWhite, 2, 0);
            o->SetArrowStyles(1, 3);
            Add(TCFrame::kLine, r, std::move(o));
            break;
        }
        case 3: {
            auto o = std::make_unique<TCDrawPoly>();
            o->SetAsPoly({{0, 0}, {420, 100}, {300, 480}, {50, 400}});
            o->SetFlagA(1);
            Attr(*o, 6, 30, kBlack, 1, kBlue, kWhite, 5);
            Add(TCFrame::kPolygon, r, std::move(o));
            break;
        }
        default: {
            auto o = std::make_unique<TCDrawRoundRect>();
            o->SetAsRoundRect({0, 0}, {420, 480}, 100);
            Attr(*o, 1, 15, kBlack, 10, kYellow, kGreen, 2);
            o->m_brush.m_opacity = 180;
            Add(TCFrame::kRoundRect, r, std::move(o));
            break;
        }
        }
    }
    Render(m_doc, m_page, 96);
    const int rounds = 5;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        EXPECT_FALSE(Render(m_doc, m_page, 96).isNull());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / rounds;
    std::printf("[bench] page of 500 drawing objects at 96 dpi: %.1f ms per page\n", ms);
}

} // namespace
