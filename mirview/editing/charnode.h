// Character nodes: the 8-byte elements that make up the text of a line, the growable node array
// with its storage record, the small node tests the typesetter, caret and spell check share, and
// the position key that describes a text position across relayout.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

namespace fw {
class Archive;
class Document;
} // namespace fw

class TCTextAttSource;
class TCLine;
class TCFrame;
class CZelDoc;

// Storage tag of a node array element.
constexpr uint32_t kCharNodeArrayTag = 0x11010101;

struct TCCharNode {
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint16_t attr = 0; // index into the document's character attribute table
    uint32_t value = 0;

    // Kind 0, 5, 7, 8, 9, or 4 standing in the text as a character (flag 4 without 0x20).
    bool IsText() const;
    // Kind 3, or kind 4 referring to a frame (flag 0x20): the value is a frame id.
    bool IsObject() const;
    // The code a text node shows: the high half for kind 5, the low half otherwise.
    uint16_t TextCode() const;

    // Whether a word may end after this node; spacesOnly limits kind 0 to tab, paragraph end,
    // line break and space.
    static bool IsWordBreak(const TCCharNode* node, bool spacesOnly);

    // The highlight mark, bit 27 of a character's value; only Hangul syllables, compatibility
    // jamo, ASCII letters and spaces take it.
    void SetSpellMark(bool on);
    bool HasSpellMark() const;

    // Tests of the mark byte of the node's character attribute (the document's table).
    bool IsMarked(fw::Document* doc) const;
    bool IsMarkHead(fw::Document* doc) const;
    bool IsMarkContinuation(fw::Document* doc) const;
    bool HasMarkBit3(fw::Document* doc) const;
    bool IsMarkedPlain(fw::Document* doc) const;
    bool IsMarkedInline(fw::Document* doc) const;
    // The same tests against a given attribute table (null: not marked).
    bool IsMarked(const TCTextAttSource* atts) const;
    bool IsMarkHead(const TCTextAttSource* atts) const;
    bool IsMarkContinuation(const TCTextAttSource* atts) const;
    bool HasMarkBit3(const TCTextAttSource* atts) const;
    bool IsMarkedPlain(const TCTextAttSource* atts) const;
    bool IsMarkedInline(const TCTextAttSource* atts) const;

    // The style index of the node's character attribute; 0 without a table.
    uint16_t GetStyleIndex(const TCTextAttSource* atts) const;
    // Hebrew or Arabic characters, or characters whose attribute was chosen for those scripts.
    bool IsRightToLeft(const TCTextAttSource* atts) const;

    // The frame whose id is the node's value; null without a document.
    static TCFrame* GetAnchoredFrame(const TCCharNode* node, CZelDoc* doc);
    // Appends the frame on top of the document's anchored-frame list and stores its id.
    static void AttachFrame(TCCharNode* node, CZelDoc* doc, TCFrame* frame);

    // Replaces the high 16 bits of the value.
    static void SetValueHigh(TCCharNode* node, uint16_t high);

    friend bool operator==(const TCCharNode&, const TCCharNode&) = default;
};

// Fills one shared node and returns it; callers copy it at once.
const TCCharNode& MakeCharNode(uint32_t value, uint16_t attr, uint8_t kind, uint8_t flags = 0);

// The node array of a line: count, capacity and a growth step, with the growth rule callers
// rely on (a first allocation takes exactly what was asked; later growth adds the step).
class TCCharNodeArray {
public:
    TCCharNodeArray() = default;
    explicit TCCharNodeArray(int growBy) : m_growBy(growBy) {}
    virtual ~TCCharNodeArray() = default;
    TCCharNodeArray(const TCCharNodeArray&) = delete;
    TCCharNodeArray& operator=(const TCCharNodeArray&) = delete;

    int GetSize() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowBy() const { return m_growBy; }
    // Resizes; growBy >= 0 first records a new growth step. Size 0 frees the storage.
    void SetSize(int newSize, int growBy = -1);
    void RemoveAll() { SetSize(0); }

