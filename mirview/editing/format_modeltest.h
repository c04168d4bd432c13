// Seeded model test of the formatting operations: random character toggles, colours, width
// ratios, stepped sizes and script positions on random blocks and at the caret; alignments,
// spacing steps, borders, numbering and outline depth (plain and numbered) on random paragraphs;
// each step compared with a plain reference (attributes per character; paragraph fields, level,
// indents and counter-model number per paragraph); undo of each stretch of steps gives its start
// back and redo its end, undo of everything the start, and saving and reopening keeps the lines
// and numbers. MIR_SEED and MIR_STEPS change the runs; formatmodel*_test.cpp each make one run.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dialogs/bullet.h"
#include "editing/format_testdoc.h"
#include "editing/formatservices.h"

namespace formatmodeltest {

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
    int level = 0;
    int left = 0;
    int first = 0;
    // Derived from the paragraphs before it (Renumber): the counter of its own level and the
    // generated text without its separator.
    int number = 0;
    QString numberText;
};

constexpr uint16_t kModelStyleBits = 0xE003;

// The test's numbering (built-in style 11, language 1033): level L starts its number at 340 * L
// and its text at these indents; levels below the first repeat their parents' numbers.
constexpr int kTextIndent[9] = {340, 907, 1417, 1984, 2494, 3061, 3571, 4138, 4705};
constexpr int kDepthStep = 340;

// The counters of a numbered outline, from the paragraphs before each: a paragraph at a higher
// level restarts a level at 1, one at the same level continues it (its own level one on); with
// only deeper paragraphs before it, the nearest one's number text names the level's number.
inline void Renumber(std::vector<RefPara>& ref)
{
    for (size_t p = 0; p < ref.size(); ++p) {
        RefPara& r = ref[p];
        if (!r.numbered) {
            r.number = 0;
            r.numberText.clear();
            continue;
        }
        auto levelNumber = [&](int k) {
            for (size_t q = p; q-- > 0;) {
                if (!ref[q].numbered)
                    continue;
                if (ref[q].level < k)
                    return 1;
                if (ref[q].level == k)
                    return ref[q].number + (k == r.level ? 1 : 0);
            }
            for (size_t q = p; q-- > 0;) {
                if (!ref[q].numbered || ref[q].level <= k)
                    continue;
                const int v = ref[q].numberText.split(QLatin1Char('.')).value(k).toInt();
                return v > 0 ? v : 1;
            }
            return 1;
        };
        r.numberText.clear();
        for (int k = 0; k <= r.level; ++k) {
            const int n = levelNumber(k);
            if (k == r.level)
                r.number = n;
            r.numberText += QStringLiteral("%1.").arg(n);
        }
    }
}

// Font sizes step by whole points, never below one.
inline uint16_t StepSize(uint16_t v, bool up) { return uint16_t(up ? (v / 20 + 1) * 20 : v / 20 > 1 ? (v / 20 - 1) * 20 : 20); }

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
            ref[p].level = Paragraph(int(p))->GetOutlineLevel();
            ref[p].left = pa.GetLeftIndent();
            ref[p].first = pa.GetFirstIndent();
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
            EXPECT_EQ(l->GetOutlineLevel(), ref[p].level);
            EXPECT_EQ(pa.GetLeftIndent(), ref[p].left);
            EXPECT_EQ(pa.GetFirstIndent(), ref[p].first);
            const QString text = Text(int(p));
            if (ref[p].numbered) {
                EXPECT_TRUE(text.startsWith(QStringLiteral("[") + ref[p].numberText + QStringLiteral("\\t]")))
                    << text.toStdString() << " expected " << ref[p].numberText.toStdString();
                EXPECT_EQ(l->GetNumberingValue(), ref[p].number);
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

    // One run of random steps; the seed is MIR_SEED (35 unless set) plus the run's offset, so
    // the runs of the suite take consecutive seeds.
    void RunModel(unsigned offset);
};

