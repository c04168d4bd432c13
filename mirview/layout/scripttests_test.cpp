/*
 * Checks the character, face, attribute and byte-conversion functions against fixed expected
 * values. One table drives most of the code tests, each row giving the answers of several
 * functions for one character, while the line, document and attribute cases build small model
 * objects first. The conversion case depends on the shared model hooks and therefore sets them to
 * a known state before its first call.
 */
#include "layout/scripttests.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/fonttable.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

namespace {

// Each field after code is the exact value expected from a call in the loop below: 0x300A has 0,
// 0, 0, 1, 1, 0, turned with or without bit 7 because it lies in 0x3008 to 0x3011.
struct CharRow {
    uint32_t code;
    int vowel;
    int tone;
    int letter;
    int turnedPlain;   // attribute byte 0, Latin face without its own upright punctuation
    int turnedByAttr;  // attribute byte with bit 7
    int uprightAlnum;  // flags byte 0x40
};

TEST(ScriptTests, SampleCharacters)
{
    // 416 is a vowel but no letter here, since the letter test covers just ASCII and Hangul. 183
    // and 0x3002 expect 0 in both turned columns: their case returns before bit 7 is looked at.
    const CharRow rows[] = {
        {'a', 1, 0, 1, 0, 1, 1},     {'Y', 1, 0, 1, 0, 1, 1},     {'b', 0, 0, 1, 0, 1, 1},
        {'5', 0, 0, 0, 0, 1, 1},     {0xAC00, 0, 0, 1, 0, 1, 0},  {0x3131, 0, 0, 1, 0, 1, 0}, // Hangul, jamo
        {0x6F22, 0, 0, 0, 0, 1, 0},  {0x05D0, 0, 0, 0, 0, 1, 0},  // Hanja, Hebrew
        {416, 1, 0, 0, 0, 1, 0},     {0x0301, 0, 1, 0, 0, 1, 0},  {0x0302, 0, 0, 0, 0, 1, 0},
        {'(', 0, 0, 0, 1, 1, 0},     {'~', 0, 0, 0, 1, 1, 0},     {'!', 0, 0, 0, 0, 1, 0},
        {0x2018, 0, 0, 0, 1, 1, 0},  {0x300A, 0, 0, 0, 1, 1, 0},  {0x3012, 0, 0, 0, 0, 1, 0},
        {0xFFE5, 0, 0, 0, 1, 1, 0},  {183, 0, 0, 0, 0, 0, 0},     {0x3002, 0, 0, 0, 0, 0, 0},
    };
    for (const CharRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << r.code);
        EXPECT_EQ(IsVietnameseVowel(r.code), r.vowel);
        EXPECT_EQ(IsVietnameseToneMark(r.code), r.tone);
        EXPECT_EQ(IsHangulOrLatinLetter(r.code), r.letter);
        EXPECT_EQ(IsTurnedInVertical(r.code, 0, false), r.turnedPlain);
        EXPECT_EQ(IsTurnedInVertical(r.code, 0x80, false), r.turnedByAttr);
        EXPECT_EQ(IsUprightAlnum(r.code, 0x40), r.uprightAlnum);
        EXPECT_EQ(IsUprightAlnum(r.code, 0xC0), 0);
    }
    // ASCII punctuation stands upright in a face that has its own vertical forms.
    EXPECT_EQ(IsTurnedInVertical('"', 0, true), 0);
    EXPECT_EQ(IsTurnedInVertical('"', 0, false), 1);
}

TEST(ScriptTests, VerticalPunctuation)
{
    EXPECT_EQ(ToVerticalPunctuation('1', '.'), 183u) << "the full stop of 1.5";
    EXPECT_EQ(ToVerticalPunctuation('d', '.'), 0x3002u);
    EXPECT_EQ(ToVerticalPunctuation('1', ','), 0x3001u);
    EXPECT_EQ(ToVerticalPunctuation('1', ';'), uint32_t(';'));
}

TEST(ScriptTests, VietnameseClusterOnALine)
{
    TCLine line;
    TCCharNodeArray* nodes = line.EnsureNodes();
    nodes->Add(MakeCharNode('a', 0, 0));
    nodes->Add(MakeCharNode(0x0301, 0, 0));
    nodes->Add(MakeCharNode('n', 0, 0));
    // The code is that of a tone mark, so the node's kind is all that can make the answer 0.
    nodes->Add(MakeCharNode(0x0301, 0, 3)); // an object node: not text
    EXPECT_EQ(IsInsideVietnameseCluster(&line, 1), 1);
    EXPECT_EQ(IsInsideVietnameseCluster(&line, 2), 0);
    EXPECT_EQ(IsInsideVietnameseCluster(&line, 0), 0);
    EXPECT_EQ(IsToneMarkAt(&line, 3), 0);
    EXPECT_EQ(IsToneMarkAt(&line, 9), 0);
    EXPECT_EQ(IsVietnameseVowelAt(nullptr, 0), 0);
}

