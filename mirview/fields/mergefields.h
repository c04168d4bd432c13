// Mail-merge column fields and cross-reference fields. Fetching merge values through the text
// converter, the postposition correction and computing the reference texts come with the merge
// run and the layout; here are the records, the parameters and the constant answers.
#pragma once

#include "fields/field.h"

// One column of a mail-merge data file. Remains: Update through the text converter, the
// postposition correction and picture columns.
class TCField_Merge : public TCField {
public:
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9034;

    explicit TCField_Merge(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool IsReference() const override { return true; }
    bool IsAutoUpdate() const override { return m_updateFlag != 0; }
    uint32_t GetTextColor() const override { return 0xFF0000; }
    int GetStorageSize() const override { return int(m_column.size()) + 28; }

    // Stores the column name and makes it the result.
    void SetColumn(const QString& name);

    uint32_t m_updateFlag = 1;
    QString m_column;
    uint32_t m_unavailable = 0; // not stored

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};

// A page or line number or the text of a field or bookmark. Remains: going to the source.
// Parameters are a 16-byte block: source, what to show, number style, target id.
class TCField_Ref : public TCField {
public:
    static constexpr uint32_t kParamSize = 16;
    enum Source : int32_t { kSourceField = 0, kSourceBookmark = 1, kSourceNone = 2 };

    explicit TCField_Ref(CZelDoc* doc = nullptr);
    TCField_Ref(CZelDoc* doc, int32_t source, int32_t what, int32_t style, int32_t target);
    bool IsReference() const override { return true; }
    bool IsAutoUpdate() const override { return true; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    // The number or text for the field standing at (line, index) (null line: the caret's place).
    void Compute(TCLine* line, int index);

    void SetParams(int32_t source, int32_t what, int32_t style, int32_t target);
    // 0 when the block is shorter than 16 bytes (the setter then does nothing).
    int32_t GetSource() const;
    int32_t GetWhat() const;
    int32_t GetStyle() const;
    int32_t GetTargetId() const;
    void SetTargetId(int32_t id);

private:
    int32_t ParamAt(size_t off) const;
};
