// What the operation object, the caret and the selection call in subsystems that are built
// elsewhere: mouse input and the point hit record, moves and typing, Korean input and spelling,
// tables, notes, macros, find, the clip and the shell's text cursor. Each owner installs its
// entries at start-up; an unset entry does nothing and answers as noted beside it. Tests that fill
// an entry restore the table on exit (TCScopedEditingServices).
//
// User-interface thread only.
#pragma once

#include <functional>

#include <QPoint>
#include <QString>

#include "model/modeltypes.h"

class CZelDoc;
class TCBullet;
class TCCaret;
class TCFontEntry;
class TCFrame;
class TCLine;
class TCPage;
class TCParaAtt;
class TCTableManager;
class TCTextAtt;
class TCZelOp;

struct TCEditingServices {
    // ---- input dispatch and selecting text with the mouse ----
    // Scrolls so that the position is visible, laying pages out on demand.
    std::function<void(TCZelOp&, TCLine* line, int index, int flagA, int flagB)> ensureCaretVisible;
    // The page whose screen rectangle holds a device point (unset: the own placement of the
    // operation object answers).
    std::function<TCPage*(TCZelOp&, QPoint device, bool wholeDocument)> pageFromPoint;
    // The frame under a device point and its page (unset: none).
    std::function<TCFrame*(TCZelOp&, QPoint device, TCPage*& page)> frameFromPoint;
    // The hit tolerance in document units that the last point hit test computed (unset: 0, which
    // turns guide snapping off).
    std::function<int32_t(TCZelOp&)> hitTolerance;
    // The device edges of the rectangle a drag tracks along one axis and the drag's anchor point;
    // false when no drag runs (snapping then treats the point as not moving).
    std::function<bool(TCZelOp&, bool horizontal, int& leading, int& trailing, int& anchor)> trackedEdges;
    // A mouse point has been recorded; its device position (unset: none).
    std::function<bool(TCZelOp&, QPoint& device)> lastMousePoint;
    std::function<void(TCZelOp&)> forgetMousePoint;

    // ---- editing at the caret ----
    // The horizontal extent of a column block on one line (unset: the whole line).
    std::function<bool(TCCaret&, TCLine* line, int& from, int& to)> columnBlockRange;
    // Resets the move state of a block selection.
    std::function<void(TCCaret&)> resetBlockMoveState;
    // Inserts one character at the caret as typed input (kind, flags); false when refused.
    std::function<bool(TCCaret&, uint32_t code, int kind, int flags)> insertTypedChar;
    // The caret's own key and character handlers, which the operation object's dispatch calls
    // (unset: the key is not taken). keyboardFlag is 1 for keys typed on the keyboard.
    std::function<void(TCCaret&, uint32_t virtualKey, uint32_t repeatCount)> caretKeyDown;
    std::function<void(TCCaret&, uint32_t code, uint16_t repeatCount, int keyboardFlag)> caretChar;
    // A packed syllable (a code above 0xFFFF) inserted at the caret; false when refused.
    std::function<bool(TCCaret&, uint32_t packed, int kind, int flags)> insertPackedSyllable;
    // Typing is allowed at the caret (messages shown when asked); unset: allowed.
    std::function<bool(TCCaret&, bool showMessages)> canEditAtCaret;
    // Deletes at the caret (one place or the block) and the block between anchor and caret.
    std::function<bool(TCCaret&, bool forward, bool undo, bool whole)> clearMarkText;
    std::function<bool(TCCaret&, bool undo, bool whole)> deleteSelectionContent;
    // Orders anchor and caret of a block in text order; selects the marked run at the caret.
    std::function<void(TCCaret&)> normalizeBlock;
    std::function<bool(TCCaret&)> selectMarkedRun;

    // ---- formatting: character and paragraph attributes, bullets and outline numbering ----
    // A symbol bullet or numbering on the paragraphs of the caret or block (typing: typed input
    // carried it over to a new paragraph); unset: nothing is applied, answer 0.
    std::function<int(TCZelOp&, TCBullet* bullet, int forceIndent, int typing)> applyBullet;
    std::function<int(TCZelOp&, TCBullet* bullet, int startNumber, int typing, int optionA, int optionB, int unread,
        int levelChanged, int recordUndo)>
        applyOutline;
    std::function<int(TCZelOp&)> deleteBullet;
    std::function<int(TCZelOp&)> deleteOutline;
    // Renumbers the numbered paragraphs from a line on; the last line it touched (unset: null).
    std::function<TCLine*(TCZelOp&, TCLine* from)> renumberBullets;
    // The outline level of the caret's paragraphs one deeper or higher (unset: 0, nothing changes).
    std::function<int(TCZelOp&, int bulletKind, int recordUndo, int option)> increaseBulletDepth;
    std::function<int(TCZelOp&, int bulletKind, int recordUndo, int option)> decreaseBulletDepth;
    // The bullet of the caret's paragraph (unset: none).
    std::function<TCBullet*(TCZelOp&)> getCurrentBullet;
    // A face for the selected text (which: 1 Hangul, 2 Latin, else both). A text caret's input
    // attribute is changed by the caret itself; this is the block case.
    std::function<void(TCZelOp&, const TCFontEntry& entry, int which)> setFontFace;
    // A character or paragraph attribute change (record and change mask) applied to what is
    // selected (unset: nothing changes, answer 0).
    std::function<int(TCZelOp&, const TCTextAtt& att, uint32_t mask, int macroFlag, int step)> applyCharAttribute;
    std::function<int(TCZelOp&, const TCParaAtt& att, uint32_t mask, int macroFlag, int styleId)>
        applyParagraphAttribute;

