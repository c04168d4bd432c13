/*
 * Checks the record information against its stored bytes, its setters and copy functions, and its
 * drawing. Most storage tests start from one fully filled record, store it to a byte vector, then
 * inspect or cut the bytes and load them into a fresh record. The last test goes the other way,
 * from bytes laid out by hand, so a mistake shared by storing and loading would still show.
 * Offsets in the bytes follow one layout: a 12-byte element header, the 72-byte fixed part from
 * 12, and the tail from 84.
 */
#include "model/framerecinfo.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/dib.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// The log collects the messages shown, so a test can tell a quiet recovery from a reported
// failure. The document is there because the setters refuse a null one.
class FrameRecInfoTest : public ::testing::Test {
protected:
    MessageLog log;
    MemDoc doc;

    // Gives every part of the tail a different length: 4 text units, 3 picture bytes, and strings
    // of 2 and 1 units, 17 bytes in all. The offsets and cut points in the tests below depend on
    // these lengths.
    TCFrameRecInfo Full()
    {
        TCFrameRecInfo r;
        r.m_number = -3;
        r.SetName("Seal");
        r.m_keptValue = 0x1234;
        r.m_keptByte = 0x56;
        r.m_keptByte2 = 0x78;
        EXPECT_EQ(SetRecInfoText(&doc, &r, 3, u"abc"), 1);
        // The temporary vector lives until the end of the statement, which is enough because the
        // setter copies the bytes.
        EXPECT_EQ(SetRecInfoPicture(&doc, &r, 2, std::vector<uint8_t>{0xAA, 0xBB}.data()), 1);
        EXPECT_EQ(SetRecInfoAttributes(&doc, &r, 240, 0xFFFFFFFF, 0x12), 1);
        // The two strings have no setter, so length and buffer are set by hand and must match.
        r.m_secondLength = 2;
        r.m_second = {'x', 'y'};
        r.m_thirdLength = 1;
        r.m_third = {'z'};
        return r;
    }
    // Takes the record by non-const reference because storing can change it: a picture marked as
    // not stored is dropped.
    std::vector<uint8_t> StoreRec(TCFrameRecInfo& r)
    {
        return Store([&](fw::Archive& ar) { r.Serialize(ar); });
    }
};

} // namespace

TEST_F(FrameRecInfoTest, RoundTripsByteForByteWithItsTail)
{
    TCFrameRecInfo r = Full();
    const auto bytes = StoreRec(r);
    const fw::RecordView v(bytes);
    EXPECT_EQ(v.U32(0), TCFrameRecInfo::kTag);
    EXPECT_EQ(v.U32(4), 72u);
    // Text 4 units with its zero, picture 3 bytes, strings 2 and 1 units, nothing between them.
    EXPECT_EQ(v.U32(8), 8u + 3u + 4u + 2u);
    EXPECT_EQ(v.U16(12 + 0), 88);
    EXPECT_EQ(v.Utf16z(12 + 4, 21), "Seal");
    EXPECT_EQ(v.U8(12 + 46), TCFrameRecInfo::kHasText | TCFrameRecInfo::kHasPicture);
    EXPECT_EQ(v.U8(12 + 52), 1); // changed
    EXPECT_EQ(v.U32(12 + 56), 0xFFFFFFFFu);
    EXPECT_EQ(v.U16(12 + 64), 4);
    EXPECT_EQ(v.U16(12 + 66), 3);
    EXPECT_EQ(v.Utf16(84, 3), "abc");
    EXPECT_EQ(v.U8(84 + 8), 0xAA);
    // The text takes 8 bytes and the picture 3, so the second string starts at 84 + 11. Reading
    // three units from there runs across both strings and shows that nothing lies between them.
    EXPECT_EQ(v.Utf16(84 + 11, 3), "xyz");

    TCFrameRecInfo back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetText(), "abc");
    // Two picture bytes, the zero that SetRecInfoPicture counted, and the uncounted spare zero
    // that loading adds.
    EXPECT_EQ(back.m_picture, (std::vector<uint8_t>{0xAA, 0xBB, 0, 0}));
    EXPECT_EQ(back.m_keptValue, 0x1234);
    // The spare units are outside the stored lengths, so they do not make the record grow with
    // each load and store.
    EXPECT_EQ(StoreRec(back), bytes);
}

