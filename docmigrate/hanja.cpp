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
    return uint16_t(((0x11 + index / 238) << 8) | (0x11 + index % 238));
}

int ExtendedHanjaCount() { return int(sino::data::kExtendedPairCount); }

uint16_t ExtendedHanjaCharacter(int index) { return sino::data::kExtendedPairs[index].unicode; }

} // namespace dcmg

extern "C" int IsExtendedHanja(uint16_t code, uint16_t* index)
{
    const auto& v = dcmg::CodeIndex();
    const auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(code, uint16_t(0)));
    const bool found = code != 0 && it != v.end() && it->first == code;
    if (index)
        *index = found ? it->second : uint16_t(dcmg::ExtendedHanjaCount());
    return found ? 1 : 0;
}

extern "C" int GetExtendedHanjaCode(uint16_t index, uint16_t* secondCode, int16_t* planeCode)
{
    if (index >= dcmg::ExtendedHanjaCount())
        return -1;
    if (secondCode)
        *secondCode = sino::data::kExtendedPairs[index].code;
    if (planeCode)
        *planeCode = int16_t(dcmg::ExtendedPlaneCode(index));
    return dcmg::ExtendedPlaneRow(index);
}
