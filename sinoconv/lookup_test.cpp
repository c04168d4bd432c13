// Ranking, the priority update, user words and short keys, on a copy of the built dictionary.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "framework/codepage.h"
#include "sinoconv/abbr.h"
#include "sinoconv/lookup.h"
#include "sinoconv/module.h"
#include "sinoconv/sinotest.h"

namespace {

using sinotest::Library;

using sinotest::AddUserWord;
using sinotest::Ks;

// Calls the exported function by name, as a host program would. A result of -1 becomes an empty
// list through std::max.
std::vector<char16_t> Candidates(const Library& lib, char16_t syllable, bool sorted)
{
    char16_t out[400];
    const int n = lib.Get<int (*)(char16_t, char16_t*, int)>(sorted ? "HangeulToSortedHanja" : "HangeulToHanja")(syllable, out, 400);
    return std::vector<char16_t>(out, out + std::max(n, 0));
}

// Appends one row to the short-key table on disk, so it has to run before the library opens that
// table. A failed ASSERT leaves this helper only; the calling test goes on.
void AddShortKey(const sinotest::Dictionary& d, const QString& key, const QString& text, const char* property)
{
    fw::xbase::Table t;
    ASSERT_TRUE(t.Open(d.File("ABBRD.DAT")));
    ASSERT_TRUE(t.OpenIndex(d.File("ABBRI.DAT")));
    ASSERT_EQ(t.AppendBlank(), 0);
    t.SetFieldBytes(t.FieldNumber("SHORTKEY"), Ks(key));
    t.SetFieldBytes(t.FieldNumber("DESCRIPTIO"), Ks(text));
    t.SetFieldBytes(t.FieldNumber("PROPERTY"), property);
    ASSERT_TRUE(t.Flush());
}

} // namespace

// The exchange order is part of the expected behaviour: a stable sort would give plain[3],
// plain[1], plain[2], plain[0] here. The candidates after the fourth must keep their unsorted
// order.
TEST(Ranking, EqualFrequenciesComeOutAsTheExchangeLeavesThem)
{
    sinotest::Dictionary dictionary;
    std::vector<char16_t> plain;
    {
        // The inner scope ends this library's life before SetFrequency changes the table files; a
        // new one then reads the changed values.
        Library lib;
        plain = Candidates(lib, u'가', false);
    }
    ASSERT_GE(plain.size(), 5u);
    const long frequencies[] = {1, 2, 2, 3};
    for (int i = 0; i < 4; ++i)
        sinotest::SetFrequency(dictionary.File("HJHNJD.DAT"), dictionary.File("HJHNJI.DAT"), "T_Hanja",
                               Ks(QString(QChar(plain[size_t(i)]))), frequencies[i]);
    Library lib;
    const std::vector<char16_t> sorted = Candidates(lib, u'가', true);
    ASSERT_EQ(sorted.size(), plain.size());
    EXPECT_EQ(std::vector<char16_t>(sorted.begin(), sorted.begin() + 4),
              (std::vector<char16_t>{plain[3], plain[2], plain[1], plain[0]}));
    EXPECT_EQ(std::vector<char16_t>(sorted.begin() + 4, sorted.end()), std::vector<char16_t>(plain.begin() + 4, plain.end()));
}

// Follows the frequencies through two choices: the fourth candidate goes to 99, then the second
// goes to 99 and the fourth drops to 98.
TEST(Ranking, AChosenCandidateComesFirstAndChoosingItAgainChangesNothing)
{
    sinotest::Dictionary dictionary;
    Library lib;
    auto priority = lib.Get<int (*)(const char16_t*, const char16_t*)>("SetHanjaPriority");
    const std::vector<char16_t> plain = Candidates(lib, u'가', false);
    ASSERT_GE(plain.size(), 5u);
    // Holds only while no candidate of this syllable has a lower frequency than a later one in the
    // built dictionary.
    EXPECT_EQ(Candidates(lib, u'가', true), plain) << "nothing chosen yet";
    const char16_t fourth[2] = {plain[3], 0};
    EXPECT_EQ(priority(u"가", fourth), 1);
    std::vector<char16_t> sorted = Candidates(lib, u'가', true);
    EXPECT_EQ(sorted[0], plain[3]);
    const QByteArray after = dictionary.Bytes("HJHNJD.DAT");
    // The row already stands at 99, so the call returns 0, and the byte comparison shows that no
    // other row was lowered either.
    EXPECT_EQ(priority(u"가", fourth), 0);
    EXPECT_EQ(dictionary.Bytes("HJHNJD.DAT"), after);
    // Another choice: it goes to the top, the first one drops below it.
    const char16_t second[2] = {plain[1], 0};
    EXPECT_EQ(priority(u"가", second), 1);
    sorted = Candidates(lib, u'가', true);
    EXPECT_EQ(sorted[0], plain[1]);
    EXPECT_EQ(sorted[1], plain[3]);
    // Empty Hangul is turned away before any table is touched.
    EXPECT_EQ(priority(u"", second), 0);
}

