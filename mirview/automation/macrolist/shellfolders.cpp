/*
 * Lets the user walk the file system with a combo of ancestor folders and a flat list of
 * subfolders and script files. The two widgets do not know each other: the combo reports a choice
 * through onFolderChanged, and the owner is expected to refill the list. Both keep full paths in
 * item data roles, so the visible text is only a label. Current folders are stored absolute and
 * cleaned, so they can be compared as text.
 */
#include "automation/macrolist/shellfolders.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include "pathstore.h"

namespace {

// Entries of the drop-down list step in by their depth; the closed combo shows the name alone.
class FolderEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int depth = index.data(CShellFolderCombo::kDepthRole).toInt();
        option->rect.adjust(depth * CShellFolderCombo::kIndentPerLevel, 0, 0, 0);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(CShellFolderCombo::kEntryHeight);
        // The width grows by the same indent that initStyleOption applies, so deep entries are not
        // cut off: depth 3 adds 24 pixels.
        s.rwidth() += index.data(CShellFolderCombo::kDepthRole).toInt() * CShellFolderCombo::kIndentPerLevel;
        return s;
    }
};

} // namespace

QString StartScriptFolder()
{
    for (const QString& folder : {TRegGetScriptPath(1), TRegGetSysScriptPath(1)})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return QDir::homePath();
}

CShellFolderCombo::CShellFolderCombo(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new FolderEntryDelegate(this));
    connect(this, &QComboBox::activated, this, &CShellFolderCombo::OnActivated);
}

// For /srv/macros the rows are "/" at depth 0, "srv" at 1 and "macros" at 2, so a row's index
// equals its depth. Whether the folder exists is not checked. onFolderChanged is not called from
// here; a caller that also shows the files must fill the list itself.
void CShellFolderCombo::SetCurrentFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QSignalBlocker block(this);
    clear();
    QFileIconProvider icons;
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    addItem(icons.icon(QFileInfo(path)), path);
    setItemData(0, 0, kDepthRole);
    setItemData(0, path, kPathRole);
    for (int i = 0; i < parts.size(); ++i) {
        // The root already ends in a slash; joining it like the others would give "//srv".
        path = path == QLatin1String("/") ? path + parts[i] : path + QLatin1Char('/') + parts[i];
        addItem(icons.icon(QFileInfo(path)), parts[i]);
        setItemData(count() - 1, i + 1, kDepthRole);
        setItemData(count() - 1, path, kPathRole);
    }
    setCurrentIndex(count() - 1);
    m_current = path;
}

// Rows are removed from the end so that the indexes still to be visited stay valid: choosing row 1
// of four removes row 3, then row 2. m_current is set before the callback, which may therefore
// read CurrentFolder(). Choosing the folder that is already current still calls it.
void CShellFolderCombo::OnActivated(int index)
{
    if (index < 0)
        return;
    const int depth = EntryDepth(index);
    const QSignalBlocker block(this);
    // The chain below the chosen folder goes; the chosen one is the new end of it.
    for (int i = count() - 1; i > index; --i)
        if (EntryDepth(i) > depth)
            removeItem(i);
    setCurrentIndex(index);
    m_current = itemData(index, kPathRole).toString();
    if (onFolderChanged)
        onFolderChanged(m_current);
}

CShellFileList::CShellFileList(QWidget* parent) : QListView(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setViewMode(QListView::ListMode);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// A path that is not a folder returns false before anything is touched, so the previous listing
// and CurrentFolder() stay.
bool CShellFileList::Fill(const QString& folder, const QString& extension)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    clearSelection();
    m_model->clear();
    QFileIconProvider icons;
    const QDir dir(m_folder);
    auto add = [&](const QFileInfo& entry, bool isFolder) {
        auto* item = new QStandardItem(icons.icon(entry), entry.fileName());
        item->setData(QDir::cleanPath(entry.absoluteFilePath()), kPathRole);
        item->setData(isFolder, kFolderRole);
        item->setEditable(false);
        m_model->appendRow(item);
    };
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, order))
        add(sub, true);
    // Name filters of QDir match in any case unless told otherwise.
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.") + extension}, QDir::Files, order))
        add(file, false);
    return true;
}

QString CShellFileList::PathOf(const QModelIndex& index) const
{
    return index.isValid() ? index.data(kPathRole).toString() : QString();
}

bool CShellFileList::IsFolder(const QModelIndex& index) const { return index.isValid() && index.data(kFolderRole).toBool(); }

// A selected subfolder counts as no selection and gives an empty string.
QString CShellFileList::SelectedFile() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    for (const QModelIndex& i : rows)
        if (!IsFolder(i))
            return PathOf(i);
    return QString();
}
