// The undo dispatch table: for each action id, the routine that undoes its record and the one that
// redoes it. Record families built later add their rows here; an id without a row fails its replay
// (the marker step 8560 needs none: the manager lets it succeed without a call).
#include "undo/undomanager.h"
#include "undo/undorecord.h"
#include "undo/undoframes.h"
#include "undo/undopicture.h"
#include "undo/undoframedelete.h"
#include "undo/undoframeedits.h"
#include "undo/undoframeanchor.h"
#include "undo/undoframecopy.h"
#include "undo/undoframeinline.h"
#include "undo/undoframestate.h"
#include "undo/undoframeswap.h"
#include "fields/captions.h"
#include "editing/pageinsert.h"
#include "layout/pagerange.h"
#include "undo/undonotes.h"
#include "undo/undotables.h"

#include <algorithm>
#include <array>

namespace {

using M = TCUndoManager;

// Sorted by action id.
constexpr std::array kDispatch {
    TCUndoDispatchEntry {undo::kTyping, &M::UndoTyping, &M::RedoTyping},
    TCUndoDispatchEntry {undo::kTextBlock, &M::UndoTyping, &M::RedoTyping},
    TCUndoDispatchEntry {undo::kDeleteChar, &M::RedoTyping, &M::UndoTyping},
    TCUndoDispatchEntry {undo::kClearMarkText, &M::UndoClearMarkText, &M::RedoClearMarkText},
    TCUndoDispatchEntry {undo::kFramesDeleted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kClearCellText, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kInsertTextRange, &M::UndoInsertTextRange, &M::UndoClearMarkText},
    TCUndoDispatchEntry {undo::kMoveFrames, &M::ReplayMoveFrames, &M::RedoMoveFrames},
    TCUndoDispatchEntry {undo::kResizeFrames, &M::ReplayResizeFrames, &M::RedoResizeFrames},
    TCUndoDispatchEntry {undo::kFramesCopied, &M::UndoCopyFrame, &M::RedoCopyFrame},
    TCUndoDispatchEntry {undo::kFramesDragCopied, &M::UndoInsertFrames, &M::RedoInsertFrames},
    TCUndoDispatchEntry {undo::kLockFrame, &M::ReplayLockFrame, &M::ReplayLockFrame},
    TCUndoDispatchEntry {undo::kSplitTable, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kMergeTable, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kTableHeading, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kAnchorFrame, &M::UndoAnchorFrame, &M::RedoAnchorFrame},
    TCUndoDispatchEntry {undo::kPageInserted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kPagesDeleted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kGroupFrames, &M::UndoGroup, &M::RedoGroup},
    TCUndoDispatchEntry {undo::kUngroupFrames, &M::UndoUngroup, &M::RedoUngroup},
    TCUndoDispatchEntry {undo::kBringToFront, &M::UndoBringToFront, &M::RedoBringToFront},
    TCUndoDispatchEntry {undo::kSendToBack, &M::UndoSendToBack, &M::RedoSendToBack},
    TCUndoDispatchEntry {undo::kBringForward, &M::UndoBringForward, &M::RedoBringForward},
    TCUndoDispatchEntry {undo::kSendBackward, &M::UndoSendBackward, &M::RedoSendBackward},
    TCUndoDispatchEntry {undo::kCharAttr, &M::ReplayCharAttr, &M::RedoCharAttr},
    TCUndoDispatchEntry {undo::kParagraphAttr, &M::ReplayParagraphAttr, &M::RedoParagraphAttr},
    TCUndoDispatchEntry {undo::kPositionAlign, &M::ReplayPositionAlign, &M::ReplayPositionAlign},
    TCUndoDispatchEntry {undo::kSizeAlign, &M::ReplaySizeAlign, &M::ReplaySizeAlign},
    TCUndoDispatchEntry {undo::kFrameReshaped, &M::ReplayFrameCopy, &M::RedoFrameCopy},
    TCUndoDispatchEntry {undo::kFrameAttributes, &M::ReplaySelectedFrames, &M::RedoSelectedFrames},
    TCUndoDispatchEntry {undo::kAdjustHandle, &M::ReplayFrameShape, &M::RedoFrameShape},
    TCUndoDispatchEntry {undo::kCornerValue, &M::ReplayDrawValue, &M::RedoDrawValue},
    TCUndoDispatchEntry {undo::kCurveFlag, &M::ReplayDrawFlag, &M::RedoDrawFlag},
    TCUndoDispatchEntry {undo::kFlipFrames, &M::ReplayFlip, &M::ReplayFlip},
    TCUndoDispatchEntry {undo::kFramesInserted, &M::UndoInsertFrames, &M::RedoInsertFrames},
    TCUndoDispatchEntry {undo::kHeaderFooter, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kTextArtChanged, &M::ReplayFrameCopy, &M::RedoFrameCopy},
    TCUndoDispatchEntry {undo::kBookmarkInserted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kBookmarkRemoved, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kInTextFrameDeleted, &M::UndoDeleteAnchoredFrame, &M::RedoDeleteAnchoredFrame},
    TCUndoDispatchEntry {undo::kNoteInserted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kFrameReplaced, &M::ReplayFrameSwap, &M::RedoFrameSwap},
    TCUndoDispatchEntry {undo::kReplaceFrames, &M::ReplayReplaceFrames, &M::ReplayReplaceFrames},
    TCUndoDispatchEntry {undo::kCaptionInserted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kCaptionRemoved, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kDeeperLevel, &M::ReplayOutlineLevel, &M::ReplayOutlineLevel},
    TCUndoDispatchEntry {undo::kHigherLevel, &M::ReplayOutlineLevel, &M::ReplayOutlineLevel},
    TCUndoDispatchEntry {undo::kBullets, &M::ReplayBullets, &M::RedoBullets},
    TCUndoDispatchEntry {undo::kInsertTable, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kPasteClip, &M::ReplayDrop, &M::RedoDrop},
    TCUndoDispatchEntry {undo::kPictureState, &M::ReplayFrameGeometry, &M::ReplayFrameGeometry},
    TCUndoDispatchEntry {undo::kTextAndFrames, &M::UndoTextAndFrames, &M::RedoTextAndFrames},
    TCUndoDispatchEntry {undo::kReplaceNodes, &M::ReplayReplaceNodes, &M::RedoReplaceNodes},
    TCUndoDispatchEntry {undo::kFramesPasted, &M::UndoNewFrames, &M::RedoNewFrames},
    TCUndoDispatchEntry {undo::kRecordInfo, &M::ReplayRecordInfo, &M::ReplayRecordInfo},
    TCUndoDispatchEntry {undo::kCoverFrame, &M::UndoCoverFrame, &M::RedoCoverFrame},
    TCUndoDispatchEntry {undo::kFrameAnchors, &M::UndoFrameAnchors, &M::RedoFrameAnchors},
    TCUndoDispatchEntry {undo::kCharValues, &M::ReplayCharValues, &M::RedoCharValues},
    TCUndoDispatchEntry {undo::kConnectorDragged, &M::ReplayFrameCopy, &M::RedoFrameCopy},
    TCUndoDispatchEntry {undo::kPageSetup, &M::ReplayPageSetup, &M::ReplayPageSetup},
    TCUndoDispatchEntry {undo::kVerticalAlign, &M::ReplayVerticalAlign, &M::ReplayVerticalAlign},
    TCUndoDispatchEntry {undo::kPagination, &M::ReplayPagination, &M::ReplayPagination},
    TCUndoDispatchEntry {undo::kTypingOverwrite, &M::UndoTyping, &M::RedoTyping},
    TCUndoDispatchEntry {undo::kFormGrid, &M::ReplayFormGrid, &M::RedoFormGrid},
    TCUndoDispatchEntry {undo::kCaretSelection, &M::ReplayCaretSelection, &M::RedoCaretSelection},
    TCUndoDispatchEntry {undo::kDocumentResolution, &M::ReplayDocumentResolution, &M::ReplayDocumentResolution},
    TCUndoDispatchEntry {undo::kPictureResolution, &M::ReplayPictureResolution, &M::ReplayPictureResolution},
    TCUndoDispatchEntry {undo::kFieldInserted, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kParagraphAttrAlt, &M::ReplayParagraphAttr, &M::RedoParagraphAttr},
    TCUndoDispatchEntry {undo::kPageNumbering, &M::ReplayPageNumbering, &M::ReplayPageNumbering},
    TCUndoDispatchEntry {undo::kFitInlineTable, &M::UndoSelfReplay, &M::RedoSelfReplay},
    TCUndoDispatchEntry {undo::kDropFormulas, &M::UndoSelfReplay, &M::RedoSelfReplay},
};

// Compares each row's id with the one before it, at compile time. The order is strict: ids 8544,
// 8544 fail just as 8558, 8544 do, so an id has one row at most. The routines are not looked at,
// so a row with its undo and redo swapped by mistake still passes.
constexpr bool Sorted()
{
    for (size_t i = 1; i < kDispatch.size(); ++i)
        if (kDispatch[i - 1].action >= kDispatch[i].action)
            return false;
    return true;
}
// A row in the wrong place stops the build instead of making lookups miss rows at run time. What
// counts is the number behind the constant, not its name or family, so a new row goes between the
// two rows whose ids enclose its own.
static_assert(Sorted(), "the dispatch table is looked up by binary search");

} // namespace

