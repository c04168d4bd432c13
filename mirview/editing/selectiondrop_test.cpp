// Drops of text that holds footnote references: a move into a text box is refused and a copy
// there allowed; a move within the body text renumbers the notes in their new order and undoes
// in one step.
#include "editing/selectiondrop.h"

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "caret/clipdata.h"
#include "caret/position.h"
#include "editing/charedit.h"
#include "editing/headerfooter.h"
#include "editing/inputservices.h"
#include "editing/notes.h"
#include "editing/notes_testdoc.h"
#include "layout/framecopies.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/frame.h"
#include "undo/undorecord.h"
#include "undo/undotext.h"

namespace {

class SelectionDropTest : public notetest::NoteDocTest {
protected:
    SelectionDropTest() : NoteDocTest(12) {}
    void SetUp() override
    {
        NoteDocTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallSelectionDropServices();
    }
    void TearDown() override
    {
        LineEditHooks() = m_lines;
        UndoServices() = m_undo;
        DropPosition().Clear();
        NoteDocTest::TearDown();
    }
    // The text of a line chain from the line on (characters only).
    static QString TextFrom(TCLine* line)
    {
        QString out;
        for (TCLine* l = line; l; l = notetest::Next(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 0 && n->value != 10)
                    out += QChar(char16_t(n->value));
            if (l->IsParagraphLast())
                break;
        }
        return out;
    }
    void Drop(TCLine* line, int index, bool copy)
    {
        DropPosition().Set(line, index);
        uint32_t keys = copy ? winmsg::MK_CONTROL : 0;
        DropSelection(*Op(), nullptr, keys, 1, nullptr);
    }

    std::remove_reference_t<decltype(LineEditHooks())> m_lines = LineEditHooks();
    std::remove_reference_t<decltype(UndoServices())> m_undo = UndoServices();
};

TEST_F(SelectionDropTest, TextWithAFootnoteMovesIntoATextBoxOnlyAsACopy)
{
    Footnote(1, 2);
    const QString paragraph = TextFrom(Paragraph(1));
    TCFrame* box = CreateFrameObject(*Op(), Page(1), {2000, 9000, 7000, 10000}, 0, 0, TCFrame::kNoZOrder, 0xFF);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetFirstLine(), nullptr);
    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    Drop(box->GetFirstLine(), 0, false);
    EXPECT_EQ(TextFrom(Paragraph(1)), paragraph) << "a refused move leaves the text";
    EXPECT_EQ(Refs(1).size(), 1u);
    EXPECT_EQ(Caret()->m_mode, TCCaret::kText);
    EXPECT_EQ(Caret()->m_line, box->GetFirstLine());
    EXPECT_TRUE(TextFrom(box->GetFirstLine()).isEmpty());

    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    const undotest::Streams before = Save();
    Drop(box->GetFirstLine(), 0, true);
    EXPECT_EQ(TextFrom(Paragraph(1)), paragraph);
    EXPECT_EQ(TextFrom(box->GetFirstLine()), paragraph.left(3));
    ASSERT_EQ(Undo().Undo(Op()), 1);
    const undotest::Streams undone = Save();
    EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
}

