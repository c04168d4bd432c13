// Floating frames placed on the page turned into frames placed from their paragraph, and back:
// before the text is laid out anew on other pages (web layout, a new page setup) a frame that
// should stay beside its text is tied to it, and the old basis is kept in the frame's flags so
// that it can be given back.
#include "docfile/zeldoc.h"
#include "framework/exceptions.h"
#include "layout/lineedit.h"
#include "layout/reanchorplace.h"
#include "model/docwalker.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"

namespace {

bool HasVerticalAlignment(const TCFrame* f) { return (f->m_flags & 0x0C) != 0; }
bool HasWrapSide(const TCFrame* f) { return (f->m_flags & 0x30) != 0; }

// The line a page-placed frame is tied to: its own anchor's, else its page's first, else the one
// under its top-left corner.
TCLine* PageFrameAnchor(TCFrame* f)
{
    if (f->m_anchorLine)
        return f->m_anchorLine;
    if (TCPage* page = f->GetPage())
        if (TCLine* first = page->GetFirstLine())
            return first;
    TCLine* line = nullptr;
    int index = 0;
    return f->FindAnchorPosition(line, index, true, 1, 1, 0) ? line : nullptr;
}

} // namespace

void CZelDoc::ReanchorFloatingFrames()
{
    TCFrameList* list = GetBodyAnchoredFrames();
    if (!list)
        return;
    // The anchor lines a frame remembers may be gone; the walk below gives each frame whose
    // anchor node is in the text its line again.
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (f->IsFloating())
            f->m_anchorLine = nullptr;
    AnchorRecorderWalker walker;
    if (walker.Init(this, 1, 0x3F) == 1) {
        try {
            walker.Run();
        } catch (const fw::UserException&) {
            // A damaged frame ends the walk; the frames it reached keep their anchors.
        }
    }
    TCLine* firstBody = GetFirstBodyLine();
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (!f->IsFloating())
            continue;
        if ((m_flags2 & kConvertedOldLayout) && f->GetPage() && !f->GetPage()->GetFirstLine())
            if (TCFrame* first = f->GetPage()->GetFirstFrame())
                EnsureFrameText(this, first, false);
        if (f->m_basis == 2) {
            TCLine* line = nullptr;
            int index = 0;
            if (!f->m_anchorLine && f->FindAnchorPosition(line, index, true, 1, 1, 0) && line) {
                f->SetAnchor(line, 0);
                f->UpdateRelativeOffset();
            }
            continue;
        }
        if (f->m_basis != 0 && f->m_basis != 1)
            continue;
        TCLine* line = PageFrameAnchor(f);
        if (!line)
            continue;
        // The head is found before the anchor goes in: a line marked for layout is taken as a
        // paragraph head of its own.
        TCLine* p = line->GetParagraphHeadInFrame();
        if (line != f->m_anchorLine)
            f->SetAnchor(line, 0);
        TCFrame* holder = p ? p->GetFrame() : nullptr;
        if (!holder)
            continue;
        const TRect& r = f->m_rect;
        const TRect& h = holder->m_rect;
        const int32_t pHeight = p->GetAscent() + p->GetDescent();
        int32_t x = 0, y = 0;
        if (holder->m_textDirection != 0) {
            x = r.top - h.top;
            y = pHeight + h.right - r.right - p->GetY();
        } else {
            x = r.left - h.left;
            y = r.top - h.top;
            if (!HasVerticalAlignment(holder))
                y += pHeight - p->GetY();
        }
        if (y < 0 && p != firstBody && HasWrapSide(f))
            y = 0;
        f->m_offsetX = x;
        f->m_offsetY = y;
        f->m_flags |= f->m_basis == 0 ? kFrameReanchoredFromPage : kFrameReanchoredFromMargins;
        f->m_basis = 2;
    }
}

void CZelDoc::RestoreFramePositionBasis()
{
    TCFrameList* list = GetBodyAnchoredFrames();
    if (!list)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (f->m_basis != 2)
            continue;
        if (f->m_flags & kFrameReanchoredFromPage) {
            f->m_offsetX = f->m_rect.left;
            f->m_offsetY = f->m_rect.top;
            f->m_basis = 0;
            f->m_flags &= ~kFrameReanchoredFromPage;
        } else if (f->m_flags & kFrameReanchoredFromMargins) {
            // From the margins the layout places such a frame from, not from the text area a
            // header may push down: else a page with a header would move the frame on reload.
            const TCPage* page = f->GetPage();
            f->m_offsetX = f->m_rect.left - (page ? page->m_layout.m_left : 0);
            f->m_offsetY = f->m_rect.top - (page ? page->m_layout.m_top : 0);
            f->m_basis = 1;
            f->m_flags &= ~kFrameReanchoredFromMargins;
        }
    }
}
