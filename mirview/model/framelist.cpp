/*
 * Keeps frames in an owning, circular doubly linked list closed by a sentinel frame, and builds
 * ordering, lookup by id, page fitting and stream storage on it. Link inserts and RemoveFrame
 * takes out; m_ownerList tells which list a frame is in, and GetNext and GetPrev return null for a
 * frame of another list. Group frames carry a list of their own, so lookup, kind tests and
 * renumbering recurse into them. All lists share one cached lookup result, which must be dropped
 * through ForgetCachedFrame before that frame is destroyed.
 */
#include "model/framelist.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/page.h"

namespace {
// Groups nest inside groups; a file cannot make the reader recurse deeper than this.
constexpr int kMaxGroupDepth = 64;
// Number of SerializeCount reads now running, shared by all lists so that it counts across nested
// groups.
int g_readDepth = 0;

// The frame found last by any list. A frame clears it when it dies, so it never names a
// destroyed frame.
TCFrame* g_findCache = nullptr;
} // namespace

void ForgetCachedFrame(const TCFrame* frame)
{
    if (g_findCache == frame)
        g_findCache = nullptr;
}

TCFrame* TCFrameList::CachedFrame()
{
    return g_findCache;
}

// The sentinel names this list as its owner like a real member, so RemoveFrame has to rule it out
// by address.
TCFrameList::TCFrameList() : m_sentinel(std::make_unique<TCFrame>())
{
    m_sentinel->m_ownerList = this;
}

TCFrameList::~TCFrameList()
{
    RemoveAll();
}

// Inserts between `after` and its successor; either may be the sentinel, so the ends need no
// special case. The frame must already be out of any list and `after` must be in this one, because
// no older links are undone here.
void TCFrameList::Link(TCFrame* frame, TCFrame* after)
{
    TCFrame* before = after->m_next;
    frame->m_prev = after;
    frame->m_next = before;
    after->m_next = frame;
    before->m_prev = frame;
    frame->m_ownerList = this;
}

TCFrame* TCFrameList::AddHead(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    Link(frame, m_sentinel.get());
    return frame;
}

// A frame with a z-order goes before the first frame with a higher one, so behind its equals: 3
// added to 1, 3, 5 lands just before 5. This relies on the list already being in z-order. With
// kNoZOrder the frame goes to the end and keeps the m_zOrder it had.
TCFrame* TCFrameList::AddFrame(TCFrame* frame, int32_t z)
{
    if (!frame)
        return nullptr;
    if (z != TCFrame::kNoZOrder) {
        frame->m_zOrder = z;
        for (TCFrame* f = GetFirst(); f; f = GetNext(f))
            if (f->m_zOrder > z) {
                Link(frame, f->m_prev);
                return frame;
            }
    }
    Link(frame, m_sentinel->m_prev);
    return frame;
}

// No position means the end here, but the head in InsertBefore. A given position must belong to
// this list.
TCFrame* TCFrameList::InsertAfter(TCFrame* position, TCFrame* frame)
{
    if (!frame)
        return nullptr;
    if (!position)
        return AddFrame(frame, TCFrame::kNoZOrder);
    Link(frame, position);
    return frame;
}

TCFrame* TCFrameList::InsertBefore(TCFrame* position, TCFrame* frame)
{
    if (!frame)
        return nullptr;
    if (!position)
        return AddHead(frame);
    Link(frame, position->m_prev);
    return frame;
}

// Gives the frame back without deleting it. Once the owner is cleared, GetNext returns null for
// it, so a loop that removes frames must fetch the next one first.
void TCFrameList::RemoveFrame(TCFrame* frame)
{
    if (!frame || frame == m_sentinel.get() || frame->m_ownerList != this)
        return;
    frame->m_prev->m_next = frame->m_next;
    frame->m_next->m_prev = frame->m_prev;
    frame->m_ownerList = nullptr;
}

void TCFrameList::DeleteFrame(TCFrame* frame)
{
    if (!frame || frame == m_sentinel.get())
        return;
    RemoveFrame(frame);
    delete frame;
}

void TCFrameList::RemoveAll()
{
    TCFrame* s = m_sentinel.get();
    for (TCFrame* f = s->m_next; f != s;) {
        // Read before the delete, since the link goes with the frame. Clearing the owner makes a
        // RemoveFrame during destruction do nothing.
        TCFrame* next = f->m_next;
        f->m_ownerList = nullptr;
        delete f;
        f = next;
    }
    s->m_next = s->m_prev = s;
}

