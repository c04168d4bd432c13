// The document walker's fixed order: master pages, body pages, each page's frame lists, each
// frame by kind (text, drawing, table, group), each line and node. A callback that sets m_stop
// ends the walk at once, with no further callbacks.
#include "model/docwalker.h"

#include "docfile/zeldoc.h"
#include "framework/exceptions.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

// One set of hooks shared by every walker. WalkTable checks them before use, so a walk also works
// while they are unset.
TCWalkerTableHooks& WalkerTableHooks()
{
    static TCWalkerTableHooks hooks;
    return hooks;
}

// Page numbers start at 1. Returns 1 when ready, -1 without a document or page array or with a
// start page out of range, and -2 for a document without pages. Run does not repeat the range
// check, so it relies on a successful Init. Zero flags keep the flags the walker already has.
int TCDocWalker::Init(CZelDoc* doc, int startPage, uint32_t flags)
{
    m_document = doc;
    m_pageArray = doc ? doc->GetPageArray() : nullptr;
    if (!doc || !m_pageArray)
        return -1;
    m_lastPage = m_pageArray->GetSize();
    if (m_lastPage <= 0)
        return -2;
    m_pageNumber = startPage;
    if (startPage < 1 || startPage > m_lastPage)
        return -1;
    if (flags)
        m_flags = flags;
    return 1;
}

int TCDocWalker::Run()
{
    if (!m_document || !m_pageArray)
        return -1;
    // The pointer stays null unless master pages are asked for, and later decides whether the
    // master part is walked.
    TCPageArray* masters = nullptr;
    if (m_flags & kMasterPages) {
        masters = m_document->GetMasterPages();
        if (!masters)
            return -1;
        if (masters->GetSize() <= 0)
            return -2;
    }
    try {
        m_status = kStarting;
        OnWalkBegin();
        if (masters) {
            for (int i = 0; i < masters->GetSize(); ++i) {
                if (m_stop)
                    return kStopped;
                WalkPage(masters->GetAt(i), true);
            }
            if (m_flags & kAnchoredLists) {
                if (m_stop)
                    return kStopped;
                WalkFrameList(m_document->GetMasterAnchoredFrames());
            }
        }
        // The limit is read again on each turn, because WalkText can raise m_lastPage while text
        // is flowing onto new pages.
        for (int n = m_pageNumber; n <= m_lastPage; ++n) {
            if (m_stop)
                return kStopped;
            m_pageNumber = n;
            WalkPage(m_pageArray->GetAt(n - 1), false);
        }
        if (m_stop)
            return kStopped;
        if (m_flags & kAnchoredLists)
            WalkFrameList(m_document->GetBodyAnchoredFrames());
        if (m_stop)
            return kStopped;
        OnWalkEnd();
        m_status = kComplete;
    } catch (const fw::Exception&) {
        // A positive status only says how far the walk had come, so after an exception it becomes
        // 0 and cannot be taken for a result.
        if (m_status > 0)
            m_status = 0;
    }
    // A stop takes precedence, even one set in OnWalkEnd or before an exception.
    return m_stop ? kStopped : m_status;
}

void TCDocWalker::WalkPage(TCPage* page, bool master)
{
    if (!page)
        throw fw::UserException();
    m_status = kInPage;
    // Remembered for the frames below, since WalkText looks up anchored frames on this page.
    m_page = page;
    OnPageBegin();
    if (m_stop)
        return;
    if (m_flags & kBodyLists)
        WalkFrameList(&page->GetBodyFrames());
    if (m_stop)
        return;
    // Layout frames are walked for body pages only.
    if (!master && (m_flags & kLayoutLists))
        WalkFrameList(&page->GetLayoutFrames());
    if (m_stop)
        return;
    OnPageEnd();
    m_status = kPageDone;
}

void TCDocWalker::WalkFrameList(TCFrameList* list)
{
    if (!list)
        throw fw::UserException();
    m_status = kInList;
    OnFrameListBegin(list);
    // The next frame is looked up after the current one has been walked, so a callback must not
    // delete the frame it is given.
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (m_stop)
            return;
        WalkFrame(f);
    }
    if (m_stop)
        return;
    OnFrameListEnd(list);
    m_status = kListDone;
}

