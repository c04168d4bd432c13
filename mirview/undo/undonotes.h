// Undo records of notes, headers and footers: the insertion of one footnote or endnote (8501)
// and the replacement of the header and footer frames of a page range (8495). Both replay
// themselves through the dispatch table's self-replay rows. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "undo/undorecord.h"

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCBkMkArray;
class TCHeaderFooter;
class TCLine;
class TCLineList;
class TCZelOp;

namespace undo {
constexpr uint32_t kHeaderFooter = 8495;
constexpr uint32_t kNoteInserted = 8501;
} // namespace undo

// One inserted note. Between an undo and the following redo it owns the reference node and the
// note's text; the redo gives both back to the document.
class TCNoteInsertRecord : public TCUndoSelfReplayRecord {
public:
    TCNoteInsertRecord();
    ~TCNoteInsertRecord() override;
    int Undo(TCZelOp* op) override { return UndoNoteInsert(op); }
    int Redo(TCZelOp* op) override { return RedoNoteInsert(op); }
    int UndoNoteInsert(TCZelOp* op);
    int RedoNoteInsert(TCZelOp* op);

    uint8_t m_kind = 1;       // 1 footnote, 4 endnote
    uint8_t m_pageBreak = 0;  // the first endnote's insertion set a page break
    uint16_t m_number = 0;
    TCPositionKey m_position; // where the reference stands
    std::unique_ptr<TCCharNode> m_savedNode;
    std::unique_ptr<TCLineList> m_savedText;
};

// A record for the reference at (line, index), or null when the position key cannot be made.
std::unique_ptr<TCNoteInsertRecord> MakeNoteInsertRecord(CZelDoc* doc, TCLine* line, int index, int kind, int number);

// One page's kept header or footer.
struct TCUndoHeaderFooterEntry {
    TCUndoHeaderFooterEntry();
    ~TCUndoHeaderFooterEntry();
    int16_t pageNumber = 0;
    std::unique_ptr<TCFrame> frame;   // null when the page had none
    int32_t previousId = 0;           // the frame before it in the page's list (0 / -1 none)
    std::unique_ptr<TCHeaderFooter> settings;
};

class TCUndoHeaderFooterRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoHeaderFooterRecord();
    ~TCUndoHeaderFooterRecord() override;
    bool HoldsFrames() const override { return true; }
    int Undo(TCZelOp* op) override { return ReplayHeaderFooter(op); }
    int Redo(TCZelOp* op) override { return ReplayHeaderFooter(op); }
    // Takes the range's current frames and settings out, puts the kept ones back and keeps what it
    // took for the next replay.
    int ReplayHeaderFooter(TCZelOp* op);

    std::vector<std::unique_ptr<TCUndoHeaderFooterEntry>> m_headers;
    std::vector<std::unique_ptr<TCUndoHeaderFooterEntry>> m_footers;
    int16_t m_firstPage = 1;
    int16_t m_lastPage = 1;
    int8_t m_parity = -1; // negative: every page
    std::unique_ptr<TCFrameList> m_keptFrames;
    std::unique_ptr<TCBkMkArray> m_keptBookmarks;
    CZelDoc* m_doc = nullptr;
};

// Takes the old header (kinds bit 0) and footer (bit 1) frames of pages first..last that pass the
// parity filter out into a new record with copies of the settings; null for a range outside the
// body pages.
std::unique_ptr<TCUndoHeaderFooterRecord> CreateHeaderFooterRecord(CZelDoc* doc, int first, int last, int kinds,
                                                                   int parity);
// Whether page n takes part under the parity choice (negative: every page).
bool PageMatchesParity(CZelDoc* doc, int n, int parity);
