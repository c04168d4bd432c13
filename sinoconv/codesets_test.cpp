// The code sets of the library, through its exports, against glibc's iconv: an oracle that shares
// no table with the library (which was built from ICU's).
#include <iconv.h>

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <functional>
#include <set>

#include "framework/profile.h"
#include "sinoconv/sinotest.h"

namespace {

using sinotest::Library;

// iconv's code of one unit in a double-byte code page (lead × 256 + trail, a byte b as b × 256),
// or -1 when it has none.
class Iconv {
public:
    explicit Iconv(const char* codePage) : m_cd(iconv_open(codePage, "UTF-16LE")) {}
    ~Iconv()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    bool Valid() const { return m_cd != iconv_t(-1); }
    int Code(char16_t u)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {char(u & 0xFF), char(u >> 8)};
        char out[8];
        char* ip = in;
        char* op = out;
        size_t inLeft = 2, outLeft = sizeof out;
        if (iconv(m_cd, &ip, &inLeft, &op, &outLeft) != 0 || inLeft != 0)
            return -1;
        const size_t n = sizeof out - outLeft;
        if (n == 1)
            return uint8_t(out[0]) << 8;
        if (n == 2)
            return uint8_t(out[0]) << 8 | uint8_t(out[1]);
        return -1;
    }

private:
    iconv_t m_cd;
};

bool Surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
bool PrivateUse(uint32_t u) { return u >= 0xE000 && u <= 0xF8FF; }

QString Hex(const std::set<uint32_t>& units)
{
    QStringList list;
    for (uint32_t u : units)
        list << QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
    return list.join(u' ');
}

struct Exports {
    explicit Exports(const Library& lib)
        : isHanguel(lib.Get<int (*)(char16_t)>("IsHanguel")), isHanja(lib.Get<int (*)(char16_t)>("IsHanja")),
          isExtHanja(lib.Get<int (*)(uint16_t, int)>("IsExtHanja")), isSjis(lib.Get<int (*)(char16_t)>("IsSJISW")),
          isGbk(lib.Get<int (*)(char16_t)>("IsGBKW")),
          toScreen(lib.Get<int (*)(const uint16_t*, char16_t*, int)>("ZelStringToScrString")),
          toCodes(lib.Get<int (*)(const char16_t*, uint16_t*, int, int)>("ScrStringToZelString")),
          reading(lib.Get<int (*)(char16_t, char16_t*)>("ZelHanjaToZelHanguel"))
    {
    }
    int (*isHanguel)(char16_t);
    int (*isHanja)(char16_t);
    int (*isExtHanja)(uint16_t, int);
    int (*isSjis)(char16_t);
    int (*isGbk)(char16_t);
    int (*toScreen)(const uint16_t*, char16_t*, int);
    int (*toCodes)(const char16_t*, uint16_t*, int, int);
    int (*reading)(char16_t, char16_t*);
};

} // namespace

