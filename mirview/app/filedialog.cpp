#include "app/filedialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include "framework/profile.h"
#include "app/appservices.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

// The profile keeps no "/" in a section name; the open/save section is named with a "-".
constexpr char kFolderSection[] = "Initial Document Open-Save Directory";

// The open dialog's "open as a copy" box.
constexpr unsigned kOpenCopyText = 22265;

int RunScreenDialog(TCFileDialogRecord& r)
{
    // Without a display nobody could answer: the dialog is cancelled at once.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QFileDialog dialog(r.parent, r.title, r.folder, r.filter);
    dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(r.open ? (r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                              : QFileDialog::AnyFile);
    if (!r.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(r.defaultExtension);
    if (!r.initialName.isEmpty())
        dialog.selectFile(r.initialName);
    const QStringList filters = r.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (r.filterIndex >= 0 && r.filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(r.filterIndex));
    QCheckBox* copy = nullptr;
    if (r.offerCopy) {
        // The platform's own dialog takes no extra control; Qt's dialog has a grid to add it to.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            copy = new QCheckBox(fw::LoadResourceString(kOpenCopyText), &dialog);
            copy->setChecked(r.copyOption);
            grid->addWidget(copy, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return fw::IDCANCEL;
    if (copy)
        r.copyOption = copy->isChecked();
    r.files = dialog.selectedFiles();
    r.filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    return r.files.isEmpty() ? fw::IDCANCEL : fw::IDOK;
}

} // namespace

CFileDialogEx::CFileDialogEx(bool open, const QString& defaultExtension, const QString& initialName, unsigned flags,
                             const QString& filter, QWidget* parent)
    : m_flags(flags)
{
    m_record.parent = parent;
    m_record.open = open;
    m_record.multiple = open && (flags & OFN_ALLOWMULTISELECT);
    m_record.defaultExtension = defaultExtension;
    m_record.initialName = initialName;
    m_record.filter = QtFilter(filter);
}

int CFileDialogEx::DoModal()
{
    m_record.files.clear();
    const int result = fw::ui::RunDialog(kTemplateId, m_record);
    if (result != fw::IDOK)
        m_record.files.clear();
    // A chosen name that must exist but does not counts as cancelled.
    if (m_record.open && (m_flags & OFN_FILEMUSTEXIST))
        for (const QString& f : m_record.files)
            if (!QFileInfo::exists(f))
                return fw::IDCANCEL;
    return result == fw::IDOK && !m_record.files.isEmpty() ? fw::IDOK : fw::IDCANCEL;
}

QString CFileDialogEx::QtFilter(const QString& resourceFilter)
{
    QStringList parts = resourceFilter.split(QRegularExpression(QStringLiteral("[\\n|]")), Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << (parts.at(i).contains(QLatin1Char('(')) ? parts.at(i) : parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')'));
    return out.join(QStringLiteral(";;"));
}

void CFileDialogEx::RegisterScreenDialog()
{
    fw::ui::RegisterDialog<TCFileDialogRecord>(kTemplateId, RunScreenDialog);
}

QStringList PromptFileNames(int mode, const QString& title, QWidget* parent, bool* copyOption)
{
    const bool open = !(mode & (8 | 256 | 32));
    const QString value = open ? QStringLiteral("Open Directory") : QStringLiteral("Save Directory");
    // The documents filter first in save modes; all files and documents when opening.
    QString filter = fw::LoadResourceString(9408);
    if (open)
        filter = fw::LoadResourceString(9408) + QStringLiteral("\nAll Files (*)\n*");
    CFileDialogEx dialog(open, QStringLiteral("mrt"), QString(),
                         open ? CFileDialogEx::OFN_ALLOWMULTISELECT | CFileDialogEx::OFN_FILEMUSTEXIST : 0, filter,
                         parent);
    const int captionId = mode == 2 ? 9422 : mode == 4 ? 9421 : (mode == 8 || mode == 256) ? 9423 : mode == 32 ? 9424
                        : mode == 64 ? 9426 : mode == 128 ? 9427 : 9420;
    dialog.Record().title = title.isEmpty() ? fw::LoadResourceString(captionId) : title;
    dialog.Record().folder = fw::GetProfileString(QString::fromLatin1(kFolderSection), value);
    dialog.Record().offerCopy = mode == 4;
    if (dialog.DoModal() != fw::IDOK)
        return {};
    if (copyOption)
        *copyOption = dialog.Record().offerCopy && dialog.Record().copyOption;
    const QStringList files = dialog.GetFileNames();
    fw::WriteProfileString(QString::fromLatin1(kFolderSection), value, QFileInfo(files.first()).absolutePath());
    return files;
}
