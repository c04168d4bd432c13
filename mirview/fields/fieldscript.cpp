// A field's deactivation script: resolved in the document's script list and run through the
// macro engine's slots, only for a trusted document or after the user agreed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "fields/field.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/scriptlist.h"

namespace {

constexpr unsigned kIdsScriptNotFound = 9051;

// Documents whose scripts the user allowed in this session, by the document's serial (never
// given twice in a run: a new document at a freed document's address asks again) and its path.
QSet<QString>& Allowed()
{
    static QSet<QString> allowed;
    return allowed;
}

QString AllowKey(CZelDoc* doc)
{
    return QString::number(doc->GetSerial()) + QLatin1Char('|') + doc->GetPathName();
}

} // namespace

bool DocumentScriptsMayRun(CZelDoc* doc)
{
    if (!doc)
        return false;
    const TCFieldScriptServices& s = FieldScriptServices();
    if (s.isTrusted && s.isTrusted(doc))
        return true;
    const QString key = AllowKey(doc);
    if (Allowed().contains(key))
        return true;
    const QString text = QStringLiteral("This document wants to run its own scripts (macros). Run them?\n\n")
                         + (doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName());
    if (AppMessageBox(text, fw::MB_YESNO | fw::MB_ICONEXCLAMATION | fw::MB_DEFBUTTON2) != fw::IDYES)
        return false;
    Allowed().insert(key);
    return true;
}

TCFieldScriptServices& FieldScriptServices()
{
    static TCFieldScriptServices services;
    return services;
}

int TCField::RunScriptHook(CZelDoc* doc, const QString& name, int activation)
{
    (void)activation;
    if (!doc || name.isEmpty())
        return 0;
    TCScriptList* list = doc->GetScriptList();
    QString path;
    int kind = 0;
    if (!list || !list->ResolveScript(name, path, kind)) {
        ShowResourceMessage(kIdsScriptNotFound, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return 0;
    }
    const bool content = kind == TCScriptList::kContent;
    // A script written out for the run goes, whatever happens, with its compiled twin.
    struct Cleanup {
        QString path;
        ~Cleanup()
        {
            if (path.isEmpty())
                return;
            QFile::remove(path);
            const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
            if (dot > path.lastIndexOf(QLatin1Char('/')))
                QFile::remove(path.left(dot) + QStringLiteral(".SBX"));
        }
    } cleanup{content ? path : QString()};
    // The field's frame: a text box passes its id to the script.
    int32_t frameId = 0;
    TCPosition at;
    if (at.SetToFieldStart(GetId(), doc)) {
        if (!at.IsValid())
            return 0;
        if (TCFrame* frame = at.GetLine() ? at.GetLine()->GetFrame() : nullptr; frame && frame->m_type == TCFrame::kTextBox)
            frameId = frame->m_id;
    }
    const TCFieldScriptServices& s = FieldScriptServices();
    if (kind == TCScriptList::kProcedure ? !s.runProcedure : !s.runScriptFile)
        return 0;
    if (!DocumentScriptsMayRun(doc))
        return 0;
    if (kind == TCScriptList::kProcedure) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        s.runProcedure(doc, path, slash < 0 ? QString() : name.mid(slash + 1), this, GetId(), frameId);
        return 1;
    }
    QString run = path;
    // The document's own script runs from a folder only this user can enter.
    QTemporaryDir privateDir; // made 0700
    if (content) {
        if (!privateDir.isValid())
            return 0;
        const QString moved = privateDir.filePath(QFileInfo(path).fileName());
        if (!QFile::rename(path, moved))
            return 0;
        run = moved;
        cleanup.path = moved;
    }
    const qsizetype hook = run.indexOf(QStringLiteral("::?"));
    if (hook >= 0)
        run.replace(hook, 3, QStringLiteral("::") + QString::number(frameId));
    s.runScriptFile(doc, run);
    return 1;
}
