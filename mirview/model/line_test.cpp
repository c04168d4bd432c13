/*
 * Checks a line's stored bytes, flag codes, node lookup, load fixups and copying. Most tests build
 * a line with MakeLine, pass it through Store and Load, and compare fields or whole byte streams.
 * Model hooks replace messages, field lookup and the font question, and Shown collects the error
 * and message numbers in static lists that each call of Hooks empties.
 */
#include "model/line.h"

#include <vector>

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "outside/docstore/docstore.h"

namespace {

// Takes the line by plain reference because storing clears its spell-check mark. The archive is
// closed before the bytes are taken.
std::vector<uint8_t> Store(TCLine& line)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    line.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

// Without a document the nodes come back exactly as stored, since the fixups need one. Exceptions
// pass through to the test.
void Load(TCLine& line, std::vector<uint8_t> bytes, fw::Document* doc = nullptr)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    line.Serialize(ar);
}

// Records what the model shows, so tests can see error codes and messages.
struct Shown {
    // Static, so the hook lambdas can reach the lists without capturing anything.
    static inline std::vector<int> errors;
    static inline std::vector<int> messages;
    // Only builds the hooks; they take effect once a ScopedModelHooks holds them. Messages of
    // several loads in one test add up, because the lists are emptied here alone.
    static TCModelHooks Hooks()
    {
        errors.clear();
        messages.clear();
        TCModelHooks h;
        h.showErrorCode = [](int code) { errors.push_back(code); };
        h.showMessage = [](int id, int, unsigned) { messages.push_back(id); };
        return h;
    }
};

// The first element of a stream, read back through the storage library.
std::vector<uint8_t> FirstRecord(const std::vector<uint8_t>& bytes, uint32_t tag, uint32_t size)
{
    fw::MemFile file(bytes);
    fw::Archive ar(&file, fw::Archive::Load);
    ElementPtr e = NewElement(tag, size);
    // An unreadable element gives an empty vector, so tests assert the size before they index into
    // it.
    if (!TReadElement(ar, e.get()))
        return {};
    return std::vector<uint8_t>(e->fixed, e->fixed + e->fixedSize);
}

// The line has no owner, and an empty node list leaves it without a node array, which is not the
// same as an empty array.
std::unique_ptr<TCLine> MakeLine(std::initializer_list<TCCharNode> nodes)
{
    auto made = std::make_unique<TCLine>();
    TCLine& line = *made;
    line.SetY(1440);
    line.SetAscent(200);
    // A negative descent shows that the sign survives the trip through an unsigned 32-bit field.
    line.SetDescent(-5);
    // Byte 2 is 0x5F and byte 3 is 0x2E, so the commit, relayout and spell-check marks are all
    // set. Tests that need other marks must set the word again.
    line.SetFlagWord(0x2E5FC3D7);
    line.SetParaAttIndex(3);
    line.SetStyleNumber(4);
    line.SetNoteNumber(5);
    line.SetNumberingValue(6);
    line.SetBulletNumber(7);
    // Uses both bytes, so that the loss of the high one shows after loading.
    line.SetLayoutValue(0x1234);
    if (nodes.size()) {
        for (const TCCharNode& n : nodes)
            line.EnsureNodes()->Add(n);
    }
    return made;
}

