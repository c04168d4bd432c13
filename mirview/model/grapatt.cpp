/*
 * Stores, copies and edits the pen, brush, shade and rounding that make up a drawing's look.
 * Serialize writes one element for the rounding, then lets the three parts write their own, so
 * reading must follow the same order. The gradient and category setters work only on the brush,
 * turning a small preset or category number into its fill kind, centre, angle and multi-colour
 * flag.
 */
#include "model/grapatt.h"

#include "framework/archive.h"
#include "model/elementio.h"

void TCGrapAtt::SetDefaults()
{
    m_rounding = 200;
    m_extra1 = 0;
    m_extra2 = 0;
}

// The element holds only the rounding; m_extra1 and m_extra2 are not written, so a load leaves
// them as they were. A failed read throws before any member or part is touched.
void TCGrapAtt::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_rounding);
        WriteModelElement(ar, kTag, r);
    } else {
        ModelElement e;
        if (!ReadModelElement(ar, kTag, kFixedSize, e))
            FailModelRead(kReadFailedMessage);
        m_rounding = e.View().I32(0);
    }
    m_pen.Serialize(ar);
    m_brush.Serialize(ar);
    m_shade.Serialize(ar);
}

int TCGrapAtt::GetStoredSize() const
{
    return m_brush.GetRecordSize() + m_pen.GetRecordSize() + m_shade.GetRecordSize() + 28;
}

void TCGrapAtt::SetGradientPreset(int preset)
{
    constexpr int K = -1; // keep the present value
    // The columns are fill kind, centre X, centre Y and angle. Preset 9 is {8, 100, 0, K}: kind 8
    // centred at 100, 0, with the old angle kept.
    static constexpr int kPresets[24][4] = {
        {0, K, K, K},     {1, K, K, K},     {8, 50, 50, K},   {9, 50, 50, K},     {3, 50, 50, 270},
        {2, 50, 50, 90},  {3, 50, 50, 180}, {2, 50, 50, 0},   {9, 0, 0, K},       {8, 100, 0, K},
        {9, 100, 0, K},   {8, 0, 0, K},     {3, 50, 50, 225}, {2, 50, 50, 135},   {3, 50, 50, 315},
        {2, 50, 50, 45},  {10, 50, 50, K},  {11, 50, 50, K},  {12, 50, 50, 0},    {13, 50, 50, 0},
        {6, 50, 50, 0},   {7, 50, 50, 0},   {4, 50, 50, 90},  {5, 50, 50, 90},
    };
    if (preset < 0 || preset > 23)
        return;
    const int* p = kPresets[preset];
    m_brush.m_fillKind = p[0];
    m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
    if (p[1] != K)
        m_brush.m_centreX = p[1];
    if (p[2] != K)
        m_brush.m_centreY = p[2];
    if (p[3] != K)
        m_brush.m_angle = p[3];
}

// Several kinds share one category, so passing the result back to SetFillCategory can change the
// kind: 7 reads as 2, which sets kind 2.
uint16_t TCGrapAtt::GetFillCategory() const
{
    int k = m_brush.m_fillKind;
    if (k == 0)
        return 0;
    if ((k >= 2 && k <= 7) || (k >= 17 && k <= 20))
        return 2;
    if (k == 8 || k == 9)
        return 3;
    if (k == 10 || k == 11)
        return 4;
    if (k == 12 || k == 13)
        return 5;
    return 1; // 1, 14 to 16, above 20 (and anything unknown)
}

void TCGrapAtt::SetFillCategory(int category, int colourCount)
{
    m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
    // Fewer than two colours gives kind 1 whatever the category, even category 0.
    if (colourCount < 2) {
        m_brush.m_fillKind = 1;
        return;
    }
    switch (category) {
    case 0: m_brush.m_fillKind = 0; break;
    case 2:
        m_brush.m_fillKind = 2;
        if (colourCount > 2)
            m_brush.m_flags |= TCDBrush::kMultiColourFlag;
        break;
    case 3: m_brush.m_fillKind = 9; break;
    case 4: m_brush.m_fillKind = 11; break;
    case 5: m_brush.m_fillKind = 13; break;
    default: m_brush.m_fillKind = 1; break;
    }
}

void TCGrapAtt::GetGradientColors(std::vector<uint32_t>& out) const
{
    m_brush.GetGradientColors(out);
    int k = m_brush.m_fillKind;
    // The size check keeps the swap inside the list when the brush yields fewer than two colours.
    if ((k == 9 || k == 11 || k == 13) && out.size() >= 2)
        std::swap(out[0], out[1]);
}

void TCGrapAtt::CopyFrom(const TCGrapAtt& o)
{
    m_pen.m_style = o.m_pen.m_style;
    m_pen.m_width = o.m_pen.m_width;
    // The half width, odd width and dash unit derive from m_width, so they are recomputed after it
    // is set rather than copied.
    m_pen.UpdateWidthMetrics();
    m_pen.m_color = o.m_pen.m_color;
    m_pen.m_backColor = o.m_pen.m_backColor;
    m_pen.m_pattern = o.m_pen.m_pattern;
    m_pen.m_endShape = o.m_pen.m_endShape;

    m_brush.m_fillKind = o.m_brush.m_fillKind;
    m_brush.m_foreColor = o.m_brush.m_foreColor;
    m_brush.m_backColor = o.m_brush.m_backColor;
    m_brush.m_pattern = o.m_brush.m_pattern;
    m_brush.m_opacity = o.m_brush.m_opacity;
    m_brush.m_angle = o.m_brush.m_angle;
    m_brush.m_centreX = o.m_brush.m_centreX;
    m_brush.m_centreY = o.m_brush.m_centreY;
    m_brush.m_steps = o.m_brush.m_steps;
    m_brush.m_flags = o.m_brush.m_flags;
    m_brush.m_reserved = o.m_brush.m_reserved;
    m_brush.m_colors = o.m_brush.m_colors;

    m_shade.SetValues(o.m_shade.m_color, o.m_shade.m_kind, o.m_shade.m_offsetX, o.m_shade.m_offsetY,
                      o.m_shade.m_shown);

    m_rounding = o.m_rounding;
    m_extra1 = o.m_extra1;
    m_extra2 = o.m_extra2;
}
