/*
 * Checks the profile store against real INI files: values keep their type, keys appear and vanish
 * with their content, and the roots stay apart. Each test first creates a TempProfile, which
 * points the XDG variables at a fresh folder and restores them when the test ends. It must exist
 * before the first profile call, because the store's paths are worked out from those variables.
 */
#include "framework/profile.h"

#include <gtest/gtest.h>

#include <QFile>

#include "framework/profile_testing.h"

using namespace fw;

namespace {
const QString kKey = QStringLiteral("Software\\Orvanta\\Test");
}

TEST(Profile, ValuesKeepTheirType)
{
    TempProfile env;
    // Backslash and comma both have a meaning in INI text, so this value depends on escaping and
    // quoting to survive.
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, kKey, "text", ProfileValue::String("C:\\a, b")));
    // The sum is 66578, or 0x00010412, which does not fit in 16 bits: a store that cut numbers to
    // a word would return 1042.
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, kKey, "number", ProfileValue::Dword(1042 + 65536)));
    // The length is given explicitly because the first byte is zero and would otherwise end the
    // array at once.
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, kKey, "bytes", ProfileValue::Binary(QByteArray("\0\1\2", 3))));
    // Texts that look like the stored form of a number stay texts.
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, kKey, "lookalike", ProfileValue::String("dword:00000001")));
    // Stored as "str:str:x"; without the added marker the read would strip the text's own prefix
    // and return "x".
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, kKey, "marked", ProfileValue::String("str:x")));

    // Shows that the redirection works and fixes the location of the file inside the user's config
    // folder.
    EXPECT_TRUE(QFile::exists(env.Root() + "/user-config/mirview/profile.ini"));
    ProfileValue v = ProfileRead(ProfileRoot::User, kKey, "text");
    EXPECT_EQ(v.type, ProfileType::String);
    EXPECT_EQ(v.text, "C:\\a, b");
    v = ProfileRead(ProfileRoot::User, kKey, "number");
    EXPECT_EQ(v.type, ProfileType::Dword);
    EXPECT_EQ(v.number, 1042u + 65536u);
    v = ProfileRead(ProfileRoot::User, kKey, "bytes");
    EXPECT_EQ(v.type, ProfileType::Binary);
    EXPECT_EQ(v.bytes, QByteArray("\0\1\2", 3));
    v = ProfileRead(ProfileRoot::User, kKey, "lookalike");
    EXPECT_EQ(v.type, ProfileType::String);
    EXPECT_EQ(v.text, "dword:00000001");
    EXPECT_EQ(ProfileRead(ProfileRoot::User, kKey, "marked").text, "str:x");
    EXPECT_EQ(ProfileRead(ProfileRoot::User, kKey, "missing").type, ProfileType::None);
    // The machine root is a different store.
    EXPECT_EQ(ProfileRead(ProfileRoot::Machine, kKey, "text").type, ProfileType::None);
}

