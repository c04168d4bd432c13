/*
 * Keeps a contents field's options as numbers at fixed byte offsets in its parameter block. The
 * constructor sizes the block before it sets the defaults, because setters and getters share one
 * bounds check: on a short block reads give 0 and writes are dropped.
 */
#include "fields/tocfields.h"

#include "framework/records.h"

TCField_Toc::TCField_Toc(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldTocTag);
    SetParamBytes(std::vector<uint8_t>(kParamSize, 0));
    SetPageNumbers(1);
    SetPageFormat(0);
    SetSeparator(9);
    SetLeader(32);
    SetLevelsOrCaptionKind(kLevels);
    // Nine entries of 4 bytes from byte 16 end at byte 52, within the 60.
    for (int level = 1; level <= kLevels; ++level)
        SetLevel(level, 1, 0);
}

bool TCField_Toc::IsOutlineMode() const
{
    return GetName().contains(QStringLiteral("Chapter"));
}

bool TCField_Toc::Fits(size_t off, size_t len) const
{
    return ParamData() && off + len <= GetParamLength();
}

uint32_t TCField_Toc::U32At(size_t off) const
{
    return Fits(off, 4) ? fw::GetU32(ParamData() + off) : 0;
}

uint16_t TCField_Toc::U16At(size_t off) const
{
    return Fits(off, 2) ? fw::GetU16(ParamData() + off) : 0;
}

uint8_t TCField_Toc::GetLevelNumber(int level) const
{
    // Level 3 has its style id at byte 24 and its number at byte 26.
    size_t off = 16 + 4 * size_t(level - 1) + 2;
    return Fits(off, 1) ? ParamData()[off] : 0;
}

void TCField_Toc::SetU32(size_t off, uint32_t v)
{
    if (Fits(off, 4))
        fw::PutU32(ParamData() + off, v);
}

void TCField_Toc::SetU16(size_t off, uint16_t v)
{
    if (Fits(off, 2))
        fw::PutU16(ParamData() + off, v);
}

void TCField_Toc::SetLevel(int level, uint16_t styleId, uint8_t number)
{
    if (level < 1 || level > kLevels)
        return;
    size_t off = 16 + 4 * size_t(level - 1);
    SetU16(off, styleId);
    if (Fits(off + 2, 1))
        ParamData()[off + 2] = number;
}

TCField_PageRef::TCField_PageRef(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldPageRefTag);
}
