/*
 * Settles what an HTML import left open, in two walks over laid-out lines that both recurse
 * through cells, groups and text frames. The first turns the stored anchor offsets of pending
 * floating frames into final offsets and places them; the second turns no-break blanks into
 * spaces, resizes percentage frames, sets their side and refits changed tables. Both look frames
 * up in one shared table of requests by frame id. The second walk clears a frame's pending mark,
 * so positions have to be resolved before sizes, or the first walk passes the frame by.
 */
#include "docfile/docimportlayout.h"

#include <algorithm>

#include <QSize>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/frameoffset.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "layout/framefit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/textatt.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

// Frames nest (cells in tables in cells, groups in groups); a damaged chain must not recurse
// without end.
constexpr int kMaxDepth = 64;
// A printed page's text starts this far down, which is how places measured on one are kept.
constexpr int32_t kPageHead = 120;
// No-break space, and the attribute bit that makes a blank one that does not break.
constexpr uint16_t kNoBreakSpace = 0xA0;
constexpr uint16_t kFixedSpaceBit = 0x20;
// 297 mm: no frame in a cell is meant to be taller than a sheet.
constexpr int32_t kTallest = (297 * 14400 + 127) / 254;

// Kind 4 counts as text only with flag 0x04 set and 0x20 clear; a kind not listed is left alone by
// the blank handling.
bool IsPlainTextNode(const TCCharNode& n)
{
    switch (n.kind) {
    case 0: case 5: case 7: case 8: case 9: return true;
    case 4: return (n.flags & 0x04) && !(n.flags & 0x20);
    default: return false;
    }
}

// Kind 5 holds its code in the upper half of value, the others in the lower, and the other half
// must survive. Writing a space turns 0x00A00041 into 0x00200041 for kind 5, and 0x000100A0 into
// 0x00010020 otherwise.
void SetTextCode(TCCharNode& n, uint16_t code)
{
    if (n.kind == 5)
        n.value = (n.value & 0xFFFFu) | (uint32_t(code) << 16);
    else
        n.value = (n.value & 0xFFFF0000u) | code;
}

// Callers pass m_anchorLine unchecked, so null is accepted. The bit is OR-ed in to keep the rest
// of the flag byte.
void MarkForRelayout(TCLine* line)
{
    if (line)
        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
}

