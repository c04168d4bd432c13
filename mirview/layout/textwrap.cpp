/*
 * Works out which stretches of a text line stay free beside the frames that text wraps around, and
 * lays text out again when the wrapping changes. Each page keeps an array of records with the
 * outer rectangles of its wrapping frames. ComputeLineSegments gathers regions from that array and
 * from frames anchored in the text, then cuts them out of the line's band. The records are copies,
 * so the array has to be updated after a frame moves or changes its wrap side, and before text is
 * reflowed. Collecting regions also uses a program-wide memo of the last walk over the lines.
 */
#include "layout/textwrap.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "layout/measure.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/typeset.h"
#include "print/forminfo.h"

namespace {

// Bits 4 and 5 hold the wrap side: 0 for no wrapping, 1 for text beside the frame, 2 for a frame
// that blocks the whole line.
constexpr uint32_t kWrapSideMask = 0x30;
constexpr uint32_t kInlineWrapMask = 0xC0;
// Second document flags word: frames anchored to the page take part in wrapping.
constexpr uint32_t kDocAnchoredFrames = 0x40;
// First document flags word: the wrap side new frames get.
constexpr uint32_t kDocDefaultWrapSide = 0x30;
// Nested in-text frames reflow one level up at a time; a damaged file must not loop.
constexpr int kMaxReflowDepth = 32;

// A missing frame counts as horizontal.
bool IsVertical(const TCFrame* frame) { return frame && frame->m_textDirection != 0; }

// Margins push each edge outwards: left 100 and right 200 with margins of 5 give 95 and 205.
TRect Grow(const TRect& r, const TRect& m) { return {r.left - m.left, r.top - m.top, r.right + m.right, r.bottom + m.bottom}; }

bool Overlaps(const TRect& r, const TRect& band)
{
    // The comparisons are strict, so rectangles that merely touch do not overlap: a frame ending
    // at 100 leaves a band starting at 100 free.
    return r.top < band.bottom && r.bottom > band.top && r.left < band.right && r.right > band.left;
}

TRect AnchoredRect(TCLine* line, TCFrame* frame, bool firstTable)
{
    // Without an anchor line there is nothing to place the frame against, and its own rectangle is
    // used.
    return line ? line->GetAnchoredFrameRect(frame, false, firstTable) : frame->m_rect;
}

void Reflow(CZelDoc* doc, TCLine* from, TCLine* to)
{
    // Repaint down to the end of the last frame: the wrap change moves everything below.
    if (auto& hook = TextWrapServices().reflowAndRepaint)
        hook(doc, from, to, kRepaintToFrameEnd);
    else
        ReflowAndRepaint(doc, from, to, kRepaintToFrameEnd, nullptr);
}

bool HasCaret(CZelDoc* doc)
{
    auto& caret = FlowServices().caret;
    return doc->m_caret || (caret && caret(doc));
}

// A blocking frame takes the whole band along the line when it meets the band across it.
bool BlockBand(TRect r, const TRect& band, bool vertical, TCWrapRegions& regions)
{
    // For a band from 0 to 500, a frame from 100 to 200 is widened to 0 to 500, so cutting it out
    // leaves no segment. Vertical text does the same from top to bottom.
    if (!vertical && r.left < band.right && r.right > band.left) {
        r.left = band.left;
        r.right = band.right;
    } else if (vertical && r.top < band.bottom && r.bottom > band.top) {
        r.top = band.top;
        r.bottom = band.bottom;
    }
    if (!Overlaps(r, band))
        return false;
    // The blocking region replaces those collected so far, as nothing else can matter for this
    // band.
    regions.assign(1, r);
    return true;
}

int Subtract(const TCWrapRegions& regions, bool vertical, int32_t start, int32_t end, TCLineSegments& segs)
{
    // Segments stay sorted and apart. From 0 to 100, region 20 to 40 leaves 0 to 20 and 40 to 100;
    // region 30 to 60 then passes the first, which ends before it, and moves the start of the
    // second to 60.
    segs.assign(1, TCLineSegment{start, end});
    for (const TRect& region : regions) {
        const int32_t l = vertical ? region.top : region.left;
        const int32_t r = vertical ? region.bottom : region.right;
        if (l >= r) // an empty region takes nothing away
            continue;
        for (size_t k = 0; k < segs.size(); ++k) {
            TCLineSegment& seg = segs[k];
            if (seg.IsEmpty())
                continue;
            if (l > seg.start) {
                if (l >= seg.end)
                    continue;
                // The region covers the rest of this segment and may reach into the next one, so
                // the loop goes on.
                if (r >= seg.end) {
                    seg.end = l;
                    continue;
                }
                // The part behind the region must be noted before the end is cut. The insert may
                // move the vector's storage, so seg must not be used after it.
                const TCLineSegment rest{r, seg.end};
                seg.end = l;
                segs.insert(segs.begin() + std::ptrdiff_t(k) + 1, rest);
                // The region ended inside this segment, and the later ones start further on.
                break;
            }
            if (r >= seg.end) {
                // A fully covered segment is emptied, not erased, which keeps k valid; the empty
                // ones are removed together at the end.
                seg = {};
                continue;
            }
            if (r > seg.start)
                seg.start = r;
            // The region ends inside this segment or before it, so it cannot reach the ones after.
            break;
        }
    }
    std::erase_if(segs, [](const TCLineSegment& s) { return s.IsEmpty(); });
    return int(segs.size());
}

const TCParaAtt* ParaOf(CZelDoc* doc, const TCLine* line)
{
    // The result is null without a document or a paragraph table, which callers have to test.
    const TCParaAttArray* table = doc ? doc->GetParaAttArray() : nullptr;
    return table ? &table->GetAt(line->GetParaAttIndex()) : nullptr;
}

} // namespace

