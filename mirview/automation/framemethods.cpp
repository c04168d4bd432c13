// The frame placement and geometry methods: pictures, anchoring, sizing and locking of the
// selected frames, their rectangles and positioning bases, the caret position in twips, connector
// ends, and an outside change registered as one undo step. Distances in twips are turned into the
// view's device pixels before they reach the engine's mouse-like operations.
#include "automation/framemethods.h"

#include <cmath>
#include <cstring>

#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/charnode.h"
#include "editing/framealign.h"
#include "editing/framemove.h"
#include "editing/frameorder.h"
#include "editing/inputservices.h"
#include "editing/selectiondrop.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/cntritem.h"
#include "pictures/imgobj.h"
#include "table/cellrange.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// Only TextFrame2 writes this bit, setting or clearing it from its argument 6.
constexpr uint32_t kAutoResize = 0x1000; // option bit 4
// TextFrame2 sets or clears it from argument 7. ResizeSelection and ResizeFrame2 clear it on
// text-bearing frames, before they look at the lock.
constexpr uint32_t kAutoWidth = 0x2000;  // option bit 5
// A frame counts as inline when at least one bit of this mask is set, so making it float means
// clearing the whole mask.
constexpr uint32_t kInlineBits = TCFrame::kFlagPlacementMask;
// Inclusive limit for ResizeFrame2: 100 selected frames are still re-anchored, 101 are not.
constexpr int kMaxReanchoredFrames = 100;

bool IsInline(const TCFrame* f) { return (f->m_flags & kInlineBits) != 0; }
bool IsLocked(const TCFrame* f) { return (f->m_flags & TCFrame::kFlagLocked) != 0; }

// A null document or id 0 yields nullptr without a search. The local position takes the anchor
// result when the caller passes no place for it.
TCFrame* FindFrame(CZelDoc* doc, int32_t id, TCPosition* anchor = nullptr)
{
    TCPosition position;
    return doc && id ? FindDocumentFrameEx(doc, id, anchor ? *anchor : position, TCZelOp::kFullSearch) : nullptr;
}

// Returned by value, so callers loop over their own list of pointers even if the selection changes
// meanwhile. The frames themselves are not owned. No operation or no selection gives an empty
// list.
std::vector<TCFrame*> Selected(const Resolved& r)
{
    return r.op && r.op->GetSelection() ? r.op->GetSelection()->GetFrames() : std::vector<TCFrame*>{};
}

// Callers may give the corners in either order: {300, 50, 100, 20} becomes {100, 20, 300, 50}.
TRect Normalised(TRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The list must not be empty, since front() is read first; callers test for that beforehand.
TRect UnionOfRects(const std::vector<TCFrame*>& frames)
{
    TRect u = frames.front()->m_rect;
    for (TCFrame* f : frames) {
        u.left = std::min(u.left, f->m_rect.left);
        u.top = std::min(u.top, f->m_rect.top);
        u.right = std::max(u.right, f->m_rect.right);
        u.bottom = std::max(u.bottom, f->m_rect.bottom);
    }
    return u;
}

TRect Grown(TRect r, int32_t by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Every view of the document redraws the area (page twips) of the page.
void RedrawArea(CZelDoc* doc, TCPage* page, const TRect& area)
{
    (void)area;
    if (doc)
        doc->UpdateAllViews(nullptr, 0, {fw::HintKind::Page, page});
}

} // namespace

// Left and top are measured from the old left and top, right and bottom from the old right and
// bottom, so a frame touching an edge of the old area lands exactly on the new edge. With from {0,
// 0, 1000, 500}, to {100, 100, 2100, 600} and frame {250, 100, 750, 300}, left is 100 + 250 * 2 =
// 600, right is 2100 - 250 * 2 = 1600, and the vertical pair becomes 200 and 400.
TRect MapFrameRect(const TRect& frame, const TRect& from, const TRect& to)
{
    TRect r;
    // The products need 64 bits: 60000 * 60000 twips is 3,600,000,000, beyond a 32-bit int.
    const int64_t ow = from.Width(), oh = from.Height(), nw = to.Width(), nh = to.Height();
    // An area without width has no scale and would divide by zero; the result is then one twip
    // wide at a fixed place, whatever the target is.
    if (ow == 0) {
        r.left = 1;
        r.right = 2;
    } else {
        // Integer division drops the fraction toward zero. For a frame inside the area this widens
        // it: from width 3 to 10, an offset of 1 gives 3 from the left (10 / 3), and -1 gives -3
        // from the right.
        r.left = int32_t(to.left + (int64_t(frame.left) - from.left) * nw / ow);
        r.right = int32_t(to.right + (int64_t(frame.right) - from.right) * nw / ow);
    }
    if (oh == 0) {
        r.top = 1;
        r.bottom = 2;
    } else {
        r.top = int32_t(to.top + (int64_t(frame.top) - from.top) * nh / oh);
        r.bottom = int32_t(to.bottom + (int64_t(frame.bottom) - from.bottom) * nh / oh);
    }
    return r;
}

namespace {

// Declared ahead because it and AdaptContent call each other, which is how groups inside groups
// are resized.
void ResizeGroupMembers(CZelDoc* doc, TCFrame* group, const TRect& from, const TRect& to);

// After a frame took a new rectangle: its content follows it.
void AdaptContent(CZelDoc* doc, TCFrame* f, const TRect& before)
{
    // Call this only once m_rect holds the new rectangle, because the cases read it from the
    // frame. The old rectangle matters to groups alone, whose members are mapped from it.
    switch (f->m_type) {
    case TCFrame::kGroup:
        ResizeGroupMembers(doc, f, before, f->m_rect);
        break;
    case TCFrame::kTextBox:
        ReflowFrame(doc, f);
        break;
    case TCFrame::kTable:
        ScaleTableCells(f, f->m_rect, 0, doc ? doc->GetTableManager() : nullptr);
        break;
    case TCFrame::kOleItem:
        // A frame whose content is missing or of another class gives a null cast and is left
        // alone.
        if (auto* item = dynamic_cast<CZelCntrItem*>(f->GetContent()))
            item->SetDocRect(f->m_rect);
        break;
    default:
        // The range test relies on the type constants from kLine to kPie standing next to each
        // other in value; kTextArt lies outside and is tested by itself. The drawing is scaled to
        // a rectangle starting at 0,0: a frame {500, 300, 1500, 900} passes {0, 0, 1000, 600}.
        if ((f->m_type >= TCFrame::kLine && f->m_type <= TCFrame::kPie) || f->m_type == TCFrame::kTextArt)
            if (auto* d = dynamic_cast<TCDrawObj*>(f->GetContent()))
                d->ScaleToRect({0, 0, f->m_rect.Width(), f->m_rect.Height()}, false);
        break;
    }
}

// Members are mapped with the group's own old and new rectangles, so they keep their relative
// places. A group without a member list is skipped.
void ResizeGroupMembers(CZelDoc* doc, TCFrame* group, const TRect& from, const TRect& to)
{
    TCFrameList* members = group->GetGroupList();
    for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m)) {
        // Saved before SetFrameRect overwrites it: if the member is itself a group, this is the
        // area its own members are mapped from.
        const TRect before = m->m_rect;
        m->SetFrameRect(MapFrameRect(before, from, to), true);
        AdaptContent(doc, m, before);
    }
}

