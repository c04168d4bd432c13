// The twenty built-in bullet and numbering definitions.
#include "dialogs/bullet.h"

namespace {

// Every level that BuildBuiltIn creates gets this same value, whatever its type or language.
constexpr uint32_t kBuiltInMask = 0xE001F;
// Windows language identifiers, compared whole: 1028, another Chinese locale, does not match
// kChinese.
constexpr int kKorean = 1042, kJapanese = 1041, kChinese = 2052;

// One level of a nine-level style: a numbering style (with its texts and whether it continues
// its parent), a symbol, or no number, and where the text begins.
struct Cell {
    // Copied as it stands into the level's kind. N and C cells pass a numbering style here, while
    // S and D use the constants for a symbol and for no number.
    uint8_t kind;
    uint16_t symbol;
    // The texts point at string literals, so they outlive the tables. A cell without text holds an
    // empty string and not null, because both pointers go straight to QString::fromUtf16.
    const char16_t* prefix;
    const char16_t* suffix;
    // Set only by C. BuildBuiltIn turns it into 1 or 0 for the level.
    bool continues;
    int16_t textPos;
};
// The argument count picks the overload: two give a bare number, three add a suffix, four add a
// prefix and a suffix. N(0, u".", 340) therefore has an empty prefix.
constexpr Cell N(uint8_t kind, int16_t pos) { return {kind, 0, u"", u"", false, pos}; }
constexpr Cell N(uint8_t kind, const char16_t* suffix, int16_t pos) { return {kind, 0, u"", suffix, false, pos}; }
constexpr Cell N(uint8_t kind, const char16_t* prefix, const char16_t* suffix, int16_t pos)
{
    return {kind, 0, prefix, suffix, false, pos};
}
// Continues its parent.
constexpr Cell C(uint8_t kind, const char16_t* suffix, int16_t pos) { return {kind, 0, u"", suffix, true, pos}; }
constexpr Cell S(uint16_t symbol, int16_t pos) { return {TCBulletLevel::kKindSymbol, symbol, u"", u"", false, pos}; }
// Fills a row to nine cells. In both tables these positions go on from the last numbered or symbol
// level in steps of 340, as in 1680, 2020, 2360.
constexpr Cell D(int16_t pos) { return {TCBulletLevel::kKindNoNumber, 0, u"", u"", false, pos}; }

using Row = Cell[9];

// Types 11 to 24: the Korean form, then the form for the other languages.
const Row kKoreanRows[14] = {
    {N(0, u".", 340), C(0, u".", 907), C(0, u".", 1417), C(0, u".", 1984), C(0, u".", 2494), C(0, u".", 3061),
     C(0, u".", 3571), C(0, u".", 4138), C(0, u".", 4705)},
    {N(0, u"제", u"장", 653), N(0, u".", 653), C(0, u".", 1190), S(0x25B6, 1340), S(0x2D, 1680), D(2020), D(2360),
     D(2700), D(3040)},
    {N(1, u".", 650), N(5, u".", 800), N(0, u".", 1000), N(5, u")", 1470), N(0, u"(", u")", 1800), N(13, 2050),
     N(2, u")", 2650), D(2990), D(3330)},
    {N(1, u".", 650), N(3, u".", 650), N(0, u".", 1000), N(4, u")", 1320), N(0, u"(", u")", 1800), N(12, 2000),
     N(2, u")", 2650), D(2990), D(3330)},
    {N(0, u".", 340), N(5, u".", 800), N(0, u"(", u")", 1100), N(13, 1340), N(0, u")", 1700), N(5, u")", 2100),
     N(4, u".", 2350), D(2690), D(3030)},
    {N(0, u".", 340), C(0, u".", 907), C(0, u".", 1417), N(4, u".", 1350), N(12, 1700), N(2, u".", 2320),
     N(2, u"(", u")", 2770), D(3110), D(3450)},
    {N(7, u"第", u"編", 950), N(7, u"第", u"章", 1250), N(7, u"第", u"節", 1600), N(7, u"第", u"項", 1950),
     N(7, u"第", u"目", 2250), D(2590), D(2930), D(3270), D(3610)},
    {N(0, u".", 340), N(5, u".", 800), N(0, u"(", u")", 1100), N(13, 1340), N(8, 1700), D(2040), D(2380), D(2720),
     D(3060)},
    {N(1, u".", 650), N(3, u".", 650), N(0, u".", 1000), N(4, u".", 1320), N(0, u"(", u")", 1800), D(2140), D(2480),
     D(2820), D(3160)},
    {N(1, u".", 650), N(0, u".", 680), C(0, u".", 1247), C(0, u".", 1757), N(0, u"(", u")", 1800), N(8, 2050),
     D(2390), D(2730), D(3070)},
    {N(0, u".", 340), C(0, u"", 807), S(0x25CF, 1030), S(0x25A0, 1350), D(1690), D(2030), D(2370), D(2710),
     D(3050)},
    {N(0, u".", 340), N(8, 680), N(11, 1020), S(0x25B6, 1360), S(0x261E, 1700), D(2040), D(2380), D(2720), D(3060)},
    {N(0, u".", 340), S(0x25A1, 680), S(0x2D, 1020), S(0xB7, 1360), D(1700), D(2040), D(2380), D(2720), D(3060)},
    {S(0x6E, 340), S(0x6C, 680), S(0xA7, 1020), S(0x9F, 1360), S(0x2D, 1700), S(0xA0, 2040), D(2380), D(2720),
     D(3060)},
};
// Rows stand in the same type order as in kKoreanRows, since one index serves both tables, and the
// text positions agree cell by cell. The rows of types 11, 19, 23 and 24 are identical in both;
// the others replace kinds, symbols or texts, and their numbering styles stay within 0 to 4.
const Row kOtherRows[14] = {
    {N(0, u".", 340), C(0, u".", 907), C(0, u".", 1417), C(0, u".", 1984), C(0, u".", 2494), C(0, u".", 3061),
     C(0, u".", 3571), C(0, u".", 4138), C(0, u".", 4705)},
    {N(0, 653), N(0, u".", 653), C(0, u".", 1190), N(0, 1340), N(0, 1680), D(2020), D(2360), D(2700), D(3040)},
    {N(1, u".", 650), N(3, u".", 800), N(0, u".", 1000), N(3, u")", 1470), N(0, u"(", u")", 1800),
     N(3, u"(", u")", 2050), N(2, u")", 2650), D(2990), D(3330)},
    {N(1, u".", 650), N(3, u".", 650), N(0, u".", 1000), N(4, u")", 1320), N(0, u"(", u")", 1800),
     N(4, u"(", u")", 2000), N(2, u")", 2650), D(2990), D(3330)},
    {N(0, u".", 340), N(3, u".", 800), N(0, u"(", u")", 1100), N(3, u"(", u")", 1340), N(0, u")", 1700),
     N(3, u")", 2100), N(4, u".", 2350), D(2690), D(3030)},
    {N(0, u".", 340), C(0, u".", 907), C(0, u".", 1417), N(4, u".", 1350), N(4, u"(", u")", 1700), N(2, u".", 2320),
     N(2, u"(", u")", 2770), D(3110), D(3450)},
    {N(0, 950), N(0, 1250), N(0, 1600), N(0, 1950), N(0, 2250), D(2590), D(2930), D(3270), D(3610)},
    {N(0, u".", 340), N(3, u".", 800), N(0, u"(", u")", 1100), N(4, u"(", u")", 1340), N(0, 1700), D(2040), D(2380),
     D(2720), D(3060)},
    {N(1, u".", 650), N(3, u".", 650), N(0, u".", 1000), N(4, u".", 1320), N(0, u"(", u")", 1800), D(2140), D(2480),
     D(2820), D(3160)},
    {N(1, u".", 650), N(0, u".", 680), C(0, u".", 1247), C(0, u".", 1757), N(0, u"(", u")", 1800), N(0, 2050),
     D(2390), D(2730), D(3070)},
    {N(0, u".", 340), C(0, u"", 807), N(0, 1030), N(0, 1350), D(1690), D(2030), D(2370), D(2710), D(3050)},
    {N(0, u".", 340), N(0, 680), N(1, 1020), N(0, 1360), N(0, 1700), D(2040), D(2380), D(2720), D(3060)},
    {N(0, u".", 340), S(0x25A1, 680), S(0x2D, 1020), S(0xB7, 1360), D(1700), D(2040), D(2380), D(2720), D(3060)},
    {S(0x6E, 340), S(0x6C, 680), S(0xA7, 1020), S(0x9F, 1360), S(0x2D, 1700), S(0xA0, 2040), D(2380), D(2720),
     D(3060)},
};

// Indexed by type - 1, so type 4 takes 0x77. The length must match the range 1 to 6 tested in
// BuildBuiltIn.
constexpr uint16_t kBulletSymbols[6] = {0x2D, 0x9F, 0xA7, 0x77, 0xD8, 0xFC};

// The string is built on the first call and shared afterwards; callers that need to change it take
// a copy.
const QString& Batang()
{
    static const QString s = QStringLiteral("바탕");
    return s;
}

// The faces that differ from the usual one in types 23 and 24.
void ApplyFaces(int type, int level, QString& hangul, QString& latin)
{
    // Levels count from 0. Both names must already hold the usual face, because level 0 of type 23
    // is left untouched and levels from 4 on change only the Latin one.
    if (type == 23) {
        if (level >= 1 && level <= 3)
            hangul = latin = QStringLiteral("바탕체");
        else if (level >= 4)
            latin = QStringLiteral("Times New Roman");
    } else if (type == 24) {
        // Levels 0 to 3 and 5 hold symbols of the symbol font. Level 4, the 0x2D dash, and the
        // unnumbered levels from 6 on take the text font instead.
        latin = (level <= 3 || level == 5) ? QStringLiteral("WingDings") : QStringLiteral("Times New Roman");
    }
}

} // namespace

