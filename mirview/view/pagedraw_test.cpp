// Hand-built laid-out pages drawn into images, a recording context and a PDF: each element must
// land where the layout put it.
#include "view/pagedraw.h"

#include <chrono>
#include <cstdlib>

#include <QScopedValueRollback>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/services.h"

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "docfile/zeldoc_testing.h"
#include "editing/zelop.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/dib.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/imgstack.h"
#include "view/frametext.h"
#include "view/frameupkeep.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "view/linedraw.h"

using fw::gditest::CountColor;
using fw::gditest::PixelAt;

namespace {

// Colours are stored with red in the lowest byte, then green, then blue, so 0x0000FF is red and
// 0x00FFFF, red plus green, is yellow. The values are compared directly with what PixelAt and
// CountColor report. The QImage pictures made by hand further down use qRgb, whose byte order is
// the reverse, so these constants cannot be used to fill them.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0x00FFFF;

// A document with one body page (A4, no master) and helpers that put text frames with laid-out
// lines on it. Lengths are twips; at 96 dpi and zoom 100 one pixel is 15 twips.
class PageDrawTest : public ::testing::Test {
protected:
    // Builds the surroundings that the layout code would otherwise supply: page sizes, margins, a
    // font and a paragraph attribute, with their table indices kept in m_face and m_para for Att
    // and AddLine. Margins of 1440 twips are one inch, so frames placed at 1440 begin at pixel 96
    // when drawn at 96 dpi.
    PageDrawTest()
    {
        fw::gditest::EnsureGuiApp();
        m_page = m_doc.GetBodyPages()->GetAt(0);
        m_page->m_paper.m_width = 11906;
        m_page->m_paper.m_height = 16838;
        m_page->m_masterPageNumber = 0;
        m_page->m_layout.m_left = m_page->m_layout.m_right = 1440;
        m_page->m_layout.m_top = m_page->m_layout.m_bottom = 1440;
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("돋움"));
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        m_face = uint16_t(m_doc.GetFontArray()->FindOrAddFont(entry));
        m_ctx.doc = &m_doc;
        m_ctx.options.SetOutputDefaults();
        // Lines keep their baselines: any extra spacing goes below the text.
        TCParaAtt para;
        para.data()[15] |= 0x08;
        m_para = m_doc.GetParaAttArray()->FindOrAdd(para);
    }

    // Registers a text attribute and returns its table index, which is what character nodes carry.
    // A shade of -1 means no background; the colour constants above are all non-negative as int,
    // so black (0) remains usable as a shade. The size of 240 twips is 16 pixels at 96 dpi, equal
    // to the default advance and ascent that AddLine uses.
    uint16_t Att(uint16_t style = 0, uint32_t color = 0, int shade = -1, uint8_t underlineDetail = 0)
    {
        TCTextAtt att;
        att.SetHangulFace(m_face);
        att.SetLatinFace(m_face);
        att.SetHangulSize(240);
        att.SetLatinSize(240);
        att.SetStyle(style);
        att.SetTextColor(color);
        att.SetUnderlineDetail(underlineDetail);
        if (shade >= 0) {
            att.SetBackShown(1);
            att.SetBackColor(uint32_t(shade));
        }
        return m_doc.GetTextAttArray()->FindOrAdd(att);
    }

    // A text box at rect (twips) on the page.
    TCFrame* AddTextFrame(const TRect& rect, int type = TCFrame::kTextBox, bool behind = false)
    {
        // The frame is allocated here and then handed to the page's body list; tests that remove
        // frames go through the list's DeleteFrame and do not delete the pointer themselves. The
        // line list has to exist before AddLine runs, because a new line is constructed with its
        // frame's list.
        auto* f = new TCFrame;
        f->m_type = uint8_t(type);
        f->m_id = m_doc.NewFrameId();
        if (behind)
            f->m_flags |= TCFrame::kFlagBehindText;
        f->SetFrameRect(rect);
        m_page->GetBodyFrames().AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
        f->EnsureLineList();
        return f;
    }

    // A laid-out line of text: every unit advances by `advance` twips from x offset 0 (by its
    // measured width when advance is 0). Paragraph 0 means the fixture's paragraph.
    TCLine* AddLine(TCFrame* frame, const QString& text, int32_t baseline, uint16_t att, int advance = 240,
                    uint16_t para = 0, bool paraEnd = true)
    {
        // Index 0 works as "not given", so a caller cannot ask for paragraph attribute 0 through
        // this helper; tests that need a particular attribute pass the index returned by
        // FindOrAdd.
        if (para == 0)
            para = m_para;
        auto* line = new TCLine(frame->GetLineList());
        TCCharNodeArray* nodes = line->EnsureNodes();
        std::vector<int32_t>& xs = line->XPositions();
        xs.clear();
        const TCTextAtt& a = m_doc.GetTextAttArray()->GetAtOrDefault(att);
        int32_t x = 0;
        // One position is stored before each node and one more after the last, so a line of n
        // nodes has n + 1 positions and node i spans xs[i] to xs[i + 1]. "AB" with an advance of
        // 600 and no paragraph end gives 0, 600, 1200. Tests that append nodes by hand must append
        // a position with each of them, or the line counts as not laid out.
        for (int i = 0; i < int(text.size()); ++i) {
            nodes->Add(MakeCharNode(text[i].unicode(), att, 0));
            xs.push_back(x);
            x += advance ? advance : MeasureCharsWithAttr(&m_doc, a, text[i].unicode(), nullptr, nullptr, 0);
        }
        // The paragraph end is a node of its own with code 10. It takes one advance when a fixed
        // advance is used and no width at all when the text is measured, so in the measured case
        // the last two positions are equal.
        if (paraEnd) {
            nodes->Add(MakeCharNode(10, att, 0));
            xs.push_back(x);
            x += advance ? advance : 0;
        }
        xs.push_back(x);
        // The baseline is relative to the frame's top. With ascent 240 and descent 60 the line
        // occupies baseline - 240 to baseline + 60, a band of 300 twips or 20 pixels at 96 dpi,
        // and the expected rectangles in the tests are built from these same numbers.
        line->SetY(baseline);
        line->SetAscent(240);
        line->SetDescent(60);
        line->SetParaAttIndex(para);
        // With paraEnd set the line is a whole paragraph, both first and last. Without it the line
        // is marked as a first line whose paragraph goes on, so a paragraph of several lines needs
        // the flags of its later lines overwritten after this call.
        line->SetFlagByte(0, uint8_t(kLineParaFirst | (paraEnd ? kLineParaLast : 0)));
        line->SetFlagByte(2, 0x04); // positions valid
        frame->GetLineList()->AddTail(line);
        return line;
    }

    QImage Render(int dpi = 96)
    {
        // The resolution stays in m_ctx after drawing. Tests rely on this when they call
        // m_ctx.ToDevice afterwards: the rectangles they convert then match the pixels of the
        // image just made. A4 comes to about 794 by 1123 pixels at 96 dpi.
        m_ctx.dpiX = m_ctx.dpiY = dpi;
        const int w = fw::MulDiv(m_page->m_paper.m_width, dpi, 1440);
        const int h = fw::MulDiv(m_page->m_paper.m_height, dpi, 1440);
        return fw::gditest::Render(w, h, [&](fw::DC& dc) { m_page->Draw(&dc, &m_ctx, true, false); }, dpi);
    }

    // Converts by resolution alone, without zoom or origin, so it agrees with the drawing only
    // while the context is at zoom 100 with its origin at zero. 1440 twips give 96 at 96 dpi and
    // 300 at 300 dpi.
    int Px(int twips, int dpi = 96) const { return fw::MulDiv(twips, dpi, 1440); }

    // Declared first so that it is constructed before the document and destroyed after it: the
    // program-wide switches are saved before a test can touch them and put back once everything
    // else is gone. Tests may therefore assign to DrawState() without restoring it.
    ScopedDrawState m_state;
    PlainZelDoc m_doc;
    TCPage* m_page = nullptr;
    TCDrawContext m_ctx;
    uint16_t m_face = 0;
    uint16_t m_para = 0;
};

// All three channels must be below half. The pure test colours each have a channel at 255 and so
// never count as dark, while black text counts together with the darker part of its smoothed
// edges.
bool IsDark(uint32_t c) { return fw::GetRValue(c) < 128 && fw::GetGValue(c) < 128 && fw::GetBValue(c) < 128; }

int CountDark(const QImage& img, const QRect& area)
{
    // QRect::bottom() and right() name the last pixel inside the rectangle, so the loops run up to
    // and including them. A rectangle 20 pixels high is scanned over exactly 20 rows, and one with
    // zero width or height is not scanned at all.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsDark(PixelAt(img, x, y)))
                ++n;
    return n;
}

// Draws the same two lines at two resolutions and looks for ink in bands worked out from the
// baselines. Asking for ink inside the bands and none between them catches both a line that is
// missing and a line drawn at the wrong height.
TEST_F(PageDrawTest, TextLandsOnTheLinesTheLayoutGave)
{
    TCFrame* f = AddTextFrame({1440, 1440, 1440 + 6000, 1440 + 3000});
    AddLine(f, QStringLiteral("가나다abc"), 400, Att());
    AddLine(f, QStringLiteral("라마바def"), 1400, Att());
    for (int dpi : {96, 300}) {
        SCOPED_TRACE(dpi);
        const QImage img = Render(dpi);
        // Each line's ink lies in its band above the baseline; nothing between the two bands.
        const int left = Px(1440, dpi), right = Px(1440 + 8 * 240, dpi);
        // For the first line the band starts at 1440 + 400 - 240 = 1600 twips and ends at 1900;
        // the second runs from 2600 to 2900. The gap checked below covers 2000 to 2520, which
        // keeps 100 twips clear of the first band and 80 of the second, so rounding and smoothed
        // edges do not reach into it.
        const QRect line1(left, Px(1440 + 400 - 240, dpi), right - left, Px(300, dpi));
        const QRect line2(left, Px(1440 + 1400 - 240, dpi), right - left, Px(300, dpi));
        const QRect gap(left, Px(1440 + 400 + 160, dpi), right - left, Px(1400 - 400 - 480, dpi));
        EXPECT_GT(CountDark(img, line1), 20);
        EXPECT_GT(CountDark(img, line2), 20);
        EXPECT_EQ(CountDark(img, gap), 0);
        // Right of the text nothing is drawn.
        EXPECT_EQ(CountDark(img, QRect(Px(1440 + 2500, dpi), Px(1440, dpi), Px(3000, dpi), Px(3000, dpi))), 0);
    }
}

// Works on the recorded output calls instead of pixels, which shows the exact coordinates passed
// on. No paragraph end is added, so the line holds just the two letters. An advance of 600 twips
// is 600 * 96 / 1440 = 40 pixels, and the closing word boundary in the pattern keeps a value such
// as 400 from matching.
TEST_F(PageDrawTest, GlyphsAreOutputAtTheStoredPositions)
{
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 4440});
    AddLine(f, QStringLiteral("AB"), 300, Att(), 600, 0, false);
    fw::gditest::RecordingDC dc;
    m_page->Draw(&dc, &m_ctx, true, false);
    // x = frame left + offset (0 and 600 twips: 96 and 136 pixels).
    const QString text = dc.Text();
    // One run: it starts at A's x and advances 40 pixels to B.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("ExtTextOut 96 \\d+ [^\\n]*AB[^\\n]*dx=40\\b"))))
        << text.toStdString();
}

