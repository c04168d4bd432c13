// TCZelOp: the operation object that binds one document to one way of looking at it: the
// document, at most one view (through the view interface), the document's caret and selection
// set, the shared attribute tables, and the mapping between document units (1/1440 inch) and
// device pixels (resolution, zoom, the pages on screen, the scroll position, the extent of the
// laid-out pages and the screen position of every page). The document owns one without a view;
// each view owns one with it. Edits, hit tests, page placement and conversions are its members.
//
// The document's own object stores its view state (record 0x14000000 and the page-position table
// 0x11011b00). User-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QPoint>
#include <QString>
#include <QStringList>

#include "editing/charnode.h"
#include "model/docwalker.h"
#include "model/modeltypes.h"
#include "view/selmarks.h"
#include "view/tracking.h"

namespace fw {
class Archive;
class DC;
}
class CZelDoc;
class TCBullet;
class TCBulletArray;
class TCFontEntry;
struct TCParaAttChange;
struct TCTextAttChange;
class TCCaret;
class QMimeData;
class QSize;
class TCFrame;
class TCFrameList;
class TCImgObj;
class TCLine;
class TCLineList;
class TCPage;
class TCPageArray;
class TCPageLayout;
class TCPagination;
class TCPaperSize;
class TCParaAttArray;
class TCPosition;
class TCSelectionSet;
class TCStyleAttArray;
class TCTableManager;
class TCTextAtt;
class TCTextAttArray;
class TCUndoManager;
class TCViewInterface;
struct TCDrawContext;
struct TCMouseHit;

// Where each page of the array being edited lies on the screen surface, in document units: entry
// n belongs to page number n (1-based).
class TCVectorArray {
public:
    static constexpr uint32_t kTag = 0x11011b00;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9626;
    static constexpr int32_t kOneMm = 57; // MulDiv(1, 14400, 254)

    // A new table holds one entry, (1 mm, 1 mm).
    TCVectorArray() : m_entries{{kOneMm, kOneMm}} {}

    size_t GetCount() const { return m_entries.size(); }
    // The position of a page; (0, 0) for a page number without an entry.
    TPoint GetPagePosition(int pageNumber) const;
    void SetPagePosition(int pageNumber, TPoint position);
    // Appends (0, 0) entries or drops those past the count.
    void SetCount(size_t count) { m_entries.resize(count); }
    void RemoveAll() { m_entries.clear(); }
    // Takes the other table's pairs.
    void CopyPairs(const TCVectorArray& other) { m_entries = other.m_entries; }

    // The count in the fixed part, the pairs in the tail. A read that fails or whose tail does
    // not hold exactly the counted pairs shows message 9626 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

private:
    std::vector<TPoint> m_entries;
};

// What the HTML reader and writer keep per operation object.
struct HtmlInterchangeState {
    QString baseFolder;
    QString pictureFolder;
    QString title;
    QString charset;
    QStringList pictures;
    int32_t flags = 0;
};

class TCZelOp : public TCSelectionMarksHost, public TCConnectorTrackingHost {
public:
    static constexpr uint32_t kTag = 0x14000000;
    static constexpr uint32_t kFixedSize = 48;
    static constexpr int kReadFailedMessage = 9627;
    // The editing defaults of the option word (bytes 0xDA, 0x02, 0x20, 0x13 from the lowest up).
    static constexpr uint32_t kEditingDefaultOptions = 0x132002DA;
    // A4 plus a 1 mm margin on each side: MulDiv(210, 14400, 254) + 114 by MulDiv(297, 14400, 254) + 114.
    static constexpr int32_t kDefaultExtentWidth = 11906 + 2 * TCVectorArray::kOneMm;
    static constexpr int32_t kDefaultExtentHeight = 16838 + 2 * TCVectorArray::kOneMm;
    // The full search flags of the frame finders.
    static constexpr int32_t kFullSearch = 0x31F0300;

    // Applies the user's current options to the fields of a read option word that follow them;
    // the options object installs it once it has loaded the options. Unset, the stored word stays.
    // Returns the previous filter.
    using UserOptionsFilter = uint32_t (*)(uint32_t storedOptions);
    static UserOptionsFilter SetUserOptionsFilter(UserOptionsFilter filter);

    TCZelOp();
    ~TCZelOp() override;
    TCZelOp(const TCZelOp&) = delete;
    TCZelOp& operator=(const TCZelOp&) = delete;

    // ---- lifecycle (editing/zelop.cpp) ----
    // Resolution, options, zoom, pages on screen, scroll, extent and the working fields back to
    // their starting values, the options taken from the program's options once loaded.
    void Reset();
    // Binds the document: its caret (of which this object becomes the owner), selection set and
    // attribute tables.
    void Attach(CZelDoc* doc);
    // Copies another object's bindings and view state (not the remembered line, nor the other
    // layout's pages on screen and fit mode); clears the attribute undo mode.
    void CopyFrom(const TCZelOp& other);
    // Record 0x14000000, then the page-position table. A failed read shows message 9627 and
    // throws fw::UserException; after a read the user options filter brings the option fields
    // that follow the user's current options up to date.
    virtual void Serialize(fw::Archive& ar);

