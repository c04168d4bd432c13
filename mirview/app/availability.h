// Document availability: before a document file is opened, whether its folder can be written,
// whether someone holds it (the open-lock file lists an editor, or another program keeps a
// write lock on the file), and whether this program has it open already. What the opened
// documents hold (their opened path and the write lock of a document open for editing) lives
// here, keyed by the document, until the document goes.
// User-interface thread only, except IsDocumentHeld, which watcher threads call too.
#pragma once

#include <QString>

class CZelDoc;
class TCDocTemplate;

// Answers of the checks besides those of zelapp.h (11, 13, 14).
inline constexpr int kAvailableDoNotOpen = 12;
inline constexpr int kAvailableWatch = 15;

// Message and caption ids of the checks.
inline constexpr unsigned kAlreadyOpenMessage = 21535;
inline constexpr unsigned kHeldByMessage = 22162;
inline constexpr unsigned kHeldByUnknownMessage = 21525;
inline constexpr unsigned kHeldByUnknownMessage2 = 21526;

// The folder part of a path with its last "/", empty without one; the name after it.
QString FolderOfPath(const QString& path);
QString FileNameFromPath(const QString& path);
// The text with every CR and LF turned into a blank, cut to capacity - 1 characters.
QString CopyWithoutLineBreaks(const QString& text, int capacity);

// A uniquely named file can be created (exclusively) in the path's folder; it is deleted again.
bool FolderIsWritable(const QString& path);
// Another open file (in any process, this one included) keeps a write lock on the file.
bool IsDocumentWriteLocked(const QString& path);
// The open-lock file lists an editor, or the file is write-locked.
bool IsDocumentHeld(const QString& path);

// The checks and bookkeeping of the open roads.
int CheckDocumentAvailable(TCDocTemplate* tmpl, const QString& path, bool quiet, bool* folderWritable, bool* held);
// After a release: 11 free, 12 do not open, 13 read-only, 15 read-only and watch. The lock
// owner's names come back for the next watch.
int CheckReleasedDocument(const QString& path, bool quiet, bool* folderWritable, bool* held,
                          QString* ownerComputer, QString* ownerUser);
// The lock-owner question: 3 (watch), 6 (read-only) or 7 (do not open).
int AskLockOwnerChoice(const QString& path, QString* ownerComputer, QString* ownerUser);
// The computer and user that hold a document: its lock file's holding entry, else the last
// active entry; both empty when the lock file names nobody (another program holds the file).
void GetLockHolderNames(const QString& path, QString& computer, QString& user);
void NoteOpenedDocument(const QString& path, CZelDoc* doc, bool folderWritable, bool held, int mark);
bool IsOpenedHere(const QString& path, TCDocTemplate* tmpl);

// The path this program noted for the document (empty when none).
QString OpenedPathOf(const CZelDoc* doc);
// The document went: its write lock and opened path go with it.
void ForgetOpenedDocument(const CZelDoc* doc);
// After a save or rename the write lock follows the document's file (a save replaces the file).
void FollowDocumentFile(CZelDoc* doc);
// Whether the document holds its file's write lock (tests, and the recovery's checks).
bool HoldsWriteLock(const CZelDoc* doc);
