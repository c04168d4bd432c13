#include "view/frameupkeep.h"

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "view/frametext.h"
#include "view/linedraw.h"

TCFrameUpkeepServices& FrameUpkeepServices()
{
    static TCFrameUpkeepServices services;
    return services;
}

TCCharNode* TCCharNodeArray::GetAt(TCCharNode* out, int index) const
{
    // An index outside the array is refused rather than read past the end.
    const TCCharNode* node = At(index);
    if (!out || !node)
        return nullptr;
    *out = *node;
    return out;
}

bool PlaceCaretAtFrameEnd(CZelDoc* doc, TCFrame* frame)
{
    if (!frame)
        return false;
    switch (frame->m_type) {
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kOtherText: case TCFrame::kCellText:
    case TCFrame::kFootnoteArea: case TCFrame::kHeader: case TCFrame::kFooter:
        break;
    default:
        return false;
    }
    TCLineList* list = frame->GetLineList();
    TCLine* last = list ? list->GetLast() : nullptr;
    if (!last)
        return false;
    TCLine* previous = list->GetPrevLine(last);
    const TCCharNodeArray* nodes = last->GetNodes();
    if (!previous || !nodes || nodes->GetSize() != 1)
        return false;
    const TCCharNode& node = (*nodes)[0];
    if (!IsTextNode(node.kind, node.flags) && node.kind != 0)
        return false;
    if (node.TextCode() != 10)
        return false;
    if (FrameUpkeepServices().moveCaretOffLine)
        FrameUpkeepServices().moveCaretOffLine(doc, last, previous);
    last->DeleteThroughOwner();
    if ((frame->m_flags & 0x0C) && FrameTextServices().alignFrameTextVertically)
        FrameTextServices().alignFrameTextVertically(doc, frame);
    return true;
}

void DrawAnchorMark(TCDrawContext* ctx, fw::DC* dc, TCFrame* frame)
{
    if (!ctx || !dc || !frame || frame->GetPlacementMode() != 0 || !frame->m_anchorLine)
        return;
    TCLine* line = frame->m_anchorLine;
    TCFrame* holder = line->GetFrame();
    if (!holder || frame->m_anchorIndex >= line->XPositions().size())
        return;
    const int32_t half = GetLineSpacingExtra(ctx->doc, line, false) / 2;
    const int32_t offset = line->XPositions()[frame->m_anchorIndex];
    int32_t x, y;
    if (holder->m_textDirection == 0) {
        x = holder->m_rect.left + offset;
        y = holder->m_rect.top + line->GetY() + half;
    } else {
        x = holder->m_rect.right - line->GetY() - half;
        y = holder->m_rect.top + offset;
    }
    const int dx = ctx->ToDeviceX(x, true), dy = ctx->ToDeviceY(y, true);
    FillRectPattern(*dc, dx - 3, dy - 4, dx + 3, dy + 4, 1, 0xC00000);
}
