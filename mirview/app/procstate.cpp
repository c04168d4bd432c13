#include "app/procstate.h"

#include <unistd.h>

#include <QFile>
#include <QSet>

#include "framework/profile.h"

namespace {

constexpr char kProcessId[] = "Process ID";
constexpr char kStartTime[] = "Start Time";

const char* StateName(int kind)
{
    switch (kind) {
    case kStateStartUp: return "StartUp";
    case kStateOpen: return "Open";
    case kStateWorking: return "Working";
    case kStateSave: return "Save";
    case kStateExit: return "Exit";
    case kStateSetup: return "Setup";
    case kStateAutoSaved: return "Auto-Saved";
    case kStateBackupSaved: return "Backup-Saved";
    default: return nullptr;
    }
}

QString Under(const QString& path)
{
    return path.isEmpty() ? QString::fromLatin1(kMakerKey) : QString::fromLatin1(kMakerKey) + QLatin1Char('\\') + path;
}

QString LauncherPath() { return QString::fromLatin1(kLauncherKey); }

QString GuidText(const QUuid& id) { return id.toString(QUuid::WithBraces).toUpper(); }

} // namespace

uint32_t ReadProfileDwordKey(const QString& path, const QString& name, uint32_t defaultValue)
{
    const fw::ProfileValue v = fw::ProfileRead(fw::ProfileRoot::User, Under(path), name);
    return v.IsDword() ? v.number : defaultValue;
}

bool WriteProfileDwordKey(const QString& path, const QString& name, uint32_t value)
{
    return fw::ProfileWrite(fw::ProfileRoot::User, Under(path), name, fw::ProfileValue::Dword(value));
}

QString ReadProfileStringKey(const QString& path, const QString& name, const QString& defaultValue)
{
    const fw::ProfileValue v = fw::ProfileRead(fw::ProfileRoot::User, Under(path), name);
    return v.IsString() ? v.text : defaultValue;
}

bool WriteProfileStringKey(const QString& path, const QString& name, const QString& text)
{
    if (name.isNull())
        return fw::ProfileDeleteKey(fw::ProfileRoot::User, Under(path));
    if (text.isNull())
        return fw::ProfileDelete(fw::ProfileRoot::User, Under(path), name);
    return fw::ProfileWrite(fw::ProfileRoot::User, Under(path), name, fw::ProfileValue::String(text));
}

QString InstanceKeyPath(const QUuid& instance) { return LauncherPath() + QLatin1Char('\\') + GuidText(instance); }

QString DocumentKeyPath(const QUuid& instance, const QUuid& document)
{
    return InstanceKeyPath(instance) + QLatin1Char('\\') + GuidText(document);
}

namespace {

// This process's id, and beside it its start time, so that a later process that gets the same id
// is not taken for this one.
QList<QPair<QString, fw::ProfileValue>> ThisProcess()
{
    const int64_t pid = getpid();
    return {{QString::fromLatin1(kProcessId), fw::ProfileValue::Dword(uint32_t(pid))},
            {QString::fromLatin1(kStartTime), fw::ProfileValue::String(QString::number(ProcessStartTime(pid)))}};
}

// Marks the instance key as this process's. The id and the start time go in one write: another
// instance starting meanwhile must never find the key without them and take it for a dead one.
void WriteThisProcess(const QString& key, QList<QPair<QString, fw::ProfileValue>> with = {})
{
    with += ThisProcess();
    fw::ProfileWriteValues(fw::ProfileRoot::User, Under(key), with);
}

// Whether the instance key names a process that runs now (read afresh, not from a scan).
bool InstanceRunsNow(const QString& key)
{
    const int64_t pid = int64_t(int32_t(ReadProfileDwordKey(key, QString::fromLatin1(kProcessId), uint32_t(-1))));
    const uint64_t started = ReadProfileStringKey(key, QString::fromLatin1(kStartTime)).toULongLong();
    return pid > 0 && IsProcessRunning(pid, started);
}

} // namespace

void WriteProcessState(const QUuid& instance, int kind, bool set)
{
    if (kind != kStateStartUp && kind != kStateExit && kind != kStateSetup)
        return;
    const QString key = InstanceKeyPath(instance);
    const QString name = QString::fromLatin1(StateName(kind));
    if (kind == kStateStartUp && set)
        WriteThisProcess(key, {{name, fw::ProfileValue::Dword(1)}});
    else
        WriteProfileDwordKey(key, name, set ? 1 : 0);
}

void WriteDocumentState(const QUuid& instance, const QUuid& document, int kind, uint32_t value)
{
    const char* name = StateName(kind);
    if (!name)
        return;
    WriteProfileDwordKey(DocumentKeyPath(instance, document), QString::fromLatin1(name), value);
}

void WriteDocumentRecentFile(const QUuid& instance, const QUuid& document, const QString& path)
{
    WriteProfileStringKey(DocumentKeyPath(instance, document), QStringLiteral("Recent File"), path);
}

