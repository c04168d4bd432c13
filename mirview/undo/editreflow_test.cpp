// Edits at the caret next to a line break leave the lines as a fresh layout of the same text
// gives them (the layout that undo and redo make, and the next opening of the saved file):
// typing at the start of a line that continues a paragraph, deleting there, and Backspace or
// Delete joining two paragraphs. Each case runs through the keyboard's road at the start of every
// continued line of the first paragraphs, is compared with the whole body laid out afresh, and is
// undone before the next.
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "undo/undo_testdoc.h"
#include "undo/undotext.h"

namespace {

using undotest::NextLine;

constexpr uint32_t kVkDelete = 0x2E;

class EditReflowTest : public undotest::UndoDocTest {
public:
    EditReflowTest()
    {
        m_plain = true;
        m_paragraphs = 4;
    }
    void SetUp() override
    {
        UndoDocTest::SetUp();
        if (HasFatalFailure())
            return;
        Op()->m_mouseMode = 1;
        Caret().SetOwner(Op(), false);
        Caret().SetPosition(Body()->GetFirstLine(), 0, TCCaret::kText);
    }

    TCCaret& Caret() const { return *doc->m_caret; }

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

    // The lines that continue a paragraph (not a paragraph's first line).
    std::vector<int> ContinuedLines() const
    {
        std::vector<int> out;
        int n = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l), ++n)
            if (!l->IsParagraphFirst())
                out.push_back(n);
        return out;
    }
    TCLine* LineAt(int n) const
    {
        TCLine* l = Body()->GetFirstLine();
        while (l && n-- > 0)
            l = NextLine(l);
        return l;
    }
    TCLine* LastLine() const
    {
        TCLine* last = Body()->GetFirstLine();
        for (TCLine* l = last; l; l = NextLine(l))
            last = l;
        return last;
    }

    // The body as the edit left it, then laid out afresh from its first line; the document is
    // left in the fresh layout.
    void ExpectFreshLayout(const std::string& what)
    {
        const QString edited = Dump();
        Relayout(Body()->GetFirstLine(), LastLine());
        const QString fresh = Dump();
        EXPECT_TRUE(edited == fresh) << what << "\nas edited:\n" << edited.toStdString() << "laid out afresh:\n"
                                     << fresh.toStdString();
    }
};

TEST_F(EditReflowTest, EditsBesideALineBreakGiveTheLinesOfAFreshLayout)
{
    const QString opened = Dump();
    struct Case {
        const char* name;
        int lineOffset; // the caret at index 0 of the continued line, or of the line after it
        std::function<void(EditReflowTest&)> edit;
    };
    const std::vector<Case> cases = {
        // A syllable fits where the line's first word did not.
        {"a syllable typed at a continued line's start", 0, [](EditReflowTest& t) { t.Char(u'가'); }},
        {"a letter typed at a continued line's start", 0, [](EditReflowTest& t) { t.Char(u'a'); }},
        {"a full stop typed at a continued line's start", 0, [](EditReflowTest& t) { t.Char(u'.'); }},
        {"Delete at a continued line's start", 0, [](EditReflowTest& t) { t.Key(kVkDelete); }},
        {"Backspace at a continued line's start", 0, [](EditReflowTest& t) { t.Char(8); }},
        // The line after a continued line may open the next paragraph: Backspace joins them.
        {"Backspace at the start of the line after", 1, [](EditReflowTest& t) { t.Char(8); }},
        {"Delete at the end of the line before the line after", 1,
         [](EditReflowTest& t) {
             TCLine* prev = t.Caret().m_line->GetOwner()->GetPrevLine(t.Caret().m_line);
             t.Caret().SetPosition(prev, prev->GetCharCount() - 1, TCCaret::kText);
             t.Key(kVkDelete);
         }},
    };
    const std::vector<int> lines = ContinuedLines();
    ASSERT_GE(lines.size(), 3u) << "the paragraphs no longer wrap";
    int movedUp = 0;
    for (const Case& c : cases) {
        for (int n : lines) {
            const std::string what = std::string(c.name) + " (line " + std::to_string(n + c.lineOffset) + ")";
            SCOPED_TRACE(what);
            TCLine* line = LineAt(n + c.lineOffset);
            if (!line)
                continue;
            TCLine* before = line->GetOwner()->GetPrevLine(line);
            const int beforeCount = before ? before->GetCharCount() : 0;
            const int entries = Undo().GetUndoCount();
            Caret().SetPosition(line, 0, TCCaret::kText);
            c.edit(*this);
            ASSERT_GT(Undo().GetUndoCount(), entries) << "the edit did nothing";
            // The syllable went to the end of the line before: the case that shows the fault.
            if (&c == &cases[0] && before && before->GetCharCount() > beforeCount
                && before->GetCharNode(uint16_t(beforeCount))->value == u'가')
                ++movedUp;
            ExpectFreshLayout(what);
            while (Undo().GetUndoCount() > entries)
                ASSERT_EQ(Undo().Undo(Op()), 1);
            ASSERT_EQ(Dump().toStdString(), opened.toStdString()) << "undo did not give the opened layout back";
        }
    }
    EXPECT_GT(movedUp, 0) << "no line of the fixture lets a typed syllable move up";
}

} // namespace