// One line carries three runs of four nodes with different attributes, and each decoration is
// looked for under its own run and checked to be absent from a neighbour. A run is 4 * 240 = 960
// twips, 64 pixels, so the bounds ask for more than 62 coloured pixels along the run.
TEST_F(PageDrawTest, UnderlineStrikeOutShadingAndHighlightAreDrawnWhereTheirRunsAre)
{
    TCFrame* f = AddTextFrame({1440, 1440, 9440, 4440});
    const uint16_t underlined = Att(TCTextAtt::kStyleUnderline, kBlue);
    const uint16_t struck = Att(TCTextAtt::kStyleStrikeOut, kRed);
    const uint16_t shaded = Att(0, 0, int(kGreen));
    TCLine* line = AddLine(f, QStringLiteral("aaaa"), 600, underlined, 240, 0, false);
    TCCharNodeArray* nodes = line->GetNodes();
    // Nodes 0-3 underlined; append struck 4-7 and shaded 8-11 by hand.
    for (int i = 0; i < 8; ++i) {
        nodes->Add(MakeCharNode('x', i < 4 ? struck : shaded, 0));
        // The size is read before the push. AddLine left 5 positions for 4 nodes, so the first
        // pass stores 5 * 240 = 1200 and the eighth 12 * 240 = 2880. The line ends with 12 nodes
        // and 13 positions, as a laid-out line needs.
        line->XPositions().push_back(int32_t(line->XPositions().size()) * 240);
    }
    // A highlight entry names a line and a node index in it. Node 10 lies in the middle of the
    // shaded run, so the checks below can show that its yellow replaces the green there while node
    // 11 after it is green again.
    m_doc.m_highlights.push_back({line, 10});
    const QImage img = Render(96);
    // The baseline is at 2040 twips, pixel 136. Decoration checks look at three rows around their
    // expected row, so a line one pixel off through rounding is still found.
    const int baseY = Px(1440 + 600);
    // Underline: blue pixels along the baseline under nodes 0-3 only.
    EXPECT_GT(CountColor(img, QRect(Px(1440), baseY - 1, Px(4 * 240), 3), kBlue), Px(4 * 240) - 2);
    EXPECT_EQ(CountColor(img, QRect(Px(1440 + 4 * 240), baseY - 1, Px(8 * 240), 3), kBlue), 0);
    // Strike-out: red at half the ascent above the baseline under nodes 4-7.
    const int strikeY = baseY - Px(240) / 2;
    EXPECT_GT(CountColor(img, QRect(Px(1440 + 4 * 240), strikeY - 1, Px(4 * 240), 3), kRed), Px(4 * 240) - 2);
    // Shading: green behind nodes 8, 9 and 11; the highlighted node 10 is yellow instead.
    const int midY = baseY - Px(120);
    EXPECT_EQ(PixelAt(img, Px(1440 + 8 * 240) + 1, midY), kGreen);
    // Node 10 spans x 256 to 272 and node 11 spans 272 to 288, so the sampled columns 264 and 284
    // lie well inside their own nodes.
    EXPECT_EQ(PixelAt(img, Px(1440 + 10 * 240) + 8, baseY - 2), kYellow);
    EXPECT_EQ(PixelAt(img, Px(1440 + 11 * 240) + 12, baseY - 2), kGreen);
    // Nothing shaded before node 8.
    EXPECT_EQ(CountColor(img, QRect(Px(1440), baseY - Px(240), Px(8 * 240) - 1, Px(240)), kGreen), 0);
}

// Two paragraphs whose attributes differ just in border width must be drawn as one box, while a
// third without border or shading stays out of it. The attributes have different table indices, so
// joining cannot rest on comparing indices; the border and shading values themselves have to be
// compared.
TEST_F(PageDrawTest, ShadedAndBorderedParagraphsShareOneBox)
{
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 6440});
    TCParaAtt para;
    para.data()[15] |= 0x08;
    std::array<uint8_t, 24> block{};
    block[0] = 0x0F;                                   // all four sides
    block[1] = 1;                                      // solid
    block[2] = 2;                                      // pattern index 1: solid
    fw::PutU32(block.data() + 4, 30);                  // width
    fw::PutU32(block.data() + 8, kRed);                // border colour
    fw::PutU32(block.data() + 12, kYellow);            // shading colour
    para.SetBorderBlock(block);
    const uint16_t boxed = m_doc.GetParaAttArray()->FindOrAdd(para);
    // A second paragraph with equal border and shading but another width joins the box.
    fw::PutU32(block.data() + 4, 15);
    // The block is reused with the width changed from 30 to 15 and set into the same attribute
    // again. FindOrAdd has already returned the index for the first version, so this call
    // registers a second attribute next to it.
    para.SetBorderBlock(block);
    const uint16_t boxed2 = m_doc.GetParaAttArray()->FindOrAdd(para);
    AddLine(f, QStringLiteral("one"), 400, Att(), 240, boxed);
    AddLine(f, QStringLiteral("two"), 800, Att(), 240, boxed2);
    AddLine(f, QStringLiteral("three"), 1600, Att(), 240, 0);
    const QImage img = Render(96);
    // The box runs from the top of the first line, 1600 twips, to the bottom of the second, 2300
    // twips: pixels 107 to 153. The lines themselves leave 100 twips between 1900 and 2000, so a
    // yellow and outlined middle shows that this space belongs to the box too.
    const int top = Px(1440 + 400 - 240), bottom = Px(1440 + 800 + 60);
    const int left = Px(1440), right = Px(7440);
    // Shading fills inside the box.
    EXPECT_EQ(PixelAt(img, right - 10, top + 3), kYellow);
    EXPECT_EQ(PixelAt(img, right - 10, bottom - 3), kYellow);
    // One red outline around both lines: left and right edges over the whole run, no edge between.
    EXPECT_EQ(PixelAt(img, left, (top + bottom) / 2), kRed);
    EXPECT_EQ(PixelAt(img, right - 1, (top + bottom) / 2), kRed);
    // A strip two pixels high just under the first line, kept three pixels away from the left and
    // right edges. Two separate boxes would put a bottom edge here.
    EXPECT_EQ(CountColor(img, QRect(left + 3, Px(1440 + 400 + 60), right - left - 6, 2), kRed), 0);
    // The third paragraph is neither shaded nor boxed.
    EXPECT_EQ(CountColor(img, QRect(left, Px(1440 + 1600 - 240), right - left, Px(240)), kYellow), 0);
    EXPECT_EQ(CountColor(img, QRect(left, Px(1440 + 1600 - 200), right - left, Px(200)), kRed), 0);
}

// A paragraph attribute with a border and shading block (flags, solid lines of width 15 in red,
// shadow of 90 twips in blue, solid yellow shading when shaded).
uint16_t BorderPara(CZelDoc& doc, uint8_t flags, bool shaded, uint8_t style = 1)
{
    TCParaAtt para;
    para.data()[15] |= 0x08;
    std::array<uint8_t, 24> block{};
    // The side flags as the cases below use them: 0x01 is the top, 0x04 the left side, 0x02 and
    // 0x08 are the other two sides, 0x10 is a rule under each line and 0x20 the shadow. A closed
    // box is therefore 0x0F, and 0x2F is a closed box with a shadow.
    block[0] = flags;
    block[1] = style;
    block[2] = shaded ? 2 : 0;
    // The shadow size is stored in a single byte, so it cannot exceed 255 twips here. 90 twips are
    // 6 pixels at 96 dpi. It has no effect unless the shadow flag is among the flags.
    block[3] = 90;
    fw::PutU32(block.data() + 4, 15);
    fw::PutU32(block.data() + 8, kRed);
    fw::PutU32(block.data() + 12, kYellow);
    fw::PutU32(block.data() + 20, kBlue);
    para.SetBorderBlock(block);
    return doc.GetParaAttArray()->FindOrAdd(para);
}

// The same shadowed paragraph is put into a horizontal and a vertical frame. In both the shadow
// falls below the box, but in vertical writing it goes to the left instead of the right. The
// colours next to the box and at its offset corners tell the two apart.
TEST_F(PageDrawTest, BoxShadowFallsRightAndBelowOrLeftAndBelowInVerticalWriting)
{
    const uint16_t shadowed = BorderPara(m_doc, 0x2F, false);
    TCFrame* across = AddTextFrame({1440, 1440, 7440, 4440});
    TCLine* a = AddLine(across, QStringLiteral("one"), 400, Att(), 240, shadowed);
    TCFrame* down = AddTextFrame({1440, 6000, 4440, 12000});
    down->m_textDirection = 1;
    TCLine* d = AddLine(down, QStringLiteral("two"), 400, Att(), 240, shadowed);
    const QImage img = Render(96);
    // The shadow is taken to be at least two pixels; here it is 6. It is shifted by its own size,
    // so under a horizontal box it begins 6 pixels to the right of the left edge: the sample at
    // left + 9 is blue and the one at left + 3 is still white.
    const int s = std::max(2, Px(90));
    // GetLineDecorationRect gives the box in twips, and ToDevice turns it into pixels with the
    // resolution Render left in m_ctx. The sample points thus follow the decoration rectangle that
    // the drawing code itself provides instead of repeating the frame arithmetic.
    TRect r;
    ASSERT_TRUE(GetLineDecorationRect(&m_doc, across, a, &r));
    r = m_ctx.ToDevice(r);
    int mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(PixelAt(img, r.right + s / 2, mid + s / 2), kBlue) << "right of the box";
    EXPECT_EQ(PixelAt(img, r.left + s + 3, r.bottom + s / 2), kBlue) << "under the box";
    EXPECT_EQ(PixelAt(img, r.left + s / 2, r.bottom + s / 2), 0xFFFFFFu) << "the shadow is offset";
    EXPECT_EQ(PixelAt(img, r.left - s / 2, mid), 0xFFFFFFu);
    ASSERT_TRUE(GetLineDecorationRect(&m_doc, down, d, &r));
    r = m_ctx.ToDevice(r);
    mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(PixelAt(img, r.left - s / 2, mid + s / 2), kBlue) << "left of the box";
    EXPECT_EQ(PixelAt(img, r.right - s - 3, r.bottom + s / 2), kBlue) << "under the box";
    EXPECT_EQ(PixelAt(img, r.right - s / 2, r.bottom + s / 2), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(img, r.right + s / 2, mid), 0xFFFFFFu) << "nothing to the right";
}

