/*
 * Checks the bullet definitions from the built-in styles up to the stored table. Built-in styles
 * are turned into short text rows and compared with a table of expected rows, while other tests
 * compose numbers, share entries, save symbols and merge text attributes. Archive tests store a
 * table to bytes, load it back, and also pick the records apart one by one, so a change of layout
 * shows even when writer and reader change together. Damaged streams are built by hand, and each
 * must raise the message of the record that failed and leave the loaded table untouched.
 */
#include "dialogs/bullet.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "framework/exceptions.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/records.h"
#include "model/fonttable.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// Language numbers as BuildBuiltIn takes them. 1033 is covered by its "other" languages; 1041 and
// 2052 are written directly in the cases.
constexpr int kKorean = 1042, kEnglish = 1033;

// A level in the notation of the built-in style table: the kind (S and the symbol for a symbol,
// - for no number), the prefix and suffix when set, + when it continues its parent, the text
// position.
QString Cell(const TCBulletLevel& l)
{
    QStringList parts;
    // toUpper gives capital hex digits but also turns 0x into 0X, which the replace puts back:
    // 0x25b6 ends up as "S 0x25B6".
    if (l.kind == TCBulletLevel::kKindSymbol)
        parts << QStringLiteral("S 0x%1").arg(l.symbol, 0, 16).toUpper().replace("0X", "0x");
    else if (l.kind == TCBulletLevel::kKindNoNumber)
        parts << "-";
    else
        parts << QString::number(l.kind);
    if (!l.prefix.isEmpty())
        parts << '"' + l.prefix + '"';
    if (!l.suffix.isEmpty())
        parts << '"' + l.suffix + '"';
    if (l.continuesParent)
        parts << "+";
    // Only the text position is part of a cell. numberPos follows a plain rule, so the table test
    // checks it separately.
    parts << QString::number(l.textPos);
    return parts.join(' ');
}

QString Row(const TCBullet& b)
{
    // The levels are dereferenced without a check, so every slot below levelCount must be filled.
    QStringList cells;
    for (int i = 0; i < b.levelCount; ++i)
        cells << Cell(*b.GetLevel(i));
    return cells.join(" | ");
}

std::unique_ptr<TCBullet> Built(int type, int language)
{
    // TCBullet cannot be copied, so the helpers hand it out through a pointer.
    auto b = std::make_unique<TCBullet>();
    b->BuildBuiltIn(type, language);
    return b;
}

std::unique_ptr<TCBullet> Chain(std::initializer_list<std::pair<uint8_t, const char*>> levels)
{
    // Each pair holds continuesParent and the suffix. Every level gets kind 0, so numbers come out
    // as plain digits and the expected text is easy to work out by hand.
    auto b = std::make_unique<TCBullet>();
    for (auto [cont, suffix] : levels)
        b->AddLevel(std::make_unique<TCBulletLevel>(0, 0, 0, 0, 0, cont, 1, 0, "", suffix, "", 0, "", ""));
    return b;
}

} // namespace

