// TCDrawObj: the base of every vector drawing object a frame can hold (lines, rectangles,
// rounded rectangles, arcs, pies, ellipses, polygons, auto-shapes, connectors, text art). It
// carries the graphic attributes, the two arrowheads and the geometry in document units, reads
// and writes its storage elements, and copies and clones itself. It is both a frame's content and,
// for auto-shapes, a frame's graphic attributes. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/darrow.h"
#include "drawing/pathflattener.h"
#include "model/framecontent.h"
#include "model/grapatt.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
class DC;
}
class TCDBrush;
class TCDPen;
class TCDShade;
class TCFrame;
class TCZelOp;
struct TCDrawContext;
struct tagSHAPEDESC;

class TCDrawObj : public TCGrapAtt, public TCFrameContent {
public:
    static constexpr uint32_t kTag = 0x11010900;
    static constexpr uint32_t kFixedSize = 76;
    static constexpr int kReadFailedMessage = 467;

    // Kinds; the frame type that holds an object is a second numbering (see drawfactory.h).
    enum : int32_t {
        kLine = 0, kRectangle = 1, kRoundRect = 2, kArc = 3, kPie = 4, kEllipse = 5, kPoly = 6,
        kAutoShape = 7, kConnector = 8, kTextArt = 9,
    };

    TCDrawObj();
    ~TCDrawObj() override = default;

    // Storage: graphic attributes, the drawing-object element, both arrowheads; subclasses
    // append their own element after calling this.
    void Serialize(fw::Archive& ar) override;
    virtual int GetRecordSize() const;
    int GetStoredSize() const override { return GetRecordSize(); }

    // A new object of the same class with this one's attributes and geometry.
    virtual std::unique_ptr<TCDrawObj> Clone() const;
    // Attributes and geometry; not the rotation, shear, zoom or editing states.
    void CopyFrom(const TCDrawObj& other);
    virtual void CopyAttributesFrom(const TCGrapAtt& att);
    virtual void ResetGeometry();

    // Graphic attributes.
    virtual void SetGrapAtt(const TCGrapAtt& att);
    virtual void GetGrapAtt(TCGrapAtt& out) const;
    virtual void SetArrowStyles(int32_t start, int32_t end);
    virtual void GetArrowStyles(int32_t& start, int32_t& end) const;
    virtual void SetStartArrowStyle(int32_t style) { SetArrowStyles(style, m_extra2); }
    virtual void SetEndArrowStyle(int32_t style) { SetArrowStyles(m_extra1, style); }
    virtual int32_t GetStartArrow() const { return m_startArrow.m_style; }
    virtual int32_t GetEndArrow() const { return m_endArrow.m_style; }
    virtual void GetStartArrowSize(int32_t& length, int32_t& width) const;
    virtual void GetEndArrowSize(int32_t& length, int32_t& width) const;
    virtual void SetStartArrowSize(int32_t length, int32_t width);
    virtual void SetEndArrowSize(int32_t length, int32_t width);
    virtual void SetPen(int32_t style, int32_t width, uint32_t color, uint32_t backColor, uint8_t pattern,
                        int32_t endShape);
    virtual void GetPen(int32_t& style, int32_t& width, uint32_t& color, uint32_t& backColor, uint8_t& pattern,
                        int32_t& endShape) const;
    virtual void SetBrush(int32_t kind, uint32_t foreColor, uint32_t backColor, uint8_t pattern);
    virtual void GetBrush(int32_t& kind, uint32_t& foreColor, uint32_t& backColor, uint8_t& pattern) const;
    virtual void GetShade(uint32_t& color, uint8_t& kind, int16_t& offsetX, int16_t& offsetY, int32_t& shown) const;
    virtual void SetShade(uint32_t color, uint8_t kind, int16_t offsetX, int16_t offsetY, int32_t shown);
    virtual void SetNoFill(bool noFill);
    virtual bool IsNoFill() const { return m_brush.m_fillKind == 21; }

