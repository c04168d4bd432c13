/*
 * Checks how TCZelOp stores and reloads itself, how it is tied to a document's caret, text
 * attributes and remembered line, and how it reports the pen of the selection. The record tests
 * write an object with Store, look at or alter the raw bytes, and read them into a fresh object
 * with Load, so both directions are held to fixed offsets. The binding tests work on the object a
 * TestDoc already has. The user options filter is set on the class, not on one object, so the
 * fixture clears it after every test.
 */
#include "editing/zelop.h"

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "framework/exceptions.h"
#include "layout/navigation_testdoc.h"
#include "model/grapatt.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

class ZelOpRecord : public ::testing::Test {
protected:
    MessageLog log;
    void TearDown() override { TCZelOp::SetUserOptionsFilter(nullptr); }
};

} // namespace

TEST_F(ZelOpRecord, NewObjectHasTheDefaultExtentAndOnePagePosition)
{
    TCZelOp op;
    EXPECT_EQ(op.m_extentWidth, 12020);
    EXPECT_EQ(op.m_extentHeight, 16952);
    EXPECT_EQ(op.m_optionBits, 0x132002DAu);
    ASSERT_EQ(op.m_pagePositions.GetCount(), 1u);
    EXPECT_EQ(op.m_pagePositions.GetPagePosition(1), (TPoint{57, 57}));
    // Page positions are numbered from 1, and asking past the count gives a zero point instead of
    // failing.
    EXPECT_EQ(op.m_pagePositions.GetPagePosition(2), TPoint{});
}

TEST_F(ZelOpRecord, RecordAndPagePositionsRoundTripByteForByte)
{
    TCZelOp op;
    op.m_resolutionX = 120;
    op.m_optionBits = 0xA5A5A5A5;
    op.m_zoom = 150;
    op.m_firstPageOnScreen = 2;
    op.m_lastPageOnScreen = 4;
    op.m_scrollX = -300;
    // 70000 here and 34000 below do not fit in a signed 16-bit field, so a narrowed coordinate
    // would show up as a mismatch.
    op.m_extentHeight = 70000;
    op.m_mouseMode = 7;
    op.m_pagePositions.SetCount(3);
    op.m_pagePositions.SetPagePosition(3, {57, 34000});
    const auto bytes = Store([&](fw::Archive& ar) { op.Serialize(ar); });
    const fw::RecordView v(bytes);
    // A 12-byte header and 48-byte body for the object, then a second header, a 4-byte count and
    // three 8-byte pairs: 100 bytes, with the second record starting at 60.
    ASSERT_EQ(bytes.size(), 12u + 48u + 12u + 4u + 24u);
    EXPECT_EQ(v.U32(0), TCZelOp::kTag);
    EXPECT_EQ(v.I16(12 + 14), 150);
    EXPECT_EQ(v.I32(12 + 20), -300);
    EXPECT_EQ(v.I16(12 + 44), 7);
    EXPECT_EQ(v.U32(60), TCVectorArray::kTag);
    EXPECT_EQ(v.U32(60 + 8), 24u); // three pairs in the tail
    EXPECT_EQ(v.U32(60 + 12), 3u);
    // The pairs start at 60 + 16 = 76; the third one begins 16 bytes later, and its y is 4 bytes
    // into it, at 96.
    EXPECT_EQ(v.I32(60 + 16 + 20), 34000);

    TCZelOp back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_pagePositions.GetPagePosition(3), (TPoint{57, 34000}));
    EXPECT_EQ(back.m_lastPageOnScreen, 4);
    // Writing the reloaded object again covers the fields that have no check of their own.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST_F(ZelOpRecord, ReadOptionsFollowTheUsersCurrentOnes)
{
    TCZelOp op;
    op.m_optionBits = 0x0000FF00;
    const auto bytes = Store([&](fw::Archive& ar) { op.Serialize(ar); });
    // Installed after the bytes were written, so the change can only come from reading: 0xFF00
    // keeps its upper bits and gets 5 in the low four, giving 0xFF05.
    TCZelOp::SetUserOptionsFilter([](uint32_t stored) { return (stored & ~0xFu) | 0x5u; });
    TCZelOp back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_optionBits, 0x0000FF05u);
}