void DeleteInstanceKey(const QUuid& instance)
{
    fw::ProfileDeleteKey(fw::ProfileRoot::User, Under(InstanceKeyPath(instance)));
}

void DeleteDocumentKey(const QUuid& instance, const QUuid& document)
{
    fw::ProfileDeleteKey(fw::ProfileRoot::User, Under(DocumentKeyPath(instance, document)));
}

namespace {

// Field 22 (the start time) is the 20th after the command name (fields 3 onward).
constexpr int kStartTimeIndex = 22 - 3;

// The fields of /proc/<pid>/stat after the command name (field 3, the state, first); empty when
// there is no such process.
QList<QByteArray> ProcessStatFields(int64_t pid)
{
    if (pid <= 0)
        return {};
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks; the fields are counted after its end.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).split(' ');
}

} // namespace

uint64_t ProcessStartTime(int64_t pid)
{
    const QList<QByteArray> fields = ProcessStatFields(pid);
    if (fields.size() <= kStartTimeIndex)
        return 0;
    return fields.at(kStartTimeIndex).toULongLong();
}

bool IsProcessRunning(int64_t pid, uint64_t startTime)
{
    const QList<QByteArray> fields = ProcessStatFields(pid);
    if (fields.size() <= kStartTimeIndex || fields.at(kStartTimeIndex).toULongLong() != startTime || startTime == 0)
        return false;
    // A process that ended but was not reaped yet (zombie, or dead) runs no more: its records
    // belong to the next start.
    const QByteArray& state = fields.at(0);
    return state != "Z" && state != "X" && state != "x";
}

int ScanProcessStates(TCRecoveryList& list)
{
    if (ReadProfileDwordKey(LauncherPath(), QStringLiteral("Setup"), 0) != 0)
        return 6;
    const QStringList instances = fw::ProfileSubKeys(fw::ProfileRoot::User, Under(LauncherPath()));
    for (const QString& instance : instances) {
        const QString key = LauncherPath() + QLatin1Char('\\') + instance;
        const int64_t pid = int64_t(int32_t(ReadProfileDwordKey(key, QString::fromLatin1(kProcessId), uint32_t(-1))));
        const uint64_t started = ReadProfileStringKey(key, QString::fromLatin1(kStartTime)).toULongLong();
        if (pid > 0 && IsProcessRunning(pid, started))
            continue;
        for (const QString& document : fw::ProfileSubKeys(fw::ProfileRoot::User, Under(key))) {
            const QString docKey = key + QLatin1Char('\\') + document;
            auto read = [&](int kind) { return ReadProfileDwordKey(docKey, QString::fromLatin1(StateName(kind)), 0); };
            TCRecoveryRecord r;
            r.instanceKey = instance;
            r.documentKey = document;
            r.autoSaved = read(kStateAutoSaved) != 0;
            r.backupSaved = read(kStateBackupSaved) != 0;
            const QString recent = ReadProfileStringKey(docKey, QStringLiteral("Recent File"));
            if (read(kStateOpen) >= 1)
                r.kind = 2;
            else if (read(kStateSave) >= 1)
                r.kind = 4;
            else if (read(kStateWorking) >= 1)
                r.kind = 3;
            if (r.kind != 0) {
                r.path = recent;
                r.processId = pid;
            }
            list.push_back(r);
        }
        TCRecoveryRecord own;
        own.instanceKey = instance;
        list.push_back(own);
    }
    return 0;
}

void DeleteOrphanKeys(TCRecoveryList& list)
{
    QSet<QString> holding;
    for (const TCRecoveryRecord& r : list)
        if (r.kept)
            holding.insert(r.instanceKey);
    for (TCRecoveryRecord& r : list) {
        if (r.kept)
            continue;
        const QString instanceKey = LauncherPath() + QLatin1Char('\\') + r.instanceKey;
        if (r.documentKey.isEmpty() && holding.contains(r.instanceKey)) {
            WriteThisProcess(instanceKey);
            continue;
        }
        // An instance that started after the scan, or whose key the scan met half made, runs:
        // its records are its own.
        if (InstanceRunsNow(instanceKey))
            continue;
        QString key = instanceKey;
        if (!r.documentKey.isEmpty())
            key += QLatin1Char('\\') + r.documentKey;
        fw::ProfileDeleteKey(fw::ProfileRoot::User, Under(key));
        r.processId = -1;
    }
}

void DeleteKeptRecord(const QString& instanceKey, const QString& documentKey)
{
    const QString instance = LauncherPath() + QLatin1Char('\\') + instanceKey;
    fw::ProfileDeleteKey(fw::ProfileRoot::User, Under(instance + QLatin1Char('\\') + documentKey));
    if (fw::ProfileSubKeys(fw::ProfileRoot::User, Under(instance)).isEmpty())
        fw::ProfileDeleteKey(fw::ProfileRoot::User, Under(instance));
}
