// The user's own hot keys: one program-wide manager that starts the hot-key engine when custom
// keys are on ("Settings" "CustomHotKey" = 1), hands its table to the main window's accelerator
// filter, runs the customisation (command 4633), applies the named presets (shipped in the
// program's folder, copied to the user's config folder) and turns Ctrl+Shift+digit (the physical
// digit key, whatever the layout makes of Shift) into the macro slot commands 4659-4668.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "framework/ui/accel.h"

class QKeyEvent;
class QWidget;
class TCHotKeyEngine;

inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmSysKeyDown = 0x0104;
inline constexpr int kFirstMacroSlotCommand = 4659;
inline constexpr int kCustomizeHotKeysCommand = 4633;

class CustomHotKeys {
public:
    static CustomHotKeys& Get();

    // The main window's accelerator filter and how to post a command to the main frame; the
    // frame attaches itself when it is made and detaches when it goes. With a window, the key
    // presses inside it pass PreTranslateKeyEvent first.
    void AttachWindow(fw::ui::AcceleratorFilter* keys, std::function<void(int command)> postCommand,
        QWidget* window = nullptr);
    void DetachWindow(fw::ui::AcceleratorFilter* keys);

    void Initialize();
    void Shutdown();
    void OnFrameActivated();
    // The menu the keys address: the main frame's menu bar (taken from the window it attaches).
    void AttachMenu(QWidget* menu);
    // Command 4633; with Shift held a notice of the state and the file comes first.
    void Customize();
    void Customize(bool shiftHeld);
    // A key-down of a document window (message, virtual key, lParam with the scan code in bits
    // 16-23); true when consumed.
    bool PreTranslateKey(uint32_t message, uint32_t wParam, uint32_t lParam);
    // The same for a Qt key press.
    bool PreTranslateKeyEvent(const QKeyEvent& event);
    void NotifyCommand();
    // 0 unknown name (nothing changed), 1 preset applied, 2 back to the default keys.
    int ApplyPreset(const QString& name);
    // The engine's keys as a table; empty without an engine.
    std::optional<fw::ui::AccelTable> BuildAcceleratorTable();

    bool IsEnabled();
    void SetEnabled(int n);
    bool CreateHotKeyObject();
    void ReleaseHotKeyObject();
    bool LoadHotKeyFile();
    void SaveHotKeyFile();
    void RestoreDefaultAccelerators();
    // The name inside the user's hot-key folder (the user config folder's program folder).
    static QString MakeDefaultHotKeyPath(const QString& name);
    static bool HandleMacroShortcut(uint32_t message, uint32_t wParam, uint32_t lParam, bool ctrl, bool shift, bool alt,
        const std::function<void(int)>& post);

    TCHotKeyEngine* Engine() const { return m_engine.get(); }
    const QString& FilePath() const { return m_file; }
    // Tests: forget everything (state read again from the profile).
    void ResetForTesting();

    ~CustomHotKeys();

private:
    CustomHotKeys();
    void InstallKeyTable();
    void InstallTable(const fw::ui::AccelTable& table);

    std::unique_ptr<TCHotKeyEngine> m_engine;
    std::optional<fw::ui::AccelTable> m_remembered;
    int m_enabled = -1;
    QString m_file;
    fw::ui::AcceleratorFilter* m_window = nullptr;
    std::function<void(int)> m_post;
    QPointer<QObject> m_keyFilter; // owned by the window
    QPointer<QWidget> m_menu;
};
