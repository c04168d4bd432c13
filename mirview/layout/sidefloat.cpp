/*
 * Moves a side-floating frame with its anchor line: it records the distance from the paragraph's
 * top, gets the target rectangle from the line and shifts the frame by the difference.
 */
#include "layout/sidefloat.h"

#include <algorithm>

#include "model/frame.h"
#include "model/line.h"

bool IsSideFloatingFrame(const TCFrame* frame)
{
    return frame && frame->IsFloating() && frame->m_basis == 2 && ((frame->m_reserved >> 5) & 3) != 0;
}

bool PlaceSideFloatingFrame(TCFrame* frame)
{
    TCLine* line = frame ? frame->m_anchorLine : nullptr;
    if (!line || !IsSideFloatingFrame(frame))
        return false;
    // From the paragraph's top down to the anchor's line (lines keep their bottom as their y).
    TCLine* head = line->GetParagraphHeadInFrame();
    // With the head's bottom at 100, the line's bottom at 140 and both heights 20, the offset is
    // 120 - 80 = 40.
    frame->m_offsetY = head && head != line
                           ? std::max(0, (line->GetY() - line->GetHeight()) - (head->GetY() - head->GetHeight()))
                           : 0;
    const TRect r = line->GetAnchoredFrameRect(frame, false, false);
    const int32_t dx = r.left - frame->m_rect.left;
    const int32_t dy = r.top - frame->m_rect.top;
    if (dx == 0 && dy == 0)
        return false;
    frame->OffsetBy(dx, dy);
    return true;
}
