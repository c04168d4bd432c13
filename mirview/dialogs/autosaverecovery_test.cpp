// The auto-save recovery dialog: the folder's auto-saved copies newest first, OK only with a
// choice, a copy that does not open keeps the list up; the view's command runs template 718.
#include "dialogs/autosaverecovery.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/gdi/testing.h"
#include "framework/ui/dialogrunner.h"
#include "framework/ui/sortlistctrl.h"
#include "view/viewhosts.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

// Supplies a folder with two auto-saved copies and two other files, and an opener that notes each
// path and succeeds or fails as m_opens says.
class AutoSaveRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        ASSERT_TRUE(m_dir.isValid());
        // The older copy is written first, so creation order cannot pass for newest first. The two
        // files that are not copies carry the latest times and would head the list if the filter
        // let them in.
        Make("older.sav", QDateTime::currentDateTime().addDays(-1));
        Make("newer.sav", QDateTime::currentDateTime().addSecs(-60));
        Make("report.bkg", QDateTime::currentDateTime());
        Make("notes.txt", QDateTime::currentDateTime());
        m_record.CollectCopies(m_dir.path());
        // The window copies this function with the record, but it reads m_opens through this, so a
        // test can switch the result while the window is up.
        m_record.m_open = [this](const QString& path) {
            m_opened << path;
            return m_opens;
        };
    }
    void Make(const char* name, const QDateTime& when)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Written out before the time is set; otherwise the pending write at close would replace
        // it with the current time.
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    QPushButton* Ok(QWidget& w) { return w.findChild<QPushButton*>(QString::number(fw::IDOK)); }

    QTemporaryDir m_dir;
    CAutoSaveRecoveryDlg m_record;
    QStringList m_opened;
    bool m_opens = true;
};

TEST_F(AutoSaveRecoveryTest, ListsTheAutoSavedCopiesNewestFirstAndOpensOnlyAChosenOne)
{
    ASSERT_EQ(m_record.m_copies.GetCopyCount(), 2);
    // Built directly, without the delete-on-close attribute the registered handler sets, so it can
    // still be queried after it closes.
    CAutoSaveRecoveryWindow window(m_record);
    fw::ui::CSortListCtrl& list = window.List();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(0), m_dir.filePath("newer.sav"));
    EXPECT_EQ(list.topLevelItem(1)->text(0), m_dir.filePath("older.sav"));
    ASSERT_TRUE(Ok(window));
    EXPECT_FALSE(Ok(window)->isEnabled());
    window.OnOK();
    EXPECT_TRUE(m_opened.isEmpty());

    // A copy that does not open leaves the list up; one that opens closes it.
    list.topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(Ok(window)->isEnabled());
    m_opens = false;
    // Must be shown first, or the visibility checks below would say nothing about OK.
    window.show();
    Ok(window)->click();
    EXPECT_TRUE(window.isVisible());
    m_opens = true;
    Ok(window)->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // The path appears twice: once for the refused attempt and once for the successful one.
    EXPECT_EQ(m_opened, (QStringList{m_dir.filePath("older.sav"), m_dir.filePath("older.sav")}));
}

TEST_F(AutoSaveRecoveryTest, TheViewsCommandRunsTheDialogOnceAndACancelledOneLeavesNothingOpen)
{
    auto doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    CZelView view(doc.get());
    view.OnInitialUpdate();
    // The hook is shared by the whole program, so the old one is kept and put back at the end.
    const auto saved = ViewServices().createAutoSaveRecoveryDialog;
    ViewServices().createAutoSaveRecoveryDialog = CreateAutoSaveRecoveryDialog;
    fw::ui::ScopedDialogScript script;
    int runs = 0;
    // The script answers in place of the registered window, so the run ends with IDCANCEL and no
    // window is made.
    script.Answer<CAutoSaveRecoveryDlg>(CAutoSaveRecoveryDlg::kTemplateId, [&](CAutoSaveRecoveryDlg& record) {
        ++runs;
        EXPECT_EQ(record.m_parent, &view);
        return int(fw::IDCANCEL);
    });
    view.OnCommand(8562);
    view.OnCommand(8562);
    // Nothing stayed open, so each command runs the dialog again.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(script.Shown(), (std::vector<int>{718, 718}));
    ViewServices().createAutoSaveRecoveryDialog = saved;
}

} // namespace
