// The document's form grid: a sheet of equal cells (or ruled lines) over the page, into which the
// typesetter snaps lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {
class Archive;
}

// TCFormInfo: one per document at most (the document holds it; null when it never had a grid).
// Holds the grid's paper, margins, counts, pens and the derived cell and row positions, and
// stores them as one element. The page setup saved when the grid is applied, the drawing of the
// grid and its dialog belong to the editing engine, the renderer and the dialogs.
class TCFormInfo {
public:
    static constexpr uint32_t kTag = 0x13000000;
    static constexpr uint32_t kFixedSize = 68;
    static constexpr int kIdsReadFailed = 9614;

    // Flags word.
    static constexpr uint16_t kKeptFlag0 = 0x0001;
    static constexpr uint16_t kBottomBox = 0x0002;
    static constexpr uint16_t kKeptFlag2 = 0x0004;
    static constexpr uint16_t kRowGaps = 0x0008;
    static constexpr uint16_t kDrawOnOutput = 0x0010;
    static constexpr uint16_t kDrawOnScreen = 0x0020;
    static constexpr uint16_t kIndentFirstLine = 0x0040;

    static constexpr uint8_t kUserKind = 6;

    struct Margins {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Margins&) const = default;
    };

    // A new record with the defaults (A4 landscape, 20 × 10 cells of 10 mm).
    TCFormInfo();
    static TCFormInfo* CreateObject() { return new TCFormInfo; }

    void SetDefaults();
    // Writes or reads element 0x13000000 by the archive's direction. A record that cannot be read
    // shows its message and throws fw::UserException; the record is then unchanged.
    void Serialize(fw::Archive& ar);
    void CopyFrom(const TCFormInfo& source);
    // Compares the scalar fields; the position arrays are not compared.
    bool IsEqual(const TCFormInfo* other) const;

    // Paper and kind, then counts, lines, margins and positions for that kind.
    void SetPaper(int32_t width, int32_t height, uint8_t kind);
    void SetCountsForKind();
    void SetLinesForKind();
    // Centres the cells on the paper.
    void FitMargins();
    // Cell size and positions from paper, margins and counts.
    void Recompute();

    // Row queries of the typesetter; y is measured from the top margin like the row positions.
    // Stored positions are used as read, so each query only looks at the positions that exist.
    int32_t SnapToRowBoundary(int32_t y) const;
    int32_t RowBottomAtOrBelow(int32_t y) const;
    int32_t OffsetInRow(int32_t y) const;

    bool IsPortrait() const { return m_paperWidth <= m_paperHeight; }

    int32_t m_paperWidth = 0;
    int32_t m_paperHeight = 0;
    Margins m_margins;
    uint16_t m_columnCount = 0;
    uint16_t m_rowCount = 0;
    uint8_t m_kind = 0;
    uint8_t m_rowGapPercent = 0;
    uint16_t m_flags = 0;
    uint8_t m_frameLineStyle = 0;
    uint8_t m_innerLineStyle = 0;
    uint8_t m_frameLineWidth = 0; // 255 stands for 284 twips in the dialog
    uint8_t m_innerLineWidth = 0;
    uint8_t m_frameLineEnd = 0;
    uint8_t m_innerLineEnd = 0;
    uint8_t m_baseKind = 0;
    uint8_t m_spare = 0;
    uint32_t m_frameColour = 0;
    uint32_t m_lineColour = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_rowGap = 0;
    int32_t m_bottomBoxHeight = 0;
    std::vector<uint32_t> m_columnPositions;
    std::vector<uint32_t> m_rowPositions;

private:
    // The rows the row queries may use: the stored count, limited by the positions read.
    size_t UsableRows() const;
};
