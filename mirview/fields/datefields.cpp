/*
 * Builds, stores and reads back three kinds of field whose text is computed. The kind tag is set
 * first, then the parameter block that holds the item number, and the text is computed last
 * because it depends on them. Only the date field adds a record of its own to the base one.
 */
#include "fields/datefields.h"

#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

TCField_TimeDate::TCField_TimeDate(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldTimeDateTag);
    Compute();
}

// On loading, the base part is already in e and the stream stands at the field's own 8-byte
// record, so the base call must come first. A tail on that record counts as damage.
void TCField_TimeDate::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U32(0, m_fixed);
        fixed.U32(4, m_format);
        WriteFieldElement(ar, kFieldTimeDateTag, fixed.bytes(), {});
        return;
    }
    ElementPtr own(GetNewElement());
    ReadFieldElementInto(ar, own.get(), kFieldTimeDateTag, kFixedSize, kReadFailedMessage);
    if (own->tailSize)
        FailFieldRead(kReadFailedMessage);
    fw::RecordView rec(own->fixed, own->fixedSize);
    m_fixed = rec.U32(0);
    m_format = rec.U32(4);
}

namespace {
// The item number is the code of the first character: item 5 is a one-character text with code 5.
uint16_t ItemOf(const TCField& f)
{
    QString p = f.GetParamText();
    return p.isEmpty() ? 0 : p[0].unicode();
}
} // namespace

TCField_Info::TCField_Info(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldInfoTag);
}

TCField_Info::TCField_Info(CZelDoc* doc, uint16_t item) : TCField_Info(doc)
{
    SetParamText(QString(QChar(item)));
    Compute();
}

uint16_t TCField_Info::GetItem() const
{
    return ItemOf(*this);
}

TCField_UserInfo::TCField_UserInfo(CZelDoc* doc) : TCField(doc), m_defaultText(QString(3, QChar(0x00B7)))
{
    SetKindTag(kFieldUserInfoTag);
    // Without an item the field shows item 0; the default text stands where that is empty.
    m_result = m_defaultText;
    Compute();
    if (m_result.isEmpty())
        m_result = m_defaultText;
}

TCField_UserInfo::TCField_UserInfo(CZelDoc* doc, uint16_t item) : TCField_UserInfo(doc)
{
    SetParamText(QString(QChar(item)));
    // The delegated constructor computed the text without an item, so it is computed again now
    // that the block names one.
    Compute();
    if (m_result.isEmpty())
        m_result = m_defaultText;
}

uint16_t TCField_UserInfo::GetItem() const
{
    return ItemOf(*this);
}
