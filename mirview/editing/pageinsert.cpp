#include "editing/pageinsert.h"

#include <algorithm>
#include <memory>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "layout/pagerange.h"
#include "layout/reflow.h"
#include "layout/overflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"
#include "view/zelview.h"

namespace {

constexpr uint16_t kParagraphMark = 10;
constexpr uint16_t kLineBreak = 11;
constexpr uint8_t kPageBreakFlags = 2;
constexpr int kInsertAfterCommand = 4235;

// The last text line before page `first` (1-based), walking back; none before page 2.
TCLine* TextBefore(CZelDoc* doc, int first)
{
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages || first < 2)
        return nullptr;
    for (int n = std::min(first - 1, pages->GetSize()); n >= 1; --n)
        if (TCPage* page = pages->GetAt(n - 1))
            if (TCLine* line = page->GetLastLine())
                return line;
    return nullptr;
}

TCCharNode* LastNode(TCLine* line)
{
    TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    return nodes && nodes->GetSize() > 0 ? &(*nodes)[nodes->GetSize() - 1] : nullptr;
}

bool IsMark(const TCCharNode* n, uint16_t code) { return n && n->kind == 0 && uint16_t(n->value) == code; }

// The first text line of page `number` (1-based), if the page has one.
TCLine* FirstLineOfPage(CZelDoc* doc, int number)
{
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    TCPage* page = pages && number >= 1 && number <= pages->GetSize() ? pages->GetAt(number - 1) : nullptr;
    return page ? page->GetFirstLine() : nullptr;
}

// 8398: the inserted page while it is out of the document, and what the insertion did to the end
// of the text before it.
class TCUndoInsertPageRecord : public TCUndoSelfReplayRecord {
public:
    bool HoldsFrames() const override { return m_page != nullptr; }
    int Undo(TCZelOp* op) override
    {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
        if (!pages || m_page || m_first < 1 || m_first > pages->GetSize())
            return 0;
        TCPage* page = pages->GetAt(m_first - 1);
        if (TCSelectionSet* selection = doc->m_selection)
            for (TCFrame* f : selection->GetFrames())
                if (f->GetPage() == page) {
                    selection->RemoveAll(false);
                    break;
                }
        if (TCCaret* caret = doc->m_caret; caret && caret->m_line && caret->m_line->GetPage() == page)
            caret->ReleaseLines();
        TCLine* line = TextBefore(doc, m_first);
        TCCharNode* n = LastNode(line);
        if (m_change && IsMark(n, kParagraphMark) && (n->flags == 1 || n->flags == 2)) {
            // Only a changed mark's flags leave the line's layout as it was.
            if (m_change == 1) {
                n->flags = m_oldFlags;
            } else if (m_change == 2) {
                n->flags = m_oldFlags;
                n->value = (n->value & ~0xFFFFu) | kLineBreak;
                MarkLineRelayout(line);
            } else {
                line->GetNodes()->RemoveAt(line->GetNodes()->GetSize() - 1);
                MarkLineRelayout(line);
            }
        }
        m_page = pages->TakeAt(m_first - 1);
        pages->DeletePages(m_first, 1, true);
        // A changed text end lays its lines out again, as the command did.
        if (m_change >= 2)
            ReflowLines(doc, doc->GetFirstBodyLine(), FirstLineOfPage(doc, m_first), 0);
        // The ids the page's frames took are free again while the page is out (nothing else took
        // one since, or the counter stays).
        if (doc->m_nextFrameId == m_idsAfter)
            doc->m_nextFrameId = m_idsBefore;
        doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, pages});
        doc->SetModifiedMark(true);
        return 1;
    }
    int Redo(TCZelOp* op) override
    {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
        if (!pages || !m_page || m_first < 1 || m_first > pages->GetSize() + 1)
            return 0;
        pages->InsertPage(m_first - 1, std::move(m_page));
        if (doc->m_nextFrameId == m_idsBefore)
            doc->m_nextFrameId = m_idsAfter;
        TCLine* line = TextBefore(doc, m_first);
        TCCharNode* n = LastNode(line);
        if (m_change == 1 && IsMark(n, kParagraphMark)) {
            n->flags = kPageBreakFlags;
        } else if (m_change == 2 && IsMark(n, kLineBreak)) {
            *n = MakeCharNode(kParagraphMark, n->attr, 0, kPageBreakFlags);
            MarkLineRelayout(line);
        } else if (m_change == 3 && line && line->GetNodes()) {
            line->GetNodes()->Add(MakeCharNode(kParagraphMark, n ? n->attr : 0, 0, kPageBreakFlags));
            MarkLineRelayout(line);
        }
        if (m_change >= 2)
            ReflowLines(doc, doc->GetFirstBodyLine(), FirstLineOfPage(doc, m_first + 1), 0);
        doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, pages});
        doc->SetModifiedMark(true);
        return 1;
    }

    int m_first = 0; // the new page's number
    int m_change = 0;
    uint8_t m_oldFlags = 0; // the flags of the text's last node before a change 1 or 2
    int32_t m_idsBefore = -1; // the frame-id counter without and with the page
    int32_t m_idsAfter = -1;
    std::unique_ptr<TCPage> m_page;
};

} // namespace

bool InsertPageAfter(CZelDoc* doc, int p, int* breakChange)
{
    if (breakChange)
        *breakChange = 0;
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
        EnsureFrameText(doc, body, p < before);
        const int change = MarkPageBreakBeforeFrame(doc, body);
        if (breakChange)
            *breakChange = change;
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
    const int p = op->GetCurrentPageNumber(false);
    if (p <= 0) {
        ModelShowErrorCode(1000);
        return;
    }
    // A table, note or field that goes on past the page's end keeps the page from being cut there.
    if (!CanSplitAtPage(doc, p, false, true))
        return;
    int change = 0;
    const int32_t idsBefore = doc->m_nextFrameId;
    const TCCharNode* last = LastNode(TextBefore(doc, p + 1));
    const uint8_t oldFlags = last ? last->flags : 0;
    if (!InsertPageAfter(doc, p, &change))
        return;
    op->GoToPage(uint16_t(p + 1));
    // The text after the new page now follows its paragraph end, so it begins a paragraph of its
    // own; the text up to it is laid out again.
    if (TCLine* next = FirstLineOfPage(doc, p + 2); next && !doc->IsMasterPageMode()) {
        if (!next->IsParagraphFirst()) {
            next->SetFlagByte(0, uint8_t(next->GetFlagByte(0) | kLineParaFirst));
            MarkLineRelayout(next);
        }
        ReflowLines(doc, doc->GetFirstBodyLine(), next, 0);
    }
    TCUndoManager* undo = op->GetUndoManager();
    if (undo && undo->m_recording) {
        auto record = std::make_unique<TCUndoInsertPageRecord>();
        record->m_first = p + 1;
        record->m_change = change;
        record->m_oldFlags = oldFlags;
        record->m_idsBefore = idsBefore;
        record->m_idsAfter = doc->m_nextFrameId;
        std::unique_ptr<TCUndoRecord> pushed = std::move(record);
        undo->m_commandOverride = 1;
        undo->m_commandOverrideId = kInsertAfterCommand;
        if (!undo->PushAction(undo::kPageInserted, pushed))
            undo->Clear();
        undo->m_commandOverride = 0;
        undo->m_commandOverrideId = 0;
    } else if (undo) {
        undo->Clear();
    }
    MacroRecordInsertPage(0);
}
