#include "framework/gdi/cachedfont.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"

using namespace fw;
using fw::gditest::FontEntry;

namespace {

// Characters from every class the measuring code treats apart: Latin and its accents, Greek,
// Cyrillic, punctuation and symbols, CJK punctuation, kana, compatibility jamo, Hangul syllables,
// ideographs (also ones a face lacks), full-width forms, the private area of symbol faces, and
// the characters that only shaping measures right (marks, controls, joiners, soft hyphen,
// conjoining jamo, Arabic and Hebrew letters, Thai).
std::vector<char32_t> SampleChars()
{
    std::vector<char32_t> chars;
    for (char32_t c = 0x01; c < 0x250; ++c)
        chars.push_back(c);
    for (char32_t c : {0x391, 0x3C9, 0x410, 0x44F, 0x1E9E, 0x2013, 0x2019, 0x201C, 0x2026, 0x20A9, 0x20AC, 0x2190,
                       0x25A0, 0x25CB, 0x2605, 0x3001, 0x3002, 0x300C, 0x3042, 0x30AB, 0x3131, 0x314F, 0x3260,
                       0x4E00, 0x767E, 0x59D3, 0x7232, 0x9F98, 0xF900, 0xFF01, 0xFF21, 0xFFE6, 0xF041, 0xFFFD})
        chars.push_back(c);
    for (char32_t c = 0xAC00; c <= 0xD7A3; c += 97)
        chars.push_back(c);
    for (char32_t c : {0x0301, 0x0323, 0x200B, 0x200D, 0x00AD, 0x1100, 0x1161, 0x11A8, 0x0627, 0x0644, 0x05D0,
                       0x05B8, 0x0E01, 0x0E33, 0x2028, 0x1F600})
        chars.push_back(c);
    return chars;
}

// The advance the measuring calls always took: the character shaped alone.
double ShapedAlone(const QFont& font, char32_t c)
{
    const QString s = c < 0x10000 ? QString(QChar(char16_t(c))) : QString::fromUcs4(&c, 1);
    return QFontMetricsF(font).horizontalAdvance(s);
}

} // namespace

// Widths taken from glyph advances must be the very widths shaping gives, in every face the
// substitution table leads to, at small and large sizes, bold (also where Qt thickens a face
// without a bold cut), narrowed, widened and without anti-aliasing.
TEST(FontCache, AdvancesAreTheWidthsOfShapingAlone)
{
    gditest::EnsureGuiApp();
    struct Case {
        const char* name;
        LogFont lf;
        double scale;
    };
    std::vector<Case> cases;
    for (const char16_t* face : {u"바탕", u"돋움", u"굴림", u"궁서", u"맑은 고딕", u"신명조", u"Arial", u"Times New Roman",
                                 u"Courier New", u"Wingdings", u"NanumMyeongjo", u"DejaVu Sans"}) {
        const QString f = QString::fromUtf16(face);
        cases.push_back({"13 px", FontEntry(f, -13), 1.0});
        cases.push_back({"200 px bold", FontEntry(f, -200, FW_BOLD), 1.0});
    }
    LogFont narrow = FontEntry(QStringLiteral("바탕"), -200);
    narrow.width = 60;
    cases.push_back({"narrowed", narrow, 1.0});
    LogFont wide = FontEntry(QStringLiteral("Arial"), 240);   // a cell height
    wide.width = 300;
    cases.push_back({"widened cell height", wide, 3.125});
    LogFont mono = FontEntry(QStringLiteral("굴림"), -12);
    mono.quality = 3;   // no anti-aliasing
    cases.push_back({"not anti-aliased", mono, 4.0});
    LogFont italic = FontEntry(QStringLiteral("Times New Roman"), -33);
    italic.italic = 1;
    cases.push_back({"italic", italic, 1.0});

    const std::vector<char32_t> chars = SampleChars();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lf.faceName.toStdString() + " " + c.name);
        const CachedFontPtr font = FindCachedFont(c.lf, c.scale);
        int wrong = 0;
        for (char32_t ch : chars) {
            const double want = ShapedAlone(font->Font(), ch);
            if (font->Advance(ch) != want && ++wrong <= 5)
                ADD_FAILURE() << "U+" << std::hex << uint32_t(ch) << ": " << font->Advance(ch) << " != " << want;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The face of a font record is resolved and its QFont made once, whether the table lists the
// face or not; measuring and drawing share the font.
TEST(FontCache, OneFontPerRecordAndScale)
{
    gditest::EnsureGuiApp();
    ClearFontCache();
    const uint64_t before = GetFontCacheStats().made;
    DC screen;
    ImageDC image(200, 60);
    for (const char16_t* face : {u"굴림", u"NanumMyeongjo", u"No Such Face Anywhere"}) {
        LogFont lf = FontEntry(QString::fromUtf16(face), -200);
        screen.SelectFont(lf);
        image.SelectFont(lf);
        for (int i = 0; i < 200; ++i) {
            std::vector<int> w;
            screen.GetCharWidth32(0xAC00, 0xAC10, &w);
            TextMetric tm;
            screen.GetTextMetrics(&tm);
            screen.GetTextExtentPoint32(QStringLiteral("가나 abc"));
            image.TextOut(0, 0, QStringLiteral("가"));
        }
    }
    // Three records, each measured and drawn at the same 1:1 scale.
    EXPECT_EQ(GetFontCacheStats().made - before, 3u);
    EXPECT_EQ(GetFontCacheStats().fonts, 3u);
}

TEST(FontCache, KeepsTheMostRecentFontsAndHeldOnesLiveOn)
{
    gditest::EnsureGuiApp();
    ClearFontCache();
    const CachedFontPtr held = FindCachedFont(FontEntry(QStringLiteral("굴림"), -20));
    const double advance = held->Advance(0xAC00);
    for (int i = 0; i < int(kFontCacheCapacity) + 20; ++i)
        FindCachedFont(FontEntry(QStringLiteral("굴림"), -21 - i));
    EXPECT_EQ(GetFontCacheStats().fonts, kFontCacheCapacity);
    // The first font left the cache but not its holder; asking again makes it anew.
    EXPECT_EQ(held->Advance(0xAC00), advance);
    EXPECT_NE(FindCachedFont(FontEntry(QStringLiteral("굴림"), -20)), held);
    // Records that differ in any byte, or scales that differ, are different fonts.
    const CachedFontPtr a = FindCachedFont(FontEntry(QStringLiteral("굴림"), -30));
    LogFont other = FontEntry(QStringLiteral("굴림"), -30);
    other.clipPrecision = 1;
    EXPECT_NE(FindCachedFont(other), a);
    EXPECT_NE(FindCachedFont(FontEntry(QStringLiteral("굴림"), -30), 2.0), a);
    EXPECT_EQ(FindCachedFont(FontEntry(QStringLiteral("굴림"), -30)), a);
}
