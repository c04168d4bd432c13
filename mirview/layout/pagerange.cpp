/*
 * Decides whether a run of body pages can be deleted, copied or split off, and carries out the
 * deletion. Page numbers count from 1 and a range includes both ends. The checks look for tables,
 * fields and notes that would be torn at the edges and yield a message with a code, which the
 * public functions turn into a result or a message box. A deletion lays out the text up to the
 * range's end, checks it, moves the pages into an undo record and then mends the end of the text
 * before them. Undo puts the same page objects back.
 */
#include "layout/pagerange.h"

#include <memory>
#include <vector>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"

namespace {

constexpr uint16_t kParagraphMark = 10;
constexpr uint16_t kLineBreak = 11;
constexpr uint8_t kPageBreakFlags = 2;
constexpr uint8_t kTableFromBefore = 0x02; // flag byte 1
constexpr uint8_t kTableGoesOn = 0x04;

enum : unsigned {
    kMsgNoteArea = 20243,
    kMsgTableBefore = 20106,
    kMsgTableAfter = 20107,
    kMsgFieldAtStart = 20225,
    kMsgFieldAtEnd = 20227,
    kMsgNoteLine = 20212,
    kMsgCannotCopy = 22099,
    kMsgSplitNoteLines = 20222,
    kMsgSplitTableOnto = 20104,
    kMsgSplitFieldStart = 20224,
    kMsgSplitNoteLineEnd = 20223,
    kMsgSplitTableAfter = 20105,
    kMsgSplitFieldEnd = 20226,
    kMsgSplitNoteRefStart = 20364,
    kMsgSplitNoteRefEnd = 20365,
};

TCPageArray* Pages(CZelDoc* doc) { return doc ? doc->GetBodyPages() : nullptr; }

// Null for a number outside the document, so callers can ask for the page before the first or
// after the last without a range test of their own.
TCPage* PageAt(CZelDoc* doc, int number)
{
    TCPageArray* pages = Pages(doc);
    return pages && number >= 1 && number <= pages->GetSize() ? pages->GetAt(number - 1) : nullptr;
}

TCFrame* BodyFrame(const TCPage* page) { return page ? page->GetFirstFrame() : nullptr; }
TCLine* FirstLine(const TCPage* page) { return BodyFrame(page) ? BodyFrame(page)->GetFirstLine() : nullptr; }
TCLine* LastLine(const TCPage* page) { return BodyFrame(page) ? BodyFrame(page)->GetLastLine() : nullptr; }

// The lines of a page's body text, in order.
template <typename F>
bool AnyLine(const TCPage* page, F f)
{
    TCLine* last = LastLine(page);
    for (TCLine* l = FirstLine(page); l; l = l == last ? nullptr : l->GetNextRaw())
        if (f(l))
            return true;
    return false;
}

const TCCharNode* NodeAt(const TCLine* line, int i)
{
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    return nodes && i >= 0 && i < nodes->GetSize() ? &nodes->GetData()[i] : nullptr;
}

bool IsFieldNode(const TCCharNode* n) { return n && n->kind == 4 && n->flags != 0; }
bool StartsWithField(const TCLine* l) { return IsFieldNode(NodeAt(l, 0)); }
bool EndsWithField(const TCLine* l) { return l && IsFieldNode(NodeAt(l, l->GetCharCount() - 1)); }

bool HasNode(const TCLine* l, bool (*test)(const TCCharNode&))
{
    for (int i = 0; l && i < l->GetCharCount(); ++i)
        if (test(*NodeAt(l, i)))
            return true;
    return false;
}

bool HasNoteArea(const TCPage* page) { return page && page->GetFootnoteFrame() != nullptr; }

// The tables whose frames are anchored in the line, in the order of their anchors.
std::vector<CTable*> TablesInLine(CZelDoc* doc, TCLine* line)
{
    std::vector<CTable*> tables;
    for (int i = 0; line && i < line->GetCharCount(); ++i) {
        const TCCharNode* node = NodeAt(line, i);
        if (!node->IsObject())
            continue;
        TCFrame* frame = doc->FindFrameById(int32_t(node->value), line);
        if (frame && frame->m_type == TCFrame::kTable)
            if (CTable* table = TableOfFrame(frame))
                tables.push_back(table);
    }
    return tables;
}

// The number of the body page a table piece stands on; 0 when it is on none of them.
int PiecePage(CZelDoc* doc, CTable* piece)
{
    const TCPage* page = piece && piece->GetFrame() ? piece->GetFrame()->GetPage() : nullptr;
    // Pages of another array have numbers of their own, which must not be compared with the range.
    return page && page->GetOwner() == Pages(doc) ? page->m_pageNumber : 0;
}

// Whether a table anchored in the line has a piece on a page before first (or after last): the
// chain of its pieces is followed through their anchors. A line flagged as continuing a table
// whose pieces cannot be found counts as crossing where it stands at the range's end.
bool TableCrossesBefore(CZelDoc* doc, TCLine* line, int first, bool rangeEnd)
{
    const std::vector<CTable*> tables = TablesInLine(doc, line);
    // Page 0 stands for a piece off the body pages and would pass as smaller than first, so it is
    // ruled out. With first 3, a first piece on page 2 crosses and one on page 3 does not.
    for (CTable* table : tables)
        if (const int n = PiecePage(doc, GetFirstTablePiece(doc, table)); n && n < first)
            return true;
    // The flag counts just at the range's end: inside the range the neighbouring page is part of
    // it, so a continued table is not torn there.
    return tables.empty() && rangeEnd && line && (line->GetFlagByte(1) & kTableFromBefore);
}

bool TableCrossesAfter(CZelDoc* doc, TCLine* line, int last, bool rangeEnd)
{
    const std::vector<CTable*> tables = TablesInLine(doc, line);
    for (CTable* table : tables)
        if (const int n = PiecePage(doc, GetLastTablePiece(doc, table)); n > last)
            return true;
    return tables.empty() && rangeEnd && line && (line->GetFlagByte(1) & kTableGoesOn);
}

// The failing test's message and code of one page of a deletion range; 0 when it passes.
struct Refusal {
    unsigned message = 0;
    int code = 0;
};

// The first test that fails decides, so their order settles which message the user gets when a
// page fails several.
Refusal CheckPageForDeletion(CZelDoc* doc, int number, int first, int last)
{
    const TCPage* page = PageAt(doc, number);
    if (HasNoteArea(page))
        return {kMsgNoteArea, 1};
    TCLine* head = FirstLine(page);
    TCLine* tail = LastLine(page);
    // Comparing with the ends of the range, not with the page, lets a table pass that is split
    // inside it: for pages 4 to 6, pieces on 5 and 6 are accepted. head and tail may be null on a
    // page without text, which the helpers accept.
    if (TableCrossesBefore(doc, head, first, number == first))
        return {kMsgTableBefore, 2};
    if (TableCrossesAfter(doc, tail, last, number == last))
        return {kMsgTableAfter, 2};
    // A field is torn when the nodes on both sides of the edge are field nodes. For page 1 there
    // is no page before it and the condition is false.
    if (number == first && StartsWithField(head) && EndsWithField(LastLine(PageAt(doc, number - 1))))
        return {kMsgFieldAtStart, 3};
    if (number == last && EndsWithField(tail) && StartsWithField(FirstLine(PageAt(doc, number + 1))))
        return {kMsgFieldAtEnd, 4};
    if (AnyLine(page, [](TCLine* l) { return HasNode(l, &IsFootnoteRef); }))
        return {kMsgNoteArea, 1};
    if (AnyLine(page, [](TCLine* l) { return l->GetNoteNumber() != 0 || HasNode(l, &IsEndnoteRef); }))
        return {kMsgNoteLine, 5};
    return {};
}

void Show(unsigned message, bool showMessage)
{
    if (showMessage)
        ShowResourceMessage(message, 0, fw::MB_ICONEXCLAMATION);
}

// The footnote whose text opens the note area of the page must be referenced on that page.
bool NoteReferenceOnPage(CZelDoc* doc, const TCPage* page)
{
    TCFrame* area = page ? page->GetFootnoteFrame() : nullptr;
    TCLine* note = area ? area->GetFirstLine() : nullptr;
    TCZelOp* op = doc->GetZelOp();
    if (!note || !op || note->GetNoteNumber() == 0)
        return true;
    TCLine* at = nullptr;
    int index = 0;
    if (!FindNotePosition(*op, kNoteKindFootnote, note->GetNoteNumber(), &at, &index, nullptr) || !at)
        return false;
    return at->GetFrame() && at->GetFrame()->GetPage() == page;
}

// atStart looks at the edge between the page and the one before, otherwise at the edge to the one
// after. Codes 1, 2, 3 and 6 belong to the start, 1, 4, 5 and 7 to the end.
Refusal CheckBoundary(CZelDoc* doc, int number, bool atStart)
{
    const TCPage* page = PageAt(doc, number);
    // A page without text passes. From here on the frame has a line, so head and tail are used
    // without null tests.
    if (!FirstLine(page))
        return {};
    TCLine* head = FirstLine(page);
    TCLine* tail = LastLine(page);
    if (atStart) {
        TCLine* before = LastLine(PageAt(doc, number - 1));
        if (head->GetNoteNumber() && before && before->GetNoteNumber())
            return {kMsgSplitNoteLines, 1};
        if (head->GetFlagByte(1) & kTableFromBefore)
            return {kMsgSplitTableOnto, 2};
        if (EndsWithField(before) && StartsWithField(head))
            return {kMsgSplitFieldStart, 3};
    } else {
        if (tail->GetNoteNumber())
            return {kMsgSplitNoteLineEnd, 1};
        if (tail->GetFlagByte(1) & kTableGoesOn)
            return {kMsgSplitTableAfter, 4};
        if (EndsWithField(tail) && StartsWithField(FirstLine(PageAt(doc, number + 1))))
            return {kMsgSplitFieldEnd, 5};
    }
    const TCTypesetInfo* typeset = doc->GetTypesetInfo();
    if (typeset && typeset->GetFootnote().m_numberStyle != 0) {
        // The page that would open the part after the split: the page itself at its start, the
        // following one at its end. After the last page there is none and the test is skipped.
        const TCPage* notesOf = atStart ? page : PageAt(doc, number + 1);
        if (notesOf && !NoteReferenceOnPage(doc, notesOf))
            return atStart ? Refusal{kMsgSplitNoteRefStart, 6} : Refusal{kMsgSplitNoteRefEnd, 7};
    }
    return {};
}

// The end of the text before a deleted range: what changed, so that undo can put it back.
struct TextEndRepair {
    TCLine* line = nullptr;
    int index = -1;          // the node changed, or the appended one
    TCCharNode old;          // its value before (changed node)
    bool appended = false;
    bool paragraphEnd = false; // the paragraph-end flag was set with the appended mark
    bool offsetAppended = false;
};

// Must run after the pages are out, because it tells from the page now standing at first whether
// text follows. Taking pages 3 and 4 from 6 leaves the old page 5 there; taking them from 4 leaves
// none.
TextEndRepair RepairTextBefore(CZelDoc* doc, int first)
{
    TextEndRepair repair;
    TCLine* line = nullptr;
    // Goes back over pages without lines to the nearest text. For first 1 the loop does not run
    // and the repair stays empty.
    for (int n = first - 1; n >= 1 && !line; --n)
        line = LastLine(PageAt(doc, n));
    if (!line || !line->GetNodes())
        return repair;
    const bool pagesFollow = PageAt(doc, first) != nullptr;
    const int last = line->GetCharCount() - 1;
    TCCharNode* node = last >= 0 ? &line->GetNodes()->GetData()[last] : nullptr;
    const bool isMark = node && node->kind == 0 && uint16_t(node->value) == kParagraphMark;
    const bool isBreak = node && node->kind == 0 && uint16_t(node->value) == kLineBreak;
    repair.line = line;
    repair.index = last;
    if (node)
        repair.old = *node;
    // A mark that already breaks the page is kept while pages follow. At the end of the text the
    // break would lead to no page, so its flags are cleared.
    if (isMark && (node->flags & kPageBreakFlags)) {
        if (!pagesFollow)
            node->flags = 0;
    } else if (isMark) {
        if (pagesFollow)
            node->flags = kPageBreakFlags;
    } else if (isBreak) {
        if (!pagesFollow) {
            // The low 16 bits hold the character; the upper part of the value is kept.
            node->value = (node->value & ~0xFFFFu) | kParagraphMark;
            node->flags = 0;
        }
    } else {
        // The line closes with neither a mark nor a break, so a mark is added with the attributes
        // of the last character, or 0 on an empty line.
        TCCharNode mark{0, uint8_t(pagesFollow ? kPageBreakFlags : 0), node ? node->attr : uint16_t(0), kParagraphMark};
        line->GetNodes()->InsertAt(last + 1, mark);
        repair.index = last + 1;
        repair.appended = true;
        // Noted before the flag is set, so that undo does not clear one that was there already.
        repair.paragraphEnd = !line->IsParagraphLast();
        line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) | kLineParaLast));
        // A laid-out line keeps one x offset per node.
        if (std::vector<int32_t>& x = line->XPositions(); !x.empty()) {
            // The mark repeats the last offset: 0, 40, 90 becomes 0, 40, 90, 90.
            x.push_back(x.back());
            repair.offsetAppended = true;
        }
    }
    MarkLineRelayout(line);
    return repair;
}

