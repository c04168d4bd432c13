/*
 * Gathers the embedded-item frames of a frame list into a flat vector and strips such frames of
 * their content, telling the undo manager of each one first.
 */
#include "undo/undoole.h"

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "pictures/cntritem.h"
#include "undo/undomanager.h"

void CollectOleFrames(std::vector<TCFrame*>& out, TCFrameList* list)
{
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
        if (f->m_type == TCFrame::kOleItem)
            out.push_back(f);
        else if (f->m_type == TCFrame::kGroup)
            CollectOleFrames(out, f->GetGroupList());
    }
}

void DiscardOleFrames(const std::vector<TCFrame*>& frames)
{
    TCUndoManager* manager = nullptr;
    for (TCFrame* f : frames) {
        if (!f || f->m_type != TCFrame::kOleItem || !f->PeekContent())
            continue;
        // The first item's document names the manager for all of them.
        if (!manager) {
            auto* item = dynamic_cast<CZelCntrItem*>(f->PeekContent());
            auto* doc = item ? dynamic_cast<CZelDoc*>(item->GetDocument()) : nullptr;
            // Without a CZelDoc behind the item, the frame's own document serves; if that gives no
            // manager either, the next frame tries again.
            doc = doc ? doc : f->GetDocument();
            manager = doc ? doc->m_undoManager : nullptr;
        }
        // Goes before SetContent, while the frame still has its item.
        if (manager)
            manager->ReleaseKeptOleItem(f);
        f->SetContent(nullptr);
    }
}