TEST_F(ZelOpRecord, DamagedRecordsFailWithTheirMessage)
{
    TCZelOp op;
    op.m_pagePositions.SetCount(2);
    const auto good = Store([&](fw::Archive& ar) { op.Serialize(ar); });
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int message;
    };
    auto patched = [&](size_t off, uint32_t value) {
        auto b = good;
        fw::PutU32(b.data() + off, value);
        return b;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(size)); };
    // The first record ends at byte 60, so a cut at 30 falls inside it and a cut at 60 leaves
    // nothing of the second. Offset 4 holds the first record's body size, normally 48, and offset
    // 72 the pair count, which is 2 in the good bytes.
    const Case cases[] = {
        {"record cut short", cut(30), TCZelOp::kReadFailedMessage},
        {"record of another size", patched(4, 44), TCZelOp::kReadFailedMessage},
        {"no page positions", cut(60), TCVectorArray::kReadFailedMessage},
        {"count past the pairs", patched(72, 3), TCVectorArray::kReadFailedMessage},
        {"count short of the pairs", patched(72, 1), TCVectorArray::kReadFailedMessage},
        {"huge count", patched(72, 0x80000000), TCVectorArray::kReadFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture and would otherwise carry messages over from the previous
        // case.
        log.shown.clear();
        TCZelOp back;
        EXPECT_THROW(Load(c.bytes, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{c.message});
    }
}

// ---- bindings and working state ----

TEST(ZelOpBindings, AttachCopyAndTheRememberedLine)
{
    TestDoc t;
    TCZelOp& own = *t.doc.GetZelOp();
    EXPECT_EQ(own.GetCaret(), t.doc.m_caret);
    EXPECT_EQ(t.doc.m_caret->m_owner, &own);
    EXPECT_EQ(own.m_textAtts, t.doc.GetTextAttArray());

    TCPage* page = t.AddPage();
    TCFrame* body = t.AddFrame(page, TCFrame::kBodyText);
    TestDoc::AddLine(body, QStringLiteral("one\n"), true, true);
    TCLine* second = TestDoc::AddLine(body, QStringLiteral("two\n"), true, true);
    own.SetCurrentLine(second);
    EXPECT_EQ(own.GetKeyedLine(), second);

    own.m_zoom = 120;
    own.m_otherFirstPage = 4;
    own.m_otherFitMode = 2;
    own.m_attributeUndoMode = 1;
    own.m_pagePositions.SetCount(3);
    TCZelOp view;
    // Both objects hold 1 before the copy, so the 0 expected below shows that CopyFrom resets this
    // mode rather than copying or keeping it.
    view.m_attributeUndoMode = 1;
    view.CopyFrom(own);
    EXPECT_EQ(view.m_zoom, 120);
    EXPECT_EQ(view.GetCaret(), t.doc.m_caret);
    EXPECT_EQ(view.m_pagePositions.GetCount(), 3u);
    EXPECT_EQ(view.m_otherFirstPage, 1) << "the other layout's pages on screen are not copied";
    EXPECT_EQ(view.m_otherFitMode, 0);
    EXPECT_EQ(view.m_attributeUndoMode, 0);
    EXPECT_EQ(view.GetKeyedLine(), nullptr) << "the remembered line is not copied";
    own.SetCurrentLine(nullptr);
    EXPECT_EQ(own.GetKeyedLine(), nullptr);
}

TEST(ZelOpBindings, PenOfTheFirstSelectedFrameWithGraphicAttributes)
{
    TestDoc t;
    TCZelOp& op = *t.doc.GetZelOp();
    t.doc.GetGrapAtt()->m_pen.m_style = 3;
    t.doc.GetGrapAtt()->m_pen.m_width = 0;
    EXPECT_EQ(op.GetPenStyle(), 3);
    EXPECT_EQ(op.GetLineWidthIndex(), 0);
    TCPage* page = t.AddPage();
    TCFrame* group = t.AddFrame(page, TCFrame::kGroup);
    TCFrame* box = t.AddFrame(page, TCFrame::kTextBox);
    auto att = std::make_unique<TCGrapAtt>();
    att->m_pen.m_style = 7; // styles 6 to 8 count as width 5
    box->SetGrapAtt(std::move(att));
    // The group comes first in the selection but was given no graphic attributes, so the pen is
    // taken from the box behind it.
    t.doc.m_selection->AddTail(group);
    t.doc.m_selection->AddTail(box);
    EXPECT_EQ(op.GetPenStyle(), 7);
    EXPECT_EQ(op.GetLineWidthIndex(), 1) << "width 5 twips, 0.1 mm";
    box->GetGrapAtt()->m_pen.m_style = 1;
    box->GetGrapAtt()->m_pen.m_width = 57; // 1 mm
    EXPECT_EQ(op.GetLineWidthIndex(), 6);
    box->GetGrapAtt()->m_pen.m_width = 12345;
    EXPECT_EQ(op.GetLineWidthIndex(), 12) << "not in the list";
    t.doc.m_selection->RemoveAll(false);
}
