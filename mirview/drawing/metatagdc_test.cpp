/*
 * Exercises the tagging context from outside: each test wraps a recorder or a recording context,
 * draws or tags through it, then inspects what reached the wrapped side. For enhanced metafiles
 * the bytes from Finish are played back and reduced to short strings by PlayedTags, so a test
 * compares the whole record sequence, order included. Inner scopes matter, because the tagging
 * context's destructor can still write a closing record and must run before the result is read.
 * The MetaTagRecords tests need no context and check record bytes and frame kinds directly.
 */
#include "drawing/metatagdc.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"

namespace {

using fw::gditest::RecordingDC;

// The tag records of a finished metafile, played back through the player, as "kind:value" or
// "kind:'text'".
QStringList PlayedTags(const std::vector<uint8_t>& emf)
{
    QStringList out;
    fw::DC sink;
    const bool ok = fw::PlayEmf(sink, emf, QRect(0, 0, 100, 100), [&](uint32_t type, std::vector<uint8_t>& rec) {
        // In an EMF comment record the type and size take 8 bytes, the data length follows at
        // offset 8 and the data starts at 12. The size test keeps the length read in bounds, and
        // the min below keeps a too large length from reaching past the record.
        if (type == fw::EMR_GDICOMMENT && rec.size() >= 12) {
            const uint32_t n = fw::GetU32(rec.data() + 8);
            if (const auto tag = ReadMetaTagRecord(std::span<const uint8_t>(rec).subspan(12, std::min<size_t>(n, rec.size() - 12)))) {
                // A record without a readable value shows up as 999, so it fails the list
                // comparison instead of passing for a 0.
                if (tag->kind == kMetaTagPictureName)
                    out << QStringLiteral("%1:'%2'").arg(tag->kind).arg(tag->Text());
                else
                    out << QStringLiteral("%1:%2").arg(tag->kind).arg(tag->Value().value_or(999));
            }
        }
        return true;
    });
    EXPECT_TRUE(ok);
    return out;
}

class MetaTagTest : public ::testing::Test {
protected:
    MetaTagTest() { fw::gditest::EnsureGuiApp(); }
};

TEST_F(MetaTagTest, TextRunsAreTaggedLazilyAndRoundTrip)
{
    fw::EmfRecorder emf(QRect(0, 0, 2000, 2000));
    {
        TCMetaTagDC tag;
        EXPECT_EQ(tag.AttachFrom(emf), 12);
        EXPECT_EQ(tag.SetTextTagMode(1), 1);
        EXPECT_EQ(tag.SetTextTagMode(1), 0);  // unchanged
        tag.TextOut(10, 10, QStringLiteral("ab"));
        tag.TextOut(10, 30, QStringLiteral("cd"));  // no second begin record
        tag.ExtTextOut(10, 50, 0, nullptr, QStringLiteral("ef"));  // ends the run at once
        tag.ExtTextOut(10, 70, 0, nullptr, QStringLiteral("gh"));
        tag.BeginObject(kMetaTagPicture);
        tag.WriteTextRecord(kMetaTagPictureName, QStringLiteral("pic.png"));
        tag.EndObject(kMetaTagPicture);
        tag.WriteValueRecord(kMetaTagPage, 3);
        tag.SetTextTagMode(1);  // left open: the destructor closes it
    }
    // The first TextOut writes 1:1 and the first ExtTextOut writes 1:0, so "gh" adds nothing. No
    // text follows the last SetTextTagMode(1), so its begin record is never written and the list
    // ends in a 1:0 without a 1:1 before it.
    EXPECT_EQ(PlayedTags(emf.Finish()),
              QStringList({"1:1", "1:0", "30:1", "13:'pic.png'", "30:0", "9:3", "1:0"}));
}

TEST_F(MetaTagTest, ForwardsDrawingAndState)
{
    RecordingDC rec;
    TCMetaTagDC tag;
    EXPECT_EQ(tag.AttachFrom(rec), 0);
    tag.SetTextColor(0x0000FF);
    tag.Rectangle(1, 2, 3, 4);
    tag.TextOut(5, 6, QStringLiteral("x"));
    EXPECT_EQ(tag.GetTextColor(), 0x0000FFu);
    EXPECT_EQ(rec.GetTextColor(), 0x0000FFu);
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("Rectangle 1 2 3 4")));
    // TextOut reaches the wrapped context as an ExtTextOut with options 0.
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("ExtTextOut 5 6 0x000000 \"x\"")));
}

