/*
 * Implements the life, content, shape and storage of a positioned document object. A frame owns
 * its content, graphic attributes, record information and presentation, and finds its document
 * through its page and the page's array. Storing writes a fixed 124-byte record and then the owned
 * objects in a set order; loading reads them back in that order, so both sides must change
 * together. Concrete drawing objects, shapes and attachments come from the callbacks in
 * FrameFactories, which have to be in place before a frame that needs them is loaded.
 */
#include "model/frame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "docfile/mergedata.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"

// The object is built on the first call, so registering from another file's static initialiser
// works in any order. A callback may be empty; the callers here test it before use.
TCFrameFactories& FrameFactories()
{
    static TCFrameFactories factories;
    return factories;
}

// The frame list's find cache lives in framelist.cpp; a dying frame clears it.
void ForgetCachedFrame(const TCFrame* frame);

TCFrame::TCFrame()
{
    Reset();
}

// The content goes first, while the frame's other objects still exist; left to the compiler, it
// would go last, as members die in reverse order of declaration. The list is not told here: a
// frame still in one has to go through Delete.
TCFrame::~TCFrame()
{
    ForgetCachedFrame(this);
    m_content.reset();
    m_presentation.reset();
    m_recordInfo.reset();
    m_grapAtt.reset();
}

// Only this frame's own links are cleared. Neighbours in a ring would keep pointing here, so a
// listed frame must be removed from its list first.
void TCFrame::Reset()
{
    m_page = 0;
    m_id = 0;
    m_ownerFrameId = 0;
    m_type = 0;
    m_textDirection = 0;
    m_basis = 0;
    m_reserved = 0;
    m_flags = 0;
    m_next = m_prev = this;
    m_content.reset();
    m_ownerList = nullptr;
    m_pagePtr = nullptr;
    m_grapAtt.reset();
    m_recordInfo.reset();
    m_presentation.reset();
    m_offsetX = m_offsetY = 0;
    m_rect = m_margins = m_insets = {};
    // Clockwise from the top-left, a 1000 by 1000 square that does not depend on the empty
    // rectangle set above.
    m_corners[0] = {0, 0};
    m_corners[1] = {1000, 0};
    m_corners[2] = {1000, 1000};
    m_corners[3] = {0, 1000};
    m_angle = 0;
    m_refPoint = {};
    m_tableCell = nullptr;
    m_anchorLine = nullptr;
    m_anchorIndex = 0;
    m_zOrder = kNoZOrder;
    m_work[0] = m_work[1] = m_work[2] = 0;
    m_anchorOffsetX = m_anchorOffsetY = 0;
    m_composerFlag = 0;
    m_work4 = 0;
    m_predecessorId = 0;
}

void TCFrame::Delete()
{
    if (m_ownerList)
        m_ownerList->RemoveFrame(this);
    // The frame must come from new, and the caller's pointer is dead after this call.
    delete this;
}

bool TCFrame::IsTextType(int type)
{
    switch (type) {
    case kBodyText: case kTextBox: case kOtherText: case kCellText: case kFootnoteArea: case kHeader: case kFooter:
        return true;
    default:
        return false;
    }
}

bool TCFrame::IsDrawingType(int type)
{
    // Relies on the order of the type codes: 4 to 10 are one run, and kHtmlShape at 11 falls just
    // outside it.
    return (type >= kLine && type <= kPie) || type == kConnector || type == kTextArt;
}

// ---- placement ---------------------------------------------------------------------------

