/*
 * Keeps one list object behind TheList, which is null while no list is kept, and carries its
 * changes to the profile. LoadRecentFileList, ResetRecentFileList and DropRecentFileList make or
 * free it according to the options, and the other functions test for null before they use it.
 * Adding a document, or failing to open an entry, writes the list back at once, whereas a menu
 * changes only when UpdateMenu is called on it.
 */
#include "app/recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/appenv.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "framework/profile.h"
#include "layout/opendocs.h"

namespace {

// A local static is built at its first use, so callers do not depend on the order in which globals
// are set up.
std::unique_ptr<RecentFileMenuList>& TheList()
{
    static std::unique_ptr<RecentFileMenuList> list;
    return list;
}

int g_previewPages = 0;

const QString kSection = QStringLiteral("Recent File List");
const QString kEntryFormat = QStringLiteral("File%1");

// The path cut in its middle ("/home/…/letters/x.mrt") to at most `length` characters; a file
// name alone that is too long is cut at its end.
QString Abbreviate(const QString& path, int length)
{
    if (path.size() <= length)
        return path;
    const QString name = QFileInfo(path).fileName();
    // With a length of 30, a name of 26 to 30 characters comes back whole but without a folder,
    // and a longer one loses its end.
    if (name.size() >= length - 4)
        return name.left(length);
    QStringList parts = path.split(QLatin1Char('/'));
    // A path that starts with a slash splits into an empty first part, so the head of
    // "/home/x/y.mrt" is "/home".
    const QString head = parts.size() > 1 ? parts.first() + QLatin1Char('/') + parts.at(1) : QString();
    // Folders are dropped after the first one until the rest fits.
    for (qsizetype keep = parts.size() - 2; keep >= 1; --keep) {
        // For "/home/someone/documents/letters/2026/december/kim.mrt" at 30, keeping four parts
        // gives 37 characters and keeping three gives 29, so "/home/…/2026/december/kim.mrt" is
        // the result.
        const QString tail = QStringList(parts.mid(parts.size() - keep)).join(QLatin1Char('/'));
        const QString text = head + QStringLiteral("/\u2026/") + tail;
        if (text.size() <= length)
            return text;
    }
    // Reached when the first folder alone is too long to keep beside the name.
    const QString text = QStringLiteral("\u2026/") + name;
    return text.size() <= length ? text : name.left(length);
}

const TCAppEnv* Options() { return GetAppEnv(); }

} // namespace

// A negative size becomes 0, and a list of size 0 takes no entries.
RecentFileMenuList::RecentFileMenuList(const QString& section, const QString& entryFormat, int size, int displayLength)
    : m_section(section), m_entryFormat(entryFormat), m_size(std::max(0, size)), m_displayLength(displayLength)
{
}

void RecentFileMenuList::Add(const QString& path)
{
    if (path.isEmpty() || m_size == 0)
        return;
    // Removing before prepending keeps each path in the list once; the comparison is exact, letter
    // case included.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_size)
        m_entries.removeLast();
}

void RecentFileMenuList::Remove(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}

// Empty and repeated values are skipped, so the entries close up: File1 "a", File2 empty and File3
// "b" give indexes 0 and 1.
void RecentFileMenuList::ReadList()
{
    m_entries.clear();
    for (int i = 0; i < m_size; ++i) {
        const QString path = fw::GetProfileString(m_section, m_entryFormat.arg(i + 1));
        if (!path.isEmpty() && !m_entries.contains(path))
            m_entries << path;
    }
}

void RecentFileMenuList::WriteList() const
{
    // Every slot up to the size is written, the unused ones as empty text. Otherwise a removed
    // entry would return at the next ReadList.
    for (int i = 0; i < m_size; ++i)
        fw::WriteProfileString(m_section, m_entryFormat.arg(i + 1), i < m_entries.size() ? m_entries[i] : QString());
}

QString RecentFileMenuList::GetDisplayName(int index, const QString& baseFolder) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    const QString path = m_entries[index];
    const QFileInfo info(path);
    // The base folder must end with a slash to match here.
    if (!baseFolder.isEmpty() && info.absolutePath() + QLatin1Char('/') == baseFolder)
        return Abbreviate(info.fileName(), m_displayLength);
    return Abbreviate(path, m_displayLength);
}