TEST(CodeSets, EveryUnitAgreesWithIconv)
{
    sinotest::Dictionary dictionary;
    Library lib;
    Exports x(lib);
    ASSERT_TRUE(x.isHanguel && x.isHanja && x.isSjis && x.isGbk && x.toScreen && x.toCodes);
    Iconv cp949("CP949"), cp932("CP932"), cp936("CP936");
    ASSERT_TRUE(cp949.Valid() && cp932.Valid() && cp936.Valid());

    int hangul = 0, ksHanja = 0, sjis = 0, gbk = 0, librarySjis = 0, libraryGbk = 0;
    std::set<uint32_t> hangulDiffer, hanjaDiffer, sjisOnlyIconv, sjisOnlyLibrary, gbkOnlyIconv, gbkOnlyLibrary, codeDiffer;
    const std::set<uint32_t> gbkAdditions = [] {
        std::set<uint32_t> s{0x01F9, 0x1E3F, 0x30FB};
        for (uint32_t u = 0x9FB0; u <= 0x9FFF; ++u)
            s.insert(u);
        return s;
    }();
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (Surrogate(u))
            continue;
        const char16_t c = char16_t(u);
        // Code page 949: Hangul syllables and Hanja of KS X 1001, and the code strings.
        const int ks = cp949.Code(c);
        const int lead = ks >> 8, trail = ks & 0xFF;
        const bool syllable = ks >= 0 && lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE;
        const bool hanja = ks >= 0 && lead >= 0xCA && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE;
        hangul += syllable;
        ksHanja += hanja;
        if (syllable != bool(x.isHanguel(c)))
            hangulDiffer.insert(u);
        if (hanja && !x.isHanja(c))
            hanjaDiffer.insert(u);
        if (ks > 0) {
            // Both conversions, one character at a time.
            const char16_t text[2] = {c, 0};
            uint16_t codes[sinotest::kConversionUnits];
            const int units = x.toCodes(text, codes, 0, 0);
            const uint16_t code[2] = {uint16_t(ks), 0};
            char16_t screen[sinotest::kConversionUnits];
            const int bytes = x.toScreen(code, screen, 0);
            if (units != 1 || codes[0] != ks || bytes != ((ks & 0xFF) ? 2 : 1) || screen[0] != c || screen[1] != 0)
                codeDiffer.insert(u);
        }
        // The Shift-JIS set: what code page 932 maps, but U+0080 and the private-use area.
        const bool inSjis = cp932.Code(c) >= 0 && u != 0x80 && !PrivateUse(u);
        sjis += inSjis;
        librarySjis += x.isSjis(c) == 1;
        if (inSjis && !x.isSjis(c))
            sjisOnlyIconv.insert(u);
        if (!inSjis && x.isSjis(c))
            sjisOnlyLibrary.insert(u);
        // The GBK set: the double-byte codes of code page 936 and ASCII, and the additions.
        const int g = cp936.Code(c);
        const bool inGbk = (g >= 0 && ((g & 0xFF) || u < 0x80) && !PrivateUse(u)) || gbkAdditions.count(u);
        gbk += inGbk;
        libraryGbk += x.isGbk(c) == 1;
        if (inGbk && !x.isGbk(c))
            gbkOnlyIconv.insert(u);
        if (!inGbk && x.isGbk(c))
            gbkOnlyLibrary.insert(u);
    }
    EXPECT_EQ(hangul, 2350);
    EXPECT_EQ(ksHanja, 4888);
    EXPECT_TRUE(hangulDiffer.empty()) << Hex(hangulDiffer).toStdString();
    EXPECT_TRUE(hanjaDiffer.empty()) << Hex(hanjaDiffer).toStdString();
    EXPECT_TRUE(codeDiffer.empty()) << Hex(codeDiffer).toStdString();
    // Where ICU's tables (the library's source) and glibc's differ: named, and nothing else.
    // glibc maps the yen sign, the em dash and the overline one way; Windows' code page 932 does not.
    EXPECT_EQ(Hex(sjisOnlyIconv).toStdString(), "U+00A5 U+2014 U+203E") << "iconv's CP932 has these, the library not";
    EXPECT_EQ(Hex(sjisOnlyLibrary).toStdString(), "") << "the library's Shift-JIS set has these, iconv's CP932 not";
    EXPECT_EQ(Hex(gbkOnlyIconv).toStdString(), "") << "iconv's CP936 has these, the library not";
    EXPECT_EQ(Hex(gbkOnlyLibrary).toStdString(), "") << "the library's GBK set has these, iconv's CP936 not";
    // The sizes of the two sets as the library holds them.
    EXPECT_EQ(librarySjis, 7523);
    EXPECT_EQ(libraryGbk, 22002);
    std::printf("iconv counts: Shift-JIS %d, GBK %d\n", sjis, gbk);
}

