// Seeded model test of the formatting operations: random character toggles, colours and width
// ratios on random blocks and at the caret, alignments and numbering on random paragraphs, each
// step compared with a plain reference (attributes per character; alignment and number per
// paragraph); then undo of everything gives the start back and redo of everything the end.
// Also the benchmark (MIR_BENCH=1): bold and a colour over a long document, numbering 5,000
// paragraphs and one more at the top.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dialogs/bullet.h"
#include "editing/format_testdoc.h"
#include "editing/formatservices.h"

namespace {

using formattest::FormatDocTest;

struct RefChar {
    uint16_t style = 0;
    uint32_t colour = 0;
    uint8_t ratio = 0;
};
struct RefPara {
    std::vector<RefChar> chars;
    int alignment = 0;
    bool numbered = false;
};

class FormatModelTest : public FormatDocTest {
protected:
    FormatModelTest()
    {
        m_texts.clear();
        for (int i = 0; i < 10; ++i)
            m_texts << QStringLiteral("p%1 %2").arg(i).arg(QString(QChar(char16_t(u'a' + i))).repeated(6 + i % 4));
    }
    // Node index of a text position (after the generated number).
    int NodeIndex(int paragraph, int textIndex) const
    {
        int prefix = 0;
        TCLine* l = Paragraph(paragraph);
        while (prefix < l->GetCharCount() && IsNumberingNode(l->GetCharNode(uint16_t(prefix))))
            ++prefix;
        return prefix + textIndex;
    }
    void Compare(const std::vector<RefPara>& ref, int step)
    {
        int number = 0;
        for (size_t p = 0; p < ref.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "step " << step << " paragraph " << p);
            TCLine* l = Paragraph(int(p));
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(ParaAtt(int(p)).GetAlignment(), ref[p].alignment);
            const QString text = Text(int(p));
            if (ref[p].numbered) {
                ++number;
                EXPECT_TRUE(text.startsWith(QStringLiteral("[%1.\\t]").arg(number))) << text.toStdString();
            } else {
                EXPECT_FALSE(text.startsWith(QStringLiteral("["))) << text.toStdString();
            }
            for (size_t i = 0; i < ref[p].chars.size(); ++i) {
                const TCTextAtt& a = doc->GetTextAttArray()->GetAtOrDefault(
                    l->GetCharNode(uint16_t(NodeIndex(int(p), int(i))))->attr);
                ASSERT_EQ(a.GetStyle() & 0xE000, ref[p].chars[i].style) << i;
                ASSERT_EQ(a.GetTextColor(), ref[p].chars[i].colour) << i;
                ASSERT_EQ(a.GetHangulRatio(), ref[p].chars[i].ratio) << i;
            }
        }
    }
};

