// Selection marks: the handles the view shows on selected frames and drawing objects (squares at
// corners and edge midpoints, squares at line ends, XOR diamonds at connector and outline points,
// XOR rotation glyphs, the tracker of a single OLE object, the anchor mark of page-anchored
// frames). Drawn straight onto a view DC outside the page paint; removed by drawing the XOR kinds
// again or by invalidating the squares. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QPoint>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class CZelDoc;
class TCFrame;
class TCPage;

// One handle record as the handle list keeps it (28 bytes in the original layout).
struct TCHandleRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t reserved[4] = {0, 0, 0, 0};
    uint8_t state = 0;
};

// The point handles of one object while they are drawn.
class TCHandleList {
public:
    void Clear() { m_handles.clear(); }
    void Resize(int n) { m_handles.assign(size_t(n > 0 ? n : 0), TCHandleRecord{}); }
    int GetCount() const { return int(m_handles.size()); }

    std::vector<TCHandleRecord> m_handles;
    int m_style = 1;
    int m_halfSize = 3;
};

// What the marks need of the editing engine, the view and the content subsystems. Device
// rectangles are view pixels with GDI's far right and bottom edges.
class TCSelectionMarksHost {
public:
    virtual ~TCSelectionMarksHost() = default;
    virtual CZelDoc* GetDocument() = 0;
    // 3 rotation mode, 5 point-editing mode, others plain selection.
    virtual int GetToolState() = 0;
    // Documents or pictures are loading: no marks.
    virtual bool IsLoading() = 0;
    virtual TRect PageToDeviceRect(TCPage* page, const TRect& r) = 0;
    virtual QPoint FrameToDeviceXY(TCFrame* frame, TPoint p) = 0;
    // Invalidates a view rectangle (grown by one pixel more), with or without erasing.
    virtual void InvalidateDocRect(const TRect& deviceRect, bool erase) = 0;
    // The outline points of a text box's graphic object, in view pixels.
    virtual std::vector<QPoint> GetOutlineDevicePoints(TCFrame* frame) { return {}; }
    virtual bool IsAnchorBesideTable(TCFrame* table) { return false; }
    // The pieces of a table continued over pages with each piece's page.
    virtual std::vector<std::pair<TCFrame*, TCPage*>> GetTablePieces(TCFrame* table) { return {}; }
    // A single OLE object: false when it is active in place or has no item; else its tracker.
    virtual bool SetupTracker(TCFrame* frame, TRect& deviceRect) { return false; }
    virtual void DrawTracker(fw::DC& dc, const TRect& deviceRect) {}
    virtual void DrawAnchorMark(fw::DC& dc, TCFrame* frame, bool show) {}
    virtual void ShowErrorCode(int code);

    // Set when a selected table is anchored beside another anchored table.
    bool m_sideBySideTable = false;
};

constexpr int kMissingContentError = 1103;

void DrawSelectionMarks(TCSelectionMarksHost& op, fw::DC* dc, const std::vector<TCFrame*>* selection, bool show);
void DrawFrameHandles(TCSelectionMarksHost& op, fw::DC& dc, TCPage* page, const TRect& deviceRect, bool show);
void DrawLineHandles(TCSelectionMarksHost& op, fw::DC& dc, TCPage* page, QPoint from, QPoint to, bool show);
// Under R2_XORPEN set by the caller.
void DrawRotationHandles(fw::DC& dc, TCPage* page, const TRect& deviceRect);
// XOR diamonds at the points; drawing them again removes them.
void DrawPointDiamonds(fw::DC& dc, const std::vector<QPoint>& points);
