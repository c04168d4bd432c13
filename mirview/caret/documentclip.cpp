/*
 * Keeps one pending clip of whole pages for the program and brings it into documents.
 * CopyPagesToDocumentClip fills it with copies of a page range and what their text refers to;
 * InsertDocumentClip adds those pages to a document's body, while PlaceDocumentClipFrames puts
 * just the anchored frames on one page. Both work on a copy, so the pending clip stays for the
 * next time. An insertion settles footnote numbers while clip and document are still apart, then
 * gives the frames the document's ids, then moves the pages in, and only after that mends the
 * seams and renumbers the notes.
 */
#include "caret/documentclip.h"

#include <algorithm>
#include <memory>

#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "caret/clipdata.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/framecopies.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgstack.h"
#include "table/table.h"
#include "undo/undomanager.h"

namespace {

// The one owner of the pending clip, made on the first call. It is returned by reference so that
// the functions below can move the clip out or replace it; replacing or resetting destroys the
// clip held before.
std::unique_ptr<TCClipData>& Pending()
{
    static std::unique_ptr<TCClipData> clip;
    return clip;
}

// Text-bearing frames of a page list (cells of tables too) in order.
void ForEachTextFrame(TCFrameList& list, const std::function<void(TCFrame&)>& fn)
{
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        // Frames without a line list are left out because the callbacks use GetLineList() without
        // a test of their own.
        if (f->IsTextBearing() && f->GetLineList())
            fn(*f);
        if (auto* table = f->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(f->GetContent()) : nullptr)
            for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row))
                for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next)
                    if (TCFrame* c = cell->GetFrame(); c && c->GetLineList())
                        fn(*c);
    }
}

// Goes by list order of pages and frames and skips body frames that hold no line; null when the
// pages have no body text at all.
TCLine* FirstLineOfPages(TCPageArray& pages)
{
    for (int i = 0; i < pages.GetSize(); ++i)
        if (TCPage* page = pages.GetAt(i))
            for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
                if (f->m_type == TCFrame::kBodyText && f->GetFirstLine())
                    return f->GetFirstLine();
    return nullptr;
}

// Pages are walked backwards but the frames of a page forwards, so the last hit on a page is kept
// until its list ends. A page without body lines hands the search to the page before it.
TCLine* LastLineOfPages(TCPageArray& pages)
{
    for (int i = pages.GetSize() - 1; i >= 0; --i)
        if (TCPage* page = pages.GetAt(i)) {
            TCLine* last = nullptr;
            for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
                if (f->m_type == TCFrame::kBodyText && f->GetLineList() && f->GetLineList()->GetLast())
                    last = f->GetLineList()->GetLast();
            if (last)
                return last;
        }
    return nullptr;
}

// Takes 10 only: a line break, 11, ends a line but not its paragraph.
bool IsParagraphEnd(const TCCharNode* n) { return n && IsClipTextNode(n->kind, n->flags) && (n->value & 0xFFFF) == 10; }

// The line ends with a paragraph end of the given flags (2: a page break before the next one).
void EndWithParagraphEnd(TCLine* line, uint8_t flags)
{
    if (!line)
        return;
    // The node array must exist before the last node is asked for, as an empty line may have none
    // to add to.
    TCCharNodeArray* nodes = line->EnsureNodes();
    TCCharNode* last = line->GetLastNode();
    // A line that already ends as wanted is left as it is and is not marked for a new layout.
    if (IsParagraphEnd(last) && last->kind == 0 && last->flags == flags)
        return;
    // A paragraph end with other flags is changed in place, since a second one would make an empty
    // paragraph. A line without one gets a new node with the attribute of its last character, or
    // attribute 0 when the line is empty.
    if (IsParagraphEnd(last)) {
        last->kind = 0;
        last->flags = flags;
    } else {
        nodes->Add(MakeCharNode(10, last ? last->attr : 0, 0, flags));
    }
    line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) | kLineParaLast));
    MarkLineRelayout(line);
}

