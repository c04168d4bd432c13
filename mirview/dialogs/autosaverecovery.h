// The auto-save recovery dialog (template 718), opened from a view: the copies the auto-save
// timer keeps in the auto-save folder, newest first, with their sizes and times; OK opens the
// chosen one as a new untitled document named after it (the copy itself stays). It is modeless:
// the view goes on while it is shown. User-interface thread only.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

#include "app/recovery.h"

class CZelView;
class QPushButton;
namespace fw::ui {
class CSortListCtrl;
}

// The dialog's record: the copies found and the one chosen. Run through the dialog runner, the
// registered dialog shows the window and answers IDOK with m_window set.
struct CAutoSaveRecoveryDlg {
    static constexpr int kTemplateId = 718;
    static constexpr int kListId = 1684;

    CRecoveryListDlg m_copies;
    QString m_chosenPath;
    QWidget* m_parent = nullptr;
    QWidget* m_window = nullptr;
    // Opens a chosen copy (OpenCopyAsUntitled unless a caller replaces it).
    std::function<bool(const QString&)> m_open;

    // Every auto-saved copy ("*.sav") of the folder.
    void CollectCopies(const QString& folder);
};

class CAutoSaveRecoveryWindow : public QDialog {
public:
    explicit CAutoSaveRecoveryWindow(const CAutoSaveRecoveryDlg& record, QWidget* parent = nullptr);

    fw::ui::CSortListCtrl& List() { return *m_list; }
    // Opens the selected copy and closes; nothing without a selection.
    void OnOK();

private:
    CAutoSaveRecoveryDlg m_record;
    fw::ui::CSortListCtrl* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};

// Fills the record from the auto-save folder and runs template 718 for the view: the shown
// window, or null (no screen, or a scripted answer, whose chosen copy is opened at once).
QWidget* CreateAutoSaveRecoveryDialog(CZelView& view);
// Registers the modeless window with the dialog runner (start-up).
void RegisterAutoSaveRecoveryDialog();