TEST(ScriptTests, FaceNames)
{
    EXPECT_EQ(IsUnicodeCompleteFace(QStringLiteral("lucida sans unicode")), 1);
    EXPECT_EQ(IsUnicodeCompleteFace(QStringLiteral("새굴림")), 1);
    EXPECT_EQ(IsUnicodeCompleteFace(QStringLiteral("굴림")), 0);

    CZelDoc doc;
    TCFontEntry entry;
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("견명조"));
    entry.SetLogFont(lf);
    const int own = doc.GetFontArray()->FindOrAddFont(entry);
    EXPECT_EQ(HasOwnVerticalPunctuation(&doc, own), 0);
    EXPECT_EQ(HasOwnVerticalPunctuation(&doc, 0), 1);
    EXPECT_EQ(HasOwnVerticalPunctuation(&doc, 999), 1);
    EXPECT_EQ(HasOwnVerticalPunctuation(nullptr, own), 1);
}

TEST(ScriptTests, SameRunFontIgnoresUnderlineButNotFaceOrColour)
{
    CZelDoc doc;
    TCTextAttArray* table = doc.GetTextAttArray();
    TCTextAtt base;
    base.SetLatinFace(1);
    TCTextAtt underlined = base;
    underlined.SetStyle(TCTextAtt::kStyleUnderline);
    TCTextAtt red = base;
    red.SetTextColor(0x0000FF);
    TCTextAtt bigger = base;
    bigger.SetHangulSize(400);
    const uint16_t a = table->FindOrAdd(base);
    const uint16_t b = table->FindOrAdd(underlined);
    const uint16_t c = table->FindOrAdd(red);
    const uint16_t d = table->FindOrAdd(bigger);
    // Different indexes prove that the underline made a second table entry; otherwise the next
    // check would pass on the equal-index shortcut without comparing anything.
    ASSERT_NE(a, b);
    EXPECT_EQ(SameRunFont(&doc, a, b, true), 1);
    EXPECT_EQ(SameRunFont(&doc, a, c, false), 1);
    EXPECT_EQ(SameRunFont(&doc, a, c, true), 0);
    EXPECT_EQ(SameRunFont(&doc, a, d, false), 0);
    // Equal indexes match before the table is read, so it does not matter whether 7000 has an
    // entry.
    EXPECT_EQ(SameRunFont(&doc, 7000, 7000, true), 1);
    // Out-of-range indexes stand for the default entry.
    EXPECT_EQ(SameRunFont(&doc, 7000, 0, true), SameRunFont(&doc, 0, 0, true));
}

// The ids carry sublanguage bits that the mask must remove: 0x0412 becomes 0x12 and gives 1, and
// 0x0407 becomes 0x07, which is not in the table and gives 0.
TEST(ScriptTests, KeyboardLanguageCodes)
{
    const std::pair<uint16_t, uint8_t> rows[] = {
        {0x0412, 1}, {0x0804, 2}, {0x0411, 3}, {0x0409, 4}, {0x0401, 178}, {0x0429, 178},
        {0x040D, 177}, {0x041E, 222}, {0x042A, 163}, {0x042B, 204}, {0x0437, 204}, {0x0407, 0},
    };
    for (auto [lang, code] : rows)
        EXPECT_EQ(CharsetFromLanguageId(lang), code) << std::hex << lang;
}

TEST(ScriptTests, ByteUnitsToUnicode)
{
    // With no converter hook set, the first conversion goes through iconv.
    ScopedModelHooks hooks({});
    // "가" is B0 A1 in code page 949; CR LF keeps only the LF.
    QString text;
    // The last 0xB0 is a lead byte without a trail byte and the CR before it has no LF, so both
    // must come through unchanged.
    for (int u : {0xB0, 0xA1, int('x'), int('\r'), int('\n'), int('y'), int('\r'), 0xB0})
        text += QChar(u);
    ConvertByteUnitsToUnicode(text);
    EXPECT_EQ(text, QString::fromUtf16(u"\uAC00x\ny\r\u00B0"));

    QString empty;
    ConvertByteUnitsToUnicode(empty);
    EXPECT_TRUE(empty.isEmpty());

    // The hook answers 0xD7A3 where iconv gives 0xAC00, so the result tells which converter ran.
    ModelHooks().cp949CodeToUnicode = [](uint32_t code) -> uint32_t { return code == 0xB0A1 ? 0xD7A3 : code; };
    QString hooked = QString(QChar(0xB0)) + QChar(0xA1);
    ConvertByteUnitsToUnicode(hooked);
    EXPECT_EQ(hooked, QString(QChar(0xD7A3)));
}

} // namespace
