// Placement of a line before it is filled: its top in the frame, the lowest point it may reach,
// the free segments of its band around the page's wrap regions, and when the frame is full.
#include "layout/composer.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/overflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "print/forminfo.h"

namespace {

// Document layout mode flags read by placement.
constexpr uint32_t kLayoutNoSpaceBeforeAligned = 1u << 0;
constexpr uint32_t kLayoutBreakMarksFlat = 1u << 1;
constexpr uint32_t kLayoutFirstLineAlwaysPlaced = 1u << 6;

constexpr int32_t kBlockedStep = 100;
// Pulls of rows back into one line's table per placement (each pull empties at least one piece).
constexpr int kMaxTablePulls = 8;

bool IsNoteHeaderFooter(int type)
{
    return type == TCFrame::kFootnoteArea || type == TCFrame::kHeader || type == TCFrame::kFooter;
}

} // namespace

int TCLineComposer::GetLineBand(TRect& band) const
{
    band = {};
    if (!m_frame)
        return 0;
    const int32_t spacing = GetLineSpacingExtra(m_doc, m_line, false);
    const int32_t thickness = m_lineHeight + m_belowPart + spacing;
    if (m_vertical) {
        band.top = m_frameRect.top + m_xStart;
        band.bottom = band.top + m_availWidth;
        band.right = m_frameRect.right - m_gridOffset - m_lineTop;
        band.left = band.right - thickness;
    } else {
        band.left = m_frameRect.left + m_xStart;
        band.right = band.left + m_availWidth;
        band.top = m_frameRect.top + m_gridOffset + m_lineTop;
        band.bottom = band.top + thickness;
    }
    return 1;
}

int TCLineComposer::ComputeLineTop()
{
    TCLine* p = m_lineList->GetPrev(m_line);
    if (m_gridActive && m_formInfo) {
        if (p)
            return m_formInfo->SnapToRowBoundary(p->GetY());
        // A header reaching into the frame pushes the first line to the first row below it.
        return m_formInfo->SnapToRowBoundary(GetHeaderOverlap(m_page, m_frame));
    }
    const uint32_t mode = m_doc->m_flags2;
    if (p) {
        int32_t top = p->GetY() + GetLineSpacingExtra(m_doc, p, false);
        // A line of objects keeps its depth below out of the pitch; text lines add it.
        if (!(p->GetFlagByte(0) & 0x01))
            top += p->GetDescent();
        if (p->IsParagraphLast())
            top += m_paraAtt->GetSpaceBefore();
        return top;
    }
    int32_t top = m_vertical ? m_frame->m_insets.right : m_frame->m_insets.top;
    if (IsBodyText())
        top = std::max(top, GetHeaderOverlap(m_page, m_frame));
    const bool alignedVertically = (m_frame->m_flags & 0x0C) != 0;
    bool addBefore = true;
    if (m_frame->m_type == TCFrame::kCellText && m_paraAtt->GetTableLineOption() == 1 && ((m_frame->m_flags >> 2) & 3) == 1)
        addBefore = false;
    if ((mode & kLayoutNoSpaceBeforeAligned) && alignedVertically)
        addBefore = false;
    TCLine* before = PrevLineInChain();
    if ((before && !before->IsParagraphLast()) || (mode & kLayoutBreakMarksFlat))
        addBefore = false;
    if (addBefore)
        top += m_paraAtt->GetSpaceBefore();
    return top;
}

int TCLineComposer::GetBottomLimit()
{
    int32_t limit = 0;
    if (m_gridActive && m_formInfo && m_formInfo->m_rowCount > 0) {
        limit = m_formInfo->RowBottomAtOrBelow(INT32_MAX / 2);
        limit = std::min(limit, m_frameRect.Height());
        // A note area or footer that starts above the last row ends the grid there.
        if (GetFootAreaOverlap(m_page, m_frame) > 0)
            limit = std::min(limit, GetFootAreaTop(m_page, m_frame) - m_frameRect.top);
    } else {
        limit = m_vertical ? m_frameRect.Width() - m_frame->m_insets.left
                           : m_frameRect.Height() - m_frame->m_insets.bottom;
        // Body text stops where the page's note area or footer reaches into the frame.
        if (IsBodyText())
            limit -= GetFootAreaOverlap(m_page, m_frame);
    }
    return std::max(limit, 0);
}

