// Character-node edit primitives: every change to the text of a document inserts, replaces, copies
// or deletes nodes through these functions, which mark the changed lines for layout, mark the
// document modified and tell the undo manager. They never lay text out; the caller reflows.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "editing/charnode.h"

class CZelDoc;
class TCLine;
class TCLineList;
class TCFrame;
class TCFrameList;
class TCUndoManager;

// Undo actions recorded here.
constexpr int kUndoTyping = 8218;
constexpr int kUndoTypingOverwrite = 8555;
constexpr int kUndoDeleteChar = 8222;
constexpr int kUndoReplace = 8524;

// Undo modes passed by callers: 0 the change cannot be undone (the history is cleared so no stale
// record replays over the changed text), 1 record it here, anything else: the caller records.
constexpr int kUndoNone = 0;
constexpr int kUndoRecord = 1;

// What the primitives need of the undo manager and of the layout, note and bookmark services
// that deleting a text range calls. The owning subsystems install these; a missing undo hook
// records nothing, a missing range hook makes DeleteTextRange fail before anything moves.
struct TCCharEditHooks {
    // The manager is replaying an action: record nothing, clear instead.
    bool (*isReplaying)() = nullptr;
    void (*clearHistory)(TCUndoManager* undo) = nullptr;
    void (*recordTyping)(TCUndoManager* undo, CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int count,
        int action) = nullptr;
    // Removes the nodes itself while recording them; false when it did not. forward: 1 for the
    // Delete key, 0 for Backspace (runs of one direction coalesce).
    bool (*recordDeleteChar)(TCUndoManager* undo, CZelDoc* doc, TCLine* line, int index, int count,
        int forward) = nullptr;
    // Takes the removed nodes on success.
    bool (*pushReplace)(TCUndoManager* undo, CZelDoc* doc, TCLine* line, int index, TCCharNodeArray* removed,
        int removedCount, int insertedCount) = nullptr;

    // Moves the text between two positions into the list, splitting the end lines.
    bool (*copyLineRange)(TCLine* fromLine, int fromIndex, TCLine* toLine, int toIndex, TCLineList* into) = nullptr;
    // Appends the bookmark marks, note references and anchor nodes of the list's lines.
    bool (*collectReferenceNodes)(CZelDoc* doc, TCLineList* lines, TCCharNodeArray* bookmarks,
        TCCharNodeArray* notes, TCCharNodeArray* anchors) = nullptr;
    // Moves the frames of the anchor nodes from the document's anchored list to the given list.
    bool (*detachAnchoredFrames)(CZelDoc* doc, TCCharNodeArray* anchors, TCFrameList* into) = nullptr;
    // Updates the bookmark table for removed marks; the marks that must stay are left in the array.
    void (*updateBookmarksOfDeletedNodes)(CZelDoc* doc, TCCharNodeArray* marks) = nullptr;
    // Takes the note texts of removed references out; reports how many of each kind went.
    void (*extractNotesOfNodes)(CZelDoc* doc, TCCharNodeArray* notes, int& footnotes, int& endnotes) = nullptr;
    void (*renumberFootnotes)(CZelDoc* doc, TCLine* from) = nullptr;
    void (*renumberEndnotes)(CZelDoc* doc) = nullptr;
    // The protection byte of the frame's record information.
    bool (*isFrameProtected)(TCFrame* frame) = nullptr;
    // The next piece of a continued table cell (for a cell frame whose lines ran out).
    TCFrame* (*nextCellPiece)(TCFrame* cell) = nullptr;
};
TCCharEditHooks& CharEditHooks();

// The line's relayout-pending flag (byte 2 bit 0).
void MarkLineRelayout(TCLine* line);

// Each answers 1 on success and 0 otherwise (null arguments change nothing).
int InsertCharNode(CZelDoc* doc, TCLine* line, int index, const TCCharNode& node, int undo, uint8_t nodeFlags = 0);
int InsertCharCode(CZelDoc* doc, TCLine* line, int index, uint16_t code, uint16_t attr, int undo);
// The line takes the array when it has none; otherwise the nodes are copied in and the array
// is deleted. Either way the array is consumed.
int InsertCharNodes(CZelDoc* doc, TCLine* line, int index, TCCharNodeArray* nodes, int undo);
// The number of nodes inserted, or -1.
int InsertCharNodeArray(CZelDoc* doc, TCLine* line, int index, const TCCharNodeArray* nodes);
int ReplaceCharNodes(CZelDoc* doc, TCLine* line, int index, int count, const TCCharNodeArray* nodes, bool undo,
    bool moveCaret);
// extra: the direction of a deletion at the caret (1 Delete, 0 Backspace), which the record keeps.
int DeleteChars(CZelDoc* doc, TCLine* line, int index, int count, int extra, int undo);
int DeleteTextRange(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex, int endIndex, int mode,
    bool protectionCheck);
// Appends count nodes from (line, index) on, continuing into the following lines, to target;
// with remove they leave the text. Nothing moves unless the text holds all of them.
int CopyCharNodes(TCLine* line, int index, int count, TCCharNodeArray* target, bool remove);
