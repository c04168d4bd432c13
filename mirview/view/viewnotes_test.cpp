// The header/footer command's answer carried out on the pages of a range, undone and redone
// byte for byte; the note settings command's answer stored and laid out.
#include "view/viewnotes.h"

#include <set>

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "caret/position.h"
#include "editing/notes_testdoc.h"
#include "editing/macrohooks_testing.h"
#include "fields/bookmark.h"
#include "framework/ui/dialogrunner.h"
#include "model/framelist.h"
#include "model/pagenumbering.h"
#include "undo/undonotes.h"

using namespace notetest;

namespace {

// Fixture for the tests that carry out a sheet's answer on a laid-out document. Tests fill a
// record, adjust single fields, apply it and look at the page frames.
class HeaderFooterCommandTest : public NoteDocTest {
protected:
    HeaderFooterCommandTest() : NoteDocTest(300) {}
    // The sheet's answer for headers on pages from..to of one side (0 odd, 1 even, -1 every page).
    void Choose(TCHeaderFooterSheetRecord& r, int what, int from, int to, int side)
    {
        // The fill takes the document's values for the whole record, so a test must set its own
        // fields after calling Choose, or they would be lost here.
        FillHeaderFooterSheet(*Op(), r);
        r.what = what;
        // Choice 2 is the page range, which is what brings from and to into play.
        r.where = 2;
        r.from = from;
        r.to = to;
        // The two kinds act as separate switches: side 0 gives 1 and 0, side 1 gives 0 and 1, and
        // side -1 gives 1 and 1.
        r.firstKind = side == 0 ? 1 : side < 0 ? 1 : 0;
        r.secondKind = side == 1 ? 1 : side < 0 ? 1 : 0;
    }
    std::vector<int> PagesWithHeaders() const
    {
        std::vector<int> pages;
        for (int n = 1; n <= PageCount(); ++n)
            if (Page(n)->GetHeaderFrame())
                pages.push_back(n);
        return pages;
    }
};

} // namespace

// Both cases send the same answer, headers on side 0 of pages 1 to 6. Just m_optionB differs, and
// it moves the result from pages 1, 3, 5 to pages 2, 4, 6.
TEST_F(HeaderFooterCommandTest, HeadersOnOddPagesFollowTheSidesAndUndoExactly)
{
    ASSERT_GE(PageCount(), 6);
    struct Case {
        const char* name;
        uint8_t swap;
        std::vector<int> pages;
    };
    for (const Case& c : {Case{"odd pages", 0, {1, 3, 5}}, Case{"sides swapped", 1, {2, 4, 6}}}) {
        SCOPED_TRACE(c.name);
        // Rebuilding the fixture by hand gives each case a fresh document, so headers and undo
        // steps of the first case cannot reach the second.
        TearDown();
        SetUp();
        doc->GetPagination()->m_optionA = 1;
        doc->GetPagination()->m_optionB = c.swap;
        // Saved after the two options are set, so that they belong to the state undo has to return
        // to.
        const undotest::Streams start = Save();
        const int32_t ids = doc->m_nextFrameId;
        TCHeaderFooterSheetRecord r;
        Choose(r, 0, 1, 6, 0);
        r.header.m_areaLength = 900;
        ASSERT_EQ(ApplyHeaderFooterChoice(*Op(), r, 1), 1);
        Settle();
        EXPECT_EQ(PagesWithHeaders(), c.pages);
        for (int n : c.pages)
            EXPECT_EQ(Page(n)->GetHeaderFrame()->m_rect.top, 900);
        // A set drops repeated ids, so three pages give a size of 3 just when no two of them share
        // a frame.
        std::set<int> made;
        for (int n : c.pages)
            made.insert(Page(n)->GetHeaderFrame()->m_id);
        EXPECT_EQ(made.size(), c.pages.size()) << "every page its own frame";
        ASSERT_EQ(Undo().GetUndoTop()->m_action, undo::kHeaderFooter);
        ExpectUndoCycleKeepingIds(start, ids);
    }
}

