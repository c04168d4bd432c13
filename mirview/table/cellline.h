// Cell border lines and diagonals: TCCellLine is the five values of a drawing pen (colour, second
// colour, kind, width in twips, style byte), so a line picked anywhere in the program can be stored
// in a cell unchanged; a cell holds four of them in its TCCellBorderSet and may own a
// TCCellDiagonal with its two diagonal lines. Plain values; user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fw {
class Archive;
class RecordBuffer;
class RecordView;
}
struct TCDrawContext;
class TCDPen;

class TCCellLine {
public:
    static constexpr size_t kStoredSize = 20;

    TCCellLine() = default;
    TCCellLine(uint32_t colour, uint32_t secondColour, int32_t kind, int32_t width, int32_t style)
        : m_colour(colour), m_secondColour(secondColour), m_kind(kind), m_width(width), m_style(style)
    {
    }

    void Set(uint32_t colour, uint32_t secondColour, int32_t kind, int32_t width, int32_t style);
    void CopyFrom(const TCCellLine& source) { *this = source; }
    void CopyTo(TCCellLine& target) const { target = *this; }
    // Each field only where its flag is non-zero.
    void CopyMasked(const TCCellLine& source, int copyWidth, int copyKind, int copyColour, int copySecondColour,
                    int copyStyle);
    // Colour, second colour, kind and width; the style byte is not compared.
    bool EqualsGeometry(const TCCellLine& other) const;
    void FromDPen(const TCDPen& pen);
    // A line description {colour, kind index 0-8, width index 0-10, style}; the second colour stays.
    void FromPen(const int32_t description[4]);
    // The width the line takes when drawn, in twips at the context's scale (3 and 6 device pixels
    // for the compound kinds 6, 7 and 9); 0 for lines that are not drawn.
    int32_t GetDeviceWidth(const TCDrawContext* context) const;
    static int32_t KindFromIndex(int index);
    // Compound lines (kinds 6 and up) are drawn as several strokes.
    bool IsCompound() const { return m_kind >= 6; }

    void Write(fw::RecordBuffer& r, size_t offset) const;
    void Read(const fw::RecordView& v, size_t offset);

    bool operator==(const TCCellLine&) const = default;

    uint32_t m_colour = 0;
    uint32_t m_secondColour = 0xFFFFFF;
    int32_t m_kind = 1;
    int32_t m_width = 6;
    int32_t m_style = 2;
};

// The four border lines of a cell: left, top, right, bottom.
class TCCellBorderSet {
public:
    enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
    virtual ~TCCellBorderSet() = default;
    TCCellLine m_lines[4];
};

class TCCellDiagonal {
public:
    static constexpr uint32_t kTag = 0x11011905;
    static constexpr uint32_t kFixedSize = 44;
    static constexpr int kReadFailedMessage = 20164;
    // Flags: bit 0 shows the falling diagonal (top-left to bottom-right), bit 1 the rising one.
    static constexpr uint32_t kFalling = 0x1;
    static constexpr uint32_t kRising = 0x2;

    // Both lines and the flags; a null source changes nothing.
    void CopyFrom(const TCCellDiagonal* source);
    void ReadFrom(const fw::RecordView& stored);
    void WriteTo(fw::RecordBuffer& stored) const;
    // Both lines by EqualsGeometry and equal flags; 0 for null.
    int Equals(const TCCellDiagonal* other) const;
    // Element 0x11011905; a failed read shows message 20164 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    TCCellLine m_rising;  // bottom-left to top-right
    TCCellLine m_falling; // top-left to bottom-right
    uint32_t m_flags = 0;
};
