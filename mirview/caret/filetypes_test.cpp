// The file-type table of the open and save dialogs, with its strings from the satellite.
#include "caret/filetypes.h"

#include <gtest/gtest.h>

#include "framework/strings.h"
#include "model/fontcache.h"
#include "model/fonttable.h"

namespace {

// The leading line feed leaves part 0 empty, which puts the description at 1 and the pattern at 2.
const char* TypeStrings(unsigned id)
{
    switch (id) {
    case 9408: return "\nDocuments\n*.mrt";
    case 9419: return "\nPages\n*.htm";
    default: return nullptr;
    }
}

} // namespace

TEST(FileTypes, EntriesByDialogMask)
{
    fw::SetResourceLookup(TypeStrings);
    // Mask 0x08 skips key 26, so key 0 moves up to index 0; under 0x04 both count and it sits at
    // 1.
    EXPECT_EQ(GetFileTypeKeyAt(0, 0x08), 0);
    EXPECT_EQ(GetFileTypeKeyAt(1, 0x08), -1);
    EXPECT_EQ(GetFileTypeIndex(26, 0x08), -1);
    EXPECT_EQ(GetFileTypeIndex(0, 0x08), 0);
    EXPECT_EQ(GetFileTypeKeyAt(0, 0x04), 26);
    EXPECT_EQ(GetFileTypeKeyAt(1, 0x04), 0);
    EXPECT_EQ(GetFileTypeIndex(0, 0x04), 1);
    EXPECT_EQ(GetFileTypeExtension(0), QStringLiteral(".mrt"));
    EXPECT_EQ(GetFileTypeExtension(7), QString());
    EXPECT_EQ(BuildFileTypeFilter(0x01), QStringLiteral("Pages|*.htm|Documents|*.mrt||"));
    EXPECT_EQ(BuildFileTypeFilter(0x08), QStringLiteral("Documents|*.mrt||"));
    // String id 0 returns before any resource is loaded.
    EXPECT_EQ(GetFileTypeString({0, 0, 0}, 1), QString());
    // The lookup is program-wide state, so it is taken out again before other tests run.
    fw::SetResourceLookup(nullptr);
}

TEST(FileTypes, FontCacheEntryKeepsItsRecordAndAnEmptyArray)
{
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("Batang"));
    lf.SetHeight(-240);
    std::unique_ptr<TCCachedFont> entry = CreateFontCacheEntry(lf);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLogFont().GetHeight(), -240);
    EXPECT_NE(entry->GetFont(), nullptr);
    // Making the font fills in no widths; a new entry starts without them.
    EXPECT_TRUE(entry->GetWidths().empty());
}
