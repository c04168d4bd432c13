// TCLinker: the connector, a line of horizontal and vertical segments whose ends can be attached
// to the connection points of auto-shapes. This file holds its attachment state, its storage
// element and the bookkeeping that needs no page; routing, snapping and drawing are built on it.
#pragma once

#include "drawing/drawobj.h"

class TCLinker : public TCDrawObj {
public:
    static constexpr uint32_t kLinkerTag = 0x11010a00;
    static constexpr uint32_t kLinkerFixedSize = 40;
    static constexpr int kLinkerReadFailedMessage = 470;

    TCLinker();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCDrawObj::GetRecordSize() + 24 + int(kLinkerFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The drawing object, then both sides, both frame ids and the mark.
    void CopyFrom(const TCLinker& other);

    void SetMovingFlag(int32_t flag) { m_movingFlag = flag; }
    int32_t GetMovingFlag() const { return m_movingFlag; }
    void SetMark() { m_mark = 1; }
    void ClearMark() { m_mark = 0; }
    int GetSegmentCount() const { return int(m_points.size()) - 1; }
    // Index 0 sets the start frame id, the last point index the end one; 0 for any other index.
    int SetEndFrameId(int32_t frameId, int pointIndex);
    // Index 0 sets the start side, the last handle the end side; a change drops the point-defined flag.
    void SetSide(int32_t side, int handleIndex);
    // Frees whichever end is attached to the frame; returns the id.
    int32_t ForgetFrame(int32_t frameId);
    // 0 for the end handles; 1 for a vertical middle segment, 2 for a horizontal one, 3 otherwise.
    int GetSegmentDirection(int handleIndex) const;
    // Index of the end handle: count - 2, or 1 for a route of fewer than three points.
    int GetLastHandleIndex() const;
    // The start point, the middle of each middle segment and the end point.
    std::vector<TPoint> GetHandlePoints() const;
    int IsAttached() const { return m_startFrameId != 0 || m_endFrameId != 0; }
    int IsFullyAttached() const { return m_startFrameId != 0 && m_endFrameId != 0; }

    int32_t m_startSide = 3;
    int32_t m_startFrameId = 0;
    int32_t m_endSide = 3;
    int32_t m_endFrameId = 0;
    int32_t m_mark = 0;
    TPoint m_startStub;
    TPoint m_middleOffset;
    TPoint m_endStub;
    // Elbow distance D and -D of the router; not stored.
    int32_t m_elbow[2] = {0, 0};
    int32_t m_movingFlag = 0;
};