// ---- the array --------------------------------------------------------------------------------

void TCRunAroundArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U32(0, uint32_t(m_records.size()));
        // The buffer is sized from the number of records, and the offsets written here must match
        // those read below, or stored documents would load with shifted fields.
        fw::RecordBuffer tail(m_records.size() * TCRunAround::kSize);
        size_t off = 0;
        for (const TCRunAround& r : m_records) {
            tail.U32(off, r.m_frameId);
            tail.I32(off + 4, r.m_left);
            tail.I32(off + 8, r.m_top);
            tail.I32(off + 12, r.m_right);
            tail.I32(off + 16, r.m_bottom);
            tail.U8(off + 20, r.m_wrapSide);
            tail.U8(off + 21, r.m_inlineWrap);
            tail.U8(off + 22, r.m_placement);
            tail.U8(off + 23, r.m_reserved);
            off += TCRunAround::kSize;
        }
        WriteModelElement(ar, kTag, fixed, std::span<const uint8_t>(tail.data(), tail.size()));
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    // The check below widens the count to 64 bits, so a huge count cannot wrap around and match a
    // short tail.
    const uint32_t count = e.View().U32(0);
    // The count must match the records that are there; nothing is sized from the count alone.
    if (e.tail.size() != uint64_t(count) * TCRunAround::kSize)
        FailModelRead(kReadFailedMessage);
    fw::RecordView v(e.tail);
    std::vector<TCRunAround> records(count);
    size_t off = 0;
    for (TCRunAround& r : records) {
        r.m_frameId = v.U32(off);
        r.m_left = v.I32(off + 4);
        r.m_top = v.I32(off + 8);
        r.m_right = v.I32(off + 12);
        r.m_bottom = v.I32(off + 16);
        r.m_wrapSide = v.U8(off + 20);
        r.m_inlineWrap = v.U8(off + 21);
        r.m_placement = v.U8(off + 22);
        r.m_reserved = v.U8(off + 23);
        off += TCRunAround::kSize;
    }
    // The records are filled in a local vector first, so the array changes only after the whole
    // tail has been read.
    m_records = std::move(records);
}

int TCRunAroundArray::FindByFrameId(uint32_t id) const
{
    // Answers the first match, or -1 when the frame has no record.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].m_frameId == id)
            return int(i);
    return -1;
}

void TCRunAroundArray::AddRunAround(const TCFrame* frame)
{
    if (!frame)
        return;
    // Margins are already part of the stored rectangle; CollectPageWrapRegions uses it as it is
    // and must not add them again.
    const TRect r = Grow(frame->m_rect, frame->m_margins);
    TCRunAround rec;
    const int at = FindByFrameId(uint32_t(frame->m_id));
    // An existing record is copied first, so its reserved byte survives the update, and it is then
    // written back in place. This keeps one record for a frame id, however often the frame is
    // added.
    if (at >= 0)
        rec = m_records[size_t(at)];
    rec.m_frameId = uint32_t(frame->m_id);
    rec.m_left = r.left;
    rec.m_top = r.top;
    rec.m_right = r.right;
    rec.m_bottom = r.bottom;
    rec.m_wrapSide = uint8_t(GetFrameWrapSide(frame));
    rec.m_inlineWrap = uint8_t(GetFrameInlineWrap(frame));
    rec.m_placement = uint8_t(frame->GetPlacementMode());
    if (at >= 0)
        m_records[size_t(at)] = rec;
    else
        m_records.push_back(rec);
}

void RegisterTextWrapFactories()
{
    // Pages get their wrap array through this factory, so registration has to come before the
    // factory is used.
    PageFactories().wrapArray = [] { return std::make_unique<TCRunAroundArray>(); };
}

// Flags 0x20 give 2: the mask keeps bits 4 and 5 and the shift brings them down to 0 to 3.
int GetFrameWrapSide(const TCFrame* frame) { return frame ? int((frame->m_flags & kWrapSideMask) >> 4) : 0; }
int GetFrameInlineWrap(const TCFrame* frame) { return frame ? int((frame->m_flags & kInlineWrapMask) >> 6) : 0; }

TCTextWrapServices& TextWrapServices()
{
    // One table serves all callers and is created on the first call; a hook set through the
    // reference applies everywhere.
    static TCTextWrapServices services;
    return services;
}

// ---- page-level maintenance -------------------------------------------------------------------

TCRunAroundArray* GetRunAroundArray(const TCPage* page)
{
    // The cast answers null when the slot is empty or holds another type.
    return page ? dynamic_cast<TCRunAroundArray*>(page->m_wrapArray.get()) : nullptr;
}