void TCLineComposer::ScanAnchoredObjects()
{
    m_placementFlags = 0;
    if ((m_doc->m_flags2 & kLayoutBreakMarksFlat) && IsNoteHeaderFooter(m_frame->m_type))
        return;
    if (IsBodyText()) {
        const TCRunAroundArray* wrap = GetRunAroundArray(m_page);
        const int records = wrap ? wrap->GetCount() : 0;
        if (records > 0) {
            int own = 0;
            const TCFrameList& layout = m_page->GetLayoutFrames();
            for (TCFrame* f = layout.GetFirst(); f; f = layout.GetNext(f))
                ++own;
            m_placementFlags = records > own ? 2 : 4;
        }
    }
    // Lines refer to anchored frames only; without any there is nothing to find.
    const TCFrameList* body = m_doc->GetBodyAnchoredFrames();
    const TCFrameList* master = m_doc->GetMasterAnchoredFrames();
    if ((!body || body->IsEmpty()) && (!master || master->IsEmpty()))
        return;
    for (const TCLine* l : AnchorLinesBefore()) {
        const TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (!n.IsObject())
                continue;
            const TCFrame* f = m_doc->FindFrameById(int32_t(n.value), l);
            if (!f)
                continue;
            if (f->GetPlacementMode() == 0 && (f->m_flags & 0x30)) {
                const int32_t bottom = m_vertical ? m_frameRect.right - f->m_rect.left : f->m_rect.bottom - m_frameRect.top;
                if (bottom > m_lineTop) {
                    m_placementFlags |= 1;
                    return;
                }
            } else if (f->GetPlacementMode() != 0 && (f->m_flags & 0xC0) && l != m_line && l->GetDescent() > 0
                       && l->GetY() + l->GetDescent() > m_lineTop) {
                m_placementFlags |= 8;
                if (m_placementFlags & 1)
                    return;
            }
        }
    }
}

namespace {

// The object lines met on the last walk of each kind of text (body text, and the text of other
// frames), up to the line that walk was for. Lines are composed one after the other, so the next
// walk usually starts where the last one ended: without this a page of n lines cost n² steps.
// A remembered line is trusted only while a frame it anchors still names it as its anchor line
// (an edit may have deleted it since): pointers are compared before any is followed.
struct AnchorWalkMemo {
    const CZelDoc* doc = nullptr;
    int serial = 0; // the document's, as another may come to stand at the same address
    const TCPage* page = nullptr;
    const TCLine* start = nullptr;
    const TCLine* end = nullptr;
    std::vector<TCLine*> lines;     // object lines strictly before end, in order
    std::vector<int32_t> witnesses; // for each, a frame anchored in it
};
AnchorWalkMemo g_anchorWalk[2];
bool g_anchorWalkMemoOn = true;

bool PassesWalk(const TCLine* l, const TCLine* line, const TCPage* page)
{
    return (l->GetY() != -1 || l == line) && l->GetPage() == page;
}

} // namespace

void SetAnchorWalkMemo(bool on)
{
    g_anchorWalkMemoOn = on;
    for (AnchorWalkMemo& m : g_anchorWalk)
        m = {};
}

// The lines holding objects from the top of the page (or of the frame's text) down to the line
// being composed, the walk stopping early at a line not laid out or on another page.
std::vector<TCLine*> TCLineComposer::AnchorLinesBefore()
{
    TCLine* start = IsBodyText() ? m_page->GetFirstLine() : m_lineList->GetFirst();
    AnchorWalkMemo& memo = g_anchorWalk[IsBodyText() ? 0 : 1];
    std::vector<TCLine*> out;
    std::vector<int32_t> witnesses;
    bool reached = false;
    const bool same = g_anchorWalkMemoOn && memo.doc == m_doc && memo.serial == m_doc->GetSerial()
                      && memo.page == m_page && memo.start == start && start;
    // The memo's end is the line itself or the one before it, both alive.
    TCLine* before = m_lineList->GetPrev(m_line);
    if (same && (memo.end == m_line || (before && memo.end == before))) {
        bool valid = true;
        for (size_t k = 0; k < memo.lines.size() && valid; ++k) {
            TCLine* l = memo.lines[k];
            valid = StillAnchored(m_doc, l, memo.witnesses[k]) && PassesWalk(l, m_line, m_page)
                    && (l->GetFlagByte(0) & 0x01);
        }
        if (valid && memo.end != m_line && !PassesWalk(before, m_line, m_page)) {
            out = memo.lines;
            memo = {};
            return out;
        }
        if (valid) {
            out = memo.lines;
            witnesses = memo.witnesses;
            if (memo.end != m_line && (before->GetFlagByte(0) & 0x01)) {
                out.push_back(before);
                witnesses.push_back(AnchorWitness(m_doc, before));
            }
            reached = true;
        }
    }
    if (!reached) {
        out.clear();
        witnesses.clear();
        for (TCLine* l = start; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr) {
            if (!PassesWalk(l, m_line, m_page))
                break;
            if (l == m_line) {
                reached = true;
                break;
            }
            if (l->GetFlagByte(0) & 0x01) {
                out.push_back(l);
                witnesses.push_back(AnchorWitness(m_doc, l));
            }
        }
    }
    // Lines no frame names as its anchor cannot be checked later: nothing is remembered then.
    const bool checkable = std::find(witnesses.begin(), witnesses.end(), 0) == witnesses.end();
    if (reached && g_anchorWalkMemoOn && checkable)
        memo = {m_doc, m_doc->GetSerial(), m_page, start, m_line, out, std::move(witnesses)};
    else
        memo = {};
    if (reached && m_line->GetPage() == m_page && (m_line->GetFlagByte(0) & 0x01))
        out.push_back(m_line);
    return out;
}