// The selected frames fitted into the rectangle; locked ones stay (text frames still lose their
// auto-width bit).
void ResizeSelection(const Resolved& r, TRect target)
{
    std::vector<TCFrame*> frames = Selected(r);
    // An empty selection must leave here, as UnionOfRects below needs at least one frame.
    if (frames.empty())
        return;
    target = Normalised(target);
    // Taken once, before the first frame changes, so that all frames are mapped from the same
    // area. Locked frames count in it too.
    const TRect old = UnionOfRects(frames);
    for (TCFrame* f : frames) {
        if (f->IsTextBearing())
            f->m_flags &= ~kAutoWidth;
        if (IsLocked(f))
            continue;
        const TRect before = f->m_rect;
        f->SetFrameRect(MapFrameRect(before, old, target), true);
        AdaptContent(r.doc, f, before);
    }
    ClearUndoHistory(r.doc, r.op);
}

// Arguments 1 to 4 are the rectangle the selection as a whole is fitted into. An empty selection
// changes no frame but still returns true; false means the id gave no operation or document.
QVariant ResizeFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc)
        return Bool(false);
    std::vector<TCFrame*> frames = Selected(r);
    const TRect before = frames.empty() ? TRect{} : UnionOfRects(frames);
    ResizeSelection(r, {I4(a, 1), I4(a, 2), I4(a, 3), I4(a, 4)});
    // Both the old and the new area are reported, since the selection may have left the place
    // where it was drawn.
    if (!frames.empty()) {
        const TRect after = UnionOfRects(frames);
        RedrawArea(r.doc, frames.front()->GetPage(), Grown(before, 100));
        RedrawArea(r.doc, frames.front()->GetPage(), Grown(after, 100));
    }
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Halves toward minus infinity.
int32_t Half(int32_t v) { return int32_t(std::floor(v / 2.0)); }

} // namespace

// The handle names the corner or side being pulled, and the opposite one stays put: 1 to 4 are
// top-left, top-right, bottom-right and bottom-left, 5 to 8 are top, right, bottom and left, and 0
// scales about the centre. Other values return the rectangle unchanged. With {100, 100, 300, 200},
// width 400, height 200 and handle 1, the result is {-100, 0, 300, 200}.
TRect ScaleAboutHandle(const TRect& r, int32_t w, int32_t h, int handle)
{
    TRect n = r;
    // Flooring keeps the centre consistent at negative coordinates: a sum of -3 gives -2, where
    // plain integer division would give -1.
    const int32_t cx = Half(r.left + r.right), cy = Half(r.top + r.bottom);
    auto keepLeft = [&] { n.right = r.left + w; };
    auto keepRight = [&] { n.left = r.right - w; };
    auto keepTop = [&] { n.bottom = r.top + h; };
    auto keepBottom = [&] { n.top = r.bottom - h; };
    switch (handle) {
    // Each side moves by half the size, so an odd size comes out one twip smaller: 101 becomes 50
    // on either side, 100 in all.
    case 0:
        n.left = cx - Half(w);
        n.right = cx + Half(w);
        n.top = cy - Half(h);
        n.bottom = cy + Half(h);
        break;
    case 1: keepRight(); keepBottom(); break;
    case 2: keepLeft(); keepBottom(); break;
    case 3: keepLeft(); keepTop(); break;
    case 4: keepRight(); keepTop(); break;
    // Side handles change one axis only; the other keeps its old extent even though both sizes are
    // passed in.
    case 5: keepBottom(); break;
    case 6: keepLeft(); break;
    case 7: keepTop(); break;
    case 8: keepRight(); break;
    default: break;
    }
    return n;
}

