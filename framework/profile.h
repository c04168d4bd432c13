// The profile: registry-style keys and typed values kept in INI files under the XDG config
// folders. A key path such as "Software\Orvanta\Mireth Viewer\Mireth\Resource Language" is a
// section; values keep their type (text, 32-bit number, bytes) so that a reader asking for one
// type does not take another for it.
//
// Roots: the user root is $XDG_CONFIG_HOME/mirview/profile.ini; the machine root is
// <first of $XDG_CONFIG_DIRS>/mirview/profile.ini (usually /etc/xdg), writable only with the
// rights to that folder. The classes root has no store: reads find nothing, writes fail.
// Every call opens the file afresh, so any thread may call; QSettings keeps one process cache.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace fw {

enum class ProfileRoot { Classes, User, Machine };

enum class ProfileType { None, String, Dword, Binary };

struct ProfileValue {
    ProfileType type = ProfileType::None;
    QString text;
    quint32 number = 0;
    QByteArray bytes;

    static ProfileValue String(const QString& s) { return {ProfileType::String, s, 0, {}}; }
    static ProfileValue Dword(quint32 n) { return {ProfileType::Dword, {}, n, {}}; }
    static ProfileValue Binary(const QByteArray& b) { return {ProfileType::Binary, {}, 0, b}; }
    bool IsString() const { return type == ProfileType::String; }
    bool IsDword() const { return type == ProfileType::Dword; }
};

// The key of the program's own profile; its sections ("Resource Language", "Recent File List" …)
// lie below it in the user root.
inline constexpr char kAppProfileKey[] = "Software\\Orvanta\\Mireth Viewer\\Mireth";

// Path of the INI file behind a root; empty for the classes root.
QString ProfileFilePath(ProfileRoot root);
// True when values can be written under the root (the file or its folder can be created).
bool ProfileWritable(ProfileRoot root);

// A key exists when it holds a value or a subkey. Key paths use backslashes; empty pieces are
// skipped, so "a\\\\b" and "a\\b" name the same key.
bool ProfileKeyExists(ProfileRoot root, const QString& keyPath);
// The value, or type None when the key or value is missing.
ProfileValue ProfileRead(ProfileRoot root, const QString& keyPath, const QString& name);
// Writes and flushes; false when the root cannot be written.
bool ProfileWrite(ProfileRoot root, const QString& keyPath, const QString& name, const ProfileValue& value);
// Writes several values of one key at once: another process reading the profile sees all of them
// or none. False when the root cannot be written or a name cannot be stored (nothing is written).
bool ProfileWriteValues(ProfileRoot root, const QString& keyPath,
                        const QList<QPair<QString, ProfileValue>>& values);
// Removes one value; false when it was not there or the root cannot be written.
bool ProfileDelete(ProfileRoot root, const QString& keyPath, const QString& name);
// The names of a key's subkeys, in the store's order.
QStringList ProfileSubKeys(ProfileRoot root, const QString& keyPath);
// Removes a key with its values and subkeys; false when the root cannot be written.
bool ProfileDeleteKey(ProfileRoot root, const QString& keyPath);

// The program's profile, by section and entry below kAppProfileKey, in the user root.
int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
bool WriteProfileInt(const QString& section, const QString& entry, int value);
QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = {});
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
// Empty when the entry is missing or not binary.
QByteArray GetProfileBinary(const QString& section, const QString& entry);
bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);

} // namespace fw