TCRunAroundArray* EnsureRunAroundArray(TCPage* page)
{
    if (!page)
        return nullptr;
    if (TCRunAroundArray* array = GetRunAroundArray(page))
        return array;
    // Whatever else sat in the slot cannot serve as wrap records.
    auto array = std::make_unique<TCRunAroundArray>();
    // The raw pointer is taken before the move, which leaves the local owner empty.
    TCRunAroundArray* raw = array.get();
    page->m_wrapArray = std::move(array);
    return raw;
}

void AddFrameToRunAround(TCPage* page, const TCFrame* frame)
{
    if (!page || !frame)
        return;
    EnsureRunAroundArray(page)->AddRunAround(frame);
}

static void AddGroupMembers(TCPage* page, const TCFrameList* members, int depth)
{
    // The depth limit ends the search when groups are nested too deeply or contain themselves.
    if (!page || !members || depth > kMaxReflowDepth)
        return;
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m)) {
        // A member with its own wrap side is recorded as it is, without a look inside; a group
        // without one is searched further.
        if (GetFrameWrapSide(m))
            AddFrameToRunAround(page, m);
        else if (m->m_type == TCFrame::kGroup)
            AddGroupMembers(page, m->GetGroupList(), depth + 1);
    }
}

void AddGroupToRunAround(TCPage* page, const TCFrameList* members) { AddGroupMembers(page, members, 0); }

void RebuildRunAroundArray(TCPage* page)
{
    if (!page)
        return;
    // Emptying the array first drops the records of frames that are gone or no longer wrap.
    EnsureRunAroundArray(page)->RemoveAll();
    const TCFrameList& layout = page->GetLayoutFrames();
    for (TCFrame* f = layout.GetFirst(); f; f = layout.GetNext(f))
        if (GetFrameWrapSide(f))
            AddFrameToRunAround(page, f);
    CZelDoc* doc = page->GetDocument();
    // Frames from the document's anchored list take part only when this flag is set.
    if (!doc || !(doc->m_flags2 & kDocAnchoredFrames))
        return;
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    if (!anchored)
        return;
    for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f)) {
        // Frames tied to a line are left out: CollectFloatingOfLine finds them while walking the
        // text, and a record here would count them twice.
        if (f->GetPage() != page || !f->IsFloating() || f->m_anchorLine)
            continue;
        if (GetFrameWrapSide(f))
            AddFrameToRunAround(page, f);
        else if (f->m_type == TCFrame::kGroup)
            AddGroupToRunAround(page, f->GetGroupList());
    }
}

static int HasWrapSide(const TCFrame* frame, int depth)
{
    if (!frame || depth > kMaxReflowDepth)
        return 0;
    if (GetFrameWrapSide(frame))
        return 1;
    if (frame->m_type != TCFrame::kGroup)
        return 0;
    const TCFrameList* members = frame->GetGroupList();
    if (!members)
        return 0;
    // One wrapping member is enough for the whole group, at whatever level within the depth limit.
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
        if (HasWrapSide(m, depth + 1))
            return 1;
    return 0;
}

int FrameHasWrapSide(const TCFrame* frame) { return HasWrapSide(frame, 0); }

// ---- line-band geometry -----------------------------------------------------------------------

int ComputeLineSegments(CZelDoc* doc, TCFrame* frame, TCLine* line, const TRect& band, TCPage* page,
                        TCLineSegments& segments)
{
    // An answer of 0 with no segments means the line has no room here, but also that the frame, or
    // the page of a body frame, was missing.
    segments.clear();
    if (!frame)
        return 0;
    // One buffer for the program: it keeps its capacity, so a band allocates nothing.
    thread_local TCWrapRegions regions;
    regions.clear();
    if (frame->m_type == TCFrame::kBodyText) {
        if (!page)
            return 0;
        // Page records apply to body text alone. This call empties the regions itself, so it must
        // come before CollectTextWrapRegions, which adds to them.
        CollectPageWrapRegions(page, band, regions);
    }
    const bool vertical = IsVertical(frame);
    const int count = CollectTextWrapRegions(doc, frame, line, band, regions, vertical);
    // Regions are cut out along the direction of the text: top to bottom for vertical frames, left
    // to right otherwise. Without regions the whole band is one segment.
    if (count > 0)
        return vertical ? SubtractWrapRegionsVertical(regions, band.top, band.bottom, segments)
                        : SubtractWrapRegions(regions, band.left, band.right, segments);
    return vertical ? SetLineSegment(segments, band.top, band.bottom) : SetLineSegment(segments, band.left, band.right);
}

int CollectPageWrapRegions(const TCPage* page, const TRect& band, TCWrapRegions& regions)
{
    regions.clear();
    const TCRunAroundArray* array = GetRunAroundArray(page);
    if (!array)
        return 0;
    for (const TCRunAround& rec : array->Records()) {
        const TRect r{rec.m_left, rec.m_top, rec.m_right, rec.m_bottom};
        if (rec.m_wrapSide == 1 && Overlaps(r, band)) {
            regions.push_back(r);
        } else if (rec.m_wrapSide == 2 && Overlaps(r, band)) {
            // One blocking record decides: regions found earlier give way to the whole band, and
            // the remaining records are not read.
            regions.assign(1, band);
            return 1;
        }
    }
    return int(regions.size());
}