int TCLineComposer::OnlyHeaderFooterWrap() const
{
    if (m_placementFlags == 0 || !(m_placementFlags & 6))
        return 1;
    if (m_placementFlags & 2)
        return 0;
    const TCRunAroundArray* wrap = GetRunAroundArray(m_page);
    const int records = wrap ? wrap->GetCount() : 0;
    if (records < 1 || records > 2)
        return 0;
    const TCFrameList& layout = m_page->GetLayoutFrames();
    bool header = false, footer = false;
    for (TCFrame* f = layout.GetFirst(); f; f = layout.GetNext(f)) {
        if (f->m_type == TCFrame::kHeader)
            header = true;
        else if (f->m_type == TCFrame::kFooter)
            footer = true;
        else
            return 0;
    }
    // One wrap record for each kind the page has.
    const int kinds = int(header) + int(footer);
    return kinds > 0 && records == kinds ? 1 : 0;
}

void TCLineComposer::WidenAutoWidthBox()
{
    // Boxes sized to their first line are widened by the frame geometry service before the
    // first line is measured; without it the box keeps its width.
    m_autoWidthBox = 0;
}

int TCLineComposer::PlaceNextLine()
{
    const uint32_t mode = m_doc->m_flags2;
    if (m_lineTop < 0)
        m_lineTop = 0;
    if (m_lineHeight + m_belowPart < 1)
        m_lineHeight = 1;
    const TCCharNode* only = NodeCount() == 1 ? Node(0) : nullptr;
    const bool flatBreak = (mode & kLayoutBreakMarksFlat) && IsTextCode(only, 10) && (only->flags & 0x03);
    const int32_t h = flatBreak ? 0 : m_lineHeight + m_belowPart;
    const bool grows = (m_frame->m_flags & TCFrame::kFlagGrowsWithText) != 0;
    const bool firstOfList = m_lineList->GetFirst() == m_line;
    // A cell continued in a following piece flows on into it as body text flows onto the next page.
    const bool canFlow = IsBodyText()
        || (m_frame->m_type == TCFrame::kCellText && TableNavHooks().continuedCellFrame
            && TableNavHooks().continuedCellFrame(m_frame, true));

    if (m_lineTop >= m_bottomLimit && !grows) {
        if (h == 0 && (mode & kLayoutBreakMarksFlat)) {
            m_lineTop = m_bottomLimit - 1;
        } else if (!canFlow) {
            ResetFrameFrom(m_line);
            return kComposeStop;
        } else if (!firstOfList) {
            return kComposeFrameFull;
        } else {
            m_bottomLimit = m_lineTop;
        }
    }

    const int32_t rememberedTop = m_lineTop;
    m_curSegment = 0;
    int tablePulls = 0;
    // The cells of the line's tables are fitted to their text once per placement before the fit
    // test, and once more when cutting failed.
    bool cellsFitted = false, cellsRefitted = false;
    const TCComposerServices& tables = ComposerServices();
    for (;;) {
        TRect band;
        GetLineBand(band);
        if (!(m_lineTop < m_bottomLimit || grows))
            break;
        m_segments.clear();
        if (!m_holdsTable && m_placementFlags != 0 && m_placementFlags != 4) {
            // Every wrap region counts: a capped list would leave text running over the frames
            // past the cap.
            ComputeLineSegments(m_doc, m_frame, m_line, band, m_page, m_segments);
        } else if (m_vertical) {
            m_segments.push_back({band.top, band.bottom});
        } else {
            m_segments.push_back({band.left, band.right});
        }
        m_segmentCount = int(m_segments.size());
        int first = 0;
        while (first < m_segmentCount && SegWidth(first) <= 0)
            ++first;
        if (first >= m_segmentCount) {
            if (m_lineTop + h < m_bottomLimit) {
                const int32_t down = m_gridActive && m_formInfo ? m_formInfo->SnapToRowBoundary(m_lineTop + 2) : m_lineTop + kBlockedStep;
                // Past the grid's last row the snap stays put: then the line cannot move down.
                if (down <= m_lineTop)
                    break;
                m_lineTop = down;
                continue;
            }
            // No free segment anywhere below: a table in the line keeps only its first row here.
            if (m_holdsTable && m_tableSplitAllowed) {
                m_tableSplitAllowed = 0;
                if (m_lineTop < m_bottomLimit && SplitTableAtHeight(2)) {
                    if (!RemeasureTableLine())
                        return kComposeFailed;
                    continue;
                }
            }
            break;
        }
        m_curSegment = first;
        if (!cellsFitted && m_holdsTable && m_tableSplitAllowed && IsBodyText() && tables.fitLineTableCells) {
            cellsFitted = true;
            if (tables.fitLineTableCells(m_doc, m_line) && !RemeasureTableLine())
                return kComposeFailed;
        }
        const int32_t h2 = flatBreak ? 0 : m_lineHeight + m_belowPart;
        const bool layoutFit = IsBodyText() && (mode & kLayoutBreakMarksFlat);
        const int32_t spacing = GetLineSpacingExtra(m_doc, m_line, false);
        const int32_t scaled = layoutFit ? ((m_paraAtt->GetFlags14() & 0x04) ? int32_t((spacing + h2) * 0.8) : 0) : h2;
        const bool extraCounts = (m_frame->m_type == TCFrame::kCellText || IsNoteHeaderFooter(m_frame->m_type))
            && m_paraAtt->GetTableLineOption() != 1;
        // A cell is fitted to its last line's bottom without the spacing below it, so that
        // spacing need not fit either, or the cell's own fit would push its last line out.
        const bool cellEnds = m_frame->m_type == TCFrame::kCellText && !NextLineInChain();
        const int32_t extra = extraCounts && !cellEnds ? spacing : 0;
        const bool fits = (grows || m_lineTop + extra + h2 <= m_bottomLimit)
            && (!layoutFit || h2 == 0 || m_lineTop + scaled <= m_bottomLimit);
        const bool tableStep = m_holdsTable && m_tableSplitAllowed && IsBodyText() && (!m_vertical || HasOversizedInlineTable());
        if (fits) {
            // Room below a table whose next piece follows: rows come back from it.
            if (tableStep && m_lineTop < m_bottomLimit && tablePulls < kMaxTablePulls) {
                const int pulled = FitTableInLine(m_bottomLimit - m_lineTop - extra - h2);
                if (pulled == 1) {
                    ++tablePulls;
                    if (!RemeasureTableLine())
                        return kComposeFailed;
                    continue;
                }
                if (pulled == 2) {
                    // The next piece stays in the next frame: what follows the line goes there.
                    m_skipContinuationOnce = 1;
                    if (TCLine* next = NextLineInChain(); next && next->GetOwner() == m_lineList)
                        OverflowFrameText(m_doc, m_page, m_frame, next);
                }
            }
            return kComposeDone;
        }
        if (tableStep) {
            // Cut the table at the room's bottom; a table whose first row does not fit either is
            // cut after that row, but only at a frame's top (elsewhere the line moves on whole).
            m_tableSplitAllowed = 0;
            int cut = m_lineTop < m_bottomLimit ? SplitTableAtHeight(1) : 0;
            if (!cut && firstOfList)
                cut = SplitTableAtHeight(2);
            if (cut) {
                if (!RemeasureTableLine())
                    return kComposeFailed;
                continue;
            }
            // Not cut: nested pieces met again are rejoined and the cells fitted to their text.
            if (!cellsRefitted && tables.fitLineTableCells) {
                cellsRefitted = true;
                if (tables.fitLineTableCells(m_doc, m_line)) {
                    if (!RemeasureTableLine())
                        return kComposeFailed;
                    continue;
                }
            }
        }
        break;
    }

    // The line does not fit.
    if (IsBodyText()) {
        if (!firstOfList)
            return kComposeFrameFull;
        if (!(mode & kLayoutFirstLineAlwaysPlaced) && !OnlyHeaderFooterWrap())
            return kComposeFrameFull;
        // The first line of a body frame is always placed.
        m_lineTop = rememberedTop;
        if (m_segmentCount == 0 || !SegmentsValid()) {
            TRect band;
            GetLineBand(band);
            m_segments.assign(1, m_vertical ? TCLineSegment{band.top, band.bottom}
                                            : TCLineSegment{band.left, band.right});
            m_segmentCount = 1;
            m_curSegment = 0;
        }
        return kComposeDone;
    }
    ResetFrameFrom(m_line);
    return kComposeStop;
}

