#include "editing/framemove.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/frameoffset.h"
#include "editing/frameorder.h"
#include "editing/inputservices.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/macrorecord.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/framecopies.h"
#include "layout/invalidate.h"
#include "layout/refnodes.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/cntritem.h"
#include "shapes/template.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "view/frameupkeep.h"
#include "view/rangeservices.h"
#include "view/selmarks.h"
#include "undo/undoframecopy.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"

namespace {

constexpr int kReanchorLimit = 100;
constexpr int32_t kOverhang = 180; // twips around a frame sticking out of its text frame

bool Locked(const TCFrame* f) { return (f->m_flags & TCFrame::kFlagLocked) != 0; }

TRect Moved(const TRect& r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The rectangle moves and the corner points (rotation) with it.
void MoveRect(TCFrame* f, int32_t dx, int32_t dy) { f->SetFrameRect(Moved(f->m_rect, dx, dy), true); }

TCLinker* LinkerOf(TCFrame* f)
{
    return f && f->m_type == TCFrame::kConnector ? dynamic_cast<TCLinker*>(f->GetContent()) : nullptr;
}

// The text frame that holds the frame's anchor line.
TCFrame* AnchorOwner(TCFrame* f) { return f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr; }

bool SticksOut(const TRect& r, const TCFrame* owner) { return r.left < owner->m_rect.left || r.right > owner->m_rect.right; }

void InvalidateGrown(CZelDoc* doc, TCPage* page, const TRect& r)
{
    const TRect grown{r.left - kOverhang, r.top - kOverhang, r.right + kOverhang, r.bottom + kOverhang};
    if (doc)
        InvalidatePageRect(doc, page, grown);
}

// Whether the text under the frame's top-left corner is another place than its anchor.
bool AnchorPositionChanged(TCFrame* f)
{
    TCLine* line = nullptr;
    int index = 0;
    if (!f->FindAnchorPosition(line, index, f->IsFloating(), 1, 1, 0))
        return false;
    return line != f->m_anchorLine;
}

// Lists of texts to insert number from 1, in their order.
void NumberFromOne(TCLineList* list)
{
    int number = 0, last = -1;
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l)) {
        if (l->GetNoteNumber() != last) {
            last = l->GetNoteNumber();
            ++number;
        }
        l->SetNoteNumber(uint16_t(number));
    }
}

// The start of a frame's text (a table's in its first cell).
TCLine* FirstTextLine(TCFrame* f)
{
    if (f->m_type == TCFrame::kTable) {
        CTable* table = TableOfFrame(f);
        TCTableCell* cell = table ? table->GetFirstCell() : nullptr;
        return cell && cell->GetFrame() ? cell->GetFrame()->GetFirstLine() : nullptr;
    }
    return f->GetFirstLine();
}

// The pages that hold note areas keep text out of them.
void RebuildNotePages(CZelDoc* doc)
{
    for (TCLine* l = GetFirstFootnoteLine(doc); l;) {
        TCFrame* area = l->GetFrame();
        if (!area || !area->GetPage())
            break;
        RebuildRunAroundArray(area->GetPage());
        l = NextChainLine(area->GetLastLine());
    }
}

// Whether the frame's text references footnotes or endnotes.
bool FrameReferencesNotes(CZelDoc* doc, TCFrame* f)
{
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    CollectFrameReferenceNodes(doc, f, &bookmarks, &notes, &objects);
    return notes.GetSize() > 0;
}

// Whether the frame's text holds notes, bookmarks, fields or anchored frames.
bool FrameHoldsReferences(CZelDoc* doc, TCFrame* f)
{
    if (!f->IsTextBearing() && f->m_type != TCFrame::kTable && f->m_type != TCFrame::kGroup)
        return false;
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    return CollectFrameReferenceNodes(doc, f, &bookmarks, &notes, &objects) != 0;
}

// The connectors attached to a moved shape follow its sites (those that move too keep their
// route: their moving flag is set).
void FollowAttachedConnectors(TCZelOp* op, TCFrame* f)
{
    if (TCTemplate* shape = ShapeOfFrame(f))
        shape->FollowConnectors(op, *f, -1);
}

