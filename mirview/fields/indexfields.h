// Index entries and the index field. Generating the index (collecting and sorting the entries,
// the group headings, the page references), the entry and index dialogs and the entries' updates
// come with the index builder; here are the records, the options block and the leader table.
#pragma once

#include <memory>

#include "fields/field.h"

class TCIndex;

// The leader character of a leader style number of the index and contents dialogs; 0 for any
// other number.
char16_t LeaderCharOfStyle(int style);

// Remains: the entry dialog, InsertIndexEntry and recording the entry's position (Update).
// An index entry: shows nothing, and owns its entry record.
class TCField_IndexItem : public TCField {
public:
    explicit TCField_IndexItem(CZelDoc* doc = nullptr);
    ~TCField_IndexItem() override;
    // The base record, then the entry record's element (and its node text).
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool HasOptionDialog() const override { return true; }
    int GetStorageSize() const override;

    TCIndex* GetEntry() const { return m_entry.get(); }

private:
    std::unique_ptr<TCIndex> m_entry;
};

// Remains: InsertIndex, the index dialog and Build.
// The options are an 8-byte block: separator, leader character, page-number format, groups.
class TCField_Index : public TCField {
public:
    static constexpr uint32_t kParamSize = 8;

    // Starts with separator 32, no leader, format 0 and group headings on.
    explicit TCField_Index(CZelDoc* doc = nullptr);
    bool HasOptionDialog() const override { return true; }
    bool WantsMarkFlag80() const override { return true; }
    uint32_t GetShadeColor() const override { return kNoFieldColor; }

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
