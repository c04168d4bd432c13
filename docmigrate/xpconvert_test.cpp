// XP records made current, against values worked out from the format tables by hand.
#include "xpconvert.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/codepage.h"
#include "framework/records.h"

namespace {

// Builds a test record with the given tag and fixed-part size, then writes the listed values by
// byte offset. The 16-bit list goes in first, so a 32-bit value that overlaps one of its offsets
// wins. Values in the first list are cut to 16 bits, which is how negative numbers pass through as
// bit patterns: -200 is stored as 0xFF38.
dcmg::Element Rec(uint32_t tag, size_t size, std::initializer_list<std::pair<size_t, uint32_t>> u16s = {},
                  std::initializer_list<std::pair<size_t, uint32_t>> u32s = {})
{
    dcmg::Element e = dcmg::FreshCur(tag, uint32_t(size));
    for (auto [off, v] : u16s)
        e.SetU16(off, uint16_t(v));
    for (auto [off, v] : u32s)
        e.SetU32(off, v);
    return e;
}

// Gives the raw 8-bit text of a UTF-8 literal without a terminating zero, so its size is the byte
// length that the XP records count. The tests rely on a Hangul syllable taking two bytes here and
// a Latin letter one.
std::vector<uint8_t> Cp949(const char* utf8)
{
    const QByteArray b = fw::UnicodeToAnsi(QString::fromUtf8(utf8));
    return {b.begin(), b.end()};
}

// The member order matters: conv keeps references to both documents and hands tables inside cur to
// its text converter, so the documents must be built before it and destroyed after it.
struct Docs {
    dcmg::TCXpDocument xp;
    dcmg::TC2005Document cur;
    dcmg::XpToCurrent conv{xp, cur};
};

} // namespace

// Works on the static paragraph conversion alone, with no documents. The spacing is at offset 8,
// its flag in byte 14 and the leader characters from offset 36, two bytes each, in both formats.
TEST(XpConvert, ParagraphSpacingAndLeaders)
{
    struct Row {
        int16_t spacing;
        bool flag;
        uint16_t expected;
    };
    // The two rows with 30 show what the flag decides: with it the value is recalculated to 101,
    // without it 30 is carried over as it is.
    for (const Row& r : {Row{-200, true, 90}, Row{30, true, 101}, Row{30, false, 30}}) {
        dcmg::Element x = Rec(0x11011501, 96, {{8, uint16_t(r.spacing)}});
        // Bit 7 is set in both cases, yet the expected result is plain 1 or 0, so bit 0 alone may
        // reach the current record.
        x.fixed[14] = r.flag ? 0x81 : 0x80;
        const dcmg::Element c = dcmg::XpToCurrent::ConvertParagraphAttribute(x);
        EXPECT_EQ(c.U16(8), r.expected) << r.spacing;
        EXPECT_EQ(c.U8(14), r.flag ? 1 : 0);
    }
    // Leaders up to the first zero; 0x2E stays.
    dcmg::Element x = Rec(0x11011501, 96, {{36, 0xA1A4}, {38, 0x2E}, {40, 0xA6AC}, {42, 0}, {44, 0xA1A4}});
    const dcmg::Element c = dcmg::XpToCurrent::ConvertParagraphAttribute(x);
    EXPECT_EQ(c.U16(36), 0x00B7);
    EXPECT_EQ(c.U16(38), 0x2E);
    EXPECT_EQ(c.U16(40), 0x2501);
    // The same 0xA1A4 that was mapped to 0x00B7 at offset 36 stays raw here, because the zero at
    // offset 42 ends the mapping.
    EXPECT_EQ(c.U16(44), 0xA1A4);
}

// The values at offsets 18 and 20 become percentages of the size at offset 6, rounded to the
// nearest whole number with the sign kept.
TEST(XpConvert, CharacterPercentagesRoundHalvesAwayFromZero)
{
    struct Row {
        uint16_t size;
        int16_t v18, v20, e18, e20;
    };
    // 3 of 10 is 30, and 3 of 7 is 42.86, so 43; cutting off the fraction would give 42. With -3
    // the result is -43, the mirror image. A size of 0 cannot be divided by, so 5 must come
    // through unchanged.
    const Row rows[] = {{10, 3, 3, 30, 30}, {7, 3, 3, 43, 43}, {7, -3, -3, -43, -43}, {0, 5, 5, 5, 5}, {7, 0, 0, 0, 0}};
    for (const Row& r : rows) {
        const dcmg::Element c = dcmg::XpToCurrent::ConvertTextAttribute(
            Rec(0x11011201, 40, {{6, r.size}, {18, uint16_t(r.v18)}, {20, uint16_t(r.v20)}}));
        EXPECT_EQ(int16_t(c.U16(18)), r.e18) << r.size << " " << r.v18;
        EXPECT_EQ(int16_t(c.U16(20)), r.e20) << r.size << " " << r.v20;
    }
}

