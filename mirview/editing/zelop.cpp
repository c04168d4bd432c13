/*
 * Keeps the working state of an operation object: its document, view, caret and selection, its
 * zoom, scroll and resolution, and the page positions that are stored with it. Reset fills in the
 * starting values, Attach or CopyFrom supplies the borrowed document pointers, and SetView enters
 * the object in a static list shared by the whole program. Questions about a document's visible
 * pages or its first view are answered by walking that list, so an object must leave it before it
 * dies. The rest places frames, reads pen settings from the selection, supplies the callbacks for
 * repainting a selection, and lays out text frames during a document walk.
 */
#include "editing/zelop.h"

#include <algorithm>
#include <utility>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/viewinterface.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "tableedit/tablemanager.h"
#include "view/frametext.h"
#include "view/frameupkeep.h"

namespace {

// Applied to the option bits just after they are read from an archive; while it is null the stored
// bits stand as they are.
TCZelOp::UserOptionsFilter g_userOptions = nullptr;

// Options read here (settings-file offsets).
constexpr size_t kOptZoom = 602;

// The operation objects that have a view, for the visible page range of a document.
std::vector<TCZelOp*>& ViewedObjects()
{
    // Built on the first call, so it is ready whenever the first view is bound. The pointers are
    // not owned, and their order is the order of binding, on which GetFirstViewEngine depends.
    static std::vector<TCZelOp*> objects;
    return objects;
}

// The graphic attributes of a frame: text frames carry them directly, drawing objects are them.
const TCGrapAtt* GraphicOf(TCFrame* frame)
{
    switch (frame->m_type) {
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kOtherText: case TCFrame::kCellText:
    case TCFrame::kFootnoteArea: case TCFrame::kHeader: case TCFrame::kFooter:
        return frame->GetGrapAtt();
    case TCFrame::kLine: case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse:
    case TCFrame::kPolygon: case TCFrame::kArc: case TCFrame::kPie: case TCFrame::kConnector: case TCFrame::kTextArt:
        // The cast also yields null when the content is missing or is no graphic attribute, so
        // callers have to test the result for every frame type.
        return dynamic_cast<const TCGrapAtt*>(frame->GetContent());
    default:
        return nullptr;
    }
}

} // namespace

// ---- TCVectorArray ----

TPoint TCVectorArray::GetPagePosition(int pageNumber) const
{
    // Page numbers count from 1. A number outside the array gives a default point instead of an
    // error.
    if (pageNumber < 1 || size_t(pageNumber) > m_entries.size())
        return {};
    return m_entries[size_t(pageNumber) - 1];
}

void TCVectorArray::SetPagePosition(int pageNumber, TPoint position)
{
    // An unknown page is ignored and the array does not grow here, so it must already have its
    // size before positions are set.
    if (pageNumber >= 1 && size_t(pageNumber) <= m_entries.size())
        m_entries[size_t(pageNumber) - 1] = position;
}

void TCVectorArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The fixed part holds only the count; the pairs go in the tail at 8 bytes a page. Page 3
        // (i = 2) has its x at byte 16 and its y at byte 20.
        fw::RecordBuffer r(kFixedSize);
        r.U32(0, uint32_t(m_entries.size()));
        fw::RecordBuffer tail(8 * m_entries.size());
        for (size_t i = 0; i < m_entries.size(); ++i) {
            tail.I32(8 * i, m_entries[i].x);
            tail.I32(8 * i + 4, m_entries[i].y);
        }
        WriteModelElement(ar, kTag, r, tail.bytes());
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const uint32_t count = e.View().U32(0);
    // Multiplied in 64 bits because the count comes from the archive: 0x20000001 * 8 would wrap to
    // 8 in 32 bits and match a tail of one pair, and the resize below would then ask for over 500
    // million entries.
    if (uint64_t(count) * 8 != e.tail.size())
        FailModelRead(kReadFailedMessage);
    const fw::RecordView t(e.tail);
    m_entries.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_entries[i] = {t.I32(8 * i), t.I32(8 * i + 4)};
}

// ---- TCZelOp: lifecycle ----

TCZelOp::UserOptionsFilter TCZelOp::SetUserOptionsFilter(UserOptionsFilter filter)
{
    // Hands back the previous filter, so a caller can put it back afterwards.
    return std::exchange(g_userOptions, filter);
}