// Table rows hold member functions of the manager, so a record that carries its own Undo and Redo
// needs this adapter to be reached from a row. It uses no state of the manager and passes the
// record's answer on unchanged. Families as different as split tables, notes and bookmarks share
// it: the record's class decides what happens, not the action id.
int TCUndoManager::UndoSelfReplay(TCZelOp* op, TCUndoRecord* record)
{
    // The cast gives null for a null record as well as for one of another class, and both end as
    // 0, a failed replay. A family whose row names this routine therefore has to derive its record
    // from TCUndoSelfReplayRecord.
    auto* self = dynamic_cast<TCUndoSelfReplayRecord*>(record);
    return self ? self->Undo(op) : 0;
}

// Every row that names one of the two adapters names the other as well, so the direction is told
// by which one is called; nothing in the arguments says it. Rows with one routine on both sides,
// such as kLockFrame, make the same call for undo and redo.
int TCUndoManager::RedoSelfReplay(TCZelOp* op, TCUndoRecord* record)
{
    auto* self = dynamic_cast<TCUndoSelfReplayRecord*>(record);
    return self ? self->Redo(op) : 0;
}

// Gives null for an id without a row, as for the marker step 8560. The pointer leads into the
// constant table, so it stays good for the whole run and is not the caller's to free. The two
// routines are to be used as the row has them: kDeleteChar holds the typing pair in reverse,
// because undoing a deletion puts text back as redoing typing does.
const TCUndoDispatchEntry* FindUndoDispatch(uint32_t actionId)
{
    // The search stops at the first row whose id is not below the wanted one. For 8544 that is the
    // kFrameAnchors row itself; for an id without a row it is the next higher row, or the end when
    // the id is above them all.
    auto it = std::lower_bound(kDispatch.begin(), kDispatch.end(), actionId,
        [](const TCUndoDispatchEntry& e, uint32_t id) { return e.action < id; });
    // The end test comes first, since the end can't be read. The equality test then turns away the
    // next higher row, which would otherwise run another action's routine on the record.
    return it != kDispatch.end() && it->action == actionId ? &*it : nullptr;
}