void TCFrame::SetPage(TCPage* page, int flags)
{
    // Stored before anything else because GetDocument below goes through it. The flag bits choose
    // how far the page spreads: 1 to a table's cells, 4 to a group's members, 2 to frames anchored
    // in the text. With flags 0 only this frame changes.
    m_pagePtr = page;
    if (!m_content || !flags)
        return;
    if (m_type == kTable && (flags & 1)) {
        m_content->ForEachPartFrame([&](TCFrame& cell) { cell.SetPage(page, flags); });
    } else if (m_type == kGroup && (flags & 4)) {
        if (TCFrameList* members = GetGroupList())
            members->SetPage(page, this, flags);
    } else if (IsTextBearing() && (flags & 2)) {
        TCLineList* lines = GetLineList();
        CZelDoc* doc = GetDocument();
        if (!lines || !doc)
            return;
        // Frames anchored in each other's text (a stored cycle) or a very deep chain of them must
        // not recurse without end: each frame is visited once per walk, and the walk stops deep.
        static thread_local std::vector<const TCFrame*> walking;
        // The vector holds the path from the first frame down to this one, not all frames seen. If
        // A and B are anchored in each other, the walk goes A, B, then A again, which gets the
        // page but is not walked a second time.
        if (walking.size() >= 64 || std::find(walking.begin(), walking.end(), this) != walking.end())
            return;
        walking.push_back(this);
        // Pops on each way out, also when a nested call throws; a frame left on the path would be
        // skipped by later walks on this thread.
        struct Pop {
            ~Pop() { walking.pop_back(); }
        } pop;
        for (TCLine* line = lines->GetFirst(); line; line = lines->GetNext(line)) {
            const TCCharNodeArray* nodes = line->GetNodes();
            if (!nodes)
                continue;
            for (int i = 0; i < nodes->GetSize(); ++i) {
                const TCCharNode& node = (*nodes)[i];
                if (!node.IsObject())
                    continue;
                // An object node's value is taken as a frame id, and an id that finds no frame is
                // passed over.
                TCFrame* anchored = doc->FindFrameById(int32_t(node.value));
                if (anchored && anchored != this)
                    anchored->SetPage(page, flags);
            }
        }
    }
}

CZelDoc* TCFrame::GetDocument() const
{
    if (!m_pagePtr || !m_pagePtr->GetOwner())
        return nullptr;
    return m_pagePtr->GetOwner()->GetDocument();
}

int TCFrame::GetPageKind() const
{
    CZelDoc* doc = GetDocument();
    if (!doc)
        return -1;
    // Needs no null test: GetDocument gave a document, which it does only when both the page and
    // its owner exist.
    TCPageArray* array = m_pagePtr->GetOwner();
    if (array == doc->GetBodyPages())
        return 0;
    if (array == doc->GetMasterPages())
        return 1;
    if (array == doc->GetWebPages())
        return 2;
    return -1;
}

// ---- content -----------------------------------------------------------------------------

std::unique_ptr<TCFrameContent> TCFrame::CreateContent(int type)
{
    if (type == kGroup)
        return std::make_unique<TCFrameList>();
    // kOtherText counts as a text type but gets no line list here; it falls through the switch to
    // null.
    if (IsTextType(type) && type != kOtherText)
        return std::make_unique<TCLineList>();
    switch (type) {
    case kLine: case kRectangle: case kRoundRect: case kEllipse: case kPolygon: case kArc: case kPie:
    case kOleItem: case kTable: case kConnector: case kTextArt: case kHtmlPlaceholder:
        if (FrameFactories().content)
            return FrameFactories().content(type);
        return nullptr;
    default:
        return nullptr;
    }
}

TCFrameContent* TCFrame::GetContent()
{
    // This getter can change the frame. A drawing frame without content becomes kRoundRect even
    // when its rectangle is empty or no repair callback is set, and then null is still returned.
    // PeekContent looks without this effect.
    if (!m_content && IsDrawingType(m_type)) {
        // A drawing frame must have a drawing object: it becomes an invisible rounded rectangle.
        m_type = kRoundRect;
        if (m_rect.Width() > 0 && m_rect.Height() > 0 && FrameFactories().repairDrawing)
            SetContent(FrameFactories().repairDrawing(m_rect.Width(), m_rect.Height()));
    }
    return m_content.get();
}

void TCFrame::SetContent(std::unique_ptr<TCFrameContent> content)
{
    // The former content is destroyed by the assignment, so pointers into it are invalid before
    // the new content is attached.
    m_content = std::move(content);
    if (m_content)
        m_content->AttachToFrame(*this);
}

TCLineList* TCFrame::GetLineList() const
{
    return IsTextBearing() ? dynamic_cast<TCLineList*>(m_content.get()) : nullptr;
}

TCFrameList* TCFrame::GetGroupList() const
{
    return m_type == kGroup ? dynamic_cast<TCFrameList*>(m_content.get()) : nullptr;
}

TCLineList* TCFrame::EnsureLineList()
{
    if (!IsTextBearing())
        return nullptr;
    // Makes the list directly instead of through CreateContent, which would give a kOtherText
    // frame nothing.
    if (!m_content)
        SetContent(std::make_unique<TCLineList>());
    return GetLineList();
}

void TCFrame::SetGrapAtt(std::unique_ptr<TCGrapAtt> grapAtt)
{
    m_grapAtt = std::move(grapAtt);
}

