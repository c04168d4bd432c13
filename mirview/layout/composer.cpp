/*
 * Drives the composing of a line: ComposeParagraph loads the line into a TCLineComposer, finds its
 * place, fills and commits it, and then asks whether layout must go on. A step that moves the
 * line, pulls nodes or asks for a repeat sends the loop back to Setup, which reads the frame and
 * page afresh. PrepareLine records how the line stood before the first pass, and CheckStop
 * compares the result with that record to end the layout early. Work outside the composer, such as
 * footnotes, caret and pending input, goes through optional hooks in ComposerServices.
 */
#include "layout/composer.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/footnoteflow.h"
#include "layout/invalidate.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "print/forminfo.h"

TCComposerServices& ComposerServices()
{
    static TCComposerServices services;
    return services;
}

// Returns a reference, so callers switch the flag by assigning to it. While it is set, FinishLine
// skips the stop test as long as another line follows.
bool& ComposerFullRelayout()
{
    static bool flag = false;
    return flag;
}

const uint8_t* TCComposerTextAtts::GetTextAttRecord(uint16_t index) const
{
    return m_table ? m_table->GetAtOrDefault(index).data() : nullptr;
}

QString TCComposerTextAtts::GetHangulFaceName(uint16_t index) const
{
    return m_doc && m_table ? m_doc->GetFontName(m_table->GetAtOrDefault(index).GetHangulFace()) : QString();
}

bool TCLineComposer::IsTextCode(const TCCharNode* n, uint16_t code) { return n && n->IsText() && n->TextCode() == code; }

bool TCLineComposer::EndsWithBreakMark(const TCLine* line)
{
    const TCCharNode* last = line ? line->GetLastNode() : nullptr;
    return IsTextCode(last, 10) || IsTextCode(last, 11);
}

TCLineComposer::TCLineComposer() = default;

const TCCharNode* TCLineComposer::Node(int i) const { return m_nodes ? m_nodes->At(i) : nullptr; }

int TCLineComposer::NodeCount() const { return m_nodes ? m_nodes->GetSize() : 0; }

// Needs a successful Setup, because the attribute table is used without a test.
const TCTextAtt& TCLineComposer::AttOf(const TCCharNode& n) const { return m_textAtts->GetAtOrDefault(n.attr); }

bool TCLineComposer::IsBodyText() const { return m_frame && m_frame->m_type == TCFrame::kBodyText; }

TCLine* TCLineComposer::PrevLineInChain() const { return m_lineList ? m_lineList->GetPrevLine(m_line) : nullptr; }

TCLine* TCLineComposer::NextLineInChain() const { return m_lineList ? m_lineList->GetNextLine(m_line) : nullptr; }

// True when the line before ends with one table frame and this line begins with another, both
// carry the same table id and both have a placement mode other than 0. Start uses it to put the
// pieces of one table directly under each other.
bool TCLineComposer::TableContinuesFrom(const TCLine* prev) const
{
    const TCCharNode* last = prev ? prev->GetLastNode() : nullptr;
    const TCCharNode* first = NodeCount() > 0 ? Node(0) : nullptr;
    if (!last || !first || !last->IsObject() || !first->IsObject())
        return false;
    // Each id is looked up with the line that holds the node.
    const TCFrame* a = m_doc->FindFrameById(int32_t(last->value), prev);
    const TCFrame* b = m_doc->FindFrameById(int32_t(first->value), m_line);
    return a && b && a != b && a->m_type == TCFrame::kTable && b->m_type == TCFrame::kTable
        && a->GetPlacementMode() != 0 && b->GetPlacementMode() != 0 && a->GetTableId() == b->GetTableId();
}

TCLine* TCLineComposer::NextNonEmptyLine() const
{
    TCLine* next = NextLineInChain();
    while (next && next->GetCharCount() == 0) {
        // The step goes through the line's own list rather than m_lineList, since the chain can
        // lead on into another frame's list.
        TCLineList* list = next->GetOwner();
        next = list ? list->GetNextLine(next) : nullptr;
    }
    return next;
}

void TCLineComposer::ResetFrameFrom(TCLine* line)
{
    ResetLinesFrom(m_doc, m_frame, line);
}

