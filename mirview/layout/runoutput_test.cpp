#include "layout/runoutput.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "model/fonttable.h"
#include "model/line.h"
#include "model/textatt.h"

namespace {

using fw::gditest::RecordingDC;

class RunOutputTest : public ::testing::Test {
protected:
    RunOutputTest()
    {
        fw::gditest::EnsureGuiApp();
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("DejaVu Sans"));
        entry.SetLogFont(lf);
        const uint16_t face = uint16_t(m_doc.GetFontArray()->FindOrAddFont(entry));
        TCTextAtt att;
        att.SetHangulFace(face);
        att.SetLatinFace(face);
        att.SetHangulSize(300);
        att.SetLatinSize(300);
        m_latin = m_doc.GetTextAttArray()->FindOrAdd(att);
        att.data()[39] = 177;  // chosen for Hebrew
        m_hebrew = m_doc.GetTextAttArray()->FindOrAdd(att);
        m_ctx.doc = &m_doc;
        InitGlyphRun(&GlyphRunCache());
    }

    // A line of the text in one attribute, nodes `step` twips apart.
    std::unique_ptr<TCLine> Line(const std::u16string& text, uint16_t attr, int step = 200)
    {
        auto line = std::make_unique<TCLine>();
        line->SetNodes(std::make_unique<TCCharNodeArray>());
        for (size_t i = 0; i < text.size(); ++i) {
            line->GetNodes()->Add(MakeCharNode(text[i], attr, 0));
            line->XPositions().push_back(int32_t(i) * step);
        }
        line->XPositions().push_back(int32_t(text.size()) * step);
        return line;
    }

    // The same laid out the way the composer lays out right-to-left text: from the right end
    // leftwards, each position a node's left edge, digit groups turned back to left to right.
    std::unique_ptr<TCLine> RtlLine(const std::u16string& text, uint16_t attr, int step = 200)
    {
        auto line = Line(text, attr, step);
        std::vector<int32_t>& xs = line->XPositions();
        const int n = int(text.size());
        for (int i = 0; i < n; ++i)
            xs[size_t(i)] = (n - 1 - i) * step;
        for (int i = 0; i < n;) {
            int k = i;
            while (k < n && text[size_t(k)] >= u'0' && text[size_t(k)] <= u'9')
                ++k;
            for (int q = i; q < k; ++q)
                xs[size_t(q)] = xs[size_t(k - 1)] + (q - i) * step;
            i = k > i ? k : i + 1;
        }
        return line;
    }

    int RunLength(const TCLine& line, int start, bool asciiInRtl = false)
    {
        return ComputeRunLength(&m_doc, line.GetNodes(), start, line.GetNodes()->GetSize(), asciiInRtl);
    }

    CZelDoc m_doc;
    uint16_t m_latin = 0, m_hebrew = 0;
    TCDrawContext m_ctx;
};

TEST_F(RunOutputTest, RunLengths)
{
    auto latin = Line(u"abc def", m_latin);
    EXPECT_EQ(RunLength(*latin, 0), 3);  // stops at the space
    EXPECT_EQ(RunLength(*latin, 3), 0);
    EXPECT_EQ(RunLength(*Line(u"가abc", m_latin), 0), 0);
    EXPECT_EQ(RunLength(*Line(std::u16string(300, u'x'), m_latin), 0), 254);
    EXPECT_EQ(RunLength(*latin, 99), 0);

    // Hebrew letters (and the space between) form one run; digits another.
    auto hebrew = Line(u"\u05D0\u05D1 \u05D2 12ab", m_hebrew);
    EXPECT_EQ(RunLength(*hebrew, 0), 5);
    EXPECT_EQ(RunLength(*hebrew, 5), 2);
    // With ASCII-in-RTL only ASCII letters go along (the first node included).
    EXPECT_EQ(RunLength(*hebrew, 0, true), 0);
    auto mixed = Line(u"ab\u05D2", m_hebrew);
    EXPECT_EQ(RunLength(*mixed, 0, true), 2);
    EXPECT_EQ(RunLength(*mixed, 0, false), 3);
    // Thai and Vietnamese marks stay with their run.
    EXPECT_EQ(RunLength(*Line(u"ab\u0300\u00C2c", m_latin), 0), 5);
}

TEST_F(RunOutputTest, AdvancesNeverDriftAPixel)
{
    const std::vector<int32_t> pos = {0, 100, 200, 300, 400, 500, 600, 700};
    int adv[7] = {};
    ComputeRunAdvances(&m_ctx, pos.data(), 0, 7, adv);
    EXPECT_EQ(std::vector<int>(adv, adv + 7), (std::vector<int>{7, 7, 6, 7, 7, 6, 7}));
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        sum += adv[i];
        EXPECT_LT(std::abs(sum - pos[size_t(i) + 1] * 96.0 / 1440.0), 1.0);
    }
    // Right-to-left letters as the composer lays them out: left edges from the right end (700)
    // leftwards; widths in reading order, rounded from that end.
    const std::vector<int32_t> rtl = {600, 500, 400, 300, 200, 100, 0, 700};
    int rev[7] = {};
    ComputeRunAdvancesReversed(&m_ctx, rtl.data(), 0, 7, rev);
    EXPECT_EQ(std::vector<int>(rev, rev + 7), (std::vector<int>{7, 7, 6, 7, 7, 6, 7}));
    // Part of a run: the right edge is the nearest line position above the first node.
    EXPECT_EQ(RightToLeftEdge(rtl.data(), 8, 2), 500);
    EXPECT_EQ(RightToLeftEdge(rtl.data(), 8, 0), 700);
    EXPECT_EQ(RightToLeftEdge(rtl.data(), 8, 7), 700);  // nothing right of it
    ComputeRunAdvancesReversed(&m_ctx, rtl.data(), 2, 3, rev, 500);
    EXPECT_EQ(std::vector<int>(rev, rev + 3), (std::vector<int>{7, 7, 6}));
    m_ctx.zoom = 200;
    ComputeRunAdvances(&m_ctx, pos.data(), 2, 3, adv);
    EXPECT_EQ(std::vector<int>(adv, adv + 3), (std::vector<int>{13, 13, 14}));
}

