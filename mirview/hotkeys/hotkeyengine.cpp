/*
 * Holds the working keys and the program's defaults, and converts the keys between accelerator
 * entries, portable key text in an INI file and a packed memory block. Start supplies the defaults
 * and LoadFile replaces the keys; RunDialog edits copies and takes them over on OK. Changes stay
 * in memory until the caller uses SaveFile, and a block from GetKeyTable is a snapshot that does
 * not follow later edits. Loading and saving share the two text conversions, so a key that one of
 * them cannot express does not survive the round trip.
 */
#include "hotkeys/hotkeyengine.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>

#include "framework/ui/dialogrunner.h"
#include "widgetry/menuresource.h"

namespace {

// Qt's key of a virtual key: letters and digits share their codes, function keys count from F1,
// the named keys by table.
int QtKeyFromVirtualKey(uint16_t vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    // F1 is 0x70 and the codes run on without gaps, so 0x7B gives F1 + 11 = F12, and 0x87 is F24.
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    // Codes not listed, such as 0x6C and 0x6E, end in 0; AccelEntryToText then returns empty text
    // and SaveFile leaves the key out.
    static constexpr std::pair<uint16_t, int> kNamed[] = {
        {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab}, {0x0D, Qt::Key_Return}, {0x13, Qt::Key_Pause},
        {0x1B, Qt::Key_Escape}, {0x20, Qt::Key_Space}, {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown},
        {0x23, Qt::Key_End}, {0x24, Qt::Key_Home}, {0x25, Qt::Key_Left}, {0x26, Qt::Key_Up},
        {0x27, Qt::Key_Right}, {0x28, Qt::Key_Down}, {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
        {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus}, {0x6D, Qt::Key_Minus}, {0x6F, Qt::Key_Slash},
    };
    for (const auto& [v, key] : kNamed)
        if (v == vk)
            return key;
    return 0;
}

constexpr char kKeysGroup[] = "Keys";

} // namespace

QString AccelEntryToText(const fw::ui::AccelEntry& entry)
{
    const int key = QtKeyFromVirtualKey(entry.key);
    if (!key)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (entry.flags & fw::ui::FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (entry.flags & fw::ui::FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (entry.flags & fw::ui::FALT)
        modifiers |= Qt::AltModifier;
    // The keypad's operator keys are told apart from the main keyboard's by the keypad mark.
    if (entry.key >= 0x6A && entry.key <= 0x6F)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::PortableText);
}

// Fills in flags and key but not the command, which the caller must set. On failure the entry is
// left untouched.
bool AccelEntryFromText(const QString& text, fw::ui::AccelEntry& entry)
{
    const QKeySequence sequence = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    // "Ctrl+K, Ctrl+C" counts two strokes and empty text none; an accelerator holds exactly one.
    if (sequence.count() != 1)
        return false;
    const QKeyCombination combination = sequence[0];
    uint16_t vk = fw::ui::VirtualKeyFromQt(combination.key());
    // Qt uses the same key for the main and keypad operators, so the keypad mark decides: with it,
    // plus becomes 0x6B.
    if (combination.keyboardModifiers() & Qt::KeypadModifier) {
        switch (combination.key()) {
        case Qt::Key_Asterisk: vk = 0x6A; break;
        case Qt::Key_Plus: vk = 0x6B; break;
        case Qt::Key_Minus: vk = 0x6D; break;
        case Qt::Key_Slash: vk = 0x6F; break;
        default: break;
        }
    }
    if (!vk)
        return false;
    entry.flags = uint8_t(fw::ui::FVIRTKEY | fw::ui::AccelModifiersFromQt(combination.keyboardModifiers()));
    entry.key = vk;
    return true;
}

namespace {

void CollectNames(const QList<QAction*>& actions, std::map<uint16_t, QString>& names, int depth)
{
    // Levels 0 to 8 are read, which also ends the recursion should a menu contain itself.
    if (depth > 8)
        return;
    for (const QAction* a : actions) {
        // An item that opens a submenu adds no name of its own, just those of the items below it.
        if (QMenu* sub = a->menu()) {
            CollectNames(sub->actions(), names, depth + 1);
            continue;
        }
        // An action without data converts to 0 and is skipped, and the upper limit keeps the cast
        // to 16 bits exact.
        const int id = a->data().toInt();
        if (id <= 0 || id > 0xFFFF || a->isSeparator())
            continue;
        // A "(&X)" mnemonic goes whole, before PlainText drops the marks.
        static const QRegularExpression kMnemonic(QStringLiteral("\\s*\\(&.\\)"));
        QString text = a->text().section(QLatin1Char('\t'), 0, 0);
        text.remove(kMnemonic);
        // emplace keeps the first name found when a command appears in the menu twice.
        names.emplace(uint16_t(id), PlainText(text).trimmed());
    }
}

} // namespace

std::map<uint16_t, QString> CommandNamesOfMenu(const QWidget* menu)
{
    std::map<uint16_t, QString> names;
    if (menu)
        CollectNames(menu->actions(), names, 0);
    return names;
}

TCHotKeyEngine::~TCHotKeyEngine() { End(); }

// Built afresh from the current keys at each call, so it has to be called again after the keys
// change. Null comes back if the allocation fails.
HGLOBALMEM TCHotKeyEngine::GetKeyTable()
{
    m_block = GlobalMemFree(m_block);
    const std::vector<uint8_t> bytes = m_keys.Bytes();
    m_block = GlobalMemAlloc(0, bytes.size());
    if (m_block)
        std::copy(bytes.begin(), bytes.end(), m_block->data);
    return m_block;
}

void TCHotKeyEngine::End() { m_block = GlobalMemFree(m_block); }

bool TCHotKeyEngine::Start(const fw::ui::AccelTable& defaults)
{
    m_defaults = defaults;
    // Keys loaded earlier win over the defaults. A file that was loaded but held no usable key
    // counts as none, so the defaults step in.
    if (m_keys.IsEmpty())
        m_keys = defaults;
    return true;
}

bool TCHotKeyEngine::HandleKey(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    (void)message;
    (void)wParam;
    (void)lParam;
    return false;
}

// Opens nothing itself; it stores the pointers. A null menu keeps the one set earlier, whereas a
// null window replaces the old one.
void TCHotKeyEngine::ShowEditor(QWidget* window, int32_t getMenuString, int32_t setMenuString, QWidget* menu, int32_t reserved)
{
    (void)getMenuString;
    (void)setMenuString;
    (void)reserved;
    m_window = window;
    if (menu)
        m_menu = menu;
}

int16_t TCHotKeyEngine::RunDialog()
{
    // The dialog works on copies, so leaving it by anything but OK changes neither the keys nor
    // the file name.
    HotKeyDialogRecord record;
    record.keys = m_keys;
    record.defaults = m_defaults;
    record.file = m_file;
    record.names = CommandNamesOfMenu(m_menu);
    if (fw::ui::RunDialog(HotKeyDialogRecord::kTemplate, record) != fw::IDOK)
        return 0;
    // The file name is taken over on OK whatever the result says; nothing is written to disk here.
    m_file = record.file;
    if (record.result == 1)
        m_keys = record.keys;
    else if (record.result == 2)
        m_keys = m_defaults;
    return record.result;
}

// Entries gather in a local list, so a failed load leaves the current keys and file name as they
// were. A readable file without valid keys succeeds and empties the table.
bool TCHotKeyEngine::LoadFile(const QString& path)
{
    // QSettings treats a missing file as an empty one without an error, so existence has to be
    // checked first.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return false;
    file.beginGroup(QLatin1String(kKeysGroup));
    std::vector<fw::ui::AccelEntry> entries;
    // Bounded: a file that is not ours cannot make the table grow without end.
    constexpr int kMaxEntries = 4096;
    for (const QString& name : file.childKeys()) {
        bool ok = false;
        const uint command = name.toUInt(&ok);
        if (!ok || command == 0 || command > 0xFFFF)
            continue;
        const QVariant value = file.value(name);
        // QSettings turns an unquoted "Ctrl+S, Shift+F12" into a string list, but returns the
        // quoted form that SaveFile produces as one string, which must be split here.
        const QStringList keys = value.typeId() == QMetaType::QStringList ? value.toStringList() : value.toString().split(QLatin1Char(','));
        for (const QString& k : keys) {
            fw::ui::AccelEntry entry;
            if (int(entries.size()) < kMaxEntries && AccelEntryFromText(k, entry)) {
                entry.command = uint16_t(command);
                entries.push_back(entry);
            }
        }
    }
    // The same order whatever order the file lists them in: by command, then by key.
    std::stable_sort(entries.begin(), entries.end(), [](const fw::ui::AccelEntry& a, const fw::ui::AccelEntry& b) {
        return a.command != b.command ? a.command < b.command : a.flags != b.flags ? a.flags < b.flags : a.key < b.key;
    });
    m_keys = fw::ui::AccelTable(std::move(entries));
    m_file = path;
    return true;
}

bool TCHotKeyEngine::SaveFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    QSettings file(path, QSettings::IniFormat);
    // Clearing the group first removes commands that no longer have a key; other groups in the
    // file stay.
    file.remove(QLatin1String(kKeysGroup));
    file.beginGroup(QLatin1String(kKeysGroup));
    // An INI key can appear once, so the keys of one command are gathered into a single value.
    std::map<uint16_t, QStringList> byCommand;
    for (const fw::ui::AccelEntry& e : m_keys.Entries()) {
        const QString text = AccelEntryToText(e);
        if (!text.isEmpty())
            byCommand[e.command].append(text);
    }
    for (const auto& [command, keys] : byCommand)
        file.setValue(QString::number(command), keys.join(QStringLiteral(", ")));
    file.endGroup();
    // Writes now, so the status below reflects a failed write; left to the destructor, the error
    // would go unreported.
    file.sync();
    return file.status() == QSettings::NoError;
}
