// TCDArrow: an arrowhead at one end of a line (style, size, tip and direction) and its storage
// element. Geometry and drawing live with the drawing code.
#pragma once

#include <cstdint>

namespace fw {
class Archive;
}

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
