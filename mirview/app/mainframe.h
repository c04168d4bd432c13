// The bare frames of the program: CMainFrame, the main window with an MDI client area, and
// CChildFrame, one MDI child per document holding that document's view. The main frame answers
// the layout's questions about the open documents (TCMdiHost) while it exists. The view itself is
// made through CChildFrame::GetServices().makeView; while it is unset a child shows an empty area.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QBasicTimer>
#include <QMainWindow>
#include <QMdiSubWindow>

#include "layout/opendocs.h"
#include "view/viewhosts.h"
#include "widgetry/menuresource.h"

namespace fw::ui {
class AcceleratorFilter;
class CmdUI;
}
class CZelView;

class CZelDoc;
class QMdiArea;
class CMainFrame;
class CZelScreen;
class CMainStatusBar;
class CDocTabBar;
class CChildSplitter;
class CNavButtonStrip;
class CCoolTBarWGX;
class QMenu;
class QMenuBar;

class CChildFrame : public QMdiSubWindow {
public:
    struct Services {
        // Makes the view widget of a document inside its child frame.
        std::function<QWidget*(CZelDoc* doc, CChildFrame* frame)> makeView;
    };
    static Services& GetServices();

    CChildFrame(CZelDoc* doc, QMdiArea* area, QWidget* parent = nullptr);
    ~CChildFrame() override;
    CZelDoc* GetDocument() const { return m_doc; }
    // The active pane's view (the first pane's until another one had the focus).
    QWidget* GetActiveView() const;
    CChildSplitter* GetSplitterWindow() const { return m_wndSplitter; }
    CDocTabBar* GetTabBar() const;
    CNavButtonStrip* GetNavStrip() const;
    // The tab bar and the strip take their places beside the view's scroll bars again.
    void RecalcLayout();
    // The first window of a run opens maximised unless the last one of a run was closed normal.
    static bool OpensMaximized();
    // The largest size the frame may take: in full screen its caption and border lie above the
    // screen and the docked bars below it take their height off; otherwise no limit.
    void UpdateTrackLimits();
    // The document shown is in print preview.
    bool InPrintPreview() const;

    // The split window's panes (the splitter's).
    int GetRowCount() const;
    int GetColumnCount() const;
    CZelView* GetPane(int row, int column) const;
    CZelView* GetActivePane() const;
    bool FindPane(const CZelView* view, int& row, int& column) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CZelDoc* m_doc;
    QMdiArea* m_area;
    CChildSplitter* m_wndSplitter = nullptr;
};

class CMainFrame : public QMainWindow, public TCMdiHost {
public:
    static constexpr int kIdFileOpen = 57601;
    static constexpr int kAutoSaveTimer = 3416;

    // What other pieces of the shell add. Unset: the auto-save tick saves nothing.
    struct FrameServices {
        // One document's auto-save (the tick of timer 3416 asks every child's document).
        std::function<void(CZelDoc*)> autoSaveDocument;
    };
    static FrameServices& GetServices();

    CMainFrame();
    ~CMainFrame() override;

    // ---- slide shows ----
    // A show window has closed: its document drops it, and when the show was left with Escape
    // that document's view goes to the page shown last. 1 when a document held the window.
    static int OnPresentationDestroyed(CZelScreen* screen, int lastPage);
    // The screens changed: every running show ends (its pictures no longer fit).
    static void EndAllShows();
    // A document's show is on screen.
    static bool IsPresentationRunning();

    // ---- placement ----
    // The saved placement ("WinSize"): true when one was applied (the frame then opens normal at
    // it), false when the frame is to open maximised.
    bool ApplySavedPlacement();
    // Shows the frame the way the placement chose (normal or maximised).
    void ShowAsPlaced();
    // Writes "WinSize" from the frame's current state (also done when it closes).
    void SaveWindowPlacement();
    int ShowCommand() const { return m_showCommand; }
    // Full screen: the frame's client area covers the work area of the monitor that holds it
    // (the caption lies above it).
    void FitToMonitorWorkArea();

    // ---- messages from outside the window ----
    // A second start's command line text: switches /v and /gN, then the path. True when the text
    // was taken (the other start stops), whatever came of the opening.
    bool OnOpenFromOtherInstance(const QString& text);
    // The screen-update message (0 to 3).
    int OnScreenUpdate(int code);
    // The docking template of the pane host is never made here: every notification answers 0.
    int NotifyDockTemplate(int code, intptr_t value);
    void PostDockTemplate(int code, intptr_t value);
    // The input tool's text (kind 1 inserts it at the active view's caret; 0: the tool closed).
    // In-process only. 1 when inserted or nothing to do, 0 (and a beep) without an active view.
    int InsertTextFromInputTool(int kind, const QString& text);
    // Dropped names: folders are skipped, documents open through the opening roads.
    void OnDropFiles(const QStringList& paths);