    // The view that shows this object; null for the document's own.
    void SetView(TCViewInterface* view);
    TCViewInterface* GetView() const { return m_view; }
    fw::DC* GetViewDC();
    void ReleaseViewDC(fw::DC* dc);
    CZelDoc* GetDocument() override { return m_document; }
    CZelDoc* GetDocument() const { return m_document; }
    TCCaret* GetCaret() const { return m_caret; }
    TCSelectionSet* GetSelection() const { return m_selection; }
    TCUndoManager* GetUndoManager() const;
    // The document's table manager, with this object stored in it as the current one.
    TCTableManager* GetTableManager();

    // Deferred layout (defined with the typesetter): finishes pending layout while idle, forces it
    // up to a page (0 or the page count: the end), and lays one changed frame out again.
    void LayoutInBackground();
    void LayoutUpToPage(int target, int frameOnly = 0);
    int RelayoutFrame(TCFrame* frame, int spare = 0);

    // The remembered line: a key that survives relayout.
    void SetCurrentLine(TCLine* line);
    TCLine* GetKeyedLine() const;

    // Anchoring mode bits, positioning basis and z-order of a frame, re-anchored at the caret.
    void SetFramePositioning(TCPage* page, TCFrame* frame, int anchoringMode, int basis, int32_t zOrder);

    // ---- anchors and pictures (pictures/pictureinsert.cpp) ----
    // Anchors the frame in the line at the index as a character (anchoring mode 1), linked into
    // the anchored frames of the line's page at the z-order (-99999 appends); the line.
    TCLine* InsertFrameAnchor(TCLine* line, int index, TCFrame* frame, bool invalidate, int ignored, int32_t zOrder);
    // Places a ready picture frame at the caret (as a character) or floating on the current page,
    // centred in the visible part of the page; the document owns the frame afterwards. With undo,
    // one undo step. Nonzero when inserted (the frame is the caller's otherwise).
    int InsertImageObject(TCImgObj* frame, const TRect* rect, const QPoint* offset, const QSize* size, bool undo);
    // A picture file inserted embedded; the frame, or null when it cannot be read.
    TCImgObj* InsertPictureFromFile(const QString& path, const TRect* rect, bool applyRect);
    // Several picture files, each moved by the cascade distances (millimetres) from the one before
    // and sized to the defined size when one is given; the number inserted.
    int InsertPictures(const QStringList& paths, int cascadeXMm, int cascadeYMm, const QSize* definedSize);
    // The view's command: the picture files chosen in the picture file dialog, cascaded by the
    // options' distances and sized by the profile's load size; nonzero when files were chosen.
    int InsertPictures();
    // A picture of the clipboard's data object (a DIB, an enhanced or classic metafile, an image);
    // 0 when it holds none.
    int PasteClipboardPicture(const QMimeData& data);
    // Pen of the first selected frame with graphic attributes, else the document's defaults.
    int GetPenStyle() const;
    int GetLineWidthIndex() const;
    // Largest width and bottom of the frames with content in the anchored list being edited.
    int32_t GetWidestAnchoredFrame() const;
    int32_t GetLowestAnchoredFrameBottom() const;
    // Counts the matches of the last search text through the find engine (clearing the keyword
    // highlights); nothing without a find engine.
    void FindAgain();
    QString GetLastSearchText() const { return m_lastSearchText; }
    void SetLastSearchText(const QString& text) { m_lastSearchText = text; }
    // Redraws the text selection highlight, the second range and the selection marks.
    void RepaintSelection(fw::DC* dc);

    // ---- mapping (editing/zelopview.cpp) ----
    void GetDrawContext(TCDrawContext* ctx) const;
    int DeviceToDocX(int n) const;
    int DeviceToDocY(int n) const;
    void DeviceToDocSize(int& width, int& height) const;
    void DeviceToDocXY(int& x, int& y) const;
    int DocToDeviceX(int n) const;
    int DocToDeviceY(int n) const;
    void DocToDeviceSize(int& width, int& height) const;
    int DeviceXToDoc(int x) const;
    int DeviceYToDoc(int y) const;
    void DeviceXYToDoc(int& x, int& y) const;
    int DocXToDevice(int x) const;
    int DocYToDevice(int y) const;
    // Page coordinates; a null page changes nothing (in place) or gives the argument back.
    void PageToDeviceRect(const TCPage* page, TRect* rect) const;
    void PageToDeviceXY(const TCPage* page, int& x, int& y) const;
    void PageToDevicePoint(const TCPage* page, TPoint& point) const;
    int PageXToDevice(const TCPage* page, int x) const;
    int PageYToDevice(const TCPage* page, int y) const;
    void DeviceToPageRect(const TCPage* page, TRect* rect) const;
    void DeviceToPageXY(const TCPage* page, int& x, int& y) const;
    void DeviceToPagePoint(const TCPage* page, TPoint& point) const;
    int DeviceXToPage(const TCPage* page, int x) const;
    int DeviceYToPage(const TCPage* page, int y) const;
    // Limits a device point to the page's paper.
    void ClampToPageDevice(const TCPage* page, int& x, int& y) const;
    // Frame coordinates (through the frame's page).
    void FrameToDeviceXY(const TCFrame* frame, int& x, int& y) const;
    void DeviceToFrameXY(const TCFrame* frame, int& x, int& y) const;
    int FrameXToDevice(const TCFrame* frame, int x) const;
    int FrameYToDevice(const TCFrame* frame, int y) const;
    int DeviceXToFrame(const TCFrame* frame, int x) const;
    int DeviceYToFrame(const TCFrame* frame, int y) const;
    // Snapping of dragged points to page guide lines and the grid; true when it snapped.
    bool SnapToGuidesAndGrid(TCPage* page, TPoint& point, bool moving);
    bool SnapXToGuides(TCPage* page, int& value, int distance, bool moving);
    bool SnapYToGuides(TCPage* page, int& value, int distance, bool moving);
    bool SnapXToGrid(TCPage* page, int& value, int spacing, bool moving);
    bool SnapYToGrid(TCPage* page, int& value, int spacing, bool moving);
    // Whether the Alt key is held (snapping off); set by the view around a gesture.
    bool m_altDown = false;