void TCFrame::ReleaseAttachments()
{
    // Their new owner holds them now.
    (void)m_grapAtt.release();
    (void)m_recordInfo.release();
    (void)m_presentation.release();
    (void)m_content.release();
}

// ---- shapes ------------------------------------------------------------------------------

int TCFrame::GetShapeFamily(int code)
{
    // Codes 313 and 318 belong to family 1 although their neighbours fall into 3 and 6, so the 300
    // range cannot be tested as one block. A code in no family gives 0, for example 242.
    if ((code >= 0 && code <= 128) || code == 313 || code == 318)
        return 1;
    if (code >= 200 && code <= 241)
        return 2;
    switch (code) {
    case 129: case 300: case 301: case 302: case 305: case 306: case 307: case 310: case 311: case 312:
    case 315: case 316:
        return 3;
    case 303: case 304: case 308: case 309: case 314: case 317: case 319:
        return 6;
    default:
        break;
    }
    if (code >= 400 && code <= 436)
        return 4;
    if ((code >= 500 && code <= 571) || (code >= 600 && code <= 621))
        return 5;
    return 0;
}

namespace {
// The tags do not follow the family numbers: 5 and 6 are swapped at the end. Families 0, 1 and 2
// share the default tag.
uint32_t ShapeTagOfFamily(int family)
{
    switch (family) {
    case 3: return 0x11010b02;
    case 4: return 0x11010b03;
    case 5: return 0x11010b05;
    case 6: return 0x11010b04;
    default: return 0x11010b01;
    }
}
} // namespace

std::unique_ptr<TCGrapAtt> TCFrame::CreateShapeByTag(uint32_t tag)
{
    if (tag < 0x11010b00 || tag > 0x11010b05 || !FrameFactories().shape)
        return nullptr;
    return FrameFactories().shape(tag);
}

void TCFrame::SetShapeCode(int code)
{
    const int family = GetShapeFamily(code);
    // The present shape object is kept only when the family matches. Going from code 10 to 200
    // builds a new one, although families 1 and 2 have the same tag.
    const bool same = m_grapAtt && m_grapAtt->GetShapeTag() && GetShapeFamily(m_grapAtt->GetShapeCode()) == family;
    std::unique_ptr<TCGrapAtt> fresh;
    TCGrapAtt* shape = m_grapAtt.get();
    if (!same) {
        fresh = CreateShapeByTag(ShapeTagOfFamily(family));
        // Nothing has been changed yet, so a shape that cannot be made leaves the frame as it was.
        if (!fresh)
            return;
        shape = fresh.get();
    }
    const TRect origin{0, 0, m_rect.Width(), m_rect.Height()};
    shape->SetupShape(code, origin);
    if (fresh) {
        if (m_grapAtt) {
            // The old attributes pass through a plain TCGrapAtt, so the new shape copies from an
            // object that is not a shape of the former family. This has to happen before the
            // assignment below destroys the old object.
            TCGrapAtt carrier;
            carrier.CopyFrom(*m_grapAtt);
            fresh->CopyFrom(carrier);
        }
        m_grapAtt = std::move(fresh);
    }
    const TRect text = m_grapAtt->GetTextRect(origin);
    // Insets are distances from each edge, not a rectangle. A 1000 by 600 frame with text from
    // (100, 50) to (900, 550) gets 100, 50, 100, 50. Earlier insets are overwritten.
    m_insets = {std::abs(text.left - origin.left), std::abs(text.top - origin.top),
                std::abs(text.right - origin.right), std::abs(text.bottom - origin.bottom)};
}

int TCFrame::GetShapeKind() const
{
    return IsTextBearing() && m_grapAtt ? m_grapAtt->GetShapeKind() : 10;
}

// ---- queries -----------------------------------------------------------------------------

TCLine* TCFrame::GetFirstLine() const
{
    TCLineList* lines = GetLineList();
    return lines ? lines->GetFirst() : nullptr;
}

TCLine* TCFrame::GetLastLine() const
{
    TCLineList* lines = GetLineList();
    return lines ? lines->GetLast() : nullptr;
}

int32_t TCFrame::GetTableId() const
{
    return m_type == kTable && m_content ? m_content->GetTableId() : 0;
}