// Reverses one repair, which relies on the line having the same nodes as right after it. An empty
// repair, without a line, is passed over.
void UndoRepair(TextEndRepair& r)
{
    if (!r.line || r.index < 0 || !r.line->GetNodes())
        return;
    if (r.appended) {
        if (r.index < r.line->GetNodes()->GetSize())
            r.line->GetNodes()->RemoveAt(r.index);
        if (r.paragraphEnd)
            r.line->SetFlagByte(0, uint8_t(r.line->GetFlagByte(0) & ~kLineParaLast));
        if (std::vector<int32_t>& x = r.line->XPositions(); r.offsetAppended && !x.empty())
            x.pop_back();
    } else if (r.index < r.line->GetNodes()->GetSize()) {
        r.line->GetNodes()->GetData()[r.index] = r.old;
    }
    MarkLineRelayout(r.line);
}

// Kept pages leave the document: neither the caret nor the frame selection may keep a line or a
// frame of them.
void LetGoOfPages(CZelDoc* doc, int first, int last)
{
    // Goes by owner and number, so LetGoOfPages has to run while the pages are still in the array.
    auto on = [&](const TCPage* page) {
        return page && page->GetOwner() == Pages(doc) && page->m_pageNumber >= first && page->m_pageNumber <= last;
    };
    auto lineOn = [&](const TCLine* line) { return line && on(line->GetPage()); };
    if (TCCaret* c = doc->m_caret;
        c && (lineOn(c->m_line) || lineOn(c->m_anchorLine) || lineOn(c->m_markLine) || lineOn(c->m_secondLines[0]) ||
              lineOn(c->m_secondLines[1]) || lineOn(c->m_finalLines[0]) || lineOn(c->m_finalLines[1])))
        c->ReleaseLines();
    if (TCSelectionSet* selection = doc->m_selection)
        for (TCFrame* f : selection->GetFrames())
            if (on(f->GetPage())) {
                // This changes the list being walked, so the loop has to end at once.
                selection->RemoveAll(false);
                break;
            }
}

