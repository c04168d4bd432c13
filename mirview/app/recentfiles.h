// The recent-file list of the application: the paths of the documents opened last, newest
// first, kept in the profile ("Recent File List", "File1" …) and drawn into the File menu under
// commands 57616 to 57631. User-interface thread only.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QMenu;

class RecentFileMenuList {
public:
    static constexpr int kFirstCommand = 57616;
    static constexpr int kLastCommand = 57631;
    static constexpr int kDisplayLength = 30;

    RecentFileMenuList(const QString& section, const QString& entryFormat, int size, int displayLength);

    int GetSize() const { return m_size; }
    QString operator[](int index) const { return index >= 0 && index < m_entries.size() ? m_entries[index] : QString(); }
    // The path moves to the front (once); the list keeps its size.
    void Add(const QString& path);
    void Remove(int index);
    void ReadList();
    void WriteList() const;
    // The entry as the menu shows it: the file name alone in the base folder, otherwise the path
    // shortened in its middle to the display length. Empty past the last entry.
    QString GetDisplayName(int index, const QString& baseFolder) const;
    // The menu's item texts in order: "&1 " … "&9 ", "&0 " with ampersands doubled, then the
    // display names as they are.
    QStringList MenuTexts(const QString& baseFolder) const;
    // Replaces the menu's recent-file items (actions whose data is a command of the list) with
    // the current entries, before the first of them (or at the end). The saved text shows,
    // disabled, while the list is empty.
    void UpdateMenu(QMenu* menu);

private:
    QString m_section;
    QString m_entryFormat;
    int m_size = 0;
    int m_displayLength = kDisplayLength;
    QStringList m_entries;
    QString m_savedMenuText;
};

// Options of the list: whether it is kept (u32) and its length (u8).
inline constexpr size_t kRecentFileSwitchOption = 1336;
inline constexpr size_t kRecentFileCountOption = 1896;

// The application's list; null while it is not kept.
RecentFileMenuList* RecentFiles();
// Start-up: the list from the profile (when kept), and the preview page count.
void LoadRecentFileList();
void DropRecentFileList();
void ResetRecentFileList();
// An opened or renamed document's path joins the list (when it is kept).
void AddToRecentFileList(const QString& path);
// Commands 57616 to 57631: opens the entry; one that does not open leaves the list. Always true.
bool OnOpenRecentFile(int id);
// The preview page count read with the list ("Settings", "PreviewPages").
int PreviewPageCount();