// Loads the members that the later steps read and returns 0 when the line cannot be composed. An
// empty line is refused too. After a 0 some members may already be set, so the composer must not
// be used until a later call returns 1.
int TCLineComposer::Setup(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line)
{
    if (!doc || !page || !frame || !line)
        return 0;
    TCLineList* list = frame->GetLineList();
    if (!list || !line->GetNodes() || line->GetCharCount() == 0)
        return 0;
    m_doc = doc;
    m_page = page;
    m_frame = frame;
    m_line = line;
    m_lineList = list;
    m_nodes = line->GetNodes();
    // The caret is optional here: headless layout runs without one.
    m_caret = doc->m_caret;
    // A line before it at y -1 gives no place to continue from. The lines from this one on are
    // reset, and the 0 makes ComposeParagraph stop.
    if (TCLine* before = list->GetPrev(line); before && before->GetY() == -1) {
        ResetFrameFrom(line);
        return 0;
    }
    m_textAtts = doc->GetTextAttArray();
    TCParaAttArray* paras = doc->GetParaAttArray();
    if (!m_textAtts || !paras)
        return 0;
    m_paraAtt = &paras->GetAt(line->GetParaAttIndex());
    m_attSource = TCComposerTextAtts(doc, m_textAtts);

    TRect r = frame->m_rect;
    // A rectangle with swapped edges is put in order and written back to the frame: left 500 and
    // right 200 become 200 and 500.
    if (r.right < r.left || r.bottom < r.top) {
        r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
        frame->SetFrameRect(r);
    }
    m_frameRect = r;
    m_vertical = frame->m_textDirection != 0 ? 1 : 0;
    // One composer serves several passes, and an overflow can move the line to another frame, so
    // the grid values of the pass before must be cleared first.
    m_gridActive = 0;
    m_cellWidth = m_halfCell = 0;
    m_autoWidthBox = 0;
    m_formInfo = nullptr;
    TCFormInfo* form = doc->GetFormInfo();
    if ((doc->m_flags & CZelDoc::kFormGrid) && IsBodyText() && form && form->m_columnCount > 1) {
        m_formInfo = form;
        m_gridActive = 1;
        m_cellWidth = form->m_cellWidth;
        m_halfCell = m_cellWidth >> 1;
    }
    return 1;
}

// Finds the line's band and top and measures its nodes; Setup must have returned 1. A 0 stops the
// paragraph.
int TCLineComposer::Start()
{
    WidenAutoWidthBox();
    int32_t start = 0, width = 0;
    if (!GetLineTextBand(m_doc, m_frame, m_line, start, width, true))
        return 0;
    // A band of width 0 differs from a failed lookup: the band was found but holds no text, so the
    // lines from here on are reset.
    if (width == 0) {
        ResetFrameFrom(m_line);
        return 0;
    }
    m_xStart = std::max(start, 0);
    m_availWidth = width;
    m_lineTop = ComputeLineTop();
    if (!MeasureNodes(0))
        return 0;
    // A piece of the table the line before holds stands right under it: that line's depth is
    // not left free between them.
    if (m_holdsTable)
        if (TCLine* prev = m_lineList->GetPrev(m_line); prev && TableContinuesFrom(prev)) {
            m_lineTop += prev->GetDescent();
            // The added descent can take the top off a grid row, so it is snapped to a row again
            // and the offset that depends on it is computed anew.
            if (m_gridActive && m_formInfo) {
                m_lineTop = m_formInfo->SnapToRowBoundary(m_lineTop);
                ComputeGridOffset();
            }
        }
    ScanAnchoredObjects();
    m_bottomLimit = GetBottomLimit();
    return 1;
}