// A moved connector: an end attached to a shape that stays goes back to the shape's site; an
// end whose shape is not on the connector's page any more lets go.
void RerouteToShapes(TCZelOp* op, TCFrame* f, const TCSelectionSet* moving)
{
    TCLinker* link = LinkerOf(f);
    CZelDoc* doc = f->GetDocument();
    if (!link || !doc)
        return;
    for (const int32_t id : {link->m_startFrameId, link->m_endFrameId}) {
        if (id == 0)
            continue;
        TCFrame* shapeFrame = FindDocumentFrame(doc, id);
        TCTemplate* shape = shapeFrame ? ShapeOfFrame(shapeFrame) : nullptr;
        if (shapeFrame && moving && moving->FindNode(shapeFrame))
            continue;
        TPoint site;
        if (!shape || shapeFrame->GetPage() != f->GetPage() || !shape->GetConnectorSitePoint(f->m_id, site)) {
            link->ForgetFrame(id);
            if (shape)
                shape->DetachConnector(f->m_id);
            continue;
        }
        FrameToPagePoint(shapeFrame, site);
        if (op)
            link->FollowShapeInView(op, *f, id, site, shape->GetAttachedSide(f->m_id));
        else
            link->FollowShape(*f, id, site, shape->GetAttachedSide(f->m_id));
    }
}

// How many texts a list of note texts holds.
int NumbersOfList(TCLineList* list)
{
    int count = 0, last = -1;
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
        if (l->GetNoteNumber() != last) {
            last = l->GetNoteNumber();
            ++count;
        }
    return count;
}

// A copy of the texts of the notes the frame's text references, in reference order and numbered
// from 1, for a copy of the frame (the copy's references still carry the original numbers).
void CopyReferencedNoteTexts(CZelDoc* doc, TCFrame* copy, TCFrameNotes& out)
{
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    CollectFrameReferenceNodes(doc, copy, &bookmarks, &notes, &objects);
    for (int i = 0; i < notes.GetSize(); ++i) {
        const TCCharNode& ref = notes[i];
        const bool foot = IsFootnoteRef(ref);
        if (!foot && !IsEndnoteRef(ref))
            continue;
        const int kind = foot ? kNoteKindFootnote : kNoteKindEndnote;
        std::unique_ptr<TCLineList>& list = foot ? out.footnotes : out.endnotes;
        if (!list)
            list = std::make_unique<TCLineList>();
        const int number = int(ref.value & 0xFFFF);
        const int entry = int(NumbersOfList(list.get()) + 1);
        for (TCLine* t = FindNoteText(doc, kind, number); t && t->GetNoteNumber() == number; t = NextChainLine(t)) {
            auto* line = new TCLine(*t);
            auto nodes = std::make_unique<TCCharNodeArray>(10);
            if (const TCCharNodeArray* from = t->GetNodes())
                for (int k = 0; k < from->GetSize(); ++k) {
                    TCCharNode n = (*from)[k];
                    // A frame anchored in a note text stays with the original note.
                    if (n.IsObject())
                        n = MakeCharNode(32, n.attr, 0);
                    nodes->Add(n);
                }
            line->SetNodes(std::move(nodes));
            line->SetNoteNumber(uint16_t(entry));
            MarkLineRelayout(line);
            list->AddTail(line);
        }
    }
}

// Gives the frame's references of a kind (in its text, its cells and the frames anchored there,
// in text order) the numbers first, first + 1, ... of the texts put in for them, so that the
// renumbering finds each text by its reference.
void NumberFrameRefs(CZelDoc* doc, TCFrame* f, int flags, int& next, int depth = 0)
{
    if (!f || depth > 8)
        return;
    auto line = [&](TCLine* l) {
        TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            TCCharNode& n = (*nodes)[i];
            if (n.kind == 2 && n.flags == flags)
                n.value = (n.value & 0xFFFF0000u) | uint32_t(next++ & 0xFFFF);
            else if (n.IsObject())
                NumberFrameRefs(doc, doc->FindFrameById(int32_t(n.value), l), flags, next, depth + 1);
        }
    };
    auto lines = [&](TCFrame* holder) {
        TCLineList* list = holder ? holder->GetLineList() : nullptr;
        for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
            line(l);
    };
    if (f->m_type == TCFrame::kTable) {
        if (CTable* table = TableOfFrame(f))
            table->ForEachCell([&](TCTableCell* c) { lines(c->GetFrame()); });
    } else if (f->m_type == TCFrame::kGroup) {
        if (TCFrameList* members = f->GetGroupList())
            for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
                NumberFrameRefs(doc, m, flags, next, depth + 1);
    } else if (f->IsTextBearing()) {
        lines(f);
    }
}

} // namespace

TCMoveDragRecord& MoveDragRecord()
{
    static TCMoveDragRecord record;
    return record;
}

TCDragPreviewPoints& DragPreviewPoints()
{
    static TCDragPreviewPoints points;
    return points;
}

