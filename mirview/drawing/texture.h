// TCTexture: text art, a short text kept as a stored glyph outline (points with GDI point-type
// bytes) together with the text, font and layout options it was made from. This file holds the
// object's data, its storage element and copies; drawing and hit tests are built on it.
#pragma once

#include <QString>

#include "drawing/drawobj.h"
#include "framework/gdi/dc.h"

struct tagCharOption;

class TCTexture : public TCDrawObj {
public:
    static constexpr uint32_t kTextureTag = 0x11010c00;
    static constexpr uint32_t kTextureFixedSize = 124;
    static constexpr int kTextureReadFailedMessage = 466;
    // The stored text length is 16 bits.
    static constexpr int kMaxTextUnits = 0xFFFF;

    TCTexture();

    void Serialize(fw::Archive& ar) override;
    int GetRecordSize() const override;
    std::unique_ptr<TCDrawObj> Clone() const override;
    // The drawing object, then text, font, values, options, flags and the type bytes.
    void CopyFrom(const TCTexture& other);
    void Assign(const TCTexture& other) { CopyFrom(other); }

    // Takes a new outline: points and type bytes moved so their box starts at the origin. An
    // object that had an outline keeps its box, turn and slant (with resetSize the new outline
    // keeps its own size and still takes the stored turn and slant).
    void SetOutline(const std::vector<TPoint>& points, const std::vector<uint8_t>& types, bool resetSize);
    // Text beyond the 16-bit length a record can hold is cut.
    void SetTextAndFont(const QString& text, const fw::LogFont* font, int32_t value1, int32_t value2,
                        const tagCharOption* options);
    QString GetTextAndFont(fw::LogFont* font, int32_t* value1, int32_t* value2, tagCharOption* options) const;
    const std::vector<uint8_t>& GetTypeBytes() const { return m_types; }

    // The outline as figures (polyline form): point counts per figure, the points returned.
    std::vector<TPoint> GetOutline(std::vector<int32_t>& counts, int& figureCount);
    // The same in device units of the context for the offset and the three device extents.
    std::vector<TPoint> GetZoomedOutline(std::vector<int32_t>& counts, int& figureCount, const TCDrawContext& ctx,
                                         int32_t offsetX, int32_t u, int32_t v, int32_t w);
    // Running figure totals per glyph group of the last figures built.
    std::vector<int32_t> GetGroupEnds() const;
    std::vector<uint8_t> CopyTypeBytes() const;

    // Drawing: grouped fills (holes where glyphs nest), closed strokes, the enclosing frame of a
    // framed outline filled but not stroked.
    void Draw(fw::DC& dc, int unused, tagSHAPEDESC* desc) override;
    bool DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode,
                      tagSHAPEDESC* desc = nullptr) override;
    bool DrawOnDevice(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, tagSHAPEDESC* desc) override;
    void DrawSegments(fw::DC& dc, TCPathFlattener& outline, const TCDPen& pen, tagSHAPEDESC* desc) override;
    void FillShape(fw::DC& dc, const TCPathFlattener& outline, const TCDBrush& fill, int passValue,
                   tagSHAPEDESC* desc) override;
    void PrepareDeviceOutline(fw::DC& dc, const TCDrawContext& ctx, int32_t left, int32_t top, TCPathFlattener& first,
                              TCPathFlattener& second, TCDPen& pen, TCDBrush& fill, TCDShade& shade,
                              TCDArrow& startArrow, TCDArrow& endArrow) override;
    void TransformForOutput(std::vector<TPoint>& points, std::vector<int32_t>& counts, int& figureCount,
                            const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const int32_t* formFlag) override;
    // The typed path; a framed outline's enclosing rectangle keeps only its first point.
    void GetPath(TCTypedPath& path) override;
    // Inside the quadrilateral of the corners, between the letters too.
    int HitTest(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame) override;
    virtual void DrawShadowOnDevice(fw::DC& dc, TCPathFlattener& figures, const TCDPen& pen, const TCDBrush& fill,
                                    const TCDShade& shade);
    // Device figures as a Bezier chain: never in classic metafiles; with check only for plain colours.
    bool CanUseBezierForm(fw::DC& dc, const TCDBrush& fill, bool check) const;

    QString m_text;
    fw::LogFont m_font;
    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    int32_t m_shapeCode = 0;
    int32_t m_alignment = 0;
    int32_t m_charSpacing = 0;
    int32_t m_lineSpacing = 0;
    int32_t m_frameFlag = 0;
    int32_t m_outlineOnly = 1;
    std::vector<uint8_t> m_types; // one per point of the outline
    TCPathFlattener m_flattener;  // scratch: rebuilt by whatever needs figures

private:
    void FillFigures(fw::DC& dc, const TCPathFlattener& figures, const TCDBrush& fill);
    void StrokeFigures(fw::DC& dc, const TCPathFlattener& figures, const TCDPen& pen, bool ownPenChecked);
    void DrawFiguresShadow(fw::DC& dc, TCPathFlattener& figures, const TCDPen& pen, const TCDBrush& fill,
                           const TCDShade& shade);
};
