// The header and footer record: the frames and settings of a page range before (or after) the
// header/footer sheet changed them.
#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/headerfooter.h"
#include "editing/noteareas.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "layout/refnodes.h"
#include "layout/reflow.h"
#include "layout/textsnap.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/typeset.h"
#include "undo/undomanager.h"
#include "undo/undonotes.h"

namespace {

using Entries = std::vector<std::unique_ptr<TCUndoHeaderFooterEntry>>;

// Moves the header (kind 1) or footer (kind 2) frame of one page into a new entry, which then owns
// it, with a copy of that kind's settings. A page without such a frame still gets an entry, so a
// replay can bring it back to having none.
std::unique_ptr<TCUndoHeaderFooterEntry> TakeOut(CZelDoc* doc, TCPage* page, int n, int kind, bool placeRest)
{
    auto entry = std::make_unique<TCUndoHeaderFooterEntry>();
    entry->pageNumber = int16_t(n);
    entry->settings = std::make_unique<TCHeaderFooter>();
    entry->settings->CopyFrom(*HeaderFooterSettings(page, kind));
    TCFrame* frame = GetHeaderOrFooterFrame(page, kind);
    entry->previousId = kind == 1 ? 0 : -1;
    if (frame) {
        TCFrameList& list = page->GetLayoutFrames();
        // The neighbour has to be read while the frame is still in the list, since its place is
        // lost with RemoveFrame.
        if (TCFrame* prev = list.GetPrev(frame))
            entry->previousId = prev->m_id;
        list.RemoveFrame(frame);
        entry->frame.reset(frame);
        // Without a footer the footnote areas go to the bottom margin, or to the left margin on a
        // vertical page. A replay passes false, because it aligns them itself after the exchange.
        if (kind == 2 && placeRest) {
            const TCPageLayout& l = page->m_layout;
            AlignFootnoteAreasToFooter(doc, page, l.m_vertical ? l.m_left : page->m_paper.m_height - l.m_bottom);
        }
    }
    return entry;
}

// The frames anchored in the kept frames' text and the bookmarks whose marks lie there leave the
// document with them.
void KeepWhatHangsOn(CZelDoc* doc, const Entries& headers, const Entries& footers,
                     std::unique_ptr<TCFrameList>& frames, std::unique_ptr<TCBkMkArray>& bookmarks)
{
    // One set of arrays gathers the nodes of both lists, so the record needs a single frame list
    // and a single bookmark array for all its pages. Both results stay null when nothing was
    // detached.
    TCCharNodeArray marks, notes, objects;
    for (const Entries* list : {&headers, &footers})
        for (const auto& e : *list)
            if (e->frame)
                CollectFrameReferenceNodes(doc, e->frame.get(), &marks, &notes, &objects);
    if (objects.GetSize() > 0) {
        auto kept = std::make_unique<TCFrameList>();
        if (DetachAnchoredFrames(doc, &objects, kept.get(), true) && !kept->IsEmpty()) {
            if (doc->m_undoManager)
                doc->m_undoManager->DetachFramesForRecord(kept.get());
            frames = std::move(kept);
        }
    }
    if (marks.GetSize() > 0 && doc->GetTypesetInfo()) {
        std::vector<std::unique_ptr<TCBookmark>> gone;
        UpdateBookmarksOfDeletedNodes(&doc->GetTypesetInfo()->GetBookmarks(), marks, &gone);
        if (!gone.empty()) {
            bookmarks = std::make_unique<TCBkMkArray>();
            for (auto& b : gone)
                bookmarks->Append(std::move(b));
        }
    }
}

// Hands the frame over to the page's list, behind the frame with the remembered id. The ids 0 and
// -1, and an id no longer in the list, put it at the head.
void PutBack(TCPage* page, std::unique_ptr<TCFrame> frame, int32_t previousId)
{
    TCFrameList& list = page->GetLayoutFrames();
    TCFrame* raw = frame.release();
    TCFrame* prev = nullptr;
    for (TCFrame* f = list.GetFirst(); f && previousId > 0; f = list.GetNext(f))
        if (f->m_id == previousId)
            prev = f;
    if (prev)
        list.InsertAfter(prev, raw);
    else
        list.AddHead(raw);
    raw->SetPage(page, 7);
}

} // namespace

