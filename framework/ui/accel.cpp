#include "framework/ui/accel.h"

#include <dlfcn.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "framework/strings.h"

namespace fw::ui {

namespace {

// What a satellite exports for its accelerator tables: the entries of table `id` in the stored
// layout and their number, or null.
using SatelliteAccelerators = const unsigned char* (*)(unsigned int id, unsigned int* count);
constexpr char kSatelliteAcceleratorSymbol[] = "MirSatelliteAccelerators";

// A widget the user types text into (a pane's line edit, a spin box, an editable text box).
bool IsTextField(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

// The keys a text field edits with itself: moving and selecting (Shift, Ctrl, no Alt), deleting,
// and undo, redo, select all and the clipboard keys.
bool IsTextEditingKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods & Qt::AltModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return true;
    case Qt::Key_Z:
    case Qt::Key_Y:
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V:
        return (mods & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

} // namespace

AccelTable AccelTable::FromBytes(std::span<const uint8_t> bytes)
{
    std::vector<AccelEntry> entries;
    entries.reserve(bytes.size() / kEntrySize);
    for (size_t i = 0; i + kEntrySize <= bytes.size(); i += kEntrySize) {
        AccelEntry e;
        e.flags = bytes[i];
        e.key = uint16_t(bytes[i + 2] | (bytes[i + 3] << 8));
        e.command = uint16_t(bytes[i + 4] | (bytes[i + 5] << 8));
        entries.push_back(e);
    }
    return AccelTable(std::move(entries));
}

std::vector<uint8_t> AccelTable::Bytes() const
{
    std::vector<uint8_t> out;
    out.reserve(m_entries.size() * kEntrySize);
    for (const AccelEntry& e : m_entries) {
        out.push_back(e.flags);
        out.push_back(0);
        out.push_back(uint8_t(e.key & 0xFF));
        out.push_back(uint8_t(e.key >> 8));
        out.push_back(uint8_t(e.command & 0xFF));
        out.push_back(uint8_t(e.command >> 8));
    }
    return out;
}

uint16_t AccelTable::Find(uint8_t modifiers, uint16_t key) const
{
    const uint8_t wanted = modifiers & (FSHIFT | FCONTROL | FALT);
    for (const AccelEntry& e : m_entries)
        if ((e.flags & FVIRTKEY) && e.key == key && (e.flags & (FSHIFT | FCONTROL | FALT)) == wanted)
            return e.command;
    return 0;
}

QString AccelTable::KeyTextOf(uint16_t command) const
{
    for (const AccelEntry& e : m_entries)
        if (e.command == command)
            if (const std::string text = AccelKeyText(e.flags, e.key); !text.empty())
                return QString::fromStdString(text);
    return {};
}

AccelTable LoadAcceleratorTable(unsigned id)
{
    void* module = ResourceModule();
    if (!module)
        return {};
    const auto lookup = reinterpret_cast<SatelliteAccelerators>(dlsym(module, kSatelliteAcceleratorSymbol));
    unsigned count = 0;
    const unsigned char* bytes = lookup ? lookup(id, &count) : nullptr;
    if (!bytes)
        return {};
    return AccelTable::FromBytes(std::span<const uint8_t>(bytes, size_t(count) * AccelTable::kEntrySize));
}

uint16_t VirtualKeyFromQt(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return uint16_t('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return uint16_t('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return uint16_t(0x70 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

uint8_t AccelModifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    uint8_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= FSHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= FCONTROL;
    if (modifiers & Qt::AltModifier)
        flags |= FALT;
    return flags;
}

AcceleratorFilter::AcceleratorFilter(QWidget* window, std::function<bool(int)> execute)
    : QObject(window), m_window(window), m_execute(std::move(execute))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AcceleratorFilter::~AcceleratorFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != m_window && !m_window->isAncestorOf(widget)))
        return false;
    // Only where the key first arrives (the focus widget, or a window without one): a key the
    // focus widget ignores travels on to its parents through this filter again.
    const QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A text field in the window (a docked pane's line edit) keeps its own editing keys.
    if (IsTextField(widget) && IsTextEditingKey(*key))
        return false;
    const uint16_t command = m_table.Find(AccelModifiersFromQt(key->modifiers()), VirtualKeyFromQt(key->key()));
    if (!command)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // The key is ours: it comes back as a key press instead of triggering a shortcut.
        event->accept();
        return true;
    }
    return m_execute && m_execute(command);
}

} // namespace fw::ui