// The note numbers of the first and last lines of the footnote areas among the pages' frames.
void CarriedFootnotes(TCPageArray& pages, int& first, int& last)
{
    // Both stay 0 when no numbered line is found, which callers read as "no footnotes carried".
    // The two numbers are the first and last met in page and line order, not the smallest and
    // largest, so they bound a range only while the numbers rise through the pages.
    first = last = 0;
    for (int i = 0; i < pages.GetSize(); ++i)
        if (TCPage* page = pages.GetAt(i))
            for (TCFrameList* list : {&page->GetBodyFrames(), &page->GetLayoutFrames()})
                for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
                    if (f->m_type == TCFrame::kFootnoteArea && f->GetLineList())
                        for (TCLine* l = f->GetLineList()->GetFirst(); l; l = f->GetLineList()->GetNext(l))
                            if (const int number = l->GetNoteNumber()) {
                                if (!first)
                                    first = number;
                                last = number;
                            }
}

int CountFloating(const TCFrameList* list)
{
    int n = 0;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (f->IsFloating())
            ++n;
    return n;
}

// An owner id that the map does not know stays as it is, because a mapped value of 0 counts as not
// found.
void RemapAttachedIds(TCFrameList& list, const TCClipIdMap& ids)
{
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_ownerFrameId)
            if (const int32_t mapped = TCClipData::MapId(ids, f->m_ownerFrameId))
                f->m_ownerFrameId = mapped;
}

// Footnote references of body text and footnote-area lines of pages from..to (0-based) whose
// number is at least `from` move by delta; returns the largest number seen below a page limit.
void ShiftFootnotes(TCPageArray& pages, int firstPage, int lastPage, int from, int delta)
{
    for (int i = std::max(0, firstPage); i <= lastPage && i < pages.GetSize(); ++i)
        if (TCPage* page = pages.GetAt(i)) {
            // A reference keeps its number in the low 16 bits of the node's value; the high 16
            // bits are carried over unchanged. With from 4 and delta 2, references 3, 4 and 5
            // become 3, 6 and 7. A negative delta cannot take a number below 1.
            ForEachTextFrame(page->GetBodyFrames(), [&](TCFrame& f) {
                for (TCLine* l = f.GetFirstLine(); l; l = f.GetLineList()->GetNext(l))
                    for (int k = 0; k < l->GetCharCount(); ++k)
                        if (TCCharNode* n = l->GetCharNode(uint16_t(k)); n->kind == 2 && n->flags == 1 && int(n->value & 0xFFFF) >= from)
                            n->value = (n->value & 0xFFFF0000u) | (uint32_t(std::max(1, int(n->value & 0xFFFF) + delta)) & 0xFFFF);
            });
            for (TCFrame* f = page->GetLayoutFrames().GetFirst(); f; f = page->GetLayoutFrames().GetNext(f))
                if (f->m_type == TCFrame::kFootnoteArea && f->GetLineList())
                    for (TCLine* l = f->GetLineList()->GetFirst(); l; l = f->GetLineList()->GetNext(l))
                        if (l->GetNoteNumber() >= from && l->GetNoteNumber())
                            l->SetNoteNumber(uint16_t(std::max(1, l->GetNoteNumber() + delta)));
        }
}

// The largest footnote number referred to on pages 0..lastPage; 0 when none.
int LastFootnoteBefore(TCPageArray& pages, int lastPage)
{
    // Takes the maximum rather than the last one met, so the order of frames in the lists does not
    // matter. A lastPage of -1, as for an insertion before the first page, scans nothing and gives
    // 0.
    int last = 0;
    for (int i = 0; i <= lastPage && i < pages.GetSize(); ++i)
        if (TCPage* page = pages.GetAt(i))
            ForEachTextFrame(page->GetBodyFrames(), [&](TCFrame& f) {
                for (TCLine* l = f.GetFirstLine(); l; l = f.GetLineList()->GetNext(l))
                    for (int k = 0; k < l->GetCharCount(); ++k)
                        if (const TCCharNode* n = l->GetCharNode(uint16_t(k)); n->kind == 2 && n->flags == 1)
                            last = std::max(last, int(n->value & 0xFFFF));
            });
    return last;
}

bool HasFootnotes(TCPageArray& pages) { return LastFootnoteBefore(pages, pages.GetSize() - 1) > 0; }

} // namespace

// The caller only borrows the pointer: it is null when nothing is pending and dies with the next
// copy, release or restore.
TCClipData* PendingDocumentClip() { return Pending().get(); }