    // Geometry.
    virtual TRect GetFrameRect() const { return m_frameRect; }
    virtual void SetFrameRect(const TRect& r) { m_frameRect = r; }
    virtual TRect GetSecondRect() const { return m_secondRect; }
    virtual void SetSecondRect(const TRect& r) { m_secondRect = r; }
    virtual int32_t GetCornerRadius() const { return m_rounding; }
    virtual void SetCornerRadius(int32_t radius);
    virtual void SetFlagA(int32_t closed) { m_closed = closed; }
    virtual int32_t GetFlagA() const { return m_closed; }
    virtual void SetFlagB(int32_t curved) { m_curved = curved; }
    virtual int32_t GetFlagB() const { return m_curved; }
    virtual void SetStateFlag(int32_t pointDefined) { m_pointDefined = pointDefined; }
    virtual int32_t GetStateFlag() const { return m_pointDefined; }
    bool IsPointDefined() const { return m_pointDefined != 0; }
    virtual void SetStateInt(int32_t moveState) { m_moveState = moveState; }
    // Extremes of a point array; 0 for an empty one.
    static int32_t GetMinX(const std::vector<TPoint>& pts);
    static int32_t GetMinY(const std::vector<TPoint>& pts);
    static int32_t GetMaxX(const std::vector<TPoint>& pts);
    static int32_t GetMaxY(const std::vector<TPoint>& pts);
    virtual std::vector<TPoint> GetCorners() const { return {m_corners, m_corners + 4}; }
    // Takes exactly four points; any other count is refused and changes nothing.
    virtual bool SetCorners(const std::vector<TPoint>& corners);
    virtual const std::vector<TPoint>& GetPoints() const { return m_points; }
    virtual bool SetPoints(const std::vector<TPoint>& points);
    int32_t GetKind() const { return m_kind; }

    // Whether plain GDI primitives can draw the object on that context.
    virtual bool CanDrawOnDC(const fw::DC& dc) const;
    static bool IsValidKind(int32_t kind) { return kind >= 0 && kind <= 9; }
    virtual bool IsValidKind() const { return IsValidKind(m_kind); }

    // ---- geometry operations (drawing/drawgeom.cpp) ----
    // The SetAs operations give the object a kind and its points from dragged points (page or
    // frame units alike); CreateFromDrag forwards to the class's own one (lines and rounded
    // rectangles have none).
    virtual void SetAsLine(const TPoint& p1, const TPoint& p2);
    virtual void SetAsRectangle(const TPoint& p1, const TPoint& p2);
    virtual void SetAsRoundRect(const TPoint& p1, const TPoint& p2, int32_t radius);
    virtual void SetAsArc(const TPoint& p1, const TPoint& p2);
    // p1 on the circle, p2 giving the end direction, c the centre.
    virtual void SetAsPie(const TPoint& p1, const TPoint& p2, const TPoint& c);
    virtual void SetAsEllipse(const TRect& rect);
    virtual void SetAsPoly(const std::vector<TPoint>& points);
    virtual void CreateFromDrag(const std::vector<TPoint>& points) {}
    // Drag backup: held between the two; a second backup while one is held changes nothing.
    virtual void BackupGeometry();
    virtual void RestoreGeometry();
    // Where an arc's start and end arrowheads sit; the first and last point for other kinds.
    virtual TPoint GetArcStartPoint() const;
    virtual TPoint GetArcEndPoint() const;
    // Drags vertex `index` (a pie's end handle when not 0, its start handle when 0) to a page point.
    virtual void MoveVertex(void* unused, TCFrame* frame, const TPoint& pagePoint, int index);
    virtual double GetRotation() const { return m_rotation; }
    virtual void SetRotation(double degrees) { m_rotation = degrees; }
    virtual void SetRotationCentre(const TPoint& c) { m_rotationCentre = c; }
    virtual TPoint GetRotationCentre() const { return m_rotationCentre; }
    virtual void RotatePoints(const TPoint& centre, TPoint* points, size_t count, double degrees) const;
    virtual void RemoveShear();
    // Turns the shape upright about its bottom-left corner, keeping the angle it had.
    virtual void Straighten();
    virtual void ApplyShear();
    virtual void ApplyStoredRotation();
    virtual int32_t GetHandleDelta(int side, const TPoint& p, const TPoint& q) const;
    virtual void ComputeShear(int side, int32_t amount);
    virtual void UpdateFrameFromCorners();
    // Turns counter-clockwise on screen about the centre (the frame rectangle's centre when null).
    virtual void Rotate(double degrees, const TPoint* centre);
    // Returns the angle turned, degrees.
    virtual double RotateByDrag(const TPoint& centre, const TPoint& from, const TPoint& to);
    virtual void ResizeTo(const TRect& rect) { ScaleToRect(rect, false); }
    virtual void ScaleToRect(const TRect& rect, bool move);
    virtual void ShearByHandle(int side, int32_t a, int32_t b, const TPoint* anchor);
    virtual void ShearByDrag(int side, const TPoint& p, const TPoint& q);
    virtual void FlipVertical();
    virtual void MirrorY(int32_t axis);
    virtual void FlipHorizontal();
    virtual void MirrorX(int32_t axis);
    virtual void ComputeUnrotatedBounds();
    // Whether the point count is one the kind's outlines can be built from (2 for a line, 4 for a
    // rectangle, at least 3 for an arc or pie, 2 for a polygon, 1 for an ellipse). Objects that
    // fail it are kept as loaded but neither outlined nor hit.
    bool PointCountFitsKind() const;