TEST(BulletStyles, BuiltInStylesMatchTheTable)
{
    // The rows are raw strings with the delimiter x because a cell such as 5 ")" contains a
    // parenthesis followed by a quote, which would end a raw string without a delimiter.
    struct Case {
        int type;
        int language;
        const char* row;
    } cases[] = {
        {11, kEnglish, R"x(0 "." 340 | 0 "." + 907 | 0 "." + 1417 | 0 "." + 1984 | 0 "." + 2494 | 0 "." + 3061 | 0 "." + 3571 | 0 "." + 4138 | 0 "." + 4705)x"},
        {12, kKorean, R"x(0 "제" "장" 653 | 0 "." 653 | 0 "." + 1190 | S 0x25B6 1340 | S 0x2D 1680 | - 2020 | - 2360 | - 2700 | - 3040)x"},
        {12, kEnglish, R"x(0 653 | 0 "." 653 | 0 "." + 1190 | 0 1340 | 0 1680 | - 2020 | - 2360 | - 2700 | - 3040)x"},
        {13, kKorean, R"x(1 "." 650 | 5 "." 800 | 0 "." 1000 | 5 ")" 1470 | 0 "(" ")" 1800 | 13 2050 | 2 ")" 2650 | - 2990 | - 3330)x"},
        {13, kEnglish, R"x(1 "." 650 | 3 "." 800 | 0 "." 1000 | 3 ")" 1470 | 0 "(" ")" 1800 | 3 "(" ")" 2050 | 2 ")" 2650 | - 2990 | - 3330)x"},
        {14, kKorean, R"x(1 "." 650 | 3 "." 650 | 0 "." 1000 | 4 ")" 1320 | 0 "(" ")" 1800 | 12 2000 | 2 ")" 2650 | - 2990 | - 3330)x"},
        {14, kEnglish, R"x(1 "." 650 | 3 "." 650 | 0 "." 1000 | 4 ")" 1320 | 0 "(" ")" 1800 | 4 "(" ")" 2000 | 2 ")" 2650 | - 2990 | - 3330)x"},
        {15, kKorean, R"x(0 "." 340 | 5 "." 800 | 0 "(" ")" 1100 | 13 1340 | 0 ")" 1700 | 5 ")" 2100 | 4 "." 2350 | - 2690 | - 3030)x"},
        {15, kEnglish, R"x(0 "." 340 | 3 "." 800 | 0 "(" ")" 1100 | 3 "(" ")" 1340 | 0 ")" 1700 | 3 ")" 2100 | 4 "." 2350 | - 2690 | - 3030)x"},
        {16, kKorean, R"x(0 "." 340 | 0 "." + 907 | 0 "." + 1417 | 4 "." 1350 | 12 1700 | 2 "." 2320 | 2 "(" ")" 2770 | - 3110 | - 3450)x"},
        {16, kEnglish, R"x(0 "." 340 | 0 "." + 907 | 0 "." + 1417 | 4 "." 1350 | 4 "(" ")" 1700 | 2 "." 2320 | 2 "(" ")" 2770 | - 3110 | - 3450)x"},
        {17, kKorean, R"x(7 "第" "編" 950 | 7 "第" "章" 1250 | 7 "第" "節" 1600 | 7 "第" "項" 1950 | 7 "第" "目" 2250 | - 2590 | - 2930 | - 3270 | - 3610)x"},
        {17, 1041, R"x(7 "第" "編" 950 | 7 "第" "章" 1250 | 7 "第" "節" 1600 | 7 "第" "項" 1950 | 7 "第" "目" 2250 | - 2590 | - 2930 | - 3270 | - 3610)x"},
        {17, 2052, R"x(7 "第" "編" 950 | 7 "第" "章" 1250 | 7 "第" "節" 1600 | 7 "第" "項" 1950 | 7 "第" "目" 2250 | - 2590 | - 2930 | - 3270 | - 3610)x"},
        {17, kEnglish, R"x(0 950 | 0 1250 | 0 1600 | 0 1950 | 0 2250 | - 2590 | - 2930 | - 3270 | - 3610)x"},
        {18, kKorean, R"x(0 "." 340 | 5 "." 800 | 0 "(" ")" 1100 | 13 1340 | 8 1700 | - 2040 | - 2380 | - 2720 | - 3060)x"},
        {18, kEnglish, R"x(0 "." 340 | 3 "." 800 | 0 "(" ")" 1100 | 4 "(" ")" 1340 | 0 1700 | - 2040 | - 2380 | - 2720 | - 3060)x"},
        {19, kKorean, R"x(1 "." 650 | 3 "." 650 | 0 "." 1000 | 4 "." 1320 | 0 "(" ")" 1800 | - 2140 | - 2480 | - 2820 | - 3160)x"},
        {20, kKorean, R"x(1 "." 650 | 0 "." 680 | 0 "." + 1247 | 0 "." + 1757 | 0 "(" ")" 1800 | 8 2050 | - 2390 | - 2730 | - 3070)x"},
        {20, kEnglish, R"x(1 "." 650 | 0 "." 680 | 0 "." + 1247 | 0 "." + 1757 | 0 "(" ")" 1800 | 0 2050 | - 2390 | - 2730 | - 3070)x"},
        {21, kKorean, R"x(0 "." 340 | 0 + 807 | S 0x25CF 1030 | S 0x25A0 1350 | - 1690 | - 2030 | - 2370 | - 2710 | - 3050)x"},
        {21, kEnglish, R"x(0 "." 340 | 0 + 807 | 0 1030 | 0 1350 | - 1690 | - 2030 | - 2370 | - 2710 | - 3050)x"},
        {22, kKorean, R"x(0 "." 340 | 8 680 | 11 1020 | S 0x25B6 1360 | S 0x261E 1700 | - 2040 | - 2380 | - 2720 | - 3060)x"},
        {22, kEnglish, R"x(0 "." 340 | 0 680 | 1 1020 | 0 1360 | 0 1700 | - 2040 | - 2380 | - 2720 | - 3060)x"},
        {23, kEnglish, R"x(0 "." 340 | S 0x25A1 680 | S 0x2D 1020 | S 0xB7 1360 | - 1700 | - 2040 | - 2380 | - 2720 | - 3060)x"},
        {24, kKorean, R"x(S 0x6E 340 | S 0x6C 680 | S 0xA7 1020 | S 0x9F 1360 | S 0x2D 1700 | S 0xA0 2040 | - 2380 | - 2720 | - 3060)x"},
        {1, kKorean, R"x(S 0x2D 340)x"},
        {2, kKorean, R"x(S 0x9F 340)x"},
        {3, kEnglish, R"x(S 0xA7 340)x"},
        {4, kKorean, R"x(S 0x77 340)x"},
        {5, kKorean, R"x(S 0xD8 340)x"},
        {6, kKorean, R"x(S 0xFC 340)x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " language " << c.language);
        auto b = Built(c.type, c.language);
        // One string comparison covers kinds, symbols, affixes, chain flags, text positions and
        // the number of levels, and a failure prints both rows in full.
        EXPECT_EQ(Row(*b), QString::fromUtf8(c.row));
        EXPECT_EQ(b->type, c.type);
        for (int i = 0; i < b->levelCount; ++i) {
            const TCBulletLevel& l = *b->GetLevel(i);
            // Numbers are indented by 340 per level, so level 3 starts at 1020. A single-level
            // bullet starts at 0, which the formula would give as well.
            EXPECT_EQ(l.numberPos, b->levelCount == 1 ? 0 : 340 * i);
            // The mask has the bits for both faces, the sizes, normal style, text colour and
            // background that ApplyLevelTextAtt tests. With charAtt at its defaults, a built-in
            // level therefore imposes default attributes.
            EXPECT_EQ(l.attrMask, 0xE001Fu);
            EXPECT_EQ(l.textPosFlag, 1);
            EXPECT_TRUE(l.charAtt == TCTextAtt());
        }
    }
    // Faces: the usual one, and the types that name others.
    EXPECT_EQ(Built(1, kEnglish)->GetLevel(0)->latinFace, "바탕체");
    EXPECT_EQ(Built(4, kEnglish)->GetLevel(0)->latinFace, "WingDings");
    EXPECT_EQ(Built(4, kEnglish)->GetLevel(0)->hangulFace, "바탕");
    auto t23 = Built(23, kKorean), t24 = Built(24, kKorean);
    const char* faces23[9][2] = {{"바탕", "바탕"}, {"바탕체", "바탕체"}, {"바탕체", "바탕체"}, {"바탕체", "바탕체"},
                                 {"바탕", "Times New Roman"}, {"바탕", "Times New Roman"}, {"바탕", "Times New Roman"},
                                 {"바탕", "Times New Roman"}, {"바탕", "Times New Roman"}};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t23->GetLevel(i)->hangulFace, QString::fromUtf8(faces23[i][0]));
        EXPECT_EQ(t23->GetLevel(i)->latinFace, QString::fromUtf8(faces23[i][1]));
        // The exception is level 4: its symbol 0x2D uses Times New Roman, although the symbol
        // levels on both sides of it use WingDings.
        EXPECT_EQ(t24->GetLevel(i)->latinFace, (i <= 3 || i == 5) ? "WingDings" : "Times New Roman");
        EXPECT_EQ(Built(15, kEnglish)->GetLevel(i)->latinFace, "바탕");
    }
}

