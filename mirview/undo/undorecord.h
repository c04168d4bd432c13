// The base of every undo record, and the slots through which replays reach subsystems that are
// built elsewhere (bullets, the form grid, drag and drop, tables, the toolbar's drop-down lists,
// the input method and the shell).
//
// A record keeps positions as TCPositionKey values and frames, tables and pages by id, never by
// pointer into the document, and owns what it took out of the document until that goes back or
// the record is deleted with its stack entry. One record serves undo and redo. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CZelDoc;
class TCFrame;
class TCCharNodeArray;
class TCLine;
class TCLineList;
class TCZelOp;
class TCUndoPasteClipRecord;
namespace fw {
class DC;
}

class TCUndoRecord {
public:
    TCUndoRecord() = default;
    virtual ~TCUndoRecord() = default;
    TCUndoRecord(const TCUndoRecord&) = delete;
    TCUndoRecord& operator=(const TCUndoRecord&) = delete;
    // Whether the record keeps frames out of the document (they keep their ids).
    virtual bool HoldsFrames() const { return false; }
};

// A record of a subsystem above undo that knows how to undo and redo itself; each answers 1 on
// success.
class TCUndoSelfReplayRecord : public TCUndoRecord {
public:
    virtual int Undo(TCZelOp* op) = 0;
    virtual int Redo(TCZelOp* op) = 0;
};

// What undo calls in other subsystems. An unset entry makes the replay that needs it answer 0
// before it changes anything, or skips a step that only tidies up (said beside each entry).
// Tests that fill an entry restore the table on exit (TCScopedUndoServices).
class TCTableManager;
class TCUndoTableGeometry;

struct TCUndoServices {
    // ---- toolbar drop-down lists (unset: nothing picked, nothing to reset) ----
    // Entries the user picked in the list of the undo (57643) or redo (57644) button.
    std::function<int(int commandId)> listSelectionCount;
    std::function<void(int commandId)> resetListSelection;

    // ---- input method (unset: no composition to complete) ----
    std::function<void(TCZelOp&)> completeImeComposition;

    // ---- application shell (unset: no) ----
    // A document is being opened from a /V command line: undo and redo stay disabled.
    std::function<bool()> openingFromCommandLine;

    // ---- bullets and outline numbering (unset: bullet and level replays answer 0) ----
    // Removes the generated bullet or number characters at the start of a paragraph.
    std::function<void(TCZelOp&, TCLine* paragraphFirstLine)> removeBulletText;
    // Renumbers the numbered paragraphs after a line; the last line it touched.
    std::function<TCLine*(TCZelOp&, TCLine* from)> renumberBullets;
    // The depth commands with a level array, from which they take each paragraph's new level.
    std::function<int(TCZelOp&, const std::vector<uint16_t>& levels)> increaseBulletDepth;
    std::function<int(TCZelOp&, const std::vector<uint16_t>& levels)> decreaseBulletDepth;

    // ---- form grid (unset: the replay of a grid kind answers 0) ----
    // Lays the document out on a form-grid kind (4619-4621) or removes the grid (0).
    std::function<int(TCZelOp&, int command, int withUndo)> applyFormGrid;

    // ---- drag and drop (unset: the drop replay answers 0) ----
    // Moves the selection to the drop target (line, index); textMode 1 for text, 0 for a frame;
    // the record carries the direction.
    std::function<int(TCZelOp&, fw::DC* dc, int textMode, TCUndoPasteClipRecord* record, TCLine* target,
        int targetIndex)>
        dropSelection;

    // ---- note texts (unset: note texts stay where they are when their references go) ----
    // Takes the texts of the notes whose references are among the nodes out of the note areas
    // into the two lists and renumbers the notes behind them (the footnote number to renumber
    // from goes out). Only used when the restoring entry is set too.
    std::function<void(CZelDoc*, const TCCharNodeArray& notes, TCLineList& footnotes, TCLineList& endnotes,
        int& renumbering)>
        extractNoteTexts;
    // Puts note texts taken out back among the notes (creating the note area of the body frame
    // that holds the line where their references come back, when needed), before the references
    // return; renumberNoteRefs then numbers the references once they are back.
    std::function<void(CZelDoc*, TCLine* at, TCLineList* footnotes, TCLineList* endnotes)> restoreNoteTexts;
    std::function<void(CZelDoc*)> renumberNoteRefs;

    // ---- tables (unset: the table steps are skipped) ----
    // Joins the pieces of the table of a cell frame continued over pages into one; the table frame.
    std::function<TCFrame*(CZelDoc*, TCFrame* cellFrame)> mergeTablePieces;
    // Joins the pieces of the continued cell that holds the line again.
    std::function<void(CZelDoc*, TCLine* line)> joinCellPieces;
    // Geometry snapshots of the table manager's current table chain, and their restore (unset:
    // records keep none and a replay scales the table's cells to the recorded rectangle).
    std::function<std::unique_ptr<TCUndoTableGeometry>(TCTableManager&)> captureTableGeometry;
    std::function<void(TCTableManager&, const TCUndoTableGeometry&)> restoreTableGeometry;

    // ---- the view (unset: animated pictures put back stay still until the view looks again) ----
    // Restarts the view's picture-animation timer.
    std::function<void(TCZelOp&)> armRefreshTimer;
    // The view's mouse modes (unset, or an operation object without a view: the mode stays).
    // Arrow mode before frames are selected (it empties the selection and ends the caret's mode);
    // text mode before a caret goes back into the text.
    std::function<void(TCZelOp&)> setArrowMode;
    std::function<void(TCZelOp&)> setTextMode;
};
TCUndoServices& UndoServices();

class TCScopedUndoServices {
public:
    TCScopedUndoServices() : m_saved(UndoServices()) {}
    ~TCScopedUndoServices() { UndoServices() = m_saved; }
    TCScopedUndoServices(const TCScopedUndoServices&) = delete;
    TCScopedUndoServices& operator=(const TCScopedUndoServices&) = delete;

private:
    TCUndoServices m_saved;
};
