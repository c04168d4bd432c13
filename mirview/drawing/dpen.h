// TCDPen: the line attribute of drawing objects and frames (style, width, colours, pattern,
// end shape), its storage element and the width metrics and dash rule the strokers use.
// Stroking itself lives with the drawing code.
#pragma once

#include <cstdint>

namespace fw {
class Archive;
}

class TCDPen {
public:
    static constexpr uint32_t kTag = 0x11010500;
    static constexpr uint32_t kFixedSize = 24;
    static constexpr int kReadFailedMessage = 471;

    TCDPen() = default;
    virtual ~TCDPen() = default;

    virtual void Serialize(fw::Archive& ar);
    virtual int GetRecordSize() const { return 48; }

    // Half width, odd remainder and dash unit from the width.
    void UpdateWidthMetrics();
    // Effective width of the style on screen or on a printer.
    int GetLineCode(bool printing) const;
    // Whether dash-unit step n of a dashed style is drawn.
    bool IsDashOn(int step, bool discDots) const;

    // Compares the stored values only (the working fields are per stroke).
    bool SameValues(const TCDPen& other) const;

    // Stored values.
    int32_t m_style = 1;
    int32_t m_width = 6;
    uint32_t m_color = 0x000000;
    uint32_t m_backColor = 0xFFFFFF;
    uint8_t m_pattern = 2;
    int32_t m_endShape = 0;

    // Working values of one stroke, never stored.
    int32_t m_halfWidth = 0;
    int32_t m_oddWidth = 0;
    int32_t m_dashUnit = 0;
    double m_segmentAngle = 0;
    int32_t m_transparentGaps = 0;
};