TEST(BulletStyles, UnknownTypesLeaveAnEmptyDefinitionAndRebuildClearsModified)
{
    for (int type : {0, 7, 8, 9, 10, 25, -1}) {
        SCOPED_TRACE(type);
        // Starting from a filled definition shows that an unknown type removes the old levels
        // instead of merely adding none.
        auto b = Built(11, kKorean);
        b->BuildBuiltIn(type, kKorean);
        EXPECT_EQ(b->levelCount, 0);
        EXPECT_EQ(b->type, 0);
        EXPECT_EQ(b->GetLevel(0), nullptr);
    }
    auto b = Built(13, kKorean);
    // Both changes must vanish on a rebuild with the same type, so BuildBuiltIn may not skip work
    // because the type already matches.
    b->modified = 1;
    b->GetLevel(0)->suffix = ")";
    b->BuildBuiltIn(13, kKorean);
    EXPECT_EQ(b->modified, 0);
    EXPECT_EQ(b->GetLevel(0)->suffix, ".");

    TCBulletArray list;
    list.AddBuiltInBullets(kKorean);
    list.AddBuiltInNumberings(kKorean);
    // Six bullets, types 1 to 6, and fourteen numberings, types 11 to 24, make 20. The indexes
    // checked below are the last bullet, the first numbering and the last numbering;
    // GetCurrentNumbering relies on the one at 6.
    ASSERT_EQ(list.GetSize(), 20);
    EXPECT_EQ(list.GetAt(5)->type, 6);
    EXPECT_EQ(list.GetAt(6)->type, 11);
    EXPECT_EQ(list.GetAt(19)->type, 24);
}

