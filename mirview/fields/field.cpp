/*
 * Holds the part that every field shares: its names, parameter block and result text, and the base
 * record that stores them. Storing writes a 24-byte fixed part with the lengths, then a tail with
 * the texts in a set order; loading checks the lengths against the tail and takes it apart in the
 * same order. The parameter block is kept in memory with a closing zero code unit that is not
 * stored. Activation is a plain counter that leaving the field resets.
 */
#include "fields/field.h"

#include <algorithm>

#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

TCFieldColorOptions& FieldColorOptions()
{
    static TCFieldColorOptions options;
    return options;
}

TCField::TCField(CZelDoc* doc) : m_doc(doc) {}

TCField::~TCField() = default;

// Loading reads the base element here and storing passes an empty header, so SerializeElement
// works the same for a lone field and for one in an array.
void TCField::Serialize(fw::Archive& ar)
{
    ElementPtr e(GetNewElement());
    if (ar.IsLoading())
        ReadFieldElementInto(ar, e.get(), kFieldTag, kBaseFixedSize, ReadFailedMessage());
    SerializeElement(ar, e.get());
}

void TCField::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    if (ar.IsStoring())
        StoreBase(ar, e);
    else
        LoadBase(e);
}

// The block's area is always 2 × length bytes, filled up with zeros where memory holds less. The
// result has a 32-bit length and is stored whole, while a name of 70000 units is stored as its
// first 65535.
void TCField::StoreBase(fw::Archive& ar, tagELEMENTHEADER* e) const
{
    fw::RecordBuffer fixed(kBaseFixedSize);
    fixed.U32(0, m_kindTag);
    fixed.U32(4, m_id);
    fixed.U32(8, m_paramLength);
    fixed.U32(12, uint32_t(m_result.size()));
    // Texts longer than their 16-bit lengths are cut, and the lengths say so.
    auto storedLength = [](const QString& text) { return uint16_t(std::min<qsizetype>(text.size(), 0xFFFF)); };
    fixed.U16(16, storedLength(m_name));
    fixed.U16(18, storedLength(m_secondText));
    fixed.U16(20, storedLength(m_thirdText));
    TailWriter tail;
    tail.Text(m_name.left(0xFFFF));
    tail.Text(m_secondText.left(0xFFFF));
    tail.Text(m_thirdText.left(0xFFFF));
    std::vector<uint8_t> area(size_t(m_paramLength) * 2, 0);
    std::copy_n(m_param.begin(), std::min(area.size(), m_param.size()), area.begin());
    tail.Bytes(area.data(), area.size());
    tail.Text(m_result);
    WriteFieldElement(ar, e, kFieldTag, fixed.bytes(), tail.Result());
}

// Checks the frame and the sum of all five lengths before it changes a member. The kind tag at
// offset 0 is not taken over: the object's class has already set its own.
void TCField::LoadBase(const tagELEMENTHEADER* e)
{
    // The array reader hands over elements it read itself, so check the frame here too.
    if (!e || e->fixedSize != kBaseFixedSize || !e->fixed || (e->tailSize && !e->tail))
        FailFieldRead(kReadFailedMessage);
    fw::RecordView rec(e->fixed, e->fixedSize);
    uint32_t paramLength = rec.U32(8);
    uint32_t resultLength = rec.U32(12);
    uint16_t nameLength = rec.U16(16), secondLength = rec.U16(18), thirdLength = rec.U16(20);
    if (Utf16Bytes({nameLength, secondLength, thirdLength, paramLength, resultLength}) != e->tailSize)
        FailFieldRead(kReadFailedMessage);
    m_id = rec.U32(4);
    TailReader tail(e->tail, e->tailSize);
    m_name = tail.Text(nameLength);
    m_secondText = tail.Text(secondLength);
    m_thirdText = tail.Text(thirdLength);
    m_paramLength = paramLength;
    m_param = tail.Bytes(size_t(paramLength) * 2);
    // Puts back the closing zero unit that StoreBase leaves out; an empty block stays without one,
    // so ParamData answers null.
    if (paramLength)
        m_param.resize(m_param.size() + 2, 0);
    m_result = tail.Text(resultLength);
}

bool TCField::IsParamByteCounted() const
{
    switch (m_kindTag) {
    case kFieldIndexTag:
    case kFieldTocTag:
    case kFieldPageRefTag:
    case kFieldSequenceTag:
    case kFieldRefTag:
        return true;
    default:
        return false;
    }
}

std::vector<uint8_t> TCField::GetParamBytes() const
{
    size_t n = std::min<size_t>(m_paramLength, m_param.size());
    return {m_param.begin(), m_param.begin() + ptrdiff_t(n)};
}

// The length counts bytes, yet the block takes twice that plus the zero unit: 5 bytes give length
// 5, 12 bytes in memory and 10 in storage.
void TCField::SetParamBytes(const std::vector<uint8_t>& bytes)
{
    m_paramLength = uint32_t(bytes.size());
    m_param.assign(bytes.size() * 2 + 2, 0);
    std::copy(bytes.begin(), bytes.end(), m_param.begin());
}

QString TCField::GetParamText() const
{
    if (!m_paramLength)
        return {};
    fw::RecordView v(m_param);
    return v.Utf16(0, std::min<size_t>(m_paramLength, m_param.size() / 2));
}

void TCField::SetParamText(const QString& text)
{
    m_paramLength = uint32_t(text.size());
    m_param.assign(size_t(text.size()) * 2 + 2, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        fw::PutU16(m_param.data() + 2 * i, text[i].unicode());
}

// Leaves no bytes at all, unlike setting an empty text, which keeps the zero unit and a non-null
// ParamData.
void TCField::ClearParam()
{
    m_paramLength = 0;
    m_param.clear();
}

int TCField::GetStorageSize() const
{
    return 48 + int(m_name.size() + m_secondText.size() + m_thirdText.size()) +
           2 * (int(m_paramLength) + int(m_result.size()));
}

int TCField::OnActivate(TCViewInterface* view, TCCaret* caret, int force)
{
    (void)view, (void)caret, (void)force;
    ++m_activations;
    return 0;
}

int TCField::OnDeActivate(TCViewInterface* view)
{
    (void)view; // the script runs for the document's current view
    // Reset before the script starts, so the field already counts as inactive while it runs, and
    // also when there is no script.
    m_activations = 0;
    if (m_thirdText.isEmpty())
        return 0;
    return RunScriptHook(m_doc, m_thirdText, 0);
}