TEST_F(MetaTagTest, NothingIsWrittenOffMetafilesOrWhileSuppressed)
{
    RecordingDC screen;
    {
        TCMetaTagDC tag;
        tag.AttachFrom(screen);
        tag.SetTextTagMode(1);
        tag.TextOut(0, 0, QStringLiteral("a"));
        tag.WriteValueRecord(kMetaTagPage, 1);
        tag.WriteTextRecord(kMetaTagPictureName, QStringLiteral("x"));
    }
    // Both prefixes are checked because enhanced metafiles take records as GdiComment and classic
    // ones as Escape.
    for (const QString& line : screen.Lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("GdiComment")) || line.startsWith(QStringLiteral("Escape")))
            << line.toStdString();

    CZelDoc doc;
    doc.m_tagSuppression = 1;
    fw::EmfRecorder emf(QRect(0, 0, 1000, 1000));
    {
        TCMetaTagDC tag;
        tag.AttachFrom(emf);
        tag.SetOwner(&doc);
        EXPECT_EQ(tag.IsSuppressed(), 1);
        tag.WriteValueRecord(kMetaTagPage, 1);
        tag.SetTextTagMode(1);
        tag.TextOut(0, 0, QStringLiteral("a"));
    }
    // Only the closing record of the open run, which suppression does not hold back.
    EXPECT_EQ(PlayedTags(emf.Finish()), QStringList({"1:0"}));
}

TEST_F(MetaTagTest, ClassicMetafilesTakeTheCommentEscape)
{
    RecordingDC rec;
    TCMetaTagDC tag;
    tag.AttachFrom(rec);
    // The recording context attaches as type 0, so the classic type has to be set by hand after
    // AttachFrom.
    tag.SetMetafileType(4);
    tag.WriteValueRecord(kMetaTagFrame12, 1);
    // The 12 bytes are the 8-byte header and one 4-byte value.
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("Escape 15 12 bytes")));
}

TEST(MetaTagRecords, Layouts)
{
    const std::vector<uint8_t> value = MakeMetaTagValueRecord(21, 1);
    // Little-endian throughout: signature in four bytes, payload length 4 and kind 21 in two bytes
    // each, then the value in four.
    EXPECT_EQ(value, (std::vector<uint8_t>{0x29, 0x01, 0x60, 0x92, 4, 0, 21, 0, 1, 0, 0, 0}));

    const std::vector<uint8_t> text = MakeMetaTagTextRecord(kMetaTagPictureName, QStringLiteral("abc"));
    // Three characters and a terminator at 2 bytes each make a payload of 8; the header adds 8
    // more.
    ASSERT_EQ(text.size(), 16u);
    EXPECT_EQ(fw::GetU16(text.data() + 4), 8);
    const auto back = ReadMetaTagRecord(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Text(), QStringLiteral("abc"));

    // A long text is cut to what the length field can describe.
    const auto longText = MakeMetaTagTextRecord(kMetaTagPictureName, QString(40000, QLatin1Char('x')));
    // The payload is 2 * 32763 = 65526 bytes, which still fits the 16-bit length field.
    EXPECT_EQ(longText.size(), 8u + 2u * (kMetaTagMaxText + 1));

    // Cut short, wrong signature, or shorter than the header: no record.
    EXPECT_FALSE(ReadMetaTagRecord(std::span<const uint8_t>(value).first(10)));
    std::vector<uint8_t> bad = value;
    bad[0] = 0;
    EXPECT_FALSE(ReadMetaTagRecord(bad));
    EXPECT_FALSE(ReadMetaTagRecord(std::span<const uint8_t>(value).first(4)));
}

TEST(MetaTagRecords, FrameKinds)
{
    const TCMetaTagObjectState plain;
    // Kinds other than 0 are the type plus 19, as in 2 to 21 and 22 to 41. Types 1, 11 and 13 lie
    // inside or beside that range but have no kind.
    const struct {
        int type;
        uint16_t kind;
    } cases[] = {{0, 0}, {1, 0}, {2, 21}, {10, 29}, {11, 0}, {12, 31}, {13, 0}, {14, 33}, {15, 34}, {22, 41}, {23, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TCMetaTagDC::FrameKindForType(c.type, plain), c.kind);
    }
    // These three fix the precedence for type 14: equation wins over open, and open wins over
    // in-place active.
    EXPECT_EQ(TCMetaTagDC::FrameKindForType(14, {.equation = true, .openOrUiActive = true}), 43);
    EXPECT_EQ(TCMetaTagDC::FrameKindForType(14, {.openOrUiActive = true, .inPlaceActive = true}), 45);
    EXPECT_EQ(TCMetaTagDC::FrameKindForType(14, {.inPlaceActive = true}), 44);
}

TEST_F(MetaTagTest, FramesOfKindZeroGetNoRecords)
{
    fw::EmfRecorder emf(QRect(0, 0, 1000, 1000));
    {
        TCMetaTagDC tag;
        tag.AttachFrom(emf);
        TCFrame text;
        text.m_type = 3;
        TCFrame other;
        other.m_type = 11;
        tag.BeginFrame(&other);
        tag.BeginFrame(&text);
        tag.EndFrame(&text);
        tag.EndFrame(&other);
    }
    // Type 3 maps to 22 and type 11 to 0, so the outer frame leaves no trace around the inner
    // pair.
    EXPECT_EQ(PlayedTags(emf.Finish()), QStringList({"22:1", "22:0"}));
}

} // namespace
