// Form fields: text entry, check box, list and push button, with the value operations automation
// reaches them by, their property dialogs (fields/formdialogs.cpp) and their updates in the text.
#pragma once

#include <vector>

#include "fields/field.h"

// A push button showing its caption.
class TCField_Button : public TCField {
public:
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9687;

    explicit TCField_Button(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool HasOptionDialog() const override { return true; }
    int OnOption() override;
    bool WantsMarkFlag40() const override { return false; }
    int IsFormField() const override { return 4; }
    bool IsAutoUpdate() const override { return true; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    uint32_t GetShadeColor() const override { return kNoFieldColor; }
    uint32_t GetTextColor() const override { return 0; }
    int GetStorageSize() const override { return TCField::GetStorageSize() + int(m_caption.size()) + 28; }

    QString m_caption;

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};

// A check box.
class TCField_Check : public TCField {
public:
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9688;
    // Check-box glyphs of the WingDings font.
    static constexpr char16_t kCheckedGlyph = 0xFE;
    static constexpr char16_t kUncheckedGlyph = 0xA8;

    explicit TCField_Check(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool HasOptionDialog() const override { return true; }
    int OnOption() override;
    // Runs no script.
    int OnDeActivate(TCViewInterface*) override
    {
        ClearActivations();
        return 1;
    }
    int IsFormField() const override { return 2; }
    bool IsAutoUpdate() const override { return true; }
    // The start mark takes the check-box face, so the result glyph shows as a box.
    int InsertAt(TCLine* line, int index, bool relayout, int attr, int undo) override;
    uint32_t GetShadeColor() const override { return kNoFieldColor; }
    uint32_t GetTextColor() const override { return 0xFF0000; }
    int GetStorageSize() const override { return TCField::GetStorageSize() + 28; }
    int GetStatusOfCheck() const override { return int(m_state); }
    // Stores the state; the result becomes its glyph.
    void SetStatusOfCheck(int state) override;

    uint32_t m_state = 1;

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};

// A choice among items.
class TCField_List : public TCField {
public:
    static constexpr uint32_t kFixedSize = 8;
    static constexpr int kReadFailedMessage = 9691;

    explicit TCField_List(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool HasOptionDialog() const override { return true; }
    int OnOption() override;
    bool WantsMarkFlag40() const override { return false; }
    int IsFormField() const override { return 3; }
    bool IsAutoUpdate() const override { return true; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    uint32_t GetShadeColor() const override { return kNoFieldColor; }
    uint32_t GetTextColor() const override { return kNoFieldColor; }
    int GetStorageSize() const override;

    int GetIndexOfList() const override { return int(m_selected); }
    void SetIndexOfList(int index) override { m_selected = uint32_t(index); }
    void ResetList() override;
    void DeleteItem(int index) override;
    // A negative index or one past the items appends.
    void AddItemToList(int index, const QString& text) override;
    // Appends the pieces between "|", stopping at the first empty piece.
    void AddItemsToList(const QString& text) override;
    // The selected item (item 0 when the selection is outside) and two spaces, or five spaces.
    QString SelectionText() const;

    uint32_t m_selected = 0;
    std::vector<QString> m_items;

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};

// A text entry with a prompt.
class TCField_String : public TCField {
public:
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9695;
    static constexpr unsigned kIdsDefaultPrompt = 9694;

    explicit TCField_String(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool HasOptionDialog() const override { return true; }
    int OnOption() override;
    bool WantsMarkFlag80() const override { return true; }
    int IsFormField() const override { return 1; }
    bool IsAutoUpdate() const override { return true; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    int GetStorageSize() const override { return int(m_prompt.size()) + 28; }
    // Marks the result as given explicitly, so the next update keeps it.
    void SetResultText(const QString& text) override;

    QString m_prompt;
    bool m_explicit = false; // not stored

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};