void TCZelOp::ClampMoveToPage(TCPage* page, int& dx, int& dy, int left, int top, int right, int bottom)
{
    if (!page)
        return;
    TRect p{0, 0, page->m_paper.m_width, page->m_paper.m_height};
    PageToDeviceRect(page, &p);
    // The far edges first: an outline larger than the page keeps its left and top edges on it,
    // whichever way it was dragged.
    if (right + dx > p.right)
        dx = p.right - right;
    if (left + dx < p.left)
        dx = p.left - left;
    if (bottom + dy > p.bottom)
        dy = p.bottom - bottom;
    if (top + dy < p.top)
        dy = p.top - top;
}

bool OffsetTableFrame(TCPage* page, TCFrame* table, int32_t dx, int32_t dy)
{
    if (!table || table->m_type != TCFrame::kTable || !table->PeekContent())
        return false;
    // The frame's own rectangle, then its cells (the table model moves only the cells).
    MoveRect(table, dx, dy);
    MoveTableToPage(page, table, dx, dy);
    return true;
}

void MoveGroupMembers(TCPage* page, TCFrame* group, int32_t dx, int32_t dy)
{
    TCFrameList* members = group ? group->GetGroupList() : nullptr;
    if (!members)
        return;
    group->SetPage(page, 0);
    std::vector<TCLinker*> moving;
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
        if (TCLinker* link = LinkerOf(m); link && !Locked(m)) {
            link->SetMovingFlag(1);
            moving.push_back(link);
        }
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m)) {
        if (m->m_type == TCFrame::kGroup) {
            MoveRect(m, dx, dy);
            MoveGroupMembers(page, m, dx, dy);
        } else if (m->m_type == TCFrame::kTable) {
            OffsetTableFrame(page, m, dx, dy);
        } else {
            MoveRect(m, dx, dy);
            if (m->m_type == TCFrame::kTextBox)
                FollowAttachedConnectors(group->GetDocument() ? group->GetDocument()->GetZelOp() : nullptr, m);
            if (m->IsTextBearing())
                OffsetFrameText(group->GetDocument(), m, dx, dy, 0);
        }
        m->SetPage(page, 0);
    }
    for (TCLinker* link : moving)
        link->SetMovingFlag(0);
}

void MoveFrameToPage(CZelDoc* doc, TCPage* page, TCFrame* frame, int32_t dx, int32_t dy, bool reroute)
{
    if (!doc || !page || !frame)
        return;
    if (frame->GetPage() != page)
        frame->SetPage(page, 7);
    TCFrame* owner = AnchorOwner(frame);
    if (owner && SticksOut(frame->m_rect, owner))
        InvalidateGrown(doc, page, frame->m_rect);
    if (frame->m_type == TCFrame::kTable) {
        // The cells move with the table's own move.
        OffsetTableFrame(page, frame, dx, dy);
    } else {
        if (frame->m_type == TCFrame::kTextBox && frame->GetGrapAtt())
            InvalidateFrameArea(doc, frame);
        MoveRect(frame, dx, dy);
        if (reroute && frame->m_type == TCFrame::kTextBox)
            FollowAttachedConnectors(doc->GetZelOp(), frame);
    }
    frame->UpdateRelativeOffset();
    switch (frame->m_type) {
    case TCFrame::kGroup:
        OffsetFrames(doc, page, frame->GetGroupList(), dx, dy);
        break;
    case TCFrame::kOleItem:
        if (auto* item = dynamic_cast<CZelCntrItem*>(frame->GetContent()))
            item->SetDocRect(frame->m_rect);
        break;
    default:
        if (frame->IsTextBearing())
            OffsetFrameText(doc, frame, dx, dy, 0);
        break;
    }
    if (owner && SticksOut(frame->m_rect, owner))
        InvalidateGrown(doc, page, frame->m_rect);
}

void OffsetFrames(CZelDoc* doc, TCPage* page, TCFrameList* list, int32_t dx, int32_t dy)
{
    if (!list || (!dx && !dy))
        return;
    // Connectors of the list go with it, not after the shapes they are attached to.
    std::vector<TCLinker*> moving;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (TCLinker* link = LinkerOf(f)) {
            link->SetMovingFlag(1);
            moving.push_back(link);
        }
    std::vector<std::pair<TCFrame*, TRect>> connectors;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        const TRect before = f->m_rect;
        MoveFrameToPage(doc, page, f, dx, dy, true);
        if (f->m_type == TCFrame::kConnector && f->m_rect == before)
            connectors.emplace_back(f, before);
    }
    // A connector its frames rerouted in place still goes with the list.
    for (auto& [f, before] : connectors)
        if (f->m_rect == before)
            MoveRect(f, dx, dy);
    for (TCLinker* link : moving)
        link->SetMovingFlag(0);
}

