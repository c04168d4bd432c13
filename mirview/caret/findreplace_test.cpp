/*
 * Runs the find engine on small documents and checks its results as pairs of character offsets.
 * Most tests go through a fixture that keeps one engine alive across calls, so a repeated search
 * goes on from the previous match; a test that needs a clean start resets the engine. Others call
 * the engine directly, to set up a scope, to count or to highlight. The last test needs no
 * document and follows the program's engine through exit.
 */
#include "caret/findreplace.h"

#include "app/zelapp.h"
#include "caret/caretedit_testdoc.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "layout/opendocs.h"
#include "model/framelist.h"
#include "tableedit/tablemanager.h"

class FindTest : public CaretEditTest {
protected:
    // Made on first use, after the fixture has its document; resetting m_engine gives the next
    // call an engine without a remembered match.
    TCFindReplace& Engine()
    {
        if (!m_engine)
            m_engine = std::make_unique<TCFindReplace>(doc->GetZelOp());
        return *m_engine;
    }
    // Searches from the caret as the dialog does, returning the result; the match as offsets.
    int Find(const QString& text, int direction = TCFindReplace::kDown, uint32_t options = 0)
    {
        TCFindReplace& e = Engine();
        // Replaces only the two matching options. The bits that remember the last match survive,
        // so calling Find again moves on.
        e.m_options = (e.m_options & ~(TCFindReplace::kWholeWords | TCFindReplace::kMatchCase)) | options;
        e.SetDirection(direction);
        // The text is set before the range is read, because with no search text the engine would
        // take the selection as its text.
        e.SetSearchText(text);
        e.InitRangeFromCaret(&Caret());
        const int r = e.FindNext();
        if (r == TCFindReplace::kFound)
            e.SelectMatch(&Caret());
        return r;
    }
    std::pair<int, int> Match() const { return {Offset(true), Offset(false)}; }
    void TearDown() override
    {
        // The engine points at the document's operation object, so it goes before the base class
        // tears down.
        m_engine.reset();
        CaretEditTest::TearDown();
    }

    fw::TempProfile m_profile;
    std::unique_ptr<TCFindReplace> m_engine;
};

