#include "print/printselection.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

TCLine* NextInText(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

int NodeCount(const TCLine* line) { return line->GetNodes() ? line->GetCharCount() : 0; }

bool IsParagraphMark(const TCCharNode* n) { return n && n->kind == 0 && (n->value & 0xFFFF) == 10; }

// The printed break: a paragraph end that starts a new page.
bool IsPrintBreak(const TCCharNode* n) { return IsParagraphMark(n) && n->flags == 2; }

// A place after a line's last node is the start of the next line; the end of the text stays
// before its last paragraph mark, so nothing follows that mark.
void Normalize(TCLine*& line, int& index)
{
    while (index >= NodeCount(line)) {
        TCLine* next = NextInText(line);
        if (!next)
            break;
        line = next;
        index = 0;
    }
    const int n = NodeCount(line);
    if (index >= n && n > 0 && IsParagraphMark(line->GetCharNode(uint16_t(n - 1))))
        index = n - 1;
    index = std::clamp(index, 0, n);
}

int PhysicalPage(CZelDoc* doc, const TCLine* line)
{
    TCPage* page = line ? line->GetPage() : nullptr;
    TCPageArray* pages = doc->GetBodyPages();
    return page && pages ? pages->IndexOf(page) + 1 : 0;
}

// Lays the text out from the line with the composer going on through every paragraph.
void LayOutFrom(CZelDoc* doc, TCLine* line)
{
    if (!line)
        return;
    SetFullRelayout(true);
    ReflowLines(doc, line, nullptr, 1);
    SetFullRelayout(false);
}

} // namespace

bool TCSelectionPrint::Begin(int* firstPage, int* lastPage)
{
    TCCaret* caret = m_doc ? m_doc->m_caret : nullptr;
    if (!caret || caret->m_mode != TCCaret::kBlock || !caret->m_line || !caret->m_anchorLine
        || !caret->HasNonEmptySelection())
        return false;
    TCFrame* frame = caret->m_line->GetFrame();
    if (!frame || caret->m_anchorLine->GetFrame() == nullptr)
        return false;
    if (frame->m_type == TCFrame::kTextBox)
        return BeginTextBox(frame, firstPage, lastPage);
    if (frame->m_type == TCFrame::kBodyText && caret->m_anchorLine->GetFrame()->m_type == TCFrame::kBodyText)
        return BeginBodyText(firstPage, lastPage);
    return false;
}

bool TCSelectionPrint::BeginTextBox(TCFrame* box, int* firstPage, int* lastPage)
{
    auto lines = std::make_unique<TCLineList>();
    m_doc->m_caret->CopySelectedLines(*lines);
    const int page = PhysicalPage(m_doc, box->GetFirstLine());
    if (!lines->GetFirst() || page <= 0 || !m_doc->m_selection)
        return false;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
        l->SetY(-1);
        SetLineRelayoutPending(l, true);
    }
    m_wasModified = m_doc->IsModified();
    m_box = box;
    m_boxLines = box->TakeContent();
    box->SetContent(std::move(lines));
    LayOutFrom(m_doc, box->GetFirstLine());
    m_doc->m_selection->RemoveAll(false);
    m_doc->m_selection->AddTail(box);
    *firstPage = *lastPage = page;
    return true;
}

