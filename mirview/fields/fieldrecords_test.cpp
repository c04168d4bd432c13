// Field records: every kind stores, loads and stores again to the same bytes through the field
// array; the layouts callers rely on; damaged records fail with their message.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "fields/datefields.h"
#include "fields/fieldarray.h"
#include "fields/fieldio.h"
#include "fields/fieldstest_p.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/sequencefield.h"
#include "fields/tocfields.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "outside/docstore/docstore.h"

using fieldstest::LoadWith;
using fieldstest::MessageLog;
using fieldstest::StoreWith;

namespace {

// Stores fields into byte vectors, loads them back and compares both the objects and the bytes.
// KindCases supplies one filled sample per field kind, shared by the round trip, data and
// truncation tests, while StoreArray and LoadArray run a whole field array through an archive.
// Layout tests read single elements back with Elements. The damage tests go the other way and
// build streams by hand from Base, Fixed and Stream, so that lengths, counts and tails can
// contradict each other. Arrays built with a null document hold an entry in slot 0, so their added
// fields start at slot 1.
std::vector<uint8_t> StoreArray(TCFieldArray& a, fw::Document* doc = nullptr)
{
    return StoreWith([&](fw::Archive& ar) { a.Serialize(ar); }, doc);
}

void LoadArray(TCFieldArray& a, const std::vector<uint8_t>& bytes, fw::Document* doc = nullptr)
{
    LoadWith(bytes, [&](fw::Archive& ar) { a.Serialize(ar); }, doc);
}

// Base texts every instance carries, so the base record's tail is exercised for each kind.
void Common(TCField& f, const char* name)
{
    f.SetName(QString::fromUtf8(name));
    f.SetSecondText(QStringLiteral("OnEnter"));
    f.SetThirdText(QStringLiteral("OnLeave"));
    // The middle dot lies outside ASCII, so a text squeezed through a narrower encoding would not
    // compare equal.
    f.SetResultText(QStringLiteral("shown \u00B7 text"));
}

// Holds a factory rather than a field, because AddField takes over the owning pointer and each
// test needs a fresh instance.
struct KindCase {
    const char* name;
    uint32_t tag;
    std::function<std::unique_ptr<TCField>()> make;
};

// The names serve as keys too: KindsKeepTheirOwnDataThroughALoad finds the fields by them and
// expects the values set here, so a changed sample needs its expectation changed as well.
std::vector<KindCase> KindCases()
{
    return {
        {"plain", kFieldTag, [] { auto f = std::make_unique<TCField>(); f->SetParamText(QStringLiteral("param")); return f; }},
        {"indexitem", kFieldIndexItemTag, [] {
             auto f = std::make_unique<TCField_IndexItem>();
             f->GetEntry()->m_first = QStringLiteral("apple");
             f->GetEntry()->m_second = QStringLiteral("red");
             f->GetEntry()->m_third = QStringLiteral("see fruit");
             auto nodes = std::make_unique<TCCharNodeArray>(10);
             nodes->Add(MakeCharNode('a', 3, 0));
             // A second node with kind 4 and flags 0x20 shows whether all parts of a node survive,
             // not just a letter.
             nodes->Add(MakeCharNode(0x10, 1, 4, 0x20));
             f->GetEntry()->SetNodes(std::move(nodes));
             return std::unique_ptr<TCField>(std::move(f)); }},
        {"index", kFieldIndexTag, [] { auto f = std::make_unique<TCField_Index>(); f->SetOptions(true, 6, 3, false); return std::unique_ptr<TCField>(std::move(f)); }},
        {"toc", kFieldTocTag, [] {
             auto f = std::make_unique<TCField_Toc>();
             // Level 2 gets style id 77 and number 2; both are read back after a load.
             f->SetLevelsOrCaptionKind(3);
             f->SetLevel(2, 77, 2);
             return std::unique_ptr<TCField>(std::move(f)); }},
        {"pageref", kFieldPageRefTag, [] { auto f = std::make_unique<TCField_PageRef>(); f->SetParamBytes({1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}); return std::unique_ptr<TCField>(std::move(f)); }},
        {"timedate", kFieldTimeDateTag, [] { auto f = std::make_unique<TCField_TimeDate>(); f->m_fixed = 1; f->m_format = 24; return std::unique_ptr<TCField>(std::move(f)); }},
        {"hyper", kFieldHyperTag, [] {
             auto f = std::make_unique<TCField_Hyper>();
             f->m_linkKind = TCField_Hyper::kWeb;
             f->m_shownText = QStringLiteral("home");
             f->m_address = QStringLiteral("http://example.org/");
             f->m_target = QStringLiteral("top");
             return std::unique_ptr<TCField>(std::move(f)); }},
        {"htmlcontainer", kFieldHTMLContainerTag, [] { auto f = std::make_unique<TCField_HTMLContainer>(); f->Set(QStringLiteral("<b>x</b>"), QStringLiteral("lead"), 5); return std::unique_ptr<TCField>(std::move(f)); }},
        {"sequence", kFieldSequenceTag, [] { auto f = std::make_unique<TCField_Sequence>(nullptr, 0, 4); f->SetSequenceIndex(2); return std::unique_ptr<TCField>(std::move(f)); }},
        {"check", kFieldCheckTag, [] { auto f = std::make_unique<TCField_Check>(); f->SetStatusOfCheck(0); return std::unique_ptr<TCField>(std::move(f)); }},
        {"merge", kFieldMergeTag, [] { auto f = std::make_unique<TCField_Merge>(); f->m_updateFlag = 0; f->SetColumn(QStringLiteral("Address")); return std::unique_ptr<TCField>(std::move(f)); }},
        {"ref", kFieldRefTag, [] { return std::unique_ptr<TCField>(std::make_unique<TCField_Ref>(nullptr, 1, 5, 2, 33)); }},
        {"string", kFieldStringTag, [] { auto f = std::make_unique<TCField_String>(); f->m_prompt = QStringLiteral("Your name"); return std::unique_ptr<TCField>(std::move(f)); }},
        {"list", kFieldListTag, [] { auto f = std::make_unique<TCField_List>(); f->AddItemsToList(QStringLiteral("ab|c|\uAC00")); f->SetIndexOfList(2); return std::unique_ptr<TCField>(std::move(f)); }},
        {"button", kFieldButtonTag, [] { auto f = std::make_unique<TCField_Button>(); f->m_caption = QStringLiteral("Send"); return std::unique_ptr<TCField>(std::move(f)); }},
        {"info", kFieldInfoTag, [] { return std::unique_ptr<TCField>(std::make_unique<TCField_Info>(nullptr, 3)); }},
        {"userinfo", kFieldUserInfoTag, [] { return std::unique_ptr<TCField>(std::make_unique<TCField_UserInfo>(nullptr, 12)); }},
    };
}

// Compares twice: the loaded fields with their samples, then a second store with the first bytes.
// The second check also covers members that have no expectation here, since a value lost in
// loading would change the bytes written again.
TEST(FieldRecords, EveryKindRoundTripsThroughTheArrayByteForByte)
{
    MessageLog log;
    TCFieldArray array(nullptr);
    std::vector<KindCase> cases = KindCases();
    for (const KindCase& c : cases) {
        std::unique_ptr<TCField> f = c.make();
        Common(*f, c.name);
        ASSERT_EQ(f->GetKindTag(), c.tag) << c.name;
        // Id 0 is AddField's refusal, for which the later slot and id checks would make no sense.
        ASSERT_NE(array.AddField(f), 0) << c.name;
    }
    std::vector<uint8_t> first = StoreArray(array);

    TCFieldArray loaded;
    LoadArray(loaded, first);
    // Slot 0 is stored and loaded like the others, so 17 kinds come back as 18 entries.
    ASSERT_EQ(loaded.GetSize(), int(cases.size()) + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        TCField* f = loaded.GetAt(int(i) + 1);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetKindTag(), cases[i].tag);
        // Ids follow the slots: the first sample sits in slot 1 with id 1.
        EXPECT_EQ(f->GetId(), i + 1);
        EXPECT_EQ(f->GetName(), QString::fromUtf8(cases[i].name));
        EXPECT_EQ(f->GetResultText(), QStringLiteral("shown \u00B7 text"));
        EXPECT_EQ(f->GetThirdText(), QStringLiteral("OnLeave"));
    }
    EXPECT_EQ(StoreArray(loaded), first);
    // A load that succeeds must not show a message either.
    EXPECT_TRUE(log.Ids().empty());
}

