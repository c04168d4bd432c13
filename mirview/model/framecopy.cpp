/*
 * Duplicates frames and exchanges one frame for another. CopyFrom carries the plain fields, CopyTo
 * adds the choice of target, and CloneFrame builds on it with separate copies of the drawing
 * object, graphic attributes and presentation settings. Attachments are copied by writing their
 * record to memory and reading it into a new object from the registered factory. SetFrameFillImage
 * only makes the replacement for a picture fill; linking it in is a separate step, done by
 * ReplaceFrame or TakeFramePlace. New frames are returned as raw pointers, which the caller owns
 * until a list or cell takes them.
 */
#include "model/frame.h"
#include "model/framecopy.h"

#include "caret/selectionset.h"
#include "drawing/drawobj.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "model/framelist.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "table/table.h"

namespace {
// Declared ahead because SetImageFillFlag uses it before its definition further down.
void SwitchToNoFill(TCGrapAtt* att);
}

// Pointers to the page, anchor line and table cell are copied as they are, so both frames refer to
// the same objects, and the id is the same too. Content, graphic attributes, presentation settings
// and list membership are left alone in the target.
void TCFrame::CopyFrom(const TCFrame& other)
{
    if (&other == this)
        return;
    m_page = other.m_page;
    m_id = other.m_id;
    m_ownerFrameId = other.m_ownerFrameId;
    m_type = other.m_type;
    m_textDirection = other.m_textDirection;
    m_basis = other.m_basis;
    m_reserved = other.m_reserved;
    m_flags = other.m_flags;
    m_offsetX = other.m_offsetX;
    m_offsetY = other.m_offsetY;
    m_rect = other.m_rect;
    m_margins = other.m_margins;
    m_insets = other.m_insets;
    for (int i = 0; i < 4; ++i)
        m_corners[i] = other.m_corners[i];
    m_refPoint = other.m_refPoint;
    m_tableCell = other.m_tableCell;
    m_anchorLine = other.m_anchorLine;
    m_anchorIndex = other.m_anchorIndex;
    m_zOrder = other.m_zOrder;
    m_anchorOffsetX = other.m_anchorOffsetX;
    m_anchorOffsetY = other.m_anchorOffsetY;
    m_work[2] = other.m_work[2];
    m_pagePtr = other.m_pagePtr;
}

TCFrame* TCFrame::CopyTo(TCFrame* target)
{
    if (!target)
        target = new TCFrame;
    // Done on the source before the fields are copied, so the copy takes the stored offset along.
    // This is why copying can change the source.
    if (m_anchorLine)
        StoreAnchorOffset();
    target->CopyFrom(*this);
    return target;
}

// Clearing the flag does not bring an earlier fill back: the shape or object is left without a
// fill in both directions.
void TCFrame::SetImageFillFlag(bool on)
{
    if (on)
        m_flags |= kFlagPicture;
    else
        m_flags &= ~kFlagPicture;
    // Either way the picture stands in for any fill the shape or the object had.
    if (IsTextBearing())
        SwitchToNoFill(m_grapAtt.get());
    else if (IsDrawingType(m_type))
        SwitchToNoFill(dynamic_cast<TCGrapAtt*>(GetContent()));
}

// ---- copies, replacement and picture fill ------------------------------------------------

// An attachment copied through its own record: written to memory and read into a new object.
bool CopyThroughArchive(const std::function<void(fw::Archive&)>& store,
                        const std::function<void(fw::Archive&)>& load)
{
    try {
        fw::MemFile file;
        {
            // The inner scope ends the storing archive before the file is rewound and read.
            fw::Archive out(&file, fw::Archive::Store);
            store(out);
        }
        file.Seek(0, fw::SeekFrom::Begin);
        fw::Archive in(&file, fw::Archive::Load);
        load(in);
    } catch (const std::exception&) { // the framework's exceptions too
        return false;
    }
    return true;
}

