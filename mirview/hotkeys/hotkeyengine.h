// The hot-key engine: the user's own keyboard shortcuts, kept in a hot-key file (an INI file of
// QSettings: under [Keys], each entry "<command>=<key sequences>" in QKeySequence's portable
// text, several keys separated by ", "), handed to the program as accelerator entries in a global
// memory block, and edited through the dialog runner. In-process: the thirteen operations the
// program calls are plain members (the numbers are the operations' dispatch numbers).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <map>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "framework/globalmem.h"
#include "framework/ui/accel.h"

// The customisation dialog's record: the keys, the file, and on OK what to do with them.
struct HotKeyDialogRecord {
    static constexpr int kTemplate = 29761;
    fw::ui::AccelTable keys;     // the keys in force, edited in place
    fw::ui::AccelTable defaults; // the program's own keys
    QString file;                // the hot-key file, changed when the user picks another
    std::map<uint16_t, QString> names; // command names, from the menu the keys address
    // 1: use these keys (they are saved to the file), 2: go back to the program's own keys.
    int16_t result = 0;
};

class TCHotKeyEngine {
public:
    TCHotKeyEngine() = default;
    ~TCHotKeyEngine();
    TCHotKeyEngine(const TCHotKeyEngine&) = delete;
    TCHotKeyEngine& operator=(const TCHotKeyEngine&) = delete;

    // 1: the hot-key file.
    QString GetFileName() const { return m_file; }
    void SetFileName(const QString& file) { m_file = file; }
    // 2, 3: the keys as a block of 6-byte accelerator entries (owned by the engine, valid until
    // the next call of GetKeyTable or End) and their number.
    HGLOBALMEM GetKeyTable();
    int16_t GetKeyCount() const { return int16_t(m_keys.Entries().size()); }
    // 4: ends the engine's work (the block is freed).
    void End();
    // 5: the program's current table; it becomes the keys when none are loaded.
    bool Start(const fw::ui::AccelTable& defaults);
    // 6: a key message; the accelerator table does the work, so the engine consumes nothing.
    bool HandleKey(uint32_t message, uint32_t wParam, uint32_t lParam);
    // 7: the menu the keys address (a menu bar or menu; kept for the dialog's command names).
    void SetMenu(QWidget* menu) { m_menu = menu; }
    // 8: the customisation dialog: 1 use the keys, 2 the default keys, other nothing.
    int16_t RunDialog();
    // 9, 10: reads or writes a hot-key file; false when it cannot be read or written.
    bool LoadFile(const QString& path);
    bool SaveFile(const QString& path);
    // 11: what the dialog needs of the program (main window, the two message numbers, menu).
    void ShowEditor(QWidget* window, int32_t getMenuString, int32_t setMenuString, QWidget* menu, int32_t reserved);
    // 12: told after every command and view activation.
    void OnCommandDone() { ++m_commandsSeen; }
    // 13: the engine's mode.
    void SetMode(int16_t mode) { m_mode = mode; }

    const fw::ui::AccelTable& Keys() const { return m_keys; }
    void SetKeys(fw::ui::AccelTable keys) { m_keys = std::move(keys); }
    int16_t Mode() const { return m_mode; }
    QWidget* Menu() const { return m_menu; }
    int CommandsSeen() const { return m_commandsSeen; }

private:
    QString m_file;
    fw::ui::AccelTable m_keys;
    fw::ui::AccelTable m_defaults;
    HGLOBALMEM m_block = nullptr;
    QPointer<QWidget> m_menu;
    QPointer<QWidget> m_window;
    int m_commandsSeen = 0;
    int16_t m_mode = 0;
};

// A key sequence's text and back, for one accelerator entry (empty / false for keys without one).
QString AccelEntryToText(const fw::ui::AccelEntry& entry);
bool AccelEntryFromText(const QString& text, fw::ui::AccelEntry& entry);
// The commands of a menu bar or menu and its submenus with their item texts (mnemonics and
// shortcut texts taken off).
std::map<uint16_t, QString> CommandNamesOfMenu(const QWidget* menu);
