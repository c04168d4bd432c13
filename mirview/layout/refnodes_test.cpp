// Reference nodes: which nodes the collectors take from lines and from frames anchored among
// them, the locked-selection test and the text widths a frame asks for.
#include "layout/refnodes.h"

#include <gtest/gtest.h>

#include "caret/selectionset.h"
#include "editing/charnode.h"
#include "layout/navigation_testdoc.h"

TEST(RefNodes, CollectorsTakeMarksNoteReferencesAnchorsAndFieldStarts)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* body = d.AddFrame(page, TCFrame::kBodyText);
    TCFrame* box = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    TCLine* boxLine = TestDoc::AddLine(box, QStringLiteral("x\n"), true, true);
    boxLine->GetNodes()->Add(MakeCharNode(7, 0, 1, 1));    // a bookmark mark in the box
    boxLine->GetNodes()->Add(MakeCharNode(3, 0, 4, 0x01)); // a field start in the box: not taken
    TCLine* line = TestDoc::AddLine(body, QStringLiteral("ab\n"), true, true);
    struct Row {
        uint32_t value;
        uint8_t kind, flags;
    } rows[] = {
        {5, 1, 1},           // bookmark mark
        {5, 1, 0},           // kind 1 without flags: no mark
        {1, 2, 1},           // footnote reference
        {2, 2, 4},           // endnote reference
        {3, 2, 2},           // other note kinds are not taken
        {4, 2, 8},
        {uint32_t(box->m_id), 3, 0}, // anchor of the text box
        {9, 4, 0x01},        // field start
        {9, 4, 0x02},        // field end: not taken
    };
    for (const Row& r : rows)
        line->GetNodes()->Add(MakeCharNode(r.value, 0, r.kind, r.flags));
    TCCharNodeArray marks, notes, objects, fields;
    ASSERT_EQ(CollectReferenceNodes(&d.doc, body->GetLineList(), &marks, &notes, &objects, &fields), 1);
    ASSERT_EQ(marks.GetSize(), 2); // the line's and the box's
    EXPECT_EQ(marks[0].value, 5u);
    EXPECT_EQ(marks[1].value, 7u);
    ASSERT_EQ(notes.GetSize(), 2);
    EXPECT_EQ(notes[0].flags, 1);
    EXPECT_EQ(notes[1].flags, 4);
    ASSERT_EQ(objects.GetSize(), 1);
    EXPECT_EQ(int32_t(objects[0].value), box->m_id);
    ASSERT_EQ(fields.GetSize(), 1);
    EXPECT_EQ(fields[0].value, 9u);
    // Missing arrays take nothing.
    EXPECT_EQ(CollectReferenceNodes(&d.doc, body->GetLineList(), nullptr, &notes, &objects), 0);
}

TEST(RefNodes, ASelectionIsLockedOnlyWhenEveryFrameIs)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* a = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    TCFrame* b = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    TCSelectionSet selection;
    EXPECT_EQ(SelectionHasLockedFrame(&selection), 0);
    selection.AddTail(a);
    selection.AddTail(b);
    a->m_flags |= TCFrame::kFlagLocked;
    EXPECT_EQ(SelectionHasLockedFrame(&selection), 0);
    b->m_flags |= TCFrame::kFlagLocked;
    EXPECT_EQ(SelectionHasLockedFrame(&selection), 1);
    selection.RemoveAll(false);
}

TEST(RefNodes, AnEmptyParagraphAsksForTheSmallestWidths)
{
    TestDoc d;
    TCFrame* box = d.AddFrame(d.AddPage(), TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    int minWidth = -1, maxWidth = -1;
    // Without lines: the insets, both widths 0.
    EXPECT_EQ(GetFrameMinTextWidth(&d.doc, box, minWidth, maxWidth), 15);
    EXPECT_EQ(minWidth, 0);
    EXPECT_EQ(maxWidth, 0);
    TestDoc::AddLine(box, QString(), true, true);
    EXPECT_EQ(GetFrameMinTextWidth(&d.doc, box, minWidth, maxWidth), 15);
    EXPECT_EQ(minWidth, 15);
    EXPECT_EQ(maxWidth, 60);
    EXPECT_EQ(GetFrameMinTextWidth(&d.doc, nullptr, minWidth, maxWidth), 0);
}
