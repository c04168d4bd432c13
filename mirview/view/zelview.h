// CZelView: the window that shows one document's pages. It owns an operation object (its zoom,
// scroll position and page placement), keeps its pixels in a client-size surface image that paints
// compose into, mirrors the operation object's scroll state in two always-shown scroll bars, and
// routes its commands (zoom, display options, cancel, undo, status panes) through a command map.
// Partial repaints are composed in one program-wide off-screen image of the virtual screen's size.
//
// Coordinates: logical units of the view's device contexts are the operation object's device
// pixels; logical (0, 0) lies at client (centring offset x, centring offset y).
// User-interface thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegion>
#include <QTimer>

#include "editing/viewinterface.h"
#include "framework/document.h"
#include "framework/ui/command.h"
#include "model/modeltypes.h"

class CPrintStatusDlg;
class CZelDoc;
class TCCaret;
struct TCPrintInfo;
class TCPrintOptions;
class TCFrame;
class TCPage;
class TCPageArray;
class TCViewSplitter;
class TCViewIme;
class TCZelOp;
namespace fw {
class DC;
class ImageDC;
class PrinterDC;
}

class CZelView : public QAbstractScrollArea, public TCViewInterface, public fw::Document::Listener {
public:
    // Preset zoom steps; preset command 4700 + i selects step i.
    static constexpr int kZoomPresets[8] = {30, 50, 70, 100, 120, 150, 200, 400};
    static constexpr int kFirstZoomPreset = 4700;
    static constexpr int kOneMm = 57;  // MulDiv(1, 14400, 254)

    explicit CZelView(CZelDoc* doc, QWidget* parent = nullptr);
    ~CZelView() override;
    CZelView(const CZelView&) = delete;
    CZelView& operator=(const CZelView&) = delete;

    CZelDoc* GetDocument() const { return m_doc; }
    TCZelOp* GetZelOp() const { return m_engine.get(); }
    TCCaret* GetCaret() const;
    TCPageArray* GetBodyPageArray() const;
    // The splitter of the child frame that holds the view; none by default (a lone view).
    void SetSplitter(TCViewSplitter* splitter) { m_splitter = splitter; }
    TCViewSplitter* GetSplitter() const { return m_splitter; }
    // The view's commands and update handlers (the main frame routes to them first).
    const fw::ui::CommandMap& Commands() const { return m_commands; }
    bool OnCommand(int id);
    void OnUpdateCommand(fw::ui::CmdUI& ui);
    bool IsSelected(const void* item) const;

    // ---- window and painting (zelview.cpp) ----
    void OnInitialUpdate();
    // A new operation object copied from the document's; the previous one goes to the caller.
    std::unique_ptr<TCZelOp> AttachEngineFromDocument();
    // Paints the clip box of the DC (logical units) onto it, as the document looks in this view.
    void OnDraw(fw::DC* dc);
    void OnUpdate(fw::Document::Listener* sender, intptr_t hint, const fw::UpdateHint& object) override;
    // The pixels of the window as last composed.
    const QImage& Surface() const { return m_surface; }
    // Composes what is invalid into the surface now and shows it.
    void UpdateWindowNow();
    // Marks client pixels for composing; null the whole client area.
    void InvalidateClientRect(const QRect* client, bool erase);
    // Moves the surface's pixels by a client offset; the exposed strip becomes invalid.
    void ScrollWindow(int dx, int dy);
    // The pages whose paper the clip of the DC leaves out (a background picture or colour shows).
    void ExcludePagesFromClip(fw::DC* dc);
    bool OnEraseBkgnd(fw::DC* dc);
    int EraseCount() const { return m_eraseCount; }
    void OnSetFocus();
    void OnKillFocus();
    void OnSize();