// Name and second text have 16-bit lengths in the base record, so at most 65535 units can be
// stored. Longer texts are shortened on storing and must leave a record that still loads.
TEST(FieldRecords, TextsBeyondSixteenBitLengthsAreCutAndStillLoad)
{
    MessageLog log;
    TCFieldArray array(nullptr);
    auto f = std::make_unique<TCField>();
    QString name(70000, QLatin1Char('n'));
    // Index 65534 is the last of 65535 units. The marker makes a cut at the wrong place visible,
    // which a run of equal letters would show by length alone.
    name[65534] = QLatin1Char('z'); // the last unit kept
    f->SetName(name);
    // One unit over the limit: kept in 16 bits without a cut, this length would become 0.
    f->SetSecondText(QString(65536, QLatin1Char('s')));
    // A short text beside two cut ones comes back whole only if the stored lengths and the tail
    // agree after the cuts.
    f->SetThirdText(QStringLiteral("short"));
    ASSERT_NE(array.AddField(f), 0);
    const std::vector<uint8_t> bytes = StoreArray(array);

    TCFieldArray loaded;
    LoadArray(loaded, bytes);
    EXPECT_TRUE(log.Ids().empty());
    ASSERT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(loaded.GetAt(1)->GetName(), name.left(65535));
    EXPECT_EQ(loaded.GetAt(1)->GetSecondText().size(), 65535);
    EXPECT_EQ(loaded.GetAt(1)->GetThirdText(), QStringLiteral("short"));
}

