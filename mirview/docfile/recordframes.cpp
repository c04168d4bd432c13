// Form frames (frames carrying record information) in document order, for Tab between them and
// the record queries.
#include "docfile/zeldoc.h"

#include "layout/navigation.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// A walk that meets a damaged ring or a cell chain that loops stops here.
constexpr int kMaxSteps = 1000000;

bool HasRecord(const TCFrame* f) { return f && f->GetRecordInfo(); }

// The first cell frame with a record from `cell` on, through the table's own order.
TCFrame* RecordCellFrom(TCFrame* cell)
{
    const TCTableNavHooks& h = TableNavHooks();
    int guard = 0;
    for (TCFrame* c = cell; c && guard < kMaxSteps; c = h.nextCellFrame ? h.nextCellFrame(c) : nullptr, ++guard)
        if (HasRecord(c))
            return c;
    return nullptr;
}

TCFrame* RecordFrameOrCell(TCFrame* f)
{
    if (HasRecord(f))
        return f;
    if (f->m_type == TCFrame::kTable && TableNavHooks().firstCellFrame)
        return RecordCellFrom(TableNavHooks().firstCellFrame(f));
    return nullptr;
}

// The first record frame of the page's frames in `list`, after `after` when given.
TCFrame* RecordFrameOnPage(const TCFrameList* list, const TCPage* page, const TCFrame* after)
{
    if (!list)
        return nullptr;
    int guard = 0;
    for (TCFrame* f = after ? list->GetNext(after) : list->GetFirst(); f && guard < kMaxSteps; f = list->GetNext(f), ++guard)
        if (f->GetPage() == page)
            if (TCFrame* r = RecordFrameOrCell(f))
                return r;
    return nullptr;
}

} // namespace

TCFrame* CZelDoc::GetFirstRecordFrame() const
{
    TCPageArray* pages = GetBodyPages();
    if (!pages)
        return nullptr;
    for (int i = 0; i < pages->GetSize(); ++i)
        if (TCFrame* f = RecordFrameOnPage(GetBodyAnchoredFrames(), pages->GetAt(i), nullptr))
            return f;
    return nullptr;
}

TCFrame* CZelDoc::GetNextFrame(TCFrame* frame) const
{
    if (!frame)
        return nullptr;
    const TCTableNavHooks& h = TableNavHooks();
    if (frame->m_type == TCFrame::kCellText && h.tableFrameOfCell) {
        if (h.nextCellFrame)
            if (TCFrame* cell = RecordCellFrom(h.nextCellFrame(frame)))
                return cell;
        // After the last cell the walk goes on after the table frame.
        if (TCFrame* table = h.tableFrameOfCell(frame))
            frame = table;
    }
    TCPage* page = frame->GetPage();
    TCFrameList* list = frame->GetOwnerList();
    if (page && list)
        if (TCFrame* f = RecordFrameOnPage(list, page, frame))
            return f;
    TCPageArray* pages = GetBodyPages();
    const int index = pages && page ? pages->IndexOf(page) : -1;
    if (index < 0)
        return nullptr;
    for (int i = index + 1; i < pages->GetSize(); ++i)
        if (TCFrame* f = RecordFrameOnPage(GetBodyAnchoredFrames(), pages->GetAt(i), nullptr))
            return f;
    return nullptr;
}