    // ---- coordinates and device contexts (zelview.cpp) ----
    void OnPrepareDC(fw::DC* dc, bool printing = false);
    void DocToClientRect(TRect* r) const;
    void ClientToDocRect(TRect* r) const;
    void DocToClientPoint(QPoint* p) const;
    void ClientToDocPoint(QPoint* p) const;
    void DocToClientSize(QSize* s) const;
    void ClientToDocSize(QSize* s) const;
    fw::DC* GetClientDC();
    int ReleaseClientDC(fw::DC* dc);
    bool InvalidateDocRect(const TRect* logical, bool erase);
    QPoint CentringOffset() const { return {m_centreX, m_centreY}; }

    // ---- scrolling (viewscroll.cpp) ----
    bool OnScrollBy(QSize delta, bool doScroll);
    void UpdateScrollBars(int which) override;
    // The scroll code (SB_*) of a scroll bar's action: 0/1 line, 2/3 page, 5 thumb track, 6/7 top
    // and bottom; -1 for the rest.
    static int ScrollCodeOfAction(int action);
    void OnHScroll(int code, int position);
    void OnVScroll(int code, int position);
    bool OnMouseWheel(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, int delta, QPoint screen);
    void RefitZoom();
    int ScrollPointIntoView(const TRect& rect);
    void DrawPageTip(QRect& rect, int pageNumber);
    // The idle repaint of the deferred rectangle (the application's idle time).
    void OnIdleRepaint();
    int GetScrollCode() const { return m_scrollCode; }

    // ---- zoom (viewzoom.cpp) ----
    int SetZoom(int zoomX, int zoomY, int scaleX, int scaleY);
    void ApplyZoom();
    int FitLayoutWidthZoom() const;
    int FitPageZoom() const;
    int FitTextWidthZoom() const;
    void OnZoomPreset(int id);
    void ArrangePagesAcross(int n);
    int ZoomX() const { return m_zoomX; }
    int ZoomY() const { return m_zoomY; }
    int ScaleX() const { return m_scaleX; }
    int ScaleY() const { return m_scaleY; }

    // ---- view option, window and cancel commands (viewcommands.cpp) ----
    void OnCancel();
    void OnFullScreen();

    // ---- timers and activation (viewtimers.cpp) ----
    void OnTimer(int id);
    int ArmRefreshTimer(bool force);
    void KillRefreshTimer();
    int AnimatePictures();
    void ScheduleServerUpdate(int milliseconds);
    void RedrawPageArea(TCPage* page, const TRect& rect);
    void OnActivateView(bool activate);
    void OnDrawClipboard();
    // Window timers by id (1289, 5010, 5011, 5020, the server update).
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const;
    // The click-repeat window of a double click (timer 5011).
    void ArmClickRepeat(QPoint point);
    int ClickRepeatState() const { return m_clickRepeatState; }

    // ---- status indicators (viewcommands.cpp) ----
    void RefreshStatusIndicator(int paneId) override;
    // The change note of table edits, undo replay and editing (viewclip.cpp).
    void NoteDocumentChange(int x, int y, int code) override;
    void ShowPrompt(const QString& text);
    int UpdatePagePane();
    int UpdateCaretPositionPane();

