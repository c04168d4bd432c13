/*
 * Drives the process-wide hot-key manager, and the engine beneath it, against a temporary profile
 * with scripted dialogs in place of real ones. A test sets up the profile and files, attaches an
 * accelerator filter, then applies a preset, opens the customisation or sends a key event. The
 * outcome is read back from the filter's table, the profile entries and the hot-key file. Because
 * the manager outlives each test, its state has to be reset around every one, and a frame local to
 * a test must be detached before it goes.
 */
#include "hotkeys/customhotkeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>

#include "app/appservices.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "hotkeys/hotkeyengine.h"

namespace {

using fw::ui::AccelEntry;
using fw::ui::AccelTable;
using fw::ui::FALT;
using fw::ui::FCONTROL;
using fw::ui::FSHIFT;
using fw::ui::FVIRTKEY;

// The profile is declared first, so it is built before the window and destroyed after it.
class HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what the previous test left in the shared manager before this test's filter is
        // attached.
        CustomHotKeys::Get().ResetForTesting();
        m_filter = new fw::ui::AcceleratorFilter(&m_window, {});
        // One default key, Ctrl+Z for 57643, lets a test tell the program's own table (one entry)
        // from an installed custom one.
        m_filter->SetTable(AccelTable({{FVIRTKEY | FCONTROL, 'Z', 57643}}));
        CustomHotKeys::Get().AttachWindow(m_filter, [this](int command) { posted.push_back(command); });
    }
    void TearDown() override
    {
        // Runs while the window, the filter and the vector captured by the callback still exist,
        // because members are destroyed after TearDown.
        CustomHotKeys::Get().ResetForTesting();
        // The preset folders are locals of the test bodies and already deleted by now, so the
        // program folder must not go on pointing at them.
        SetProgramFolderForTesting({});
    }
    // Gives the path without creating the folder; a test that writes there itself has to make it
    // first.
    QString ConfigFile(const QString& name) const { return m_profile.Root() + QStringLiteral("/user-config/mirview/") + name; }

    fw::TempProfile m_profile;
    QWidget m_window;
    fw::ui::AcceleratorFilter* m_filter = nullptr;
    std::vector<int> posted;
};

// Slots follow the digit row: key code 10 is the 1 key and gives 4659, 14 is the 5 key and gives
// 4659 + 4 = 4663, and 19 is the 0 key, which comes last with 4668. With key code 0 the shifted
// character has to identify the digit, so '!' still gives 4659. Adding Alt, leaving out Shift or
// pressing a letter lets the key pass.
TEST_F(HotKeysTest, CtrlShiftDigitPostsTheMacroSlotsByThePhysicalKey)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 scan; // X key code; 0 offscreen
        int expected; // 0: passes
    } cases[] = {
        {"Ctrl+Shift+0", Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier, 19, 4668},
        {"Ctrl+Shift+1 as '!'", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, 4659},
        {"Ctrl+Shift+1 offscreen", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 0, 4659},
        {"Ctrl+Shift+5 on another layout", Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier, 14, 4663},
        {"Ctrl+Alt+Shift+1", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 10, 0},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, 10, 0},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 38, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector is shared by the cases, so a command left from the previous one would spoil
        // the comparison.
        posted.clear();
        // The last two zeros are the native virtual key and native modifiers, leaving the Qt key,
        // the modifiers and the key code to decide.
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.scan, 0, 0);
        EXPECT_EQ(CustomHotKeys::Get().PreTranslateKeyEvent(event), c.expected != 0);
        EXPECT_EQ(posted, c.expected ? std::vector<int> {c.expected} : std::vector<int> {});
    }
    // Custom keys are off all along: the slots do not depend on them.
    EXPECT_FALSE(CustomHotKeys::Get().IsEnabled());
}

// The value 2 is the telling case: a nonzero setting other than 1 still counts as off.
TEST_F(HotKeysTest, OnlyOneTurnsCustomKeysOn)
{
    for (int value : {0, 1, 2}) {
        SCOPED_TRACE(value);
        // The manager remembers the setting once read, so without this reset the second and third
        // values would not be looked at.
        CustomHotKeys::Get().ResetForTesting();
        fw::WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("CustomHotKey"), value);
        EXPECT_EQ(CustomHotKeys::Get().IsEnabled(), value == 1);
    }
}

