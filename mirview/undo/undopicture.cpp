/*
 * Takes snapshots of pictures and replays them, so that a command's changes to several pictures
 * can be undone and redone together. The capture notes a picture's state, angle, centre and
 * rectangle. The replay finds each picture again by frame id and trades the noted values for the
 * current ones, so the next replay goes the other way. It also adds the pictures to the selection,
 * from which the repaint and the reflow at the end take their frames.
 */
#include "undo/undopicture.h"

#include <cmath>

#include "caret/selectionset.h"
#include "drawing/drawobj.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

// The point turned about the centre by the angle (degrees, counter-clockwise with y down as on
// the page).
TPoint RotatePoint(TPoint p, TPoint centre, double degrees)
{
    // With y growing downwards, a positive angle carries a point on the right of the centre
    // upwards: (10, 0) about (0, 0) by 90 degrees gives x = 0 and y = -10.
    const double a = degrees * M_PI / 180;
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + int32_t(std::lround(dx * std::cos(a) + dy * std::sin(a))),
            centre.y + int32_t(std::lround(-dx * std::sin(a) + dy * std::cos(a)))};
}

} // namespace

// Answers null for a frame that is not a picture; otherwise the caller owns the returned snapshot
// and must delete it or hand it to a list.
TCUndoFrameGeometry* TCUndoManager::CaptureFrameGeometry(TCFrame* frame)
{
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    if (!picture)
        return nullptr;
    auto s = std::make_unique<TCUndoFrameGeometry>();
    s->m_frameId = picture->m_id;
    s->m_state = picture->GetState();
    s->m_direction = 1;
    s->m_rotation = picture->GetRotationDegrees();
    TRect bounds;
    picture->GetCornerBounds(bounds);
    s->m_centre = {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    s->m_centreOffset = {s->m_centre.x - picture->m_rect.left, s->m_centre.y - picture->m_rect.top};
    TPoint corners[4];
    picture->GetCorners(corners);
    // The first corner is turned back by the picture's own angle, so the offset stored next is
    // that of the upright picture.
    const TPoint first = RotatePoint(corners[0], s->m_centre, -s->m_rotation);
    s->m_firstCornerOffset = {s->m_centre.x - first.x, s->m_centre.y - first.y};
    s->m_frameRect = picture->m_rect;
    return s.release();
}

int TCUndoManager::ReplayFrameGeometryList(TCZelOp* op, TCUndoRecord* base, int rectFlag)
{
    auto* r = dynamic_cast<TCUndoFrameGeometryList*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!r || !doc || !selection)
        return 0;
    // A picture already selected is not added twice, and an id that no longer leads to a frame is
    // passed over.
    for (const auto& s : r->m_snapshots)
        if (TCFrame* f = FindDocumentFrame(doc, s->m_frameId); f && !selection->FindNode(f))
            selection->AddTail(f);
    InvalidateSelectedFrames(doc, selection);
    bool animated = false;
    for (const auto& s : r->m_snapshots) {
        auto* picture = dynamic_cast<TCImgObj*>(FindDocumentFrame(doc, s->m_frameId));
        if (!picture)
            continue;
        animated = animated || picture->IsAnimated();
        // The current angle has to be read before SetRotation replaces it: it goes into the
        // snapshot as the value the next replay sets.
        const int noted = picture->GetRotationDegrees();
        picture->SwapProperties(s->m_state);
        const TRect kept = picture->m_rect;
        picture->SetRotation(int(std::lround(s->m_rotation)));
        s->m_rotation = noted;
        s->m_firstCornerOffset.x = -s->m_firstCornerOffset.x;
        s->m_direction = s->m_direction ? 0 : 1;
        // A turned picture keeps its corners: its rectangle is their bounds.
        if (rectFlag && !(s->m_frameRect == picture->m_rect) && s->m_frameRect.Width() > 0 && s->m_frameRect.Height() > 0)
            picture->SetFrameRect(s->m_frameRect, picture->GetRotationDegrees() == 0);
        // A shape the picture carries (a picture-filled shape) takes the restored size.
        if (rectFlag && !picture->GetGrapAtt() && s->m_frameRect.Width() > 0 && s->m_frameRect.Height() > 0)
            if (auto* shape = dynamic_cast<TCDrawObj*>(picture->PeekContent()))
                shape->SetFrameRect({0, 0, s->m_frameRect.Width(), s->m_frameRect.Height()});
        s->m_frameRect = kept;
    }
    InvalidateSelectedFrames(doc, selection);
    if (TCFrame* first = selection->GetFirstFrame(); first && !first->IsFloating() && first->m_anchorLine)
        if (TCCaret* caret = CaretOf(op))
            caret->SetPosition(first->m_anchorLine, first->m_anchorIndex, TCCaret::kObjects);
    ReflowAroundSelectedFrames(doc, selection);
    if (animated && UndoServices().armRefreshTimer)
        UndoServices().armRefreshTimer(*op);
    doc->SetModifiedMark(true);
    return 1;
}