// Looks at members by kind, which the byte comparison cannot do: data written wrongly but
// consistently would pass there. Fields are found by name, so the test does not depend on their
// slots.
TEST(FieldRecords, KindsKeepTheirOwnDataThroughALoad)
{
    TCFieldArray array(nullptr);
    for (const KindCase& c : KindCases()) {
        std::unique_ptr<TCField> f = c.make();
        f->SetName(QString::fromUtf8(c.name));
        array.AddField(f);
    }
    TCFieldArray loaded;
    LoadArray(loaded, StoreArray(array));

    auto* item = dynamic_cast<TCField_IndexItem*>(loaded.FindByName(QStringLiteral("indexitem")));
    // Asserted rather than expected, since the next lines follow both pointers.
    ASSERT_TRUE(item && item->GetEntry()->GetNodes());
    EXPECT_EQ(item->GetEntry()->m_third, QStringLiteral("see fruit"));
    EXPECT_EQ((*item->GetEntry()->GetNodes())[1], MakeCharNode(0x10, 1, 4, 0x20));
    auto* index = dynamic_cast<TCField_Index*>(loaded.FindByName(QStringLiteral("index")));
    ASSERT_TRUE(index);
    // The sample called SetOptions(true, 6, 3, false). The separator comes back as 9, a tab, and
    // the leader as 0x2026, an ellipsis, so these are character codes and not the arguments
    // themselves.
    EXPECT_EQ(index->GetSeparator(), 9);
    EXPECT_EQ(index->GetLeader(), 0x2026);
    EXPECT_EQ(index->GetPageFormat(), 3);
    EXPECT_FALSE(index->GroupsOn());
    auto* toc = dynamic_cast<TCField_Toc*>(loaded.FindByName(QStringLiteral("toc")));
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->GetLevelStyleId(2), 77);
    EXPECT_EQ(toc->GetLevelNumber(2), 2);
    EXPECT_EQ(toc->GetLevelsOrCaptionKind(), 3u);
    auto* list = dynamic_cast<TCField_List*>(loaded.FindByName(QStringLiteral("list")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_items, (std::vector<QString> {QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("\uAC00")}));
    EXPECT_EQ(list->GetIndexOfList(), 2);
    auto* ref = dynamic_cast<TCField_Ref*>(loaded.FindByName(QStringLiteral("ref")));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->GetSource(), 1);
    EXPECT_EQ(ref->GetTargetId(), 33);
    auto* seq = dynamic_cast<TCField_Sequence*>(loaded.FindByName(QStringLiteral("sequence")));
    ASSERT_TRUE(seq);
    EXPECT_EQ(seq->GetCaptionSettingId(), 4u);
    EXPECT_EQ(seq->GetSequenceIndex(), 2);
    auto* time = dynamic_cast<TCField_TimeDate*>(loaded.FindByName(QStringLiteral("timedate")));
    ASSERT_TRUE(time);
    // The sample set m_fixed to 1, which means the opposite of updating automatically.
    EXPECT_FALSE(time->IsAutoUpdate());
    EXPECT_EQ(time->m_format, 24u);
    auto* info = dynamic_cast<TCField_UserInfo*>(loaded.FindByName(QStringLiteral("userinfo")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetItem(), 12);
}