// The current records insert bytes with fixed values, so later fields move: the pen's value from
// offset 12 is found at 14, and the shade's from 10 at 12. The brush colour also depends on the
// brush flag and on the documentDefault argument.
TEST(XpConvert, GraphicAttributesWidenAndTheBrushColourRule)
{
    dcmg::TCXpGrapAtt x;
    x.Reset();
    x.m_pen.SetU32(8, 0x123456);
    x.m_pen.SetU16(12, 7);
    x.m_brush.SetU32(20, 0xFFFFFFFFu);
    x.m_brush.SetU16(28, 1);
    x.m_brush.tail = {1, 2, 3, 4};
    x.m_shade.SetU16(10, 9);
    // The two passes differ in one field only. The brush colour 0xFFFFFFFF survives whole for the
    // document default, but loses its top byte and becomes 0xFFFFFF for an ordinary object.
    for (bool documentDefault : {false, true}) {
        dcmg::TC2005GrapAtt c;
        dcmg::XpToCurrent::ConvertGraphicAttributes(x, c, documentDefault);
        EXPECT_EQ(c.m_pen.fixed.size(), 24u);
        EXPECT_EQ(c.m_pen.U32(8), 0x123456u);
        EXPECT_EQ(c.m_pen.U8(12), 255);
        EXPECT_EQ(c.m_pen.U16(14), 7);
        EXPECT_EQ(c.m_pen.U8(18), 2);
        EXPECT_EQ(c.m_brush.fixed.size(), 36u);
        EXPECT_EQ(c.m_brush.U8(28), 255);
        EXPECT_EQ(c.m_brush.U16(30), 0);
        EXPECT_EQ(c.m_brush.U32(20), documentDefault ? 0xFFFFFFFFu : 0xFFFFFFu);
        EXPECT_EQ(c.m_brush.U8(32), 2);
        // Bytes after the brush's fixed part are not text, so they must arrive unchanged and in
        // the same order.
        EXPECT_EQ(c.m_brush.tail, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(c.m_shade.U8(4), 255);
        EXPECT_EQ(c.m_shade.U8(10), 2);
        EXPECT_EQ(c.m_shade.U16(12), 9);
    }
    // A flag of 0 with a colour other than white becomes white.
    x.m_brush.SetU16(28, 0);
    x.m_brush.SetU32(20, 0x00FF00);
    dcmg::TC2005GrapAtt c;
    dcmg::XpToCurrent::ConvertGraphicAttributes(x, c, false);
    EXPECT_EQ(c.m_brush.U32(20), 0xFFFFFFu);
}

// Fills the attribute tables with 8-bit texts of several kinds and checks both the decoded text
// and its stored length. A length that still counted source bytes would make a reader run past the
// text or split it in the wrong place.
TEST(XpConvert, TextsOfTheAttributeStreamAreDecodedAndCounted)
{
    Docs d;
    dcmg::TCXpAttributes& a = d.xp.m_attributes;
    // Fonts: a Korean face and a Japanese one.
    a.m_fonts.m_record = Rec(0x11011600, 4, {}, {{0, 2}});
    // Two font entries of 64 bytes. In each one byte 23 holds the character set and the face name
    // starts at byte 28; the zero fill ends the names.
    a.m_fonts.m_record.tail.assign(128, 0);
    a.m_fonts.m_record.tail[23] = 129;
    const std::vector<uint8_t> batang = Cp949("바탕");
    std::copy(batang.begin(), batang.end(), a.m_fonts.m_record.tail.begin() + 28);
    a.m_fonts.m_record.tail[64 + 23] = 128;
    // These bytes give the expected name only when read as Shift-JIS, so this entry proves that
    // decoding follows the character set of each font, 128 here, and not one code page for the
    // whole table.
    const uint8_t mincho[] = {0x82, 0x6C, 0x82, 0x72}; // "ＭＳ" in Shift-JIS
    std::copy(std::begin(mincho), std::end(mincho), a.m_fonts.m_record.tail.begin() + 64 + 28);
    // A list field with the items "가" and "ab".
    dcmg::TCXpField list;
    list.m_record = Rec(0x11010301, 24, {}, {{0, 0x1101030e}});
    list.m_kind = Rec(0x1101030e, 8, {}, {{0, 2}});
    const std::vector<uint8_t> ga = Cp949("가");
    // Two little-endian 16-bit lengths stand ahead of the item texts, and both are 2 bytes. After
    // decoding they must differ: "가" is one UTF-16 unit and "ab" is two.
    list.m_kind.tail = {2, 0, 2, 0};
    list.m_kind.tail.insert(list.m_kind.tail.end(), ga.begin(), ga.end());
    list.m_kind.tail.insert(list.m_kind.tail.end(), {'a', 'b'});
    a.m_fields.m_fields.push_back(list);
    // The label's name.
    a.m_label.m_record = Rec(0x11011e00, 52, {{40, 4}});
    // The name is two syllables in 4 bytes, matching the 4 stored at offset 40; the converted
    // record must count 2 units there.
    a.m_label.m_record.tail = Cp949("라벨");
    // The operation record's flag.
    a.m_zelOp.m_record = Rec(0x14000000, 48, {}, {{8, 1u << 24}});
    a.m_tableManager.m_record = Rec(0x15000000, 4, {}, {{0, 17}});
    // An attachment named with two Hangul syllables.
    d.xp.m_attachments.m_items.push_back(Rec(0x11011101, 12, {{8, 4}, {10, 1}}));
    const std::vector<uint8_t> name = Cp949("첨부");
    d.xp.m_attachments.m_items[0].tail = name;
    // The attachment has two texts back to back, 4 bytes and 1 byte long, as offsets 8 and 10 say.
    // Converted lengths are still in bytes: two syllables take 4 again, while the single "x" grows
    // from 1 to 2.
    d.xp.m_attachments.m_items[0].tail.push_back('x');

    d.conv.ConvertAttributeTables();
    d.conv.ConvertAttachments();
    const dcmg::TC2005Attributes& c = d.cur.m_attributes;
    // An entry grows from 64 to 96 bytes because the 32 characters of its face name now take two
    // bytes each. The second entry therefore starts at 96.
    ASSERT_EQ(c.m_fonts.tail.size(), 2u * 96);
    EXPECT_EQ(fw::RecordView(c.m_fonts.tail).Utf16z(28, 32), QStringLiteral("바탕"));
    EXPECT_EQ(fw::RecordView(c.m_fonts.tail).Utf16z(96 + 28, 32), QString::fromUtf8("ＭＳ"));
    EXPECT_EQ(c.m_fonts.tail[96 + 23], 128);
    const dcmg::Element& k = c.m_fields.m_fields.at(0).m_kind;
    EXPECT_EQ(fw::GetU16(k.tail.data()), 1);
    EXPECT_EQ(fw::GetU16(k.tail.data() + 2), 2);
    EXPECT_EQ(fw::RecordView(k.tail).Utf16(4, 3), QStringLiteral("가ab"));
    EXPECT_EQ(c.m_label.m_record.U16(40), 2);
    // The flag in bit 24 is kept and bit 28 is set beside it.
    EXPECT_EQ(c.m_zelOp.m_record.U32(8), (1u << 24) | (1u << 28));
    EXPECT_EQ(c.m_tableManager.m_record.U32(0), 17u);
    EXPECT_EQ(c.m_namedItems.m_record.U32(0), 0u);
    const dcmg::Element& att = d.cur.m_attachments.m_items.at(0);
    EXPECT_EQ(att.U16(8), 4); // bytes of UTF-16
    EXPECT_EQ(att.U16(10), 2);
    EXPECT_EQ(fw::RecordView(att.tail).Utf16(0, 3), QStringLiteral("첨부x"));
}

// Counts read from a record are limited to what its tail can hold, and the limited count is what
// gets stored, so the count and the data of the current record agree.
TEST(XpConvert, CountsPastWhatARecordHoldsStopThere)
{
    // Damaged lengths: 100000 fonts over one entry, a field's kind data and final text of 100000
    // units over a few bytes, a list of 100000 items over one (any count up to 2^32 came out as
    // many entries of nothing).
    Docs d;
    dcmg::TCXpAttributes& a = d.xp.m_attributes;
    a.m_fonts.m_record = Rec(0x11011600, 4, {}, {{0, 100000u}});
    // 64 bytes are exactly one font entry, so the count of 100000 must come down to 1.
    a.m_fonts.m_record.tail.assign(64, 0);
    dcmg::TCXpField text;
    // Offsets 8 and 12 hold the lengths of the kind data and of the final text, which share one
    // tail. The kind data is served first and takes all three 16-bit units.
    text.m_record = Rec(0x11010301, 24, {}, {{0, 0x1101030d}, {8, 100000u}, {12, 100000u}});
    text.m_record.tail = {'a', 0, 0, 0, 'b', 0};
    text.m_kind = Rec(0x1101030d, 4);
    a.m_fields.m_fields.push_back(text);
    dcmg::TCXpField list;
    list.m_record = Rec(0x11010301, 24, {}, {{0, 0x1101030e}});
    list.m_kind = Rec(0x1101030e, 8, {}, {{0, 100000u}});
    // Room for one 16-bit item length and one byte of text; the single byte left cannot hold
    // another length, so the list ends after one item.
    list.m_kind.tail = {1, 0, 'x'};
    a.m_fields.m_fields.push_back(list);

    d.conv.ConvertAttributeTables();
    const dcmg::TC2005Attributes& c = d.cur.m_attributes;
    EXPECT_EQ(c.m_fonts.U32(0), 1u);
    EXPECT_EQ(c.m_fonts.tail.size(), 96u);
    const dcmg::Element& f = c.m_fields.m_fields.at(0).m_record;
    // Three units of kind data (6 bytes held), so nothing is left for the final text.
    EXPECT_EQ(f.U32(8), 3u);
    EXPECT_EQ(f.U32(12), 0u);
    EXPECT_EQ(f.tail.size(), 6u);
    const dcmg::Element& k = c.m_fields.m_fields.at(1).m_kind;
    EXPECT_EQ(k.U32(0), 1u);
    EXPECT_EQ(fw::GetU16(k.tail.data()), 1);
}

// A bullet's own text and its value at offset 8 are copied into the level, whose record grows from
// 24 to 72 bytes to take them.
TEST(XpConvert, BulletLevelsCountTheirDecodedTexts)
{
    Docs d;
    dcmg::TCXpBullet x;
    x.m_record = Rec(0x11011001, 56, {{52, 2}, {54, 0}}, {{8, 77}});
    x.m_record.fixed[1] = 1;
    x.m_record.tail = Cp949("가");
    // Offsets 12, 16 and 20 give the byte lengths of the level's three texts: 2 for "나", 1 for "-"
    // and 0 for the last. Decoded, they count 1, 1 and 0 units.
    dcmg::Element level = Rec(0x11011002, 24, {{6, 0xA1DB}}, {{12, 2}, {16, 1}, {20, 0}});
    level.tail = Cp949("나");
    level.tail.push_back('-');
    x.m_levels.push_back(level);
    dcmg::TC2005Bullet c;
    d.conv.ConvertBullet(x, c);
    ASSERT_EQ(c.m_levels.size(), 1u);
    const dcmg::Element& l = c.m_levels[0];
    EXPECT_EQ(l.fixed.size(), 72u);
    EXPECT_EQ(l.U32(12), 1u);
    EXPECT_EQ(l.U32(16), 1u);
    EXPECT_EQ(l.U32(20), 0u);
    EXPECT_EQ(l.U16(68), 1);
    EXPECT_EQ(l.U32(24), 77u);
    EXPECT_EQ(l.U16(6), 0x25CB); // ○, decoded from 0xA1DB
    // The five lengths must account for the whole tail. Here they are 1, 1, 0, 1 and 0, which
    // makes 3 units or 6 bytes.
    EXPECT_EQ(l.tail.size(), size_t(l.U32(12) + l.U32(16) + l.U32(20) + l.U16(68) + l.U16(70)) * 2);
    // The level's texts come first and the bullet's own text follows, so the length at offset 68
    // belongs to the last character.
    EXPECT_EQ(fw::RecordView(l.tail).Utf16(0, 3), QStringLiteral("나-가"));
}

TEST(XpConvert, FramesPagesAndShapes)
{
    Docs d;
    // Shape codes.
    struct Code {
        uint32_t xp, cur;
    };
    // The mapping is not one to one: 402 and 29 both give 308. A result of 0 can also come from a
    // nonzero code, as 36 shows.
    for (Code c : {Code{402, 308}, Code{29, 308}, Code{36, 0}, Code{106, 129}, Code{1, 200}, Code{347, 618}, Code{0, 0}})
        EXPECT_EQ(dcmg::XpToCurrent::MapShapeCode(c.xp), c.cur) << c.xp;

    // A master-page frame: page negated, byte 14 swapped, id bits 22-31 cleared, a border shape.
    dcmg::TCXpFrame f;
    // The id 0xFFC00001 masked with 0x003FFFFF leaves 1. The tag at offset 116 is the same as that
    // of the shape attached below.
    f.m_record = Rec(0x11010000, 124, {}, {{0, 3}, {112, 0xFFC00001u}, {116, 0x11010b01}});
    f.m_record.fixed[14] = 2;
    f.m_shape = std::make_unique<dcmg::TCXpTemplate>(0x11010b01);
    f.m_shape->Reset();
    f.m_shape->m_template = Rec(0x11010b00, 72, {}, {{0, 29}});
    // The converter's phase is state shared by the calls that follow. While it is set, page 3 is
    // written as -3; it has to be cleared again before the picture is converted as body content.
    d.conv.Text().m_masterPhase = true;
    std::unique_ptr<dcmg::TC2005Frame> c = d.conv.ConvertFrame(f);
    EXPECT_EQ(c->m_record.I32(0), -3);
    EXPECT_EQ(c->m_record.U8(14), 3);
    EXPECT_EQ(c->m_record.U32(112), 1u);
    ASSERT_TRUE(c->m_shape);
    EXPECT_EQ(c->m_shape->m_template.U32(0), 308u);
    EXPECT_EQ(c->m_shape->m_familyRecord.fixed,
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c->m_record.U8(122), 0);
    d.conv.Text().m_masterPhase = false;

    // A mirrored, cropped picture.
    dcmg::TCXpImgObj p;
    p.m_record = Rec(0x11010000, 124, {}, {{112, 0x8000}});
    // Offsets 284, 288, 292 and 296 are the crop's left, top, right and bottom, on a scale of
    // 100000. The 3 at offset 264 mirrors both axes, so each edge is subtracted from 100000 and
    // changes places with its opposite: left 1000 becomes right 99000.
    p.m_picture = Rec(0x11030000, 308, {{264, 3}}, {{284, 1000}, {288, 10000}, {292, 100000}, {296, 100000}});
    const std::vector<uint8_t> file = Cp949("그림.bmp");
    std::copy(file.begin(), file.end(), p.m_picture.fixed.begin());
    // The picture is passed as its base frame type, so ConvertFrame has to find the real type
    // itself and return the matching current class.
    c = d.conv.ConvertFrame(p);
    auto* picture = dynamic_cast<dcmg::TC2005ImgObj*>(c.get());
    ASSERT_TRUE(picture);
    // The file name's 260 characters take 260 bytes more in UTF-16, so 308 becomes 568 and the
    // crop fields move by the same amount, from 284 to 544.
    EXPECT_EQ(picture->m_picture.fixed.size(), 568u);
    EXPECT_EQ(fw::RecordView(picture->m_picture.fixed).Utf16z(0, 260), QStringLiteral("그림.bmp"));
    EXPECT_EQ(picture->m_picture.U32(548), 0u);     // top = 100000 - bottom
    EXPECT_EQ(picture->m_picture.U32(556), 90000u); // bottom = 100000 - top
    EXPECT_EQ(picture->m_picture.U32(544), 0u);     // left = 100000 - right
    EXPECT_EQ(picture->m_picture.U32(552), 99000u);

    // A page: widened fields, 0xFFFF stays unsigned.
    dcmg::TCXpPage page;
    // Both 16-bit values become 32-bit ones. 0xFFFF must widen to 0x0000FFFF; a signed widening
    // would give 0xFFFFFFFF.
    page.m_record = Rec(0x11000000, 436, {{132 + 16, 0x1234}, {132 + 40, 0xFFFF}}, {{132 + 284, 0xABCDEF}});
    page.m_record.fixed[132 + 281] = 7;
    for (auto& hf : page.m_headerFooter) {
        hf.m_record = Rec(0x11011300, 20);
        hf.m_graphic = std::make_unique<dcmg::TCXpDrawObj>();
        hf.m_graphic->Reset();
    }
    dcmg::TC2005Page cp;
    d.conv.Text().m_masterPhase = true;
    d.conv.ConvertPage(page, cp, nullptr);
    d.conv.Text().m_masterPhase = false;
    EXPECT_EQ(cp.m_record.U32(132 + 16), 0x1234u);
    EXPECT_EQ(cp.m_record.U32(132 + 64), 0x0000FFFFu);
    EXPECT_EQ(cp.m_record.U8(132 + 497), 7);
    EXPECT_EQ(cp.m_record.U32(132 + 500), 0xABCDEFu);
}

// An image item's tail holds its name followed by other bytes, with only the name's length
// recorded, at offset 52.
TEST(XpConvert, ImageItemNamesBecomeUtf16)
{
    Docs d;
    dcmg::Element item = Rec(0x11011801, 56, {{52, 3}});
    item.tail = Cp949("가a");
    // These bytes follow the 3-byte name directly. Decoding makes the name 4 bytes long, so they
    // must move up by one without being decoded themselves.
    item.tail.insert(item.tail.end(), {9, 8, 7, 6, 5});
    d.xp.m_images.m_items.push_back(item);
    d.xp.m_images.m_record = Rec(0x11011800, 4, {}, {{0, 1}});
    d.conv.ConvertImageStack();
    const dcmg::Element& c = d.cur.m_images.m_items.at(0);
    EXPECT_EQ(c.U16(52), 2);
    EXPECT_EQ(c.tail.size(), 5u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(c.tail.begin() + 4, c.tail.end()), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
}

// Frames are handed out by the anchors that name them, matched on the frame number at offset 4.
// The anchor lists must therefore be filled before DistributeAnchoredFrames runs; here this is
// done by hand, as no text is converted.
TEST(XpConvert, AnchoredFramesGoWhereTheirAnchorsAre)
{
    // Body anchors name frames 5 and 6; frame 7 is named by nobody and has nowhere to show.
    Docs d;
    d.xp.m_anchoredFrames.m_record = Rec(0x11020000, 4, {}, {{0, 3}});
    for (uint32_t n : {5u, 6u, 7u}) {
        auto f = std::make_unique<dcmg::TCXpFrame>();
        f->m_record = Rec(0x11010000, 124, {}, {{0, 1}, {4, n}});
        d.xp.m_anchoredFrames.m_frames.push_back(std::move(f));
    }
    d.xp.m_bodyPages.m_pages.push_back(std::make_unique<dcmg::TCXpPage>());
    d.conv.Text().m_bodyAnchors.Add(5, 0);
    d.conv.Text().m_bodyAnchors.Add(6, 0);
    d.conv.DistributeAnchoredFrames();
    ASSERT_EQ(d.cur.m_anchoredFrames.m_frames.size(), 2u);
    EXPECT_EQ(d.cur.m_anchoredFrames.m_frames[0]->Number(), 5u);
    EXPECT_EQ(d.cur.m_anchoredFrames.m_frames[1]->Number(), 6u);
    EXPECT_TRUE(d.cur.m_masterAnchoredFrames.m_frames.empty());
}

// Covers border widths first, then a small grid in which a merged area, a covered cell, diagonals
// and a formula meet.
TEST(XpConvert, TablesKeepTheirRealCells)
{
    // Border lines and diagonals: widths by line type, colour unset.
    struct Width {
        uint32_t type, width;
    };
    // The line type sets the width: 7 gives 113, 3 gives 23 and 10 gives 284, while types 0 and 11
    // give no width.
    for (Width w : {Width{7, 113}, Width{11, 0}, Width{0, 0}, Width{3, 23}, Width{10, 284}}) {
        uint8_t xp[16] = {}, line[20] = {};
        // Only the type at offset 8 and the last value, which moves from 12 to 16, are reflected
        // in the result. The 5 and the 1 in front are there to show that they do not leak into the
        // colour.
        fw::PutU32(xp, 5), fw::PutU32(xp + 4, 1), fw::PutU32(xp + 8, w.type), fw::PutU32(xp + 12, 9);
        dcmg::XpToCurrent::ConvertBorderLine(xp, line);
        EXPECT_EQ(fw::GetU32(line + 12), w.width) << w.type;
        EXPECT_EQ(fw::GetU32(line + 4), 0xFFFFFFu);
        EXPECT_EQ(fw::GetU32(line + 8), 2u);
        EXPECT_EQ(fw::GetU32(line + 16), 9u);
    }

    // A 2×2 grid whose first row is one merged area spanning one more column; table number 0.
    Docs d;
    // A table whose own number is 0 takes the next one from the table manager: it gets 41 and the
    // manager moves on to 42. The record must be in place before ConvertTable is called.
    d.cur.m_attributes.m_tableManager.m_record = Rec(0x15000000, 4, {}, {{0, 41}});
    dcmg::TCXpTable t;
    t.m_record = Rec(0x11011900, 68, {}, {{32, 0}, {36, 2}, {40, 2}});
    const int32_t edges[] = {1000, 3000, 5000};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            dcmg::TCXpCell cell;
            cell.m_cell = Rec(0x11011901, 136, {}, {{16, 500}});
            if (r == 0) {
                // The area's own cell, and the cell it covers (marked, not a merged area itself).
                cell.m_cell.SetU32(108, c == 0 ? 2 : 1);
                cell.m_cell.SetU32(120, c == 0 ? 0 : 1);
                cell.m_cell.SetU32(124, c == 0 ? 1 : 0);
            }
            // The types run from 1 to 4 in row order, so the covered cell at the top right has
            // type 2, and its width of 11 identifies it in the result.
            cell.m_cell.SetU32(72 + 8, uint32_t(r * 2 + c + 1)); // right border's type tells the cells apart
            if (r == 1 && c == 0) {
                cell.m_cell.SetU32(36, 3); // both diagonals of type 3
                cell.m_cell.SetU32(28, 3);
                cell.m_cell.fixed[128] = 1;
                // The formula record has two halves of 256 bytes, the expression and the number
                // format. In UTF-16 each half doubles, so the format is read from offset 512. The
                // byte 0x80 in front of the format must come out as the euro sign.
                cell.m_formula = Rec(0x11011902, 512);
                std::memcpy(cell.m_formula.fixed.data(), "A1+B1", 5);
                cell.m_formula.fixed[256] = 0x80;
                std::memcpy(cell.m_formula.fixed.data() + 257, "#,##0", 5);
            }
            t.m_cells.push_back(cell);
            auto f = std::make_unique<dcmg::TCXpFrame>();
            f->m_record = Rec(0x11010000, 124, {}, {{24, uint32_t(edges[c])}, {28, uint32_t(1000 + 500 * r)},
                                                    {32, uint32_t(edges[c + 1])}, {36, uint32_t(1500 + 500 * r)}});
            f->m_record.fixed[12] = 2;
            t.m_frames.push_back(std::move(f));
        }
    dcmg::TC2005Table out;
    dcmg::Element frame = Rec(0x11010000, 124);
    d.conv.ConvertTable(t, out, frame);
    EXPECT_EQ(out.m_record.U32(0), 41u);
    EXPECT_EQ(d.cur.m_attributes.m_tableManager.m_record.U32(0), 42u);
    ASSERT_EQ(out.m_rows.size(), 2u);
    // The covered cell is not written out, so the first row has one cell where the grid had two
    // columns.
    ASSERT_EQ(out.m_rows[0].m_cells.size(), 1u);
    ASSERT_EQ(out.m_rows[1].m_cells.size(), 2u);
    // The merged cell's right border is the covered cell's (type 2 → width 11).
    EXPECT_EQ(out.m_rows[0].m_cells[0].m_cell.U32(48 + 12), 11u);
    const dcmg::TC2005TableCell& c10 = out.m_rows[1].m_cells[0];
    EXPECT_EQ(c10.m_cell.U8(88), 1);
    ASSERT_TRUE(c10.m_extra.present);
    EXPECT_EQ(c10.m_extra.U32(40), 3u);
    EXPECT_EQ(c10.m_extra.U32(12), 23u);
    EXPECT_EQ(c10.m_extra.U32(32), 23u);
    ASSERT_TRUE(c10.m_formula.present);
    EXPECT_EQ(fw::RecordView(c10.m_formula.fixed).Utf16z(0, 256), QStringLiteral("A1+B1"));
    EXPECT_EQ(fw::RecordView(c10.m_formula.fixed).Utf16z(512, 256), QString::fromUtf8("€#,##0"));
    // The table frame spans its cells.
    EXPECT_EQ(frame.U32(24), 1000u);
    EXPECT_EQ(frame.U32(28), 1000u);
    EXPECT_EQ(frame.U32(32), 5000u);
    EXPECT_EQ(frame.U32(36), 2000u);
}

namespace {

// A grid of rows × columns XP cells with their frames at the given edges (per row: the column
// edges; a row's top and bottom), every cell ordinary unless changed afterwards.
struct Grid {
    dcmg::TCXpTable table;
    Grid(uint32_t number, const std::vector<std::vector<int32_t>>& columnEdges, const std::vector<int32_t>& rowEdges)
    {
        const int rows = int(columnEdges.size()), columns = int(columnEdges[0].size()) - 1;
        table.m_record = Rec(0x11011900, 68, {}, {{32, number}, {36, uint32_t(rows)}, {40, uint32_t(columns)}});
        // Cell frames are numbered onward from a hundred times the table number: table 7 with one
        // column gives its second row's cell 702.
        uint32_t frameNumber = number * 100;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                dcmg::TCXpCell cell;
                // Offset 16 holds the row's height, taken from the row edges so that it agrees
                // with the frame's top and bottom.
                cell.m_cell = Rec(0x11011901, 136, {}, {{16, uint32_t(rowEdges[r + 1] - rowEdges[r])}});
                table.m_cells.push_back(cell);
                auto f = std::make_unique<dcmg::TCXpFrame>();
                f->m_record = Rec(0x11010000, 124, {},
                                  {{4, ++frameNumber}, {24, uint32_t(columnEdges[r][c])}, {28, uint32_t(rowEdges[r])},
                                   {32, uint32_t(columnEdges[r][c + 1])}, {36, uint32_t(rowEdges[r + 1])}});
                f->m_record.fixed[12] = 16;
                table.m_frames.push_back(std::move(f));
            }
    }
    // Cells are stored row by row. The reference points into the table's vector, so adding cells
    // would make it invalid.
    dcmg::Element& Cell(int r, int c) { return table.m_cells[size_t(r) * size_t(table.Columns()) + size_t(c)].m_cell; }
};

// Reads one side of a cell's frame: offset 24 is left, 28 top, 32 right and 36 bottom.
int32_t Edge(const dcmg::TC2005TableCell& c, size_t offset) { return c.m_frame->m_record.I32(offset); }

} // namespace