TCUndoHeaderFooterEntry::TCUndoHeaderFooterEntry() = default;
TCUndoHeaderFooterEntry::~TCUndoHeaderFooterEntry() = default;
TCUndoHeaderFooterRecord::TCUndoHeaderFooterRecord() = default;

TCUndoHeaderFooterRecord::~TCUndoHeaderFooterRecord()
{
    if (m_keptFrames)
        while (TCFrame* f = m_keptFrames->GetFirst())
            m_keptFrames->DeleteFrame(f);
}

// Even pages give 1 and odd pages 0, the other way round when m_optionB is 1: page 4 matches
// parity 1, but parity 0 with m_optionB set. Every page matches without pagination, with m_optionA
// other than 1 or with a negative parity.
bool PageMatchesParity(CZelDoc* doc, int n, int parity)
{
    const TCPagination* p = doc ? doc->GetPagination() : nullptr;
    if (!p || p->m_optionA != 1 || parity < 0)
        return true;
    int value = n % 2 == 0 ? 1 : 0;
    if (p->m_optionB == 1)
        value = 1 - value;
    return value == parity;
}

// The frames are taken off the pages, not copied, so the pages stand without them when the record
// is returned. Pages count from 1 with both ends included, and kinds is a bit set: 1 headers, 2
// footers, 3 both. A range outside the body pages gives null before anything is touched.
std::unique_ptr<TCUndoHeaderFooterRecord> CreateHeaderFooterRecord(CZelDoc* doc, int first, int last, int kinds,
                                                                   int parity)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || first < 1 || last > pages->GetSize() || first > last)
        return nullptr;
    auto record = std::make_unique<TCUndoHeaderFooterRecord>();
    record->m_doc = doc;
    record->m_firstPage = int16_t(first);
    record->m_lastPage = int16_t(last);
    record->m_parity = int8_t(parity < 0 ? -1 : parity);
    for (int n = first; n <= last; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        if (!page || !PageMatchesParity(doc, n, record->m_parity))
            continue;
        // The footer leaves before the header because a replay puts headers back first. If the
        // footer stood behind a header with id 12, its entry remembers 12, and that header is in
        // the list again when PutBack looks for it.
        if (kinds & 2)
            record->m_footers.push_back(TakeOut(doc, page, n, 2, true));
        if (kinds & 1)
            record->m_headers.push_back(TakeOut(doc, page, n, 1, true));
        RebuildRunAroundArray(page);
    }
    KeepWhatHangsOn(doc, record->m_headers, record->m_footers, record->m_keptFrames, record->m_keptBookmarks);
    return record;
}