TEST(ArabicShaping, ContextualForms)
{
    const uint16_t beh = 0x0628, alef = 0x0627, hamza = 0x0621;
    // ب ب ب: initial, medial, final.
    EXPECT_EQ(ShapeArabicChar(beh, 0, beh), 0xFE91);
    EXPECT_EQ(ShapeArabicChar(beh, beh, beh), 0xFE92);
    EXPECT_EQ(ShapeArabicChar(beh, beh, 0), 0xFE90);
    // ا after ب is final; ب after ا starts afresh (initial, or isolated at the word's end).
    EXPECT_EQ(ShapeArabicChar(alef, beh, beh), 0xFE8E);
    EXPECT_EQ(ShapeArabicChar(beh, alef, beh), 0xFE91);
    EXPECT_EQ(ShapeArabicChar(beh, alef, 0), 0xFE8F);
    EXPECT_EQ(ShapeArabicChar(hamza, beh, beh), 0xFE80);  // only an isolated form
    EXPECT_EQ(ShapeArabicChar('a', beh, beh), 'a');
    EXPECT_EQ(ArabicFormIndex(0x0621), 0);
    EXPECT_EQ(ArabicFormIndex(0x064A), 35);
    EXPECT_EQ(ArabicFormIndex(0x06D3), 52);
    EXPECT_EQ(ArabicFormIndex(0x0640), -1);
    int noMedial = 0;
    for (int c = 0x0600; c <= 0x06FF; ++c)
        noMedial += (ArabicFormIndex(uint16_t(c)) >= 0 && !JoinsToNext(uint16_t(c))) ? 1 : 0;
    EXPECT_EQ(noMedial, 22);
}

TEST_F(RunOutputTest, HebrewWithDigitsDrawsRightToLeft)
{
    auto line = RtlLine(u"\u05D0\u05D1 12", m_hebrew);
    RecordingDC dc;
    DrawTextRun(dc, &m_ctx, 60, 40, 20, 16, line.get(), line->GetNodes(), 0, 3, nullptr, 1);
    DrawTextRun(dc, &m_ctx, 60, 40, 20, 16, line.get(), line->GetNodes(), 3, 2, nullptr, 1);
    QStringList seq;
    for (const QString& l : dc.Lines())
        if (l.startsWith(QStringLiteral("ExtTextOut")) || l.startsWith(QStringLiteral("SetTextAlign")))
            seq << l.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + l.section(QLatin1Char(' '), 3);
    // Letters right-aligned with right-to-left reading, the alignment put back; digits left to right.
    EXPECT_EQ(seq, QStringList({"SetTextAlign ", "ExtTextOut 0x000080 \"\u05D0\u05D1 \" dx=13,13,14",
                                "SetTextAlign ", "ExtTextOut 0x000000 \"12\" dx=13,13"}));
    EXPECT_TRUE(dc.Lines().contains(QStringLiteral("SetTextAlign 258")));
    EXPECT_EQ(dc.GetTextAlign(), 0u);

    // In pixels: the first letter stands at the run's right end.
    auto render = [&](int count) {
        return fw::gditest::Render(120, 60, [&](fw::DC& d) {
            InitGlyphRun(&GlyphRunCache());
            DrawTextRun(d, &m_ctx, 100, 40, 20, 16, line.get(), line->GetNodes(), 0, count, nullptr, 1);
        });
    };
    const QImage first = render(1), both = render(2);
    int inkFirst = 0, shared = 0, leftOfFirst = 0;
    int firstLeft = 120;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (fw::gditest::PixelAt(first, x, y) != 0xFFFFFFu) {
                ++inkFirst;
                firstLeft = std::min(firstLeft, x);
                shared += fw::gditest::PixelAt(both, x, y) != 0xFFFFFFu ? 1 : 0;
            }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < firstLeft - 1; ++x)
            leftOfFirst += fw::gditest::PixelAt(both, x, y) != 0xFFFFFFu ? 1 : 0;
    ASSERT_GT(inkFirst, 10);
    EXPECT_EQ(shared, inkFirst);
    EXPECT_GT(leftOfFirst, 10);  // the second letter lies to the left of the first
}

TEST_F(RunOutputTest, BrokenArabicWordKeepsItsJoiningForm)
{
    auto line = RtlLine(u"\u0628\u0628", m_hebrew);
    auto next = RtlLine(u"\u0628", m_hebrew);
    RecordingDC dc;
    DrawTextRun(dc, &m_ctx, 60, 40, 20, 16, line.get(), line->GetNodes(), 0, 2, next.get(), 1);
    const QStringList calls = dc.Lines().filter(QStringLiteral("ExtTextOut"));
    ASSERT_EQ(calls.size(), 1);
    // Initial, medial (joined to the next line's letter), then that letter clipped away.
    EXPECT_TRUE(calls[0].contains(QStringLiteral("0x000084 \"\uFE91\uFE92\uFE90\""))) << calls[0].toStdString();
}

} // namespace