QStringList RecentFileMenuList::MenuTexts(const QString& baseFolder) const
{
    QStringList texts;
    // The loop has no bound of its own: it ends at the empty name that GetDisplayName gives past
    // the last entry.
    for (int i = 0;; ++i) {
        const QString name = GetDisplayName(i, baseFolder);
        if (name.isEmpty())
            break;
        if (i < 10) {
            QString escaped = name;
            escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
            // The tenth item gets 0, since 10 % 10 = 0. The number is put in before the name is
            // joined, so a "%1" inside a file name stays as it is. Doubled ampersands come after
            // the shortening and can make the text longer than the display length.
            texts << QStringLiteral("&%1 ").arg((i + 1) % 10) + escaped;
        } else {
            texts << name;
        }
    }
    return texts;
}

void RecentFileMenuList::UpdateMenu(QMenu* menu)
{
    if (!menu)
        return;
    QAction* before = nullptr;
    bool hasPlace = false;
    // A copy of the action list, because the loop deletes actions from the menu.
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        // An action without data gives 0, which lies outside the commands and is left alone.
        const int id = a->data().toInt();
        if (id < kFirstCommand || id > kLastCommand)
            continue;
        hasPlace = true;
        // Taken once, from the placeholder; on later calls the first command may carry a file
        // name, which must not replace it.
        if (m_savedMenuText.isEmpty() && id == kFirstCommand)
            m_savedMenuText = a->text();
        const qsizetype at = menu->actions().indexOf(a);
        // The neighbour is looked up before the removal. If it is itself an old item, the next
        // round moves on past it, so the pointer never ends on a deleted action. Null makes
        // insertAction append.
        before = at + 1 < menu->actions().size() ? menu->actions().at(at + 1) : nullptr;
        menu->removeAction(a);
        delete a;
    }
    // Only the menu that holds the list's place shows the files.
    if (!hasPlace)
        return;
    if (m_entries.isEmpty()) {
        if (!m_savedMenuText.isEmpty()) {
            auto* item = new QAction(m_savedMenuText, menu);
            item->setData(kFirstCommand);
            item->setEnabled(false);
            menu->insertAction(before, item);
        }
        return;
    }
    const QStringList texts = MenuTexts(QDir::currentPath() + QLatin1Char('/'));
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QAction(texts[i], menu);
        item->setData(kFirstCommand + i);
        menu->insertAction(before, item);
    }
}

RecentFileMenuList* RecentFiles() { return TheList().get(); }

void DropRecentFileList()
{
    if (TCAppEnv* env = GetAppEnv())
        env->SetOptionU32(kRecentFileSwitchOption, 0);
    // The entries are written before the list is freed, so a later reset can read them back.
    if (TheList()) {
        TheList()->WriteList();
        TheList().reset();
    }
}

void ResetRecentFileList()
{
    if (TCAppEnv* env = GetAppEnv())
        env->SetOptionU32(kRecentFileSwitchOption, 1);
    // The old list goes without being written; the new one starts from what the profile holds.
    TheList().reset();
    // The byte is read as signed: 200 becomes -56, which the constructor raises to 0.
    const int count = Options() ? int(int8_t(Options()->GetOptionU8(kRecentFileCountOption))) : 4;
    TheList() = std::make_unique<RecentFileMenuList>(kSection, kEntryFormat, count, RecentFileMenuList::kDisplayLength);
    TheList()->ReadList();
}

void LoadRecentFileList()
{
    const TCAppEnv* env = Options();
    if (env && env->GetOptionU32(kRecentFileSwitchOption) == 0) {
        DropRecentFileList();
        return;
    }
    const int count = env ? int(int8_t(env->GetOptionU8(kRecentFileCountOption))) : 4;
    if (count != 0) {
        TheList() = std::make_unique<RecentFileMenuList>(kSection, kEntryFormat, count, RecentFileMenuList::kDisplayLength);
        TheList()->ReadList();
    }
    g_previewPages = fw::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 0);
}

void AddToRecentFileList(const QString& path)
{
    if (!TheList())
        return;
    TheList()->Add(path);
    TheList()->WriteList();
}

bool OnOpenRecentFile(int id)
{
    RecentFileMenuList* list = TheList().get();
    const int index = id - RecentFileMenuList::kFirstCommand;
    if (!list || index < 0)
        return true;
    // An index past the last entry gives an empty path here, so no upper check is needed.
    const QString path = (*list)[index];
    if (path.isEmpty())
        return true;
    CZelApp& app = TheApp();
    bool writable = true, held = false;
    if (app.CheckDocumentAvailable(path, app.m_quiet, &writable, &held) == kAvailableAlreadyOpen)
        return true;
    if (CZelDoc* doc = app.OpenDocumentFile(path)) {
        // TheList is asked again, so a list dropped during the opening is not touched.
        app.NoteOpenedDocument(path, doc, writable, held);
    } else if (TheList()) {
        TheList()->Remove(index);
        TheList()->WriteList();
    }
    return true;
}

int PreviewPageCount() { return g_previewPages; }
