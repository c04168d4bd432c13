/*
 * Builds and replays the undo records of page setups, page layouts, page-number formats and the
 * form grid. A create routine copies the document's state or its arguments into a record, and one
 * replay routine per kind serves both undo and redo. A replay checks what it can before it changes
 * the document, returns 0 when it refuses and 1 when it is done. After a successful replay the
 * record is turned round for the opposite step, so a create routine that reads the document has to
 * run before the change it records.
 */
#include "undo/undopage.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/pagesetup.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/pagearray.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"

namespace {

// Compares every listed field, the four edges and three further values included, so that papers of
// equal size but different edges count as different.
bool SamePaper(const TCPaperSize& a, const TCPaperSize& b)
{
    return a.m_width == b.m_width && a.m_height == b.m_height && a.m_code == b.m_code
           && a.m_landscape == b.m_landscape && a.m_extra == b.m_extra
           && std::equal(a.m_edges, a.m_edges + 4, b.m_edges) && std::equal(a.m_further, a.m_further + 3, b.m_further);
}

void CopySet(TCUndoPageSetupRecord::Set& to, const TCUndoPageSetupRecord::Set& from)
{
    to.paper = from.paper;
    to.pagination.CopyFrom(from.pagination);
    to.layoutA = from.layoutA;
    to.layoutB = from.layoutB;
}

// Body frame ids of every body page, then of every master page.
std::vector<std::vector<int32_t>> CollectBodyFrameIds(CZelDoc* doc)
{
    std::vector<std::vector<int32_t>> out;
    for (TCPageArray* pages : {doc->GetBodyPages(), doc->GetMasterPages()})
        for (int i = 0; pages && i < pages->GetSize(); ++i) {
            // A page without body frames still gets an empty entry; otherwise the entries after it
            // would belong to the wrong pages in RestoreBodyFrameIds.
            std::vector<int32_t>& ids = out.emplace_back();
            TCFrameList& body = pages->GetAt(i)->GetBodyFrames();
            for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
                ids.push_back(f->m_id);
        }
    return out;
}

// Gives the frames the kept ids where no other frame holds them.
void RestoreBodyFrameIds(CZelDoc* doc, const std::vector<std::vector<int32_t>>& kept)
{
    // Runs on from the body pages into the master pages, in the order CollectBodyFrameIds used:
    // with two body pages, the first master page is entry 2.
    size_t at = 0;
    for (TCPageArray* pages : {doc->GetBodyPages(), doc->GetMasterPages()})
        for (int i = 0; pages && i < pages->GetSize(); ++i, ++at) {
            if (at >= kept.size())
                return;
            TCFrameList& body = pages->GetAt(i)->GetBodyFrames();
            size_t j = 0;
            for (TCFrame* f = body.GetFirst(); f && j < kept[at].size(); f = body.GetNext(f), ++j) {
                const int32_t id = kept[at][j];
                // Frames are matched with ids by their order on the page. An id of 0 or less, or
                // one that another frame holds, is passed over and the frame keeps its present id,
                // so no id is given out twice.
                TCFrame* holder = id > 0 ? doc->FindFrameById(id) : nullptr;
                if (id > 0 && (!holder || holder == f))
                    f->m_id = id;
            }
        }
}

// Puts the frame-id counter where it stood with a kept state: up always, down only past ids no
// frame holds.
void RestoreFrameCounter(CZelDoc* doc, int32_t counter)
{
    constexpr int32_t kMostChecked = 4096;
    // A negative counter, such as the record's initial -1, means that none was kept.
    if (counter < 0 || counter == doc->m_nextFrameId)
        return;
    // Lowering the counter could hand out an id twice, so each id it would free is looked up
    // first: from 50 down to 47, ids 48, 49 and 50 must be unused, or the counter stays at 50. A
    // drop of more than 4096 is not attempted, which bounds the lookups.
    if (counter < doc->m_nextFrameId) {
        if (doc->m_nextFrameId - counter > kMostChecked)
            return;
        for (int32_t id = counter + 1; id <= doc->m_nextFrameId; ++id)
            if (doc->FindFrameById(id))
                return;
    }
    doc->m_nextFrameId = counter;
}

} // namespace

// ---- 8552 ----