TEST_F(FrameRecInfoTest, ShortTailDropsThePartThatDoesNotFitAndThoseAfterIt)
{
    TCFrameRecInfo r = Full();
    const auto good = StoreRec(r);
    // In the full tail the text ends at byte 8, the picture at 11, the second string at 15 and the
    // third at 17. Each cut falls short of one of these ends, and the last case keeps everything.
    struct Case {
        const char* name;
        size_t tail; // bytes of the 17-byte tail kept
        uint16_t text, picture, second, third;
    } cases[] = {
        {"text does not fit", 7, 0, 0, 0, 0},
        {"picture does not fit", 10, 4, 0, 0, 0},
        {"second string does not fit", 13, 4, 3, 0, 0},
        {"third string does not fit", 16, 4, 3, 2, 0},
        {"everything fits", 17, 4, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        bytes.resize(12 + 72 + c.tail);
        // The tail size in the header is lowered to match, so the element itself is complete and
        // only its parts are too long for it.
        fw::PutU32(bytes.data() + 8, uint32_t(c.tail));
        TCFrameRecInfo back;
        Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
        EXPECT_EQ(back.m_textLength, c.text);
        EXPECT_EQ(back.m_pictureSize, c.picture);
        EXPECT_EQ(back.m_secondLength, c.second);
        EXPECT_EQ(back.m_thirdLength, c.third);
        EXPECT_EQ(back.m_text.empty(), c.text == 0);
        EXPECT_EQ(back.m_third.empty(), c.third == 0);
    }
    // Dropping parts is silent, unlike a damaged fixed part.
    EXPECT_TRUE(log.shown.empty());
}

TEST_F(FrameRecInfoTest, MissingFixedPartFailsTheLoad)
{
    TCFrameRecInfo r;
    auto bytes = StoreRec(r);
    // Leaves the 12-byte header and only 28 of the 72 fixed bytes.
    bytes.resize(40);
    TCFrameRecInfo back;
    EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{TCFrameRecInfo::kReadFailedMessage});
}

TEST_F(FrameRecInfoTest, PictureMarkedNotStoredIsLeftOut)
{
    TCFrameRecInfo r = Full();
    r.m_optionBits |= TCFrameRecInfo::kPictureNotStored;
    const auto bytes = StoreRec(r);
    EXPECT_EQ(fw::RecordView(bytes).U16(12 + 66), 0);
    // The 3 picture bytes are gone from the tail size too: 8 for the text and 6 for the strings.
    EXPECT_EQ(fw::RecordView(bytes).U32(8), 8u + 4u + 2u);
}