// Counts only frames of the same kind, from 0 up for those in front of the text and from -1 down
// for those behind it. In a list of A behind, B in front, C behind, D in front, the results are
// -2, 0, -1, 1.
int TCFrame::GetLayerIndex() const
{
    if (!m_ownerList)
        return 0;
    if (m_flags & kFlagBehindText) {
        int after = 0;
        for (TCFrame* f = m_ownerList->GetNext(this); f; f = m_ownerList->GetNext(f))
            if (f->m_flags & kFlagBehindText)
                ++after;
        return -(after + 1);
    }
    int before = 0;
    for (TCFrame* f = m_ownerList->GetPrev(this); f; f = m_ownerList->GetPrev(f))
        if (!(f->m_flags & kFlagBehindText))
            ++before;
    return before;
}

int TCFrame::IsValid() const
{
    const int shapeOk = m_grapAtt ? m_grapAtt->IsKindValid() : 1;
    switch (m_type) {
    case kBodyText:
        // With content present, the attributes do not count for body text; for text boxes, headers
        // and footers both must be valid.
        return m_content ? m_content->IsValid() : shapeOk;
    case kTextBox: case kHeader: case kFooter:
        if (m_content && !m_content->IsValid())
            return 0;
        return shapeOk;
    case kFootnoteArea: case kTable:
        return m_content ? m_content->IsValid() : 1;
    case kHtmlPlaceholder:
        if (m_content)
            (void)m_content->IsValid();
        return 1;
    default:
        if (IsDrawingType(m_type))
            return m_content ? m_content->IsValid() : 1;
        return 1;
    }
}

void TCFrame::TakeTextFrom(TCFrame& other)
{
    TCLineList* theirs = other.GetLineList();
    if (!theirs)
        return;
    if (TCLineList* mine = GetLineList()) {
        mine->AppendList(theirs);
        return;
    }
    // Without a line list here, the whole content object changes hands: it is attached to this
    // frame and the other frame is left with none.
    SetContent(other.TakeContent());
}

int TCFrame::RebuildDrawObject(CZelDoc* doc)
{
    // Connectors and text art are drawing types too, but their codes lie beyond kPie, so they are
    // refused here.
    if (!m_content || !doc || !doc->GetGrapAtt() || m_type < kLine || m_type > kPie)
        return 0;
    // A damaged record's rectangle may span more than the coordinate range: held at its ends.
    const auto span = [](int32_t from, int32_t to) {
        // The subtraction is done in 64 bits: from -2000000000 to 2000000000 is 4000000000, which
        // is held at 2147483647.
        return int32_t(std::clamp<int64_t>(int64_t(to) - from, INT32_MIN, INT32_MAX));
    };
    const int32_t w = span(m_rect.left, m_rect.right);
    const int32_t h = span(m_rect.top, m_rect.bottom);
    std::vector<TPoint> pts;
    int32_t rounding = 0;
    switch (m_type) {
    // Points are relative to the frame's top-left corner. The polygon repeats its first point to
    // close the outline, and the pie takes the middle of the left edge, the middle of the top edge
    // and the centre.
    case kRectangle: pts = {{0, 0}, {w, h}}; break;
    case kRoundRect: pts = {{0, 0}, {w, h}}; rounding = doc->GetGrapAtt()->m_rounding; break;
    case kEllipse: pts = {{0, 0}, {w, h}}; break;
    case kPolygon: pts = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}; break;
    case kPie: pts = {{0, h / 2}, {w / 2, 0}, {w / 2, h / 2}}; break;
    default: pts = {{0, 0}, {0, h}}; break; // line and arc: from the top-left corner down
    }
    return m_content->RebuildDefault(m_type, pts, rounding, *doc->GetGrapAtt()) ? 1 : 0;
}

void TCFrame::SetFrameRect(const TRect& r)
{
    // Unlike the overload with updateCorners, this one stores the rectangle and nothing more.
    m_rect = r;
}

void TCFrame::OffsetBy(int32_t dx, int32_t dy)
{
    SetFrameRect({m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy});
    if (TCFrameList* members = GetGroupList())
        members->ShiftFrames({-dx, -dy});
    else if (m_type == kTable && m_content)
        m_content->ForEachPartFrame([&](TCFrame& cell) { cell.OffsetBy(dx, dy); });
}

// ---- storage -----------------------------------------------------------------------------

void TCFrame::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        StoreRecord(ar);
        return;
    }
    ModelElement e;
    // The code after each FailModelRead call relies on it not returning.
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    SerializeRecord(ar, e.fixed);
}