int PositionFrameAt(CZelDoc* doc, TCPage* page, TCFrame* frame, int32_t left, int32_t top, bool redraw)
{
    if (!doc || !page || !frame)
        return 0;
    const bool pageChanged = frame->GetPage() != page;
    if (pageChanged) {
        if (frame->IsFloating())
            doc->UpdateAllViews(nullptr);
        frame->SetPage(page, 7);
    }
    const int32_t dx = left - frame->m_rect.left, dy = top - frame->m_rect.top;
    if (!dx && !dy && !pageChanged && frame->m_type != TCFrame::kTable)
        return 0;
    // While the document anchors its frames anew, a floating frame stays where it stands: what
    // moved is its basis, so its offset from the basis takes the way back.
    if (doc->m_reanchorGuard && frame->IsFloating()) {
        frame->m_offsetX -= dx;
        frame->m_offsetY -= dy;
        return 1;
    }
    const bool repaint = redraw && !pageChanged && frame->IsFloating();
    if (repaint)
        InvalidateFrameArea(doc, frame);
    MoveFrameToPage(doc, page, frame, dx, dy, true);
    if (repaint)
        InvalidateFrameArea(doc, frame);
    return 1;
}

void ScaleGroupMembers(CZelDoc* doc, TCPage* page, TCFrame* group, const TRect& rect)
{
    TCFrameList* members = group ? group->GetGroupList() : nullptr;
    if (!members || rect.Width() == 0 || rect.Height() == 0)
        return;
    const TRect old = group->m_rect;
    group->SetFrameRect(rect, true);
    // An old side of no length has nothing to scale from: that axis stays as it is.
    const bool scaleX = old.Width() != 0, scaleY = old.Height() != 0;
    const float fx = scaleX ? float(rect.Width()) / float(old.Width()) : 1.0f;
    const float fy = scaleY ? float(rect.Height()) / float(old.Height()) : 1.0f;
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m)) {
        TRect r = m->m_rect;
        if (scaleX) {
            r.left = rect.left + int32_t(std::trunc((m->m_rect.left - old.left) * fx));
            r.right = rect.left + int32_t(std::trunc((m->m_rect.right - old.left) * fx));
        }
        if (scaleY) {
            r.top = rect.top + int32_t(std::trunc((m->m_rect.top - old.top) * fy));
            r.bottom = rect.top + int32_t(std::trunc((m->m_rect.bottom - old.top) * fy));
        }
        ResizeFrame(doc, page, m, r);
    }
}

void ResizeFrame(CZelDoc* doc, TCPage* page, TCFrame* frame, const TRect& rect)
{
    if (!doc || !page || !frame || (rect.Width() == 0 && rect.Height() == 0))
        return;
    switch (frame->m_type) {
    case TCFrame::kGroup:
        ScaleGroupMembers(doc, page, frame, rect);
        break;
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kFootnoteArea: case TCFrame::kHeader:
    case TCFrame::kFooter:
        frame->SetFrameRect(rect, true);
        ReflowFrame(doc, frame);
        break;
    case TCFrame::kLine: {
        auto* d = dynamic_cast<TCDrawObj*>(frame->GetContent());
        const std::vector<TPoint> pts = d ? d->GetPoints() : std::vector<TPoint>{};
        if (pts.size() < 2) {
            frame->SetFrameRect(rect, true);
            break;
        }
        const TPoint a = pts.front(), b = pts.back();
        const int32_t w = rect.Width(), h = rect.Height();
        TPoint s, e;
        if (a.y == b.y) {
            s = {a.x <= b.x ? 0 : w, 0};
            e = {a.x <= b.x ? w : 0, 0};
        } else if (a.x == b.x) {
            s = {0, a.y <= b.y ? 0 : h};
            e = {0, a.y <= b.y ? h : 0};
        } else {
            // The start keeps its corner side; the end takes the opposite corner.
            s = {a.x < b.x ? 0 : w, a.y < b.y ? 0 : h};
            e = {w - s.x, h - s.y};
        }
        const TRect r{rect.left + std::min(s.x, e.x), rect.top + std::min(s.y, e.y), rect.left + std::max(s.x, e.x),
                      rect.top + std::max(s.y, e.y)};
        frame->SetFrameRect(r, true);
        const TPoint origin{std::min(s.x, e.x), std::min(s.y, e.y)};
        d->SetAsLine({s.x - origin.x, s.y - origin.y}, {e.x - origin.x, e.y - origin.y});
        break;
    }
    case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse: case TCFrame::kPolygon:
    case TCFrame::kArc: case TCFrame::kPie: case TCFrame::kTextArt:
        frame->SetFrameRect(rect, true);
        if (auto* d = dynamic_cast<TCDrawObj*>(frame->GetContent()))
            d->ScaleToRect({0, 0, rect.Width(), rect.Height()}, false);
        break;
    case TCFrame::kHtmlShape: case 13: case TCFrame::kOleItem: case 17:
        frame->SetFrameRect(rect, true);
        if (auto* item = dynamic_cast<CZelCntrItem*>(frame->GetContent()))
            item->SetDocRect(frame->m_rect);
        break;
    case TCFrame::kTable:
        ScaleTableCells(frame, rect, 0, doc->GetTableManager());
        break;
    case TCFrame::kCellText:
        ModelShowErrorCode(1107);
        break;
    default:
        break;
    }
}

