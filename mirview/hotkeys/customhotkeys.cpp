/*
 * Lets the user replace the program's keyboard shortcuts with a hot-key file or preset, and
 * handles the Ctrl+Shift+digit macro keys. A single object holds the engine, the enabled flag, the
 * current file name and the last installed accelerator table. The engine reads a file and yields a
 * key table, which is handed to the window's accelerator filter and remembered as the base for
 * later editing. Key presses reach the engine first, and the macro shortcut is tried only when the
 * engine declines them. Attach the window before initializing, because the table remembered at the
 * start is taken from it.
 */
#include "hotkeys/customhotkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include "app/appservices.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "hotkeys/hotkeyengine.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kEnabledEntry = QStringLiteral("CustomHotKey");
const QString kFileEntry = QStringLiteral("CustomHotKeyFile");

// The notice of command 4633 with Shift held: its text (state, file), the two state texts, caption.
constexpr unsigned kStateNoticeText = 21569;
constexpr unsigned kStateOnText = 21570;
constexpr unsigned kStateOffText = 21571;
constexpr unsigned kStateNoticeCaption = 21572;

// Replaces `target` by a copy of `source` through a temporary file renamed over it, so that a
// copy that fails halfway leaves the user's file as it was. False when nothing was replaced.
bool ReplaceWithCopy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file, so every early return from here on leaves the target
    // untouched; only commit() puts the copy in its place.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[16384];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error, and a write shorter than the read counts as failure
        // too. Zero is the normal end of the file.
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
    }
    return out.commit();
}

// The user's folder for written hot-key files.
QString UserHotKeyFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mirview"));
}

// The digit key of a physical key: evdev codes 2-11 (X key codes 10-19) are 1 to 9 and 0 on
// every layout, which is what the scan code in bits 16-23 of the key message carries.
uint16_t VirtualKeyFromScanCode(uint32_t scan)
{
    // Scan code 0x04 gives '1' + 2, which is '3'. Zero comes after nine, so 0x0B is handled apart,
    // and a result of 0 means the key is no digit key.
    if (scan >= 0x02 && scan <= 0x0A)
        return uint16_t('1' + (scan - 0x02));
    if (scan == 0x0B)
        return '0';
    return 0;
}

// Without a native scan code (offscreen), the digit a US layout puts Shift on.
uint32_t ScanCodeFromQtKey(int key)
{
    // The position in the string is the digit: '#' stands at 3 and gives 0x02 + 3 - 1 = 0x04, the
    // code that VirtualKeyFromScanCode turns back into '3'. Both the plain digit and its shifted
    // sign are accepted, since Shift changes the key Qt reports.
    static constexpr char kShifted[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d)
        if (key == '0' + d || key == kShifted[d])
            return d == 0 ? 0x0B : uint32_t(0x02 + d - 1);
    return 0;
}

// Offers the key presses of a window to the manager before the focused widget sees them.
class HotKeyFilter : public QObject {
public:
    // The filter sits on the application, not on the window, so that it sees keys meant for any
    // child widget. As a child object of the window it is also deleted with it.
    explicit HotKeyFilter(QWidget* window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }
    ~HotKeyFilter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf looks only within the same window, so keys typed in a separate dialog pass
        // through even if the dialog has this window as its parent.
        if (!widget || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        const QWidget* focus = QApplication::focusWidget();
        // Qt offers an ignored key press to the parent widgets in turn, and each delivery passes
        // this filter. Accepting only the focus widget, or the window itself when nothing has the
        // focus, handles one key press once.
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        return CustomHotKeys::Get().PreTranslateKeyEvent(*static_cast<QKeyEvent*>(event));
    }

private:
    QWidget* m_window;
};

} // namespace

CustomHotKeys::CustomHotKeys() = default;
CustomHotKeys::~CustomHotKeys() = default;

CustomHotKeys& CustomHotKeys::Get()
{
    static CustomHotKeys keys;
    return keys;
}

void CustomHotKeys::ResetForTesting()
{
    m_engine.reset();
    m_remembered.reset();
    // -1 marks the flag as not yet read, so the next IsEnabled() goes to the profile again.
    m_enabled = -1;
    m_file.clear();
    m_window = nullptr;
    m_post = {};
    delete m_keyFilter;
    m_keyFilter = nullptr;
    m_menu = nullptr;
}

// May be called again: the old filter is deleted before a new one is made, as two installed
// filters would each offer the same key to the manager.
void CustomHotKeys::AttachWindow(fw::ui::AcceleratorFilter* keys, std::function<void(int)> postCommand, QWidget* window)
{
    m_window = keys;
    m_post = std::move(postCommand);
    delete m_keyFilter;
    m_keyFilter = window ? new HotKeyFilter(window) : nullptr;
    if (auto* frame = qobject_cast<QMainWindow*>(window))
        AttachMenu(frame->menuBar());
}

