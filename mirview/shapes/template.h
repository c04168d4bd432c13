// TCTemplate: the auto-shape base, a drawing object of kind 7 addressed by a shape code. It keeps
// the three paths a family builds (outline, second and third path), the adjust-handle points, the
// text rectangle and margins, up to four connection sites and the connectors attached to them,
// and stores all of it in one element after the drawing-object records. Families (border,
// placard, star, tag, block arrow) add their adjust values and an element of their own.
// User-interface thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/drawobj.h"

class CZelDoc;
class TCFrame;
class TCZelOp;

// A path of frame-relative points with one GDI point-type byte per point.
using TCShapePath = TCTypedPath;

// A connector attached to one of the shape's sites: the connector frame's id and the side code.
struct tagSHAPEDESC;

struct TCShapeAttachment {
    int32_t connectorId = 0;
    int32_t side = 0;
    bool operator==(const TCShapeAttachment&) const = default;
};

class TCTemplate : public TCDrawObj {
public:
    static constexpr uint32_t kBaseTag = 0x11010b00;
    static constexpr uint32_t kBorderTag = 0x11010b01;
    static constexpr uint32_t kPlacardTag = 0x11010b02;
    static constexpr uint32_t kTagTag = 0x11010b03;
    static constexpr uint32_t kStarTag = 0x11010b04;
    static constexpr uint32_t kBlockArrowTag = 0x11010b05;
    static constexpr uint32_t kShapeFixedSize = 76;
    static constexpr int kShapeReadFailedMessage = 465;
    static constexpr int kHandleCursor = 29;
    static constexpr int kMaxArcPoints = 4096;

    TCTemplate();
    ~TCTemplate() override = default;

    // The drawing-object records, then element 0x11010b00; a family's element follows.
    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override;
    std::unique_ptr<TCDrawObj> Clone() const override;
    void ResetGeometry() override;
    // Everything of the base but the family tag and the working state.
    void CopyFrom(const TCTemplate& other);
    // The family's copy from a shape of any class: the base always, the family's own members when
    // the source is of the same family.
    virtual void CopyShapeFrom(const TCTemplate& other) { CopyFrom(other); }
    // True only for kind 7 with one of the six family tags.
    bool IsValidKind() const override;

    // The shape-code cycle: stores the code and rebuilds handles, paths and sites. A code equal to
    // the current one (other than -1) changes nothing; resetAttachments drops the connectors.
    void SetShapeCode(int code, int resetAttachments);
    int GetShapeCode() const override { return m_shapeCode; }
    // How every creator starts a shape: frame rectangle, text rectangle, then the code.
    virtual void CreateShape(const TRect& rect, int code);
    // A new object of this shape's family, filled from this shape; null for codes of no family.
    std::unique_ptr<TCTemplate> CreateFamilyCopy() const;
    // Gives the shape a code of any family. When the code belongs to another family than the
    // current one, a new object of that family takes this one's base and the shape, and is
    // returned for the caller to put in the frame; otherwise this object is reshaped and the
    // result is null. A code of no family counts as a border.
    std::unique_ptr<TCTemplate> ConvertForCode(const TRect& rect, int code);

    // Family operations; the base builds nothing. The families build the outline (with the
    // third path and the text rectangle), the second path, the sites and the handles of a code.
    virtual void InitAdjustHandles() {}
    virtual void BuildOutline() {}
    virtual void BuildSecondPath() {}
    // Only borders have sites; the other families keep none.
    virtual void BuildSites() { m_sitePoints.clear(); }
    virtual void ResetAdjustValues() {}
    virtual int HasAdjustHandles() const { return 0; }
    // Handle drags, per family: keep a dragged handle point valid, take it on release, draw the
    // drag feedback (XOR, with the context's pen), and the cursor over a handle.
    virtual void ConstrainHandlePoint(TPoint& point, int index) {}
    virtual void MoveAdjustHandle(TPoint& point, int index) {}
    virtual void DrawHandleDragFeedback(fw::DC& dc, const TRect& rect, const TPoint& point, int index) {}
    virtual int GetHandleCursor(int index) const { return kHandleCursor; }
    void ClearPaths();
    void ClearHandles() { m_handlePoints.clear(); }
    void ClearSites();

