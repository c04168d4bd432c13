// Line backgrounds and decorations on lines laid out by the real composer, rendered to images:
// shading, underline and strike-out of right-to-left runs cover exactly their runs, and nothing is
// drawn over the gap a wrapped frame cuts into a line.
#include "view/linedecor.h"

#include <memory>

#include <gtest/gtest.h>

#include "app/services.h"
#include "editing/charnode.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/measure.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "layout/textwrap.h"
#include "model/fonttable.h"
#include "model/textatt.h"
#include "view/pagedraw.h"

using fw::gditest::PixelAt;

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr int kDpi = 150;

// Columns [first, last] of the given colour in the image area, or {-1, -1}.
std::pair<int, int> ColumnsOf(const QImage& img, const QRect& area, uint32_t colour)
{
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (PixelAt(img, x, y) == colour) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// The row of the area holding most pixels of the colour: a one-pixel decoration line.
int RowOf(const QImage& img, const QRect& area, uint32_t colour)
{
    int best = -1, bestCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int n = fw::gditest::CountColor(img, QRect(area.left(), y, area.width(), 1), colour);
        if (n > bestCount) {
            best = y;
            bestCount = n;
        }
    }
    return best;
}

class LineDecorTest : public ::testing::Test {
protected:
    LineDecorTest()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_d = std::make_unique<flowtest::FlowDoc>(1);
        InstallFlowServices();
        m_d->UseA4Pages();
        m_ctx.doc = &m_d->doc;
        m_ctx.options.SetOutputDefaults();
        m_ctx.dpiX = m_ctx.dpiY = kDpi;
        m_face = m_d->AddFace(QStringLiteral("DejaVu Sans"));
    }

    uint16_t Att(uint8_t language, uint16_t style = 0, uint32_t colour = 0, int shade = -1)
    {
        TCTextAtt att;
        att.SetHangulFace(m_face);
        att.SetLatinFace(m_face);
        att.SetHangulSize(300);
        att.SetLatinSize(300);
        att.SetStyle(style);
        att.SetTextColor(colour);
        att.data()[39] = language;
        if (shade >= 0) {
            att.SetBackShown(1);
            att.SetBackColor(uint32_t(shade));
        }
        return m_d->doc.GetTextAttArray()->FindOrAdd(att);
    }

    TCLine* Paragraph(std::initializer_list<std::pair<QString, uint16_t>> pieces)
    {
        TCLine* line = flowtest::FlowDoc::AddLine(Body(), QString(), true, true);
        TCCharNodeArray* nodes = line->GetNodes();
        nodes->RemoveAll();
        for (const auto& [text, att] : pieces)
            nodes->InsertText(text, att, nodes->GetSize());
        nodes->InsertText(QString(QChar(10)), pieces.begin()->second, nodes->GetSize());
        return line;
    }

    QImage Render()
    {
        TCPage* page = m_d->Page(1);
        return fw::gditest::Render(fw::MulDiv(page->m_paper.m_width, kDpi, 1440),
                                   fw::MulDiv(page->m_paper.m_height, kDpi, 1440),
                                   [&](fw::DC& dc) { page->Draw(&dc, &m_ctx, true, false); }, kDpi);
    }

    TCFrame* Body() const { return m_d->Body(1); }
    // Device x of a frame-relative offset, as the line drawing converts it.
    int DevX(int32_t offset) const { return m_ctx.ToDeviceX(Body()->m_rect.left, true) + m_ctx.ToDeviceX(offset, false); }
    // The device rows of a line's band, from above its top to well below its descent, where the
    // underline of text standing on the baseline goes.
    QRect BandRows(const TCLine* line) const
    {
        const int top = m_ctx.ToDeviceY(Body()->m_rect.top + line->GetY() - line->GetAscent(), true) - 2;
        const int bottom = m_ctx.ToDeviceY(Body()->m_rect.top + line->GetY() + line->GetDescent(), true) + 30;
        return QRect(0, top, 100000, bottom - top + 1);
    }

    ScopedDrawState m_state;
    std::unique_ptr<flowtest::FlowDoc> m_d;
    TCDrawContext m_ctx;
    uint16_t m_face = 0;
};