// 8399: the pages of the range while they are out of the document, and the repair of the text
// before them.
class TCUndoPageRangeRecord : public TCUndoSelfReplayRecord {
public:
    // The pages are held after the deletion or a redo and given back by undo. Whether m_pages is
    // empty tells Undo and Redo if their turn has come.
    bool HoldsFrames() const override { return !m_pages.empty(); }
    int Undo(TCZelOp* op) override
    {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        TCPageArray* pages = Pages(doc);
        if (!pages || m_pages.empty())
            return 0;
        UndoRepair(m_repair);
        // Ascending order puts each page behind the former: with m_first 3 the pages enter at
        // index 2, 3 and so on.
        for (size_t i = 0; i < m_pages.size(); ++i)
            pages->InsertPage(m_first - 1 + int(i), std::move(m_pages[i]));
        m_pages.clear();
        doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, pages});
        doc->SetModifiedMark(true);
        return 1;
    }
    int Redo(TCZelOp* op) override
    {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        if (!doc || !m_pages.empty())
            return 0;
        // Comes before the repair, which needs to see the page that moved up. The repair is worked
        // out anew and, with m_first 1, comes out empty.
        TakePages(doc);
        m_repair = RepairTextBefore(doc, m_first);
        doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, Pages(doc)});
        doc->SetModifiedMark(true);
        return 1;
    }
    void TakePages(CZelDoc* doc)
    {
        TCPageArray* pages = Pages(doc);
        LetGoOfPages(doc, m_first, m_last);
        // The index rises with n and the places are closed by DeletePages afterwards, so this
        // counts on TakeAt leaving the place in the array.
        for (int n = m_first; n <= m_last; ++n)
            m_pages.push_back(pages->TakeAt(n - 1));
        pages->DeletePages(m_first, m_last - m_first + 1, true);
    }

    int m_first = 0;
    int m_last = 0;
    std::vector<std::unique_ptr<TCPage>> m_pages;
    TextEndRepair m_repair;
};

} // namespace

