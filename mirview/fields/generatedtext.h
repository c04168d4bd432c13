// Generated field text: the machinery that puts whole paragraphs of generated text into the
// document as one field's result (the index and the table of contents). A builder fills a
// temporary line list, which is not attached to any frame; this turns its nodes into result
// nodes, the builder puts the field's marks around them, and the lines go into the text at the
// insertion point, are laid out and get their page references brought up to date.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editing/charnode.h"
#include "model/linelist.h"

class CZelDoc;
class TCField;
class TCFrame;
class TCLine;

// Kinds 0, 5, 7, 8, 9 and result nodes (kind 4 with flag 4, no 0x20): what an entry or a heading
// counts as its characters.
bool IsGeneratedTextSource(const TCCharNode& node);
// The character a text node shows (the high half for kind 5).
char16_t GeneratedNodeChar(const TCCharNode& node);
// A paragraph end: character 10 as a plain or a result node.
bool IsGeneratedParagraphEnd(const TCCharNode* node);

// Moves the nodes from index on into a new line after the line (same paragraph values), keeps the
// nodes before it, appends a paragraph end (attribute 0) to the old line when asked and marks it
// for layout. The new line; null when the index is not inside the line.
TCLine* SplitLineAt(TCLine* line, int index, bool addParagraphEnd);
// Rewrites the nodes of the first line and of every line after it in its own list into result
// nodes of a generated field: text becomes kind 4 with the result flags (tabs as spaces), bookmark
// marks and note references go, anchored frames are copied or dropped, marks of other fields than
// page references go. With setLineAttributes every line takes the paragraph attribute and style.
void MakeFieldResultNodes(CZelDoc* doc, TCLine* first, uint8_t resultFlags, bool setLineAttributes,
                          uint16_t paraAtt, uint16_t style);
// Updates every "PageRef" field whose start mark lies from (first, index) through the last line,
// in reading order; the lines are laid out once afterwards.
void UpdatePageRefFields(CZelDoc* doc, TCLine* first, int index, TCLine* last);
// The places of field start marks and bookmark start marks, found in one walk of the document
// (in the order a field search walks it), which page references ask while the update of a
// generated text runs instead of walking the document for each of them.
class TCRefTargets {
public:
    explicit TCRefTargets(CZelDoc* doc);
    ~TCRefTargets();
    TCRefTargets(const TCRefTargets&) = delete;
    TCRefTargets& operator=(const TCRefTargets&) = delete;
    // The targets of the update that runs; null outside one.
    static const TCRefTargets* Current();
    // The place of the target's start mark; false when the walk found none.
    bool Field(uint32_t id, TCLine*& line, int& index) const;
    bool Bookmark(uint16_t id, TCLine*& line, int& index) const;

private:
    CZelDoc* m_doc;
    const TCRefTargets* m_previous;
    std::unordered_map<uint32_t, std::pair<TCLine*, int>> m_fields;
    std::unordered_map<uint32_t, std::pair<TCLine*, int>> m_bookmarks;
};

// Raises the stored anchor index of every frame anchored in the line at or after the index.
void ShiftAnchoredFramesAfter(CZelDoc* doc, TCLine* line, int index, int amount);

// One build of generated text, from the guard to the repaint. The builder calls Begin, fills
// Lines(), converts and marks them (Convert, PutStartMark, PutEndMark), then Insert and Finish.
class TCGeneratedText {
public:
    explicit TCGeneratedText(CZelDoc* doc);
    ~TCGeneratedText();
    TCGeneratedText(const TCGeneratedText&) = delete;
    TCGeneratedText& operator=(const TCGeneratedText&) = delete;

    // The guard (a note line refuses), the wait cursor, a selected block deleted without undo and
    // the insertion point (a line split in the middle, the next line after a line's end). False
    // when the build may not run.
    bool Begin(TCLine* line, int index);
    // The temporary lines; while collecting, they count the insertion line's frame as theirs.
    TCLineList& Lines() { return *m_lines; }
    TCFrame* InsertionFrame() const { return m_frame; }
    CZelDoc* GetDocument() const { return m_doc; }
    // A new temporary line with the paragraph values, appended.
    TCLine* AppendLine(uint16_t paraAtt, uint16_t style);
    // The one line of a build that found nothing: the message string's text as plain nodes and a
    // paragraph end.
    void AddMessageLine(unsigned stringId, uint16_t attr, uint16_t paraAtt, uint16_t style);
    void Convert(uint8_t resultFlags, bool setLineAttributes, uint16_t paraAtt, uint16_t style);
    // The field's start mark at index 0 of the first line, its end mark at the index of the last
    // line (-1: its end).
    void PutStartMark(const TCField& field, uint8_t flags, uint16_t attr);
    void PutEndMark(const TCField& field, uint8_t flags, uint16_t attr, int index);
    // Puts the lines into the text before the insertion line, puts the caret at the end of the
    // last inserted line and lays the text out again. False when there was nothing to insert.
    bool Insert();
    // Updates the page references of the inserted lines (when asked) around the caret's key.
    void UpdatePageRefs(bool refs);
    // Repaints the inserted lines, shows the caret and ends the wait cursor: 1.
    int Finish();

    TCLine* FirstInserted() const { return m_first; }
    TCLine* LastInserted() const { return m_last; }

private:
    CZelDoc* m_doc;
    std::unique_ptr<TCLineList> m_lines;
    TCFrame* m_frame = nullptr;
    TCLine* m_at = nullptr;       // the lines go before it
    TCLine* m_after = nullptr;    // or after it, at the end of a text
    TCLine* m_first = nullptr;
    TCLine* m_last = nullptr;
    bool m_cursor = false;
};

// The fields that join the field array while a build runs, taken out again by its undo and put
// back by its redo (pushed before the text record of the build, so that undo takes the text out
// first).
class TCFieldsAddedWatch {
public:
    explicit TCFieldsAddedWatch(CZelDoc* doc);
    // The ids added since the watch began.
    std::vector<uint32_t> AddedIds() const;
    // Pushes the record of the added fields (action 8635; at is where the build's text starts,
    // laid out again once the text is out); nothing when none was added.
    void PushRecord(const TCPositionKey& at) const;
    // Records the body pages the build's text overflow added, with the step below them.
    void PushAddedPages() const;
    // The document's frame-id counter when the build began.
    int32_t FrameIdsBefore() const { return m_frameIds; }
    // A line of the text took bookmark marks from the build (and with them the line flag that
    // says so): its undo clears the flag again where the line had none before.
    void NoteMarkedLine(TCLine* line);
    // Lays the marked lines out again (as a redo of the build leaves them).
    void ComposeMarkedLines() const;
    // The watch of the build that runs; null outside one.
    static TCFieldsAddedWatch* Current();
    void SetCurrent(bool on);

private:
    struct MarkedLine {
        TCPositionKey key;
        bool hadFlag;
    };
    std::vector<MarkedLine> m_marked;
    CZelDoc* m_doc;
    int32_t m_frameIds = -1;
    std::unordered_set<uint32_t> m_before;
    std::unordered_set<const void*> m_pagesBefore;
};

class TCCaret;
class TCPositionKey;
// Pushes the step of a build as one group under the description: the fields it added, then the
// text from the before key to the caret as an insertion (8229; keptEnd, when given, is the key
// the cut starts from). Clears the history when the text cannot be described.
void PushGeneratedStep(CZelDoc* doc, TCCaret* caret, const TCPositionKey& before, bool beforeOk,
                       const TCFieldsAddedWatch& watch, unsigned description, const TCPositionKey* keptEnd);
