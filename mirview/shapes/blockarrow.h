// TCBlockArrow: the auto-shape family of block arrows and arrow callouts (codes 500-571 and
// 600-621). It adds fourteen adjust values A0 to A13 (head lengths and widths, shaft widths and
// callout box sizes), stored in their own element. Handle defaults, outlines, the ribbon faces and
// handle drags (with the turn to a sibling code) live in blockarrowpaths.cpp,
// blockarrowhandles.cpp and blockarrowdrag.cpp.
#pragma once

#include "shapes/template.h"

namespace fw {
class DC;
}

class TCBlockArrow : public TCTemplate {
public:
    static constexpr uint32_t kFamilyFixedSize = 56;
    static constexpr int kFamilyReadFailedMessage = 468;
    // Cursor ids over a handle (resources of the language library).
    static constexpr int kCursorMove = 29, kCursorHorizontal = 30, kCursorVertical = 31;

    TCBlockArrow();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override { return TCTemplate::GetRecordSize() + 24 + int(kFamilyFixedSize); }
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The base and all fourteen adjust values (a copy, paste or undo must rebuild the box codes
    // from the same box sizes).
    void CopyFrom(const TCBlockArrow& other);
    void CopyShapeFrom(const TCTemplate& other) override;

    // A6 to A13 back to unset; the head and shaft values stay.
    void ResetAdjustValues() override;
    int HasAdjustHandles() const override { return 1; }
    std::vector<uint16_t> GetSiteSides() const override { return {}; }

    // ---- defaults, outline and faces (blockarrowpaths.cpp) ----
    // Default adjust values of the code from the frame, and its handle list.
    void InitAdjustHandles() override;
    // Outline (with the ribbon's back face in the third path) and text rectangle of the code.
    void BuildOutline() override;
    // A copy of the outline, or the front face of the curved ribbons.
    void BuildSecondPath() override;

    // ---- handle geometry (blockarrowhandles.cpp) ----
    // The frame's new rectangle: adjust values scaled with it, then the base rescale and a rebuild.
    int ScaleToRect(const TRect& rect) override;
    using TCTemplate::ScaleToRect;
    // The dependent handles from the vertices and the adjust values.
    void PlaceHandlePoints();
    // The shape's bounds in frame coordinates, from the handles and adjust values.
    void GetShapeBounds(TRect& out) const;
    // The end of a handle drag: the move, the dependent handles, the frame normalised to start at
    // (0, 0) and the paths rebuilt. shift receives what was added to every handle; the caller
    // moves the frame on the page by its negation.
    void DragHandle(const TPoint& point, int index, TPoint& shift);
    int GetHandleCursor(int index) const override;
    // Direction of the main arrowhead (at handle 0): 0 up, 1 left, 2 down, 3 right; -1 outside
    // the family.
    static int HeadDirection(int code);
    // Number of vertex handles (tips, tails, bends, box corner excluded); 0 outside the family.
    static int VertexCount(int code);
    static bool IsBoxCode(int code);
    static bool IsCurvedCode(int code);

    // ---- constraints (blockarrowhandles.cpp) ----
    void ConstrainHandlePoint(TPoint& point, int index) override;
    static int SnapToRangeEnds(int a, int b, int c, int d, int v);
    static void KeepOutOfBands(TPoint& p, int a, int b, int c, int d);
    static void KeepYOutOfBand(TPoint& p, int x0, int a, int b);
    static void KeepXOutOfBand(TPoint& p, int a, int y0, int b);
    static void CapY(TPoint& p, int x0, int a, int b);
    static void CapX(TPoint& p, int a, int y0, int b);
    static void FloorY(TPoint& p, int x0, int a, int b);
    static void FloorX(TPoint& p, int a, int y0, int b);
    static void KeepXOutOfBandCapY(TPoint& p, int a, int b, int c, int d);
    static void KeepYOutOfBandCapX(TPoint& p, int a, int b, int c, int d);
    static void KeepXOutOfBandFloorY(TPoint& p, int a, int b, int c, int d);
    static void KeepYOutOfBandFloorX(TPoint& p, int a, int b, int c, int d);
    static void CapValue(int& v, int a, int b);
    static void FloorValue(int& v, int a, int b);
    static void ClampValue(int& v, int a, int b, int c);
    void ConstrainShaftHandle(TPoint& p, int A, int B, int o) const;
    void ConstrainBoxHandle(TPoint& p, int A, int B, int o) const;
    void ConstrainCalloutBoxHandle(TPoint& p, int A, int o) const;
    void ConstrainHeadHandle(TPoint& p, int k) const;

    // ---- drag feedback and adjust updates (blockarrowhandles.cpp) ----
    // rect's top-left is the shape's origin in device units; point is the pointer (device units).
    void DrawHandleDragFeedback(fw::DC& dc, const TRect& rect, const TPoint& point, int index) override;
    void DrawShaftHandleFeedback(fw::DC& dc, const TPoint& q, int o);
    void DrawHeadHandleFeedback(fw::DC& dc, const TPoint& q, int o);
    void DrawBoxHandleFeedback(fw::DC& dc, const TPoint& q, int o);
    void DrawCentredBoxFeedback(fw::DC& dc, const TPoint& q, TPoint c, int o);
    void SetBoxFromPoint(int x, int y, int o);
    void SetBoxFromCorners(int x0, int y0, int x1, int y1, int o);
    void SetShaftFromPoint(int x, int y, int o);
    void SetHeadWidthFromPoint(int x, int y, int o);

    // ---- handle moves and sibling codes (blockarrowdrag.cpp) ----
    // Whether the new point (x, y) keeps handle k of the code in its orientation.
    static int IsCodeFitForHandle(int code, int k, int x, int y, const TPoint& a, const TPoint& b, const TPoint& c);
    void MoveAdjustHandle(TPoint& point, int index) override;
    void DragVertex(const TPoint& point, int index);
    void DragMultiHeadHandle(const TPoint& point, int index);

    int32_t m_adjust[14] = {0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    // The handle list is long enough for the code's handles.
    bool HasHandles(int count) const { return int(m_handlePoints.size()) >= count; }
    TPoint H(int i) const { return Bounded(m_handlePoints[size_t(i)]); }
    int32_t A(int i) const { return Bounded(m_adjust[i]); }
    void AdjustMove(const TPoint& point, int index, int shaftHandle);
};

// Sets element i (which exists) of a point array to (x, y); returns i.
int SetPointAt(std::vector<TPoint>& points, int i, int x, int y);
