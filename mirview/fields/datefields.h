// Fields whose values come from outside the text: the date and time, a document property and an
// item of the registered user's information. Computing their texts (the date formatter, the
// summary information, the user information store) and their updates come with those services.
#pragma once

#include "fields/field.h"

// The current date or time in a format code.
class TCField_TimeDate : public TCField {
public:
    static constexpr uint32_t kFixedSize = 8;
    static constexpr int kReadFailedMessage = 9686;

    explicit TCField_TimeDate(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool IsAutoUpdate() const override { return m_fixed == 0; }
    int GetStorageSize() const override { return TCField::GetStorageSize() + 32; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    // Stores the format code and the fixed value and computes the text.
    void Set(uint32_t format, uint32_t fixed);
    // The clock's time in the format code (empty for a code outside the table).
    void Compute();

    uint32_t m_fixed = 0;  // 0: follows the clock at every update
    uint32_t m_format = 1; // date and time format code

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};

// A document property: the file path or an item of the summary information.
// The information item number is the parameter block: one code unit.
class TCField_Info : public TCField {
public:
    explicit TCField_Info(CZelDoc* doc = nullptr);
    TCField_Info(CZelDoc* doc, uint16_t item);
    bool IsAutoUpdate() const override { return true; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    // 0 without a parameter block.
    uint16_t GetItem() const;
    void Compute();
};

// An item of the registered user's information.
// The user item number is the parameter block: one code unit; no block reads as item 0.
class TCField_UserInfo : public TCField {
public:
    explicit TCField_UserInfo(CZelDoc* doc = nullptr);
    TCField_UserInfo(CZelDoc* doc, uint16_t item);
    bool WantsMarkFlag80() const override { return true; }
    bool IsAutoUpdate() const override { return true; }
    // Outside the document-wide refresh the field keeps what the text shows (the user's own).
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    uint16_t GetItem() const;
    void Compute();

    // Shown while the field holds nothing; not stored.
    QString m_defaultText;
};