TEST_F(FindTest, CaseFoldsOnlyTheFirst256Codes)
{
    // The first part is 12 characters long, which puts the two syllables at offsets 12 and 13.
    // \"ABC\" stands at 2 to 5 and \"Abc\" at 8 to 11.
    SetText(QStringLiteral("x ABC y Abc ") + QChar(0xAC41) + QChar(0xAC61));
    const struct {
        QString text;
        uint32_t options;
        int result;
        std::pair<int, int> match;
    } cases[] = {
        {QStringLiteral("abc"), 0, 1, {2, 5}},
        {QStringLiteral("abc"), TCFindReplace::kMatchCase, 0, {0, 0}},
        {QStringLiteral("Abc"), TCFindReplace::kMatchCase, 1, {8, 11}},
        // Hangul syllables whose low bytes are 'A' and 'a' are never folded into each other.
        {QString(QChar(0xAC61)), 0, 1, {13, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PlaceAt(0);
        // A new engine for each case; otherwise a match remembered from the case before would
        // shift the starting point.
        m_engine.reset();
        ASSERT_EQ(Find(c.text, TCFindReplace::kDown, c.options), c.result);
        if (c.result == 1) {
            EXPECT_EQ(Match(), c.match);
        }
    }
}

TEST_F(FindTest, FieldMarksArePassedOverButAPictureEndsTheMatch)
{
    SetText(QStringLiteral("abcd abcd"));
    TCCharNodeArray* nodes = Body()->GetFirstLine()->GetNodes();
    // a [field start] b [field end] c d — then a picture between b and c of the second word.
    nodes->InsertAt(1, MakeCharNode(3, m_att, 4, 1));
    // Indexes count the nodes already inserted: with the first mark in at 1, b stands at 2 and
    // this mark goes in at 3.
    nodes->InsertAt(3, MakeCharNode(3, m_att, 4, 2));
    auto* picture = new TCFrame;
    picture->m_type = TCFrame::kRectangle;
    picture->m_id = doc->NewFrameId();
    doc->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);
    // By now the second word begins at 7, so index 9 lies between its b and c.
    nodes->InsertAt(9, MakeCharNode(uint32_t(picture->m_id), m_att, 3));
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    PlaceAt(0);
    ASSERT_EQ(Find(QStringLiteral("abcd")), 1);
    // The offsets include both field marks, so four letters cover six places.
    EXPECT_EQ(Match(), std::make_pair(0, 6));
    // The attempt on the second word reaches the picture after b and fails there.
    ASSERT_EQ(Find(QStringLiteral("abcd")), 0);
    // The picture's own text place is not searched as a character, the field's result text is.
    nodes->InsertAt(2, MakeCharNode(u'r', m_att, 4, 4));
    // The new node has flag 4, which the two marks lack, so it is compared. \"ar\" matches across
    // the start mark between a and r.
    PlaceAt(0);
    m_engine.reset();
    EXPECT_EQ(Find(QStringLiteral("ar")), 1);
}

// \"and\" fails because d follows, \"band\" because b stands before. The word at 12 ends at a line
// break and the one at 15 at the end of the text; both count as whole words.
TEST_F(FindTest, WholeWordsSkipsWordsThatContinue)
{
    SetText(QStringLiteral("an and band an\nan"));
    PlaceAt(0);
    std::vector<std::pair<int, int>> matches;
    // The guard turns a search that does not advance into a failed comparison instead of an
    // endless loop.
    for (int guard = 0; guard < 10 && Find(QStringLiteral("an"), TCFindReplace::kDown, TCFindReplace::kWholeWords) == 1; ++guard)
        matches.push_back(Match());
    EXPECT_EQ(matches, (std::vector<std::pair<int, int>> {{0, 2}, {12, 14}, {15, 17}}));
}

// An upward match is still reported as start before end. After the match at 0 the search steps
// back to place 1, finds no further b before it and runs out of text.
TEST_F(FindTest, UpFromTheEndFindsTheStartThenNothing)
{
    SetText(QStringLiteral("ab xx ab"));
    PlaceAt(8);
    ASSERT_EQ(Find(QStringLiteral("ab"), TCFindReplace::kUp), 1);
    EXPECT_EQ(Match(), std::make_pair(6, 8));
    ASSERT_EQ(Find(QStringLiteral("ab"), TCFindReplace::kUp), 1);
    EXPECT_EQ(Match(), std::make_pair(0, 2));
    EXPECT_EQ(Find(QStringLiteral("ab"), TCFindReplace::kUp), 0);
}

TEST_F(FindTest, EmptyTextFindsNothingAndLeavesTheRange)
{
    SetText(QStringLiteral("abc"));
    PlaceAt(1);
    TCFindReplace& e = Engine();
    // Called directly rather than through Find, so the caret's place is in the range before the
    // search refuses the empty text.
    e.InitRangeFromCaret(&Caret());
    e.SetSearchText(QString());
    EXPECT_EQ(e.FindNext(), TCFindReplace::kNoText);
    EXPECT_EQ(e.m_range.m_start.GetIndex(), 1);
}

TEST_F(FindTest, HistoryKeepsFourteenNewestFirstAndTheLongTextIsCut)
{
    {
        // The block ends this engine's life, and its destructor writes the histories that are read
        // back below.
        TCFindReplace e(doc->GetZelOp());
        // Fifteen texts for fourteen places: t1, the oldest, drops out and t2 becomes the last.
        for (int i = 1; i <= 15; ++i)
            e.SetSearchText(QStringLiteral("t%1").arg(i));
        ASSERT_EQ(e.SearchHistory().size(), 14);
        EXPECT_EQ(e.SearchHistory().front(), QStringLiteral("t15"));
        EXPECT_EQ(e.SearchHistory().back(), QStringLiteral("t2"));
        e.SetSearchText(QStringLiteral("t7"));
        EXPECT_EQ(e.SearchHistory().front(), QStringLiteral("t7"));
        // t7 was already in the list, so it moves to the front without changing the size.
        EXPECT_EQ(e.SearchHistory().size(), 14);
        e.SetSearchText(QString(300, QLatin1Char('q')));
        EXPECT_EQ(e.GetSearchLength(), 259);
    }
    // The engine's histories went to the profile and come back in the next one.
    QStringList saved;
    LoadProfileList(saved, QStringLiteral("SearchStr"));
    ASSERT_EQ(saved.size(), 14);
    // The long text, entered last, is at 0 and t7 right behind it.
    EXPECT_EQ(saved.at(1), QStringLiteral("t7"));
    TCFindReplace next(doc->GetZelOp());
    EXPECT_EQ(next.SearchHistory(), saved);
}

TEST_F(FindTest, SelectionScopeTestsOnlyWhereAnAttemptBegins)
{
    SetText(QStringLiteral("xxab abxx"));
    // Down: the scope is "xab a"; the second "ab" starts on its last character and is found.
    Caret().SetSelection(Body()->GetFirstLine(), 1, Body()->GetFirstLine(), 6);
    TCFindReplace& e = Engine();
    e.SetSearchText(QStringLiteral("ab"));
    e.InitRangeFromCaret(&Caret());
    // Makes FindNext take the selection as its scope and start at the selection's edge, not one
    // character beyond it.
    e.m_newSearch = true;
    ASSERT_EQ(e.FindNext(), 1);
    e.SelectMatch(&Caret());
    EXPECT_EQ(Match(), std::make_pair(2, 4));
    ASSERT_EQ(e.FindNext(), 1);
    e.SelectMatch(&Caret());
    EXPECT_EQ(Match(), std::make_pair(5, 7));
    // Going on leaves the scope: declining selects the scope again.
    fw::ScriptedResponder no;
    no.Queue(fw::IDNO);
    fw::ScopedPromptResponder scoped(&no);
    // After the match at 5 the search starts at 6, which is no longer inside the scope, so the
    // question comes up and gets the queued No.
    EXPECT_EQ(e.FindNext(), TCFindReplace::kStayedInScope);
    ASSERT_EQ(no.Shown().size(), 1u);
    EXPECT_EQ(Match(), std::make_pair(1, 6));

    // Up: a match that ends inside the scope and begins before it is found.
    m_engine.reset();
    // The scope is now 3 to 6. The match at 1 to 4 is tried from its end, 4, which lies inside.
    Caret().SetSelection(Body()->GetFirstLine(), 3, Body()->GetFirstLine(), 6);
    TCFindReplace& up = Engine();
    up.SetDirection(TCFindReplace::kUp);
    up.SetSearchText(QStringLiteral("xab"));
    up.InitRangeFromCaret(&Caret());
    up.m_newSearch = true;
    ASSERT_EQ(up.FindNext(), 1);
    up.SelectMatch(&Caret());
    EXPECT_EQ(Match(), std::make_pair(1, 4));
}

TEST_F(FindTest, CountingLeavesTheCaretWhereItWas)
{
    SetText(QStringLiteral("cat dog cat\ncat"));
    // Place 5 lies inside \"dog\", away from all three matches, so a caret that was not restored
    // would show.
    PlaceAt(5);
    TCFindReplace& e = Engine();
    e.SetSearchText(QStringLiteral("cat"));
    EXPECT_EQ(e.CountMatches(), 3);
    EXPECT_EQ(Offset(), 5);
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    EXPECT_EQ(doc->GetZelOp()->m_allMatches, 0);

    // The operation object's find-again goes through the same count.
    doc->GetZelOp()->SetLastSearchText(QStringLiteral("dog"));
    // Set beforehand so that the check for 0 below proves the count cleared it.
    doc->GetZelOp()->m_allMatches = 1;
    ASSERT_TRUE(EditingServices().countMatches);
    doc->GetZelOp()->FindAgain();
    EXPECT_EQ(doc->GetZelOp()->m_allMatches, 0);
    EXPECT_EQ(Offset(), 5);
}

// Two matches of two characters give four records, at places 0, 1, 3 and 4, so the third record
// has index 3.
TEST_F(FindTest, HighlightRecordsEveryCharacterOfEveryMatch)
{
    SetText(QStringLiteral("ab ab"));
    TCFindReplace& e = Engine();
    e.SetDirection(TCFindReplace::kAll);
    e.SetSearchText(QStringLiteral("ab"));
    EXPECT_EQ(e.HighlightAll(false), 2);
    ASSERT_EQ(doc->m_highlights.size(), 4u);
    EXPECT_EQ(doc->m_highlights[2].index, 3);
    // Recording leaves both the highlights and the flag set, so the test clears them itself.
    doc->m_highlights.clear();
    doc->GetZelOp()->m_allMatches = 0;
}

// FindNext alone ends the match at 2, right after the vowel; SelectMatch then moves the end to 3.
TEST_F(FindTest, AMatchInsideAVietnameseClusterTakesInTheToneMark)
{
    // a, the vowel e and its combining tone mark (U+0301), b.
    SetText(QStringLiteral("ae") + QChar(0x0301) + QStringLiteral("b"));
    PlaceAt(0);
    ASSERT_EQ(Find(QStringLiteral("ae")), 1);
    // The match ends between the vowel and its tone mark: it takes the mark too.
    EXPECT_EQ(Match(), std::make_pair(0, 3));
}

TEST_F(FindTest, TextWaitingForLayoutIsComposedBeforeItIsSearched)
{
    SetText(QStringLiteral("one two"));
    // New text in the line, not laid out yet: the search composes it before reading it.
    TCLine* line = Body()->GetFirstLine();
    // Gives \"one three two\", with the new word at 4 to 9. The nodes are changed directly, so the
    // line has to be marked as pending by hand for the search to compose it.
    line->GetNodes()->InsertText(QStringLiteral("three "), m_att, 4);
    MarkLineRelayout(line);
    PlaceAt(0);
    ASSERT_EQ(Find(QStringLiteral("three")), 1);
    EXPECT_EQ(Match(), std::make_pair(4, 9));
    EXPECT_FALSE(Caret().m_line->IsRelayoutPending());
    EXPECT_NE(Caret().m_line->GetY(), -1);
}

TEST_F(FindTest, SelectingAMatchEndsACellBlock)
{
    SetText(QStringLiteral("find me"));
    TCTableManager* tables = doc->GetTableManager();
    ASSERT_TRUE(tables);
    // The state is set by hand, without a real table; it is enough to make SelectMatch end the
    // cell selection.
    tables->m_selectionState = 1;
    PlaceAt(0);
    ASSERT_EQ(Find(QStringLiteral("me")), 1);
    EXPECT_EQ(tables->m_selectionState, 0);
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    EXPECT_EQ(Match(), std::make_pair(5, 7));
}

// Uses no fixture and no document: setting the search text touches only the engine's own text and
// history, so a null operation object will do.
TEST(ProgramFindEngine, GoesAtTheProgramsExitWithItsHistories)
{
    // Declared first, so the temporary profile is still there when the engine saves its histories
    // and when they are read back.
    fw::TempProfile profile;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    InstallDocumentServices();
    TheApp().InitCore({"mirview"});
    ProgramFindEngine(nullptr).SetSearchText(QStringLiteral("kept for the next run"));
    TheApp().ExitInstance();
    // The exit has destroyed the engine, and asking for the existing one does not make another.
    EXPECT_EQ(ExistingProgramFindEngine(), nullptr);
    QStringList saved;
    LoadProfileList(saved, QStringLiteral("SearchStr"));
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.front(), QStringLiteral("kept for the next run"));
}
