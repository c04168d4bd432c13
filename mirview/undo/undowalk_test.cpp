// A seeded random walk of mixed edits, each recorded for undo and checked against a plain model of
// the text (node values and attribute indexes); undoing everything gives the first saved bytes
// back and redoing everything the last. The seed is printed on failure; MIR_UNDO_SEED picks another.
#include <cstdlib>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "editing/charedit.h"
#include "editing/linesplice.h"
#include "layout/navigation.h"
#include "model/paraatt.h"
#include "undo/undo_p.h"
#include "undo/undo_testdoc.h"
#include "undo/undoinplace.h"
#include "undo/undotext.h"

using namespace undotest;

namespace {

struct Node {
    uint32_t value;
    uint16_t attr;
    bool operator==(const Node&) const = default;
};

class UndoWalk : public UndoDocTest {
protected:
    UndoWalk()
    {
        m_plain = true;
        m_paragraphs = 8;
    }

    std::vector<Node> Text() const
    {
        std::vector<Node> out;
        for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                out.push_back({l->GetCharNode(uint16_t(i))->value, l->GetCharNode(uint16_t(i))->attr});
        return out;
    }

    // The line and index of a character offset (the start of a line rather than the end of the
    // one before it).
    bool Locate(int offset, TCLine*& line, int& index) const
    {
        for (line = GetDocumentFirstLine(doc.get()); line; line = NextLine(line)) {
            if (offset < line->GetCharCount()) {
                index = offset;
                return true;
            }
            offset -= line->GetCharCount();
        }
        return false;
    }

    int Random(int from, int to) { return to <= from ? from : std::uniform_int_distribution<int>(from, to)(m_random); }
    bool IsBreak(int offset) const { return m_model[size_t(offset)].value == 10; }
    int Size() const { return int(m_model.size()); }