void CustomHotKeys::DetachWindow(fw::ui::AcceleratorFilter* keys)
{
    // A call for a filter other than the attached one is ignored, so a window that has already
    // been replaced cannot detach its successor.
    if (m_window != keys)
        return;
    Shutdown();
    delete m_keyFilter;
    m_keyFilter = nullptr;
    m_window = nullptr;
    m_post = {};
    m_menu = nullptr;
}

// The profile is read once, on the first question, and the cached value is used from then on. Only
// the value 1 counts as enabled.
bool CustomHotKeys::IsEnabled()
{
    if (m_enabled < 0)
        m_enabled = fw::GetProfileInt(kSettings, kEnabledEntry, 0);
    return m_enabled == 1;
}

void CustomHotKeys::SetEnabled(int n)
{
    m_enabled = n;
    fw::WriteProfileInt(kSettings, kEnabledEntry, n);
}

bool CustomHotKeys::CreateHotKeyObject()
{
    if (!m_engine)
        m_engine = std::make_unique<TCHotKeyEngine>();
    return true;
}

void CustomHotKeys::ReleaseHotKeyObject()
{
    if (!m_engine)
        return;
    m_engine->End();
    m_engine.reset();
}

// The table is remembered even with no window attached; Customize and ApplyPreset start the engine
// from it when custom keys are off.
void CustomHotKeys::InstallTable(const fw::ui::AccelTable& table)
{
    if (m_window)
        m_window->SetTable(table);
    m_remembered = table;
}

void CustomHotKeys::InstallKeyTable()
{
    if (!m_engine)
        return;
    HGLOBALMEM block = m_engine->GetKeyTable();
    const auto* bytes = static_cast<const uint8_t*>(GlobalMemLock(block));
    if (!bytes)
        return;
    // A negative key count becomes 0, and the size is also capped by the block itself, so a count
    // larger than the block holds never leads to reading past its end.
    const size_t count = size_t(std::max<int>(m_engine->GetKeyCount(), 0));
    const size_t size = std::min(GlobalMemSize(block), count * fw::ui::AccelTable::kEntrySize);
    InstallTable(fw::ui::AccelTable::FromBytes(std::span<const uint8_t>(bytes, size)));
    GlobalMemUnlock(block);
}

// True means that a file name is stored and an engine exists. Callers take false as the reason to
// switch custom keys off.
bool CustomHotKeys::LoadHotKeyFile()
{
    m_file = fw::GetProfileString(kSettings, kFileEntry);
    if (m_file.isEmpty() || !m_engine)
        return false;
    m_engine->LoadFile(m_file);
    InstallKeyTable();
    return true;
}

void CustomHotKeys::Initialize()
{
    // Taken before any hot-key file is loaded, so the remembered table is the window's own. It is
    // filled even when custom keys are off, because RestoreDefaultAccelerators does nothing
    // without it.
    if (!m_remembered && m_window)
        m_remembered = m_window->Table();
    if (!IsEnabled())
        return;
    if (!CreateHotKeyObject()) {
        SetEnabled(0);
        return;
    }
    m_engine->SetMode(1);
    if (!LoadHotKeyFile())
        SetEnabled(0);
}

void CustomHotKeys::Shutdown()
{
    if (IsEnabled())
        ReleaseHotKeyObject();
}

void CustomHotKeys::OnFrameActivated()
{
    // Every document shares the main frame's one menu bar.
    if (IsEnabled() && m_engine && m_menu)
        m_engine->SetMenu(m_menu);
}

void CustomHotKeys::AttachMenu(QWidget* menu)
{
    // Kept even while custom keys are off, so that Customize and ApplyPreset can pass the menu to
    // the engine when they switch them on.
    m_menu = menu;
    if (IsEnabled() && m_engine)
        m_engine->SetMenu(menu);
}

QString CustomHotKeys::MakeDefaultHotKeyPath(const QString& name)
{
    return UserHotKeyFolder() + QLatin1Char('/') + name;
}

void CustomHotKeys::SaveHotKeyFile()
{
    // A name ending in '/' is only a folder, which is what Customize supplies when no file was
    // ever chosen. Both cases get the default file name here.
    if (m_file.isEmpty() || m_file.endsWith(QLatin1Char('/')))
        m_file = MakeDefaultHotKeyPath(QStringLiteral("mirview.hky"));
    fw::WriteProfileString(kSettings, kFileEntry, m_file);
    if (!m_file.isEmpty() && m_engine) {
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        m_engine->SaveFile(m_file);
    }
}