    // ---- zoom, device points, outlines and paths (drawing/drawoutline.cpp) ----
    virtual void GetZoom(int32_t& dpiX, int32_t& dpiY, int32_t& zoom) const;
    virtual void SetZoom(int32_t dpiX, int32_t dpiY, int32_t zoom);
    virtual int32_t ResetZoom();
    virtual void ZoomPoint(TPoint& p) const;
    virtual void ZoomPoints(TPoint* points, size_t count) const;
    virtual void ZoomLengths(int32_t& x, int32_t& y) const;
    virtual void ZoomPointNoOffset(TPoint& p) const;
    virtual void ZoomPointsNoOffset(TPoint* points, size_t count) const;
    virtual void SetOffset(int32_t x, int32_t y) { m_deviceOffset = {x, y}; }
    // A device width clamped to 0.2 .. 3 mm at the current zoom.
    int32_t ClampDeviceWidth(int32_t width) const;
    // The outline in device units of the context for the rectangle (left, top, right, bottom).
    virtual std::vector<TPoint> GetContextOutlinePoints(const TCDrawContext& ctx, int32_t left, int32_t top,
                                                        int32_t right, int32_t bottom);
    // Builds the device points and hands them over; the object keeps no buffer.
    virtual std::vector<TPoint> TakeDevicePoints();
    // The outline as a typed point path (empty for lines, connectors and the auto-shape families).
    virtual void GetPath(TCTypedPath& path);
    // The Bezier path of a quadratic B-spline's control points.
    static void PolylineToBezier(const TPoint* controls, size_t n, bool closed, TCTypedPath& path);
    virtual const std::vector<TPoint>& BuildDevicePoints();
    virtual std::vector<TPoint> GetOutlinePoints();
    virtual std::vector<TPoint> GetLineOutline();
    virtual std::vector<TPoint> GetRectOutline();
    virtual std::vector<TPoint> GetArcOutline();
    virtual std::vector<TPoint> GetPieOutline();
    virtual std::vector<TPoint> GetEllipseOutline();
    virtual std::vector<TPoint> GetPolyOutline();
    // The points d = first - second to the side of an open or closed point list.
    virtual std::vector<TPoint> OffsetPolyline(const std::vector<TPoint>& points, int32_t first, int32_t second) const;
    virtual std::vector<TPoint> OffsetPolygon(const std::vector<TPoint>& points, int32_t first, int32_t second) const;