TCLine* NextInChain(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevInChain(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Null for a frame that is not a cell, or a cell frame with no cell object; callers rely on this
// to end their climb.
TCFrame* CellTableFrame(const TCFrame* cellFrame)
{
    const auto* cell = cellFrame && cellFrame->m_type == TCFrame::kCellText
                           ? static_cast<const TCTableCell*>(cellFrame->m_tableCell)
                           : nullptr;
    return cell ? cell->GetTableFrame() : nullptr;
}

// The top of the cell's text below the cell's own top: its first line's top.
int32_t CellTextDrop(const TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kCellText)
        return 0;
    const TCLine* first = frame->GetFirstLine();
    // Y is the line's lower edge, so its height comes off to reach the top: Y 400 with ascent 200
    // and descent 60 gives 140.
    return first ? first->GetY() - first->GetAscent() - first->GetDescent() : 0;
}

void ResolvePositionsIn(CZelDoc* doc, TCFrame* frame, int depth);

// Passes depth + 1 down; the limit itself is tested on entry to ResolvePositionsIn.
void ResolveFrameMet(CZelDoc* doc, TCFrame* f, int depth)
{
    switch (f->m_type) {
    case TCFrame::kGroup: case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kOtherText:
    case TCFrame::kCellText: case TCFrame::kFootnoteArea: case TCFrame::kHeader: case TCFrame::kFooter:
        ResolvePositionsIn(doc, f, depth + 1);
        break;
    case TCFrame::kTable:
        if (CTable* table = TableOfFrame(f))
            table->ForEachCell([&](TCTableCell* c) {
                // A cell without a frame has to be skipped here: a null frame means the body text
                // to ResolvePositionsIn, and the walk would start over from the top.
                if (c->GetFrame())
                    ResolvePositionsIn(doc, c->GetFrame(), depth + 1);
            });
        break;
    default:
        break;
    }
}

// The offsets of one pending floating frame anchored at (line, index).
void ResolveOneFrame(CZelDoc* doc, TCFrame* f, TCLine* line, int index)
{
    TCFrame* own = line->GetFrame();
    TCFrame* basis = FindAnchorBasisFrame(doc, line);
    const bool encodedX = IsProvisionalOffset(f->m_anchorOffsetX);
    const bool encodedY = IsProvisionalOffset(f->m_anchorOffsetY);
    // A plain x needs the basis frame's edges, so without a basis nothing can be settled. An
    // encoded x needs only the line, and the y steps below allow for a null basis.
    if (!basis && !encodedX)
        return;
    const std::vector<int32_t>& xs = line->XPositions();
    int32_t x = 0;
    if (encodedX) {
        // The anchor character's x plus the decoded distance: a character at 1500 with -1999700
        // stored (300) gives 1800. An index outside the positions counts as 0.
        x = (index >= 0 && size_t(index) < xs.size() ? xs[size_t(index)] : 0) + DecodeProvisionalOffset(f->m_anchorOffsetX);
    } else {
        // A plain x is measured from the basis and has to become relative to the frame holding the
        // line. With 600 stored, basis left 1000 and own left 1400 it becomes 200, and 80 if the
        // basis is body text.
        x = f->m_anchorOffsetX;
        if (basis != own)
            x += basis->m_rect.left - own->m_rect.left;
        if (basis->m_type == TCFrame::kBodyText)
            x -= kPageHead;
    }
    // Both y branches end up relative to the paragraph's first line in this frame, not to the line
    // that holds the anchor.
    TCLine* head = line->GetParagraphHeadInFrame();
    if (!head)
        head = line;
    int32_t y = 0;
    if (encodedY) {
        y = DecodeProvisionalOffset(f->m_anchorOffsetY) + line->GetY() - head->GetY();
    } else {
        y = f->m_anchorOffsetY;
        if (basis && basis != own)
            y += GetFrameTopInPage(doc, basis) - GetFrameTopInPage(doc, own);
        if (basis && basis->m_type == TCFrame::kBodyText)
            y -= kPageHead;
        // Takes off the head line's top. For 1000 stored in body text, head Y 500 and line height
        // 260: 1000 - 120 + 260 - 500 = 640.
        y += head->GetAscent() + head->GetDescent() - head->GetY();
    }
    y += CellTextDrop(own);
    // Both offsets must be stored before the placing call, which is handed nothing but the frame.
    f->m_offsetX = x;
    f->m_offsetY = y;
    PlaceFrameAtAnchor(f);
    if (f->IsTextBearing())
        ReflowFrame(doc, f);
}

void ResolvePositionsIn(CZelDoc* doc, TCFrame* frame, int depth)
{
    if (!doc || depth > kMaxDepth)
        return;
    TCImportedLayoutRequests& requests = ImportedLayoutRequests();
    if (frame && frame->m_type == TCFrame::kGroup) {
        TCFrameList* members = frame->GetGroupList();
        for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m)) {
            if (requests.IsPending(m)) {
                // Group members have no anchor line; their stored offsets are the wanted left and
                // top, so the frame moves by the difference. A left of 300 with 500 stored moves
                // it by 200.
                m->OffsetBy(m->m_anchorOffsetX - m->m_rect.left, m->m_anchorOffsetY - m->m_rect.top);
                m->UpdateRelativeOffset();
            }
            ResolveFrameMet(doc, m, depth);
        }
        return;
    }
    TCLine* line = frame ? frame->GetFirstLine() : doc->GetFirstBodyLine();
    // Frames are gathered first and entered only after the whole text is walked. Places inside
    // them are measured from the rectangles of the frames around them, so the outer ones must
    // stand first.
    std::vector<TCFrame*> met;
    for (int guard = 0; line && guard < 10000000; line = NextInChain(line), ++guard) {
        for (int i = 0; line->GetNodes() && i < line->GetCharCount(); ++i) {
            const TCCharNode* n = line->GetCharNode(uint16_t(i));
            if (!n->IsObject())
                continue;
            TCFrame* f = doc->FindFrameById(int32_t(n->value), line);
            if (!f)
                continue;
            // Frames in the text and settled ones are not placed, but they are still entered, as
            // they may hold pending frames.
            if (f->IsFloating() && requests.IsPending(f))
                ResolveOneFrame(doc, f, line, i);
            met.push_back(f);
        }
    }
    for (TCFrame* f : met)
        ResolveFrameMet(doc, f, depth);
}

