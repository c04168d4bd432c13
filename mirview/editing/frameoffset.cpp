/*
 * Carries laid-out text and the frames hanging on it along when a frame moves, without composing
 * the text again. OffsetFrameText walks a frame's lines and looks up each object node as a frame;
 * a frame with a nonzero placement mode is shifted by the same displacement, and any other is put
 * where its anchor line says. A shifted frame that bears text is walked in turn, so the two
 * functions recurse through nested anchors, and g_moving holds the chain in progress.
 */
#include "editing/frameoffset.h"

#include <algorithm>
#include <vector>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"

namespace {

constexpr uint8_t kPositionsValid = 0x04; // layout flag byte (third byte)

// Frames anchored in each other's text (a stored cycle) must not move without end.
thread_local std::vector<const TCFrame*> g_moving;

// Moves a frame anchored like a character by the displacement, with what hangs on it.
void MoveAnchoredFrame(CZelDoc* doc, TCFrame* frame, int32_t dx, int32_t dy)
{
    // Besides breaking cycles, this stops the recursion once 64 nested frames are in progress.
    if (std::find(g_moving.begin(), g_moving.end(), frame) != g_moving.end() || g_moving.size() >= 64)
        return;
    g_moving.push_back(frame);
    frame->OffsetBy(dx, dy);
    if (frame->IsTextBearing())
        OffsetFrameText(doc, frame, dx, dy, 0);
    g_moving.pop_back();
}

} // namespace

void PlaceFrameAtAnchor(TCFrame* frame)
{
    if (!frame || !frame->m_anchorLine || frame->m_basis != 2)
        return;
    const TRect r = frame->m_anchorLine->GetAnchoredFrameRect(frame, false, false);
    // The move is relative: an anchor rectangle at left 120 and a frame at left 100 give dx 20.
    const int32_t dx = r.left - frame->m_rect.left;
    const int32_t dy = r.top - frame->m_rect.top;
    if (dx || dy)
        frame->OffsetBy(dx, dy);
}

TCLine* OffsetFrameText(CZelDoc* doc, TCFrame* frame, int32_t dx, int32_t dy, int shiftLines)
{
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    if (!lines)
        return nullptr;
    TCLine* last = nullptr;
    for (TCLine* line = lines->GetFirst(); line && line->GetY() != -1; line = lines->GetNext(line)) {
        // Taken before the checks below, so the result can be a line that was skipped.
        last = line;
        if (line->IsRelayoutPending() || !(line->GetFlagByte(2) & kPositionsValid) || !line->GetCharCount())
            continue;
        if (shiftLines) {
            line->SetY(line->GetY() + dy);
            for (int32_t& x : line->XPositions())
                x += dx;
        }
        if (!line->GetLineFlag(1) || !doc)
            continue;
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (!n.IsObject())
                continue;
            TCFrame* anchored = doc->FindFrameById(int32_t(n.value), line);
            if (!anchored || anchored == frame)
                continue;
            if (anchored->GetPlacementMode() != 0)
                MoveAnchoredFrame(doc, anchored, dx, dy);
            else
                PlaceFrameAtAnchor(anchored);
        }
    }
    return last;
}