TEST(XpConvert, TableEdgesSnapOntoCommonLines)
{
    // Inner edges at 1000, 1003 and 1010 in three rows: 1003 is within 4 of the first row's line
    // and joins it; 1010 is more than 5 away and becomes a line of its own.
    Grid g(3, {{500, 1000, 3000}, {500, 1003, 3000}, {500, 1010, 3000}}, {100, 400, 700, 1000});
    // A top 2 below its row's line snaps onto it.
    g.table.m_frames[2 * 2 + 1]->m_record.SetU32(28, 702);
    Docs d;
    dcmg::TC2005Table out;
    dcmg::Element frame = Rec(0x11010000, 124, {}, {{24, 500}});
    d.conv.ConvertTable(g.table, out, frame);
    ASSERT_EQ(out.m_rows.size(), 3u);
    // An inner edge belongs to two cells, the right side of one and the left side of the next.
    // Both must move from 1003 to 1000, or a gap or overlap would remain between them.
    EXPECT_EQ(Edge(out.m_rows[1].m_cells[0], 32), 1000);
    EXPECT_EQ(Edge(out.m_rows[1].m_cells[1], 24), 1000);
    EXPECT_EQ(Edge(out.m_rows[2].m_cells[0], 32), 1010);
    EXPECT_EQ(Edge(out.m_rows[2].m_cells[1], 24), 1010);
    EXPECT_EQ(Edge(out.m_rows[2].m_cells[1], 28), 700);
    EXPECT_EQ(Edge(out.m_rows[0].m_cells[0], 32), 1000);
    EXPECT_EQ(frame.U32(24), 500u);
    EXPECT_EQ(frame.U32(32), 3000u);
    EXPECT_EQ(frame.U32(36), 1000u);
}