    // ---- printing (viewprint.cpp, viewprintloops.cpp) ----
    // 57607 (with the print sheet) and 57608 (at once with the current settings).
    void OnFilePrint(int commandId);
    // The job on a print info whose printer context may already be made (print to a file, a
    // named printer): the StartDoc value (> 0), or 0 / SP_ERROR when no job started.
    int RunPrintJob(TCPrintInfo& info);
    bool OnPreparePrinting(TCPrintInfo* info);
    void OnBeginPrinting(fw::DC* dc, TCPrintInfo* info);
    void OnPrint(fw::DC* dc, TCPrintInfo* info);
    void OnEndPrinting(fw::DC* dc, TCPrintInfo* info);
    // 1 when the sheet was confirmed and a printer context made, 2 otherwise.
    int RunPrintSheet(TCPrintInfo* info);
    // Page loops: 0 when they ran to their end, 1 on a failed or cancelled page.
    int PrintLoopSheetLayout(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status);
    int PrintLoopPagesPerSheet(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status);
    int PrintLoopTiles(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status);
    // The print sheet's grid preview: one sheet of previewFirstPage..previewLastPage laid out like
    // the grid loop at 96 dpi and 50 %, on white; a null image when cancelled or without the first
    // page. memoryDC gives the offsets and resolution stored into the options.
    QImage RenderPagesToBitmaps(fw::DC* memoryDC, TCPrintOptions opt);
    // The whole document on a named scheduler destination without dialogs; every step logged.
    int PrintDirect(const QString& printer, int16_t color, int16_t duplex, int16_t copies, int16_t source);
    uint32_t IsPrinting() const { return m_printing; }
    // 57609 (enter or leave) and 4094 (leave).
    void OnFilePrintPreview();
    // Enters print preview when the document is not in it, else leaves it (closing the preview
    // window too when closeWindow is set).
    void TogglePrintPreview(bool closeWindow);
    // ---- input dispatch (viewinput.cpp, viewime.cpp) ----
    // A window message of the client area before the command map; true when handled, false lets
    // the default processing go on.
    bool OnWndMsg(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
    // Commands that carry a value in lParam (4111, 4164, 5125, 5207, 6022, 6023).
    bool OnCommand(int id, intptr_t lParam);
    void SetArrowMode();
    void SetTextMode(int restoreCaret);
    void SetTextFrameMode();
    void SetDrawMode(int kind);
    void SetFrameTool150();
    void SetFrameTool151();
    void SwitchModeForHit(int hitKind);
    // The special spaces (7120, 7121), the candidate replacements (5222-5231) and the column-block
    // switch (7129).
    void AddInputCommands(fw::ui::CommandMap& map);
    void PrepareContextMenu(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Whether a key (VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON) is held, as the last input event
    // said.
    bool IsKeyHeld(uint32_t virtualKey) const;
    // The tool lock: 0 normal, 2 objects only.
    int ToolLock() const { return m_toolLock; }
    // The drag-repeat timer runs (a drag rests outside the window).
    bool IsDragRepeatRunning() const { return m_dragRepeat.isActive(); }
    bool GetScrollPosition(bool vertical, int& position, int& limit) const override;
    void ScrollStep(bool vertical, int code) override;
    bool IsLeftButtonDown() const override;
    // The input-method side of the view.
    TCViewIme& Ime() { return *m_ime; }

    // ---- the view interface of the operation object ----
    QSize GetClientSize() const override;
    QRect MainWindowClientRect() const override;
    int ViewUnderPoint(QPoint client) const override;
    QPoint DocToClientPoint(QPoint device) const override;
    QPoint ClientToScreen(QPoint client) const override;
    fw::DC* GetViewDC() override { return GetClientDC(); }
    void ReleaseViewDC(fw::DC* dc) override { ReleaseClientDC(dc); }
    void RunViewCommand(int commandId) override { OnCommand(commandId); }
    void SetZoom(int zoomPercent) override;
    void ArrangePages(int pagesPerRow) override { ArrangePagesAcross(pagesPerRow); }
    void ScrollBy(int dx, int dy) override { OnScrollBy(QSize(dx, dy), true); }
    void RefreshZoomAndScroll() override;
    void Invalidate(const TRect* deviceRect, bool erase) override { InvalidateDocRect(deviceRect, erase); }
    void UpdateWindow() override { UpdateWindowNow(); }
    void CreateCaret(int width, int height, bool solid, uint32_t colour) override;
    void SetCaretPos(QPoint client) override;
    void ShowCaret() override;
    void HideCaret() override;
    void DestroyCaret() override;
    void PostCommand(int commandId) override;
    void SetBusy(bool busy) override { m_busy = busy ? 1 : 0; }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    // 1 while an undo or redo replays.
    uint32_t IsBusy() const { return m_busy; }

    // The off-screen image all views compose partial repaints in, as large as the virtual screen
    // (the application makes it again when the display changes).
    static fw::ImageDC& OffscreenDC();
    static void ResetOffscreenDC(QSize virtualScreen);
    static QSize VirtualScreenSize();

    // ---- file, document-tool and launch commands (viewfilecommands.cpp) ----
    // 57603: Save (its menu item, button and keys stay disabled; other code sends it).
    void OnFileSave();
    // 57604: Save As; a read-only document is written as a copy and stays on its file.
    void OnFileSaveAs();
    // 4006, 4010, 4011, 4012, 4015 and the tool entries 4747-4751 (entry index 0-4).
    void OnSavePageAsPicture();
    void OnDocumentPassword();
    void OnBookBinding();
    void OnAttachments();
    void OnDocumentManagement();
    void RunToolEntry(int index);
    // 4008, 4013: the maker's program of that file name beside the program.
    static void LaunchMakersProgram(const QString& name);

    // ---- spelling commands (spellcommands.cpp) ----
    // 4600, 4635: the interactive check from the caret with the ordinary / extended checker.
    void OnCheckSpelling();
    // Command 4613: plays the document as a slide show from the current page.
    void OnStartShow();
    void OnCheckSpellingExtended();
    // 4602: the spelling and quick-correction options (nothing without the correction table).
    void OnSpellingOptions();

    // ---- format commands (formatcommands.cpp) ----
    // Whether every bulleted paragraph of the text block has a symbol bullet or the outline
    // bullet style (and there is one).
    bool BlockHasOnlySymbolOrOutlineBullets() const;
    // Puts the paste-options anchor under a pasted table; the anchor's y.
    int32_t SetPasteAnchorAtTable(TCFrame* frame);
    // Where the paste-options button belongs after a paste: page coordinates and the page.
    struct PasteAnchor {
        int32_t x = 0;
        int32_t y = 0;
        TCPage* page = nullptr;
    } m_pasteAnchor;
    // The numbering levels the last numbered-text alignment found (-1 in empty slots).
    int m_alignLevels[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_alignLevelCount = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void BuildCommandMap();
    void BuildFormatCommands();
    void BuildFileCommands();
    // The tool, caret and paragraph commands 5000-5499 (viewtoolcommands.cpp) and the quick
    // editing and tool commands 7000-7130 (viewquickcommands.cpp): one command and one update
    // handler per range, entered last.
    void BuildToolCommands();
    void OnToolCommand(int id);
    void UpdateToolCommand(fw::ui::CmdUI& ui);
    bool CanFlipSelection() const;
    void MarkRecordField(int id);
    void NumberRecordFields();
    void BoxSelection();
    // Runs a frame change under the undo record of the action, described by the command.
    void RunRecorded(int action, int command, const std::function<bool()>& change);
    void InvalidateFrameArea(TCFrame* frame);
    void BuildQuickCommands();
    void OnQuickCommand(int id);
    void UpdateQuickCommand(fw::ui::CmdUI& ui);
    void IndentToCaret();
    void AppendToClip(bool cut);
    void OnCharacterMap();
    void OnWebBrowser();
    void OnPrintFileList();
    // The availability rules of the commands no other part of the view covers, the always
    // disabled commands and the small commands among them (viewavailability.cpp).
    void BuildAvailabilityCommands();
    void UpdateTableCommand(fw::ui::CmdUI& ui);
    void UpdateTableCalcCommand(fw::ui::CmdUI& ui);
    void OnFilePrintSetup();
    void ResetDocumentManagementValues();
    void RunSpellCheck(int mode);
    void IndentAtPosition(int id);
    void AlignNumberedText(int id);
    void ConnectScrollBars();
    void OnScrollBarAction(bool vertical, int action);
    // Composes the invalid region into the surface.
    void Compose();
    void XorCaret();
    bool ScrollAxis(bool vertical, int& d, bool& guardFired);
    void LeaveMultiPage();
    void SetFitMode(int mode);
    bool InPlace() const { return false; }  // no document is edited inside a container here
    bool InPrintPreview() const;
    void ToggleDisplayOption(int id);
    void OnGuideCommand(int id);
    void UpdateGuideCommand(fw::ui::CmdUI& ui);
    void UpdateStatusPane(fw::ui::CmdUI& ui);
    QString MouseModeText() const;
    // The status description of the field the caret is in (text mode); empty elsewhere.
    QString CaretFieldText() const;

    CZelDoc* m_doc;
    std::unique_ptr<TCZelOp> m_engine;
    TCViewSplitter* m_splitter = nullptr;
    fw::ui::CommandMap m_commands;

    int m_scaleX = 100, m_scaleY = 100, m_zoomX = 100, m_zoomY = 100;
    int m_scrollCode = -1;
    int m_centreX = 0, m_centreY = 0;
    int m_toolLock = 0;

    // The window surface and what must be composed into it.
    QImage m_surface;
    QRegion m_invalid;
    bool m_eraseWanted = false;
    int m_eraseCount = 0;
    bool m_settingBars = false;
    // Client DCs handed out (their drawing lands on the surface).
    std::vector<std::unique_ptr<fw::DC>> m_clientDCs;
    // High-resolution wheel steps not yet a whole 8-pixel step.
    int m_wheelRemainder = 0;

    // The window caret, XORed into the surface while shown.
    QSize m_caretSize;
    QPoint m_caretPos;
    bool m_caretSolid = true;
    bool m_caretShown = false;
    uint32_t m_caretColour = 0;
    uint32_t m_busy = 0;

    // Timers: the id of each running one by the view's timer id.
    std::map<int, int> m_timers;
    bool m_animTimerArmed = false;
    int m_serverUpdateTimer = 0;
    bool m_serverUpdatePending = false;
    int m_clickRepeatState = -1;
    QPoint m_clickRepeatPoint{-1, -1};
    int m_edgeHoverCount = -1;
    bool m_idleQueued = false;
    // 1 from OnBeginPrinting to OnEndPrinting.
    uint32_t m_printing = 0;

    // Printing helpers (viewprint.cpp).
    void BuildPrintCommands();
    void PreparePrintDC(fw::DC* dc, TCPrintInfo* info);
    void ReadDeviceValues(fw::DC* dc, TCPrintInfo* info);
    void DrawHeaderTexts(fw::DC* dc, TCPrintInfo* info, int pageNumber);
    int StandardLoop(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status, int firstNumber);
    int PrintSheets(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status, int runCount,
                    const std::vector<int>& pages, int perSheet, int copies,
                    const std::function<void(size_t first, size_t last, int& step)>& drawSheet);
    bool TurnPaperForPage(fw::PrinterDC* dc, TCPrintInfo* info, const TCPage* page, bool reread);
    void PrintBoundDocuments(TCPrintInfo* info);
    // The metafile-trimming window of a picture is up (its worker runs): no property sheet now.
    bool m_metafileTrimming = false;
    // Off while the indent commands run the numbered-text alignment inside their own undo group.
    bool m_alignBracketing = true;
    QString m_fieldPrompt; // the field description the prompt line shows, while it shows one

    // Input dispatch.
    bool DispatchMouse(QMouseEvent* event);
    uint32_t KeyStateWord(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) const;
    bool OnLeftButtonDown(uintptr_t wParam, QPoint client);
    bool OnLeftButtonUp(uintptr_t wParam, QPoint client);
    bool OnLeftButtonDblClk(uintptr_t wParam, QPoint client);
    bool OnMouseMove(uintptr_t wParam, QPoint client);
    void FillHit(uint32_t message, uintptr_t wParam, QPoint client);
    void OnDragRepeat();
    // The print preview's magnifier is on for this view's document.
    bool MagnifierOn() const;
    // The magnifier's zoom step: in by 30 % centred on the clicked point, or out by 30 % in place;
    // past 400 % or below 40 % the whole page is fitted instead.
    void ZoomByMagnifier(QPoint device, bool zoomIn);
    Qt::KeyboardModifiers m_keyModifiers;
    Qt::MouseButtons m_mouseButtons;
    QPoint m_lastMiddleScreen;
    // Re-feeds the last mouse point while a drag rests outside the window.
    QTimer m_dragRepeat;
    uintptr_t m_lastMoveWParam = 0;
    QPoint m_lastMoveClient;
    std::unique_ptr<TCViewIme> m_ime;
};
