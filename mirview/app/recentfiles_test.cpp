/*
 * Checks the recent-file list at three levels: the texts it builds, the items it puts into a menu,
 * and its part in opening documents through the application. The first two tests use lists of
 * their own and never touch the profile. The last one runs the application's shared list against a
 * temporary profile, and has to set up services and options before loading and drop the list at
 * the end.
 */
#include "app/recentfiles.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/releasewatch.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "mir_testdirs.h"

namespace {

const QString kWelcomeSample = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

} // namespace

TEST(RecentFiles, TwelveEntriesAreNumberedOneToNineThenZeroThenPlain)
{
    RecentFileMenuList list("Recent File List", "File%1", 12, 30);
    // Added from 12 down to 1, so f1 is the newest and stands at index 0.
    for (int i = 12; i >= 1; --i)
        list.Add(QString("/docs/r&d/f%1.mrt").arg(i));
    const QStringList texts = list.MenuTexts("/docs/r&d/");
    ASSERT_EQ(texts.size(), 12);
    EXPECT_EQ(texts[0], "&1 f1.mrt");
    EXPECT_EQ(texts[8], "&9 f9.mrt");
    EXPECT_EQ(texts[9], "&0 f10.mrt");
    EXPECT_EQ(texts[10], "f11.mrt");
    EXPECT_EQ(texts[11], "f12.mrt");
    // Elsewhere the path shows, ampersands doubled in numbered items only, cut to 30 in its middle.
    const QStringList far = list.MenuTexts("/other/");
    EXPECT_EQ(far[0], "&1 /docs/r&&d/f1.mrt");
    EXPECT_EQ(far[11], "/docs/r&d/f12.mrt");
    RecentFileMenuList longer("Recent File List", "File%1", 4, 30);
    longer.Add("/home/someone/documents/letters/2026/december/kim.mrt");
    const QString shown = longer.GetDisplayName(0, "/");
    EXPECT_LE(shown.size(), 30);
    EXPECT_TRUE(shown.startsWith("/home/"));
    EXPECT_TRUE(shown.endsWith("/december/kim.mrt"));
    // Re-adding moves an entry to the front; the size holds.
    list.Add("/docs/r&d/f7.mrt");
    // f7 leaves index 6 for the front and f1 to f6 each move down one, so f8 is still at index 7.
    EXPECT_EQ(list[0], "/docs/r&d/f7.mrt");
    EXPECT_EQ(list[7], "/docs/r&d/f8.mrt");
    list.Add("/docs/new.mrt");
    // The thirteenth path pushes f12 off the end, which leaves f11 last.
    EXPECT_EQ(list[11], "/docs/r&d/f11.mrt");
}

TEST(RecentFiles, TheMenuShowsTheEntriesUnderTheirCommands)
{
    RecentFileMenuList list("Recent File List", "File%1", 4, 30);
    QMenu menu;
    menu.addAction("Open");
    // UpdateMenu deletes this action and puts a new one in its place, so the pointer must not be
    // used after the first call.
    QAction* placeholder = menu.addAction("Recent File");
    placeholder->setData(RecentFileMenuList::kFirstCommand);
    menu.addAction("Exit");
    list.UpdateMenu(&menu);
    // Empty: the saved text, disabled.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[1]->text(), "Recent File");
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
    list.Add("/a/one.mrt");
    list.Add("/a/two.mrt");
    list.UpdateMenu(&menu);
    // One placeholder goes and two entries come, 3 - 1 + 2 = 4, and "Exit" stays behind them.
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[1]->data().toInt(), RecentFileMenuList::kFirstCommand);
    EXPECT_EQ(menu.actions()[2]->data().toInt(), RecentFileMenuList::kFirstCommand + 1);
    EXPECT_TRUE(menu.actions()[1]->text().startsWith("&1 "));
    EXPECT_EQ(menu.actions()[3]->text(), "Exit");
    // A menu without the list's place (Edit, Window, ...) gets no files.
    QMenu edit;
    // Both commands lie above the list's last one, 57631, so the menu has no item the list could
    // replace.
    edit.addAction("Undo")->setData(57643);
    edit.addAction("Select All")->setData(57642);
    list.UpdateMenu(&edit);
    ASSERT_EQ(edit.actions().size(), 2);
    EXPECT_EQ(edit.actions()[1]->text(), "Select All");
}

TEST(RecentFiles, OpenedDocumentsJoinAndAnEntryThatFailsToOpenLeaves)
{
    // Declared first and so destroyed last: the list written by DropRecentFileList at the end
    // still goes to this profile.
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    InstallDocumentServices();
    ReleaseWatchers::Instance().Restart();
    // Must be in the profile before LoadRecentFileList, which is what reads it.
    fw::WriteProfileString("Recent File List", "File1", dir.filePath("gone.mrt"));
    CZelApp& app = TheApp();
    app.InitCore({"mirview"});
    app.m_quiet = true;
    LoadRecentFileList();
    ASSERT_NE(RecentFiles(), nullptr);
    EXPECT_EQ((*RecentFiles())[0], dir.filePath("gone.mrt"));
    // The missing file does not open and leaves the list (and the profile).
    EXPECT_TRUE(OnOpenRecentFile(RecentFileMenuList::kFirstCommand));
    EXPECT_TRUE((*RecentFiles())[0].isEmpty());
    EXPECT_TRUE(fw::GetProfileString("Recent File List", "File1").isEmpty());
    // An opened document joins it.
    CZelDoc* doc = app.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    // The same call OnOpenRecentFile makes after a successful opening; it adds the path and writes
    // the profile.
    app.NoteOpenedDocument(path, doc, true, false);
    EXPECT_EQ((*RecentFiles())[0], path);
    EXPECT_EQ(fw::GetProfileString("Recent File List", "File1"), path);
    // Its entry opens nothing twice: it is open here already.
    EXPECT_TRUE(OnOpenRecentFile(RecentFileMenuList::kFirstCommand));
    // OnOpenRecentFile returns at the availability check, before opening, so the count stays at
    // one.
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
    app.m_quiet = false;
    app.ExitInstance();
    // Frees the shared list, which would otherwise outlive the test with this folder's paths in
    // it.
    DropRecentFileList();
}
