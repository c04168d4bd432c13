/*
 * Checks character nodes, their array, position keys and code page conversion against small tables
 * of expected results. Nodes are made by Node and Fill, go to bytes through Store and come back
 * through Load, so a stored element can be compared byte for byte or damaged on purpose. What the
 * model would supply, such as attribute records, bookmarks and footnote ranges, comes from
 * FakeAtts or from TCModelHooks lambdas put in place by a ScopedModelHooks. That scope has to be
 * opened before the call under test and stay open during it.
 */
#include "editing/charnode.h"

#include <vector>

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/modelhooks.h"

namespace {

// The struct holds attr before value, so the braces reorder the arguments; attr comes last here so
// that tests without attributes can leave it out.
TCCharNode Node(uint8_t kind, uint8_t flags, uint32_t value, uint16_t attr = 0) { return {kind, flags, attr, value}; }

void Fill(TCCharNodeArray& a, const std::vector<TCCharNode>& nodes)
{
    // Add appends, so the array is emptied first and a second Fill of the same array starts again
    // at index 0.
    a.SetSize(0);
    for (const TCCharNode& n : nodes)
        a.Add(n);
}

std::vector<uint8_t> Store(TCCharNodeArray& a)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    a.Serialize(ar);
    // The archive is closed before the bytes are taken, so that they form the finished element.
    ar.Close();
    return file.Bytes();
}

// The archive carries doc to Serialize, where the bookmark check and the old code conversion
// depend on it; with the default null the nodes arrive as stored.
void Load(TCCharNodeArray& a, std::vector<uint8_t> bytes, fw::Document* doc = nullptr)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    a.Serialize(ar);
}

// An attribute table of records given by mark byte, position mode and charset.
class FakeAtts : public TCTextAttSource {
public:
    std::vector<std::array<uint8_t, 40>> records;
    QString face;
    // Returns the index to use as a node's attr. Byte 11 takes the position mode, bytes 24 and 25
    // the style with its low byte first, byte 26 the mark and byte 39 the charset; style 7 is
    // written as 7, 0. The other bytes stay zero.
    int Add(uint8_t mark, uint8_t positionMode = 0, uint8_t charset = 1, uint16_t style = 0)
    {
        std::array<uint8_t, 40> r {};
        r[26] = mark;
        r[11] = positionMode;
        r[39] = charset;
        r[24] = uint8_t(style);
        r[25] = uint8_t(style >> 8);
        records.push_back(r);
        return int(records.size()) - 1;
    }
    const uint8_t* GetTextAttRecord(uint16_t index) const override
    {
        if (records.empty())
            return nullptr;
        // An index past the table falls back to entry 0. The pointer leads into records, so it
        // holds only until the next Add, which may move the storage.
        return records[index < records.size() ? index : 0].data();
    }
    QString GetHangulFaceName(uint16_t) const override { return face; }
};

// Kind 4 is decided by its flags: 0x04 alone makes it text, 0x20 makes it an object even when 0x04
// is set too (0x24), and 0x01 alone makes it neither.
TEST(CharNode, TextAndObjectKinds)
{
    struct Case {
        uint8_t kind, flags;
        bool text, object;
    } cases[] = {
        {0, 0, true, false}, {5, 4, true, false}, {7, 1, true, false}, {8, 0, true, false}, {9, 0, true, false},
        {4, 0x04, true, false}, {4, 0x24, false, true}, {4, 0x20, false, true}, {4, 0x01, false, false},
        {3, 0, false, true}, {1, 1, false, false}, {2, 1, false, false}, {6, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " flags " << int(c.flags));
        TCCharNode n = Node(c.kind, c.flags, 0x12340041);
        EXPECT_EQ(n.IsText(), c.text);
        EXPECT_EQ(n.IsObject(), c.object);
    }
    // The half that carries the code depends on the kind: 0x12340041 reads as 0x41, its low half,
    // for kind 4 and as 0x1234, its high half, for kind 5.
    EXPECT_EQ(Node(4, 0x04, 0x12340041).TextCode(), 0x41);
    EXPECT_EQ(Node(5, 0, 0x12340041).TextCode(), 0x1234);
}

