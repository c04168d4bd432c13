// Hanja code values: planes, external codes, the hexadecimal text of user words, and the
// abbreviation files by interface language.
#include <gtest/gtest.h>

#include "framework/codepage.h"
#include "sinoconv/dicttable.h"
#include "sinoconv/hanjacode.h"
#include "sinoconv/hanjafonts.h"
#include "sinoconv/sinotest.h"

namespace {

class ForcedExtended {
public:
    explicit ForcedExtended(int on) : m_before(sino::ForceExtendedHanja(on)) {}
    ~ForcedExtended() { sino::ForceExtendedHanja(m_before); }

private:
    int m_before;
};

} // namespace

TEST(HanjaCode, PlanesExternalCodesAndTheirLimits)
{
    ForcedExtended extended(1);
    struct Case {
        uint16_t value;
        int plane;
        uint16_t planeCode;
    } cases[] = {
        {0x4000, 0, 0xCAA1},                 // 伽, the first KS X 1001 Hanja
        {0x4000 + 4887, 0, 0xFDFE},          // the last
        {0x5318, 1, 0xCAA1},                 // the first extended Hanja opens plane 1 (row 52)
        {0x4000 + 104 * 94, 2, 0xCAA1},      // row 104
        {0x4000 + 156 * 94 + 93, 3, 0xCAFE}, // row 156, last column
        {0x7D97, 3, 0xD5E6},                 // the last extended value: n 15767, row 167, column 69
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        sino::HanjaCode code;
        ASSERT_TRUE(code.SetValue(c.value));
        int plane = -1;
        uint16_t planeCode = 0;
        ASSERT_TRUE(code.ToPlaneCode(&plane, &planeCode));
        EXPECT_EQ(plane, c.plane);
        EXPECT_EQ(planeCode, c.planeCode);
        sino::HanjaCode back;
        ASSERT_TRUE(back.SetFromPlaneCode(plane, planeCode));
        EXPECT_EQ(back.Value(), c.value);
        EXPECT_EQ(code.IsExtendedRow(), c.plane != 0);
    }
    sino::HanjaCode code;
    EXPECT_FALSE(code.SetValue(0x3FFF));
    EXPECT_FALSE(code.SetValue(0x7D98));
    // External codes: a KS X 1001 code takes lead bytes 0xCA to 0xFD only.
    EXPECT_TRUE(code.SetFromExternal(0xFDFE));
    EXPECT_EQ(code.Value(), 0x4000 + 4887);
    EXPECT_FALSE(code.SetFromExternal(0xFEA1));
    EXPECT_TRUE(code.SetFromExternal(sino::ExtendedInternalCode(238)));  // second row of 238
    EXPECT_EQ(code.Value(), 0x5318 + 238);
    uint16_t external = 0;
    EXPECT_EQ(code.ToExternal(true, &external), 1);
    EXPECT_EQ(external, 0x1211);
    EXPECT_EQ(code.ToExternal(false, &external), 2);
    EXPECT_NE(external, 0x1211) << "the pair table's character";
    ASSERT_TRUE(code.SetValue(0x4000));
    EXPECT_EQ(code.ToExternal(true, &external), 0);
    EXPECT_EQ(external, u'伽');
    EXPECT_EQ(code.ToHex(), QStringLiteral("4000"));
}

TEST(HanjaCode, HexadecimalTextsBuildOrEmptyTheList)
{
    ForcedExtended extended(1);
    struct Case {
        const char* text;
        std::vector<uint16_t> values;  // empty: refused
    } cases[] = {
        {"4000400A", {0x4000, 0x400A}},
        {"4000400", {}},         // a first group 0400 is below 0x4000
        {"5318", {0x5318}},
        {"400", {}},
        {"4000400a", {}},        // upper case only
        {"", {}},
        {"400040004000400040004000", {0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sino::HanjaCodeList list;
        EXPECT_EQ(list.FromHex(QString::fromLatin1(c.text)), !c.values.empty());
        std::vector<uint16_t> values;
        for (const sino::HanjaCode& code : list.Codes())
            values.push_back(code.Value());
        EXPECT_EQ(values, c.values);
        if (!c.values.empty()) {
            EXPECT_EQ(list.ToHex(), QString::fromLatin1(c.text));
        }
    }
    // Without a face for them, extended values are refused everywhere.
    ForcedExtended none(0);
    sino::HanjaCodeList list;
    EXPECT_FALSE(list.FromHex(QStringLiteral("40005318")));
    EXPECT_TRUE(list.IsEmpty());
    sino::HanjaCode code;
    EXPECT_FALSE(code.SetFromExternal(sino::ExtendedInternalCode(0)));
    // A word with an extended Hanja has no KS X 1001 text.
    ForcedExtended back(1);
    ASSERT_TRUE(list.FromHex(QStringLiteral("40005318")));
    QByteArray ks;
    EXPECT_FALSE(list.ToKsText(&ks, 100));
    ASSERT_TRUE(list.FromHanjaText(QStringLiteral("伽佳")));
    EXPECT_TRUE(list.ToKsText(&ks, 100));
    EXPECT_EQ(ks, QByteArray("\xCA\xA1\xCA\xA2"));
    EXPECT_FALSE(list.FromHanjaText(QStringLiteral("伽가")));
}

TEST(AbbreviationFiles, FollowTheInterfaceLanguage)
{
    sinotest::Dictionary dictionary;
    struct Case {
        unsigned short language;
        const char* file;
    } cases[] = {{1042, "ABBRD.DAT"}, {1041, "ABBRDJ.DAT"}, {2052, "ABBRDC.DAT"}, {1033, "ABBRDE.DAT"}, {1031, "ABBRDE.DAT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        sino::AbbrTable table(dictionary.Folder(), c.language);
        ASSERT_TRUE(table.Open());
        EXPECT_TRUE(table.DataPath().endsWith(QLatin1String(c.file)));
    }
    // A language without a code page reads no text.
    {
        fw::xbase::Table t;
        ASSERT_TRUE(t.Open(dictionary.File("ABBRDE.DAT")));
        ASSERT_EQ(t.AppendBlank(), 0);
        t.SetFieldBytes(0, "key");
        t.SetFieldBytes(1, "text");
        ASSERT_TRUE(t.Flush());
    }
    QFile::remove(dictionary.File("ABBRIE.DAT"));
    sino::AbbrTable german(dictionary.Folder(), 1031);
    ASSERT_TRUE(german.Open());
    german.shortKey = QStringLiteral("kept");
    german.GoBof();
    german.ReadRecord(false);
    EXPECT_EQ(german.shortKey, QStringLiteral("kept"));
    EXPECT_FALSE(german.Seek(QStringLiteral("key"), true));
    sino::AbbrTable english(dictionary.Folder(), 1033);
    ASSERT_TRUE(english.Open());
    english.SelectTag("t_shortkey");
    EXPECT_TRUE(english.Seek(QStringLiteral("key"), true));
    EXPECT_EQ(english.expansion, QStringLiteral("text"));
    EXPECT_FALSE(english.SelectTag("T_Hanja"));
}
