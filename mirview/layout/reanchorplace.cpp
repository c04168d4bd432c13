/*
 * Puts a floating frame that was re-anchored to its paragraph back at the rectangle its anchor
 * line computes, changing its page first when the line has moved to another one.
 */
#include "layout/reanchorplace.h"

#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"

bool IsReanchoredFloatingFrame(const TCFrame* frame)
{
    return frame && frame->IsFloating() && frame->m_basis == 2
           && (frame->m_flags & (kFrameReanchoredFromPage | kFrameReanchoredFromMargins)) != 0;
}

bool PlaceReanchoredFrame(TCFrame* frame)
{
    TCLine* line = frame ? frame->m_anchorLine : nullptr;
    if (!line || !IsReanchoredFloatingFrame(frame))
        return false;
    bool changed = false;
    // The switch between page and web layout hands the text to other pages: the frame goes along.
    if (TCPage* page = line->GetPage(); page && page != frame->GetPage()) {
        frame->SetPage(page, 7);
        changed = true;
    }
    // Only the top left corner counts: a computed left of 500 against a present 420 gives dx 80,
    // while a mere difference in size moves nothing.
    const TRect r = line->GetAnchoredFrameRect(frame, false, false);
    const int32_t dx = r.left - frame->m_rect.left;
    const int32_t dy = r.top - frame->m_rect.top;
    if (dx || dy) {
        frame->OffsetBy(dx, dy);
        changed = true;
    }
    return changed;
}
