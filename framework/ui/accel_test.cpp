// Accelerator tables: the stored entry layout, key lookup with modifiers, key names, and the
// window filter that turns keys into commands before the focused widget sees them.
#include "framework/ui/accel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace fw::ui {
namespace {

TEST(AccelTable, StoredEntriesAreFlagsPadKeyAndCommandLittleEndian)
{
    // Two entries written field by field: Ctrl+Shift+Left → 4489 and Esc → 32768, then a stray
    // partial entry that is ignored.
    const std::vector<uint8_t> bytes = {
        0x0D, 0x00, 0x25, 0x00, 0x89, 0x11,  // FVIRTKEY|FSHIFT|FCONTROL, pad, VK_LEFT, 0x1189
        0x01, 0x00, 0x1B, 0x00, 0x00, 0x80,  // FVIRTKEY, pad, VK_ESCAPE, 0x8000
        0x01, 0x00, 0x41,
    };
    const AccelTable table = AccelTable::FromBytes(bytes);
    ASSERT_EQ(table.Entries().size(), 2u);
    EXPECT_EQ(table.Entries()[0], (AccelEntry{0x0D, 0x25, 4489}));
    EXPECT_EQ(table.Entries()[1], (AccelEntry{0x01, 0x1B, 32768}));
    EXPECT_EQ(table.Bytes(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
}

TEST(AccelTable, KeysMatchWithExactlyTheirModifiers)
{
    const AccelTable table({{FVIRTKEY, 0x1B, 32768},
                            {FVIRTKEY | FCONTROL, 'Z', 57643},
                            {FVIRTKEY | FCONTROL | FSHIFT, 0x24, 4493},
                            {FVIRTKEY | FCONTROL, 'Z', 1},  // shadowed: the first entry wins
                            {0, 'Q', 2}});                  // not a virtual-key entry
    struct Row {
        uint8_t modifiers;
        uint16_t key;
        uint16_t command;
    } rows[] = {
        {0, 0x1B, 32768},
        {FSHIFT, 0x1B, 0},
        {FCONTROL, 'Z', 57643},
        {FCONTROL | FALT, 'Z', 0},
        {0, 'Z', 0},
        {FSHIFT | FCONTROL, 0x24, 4493},
        {FCONTROL, 0x24, 0},
        {0, 'Q', 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.modifiers) << " " << r.key);
        EXPECT_EQ(table.Find(r.modifiers, r.key), r.command);
    }
}

TEST(AccelTable, KeyNamesParseIntoFlagsAndVirtualKeys)
{
    struct Row {
        const char* text;
        bool ok;
        uint8_t flags;
        uint16_t vk;
    } rows[] = {
        {"Esc", true, FVIRTKEY, 0x1B},
        {"Ctrl+Z", true, FVIRTKEY | FCONTROL, 'Z'},
        {"Shift+Ctrl+PgDn", true, FVIRTKEY | FCONTROL | FSHIFT, 0x22},
        {"Alt+F4", true, FVIRTKEY | FALT, 0x73},
        {"F24", true, FVIRTKEY, 0x87},
        {"7", true, FVIRTKEY, '7'},
        {"Num+", true, FVIRTKEY, 0x6B},
        {"F25", false, 0, 0},
        {"F0", false, 0, 0},
        {"Ctrl+Ctrl+A", false, 0, 0},
        {"Meta+A", false, 0, 0},
        {"a", false, 0, 0},
        {"Ctrl+", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        uint8_t flags = 0;
        uint16_t vk = 0;
        EXPECT_EQ(ParseAccelKey(r.text, flags, vk), r.ok);
        if (r.ok) {
            EXPECT_EQ(flags, r.flags);
            EXPECT_EQ(vk, r.vk);
            // Menus show the key the way the tables write it (modifiers Ctrl, Shift, Alt first).
            uint8_t again = 0;
            uint16_t againVk = 0;
            EXPECT_TRUE(ParseAccelKey(AccelKeyText(flags, vk), again, againVk)) << AccelKeyText(flags, vk);
            EXPECT_EQ(again, flags);
            EXPECT_EQ(againVk, vk);
        }
    }
    EXPECT_EQ(AccelKeyText(FVIRTKEY | FCONTROL | FSHIFT, 0x22), "Ctrl+Shift+PgDn");
    EXPECT_EQ(AccelKeyText(FVIRTKEY, 0x07), "");
    const AccelTable table({{FVIRTKEY | FCONTROL, 'O', 57601}, {FVIRTKEY | FCONTROL, 0x73, 57602},
                            {FVIRTKEY | FCONTROL, 'W', 57602}});
    EXPECT_EQ(table.KeyTextOf(57601), QStringLiteral("Ctrl+O"));
    EXPECT_EQ(table.KeyTextOf(57602), QStringLiteral("Ctrl+F4")) << "the first key of the command";
    EXPECT_EQ(table.KeyTextOf(57603), QString());
}

TEST(AccelTable, QtKeysMapToTheirVirtualKeys)
{
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Escape), 0x1B);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Z), 'Z');
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_F5), 0x74);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_PageDown), 0x22);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Shift), 0);
    EXPECT_EQ(AccelModifiersFromQt(Qt::ControlModifier | Qt::ShiftModifier), FCONTROL | FSHIFT);
}

