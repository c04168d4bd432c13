// The macro recorder (template 9970): a small modeless window the user keeps open beside the
// document. Its buttons start and stop the program's macro log, pause and resume it, and save
// the recording as a script file opened in the text editor; OK hands the recording over as the
// last macro (command 4630 runs it), writing it to a private folder of the session when it was not
// saved. At most one is open; it deletes itself when it ends. The log records only while the
// recorder is in its recording state: closing the recorder stops it. User-interface thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "automation/macros/macroscript.h"

class CZelView;
class QPushButton;

class CMacroRecordDlg : public QDialog {
public:
    static constexpr int kTemplateId = 9970;
    enum Id { kStartStopId = 9971, kPauseResumeId = 9972, kSaveId = 9973 };
    enum State { kIdle = 1, kRecording = 2, kPaused = 3 };
    // The name OK writes an unsaved recording under.
    static constexpr char kTemporaryName[] = "_Macro.SBL";

    // view: the document view typing goes back to (may be null).
    explicit CMacroRecordDlg(CZelView* view, QWidget* parent = nullptr);
    ~CMacroRecordDlg() override;

    // Shows the window without taking the keyboard from the document; true.
    bool Create();

    int GetState() const { return m_state; }
    // The script file of the current recording; empty until one is saved or written.
    const QString& TargetPath() const { return m_writer.TargetPath(); }

    void OnStartStop();
    void OnPauseResume();
    void OnSave();
    // OK: the saved or written script becomes the last macro; the log is cleared.
    void RunRecording();
    void OnCancel();

    // The open recorder, null when none.
    static CMacroRecordDlg* Open();

protected:
    void accept() override { RunRecording(); }
    void reject() override { OnCancel(); }

private:
    void OnInitDialog();
    // The log stops recording when the recorder goes, so nothing is recorded without it.
    void StopLog();
    void ReturnFocus();

    QPointer<CZelView> m_view;
    int m_state = kIdle;
    CMacroScriptWriter m_writer;
    QPushButton* m_startStop = nullptr;
    QPushButton* m_pauseResume = nullptr;
    QPushButton* m_save = nullptr;
};

// Command 4628: opens the recorder for the view, or brings the open one to the front.
void OpenMacroRecorder(CZelView& view);

// The private folder (0700) of this session where OK writes an unsaved recording; empty when it
// cannot be made.
QString MacroRecorderFolder();

// Fills MacroRecorderOpener() (start-up).
void InstallMacroRecorderDialog();