void ReleasePendingDocumentClip() { Pending().reset(); }

// Ownership goes to the caller and nothing is pending afterwards, until RestorePendingDocumentClip
// or a new copy.
std::unique_ptr<TCClipData> TakePendingDocumentClip() { return std::move(Pending()); }

// Destroys a clip that is pending at this moment; a null argument leaves nothing pending.
void RestorePendingDocumentClip(std::unique_ptr<TCClipData> clip) { Pending() = std::move(clip); }

// Copies pages first to last, counted from 1 and both included. The new clip is built apart and
// becomes the pending one in the last statement, so each early return leaves the earlier pending
// clip as it was.
void CopyPagesToDocumentClip(CZelDoc* doc, int first, int last)
{
    if (!doc || !doc->GetBodyPages())
        return;
    TCWaitCursorScope wait;
    auto clip = std::make_unique<TCClipData>();
    clip->m_pages = std::make_unique<TCPageArray>(doc);
    // The array has to start empty, because the copies are appended to it and its size becomes the
    // clip's page count.
    clip->m_pages->DeleteAllPages();
    if (TCFrameList* anchored = doc->GetAnchoredFrameList())
        anchored->RenumberZOrder();
    clip->m_anchoredFrames = std::make_unique<TCFrameList>();
    clip->m_fields = std::make_unique<TCFieldArray>(doc);
    clip->m_bookmarks = std::make_unique<TCBkMkArray>();
    clip->m_imageStore = std::make_unique<TCImgStack>();
    clip->m_clipKind = TCClipData::kPages;
    clip->m_sourceDoc = doc;
    clip->m_sourceSerial = doc->GetSerial();
    clip->m_mode = TCClipData::kDocumentClip;
    clip->m_sourceOption6 = (doc->m_flags2 >> 6) & 1;
    clip->m_sourceOption0 = doc->m_flags2 & 1;
    TCCaret* caret = doc->m_caret;
    TCZelOp* op = caret && caret->m_owner ? caret->m_owner : doc->GetZelOp();
    if (!op)
        return;
    // Layout runs before the range is checked, so that last is compared with the page count as it
    // stands after the layout.
    op->LayoutUpToPage(last);
    TCPageArray* pages = doc->GetBodyPages();
    if (first < 1 || last < first || last > pages->GetSize())
        return;
    for (int p = first; p <= last; ++p) {
        TCPage* page = pages->GetAt(p - 1);
        if (!page)
            return;
        // Pages are numbered anew within the clip: pages 5 to 7 of the document become 1 to 3.
        const int number = p - first + 1;
        std::unique_ptr<TCPage> copy = CopyPageForClip(doc, page, clip.get(), number);
        if (!copy)
            return;
        // What the page's text refers to travels with the page, under its own ids.
        for (TCFrameList* list : {&copy->GetBodyFrames(), &copy->GetLayoutFrames()})
            ForEachTextFrame(*list, [&](TCFrame& f) { clip->CopyLinesAndFrames(op, *f.GetLineList()); });
        // Frames that have no page yet get the clip number of the page just copied; those stamped
        // in an earlier turn keep theirs. This has to happen inside the loop, since
        // InsertDocumentClip later finds the frames of each page by this number.
        for (TCFrame* f = clip->m_anchoredFrames->GetFirst(); f; f = clip->m_anchoredFrames->GetNext(f))
            if (!f->m_page)
                f->m_page = number;
        copy->SetOwner(clip->m_pages.get());
        copy->m_pageNumber = uint16_t(number);
        clip->m_pages->InsertPage(clip->m_pages->GetSize(), std::move(copy));
    }
    // The copied range may begin in the middle of a paragraph. Its start is not carried, so the
    // first line now has to count as the paragraph's first.
    if (TCLine* l = FirstLineOfPages(*clip->m_pages))
        l->SetFlagByte(0, uint8_t(l->GetFlagByte(0) | kLineParaFirst));
    clip->m_pageCount = clip->m_pages->GetSize();
    // Parts with nothing in them are dropped, so that later code can tell from the null pointer
    // that there is nothing to bring over.
    if (clip->m_anchoredFrames->IsEmpty())
        clip->m_anchoredFrames.reset();
    // Unlike the bookmarks, whose array is empty at size 0, a field array of size 1 still counts
    // as empty.
    if (clip->m_fields->GetSize() <= 1)
        clip->m_fields.reset();
    if (clip->m_bookmarks->GetSize() == 0)
        clip->m_bookmarks.reset();
    clip->CopyDocumentAttributes(*doc);
    Pending() = std::move(clip);
}