// A block typed over that takes whole lines with it: the lines after the block move up to where a
// fresh layout puts them, whether the block ends at a line's start, just before a paragraph mark
// that the first line then pulls in, or takes the end line whole.
TEST_F(EditReflowTest, TypingOverABlockOfWholeLinesMovesTheLinesAfterIt)
{
    const QString opened = Dump();
    TCLine* from = Paragraph(0);
    TCLine* target = Paragraph(2);
    ASSERT_TRUE(from && target);
    ASSERT_FALSE(from->IsParagraphLast()) << "the first paragraph no longer wraps";
    TCLine* targetLast = target->GetParagraphLastLine();
    ASSERT_NE(targetLast, target) << "the third paragraph no longer wraps";
    const int lastCount = targetLast->GetCharCount();
    // The mark left after the block is larger than the text, so the line it is pulled into grows.
    TCCharNode* mark = targetLast->GetCharNode(uint16_t(lastCount - 1));
    TCTextAtt large = doc->GetTextAttArray()->GetAtOrDefault(mark->attr);
    large.SetHangulSize(uint16_t(large.GetHangulSize() * 2));
    large.SetLatinSize(uint16_t(large.GetLatinSize() * 2));
    mark->attr = doc->GetTextAttArray()->FindOrAdd(large);
    Relayout(target);
    struct End {
        const char* name;
        int line; // 0: the third paragraph's first line, 1: its last line
        int index;
    };
    const End ends[] = {
        {"at the start of a paragraph's first line", 0, 0},
        {"just before a paragraph mark", 1, lastCount - 1},
        {"after a paragraph mark, taking its line whole", 1, lastCount},
    };
    for (const End& end : ends) {
        for (char16_t typed : {u'x', u'\r'}) {
            const std::string what = std::string(end.name) + (typed == u'x' ? ", a letter typed" : ", Enter typed");
            SCOPED_TRACE(what);
            TCLine* a = Paragraph(0);
            TCLine* b = end.line == 0 ? Paragraph(2) : Paragraph(2)->GetParagraphLastLine();
            const int entries = Undo().GetUndoCount();
            Caret().SetSelection(a, 5, b, end.index);
            Caret().m_mode = TCCaret::kBlock;
            Char(typed);
            ASSERT_GT(Undo().GetUndoCount(), entries) << "the edit did nothing";
            ExpectFreshLayout(what);
            while (Undo().GetUndoCount() > entries)
                ASSERT_EQ(Undo().Undo(Op()), 1);
            ASSERT_EQ(Dump().toStdString(), opened.toStdString()) << "undo did not give the opened layout back";
        }
    }
}