TEST(Profile, KeysDeletesAndRoots)
{
    TempProfile env;
    EXPECT_FALSE(ProfileKeyExists(ProfileRoot::Machine, "SOFTWARE\\Orvanta"));
    ASSERT_TRUE(ProfileWrite(ProfileRoot::Machine, "SOFTWARE\\Orvanta\\Deep\\Key", "v", ProfileValue::String("1")));
    // Nothing was written to this key directly; it exists because it has a subkey.
    EXPECT_TRUE(ProfileKeyExists(ProfileRoot::Machine, "SOFTWARE\\Orvanta"));
    // Doubled and trailing backslashes produce empty pieces, which are dropped, so this is the key
    // written above.
    EXPECT_TRUE(ProfileKeyExists(ProfileRoot::Machine, "SOFTWARE\\\\Orvanta\\Deep\\Key\\"));
    EXPECT_EQ(ProfileRead(ProfileRoot::Machine, "SOFTWARE\\\\Orvanta\\\\Deep\\Key", "v").text, "1");
    EXPECT_FALSE(ProfileDelete(ProfileRoot::Machine, "SOFTWARE\\Orvanta\\Deep\\Key", "other"));
    EXPECT_TRUE(ProfileDelete(ProfileRoot::Machine, "SOFTWARE\\Orvanta\\Deep\\Key", "v"));
    // The deleted value was the key's last content, and an empty key is not kept.
    EXPECT_FALSE(ProfileKeyExists(ProfileRoot::Machine, "SOFTWARE\\Orvanta\\Deep\\Key"));

    // A slash in a key or value name is part of the name, not nesting: "a/b" is not key "a" with
    // a sub key "b".
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, kKey, "a/b", ProfileValue::String("x")));
    ASSERT_TRUE(ProfileWrite(ProfileRoot::User, "Top\\image import/export", "Use size define", ProfileValue::Dword(1)));
    EXPECT_EQ(ProfileRead(ProfileRoot::User, kKey, "a/b").text, "x");
    EXPECT_EQ(ProfileRead(ProfileRoot::User, "Top\\image import/export", "Use size define").number, 1u);
    // If the slash had been taken as nesting, "image import" would exist here as a key with the
    // subkey "export".
    EXPECT_FALSE(ProfileKeyExists(ProfileRoot::User, "Top\\image import"));
    // The name comes back with its ordinary slash, not the character used in the file.
    EXPECT_EQ(ProfileSubKeys(ProfileRoot::User, "Top"), QStringList{"image import/export"});

    EXPECT_FALSE(ProfileWrite(ProfileRoot::Classes, kKey, "v", ProfileValue::String("x")));
    EXPECT_EQ(ProfileRead(ProfileRoot::Classes, kKey, "v").type, ProfileType::None);

    // From here on the machine root resolves to a folder under /proc that cannot be created. Tests
    // that write to that root have to come before this line; the destructor of env puts the
    // variable back.
    TempProfile::LockMachineRoot();
    EXPECT_FALSE(ProfileWritable(ProfileRoot::Machine));
    EXPECT_FALSE(ProfileWrite(ProfileRoot::Machine, kKey, "v", ProfileValue::String("x")));
    // The lock changes the machine root's variable alone, so the user root has to stay writable.
    EXPECT_TRUE(ProfileWritable(ProfileRoot::User));
}

TEST(Profile, AppProfileIgnoresValuesOfAnotherType)
{
    TempProfile env;
    // With an empty store the default comes back; this shows that the later result 1042 really
    // comes from the file.
    EXPECT_EQ(GetProfileInt("Resource Language", "ID", 0x0800), 0x0800);
    ASSERT_TRUE(WriteProfileString("Resource Language", "ID", "1042"));
    // The entry now exists as the text "1042", yet the integer getter must return its default and
    // not convert it.
    EXPECT_EQ(GetProfileInt("Resource Language", "ID", 0x0800), 0x0800);
    // Writes to the same entry, replacing the text and its type; the string getter below then
    // falls back to its own default.
    ASSERT_TRUE(WriteProfileInt("Resource Language", "ID", 1042));
    EXPECT_EQ(GetProfileInt("Resource Language", "ID", 0x0800), 1042);
    EXPECT_EQ(GetProfileString("Resource Language", "ID", "none"), "none");
    // The program's sections lie under its key in the user root.
    EXPECT_EQ(ProfileRead(ProfileRoot::User, QString(kAppProfileKey) + "\\Resource Language", "ID").number, 1042u);

    ASSERT_TRUE(WriteProfileBinary("MRU Special Char", "MRU_CharCode", QByteArray("\x3b\x20", 2)));
    EXPECT_EQ(GetProfileBinary("MRU Special Char", "MRU_CharCode"), QByteArray("\x3b\x20", 2));
    // The entry holds a number at this point, so the binary getter has to treat it as absent.
    EXPECT_TRUE(GetProfileBinary("Resource Language", "ID").isEmpty());
}