    // ---- page placement and the visible range (editing/zelopview.cpp) ----
    // The mapping origin follows the scroll position, never below 0.
    void SyncMappingOrigin();
    // Gives the pages of the array from `start` on their screen positions (one or two columns, or
    // the view's multi-page arrangement). The result is unused by every caller.
    int16_t PlacePages(TCPageArray* pages, int16_t start);
    // The extent of the placed pages: the largest right and bottom edges plus 1 mm; a view then
    // updates its scroll bars.
    void ComputeLayoutExtent();
    // Limits the scroll position to the extent (centring narrow pages).
    void ClampScrollOrigin();
    // The first and last page that the visible band of the view touches.
    void FindPagesOnScreen();
    // Scrolls the window to page n (0 and numbers past the count are held to the pages there
    // are), 1 mm above and left of its corner, puts a text caret on the page's first line and
    // records the jump for macros. Nothing moves when the window is already there.
    void GoToPage(uint16_t n);
    // The number of the page that holds the selection or the caret, else the remembered page,
    // else the page on screen; limitToScreen keeps it among the pages on screen.
    int GetCurrentPageNumber(bool limitToScreen);
    TCPage* GetCurrentPage(bool limitToScreen);
    // The page whose screen rectangle holds a device point, among the pages on screen or (whole)
    // all pages of the array being edited; null when none.
    TCPage* PageFromPoint(QPoint device, bool wholeDocument);
    // Switches web layout on or off, exchanging the two layouts' zoom, pages on screen, scroll,
    // extent and fit mode.
    int SwitchWebLayout(bool webLayout);
    // The web page's paper width: the window's width (toWindow) or 210 mm.
    int FitWebPageWidth(bool toWindow);

    // ---- page setup (editing/pagesetup.cpp) ----
    // The current page's paper, the document's pagination and the page's two layouts (by the
    // facing-pages rule); the application's defaults without a document or page. The current
    // page's number, 0 without one.
    int GetPageSetup(TCPagination* pagination, TCPaperSize* paper, TCPageLayout* layoutA, TCPageLayout* layoutB);
    // The same for a given page.
    int GetPageSetupOf(TCPage* page, TCPagination* pagination, TCPaperSize* paper, TCPageLayout* layoutA,
                       TCPageLayout* layoutB);
    // Every body page's paper and layout, in page order; false without the arrays.
    bool CollectPageSetups(TCPagination* pagination, std::vector<TCPaperSize>* papers,
                           std::vector<TCPageLayout>* layouts);
    // Applies a setup to the current page or to all pages (master pages too), rebuilding the
    // pages' body frames and laying the text out again; 0 when refused (read-only, quick formula)
    // or without a page.
    int ApplyPageSetup(bool allPages, const TCPaperSize& paper, const TCPagination& pagination,
                       const TCPageLayout& layoutA, const TCPageLayout& layoutB);
    // What the page-setup sheet does with the setup the user chose (the sheet itself is the
    // caller's): a layout without body regions is checked and confirmed, the old setup recorded
    // for undo (8552), then applied. 0 when refused or answered No.
    int ApplyChosenPageSetup(bool allPages, const TCPaperSize& paper, const TCPagination& pagination,
                             const TCPageLayout& layoutA, const TCPageLayout& layoutB);
    // The same with the page that stands for the current one given.
    int ApplyPageSetupFrom(bool allPages, TCPage* current, const TCPaperSize& paper, const TCPagination& pagination,
                           const TCPageLayout& layoutA, const TCPageLayout& layoutB);
    // Body page n takes the n-th paper and layout.
    int ApplyPageSetups(const TCPagination& pagination, const std::vector<TCPaperSize>& papers,
                        const std::vector<TCPageLayout>& layouts);
    // The layouts for the current page, or for every page of that paper size (whole millimetres),
    // recorded for undo.
    int ApplyPageLayout(bool allPages, int32_t paperWidth, int32_t paperHeight, const TCPageLayout& layoutA,
                        const TCPageLayout& layoutB);
    // The same without undo, from a given page.
    int ApplyPageLayoutAt(bool allPages, int pageNumber, int32_t paperWidth, int32_t paperHeight,
                          const TCPageLayout& layoutA, const TCPageLayout& layoutB);
    void ApplyPageSetupToPage(TCPage* page, const TCPaperSize& paper, const TCPagination& pagination,
                              const TCPageLayout& layoutA, const TCPageLayout& layoutB);
    // Rebuilds a page's body frames for its layout (keeping their ids and text) and merges its
    // note areas.
    void InitPageContent(TCPage* page);

