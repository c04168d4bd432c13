// Cell format copies: a captured cell (lines, diagonal, margins, a picture fill) pasted into a cell
// of another document after the source has gone; a copy without a picture pasted onto a
// picture-filled cell; the tracker's lists.
#include "table/cellattrcopy.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "tableedit/tableservices.h"

namespace {

// Makes the cell's frame a picture-filled frame (type 16, picture flag) of the document's store,
// keeping its id, geometry and text.
TCImgObj* FillWithPicture(CZelDoc& doc, TCTableCell* cell, uint32_t colour)
{
    // The image is added to the document's own store as embedded, so its use shows up in the count
    // that EmbeddedRefs reads.
    TCImgStack* store = doc.GetImgStack();
    auto picture = std::make_unique<TCImgObj>(QString(), store,
                                              store->AddImageData(QString(), pagetest::SolidDib(4, 4, colour), true), true);
    TCFrame* old = cell->GetFrame();
    // The key is held across the base-class copy and put back after it, so the picture still names
    // the image just added.
    const int32_t key = picture->m_imageKey;
    old->TCFrame::CopyTo(picture.get());
    picture->m_imageKey = key;
    picture->SetImageFillFlag(true);
    // The text moves over before SetFrame puts the new frame in the old one's place.
    picture->SetContent(old->TakeContent());
    // Taken before the move empties `picture`. The cell owns the frame, so the pointer holds only
    // until the cell's frame is replaced.
    TCImgObj* raw = picture.get();
    cell->SetFrame(std::move(picture));
    return raw;
}

// Gives -1 when the store has no such item, which sets a missing image apart from one with a count
// of 0.
int32_t EmbeddedRefs(TCImgStack* store, int32_t key)
{
    TCImgItem* item = store ? store->FindItem(key) : nullptr;
    return item ? item->m_embeddedRefs : -1;
}

// Runs capture and paste with the source document's whole life inside the inner block, so the
// paste can draw only on what the tracker kept.
TEST(CellAttrCopy, ACapturedPictureCellPastesIntoAnotherDocumentAfterItsSourceIsGone)
{
    TCSelectionTracker tracker;
    auto* node = new TCCellAttrNode(&tracker);
    tracker.LinkNode(node);
    int32_t sourceKey = 0;
    {
        // `table` is declared after `source` and so is destroyed before it when the block ends.
        CZelDoc source;
        std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(source, nullptr, 1, 2, 0, 0, 1000, 500);
        TCTableCell* cell = TableOfFrame(table.get())->GetFirstCell();
        // The five values all differ, so a paste that mixed up two of them would fail the
        // comparison below.
        cell->Line(TCCellBorderSet::kTop).Set(0xFF0000, 0xFFFFFF, 3, 40, 2);
        TCCellDiagonal diagonal;
        diagonal.m_flags = TCCellDiagonal::kFalling;
        diagonal.m_falling.m_width = 30;
        cell->SetDiagonal(&diagonal);
        cell->GetFrame()->m_insets = {11, 22, 33, 44};
        TCImgObj* picture = FillWithPicture(source, cell, 0x00FF00);
        sourceKey = picture->m_imageKey;
        // The count before capture is the baseline: the duplicate adds one reference and the move
        // to the tracker's store gives it back.
        const int32_t refsBefore = EmbeddedRefs(source.GetImgStack(), sourceKey);

        auto* copy = new TCCellAttrCopy;
        // Linked before the capture, because CaptureFrom reaches the tracker through the copy's
        // node.
        node->LinkCopy(copy);
        EXPECT_EQ(copy->CaptureFrom(cell), 1);
        // The picture now lives in the tracker's store; the source store's count is as it was.
        ASSERT_NE(tracker.GetImageStore(), nullptr);
        auto* kept = dynamic_cast<TCImgObj*>(copy->m_pictureFrame.get());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetImageStack(), tracker.GetImageStore());
        // One captured cell holds one reference in the tracker's store.
        EXPECT_EQ(EmbeddedRefs(tracker.GetImageStore(), kept->m_imageKey), 1);
        EXPECT_EQ(EmbeddedRefs(source.GetImgStack(), sourceKey), refsBefore);
        EXPECT_EQ(kept->PeekContent(), nullptr); // no text in the copy
    }

    CZelDoc target;
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(target, nullptr, 1, 1, 5000, 5000, 2000, 800);
    TCTableCell* cell = TableOfFrame(table.get())->GetFirstCell();
    // Noted before the paste, which deletes this frame and puts another in its place.
    const int32_t id = cell->GetFrame()->m_id;
    const TRect rect = cell->GetFrame()->m_rect;
    TCLine* text = cell->GetFrame()->GetFirstLine();

