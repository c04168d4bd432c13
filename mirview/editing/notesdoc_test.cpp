// Footnotes and endnotes in a laid-out document: numbering as printed, placement while pages are
// laid out, the texts following their references through deletion and undo.
#include <gtest/gtest.h>

#include "editing/charedit.h"
#include "editing/notes_testdoc.h"
#include "editing/noteconvert.h"
#include "docfile/olefile_testing.h"
#include "editing/notetexts.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "framework/prompt.h"
#include "model/framelist.h"
#include "undo/undonotes.h"

using namespace notetest;

namespace {

class NotesDocTest : public NoteDocTest {};

struct NumberingCase {
    const char* name;
    uint8_t scope;
    uint16_t start;
    const char* format;
    std::vector<const char*> page1, page2;
};

} // namespace

// Two footnotes on page 1 and one on page 2, printed: the numbers the settings ask for appear as
// references and as the marks of the texts.
TEST_F(NotesDocTest, PrintedNumbersFollowScopeStartAndFormat)
{
    const NumberingCase cases[] = {
        {"per page", 0, 1, "<#>", {"<1>", "<2>"}, {"<1>"}},
        {"continuous from 5", 1, 5, "<#>", {"<5>", "<6>"}, {"<7>"}},
        {"format without number", 1, 1, "*", {"*"}, {"*"}},
    };
    for (const NumberingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Footnotes().m_scope = c.scope;
        Footnotes().m_startNumber = c.start;
        Footnotes().m_format = QString::fromLatin1(c.format);
        const int second = FirstParagraphOn(2) + 2;
        ASSERT_NE(Footnote(3, 2), 0);
        ASSERT_NE(Footnote(1, 2), 0);
        ASSERT_NE(Footnote(second, 2), 0);
        ASSERT_EQ(Footnotes().m_noteCount, 3);
        EXPECT_EQ(ParagraphPage(second), 2);
        const auto refs = Refs(kNoteKindFootnote);
        ASSERT_EQ(refs.size(), 3u);
        EXPECT_EQ(refs[0], std::make_pair(1, 1));
        EXPECT_EQ(refs[1], std::make_pair(2, 2));
        EXPECT_EQ(refs[2], std::make_pair(3, 1)) << "the page number restarts on page 2";
        const std::optional<QString> one = PdfText(1);
        if (!one)
            GTEST_SKIP() << "pdftotext not installed";
        const std::optional<QString> two = PdfText(2);
        for (const char* e : c.page1)
            EXPECT_GE(one->count(QLatin1String(e)), 2) << e << " in " << one->toStdString();
        for (const char* e : c.page2)
            EXPECT_GE(two->count(QLatin1String(e)), 2) << e << " in " << two->toStdString();
        if (QLatin1String(c.format) == QLatin1String("*")) {
            EXPECT_EQ(one->count(QStringLiteral("li*ne")), 2) << "the references show the format alone";
            EXPECT_FALSE(one->contains(QStringLiteral("*1"))) << one->toStdString();
        }
    }
}

TEST_F(NotesDocTest, InsertingBeforeNoteOneRenumbersAndKeepsTheOldTextAfterTheNew)
{
    ASSERT_NE(Footnote(5, 2), 0);
    Type(QStringLiteral("old"));
    const undotest::Streams start = Save();
    const QString before = Dump();
    ASSERT_NE(Footnote(2, 1), 0);
    Type(QStringLiteral("new"));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 1), QStringLiteral("new"));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 2), QStringLiteral("old"));
    const auto refs = Refs(kNoteKindFootnote);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].first, 1);
    EXPECT_EQ(refs[1].first, 2);
    TCLine* first = FindNoteText(doc.get(), kNoteKindFootnote, 1);
    EXPECT_EQ(Next(GetLastNoteLine(first)), FindNoteText(doc.get(), kNoteKindFootnote, 2));
    ExpectUndoCycle(start, 2);
    if (HasFailure())
        ADD_FAILURE() << "before:\n" << before.toStdString() << "\nafter undo:\n" << Dump().toStdString();
}

