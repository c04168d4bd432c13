/*
 * Owns a document's fields and creates, finds, names, copies and stores them. A new field usually
 * goes through CreateFieldByKind, which gives it a free name, and then AddField, which gives it an
 * id and takes ownership. Loading and copying instead pick the class from the kind tag in the base
 * record and let the object read the rest. Ids, not positions, identify a field: an id stays the
 * same when a removal moves the later entries down. Entries can be null after a read that broke
 * off, so the loops test for that.
 */
#include "fields/fieldarray.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "fields/datefields.h"
#include "fields/fieldio.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/sequencefield.h"
#include "fields/tocfields.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "outside/docstore/docstore.h"

// A tag without a case gives a plain TCField, whose kind tag is kFieldTag whatever tag was asked
// for.
std::unique_ptr<TCField> CreateFieldOfKind(uint32_t tag, CZelDoc* doc)
{
    switch (tag) {
    case kFieldIndexItemTag: return std::make_unique<TCField_IndexItem>(doc);
    case kFieldIndexTag: return std::make_unique<TCField_Index>(doc);
    case kFieldTocTag: return std::make_unique<TCField_Toc>(doc);
    case kFieldPageRefTag: return std::make_unique<TCField_PageRef>(doc);
    case kFieldTimeDateTag: return std::make_unique<TCField_TimeDate>(doc);
    case kFieldHyperTag: return std::make_unique<TCField_Hyper>(doc);
    case kFieldHTMLContainerTag: return std::make_unique<TCField_HTMLContainer>(doc);
    case kFieldSequenceTag: return std::make_unique<TCField_Sequence>(doc);
    case kFieldCheckTag: return std::make_unique<TCField_Check>(doc);
    case kFieldMergeTag: return std::make_unique<TCField_Merge>(doc);
    case kFieldRefTag: return std::make_unique<TCField_Ref>(doc);
    case kFieldStringTag: return std::make_unique<TCField_String>(doc);
    case kFieldListTag: return std::make_unique<TCField_List>(doc);
    case kFieldButtonTag: return std::make_unique<TCField_Button>(doc);
    case kFieldInfoTag: return std::make_unique<TCField_Info>(doc);
    case kFieldUserInfoTag: return std::make_unique<TCField_UserInfo>(doc);
    default: return std::make_unique<TCField>(doc);
    }
}

// Handed out by reference so that the lookup can be installed from elsewhere; until then it is
// null and callers must test it.
CaptionSettingIdLookup& FieldCaptionSettingLookup()
{
    static CaptionSettingIdLookup lookup = nullptr;
    return lookup;
}

TCFieldArray::TCFieldArray() = default;

// Slot 0 is taken by an unnamed plain field with id 0, so added fields get ids from 1 and AddField
// can answer 0 for a refusal.
TCFieldArray::TCFieldArray(CZelDoc* doc) : m_doc(doc)
{
    m_fields.push_back(std::make_unique<TCField>(doc));
}

TCFieldArray::~TCFieldArray() = default;

void TCFieldArray::RemoveAll()
{
    m_fields.clear();
}

TCField* TCFieldArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_fields[size_t(index)].get() : nullptr;
}

// Each field is its base element followed by the record of its kind, if it has one. Loading
// replaces the whole contents, slot 0 included, which storing wrote like any other entry.
void TCFieldArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Entries left empty by a damaged read are not written.
        uint32_t count = uint32_t(std::count_if(m_fields.begin(), m_fields.end(), [](auto& f) { return f != nullptr; }));
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U32(0, count);
        WriteFieldElement(ar, kFieldArrayTag, fixed.bytes(), {});
        for (auto& f : m_fields) {
            if (!f)
                continue;
            ElementPtr e(GetNewElement());
            f->SerializeElement(ar, e.get());
        }
        return;
    }

    RemoveAll();
    ElementPtr head(GetNewElement());
    ReadFieldElementInto(ar, head.get(), kFieldArrayTag, kFixedSize, kReadFailedMessage);
    if (head->tailSize)
        FailFieldRead(kReadFailedMessage);
    // The product in the check below needs 64 bits: a count of 178956971 times 24 would wrap round
    // to 8 in 32 bits and pass.
    uint32_t count = fw::RecordView(head->fixed, head->fixedSize).U32(0);
    // Every field takes at least its 24-byte base part, so a count the stream cannot hold is damage.
    if (uint64_t(count) * TCField::kBaseFixedSize > BytesLeft(ar))
        FailFieldRead(kReadFailedMessage);
    // All slots exist as null before the first field is read. If a read throws, the fields read so
    // far stay and the rest remain null.
    m_fields.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ElementPtr e(GetNewElement());
        ReadFieldElementInto(ar, e.get(), kFieldTag, TCField::kBaseFixedSize, TCField::kReadFailedMessage);
        // The class comes from the kind tag in the record, not from the element's tag.
        std::unique_ptr<TCField> f = CreateFieldByTag(fw::GetU32(e->fixed));
        // The base element is handed over already read; the call takes only the kind's own record
        // from the stream.
        f->SerializeElement(ar, e.get());
        m_fields[i] = std::move(f);
    }
}