// Replaces the bullet's levels with those of a built-in type: one symbol level for types 1 to 6, a
// full set from the tables for 11 to 24. The language matters only for the second group.
void TCBullet::BuildBuiltIn(int builtInType, int language)
{
    // Runs before the type is checked, so an unknown type still loses its old levels.
    FreeLevels();
    if (builtInType >= 1 && builtInType <= 6) {
        const QString latin = builtInType == 1 ? QStringLiteral("바탕체") : QStringLiteral("WingDings");
        AddLevel(std::make_unique<TCBulletLevel>(0, 340, 0, kBulletSymbols[builtInType - 1], TCBulletLevel::kKindSymbol,
                                                 0, 1, 0, QString(), QString(), QString(), kBuiltInMask, Batang(),
                                                 latin));
    } else if (builtInType >= 11 && builtInType <= 24) {
        bool korean = language == kKorean;
        // The Korean row of type 17 is written with Han characters, so Japanese and Chinese share
        // it. Language 1041 gives kKoreanRows[6], while 1033 gives the plain numbers of
        // kOtherRows[6].
        if (builtInType == 17)
            korean = korean || language == kJapanese || language == kChinese;
        const Row& row = (korean ? kKoreanRows : kOtherRows)[builtInType - 11];
        // Each row has nine cells, so kMaxLevels must not exceed nine.
        for (int i = 0; i < kMaxLevels; ++i) {
            const Cell& c = row[i];
            QString hangul = Batang(), latin = Batang();
            ApplyFaces(builtInType, i, hangul, latin);
            // The first argument grows by 340 a level and ends well inside int16_t. Level 2 of
            // type 11 gets 680, text position 1417, suffix "." and the continue flag 1.
            AddLevel(std::make_unique<TCBulletLevel>(
                int16_t(340 * i), c.textPos, 0, c.symbol, c.kind, c.continues ? 1 : 0, 1, 0,
                QString::fromUtf16(c.prefix), QString::fromUtf16(c.suffix), QString(), kBuiltInMask, hangul, latin));
        }
    } else {
        // Types 0, 7 to 10 and above 24 leave here without levels, and type and modified keep
        // their former values.
        return;
    }
    // Set only once the levels are built; the accepted types end at 24, so the cast loses nothing.
    type = uint8_t(builtInType);
    modified = 0;
}