// With spacesOnly set, a full stop does not break but a space, code 10 and objects do; without it
// a tab breaks as well. The kind 5 row has its space in the low half, which is not the half
// TextCode reads for that kind, and it does not break.
TEST(CharNode, WordBreaks)
{
    struct Case {
        TCCharNode node;
        bool spacesOnly, breaks;
    } cases[] = {
        {Node(0, 0, ' '), true, true}, {Node(0, 0, 10), true, true}, {Node(0, 0, '.'), true, false},
        {Node(0, 0, 'a'), false, false}, {Node(0, 0, 9), false, true}, {Node(4, 0x04, ' '), true, true},
        {Node(4, 0x24, 'a'), true, true}, {Node(5, 0, ' '), true, false}, {Node(8, 0, ' '), false, false},
        {Node(9, 0, 'a'), true, true}, {Node(3, 0, 7), true, true}, {Node(1, 1, 0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.node.kind) << " code " << c.node.value);
        EXPECT_EQ(TCCharNode::IsWordBreak(&c.node, c.spacesOnly), c.breaks);
    }
}

TEST(CharNode, SpellMarkOnlyOnMarkableCharacters)
{
    struct Case {
        TCCharNode node;
        bool takes;
    } cases[] = {
        {Node(0, 0, 'a'), true}, {Node(0, 0, 0xAC00), true}, {Node(0, 0, 0x3131), true}, {Node(0, 0, ' '), true},
        {Node(0, 0, '5'), false}, {Node(0, 0, 0x4E00), false}, {Node(7, 1, 'a'), false}, {Node(4, 0x04, 'a'), false},
    };
    // Each case is copied because the loop changes its node. The mark is bit 27 of the value, so
    // 'a' goes from 0x61 to 0x08000061 and back; a node that refuses the mark must keep its value
    // through both calls.
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.node.kind) << " code " << c.node.value);
        uint32_t before = c.node.value;
        c.node.SetSpellMark(true);
        EXPECT_EQ(c.node.HasSpellMark(), c.takes);
        EXPECT_EQ(c.node.value, c.takes ? (before | (1u << 27)) : before);
        c.node.SetSpellMark(false);
        EXPECT_EQ(c.node.value, before);
    }
}

TEST(CharNode, AttributeTests)
{
    FakeAtts atts;
    int plain = atts.Add(0);
    int head = atts.Add(0x01 | 0x04);
    int cont = atts.Add(0x02 | 0x08);
    // Has a mark bit but position mode 0x20, so it must count neither as marked plain nor as
    // marked inline.
    int floating = atts.Add(0x02, 0x20);
    int arabic = atts.Add(0, 0, 178, 7);

    auto n = [](int attr, uint32_t code = 'a') { return TCCharNode {0, 0, uint16_t(attr), code}; };
    EXPECT_FALSE(n(plain).IsMarked(&atts));
    EXPECT_TRUE(n(head).IsMarkHead(&atts));
    EXPECT_FALSE(n(head).IsMarkContinuation(&atts));
    EXPECT_TRUE(n(cont).IsMarkContinuation(&atts));
    EXPECT_TRUE(n(cont).HasMarkBit3(&atts));
    EXPECT_TRUE(n(cont).IsMarkedPlain(&atts));
    EXPECT_TRUE(n(head).IsMarkedInline(&atts));
    EXPECT_FALSE(n(floating).IsMarkedPlain(&atts));
    EXPECT_FALSE(n(floating).IsMarkedInline(&atts));
    // An index past the table reads entry 0.
    EXPECT_FALSE(n(99).IsMarked(&atts));
    EXPECT_EQ(n(arabic).GetStyleIndex(&atts), 7);

    // Direction comes from the code itself (0x05D0 is a Hebrew letter) or from an attribute with
    // charset 178, the Arabic one. A tab stays left to right even with that charset, and a null
    // source leaves just the code to decide.
    EXPECT_TRUE(n(plain, 0x05D0).IsRightToLeft(&atts));
    EXPECT_TRUE(n(arabic, 'x').IsRightToLeft(&atts));
    EXPECT_FALSE(n(arabic, 9).IsRightToLeft(&atts));
    EXPECT_FALSE(n(plain, 'x').IsRightToLeft(&atts));
    EXPECT_FALSE(n(plain, 'x').IsRightToLeft(nullptr));
}

