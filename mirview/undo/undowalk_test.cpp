// Random walks of edits through the caret and the editing engine, as the keyboard makes them:
// typed characters, Enter, Delete and Backspace anywhere (across paragraph breaks too), moves,
// blocks extended by the block keys and then deleted or typed over, bold, sizes and alignment
// over the caret or a block; with them the record families no key reaches (a cut range, inserted
// lines, changed character codes). After every step the text is compared with a plain model.
// Undoing step by step gives every earlier state's text and attributes back (node values,
// character and paragraph attributes), undoing everything the first saved bytes, redoing
// everything the last, with the same checks on the way.
//
// Every run takes fresh seeds and prints them; MIR_UNDO_SEED repeats one, MIR_UNDO_SEEDS sets how
// many a run takes (default 20), MIR_UNDO_STEPS how long each walk is (default 300: long walks reach
// the states where pages come and go).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/charedit.h"
#include "editing/editstate.h"
#include "editing/linesplice.h"
#include "layout/navigation.h"
#include "model/paraatt.h"
#include "undo/undo_p.h"
#include "undo/undo_testdoc.h"
#include "undo/undoinplace.h"
#include "undo/undotext.h"

using namespace undotest;

namespace {

constexpr uint32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkHome = 0x24, kVkEnd = 0x23,
                   kVkDelete = 0x2E;

// One node as undo must give it back: its value, character attribute and its line's paragraph
// attribute.
struct Node {
    uint32_t value;
    uint16_t attr;
    uint16_t para;
    bool operator==(const Node&) const = default;
};
using Snapshot = std::vector<Node>;

// Where two snapshots part, for a readable failure.
std::string FirstDifference(const Snapshot& a, const Snapshot& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "none";
    auto show = [i](const Snapshot& s) {
        if (i >= s.size())
            return std::string("(end)");
        return "char " + std::to_string(s[i].value & 0xFFFF) + " attr " + std::to_string(s[i].attr) + " para "
               + std::to_string(s[i].para);
    };
    return "node " + std::to_string(i) + ": " + show(a) + " against " + show(b);
}

// The lines of two dumps that differ.
std::string LineDifferences(const QString& now, const QString& wanted)
{
    const QStringList a = now.split(QLatin1Char('\n')), b = wanted.split(QLatin1Char('\n'));
    QString out;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QString(), y = i < b.size() ? b[i] : QString();
        if (x != y)
            out += QStringLiteral("line %1\n  is     %2\n  wanted %3\n").arg(i).arg(x, y);
    }
    return out.toStdString();
}

Streams WithoutAttributes(Streams s)
{
    s.erase(QStringLiteral("Attribute"));
    return s;
}

class UndoWalk : public UndoDocTest {
protected:
    UndoWalk()
    {
        m_plain = true;
        m_paragraphs = 8;
    }
    void SetUp() override
    {
        UndoDocTest::SetUp();
        Op()->m_mouseMode = 1;
        Caret().SetOwner(Op(), false);
        Caret().SetPosition(GetDocumentFirstLine(doc.get()), 0, TCCaret::kText);
    }

    TCCaret& Caret() const { return *doc->m_caret; }

    Snapshot Nodes() const
    {
        Snapshot out;
        for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                out.push_back({l->GetCharNode(uint16_t(i))->value, l->GetCharNode(uint16_t(i))->attr,
                               l->GetParaAttIndex()});
        return out;
    }
    QString Text() const
    {
        QString out;
        for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                out += QChar(char16_t(l->GetCharNode(uint16_t(i))->value));
        return out;
    }
    // The text offset of a place, and the place of an offset (the start of a line rather than
    // the end of the one before it).
    int OffsetOf(const TCLine* line, int index) const
    {
        int n = 0;
        for (TCLine* l = GetDocumentFirstLine(doc.get()); l; l = NextLine(l)) {
            if (l == line)
                return n + index;
            n += l->GetCharCount();
        }
        return -1;
    }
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

