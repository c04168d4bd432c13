// Text queries of frames and the note references in their text: a frame's plain text, its
// paragraph count and text end, and the footnote and endnote reference nodes (character nodes of
// kind 2, flags the note kind, the number in the value's low half) found, renumbered and collected
// in text order, descending into frames anchored in the text and into tables' cells.
//
// Free functions over the model; user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

class CZelDoc;
class TCFrame;
class TCLine;
struct TCCharNode;

// Footnote references in note-number order (equal numbers in text order).
class TCNoteRefArray {
public:
    struct Entry {
        uint32_t number = 0;
        int32_t position = 0; // the reference line's vertical position relative to the body frame
        TCLine* line = nullptr;
        uint32_t index = 0;
    };
    // New entries are zeroed; growBy -1 keeps the current step; 0 frees the storage.
    void SetSize(int count, int growBy = -1);
    int GetSize() const { return int(m_entries.size()); }
    const Entry& operator[](int i) const { return m_entries[size_t(i)]; }
    // Before the first entry with a greater number.
    void InsertByNumber(const Entry& entry);

private:
    std::vector<Entry> m_entries;
    int m_growBy = 0;
};

struct TCNoteRefServices {
    // Gives the note text (its first line) its new numbers; noteClass 2 for footnotes, 8 else.
    std::function<void(CZelDoc*, TCLine* noteText, int noteClass, int number, int secondNumber)> setNoteTextNumber;
};
TCNoteRefServices& NoteRefServices();

// ---- text queries ----
// Appends the text of a text box's, a cell frame's or (row by row) a table's lines; returns 1.
int FrameAppendText(TCFrame* frame, QString& text);
// The lines starting a paragraph, less one (text boxes, tables, cell frames; 0 for others).
int FrameCountParagraphs(TCFrame* frame);
// The last line of the text chain and its last node's index; false without a first line.
bool FrameGetTextEnd(TCFrame* frame, int& lineIndex, int& nodeIndex);
// Steps from the first line to the line (or the end); returns 1.
int FrameCountLinesTo(TCFrame* frame, const TCLine* line, int& count);

// ---- note references ----
// The first reference whose flags share a bit with the mask and whose number is `number` (-1
// any), forward or backward; frameOut the frame whose lines hold it.
TCCharNode* FrameFindNoteRef(CZelDoc* doc, TCFrame* frame, int mask, int number, TCFrame** frameOut, int forward,
                             int followChain);
// Does the search of one line (and the frames anchored in it) for the frame and table searches.
TCCharNode* FindNoteRefInLine(CZelDoc* doc, TCLine* line, int mask, int number, TCFrame** frameOut, int forward);
// Whether a line is searched for references of the mask's kinds.
bool LineMayHoldNoteRefs(const TCLine* line, int mask);
int FrameFindNoteRefPosition(CZelDoc* doc, TCFrame* frame, int kind, int number, TCLine** line, int* index);
// Numbers the references of the kind in text order from `number` (0: the first one's own).
void FrameRenumberNoteRefs(CZelDoc* doc, TCFrame* frame, int kind, int& number, int& secondNumber, int markLines);
// Renumbers the references of one line and the frames anchored there; true when a number changed.
bool RenumberNoteRefsInLine(CZelDoc* doc, TCLine* line, int kind, int& number, int& secondNumber, int markLines);
void FrameCollectFootnoteRefs(CZelDoc* doc, TCFrame* frame, TCFrame* body, TCLine* filterLine, TCNoteRefArray& refs,
                              int flag);