bool TakeOutFrameNotes(CZelDoc* doc, TCFrame* frame, TCFrameNotes& out)
{
    if (!doc || !frame || (!frame->IsTextBearing() && frame->m_type != TCFrame::kTable))
        return false;
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    CollectFrameReferenceNodes(doc, frame, &bookmarks, &notes, &objects);
    if (notes.GetSize() == 0)
        return false;
    out.footnotes = std::make_unique<TCLineList>();
    out.endnotes = std::make_unique<TCLineList>();
    uint32_t first = 0, last = 0;
    int firstEnd = 0;
    // The texts that stay close up behind the taken ones; their references follow them.
    ExtractNotesOfNodes(doc, &notes, first, last, firstEnd, out.footnotes.get(), out.endnotes.get());
    NumberFromOne(out.footnotes.get());
    NumberFromOne(out.endnotes.get());
    RenumberAllFootnotes(doc);
    RenumberAllEndnotes(doc);
    RebuildNotePages(doc);
    return true;
}

bool PutBackFrameNotes(CZelDoc* doc, TCFrame* frame, TCFrameNotes& notes)
{
    if (!doc || !frame || (!notes.footnotes && !notes.endnotes))
        return false;
    // Inserted as pasted texts: where the references before the frame's new place end.
    TCLine* at = FirstTextLine(frame);
    bool done = false;
    // Laid out again where they arrive.
    for (TCLineList* list : {notes.footnotes.get(), notes.endnotes.get()})
        for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
            MarkLineRelayout(l);
    if (at && notes.footnotes && notes.footnotes->GetFirst())
        if (const uint32_t first = InsertPastedFootnoteTexts(doc, at, 0, notes.footnotes.get())) {
            int next = int(first & 0xFFFF);
            NumberFrameRefs(doc, frame, kNoteKindFootnote, next);
            done = true;
        }
    if (at && notes.endnotes && notes.endnotes->GetFirst())
        if (int next = InsertPastedEndnoteTexts(doc, at, 0, notes.endnotes.get())) {
            NumberFrameRefs(doc, frame, kNoteKindEndnote, next);
            done = true;
        }
    // Texts that found no place go back by their numbers rather than being lost.
    if ((notes.footnotes && notes.footnotes->GetFirst()) || (notes.endnotes && notes.endnotes->GetFirst())) {
        RestoreNoteTexts(doc, at ? at : frame->m_anchorLine, notes.footnotes.get(), notes.endnotes.get());
        done = true;
    }
    notes = {};
    RenumberAllFootnotes(doc);
    RenumberAllEndnotes(doc);
    RebuildNotePages(doc);
    // The layout places the texts by the line that holds the frame.
    if (frame->m_anchorLine)
        MarkLineRelayout(frame->m_anchorLine);
    return done;
}

void MoveSelectedFrames(TCZelOp& op, fw::DC* dc, TCPage* dest, TCSelectionSet* selection, int dx, int dy)
{
    (void)dc;
    op.DeviceToDocXY(dx, dy);
    MoveSelectedFramesBy(op, dest, selection, dx, dy);
}