TEST_F(HeaderFooterCommandTest, ABookmarkInAReplacedHeaderSurvivesUndoAndRedo)
{
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(1), 1), 1);
    Type(QStringLiteral("title"));
    TCFrame* header = Page(1)->GetHeaderFrame();
    // Selects positions 0 to 3, the "tit" of "title". The bookmark's marks therefore sit in the
    // header's own text and leave with that frame.
    Caret()->SetSelection(header->GetFirstLine(), 0, header->GetFirstLine(), 3);
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("top"));
    ASSERT_NE(mark, nullptr);
    // Later lookups go by id, so the test does not depend on the same bookmark object coming back
    // after undo.
    const uint16_t id = mark->m_id;
    ASSERT_EQ(InsertBookmarkMarks(id, Op()), 1);
    Settle();
    const undotest::Streams start = Save();
    const int32_t ids = doc->m_nextFrameId;
    TCHeaderFooterSheetRecord r;
    Choose(r, 0, 1, 2, -1);
    // Has to follow Choose, which refills the record.
    r.currentPage = 2;
    ASSERT_EQ(ApplyHeaderFooterChoice(*Op(), r, 1), 1);
    Settle();
    TCRange range;
    EXPECT_FALSE(FindBookmarkRange(doc.get(), id, range)) << "the old header left with its mark";
    ExpectUndoCycleKeepingIds(start, ids);
    // The cycle check ends with the change redone, so one more undo is needed before the restored
    // header can be examined.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    ASSERT_NE(doc->GetTypesetInfo()->GetBookmarks().FindById(id), nullptr);
    EXPECT_TRUE(FindBookmarkRange(doc.get(), id, range));
    // The mark must lie in the frame page 1 now uses as its header, not in a detached copy.
    EXPECT_EQ(range.m_start.GetLine()->GetFrame(), Page(1)->GetHeaderFrame());
}

TEST_F(HeaderFooterCommandTest, OnePageKeepsNoUndoStepAndRemovalTakesTheFrames)
{
    // Baseline for showing that the single-page answer below adds no step.
    const int steps = Undo().GetUndoCount();
    TCHeaderFooterSheetRecord r;
    FillHeaderFooterSheet(*Op(), r);
    r.what = 1;
    r.where = 0;
    r.footer.m_areaLength = 700;
    ASSERT_EQ(ApplyHeaderFooterChoice(*Op(), r, 1), 1);
    ASSERT_NE(Page(1)->GetFooterFrame(), nullptr);
    // A footer's length is measured up from the paper's lower edge, so 700 puts the frame's bottom
    // at the paper height less 700.
    EXPECT_EQ(Page(1)->GetFooterFrame()->m_rect.bottom, Page(1)->m_paper.m_height - 700);
    EXPECT_EQ(Undo().GetUndoCount(), steps);

    // The range reaches beyond page 1, which was given its footer above. Unlike that insertion,
    // the removal is recorded and can be undone.
    Choose(r, 1, 1, 3, -1);
    ASSERT_EQ(ApplyHeaderFooterChoice(*Op(), r, TCHeaderFooterSheetRecord::kRemove), 1);
    EXPECT_EQ(Page(1)->GetFooterFrame(), nullptr);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_NE(Page(1)->GetFooterFrame(), nullptr) << "undo brings the removed footer back";
}

TEST_F(HeaderFooterCommandTest, NoteSettingsReachTheAreasAndTheNumbers)
{
    PlaceCaret(2, 1);
    // A footnote has to exist first, since the test needs a footnote area on page 1 to measure.
    ASSERT_NE(InsertNoteCommand(*Op(), true), 0);
    Settle();
    TCNoteSheetRecord r;
    // Starting from the document's own settings means the two assignments below are the
    // differences being applied.
    FillNoteSheet(doc.get(), r);
    EXPECT_EQ(r.footnote.numberingMode, 0) << "continuous numbering shows as the first radio";
    r.footnote.spacing = 200;
    r.footnote.startNumber = 5;
    ASSERT_EQ(ApplyNoteSettings(*Op(), r), 1);
    EXPECT_EQ(Footnotes().m_startNumber, 5);
    TCFrame* area = Page(1)->GetFootnoteFrame();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_margins.top, FootnoteGap(doc.get()));
    // The separator's pen width counts towards the gap when the line is shown: a width of 15 would
    // give 215, a hidden separator gives 200.
    EXPECT_EQ(FootnoteGap(doc.get()), 200 + (Footnotes().m_separatorShown ? Footnotes().m_separator.m_pen.m_width : 0));
}