    // ---- outlines and extents for output (drawing/drawoutline.cpp) ----
    // The device rectangle of the four corners (nothing else widens it); also returned.
    virtual TRect ZoomCorners(TRect& out, const void* unused, const TCDrawContext& ctx, int32_t left, int32_t top) const;
    // Device points, device copies of the attributes, the points shortened under the arrowheads,
    // and the two outlines (first stroked, second filled and carrying the arrow tips).
    virtual void PrepareDeviceOutline(fw::DC& dc, const TCDrawContext& ctx, int32_t left, int32_t top,
                                      TCPathFlattener& first, TCPathFlattener& second, TCDPen& pen, TCDBrush& fill,
                                      TCDShade& shade, TCDArrow& startArrow, TCDArrow& endArrow);
    // One figure of the kind's outline, in the form the outline's Bezier flag asks for.
    void BuildDeviceOutline(const TPoint corners[4], const TPoint* points, int n, int32_t radius,
                            TCPathFlattener& outline);
    std::vector<TPoint> BuildRoundRectOutline(const TPoint corners[4], const TPoint* points, int n,
                                              int32_t counts[4], int32_t radius, bool evaluate);
    std::vector<TPoint> CurveWithEndPoint(const TPoint* points, int n) const;
    std::vector<TPoint> ClosedCurve(const TPoint* points, int n) const;
    std::vector<TPoint> PolyCurve(const TPoint* points, int n) const;
    // Whether outlines for this device and pen are Bezier chains (else polylines).
    bool UseBezierOutline(fw::DC& dc, const TCDPen& pen, bool checkPen) const;
    // Appends the outline as device figures: the built outline in the form of the flag's low byte
    // when the flag is not 0, else the device points of the zoomed object as one figure.
    virtual void TransformForOutput(std::vector<TPoint>& points, std::vector<int32_t>& counts, int& figureCount,
                                    const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom, const int32_t* formFlag);
    // Stroke bounds of the point list united with both arrowheads' bounds (document units).
    TRect GetLineExtent() const;