// Checks the limits of the caller's buffer, then that a chosen spelling moves from the third row
// to the first.
TEST(Ranking, AChosenWordSpellingComesFirstInTheSortedWords)
{
    sinotest::Dictionary dictionary;
    Library lib;
    auto sortedWords = lib.Get<int (*)(const uint16_t*, uint16_t*, int, int, int*, char16_t*, int)>("GetHanjaWordSortedArray");
    auto toCodes = lib.Get<int (*)(const char16_t*, uint16_t*, int, int)>("ScrStringToZelString");
    auto toScreen = lib.Get<int (*)(const uint16_t*, char16_t*, int)>("ZelStringToScrString");
    uint16_t word[sinotest::kConversionUnits];
    toCodes(u"가성", word, 0, 0);
    // The caller's buffer holds three rows of four: exactly those are written and cleared.
    uint16_t rows[4 * 4 + 4];
    // The fill value marks units the call did not touch. The buffer has 20 units, of which three
    // rows of four, units 0 to 11, belong to the call.
    std::fill(std::begin(rows), std::end(rows), 0x7777);
    int count = 3;
    ASSERT_EQ(sortedWords(word, rows, 0, 4, &count, nullptr, 0), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(rows[12], 0x7777) << "a fourth row is not the caller's";
    char16_t third[sinotest::kConversionUnits];
    // Row 2 starts at unit 2 * 4 = 8.
    toScreen(rows + 8, third, 0);
    EXPECT_EQ(lib.Get<int (*)(const char16_t*, const char16_t*)>("SetHanjaPriority")(u"가성", third), 1);
    // The count is both input and output, so it is set again before each call.
    count = 3;
    ASSERT_EQ(sortedWords(word, rows, 0, 4, &count, nullptr, 0), 1);
    char16_t first[sinotest::kConversionUnits];
    toScreen(rows, first, 0);
    EXPECT_EQ(QString::fromUtf16(first), QString::fromUtf16(third));
    EXPECT_EQ(rows[2], 0) << "two codes and the end";
}

// Three user rows share one key, and only the one whose hexadecimal text splits into whole groups
// of four digits may come out. The other two must be skipped without ending the walk.
TEST(UserWords, EightHexDigitsGiveTwoCodesOfTheUserKindAndSevenDropTheRow)
{
    sinotest::Dictionary dictionary;
    // 0x4000 is the first KS X 1001 Hanja (伽, CAA1), 0x400A the eleventh (CAAB).
    AddUserWord(dictionary, QStringLiteral("갸갸"), "4000400A", QStringLiteral("시험"));
    AddUserWord(dictionary, QStringLiteral("갸갸"), "4000400", QStringLiteral("버림"));
    AddUserWord(dictionary, QStringLiteral("갸갸"), "40", QStringLiteral("짧음"));
    // Made after the rows are added, so the tables are opened with them in place.
    sinotest::Core core;
    const std::u16string word = sino::TextToCodeString(QStringLiteral("갸갸"));
    uint16_t rows[64 * 8];
    char16_t meanings[64 * 16];
    int count = 64;
    ASSERT_EQ(sino::GetHanjaWordArray(reinterpret_cast<const uint16_t*>(word.c_str()), rows, 8, &count, meanings, 16), 1);
    ASSERT_EQ(count, 1);
    // 0x400A lies ten after 0x4000, and 0xCAA1 + 10 is 0xCAAB.
    EXPECT_EQ(rows[0], 0xCAA1);
    EXPECT_EQ(rows[1], 0xCAAB);
    EXPECT_EQ(rows[2], 0);
    EXPECT_EQ(QString::fromUtf16(meanings), QStringLiteral("시험"));
    EXPECT_EQ(sino::TheModule().results[0].kind, 2);
    // Entries past the last row found are back at their reset state, because the result list is
    // cleared at each lookup.
    EXPECT_EQ(sino::TheModule().results[1].kind, 0);
    // Rows stop at the caller's count.
    count = 0;
    EXPECT_EQ(sino::GetHanjaWordArray(reinterpret_cast<const uint16_t*>(word.c_str()), rows, 8, &count, nullptr, 0), 0);
    EXPECT_EQ(sino::GetHanjaWordArray(nullptr, rows, 8, &count, nullptr, 0), -1);
}

// Plain text returns its length with kind 1, while the script and picture entries return 0 with
// kinds 16 and 256 and a path whose macro has been replaced.
TEST(ShortKeys, EntriesExpandByKindAndMacrosOnce)
{
    sinotest::Dictionary dictionary;
    AddShortKey(dictionary, QStringLiteral("ㄱㄴ"), QStringLiteral("가나다라"), "");
    AddShortKey(dictionary, QStringLiteral("sc"), QStringLiteral("[SHAREDSCRIPT]x.sbl"), "S");
    AddShortKey(dictionary, QStringLiteral("pic"), QStringLiteral("[SHAREDDIC]a[SHAREDDIC].bmp"), "I");
    AddShortKey(dictionary, QStringLiteral("abc"), QStringLiteral("prefix"), "");
    Library lib;
    auto get = lib.Get<int (*)(const uint16_t*, char16_t*, int*)>("GetAbbrWord");
    auto toCodes = lib.Get<int (*)(const char16_t*, uint16_t*, int, int)>("ScrStringToZelString");
    const auto look = [&](const QString& key, QString* text, int* kind) {
        uint16_t code[sinotest::kConversionUnits];
        toCodes(reinterpret_cast<const char16_t*>(key.utf16()), code, 0, 1);
        // The text starts as "x" and the kind as -5, so a call that writes nothing can be told
        // from one that writes an empty result.
        char16_t out[SINOCONV_ABBR_UNITS] = {u'x', 0};
        *kind = -5;
        const int r = get(code, out, kind);
        *text = QString::fromUtf16(out);
        return r;
    };
    QString text;
    int kind = 0;
    EXPECT_EQ(look(QStringLiteral("ㄱㄴ"), &text, &kind), 4);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(text, QStringLiteral("가나다라"));
    EXPECT_EQ(look(QStringLiteral("sc"), &text, &kind), 0);
    EXPECT_EQ(kind, 16);
    // The stored text has no slash after the bracket, yet the expanded path is expected to have
    // one.
    EXPECT_EQ(text, TRegGetSysScriptPath(1) + QStringLiteral("/x.sbl"));
    EXPECT_EQ(look(QStringLiteral("pic"), &text, &kind), 0);
    EXPECT_EQ(kind, 256);
    EXPECT_EQ(text, TRegGetSysDicPath(1) + QStringLiteral("/a[SHAREDDIC].bmp")) << "only the first is replaced";
    // Unknown keys, and a key that is only the start of one: -1, nothing written.
    for (const char* key : {"zz", "ab"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(look(QString::fromLatin1(key), &text, &kind), -1);
        EXPECT_EQ(kind, -5);
        EXPECT_EQ(text, QStringLiteral("x"));
    }
    // A null key is refused even with a null output buffer.
    EXPECT_EQ(get(nullptr, nullptr, &kind), -1);
}

// The extension is taken from the last path component and compared without regard to case. "PNG"
// has no dot and is accepted as a whole, while a plain "x" in a folder with a dot is not.
TEST(ShortKeys, FileKindsAreJudgedByTheLastComponentsExtension)
{
    struct Case {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/home/u/.local/share/x.sbl", true},  // a dot in a folder name does not count
        {"/home/u/scripts/x.SBL", true},
        {"/home/u/pictures.d/a.tiff", true},   // its first three characters
        {"/home/u/a.txt", false},
        {"/home/u/.local/share/x", false},
        {"PNG", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sino::IsAbbrFileExtension(QString::fromUtf8(c.path)), c.accepted);
    }
    QString text = QStringLiteral("[ZEL99ROOT]bin/x");
    EXPECT_TRUE(sino::ExpandPathMacro(text));
    EXPECT_EQ(text, QCoreApplication::applicationDirPath() + QStringLiteral("/bin/x"));
    text = QStringLiteral("no macro");
    // Without a macro the function returns false and leaves the text as it was.
    EXPECT_FALSE(sino::ExpandPathMacro(text));
    EXPECT_EQ(text, QStringLiteral("no macro"));
}

// The table file is removed before the core starts, so each attempt to open it must fail and be
// reported.
TEST(ShortKeys, AMissingTableIsReportedAndNothingIsShown)
{
    sinotest::Dictionary dictionary;
    ASSERT_TRUE(QFile::remove(dictionary.File("ABBRD.DAT")));
    sinotest::Core core;
    EXPECT_EQ(sino::AbbrDlg(), 0);
    const std::u16string key = sino::TextToCodeString(QStringLiteral("ㄱ"));
    char16_t out[sino::kAbbrOutputCapacity] = {u'x'};
    int kind = -5;
    EXPECT_EQ(sino::GetAbbrWord(reinterpret_cast<const uint16_t*>(key.c_str()), out, &kind), -1);
    EXPECT_EQ(kind, -5);
    // One message for the dialog and one for the lookup: the first failure is not remembered, so
    // the second call tries again.
    ASSERT_EQ(sinotest::Prompts::Shown().size(), 2u);
    // The pair holds text and caption, the same strings OpenAbbreviationTable passes to
    // ShowMessage.
    EXPECT_EQ(sinotest::Prompts::Shown()[0].first, sino::SatString(17));
    EXPECT_EQ(sinotest::Prompts::Shown()[0].second, sino::SatString(15));
}
