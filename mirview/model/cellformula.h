// TCCellFormula: a table cell's calculation: the formula text and the display format text in which
// its result is shown, each a fixed field of 256 UTF-16 units. Owned by the cell; stored after it.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

namespace fw {
class Archive;
}

class TCCellFormula {
public:
    static constexpr size_t kFieldUnits = 256;
    static constexpr size_t kSize = 1024;
    static constexpr uint32_t kTag = 0x11011902;
    static constexpr int kReadFailedMessage = 20164;
    static constexpr int kReadFailedCaption = 128;

    TCCellFormula() = default;

    void Clear() { m_b.fill(0); }
    // A null or empty text empties the field; up to 255 units are stored; a longer text is ignored
    // and the field keeps its old text.
    void SetFormula(const QString& text) { SetField(0, text); }
    void SetFormat(const QString& text) { SetField(kFieldUnits * 2, text); }
    QString GetFormula() const { return GetField(0); }
    QString GetFormat() const { return GetField(kFieldUnits * 2); }

    // Both texts from a buffer laid out like the record (each ends at its first zero or its 256th unit).
    void CopyFromBuffer(const uint8_t* buffer);
    // Both texts of another record; null empties both.
    void Assign(const TCCellFormula* other);

    // Element 0x11011902 with the two fields as its 1024-byte fixed part. A record that cannot be
    // read shows message 20164 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    const uint8_t* data() const { return m_b.data(); }

private:
    void SetField(size_t off, const QString& text);
    QString GetField(size_t off) const;
    std::array<uint8_t, kSize> m_b{};
};
