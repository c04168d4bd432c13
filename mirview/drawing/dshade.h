// TCDShade: the shadow attribute (colour, kind, offset, shown) and its storage element.
#pragma once

#include <cstdint>

namespace fw {
class Archive;
}

class TCDShade {
public:
    static constexpr uint32_t kTag = 0x11010700;
    static constexpr uint32_t kFixedSize = 16;
    static constexpr int kReadFailedMessage = 473;

    TCDShade() = default;
    virtual ~TCDShade() = default;

    virtual void Serialize(fw::Archive& ar);
    virtual void GetValues(uint32_t& color, uint8_t& kind, int16_t& offsetX, int16_t& offsetY,
                           int32_t& shown) const;
    virtual void SetValues(uint32_t color, uint8_t kind, int16_t offsetX, int16_t offsetY, int32_t shown);
    virtual int GetRecordSize() const { return 40; }

    bool SameValues(const TCDShade& other) const;

    uint32_t m_color = 0x808080;
    uint8_t m_kind = 2;
    int16_t m_offsetX = 0;
    int16_t m_offsetY = 0;
    int32_t m_shown = 0;
    // Written by the draw pipeline before each draw; not stored, not copied.
    int32_t m_deviceLineWidth = 1;
};