void TCFrame::StoreRecord(fw::Archive& ar)
{
    // Must come before byte 120 is filled, which says whether a presentation follows. Storing thus
    // drops a default presentation from the live frame as well.
    if (m_presentation && m_presentation->IsDefault())
        m_presentation.reset();
    int32_t pageRef = m_pagePtr ? int32_t(int16_t(m_pagePtr->m_pageNumber)) : 1;
    // The sign carries the page kind: body page 3 is stored as 3, master page 3 as -3, and a web
    // page as 0. A frame without a page stores 1.
    switch (GetPageKind()) {
    case 1: pageRef = -pageRef; break;
    case 2: pageRef = 0; break;
    default: break;
    }
    const uint32_t shapeTag = m_grapAtt ? m_grapAtt->GetShapeTag() : 0;
    fw::RecordBuffer r(kFixedSize);
    r.I32(0, pageRef);
    r.I32(4, m_id);
    r.I32(8, m_ownerFrameId);
    r.U8(12, m_type);
    r.U8(13, m_textDirection);
    r.U8(14, m_basis);
    r.U8(15, m_reserved);
    r.I32(16, m_offsetX);
    r.I32(20, m_offsetY);
    const TRect* rects[3] = {&m_rect, &m_margins, &m_insets};
    // The three rectangles start at 24, 40 and 56 and the four corners at 72, which ends at 104
    // where the angle begins. SerializeRecord reads the same offsets.
    for (int i = 0; i < 3; ++i) {
        r.I32(24 + 16 * i, rects[i]->left);
        r.I32(28 + 16 * i, rects[i]->top);
        r.I32(32 + 16 * i, rects[i]->right);
        r.I32(36 + 16 * i, rects[i]->bottom);
    }
    for (int i = 0; i < 4; ++i) {
        r.I32(72 + 8 * i, m_corners[i].x);
        r.I32(76 + 8 * i, m_corners[i].y);
    }
    r.F64(104, m_angle);
    r.U32(112, m_flags);
    r.U32(116, shapeTag);
    r.U8(120, m_presentation ? 1 : 0);
    r.U8(121, m_recordInfo ? 1 : 0);
    r.U8(122, m_content ? 1 : 0);
    WriteModelElement(ar, kTag, r);
    // The order shape, presentation, record information, content is the one the load expects, and
    // the tag and the three presence bytes are all it has to tell what follows.
    if (shapeTag)
        m_grapAtt->Serialize(ar);
    if (m_presentation)
        m_presentation->Serialize(ar);
    if (m_recordInfo) {
        // The companion file gets the frame's text and look after the pages: the record written
        // here takes them first, so an open gives the frame back what it showed.
        if (CZelDoc* doc = dynamic_cast<CZelDoc*>(ar.GetDocument()); doc && doc->m_mergeData && IsTextBearing())
            UpdateRecInfoFromFrameText(doc, this);
        m_recordInfo->Serialize(ar);
    }
    if (m_content)
        m_content->Serialize(ar);
    RegisterWithMergeData(ar);
}

void TCFrame::RegisterWithMergeData(fw::Archive& ar)
{
    // A named frame's data is also kept in the companion file, after the load or save.
    if (!m_recordInfo)
        return;
    if (CZelDoc* doc = dynamic_cast<CZelDoc*>(ar.GetDocument()); doc && doc->m_mergeData)
        doc->m_mergeData->AddFrame(this);
}