TEST(CharNodeArray, GrowthRule)
{
    TCCharNodeArray a(10);
    a.SetSize(3);
    EXPECT_EQ(a.GetCapacity(), 3); // first allocation takes exactly the size
    a[2] = Node(0, 0, 'z');
    // The full block of 3 grows by the step of 10 to 13, which covers the 4 asked for.
    a.SetSize(4);
    EXPECT_EQ(a.GetCapacity(), 13);
    EXPECT_EQ(a[2], Node(0, 0, 'z'));
    EXPECT_EQ(a[3], TCCharNode {});
    // Shrinking to a size above 0 keeps the block, so the old 'z' could reappear at index 2 if
    // growing again did not clear it.
    a.SetSize(2);
    a.SetSize(4);
    EXPECT_EQ(a[2], TCCharNode {}) << "growing within capacity zero-fills";
    // One step would give 13 + 10 = 23, too few for 40, so the request itself sets the capacity.
    a.SetSize(40);
    EXPECT_EQ(a.GetCapacity(), 40) << "at least up to the requested size";
    a.SetSize(0);
    EXPECT_EQ(a.GetCapacity(), 0);

    TCCharNodeArray framework(0);
    framework.SetSize(64);
    // With step 0 the growth is 64 / 8 = 8 nodes, which gives 72.
    framework.SetSize(65);
    EXPECT_EQ(framework.GetCapacity(), 72) << "count / 8 when no step is set";
    // The second argument replaces the step. The block of 72 stays, and since 72 + 100 = 172 is
    // below 200, the next call allocates 200.
    framework.SetSize(8, 100);
    framework.SetSize(200);
    EXPECT_EQ(framework.GetCapacity(), 200);
    EXPECT_EQ(framework.GetGrowBy(), 100);
}

TEST(CharNodeArray, NeighbourCodesAndSearch)
{
    TCCharNodeArray a;
    Fill(a, {Node(0, 0, 'a'), Node(5, 2, 0x00410042), Node(3, 0, 77), Node(0, 0, 'b'), Node(1, 1, 3)});
    EXPECT_EQ(a.GetCharAfter(0), 0x41) << "kind 5 gives its high half";
    EXPECT_EQ(a.GetCharAfter(1), 0);
    EXPECT_EQ(a.GetCharAfter(4), 0);
    // An index outside the array, or a neighbour that is not text, gives 0; index 6 lies past the
    // 5 nodes, so nothing before it is read either.
    EXPECT_EQ(a.GetCharBefore(1), 'a');
    EXPECT_EQ(a.GetCharBefore(0), 0);
    EXPECT_EQ(a.GetCharBefore(6), 0);

    EXPECT_EQ(a.FindNode(0, 5, 3, 0), 2);
    EXPECT_EQ(a.FindNode(3, 5, 3, 0), -1);
    EXPECT_EQ(a.FindNode(0, 6, 3, 0), -1) << "a range past the count finds nothing";
    EXPECT_EQ(a.FindNode(6, 6, 3, 0), -1);

    TCCharNodeArray run;
    Fill(run, {Node(0, 0, 'x'), Node(3, 0, 1), Node(0, 0, 'y'), Node(0, 0, ' '), Node(0, 0, 'z')});
    EXPECT_TRUE(run.IsRunBoundary(0));
    EXPECT_FALSE(run.IsRunBoundary(1)) << "the node itself is not looked at";
    // Index 2 holds 'y', followed by the space at index 3; index 1 is an object between 'x' and
    // 'y' and still is no boundary.
    EXPECT_TRUE(run.IsRunBoundary(2)) << "a space neighbour ends the run";
    EXPECT_TRUE(run.IsRunBoundary(4));
}