    // ---- hit testing and frame lookup (editing/zelophit.cpp) ----
    // The text position under a device point of a text frame; 0 when the frame has no laid-out
    // text or a pending line would need layout that layoutPending does not allow.
    int HitTestText(TCFrame* frame, QPoint device, TCPosition& position, int ignored, int* side, bool allowTableEdge,
                    bool moveOffTableEdge, bool layoutPending, bool stopAbove);
    // The text frame under a page point; the frame of the page's first line, or its first body
    // frame, when none is.
    TCFrame* HitTestFrames(TCPage* page, TCFrame* excluded, TPoint point, bool skipTables, bool skipAnchored);

    // ---- selection upkeep and highlight (editing/zelopselect.cpp) ----
    void DeselectAll();

    // ---- the selected drawing object's property sheet (editing/objectprops.cpp) ----
    // Exactly one frame of type 5, 6 or 7 is selected and its drawing object is no polygon.
    bool CanRunObjectPropertiesDialog() const;
    // The sheet on a copy of that object's attributes; OK applies them.
    void RunObjectPropertiesDialog();

    // ---- text insertion at the caret (editing/textinsert.cpp) ----
    int InsertString(const char16_t* text, int length, int undo, int composeMode, int direct, uint8_t charset,
        int override, const TCTextAtt* overrides);
    int InsertImportedString(const char16_t* text, int length, int undo, int composeMode, int keyboardLanguage);
    // Converts the word before the caret, or every word of the block, to the other keyboard mode
    // as one undo step (defined with Korean input).
    int ConvertSelectionWords(int showMessages, int toggle);
    bool InsertPlainTextInLine(const char16_t* text, int length, int reflow);
    bool InsertLines(TCLineList* lines, int reflow, int undo, int composeMode, int ignored, int keepParagraph);
    // A dropped or pasted plain text (text/plain); format 1: its bytes are the system's ANSI code
    // page, else Unicode.
    int PasteTextFromDataObject(const QMimeData* data, int format);
    void SetVerticalInput(int commandId);
    // Applies style n of the style table (kind 0xFF), or the n-th style whose flags share a bit
    // with kind, to the paragraphs of the caret or block as one undo step; false when there is no
    // such style or no text caret (editing/styleapply.cpp).
    bool ApplyStyle(int n, int kind);
    // The style whose name is exactly the given one (letter case counts), applied as ApplyStyle
    // applies style n; false when no style has the name.
    bool ApplyStyleOf(const QString& name);
    void EndTextCursor();
    void LeaveTextEditing();
    void RecordCaretMove();
    void TrackDropCaret(QPoint device);
    void DrawDropCaret(TCLine* line, int index);
    void PaintTextSelection(fw::DC* dc, TCLine* start, TCLine* end, int startIndex, int endIndex);
    void PaintBlockSelection(fw::DC* dc, TCLine* first, TCLine* last);
    void InvertTextRange(fw::DC* dc, TCLine* start, TCLine* end, int startIndex, int endIndex, bool light);
    void InvertColumnBlock(fw::DC* dc, TCLine* first, TCLine* last);
    void InvertLineSpan(fw::DC* dc, TCPage* page, TCFrame* frame, TCLine* line, int from, int to, bool light);

    // ---- paragraph attributes and their queries (editing/paraformat.cpp) ----
    // The attribute of the caret's paragraph (or the defaults) with the caret's two spacing
    // values; with merge, clears the mask bits of fields that differ over the selection and
    // answers 1 while some bit remains, else -1.
    int GetParagraphAttribute(TCParaAttChange& edit, bool merge);
    // Applies the masked fields (step 0 sets, 1 steps up, other values step down) to the cell
    // block, the selected frames, the selection or the defaults; record: the macro log gets it.
    int ApplyParagraphAttribute(const TCParaAttChange& edit, int record, int step, uint16_t style, bool withStyle);
    uint16_t MapParagraphAttrIndex(const TCParaAttChange& edit, uint16_t index, int step);
    void AdjustCharacterSpacing(TCTextAtt& out, const TCTextAtt& att, const TCParaAttChange& edit, int step);
    void SetParagraphAlignment(int code);
    // The alignment (0-5) of the caret's paragraph or of every paragraph of the selection; -1
    // when the selection mixes alignments.
    int GetParagraphAlignment();
    void SetProtectHangulWords(bool on);
    void SetProtectLatinWords(bool on);
    void SetLineSpacing(int value, int mode, int step);
    void SetParagraphSpaceAfter(int value, int step);
    void SetCharacterSpacing(int value, int step);
    void SetParagraphBorder(const std::array<uint8_t, 24>& border);
    void SetFrameParagraphAlignment(TCFrame* frame, int code);
    void SetCaretParagraphAttribute(int code);
    void SetImportLineSpacing(int value, bool previous);
    void RemapParagraphAttributes(const TCParaAttChange& edit, TCLine* line);
    void SetFrameVerticalAlignment(int commandId);
    void SetTextDirection(int direction);
    void SetCaretFrameDirection(int direction);
    void StepCharacterPercent(bool up);
    bool HasTextSelection() const;
    bool HasCaretOrSelectedFrames() const;
    int GetCurrentAlignment();
    int GetCharacterSpacing();
    int GetLineSpacingMode();
    int GetLineSpacingValue(int mode);
    int GetSpaceAfter();
    QString FormatLineSpacingLabel();
    QString FormatSpaceAfterLabel();
    int IsVerticalText();
    int GetCurrentVerticalAlignment(bool& applies);
    static int ConvertLineSpacing(int value, int height, int toMode, int fromMode);

