// The mouse's caret placement and the rule that keeps a block's two ends in one text run.
#include "caret/caret.h"

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"

namespace {
constexpr uint32_t kSkipSpellingInBody = 0x200;
}

bool TCCaret::PlaceAtPoint(TCFrame* frame, QPoint device, int show)
{
    CZelDoc* doc = GetDocument();
    if (!frame || !m_owner) {
        m_mode = kNone;
        return false;
    }
    if (!(frame->m_type == TCFrame::kBodyText && doc && (doc->m_flags & kSkipSpellingInBody))
        && EditingServices().flushPendingSpelling)
        EditingServices().flushPendingSpelling(*this);
    TCPosition position;
    int side = 0;
    if (!m_owner->HitTestText(frame, device, position, 0, &side, false, false, true, false) || !position.GetLine()) {
        m_mode = kNone;
        return false;
    }
    m_side = uint8_t(side);
    // The hit test names a right-to-left line's boundaries by their offsets, which is what the
    // caret's side 2 means there (side 1 is the line's left end at index 0, and follows a typed
    // digit elsewhere).
    if (position.GetLine()->IsRightToLeft())
        m_side = 2;
    SetFrame(frame);
    if (show) {
        SetPosition(position.GetLine(), position.GetIndex(), kText, true, true);
        ShowCaret();
    } else {
        m_line = position.GetLine();
        m_index = uint16_t(position.GetIndex());
    }
    return true;
}

void TCCaret::NormalizeSelectionEnds()
{
    if (!m_line || !m_anchorLine)
        return;
    TCFrame* anchorFrame = m_anchorLine->GetFrame();
    TCFrame* caretFrame = m_line->GetFrame();
    if (!anchorFrame || !caretFrame)
        return;
    const bool anchorInNotes = anchorFrame->m_type == TCFrame::kFootnoteArea;
    const bool caretInNotes = caretFrame->m_type == TCFrame::kFootnoteArea;
    if (anchorInNotes == caretInNotes)
        return;
    // The caret end goes back to the edge of the anchor's text on the side it left it.
    TCLineList* lines = anchorFrame->GetLineList();
    if (!lines || !lines->GetFirst())
        return;
    const TCPage* anchorPage = anchorFrame->GetPage();
    const TCPage* caretPage = caretFrame->GetPage();
    const bool forward = !anchorPage || !caretPage || caretPage->m_pageNumber > anchorPage->m_pageNumber
                         || (caretPage == anchorPage && caretInNotes);
    if (forward) {
        TCLine* last = lines->GetLast();
        m_line = last;
        m_index = last->GetCharCount();
    } else {
        m_line = lines->GetFirst();
        m_index = 0;
    }
    m_frame = anchorFrame;
}
