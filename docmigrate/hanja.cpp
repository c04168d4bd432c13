/*
 * Looks characters up in the generated extended-Hanja table and turns a table index into the codes
 * stored for it. IsExtendedHanja searches a copy sorted by code, built on first use, and hands
 * back the index that GetExtendedHanjaCode and ExtendedRangeCode take. The range code depends on
 * both the character and that index, so the two have to belong together.
 */
#include "hanja.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "docmigrate.h"
#include "sinoconv/tables.h"

namespace dcmg {

namespace {

// (code, index) sorted by code, the smaller index first where a code repeats.
const std::vector<std::pair<uint16_t, uint16_t>>& CodeIndex()
{
    static const std::vector<std::pair<uint16_t, uint16_t>> index = [] {
        std::vector<std::pair<uint16_t, uint16_t>> v;
        v.reserve(sino::data::kExtendedPairCount);
        for (size_t i = 0; i < sino::data::kExtendedPairCount; ++i)
            v.emplace_back(sino::data::kExtendedPairs[i].unicode, uint16_t(i));
        std::sort(v.begin(), v.end());
        return v;
    }();
    return index;
}

} // namespace

uint16_t ExtendedPlaneCode(int index)
{
    // Index 11242 is row 47, column 56, which gives 0x40 and 0x49, so 0x4049.
    return uint16_t(((0x11 + index / 238) << 8) | (0x11 + index % 238));
}

int ExtendedHanjaCount() { return int(sino::data::kExtendedPairCount); }

uint16_t ExtendedHanjaCharacter(int index) { return sino::data::kExtendedPairs[index].unicode; }

std::span<const uint16_t> ExtendedReadingStarts()
{
    return {sino::data::kExtendedReadingStarts, sino::data::kExtendedReadingStartCount};
}

std::span<const uint16_t> ExtendedGroupStarts()
{
    static const std::vector<uint16_t> starts = [] {
        std::vector<uint16_t> v;
        // An empty reading group has the same start as the next one; dropping the repeat leaves
        // the groups that hold entries.
        for (uint16_t s : ExtendedReadingStarts())
            if (v.empty() || s != v.back())
                v.push_back(s);
        v.push_back(0);
        return v;
    }();
    return starts;
}

uint16_t ExtendedRangeCode(uint16_t character, int index)
{
    // The position k with table[k] <= index < table[k + 1]; a start of 10880 ends the reading
    // index, and the closing 0 of the group starts encloses nothing.
    const auto enclosing = [index](std::span<const uint16_t> table) -> int {
        for (size_t k = 0; k + 1 < table.size() && table[k] != 10880; ++k)
            if (table[k] <= index && index < table[k + 1])
                return int(k);
        return -1;
    };
    const int high = character >> 8, low = character & 0xFF;
    // This test comes first, so 0x4EEE takes this branch although it is an ideograph too; 0x4F10,
    // whose low byte is too small, goes on to the group starts.
    if (high >= 0x11 && high <= 0x80 && low > 0x10 && low < 0xFF) {
        const int e = enclosing(ExtendedReadingStarts());
        // Rows hold 94 codes: group 0 gives 0xB0A1 and group 94 gives 0xB1A1.
        return e < 0 ? 0 : uint16_t((0xB0 + e / 94) << 8 | (0xA1 + e % 94));
    }
    if ((character >= 0x3400 && character <= 0x4DBF) || (character >= 0x4E00 && character <= 0x9FAF)) {
        const int k = enclosing(ExtendedGroupStarts());
        return k < 0 ? 0 : ExtendedGroupStarts()[size_t(k)];
    }
    return 0;
}

} // namespace dcmg

extern "C" int IsExtendedHanja(uint16_t code, uint16_t* index)
{
    const auto& v = dcmg::CodeIndex();
    // Paired with index 0, the search lands on the first entry of a repeated code.
    const auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(code, uint16_t(0)));
    const bool found = code != 0 && it != v.end() && it->first == code;
    if (index)
        *index = found ? it->second : uint16_t(dcmg::ExtendedHanjaCount());
    return found ? 1 : 0;
}

extern "C" int GetExtendedHanjaCode(uint16_t index, uint16_t* secondCode, int16_t* planeCode)
{
    // Checked before any output is written, so a failed call leaves both outputs as they were.
    if (index >= dcmg::ExtendedHanjaCount())
        return -1;
    if (secondCode)
        *secondCode = sino::data::kExtendedPairs[index].code;
    if (planeCode)
        *planeCode = int16_t(dcmg::ExtendedPlaneCode(index));
    return dcmg::ExtendedPlaneRow(index);
}
