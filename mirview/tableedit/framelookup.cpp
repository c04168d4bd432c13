/*
 * Resolves a frame id in two stages: the document's own lookup, then a scan of the cells of tables
 * in the body and master lists. The scan runs only when the first stage finds nothing.
 */
#include "tableedit/framelookup.h"

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "table/table.h"

TCFrame* FindFrameOrCellById(CZelDoc* doc, int32_t id)
{
    if (!doc || id <= 0)
        return nullptr;
    if (TCFrame* f = doc->FindFrameById(id))
        return f;
    for (TCFrameList* list : {doc->GetBodyAnchoredFrames(), doc->GetMasterAnchoredFrames()})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
            CTable* t = f->m_type == TCFrame::kTable ? TableOfFrame(f) : nullptr;
            TCFrame* found = nullptr;
            if (t)
                t->ForEachCell([&](TCTableCell* c) {
                    // The callback cannot end the walk, so testing found keeps the first match.
                    if (!found && c->GetFrame() && c->GetFrame()->m_id == id)
                        found = c->GetFrame();
                });
            if (found)
                return found;
        }
    return nullptr;
}

bool FrameIdHeld(CZelDoc* doc, int32_t id) { return FindFrameOrCellById(doc, id) != nullptr; }
