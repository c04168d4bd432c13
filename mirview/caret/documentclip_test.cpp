/*
 * Pages of the note fixture's document are copied into the pending clip, inserted or placed as
 * frames, and the changed document is read back node by node. Text, note references and field
 * marks are all character nodes, told apart by kind (0, 2 and 4), with flags giving the role
 * within a kind. Values to compare with are taken before the insertion, which shifts pages and
 * renumbers notes. The pending clip outlives a test's body, so teardown releases it.
 */
#include "caret/documentclip.h"

#include "caret/clipdata.h"
#include "editing/notes_testdoc.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/prompt.h"
#include "model/framelist.h"

namespace {

class DocumentClipTest : public notetest::NoteDocTest {
protected:
    void TearDown() override
    {
        ReleasePendingDocumentClip();
        NoteDocTest::TearDown();
    }
    // The text of a page's body lines, paragraph ends as '¶'.
    QString PageText(int page) const
    {
        QString out;
        for (TCLine* l = Page(page)->GetFirstFrame()->GetFirstLine(); l; l = Page(page)->GetFirstFrame()->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                // Only kind 0 nodes give text; note references and field marks are skipped, so a
                // page and its inserted copy compare equal even when their note numbers differ.
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->kind == 0)
                    out += n->value == 10 ? QStringLiteral("¶") : QString(QChar(char16_t(n->value)));
            }
        return out;
    }
    TCLine* LastBodyLine() const
    {
        TCLine* last = nullptr;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = notetest::Next(l))
            last = l;
        return last;
    }
};

} // namespace

TEST_F(DocumentClipTest, OnePageBeforePageOneNumbersItsFootnotesFromOne)
{
    ASSERT_GE(PageCount(), 3);
    Footnote(FirstParagraphOn(1) + 1, 2);
    Footnote(FirstParagraphOn(2) + 1, 2);
    // The typed text goes into the footnote just made, page 2's, which makes that note
    // recognisable under its later numbers.
    Type(QStringLiteral("on two"));
    ASSERT_EQ(Refs(1).size(), 2u);
    const int pages = PageCount();
    CopyPagesToDocumentClip(doc.get(), 2, 2);
    ASSERT_TRUE(PendingDocumentClip());
    EXPECT_EQ(PendingDocumentClip()->m_pageCount, 1);
    // Taken now because page 2 becomes page 3 once the copy stands before page 1.
    const QString copied = PageText(2);
    ASSERT_EQ(InsertDocumentClip(doc.get(), 1, true, false), 1);
    EXPECT_EQ(PageCount(), pages + 1);
    EXPECT_EQ(PageText(1), copied);
    EXPECT_EQ(Page(1)->m_pageNumber, 1);
    EXPECT_EQ(Page(2)->m_pageNumber, 2);
    // The carried footnote is 1 now and the document's own follow it.
    std::vector<int> numbers;
    for (const auto& [number, page] : Refs(1))
        numbers.push_back(number);
    // The order counts too. The copy's note takes 1, page 1's note goes from 1 to 2 and page 2's
    // from 2 to 3, so "on two" is expected under 1 and 3.
    EXPECT_EQ(numbers, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 1), QStringLiteral("on two"));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 3), QStringLiteral("on two"));
}

TEST_F(DocumentClipTest, AfterTheLastPageThePageBreakSeamAndAPlainEnd)
{
    const int pages = PageCount();
    CopyPagesToDocumentClip(doc.get(), 1, 1);
    TCLine* oldLast = LastBodyLine();
    ASSERT_EQ(InsertDocumentClip(doc.get(), pages, false, false), 1);
    ASSERT_EQ(PageCount(), pages + 1);
    const TCCharNode* seam = oldLast->GetLastNode();
    EXPECT_EQ(seam->value, 10u);
    // Flag 2 on a paragraph end is the page break before the carried page; the paragraph that now
    // ends the document has flags 0, so no break follows it.
    EXPECT_EQ(seam->flags, 2);
    const TCCharNode* end = LastBodyLine()->GetLastNode();
    EXPECT_EQ(end->value, 10u);
    EXPECT_EQ(end->flags, 0);
    EXPECT_EQ(PageText(pages + 1).left(20), PageText(1).left(20));
}

