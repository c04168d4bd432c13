// The folder settings: one profile value per setting, with its getter, setter and default.
#include "pathstore.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kUserFolderKey = QStringLiteral("SOFTWARE\\Orvanta\\User Folder 2005 Viewer");
const QString kCommonFolderKey = QStringLiteral("SOFTWARE\\Orvanta\\Common Folder 2005 Viewer");
const QString kUserInfoKey = QStringLiteral("SOFTWARE\\Orvanta\\User Info 2005 Viewer");

enum class Base { SharedLibrary, SharedData, UserData };

// Each result ends in a slash, so callers can append a subfolder name directly; a failed library
// lookup is the exception and gives an empty string.
QString BaseFolder(Base base)
{
    switch (base) {
    case Base::SharedLibrary: {
        Dl_info info{};
        // The address of this very function makes dladdr report the file this code was loaded
        // from, so the folder follows the library wherever it is copied. The file name is then cut
        // off by absolutePath.
        if (dladdr(reinterpret_cast<const void*>(&BaseFolder), &info) && info.dli_fname)
            return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/');
        return {};
    }
    case Base::SharedData: {
        // The first entry is the user's own data folder; the system folders follow.
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // Entry 1 is the first system folder. With the locations /home/u/.local/share,
        // /usr/local/share and /usr/share the result is /usr/local/share/mirview/; the fixed
        // /usr/share serves when the user's folder is the sole entry.
        return (all.size() > 1 ? all.at(1) : QStringLiteral("/usr/share")) + QStringLiteral("/mirview/");
    }
    case Base::UserData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/mirview/");
    }
    // Reached just for a value outside the enumerators, since each case above returns.
    return {};
}

// The stored text: the machine's value (copied into the user's key), else the user's own value,
// which is all there is when the machine root could not be written.
QString ReadSetting(const QString& key, const QString& name)
{
    // Reading can write: a text found on the machine replaces a differing one in the user's key.
    // If the key is missing on the machine, RegGetKeyString looks under the redirected common key
    // instead.
    QString text = RegGetKeyString(fw::ProfileRoot::Machine, key, name);
    if (text.isEmpty()) {
        const fw::ProfileValue own = fw::ProfileRead(fw::ProfileRoot::User, key, name);
        // A value of another type, such as a number, counts as no setting, so the caller goes on
        // to its default.
        if (own.IsString())
            text = own.text;
    }
    return text;
}

// Returns 1 when the machine root took the text. A 0 can still mean that the user's key holds it,
// because RegSetKeyString writes there as well. Note the order of arguments: text comes first, and
// a swap with key or name would still compile.
int WriteSetting(const QString& key, const QString& name, const QString& text)
{
    return RegSetKeyString(text, fw::ProfileRoot::Machine, key, name);
}

// Gives the stored text, or with a nonzero flag a default built from base and the name for the
// language. The default is computed on each call and not stored, so it follows a later change of
// language. Example: SysScrapbook with nothing stored under language 0x0409 gives the shared data
// folder plus SysScrapbook_E.
QString SharedSetting(int flag, const QString& key, const char* name, Base base, const char* korean, const char* other)
{
    const QString text = ReadSetting(key, QLatin1String(name));
    // A stored text is returned whatever the flag; with flag 0 and nothing stored the caller gets
    // an empty string and can tell that the setting is unset.
    if (!text.isEmpty() || !flag)
        return text;
    return BaseFolder(base) + QString::fromUtf8(pathstore::Language() == 0x0412 ? korean : other);
}

// Looks in three steps: the user folder's own value, then the value stored for the shared folder,
// then the shared folder's default. So an unset "Zel Dic" yields a stored "Shared Dic" before the
// built-in SysDic path.
QString UserSetting(int flag, const char* name, TRegGetPathFn shared)
{
    const QString text = ReadSetting(kUserFolderKey, QLatin1String(name));
    if (!text.isEmpty() || !flag)
        return text;
    // The flag is nonzero here, so the shared getter may go on to its own default.
    return shared(flag);
}

} // namespace