    // ---- accessors ----
    void GetOutlinePath(std::vector<TPoint>& points, std::vector<uint8_t>& types) const;
    void GetSecondPath(std::vector<TPoint>& points, std::vector<uint8_t>& types) const;
    void GetThirdPath(std::vector<TPoint>& points, std::vector<uint8_t>& types) const;
    void GetHandleList(std::vector<TPoint>& points) const { points = m_handlePoints; }
    void SetOutlinePath(const std::vector<TPoint>& points, const std::vector<uint8_t>& types);
    void SetSecondPath(const std::vector<TPoint>& points, const std::vector<uint8_t>& types);
    void SetThirdPath(const std::vector<TPoint>& points, const std::vector<uint8_t>& types);
    void SetHandleList(const std::vector<TPoint>& points) { m_handlePoints = points; }
    std::vector<TPoint> GetHandlePoints() const { return m_handlePoints; }
    std::vector<TPoint> GetSites() const { return m_sitePoints; }
    void SetSites(const TPoint* points, int count);
    // Four 16-bit side codes; families without sites answer none.
    virtual std::vector<uint16_t> GetSiteSides() const;
    void SetSiteSides(const uint16_t* sides, int set);
    void GetAttachments(std::vector<TCShapeAttachment>& out) const { out = m_attachments; }
    void SetAttachments(const std::vector<TCShapeAttachment>& in) { m_attachments = in; }
    void SetAttributes(const TCGrapAtt& att) { SetGrapAtt(att); }
    // x from the fifth when the first equals the third, y from the sixth when the second equals the fourth.
    static TPoint MergePoint(int a, int b, int c, int d, int e, int f);

    // ---- transforms (shapes/shapetransform.cpp) ----
    // The frame's new rectangle: a rescale (force 0, both paths built) or a full rebuild.
    void OffsetPoints(const TRect& rect, int force);
    void ScaleToRect(const TRect& rect, bool move) override { OffsetPoints(rect, move ? 1 : 0); }
    // Rescales paths, handles, sites, text rectangle and corners to the rectangle; families
    // replace it. 0 when there is nothing to scale.
    virtual int ScaleToRect(const TRect& rect);
    void ResizeIfChanged(const TRect& rect, int force);
    // The caller's insets scaled with the frame when they are the shape's own; 1 when scaled.
    int ScaleTextInsets(const TRect& newFrame, TRect& insets) const;
    void FlipHorizontal() override;
    void FlipVertical() override;
    double RotateByDrag(const TPoint& centre, const TPoint& from, const TPoint& to) override;
    void ResizeByDelta(int edge, const TPoint& a, const TPoint& b);
    void ApplySkewFromCorners();
    void ApplyRotationFromCorners();
    void ApplySkew();
    void RemoveRotation();
    // One-colour preview of the shape scaled to the rectangle; everything is given back.
    using TCDrawObj::OnGeometryChanged;
    void OnGeometryChanged(fw::DC& dc, const TRect& rect, uint32_t colour);
    // What the frame redraws: the outline's stroke bounds joined with the text rectangle.
    void GetDrawBounds(TRect& out, int mode) const;
    static void ShearPoints(std::vector<TPoint>& points, int32_t cx, int32_t cy, double kx, double ky);
    using TCDrawObj::RotatePoints;
    static void RotatePoints(std::vector<TPoint>& points, int32_t cx, int32_t cy, double radians);
    // Connectors follow a new rectangle (the second form hands them the view as well).
    void ResizeAndFollow(TCFrame& shapeFrame, const TRect& rect, int force);
    void ResizeAndFollowInView(TCZelOp* view, TCFrame& shapeFrame, const TRect& rect, int force);

