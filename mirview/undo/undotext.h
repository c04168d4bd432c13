// The undo records of ordinary text editing: typed characters (8218, 8555 in overwrite mode), an
// inserted block of lines (8219), deleted characters (8222), and a text range cut out or put in
// (8225 and 8229, with the bookmarks, anchored frames and note texts it took along), and the
// record of content moved by drag and drop (8521). The replay routines are TCUndoManager members
// (undotext.cpp, undocaret.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "editing/charnode.h"
#include "undo/undorecord.h"

class TCPage;

class TCBookmark;
class TCCellFormula;
class TCFrameList;
class TCLine;
class TCLineList;

// A paragraph-break node: code 10 of kind 0, or of kind 4 with flag 4 and without flag 0x20.
bool IsUndoParagraphBreak(const TCCharNode* node);

// One class for 8218, 8219, 8222 and 8555. The run alternates between two states: in the text
// (no removed nodes) and held here (removed nodes set).
class TCUndoTypingRecord : public TCUndoRecord {
public:
    struct BreakEntry {
        uint32_t index = 0;   // of the break within the removed nodes
        uint16_t before = 0;  // paragraph attribute of the paragraph the break ended
        uint16_t after = 0;   // and of the paragraph after it (the same when there is none)
        // What the deletion at the caret did to the paragraphs it joined, so that a replay does
        // the same: the following lines took `before` (spread), or the line that held the break
        // took `after` (taken); the next paragraph's lone mark took the deleted mark's attribute,
        // having had markAttr (-1: it kept its own).
        bool spread = false;
        bool taken = false;
        int32_t markAttr = -1;
    };
    TCPositionKey m_key;
    int32_t m_count = 0;
    int32_t m_forward = 1;
    std::unique_ptr<TCCharNodeArray> m_removed;
    std::unique_ptr<std::vector<BreakEntry>> m_breaks;
};

// The bookmarks whose two marks both lay in a cut range, each with its place in the bookmark list.
struct TCUndoBookmarkRecord {
    std::vector<std::pair<int, std::unique_ptr<TCBookmark>>> bookmarks;
    TCUndoBookmarkRecord();
    ~TCUndoBookmarkRecord();
};

// A bookmark that a cross-reference field in a cut range pointed to, taken out with its marks.
struct TCUndoBookmarkRange {
    TCCharNode startMark;
    TCCharNode endMark;
    std::unique_ptr<TCBookmark> bookmark;
    int bookmarkIndex = -1;
    uint8_t frameType = 0;
    int32_t frameId = 0;
    int32_t startOffset = 0; // in characters from the frame's first line
    int32_t endOffset = 0;
    TCUndoBookmarkRange();
    ~TCUndoBookmarkRange();
};

// The paragraph values a line carries for its paragraph.
struct TCParagraphValues {
    uint16_t paraAtt = 0;
    uint16_t style = 0;
    uint16_t numbering = 0;
    uint16_t bullet = 0;
    uint8_t level = 0; // outline level: the high half of flag byte 2
    static TCParagraphValues Of(const TCLine* line);
    void ApplyTo(TCLine* line) const;
    bool operator==(const TCParagraphValues&) const = default;
};

// 8225 and 8229: after a cut (the recording of 8225, each redo of 8225, each undo of 8229) it
// holds the text and what went with it; after the text went back the pointers are null.
class TCUndoTextRangeRecord : public TCUndoRecord {
public:
    TCUndoTextRangeRecord();
    ~TCUndoTextRangeRecord() override;
    bool HoldsFrames() const override { return m_frames != nullptr; }

    TCPositionKey m_startKey;
    TCPositionKey m_endKey;
    int32_t m_noteRenumbering = 0;
    std::unique_ptr<TCLineList> m_lines;
    std::unique_ptr<TCLineList> m_footnoteLines;
    std::unique_ptr<TCLineList> m_endnoteLines;
    std::unique_ptr<TCUndoBookmarkRecord> m_bookmarks;
    std::unique_ptr<TCFrameList> m_frames;
    std::unique_ptr<std::vector<std::unique_ptr<TCUndoBookmarkRange>>> m_bookmarkRanges;
    int32_t m_selectTable = 0;
    int32_t m_grow = 0;
    int32_t m_caretOnly = 0;
    int16_t m_paraAttr = -1;
    int16_t m_secondValue = -1;
    int32_t m_resolveMode = 0;
    std::unique_ptr<TCPositionKey> m_caretKey;
    int32_t m_selectFrames = 0;

    // Kept with the cut so that it goes back exactly: the bookmark marks of half-covered bookmarks
    // that stayed in the text at the start (the start key counts them), and the paragraph values
    // of the text before and after the range, which the cut joins into one paragraph.
    int32_t m_keptMarks = 0;
    bool m_joined = false;
    TCParagraphValues m_startValues;
    TCParagraphValues m_endValues;
};

// 8521: content moved by drag and drop; the drop operation replays it.
class TCUndoPasteClipRecord : public TCUndoRecord {
public:
    TCUndoPasteClipRecord();
    ~TCUndoPasteClipRecord() override;
    // Kept pages hold frames whose ids the counter must not hand out again.
    bool HoldsFrames() const override { return !m_droppedPages.empty(); }

    uint32_t m_kind = 0; // low byte: 2 or 7 text, 4 a frame
    TCPositionKey m_keys[3];
    int32_t m_value = 0;
    std::unique_ptr<TCCellFormula> m_formulas[2];
    int32_t m_cells[2] = {0, 0};
    int32_t m_direction = 1;
    // Empty pages the layout deleted as the move ran (in page order): undo puts these very pages
    // back before the text flows onto them again.
    std::vector<std::unique_ptr<TCPage>> m_droppedPages;
};

// 8558: a caret or text-block position.
class TCUndoCaretRecord : public TCUndoRecord {
public:
    uint8_t m_mode = 0; // 1 caret, 2 text block
    TCPositionKey m_caretKey;
    TCPositionKey m_anchorKey;
};
