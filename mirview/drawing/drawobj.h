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
#include "model/framecontent.h"
#include "model/grapatt.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
class DC;
}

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

    // Drawing, hit tests and geometry operations belong to the drawing code built on this class.
    // Draws the object in the given mode (0 all, 1 without shadow, 2 shadow only); false when the
    // object drew nothing because its kind has no drawing yet (callers then fall back to a plain
    // form, never to nothing).
    bool DrawWithMode(fw::DC& dc, const TRect& rect, int mode, int flag);
    // The device-side draw of the current mode; false while the kind has no drawing of its own.
    virtual bool DrawOnDevice(fw::DC& dc, const TRect& rect, int flag) { return false; }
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

protected:
    // Clones share this: a new object of the class, then CopyFrom.
    template <typename T>
    std::unique_ptr<TCDrawObj> CloneAs() const
    {
        auto copy = std::make_unique<T>();
        copy->CopyFrom(*this);
        return copy;
    }
};
