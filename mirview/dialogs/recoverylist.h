// The recovery list on screen (template 833): the copies a run that ended unexpectedly left of
// one document, with their sizes and dates, newest first; OK opens the chosen one, Save As copies
// it elsewhere and keeps the list open. The column order is kept beside the program between runs.
// User-interface thread only.
#pragma once

#include "app/resizabledialog.h"

struct CRecoveryListDlg;
class QLabel;
class QPushButton;
namespace fw::ui {
class CSortListCtrl;
}

class CRecoveryListWindow : public CResizableDialog {
public:
    static constexpr int kListId = 1684;
    static constexpr int kStateTextId = 1683;
    static constexpr int kSaveAsId = 3;

    explicit CRecoveryListWindow(CRecoveryListDlg& record, QWidget* parent = nullptr);

    // The column-order file: "DRFHO.Dat" in the program's folder.
    static QString ColumnOrderPath();
    fw::ui::CSortListCtrl& List() { return *m_list; }

    void OnOK();
    void OnSaveAs();

protected:
    int OnInitDialog() override;
    void done(int result) override;

private:
    void OnItemChanged();
    int CompareItems(quintptr a, quintptr b) const;

    CRecoveryListDlg& m_record;
    fw::ui::CSortListCtrl* m_list = nullptr;
    QLabel* m_stateText = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_saveAs = nullptr;
};

// The cell texts: the path, the size grouped by threes, the local date and time.
QString RecoveryCellText(const CRecoveryListDlg& record, size_t copy, int column);
// The columns of a list of copies (this list's and the auto-save recovery's): count, titles and
// widths. Rows take the header's alignment when inserted, so any alignment goes between this and
// FillRecoveryList.
void SetUpRecoveryColumns(fw::ui::CSortListCtrl& list);
// One row per copy, in the record's order; item data is the copy's index plus one.
void FillRecoveryList(fw::ui::CSortListCtrl& list, const CRecoveryListDlg& record);
// The selected copy (the last one selected), or empty.
QString SelectedRecoveryPath(const fw::ui::CSortListCtrl& list, const CRecoveryListDlg& record);
// Registers the on-screen list with the dialog runner (start-up).
void RegisterRecoveryListDialog();