void MoveSelectedFramesBy(TCZelOp& op, TCPage* dest, TCSelectionSet* selection, int32_t dx, int32_t dy)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !dest || !selection || selection->IsEmpty())
        return;
    const std::vector<TCFrame*> frames = selection->GetFrames();
    TCLine* destFirst = dest->GetFirstLine();
    const bool reanchor = destFirst && int(frames.size()) <= kReanchorLimit;
    // Preparation: connectors that move with the selection are not pulled by the shapes they are
    // attached to; frames whose text references notes are known; a wrapping frame leaving for a
    // later page lets the text behind it flow back.
    std::vector<TCLinker*> moving;
    std::unordered_set<TCFrame*> carrying;
    bool carries = false;
    TCPage* reflowBehind = nullptr;
    for (TCFrame* f : frames) {
        if (Locked(f))
            continue;
        if (TCLinker* link = LinkerOf(f)) {
            link->SetMovingFlag(1);
            moving.push_back(link);
        }
        if ((f->m_type == TCFrame::kTextBox || f->m_type == TCFrame::kTable) && f->m_anchorLine &&
            FrameReferencesNotes(doc, f)) {
            carrying.insert(f);
            carries = true;
        }
        if (!reflowBehind && f->GetPage() && f->GetPage() != dest && FrameHasWrapSide(f) &&
            f->GetPage()->m_pageNumber < dest->m_pageNumber)
            reflowBehind = f->GetPage();
    }
    auto clearFlags = [&] {
        for (TCLinker* link : moving)
            link->SetMovingFlag(0);
    };
    // Note texts go with their references only onto a page whose text can hold them.
    if (carries && (!destFirst || destFirst->GetNoteNumber() != 0)) {
        clearFlags();
        return;
    }
    InvalidateSelectedFrames(doc, selection);
    TCTableManager* tables = doc->GetTableManager();
    if (tables)
        tables->m_fitQueue.clear();
    auto queueCellOf = [&](TCFrame* f) {
        TCFrame* owner = AnchorOwner(f);
        if (tables && owner && owner->m_type == TCFrame::kCellText && owner->m_tableCell)
            tables->QueueCellForFit(static_cast<TCTableCell*>(owner->m_tableCell), 0);
    };
    // The text behind flows back before the frames arrive: every anchor leaves, the page's text
    // is laid out without the frames, and the anchors of frames with notes go back where they
    // were in that text.
    std::unordered_set<TCFrame*> anchorsOut;
    if (reflowBehind) {
        bool body = false;
        std::vector<std::pair<TCFrame*, TCPositionKey>> keys;
        for (TCFrame* f : frames) {
            if (Locked(f) || !f->m_anchorLine)
                continue;
            TCFrame* owner = AnchorOwner(f);
            queueCellOf(f);
            body = body || (owner && owner->m_type == TCFrame::kBodyText);
            if (carrying.count(f)) {
                TCPositionKey key;
                if (key.Set(doc, owner, f->m_anchorLine, f->m_anchorIndex))
                    keys.emplace_back(f, key);
            }
            f->RemoveAnchor();
            anchorsOut.insert(f);
        }
        if (tables)
            tables->FitQueuedCells(0, 1);
        if (body)
            if (TCLine* first = reflowBehind->GetFirstLine()) {
                // The floating frames anchored in the text that flows back keep their places
                // (the layout only takes their offsets along) until the frames have arrived.
                const int32_t guard = std::exchange(doc->m_reanchorGuard, 1);
                ReflowLines(doc, first, reflowBehind->GetLastLine(), 1);
                doc->m_reanchorGuard = guard;
            }
        for (auto& [f, key] : keys) {
            TCLine* line = nullptr;
            int index = 0;
            if (key.Resolve(doc, line, index, true) && f->SetAnchor(line, index))
                anchorsOut.erase(f);
        }
    }
    bool anchorMoved = false;
    TCPage* notesFrom = nullptr;
    for (TCFrame* f : frames) {
        if (Locked(f))
            continue;
        TCPage* from = f->GetPage();
        const bool pageChanged = from != dest;
        if (f->m_anchorLine && !anchorsOut.count(f))
            queueCellOf(f);
        if (pageChanged) {
            if (!notesFrom && from && FrameHoldsReferences(doc, f))
                notesFrom = from;
            f->RemoveAnchor();
            f->SetPage(dest, 5);
        }
        switch (f->m_type) {
        case TCFrame::kGroup:
            MoveRect(f, dx, dy);
            MoveGroupMembers(dest, f, dx, dy);
            break;
        case TCFrame::kTextBox:
            MoveRect(f, dx, dy);
            FollowAttachedConnectors(&op, f);
            OffsetFrameText(doc, f, dx, dy, 0);
            break;
        case TCFrame::kTable:
            OffsetTableFrame(dest, f, dx, dy);
            break;
        case TCFrame::kConnector:
            MoveRect(f, dx, dy);
            RerouteToShapes(&op, f, selection);
            break;
        case TCFrame::kOleItem:
            MoveRect(f, dx, dy);
            if (auto* item = dynamic_cast<CZelCntrItem*>(f->GetContent()))
                item->SetDocRect(f->m_rect);
            break;
        default:
            MoveRect(f, dx, dy);
            if (f->IsTextBearing())
                OffsetFrameText(doc, f, dx, dy, 0);
            break;
        }
        const bool newAnchor = pageChanged || anchorsOut.count(f) ||
                               (reanchor && f->IsFloating() && f->m_anchorLine && AnchorPositionChanged(f));
        if (newAnchor) {
            f->RemoveAnchor();
            // The note texts leave with the old place and come in at the new one, numbered
            // there; the ones that stay close up.
            TCFrameNotes notes;
            const bool taken = carrying.count(f) && TakeOutFrameNotes(doc, f, notes);
            f->InsertAnchorAtCaret(1);
            if (taken)
                PutBackFrameNotes(doc, f, notes);
            anchorMoved = true;
        }
        f->UpdateRelativeOffset();
    }
    if (tables)
        tables->FitQueuedCells(1, 1);
    if (anchorMoved) {
        TCPageArray* pages = doc->GetBodyPages();
        if (notesFrom && pages && pages->IndexOf(notesFrom) >= 0) {
            // The text of both pages and all between changed: references, anchors, note areas.
            TCPage* low = notesFrom->m_pageNumber <= dest->m_pageNumber ? notesFrom : dest;
            TCPage* high = low == dest ? notesFrom : dest;
            if (TCLine* first = low->GetFirstLine()) {
                TCLine* last = high->GetLastLine();
                ReflowLines(doc, first, last, 1);
                ReflowAndRepaint(doc, first, last, kRepaintToFrameEnd, nullptr);
            }
            InvalidateSelectedFrames(doc, selection);
        } else {
            ReflowAroundSelectedFrames(doc, selection);
        }
    } else if (selection->HasWrapSideSet()) {
        ReflowAroundSelectedFrames(doc, selection);
    } else {
        InvalidateSelectedFrames(doc, selection);
    }
    clearFlags();
    doc->SetModifiedMark(true);
}

