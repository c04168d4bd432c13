/*
 * Checks the folder settings, the registry primitives and the ordinal table through the public
 * functions, and compares the results with what lies in the profile store. The fixture supplies a
 * fresh profile and can restart pathstore under a chosen language, because the language is picked
 * at start-up. pathstore's language and satellite are globals of the library and outlive a single
 * test, so a test that depends on the language sets it first. The last test loads a second copy of
 * the library from a temporary folder to watch its start-up without a satellite.
 */
#include "pathstore.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "mir_testdirs.h"

using fw::ProfileRoot;

namespace {

// Must match the key in folders.cpp, since the tests read and write the store directly under it.
const QString kUserFolder = QStringLiteral("SOFTWARE\\Orvanta\\User Folder 2005 Viewer");
const QString kCommonFolder = QStringLiteral("SOFTWARE\\Orvanta\\Common Folder 2005 Viewer");
// The folder libpathstore.so is expected to be loaded from, and so the expected default of the
// SysDLL setting.
const QString kBin = QStringLiteral(MIR_BINARY_DIR "/bin");

// A fresh profile with the given interface language, and pathstore started again under it.
class PathStore : public ::testing::Test {
protected:
    void UseLanguage(quint32 language)
    {
        // Has to be written before ProcessAttach, which chooses the language.
        ASSERT_TRUE(fw::ProfileWrite(ProfileRoot::User, QString(fw::kAppProfileKey) + "\\Resource Language", "ID",
                                     fw::ProfileValue::Dword(language)));
        // Detaching first closes the satellite in use; attaching again would overwrite its handle.
        pathstore::ProcessDetach();
        pathstore::ProcessAttach();
        ASSERT_EQ(pathstore::Language(), language);
    }
    static QString UserData() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/mirview/"; }
    // Takes the second location without a fallback, so these tests need a system that reports at
    // least two data locations.
    static QString SharedData() { return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).at(1) + "/mirview/"; }
    static QString Stored(ProfileRoot root, const QString& key, const QString& name)
    {
        const fw::ProfileValue v = fw::ProfileRead(root, key, name);
        return v.IsString() ? v.text : QStringLiteral("<none>");
    }

    // gtest builds a new fixture for each test, so each one gets its own profile object.
    fw::TempProfile m_env;
};

} // namespace

TEST_F(PathStore, DefaultsFollowTheLanguage)
{
    struct Case {
        TRegGetPathFn get;
        const char* name;
        bool shared;  // shared data folder, else user data folder
        const char* korean;
        const char* other;
    } cases[] = {
        {&TRegGetDocumentPath, "Document", false, "", ""},
        {&TRegGetSamplePath, "Sample", false, "Sample", "Sample"},
        {&TRegGetBackupPath, "Backup", false, "Backup", "Backup"},
        {&TRegGetGroupFormPath, "GroupForm", true, "SysGroupForm", "SysGroupForm"},
        {&TRegGetDicPath, "Dic", true, "SysDic", "SysDic"},
        {&TRegGetSysScrapbookPath, "SysScrapbook", true, "SysScrapbook", "SysScrapbook_E"},
        {&TRegGetScrapbookPath, "Scrapbook", true, "SysScrapbook", "SysScrapbook_E"},
        {&TRegGetTexturePath, "Texture", true, "SysClipart/Texture", "SysClipart/Texture_E"},
        {&TRegGetPresentPath, "Present", true, "SysClipart/Present", "SysClipart/Present"},
        {&TRegGetSoundPath, "Sound", true, "SysSound", "SysSound_E"},
    };
    // 1042 is 0x0412, the one value the code treats as Korean; 1033 stands for all others.
    for (quint32 language : {1042u, 1033u}) {
        UseLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (language == 1042 ? " Korean" : " other"));
            const QString base = c.shared ? SharedData() : UserData();
            // With nothing stored, a user folder goes through its shared getter. For Texture under
            // 1033 that is TRegGetSysTexturePath, giving the shared data folder plus
            // SysClipart/Texture_E.
            EXPECT_EQ(c.get(1), base + (language == 1042 ? c.korean : c.other));
            // Asked after the default was given, this also shows that the default was not kept.
            EXPECT_EQ(c.get(0), "");
        }
        EXPECT_EQ(TRegGetSysDLLPath(1), kBin + "/");
    }
    // Nothing was stored by asking.
    EXPECT_FALSE(fw::ProfileKeyExists(ProfileRoot::Machine, kUserFolder));
    EXPECT_FALSE(fw::ProfileKeyExists(ProfileRoot::User, kUserFolder));
    // Walks the whole index table, including the user name and group at 25 and 26.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(TRegGetValue(i, 0), "") << i;
}