namespace {

// Each frame is scaled about its own handle, unlike ResizeFrame, which maps the selection as one
// area. The gaps between frames therefore do not scale with them.
QVariant ResizeFrame2(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc)
        return Bool(false);
    // The divisor comes before the multiplier on each axis: 100 and 150 give a factor of 1.5.
    const int32_t xDiv = I4(a, 1), xMul = I4(a, 2), yDiv = I4(a, 3), yMul = I4(a, 4);
    const int handle = I2(a, 5);
    // A zero divisor gives no size: refused before anything changes.
    if (xDiv == 0 || yDiv == 0)
        return Bool(false);
    const float fx = float(double(xMul) / double(xDiv));
    const float fy = float(double(yMul) / double(yDiv));
    std::vector<TCFrame*> frames = Selected(r);
    // Nothing selected counts as success, and the undo history is kept.
    if (frames.empty())
        return Bool(true);
    const TRect before = UnionOfRects(frames);
    TCPage* caretPage = r.op->GetCurrentPage(false);
    // Floating frames are anchored again only if the caret's page has a first frame with at least
    // one line to hold an anchor.
    const bool reanchor = frames.size() <= size_t(kMaxReanchoredFrames) && caretPage && caretPage->GetFirstFrame() &&
                          caretPage->GetFirstFrame()->GetFirstLine();
    for (TCFrame* f : frames) {
        if (f->IsTextBearing())
            f->m_flags &= ~kAutoWidth;
        if (IsLocked(f))
            continue;
        // Inline frames keep their anchor, as it is what places them in the line; only floating
        // ones are detached and anchored anew.
        const bool floating = !IsInline(f);
        if (floating)
            f->RemoveAnchor();
        const TRect old = f->m_rect;
        // The fraction is cut off, not rounded: 1001 twips times 1.5 gives 1501.
        const auto w = int32_t(float(old.Width()) * fx);
        const auto h = int32_t(float(old.Height()) * fy);
        const TRect n = ScaleAboutHandle(old, w, h, handle);
        // A table is handed its new rectangle through ScaleTableCells alone, with no SetFrameRect
        // before it; other frames take the rectangle first and then adapt their content.
        if (f->m_type == TCFrame::kTable)
            ScaleTableCells(f, n, 0, r.doc->GetTableManager());
        else {
            f->SetFrameRect(n, true);
            AdaptContent(r.doc, f, old);
        }
        if (floating && reanchor) {
            // The order matters: the relative offset depends on both the new anchor and the new
            // rectangle, so it is updated last.
            f->InsertAnchorAtCaret(0);
            f->UpdateRelativeOffset();
        }
    }
    // The first selected frame decides for the whole selection whether the text is reflowed around
    // that frame or over the caret's page.
    TCFrame* first = frames.front();
    if (IsInline(first))
        ReflowAroundFrame(r.doc, first, false);
    else if (caretPage)
        ReflowPageText(r.doc, caretPage);
    RedrawArea(r.doc, first->GetPage(), Grown(before, 100));
    RedrawArea(r.doc, first->GetPage(), Grown(UnionOfRects(frames), 100));
    if (r.doc->m_undoManager)
        r.doc->m_undoManager->Clear();
    return Bool(true);
}

// This only sets the lock, so repeating the call changes nothing more. A locked frame is skipped
// by the geometry part of ResizeFrame and ResizeFrame2.
QVariant LockFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    std::vector<TCFrame*> frames = Selected(r);
    if (frames.empty())
        return Bool(false);
    // Invalidated before and after the flag changes, so the screen is refreshed for both states.
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    for (TCFrame* f : frames)
        f->m_flags |= TCFrame::kFlagLocked;
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    r.doc->SetModifiedMark(true);
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Returns true whenever the frame is found, even if the code is out of range and its basis is left
// as it was.
QVariant SetORGType(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* f = FindFrame(r.doc, I4(a, 1));
    if (!f)
        return Bool(false);
    // The caller's numbering differs from the stored one: code 0 is stored as 3, code 2 as 0, and
    // only 1 and 4 stay the same.
    static constexpr int kBasisOfCode[] = {3, 1, 0, 2, 4};
    const int code = I2(a, 2);
    if (code >= 0 && code <= 4)
        f->m_basis = uint8_t(kBasisOfCode[code]);
    return Bool(true);
}

