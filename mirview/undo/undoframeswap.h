// Undo records that exchange a few values of frames (or of the document) with the ones they
// keep, so that one routine serves undo and redo: flips (8492), locks (8310), record information
// (8533) and picture resolution settings (8573, 8572). And records of whole frames an operation
// took out of a page or put on it: drawing objects replaced by one new frame (8503) and a locked
// cover frame drawn around the selection (8534). Records keep frame ids and page numbers, never
// pointers into the document. The replay routines are TCUndoManager members (undoframeswap.cpp).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "undo/undorecord.h"

class CZelDoc;
class TCFrame;
class TCModelAttachment;
class TCPage;
class TCSelectionSet;
class TCUndoManager;
class TCZelOp;

namespace undo {
constexpr uint32_t kLockFrame = 8310;
constexpr uint32_t kFlipFrames = 8492;
constexpr uint32_t kReplaceFrames = 8503;
constexpr uint32_t kRecordInfo = 8533;
constexpr uint32_t kCoverFrame = 8534;
constexpr uint32_t kDocumentResolution = 8572;
constexpr uint32_t kPictureResolution = 8573;
// The commands that push them.
constexpr int kFlipVertically = 5048;
constexpr int kFlipHorizontally = 5049;
constexpr int kCoverSelection = 5214;
} // namespace undo

// ---- 8492 ----

class TCUndoFlipRecord : public TCUndoRecord {
public:
    std::vector<int32_t> m_frameIds;
    int32_t m_vertical = 0;
    int32_t m_horizontal = 0;
};

// ---- 8310 ----

struct TCUndoLockEntry {
    int32_t frameId = 0;
    int32_t locked = 0; // flag bit 0
};

class TCUndoLockRecord : public TCUndoRecord {
public:
    std::vector<TCUndoLockEntry> m_entries;
};

// ---- 8533 ----

class TCUndoRecordInfoRecord : public TCUndoRecord {
public:
    TCUndoRecordInfoRecord();
    ~TCUndoRecordInfoRecord() override;

    int32_t m_frameId = 0;
    std::unique_ptr<TCModelAttachment> m_info; // exchanged with the frame's, never copied back
    int32_t m_infoFlag = 0;                    // flag bit 12
};

// ---- 8573, 8572 ----

class TCUndoPictureResolutionRecord : public TCUndoRecord {
public:
    int32_t m_frameId = 0;
    // The picture's resample mode and crop-on-save setting.
    int32_t m_settings[2] = {-1, 0};
};

class TCUndoDocumentResolutionRecord : public TCUndoRecord {
public:
    // The document's defaults for new pictures.
    int32_t m_defaults[2] = {-1, 0};
    std::vector<std::unique_ptr<TCUndoPictureResolutionRecord>> m_pictures;
};

// ---- 8503 ----

// A frame the replacement took out (held, owned) or put in (id only, the frame is the document's).
class TCUndoReplacedFrameEntry {
public:
    TCUndoReplacedFrameEntry() = default;
    // A held frame goes back to its image store and kept items and is deleted.
    ~TCUndoReplacedFrameEntry();
    TCUndoReplacedFrameEntry(const TCUndoReplacedFrameEntry&) = delete;
    TCUndoReplacedFrameEntry& operator=(const TCUndoReplacedFrameEntry&) = delete;

    TCFrame* m_frame = nullptr;
    int32_t m_frameId = 0;
    int32_t m_previousId = 0; // the frame before it in the page's list; 0 when first
    TCPositionKey m_anchorKey; // where its anchor node stood, so that it comes back there
    TCUndoManager* m_manager = nullptr;
};

class TCUndoReplaceFramesRecord : public TCUndoRecord {
public:
    bool HoldsFrames() const override;

    // The frames the next replay puts back, in their former list order, and those it takes out.
    std::vector<std::unique_ptr<TCUndoReplacedFrameEntry>> m_outFrames;
    std::vector<std::unique_ptr<TCUndoReplacedFrameEntry>> m_inFrames;
    int32_t m_pageNumber = 0;
};

// ---- 8534 ----

struct TCUndoCoveredEntry {
    int32_t frameId = 0;
    uint8_t locked = 0; // flag bit 0
    uint8_t marked = 0; // flag bit 21, the cover mark
};

class TCUndoCoverFrameRecord : public TCUndoRecord {
public:
    TCUndoCoverFrameRecord() = default;
    ~TCUndoCoverFrameRecord() override;
    bool HoldsFrames() const override { return m_cover != nullptr; }
    void SetCoverFrame(TCFrame* cover);

    TCFrame* m_cover = nullptr; // owned between an undo and the next redo
    int32_t m_coverId = 0;
    int32_t m_previousId = 0;
    int32_t m_pageNumber = 0;
    std::vector<TCUndoCoveredEntry> m_covered;
    TCUndoManager* m_manager = nullptr;
};

// The frame commands' records (5048, 5049 and 5214): builds the selection's record, runs the
// change and pushes it; a change that answers false pushes nothing. Without a record that could
// be made the change still runs and the history goes.
void RecordFrameAction(TCZelOp& op, int action, int command, const std::function<bool()>& change);