TEST_F(PathStore, SoundPathTurnsToTheEnglishFolderOutsideKorean)
{
    struct Case {
        const char* stored;
        quint32 language;
        const char* expected;
    } cases[] = {
        {"D:/Data/SysSound/Bells", 1033, "D:/Data/SysSound_E/Bells"},
        {"D:/Data/SysSound/Bells", 1042, "D:/Data/SysSound/Bells"},
        {"D:/SysSound_E", 1033, "D:/SysSound_E"},
        {"D:/SysSound_E", 1042, "D:/SysSound_E"},
        {"d:/syssound", 1033, "d:/syssound"},
        {"/a/SysSound/b/SysSound", 1041, "/a/SysSound_E/b/SysSound_E"},
    };
    // Each case overwrites the stored path of the one before, so their order doesn't matter. The
    // lower-case path stays as it is because the match is case-sensitive, and a path already
    // holding SysSound_E is left alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        UseLanguage(c.language);
        ASSERT_EQ(TRegSetSoundPath(c.stored), 1);
        EXPECT_EQ(TRegGetSoundPath(1), c.expected);
        // The flag governs the default alone; a stored path is turned with flag 0 as well.
        EXPECT_EQ(TRegGetSoundPath(0), c.expected);
    }
}

TEST_F(PathStore, SettersWriteMachineAndUserAndGettersMirror)
{
    UseLanguage(1042);
    // A value found on the machine is returned as stored and copied to the user's key.
    ASSERT_TRUE(fw::ProfileWrite(ProfileRoot::Machine, kUserFolder, "Zel Dic", fw::ProfileValue::String("/dic/")));
    EXPECT_EQ(TRegGetDicPath(1), "/dic/");
    EXPECT_EQ(Stored(ProfileRoot::User, kUserFolder, "Zel Dic"), "/dic/");

    // Document and SysDocument share the value "Zel Document", so what one setter writes the other
    // getter returns, in both directions.
    EXPECT_EQ(TRegSetSysDocumentPath("/docs"), 1);
    EXPECT_EQ(TRegGetDocumentPath(1), "/docs");
    EXPECT_EQ(TRegSetDocumentPath("/mine"), 1);
    EXPECT_EQ(TRegGetSysDocumentPath(0), "/mine");
    EXPECT_EQ(Stored(ProfileRoot::Machine, kUserFolder, "Zel Document"), "/mine");
    EXPECT_EQ(Stored(ProfileRoot::User, kUserFolder, "Zel Document"), "/mine");

    // Index 25 is the user name and index 12, used below, the library folder.
    EXPECT_EQ(TRegSetValue(25, "Kim"), 1);
    EXPECT_EQ(TRegGetUserName(), "Kim");
    EXPECT_EQ(TRegGetValue(25, 0), "Kim");
    EXPECT_EQ(TRegGetUserGroup(), "");
    EXPECT_EQ(TRegGetValue(12, 1), TRegGetSysDLLPath(1));
    // -1 lies below the table and 27 is the first index past its end.
    for (int index : {-1, 27, 28}) {
        EXPECT_EQ(TRegGetValue(index, 1), "") << index;
        EXPECT_EQ(TRegSetValue(index, "x"), 0) << index;
    }

    // Without rights to the machine root the write lands in the user's key only, reports 0, and
    // the getter still finds it there.
    fw::TempProfile::LockMachineRoot();
    EXPECT_EQ(TRegSetClipartPath("/clips"), 0);
    EXPECT_EQ(Stored(ProfileRoot::User, kUserFolder, "Zel Clipart"), "/clips");
    // The machine holds no "Zel Clipart", so ReadSetting goes on to the user's key.
    EXPECT_EQ(TRegGetClipartPath(1), "/clips");
}