TCZelOp::TCZelOp()
{
    Reset();
}

TCZelOp::~TCZelOp()
{
    // Takes the object out of the static list; otherwise the next page range query would read a
    // destroyed object.
    SetView(nullptr);
    TCEditState& state = EditState();
    // The edit state is shared by all operation objects, so only entries that name this one are
    // cleared. The owner is already null when the optional hook runs.
    if (state.selectionScopeOwner == this) {
        state.selectionScopeOwner = nullptr;
        if (EditingServices().deletePendingSelectionScope)
            EditingServices().deletePendingSelectionScope();
    }
    if (state.dropCaret.op == this)
        state.dropCaret = {};
    // The document's own object takes the caret back from a view that goes.
    if (m_caret && m_caret->m_owner == this) {
        // When this is itself the document's own object, or there is no document, the caret is
        // left with no owner rather than a dying one.
        TCZelOp* own = m_document ? m_document->GetZelOp() : nullptr;
        m_caret->SetOwner(own != this ? own : nullptr, false);
    }
}

void TCZelOp::Reset()
{
    // Only settings and screen state are set here. The document, view, caret and attribute
    // pointers are not touched, so a reset does not unbind the object.
    const TCEditState& state = EditState();
    m_resolutionX = state.screenDpiX;
    m_resolutionY = state.screenDpiY;
    DisplayOptionBits bits;
    bits.InitFromOptions();
    m_optionBits = bits.GetWord();
    const TCAppEnv* env = GetAppEnv();
    const bool loaded = env && DisplayOptionBits::OptionsLoaded();
    const int optionZoom = loaded ? env->GetOptionU16(kOptZoom) : 100;
    // The stored zoom counts only if the options are loaded, bit 14 is clear and the value lies in
    // 10 to 400. Other values are not clamped but replaced: 400 stays 400, while 401 and 9 both
    // become 100.
    m_zoom = int16_t(!loaded || bits.Get(14) != 0 || optionZoom < 10 || optionZoom > 400 ? 100 : optionZoom);
    m_firstPageOnScreen = m_lastPageOnScreen = 1;
    m_scrollX = m_scrollY = 0;
    m_extentWidth = kDefaultExtentWidth;
    m_extentHeight = kDefaultExtentHeight;
    m_mappingOriginX = m_mappingOriginY = 0;
    // The second set of view values starts equal to the first, so it has to be filled after zoom
    // and extent are settled.
    m_otherZoom = m_zoom;
    m_otherFirstPage = m_otherLastPage = 1;
    m_otherScrollX = m_otherScrollY = 0;
    m_otherExtentWidth = m_extentWidth;
    m_otherExtentHeight = m_extentHeight;
    m_mouseMode = m_autoShapeCode = m_objectState = m_previousObjectState = 0;
    m_rememberedPage = m_masterReturnPage = 0;
    m_styleToggleGuard = 0;
    m_pageSetupRead = m_pageSetupPage = 0;
}

void TCZelOp::Attach(CZelDoc* doc)
{
    // The pointers are copied as they stand now, so the document must have made its caret,
    // selection and arrays before this call. A null document clears them all.
    m_document = doc;
    m_caret = doc ? doc->m_caret : nullptr;
    m_selection = doc ? doc->m_selection : nullptr;
    if (m_caret)
        m_caret->SetOwner(this, false);
    m_textAtts = doc ? doc->GetTextAttArray() : nullptr;
    m_paraAtts = doc ? doc->GetParaAttArray() : nullptr;
    m_styles = doc ? doc->GetStyleAttArray() : nullptr;
    m_bullets = doc ? doc->GetBulletArray() : nullptr;
}

