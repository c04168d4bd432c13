// Accelerator tables: which key with which modifiers sends which command. A table is a list of
// entries in the stored layout (6 bytes each: flags, a pad byte, the virtual key and the command,
// little-endian); the language satellites carry the program's default tables by number, and the
// hot-key customisation hands over tables in the same layout. A filter on a window applies its
// table to the keys of that window before they reach the focused widget.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QObject>
#include <QString>

#include "framework/ui/keynames.h"

class QWidget;

namespace fw::ui {

struct AccelEntry {
    uint8_t flags = FVIRTKEY;
    uint16_t key = 0;
    uint16_t command = 0;
    bool operator==(const AccelEntry&) const = default;
};

class AccelTable {
public:
    static constexpr size_t kEntrySize = 6;

    AccelTable() = default;
    explicit AccelTable(std::vector<AccelEntry> entries) : m_entries(std::move(entries)) {}
    // The entries of the stored layout; a trailing partial entry is ignored.
    static AccelTable FromBytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> Bytes() const;

    // The command of a virtual key with these modifier flags (FSHIFT, FCONTROL, FALT); 0 when
    // the table has none. The first matching entry wins.
    uint16_t Find(uint8_t modifiers, uint16_t key) const;
    const std::vector<AccelEntry>& Entries() const { return m_entries; }
    // The key of the command's first entry as menus show it ("Ctrl+O"); empty when none.
    QString KeyTextOf(uint16_t command) const;
    bool IsEmpty() const { return m_entries.empty(); }

private:
    std::vector<AccelEntry> m_entries;
};

// Table `id` of the satellite that serves the program's strings; empty when it has none.
AccelTable LoadAcceleratorTable(unsigned id);

// The virtual key of a Qt key (letters, digits, function, editing and navigation keys); 0 for
// keys without one.
uint16_t VirtualKeyFromQt(int qtKey);
// FSHIFT, FCONTROL and FALT of the keyboard modifiers.
uint8_t AccelModifiersFromQt(Qt::KeyboardModifiers modifiers);

// Applies a table to the key presses of a window and everything in it. A key of the table runs
// its command through `execute`; when that answers true the key goes no further.
class AcceleratorFilter : public QObject {
public:
    AcceleratorFilter(QWidget* window, std::function<bool(int command)> execute);
    ~AcceleratorFilter() override;

    // The window takes a new table (the previous one is dropped).
    void SetTable(AccelTable table) { m_table = std::move(table); }
    const AccelTable& Table() const { return m_table; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<bool(int)> m_execute;
    AccelTable m_table;
};

} // namespace fw::ui
