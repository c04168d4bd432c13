/*
 * Checks the default-program window against a real record and a temporary profile: which program
 * is preselected, when Yes is enabled, and what Yes and No leave behind. AskedWith registers two
 * programs and prepares the record, the window is built on it, and the tests then work the
 * controls and read the outcome from the widgets, the record and the profile.
 */
#include "dialogs/defaultprogram.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/procstate.h"
#include "app/shellregistration.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"

namespace {

template <class W>
W* Find(QWidget& window, int id)
{
    return window.findChild<W*>(QString::number(id));
}

// Both programs registered; the question asked with the open command given.
CDefaultProgramDlg AskedWith(const QString& openCommand, int ask)
{
    // Each entry is the program's path, a comma and the name shown in the list.
    WriteProfileStringKey("Mireth Viewer", "RegApp1", "/opt/mireth/bin/mirview,Mireth Viewer");
    WriteProfileStringKey("Mireth", "RegApp1", "/opt/mireth/bin/mireth,Mireth Word");
    CDefaultProgramDlg record;
    record.m_title = "Mirview";
    // The command goes in as upper case while the registered paths are lower case; the first test
    // shows that they still match.
    record.m_openCommand = openCommand.toUpper();
    record.m_ask = ask;
    record.OnInitDialog();
    return record;
}

} // namespace

TEST(DefaultProgramWindow, TheViewerIsPreselectedAndOnlyAnotherChoiceEnablesYes)
{
    // Must come before AskedWith, which writes to the profile.
    fw::TempProfile profile;
    CDefaultProgramDlg record = AskedWith("/opt/mireth/bin/mirview /o %f", 1);

    CDefaultProgramWindow window(record);
    window.show();
    auto* list = Find<QListWidget>(window, CDefaultProgramWindow::kListId);
    auto* state = Find<QLabel>(window, CDefaultProgramWindow::kStateTextId);
    auto* yes = Find<QPushButton>(window, CDefaultProgramWindow::kYesId);
    auto* no = Find<QPushButton>(window, CDefaultProgramWindow::kNoId);
    auto* check = Find<QCheckBox>(window, CDefaultProgramWindow::kCheckId);
    ASSERT_TRUE(list && state && yes && no && check);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Mireth Viewer");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(state->text(), "Mireth Viewer" + fw::LoadResourceString(21469));
    EXPECT_FALSE(yes->isEnabled());
    // isVisibleTo reports whether the box itself is hidden, whatever the state of the window on
    // screen.
    EXPECT_TRUE(check->isVisibleTo(&window));

    list->setCurrentRow(1);
    EXPECT_TRUE(yes->isEnabled());
    EXPECT_EQ(state->text(), "Mireth Word" + fw::LoadResourceString(21470));
    list->setCurrentRow(0);
    EXPECT_FALSE(yes->isEnabled());

    // No with the check box set stores it and cancels.
    check->setChecked(true);
    no->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(fw::GetProfileInt("DefaultProg Setup Check", "bIsChecked", 0), 1);
}

TEST(DefaultProgramWindow, YesHandsTheChosenProgramOverAndAFullProgramDefaultIsNotRecognised)
{
    fw::TempProfile profile;
    CDefaultProgramDlg record = AskedWith("/opt/mireth/bin/mireth %f", 0);

    CDefaultProgramWindow window(record);
    window.show();
    auto* list = Find<QListWidget>(window, CDefaultProgramWindow::kListId);
    auto* yes = Find<QPushButton>(window, CDefaultProgramWindow::kYesId);
    ASSERT_TRUE(list && yes);
    // The open command names a registered program, yet no row is preselected, and the state text
    // below falls back to the title given in AskedWith.
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(Find<QLabel>(window, CDefaultProgramWindow::kStateTextId)->text(), "Mirview" + fw::LoadResourceString(21468));
    EXPECT_FALSE(Find<QCheckBox>(window, CDefaultProgramWindow::kCheckId)->isVisibleTo(&window));
    list->setCurrentRow(0);
    ASSERT_TRUE(yes->isEnabled());
    yes->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(record.m_chosenPath, "/opt/mireth/bin/mirview");
    EXPECT_EQ(record.m_chosenName, "Mireth Viewer");
    // Without the check box offered nothing is stored.
    EXPECT_EQ(fw::GetProfileInt("DefaultProg Setup Check", "bIsChecked", -1), -1);
}
