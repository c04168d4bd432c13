// TCDBrush: the fill attribute of drawing objects, frames and cells (fill kind, colours, opacity,
// gradient colour list, angle, centre and steps) and its storage element. The fill renderers
// live with the drawing code.
#pragma once

#include <cstdint>
#include <vector>

namespace fw {
class Archive;
}

class TCDBrush {
public:
    static constexpr uint32_t kTag = 0x11010600;
    static constexpr uint32_t kFixedSize = 36;
    static constexpr int kReadFailedMessage = 469;
    static constexpr uint8_t kFixedStepFlag = 0x01;
    static constexpr uint8_t kMultiColourFlag = 0x02;

    TCDBrush() = default;
    virtual ~TCDBrush() = default;

    virtual void Serialize(fw::Archive& ar);
    virtual int GetRecordSize() const { return 60 + 4 * int(m_colors.size()); }

    void ClearColorLists();
    // Kinds up to 16 and 21 are kept and clear the multi-colour flag; anything else becomes a
    // multi-colour linear gradient.
    void SetFillKind(int kind);
    // The colours a gradient is drawn from: the stored list when it is the gradient's list,
    // else foreground then background.
    void GetGradientColors(std::vector<uint32_t>& out) const;
    bool IsMultiColour() const { return (m_flags & kMultiColourFlag) != 0; }

    // Compares the stored values only.
    bool SameValues(const TCDBrush& other) const;

    // Stored values.
    int32_t m_fillKind = 0;
    uint8_t m_pattern = 2;
    uint32_t m_foreColor = 0x000000;
    uint32_t m_backColor = 0xFFFFFF;
    uint8_t m_opacity = 255;
    std::vector<uint32_t> m_colors; // stored gradient colours
    int32_t m_angle = 0;
    int32_t m_centreX = 50;
    int32_t m_centreY = 50;
    uint16_t m_steps = 256;
    uint8_t m_flags = 0;
    uint8_t m_reserved = 0;

    // Working values of the fill renderers, never stored.
    std::vector<uint32_t> m_workColors;
    int32_t m_lastStepCount = 256;
    int32_t m_vectorOutput = 0;
    // Set on the device copy a draw fills with: whether its outline is a Bezier chain, and the
    // device's resolution.
    uint8_t m_bezierOutline = 0;
    int32_t m_dpiX = 96;
    int32_t m_dpiY = 96;
};