void TCZelOp::CopyFrom(const TCZelOp& other)
{
    m_document = other.m_document;
    // Goes through SetView rather than a plain assignment so that this object is listed too; both
    // objects then refer to the same view.
    SetView(other.m_view);
    m_textAtts = other.m_textAtts;
    m_paraAtts = other.m_paraAtts;
    m_styles = other.m_styles;
    m_bullets = other.m_bullets;
    // The caret is shared but SetOwner is not called, so it keeps the owner it had.
    m_caret = other.m_caret;
    m_selection = other.m_selection;
    m_pagePositions.CopyPairs(other.m_pagePositions);
    m_resolutionX = other.m_resolutionX;
    m_resolutionY = other.m_resolutionY;
    m_optionBits = other.m_optionBits;
    m_zoom = other.m_zoom;
    m_firstPageOnScreen = other.m_firstPageOnScreen;
    m_lastPageOnScreen = other.m_lastPageOnScreen;
    m_scrollX = other.m_scrollX;
    m_scrollY = other.m_scrollY;
    m_extentWidth = other.m_extentWidth;
    m_extentHeight = other.m_extentHeight;
    m_mappingOriginX = other.m_mappingOriginX;
    m_mappingOriginY = other.m_mappingOriginY;
    m_otherZoom = other.m_otherZoom;
    m_otherScrollX = other.m_otherScrollX;
    m_otherScrollY = other.m_otherScrollY;
    m_otherExtentWidth = other.m_otherExtentWidth;
    m_otherExtentHeight = other.m_otherExtentHeight;
    m_mouseMode = other.m_mouseMode;
    m_autoShapeCode = other.m_autoShapeCode;
    m_objectState = other.m_objectState;
    m_previousObjectState = other.m_previousObjectState;
    m_rememberedPage = other.m_rememberedPage;
    m_masterReturnPage = other.m_masterReturnPage;
    // Starts at 0 here instead of being taken over from the other object.
    m_attributeUndoMode = 0;
}

void TCZelOp::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The offsets must agree with the reading half below. Bytes 12-13 and 36-43 are neither
        // set here nor read there, so the later fields keep their places only if these gaps stay.
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_resolutionX);
        r.I32(4, m_resolutionY);
        r.U32(8, m_optionBits);
        r.I16(14, m_zoom);
        r.I16(16, m_firstPageOnScreen);
        r.I16(18, m_lastPageOnScreen);
        r.I32(20, m_scrollX);
        r.I32(24, m_scrollY);
        r.I32(28, m_extentWidth);
        r.I32(32, m_extentHeight);
        r.I16(44, m_mouseMode);
        WriteModelElement(ar, kTag, r);
        m_pagePositions.Serialize(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_resolutionX = v.I32(0);
    m_resolutionY = v.I32(4);
    m_optionBits = v.U32(8);
    m_zoom = v.I16(14);
    m_firstPageOnScreen = v.I16(16);
    m_lastPageOnScreen = v.I16(18);
    m_scrollX = v.I32(20);
    m_scrollY = v.I32(24);
    m_extentWidth = v.I32(28);
    m_extentHeight = v.I32(32);
    m_mouseMode = v.I16(44);
    // Runs only on reading, after the stored bits are in place, so the filter sees the archive's
    // value and its result replaces it.
    if (g_userOptions)
        m_optionBits = g_userOptions(m_optionBits);
    // The positions are an element of their own directly after this record, as in the storing
    // branch; swapping the two would break reading.
    m_pagePositions.Serialize(ar);
}

// ---- bindings ----

void TCZelOp::SetView(TCViewInterface* view)
{
    auto& objects = ViewedObjects();
    // Erasing first keeps an object from being listed twice. Binding again moves it to the end of
    // the list, even with the same view.
    std::erase(objects, this);
    m_view = view;
    if (view)
        objects.push_back(this);
}

fw::DC* TCZelOp::GetViewDC() { return m_view ? m_view->GetViewDC() : nullptr; }

// Accepts the null that GetViewDC returns without a view, so callers can pair the two without
// testing. The view must not be changed in between, or the context would go back to the wrong one.
void TCZelOp::ReleaseViewDC(fw::DC* dc)
{
    if (m_view && dc)
        m_view->ReleaseViewDC(dc);
}

TCUndoManager* TCZelOp::GetUndoManager() const { return m_document ? m_document->m_undoManager : nullptr; }

TCTableManager* TCZelOp::GetTableManager()
{
    TCTableManager* manager = m_document ? m_document->GetTableManager() : nullptr;
    // The manager belongs to the document and is shared, so it works for whichever object asked
    // last. Fetch it again through the intended object after another one may have used it.
    if (manager)
        manager->m_operation = this;
    return manager;
}