// Walks the lines first to last and the text of the frames anchored in them, and returns the
// number of lines changed. A firstNumber of 0 means that no footnote text is carried. With 3 to 5
// carried, reference 4 stays and reference 7 becomes a plain mark. The changedFirst pointer must
// come in as null, since only a null one is filled in.
int MarkCarriedNoteReferences(TCFrameList* anchored, TCLine* first, TCLine* last, int firstNumber, int lastNumber,
                              TCLine** changedFirst, TCLine** changedLast)
{
    int changed = 0;
    // The lambda is handed to itself because it cannot name itself while it is being defined. The
    // depth limit of 16 ends the walk if frames anchor one another in a circle. A null `to` means
    // up to the end of the chain.
    const auto scan = [&](TCLine* from, TCLine* to, bool body, const auto& self, int depth) -> void {
        for (TCLine* l = from; l && depth < 16; l = l == to ? nullptr : caretedit::NextLine(l)) {
            bool here = false;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->kind == 2 && n->flags == 1) {
                    const int number = int(n->value & 0xFFFF);
                    // A footnote whose text is not carried keeps its number as a mark.
                    if (!firstNumber || number < firstNumber || number > lastNumber) {
                        n->flags = 2;
                        here = true;
                    }
                } else if (n->kind == 2 && n->flags == 4) {
                    // These nodes change whatever their number is, since the carried range
                    // concerns footnotes only.
                    n->flags = 8;
                    here = true;
                } else if (n->IsObject() && anchored) {
                    if (TCFrame* f = anchored->FindFrameById(int32_t(n->value))) {
                        const int before = changed;
                        if (f->IsTextBearing())
                            self(f->GetFirstLine(), nullptr, false, self, depth + 1);
                        else if (auto* table = f->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(f->GetContent()) : nullptr)
                            for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row))
                                for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next)
                                    if (TCFrame* c = cell->GetFrame())
                                        self(c->GetFirstLine(), nullptr, false, self, depth + 1);
                        // A change inside an anchored frame also marks the line that anchors it,
                        // so the line is laid out again and can be reported to the caller. Both
                        // lines count in the result.
                        here = here || changed != before;
                    }
                }
            }
            if (here) {
                ++changed;
                MarkLineRelayout(l);
                // Lines inside frames are not reported, so that changedFirst and changedLast lie
                // in the one chain that the outer walk follows.
                if (body) {
                    if (changedFirst && !*changedFirst)
                        *changedFirst = l;
                    if (changedLast)
                        *changedLast = l;
                }
            }
        }
    };
    scan(first, last, true, scan, 0);
    return changed;
}

