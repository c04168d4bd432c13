// Recovery after a run that ended unexpectedly: the documents it left open are offered again
// from their auto-saved or backed-up copies, each chosen copy opening as an untitled document
// named after its original (which stays as it is). Also the auto-save log, a diagnostic record
// of the auto-save timer's work. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "app/procstate.h"
#include "framework/ui/sortlistctrl.h"

class CZelDoc;

using fw::ui::LoadColumnOrder;
using fw::ui::SaveColumnOrder;

// The recovery list dialog's record (template 833): the copies found for one document, the
// previous run's state of it, and the copy the user chose.
struct CRecoveryListDlg {
    static constexpr int kTemplateId = 833;
    struct Copy {
        QString path;
        qint64 size = 0;
        QDateTime lastWrite;
    };
    std::vector<Copy> m_copies;
    int m_state = 0;
    QString m_chosenPath;

    // Appends a copy with its size and last-write time; a missing file is ignored.
    void AddFile(const QString& path);
    int GetCopyCount() const { return int(m_copies.size()); }
    // The explanation above the list: 9749 for state 2, 9748 for state 4, 22173 otherwise.
    int StateTextId() const { return m_state == 2 ? 9749 : m_state == 4 ? 9748 : 22173; }
    // Runs the dialog through the dialog runner: IDOK with m_chosenPath set, or IDCANCEL.
    int DoModal();
};

// A number with groups of three separated by "," (the recovery list's sizes).
QString FormatNumberGrouped(qint64 value);

// The record's copies that exist: its auto-save copy, its backup copy.
QStringList RecoveryCopies(const TCRecoveryRecord& record);
// Looks for the record's copies and lets the user choose one; true with the chosen copy's path.
bool ChooseRecoveryCopy(const TCRecoveryRecord& record, QString& chosen);
// The start-up's recovery: every record of kind 2, 3 or 4 with a copy is offered; true when a
// document was opened. A record whose copy opened is kept (see TCRecoveryRecord::kept) and tied
// to its document; without a screen nobody can choose, so every record with a copy is kept.
bool ReopenRecoveredDocuments(TCRecoveryList& list);
// The document a kept record is tied to was saved, or closed (saved, or let go when asked):
// the record goes. Nothing for other documents.
void ReleaseRecoveryRecord(const CZelDoc& doc);

// The copy title: the file name without its extension, a blank and string 21490.
QString CopyTitle(const QString& path);
// Opens a copy (auto-saved or backed up) as a new, modified, untitled document titled after
// its original; null when it does not open.
CZelDoc* OpenCopyAsUntitled(const QString& copy, const QString& original);

// The auto-save log ("AutoSaveLog.Txt" in the user's document folder), written while its switch
// is on (view command 9965 toggles it).
void SetAutoSaveLogSwitch(bool on);
bool AutoSaveLogSwitch();
QString AutoSaveLogPath();
bool OpenAutoSaveLog();
bool WriteAutoSaveLog(const QByteArray& text);
bool CloseAutoSaveLog();