    // ---- hit testing (drawing/drawhit.cpp) ----
    // Whether the point (frame units) hits the object in the view's device pixels.
    virtual int HitTest(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestLine(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestRectangle(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestArcOutline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestPieOutline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestEllipseOutline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestOpenPolyline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestClosedPolygon(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestOpenCurve(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);
    virtual int HitTestClosedCurve(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame);

    // ---- connection marks (drawing/connmarks.cpp) ----
    // Rectangles, rounded rectangles and ellipses show four marks at their edge midpoints, XOR
    // drawn, so that a second drawing erases them.
    void ShowConnectionMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    // Erases the marks and any highlight still on screen; the marker is -1 afterwards.
    void HideConnectionMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    void DrawConnectionMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame);
    // Highlights the mark within the tolerance of the frame-relative point (document units): 1
    // when there is one.
    int TrackConnectionMark(fw::DC& dc, TCZelOp& op, TCFrame& frame, int32_t x, int32_t y, int32_t tolerance);
    // The index of the first mark within the tolerance, the point moved onto it; -1 (point
    // unchanged) when none is, and for frames that have no marks.
    static int HitConnectionMark(TPoint& point, const TCFrame& frame, int32_t tolerance);

    // ---- drawing (drawing/drawrender.cpp) ----
    // Draws the object at the rectangle's top-left (document units) in the given mode: 0 shadow,
    // fill and outline, 1 without the shadow, 2 the shadow and, with a description, the fill into
    // it. False when the kind has no drawing (callers then fall back to a plain form).
    virtual bool DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode,
                              tagSHAPEDESC* desc = nullptr);
    virtual bool DrawOnDevice(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, tagSHAPEDESC* desc);
    // The object from its own device points (a drawing tool in device units).
    virtual void Draw(fw::DC& dc, int unused, tagSHAPEDESC* desc);
    virtual void DrawShadow(fw::DC& dc);
    // The shadow pass of DrawOnDevice.
    virtual void DrawVariant(fw::DC& dc, const TCDrawContext& ctx, const TRect& deviceRect, TCPathFlattener& first,
                             TCPathFlattener& second, const TCDPen& pen, const TCDBrush& fill, const TCDShade& shade,
                             TCDArrow& startArrow, TCDArrow& endArrow);
    // One pass (0 fill, 1 outline) of a prepared outline, anti-aliased; 0 when the caller must
    // use its GDI fallback (metafiles, fills that are no plain colour or pattern, nothing to stroke).
    virtual int DrawOutputGdiPlus(fw::DC& dc, const TCDrawContext& ctx, const TRect& deviceRect,
                                  const TCPathFlattener& outline, const TCDPen& pen, const TCDBrush& fill, int pass,
                                  tagSHAPEDESC* desc);
    // One pass of the object's own device points.
    virtual int DrawGdiPlus(fw::DC& dc, const std::vector<TPoint>& points, int pass, tagSHAPEDESC* desc);
    // GDI fill of a prepared outline with the fill renderers.
    virtual void FillShape(fw::DC& dc, const TCPathFlattener& outline, const TCDBrush& fill, int passValue,
                           tagSHAPEDESC* desc);
    // GDI stroke of a prepared outline.
    virtual void DrawSegments(fw::DC& dc, TCPathFlattener& outline, const TCDPen& pen, tagSHAPEDESC* desc);
    virtual void DrawArrowheads(fw::DC& dc, const TCPathFlattener& outline, TCDArrow& startArrow, TCDArrow& endArrow,
                                const TCDPen& pen, const tagSHAPEDESC* desc);
    // Fills the object's own device points; non-zero when the fill was removed.
    virtual int FillByBrushKind(fw::DC& dc, tagSHAPEDESC* desc);
    // The outline alone from the object's own device points: anti-aliased from the description's
    // geometry when one is given, else with the GDI strokers by kind; then the arrowheads at the
    // line's real ends (the points are given back as they were).
    virtual void DrawGdiPlusPath(fw::DC& dc, int roundFlag, tagSHAPEDESC* desc);
    // Fills the shape with the fill's plain colour (arcs: nothing); 0.
    virtual int FillSolidGdiPlus(fw::DC& dc, int32_t dx, int32_t dy);
    // FillByBrushKind without a description (metafile use).
    virtual int FillDevicePoints(fw::DC& dc);
    // Stroking of the object's own device points by kind and pen style.
    virtual void StrokeLineGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeRectGdi(fw::DC& dc, TPoint* points, int count, int roundFlag);
    virtual void StrokeArcGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokePieGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeEllipseGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokePolyGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeCurveGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeCurveWithDescGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeOpenPolylineGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeClosedPolygonGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeOpenCurveGdi(fw::DC& dc, TPoint* points, int count);
    virtual void StrokeClosedCurveGdi(fw::DC& dc, TPoint* points, int count);
    // Metafile passes: no anti-aliasing, GDI records only.
    virtual void DrawMetafileShadow(fw::DC& dc, const TCDrawContext& ctx, const TCPathFlattener& first,
                                    const TCPathFlattener& second, const TCDPen& pen, const TCDBrush& fill,
                                    const TCDShade& shade, TCDArrow& startArrow, TCDArrow& endArrow);
    virtual void StrokeMetafileOutline(fw::DC& dc, const TCPathFlattener& outline, const TCDPen& pen);
    virtual void FillWithBrush(fw::DC& dc, const TCPathFlattener& outline, const TCDBrush& fill, int printing);
    // A solid polyline of the width and colour; the context's pen and brush are given back.
    static void DrawPlainPolyline(fw::DC& dc, int32_t width, uint32_t colour, const TPoint* points, int count);
    // The geometry a fill renderer needs of a turned or slanted shape (kinds 1 to 5): its boxes
    // about the origin at the unturned size, the device box whose centre it turns about.
    void DescribeTurnedShape(tagSHAPEDESC& d, const std::vector<TPoint>& outline, const TRect& deviceRect,
                             bool bezier, int32_t dx, int32_t dy) const;
    // Fields every description built from the object carries (kind .. closed, and the corner size).
    void DescribeShape(tagSHAPEDESC& d, int32_t cornerWidth, int32_t cornerHeight);
    // Called after the geometry changed; auto-shapes rebuild their paths (later issue).
    virtual void OnGeometryChanged() {}

    // What a frame asks of its content and its graphic-attribute slot.
    int IsValid() const override { return IsValidKind() ? 1 : 0; }
    int IsKindValid() const override { return IsValidKind() ? 1 : 0; }
    int GetShapeKind() const override { return m_kind; }

    // The start and end arrow styles are TCGrapAtt's two further values (m_extra1, m_extra2).
    int32_t m_kind = 0;
    TCDArrow m_startArrow;
    TCDArrow m_endArrow;
    std::vector<TPoint> m_points;
    TPoint m_corners[4];
    double m_rotation = 0;
    TPoint m_rotationCentre;
    double m_shearX = 0;
    double m_shearY = 0;
    // Drag backup, held between BackupGeometry and RestoreGeometry.
    TRect m_backupRect;
    std::vector<TPoint> m_backupPoints;
    std::vector<TPoint> m_backupCorners;
    TRect m_frameRect;
    TRect m_secondRect;
    TRect m_unrotatedBounds;
    double m_arcStart = 0;
    double m_arcEnd = 0;
    int32_t m_zoom = 100;
    int32_t m_dpiX = 100;
    int32_t m_dpiY = 100;
    TPoint m_deviceOffset;
    int32_t m_zoomSet = 0;
    std::vector<TPoint> m_devicePoints;
    int32_t m_moveState = 0;
    int32_t m_closed = 0;
    int32_t m_curved = 0;
    int32_t m_pointDefined = 0;
    int32_t m_backupHeld = 0;
    uint8_t m_mirrored = 0;
    int32_t m_drawMode = 0;
    int32_t m_hitTolerance = 0;
    int32_t m_marksShown = 0;
    int32_t m_selectedMarker = -1;
    // The tolerance (document units) the highlight on screen was drawn with, to erase it alike.
    int32_t m_markerTolerance = 0;

protected:
    // Everything a query may change on the way and must give back (hit tests, context outlines).
    struct GeometrySnapshot {
        explicit GeometrySnapshot(TCDrawObj& obj);
        ~GeometrySnapshot();
        GeometrySnapshot(const GeometrySnapshot&) = delete;
        GeometrySnapshot& operator=(const GeometrySnapshot&) = delete;
        TCDrawObj& o;
        std::vector<TPoint> points;
        TPoint corners[4];
        TRect frameRect, unrotatedBounds;
        double rotation, shearX, shearY, arcStart, arcEnd;
        TPoint rotationCentre, deviceOffset;
        int32_t rounding;
    };
    // The point sheared about o: x gains dy * kx and y gains dx * ky, each truncated.
    static TPoint ShearedAbout(const TPoint& p, const TPoint& o, double kx, double ky);
    // Device pixels of a frame-relative point through the view.
    static TPoint ToDevice(TCZelOp* op, TCFrame* frame, const TPoint& p);
    // Hit tests' shared steps.
    bool HitBand(const TPoint& a, const TPoint& b, int32_t t, const TPoint& p) const;
    static bool HitSquares(const std::vector<TPoint>& points, size_t count, int32_t t, const TPoint& p);
    bool HitInterior(const std::vector<TPoint>& points, const TPoint& p) const;
    // The effective width of the pen's style: 0, 5, 9 or the width as a signed 16-bit value.
    int32_t EffectiveWidth() const;
    // The pen set to the device width of its line code (zoomed); returns that width.
    int32_t SetDevicePenWidth();
    // Interior and segment bands of straight polygons.
    int HitTestSegments(TCZelOp* op, const TPoint& point, TCFrame* frame, bool closed);
    // Curve tests of arcs, pies, ellipses and curved polygons.
    int HitTestCurve(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame, int shape);
    // Zooms a rounded rectangle's four corner arcs (as control polygons, without centres).
    // deviceForm places the centres as the device outlines do (from the box's middle), else as the
    // document-unit outline and path do (in from its edges).
    std::vector<std::vector<TPoint>> CornerArcs(int32_t radius, bool deviceForm) const;
    // The device corners and points of the context for (left, top).
    void DevicePointsOf(const TCDrawContext& ctx, int32_t left, int32_t top, std::vector<TPoint>& points,
                        TPoint corners[4]) const;
    int32_t DeviceRadius(const TCDrawContext& ctx) const;
    // Unrotated bounds of point-defined objects from device points (rule A with the arc angles).
    void ComputeDeviceBounds(const TPoint corners[4], const TPoint* points, int n, bool withAngles);
    // The typed paths of the basic classes.
    void GetRectPath(TCTypedPath& path);
    void GetArcPath(TCTypedPath& path) const;
    void GetEllipsePath(TCTypedPath& path) const;
    void GetPolyPath(TCTypedPath& path) const;
    // Marks' highlight (XOR; drawing it again erases it).
    void DrawMarkHighlight(fw::DC& dc, TCZelOp& op, TCFrame& frame, int index, int32_t tolerance);

    // Clones share this: a new object of the class, then CopyFrom.
    template <typename T>
    std::unique_ptr<TCDrawObj> CloneAs() const
    {
        auto copy = std::make_unique<T>();
        copy->CopyFrom(*this);
        return copy;
    }
};

// Draws an object whose points are device units with its own attributes (the styled rules and
// borders of pages and tables); false when its points do not fit its kind.
bool DrawInDeviceUnits(TCDrawObj& shape, fw::DC& dc);
