// TCDArrow: an arrowhead at one end of a line (style, size, tip and direction), its storage
// element and its geometry: size from the line width, outline points, where the line's stroke
// stops under it, and its bounds. Drawing lives with the draw pipeline.
#pragma once

#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

namespace fw {
class Archive;
class DC;
}

class TCDPen;

class TCDArrow {
public:
    static constexpr uint32_t kTag = 0x11010800;
    static constexpr uint32_t kFixedSize = 28;
    static constexpr int kReadFailedMessage = 464;

    TCDArrow() = default;
    virtual ~TCDArrow() = default;

    virtual void Serialize(fw::Archive& ar);
    virtual int GetRecordSize() const { return 52; }

    // Styles 1, 3, 5, 7, 10, 12, 14 and 16 are filled; 2, 4, 6, 8, 11, 13, 15 and 17 hollow.
    static bool IsFilledStyle(int style);
    static bool IsHollowStyle(int style);

    bool SameValues(const TCDArrow& other) const;

    // Length and width from the line's device width (on a printer from its width in hundredths
    // of an inch at the device's pixels per inch at the zoom).
    void SetSizeFromWidth(const fw::DC& dc, int32_t width, int32_t pixelsPerInch);
    // The head's points turned to the line (head points first, then the two bar points of styles
    // 9 and above); headCount gets the head points alone, shaftEnd where the line's stroke ends.
    std::vector<TPoint> BuildGeometry(int& headCount, TPoint& shaftEnd) const;
    // Moves the line's end back under the head, towards the neighbouring point on the line.
    void ShortenLineEnd(TPoint& end, const TPoint& neighbour) const;
    // The head's bounding rectangle for a line of that width (document units); the arrowhead
    // keeps the size, tip and direction set here.
    TRect GetBounds(int32_t tipX, int32_t tipY, int32_t dirX, int32_t dirY, int32_t lineWidth);
    // Draws the head at the tip pointing towards the direction point in the pen's colours; the tip
    // fields hold the shaft end afterwards.
    void DrawAt(fw::DC& dc, int32_t tipX, int32_t tipY, int32_t dirX, int32_t dirY, const TCDPen& pen,
                int32_t outlineWidth);
    void Draw(fw::DC& dc, const std::vector<TPoint>& points, int headCount, uint32_t colour, uint32_t secondColour,
              uint8_t pattern, int32_t outlineWidth);

    int32_t m_tipX = 0;
    int32_t m_tipY = 0;
    int32_t m_dirX = 0;
    int32_t m_dirY = 0;
    int32_t m_length = 50;
    int32_t m_width = 40;
    // Constants of the size rule; neither stored nor copied.
    float m_lengthFactor = 1618.034f;
    float m_widthFactor = 1000.0f;
    int32_t m_style = 0;
    int32_t m_sizeSet = 0;
};