// A protected frame takes nothing dropped into it, and lets text be copied out but not moved.
TEST_F(SelectionDropTest, AProtectedFrameTakesNoDropAndGivesUpNoMovedText)
{
    static TCFrame* guarded = nullptr;
    struct Restore {
        bool (*hook)(TCFrame*) = CharEditHooks().isFrameProtected;
        ~Restore()
        {
            CharEditHooks().isFrameProtected = hook;
            guarded = nullptr;
        }
    } restore;
    CharEditHooks().isFrameProtected = [](TCFrame* frame) { return frame == guarded; };
    TCFrame* box = CreateFrameObject(*Op(), Page(1), {2000, 9000, 7000, 10000}, 0, 0, TCFrame::kNoZOrder, 0xFF);
    ASSERT_NE(box, nullptr);
    TCFrame* body = Paragraph(1)->GetFrame();
    const QString paragraph = TextFrom(Paragraph(1));
    struct Row {
        const char* name;
        TCFrame* guarded;
        bool copy;
        bool lands;
    } rows[] = {
        {"a move into a protected box", box, false, false},
        {"a copy into a protected box", box, true, false},
        {"a move out of protected text", body, false, false},
        {"a copy out of protected text", body, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        guarded = r.guarded;
        const int count = Undo().GetUndoCount();
        Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
        Drop(box->GetFirstLine(), 0, r.copy);
        EXPECT_EQ(TextFrom(Paragraph(1)), paragraph);
        EXPECT_EQ(TextFrom(box->GetFirstLine()).isEmpty(), !r.lands);
        EXPECT_EQ(DropPosition().GetLine(), nullptr);
        if (r.lands) {
            ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_TRUE(TextFrom(box->GetFirstLine()).isEmpty());
        }
        EXPECT_EQ(Undo().GetUndoCount(), count);
    }
}

// Copied into a header, text with a footnote reference brings no note text along: the notes of
// the document stay as they were.
TEST_F(SelectionDropTest, TextCopiedIntoAHeaderBringsNoNoteText)
{
    Footnote(1, 2);
    TCFrame* header = CreateHeaderFooterFrame(doc.get(), Page(1), 1);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->GetFirstLine(), nullptr);
    const QString paragraph = TextFrom(Paragraph(1));
    const QString note = NoteText(kNoteKindFootnote, 1);
    ReflowFrame(doc.get(), header); // laid out, as a header the program shows
    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    const undotest::Streams before = Save();
    Drop(header->GetFirstLine(), 0, true);
    EXPECT_EQ(TextFrom(header->GetFirstLine()), paragraph.left(3)) << "the text goes in";
    EXPECT_EQ(Refs(1).size(), 1u);
    EXPECT_EQ(NoteText(kNoteKindFootnote, 1), note);
    EXPECT_EQ(FindNoteText(doc.get(), kNoteKindFootnote, 2), nullptr) << "no second note text";
    ASSERT_EQ(Undo().Undo(Op()), 1);
    const undotest::Streams undone = Save();
    EXPECT_TRUE(undone == before) << undotest::Differences(undone, before).toStdString();
}

TEST_F(SelectionDropTest, AMovedReferenceTakesTheNumberOfItsNewPlaceAndUndoesInOneStep)
{
    Footnote(1, 2);
    Footnote(3, 2);
    Type(QStringLiteral("third"));
    s0 = Save();
    const int count = Undo().GetUndoCount();
    const QString before = TextFrom(Paragraph(1));
    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    Drop(Paragraph(5), 0, false);
    EXPECT_EQ(TextFrom(Paragraph(5)).left(3), before.left(3));
    const std::vector<std::pair<int, int>> refs = Refs(1);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].first, 1);
    EXPECT_EQ(refs[1].first, 2);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Undo().GetUndoCount(), count);
    EXPECT_EQ(TextFrom(Paragraph(1)), before);
    EXPECT_EQ(Refs(1).size(), 2u);
    const undotest::Streams undone = Save();
    EXPECT_TRUE(undone == s0) << undotest::Differences(undone, s0).toStdString();
}

