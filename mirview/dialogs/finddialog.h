// CFindReplaceDlg: the modeless Find window in front of the program's find engine. The engine
// owns the text, its history, the options and the search; the window shows and edits them and
// runs one search per press of Find Next. At most one exists: the engine keeps its pointer while
// it is open. The replace controls are there and stay disabled. User-interface thread only.
#pragma once

#include <QDialog>

class CZelView;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TCFindReplace;

class CFindReplaceDlg : public QDialog {
public:
    static constexpr int kTemplate = 369;
    static constexpr int kSearchCombo = 1025;
    static constexpr int kFindNext = 109;
    static constexpr int kMatchCase = 102;
    static constexpr int kWholeWords = 103;
    static constexpr int kUp = 106;
    static constexpr int kDown = 107;
    static constexpr int kAll = 108;
    static constexpr int kNotFoundMessage = 20992;
    static constexpr int kEditLimit = 50;
    // The replace controls, kept disabled.
    static constexpr int kReplaceControls[] = {105, 110, 111, 112, 113, 114, 117, 118, 1026};

    CFindReplaceDlg(CZelView* view, TCFindReplace* engine);
    ~CFindReplaceDlg() override;

    void FillHistory();
    void UpdateControls();
    void ReadControls();
    void OnFindNext();
    CZelView* View() const { return m_view; }
    // Lets go of the engine (the window is closing, or the engine goes first).
    void Detach();
    // Moves the window off a screen rectangle (the found text), below it or, without room there,
    // above it; nothing when they do not meet.
    void MoveClearOf(const QRect& area);

protected:
    void reject() override;
    // The program's edit-change message: the controls are read and brought up to date.
    bool event(QEvent* e) override;

private:
    CZelView* m_view = nullptr;
    TCFindReplace* m_engine = nullptr;
    QString m_searchText;
    QComboBox* m_combo = nullptr;
    QPushButton* m_findNext = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_words = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QRadioButton* m_all = nullptr;
};

// The program-wide event that edit controls of the program send when their text changed
// ("MagicEditUpdate"); registered once per process.
int EditUpdateEventType();

// Closes the engine's open dialog, else opens one for the view (the view's command 4101).
void ToggleFindDialog(CZelView* view, TCFindReplace& engine);
// The view's Find command: takes a short selection as the text and toggles the dialog.
void RunFindCommand(CZelView* view);