// A cut that starts a continued line and runs into the next paragraph joins that paragraph onto
// the lines before the cut: redone, it is laid out from their start as the first time.
TEST_F(EditReflowTest, ARedoneCutFromAContinuedLineIntoTheNextParagraphJoinsTheLinesBefore)
{
    TCLine* first = Paragraph(0);
    ASSERT_FALSE(first->IsParagraphLast()) << "the first paragraph no longer wraps";
    TCLine* a = NextLine(first);
    TCLine* b = Paragraph(1);
    auto record = std::make_unique<TCUndoTextRangeRecord>();
    ASSERT_TRUE(Undo().SaveTextRange(doc.get(), a, b, 0, 5, record.get()));
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    ASSERT_EQ(Undo().PushAction(8225, pushed), 1);
    Relayout(first, first);
    ExpectFreshLayout("cut");
    const QString cut = Dump();
    ASSERT_EQ(Undo().Undo(Op()), 1);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(Dump().toStdString(), cut.toStdString());
}

// A line the layout removes once it is empty is let go by every hold the caret keeps on it, also
// the anchor a text caret remembers from an earlier block and the marked line: a later walk over
// them (deleting pages after the text) must not meet a line that is gone.
TEST_F(EditReflowTest, ALineThatLeavesTheTextLeavesNoHoldOfTheCaretOnIt)
{
    // A line of the first paragraph that an edit emptied.
    TCLine* first = Paragraph(0);
    ASSERT_FALSE(first->IsParagraphLast()) << "the first paragraph no longer wraps";
    auto* gone = new TCLine(*first);
    gone->SetNodes(std::make_unique<TCCharNodeArray>(10));
    gone->SetFlagByte(0, 0);
    first->GetOwner()->InsertAfter(first->GetParagraphLastLine(), gone);
    Caret().SetPosition(first, 0, TCCaret::kText);
    Caret().m_anchorLine = gone;
    Caret().m_markLine = gone;
    Caret().m_finalLines[1] = gone;
    Relayout(first, first);
    std::set<const TCLine*> lines;
    for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l))
        lines.insert(l);
    ASSERT_FALSE(lines.count(gone)) << "the empty line stayed";
    for (const TCLine* held : {Caret().m_line, Caret().m_anchorLine, Caret().m_markLine, Caret().m_finalLines[0],
                               Caret().m_finalLines[1]})
        EXPECT_TRUE(!held || lines.count(held)) << "the caret holds a line that is gone";
}

// Delete twice at the end of a one-letter paragraph before an empty one: each time the short
// paragraph takes the next one's attribute, and the two deletions make one step. Redone, the
// letter's paragraph ends with the attribute the second deletion gave it.
TEST_F(EditReflowTest, RedoneDeletionsOfTwoBreaksGiveTheJoinedParagraphItsAttribute)
{
    Caret().SetPosition(Body()->GetFirstLine(), 0, TCCaret::kText);
    Char(u'x');
    Char(u'\r');
    Char(u'\r');
    // The old first paragraph, third now, gets an attribute of its own.
    Op()->SetParagraphAlignment(2);
    TCLine* third = Paragraph(2);
    ASSERT_NE(third, nullptr);
    const uint16_t own = third->GetParaAttIndex();
    ASSERT_NE(Paragraph(0)->GetParaAttIndex(), own);
    Caret().SetPosition(Paragraph(0), 1, TCCaret::kText);
    const int entries = Undo().GetUndoCount();
    Key(kVkDelete);
    Key(kVkDelete);
    ASSERT_EQ(Undo().GetUndoCount(), entries + 1) << "the deletions are not one step";
    ASSERT_EQ(Paragraph(0)->GetParaAttIndex(), own);
    const QString deleted = Dump();
    ASSERT_EQ(Undo().Undo(Op()), 1);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(Dump().toStdString(), deleted.toStdString());
}