// Each combination of sides, rules and line style is drawn on a fresh two-line paragraph, and
// every side is checked whether it should be there or not. Both lines are tested for a rule, since
// the rule belongs to each line and the box to the paragraph as a whole.
TEST_F(PageDrawTest, BorderSidesAreSeparateLinesAndARuleRunsUnderEveryLine)
{
    struct Case {
        const char* name;
        uint8_t flags;
        bool top, bottom, left, right, rules;
        uint8_t style = 1;
    } cases[] = {
        {"three sides", 0x0E, false, true, true, true, false},
        {"the closed box", 0x0F, true, true, true, true, false},
        {"left side and a rule under each line", 0x14, false, false, true, false, true},
        // Dashed, dotted and double lines show every side and rule in their own form.
        {"a dashed closed box", 0x0F, true, true, true, true, false, 2},
        {"dotted sides", 0x0E, false, true, true, true, false, 3},
        {"a double left side and rules", 0x14, false, false, true, false, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the page before each case, since a frame left from the previous one would lie at
        // the same place and its red lines would be counted. The loop takes the first frame again
        // after each deletion and does not hold on to a pointer into the list.
        while (TCFrame* old = m_page->GetBodyFrames().GetFirst())
            m_page->GetBodyFrames().DeleteFrame(old);
        const uint16_t para = BorderPara(m_doc, c.flags, false, c.style);
        TCFrame* f = AddTextFrame({1440, 1440, 7440, 4440});
        TCLine* first = AddLine(f, QStringLiteral("one"), 400, Att(), 240, para, false);
        first->SetFlagByte(0, kLineParaFirst);
        TCLine* second = AddLine(f, QStringLiteral("two"), 900, Att(), 240, para);
        // AddLine marked this line as a paragraph of its own, first and last. Overwriting the
        // flags leaves it as the last line only, so the two lines form one paragraph and the box
        // has its top on the first and its bottom on the second.
        second->SetFlagByte(0, kLineParaLast);
        const QImage img = Render(96);
        TRect r1, r2;
        ASSERT_TRUE(GetLineDecorationRect(&m_doc, f, first, &r1));
        ASSERT_TRUE(GetLineDecorationRect(&m_doc, f, second, &r2));
        r1 = m_ctx.ToDevice(r1);
        r2 = m_ctx.ToDevice(r2);
        // The outline of the whole paragraph: left and top come from the first line, right and
        // bottom from the second. No side is expected at the first line's bottom, where just a
        // rule may stand.
        const TRect box{r1.left, r1.top, r2.right, r2.bottom};
        // Sides are sampled in the upper part of the first line, away from the rules.
        const int midX = (box.left + box.right) / 2, midY = r1.top + (r1.bottom - r1.top) / 3;
        // Looks at a 3 by 3 square, so a line one pixel wide is found even if rounding put it one
        // pixel beside the computed edge.
        auto redNear = [&](int x, int y) { return CountColor(img, QRect(x - 1, y - 1, 3, 3), kRed) > 0; };
        // A double line is five pixels across on screen: it inks its outer fifths, two pixels to
        // either side of where it is drawn, and leaves its middle blank.
        const bool compound = c.style >= 6 && c.style <= 9;
        // For single, dashed and dotted lines a red pixel near the point is enough. For compound
        // ones both outer strokes must be red and the middle blank, which also tells a double line
        // from a thick single one. The offset is taken across the line: along x for a vertical
        // side, along y for a horizontal one.
        auto lineNear = [&](int x, int y, bool vertical) {
            if (!compound)
                return redNear(x, y);
            const int dx = vertical ? 2 : 0, dy = vertical ? 0 : 2;
            return redNear(x - dx, y - dy) && redNear(x + dx, y + dy) && CountColor(img, QRect(x, y, 1, 1), kRed) == 0;
        };
        EXPECT_EQ(lineNear(midX, box.top, false), c.top);
        EXPECT_EQ(lineNear(midX, box.bottom, false), c.bottom);
        EXPECT_EQ(lineNear(box.left, midY, true), c.left);
        EXPECT_EQ(lineNear(box.right, midY, true), c.right);
        // The rule, two pixels wide, stands just above each line's bottom edge, clear of the box's
        // and the bottom side's own lines.
        const int rw = std::max(2, Px(15));
        // With a width of 15 twips rw is 2, so y is the line's bottom minus 2. The window used for
        // simple lines covers just the rows bottom - 3 and bottom - 2. A bottom side drawn on the
        // edge itself is not inside it and cannot be mistaken for a rule.
        auto ruleAt = [&](const TRect& line) {
            const int y = line.bottom - (rw / 2 + 1);
            if (compound)
                return lineNear(midX, y, false);
            return CountColor(img, QRect(midX - 1, y - 1, 3, 2), kRed) > 0;
        };
        EXPECT_EQ(ruleAt(r1), c.rules);
        EXPECT_EQ(ruleAt(r2), c.rules);
    }
}

// The first shaded line is not laid out while the second already has a valid height. No yellow may
// appear anywhere, not even behind the second line, because the start of the shaded stretch has no
// known place yet. Giving the first line its height makes the shading appear.
TEST_F(PageDrawTest, ShadingWaitsForTheFirstLineOfItsParagraphToBeLaidOut)
{
    const uint16_t shaded = BorderPara(m_doc, 0, true);
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 4440});
    AddLine(f, QStringLiteral("plain"), 400, Att());
    TCLine* pending = AddLine(f, QStringLiteral("one"), 800, Att(), 240, shaded);
    TCLine* later = AddLine(f, QStringLiteral("two"), 1200, Att(), 240, shaded);
    // A negative height is how a line says it has not been placed. The same mark is used in the
    // test of lines that are not laid out.
    pending->SetY(-1);
    QImage img = Render(96);
    EXPECT_EQ(CountColor(img, img.rect(), kYellow), 0);
    // Once laid out, both lines are shaded.
    pending->SetY(800);
    img = Render(96);
    TRect r;
    ASSERT_TRUE(GetLineDecorationRect(&m_doc, f, later, &r));
    r = m_ctx.ToDevice(r);
    EXPECT_EQ(PixelAt(img, r.right - 3, r.top + 2), kYellow);
}

TEST_F(PageDrawTest, FramesDrawInLayerOrder)
{
    // Three overlapping shaded frames: behind the text first, then body frames in list order.
    const uint16_t green = Att(0, 0, int(kGreen));
    const uint16_t red = Att(0, 0, int(kRed));
    // Both frames cover the same rectangle, so what is seen depends on the drawing order alone.
    // Despite their names, back is added to the list later and therefore ends up above front,
    // which makes the sampled pixel green.
    TCFrame* front = AddTextFrame({1440, 1440, 4440, 3440});
    TCFrame* back = AddTextFrame({1440, 1440, 4440, 3440});
    // The text is four spaces, so the shading is what gives the frame its colour and no glyph can
    // cover the sampled point. That point, 240 twips right of and 300 below the frame's corner,
    // lies inside the line's band of 160 to 460 twips below the frame top.
    AddLine(front, QStringLiteral("    "), 400, red, 240, 0, false);
    AddLine(back, QStringLiteral("    "), 400, green, 240, 0, false);
    EXPECT_EQ(PixelAt(Render(), Px(1440 + 240), Px(1440 + 300)), kGreen) << "later list entry on top";
    // A frame anchored to the page behind the text is drawn before the body frames.
    auto* anchored = new TCFrame;
    // This frame goes into the document's list of anchored frames and not into the page's own
    // list. The flag for lying behind the text decides whether it is drawn before or after the
    // body frames, and SetPage ties it to the page on which it appears.
    anchored->m_type = TCFrame::kTextBox;
    anchored->m_flags = TCFrame::kFlagBehindText;
    anchored->SetFrameRect({1440, 1440, 4440, 3440});
    m_doc.GetBodyAnchoredFrames()->AddFrame(anchored, TCFrame::kNoZOrder);
    anchored->SetPage(m_page, 0);
    anchored->EnsureLineList();
    AddLine(anchored, QStringLiteral("    "), 400, Att(0, 0, int(kBlue)), 240, 0, false);
    const QImage img = Render();
    EXPECT_EQ(PixelAt(img, Px(1440 + 240), Px(1440 + 300)), kGreen) << "behind-text frame stays under";
    // In front of the text it comes last.
    anchored->m_flags = 0;
    // Just the flag has changed; the frame stays in the same list. Drawing must therefore read the
    // flag each time and not depend on where the frame was put when it was added.
    EXPECT_EQ(PixelAt(Render(), Px(1440 + 240), Px(1440 + 300)), kBlue);
}