    std::vector<std::pair<TCFrame*, TCFrame*>> replaced;
    // The services are shared by the whole program. They are saved and put back because the lambda
    // refers to the local `replaced`, which later tests must not reach.
    TCTableManagerServices saved = TableManagerServices();
    TableManagerServices().cellFrameReplaced = [&](TCTableManager&, TCFrame* o, TCFrame* n) { replaced.push_back({o, n}); };
    cell->ApplyAttrCopy(&target, tracker.GetHead()->GetFirstCopy());
    TableManagerServices() = saved;

    auto* picture = dynamic_cast<TCImgObj*>(cell->GetFrame());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->m_flags & TCFrame::kFlagPicture);
    EXPECT_EQ(picture->GetImageStack(), target.GetImgStack());
    // The pasted cell is the sole user of the image in the target's store.
    EXPECT_EQ(EmbeddedRefs(target.GetImgStack(), picture->m_imageKey), 1);
    // Id, type and rectangle must be those of the target cell's old frame, while the fill, margins
    // and lines come from the copy.
    EXPECT_EQ(picture->m_id, id);
    EXPECT_EQ(picture->m_type, TCFrame::kCellText);
    EXPECT_EQ(picture->m_rect, rect);
    EXPECT_EQ(picture->GetFirstLine(), text); // the cell keeps its text
    EXPECT_EQ(CellOfFrame(picture), cell);
    EXPECT_EQ(picture->m_insets, (TRect{11, 22, 33, 44}));
    EXPECT_EQ(cell->Line(TCCellBorderSet::kTop), TCCellLine(0xFF0000, 0xFFFFFF, 3, 40, 2));
    ASSERT_NE(cell->GetDiagonal(), nullptr);
    EXPECT_EQ(cell->GetDiagonal()->m_falling.m_width, 30);
    // The hook ran once. Only the new frame is compared, since the old one has been deleted by
    // now.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].second, picture);

    // Nothing without a document or a copy.
    cell->ApplyAttrCopy(nullptr, tracker.GetHead()->GetFirstCopy());
    cell->ApplyAttrCopy(&target, nullptr);
    EXPECT_EQ(cell->GetFrame(), picture);

    // Frees the node and its copy as well, so `node` must not be used after this.
    tracker.Clear();
    EXPECT_EQ(tracker.GetHead(), nullptr);
}

// Covers the opposite case: the target has the picture and the copy has none, so ApplyAttrCopy
// must build a plain TCFrame.
TEST(CellAttrCopy, ACopyWithoutAPicturePastedOntoAPictureCellLeavesAPlainFrame)
{
    CZelDoc doc;
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(doc, nullptr, 1, 2, 0, 0, 1000, 500);
    CTable* t = TableOfFrame(table.get());
    // The table has one row of two columns, so the first and last cells are different ones.
    TCTableCell* plain = t->GetFirstCell();
    TCTableCell* filled = t->GetLastCell();
    TCImgObj* picture = FillWithPicture(doc, filled, 0x0000FF);
    // Key, id and rectangle are read now because the paste deletes the frame behind `picture`.
    const int32_t key = picture->m_imageKey;
    const int32_t id = picture->m_id;
    const TRect rect = picture->m_rect;

    TCSelectionTracker tracker;
    auto* node = new TCCellAttrNode(&tracker);
    tracker.LinkNode(node);
    auto* copy = new TCCellAttrCopy;
    node->LinkCopy(copy);
    copy->CaptureFrom(plain);
    // A plain cell leaves the picture frame null, and the tracker's store is never made.
    EXPECT_EQ(copy->m_pictureFrame, nullptr);
    EXPECT_EQ(copy->m_diagonal, nullptr);
    EXPECT_EQ(tracker.GetImageStore(), nullptr);
    // The only copy is also the last, so the next one is null and not the sentinel.
    EXPECT_EQ(node->GetNextCopy(copy), nullptr);

    filled->ApplyAttrCopy(&doc, copy);
    TCFrame* now = filled->GetFrame();
    // Clearing the flag alone would not do: the object itself must no longer be a picture frame.
    EXPECT_EQ(dynamic_cast<TCImgObj*>(now), nullptr);
    EXPECT_FALSE(now->m_flags & TCFrame::kFlagPicture);
    EXPECT_EQ(now->m_id, id);
    EXPECT_EQ(now->m_rect, rect);
    EXPECT_NE(now->GetFirstLine(), nullptr);
    // The margins come from the captured plain cell, not from the picture frame that was replaced.
    EXPECT_EQ(now->m_insets, plain->GetFrame()->m_insets);
    // The picture frame went, and with it its reference to the picture.
    EXPECT_LT(EmbeddedRefs(doc.GetImgStack(), key), 1); // released, or the item gone
}

} // namespace
