/*
 * Records the user's edits through the program's macro log from a small modeless window and hands
 * the result over as the last macro. One static pointer tracks the open window, so a second
 * request raises it instead of making another. The buttons move the window between idle, recording
 * and paused, and that state also tells whether the running recording belongs to it and may be
 * stopped by it. Saving writes the log to a chosen file; the final hand-over uses that file if
 * there is one and otherwise writes a temporary script. InstallMacroRecorderDialog has to run
 * before the opener hook can reach any of this.
 */
#include "automation/macrolist/macrorecorderdlg.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/filedialog.h"
#include "automation/macrolist/macrorunhook.h"
#include "automation/macrolog.h"
#include "automation/macros/scriptrun.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "view/zelview.h"

namespace {

constexpr unsigned kIdsRecord = 21645, kIdsStop = 21646, kIdsResume = 21647, kIdsPause = 21648,
                   kIdsCannotWrite = 21513;
// The window's title and the captions of Save, OK and Cancel.
constexpr unsigned kIdsTitle = 21698, kIdsSave = 21683, kIdsOk = 21684, kIdsCancel = 21685;

constexpr char kScriptFilter[] = "TScript Files (*.sbl)|*.sbl|All Files (*.*)|*.*||";
// Explorer style, path must exist, hook, no read-only box, overwrite prompt.
constexpr unsigned kSaveFlags = 0x80826;

// A QPointer becomes null by itself when the window is destroyed, for instance along with its
// parent, so no caller gets a dangling recorder.
QPointer<CMacroRecordDlg>& OpenRecorder()
{
    static QPointer<CMacroRecordDlg> open;
    return open;
}

QPushButton* Button(unsigned text, int id, QWidget* parent)
{
    auto* b = new QPushButton(fw::LoadResourceString(text), parent);
    b->setObjectName(QString::number(id));
    return b;
}

// Only the existence of the first action matters, so nothing is asked back about it.
bool LogHoldsActions() { return CMacroLog::Instance().GetAction(0, nullptr, nullptr); }

} // namespace