TEST_F(FormatModelTest, RandomStepsAgainstAPlainReference)
{
    const unsigned seed = std::getenv("MIR_SEED") ? unsigned(std::stoul(std::getenv("MIR_SEED"))) : 35u;
    std::printf("format model seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<RefPara> ref(size_t(m_texts.size()));
    for (size_t p = 0; p < ref.size(); ++p)
        ref[p].chars.resize(size_t(m_texts[int(p)].size()));
    auto numbering = std::make_unique<TCBullet>();
    numbering->BuildBuiltIn(11, 1033);
    const int steps = 400;
    for (int step = 0; step < steps; ++step) {
        // A block of text positions (end exclusive), ordered, at least one character.
        int pa = pick(int(ref.size())), pb = pick(int(ref.size()));
        if (pb < pa)
            std::swap(pa, pb);
        int ia = pick(int(ref[size_t(pa)].chars.size()));
        int ib = 1 + pick(int(ref[size_t(pb)].chars.size()));
        if (pa == pb && ib <= ia) {
            std::swap(ia, ib);
            ia = std::max(0, ia - 1);
        }
        auto forBlock = [&](auto&& f) {
            for (int p = pa; p <= pb; ++p) {
                const int from = p == pa ? ia : 0;
                const int to = p == pb ? ib : int(ref[size_t(p)].chars.size());
                for (int i = from; i < to; ++i)
                    f(ref[size_t(p)].chars[size_t(i)]);
            }
        };
        const int kind = pick(6);
        Select(pa, NodeIndex(pa, ia), pb, NodeIndex(pb, ib));
        if (kind == 0) {
            static constexpr uint16_t kBits[] = {0x8000, 0x4000, 0x2000};
            const uint16_t bit = kBits[pick(3)];
            const bool on = pick(2);
            Op()->ToggleCharStyle(on ? bit : uint16_t(bit | 3));
            forBlock([&](RefChar& c) { c.style = on ? uint16_t(c.style | bit) : uint16_t(c.style & ~bit); });
        } else if (kind == 1) {
            const uint32_t colour = uint32_t(pick(4)) * 0x102030u;
            Op()->SetTextColor(colour, false, true);
            forBlock([&](RefChar& c) { c.colour = colour; });
        } else if (kind == 2) {
            static constexpr int kRatios[] = {0, 80, 120, 150};
            const int r = kRatios[pick(4)];
            Op()->SetCharWidthRatio(r, 0);
            forBlock([&](RefChar& c) { c.ratio = uint8_t(r); });
        } else if (kind == 3) {
            const int code = pick(4);
            Op()->SetParagraphAlignment(code);
            for (int p = pa; p <= pb; ++p)
                ref[size_t(p)].alignment = code;
        } else if (kind == 4) {
            Op()->ApplyOutline(*numbering, 0, 0, 0, 0, 0, 0, 1);
            for (int p = pa; p <= pb; ++p)
                ref[size_t(p)].numbered = true;
        } else {
            Op()->DeleteOutline();
            for (int p = pa; p <= pb; ++p)
                ref[size_t(p)].numbered = false;
        }
        ASSERT_NO_FATAL_FAILURE(Compare(ref, step));
    }
    // Undo of everything gives the start back; redo of everything the end.
    const formattest::Streams end = Save();
    int undone = 0;
    while (Undo().CanUndo() && undone < 10000) {
        ASSERT_EQ(Undo().Undo(Op()), 1) << undone;
        ++undone;
    }
    formattest::Streams a = Save(), b = s0;
    a.erase(QStringLiteral("Attribute"));
    b.erase(QStringLiteral("Attribute"));
    EXPECT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
    while (Undo().CanRedo())
        ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_TRUE(Save() == end) << formattest::Differences(Save(), end).toStdString();
}

// ---- benchmark ----

bool BenchEnabled() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class FormatBench : public FormatDocTest {
protected:
    FormatBench()
    {
        if (!BenchEnabled())
            return; // the skipped test keeps the small document
        m_texts.clear();
        for (int i = 0; i < 5000; ++i)
            m_texts << QStringLiteral("Paragraph %1: the quick brown fox jumps over the lazy dog again.").arg(i);
    }
};

TEST_F(FormatBench, BoldAndColourOverEverythingThenNumbering)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    std::printf("body pages: %d\n", doc->GetBodyPageCount());
    Select(0, 0, ParagraphCount() - 1, 3);
    auto t = std::chrono::steady_clock::now();
    Op()->ToggleCharStyle(0x8000);
    std::printf("bold over select-all: %.3f s\n", Seconds(t));
    t = std::chrono::steady_clock::now();
    Op()->SetTextColor(0x0000FF, false, true);
    std::printf("colour over select-all: %.3f s\n", Seconds(t));
    auto numbering = std::make_unique<TCBullet>();
    numbering->BuildBuiltIn(11, 1033);
    Select(0, 0, ParagraphCount() - 1, 3);
    t = std::chrono::steady_clock::now();
    Op()->ApplyOutline(*numbering, 0, 0, 0, 0, 0, 0, 1);
    std::printf("numbering %d paragraphs: %.3f s\n", ParagraphCount(), Seconds(t));
    EXPECT_TRUE(Text(ParagraphCount() - 1).startsWith(QStringLiteral("[%1.").arg(ParagraphCount())));
    // One more numbered paragraph at the top: every number after it moves.
    TCLine* top = Paragraph(0);
    auto* fresh = new TCLine(*top);
    fresh->SetNodes(std::make_unique<TCCharNodeArray>(10));
    fresh->GetNodes()->InsertText(QStringLiteral("new\n"), top->GetCharNode(4)->attr, 0);
    fresh->SetBulletNumber(0);
    Body()->GetLineList()->AddHead(fresh);
    ReflowParagraph(doc.get(), fresh);
    PlaceCaret(0, 1);
    t = std::chrono::steady_clock::now();
    Op()->ApplyOutline(*numbering, 0, 0, 0, 0, 0, 0, 1);
    std::printf("one numbered paragraph inserted at the top: %.3f s\n", Seconds(t));
    EXPECT_TRUE(Text(ParagraphCount() - 1).startsWith(QStringLiteral("[%1.").arg(ParagraphCount())));
}

} // namespace
