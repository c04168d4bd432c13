// Writing helpers for archives that outside programs read: the framework's string form, counted
// byte blocks and the packing of blocks by the packing library (plain when it cannot).
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace fw {
class Archive;
}

// The Unicode marker (0xFF, 0xFFFE), the length in UTF-16 units (a byte, else 0xFF and a word,
// else 0xFFFF and a double word), then the units.
void WriteFrameworkString(fw::Archive& ar, const QString& text);
// A u32 count, then the bytes.
void WriteCountedBytes(fw::Archive& ar, const std::vector<uint8_t>& bytes);
// Packed by the packing library when it is there and succeeds; plain otherwise.
std::vector<uint8_t> PackedOrPlain(std::vector<uint8_t> bytes);