TEST_F(HeaderFooterCommandTest, TheCommandsRunTheSheetsThroughTheRunner)
{
    // Scripted answers are matched by template number and stand in for the user. Each callback
    // edits the record the command has filled and returns the button.
    fw::ui::ScopedDialogScript script;
    script.Answer<TCHeaderFooterSheetRecord>(TCHeaderFooterSheetRecord::kTemplate, [](TCHeaderFooterSheetRecord& r) {
        r.what = 2;
        r.where = 0;
        return fw::IDOK;
    });
    script.Answer<TCNoteSheetRecord>(TCNoteSheetRecord::kTemplate, [](TCNoteSheetRecord& r) {
        r.endnote.startNumber = 3;
        return fw::IDOK;
    });
    ASSERT_EQ(RunHeaderFooterCommand(*Op()), 1);
    EXPECT_NE(Page(1)->GetHeaderFrame(), nullptr);
    EXPECT_NE(Page(1)->GetFooterFrame(), nullptr);
    EXPECT_EQ(RunNoteSettingsCommand(*Op()), 1);
    EXPECT_EQ(Endnotes().m_startNumber, 3);
    // The runner lists the sheets in the order they ran, which also proves that neither command
    // opened a second one.
    EXPECT_EQ(script.Shown(), (std::vector<int>{566, 521}));
}

// A replay that must refuse (the caret shown in a line of no frame) refuses before it takes any
// frame out: the pages keep the headers they have.
TEST_F(HeaderFooterCommandTest, AReplayThatRefusesKeepsTheCurrentHeaders)
{
    TCHeaderFooterSheetRecord r;
    Choose(r, 0, 1, 3, -1);
    ASSERT_EQ(ApplyHeaderFooterChoice(*Op(), r, 1), 1);
    // Establishes that there are three headers to lose before the refused undo is tried.
    ASSERT_EQ(PagesWithHeaders(), (std::vector<int>{1, 2, 3}));
    TCLine stray;
    TCLine* kept = Caret()->m_line;
    Caret()->m_line = &stray;
    Caret()->m_mode = TCCaret::kText;
    EXPECT_EQ(Undo().Undo(Op()), 0);
    // The stray line is a local object, so the caret must get its real line back before the test
    // ends and the fixture takes the document down.
    Caret()->m_line = kept;
    EXPECT_EQ(PagesWithHeaders(), (std::vector<int>{1, 2, 3})) << "nothing was taken out";
}

// While macros record, the note commands record FootNote (8347) and EndNote (8346) with the
// frame id of the note's text as their "FrameID" variable.
TEST_F(HeaderFooterCommandTest, TheNoteCommandsRecordTheirFrameIds)
{
    // Must exist before the first insertion for that command to be captured.
    TCMacroCapture capture;
    PlaceCaret(2, 1);
    ASSERT_TRUE(CanRunNoteCommand(*Op()));
    const int area = InsertNoteCommand(*Op(), true);
    ASSERT_NE(area, 0);
    EXPECT_FALSE(CanRunNoteCommand(*Op())) << "the caret is in the note's text";
    // Moves the caret out of the footnote's text, where a further note is refused, before the
    // endnote is inserted.
    PlaceCaret(3, 1);
    const int body = InsertNoteCommand(*Op(), false);
    ASSERT_NE(body, 0);
    // The endnote's page is another: the jump there is recorded between them.
    std::vector<int> notes;
    // Other recorded actions, such as the jump, are filtered out, leaving the order of the two
    // note commands.
    for (const TCMacroCapture::Action& a : capture.actions)
        if (a.id == 8347 || a.id == 8346)
            notes.push_back(a.id);
    EXPECT_EQ(notes, (std::vector<int>{8347, 8346}));
    EXPECT_EQ(capture.variables, (std::vector<int32_t>{area, body}));
    doc->m_flags |= CZelDoc::kReadOnly;
    // The caret leaves the endnote's text first, so the refusal below comes from the read-only
    // flag and not from the caret's place.
    PlaceCaret(4, 1);
    EXPECT_FALSE(CanRunNoteCommand(*Op()));
    doc->m_flags &= ~CZelDoc::kReadOnly;
}
