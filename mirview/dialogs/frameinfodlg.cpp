/*
 * Shows a frame's name and two switches in a modal dialog and returns the user's answer in the
 * same record. DoModal goes through the dialog runner, which finds the function registered for the
 * template id, so registration must come before the first call. The record is changed only after
 * OK.
 */
#include "dialogs/frameinfodlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr unsigned kNameLabel = 24402;
constexpr unsigned kProtectLabel = 24403;
constexpr unsigned kOptionLabel = 24404;

int ShowFrameInfoDialog(CFrameInfoDlg& values)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(CFrameInfoDlg::kTemplateId));
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    // The name is cut to the limit before it is shown, so OK on a longer one returns its first 20
    // characters even if nothing was typed.
    auto* name = new QLineEdit(values.m_name.left(CFrameInfoDlg::kNameLimit), &dialog);
    // The controls carry their ids as object names, by which they can be found from outside.
    name->setObjectName(QString::number(CFrameInfoDlg::kNameEdit));
    name->setMaxLength(CFrameInfoDlg::kNameLimit);
    form->addRow(fw::LoadResourceString(kNameLabel), name);
    layout->addLayout(form);
    auto* protect = new QCheckBox(fw::LoadResourceString(kProtectLabel), &dialog);
    protect->setObjectName(QString::number(CFrameInfoDlg::kProtectCheck));
    protect->setChecked(values.m_protect);
    layout->addWidget(protect);
    auto* option = new QCheckBox(fw::LoadResourceString(kOptionLabel), &dialog);
    option->setObjectName(QString::number(CFrameInfoDlg::kOptionCheck));
    option->setChecked(values.m_option);
    layout->addWidget(option);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return fw::IDCANCEL;
    // Reached only after OK; the cancel path above returns with the record untouched.
    values.m_name = name->text();
    values.m_protect = protect->isChecked();
    values.m_option = option->isChecked();
    return fw::IDOK;
}

} // namespace

int CFrameInfoDlg::DoModal() { return fw::ui::RunDialog<CFrameInfoDlg>(kTemplateId, *this); }

void RegisterFrameInfoDialog()
{
    fw::ui::RegisterDialog<CFrameInfoDlg>(CFrameInfoDlg::kTemplateId, ShowFrameInfoDialog);
}
