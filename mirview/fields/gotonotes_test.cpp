// Going to notes over a laid-out document with footnotes and an endnote: references and texts by
// number, next and previous, clamping, the end of the chain, and the dialog's status line.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dialogs/gotodialog.h"
#include "editing/notes_testdoc.h"
#include "fields/gotoplace.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"

using namespace notetest;

namespace {

// Status texts keep their number so that the line can be read; others are "msg <id>".
const char* Lookup(unsigned id)
{
    // The returned pointer leads into this one string, so it holds only until the next lookup.
    static std::string text;
    // For example 21018 gives "21018:%d;", which shows as "21018:2;" once the number 2 is filled
    // in, while 21015 gives "msg 21015".
    text = id >= 21016 && id <= 21022 ? std::to_string(id) + ":%d;" : "msg " + std::to_string(id);
    return text.c_str();
}

// The tests share one layout: footnotes 1 to 3 are referenced in paragraphs 3, 6 and 9, and
// endnote 1 in paragraph 12. The expected places and the clamping depend on these counts.
class GoToNotesTest : public NoteDocTest {
protected:
    void SetUp() override
    {
        NoteDocTest::SetUp();
        // A fatal failure in the base only returns from the base's own function, so without this
        // check the notes would be put into an unfinished document.
        if (HasFatalFailure())
            return;
        fw::SetResourceLookup(&Lookup);
        ASSERT_NE(Footnote(3, 2), 0);
        ASSERT_NE(Footnote(6, 1), 0);
        ASSERT_NE(Footnote(9, 0), 0);
        ASSERT_NE(Endnote(12, 3), 0);
        // Stepping starts from the caret, so it goes back to the start of the text, ahead of every
        // note.
        PlaceCaret(0, 0);
    }
    void TearDown() override
    {
        // The dialog works on this test's document, so it goes before the base takes that down.
        // Where none is open, deleting null does nothing.
        delete GoToDialog::Current();
        fw::SetResourceLookup(nullptr);
        NoteDocTest::TearDown();
    }
    // An empty number means the next place of the kind from the caret on.
    bool Go(int kind, const char* number) { return gotoplace::Go(*Op(), kind, QString::fromLatin1(number)); }
    bool Previous(int kind) { return gotoplace::Previous(*Op(), kind, QString()); }
    bool At(int paragraph, int index) const
    {
        return Caret()->m_mode == TCCaret::kText && Caret()->m_line == Paragraph(paragraph) && Caret()->m_index == index;
    }
    // The caret in a note's own text: the note's number and its frame type.
    std::pair<int, int> InNoteText() const
    {
        // A missing line or frame reads as -1, so a failed move shows up as a wrong pair instead
        // of a crash.
        const TCLine* l = Caret()->m_line;
        const TCFrame* f = l ? l->GetFrame() : nullptr;
        return {l ? l->GetNoteNumber() : -1, f ? int(f->m_type) : -1};
    }

