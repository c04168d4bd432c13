/*
 * Captures a cell's lines, diagonal, graphic attributes, margins and picture fill into a copy, and
 * applies such a copy to another cell. A tracker owns nodes and a node owns copies, both in
 * circular lists closed by a sentinel. A picture travels from the source document's store to the
 * tracker's store at capture, and a duplicate goes on to the target document's store at each
 * paste. Link node and copy before capturing, because the capture finds the tracker's store
 * through those links.
 */
#include "table/cellattrcopy.h"

#include "docfile/zeldoc.h"
#include "model/framecopy.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"

// ---- copies ----------------------------------------------------------------------------------

TCCellAttrCopy::TCCellAttrCopy(TCCellAttrNode* owner) : m_owner(owner) {}

// Defined here, where TCFrame and TCGrapAtt are complete types; the header only declares them, and
// unique_ptr needs the full type to delete.
TCCellAttrCopy::~TCCellAttrCopy() = default;

int TCCellAttrCopy::CaptureFrom(TCTableCell* cell)
{
    if (!cell)
        return 1;
    m_borders = cell->m_borders;
    m_diagonal.reset();
    if (const TCCellDiagonal* d = cell->GetDiagonal()) {
        m_diagonal = std::make_unique<TCCellDiagonal>();
        m_diagonal->CopyFrom(d);
    }
    TCFrame* frame = cell->GetFrame();
    if (!frame)
        return 1;
    m_grapAtt = CloneGrapAtt(frame->GetGrapAtt());
    m_insets = frame->m_insets;
    m_pictureFrame.reset();
    if (frame->m_flags & TCFrame::kFlagPicture) {
        std::unique_ptr<TCFrame> copy(frame->CopyTo(nullptr));
        copy->SetGrapAtt(CloneGrapAtt(frame->GetGrapAtt()));
        // Only the fill is wanted, so the duplicate's text is dropped at once.
        copy->TakeContent().reset();
        // The picture goes into the tracker's store, so the copy outlives the source document.
        TCSelectionTracker* tracker = m_owner ? m_owner->m_owner : nullptr;
        // Without a tracker the duplicate stays tied to the source document's store and must not
        // outlive it.
        if (tracker)
            MovePictureToStore(copy.get(), tracker->EnsureImageStore());
        m_pictureFrame = std::move(copy);
    }
    return 1;
}

bool MovePictureToStore(TCFrame* pictureFrame, TCImgStack* store)
{
    auto* picture = dynamic_cast<TCImgObj*>(pictureFrame);
    if (!picture || !store)
        return false;
    TCImgStack* from = picture->GetImageStack();
    // Already in the right store: no reference is added or given back.
    if (from == store)
        return true;
    TCImgItem* item = from && picture->m_imageKey ? from->FindItem(picture->m_imageKey) : nullptr;
    if (!item)
        return false;
    // The new reference is taken before the old one is released, since `item` belongs to the old
    // store and may go with its last reference.
    const int32_t key = store->AddItem(*item, picture->IsEmbedded());
    // Up to this point nothing has changed, so on failure the picture still names its old key and
    // store.
    if (!key)
        return false;
    from->ReleaseImage(picture->m_imageKey, picture->IsEmbedded(), false);
    picture->ReleaseCachedImages();
    picture->m_imageKey = key;
    picture->SetImageStack(store);
    return true;
}

// ---- nodes -----------------------------------------------------------------------------------

TCCellAttrNode::TCCellAttrNode(TCSelectionTracker* owner)
    : m_sentinel(std::make_unique<TCCellAttrCopy>()), m_owner(owner)
{
}

TCCellAttrNode::~TCCellAttrNode() { DeleteAll(); }

void TCCellAttrNode::LinkCopy(TCCellAttrCopy* copy)
{
    if (!copy)
        return;
    TCCellAttrCopy* s = m_sentinel.get();
    copy->m_owner = this;
    copy->m_prev = s->m_prev;
    copy->m_next = s;
    // The old last copy must be linked before s->m_prev changes. In an empty list s->m_prev is the
    // sentinel itself, so this line also sets the first copy.
    s->m_prev->m_next = copy;
    s->m_prev = copy;
}

TCCellAttrCopy* TCCellAttrNode::GetFirstCopy() const
{
    TCCellAttrCopy* s = m_sentinel.get();
    return s->m_next == s ? nullptr : s->m_next;
}

TCCellAttrCopy* TCCellAttrNode::GetNextCopy(const TCCellAttrCopy* copy) const
{
    // The copy must be in this node's list, as the end is recognised by this node's own sentinel.
    return copy && copy->m_next != m_sentinel.get() ? copy->m_next : nullptr;
}