std::unique_ptr<TCField> TCFieldArray::CreateFieldByTag(uint32_t tag) const
{
    return CreateFieldOfKind(tag, m_doc);
}

// Turns a kind number into a named field that is not yet in the array; the caller owns it and
// passes it to AddField. The tests run upwards, so each range starts where the one before ended: 1
// to 14 are information items 1 to 14, 19 to 22 are items 7 to 10 again, and 28 to 59 are user
// items 0 to 31. Null above 59.
std::unique_ptr<TCField> TCFieldArray::CreateFieldByKind(uint16_t number)
{
    std::unique_ptr<TCField> f;
    QString name;
    if (number == 0) {
        f = std::make_unique<TCField_TimeDate>(m_doc);
        name = QStringLiteral("TimeDate");
    } else if (number <= 14) {
        f = std::make_unique<TCField_Info>(m_doc, number);
        name = QStringLiteral("InfoField");
    } else if (number == 15) {
        f = std::make_unique<TCField_String>(m_doc);
        name = QStringLiteral("FieldString");
    } else if (number == 16) {
        f = std::make_unique<TCField_Check>(m_doc);
        name = QStringLiteral("FieldCheck");
    } else if (number == 17) {
        f = std::make_unique<TCField_List>(m_doc);
        name = QStringLiteral("FieldList");
    } else if (number == 18) {
        f = std::make_unique<TCField_Button>(m_doc);
        name = QStringLiteral("FieldButton");
    } else if (number <= 22) {
        // The dialog lists the four time items a second time.
        f = std::make_unique<TCField_Info>(m_doc, uint16_t(number - 12));
        name = QStringLiteral("InfoField");
    } else if (number == 23) {
        f = std::make_unique<TCField_IndexItem>(m_doc);
        name = QStringLiteral("IndexItem");
    } else if (number == 24) {
        f = std::make_unique<TCField_Index>(m_doc);
        name = QStringLiteral("Index");
    } else if (number == 25) {
        f = std::make_unique<TCField_Toc>(m_doc);
        name = QStringLiteral("Toc_Chapter");
    } else if (number <= 27) {
        auto toc = std::make_unique<TCField_Toc>(m_doc);
        QString label = fw::LoadResourceString(number == 26 ? kIdsFigureLabel : kIdsTableLabel);
        toc->SetLeader(46);
        // Without an installed lookup the caption kind is 0.
        toc->SetLevelsOrCaptionKind(FieldCaptionSettingLookup() ? FieldCaptionSettingLookup()(m_doc, label) : 0);
        name = QStringLiteral("Toc_Caption_") + label;
        f = std::move(toc);
    } else if (number <= 59) {
        f = std::make_unique<TCField_UserInfo>(m_doc, uint16_t(number - 28));
        name = QStringLiteral("UserInfoField");
    } else {
        return nullptr;
    }
    f->SetName(name);
    // AddField refuses a name already in use, so a second field of the same kind needs a different
    // one.
    MakeUniqueName(*f);
    return f;
}

// Copies by storing the field into memory and loading it again, so every kind is copied through
// its own SerializeElement and only stored members come along. The copy belongs to this array's
// document and keeps the id and name of the source; AddField therefore refuses it beside the
// source until it is renamed. Null when storing or loading raises a framework exception.
std::unique_ptr<TCField> TCFieldArray::CloneField(const TCField& field) const
{
    try {
        fw::MemFile file(1024);
        {
            fw::Archive out(&file, fw::Archive::Store, 4096, m_doc);
            ElementPtr e(GetNewElement());
            const_cast<TCField&>(field).SerializeElement(out, e.get());
            // The archive buffers its output, so it must be closed before the file is rewound and
            // read.
            out.Close();
        }
        file.Seek(0, fw::SeekFrom::Begin);
        fw::Archive in(&file, fw::Archive::Load, 4096, m_doc);
        ElementPtr e(GetNewElement());
        ReadFieldElementInto(in, e.get(), kFieldTag, TCField::kBaseFixedSize, TCField::kReadFailedMessage);
        std::unique_ptr<TCField> copy = CreateFieldByTag(fw::GetU32(e->fixed));
        copy->SerializeElement(in, e.get());
        return copy;
    } catch (const fw::Exception&) {
        return nullptr;
    }
}

