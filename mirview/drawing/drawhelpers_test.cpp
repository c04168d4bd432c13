/*
 * Checks the drawing helpers in two ways: by reading the calls that a RecordingDC logged, which
 * shows order, coordinates and what is put back, and by rendering into an image whose pixels are
 * sampled or counted. The list conversions, the narrow text copy and the dialog lookup draw
 * nothing and run as plain tests, while the drawing and measuring tests go through the fixture.
 * The dialog test swaps a global hook for its run and has to put it back.
 */
#include "drawing/drawhelpers.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariant>

#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "model/modelhooks.h"

namespace {

using fw::gditest::RecordingDC;

// gtest builds a new fixture for each TEST_F, so EnsureGuiApp has run before the body draws or
// measures.
class DrawHelpersTest : public ::testing::Test {
protected:
    DrawHelpersTest() { fw::gditest::EnsureGuiApp(); }
};

TEST(LineLists, WidthIndexesAndTwips)
{
    const int twips[] = {0, 6, 11, 23, 34, 45, 57, 113, 170, 227, 284};
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LineWidthIndexToTwips(i), twips[i]);
        EXPECT_EQ(TwipsToLineWidthIndex(twips[i]), i);
    }
    // An index outside 0..10 gives 0 twips, the same as index 0, so the result alone does not
    // reveal a bad index.
    EXPECT_EQ(LineWidthIndexToTwips(11), 0);
    EXPECT_EQ(LineWidthIndexToTwips(-1), 0);
    EXPECT_EQ(TwipsToLineWidthIndex(1), 1);   // a nonzero width is at least the thinnest line
    // 12 lies past the table's last index, 10, so it marks a width that matches no entry and is
    // not a list position.
    EXPECT_EQ(TwipsToLineWidthIndex(50), 12); // not on the list
}

TEST(LineLists, StyleCodesAndCompoundWidths)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(LineStyleCodeToIndex(LineStyleIndexToCode(i)), i) << i;
    // Codes differ from list positions: index 1 is code 3. An index past the list, such as 9,
    // falls back to code 1.
    EXPECT_EQ(LineStyleIndexToCode(1), 3);
    EXPECT_EQ(LineStyleIndexToCode(9), 1);
    EXPECT_EQ(LineStyleCodeToIndex(0), 0);
    EXPECT_EQ(CompoundLineWidth(6), 72);
    EXPECT_EQ(CompoundLineWidth(8), 87);
    EXPECT_EQ(CompoundLineWidth(9), 130);
    EXPECT_EQ(CompoundLineWidth(1), 0);
}

TEST(NarrowText, Copies)
{
    // U+00E9 fits in one byte and U+AC00 does not, which is what separates the two samples.
    const char16_t narrow[] = u"ab\u00e9";
    const char16_t wide[] = u"a\uac00";
    EXPECT_TRUE(IsNarrowText(narrow, 3));
    EXPECT_FALSE(IsNarrowText(wide, 2));
    EXPECT_FALSE(IsNarrowText(nullptr, 0));
    const auto copy = NarrowTextCopy(narrow, 3);
    ASSERT_TRUE(copy);
    // The cast matters where char is signed: there the byte 0xE9 would compare as -23. The next
    // check shows that the copy of three characters carries a terminating zero.
    EXPECT_EQ(uint8_t(copy[2]), 0xE9);
    EXPECT_EQ(copy[3], 0);
}

TEST_F(DrawHelpersTest, StraightLinesAreShortenedByHalfTheirWidth)
{
    RecordingDC dc;
    // Half of width 3 is 1 in whole units, so the span 0..10 becomes 1..9. The ends are also put
    // in ascending order: the line is given from 10 to 0 but logged from 1 to 9.
    DrawStraightLine(dc, 10, 5, 0, 5, 3, 0xFF);
    DrawStraightLine(dc, 4, 4, 4, 4, 3, 0xFF);  // zero length: nothing
    DrawStraightLine(dc, 0, 0, 10, 20, 3, 0xFF); // oblique: as given
    EXPECT_EQ(dc.Lines(), QStringList({
        "SelectPen style=0x000000 width=3 color=0x0000ff", "MoveTo 1 5", "LineTo 9 5",
        "SelectPen style=0x000000 width=0 color=0x000000",
        "SelectPen style=0x000000 width=3 color=0x0000ff", "MoveTo 0 0", "LineTo 10 20",
        "SelectPen style=0x000000 width=0 color=0x000000",
    }));
}