TEST_F(FrameRecInfoTest, NamesAreCutToTwentyCharacters)
{
    TCFrameRecInfo r;
    // 25 letters go in, and the 20th is T.
    r.SetName("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(r.GetName(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(r.m_name[20], 0);
    r.SetName("");
    EXPECT_EQ(r.GetName(), "");
}

TEST_F(FrameRecInfoTest, Setters)
{
    TCFrameRecInfo r;
    // All bits start set, so the check below shows that only the one mark is cleared.
    r.m_optionBits = 0xFF;
    EXPECT_EQ(SetRecInfoText(&doc, &r, 0, nullptr), 1);
    // An empty text still counts its terminator, though no buffer is made for it.
    EXPECT_EQ(r.m_textLength, 1);
    EXPECT_TRUE(r.m_text.empty());
    EXPECT_EQ(r.m_changed, 1);
    EXPECT_EQ(r.m_optionBits, 0xFF & ~TCFrameRecInfo::kContentSetMark);

    r.m_contentFlags = 0;
    EXPECT_EQ(SetRecInfoPicture(&doc, &r, 0, nullptr), 1);
    EXPECT_EQ(r.m_pictureSize, 1);
    EXPECT_FALSE(r.m_contentFlags & TCFrameRecInfo::kHasPicture);

    const char16_t raw[] = u"hello";
    EXPECT_EQ(SetRecInfoTextRaw(&doc, &r, 5, raw), 1);
    // The raw setter counts just the five units given; SetRecInfoText would have stored 6.
    EXPECT_EQ(r.m_textLength, 5);
    EXPECT_EQ(SetRecInfoTextRaw(&doc, &r, 0, nullptr), 1);
    EXPECT_FALSE(r.m_contentFlags & TCFrameRecInfo::kHasText);

    // Missing document or record, and lengths past the 16-bit fields, change nothing.
    std::vector<char16_t> huge(0x10000, u'x');
    EXPECT_EQ(SetRecInfoText(nullptr, &r, 1, u"a"), 0);
    EXPECT_EQ(SetRecInfoAttributes(&doc, nullptr, 0, 0, 0), 0);
    // The limits differ by one: 0xFFFF is refused here because the terminator would make it
    // 0x10000, while the raw setter accepts 0xFFFF and refuses only from 0x10000.
    EXPECT_EQ(SetRecInfoText(&doc, &r, 0xFFFF, huge.data()), 0);
    EXPECT_EQ(SetRecInfoTextRaw(&doc, &r, 0x10000, huge.data()), 0);
    // Still 0 from the empty raw text above, so none of the refused calls touched the record.
    EXPECT_EQ(r.m_textLength, 0);
}

TEST_F(FrameRecInfoTest, CopiesBetweenRecords)
{
    TCFrameRecInfo src = Full();
    TCFrameRecInfo dst;
    // Given a string of its own so the copy can be seen to leave it alone.
    dst.m_secondLength = 1;
    dst.m_second = {'q'};
    EXPECT_EQ(CopyRecInfoContent(&dst, &src), 1);
    EXPECT_EQ(dst.GetName(), "Seal");
    EXPECT_EQ(dst.GetText(), "abc");
    EXPECT_EQ(dst.m_pictureSize, 3);
    EXPECT_EQ(dst.m_second, std::vector<uint16_t>{'q'}); // strings are not touched
    EXPECT_EQ(dst.m_number, 0);

    TCFrameRecInfo empty;
    // Copying from a record without content clears the destination's text and picture instead of
    // keeping them.
    EXPECT_EQ(CopyRecInfoContent(&dst, &empty), 1);
    EXPECT_EQ(dst.m_textLength, 0);
    EXPECT_TRUE(dst.m_picture.empty());

    EXPECT_EQ(AssignRecInfo(&dst, &src), 1);
    // Changing the source afterwards shows that the destination holds its own buffer.
    src.m_text[0] = 'Z';
    EXPECT_EQ(dst.GetText(), "abc");
    EXPECT_EQ(dst.m_number, -3);
    EXPECT_EQ(dst.m_third, std::vector<uint16_t>{'z'});
    EXPECT_EQ(AssignRecInfo(nullptr, &src), 0);
    EXPECT_EQ(CopyRecInfoContent(&dst, nullptr), 0);
}

TEST_F(FrameRecInfoTest, StoredBehindItsFrame)
{
    ScopedFactories factories;
    // Must come before the load, since the frame makes its record through this factory.
    RegisterFrameRecInfoFactory();
    TCFrame f;
    f.m_id = 8;
    auto r = std::make_unique<TCFrameRecInfo>(Full());
    // Ownership moves to the frame, and r is null afterwards.
    f.SetRecordInfo(std::move(r));
    const auto bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); }, &doc);
    TCFrame back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }, &doc);
    auto* read = dynamic_cast<TCFrameRecInfo*>(back.GetRecordInfo());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetText(), "abc");
}