    // The keyboard's road: characters and keys through the operation object, as the view hands
    // them on.
    void Char(uint32_t c)
    {
        TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
        Op()->OnChar(c, 1);
    }
    void Key(uint32_t vk)
    {
        TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
        Op()->OnKeyDown(vk, 1);
    }
    void Extend(uint32_t vk)
    {
        Op()->m_caretKeyFlag = 1;
        Key(vk);
        Op()->m_caretKeyFlag = 0;
    }

    // The block's ends as offsets, in text order; false without a block.
    bool Block(int& from, int& to) const
    {
        if (Caret().m_mode != TCCaret::kBlock)
            return false;
        from = OffsetOf(Caret().m_anchorLine, Caret().m_anchorIndex);
        to = OffsetOf(Caret().m_line, Caret().m_index);
        if (from > to)
            std::swap(from, to);
        return true;
    }

    // One step of the kind, on the document and on the model.
    void Step(int kind)
    {
        const int caretAt = OffsetOf(Caret().m_line, Caret().m_index);
        const int last = int(m_model.size()) - 1; // the text's last paragraph end stays
        int from = 0, to = 0;
        // A block whose ends met is deleted as nothing; typed over, it is a caret.
        const bool inBlock = Block(from, to);
        const bool block = inBlock && from < to;
        switch (kind) {
        case 0:   // a typed character, over the block when there is one
        case 1: { // Enter
            const char16_t c = kind == 1 ? u'\r' : u"abXY 가나文1."[Random(0, 9)];
            Char(c);
            const QChar typed = kind == 1 ? QChar(10) : QChar(c);
            if (block)
                m_model.replace(from, to - from, typed);
            else
                m_model.insert(caretAt, typed);
            return;
        }
        case 2: // Backspace
            Char(8);
            if (inBlock)
                m_model.remove(from, to - from);
            else if (caretAt > 0)
                m_model.remove(caretAt - 1, 1);
            return;
        case 3: // Delete
            Key(kVkDelete);
            if (inBlock)
                m_model.remove(from, to - from);
            else if (caretAt < last)
                m_model.remove(caretAt, 1);
            return;
        case 4: { // a move
            static const uint32_t keys[] = {kVkLeft, kVkRight, kVkUp, kVkDown, kVkHome, kVkEnd};
            Key(keys[Random(0, 5)]);
            return;
        }
        case 5: // a click somewhere in the text
            Click();
            return;
        case 6: { // a block extended by a few keys
            static const uint32_t keys[] = {kVkLeft, kVkRight, kVkUp, kVkDown};
            for (int k = Random(1, 5); k > 0; --k)
                Extend(keys[Random(0, 3)]);
            return;
        }
        case 7: // bold on or off
            Op()->ToggleCharStyle(Random(0, 1) ? 0x8000 : 0x8003);
            return;
        case 8: { // a size: the lines break elsewhere
            static const int sizes[] = {200, 240, 300};
            Op()->SetFontSize(sizes[Random(0, 2)], 0, 0);
            return;
        }
        case 9: // the paragraphs' alignment
            Op()->SetParagraphAlignment(Random(0, 3));
            return;
        default:
            LowLevelStep(kind);
            Click();
            return;
        }
    }

    // The caret at a place of the text, as a click puts it.
    void Click()
    {
        TCLine* line = nullptr;
        int index = 0;
        if (Locate(Random(0, int(m_model.size()) - 1), line, index))
            Caret().SetPosition(line, index, TCCaret::kText);
    }