TEST_F(HotKeysTest, AnUnknownPresetChangesNothing)
{
    EXPECT_EQ(CustomHotKeys::Get().ApplyPreset(QStringLiteral("Emacs")), 0);
    // The fallback "none" comes back when the entry is absent, so an entry written as an empty
    // string would fail here as well.
    EXPECT_TRUE(fw::GetProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile"), QStringLiteral("none")) == QStringLiteral("none"));
    EXPECT_EQ(m_filter->Table().Entries().size(), 1u);
}

TEST_F(HotKeysTest, APresetIsCopiedToTheUserFolderAndInstalled)
{
    QTemporaryDir program;
    QFile preset(program.path() + QStringLiteral("/HKWord2003.dat"));
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write("[Keys]\n57603=Ctrl+S, Shift+F12\n4600=F7\n");
    preset.close();
    // QFile::copy carries permissions over, so a plain copy of this read-only preset could not be
    // saved to later. The writability check on the copy depends on this line.
    QFile::setPermissions(preset.fileName(), QFileDevice::ReadOwner);
    SetProgramFolderForTesting(program.path() + QLatin1Char('/'));

    CustomHotKeys::Get().Initialize();
    ASSERT_EQ(CustomHotKeys::Get().ApplyPreset(QStringLiteral("MS Word 2003")), 1);
    EXPECT_TRUE(CustomHotKeys::Get().IsEnabled());
    const QString copy = ConfigFile(QStringLiteral("HKWord2003.hky"));
    EXPECT_EQ(fw::GetProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile")), copy);
    EXPECT_TRUE(QFileInfo(copy).isWritable());
    // Loading sorts by command, then flags, then key. 4600 therefore leads although the file lists
    // it second, and Shift+F12 precedes Ctrl+S because the Shift flag is the smaller number. F7 is
    // 0x70 + 6 = 0x76 and F12 is 0x70 + 11 = 0x7B.
    const std::vector<AccelEntry> expected {
        {FVIRTKEY, 0x76, 4600}, {FVIRTKEY | FSHIFT, 0x7B, 57603}, {FVIRTKEY | FCONTROL, 'S', 57603}};
    EXPECT_EQ(m_filter->Table().Entries(), expected);

    // Back to the program's own keys.
    EXPECT_EQ(CustomHotKeys::Get().ApplyPreset(QStringLiteral("초기화")), 2);
    EXPECT_FALSE(CustomHotKeys::Get().IsEnabled());
    EXPECT_EQ(CustomHotKeys::Get().Engine(), nullptr);
    // The fallback "x" tells an entry stored as empty from one that is missing.
    EXPECT_EQ(fw::GetProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile"), QStringLiteral("x")), QString());
}

TEST_F(HotKeysTest, APresetThatCannotBeCopiedLeavesTheUsersFileAndLoadsIt)
{
    // The user's own copy of the preset, changed since it was made.
    const QString copy = ConfigFile(QStringLiteral("HKWord2003.hky"));
    // Nothing has created the user's folder yet, and opening a file for writing does not make its
    // parents.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
    const QByteArray mine = "[Keys]\n4600=F8\n";
    {
        // The inner scope closes the file, so its bytes are on disk before the manager reads it.
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }
    // A preset that is there but cannot be read.
    QTemporaryDir program;
    // A folder under the preset's file name exists but cannot be opened as a file, even by an
    // account that ignores permission bits.
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("HKWord2003.dat")));
    SetProgramFolderForTesting(program.path() + QLatin1Char('/'));

    CustomHotKeys::Get().Initialize();
    // The result is still 1, because the copy already in the user's folder serves as the preset.
    ASSERT_EQ(CustomHotKeys::Get().ApplyPreset(QStringLiteral("MS Word 2003")), 1);
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), mine);
    EXPECT_EQ(m_filter->Table().Entries(), (std::vector<AccelEntry>{{FVIRTKEY, 0x77, 4600}}));
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(QFileInfo(copy).absolutePath()).entryList({QStringLiteral("HKWord2003*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("HKWord2003.hky")});
}

TEST_F(HotKeysTest, KeysCustomisedSavedAndLoadedAgainGiveTheSameTable)
{
    // Mixes a letter with two modifiers, an arrow, a plain function key and Delete, and keeps the
    // default Ctrl+Z, so several branches of the key-text conversion take part in the round trip.
    const AccelTable custom({{FVIRTKEY | FCONTROL | FSHIFT, 'K', 4100}, {FVIRTKEY | FALT, 0x25, 7109},
        {FVIRTKEY, 0x70, 4801}, {FVIRTKEY | FCONTROL, 0x2E, 57632}, {FVIRTKEY | FCONTROL, 'Z', 57643}});
    fw::ui::ScopedDialogScript script;
    script.Answer<HotKeyDialogRecord>(HotKeyDialogRecord::kTemplate, [&](HotKeyDialogRecord& r) {
        // The dialog gets the filter's table from SetUp as the defaults, not an empty one.
        EXPECT_EQ(r.defaults.Entries().size(), 1u);
        r.keys = custom;
        r.result = 1;
        return fw::IDOK;
    });
    CustomHotKeys::Get().Initialize();
    CustomHotKeys::Get().Customize();
    EXPECT_TRUE(CustomHotKeys::Get().IsEnabled());
    const QString file = fw::GetProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile"));
    // No file was named beforehand, so the manager has to choose mirview.hky in the user's folder.
    EXPECT_EQ(file, ConfigFile(QStringLiteral("mirview.hky")));
    ASSERT_TRUE(QFile::exists(file));
    // Copied by value, because the manager is reset before the comparison.
    const std::vector<AccelEntry> installed = m_filter->Table().Entries();

    // A new start loads the file the profile names.
    CustomHotKeys::Get().ResetForTesting();
    // A fresh filter has had no table set, so the keys found in it later must come from the file.
    auto* other = new fw::ui::AcceleratorFilter(&m_window, {});
    CustomHotKeys::Get().AttachWindow(other, {});
    CustomHotKeys::Get().Initialize();
    TCHotKeyEngine loaded;
    ASSERT_TRUE(loaded.LoadFile(file));
    // The dialog's table keeps its own order (4100, 7109, 4801 and so on) while a loaded one is
    // sorted by command, so both sides are sorted and compared as sets.
    auto sorted = [](std::vector<AccelEntry> v) {
        std::sort(v.begin(), v.end(), [](const AccelEntry& a, const AccelEntry& b) {
            return std::tie(a.command, a.flags, a.key) < std::tie(b.command, b.flags, b.key);
        });
        return v;
    };
    EXPECT_EQ(sorted(other->Table().Entries()), sorted(custom.Entries()));
    EXPECT_EQ(sorted(loaded.Keys().Entries()), sorted(installed));
    // The key table is handed over as 6-byte entries in a memory block.
    HGLOBALMEM block = loaded.GetKeyTable();
    // Five keys make 30 bytes. The block belongs to the local engine, which frees it, so the test
    // must not.
    EXPECT_EQ(GlobalMemSize(block), size_t(loaded.GetKeyCount()) * 6);
}

TEST_F(HotKeysTest, TheDialogGoingBackToTheDefaultsTurnsCustomKeysOff)
{
    fw::WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("CustomHotKey"), 1);
    fw::ui::ScopedDialogScript script;
    script.Answer<HotKeyDialogRecord>(HotKeyDialogRecord::kTemplate, [](HotKeyDialogRecord& r) {
        r.result = 2;
        return fw::IDOK;
    });
    // Initialize has not been called, so Customize has to bring up the engine itself.
    CustomHotKeys::Get().Customize();
    EXPECT_FALSE(CustomHotKeys::Get().IsEnabled());
    EXPECT_EQ(CustomHotKeys::Get().Engine(), nullptr);
    // The fallback -1 separates a stored 0 from a missing entry.
    EXPECT_EQ(fw::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("CustomHotKey"), -1), 0);
}