// Reads the elements of one stored field back through the element API.
std::vector<ElementPtr> Elements(const std::vector<uint8_t>& bytes, std::vector<std::pair<uint32_t, uint32_t>> shape)
{
    std::vector<ElementPtr> out;
    LoadWith(bytes, [&](fw::Archive& ar) {
        // The shape names tag and fixed size in stream order, because an element must know both
        // before it is read.
        for (auto [tag, size] : shape) {
            ElementPtr e = NewElement(tag, size);
            // Leaves the loop at the first element that does not fit. Callers therefore check the
            // number returned before they index into it.
            if (!TReadElement(ar, e.get()))
                return;
            out.push_back(std::move(e));
        }
    });
    return out;
}

// The reference field keeps its data as a binary parameter in the base record. The length at
// offset 8 counts 16 bytes, yet the tail reserves two bytes for each, 32 in all, as if it were
// UTF-16 text. The data fills the first half and zeros the second.
TEST(FieldRecords, BinaryParameterFillsTheFrontOfItsDoubledArea)
{
    TCField_Ref ref(nullptr, 0, 0, 0, -1);
    auto bytes = StoreWith([&](fw::Archive& ar) { ElementPtr e(GetNewElement()); ref.SerializeElement(ar, e.get()); });
    auto els = Elements(bytes, {{kFieldTag, 24}});
    ASSERT_EQ(els.size(), 1u);
    fw::RecordView fixed(els[0]->fixed, 24);
    EXPECT_EQ(fixed.U32(0), kFieldRefTag);
    EXPECT_EQ(fixed.U32(8), 16u);
    ASSERT_EQ(els[0]->tailSize, 32u);
    std::vector<uint8_t> area(els[0]->tail, els[0]->tail + 32);
    // The last of the four 32-bit values is the target, -1 here, so it sits at offset 12 as
    // 0xFFFFFFFF.
    EXPECT_EQ(fw::GetU32(area.data() + 12), 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<uint8_t>(area.begin() + 16, area.end()), std::vector<uint8_t>(16, 0));
}