    // The record families no key reaches: a cut range (8225), inserted lines (8229), changed
    // character codes (8548), each laid out afresh from its paragraph's start.
    void LowLevelStep(int kind)
    {
        Caret().ClearMode();
        const int last = int(m_model.size()) - 1;
        if (last < 2)
            return;
        if (kind == 10) {
            const int from = Random(0, last - 1);
            const int to = std::min(last, from + Random(1, 25));
            TCLine *a = nullptr, *b = nullptr;
            int ai = 0, bi = 0;
            if (!Locate(from, a, ai) || !Locate(to, b, bi))
                return;
            TCLine* before = a->GetOwner()->GetPrevLine(a);
            auto record = std::make_unique<TCUndoTextRangeRecord>();
            ASSERT_TRUE(Undo().SaveTextRange(doc.get(), a, b, ai, bi, record.get()));
            std::unique_ptr<TCUndoRecord> pushed = std::move(record);
            EXPECT_EQ(Undo().PushAction(8225, pushed), 1);
            m_model.remove(from, to - from);
            TCLine* l = nullptr;
            int i = 0;
            if (Locate(from, l, i))
                Relayout(before ? before : l, l);
        } else if (kind == 11) {
            const int at = Random(0, last);
            TCLine* line = nullptr;
            int index = 0;
            if (!Locate(at, line, index))
                return;
            const uint16_t attr = line->GetCharNode(uint16_t(index))->attr;
            const QString text = Random(0, 1) ? QStringLiteral("new 줄\n") : QStringLiteral("piece");
            auto record = std::make_unique<TCUndoTextRangeRecord>();
            ASSERT_NE(record->m_startKey.Set(doc.get(), line->GetFrame(), line, index), 0);
            TCLineList lines;
            auto* l = new TCLine(*line);
            l->SetNodes(std::make_unique<TCCharNodeArray>(10));
            l->GetNodes()->InsertText(text, attr, 0);
            lines.AddTail(l);
            TCLine* end = nullptr;
            int endIndex = 0;
            ASSERT_EQ(SpliceLines(doc.get(), line, index, &lines, false, end, endIndex), 1);
            m_model.insert(at, text);
            Relayout(end != line && index == 0 ? l : line, end);
            TCLine* e = nullptr;
            ASSERT_NE(record->m_startKey.Resolve(doc.get(), e, endIndex, false), 0);
            ASSERT_TRUE(undo_p::Advance(e, endIndex, int(text.size())));
            ASSERT_NE(record->m_endKey.Set(doc.get(), e->GetFrame(), e, endIndex), 0);
            std::unique_ptr<TCUndoRecord> pushed = std::move(record);
            EXPECT_EQ(Undo().PushAction(8229, pushed), 1);
        } else {
            const int from = Random(0, last - 1);
            const int to = std::min(last, from + Random(1, 30));
            TCLine *a = nullptr, *b = nullptr;
            int ai = 0, bi = 0;
            if (!Locate(from, a, ai) || !Locate(to, b, bi))
                return;
            std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateCharValuesRecord(doc.get(), a, b, ai, bi));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(Undo().PushAction(8548, record), 1);
            for (int k = from; k < to; ++k) {
                TCLine* l = nullptr;
                int i = 0;
                Locate(k, l, i);
                TCCharNode& n = l->GetNodes()->GetData()[i];
                if (n.kind == 0 && char16_t(n.value) != 10) {
                    const char16_t c = char16_t(n.value);
                    const char16_t swapped = c == 'a' ? 'A' : c == 'A' ? 'a' : c == 'X' ? 'x' : c;
                    n.value = (n.value & 0xFFFF0000u) | swapped;
                    m_model[k] = QChar(swapped);
                }
                SetLineRelayoutPending(l, true);
            }
            Relayout(a, b);
        }
    }

    // One walk of the seed: the steps, then undo all and redo all with the checks.
    void Walk(unsigned seed, int steps)
    {
        m_random.seed(seed);
        const Streams first = Save();
        const QString firstLines = Dump();
        m_model = Text();
        // The state after the last step that left n entries: what undoing back to n gives.
        std::map<int, Snapshot> states {{0, Nodes()}};
        std::map<int, QString> lines {{0, Dump()}};
        std::map<int, int> stepOf {{0, -1}};
        for (int step = 0; step < steps; ++step) {
            const int kind = Random(0, 12);
            const int entries = Undo().GetUndoCount();
            const int at = OffsetOf(Caret().m_line, Caret().m_index);
            int from = -1, to = -1;
            Block(from, to);
            const QString before = Dump();
            Step(kind);
            if (HasFatalFailure())
                return;
            ASSERT_EQ(Text().toStdString(), m_model.toStdString())
                << "step " << step << ", kind " << kind << " at " << at << " (block " << from << "-" << to << ")\n"
                << before.toStdString() << "\nafter\n" << Dump().toStdString();
            ASSERT_GE(Undo().GetUndoCount(), entries) << "step " << step << " kind " << kind << " cleared the history";
            states[Undo().GetUndoCount()] = Nodes();
            lines[Undo().GetUndoCount()] = Dump();
            stepOf[Undo().GetUndoCount()] = step;
        }
        const Streams lastBytes = Save();
        const QString lastLines = Dump();
        const Snapshot end = Nodes();
        int undone = 0;
        while (Undo().CanUndo()) {
            const uint32_t action = Undo().GetUndoTop()->m_action;
            ASSERT_EQ(Undo().Undo(Op()), 1) << "undo " << undone << " of action " << action;
            ++undone;
            if (const auto s = states.find(Undo().GetUndoCount()); s != states.end()) {
                ASSERT_TRUE(Nodes() == s->second)
                    << "back to " << s->first << " entries (after step " << stepOf[s->first] << ") by undoing " << action
                    << ": " << FirstDifference(Nodes(), s->second) << "\n" << LineDifferences(Dump(), lines[s->first]);
            }
        }
        const Streams back = Save();
        EXPECT_TRUE(WithoutAttributes(back) == WithoutAttributes(first))
            << "undo all: " << Differences(WithoutAttributes(back), WithoutAttributes(first)).toStdString() << "\n"
            << LineDifferences(Dump(), firstLines);
        while (Undo().CanRedo()) {
            const uint32_t action = Undo().GetRedoTop()->m_action;
            ASSERT_EQ(Undo().Redo(Op()), 1) << "redo of action " << action;
            if (const auto s = states.find(Undo().GetUndoCount()); s != states.end()) {
                ASSERT_TRUE(Nodes() == s->second) << "forward to " << s->first << " entries by redoing " << action << ": "
                                                  << FirstDifference(Nodes(), s->second);
            }
        }
        ASSERT_EQ(Text().toStdString(), m_model.toStdString());
        ASSERT_TRUE(Nodes() == end) << FirstDifference(Nodes(), end);
        const Streams again = Save();
        EXPECT_TRUE(again == lastBytes) << "redo all: " << Differences(again, lastBytes).toStdString() << "\n"
                                        << LineDifferences(Dump(), lastLines);
    }

    std::mt19937 m_random;
    QString m_model;
};

} // namespace

TEST_F(UndoWalk, EditsAtTheCaretUndoAndRedoToEveryStateAndTheSavedBytes)
{
    std::vector<unsigned> seeds;
    if (const char* fixed = std::getenv("MIR_UNDO_SEED")) {
        seeds.push_back(unsigned(std::strtoul(fixed, nullptr, 10)));
    } else {
        const char* count = std::getenv("MIR_UNDO_SEEDS");
        const int n = count ? std::max(1, std::atoi(count)) : 20;
        std::random_device device;
        for (int i = 0; i < n; ++i)
            seeds.push_back(device() % 100000u);
    }
    const char* length = std::getenv("MIR_UNDO_STEPS");
    const int steps = length ? std::max(1, std::atoi(length)) : 300;
    for (unsigned seed : seeds) {
        std::printf("undo walk seed %u (MIR_UNDO_SEED=%u repeats it)\n", seed, seed);
        std::fflush(stdout);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (MIR_UNDO_SEED repeats it)");
        // Each walk from the document as it was opened.
        SetUp();
        if (HasFatalFailure())
            return;
        Walk(seed, steps);
        if (HasFatalFailure())
            return;
    }
}