    // ---- character attributes (editing/charformat.cpp) ----
    // Copies the current attribute into the change; with collect narrows its mask to the fields
    // equal over the whole selection.
    void GetCharAttribute(TCTextAttChange& change, bool collect);
    int ApplyCharAttribute(const TCTextAttChange& change, int macroFlag, int step);
    void ApplyCharAttributeToBlock(const TCTextAttChange& change, int step, uint16_t limit);
    void ApplyCharAttributeToFrames(const TCTextAttChange& change, int step, int reflow);
    int SetFontSize(int size, int which, int step);
    void SetFontFace(const TCFontEntry& entry, int which);
    void ToggleCharStyle(uint16_t value);
    void SetCharWidthRatio(int value, int which);
    void SetScriptPosition(uint16_t style);
    void SetTextColor(int64_t colour, bool shade, bool fromCommand);
    void SetInputLanguage(int language, bool hangulOnly);
    void GetSelectionColors(uint32_t& text, int64_t& shade, int& state);
    uint16_t GetCurrentCharStyle();
    uint16_t GetFrameCharStyle(TCFrame* frame);
    uint16_t GetCaretCharStyle();
    int GetCurrentCharWidth();
    int GetFrameCharWidth(TCFrame* frame);
    int GetShadowKind();
    int GetCharWidthIndex();
    int GetCurrentScriptPosition();
    uint8_t GetBlockUnderlineForm();
    uint8_t GetCurrentUnderlineForm();
    int GetSelectionStyleIndex();
    // The underline form the underline toggle puts on (bits 1-5).
    uint8_t m_underlineForm = 4;
    // The user's two width ratios (the options' bytes) for GetCharWidthIndex.
    uint8_t m_userWidthRatios[2] = {0, 0};
    // The Korean face the caret keeps for switching back to Korean input; -1 none.
    int32_t m_koreanFace = -1;

    // ---- bullets and outline numbering (editing/bulletops.cpp) ----
    TCBullet* GetCurrentBullet(int& level, bool any);
    void ApplyDefaultBullet(int n, int forceIndent);
    void ApplyDefaultNumbering(int n);
    void ApplyBullet(const TCBullet& bullet, int forceIndent, int typing);
    void ApplyOutline(const TCBullet& bullet, int start, int typing, int option1, int option2, int unused,
                      int levelChanged, int recordUndo);
    void ApplyOutlineNumbering(int start);
    void ToggleOutline();
    void DeleteBullet();
    void DeleteOutline();
    TCLine* RenumberBullets(TCLine* line);
    bool MakeBulletText(TCLine* line, TCBullet& bullet, int forcedNumber, QString& text, int option1, int option2,
                        int continueFlag, int* numbers = nullptr);
    int SetParagraphBullet(TCLine* line, const TCBullet& bullet, int level, int force);
    void ClearParagraphBullet(TCLine* line, int level);
    int RemoveBulletText(TCLine* line, int undo);
    int ComputeLevelNumber(TCLine* line, int level, int paragraphLevel, int continueFlag);
    void AlignTextAfterNumber(TCLine* line);
    bool HasSymbolBullet();
    bool HasNumbering();
    bool HasOutlineBullet();
    bool HasDefaultBullet(int type);
    int GetBulletButtonIndex();
    // Outline depth: one level deeper or higher; levels gives each paragraph's new level.
    bool IncreaseBulletDepth(int force, int recordUndo, const std::vector<uint16_t>* levels);
    bool DecreaseBulletDepth(int force, int recordUndo, const std::vector<uint16_t>* levels);
    int RunBulletDialog(int flag);
    int RunOutlineDialog(int flag);
    int RunNumberingStyleDialog();
    int RunBulletLevelDialog();