TEST(HotKeyEngine, KeyTextsRoundTripAndStrangeFilesAreBounded)
{
    // The entries sit at edges of the conversion: 0x87 is F24, the last function key, and 0x6B is
    // the keypad plus, which shares its Qt key with the main plus and survives because of the
    // keypad mark.
    const AccelEntry entries[] = {{FVIRTKEY | FCONTROL | FSHIFT, '1', 1}, {FVIRTKEY | FALT, 0x87, 2}, {FVIRTKEY, 0x2D, 3},
        {FVIRTKEY | FSHIFT, 0x6B, 4}};
    for (const AccelEntry& e : entries) {
        const QString text = AccelEntryToText(e);
        SCOPED_TRACE(text.toStdString());
        AccelEntry back;
        ASSERT_TRUE(AccelEntryFromText(text, back));
        EXPECT_EQ(back.flags, e.flags);
        EXPECT_EQ(back.key, e.key);
    }
    AccelEntry none;
    // This parses as one sequence of two strokes, which a single accelerator entry cannot hold.
    EXPECT_FALSE(AccelEntryFromText(QStringLiteral("Ctrl+K, Ctrl+C"), none));
    EXPECT_FALSE(AccelEntryFromText(QStringLiteral("nonsense key"), none));

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/odd.hky");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Commands must be numbers from 1 to 65535, which drops the first three lines. In the last,
    // the unreadable key is skipped without losing Ctrl+D beside it.
    f.write("[Keys]\n0=Ctrl+A\n70000=Ctrl+B\nabc=Ctrl+C\n4100=bogus, Ctrl+D\n");
    f.close();
    TCHotKeyEngine engine;
    ASSERT_TRUE(engine.LoadFile(path));
    EXPECT_EQ(engine.Keys().Entries(), (std::vector<AccelEntry> {{FVIRTKEY | FCONTROL, 'D', 4100}}));
    EXPECT_FALSE(engine.LoadFile(dir.path() + QStringLiteral("/missing.hky")));
}

} // namespace