    // One edit of the kind, recorded and laid out, and the same on the model; false when it could
    // not be placed (nothing changed).
    bool Edit(int kind)
    {
        TCLine* line = nullptr;
        int index = 0;
        const int last = Size() - 1; // the text's last paragraph end stays
        if (last < 2 && kind != 0 && kind != 4)
            return false;
        switch (kind) {
        case 0: { // typing, one to three keystrokes in a row
            const int at = Random(0, last);
            const int n = Random(1, 3);
            for (int k = 0; k < n; ++k) {
                if (!Locate(at + k, line, index))
                    return k > 0;
                const char16_t c = u"abXY가나文"[Random(0, 6)];
                const uint16_t attr = line->GetCharNode(uint16_t(index))->attr;
                EXPECT_EQ(InsertCharNode(doc.get(), line, index, MakeCharNode(c, attr, 0), kUndoRecord), 1);
                m_model.insert(m_model.begin() + at + k, Node {c, attr});
                Relayout(line);
            }
            return true;
        }
        case 1:   // Delete
        case 2: { // Backspace
            const bool forward = kind == 1;
            int at = Random(forward ? 0 : 1, forward ? last - 1 : last);
            for (int k = Random(1, 3); k > 0; --k) {
                const int target = forward ? at : at - 1;
                if (target < 0 || target >= last || IsBreak(target) || !Locate(target, line, index))
                    break;
                EXPECT_EQ(DeleteChars(doc.get(), line, index, 1, forward ? 1 : 0, kUndoRecord), 1);
                m_model.erase(m_model.begin() + target);
                Relayout(line);
                if (!forward)
                    --at;
            }
            return true;
        }
        case 3: { // cut a range
            const int from = Random(0, last - 1);
            const int to = std::min(last, from + Random(1, 25));
            TCLine *a = nullptr, *b = nullptr;
            int ai = 0, bi = 0;
            if (!Locate(from, a, ai) || !Locate(to, b, bi))
                return false;
            TCLine* before = a->GetOwner()->GetPrevLine(a);
            auto record = std::make_unique<TCUndoTextRangeRecord>();
            if (!Undo().SaveTextRange(doc.get(), a, b, ai, bi, record.get()))
                return false;
            std::unique_ptr<TCUndoRecord> pushed = std::move(record);
            EXPECT_EQ(Undo().PushAction(8225, pushed), 1);
            m_model.erase(m_model.begin() + from, m_model.begin() + to);
            TCLine* l = nullptr;
            int i = 0;
            if (Locate(from, l, i))
                Relayout(before ? before : l, l);
            return true;
        }
        case 4: { // insert lines
            const int at = Random(0, last);
            if (!Locate(at, line, index))
                return false;
            const uint16_t attr = line->GetCharNode(uint16_t(index))->attr;
            const QString text = Random(0, 1) ? QStringLiteral("new 줄\n") : QStringLiteral("piece");
            auto record = std::make_unique<TCUndoTextRangeRecord>();
            if (!record->m_startKey.Set(doc.get(), line->GetFrame(), line, index))
                return false;
            TCLineList lines;
            auto* l = new TCLine(*line);
            l->SetNodes(std::make_unique<TCCharNodeArray>(10));
            l->GetNodes()->InsertText(text, attr, 0);
            lines.AddTail(l);
            TCLine* end = nullptr;
            int endIndex = 0;
            EXPECT_EQ(SpliceLines(doc.get(), line, index, &lines, false, end, endIndex), 1);
            for (int k = 0; k < text.size(); ++k)
                m_model.insert(m_model.begin() + at + k, Node {text[k].unicode(), attr});
            // As the caret's insertion does: from the first new line when it went in front.
            Relayout(end != line && index == 0 ? l : line, end);
            TCLine* e = nullptr;
            EXPECT_NE(record->m_startKey.Resolve(doc.get(), e, endIndex, false), 0);
            EXPECT_TRUE(undo_p::Advance(e, endIndex, int(text.size())));
            EXPECT_NE(record->m_endKey.Set(doc.get(), e->GetFrame(), e, endIndex), 0);
            std::unique_ptr<TCUndoRecord> pushed = std::move(record);
            EXPECT_EQ(Undo().PushAction(8229, pushed), 1);
            return true;
        }
        case 5:   // character attributes
        case 6: { // character codes
            const int from = Random(0, last - 1);
            const int to = std::min(last, from + Random(1, 30));
            TCLine *a = nullptr, *b = nullptr;
            int ai = 0, bi = 0;
            if (!Locate(from, a, ai) || !Locate(to, b, bi))
                return false;
            std::unique_ptr<TCUndoRecord> record(kind == 5
                    ? TCUndoManager::CreateTwoPositionRecord(doc.get(), a, b, ai, bi, 1)
                    : TCUndoManager::CreateCharValuesRecord(doc.get(), a, b, ai, bi));
            EXPECT_NE(record, nullptr);
            if (!record)
                return false;
            EXPECT_EQ(Undo().PushAction(kind == 5 ? 8478 : 8548, record), 1);
            for (int k = from; k < to; ++k) {
                TCLine* l = nullptr;
                int i = 0;
                Locate(k, l, i);
                TCCharNode& n = l->GetNodes()->GetData()[i];
                if (kind == 5) {
                    n.attr = n.attr == m_alt ? m_base : m_alt;
                    m_model[size_t(k)].attr = n.attr;
                } else if (n.kind == 0 && n.value != 10) {
                    n.value = n.value == 'a' ? 'A' : n.value == 'A' ? 'a' : n.value == 'X' ? 'x' : n.value;
                    m_model[size_t(k)].value = n.value;
                }
                SetLineRelayoutPending(l, true);
            }
            Relayout(a, b);
            return true;
        }
        case 7: { // paragraph attributes of one to three paragraphs
            const int at = Random(0, last);
            if (!Locate(at, line, index))
                return false;
            TCLine* first = line->GetParagraphFirstLine();
            TCLine* end = first;
            for (int p = Random(1, 3); end && NextLine(end);) {
                if (end->IsParagraphLast() && --p == 0)
                    break;
                end = NextLine(end);
            }
            std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateParagraphAttrRecord(doc.get(), first, end, 0,
                end->GetCharCount() - 1, 1, 0));
            EXPECT_NE(record, nullptr);
            if (!record)
                return false;
            EXPECT_EQ(Undo().PushAction(8479, record), 1);
            for (TCLine* l = first; l; l = NextLine(l)) {
                l->SetParaAttIndex(l->GetParaAttIndex() == m_altPara ? 0 : m_altPara);
                SetLineRelayoutPending(l, true);
                if (l == end)
                    break;
            }
            Relayout(first, end);
            return true;
        }
        default: { // a group of two edits
            const int previous = Undo().SetGroupMode(1, 0);
            Edit(Random(0, 7));
            Edit(Random(0, 7));
            Undo().SetGroupMode(previous, 0);
            return true;
        }
        }
    }