int TCLineComposer::HasOversizedInlineTable() const
{
    if (!IsBodyText() || !m_vertical || !m_holdsTable)
        return 0;
    for (int i = 0; i < NodeCount(); ++i) {
        const TCCharNode* n = Node(i);
        const TCFrame* f = n && n->IsObject() ? m_doc->FindFrameById(int32_t(n->value), m_line) : nullptr;
        if (f && f->m_type == TCFrame::kTable && f->GetPlacementMode() != 0 && f->m_rect.Width() > m_frameRect.Width())
            return 1;
    }
    return 0;
}

TCFrame* TCLineComposer::FirstFlowTable(int& index) const
{
    for (int i = 0; i < NodeCount(); ++i) {
        const TCCharNode* n = Node(i);
        if (!n || !n->IsObject())
            continue;
        TCFrame* f = m_doc->FindFrameById(int32_t(n->value), m_line);
        if (f && f->m_type == TCFrame::kTable && f->GetPlacementMode() != 0) {
            index = i;
            return f;
        }
    }
    return nullptr;
}

void TCLineComposer::AttachTableToPage(TCFrame* table) const
{
    if (!table || !m_page || table->GetPage() == m_page)
        return;
    table->SetPage(m_page, 0);
    if (TCFrameContent* content = table->PeekContent())
        content->ForEachPartFrame([&](TCFrame& cell) { cell.SetPage(m_page, 0); });
}