// A dropped frame is anchored at the drop index: by an object node, or right after a node that
// opens a field by the in-field object node. A copy undoes to the saved streams; a move fills the
// move record with the frame, the drop position and where the caret stood.
TEST_F(SelectionDropTest, ADroppedFrameIsAnchoredAtTheDropIndexInOrAfterAField)
{
    TCFrame* box = CreateFrameObject(*Op(), Page(1), {2000, 9000, 7000, 10000}, 0, 0, TCFrame::kNoZOrder, 0xFF);
    ASSERT_NE(box, nullptr);
    // The second character of paragraph 2 stands inside a field (a field's text node).
    TCCharNodeArray* fieldNodes = Paragraph(2)->GetNodes();
    ASSERT_NE(fieldNodes, nullptr);
    (*fieldNodes)[1].kind = 4;
    (*fieldNodes)[1].flags = 0x04;
    ReflowParagraph(doc.get(), Paragraph(2));
    Settle();
    Undo().Clear();
    struct Case {
        int paragraph;
        int index;
        uint8_t kind;
        uint8_t flags;
    };
    const Case cases[] = {
        {1, 2, 3, 0x00},    // plain text
        {2, 2, 4, 0xE4},    // right after the field start
        {2, 1, 3, 0x00},    // before it
        {2, -1, 3, 0x00},   // before the paragraph end (-1): not in the field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paragraph " << c.paragraph << " index " << c.index);
        Caret()->SetPosition(Paragraph(3), 1, TCCaret::kText);
        const undotest::Streams start = Save();
        const int32_t ids = doc->m_nextFrameId;
        TCClipData clip;
        clip.m_clipKind = TCClipData::kDraggedFrame;
        clip.m_anchoredFrames = std::make_unique<TCFrameList>();
        TCIdPairArray pairs;
        TCFrame* copy = CopyFrameObject(doc.get(), box, nullptr, &pairs, nullptr);
        ASSERT_NE(copy, nullptr);
        clip.m_anchoredFrames->AddFrame(copy, TCFrame::kNoZOrder);
        TCLine* line = Paragraph(c.paragraph);
        const int count = line->GetNodes()->GetSize();
        DropPosition().Set(line, c.index < 0 ? count - 1 : c.index);
        ASSERT_EQ(PasteClipData(*Op(), clip, 0, 1, nullptr), 1);
        const int at = c.index < 0 ? count - 1 : c.index;
        ASSERT_GT(line->GetNodes()->GetSize(), at);
        const TCCharNode& node = (*line->GetNodes())[at];
        EXPECT_EQ(node.kind, c.kind);
        EXPECT_EQ(node.flags, c.flags);
        EXPECT_EQ(int32_t(node.value), copy->m_id);
        EXPECT_NE(copy->m_id, box->m_id);
        EXPECT_EQ(doc->FindFrameById(copy->m_id), copy);
        EXPECT_EQ(copy->m_anchorLine, line);
        EXPECT_EQ(copy->m_anchorIndex, at);
        EXPECT_EQ(Caret()->m_mode, TCCaret::kObjects);
        EXPECT_TRUE(clip.m_anchoredFrames->IsEmpty());
        // Undo gives the saved streams back (the frame's id stays taken by the record).
        ASSERT_EQ(Undo().Undo(Op()), 1);
        const int32_t used = doc->m_nextFrameId;
        doc->m_nextFrameId = ids;
        undotest::Streams undone = Save();
        doc->m_nextFrameId = used;
        undotest::Streams expected = start;
        undone.erase(QStringLiteral("Attribute"));
        expected.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(undone == expected) << undotest::Differences(undone, expected).toStdString();
        Undo().Clear();
    }

    // A move: the frame that stays in the document is anchored anew; the record names it.
    Caret()->SetPosition(Paragraph(3), 1, TCCaret::kText);
    box->RemoveAnchor();
    TCClipData moved;
    moved.m_clipKind = TCClipData::kDraggedFrame;
    moved.m_draggedFrameId = box->m_id;
    TCUndoPasteClipRecord record;
    DropPosition().Set(Paragraph(2), 2);
    ASSERT_EQ(PasteClipData(*Op(), moved, 0, 0, &record), 1);
    EXPECT_EQ(box->m_anchorLine, Paragraph(2));
    EXPECT_EQ(box->m_anchorIndex, 2);
    EXPECT_EQ((*Paragraph(2)->GetNodes())[2].flags, 0xE4);
    EXPECT_EQ(record.m_kind, 4u);
    EXPECT_EQ(record.m_value, box->m_id);
    TCLine* keyLine = nullptr;
    int keyIndex = 0;
    ASSERT_TRUE(record.m_keys[0].Resolve(doc.get(), keyLine, keyIndex, false));
    EXPECT_EQ(keyLine, Paragraph(2));
    EXPECT_EQ(keyIndex, 2);
    ASSERT_TRUE(record.m_keys[2].Resolve(doc.get(), keyLine, keyIndex, false));
    EXPECT_EQ(keyLine, Paragraph(3));
    EXPECT_EQ(keyIndex, 1);

    // A frame clip without frames, or a move naming no frame, inserts nothing.
    TCClipData empty;
    empty.m_clipKind = TCClipData::kDraggedFrame;
    const int before = Paragraph(1)->GetNodes()->GetSize();
    DropPosition().Set(Paragraph(1), 0);
    EXPECT_EQ(PasteClipData(*Op(), empty, 0, 1, nullptr), 0);
    EXPECT_EQ(PasteClipData(*Op(), empty, 0, 0, nullptr), 0);
    EXPECT_EQ(Paragraph(1)->GetNodes()->GetSize(), before);

    // A drop line without nodes is an internal fault (1200); the clip keeps its frame.
    static int shown = 0;
    shown = 0;
    TCModelHooks hooks = ModelHooks();
    hooks.showErrorCode = [](int code) { shown = code; };
    ScopedModelHooks scoped(hooks);
    TCClipData one;
    one.m_clipKind = TCClipData::kDraggedFrame;
    one.m_anchoredFrames = std::make_unique<TCFrameList>();
    TCIdPairArray pairs;
    one.m_anchoredFrames->AddFrame(CopyFrameObject(doc.get(), box, nullptr, &pairs, nullptr), TCFrame::kNoZOrder);
    TCLine bare;
    ASSERT_EQ(bare.GetNodes(), nullptr);
    DropPosition().Set(&bare, 0);
    EXPECT_EQ(PasteClipData(*Op(), one, 0, 1, nullptr), 0);
    EXPECT_EQ(shown, 1200);
    EXPECT_FALSE(one.m_anchoredFrames->IsEmpty());
    DropPosition().Clear();
}

