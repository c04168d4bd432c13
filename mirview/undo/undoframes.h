// The undo records of frames added to a document: frames inserted (8493: a picture, a drawn
// object, a pasted or linked object, a new text box) or made by dragging copies (8296), and an
// automation insertion of text with frames (8523). Undo takes exactly the new frames out of the
// document and keeps them; redo puts the kept frames back where they were. The replay routines
// are TCUndoManager members (undoframes.cpp). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "undo/undorecord.h"

class TCFrame;
class TCSelectionSet;
class TCUndoManager;
class TCUndoTextRangeRecord;
class TCZelOp;

// One frame of a record: where it sat, and the frame itself while the record holds it out of the
// document (null while the frame is in the document).
class TCUndoFrameAnchorEntry {
public:
    TCUndoFrameAnchorEntry() = default;
    // A frame still held goes back to its image store and kept items (the manager's reattach) and
    // is deleted.
    virtual ~TCUndoFrameAnchorEntry();
    TCUndoFrameAnchorEntry(const TCUndoFrameAnchorEntry&) = delete;
    TCUndoFrameAnchorEntry& operator=(const TCUndoFrameAnchorEntry&) = delete;

    int32_t m_previousFrameId = 0; // the frame before it in its owner list; 0 when first
    int32_t m_pageNumber = 1;
    TCFrame* m_frame = nullptr; // owned while set
    int32_t m_frameId = 0;
    TCPositionKey m_anchorKey;
    int32_t m_anchorMode = 0; // in-text anchoring kind (0 floating)
    int32_t m_nodeSaved = 0;
    uint8_t m_nodeKind = 0;
    uint8_t m_nodeFlags = 0;
    // The manager whose kept items and image-store bookkeeping the held frame takes part in.
    TCUndoManager* m_manager = nullptr;
};

// The entries of a record in insertion order.
class TCUndoFrameEntryList {
public:
    TCUndoFrameEntryList() = default;
    ~TCUndoFrameEntryList() { RemoveAll(); }
    TCUndoFrameEntryList(const TCUndoFrameEntryList&) = delete;
    TCUndoFrameEntryList& operator=(const TCUndoFrameEntryList&) = delete;

    TCUndoFrameAnchorEntry* AddTail(std::unique_ptr<TCUndoFrameAnchorEntry> entry);
    int GetCount() const { return int(m_entries.size()); }
    TCUndoFrameAnchorEntry* GetAt(int i) const { return m_entries[size_t(i)].get(); }
    // Deletes every entry (a held frame with it).
    void RemoveAll() { m_entries.clear(); }

private:
    std::vector<std::unique_ptr<TCUndoFrameAnchorEntry>> m_entries;
};

// 8493 and 8296.
class TCUndoInsertedFramesRecord : public TCUndoRecord {
public:
    explicit TCUndoInsertedFramesRecord(TCUndoManager* manager = nullptr);
    ~TCUndoInsertedFramesRecord() override;
    bool HoldsFrames() const override;

    // One entry for a frame just inserted; 0 when it cannot be made (nothing is appended). With
    // the adjust flag, a picture anchored in text is found in the node before the caret.
    int AddFrame(TCZelOp* op, TCFrame* frame, int adjust, int nodeValue);
    // An entry per selected frame; 0 for an empty selection or when an entry fails.
    int AddSelectedFrames(TCZelOp* op, TCSelectionSet* selection, int adjust);

    std::unique_ptr<TCUndoFrameEntryList> m_entries;
    // 1: inserted at a text caret; undo puts the caret back at the anchor.
    int32_t m_caretFlag = 0;
    TCUndoManager* m_manager = nullptr;
};

// 8523: text put in by an automation insertion, and the frames that came with it.
class TCUndoTextAndFramesRecord : public TCUndoRecord {
public:
    TCUndoTextAndFramesRecord();
    ~TCUndoTextAndFramesRecord() override;
    bool HoldsFrames() const override;

    std::unique_ptr<TCUndoTextRangeRecord> m_text;
    std::unique_ptr<TCUndoInsertedFramesRecord> m_frames;
};

namespace undo {
constexpr uint32_t kFramesDragCopied = 8296;
constexpr uint32_t kFramesInserted = 8493;
constexpr uint32_t kTextAndFrames = 8523;
} // namespace undo

// The two halves of putting a record's held frames back (the redo of 8493), for replays that must
// put more back before the layout sees the frames (note texts their references count on): the
// frames go back into their lists and anchors and are selected, answered in order in `back`;
// false when an anchor no longer resolves or a page is gone (that frame and the later ones stay
// with the record). Then the anchor lines are composed and the text around the frames reflowed.
bool PutInsertedFramesBack(TCZelOp* op, TCUndoManager& manager, TCUndoInsertedFramesRecord* r, std::vector<TCFrame*>& back);
void ComposeAroundReturnedFrames(TCZelOp* op, const std::vector<TCFrame*>& back);

// Records the insertion of one frame as an undo step (8493), in-text insertions with the caret
// flag; clears the history when no record can be made. False when nothing was recorded.
bool RecordInsertedFrameStep(TCZelOp& op, TCFrame& frame, bool inText);
