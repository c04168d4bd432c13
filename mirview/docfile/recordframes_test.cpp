// Form frames in document order: by page first, then in anchored-list order on the page; frames
// without a record are passed over; the walk ends after the last one.
#include "docfile/zeldoc.h"

#include <gtest/gtest.h>

#include "layout/navigation_testdoc.h"
#include "model/framerecinfo.h"

namespace {

TEST(RecordFrames, FormFramesFollowPageOrderThenListOrderAndSkipPlainFrames)
{
    TestDoc t;
    TCPage* p1 = t.AddPage();
    TCPage* p2 = t.AddPage();
    TCFrameList* anchored = t.doc.GetBodyAnchoredFrames();
    const auto form = [&](TCPage* page) {
        TCFrame* f = t.AddFrame(page, TCFrame::kTextBox, anchored);
        f->SetRecordInfo(std::make_unique<TCFrameRecInfo>());
        return f;
    };
    // List order: a page-2 form first, then page 1's plain box and two forms, then page 2's last.
    TCFrame* second1 = form(p2);
    t.AddFrame(p1, TCFrame::kTextBox, anchored);
    TCFrame* first1 = form(p1);
    TCFrame* first2 = form(p1);
    TCFrame* second2 = form(p2);
    t.AddFrame(p2, TCFrame::kTextBox, anchored);

    std::vector<TCFrame*> walk;
    for (TCFrame* f = t.doc.GetFirstRecordFrame(); f && walk.size() < 10; f = t.doc.GetNextFrame(f))
        walk.push_back(f);
    EXPECT_EQ(walk, (std::vector<TCFrame*>{first1, first2, second1, second2}));
    EXPECT_EQ(t.doc.GetNextFrame(nullptr), nullptr);
}

TEST(RecordFrames, ADocumentWithoutFormFramesHasNone)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* box = t.AddFrame(page, TCFrame::kTextBox, t.doc.GetBodyAnchoredFrames());
    EXPECT_EQ(t.doc.GetFirstRecordFrame(), nullptr);
    EXPECT_EQ(t.doc.GetNextFrame(box), nullptr);
}

} // namespace