    TCCharNode* GetData() { return m_data.get(); }
    const TCCharNode* GetData() const { return m_data.get(); }
    // Null past the end.
    TCCharNode* At(int index) { return index >= 0 && index < m_count ? &m_data[index] : nullptr; }
    const TCCharNode* At(int index) const { return index >= 0 && index < m_count ? &m_data[index] : nullptr; }
    TCCharNode& operator[](int index) { return m_data[index]; }
    const TCCharNode& operator[](int index) const { return m_data[index]; }

    int Add(const TCCharNode& node);
    // Appends a node from its word (kind in the low byte, flags in the second, attribute index in
    // the high half) and its value; the new node's index.
    int AppendNode(uint32_t word, uint32_t value)
    {
        return Add(TCCharNode {uint8_t(word), uint8_t(word >> 8), uint16_t(word >> 16), value});
    }
    // Copies the element at index into out and returns out; null (out untouched) for an index
    // outside the array.
    TCCharNode* GetAt(TCCharNode* out, int index) const;
    // Inserts count copies of node at index (clamped to the end).
    void InsertAt(int index, const TCCharNode& node, int count = 1);
    void RemoveAt(int index, int count = 1);

    uint16_t GetCharAfter(int index) const;
    // position is 1-based: the character before it.
    uint16_t GetCharBefore(int position) const;
    int FindNode(int from, int to, uint8_t kind, uint8_t flags) const;
    bool IsRunBoundary(int index) const;
    // Footnote numbers referenced by the nodes (and by frames anchored there); 0 and 0 for none.
    void GetFootnoteRefRange(fw::Document* doc, TCLine* line, int& first, int& last) const;
    // Copies nodes [from, to) of source; returns the number copied.
    int CopyRange(const TCCharNodeArray* source, int from, int to, bool append);
    int GetByteSize() const { return m_count * 8; }

    virtual void GetText(fw::Document* doc, QString& text, int from, int to, bool keepTabs, bool keepMarked,
        bool keepLineBreaks, bool skipSymbolTest) const;
    virtual void InsertText(const QString& text, uint16_t attr, int index);

    // Storage element 0x11010101. Loading with a document also drops bookmark marks whose
    // bookmark is gone and converts the codes of older files.
    void Serialize(fw::Archive& ar);

protected:
    virtual void SerializeNodes(fw::Archive& ar);

private:
    std::unique_ptr<TCCharNode[]> m_data;
    int m_count = 0;
    int m_capacity = 0;
    int m_growBy = 10;
};

// Code functions over a node array.
bool IsTextNodeAt(const TCCharNodeArray* array, int index, int mode);
uint16_t GetNodeCharCode(const TCCharNodeArray* array, int index, int mode);
uint16_t GetTextNodeAttrIndex(const TCLine* line, int index);
// The character in the code page of the user-interface language: first byte high, second low.
uint16_t WideCharToCodePageChar(uint16_t ch);

// A text position that survives relayout: which text, which line and which character.
class TCPositionKey {
public:
    uint8_t frameType = 0; // 0: empty key
    uint8_t anchorMode = 0;
    uint16_t pageNumber = 0;
    int32_t frameId = 0;
    int32_t noteNumber = 0;
    int32_t lineIndex = 0;
    int32_t charIndex = 0;

    void Init(uint8_t type, uint8_t anchoring, uint16_t page, int32_t id, int32_t note, int32_t line, int32_t ch);
    // Describes (frame, line, charIndex); 0 and the key unchanged when an argument is missing
    // or the position is not in the frame's text.
    int Set(CZelDoc* doc, TCFrame* frame, TCLine* line, int charIndex);
    // Finds the line and index the key describes in the current layout; clamp takes a count
    // past the end to the end of the paragraph. 0 when nothing is found.
    int Resolve(CZelDoc* doc, TCLine*& line, int& index, bool clamp) const;
    bool IsEqual(const TCPositionKey& other) const;
    int CompareOffset(const TCPositionKey& other, int span) const;
    void Assign(const TCPositionKey& other) { *this = other; }
};