// A column block goes in line by line at the drop column, each line its own insertion; where the
// text runs out the rest follows as paragraphs of their own. Undo takes the drop back in one step.
TEST_F(SelectionDropTest, AColumnBlockFillsOneLineBelowTheOtherAtTheDropColumn)
{
    struct Case {
        int paragraph;
        std::vector<QString> expected; // the paragraphs from the drop paragraph on
    };
    const Case cases[] = {
        {5, {QStringLiteral("liinne 5"), QStringLiteral("liinne 6"), QStringLiteral("liinne 7"), QStringLiteral("line 8")}},
        {10, {QStringLiteral("liinne 10"), QStringLiteral("liinne 11"), QStringLiteral("in")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drop paragraph " << c.paragraph);
        Caret()->SetSelection(Paragraph(1), 1, Paragraph(3), 3);
        Caret()->m_column = 1;
        const std::vector<int32_t>& xs = Paragraph(1)->XPositions();
        ASSERT_GT(xs.size(), 3u);
        Caret()->m_columnX[0] = xs[1];
        Caret()->m_columnX[1] = xs[3];
        const undotest::Streams start = Save();
        const int steps = Undo().GetUndoCount();
        Drop(Paragraph(c.paragraph), 2, false); // column blocks are only copied
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(TextFrom(Paragraph(c.paragraph + int(i))), c.expected[i]) << "paragraph " << c.paragraph + int(i);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(TextFrom(Paragraph(p)), QStringLiteral("line %1").arg(p)) << "the block stays where it was";
        EXPECT_EQ(Caret()->m_line, Paragraph(c.paragraph));
        EXPECT_EQ(Caret()->m_index, 2);
        EXPECT_EQ(Undo().GetUndoCount(), steps + 3) << "a record for each line of the block";
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(Undo().GetUndoCount(), steps) << "undone as one drop";
        const undotest::Streams undone = Save();
        EXPECT_TRUE(undone == start) << undotest::Differences(undone, start).toStdString();
        Caret()->m_column = 0;
    }
}

} // namespace
