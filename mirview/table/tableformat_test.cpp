// Border presets named by a table format's lines, and the border dialog's sample frame and pen.
#include "table/tableformat.h"

#include <array>

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "pictures/imgobj.h"

namespace {

// Runs each row of lines and states through ClassifyBorderPreset twice: first as given, then with
// the diagonals flag set, which must turn every answer into -1, even for lines that just named a
// preset.
TEST(TableFormat, TheLinesNameTheirBorderPreset)
{
    const TCCellLine red(0xFF, 0xFFFFFF, 1, 12, 2);
    // Differs from red in the last argument alone; the case using it on one side still expects
    // preset 2, so that byte does not count when lines are compared, whereas the colour does.
    const TCCellLine redOtherStyle(0xFF, 0xFFFFFF, 1, 12, 5);
    const TCCellLine blue(0xFF0000, 0xFFFFFF, 1, 12, 2);
    struct Case {
        const char* name;
        // Copied straight into m_lineStates, so the order has to stay that of LineSlot.
        std::array<int, 6> states; // inner vertical, inner horizontal, top, bottom, left, right
        bool single;
        TCCellLine outer, oneSide, inner;
        int preset;
    } cases[] = {
        {"no lines, lines differing", {0, 0, 0, 0, 0, 0}, false, red, blue, blue, 0},
        {"one cell, equal sides, other inner lines", {1, 1, 1, 1, 1, 1}, true, red, red, blue, 1},
        {"one cell, a side differing", {0, 0, 1, 1, 1, 1}, true, red, blue, red, -1},
        {"outer frame alone", {0, 0, 1, 1, 1, 1}, false, red, red, blue, 2},
        {"outer frame, one side mixed", {0, 0, 1, 1, 2, 1}, false, red, red, blue, -1},
        {"outer frame, a side of another style byte", {0, 0, 1, 1, 1, 1}, false, red, redOtherStyle, blue, 2},
        {"inner grid alone", {1, 1, 0, 0, 0, 0}, false, blue, blue, red, 3},
        {"every line alike", {1, 1, 1, 1, 1, 1}, false, red, red, red, 1},
        {"every line, inner differing", {1, 1, 1, 1, 1, 1}, false, red, red, blue, -1},
        {"top only", {0, 0, 1, 0, 0, 0}, false, red, red, red, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCTableFormat f;
        std::copy(c.states.begin(), c.states.end(), f.m_lineStates);
        f.m_singleCell = c.single;
        // Three sides share one line and the right side gets its own, so a case can make exactly
        // one side differ; both inner lines are equal in every case.
        f.m_left = f.m_top = f.m_bottom = c.outer;
        f.m_right = c.oneSide;
        f.m_innerVertical = f.m_innerHorizontal = c.inner;
        EXPECT_EQ(f.ClassifyBorderPreset(), c.preset);
        f.m_hasDiagonals = 1;
        EXPECT_EQ(f.ClassifyBorderPreset(), -1);
    }
}

TEST(TableFormat, TheSampleIsMadeOnceAndThePenFollowsTheFirstAgreedSide)
{
    CZelDoc doc;
    TCTableFormat f;
    // The left side is mixed, so its line must be passed over although it is filled in; the pen
    // has to come from the top line, the first side whose cells agree.
    f.m_lineStates[TCTableFormat::kLeft] = TCTableFormat::kMixed;
    f.m_lineStates[TCTableFormat::kTop] = TCTableFormat::kLine;
    f.m_top = TCCellLine(0x123456, 0xABCDEF, 3, 40, 2);
    f.m_left = TCCellLine(0x00FF00, 0xFFFFFF, 1, 6, 2);
    f.PrepareSample(&doc, nullptr);
    auto* sample = dynamic_cast<TCImgObj*>(f.m_sampleFrame.get());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetImageStack(), doc.GetImgStack());
    EXPECT_EQ(f.m_fill.m_pen.m_color, 0x123456u);
    EXPECT_EQ(f.m_fill.m_pen.m_backColor, 0xABCDEFu);
    EXPECT_EQ(f.m_fill.m_pen.m_style, 3);
    EXPECT_EQ(f.m_fill.m_pen.m_width, 40);
    // Half of the line width: 40 / 2 = 20.
    EXPECT_EQ(f.m_fill.m_pen.m_halfWidth, 20);

    // A second call keeps the first sample, even with a picture-filled cell frame.
    TCFrame picture;
    picture.SetImageFillFlag(true);
    f.PrepareSample(&doc, &picture);
    EXPECT_EQ(f.m_sampleFrame.get(), sample);
    // All four sides mixed: the default line.
    for (int slot : {TCTableFormat::kLeft, TCTableFormat::kTop, TCTableFormat::kRight, TCTableFormat::kBottom})
        f.m_lineStates[slot] = TCTableFormat::kMixed;
    // Drives the pen back to a default-constructed line, which shows that it is set anew on this
    // call while the sample frame is kept.
    f.PrepareSample(&doc, nullptr);
    EXPECT_EQ(f.m_fill.m_pen.m_width, TCCellLine().m_width);
    EXPECT_EQ(f.m_fill.m_pen.m_style, TCCellLine().m_kind);
    // Nothing without a document.
    TCTableFormat none;
    none.PrepareSample(nullptr, nullptr);
    EXPECT_EQ(none.m_sampleFrame, nullptr);
}

} // namespace