bool TCSelectionPrint::BeginBodyText(int* firstPage, int* lastPage)
{
    TCCaret* caret = m_doc->m_caret;
    TCLine* a = caret->m_anchorLine;
    TCLine* c = caret->m_line;
    int ai = caret->m_anchorIndex, ci = caret->m_index;
    if (!caret->IsAnchorFirst()) {
        std::swap(a, c);
        std::swap(ai, ci);
    }
    Normalize(a, ai);
    Normalize(c, ci);
    if (a == c && ai >= ci)
        return false;
    // Keys count paragraphs and characters from the document's start, so they survive the
    // relayout; the block's own ends are kept the same way to put the caret back afterwards.
    TCPositionKey start, end;
    if (!start.Set(m_doc, a->GetFrame(), a, ai) || !end.Set(m_doc, c->GetFrame(), c, ci)
        || !m_anchor.Set(m_doc, caret->m_anchorLine->GetFrame(), caret->m_anchorLine, caret->m_anchorIndex)
        || !m_caret.Set(m_doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index))
        return false;
    const auto breakAt = [](const TCLine* line, int index) {
        const int n = NodeCount(line);
        const TCCharNode* look = n > 0 ? line->GetCharNode(uint16_t(std::min(index, n - 1))) : nullptr;
        return MakeCharNode(10, look ? look->attr : 0, 0, 2);
    };
    m_wasModified = m_doc->IsModified();
    // The end first, so the start's insertion does not move it within a shared line. The caller
    // keeps no undo record: both nodes leave again when the job is done.
    const TCCharNode endNode = breakAt(c, ci), startNode = breakAt(a, ai);
    if (!InsertCharNode(m_doc, c, ci, endNode, 2))
        return false;
    if (!InsertCharNode(m_doc, a, ai, startNode, 2)) {
        DeleteChars(m_doc, c, ci, 1, 0, 2);
        m_doc->SetModifiedMark(m_wasModified);
        return false;
    }
    m_breaks = true;
    // The start break ends the paragraph it splits; the end break then stands one paragraph on.
    m_startBreak = start;
    m_endBreak = end;
    ++m_endBreak.lineIndex;
    if (end.lineIndex == start.lineIndex)
        m_endBreak.charIndex -= start.charIndex;
    LayOutFrom(m_doc, a);

    TCLine* line = nullptr;
    int index = 0;
    TCLine* last = nullptr;
    int lastIndex = 0;
    if (m_startBreak.Resolve(m_doc, line, index, false) && m_endBreak.Resolve(m_doc, last, lastIndex, false)) {
        TCLine* first = NextInText(line);
        *firstPage = PhysicalPage(m_doc, first ? first : line);
        *lastPage = PhysicalPage(m_doc, last);
        if (*firstPage > 0 && *lastPage >= *firstPage)
            return true;
    }
    // The block's pages cannot be told: the normal run prints the text as it was.
    Restore();
    return false;
}

void TCSelectionPrint::Restore()
{
    if (m_box) {
        std::unique_ptr<TCFrameContent> selected = m_box->TakeContent();
        m_box->SetContent(std::move(m_boxLines));
        selected.reset();
        if (m_doc->m_selection)
            m_doc->m_selection->RemoveAll(false);
        LayOutFrom(m_doc, m_box->GetFirstLine());
        m_box = nullptr;
        m_doc->SetModifiedMark(m_wasModified);
    }
    if (m_breaks) {
        m_breaks = false;
        // The later break first: taking it out does not move the earlier one.
        for (const TCPositionKey* key : {&m_endBreak, &m_startBreak}) {
            TCLine* line = nullptr;
            int index = 0;
            if (key->Resolve(m_doc, line, index, false) && index < NodeCount(line)
                && IsPrintBreak(line->GetCharNode(uint16_t(index))))
                DeleteChars(m_doc, line, index, 1, 0, 2);
        }
        // From the start of the paragraph the first break split: its two lines join again.
        TCPositionKey paragraph = m_startBreak;
        paragraph.charIndex = 0;
        TCLine* line = nullptr;
        int index = 0;
        if (paragraph.Resolve(m_doc, line, index, true))
            LayOutFrom(m_doc, line);
        // The lines the block stood in may be gone: the caret finds its block again by its keys.
        TCCaret* caret = m_doc->m_caret;
        TCLine* anchorLine = nullptr;
        int anchorIndex = 0;
        if (caret && m_anchor.Resolve(m_doc, anchorLine, anchorIndex, true) && m_caret.Resolve(m_doc, line, index, true)) {
            caret->m_anchorLine = anchorLine;
            caret->m_anchorIndex = uint16_t(anchorIndex);
            caret->m_line = line;
            caret->m_index = uint16_t(index);
            caret->m_frame = line->GetFrame();
        }
        m_doc->SetModifiedMark(m_wasModified);
    }
}
