/*
 * Keeps the stored data of two field kinds. An index entry field owns a TCIndex record and saves
 * it right after its base record. An index field packs its options into an 8-byte parameter block,
 * which the getters decode at each call, so no second copy can fall out of step.
 */
#include "fields/indexfields.h"

#include "fields/indexentry.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

char16_t LeaderCharOfStyle(int style)
{
    // The numbers match those of LeaderSample; a change to one table needs the same change in the
    // other.
    switch (style) {
    case 1: return u'.';
    case 2: return u'-';
    case 3: return u'_';
    case 4: return 0x00B7;
    case 5: return 0x2025;
    case 6: return 0x2026;
    case 7: return 0x00A8;
    case 8: return 0x3002;
    case 9: return 0x2500;
    case 10: return 0x2501;
    default: return 0;
    }
}

TCField_IndexItem::TCField_IndexItem(CZelDoc* doc) : TCField(doc), m_entry(std::make_unique<TCIndex>())
{
    SetKindTag(kFieldIndexItemTag);
}

TCField_IndexItem::~TCField_IndexItem() = default;

void TCField_IndexItem::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    // A fresh record is needed because TCIndex skips empty texts on loading, and old ones would
    // otherwise survive.
    if (ar.IsLoading())
        m_entry = std::make_unique<TCIndex>();
    ElementPtr own(GetNewElement());
    own->tag = TCIndex::kTag;
    m_entry->SerializeInto(ar, own.get());
}

int TCField_IndexItem::GetStorageSize() const
{
    return TCField::GetStorageSize() + m_entry->GetStoredSize();
}

TCField_Index::TCField_Index(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldIndexTag);
    SetRawOptions(32, 0, 0, 1);
}

void TCField_Index::SetRawOptions(uint16_t separator, uint16_t leader, uint16_t format, uint16_t groups)
{
    fw::RecordBuffer block(kParamSize);
    block.U16(0, separator);
    block.U16(2, leader);
    block.U16(4, format);
    block.U16(6, groups);
    SetParamBytes(block.bytes());
}

void TCField_Index::SetOptions(bool tab, int leaderStyle, uint16_t pageFormat, bool groups)
{
    // Tab on, style 1, format 0 and groups on store 9, 0x2E, 0 and 1.
    SetRawOptions(tab ? 9 : 32, LeaderCharOfStyle(leaderStyle), pageFormat, groups ? 1 : 0);
}

uint16_t TCField_Index::OptionAt(size_t off) const
{
    // Checking for the full block keeps the two-byte read at any offset from 0 to 6 inside it.
    if (GetParamLength() < kParamSize || !ParamData())
        return 0;
    return fw::GetU16(ParamData() + off);
}

uint16_t TCField_Index::GetSeparator() const { return OptionAt(0); }
uint16_t TCField_Index::GetLeader() const { return OptionAt(2); }
uint16_t TCField_Index::GetPageFormat() const { return OptionAt(4); }
bool TCField_Index::GroupsOn() const { return OptionAt(6) != 0; }
