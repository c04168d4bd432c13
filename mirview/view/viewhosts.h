// What the document view reaches outside itself: the child frame's splitter, the main frame and
// its status object (the application shell builds them), and the entry points of subsystems built
// elsewhere (undo, tables, print preview, rulers, option buttons, the formula bar …). Also the
// program-wide view state the scrolling and painting share. Every entry point is optional: unset,
// the view does what its commands do without that subsystem. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class CZelView;
class CZelDoc;
class QWidget;
class TCTableManager;
namespace fw::ui {
class CmdUI;
}

// The splitter of a child frame: panes by row and column.
class TCViewSplitter {
public:
    virtual ~TCViewSplitter() = default;
    virtual int GetRowCount() const = 0;
    virtual int GetColumnCount() const = 0;
    // The view in a pane; null for a pane that holds no view.
    virtual CZelView* GetPane(int row, int column) const = 0;
    virtual CZelView* GetActivePane() const = 0;
    // The pane of a view; false when the view is none of the splitter's.
    virtual bool FindPane(const CZelView* view, int& row, int& column) const = 0;
    // Lays the panes out again (rulers shown or hidden).
    virtual void RecalcLayout() {}
    // Rulers off in every pane, then the panes laid out again.
    virtual void TurnRulersOff() { RecalcLayout(); }
};

// The main frame's status-bar object: it formats the panes it draws itself.
class TCStatusObject {
public:
    virtual ~TCStatusObject() = default;
    // Pane 8502: the displayed page number, the current page, the page count and the master flag.
    virtual void SetPageInfo(int displayed, int current, int count, bool master) = 0;
    // Pane 8503: the four icons (attachments, read-only file, binding entries, password).
    virtual void SetIcons(bool attachments, bool readOnly, bool binding, bool password) = 0;
    // Pane 8507: caret line and column with the cell and table texts; or a mouse position; or
    // nothing.
    virtual void SetCaretInfo(int line, int column, const QString& cell, const QString& table) = 0;
    virtual void SetMousePosition(int x, int y) = 0;
    virtual void ClearPositionPane() = 0;
    // While a frame is drawn, resized or turned: its size and its angle (page units, degrees
    // 0-359); the end of the gesture takes the position, size and angle away again.
    virtual void SetSize(int /*width*/, int /*height*/) {}
    virtual void SetAngle(int /*degrees*/) {}
    virtual void ClearTrackingPanes() { ClearPositionPane(); }
    // Pane 8513: the table manager of the active view.
    virtual void SetTableManager(TCTableManager* manager) = 0;
    // Runs the update handlers of the panes now.
    virtual void RunUpdateHandlers() = 0;
    // The prompt line (WM_SETMESSAGESTRING).
    virtual void SetPrompt(const QString& text) = 0;
};

// What the view's commands ask of the main frame.
class TCViewMainFrame {
public:
    virtual ~TCViewMainFrame() = default;
    // False while a modal dialog runs.
    virtual bool IsEnabled() const { return true; }
    // Full screen: the frame's rectangle and show state (1 normal, 3 maximised), entering and
    // leaving with the bars, the full-screen bar 763.
    virtual QRect GetFrameRect() const = 0;
    virtual bool IsMaximized() const = 0;
    virtual void Restore() = 0;
    virtual void PlaceAndShow(const QRect& rect, int showState) = 0;
    virtual void EnterFullScreen() = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void ShowFullScreenBar(bool show) = 0;
    virtual void SetUpdatesLocked(bool locked) { (void)locked; }
    virtual void RecalcLayout() {}
    // The auxiliary bar (view command 4726): exists, visible, shown or hidden.
    virtual bool HasAuxiliaryBar() const { return false; }
    virtual bool IsAuxiliaryBarVisible() const { return false; }
    virtual void ShowAuxiliaryBar(bool show) { (void)show; }
    // The modeless dialog that Esc cancels; false when none is shown.
    virtual bool CancelModelessDialog() { return false; }
    // The application's host flag: a document is edited inside a container.
    virtual bool HostFlag() const { return false; }
    // Posts a command to the application's main window (8500: choose the status panes).
    virtual void PostCommand(int id) { (void)id; }
    // The user's tool entries (the command lines of the tools menu, in its order).
    virtual QStringList ToolCommandLines() const { return {}; }
};