TEST_F(PathStore, RegistryPrimitives)
{
    const QString key = QStringLiteral("SOFTWARE\\Orvanta\\Probe");
    // Neither key present: nothing, and nothing written.
    EXPECT_EQ(RegGetKeyString(ProfileRoot::User, key, "v"), "");
    EXPECT_FALSE(fw::ProfileKeyExists(ProfileRoot::User, key));
    // The Classes root is not served: reads give an empty string and writes report 0.
    EXPECT_EQ(RegGetKeyString(ProfileRoot::Classes, key, "v"), "");
    EXPECT_EQ(RegSetKeyString("x", ProfileRoot::Classes, key, "v"), 0);

    // A number in the user's key does not count; the machine's text is used and copied over it.
    ASSERT_TRUE(fw::ProfileWrite(ProfileRoot::User, key, "v", fw::ProfileValue::Dword(5)));
    ASSERT_TRUE(fw::ProfileWrite(ProfileRoot::Machine, key, "v", fw::ProfileValue::String("machine")));
    EXPECT_EQ(RegGetKeyString(ProfileRoot::User, key, "v"), "machine");
    EXPECT_EQ(Stored(ProfileRoot::User, key, "v"), "machine");
    // The user's own text wins when the user root is asked, never when the machine root is.
    ASSERT_EQ(RegSetKeyString("mine", ProfileRoot::User, key, "v"), 1);
    EXPECT_EQ(RegGetKeyString(ProfileRoot::User, key, "v"), "mine");
    // This read also copies "machine" over the user's "mine", so the check of the user's own text
    // has to come before it.
    EXPECT_EQ(RegGetKeyString(ProfileRoot::Machine, key, "v"), "machine");

    // A missing machine key is looked for under the redirected common key.
    const QString asked = QStringLiteral("SOFTWARE\\Orvanta\\Missing");
    // The fallback depends on the asked key being absent from the machine, not just the value.
    ASSERT_TRUE(fw::ProfileWrite(ProfileRoot::Machine, "SOFTWARE\\Wow6432Node\\Orvanta\\Common Folder 2005", "Shared Dic",
                                 fw::ProfileValue::String("/redirected")));
    EXPECT_EQ(RegGetKeyString(ProfileRoot::Machine, asked, "Shared Dic"), "/redirected");
    // The copy goes under the key that was asked for, not under the redirected one.
    EXPECT_EQ(Stored(ProfileRoot::User, asked, "Shared Dic"), "/redirected");

    // Deleting: a missing first piece gives 0; doubled backslashes are single ones.
    EXPECT_EQ(RegDeleteValueEx(ProfileRoot::User, "NOPE\\Orvanta\\Probe", "v"), 0);
    EXPECT_EQ(RegDeleteValueEx(ProfileRoot::User, "SOFTWARE\\\\Orvanta\\\\Probe", "v"), 1);
    // The value went with the call before, so a second delete reports 0.
    EXPECT_EQ(RegDeleteValueEx(ProfileRoot::User, key, "v"), 0);
    EXPECT_EQ(Stored(ProfileRoot::User, key, "v"), "<none>");
    // Deleting touches the given root alone; the machine's text remains.
    EXPECT_EQ(Stored(ProfileRoot::Machine, key, "v"), "machine");
}

