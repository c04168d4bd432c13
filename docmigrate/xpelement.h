// One element of an XP document as the holders keep it: its tag, fixed part and tail exactly as
// stored, read and written through docstore's element functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {
class Archive;
}

namespace dcmg {

// The largest fixed part any XP record has is a few hundred bytes; variable ones (presentation
// pages, sound lists, node arrays) stay far below this.
inline constexpr uint32_t kMaxXpFixed = 16u << 20;

struct XpElement {
    uint32_t tag = 0;
    std::vector<uint8_t> fixed;
    std::vector<uint8_t> tail;
    bool present = false;

    // Fields of the fixed part; zero beyond its end.
    uint8_t U8(size_t off) const { return off < fixed.size() ? fixed[off] : 0; }
    uint16_t U16(size_t off) const;
    uint32_t U32(size_t off) const;
    int32_t I32(size_t off) const { return int32_t(U32(off)); }
    void SetU16(size_t off, uint16_t v);
    void SetU32(size_t off, uint32_t v);
};

// Reads the next element with the tag (0: whatever comes) at its stored fixed size, padding a
// shorter fixed part with zeros to xpSize. Throws fw::UserException when it does not read.
XpElement ReadXpElement(fw::Archive& ar, uint32_t tag, uint32_t xpSize);
// Writes the element with the XP fixed size and the given tail size (the held parts cut or
// padded with zeros to them).
void WriteXpElement(fw::Archive& ar, const XpElement& e, uint32_t fixedSize, uint32_t tailSize);
// Writes the element as held.
inline void WriteXpElementAsHeld(fw::Archive& ar, const XpElement& e);

} // namespace dcmg

inline void dcmg::WriteXpElementAsHeld(fw::Archive& ar, const XpElement& e)
{
    WriteXpElement(ar, e, uint32_t(e.fixed.size()), uint32_t(e.tail.size()));
}