// Inserts the pending pages before or after page p, counted from 1, and returns how many went in.
// It returns 0 when nothing is pending, the clip has no pages or p is out of range; the document's
// pages are untouched then.
int InsertDocumentClip(CZelDoc* doc, int p, bool before, bool notice)
{
    TCClipData* pending = Pending().get();
    if (!doc || !pending || !pending->m_pages || !doc->GetBodyPages())
        return 0;
    TCWaitCursorScope wait;
    TCClipData copy;
    copy.CopyFrom(*pending);
    TCPageArray* clipPages = copy.m_pages.get();
    const int n = clipPages ? clipPages->GetSize() : 0;
    TCPageArray* pages = doc->GetBodyPages();
    if (!n || p < 1 || p > pages->GetSize())
        return 0;
    TCCaret* caret = doc->m_caret;
    if (TCZelOp* op = caret && caret->m_owner ? caret->m_owner : doc->GetZelOp())
        op->LayoutUpToPage(p);
    // F and L are taken while the pages are still in the clip. The lines move into the document
    // with their pages, and the two pointers are used again there to mend the seams.
    TCLine* F = FirstLineOfPages(*clipPages);
    TCLine* L = LastLineOfPages(*clipPages);
    // The note numbers that run out of the copied text are cleared back to its start.
    for (TCLine* l = L; l && l->GetNoteNumber(); l = l == F ? nullptr : caretedit::PrevLine(l))
        l->SetNoteNumber(0);
    int carriedFirst = 0, carriedLast = 0;
    CarriedFootnotes(*clipPages, carriedFirst, carriedLast);
    TCLine* changedFirst = nullptr;
    TCLine* changedLast = nullptr;
    // References are compared with the carried range in the clip's own numbering, so this has to
    // come before the shifts below.
    if (F)
        MarkCarriedNoteReferences(copy.m_anchoredFrames.get(), F, L, carriedFirst, carriedLast, &changedFirst, &changedLast);
    // The carried footnotes take the numbers they will have at the insertion point, and the
    // document's from there on make room for them, so that every number names one text.
    if (carriedFirst && carriedLast >= carriedFirst) {
        const bool any = HasFootnotes(*pages);
        const int insertAt = before ? p - 1 : p; // 0-based index of the first inserted page
        // Say notes 2 and 3 are carried and go in after page 3, where the last reference so far is
        // 4. Then d is 5, the clip's notes move by 3 to become 5 and 6, and the document's own 5
        // and 6 move by 2 to become 7 and 8.
        const int d = (before && p == 1) || !any ? 1 : LastFootnoteBefore(*pages, insertAt - 1) + 1;
        if (d != carriedFirst)
            ShiftFootnotes(*clipPages, 0, n - 1, 0, d - carriedFirst);
        if (any)
            ShiftFootnotes(*pages, 0, pages->GetSize() - 1, d, carriedLast - carriedFirst + 1);
    }
    if (copy.m_anchoredFrames)
        copy.m_pastedFrames = std::make_unique<TCFrameList>();
    // Every page's frames, and what their text anchors, get the document's ids and tables.
    for (int i = 1; i <= n; ++i) {
        TCPage* page = clipPages->GetAt(i - 1);
        if (!page)
            continue;
        copy.m_mode = TCClipData::kDocumentClip;
        copy.m_noteMarks = 0;
        // Set to 1 only while the page's body frames are remapped; the layout frames and the
        // floating frames that follow need 0.
        copy.m_mainText = 1;
        copy.RemapFrames(*doc, page->GetBodyFrames());
        copy.m_mainText = 0;
        copy.RemapFrames(*doc, page->GetLayoutFrames());
        // Owner ids are changed only after both lists were remapped, because a frame and its owner
        // may stand in different lists and the map must know both.
        RemapAttachedIds(page->GetBodyFrames(), copy.m_frameIds);
        RemapAttachedIds(page->GetLayoutFrames(), copy.m_frameIds);
        if (copy.m_anchoredFrames) {
            // The frames are collected first, since taking them out during the walk would break
            // the step to the next one. Those with an anchor line are not collected here.
            std::vector<TCFrame*> floating;
            for (TCFrame* f = copy.m_anchoredFrames->GetFirst(); f; f = copy.m_anchoredFrames->GetNext(f))
                if (f->m_page == i && !f->m_anchorLine)
                    floating.push_back(f);
            for (TCFrame* f : floating) {
                copy.m_anchoredFrames->RemoveFrame(f);
                // RemapFrames takes a list, so the frame is lent to it in a list of one and taken
                // out again before it joins the page and m_pastedFrames.
                TCFrameList one;
                one.AddFrame(f, f->m_zOrder);
                copy.RemapFrames(*doc, one);
                one.RemoveFrame(f);
                f->SetPage(page, 0);
                copy.m_pastedFrames->AddFrame(f, f->m_zOrder);
            }
        }
    }
    // The pages go in, in order.
    for (int i = 0; i < n; ++i) {
        // With 3 pages and before set, pages 3, 2 and 1 are each put in front of page p, which
        // leaves them in the order 1, 2, 3. Otherwise they go in forwards at p, p + 1 and p + 2.
        // The index counts over the original n in both cases, so TakeAt must not move the other
        // pages.
        std::unique_ptr<TCPage> page = clipPages->TakeAt(before ? n - 1 - i : i);
        if (before)
            pages->InsertPageBefore(p, std::move(page));
        else
            pages->InsertPage(p + i, std::move(page));
    }
    if (copy.m_pastedFrames) {
        // Owner ids and links of the floating frames wait until here because they may name a frame
        // of a later page, and only now does the map hold the ids of all pages.
        copy.m_linkIds.insert(copy.m_linkIds.end(), copy.m_frameIds.begin(), copy.m_frameIds.end());
        RemapAttachedIds(*copy.m_pastedFrames, copy.m_frameIds);
        copy.RelinkFrameLinks(copy.m_pastedFrames.get(), nullptr);
        // The loop takes the first frame until the list is empty, as each removal changes the list
        // it walks.
        while (TCFrame* f = copy.m_pastedFrames->GetFirst()) {
            copy.m_pastedFrames->RemoveFrame(f);
            doc->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        }
    }
    // No undo record of the insertion exists yet: the history goes rather than undo wrongly.
    if (doc->m_undoManager)
        doc->m_undoManager->Clear();
    // The seams: a page break before the inserted text and after it, or a plain end at the end.
    if (F) {
        // Neighbouring lines can be asked for only now that the pages are in place. Text inserted
        // at the very start has no line before it, so only its end is mended.
        if (TCLine* prev = caretedit::PrevLine(F))
            EndWithParagraphEnd(prev, 2);
        EndWithParagraphEnd(L, caretedit::NextLine(L) ? 2 : 0);
    }
    // Runs on the joined text; the shifts above gave every number a single text, so references and
    // notes can still be matched here.
    RenumberAllFootnotes(doc);
    RenumberAllEndnotes(doc);
    if (TCFieldArray* fields = doc->GetFieldArray())
        copy.RelinkFieldReferences(*fields);
    clipPages->DeleteAllPages();
    copy.DetachSharedParts();
    if (notice && copy.m_attention)
        doc->ShowHideableNotice(22175);
    // changedFirst and changedLast are set together, so testing one is enough. Without a changed
    // body line there is nothing to reflow here.
    if (changedFirst)
        ReflowLines(doc, changedFirst, changedLast, 0);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, pages});
    return n;
}