TCFrame* TCFrameList::GetFirst() const
{
    TCFrame* f = m_sentinel->m_next;
    return f == m_sentinel.get() ? nullptr : f;
}

TCFrame* TCFrameList::GetLast() const
{
    TCFrame* f = m_sentinel->m_prev;
    return f == m_sentinel.get() ? nullptr : f;
}

TCFrame* TCFrameList::GetNext(const TCFrame* frame) const
{
    if (!frame || frame->m_ownerList != this)
        return nullptr;
    TCFrame* f = frame->m_next;
    return f == m_sentinel.get() ? nullptr : f;
}

TCFrame* TCFrameList::GetPrev(const TCFrame* frame) const
{
    if (!frame || frame->m_ownerList != this)
        return nullptr;
    TCFrame* f = frame->m_prev;
    return f == m_sentinel.get() ? nullptr : f;
}

int TCFrameList::GetCount() const
{
    int n = 0;
    for (TCFrame* f = GetFirst(); f; f = GetNext(f))
        ++n;
    return n;
}

int TCFrameList::CountFloatingOnPage(const TCPage* page) const
{
    if (!page)
        return 0;
    int n = 0;
    for (TCFrame* f = GetFirst(); f; f = GetNext(f))
        if (f->GetPage() == page && f->IsFloating())
            ++n;
    return n;
}

// Moves the frames over in order, z-orders untouched, and leaves `other` empty. Given the list
// itself the loop would never end, as each frame taken from the head would return at the tail.
void TCFrameList::AppendList(TCFrameList& other)
{
    if (&other == this)
        return;
    while (TCFrame* f = other.GetFirst()) {
        other.RemoveFrame(f);
        AddFrame(f, TCFrame::kNoZOrder);
    }
}

// Taking from the tail and adding at the head keeps the order: A, B put before C gives B, C and
// then A, B, C.
void TCFrameList::PrependList(TCFrameList& other)
{
    if (&other == this)
        return;
    while (TCFrame* f = other.GetLast()) {
        other.RemoveFrame(f);
        AddHead(f);
    }
}

void TCFrameList::SortByZOrder()
{
    // Inserting each frame after every frame of its own or a lower z-order keeps equal z-orders
    // in their earlier order; frames without one go to the end in their order.
    TCFrameList sorted;
    while (TCFrame* f = GetFirst()) {
        RemoveFrame(f);
        sorted.AddFrame(f, f->m_zOrder);
    }
    // Frames without a z-order were appended; frames with one that came later were placed
    // before them only if higher ones existed, so move the unordered ones to the end.
    TCFrameList unordered;
    for (TCFrame* f = sorted.GetFirst(); f;) {
        // Fetched before the move: once f is in the other list, sorted.GetNext(f) is null and the
        // loop would stop early.
        TCFrame* next = sorted.GetNext(f);
        if (f->m_zOrder == TCFrame::kNoZOrder) {
            sorted.RemoveFrame(f);
            unordered.AddFrame(f, TCFrame::kNoZOrder);
        }
        f = next;
    }
    // The temporary lists own what they hold, so both must be emptied back into this one before
    // their destructors delete the frames.
    AppendList(sorted);
    AppendList(unordered);
}

void TCFrameList::ReinsertFrames(CZelDoc* doc, TCFrameList& other)
{
    // Head first: a frame taken out right after another one finds that one back in place.
    while (TCFrame* f = other.GetFirst()) {
        other.RemoveFrame(f);
        if (f->m_predecessorId == 0) {
            AddHead(f);
            continue;
        }
        // The search also enters groups, so the owner check keeps f from being linked beside a
        // member of a nested list. If the predecessor is not in this list, f goes to the end.
        TCFrame* before = FindFrameById(f->m_predecessorId);
        if (before && before->GetOwnerList() == this)
            InsertAfter(before, f);
        else
            AddFrame(f, TCFrame::kNoZOrder);
    }
}

void TCFrameList::DetachAttachments()
{
    for (TCFrame* f = GetFirst(); f; f = GetNext(f))
        f->ReleaseAttachments();
}

