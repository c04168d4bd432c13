// The line strokers of the line attribute: plain, dashed, dotted, patterned and compound outlines
// of drawing objects, connectors, text art and auto-shapes on screens, printers and metafiles.
// A stroker works on its own drawing copy of the pen (width, half width, odd width and dash unit
// in device pixels) and on device points; wide lines, patterns and dashes are built from filled
// bands and discs, compound lines from anti-aliased bands or one-pixel rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QBrush>
#include <QPainterPath>

#include "drawing/dpen.h"
#include "framework/gdi/dc.h"
#include "model/modeltypes.h"

struct tagSHAPEDESC;

class TCDPenStroke : public TCDPen {
public:
    TCDPenStroke() = default;
    explicit TCDPenStroke(const TCDPen& pen) : TCDPen(pen) {}

    // Tool selection around every stroker (the metafile pair around the metafile forms).
    void SelectDrawingTools(fw::DC& dc);
    void RestoreDrawingTools(fw::DC& dc);
    void SelectMetafileTools(fw::DC& dc);
    void RestoreMetafileTools(fw::DC& dc);

    // Segment primitives (no tool selection of their own).
    void DrawSegment(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawSegmentGdiPlus(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawMetafileSegment(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawBand(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double angle);
    void DrawJoin(fw::DC& dc, const TPoint& a, const TPoint& b, const TPoint& c);
    void StampSegment(fw::DC& dc, const TPoint& p1, const TPoint& p2);
    void DrawDottedSegment(fw::DC& dc, const TPoint& p1, const TPoint& p2, int32_t& step);
    void DrawDashedSegment(fw::DC& dc, const TPoint& p1, const TPoint& p2, bool& dashOpen, TPoint& dashStart,
                           int32_t& step);

    // Strokers of styles 1 to 5.
    void DrawPolyline(fw::DC& dc, const TPoint* points, int count);
    void DrawDashedPolyline(fw::DC& dc, const TPoint* points, int count);
    void DrawStampedPolyline(fw::DC& dc, const TPoint* points, int count);
    void DrawPathPolyline(fw::DC& dc, const TPoint* points, int count);
    void DrawPolygon(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc);
    void DrawDashedPolygon(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc);
    void DrawCurve(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc);
    void DrawDottedCurve(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc);

    // Strokers of the compound styles 6 to 9. types are GDI point types (6 move, 2 line,
    // 4 curve point, 1 close figure); figureStart is read and written by the typed forms.
    void DrawCompoundPolyline(fw::DC& dc, const TPoint* points, int count, int32_t* figureStart,
                              const uint8_t* types, const tagSHAPEDESC* desc, int32_t autoShapeCode);
    void DrawCompoundPolygon(fw::DC& dc, const TPoint* points, int count, int32_t* figureStart,
                             const uint8_t* types, const tagSHAPEDESC* desc);
    void DrawCompoundCurve(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc);
    void DrawCompoundRowsCurve(fw::DC& dc, const TPoint* points, int count);
    void DrawCompoundRowsPolyline(fw::DC& dc, const TPoint* points, int count);
    void DrawCompoundRowsPolygon(fw::DC& dc, const TPoint* points, int count);
    void DrawMetafileCompoundPolyline(fw::DC& dc, const TPoint* points, int count);
    // One figure of typed points; true when it reached the end of the points. A null gap pen
    // leaves the gaps unpainted.
    bool DrawTypedPath(fw::DC& dc, const TPoint* points, const uint8_t* types, int count, int32_t* figureStart,
                       const fw::GpPen* gapPen, const fw::GpPen& inkPen);

    // Geometry, public for the tests: the four corners of a band from p1 to p2 at that angle, and
    // the join polygon at b (empty when two of the points coincide).
    std::array<TPoint, 4> BandCorners(const TPoint& p1, const TPoint& p2, double angle) const;
    std::vector<TPoint> JoinPolygon(const TPoint& a, const TPoint& b, const TPoint& c) const;
    // The compound row rule: 'I' ink, 'G' gap, '-' not drawn, for row r of the effective width.
    static char CompoundRowKind(int style, int row, bool printing);

private:
    bool PlainPattern() const { return m_pattern == 1 || m_pattern == 2; }
    uint32_t PlainColour() const { return m_pattern == 1 ? m_backColor : m_color; }
    bool ThinPlainLine() const;
    bool JoinsDrawn() const;
    void Hairline(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Disc(fw::DC& dc, const TPoint& p);
    fw::GpPen LinePen(bool printing) const;
    void CompoundRows(fw::DC& dc, const TPoint* points, int count, bool closed, bool printing,
                      bool transparentGaps, bool inkAsPolyline);
    void CompoundBandsStroke(fw::DC& dc, const QPainterPath& path, bool closed, int32_t width);

    // Saved tools of the current selection.
    fw::LogPen m_savedPen;
    fw::LogBrush m_savedBrush;
    fw::COLORREF m_savedText = 0, m_savedBack = 0;
    int m_selection = 0; // 0 none, 1 plain, 2 pattern, 3 thin metafile pen, 4 plain metafile
};

// Row corners of a compound row at offset d: the corner at b of a→b→c and at c of b→c→d.
void GetRowCorners(int32_t offset, const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d,
                   double angleAB, double angleBC, double angleCD, int32_t turnB, int32_t turnC, TPoint& cornerB,
                   TPoint& cornerC);
// A row's free end and its neighbouring corner: with atStart, the row's point at a and its corner
// at b; else its corner at b and its point at c.
void GetRowStart(int32_t offset, const TPoint& a, const TPoint& b, const TPoint& c, double angleAB, double angleBC,
                 int32_t turnB, bool atStart, TPoint& first, TPoint& second);