void TCLineComposer::FollowLineToPage(TCFrame* table) const
{
    const TCPage* was = table ? table->GetPage() : nullptr;
    AttachTableToPage(table);
    // The line may then place the table where it already stands, which moves nothing: tables
    // nested in its cells must go to the new page now.
    if (table && table->GetPage() != was && ComposerServices().tableMoved)
        ComposerServices().tableMoved(m_doc, table);
}

int TCLineComposer::SplitTableAtHeight(int mode)
{
    const TCComposerServices& svc = ComposerServices();
    if (m_frame->m_type == TCFrame::kCellText || !svc.findTableToSplit || !svc.createTablePiece || !svc.anchorNewPiece
        || !svc.splitTableRows || !svc.pieceHasContent || !svc.tableRowCount)
        return 0;
    int i = -1;
    TCFrame* tf = FirstFlowTable(i);
    if (!tf)
        return 0;
    FollowLineToPage(tf);
    tf->m_anchorLine = m_line;
    tf->m_anchorIndex = uint16_t(i);
    const int rows = svc.tableRowCount(tf);
    if (rows < 0)
        return 0;
    if (rows == 0) {
        // A piece left without rows goes.
        if (svc.removeTablePiece)
            svc.removeTablePiece(m_doc, m_line, tf, nullptr);
        return 0;
    }
    const int32_t lineTop = m_frameRect.top + m_lineTop;
    if (tf->m_rect.top != lineTop + tf->m_margins.top)
        tf->OffsetBy(0, lineTop + tf->m_margins.top - tf->m_rect.top);
    int32_t limit = m_frameRect.top + m_bottomLimit - tf->m_margins.bottom;
    int index = -1;
    if (svc.findTableToSplit(m_doc, m_line, limit, index, mode, 1) != tf)
        return 0;
    if (!IsBodyText() || (mode == 1 && tf->m_rect.bottom <= limit))
        return 0;

    // The piece that takes the rows: the one already heading the next line, else a new one.
    TCLine* next = NextLineInChain();
    TCFrame* piece = nullptr;
    if (next && next->GetCharCount() > 0 && next->GetCharNode(0)->IsObject()) {
        TCFrame* f = m_doc->FindFrameById(int32_t(next->GetCharNode(0)->value), next);
        if (f && f != tf && f->m_type == TCFrame::kTable && f->GetPlacementMode() != 0
            && f->GetTableId() == tf->GetTableId())
            piece = f;
    }
    TCLine* pieceLine = nullptr;
    if (piece) {
        pieceLine = next;
        if (piece->m_rect.Width() != tf->m_rect.Width())
            piece->m_rect.right = piece->m_rect.left + tf->m_rect.Width();
        if (i + 1 < NodeCount())
            SplitLine(m_line, i + 1, next, m_caret);
    } else {
        piece = svc.createTablePiece(m_doc, m_page, tf);
        if (!piece)
            return 0;
        pieceLine = svc.anchorNewPiece(m_doc, m_line, piece, i + 1);
        if (!pieceLine)
            return 0;
        // The line lost the nodes after the table: measure what is left.
        m_nodes = m_line->GetNodes();
    }
    m_line->SetFlagByte(1, uint8_t(m_line->GetFlagByte(1) | 0x04));
    const int moved = svc.splitTableRows(m_doc, m_frame, tf, piece, lineTop, limit, mode);
    if (moved && svc.pieceHasContent(m_doc, piece)) {
        pieceLine->SetFlagByte(2, uint8_t(pieceLine->GetFlagByte(2) | 0x01));
        pieceLine->SetFlagByte(1, uint8_t(pieceLine->GetFlagByte(1) | 0x02));
        m_skipContinuationOnce = 1;
        return 1;
    }
    // A piece that was there already keeps what it holds; a new one left empty goes again.
    if (!moved && svc.pieceHasContent(m_doc, piece))
        return 0;
    if (svc.removeTablePiece)
        svc.removeTablePiece(m_doc, pieceLine, piece, tf);
    return moved ? 1 : 0;
}

