// Frame copies: a copy into the document gets its own id and its own text, a full duplicate its own
// drawing object and graphic attributes, and a frame taking another's place takes its list slot
// and anchor.
#include "layout/framecopies.h"

#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "layout/navigation_testdoc.h"
#include "model/framecopy.h"

namespace {

TEST(FrameCopies, ACopyInTheDocumentHasItsOwnIdAndItsOwnText)
{
    InstallDocumentServices();
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* box = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    box->m_ownerFrameId = 77; // a frame of a chain: its new id is recorded
    TestDoc::AddLine(box, QStringLiteral("\uD55C\uAE00 text\n"), true, true);
    TCIdPairArray ids;
    std::unique_ptr<TCFrame> copy(CopyFrameObject(&d.doc, box, nullptr, &ids, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->m_id, box->m_id);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], std::make_pair(box->m_id, copy->m_id));
    ASSERT_NE(copy->GetLineList(), nullptr);
    EXPECT_NE(copy->GetLineList(), box->GetLineList());
    EXPECT_EQ(TestDoc::Text(copy->GetFirstLine()), TestDoc::Text(box->GetFirstLine()));
    EXPECT_EQ(copy->m_rect, box->m_rect);
}

TEST(FrameCopies, ADuplicateOwnsItsDrawingObjectAndTakesThePlaceOfAnother)
{
    InstallDocumentServices();
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* line = d.AddFrame(page, TCFrame::kLine, d.doc.GetBodyAnchoredFrames());
    auto stroke = std::make_unique<TCDrawLine>();
    stroke->SetPoints({{0, 0}, {3000, 0}});
    line->SetContent(std::move(stroke));
    std::unique_ptr<TCFrame> twin(CloneFrame(line));
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(twin->PeekContent(), nullptr);
    EXPECT_NE(twin->PeekContent(), line->PeekContent());
    EXPECT_EQ(dynamic_cast<TCDrawLine*>(twin->PeekContent())->GetPoints().size(), 2u);

    TCFrameList* list = d.doc.GetBodyAnchoredFrames();
    TCFrame* before = d.AddFrame(page, TCFrame::kTextBox, list);
    list->RemoveFrame(before);
    list->InsertBefore(line, before); // before, line
    line->m_anchorIndex = 5;
    TCFrame* placed = twin.release();
    EXPECT_EQ(TakeFramePlace(line, placed), placed);
    EXPECT_EQ(list->GetNext(before), placed);
    EXPECT_EQ(list->GetNext(placed), nullptr);
    EXPECT_EQ(placed->m_anchorIndex, 5);
    EXPECT_EQ(placed->GetOwnerList(), list);
    EXPECT_EQ(line->GetOwnerList(), nullptr);
    delete line;
}

} // namespace
