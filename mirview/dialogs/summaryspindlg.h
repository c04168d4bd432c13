// The child dialog of the automatic-summary page: the summary percentage, typed or stepped, and
// the start of a summary run. The page itself is reached through the link it keeps while it
// exists (null before). User-interface thread only.
#pragma once

#include <QDialog>
#include <QSpinBox>

class QLineEdit;
class QProgressBar;

// What this dialog needs of the summary page.
class CAutoSummaryPageLink {
public:
    virtual ~CAutoSummaryPageLink() = default;
    virtual void OnMakeSummary(int percent) = 0;
    virtual void SetPercentText(const QString& text) = 0;
    virtual void ShowPage() = 0;
    virtual void OnCancel() = 0;
};

// The page's link to itself, set while a summary page exists.
CAutoSummaryPageLink*& SummaryPageLink();

// The up-down control of the percentage: each step moves five (four here, one by the control).
class TCSummarySpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override;
};

class CSummarySpinDlg : public QDialog {
public:
    static constexpr int kTemplateId = 716;
    static constexpr int kPercentEdit = 1556;
    static constexpr int kProgress = 1001;
    static constexpr int kSpin = 1564;
    static constexpr int kEnterLeftAlone = 1559;
    static constexpr int kStartCommand = 1561;
    static constexpr int kBackCommand = 1563;
    static constexpr unsigned kOutOfRangeMessage = 21508;

    explicit CSummarySpinDlg(QWidget* parent = nullptr);

    // Enter outside control 1559 starts the summary and is consumed; true when consumed.
    bool PreTranslateMessage(QObject* target, QEvent* event);
    // Starts the summary with the typed percentage, -1 to 100; another value is refused.
    void OnCommand1561();
    // Back to the page with the typed percentage.
    void OnCommand1563();
    // The extra step of the up-down control: the new position.
    int OnDeltaPos(int delta);
    void CloseSummaryPage();
    // Cancel (Escape) goes to the page.
    void reject() override;

    QLineEdit* PercentEdit() const { return m_edit; }
    QProgressBar* Progress() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    QProgressBar* m_progress;
    TCSummarySpin* m_spin;
    QWidget* m_enterLeftAlone;
};
