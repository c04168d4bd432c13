// The header, footer and note methods called as a script calls them, by dispatch id.
#include <gtest/gtest.h>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

namespace {

using automationtest::Host;

// Returns the first result as a number. -999 stands for a call that did not run or gave no result,
// which keeps it apart from the methods' own answers 0 and -1.
int Call(int dispid, QVariantList args)
{
    QVariantList out;
    if (TC_IF::Program().Call(dispid, args, out) != TCCallStatus::Ok || out.isEmpty())
        return -999;
    return out.front().toInt();
}

class HeaderNoteMethods : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        ASSERT_NE(TC_IF::ZelOpFromDocId(id), nullptr);
    }
    // Looked up afresh at each use, so a test sees the page as it is after the latest call.
    TCPage* FirstPage() const { return doc->GetBodyPages()->GetAt(0); }
    Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
};

} // namespace

TEST_F(HeaderNoteMethods, HeaderSetsUpTheFrameTakesTheTextAndRemoveTakesItAway)
{
    // Dispatch id 224 is the header method; its sixth argument is the remove flag, false here.
    const int frame = Call(224, {id, 0, QStringLiteral("top"), false, false, false});
    TCFrame* header = FirstPage()->GetHeaderFrame();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(frame, header->m_id);
    EXPECT_TRUE(header->GetFirstLine()->CopyText().startsWith(QStringLiteral("top")));
    EXPECT_EQ(Call(224, {id, 0, QStringLiteral("!"), false, false, false}), frame) << "the same frame again";
    EXPECT_TRUE(header->GetFirstLine()->CopyText().startsWith(QStringLiteral("!top"))) << "at the caret the set-up left";
    // A document without an undo manager counts as having nothing to undo.
    EXPECT_EQ(doc->m_undoManager ? doc->m_undoManager->CanUndo() : 0, 0);
    // Dispatch id 226 sets the header's position; the next check reads that 720 back as the top of
    // the frame.
    EXPECT_EQ(Call(226, {id, 720, true}), 1);
    EXPECT_EQ(FirstPage()->GetHeaderFrame()->m_rect.top, 720);
    Call(224, {id, 0, QString(), false, false, true});
    EXPECT_EQ(FirstPage()->GetHeaderFrame(), nullptr);
    // An id that belongs to no open document is answered with 0.
    EXPECT_EQ(Call(224, {999999, 0, QString(), false, false, false}), 0);
}

TEST_F(HeaderNoteMethods, NotesAreInsertedWithTheirTextAndTheNumberingFollowsTheCalls)
{
    // The result is the id of the frame the caret landed in, compared below with the frame that
    // holds the note's text.
    const int area = Call(230, {id, QStringLiteral("note")});
    ASSERT_GT(area, 0);
    EXPECT_EQ(doc->GetTypesetInfo()->GetFootnote().m_noteCount, 1);
    TCLine* text = FindNoteText(doc, kNoteKindFootnote, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->CopyText().contains(QStringLiteral("note")));
    EXPECT_EQ(text->GetFrame()->m_id, area);
    // From inside the note text an endnote is refused: the caret frame's id comes back.
    EXPECT_EQ(Call(229, {id, QString()}), area);
    EXPECT_EQ(doc->GetTypesetInfo()->GetEndnote().m_noteCount, 0);
    EXPECT_EQ(Call(231, {id, 4}), 1);
    EXPECT_EQ(Call(233, {id, 0x0102}), 1);
    // The two scope calls overwrite the same field, 0 and then 1, so the final check sees only the
    // second; the first is covered by its result.
    EXPECT_EQ(Call(235, {id}), 1);
    EXPECT_EQ(Call(236, {id}), 1);
    const TCNote& n = doc->GetTypesetInfo()->GetFootnote();
    EXPECT_EQ(n.m_startNumber, 4);
    EXPECT_EQ(n.m_numberStyle, 2) << "the style's low byte";
    EXPECT_EQ(n.m_scope, 1) << "each page, then continuous";
}