void TCDocWalker::WalkFrame(TCFrame* frame)
{
    if (!frame)
        throw fw::UserException();
    // A frame without a page of its own keeps the page of the surrounding walk.
    if (frame->GetPage())
        m_page = frame->GetPage();
    m_status = kInFrame;
    OnFrameBegin(frame);
    if (!frame->IsFloating() && !m_stop)
        OnInTextFrame(frame);
    // This call comes in addition to the one for the frame's kind below, so a picture frame can be
    // reported twice in different roles.
    if ((frame->m_type == TCFrame::kHtmlShape || frame->m_type == 13 || (frame->m_flags & TCFrame::kFlagPicture)) && !m_stop)
        OnPictureFrame(frame);
    if (m_stop)
        return;
    if (TCFrame::IsTextType(frame->m_type)) {
        OnTextBegin(frame);
        if (m_stop)
            return;
        WalkText(frame);
        if (m_stop)
            return;
        OnTextEnd(frame);
    } else if (TCFrame::IsDrawingType(frame->m_type)) {
        OnDrawingFrame(frame);
    } else if (frame->m_type == TCFrame::kTable) {
        // Without the flag a table gets only the general frame callbacks, and its cells are not
        // entered.
        if (m_flags & kTableCells)
            WalkTable(frame);
    } else if (frame->m_type == TCFrame::kGroup) {
        OnGroupFrame(frame);
        if ((m_flags & kGroupMembers) && !m_stop)
            if (TCFrameList* members = frame->GetGroupList())
                WalkFrameList(members);
    } else {
        OnOtherFrame(frame);
    }
    if (m_stop)
        return;
    OnFrameEnd(frame);
    m_status = kFrameDone;
}

// The filter acts only for the values 3 to 5, where a line needs flag 5 or flag 1 to be visited;
// with any other value all lines pass. With filter 4 and both flags zero, the line is skipped.
bool TCDocWalker::LineVisited(const TCLine* line) const
{
    return m_lineFilter < 3 || m_lineFilter > 5 || line->GetLineFlag(5) != 0 || line->GetLineFlag(1) != 0;
}