QVariant GetFrameRect(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    const int32_t id = I4(a, 1);
    if (!r.doc || id == 0)
        return Bool(false);
    // Cleared before the search, so an unknown id leaves four zeros. With id 0 or no document the
    // method has already returned and the caller's values stay.
    for (int i = 2; i <= 5; ++i)
        Out(a, i, 0);
    TCFrame* f = FindFrame(r.doc, id);
    if (!f)
        return Bool(false);
    Out(a, 2, f->m_rect.left);
    Out(a, 3, f->m_rect.top);
    Out(a, 4, f->m_rect.right);
    Out(a, 5, f->m_rect.bottom);
    return Bool(true);
}

// Returns the type of the frame holding the caret's line. 0 stands for no usable answer: no caret,
// a mode other than text or block, or a line without a frame.
QVariant GetCurrentCaretFrameType(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.caret || (r.caret->m_mode != TCCaret::kText && r.caret->m_mode != TCCaret::kBlock) || !r.caret->m_line)
        return Short(0);
    TCFrame* f = r.caret->m_line->GetFrame();
    return Short(f ? f->m_type : 0);
}

QVariant GetCaretPosition(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.caret)
        return Bool(false);
    if (r.caret->m_mode == TCCaret::kNone || !r.caret->m_line)
        return Bool(true); // no caret: the caller's values stay
    TCLine* line = r.caret->m_line;
    TCFrame* f = line->GetFrame();
    if (!f)
        return Bool(true);
    Out(a, 1, f->m_rect.left + GetCharOffsetInLine(r.doc, line, r.caret->m_index));
    // The line's Y is taken as its lower edge, so ascent and descent are subtracted to reach its
    // top. Frame top 1000, Y 600, ascent 200 and descent 50 give 1350.
    Out(a, 2, f->m_rect.top + line->GetY() - line->GetAscent() - line->GetDescent());
    return Bool(true);
}

// Arguments 1 and 2 are both input and output: they bring in the client point and are overwritten
// with the page position.
QVariant ClientToTwips(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.view || !r.op)
        return Bool(false);
    // Two steps in fixed order: the view turns the client point into a document point, then the
    // operation turns that into twips on its current page.
    QPoint p(I4(a, 1), I4(a, 2));
    r.view->ClientToDocPoint(&p);
    int x = p.x(), y = p.y();
    r.op->DeviceToPageXY(r.op->GetCurrentPage(false), x, y);
    Out(a, 1, x);
    Out(a, 2, y);
    return Bool(true);
}

QVariant LinkWithFrames(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* connector = FindFrame(r.doc, I4(a, 1));
    TCFrame* other = FindFrame(r.doc, I4(a, 3));
    // The first id must name a frame whose content is a connector; other content gives a null cast
    // and the method returns false.
    auto* linker = connector ? dynamic_cast<TCLinker*>(connector->GetContent()) : nullptr;
    if (!linker || !other)
        return Bool(false);
    // 0 is the first end; all other values mean the second.
    const int which = I4(a, 2) == 0 ? 0 : 1;
    // Wrapped into 0 to 3. The added 4 is needed because the remainder keeps the sign in C++: -1
    // becomes 3, and 5 becomes 1.
    const int site = ((I4(a, 4) % 4) + 4) % 4;
    // A refused attachment returns before the undo history is cleared.
    if (!linker->AttachEnd(*other, site, *connector, which))
        return Bool(false);
    InvalidateFrameArea(r.doc, connector);
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Selects the frame alone and deletes it without undo: both undo stacks are emptied.
QVariant DeleteFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* frame = FindFrame(r.doc, I4(a, 1));
    TCSelectionSet* selection = r.op ? r.op->GetSelection() : nullptr;
    // The deletion is reached through a service pointer that may be unset; it is tested before the
    // selection is touched.
    if (!frame || !selection || !InputServices().deleteSelectedFrames)
        return Bool(false);
    // The service works on the selection, so other selected frames must be dropped first or they
    // would be deleted too.
    selection->RemoveAll(false);
    selection->AddTail(frame);
    InputServices().deleteSelectedFrames(*r.op, 0);
    // Success is read from a new search by id. The old frame pointer must not be used here, as the
    // frame may be gone.
    return Bool(FindFrame(r.doc, I4(a, 1)) == nullptr);
}

// Methods that only check the id.
QVariant IdOnly(TC_IF&, QVariantList& a) { return Bool(Resolve(I4(a, 0)).op != nullptr); }

// Embedded objects of the first object format cannot be converted here: the conversion fails.
QVariant Ole1Stream2Frame(TC_IF&, QVariantList& a) { return Long(Resolve(I4(a, 0)).op ? -1 : 0); }

