// What the character and paragraph attribute tables share: find-or-add of byte-equal records with
// the current index tried first, and reading the per-entry elements that follow a table element.
#pragma once

#include <cstdint>
#include <vector>

#include "model/elementio.h"

namespace attarray {

// Indexes are 16-bit: a table never hands out more.
constexpr size_t kMaxEntries = 0x10000;

// Index of a record equal to att (the current index first, then from 0), appended when new; a full
// table answers 0. The current index becomes the result.
template <typename T>
uint16_t FindOrAdd(std::vector<T>& entries, uint16_t& current, const T& att)
{
    if (current < entries.size() && entries[current] == att)
        return current;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == att)
            return current = uint16_t(i);
    if (entries.size() >= kMaxEntries)
        return current = 0;
    entries.push_back(att);
    return current = uint16_t(entries.size() - 1);
}

// Reads count entries, one element each, with readOne. A damaged count runs into the end of the
// stream and fails there with the table's message; nothing is reserved from it.
template <typename T, typename ReadOne>
std::vector<T> ReadEntries(uint32_t count, int failMessage, ReadOne readOne)
{
    std::vector<T> entries;
    for (uint32_t i = 0; i < count; ++i) {
        if (entries.size() >= kMaxEntries)
            FailModelRead(failMessage);
        entries.push_back(readOne());
    }
    return entries;
}

} // namespace attarray
