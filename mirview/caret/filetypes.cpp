/*
 * A fixed table of document types is searched by key or by dialog mask, and its descriptions and
 * patterns are cut out of resource strings. Key lookup, index lookup and filter text all walk the
 * table in the same order, so a filter's position converts to a key and back. Font cache entries
 * are made here independently of the table.
 */
#include "caret/filetypes.h"

#include <array>

#include <QStringList>

#include "framework/strings.h"
#include "model/fontcache.h"

namespace {

// Masks overlap: 0x04 offers both entries, 0x08 only key 0. Since 0 is a real key, failed searches
// return -1.
constexpr std::array<TCFileTypeEntry, 2> kFileTypes = {{
    {26, 9419, 0x05},
    {0, 9408, 0x8D},
}};

const TCFileTypeEntry* EntryOf(int key)
{
    for (const TCFileTypeEntry& e : kFileTypes)
        if (e.key == key)
            return &e;
    return nullptr;
}

} // namespace

QString GetFileTypeString(const TCFileTypeEntry& entry, int part)
{
    if (entry.stringId == 0)
        return {};
    // "\nDocuments\n*.mrt" splits into an empty part 0, description 1 and pattern 2.
    const QStringList parts = fw::LoadResourceString(entry.stringId).split(QLatin1Char('\n'));
    return part >= 0 && part < parts.size() ? parts[part] : QString();
}

QString GetFileTypeExtension(int key)
{
    const TCFileTypeEntry* entry = EntryOf(key);
    const QString pattern = entry ? GetFileTypeString(*entry, 2) : QString();
    return pattern.isEmpty() ? QString() : pattern.mid(1);
}

int GetFileTypeKeyAt(int index, uint32_t mask)
{
    int n = 0;
    for (const TCFileTypeEntry& e : kFileTypes)
        if (e.mask & mask) {
            if (n == index)
                return e.key;
            ++n;
        }
    return -1;
}

int GetFileTypeIndex(int key, uint32_t mask)
{
    int n = 0;
    for (const TCFileTypeEntry& e : kFileTypes)
        if (e.mask & mask) {
            if (e.key == key)
                return n;
            ++n;
        }
    return -1;
}

QString BuildFileTypeFilter(uint32_t mask)
{
    QString filter;
    for (const TCFileTypeEntry& e : kFileTypes)
        if (e.mask & mask)
            filter += GetFileTypeString(e, 1) + QLatin1Char('|') + GetFileTypeString(e, 2) + QLatin1Char('|');
    return filter + QLatin1Char('|');
}

std::unique_ptr<TCCachedFont> CreateFontCacheEntry(const TCLogFont& lf)
{
    auto entry = std::make_unique<TCCachedFont>(lf);
    if (!entry->GetFont())
        return nullptr;
    return entry;
}