void TCFrame::SerializeRecord(fw::Archive& ar, const std::vector<uint8_t>& record)
{
    if (ar.IsStoring()) {
        StoreRecord(ar);
        return;
    }
    // The fixed offsets below reach up to byte 122, so a record of another size is refused before
    // any field is changed.
    if (record.size() != kFixedSize)
        FailModelRead(kReadFailedMessage);
    fw::RecordView v(record);
    // Keeps its stored sign until ResolvePage has used it to choose the page array; it is made
    // positive further down.
    m_page = v.I32(0);
    m_id = v.I32(4);
    m_ownerFrameId = v.I32(8);
    m_type = v.U8(12);
    m_textDirection = v.U8(13);
    m_basis = v.U8(14);
    m_reserved = v.U8(15);
    m_offsetX = v.I32(16);
    m_offsetY = v.I32(20);
    TRect* rects[3] = {&m_rect, &m_margins, &m_insets};
    for (int i = 0; i < 3; ++i)
        *rects[i] = {v.I32(24 + 16 * i), v.I32(28 + 16 * i), v.I32(32 + 16 * i), v.I32(36 + 16 * i)};
    for (int i = 0; i < 4; ++i)
        m_corners[i] = {v.I32(72 + 8 * i), v.I32(76 + 8 * i)};
    m_angle = v.F64(104);
    m_flags = v.U32(112);

    if (const uint32_t shapeTag = v.U32(116)) {
        // The shape's elements follow; without a reader for them the stream cannot go on.
        std::unique_ptr<TCGrapAtt> shape = CreateShapeByTag(shapeTag);
        if (!shape)
            FailModelRead(kReadFailedMessage);
        // Read into a local pointer first, so a failed read frees the new shape and leaves
        // m_grapAtt alone.
        shape->Serialize(ar);
        m_grapAtt = std::move(shape);
    }
    ReadFollowOns(ar, v.U8(120) != 0, v.U8(121) != 0, v.U8(122) != 0);

    // ReadFollowOns stores the content without attaching it, so this is done here, once all the
    // follow-on objects are in.
    if (m_content)
        m_content->AttachToFrame(*this);
    // A page set before the load wins over the stored reference. The group members take the
    // result, so they come after this.
    if (!m_pagePtr)
        ResolvePage(ar);
    if (TCFrameList* members = GetGroupList())
        members->SetPage(m_pagePtr, this, 0);
    if (m_page < 0)
        m_page = m_page == INT32_MIN ? INT32_MAX : -m_page;
    CZelDoc* doc = dynamic_cast<CZelDoc*>(ar.GetDocument());
    if (GetPlacementMode() != 0 && doc && doc->m_nodeFormatLevel == 7) {
        m_margins.top = 0;
        m_margins.bottom = 0;
    }
    RegisterWithMergeData(ar);
}

void TCFrame::ReadFollowOns(fw::Archive& ar, bool presentation, bool recordInfo, bool content)
{
    if (presentation) {
        std::unique_ptr<TCModelAttachment> p =
            FrameFactories().presentation ? FrameFactories().presentation() : nullptr;
        // A presence byte promises elements in the stream. Without an object to read them, the
        // position of what follows is unknown, so the load fails.
        if (!p)
            FailModelRead(kReadFailedMessage);
        p->Serialize(ar);
        p->SetFrameId(m_id);
        m_presentation = std::move(p);
    }
    if (recordInfo) {
        std::unique_ptr<TCModelAttachment> r = FrameFactories().recordInfo ? FrameFactories().recordInfo() : nullptr;
        if (!r)
            FailModelRead(kReadFailedMessage);
        r->Serialize(ar);
        m_recordInfo = std::move(r);
    }
    if (!content)
        return;
    // The type decides the class, so m_type must already hold the value from the record.
    std::unique_ptr<TCFrameContent> made = CreateContent(m_type);
    if (!made) // the content's elements follow and nothing here can read them
        FailModelRead(kReadFailedMessage);
    // Stored before it is read because RebuildDrawObject works on m_content after a failed read.
    m_content = std::move(made);
    try {
        m_content->Serialize(ar);
    } catch (const fw::Exception&) {
        // A table that cannot be read leaves the stream at an unknown place: the load ends here,
        // with the table's own message already shown.
        if (m_type == kTable)
            throw;
        ShowModelMessage(kContentFailedMessage, {int(m_type)});
        // Apart from tables, the load goes on. Types from line to pie try to become a default
        // shape of the frame's size; when that fails, or for another type, the frame is left
        // without content.
        if (!RebuildDrawObject(dynamic_cast<CZelDoc*>(ar.GetDocument())))
            m_content.reset();
    }
}

void TCFrame::ResolvePage(fw::Archive& ar)
{
    CZelDoc* doc = dynamic_cast<CZelDoc*>(ar.GetDocument());
    if (!doc)
        return;
    TCPageArray* array;
    int number;
    if (m_page > 0) {
        array = doc->GetBodyPages();
        number = m_page;
    } else if (m_page < 0) {
        array = doc->GetMasterPages();
        // Zero fails the range test below, so this value finds no page.
        number = m_page == INT32_MIN ? 0 : -m_page;
    } else {
        array = doc->GetWebPages();
        number = 1;
    }
    // Page numbers start at 1 and the array at 0, so a reference of -2 gives the master page at
    // index 1. A number out of range is no error: the frame just stays without a page.
    if (array && number >= 1 && number <= array->GetSize())
        m_pagePtr = array->GetAt(number - 1);
}
