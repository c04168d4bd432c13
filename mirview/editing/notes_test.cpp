/*
 * Checks two lookups on small documents built by hand: from a note number to the line where its
 * text starts, and from a frame id to the lowest and highest footnote referred to inside it.
 * NotesDoc adds note areas and anchored text boxes to the FlowDoc pages, and the tests put note
 * numbers and reference nodes straight onto lines, without the insertion commands. The lines carry
 * distinct texts such as p1.2, so a failed comparison shows which line was found.
 */
#include "editing/notes.h"

#include <gtest/gtest.h>

#include "editing/charnode.h"
#include "layout/reflow_testdoc.h"
#include "model/framelist.h"

using namespace flowtest;

namespace {

// The note number fills the low 16 bits of the node's value, which leaves the page number in the
// upper half at 0.
TCCharNode FootnoteRef(uint16_t note) { return MakeCharNode(note, 0, 2, 1); }
TCCharNode Anchor(int32_t frameId) { return MakeCharNode(uint32_t(frameId), 0, 3, 0); }
QString TextOf(const TCLine* line) { return line ? FlowDoc::Text(line) : QStringLiteral("(none)"); }

struct NotesDoc : FlowDoc {
    NotesDoc() : FlowDoc(2) {}
    // A note area on the page holding one line per number given, named by page and place.
    TCFrame* AddNoteArea(int page, std::initializer_list<int> numbers)
    {
        auto* area = new TCFrame;
        area->m_type = TCFrame::kFootnoteArea;
        area->m_id = doc.NewFrameId();
        area->m_ownerFrameId = Body(page)->m_id;
        Page(page)->GetLayoutFrames().AddFrame(area, TCFrame::kNoZOrder);
        area->SetPage(Page(page), 0);
        int place = 0;
        for (int n : numbers)
            AddLine(area, QStringLiteral("p%1.%2").arg(page).arg(++place))->SetNoteNumber(uint16_t(n));
        return area;
    }
    TCFrame* AddTextBox(std::initializer_list<TCCharNode> nodes)
    {
        TCFrame* box = doc.NewFrame(TCFrame::kTextBox);
        doc.GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
        TCLine* line = AddLine(box, QStringLiteral("box"));
        // Every node goes in at index 0, so the list ends up reversed: {5, anchor, 3} reads 3,
        // anchor, 5 ahead of the text.
        for (const TCCharNode& n : nodes)
            line->GetNodes()->InsertAt(0, n);
        return box;
    }
};

} // namespace

TEST(Notes, FootnoteTextsAreFoundAlongTheChainOfNoteAreas)
{
    NotesDoc d;
    d.AddNoteArea(1, {1, 2, 2});
    d.AddNoteArea(2, {3});
    EXPECT_EQ(TextOf(FindNoteText(&d.doc, kNoteKindFootnote, 2)), QStringLiteral("p1.2"));
    EXPECT_EQ(TextOf(FindNoteText(&d.doc, kNoteKindFootnote, 3)), QStringLiteral("p2.1"));
    EXPECT_EQ(FindNoteText(&d.doc, kNoteKindFootnote, 4), nullptr);
    EXPECT_EQ(FindNoteText(&d.doc, 2, 1), nullptr) << "only footnotes and endnotes have texts";
    EXPECT_EQ(FindNoteText(nullptr, kNoteKindFootnote, 1), nullptr);
}

TEST(Notes, EndnoteTextIsTheFirstLineOfItsRunNearestTheEnd)
{
    NotesDoc d;
    FlowDoc::AddLine(d.Body(1), "body");
    FlowDoc::AddLine(d.Body(1), "e1a")->SetNoteNumber(1);
    // Note 1 runs over the page boundary, so a search from the end meets e1b first and must go on
    // back to e1a.
    FlowDoc::AddLine(d.Body(2), "e1b")->SetNoteNumber(1);
    FlowDoc::AddLine(d.Body(2), "e2")->SetNoteNumber(2);
    EXPECT_EQ(TextOf(FindNoteText(&d.doc, kNoteKindEndnote, 1)), QStringLiteral("e1a"));
    EXPECT_EQ(TextOf(FindNoteText(&d.doc, kNoteKindEndnote, 2)), QStringLiteral("e2"));
    EXPECT_EQ(FindNoteText(&d.doc, kNoteKindEndnote, 3), nullptr);
}

TEST(Notes, FootnoteRangeOfAFrameTakesAnchoredFramesAndSurvivesACycle)
{
    NotesDoc d;
    TCFrame* inner = d.AddTextBox({FootnoteRef(9)});
    TCFrame* outer = d.AddTextBox({FootnoteRef(5), Anchor(inner->m_id), FootnoteRef(3)});
    // The inner box anchors the outer one again, as a damaged file could.
    inner->GetFirstLine()->GetNodes()->InsertAt(0, Anchor(outer->m_id));
    TCFrame* plain = d.AddTextBox({});

    int first = -1, last = -1;
    // Read in order, outer gives 3, then 9 through the inner box, then 5. The expected 3 and 9 are
    // therefore the smallest and largest numbers, not the first and last met.
    ASSERT_TRUE(FrameFootnoteRefRange(&d.doc, outer->m_id, &first, &last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 9);
    EXPECT_FALSE(FrameFootnoteRefRange(&d.doc, plain->m_id, &first, &last));
    EXPECT_FALSE(FrameFootnoteRefRange(&d.doc, 12345, &first, &last));
    // Body columns are not searched this way: their references are the line's own.
    FlowDoc::AddLine(d.Body(1), "b")->GetNodes()->InsertAt(0, FootnoteRef(1));
    EXPECT_FALSE(FrameFootnoteRefRange(&d.doc, d.Body(1)->m_id, &first, &last));
    EXPECT_EQ(first, 3) << "outputs are left alone when there is nothing";
}