// The height of the view's window in document units; 0 without a view.
int32_t ClientHeightInDocument(TCZelOp* op)
{
    TCViewInterface* view = op ? op->GetView() : nullptr;
    const int pixels = view ? view->GetClientSize().height() : 0;
    // A null op also ends here as 0, since pixels is then 0 and op is not touched.
    return pixels > 0 ? op->DeviceToDocY(pixels) : 0;
}

// The request is negative, hence the sign change: 8000 at -50 gives 4000. The fraction is cut off,
// not rounded.
int32_t Percent(int32_t base, int32_t request) { return int32_t(double(base) * double(-request) * 0.01); }
bool IsPercentRequest(int32_t v) { return v >= -100 && v <= -1; }

// When a table is all an outer cell holds, what the outer cell has left under it goes to the
// inner cell's height.
int32_t RoomAroundLoneTable(const TCFrame* basisCell)
{
    const TCFrame* table = CellTableFrame(basisCell);
    TCLine* anchor = table ? table->m_anchorLine : nullptr;
    TCLineList* list = anchor ? anchor->GetOwner() : nullptr;
    const TCFrame* outer = list ? anchor->GetFrame() : nullptr;
    // The anchor line must be both first and last in the outer cell's list, otherwise other lines
    // share the room.
    if (!outer || outer->m_type != TCFrame::kCellText || list->GetFirst() != anchor || list->GetLast() != anchor)
        return 0;
    // An outer cell of 3000 around a table of 1800 gives 1200. The result is negative when the
    // table is the taller; the caller's lower bound of 1 covers that.
    return outer->m_rect.Height() - table->m_rect.Height();
}

bool ApplyLayoutIn(CZelDoc* doc, TCZelOp* op, TCFrame* basis, TCLine* first, TCLine* last, int depth);
bool ResolveSize(CZelDoc* doc, TCZelOp* op, TCFrame* frame, TCFrame* basis);

// A table whose cells changed stands its rows again as its text now needs, as reading it did.
void RefitTable(CZelDoc* doc, TCZelOp* op, CTable* table)
{
    // Without a table manager the rows keep their heights, but the cells' lines are still composed
    // and aligned below.
    if (TCTableManager* tables = op ? op->GetTableManager() : nullptr) {
        tables->QueueTableCells(table);
        tables->FitQueuedCells(0, 1);
    }
    table->ForEachCell([&](TCTableCell* c) {
        // Lines are composed before the vertical alignment, which depends on how high the text has
        // become.
        RecomposeFrameLines(doc, c->GetFrame());
        AlignFrameTextVertically(doc, c->GetFrame(), 1);
    });
}

// The frame's own content by its type; whether anything in it changed.
bool DispatchByType(CZelDoc* doc, TCZelOp* op, TCFrame* f, int depth)
{
    bool changed = false;
    if (f->m_type == TCFrame::kGroup) {
        if (TCFrameList* members = f->GetGroupList(); members && depth < kMaxDepth)
            for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m)) {
                // A member is its own basis, so a percentage is taken of its present size less its
                // insets: width 4000 without insets at -50 becomes 2000.
                changed |= ResolveSize(doc, op, m, m);
                changed |= DispatchByType(doc, op, m, depth + 1);
            }
    } else if (f->m_type == TCFrame::kTable) {
        // Starts from the first piece of the table whichever piece was met, so a table split over
        // several frames is handled whole.
        if (CTable* table = TableOfFrame(f); table && depth < kMaxDepth)
            for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece)) {
                // Kept per piece, so that only pieces with changed cells are refitted, and only
                // after their contents are settled.
                bool cells = false;
                piece->ForEachCell([&](TCTableCell* c) {
                    if (c->GetFrame())
                        cells |= ApplyLayoutIn(doc, op, c->GetFrame(), nullptr, nullptr, depth + 1);
                });
                if (cells)
                    RefitTable(doc, op, piece);
                changed |= cells;
            }
    } else if (f->IsTextBearing()) {
        changed = ApplyLayoutIn(doc, op, f, nullptr, nullptr, depth + 1);
    }
    return changed;
}

