/*
 * Pins the byte layout of the print settings record and the limits applied when it is loaded. One
 * helper builds a block from literal offsets, and the tests read it through the typed view or
 * write through the view and look at the raw bytes. The remaining tests compare the defaults with
 * those of a new environment object, check the position table, and pass damaged values through the
 * environment's loader.
 */
#include "print/printoptions.h"

#include <gtest/gtest.h>

#include <array>

#include <QFile>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "framework/records.h"

namespace {

// A block written field by field from the record's table, a distinct value in every field.
std::array<uint8_t, TCPrintOptions::kSize> FieldByFieldBlock()
{
    // The offsets below are literals, not the class's Offset constants, so a constant changed by
    // mistake makes the reading test fail. Bytes not written here stay zero, which also ends the
    // path.
    std::array<uint8_t, TCPrintOptions::kSize> b{};
    uint8_t* p = b.data();
    fw::PutU16(p + 0, 3);       // copies
    fw::PutU16(p + 2, 71);      // scalePercent
    fw::PutU16(p + 4, 5);       // previewFirstPage
    fw::PutU16(p + 6, 9);       // previewLastPage
    // 0xFFFE is -2 in 16-bit two's complement, which shows that the getter keeps the sign.
    fw::PutU16(p + 8, 0xFFFE);  // firstPageNumber -2
    p[10] = 2;                  // oddEvenPages
    p[11] = 1;                  // fitToPaper
    p[12] = 0x5A;               // reserved
    p[13] = 1;                  // reverseOrder
    p[14] = 1;                  // gridLayout
    p[15] = 6;                  // pagesPerSheet
    p[16] = 1;                  // printBoundDocuments
    p[17] = 1;                  // useBanding
    p[18] = 0x6B;               // reserved
    p[19] = 1;                  // useFirstPageNumber
    p[20] = 0x7C;               // reserved
    p[21] = 0x8D;               // reserved
    p[22] = 1;                  // handoutLayout
    p[23] = 1;                  // selectionOnly
    // The two non-Latin characters need both bytes of their units, so a reader that dropped the
    // high byte would be noticed.
    const char16_t path[] = u"C:\\문서\\a.mrt";
    for (size_t i = 0; path[i]; ++i)
        fw::PutU16(p + 24 + 2 * i, path[i]);
    fw::PutU32(p + 536, 41);    // headerAlign
    fw::PutU32(p + 540, 600);   // dpiX
    fw::PutU32(p + 544, 300);   // dpiY
    fw::PutU32(p + 548, 25);    // offsetX
    fw::PutU32(p + 552, 26);    // offsetY
    fw::PutU32(p + 556, 4760);  // printableWidth
    fw::PutU32(p + 560, 3400);  // printableHeight
    p[564] = 5;                 // headerFlags
    p[565] = 1;                 // fixedResolution
    fw::PutU16(p + 566, 360);   // fixedDpi
    // This flag and collate are 0 because SetDefaults makes them 1; a block that had been reset to
    // defaults would not pass for this one.
    p[568] = 0;                 // updateFields
    p[569] = 0;                 // collate
    p[570] = 1;                 // tilePages
    p[583] = 0x9E;              // reserved tail
    return b;
}

} // namespace

// Neighbouring fields of the same width, such as dpiX and dpiY or offsetX and offsetY, hold
// different numbers, so two swapped offsets show up.
TEST(PrintOptions, FieldsReadFromTheirOffsets)
{
    auto block = FieldByFieldBlock();
    const TCPrintOptions o(block.data());
    EXPECT_EQ(o.copies(), 3);
    EXPECT_EQ(o.scalePercent(), 71);
    EXPECT_EQ(o.previewFirstPage(), 5);
    EXPECT_EQ(o.previewLastPage(), 9);
    EXPECT_EQ(o.firstPageNumber(), -2);
    EXPECT_EQ(o.oddEvenPages(), 2);
    EXPECT_EQ(o.fitToPaper(), 1);
    EXPECT_TRUE(o.reverseOrder());
    EXPECT_TRUE(o.gridLayout());
    EXPECT_EQ(o.pagesPerSheet(), 6);
    EXPECT_TRUE(o.printBoundDocuments());
    EXPECT_TRUE(o.useBanding());
    EXPECT_TRUE(o.useFirstPageNumber());
    EXPECT_TRUE(o.handoutLayout());
    EXPECT_TRUE(o.selectionOnly());
    EXPECT_EQ(o.documentPath(), QString::fromUtf16(u"C:\\문서\\a.mrt"));
    EXPECT_EQ(o.headerAlign(), 41);
    EXPECT_EQ(o.dpiX(), 600);
    EXPECT_EQ(o.dpiY(), 300);
    EXPECT_EQ(o.offsetX(), 25);
    EXPECT_EQ(o.offsetY(), 26);
    EXPECT_EQ(o.printableWidth(), 4760);
    EXPECT_EQ(o.printableHeight(), 3400);
    EXPECT_EQ(o.headerFlags(), 5);
    EXPECT_TRUE(o.fixedResolution());
    EXPECT_EQ(o.fixedDpi(), 360);
    EXPECT_FALSE(o.updateFields());
    EXPECT_FALSE(o.collate());
    EXPECT_TRUE(o.tilePages());
}