    fw::ScriptedResponder m_responder;
    // It keeps the address of the responder and must therefore be declared after it, so that it is
    // destroyed first.
    fw::ScopedPromptResponder m_scope{&m_responder};
};

TEST_F(GoToNotesTest, ReferencesByNumberAndByStepping)
{
    // The cases share one caret and run in order: each starts where the one before ended. Number 9
    // goes to the third footnote at (9, 0), the failing step leaves the caret there, and previous
    // then finds (6, 1).
    const struct {
        const char* what;
        int kind;
        const char* number; // null: previous
        bool ok;
        int paragraph, index;
    } cases[] = {
        {"next from the start", gotoplace::kFootnoteRef, "", true, 3, 2},
        {"next from a reference", gotoplace::kFootnoteRef, "", true, 6, 1},
        {"number 1", gotoplace::kFootnoteRef, "1", true, 3, 2},
        {"a number above the count: the last", gotoplace::kFootnoteRef, "9", true, 9, 0},
        {"no footnote after the last", gotoplace::kFootnoteRef, "", false, 9, 0},
        {"previous", gotoplace::kFootnoteRef, nullptr, true, 6, 1},
        {"the endnote", gotoplace::kEndnoteRef, "1", true, 12, 3},
        {"endnote above the count", gotoplace::kEndnoteRef, "4", true, 12, 3},
        {"no endnote before the only one", gotoplace::kEndnoteRef, nullptr, false, 12, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.number ? Go(c.kind, c.number) : Previous(c.kind), c.ok);
        EXPECT_TRUE(At(c.paragraph, c.index)) << Caret()->m_index;
    }
}

TEST_F(GoToNotesTest, NoteTextsStepFromTextToTextAndStopAfterTheLast)
{
    ASSERT_TRUE(Go(gotoplace::kFootnoteText, ""));
    // The first value is the note's number and 18 is the frame type in which a footnote's text
    // stands.
    EXPECT_EQ(InNoteText(), std::make_pair(1, 18));
    ASSERT_TRUE(Go(gotoplace::kFootnoteText, ""));
    EXPECT_EQ(InNoteText(), std::make_pair(2, 18));
    ASSERT_TRUE(Go(gotoplace::kFootnoteText, "9"));
    EXPECT_EQ(InNoteText(), std::make_pair(3, 18));
    TCPosition p;
    // The step is asked directly here and gives 0 at the end of the chain. Previous below still
    // counts from note 3 and reaches note 2.
    EXPECT_EQ(TCTypesetInfo::GoToNextNote(*Op(), 2, p), 0) << "next from the last footnote text";
    ASSERT_TRUE(Previous(gotoplace::kFootnoteText));
    EXPECT_EQ(InNoteText(), std::make_pair(2, 18));
    // An endnote's text stands in body text with its number.
    PlaceCaret(0, 0);
    ASSERT_TRUE(Go(gotoplace::kEndnoteText, ""));
    // Endnotes count on their own, so this one is number 1 despite the three footnotes; the frame
    // type tells it from a footnote text.
    EXPECT_EQ(InNoteText(), std::make_pair(1, int(TCFrame::kBodyText)));
    EXPECT_EQ(TCTypesetInfo::GoToNextNote(*Op(), 8, p), 0);
}

TEST_F(GoToNotesTest, TheStatusLineTellsWhereTheCaretStandsForTheKind)
{
    GoToDialog d(Op());
    // The controls are found by object names that are their numbers.
    auto* kinds = d.findChild<QListWidget*>(QStringLiteral("10046"));
    auto* status = d.findChild<QLabel*>(QStringLiteral("205"));
    auto* go = d.findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_TRUE(kinds && status && go);
    // Each status is two texts joined: the lead 21015, then the kind's own text with the number of
    // the note at the caret, or 21024 when there is no table to go to.
    const struct {
        int kind;
        const char* shown;
    } cases[] = {
        {gotoplace::kFootnoteRef, "msg 21015" "21018:2;"},
        {gotoplace::kEndnoteRef, "msg 21015" "21019:1;"},
        {gotoplace::kFootnoteText, "msg 21015" "21020:1;"},
        {gotoplace::kEndnoteText, "msg 21015" "21021:1;"},
        {gotoplace::kTable, "msg 21015" "msg 21024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PlaceCaret(0, 0);
        if (c.kind == gotoplace::kFootnoteRef) {
            ASSERT_TRUE(Go(c.kind, "2")); // the status line is read before the dialog moves
        }
        // The kind serves as the row number, so the list has to keep the order of the kind
        // constants.
        kinds->setCurrentRow(c.kind);
        // The other kinds are reached through the button from the start of the text, which is why
        // they show number 1.
        if (c.kind != gotoplace::kFootnoteRef)
            QTest::mouseClick(go, Qt::LeftButton);
        EXPECT_EQ(status->text().toStdString(), c.shown);
    }
    // The count covers the whole loop, so the four note kinds must have passed without a prompt.
    EXPECT_EQ(m_responder.Shown().size(), 1u) << "only the table kind fails";
}

} // namespace
