// Deleting the selected frames (the Delete and Backspace keys on a frame selection, automation
// without undo), with everything their text refers to elsewhere in the document: frames anchored
// in that text, bookmarks wholly inside it and the texts of its notes. With undo the deletion is
// one step (8226) that brings frames, bookmarks and notes back together. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "undo/undorecord.h"

class CZelDoc;
class TCBookmark;
class TCFrameList;
class TCLineList;
class TCPage;
class TCUndoInsertedFramesRecord;
class TCUndoManager;
class TCZelOp;

namespace undo {
constexpr uint32_t kFramesDeleted = 8226;
} // namespace undo

class TCUndoDeletedFramesRecord : public TCUndoSelfReplayRecord {
public:
    explicit TCUndoDeletedFramesRecord(TCUndoManager* manager);
    ~TCUndoDeletedFramesRecord() override;
    bool HoldsFrames() const override;
    int Undo(TCZelOp* op) override;
    int Redo(TCZelOp* op) override;

    // The selected frames themselves, held the way an undone insertion holds them.
    std::unique_ptr<TCUndoInsertedFramesRecord> m_frames;
    // Frames anchored in their text (each noting its predecessor in the anchored list).
    std::unique_ptr<TCFrameList> m_anchored;
    // Bookmarks both of whose marks were in their text, with their index in the bookmark list.
    std::vector<std::pair<int, std::unique_ptr<TCBookmark>>> m_bookmarks;
    std::unique_ptr<TCLineList> m_footnotes;
    std::unique_ptr<TCLineList> m_endnotes;
    // The first footnote (low half) and endnote (high half) numbers the deletion took: the notes
    // are laid out again from them when they come back.
    int32_t m_noteRenumbering = 0;
    // Empty pages the layout deleted as the frames went (in page order): undo puts these very
    // pages back before the text flows onto them again.
    std::vector<std::unique_ptr<TCPage>> m_droppedPages;
    TCUndoManager* m_manager = nullptr;
};

// Opens the manager's page keeper on a record's list for the layout of a step, and closes it again
// (at the latest when it goes); without a list nothing is kept.
class DroppedPagesKept {
public:
    DroppedPagesKept(TCUndoManager* manager, std::vector<std::unique_ptr<TCPage>>* kept);
    ~DroppedPagesKept() { Close(); }
    DroppedPagesKept(const DroppedPagesKept&) = delete;
    DroppedPagesKept& operator=(const DroppedPagesKept&) = delete;
    void Close();

private:
    TCUndoManager* m_manager = nullptr;
    std::vector<std::unique_ptr<TCPage>>* m_previous = nullptr;
};

// The kept pages go back at their numbers, so that the text (and any frame recorded by page)
// finds them where they were; the list is left empty.
void PutDroppedPagesBack(CZelDoc* doc, std::vector<std::unique_ptr<TCPage>>& kept);

// Deletes the selected frames; withUndo 0 empties both undo stacks first. Nothing happens for an
// empty selection, a read-only document or while quick calculation runs.
void DeleteSelectedFrames(TCZelOp& op, int withUndo);