TEST_F(PageDrawTest, LinesThatAreNotLaidOutDrawNothing)
{
    // Nothing lays them out first.
    QScopedValueRollback typesetter(FrameTextServices(), TCFrameTextServices{});
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 4440});
    TCLine* line = AddLine(f, QStringLiteral("xyz"), 400, Att(0, 0, int(kGreen)), 240, 0, false);
    // Each case breaks one condition that a line must meet to be drawn: a height that is not
    // negative, no pending relayout, valid positions, and enough of them. In the second flag byte
    // 0x04 says the positions are valid and 0x01 that a relayout is pending, so 0x05 has both.
    // Three nodes need four positions; the last case leaves two.
    struct Case {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"never laid out", [&] { line->SetY(-1); }},
        {"relayout pending", [&] { line->SetFlagByte(2, 0x05); }},
        {"positions not valid", [&] { line->SetFlagByte(2, 0x00); }},
        {"short position array", [&] { line->XPositions().resize(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        EXPECT_EQ(CountColor(Render(), QRect(0, 0, Px(11906), Px(16838)), kGreen), 0);
        // Height, flag byte and positions are all put back after each case, whichever of them was
        // changed, so every case breaks a line that is otherwise whole. The final check after the
        // loop shows that this repaired line does draw, which gives the zero counts their meaning.
        line->SetY(400);
        line->SetFlagByte(2, 0x04);
        line->XPositions() = {0, 240, 480, 720};
    }
    EXPECT_GT(CountColor(Render(), QRect(0, 0, Px(11906), Px(16838)), kGreen), 0) << "restored line draws";
}

// Header and footer frames live in the page's layout frame list, apart from the body frames. Both
// types are placed at the same spot near the top, so one search area serves for both and the
// outcome depends on the frame type and its switch alone.
TEST_F(PageDrawTest, HeaderAndFooterFollowTheirDisplaySwitches)
{
    const uint16_t green = Att(0, 0, int(kGreen));
    for (int type : {TCFrame::kHeader, TCFrame::kFooter}) {
        SCOPED_TRACE(type);
        auto* f = new TCFrame;
        f->m_type = uint8_t(type);
        f->SetFrameRect({1440, 300, 7440, 1000});
        m_page->GetLayoutFrames().AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
        f->EnsureLineList();
        AddLine(f, QStringLiteral("hdr"), 400, green, 240, 0, false);
        // Display option 7 governs headers and 8 governs footers. The frame is drawn with its
        // option at 1 and then again at 0 with nothing else changed.
        const uint16_t field = type == TCFrame::kHeader ? 7 : 8;
        m_ctx.options.Set(field, 1);
        EXPECT_GT(CountColor(Render(), QRect(0, 0, Px(11906), Px(2000)), kGreen), 0);
        m_ctx.options.Set(field, 0);
        EXPECT_EQ(CountColor(Render(), QRect(0, 0, Px(11906), Px(2000)), kGreen), 0);
        // Removes the frame before the other type is tried; otherwise the header would still be on
        // the page during the footer's pass.
        m_page->GetLayoutFrames().DeleteFrame(f);
    }
}

// Crop marks depend on the paper's flag together with at least one non-zero edge distance. The
// recorded MoveTo and LineTo calls show their place and size, first for the screen and then for
// printing, where the marks have a physical size.
TEST_F(PageDrawTest, CropMarksNeedTheFlagAndAMargin)
{
    m_page->m_paper.m_extra = 1;
    fw::gditest::RecordingDC none;
    m_page->Draw(&none, &m_ctx, true, false);
    EXPECT_FALSE(none.Text().contains(QStringLiteral("LineTo"))) << "all four margins zero";
    // Edge 0 is the distance from the left. 1440 twips are 96 pixels, and with the top distance
    // still zero the top-left mark is centred on (96, 0). Its horizontal stroke goes from 96 - 8 =
    // 88 to 96 + 8 + 1 = 105, one past the last pixel because LineTo leaves out its end point.
    m_page->m_paper.m_edges[0] = 1440;
    fw::gditest::RecordingDC marks;
    m_page->Draw(&marks, &m_ctx, true, false);
    // Top-left mark: a plus of half size 8 around (96, 0).
    EXPECT_TRUE(marks.Text().contains(QStringLiteral("MoveTo 88 0\nLineTo 105 0")));
    // The half size becomes 18 in print, so the stroke runs from 96 - 18 = 78 to 96 + 18 + 1 =
    // 115. The document's printing mark alone makes the difference; the context is the one used
    // for the screen.
    m_doc.m_printing = 1;
    fw::gditest::RecordingDC printed;
    m_page->Draw(&printed, &m_ctx, true, false);
    // Printing: 5 mm at 96 dpi is 19 pixels, made even: 18.
    EXPECT_TRUE(printed.Text().contains(QStringLiteral("MoveTo 78 0\nLineTo 115 0")));
}

TEST_F(PageDrawTest, PageNumberShowsBelowTheTextAreaUnlessSwitchedOff)
{
    TCPageNumberFormat* f = m_doc.GetPagination()->GetFormat(0);
    ASSERT_NE(f, nullptr);
    // Centred below the text area: the box starts the format's distance under the bottom margin.
    const QRect box(Px(11906) / 2 - 40, Px(16838 - 1440 + 113) - 1, 80, Px(240) + 2);
    // The box is 80 pixels wide around the middle of the page, x 357 to 436, and starts at about y
    // 1033, just under the text area. The first case shows the number, and each of the other three
    // changes one condition that is enough to hide it.
    struct Case {
        const char* name;
        uint16_t flags;
        bool masterMode;
        bool noNumbers;
        bool shown;
    } cases[] = {
        {"shown", 1, false, false, true},
        {"format hides numbers", 0, false, false, false},
        {"master-page mode", 1, true, false, false},
        {"thumbnail switch", 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->SetFlags(c.flags);
        // The master-page bit is set or cleared in each case while the document's other flags stay
        // as they were, so no case inherits the mode of the one before it.
        m_doc.m_flags = c.masterMode ? (m_doc.m_flags | CZelDoc::kMasterPageMode)
                                     : (m_doc.m_flags & ~CZelDoc::kMasterPageMode);
        DrawState().noPageNumbers = c.noNumbers;
        const QImage img = Render();
        EXPECT_EQ(CountDark(img, box) > 0, c.shown);
        // Nothing but the number is on the empty page.
        EXPECT_EQ(CountDark(img, QRect(0, 0, Px(11906), box.top() - 2)), 0);
    }
}

// Every rule and underline the format names shows a line: straight ones as straight lines of
// their width, styled ones at least as a line of their colour along the number's box (a style
// the line objects cannot draw yet is never nothing), and the plain underline whatever its end.
TEST_F(PageDrawTest, PageNumberRuleAndUnderlineAlwaysShowALine)
{
    // The page number's rule and underline are two different lines: the rule belongs to the
    // number's box and takes the rule colour, the underline goes under the digits and takes the
    // text colour. Red and blue keep them apart in the counts below.
    TCPageNumberFormat* f = m_doc.GetPagination()->GetFormat(0);
    ASSERT_NE(f, nullptr);
    // The band below the text area where the number and its lines stand.
    const QRect band(0, Px(16838 - 1440), Px(11906), Px(1440) - 2);
    // The longest run of one colour along a row of the band, and how many pixels of it the band
    // holds.
    auto longestRow = [&](const QImage& img, uint32_t colour) {
        // Walks along each row and starts the run again at every pixel of another colour. Because
        // an exact match is needed, a straight unsmoothed line gives a long run, while a dashed or
        // smoothed one may give short runs although it is there. The run test is thus used for the
        // straight cases only.
        int best = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            int run = 0;
            for (int x = band.left(); x <= band.right(); ++x) {
                run = PixelAt(img, x, y) == colour ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    auto count = [&](const QImage& img, uint32_t colour) { return fw::gditest::CountColor(img, band, colour); };
    // The decorated box is 20 mm wide (1134 twips).
    const int box = Px(1134);
    struct Case {
        const char* name;
        uint16_t flags, style;
        uint8_t kind, endStyle, shape;
        bool rule, underline;
        bool straight; // drawn as a straight line (not through a line object)
    } cases[] = {
        {"a plain rule is a straight line of its width", 1 | 4, 0, 1, 2, 0, true, false, true},
        {"a dashed rule shows a line", 1 | 4, 0, 2, 2, 0, true, false, false},
        {"a double rule shows a line", 1 | 4, 0, 6, 2, 0, true, false, false},
        {"the rule's end style makes it a styled line, still shown", 1 | 4, 0, 1, 1, 0, true, false, false},
        {"a single underline shape is a straight underline", 1, 0x2000, 0, 2, 4, false, true, true},
        {"no underline shape is the plain single line", 1, 0x2000, 0, 2, 0, false, true, true},
        {"the plain underline stays whatever the end style", 1, 0x2000, 0, 1, 4, false, true, false},
        {"a dashed underline shape shows a line", 1, 0x2000, 0, 2, 6, false, true, false},
        {"a thick underline shape shows a line", 1, 0x2000, 0, 2, 48, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line kind, the end style and the underline shape are written straight into a copy of
        // the format's bytes at 17, 19 and 20, and a new format is made from them. The copy still
        // holds the previous case's values, so each case writes every field that varies, in the
        // bytes here and through the setters below.
        std::array<uint8_t, TCPageNumberFormat::kSize> bytes{};
        std::copy(f->data(), f->data() + bytes.size(), bytes.begin());
        bytes[17] = c.kind;
        bytes[19] = c.endStyle;
        bytes[20] = c.shape;
        *f = TCPageNumberFormat(bytes.data());
        f->SetFlags(c.flags);
        f->SetStyle(c.style);
        f->SetRuleWidth(30);
        f->SetRuleColor(kRed);
        f->SetTextColor(kBlue);
        const QImage img = Render();
        // The box of 1134 twips is 76 pixels long and a rule of 30 twips is 2 pixels thick, so a
        // full line would carry about 152 pixels of ink. Asking for 76 accepts lines with gaps. A
        // straight line must in addition run through without a break for at least 74 pixels.
        if (c.rule) {
            // At least half the box's length in the rule's colour, two pixels (30 twips) thick
            // (smoothed edges count by their share of the colour).
            EXPECT_GE(fw::gditest::InkOf(img, band, kRed), box);
            if (c.straight) {
                EXPECT_GE(longestRow(img, kRed), box - 2);
            }
        } else {
            EXPECT_EQ(count(img, kRed), 0);
        }
        if (c.underline) {
            // The underline adds a line under the digits: pixels of the text's colour beyond
            // the digits' own.
            f->SetStyle(0);
            // The page is drawn a second time with the underline switched off to learn how many
            // blue pixels the digits have on their own. This works because img was made before the
            // style was cleared, and the next case sets the style again.
            const int digits = count(Render(), kBlue);
            EXPECT_GE(count(img, kBlue) - digits, 8);
            if (c.straight) {
                EXPECT_GE(longestRow(img, kBlue), 10);
            }
        } else {
            EXPECT_LT(longestRow(img, kBlue), 8) << "the digits alone";
        }
    }
}

// The outside of a page is right for odd pages and left for even ones. The test stays on page 1
// and changes how its parity is counted, then moves the number to the header distance and checks
// its height with and without a header setting.
TEST_F(PageDrawTest, OutsideNumbersFollowTheParitySwitchAndHeaderDistance)
{
    TCPagination* pagination = m_doc.GetPagination();
    TCPageNumberFormat* f = pagination->GetFormat(0);
    ASSERT_NE(f, nullptr);
    f->SetFlags(1);
    f->SetAlignment(3); // outside
    // The text area's left and right halves, on the band where the number stands.
    const int top = Px(16838 - 1440);
    const QRect leftHalf(0, top, Px(11906) / 2, Px(1440) - 2);
    const QRect rightHalf(Px(11906) / 2, top, Px(11906) / 2 - 1, Px(1440) - 2);
    struct Case {
        const char* name;
        uint8_t parity, startSide;
        bool left;
    } cases[] = {
        {"page 1 without the switch is odd: outside is right", 0, 0, false},
        {"switch on, even pages not the even side: page 1 counts as even", 1, 0, true},
        {"switch on, even pages are the even side: page 1 stays odd", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // m_optionA is the switch for the parity rule and m_optionB says whether even pages are
        // the even side. With the switch on and m_optionB at 0, page 1 counts as even and its
        // number moves to the left half. Both halves are checked, so a number drawn in the wrong
        // one is noticed.
        pagination->m_optionA = c.parity;
        pagination->m_optionB = c.startSide;
        const QImage img = Render();
        EXPECT_EQ(CountDark(img, leftHalf) > 0, c.left);
        EXPECT_EQ(CountDark(img, rightHalf) > 0, !c.left);
    }
    // At the header distance: the page's own setting, 20 mm without one.
    pagination->m_optionA = 0;
    // Position 5 measures from the header. An area length of 3000 twips puts the number at pixel
    // 200 or just below it; the rows above must be empty. Once the header is removed the distance
    // falls back to 1134 twips, 20 mm or about pixel 76.
    f->SetVerticalPos(5);
    auto header = std::make_unique<TCHeaderFooter>();
    header->m_areaLength = 3000;
    m_page->m_header = std::move(header);
    QImage img = Render();
    EXPECT_EQ(CountDark(img, QRect(0, 0, Px(11906), Px(3000) - 1)), 0);
    EXPECT_GT(CountDark(img, QRect(0, Px(3000), Px(11906), Px(400))), 0);
    m_page->m_header.reset();
    img = Render();
    EXPECT_GT(CountDark(img, QRect(0, Px(1134), Px(11906), Px(400))), 0);
    EXPECT_EQ(CountDark(img, QRect(0, Px(1134) + Px(400), Px(11906), Px(3000))), 0);
}

// The grid spacing is given in millimetres, and the expected place of the first crossing is worked
// out in two rounded steps, to twips and then to pixels. Rounding once in the end could differ by
// a pixel. For 5 mm at 100 percent: 283 twips, then 19 pixels.
TEST_F(PageDrawTest, GridSpacingFollowsZoom)
{
    m_ctx.options.Set(9, 1);
    m_ctx.options.Set(21, 0);
    struct Case {
        int zoom;
        int spacingMm;
        int firstMark; // device position of the first crossing, 0 for no grid
    } cases[] = {
        {100, 0, 0},
        {49, 5, 0},
        {299, 1, fw::MulDiv(fw::MulDiv(2, 14400, 254), 96 * 299, 144000)}, // 1 mm shown every 2 mm
        {300, 1, fw::MulDiv(fw::MulDiv(1, 14400, 254), 96 * 300, 144000)},
        {100, 5, fw::MulDiv(fw::MulDiv(5, 14400, 254), 96 * 100, 144000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << "% " << c.spacingMm << " mm");
        // Zoom and spacing are both set anew for each case. A spacing of zero gives no grid, and
        // neither does a zoom of 49 with a spacing of 5 mm.
        m_ctx.zoom = c.zoom;
        m_ctx.options.Set(11, uint8_t(c.spacingMm));
        fw::gditest::RecordingDC dc;
        m_page->Draw(&dc, &m_ctx, true, true);
        const QString text = dc.Text();
        const bool gridPen = text.contains(QStringLiteral("color=0xc0c0c0"));
        // A crossing is drawn as a short horizontal stroke from one pixel before the mark to one
        // after it; the end given to LineTo is one further because the end point is not drawn. For
        // a mark at 19 this is MoveTo 18 19 and LineTo 21 19.
        const QString mark = QStringLiteral("MoveTo %1 %2\nLineTo %3 %2").arg(c.firstMark - 1).arg(c.firstMark).arg(c.firstMark + 2);
        if (c.firstMark == 0) {
            EXPECT_FALSE(gridPen) << "no grid drawn";
        } else {
            EXPECT_TRUE(gridPen);
            EXPECT_TRUE(text.contains(mark)) << mark.toStdString();
        }
    }
}

// A tab with a fill character is drawn as a row of such characters from the end of the text before
// it to the start of the text after it. The recorded output is searched for them one by one, and
// the tab character itself must not be output as a glyph.
TEST_F(PageDrawTest, TabLeaderStopsBeforeTheNextCharacter)
{
    TCParaAtt para;
    para.data()[15] |= 0x08;
    para.SetTab(0, 3000, '.', 0);
    const uint16_t tabbed = m_doc.GetParaAttArray()->FindOrAdd(para);
    TCFrame* f = AddTextFrame({1440, 1440, 9440, 4440});
    const uint16_t att = Att();
    TCLine* line = AddLine(f, QStringLiteral("a\tb"), 400, att, 240, tabbed, false);
    // The tab runs from 240 to 3000.
    line->XPositions() = {0, 240, 3000, 3240};
    // The expected count comes from the measured width of a dot in the same attribute, whatever
    // font is really in use. The division drops the remainder: were a dot 70 twips wide, the gap
    // of 2760 would take 39 and leave 30 twips empty, so that no dot reaches into the "b".
    const int dot = MeasureCharsWithAttr(&m_doc, m_doc.GetTextAttArray()->GetAtOrDefault(att), '.', nullptr, nullptr, 0);
    ASSERT_GT(dot, 0);
    fw::gditest::RecordingDC dc;
    m_page->Draw(&dc, &m_ctx, true, false);
    const int dots = int(dc.Text().count(QStringLiteral("\".\"")));
    EXPECT_EQ(dots, (3000 - 240) / dot) << "whole fill characters only";
    EXPECT_FALSE(dc.Text().contains(QStringLiteral("\"\t\""))) << "the tab itself is not drawn";
}

// Drawing copies the two mark options into the document, where they can be read afterwards, so the
// test ignores the images. While printing or in the in-view preview both are forced to 0 although
// the options themselves are still on.
TEST_F(PageDrawTest, MarksAreAnEditingAidOnly)
{
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 4440});
    AddLine(f, QStringLiteral("a b"), 400, Att());
    m_ctx.options.Set(4, 1);
    m_ctx.options.Set(18, 1);
    Render();
    EXPECT_EQ(m_doc.m_showParaMarks, 1);
    EXPECT_EQ(m_doc.m_showSpaceMarks, 1);
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "printing" : "in-view preview");
        // The two modes are set against each other, one on and the other off, so each is shown to
        // be enough by itself.
        m_doc.m_printing = mode == 0;
        m_doc.m_inViewPreview = mode == 1;
        Render();
        EXPECT_EQ(m_doc.m_showParaMarks, 0);
        EXPECT_EQ(m_doc.m_showSpaceMarks, 0);
    }
}

TEST_F(PageDrawTest, VerticalFrameStacksLinesLeftwardsFromItsRightEdge)
{
    TCFrame* f = AddTextFrame({1440, 1440, 4440, 7440});
    f->m_textDirection = 1;
    AddLine(f, QStringLiteral("ab"), 300, Att(0, 0, int(kGreen)), 240, 0, false);
    AddLine(f, QStringLiteral("cd"), 900, Att(0, 0, int(kRed)), 240, 0, false);
    const QImage img = Render();
    // The first line's axis is 300 twips left of the right edge, the second 900; each band runs
    // from its axis over its ascent, down from the frame top.
    const int y = Px(1440 + 120);
    // The first axis is at 4440 - 300 = 4140 twips, pixel 276, and its band reaches 16 pixels to
    // the right of it; the sample at 279 is just inside. The second axis is at pixel 236. In a
    // vertical frame the baseline value is thus a distance from the right edge, and the character
    // offsets run downwards.
    EXPECT_EQ(PixelAt(img, Px(4440 - 300) + 3, y), kGreen);
    EXPECT_EQ(PixelAt(img, Px(4440 - 900) + 3, y), kRed);
    EXPECT_EQ(CountColor(img, QRect(Px(1440), Px(1440), Px(4440 - 900) - Px(1440), Px(600)), kRed), 0);
}

// Four vertical lines each carry one kind of decoration that is usually drawn along or across a
// horizontal baseline. The checks look along pixel columns, because the line's axis now runs down
// the page.
TEST_F(PageDrawTest, VerticalLinesGetEveryDecorationOfHorizontalOnes)
{
    TCFrame* f = AddTextFrame({1440, 1440, 6440, 7440});
    f->m_textDirection = 1;
    DrawState().spellMarksShown = true;
    // Strike-out runs half the ascent into the text, right of the line's axis.
    AddLine(f, QStringLiteral("ab"), 300, Att(TCTextAtt::kStyleStrikeOut, kBlue), 240, 0, false);
    // A misspelt word gets its red zigzag along the axis.
    TCLine* misspelt = AddLine(f, QStringLiteral("cd"), 1200, Att(), 240, 0, false);
    (*misspelt->GetNodes())[0].value |= 1u << 31;
    // A bar tab crosses the line at its position down the column.
    TCParaAtt bar;
    bar.data()[15] |= 0x08;
    bar.SetTab(0, 2000, 0, 4);
    AddLine(f, QStringLiteral("ef"), 2100, Att(), 240, m_doc.GetParaAttArray()->FindOrAdd(bar), false);
    // The node at the highlight list's cursor is underlined in black, whatever its colour.
    TCLine* found = AddLine(f, QStringLiteral("gh"), 3000, Att(TCTextAtt::kStyleUnderline, kBlue), 240, 0, false);
    m_doc.m_highlights.push_back({found, 1});
    const QImage img = Render();

    // The height is the difference of the two converted ends and not the conversion of the
    // difference. Neighbouring ranges such as 0 to 240 and 240 to 480 therefore meet exactly, and
    // no row is counted in both or missed between them.
    auto column = [&](int x, int from, int to, uint32_t colour) {
        return CountColor(img, QRect(x, Px(1440 + from), 1, Px(1440 + to) - Px(1440 + from)), colour);
    };
    const int axis1 = Px(6440 - 300), axis2 = Px(6440 - 1200), axis3 = Px(6440 - 2100), axis4 = Px(6440 - 3000);
    EXPECT_GT(column(axis1 + Px(240) / 2, 0, 480, kBlue), Px(480) - 2);
    // The zigzag swings between the axis column and the one to its left, so both must hold red. A
    // straight line would fill just one of them.
    EXPECT_GT(column(axis2, 0, 240, kRed), 0);
    EXPECT_GT(column(axis2 - 1, 0, 240, kRed), 0);
    EXPECT_EQ(column(axis2, 240, 480, kRed), 0) << "only the misspelt node";
    const int barY = Px(1440 + 2000);
    // The bar stands 2000 twips down the column and crosses the line from 4 pixels left of the
    // axis. More than 16 black pixels in that single row show that it spans the ascent and not
    // merely a part of it.
    EXPECT_GT(CountColor(img, QRect(axis3 - Px(60), barY, Px(300), 1), 0x000000), Px(240));
    EXPECT_GT(column(axis4, 240, 480, 0x000000), Px(240) / 2) << "the found node's underline is black";
    EXPECT_GT(column(axis4, 0, 240, kBlue), Px(240) / 2) << "the other node keeps its colour";
}

// A frame anchored to text belongs to the line that holds its anchor. The page's walk over the
// anchored list must pass it by, or it would be drawn twice, and also when its line is not drawn.
// The first picture has no such line, the second has one.
TEST_F(PageDrawTest, TextAnchoredFrameIsDrawnByItsLineOnly)
{
    auto* inText = new TCFrame;
    inText->m_type = TCFrame::kTextBox;
    inText->m_id = m_doc.NewFrameId();
    inText->m_flags = 0x100; // anchored to a text line
    inText->SetFrameRect({5000, 3000, 8000, 4000});
    m_doc.GetBodyAnchoredFrames()->AddFrame(inText, TCFrame::kNoZOrder);
    inText->SetPage(m_page, 0);
    inText->EnsureLineList();
    AddLine(inText, QStringLiteral("   "), 300, Att(0, 0, int(kBlue)), 240, 0, false);
    const QRect area(Px(5000), Px(3000), Px(3000), Px(1000));

    EXPECT_EQ(CountColor(Render(), area, kBlue), 0) << "never drawn from the anchored list";

    TCFrame* host = AddTextFrame({1440, 1440, 9440, 2440});
    TCLine* line = AddLine(host, QStringLiteral("ab"), 400, Att(), 240, 0, false);
    // A node of kind 3 carries a frame id in place of a character code, which is how the line
    // finds the frame. The anchor takes no width: its position repeats the last one, which keeps
    // one position more than there are nodes.
    line->GetNodes()->Add(MakeCharNode(uint32_t(inText->m_id), Att(), 3));
    line->XPositions().push_back(line->XPositions().back());
    EXPECT_GT(CountColor(Render(), area, kBlue), 0) << "drawn with the line that holds its anchor";
}

// The mark's place is taken from the anchor line and node and not from the picture's own
// rectangle, which lies elsewhere on the page. The function returns false when there is no place
// to show.
TEST_F(PageDrawTest, AnchorMarkSitsAtTheAnchorNode)
{
    TCFrame* host = AddTextFrame({1440, 1440, 9440, 4440});
    TCLine* line = AddLine(host, QStringLiteral("abcd"), 600, Att(), 240, 0, false);
    auto* picture = new TCFrame;
    picture->m_type = TCFrame::kRectangle;
    picture->SetFrameRect({6000, 6000, 7000, 7000});
    m_doc.GetBodyAnchoredFrames()->AddFrame(picture, TCFrame::kNoZOrder);
    picture->SetPage(m_page, 0);
    picture->m_anchorLine = line;
    picture->m_anchorIndex = 2;
    // x = host left + offset of node 2; y = host top + baseline + half the extra spacing.
    TPoint at;
    ASSERT_TRUE(AnchorMarkPoint(&m_doc, picture, at));
    EXPECT_EQ(at.x, 1440 + 480);
    EXPECT_EQ(at.y, 1440 + 600 + GetLineSpacingExtra(&m_doc, line, false) / 2);
    // The line has four nodes and five positions, so index 9 has no position to read. The index is
    // set back to 2 before the flag is tried, so the second refusal comes from the text anchoring
    // alone.
    picture->m_anchorIndex = 9; // past the line's positions
    EXPECT_FALSE(AnchorMarkPoint(&m_doc, picture, at));
    picture->m_anchorIndex = 2;
    picture->m_flags |= 0x100; // anchored to text: no mark
    EXPECT_FALSE(AnchorMarkPoint(&m_doc, picture, at));
}

// The wrap segments are one program-wide table that is overwritten while text is laid out around
// frames. Saves work as a stack: with 10 and 20 saved and 30 current, the first restore brings
// back 20 and the second 10. A single save slot would lose the outer line's segments as soon as a
// nested frame saved its own.
TEST(WrapSegmentSaves, NestedSavesRestoreInTurn)
{
    CZelDoc doc;
    auto set = [](int v) {
        WrapSegments().Clear();
        WrapSegments().Add(v, v + 1);
    };
    set(10);
    SaveWrapSegments(&doc); // outer line
    set(20);
    SaveWrapSegments(&doc); // a frame anchored inside the nested frame's text
    set(30);
    RestoreWrapSegments(&doc);
    EXPECT_EQ(WrapSegments().segments[0].start, 20);
    RestoreWrapSegments(&doc);
    EXPECT_EQ(WrapSegments().segments[0].start, 10) << "the outer line keeps its own segments";
    RestoreWrapSegments(&doc); // nothing saved: unchanged
    EXPECT_EQ(WrapSegments().segments[0].start, 10);
}

// The text is read back from a real PDF page, so the order tested is the one in which the lines
// were output. The lines use measured advances, which puts the glyphs as far apart as the font
// does.
TEST_F(PageDrawTest, PdfTextComesOutInReadingOrder)
{
    TCFrame* f = AddTextFrame({1440, 1440, 10440, 6440});
    AddLine(f, QStringLiteral("First line"), 400, Att(), 0);
    AddLine(f, QStringLiteral("Second line"), 900, Att(), 0);
    AddLine(f, QStringLiteral("한글 셋째 줄"), 1400, Att(), 0);
    m_ctx.dpiX = m_ctx.dpiY = 300;
    m_doc.m_printing = 1;
    std::optional<QString> pdfText =
        fw::gditest::PdfPageText([&](fw::DC& dc) { m_page->Draw(&dc, &m_ctx, true, true); }, 300, true);
    if (!pdfText)
        GTEST_SKIP() << "pdftotext not installed";
    QString text = *pdfText;
    // Spaces and line breaks are removed before searching, so the result does not depend on how
    // the extraction splits the text into words. It is enough to require that the first index is
    // not negative: the others must be larger still, and a text that was not found would give -1.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    const qsizetype a = text.indexOf(QStringLiteral("Firstline"));
    const qsizetype b = text.indexOf(QStringLiteral("Secondline"));
    const qsizetype c = text.indexOf(QStringLiteral("한글셋째줄"));
    EXPECT_GE(a, 0) << text.toStdString();
    EXPECT_GT(b, a) << text.toStdString();
    EXPECT_GT(c, b) << text.toStdString();
}

// PlaceCaretAtFrameEnd reports whether it took away a last line that holds nothing but its
// paragraph end. A frame must keep at least one line, so the same empty line is left alone when it
// is the only one.
TEST_F(PageDrawTest, TrailingEmptyParagraphLineIsDroppedButNotTheOnlyLine)
{
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 4440});
    AddLine(f, QString(), 400, Att());
    EXPECT_FALSE(PlaceCaretAtFrameEnd(&m_doc, f)) << "the only line stays";
    AddLine(f, QString(), 800, Att());
    EXPECT_TRUE(PlaceCaretAtFrameEnd(&m_doc, f));
    EXPECT_EQ(f->GetLineList()->GetCount(), 1);
    AddLine(f, QStringLiteral("x"), 800, Att());
    EXPECT_FALSE(PlaceCaretAtFrameEnd(&m_doc, f)) << "a line with text is kept";

    TCCharNodeArray* nodes = f->GetLineList()->GetFirst()->GetNodes();
    TCCharNode out;
    // GetAt copies the node into the given place and returns that place, or null for an index
    // outside 0 to size - 1. The line remaining first in the frame is the empty one, so its node 0
    // is the paragraph end with code 10.
    EXPECT_EQ(nodes->GetAt(&out, 0), &out);
    EXPECT_EQ(out.TextCode(), 10);
    EXPECT_EQ(nodes->GetAt(&out, nodes->GetSize()), nullptr) << "past the end is refused";
    EXPECT_EQ(nodes->GetAt(&out, -1), nullptr);
}

TEST_F(PageDrawTest, WebLayoutDrawsOnlyTheLinesTheViewShows)
{
    QScopedValueRollback restore(ViewAreaServices());
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 6440});
    for (int i = 1; i <= 4; ++i)
        AddLine(f, QStringLiteral("L%1").arg(i), 400 * i, Att());
    // The view shows the band of the second line: the first is above it, the rest below.
    int asked = 0;
    // Answers 1 for a line above the view, 0 for one in it and 2 for one below. Relative to the
    // frame the tops are 160, 560, 960 and 1360 twips, so the four lines would give 1, 0, 2, 2.
    // The walk skips the first, draws the second and stops at the third.
    ViewAreaServices().getRectVisibility = [&](CZelDoc*, TCPage* page, const TRect& r) {
        ++asked;
        EXPECT_EQ(page, m_page);
        return r.top < 1440 + 500 ? 1 : r.top > 1440 + 900 ? 2 : 0;
    };
    // Draws the page into a new recording and returns the labels of the lines that were output, in
    // drawing order. The quote in front of the label ties the match to the beginning of the output
    // text.
    auto drawn = [&] {
        fw::gditest::RecordingDC dc;
        m_page->Draw(&dc, &m_ctx, true, false);
        QStringList texts;
        for (const QString& l : dc.Lines().filter(QStringLiteral("ExtTextOut")))
            for (int i = 1; i <= 4; ++i)
                if (l.contains(QStringLiteral("\"L%1").arg(i)))
                    texts << QStringLiteral("L%1").arg(i);
        return texts;
    };
    m_doc.m_flags |= CZelDoc::kWebLayout;
    EXPECT_EQ(drawn(), QStringList{QStringLiteral("L2")});
    // The count is checked straight after the first drawing and is never set back. Three questions
    // for four lines show that the line after the first one below is not even asked about, which
    // relies on lines being stored from top to bottom.
    EXPECT_EQ(asked, 3) << "the walk ends at the first line below";
    // Printing draws every line; so does a page layout that is not web layout.
    m_doc.m_printing = 1;
    EXPECT_EQ(drawn().size(), 4);
    m_doc.m_printing = 0;
    m_doc.m_flags &= ~CZelDoc::kWebLayout;
    EXPECT_EQ(drawn().size(), 4);
}