int TCLineComposer::FitTableInLine(int32_t room)
{
    const TCComposerServices& svc = ComposerServices();
    if (m_frame->m_type == TCFrame::kCellText || !svc.findNextPieceForPullBack || !svc.checkPullBack
        || !svc.pullRowsBack || !svc.tableRowCount)
        return 0;
    const TCCharNode* last = NodeCount() > 0 ? Node(NodeCount() - 1) : nullptr;
    TCFrame* tf = last && last->IsObject() ? m_doc->FindFrameById(int32_t(last->value), m_line) : nullptr;
    int i = NodeCount() - 1;
    if (!tf || tf->m_type != TCFrame::kTable) {
        if (EndsWithBreakMark(m_line))
            return 0;
        tf = nullptr;
        for (int k = NodeCount() - 1; k >= 0 && !tf; --k) {
            const TCCharNode* n = Node(k);
            TCFrame* f = n && n->IsObject() ? m_doc->FindFrameById(int32_t(n->value), m_line) : nullptr;
            if (f && f->m_type == TCFrame::kTable && f->GetPlacementMode() != 0) {
                tf = f;
                i = k;
            }
        }
    }
    if (!tf || svc.tableRowCount(tf) < 0)
        return 0;
    FollowLineToPage(tf);
    tf->m_anchorLine = m_line;
    tf->m_anchorIndex = uint16_t(i);
    TCFrame* next = svc.findNextPieceForPullBack(m_doc, tf, m_line);
    if (!next || !next->m_anchorLine)
        return 0;
    const int32_t d = m_bottomLimit - m_lineTop;
    const int32_t m = tf->GetOuterHeight(true);
    if (room < d - m)
        room = d - m;
    const int decision = svc.checkPullBack(m_doc, tf, next, room);
    if (decision == 3) {
        // The next piece went (it held nothing): the table ends here; measure again.
        m_line->SetFlagByte(1, uint8_t(m_line->GetFlagByte(1) & ~0x04));
        return 1;
    }
    if (decision != 1)
        return decision == 2 ? 2 : 0;
    TCLine* pieceLine = next->m_anchorLine;
    svc.pullRowsBack(m_doc, tf, next, room);
    m_line->SetFlagByte(1, uint8_t((m_line->GetFlagByte(1) & ~0x04) | (pieceLine->GetFlagByte(1) & 0x04)));
    pieceLine->SetFlagByte(2, uint8_t(pieceLine->GetFlagByte(2) | 0x01));
    if (svc.tableRowCount(next) == 0 && svc.removeTablePiece)
        svc.removeTablePiece(m_doc, pieceLine, next, tf);
    return 1;
}

int TCLineComposer::RemeasureTableLine()
{
    // The table's height changed (and the line may have lost the nodes after it): every node is
    // measured again, not only the line's height worked out from the old measures.
    m_nodes = m_line->GetNodes();
    return MeasureNodes(0) && RecomputeLineHeight() ? 1 : 0;
}