// Records the state that CheckStop and FinishLine compare with, then clears the line's flags for
// the new pass. It must run before ComposeLine changes the nodes.
int TCLineComposer::PrepareLine()
{
    if (!m_line)
        return 0;
    m_firstNote = m_lastNote = 0;
    // With m_rememberedNext cleared, nextSame in CheckStop is false, which rules out both of its
    // early ends for an unchanged line.
    if (m_line == m_preparedLine) {
        // Another pass over the same line (after a pull or a new placement) compares with the
        // line as it stood before the first: the stop test must see that a pull emptied the
        // next line, or the lines after it keep places that no longer follow on.
        if (NextNonEmptyLine() != m_rememberedNext)
            m_rememberedNext = nullptr;
    } else {
        m_preparedLine = m_line;
        m_oldNodeCount = m_line->GetCharCount();
        m_oldY = m_line->GetY();
        m_oldPitch = m_line->GetAscent() + m_line->GetDescent();
        m_rememberedNext = NextNonEmptyLine();
        m_oldNextCount = m_rememberedNext ? m_rememberedNext->GetCharCount() : 0;
        m_oldFirstNote = m_oldLastNote = 0;
        // Flag bit 0x04 gates the lookup of the old notes, so this must come before the flag byte
        // is zeroed below. A repeated pass would find the bit gone, which is why the range is read
        // in the first pass alone.
        if ((m_line->GetFlagByte(0) & 0x04) && IsBodyText()) {
            int first = 0, last = 0;
            m_nodes->GetFootnoteRefRange(m_doc, m_line, first, last);
            // A line whose notes are referenced in its tables' text: those notes.
            if (first == 0)
                ObjectFootnoteRange(first, last);
            m_oldFirstNote = first;
            m_oldLastNote = last;
        }
    }
    m_line->SetFlagByte(0, 0);
    // Keeps the upper four bits and sets the lower four to 3, so 0xA4 becomes 0xA3. Bit 0x04,
    // which CheckStop looks for on the next line, is thereby cleared.
    m_line->SetFlagByte(2, uint8_t((m_line->GetFlagByte(2) & 0xF0) | 0x03));
    m_line->SetFlagByte(3, uint8_t(m_line->GetFlagByte(3) & ~0x03));
    return 1;
}

// Widens first and last to cover the notes referenced inside the line's objects. Without the hook,
// or when no note is found, both keep their values.
void TCLineComposer::ObjectFootnoteRange(int& first, int& last) const
{
    const TCComposerServices& svc = ComposerServices();
    if (!svc.collectFootnoteRefs)
        return;
    std::vector<TCObjectNoteRef> refs;
    for (int i = 0; i < m_line->GetCharCount(); ++i) {
        const TCCharNode* n = m_line->GetCharNode(uint16_t(i));
        TCFrame* f = n->IsObject() ? m_doc->FindFrameById(int32_t(n->value), m_line) : nullptr;
        // Tables count with any placement mode, text boxes just with mode 0.
        if (f && (f->m_type == TCFrame::kTable || (f->m_type == TCFrame::kTextBox && f->GetPlacementMode() == 0)))
            svc.collectFootnoteRefs(m_doc, f, m_line->GetFrame(), m_line, refs);
    }
    for (const TCObjectNoteRef& r : refs) {
        // A first of 0 means no note yet, so the first number replaces it and later ones can lower
        // it: 5, 3, 8 gives the range 3 to 8.
        first = first == 0 ? r.number : std::min(first, r.number);
        last = std::max(last, r.number);
    }
}

// Settles the footnotes of a committed line and decides how the layout goes on. Body text with
// notes returns from the notes branch and never reaches the stop test.
int TCLineComposer::FinishLine()
{
    const TCComposerServices& svc = ComposerServices();
    if (!(m_doc->m_flags & CZelDoc::kWebLayout) && IsBodyText()) {
        // The line referred to notes before this pass and now refers to none, so the old first
        // note is handed to the hook for this page.
        if (m_oldFirstNote != 0 && m_firstNote == 0 && svc.moveFootnoteToPage)
            svc.moveFootnoteToPage(m_doc, m_page, m_oldFirstNote);
        // Page numbers begin at 1 and array positions at 0, so the page before number 5 is at
        // position 3.
        if (m_firstNote != 0) {
            // Rows that went on to this piece bring the notes they reference from the page before.
            if (m_objectNotes && svc.moveFootnoteToPage && m_page && m_page->m_pageNumber > 1)
                if (TCPage* before = m_doc->GetBodyPages()->GetAt(m_page->m_pageNumber - 2))
                    for (int n = m_firstNote; n <= m_lastNote; ++n)
                        svc.moveFootnoteToPage(m_doc, before, n);
            if (svc.placeLineFootnotes && !svc.placeLineFootnotes(m_doc, m_frame, m_line, m_firstNote, m_lastNote, m_refDepth))
                return 0;
            // The table's top lies below the limit, so the line is composed again with splitting
            // allowed. ComposeParagraph leaves the flag alone for this repeat, unlike for the
            // repeats from placing or composing.
            if (m_holdsTable && m_lineTop > m_bottomLimit) {
                m_tableSplitAllowed = 1;
                return kComposeRepeat;
            }
            return kComposeGoOn;
        }
    }
    const bool alignedVertically = (m_frame->m_flags & 0x0C) != 0;
    // These cases skip the early stop while a line follows. The last line still goes to CheckStop,
    // which clears the pending page and removes empty pages.
    if ((ComposerFullRelayout() || LayoutState().fullRelayout || m_holdsTable || alignedVertically) && NextLineInChain())
        return kComposeGoOn;
    return CheckStop();
}