void CopySelectedFrames(TCZelOp& op, TCPage* dest, int dx, int dy)
{
    op.DeviceToDocXY(dx, dy);
    CopySelectedFramesBy(op, dest, dx, dy);
}

void CopySelectedFramesBy(TCZelOp& op, TCPage* dest, int32_t dx, int32_t dy)
{
    CZelDoc* doc = op.GetDocument();
    TCSelectionSet* selection = op.GetSelection();
    TCFrame* first = selection ? selection->GetFirstFrame() : nullptr;
    TCFrameList* list = first ? first->GetOwnerList() : nullptr;
    if (!doc || !dest || !list)
        return;
    list->RenumberZOrder();
    TCIdPairArray ids, links;
    // Each copy with the stacking number of the frame it was copied from.
    std::vector<std::pair<int32_t, TCFrame*>> made;
    TCLine* notesFrom = nullptr; // the earliest anchor line that received notes
    for (TCSelectionNode* n = selection->GetHead(); n; n = selection->GetNext(n)) {
        TCFrame* f = n->m_frame;
        if (!f)
            continue;
        TCFrame* lastBefore = list->GetLast();
        TCFrame* c = CopyFrameObject(doc, f, nullptr, &ids, &links);
        if (!c)
            continue;
        // Copies of frames anchored inside the copied one joined the list behind its old tail.
        for (TCFrame* extra = lastBefore ? list->GetNext(lastBefore) : list->GetFirst(); extra; extra = list->GetNext(extra))
            if (extra != c)
                made.emplace_back(f->m_zOrder, extra);
        if (c->GetOwnerList())
            c->GetOwnerList()->RemoveFrame(c);
        list->AddFrame(c, TCFrame::kNoZOrder);
        c->SetPage(dest, 5);
        MoveFrameToPage(doc, dest, c, dx, dy, true);
        c->InsertAnchorAtCaret(1);
        c->UpdateRelativeOffset();
        // The copy's note references get texts of their own, numbered where the copy stands.
        if ((c->IsTextBearing() || c->m_type == TCFrame::kTable) && FrameReferencesNotes(doc, c)) {
            TCFrameNotes notes;
            CopyReferencedNoteTexts(doc, c, notes);
            if (PutBackFrameNotes(doc, c, notes) && c->m_anchorLine)
                if (!notesFrom || !notesFrom->GetPage() ||
                    (c->m_anchorLine->GetPage() &&
                     c->m_anchorLine->GetPage()->m_pageNumber < notesFrom->GetPage()->m_pageNumber))
                    notesFrom = c->m_anchorLine;
        }
        made.emplace_back(f->m_zOrder, c);
        ids.emplace_back(f->m_id, c->m_id);
        f->m_flags &= ~TCFrame::kFlagSelected;
        c->m_flags |= TCFrame::kFlagSelected;
        n->m_frame = c;
    }
    // A connector copied with its frames joins the copies.
    std::unordered_map<int32_t, int32_t> newId;
    for (const auto& [from, to] : ids)
        newId.emplace(from, to);
    for (auto& [z, c] : made)
        if (TCLinker* link = LinkerOf(c)) {
            if (auto it = newId.find(link->m_startFrameId); link->m_startFrameId && it != newId.end())
                link->m_startFrameId = it->second;
            if (auto it = newId.find(link->m_endFrameId); link->m_endFrameId && it != newId.end())
                link->m_endFrameId = it->second;
        }
    // The copies go on top, in the order of the frames they were copied from.
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [z, c] : made)
        if (c->GetOwnerList() == list)
            list->RemoveFrame(c);
    for (auto& [z, c] : made)
        list->AddFrame(c, TCFrame::kNoZOrder);
    if (selection->HasWrapSideSet()) {
        RebuildRunAroundArray(dest);
        ReflowPageText(doc, dest);
    } else if (notesFrom) {
        ReflowLines(doc, notesFrom, nullptr, 1);
    }
    InvalidateSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
}