void TCUndoManager::RecordPageInsertion(CZelDoc* doc, TCPage* inserted)
{
    if (!doc || !inserted || !m_recording || m_busy)
        return;
    auto r = std::make_unique<TCUndoPageSetupRecord>();
    r->m_scope = 0;
    // Makes ReplayPageSetup leave the page's paper and layout alone: it then compares them with
    // the record and copies only the pagination.
    r->m_overflow = true;
    r->m_pageNumber = inserted->m_pageNumber;
    // The page comes with the settings it was made with: both sets are those.
    for (TCUndoPageSetupRecord::Set* set : {&r->m_before, &r->m_after}) {
        set->paper = inserted->m_paper;
        if (doc->GetPagination())
            set->pagination.CopyFrom(*doc->GetPagination());
        set->layoutA = inserted->m_layout;
        set->layoutB = inserted->m_layout;
    }
    std::unique_ptr<TCUndoRecord> record = std::move(r);
    if (!PushAction(undo::kPageSetup, record))
        return;
    // It goes with the edit below it.
    if (m_undoTop->m_next) {
        // Only with an entry below is the record marked as a continuation and its description
        // cleared; a record with nothing below it stays a step of its own.
        m_undoTop->m_continuation = 1;
        m_undoTop->m_description.clear();
    }
}

// Reads the settings in force into the before set and puts the arguments into the after set, so it
// must run before the setup is applied. The record is released to the caller, who then owns it;
// null comes back without a document or when no page can be named.
TCUndoRecord* TCUndoManager::CreatePageSetupRecord(TCZelOp* op, int scope, const TCPaperSize& paper,
    const TCPagination& pagination, const TCPageLayout& layoutA, const TCPageLayout& layoutB)
{
    if (!op || !op->GetDocument())
        return nullptr;
    auto r = std::make_unique<TCUndoPageSetupRecord>();
    r->m_scope = scope;
    // For all pages the papers and layouts go into the vectors, one per page, and the before set
    // takes only the pagination. The frame ids and their counter are kept here too, since applying
    // the setup can build pages anew.
    if (scope != 0) {
        op->CollectPageSetups(&r->m_before.pagination, &r->m_papers, &r->m_layouts);
        CollectMasterPageSetups(op->GetDocument(), r->m_masterPapers, r->m_masterLayouts);
        r->m_frameIds = CollectBodyFrameIds(op->GetDocument());
        r->m_frameCounter = op->GetDocument()->m_nextFrameId;
    } else {
        r->m_pageNumber = op->GetPageSetup(&r->m_before.pagination, &r->m_before.paper, &r->m_before.layoutA,
                                           &r->m_before.layoutB);
        // Page numbers count from 1, so 0 means that GetPageSetup found no page.
        if (r->m_pageNumber == 0)
            return nullptr;
    }
    r->m_after.paper = paper;
    r->m_after.pagination.CopyFrom(pagination);
    r->m_after.layoutA = layoutA;
    r->m_after.layoutB = layoutB;
    return r.release();
}

