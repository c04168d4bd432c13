// Test helpers for the recovery after a killed run: a run of the program's own code that opens a
// document, changes it, auto-saves it and is killed, and the text of a document.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include "app/recovery.h"
#include "app/zelapp.h"
#include "docfile/autosave.h"
#include "docfile/zeldoc.h"
#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace recoverytest {

inline bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline QString AllText(CZelDoc& doc)
{
    QString text;
    for (int i = 0; i < doc.GetBodyPages()->GetSize(); ++i) {
        TCFrame* body = doc.GetBodyPages()->GetAt(i)->GetFirstFrame();
        TCLineList* lines = body ? body->GetLineList() : nullptr;
        for (TCLine* line = lines ? lines->GetFirst() : nullptr; line; line = lines->GetNext(line))
            text += TestDoc::Text(line);
    }
    return text;
}

// A run that opens the document, changes it, auto-saves it (log on) and is killed: true when the
// auto-save was written before the kill.
inline bool ChangeAutoSaveAndDie(const QString& original)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        CZelApp& app = TheApp();
        app.InitCore({"mirview"});
        SetAutoSaveLogSwitch(true);
        CZelDoc* doc = app.OpenDocumentFile(original);
        char ok = 0;
        if (doc) {
            TCFrame* body = doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
            TestDoc::AddLine(body, QStringLiteral("Changed before the crash\n"), true, true);
            doc->SetModifiedMark(true);
            if (doc->AutoSave(false) == 1)
                ok = WaitUntil([] { return TCBackgroundSaves::Instance().Count() == 0; }, 20000) ? 1 : 0;
        }
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool read = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read && ok == 1;
}

} // namespace recoverytest