bool GetVisiblePageRange(const CZelDoc* doc, int& first, int& last)
{
    // The result is one span over all views of the document: views on pages 2-3 and 7-8 give 2-8,
    // with 4-6 included though no view shows them. Without a view it returns false and leaves
    // first and last unchanged.
    bool any = false;
    for (const TCZelOp* op : ViewedObjects()) {
        if (op->m_document != doc)
            continue;
        first = any ? std::min<int>(first, op->m_firstPageOnScreen) : op->m_firstPageOnScreen;
        last = any ? std::max<int>(last, op->m_lastPageOnScreen) : op->m_lastPageOnScreen;
        any = true;
    }
    return any;
}

TCZelOp* GetFirstViewEngine(const CZelDoc* doc)
{
    // A null document finds nothing, even if a listed object has no document either.
    for (TCZelOp* op : ViewedObjects())
        if (doc && op->m_document == doc)
            return op;
    return nullptr;
}

// ---- the remembered line ----

void TCZelOp::SetCurrentLine(TCLine* line)
{
    // Null forgets the line. A line for which no key can be made leaves the earlier key in force.
    if (!line) {
        m_rememberedLine = TCPositionKey();
        return;
    }
    TCPositionKey key;
    if (key.Set(m_document, line->GetFrame(), line, 0))
        m_rememberedLine = key;
}

TCLine* TCZelOp::GetKeyedLine() const
{
    // Zero in either field means that no line is remembered. Otherwise the key is resolved against
    // the document on each call, so the result may be null and should not be kept across edits.
    if (m_rememberedLine.frameType == 0 || m_rememberedLine.pageNumber == 0)
        return nullptr;
    TCLine* line = nullptr;
    int index = 0;
    return m_rememberedLine.Resolve(m_document, line, index, true) ? line : nullptr;
}

// ---- frames ----

void TCZelOp::SetFramePositioning(TCPage* page, TCFrame* frame, int anchoringMode, int basis, int32_t zOrder)
{
    if (!page || !frame)
        return;
    // The low two bits of the mode go to bits 8 and 9, after the old placement is cleared: mode 2
    // sets 0x200. The other flags survive.
    frame->m_flags = (frame->m_flags & ~TCFrame::kFlagPlacementMask) | (uint32_t(anchoringMode & 3) << 8);
    frame->m_basis = uint8_t(basis);
    if (TCFrameList* anchored = page->GetAnchoredFrameList()) {
        // The frame leaves its old list before it joins the page's, so that it is never in two at
        // once. On a page without an anchored list it stays where it was.
        if (frame->GetOwnerList())
            frame->GetOwnerList()->RemoveFrame(frame);
        anchored->AddFrame(frame, zOrder);
    }
    // The order matters: the old anchor goes first, the new one is set at the caret, and only then
    // is the offset worked out. The anchor line is read last, since it is the new line that must
    // be composed again.
    frame->RemoveAnchor();
    frame->InsertAnchorAtCaret(0);
    frame->UpdateRelativeOffset();
    if (TCLine* line = frame->m_anchorLine)
        ComposeFromLine(m_document, line, line, 0, 1, nullptr, 0);
}

int TCZelOp::GetPenStyle() const
{
    // The document's default attributes apply unless a selected frame has its own; the first such
    // frame decides, and later ones are not looked at.
    const TCGrapAtt* att = m_document ? m_document->GetGrapAtt() : nullptr;
    if (m_selection)
        for (TCFrame* f : m_selection->GetFrames())
            if (const TCGrapAtt* g = GraphicOf(f)) {
                att = g;
                break;
            }
    return att ? att->m_pen.m_style : 0;
}

int TCZelOp::GetLineWidthIndex() const
{
    const TCGrapAtt* att = m_document ? m_document->GetGrapAtt() : nullptr;
    if (m_selection)
        for (TCFrame* f : m_selection->GetFrames())
            if (const TCGrapAtt* g = GraphicOf(f)) {
                att = g;
                break;
            }
    if (!att)
        return 0;
    const int style = att->m_pen.m_style;
    // Some styles fix the width whatever the pen holds: 6 to 8 use 5 and 9 uses 9, while style 0
    // has none. Style 7 with a stored width of 40 is therefore looked up as 5. A width of 0 gives
    // index 0 without a lookup.
    const int width = style == 0 ? 0 : style >= 6 && style <= 8 ? 5 : style == 9 ? 9 : att->m_pen.m_width;
    return width == 0 ? 0 : TwipsToLineWidthIndex(width);
}