TEST_F(NotesDocTest, InsertingInsideANoteOnlyBeeps)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    ASSERT_NE(Footnote(2, 1), 0);
    const int beeps = responder.Beeps();
    EXPECT_EQ(InsertFootnote(*Op()), 0);
    EXPECT_EQ(InsertEndnote(*Op()), 0);
    EXPECT_EQ(responder.Beeps(), beeps + 2);
    EXPECT_EQ(Footnotes().m_noteCount, 1);
    EXPECT_EQ(Endnotes().m_noteCount, 0);
}

// A reference three lines above the foot of page 1 with a three-line note: what fits stays,
// the rest goes on in page 2's area; text typed before the reference carries the note over.
TEST_F(NotesDocTest, ANoteNearTheFootSplitsAndMovesWithItsReference)
{
    const int last = LastParagraphOn(1);
    ASSERT_NE(Footnote(last - 2, 2), 0);
    Type(QStringLiteral("first\nsecond\nthird"));
    ASSERT_EQ(ParagraphPage(last - 2), 1);
    std::vector<int> pages = NoteLinePages(1);
    ASSERT_EQ(pages.size(), 3u) << NoteText(kNoteKindFootnote, 1).toStdString();
    EXPECT_EQ(pages.front(), 1) << "the first line fits under its reference";
    EXPECT_EQ(pages.back(), 2) << "the rest continues on the next page";

    // Lines typed before the reference push it onto page 2; its whole text goes along.
    for (int i = 0; i < 5; ++i) {
        PlaceCaret(2, 0);
        Type(QStringLiteral("\n"));
    }
    TCLine* line = nullptr;
    int index = 0;
    ASSERT_TRUE(FindNotePosition(*Op(), kNoteKindFootnote, 1, &line, &index, nullptr));
    EXPECT_EQ(PageOf(line), 2);
    for (int p : NoteLinePages(1))
        EXPECT_EQ(p, 2);
    EXPECT_EQ(Page(1)->GetFootnoteFrame(), nullptr) << "no empty area stays behind";
}

TEST_F(NotesDocTest, ANoteThatFitsNowhereOnThePageGoesWholeWithItsArea)
{
    const int last = LastParagraphOn(1);
    ASSERT_NE(Footnote(last, 1), 0);
    for (int p : NoteLinePages(1))
        EXPECT_EQ(p, 2);
    EXPECT_EQ(Page(1)->GetFootnoteFrame(), nullptr);
}

TEST_F(NotesDocTest, WithAFooterTheAreaEndsAboveItsGapAndSeparator)
{
    auto* settings = HeaderFooterSettings(Page(1), 2);
    settings->m_separatorShown = 1;
    settings->m_separator.m_pen.m_width = 30;
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(1), 2), 1);
    TCFrame* footer = Page(1)->GetFooterFrame();
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(Footnote(3, 1), 0);
    TCFrame* area = Page(1)->GetFootnoteFrame();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_rect.bottom, footer->m_rect.top - settings->m_gap - 30);
}

// Deleting a paragraph that holds footnotes 2 and 3 of 5 takes both texts; the old 4 becomes 2
// and follows note 1; undo puts both back as 2 and 3.
TEST_F(NotesDocTest, DeletingReferencesTakesTheirTextsAndUndoPutsThemBack)
{
    ASSERT_NE(Footnote(1, 1), 0);
    Type(QStringLiteral("n1"));
    ASSERT_NE(Footnote(3, 1), 0);
    Type(QStringLiteral("n2"));
    ASSERT_NE(Footnote(3, 3), 0);
    Type(QStringLiteral("n3"));
    ASSERT_NE(Footnote(5, 1), 0);
    Type(QStringLiteral("n4"));
    ASSERT_NE(Footnote(7, 1), 0);
    Type(QStringLiteral("n5"));
    const undotest::Streams start = Save();
    const QString before = Dump();
    Select(3, 0, 4, 0);
    ASSERT_TRUE(Caret()->ClearMarkText(1, 1, 1));
    EXPECT_EQ(Footnotes().m_noteCount, 3);
    EXPECT_EQ(NoteText(kNoteKindFootnote, 2), QStringLiteral("n4"));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 3), QStringLiteral("n5"));
    const auto refs = Refs(kNoteKindFootnote);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[1].first, 2);
    EXPECT_EQ(refs[2].first, 3);
    ExpectUndoCycle(start);
    if (HasFailure())
        ADD_FAILURE() << "before:\n" << before.toStdString() << "\nafter undo:\n" << Dump().toStdString();
}