// Makes the getter and setter of one user folder around the same value name, so the two can't
// drift apart. The value must be a string literal because QStringLiteral needs one, and the getter
// for Shared must already be declared, as it is defined further down.
#define USER_FOLDER(Name, value, Shared)                                                              \
    PATHSTORE_API QString TRegGet##Name##Path(int flag) { return UserSetting(flag, value, &TRegGet##Shared##Path); } \
    PATHSTORE_API int TRegSet##Name##Path(const QString& text) { return WriteSetting(kUserFolderKey, QStringLiteral(value), text); }

// Sound is absent from this list because its getter has an extra step and is written out below.
USER_FOLDER(Document, "Zel Document", SysDocument)
USER_FOLDER(Dic, "Zel Dic", SysDic)
USER_FOLDER(Script, "Zel Script", SysScript)
USER_FOLDER(Scrapbook, "Zel Scrapbook", SysScrapbook)
USER_FOLDER(T3DTemplate, "Zel T3DTemplate", SysT3DTemplate)
USER_FOLDER(Clipart, "Zel Clipart", SysClipart)
USER_FOLDER(Texture, "Zel Texture", SysTexture)
USER_FOLDER(Present, "Zel Present", SysPresent)
USER_FOLDER(Sample, "Zel Sample", SysSample)
USER_FOLDER(Form, "Zel Form", SysForm)
USER_FOLDER(GroupForm, "Zel GroupForm", SysGroupForm)
USER_FOLDER(Backup, "Zel Backup", SysBackup)
#undef USER_FOLDER

PATHSTORE_API QString TRegGetSoundPath(int flag)
{
    // The step below sees both a stored path and the default. The default outside Korean already
    // names SysSound_E and passes unchanged.
    QString text = UserSetting(flag, "Zel Sound", &TRegGetSysSoundPath);
    // Outside Korean, a path into the Korean sound folder is turned to the English one.
    const QString korean = QStringLiteral("SysSound");
    const QString english = QStringLiteral("SysSound_E");
    // SysSound is also the start of SysSound_E, so without the second test a replace would produce
    // SysSound_E_E. The match is case-sensitive and every occurrence is replaced:
    // /a/SysSound/b/SysSound becomes /a/SysSound_E/b/SysSound_E.
    if (pathstore::Language() != 0x0412 && text.contains(korean) && !text.contains(english))
        text.replace(korean, english);
    return text;
}

// Stores the text untouched; the getter alters just its own copy, so the original path is back
// once the language is Korean.
PATHSTORE_API int TRegSetSoundPath(const QString& text)
{
    return WriteSetting(kUserFolderKey, QStringLiteral("Zel Sound"), text);
}

// Like USER_FOLDER, but the key, base folder and both default names vary by folder, and there is
// no further getter to fall back on.
#define SHARED_FOLDER(Name, key, value, base, korean, other)                                                 \
    PATHSTORE_API QString TRegGet##Name##Path(int flag) { return SharedSetting(flag, key, value, base, korean, other); } \
    PATHSTORE_API int TRegSet##Name##Path(const QString& text) { return WriteSetting(key, QStringLiteral(value), text); }

// SysDocument, SysSample, SysForm and SysGroupForm use the user folder key and the same value
// names as their user counterparts. Each such pair is one stored value, so setting either changes
// both. SysBackup shares the name "Zel Backup" but lies under the common key, so it stays
// separate.
SHARED_FOLDER(SysDLL, kCommonFolderKey, "Shared DLL", Base::SharedLibrary, "", "")
SHARED_FOLDER(SysDocument, kUserFolderKey, "Zel Document", Base::UserData, "", "")
SHARED_FOLDER(SysSample, kUserFolderKey, "Zel Sample", Base::UserData, "Sample", "Sample")
SHARED_FOLDER(SysForm, kUserFolderKey, "Zel Form", Base::UserData, "Form", "Form")
SHARED_FOLDER(SysGroupForm, kUserFolderKey, "Zel GroupForm", Base::SharedData, "SysGroupForm", "SysGroupForm")
SHARED_FOLDER(SysDic, kCommonFolderKey, "Shared Dic", Base::SharedData, "SysDic", "SysDic")
SHARED_FOLDER(SysScript, kCommonFolderKey, "Shared Script", Base::SharedData, "SysScript", "SysScript")
SHARED_FOLDER(SysScrapbook, kCommonFolderKey, "Shared Scrapbook", Base::SharedData, "SysScrapbook", "SysScrapbook_E")
SHARED_FOLDER(SysT3DTemplate, kCommonFolderKey, "Shared T3DTemplate", Base::SharedData, "SysT3DTemplate", "SysT3DTemplate_E")
SHARED_FOLDER(SysSound, kCommonFolderKey, "Shared Sound", Base::SharedData, "SysSound", "SysSound_E")
SHARED_FOLDER(SysClipart, kCommonFolderKey, "Shared Clipart", Base::SharedData, "SysClipart", "SysClipart_E")
SHARED_FOLDER(SysTexture, kCommonFolderKey, "Shared Texture", Base::SharedData, "SysClipart/Texture", "SysClipart/Texture_E")
SHARED_FOLDER(SysPresent, kCommonFolderKey, "Shared Present", Base::SharedData, "SysClipart/Present", "SysClipart/Present")
SHARED_FOLDER(SysBackup, kCommonFolderKey, "Zel Backup", Base::UserData, "Backup", "Backup")
#undef SHARED_FOLDER

