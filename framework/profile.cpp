/*
 * Stores typed values in INI files through QSettings, giving registry-style access by root, key
 * path and value name. ProfileFilePath turns the root into a file, and an empty path stands for a
 * root without a store, which the other functions check first. ToGroup and SettingsKey translate
 * names into QSettings keys, while Encode and Decode carry the type inside the stored text; each
 * pair of translations must stay in step or existing files no longer read back. Writers sync
 * before they report success. The GetProfile and WriteProfile functions are thin wrappers over
 * ProfileRead and ProfileWrite in the user root.
 */
#include "framework/profile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace fw {

namespace {

// Part of the path on disk: with another folder or file name, profiles already written would no
// longer be found.
constexpr char kProfileFolder[] = "mirview";
constexpr char kProfileFile[] = "profile.ini";

// Numbers are kept as "dword:0000040c" so that they read back as numbers and not as text; a text
// that happens to start with one of the markers is stored behind "str:".
const QString kDwordMark = QStringLiteral("dword:");
const QString kStringMark = QStringLiteral("str:");

// Text starting with "str:" is marked as well, because Decode strips one such marker: "str:x" is
// stored as "str:str:x" and comes back as "str:x". Other text is stored unchanged.
QString EncodeString(const QString& s)
{
    if (s.startsWith(kDwordMark) || s.startsWith(kStringMark))
        return kStringMark + s;
    return s;
}

// The inverse of Encode. An invalid variant, which is what QSettings gives for a missing key,
// becomes type None.
ProfileValue Decode(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return ProfileValue::Binary(v.toByteArray());
    // An unquoted comma in a hand-edited file makes QSettings split the text; join it back.
    const QString s = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
    // Tested before the number marker, so "str:dword:00000001" yields the text "dword:00000001"
    // and not the number 1.
    if (s.startsWith(kStringMark))
        return ProfileValue::String(s.mid(kStringMark.size()));
    if (s.startsWith(kDwordMark)) {
        bool ok = false;
        const quint32 n = s.mid(kDwordMark.size()).toUInt(&ok, 16);
        // Digits that do not parse as a 32-bit hex number give None, so the typed getters fall
        // back to their default.
        return ok ? ProfileValue::Dword(n) : ProfileValue{};
    }
    return ProfileValue::String(s);
}

// A slash inside a key or value name ("image import/export") is stored as U+2215, since QSettings
// takes '/' as nesting; names read back from the store turn it into a slash again.
constexpr QChar kStoredSlash(0x2215);

// Takes its argument by value because replace changes the string in place; the caller's name stays
// as it was.
QString ToStoredName(QString name)
{
    return name.replace(QLatin1Char('/'), kStoredSlash);
}

QString FromStoredName(QString name)
{
    return name.replace(kStoredSlash, QLatin1Char('/'));
}

// "a\\b\\\\c" → "a/b/c", each piece's own slashes kept apart from the nesting.
bool ToGroup(const QString& keyPath, QString* group)
{
    // Splitting comes before the slash replacement, and joining after it, so that the slashes in
    // the result come from backslashes alone. "Top\a/b" gives two levels, "Top" and "a∕b". An
    // empty path gives an empty group, meaning the top of the store.
    QStringList pieces = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& p : pieces)
        p = ToStoredName(p);
    *group = pieces.join(QLatin1Char('/'));
    return true;
}

// The backslash separates the levels of a key path, so a value name containing one is refused and
// not taken for nesting.
bool ValidName(const QString& name)
{
    return !name.contains(QLatin1Char('\\'));
}

// The value's full QSettings key; false for names the store cannot hold.
bool SettingsKey(const QString& keyPath, const QString& name, QString* key)
{
    QString group;
    if (!ToGroup(keyPath, &group) || !ValidName(name))
        return false;
    // The unnamed (default) value of a key gets a fixed name.
    const QString entry = name.isEmpty() ? QStringLiteral("@default") : ToStoredName(name);
    *key = group.isEmpty() ? entry : group + QLatin1Char('/') + entry;
    return true;
}

QString AppKey(const QString& section)
{
    return QString::fromLatin1(kAppProfileKey) + QLatin1Char('\\') + section;
}

} // namespace

// For the machine root this yields the folder that follows the user's own in Qt's search order.
// The path is built without checking that the file exists.
QString ProfileFilePath(ProfileRoot root)
{
    QString base;
    switch (root) {
    case ProfileRoot::Classes:
        // The empty path is the sign for "no store": callers must test for it before opening
        // QSettings.
        return {};
    case ProfileRoot::User:
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case ProfileRoot::Machine: {
        // The first entry is the user's own folder; the system folders ($XDG_CONFIG_DIRS) follow.
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
        base = all.size() > 1 ? all.at(1) : QStringLiteral("/etc/xdg");
        break;
    }
    }
    return base + QLatin1Char('/') + QLatin1String(kProfileFolder) + QLatin1Char('/') + QLatin1String(kProfileFile);
}

bool ProfileWritable(ProfileRoot root)
{
    const QString path = ProfileFilePath(root);
    if (path.isEmpty())
        return false;
    QSettings s(path, QSettings::IniFormat);
    return s.isWritable();
}

bool ProfileKeyExists(ProfileRoot root, const QString& keyPath)
{
    const QString path = ProfileFilePath(root);
    QString group;
    if (path.isEmpty() || !ToGroup(keyPath, &group))
        return false;
    QSettings s(path, QSettings::IniFormat);
    // The empty path names the root itself, which exists as soon as the file holds any value at
    // any depth.
    if (group.isEmpty())
        return !s.allKeys().isEmpty();
    s.beginGroup(group);
    // The group was entered above, so these list its direct children. Keys have no record of their
    // own in the file: a key whose last value is removed stops existing, unless it has subkeys.
    return !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
}

