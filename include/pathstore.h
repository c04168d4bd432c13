// pathstore: the folders where the program looks for documents, dictionaries, scripts, clip art
// and other user and shared data, and the user's name and group, kept in the profile.
//
// Every getter reads the machine root and copies what it finds into the user root; every setter
// writes the machine root and mirrors into the user root. A getter with the default flag set
// answers a built-in default when nothing is stored. Defaults on this platform: user data folder
// $XDG_DATA_HOME/mirview/, shared data folder <first of $XDG_DATA_DIRS>/mirview/, shared library
// folder the folder of libpathstore.so. Callers that load pathstore at run time fetch functions by
// number through PathStoreProcByOrdinal.
#pragma once

#include <QString>

#include "framework/profile.h"

#define PATHSTORE_API extern "C" __attribute__((visibility("default")))

#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

// Registry primitives. Roots other than User and Machine find nothing and write nothing.
PATHSTORE_API QString RegGetKeyString(fw::ProfileRoot root, const QString& keyPath, const QString& name);
PATHSTORE_API int RegSetKeyString(const QString& text, fw::ProfileRoot root, const QString& keyPath, const QString& name);
PATHSTORE_API int RegDeleteValueEx(fw::ProfileRoot root, const QString& keyPath, const QString& name);
PATHSTORE_API void TRegRecover();

#define PATHSTORE_FOLDER(Name)                          \
    PATHSTORE_API QString TRegGet##Name##Path(int flag); \
    PATHSTORE_API int TRegSet##Name##Path(const QString& text);
PATHSTORE_FOLDER(Document)
PATHSTORE_FOLDER(Dic)
PATHSTORE_FOLDER(Script)
PATHSTORE_FOLDER(Scrapbook)
PATHSTORE_FOLDER(T3DTemplate)
PATHSTORE_FOLDER(Sound)
PATHSTORE_FOLDER(Clipart)
PATHSTORE_FOLDER(Texture)
PATHSTORE_FOLDER(Present)
PATHSTORE_FOLDER(Sample)
PATHSTORE_FOLDER(Form)
PATHSTORE_FOLDER(GroupForm)
PATHSTORE_FOLDER(Backup)
PATHSTORE_FOLDER(SysDLL)
PATHSTORE_FOLDER(SysDocument)
PATHSTORE_FOLDER(SysSample)
PATHSTORE_FOLDER(SysForm)
PATHSTORE_FOLDER(SysGroupForm)
PATHSTORE_FOLDER(SysDic)
PATHSTORE_FOLDER(SysScript)
PATHSTORE_FOLDER(SysScrapbook)
PATHSTORE_FOLDER(SysT3DTemplate)
PATHSTORE_FOLDER(SysSound)
PATHSTORE_FOLDER(SysClipart)
PATHSTORE_FOLDER(SysTexture)
PATHSTORE_FOLDER(SysPresent)
PATHSTORE_FOLDER(SysBackup)
#undef PATHSTORE_FOLDER

PATHSTORE_API QString TRegGetUserName();
PATHSTORE_API int TRegSetUserName(const QString& text);
PATHSTORE_API QString TRegGetUserGroup();
PATHSTORE_API int TRegSetUserGroup(const QString& text);

// By setting index 0 to 26 (Document … UserGroup); another index gives an empty text or 0.
PATHSTORE_API QString TRegGetValue(int index, int flag);
PATHSTORE_API int TRegSetValue(int index, const QString& text);

// The function with the given export number, or null.
PATHSTORE_API void* PathStoreProcByOrdinal(unsigned ordinal);

#ifdef __clang__
#pragma clang diagnostic pop
#endif

using TRegGetPathFn = QString (*)(int flag);
using TRegSetPathFn = int (*)(const QString& text);

// Export numbers that callers bind by.
enum PathStoreOrdinal : unsigned {
    kOrdTRegRecover = 2, kOrdTRegGetValue = 3, kOrdTRegSetValue = 4,
    kOrdTRegGetDocumentPath = 5, kOrdTRegSetDocumentPath = 6,
    kOrdTRegGetSoundPath = 15, kOrdTRegGetClipartPath = 17, kOrdTRegGetTexturePath = 19,
    kOrdTRegGetPresentPath = 21, kOrdTRegGetSamplePath = 23, kOrdTRegGetFormPath = 25,
    kOrdTRegGetGroupFormPath = 27, kOrdTRegGetSysDicPath = 37,
    kOrdTRegGetUserName = 53, kOrdTRegGetUserGroup = 55,
    kOrdRegGetKeyString = 59, kOrdRegSetKeyString = 60, kOrdRegDeleteValueEx = 61,
    kOrdTRegGetSysDLLPath = 62, kOrdTRegGetBackupPath = 75, kOrdTRegGetSysBackupPath = 77,
};

namespace pathstore {
// Start-up and shut-down of the library (run when it is loaded and unloaded): loads its satellite
// and fixes the language that chooses the language variants of the default folders.
__attribute__((visibility("default"))) void ProcessAttach();
__attribute__((visibility("default"))) void ProcessDetach();
__attribute__((visibility("default"))) unsigned short Language();
} // namespace pathstore
