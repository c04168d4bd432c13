/*
 * Builds the window for the default-program question from a CDefaultProgramDlg record and sends
 * the user's actions back to it. Choosing a row calls the record's OnSelChange, after which the
 * window shows the text and the Yes state the record now holds. Yes and No pass on the check box
 * and call the record's own handlers before the dialog closes. The window keeps only a reference,
 * so the record must live at least as long as the window.
 */
#include "dialogs/defaultprogram.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/shellregistration.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

// The list's caption, the check box and the two answers.
constexpr unsigned kListCaption = 22322, kDoNotAsk = 22286, kYes = 22287, kNo = 22288;

} // namespace

CDefaultProgramWindow::CDefaultProgramWindow(CDefaultProgramDlg& record, QWidget* parent)
    : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(CDefaultProgramDlg::kTemplateId));
    setWindowTitle(record.m_title);
    auto* layout = new QVBoxLayout(this);
    m_stateText = new QLabel(record.m_stateText, this);
    m_stateText->setObjectName(QString::number(kStateTextId));
    m_stateText->setWordWrap(true);
    auto* listCaption = new QLabel(fw::LoadResourceString(kListCaption), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->addItems(record.m_names);
    listCaption->setBuddy(m_list);
    m_check = new QCheckBox(fw::LoadResourceString(kDoNotAsk), this);
    m_check->setObjectName(QString::number(kCheckId));
    m_check->setChecked(record.m_checked);
    // A hidden box still holds the record's value, so OnYes and OnNo hand m_checked back
    // unchanged.
    m_check->setVisible(record.m_ask != 0);
    auto* buttons = new QHBoxLayout;
    m_yes = new QPushButton(fw::LoadResourceString(kYes), this);
    m_yes->setObjectName(QString::number(kYesId));
    auto* no = new QPushButton(fw::LoadResourceString(kNo), this);
    no->setObjectName(QString::number(kNoId));
    buttons->addStretch();
    buttons->addWidget(m_yes);
    buttons->addWidget(no);
    layout->addWidget(m_stateText);
    layout->addWidget(listCaption);
    layout->addWidget(m_list);
    layout->addWidget(m_check);
    layout->addLayout(buttons);

    // The current default is preselected without counting as a choice.
    if (record.m_selected >= 0 && record.m_selected < m_list->count()) {
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(record.m_selected);
    }
    m_yes->setEnabled(record.m_yesEnabled);
    QObject::connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    // A double click counts as Yes only while that button is enabled, so it cannot get round the
    // record's m_yesEnabled.
    QObject::connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_yes->isEnabled())
            OnYes();
    });
    QObject::connect(m_yes, &QPushButton::clicked, this, [this] { OnYes(); });
    QObject::connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
}

void CDefaultProgramWindow::OnSelChange()
{
    const int row = m_list->currentRow();
    // Row -1 means that no program is current, and the record is not asked about that.
    if (row < 0)
        return;
    m_record.OnSelChange(row);
    m_stateText->setText(m_record.m_stateText);
    m_yes->setEnabled(m_record.m_yesEnabled);
}

void CDefaultProgramWindow::OnYes()
{
    // The check box state goes into the record before its handler runs, so that the handler sees
    // the user's answer.
    m_record.m_checked = m_check->isChecked();
    m_record.OnYes();
    accept();
}

void CDefaultProgramWindow::OnNo()
{
    m_record.m_checked = m_check->isChecked();
    m_record.OnNo();
    reject();
}

void RegisterDefaultProgramDialog()
{
    fw::ui::RegisterDialog<CDefaultProgramDlg>(CDefaultProgramDlg::kTemplateId, [](CDefaultProgramDlg& record) {
        // With no screen the question ends as cancelled at once, and neither OnYes nor OnNo of the
        // record runs.
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        CDefaultProgramWindow window(record);
        return window.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