// The no-break blanks of one line; whether the line changed.
bool SettleNoBreakSpaces(CZelDoc* doc, TCLine* line)
{
    TCCharNodeArray* nodes = line->GetNodes();
    TCTextAttArray* atts = doc->GetTextAttArray();
    bool changed = false;
    for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
        TCCharNode& n = (*nodes)[i];
        if (!IsPlainTextNode(n) || n.TextCode() != kNoBreakSpace)
            continue;
        // Set even when the numbered-paragraph rule below leaves the blank as it is, so the caller
        // marks that line too.
        changed = true;
        // A paragraph holding only a no-break space is the way a page keeps an empty one.
        if (i == 0 && nodes->GetSize() == 2 && line->IsParagraphFirst() && line->IsParagraphLast()) {
            nodes->RemoveAt(0);
            // Positions run parallel to the nodes, so the entry goes with its node. Stepping i
            // back then lets the loop look at the node that moved into slot 0.
            if (!line->XPositions().empty())
                line->XPositions().erase(line->XPositions().begin());
            --i;
            continue;
        }
        // A numbered paragraph keeps its no-break spaces but the line's second node.
        if (line->GetNumberingValue() != 0 && i != 1)
            continue;
        SetTextCode(n, u' ');
        if (atts) {
            // Attributes are shared by index. The bit is set on a copy, which is then found or
            // added in the table, so other nodes using the old index keep their look.
            TCTextAtt att = atts->GetAtOrDefault(n.attr);
            att.SetStyle(uint16_t(att.GetStyle() | kFixedSpaceBit));
            n.attr = atts->FindOrAdd(att);
        }
    }
    return changed;
}

bool ApplyLayoutIn(CZelDoc* doc, TCZelOp* op, TCFrame* basis, TCLine* first, TCLine* last, int depth)
{
    bool changed = false;
    if (!doc || !basis || !basis->IsTextBearing() || !basis->GetLineList() || depth > kMaxDepth)
        return changed;
    TCLine* line = first ? first : basis->GetFirstLine();
    for (int guard = 0; line && guard < 10000000; ++guard) {
        // Anchored frames and blanks are read from the lines as composed, so stale lines are
        // brought up to date first.
        if (line->IsRelayoutPending()) {
            // Compose the paragraph before looking at it: its lines may now break elsewhere, so
            // carry on from the line ahead of it.
            TCLine* before = line == basis->GetFirstLine() ? nullptr : PrevInChain(line);
            ReflowParagraph(doc, line);
            if (before)
                line = NextInChain(before);
            if (!line)
                break;
        }
        if (SettleNoBreakSpaces(doc, line)) {
            // Marked after the pending test above, so this turn of the loop does not compose the
            // line again.
            MarkForRelayout(line);
            changed = true;
        }
        for (int i = 0; line->GetNodes() && i < line->GetCharCount(); ++i) {
            const TCCharNode* n = line->GetCharNode(uint16_t(i));
            if (!n->IsObject())
                continue;
            TCFrame* f = doc->FindFrameById(int32_t(n->value), line);
            if (!f)
                continue;
            // The frame gets its size before its contents are entered, because percentages inside
            // it are taken of its new width and height.
            changed |= ResolveSize(doc, op, f, basis);
            changed |= DispatchByType(doc, op, f, depth);
            // Bits 5 and 6 give the side: 1 is left, 2 and 3 are right, 0 leaves the offset alone.
            // A frame 2500 wide in a basis of 9000 goes to 6500, so the width must be final by
            // now.
            const int align = (f->m_reserved >> 5) & 3;
            if (align == 1)
                f->m_offsetX = 0;
            else if (align == 2 || align == 3)
                f->m_offsetX = basis->m_rect.Width() - f->m_rect.Width();
            if (align) {
                MarkForRelayout(line);
                changed = true;
            }
        }
        // Tested after the line is handled, so last is included; a null last lets the walk run to
        // the end of the chain.
        if (line == last)
            break;
        line = NextInChain(line);
    }
    return changed;
}

