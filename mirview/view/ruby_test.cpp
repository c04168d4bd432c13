/*
 * Checks how ruby runs are laid out and measured without real fonts, by swapping the glyph step
 * for one that notes where characters are put. The fixture tests build nodes for a base and a
 * reading, draw them at (100, 200) and compare the noted positions, while a recording DC catches
 * boxes and lines. A table of mark bytes then checks where a run ends and how its widths and
 * heights add up. Positions are in pixels and widths in twips, 15 to a pixel. Notes pile up in the
 * drawer, so a second drawing in one test must clear them first.
 */
#include "view/ruby.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "model/textatt.h"

namespace {

using fw::gditest::RecordingDC;

struct Placed {
    char16_t code;
    int x;
    int y;
    bool operator==(const Placed&) const = default;
};

// Base characters are 300 twips (20 pixels at 96 dpi) wide, ruby characters 150 (10 pixels).
class FakeDrawer : public TCRubyGlyphDrawer {
public:
    // Nothing reaches the DC from here, so whatever a RecordingDC holds after a run comes from the
    // box and line drawing.
    void DrawNodeGlyph(fw::DC&, TCDrawContext*, int x, int y, int, int, const TCCharNode* node, const TCTextAtt*,
                       int) override
    {
        placed.push_back({char16_t(node->value), x, y});
    }
    void DrawNodeGlyphVertical(fw::DC&, TCDrawContext*, int x, int y, int, int, const TCCharNode* node,
                               const TCTextAtt*, int) override
    {
        placed.push_back({char16_t(node->value), x, y});
    }
    // The width depends on the mark byte alone, so group widths can be added up by hand: two base
    // nodes give 600 twips, three ruby nodes 450.
    int MeasureNode(CZelDoc*, const TCCharNode*, const TCTextAtt* att) override
    {
        return (att->GetMarkFlags() & kRubyText) ? 150 : 300;
    }
    // Both bounds are included and characters come in drawing order. With the baseline at 200 and
    // a reading above it at 180, the range 200 to 200 picks the base and 0 to 199 the reading.
    std::u16string Codes(int minY, int maxY) const
    {
        std::u16string s;
        for (const Placed& p : placed)
            if (p.y >= minY && p.y <= maxY)
                s += p.code;
        return s;
    }
    std::vector<Placed> placed;
};

class RubyTest : public ::testing::Test {
protected:
    RubyTest() { m_ctx.doc = &m_doc; }

    // Base then reading as one run; alignment and position in byte 11, gap (points) in byte 10.
    void Build(const std::u16string& base, const std::u16string& reading, uint8_t byte11 = 2, uint8_t gap = 0)
    {
        m_nodes.clear();
        auto add = [&](char16_t c, uint8_t mark) {
            TCTextAtt att;
            att.SetMarkFlags(mark);
            att.data()[11] = byte11;
            att.data()[10] = gap;
            // A shown background makes the character boxes appear as Rectangle calls, which the
            // test of a reading below the base counts.
            att.SetBackShown(1);
            att.SetBackColor(0x00FFFF);
            m_nodes.push_back(MakeCharNode(c, m_doc.GetTextAttArray()->FindOrAdd(att), 0));
        };
        // The first base node gets the start bit and the last reading node the end bit. An empty
        // reading therefore leaves no end bit at all, as in the single node test.
        for (size_t i = 0; i < base.size(); ++i)
            add(base[i], uint8_t(kRubyBase | (i == 0 ? kRubyStart : 0)));
        for (size_t i = 0; i < reading.size(); ++i)
            add(reading[i], uint8_t(kRubyText | (i + 1 == reading.size() ? kRubyEnd : 0)));
        // These must agree with MeasureNode, as DrawRubyRun takes the widths ready made.
        m_baseWidth = int(base.size()) * 300;
        m_rubyWidth = int(reading.size()) * 150;
    }

