/*
 * Keeps what a caption's number needs in a 12-byte parameter block and in the field's name, and
 * stores the older caption record. The getters and the setter work on the block in place after
 * checking its length, so a short block is neither read nor written.
 */
#include "fields/sequencefield.h"

#include "framework/archive.h"
#include "framework/records.h"

TCField_Sequence::TCField_Sequence(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldSequenceTag);
}

TCField_Sequence::TCField_Sequence(CZelDoc* doc, uint32_t reserved, uint32_t captionSettingId) : TCField_Sequence(doc)
{
    fw::RecordBuffer block(kParamSize);
    block.U32(0, reserved);
    // The offsets 0, 4 and 8 must match those used by the getters and the setter.
    block.U32(4, captionSettingId);
    block.I32(8, -1);
    SetParamBytes(block.bytes());
    m_result = QStringLiteral("#");
}

QString TCField_Sequence::GetLabel() const
{
    // The id follows the last "_", so labels may hold "_" themselves.
    const qsizetype cut = GetName().lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : GetName().left(cut);
}

uint32_t TCField_Sequence::GetCaptionSettingId() const
{
    return GetParamLength() >= kParamSize && ParamData() ? fw::GetU32(ParamData() + 4) : 0;
}

int32_t TCField_Sequence::GetSequenceIndex() const
{
    return GetParamLength() >= kParamSize && ParamData() ? int32_t(fw::GetU32(ParamData() + 8)) : -1;
}

void TCField_Sequence::SetSequenceIndex(int32_t index)
{
    if (GetParamLength() >= kParamSize && ParamData())
        fw::PutU32(ParamData() + 8, uint32_t(index));
}

void TCCaption::Serialize(fw::Archive& ar)
{
    // Both branches must keep the same order, since the archive holds the three values one after
    // another.
    if (ar.IsStoring())
        ar << m_kind << m_first << m_second;
    else
        ar >> m_kind >> m_first >> m_second;
}
