/*
 * Gives the form fields their starting values, their stored form and their list editing. Each
 * field writes its base part first and then one record of its own, and loading reads them back in
 * that order. The value a user sees is m_result, which is derived: the check box takes it from its
 * state, the list from its selection, and the text field starts with its prompt. The list
 * operations that add or delete items leave m_result alone, so it follows them only once
 * SelectionText is put into it.
 */
#include "fields/formfields.h"

#include <QStringList>

#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "outside/docstore/docstore.h"

TCField_Button::TCField_Button(CZelDoc* doc) : TCField(doc), m_caption(QStringLiteral("   "))
{
    SetKindTag(kFieldButtonTag);
    m_result = m_caption;
}

void TCField_Button::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring())
        WriteTextRecord(ar, kFieldButtonTag, kFixedSize, 4, m_caption);
    else
        m_caption = ReadTextRecord(ar, kFieldButtonTag, kFixedSize, 4, kReadFailedMessage);
}

TCField_Check::TCField_Check(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldCheckTag);
    m_result = QString(QChar(kCheckedGlyph));
}

void TCField_Check::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring()) {
        // The state is the whole record: it sits in the fixed part and the tail stays empty, which
        // loading insists on.
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U32(0, m_state);
        WriteFieldElement(ar, kFieldCheckTag, fixed.bytes(), {});
        return;
    }
    ElementPtr own(GetNewElement());
    ReadFieldElementInto(ar, own.get(), kFieldCheckTag, kFixedSize, kReadFailedMessage);
    if (own->tailSize)
        FailFieldRead(kReadFailedMessage);
    m_state = fw::RecordView(own->fixed, own->fixedSize).U32(0);
}

void TCField_Check::SetStatusOfCheck(int state)
{
    m_state = uint32_t(state);
    m_result = QString(QChar(state ? kCheckedGlyph : kUncheckedGlyph));
}

TCField_List::TCField_List(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldListTag);
    m_result = SelectionText();
}

void TCField_List::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring()) {
        // An item longer than its 16-bit length allows is cut.
        std::vector<QString> items;
        // The stored length counts the terminator, so 0xFFFE units and one more give 0xFFFF, the
        // largest 16-bit value.
        for (const QString& s : m_items)
            items.push_back(s.left(0xFFFE));
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U32(0, uint32_t(items.size()));
        fixed.U32(4, m_selected);
        TailWriter tail;
        for (const QString& s : items)
            tail.U16(uint16_t(s.size() + 1));
        for (const QString& s : items) {
            tail.Text(s);
            tail.U16(0);
        }
        WriteFieldElement(ar, kFieldListTag, fixed.bytes(), tail.Result());
        return;
    }
    ElementPtr own(GetNewElement());
    ReadFieldElementInto(ar, own.get(), kFieldListTag, kFixedSize, kReadFailedMessage);
    fw::RecordView rec(own->fixed, own->fixedSize);
    uint32_t count = rec.U32(0);
    // The count is checked against the tail before anything is sized from it.
    if (uint64_t(count) * 2 > own->tailSize)
        FailFieldRead(kReadFailedMessage);
    TailReader tail(own->tail, own->tailSize);
    std::vector<uint16_t> lengths(count);
    // The tail holds one 16-bit length per item, then the texts with their terminators. Items "ab"
    // and "c" have lengths 3 and 2, so units ends at 2 + 3 + 2 = 7 and the tail must be exactly 14
    // bytes.
    uint64_t units = count;
    for (uint32_t i = 0; i < count; ++i) {
        lengths[i] = tail.U16();
        if (lengths[i] == 0) // every item has at least its terminator
            FailFieldRead(kReadFailedMessage);
        units += lengths[i];
    }
    if (units * 2 != own->tailSize)
        FailFieldRead(kReadFailedMessage);
    std::vector<QString> items;
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        items.push_back(tail.Text(lengths[i] - 1u));
        tail.U16(); // terminator
    }
    // The field's items are replaced only after the whole tail has been read. The selection is
    // taken as stored, since SelectionText falls back to item 0 when it lies outside.
    m_items = std::move(items);
    m_selected = rec.U32(4);
}

int TCField_List::GetStorageSize() const
{
    if (m_items.empty())
        return 32;
    int size = 32 + 2 * int(m_items.size());
    for (const QString& s : m_items)
        size += int(s.size()) + 1;
    return size;
}

QString TCField_List::SelectionText() const
{
    if (m_items.empty())
        return QStringLiteral("     ");
    size_t i = m_selected < m_items.size() ? m_selected : 0;
    return m_items[i] + QStringLiteral("  ");
}

void TCField_List::ResetList()
{
    m_items.clear();
    m_selected = 0;
    m_result = SelectionText();
}

void TCField_List::DeleteItem(int index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return;
    m_items.erase(m_items.begin() + index);
    // Keeps the selection inside the list: with three items and index 2 selected, deleting the
    // last item moves it to 1. An empty list gives 0.
    if (m_selected >= m_items.size())
        m_selected = m_items.empty() ? 0 : uint32_t(m_items.size() - 1);
}

void TCField_List::AddItemToList(int index, const QString& text)
{
    if (index < 0 || size_t(index) >= m_items.size())
        m_items.push_back(text);
    else
        m_items.insert(m_items.begin() + index, text);
}

void TCField_List::AddItemsToList(const QString& text)
{
    for (const QString& piece : text.split(QLatin1Char('|'))) {
        // "a|b||c" adds a and b only. An empty text splits into one empty piece and adds nothing.
        if (piece.isEmpty())
            break;
        m_items.push_back(piece);
    }
}

TCField_String::TCField_String(CZelDoc* doc) : TCField(doc), m_prompt(fw::LoadResourceString(kIdsDefaultPrompt))
{
    SetKindTag(kFieldStringTag);
    // Assigned directly and not through SetResultText, so m_explicit stays false and the prompt
    // does not count as a given result.
    m_result = m_prompt;
}

void TCField_String::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring())
        WriteTextRecord(ar, kFieldStringTag, kFixedSize, 2, m_prompt);
    else
        m_prompt = ReadTextRecord(ar, kFieldStringTag, kFixedSize, 2, kReadFailedMessage);
}

void TCField_String::SetResultText(const QString& text)
{
    m_explicit = true;
    TCField::SetResultText(text);
}