    // ---- rendering (shapes/shaperender.cpp) ----
    void BackupGeometry() override;
    void RestoreGeometry() override;
    // Draws the shape at the rectangle's top-left (page twips) through the context; the paths are
    // given back unchanged. Borders rebuild for the rectangle first.
    bool DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode,
                      tagSHAPEDESC* desc = nullptr) override;
    // The passes over paths already in device units.
    void Draw(fw::DC& dc, int value, tagSHAPEDESC* desc) override;
    void StrokeOutline(fw::DC& dc, const TCShapePath& path, const tagSHAPEDESC* desc);
    void FillHatchedPath(fw::DC& dc, int firstPattern, uint32_t fore, uint32_t back, int cycle,
                         const tagSHAPEDESC* desc);
    void FillSecondPath(fw::DC& dc, const TCShapePath& path, int value);
    // One sub-path from index into m_flatPoints (cleared by the caller), the converter chosen by
    // the device (none: the spline conversion); index moves past it.
    void FlattenSubPath(const TCShapePath& path, size_t& index, const fw::DC* dc);
    void FlattenSubPathOwn(const TCShapePath& path, size_t& index);
    void DrawPathGdiPlus(fw::DC& dc, const TCShapePath& path, size_t& index);
    void ConvertCurveRun();
    void AppendQuadratic(const TPoint& a, const TPoint& b, const TPoint& c);
    std::vector<TPoint> GetFlatSecondPath();
    std::vector<TPoint> GetFlatSecondPathCounted(std::vector<int32_t>& counts);
    std::vector<TPoint> TakeDevicePoints() override;
    std::vector<TPoint> FitIntoRect(const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom);
    void TransformForOutput(std::vector<TPoint>& points, std::vector<int32_t>& counts, int& figureCount,
                            const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const int32_t* formFlag) override;
    // The GDI engine (enhanced metafiles with thin solid pens): the drawing object's shadow pass
    // and brush fill, the hatch clipped through a GDI path and a solid GDI stroke, all from
    // device copies prepared by PrepareGdiDrawing.
    void DrawGdiTemplate(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx);
    // One path prepared for the GDI engine: its device copy and its pieces, poly-Bezier pieces
    // (start point and groups of three) when the device takes curves, else flattened polylines
    // (a closed one lists its start again at its end).
    struct TCGdiPathHolder {
        TCShapePath device;
        TCPathFlattener pieces;
        bool prepared = false; // the pieces are poly-Bezier pieces
    };
    // Device copies (origin left, top) of the three paths and the corners, and copies of the pen
    // (its width zoomed), shade (offsets zoomed), brush and arrowheads. The zoom must be set.
    void PrepareGdiDrawing(fw::DC& dc, const TCDrawContext& ctx, int32_t left, int32_t top,
                           TCGdiPathHolder& outline, TCGdiPathHolder& second, TCGdiPathHolder& third,
                           TPoint corners[4], TCDPen& pen, TCDShade& shade, TCDBrush& brush, TCDArrow& startArrow,
                           TCDArrow& endArrow);
    // The solid GDI stroke of the prepared outline: MoveToEx and PolyBezierTo per piece.
    void StrokeOutlineGdi(fw::DC& dc, const TCGdiPathHolder& outline, const TCDPen& pen);
    // The poly-Bezier pieces of a path (device units) through the flattener's spline reading; the
    // curve of every run is the own conversion's.
    static void BezierPiecesOf(const TCShapePath& path, TCPathFlattener& out);
    // The drawing object's shadow passes stroke the shadow outline through this (GDI pieces,
    // moved by the description's shadow offset).
    void DrawSegments(fw::DC& dc, TCPathFlattener& outline, const TCDPen& pen, tagSHAPEDESC* desc) override;
    // The fill description of the shape's drawing-object fields with a path attached.
    void DescribeShapePath(tagSHAPEDESC& d, const TCShapePath& path) const;

    // ---- sites, marks and hit tests (shapes/shapehit.cpp) ----
    void DrawSiteMarks(fw::DC& dc) const;
    int ShowSiteMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    int ShowMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    int HideSiteMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    int HideMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    int DrawMarks(fw::DC&, TCZelOp&, TCFrame&) { return 0; }
    int DrawSiteMarksOnPage(fw::DC& dc, TCZelOp& op, TCFrame& frame) const;
    static void DrawSelectionFill(fw::DC& dc, const TRect& rect, int rop, uint32_t colour);
    static void DrawSelectionBorder(fw::DC& dc, const TRect& rect, int kind);
    int HighlightSiteAt(fw::DC& dc, TCZelOp& op, TCFrame& frame, int32_t x, int32_t y, int32_t tolerance);
    // 0 miss, 1 outline or hatch, 2 inside the second path (device point of the view).
    int HitTestShape(TCZelOp* op, const TPoint& devicePoint, int outlineOnly);
    int HitTestShapeAt(int32_t dpiX, int32_t dpiY, int32_t zoom, const TPoint& devicePoint, int outlineOnly);
    int HitSecondPath(const TPoint& p);
    int HitOutline(const TPoint& p, int32_t tolerance);

    // Arc generator of the family builders: points strictly between start and end, type byte 4.
    static void AppendArc(TCShapePath& path, int cx, int cy, double radius, double xScale, double yScale,
                          double start, double end, double step);
    static void AppendArcClockwise(TCShapePath& path, int cx, int cy, double radius, double xScale, double yScale,
                                   double start, double end, double step);

    // Connector bookkeeping.
    int32_t GetAttachedSide(int32_t connectorId) const;
    // Lists the connector only for sides 1 to 4.
    void AddAttachment(int32_t connectorId, int32_t side);
    // Lists the connector with the value modulo 4; returns 1.
    int AttachConnector(int32_t connectorId, int32_t value);
    void DetachConnector(int32_t connectorId);
    // The same as DetachConnector.
    virtual void DropConnector(int32_t connectorId) { DetachConnector(connectorId); }
    // Two reserved operations of the interface: the first does nothing, the second answers 0.
    virtual void ReservedA(int) {}
    virtual int ReservedB(int, int, int, int, int, int) { return 0; }
    bool HasAttachments() const { return !m_attachments.empty(); }
    // Side code of site index modulo 4.
    int32_t GetSiteSide(int index) const;
    // The shape's site for an attached connector; false when it has none.
    bool GetConnectorSitePoint(int32_t connectorId, TPoint& out) const;

    // Distances from the frame edges to the text area plus the margins, each at least 0.
    TRect GetTextInsets() const;
    void SetTextMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) { m_textMargins = {left, top, right, bottom}; }
    void SetTextRect(const TRect& r) { m_textRect = r; }
    void SetLinkExcluded(int32_t flag) { m_linkExcluded = flag; }
    int32_t IsLinkExcluded() const { return m_linkExcluded; }
    void SetRelinkPending(int32_t flag) { m_relinkPending = flag; }
    int32_t IsRelinkPending() const { return m_relinkPending; }
    // Index of the site highlighted under the mouse, -1 for none.
    void SetHoverSite(int32_t index) { m_hoverSite = index; }

    // Sites (frame-relative; only the first four count). The first site within the tolerance
    // square of the point (both bounds included): SnapToSite moves the point onto it (1, else 0),
    // FindSiteAt gives its index (-1 for none).
    int SnapToSite(TPoint& point, int32_t tolerance) const;
    int FindSiteAt(int32_t x, int32_t y, int32_t tolerance) const;
    // The point of site index modulo 4; false past the shape's sites.
    bool GetSitePoint(TPoint& out, int index) const;
    // Lists the connector at the site within 30 units of (x, y) when its side is 1 to 4; returns
    // the site's side, 0 when no site is near.
    int32_t AttachConnectorAt(const TCFrame& connectorFrame, int32_t x, int32_t y);
    // Moves the attached ends of the connectors on the page (but the excepted one) to the sites
    // they are listed at, through the view; nothing while the document holds its connectors.
    void FollowConnectors(TCZelOp* view, TCFrame& shapeFrame, int32_t exceptedId);
    // Every connector on the page attached to this shape forgets it.
    void ReleaseConnectors(CZelDoc* doc, TCFrame& shapeFrame);
    // Before the shape goes: each listed connector forgets it and leaves the list, last first.
    // 0 (error 6005) when a listed id is not a connector frame of the document.
    int DetachAllConnectors(CZelDoc* doc, TCFrame& shapeFrame);

    // The interchange shape type of the code, -1 where none is defined.
    int GetOfficeShapeType() const;

    // What a frame asks of the shape in its graphic-attribute slot.
    uint32_t GetShapeTag() const override { return m_familyTag; }
    void SetupShape(int code, const TRect& rect) override { CreateShape(rect, code); }
    TRect GetTextRect(const TRect&) const override { return m_textRect; }
    TRect GetSecondRect() const override { return m_textMargins; }