TEST_F(LineDecorTest, RightToLeftShadingUnderlineAndStrikeOutCoverTheirRunsExactly)
{
    const uint8_t hebrew = 177;
    const uint16_t plain = Att(hebrew);
    const uint16_t shaded = Att(hebrew, 0, 0, int(kGreen));
    const uint16_t underlined = Att(hebrew, TCTextAtt::kStyleUnderline, kBlue);
    const uint16_t struck = Att(hebrew, TCTextAtt::kStyleStrikeOut, kRed);
    const QString words[3] = {QString::fromUtf8("אבג"), QString::fromUtf8("דהוז"), QString::fromUtf8("חטיכ")};
    TCLine* line = Paragraph({{words[0], shaded}, {QStringLiteral(" "), plain}, {words[1], underlined},
                              {QStringLiteral(" "), plain}, {words[2], struck}});
    ReflowFrame(&m_d->doc, Body());
    ASSERT_NE(line->GetY(), -1);
    ASSERT_TRUE(line->IsRightToLeft());

    // Where each word stands: its nodes' left edges and widths measured as one run.
    const QString text = words[0] + u' ' + words[1] + u' ' + words[2];
    std::vector<int> advances;
    ASSERT_GT(MeasureStringAdvances(&m_d->doc, m_d->doc.GetTextAttArray()->GetAtOrDefault(plain), int(text.size()),
                                    text, advances),
              0);
    const std::vector<int32_t>& xs = line->XPositions();
    auto span = [&](int first, int count) {
        int32_t left = INT32_MAX, right = INT32_MIN;
        for (int k = first; k < first + count; ++k) {
            left = std::min(left, xs[size_t(k)]);
            right = std::max(right, xs[size_t(k)] + advances[size_t(k)]);
        }
        return std::pair<int, int>{DevX(left), DevX(right)};
    };
    const auto shade = span(0, 3), under = span(4, 4), strike = span(9, 4);
    ASSERT_GT(shade.first, under.second) << "the first word stands rightmost";

    const QImage img = Render();
    const QRect band = BandRows(line);
    // The background is filled one pixel past the run's right edge.
    EXPECT_EQ(ColumnsOf(img, band, kGreen), std::make_pair(shade.first, shade.second));
    // The underline ends where the run does; the strike-out line reaches one pixel further.
    const int underRow = RowOf(img, band, kBlue);
    EXPECT_EQ(ColumnsOf(img, QRect(0, underRow, img.width(), 1), kBlue),
              std::make_pair(under.first, under.second - 1));
    const int strikeRow = RowOf(img, band, kRed);
    EXPECT_EQ(ColumnsOf(img, QRect(0, strikeRow, img.width(), 1), kRed), std::make_pair(strike.first, strike.second));
}

TEST_F(LineDecorTest, DecorationsStopAtTheGapAWrappedFrameCuts)
{
    // A picture in the middle of the first lines, text wanted on both of its sides.
    const TRect r = Body()->m_rect;
    TCFrame picture;
    picture.m_id = 999;
    picture.m_type = TCFrame::kRectangle;
    picture.m_flags = 0x10;
    picture.m_rect = {r.left + 3000, r.top, r.left + 5000, r.top + 3000};
    EnsureRunAroundArray(m_d->Page(1))->AddRunAround(&picture);
    const uint16_t shaded = Att(0, TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut, kBlue, int(kGreen));
    TCLine* line = Paragraph({{QString(60, QLatin1Char('m')), shaded}});
    ReflowFrame(&m_d->doc, Body());
    ASSERT_NE(line->GetY(), -1);

    const QImage img = Render();
    const QRect band = BandRows(line);
    // Inside the gap (with a pixel of rounding at each side) nothing of the line is drawn.
    const QRect gap(DevX(3000) + 1, band.top(), DevX(5000) - DevX(3000) - 2, band.height());
    int drawn = 0;
    for (int y = gap.top(); y <= gap.bottom(); ++y)
        for (int x = gap.left(); x <= gap.right(); ++x)
            drawn += PixelAt(img, x, y) != 0xFFFFFF;
    EXPECT_EQ(drawn, 0);
    // Both sides are shaded, underlined and struck through.
    EXPECT_GT(fw::gditest::CountColor(img, QRect(DevX(0), band.top(), DevX(3000) - DevX(0), band.height()), kGreen), 0);
    EXPECT_GT(fw::gditest::CountColor(img, QRect(DevX(5000), band.top(), DevX(7000) - DevX(5000), band.height()), kGreen),
              0);
    const int row = RowOf(img, band, kBlue);
    EXPECT_GT(fw::gditest::CountColor(img, QRect(DevX(5000), row, DevX(7000) - DevX(5000), 1), kBlue), 0);
}