// A widget that records the keys that reach it.
class KeyLog : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        keys.push_back(e->key());
        e->ignore();  // travels on to the parent
    }
};

TEST(AcceleratorFilter, KeysOfTheTableBecomeCommandsBeforeTheWidgetSeesThem)
{
    KeyLog window;
    std::vector<int> commands;
    bool handled = true;
    AcceleratorFilter filter(&window, [&](int command) {
        commands.push_back(command);
        return handled;
    });
    filter.SetTable(AccelTable({{FVIRTKEY, 0x1B, 32768}, {FVIRTKEY | FCONTROL, 'Z', 57643}}));

    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&window, &e);
    };
    press(Qt::Key_Escape, Qt::NoModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::NoModifier);  // not in the table: reaches the widget
    EXPECT_EQ(commands, (std::vector<int>{32768, 57643}));
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Z}));

    // A command nobody takes lets the key through, once.
    handled = false;
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(commands.size(), 3u);
    EXPECT_EQ(window.keys.back(), Qt::Key_Escape);

    // A key of the table overrides shortcuts, so it comes back as a key press.
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    over.ignore();
    QApplication::sendEvent(&window, &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(commands.size(), 3u);

    // Another window's keys are not ours.
    KeyLog other;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&other, &e);
    EXPECT_EQ(commands.size(), 3u);
    EXPECT_EQ(other.keys, (std::vector<int>{Qt::Key_Escape}));
}

// A line edit in the window (a docked pane's) keeps its own editing keys: Shift+arrows select in
// it and Ctrl+Z undoes in it, though the table binds both; keys it does not edit with, and every
// key of a read-only line edit, still go to the table.
TEST(AcceleratorFilter, ATextFieldInTheWindowKeepsItsEditingKeys)
{
    KeyLog window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(QStringLiteral("abcdef"), &window);
    layout->addWidget(edit);
    std::vector<int> commands;
    AcceleratorFilter filter(&window, [&](int command) {
        commands.push_back(command);
        return true;
    });
    filter.SetTable(AccelTable({{FVIRTKEY | FSHIFT, 0x25, 5104}, {FVIRTKEY | FCONTROL, 'Z', 57643},
                                {FVIRTKEY, 0x1B, 32768}, {FVIRTKEY, 0x72, 7127}}));
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(edit, &e);
    };
    edit->setCursorPosition(6);
    press(Qt::Key_Left, Qt::ShiftModifier);
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ef"));
    press(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abcd"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
    EXPECT_TRUE(commands.empty());
    // Keys the field does not edit with are the table's.
    press(Qt::Key_Escape, Qt::NoModifier);
    press(Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(commands, (std::vector<int>{32768, 7127}));

    edit->setReadOnly(true);
    commands.clear();
    press(Qt::Key_Left, Qt::ShiftModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(commands, (std::vector<int>{5104, 57643}));
}

} // namespace
} // namespace fw::ui