static int CollectGroup(TCLine* anchorLine, int nodeIndex, const TCFrameList* members, const TRect& band,
                        TCWrapRegions& regions, bool vertical, int depth)
{
    if (!members || depth > kMaxReflowDepth)
        return 0;
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m)) {
        const int side = GetFrameWrapSide(m);
        if (!side) {
            // A group without a wrap side of its own is searched, and a non-zero answer from
            // inside ends the outer walk as well.
            if (m->m_type == TCFrame::kGroup)
                if (int r = CollectGroup(anchorLine, nodeIndex, m->GetGroupList(), band, regions, vertical, depth + 1))
                    return r;
            continue;
        }
        // With basis 0 the member's rectangle is used as it stands; otherwise it is placed by the
        // anchor line.
        const TRect placed = m->m_basis == 0 ? m->m_rect : AnchoredRect(anchorLine, m, nodeIndex != 0);
        const TRect r = Grow(placed, m->m_margins);
        if (side == 1 && Overlaps(r, band))
            regions.push_back(r);
        else if (side == 2 && BlockBand(r, band, vertical, regions))
            return 1;
    }
    return 0;
}

int CollectGroupWrapRegions(TCLine* anchorLine, int nodeIndex, const TCFrameList* members, const TRect& band,
                            TCWrapRegions& regions, bool vertical)
{
    return CollectGroup(anchorLine, nodeIndex, members, band, regions, vertical, 0);
}

