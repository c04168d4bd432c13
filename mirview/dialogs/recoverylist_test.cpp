/*
 * Runs the recovery list against real files in a temporary folder that also serves as the
 * program's folder, so the column-order file lands there as well. The tests drive the window
 * through its list and buttons, then check the record, the files on disk or a second window. The
 * Save As test answers the file dialog from a script, so nothing waits for a user.
 */
#include "dialogs/recoverylist.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/appservices.h"
#include "app/filedialog.h"
#include "app/recovery.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "framework/ui/sortlistctrl.h"

namespace {

// Two copies of one document: an auto-saved one of 1,234,567 bytes written an hour ago and an
// older, smaller backup; the program's folder is the test's own.
class RecoveryListWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetProgramFolderForTesting(m_dir.path() + "/");
        m_autoSave = Make("report.sav", 1234567, QDateTime::currentDateTime().addSecs(-3600));
        m_backup = Make("report.bkg", 42, QDateTime::currentDateTime().addDays(-2));
        m_record.m_state = 2;
        // The older copy is added first, so a list showing the newest on top cannot owe that to
        // the order of adding.
        m_record.AddFile(m_backup);
        m_record.AddFile(m_autoSave);
        // This file is never created; the count of 2 in the first test shows that it is left out.
        m_record.AddFile(m_dir.filePath("missing.sav"));
    }
    void TearDown() override { SetProgramFolderForTesting({}); }

    QString Make(const char* name, qint64 size, const QDateTime& when)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        // The data must reach the file before its time is set: a buffered write afterwards would
        // move the modification time to now.
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
        return path;
    }
    static QStringList Column(fw::ui::CSortListCtrl& list, int column)
    {
        QStringList texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts << list.topLevelItem(i)->text(column);
        return texts;
    }

    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
    QString m_autoSave, m_backup;
    CRecoveryListDlg m_record;
};

} // namespace

TEST_F(RecoveryListWindowTest, ListsTheCopiesNewestFirstAndOpensOnlyAChosenOne)
{
    ASSERT_EQ(m_record.GetCopyCount(), 2);
    CRecoveryListWindow window(m_record);
    window.show();
    auto& list = window.List();
    EXPECT_EQ(Column(list, 0), (QStringList{m_autoSave, m_backup}));
    EXPECT_EQ(Column(list, 1), (QStringList{"1,234,567", "42"}));
    // The expected text comes from the time read back from the file, not from the one asked for in
    // SetUp.
    const QDateTime local = QFileInfo(m_autoSave).lastModified().toLocalTime();
    EXPECT_EQ(Column(list, 2).first(), QLocale::system().toString(local.date(), QLocale::ShortFormat) + " " +
                                          QLocale::system().toString(local.time(), QLocale::ShortFormat));
    EXPECT_EQ(window.findChild<QLabel*>("1683")->text(), fw::LoadResourceString(9749));
    auto* ok = window.findChild<QPushButton*>("1");
    auto* saveAs = window.findChild<QPushButton*>("3");
    ASSERT_TRUE(ok && saveAs);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(saveAs->isEnabled());

    // OK with nothing selected keeps the list open.
    window.OnOK();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(m_record.m_chosenPath.isEmpty());

    // Row 1 is the older backup, so the path checked at the end shows that the selected row
    // decides, not the first one.
    list.topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(m_record.m_chosenPath, m_backup);
}

TEST_F(RecoveryListWindowTest, SaveAsCopiesTheChosenCopyAndKeepsTheListOpen)
{
    const QString target = m_dir.filePath("kept.mrt");
    fw::ui::ScopedDialogScript script;
    script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
        EXPECT_FALSE(r.open);
        EXPECT_EQ(r.initialName, "report");
        // Plays the user's part: this path is what the window gets back from GetPathName.
        r.files = {target};
        return fw::IDOK;
    });
    CRecoveryListWindow window(m_record);
    window.show();
    window.List().topLevelItem(0)->setSelected(true);
    window.findChild<QPushButton*>("3")->click();
    EXPECT_EQ(script.Shown(), std::vector<int>{CFileDialogEx::kTemplateId});
    EXPECT_EQ(QFileInfo(target).size(), 1234567);
    EXPECT_TRUE(window.isVisible());
    window.reject();
    // Save As does not touch the chosen path, and leaving by reject keeps it empty.
    EXPECT_TRUE(m_record.m_chosenPath.isEmpty());
}

TEST_F(RecoveryListWindowTest, TheColumnOrderAndTheSizeOutliveTheWindow)
{
    {
        CRecoveryListWindow window(m_record);
        window.show();
        const QSize made = window.size();
        // Narrower than the template stops at the template's size.
        window.resize(100, 100);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), made);
        // Moves the last column to the front: the visual order 0, 1, 2 becomes 2, 0, 1.
        window.List().Header().moveSection(2, 0);
        // reject leads to done, which writes the file; without it there would be nothing to read
        // below.
        window.reject();
    }
    QFile file(CRecoveryListWindow::ColumnOrderPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The length is given because the literal contains zero bytes; without it QByteArray would
    // stop at the first one and hold a single byte.
    EXPECT_EQ(file.readAll(), QByteArray("\x03\0\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0", 16));

    CRecoveryListWindow next(m_record);
    next.show();
    EXPECT_EQ(next.List().Header().GetOrderArray(), (std::vector<int>{2, 0, 1}));
    next.reject();
}

// The registered function has to return before it builds a window, as exec would wait here for a
// user.
TEST_F(RecoveryListWindowTest, WithoutAScreenTheRegisteredListAnswersCancel)
{
    RegisterRecoveryListDialog();
    EXPECT_EQ(m_record.DoModal(), fw::IDCANCEL);
    fw::ui::RegisterDialogBody(CRecoveryListDlg::kTemplateId, {});
}