TEST(CharNodeArray, CopyRangeAndInsertText)
{
    TCCharNodeArray src;
    src.InsertText(QStringLiteral("hello"), 3, 0);
    ASSERT_EQ(src.GetSize(), 5);
    EXPECT_EQ(src[1], Node(0, 0, 'e', 3));

    TCCharNodeArray dst;
    dst.InsertText(QStringLiteral("AB"), 0, 0);
    // The end index is exclusive, so 1 to 3 copies "el" and true appends it, giving "ABel". With
    // false the copy replaces the content, leaving "lo" after the next one.
    EXPECT_EQ(dst.CopyRange(&src, 1, 3, true), 2);
    EXPECT_EQ(dst.GetSize(), 4);
    EXPECT_EQ(dst[3].value, uint32_t('l'));
    EXPECT_EQ(dst.CopyRange(&src, 3, 5, false), 2);
    EXPECT_EQ(dst.GetSize(), 2);
    EXPECT_EQ(dst.CopyRange(nullptr, 0, 1, true), 0);
    EXPECT_EQ(dst.CopyRange(&src, 3, 3, true), 0);
    // The source must be read correctly while the same array grows: "lo" becomes "lolo".
    EXPECT_EQ(dst.CopyRange(&dst, 0, 2, true), 2) << "copying out of itself";
    EXPECT_EQ(dst[3].value, uint32_t('o'));

    // The arguments are text, attribute and index: inserting at 1 moves the old tail up, so "lolo"
    // becomes "lxyolo".
    dst.InsertText(QStringLiteral("xy"), 9, 1);
    EXPECT_EQ(dst[1].value, uint32_t('x'));
    EXPECT_EQ(dst[2].value, uint32_t('y'));
    EXPECT_EQ(dst[3].value, uint32_t('o'));
}

TEST(CharNodeArray, GetTextRules)
{
    FakeAtts atts;
    atts.Add(0);
    int marked = atts.Add(0x02);
    TCModelHooks hooks;
    // A static local can be used by the lambda without a capture; it is pointed at this run's
    // table before the hook goes in.
    static FakeAtts* current = nullptr;
    current = &atts;
    hooks.textAtts = [](fw::Document*) -> const TCTextAttSource* { return current; };
    ScopedModelHooks scoped(hooks);
    CZelDoc doc;

    TCCharNodeArray a;
    Fill(a, {Node(0, 0, 'a'), Node(0, 0, 9), Node(0, 0, 11), Node(0, 0, 'm', uint16_t(marked)), Node(1, 1, 2),
                Node(1, 0, 2), Node(4, 0x01, 5), Node(2, 1, 1), Node(3, 0, 999), Node(0, 0, 10)});
    QString text;
    a.GetText(&doc, text, 0, a.GetSize(), false, false, false, false);
    EXPECT_EQ(text, QStringLiteral("a    \n")) << "tab and break as spaces, marked text, marks, fields and "
                                                 "unknown frames dropped";
    text.clear();
    // Range 0 to 4 ends after the marked 'm'. With the first three switches on, the tab and code
    // 11 come out as themselves and the marked character is kept.
    a.GetText(&doc, text, 0, 4, true, true, true, false);
    EXPECT_EQ(text, QStringLiteral("a\t\vm"));

    // The face name alone changes the result for the same node: 'a' becomes a space unless the
    // last argument asks for the code as it is.
    atts.face = QStringLiteral("Wingdings 2");
    text.clear();
    a.GetText(&doc, text, 0, 1, false, false, false, false);
    EXPECT_EQ(text, QStringLiteral(" ")) << "symbol-font codes give a space";
    text.clear();
    a.GetText(&doc, text, 0, 1, false, false, false, true);
    EXPECT_EQ(text, QStringLiteral("a"));
}