    // ---- auto-save and the status layout ----
    // (Re)starts timer 3416 from the options (offset 81 bit 0, offset 82 minutes), or stops it.
    void StartAutoSaveTimer();
    bool IsAutoSaveTimerRunning() const { return m_autoSave.isActive(); }
    int AutoSaveInterval() const { return m_autoSaveMs; }
    // One tick of timer 3416: every child's document auto-saves, then the status layout.
    void OnAutoSaveTick();
    // Layout 3 with a table cell under the caret, 1 with an editing engine, 0 without.
    void SyncStatusLayout();
    CMainStatusBar* GetStatusBar() const { return m_pStatusBar; }

    // ---- tool bars, menu bar, themes and looks (mainbars.cpp) ----
    struct ToolbarDescriptor {
        uint32_t imageId;
        uint32_t largeImageId;
        QString name;
        uint32_t style;  // kBar* side and kBarShown
        uint32_t flags;  // bit 0 docked at creation, bit 1 listed in the tool-bar menu
    };
    static constexpr uint32_t kBarTop = 1, kBarBottom = 2, kBarLeft = 4, kBarShown = 0x10000000;
    static constexpr int kFirstBarId = 59399;
    static constexpr int kMaxToolBars = 20;
    // The four tool-bar sets (0 to 2 the menu themes 129 to 131, 3 the start-up set).
    static std::vector<ToolbarDescriptor>& ToolbarSet(int index);
    // The bars' names from the satellite's strings; false without a satellite.
    static bool LoadUiStringTables();

    void SelectToolbarSet(int index);
    int GetToolbarSetIndex() const { return m_setIndex; }
    // Creates the bars of the current set; 0, or -1 when a bar fails (the bars made stay).
    int CreateToolbars();
    void DestroyToolbars();
    int ToolbarCount() const { return m_nToolBars; }
    CCoolTBarWGX* ToolbarAt(int index) const;
    CCoolTBarWGX* FindToolbar(uint32_t imageId) const;
    // show -1 toggles; byUser records the choice so that the context rule leaves the bar alone.
    void ShowToolbarById(uint32_t imageId, int show, bool byUser);
    // A floating bar on another monitor than the frame's moves onto the frame's monitor, at the
    // same place relative to the work area (the monitor table of Displays()).
    void MoveBarToFrameMonitor(QToolBar* bar);
    // Hides the bars shown with a context and not by the user; the number of bars of the set.
    int HideContextToolbars();
    bool IsToolbarVisible(uint32_t imageId) const;
    CCoolTBarWGX* GetLastToolbar() const;
    void SetContextBarLists(const std::vector<unsigned>& current, const std::vector<unsigned>& previous);
    // Entering (false) hides every visible bar for full screen; leaving (true) shows them again.
    void SetFullScreenBars(bool leaving);
    int GetDockedBarsHeight() const;
    // The tool-bar menu: the listed bars with ids from 59399 on, then the customise item.
    QMenu* BuildToolbarMenu(QWidget* parent);
    // A visibility command 59399 + i: the bar's manual-show flag follows the user's choice.
    void OnToolbarVisibilityCommand(int id);

    // Menu themes 129 to 131: -1 keeps the current one, the current id does nothing.
    void SelectMenuTheme(int themeId, bool redraw);
    int GetMenuTheme() const { return m_nMenuTheme; }
    void RebuildMenuBar();
    void SetThemeLabel(int themeId);
    // The label of menu theme 129 to 131 (also the name of its hot-key preset); empty for others.
    static QString MenuThemeLabel(int themeId);
    // The theme change of the appearance page: this theme's bars are kept in its own profile
    // group, the new theme's bars come back the way the user left them.
    void OnThemeChange(int themeId);
    // Looks 1606 to 1610 (palettes of our own on one style) or the platform's own look.
    void ReloadLook();
    int GetAppLook() const { return m_nAppLook; }
    bool GetSystemThemeFlag() const { return m_bSystemTheme; }
    void SetSystemThemeFlag(bool on) { m_bSystemTheme = on; }
    // 0x410D: large (true) or small tool-bar images.
    void SetLargeIcons(bool large);
    bool IsLargeIcons() const { return m_bLargeIcons; }
    void ApplyMenuBarOption();
    QMenuBar* GetMenuBar() const { return m_pMenuBar; }
    // Forgets the bars' layouts saved for each theme (after a change of the interface language).
    static void DropSavedBarLayouts();