namespace {

// The lines the two walks below pass, remembered from the last call up to the line it was for.
// Lines are laid out one after the other, so the next call is usually for that line or the next:
// without this a page of n lines cost n² steps whenever wrapping applies. A remembered line is
// trusted only while a frame it holds still names it as its anchor line (an edit may have deleted
// it since): pointers are compared before any is followed.
struct WrapWalkMemo {
    const CZelDoc* doc = nullptr;
    int serial = 0; // the document's, as another may come to stand at the same address
    const TCFrame* frame = nullptr;
    const TCPage* page = nullptr;
    const TCLine* start = nullptr;
    const TCLine* end = nullptr;
    std::vector<TCLine*> floating; // object lines from start, strictly before end
    // Runs parallel to floating: entry k is the id of a frame that must still name line k as its
    // anchor line.
    std::vector<int32_t> floatingWitnesses;
    std::vector<TCLine*> inText; // lines of the frame's own list holding objects, before end
    std::vector<int32_t> inTextWitnesses;
};
// There is one memo for the program, so a call for another frame replaces it, and switching
// between two frames costs a full walk at each change.
WrapWalkMemo g_wrapWalk;
bool g_wrapWalkMemoOn = true;

bool HoldsObject(const TCLine* l)
{
    const TCCharNodeArray* nodes = l->GetNodes();
    for (int i = 0; nodes && i < nodes->GetSize(); ++i)
        if ((*nodes)[i].IsObject())
            return true;
    return false;
}

bool Checkable(const std::vector<int32_t>& witnesses)
{
    // A witness of 0 means that no frame vouches for the line, so the pointer could not be checked
    // later and the walk must not be remembered.
    return std::find(witnesses.begin(), witnesses.end(), 0) == witnesses.end();
}

// The floating frames' regions of one line; 0 to go on, else the final count.
int CollectFloatingOfLine(CZelDoc* doc, TCLine* walk, bool current, const TRect& band, TCWrapRegions& regions,
                          bool vertical)
{
    const TCCharNodeArray* nodes = walk->GetNodes();
    // The current line is searched even without line flag 1; an earlier line needs the flag.
    if (!nodes || !(current || walk->GetLineFlag(1)))
        return 0;
    for (int i = 0; i < nodes->GetSize(); ++i) {
        const TCCharNode& node = (*nodes)[i];
        if (!node.IsObject())
            continue;
        TCFrame* f = doc->FindFrameById(int32_t(node.value), walk);
        // In-text frames are left to CollectInTextOfLine.
        if (!f || !f->IsFloating())
            continue;
        switch (GetFrameWrapSide(f)) {
        case 0: {
            // A group without its own wrap side counts only with the document flag set, and on the
            // current line only when another line precedes it in its list.
            const bool hasPrev = walk->GetOwner() && walk->GetOwner()->GetPrev(walk);
            if ((doc->m_flags2 & kDocAnchoredFrames) && f->m_type == TCFrame::kGroup && (!current || hasPrev))
                if (int r = CollectGroupWrapRegions(walk, i, f->GetGroupList(), band, regions, vertical))
                    return r;
            break;
        }
        case 1: {
            const TRect r = Grow(AnchoredRect(walk, f, i != 0), f->m_margins);
            if (Overlaps(r, band))
                regions.push_back(r);
            break;
        }
        case 2:
            // Answering 1 ends the whole collection, since the blocking frame has already replaced
            // the regions.
            if (BlockBand(Grow(AnchoredRect(walk, f, i != 0), f->m_margins), band, vertical, regions))
                return 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

// The in-text frames of an earlier line that reach down into the band.
void CollectInTextOfLine(CZelDoc* doc, TCFrame* frame, TCLine* l, const TRect& band, TCWrapRegions& regions,
                         bool vertical)
{
    if (l->GetDescent() <= 0)
        return;
    // The line's lower edge, measured from the frame's top, or from its right edge in vertical
    // text. With frame top 100, place 40 and descent 20 it lies at 160: a band starting at 150 is
    // reached, one starting at 170 is not.
    const int32_t b = l->GetY() + l->GetDescent();
    const bool reaches = vertical ? frame->m_rect.right - b < band.right : band.top < b + frame->m_rect.top;
    const TCCharNodeArray* nodes = l->GetNodes();
    if (!reaches || !nodes)
        return;
    for (int i = 0; i < nodes->GetSize(); ++i) {
        const TCCharNode& node = (*nodes)[i];
        if (!node.IsObject())
            continue;
        TCFrame* f = doc->FindFrameById(int32_t(node.value), l);
        if (!f || f->IsFloating() || !GetFrameInlineWrap(f))
            continue;
        // Margins widen the rectangle along the line only, so an in-text frame does not affect
        // bands above or below its real edges.
        TRect r = f->m_rect;
        if (vertical) {
            r.top -= f->m_margins.top;
            r.bottom += f->m_margins.bottom;
        } else {
            r.left -= f->m_margins.left;
            r.right += f->m_margins.right;
        }
        if (Overlaps(r, band))
            regions.push_back(r);
    }
}

} // namespace

int32_t AnchorWitness(CZelDoc* doc, const TCLine* l)
{
    const TCCharNodeArray* nodes = l->GetNodes();
    // The first object whose frame names this line as its anchor serves as witness; a line without
    // such a frame yields 0.
    for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (!n.IsObject())
            continue;
        if (const TCFrame* f = doc->FindFrameById(int32_t(n.value)); f && f->m_anchorLine == l)
            return f->m_id;
    }
    return 0;
}

bool StillAnchored(CZelDoc* doc, const TCLine* l, int32_t witness)
{
    const TCFrame* f = witness ? doc->FindFrameById(witness) : nullptr;
    // The line pointer is compared and not followed, because the line may have been deleted since
    // it was remembered.
    return f && f->m_anchorLine == l;
}

void SetTextWrapWalkMemo(bool on)
{
    g_wrapWalkMemoOn = on;
    // The memo is emptied when switching on as well as off, so nothing from before the switch is
    // used.
    g_wrapWalk = {};
}

int CollectTextWrapRegions(CZelDoc* doc, TCFrame* frame, TCLine* line, const TRect& band, TCWrapRegions& regions,
                           bool vertical)
{
    if (!frame)
        return int(regions.size());
    frame->GetContent();
    TCLineList* list = frame->GetLineList();
    // Without lines there is nothing anchored; the page's regions still stand.
    if (!list || !doc)
        return int(regions.size());

    // Floating frames anchored in the text of this page up to the current line: the object lines
    // the walk passes, then the current line itself when the walk reaches it.
    TCPage* framePage = frame->GetPage();
    // Body text starts at the first line of the page, which need not belong to this frame; other
    // frames start at their own first line.
    TCLine* start = frame->m_type == TCFrame::kBodyText && framePage ? framePage->GetFirstLine() : list->GetFirst();
    WrapWalkMemo& memo = g_wrapWalk;
    // The null test on line comes first, as the next condition follows the pointer. One difference
    // in document, serial, frame, page or start line rules the memo out.
    const bool same = g_wrapWalkMemoOn && line && line->GetOwner() == list && memo.doc == doc
                      && memo.serial == doc->GetSerial() && memo.frame == frame && memo.page == framePage
                      && memo.start == start && start;
    TCLine* before = same ? list->GetPrev(line) : nullptr;
    // The memo fits when it ended at this line, as for a second band of the same line, or at the
    // line just before it.
    const bool follows = same && (memo.end == line || (before && memo.end == before));

    std::vector<TCLine*> floating;
    std::vector<int32_t> floatingWitnesses;
    bool reached = false;
    bool known = false;
    if (follows) {
        bool valid = true;
        for (size_t k = 0; k < memo.floating.size() && valid; ++k) {
            // StillAnchored has to stay first: the other two conditions read the line, which is
            // allowed only once the witness has confirmed it.
            TCLine* l = memo.floating[k];
            valid = StillAnchored(doc, l, memo.floatingWitnesses[k]) && l->GetLineFlag(1)
                    && (l == start || l->GetPage() == framePage);
        }
        if (valid) {
            floating = memo.floating;
            floatingWitnesses = memo.floatingWitnesses;
            // The memo stops short of its end line. When the walk moves on by one, that line is
            // now an earlier one and has to be added.
            if (memo.end != line && before->GetLineFlag(1)) {
                floating.push_back(before);
                floatingWitnesses.push_back(AnchorWitness(doc, before));
            }
            // The walk steps onto the line only while it stays on the page.
            reached = line == start || line->GetPage() == framePage;
            known = true;
        }
    }
    if (!known) {
        for (TCLine* walk = start; walk;) {
            if (walk == line) {
                reached = true;
                break;
            }
            if (walk->GetLineFlag(1)) {
                floating.push_back(walk);
                // Witnesses are looked up only while the memo is on; without it they would never
                // be read.
                floatingWitnesses.push_back(g_wrapWalkMemoOn ? AnchorWitness(doc, walk) : 0);
            }
            TCLineList* owner = walk->GetOwner();
            TCLine* next = owner ? owner->GetNextLine(walk) : nullptr;
            // The walk ends with the page's text. If the line was not met by then, reached stays
            // false and its floating frames are not collected.
            if (!next || next->GetPage() != framePage)
                break;
            walk = next;
        }
    }

    // In-text frames of earlier lines of the frame's own text.
    std::vector<TCLine*> inText;
    std::vector<int32_t> inTextWitnesses;
    bool listReached = false;
    known = false;
    if (follows) {
        bool valid = true;
        for (size_t k = 0; k < memo.inText.size() && valid; ++k) {
            TCLine* l = memo.inText[k];
            // These lines must also still be in this frame's list, as an edit may have moved one
            // to another frame.
            valid = StillAnchored(doc, l, memo.inTextWitnesses[k]) && l->GetOwner() == list;
        }
        if (valid) {
            inText = memo.inText;
            inTextWitnesses = memo.inTextWitnesses;
            if (memo.end != line && HoldsObject(before)) {
                inText.push_back(before);
                inTextWitnesses.push_back(AnchorWitness(doc, before));
            }
            listReached = known = true;
        }
    }
    if (!known) {
        TCLine* l = list->GetFirst();
        for (; l && l != line; l = list->GetNext(l))
            if (HoldsObject(l)) {
                inText.push_back(l);
                inTextWitnesses.push_back(g_wrapWalkMemoOn ? AnchorWitness(doc, l) : 0);
            }
        // A null line runs to the end of the list and must not count as reached.
        listReached = l == line && l;
    }

    // The memo is kept only when both walks arrived at the line and each remembered line has a
    // witness; otherwise it is cleared and the next call walks in full. The line vectors are
    // copied into it because the loops below still read them, while the witnesses are done with
    // and can be moved.
    if (g_wrapWalkMemoOn && reached && listReached && line->GetOwner() == list && Checkable(floatingWitnesses)
        && Checkable(inTextWitnesses))
        memo = {doc, doc->GetSerial(), frame, framePage, start, line, floating, std::move(floatingWitnesses), inText,
                std::move(inTextWitnesses)};
    else
        memo = {};

    for (TCLine* l : floating)
        if (int r = CollectFloatingOfLine(doc, l, false, band, regions, vertical))
            return r;
    if (reached)
        if (int r = CollectFloatingOfLine(doc, line, true, band, regions, vertical))
            return r;
    // In-text frames come last, so a blocking floating frame above has already returned without
    // them.
    for (TCLine* l : inText)
        CollectInTextOfLine(doc, frame, l, band, regions, vertical);
    return int(regions.size());
}

int SubtractWrapRegions(const TCWrapRegions& regions, int32_t start, int32_t end, TCLineSegments& segments)
{
    return Subtract(regions, false, start, end, segments);
}

int SubtractWrapRegionsVertical(const TCWrapRegions& regions, int32_t top, int32_t bottom, TCLineSegments& segments)
{
    return Subtract(regions, true, top, bottom, segments);
}

int SetLineSegment(TCLineSegments& segments, int32_t start, int32_t end)
{
    // The whole band as one segment, for a line that nothing stands in the way of.
    segments.assign(1, TCLineSegment{start, end});
    return 1;
}

int FindNextLineSegment(const TCLineSegments& segments, int index)
{
    // The search includes the index itself, so a caller looking for the next segment passes its
    // current index plus one.
    if (index < 0)
        return -1;
    for (size_t i = size_t(index); i < segments.size(); ++i)
        if (!segments[i].IsEmpty())
            return int(i);
    return -1;
}

int GetLineSegment(const TCLineSegments& segments, int index, int32_t& start, int32_t& width)
{
    // On 0 the two results keep their old values, so the answer must be tested before they are
    // used.
    if (index < 0 || size_t(index) >= segments.size())
        return 0;
    start = segments[size_t(index)].start;
    width = segments[size_t(index)].end - segments[size_t(index)].start;
    return 1;
}

// ---- vertical limits --------------------------------------------------------------------------

int32_t GetLineBottom(CZelDoc* doc, const TCFrame* frame, const TCLine* line)
{
    if (!frame || !line || !frame->PeekContent())
        return 0;
    int32_t bottom = line->GetY() + line->GetDescent();
    switch (frame->m_type) {
    case TCFrame::kTextBox:
    case TCFrame::kCellText:
    case TCFrame::kFootnoteArea:
    case TCFrame::kHeader:
    case TCFrame::kFooter: {
        // In these frames the extra line spacing counts towards the bottom, unless the paragraph's
        // table line option is 1. A missing paragraph table counts as not 1.
        const TCParaAtt* para = ParaOf(doc, line);
        if (!para || para->GetTableLineOption() != 1)
            bottom += GetLineSpacingExtra(doc, line, false);
        break;
    }
    default:
        break;
    }
    return bottom;
}

int32_t GetRoomBelowLine(CZelDoc* doc, const TCPage* page, const TCFrame* frame, int32_t y)
{
    if (!frame)
        return 0;
    const bool vertical = IsVertical(frame);
    int32_t position, room;
    const TCFormInfo* grid = doc && doc->IsFormGridActive() ? doc->GetFormInfo() : nullptr;
    if (grid && frame->m_type == TCFrame::kBodyText) {
        // The row count may exceed the positions that are there, so the smaller of the two is
        // used.
        const size_t rows = std::min<size_t>(grid->m_rowCount, grid->m_rowPositions.size());
        const int32_t lastRow = rows ? int32_t(grid->m_rowPositions[rows - 1]) : 0;
        // On a form grid the room ends at the last row, not at the frame's bottom edge.
        room = grid->m_margins.top + lastRow - y;
        position = y + frame->m_rect.top;
    } else if (!vertical) {
        // With frame top 100, bottom 900 and y 300, the position is 400 and the room 500. A
        // blocking record whose top is at 650 cuts the room to 250.
        position = frame->m_rect.top + y;
        room = frame->m_rect.bottom - position;
    } else {
        position = frame->m_rect.right - y;
        room = position - frame->m_rect.left;
    }
    if (const TCRunAroundArray* array = GetRunAroundArray(page)) {
        for (const TCRunAround& rec : array->Records()) {
            if (rec.m_wrapSide != 2)
                continue;
            const int32_t c = vertical ? position - rec.m_right : rec.m_top - position;
            // Records at or above the position are ignored; of those below, the nearest decides.
            if (c > 0 && c < room)
                room = c;
        }
    }
    return room;
}

int32_t GetHeaderOverlap(const TCPage* page, const TCFrame* frame)
{
    const TCFrame* header = page && frame ? page->GetHeaderFrame() : nullptr;
    if (!header)
        return 0;
    const int32_t overlap = IsVertical(frame) ? frame->m_rect.right - header->m_rect.left
                                              : header->m_rect.bottom - frame->m_rect.top;
    // A header that ends above the text gives a negative difference, which counts as no overlap:
    // bottom 120 against top 100 gives 20, bottom 90 gives 0.
    return std::max(overlap, 0);
}

static const TCFrame* FootArea(const TCPage* page, const TCFrame* frame)
{
    if (!page || !frame)
        return nullptr;
    // The areas are tried in order: the note area found by the frame's owner id, one that names
    // this frame as its owner, then the page's footer, which may be null.
    if (const TCFrame* notes = page->FindFootnoteFrame(frame->m_ownerFrameId))
        return notes;
    // Note areas name the body frame they serve in their own owner field; the body frame's
    // field stays 0 in files and in the areas the flow makes.
    const TCFrameList& list = page->GetLayoutFrames();
    for (const TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_type == TCFrame::kFootnoteArea && frame->m_id > 0 && f->m_ownerFrameId == frame->m_id)
            return f;
    return page->GetFooterFrame();
}

int32_t GetFootAreaOverlap(const TCPage* page, const TCFrame* frame)
{
    const TCFrame* area = FootArea(page, frame);
    if (!area)
        return 0;
    // The overlap is measured at the edge where the text ends: the left one in vertical text, the
    // bottom one otherwise.
    const int32_t overlap = IsVertical(frame) ? area->m_rect.right - frame->m_rect.left
                                              : frame->m_rect.bottom - area->m_rect.top;
    return std::max(overlap, 0);
}

int32_t GetFootAreaTop(const TCPage* page, const TCFrame* frame)
{
    // The answer 0 also stands for no area at all, so it is not proof of an area at the page edge.
    const TCFrame* area = FootArea(page, frame);
    if (!area)
        return 0;
    return IsVertical(frame) ? area->m_rect.right : area->m_rect.top;
}

// ---- reflow -----------------------------------------------------------------------------------

void ReflowPageText(CZelDoc* doc, TCPage* page)
{
    if (!doc || !page || doc->IsMasterPage(page))
        return;
    TCFrame* frame = page->GetFirstFrame();
    if (!frame)
        return;
    const TCTextWrapServices& s = TextWrapServices();
    // The wait cursor is switched off again at the end; a return added in between would leave it
    // on.
    if (s.waitCursor)
        s.waitCursor(true);
    if (TCLine* first = frame->GetFirstLine()) {
        Reflow(doc, first, page->GetLastLine());
    } else if (TCPageArray* array = doc->GetPageArray()) {
        // The first frame is empty, so text is pulled in from the nearest page that has a line,
        // starting with this one. Page numbers count from 1, array places from 0.
        for (int n = page->m_pageNumber; n >= 1 && n <= array->GetSize(); ++n) {
            TCPage* p = array->GetAt(n - 1);
            TCLine* source = p ? p->GetFirstLine() : nullptr;
            if (!source)
                continue;
            // The source is the first line of its frame, so its whole text moves.
            const bool moved = s.moveTextInto ? s.moveTextInto(doc, source, frame)
                                              : MoveLinesToFrame(source, frame, 0) != 0;
            if (moved) {
                // The first line is read again, because the frame had none before the move.
                TCLine* first = frame->GetFirstLine();
                TCLineList* list = first ? first->GetOwner() : nullptr;
                if (first)
                    Reflow(doc, first, list ? list->GetNextLine(first) : nullptr);
            }
            // The first page with text settles it, even when the move failed; text from later
            // pages must not jump ahead of it.
            break;
        }
    }
    if (s.waitCursor)
        s.waitCursor(false);
}

static void ReflowAround(CZelDoc* doc, TCFrame* frame, bool caretInTable, int depth)
{
    // A floating frame has no place in the flow of the text, so there is nothing to do here for
    // it.
    if (!doc || !frame || frame->IsFloating() || depth > kMaxReflowDepth)
        return;
    const TCTextWrapServices& s = TextWrapServices();
    TCLine* anchor = nullptr;
    int index = 0;
    // Without the lookup hook the anchor line cannot be found, and nothing is reflowed.
    if (!s.findFramePosition || !s.findFramePosition(doc, frame->GetPage(), frame->m_id, anchor, index) || !anchor)
        return;
    TCFrame* holder = anchor->GetFrame();
    TCLineList* list = anchor->GetOwner();
    if (!holder || !list)
        return;

    const TCFlowServices& flow = FlowServices();
    if (holder->m_type == TCFrame::kCellText) {
        // A cell with a continuation is queued for fitting, if that hook is set, instead of being
        // reflowed here.
        if (flow.cellContinuation && flow.cellContinuation(holder) != 0) {
            if (s.queueCellForFit)
                s.queueCellForFit(doc, holder);
            return;
        }
        TCLine* start = anchor;
        // When the frame is the first node of its line, the line before is laid out again too, and
        // holder follows, as that line may belong to another frame.
        if (index == 0)
            if (TCLine* prev = list->GetPrevLine(anchor)) {
                start = prev;
                holder = prev->GetFrame();
            }
        if (flow.reflowCellText)
            flow.reflowCellText(doc, holder, start, anchor, 0, kRepaintToFrameEnd, nullptr, 0);
        return;
    }

    // Outside table cells nothing is reflowed unless the document has a caret.
    if (!HasCaret(doc))
        return;
    // This is asked before the reflow and used after it, to bring the cell selection back in step.
    const bool tableCaret =
        frame->m_type == TCFrame::kTable && s.caretInTableOf && s.caretInTableOf(doc, frame);
    TCLine* start = anchor;
    if (caretInTable && holder->m_type == TCFrame::kBodyText) {
        // Goes back to the last line of the frame before this one, or to the very first line of
        // the chain, so that the whole body frame is laid out again.
        for (TCLine* cur = anchor;;) {
            TCLineList* owner = cur->GetOwner();
            TCLine* prev = owner ? owner->GetPrevLine(cur) : nullptr;
            if (!prev) {
                start = cur;
                break;
            }
            if (prev->GetFrame() != holder) {
                start = prev;
                holder = prev->GetFrame();
                break;
            }
            cur = prev;
        }
    } else if (index == 0) {
        if (TCLine* prev = list->GetPrevLine(anchor)) {
            start = prev;
            holder = prev->GetFrame();
        }
    }
    Reflow(doc, start, anchor);
    if (tableCaret && s.syncTableCellSelection)
        s.syncTableCellSelection(doc);
    if (!holder)
        return;
    // The change moves up through the nesting: a holder that itself stands in text is reflowed
    // around in turn, with depth to end a loop.
    if (!holder->IsFloating())
        ReflowAround(doc, holder, false, depth + 1);
    else if (holder->m_type >= TCFrame::kFootnoteArea && holder->m_type <= TCFrame::kFooter)
        RelayoutNoteOrHeaderFrame(doc, holder);
}

void ReflowAroundFrame(CZelDoc* doc, TCFrame* frame, bool caretInTable) { ReflowAround(doc, frame, caretInTable, 0); }

// ---- wrap commands ----------------------------------------------------------------------------

void SetWrapSideOfFrames(CZelDoc* doc, const std::vector<TCFrame*>& selected, int side)
{
    if (!doc)
        return;
    if (selected.empty()) {
        // With nothing selected, the side becomes the document's default for new frames. Only the
        // low two bits are used: side 2 is stored as 0x20.
        doc->m_flags = (doc->m_flags & ~kDocDefaultWrapSide) | (uint32_t(side & 3) << 4);
        doc->SetModifiedMark();
        return;
    }
    for (TCFrame* f : selected)
        if (f)
            f->m_flags = (f->m_flags & ~kWrapSideMask) | (uint32_t(side & 3) << 4);
    if (TCPage* page = selected.front() ? selected.front()->GetPage() : nullptr) {
        // The records must be rebuilt before the reflow, which cuts the lines by them.
        RebuildRunAroundArray(page);
        ReflowPageText(doc, page);
    }
    doc->SetModifiedMark();
}

int SelectionHasWrappedFrame(CZelDoc* doc, const std::vector<TCFrame*>& selected, bool recompose)
{
    for (TCFrame* f : selected) {
        if (!FrameHasWrapSide(f))
            continue;
        // Only text in a table cell is composed again, from the cell's first line; for other
        // holders the answer alone is given.
        if (recompose && f->m_anchorLine) {
            TCFrame* holder = f->m_anchorLine->GetFrame();
            TCLine* first = holder && holder->m_type == TCFrame::kCellText ? holder->GetFirstLine() : nullptr;
            if (first)
                ComposeFromLine(doc, first, nullptr, 0, 0, nullptr, 0);
        }
        // The first frame found with a wrap side ends the loop, so later ones are neither tested
        // nor recomposed.
        return 1;
    }
    return 0;
}
