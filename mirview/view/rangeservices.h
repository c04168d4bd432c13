// Entry points of other subsystems that the view's tool, caret and paragraph commands (5000-5499)
// and its quick editing commands (7000-7130) call. Each is owned by the subsystem named beside it;
// unset, the command does what the comment says (never more than the plain form). Program-wide,
// user-interface thread only.
#pragma once

#include <functional>

#include "model/modeltypes.h"

class CZelDoc;
class CZelView;
class TCCaret;
class TCFrame;
class TCLine;
class TCPage;
class TCTableManager;
class TCZelOp;

struct TCRangeCommandServices {
    // ---- editing engine ----
    // Flips the selected frames vertically or horizontally (5048, 5049). Unset: both commands are
    // disabled.
    std::function<void(TCZelOp&, bool vertical)> flipSelection;
    // A rectangle drawing frame of the rectangle (page units) with the document's default graphic
    // attributes, on the page and in its anchored-frame list; null when the page has no such list
    // (5214). Unset: 5214 is disabled.
    std::function<TCFrame*(TCZelOp&, TCPage& page, const TRect& rect)> createRectangleShape;
    // Undo records of the frame commands: builds the selection's record (action 8492 for a flip,
    // 8534 for the box around it), runs the change and pushes the record described by the
    // command; a change that answers false discards the record. Unset: the change runs and the
    // undo stacks are cleared, so that no older record replays over the changed frames.
    std::function<void(TCZelOp&, int action, int command, const std::function<bool()>& change)> recordFrameAction;
    // The outside record-information editor on a frame's record (created when missing): 1 changed,
    // 5 removed, 0 nothing (5211-5213). Unset: nothing changes.
    std::function<int(TCZelOp&, TCFrame& frame)> editFrameRecInfo;
    // Footnotes and endnotes of the selected paragraphs change kind (5233). Unset: nothing.
    std::function<void(TCZelOp&)> switchNoteKind;
    // Hangul-to-Hanja conversion of the caret word or the selection (7002, 7003). Unset: nothing.
    std::function<void(TCZelOp&)> convertHanja;

    // ---- table editing ----
    // The cell block's key entry points: move (5104-5107), second move (5112, 5113, 5116,
    // 5117) and extension (5234-5237) by a virtual key. Unset, or no block: nothing.
    std::function<void(TCTableManager&, int key)> blockMove;
    std::function<void(TCTableManager&, int key)> blockMoveSecond;
    std::function<void(TCTableManager&, int key)> blockExtend;
    // The edge-marker feature of the table manager is on (5001, 5002). Unset: off.
    std::function<bool(TCTableManager&)> markerFeatureOn;
    // The arrow tool's marker step: an armed marker with a current cell becomes kind 21 and is
    // disarmed (its timer stopped); else the current table's block highlight and quick
    // calculation end. True when the views want redrawing.
    std::function<bool(TCTableManager&)> leaveMarkers;

    // ---- table model ----
    // The last text line of a cell frame, and whether its table lets the cell be edited (7130).
    // Unset: no line.
    std::function<TCLine*(TCFrame& cell)> getLastTextLine;
    std::function<bool(TCFrame& cell)> isCellEditable;

    // ---- clips ----
    // The internal clip's kind (2 and 3 hold text), -1 when there is none (7124-7126). Unset: no
    // clip.
    std::function<int()> internalClipKind;
    // Copies the caret's text block into a new clip and appends it to the internal clip; false
    // when the copy failed.
    std::function<bool(TCCaret&)> appendSelectionToClip;
    // Deletes the internal clip.
    std::function<void()> deleteInternalClip;
    // The view's delete step of a cut (asking message 40005 before a block that holds objects
    // goes). Unset: nothing is deleted.
    std::function<void(CZelView&, int mode)> deleteSelection;
};
TCRangeCommandServices& RangeCommandServices();

// Test support: fills entry points for a scope and puts the previous ones back.
class ScopedRangeCommandServices {
public:
    ScopedRangeCommandServices() : m_saved(RangeCommandServices()) {}
    ~ScopedRangeCommandServices() { RangeCommandServices() = m_saved; }
    ScopedRangeCommandServices(const ScopedRangeCommandServices&) = delete;
    ScopedRangeCommandServices& operator=(const ScopedRangeCommandServices&) = delete;

private:
    TCRangeCommandServices m_saved;
};

// Tests: the character-map library (7005) is let go, so that the next use loads it afresh from
// the program's folder.
void ForgetCharacterMapLibraryForTesting();