int TCUndoManager::ReplayPageSetup(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoPageSetupRecord*>(base);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    // A read-only document takes no change; the record stays for a later try.
    if (!r || !doc || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    TCPageArray* pages = doc->GetBodyPages();
    if (r->m_overflow) {
        // The page came with the edit below this entry, which takes it away and brings it back;
        // the page keeps the settings it was made with.
        TCPage* page = pages && r->m_pageNumber >= 1 && r->m_pageNumber <= pages->GetSize()
                           ? pages->GetAt(r->m_pageNumber - 1)
                           : nullptr;
        // A page number outside the body pages gives no page and passes this test; a page that is
        // there must still have the recorded paper and layouts, or the replay is refused.
        if (page
            && (!SamePaper(page->m_paper, r->m_before.paper) || !(page->m_layout == r->m_before.layoutA)
                || !(page->m_layout == r->m_before.layoutB)))
            return 0;
        if (doc->GetPagination())
            doc->GetPagination()->CopyFrom(r->m_before.pagination);
    } else if (r->m_scope != 0) {
        TCPagination pagination;
        std::vector<TCPaperSize> papers, masterPapers;
        std::vector<TCPageLayout> layouts, masterLayouts;
        // The present state is read into locals before anything is changed, because the record's
        // own values are still needed as input. The locals go into the record only after
        // ApplyPageSetups has succeeded.
        op->CollectPageSetups(&pagination, &papers, &layouts);
        CollectMasterPageSetups(doc, masterPapers, masterLayouts);
        std::vector<std::vector<int32_t>> frameIds = CollectBodyFrameIds(doc);
        const int32_t frameCounter = doc->m_nextFrameId;
        if (EditState().quickFormula)
            return 0;
        // Master pages first: the pages made on the way number their frames after them, as the
        // setup did.
        if (!(doc->m_flags & CZelDoc::kWebLayout))
            SetMasterPageSetups(doc, r->m_masterPapers, r->m_masterLayouts);
        if (!op->ApplyPageSetups(r->m_before.pagination, r->m_papers, r->m_layouts))
            return 0;
        // The ids go back before the counter. Suppose the kept counter is 20 and newly made frames
        // took 21 and 22: while they hold those ids RestoreFrameCounter refuses to go down, and
        // once they have their old ids back it can.
        RestoreBodyFrameIds(doc, r->m_frameIds);
        RestoreFrameCounter(doc, r->m_frameCounter);
        r->m_frameIds = std::move(frameIds);
        r->m_frameCounter = frameCounter;
        r->m_papers = std::move(papers);
        r->m_layouts = std::move(layouts);
        r->m_masterPapers = std::move(masterPapers);
        r->m_masterLayouts = std::move(masterLayouts);
        r->m_before.pagination.CopyFrom(pagination);
    } else {
        // The page the setup was applied to, wherever the caret is now.
        TCPage* page = pages && r->m_pageNumber >= 1 && r->m_pageNumber <= pages->GetSize()
                           ? pages->GetAt(r->m_pageNumber - 1)
                           : nullptr;
        if (!page || !op->ApplyPageSetupFrom(false, page, r->m_before.paper, r->m_before.pagination,
                                             r->m_before.layoutA, r->m_before.layoutB))
            return 0;
    }
    // The sets change places by way of held. For a single page this leaves the after set in
    // m_before, where the next replay looks for what it has to apply.
    TCUndoPageSetupRecord::Set held;
    CopySet(held, r->m_before);
    CopySet(r->m_before, r->m_after);
    CopySet(r->m_after, held);
    return 1;
}

// ---- 8641 ----

TCUndoRecord* TCUndoManager::CreatePageNumberingRecord(int allPages, int pageNumber, int32_t paperWidth,
    int32_t paperHeight, const TCPageLayout& firstA, const TCPageLayout& firstB, const TCPageLayout& secondA,
    const TCPageLayout& secondB)
{
    // The first pair is what the first replay applies, so the caller passes the layouts to go back
    // to as first and the newly chosen ones as second.
    auto r = std::make_unique<TCUndoPageNumberingRecord>();
    r->m_allPages = allPages;
    r->m_pageNumber = pageNumber;
    r->m_paperWidth = paperWidth;
    r->m_paperHeight = paperHeight;
    r->m_firstA = firstA;
    r->m_firstB = firstB;
    r->m_secondA = secondA;
    r->m_secondB = secondB;
    return r.release();
}

int TCUndoManager::ReplayPageNumbering(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoPageNumberingRecord*>(base);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!r || !doc || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    if (!op->ApplyPageLayoutAt(r->m_allPages != 0, r->m_pageNumber, r->m_paperWidth, r->m_paperHeight, r->m_firstA,
                               r->m_firstB))
        return 0;
    // The pairs change places only after the layouts were applied; a refused replay keeps the
    // record as it was and can be tried again. Page number and paper size stay, as they name the
    // same target both ways.
    std::swap(r->m_firstA, r->m_secondA);
    std::swap(r->m_firstB, r->m_secondB);
    return 1;
}

// ---- 8554 ----

TCUndoRecord* TCUndoManager::CreatePaginationRecord(CZelDoc* doc)
{
    TCPagination* pagination = doc ? doc->GetPagination() : nullptr;
    if (!pagination)
        return nullptr;
    auto r = std::make_unique<TCUndoPaginationRecord>();
    // The formats are copied by value in index order. A document with pagination but no formats
    // still gets a record, with an empty vector.
    for (int i = 0; i < pagination->GetCount(); ++i)
        r->m_entries.push_back(*pagination->GetFormat(i));
    r->m_count = uint16_t(r->m_entries.size());
    return r.release();
}

int TCUndoManager::ReplayPagination(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoPaginationRecord*>(base);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCPagination* pagination = doc ? doc->GetPagination() : nullptr;
    if (!r || !pagination)
        return 0;
    pagination->SwapEntries(r->m_entries);
    // After the exchange the vector holds the document's former formats, possibly another number
    // of them, so the count has to be taken again.
    r->m_count = uint16_t(r->m_entries.size());
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr);
    return 1;
}

// ---- 8556 ----