void CustomHotKeys::RestoreDefaultAccelerators()
{
    if (!m_remembered)
        return;
    const fw::ui::AccelTable defaults = fw::ui::LoadAcceleratorTable(128);
    // If the resource yields no entries, the current table stays, so the window is not left
    // without shortcuts.
    if (!defaults.IsEmpty())
        InstallTable(defaults);
}

void CustomHotKeys::Customize()
{
    // Asks for the keyboard's state at this moment rather than the state at the last event Qt
    // processed.
    Customize(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
}

void CustomHotKeys::Customize(bool shiftHeld)
{
    if (IsEnabled()) {
        if (!m_engine)
            CreateHotKeyObject();
        // With custom keys on, editing starts from the stored file; with them off, it starts from
        // the remembered table.
        if (!LoadHotKeyFile())
            SetEnabled(0);
    } else if (CreateHotKeyObject()) {
        m_engine->Start(m_remembered.value_or(fw::ui::AccelTable()));
    } else {
        SetEnabled(0);
    }
    if (m_file.isEmpty())
        m_file = fw::GetProfileString(kSettings, kFileEntry);
    if (m_file.isEmpty())
        m_file = MakeDefaultHotKeyPath(QString());
    m_engine->SetFileName(m_file);
    // Taken after the defaults are filled in, so the profile entry is rewritten below only if the
    // dialog itself changed the name.
    const QString before = m_file;
    if (shiftHeld) {
        const QString text = fw::FillStrings(fw::LoadResourceString(kStateNoticeText),
            {fw::LoadResourceString(IsEnabled() ? kStateOnText : kStateOffText), m_file});
        fw::Prompt(text, fw::LoadResourceString(kStateNoticeCaption), fw::MB_OK | fw::MB_ICONINFORMATION);
    }
    // The menu-string messages of a separate key server have no use in-process.
    m_engine->ShowEditor(m_keyFilter ? qobject_cast<QWidget*>(m_keyFilter->parent()) : nullptr, 0, 0, m_menu, 0);
    const int16_t result = m_engine->RunDialog();
    m_file = m_engine->GetFileName();
    InstallKeyTable();
    if (m_file != before)
        fw::WriteProfileString(kSettings, kFileEntry, m_file);
    // Result 1 enables and saves the edited keys. Result 2 disables them, and must restore the
    // defaults after InstallKeyTable above, which has just put the engine's table in the window.
    if (result == 1) {
        SetEnabled(1);
        SaveHotKeyFile();
        m_engine->SetMenu(m_menu);
    } else if (result == 2) {
        SetEnabled(0);
        RestoreDefaultAccelerators();
    } else if (result == 0) {
        const QString name = m_file.section(QLatin1Char('/'), -1).toLower();
        // These are the lower-cased names of two of the files ApplyPreset writes. With one of them
        // current, result 0 still enables custom keys, but without saving the file.
        if (name == QLatin1String("hkhan2004.hky") || name == QLatin1String("hkword2003.hky")) {
            SetEnabled(1);
            m_engine->SetMenu(m_menu);
        }
    }
    // The engine is kept only while custom keys are on; one made just for the dialog ends here.
    if (!IsEnabled())
        ReleaseHotKeyObject();
}

// Returns 0 for an unknown name, with nothing changed, 1 when a preset was put in use, and 2 when
// custom keys were reset to the program's defaults.
int CustomHotKeys::ApplyPreset(const QString& name)
{
    const QString root = ProgramFolder();
    QString target, source;
    int outcome = 0;
    if (name == QStringLiteral("초기화")) {
        outcome = 2;
    } else if (name == QStringLiteral("Zelmirth 2005") || name == QStringLiteral("초보자") || name == QStringLiteral("전문가")) {
        target = QStringLiteral("HKMireth.hky");
        source = QStringLiteral("HKMireth.dat");
        outcome = 1;
    } else if (name == QStringLiteral("MS Word 2003")) {
        target = QStringLiteral("HKWord2003.hky");
        source = QStringLiteral("HKWord2003.dat");
        outcome = 1;
    } else if (name == QStringLiteral("한글 2004")) {
        target = QStringLiteral("HKHan2004.hky");
        source = QStringLiteral("HKHan2004.dat");
        outcome = 1;
    } else {
        return 0;
    }
    // Presets are read from the program's folder; the copies the user may change are written to
    // the user's own folder.
    m_file = outcome == 1 ? MakeDefaultHotKeyPath(target) : QString();
    if (m_engine)
        m_engine->SetFileName(m_file);
    // For a reset the name is empty, so this also clears the stored file entry.
    fw::WriteProfileString(kSettings, kFileEntry, m_file);
    if (outcome == 1) {
        if (!IsEnabled()) {
            if (!CreateHotKeyObject())
                return 0;
            m_engine->Start(m_remembered.value_or(fw::ui::AccelTable()));
            SetEnabled(1);
        }
        // The folder must exist before the copy, since QSaveFile creates its temporary file beside
        // the target.
        QDir().mkpath(UserHotKeyFolder());
        // When the preset cannot be copied, the user's file there is loaded as it is.
        if (ReplaceWithCopy(root + source, m_file))
            QFile::setPermissions(m_file, QFile::permissions(m_file) | QFileDevice::WriteOwner);
        m_engine->LoadFile(m_file);
        m_engine->SetMode(1);
        m_engine->SetMenu(m_menu);
        InstallKeyTable();
        return 1;
    }
    if (IsEnabled()) {
        if (m_engine)
            m_engine->SetMode(1);
        SetEnabled(0);
        // Released before the defaults are restored, so that from here on only the window's
        // accelerator table is in effect.
        ReleaseHotKeyObject();
    }
    RestoreDefaultAccelerators();
    return 2;
}

// Builds the table from the engine's keys without installing or remembering it. No value means
// there is no engine; an empty table means its key block could not be locked.
std::optional<fw::ui::AccelTable> CustomHotKeys::BuildAcceleratorTable()
{
    if (!m_engine)
        return std::nullopt;
    HGLOBALMEM block = m_engine->GetKeyTable();
    const auto* bytes = static_cast<const uint8_t*>(GlobalMemLock(block));
    if (!bytes)
        return fw::ui::AccelTable();
    const size_t count = size_t(std::max<int>(m_engine->GetKeyCount(), 0));
    fw::ui::AccelTable table = fw::ui::AccelTable::FromBytes(
        std::span<const uint8_t>(bytes, std::min(GlobalMemSize(block), count * fw::ui::AccelTable::kEntrySize)));
    GlobalMemUnlock(block);
    return table;
}

void CustomHotKeys::NotifyCommand()
{
    if (m_engine)
        m_engine->OnCommandDone();
}

bool CustomHotKeys::HandleMacroShortcut(uint32_t message, uint32_t wParam, uint32_t lParam, bool ctrl, bool shift, bool alt,
    const std::function<void(int)>& post)
{
    (void)wParam;
    if ((message != kWmKeyDown && message != kWmSysKeyDown) || alt || !ctrl || !shift)
        return false;
    const uint16_t vk = VirtualKeyFromScanCode((lParam >> 16) & 0xFF);
    if (!vk)
        return false;
    // Slots follow the keyboard row: '1' is slot 0, '9' is slot 8 and '0' is slot 9.
    const int slot = vk == '0' ? 9 : vk - '1';
    if (post)
        post(kFirstMacroSlotCommand + slot);
    // The key counts as handled even when there is no function to post the command to.
    return true;
}

bool CustomHotKeys::PreTranslateKey(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    if (IsEnabled() && m_engine && m_engine->HandleKey(message, wParam, lParam))
        return true;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    return HandleMacroShortcut(message, wParam, lParam, mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
        mods & Qt::AltModifier, m_post);
}

bool CustomHotKeys::PreTranslateKeyEvent(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    // X key codes are evdev codes plus 8; without a native code the key itself tells the digit.
    uint32_t scan = event.nativeScanCode() > 8 ? event.nativeScanCode() - 8 : 0;
    // Any key whose native code is not a digit's goes through the fallback, which gives 0 for
    // non-digits; the engine then has only wParam to tell such keys apart.
    if (!VirtualKeyFromScanCode(scan))
        scan = ScanCodeFromQtKey(event.key());
    const uint32_t message = (event.modifiers() & Qt::AltModifier) ? kWmSysKeyDown : kWmKeyDown;
    // Packs the scan code where HandleMacroShortcut looks for it. Native code 12 becomes scan 4
    // and lParam 0x40000, which is read back as '3' and posts the command of slot 2.
    const uint32_t lParam = (scan & 0xFF) << 16;
    const uint32_t wParam = fw::ui::VirtualKeyFromQt(event.key());
    if (IsEnabled() && m_engine && m_engine->HandleKey(message, wParam, lParam))
        return true;
    // Uses the modifiers stored in the event, which belong to this key press even if the keys have
    // been released since.
    const Qt::KeyboardModifiers mods = event.modifiers();
    return HandleMacroShortcut(message, wParam, lParam, mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
        mods & Qt::AltModifier, m_post);
}
