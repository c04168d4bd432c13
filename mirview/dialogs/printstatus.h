// CPrintStatusDlg: the modeless window a print job shows while it runs: the job name (control
// 201), the page being printed (203), a progress bar and Cancel, which sets the job's cancel flag.
// One per job; the job creates and destroys it. User-interface thread only.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QWidget;

class CPrintStatusDlg : public QDialog {
public:
    static constexpr int kTemplate = 594;
    static constexpr int kDocumentName = 201;
    static constexpr int kPageText = 203;

    explicit CPrintStatusDlg(QWidget* parent);
    ~CPrintStatusDlg() override;

    void SetDocumentName(const QString& name);
    void SetPageText(const QString& text);
    QString DocumentName() const;
    QString PageText() const;
    // PBM_SETRANGE and PBM_SETPOS.
    void SetRange(int low, int high);
    void SetPos(int pos);
    int Pos() const;
    int RangeMax() const;

    // Cancel while printing: the job stops at its next page.
    void OnCancel();

protected:
    void reject() override { OnCancel(); }

private:
    QLabel* m_name = nullptr;
    QLabel* m_page = nullptr;
    QProgressBar* m_bar = nullptr;
};
