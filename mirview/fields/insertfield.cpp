/*
 * Drives the choice and insertion of a field from a fixed table of kinds. Choose sets a number,
 * Options makes a field for it and lets the user adjust it, and Insert puts that same field at the
 * caret, making one first if there is none for the number. The last category is shared by all
 * instances.
 */
#include "fields/insertfield.h"

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/mergeinsert.h"
#include "framework/strings.h"

namespace {

std::vector<TCInsertFieldEntry> MakeEntries()
{
    // Each entry must sit at the index equal to its number, because HelpText, OptionsEnabled and
    // MakeForChosen use the chosen number as an index or check it against the table size. The runs
    // below therefore continue without gaps from 0 to 59.
    std::vector<TCInsertFieldEntry> e;
    e.push_back({0, 1, 9404, 9405, false});
    for (unsigned i = 0; i < 4; ++i)
        e.push_back({uint16_t(1 + i), 0, 2100 + 2 * i, 2101 + 2 * i, false});
    // Numbers 5 and 6 show each other's strings.
    e.push_back({5, 0, 2110, 2111, false});
    e.push_back({6, 0, 2108, 2109, false});
    for (unsigned i = 0; i < 8; ++i)
        e.push_back({uint16_t(7 + i), 0, 2112 + 2 * i, 2113 + 2 * i, false});
    for (unsigned i = 0; i < 4; ++i)
        e.push_back({uint16_t(15 + i), 2, 2132 + 2 * i, 2133 + 2 * i, true});
    // Numbers 19 to 22 show the same strings as 7 to 10, but under category 1.
    for (unsigned i = 0; i < 4; ++i)
        e.push_back({uint16_t(19 + i), 1, 2112 + 2 * i, 2113 + 2 * i, false});
    for (unsigned i = 0; i < 5; ++i)
        e.push_back({uint16_t(23 + i), 3, 2142 + 2 * i, 2143 + 2 * i, true});
    for (unsigned i = 0; i < 32; ++i)
        e.push_back({uint16_t(28 + i), 4, 2153 + 2 * i, 2154 + 2 * i, false});
    return e;
}

} // namespace

const std::vector<TCInsertFieldEntry>& TCInsertField::Entries()
{
    static const std::vector<TCInsertFieldEntry> entries = MakeEntries();
    return entries;
}

unsigned TCInsertField::CategoryNameId(int category)
{
    // The order follows the category values used in MakeEntries.
    static constexpr unsigned ids[kCategoryCount] = {9402, 9401, 2140, 2141, 2152};
    return category >= 0 && category < kCategoryCount ? ids[category] : 0;
}

uint16_t& TCInsertField::LastCategory()
{
    static uint16_t last = kNone;
    return last;
}

std::vector<TCInsertFieldEntry> TCInsertField::ItemsOf(int category)
{
    std::vector<TCInsertFieldEntry> out;
    for (const TCInsertFieldEntry& e : Entries())
        if (e.category == category)
            out.push_back(e);
    return out;
}

TCInsertField::TCInsertField(TCFieldArray* fields, TCCaret* caret) : m_fields(fields), m_caret(caret) {}

TCInsertField::~TCInsertField() = default;

void TCInsertField::SetCategory(int category)
{
    LastCategory() = uint16_t(category);
}

QString TCInsertField::HelpText() const
{
    // kNone is 0xFFFF, far past the table's end, so this one test also covers having no choice.
    if (m_chosen >= Entries().size())
        return QStringLiteral("No Help");
    return fw::LoadResourceString(Entries()[m_chosen].helpId);
}

bool TCInsertField::OptionsEnabled() const
{
    return m_chosen < Entries().size() && Entries()[m_chosen].options;
}

bool TCInsertField::MakeForChosen()
{
    if (!m_fields || m_chosen >= Entries().size())
        return false;
    // A field made for the same number is kept, so settings from Options reach Insert; choosing 16
    // after setting up 15 makes a new one.
    if (!m_made || m_madeFor != m_chosen) {
        m_made = m_fields->CreateFieldByKind(m_chosen);
        m_madeFor = m_made ? m_chosen : kNone;
    }
    return m_made != nullptr;
}

void TCInsertField::Options()
{
    if (!MakeForChosen())
        return;
    m_fields->MakeUniqueName(*m_made);
    if (m_made->HasOptionDialog())
        m_made->OnOption();
}

bool TCInsertField::Insert()
{
    if (!CanInsert() || !MakeForChosen())
        return false;
    TCPosition at(m_caret->m_line, m_caret->m_index);
    if (!at.IsValid())
        return false;
    // Kept in a local because m_madeFor is reset before LeavesCaret needs the number.
    const uint16_t number = m_madeFor;
    m_caret->HideCaret();
    const uint16_t id = m_fields->InsertField(m_made, at, true, -1, 0);
    // Resetting this even when the insertion fails makes the next Options or Insert start with a
    // new field.
    m_madeFor = kNone;
    if (id && !LeavesCaret(number))
        PutCaretAfterField(m_caret, at.GetDocument(), id);
    m_caret->ShowCaret();
    return id != 0;
}