// ResolvePercentSize's work; whether the frame was resized.
bool ResolveSize(CZelDoc* doc, TCZelOp* op, TCFrame* frame, TCFrame* basis)
{
    bool resized = false;
    if (!frame || !basis)
        return resized;
    TCImportedLayoutRequests& requests = ImportedLayoutRequests();
    TCImportedFrameRequest* request = requests.Find(frame);
    const bool pending = request && request->pending;
    if (!frame->IsFloating()) {
        // Worked out on a copy; the frame itself changes only through ResizeFrame below.
        TRect r = frame->m_rect;
        bool changed = false;
        const TRect& in = basis->m_insets;
        const bool inCell = basis->m_type == TCFrame::kCellText;
        bool widthMoved = false;
        if (request && IsPercentRequest(request->widthRequest)) {
            // The percentage is of the width inside the insets: basis 5000 with insets of 100 each
            // side at -50 gives 2400. It never falls below 1.
            const int32_t w = std::max(1, Percent(basis->m_rect.Width() - in.left - in.right, request->widthRequest));
            if (w != r.Width()) {
                r.right = r.left + w;
                changed = widthMoved = true;
            }
        } else if (inCell && r.Width() + in.left + in.right > basis->m_rect.Width()) {
            // With no width requested, a frame too wide for its cell is fitted between the insets:
            // 4000 wide in a cell of 3000 with insets of 100 becomes 2800.
            const TRect squeezed{basis->m_rect.left + in.left, r.top, basis->m_rect.right - in.right, r.bottom};
            if (squeezed.left != r.left || squeezed.right != r.right) {
                r = squeezed;
                changed = widthMoved = true;
            }
        }
        // The first matching height rule wins: a requested percentage; then, if the width moved,
        // the natural shape (400 by 300 at width 2400 gives 1800, multiplied in 64 bits against
        // overflow); then the cap for a frame in a cell taller than kTallest, which is 16838.
        if (request && IsPercentRequest(request->heightRequest)) {
            int32_t base = basis->m_rect.Height();
            if (basis->m_type == TCFrame::kBodyText)
                if (const int32_t client = ClientHeightInDocument(op); client > 0)
                    base = client;
            int32_t h = Percent(base - in.top - in.bottom, request->heightRequest);
            if (inCell)
                h += RoomAroundLoneTable(basis);
            // Insets larger than the basis, or a negative room around the table, could otherwise
            // give a height of zero or less.
            h = std::max(1, h);
            if (h != r.Height()) {
                r.bottom = r.top + h;
                changed = true;
            }
        } else if (widthMoved && request && request->keepsAspect && request->naturalWidth > 0) {
            // A picture given only its width keeps its shape.
            r.bottom = r.top + std::max<int32_t>(1, int32_t(int64_t(request->naturalHeight) * r.Width() / request->naturalWidth));
        } else if (inCell && r.Height() > kTallest && r.Height() > basis->m_rect.Height()) {
            // Held to its cell; one the cell already holds keeps its shape.
            r.bottom = r.top + basis->m_rect.Height();
            changed = true;
        }
        // Only a pending frame is resized. One without a request entry gets no new size even if
        // the cell rule above changed the copy.
        if (changed && pending && r.Width() > 0 && r.Height() > 0) {
            ResizeFrame(doc, basis->GetPage() ? basis->GetPage() : frame->GetPage(), frame, r);
            resized = true;
            // The line holding the frame is as high as the frame now is.
            MarkForRelayout(frame->m_anchorLine);
        }
    } else if (pending && frame->m_basis == 2 && basis->m_type != TCFrame::kBodyText && (basis->m_flags & 0x0C)
               && basis->GetFirstLine()) {
        // A floating frame is not resized here; at most its anchor line is marked.
        MarkForRelayout(frame->m_anchorLine);
    }
    // Cleared whether or not the size changed, so a later pass cannot apply the percentage again.
    // A group member measured against itself at -50 would otherwise shrink to a quarter.
    if (request)
        request->pending = false;
    return resized;
}

} // namespace

