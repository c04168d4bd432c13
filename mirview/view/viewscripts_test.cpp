/*
 * Drives the script commands through the view's OnUpdateCommand and OnCommand, as a menu or key
 * would, and judges them by what they leave behind: the document text, the prompts shown and the
 * profile entries. The scripts written here insert a single character by its code, so the text
 * counts the runs and shows their order. The steps of a test build on each other: text and prompts
 * pile up, and the last script path decides whether 4630 is enabled.
 */
#include "view/viewscripts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "automation/macros/macros_testing.h"
#include "automation/macrolist/macrokeys.h"
#include "automation/macros/scriptrun.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "framework/profile.h"
#include "framework/ui/command.h"
#include "framework/ui/propertysheet.h"
#include "docfile/zeldoc.h"
#include "pathstore.h"
#include <QFileInfo>
#include "hotkeys/customhotkeys.h"
#include "view/zelview.h"

namespace {

class ViewScripts : public macrotest::MacroFixture {
protected:
    // Builds a fresh CmdUI for each question, so an answer depends on the view's present state and
    // not on an earlier call.
    bool Enabled(int command)
    {
        fw::ui::CmdUI ui(command);
        view->OnUpdateCommand(ui);
        return ui.IsEnabled();
    }
    // Because code is an int, arg() writes a number: Typing(name, 'a') yields InsertChar(-1, 97).
    // The returned path is what Run and SaveMacroKeyAssignment take.
    QString Typing(const QString& name, int code)
    {
        return WriteScript(name, Script({QStringLiteral("    dmy = Zel90.InsertChar(-1, %1)").arg(code)}));
    }
};

TEST_F(ViewScripts, RunLastScriptAgain)
{
    // The path is shared state that an earlier run may have filled, so it is emptied before the
    // disabled state is checked.
    LastScriptPath().clear();
    EXPECT_FALSE(Enabled(4630));
    // OnCommand is called although the command is disabled: the handler itself has to cope with an
    // empty path, and answers with string 501.
    view->OnCommand(4630);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(501));

    const QString path = Typing(QStringLiteral("a.SBL"), 'a');
    ASSERT_TRUE(Run(path));
    EXPECT_TRUE(Enabled(4630));
    view->OnCommand(4630);
    EXPECT_EQ(Text(), QStringLiteral("aa|"));
    {
        TCScopedEditFlag running(InputState().scriptRunning, true);
        EXPECT_FALSE(Enabled(4630)) << "not while a script runs";
    }
    // The file went: the path is forgotten and the user told.
    QFile::remove(path);
    view->OnCommand(4630);
    // The count is cumulative: one prompt for the empty path above and one for the file that went.
    EXPECT_EQ(prompts.Shown().size(), 2u);
    EXPECT_TRUE(LastScriptPath().isEmpty());
    EXPECT_FALSE(Enabled(4630));
}

TEST_F(ViewScripts, MacroKeysRunTheirScriptCountTimes)
{
    const QString a = Typing(QStringLiteral("a.SBL"), 'a');
    const QString z = Typing(QStringLiteral("z.SBL"), 'z');
    // The last argument is the repeat count, so one press of this key types three letters.
    ASSERT_TRUE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+3"), a, 3));
    ASSERT_TRUE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+0"), z, 1));
    EXPECT_FALSE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+A"), z, 1));
    // The slots follow the key row, so Ctrl+Shift+3 is 4659 + 2 = 4661, and 0 comes last as 4668.
    EXPECT_TRUE(Enabled(4661));
    // Ctrl+Shift+3 as the keyboard gives it (offscreen: no native code, the shifted key), through
    // the main window's key handling that posts the slot's command.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 0);
    ASSERT_TRUE(CustomHotKeys::Get().PreTranslateKeyEvent(press));
    // The key press has only posted the command, so the text changes once the queue is processed;
    // checking it earlier would find nothing.
    QApplication::processEvents();
    EXPECT_EQ(Text(), QStringLiteral("aaa|"));
    view->OnCommand(4668);
    EXPECT_EQ(Text(), QStringLiteral("aaaz|")) << "Ctrl+Shift+0 is command 4668";
    // A count of 0 runs nothing; a bound file that went frees its key silently.
    ASSERT_TRUE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+4"), a, 0));
    view->OnCommand(4662);
    QFile::remove(a);
    view->OnCommand(4661);
    EXPECT_EQ(Text(), QStringLiteral("aaaz|"));
    EXPECT_TRUE(prompts.Shown().empty());
    // Path and count are stored under the key's digit. Both entries of key 3 must go, while the
    // binding of key 0 stays.
    EXPECT_TRUE(fw::GetProfileString(QStringLiteral("Zel97Macro"), QStringLiteral("Macro#3")).isEmpty());
    EXPECT_TRUE(fw::GetProfileString(QStringLiteral("Zel97Macro"), QStringLiteral("Iteration#3")).isEmpty());
    EXPECT_EQ(fw::GetProfileString(QStringLiteral("Zel97Macro"), QStringLiteral("Macro#0")), z);
}

// The calendar script of the shared folder runs, its compiled twin goes, and afterwards there is
// no last script to repeat; a missing organisation-chart script is reported.
TEST_F(ViewScripts, SharedFolderScripts)
{
    ASSERT_NE(TRegSetSysScriptPath(folder.path()), 0);
    // Built with the system's own language, so that the file carries the name the command will
    // look for.
    const QString calendar = SharedScriptPath(folder.path(), QStringLiteral("Calendar"), fw::ui::SystemUiLanguage());
    ASSERT_FALSE(WriteScript(QFileInfo(calendar).fileName(), Script({QStringLiteral("    dmy = Zel90.InsertChar(-1, 99)")})).isEmpty());
    // Cutting three characters drops "SBL" but keeps the dot.
    const QString compiled = calendar.left(calendar.size() - 3) + QStringLiteral("sbx");
    ASSERT_FALSE(WriteBytes(QFileInfo(compiled).fileName(), QByteArray("x")).isEmpty());
    EXPECT_TRUE(Enabled(4623));
    view->OnCommand(4623);
    EXPECT_EQ(Text(), QStringLiteral("c|"));
    EXPECT_FALSE(QFile::exists(compiled));
    EXPECT_TRUE(LastScriptPath().isEmpty());
    EXPECT_FALSE(Enabled(4630));
    EXPECT_TRUE(prompts.Shown().empty());
    // No organisation-chart script was written to the folder, so this command takes the reporting
    // path.
    view->OnCommand(4634);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(21541));
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_FALSE(Enabled(4623));
    doc->m_flags &= ~CZelDoc::kReadOnly;
}

// 1042 gets the bare name and the others a suffix. 3076 is a Chinese language id like 2052, yet it
// takes _e, not _c.
TEST(SharedScripts, LanguageSuffix)
{
    struct Case {
        int language;
        const char* name;
    };
    for (const Case& c : {Case{1042, "/s/Calendar.SBL"}, Case{1033, "/s/Calendar_e.SBL"}, Case{1041, "/s/Calendar_j.SBL"},
                          Case{2052, "/s/Calendar_c.SBL"}, Case{3076, "/s/Calendar_e.SBL"}})
        EXPECT_EQ(SharedScriptPath(QStringLiteral("/s"), QStringLiteral("Calendar"), c.language), QLatin1String(c.name));
}

} // namespace