// What the availability of the table commands reads of the table manager: T, C, K and what the
// single rules ask about the selection, the cells and the current table.
struct TCTableCommandFacts {
    bool table = false;              // a current table exists (T)
    bool caretCell = false;          // the caret stands in a cell (C)
    int blockKind = 0;               // 0 none, 1 a cell block, 2 a Ctrl multi-selection (K)
    int coverage = 0;                // the selection's coverage (> 0: something to delete)
    bool singleCell = true;          // the block is one cell
    bool rectangular = false;        // the block fills its rectangle
    bool spanned = false;            // the caret cell, else some cell of the block, is merged
    int selectionKind = 0;
    bool tableLocked = false;
    int cellLock = -1;               // the lock bit 4415 checks; -1 for no cell frame (no change)
    bool caretTableInText = false;   // the caret cell's table frame sits in the text
    bool caretRowFillsTable = false; // the caret row's cells are as wide as the table frame
    int headingRows = 0;
    int caretCellFirstRow = 0;
    bool currentTableInText = false; // the current table's frame sits in the text
    bool firstTablePiece = false;    // the current table is the first of its chain
    bool currentCell = false;
    bool keptCells = false;          // the cell-format commands keep a list of cells
};

// Entry points of other subsystems. Unset, each does what its comment says.
struct TCViewServices {
    TCViewMainFrame* mainFrame = nullptr;      // unset: the commands that need it do nothing
    TCStatusObject* statusObject = nullptr;    // unset: the status panes show nothing
    // Undo and redo (57643, 57644) and their update handlers; clearing both stacks. Unset: the
    // commands are not handled (disabled).
    std::function<void(CZelView&, int id)> undoCommand;
    std::function<void(CZelView&, fw::ui::CmdUI&)> updateUndoCommand;
    std::function<void(CZelDoc&)> clearUndoStacks;
    // A cell-edge resize of the table manager runs, and stopping it; the cell selection receives
    // Esc (true when it took it). Unset: no table edits run.
    std::function<void(CZelDoc&)> cancelTableResize;
    std::function<bool(CZelDoc&)> tableTakesEscape;
    // Print preview: open in the document, and closing it. Unset: never open.
    std::function<bool(const CZelDoc&)> inPrintPreview;
    std::function<void(CZelView&)> closePrintPreview;
    // The rulers of the view: repainted after a zoom change.
    std::function<void(CZelView&)> repaintRulers;
    // The option buttons and the formula bar made at the first update and dropped with the view.
    std::function<void(CZelView&)> createViewChildren;
    std::function<void(CZelView&)> destroyViewChildren;
    // Application view commands run by the view's own commands (4195 before a cancel, 4244
    // master pages, 9985 and 9986 the table edge markers).
    std::function<void(CZelView&, int id)> runAppCommand;
    // The link history's commands: 4192 back, 4193 forward, 4196 open an address.
    std::function<void(CZelView&, int id)> linkCommand;
    // The command line's read-only viewing switch and start page (read once, then cleared).
    std::function<bool()> takeReadOnlyViewing;
    std::function<int()> takeStartPage;
    // Picture animation: animated picture frames on the pages on screen, and one tick of them.
    std::function<int(CZelView&)> countAnimatedFrames;
    std::function<int(CZelView&)> animatePictures;
    // The page tip's text suffix and parent drawing live with the view; the hover button after a
    // Ctrl+wheel zoom is input dispatch's.
    std::function<void(CZelView&, QPoint client)> hoverAfterZoom;
    // A view was activated (the document-switch bookkeeping, style combos, docking template).
    std::function<void(CZelView&, bool activate)> viewActivated;
    // The auto-save recovery dialog (template 718) made for a view and shown modeless; the view
    // keeps it as the one open. Unset or null: no dialog.
    std::function<QWidget*(CZelView&)> createAutoSaveRecoveryDialog;
    // The table manager's answers for the table commands' availability; false without a caret or
    // a table manager (no change). Unset: no table and no block.
    std::function<bool(CZelView&, TCTableCommandFacts&)> tableCommandFacts;
    // The application's open dialog for further documents (mode 2: the copy box set) and its
    // opening of the chosen files. Unset: nothing opens.
    std::function<void(int mode)> openDocuments;
    // The application's print set-up. Unset: nothing is set up.
    std::function<void()> runPrintSetup;
    // The macro script runner: runs the script file; unset, the user is told scripts cannot run.
    std::function<int(const QString& path, int, int)> runScriptFile;
    // The current page or the selection saved as a picture file through the picture file dialog.
    // Unset: nothing is saved.
    std::function<void(CZelView&)> savePageAsImage;
};
TCViewServices& ViewServices();
// The document shows its pages in print preview; false for no document or no preview service.
inline bool DocInPrintPreview(const CZelDoc* doc)
{
    return doc && ViewServices().inPrintPreview && ViewServices().inPrintPreview(*doc);
}

