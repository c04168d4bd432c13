// The insert-field dialog's engine (view command 4125): the insertable field kinds by category,
// their help texts and options, and the field made for Options and inserted on OK. The window is
// in dialogs/insertfielddialog.cpp. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class TCCaret;
class TCField;
class TCFieldArray;

struct TCInsertFieldEntry {
    uint16_t number;   // what TCFieldArray::CreateFieldByKind takes
    int category;      // 0 to 4
    unsigned nameId;
    unsigned helpId;
    bool options;      // button 3 is enabled
};

class TCInsertField {
public:
    static constexpr int kTemplateId = 500;
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr int kCategoryCount = 5;

    // The sixty entries, in table order.
    static const std::vector<TCInsertFieldEntry>& Entries();
    // The name string of each category, in list order.
    static unsigned CategoryNameId(int category);
    // The last category chosen in this run of the program (0xFFFF reads as 0).
    static uint16_t& LastCategory();
    static std::vector<TCInsertFieldEntry> ItemsOf(int category);
    static bool LeavesCaret(uint16_t number) { return number >= 23 && number <= 27; }

    TCInsertField(TCFieldArray* fields, TCCaret* caret);
    ~TCInsertField();

    bool CanInsert() const { return m_fields && m_caret; }
    void SetCategory(int category);
    // kNone when nothing is chosen.
    void Choose(uint16_t number) { m_chosen = number; }
    uint16_t Chosen() const { return m_chosen; }
    // The chosen entry's help text, or "No Help".
    QString HelpText() const;
    bool OptionsEnabled() const;
    // Makes the field for the chosen number (again when it was made for another), gives it a
    // unique name and runs its options dialog when it has one.
    void Options();
    // Makes the field when needed and inserts it at the caret; the caret goes after it except for
    // index and contents entries. True when a field went in.
    bool Insert();
    // The field made for Options and not inserted (tests).
    const TCField* Made() const { return m_made.get(); }

private:
    bool MakeForChosen();

    TCFieldArray* m_fields;
    TCCaret* m_caret;
    std::unique_ptr<TCField> m_made;
    uint16_t m_madeFor = kNone;
    uint16_t m_chosen = kNone;
};