// Lengths come first, each counting the terminator: "ab" gives 3 and "c" gives 2. Then follow the
// items as UTF-16, low byte first, each closed by a zero unit, which makes 4 + 6 + 4 = 14 bytes.
TEST(FieldRecords, ListTailHoldsLengthsPlusOneThenTerminatedItems)
{
    TCField_List list;
    list.AddItemsToList(QStringLiteral("ab|c"));
    auto bytes = StoreWith([&](fw::Archive& ar) { ElementPtr e(GetNewElement()); list.SerializeElement(ar, e.get()); });
    auto els = Elements(bytes, {{kFieldTag, 24}, {kFieldListTag, 8}});
    ASSERT_EQ(els.size(), 2u);
    std::vector<uint8_t> tail(els[1]->tail, els[1]->tail + els[1]->tailSize);
    EXPECT_EQ(tail, (std::vector<uint8_t> {3, 0, 2, 0, 'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0}));
}

// Frame id and picture path are stored together or not at all. The store looks the frame up in the
// document behind the archive, so a missing document has the same effect as a deleted frame.
TEST(FieldRecords, HyperlinkPictureIsWrittenOnlyWhileItsFrameExists)
{
    CZelDoc doc;
    auto* frame = new TCFrame;
    frame->m_id = 5;
    doc.GetBodyAnchoredFrames()->AddFrame(frame, 0);

    TCField_Hyper link(&doc);
    link.m_pictureFrameId = 5;
    link.m_picturePath = QStringLiteral("/pics/a.png");
    auto reload = [&](fw::Document* owner) {
        auto bytes = StoreWith([&](fw::Archive& ar) { link.Serialize(ar); }, owner);
        // Read back without a document, so an id that survives shows that loading does not look
        // for the frame.
        TCField_Hyper back;
        LoadWith(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
        return std::make_pair(back.m_pictureFrameId, back.m_picturePath);
    };
    EXPECT_EQ(reload(&doc), std::make_pair(5u, QStringLiteral("/pics/a.png")));
    EXPECT_EQ(reload(nullptr), std::make_pair(0u, QString()));
    link.m_pictureFrameId = 6; // deleted frame
    EXPECT_EQ(reload(&doc), std::make_pair(0u, QString()));
}

// A record with a kind tag the array does not know must not end the load. It becomes a plain field
// that reports kFieldTag and keeps id, name and result.
TEST(FieldRecords, UnknownKindTagLoadsAsPlainFieldKeepingItsData)
{
    TCField f;
    f.SetId(4);
    f.SetName(QStringLiteral("odd"));
    f.SetResultText(QStringLiteral("res"));
    auto bytes = StoreWith([&](fw::Archive& ar) { f.Serialize(ar); });
    // Rewrite the kind tag of the stored base record.
    auto els = Elements(bytes, {{kFieldTag, 24}});
    ASSERT_EQ(els.size(), 1u);
    // The kind tag is the first value of the fixed part; the element's own tag stays kFieldTag, so
    // it still reads as a base record.
    fw::PutU32(els[0]->fixed, 0x110103FF);
    // The array is written by hand with a count of 1 and no entry before the field, which
    // therefore lands in slot 0.
    auto withCount = StoreWith([&](fw::Archive& ar) {
        fw::RecordBuffer count(4);
        count.U32(0, 1);
        WriteFieldElement(ar, kFieldArrayTag, count.bytes(), {});
        TWriteElement(ar, els[0].get());
    });
    TCFieldArray array;
    LoadArray(array, withCount);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array.GetAt(0)->GetKindTag(), kFieldTag);
    EXPECT_EQ(array.GetAt(0)->GetId(), 4u);
    EXPECT_EQ(array.GetAt(0)->GetName(), QStringLiteral("odd"));
    EXPECT_EQ(array.GetAt(0)->GetResultText(), QStringLiteral("res"));
}

// Loading an entry merges into the object instead of resetting it: stored texts replace members,
// empty ones leave them alone, and an existing node array is refilled in place.
TEST(FieldRecords, IndexEntryReadsIntoWhatItHolds)
{
    TCIndex stored;
    stored.m_first = QStringLiteral("main");
    stored.SetNodes(std::make_unique<TCCharNodeArray>(10));
    stored.GetNodes()->Add(MakeCharNode('x', 0, 0));
    auto bytes = StoreWith([&](fw::Archive& ar) { stored.Serialize(ar); });

    TCIndex target;
    target.m_second = QStringLiteral("kept");
    target.SetNodes(std::make_unique<TCCharNodeArray>(10));
    // The pointer is remembered to prove that the load keeps this very array and does not put a
    // new one in its place.
    TCCharNodeArray* existing = target.GetNodes();
    LoadWith(bytes, [&](fw::Archive& ar) { target.Serialize(ar); });
    EXPECT_EQ(target.m_first, QStringLiteral("main"));
    EXPECT_EQ(target.m_second, QStringLiteral("kept")); // an empty stored text leaves the member
    EXPECT_EQ(target.GetNodes(), existing);
    EXPECT_EQ(existing->GetSize(), 1);

    // An entry without texts or nodes is still written, as a fixed part of 8 bytes with no tail.
    TCIndex empty;
    auto els = Elements(StoreWith([&](fw::Archive& ar) { empty.Serialize(ar); }), {{TCIndex::kTag, 8}});
    ASSERT_EQ(els.size(), 1u);
    EXPECT_EQ(els[0]->tailSize, 0u);
}

// ---- damaged records

// Writes an array of the given base records, each followed by its own elements.
struct RawElement {
    // Nothing ties the three members together, which lets a case pair a fixed part with a tail
    // that does not fit it.
    uint32_t tag;
    std::vector<uint8_t> fixed;
    std::vector<uint8_t> tail;
};

// Fixed part of a base record. The last three arguments are lengths in the record and not texts;
// the matching tail, or a wrong one, is supplied separately. Parameter and result lengths take 32
// bits, the name length 16.
std::vector<uint8_t> Base(uint32_t kind, uint32_t id, uint32_t param, uint32_t result, uint16_t name)
{
    fw::RecordBuffer b(24);
    b.U32(0, kind);
    b.U32(4, id);
    b.U32(8, param);
    b.U32(12, result);
    b.U16(16, name);
    return b.bytes();
}

// The count is written as given and never compared with the elements, so a stream can announce
// more fields than it holds.
std::vector<uint8_t> Stream(uint32_t count, const std::vector<RawElement>& elements)
{
    return StoreWith([&](fw::Archive& ar) {
        fw::RecordBuffer c(4);
        c.U32(0, count);
        WriteFieldElement(ar, kFieldArrayTag, c.bytes(), {});
        for (const RawElement& e : elements)
            WriteFieldElement(ar, e.tag, e.fixed, e.tail);
    });
}

// Lays 32-bit words out low byte first, so {1, 0} gives the bytes 1, 0, 0, 0, 0, 0, 0, 0.
std::vector<uint8_t> Fixed(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(w >> (8 * i)));
    return b;
}

// Each case breaks one rule of the format and must end in a user exception with exactly one
// message. Fields read before the damage stay in the array, which the kept count checks.
TEST(FieldRecords, DamagedRecordsFailWithTheirMessage)
{
    // A base record with id 0 and no texts, taking slot 0 as in a stored array. It is intact, so
    // most cases keep 1 field.
    RawElement placeholder {kFieldTag, Base(kFieldTag, 0, 0, 0, 0), {}};
    // An example of the arithmetic: result length 3 and name length 1 make 4 units, so 8 bytes are
    // due and a tail of 6 fails with 9670. A list item length of 0 fails as well, because stored
    // lengths include the terminator.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int message;
        int kept; // fields read before the failure
    } cases[] = {
        {"count beyond the stream", Stream(100000000, {placeholder}), 9671, 0},
        {"no array element", {}, 9671, 0},
        {"base tail shorter than its lengths", Stream(2, {placeholder, {kFieldTag, Base(kFieldTag, 1, 0, 3, 1), std::vector<uint8_t>(6)}}), 9670, 1},
        {"base tail longer than its lengths", Stream(2, {placeholder, {kFieldTag, Base(kFieldTag, 1, 0, 0, 0), std::vector<uint8_t>(2)}}), 9670, 1},
        {"huge parameter length", Stream(2, {placeholder, {kFieldTag, Base(kFieldTag, 1, 0xFFFFFFFF, 0, 0), {}}}), 9670, 1},
        {"count larger than the fields", Stream(3, {placeholder, placeholder}), 9670, 2},
        {"kind record missing", Stream(2, {placeholder, {kFieldTag, Base(kFieldTimeDateTag, 1, 0, 0, 0), {}}}), 9686, 1},
        {"time record with a tail", Stream(2, {placeholder, {kFieldTag, Base(kFieldTimeDateTag, 1, 0, 0, 0), {}}, {kFieldTimeDateTag, Fixed({0, 1}), {1, 0}}}), 9686, 1},
        {"list count beyond its tail", Stream(2, {placeholder, {kFieldTag, Base(kFieldListTag, 1, 0, 0, 0), {}}, {kFieldListTag, Fixed({0x40000000, 0}), {2, 0}}}), 9691, 1},
        {"list item length zero", Stream(2, {placeholder, {kFieldTag, Base(kFieldListTag, 1, 0, 0, 0), {}}, {kFieldListTag, Fixed({1, 0}), {0, 0}}}), 9691, 1},
        {"list lengths past the tail", Stream(2, {placeholder, {kFieldTag, Base(kFieldListTag, 1, 0, 0, 0), {}}, {kFieldListTag, Fixed({1, 0}), {9, 0, 'a', 0}}}), 9691, 1},
        {"hyperlink texts past the tail", Stream(2, {placeholder, {kFieldTag, Base(kFieldHyperTag, 1, 0, 0, 0), {}}, {kFieldHyperTag, Fixed({1, 0x00010000, 0, 0}), {}}}), 9689, 1},
        {"button caption length past the tail", Stream(2, {placeholder, {kFieldTag, Base(kFieldButtonTag, 1, 0, 0, 0), {}}, {kFieldButtonTag, Fixed({0x80000000}), {'a', 0}}}), 9687, 1},
        {"entry texts past the tail", Stream(2, {placeholder, {kFieldTag, Base(kFieldIndexItemTag, 1, 0, 0, 0), {}}, {TCIndex::kTag, Fixed({5, 0}), {}}}), 9619, 1},
        {"entry node text missing", Stream(2, {placeholder, {kFieldTag, Base(kFieldIndexItemTag, 1, 0, 0, 0), {}}, {TCIndex::kTag, Fixed({0, 1}), {}}}), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log and array for each case, so neither messages nor fields carry over to the next
        // one.
        MessageLog log;
        TCFieldArray array;
        EXPECT_THROW(LoadArray(array, c.bytes), fw::UserException);
        int kept = 0;
        // Counts filled slots instead of using the size, since the array may have slots whose
        // field was never read.
        for (int i = 0; i < array.GetSize(); ++i)
            kept += array.GetAt(i) != nullptr;
        EXPECT_EQ(kept, c.kept);
        ASSERT_EQ(log.Ids().size(), 1u);
        // A 0 in the table leaves the id open; that case still has to show one message.
        if (c.message) {
            EXPECT_EQ(log.Ids()[0], c.message);
        }
    }
}

// Cuts a complete stream of all kinds at many places. Each shortened load has to end in a user
// exception, whether the cut falls in a header, a fixed part or a tail.
TEST(FieldRecords, TruncatedStreamFailsAtEveryCut)
{
    TCFieldArray array(nullptr);
    for (const KindCase& c : KindCases()) {
        std::unique_ptr<TCField> f = c.make();
        Common(*f, c.name);
        array.AddField(f);
    }
    std::vector<uint8_t> bytes = StoreArray(array);
    MessageLog log;
    // Starts with the empty stream and stops before the full length, which would load. A step of 7
    // keeps the run short and, being odd, moves the cut through all positions within a 4-byte
    // value.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        TCFieldArray loaded;
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
        EXPECT_THROW(LoadArray(loaded, part), fw::UserException) << cut;
    }
}

} // namespace

namespace {

// The caption goes into the archive directly, without an element around it: one byte, then m_first
// and m_second as 32-bit values, low byte first, 9 bytes in all. The -1 becomes four 0xFF bytes
// and must come back signed.
TEST(FieldRecords, CaptionArchiveFormIsTheByteThenTwoInts)
{
    TCCaption c;
    c.m_first = 2;
    c.m_second = -1;
    auto bytes = StoreWith([&](fw::Archive& ar) { c.Serialize(ar); });
    EXPECT_EQ(bytes, (std::vector<uint8_t> {8, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    TCCaption back;
    LoadWith(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_second, -1);
    // The 9 bytes are used up by the other values, so 200 does not come from the stream.
    EXPECT_EQ(back.m_unstored, 200);
}

} // namespace
