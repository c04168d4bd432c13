/*
 * Runs macro script files and decides whether a document's own scripts may run. RunScriptFile
 * takes a file through fixed stages: read, parse whole, step the machine, restore what was saved;
 * a refusal at an early stage leaves the running flag and the import state untouched. Scripts held
 * by a document reach it through ExecuteDocumentScript, which asks for consent and writes embedded
 * text to a temporary file first. The last script path and the set of allowed documents are
 * function-local statics, so both outlive a run. InstallMacroScripts connects the rest of the
 * program to these entry points.
 */
#include "automation/macros/scriptrun.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include "app/zelapp.h"
#include "automation/dispatchtable.h"
#include "automation/macrolist/macrorunhook.h"
#include "automation/macros/basicscript.h"
#include "automation/tcif.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "fields/field.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/scriptlist.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

constexpr unsigned kIdsParseFailed = 21970;  // file, line, what
constexpr unsigned kIdsRunStopped = 21971;   // file, line, what
constexpr unsigned kIdsConsent = 21986;      // script, document
constexpr unsigned kIdsRunCaption = 21987;
constexpr unsigned kIdsStop = 21988;

// Goes through the dispatch table by name; the lookup happens once and is kept. Without such an
// entry nothing is called, and the status of a call is dropped.
void InitImportProc(int flag)
{
    static const TCDispatchEntry* entry = DispatchEntryByName("InitImportProc");
    QVariantList results;
    if (entry)
        (void)TC_IF::Program().Call(entry->dispid, {-1, flag}, results);
}

QString ErrorText(unsigned id, const QString& file, const TCBasicError& error)
{
    return fw::FillStrings(fw::LoadResourceString(id), {QDir::toNativeSeparators(file), QString::number(error.line), error.message});
}

// Runs the script, a statement per event-loop turn; false when the user stopped it.
bool RunStatements(TCBasicMachine& machine, QWidget* parent, const QString& file)
{
    // Without an application object there is no event loop to drive a timer, so the statements run
    // straight through and cannot be stopped.
    if (!QCoreApplication::instance()) {
        while (machine.Step() == TCBasicMachine::StepResult::More) {
        }
        return true;
    }
    bool stopped = false;
    QTimer step;
    // A zero interval fires once per pass of the event loop, which lets repaints and a click on
    // Stop in between two statements.
    step.setInterval(0);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("ScriptRunDialog"));
        dialog.setWindowTitle(fw::LoadResourceString(kIdsRunCaption));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QFileInfo(file).fileName(), &dialog));
        auto* stop = new QPushButton(fw::LoadResourceString(kIdsStop), &dialog);
        stop->setObjectName(QStringLiteral("stop"));
        layout->addWidget(stop);
        QObject::connect(stop, &QPushButton::clicked, &dialog, &QDialog::reject);
        // Escape and closing the window also end in reject, so they stop the run just as the
        // button does. The timer has to stop here, or another statement could still run.
        QObject::connect(&dialog, &QDialog::rejected, [&] {
            stopped = true;
            step.stop();
        });
        QObject::connect(&step, &QTimer::timeout, &dialog, [&] {
            // Anything but More ends the run, an error included; the caller tells the two apart by
            // machine.Error(). accept does not emit rejected, so stopped stays false.
            if (machine.Step() != TCBasicMachine::StepResult::More) {
                step.stop();
                dialog.accept();
            }
        });
        // The run starts once the window is up.
        QTimer::singleShot(0, &dialog, [&] { step.start(); });
        dialog.exec();
        return !stopped;
    }
    QEventLoop loop;
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if (machine.Step() != TCBasicMachine::StepResult::More) {
            step.stop();
            loop.quit();
        }
    });
    step.start();
    loop.exec();
    return true;
}

// Documents whose own scripts the user allowed in this session: the document's serial (never given
// twice in a run) and its path.
QSet<QString>& AllowedDocuments()
{
    static QSet<QString> allowed;
    return allowed;
}

} // namespace

QString& LastScriptPath()
{
    static QString path;
    return path;
}

ScriptRunDialog::ScriptRunDialog(CZelView* view, QWidget* parent) : m_view(view), m_parent(parent) {}

// Does nothing without a view or a document. RunScriptFile calls it after a refusal as well as
// after a run.
void ScriptRunDialog::UpdateDocument() const
{
    if (CZelDoc* doc = m_view ? m_view->GetDocument() : nullptr)
        doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, doc->GetPageArray()});
}