TEST(Line, RecordLayoutAndByteExactRoundTrip)
{
    auto made = MakeLine({{0, 0, 1, 'a'}, {3, 0, 2, 99}, {0, 0, 0, 10}});
    TCLine& line = *made;
    std::vector<uint8_t> first = Store(line);
    std::vector<uint8_t> record = FirstRecord(first, kLineTag, 28);
    ASSERT_EQ(record.size(), 28u);
    fw::RecordView rec(record);
    EXPECT_EQ(rec.I32(0), 1440);
    EXPECT_EQ(rec.I32(8), -5);
    // Byte 2 goes from 0x5F to 0x5B and byte 3 from 0x2E to 0x2A; the other bits must stay.
    EXPECT_EQ(rec.U32(12), 0x2A5BC3D7u) << "commit and spell-check marks not stored";
    EXPECT_EQ(rec.U16(16), 3);
    EXPECT_EQ(rec.U16(26), 7);
    EXPECT_EQ(rec.U8(24), 1);
    EXPECT_EQ(rec.U8(25), 0x34);
    EXPECT_EQ(line.GetFlagByte(2) & 0x04, 0x04) << "the commit mark is put back after storing";
    EXPECT_FALSE(line.IsSpellChecked());

    TCLine back;
    Load(back, first);
    EXPECT_EQ(back.GetY(), 1440);
    EXPECT_EQ(back.GetAscent(), 200);
    EXPECT_EQ(back.GetDescent(), -5);
    EXPECT_EQ(back.GetFlagWord(), 0x2A5BC3D7u);
    EXPECT_EQ(back.GetStyleNumber(), 4);
    EXPECT_EQ(back.GetNoteNumber(), 5);
    EXPECT_EQ(back.GetNumberingValue(), 6);
    EXPECT_EQ(back.GetLayoutValue(), 0x34) << "only the low byte is stored";
    ASSERT_EQ(back.GetCharCount(), 3);
    EXPECT_EQ(*back.GetCharNode(1), (TCCharNode {3, 0, 2, 99}));
    // The second store matches because what storing drops, the two marks and the high layout byte,
    // was already gone from the first bytes.
    EXPECT_EQ(Store(back), first);
    EXPECT_EQ(line.GetStoredSize(), 76 + 24);
}

TEST(Line, WithoutNodesStoresNoArray)
{
    std::vector<uint8_t> bytes = Store(*MakeLine({}));
    std::vector<uint8_t> record = FirstRecord(bytes, kLineTag, 28);
    ASSERT_EQ(record.size(), 28u);
    // Byte 24 is 0, so the reader does not look for an array after the record.
    EXPECT_EQ(record[24], 0);
    TCLine back;
    Load(back, bytes);
    EXPECT_EQ(back.GetNodes(), nullptr);
    EXPECT_EQ(back.GetCharCount(), 0);
    EXPECT_EQ(back.GetCharNode(0), nullptr);
    EXPECT_EQ(back.GetFirstNode(), nullptr);
    EXPECT_EQ(back.GetStoredSize(), 52);
}

TEST(Line, NodeAccess)
{
    // Kinds 1 and 4 are passed over as text, while kinds 0 and 5 count. The 'q' node carries a
    // flag, so it is the first text node but not the first plain character; that is 'z'.
    auto made = MakeLine({{1, 1, 0, 4}, {0, 1, 0, 'q'}, {4, 0x24, 0, 8}, {5, 0, 0, 0x00420043}, {0, 0, 0, 'z'}});
    TCLine& line = *made;
    EXPECT_EQ(line.GetCharNode(5), nullptr) << "the node at the count";
    EXPECT_EQ(line.GetCharNode(4)->value, uint32_t('z'));
    EXPECT_EQ(line.GetFirstTextNode()->value, uint32_t('q'));
    EXPECT_EQ(line.GetSecondTextNode()->kind, 5);
    EXPECT_EQ(line.GetFirstPlainChar()->value, uint32_t('z'));
    EXPECT_EQ(line.GetLastNode()->value, uint32_t('z'));
    // Node 3 is of kind 5 with value 0x00420043, and the character reported for it is the high
    // half, 0x42.
    EXPECT_EQ(line.GetCharBefore(4), 0x42);

    auto marks = MakeLine({{1, 1, 0, 4}, {2, 1, 0, 1}});
    EXPECT_EQ(marks->GetFirstTextNode(), marks->GetFirstNode()) << "no text: the first node";
    EXPECT_EQ(marks->GetSecondTextNode(), nullptr);
}