    // ---- Korean input, spelling, quick correction ----
    std::function<void()> resetAutomaton;
    // The spelling check typing left pending, and the mark of the word before the caret.
    std::function<void(TCCaret&)> flushPendingSpelling;
    std::function<void(TCCaret&)> checkWordBeforeCaret;
    // The mark of the word around the caret, after a deletion.
    std::function<void(TCCaret&)> checkWordAtCaret;
    // Typing-time spell checking is on.
    std::function<bool()> spellWhileTyping;
    // The quick corrector is loaded and active; its skip flag (read and cleared); its end-of-word
    // pass for the operation object.
    std::function<bool()> quickCorrectorActive;
    std::function<bool()> takeQuickCorrectorSkip;
    std::function<void(TCZelOp&)> convertWordBeforeCaret;
    // Expands an archaic Hangul node into its jamo sequence (unset: the node is left out).
    std::function<QString(uint32_t value, uint8_t flags)> expandArchaicHangul;

    // ---- tables ----
    // Makes the table of a cell current (table id, table frame, and the caller's three values);
    // non-zero when it did.
    std::function<int(TCTableManager&, TCFrame* tableFrame, int a, int b, int c)> selectTable;
    std::function<void(TCTableManager&, int c)> endCellSelection;
    std::function<void(TCTableManager&)> endResize;
    // Puts the caret at the end of the previous cell's text (Left at the start of a cell's text).
    std::function<void(TCTableManager&)> moveToPrevCell;
    std::function<void(TCTableManager&, TCFrame* cellFrame)> selectTableOfCellFrame;
    // The position touches a table frame anchored right before or after it.
    std::function<bool(CZelDoc*, TCLine* line, int index)> isAtTableBoundary;
    // After a block was deleted: a line ending with a table anchor whose table now has room
    // takes rows back from the table's next piece; true when the line was composed again.
    std::function<bool(CZelDoc*, TCLine* line)> relayoutShrunkTableLine;
    std::function<void(TCTableManager&)> clearPendingFlag;
    // The manager holds a current and an active table; forgets the active one.
    std::function<bool(TCTableManager&)> hasActiveTable;
    std::function<void(TCTableManager&)> forgetActiveTable;
    // The current table's frame rectangle (false: no current table).
    std::function<bool(TCTableManager&, TRect& tableRect)> currentTableRect;
    // Sends a cell's table values to its linked chart.
    std::function<void(TCFrame* cellFrame)> pushToLinkedChart;
    // Row and cell index of a cell frame (macro recording).
    std::function<bool(TCFrame* cellFrame, int& row, int& cell)> cellAddress;

    // ---- notes ----
    std::function<void(TCZelOp&, int noteNumber)> relayoutFromNoteRef;
    // The first line of a note's text (kind 1 footnote, 4 endnote).
    std::function<TCLine*(CZelDoc*, int kind, int noteNumber)> findNoteText;
    std::function<bool(TCZelOp&, TCLine* line, int index)> jumpFromNoteNode;

    // ---- macros ----
    // Recording runs (editing/macrorecord.h records through the recorder's hooks).
    std::function<bool()> macroRecording;

    // ---- find ----
    // Counts the matches of the text (and empties the highlight list match by match).
    std::function<void(TCZelOp&, const QString& text)> countMatches;

    // ---- shell ----
    std::function<void()> deletePendingSelectionScope;
    std::function<void()> restoreTextCursor;
    // The options say typographic quotes (unset: off).
    std::function<bool()> typographicQuotes;
};

TCEditingServices& EditingServices();

class TCScopedEditingServices {
public:
    TCScopedEditingServices() : m_saved(EditingServices()) {}
    ~TCScopedEditingServices() { EditingServices() = m_saved; }
    TCScopedEditingServices(const TCScopedEditingServices&) = delete;
    TCScopedEditingServices& operator=(const TCScopedEditingServices&) = delete;

private:
    TCEditingServices m_saved;
};