// Creates an empty entry when there is none, and a null frame shares the entry of id 0. Use Find
// to look without adding.
TCImportedFrameRequest& TCImportedLayoutRequests::Of(const TCFrame* frame) { return m_frames[frame ? frame->m_id : 0]; }

TCImportedFrameRequest* TCImportedLayoutRequests::Find(const TCFrame* frame)
{
    if (!frame)
        return nullptr;
    const auto at = m_frames.find(frame->m_id);
    return at == m_frames.end() ? nullptr : &at->second;
}

// A frame never entered in the table is not pending, so both walks leave its place and size as
// they are.
bool TCImportedLayoutRequests::IsPending(const TCFrame* frame)
{
    const TCImportedFrameRequest* r = Find(frame);
    return r && r->pending;
}

TCImportedLayoutRequests& ImportedLayoutRequests()
{
    // One table for the whole process; entries stay until Clear is called.
    static TCImportedLayoutRequests requests;
    return requests;
}

TCFrame* FindAnchorBasisFrame(CZelDoc* /*doc*/, TCLine* line)
{
    TCFrame* f = line ? line->GetFrame() : nullptr;
    // Each hop, from cell to table or from frame to anchor line's frame, counts towards the limit.
    // Text in a cell of a table set in body text goes cell, table, body; a floating table ends the
    // climb itself.
    for (int depth = 0; f && depth <= kMaxDepth; ++depth) {
        if (f->m_type == TCFrame::kCellText) {
            f = CellTableFrame(f);
            continue;
        }
        if (f->m_type == TCFrame::kBodyText || f->IsFloating())
            return f;
        // A frame in the text stands where the line holding its anchor stands.
        f = f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr;
    }
    // Reached when a link is missing or the chain is too long; callers must expect null.
    return nullptr;
}

int32_t GetFrameTopInPage(CZelDoc* doc, TCFrame* frame)
{
    if (!frame)
        return 0;
    if (doc && (doc->m_flags & CZelDoc::kWebLayout))
        return frame->m_rect.top;
    TCPage* page = frame->GetPage();
    if (!page)
        return frame->m_rect.top;
    const TCFrame* body = page->GetBodyFrames().GetFirst();
    // The body frame itself stands at the head by definition, and a page without one gives the
    // same value.
    if (!body || body == frame)
        return kPageHead;
    // A frame at 3000 on a page whose body starts at 1440 gives 1680.
    return frame->m_rect.top - body->m_rect.top + kPageHead;
}

void ResolveImportedPositions(CZelDoc* doc, TCFrame* frame) { ResolvePositionsIn(doc, frame, 0); }

void ResolvePercentSize(CZelDoc* doc, TCZelOp* op, TCFrame* frame, TCFrame* basis) { ResolveSize(doc, op, frame, basis); }

void ApplyImportedLayout(CZelDoc* doc, TCZelOp* op, TCFrame* basis, TCLine* first, TCLine* last)
{
    ApplyLayoutIn(doc, op, basis, first, last, 0);
}

void ApplyImportedLayoutToGroup(CZelDoc* doc, TCZelOp* op, TCFrameList* members)
{
    // Does for a bare member list what DispatchByType does for a group frame, so the depth starts
    // at 1. A null list does nothing.
    for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m)) {
        ResolveSize(doc, op, m, m);
        DispatchByType(doc, op, m, 1);
    }
}

void ApplyImportedLayoutToTable(CZelDoc* doc, TCZelOp* op, TCFrame* tableFrame)
{
    // The table frame itself is not resized here; only its cells' contents are settled and its
    // changed pieces refitted.
    if (tableFrame && tableFrame->m_type == TCFrame::kTable)
        DispatchByType(doc, op, tableFrame, 0);
}