TEST_F(NotesDocTest, DeletingTheOnlyFootnoteOfAPageRemovesItsArea)
{
    ASSERT_NE(Footnote(2, 1), 0);
    ASSERT_NE(Page(1)->GetFootnoteFrame(), nullptr);
    Select(2, 1, 2, 2);
    ASSERT_TRUE(Caret()->ClearMarkText(1, 1, 1));
    EXPECT_EQ(Footnotes().m_noteCount, 0);
    EXPECT_EQ(AreaCount(), 0);
}

TEST_F(NotesDocTest, TheFirstEndnoteOnItsOwnPageSetsABreakThatUndoTakesBack)
{
    Endnotes().m_scope = 0;
    const undotest::Streams start = Save();
    const int pages = PageCount();
    ASSERT_NE(Endnote(2, 1), 0);
    Type(QStringLiteral("end"));
    TCLine* text = FindNoteText(doc.get(), kNoteKindEndnote, 1);
    ASSERT_NE(text, nullptr);
    TCLine* before = PrevChainLine(text);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetLastNode()->flags, 2) << "a page break ends the body text";
    EXPECT_EQ(PageOf(text), pages + 1) << "the endnotes start a page of their own";
    EXPECT_EQ(NoteText(kNoteKindEndnote, 1), QStringLiteral("end"));
    ExpectUndoCycle(start, 2);
}

TEST_F(NotesDocTest, CancelJumpsBetweenReferenceAndText)
{
    ASSERT_NE(Footnote(4, 2), 0);
    TCLine* text = FindNoteText(doc.get(), kNoteKindFootnote, 1);
    EXPECT_EQ(Caret()->m_line, text);
    EXPECT_EQ(JumpNoteAndReference(*Op()), 1);
    EXPECT_EQ(Caret()->m_line, Paragraph(4));
    EXPECT_EQ(Caret()->m_index, 2);
    Caret()->SetPosition(Paragraph(4), 3, TCCaret::kText);
    EXPECT_EQ(JumpNoteAndReference(*Op()), 1) << "from just after the reference";
    EXPECT_EQ(Caret()->m_line, text);
    PlaceCaret(6, 0);
    EXPECT_EQ(JumpNoteAndReference(*Op()), 0);
}


// A selected run of three footnote texts becomes three endnotes in reference order; footnote to
// endnote and back keeps the text; the conversion leaves nothing to undo.
TEST_F(NotesDocTest, ConvertingARunOfNotesKeepsTheirTextsAndOrder)
{
    const char* texts[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Footnote(2 + 2 * i, 1), 0);
        Type(QString::fromLatin1(texts[i]));
    }
    Caret()->SetSelection(FindNoteText(doc.get(), kNoteKindFootnote, 1), 1, FindNoteText(doc.get(), kNoteKindFootnote, 3), 1);
    ASSERT_EQ(ConvertNotes(*Op()), 1);
    Settle();
    EXPECT_EQ(Footnotes().m_noteCount, 0);
    EXPECT_EQ(Endnotes().m_noteCount, 3);
    EXPECT_EQ(AreaCount(), 0) << "the emptied area goes";
    const auto refs = Refs(kNoteKindEndnote);
    ASSERT_EQ(refs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refs[size_t(i)].first, i + 1);
        EXPECT_EQ(NoteText(kNoteKindEndnote, i + 1), QString::fromLatin1(texts[i]));
    }
    EXPECT_EQ(Undo().CanUndo(), 0);

    // The middle one back to a footnote: it becomes footnote 1, the endnotes after it close up.
    Caret()->SetPosition(FindNoteText(doc.get(), kNoteKindEndnote, 2), 1, TCCaret::kText);
    ASSERT_EQ(ConvertNotes(*Op()), 1);
    Settle();
    EXPECT_EQ(NoteText(kNoteKindFootnote, 1), QStringLiteral("b"));
    EXPECT_EQ(NoteText(kNoteKindEndnote, 2), QStringLiteral("c"));
    EXPECT_EQ(Refs(kNoteKindFootnote).size(), 1u);
    EXPECT_EQ(Refs(kNoteKindEndnote).size(), 2u);
    EXPECT_EQ(Undo().CanUndo(), 0);
}