CMacroRecordDlg::CMacroRecordDlg(CZelView* view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QString::number(kTemplateId));
    setModal(false);
    // Typing goes on in the document while the window is up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(fw::LoadResourceString(kIdsTitle));
    auto* column = new QVBoxLayout(this);
    m_startStop = Button(kIdsRecord, kStartStopId, this);
    m_pauseResume = Button(kIdsPause, kPauseResumeId, this);
    m_save = Button(kIdsSave, kSaveId, this);
    QPushButton* ok = Button(kIdsOk, fw::IDOK, this);
    QPushButton* cancel = Button(kIdsCancel, fw::IDCANCEL, this);
    for (QPushButton* b : {m_startStop, m_pauseResume, m_save, ok, cancel}) {
        // In a QDialog the Enter key presses an auto-default button. With that off, Enter cannot
        // start, stop or close the recorder by accident.
        b->setAutoDefault(false);
        column->addWidget(b);
    }
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_startStop, &QPushButton::clicked, this, [this] { OnStartStop(); });
    connect(m_pauseResume, &QPushButton::clicked, this, [this] { OnPauseResume(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Ended by OK, Cancel or the window's close box, the recorder goes.
    connect(this, &QDialog::finished, this, [this] {
        // deleteLater keeps the object alive until the event loop gets to it. Clearing the pointer
        // now lets a new recorder open in the meantime, and the comparison keeps this one from
        // wiping the newer one's entry.
        if (OpenRecorder() == this)
            OpenRecorder() = nullptr;
        deleteLater();
    });
    OnInitDialog();
}

CMacroRecordDlg::~CMacroRecordDlg()
{
    StopLog();
    if (OpenRecorder() == this)
        OpenRecorder() = nullptr;
}

CMacroRecordDlg* CMacroRecordDlg::Open() { return OpenRecorder(); }

bool CMacroRecordDlg::Create()
{
    show();
    ReturnFocus();
    return true;
}

void CMacroRecordDlg::OnInitDialog()
{
    m_startStop->setEnabled(true);
    m_pauseResume->setEnabled(false);
    m_save->setEnabled(false);
    m_state = kIdle;
    m_writer.SetTargetPath(QString());
}

void CMacroRecordDlg::StopLog()
{
    // While paused the log is already stopped, and while idle a running recording would belong to
    // someone else, so neither may be touched.
    if (m_state == kRecording)
        CMacroLog::Instance().StopRecording();
}

void CMacroRecordDlg::ReturnFocus()
{
    if (!m_view)
        return;
    m_view->window()->activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
}

void CMacroRecordDlg::OnStartStop()
{
    const TCScopedMacroSuspend quiet;
    CMacroLog& log = CMacroLog::Instance();
    if (m_state == kIdle) {
        // A log recording for someone else is not taken over.
        if (!log.StartRecording())
            return;
        // Forgets the file of the previous recording; otherwise Save would overwrite it without
        // asking and OK would hand over the old script.
        m_writer.SetTargetPath(QString());
        m_startStop->setText(fw::LoadResourceString(kIdsStop));
        m_pauseResume->setEnabled(true);
        m_save->setEnabled(false);
        m_state = kRecording;
    } else if (m_state == kRecording) {
        log.StopRecording();
        m_startStop->setText(fw::LoadResourceString(kIdsRecord));
        m_pauseResume->setEnabled(false);
        m_save->setEnabled(LogHoldsActions());
        m_state = kIdle;
    }
    ReturnFocus();
}

void CMacroRecordDlg::OnPauseResume()
{
    const TCScopedMacroSuspend quiet;
    CMacroLog& log = CMacroLog::Instance();
    if (m_state == kRecording) {
        // Stopping keeps the actions in the log, and ResumeRecording adds to them where
        // StartRecording would begin afresh. Start/stop is disabled meanwhile, so a paused
        // recording must be resumed before it can be stopped with that button.
        log.StopRecording();
        m_startStop->setEnabled(false);
        m_pauseResume->setText(fw::LoadResourceString(kIdsResume));
        m_state = kPaused;
    } else if (m_state == kPaused) {
        if (!log.ResumeRecording())
            return;
        m_startStop->setEnabled(true);
        m_pauseResume->setText(fw::LoadResourceString(kIdsPause));
        m_state = kRecording;
    }
    ReturnFocus();
}

void CMacroRecordDlg::OnSave()
{
    const TCScopedMacroSuspend quiet;
    if (m_state != kIdle)
        return;
    if (m_writer.TargetPath().isEmpty()) {
        CFileDialogEx dialog(false, QStringLiteral("sbl"), QString(), kSaveFlags, QLatin1String(kScriptFilter), this);
        if (dialog.DoModal() != fw::IDOK)
            return;
        m_writer.SetTargetPath(dialog.GetPathName());
    }
    // The writer empties the target when it cannot create the file: the next Save asks again.
    if (!m_writer.WriteScript(CMacroLog::Instance()))
        return;
    if (MacroEditorLauncher())
        MacroEditorLauncher()(m_writer.TargetPath());
    ReturnFocus();
}

void CMacroRecordDlg::RunRecording()
{
    const TCScopedMacroSuspend quiet;
    CMacroLog& log = CMacroLog::Instance();
    // A saved file wins over the log and is not written again, so changes made in the editor
    // survive.
    if (const QString saved = m_writer.TargetPath(); !saved.isEmpty()) {
        // The saved file as it is now (the user may have edited it): an empty one is no macro.
        QFile file(saved);
        if (file.open(QIODevice::ReadOnly)) {
            const bool empty = file.size() == 0;
            file.close();
            if (empty)
                QFile::remove(saved);
            else
                LastScriptPath() = saved;
        }
    } else if (LogHoldsActions()) {
        const QString folder = MacroRecorderFolder();
        // An empty folder name means that no private folder could be made. The target then stays
        // empty and the warning below covers this case together with a failed write.
        m_writer.SetTargetPath(folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kTemporaryName)));
        if (!m_writer.TargetPath().isEmpty() && m_writer.WriteScript(log))
            LastScriptPath() = m_writer.TargetPath();
        else
            ShowResourceMessage(kIdsCannotWrite, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    }
    // StopLog looks at the state, so it must come before the state is reset. Once idle, the
    // destructor will not stop a recording that someone else starts before this window is deleted.
    StopLog();
    m_state = kIdle;
    log.Clear();
    QDialog::accept();
}

void CMacroRecordDlg::OnCancel()
{
    StopLog();
    m_state = kIdle;
    QDialog::reject();
}

void OpenMacroRecorder(CZelView& view)
{
    // The open recorder keeps the view it was created for, even when the command comes from
    // another one.
    if (CMacroRecordDlg* open = CMacroRecordDlg::Open()) {
        open->show();
        open->raise();
        return;
    }
    auto* dialog = new CMacroRecordDlg(&view, view.window());
    OpenRecorder() = dialog;
    dialog->Create();
}

// The folder is kept for the rest of the run, because the last macro may point into it, and
// QTemporaryDir deletes it with its contents at exit. Returns an empty string when it cannot be
// made.
QString MacroRecorderFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    // Made on first use and again when something removed it; QTemporaryDir makes it 0700.
    if (!folder || !folder->isValid() || !QDir(folder->path()).exists())
        folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? folder->path() : QString();
}

void InstallMacroRecorderDialog()
{
    MacroRecorderOpener() = [](CZelView& view) { OpenMacroRecorder(view); };
}