// While a table cell's text is drawn, the document holds the cell's clip rectangle for code called
// from within. The wrap-segment service is such code, so it is used here to look at the document
// in the middle of the drawing.
TEST_F(PageDrawTest, CellTextIsDrawnUnderTheDocumentsCellClip)
{
    QScopedValueRollback restore(FrameTextServices());
    TCFrame* cell = AddTextFrame({2000, 2000, 5000, 3000}, TCFrame::kCellText);
    cell->m_insets.left = 100;
    AddLine(cell, QStringLiteral("cell"), 400, Att());
    std::vector<std::pair<int, TRect>> seen;
    // Records the clip and its valid mark at the moment of the call and returns 0 without adding
    // any segment. One line in the cell gives one call, hence the single entry expected below.
    FrameTextServices().fillWrapSegments = [&](CZelDoc* doc, TCPage*, TCFrame*, TCLine*, const TRect&,
                                               TCWrapSegmentTable&) {
        seen.emplace_back(doc->m_cellClipValid, doc->m_cellClip);
        return 0;
    };
    fw::gditest::RecordingDC dc;
    DrawFrameText(&dc, &m_ctx, cell);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 1);
    // The clip is the cell's frame less its insets: the left edge moves from 2000 to 2100 and the
    // other three stay on the frame.
    EXPECT_EQ(seen[0].second, (TRect{2100, 2000, 5000, 3000}));
    EXPECT_EQ(m_doc.m_cellClipValid, 0) << "valid only while the cell is drawn";
}

