// Tables of contents and page-number fields. Building the contents (outline headings or captions,
// the "_Toc" bookmarks, the page references), its dialog and the page fields' updates come with
// the contents builder; here are the options block and its defaults.
#pragma once

#include "fields/field.h"

// Remains: looking up the outline styles for the defaults, InsertTableOfContents, the dialog
// and Build.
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

// Remains: Update from the target's page.
// A page-number field of older documents; its block holds the target kind and, at byte 8, the
// target's id.
class TCField_PageRef : public TCField {
public:
    explicit TCField_PageRef(CZelDoc* doc = nullptr);
    bool WantsMarkFlag40() const override { return false; }
    bool IsReference() const override { return true; }
};
