// Seeded model test of the formatting operations: random character toggles, colours, width
// ratios, stepped sizes and script positions on random blocks and at the caret; alignments,
// spacing steps, borders and numbering on random paragraphs; each step compared with a plain
// reference (attributes per character; paragraph fields and number per paragraph); undo of each
// stretch of steps gives its start back and redo its end, undo of everything the start, and
// saving and reopening keeps the lines and numbers. MIR_SEED and MIR_STEPS change the run.
// Also the benchmark (MIR_BENCH=1): bold and a colour over a long document, numbering 5,000
// paragraphs and one more at the top.
#include <algorithm>
#include <array>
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
    uint16_t style = 0; // bold, italic, underline and the script position
    uint32_t colour = 0;
    uint8_t ratio = 0;
    uint16_t size = 0;
};
struct RefPara {
    std::vector<RefChar> chars;
    int alignment = 0;
    bool numbered = false;
    uint16_t spaceAfter = 0;
    int lineSpacing = 0;
    int lineMode = 0;
    uint8_t border = 0;
};

constexpr uint16_t kModelStyleBits = 0xE003;

// Font sizes step by whole points, never below one.
uint16_t StepSize(uint16_t v, bool up) { return uint16_t(up ? (v / 20 + 1) * 20 : v / 20 > 1 ? (v / 20 - 1) * 20 : 20); }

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
    std::vector<RefPara> ReadReference() const
    {
        std::vector<RefPara> ref(size_t(m_texts.size()));
        for (size_t p = 0; p < ref.size(); ++p) {
            const TCParaAtt& pa = ParaAtt(int(p));
            ref[p].alignment = pa.GetAlignment();
            ref[p].spaceAfter = pa.GetSpaceAfter();
            ref[p].lineSpacing = pa.GetLineSpacingValue();
            ref[p].lineMode = pa.GetLineSpacingMode();
            ref[p].border = pa.GetBorderBlock()[0];
            for (int i = 0; i < m_texts[int(p)].size(); ++i) {
                const TCTextAtt& a = CharAtt(int(p), i);
                ref[p].chars.push_back({uint16_t(a.GetStyle() & kModelStyleBits), a.GetTextColor(), a.GetHangulRatio(),
                                        a.GetHangulSize()});
            }
        }
        return ref;
    }
    void Compare(const std::vector<RefPara>& ref, int step)
    {
        int number = 0;
        for (size_t p = 0; p < ref.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "step " << step << " paragraph " << p);
            TCLine* l = Paragraph(int(p));
            ASSERT_NE(l, nullptr);
            const TCParaAtt& pa = ParaAtt(int(p));
            EXPECT_EQ(pa.GetAlignment(), ref[p].alignment);
            EXPECT_EQ(pa.GetSpaceAfter(), ref[p].spaceAfter);
            EXPECT_EQ(pa.GetLineSpacingValue(), ref[p].lineSpacing);
            EXPECT_EQ(pa.GetLineSpacingMode(), ref[p].lineMode);
            EXPECT_EQ(pa.GetBorderBlock()[0], ref[p].border);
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
                ASSERT_EQ(a.GetStyle() & kModelStyleBits, ref[p].chars[i].style) << i;
                ASSERT_EQ(a.GetTextColor(), ref[p].chars[i].colour) << i;
                ASSERT_EQ(a.GetHangulRatio(), ref[p].chars[i].ratio) << i;
                ASSERT_EQ(a.GetHangulSize(), ref[p].chars[i].size) << i;
                ASSERT_EQ(a.GetLatinSize(), ref[p].chars[i].size) << i;
            }
        }
    }
    // Every line of the body: where it starts, how high and long it is, its paragraph's number.
    QString LineDump() const
    {
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l; l = formattest::NextLine(l))
            out += QStringLiteral("y%1 h%2 n%3 b%4 v%5\n")
                       .arg(l->GetY())
                       .arg(l->GetHeight())
                       .arg(l->GetCharCount())
                       .arg(l->GetBulletNumber())
                       .arg(l->GetNumberingValue());
        for (int p = 0; p < ParagraphCount(); ++p)
            out += Text(p) + QLatin1Char('\n');
        return out;
    }
};