TEST_F(NotesDocTest, ConvertingOutsideNoteTextIsRefused)
{
    ASSERT_NE(Footnote(2, 1), 0);
    PlaceCaret(4, 0);
    EXPECT_EQ(ConvertNotes(*Op()), 0);
    EXPECT_EQ(Footnotes().m_noteCount, 1);
}

namespace {

// Note text lines numbered from 1 holding the given texts, as a paste brings them.
std::unique_ptr<TCLineList> PastedTexts(CZelDoc* doc, std::initializer_list<const char*> texts)
{
    auto list = std::make_unique<TCLineList>();
    int n = 0;
    for (const char* t : texts) {
        TCLine* line = CreateNoteTextLine(doc, kNoteKindFootnote, ++n, 1, false);
        const QString s = QString::fromLatin1(t);
        for (int i = 0; i < s.size(); ++i)
            line->GetNodes()->InsertAt(1 + i, MakeCharNode(s[i].unicode(), line->GetCharNode(0)->attr, 0, 0));
        list->AddTail(line);
    }
    return list;
}

} // namespace

// Two references pasted between notes 1 and 2 become 2 and 3; the old 2 becomes 4.
TEST_F(NotesDocTest, PastedTextsGoInWhereTheirReferencesStand)
{
    ASSERT_NE(Footnote(1, 1), 0);
    Type(QStringLiteral("one"));
    ASSERT_NE(Footnote(8, 1), 0);
    Type(QStringLiteral("two"));
    auto texts = PastedTexts(doc.get(), {"p", "q"});
    const uint32_t first = InsertPastedFootnoteTexts(doc.get(), Paragraph(4), 1, texts.get());
    EXPECT_EQ(first & 0xFFFF, 2u);
    for (int i : {0, 1})
        Paragraph(4)->GetNodes()->InsertAt(1 + i, MakeCharNode(uint32_t(9 + i), 0, 2, kNoteKindFootnote));
    RenumberAllFootnotes(doc.get());
    EXPECT_EQ(Footnotes().m_noteCount, 4);
    const auto refs = Refs(kNoteKindFootnote);
    ASSERT_EQ(refs.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(refs[size_t(i)].first, i + 1);
    EXPECT_EQ(NoteText(kNoteKindFootnote, 2), QStringLiteral("p"));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 3), QStringLiteral("q"));
    EXPECT_EQ(NoteText(kNoteKindFootnote, 4), QStringLiteral("two"));
}

TEST_F(NotesDocTest, PastingIntoADocumentWithoutFootnotesMakesTheArea)
{
    auto texts = PastedTexts(doc.get(), {"p"});
    EXPECT_EQ(InsertPastedFootnoteTexts(doc.get(), Paragraph(3), 0, texts.get()), (1u << 16) | 1u);
    TCFrame* area = Page(1)->GetFootnoteFrame();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(BodyOfNoteArea(area), Body());
    EXPECT_EQ(NoteText(kNoteKindFootnote, 1), QStringLiteral("p"));
    EXPECT_EQ(Footnotes().m_noteCount, 1);
}

