// The document types the open and save dialogs offer, with their descriptions and filter
// patterns in the string resources, and the entry of the document's font cache through which text
// drawing gets a font for a character attribute.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

class TCCachedFont;
class TCLogFont;

// Dialog masks of the file-type table.
struct TCFileTypeEntry {
    uint16_t key;
    uint16_t stringId;
    uint32_t mask;
};

// Part `part` (counted from 0) of the entry's line-feed separated string; empty without a string.
QString GetFileTypeString(const TCFileTypeEntry& entry, int part);
// The filter pattern of the entry with the key without its first character (*.ext gives .ext).
QString GetFileTypeExtension(int key);
// The key of the index-th entry offered in the mask's dialogs; -1 when there is none.
int GetFileTypeKeyAt(int index, uint32_t mask);
// The place of the key's entry among the entries offered in the mask's dialogs; -1 when absent.
int GetFileTypeIndex(int key, uint32_t mask);
// "description|pattern|" for every entry offered in the mask's dialogs, then a final "|".
QString BuildFileTypeFilter(uint32_t mask);

// A cache entry holding a copy of the record and the font made from it; null when the font cannot
// be made. The caller puts it at the front of the document's cache.
std::unique_ptr<TCCachedFont> CreateFontCacheEntry(const TCLogFont& lf);