TEST(CodeSets, TheEdgesOfTheClassesAndConversions)
{
    sinotest::Dictionary dictionary;
    Library lib;
    Exports x(lib);
    struct Class {
        const char* what;
        std::function<int()> call;
        int expected;
    } classes[] = {
        {"a modern syllable outside KS X 1001", [&] { return x.isHanguel(0xAC02); }, 0},
        {"a compatibility letter", [&] { return x.isHanguel(0x3131); }, 0},
        {"가", [&] { return x.isHanguel(0xAC00); }, 1},
        {"U+9FB0 is no Hanja", [&] { return x.isHanja(0x9FB0); }, 0},
        {"U+4EEE is an extended Hanja", [&] { return x.isHanja(0x4EEE); }, 0},
        {"U+4EEE in the pair table", [&] { return x.isExtHanja(0x4EEE, 0); }, 1},
        {"可 is a Hanja", [&] { return x.isHanja(0x53EF); }, 1},
        {"extended code 0x1111", [&] { return x.isExtHanja(0x1111, 1); }, 1},
        {"extended code 0x8111", [&] { return x.isExtHanja(0x8111, 1); }, 0},
        {"extended code 0x11FF", [&] { return x.isExtHanja(0x11FF, 1); }, 0},
        {"private use is not Shift-JIS", [&] { return x.isSjis(0xE000); }, 0},
        {"あ is Shift-JIS", [&] { return x.isSjis(0x3042); }, 1},
        {"U+9FB0 is GBK", [&] { return x.isGbk(0x9FB0); }, 1},
        {"the euro is not GBK", [&] { return x.isGbk(0x20AC); }, 0},
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.expected);
    }

    // Code string → screen text.
    const uint16_t codes[] = {0xB0A1, 0xB0A2, 0x4100, 0};
    char16_t screen[sinotest::kConversionUnits];
    EXPECT_EQ(x.toScreen(codes, screen, 0), 5);
    EXPECT_EQ(QString::fromUtf16(screen), QStringLiteral("가각A"));
    EXPECT_EQ(x.toScreen(nullptr, screen, 0), 0);
    // Screen text → code string.
    uint16_t out[sinotest::kConversionUnits];
    EXPECT_EQ(x.toCodes(u"가A", out, 0, 0), 2);
    EXPECT_EQ(out[0], 0xB0A1);
    EXPECT_EQ(out[1], 0x4100);
    EXPECT_EQ(out[2], 0);
    // With the to-Unicode flag each unit is the character itself.
    EXPECT_EQ(x.toCodes(u"가A", out, 1, 0), 2);
    EXPECT_EQ(out[0], 0xAC00);
    EXPECT_EQ(out[1], u'A');
    // A character the code page lacks becomes its "?".
    EXPECT_EQ(x.toCodes(u"Ω€", out, 0, 0), 2);
    EXPECT_EQ(out[1], 0xA2E6) << "the euro has a code in the Windows table";
    EXPECT_EQ(x.toCodes(u"\u0E01", out, 0, 0), 1);
    EXPECT_EQ(out[0], 0x3F00);

    // Long strings are cut at a character boundary, never past the 260 units the output holds.
    std::vector<uint16_t> longCode(200, 0xB0A1);
    longCode.push_back(0);
    std::fill(std::begin(screen), std::end(screen), u'x');
    EXPECT_EQ(x.toScreen(longCode.data(), screen, 0), 258);
    EXPECT_EQ(QString::fromUtf16(screen), QString(129, QChar(0xAC00)));
    longCode[128] = 0x4100;  // one single byte: 128 × 2 + 1 + 1 × 2 = 259
    EXPECT_EQ(x.toScreen(longCode.data(), screen, 0), 259);
    const std::u16string longText(300, u'가');
    EXPECT_EQ(x.toCodes(longText.c_str(), out, 0, 0), 129);
    EXPECT_EQ(out[129], 0);

    // A Han character neither code page 949 nor the pair table holds has no reading.
    char16_t lone = 0;
    for (char16_t c = 0x3400; c < 0x4DC0 && !lone; ++c)
        if (x.isHanja(c) && !x.isExtHanja(c, 0) && Iconv("CP949").Code(c) < 0)
            lone = c;
    ASSERT_NE(lone, 0);
    char16_t reading = u'x';
    EXPECT_EQ(x.reading(lone, &reading), 0);
    EXPECT_EQ(reading, 0);
    EXPECT_EQ(x.reading(0x53EF, &reading), 1);  // 可
    EXPECT_EQ(reading, u'가');
    EXPECT_EQ(x.reading(0x4EEE, &reading), 1);  // 仮, extended
    EXPECT_EQ(reading, u'가');
}

TEST(CodeSets, ALanguageWithoutACodePageConvertsNothing)
{
    // Traditional Chinese (1028) has no code page of its own here.
    sinotest::Dictionary dictionary;
    ASSERT_TRUE(fw::ProfileWrite(fw::ProfileRoot::User, QString(fw::kAppProfileKey) + "\\Resource Language", "ID",
                                 fw::ProfileValue::Dword(1028)));
    Library lib;
    Exports x(lib);
    ASSERT_EQ(x.isHanguel(0xAC00), 1) << "the English satellite stands in";
    uint16_t out[sinotest::kConversionUnits] = {0x1234};
    EXPECT_EQ(x.toCodes(u"가A", out, 0, 1), 0);
    EXPECT_EQ(out[0], 0);
    const uint16_t codes[] = {0xB0A1, 0};
    char16_t screen[sinotest::kConversionUnits] = {u'x'};
    EXPECT_EQ(x.toScreen(codes, screen, 1), 2);
    EXPECT_EQ(screen[0], 0) << "an empty string, not what was there";
    // Not following the interface language, code page 949 still converts.
    EXPECT_EQ(x.toScreen(codes, screen, 0), 2);
    EXPECT_EQ(screen[0], u'가');
}