    // ---- input dispatch (editing/keyinput.cpp, mousehit.cpp, mouseselect.cpp, clickselect.cpp,
    // caretvisible.cpp, fieldactivation.cpp) ----
    // A key press and a typed character, routed to the table manager, the caret or the objects.
    void OnKeyDown(uint32_t key, uint32_t flags);
    void OnChar(uint32_t ch, uint32_t flags);
    // One character inserted as typed; false when nothing could take it.
    bool InsertChar(uint32_t code, int kind, int flags);
    // Removes whatever is selected (count: deletions at a plain caret; flag: anchored frames too).
    void DeleteSelectedObjects(int count, int flag);
    // Fills the hit record from its device point; true when something was hit.
    bool HitTestPoint(TCMouseHit& hit);
    // The text frame under a device point on the page under it.
    TCFrame* FrameFromPoint(QPoint device, bool flag);
    TCFrame* FindFrameAtPagePoint(TCPage* page, TPoint point, bool flag);
    // The visibility of device points and page rectangles against the client area.
    bool IsDocPointVisible(QPoint device, int marginX, int marginY, int* side);
    // Whether a device point lies in the client area of the window that holds the view, shrunk
    // by the margins (a drag in an embedded document may go on there).
    bool IsPointInMainWindow(QPoint device, int marginX, int marginY) const;
    int GetRectVisibility(TCPage* page, const TRect& rect);
    // Scrolls towards a point beyond an edge of the client area; the scroll done (device).
    QPoint AutoScroll(fw::DC* dc, QPoint device, int stepX, int stepY, bool slowNearEdge);
    // Scrolls so that a document point lies at the window's left or top edge where it is hidden.
    void ScrollToDocPoint(int x, int y);
    void EnsureCaretVisible(TCLine* line, int index, int code, int flag);
    TCPage* FindPageAtPoint(QPoint device, bool onScreenOnly);
    int CenterOnPage(QPoint& device, QSize size);
    // Text selection with the mouse (x, y device; keys MK_ bits).
    void DragSelection(fw::DC* dc, int kind, int x, int y, uint32_t keys);
    bool IsPointInSelection(TCFrame* frame, QPoint device);
    TCLine* SelectedLineAtPoint(QPoint device, TCLine* anchorLine, int anchorIndex, TCLine* caretLine, int caretIndex);
    bool CanSelectAcross(TCFrame* a, TCFrame* b);
    void KeepFieldsWhole(TCLine*& lastLine, int& lastIndex);
    bool IsCaretBesideField();
    void BeginDragSelect(fw::DC* dc, QPoint device);
    void ExtendSelectionToPoint(fw::DC* dc, QPoint device);
    void DragSelectStep(fw::DC* dc, QPoint device);
    // A drag that began in a text box anchored in text: leaving the box for text that can join
    // its holder re-anchors the selection there; coming back returns it into the box.
    void MoveBetweenBoxAndHolder(fw::DC* dc, QPoint device);
    // Whether the page point lies on the border band of the text box (handle-size wide).
    bool IsOnTextBoxOutline(TCPage* page, TCFrame* frame, TPoint point);
    void EndDragSelect(fw::DC* dc, QPoint device);
    // Word and paragraph selection by double and triple clicks.
    void ClickText(fw::DC* dc, QPoint device, int paragraph);
    void SelectWordAtPoint(fw::DC* dc, QPoint device);
    void SelectParagraphAtPoint(fw::DC* dc, QPoint device, int spare);
    // Field activation at the caret and the small text operations.
    int UpdateFieldActivation(int force);
    void SyncActiveField();
    void TypeSpecialSpace1();
    void TypeSpecialSpace2();
    int ReplaceWithCandidate(int n);
    int16_t m_lastClickedFrameId = 0;
    bool m_pendingClick = false;
    // Set by the Cut command before it deletes; the next deletion at a plain caret is skipped.
    int32_t m_skipDeletion = 0;
    // A special mode (such as editing a frame's text) that a delete, copy or cut ends as Escape
    // would.
    bool m_exitMode = false;

    // ---- object mode with the mouse: selection clicks, moving, the rubber band, creation
    // tracking, guide lines, the table pen and the colour pick ----
    // (editing/objectmouse.cpp) One left press in object mode: the whole gesture it starts runs
    // inside the call; true when a gesture took the press.
    bool OnObjectMouse(TCMouseHit& hit);
    // The selection click (select, Shift toggle, rubber band), going on as a move drag when it
    // leaves the pressed frame selected.
    bool SelectAtPoint(fw::DC* dc, TCMouseHit& hit);
    // Modal moves of the selected frames and of a frame anchored as a character.
    bool DragMoveSelection(fw::DC* dc, TCMouseHit& hit);
    bool DragInlineObject(fw::DC* dc, TCMouseHit& hit);
    // The current selection becomes the frames in exactly one of the two sets (anchored-list
    // order); both sets are emptied first.
    void MergeSelections(TCSelectionSet& current, TCSelectionSet& band);
    // Keys in object mode: without a selected frame the arrows scroll the view one inch.
    void OnObjectKey(uint32_t key, uint32_t flags);
    // Non-zero when the arrow key scrolled.
    int ScrollByArrowKey(uint32_t key, uint32_t flags);
    // In tool state 5: the edit point of a selected frame under the hit's page point; its index
    // or -1.
    int HitTestEditPoints(TCMouseHit& hit);
    // (editing/guidelines.cpp) Dragging a page guide line, the table pen (pen) or eraser, the
    // transparent-colour pick of a picture, and arming the table tool.
    bool DragGuideLine(TCMouseHit& hit);
    bool DrawTableWithPen(fw::DC* dc, TCMouseHit& hit, bool pen);
    bool PickTransparentColor(fw::DC* dc, TCMouseHit& hit);
    void BeginTableTool();
    // A click on a table piece selected the first piece of its chain instead.
    int32_t m_tableChainFlag = 0;