// Starts at the cached frame if it is in this list and walks towards the id as if ids rose along
// the list: from 5, a search for 8 goes forwards and one for 3 backwards. The full scan then
// covers lists in another order. Groups come last, so a direct frame wins over a group member with
// the same id.
TCFrame* TCFrameList::FindFrameById(int32_t id)
{
    if (g_findCache && g_findCache->m_ownerList == this) {
        if (g_findCache->m_id == id)
            return g_findCache;
        if (id > g_findCache->m_id) {
            for (TCFrame* f = GetNext(g_findCache); f; f = GetNext(f))
                if (f->m_id == id)
                    return g_findCache = f;
        } else {
            for (TCFrame* f = GetPrev(g_findCache); f; f = GetPrev(f))
                if (f->m_id == id)
                    return g_findCache = f;
        }
    }
    for (TCFrame* f = GetFirst(); f; f = GetNext(f))
        if (f->m_id == id)
            return g_findCache = f;
    for (TCFrame* f = GetFirst(); f; f = GetNext(f)) {
        if (f->m_type != TCFrame::kGroup)
            continue;
        // A group's content may not exist yet. It is created here so that its members can be
        // searched, which means a lookup can change the frame.
        if (!f->PeekContent())
            f->SetContent(f->CreateContent(TCFrame::kGroup));
        if (TCFrameList* members = f->GetGroupList())
            if (TCFrame* hit = members->FindFrameById(id))
                return hit;
    }
    g_findCache = nullptr;
    return nullptr;
}

// Kind 3 matches text frames and tables, 14 OLE items and 4 drawings; another number gives false.
// Groups count by what they contain.
bool TCFrameList::HasFrameOfKind(int kind)
{
    for (TCFrame* f = GetFirst(); f; f = GetNext(f)) {
        const int t = f->m_type;
        if ((kind == 3 && (TCFrame::IsTextType(t) || t == TCFrame::kTable)) ||
            (kind == 14 && t == TCFrame::kOleItem) || (kind == 4 && TCFrame::IsDrawingType(t)))
            return true;
        if (t == TCFrame::kGroup) {
            if (!f->PeekContent())
                f->SetContent(f->CreateContent(TCFrame::kGroup));
            if (TCFrameList* members = f->GetGroupList(); members && members->HasFrameOfKind(kind))
                return true;
        }
    }
    return false;
}

// Each list counts from 0, so the numbers of a group's members compare only with each other.
void TCFrameList::RenumberZOrder()
{
    int32_t z = 0;
    for (TCFrame* f = GetFirst(); f; f = GetNext(f)) {
        if (TCFrameList* members = f->GetGroupList())
            members->RenumberZOrder();
        f->m_zOrder = z++;
    }
}

void TCFrameList::SetPage(TCPage* page, TCFrame* ownerFrame, int flags)
{
    m_ownerFrame = ownerFrame;
    // Kept on the sentinel so that GetPage also answers for an empty list.
    m_sentinel->m_pagePtr = page;
    for (TCFrame* f = GetFirst(); f; f = GetNext(f))
        f->SetPage(page, flags);
}

TCPage* TCFrameList::GetPage() const
{
    return m_sentinel->m_pagePtr;
}

void TCFrameList::AttachToFrame(TCFrame& frame)
{
    m_ownerFrame = &frame;
}

TRect TCFrameList::GetUnionRect() const
{
    TCFrame* f = GetFirst();
    if (!f)
        return {};
    TRect u = f->m_rect;
    for (f = GetNext(f); f; f = GetNext(f)) {
        u.left = std::min(u.left, f->m_rect.left);
        u.top = std::min(u.top, f->m_rect.top);
        u.right = std::max(u.right, f->m_rect.right);
        u.bottom = std::max(u.bottom, f->m_rect.bottom);
    }
    return u;
}

// The delta is subtracted: {100, 0} moves the frames 100 to the left.
void TCFrameList::ShiftFrames(TPoint delta)
{
    for (TCFrame* f = GetFirst(); f; f = GetNext(f))
        f->OffsetBy(-delta.x, -delta.y);
}

