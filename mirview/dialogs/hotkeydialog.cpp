#include "dialogs/hotkeydialog.h"

#include <set>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/appservices.h"
#include "dialogs/idbutton.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "hotkeys/hotkeyengine.h"

namespace {

// The dialog's texts.
constexpr unsigned kTitle = 22275, kCommandColumn = 22276, kKeysColumn = 22277, kAssign = 22278, kRemove = 22279,
                   kUse = 22280, kDefaults = 22281, kClose = 22282, kNewKey = 22283, kFileCaption = 22284,
                   kUnnamedCommand = 22285;
QString Text(unsigned id) { return fw::LoadResourceString(id); }

// A command the menus do not name: "Command 4600" (the same without a satellite).
QString UnnamedCommand(int command)
{
    QString format = Text(kUnnamedCommand);
    if (format.isEmpty())
        format = QStringLiteral("Command %d");
    return format.replace(QLatin1String("%d"), QString::number(command));
}

} // namespace

CHotKeyDialog::CHotKeyDialog(HotKeyDialogRecord& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(HotKeyDialogRecord::kTemplate));
    setWindowTitle(Text(kTitle));
    auto* layout = new QGridLayout(this);

    m_commands = new QTableWidget(0, 2, this);
    m_commands->setObjectName(QString::number(kCommandsId));
    m_commands->setHorizontalHeaderLabels({Text(kCommandColumn), Text(kKeysColumn)});
    m_commands->horizontalHeader()->setStretchLastSection(true);
    m_commands->verticalHeader()->hide();
    m_commands->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_commands->setSelectionMode(QAbstractItemView::SingleSelection);
    m_commands->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_commands->setMinimumSize(420, 260);

    m_keyEdit = new QKeySequenceEdit(this);
    m_keyEdit->setObjectName(QString::number(kKeyEditId));
    auto* assign = IdButton(this, Text(kAssign), kAssignId);
    auto* remove = IdButton(this, Text(kRemove), kRemoveId);
    m_file = new QLineEdit(record.file, this);
    m_file->setObjectName(QString::number(kFileId));
    auto* use = IdButton(this, Text(kUse), kUseId);
    auto* defaults = IdButton(this, Text(kDefaults), kDefaultsId);
    auto* close = IdButton(this, Text(kClose), kCloseId);

    auto* keyRow = new QHBoxLayout;
    auto* keyCaption = new QLabel(Text(kNewKey), this);
    keyCaption->setBuddy(m_keyEdit);
    keyRow->addWidget(keyCaption);
    keyRow->addWidget(m_keyEdit, 1);
    keyRow->addWidget(assign);
    keyRow->addWidget(remove);
    auto* fileRow = new QHBoxLayout;
    auto* fileCaption = new QLabel(Text(kFileCaption), this);
    fileCaption->setBuddy(m_file);
    fileRow->addWidget(fileCaption);
    fileRow->addWidget(m_file, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(use);
    buttons->addWidget(defaults);
    buttons->addWidget(close);
    layout->addWidget(m_commands, 0, 0);
    layout->addLayout(keyRow, 1, 0);
    layout->addLayout(fileRow, 2, 0);
    layout->addLayout(buttons, 3, 0);

    Fill();
    connect(assign, &QPushButton::clicked, this, [this] {
        // One key per assignment: the first of what was typed.
        const QKeySequence typed = m_keyEdit->keySequence();
        if (typed.isEmpty() || !AssignKey(QKeySequence(typed[0]).toString(QKeySequence::PortableText)))
            fw::Beep();
        m_keyEdit->clear();
    });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveKeys(); });
    connect(use, &QPushButton::clicked, this, [this] { Finish(1); });
    connect(defaults, &QPushButton::clicked, this, [this] { Finish(2); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CHotKeyDialog::Fill()
{
    const int current = CurrentCommand();
    std::map<uint16_t, QStringList> keys;
    for (const fw::ui::AccelEntry& e : m_record.keys.Entries())
        if (const QString text = AccelEntryToText(e); !text.isEmpty())
            keys[e.command].append(QKeySequence::fromString(text, QKeySequence::PortableText).toString(QKeySequence::NativeText));
    std::set<uint16_t> commands;
    for (const auto& [command, name] : m_record.names)
        commands.insert(command);
    for (const auto& [command, k] : keys)
        commands.insert(command);
    for (const fw::ui::AccelEntry& e : m_record.defaults.Entries())
        commands.insert(e.command);
    m_commands->setRowCount(int(commands.size()));
    int row = 0;
    for (const uint16_t command : commands) {
        const auto name = m_record.names.find(command);
        auto* item = new QTableWidgetItem(name != m_record.names.end() && !name->second.isEmpty()
                ? name->second : UnnamedCommand(command));
        item->setData(Qt::UserRole, int(command));
        m_commands->setItem(row, 0, item);
        const auto k = keys.find(command);
        m_commands->setItem(row, 1, new QTableWidgetItem(k != keys.end() ? k->second.join(QStringLiteral(", ")) : QString()));
        if (command == current)
            m_commands->selectRow(row);
        ++row;
    }
}

int CHotKeyDialog::CurrentCommand() const
{
    const QTableWidgetItem* item = m_commands->currentRow() >= 0 ? m_commands->item(m_commands->currentRow(), 0) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

bool CHotKeyDialog::AssignKey(const QString& portableText)
{
    const int command = CurrentCommand();
    fw::ui::AccelEntry entry;
    if (!command || !AccelEntryFromText(portableText, entry))
        return false;
    entry.command = uint16_t(command);
    // One key runs one command: whoever had it loses it.
    std::vector<fw::ui::AccelEntry> entries;
    for (const fw::ui::AccelEntry& e : m_record.keys.Entries())
        if (e.key != entry.key || (e.flags & ~fw::ui::FVIRTKEY) != (entry.flags & ~fw::ui::FVIRTKEY))
            entries.push_back(e);
    entries.push_back(entry);
    m_record.keys = fw::ui::AccelTable(std::move(entries));
    Fill();
    return true;
}

void CHotKeyDialog::RemoveKeys()
{
    const int command = CurrentCommand();
    if (!command)
        return;
    std::vector<fw::ui::AccelEntry> entries;
    for (const fw::ui::AccelEntry& e : m_record.keys.Entries())
        if (e.command != command)
            entries.push_back(e);
    m_record.keys = fw::ui::AccelTable(std::move(entries));
    Fill();
}

void CHotKeyDialog::Finish(int result)
{
    m_record.file = m_file->text().trimmed();
    m_record.result = int16_t(result);
    accept();
}

void RegisterHotKeyDialog()
{
    fw::ui::RegisterDialog<HotKeyDialogRecord>(HotKeyDialogRecord::kTemplate, [](HotKeyDialogRecord& record) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        CHotKeyDialog dialog(record);
        return dialog.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