PATHSTORE_API QString TRegGetUserName() { return ReadSetting(kUserInfoKey, QStringLiteral("Name")); }
PATHSTORE_API int TRegSetUserName(const QString& text) { return WriteSetting(kUserInfoKey, QStringLiteral("Name"), text); }
// The name and group have no default, so neither getter takes a flag and an unset value comes back
// empty.
PATHSTORE_API QString TRegGetUserGroup() { return ReadSetting(kUserInfoKey, QStringLiteral("Group")); }
PATHSTORE_API int TRegSetUserGroup(const QString& text) { return WriteSetting(kUserInfoKey, QStringLiteral("Group"), text); }

namespace {

// These two give the plain getters the signature the table needs; the flag is dropped.
QString GetUserNameByFlag(int) { return TRegGetUserName(); }
QString GetUserGroupByFlag(int) { return TRegGetUserGroup(); }

struct Setting {
    TRegGetPathFn get;
    TRegSetPathFn set;
};

// The settings by index, as TRegGetValue and TRegSetValue number them.
const Setting kByIndex[] = {
    {&TRegGetDocumentPath, &TRegSetDocumentPath},       {&TRegGetDicPath, &TRegSetDicPath},
    {&TRegGetScriptPath, &TRegSetScriptPath},           {&TRegGetScrapbookPath, &TRegSetScrapbookPath},
    {&TRegGetT3DTemplatePath, &TRegSetT3DTemplatePath}, {&TRegGetSoundPath, &TRegSetSoundPath},
    {&TRegGetClipartPath, &TRegSetClipartPath},         {&TRegGetTexturePath, &TRegSetTexturePath},
    {&TRegGetPresentPath, &TRegSetPresentPath},         {&TRegGetSamplePath, &TRegSetSamplePath},
    {&TRegGetFormPath, &TRegSetFormPath},               {&TRegGetGroupFormPath, &TRegSetGroupFormPath},
    {&TRegGetSysDLLPath, &TRegSetSysDLLPath},           {&TRegGetSysDocumentPath, &TRegSetSysDocumentPath},
    {&TRegGetSysSamplePath, &TRegSetSysSamplePath},     {&TRegGetSysFormPath, &TRegSetSysFormPath},
    {&TRegGetSysGroupFormPath, &TRegSetSysGroupFormPath}, {&TRegGetSysDicPath, &TRegSetSysDicPath},
    {&TRegGetSysScriptPath, &TRegSetSysScriptPath},     {&TRegGetSysScrapbookPath, &TRegSetSysScrapbookPath},
    {&TRegGetSysT3DTemplatePath, &TRegSetSysT3DTemplatePath}, {&TRegGetSysSoundPath, &TRegSetSysSoundPath},
    {&TRegGetSysClipartPath, &TRegSetSysClipartPath},   {&TRegGetSysTexturePath, &TRegSetSysTexturePath},
    {&TRegGetSysPresentPath, &TRegSetSysPresentPath},   {&GetUserNameByFlag, &TRegSetUserName},
    {&GetUserGroupByFlag, &TRegSetUserGroup},
};
constexpr int kSettingCount = int(sizeof kByIndex / sizeof kByIndex[0]);
// The positions are what callers pass: 0 to 11 are user folders, 12 to 24 shared ones, 25 the user
// name and 26 the group. The check catches an added or lost entry but not two swapped ones. The
// Backup pair has no index and is reached by its own functions or by ordinal.
static_assert(kSettingCount == 27);

// The table of ordinals mixes functions of different signatures, so each is stored as a bare
// address. The type is lost, and whoever calls one must cast it back to the exact signature.
template <typename F>
void* Proc(F f)
{
    return reinterpret_cast<void*>(f);
}

} // namespace