void TCZelOp::DropSelectedFrames(fw::DC* dc, int x, int y, uint32_t keys, bool recordUndo, bool usePreviewPoints)
{
    TCSelectionSet* selection = GetSelection();
    CZelDoc* doc = GetDocument();
    TCFrame* first = selection && !selection->IsEmpty() ? selection->GetFirstFrame() : nullptr;
    if (!doc || !first || !first->IsFloating())
        return;
    TCPage* source = first->GetPage();
    TCPage* dest = PageFromPoint(QPoint(x, y), true);
    if (!source || !dest)
        return;
    const int sourceNumber = source->m_pageNumber;
    QPoint press;
    TRect outline;
    if (usePreviewPoints) {
        int px = DragPreviewPoints().press.x, py = DragPreviewPoints().press.y;
        PageToDeviceXY(dest, px, py);
        press = QPoint(px, py);
        outline = DragPreviewPoints().outline;
        PageToDeviceRect(dest, &outline);
    } else {
        press = MoveDragRecord().press;
        outline = MoveDragRecord().outline;
        if (dest != source) {
            int px = press.x(), py = press.y();
            DeviceToPageXY(source, px, py);
            PageToDeviceXY(dest, px, py);
            press = QPoint(px, py);
            DeviceToPageRect(source, &outline);
            PageToDeviceRect(dest, &outline);
        }
    }
    int dx = x - press.x(), dy = y - press.y();
    ClampMoveToPage(dest, dx, dy, outline.left, outline.top, outline.right, outline.bottom);
    const std::vector<TCFrame*> before = selection->GetFrames();
    if (dc)
        DrawSelectionMarks(*this, dc, &before, false);
    int mx = dx, my = dy;
    DeviceToDocXY(mx, my);
    if (keys & winmsg::MK_CONTROL) {
        CopySelectedFrames(*this, dest, dx, dy);
        // The selection holds the copies now: their record undoes exactly them.
        TCUndoManager* undo = doc->m_undoManager;
        if (recordUndo && undo && undo->m_recording && !TCUndoManager::IsReplaying()) {
            undo->m_descriptionOverride = 1;
            undo->m_descriptionOverrideId = undo::kFrameCopyDescription;
            PushFrameRecord(*this, undo::kFramesCopied, undo->CreateCopyFramesRecord(this, selection));
            undo->m_descriptionOverride = 0;
            undo->m_descriptionOverrideId = 0;
        }
        MacroRecordCopyFrame(mx, my);
        return;
    }
    if (SelectionHasLockedFrame(selection) || SelectionHasLockedLinkEnd(doc, selection))
        return;
    InvalidateSelectedFrames(doc, selection);
    TCUndoRecord* record =
        recordUndo ? TCUndoManager::CreateMoveFramesRecord(doc, selection, source, dest, mx, my) : nullptr;
    const TRect firstBefore = first->m_rect;
    MoveSelectedFrames(*this, dc, dest, selection, dx, dy);
    // A move refused on the way (notes onto a page that cannot hold them) changed nothing.
    if (first->m_rect == firstBefore && first->GetPage() == source)
        delete record;
    else if (recordUndo)
        PushFrameRecord(*this, undo::kMoveFrames, record);
    TCPageArray* pages = doc->GetBodyPages();
    if (dest != source && pages && sourceNumber >= 1 && sourceNumber <= pages->GetSize())
        ReflowPageText(doc, source);
    MacroRecordMoveFrame(mx, my);
}

void InstallFrameOperations()
{
    ComposerServices().moveFrameTo = [](CZelDoc* doc, TCFrame* frame, int32_t x, int32_t y) {
        if (frame)
            PositionFrameAt(doc, frame->GetPage(), frame, x, y, true);
    };
    RangeCommandServices().flipSelection = [](TCZelOp& op, bool vertical) { FlipSelected(op, vertical); };
}
