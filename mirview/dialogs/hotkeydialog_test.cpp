// The hot-key dialog on screen: the commands with their names and keys, giving a key (taken from
// the command that had it), taking keys off, and the three ways out.
#include "dialogs/hotkeydialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "hotkeys/hotkeyengine.h"

namespace {

template <class W>
W* Find(QWidget& window, int id)
{
    return window.findChild<W*>(QString::number(id));
}

fw::ui::AccelEntry Key(const char* text, uint16_t command)
{
    fw::ui::AccelEntry e;
    EXPECT_TRUE(AccelEntryFromText(QString::fromLatin1(text), e)) << text;
    e.command = command;
    return e;
}

HotKeyDialogRecord Record()
{
    HotKeyDialogRecord r;
    r.keys = fw::ui::AccelTable({Key("Ctrl+O", 57601), Key("Ctrl+B", 4202), Key("F7", 4600)});
    r.defaults = r.keys;
    r.names = {{57601, QStringLiteral("Open...")}, {4202, QStringLiteral("Bold")}, {4203, QStringLiteral("Italic")}};
    r.file = QStringLiteral("/tmp/keys.hky");
    return r;
}

// The rows as "name=keys".
QStringList Rows(QTableWidget& table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.item(r, 0)->text() + QLatin1Char('=') + table.item(r, 1)->text();
    return out;
}

void Choose(QTableWidget& table, const QString& name)
{
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.item(r, 0)->text() == name)
            table.setCurrentCell(r, 0);
}

TEST(HotKeyDialog, AKeyMovesToTheChosenCommandAndKeysComeOff)
{
    HotKeyDialogRecord record = Record();
    CHotKeyDialog dialog(record);
    auto* table = Find<QTableWidget>(dialog, CHotKeyDialog::kCommandsId);
    ASSERT_TRUE(table);
    // Named commands, and a command that only has a key, by number.
    EXPECT_EQ(Rows(*table), QStringList({"Bold=Ctrl+B", "Italic=", "Command 4600=F7", "Open...=Ctrl+O"}));
    EXPECT_EQ(dialog.CurrentCommand(), 0);
    EXPECT_FALSE(dialog.AssignKey(QStringLiteral("Ctrl+I")));

    Choose(*table, QStringLiteral("Italic"));
    ASSERT_EQ(dialog.CurrentCommand(), 4203);
    EXPECT_TRUE(dialog.AssignKey(QStringLiteral("Ctrl+I")));
    // Ctrl+B leaves Bold for Italic.
    EXPECT_TRUE(dialog.AssignKey(QStringLiteral("Ctrl+B")));
    EXPECT_EQ(Rows(*table), QStringList({"Bold=", "Italic=Ctrl+I, Ctrl+B", "Command 4600=F7", "Open...=Ctrl+O"}));
    EXPECT_EQ(record.keys.Find(fw::ui::FCONTROL, 'B'), 4203);
    Choose(*table, QStringLiteral("Open..."));
    dialog.RemoveKeys();
    EXPECT_EQ(record.keys.Find(fw::ui::FCONTROL, 'O'), 0);
    EXPECT_EQ(record.keys.Entries().size(), 3u);
}

TEST(HotKeyDialog, TheButtonsAnswerUseDefaultsOrNothingWithTheFile)
{
    const struct {
        int button;
        int result;
        int16_t answer;
    } cases[] = {
        {CHotKeyDialog::kUseId, QDialog::Accepted, 1},
        {CHotKeyDialog::kDefaultsId, QDialog::Accepted, 2},
        {CHotKeyDialog::kCloseId, QDialog::Rejected, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        HotKeyDialogRecord record = Record();
        CHotKeyDialog dialog(record);
        Find<QLineEdit>(dialog, CHotKeyDialog::kFileId)->setText(QStringLiteral(" /tmp/other.hky "));
        Find<QPushButton>(dialog, c.button)->click();
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(record.result, c.answer);
        EXPECT_EQ(record.file, c.answer ? QStringLiteral("/tmp/other.hky") : QStringLiteral("/tmp/keys.hky"));
    }
}

} // namespace