PATHSTORE_API QString TRegGetValue(int index, int flag)
{
    return index >= 0 && index < kSettingCount ? kByIndex[index].get(flag) : QString();
}

PATHSTORE_API int TRegSetValue(int index, const QString& text)
{
    // An index out of range gives 0, the same answer as a failed write to the machine root.
    return index >= 0 && index < kSettingCount ? kByIndex[index].set(text) : 0;
}

// These numbers are unrelated to the indexes of TRegGetValue: the SysDLL getter is index 12 there
// but ordinal 62 here.
PATHSTORE_API void* PathStoreProcByOrdinal(unsigned ordinal)
{
    // Indexed by export number; gaps are numbers nothing is exported under.
    static void* const kOrdinals[] = {
        nullptr, nullptr, Proc(&TRegRecover), Proc(&TRegGetValue), Proc(&TRegSetValue),
        Proc(&TRegGetDocumentPath), Proc(&TRegSetDocumentPath), Proc(&TRegGetDicPath), Proc(&TRegSetDicPath),
        Proc(&TRegGetScriptPath), Proc(&TRegSetScriptPath), Proc(&TRegGetScrapbookPath), Proc(&TRegSetScrapbookPath),
        Proc(&TRegGetT3DTemplatePath), Proc(&TRegSetT3DTemplatePath), Proc(&TRegGetSoundPath), Proc(&TRegSetSoundPath),
        Proc(&TRegGetClipartPath), Proc(&TRegSetClipartPath), Proc(&TRegGetTexturePath), Proc(&TRegSetTexturePath),
        Proc(&TRegGetPresentPath), Proc(&TRegSetPresentPath), Proc(&TRegGetSamplePath), Proc(&TRegSetSamplePath),
        Proc(&TRegGetFormPath), Proc(&TRegSetFormPath), Proc(&TRegGetGroupFormPath), Proc(&TRegSetGroupFormPath),
        Proc(&TRegGetSysDocumentPath), Proc(&TRegSetSysDocumentPath), Proc(&TRegGetSysSamplePath), Proc(&TRegSetSysSamplePath),
        Proc(&TRegGetSysFormPath), Proc(&TRegSetSysFormPath), Proc(&TRegGetSysGroupFormPath), Proc(&TRegSetSysGroupFormPath),
        Proc(&TRegGetSysDicPath), Proc(&TRegSetSysDicPath), Proc(&TRegGetSysScriptPath), Proc(&TRegSetSysScriptPath),
        Proc(&TRegGetSysScrapbookPath), Proc(&TRegSetSysScrapbookPath), Proc(&TRegGetSysT3DTemplatePath), Proc(&TRegSetSysT3DTemplatePath),
        Proc(&TRegGetSysSoundPath), Proc(&TRegSetSysSoundPath), Proc(&TRegGetSysClipartPath), Proc(&TRegSetSysClipartPath),
        Proc(&TRegGetSysTexturePath), Proc(&TRegSetSysTexturePath), Proc(&TRegGetSysPresentPath), Proc(&TRegSetSysPresentPath),
        Proc(&TRegGetUserName), Proc(&TRegSetUserName), Proc(&TRegGetUserGroup), Proc(&TRegSetUserGroup),
        nullptr, nullptr, Proc(&RegGetKeyString), Proc(&RegSetKeyString), Proc(&RegDeleteValueEx),
        Proc(&TRegGetSysDLLPath), Proc(&TRegSetSysDLLPath),
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        Proc(&TRegGetBackupPath), Proc(&TRegSetBackupPath), Proc(&TRegGetSysBackupPath), Proc(&TRegSetSysBackupPath),
    };
    // Positions run from 0 to 78. A dropped or extra nullptr in a gap would shift all later
    // functions to wrong numbers, and this stops the build when that changes the length.
    static_assert(sizeof kOrdinals / sizeof kOrdinals[0] == 79);
    return ordinal < sizeof kOrdinals / sizeof kOrdinals[0] ? kOrdinals[ordinal] : nullptr;
}