// Program-wide state of painting and scrolling.
struct TCViewGlobals {
    // The repaint of a fast scroll is in progress (picture frames skip their pictures).
    bool fastScrollPaint = false;
    // The idle repaint of the deferred rectangle is in progress.
    bool idleRepaint = false;
    // Client pixels to repaint when the program is idle: empty when idle, (1, 1, 1, 1) when armed.
    QRect deferredRepaint;
    bool deferredArmed = false;
    // The message being dispatched: a scroll-bar message, or a key press with its virtual key.
    int currentScrollMessage = 0;  // 0x114 WM_HSCROLL, 0x115 WM_VSCROLL, 0 none
    int currentKey = 0;
    // The page tip of the vertical thumb.
    QRect pageTip;
    int pageTipPage = 0;
    bool pageTipFresh = false;
    // A mouse drag holds the mouse (input dispatch sets it).
    bool mouseCaptured = false;
    // The active view; null when none.
    CZelView* activeView = nullptr;
};
TCViewGlobals& ViewGlobals();

// Marks the message being dispatched for the length of a scope (scroll-bar messages and key
// presses decide whether a scroll repaints in fast mode).
class ScopedViewMessage {
public:
    ScopedViewMessage(int scrollMessage, int key)
        : m_scroll(ViewGlobals().currentScrollMessage), m_key(ViewGlobals().currentKey)
    {
        ViewGlobals().currentScrollMessage = scrollMessage;
        ViewGlobals().currentKey = key;
    }
    ~ScopedViewMessage()
    {
        ViewGlobals().currentScrollMessage = m_scroll;
        ViewGlobals().currentKey = m_key;
    }
    ScopedViewMessage(const ScopedViewMessage&) = delete;
    ScopedViewMessage& operator=(const ScopedViewMessage&) = delete;

private:
    int m_scroll;
    int m_key;
};

// Test support: fills entry points for a scope and puts the previous ones back.
class ScopedViewServices {
public:
    ScopedViewServices() : m_saved(ViewServices()) {}
    ~ScopedViewServices() { ViewServices() = m_saved; }
    ScopedViewServices(const ScopedViewServices&) = delete;
    ScopedViewServices& operator=(const ScopedViewServices&) = delete;

private:
    TCViewServices m_saved;
};

// Test support: the program-wide view state for a scope.
class ScopedViewGlobals {
public:
    ScopedViewGlobals() : m_saved(ViewGlobals()) {}
    ~ScopedViewGlobals() { ViewGlobals() = m_saved; }
    ScopedViewGlobals(const ScopedViewGlobals&) = delete;
    ScopedViewGlobals& operator=(const ScopedViewGlobals&) = delete;

private:
    TCViewGlobals m_saved;
};