    // ---- frame order, grouping and flips; moving, copying and resizing frames; alignment ----
    // Ends a move drag or a drop of dragged frames: moves the selection, or copies it when the keys
    // hold MK_CONTROL (x, y device).
    void DropSelectedFrames(fw::DC* dc, int x, int y, uint32_t keys, bool recordUndo, bool usePreviewPoints);
    // Limits a move (device) so that the outline (device) stays on the page.
    void ClampMoveToPage(TCPage* page, int& dx, int& dy, int left, int top, int right, int bottom);

    // ---- drawing-object creation ----
    // The object of the current mouse mode from the hit record's page and tracked points; null when
    // none is made.
    TCFrame* CreateShapeByMode(TCMouseHit& hit);

    // ---- handle drags and handle editing ----
    bool DragResizeHandle(fw::DC* dc, TCMouseHit& hit);
    bool DragRotateHandle(fw::DC* dc, TCMouseHit& hit);
    bool DragEditPoint(fw::DC* dc, TCMouseHit& hit);
    bool DragAdjustHandle(fw::DC* dc, TCMouseHit& hit);

    // ---- the selection marks' host ----
    int GetToolState() override { return m_objectState; }
    bool IsLoading() override;
    TRect PageToDeviceRect(TCPage* page, const TRect& r) override;
    QPoint FrameToDeviceXY(TCFrame* frame, TPoint p) override;
    void InvalidateDocRect(const TRect& deviceRect, bool erase) override;
    void DrawAnchorMark(fw::DC& dc, TCFrame* frame, bool show) override;

    // ---- the connector tracking outline's host (editing/zeloptracking.cpp) ----
    TPoint DeviceToPagePoint(TCPage* page, QPoint p) override;
    // A new connector is routed between the points inside the page; an existing one from its
    // fixed end to the point, which snaps to a mark or site of the frame under the pointer.
    bool RouteConnector(const TCTrackingLink& link, TPoint from, TPoint to, bool newConnector,
                        std::vector<TPoint>& route, TPoint& boxTopLeft) override;
    int DpiX() override { return m_resolutionX; }
    int DpiY() override { return m_resolutionY; }
    int Zoom() override { return m_zoom; }
    QPoint PageOrigin(TCPage* page) override;

    // ---- bindings ----
    CZelDoc* m_document = nullptr;   // not owned
    TCViewInterface* m_view = nullptr; // not owned
    TCCaret* m_caret = nullptr;      // the document's
    TCSelectionSet* m_selection = nullptr; // the document's
    TCTextAttArray* m_textAtts = nullptr;
    TCParaAttArray* m_paraAtts = nullptr;
    TCStyleAttArray* m_styles = nullptr;
    TCBulletArray* m_bullets = nullptr;
    TCPositionKey m_rememberedLine;

    // ---- the stored view state ----
    int32_t m_resolutionX = 96;
    int32_t m_resolutionY = 96;
    uint32_t m_optionBits = kEditingDefaultOptions;
    int16_t m_zoom = 100;
    int16_t m_firstPageOnScreen = 1;
    int16_t m_lastPageOnScreen = 1;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_extentWidth = kDefaultExtentWidth;
    int32_t m_extentHeight = kDefaultExtentHeight;
    TCVectorArray m_pagePositions;
    int16_t m_mouseMode = 0;
    // The document point that device (0, 0) shows; not stored.
    int32_t m_mappingOriginX = 0;
    int32_t m_mappingOriginY = 0;

    // ---- the other layout (web while page layout is on, and the reverse) ----
    int16_t m_otherZoom = 100;
    int16_t m_otherFirstPage = 1;
    int16_t m_otherLastPage = 1;
    int32_t m_otherScrollX = 0;
    int32_t m_otherScrollY = 0;
    int32_t m_otherExtentWidth = kDefaultExtentWidth;
    int32_t m_otherExtentHeight = kDefaultExtentHeight;
    int32_t m_otherFitMode = 0;