// Returns the id of the new picture, or 0 when the id, path, caret mode or insertion fails.
QVariant Image(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    const bool atCaret = a.at(1).toInt() != 0;
    const QString path = Str(a, 2);
    const TRect rect{I4(a, 3), I4(a, 4), I4(a, 5), I4(a, 6)};
    const int sizeMode = I2(a, 7);
    if (!r.op || path.isEmpty())
        return Long(0);
    bool useRect = true;
    if (atCaret) {
        if (!r.caret || (r.caret->m_mode != TCCaret::kText && r.caret->m_mode != TCCaret::kObjects))
            return Long(0);
        // At the caret, four zeros mean that no rectangle was given, and the picture is inserted
        // without one.
        useRect = rect.left || rect.top || rect.right || rect.bottom;
    } else {
        // A picture not bound to the caret is placed in object mode, so text mode is left first.
        r.view->SetArrowMode();
    }
    // Size mode 2: the picture's own size at the rectangle's top-left corner.
    const bool ownSize = sizeMode == 2;
    // The rectangle is passed on only when it sets the size. With size mode 2 the picture is
    // inserted without it and moved afterwards.
    TCImgObj* picture = r.op->InsertPictureFromFile(path, useRect && !ownSize ? &rect : nullptr, useRect && !ownSize);
    if (picture && useRect && ownSize) {
        // Normalised so that reversed corners still give the top-left one. A picture inserted at
        // 300,300 for a rectangle starting at 1000,500 moves by 700,200; its relative offset must
        // then follow.
        const TRect norm = Normalised(rect);
        picture->OffsetBy(norm.left - picture->m_rect.left, norm.top - picture->m_rect.top);
        picture->UpdateRelativeOffset();
    }
    return Long(picture ? picture->m_id : 0);
}

// ---- moving, copying, order, groups and alignment of the selection ----

// The page of the caret, else of the first selected frame.
TCPage* CaretPage(const Resolved& r)
{
    // A caret whose frame has no page falls through to the selection instead of giving null.
    if (r.caret && r.caret->m_line && r.caret->m_line->GetFrame())
        if (TCPage* page = r.caret->m_line->GetFrame()->GetPage())
            return page;
    TCFrame* first = r.op ? r.op->GetSelection()->GetFirstFrame() : nullptr;
    return first ? first->GetPage() : nullptr;
}

// Arguments 1 and 2 are distances to move by, not a target. Without a page or selection it returns
// true and keeps the undo history.
QVariant MoveFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    TCPage* page = CaretPage(r);
    if (!page || r.op->GetSelection()->IsEmpty())
        return Bool(true);
    // The area is invalidated at the old place here and again after the move at the new place.
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    MoveSelectedFramesBy(*r.op, page, r.op->GetSelection(), I4(a, 1), I4(a, 2));
    InvalidateSelectedFrames(r.doc, r.op->GetSelection());
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// An inline frame leaves its line and floats where it stood, anchored at the text under its
// top-left corner (a floating frame without an anchor would be taken for an orphan).
void MakeInlineFrameFloat(const Resolved& r, TCFrame* frame, TCLine* line)
{
    // The caller must have checked that the caret exists. The old anchor goes before the placement
    // bits and before a new anchor is tried, so the frame is never anchored twice.
    frame->RemoveAnchor();
    frame->m_flags &= ~kInlineBits;
    r.caret->m_mode = TCCaret::kNone;
    // If no anchor can be set that way, the start of the paragraph takes it, so the frame is not
    // left without one.
    if (!frame->InsertAnchorAtCaret(1))
        frame->SetAnchor(line->GetParagraphFirstLine(), 0);
    frame->UpdateRelativeOffset();
    // The page's wrap data must be rebuilt before the reflow below, which breaks the lines around
    // the frame in its new floating state.
    if (FrameHasWrapSide(frame) && frame->GetPage())
        RebuildRunAroundArray(frame->GetPage());
    ReflowLines(r.doc, line->GetParagraphFirstLine(), nullptr, 0);
}

