// TCGrapAtt: the look of an outline and an area (pen, fill, shadow and corner rounding). It is
// the base of every drawing object and auto-shape, the document's default attributes for new
// objects, and the carrier when attributes move from one object to another.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/dbrush.h"
#include "drawing/dpen.h"
#include "drawing/dshade.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}

class TCGrapAtt {
public:
    static constexpr uint32_t kTag = 0x11010400;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9607;

    TCGrapAtt() { SetDefaults(); }
    virtual ~TCGrapAtt() = default;
    TCGrapAtt(const TCGrapAtt&) = delete;
    TCGrapAtt& operator=(const TCGrapAtt&) = delete;

    virtual void Serialize(fw::Archive& ar);
    virtual int GetStoredSize() const;

    void SetDefaults();

    void SetFillForeColor(uint32_t color) { m_brush.m_foreColor = color; }
    uint32_t GetFillForeColor() const { return m_brush.m_foreColor; }
    void SetFillBackColor(uint32_t color) { m_brush.m_backColor = color; }
    uint32_t GetFillBackColor() const { return m_brush.m_backColor; }
    // Preset 0..23 sets fill kind, centre and angle; others change nothing.
    void SetGradientPreset(int preset);
    uint16_t GetFillCategory() const;
    void SetFillCategory(int category, int colourCount);
    // The gradient colours as the dialogs show them (the first two swapped for kinds 9, 11, 13).
    void GetGradientColors(std::vector<uint32_t>& out) const;
    // Copies pen, brush, shade, rounding and the two further values field by field.
    void CopyFrom(const TCGrapAtt& other);

    // What a frame needs of the auto-shape that may stand in its graphic-attribute slot. Plain
    // attributes are no shape: tag 0, kind 10, no text rectangle of their own.
    virtual uint32_t GetShapeTag() const { return 0; }
    virtual int GetShapeCode() const { return -1; }
    // Gives the shape its code and the frame rectangle moved to the origin.
    virtual void SetupShape(int code, const TRect& rect) {}
    // The text area the shape leaves inside the rectangle given to SetupShape.
    virtual TRect GetTextRect(const TRect& rect) const { return rect; }
    virtual int GetShapeKind() const { return 10; }
    // The shape's own consistency check; plain attributes always pass.
    virtual int IsKindValid() const { return 1; }

    TCDPen m_pen;
    TCDBrush m_brush;
    TCDShade m_shade;
    int32_t m_rounding = 200;
    int32_t m_extra1 = 0;
    int32_t m_extra2 = 0;
};
