#include "editing/pageinsert.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "layout/overflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/cellrange.h"
#include "view/zelview.h"

bool InsertPageAfter(CZelDoc* doc, int p)
{
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages || p < 1 || p > pages->GetSize())
        return false;
    const int before = pages->GetSize();
    TCFrame* body = InsertNewPage(doc, p, 0);
    if (pages->GetSize() != before + 1)
        return false;
    TCPage* added = pages->GetAt(p);
    if (doc->IsLabelDocument() || (doc->m_flags & 0x08000000) || !body) {
        // Label sheets (and label-merge results) keep no body text on their pages.
        if (added) {
            added->m_layout.ClearRegionsFrom(0);
            while (TCFrame* f = added->GetBodyFrames().GetFirst())
                added->GetBodyFrames().DeleteFrame(f);
        }
    } else if (!doc->IsMasterPageMode()) {
        EnsureFrameText(doc, body, false);
        MarkPageBreakBeforeFrame(doc, body);
    }
    doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, doc->GetPageArray()});
    return true;
}

void OnInsertPageAfterCurrent(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    TCZelOp* op = view.GetZelOp();
    if (!doc || !op || (doc->m_flags & CZelDoc::kReadOnly))
        return;
    const int p = std::max(1, op->GetCurrentPageNumber(false));
    if (!InsertPageAfter(doc, p))
        return;
    op->GoToPage(uint16_t(p + 1));
    // The page change is not recorded step by step: the history would no longer match.
    ClearUndoHistory(doc, op);
}