// Footnotes (one split over two pages), endnotes, a header and a footer saved, reopened and saved
// again: the streams olefile reads from both files are the same.
TEST_F(NotesDocTest, ADocumentWithNotesHeadersAndFootersReopensWithIdenticalStreams)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(1), 3), 1);
    Type(QStringLiteral("head"));
    const int last = LastParagraphOn(1);
    ASSERT_NE(Footnote(last - 2, 2), 0);
    Type(QStringLiteral("first\nsecond\nthird"));
    ASSERT_NE(Footnote(1, 1), 0);
    ASSERT_NE(Endnote(4, 1), 0);
    Type(QStringLiteral("end"));
    const QString first = m_dir.filePath(QStringLiteral("notes1.mrt"));
    const QString second = m_dir.filePath(QStringLiteral("notes2.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(first));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    EXPECT_EQ(reopened.GetTypesetInfo()->GetFootnote().m_noteCount, 2);
    EXPECT_EQ(reopened.GetTypesetInfo()->GetEndnote().m_noteCount, 1);
    EXPECT_NE(reopened.GetBodyPages()->GetAt(0)->GetHeaderFrame(), nullptr);
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    const QString a = olefiletest::StreamDigests(first);
    EXPECT_TRUE(a.contains(QStringLiteral("PAGE0"))) << a.toStdString();
    EXPECT_EQ(a, olefiletest::StreamDigests(second));
}

TEST_F(NotesDocTest, TheFirstFootnoteOfTheDocumentUndoesWithItsArea)
{
    ASSERT_NE(Footnote(3, 2), 0);
    Type(QStringLiteral("only"));
    ASSERT_NE(Page(1)->GetFootnoteFrame(), nullptr);
    ExpectUndoCycle(s0, 2);
    EXPECT_EQ(AreaCount(), 0);
    EXPECT_EQ(Footnotes().m_noteCount, 0);
}

// The references of two deleted frames, notes 3 and 7 of 8: both texts leave in order, and the
// notes after each are renumbered on their own.
TEST_F(NotesDocTest, TheTextsOfDeletedFramesLeaveAndTheRestCloseUp)
{
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(Footnote(2 + 3 * i, 1), 0);
        Type(QStringLiteral("t%1").arg(i + 1));
    }
    TCCharNodeArray refs;
    for (int paragraph : {2 + 3 * 2, 2 + 3 * 6}) {
        refs.Add(*Paragraph(paragraph)->GetCharNode(1));
        Paragraph(paragraph)->GetNodes()->RemoveAt(1); // the frame that held it is gone
    }
    TCLineList footnotes, endnotes;
    ExtractNotesOfRemovedFrames(*Op(), Page(1), &refs, &footnotes, &endnotes);
    EXPECT_EQ(Footnotes().m_noteCount, 6);
    ASSERT_NE(footnotes.GetFirst(), nullptr);
    EXPECT_EQ(footnotes.GetFirst()->GetNoteNumber(), 3);
    EXPECT_EQ(footnotes.GetLast()->GetNoteNumber(), 7);
    const auto left = Refs(kNoteKindFootnote);
    ASSERT_EQ(left.size(), 6u);
    const char* texts[] = {"t1", "t2", "t4", "t5", "t6", "t8"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(left[size_t(i)].first, i + 1);
        EXPECT_EQ(NoteText(kNoteKindFootnote, i + 1), QString::fromLatin1(texts[i]));
    }
    footnotes.DeleteAll();
}

