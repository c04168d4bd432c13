/*
 * Gathers the auto-saved copies into a record, runs it through the dialog runner and opens the
 * copy the user picks. CreateAutoSaveRecoveryDialog must fill in copies, parent and opener before
 * the run, because the window takes its own copy of the record. The registered handler returns
 * IDOK as soon as the window is shown; opening then happens later, in OnOK. A scripted answer
 * shows no window and leaves a chosen path, which is opened right after the run.
 */
#include "dialogs/autosaverecovery.h"

#include <QDir>
#include <QPushButton>

#include "app/appservices.h"
#include "dialogs/recoverylist.h"
#include "docfile/autosave.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "framework/ui/sortlistctrl.h"
#include "view/zelview.h"

void CAutoSaveRecoveryDlg::CollectCopies(const QString& folder)
{
    // An empty path would make QDir list the current directory.
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.sav")}, QDir::Files, QDir::Time);
    for (const QFileInfo& f : files)
        m_copies.AddFile(f.absoluteFilePath());
}

CAutoSaveRecoveryWindow::CAutoSaveRecoveryWindow(const CAutoSaveRecoveryDlg& record, QWidget* parent)
    : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(CAutoSaveRecoveryDlg::kTemplateId));
    setWindowTitle(fw::ProgramCaption());
    resize(520, 300);
    m_list = new fw::ui::CSortListCtrl(this);
    m_list->setObjectName(QString::number(CAutoSaveRecoveryDlg::kListId));
    m_list->setGeometry(12, 12, 496, 236);
    SetUpRecoveryColumns(*m_list);
    // The folder listing is already newest first.
    FillRecoveryList(*m_list, m_record.m_copies);
    m_ok = new QPushButton(fw::LoadResourceString(16629), this);
    m_ok->setObjectName(QString::number(fw::IDOK));
    m_ok->setGeometry(300, 260, 100, 28);
    m_ok->setEnabled(false);
    auto* cancel = new QPushButton(fw::LoadResourceString(22099), this);
    cancel->setObjectName(QString::number(fw::IDCANCEL));
    cancel->setGeometry(408, 260, 100, 28);
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { m_ok->setEnabled(!SelectedRecoveryPath(*m_list, m_record.m_copies).isEmpty()); });
    // A double click bypasses the OK button and its enabled state, which is why OnOK checks the
    // selection itself.
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CAutoSaveRecoveryWindow::OnOK()
{
    const QString path = SelectedRecoveryPath(*m_list, m_record.m_copies);
    if (path.isEmpty())
        return;
    // A copy that does not open leaves the list up, to choose another.
    if (m_record.m_open && !m_record.m_open(path))
        return;
    accept();
}

QWidget* CreateAutoSaveRecoveryDialog(CZelView& view)
{
    CAutoSaveRecoveryDlg record;
    record.CollectCopies(AutoSaveFolder());
    record.m_parent = &view;
    record.m_open = [](const QString& copy) { return OpenCopyAsUntitled(copy, copy) != nullptr; };
    if (fw::ui::RunDialog(CAutoSaveRecoveryDlg::kTemplateId, record) != fw::IDOK)
        return nullptr;
    // Without a window nobody else will open the choice; with one, OnOK does it.
    if (!record.m_window && !record.m_chosenPath.isEmpty())
        record.m_open(record.m_chosenPath);
    return record.m_window;
}

void RegisterAutoSaveRecoveryDialog()
{
    fw::ui::RegisterDialog<CAutoSaveRecoveryDlg>(CAutoSaveRecoveryDlg::kTemplateId, [](CAutoSaveRecoveryDlg& record) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        auto* window = new CAutoSaveRecoveryWindow(record, record.m_parent);
        // Accepting, rejecting or closing deletes the window, so the pointer put in the record and
        // returned to the caller is valid only until then.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setModal(false);
        window->show();
        record.m_window = window;
        return int(fw::IDOK);
    });
}