TEST(CharNodeArray, StoreLoadRoundTrip)
{
    TCCharNodeArray a;
    Fill(a, {Node(0, 0, 0x0041, 2), Node(4, 0x21, 0x00010007, 0xFFFF), Node(3, 0, 0x80000001)});
    std::vector<uint8_t> first = Store(a);

    TCCharNodeArray b;
    Load(b, first);
    ASSERT_EQ(b.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b[i], a[i]) << i;
    EXPECT_EQ(Store(b), first);

    // The element: tag, fixed size = 8 a node, no tail, then the nodes in order.
    ASSERT_EQ(first.size(), 12u + 24u);
    EXPECT_EQ(fw::GetU32(first.data()), 0x11010101u);
    EXPECT_EQ(fw::GetU32(first.data() + 4), 24u);
    EXPECT_EQ(fw::GetU32(first.data() + 8), 0u);
    // The second node starts at 12 + 8 = 20 and is laid out as kind, flags, a 16-bit attribute and
    // a 32-bit value.
    EXPECT_EQ(first[12 + 8], 4);
    EXPECT_EQ(first[12 + 9], 0x21);
    EXPECT_EQ(fw::GetU16(first.data() + 12 + 10), 0xFFFF);
    EXPECT_EQ(fw::GetU32(first.data() + 12 + 12), 0x00010007u);

    // Earlier builds kept the nodes in the tail with a fixed size of 0: still read.
    std::vector<uint8_t> older(first.begin(), first.begin() + 12);
    fw::PutU32(older.data() + 4, 0);
    fw::PutU32(older.data() + 8, 24);
    older.insert(older.end(), first.begin() + 12, first.end());
    TCCharNodeArray d;
    Load(d, older);
    ASSERT_EQ(d.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d[i], a[i]) << i;
    EXPECT_EQ(Store(d), first);

    TCCharNodeArray empty;
    TCCharNodeArray c;
    // Loading must replace what the array held, even when the stored element has no nodes.
    c.InsertText(QStringLiteral("old"), 0, 0);
    Load(c, Store(empty));
    EXPECT_EQ(c.GetSize(), 0);
}

TEST(CharNodeArray, LoadDropsMissingBookmarksAndConvertsOldCodes)
{
    TCModelHooks hooks;
    // Just bookmark 1 exists, so the nodes with ids 2 and 5 drop out and 5 stored nodes load as 3.
    hooks.bookmarkExists = [](fw::Document*, uint16_t id) { return id == 1; };
    hooks.cp949CodeToUnicode = [](uint32_t code) -> uint32_t { return code == 0xB0A1 ? 0xAC00 : code; };
    ScopedModelHooks scoped(hooks);

    TCCharNodeArray a;
    Fill(a, {Node(1, 1, 1), Node(0, 0, 0xB0A1), Node(1, 1, 2), Node(1, 0, 5), Node(0, 0, 'x')});
    std::vector<uint8_t> bytes = Store(a);

    CZelDoc doc;
    TCCharNodeArray b;
    Load(b, bytes, &doc);
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[0], Node(1, 1, 1));
    EXPECT_EQ(b[1].value, 0xB0A1u) << "current files are not converted";
    EXPECT_EQ(b[2], Node(0, 0, 'x'));

    // At format level 9 the codes go through cp949CodeToUnicode, so 0xB0A1 arrives as 0xAC00.
    doc.m_nodeFormatLevel = 9;
    Load(b, bytes, &doc);
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[1].value, 0xAC00u);

    Load(b, bytes, nullptr);
    EXPECT_EQ(b.GetSize(), 5) << "without a document nothing is checked";
}

TEST(CharNodeArray, DamagedElementFailsCleanly)
{
    TCCharNodeArray a;
    Fill(a, {Node(0, 0, 'a'), Node(0, 0, 'b')});
    std::vector<uint8_t> good = Store(a);

    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    // An empty file, an element 3 bytes short, a header cut at 6 of its 12 bytes and, added below,
    // a changed tag. Each must throw and also raise exactly one prompt, which the responder
    // collects.
    std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 3),
        std::vector<uint8_t>(good.begin(), good.begin() + 6),
    };
    bad.push_back(good);
    bad.back()[0] ^= 1; // another tag
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        TCCharNodeArray b;
        EXPECT_THROW(Load(b, bad[i]), fw::UserException);
    }
    EXPECT_EQ(responder.Shown().size(), bad.size());
}