TEST(Line, FlagCodes)
{
    struct Case {
        int code, value;
        uint32_t word;
    } cases[] = {
        {1, 1, 0x01}, {2, 1, 0x02}, {3, 1, 0x04}, {4, 1, 0x08}, {5, 1, 0x10}, {5, 3, 0x30}, {6, 1, 0x40}, {6, 2, 0x80},
        {7, 0xAB, 0xAB00}, {8, 1, 0x010000}, {9, 1, 0x020000}, {10, 1, 0x040000}, {11, 1, 0x080000},
        {12, 1, 0x01000000}, {13, 1, 0x02000000},
    };
    // Each case starts from an all-zero word, so the exact comparison also catches a stray bit.
    // Setting the flag back to 0 must empty the word again.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        TCLine line;
        line.SetLineFlag(c.code, c.value);
        EXPECT_EQ(line.GetFlagWord(), c.word);
        EXPECT_EQ(line.GetLineFlag(c.code), c.value);
        line.SetLineFlag(c.code, 0);
        EXPECT_EQ(line.GetFlagWord(), 0u);
    }
    TCLine line;
    line.SetFlagWord(0x40);
    // Bit 0x04 joins the 0x40 already there, and the whole byte comes back.
    EXPECT_EQ(line.SetLineFlag(3, 1), 0x44) << "returns the new flag byte";
}

TEST(Line, UnknownFlagCodesAreInternalErrors)
{
    ScopedModelHooks hooks(Shown::Hooks());
    TCLine line;
    // With every bit set, a refused write that still touched the word would show. Codes 14 and 0
    // lie just outside the valid 1 to 13.
    line.SetFlagWord(0xFFFFFFFF);
    EXPECT_EQ(line.GetLineFlag(14), 0);
    EXPECT_EQ(line.SetLineFlag(0, 1), 0);
    EXPECT_EQ(line.GetFlagWord(), 0xFFFFFFFFu);
    EXPECT_EQ(Shown::errors, (std::vector<int> {333, 334}));
}

TEST(Line, OldSpecialCodesOnLoad)
{
    // Kind 5 with flags 4 keeps an older special code in the high half of its value.
    auto old = [](uint16_t code) { return TCCharNode {5, 4, 9, uint32_t(code) << 16}; };
    // Attribute 9 on each node shows that conversion keeps it. 0xC2FF has trail 94 in a row of 38,
    // 0xAFA1 has a lead byte below the first row, and the last node has flags 2, so it is not an
    // old code.
    auto line = MakeLine({old(0xB0A1), old(0xB0A2), old(0xC2FF), old(0xAFA1), old(0xC1E8), old(0xC2C6),
        TCCharNode {5, 2, 9, 0x00410000}});
    CZelDoc doc;
    TCLine back;
    Load(back, Store(*line), &doc);
    ASSERT_EQ(back.GetCharCount(), 7);
    EXPECT_EQ(*back.GetCharNode(0), (TCCharNode {7, 1, 9, 0x01013E00}));
    EXPECT_EQ(*back.GetCharNode(1), (TCCharNode {7, 1, 9, 0x01013E01}));
    EXPECT_EQ(*back.GetCharNode(2), (TCCharNode {0, 0, 9, 0xA4D4})) << "trail byte past the row";
    EXPECT_EQ(*back.GetCharNode(3), (TCCharNode {0, 0, 9, 0xA4D4})) << "lead byte outside the table";
    EXPECT_EQ(back.GetCharNode(4)->kind, 0) << "a plain entry";
    EXPECT_LT(back.GetCharNode(4)->value, 0x10000u);
    EXPECT_EQ(back.GetCharNode(5)->kind, 0);
    // 0xC2C6 has trail 37 and is entry 1729, which gives 0x800044C1: a plain node despite its high
    // bit.
    EXPECT_EQ(back.GetCharNode(5)->value >> 16, 0x8000u);
    EXPECT_EQ(*back.GetCharNode(6), (TCCharNode {5, 2, 9, 0x00410000})) << "other kind-5 nodes stay";

    uint32_t r = 0;
    EXPECT_TRUE(ConvertOldSpecialCode(0xC2C6, r));
    EXPECT_FALSE(ConvertOldSpecialCode(0xC2C7, r)) << "row 0xC2 has 38 entries";
    // 0xED - 0xA1 is 76, the last index of a row of 77; one more falls outside.
    EXPECT_TRUE(ConvertOldSpecialCode(0xC1ED, r));
    EXPECT_FALSE(ConvertOldSpecialCode(0xC1EE, r)) << "row 0xC1 has 77 entries";
}