    void Draw(fw::DC& dc, int first = 0, int count = -1)
    {
        // The heights are 300 and 150 twips, so a reading above stands 20 pixels over the
        // baseline, at 180. A negative count means the whole run.
        DrawRubyRun(dc, &m_doc, m_nodes.data(), nullptr, count < 0 ? int(m_nodes.size()) : count, m_baseWidth,
                    m_rubyWidth, 300, 150, first, &m_ctx, 100, 200, 20, 0, &m_drawer);
    }

    CZelDoc m_doc;
    TCDrawContext m_ctx;
    std::vector<TCCharNode> m_nodes;
    int m_baseWidth = 0, m_rubyWidth = 0;
    FakeDrawer m_drawer;
};

TEST_F(RubyTest, CentredReadingOverOneKanji)
{
    // The run is 30 pixels wide and the kanji 20, which leaves 5 pixels on either side, hence x
    // 105. The three ruby characters fill the run at 100, 110 and 120.
    Build(u"漢", u"かんじ");
    RecordingDC dc;
    Draw(dc);
    // The run is as wide as the reading (450 twips): the kanji is centred in it, and the
    // reading's middle falls on the kanji's middle.
    ASSERT_EQ(m_drawer.placed.size(), 4u);
    EXPECT_EQ(m_drawer.placed[0], (Placed{u'漢', 105, 200}));
    const int rubyY = 200 - 20;  // base height 300 twips above the baseline
    EXPECT_EQ(m_drawer.placed[1], (Placed{u'か', 100, rubyY}));
    EXPECT_EQ(m_drawer.placed[3], (Placed{u'じ', 120, rubyY}));
    // The reading spans 100 to 130 and the kanji 105 to 125, so both middles are 115. The + 10 on
    // the left turns the last character's left edge into its right edge.
    EXPECT_EQ((m_drawer.placed[1].x + m_drawer.placed[3].x + 10) / 2, m_drawer.placed[0].x + 10);
}

TEST_F(RubyTest, OkuriganaIsNotRepeated)
{
    // む closes both the base and the reading, so it is taken off the reading and よ alone is left
    // to stand over 読.
    Build(u"読む", u"よむ", 0);
    RecordingDC dc;
    Draw(dc);
    EXPECT_EQ(m_drawer.Codes(200, 200), u"読む");
    EXPECT_EQ(m_drawer.Codes(0, 199), u"よ");
    // The reading stands over the kanji (aligned left in its group).
    EXPECT_EQ(m_drawer.placed.back(), (Placed{u'よ', 100, 180}));
}

TEST_F(RubyTest, LeadingKanaIsPassedOver)
{
    // お opens both strings, so the reading is placed from 茶 on. The kana is still drawn in the
    // base and takes 300 twips, which moves the reading to 100 + 20.
    Build(u"お茶", u"おちゃ", 0);
    RecordingDC dc;
    Draw(dc);
    EXPECT_EQ(m_drawer.Codes(0, 199), u"ちゃ");
    // Over the kanji, the second base character (20 pixels in).
    EXPECT_EQ(m_drawer.placed[2], (Placed{u'ち', 120, 180}));
}

TEST_F(RubyTest, LongBasesAreNotPaired)
{
    // Eight base characters are too many for pairing, so the reading is drawn whole although its
    // kana match.
    Build(u"読む読む読む読む", u"よむよむよむよむ", 0);
    RecordingDC dc;
    Draw(dc);
    EXPECT_EQ(m_drawer.Codes(0, 199), u"よむよむよむよむ");
    // A reading that does not hold the base's kana is drawn whole as well.
    m_drawer.placed.clear();
    Build(u"読む", u"よみ", 0);
    Draw(dc);
    EXPECT_EQ(m_drawer.Codes(0, 199), u"よみ");
}

TEST_F(RubyTest, ReadingBelowTheBaseStartsOneGapDown)
{
    Build(u"漢", u"かん", 0x10, 2);  // below, 2 points = 40 twips
    RecordingDC dc;
    Draw(dc);
    const QStringList rects = dc.Lines().filter(QStringLiteral("Rectangle"));
    ASSERT_EQ(rects.size(), 2);
    // Box from one gap below the baseline to the ruby's baseline, one pixel larger each way.
    EXPECT_EQ(rects[0], QStringLiteral("Rectangle 100 203 111 214"));
    // The 40 twip gap comes to 3 pixels and the 150 twip ruby height to 10, so the box starts at
    // 203 and the ruby baseline is 213.
    EXPECT_EQ(m_drawer.placed[1], (Placed{u'か', 100, 213}));
}

TEST_F(RubyTest, SingleNodeIsOrdinaryText)
{
    // One node is no run: it is drawn at the given point, with no box even though its background
    // is shown.
    Build(u"漢", u"");
    RecordingDC dc;
    Draw(dc, 0, 1);
    EXPECT_EQ(m_drawer.placed, (std::vector<Placed>{{u'漢', 100, 200}}));
    EXPECT_TRUE(dc.Lines().isEmpty());
}

TEST(RubyCharBox, ReverseUnderlineAndStrikeOut)
{
    TCTextAtt att;
    // Reverse swaps the colours: the text colour fills the box and the back colour becomes the pen
    // of the lines.
    att.SetStyle(TCTextAtt::kStyleReverse | TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut);
    att.SetTextColor(0x0000FF);
    att.SetBackColor(0x00FF00);
    RecordingDC dc;
    DrawRubyCharBox(dc, &att, 10, 20, 30, 40);
    const QStringList lines = dc.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("SelectBrush style=0 color=0x0000ff hatch=0")));
    // GDI leaves out a rectangle's right and bottom edges, so 31 and 41 make the box cover 30 and
    // 40.
    EXPECT_TRUE(lines.contains(QStringLiteral("Rectangle 10 20 31 41")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SelectPen style=0x000000 width=1 color=0x00ff00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("LineTo 30 40")));  // underline along the bottom
    EXPECT_TRUE(lines.contains(QStringLiteral("MoveTo 10 30")));  // strike-out at half height
    // Cleared so that calls from the horizontal box cannot satisfy the vertical checks.
    dc.Clear();
    DrawRubyCharBoxVertical(dc, &att, 10, 20, 30, 40);
    EXPECT_TRUE(dc.Lines().contains(QStringLiteral("MoveTo 30 20")));  // underline along the right edge
    EXPECT_TRUE(dc.Lines().contains(QStringLiteral("MoveTo 20 20")));  // strike-out at half width
}