// Brings over only the clip's anchored frames, not its page text, and puts them all on the one
// page pageNumber, counted from 1. Returns the number of floating frames in the clip.
int PlaceDocumentClipFrames(int pageNumber, CZelDoc* doc)
{
    TCClipData* pending = Pending().get();
    if (!doc || !pending)
        return 0;
    TCWaitCursorScope wait;
    TCClipData copy;
    copy.CopyFrom(*pending);
    // The message only informs: frames from every page of the clip are still placed together on
    // the one page.
    if (copy.m_pageCount > 1)
        fw::Prompt(fw::LoadResourceString(kPlaceSeveralPagesMessage), fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONINFORMATION);
    // Counted before the frames are moved, since the loop below empties the list.
    const int count = CountFloating(copy.m_anchoredFrames.get());
    copy.m_mode = TCClipData::kDocumentClip;
    copy.m_mainText = 0;
    copy.m_noteMarks = 0;
    TCPageArray* pages = doc->GetBodyPages();
    TCPage* page = pages && pageNumber >= 1 && pageNumber <= pages->GetSize() ? pages->GetAt(pageNumber - 1) : nullptr;
    if (page && copy.m_anchoredFrames) {
        copy.m_anchoredFrames->SetPage(page, nullptr, 0);
        copy.RemapFrames(*doc, *copy.m_anchoredFrames);
        RemapAttachedIds(*copy.m_anchoredFrames, copy.m_frameIds);
        while (TCFrame* f = copy.m_anchoredFrames->GetFirst()) {
            copy.m_anchoredFrames->RemoveFrame(f);
            // The clip's text is not placed, so the frame must not go on pointing to a line of it;
            // it hangs on the page instead.
            f->m_anchorLine = nullptr;
            f->SetPage(page, 0);
            doc->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        }
    }
    if (TCFieldArray* fields = doc->GetFieldArray())
        copy.RelinkFieldReferences(*fields);
    copy.DetachSharedParts();
    doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, pages});
    return count;
}