// Decides whether the lines after this one can keep their places. It looks first for the end of
// the chain, then for a result equal to the recorded state, and last for a waiting key that lets
// layout break off behind the caret.
int TCLineComposer::CheckStop()
{
    const TCComposerServices& svc = ComposerServices();
    TCLine* next = NextLineInChain();
    if (!next) {
        if (IsBodyText()) {
            m_doc->m_pendingLayoutPage = 0;
            DeleteEmptyPagesAfter(m_doc, m_page->m_pageNumber + 1);
        }
        return kComposeStop;
    }
    // In the note pass the next line's note number decides alone: layout stops once it exceeds the
    // value held as typeset option.
    if (LayoutState().notePass && m_frame->m_type == TCFrame::kFootnoteArea)
        return next->GetNoteNumber() > m_doc->GetTypesetOption() ? kComposeStop : kComposeGoOn;
    const bool nextLaidOut = (next->GetFlagByte(2) & 0x04) && !next->IsRelayoutPending();
    const bool nextSame = next == m_rememberedNext && next->GetCharCount() == m_oldNextCount;
    // Without the hook no input counts as waiting, so layout is not broken off.
    const auto inputPending = [&svc] { return svc.isKeyInputPending && svc.isKeyInputPending(); };
    // The strict test: place, height and the next line are as before, and this line ends its
    // paragraph with no descent. Nothing below can have moved, so layout may end here.
    if (m_line->GetY() == m_oldY && m_line->GetAscent() + m_line->GetDescent() == m_oldPitch && m_line->IsParagraphLast()
        && m_line->GetDescent() == 0 && nextLaidOut && nextSame) {
        // An earlier layout broke off at the pending page. With 4 pending and this page 3, the
        // lines ahead are still old and layout must go on; with 2 pending it has passed that page,
        // so the mark is dropped.
        if (IsBodyText() && m_doc->m_pendingLayoutPage != 0) {
            if (m_doc->m_pendingLayoutPage >= m_page->m_pageNumber)
                return inputPending() ? kComposeInputWaiting : kComposeGoOn;
            m_doc->m_pendingLayoutPage = 0;
        }
        // This line ends a paragraph, so the next one must carry the first-line flag even though
        // it is not composed again.
        if (!next->IsParagraphFirst())
            next->SetFlagByte(0, uint8_t(next->GetFlagByte(0) | kLineParaFirst));
        return kComposeStop;
    }
    // A weaker match: the line may have moved, but it holds as many nodes as before and its
    // successor is the same.
    if (m_line->GetCharCount() == m_oldNodeCount && (next->GetFlagByte(2) & 0x04) && nextSame)
        return kComposeUnchanged;

    // Without a caret or its hook the kind is 0 and layout goes on, so the breaks for waiting
    // input below never apply to such a run.
    const int kind = svc.caretKind && m_caret ? svc.caretKind(m_caret) : 0;
    if (kind != 1 && kind != 2)
        return kComposeGoOn;
    TCLine* caretLine = svc.caretLine ? svc.caretLine(m_caret) : nullptr;
    TCFrame* caretFrame = caretLine ? caretLine->GetFrame() : nullptr;
    TCPage* caretPage = caretFrame ? caretFrame->GetPage() : nullptr;
    if (!caretLine || !caretFrame || !caretPage)
        return kComposeGoOn;
    if (!inputPending())
        return kComposeGoOn;

    if (caretLine != m_line) {
        // The caret's line comes next, so it is composed before layout gives way to the key.
        if (next == caretLine)
            return kComposeGoOn;
        if (m_page->m_pageNumber < caretPage->m_pageNumber)
            return kComposeGoOn;
        if (m_page == caretPage) {
            // Stop only once the layout has passed the caret's line on its page.
            TCLineList* list = m_lineList;
            // Walks from the top of the page, or of the frame outside body text, down to the
            // current line. Meeting the caret's line on the way means it is already composed.
            TCLine* l = IsBodyText() ? m_page->GetFirstLine() : list->GetFirst();
            bool caretBefore = false;
            for (; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr) {
                if (l == caretLine) {
                    caretBefore = true;
                    break;
                }
                if (l == m_line || l->GetPage() != m_page)
                    break;
            }
            if (!caretBefore)
                return kComposeGoOn;
            if (IsBodyText())
                m_doc->m_pendingLayoutPage = int16_t(m_page->m_pageNumber);
        } else if (IsBodyText()) {
            // A caret on a later page was sent on above, so here it stands on an earlier page and
            // layout may break off. The page number is kept for the layout that resumes.
            m_doc->m_pendingLayoutPage = int16_t(m_page->m_pageNumber);
        }
    } else if (IsBodyText()) {
        m_doc->m_pendingLayoutPage = int16_t(m_page->m_pageNumber);
    }
    // Marks the line at which layout broke off.
    next->SetFlagByte(2, uint8_t(next->GetFlagByte(2) | 0x01));
    return kComposeInputWaiting;
}

