#include "app/filedialog.h"

#include <span>

#include <QCheckBox>
#include <QDir>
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

namespace {

// The types the dialog offers by mode, each with its filter string: open modes list the
// documents and every file; the save modes only the types this program writes.
struct FileTypeEntry {
    int type;
    unsigned filterString; // 0: every file
};
constexpr FileTypeEntry kOpenTypes[] = {{0, 9408}, {26, 0}};
constexpr FileTypeEntry kSaveTypes[] = {{0, 9408}, {28, 9409}, {4, 9410}, {11, 9419}};
constexpr FileTypeEntry kLabelSaveTypes[] = {{12, 9425}, {0, 9408}};

} // namespace

QStringList PromptFileNames(int mode, const QString& title, QWidget* parent, bool* copyOption, const QString& name,
                            int* type)
{
    const bool open = !(mode & (8 | 256 | 32));
    const std::span<const FileTypeEntry> types = open ? std::span<const FileTypeEntry>(kOpenTypes)
                                                 : (mode & 32) ? std::span<const FileTypeEntry>(kLabelSaveTypes)
                                                               : std::span<const FileTypeEntry>(kSaveTypes);
    const QString value = open ? QStringLiteral("Open Directory") : QStringLiteral("Save Directory");
    QString filter;
    for (const FileTypeEntry& t : types)
        filter += t.filterString ? fw::LoadResourceString(t.filterString) : QStringLiteral("\nAll Files (*)\n*");
    const QString folder = fw::GetProfileString(QString::fromLatin1(kFolderSection), value);
    // A bare name goes into the folder last used; a path opens where it lies.
    QString initial = name;
    if (!initial.isEmpty() && !initial.contains(QLatin1Char('/')) && !folder.isEmpty())
        initial = QDir(folder).filePath(initial);
    CFileDialogEx dialog(open, QStringLiteral("mrt"), initial,
                         open ? CFileDialogEx::OFN_ALLOWMULTISELECT | CFileDialogEx::OFN_FILEMUSTEXIST : 0, filter,
                         parent);
    const int captionId = mode == 2 ? 9422 : mode == 4 ? 9421 : (mode == 8 || mode == 256) ? 9423 : mode == 32 ? 9424
                        : mode == 64 ? 9426 : mode == 128 ? 9427 : 9420;
    dialog.Record().title = title.isEmpty() ? fw::LoadResourceString(captionId) : title;
    dialog.Record().folder = folder;
    dialog.Record().offerCopy = mode == 2 || mode == 4;
    // Mode 2 starts with the copy box set; mode 4 as the caller's choice holds it.
    dialog.Record().copyOption = mode == 2 || (copyOption && *copyOption);
    dialog.Record().filterIndex = 0;
    for (size_t i = 0; type && i < types.size(); ++i)
        if (types[i].type == *type)
            dialog.Record().filterIndex = int(i);
    if (dialog.DoModal() != fw::IDOK)
        return {};
    if (copyOption)
        *copyOption = dialog.Record().offerCopy && dialog.Record().copyOption;
    if (type) {
        const int chosen = dialog.Record().filterIndex;
        *type = types[chosen >= 0 && size_t(chosen) < types.size() ? size_t(chosen) : 0].type;
    }
    const QStringList files = dialog.GetFileNames();
    fw::WriteProfileString(QString::fromLatin1(kFolderSection), value, QFileInfo(files.first()).absolutePath());
    return files;
}