inline void FormatModelTest::RunModel(unsigned offset)
{
    const unsigned seed = (std::getenv("MIR_SEED") ? unsigned(std::stoul(std::getenv("MIR_SEED"))) : 35u) + offset;
    std::printf("format model seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<RefPara> ref = ReadReference();
    auto numbering = std::make_unique<TCBullet>();
    numbering->BuildBuiltIn(11, 1033);
    // 250 steps a run keep each sanitizer run short inside the parallel suite (eight runs make
    // 2,000 steps); MIR_STEPS asks for more.
    const int steps = std::getenv("MIR_STEPS") ? std::max(1, std::atoi(std::getenv("MIR_STEPS"))) : 250;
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
    int depthSteps[2] = {}; // on plain and on numbered paragraphs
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
        // Numbering: a level of 1 or more with no indents is taken as level 0; the indents
        // follow the level.
        auto number = [](RefPara& r) {
            if (r.level >= 1 && r.left == 0 && r.first == 0)
                r.level = 0;
            r.left = kTextIndent[r.level];
            r.first = kDepthStep * r.level - kTextIndent[r.level];
            r.numbered = true;
        };
        const int kind = pick(13);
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
            forParagraphs(number);
        } else if (kind == 10) {
            Op()->DeleteOutline();
            forParagraphs([](RefPara& r) {
                if (!r.numbered)
                    return;
                // The hanging indent goes back into the left one.
                r.left = std::max(0, r.left + std::min(0, r.first));
                r.first = 0;
                r.numbered = false;
            });
        } else {
            const bool deeper = kind == 11;
            if (deeper)
                Op()->IncreaseBulletDepth(0, 1, nullptr);
            else
                Op()->DecreaseBulletDepth(0, 1, nullptr);
            bool numberedBlock = false;
            forParagraphs([&](RefPara& r) { numberedBlock = numberedBlock || r.numbered; });
            ++depthSteps[numberedBlock];
            if (numberedBlock) {
                // Every paragraph of the block moves a level, then numbering is put on them all again.
                bool changed = false;
                forParagraphs([&](RefPara& r) {
                    const int next = deeper ? std::min(8, r.level + 1) : std::max(0, r.level - 1);
                    changed = changed || next != r.level;
                    r.level = next;
                });
                if (changed)
                    forParagraphs(number);
            } else {
                forParagraphs([&](RefPara& r) {
                    if (deeper) {
                        if (r.level >= 8)
                            return;
                        ++r.level;
                        r.left += kDepthStep;
                    } else if (r.left != 0 || r.first != 0) {
                        if (r.level >= 1) {
                            --r.level;
                            r.left -= kDepthStep;
                        } else if (r.left > 0) {
                            r.left = 0;
                        }
                    }
                });
            }
        }
        Renumber(ref);
        ASSERT_NO_FATAL_FAILURE(Compare(ref, step));
        if ((step + 1) % kStretch == 0 || step + 1 == steps) {
            SCOPED_TRACE(testing::Message() << "stretch ending at step " << step);
            const formattest::Streams stretchEnd = Save();
            const int n = Undo().GetUndoCount() - stretchCount;
            ASSERT_LE(n, 512);
            for (int i = 0; i < n; ++i) {
                const uint32_t action = Undo().GetUndoTop() ? Undo().GetUndoTop()->m_action : 0;
                ASSERT_EQ(Undo().Undo(Op()), 1) << i << " action " << action;
            }
            formattest::Streams a = Save(), b = stretchStart;
            a.erase(QStringLiteral("Attribute"));
            b.erase(QStringLiteral("Attribute"));
            ASSERT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(Undo().Redo(Op()), 1) << i;
            // Replaying a level record passes through attributes the step itself never made
            // (numbering goes on before the saved indexes come back), and the tables keep what
            // was added: the other streams are compared whole, what the indexes name below.
            a = Save();
            b = stretchEnd;
            a.erase(QStringLiteral("Attribute"));
            b.erase(QStringLiteral("Attribute"));
            ASSERT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
            ASSERT_NO_FATAL_FAILURE(Compare(ref, step));
            stretchStart = stretchEnd;
            stretchCount = Undo().GetUndoCount();
        }
    }
    EXPECT_GT(caretSteps, steps / 8);
    if (steps >= 100) {
        EXPECT_GT(depthSteps[0], steps / 100);
        EXPECT_GT(depthSteps[1], steps / 100);
    }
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

} // namespace formatmodeltest
