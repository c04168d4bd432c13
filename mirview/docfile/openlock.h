// The open-lock file: a small file beside an open document that lists which computer and user
// have it open, shared by every program that opens the document.
//
// On this platform every holder keeps the lock file open with a shared advisory lock (flock)
// while its document is open. The file is "in use" while some holder has it; a lock file that
// can be locked exclusively has no holder left (its holders ended or crashed), so it is stale
// and is reset. Entries are read, changed and written under an exclusive lock on the file's
// bytes, so two programs adding entries at once never write over each other.
// User-interface thread, except IsDocumentFree, which watcher threads may call too.
#pragma once

#include <cstdint>

#include <QString>

class TCOpenLock {
public:
    static inline const QString kPrefix = QStringLiteral("z~hop~$");
    static constexpr size_t kHeaderSize = 24;
    static constexpr size_t kEntrySize = 292;
    static constexpr char kHeaderText[20] = "ZelMarCheckFileInfo";
    static constexpr char kEntryMarker[10] = "CheckInfo";
    static constexpr char kUnknownName[] = "Ananymous";

    enum Flags : uint8_t { kAttached = 1, kSharedEntry = 2, kReadOnlyMark = 4 };

    TCOpenLock() = default;
    ~TCOpenLock();
    TCOpenLock(const TCOpenLock&) = delete;
    TCOpenLock& operator=(const TCOpenLock&) = delete;

    // The lock file of a document: its folder, the prefix, its file name.
    static QString LockFilePath(const QString& documentPath);

    // Opens (joining) or starts the document's lock file and holds it.
    bool Attach(const QString& documentPath, uint32_t mode);
    // Adds this program's entry: flag nonzero for a shared entry.
    bool AddEntry(int flag);
    // Marks the entry released, lets go of the file and deletes it when no holder is left.
    bool Release();
    // Whether another holder (or this one) has the lock file. A stale lock file is deleted.
    bool IsLockFileInUse();
    // Whether the existing lock file has our header and whole, marked entries.
    bool IsValidLockFile() const;

    bool IsHeld() const;
    bool IsHeldShared() const;
    void SetReadOnlyMark() { m_flags |= kReadOnlyMark; }
    void ClearReadOnlyMark() { m_flags &= uint8_t(~kReadOnlyMark); }
    bool HasReadOnlyMark() const { return (m_flags & kReadOnlyMark) != 0; }
    void Reset();

    int GetEntryIndex() const { return m_index; }
    QString GetLockFilePath() const { return m_lockPath; }

private:
    void CloseFile();

    int m_fd = -1; // the open lock file, holding its shared lock
    bool m_hasFile = false;
    uint32_t m_mode = 0;
    uint8_t m_flags = 0;
    int m_index = 0;
    QString m_documentPath;
    QString m_lockPath;
};

// Whether no active editing holder (flag 0) is listed for the document.
bool IsDocumentFree(const QString& documentPath);
// Active entries of the document's lock file; -1 without a readable lock file.
int CountOpenLockEntries(const QString& documentPath);
// The first active editing holder (n = -1) or the n-th active entry (n >= 0).
bool GetOpenLockHolder(const QString& documentPath, QString& computerName, QString& userName, int n);
// The first active entry, whatever its flag, of a lock file that some holder keeps open, other
// than the caller's own entry (1-based; 0 when the caller holds none there).
bool GetOtherOpenLockHolder(const QString& documentPath, int ownEntry, QString& computerName, QString& userName);
// Rewrites the header text, so that watchers of the file see it change.
void TouchOpenLockHeader(const QString& lockPath);
