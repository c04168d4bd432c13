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
    // object that had an outline keeps its box; turning and slanting a point-defined object
    // again belongs to the geometry operations.
    void SetOutline(const std::vector<TPoint>& points, const std::vector<uint8_t>& types, bool resetSize);
    // Text beyond the 16-bit length a record can hold is cut.
    void SetTextAndFont(const QString& text, const fw::LogFont* font, int32_t value1, int32_t value2,
                        const tagCharOption* options);
    QString GetTextAndFont(fw::LogFont* font, int32_t* value1, int32_t* value2, tagCharOption* options) const;
    const std::vector<uint8_t>& GetTypeBytes() const { return m_types; }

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
};