    // ---- working state ----
    int16_t m_autoShapeCode = 0;
    int16_t m_objectState = 0;
    int16_t m_previousObjectState = 0;
    int16_t m_rememberedPage = 0;
    int16_t m_masterReturnPage = 0;
    int32_t m_dragOut[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_caretKeyFlag = 0;
    int32_t m_attributeUndoMode = 0;
    int32_t m_editSuppression = 0;
    uint8_t m_styleToggleGuard = 0;
    std::unique_ptr<TCTextAtt> m_pasteAttribute;
    int32_t m_pageSetupRead = 0;
    int32_t m_pageSetupPage = 0;
    HtmlInterchangeState m_html;
    int32_t m_allMatches = 0;
    QString m_lastSearchText;

private:
    // The scale of one direction, z × dpi, kept within 32 bits whatever a stored record says.
    int32_t ScaleX() const;
    int32_t ScaleY() const;
    TPoint PageOrigin(const TCPage* page) const;
    // The guides of `page`; a tracked drag's edges are converted with the origin of `origin` (the
    // page being edited, when the guides are its master page's), else of `page`.
    bool SnapToGuides(TCPage* page, int& value, int distance, bool moving, bool horizontal,
        TCPage* origin = nullptr);
    bool SnapToGrid(TCPage* page, int& value, int spacing, bool moving, bool horizontal);
    void SetTextCaretVisible(bool visible);
    // Extent, relayout of the changed lines, master-page mode back, views and caret.
    void FinishPageChange(CZelDoc* doc, TCLine* first, TCLine* last, uint32_t masterMode);
    // Body pages from..to (1-based) take a writing direction: their layouts measured again along
    // the new axes (the stored gaps kept), body frames made again around the same text, relaid.
    void TurnBodyPages(int from, int to, int direction);
};

// Frame coordinates against page coordinates: the frame's top-left corner is the origin.
void PageToFrameXY(const TCFrame* frame, int& x, int& y);
void PageToFrameRect(const TCFrame* frame, TRect& rect);
void PageToFramePoint(const TCFrame* frame, TPoint& point);
void FrameToPageXY(const TCFrame* frame, int& x, int& y);
void FrameToPageRect(const TCFrame* frame, TRect& rect);
void FrameToPagePoint(const TCFrame* frame, TPoint& point);
// Paper limits: x to [0, paper width], y to [0, paper height].
void ClampXYToPage(const TCPage* page, int& x, int& y);
void ClampPointToPage(const TCPage* page, TPoint& point);
void ClampRectToPage(const TCPage* page, TRect& rect);

// The smallest first and largest last page on screen over the views of the document; false when
// no view shows it.
bool GetVisiblePageRange(const CZelDoc* doc, int& first, int& last);
// The operation object of the first view that shows the document; null when none does.
TCZelOp* GetFirstViewEngine(const CZelDoc* doc);

// A walker that lays out the pending paragraphs of every text box, table cell, note area, header
// and footer frame it meets (anchored list, note/header/footer lists, frame text, groups, cells).
class TCNullDocWalker : public TCDocWalker {
public:
    // Binds to the page array being edited from page 1 with walk flags 0x3E and runs; 0 without a
    // document.
    int RunOnDocument(CZelDoc* doc);
    void OnFrameBegin(TCFrame* frame) override;

private:
    CZelDoc* m_doc = nullptr;
};

// ---- frame lookup (editing/zelophit.cpp) ----
// The frame with the id anywhere in the document (full search flags).
TCFrame* FindDocumentFrame(CZelDoc* doc, int32_t id);
// The frame with the id, searched by the flags; the position of its anchor node when it was met
// through one.
TCFrame* FindDocumentFrameEx(CZelDoc* doc, int32_t id, TCPosition& position, int32_t flags);
// The position of the frame's anchor; removes anchor nodes of vanished frames on the way.
bool FindFramePosition(CZelDoc* doc, int32_t id, TCPosition& position, int32_t flags);
bool FindFramePositionOnPage(CZelDoc* doc, TCPage* page, int32_t id, TCPosition& position, int32_t flags);
TCFrame* FindFrameOnPage(CZelDoc* doc, TCPage* page, int32_t id, TCPosition& position, int32_t flags);
TCFrame* FindFrameInList(CZelDoc* doc, TCFrameList* list, int32_t id, TCPosition& position, int32_t flags);
// The innermost frame anchored in a text frame (or a table's cells) whose area holds the page
// point; the frame itself when none; null for a frame that carries no text.
TCFrame* FindAnchoredFrameAt(CZelDoc* doc, TCZelOp* op, TCFrame* frame, TPoint point);
// For an anchored or cell frame: the text frame of its page's body list that holds its anchor.
TCFrame* FindAnchorHostInPage(TCFrame* frame);
TCFrame* GetAnchorHostFrame(CZelDoc* doc, TCFrame* frame);
// Puts a frame back on a body page (undo and redo) after the neighbour with that id.
int ReinsertFrameOnPage(CZelDoc* doc, int pageNumber, int32_t neighbourId, TCFrame* frame, bool reanchor);

// ---- repaint areas (editing/zelopselect.cpp) ----
void EraseDropCaret();
TCLine* GetLastLineToInvalidate(CZelDoc* doc, TCFrame* frame, TCLine* line, TCLine* other);
void InvalidateFrameArea(CZelDoc* doc, TCFrame* frame);
void InvalidateSelectedFrames(CZelDoc* doc, TCSelectionSet* selection);
void AddAnchoredFrameRects(CZelDoc* doc, TCFrame* frame, TRect& rect);