    // A child frame for a document that was opened; it becomes the active child.
    CChildFrame* AddDocumentWindow(CZelDoc* doc);
    // The child's title from its document.
    void OnUpdateFrameTitle(CZelDoc* doc);
    // The open command: asks for files (the open dialog) and opens them; a cancelled dialog (and
    // every dialog without a display) does nothing.
    void OnFileOpen();
    // Closes every child window (documents stay with the template).
    void CloseAllChildren();
    QMdiArea* MdiArea() const { return m_mdi; }
    // The view of the active child, null when none.
    CZelView* GetActiveView() const;
    // A command: the active view's first, then the frame's own (57601 open). False when nobody
    // handled it.
    bool OnCommand(int id);
    // The state of a command: the active view's update handler first, then the frame's; a command
    // nobody handles shows disabled.
    void OnUpdateCommand(fw::ui::CmdUI& ui);
    // A command from a key or a tool-bar button: it runs only when its update leaves it enabled,
    // as its menu item shows it. True when the key was the command's (run or refused).
    bool OnUserCommand(int id);
    // The tool-bar buttons take the state their commands' updates give, as menu items do.
    void UpdateToolbarButtons();
    // The user's tools from the profile section "Launch Tools": the names (joined by the value
    // without a name, split at "," ";" "/") and each tool's command line; tools without a command
    // line are skipped.
    void LoadLaunchTools();
    const QStringList& LaunchToolNames() const { return m_toolNames; }
    const QStringList& LaunchToolCommandLines() const { return m_toolCommandLines; }
    CChildFrame* FindChild(CZelDoc* doc) const;
    // Deletes every window of the document (a preview's too, even one already closing), so that no
    // view outlives it; the caller closes the document after.
    void DeleteDocumentWindows(CZelDoc* doc);
    // Ctrl+F6 (Ctrl+Tab) and Ctrl+Shift+F6 (Ctrl+Shift+Tab): the next or previous document
    // window, unless the active one has no view or previews its document. True: consumed.
    bool OnNextWindow(bool previous);
    // The window's close box (not the exit command): false when it only left the active
    // document's print preview and the frame stays open.
    bool OnSysCommandClose();

    // TCMdiHost
    TCMdiChild* GetActiveChild() override;
    TCMdiChild* GetNextSibling(TCMdiChild* child) override;
    CZelDoc* GetChildDocument(TCMdiChild* child) override;
    void ActivateChild(TCMdiChild* child) override;
    CZelDoc* GetLastActiveViewDocument() override;
    uint32_t GetDocumentSerial(CZelDoc* doc) override;

protected:
    // Closing asks the application first (documents to save, the clip to keep).
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class ViewHost;
    class WindowCycleKeys;
    bool OnFrameCommand(int id);
    void OnChildActivated(QMdiSubWindow* window);
    std::unique_ptr<ViewHost> m_viewHost;
    TCViewMainFrame* m_previousViewHost = nullptr;
    TCStatusObject* m_previousStatus = nullptr;
    void OnUpdateFrameCommand(fw::ui::CmdUI& ui);

    QMdiArea* m_mdi = nullptr;
    CMainStatusBar* m_pStatusBar = nullptr;
    QBasicTimer m_autoSave;
    int m_autoSaveMs = 0;
    int m_showCommand = 3;

    // Bars and themes (mainbars.cpp).
    void BuildBars();
    void SaveThemeWorkspace(int themeId);
    bool LoadThemeWorkspace(int themeId);
    void UpdateMenuStates(QMenu* menu);
    QMenuBar* m_pMenuBar = nullptr;
    std::array<CCoolTBarWGX*, kMaxToolBars> m_toolBars{};
    int m_nToolBars = 0;
    int m_setIndex = 3;
    std::vector<unsigned> m_contextBarIds, m_prevContextBarIds;
    bool m_bMenuBarShown = true;
    int m_nMenuTheme = 0;
    int m_nAppLook = 1606;
    bool m_bSystemTheme = false;
    bool m_bLargeIcons = false;
    std::vector<TCMenuItem> m_themeMenu;
    TCMdiHost* m_previousHost = nullptr;
    // The default key table (resource 128) of the frame and everything in it.
    fw::ui::AcceleratorFilter* m_keys = nullptr;
    WindowCycleKeys* m_cycleKeys = nullptr;
    QStringList m_toolNames;
    QStringList m_toolCommandLines;
};