TEST(Bullet, ComposesChainedNumbers)
{
    auto b = Chain({{0, "."}, {1, "."}, {1, "."}});
    // Entry i is the number for level i. The unset entries are zero and are not reached by the
    // levels composed here.
    const int counters[9] = {3, 1, 2};
    // Old content shows whether the output is cleared before it is filled.
    QString out = "stale";
    EXPECT_EQ(b->ComposeNumberText(out, 2, counters, true, true), 6);
    EXPECT_EQ(out, "3.1.2.");
    EXPECT_EQ(b->ComposeNumberText(out, 2, counters, true, false), 5);
    EXPECT_EQ(out, "3.1.2");
    // The definition has levels 0 to 2, so level 3 is out of range: the result is 0 and the
    // earlier text must be gone.
    EXPECT_EQ(b->ComposeNumberText(out, 3, counters, true, true), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(b->GetChainStart(2), 0);
    // An index outside the definition comes back unchanged instead of being clamped.
    EXPECT_EQ(b->GetChainStart(5), 5);

    auto t11 = Built(11, kEnglish);
    const int four[9] = {2, 1, 4, 3};
    t11->ComposeNumberText(out, 3, four, true, true);
    EXPECT_EQ(out, "2.1.4.3.");

    // Type 17 differs by language: Hanja numerals, or the digit alone.
    const int three[9] = {3};
    // Level 0 has no parent, so the result is its prefix, the number in style 7 and its suffix,
    // with a single counter in use.
    Built(17, kKorean)->ComposeNumberText(out, 0, three, true, true);
    EXPECT_EQ(out, "第三編");
    Built(17, kEnglish)->ComposeNumberText(out, 0, three, true, true);
    EXPECT_EQ(out, "3");
}

TEST(Bullet, LevelKindsComposeTheirNumberPart)
{
    struct Case {
        uint8_t kind;
        // Kinds 126 and 128 both leave the number part empty but keep the prefix and suffix around
        // it. For kind 127 the number 7 is ignored and the symbol 0x2022 appears.
        const char* text;
    } cases[] = {{126, "(*)"}, {128, "(*)"}, {127, "(•*)"}, {0, "(7*)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TCBulletLevel l(0, 0, 0, 0x2022, c.kind, 0, 1, 0, "(", "*)", "", 0, "", "");
        QString out;
        // The length is counted in UTF-16 units, so the expected text is converted before it is
        // measured: "(•*)" has 4 units but 6 bytes in UTF-8.
        EXPECT_EQ(l.ComposeText(out, 7, true, true, true), int(QString::fromUtf8(c.text).size()));
        EXPECT_EQ(out, QString::fromUtf8(c.text));
        l.ComposeText(out, 7, false, false, true);
        // Taking off the one-character prefix and the two-character suffix leaves the bare number
        // part: "(7*)" becomes "7", and "(*)" becomes empty.
        EXPECT_EQ(out, QString::fromUtf8(c.text).mid(1).chopped(2));
    }
    TCBulletLevel sym(0, 0, 0, 0x25A0, 127, 0, 1, 0, "", "", "", 0, "", "");
    // No text was composed beforehand, so the symbol cannot come from the cache.
    EXPECT_EQ(sym.GetNumberText(), QString(QChar(0x25A0)));
}

TEST(Bullet, TenthLevelIsNotTakenAndCopiesCompareEqual)
{
    auto b = Built(11, kKorean);
    // Type 11 already fills all nine slots. The result is the unchanged count, not an error value.
    EXPECT_EQ(b->AddLevel(std::make_unique<TCBulletLevel>()), 9);
    EXPECT_EQ(b->levelCount, 9);

    TCBullet copy;
    copy.CopyFrom(*b);
    // Set on one side only, to show that this field plays no part in the comparison.
    copy.modified = 1;
    EXPECT_TRUE(copy.IsEqual(*b));
    // Changes a single byte of the character attributes on a deep level, so equality has to look
    // at the attributes of every level. It also shows that the copy has levels of its own, since b
    // is used again below.
    copy.GetLevel(4)->charAtt.data()[0] = 1;
    EXPECT_FALSE(copy.IsEqual(*b));
    copy.CopyFrom(*b);
    // levelCount stays 9 while the slot is empty. The comparison must cope with the null on either
    // side, hence both directions.
    copy.levels[8].reset();
    EXPECT_FALSE(copy.IsEqual(*b));
    EXPECT_FALSE(b->IsEqual(copy));
    TCBullet none, other;
    other.type = 0;
    EXPECT_TRUE(none.IsEqual(other));
}

TEST(BulletArray, FindOrAddSharesEqualDefinitionsAndCopiesNewOnes)
{
    TCBulletArray list;
    list.AddBuiltInBullets(kKorean);
    // Built-in type 3 sits at index 2, and the search must return that entry instead of adding a
    // seventh.
    auto b = Built(3, kKorean);
    b->modified = 1; // not compared
    EXPECT_EQ(list.FindOrAdd(*b), 2);
    EXPECT_EQ(list.current, 2);

    auto fresh = Built(21, kKorean);
    EXPECT_EQ(list.FindOrAdd(*fresh), 6);
    // The table keeps a copy, so the caller's object may change or go away without affecting the
    // entry.
    EXPECT_NE(list.GetAt(6), fresh.get());
    EXPECT_TRUE(list.GetAt(6)->IsEqual(*fresh));
    // The hint answers without a search, even though an earlier equal entry would be found first.
    list.ReplaceAt(0, fresh.get());
    EXPECT_EQ(list.FindOrAdd(*fresh), 6);
    // Without a usable hint the search runs from the front and now finds the equal entry placed at
    // 0.
    list.current = -1;
    EXPECT_EQ(list.FindOrAdd(*fresh), 0);
    // An index past the end and a null definition are both ignored: the size stays 7 and entry 1
    // keeps its type.
    list.ReplaceAt(99, fresh.get());
    list.ReplaceAt(1, nullptr);
    EXPECT_EQ(list.GetSize(), 7);
    EXPECT_EQ(list.GetAt(1)->type, 2);
}

TEST(BulletArray, CurrentNumberingFallsBackToTheFirstStyle)
{
    TCBulletArray list;
    list.AddBuiltInBullets(kKorean);
    list.AddBuiltInNumberings(kKorean);
    // Index 9 holds type 14, which has several levels, so it is returned directly.
    list.currentNumbering = 9;
    EXPECT_EQ(list.GetCurrentNumbering(), list.GetAt(9));
    list.currentNumbering = 2; // a bullet
    EXPECT_EQ(list.GetCurrentNumbering(), list.GetAt(6));
    EXPECT_EQ(list.currentNumbering, 6);
    // An index beyond the 20 entries gives null and, unlike the case of a bullet, leaves
    // currentNumbering as it was.
    list.currentNumbering = 40;
    EXPECT_EQ(list.GetCurrentNumbering(), nullptr);
    EXPECT_EQ(list.currentNumbering, 40);

    // With the six bullets added twice, index 6 holds a bullet again, so the fallback finds no
    // numbering either.
    TCBulletArray bullets;
    bullets.AddBuiltInBullets(kKorean);
    bullets.AddBuiltInBullets(kKorean);
    bullets.currentNumbering = 1;
    EXPECT_EQ(bullets.GetCurrentNumbering(), nullptr);
}

TEST(BulletArray, RoundTripsByteExactWithRecordLayout)
{
    TCBulletArray list;
    list.AddBuiltInBullets(kKorean);
    list.AddBuiltInNumberings(kEnglish);
    // A definition without levels, whose record is followed directly by whatever comes next. Its
    // two extra fields set it apart from the other entries, so FindOrAdd appends it at index 20.
    TCBullet empty;
    empty.extraByte = 3;
    empty.extraValue = 0xA1B2C3D4;
    list.FindOrAdd(empty);
    list.GetAt(7)->GetLevel(2)->extraText = "xy";
    // The last byte of the 40-byte attribute block, at record offset 28 + 39 = 67, just before the
    // face lengths. A block cut short by one byte would lose it.
    list.GetAt(7)->GetLevel(2)->charAtt.data()[39] = 9;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); });

    TCBulletArray back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetSize(), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(back.GetAt(i)->IsEqual(*list.GetAt(i))) << i;
    EXPECT_EQ(back.GetAt(20)->levelCount, 0);
    // Storing again compares more than IsEqual does, since the bytes also include modified.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);

    // The records themselves: table, definition, then its levels.
    TCBullet one;
    // Nearly every field has a value of its own, so two swapped offsets would show. The negative
    // position checks that the sign survives.
    one.AddLevel(std::make_unique<TCBulletLevel>(-5, 340, 7, 0x25A0, 127, 1, 0, 2, "ab", "c", "", 0x13, "한", "Sym"));
    one.AddLevel(std::make_unique<TCBulletLevel>());
    one.type = 4;
    one.modified = 1;
    Load(Store([&](fw::Archive& ar) { one.Serialize(ar); }), [&](fw::Archive& ar) {
        ModelElement def, lv, blank;
        ASSERT_TRUE(ReadModelElement(ar, TCBullet::kTag, 8, def));
        // In order: extraByte, the level count, type, modified, then the four bytes of extraValue.
        EXPECT_EQ(def.fixed, (std::vector<uint8_t>{0, 2, 4, 1, 0, 0, 0, 0}));
        ASSERT_TRUE(ReadModelElement(ar, TCBulletLevel::kTag, 72, lv));
        fw::RecordView f(lv.fixed), t(lv.tail);
        EXPECT_EQ(f.I16(0), -5);
        EXPECT_EQ(f.U16(6), 0x25A0);
        EXPECT_EQ(f.U8(8), 127);
        EXPECT_EQ(f.U8(9), 1);
        EXPECT_EQ(f.U8(10), 0);
        EXPECT_EQ(f.U8(11), 2);
        EXPECT_EQ(f.U32(12), 2u);
        EXPECT_EQ(f.U32(16), 1u);
        EXPECT_EQ(f.U32(20), 0u);
        EXPECT_EQ(f.U32(24), 0x13u);
        // Positions 6 and 32 inside the attribute block that starts at 28. Both values are
        // defaults, since the level's charAtt was never changed.
        EXPECT_EQ(f.U16(28 + 6), 200);
        EXPECT_EQ(f.U32(28 + 32), 0xFFFFFFu);
        EXPECT_EQ(f.U16(68), 1);
        EXPECT_EQ(f.U16(70), 3);
        // The texts lie end to end without separators: 2 + 1 + 0 + 1 + 3 = 7 units, hence 14
        // bytes.
        EXPECT_EQ(t.Utf16(0, 7), "abc한Sym");
        EXPECT_EQ(lv.tail.size(), 14u);
        ASSERT_TRUE(ReadModelElement(ar, TCBulletLevel::kTag, 72, blank));
        // Five empty texts leave no tail at all, and the record must still be readable.
        EXPECT_TRUE(blank.tail.empty());
    });
}