TEST_F(FormatModelTest, RandomStepsAgainstAPlainReference)
{
    const unsigned seed = std::getenv("MIR_SEED") ? unsigned(std::stoul(std::getenv("MIR_SEED"))) : 35u;
    std::printf("format model seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<RefPara> ref = ReadReference();
    auto numbering = std::make_unique<TCBullet>();
    numbering->BuildBuiltIn(11, 1033);
    // 400 steps keep the sanitizer run short inside the parallel suite; MIR_STEPS asks for more.
    const int steps = std::getenv("MIR_STEPS") ? std::max(1, std::atoi(std::getenv("MIR_STEPS"))) : 400;
    // Every step stays undoable: the document's own manager keeps only the last 512.
    TCUndoManager undo(100000);
    TCUndoManager* own = doc->m_undoManager;
    doc->m_undoManager = &undo;
    struct Restore {
        CZelDoc* doc;
        TCUndoManager* own;
        ~Restore() { doc->m_undoManager = own; }
    } restore{doc.get(), own};
    int caretSteps = 0;
    // Redo keeps at most 512 steps: undo and redo are checked over each stretch of 150 steps,
    // undo of everything at the end.
    constexpr int kStretch = 150;
    formattest::Streams stretchStart = Save();
    int stretchCount = Undo().GetUndoCount();
    for (int step = 0; step < steps; ++step) {
        // A block of text positions (end exclusive), ordered, at least one character; or, one
        // step in four, a text caret in the first paragraph.
        int pa = pick(int(ref.size())), pb = pick(int(ref.size()));
        if (pb < pa)
            std::swap(pa, pb);
        int ia = pick(int(ref[size_t(pa)].chars.size()));
        int ib = 1 + pick(int(ref[size_t(pb)].chars.size()));
        if (pa == pb && ib <= ia) {
            std::swap(ia, ib);
            ia = std::max(0, ia - 1);
        }
        const bool atCaret = pick(4) == 0;
        if (atCaret) {
            pb = pa;
            ++caretSteps;
            PlaceCaret(pa, NodeIndex(pa, ia));
        } else {
            Select(pa, NodeIndex(pa, ia), pb, NodeIndex(pb, ib));
        }
        // Character steps at a caret inside a paragraph change only what is typed next.
        auto forBlock = [&](auto&& f) {
            if (atCaret)
                return;
            for (int p = pa; p <= pb; ++p) {
                const int from = p == pa ? ia : 0;
                const int to = p == pb ? ib : int(ref[size_t(p)].chars.size());
                for (int i = from; i < to; ++i)
                    f(ref[size_t(p)].chars[size_t(i)]);
            }
        };
        auto forParagraphs = [&](auto&& f) {
            for (int p = pa; p <= pb; ++p)
                f(ref[size_t(p)]);
        };
        const int kind = pick(11);
        if (kind == 0) {
            static constexpr uint16_t kBits[] = {0x8000, 0x4000, 0x2000};
            const uint16_t bit = kBits[pick(3)];
            const bool on = pick(2);
            Op()->ToggleCharStyle(on ? bit : uint16_t(bit | 3));
            forBlock([&](RefChar& c) { c.style = on ? uint16_t(c.style | bit) : uint16_t(c.style & ~bit); });
            if (atCaret) {
                EXPECT_EQ((Caret()->GetInputAttr().GetStyle() & bit) != 0, on) << "step " << step;
            }
        } else if (kind == 1) {
            const uint32_t colour = uint32_t(pick(4)) * 0x102030u;
            Op()->SetTextColor(colour, false, true);
            forBlock([&](RefChar& c) { c.colour = colour; });
            if (atCaret) {
                EXPECT_EQ(Caret()->GetInputAttr().GetTextColor(), colour) << "step " << step;
            }
        } else if (kind == 2) {
            static constexpr int kRatios[] = {0, 80, 120, 150};
            const int r = kRatios[pick(4)];
            Op()->SetCharWidthRatio(r, 0);
            forBlock([&](RefChar& c) { c.ratio = uint8_t(r); });
        } else if (kind == 3) {
            // Up while the block stays small, so lines do not multiply without end.
            uint16_t largest = 0;
            forBlock([&](RefChar& c) { largest = std::max(largest, c.size); });
            const bool up = pick(2) && largest < 400;
            const uint16_t typed = Caret()->GetInputAttr().GetHangulSize();
            Op()->SetFontSize(0, 0, up ? 1 : 2);
            forBlock([&](RefChar& c) { c.size = StepSize(c.size, up); });
            if (atCaret) {
                EXPECT_EQ(Caret()->GetInputAttr().GetHangulSize(), StepSize(typed, up)) << "step " << step;
            }
        } else if (kind == 4) {
            const uint16_t position = uint16_t(pick(3));
            Op()->SetScriptPosition(position);
            forBlock([&](RefChar& c) { c.style = uint16_t((c.style & ~3) | position); });
        } else if (kind == 5) {
            const int code = pick(4);
            Op()->SetParagraphAlignment(code);
            forParagraphs([&](RefPara& r) { r.alignment = code; });
        } else if (kind == 6) {
            const bool up = pick(2);
            Op()->SetParagraphSpaceAfter(0, up ? 1 : 2);
            forParagraphs([&](RefPara& r) {
                r.spaceAfter = uint16_t(up ? r.spaceAfter + 20 : r.spaceAfter > 19 ? std::max(0, r.spaceAfter - 20) : r.spaceAfter);
            });
        } else if (kind == 7) {
            const bool up = pick(2);
            Op()->SetLineSpacing(0, 0, up ? 1 : 2);
            forParagraphs([&](RefPara& r) {
                const int unit = r.lineMode == 1 ? 5 : 20, top = r.lineMode == 1 ? 500 : 5000;
                r.lineSpacing = up ? std::min(top, r.lineSpacing + unit) : std::max(0, r.lineSpacing - unit);
            });
        } else if (kind == 8) {
            std::array<uint8_t, 24> border{};
            border[0] = uint8_t(pick(3));
            Op()->SetParagraphBorder(border);
            forParagraphs([&](RefPara& r) { r.border = border[0]; });
        } else if (kind == 9) {
            Op()->ApplyOutline(*numbering, 0, 0, 0, 0, 0, 0, 1);
            forParagraphs([](RefPara& r) { r.numbered = true; });
        } else {
            Op()->DeleteOutline();
            forParagraphs([](RefPara& r) { r.numbered = false; });
        }
        ASSERT_NO_FATAL_FAILURE(Compare(ref, step));
        if ((step + 1) % kStretch == 0 || step + 1 == steps) {
            SCOPED_TRACE(testing::Message() << "stretch ending at step " << step);
            const formattest::Streams stretchEnd = Save();
            const int n = Undo().GetUndoCount() - stretchCount;
            ASSERT_LE(n, 512);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(Undo().Undo(Op()), 1) << i;
            formattest::Streams a = Save(), b = stretchStart;
            a.erase(QStringLiteral("Attribute"));
            b.erase(QStringLiteral("Attribute"));
            ASSERT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(Undo().Redo(Op()), 1) << i;
            ASSERT_TRUE(Save() == stretchEnd) << formattest::Differences(Save(), stretchEnd).toStdString();
            ASSERT_NO_FATAL_FAILURE(Compare(ref, step));
            stretchStart = stretchEnd;
            stretchCount = Undo().GetUndoCount();
        }
    }
    EXPECT_GT(caretSteps, steps / 8);
    // The end state, kept in a file for the reopening below.
    const QString lines = LineDump();
    const QString path = m_dir.filePath(QStringLiteral("model.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(path));
    // Undo of everything gives the start back.
    int undone = 0;
    while (Undo().CanUndo() && undone < 100000) {
        ASSERT_EQ(Undo().Undo(Op()), 1) << undone;
        ++undone;
    }
    formattest::Streams a = Save(), b = s0;
    a.erase(QStringLiteral("Attribute"));
    b.erase(QStringLiteral("Attribute"));
    EXPECT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
    // Reopening the end keeps every line where it was, and every number.
    doc->m_undoManager = own;
    doc = std::make_unique<CZelDoc>();
    restore.doc = doc.get();
    restore.own = doc->m_undoManager;
    ASSERT_TRUE(doc->LoadFromCompoundFile(path));
    EXPECT_EQ(LineDump(), lines);
    ASSERT_NO_FATAL_FAILURE(Compare(ref, steps + 1));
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
        // Two lines each: 5,000 paragraphs fill more than 200 pages.
        for (int i = 0; i < 5000; ++i)
            m_texts << QStringLiteral("Paragraph %1: the quick brown fox jumps over the lazy dog again, and once more the "
                                      "quick brown fox jumps over the lazy dog.")
                           .arg(i);
    }
};

TEST_F(FormatBench, BoldAndColourOverEverythingThenNumbering)
{
    if (!BenchEnabled())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    std::printf("body pages: %d\n", doc->GetBodyPageCount());
    EXPECT_GE(doc->GetBodyPageCount(), 200);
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
