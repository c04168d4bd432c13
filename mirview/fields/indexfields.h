// Index entries and the index field: the records, the options block and the leader table here;
// marking entries, collecting and sorting them, the group headings and building the index with
// its page references in fields/indexbuild.cpp.
#pragma once

#include <memory>
#include <vector>

#include "fields/field.h"

class TCIndex;
class TCCharNodeArray;
class TCGeneratedText;
class TCPosition;

// The leader character of a leader style number of the index and contents dialogs; 0 for any
// other number.
char16_t LeaderCharOfStyle(int style);

// An index entry: shows nothing, and owns its entry record.
class TCField_IndexItem : public TCField {
public:
    explicit TCField_IndexItem(CZelDoc* doc = nullptr);
    ~TCField_IndexItem() override;
    // The base record, then the entry record's element (and its node text).
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool HasOptionDialog() const override { return true; }
    int GetStorageSize() const override;
    // Records the place just after (line, index) as the entry's position; 0 on a read-only
    // document. The shown result never changes.
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    // The entry dialog on the current selection; on OK with a main heading the entry takes the
    // new texts (and nodes). 1 on a change.
    int OnOption() override;

    TCIndex* GetEntry() const { return m_entry.get(); }
    // The nodes replace the entry's (null: none), then the three texts.
    void SetEntry(std::unique_ptr<TCCharNodeArray> nodes, const QString& main, const QString& sub,
                  const QString& cross);

private:
    std::unique_ptr<TCIndex> m_entry;
};

// The options are an 8-byte block: separator, leader character, page-number format, groups.
class TCField_Index : public TCField {
public:
    static constexpr uint32_t kParamSize = 8;

    // Starts with separator 32, no leader, format 0 and group headings on.
    explicit TCField_Index(CZelDoc* doc = nullptr);
    bool HasOptionDialog() const override { return true; }
    bool WantsMarkFlag80() const override { return true; }
    uint32_t GetShadeColor() const override { return kNoFieldColor; }
    // An index is a snapshot: a field update leaves it as it is.
    int Update(TCZelOp*, TCLine*, int, int) override { return 1; }
    // The index dialog; on OK (not read-only) the options change, the index is not rebuilt.
    int OnOption() override;
    // Generates the index at (line, index): 1 when built, 0 when the line refuses.
    int Build(TCLine* line, int index);
    // The entries that take part, sorted.
    std::vector<TCField_IndexItem*> CollectEntries() const;

    void SetOptions(bool tab, int leaderStyle, uint16_t pageFormat, bool groups);
    // 0 when the block is shorter than 8 bytes.
    uint16_t GetSeparator() const;
    uint16_t GetLeader() const;
    uint16_t GetPageFormat() const;
    bool GroupsOn() const;

private:
    uint16_t OptionAt(size_t off) const;
    void SetRawOptions(uint16_t separator, uint16_t leader, uint16_t format, uint16_t groups);
};

// The group letter of an entry, from the first node of its display nodes (U+FF03 for a picture
// or no node, the initial consonant of a Hangul syllable, a letter in upper case).
char16_t IndexGroupLetter(const TCCharNodeArray* nodes);
// The group letter the entry dialog's preview shows for the first character of a main heading.
char16_t IndexGroupLetterOfChar(char16_t ch);
// The sort order of entries: case-insensitive (ASCII folding), then code units; main heading,
// sub-heading, cross-reference text. Negative, 0 or positive.
int CompareIndexKeys(const TCIndex& a, const TCIndex& b);

// The text a new entry marks at the caret (the word before a plain caret, a block up to its
// first paragraph end), as text nodes and anchored objects only; empty without one.
std::unique_ptr<TCCharNodeArray> IndexEntryNodes(TCCaret* caret);
// A new entry field at the caret with the texts; its id, 0 when none went in.
uint32_t InsertIndexEntry(TCCaret* caret, std::unique_ptr<TCCharNodeArray> nodes, const QString& main,
                          const QString& sub, const QString& cross);
// Command 4253: the entry dialog on the caret's word or block, then the entry. 0 when none went in.
uint32_t RunInsertIndexEntry(TCZelOp* op, TCViewInterface* view);
// Every entry learns its position in the text.
void UpdateIndexEntryFields(CZelDoc* doc);
// Builds an index at the caret as one undo step (8229 with the fields it added); 0 when nothing
// was inserted.
int InsertIndex(TCCaret* caret, bool tab, int leaderStyle, bool groups);
// Command 4254: the index dialog, then the index.
int RunInsertIndex(TCZelOp* op);
