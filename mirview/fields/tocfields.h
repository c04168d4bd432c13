// Tables of contents and page-number fields: the options block and its defaults here; building
// the contents (outline headings or captions, the "_Toc" bookmarks, the page references), its
// rebuild and the page fields' updates in fields/tocbuild.cpp.
#pragma once

#include <vector>

#include "fields/field.h"

class TCGeneratedText;

// The options are a 60-byte block: page numbers, page-number format, separator, leader, the level
// count (outline mode) or caption kind (caption mode), and one entry per outline level.
class TCField_Toc : public TCField {
public:
    static constexpr uint32_t kParamSize = 60;
    static constexpr int kLevels = 9;

    // Starts with page numbers on, format 0, a tab separator with a space leader and nine levels,
    // each without an outline style (style id 1, level 0) until the styles are looked up.
    explicit TCField_Toc(CZelDoc* doc = nullptr);
    bool HasOptionDialog() const override { return true; }
    bool WantsMarkFlag80() const override { return true; }
    uint32_t GetShadeColor() const override { return kNoFieldColor; }

    // A name that contains "Chapter" lists outline headings; any other lists captions.
    bool IsOutlineMode() const;
    // A contents is a snapshot: a field update leaves it as it is.
    int Update(TCZelOp*, TCLine*, int, int) override { return 1; }
    // The contents dialog on the field's mode (the other locked); on OK (not read-only) the
    // options change, the contents is not rebuilt.
    int OnOption() override;
    // Generates the contents at (line, index): 1 when built, 0 when the line refuses.
    int Build(TCLine* line, int index);
    // The levels' outline styles of the document (string 21597 + n - 1) into the level entries.
    void LookUpOutlineStyles(CZelDoc* doc);
    // captionKind is the caption setting's id (caption mode); levels the level count otherwise.
    void SetOptions(CZelDoc* doc, bool captionMode, uint32_t captionKind, bool pageNumbers, bool tab,
                    int leaderStyle, int levels);
    // The contents level of a line's paragraph; 0 when it is no outline heading.
    int GetOutlineLevel(CZelDoc* doc, const TCLine* line) const;
    // Fills the build's lines; whether anything was collected.
    bool CollectEntries(CZelDoc* doc, TCGeneratedText& gen);

    // Accessors of the options block; readers answer 0 when the block is short.
    uint32_t GetPageNumbers() const { return U32At(0); }
    uint32_t GetPageFormat() const { return U32At(4); }
    uint16_t GetSeparator() const { return U16At(8); }
    uint16_t GetLeader() const { return U16At(10); }
    uint32_t GetLevelsOrCaptionKind() const { return U32At(12); }
    uint16_t GetLevelStyleId(int level) const { return U16At(16 + 4 * size_t(level - 1)); }
    uint8_t GetLevelNumber(int level) const;
    void SetPageNumbers(uint32_t v) { SetU32(0, v); }
    void SetPageFormat(uint32_t v) { SetU32(4, v); }
    void SetSeparator(uint16_t v) { SetU16(8, v); }
    void SetLeader(uint16_t v) { SetU16(10, v); }
    void SetLevelsOrCaptionKind(uint32_t v) { SetU32(12, v); }
    // level is 1 to 9.
    void SetLevel(int level, uint16_t styleId, uint8_t number);

private:
    bool Fits(size_t off, size_t len) const;
    uint32_t U32At(size_t off) const;
    uint16_t U16At(size_t off) const;
    void SetU32(size_t off, uint32_t v);
    void SetU16(size_t off, uint16_t v);
};

// A page-number field of older documents; its block holds the target kind and, at byte 8, the
// target's id.
class TCField_PageRef : public TCField {
public:
    explicit TCField_PageRef(CZelDoc* doc = nullptr);
    bool WantsMarkFlag40() const override { return false; }
    bool IsReference() const override { return true; }
    // The stored number of the page that holds the target (a bookmark's start, an index entry's
    // recorded position) in decimal; 0 on a read-only document. A missing target keeps the result.
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
};

// Builds a contents at the caret as one undo step; options, when given, replace the field's
// (a rebuild). 0 when nothing was inserted.
int InsertTableOfContents(TCCaret* caret, const std::vector<uint8_t>* options, bool captionMode,
                          uint32_t captionKind, bool pageNumbers, bool tab, int leaderStyle, int levels);
// Command 4252: the contents dialog with both modes open, then the contents.
int RunInsertTableOfContents(TCZelOp* op);
// Command 4155: the contents around the caret deleted and built again with its options, as one
// undo step. 0 when the caret is in no contents.
int UpdateTableOfContents(TCZelOp* op);
