// TCLinker: the connector, a line of horizontal and vertical segments whose ends can be attached
// to the connection sites of auto-shapes on the same page. It keeps per end the side it leaves or
// enters by and the frame it is attached to, routes its elbows between its ends (linkroute.cpp),
// snaps dragged ends to sites, follows the shapes it is attached to, carries relinking shapes
// with it, hit-tests its segments and stores its routing in element 0x11010a00. Drawing is the
// draw pipeline's. User-interface thread only.
#pragma once

#include <functional>

#include "drawing/drawobj.h"

class TCFrame;
class TCTemplate;
class TCZelOp;

class TCLinker : public TCDrawObj {
public:
    static constexpr uint32_t kLinkerTag = 0x11010a00;
    static constexpr uint32_t kLinkerFixedSize = 40;
    static constexpr int kLinkerReadFailedMessage = 470;
    // Sides: 1 top, 2 right, 3 bottom, 4 left.
    enum : int32_t { kTop = 1, kRight = 2, kBottom = 3, kLeft = 4 };
    // Elbow distances of a document and of a dialog preview.
    static constexpr int32_t kElbow = 250;
    static constexpr int32_t kSmallElbow = 20;
    // Snapping distance of MoveHandleInFrame (document units); the view snaps within 3 pixels.
    static constexpr int32_t kSnapDistance = 45;

    TCLinker();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCDrawObj::GetRecordSize() + 24 + int(kLinkerFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The drawing object, then both sides, both frame ids and the mark.
    void CopyFrom(const TCLinker& other);
    // The drawing object, then the routing: both sides, both frame ids, both stubs and the middle
    // offsets (the tracking outline works on such a copy).
    virtual void CopyRouting(const TCLinker& source);
    bool IsValidKind() const override { return TCDrawObj::IsValidKind(); }

    // Draws the route at the rectangle's top-left in the context's device units (the mode is not
    // read); nothing while a drag backup is held.
    bool DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode,
                      tagSHAPEDESC* desc = nullptr) override;
    // Draws the route whose points are device units: shadow, line, arrowheads.
    void DrawConnector(fw::DC& dc);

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
    std::vector<TPoint> CopyPoints() const { return m_points; }
    // Reserved; nothing calls it.
    virtual int ReleaseLink(int value) { return 0; }

    // ---- routing (drawing/linkroute.cpp) ----
    // Rebuilds the route from start to end: the sides of free ends follow the direction between
    // them, the elbows lie 250 units out (20 in a preview: small).
    virtual void RouteElbows(int32_t startX, int32_t startY, int32_t endX, int32_t endY, bool small);
    virtual void SetStubOffsets();
    // The route builders by (start side, end side).
    std::vector<TPoint> RouteTopToTop(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteTopToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteTopToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteTopToRight(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteLeftToTop(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteLeftToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteLeftToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteLeftToRight(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteBottomToTop(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteBottomToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteBottomToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteBottomToRight(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteRightToTop(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteRightToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteRightToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const;
    std::vector<TPoint> RouteRightToRight(int32_t a, int32_t b, int32_t c, int32_t d) const;

private:
    std::vector<TPoint> RouteSameSideAcross(int32_t a, int32_t b, int32_t c, int32_t d, bool left) const;
    std::vector<TPoint> RouteSameSideUpDown(int32_t a, int32_t b, int32_t c, int32_t d, bool top) const;

public:

    // ---- editing (drawing/linkedit.cpp); points in page units ----
    // Moves a handle without snapping: an end re-routes, a middle segment slides. An index that
    // is no handle changes nothing.
    virtual void MoveHandle(const TPoint& point, int handleIndex);
    // Moves a handle, an end snapping to a site within 45 units, and fits the frame to the route.
    virtual void MoveHandleInFrame(TCFrame& frame, TPoint point, int handleIndex);
    // The same, snapping within 3 pixels of the view.
    virtual void MoveHandleInView(TCZelOp* op, TCFrame& frame, TPoint point, int handleIndex);
    // The editing engine's vertex drag: the first argument is the view's operation object.
    void MoveVertex(void* op, TCFrame* frame, const TPoint& pagePoint, int index) override;
    // Attaches the end of handle 0 or the last handle to the first site within the tolerance of
    // the new point on another shape of the page, moving the point onto it.
    virtual void SnapEnd(TCFrame& frame, const TPoint& current, TPoint& newPoint, int handleIndex);
    virtual void SnapEndInView(TCZelOp* op, TCFrame& frame, const TPoint& current, TPoint& newPoint, int handleIndex);
    // After the connector was placed or moved to newRect (page units): relinking shapes come
    // along, free ends attach to sites they now lie on (the route stays).
    virtual void ConnectFreeEnds(TCZelOp* op, TCFrame& frame, const TRect& newRect);
    // Every shape on the page forgets this connector.
    virtual void DetachFromAllShapes(TCFrame& frame);
    virtual void CarryAttachedShapes(TCZelOp* op, TCFrame& frame, int32_t dx, int32_t dy);
    // The attached end moves to a shape's site (page point) and takes its side.
    virtual void FollowShape(TCFrame& frame, int32_t shapeFrameId, const TPoint& pagePoint, int32_t side);
    virtual void FollowShapeInView(TCZelOp* op, TCFrame& frame, int32_t shapeFrameId, const TPoint& pagePoint,
                                   int32_t side);
    // Attaches an end (which 0 the start, else the end) to site n of a shape; false when the
    // shape frame has no auto-shape or no such site.
    bool AttachEnd(TCFrame& shapeFrame, int siteIndex, TCFrame& connectorFrame, int which);
    // A handle dragged under the mouse (tracking outline): the end takes the frame under the
    // cursor and the side of its site index without listing itself there; the points stay in page
    // units.
    void TrackHandle(TCZelOp* op, TCFrame& connectorFrame, TCFrame* target, const TPoint& point, int handleIndex,
                     int siteIndex);

    // Whether the frame-relative point lies on a segment within 1 mm plus the line's width.
    int HitTest(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame) override;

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

private:
    // Frame units to page units and back, with the frame fitted to the route.
    void RouteToPage(TCFrame& frame);
    void FitFrameToRoute(TCFrame& frame, bool updateOffset);
    void MoveHandleWithSnap(TCZelOp* op, TCFrame& frame, TPoint point, int handleIndex, int32_t tolerance);
    void SnapEndWithin(TCFrame& frame, const TPoint& current, TPoint& newPoint, int handleIndex, int32_t tolerance);
    void Follow(TCZelOp* op, TCFrame& frame, int32_t shapeFrameId, const TPoint& pagePoint, int32_t side);
};

// The auto-shape standing in a frame's graphic-attribute slot; null for plain attributes.
TCTemplate* ShapeOfFrame(const TCFrame* frame);
// Calls fn for every frame of the page's anchored-frame list that stands on that page.
void ForEachFrameOnPage(const TCFrame& onPage, const std::function<void(TCFrame&)>& fn);