int CheckPageRangeContent(CZelDoc* doc, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        if (!PageAt(doc, n))
            return -1;
        if (Refusal r = CheckPageForDeletion(doc, n, first, last); r.code)
            return r.code;
    }
    return 0;
}

// Here 1 allows the deletion, while CheckPageRangeContent reports that with 0. An empty range,
// with first above last, passes, so DeletePageRange rules it out beforehand.
int CanDeletePageRange(CZelDoc* doc, int first, int last, bool showMessage)
{
    for (int n = first; n <= last; ++n) {
        if (!PageAt(doc, n))
            return 0;
        if (Refusal r = CheckPageForDeletion(doc, n, first, last); r.code) {
            Show(r.message, showMessage);
            return 0;
        }
    }
    return 1;
}

int CanCopyPageRange(CZelDoc* doc, int first, int last, bool showMessage)
{
    TCPageArray* pages = Pages(doc);
    if (!pages)
        return 0;
    if (first == 1 && last == pages->GetSize())
        return 1;
    bool notesChecked = false;
    for (int n = first; n <= last; ++n) {
        const TCPage* page = PageAt(doc, n);
        if (!page) {
            Show(kMsgCannotCopy, showMessage);
            return 0;
        }
        // Every split table that begins or ends on the page keeps all its pieces in the range.
        const bool outside = AnyLine(page, [&](TCLine* l) {
            // All lines are tested for tables, but the continuation flags are consulted just for
            // the first line of the range and its last.
            const bool head = l == FirstLine(page), tail = l == LastLine(page);
            return TableCrossesBefore(doc, l, first, head && n == first) ||
                   TableCrossesAfter(doc, l, last, tail && n == last);
        });
        if (outside) {
            Show(kMsgCannotCopy, showMessage);
            return 0;
        }
        TCFrame* area = page->GetFootnoteFrame();
        if (!notesChecked && area && area->GetFirstLine()) {
            notesChecked = true;
            if (!AnyLine(page, [](TCLine* l) { return HasNode(l, &IsFootnoteRef); }))
                return 0;
        }
    }
    return 1;
}