TEST_F(PageDrawTest, LayingOutForDrawingWaitsWhileDeferredAndIsQuietForConvertedDocuments)
{
    QScopedValueRollback restore(FrameTextServices());
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 6440}, TCFrame::kBodyText);
    AddLine(f, QStringLiteral("one"), 400, Att());
    TCLine* stale = AddLine(f, QStringLiteral("two"), 800, Att());
    std::vector<int> quietWhileComposing;
    // Takes the place of the real composing. It notes the document's quiet mark as seen from
    // inside, and then clears the pending bit by leaving just 0x04; without that the line would go
    // on asking for a new layout.
    FrameTextServices().composeParagraph = [&](CZelDoc* doc, TCLine* line) {
        quietWhileComposing.push_back(doc->m_quietLayout);
        line->SetFlagByte(2, 0x04);
    };
    struct Case {
        const char* name;
        bool deferred, converted, modified;
        std::vector<int> composed; // the quiet mark seen by each composing
    } cases[] = {
        {"deferred layout composes nothing", true, true, false, {}},
        {"a converted, unmodified document is composed quietly", false, true, false, {1}},
        {"a modified one is not", false, true, true, {0}},
        {"nor a document of this version", false, false, false, {0}},
    };
    // The quiet mark is expected only for a document that was converted and has not been modified
    // since. Deferred layout wins over both: nothing is composed, and the call still returns true.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stale->SetFlagByte(2, 0x05); // pending relayout
        quietWhileComposing.clear();
        m_doc.m_layoutDeferred = c.deferred ? 1 : 0;
        m_doc.m_converted = c.converted ? 1 : 0;
        m_doc.SetModifiedMark(c.modified);
        EXPECT_TRUE(EnsureFrameLaidOut(&m_doc, f));
        EXPECT_EQ(quietWhileComposing, c.composed);
        EXPECT_EQ(m_doc.m_quietLayout, 0) << "cleared on the way out";
    }
    m_doc.m_layoutDeferred = 0;
}

// A frame without a page finds one by following its links: from the cell to its table, from the
// table to the line with its anchor node, and from that line's frame to the page. The page found
// is stored in the cell and in the table on the way.
TEST_F(PageDrawTest, CellTextAndTextAnchoredFramesFindTheirPage)
{
    TCFrame* text = AddTextFrame({1440, 1440, 7440, 6440});
    TCLine* line = AddLine(text, QStringLiteral("ab"), 400, Att());
    // A table laid out in that line (its anchor node names it), without its page yet.
    TCFrame table;
    table.m_type = TCFrame::kTable;
    table.m_id = m_doc.NewFrameId();
    table.m_flags = 0x100;
    // Puts the anchor between "a" and "b" and doubles the position at that index, so the anchor is
    // zero wide and the positions still outnumber the nodes by one: 0, 240, 240, 480, 720.
    line->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(table.m_id), Att(), 3));
    line->XPositions().insert(line->XPositions().begin() + 1, line->XPositions()[1]);
    TCFrame cell;
    cell.m_type = TCFrame::kCellText;
    const TCTableNavHooks saved = TableNavHooks();
    // The cell's link to its table is read through a replaceable hook, here simply the pointer in
    // m_tableCell. The hooks are put back by hand at the end; the checks in between are EXPECTs,
    // which do not leave the function, so that line is reached even when one fails.
    TableNavHooks().tableFrameOfCell = [](TCFrame* c) -> TCFrame* {
        return c && c->m_type == TCFrame::kCellText ? static_cast<TCFrame*>(c->m_tableCell) : nullptr;
    };
    cell.m_tableCell = &table;
    EXPECT_EQ(FindFramePage(&m_doc, &cell), m_page);
    EXPECT_EQ(cell.GetPage(), m_page);
    EXPECT_EQ(table.GetPage(), m_page) << "the table found its page through its anchor";
    TableNavHooks() = saved;
    // A cell whose table cannot be found stays without a page.
    TCFrame lost;
    lost.m_type = TCFrame::kCellText;
    EXPECT_EQ(FindFramePage(&m_doc, &lost), nullptr);
}

// The rectangle of a link grows with its extent: part of one line, then whole parts of two lines
// in one frame, and finally, when it leaves the frame, everything from the start line's top to the
// frame's bottom edge across its full width.
TEST_F(PageDrawTest, HyperlinkRectangleCoversItsTextOrTheRestOfItsFirstFrame)
{
    TCFrame* f = AddTextFrame({1440, 1440, 7440, 2440});
    TCLine* l1 = AddLine(f, QStringLiteral("abcdef"), 400, Att(), 240, 0, false);
    TCLine* l2 = AddLine(f, QStringLiteral("ghij"), 800, Att());
    TCFrame* next = AddTextFrame({1440, 3000, 7440, 4000});
    TCLine* l3 = AddLine(next, QStringLiteral("kl"), 400, Att());
    TCShowLinkWalker walker;
    walker.m_doc = &m_doc;
    TRect r;
    // Within one line: exactly its characters, start to end inclusive.
    walker.m_start = TCPosition(l1, 1);
    walker.m_end = TCPosition(l1, 3);
    // Both ends are included: nodes 1 to 3 reach from position 240 to the end of node 3 at 4 * 240
    // = 960.
    walker.GetLinkRect(&r);
    EXPECT_EQ(r.left, 1440 + 240);
    EXPECT_EQ(r.right, 1440 + 4 * 240);
    EXPECT_EQ(r.top, 1440 + 400 - 240);
    EXPECT_GT(r.bottom, 1440 + 400);
    // Over two lines of one frame: both rectangles together.
    walker.m_end = TCPosition(l2, 2);
    walker.GetLinkRect(&r);
    // The second line's part begins at position 0 and the first line's part ends after six
    // characters, so the union takes its left edge from one and its right edge from the other,
    // although neither line is covered from end to end.
    EXPECT_EQ(r.left, 1440);
    EXPECT_EQ(r.right, 1440 + 6 * 240);
    EXPECT_EQ(r.top, 1440 + 400 - 240);
    EXPECT_GT(r.bottom, 1440 + 800);
    // Into the next frame: the rest of the first frame below the start line's top.
    walker.m_end = TCPosition(l3, 1);
    walker.GetLinkRect(&r);
    EXPECT_EQ(r, (TRect{1440, 1440 + 400 - 240, 7440, 2440}));
    // A position past its line's nodes gives nothing.
    walker.m_end = TCPosition(l3, 9);
    // The rectangle still holds the previous answer when the call is made, so the empty result
    // shows that the function clears it and does not merely return early. The line has three
    // nodes, which puts index 9 past its end.
    walker.GetLinkRect(&r);
    EXPECT_EQ(r, TRect{});
}