// Unlike MoveFrame, this takes a frame id and the target position of its top-left corner. Other
// frames still selected move along by the same distance.
QVariant MoveFrameXY(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* f = r.op ? FindFrame(r.doc, I4(a, 1)) : nullptr;
    if (!f || !f->GetPage())
        return Bool(false);
    // A frame in the text's line floats first, from its anchor.
    if (IsInline(f)) {
        TCLine* line = f->m_anchorLine;
        if (!r.caret || !line || line->GetCharCount() == 0)
            return Bool(false);
        // The index is held to the last character: anchor index 12 in a line of 10 becomes 9. An
        // empty line was refused above, as it would give -1.
        r.caret->SetPosition(line, std::min<int>(f->m_anchorIndex, line->GetCharCount() - 1), TCCaret::kObjects);
        InvalidateFrameArea(r.doc, f);
        MakeInlineFrameFloat(r, f, line);
    }
    // Leaving text mode deselects; frames already selected in object mode stay selected.
    if (r.op->m_mouseMode != 0)
        r.view->SetArrowMode();
    TCSelectionSet* sel = r.op->GetSelection();
    // Added only if not yet selected, so the frame is not moved twice.
    if (!sel->FindNode(f))
        sel->AddTail(f);
    // The distance is worked out only now, after a possible change from inline to floating. From
    // left 1000 to target 1500, the whole selection moves by 500.
    MoveSelectedFramesBy(*r.op, f->GetPage(), sel, I4(a, 2) - f->m_rect.left, I4(a, 3) - f->m_rect.top);
    // The move record of undo is not built: the history goes.
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Arguments 1 and 2 are the distance from each original to its copy. As in MoveFrame, having
// nothing to copy returns true.
QVariant CopyFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    TCPage* page = CaretPage(r);
    if (!page || r.op->GetSelection()->IsEmpty())
        return Bool(true);
    CopySelectedFramesBy(*r.op, page, I4(a, 1), I4(a, 2));
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Three results: 0 for an unknown id, -1 when grouping is refused, otherwise the id of the first
// frame selected after the grouping.
QVariant Group(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Long(0);
    if (!GroupFrames(*r.op))
        return Long(-1);
    ClearUndoHistory(r.doc, r.op);
    TCFrame* first = r.op->GetSelection()->GetFirstFrame();
    return Long(first ? first->m_id : -1);
}

// The operation is a template argument, so each order method in the table becomes a plain function
// with the common signature.
template <void (*Operation)(TCZelOp&)>
QVariant OrderMethod(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    Operation(*r.op);
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// Gives UngroupFrames the exact signature the template asks for.
void UngroupSelection(TCZelOp& op) { UngroupFrames(op); }

// 1 left/top, 2 centres, 3 right/bottom, 4 even spacing; anything else leaves that axis.
QVariant FramePosAlign(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    // Slot 0 is filler, so the caller's 1 to 4 index the table directly.
    static constexpr uint32_t kHorizontal[] = {0, framealign::kLeft, framealign::kCentre, framealign::kRight,
                                               framealign::kDistributeH};
    static constexpr uint32_t kVertical[] = {0, framealign::kTop, framealign::kMiddle, framealign::kBottom,
                                             framealign::kDistributeV};
    const int h = I2(a, 1), v = I2(a, 2);
    // The two axes are independent and joined by OR: 1 and 3 give kLeft with kBottom, while 7 and
    // 3 give kBottom alone.
    const uint32_t code = (h >= 1 && h <= 4 ? kHorizontal[h] : 0) | (v >= 1 && v <= 4 ? kVertical[v] : 0);
    AlignFramePositions(*r.op, r.op->GetSelection(), code);
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

QVariant FrameSizeAlign(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    // Modes outside 1 to 3 become 0. The arguments alternate: 1 and 3 are the modes, 2 and 4 the
    // sizes belonging to them.
    auto mode = [](int m) { return m >= 1 && m <= 3 ? m : 0; };
    TCFrameSizeParams p{mode(I2(a, 1)), mode(I2(a, 3)), I4(a, 2), I4(a, 4)};
    AlignFrameSizes(*r.op, r.op->GetSelection(), &p);
    ClearUndoHistory(r.doc, r.op);
    return Bool(true);
}

// A floating text box on the caret's page, the caret in it, selected alone.
int32_t FloatingTextFrame(const Resolved& r, const QVariantList& a, int first, bool select)
{
    // The page comes from the caret alone; unlike CaretPage, a selection does not stand in for it.
    TCPage* page = r.op && r.caret && r.caret->m_line && r.caret->m_line->GetFrame()
                       ? r.caret->m_line->GetFrame()->GetPage() : nullptr;
    if (!page)
        return -1;
    // The parameter first is the index of the rectangle's left edge, 1 for TextFrame and 2 for
    // TextFrame2. The two option flags follow the four coordinates.
    const TRect rect = Normalised({I4(a, first), I4(a, first + 1), I4(a, first + 2), I4(a, first + 3)});
    // A copy, because creating the box may change the selection.
    const std::vector<TCFrame*> before = r.op->GetSelection()->GetFrames();
    TCFrame* box = CreateFrameObject(*r.op, page, rect, uint8_t(I2(a, first + 4) ? 1 : 0),
                                     uint8_t(I2(a, first + 5) ? 1 : 0), TCFrame::kNoZOrder, 0xFF);
    if (!box)
        return -1;
    // Without the select option the former selection is put back, but only if the creation left it
    // empty; otherwise frames could be added twice.
    if (!select && r.op->GetSelection()->IsEmpty())
        for (TCFrame* f : before)
            r.op->GetSelection()->AddTail(f);
    if (select) {
        r.view->SetArrowMode();
        r.op->GetSelection()->RemoveAll(false);
        r.op->GetSelection()->AddTail(box);
    }
    ClearUndoHistory(r.doc, r.op);
    return box->m_id;
}

// 0 means the id is unknown, -1 that no box could be made; other results are the new frame's id.
QVariant TextFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    return Long(r.op ? FloatingTextFrame(r, a, 1, true) : 0);
}

// TextFrame2: a text box placed in the text at the caret as a character, or floating as TextFrame
// makes it without the change of mode and selection.
QVariant TextFrame2(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc)
        return Long(0);
    if (a.at(1).toInt() == 0)
        return Long(FloatingTextFrame(r, a, 2, false));
    TCLine* line = r.caret ? r.caret->m_line : nullptr;
    const int index = r.caret ? r.caret->m_index : 0;
    // An object caret stands on a character, so that character must exist too: index 4 needs 5
    // characters in object mode but only 4 in text mode.
    const int needed = index + (r.caret && r.caret->m_mode == TCCaret::kObjects ? 1 : 0);
    TCPage* page = line && line->GetFrame() ? line->GetFrame()->GetPage() : nullptr;
    if (!page || line->GetCharCount() < needed)
        return Long(-1);
    TCFrame* box = CreateTextBoxFrame(r.doc, page, Normalised({I4(a, 2), I4(a, 3), I4(a, 4), I4(a, 5)}));
    if (!box)
        return Long(-1);
    // Both option bits are set or cleared explicitly, so the result does not depend on what
    // CreateTextBoxFrame left in them.
    box->m_flags = I2(a, 6) ? box->m_flags | kAutoResize : box->m_flags & ~kAutoResize;
    box->m_flags = I2(a, 7) ? box->m_flags | kAutoWidth : box->m_flags & ~kAutoWidth;
    if (!r.op->InsertFrameAnchor(line, index, box, false, 0, TCFrame::kNoZOrder))
        return Long(-1);
    r.view->SetTextMode(0);
    ReflowLines(r.doc, line->GetParagraphFirstLine(), nullptr, 0);
    // Done after the change of mode and the reflow, so the caret ends up inside the new box. If
    // the box has no line, the caret is not moved.
    if (TCLine* first = box->GetFirstLine())
        r.caret->SetPosition(first, 0, TCCaret::kText);
    return Long(box->m_id);
}

// AnchorFrame with anchor TRUE: the selected frame goes into the text at a line and column.
bool AnchorIntoText(const Resolved& r, TCFrame* frame, int32_t id, int32_t lineNo, int column, bool textMode)
{
    TCLine* line = nullptr;
    int index = 0;
    // Three ways to name the place: all three values -1 take the text under the frame's top-left
    // corner, id -1 alone takes the first body frame found, and another id names the frame whose
    // lines are counted.
    if (id == -1 && lineNo == -1 && column == -1) {
        TCPage* page = frame->GetPage();
        const TPoint corner{frame->m_rect.left, frame->m_rect.top};
        TCFrame* under = r.op->HitTestFrames(page, frame, corner, false, false);
        if (!under)
            return false;
        // The frame test works in page twips but the text test takes device pixels, so the corner
        // is converted in between.
        int x = corner.x, y = corner.y;
        r.op->PageToDeviceXY(page, x, y);
        TCPosition at;
        if (!r.op->HitTestText(under, QPoint(x, y), at, 0, nullptr, false, false, true, false) || !at.GetLine())
            return false;
        line = at.GetLine();
        index = at.GetIndex();
    } else {
        TCFrame* text = nullptr;
        if (id == -1) {
            TCPageArray* pages = r.doc->GetBodyPages();
            // Pages without a first frame are passed over until one is found.
            for (int i = 0; pages && i < pages->GetSize() && !text; ++i)
                text = pages->GetAt(i)->GetFirstFrame();
        } else {
            if (lineNo < 1 || column < 1)
                return false;
            text = FindFrame(r.doc, id);
        }
        TCLine* l = text ? text->GetFirstLine() : nullptr;
        TCLine* last = text ? text->GetLastLine() : nullptr;
        for (int n = 1; l && n < lineNo; ++n)
            l = l == last ? nullptr : l->GetNextRaw();
        // The line number is tested again because the id -1 branch skips the earlier test, and 0
        // would otherwise pass as the first line.
        if (!l || lineNo < 1)
            return false;
        line = l;
        // Columns count from 1 and are held inside the line: column 20 in a line of 8 characters
        // gives index 7. The inner max keeps the upper bound at 0 for an empty line.
        index = std::clamp(column - 1, 0, std::max(0, line->GetCharCount() - 1));
    }
    // The frame is taken from its old place only once the target is known, so the refusals above
    // leave it where it was.
    frame->RemoveAnchor();
    if (TCFrameList* list = frame->GetOwnerList())
        list->RemoveFrame(frame);
    // The returned line is the one used from here on, since it need not be the line passed in.
    TCLine* at = r.op->InsertFrameAnchor(line, index, frame, false, 0, TCFrame::kNoZOrder);
    if (!at)
        return false;
    // The caret first stands on the anchor as an object; in text mode it is then set one index
    // further, behind the frame.
    r.caret->SetPosition(at, frame->m_anchorIndex, TCCaret::kObjects);
    if (textMode) {
        r.view->SetTextMode(0);
        r.caret->SetPosition(at, frame->m_anchorIndex + 1, TCCaret::kText);
    }
    if (FrameHasWrapSide(frame) && frame->GetPage())
        RebuildRunAroundArray(frame->GetPage());
    ReflowAroundFrame(r.doc, frame, false);
    // A table that now stands beside a piece of itself is not kept selected.
    if (frame->m_type == TCFrame::kTable)
        DropSplitTableSelection(r.doc);
    return true;
}

// Argument 4 chooses the direction: non-zero puts the frame into the text, zero lets it float.
// Exactly one frame must be selected.
QVariant AnchorFrame(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    std::vector<TCFrame*> frames = Selected(r);
    if (frames.size() != 1 || !r.caret)
        return Bool(false);
    TCFrame* frame = frames.front();
    // Cell text frames, frames with record information and frames without a page are refused in
    // both directions.
    if (frame->m_type == TCFrame::kCellText || frame->GetRecordInfo() || !frame->GetPage())
        return Bool(false);
    InvalidateFrameArea(r.doc, frame);
    if (a.at(4).toInt() != 0)
        return Bool(AnchorIntoText(r, frame, I4(a, 1), I4(a, 2), I2(a, 3), a.at(5).toInt() != 0));
    // Anchor FALSE: an inline frame under a selected-object caret floats.
    if (!IsInline(frame) || r.caret->m_mode != TCCaret::kObjects || !r.caret->m_line)
        return Bool(false);
    MakeInlineFrameFloat(r, frame, r.caret->m_line);
    return Bool(true);
}

// RtfUndo's outside change as one step: the frames the first block names and the text from the
// key in the second block to the caret.
QVariant RtfUndo(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCUndoManager* undo = r.doc ? r.doc->m_undoManager : nullptr;
    if (!r.op || !undo)
        return Bool(false);
    undo->m_recording = undo::kRecording;
    const QByteArray frames = a.at(1).toByteArray();
    const QByteArray start = a.at(2).toByteArray();
    const int count = I2(a, 3);
    auto record = std::make_unique<TCUndoTextAndFramesRecord>();
    // Only whole ids inside the block are read.
    if (!frames.isEmpty() && count > 0 && qsizetype(count) * 4 <= frames.size()) {
        TCSelectionSet chosen;
        for (int i = 0; i < count; ++i) {
            // Copied byte by byte, as the block promises no alignment for a 32-bit read. Each id
            // takes four bytes in the machine's order, so three ids need at least 12. Ids that
            // name no frame are skipped.
            int32_t id = 0;
            std::memcpy(&id, frames.constData() + 4 * i, 4);
            if (TCFrame* f = FindFrame(r.doc, id))
                chosen.AddTail(f);
        }
        if (!chosen.IsEmpty())
            if (TCUndoRecord* state = undo->CreateSelectedFramesStateRecord(r.op, &chosen))
                record->m_frames.reset(static_cast<TCUndoInsertedFramesRecord*>(state));
        chosen.DeleteAllNodes();
    }
    // The key takes 20 bytes: two single bytes, a 16-bit value and four 32-bit values, the last
    // from offset 16. If it is shorter the change cannot be recorded, and the history is emptied.
    if (start.size() < 20) {
        undo->Clear();
        return Bool(false);
    }
    auto u8 = [&](int o) { return uint8_t(start[o]); };
    auto i32 = [&](int o) {
        int32_t v = 0;
        std::memcpy(&v, start.constData() + o, 4);
        return v;
    };
    auto text = std::make_unique<TCUndoTextRangeRecord>();
    // The 16-bit value is stored low byte first: 0x34 followed by 0x12 gives 0x1234.
    text->m_startKey.Init(u8(0), u8(1), uint16_t(u8(2) | u8(3) << 8), i32(4), i32(8), i32(12), i32(16));
    TCCaret* caret = r.caret;
    // The caret must stand at the end of the changed text when this is called, because the end key
    // is taken from it.
    if (!caret || !caret->m_line || !text->m_endKey.Set(r.doc, caret->m_line->GetFrame(), caret->m_line, caret->m_index))
        return Bool(false);
    record->m_text = std::move(text);
    // PushAction is given a pointer of the base record type, so ownership is moved into one first.
    // Only a result of 1 counts as success.
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    return Bool(undo->PushAction(undo::kTextAndFrames, pushed) == 1);
}

// Pairs each callable name with its handler. Names sharing IdOnly return true for a known id and
// change nothing.
const TCFamilyMethod kMethods[] = {
    {"Image", &Image},
    {"TextFrame", &TextFrame},
    {"TextFrame2", &TextFrame2},
    {"MoveFrame", &MoveFrame},
    {"MoveFrameXY", &MoveFrameXY},
    {"CopyFrame", &CopyFrame},
    {"DeleteFrame", &DeleteFrame},
    {"Group", &Group},
    {"UnGroup", &OrderMethod<UngroupSelection>},
    {"ToFront", &OrderMethod<BringToFront>},
    {"ToBack", &OrderMethod<SendToBack>},
    {"Forward", &OrderMethod<BringForward>},
    {"Backward", &OrderMethod<SendBackward>},
    {"FramePosAlign", &FramePosAlign},
    {"FrameSizeAlign", &FrameSizeAlign},
    {"AnchorFrame", &AnchorFrame},
    {"ResizeFrame", &ResizeFrame},
    {"ResizeFrame2", &ResizeFrame2},
    {"LockFrame", &LockFrame},
    {"SetORGType", &SetORGType},
    {"GetFrameRect", &GetFrameRect},
    {"GetCurrentCaretFrameType", &GetCurrentCaretFrameType},
    {"GetCaretPosition", &GetCaretPosition},
    {"ClientToTwips", &ClientToTwips},
    {"LinkWithFrames", &LinkWithFrames},
    {"Ole1Stream2Frame", &Ole1Stream2Frame},
    {"RtfUndo", &RtfUndo},
    {"RunAroundLeftMargin", &IdOnly},
    {"RunAroundTopMargin", &IdOnly},
    {"RunAroundRightMargin", &IdOnly},
    {"RunAroundBottomMargin", &IdOnly},
    {"AnchorType", &IdOnly},
    {"RunAroundMargin", &IdOnly},
};

} // namespace

// The span points at a constant static table, so it stays valid for the whole run and needs no
// copy.
std::span<const TCFamilyMethod> FramePlacementFamilyMethods() { return kMethods; }
