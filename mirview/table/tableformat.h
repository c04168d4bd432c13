// TCTableFormat: the attributes of a whole table or a block of cells described and changed at
// once (six border lines, the diagonal, cell margins, the fill and which of them apply), built by
// the table manager, the cell border dialog and the HTML reader. The set owns its sample cell
// frame. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "model/grapatt.h"
#include "model/modeltypes.h"
#include "table/cellline.h"

class CZelDoc;
class TCFrame;

class TCTableFormat {
public:
    // Line states, in this order: inner vertical, inner horizontal, top, bottom, left, right.
    enum LineSlot { kInnerVertical = 0, kInnerHorizontal, kTop, kBottom, kLeft, kRight };
    enum State { kNoLine = 0, kLine = 1, kMixed = 2 };
    // Border mask bits.
    static constexpr int kMaskLeft = 0x01, kMaskTop = 0x02, kMaskRight = 0x04, kMaskBottom = 0x08,
                         kMaskInnerVertical = 0x10, kMaskInnerHorizontal = 0x20, kMaskAll = 0x3F;

    TCTableFormat();
    ~TCTableFormat();
    TCTableFormat(const TCTableFormat&) = delete;
    TCTableFormat& operator=(const TCTableFormat&) = delete;

    // 1 when the line is drawn (its colour is not -1).
    static int GetLineState(const TCCellLine& line) { return line.m_colour != 0xFFFFFFFFu ? 1 : 0; }
    // The preset the lines form: 0 no lines, 1 every line alike, 2 the outer frame alone, 3 the
    // inner grid alone, -1 none.
    int ClassifyBorderPreset() const;
    // The sample cell frame (made once) and the display pen of the border dialog.
    void PrepareSample(CZelDoc* doc, TCFrame* cellFrame);
    // The line of a state slot.
    const TCCellLine& LineOf(int slot) const;

    int m_singleCell = 0;
    int m_hasDiagonals = 0;
    int m_severalColumns = 0;
    int m_severalRows = 0;
    int m_lineStates[6] = {0, 0, 0, 0, 0, 0};
    TRect m_margins{0, 0, 0, 0};
    int m_applyMargins = 0;
    TCCellDiagonal m_diagonal;
    int m_applySecondDiagonal = 0;
    int m_applyToExistingDiagonals = 0;
    int m_applyFirstDiagonal = 0;
    int m_borderMask = 0;
    TCCellLine m_left, m_top, m_right, m_bottom, m_innerVertical, m_innerHorizontal;
    TCGrapAtt m_fill;
    // The border dialog's fill page.
    int m_setPictureFill = 0;
    int m_pictureFillValue = 0;
    std::unique_ptr<TCFrame> m_sampleFrame;
    int m_fillKind = 0;
    int m_applyWidth = 0;
    int m_applyKind = 0;
    int m_applyColour = 0;
    int m_applyStyle = 0;
    int m_applyFill = 0;
};