protected:
    // A family's element: count int32 values, no tail, read into values only when it is whole.
    static void SerializeFamilyValues(fw::Archive& ar, uint32_t tag, int32_t* values, int count, int failMessage);
    // The frame rectangle's width and height, held to the builders' range (a damaged record's
    // frame must not overflow their arithmetic).
    int32_t FrameWidth() const { return Bounded(int64_t(m_frameRect.right) - m_frameRect.left); }
    int32_t FrameHeight() const { return Bounded(int64_t(m_frameRect.bottom) - m_frameRect.top); }
public:
    static constexpr int32_t kMaxExtent = 1 << 26;
    static int32_t Bounded(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kMaxExtent, kMaxExtent)); }
    static TPoint Bounded(const TPoint& p) { return {Bounded(p.x), Bounded(p.y)}; }
    static int32_t WidthOf(const TRect& r) { return Bounded(int64_t(r.right) - r.left); }
    static int32_t HeightOf(const TRect& r) { return Bounded(int64_t(r.bottom) - r.top); }
protected:

public:
    uint32_t m_familyTag = kBaseTag;
    int32_t m_shapeCode = 0;
    TCShapePath m_outline;
    TCShapePath m_second;
    TCShapePath m_third;
    int32_t m_cyclePatterns = 0;
    std::vector<TPoint> m_handlePoints;
    TRect m_textRect;
    TRect m_textMargins;
    std::vector<TPoint> m_sitePoints;
    int32_t m_siteSides[4] = {0, 0, 0, 0};
    std::vector<TCShapeAttachment> m_attachments;
    int32_t m_hoverSite = -1;
    int32_t m_auxValue1 = 0;
    int32_t m_auxValue2 = 0;
    int32_t m_extraValue = 0;
    int32_t m_linkExcluded = 0;
    int32_t m_relinkPending = 0;
    // Drag backup of the points (the type bytes do not change during a drag).
    std::vector<TPoint> m_savedOutline, m_savedSecond, m_savedThird, m_savedSites;
    // Scratch of the flattening: the polyline of one sub-path, the curve run being converted.
    std::vector<TPoint> m_flatPoints;
    std::vector<TPoint> m_curvePoints;
    // The copy of the second path a description of draw mode 2 points at.
    TCShapePath m_describedSecond;

protected:
    // The flattening notes in the stored closed-figure flag whether the sub-path it did was
    // closed; drawing and the queries give the stored value back.
    struct ClosedFlagKeeper {
        explicit ClosedFlagKeeper(TCTemplate& s) : shape(s), saved(s.m_closed) {}
        ~ClosedFlagKeeper() { shape.m_closed = saved; }
        ClosedFlagKeeper(const ClosedFlagKeeper&) = delete;
        ClosedFlagKeeper& operator=(const ClosedFlagKeeper&) = delete;
        TCTemplate& shape;
        int32_t saved;
    };
    // The builders' last step: grid points to the frame (truncated) and moved by its corner.
    void ScaleGridPath(TCShapePath& path, double sx, double sy) const;
};

// A new family object: by family tag (0x11010b00 gives a plain TCTemplate), or by shape code
// (the code's family as TCFrame::GetShapeFamily groups it; null for codes of no family).
std::unique_ptr<TCTemplate> CreateAutoShapeByFamily(uint32_t familyTag);
std::unique_ptr<TCTemplate> CreateAutoShapeForCode(int code);