std::unique_ptr<TCModelAttachment> CopyModelAttachment(TCModelAttachment& source,
                                                       const std::function<std::unique_ptr<TCModelAttachment>()>& make)
{
    // The factory is empty as long as no subsystem has registered one; the attachment is then not
    // copied.
    if (!make)
        return nullptr;
    std::unique_ptr<TCModelAttachment> copy = make();
    if (!copy)
        return nullptr;
    // A failed read can leave the new object half filled, so it is dropped and not returned.
    if (!CopyThroughArchive([&](fw::Archive& out) { source.Serialize(out); },
                            [&](fw::Archive& in) { copy->Serialize(in); }))
        return nullptr;
    return copy;
}

namespace {

void SwitchToNoFill(TCGrapAtt* att)
{
    if (!att)
        return;
    // Only the brush changes; pen and shadow keep their settings.
    att->m_brush.m_fillKind = 21;
    att->m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
}

} // namespace

std::unique_ptr<TCGrapAtt> CloneGrapAtt(const TCGrapAtt* att)
{
    if (!att)
        return nullptr;
    // Tested first because a drawing object is also a TCGrapAtt: the plain copy below would lose
    // its class and geometry.
    if (auto* object = dynamic_cast<const TCDrawObj*>(att))
        return object->Clone();
    auto copy = std::make_unique<TCGrapAtt>();
    copy->CopyFrom(*att);
    return copy;
}

std::unique_ptr<TCModelAttachment> CopyPresentationSettings(TCModelAttachment* source, int32_t frameId)
{
    if (!source)
        return nullptr;
    std::unique_ptr<TCModelAttachment> copy = CopyModelAttachment(*source, FrameFactories().presentation);
    // The record may carry the id of the frame it came from, so the new owner's id is set after
    // reading.
    if (copy)
        copy->SetFrameId(frameId);
    return copy;
}

std::unique_ptr<TCModelAttachment> CopyRecordInfo(TCModelAttachment* source)
{
    return source ? CopyModelAttachment(*source, FrameFactories().recordInfo) : nullptr;
}

TCFrame* CopyFrameForUndo(TCFrame* frame, TCFrame* target)
{
    // A picture frame's own copy keeps its picture key, which is what the undo record needs.
    return frame ? frame->CopyTo(target) : target;
}

// The result is linked into no list and belongs to the caller. It still has the source's id and
// anchor, as CopyFrom carries both.
TCFrame* CloneFrame(TCFrame* frame)
{
    TCFrame* copy = frame ? frame->CopyTo(nullptr) : nullptr;
    if (!copy)
        return nullptr;
    if (TCFrame::IsDrawingType(frame->m_type))
        if (auto* object = dynamic_cast<TCGrapAtt*>(frame->PeekContent()))
            if (std::unique_ptr<TCGrapAtt> twin = CloneGrapAtt(object))
                if (auto* content = dynamic_cast<TCFrameContent*>(twin.get())) {
                    // The object changes from one owning pointer type to the other. It is released
                    // only after the cast has succeeded; otherwise twin still owns it and frees
                    // it.
                    twin.release();
                    copy->SetContent(std::unique_ptr<TCFrameContent>(content));
                }
    copy->SetGrapAtt(CloneGrapAtt(frame->GetGrapAtt()));
    copy->SetPresentation(CopyPresentationSettings(frame->GetPresentation(), copy->m_id));
    return copy;
}

TCFrame* TakeFramePlace(TCFrame* frame, TCFrame* newFrame)
{
    if (!frame || !newFrame || newFrame == frame)
        return newFrame;
    // The anchor is taken over even when frame is in no list.
    newFrame->m_anchorLine = frame->m_anchorLine;
    newFrame->m_anchorIndex = frame->m_anchorIndex;
    if (TCFrameList* list = frame->GetOwnerList()) {
        // The new frame goes in first because frame marks the position, which is lost once it is
        // removed.
        list->InsertBefore(frame, newFrame);
        list->RemoveFrame(frame);
    }
    return newFrame;
}

void ReleaseFrameFillImageCache(TCFrame* frame)
{
    if (frame && (frame->m_flags & TCFrame::kFlagPicture))
        if (auto* picture = dynamic_cast<TCImgObj*>(frame))
            picture->ReleaseCachedImages();
}