// Every underline kind shows a line, of its colour, under its run: solid and compound kinds
// along the whole run, dashed and dotted ones with the share of ink their dash rule gives (the
// gaps are really there: a dashed kind drawn solid fails as surely as one drawn not at all).
TEST_F(LineDecorTest, EveryUnderlineKindDrawsALine)
{
    struct Kind {
        uint8_t kind;
        uint32_t colour;
        double share; // ink along the run: 1 for solid and compound kinds
    } kinds[] = {
        {0, 0x0000FF, 1}, {4, 0x00FF00, 1},
        {6, 0xFF0000, 4.0 / 6},   // dash: 4 on, 2 off
        {8, 0x00FFFF, 2.0 / 4},   // dot: 2 on, 2 off
        {10, 0xFF00FF, 10.0 / 14}, // dash-dot: 8 on, 2 off, 2 on, 2 off
        {12, 0xFFFF00, 12.0 / 18}, // dash-dot-dot
        {14, 0x800000, 1}, {16, 0x008000, 1}, {32, 0x000080, 1}, {48, 0x808000, 1},
    };
    // One paragraph a kind: blanks (no ink) underlined between two plain letters.
    const uint16_t plain = Att(0);
    std::vector<TCLine*> lines;
    for (const Kind& k : kinds) {
        TCTextAtt att = m_d->doc.GetTextAttArray()->GetAtOrDefault(Att(0, TCTextAtt::kStyleUnderline, k.colour));
        att.SetUnderlineDetail(k.kind);
        const uint16_t underlined = m_d->doc.GetTextAttArray()->FindOrAdd(att);
        lines.push_back(Paragraph({{QStringLiteral("x"), plain}, {QString(6, QLatin1Char(' ')), underlined},
                                   {QStringLiteral("x"), plain}}));
    }
    ReflowFrame(&m_d->doc, Body());
    const QImage img = Render();
    for (size_t k = 0; k < std::size(kinds); ++k) {
        SCOPED_TRACE(int(kinds[k].kind));
        TCLine* line = lines[k];
        ASSERT_NE(line->GetY(), -1);
        ASSERT_GE(line->GetNodes()->GetSize(), 8);
        const QRect band = BandRows(line);
        const std::vector<int32_t>& xs = line->XPositions();
        const int from = DevX(xs[1]), to = DevX(xs[7]);
        ASSERT_GT(to - from, 10);
        const QRect under(from, band.top(), to - from, band.height());
        const double ink = fw::gditest::InkOf(img, under, kinds[k].colour);
        // At least the run's length (less the joints) times the kind's share ...
        EXPECT_GE(ink, kinds[k].share * (to - from) - 3);
        // ... and a dashed kind leaves its gaps blank: along its row no more than its share.
        if (kinds[k].share < 1) {
            const int row = RowOf(img, band, kinds[k].colour);
            EXPECT_LE(fw::gditest::InkOf(img, QRect(from, row, to - from, 1), kinds[k].colour),
                      kinds[k].share * (to - from) + 3);
        }
    }
}

// Struck-out text inside a hyperlink keeps its strike-out line over the link's underline.
TEST_F(LineDecorTest, StrikeOutInsideAHyperlinkKeepsItsLine)
{
    std::unique_ptr<TCField> field = std::make_unique<TCField_Hyper>(&m_d->doc);
    field->SetName(QStringLiteral("link"));
    const uint16_t id = m_d->doc.GetFieldArray()->AddField(field);
    ASSERT_NE(id, 0);
    // Blanks leave no ink: black in the band is the strike-out line alone, blue the link's line.
    const uint16_t struck = Att(0, TCTextAtt::kStyleStrikeOut, 0);
    TCLine* line = Paragraph({{QStringLiteral("ab"), Att(0)}, {QString(8, QLatin1Char(' ')), struck},
                              {QStringLiteral("cd"), Att(0)}});
    TCCharNodeArray* nodes = line->GetNodes();
    nodes->InsertAt(2, MakeCharNode(id, struck, 4, 1));
    nodes->InsertAt(11, MakeCharNode(id, struck, 4, 2));
    ReflowFrame(&m_d->doc, Body());
    ASSERT_NE(line->GetY(), -1);
    const QImage img = Render();
    const QRect band = BandRows(line);
    const std::vector<int32_t>& xs = line->XPositions();
    const int from = DevX(xs[3]), to = DevX(xs[11]);
    ASSERT_GT(to - from, 10);
    const QRect link(from + 1, band.top(), to - from - 2, band.height());
    EXPECT_GE(fw::gditest::CountColor(img, link, FieldColorOptions().hyperlink), to - from - 4) << "the link's underline";
    EXPECT_GE(fw::gditest::CountColor(img, link, 0x000000), to - from - 4) << "the strike-out line";
}

} // namespace