// The span left over when the first table ends is remembered in the converter and matched by table
// number when the second is converted. JoinSplitTables then works on the finished frames.
TEST(XpConvert, AMergedAreaContinuedOnTheNextPageIsJoinedToItsFirstPart)
{
    // Page one: two rows; the second row's cell is a merged area spanning one more row, which the
    // table does not have. Page two: the same table number, its first row repeating that area.
    Docs d;
    Grid first(7, {{1000, 4000}, {1000, 4000}}, {1000, 1500, 2000});
    // The 2 at offset 108 marks a merged area's own cell and the 1 at offset 120 asks for one
    // further row, which this two-row grid does not have below its last row.
    first.Cell(1, 0).SetU32(108, 2);
    first.Cell(1, 0).SetU32(120, 1);
    first.Cell(1, 0).SetU32(88 + 8, 2); // bottom border of type 2 (width 11)
    Grid second(7, {{1000, 4000}, {1000, 4000}}, {1000, 1600, 2000});
    dcmg::Element& header = second.Cell(0, 0);
    header.SetU32(108, 3);
    header.SetU32(112, 1);
    // Three of these values place the repeated cell in place of its grid frame: left 1200, width
    // 2500 and height 700. With the row's top at 1000 the cell ends at 3700 and 1700.
    for (auto [off, v] : {std::pair<size_t, uint32_t>{0, 1000}, {4, 1200}, {8, 2500}, {12, 700}})
        header.SetU32(off, v);
    header.SetU32(88 + 8, 7); // bottom border of type 7 (width 113)

    auto tableFrame = [&](Grid& g) {
        auto f = std::make_unique<dcmg::TC2005Frame>();
        f->m_record = Rec(0x11010000, 124, {}, {{24, 1000}});
        f->m_record.fixed[12] = 15;
        f->m_table = std::make_unique<dcmg::TC2005Table>();
        d.conv.ConvertTable(g.table, *f->m_table, f->m_record);
        return f;
    };
    // The first part must be converted before the second, since the second looks up the continuing
    // column that the first leaves behind.
    auto one = tableFrame(first);
    auto two = tableFrame(second);
    const dcmg::TC2005TableCell& area = one->m_table->m_rows[1].m_cells[0];
    EXPECT_EQ(area.m_cell.U16(4) & 3, 1) << "continues on the next part";
    EXPECT_EQ(area.m_spanCounter, 1);
    const dcmg::TC2005TableCell& repeated = two->m_table->m_rows[0].m_cells[0];
    EXPECT_EQ(repeated.m_cell.U16(4) & 3, 3) << "continued from an earlier part";
    // The repeated cell is placed as its header values say and names the area's cell frame.
    EXPECT_EQ(Edge(repeated, 24), 1200);
    EXPECT_EQ(Edge(repeated, 28), 1000);
    EXPECT_EQ(Edge(repeated, 32), 1200 + 2500);
    EXPECT_EQ(Edge(repeated, 36), 1700);
    // 702 is the frame of the area's cell in the first grid, its second row, so the continuation
    // points back to the part it continues.
    EXPECT_EQ(repeated.m_frame->m_record.U32(8), 702u);
    EXPECT_EQ(repeated.m_cell.U32(0), 700u);

    d.cur.m_anchoredFrames.m_frames.push_back(std::move(one));
    d.cur.m_anchoredFrames.m_frames.push_back(std::move(two));
    // Both frames have to be in the current document by now, in page order, because the join takes
    // no arguments and finds the parts there.
    d.conv.JoinSplitTables();
    const dcmg::TC2005TableCell& joined = d.cur.m_anchoredFrames.m_frames[0]->m_table->m_rows[1].m_cells[0];
    // Before the join this width was 11, from the first part's own border of type 2. The area
    // really ends on the second page, so the border of type 7 there, 113 wide, replaces it.
    EXPECT_EQ(joined.m_cell.U32(68 + 12), 113u) << "the continuation's bottom border comes back";
}
