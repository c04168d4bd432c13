// TCPageLayout: how the body of a page is divided into margins, up to six regions and up to eight
// columns per region, the text flow through the columns and the separator lines. A plain record
// copied whole; its 516-byte image is stored inside every page record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/records.h"
#include "model/modeltypes.h"

class TCPaperSize;
class TCFrame;
namespace fw {
class DC;
}

class TCPageLayout {
public:
    static constexpr int kRecordSize = 516;
    static constexpr int kOldRecordSize = 300;
    static constexpr int kRegions = 6;
    static constexpr int kColumns = 8;

    TCPageLayout() { SetDefaults(); }

    void SetDefaults();
    // One of the options' two default layouts: the first for which = 1, else the second. Without
    // the options object the built-in defaults, which are what a fresh options object holds.
    void LoadAppDefault(int which);
    // The 516-byte form at an offset of a record (throws fw::RecordError past its end).
    void Read(const fw::RecordView& v, size_t offset);
    void Write(fw::RecordBuffer& out, size_t offset) const;
    // Reads the 300-byte form of older documents.
    void ConvertFromOldRecord(const fw::RecordView& v, size_t offset);

    int GetRegionCount() const;
    int32_t GetMargin(unsigned side) const;
    void SetMarginsForPaper(const TCPaperSize* paper, int left, int top, int right, int bottom);
    void GetColumnRects(TRect rects[kRegions * kColumns], int32_t pageWidth) const;
    void ScaleColumnRects(TRect rects[kRegions * kColumns], int dx, int dy, float fx, float fy) const;
    bool FindColumnAt(const TCFrame* frame, int& region, int& column) const;
    void ClearRegionsFrom(int region);
    void NumberColumns();
    bool MoveColumnNumber(int region, int column, int number);
    void SplitEvenly(const TRect* paper, int regions, int gap);
    void SetColumnCount(const TRect* paper, int region, int count, int gap);
    void SplitRegionColumns(int region, int count, int length, int gap, bool copyPrevious);
    void Recalculate(int mode, const TRect* paper, int regionGap, int columnGap, bool fit);
    void RecalculateVertical(int mode, const TRect* paper, int regionGap, int columnGap);
    void ResizeColumn(const TRect* paper, int region, int column, int value, bool isGap, bool allRegions);
    void ResizeRegion(const TRect* paper, int region, int value, bool isGap);
    bool SplitRegion(const TRect* paper, int region, int size, int count);
    void KeepLastRegion();
    bool GetRegionSeparator(int region, TPoint paperSize, TPoint& a, TPoint& b) const;
    bool GetColumnSeparator(int region, int column, TPoint paperSize, TPoint& a, TPoint& b) const;
    // Frames every column in use (its page rectangle scaled, offset by dx, dy) in grey and
    // writes its flow number in its middle: the preview of the page-setup sheet.
    void DrawColumnPreview(fw::DC& dc, int32_t pageWidth, int dx, int dy, float scale) const;
    void MillimetresToTwips();
    void TwipsToMillimetres();
    void FitRegionSizes(int length, int regions);
    void FitColumnWidths(int length, int region, int columns);
    bool FindSmallestRegion(int regions, int& index) const;
    bool FindLargestRegion(int regions, int& index) const;
    bool FindNarrowestColumn(int region, int columns, int& index) const;
    bool FindWidestColumn(int region, int columns, int& index) const;

    bool operator==(const TCPageLayout&) const = default;

    uint16_t m_top = 0;
    uint16_t m_bottom = 0;
    uint16_t m_left = 0;
    uint16_t m_right = 0;
    uint8_t m_columnCount[kRegions] = {};
    uint8_t m_vertical = 0;
    uint8_t m_reserved = 0;
    int32_t m_regionSize[kRegions] = {};
    int32_t m_regionGap[kRegions] = {};
    int32_t m_columnWidth[kRegions][kColumns] = {};
    int32_t m_columnGap[kRegions][kColumns] = {};
    uint8_t m_flowNumber[kRegions][kColumns] = {};
    uint8_t m_columnLineStyle = 0;
    uint8_t m_regionLineStyle = 0;
    uint16_t m_reserved2 = 0;
    int32_t m_columnLineWidth = 0;
    int32_t m_regionLineWidth = 0;
    int32_t m_columnLineColour = 0;
    int32_t m_regionLineColour = 0;

private:
    struct NoDefaults {};
    explicit TCPageLayout(NoDefaults) {}
    void EvenSplit(int32_t* parts, int32_t* gaps, int count, int length, int gap);
};
