// The folder combo and the script file list of the macro list dialog. The combo shows the chain
// of folders from the root down to the current folder, each entry indented 8 pixels per level;
// the list shows the current folder's subfolders and then its files of one extension (any case),
// each group by name. The list is read at once (not in the background), so a file just written
// shows on the next fill. Both start in the user's script folder, else the shared one.
#pragma once

#include <functional>

#include <QComboBox>
#include <QListView>
#include <QString>

class QStandardItemModel;

// The folder where the macro dialogs start: the user's script folder, the shared one when the
// user's does not exist, the home folder when neither does.
QString StartScriptFolder();

class CShellFolderCombo : public QComboBox {
public:
    static constexpr int kDepthRole = Qt::UserRole + 1, kPathRole = Qt::UserRole + 2;
    static constexpr int kIndentPerLevel = 8, kEntryHeight = 18;

    explicit CShellFolderCombo(QWidget* parent = nullptr);
    // Fills the chain from the root down to the folder and selects its entry.
    void SetCurrentFolder(const QString& folder);
    QString CurrentFolder() const { return m_current; }
    int EntryDepth(int index) const { return itemData(index, kDepthRole).toInt(); }

    // The user chose a folder of the chain.
    std::function<void(const QString& folder)> onFolderChanged;

private:
    void OnActivated(int index);
    QString m_current;
};

class CShellFileList : public QListView {
public:
    static constexpr int kPathRole = Qt::UserRole + 1, kFolderRole = Qt::UserRole + 2;

    explicit CShellFileList(QWidget* parent = nullptr);
    // Shows the folder's subfolders and its files with the extension (no dot, any case).
    bool Fill(const QString& folder, const QString& extension);
    QString CurrentFolder() const { return m_folder; }
    // The item's path and whether it is a folder.
    QString PathOf(const QModelIndex& index) const;
    bool IsFolder(const QModelIndex& index) const;
    // The selected file (not folder); empty when none.
    QString SelectedFile() const;

private:
    QStandardItemModel* m_model;
    QString m_folder;
};