TEST(RubyKana, Ranges)
{
    // 0x31F0 is the first phonetic extension, 0x3100 the first code past the Katakana block and
    // 0x6F22 the kanji 漢.
    EXPECT_TRUE(IsKana(0x3042));
    EXPECT_TRUE(IsKana(0x30A2));
    EXPECT_TRUE(IsKana(0x31F0));
    EXPECT_FALSE(IsKana(0x6F22));
    EXPECT_FALSE(IsKana(0x3100));
}

} // namespace

// Measuring runs: base characters measure 300 twips and stand 400 high, ruby characters 150 and 200.
struct MarkRunCase {
    const char* name;
    std::vector<uint8_t> marks;  // mark byte of each node
    uint8_t byte11;              // position in bits 0x30
    bool vertical;
    // The other columns are checked even when this is false, so the outputs must be filled in that
    // case too.
    bool isRun;
    int count, runWidth, height1, height2, baseWidth, rubyWidth;
};

TEST(MeasureMarkRunTest, Table)
{
    const uint8_t B = kRubyBase, R = kRubyText, S = kRubyStart, E = kRubyEnd;
    // In the first case two bases give 600 and three ruby characters 450, so the run is 600 wide,
    // and height1 is 400 + 40 + 200 = 640. A reading below moves gap and ruby to height2, 40 + 200
    // = 240. Vertical writing adds character heights along the column, 2 * 400 = 800, and takes
    // the widths for the extent, 300 + 40 + 150 = 490.
    const MarkRunCase cases[] = {
        // gap 2 points = 40 twips
        {"above", {B | S, B, R, R, R | E}, 0x00, false, true, 5, 600, 640, 0, 600, 450},
        {"below", {B | S, R, R, R, R | E}, 0x10, false, true, 5, 600, 400, 240, 300, 600},
        {"vertical swaps", {B | S, B, R, R | E}, 0x00, true, true, 4, 800, 490, 0, 800, 400},
        {"one node", {B | S | E, 0}, 0x00, false, false, 0, 300, 440, 0, 300, 0},
        {"ends at end bit", {B | S, R | E, R, R}, 0x00, false, true, 2, 300, 640, 0, 300, 150},
        {"ends before start bit", {B | S, R, B | S, R}, 0x00, false, true, 2, 300, 640, 0, 300, 150},
        {"ends before plain text", {B | S, R, 0, R}, 0x00, false, true, 2, 300, 640, 0, 300, 150},
        {"a base after the reading ends it", {B | S, R, B, R | E}, 0x00, false, true, 2, 300, 640, 0, 300, 150},
    };
    for (const MarkRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc doc;
        TCCharNodeArray nodes;
        for (uint8_t mark : c.marks) {
            TCTextAtt att;
            att.SetMarkFlags(mark);
            att.data()[11] = c.byte11;
            att.data()[10] = 2;
            att.SetHangulSize((mark & kRubyText) ? 200 : 400);
            nodes.Add(MakeCharNode(u'字', doc.GetTextAttArray()->FindOrAdd(att), 0));
        }
        FakeDrawer measurer;
        int run = -1, h1 = -1, h2 = -1, bh = -1, rh = -1, count = -1, bw = -1, rw = -1;
        EXPECT_EQ(MeasureMarkRun(&doc, &nodes, 0, c.vertical, &run, &h1, &h2, &bh, &rh, &count, &bw, &rw, &measurer),
                  c.isRun);
        // For the lone node the count is 0, yet its base is measured: 300 wide and 400 + 40 = 440
        // high.
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(run, c.runWidth);
        EXPECT_EQ(h1, c.height1);
        EXPECT_EQ(h2, c.height2);
        EXPECT_EQ(bw, c.baseWidth);
        EXPECT_EQ(rw, c.rubyWidth);
    }
    // Latin characters stand as high as the Latin size.
    {
        CZelDoc doc;
        TCCharNodeArray nodes;
        // The Hangul size is set too, so picking it by mistake would show as 400. Byte 10 is left
        // alone and no gap is added: 260 + 120 = 380.
        for (uint8_t mark : {uint8_t(B | S), uint8_t(R | E)}) {
            TCTextAtt att;
            att.SetMarkFlags(mark);
            att.SetHangulSize(400);
            att.SetLatinSize((mark & kRubyText) ? 120 : 260);
            nodes.Add(MakeCharNode(u'a', doc.GetTextAttArray()->FindOrAdd(att), 0));
        }
        FakeDrawer measurer;
        int h1 = -1, bh = -1, rh = -1;
        // Outputs the caller does not want may be null.
        EXPECT_TRUE(MeasureMarkRun(&doc, &nodes, 0, false, nullptr, &h1, nullptr, &bh, &rh, nullptr, nullptr, nullptr,
                                   &measurer));
        EXPECT_EQ(bh, 260);
        EXPECT_EQ(rh, 120);
        EXPECT_EQ(h1, 380);
    }
    // Out of range start: no run, nothing read.
    CZelDoc doc;
    // Index 0 is already past the end of an empty array, and the count must still be written.
    TCCharNodeArray empty;
    int count = -1;
    EXPECT_FALSE(MeasureMarkRun(&doc, &empty, 0, false, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                                nullptr));
    EXPECT_EQ(count, 0);
}