TEST(BulletArray, DamagedRecordsFailWithTheirMessage)
{
    // Writes a table record with the count given, whether or not that many definitions follow;
    // rest appends whatever the case needs.
    auto withTable = [](uint32_t count, auto&& rest) {
        return Store([&](fw::Archive& ar) {
            fw::RecordBuffer t(4);
            t.U32(0, count);
            WriteModelElement(ar, TCBulletArray::kTag, t);
            rest(ar);
        });
    };
    auto definition = [](fw::Archive& ar, uint8_t levels) {
        fw::RecordBuffer d(8);
        d.U8(1, levels);
        WriteModelElement(ar, TCBullet::kTag, d);
    };
    // Only the prefix length is set, so the other four lengths are zero and the tail must hold
    // exactly twice prefixLength bytes to be accepted.
    auto level = [](fw::Archive& ar, uint32_t prefixLength, size_t tailBytes) {
        fw::RecordBuffer l(72);
        l.U32(12, prefixLength);
        WriteModelElement(ar, TCBulletLevel::kTag, l, std::vector<uint8_t>(tailBytes, 'a'));
    };
    // The message tells which record failed. The huge count passes the table record and fails at
    // the first definition, so the definition's message is expected. A prefix of 3 units needs 6
    // bytes but finds 4. The length 0x80000001 needs 0x100000002 bytes, whose low 32 bits are 2,
    // the size of the tail provided.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int message;
    } cases[] = {
        {"no table", {}, TCBulletArray::kIdsReadFailed},
        {"huge count, no definitions", withTable(0xFFFFFFFF, [](fw::Archive&) {}), TCBullet::kIdsReadFailed},
        {"ten levels", withTable(1, [&](fw::Archive& ar) { definition(ar, 10); }), TCBullet::kIdsReadFailed},
        {"missing level", withTable(1, [&](fw::Archive& ar) { definition(ar, 2); level(ar, 0, 0); }),
         TCBulletLevel::kIdsReadFailed},
        {"text longer than the tail", withTable(1, [&](fw::Archive& ar) { definition(ar, 1); level(ar, 3, 4); }),
         TCBulletLevel::kIdsReadFailed},
        {"length beyond 32 bits of bytes",
         withTable(1, [&](fw::Archive& ar) { definition(ar, 1); level(ar, 0x80000001, 2); }),
         TCBulletLevel::kIdsReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        TCBulletArray list;
        list.AddBuiltInBullets(kKorean);
        EXPECT_THROW(Load(c.bytes, [&](fw::Archive& ar) { list.Serialize(ar); }), fw::UserException);
        // Exactly one message is expected, so the outer records must let the exception pass
        // without reporting the failure again.
        EXPECT_EQ(log.Ids(), std::vector<int>{c.message});
        // The six bullets from before the load are still there, because the table is replaced only
        // after a complete read.
        EXPECT_EQ(list.GetSize(), 6);
    }
}

