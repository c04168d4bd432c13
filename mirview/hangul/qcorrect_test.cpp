#include "hangul/qcorrect.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/codepage.h"
#include "mir_testdirs.h"

namespace {

// Byte builders for fixtures written field by field.
void U16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void U32(QByteArray& b, uint32_t v)
{
    U16(b, uint16_t(v & 0xFFFF));
    U16(b, uint16_t(v >> 16));
}
// A marked (UTF-16) string with a u8 length, or a u16 length when long is asked.
void Marked(QByteArray& b, const QString& s, bool longLength = false)
{
    b.append("\xFF\xFE\xFF", 3);
    if (longLength) {
        b.append(char(0xFF));
        U16(b, uint16_t(s.size()));
    } else {
        b.append(char(s.size()));
    }
    for (QChar c : s)
        U16(b, c.unicode());
}

// Two entries: "teh" → "the" (marked, u8 length) and 읍니다 → 습니다 (a word-ending entry, the
// word as code page 949 bytes, the replacement with a u16 length). Stored reversed.
QByteArray MixedFixture()
{
    QByteArray b;
    U32(b, 2);
    b.append(char(1)).append(char(0)).append(char(1)).append(char(0));
    U16(b, 2);
    Marked(b, QStringLiteral("het"));
    b.append(char(6));
    b.append("\xB4\xD9\xB4\xCF\xC0\xBE", 6); // 다니읍 in code page 949
    U16(b, 2);
    Marked(b, QStringLiteral("eht"));
    Marked(b, QString::fromUtf8("다니습"), true);
    U16(b, 2);
    U32(b, 0);
    U32(b, 1);
    return b;
}

TEST(QuickCorrectionTable, ReadsAFixtureWrittenFieldByField)
{
    TCQCRT t;
    ASSERT_TRUE(t.Read(MixedFixture()));
    EXPECT_EQ(t.quickCorrection, 1);
    EXPECT_EQ(t.beep, 0);
    EXPECT_EQ(t.autoConvert, 1);
    EXPECT_EQ(t.backgroundSpelling, 0);
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].word, QStringLiteral("teh"));
    EXPECT_EQ(t.entries[0].replacement, QStringLiteral("the"));
    EXPECT_EQ(t.entries[0].flag, 0u);
    EXPECT_EQ(t.entries[1].word, QString::fromUtf8("읍니다"));
    EXPECT_EQ(t.entries[1].replacement, QString::fromUtf8("습니다"));
    EXPECT_EQ(t.entries[1].flag, 1u);
}

TEST(QuickCorrectionTable, MarkedTableSavesBackByteIdentical)
{
    QByteArray b;
    U32(b, 1);
    b.append(char(0)).append(char(1)).append(char(0)).append(char(1));
    U16(b, 1);
    Marked(b, QString::fromUtf8("ㅁㅁ"));
    U16(b, 1);
    Marked(b, QString(300, QChar(u'x')), true);
    U16(b, 1);
    U32(b, 7);
    TCQCRT t;
    ASSERT_TRUE(t.Read(b));
    EXPECT_EQ(t.entries[0].replacement.size(), 300);
    EXPECT_EQ(t.Write(), b);
}