TEST_F(PathStore, OrdinalsReachTheirFunctions)
{
    UseLanguage(1033);
    ASSERT_EQ(TRegSetPresentPath("/present"), 1);
    // The table hands out untyped addresses, so the cast must name the getter's real signature.
    // The constant from the header has to agree with the position in the table.
    auto present = reinterpret_cast<TRegGetPathFn>(PathStoreProcByOrdinal(kOrdTRegGetPresentPath));
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(present(1), "/present");
    // 62 follows the short gap and the primitives, and 78 is the last entry, so a shift in the
    // table would show here.
    EXPECT_EQ(PathStoreProcByOrdinal(62), reinterpret_cast<void*>(&TRegGetSysDLLPath));
    EXPECT_EQ(PathStoreProcByOrdinal(78), reinterpret_cast<void*>(&TRegSetSysBackupPath));
    EXPECT_EQ(PathStoreProcByOrdinal(5), reinterpret_cast<void*>(&TRegGetDocumentPath));
    EXPECT_EQ(PathStoreProcByOrdinal(37), reinterpret_cast<void*>(&TRegGetSysDicPath));
    EXPECT_EQ(PathStoreProcByOrdinal(59), reinterpret_cast<void*>(&RegGetKeyString));
    // Covers the two leading gaps, 57 in the short gap, both ends of the long one from 64 to 74,
    // and numbers past the end starting at 79.
    for (unsigned none : {0u, 1u, 57u, 64u, 74u, 79u, 1000u})
        EXPECT_EQ(PathStoreProcByOrdinal(none), nullptr) << none;
}

TEST_F(PathStore, WorksWithoutItsSatellite)
{
    // A copy of the library beside satloader but without satellites: it still loads and serves.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(kBin + "/libpathstore.so", dir.path() + "/libpathstore.so"));
    ASSERT_TRUE(QFile::copy(kBin + "/libsatloader.so", dir.path() + "/libsatloader.so"));
    // Written before dlopen, because the library's constructor reads the language while it loads.
    ASSERT_TRUE(fw::ProfileWrite(ProfileRoot::User, QString(fw::kAppProfileKey) + "\\Resource Language", "ID",
                                 fw::ProfileValue::Dword(1042)));
    // Catch what the library says on stderr while it starts.
    const QString log = dir.path() + "/stderr.txt";
    // Empties the buffer first, so that earlier output doesn't end up in the log.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr, to be put back after the load.
    const int saved = dup(2);
    const int logFd = open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(logFd, 0);
    dup2(logFd, 2);
    // The constructor runs inside this call, so the message has been issued by the time it
    // returns.
    void* lib = dlopen(QFile::encodeName(dir.path() + "/libpathstore.so").constData(), RTLD_NOW | RTLD_LOCAL);
    std::fflush(stderr);
    // Restored before the next assertion, so that a failure is reported on the real stderr and not
    // in the log.
    dup2(saved, 2);
    close(saved);
    close(logFd);
    ASSERT_NE(lib, nullptr) << dlerror();
    QFile said(log);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_EQ(said.readAll().count("Error: Cannot find resource DLLs for pathstore.Dll\n"), 1);
    auto procByOrdinal = reinterpret_cast<void* (*)(unsigned)>(dlsym(lib, "PathStoreProcByOrdinal"));
    ASSERT_NE(procByOrdinal, nullptr);
    // Ordinal 41 is TRegGetSysScrapbookPath and 62 is TRegGetSysDLLPath. The first shows the
    // language, as its default has no _E under Korean.
    auto scrapbook = reinterpret_cast<TRegGetPathFn>(procByOrdinal(41));
    auto sysDll = reinterpret_cast<TRegGetPathFn>(procByOrdinal(62));
    // The language was chosen even though no satellite came with it.
    EXPECT_EQ(scrapbook(1), SharedData() + "SysScrapbook");
    // The copy finds its own folder, not the one of the library the test is linked with.
    EXPECT_EQ(sysDll(1), dir.path() + "/");
    // Comes last, since the function pointers above point into the library; unloading also runs
    // its ProcessDetach.
    dlclose(lib);
}
