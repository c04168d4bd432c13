// Frame text queries and note references: text boxes anchored in a body column, a table whose
// cells hold references, renumbering in text order and collecting by number.
#include "editing/noterefs.h"

#include <gtest/gtest.h>

#include "editing/charnode.h"
#include "editing/notes.h"
#include "layout/navigation_testdoc.h"
#include "table/table.h"
#include "table/table_testing.h"

namespace {

TCCharNode NoteRef(int kind, uint32_t number) { return TCCharNode{2, uint8_t(kind), 0, number}; }
TCCharNode Anchor(const TCFrame* frame) { return TCCharNode{3, 0, 0, uint32_t(frame->m_id)}; }

// A body column holding "ab" with footnote 5, then a text box anchored there holding footnote 3
// and endnote 1, then a table anchored there whose second cell holds footnote 9.
struct NoteDoc {
    TestDoc d;
    TCPage* page = nullptr;
    TCFrame* body = nullptr;
    TCFrame* box = nullptr;
    TCFrame* tableFrame = nullptr;
    TCLine* bodyLine = nullptr;
    TCLine* boxLine = nullptr;
    TCLine* cellLine = nullptr;

    NoteDoc()
    {
        page = d.AddPage();
        body = d.AddFrame(page, TCFrame::kBodyText);
        bodyLine = TestDoc::AddLine(body, QStringLiteral("ab\n"), true, true);
        bodyLine->GetNodes()->InsertAt(1, NoteRef(1, 5));
        bodyLine->SetLineFlag(3, 1);
        box = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
        boxLine = TestDoc::AddLine(box, QStringLiteral("x\n"), true, true);
        boxLine->GetNodes()->InsertAt(0, NoteRef(1, 3));
        boxLine->GetNodes()->InsertAt(1, NoteRef(4, 1));
        boxLine->SetLineFlag(3, 1);
        boxLine->SetLineFlag(4, 1);
        box->m_anchorLine = bodyLine;
        std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(d.doc, page, 1, 2, 1000, 3000, 1000, 500,
                                                                   {QStringLiteral("c1"), QStringLiteral("c2")});
        tableFrame = table.get();
        d.doc.GetBodyAnchoredFrames()->AddFrame(table.release(), TCFrame::kNoZOrder);
        cellLine = TableOfFrame(tableFrame)->GetLastCell()->GetFrame()->GetFirstLine();
        cellLine->GetNodes()->InsertAt(0, NoteRef(1, 9));
        cellLine->SetLineFlag(3, 1);
        // The anchors follow the reference in the body line.
        bodyLine->GetNodes()->InsertAt(2, Anchor(box));
        bodyLine->GetNodes()->InsertAt(3, Anchor(tableFrame));
        bodyLine->SetLineFlag(1, 1);
    }
};

TEST(NoteRefs, ReferencesInAnchoredFramesAndCellsAreFoundInTextOrder)
{
    NoteDoc n;
    TCFrame* owner = nullptr;
    TCCharNode* found = FrameFindNoteRef(&n.d.doc, n.body, 1, 3, &owner, 1, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(owner, n.box);
    found = FrameFindNoteRef(&n.d.doc, n.body, 1, 9, &owner, 1, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(owner, TableOfFrame(n.tableFrame)->GetLastCell()->GetFrame());
    // Any footnote: forward the body's own first, backward the table's.
    EXPECT_EQ(FrameFindNoteRef(&n.d.doc, n.body, 1, -1, &owner, 1, 1)->value & 0xFFFF, 5u);
    EXPECT_EQ(FrameFindNoteRef(&n.d.doc, n.body, 1, -1, &owner, 0, 1)->value & 0xFFFF, 9u);
    // The endnote mask finds only the endnote.
    EXPECT_EQ(FrameFindNoteRef(&n.d.doc, n.body, 4, -1, &owner, 1, 1)->flags, 4);
    EXPECT_EQ(FrameFindNoteRef(&n.d.doc, n.body, 1, 42, &owner, 1, 1), nullptr);

    TCLine* line = nullptr;
    int index = -1;
    ASSERT_EQ(FrameFindNoteRefPosition(&n.d.doc, n.tableFrame, 1, 9, &line, &index), 1);
    EXPECT_EQ(line, n.cellLine);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FrameFindNoteRefPosition(&n.d.doc, n.box, 4, 3, &line, &index), 0);
}

TEST(NoteRefs, RenumberingStartsAtTheFirstReferencesOwnNumberAndTellsTheNoteText)
{
    NoteDoc n;
    std::vector<std::pair<int, int>> told;
    TCNoteRefServices saved = NoteRefServices();
    NoteRefServices().setNoteTextNumber = [&](CZelDoc*, TCLine*, int noteClass, int number, int) {
        told.push_back({noteClass, number});
    };
    // A second footnote in the box; the table is numbered through its own frame afterwards.
    n.boxLine->GetNodes()->InsertAt(2, NoteRef(1, 7));
    int number = 0, second = 100;
    FrameRenumberNoteRefs(&n.d.doc, n.box, 1, number, second, 1);
    EXPECT_EQ(n.boxLine->GetCharNode(0)->value, 3u | (100u << 16)); // started at its own 3
    EXPECT_EQ(n.boxLine->GetCharNode(2)->value, 4u | (101u << 16));
    EXPECT_EQ(n.boxLine->GetCharNode(1)->value, 1u); // the endnote is left alone
    EXPECT_EQ(number, 5);
    EXPECT_EQ(second, 102);
    EXPECT_TRUE(n.boxLine->IsRelayoutPending());
    // The table continues the count.
    FrameRenumberNoteRefs(&n.d.doc, n.tableFrame, 1, number, second, 0);
    EXPECT_EQ(n.cellLine->GetCharNode(0)->value & 0xFFFF, 5u);
    // Note texts are told only where one exists (none in this document).
    EXPECT_TRUE(told.empty());
    NoteRefServices() = saved;
}

TEST(NoteRefs, FootnotesAreCollectedByNumberThenInTextOrder)
{
    NoteDoc n;
    // A second reference numbered 3 in the cell: after the box's 3.
    n.cellLine->GetNodes()->InsertAt(1, NoteRef(1, 3));
    TCNoteRefArray refs;
    FrameCollectFootnoteRefs(&n.d.doc, n.box, n.body, n.bodyLine, refs, 0);
    FrameCollectFootnoteRefs(&n.d.doc, n.tableFrame, n.body, n.bodyLine, refs, 0);
    ASSERT_EQ(refs.GetSize(), 3);
    EXPECT_EQ(refs[0].number, 3u);
    EXPECT_EQ(refs[0].line, n.boxLine);
    EXPECT_EQ(refs[1].number, 3u);
    EXPECT_EQ(refs[1].line, n.cellLine);
    EXPECT_EQ(refs[1].index, 1u);
    EXPECT_EQ(refs[2].number, 9u);
    refs.SetSize(0);
    EXPECT_EQ(refs.GetSize(), 0);
    refs.SetSize(5, 2);
    EXPECT_EQ(refs.GetSize(), 5);
    EXPECT_EQ(refs[4].line, nullptr);
}

TEST(NoteRefs, TextQueriesOfBoxesAndTables)
{
    NoteDoc n;
    EXPECT_EQ(FrameCountParagraphs(n.box), 0);
    TestDoc::AddLine(n.box, QStringLiteral("second\n"), true, true);
    EXPECT_EQ(FrameCountParagraphs(n.box), 1);
    EXPECT_EQ(FrameCountParagraphs(n.body), 0); // a body column is not asked
    QString text;
    EXPECT_EQ(FrameAppendText(n.tableFrame, text), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("c1"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("c1")), text.indexOf(QStringLiteral("c2")));
    int lineIndex = -1, nodeIndex = -1;
    ASSERT_TRUE(FrameGetTextEnd(n.box, lineIndex, nodeIndex));
    EXPECT_EQ(lineIndex, 1);
    EXPECT_EQ(nodeIndex, int(n.box->GetLastLine()->GetCharCount()) - 1);
}

} // namespace