int CheckPageBoundary(CZelDoc* doc, int page, bool atStart)
{
    if (!PageAt(doc, page))
        return -1;
    return CheckBoundary(doc, page, atStart).code;
}

int CanSplitAtPage(CZelDoc* doc, int page, bool atStart, bool showMessage)
{
    if (!PageAt(doc, page))
        return 0;
    const Refusal r = CheckBoundary(doc, page, atStart);
    if (!r.message)
        return 1;
    Show(r.message, showMessage);
    return 0;
}

int DeletePageRange(CZelDoc* doc, int first, int last, bool withUndo)
{
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    TCSelectionSet* selection = doc ? doc->m_selection : nullptr;
    TCPageArray* pages = Pages(doc);
    if (first < 1 || first > last || !caret || !selection || !pages)
        return 0;
    // Layout can change the number of pages and what stands on them, so it comes before the size
    // and the content are checked.
    if (TCZelOp* op = doc->GetZelOp())
        op->LayoutUpToPage(last);
    if (TCFrame* selected = selection->GetFirstFrame(); selected && selected->GetPage()) {
        const int n = selected->GetPage()->m_pageNumber;
        if (n >= first && n <= last)
            selection->RemoveAll(false);
    }
    if (TCFrameList* anchored = doc->GetBodyAnchoredFrames())
        anchored->RenumberZOrder();
    if (last > pages->GetSize() || !CanDeletePageRange(doc, first, last, true))
        return 0;
    // A caret in a table cell ends the cell selection with it.
    if (TCFrame* frame = caret->GetCurrentFrame(); frame && frame->m_type == TCFrame::kCellText)
        if (TCZelOp* op = doc->GetZelOp(); op && op->GetTableManager() && EditingServices().endCellSelection)
            EditingServices().endCellSelection(*op->GetTableManager(), 0);
    caret->m_mode = TCCaret::kNone;

    auto record = std::make_unique<TCUndoPageRangeRecord>();
    record->m_first = first;
    record->m_last = last;
    record->TakePages(doc);
    if (first > 1)
        record->m_repair = RepairTextBefore(doc, first);
    TCUndoManager* undo = doc->m_undoManager;
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    // Without undo, or when the record is not accepted, the pages are destroyed here and the
    // history is emptied, so that no older step is replayed on a document that lost them.
    if (!withUndo || !undo || !undo->PushAction(undo::kPagesDeleted, pushed)) {
        pushed.reset();
        if (undo)
            undo->Clear();
    }
    doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, pages});
    doc->SetModifiedMark(true);
    return 1;
}

void InstallPageRangeServices()
{
    // A flags value other than 0 asks for undo. Until this has run, the hook does not lead here.
    LineEditHooks().deletePageRange = [](CZelDoc* doc, int first, int last, int flags) {
        return DeletePageRange(doc, first, last, flags != 0);
    };
}