TEST(CharNodeArray, FootnoteRefRange)
{
    TCModelHooks hooks;
    // The frame with id 50 holds references 7 to 9; any other frame holds none.
    hooks.frameFootnoteRefRange = [](fw::Document*, uint32_t id, int* first, int* last) {
        if (id != 50)
            return false;
        *first = 7;
        *last = 9;
        return true;
    };
    ScopedModelHooks scoped(hooks);
    CZelDoc doc;

    TCCharNodeArray a;
    // Flag 1 marks the nodes of kind 2 that count: 0x00010005 gives 5, then 6 follows, while the
    // one with flag 4 is passed over. Frame 50 then lifts the last number from 6 to 9.
    Fill(a, {Node(0, 0, 'a'), Node(2, 1, 0x00010005), Node(2, 4, 8), Node(2, 1, 6), Node(3, 0, 50), Node(4, 0x20, 51)});
    int first = -1, last = -1;
    a.GetFootnoteRefRange(&doc, nullptr, first, last);
    EXPECT_EQ(first, 5) << "the low half is the note number";
    EXPECT_EQ(last, 9) << "raised by the anchored frame's references";

    Fill(a, {Node(3, 0, 50), Node(2, 1, 3)});
    a.GetFootnoteRefRange(&doc, nullptr, first, last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 3) << "a later reference always sets the last number";

    Fill(a, {Node(2, 4, 8)});
    // first and last still hold 7 and 3 here, so the zeros show that the call resets them when it
    // finds no reference.
    a.GetFootnoteRefRange(&doc, nullptr, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST(CharNode, AnchoredFrames)
{
    CZelDoc doc;
    auto* frame = new TCFrame;
    frame->m_type = TCFrame::kTextBox;
    frame->m_id = 77;
    TCCharNode node = MakeCharNode(0, 0, 3);
    // Attaching writes the frame's id into the node's value and appends the frame to the
    // document's anchored list; GetAnchoredFrame finds it again by that id.
    TCCharNode::AttachFrame(&node, &doc, frame);
    EXPECT_EQ(node.value, 77u);
    EXPECT_EQ(doc.GetAnchoredFrameList()->GetLast(), frame);
    EXPECT_EQ(TCCharNode::GetAnchoredFrame(&node, &doc), frame);
    EXPECT_EQ(TCCharNode::GetAnchoredFrame(&node, nullptr), nullptr);
    TCCharNode::AttachFrame(&node, nullptr, frame);
    // Only the upper 16 bits change: 77 is 0x4D and stays in the low half.
    TCCharNode::SetValueHigh(&node, 0xABCD);
    EXPECT_EQ(node.value, 0xABCD004Du);
}

// With the other parts equal and step 1, character 5 against 4 gives 2, 5 against 5 gives 1 and 3
// against 4 gives 4. Character 6 against 4 with step 3 gives 3, as 6 lies between 4 and 7. Another
// frame id gives 0.
TEST(PositionKey, CompareOffsetAndEquality)
{
    TCPositionKey a, b;
    a.Init(3, 0, 1, 42, 0, 7, 5);
    b.Init(3, 0, 9, 42, 0, 7, 4);
    EXPECT_EQ(a.CompareOffset(b, 1), 2);
    b.charIndex = 5;
    EXPECT_EQ(a.CompareOffset(b, 1), 1);
    a.charIndex = 3;
    b.charIndex = 4;
    EXPECT_EQ(a.CompareOffset(b, 1), 4);
    a.charIndex = 6;
    b.charIndex = 4;
    EXPECT_EQ(a.CompareOffset(b, 3), 3);
    EXPECT_EQ(a.CompareOffset(b, 30000), 0);
    b.frameId = 43;
    EXPECT_EQ(a.CompareOffset(b, 2), 0);

    EXPECT_FALSE(a.IsEqual(b)) << "text boxes compare frame ids";
    a.frameType = b.frameType = 2;
    EXPECT_TRUE(a.IsEqual(b)) << "body text ignores frame id, page and character";
    b.lineIndex = 8;
    EXPECT_FALSE(a.IsEqual(b));
    TCPositionKey c;
    c.Assign(b);
    EXPECT_EQ(c.lineIndex, 8);
    EXPECT_EQ(c.frameId, 43);
}

TEST(CodePage, WideCharToCodePageChar)
{
    // A single-byte result sits in the high byte, so 'A' is 0x4100, and a two-byte one has its
    // lead byte there.
    EXPECT_EQ(WideCharToCodePageChar('A'), 0x4100);
    EXPECT_EQ(WideCharToCodePageChar(0xAC00), 0xB0A1);
    TCModelHooks hooks;
    // 1041 is the Japanese language id, which moves the conversion from code page 949 to 932.
    hooks.uiLanguage = [] { return 1041; };
    ScopedModelHooks scoped(hooks);
    EXPECT_EQ(WideCharToCodePageChar(0x3042), 0x82A0); // hiragana a in code page 932
}

} // namespace