TEST(BulletArray, SavesRecentSymbolsToTheProfile)
{
    fw::TempProfile profile;
    TCBulletArray list;
    list.AddBuiltInBullets(kKorean);
    // The symbol here is 0x2D, below 256, so the empty Latin face is the one looked at and the
    // fallback name is written.
    list.GetAt(0)->GetLevel(0)->latinFace.clear();
    list.GetAt(1)->GetLevel(0)->symbol = 0x25A0; // above 255: the Hangul face
    list.recentSelection = 4;
    list.SaveRecentSymbols(kEnglish, kKorean);
    const QString s = "Edit config";
    // The default of -1 differs from the saved 4, so a key that was never written would be
    // noticed.
    EXPECT_EQ(fw::GetProfileInt(s, "Bullet_Input", -1), 4);
    EXPECT_EQ(fw::GetProfileString(s, "BulletFont1"), "Batang");
    EXPECT_EQ(fw::GetProfileString(s, "BulletFont2"), "바탕");
    EXPECT_EQ(fw::GetProfileString(s, "BulletFont3"), "WingDings");
    // Two bytes per symbol, low byte first: 0x2D is stored as 2d 00 and 0x25A0 as a0 25.
    EXPECT_EQ(fw::GetProfileBinary(s, "Bullet_data"),
              QByteArray::fromHex("2d00a025a7007700d800fc00"));
    // With the first call a Korean system under an English interface gave "Batang"; the Korean
    // spelling appears only now that both are Korean.
    list.SaveRecentSymbols(kKorean, kKorean);
    EXPECT_EQ(fw::GetProfileString(s, "BulletFont1"), "바탕");
}