// Composes one line to the end and returns how the caller's layout should proceed. Every pass
// starts from Setup, and one composer is kept for the whole call so that PrepareLine recognises
// the same line again and the split permission carries over.
int ComposeParagraph(CZelDoc* doc, TCLine* line, int mayPull, int mayCross)
{
    if (!doc || !line)
        return kComposeFailed;
    TCLineComposer c;
    int overflows = 0;
    for (;;) {
        if (line->GetCharCount() == 0)
            return kComposeDone;
        // Owner, frame and page are looked up in every pass because overflowing text can move the
        // line to another page.
        TCLineList* list = line->GetOwner();
        TCFrame* frame = list ? list->GetOwnerFrame() : nullptr;
        TCPage* page = frame ? frame->GetPage() : nullptr;
        if (!c.Setup(doc, page, frame, line) || !c.Start())
            return kComposeStop;

        const int placed = c.PlaceNextLine();
        if (placed == kComposeFailed)
            return kComposeFailed;
        if (placed == kComposeFrameFull) {
            c.m_tableSplitAllowed = 1;
            if (frame->m_type == TCFrame::kBodyText) {
                // Moving a footnote to make room is tried first; the text itself flows on when
                // there is no such note or it cannot be placed.
                if (const int note = FindFootnoteToMove(doc, frame, line); note && PlaceFootnoteOnPage(doc, page, frame, note))
                    continue;
                if (!OverflowFrameText(doc, page, frame, line))
                    return kComposeStop;
                const TCFrame* now = line->GetFrame();
                if (!now || now->m_type != TCFrame::kBodyText)
                    return kComposeStop;
                // One call flows the text on at most six times; the driver's next call goes on.
                if (overflows++ >= 5)
                    return kComposeDone;
                continue;
            }
            // A cell's text may overflow as well, without the count used for body text; other
            // frame types stop when they are full.
            if (frame->m_type == TCFrame::kCellText) {
                if (OverflowFrameText(doc, page, frame, line))
                    continue;
                return kComposeStop;
            }
            return kComposeStop;
        }
        if (placed == kComposeRepeat) {
            // A repeated placement starts with splitting forbidden again, whereas a full frame has
            // just allowed it.
            c.m_tableSplitAllowed = 0;
            continue;
        }
        if (placed == kComposeStop)
            return kComposeStop;

        if (!c.PrepareLine())
            return kComposeFailed;
        const int composed = c.ComposeLine(mayPull, mayCross);
        if (composed == kComposeFailed)
            return kComposeFailed;
        if (composed == kComposeDone) {
            const int committed = c.CommitLine(mayCross);
            if (committed == kComposeRepeat)
                continue;
            // Any result of the commit other than done or repeat ends the call as done, and
            // FinishLine is left out.
            if (committed != kComposeDone)
                return kComposeDone;
            const int finished = c.FinishLine();
            if (finished == kComposeRepeat)
                continue;
            return finished;
        }
        if (composed == kComposeRepeat) {
            // Nothing sets mayPull again, so after a repeat no later pass of this call may pull
            // nodes from the next line.
            mayPull = 0;
            c.m_tableSplitAllowed = 0;
            continue;
        }
        // The line has taken in nodes and must be measured from the start. Pulling stays as
        // permitted, and PrepareLine keeps the state recorded before the pull.
        if (composed == kComposePulled) {
            c.m_tableSplitAllowed = 0;
            continue;
        }
        return kComposeStop;
    }
}