// Acts on overhang past the right and bottom edges, each axis by itself. A union smaller than the
// paper shifts as a whole and ends centred on that axis; otherwise each overhanging frame is
// pulled in alone until its edge meets the paper's.
void TCFrameList::FitIntoPage(const TCPage* page)
{
    if (!page || IsEmpty())
        return;
    const int32_t w = page->m_paper.m_width;
    const int32_t h = page->m_paper.m_height;
    const TRect u = GetUnionRect();
    TPoint offset;
    // Pulls one frame in by writing its rectangle; its members and cells come along.
    auto pull = [](TCFrame* f, int32_t dx, int32_t dy) {
        f->m_rect = {f->m_rect.left + dx, f->m_rect.top + dy, f->m_rect.right + dx, f->m_rect.bottom + dy};
        // The signs are turned because ShiftFrames subtracts; the members thus move by (dx, dy)
        // like their group.
        if (TCFrameList* members = f->GetGroupList())
            members->ShiftFrames({-dx, -dy});
        else if (f->m_type == TCFrame::kTable && f->PeekContent())
            f->PeekContent()->ForEachPartFrame([&](TCFrame& cell) { cell.OffsetBy(dx, dy); });
    };
    if (u.right > w) {
        if (u.Width() < w) {
            // For paper 10000 wide and a union from 9000 to 11000 this is 9000 - (9000 + 10000 -
            // 11000) / 2 = 5000, which moves the union to 4000..6000.
            offset.x = u.left - (u.left + w - u.right) / 2;
        } else {
            for (TCFrame* f = GetFirst(); f; f = GetNext(f))
                if (f->m_rect.right > w)
                    pull(f, w - f->m_rect.right, 0);
        }
    }
    if (u.bottom > h) {
        if (u.Height() < h) {
            offset.y = u.top - (u.top + h - u.bottom) / 2;
        } else {
            for (TCFrame* f = GetFirst(); f; f = GetNext(f))
                if (f->m_rect.bottom > h)
                    pull(f, 0, h - f->m_rect.bottom);
        }
    }
    if (offset.x || offset.y)
        ShiftFrames(offset);
}

void TCFrameList::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        SerializeCount(ar, GetCount());
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kCountTag, kCountSize, e))
        FailModelRead(kReadFailedMessage);
    SerializeCount(ar, e.View().I32(0));
}

// When storing, `count` must equal the number of frames in the list, since all of them are written
// after it. Reading replaces the present content, and the old frames are gone even if the count is
// refused.
void TCFrameList::SerializeCount(fw::Archive& ar, int32_t count)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kCountSize);
        r.I32(0, count);
        WriteModelElement(ar, kCountTag, r);
        for (TCFrame* f = GetFirst(); f; f = GetNext(f))
            f->StoreRecord(ar);
        return;
    }
    RemoveAll();
    if (count < 0 || g_readDepth >= kMaxGroupDepth)
        FailModelRead(kReadFailedMessage);
    struct DepthGuard {
        // The destructor lowers the depth on an exception too, so a failed read does not use up
        // depth for later ones.
        DepthGuard() { ++g_readDepth; }
        ~DepthGuard() { --g_readDepth; }
    } depth;
    CZelDoc* doc = dynamic_cast<CZelDoc*>(ar.GetDocument());
    // Each frame is its own element, so a count larger than the stream runs into a failed read
    // rather than into memory.
    for (int32_t i = 0; i < count; ++i) {
        ModelElement e;
        if (!ReadModelElement(ar, TCFrame::kTag, TCFrame::kFixedSize, e))
            FailModelRead(kReadFailedMessage);
        std::unique_ptr<TCFrame> frame;
        // Taken from the raw record because it decides which object to create before the record
        // can be read into it.
        const bool picture = (e.View().U32(112) & TCFrame::kFlagPicture) != 0;
        if (picture) {
            if (FrameFactories().pictureFrame)
                frame = FrameFactories().pictureFrame();
            if (!frame) // a picture frame reads more than a plain frame can
                FailModelRead(kReadFailedMessage);
        } else {
            frame = std::make_unique<TCFrame>();
        }
        frame->SerializeRecord(ar, e.fixed);
        if (picture && FrameFactories().bindPicture)
            FrameFactories().bindPicture(*frame, doc);
        // A frame that ends up without a page is kept only while m_clipLoading is set; otherwise
        // its unique_ptr deletes it here. Kept frames go to the tail, so stream order becomes list
        // order.
        if (frame->GetPage() || (doc && doc->m_clipLoading))
            Link(frame.release(), m_sentinel->m_prev);
    }
}
