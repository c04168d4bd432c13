// Notes travel with a clip: references numbered from 1 in the clip with their texts under the same
// numbers, and a second clip appended after the first goes on numbering.
#include "caret/clipdata.h"

#include "caret/caret.h"
#include "caret/clip_testing.h"
#include "caret/clippaste.h"
#include "model/framelist.h"
#include "editing/notes_testdoc.h"

namespace {

class ClipNotesTest : public notetest::NoteDocTest {
protected:
    ClipNotesTest() : NoteDocTest(12) {}
    // Copies paragraphs first..last (whole) into a new clip.
    std::unique_ptr<TCClipData> CopyParagraphs(int first, int last)
    {
        Caret()->SetSelection(Paragraph(first), 0, Paragraph(last + 1), 0);
        auto clip = std::make_unique<TCClipData>();
        EXPECT_TRUE(clip->CopyTextSelection(*Caret()));
        return clip;
    }
    // (flags, low half, high half) of the note nodes of a line list, in order.
    static std::vector<std::tuple<int, int, int>> NoteNodes(const TCLineList* lines)
    {
        std::vector<std::tuple<int, int, int>> out;
        for (const TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 2)
                    out.emplace_back(n->flags, int(n->value & 0xFFFF), int(n->value >> 16));
        return out;
    }
    static std::vector<int> NoteNumbers(const TCLineList* lines)
    {
        std::vector<int> out;
        for (const TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
            if (out.empty() || out.back() != l->GetNoteNumber())
                out.push_back(l->GetNoteNumber());
        return out;
    }
};

} // namespace

TEST_F(ClipNotesTest, CopiedFootnoteIsNumberOneWithItsNumberMark)
{
    Footnote(1, 2);
    Footnote(3, 2);
    Type(QStringLiteral("second note"));
    std::unique_ptr<TCClipData> clip = CopyParagraphs(3, 3);
    ASSERT_TRUE(clip->m_footnoteLines) << cliptest::Dump(*clip);
    // The reference: number 1 in both halves.
    EXPECT_EQ(NoteNodes(clip->m_text.get()), (std::vector<std::tuple<int, int, int>> {{1, 1, 1}}));
    // Its text travels under number 1, opened by its number mark 1.
    EXPECT_EQ(NoteNumbers(clip->m_footnoteLines.get()), std::vector<int> {1});
    EXPECT_EQ(NoteNodes(clip->m_footnoteLines.get()), (std::vector<std::tuple<int, int, int>> {{2, 1, 1}}));
    QString text;
    for (const TCLine* l = clip->m_footnoteLines->GetFirst(); l; l = clip->m_footnoteLines->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->kind == 0)
                text += QChar(char16_t(l->GetCharNode(uint16_t(i))->value));
    EXPECT_TRUE(text.contains(QStringLiteral("second note"))) << text.toStdString();
    // The source keeps its own numbers.
    EXPECT_EQ(Refs(1).size(), 2u);
}

TEST_F(ClipNotesTest, AppendedFootnotesFollowTheThreeAlreadyThere)
{
    Footnote(1, 2);
    Footnote(2, 2);
    Footnote(3, 2);
    Footnote(5, 2);
    Footnote(6, 2);
    std::unique_ptr<TCClipData> clip = CopyParagraphs(1, 3);
    ASSERT_EQ(NoteNumbers(clip->m_footnoteLines.get()), (std::vector<int> {1, 2, 3}));
    std::unique_ptr<TCClipData> more = CopyParagraphs(5, 6);
    ASSERT_EQ(NoteNumbers(more->m_footnoteLines.get()), (std::vector<int> {1, 2}));
    ASSERT_TRUE(clip->AppendClip(*more));
    EXPECT_EQ(NoteNumbers(clip->m_footnoteLines.get()), (std::vector<int> {1, 2, 3, 4, 5}));
    std::vector<int> refs;
    for (const auto& [flags, low, high] : NoteNodes(clip->m_text.get())) {
        EXPECT_EQ(low, high);
        refs.push_back(low);
    }
    EXPECT_EQ(refs, (std::vector<int> {1, 2, 3, 4, 5}));
}

TEST_F(ClipNotesTest, AFootnotePastedIntoATextBoxBecomesItsNumberMark)
{
    Footnote(3, 2);
    std::unique_ptr<TCClipData> clip = CopyParagraphs(3, 3);
    ASSERT_TRUE(clip->m_footnoteLines);
    // A text box of its own on the first page, holding one empty paragraph.
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    box->m_id = doc->NewFrameId();
    box->SetFrameRect({1440, 1440, 7200, 2880}, true);
    box->SetPage(Page(1), 0);
    box->EnsureLineList();
    auto* line = new TCLine;
    line->EnsureNodes()->Add(MakeCharNode(10, 0, 0));
    line->SetLineFlag(6, 3);
    box->GetLineList()->AddTail(line);
    doc->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    const size_t refs = Refs(1).size();
    Caret()->SetPosition(line, 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(*Caret(), *clip), 1);
    std::vector<std::tuple<int, int, int>> marks;
    for (TCLine* l = box->GetFirstLine(); l; l = box->GetLineList()->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 2)
                marks.emplace_back(n->flags, int(n->value & 0xFFFF), int(n->value >> 16));
    // The reference shows its number as a mark; no note text came along.
    EXPECT_EQ(marks, (std::vector<std::tuple<int, int, int>> {{2, 1, 0}}));
    EXPECT_EQ(Refs(1).size(), refs);
}