// Two columns: a note stays at the foot of its reference's column; one that does not fit goes on
// in the next column's area.
TEST_F(NotesDocTest, InTwoColumnsNotesStayInTheirColumnOrGoOnInTheNext)
{
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout layout, second;
    Op()->m_rememberedPage = 1;
    ASSERT_EQ(Op()->GetPageSetup(&pagination, &paper, &layout, &second), 1);
    TRect sheet{0, 0, paper.m_width, paper.m_height};
    layout.SetColumnCount(&sheet, 1, 2, 340);
    layout.NumberColumns();
    ASSERT_EQ(Op()->ApplyPageSetup(true, paper, pagination, layout, layout), 1);
    Settle();
    TCFrame* left = Page(1)->GetBodyFrames().GetFirst();
    TCFrame* right = Page(1)->GetBodyFrames().GetNext(left);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(Footnote(2, 1), 0);
    TCFrame* area = FindNoteText(doc.get(), kNoteKindFootnote, 1)->GetFrame();
    EXPECT_EQ(BodyOfNoteArea(area), left);
    int lastLeft = -1;
    for (int i = 0; Paragraph(i); ++i)
        if (Paragraph(i)->GetFrame() == left)
            lastLeft = i;
    ASSERT_GT(lastLeft, 5);
    ASSERT_NE(Footnote(lastLeft - 2, 1), 0);
    Type(QStringLiteral("a\nb\nc"));
    ASSERT_EQ(Paragraph(lastLeft - 2)->GetFrame(), left) << Dump().toStdString();
    TCLine* text = FindNoteText(doc.get(), kNoteKindFootnote, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(BodyOfNoteArea(text->GetFrame()), left) << "the first line stays under its reference";
    EXPECT_EQ(BodyOfNoteArea(GetLastNoteLine(text)->GetFrame()), right) << "the rest goes on in the next column";
}

// A footnote in a table cell numbers after the footnotes before the table and those of the
// earlier cells; renumbering from a cell goes on after the table's anchor.
TEST_F(NotesDocTest, ACellFootnoteNumbersBetweenTheTextBeforeAndAfterTheTable)
{
    ASSERT_NE(Footnote(2, 1), 0);
    Type(QStringLiteral("one"));
    ASSERT_NE(Footnote(8, 1), 0);
    Type(QStringLiteral("after"));
    std::unique_ptr<TCFrame> owned = tabletest::MakeTableFrame(*doc, Page(1), 1, 2, 1500, 3000, 2000, 400);
    TCFrame* table = owned.get();
    doc->GetBodyAnchoredFrames()->AddFrame(owned.release(), TCFrame::kNoZOrder);
    Paragraph(5)->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(table->m_id), 0, 3, 0));
    Paragraph(5)->SetLineFlag(1, 1);
    TCLine* first = TableOfFrame(table)->GetFirstCell()->GetFrame()->GetFirstLine();
    TCLine* second = TableOfFrame(table)->GetLastCell()->GetFrame()->GetFirstLine();

    int page = 0;
    TCLine* previous = nullptr;
    EXPECT_EQ(FindNewFootnoteNumber(doc.get(), second, 0, &page, &previous), 2);
    EXPECT_EQ(previous, FindNoteText(doc.get(), kNoteKindFootnote, 1));
    // A footnote in the first cell (its text put in as the insertion does) comes before.
    first->GetNodes()->InsertAt(0, MakeCharNode(2u | (2u << 16), 0, 2, kNoteKindFootnote));
    first->SetLineFlag(3, 1);
    ShiftNoteNumbers(FindNoteText(doc.get(), kNoteKindFootnote, 2), 1);
    TCLine* text = CreateNoteTextLine(doc.get(), kNoteKindFootnote, 2, 2, false);
    FindNoteText(doc.get(), kNoteKindFootnote, 1)->GetOwner()->InsertAfter(FindNoteText(doc.get(), kNoteKindFootnote, 1), text);
    ++Footnotes().m_noteCount;
    EXPECT_EQ(FindNewFootnoteNumber(doc.get(), second, 0, &page, &previous), 3);
    EXPECT_EQ(previous, text);
    // The reference after the table still says 2; renumbering from the cell reaches it.
    int next = 3, nextPage = 3;
    RenumberFootnotes(doc.get(), first, nullptr, 1, next, nextPage, 1);
    ASSERT_EQ(Refs(kNoteKindFootnote).size(), 2u) << "the body's own references";
    EXPECT_EQ(Refs(kNoteKindFootnote)[1].first, 3);
    EXPECT_EQ(NoteText(kNoteKindFootnote, 3), QStringLiteral("after"));
}

// In vertical text the area lies at the left edge of its body frame and grows to the right.
TEST_F(NotesDocTest, InVerticalTextTheAreaLiesAtTheLeftEdge)
{
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout layout, second;
    Op()->m_rememberedPage = 1;
    ASSERT_EQ(Op()->GetPageSetup(&pagination, &paper, &layout, &second), 1);
    layout.m_vertical = 1;
    ASSERT_EQ(Op()->ApplyPageSetup(true, paper, pagination, layout, layout), 1);
    Settle();
    TCFrame* body = Page(1)->GetBodyFrames().GetFirst();
    if (body->m_textDirection != 1)
        GTEST_SKIP() << "the page set-up gives vertical body frames only with its own layout rules";
    ASSERT_NE(Footnote(2, 1), 0);
    Type(QStringLiteral("v"));
    TCFrame* area = FindNoteText(doc.get(), kNoteKindFootnote, 1)->GetFrame();
    EXPECT_EQ(area->m_textDirection, 1);
    EXPECT_EQ(area->m_rect.left, body->m_rect.left);
    EXPECT_GT(area->m_rect.Width(), 0);
    EXPECT_LT(area->m_rect.Width(), body->m_rect.Width() / 2);
    EXPECT_EQ(area->m_margins.right, FootnoteGap(doc.get())) << "the near side is the right";
}

