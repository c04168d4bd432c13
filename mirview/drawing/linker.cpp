/*
 * Keeps a connector's attachment state, stores and copies it, and supplies the helpers that the
 * editing and routing code leans on. Loading reads back the same offsets that storing wrote, after
 * the base class has handled its own part. GetLastHandleIndex fixes the handle numbering that
 * SetSide, GetSegmentDirection and the drag code share, while SetEndFrameId counts points instead.
 * ForEachFrameOnPage and ShapeOfFrame are used together to reach the shapes on the connector's
 * page.
 */
#include "drawing/linker.h"

#include "framework/archive.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "shapes/template.h"

TCLinker::TCLinker()
{
    m_kind = kConnector;
}

void TCLinker::Serialize(fw::Archive& ar)
{
    TCDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kLinkerFixedSize);
        r.U32(0, uint32_t(m_startFrameId));
        r.U32(4, uint32_t(m_endFrameId));
        r.U16(8, uint16_t(m_startSide));
        r.U16(10, uint16_t(m_endSide));
        // Three points of eight bytes each fill offsets 12 to 35: for i = 2, x lies at 28 and y at
        // 32. The mark follows at 36.
        const TPoint* v[3] = {&m_startStub, &m_middleOffset, &m_endStub};
        for (int i = 0; i < 3; ++i) {
            r.I32(12 + 8 * i, v[i]->x);
            r.I32(16 + 8 * i, v[i]->y);
        }
        r.U8(36, uint8_t(m_mark));
        WriteModelElement(ar, kLinkerTag, r);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kLinkerTag, kLinkerFixedSize, e))
        FailModelRead(kLinkerReadFailedMessage);
    fw::RecordView v = e.View();
    m_startFrameId = int32_t(v.U32(0));
    m_endFrameId = int32_t(v.U32(4));
    m_startSide = v.U16(8);
    m_endSide = v.U16(10);
    TPoint* p[3] = {&m_startStub, &m_middleOffset, &m_endStub};
    for (int i = 0; i < 3; ++i)
        *p[i] = {v.I32(12 + 8 * i), v.I32(16 + 8 * i)};
    m_mark = v.U8(36);
}

std::unique_ptr<TCDrawObj> TCLinker::Clone() const
{
    auto copy = std::make_unique<TCLinker>();
    copy->CopyFrom(*this);
    return copy;
}

// The stubs and the middle offset are left out; RouteElbows works them out again before it builds
// a route. CopyRouting takes them but leaves the mark.
void TCLinker::CopyFrom(const TCLinker& o)
{
    TCDrawObj::CopyFrom(o);
    m_startSide = o.m_startSide;
    m_endSide = o.m_endSide;
    m_startFrameId = o.m_startFrameId;
    m_endFrameId = o.m_endFrameId;
    m_mark = o.m_mark;
}

void TCLinker::CopyRouting(const TCLinker& o)
{
    TCDrawObj::CopyFrom(o);
    m_startSide = o.m_startSide;
    m_endSide = o.m_endSide;
    m_startFrameId = o.m_startFrameId;
    m_endFrameId = o.m_endFrameId;
    m_startStub = o.m_startStub;
    m_middleOffset = o.m_middleOffset;
    m_endStub = o.m_endStub;
}

int TCLinker::SetEndFrameId(int32_t frameId, int pointIndex)
{
    if (pointIndex == 0) {
        m_startFrameId = frameId;
        return 1;
    }
    // This is the last point, not the last handle: with six points the end is index 5 here but
    // handle 4 in SetSide.
    if (pointIndex == int(m_points.size()) - 1) {
        m_endFrameId = frameId;
        return 1;
    }
    return 0;
}

int TCLinker::GetLastHandleIndex() const
{
    // The first and last segments have no handle of their own. Six points make five segments,
    // three of them movable, so the handles run from 0 to 4.
    return m_points.size() < 3 ? 1 : int(m_points.size()) - 2;
}

void TCLinker::SetSide(int32_t side, int handleIndex)
{
    int32_t* target = nullptr;
    if (handleIndex == 0)
        target = &m_startSide;
    else if (handleIndex == GetLastHandleIndex())
        target = &m_endSide;
    if (!target)
        return;
    // With the flag dropped, the route builders choose their own detour instead of using the
    // middle offset.
    if (*target != side)
        m_pointDefined = 0; // the route no longer fits the side it was made for
    *target = side;
}

int32_t TCLinker::ForgetFrame(int32_t frameId)
{
    if (m_startFrameId == frameId)
        m_startFrameId = 0;
    if (m_endFrameId == frameId)
        m_endFrameId = 0;
    return frameId;
}

int TCLinker::GetSegmentDirection(int handleIndex) const
{
    if (handleIndex <= 0 || handleIndex >= GetLastHandleIndex() || size_t(handleIndex) + 1 >= m_points.size())
        return 0;
    const TPoint& a = m_points[size_t(handleIndex)];
    const TPoint& b = m_points[size_t(handleIndex) + 1];
    if (a.x == b.x)
        return 1;
    if (a.y == b.y)
        return 2;
    return 3;
}

std::vector<TPoint> TCLinker::GetHandlePoints() const
{
    if (m_points.empty())
        return {};
    std::vector<TPoint> out;
    out.push_back(m_points.front());
    // Entry i is the place of handle i, and two or three points yield just the two ends. The sum
    // is made in 64 bits so it cannot overflow, and the shift rounds down: -3 and 0 give -2.
    for (size_t i = 1; i + 2 < m_points.size(); ++i)
        out.push_back({int32_t((int64_t(m_points[i].x) + m_points[i + 1].x) >> 1),
                       int32_t((int64_t(m_points[i].y) + m_points[i + 1].y) >> 1)});
    out.push_back(m_points.back());
    return out;
}

TCTemplate* ShapeOfFrame(const TCFrame* frame)
{
    return frame ? dynamic_cast<TCTemplate*>(frame->GetGrapAtt()) : nullptr;
}

void ForEachFrameOnPage(const TCFrame& onPage, const std::function<void(TCFrame&)>& fn)
{
    TCPage* page = onPage.GetPage();
    TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
    if (!list)
        return;
    for (TCFrame* f = list->GetFirst(); f;) {
        // The callee may move frames about; the walk goes on from the next one.
        TCFrame* next = list->GetNext(f);
        // The list can hold frames of other pages. There is no early exit, so a callback that is
        // done must ignore the remaining calls.
        if (f->GetPage() == page)
            fn(*f);
        f = next;
    }
}
