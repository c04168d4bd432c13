// The extended-Hanja pair table: character codes outside the Korean national set and their
// positions in the product's extended plane. The table is the Hanja dictionary's generated one.
#pragma once

#include <cstdint>

namespace dcmg {

// The second code of entry 0; entry k holds this + k.
inline constexpr uint16_t kFirstSecondCode = 21272;
// The plane code of an entry: 238 columns from 0x11 in each row from 0x11, row byte high.
uint16_t ExtendedPlaneCode(int index);
// The row of index in that plane.
inline int ExtendedPlaneRow(int index) { return index / 238; }
// The number of entries (the closing zero entry not counted).
int ExtendedHanjaCount();
// The character code of the entry at index (below the count).
uint16_t ExtendedHanjaCharacter(int index);

} // namespace dcmg
