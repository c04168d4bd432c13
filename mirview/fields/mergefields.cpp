#include "fields/mergefields.h"

#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

TCField_Merge::TCField_Merge(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldMergeTag);
}

void TCField_Merge::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring())
        WriteTextRecord(ar, kFieldMergeTag, kFixedSize, 2, m_column);
    else
        m_column = ReadTextRecord(ar, kFieldMergeTag, kFixedSize, 2, kReadFailedMessage);
}

void TCField_Merge::SetColumn(const QString& name)
{
    m_column = name;
    m_result = name;
}

TCField_Ref::TCField_Ref(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldRefTag);
}

TCField_Ref::TCField_Ref(CZelDoc* doc, int32_t source, int32_t what, int32_t style, int32_t target) : TCField_Ref(doc)
{
    SetParams(source, what, style, target);
}

void TCField_Ref::SetParams(int32_t source, int32_t what, int32_t style, int32_t target)
{
    fw::RecordBuffer block(kParamSize);
    block.I32(0, source);
    block.I32(4, what);
    block.I32(8, style);
    block.I32(12, target);
    SetParamBytes(block.bytes());
}

int32_t TCField_Ref::ParamAt(size_t off) const
{
    if (GetParamLength() < kParamSize || !ParamData())
        return 0;
    return int32_t(fw::GetU32(ParamData() + off));
}

int32_t TCField_Ref::GetSource() const { return ParamAt(0); }
int32_t TCField_Ref::GetWhat() const { return ParamAt(4); }
int32_t TCField_Ref::GetStyle() const { return ParamAt(8); }
int32_t TCField_Ref::GetTargetId() const { return ParamAt(12); }

void TCField_Ref::SetTargetId(int32_t id)
{
    if (GetParamLength() < kParamSize || !ParamData())
        return;
    fw::PutU32(ParamData() + 12, uint32_t(id));
}
