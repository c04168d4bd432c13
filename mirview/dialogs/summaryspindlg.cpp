/*
 * Takes a summary percentage, hands it to the summary page and leads back to that page. Key
 * presses of the child widgets pass through the event filter first, so Enter starts a run just as
 * the start button does, through OnCommand1561. The page is reached through the shared pointer of
 * SummaryPageLink, which is tested for null before each use because the page may not exist.
 */
#include "dialogs/summaryspindlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/prompt.h"
#include "framework/strings.h"

CAutoSummaryPageLink*& SummaryPageLink()
{
    static CAutoSummaryPageLink* page = nullptr;
    return page;
}

void TCSummarySpin::stepBy(int steps)
{
    // The four extra steps are set first and the base class adds the last one: from 20, stepBy(1)
    // sets 24 and ends at 25. In another window the control steps by one.
    if (auto* dialog = dynamic_cast<CSummarySpinDlg*>(window()))
        setValue(dialog->OnDeltaPos(steps));
    QSpinBox::stepBy(steps);
}

CSummarySpinDlg::CSummarySpinDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kPercentEdit));
    m_edit->setMaxLength(256);
    m_spin = new TCSummarySpin(this);
    m_spin->setObjectName(QString::number(kSpin));
    m_spin->setRange(-1, 100);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(kProgress));
    auto* start = new QPushButton(this);
    start->setObjectName(QString::number(kStartCommand));
    auto* back = new QPushButton(this);
    back->setObjectName(QString::number(kBackCommand));
    auto* leftAlone = new QPushButton(this);
    leftAlone->setObjectName(QString::number(kEnterLeftAlone));
    m_enterLeftAlone = leftAlone;
    for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_spin), static_cast<QWidget*>(m_progress),
                       static_cast<QWidget*>(start), static_cast<QWidget*>(back), m_enterLeftAlone})
        layout->addWidget(w);
    connect(start, &QPushButton::clicked, this, &CSummarySpinDlg::OnCommand1561);
    connect(back, &QPushButton::clicked, this, &CSummarySpinDlg::OnCommand1563);
    // Must come after the controls are made, since findChildren sees only those that exist by
    // then.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool CSummarySpinDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateMessage(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool CSummarySpinDlg::PreTranslateMessage(QObject* target, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || target == m_enterLeftAlone)
        return false;
    OnCommand1561();
    return true;
}

void CSummarySpinDlg::OnCommand1561()
{
    bool ok = false;
    // The flag tells a typed 0 from text that is no number, for which toInt also returns 0.
    const int percent = m_edit->text().left(256).trimmed().toInt(&ok);
    if (!ok || percent < -1 || percent > 100) {
        AppMessageBox(fw::LoadResourceString(kOutOfRangeMessage), fw::MB_OK);
        return;
    }
    if (CAutoSummaryPageLink* page = SummaryPageLink())
        page->OnMakeSummary(percent);
    m_progress->setValue(0);
}

void CSummarySpinDlg::OnCommand1563()
{
    if (CAutoSummaryPageLink* page = SummaryPageLink()) {
        page->SetPercentText(m_edit->text());
        page->ShowPage();
    }
    hide();
}

int CSummarySpinDlg::OnDeltaPos(int delta)
{
    // From a value between -1 and 100 the result lies between -5 and 104; the 16-bit cast leaves
    // that unchanged and setValue clamps it to the range.
    const int position = m_spin->value() + (delta == 1 ? 4 : -4);
    return int(int16_t(position));
}

void CSummarySpinDlg::CloseSummaryPage()
{
    if (CAutoSummaryPageLink* page = SummaryPageLink())
        page->OnCancel();
}

// QDialog::reject is not called, so this alone does not hide the dialog; what happens next is up
// to the page.
void CSummarySpinDlg::reject() { CloseSummaryPage(); }