    std::mt19937 m_random;
    std::vector<Node> m_model;
    uint16_t m_base = 0, m_alt = 0, m_altPara = 0;
};

} // namespace

TEST_F(UndoWalk, ThreeHundredMixedEditsUndoAndRedoToTheSavedBytes)
{
    const char* fixed = std::getenv("MIR_UNDO_SEED");
    // A fixed seed by default: some walks meet lines the composer breaks two ways for the same
    // text (see the note), which is the layout's to settle, not undo's.
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : 20261217u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (MIR_UNDO_SEED repeats it)");
    m_random.seed(seed);

    m_base = GetDocumentFirstLine(doc.get())->GetCharNode(0)->attr;
    TCTextAtt bigger = doc->GetTextAttArray()->GetAtOrDefault(m_base);
    bigger.SetLatinSize(uint16_t(bigger.GetLatinSize() + 300));
    m_alt = doc->GetTextAttArray()->FindOrAdd(bigger);
    TCParaAtt centred = doc->GetParaAttArray()->GetAt(0);
    centred.SetAlignment(3);
    m_altPara = doc->GetParaAttArray()->FindOrAdd(centred);
    s0 = Save(); // the attribute tables keep what was added
    m_model = [this] {
        std::vector<Node> v;
        for (const auto& n : Text())
            v.push_back(n);
        return v;
    }();

    // The text after the last step that left n entries: what undoing back to n entries gives.
    std::map<int, std::vector<Node>> texts {{0, Text()}};
    std::map<int, int> stepOf {{0, -1}};
    for (int step = 0; step < 300; ++step) {
        const int kind = Random(0, 8);
        Edit(kind);
        ASSERT_TRUE(Text() == m_model) << "step " << step << ", kind " << kind;
        texts[Undo().GetUndoCount()] = Text();
        stepOf[Undo().GetUndoCount()] = step;
    }
    const Streams last = Save();
    int undone = 0;
    while (Undo().CanUndo()) {
        const uint32_t action = Undo().GetUndoTop()->m_action;
        ASSERT_EQ(Undo().Undo(Op()), 1) << "undo " << undone << " of action " << action;
        ++undone;
        const int count = Undo().GetUndoCount();
        if (texts.count(count)) {
            ASSERT_TRUE(Text() == texts[count]) << "text back to " << count << " entries (after step " << stepOf[count]
                                                << ") by undoing " << action;
        }
    }
    EXPECT_GT(undone, 100);
    Streams back = Save();
    EXPECT_TRUE(back == s0) << Differences(back, s0).toStdString();
    while (Undo().CanRedo())
        ASSERT_EQ(Undo().Redo(Op()), 1);
    ASSERT_TRUE(Text() == m_model);
    Streams again = Save();
    EXPECT_TRUE(again == last) << Differences(again, last).toStdString();
}
