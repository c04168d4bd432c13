// TCCaret: where text input goes and what is selected in one document: a text caret at a
// position, a text block between an anchor and the caret (a column block when its column flag is
// set), or selected objects (the frames are then in the selection set). It keeps the character
// attribute the next typed character takes, the window caret's geometry, form and colour, and the
// input-method state. The operation object of the view that shows the document is its owner.
//
// Every document owns one caret; it owns its input attribute. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "model/textatt.h"

class CZelDoc;
class TCFrame;
class TCLine;
class TCLineList;
class TCPage;
class TCParaAtt;
class TCZelOp;
class TCLogFont;

// A top-level window the caret moves out of the way of a selection (the find dialog).
class TCMovableWindow {
public:
    virtual ~TCMovableWindow() = default;
    virtual QRect GetScreenRect() const = 0;
    virtual void MoveTo(QPoint topLeft) = 0;
    virtual QSize GetScreenSize() const = 0;
    virtual QPoint GetCursorPos() const = 0;
    virtual void SetCursorPos(QPoint p) = 0;
};

// Two positions given as node offsets from their lines (find).
struct TCOffsetRange {
    TCLine* startLine = nullptr;
    int startOffset = 0;
    TCLine* endLine = nullptr;
    int endOffset = 0;
};

class TCCaret {
public:
    // Modes.
    static constexpr uint8_t kNone = 0, kText = 1, kBlock = 2, kObjects = 4;
    // Mode value of SetPosition that keeps the mode.
    static constexpr int kKeepMode = 255;
    // Internal errors: a frame without lines, a line whose list has no frame.
    static constexpr int kFrameWithoutLinesError = 1000;
    static constexpr int kLineWithoutFrameError = 1001;
    static constexpr int kMissingLineError = 1002;
    static constexpr int kEmptyLineError = 1003;
    static constexpr int kRangeEndError = 1005;
    // The secondary highlight's tint.
    static constexpr uint32_t kLightTint = 0x002020;

    TCCaret();
    ~TCCaret();
    TCCaret(const TCCaret&) = delete;
    TCCaret& operator=(const TCCaret&) = delete;

    void Reset();
    // Reset, and every remembered line forgotten: the text the caret stood in is going.
    void ReleaseLines();
    // A text caret standing on a field-end mark steps one node forward past it (after a redo).
    void SkipFieldEnd();
    // Makes op the owner; with redraw and a different owner the old and the new owner repaint the
    // selection on their views.
    void SetOwner(TCZelOp* op, bool redraw);
    CZelDoc* GetDocument() const;

    TCFrame* GetCurrentFrame() const;
    TCPage* GetCurrentPage() const;
    void SetFrame(TCFrame* frame);
    void MoveToFrame(TCFrame* frame, bool sync);
    // A null line resets the caret. Mode kKeepMode keeps the mode; pick picks the input attribute;
    // with sync and a new frame the result is the table cell synchronisation's, else sync itself.
    int SetPosition(TCLine* line, int index, int mode = kKeepMode, bool pick = false, bool sync = false);
    bool SetAnchor(TCLine* line, int index);
    void SetSelection(TCLine* anchorLine, int anchorIndex, TCLine* caretLine, int caretIndex);
    // Hides the caret, erases the highlight or the selection marks; mode 0. The old mode.
    int ClearMode();

    // The input attribute: picked from the text around the caret after a placement.
    const TCTextAtt& PickInputAttribute();
    const TCTextAtt& GetInputAttr() const { return *m_inputAttr; }
    void SetInputAttr(const TCTextAtt& att) { *m_inputAttr = att; }
    uint16_t GetInputAttrIndex(bool clearColour);
    int GetInputCharHeight() const;
    const TCParaAtt* GetParagraphAttr() const;

    void ShowCaret();
    void HideCaret();
    // Computes the window caret's geometry for the current position (device pixels); a zero
    // size means it cannot be shown.
    void ComputeGeometry();
    void ToggleSelectionHighlight();
    // A text block ends where its caret stands: its highlight goes, the caret shows again.
    void DropTextBlock();
    bool HasNonEmptySelection() const;
    int SelectAll();
    int SelectFrameText();
    int SyncTableCellSelection(int a, int b, int c);
    void FlushChartUpdate();
    void FlushPendingLayout();
    void RestoreOnPage();
    void SetDocumentModified(bool modified);

    // The input method's state as the program keeps it.
    static bool IsImeNativeMode();
    void SetImeMode(bool native);
    void ToggleImeMode();
    void OnInputLanguageChanged(int language);

