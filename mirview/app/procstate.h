// Process-state records: every running instance marks its start, exit and the state of each of
// its documents in the profile (user root, below "SOFTWARE\ORVANTA\Mirlaunch"), so that the next
// start can tell which instances died and which of their documents to offer again. An instance
// is alive when its process id runs with the start time stored beside it (a reused id is not).
// Each write goes straight to the profile, which merges it with what other instances wrote.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <list>

#include <QString>
#include <QUuid>

inline constexpr char kMakerKey[] = "SOFTWARE\\ORVANTA";
inline constexpr char kLauncherKey[] = "Mirlaunch";

// Kinds of state values.
enum TCStateKind : int {
    kStateStartUp = 1,
    kStateOpen = 2,
    kStateWorking = 3,
    kStateSave = 4,
    kStateExit = 5,
    kStateSetup = 6,
    kStateAutoSaved = 7,
    kStateBackupSaved = 8,
};

// One entry of the recovery list: a document (or the instance itself) of an instance that died.
struct TCRecoveryRecord {
    int kind = 0; // 0 none, 2 open, 3 working, 4 saved
    QString path;
    QString instanceKey;
    QString documentKey; // empty for the instance's own record
    int64_t processId = -1;
    bool autoSaved = false;
    bool backupSaved = false;
    // Its copy is open in this run: the record stays until that copy is saved or the user lets
    // it go, so a run that ends before either offers it again.
    bool kept = false;
};
using TCRecoveryList = std::list<TCRecoveryRecord>;

// Registry-style values below the maker key (user root).
uint32_t ReadProfileDwordKey(const QString& path, const QString& name, uint32_t defaultValue);
bool WriteProfileDwordKey(const QString& path, const QString& name, uint32_t value);
QString ReadProfileStringKey(const QString& path, const QString& name, const QString& defaultValue = {});
// A null text deletes the value; a null name deletes the key.
bool WriteProfileStringKey(const QString& path, const QString& name, const QString& text);

// Kinds 1 "StartUp", 5 "Exit", 6 "Setup" in the instance key; kind 1 set also records this
// process's id and start time.
void WriteProcessState(const QUuid& instance, int kind, bool set);
// Kinds 1 to 8 in the document key.
void WriteDocumentState(const QUuid& instance, const QUuid& document, int kind, uint32_t value);
void WriteDocumentRecentFile(const QUuid& instance, const QUuid& document, const QString& path);
void DeleteInstanceKey(const QUuid& instance);
void DeleteDocumentKey(const QUuid& instance, const QUuid& document);

// The process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat); 0 when the
// process does not exist.
uint64_t ProcessStartTime(int64_t pid);
// Whether the process runs and started at `startTime`.
bool IsProcessRunning(int64_t pid, uint64_t startTime);

// Collects the records of instances that are no longer alive (6 when the launcher's "Setup" mark
// asks for the launcher, else 0).
int ScanProcessStates(TCRecoveryList& list);
// Deletes each record's key and sets its process id to -1. Kept records stay, and so does the
// instance key above them, which this process takes over (its id and start time), so that no
// other start offers them while this one holds their copies and the next start after it does.
void DeleteOrphanKeys(TCRecoveryList& list);
// Deletes a kept record's document key, and its instance key once no document is left in it.
void DeleteKeptRecord(const QString& instanceKey, const QString& documentKey);

// The key path of an instance or a document below the maker key.
QString InstanceKeyPath(const QUuid& instance);
QString DocumentKeyPath(const QUuid& instance, const QUuid& document);
