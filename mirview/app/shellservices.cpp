#include "app/shellservices.h"

#include <memory>
#include <utility>

#include "app/availability.h"
#include "app/mainframe.h"
#include "app/recentfiles.h"
#include "app/recovery.h"
#include "app/releasewatch.h"
#include "app/shellregistration.h"
#include "app/singleinstance.h"
#include "app/zelapp.h"
#include "docfile/autosave.h"
#include "docfile/openlock.h"
#include "docfile/zeldoc.h"
#include "docfile/doctemplate.h"
#include "print/printjob.h"
#include "view/zelview.h"

void RecordDocumentStateAndLocks(const CZelDoc& doc, int kind, uint32_t value, const QString& text)
{
    RecordDocumentState(doc, kind, value, text);
    // A recovered copy that was saved, or closed, lets go of the record it came from.
    if (kind == 0 || (kind == 4 && value == 0 && !text.isEmpty()))
        ReleaseRecoveryRecord(doc);
    if (kind == 0)
        ForgetOpenedDocument(&doc);
    else if (kind == -1 || (kind == 4 && value == 0))
        FollowDocumentFile(const_cast<CZelDoc*>(&doc));
    // A path given to the document (opened, saved, renamed) joins the recent files.
    if (kind == -1 && !text.isEmpty() && !doc.m_autoSaving)
        AddToRecentFileList(text);
}

void InstallShellRoadServices()
{
    CZelApp::Services& s = CZelApp::GetServices();
    s.findAppInstance = [](const QStringList& args) { return FindAppInstance(args); };
    s.loadRecentFileList = LoadRecentFileList;
    s.reopenRecoveredDocuments = ReopenRecoveredDocuments;
    s.registerShellTypes = RegisterShellTypesAtStart;
    CZelDoc::GetServices().programBusy = [] { return g_bDocumentLoading; };
    CZelDoc::GetServices().writeAutoSaveLog = [](const QByteArray& line) { WriteAutoSaveLog(line); };
    // The main frame's auto-save tick saves each open document's copy.
    CMainFrame::GetServices().autoSaveDocument = [](CZelDoc* doc) {
        if (doc)
            doc->AutoSave(true);
    };
    // A bound document prints in its own job: opened (a document open already is refused with the
    // open road's message and skipped, so nothing the user has open is closed), printed, closed
    // unsaved: the page numbers it printed with belong to the job, not to the file.
    PrintServices().printBoundDocument = [](const QString& path, int mode, int& nextNumber) {
        return TheApp().UseDocumentFileOnce(path, false, [&](CZelDoc& doc, CZelView&) {
            PrintOpenedBoundDocuments({&doc}, mode, nextNumber);
        });
    };
    s.checkDocumentAvailable = [](const QString& path, bool quiet, bool* folderWritable, bool* held) {
        return CheckDocumentAvailable(TheApp().GetDocTemplate(), path, quiet, folderWritable, held);
    };
    s.noteOpenedDocument = [](const QString& path, CZelDoc* doc, bool folderWritable, bool held) {
        NoteOpenedDocument(path, doc, folderWritable, held, 0);
        // Opened read-only because someone holds it: offered again for editing once free.
        if (doc && held) {
            QString computer, user;
            GetLockHolderNames(path, computer, user);
            ReleaseWatchers::Instance().WatchFileUntilFree(path, computer, user);
        }
    };
}

void StopShellWorkers()
{
    ReleaseWatchers::Instance().StopReleaseWatchers();
    ReleaseWatchers::Instance().ClearReleaseWatches();
    TCBackgroundSaves::Instance().WaitForBackgroundSaves();
    TCBackgroundSaves::Instance().ClearBackgroundSaves();
    CloseAutoSaveLog();
}