TEST(PrintOptions, DefaultsAndWritesKeepTheReservedBytes)
{
    std::array<uint8_t, TCPrintOptions::kSize> b;
    // The non-zero fill shows that SetDefaults clears the whole block; a byte it missed would stay
    // 0xEE and fail the comparison with the environment's block below.
    b.fill(0xEE);
    TCPrintOptions o(b.data());
    o.SetDefaults();
    EXPECT_EQ(o.copies(), 1);
    EXPECT_EQ(o.scalePercent(), 100);
    EXPECT_EQ(o.previewFirstPage(), 1);
    EXPECT_EQ(o.previewLastPage(), 1);
    EXPECT_EQ(o.firstPageNumber(), 1);
    EXPECT_EQ(o.pagesPerSheet(), 1);
    EXPECT_TRUE(o.updateFields());
    EXPECT_TRUE(o.collate());
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(o.documentPath(), QString());
    // The options object's defaults are these.
    TCAppEnv env;
    // Compares all 584 bytes, reserved ones included, so the two sets of defaults must change
    // together.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), env.PrintSettings()));

    auto fixture = FieldByFieldBlock();
    TCPrintOptions w(fixture.data());
    // Of the 300 characters 255 are kept, and unit 255 holds the terminator. A longer copy would
    // run into headerAlign, which follows the path directly.
    w.setDocumentPath(QString(300, QLatin1Char('x')));
    w.setDpi(1200, 1200);
    EXPECT_EQ(w.documentPath(), QString(255, QLatin1Char('x')));
    EXPECT_EQ(fw::GetU16(fixture.data() + 24 + 2 * 255), 0);
    // The reserved bytes must still hold the fixture's values after the setters ran, since the
    // block is saved as a whole.
    EXPECT_EQ(fixture[12], 0x5A);
    EXPECT_EQ(fixture[18], 0x6B);
    EXPECT_EQ(fixture[20], 0x7C);
    EXPECT_EQ(fixture[21], 0x8D);
    EXPECT_EQ(fixture[583], 0x9E);
    EXPECT_EQ(fw::GetU32(fixture.data() + 544), 1200u);
}

TEST(PrintOptions, PositionIndexGivesTheTextFlags)
{
    // Indices 6 and -1 lie outside the table and take the same default branch as 5.
    const std::pair<int, int32_t> cases[] = {{0, 32}, {1, 33}, {2, 34}, {3, 40}, {4, 41}, {5, 42}, {6, 42}, {-1, 42}};
    for (auto [position, flags] : cases) {
        SCOPED_TRACE(position);
        EXPECT_EQ(TCPrintOptions::HeaderAlignForPosition(position), flags);
    }
}

// A settings file is outside input: the record's counts and its path come back within bounds.
TEST(PrintOptions, SettingsFileValuesAreClampedOnLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    TCAppEnv env;
    // A saved environment supplies a complete file image, so each case below alters only the print
    // block inside otherwise regular contents.
    ASSERT_TRUE(env.SaveToFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();

    struct Case {
        const char* name;
        uint16_t copies, scale;
        uint8_t oddEven;
        uint8_t perSheet;
        uint16_t wantCopies, wantScale;
        uint8_t wantOddEven;
        int8_t wantPerSheet;
    };
    // Copies and scale have only a lower limit, so 32767 and 400 pass unchanged. An oddEvenPages
    // value above 2 goes back to 0 rather than to the nearest bound, while pagesPerSheet goes to
    // the nearest one: 26 gives 25, and 0x80, which is -128 as a signed byte, gives 1.
    const Case cases[] = {
        {"zeros", 0, 0, 3, 0, 1, 1, 0, 1},
        {"too large", 7, 250, 200, 26, 7, 250, 0, 25},
        {"negative per sheet", 2, 100, 2, 0x80, 2, 100, 2, 1},
        {"within", 32767, 400, 1, 25, 32767, 400, 1, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the unaltered image; the non-const data() call below detaches the
        // copy, so the patches do not reach the shared bytes.
        QByteArray b = bytes;
        auto* p = reinterpret_cast<uint8_t*>(b.data()) + TCAppEnv::kPrintOffset;
        fw::PutU16(p + 0, c.copies);
        fw::PutU16(p + 2, c.scale);
        p[10] = c.oddEven;
        p[15] = c.perSheet;
        // Fills all 256 units and leaves no terminator. The load must put one in unit 255, which
        // is why 255 characters are expected back.
        for (size_t i = 0; i < TCPrintOptions::kPathUnits; ++i)
            fw::PutU16(p + 24 + 2 * i, 'p');
        TCAppEnv back;
        // The test does not call ClampLoaded itself, so the expected values also prove that the
        // loader applies the limits.
        back.LoadFromBytes(b);
        const TCPrintOptions o(back.PrintSettings());
        EXPECT_EQ(o.copies(), c.wantCopies);
        EXPECT_EQ(o.scalePercent(), c.wantScale);
        EXPECT_EQ(o.oddEvenPages(), c.wantOddEven);
        EXPECT_EQ(o.pagesPerSheet(), c.wantPerSheet);
        EXPECT_EQ(o.documentPath(), QString(255, QLatin1Char('p')));
    }
}