TEST(QuickCorrectionTable, DamagedBytesAreRefusedAndChangeNothing)
{
    const QByteArray good = MixedFixture();
    TCQCRT t;
    ASSERT_TRUE(t.Read(good));
    for (qsizetype n : {qsizetype(0), qsizetype(3), qsizetype(9), good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(t.Read(good.left(n)));
        EXPECT_EQ(t.entries.size(), 2u);
    }
    // A count far beyond the bytes, and lists that disagree.
    QByteArray huge = good;
    huge[8] = char(0xFF);
    huge[9] = char(0xFF);
    EXPECT_FALSE(t.Read(huge));
    QByteArray mismatch = good;
    mismatch[0] = 3;
    EXPECT_FALSE(t.Read(mismatch));
}

TEST(QuickCorrectionTable, FindEntry)
{
    TCQCRT t;
    const auto add = [&t](const char* word, const char* replacement, uint32_t flag) {
        t.entries.push_back({QString::fromUtf8(word), QString::fromUtf8(replacement), flag});
    };
    add("teh", "the", 0);
    add("읍니다", "습니다", 1);
    add("그러나", "그렇지만", 0);
    add("adn", " and", 0);
    add("hte", "the", 0);
    add("hte", "THE", 0); // later entries win
    struct Case {
        const char* text;
        int start; // -1: no entry
        const char* replacement;
    } cases[] = {
        {"teh", 0, "the"},                   // the whole collected text
        {"see teh", 4, "the"},               // the last word
        {"see tehx", -1, ""},                // a Latin entry must be the whole last word
        {"xteh", -1, ""},
        {"있읍니다", 1, "습니다"},           // a word ending inside a longer word
        {"저 읍니다", -1, ""},               // … never a free-standing one
        {"말 그러나는", 2, "그렇지만"},      // Hangul entry with a postposition after it
        {"a 말그러나", -1, ""},              // … but it must start the word
        {"x adn", -1, ""},                   // a replacement with a blank is not put after a blank
        {"hte", 0, "THE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TCQCRT::Match m;
        const bool found = t.FindEntry(QString::fromUtf8(c.text), m);
        EXPECT_EQ(found, c.start >= 0);
        if (found) {
            EXPECT_EQ(m.start, c.start);
            EXPECT_EQ(m.replacement, QString::fromUtf8(c.replacement));
        }
    }
}

TEST(PostpositionList, ParsesLinesAndFindsSuffixes)
{
    TCJosaArray a;
    // 은 (one syllable), 에서 (two), a line without a blank, one whose first piece is empty, one
    // whose empty piece comes after a key string, and one without keys.
    QByteArray text("\xC0\xBA dms\n"
                    "\xBF\xA1\xBC\xAD dp tj\r\n"
                    "nokeys\n"
                    "\xB4\xC2  sms\n"
                    "\xB7\xCE\xBA\xCE\xC5\xCD fh  qnxj\n"
                    "\xB0\xA1 \n");
    a.Parse(text);
    ASSERT_EQ(a.Entries().size(), 3u);
    EXPECT_EQ(a.Entries()[0].keys, "dms");
    EXPECT_EQ(a.Entries()[1].keys, "dptj");
    EXPECT_EQ(a.Entries()[1].syllables, 2);
    EXPECT_EQ(a.Entries()[1].syllableKeys, (std::vector<uint16_t>{2, 2}));
    // An empty piece after a key string uses up one syllable's turn; the rest is the last.
    EXPECT_EQ(a.Entries()[2].keys, "fhqnxj");
    std::string word = "filedptj";
    int index = 0;
    ASSERT_TRUE(a.FindSuffix(word, index));
    EXPECT_EQ(word, "file");
    EXPECT_EQ(index, 1);
    word = "file";
    EXPECT_FALSE(a.FindSuffix(word, index));
    EXPECT_EQ(index, -1);
}

TEST(HangulEnglishConversion, BothWays)
{
    EXPECT_EQ(ConvertHangulEnglish(QStringLiteral("dkssud"), nullptr), QString::fromUtf8("안녕"));
    EXPECT_EQ(ConvertHangulEnglish(QString::fromUtf8("안녕"), nullptr), QStringLiteral("dkssud"));
    EXPECT_EQ(ConvertHangulEnglish(QString::fromUtf8("ㅗ디ㅣㅐ"), nullptr), QStringLiteral("hello"));
    EXPECT_EQ(ConvertHangulEnglish(QStringLiteral("123"), nullptr), QString());
    // Typed under Caps Lock: the records restore the letters' case.
    const uint16_t caps[] = {1 << 12 | 1 << 6, 1 << 12 | 1 << 6};
    EXPECT_EQ(ConvertHangulEnglish(QStringLiteral("RK"), caps), QString::fromUtf8("가"));
    const uint16_t syllableCaps[] = {2 << 12 | 0b11 << 6};
    EXPECT_EQ(ConvertHangulEnglish(QString::fromUtf8("가"), syllableCaps), QStringLiteral("RK"));
    // Shift held for a key gives its capital letter, Caps Lock turns that round; a jamo whose key
    // needs Shift is a capital by itself.
    struct Case {
        const char* hangul;
        std::vector<uint16_t> records;
        const char* english;
    } cases[] = {
        {"ㄴ대ㅕㅣ", {1 << 12 | 1, 2 << 12, 1 << 12, 1 << 12}, "Seoul"},
        {"ㅗ디ㅣㅐ", {1 << 12 | 1, 2 << 12, 1 << 12, 1 << 12}, "Hello"},
        {"ㄴ대ㅕㅣ", {1 << 12 | 1 | 1 << 6, 2 << 12, 1 << 12, 1 << 12}, "seoul"},
        {"ㄲ", {1 << 12 | 1}, "R"},
        {"ㄲ", {1 << 12}, "R"},
        {"ㄲ", {1 << 12 | 1 | 1 << 6}, "r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(ConvertHangulEnglish(QString::fromUtf8(c.hangul), c.records.data()), QString::fromLatin1(c.english));
    }
}

} // namespace

namespace {

// The list the program installs parses whole: every line an entry whose keys type it.
TEST(PostpositionList, InstalledListParses)
{
    TCJosaArray a;
    ASSERT_TRUE(a.Load(QStringLiteral(MIR_BINARY_DIR "/bin/data/JOSA.DAT")));
    ASSERT_GT(a.Entries().size(), 20u);
    for (const TCJosa& j : a.Entries())
        EXPECT_EQ(ConvertHangulEnglish(QString::fromStdString(j.keys), nullptr), fw::AnsiToUnicode(j.text)) << j.keys;
}

} // namespace