int32_t TCZelOp::GetWidestAnchoredFrame() const
{
    const TCFrameList* list = m_document ? m_document->GetAnchoredFrameList() : nullptr;
    // Starting from 0 makes an empty list, or one whose frames have no content, report 0.
    int32_t widest = 0;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (f->PeekContent())
            widest = std::max(widest, f->m_rect.Width());
    return widest;
}

int32_t TCZelOp::GetLowestAnchoredFrameBottom() const
{
    const TCFrameList* list = m_document ? m_document->GetAnchoredFrameList() : nullptr;
    // The largest bottom wins, as y grows downwards; if every bottom is negative the result is
    // still 0.
    int32_t lowest = 0;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (f->PeekContent())
            lowest = std::max(lowest, f->m_rect.bottom);
    return lowest;
}

void TCZelOp::FindAgain()
{
    // Repeats the search with the remembered text through an optional hook; nothing happens while
    // none is installed.
    if (EditingServices().countMatches)
        EditingServices().countMatches(*this, m_lastSearchText);
}

void TCZelOp::RepaintSelection(fw::DC* dc)
{
    TCCaret* caret = m_caret;
    TCSelectionRepaint r;
    r.hasTextBlock = [caret] { return caret && caret->m_mode == TCCaret::kBlock; };
    // Uses the caret without a null test, so it may be called only after hasTextBlock has returned
    // true. The second range depends on hasSecondRange in the same way, and the frame marks on
    // hasSelectedFrames.
    r.paintTextSelection = [this, dc, caret] {
        InvertTextRange(dc, caret->m_anchorLine, caret->m_line, caret->m_anchorIndex, caret->m_index, false);
    };
    r.hasSecondRange = [caret] { return caret && caret->m_mode == TCCaret::kBlock && caret->m_secondShown; };
    r.invertSecondRange = [this, dc, caret] {
        InvertTextRange(dc, caret->m_secondLines[0], caret->m_secondLines[1], caret->m_secondIndexes[0],
                        caret->m_secondIndexes[1], true);
    };
    r.hasSelectedFrames = [this] { return m_selection && !m_selection->IsEmpty(); };
    r.drawFrameMarks = [this, dc] {
        const std::vector<TCFrame*> frames = m_selection->GetFrames();
        DrawSelectionMarks(*this, dc, &frames, true);
    };
    ::RepaintSelection(r);
}

// ---- the selection marks' host ----

bool TCZelOp::IsLoading() { return EditState().bulkLoad; }

TRect TCZelOp::PageToDeviceRect(TCPage* page, const TRect& r)
{
    // The pointer overload converts in place, so it is given a copy and the caller's rectangle
    // stays in page coordinates.
    TRect out = r;
    PageToDeviceRect(static_cast<const TCPage*>(page), &out);
    return out;
}

QPoint TCZelOp::FrameToDeviceXY(TCFrame* frame, TPoint p)
{
    int x = p.x, y = p.y;
    FrameToDeviceXY(static_cast<const TCFrame*>(frame), x, y);
    return {x, y};
}

void TCZelOp::InvalidateDocRect(const TRect& deviceRect, bool erase)
{
    if (m_view)
        m_view->Invalidate(&deviceRect, erase);
}

// The leading :: is needed to reach the free function, because inside the class the plain name
// finds this member.
void TCZelOp::DrawAnchorMark(fw::DC& dc, TCFrame* frame, bool show) { ::DrawAnchorMark(this, &dc, frame, show); }

// ---- TCNullDocWalker ----

int TCNullDocWalker::RunOnDocument(CZelDoc* doc)
{
    if (!doc)
        return 0;
    // Set before the walk because OnFrameBegin lays frames out against it. The result is 1 once
    // the walk has run, and 0 for a null document or when Init does not return 1.
    m_doc = doc;
    if (Init(doc, 1, 0x3E) != 1)
        return 0;
    Run();
    return 1;
}

void TCNullDocWalker::OnFrameBegin(TCFrame* frame)
{
    // A null frame is taken as type 0, so its type is not read through a null pointer. Body text
    // frames are not in the list and get no layout from here.
    switch (frame ? frame->m_type : 0) {
    case TCFrame::kTextBox: case TCFrame::kOtherText: case TCFrame::kCellText: case TCFrame::kFootnoteArea:
    case TCFrame::kHeader: case TCFrame::kFooter:
        EnsureFrameLaidOut(m_doc, frame);
        break;
    default:
        break;
    }
}