TEST_F(DocumentClipTest, ReferencesWhoseNotesStayBehindBecomeMarks)
{
    // Text with a footnote and an endnote reference whose texts the carried pages lack.
    TCLine* line = Paragraph(FirstParagraphOn(2));
    // These nodes go straight into the line, so no note texts belong to them. The last two
    // arguments are kind and flags: 1 a footnote reference, 4 an endnote reference.
    line->GetNodes()->InsertAt(1, MakeCharNode(0x00010009, 0, 2, 1));
    line->GetNodes()->InsertAt(2, MakeCharNode(4, 0, 2, 4));
    CopyPagesToDocumentClip(doc.get(), 2, 2);
    const int pages = PageCount();
    ASSERT_EQ(InsertDocumentClip(doc.get(), pages, false, false), 1);
    TCLine* carried = Page(pages + 1)->GetFirstFrame()->GetFirstLine();
    ASSERT_TRUE(carried);
    std::vector<int> flags;
    for (int i = 0; i < carried->GetCharCount(); ++i)
        if (carried->GetCharNode(uint16_t(i))->kind == 2)
            flags.push_back(carried->GetCharNode(uint16_t(i))->flags);
    // Footnote reference 1 turns into mark 2 and endnote reference 4 into mark 8, in line order;
    // the kind stays 2.
    EXPECT_EQ(flags, (std::vector<int> {2, 8}));
}

TEST_F(DocumentClipTest, InsertedTwiceGivesIndependentFramesAndFields)
{
    auto* box = new TCFrame;
    box->m_type = TCFrame::kRectangle;
    box->m_id = doc->NewFrameId();
    box->SetFrameRect({1440, 1440, 2880, 2880}, true);
    box->SetPage(Page(1), 0);
    doc->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    std::unique_ptr<TCField> field = doc->GetFieldArray()->CreateFieldByTag(0);
    field->SetName(QStringLiteral("F"));
    const uint16_t fieldId = doc->GetFieldArray()->AddField(field);
    TCLine* line = Paragraph(1);
    // A field is a run of kind 4 nodes: flags 1 starts it, 4 is its result, 2 ends it, and both
    // marks hold the field's id.
    line->GetNodes()->InsertAt(0, MakeCharNode(fieldId, 0, 4, 1));
    line->GetNodes()->InsertAt(1, MakeCharNode(u'v', 0, 4, 4));
    line->GetNodes()->InsertAt(2, MakeCharNode(fieldId, 0, 4, 2));
    CopyPagesToDocumentClip(doc.get(), 1, 1);
    ASSERT_TRUE(PendingDocumentClip()->m_anchoredFrames);
    const int frames = doc->GetAnchoredFrameList()->GetCount();
    const int fields = doc->GetFieldArray()->GetSize();
    ASSERT_EQ(InsertDocumentClip(doc.get(), PageCount(), false, false), 1);
    ASSERT_EQ(InsertDocumentClip(doc.get(), PageCount(), false, false), 1);
    EXPECT_EQ(doc->GetAnchoredFrameList()->GetCount(), frames + 2);
    EXPECT_EQ(doc->GetFieldArray()->GetSize(), fields + 2);
    std::vector<int32_t> ids;
    for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
        ids.push_back(f->m_id);
    // Sorting brings equal ids together, so no equal neighbours means that no two frames share an
    // id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // Each inserted page's field mark names a field of its own.
    std::vector<uint32_t> marks;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = notetest::Next(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 4 && n->flags == 1)
                marks.push_back(n->value);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_NE(marks[1], marks[0]);
    EXPECT_NE(marks[2], marks[1]);
    for (uint32_t id : marks)
        EXPECT_TRUE(doc->GetFieldArray()->FindById(id));
}

TEST_F(DocumentClipTest, PlacingThreePagesOfFramesAsksOnceAndPlacesAll)
{
    ASSERT_GE(PageCount(), 3);
    for (int p = 1; p <= 3; ++p) {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kRectangle;
        box->m_id = doc->NewFrameId();
        // The boxes span 1440 to 2160, 2880 to 3600 and 4320 to 5040, so they stay apart even on
        // one page.
        box->SetFrameRect({1440, 1440 * p, 2880, 1440 * p + 720}, true);
        box->SetPage(Page(p), 0);
        doc->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    }
    CopyPagesToDocumentClip(doc.get(), 1, 3);
    ASSERT_TRUE(PendingDocumentClip());
    ASSERT_EQ(PendingDocumentClip()->m_anchoredFrames->GetCount(), 3);
    const int before = doc->GetAnchoredFrameList()->GetCount();
    fw::ScriptedResponder answers;
    // Declared after the responder it points to, so it is destroyed first and never refers to a
    // dead one.
    fw::ScopedPromptResponder scoped(&answers);
    EXPECT_EQ(PlaceDocumentClipFrames(2, doc.get()), 3);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(doc->GetAnchoredFrameList()->GetCount(), before + 3);
    int onPage2 = 0;
    for (TCFrame* f = doc->GetAnchoredFrameList()->GetFirst(); f; f = doc->GetAnchoredFrameList()->GetNext(f))
        onPage2 += f->GetPage() == Page(2);
    // Page 2's own box and the three copies.
    EXPECT_EQ(onPage2, 4);
    // The pending clip stays for the next insertion; a range past the end makes none.
    CopyPagesToDocumentClip(doc.get(), 1, PageCount() + 1);
    EXPECT_EQ(PendingDocumentClip()->m_pageCount, 3);
}