void TCCellAttrNode::DeleteAll()
{
    TCCellAttrCopy* s = m_sentinel.get();
    for (TCCellAttrCopy* c = s->m_next; c != s;) {
        TCCellAttrCopy* next = c->m_next;
        delete c;
        c = next;
    }
    // Linking the sentinel to itself leaves a valid empty list that can be filled again.
    s->m_next = s->m_prev = s;
}

// ---- tracker ---------------------------------------------------------------------------------

TCSelectionTracker::TCSelectionTracker() : m_sentinel(std::make_unique<TCCellAttrNode>()) {}

TCSelectionTracker::~TCSelectionTracker()
{
    // The copies' pictures go back to the store before it goes.
    Clear();
    m_sentinel.reset();
    m_imageStore.reset();
}

void TCSelectionTracker::LinkNode(TCCellAttrNode* node)
{
    if (!node)
        return;
    TCCellAttrNode* s = m_sentinel.get();
    node->m_owner = this;
    node->m_prev = s->m_prev;
    node->m_next = s;
    s->m_prev->m_next = node;
    s->m_prev = node;
}

TCCellAttrNode* TCSelectionTracker::GetHead() const
{
    TCCellAttrNode* s = m_sentinel.get();
    return s->m_next == s ? nullptr : s->m_next;
}

TCCellAttrNode* TCSelectionTracker::GetNext(const TCCellAttrNode* node) const
{
    return node && node->m_next != m_sentinel.get() ? node->m_next : nullptr;
}

// Deleting a node deletes its copies too. The image store stays for later captures.
void TCSelectionTracker::Clear()
{
    TCCellAttrNode* s = m_sentinel.get();
    for (TCCellAttrNode* n = s->m_next; n != s;) {
        TCCellAttrNode* next = n->m_next;
        delete n;
        n = next;
    }
    s->m_next = s->m_prev = s;
}

TCImgStack* TCSelectionTracker::EnsureImageStore()
{
    if (!m_imageStore)
        m_imageStore = std::make_unique<TCImgStack>();
    return m_imageStore.get();
}

// ---- applying a copy -------------------------------------------------------------------------

void TCTableCell::ApplyAttrCopy(CZelDoc* doc, const TCCellAttrCopy* copy)
{
    if (!doc || !copy)
        return;
    // Lines and diagonal come first, so a cell without a frame still gets them.
    m_borders = copy->m_borders;
    SetDiagonal(copy->m_diagonal.get());
    TCFrame* frame = m_frame.get();
    if (!frame)
        return;
    frame->SetGrapAtt(CloneGrapAtt(copy->m_grapAtt.get()));

    auto* sourcePicture = dynamic_cast<TCImgObj*>(copy->m_pictureFrame.get());
    const bool copyHasPicture = sourcePicture && sourcePicture->m_imageKey;
    // A picture needs a TCImgObj and a plain fill a TCFrame, so the frame is replaced when either
    // side has a picture. Plain onto plain keeps the frame.
    if ((frame->m_flags & TCFrame::kFlagPicture) || copyHasPicture) {
        // The paste uses up a duplicate, never the captured frame, so one copy can be applied to
        // many cells.
        TCFrame* replacement = copy->m_pictureFrame ? copy->m_pictureFrame->CopyTo(nullptr) : new TCFrame;
        // The replacement keeps this cell frame's identity, type, flags and geometry.
        replacement->CopyFrom(*frame);
        if (!replacement->GetGrapAtt())
            replacement->SetGrapAtt(CloneGrapAtt(copy->m_grapAtt.get()));
        // CopyFrom has just brought over the old frame's flags, so the picture flag is set
        // afterwards to match the pasted fill.
        replacement->SetImageFillFlag(copy->m_pictureFrame != nullptr);
        if (copyHasPicture) {
            // Takes a reference in the document's store and gives back the duplicate's one in the
            // tracker's store.
            MovePictureToStore(replacement, doc->GetImgStack());
            if (auto* picture = dynamic_cast<TCImgObj*>(replacement))
                picture->ReleaseCachedImages();
        }
        ReplaceFrame(nullptr, frame, replacement, false);
        // The table manager's selections name the new frame before the old one goes.
        TCTableManager* manager = doc->GetTableManager();
        if (manager && TableManagerServices().cellFrameReplaced)
            TableManagerServices().cellFrameReplaced(*manager, frame, replacement);
        // The cell lives on with the replacement, so the old frame's link to it is cut before the
        // delete.
        frame->m_tableCell = nullptr;
        delete frame;
        frame = replacement;
    }
    // `frame` is now whichever frame the cell ended up with, kept or new.
    frame->m_insets = copy->m_insets;
}