TEST_F(PageDrawTest, BenchPageDraw)
{
    // Runs only when the variable is exactly "1"; otherwise it is skipped, since it measures speed
    // and checks nothing.
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1";
    // One page of mixed Korean text: 40 lines of 36 characters in a body-sized frame.
    TCFrame* f = AddTextFrame({1440, 1440, 10466, 15398});
    const uint16_t att = Att();
    const QString text = QStringLiteral("대한민국 헌법 제1조 The Republic of Korea 민주공화국이다 ");
    // The last baseline is 300 + 39 * 340 = 13560 twips and a line is 37 * 240 = 8880 wide with
    // its paragraph end. Both fit the frame of 9026 by 13958 twips, so all 40 lines take part in
    // the measurement.
    for (int i = 0; i < 40; ++i)
        AddLine(f, text.left(36), 300 + i * 340, att, 240);
    const int pages = 200;
    const auto start = std::chrono::steady_clock::now();
    QImage img(Px(11906), Px(16838), QImage::Format_RGB32);
    // The image is used again for each page, but filling it and making the device context are
    // inside the timed loop and count towards the result.
    for (int n = 0; n < pages; ++n) {
        img.fill(Qt::white);
        fw::PainterDC dc(&img);
        m_page->Draw(&dc, &m_ctx, true, false);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("BenchPageDraw: %.1f pages per second at 96 dpi (%d pages of 40 mixed lines)\n", pages / secs,
                pages);
}


// Five one-inch pages (96 pixels at 96 dpi and zoom 100) placed in one column by the document's
// operation object; no master, margins, grid, guides or page numbers, so only the loop's own
// output and the paper decorations are drawn.
class PageLoopTest : public ::testing::Test {
protected:
    // Pages are added until there are five, sized, and then placed; placing comes last because it
    // works from the page sizes and the resolution. The program-wide environment points at the
    // member m_env, so it must be taken away again before that member is gone.
    PageLoopTest()
    {
        fw::gditest::EnsureGuiApp();
        SetAppEnv(&m_env);
        DrawState().noPageNumbers = true;
        TCPageArray* pages = m_doc.GetBodyPages();
        while (pages->GetSize() < 5)
            pages->InsertPage(pages->GetSize(), std::make_unique<TCPage>());
        for (int i = 0; i < 5; ++i) {
            TCPage* p = pages->GetAt(i);
            p->m_paper.m_width = p->m_paper.m_height = 1440;
            p->m_masterPageNumber = 0;
            p->m_layout.m_left = p->m_layout.m_right = p->m_layout.m_top = p->m_layout.m_bottom = 0;
        }
        m_op = m_doc.GetZelOp();
        m_op->m_resolutionX = m_op->m_resolutionY = 96;
        // The operation object stores its display options packed in one word. They are unpacked
        // into bits, changed and packed again, which leaves the other options as they were;
        // changing the local copy alone would have no effect.
        DisplayOptionBits bits;
        bits.SetWord(m_op->m_optionBits);
        bits.Set(9, 0);
        bits.Set(17, 0);
        m_op->m_optionBits = bits.GetWord();
        m_op->PlacePages(pages, 1);
    }
    ~PageLoopTest() override
    {
        // Runs before the members are destroyed, so the global pointer never refers to an
        // environment that no longer exists. The resource lookup is cleared for every test here,
        // because several of them install their own.
        SetAppEnv(nullptr);
        fw::SetResourceLookup(nullptr);
    }

    // Counts from 1, as the page numbers in the cases do, while the page array counts from 0.
    TCPage* Page(int n) { return m_doc.GetBodyPages()->GetAt(n - 1); }
    TRect DeviceRect(int n)
    {
        // Starts from the page's own rectangle in twips and converts it in place with the
        // operation object's current settings. It must be called again after a change of zoom,
        // because an earlier result does not follow.
        TRect r{0, 0, Page(n)->m_paper.m_width, Page(n)->m_paper.m_height};
        m_op->PageToDeviceRect(Page(n), &r);
        return r;
    }
    QImage RenderPages(int w, int h)
    {
        return fw::gditest::Render(w, h, [&](fw::DC& dc) { m_doc.DrawPages(&dc); });
    }

    ScopedDrawState m_state;
    TCAppEnv m_env;
    PlainZelDoc m_doc;
    TCZelOp* m_op = nullptr;
};

// Allows each channel to differ by less than 24. It serves for pixels of a stretched picture,
// whose colours may be slightly mixed; flat fills are compared exactly.
bool IsNear(uint32_t a, uint32_t b)
{
    return std::abs(int(fw::GetRValue(a)) - int(fw::GetRValue(b))) < 24 &&
           std::abs(int(fw::GetGValue(a)) - int(fw::GetGValue(b))) < 24 &&
           std::abs(int(fw::GetBValue(a)) - int(fw::GetBValue(b))) < 24;
}

// The loop widens the visible range by one page, or by one row when pages stand in rows, cuts it
// to the existing pages and then drops those that do not meet the clip. Page 3 with two per row
// gives 1 to 5. All five pages are looked for in each case, so a page drawn needlessly is noticed
// as well.
TEST_F(PageLoopTest, OnlyPagesOfTheWidenedRangeThatMeetTheClipAreDrawn)
{
    struct Case {
        const char* name;
        int onScreen;
        int perRow; // 0: one page at a time
        int repaint;
        int clipBelowPage; // clip starts under this page's bottom, 0 for no clip
        std::vector<int> drawn;
    } cases[] = {
        {"one page either side", 3, 0, 0, 0, {2, 3, 4}},
        {"range clamped at the start", 1, 0, 0, 0, {1, 2}},
        {"page above the clip skipped", 3, 0, 0, 2, {3, 4}},
        {"a row either side", 3, 2, 0, 0, {1, 2, 3, 4, 5}},
        {"only the page to repaint", 3, 0, 4, 0, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_op->m_firstPageOnScreen = m_op->m_lastPageOnScreen = int16_t(c.onScreen);
        // Option 12 turns rows on and 13 holds the pages in a row. The pages are not placed again,
        // so they still stand in one column; just the widening of the range changes.
        DisplayOptionBits bits;
        bits.SetWord(m_op->m_optionBits);
        bits.Set(12, c.perRow ? 1 : 0);
        bits.Set(13, uint8_t(c.perRow));
        m_op->m_optionBits = bits.GetWord();
        DrawState().pageToRepaint = c.repaint ? Page(c.repaint) : nullptr;
        fw::gditest::RecordingDC dc;
        // The clip begins three pixels under the given page, so that page is in the widened range
        // but has no part inside the clip.
        if (c.clipBelowPage)
            dc.IntersectClipRect(0, DeviceRect(c.clipBelowPage).bottom + 3, 1000, 10000);
        m_doc.DrawPages(&dc);
        for (int n = 1; n <= 5; ++n) {
            // The paper outline stands where the page was placed.
            const TRect r = DeviceRect(n);
            // Each page is one inch, 96 pixels, and its outline starts at its placed corner. The
            // five corners differ, so the text identifies the page.
            const QString outline = QStringLiteral("Rectangle %1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.left + 96).arg(r.top + 96);
            const bool expected = std::find(c.drawn.begin(), c.drawn.end(), n) != c.drawn.end();
            EXPECT_EQ(dc.Text().contains(outline), expected) << "page " << n;
        }
    }
}

TEST_F(PageLoopTest, BackgroundIsTheColourOrTheTiledPicture)
{
    m_doc.m_backgroundColor = kRed;
    QImage img = RenderPages(120, 120);
    const TRect r = DeviceRect(1);
    EXPECT_EQ(PixelAt(img, r.left + 48, r.top + 48), kRed);
    EXPECT_EQ(PixelAt(img, r.left - 2, r.top + 48), 0xFFFFFFu) << "nothing outside the page";

    // A 10 x 10 picture, blue on the left half and green on the right.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    // The picture goes into the document's store first, and the key it gets there is what
    // SetBackgroundImage takes. A key of 0 means no picture, in which case the colour is used, as
    // the reference test further down shows.
    const int32_t key = m_doc.GetImgStack()->AddImageData(QStringLiteral("bg"), fw::ImageToDibHandle(picture, 24), true);
    ASSERT_TRUE(m_doc.SetBackgroundImage(QString(), 0xFFFFFFFF, key));
    // Tiles shrink with the zoom: 10 pixels at 100 percent and 5 at 50. The blue and green halves
    // then meet at 2.5, inside column 2, so the samples at 1 and 3 keep off the column where they
    // may mix.
    struct Case {
        int zoom;
        int blueX, greenX; // offsets of one blue and one green pixel in the first tile
    } cases[] = {{100, 2, 7}, {50, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        m_op->m_zoom = int16_t(c.zoom);
        img = RenderPages(120, 120);
        const TRect p = DeviceRect(1);
        const int tile = 10 * c.zoom / 100;
        // Blue is sampled in the first row of tiles and green in the second, over three columns,
        // so repetition is checked in both directions. The colour set earlier must no longer show
        // through anywhere inside the page.
        for (int t = 0; t < 3; ++t) {
            EXPECT_TRUE(IsNear(PixelAt(img, p.left + t * tile + c.blueX, p.top + 4), kBlue)) << "tile " << t;
            EXPECT_TRUE(IsNear(PixelAt(img, p.left + t * tile + c.greenX, p.top + tile + 2), kGreen)) << "tile " << t;
        }
        EXPECT_EQ(CountColor(img, QRect(p.left + 1, p.top + 1, p.right - p.left - 2, p.bottom - p.top - 2), kRed), 0);
    }
}

// The screen drawing comes first and shows that background, outline and label are really there
// with these settings. Their absence from the printed recording is then due to the printing mark
// alone.
TEST_F(PageLoopTest, PrintingDrawsCropMarksButNoBackgroundFrameOrLabel)
{
    m_doc.m_backgroundColor = kRed;
    m_env.SetOptionU32(1332, 1);
    // Just the orientation text is known to this lookup; the paper's name is not found, so the
    // label consists of "(Portrait)" only.
    fw::SetResourceLookup([](unsigned int id) -> const char* { return id == 22090 ? "(Portrait)" : nullptr; });
    Page(1)->m_paper.m_extra = 1;
    Page(1)->m_paper.m_edges[0] = Page(1)->m_paper.m_edges[1] = 360; // 24 pixels
    fw::gditest::RecordingDC screen;
    m_doc.DrawPages(&screen);
    EXPECT_TRUE(screen.Text().contains(QStringLiteral("FillRect")));
    EXPECT_TRUE(screen.Text().contains(QStringLiteral("Rectangle")));
    EXPECT_TRUE(screen.Text().contains(QStringLiteral("(Portrait)")));

    m_doc.m_printing = 1;
    fw::gditest::RecordingDC printed;
    m_doc.DrawPages(&printed);
    const QString text = printed.Text();
    EXPECT_FALSE(text.contains(QStringLiteral("FillRect")));
    EXPECT_FALSE(text.contains(QStringLiteral("Rectangle")));
    EXPECT_FALSE(text.contains(QStringLiteral("ExtTextOut")));
    // At the device origin: the 5 mm mark (18 pixels) around the inset corner (24, 24).
    EXPECT_TRUE(text.contains(QStringLiteral("MoveTo 6 24\nLineTo 43 24"))) << text.toStdString();
}

// A printer area gives two resolutions, an offset and a size. For 10, 20, 60, 70 the frame is 10,
// 20 to 70, 90 on the page. If the printer's area is wider than high while the page is portrait,
// offset and size change axes: 10, 20, 70, 60 becomes 20, 10 to 80, 80.
TEST_F(PageLoopTest, PrintableAreaIsFramedOnlyInThePreviewWithItsSwitch)
{
    Page(1)->m_paper.m_height = 2160; // portrait
    DrawState().pageToRepaint = Page(1);
    struct Case {
        const char* name;
        bool preview, shown, printing;
        TCAppEnv::PrinterArea area;
        TRect expected; // on the page, in pixels; empty for no frame
    } cases[] = {
        {"portrait printer", true, true, false, {96, 96, 10, 20, 60, 70}, {10, 20, 70, 90}},
        {"landscape printer: axes exchanged", true, true, false, {96, 96, 10, 20, 70, 60}, {20, 10, 80, 80}},
        {"switch off", true, false, false, {96, 96, 10, 20, 60, 70}, {}},
        {"not in the preview", false, true, false, {96, 96, 10, 20, 60, 70}, {}},
        {"printing", true, true, true, {96, 96, 10, 20, 60, 70}, {}},
        {"no printer known", true, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.m_inViewPreview = c.preview;
        m_doc.m_showPrintableArea = c.shown;
        m_doc.m_printing = c.printing;
        m_env.SetPrinterArea(c.area);
        const QImage img = RenderPages(120, 400);
        const TRect p = c.printing ? TRect{} : DeviceRect(1);
        // An empty expected rectangle stands for no frame, so the whole image must then be free of
        // red. When a frame is expected, the inside and the strip to its right are checked to be
        // empty too.
        if (c.expected.right == 0) {
            EXPECT_EQ(CountColor(img, QRect(0, 0, 120, 400), kRed), 0);
            continue;
        }
        const TRect e{p.left + c.expected.left, p.top + c.expected.top, p.left + c.expected.right,
                      p.top + c.expected.bottom};
        // A dotted band one pixel wide on each edge, nothing inside or outside it.
        EXPECT_GT(CountColor(img, QRect(e.left - 1, e.top + 2, 3, e.bottom - e.top - 4), kRed), 0);
        EXPECT_GT(CountColor(img, QRect(e.right - 2, e.top + 2, 3, e.bottom - e.top - 4), kRed), 0);
        EXPECT_GT(CountColor(img, QRect(e.left + 2, e.bottom - 2, e.right - e.left - 4, 3), kRed), 0);
        EXPECT_EQ(CountColor(img, QRect(e.left + 3, e.top + 3, e.right - e.left - 6, e.bottom - e.top - 6), kRed), 0);
        EXPECT_EQ(CountColor(img, QRect(e.right + 3, 0, 120 - e.right - 3, 400), kRed), 0);
    }
}

const char* PaperStrings(unsigned int id)
{
    // The names follow the paper code: 21581 for code 0 and 21585 for code 4. Null for any other
    // id lets a case use a code without a name, 17, for which the label keeps its orientation
    // alone.
    switch (id) {
    case 21581: return "A4";
    case 21585: return "Letter";
    case 22090: return "(Portrait)";
    case 22091: return "(Landscape)";
    default: return nullptr;
    }
}

TEST_F(PageLoopTest, PaperLabelNamesThePaperAndItsOrientation)
{
    fw::SetResourceLookup(PaperStrings);
    struct Case {
        uint32_t option;
        uint8_t code, landscape;
        const char* label; // null: no label
    } cases[] = {
        {1, 0, 0, "A4(Portrait)"},
        {1, 4, 1, "Letter(Landscape)"},
        {1, 17, 0, "(Portrait)"},
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_env.SetOptionU32(1332, c.option);
        Page(1)->m_paper.m_code = c.code;
        Page(1)->m_paper.m_landscape = c.landscape;
        // The context is taken from the operation object and then moved to origin (40, 30), so the
        // label's x of 48 is the page's left edge plus 8 pixels. The height is left open in the
        // pattern, and the parentheses of the label are escaped because they have a meaning in a
        // regular expression.
        TCDrawContext ctx;
        m_op->GetDrawContext(&ctx);
        ctx.originX = 40;
        ctx.originY = 30;
        fw::gditest::RecordingDC dc;
        Page(1)->Draw(&dc, &ctx, false, true);
        const QString text = dc.Text();
        if (!c.label) {
            EXPECT_FALSE(text.contains(QStringLiteral("ExtTextOut")));
            continue;
        }
        // Grey text at eight pixels in from the page's top-left corner.
        const QRegularExpression line(QStringLiteral("ExtTextOut 48 \\d+ \\S+ \"%1\"").arg(QRegularExpression::escape(c.label)));
        EXPECT_TRUE(text.contains(line)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("SetTextColor 0x808080")));
    }
}

// The document should hold one reference to its background picture however often it is set.
// Replacing it frees the old item, setting the same one again leaves the count unchanged, a failed
// read changes nothing, and clearing empties the store.
TEST_F(PageLoopTest, BackgroundPictureHoldsOneStoreReference)
{
    TCImgEngineHooks saved = ImgEngineHooks();
    // Each name decodes to a picture of its own width; a name ending in "missing" does not decode.
    ImgEngineHooks().decodeFile = [](const QString& path) -> HGLOBALMEM {
        if (path.endsWith(QLatin1String("missing")))
            return nullptr;
        // The width is the length of the path, so the size tells which picture is in use:
        // "/none/a.bmp" has 11 characters and "/none/bb.bmp" has 12. The size checks below depend
        // on this.
        QImage img(int(path.size()), 3, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return fw::ImageToDibHandle(img, 24);
    };
    TCImgStack* store = m_doc.GetImgStack();
    m_doc.m_flags |= 0x200000;

    // The second argument says that the document is still loading. The name is then recorded and
    // nothing is decoded or stored, and the call still counts as a success.
    EXPECT_TRUE(m_doc.SetBackgroundPicture(QStringLiteral("/none/a.bmp"), true));
    EXPECT_EQ(m_doc.m_backgroundName, QStringLiteral("/none/a.bmp"));
    EXPECT_EQ(store->GetSize(), 0) << "while loading only the name is kept";

    ASSERT_TRUE(m_doc.SetBackgroundPicture(QStringLiteral("/none/a.bmp"), false));
    EXPECT_EQ(m_doc.m_flags & CZelDoc::kBackgroundPicture, 0x100000u);
    EXPECT_EQ(m_doc.m_backgroundImage.size(), QSize(11, 3));
    const int32_t first = m_doc.m_backgroundKey;
    ASSERT_NE(first, 0);
    EXPECT_EQ(store->GetSize(), 1);

    // Another picture replaces the first, whose item goes; the same picture again adds nothing.
    ASSERT_TRUE(m_doc.SetBackgroundPicture(QStringLiteral("/none/bb.bmp"), false));
    EXPECT_EQ(store->GetSize(), 1);
    EXPECT_EQ(store->FindItem(first), nullptr);
    const int32_t second = m_doc.m_backgroundKey;
    // Taken before the same picture is set again and compared afterwards. An added reference that
    // was not given back would keep the item in the store after the background is cleared.
    const int32_t refs = store->FindItem(second)->m_embeddedRefs;
    ASSERT_TRUE(m_doc.SetBackgroundPicture(QStringLiteral("/none/bb.bmp"), false));
    EXPECT_EQ(store->FindItem(second)->m_embeddedRefs, refs);

    // A picture that cannot be read keeps the background as it was.
    EXPECT_FALSE(m_doc.SetBackgroundPicture(QStringLiteral("/none/missing"), false));
    // The key and the bitmap must both still be those of the second picture, so the old background
    // may be released only after the new one has been read.
    EXPECT_EQ(m_doc.m_backgroundKey, second);
    EXPECT_EQ(m_doc.m_backgroundImage.size(), QSize(12, 3));

    // Clearing gives the reference up and takes the colour.
    ASSERT_TRUE(m_doc.SetBackgroundImage(QString(), kGreen, 0));
    EXPECT_EQ(store->GetSize(), 0);
    EXPECT_EQ(m_doc.m_backgroundKey, 0);
    EXPECT_TRUE(m_doc.m_backgroundImage.isNull());
    EXPECT_EQ(m_doc.m_flags & CZelDoc::kBackgroundPicture, 0u);
    EXPECT_EQ(m_doc.m_backgroundColor, kGreen);
    ImgEngineHooks() = saved;
}


// The bitmap is derived from the stored picture and has to be made again on opening. The saving
// document lives in a scope of its own, so the picture found later can have come from the file and
// nowhere else.
TEST(BackgroundPicture, OpeningADocumentMakesItsBitmapAgain)
{
    InstallDocumentServices();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("background.zel"));
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    {
        CZelDoc doc;
        const int32_t key = doc.GetImgStack()->AddImageData(QStringLiteral("bg"), fw::ImageToDibHandle(picture, 24), true);
        ASSERT_TRUE(doc.SetBackgroundImage(QString(), 0xFFFFFFFF, key));
        ASSERT_TRUE(doc.SaveToCompoundFile(path));
    }
    CZelDoc doc;
    ASSERT_TRUE(doc.OpenCompoundFile(path));
    EXPECT_EQ(doc.m_flags & CZelDoc::kBackgroundPicture, 0x100000u);
    // The size is asserted before a pixel is read, since a missing bitmap has no pixel (3, 2).
    ASSERT_EQ(doc.m_backgroundImage.size(), QSize(7, 5));
    EXPECT_EQ(doc.m_backgroundImage.pixel(3, 2), qRgb(0, 255, 0));
    // Saved again, the picture stays in the file.
    {
        // A second round, from a document that was itself opened from a file: it must write the
        // picture out again and not just keep the bitmap for display.
        const QString again = dir.filePath(QStringLiteral("again.zel"));
        ASSERT_TRUE(doc.SaveToCompoundFile(again));
        CZelDoc reopened;
        ASSERT_TRUE(reopened.OpenCompoundFile(again));
        EXPECT_EQ(reopened.m_backgroundImage.size(), QSize(7, 5));
    }
    // The reopened document holds one reference: clearing frees the item.
    ASSERT_TRUE(doc.SetBackgroundImage(QString(), 0xFFFFFFFF, 0));
    // An empty store shows that opening took exactly one reference; with a second one the item
    // would outlive the clearing.
    EXPECT_EQ(doc.GetImgStack()->GetSize(), 0);
}


// A file may carry the picture flag without a key. There is no item to make a bitmap from, so
// opening must still succeed, leave the bitmap null and keep the stored colour for the background.
TEST(BackgroundPicture, OpeningWithTheFlagButNoKeyKeepsTheColour)
{
    InstallDocumentServices();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("flag.zel"));
    {
        CZelDoc doc;
        doc.m_flags |= 0x100000;
        doc.m_backgroundColor = kRed;
        ASSERT_TRUE(doc.SaveToCompoundFile(path));
    }
    CZelDoc doc;
    ASSERT_TRUE(doc.OpenCompoundFile(path));
    EXPECT_EQ(doc.m_backgroundColor, kRed);
    EXPECT_TRUE(doc.m_backgroundImage.isNull());
}

} // namespace