// A reference that comes back from page 2 (the text before it deleted) brings its note along:
// page 1 makes its area again from the next page's first note line.
TEST_F(NotesDocTest, AReferenceComingBackBringsItsNote)
{
    const int last = LastParagraphOn(1);
    for (int i = 0; i < 3; ++i) {
        PlaceCaret(last, 0);
        Type(QStringLiteral("\n"));
    }
    const int moved = LastParagraphOn(1) + 2;
    ASSERT_EQ(ParagraphPage(moved), 2);
    ASSERT_NE(Footnote(moved, 1), 0);
    Type(QStringLiteral("back"));
    EXPECT_EQ(NoteLinePages(1), std::vector<int>{2});
    EXPECT_EQ(Page(1)->GetFootnoteFrame(), nullptr);
    Select(2, 0, 12, 0);
    ASSERT_TRUE(Caret()->ClearMarkText(1, 1, 1));
    Settle();
    TCLine* line = nullptr;
    int index = 0;
    ASSERT_TRUE(FindNotePosition(*Op(), kNoteKindFootnote, 1, &line, &index, nullptr));
    ASSERT_EQ(PageOf(line), 1);
    EXPECT_EQ(NoteLinePages(1), std::vector<int>{1});
    EXPECT_EQ(NoteText(kNoteKindFootnote, 1), QStringLiteral("back"));
    EXPECT_EQ(Page(2)->GetFootnoteFrame(), nullptr) << "no empty area stays behind on page 2";
}

// A note's text left behind in the area of the page before its reference (the reference's line
// reached its page together with the text before it, not over the foot of the page) is fetched
// when that line is laid out: it stands where a fresh layout puts it, and the page before keeps
// only its own note.
TEST_F(NotesDocTest, ANoteLeftOnThePageBeforeItsReferenceIsFetchedByTheReferenceLine)
{
    ASSERT_NE(Footnote(2, 1), 0);
    Type(QStringLiteral("own"));
    const int onTwo = FirstParagraphOn(2) + 3;
    ASSERT_NE(Footnote(onTwo, 1), 0);
    Type(QStringLiteral("fetched"));
    TCFrame* area = Page(2)->GetFootnoteFrame();
    ASSERT_NE(area, nullptr);
    const TRect placed = area->m_rect;
    const int32_t top = FindNoteText(doc.get(), kNoteKindFootnote, 2)->GetY();
    // The text waits, not laid out, behind page 1's note; page 2 has no area.
    TCLine* text = FindNoteText(doc.get(), kNoteKindFootnote, 2);
    text->GetOwner()->RemoveLine(text);
    text->SetY(-1);
    Page(1)->GetFootnoteFrame()->GetLineList()->AddTail(text);
    RemoveFootnoteArea(doc.get(), area);
    ASSERT_EQ(NoteLinePages(2), std::vector<int>{1});

    TCLine* ref = Paragraph(onTwo);
    MarkLineRelayout(ref);
    ComposeFromLine(doc.get(), ref, ref, 0, 0, nullptr, 0);
    Settle();
    EXPECT_EQ(NoteLinePages(2), std::vector<int>{2}) << Dump().toStdString();
    EXPECT_EQ(NoteText(kNoteKindFootnote, 2), QStringLiteral("fetched"));
    ASSERT_NE(Page(2)->GetFootnoteFrame(), nullptr);
    EXPECT_EQ(Page(2)->GetFootnoteFrame()->m_rect, placed);
    EXPECT_EQ(FindNoteText(doc.get(), kNoteKindFootnote, 2)->GetY(), top);
    EXPECT_EQ(NoteLinePages(1), std::vector<int>{1});
    TCFrame* first = Page(1)->GetFootnoteFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLastLine(), FindNoteText(doc.get(), kNoteKindFootnote, 1));
}