TEST(Line, LoadFixesNodesOfTheDocument)
{
    TCModelHooks hooks = Shown::Hooks();
    // Only field 5 exists here, so the reference to field 6 must become 0 while its flags stay 2.
    hooks.fieldLoadFlags = [](fw::Document*, uint32_t id) { return id == 5 ? 0x80 : -1; };
    hooks.specialFontAvailable = [](int) { return 0; };
    ScopedModelHooks scoped(hooks);
    // The notice marks last for the whole process, so a test run earlier could already have used
    // them up.
    TCLine::ResetSpecialFontNotices();

    // Two kind-8 nodes must lead to one notice. Of the kind-9 nodes only the one with a flag asks
    // for its font.
    auto line = MakeLine({{0, 0, 0, 0x80000041}, {4, 1, 0, 5}, {4, 2, 0, 6}, {8, 0, 0, 'a'}, {8, 0, 0, 'b'},
        {9, 0, 0, 'c'}, {9, 1, 0, 'd'}});
    std::vector<uint8_t> bytes = Store(*line);

    TCLine plain;
    Load(plain, bytes);
    EXPECT_EQ(plain.GetCharNode(0)->value, 0x80000041u) << "without a document nothing is fixed";
    EXPECT_TRUE(Shown::messages.empty());

    CZelDoc doc;
    TCLine back;
    Load(back, bytes, &doc);
    EXPECT_EQ(back.GetCharNode(0)->value, 0x41u) << "the spell-check mark is cleared";
    EXPECT_EQ(*back.GetCharNode(1), (TCCharNode {4, 0x81, 0, 5}));
    EXPECT_EQ(*back.GetCharNode(2), (TCCharNode {4, 2, 0, 0})) << "a missing field becomes field 0";
    EXPECT_EQ(Shown::messages, (std::vector<int> {21519, 21520})) << "each font notice once";
    Load(back, bytes, &doc);
    EXPECT_EQ(Shown::messages.size(), 2u) << "once per run";

    // The same document and bytes as before, so the clip mark alone keeps the fixups away.
    doc.m_clipLoading = true;
    Load(back, bytes, &doc);
    EXPECT_EQ(back.GetCharNode(0)->value, 0x80000041u) << "clips keep their nodes as they are";
}

TEST(Line, DamagedRecordEndsTheRead)
{
    ScopedModelHooks hooks(Shown::Hooks());
    std::vector<uint8_t> good = Store(*MakeLine({{0, 0, 0, 'a'}}));

    TCLine a;
    // Twenty bytes cannot hold the 28-byte fixed part, so the line record itself fails.
    EXPECT_THROW(Load(a, std::vector<uint8_t>(good.begin(), good.begin() + 20)), fw::UserException);
    EXPECT_EQ(Shown::messages, (std::vector<int> {9624}));

    // The line record is whole but its node array is cut short.
    TCLine b;
    EXPECT_THROW(Load(b, std::vector<uint8_t>(good.begin(), good.end() - 1)), fw::UserException);
    // The second number comes from reading the node array, not from the line, and the first is
    // still listed from the load above.
    EXPECT_EQ(Shown::messages, (std::vector<int> {9624, 9039}));
}

TEST(Line, CopyConstructor)
{
    auto made = MakeLine({{0, 0, 0, 'a'}});
    TCLine& line = *made;
    line.XPositions() = {0, 100};
    line.SourceLinks().push_back({});
    // Replaces the word from MakeLine, whose relayout mark would keep the positions from being
    // copied.
    line.SetFlagWord(0x00040000); // committed
    TCLine copy(line);
    EXPECT_EQ(copy.GetFlagWord(), line.GetFlagWord());
    EXPECT_EQ(copy.GetY(), 1440);
    EXPECT_EQ(copy.GetBulletNumber(), 7);
    EXPECT_EQ(copy.XPositions().size(), 2u);
    EXPECT_EQ(copy.GetNodes(), nullptr);
    EXPECT_TRUE(copy.SourceLinks().empty());

    // Byte 2 is now 0x05: the commit mark alone does not let the positions through.
    line.SetFlagWord(0x00050000); // committed but waiting for relayout
    TCLine stale(line);
    EXPECT_TRUE(stale.XPositions().empty());
}

} // namespace