// Answers 0 both for slot 0 and for an unknown id; FindById tells the two apart.
int TCFieldArray::IndexOfId(uint32_t id) const
{
    uint16_t index = 0;
    return FindById(id, &index) ? index : 0;
}

// Searches by id because positions drift: with ids 0, 1, 2, 3, removing the entry at 1 leaves id 2
// at position 1. An unknown id sets the index to the number of entries.
TCField* TCFieldArray::FindById(uint32_t id, uint16_t* index) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i] && m_fields[i]->GetId() == id) {
            if (index)
                *index = uint16_t(i);
            return m_fields[i].get();
        }
    }
    if (index)
        *index = uint16_t(m_fields.size());
    return nullptr;
}

TCField* TCFieldArray::FindByName(const QString& name) const
{
    for (auto& f : m_fields)
        if (f && f->GetName() == name)
            return f.get();
    return nullptr;
}

int TCFieldArray::GetMaxId() const
{
    uint32_t max = 0;
    for (auto& f : m_fields)
        if (f)
            max = std::max(max, f->GetId());
    return int(max);
}

// Takes the field over and leaves the pointer null on success; on a refusal the caller still owns
// it. An unnamed field is refused as long as the unnamed one in slot 0 is there.
uint16_t TCFieldArray::AddField(std::unique_ptr<TCField>& field)
{
    if (!field || FindByName(field->GetName()))
        return 0;
    size_t i = 0;
    // Stops at the first entry whose id is larger than its position, which marks a gap. Ids 0, 1,
    // 3 stop at position 2, so the new field gets id 2 and goes in before id 3; without a gap it
    // goes to the end.
    while (i < m_fields.size() && !(m_fields[i] && m_fields[i]->GetId() > i))
        ++i;
    // Ids are 16-bit where the text and the callers use them; a full array takes no more.
    if (i > 0xFFFF)
        return 0;
    field->SetId(uint32_t(i));
    m_fields.insert(m_fields.begin() + ptrdiff_t(i), std::move(field));
    return uint16_t(i);
}

// Cuts the ASCII digits off the end and tries the stem with numbers from the array size upwards:
// with 3 entries a taken "FieldCheck" becomes "FieldCheck3", then "FieldCheck4". A name that is
// free stays as it is, digits included. Entries with the field's own id do not count as others.
bool TCFieldArray::MakeUniqueName(TCField& field) const
{
    QString stem = field.GetName();
    while (!stem.isEmpty() && stem.back().isDigit() && stem.back().unicode() < 0x80)
        stem.chop(1);
    QString name = field.GetName();
    int n = GetSize();
    // Any other entry holding the name counts, also when the field itself comes first in the array
    // (a renamed field otherwise kept a name another field holds).
    const auto heldByOther = [&](const QString& candidate) {
        return std::any_of(m_fields.begin(), m_fields.end(), [&](const std::unique_ptr<TCField>& f) {
            return f && f.get() != &field && f->GetId() != field.GetId() && f->GetName() == candidate;
        });
    };
    while (heldByOther(name))
        name = stem + QString::number(n++);
    field.SetName(name);
    return true;
}

// Hands ownership to the caller and moves later entries down, while all ids stay. An empty slot is
// erased too, but answers null like an index out of range.
std::unique_ptr<TCField> TCFieldArray::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    std::unique_ptr<TCField> f = std::move(m_fields[size_t(index)]);
    m_fields.erase(m_fields.begin() + index);
    return f;
}

// A plain field gives 0x40 and a user information field 0xC0; -1 means that no field has the id,
// since 0 is a possible answer.
int TCFieldArray::GetLoadFlags(uint32_t id) const
{
    TCField* f = FindById(id);
    if (!f)
        return -1;
    return (f->WantsMarkFlag80() ? 0x80 : 0) | (f->WantsMarkFlag40() ? 0x40 : 0);
}