TEST(Bullet, LevelImposesItsMaskedAttributes)
{
    // The level: red text, shown grey background, size 300; the mask asks for sizes, normal
    // characters, colours and background.
    auto b = std::make_unique<TCBullet>();
    // The two face bits are absent from the mask, so the empty face names are not looked up.
    b->AddLevel(std::make_unique<TCBulletLevel>(0, 0, 0, 0, 0, 0, 1, 0, "", "", "", 0xE001C, "", ""));
    TCTextAtt& lvl = b->GetLevel(0)->charAtt;
    lvl.SetHangulSize(300);
    lvl.SetLatinSize(300);
    lvl.SetBackColor(0x808080);
    struct Case {
        const char* name;
        uint32_t levelColour;
        uint8_t levelBackShown, targetBackShown;
        bool prefer, withSizes, sizesOption;
        uint16_t size;
        uint32_t colour;
        uint32_t back;
        uint16_t style;
    } cases[] = {
        {"all imposed", 0x0000FF, 1, 0, false, true, false, 300, 0x0000FF, 0x808080, 0},
        {"sizes only when asked", 0x0000FF, 1, 0, false, false, false, 200, 0x0000FF, 0x808080, 0},
        {"or by the option", 0x0000FF, 1, 0, false, false, true, 300, 0x0000FF, 0x808080, 0},
        {"target colour kept", 0, 1, 0, true, true, false, 300, 0x00FF00, 0x808080, TCTextAtt::kStyleBold},
        {"target background kept", 0x0000FF, 0, 1, true, true, false, 300, 0x0000FF, 0xFFFFFF, TCTextAtt::kStyleBold},
    };
    TCFontArray fonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level is shared by all cases and changed in place, so both varying fields are set
        // anew each time.
        lvl.SetTextColor(c.levelColour);
        lvl.SetBackShown(c.levelBackShown);
        // A new target per case keeps earlier results out. Its defaults, size 200 and background
        // 0xFFFFFF, are what the expectations show where the level's values were not imposed.
        TCTextAtt target;
        target.SetTextColor(0x00FF00);
        target.SetBackShown(c.targetBackShown);
        target.SetStyle(TCTextAtt::kStyleBold);
        b->ApplyLevelTextAtt(&fonts, target, 0, c.prefer, c.withSizes, c.sizesOption);
        EXPECT_EQ(target.GetHangulSize(), c.size);
        EXPECT_EQ(target.GetLatinSize(), c.size);
        EXPECT_EQ(target.GetTextColor(), c.colour);
        EXPECT_EQ(target.GetBackColor(), c.back);
        // Bold is removed when the normal-style bit reaches the merge. With prefer set that bit is
        // masked out, so the last two cases keep it.
        EXPECT_EQ(target.GetStyle(), c.style);
    }
    TCTextAtt untouched;
    // Without a font table nothing is applied, although this mask asks for no faces. The next call
    // names level 1 of a one-level definition and must change nothing either.
    b->ApplyLevelTextAtt(nullptr, untouched, 0, false, true, true);
    b->ApplyLevelTextAtt(&fonts, untouched, 1, false, true, true);
    EXPECT_TRUE(untouched == TCTextAtt());
}