bool ScriptRunDialog::RunScriptFile(const QString& script, bool deleteAfterRun, bool keepImportState)
{
    // The first "::" splits the text: "a.SBL::7" gives tail 5 and the file "a.SBL". Without one,
    // tail is -1 and the whole text is the path.
    const qsizetype tail = script.indexOf(QLatin1String("::"));
    const QString file = tail < 0 ? script : script.left(tail);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    m_scriptText = script;
    // Shared exit for a file that exists but cannot be run. It honours deleteAfterRun too, so a
    // temporary script does not stay behind when it fails to parse.
    const auto refuse = [&](const QString& text) {
        AppMessageBox(text, fw::MB_OK | fw::MB_ICONSTOP);
        UpdateDocument();
        if (deleteAfterRun)
            QFile::remove(file);
        return false;
    };
    // The name as the file system has it: there is no narrow round trip to lose characters in.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Not able to find file '%1'\n\"MACRO\" does not support another language").arg(file));
    const QByteArray bytes = in.readAll();
    // Closed before any refusal below, since some platforms will not remove a file that is still
    // open.
    in.close();
    if (bytes.isEmpty())
        return refuse(QStringLiteral("Not able to run file '%1'\n\"MACRO\" does not support Empty file").arg(file));
    // The whole script is checked first: a script with an error does nothing at all.
    TCBasicScript program;
    TCBasicError error;
    if (!program.Parse(TCBasicScript::DecodeFile(bytes), error))
        return refuse(ErrorText(kIdsParseFailed, file, error));

    bool& running = InputState().scriptRunning;
    // The old value is kept instead of assuming false, so a script run started inside another one
    // leaves the flag set for the outer run.
    const bool wasRunning = running;
    running = true;
    if (!keepImportState)
        InitImportProc(1);
    const QString folder = QDir::currentPath();
    TCBasicMachine machine(program);
    RunStatements(machine, m_parent, file);
    // Deletion takes the bare file path, while the remembered text keeps its "::" tail so that a
    // repeat gets the same script text. A deleted script is not remembered, as it could not be run
    // again.
    if (deleteAfterRun)
        QFile::remove(file);
    else
        LastScriptPath() = script;
    QDir::setCurrent(folder);
    InitImportProc(0);
    // State is restored before the error message below, so the flag no longer reports this run
    // while the message is up.
    running = wasRunning;
    if (!machine.Error().message.isEmpty())
        AppMessageBox(ErrorText(kIdsRunStopped, file, machine.Error()), fw::MB_OK | fw::MB_ICONSTOP);
    UpdateDocument();
    return true;
}

bool RunMacroScriptFile(CZelView* view, const QString& script)
{
    ScriptRunDialog dialog(view, view);
    return dialog.RunScriptFile(script, false, false);
}

// ---- named entries ---------------------------------------------------------------------------

int TCNamedEntryList::Add(const QString& name, const QString& value, int32_t data)
{
    // List nodes do not move, so a Position handed out earlier stays valid until its own entry is
    // removed.
    TCNamedEntry& e = m_entries.emplace_back();
    e.m_name = name;
    e.m_value = value;
    e.m_data = data;
    return GetCount();
}

// A linear scan that ends at the first match, so of equal names the oldest wins. The index may be
// null; on a miss it is set to -1.
TCNamedEntryList::Position TCNamedEntryList::Find(const QString& name, int* index) const
{
    int i = 0;
    for (const TCNamedEntry& e : m_entries) {
        if (e.m_name == name) {
            if (index)
                *index = i;
            return &e;
        }
        ++i;
    }
    if (index)
        *index = -1;
    return nullptr;
}

int TCNamedEntryList::IndexOf(const QString& name) const
{
    int index = -1;
    Find(name, &index);
    return index;
}

int TCNamedEntryList::Remove(const QString& name)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->m_name != name)
            continue;
        // Released before the erase, because the data lives in the node. Only the first match
        // goes: with a, b, a the call for "a" returns 2 and the later "a" remains.
        if (m_release)
            m_release(it->m_data);
        m_entries.erase(it);
        return GetCount();
    }
    return -1;
}

void TCNamedEntryList::RemoveAll()
{
    while (!m_entries.empty()) {
        if (m_release)
            m_release(m_entries.front().m_data);
        m_entries.pop_front();
    }
}

QString TCNamedEntryList::GetValue(const QString& name) const { return GetValueAt(Find(name, nullptr)); }
// A missing name yields 0, which looks the same as an entry that stores 0; use Find where the
// difference matters.
int32_t TCNamedEntryList::GetData(const QString& name) const { return GetDataAt(Find(name, nullptr)); }