    // ---- services for commands (caret/caretservices.cpp) ----
    bool IsProtectedAt(int direction) const;
    void StepForwardProtected(bool protect);
    void StepBackwardProtected(bool protect);
    bool SelectionContainsNode(int kind, int flags) const;
    int SelectionAnchorsAllInline(CZelDoc* doc) const;
    void CopySelectedLines(TCLineList& target) const;
    void GetSelectionText(QString& out) const;
    bool GetTextArtSource(QString& text, TCLogFont& font, uint32_t& colour, uint32_t& shade);
    uint16_t MapTypedQuote(uint16_t ch) const;
    bool GetStatusPosition(int& lineNumber, int& column);
    int GetCaretOffset(TCLine* line) const;
    bool InsertFormFeed();
    bool SetAnchorToLine(TCFrame* frame, int lineNumber, int index);
    void SnapIndexToLineStart();
    void SelectByOffsets(const TCOffsetRange& range);
    bool MoveWindowOutOfSelection(TCMovableWindow& window);
    bool IsSingleWordSelection() const;
    bool JumpFromNoteReference();
    void StepOverFieldEnd();
    void NotifyTableChange(CZelDoc* doc);

    // ---- editing at the caret (caretdelete.cpp, carettype.cpp, caretmove.cpp, caretrtl.cpp,
    //      caretbreaks.cpp) ----
    // Deleting: one character (or cluster) forward or backward, or the block.
    bool ClearMarkText(int forward, int undo, int whole);
    bool DeleteSelectionContent(int undo, int whole);
    bool CheckDeleteForward();
    bool CheckBlockDelete();
    bool SelectObjectAnchor();
    void SelectNode();
    void SelectNextNumbering(TCLine* next);
    void SelectWholeField();
    bool SelectMarkedRun();
    // Typing.
    int OnChar(uint32_t ch, uint16_t count, int keyboardFlag);
    int InsertTypedChar(uint16_t ch, uint8_t kind, uint8_t flags, int undoMode, int composeFlags);
    bool CanEditAtCaret(int showMessages);
    bool IsAtBulletStart(int withSelection);
    int ShiftBulletLevelByTab(int byKey);
    bool ReplaceCharBeforeCaret(uint16_t ch, int overwrite, int undoMode);
    bool ReplacePackedBeforeCaret(uint32_t value, int overwrite, int undoMode);
    // Flips the caret-skip mark of the character two places before the caret (command 4339).
    bool ToggleSkipMarkBeforeCaret();
    // Moving.
    void OnKeyDown(uint32_t key, uint32_t count);
    void MoveLeft(int interactive, int skipFields);
    void MoveRight(int interactive, int skipFields);
    void MoveUp(int interactive);
    void MoveDown(int interactive);
    void MoveVertically(bool down, int interactive);
    void PageUp();
    void PageDown();
    // PageUp and PageDown's point in client coordinates, kept from the first of them to the next
    // other key ((-1, -1) none), and the caret put at the text under it after a scroll.
    void RememberPagePoint(bool up);
    bool PlaceAtPagePoint();
    QPoint m_pagePoint{-1, -1};
    void HomeKey();
    void EndKey();
    bool StepLeft();
    bool StepRight();
    void StartOfDoc(int goToPage);
    void EndOfDoc();
    void StartOfPara();
    // The end of the body frame before (its last line) and the start of the one after, across
    // pages (commands 7109, 7110).
    void EndOfPrevFrame();
    void StartOfNextFrame();
    // The caret to the first (last) line whose point at the caret's index shows in the window,
    // walking the pages on screen (commands 7116, 7117).
    void TopOfWindow();
    void BottomOfWindow();
    void EndOfPara();
    void PrevWord();
    void NextWord();
    void WordEnd();
    void StepCaret(uint32_t type, uint32_t count);
    uint16_t IndexFromX(TCLine* line, int32_t x);
    bool GetColumnBlockRange(TCLine* line, uint16_t& first, uint16_t& last);
    void FollowLineSplit(TCLine* line, uint16_t index, TCLine* newLine, int flags);
    bool IsAnchorFirst() const;
    void NormalizeBlock();
    // Right-to-left lines.
    uint16_t LogicalIndex(int ofAnchor) const;
    void SetLogicalIndex(TCLine* line, uint16_t index);
    // The visual steps of Left, Right and End in right-to-left lines; false when the logical step
    // applies.
    bool MoveLeftRightToLeft();
    bool MoveRightRightToLeft();
    void EndKeyRightToLeft();
    // Left past the start of a line: the previous line's end (or the previous cell).
    void ToPreviousLineEnd();
    // The x (document units within the line) where the caret is drawn: in a right-to-left line
    // it follows the caret's visual place.
    int32_t DrawnOffset() const;
    // The storage index a typed character of the class goes in at for the caret's visual place
    // (the caret index itself outside right-to-left lines).
    enum TypedClass { kTypedRightToLeft, kTypedDigit, kTypedLeftToRight };
    uint16_t InsertionIndex(TypedClass cls) const;
    // Puts the caret of a right-to-left line at the visual place of a storage boundary after an
    // edit: the trailing edge of the node before it (the leading edge of the first node for 0).
    void PlaceAtBoundary(TCLine* line, int boundary);
    // Breaks, word and line deletion, pairs, packed syllables.
    bool InsertColumnBreak();
    bool InsertPageBreak();
    int DeleteLine(int wholeLine);
    void DeletePrevWord();
    void DeleteNextWord();
    bool EncloseWithPair(uint16_t opening, uint16_t closing);
    bool InsertPackedSyllable(uint32_t value, uint8_t kind, uint8_t flags, int undoMode);
    // Block ends moved off the anchors of floating frames; false outside a block.
    bool TrimObjectEnds(CZelDoc* doc);
    // Deletes the text between two character offsets counted from the line on (the input
    // method's composition), takes the matching typing record off the undo stack and puts the
    // caret at the start; the caret's frame.
    TCFrame* DeleteCharsByOffset(TCLine* line, int start, int end);
    // Deletes the blanks that open the paragraphs from the anchor's to the caret's; true when
    // some went.
    bool RemoveLeadingBlanks(CZelDoc* doc);

