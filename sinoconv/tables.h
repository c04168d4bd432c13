// Tables the build makes from the code pages and the Unihan database (mir_hanjagen writes their
// source): the characters of code pages 949, 932 (Shift-JIS set) and 936 (GBK set) with their
// codes, and the extended-Hanja pair table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sino::data {

struct Pair {
    uint16_t unicode;
    uint16_t code;
};

// Every character code page 949 maps, with its code (lead × 256 + trail, a single byte b as
// b × 256), in character order. The mappings all go both ways.
extern const Pair kCp949[];
extern const size_t kCp949Count;
// The Shift-JIS set and the GBK set, in character order, each with its code (0 for the GBK
// additions that code page 936 has no code for).
extern const Pair kShiftJis[];
extern const size_t kShiftJisCount;
extern const Pair kGbk[];
extern const size_t kGbkCount;
// The extended-Hanja pair table: {character, Hanja code value}, the k-th pair holding
// 0x5318 + k, ended by a pair whose character is 0 (not counted).
extern const Pair kExtendedPairs[];
extern const size_t kExtendedPairCount;
// The extended pairs' reading index (the content of EXTHANJATBL): for each of the 2,350 Hangul
// syllables of code page 949 in code order, the first pair read as it, then the end index.
extern const uint16_t kExtendedReadingStarts[];
extern const size_t kExtendedReadingStartCount;

} // namespace sino::data