ProfileValue ProfileRead(ProfileRoot root, const QString& keyPath, const QString& name)
{
    const QString path = ProfileFilePath(root);
    QString key;
    if (path.isEmpty() || !SettingsKey(keyPath, name, &key))
        return {};
    QSettings s(path, QSettings::IniFormat);
    // A missing file, key or value all end up as an invalid variant and so as type None.
    return Decode(s.value(key));
}

namespace {

QVariant Encode(const ProfileValue& value)
{
    switch (value.type) {
    case ProfileType::None:
        // The invalid variant makes ProfileWriteValues refuse the whole write; None cannot be used
        // to clear a value, which is the task of ProfileDelete.
        return {};
    case ProfileType::String:
        return EncodeString(value.text);
    case ProfileType::Dword:
        // Padded to eight hex digits: 1036 is stored as "dword:0000040c". Decode reads the digits
        // with base 16, so both sides must change together.
        return kDwordMark + QStringLiteral("%1").arg(value.number, 8, 16, QLatin1Char('0'));
    case ProfileType::Binary:
        // Stays a QByteArray, the type by which Decode recognises binary data; it needs no text
        // marker.
        return value.bytes;
    }
    return {};
}

} // namespace

bool ProfileWrite(ProfileRoot root, const QString& keyPath, const QString& name, const ProfileValue& value)
{
    return ProfileWriteValues(root, keyPath, {{name, value}});
}

bool ProfileWriteValues(ProfileRoot root, const QString& keyPath, const QList<QPair<QString, ProfileValue>>& values)
{
    const QString path = ProfileFilePath(root);
    if (path.isEmpty() || values.isEmpty())
        return false;
    QList<QPair<QString, QVariant>> encoded;
    // Everything is encoded and checked before the store is opened, so one bad name or a value of
    // type None in the list stops the write while nothing has been changed.
    for (const auto& [name, value] : values) {
        QString key;
        const QVariant v = Encode(value);
        if (!SettingsKey(keyPath, name, &key) || !v.isValid())
            return false;
        encoded.append({key, v});
    }
    QSettings s(path, QSettings::IniFormat);
    if (!s.isWritable())
        return false;
    // One sync writes the file once, under the store's lock.
    for (const auto& [key, v] : encoded)
        s.setValue(key, v);
    // setValue only changes the copy in memory; sync brings it to disk, and status is meaningful
    // for the write only after that.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool ProfileDelete(ProfileRoot root, const QString& keyPath, const QString& name)
{
    const QString path = ProfileFilePath(root);
    QString key;
    if (path.isEmpty() || !SettingsKey(keyPath, name, &key))
        return false;
    QSettings s(path, QSettings::IniFormat);
    // QSettings does not report whether remove found something, so presence is tested beforehand.
    if (!s.contains(key) || !s.isWritable())
        return false;
    s.remove(key);
    s.sync();
    return s.status() == QSettings::NoError;
}

QStringList ProfileSubKeys(ProfileRoot root, const QString& keyPath)
{
    const QString path = ProfileFilePath(root);
    QString group;
    if (path.isEmpty() || !ToGroup(keyPath, &group))
        return {};
    QSettings s(path, QSettings::IniFormat);
    // Without a group, childGroups lists the top-level keys.
    if (!group.isEmpty())
        s.beginGroup(group);
    QStringList keys = s.childGroups();
    for (QString& key : keys)
        key = FromStoredName(key);
    return keys;
}

bool ProfileDeleteKey(ProfileRoot root, const QString& keyPath)
{
    const QString path = ProfileFilePath(root);
    QString group;
    // The empty group must be refused: QSettings::remove with an empty string deletes everything
    // in the current group, here the whole store.
    if (path.isEmpty() || !ToGroup(keyPath, &group) || group.isEmpty())
        return false;
    QSettings s(path, QSettings::IniFormat);
    if (!s.isWritable())
        return false;
    // Takes the subkeys along. Unlike ProfileDelete, removing a key that does not exist still
    // counts as success when the store is writable.
    s.remove(group);
    s.sync();
    return s.status() == QSettings::NoError;
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    const ProfileValue v = ProfileRead(ProfileRoot::User, AppKey(section), entry);
    // A value of another type gives the default; the text "1042" is not converted. The cast undoes
    // the one in WriteProfileInt, so -1 is stored as "dword:ffffffff" and read back as -1.
    return v.IsDword() ? int(v.number) : defaultValue;
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return ProfileWrite(ProfileRoot::User, AppKey(section), entry, ProfileValue::Dword(quint32(value)));
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const ProfileValue v = ProfileRead(ProfileRoot::User, AppKey(section), entry);
    // An entry stored as empty text returns that empty text and not the default, since the type
    // decides and not the content.
    return v.IsString() ? v.text : defaultValue;
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return ProfileWrite(ProfileRoot::User, AppKey(section), entry, ProfileValue::String(value));
}

QByteArray GetProfileBinary(const QString& section, const QString& entry)
{
    const ProfileValue v = ProfileRead(ProfileRoot::User, AppKey(section), entry);
    // An entry stored with zero bytes looks the same as a missing one; use ProfileRead to tell
    // them apart.
    return v.type == ProfileType::Binary ? v.bytes : QByteArray();
}

bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    return ProfileWrite(ProfileRoot::User, AppKey(section), entry, ProfileValue::Binary(value));
}

} // namespace fw