TCUndoRecord* TCUndoManager::CreateFormGridRecord(CZelDoc* doc, int appliedCommand)
{
    if (!doc)
        return nullptr;
    auto r = std::make_unique<TCUndoFormGridRecord>();
    // The form info is copied even while the grid is off, since the replay exchanges it in either
    // case.
    if (const TCFormInfo* info = doc->GetFormInfo()) {
        r->m_formInfo = std::make_unique<TCFormInfo>();
        r->m_formInfo->CopyFrom(*info);
    }
    r->m_applied = appliedCommand;
    // Derives the kind from the info: one column gives kGridSingleColumn whatever the row gap;
    // twenty columns give kGridRuled with a row gap of 5 and kGridCells with 0. Without the flag
    // or the info m_previous stays 0, meaning no grid.
    if ((doc->m_flags & CZelDoc::kFormGrid) && r->m_formInfo) {
        const TCFormInfo& info = *r->m_formInfo;
        r->m_previous = info.m_columnCount <= 1 ? undo::kGridSingleColumn
                        : info.m_rowGap != 0   ? undo::kGridRuled
                                               : undo::kGridCells;
    }
    if (doc->GetPagination())
        r->m_pagination.CopyFrom(*doc->GetPagination());
    // The first body page stands for the whole document here: ReplayFormGrid applies its paper and
    // layout when it takes the grid off.
    if (TCPageArray* pages = doc->GetBodyPages(); pages && pages->GetSize() > 0) {
        r->m_paper = pages->GetAt(0)->m_paper;
        r->m_layout = pages->GetAt(0)->m_layout;
    }
    return r.release();
}

int TCUndoManager::ReplayFormGrid(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoFormGridRecord*>(base);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!r || !doc)
        return 0;
    // Everything the replay needs is checked before anything changes: the form-grid layout for a
    // grid kind, and for no grid pages that already have the recorded paper and layout (giving
    // pages another one rebuilds their frames, which the page-setup operations do).
    const bool gridOff = r->m_previous == 0 && (doc->m_flags & CZelDoc::kFormGrid);
    if (r->m_previous != 0 && !UndoServices().applyFormGrid)
        return 0;
    TCPage* current = nullptr;
    // Taking the grid off hands the first body page to ApplyPageSetupFrom, so a missing page or a
    // read-only document ends the replay here, ahead of the exchange.
    if (gridOff) {
        TCPageArray* pages = doc->GetBodyPages();
        current = pages && pages->GetSize() > 0 ? pages->GetAt(0) : nullptr;
        if (!current || (doc->m_flags & CZelDoc::kReadOnly))
            return 0;
    }
    // The settings change places with the document's (and back when the layout is refused).
    const auto exchange = [doc, r] {
        // Covers info on both sides, only in the document, or only in the record; with none there
        // is nothing to do. A second call reverses the first, which the failure path below relies
        // on.
        if (doc->GetFormInfo() && r->m_formInfo) {
            TCFormInfo held;
            held.CopyFrom(*doc->GetFormInfo());
            doc->GetFormInfo()->CopyFrom(*r->m_formInfo);
            r->m_formInfo->CopyFrom(held);
        } else if (doc->GetFormInfo()) {
            r->m_formInfo = std::make_unique<TCFormInfo>();
            r->m_formInfo->CopyFrom(*doc->GetFormInfo());
            doc->SetFormInfo(nullptr);
        } else if (r->m_formInfo) {
            doc->SetFormInfo(std::move(r->m_formInfo));
        }
    };
    exchange();
    // Stays 1 when there was no grid before and there is none now: then only the form info changes
    // places.
    int applied = 1;
    if (r->m_previous != 0) {
        applied = UndoServices().applyFormGrid(*op, r->m_previous, 0);
    } else if (gridOff) {
        undo_p::WaitCursor wait;
        // The flag is cleared before the pages are set up, so that the setup runs on a document
        // without a grid, and is set again if the setup is refused.
        doc->m_flags &= ~CZelDoc::kFormGrid;
        applied = op->ApplyPageSetupFrom(true, current, r->m_paper, r->m_pagination, r->m_layout, r->m_layout);
        if (!applied)
            doc->m_flags |= CZelDoc::kFormGrid;
    }
    if (!applied) {
        exchange();
        return 0;
    }
    // Turns the record round. With m_applied kGridCells and m_previous 0, the undo takes the grid
    // off; after the swap m_previous is kGridCells and the redo lays the grid again.
    std::swap(r->m_applied, r->m_previous);
    doc->SetModifiedMark(true);
    return 1;
}