void CollectPictureFrames(TCFrame* frame, std::vector<TCFrame*>& out)
{
    if (!frame)
        return;
    // Results are appended, a group before its members, and nested groups are followed to their
    // full depth.
    if (frame->m_flags & TCFrame::kFlagPicture)
        out.push_back(frame);
    if (TCFrameList* members = frame->GetGroupList())
        for (TCFrame* f = members->GetFirst(); f; f = members->GetNext(f))
            CollectPictureFrames(f, out);
}

TCFrame* SetFrameFillImage(TCFrame* frame, TCFrame* pictureFrame, const QString& imageName, TCImgStack* store)
{
    if (!frame)
        return nullptr;
    std::unique_ptr<TCFrame> made;
    auto* picture = dynamic_cast<TCImgObj*>(pictureFrame);
    // An image is loaded only when the caller gave no usable picture frame. A key of 0 means there
    // is no picture, and control then falls through to the plain-frame case.
    if (!imageName.isEmpty() && !picture && store) {
        const int32_t key = store->LoadImage(imageName, true);
        CZelDoc* doc = frame->GetDocument();
        if (key && doc)
            made.reset(doc->CreateImageFrame(imageName, key, true));
        else if (key)
            made.reset(new TCImgObj(imageName, store, key, true));
        picture = dynamic_cast<TCImgObj*>(made.get());
    }
    if (picture && picture->m_imageKey) {
        // Copying through the picture's own class gives another TCImgObj, which the casts below
        // rely on. The temporary frame is then freed, so picture must not be used after that.
        TCFrame* copy = picture->CopyTo(nullptr);
        made.reset();
        // The copy takes this frame's type, geometry, anchor and attachments.
        const int32_t key = static_cast<TCImgObj*>(copy)->m_imageKey;
        // The qualified call runs the base class copy onto the picture frame; the key is saved
        // before and put back after, so the picture reference survives it.
        frame->TCFrame::CopyTo(copy);
        static_cast<TCImgObj*>(copy)->m_imageKey = key;
        // Must follow the copy, which has overwritten the flags with those of frame.
        copy->SetImageFillFlag(true);
        return copy;
    }
    if (frame->m_flags & TCFrame::kFlagPicture) {
        // The base version allocates a plain TCFrame, so the result is no longer a picture frame.
        TCFrame* copy = frame->TCFrame::CopyTo(nullptr);
        copy->SetImageFillFlag(false);
        return copy;
    }
    return nullptr;
}

void ReplaceFrame(TCSelectionNode* node, TCFrame* oldFrame, TCFrame* newFrame, bool deleteOld)
{
    if (!oldFrame || !newFrame)
        return;
    // A cell's frame is held by its cell and not by a list. It is taken out before the new one is
    // set, so that the cell does not still own it when it is replaced.
    if (oldFrame->m_type == TCFrame::kCellText && oldFrame->m_tableCell) {
        TCTableCell* cell = CellOfFrame(oldFrame);
        (void)cell->TakeFrame().release(); // the caller or the deletion below has the old frame
        cell->SetFrame(std::unique_ptr<TCFrame>(newFrame));
    } else if (TCFrameList* list = oldFrame->GetOwnerList()) {
        list->InsertBefore(oldFrame, newFrame);
        list->RemoveFrame(oldFrame);
    }
    // The new frame takes the old one's text or table unless it has its own.
    const bool carries = newFrame->IsTextBearing() || newFrame->m_type == TCFrame::kTable;
    // Content is moved, not copied, which also keeps it alive when the old frame is deleted below.
    // A new frame with content of its own keeps it and has only the back links renewed.
    if (carries && !newFrame->PeekContent() && oldFrame->PeekContent())
        newFrame->SetContent(oldFrame->TakeContent());
    else if (TCFrameContent* content = newFrame->PeekContent())
        content->AttachToFrame(*newFrame);
    if (deleteOld) {
        // The cell has the new frame by now, so the old one must not go into its destruction still
        // pointing at it.
        oldFrame->m_tableCell = nullptr;
        delete oldFrame;
    }
    if (node)
        node->m_frame = newFrame;
}