TEST_F(DrawHelpersTest, PatternFills)
{
    RecordingDC dc;
    FillRectPattern(dc, 0, 0, 10, 10, -1, 0);
    FillRectPattern(dc, 0, 0, 10, 10, 0xFF, 0);  // -1 as a byte
    EXPECT_TRUE(dc.Lines().isEmpty());

    // The corners are given in reverse and must come out sorted, as 2 1 10 8.
    FillRectPattern(dc, 10, 8, 2, 1, 1, 0x123456);
    EXPECT_TRUE(dc.Lines().contains(QStringLiteral("Rectangle 2 1 10 8")));
    EXPECT_EQ(dc.GetPen().style, uint32_t(fw::PS_SOLID));  // pen put back

    // Pattern 4 is a checkerboard: 0 bits show the colour, 1 bits white.
    const QImage img = fw::gditest::Render(16, 16, [](fw::DC& d) { FillRectPattern(d, 0, 0, 9, 9, 4, 0x0000FF); });
    EXPECT_EQ(fw::gditest::PixelAt(img, 0, 0), 0x0000FFu);  // row 0 is 0x55: its leftmost bit is 0
    EXPECT_EQ(fw::gditest::PixelAt(img, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(fw::gditest::PixelAt(img, 1, 1), 0x0000FFu);  // row 1 is 0xAA
    // Tile row 0 repeats at row 8 and its column 0 at column 8, so a fill reaching (8, 8) would
    // show the colour there. White proves that it stops at 7.
    EXPECT_EQ(fw::gditest::PixelAt(img, 8, 8), 0xFFFFFFu);  // the last column and row stay out
    EXPECT_EQ(fw::gditest::PixelAt(img, 9, 0), 0xFFFFFFu);
    // The fill covers 8 x 8 = 64 pixels and a checkerboard colours half of them, hence 32.
    EXPECT_EQ(fw::gditest::CountColor(img, QRect(0, 0, 16, 16), 0x0000FF), 32);
}

TEST_F(DrawHelpersTest, XorFrameDrawnTwiceRestoresThePixels)
{
    const auto scene = [](fw::DC& d) {
        FillRectPattern(d, 0, 0, 20, 40, 1, 0x00FF00);
        // The frame spans 5..30 while the fill ends at x = 20, so the XOR is tried over both
        // filled and untouched pixels.
        DrawXorRectFrame(d, TRect{5, 5, 30, 30});
    };
    const QImage once = fw::gditest::Render(40, 40, scene);
    const QImage plain = fw::gditest::Render(40, 40, [](fw::DC& d) { FillRectPattern(d, 0, 0, 20, 40, 1, 0x00FF00); });
    // Without this check a frame that draws nothing would pass the restore test below.
    EXPECT_GT(fw::gditest::CountDifferent(once, plain), 0);
    const QImage twice = fw::gditest::Render(40, 40, [&](fw::DC& d) {
        scene(d);
        DrawXorRectFrame(d, TRect{5, 5, 30, 30});
    });
    EXPECT_EQ(fw::gditest::CountDifferent(twice, plain), 0);
}

TEST_F(DrawHelpersTest, FrameBandsAreWidthThick)
{
    for (int w : {1, 2, 3, 4}) {
        SCOPED_TRACE(w);
        const QImage img = fw::gditest::Render(60, 60, [&](fw::DC& d) { DrawRectFrameBand(d, TRect{20, 20, 40, 40}, w, 1, 0); });
        int top = 0;
        // Column 30 is midway between the sides at 20 and 40, so even at width 4 the side bands
        // stay clear of it. Width 3 gives 3 + 3 = 6 black pixels.
        for (int y = 0; y < 60; ++y)
            top += fw::gditest::PixelAt(img, 30, y) == 0 ? 1 : 0;
        EXPECT_EQ(top, 2 * w);  // the top and the bottom band across the middle column
    }
}

TEST_F(DrawHelpersTest, BracketMarks)
{
    RecordingDC dc;
    DrawBracketMark(dc, 10, 20, 30, 1, false);
    DrawBracketMark(dc, 10, 20, 30, 0, true);
    QStringList rects;
    for (const QString& l : dc.Lines())
        if (l.startsWith(QStringLiteral("Rectangle")))
            rects << l;
    // Each mark is two ticks followed by the long bar. In the first, the far tick starts at 20 +
    // 30 - 2 = 48 and is 3 thick, ending at 51 together with the bar.
    EXPECT_EQ(rects, QStringList({"Rectangle 10 20 16 23", "Rectangle 10 48 16 51", "Rectangle 10 20 13 51",
                                  "Rectangle 10 16 13 21", "Rectangle 38 16 41 21", "Rectangle 10 20 41 23"}));
}

TEST_F(DrawHelpersTest, SampleTextGrowsAnEmptyRectangle)
{
    const QString text = QStringLiteral("Sample 가나");
    const int w = MeasureSampleText(text, 20, 0, 0, QStringLiteral("굴림"));
    ASSERT_GT(w, 0);
    EXPECT_EQ(MeasureSampleText(QString(), 20, 0, 0, QString()), 0);
    EXPECT_NEAR(MeasureTextInDC(fw::ScreenDC(), text, 20, 0, 0, QStringLiteral("굴림")), w, 1);

    RecordingDC dc;
    // The rectangle starts with no extent: its right side must grow by the measured width and its
    // bottom by the size, 6 + 20 = 26.
    TRect r{5, 6, 5, 6};
    DrawSampleText(dc, &r, text, 20, 0, 0, 0, fw::TRANSPARENT, QStringLiteral("굴림"), 0xFF0000);
    EXPECT_EQ(r.right, 5 + w);
    EXPECT_EQ(r.bottom, 26);
    EXPECT_TRUE(dc.Lines().filter(QStringLiteral("ExtTextOut")).size() == 1);
    EXPECT_EQ(dc.GetTextColor(), 0u);  // colour put back
}

TEST_F(DrawHelpersTest, ReverseOutlinedEffectText)
{
    RecordingDC dc;
    TRect r{0, 0, 200, 30};
    DrawTextEffects(dc, &r, QStringLiteral("AB"), 20, 0x0040 | 0x0080, 0, 0x0000FF, QStringLiteral("굴림"),
                    fw::TRANSPARENT);
    QStringList seq;
    // Text colours keep their value, the other calls only their name, so the expected list does
    // not depend on font metrics.
    for (const QString& l : dc.Lines())
        if (l.startsWith(QStringLiteral("SetTextColor")) || l.startsWith(QStringLiteral("ExtTextOut")) ||
            l.startsWith(QStringLiteral("Rectangle")))
            seq << (l.startsWith(QStringLiteral("Set")) ? l.section(QLatin1Char(' '), 0, 1)
                        : l.section(QLatin1Char(' '), 0, 0));
    // The box in the caller's colour, four white outline copies, the core in the caller's colour.
    EXPECT_EQ(seq, QStringList({"SetTextColor 0xffffff", "Rectangle", "ExtTextOut",
                                "ExtTextOut", "ExtTextOut", "ExtTextOut", "SetTextColor 0x0000ff", "ExtTextOut",
                                "SetTextColor 0x000000"}));
}

TEST(DialogHelpers, CheckedButtonsByNumericId)
{
    std::vector<int> errors;
    // Static, so the lambda below can reach it without a capture.
    static std::vector<int>* sink = nullptr;
    sink = &errors;
    TCModelHooks saved = ModelHooks();
    ModelHooks().showErrorCode = [](int code) { sink->push_back(code); };

    QObject dialog;
    for (int id = 1313; id <= 1319; ++id) {
        auto* b = new QObject(&dialog);
        b->setObjectName(QString::number(id));
        b->setProperty("checked", false);
    }
    // With no button checked the result is one past the last id, 1319 + 1 = 1320.
    EXPECT_EQ(FindCheckedButton(&dialog, 1313, 1319), 1320);
    dialog.findChild<QObject*>(QStringLiteral("1316"))->setProperty("checked", true);
    EXPECT_EQ(FindCheckedButton(&dialog, 1313, 1319), 1316);
    EXPECT_EQ(FindCheckedButton(nullptr, 1313, 1319), 1313);
    EXPECT_EQ(FindCheckedButton(&dialog, 1319, 1313), 1319);
    EXPECT_TRUE(errors.empty());
    // 1316 is still checked, yet the answer is 1300: the search ends at the missing control and
    // reports 2499 once.
    EXPECT_EQ(FindCheckedButton(&dialog, 1300, 1319), 1300);  // no such control
    EXPECT_EQ(errors, std::vector<int>({2499}));
    // The hook points at the local vector, so leaving it installed would let later tests write to
    // a dead object.
    ModelHooks() = saved;
}

} // namespace