    // The two x coordinates of a column block (document units within the line).
    int32_t m_columnX[2] = {0, 0};

    // ---- the mouse's placement (caret/caretpoint.cpp) ----
    // Puts the caret at the text under a device point of the frame; with show as a plain caret,
    // shown. False (mode 0) when the frame has no text there.
    bool PlaceAtPoint(TCFrame* frame, QPoint device, int show);
    // Keeps both ends of a block in one text run (a note area against the body).
    void NormalizeSelectionEnds();
    // The field that is active at the caret (its id; 0 none).
    uint32_t m_activeFieldId = 0;

    // ---- members ----
    TCZelOp* m_owner = nullptr; // not owned
    int32_t m_typing = 0;
    uint16_t m_index = 0;
    uint16_t m_anchorIndex = 0;
    uint32_t m_reserved[2] = {0, 0};
    int32_t m_stopValue = 0;
    TCFrame* m_frame = nullptr;
    TCLine* m_line = nullptr;
    TCLine* m_anchorLine = nullptr;
    uint8_t m_mode = kNone;
    uint8_t m_column = 0;
    uint32_t m_lineSelection = 0;
    uint32_t m_rightToLeft = 0;
    uint8_t m_side = 0;
    QPoint m_caretPos;
    uint16_t m_caretWidth = 0;
    uint16_t m_caretHeight = 0;
    bool m_created = false;
    bool m_shown = false;
    uint8_t m_nativeInput = 0;
    uint8_t m_frameKind = 0;
    int32_t m_frameId = 0;
    uint32_t m_lineNumber = 0;
    int16_t m_pendingNote = 0;
    uint16_t m_pendingEndnote = 0;
    int32_t m_typingWord = 0;
    int32_t m_secondShown = 0;
    TCLine* m_secondLines[2] = {nullptr, nullptr};
    int16_t m_secondIndexes[2] = {0, 0};
    int16_t m_reservedHalf = 0;
    TCLine* m_markLine = nullptr;
    int32_t m_markIndex = -1;
    int16_t m_reservedHalf2 = -1;
    uint32_t m_finalWords[3] = {0, 0, 0};
    TCLine* m_finalLines[2] = {nullptr, nullptr};
    int32_t m_chartUpdate = 0;

private:
    // The coloured caret's bitmap as last made: its size and colour.
    struct Bitmap {
        bool valid = false;
        int width = 0;
        int height = 0;
        uint32_t colour = 0;
    } m_bitmap;
    std::unique_ptr<TCTextAtt> m_inputAttr;

    void MakeWindowCaret();
    void MoveToWindowEdge(bool bottom);
    void ClearSecondRange() { m_secondShown = 0; }
    // The in-place replacement of the character before the caret (a code or a packed syllable).
    bool ReplaceBeforeCaret(uint32_t value, bool packed, int overwrite, int undoMode);
};

// Whether a keyboard or interim-character message waits, and (user input) also a mouse button
// or command message. Headless: never.
bool IsKeyInputPending();
bool IsUserInputPending();
// The faces of the input attribute for the keyboard's script (0 none, 1 Korean, 2 Chinese,
// 3 Japanese, 4 English, else a charset); the selection's faces go through formatting.
void DefaultFontFace(TCCaret& caret, TCTextAtt& att, uint8_t script);
// Tab, space and the ideographic space.
bool IsBlankChar(uint16_t ch);