namespace {

TEST_F(HotKeysTest, ShiftShowsTheStateNoticeFirstAndTheDialogNamesTheMenuCommands)
{
    // A frame with a menu bar: its commands are what the dialog names.
    QMainWindow frame;
    QMenu* edit = frame.menuBar()->addMenu(QStringLiteral("&Edit"));
    // The text after the tab is cut and the mark dropped, giving "Undo"; the next item loses its
    // whole " (&S)" and becomes "Spelling...".
    edit->addAction(QStringLiteral("&Undo\tCtrl+Z"))->setData(57643);
    edit->addAction(QStringLiteral("Spelling (&S)..."))->setData(4600);
    edit->addSeparator();
    auto* filter = new fw::ui::AcceleratorFilter(&frame, {});
    // Passing the frame as the window is what gives the manager its menu bar.
    CustomHotKeys::Get().AttachWindow(filter, {}, &frame);
    fw::WriteProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile"), QStringLiteral("/tmp/k.hky"));

    for (const bool shift : {true, false}) {
        SCOPED_TRACE(shift);
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scoped(&responder);
        fw::ui::ScopedDialogScript script;
        std::map<uint16_t, QString> names;
        size_t noticesBeforeDialog = 0;
        script.Answer<HotKeyDialogRecord>(HotKeyDialogRecord::kTemplate, [&](HotKeyDialogRecord& r) {
            names = r.names;
            // Counted inside the dialog's answer, which proves that the notice came before the
            // dialog and not after it.
            noticesBeforeDialog = responder.Shown().size();
            return fw::IDCANCEL;
        });
        CustomHotKeys::Get().Customize(shift);
        EXPECT_EQ(noticesBeforeDialog, shift ? 1u : 0u);
        ASSERT_EQ(responder.Shown().size(), noticesBeforeDialog);
        if (shift) {
            EXPECT_EQ(responder.Shown()[0].caption, fw::LoadResourceString(21572));
            EXPECT_EQ(responder.Shown()[0].text,
                fw::FillStrings(fw::LoadResourceString(21569), {fw::LoadResourceString(21571), QStringLiteral("/tmp/k.hky")}));
            EXPECT_EQ(responder.Shown()[0].type, fw::MB_OK | fw::MB_ICONINFORMATION);
        }
        EXPECT_EQ(names, (std::map<uint16_t, QString> {{57643, QStringLiteral("Undo")}, {4600, QStringLiteral("Spelling...")}}));
    }
    // The frame dies with this test body, before TearDown, so the manager must let go of its
    // filter here.
    CustomHotKeys::Get().DetachWindow(filter);
}

TEST_F(HotKeysTest, ThePresetAddressesTheFramesMenuAndCommandsReachTheEngine)
{
    QMainWindow frame;
    auto* filter = new fw::ui::AcceleratorFilter(&frame, {});
    CustomHotKeys::Get().AttachWindow(filter, {}, &frame);
    QTemporaryDir root;
    QFile preset(root.path() + QStringLiteral("/HKWord2003.dat"));
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write("[Keys]\n4600=F7\n");
    preset.close();
    SetProgramFolderForTesting(root.path() + QLatin1Char('/'));
    ASSERT_EQ(CustomHotKeys::Get().ApplyPreset(QStringLiteral("MS Word 2003")), 1);
    TCHotKeyEngine* engine = CustomHotKeys::Get().Engine();
    ASSERT_TRUE(engine);
    // The menu was taken at attach time, before an engine existed, and has to reach the engine the
    // preset creates.
    EXPECT_EQ(engine->Menu(), frame.menuBar());
    CustomHotKeys::Get().NotifyCommand();
    CustomHotKeys::Get().NotifyCommand();
    EXPECT_EQ(engine->CommandsSeen(), 2);
    CustomHotKeys::Get().DetachWindow(filter);
}

} // namespace