TEST_F(FrameRecInfoTest, DrawPictureStretchesTheDibOverTheRectangle)
{
    fw::gditest::EnsureGuiApp();
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const std::vector<uint8_t> dib = fw::ImageToDib(red, 24);
    TCFrameRecInfo r;
    // The raw setter keeps the size equal to the DIB's, without the extra byte that
    // SetRecInfoPicture counts.
    ASSERT_EQ(SetRecInfoPictureRaw(&doc, &r, int(dib.size()), dib.data()), 1);
    fw::ImageDC dc(20, 20);
    r.DrawPicture(dc, {5, 5, 15, 15});
    // The 2 by 2 image is stretched over 5 to 15 in both directions, so (10, 10) is covered, while
    // (2, 2) lies outside and keeps the white background.
    EXPECT_EQ(dc.image().pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(dc.image().pixelColor(2, 2), QColor(255, 255, 255));

    // A damaged picture draws nothing.
    TCFrameRecInfo bad;
    // Three bytes are shorter than any DIB header, so no image can be read from them.
    SetRecInfoPictureRaw(&doc, &bad, 3, dib.data());
    fw::ImageDC dc2(20, 20);
    bad.DrawPicture(dc2, {0, 0, 20, 20});
    EXPECT_EQ(dc2.image().pixelColor(10, 10), QColor(255, 255, 255));
}

// Bytes laid out by hand from the record's table: element tag, fixed size, tail size, the
// 72-byte fixed block, then text, picture, second and third strings end to end.
TEST_F(FrameRecInfoTest, HandWrittenElementReadsFieldByFieldAndWritesBackTheSameBytes)
{
    std::vector<uint8_t> b(12 + 72, 0);
    // Both helpers put the low byte first, independent of the machine's own byte order.
    const auto u16 = [&](size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
    const auto u32 = [&](size_t at, uint32_t v) { u16(at, uint16_t(v)), u16(at + 2, uint16_t(v >> 16)); };
    u32(0, 0x11012200);
    u32(4, 72);
    // Text 6 bytes, picture 2, second string 2 and third 4 make 14.
    u32(8, 2 * 3 + 2 + 2 * 1 + 2 * 2);
    const size_t f = 12;
    u16(f + 0, 88);
    u16(f + 2, 0xFFF9); // number -7
    // A character outside Latin shows that names are kept as full 16-bit units.
    u16(f + 4, u'\uACB0');
    u16(f + 6, u'X');
    b[f + 46] = 3;
    u16(f + 48, 0xBEEF);
    b[f + 50] = 1;
    // The dialog switch and the content-set mark. Bit 0x10 must stay clear, or storing would drop
    // the picture and the final comparison would fail.
    b[f + 51] = 0x05;
    b[f + 52] = 1;
    b[f + 53] = 0x9A;
    u32(f + 56, 0x00FF8000);
    u16(f + 60, 240);
    b[f + 62] = 0x44;
    b[f + 63] = 0x77;
    // The 3 counts the terminator pushed after "OK" below; GetText leaves it out again.
    u16(f + 64, 3);
    u16(f + 66, 2);
    u16(f + 68, 1);
    u16(f + 70, 2);
    for (uint16_t u : {u'O', u'K', u'\0'})
        b.push_back(uint8_t(u)), b.push_back(uint8_t(u >> 8));
    b.push_back(0xD1);
    b.push_back(0xD2);
    b.push_back('s'), b.push_back(0);
    b.push_back('t'), b.push_back(0), b.push_back('u'), b.push_back(0);

    TCFrameRecInfo r;
    Load(b, [&](fw::Archive& ar) { r.Serialize(ar); });
    EXPECT_EQ(r.m_number, -7);
    EXPECT_EQ(r.GetName(), QStringLiteral("\uACB0X"));
    EXPECT_EQ(r.m_contentFlags, 3);
    // The field is signed, so 0xBEEF is held as a negative number and has to be cast back for the
    // comparison.
    EXPECT_EQ(uint16_t(r.m_keptValue), 0xBEEF);
    EXPECT_EQ(r.m_dialogValue, 1);
    EXPECT_EQ(r.m_optionBits, 5);
    EXPECT_EQ(r.m_changed, 1);
    EXPECT_EQ(r.m_keptByte, 0x9A);
    EXPECT_EQ(r.m_textColour, 0x00FF8000u);
    EXPECT_EQ(r.m_fontSize, 240);
    EXPECT_EQ(r.m_alignment, 0x44);
    EXPECT_EQ(r.m_keptByte2, 0x77);
    EXPECT_EQ(r.GetText(), QStringLiteral("OK"));
    EXPECT_EQ(r.m_pictureSize, 2);
    EXPECT_EQ(r.m_picture[0], 0xD1);
    EXPECT_EQ(r.m_second.front(), u's');
    EXPECT_EQ(r.m_third[1], u'u');
    // Holds for the whole element because b leaves fixed-part bytes 47, 54 and 55 at zero, and
    // storing puts no field there.
    EXPECT_EQ(StoreRec(r), b);
}