// Takes the present frames and settings into new entries, puts the recorded ones back and keeps
// the new entries, so the next call goes the other way.
int TCUndoHeaderFooterRecord::ReplayHeaderFooter(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages)
        return 0;
    // The kinds are not stored in the record. A list with entries tells that its kind takes part,
    // since each matching page gave one even without a frame.
    const bool headers = !m_headers.empty();
    const bool footers = !m_footers.empty();
    const int count = pages->GetSize();
    TCCaret* caret = op->GetCaret();
    // The caret is checked before anything leaves the pages, so that a refusal loses nothing.
    if (caret && caret->m_mode != TCCaret::kNone && caret->m_line) {
        TCFrame* frame = caret->m_line->GetFrame();
        if (!frame || !frame->GetPage())
            return 0;
        // The caret matters only when its line lies in a frame about to leave its page. Its line
        // pointers are then cleared, because those lines go into the record with the frame.
        const bool handled = (frame->m_type == TCFrame::kHeader && headers) || (frame->m_type == TCFrame::kFooter && footers);
        const int n = frame->GetPage()->m_pageNumber;
        if (handled && frame->GetPage()->GetOwner() == pages && n >= m_firstPage && n <= m_lastPage &&
            PageMatchesParity(doc, n, m_parity)) {
            caret->HideCaret();
            caret->ClearMode();
            caret->m_line = caret->m_anchorLine = nullptr;
        }
    }
    Entries newHeaders, newFooters;
    TCLine* firstLine = nullptr;
    // The document may have fewer pages by now: with pages 3 to 8 recorded and 6 present, the loop
    // ends at 6.
    for (int n = m_firstPage; n <= std::min<int>(m_lastPage, count); ++n) {
        TCPage* page = pages->GetAt(n - 1);
        if (!page || !PageMatchesParity(doc, n, m_parity))
            continue;
        if (!firstLine)
            firstLine = page->GetFirstLine();
        if (footers)
            newFooters.push_back(TakeOut(doc, page, n, 2, false));
        if (headers)
            newHeaders.push_back(TakeOut(doc, page, n, 1, false));
    }
    std::unique_ptr<TCFrameList> newFrames;
    std::unique_ptr<TCBkMkArray> newBookmarks;
    // What hangs on the present frames leaves the document before the recorded frames and
    // bookmarks enter it.
    KeepWhatHangsOn(doc, newHeaders, newFooters, newFrames, newBookmarks);

    if (m_keptFrames && doc->GetAnchoredFrameList()) {
        if (doc->m_undoManager)
            doc->m_undoManager->ReattachFramesFromRecord(m_keptFrames.get());
        doc->GetAnchoredFrameList()->PrependList(*m_keptFrames);
        m_keptFrames.reset();
    }
    if (m_keptBookmarks && doc->GetTypesetInfo()) {
        TCBkMkArray& array = doc->GetTypesetInfo()->GetBookmarks();
        // Each removal moves the next bookmark down to index i, so the index steps back to meet
        // it.
        for (int i = 0; i < m_keptBookmarks->GetSize(); ++i)
            if (TCBookmark* b = m_keptBookmarks->GetAt(i))
                if (std::unique_ptr<TCBookmark> taken = m_keptBookmarks->RemoveById(b->m_id)) {
                    array.Append(std::move(taken));
                    --i;
                }
        m_keptBookmarks.reset();
    }
    for (auto& e : m_headers) {
        if (e->pageNumber > count)
            continue;
        TCPage* page = pages->GetAt(e->pageNumber - 1);
        if (e->frame)
            PutBack(page, std::move(e->frame), e->previousId);
        HeaderFooterSettings(page, 1)->CopyFrom(*e->settings);
        RebuildRunAroundArray(page);
    }
    for (auto& e : m_footers) {
        if (e->pageNumber > count)
            continue;
        TCPage* page = pages->GetAt(e->pageNumber - 1);
        // The flag and the raw pointer are read before the move, which empties e->frame. The
        // pointer stays usable because the page's list then holds the frame.
        const bool had = e->frame != nullptr;
        TCFrame* frame = e->frame.get();
        if (had)
            PutBack(page, std::move(e->frame), e->previousId);
        TCHeaderFooter* s = HeaderFooterSettings(page, 2);
        s->CopyFrom(*e->settings);
        const int32_t hgap = s->m_gap + (s->m_separatorShown ? s->m_separator.m_pen.GetLineCode(false) : 0);
        const int32_t d = s->m_areaLength;
        const TCPageLayout& l = page->m_layout;
        int32_t position;
        if (!l.m_vertical) {
            if (had) {
                const int32_t height = frame->m_rect.Height();
                frame->m_rect.bottom = page->m_paper.m_height - d;
                frame->m_rect.top = frame->m_rect.bottom - height;
                frame->m_margins = {0, hgap, 0, d};
                // With paper height 1000, d 50, hgap 10 and a frame 30 high, bottom is 950, top
                // 920 and position 910: the footnote areas keep the gap, separator included, above
                // the footer.
                position = frame->m_rect.bottom - hgap - height;
            } else {
                position = page->m_paper.m_height - l.m_bottom;
            }
        } else if (had) {
            const int32_t width = frame->m_rect.Width();
            frame->m_rect.left = d;
            frame->m_rect.right = d + width;
            frame->m_margins = {d, 0, hgap, 0};
            position = d + hgap;
        } else {
            position = l.m_left;
        }
        AlignFootnoteAreasToFooter(doc, page, position);
        RebuildRunAroundArray(page);
    }
    if (firstLine) {
        TCPage* lastPage = pages->GetAt(std::min<int>(count, m_lastPage) - 1);
        TCLine* lastLine = lastPage ? lastPage->GetLastLine() : nullptr;
        // The manager's replay mark stands for the typesetter's replay guard.
        ReflowLines(doc, firstLine, lastLine, 1);
    }
    doc->UpdateAllViews(nullptr, 0, {});
    // The old entries are read up to this point, so they can be replaced only now.
    m_headers = std::move(newHeaders);
    m_footers = std::move(newFooters);
    if (newFrames)
        m_keptFrames = std::move(newFrames);
    if (newBookmarks)
        m_keptBookmarks = std::move(newBookmarks);
    return 1;
}