// Walks lines whose text may change under the callbacks. Sizes and nodes are therefore fetched
// again after each call, and a position key finds the place again when a callback reports a
// change.
void TCDocWalker::WalkText(TCFrame* frame)
{
    if (!frame || !TCFrame::IsTextType(frame->m_type))
        throw fw::UserException();
    m_status = kInText;
    TCLineList* list = frame->GetLineList();
    TCLine* line = list ? list->GetFirst() : nullptr;
    while (line) {
        if (m_stop)
            return;
        TCLine* current = line;
        if (!LineVisited(current)) {
            line = list->GetNext(current);
            continue;
        }
        OnLineBegin(current);
        if (m_stop)
            return;
        // Run compares its page number with this value, so pages added during the walk are visited
        // too.
        if (m_followGrowth)
            m_lastPage = m_pageArray ? m_pageArray->GetSize() : m_lastPage;
        TCCharNodeArray* nodes = current->GetNodes();
        if (!nodes || nodes->GetSize() == 0) {
            // The successor is taken before the line is removed, as the line cannot be asked for
            // it afterwards. Such a line has had OnLineBegin but gets no OnLineEnd.
            line = list->GetNext(current);
            RemoveEmptyLine(current, nullptr, false);
            continue;
        }
        m_status = kInNodes;
        for (int i = 0; i < nodes->GetSize(); ++i) {
            if (m_stop)
                return;
            TCPositionKey key;
            // The key must be set before the callback, while line and index are still valid. Under
            // any other non-zero option the callback receives it unset.
            if (m_keyOption == 1)
                key.Set(m_document, frame, current, i);
            TCCharNode* node = &(*nodes)[i];
            int changed = OnCharNode(current, i, node, m_keyOption ? &key : nullptr);
            if (m_stop)
                return;
            // The callback may have changed the array, so the earlier pointer is not used again.
            node = nodes->At(i);
            // The node's value is the id of the anchored frame. Following it is left out when the
            // anchored lists are walked on their own, or the frame would be visited twice.
            if (node && node->IsObject() && (m_flags & kFollowAnchors) && !(m_flags & kAnchoredLists) && m_page)
                if (TCFrameList* anchored = m_page->GetAnchoredFrameList())
                    if (TCFrame* f = anchored->FindFrameById(int32_t(node->value)); f && !f->IsFloating()) {
                        // The page is set first because WalkFrame takes the current page from the
                        // frame.
                        f->SetPage(m_page, 7);
                        WalkFrame(f);
                        if (m_stop)
                            return;
                    }
            OnCharNodeDone(node);
            if (m_stop)
                return;
            if (changed && m_keyOption) {
                TCLine* resolved = nullptr;
                int at = 0;
                // When the place cannot be found again, only the node loop ends; OnLineEnd still
                // follows for the last known line.
                if (!key.Resolve(m_document, resolved, at, true) || !resolved)
                    break;
                if (resolved->GetOwner() != list)
                    break; // the text moved into another frame: this line is done
                current = resolved;
                nodes = current->GetNodes();
                if (!nodes)
                    break;
                // The loop's increment then moves on to the node after the resolved one: if node 5
                // now stands at index 2 of another line, the walk continues there with index 3.
                i = at;
            }
        }
        OnLineEnd(current);
        if (m_stop)
            return;
        m_status = kNodesDone;
        TCLine* next = list->GetNext(current);
        // While growth is followed, marked lines directly after this one are passed over and lose
        // their mark, so one mark skips a line once.
        while (next && m_followGrowth && (next->GetFlagByte(0) & 0x01)) {
            next->SetFlagByte(0, uint8_t(next->GetFlagByte(0) & ~0x01));
            next = list->GetNext(next);
        }
        line = next;
    }
    m_status = kTextDone;
}

void TCDocWalker::WalkTable(TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kTable)
        throw fw::UserException();
    m_status = kInTable;
    void* table = frame->GetContent();
    OnTableBegin(table);
    const TCWalkerTableHooks& h = WalkerTableHooks();
    // Without the row, cell count and cell hooks the table still gets its begin and end callbacks,
    // just no cells.
    if (table && h.rowCount && h.cellCount && h.cell) {
        // Rows are counted once before the loop, and cells once per row, so the callbacks must not
        // change the table's shape.
        int rows = h.rowCount(table);
        for (int r = 0; r < rows; ++r)
            for (int c = 0, n = h.cellCount(table, r); c < n; ++c) {
                if (m_stop)
                    return;
                void* cell = h.cell(table, r, c);
                OnCellBegin(cell);
                // The frame hook is optional; a cell without a frame still gets its begin and end
                // callbacks.
                if (TCFrame* cf = h.cellFrame && cell ? h.cellFrame(cell) : nullptr; cf && !m_stop)
                    WalkFrame(cf);
                if (m_stop)
                    return;
                OnCellEnd(cell);
            }
    }
    if (m_stop)
        return;
    OnTableEnd(table);
    m_status = kTableDone;
}

// Notes on each anchored frame the line and node index of its object, for lines with bit 0x01 set
// only. If two nodes lead to the same frame, the later one stays recorded.
void AnchorRecorderWalker::OnLine(TCLine* line)
{
    if (!(line->GetFlagByte(0) & 0x01) || !line->GetNodes())
        return;
    TCCharNodeArray* nodes = line->GetNodes();
    for (int i = 0; i < nodes->GetSize(); ++i)
        if ((*nodes)[i].IsObject())
            if (TCFrame* f = TCCharNode::GetAnchoredFrame(&(*nodes)[i], m_document)) {
                f->m_anchorLine = line;
                f->m_anchorIndex = uint16_t(i);
            }
}