// ---- a document's own scripts -----------------------------------------------------------------

bool DocumentScriptAllowed(CZelDoc* doc, const QString& scriptName)
{
    if (!doc)
        return false;
    // The path is part of the key, so a document saved under another name is asked about again.
    // One without a path has a key such as "7|".
    const QString key = QString::number(doc->GetSerial()) + QLatin1Char('|') + doc->GetPathName();
    if (AllowedDocuments().contains(key))
        return true;
    // Nobody is there to agree.
    if (TheApp().m_quiet || TheApp().m_embedded)
        return false;
    const QString document = doc->GetPathName().isEmpty() ? doc->GetTitle() : QDir::toNativeSeparators(doc->GetPathName());
    const QString text = fw::FillStrings(fw::LoadResourceString(kIdsConsent), {scriptName, document});
    // No is the default button, and a refusal is not recorded, so the next attempt asks again.
    if (AppMessageBox(text, fw::MB_YESNO | fw::MB_ICONEXCLAMATION | fw::MB_DEFBUTTON2) != fw::IDYES)
        return false;
    AllowedDocuments().insert(key);
    return true;
}

bool ExecuteDocumentScript(CZelDoc* doc, const QString& name)
{
    if (!doc)
        return false;
    TCScriptList* list = doc->GetScriptList();
    if (!list)
        return true;
    CZelView* view = TC_IF::ViewFromDocId(doc->GetSerial());
    // The built-in "$" entries are the program's own, not the document's.
    if (name.startsWith(QLatin1Char('$'))) {
        QString path;
        int kind = 0;
        if (list->ResolveScript(name, path, kind) && kind == TCScriptList::kOutsideFile)
            RunMacroScriptFile(view, path);
        return true;
    }
    int index = -1;
    TCScriptItem* item = nullptr;
    // The loop ends when GetNextItem moves pos below zero. i also counts null items, which keeps
    // index in step with the list for GetPathAt.
    for (int pos = list->GetFirstPosition(), i = 0; pos >= 0; ++i) {
        TCScriptItem* it = list->GetNextItem(pos);
        if (it && it->m_name == name) {
            item = it;
            index = i;
            break;
        }
    }
    // Procedures belong to an engine this program does not have.
    if (!item || item->m_typeText.contains(QLatin1Char('S')))
        return true;
    if (!DocumentScriptAllowed(doc, name))
        return false;
    if (item->m_typeText.contains(QLatin1Char('E'))) {
        RunMacroScriptFile(view, list->GetPathAt(index));
        return true;
    }
    // The document's own text runs from a folder only this user can enter, and goes afterwards.
    QTemporaryDir folder;
    if (!folder.isValid())
        return true;
    // Opening creates the file under a unique name; it is then closed so that SaveScriptToFile can
    // write to it by name. Being declared after the folder, it is destroyed before the folder is
    // removed.
    QTemporaryFile file(folder.filePath(QStringLiteral("zavXXXXXX.SBL")));
    if (!file.open())
        return true;
    file.close();
    if (list->SaveScriptToFile(name, file.fileName())) {
        ScriptRunDialog dialog(view, view);
        dialog.RunScriptFile(file.fileName(), true, false);
    }
    return true;
}

void InstallMacroScripts()
{
    ViewServices().runScriptFile = [](const QString& path, int deleteAfterRun, int keepImportState) -> int {
        CZelView* view = TC_IF::ViewFromDocId(-1);
        ScriptRunDialog dialog(view, view);
        return dialog.RunScriptFile(path, deleteAfterRun != 0, keepImportState != 0) ? 1 : 0;
    };
    FieldScriptServices().runScriptFile = [](CZelDoc* doc, const QString& path) {
        return RunMacroScriptFile(doc ? TC_IF::ViewFromDocId(doc->GetSerial()) : nullptr, path);
    };
    // The macro keys and the macro list: count runs in a row for the active view; a run that
    // cannot start (missing, unreadable or not parsing) ends the series, its message shown once.
    MacroFileRunner() = [](const QString& path, int count) {
        // The view is looked up anew for each pass, since a script may change which one is active.
        // A count of zero or less runs nothing and returns true.
        for (int i = 0; i < count; ++i)
            if (!RunMacroScriptFile(TC_IF::ViewFromDocId(-1), path))
                return false;
        return true;
    };
}
