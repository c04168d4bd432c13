// The frame placement, attribute and drawing methods called by name as a script calls them, on a
// page that holds a rectangle and a text box.
#include <gtest/gtest.h>

#include "automation/framemethods.h"

#include "automation/apphost_testing.h"
#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "docfile/olefile_testing.h"
#include "drawing/drawobj.h"
#include "caret/position.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/page.h"
#include "shapes/border.h"
#include "table/table_testing.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

namespace {

using automationtest::Host;

// Forwards to the application-level host and returns the method's result. When `out` is given, the
// tests read the arguments from it as the call left them: index 0 is still the document id, so the
// first value a method can write back is at index 1.
QVariant Call(const char* name, const QVariantList& args, QVariantList* out = nullptr)
{
    return automationtest::AppHost::Call(name, args, out);
}
int CallInt(const char* name, const QVariantList& args) { return automationtest::AppHost::CallInt(name, args); }

// Gives every test a new host with one document whose first body page holds two floating frames,
// `rect` at 1000..3000 by 1000..2000 and `box` at 4000..6000 by 1000..3000. Many expected numbers
// below are derived from these two rectangles, so moving either one changes results in several
// tests.
class FrameMethods : public ::testing::Test {
protected:
    // The order matters: the document id leads to both `doc` and `op`, and AddFrame and
    // CreateTextBoxFrame need `doc` and `page` to be set already. The ASSERT checks stop the setup
    // before a null `op` could be used.
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        page = doc->GetBodyPages()->GetAt(0);
        rect = AddFrame(TCFrame::kRectangle, {1000, 1000, 3000, 2000});
        box = CreateTextBoxFrame(doc, page, TRect{4000, 1000, 6000, 3000});
        page->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    }
    // Builds a frame of the given type with the drawing object the factory makes for it. The frame
    // rectangle is set first, and a rectangle's geometry is then given relative to the frame, from
    // (0, 0) to its width and height. Other types keep whatever geometry the factory gave them.
    // The page's list receives a raw pointer, and the fixture never deletes it.
    TCFrame* AddFrame(uint8_t type, TRect r)
    {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = doc->NewFrameId();
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(type));
        if (type == TCFrame::kRectangle)
            Draw(f)->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        page->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        return f;
    }
    // Replaces the selection with the given frames in the order written. The order counts:
    // FrameAtt and FrameGradientFromHwp accept only the first selected frame. An empty list just
    // clears the selection.
    void Select(std::initializer_list<TCFrame*> frames)
    {
        op->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            op->GetSelection()->AddTail(f);
    }
    // Null when the frame's content is not a drawing object. The tests mostly use the result
    // unchecked, so pass frames that hold a drawing.
    TCDrawObj* Draw(TCFrame* f) { return dynamic_cast<TCDrawObj*>(f->GetContent()); }
    // Something undoable: a typed character.
    void MakeUndoable()
    {
        // Called just before a method under test, so that a later EXPECT_FALSE(CanUndo()) shows
        // the method emptied the history and not that there was none to begin with.
        op->InsertChar('x', 0, 0);
        // A failed ASSERT in a helper leaves only the helper; the calling test records the failure
        // and goes on.
        ASSERT_TRUE(doc->m_undoManager && doc->m_undoManager->CanUndo());
    }
    // A document with no undo manager counts as having nothing to undo.
    bool CanUndo() const { return doc->m_undoManager && doc->m_undoManager->CanUndo(); }
    // The raw pointers below are looked up through this host or put into its document, so they are
    // valid only while it lives and the frame in question has not been deleted.
    Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    TCPage* page = nullptr;
    TCFrame* rect = nullptr;
    TCFrame* box = nullptr;
};

} // namespace

// Checks the plain arithmetic without a document. In the last check the centre of -1..0 comes to
// -1 and half of 3 to 1, which gives -2..0: the halved size is laid off on both sides, so an odd
// size comes out one unit smaller.
TEST(FrameGeometry, MapAndHandleArithmetic)
{
    // Two frames side by side mapped into a rectangle twice as wide: each keeps its share.
    const TRect from{1000, 1000, 6000, 3000}, to{0, 0, 10000, 2000};
    // The width goes from 5000 to 10000 and the height stays 2000. The right edge is (3000 - 1000)
    // * 10000 / 5000 = 4000, and the bottom is (2000 - 1000) * 2000 / 2000 = 1000.
    EXPECT_EQ(MapFrameRect({1000, 1000, 3000, 2000}, from, to), (TRect{0, 0, 4000, 1000}));
    EXPECT_EQ(MapFrameRect({4000, 1000, 6000, 3000}, from, to), (TRect{6000, 0, 10000, 2000}));
    // Only the side without extent falls back to 1..2. The height runs from 5 to 9 and still maps
    // onto the whole 0..2000.
    EXPECT_EQ(MapFrameRect({5, 5, 5, 9}, {5, 5, 5, 9}, to), (TRect{1, 0, 2, 2000})) << "no width: 1..2";
    struct Case {
        int handle;
        TRect expected;
    };
    const TRect r{100, 100, 300, 200};
    // The rectangle is 200 by 100 and becomes 400 by 200. Handle 0 keeps the centre (200, 150),
    // handle 1 the bottom-right corner and handle 3 the top-left one. Handle 5 keeps the bottom
    // edge and the width, so only the top moves, to 200 - 200 = 0. Handle 8 keeps the right edge
    // and the height, so the left goes to 300 - 400 = -100. Handle 9 is no handle and returns the
    // input.
    for (const Case& c : {Case{0, {0, 50, 400, 250}}, Case{1, {-100, 0, 300, 200}}, Case{3, {100, 100, 500, 300}},
                          Case{5, {100, 0, 300, 200}}, Case{8, {-100, 100, 300, 200}}, Case{9, r}}) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(ScaleAboutHandle(r, 400, 200, c.handle), c.expected);
    }
    // Halves toward minus infinity around a centre of 0.
    EXPECT_EQ(ScaleAboutHandle({-1, -1, 0, 0}, 3, 3, 0), (TRect{-2, -2, 0, 0}));
}

TEST_F(FrameMethods, ResizeLockAndUndo)
{
    Select({rect, box});
    MakeUndoable();
    // After the id come a divisor and a multiplier for the width, the same pair for the height,
    // and the handle. Here both factors are 2/1 and handle 3 holds the top-left corner.
    EXPECT_EQ(CallInt("ResizeFrame2", {id, 1, 2, 1, 2, 3}), 1);
    EXPECT_EQ(rect->m_rect, (TRect{1000, 1000, 5000, 3000})) << "doubled, the top-left kept";
    // Each frame is scaled about its own corner and not about the corner of the whole selection:
    // the box keeps its left edge at 4000 and grows from 2000 to 4000 each way.
    EXPECT_EQ(box->m_rect, (TRect{4000, 1000, 8000, 5000}));
    EXPECT_FALSE(CanUndo());

    Select({rect});
    // The width factor 3/2 is ignored because handle 5 works on the height alone. The height goes
    // from 2000 to 4000 with the bottom held at 3000, so the top lands at -1000.
    EXPECT_EQ(CallInt("ResizeFrame2", {id, 2, 3, 1, 2, 5}), 1);
    EXPECT_EQ(rect->m_rect, (TRect{1000, -1000, 5000, 3000})) << "handle 5: only the height, growing upwards";
    EXPECT_EQ(CallInt("ResizeFrame2", {id, 0, 2, 1, 2, 3}), 0) << "a zero divisor";
    EXPECT_EQ(rect->m_rect, (TRect{1000, -1000, 5000, 3000}));

    // Puts both frames back to their starting rectangles, so the selection again spans 1000..6000
    // by 1000..3000, the source rectangle of the arithmetic test above.
    rect->SetFrameRect({1000, 1000, 3000, 2000}, true);
    box->SetFrameRect({4000, 1000, 6000, 3000}, true);
    Select({rect, box});
    MakeUndoable();
    // The corners arrive as right, bottom, left, top and are put in order first. The bounds of the
    // selection are then mapped onto 0..10000 by 0..2000, and each frame takes its share of them.
    EXPECT_EQ(CallInt("ResizeFrame", {id, 10000, 2000, 0, 0}), 1) << "the rectangle is normalised";
    EXPECT_EQ(rect->m_rect, (TRect{0, 0, 4000, 1000}));
    EXPECT_EQ(box->m_rect, (TRect{6000, 0, 10000, 2000}));
    EXPECT_FALSE(CanUndo());

    Select({rect});
    EXPECT_EQ(CallInt("LockFrame", {id, 0}), 1) << "the argument does not unlock";
    EXPECT_NE(rect->m_flags & TCFrame::kFlagLocked, 0u);
    Select({rect, box});
    // The locked frame does not move but still counts in the bounds. Those are 0..10000 by
    // 0..2000, so the box's left edge goes from 6000 to 12000. Had the box alone set the bounds,
    // it would have filled the target from 0.
    EXPECT_EQ(CallInt("ResizeFrame", {id, 0, 0, 20000, 4000}), 1);
    EXPECT_EQ(rect->m_rect, (TRect{0, 0, 4000, 1000})) << "locked: skipped";
    EXPECT_EQ(box->m_rect, (TRect{12000, 0, 20000, 4000}));
    op->GetSelection()->RemoveAll(false);
    EXPECT_EQ(CallInt("LockFrame", {id, 0}), 0) << "no selection";
}

TEST_F(FrameMethods, QueriesAndBases)
{
    MakeUndoable();
    const uint8_t basis = rect->m_basis;
    // An unknown code is still answered with 1, so the return value does not tell whether the
    // basis changed.
    EXPECT_EQ(CallInt("SetORGType", {id, rect->m_id, 7}), 1);
    EXPECT_EQ(rect->m_basis, basis) << "code 7 changes nothing";
    EXPECT_TRUE(CanUndo()) << "the history is untouched";
    struct Case {
        int code, basis;
    };
    // The script's codes are not the stored values: 0 is stored as 3, 2 as 0 and 3 as 2, while 1
    // and 4 are stored as they are. The cases run on one frame, and each result differs from the
    // one before, so a call that did nothing would show.
    for (const Case& c : {Case{0, 3}, Case{1, 1}, Case{2, 0}, Case{3, 2}, Case{4, 4}}) {
        EXPECT_EQ(CallInt("SetORGType", {id, rect->m_id, c.code}), 1);
        EXPECT_EQ(rect->m_basis, c.basis) << c.code;
    }
    EXPECT_EQ(CallInt("SetORGType", {id, 999999, 1}), 0);

    QVariantList out;
    // The four 9s stand in the places the method overwrites with left, top, right and bottom. The
    // id comes back at index 0, which is why the comparison starts at index 1.
    EXPECT_EQ(Call("GetFrameRect", {id, rect->m_id, 9, 9, 9, 9}, &out).toInt(), 1);
    EXPECT_EQ(out.mid(1), (QVariantList{1000, 1000, 3000, 2000}));
    EXPECT_EQ(Call("GetFrameRect", {id, 0, 9, 9, 9, 9}).toInt(), 0);

    // Without a caret the caller's values stay.
    TCCaret* caret = op->GetCaret();
    // The mode is saved because kNone is only set for the next few calls; it is put back before
    // the caret is moved into the box.
    const uint8_t mode = caret->m_mode;
    caret->m_mode = TCCaret::kNone;
    // The call answers 1 even with no caret, so a script can tell the two cases apart only by its
    // own values coming back unchanged.
    EXPECT_EQ(Call("GetCaretPosition", {id, 77, 88}, &out).toInt(), 1);
    EXPECT_EQ(out.mid(1), (QVariantList{77, 88}));
    EXPECT_EQ(CallInt("GetCurrentCaretFrameType", {id}), 0);
    caret->m_mode = mode;
    caret->SetPosition(box->GetFirstLine(), 0, TCCaret::kText);
    EXPECT_EQ(CallInt("GetCurrentCaretFrameType", {id}), TCFrame::kTextBox);
    // 77 and 88 lie outside the ranges checked below, so values that were never written would
    // fail. The checks are ranges because the exact point depends on the layout inside the box.
    ASSERT_EQ(Call("GetCaretPosition", {id, 77, 88}, &out).toInt(), 1);
    EXPECT_GE(out.at(1).toInt(), 4000) << "in the box, in page twips";
    EXPECT_LT(out.at(1).toInt(), 6000);
    EXPECT_GE(out.at(2).toInt(), 1000);
    EXPECT_LT(out.at(2).toInt(), 3000);

    for (const char* name : {"RunAroundLeftMargin", "RunAroundTopMargin", "AnchorType"})
        EXPECT_EQ(CallInt(name, {id, 3}), 1) << name;
    EXPECT_EQ(CallInt("RunAroundMargin", {id, 1, 2, 3, 4}), 1);
    // An unknown document is answered with 0, while the OLE method on the next line reports its
    // failure as -1, so the two cannot share one test for failure.
    EXPECT_EQ(CallInt("RunAroundLeftMargin", {999999, 3}), 0);
    EXPECT_EQ(CallInt("Ole1Stream2Frame", {id, QStringLiteral("/tmp/x.ole")}), -1);
}

TEST_F(FrameMethods, AnchorFrameMakesTheRectangleInlineAtLineAndColumn)
{
    op->InsertString(u"abcdef", 6, 0, 1, 0, 0, 0, nullptr);
    op->InsertString(u"\nghijkl", 7, 0, 1, 0, 0, 0, nullptr);
    Select({rect});
    TCFrame* body = page->GetFirstFrame();
    EXPECT_EQ(CallInt("AnchorFrame", {id, body->m_id, 0, 3, true, false}), 0) << "line 0";
    ASSERT_EQ(CallInt("AnchorFrame", {id, body->m_id, 2, 3, true, false}), 1);
    TCLine* second = body->GetFirstLine()->GetNextRaw();
    EXPECT_EQ(rect->m_anchorLine, second);
    EXPECT_EQ(rect->m_anchorIndex, 2);
    EXPECT_NE(rect->m_flags & TCFrame::kFlagPlacementMask, 0u) << "inline";
    // Afterwards the caret stands on the selected object. The call with -1 for frame, line and
    // column relies on that, as it names no frame of its own.
    EXPECT_EQ(op->GetCaret()->m_mode, TCCaret::kObjects);
    // And back: the selected-object caret on it lets it float.
    ASSERT_EQ(CallInt("AnchorFrame", {id, -1, -1, -1, false, false}), 1);
    EXPECT_EQ(rect->m_flags & TCFrame::kFlagPlacementMask, 0u);
    EXPECT_EQ(CallInt("AnchorFrame", {id, -1, -1, -1, false, false}), 0) << "not inline any more";
}

// MoveFrameXY on an inline frame lets it float from its anchor first, then moves it; a second
// call for another frame leaves both selected.
TEST_F(FrameMethods, MoveFrameXYFloatsAnInlineFrameAndMovesIt)
{
    op->InsertString(u"abcdef", 6, 0, 1, 0, 0, 0, nullptr);
    op->InsertString(u"\nghijkl", 7, 0, 1, 0, 0, 0, nullptr);
    Select({rect});
    TCFrame* body = page->GetFirstFrame();
    ASSERT_EQ(CallInt("AnchorFrame", {id, body->m_id, 2, 3, true, false}), 1);
    ASSERT_NE(rect->m_flags & TCFrame::kFlagPlacementMask, 0u);
    // With the selection emptied, the method has to find the frame by its id and select it itself.
    Select({});
    // The two numbers are the new left and top in page coordinates, not an offset. The size is
    // kept.
    ASSERT_EQ(CallInt("MoveFrameXY", {id, rect->m_id, 5000, 6000}), 1);
    EXPECT_EQ(rect->m_flags & TCFrame::kFlagPlacementMask, 0u) << "floating now";
    EXPECT_EQ(rect->m_rect.left, 5000);
    EXPECT_EQ(rect->m_rect.top, 6000);
    EXPECT_EQ(rect->m_rect.Width(), 2000);
    // Floating changes the placement bits but not the tie to the text: the frame still has an
    // anchor line, and that line is in the body frame.
    ASSERT_NE(rect->m_anchorLine, nullptr) << "still anchored in the text";
    EXPECT_EQ(rect->m_anchorLine->GetFrame(), body);
    // The first call left `rect` selected and this one adds the box. The target fixes the shift
    // from the named frame, 7000 - 4000 = 3000 across and nothing down, and the whole selection
    // takes that shift.
    ASSERT_EQ(CallInt("MoveFrameXY", {id, box->m_id, 7000, 1000}), 1);
    EXPECT_EQ(box->m_rect.left, 7000);
    EXPECT_EQ(op->GetSelection()->GetCount(), 2);
    EXPECT_EQ(rect->m_rect.left, 5000 + 3000) << "the selection moves together";
    EXPECT_EQ(CallInt("MoveFrameXY", {id, 999999, 0, 0}), 0) << "no such frame";
}

// A table placed into the text stays selected, unless it lands beside a piece of itself.
TEST_F(FrameMethods, AnchorFrameLetsGoOfASplitTable)
{
    op->InsertString(u"abcdef", 6, 0, 1, 0, 0, 0, nullptr);
    TCFrame* body = page->GetFirstFrame();
    auto table = [&](int32_t top) {
        TCFrame* f = tabletest::MakeTableFrame(*doc, page, 1, 1, 1000, top, 2000, 600).release();
        // The shared table id is what makes the two frames pieces of one table; they have nothing
        // else in common.
        TableOfFrame(f)->m_tableId = 5;
        page->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        return f;
    };
    TCFrame* first = table(4000);
    Select({first});
    // With a single piece in the text there is nothing beside it to join, so the frame stays
    // selected and the caret stands on it.
    ASSERT_EQ(CallInt("AnchorFrame", {id, body->m_id, 1, 3, true, false}), 1);
    EXPECT_EQ(op->GetSelection()->GetFrames(), std::vector<TCFrame*>{first}) << "a whole table";
    EXPECT_EQ(op->GetCaret()->m_mode, TCCaret::kObjects);

    TCFrame* second = table(5000);
    Select({second});
    // Column 4 is index 3, directly after the first piece at index 2. Being neighbours is the
    // condition under test, hence the ASSERT on the two indexes before the selection is looked at.
    ASSERT_EQ(CallInt("AnchorFrame", {id, body->m_id, 1, 4, true, false}), 1);
    ASSERT_EQ(second->m_anchorIndex, first->m_anchorIndex + 1) << "beside the first piece";
    EXPECT_TRUE(op->GetSelection()->IsEmpty());
    // The selected flag on the frame is a second record of the selection and must be cleared
    // together with the list.
    EXPECT_EQ(second->m_flags & frameflags::kSelected, 0u);
    EXPECT_EQ(op->GetCaret()->m_mode, TCCaret::kNone);
}

TEST_F(FrameMethods, DrawingObjectsFromScripts)
{
    MakeUndoable();
    EXPECT_EQ(CallInt("PolygonCurve", {id, box->m_id}), 0) << "a text box";
    // On success the frame's id is returned and not 1. A frame that holds no drawing gives 0.
    EXPECT_EQ(CallInt("PolygonCurve", {id, rect->m_id}), rect->m_id);
    EXPECT_EQ(Draw(rect)->GetFlagB(), 1);

    rect->SetFrameRect({2000, 2000, 3000, 3000}, true);
    // The three reference points fix the size: 1000 from the first to the second and 500 from the
    // second to the third. The centre stays at (2500, 2500), so the bounds run 500 to either side
    // and 250 up and down. A half turn leaves those bounds alone, so only the first corner, now at
    // the bottom right, shows it. The tolerance of 1 allows for rounding.
    ASSERT_EQ(CallInt("RotateFromHwp", {id, rect->m_id, 0, 0, 1000, 0, 1000, 500}), rect->m_id);
    // 1000 x 500 about the old centre (2500, 2500); turned 180 degrees the bounds stay.
    EXPECT_NEAR(rect->m_rect.left, 2000, 1);
    EXPECT_NEAR(rect->m_rect.top, 2250, 1);
    EXPECT_NEAR(rect->m_rect.right, 3000, 1);
    EXPECT_NEAR(rect->m_rect.bottom, 2750, 1);
    EXPECT_NEAR(rect->m_corners[0].x, 3000, 1) << "the first corner went round to the far side";
    EXPECT_NEAR(rect->m_corners[0].y, 2750, 1);
    EXPECT_TRUE(CanUndo()) << "placing from reference points leaves the history";
    EXPECT_EQ(CallInt("RotateFromHwp", {id, box->m_id, 0, 0, 1, 0, 1, 1}), 0);

    // The points are collected in the object itself, so the calls go to one TC_IF by method number
    // instead of through Call. Number 2 empties the list, 3 adds a point and 4 makes the drawing.
    // Here the result is at index 0 of `out`.
    TC_IF object;
    QVariantList out;
    EXPECT_EQ(object.Call(2, {}, out), TCCallStatus::Ok);
    // A request with no points is a successful call whose result is 0; the call status does not
    // report it.
    ASSERT_EQ(object.Call(4, {0}, out), TCCallStatus::Ok);
    EXPECT_EQ(out.value(0).toInt(), 0) << "no points";
    ASSERT_EQ(object.Call(3, {10, 20}, out), TCCallStatus::Ok);
    EXPECT_EQ(out.value(0).toInt(), 1);
    object.Call(3, {30, 40}, out);
    EXPECT_EQ(object.m_polyPoints.size(), 2u) << "kept until InitPoly";
    object.Call(2, {}, out);
    EXPECT_TRUE(object.m_polyPoints.empty());
}

TEST_F(FrameMethods, AttributeTable)
{
    Select({rect});
    TCDrawObj* d = Draw(rect);
    // One row: the method, its arguments without the document id, and a condition evaluated after
    // the call. The rows run in order on the same drawing, so a condition should test only what
    // its own row sets.
    struct Case {
        const char* method;
        QVariantList args;
        std::function<bool()> holds;
    };
    // Colour parts keep only their low byte, so 300 becomes 300 - 256 = 44, and red is the lowest
    // byte, so 1, 2, 3 is stored as 0x030201. Three times -1 gives white. A shadow is shown as
    // soon as one offset is not zero. The half width of a pen is rounded down, 41 to 20, but a
    // width of 1 still gets 1.
    const Case cases[] = {
        {"FrameBorderFillColour", {-1, -1, -1},
         [&] { return d->m_brush.m_fillKind == 0 && d->GetFillForeColor() == 0xFFFFFF && d->GetFillBackColor() == 0xFFFFFF; }},
        {"FrameBorderBackFillColour", {-1, -1, -1}, [&] { return d->GetFillForeColor() == 0xFFFFFF; }},
        {"FrameBorderFillColour", {300, 0, 0}, [&] { return d->GetFillForeColor() == 44; }},
        {"FrameShadeSize", {0, 0}, [&] { return d->m_shade.m_shown == 0; }},
        {"FrameShadeSize", {0, 30}, [&] { return d->m_shade.m_shown == 1 && d->m_shade.m_offsetY == 30; }},
        {"FrameBorderLineWidth", {1}, [&] { return d->m_pen.m_halfWidth == 1 && d->m_pen.m_oddWidth == 0; }},
        {"FrameBorderLineWidth", {41}, [&] { return d->m_pen.m_dashUnit == 24 && d->m_pen.m_halfWidth == 20; }},
        {"FrameBorderLineColour", {1, 2, 3}, [&] { return d->m_pen.m_color == 0x030201; }},
        {"FrameBorderFillType", {5}, [&] { return d->m_brush.m_fillKind == 2 && d->m_brush.m_angle == 90; }},
        {"FrameBorderFillPattern", {0}, [&] { return d->m_brush.m_pattern == 0; }},
        {"FrameGradientAxis", {10, 90}, [&] { return d->m_brush.m_centreX == 10 && d->m_brush.m_centreY == 90; }},
        {"FrameLeftArrowShape", {3}, [&] {
             // One call reads both ends of the line; the left arrow is the start style.
             int32_t s = 0, e = 0;
             d->GetArrowStyles(s, e);
             return s == 3;
         }},
        {"FrameBorderFillAllColour", {1, 0, 0, 2, 0, 0, 0}, [&] {
             // The first three numbers are the foreground colour and the next three the
             // background, both with red first.
             return d->GetFillForeColor() == 1 && d->GetFillBackColor() == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Done again for every row, since the row before has emptied the history.
        MakeUndoable();
        QVariantList args{id};
        args += c.args;
        EXPECT_EQ(CallInt(c.method, args), 1);
        EXPECT_TRUE(c.holds());
        EXPECT_FALSE(CanUndo()) << "the history goes";
    }
    // Shadow (no document id): shown even with no offset.
    EXPECT_EQ(CallInt("Shadow", {0, 0}), 1);
    EXPECT_EQ(d->m_shade.m_shown, 1);

    // A text box without a border shape changes nothing, except for the border-type methods.
    Select({box});
    // The box starts without a border shape, the state the next two calls depend on: a pen width
    // has nothing to apply to and gives 0, while the border type creates the shape.
    ASSERT_EQ(dynamic_cast<TCTemplate*>(box->GetGrapAtt()), nullptr);
    EXPECT_EQ(CallInt("FrameBorderLineWidth", {id, 5}), 0);
    EXPECT_EQ(CallInt("FrameBorderType", {id, 5}), 1);
    auto* shape = dynamic_cast<TCTemplate*>(box->GetGrapAtt());
    ASSERT_NE(shape, nullptr);
    // The small border type 5 is stored as shape code 205, whereas 150 below is stored unchanged.
    EXPECT_EQ(shape->GetShapeCode(), 205);
    EXPECT_EQ(CallInt("FrameBorderType", {id, 150}), 1);
    // The shape is read from the box again and not through `shape`, so the check holds whether the
    // call alters the object or replaces it.
    EXPECT_EQ(dynamic_cast<TCTemplate*>(box->GetGrapAtt())->GetShapeCode(), 150);
    EXPECT_EQ(CallInt("FrameBorderLineWidth", {id, 5}), 1) << "now it has a shape";
}

TEST_F(FrameMethods, FrameAttAndGradientWorkOnTheFirstSelectedFrame)
{
    Select({rect, box});
    TCDrawObj* d = Draw(rect);
    // The full argument list has 22 entries: the document, the frame, a 0, and slots 3 to 21
    // filled with -1. The slots under test are then overwritten by index, so the positions matter.
    QVariantList att{id, box->m_id, 0};
    for (int i = 3; i <= 21; ++i)
        att << -1;
    // The box is selected too, but second, and the id has to match the first selected frame.
    EXPECT_EQ(CallInt("FrameAtt", att), 0) << "not the first selected frame";
    att[1] = rect->m_id;
    att[15] = 7;        // pen width
    att[12] = 0x0000FF; // pen colour
    att[8] = 20;        // shadow x: offsets set and shown without a kind
    att[9] = 30;
    MakeUndoable();
    EXPECT_EQ(CallInt("FrameAtt", att), 1);
    EXPECT_EQ(d->m_pen.m_width, 7);
    // Half of 7, rounded down; the full width is stored beside it.
    EXPECT_EQ(d->m_pen.m_halfWidth, 3);
    EXPECT_EQ(d->m_pen.m_color, 0x0000FFu);
    EXPECT_EQ(d->m_shade.m_offsetX, 20);
    EXPECT_EQ(d->m_shade.m_shown, 1);
    EXPECT_TRUE(CanUndo()) << "FrameAtt leaves the history";

    EXPECT_EQ(CallInt("FrameGradientFromHwp", {id, box->m_id, -1, -1, 1, 400, 50, 50, 0, 0}), 0);
    // Out-of-range input is corrected and not refused: the angle 400 is cut to 360, and the centre
    // 150 falls back to the middle, 50, while 20 is within 0..100 and stays. Gradient kind 1 is
    // stored as fill kind 5.
    ASSERT_EQ(CallInt("FrameGradientFromHwp", {id, rect->m_id, 0x10, -1, 1, 400, 150, 20, -1, 0}), 1);
    EXPECT_EQ(d->m_brush.m_fillKind, 5);
    EXPECT_EQ(d->m_brush.m_angle, 360);
    EXPECT_EQ(d->m_brush.m_centreX, 50) << "outside 0..100";
    EXPECT_EQ(d->m_brush.m_centreY, 20);
    EXPECT_EQ(d->m_brush.m_steps, 36) << "negative blend: automatic";
    EXPECT_EQ(d->GetFillForeColor(), 0x10u);
}

// A caption made by a script: the box around the frame, once; no undo step.
TEST_F(FrameMethods, CaptionsAreMadeOnceAndNotUndone)
{
    MakeUndoable();
    // Kept as a number and compared after the caption is made, so the check is that the answer is
    // unchanged, not merely that something can be undone.
    const int steps = doc->m_undoManager->CanUndo();
    EXPECT_EQ(CallInt("InsertCaption", {id, 999999, 1, QStringLiteral("Figure"), QStringLiteral("x")}), 0);
    ASSERT_EQ(CallInt("InsertCaption", {id, rect->m_id, 1, QStringLiteral("Figure"), QStringLiteral("A")}), 1);
    TCFrame* captionBox = nullptr;
    // The caption box is the anchored text box that is not the fixture's own `box`. The method
    // returns 1 and not an id, so the box has to be searched for.
    for (TCFrame* f = page->GetAnchoredFrameList()->GetFirst(); f; f = page->GetAnchoredFrameList()->GetNext(f))
        if (f->m_type == TCFrame::kTextBox && f != box)
            captionBox = f;
    ASSERT_NE(captionBox, nullptr);
    EXPECT_EQ(rect->m_anchorLine ? rect->m_anchorLine->GetFrame() : nullptr, captionBox) << "the object is in the box";
    EXPECT_NE(captionBox->m_flags & 0x2000u, 0u) << "auto-width set";
    EXPECT_TRUE(captionBox->GetLastLine()->CopyText().contains(QLatin1Char('A')));
    EXPECT_EQ(doc->m_undoManager->CanUndo(), steps) << "no undo step of its own";

    // Repeating the call on the captioned frame, or making it on the caption box, still answers 1.
    // The unchanged frame count and the text without 'B' show that nothing was added.
    const int frames = page->GetAnchoredFrameList()->GetCount();
    EXPECT_EQ(CallInt("InsertCaption", {id, rect->m_id, 1, QStringLiteral("Figure"), QStringLiteral("B")}), 1);
    EXPECT_EQ(CallInt("InsertCaption", {id, captionBox->m_id, 0, QStringLiteral("Figure"), QStringLiteral("C")}), 1);
    EXPECT_EQ(page->GetAnchoredFrameList()->GetCount(), frames) << "a captioned frame and a caption box stay as they are";
    EXPECT_FALSE(captionBox->GetLastLine()->CopyText().contains(QLatin1Char('B')));

    // The sized form: the box takes the size and keeps it.
    ASSERT_EQ(CallInt("InsertCaptionExt", {id, box->m_id, 0, QStringLiteral("Table"), 2880, 1440}), 1);
    // The object is anchored in a line of its caption box, so the new box is reached through the
    // anchor line's frame.
    TCFrame* sized = box->m_anchorLine ? box->m_anchorLine->GetFrame() : nullptr;
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->m_rect.Width(), 2880);
    EXPECT_EQ(sized->m_rect.Height(), 1440);
}

// What the attribute methods set is stored: a reopened document has it, and saving that gives the
// same streams again (read by olefile).
TEST_F(FrameMethods, AttributesSurviveSaveAndReopen)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    // With both selected, each call reaches the two kinds of holder: the drawing object in `rect`
    // and the border shape of `box`.
    Select({rect, box});
    // This has to come first. The box has no shape until now, and the attributes that follow would
    // have nothing on it to change.
    ASSERT_EQ(CallInt("FrameBorderType", {id, 5}), 1);
    ASSERT_EQ(CallInt("FrameBorderLineWidth", {id, 41}), 1);
    ASSERT_EQ(CallInt("FrameBorderLineColour", {id, 10, 20, 30}), 1);
    ASSERT_EQ(CallInt("FrameBorderFillType", {id, 13}), 1);
    ASSERT_EQ(CallInt("FrameShadeSize", {id, 40, 50}), 1);
    ASSERT_EQ(CallInt("FrameShadeColour", {id, 1, 2, 3}), 1);
    // Names `rect` alone and comes after the fill type, so it replaces the fill of the drawing
    // while the box keeps fill kind 2 at 135 degrees. The two fills are therefore checked
    // separately below.
    ASSERT_EQ(CallInt("FrameGradientFromHwp", {id, rect->m_id, 0x102030, 0x405060, 2, 30, 20, 80, 12, 0}), 1);
    ASSERT_EQ(CallInt("FrameRightArrowShape", {id, 4}), 1);
    ASSERT_EQ(CallInt("FrameBorderMargin", {id, 100, 200, 300, 400}), 1);
    QTemporaryDir dir;
    const QString first = dir.filePath("first.mrt"), second = dir.filePath("second.mrt");
    ASSERT_TRUE(doc->SaveToCompoundFile(first));

    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    TCPosition at;
    TCFrame* r2 = FindDocumentFrameEx(&reopened, rect->m_id, at, TCZelOp::kFullSearch);
    TCFrame* b2 = FindDocumentFrameEx(&reopened, box->m_id, at, TCZelOp::kFullSearch);
    ASSERT_NE(r2, nullptr);
    ASSERT_NE(b2, nullptr);
    auto* d2 = dynamic_cast<TCDrawObj*>(r2->GetContent());
    auto* s2 = dynamic_cast<TCTemplate*>(b2->GetGrapAtt());
    ASSERT_NE(d2, nullptr);
    ASSERT_NE(s2, nullptr);
    // The drawing and the border shape share a base class, so one loop checks what both received.
    // The colour 10, 20, 30 reads back as 0x1E140A, with red in the lowest byte.
    for (const TCGrapAtt* g : {static_cast<const TCGrapAtt*>(d2), static_cast<const TCGrapAtt*>(s2)}) {
        EXPECT_EQ(g->m_pen.m_width, 41);
        EXPECT_EQ(g->m_pen.m_color, 0x1E140Au);
        EXPECT_EQ(g->m_shade.m_offsetX, 40);
        EXPECT_EQ(g->m_shade.m_offsetY, 50);
        EXPECT_EQ(g->m_shade.m_color, 0x030201u);
        EXPECT_EQ(g->m_shade.m_shown, 1);
    }
    EXPECT_EQ(s2->GetShapeCode(), 205);
    EXPECT_EQ(s2->m_brush.m_fillKind, 2);
    EXPECT_EQ(s2->m_brush.m_angle, 135);
    EXPECT_EQ(d2->m_brush.m_fillKind, 10);
    EXPECT_EQ(d2->m_brush.m_angle, 30);
    EXPECT_EQ(d2->m_brush.m_centreY, 80);
    EXPECT_EQ(d2->m_brush.m_steps, 12);
    EXPECT_EQ(d2->GetFillForeColor(), 0x102030u);
    int32_t start = 0, end = 0;
    d2->GetArrowStyles(start, end);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(r2->m_insets, (TRect{100, 200, 300, 400}));
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    // Equal digests mean that loading and saving again changes no stream. The files are compared
    // stream by stream, not as raw bytes.
    EXPECT_EQ(olefiletest::StreamDigests(second).toStdString(), olefiletest::StreamDigests(first).toStdString());
}

// A benchmark (MIR_BENCH=1): the many-attribute call and the scaling call over 100 selected frames.
TEST_F(FrameMethods, BenchFrameAttAndResizeOverAHundredFrames)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    op->GetSelection()->RemoveAll(false);
    // The frames are 90 wide and start 100 apart, so they do not overlap. AddFrame also puts them
    // on the page, and the first one becomes the target of FrameAtt.
    for (int i = 0; i < 100; ++i)
        op->GetSelection()->AddTail(AddFrame(TCFrame::kRectangle, {100 * i, 5000, 100 * i + 90, 5090}));
    TCFrame* first = op->GetSelection()->GetFirstFrame();
    QVariantList att{id, first->m_id, 0};
    for (int i = 3; i <= 21; ++i)
        att << (i == 15 ? 7 : i == 12 ? 0xFF : -1);
    constexpr int kCalls = 1000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(CallInt("FrameAtt", att), 1);
    const double attMs = double(clock.nsecsElapsed()) / 1e6 / kCalls;
    clock.restart();
    // A factor of 1/1 asks for the size the frames already have, so they do not grow over a
    // thousand calls, and i % 9 goes through the handles 0 to 8 in turn.
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(CallInt("ResizeFrame2", {id, 1, 1, 1, 1, i % 9}), 1);
    const double resizeMs = double(clock.nsecsElapsed()) / 1e6 / kCalls;
    std::fprintf(stderr, "FrameAtt %.3f ms per call, ResizeFrame2 over 100 frames %.3f ms per call\n", attMs, resizeMs);
}

// A picture from a file: at the caret with its own size when no rectangle is given, else where
// the rectangle says (size mode 2 keeps the picture's size).
TEST_F(FrameMethods, PictureFromAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("red.bmp"));
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(image.save(path, "BMP"));
    EXPECT_EQ(CallInt("Image", {id, true, QString(), 0, 0, 0, 0, 0}), 0) << "no file name";
    // Empties the history first, so the undo step found after the next call can only come from
    // inserting the picture.
    doc->m_undoManager->Clear();
    // The flag after the id asks for the caret position, and the four zeros give no rectangle. The
    // result is the new frame's id.
    const int atCaret = CallInt("Image", {id, true, path, 0, 0, 0, 0, 0});
    ASSERT_GT(atCaret, 0);
    EXPECT_TRUE(CanUndo()) << "the insertion's own undo step stays";
    TCPosition at;
    TCFrame* first = FindDocumentFrameEx(doc, atCaret, at, TCZelOp::kFullSearch);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->m_rect, (TRect{0, 0, 0, 0}));
    const int placed = CallInt("Image", {id, false, path, 1000, 6000, 4000, 8000, 0});
    TCFrame* second = FindDocumentFrameEx(doc, placed, at, TCZelOp::kFullSearch);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_rect.Width(), 3000);
    EXPECT_EQ(second->m_rect.Height(), 2000);
    // With size mode 2 the rectangle supplies only the top-left corner. The size has to match that
    // of the picture placed at the caret.
    const int ownSize = CallInt("Image", {id, false, path, 1000, 6000, 4000, 8000, 2});
    TCFrame* third = FindDocumentFrameEx(doc, ownSize, at, TCZelOp::kFullSearch);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_rect.Width(), first->m_rect.Width()) << "the picture's own size";
    EXPECT_EQ(third->m_rect.left, 1000);
    EXPECT_EQ(third->m_rect.top, 6000);
    EXPECT_EQ(CallInt("Image", {999999, false, path, 0, 0, 1, 1, 0}), 0);
}

// A text box placed in the text at the caret: inline, its auto-size bits from the call, the caret
// in it. The floating forms put the box on the caret's page; TextFrame also selects it alone.
TEST_F(FrameMethods, InlineTextBoxAtTheCaret)
{
    op->InsertString(u"abc", 3, 0, 1, 0, 0, 0, nullptr);
    MakeUndoable();
    // Remembered before the call, because the call moves the caret into the new box.
    TCLine* line = op->GetCaret()->m_line;
    // The last two arguments are the auto-size switches: the first sets bit 0x1000 and the second
    // bit 0x2000. Here only the first is on; the floating call below turns them round.
    const int made = CallInt("TextFrame2", {id, true, 0, 0, 2000, 1000, 1, 0});
    ASSERT_GT(made, 0);
    TCPosition at;
    TCFrame* inlineBox = FindDocumentFrameEx(doc, made, at, TCZelOp::kFullSearch);
    ASSERT_NE(inlineBox, nullptr);
    EXPECT_EQ(inlineBox->m_anchorLine, line);
    EXPECT_NE(inlineBox->m_flags & TCFrame::kFlagPlacementMask, 0u);
    EXPECT_NE(inlineBox->m_flags & 0x1000u, 0u);
    EXPECT_EQ(inlineBox->m_flags & 0x2000u, 0u);
    EXPECT_EQ(op->GetCaret()->m_line ? op->GetCaret()->m_line->GetFrame() : nullptr, inlineBox);
    EXPECT_TRUE(CanUndo()) << "the inline form leaves the history";

    const int floating = CallInt("TextFrame2", {id, false, 500, 6000, 2500, 7000, 0, 1});
    ASSERT_GT(floating, 0);
    TCFrame* loose = FindDocumentFrameEx(doc, floating, at, TCZelOp::kFullSearch);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(loose->IsFloating());
    EXPECT_EQ(loose->m_rect.left, 500);
    EXPECT_NE(loose->m_flags & 0x2000u, 0u) << "auto-width from the call";
    // The history was still there after the inline form, so it was this call that emptied it.
    EXPECT_FALSE(CanUndo()) << "the floating form clears the history";
    EXPECT_EQ(op->GetCaret()->m_line ? op->GetCaret()->m_line->GetFrame() : nullptr, loose) << "typing goes into it";

    const int selected = CallInt("TextFrame", {id, 500, 8000, 2500, 9000, 1, 0});
    ASSERT_GT(selected, 0);
    EXPECT_EQ(op->GetSelection()->GetFrames(), std::vector<TCFrame*>{FindDocumentFrame(doc, selected)});
    EXPECT_EQ(CallInt("TextFrame", {9999, 500, 8000, 2500, 9000, 1, 0}), 0) << "no such document";
}

// Drawing objects a script creates: on the caret's page, selected alone, and nothing to undo.
TEST_F(FrameMethods, ScriptsCreateDrawingObjectsSelectedAndBeyondUndo)
{
    // Corners given in any order are sorted, as for the line and the ellipse. A rectangle of no
    // size is made 50 by 50. The pie's bounds are the square around (2000, 2000) with radius 1000,
    // the distance to its first point (3000, 2000); its last point, only 500 away, does not affect
    // them.
    const struct {
        const char* method;
        QVariantList args;
        uint8_t type;
        TRect rect;
    } cases[] = {
        {"Line", {id, 3000, 2000, 1000, 1000}, TCFrame::kLine, {1000, 1000, 3000, 2000}},
        {"Rectangle", {id, 500, 500, 500, 500}, TCFrame::kRectangle, {500, 500, 550, 550}},
        {"RoundRect", {id, 500, 500, 1500, 900, 77}, TCFrame::kRoundRect, {500, 500, 1500, 900}},
        {"Ellipse", {id, 1500, 900, 500, 500}, TCFrame::kEllipse, {500, 500, 1500, 900}},
        {"Pie", {id, 3000, 2000, 2000, 2000, 2000, 2500}, TCFrame::kPie, {1000, 1000, 3000, 3000}},
        {"LinkFrames2", {id, 1000, 4000, 3000, 4000}, TCFrame::kConnector, {1000, 4000, 3000, 4000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        MakeUndoable();
        const int made = CallInt(c.method, c.args);
        ASSERT_GT(made, 0);
        TCFrame* f = FindDocumentFrame(doc, made);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_type, c.type);
        EXPECT_EQ(f->GetOwnerList(), page->GetAnchoredFrameList());
        EXPECT_EQ(f->m_basis, 2) << "placed by its anchor paragraph";
        // The connector is the one case whose rectangle is not compared; its type, list, basis and
        // selection still are.
        if (c.type != TCFrame::kConnector) {
            EXPECT_EQ(f->m_rect, c.rect);
        }
        EXPECT_EQ(op->GetSelection()->GetFrames(), std::vector<TCFrame*>{f});
        EXPECT_FALSE(CanUndo());
    }
    EXPECT_EQ(CallInt("Line", {9999, 0, 0, 10, 10}), 0) << "no such document";

    TC_IF object;
    QVariantList out;
    object.Call(2, {}, out);
    // The three points span 1000..3000 by 5000..6000, which is the rectangle expected of every
    // drawing made from them.
    for (auto [x, y] : {std::pair{1000, 5000}, {2000, 6000}, {3000, 5000}})
        object.Call(3, {x, y}, out);
    ASSERT_EQ(object.Call(4, {4}, out), TCCallStatus::Ok);
    EXPECT_EQ(out.value(0).toInt(), 0) << "kind 4 is none";
    // The kind is two switches in one number: the low bit goes to flag A and the next to flag B,
    // so kind 3 sets both. The points are not used up by a drawing, so one list serves all four.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(object.Call(4, {kind}, out), TCCallStatus::Ok);
        TCFrame* poly = FindDocumentFrame(doc, out.value(0).toInt());
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->m_rect, (TRect{1000, 5000, 3000, 6000})) << "the same points every time";
        EXPECT_EQ(Draw(poly)->GetFlagA(), kind & 1);
        EXPECT_EQ(Draw(poly)->GetFlagB(), kind >= 2 ? 1 : 0);
    }

    // LinkFrames joins the frames already selected and needs two of them. Unlike the creating
    // methods above, it does not select what it makes.
    Select({rect, box});
    const int link = CallInt("LinkFrames", {id, 1, 5});
    ASSERT_GT(link, 0);
    EXPECT_EQ(FindDocumentFrame(doc, link)->m_type, TCFrame::kConnector);
    EXPECT_EQ(op->GetSelection()->GetFrames(), (std::vector<TCFrame*>{rect, box})) << "the selection stays";
    Select({rect});
    EXPECT_EQ(CallInt("LinkFrames", {id, 1, 5}), 0) << "one selected frame";
}

// A connector's end attached to a shape's connection point (the point taken modulo 4).
TEST_F(FrameMethods, ConnectorEndsAttachToAShape)
{
    TCFrame* connector = AddFrame(TCFrame::kConnector, {1000, 4000, 3000, 4500});
    Select({box});
    // Connection points belong to the border shape, so the box needs one before a connector can be
    // attached.
    ASSERT_EQ(CallInt("FrameBorderType", {id, 1}), 1);
    auto* shape = dynamic_cast<TCTemplate*>(box->GetGrapAtt());
    ASSERT_NE(shape, nullptr);
    ASSERT_FALSE(shape->HasAttachments());
    MakeUndoable();
    EXPECT_EQ(CallInt("LinkWithFrames", {id, rect->m_id, 0, box->m_id, 1}), 0) << "not a connector";
    // The first number goes with the connector and selects its end; the last is the connection
    // point on the shape, where 5 means 5 % 4 = 1.
    ASSERT_EQ(CallInt("LinkWithFrames", {id, connector->m_id, 1, box->m_id, 5}), 1);
    EXPECT_TRUE(shape->HasAttachments());
    EXPECT_FALSE(CanUndo()) << "the history goes";
}

// A drawing described by the RTF writer's private keywords, placed by its rectangle given as left,
// top, bottom, right.
TEST_F(FrameMethods, NewDrawBuildsTheDescribedObject)
{
    MakeUndoable();
    const QString keywords = QStringLiteral(
        "{\\zel{\\*\\zelinst\\zelanchor0 {\\tp {\\timg0}\\tdstylemain1 \\tdcurveflag0 \\tdcloseflag1 "
        "\\tdlinestyle1 \\tdlinewidth30 \\tdlineforecolor255 \\tdlinebackcolor0 \\tdlinepattern0 \\tdendlineshape0 "
        "\\tdbrushstyle1 \\tdbrushforecolor65280 \\tdbrushbackcolor0 \\tdbrushpattern2 \\tdroundvalue0 }}}");
    // With the bottom before the right edge, the width is 1000 - 100 = 900 and the height 900 -
    // 200 = 700. Reading the last two the other way round would give 800 by 800, so the size
    // checks catch a swapped order.
    const int newId = CallInt("NewDraw", {id, 100, 200, 900, 1000, keywords});
    ASSERT_GT(newId, 0);
    TCFrame* made = doc->FindFrameById(newId);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_type, 6);
    EXPECT_EQ(made->m_rect.Width(), 900);
    EXPECT_EQ(made->m_rect.Height(), 700);
    TCDrawObj* d = Draw(made);
    ASSERT_TRUE(d);
    int32_t style = 0, width = 0, endShape = 0;
    uint32_t fore = 0, back = 0;
    uint8_t pattern = 0;
    // Reads all pen values at once. The line width and the foreground colour are compared with the
    // 30 and 255 in the keywords.
    d->GetPen(style, width, fore, back, pattern, endShape);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(fore, 255u);
    EXPECT_FALSE(CanUndo()) << "a drawing made by a script empties the history";
    EXPECT_EQ(CallInt("NewDraw", {id, 0, 0, 10, 10, QStringLiteral("{\\tdstylemain42 }")}), 0) << "no such kind";
}

// The move, order, group and alignment methods act on the selection and leave no undo history.
TEST_F(FrameMethods, MoveOrderGroupAndAlignTheSelection)
{
    Select({rect});
    MakeUndoable();
    EXPECT_EQ(CallInt("MoveFrame", {id, 1440, 0}), 1);
    // The arguments are an offset in twips: 1440 is added to left and right, and the size stays.
    EXPECT_EQ(rect->m_rect, (TRect{2440, 1000, 4440, 2000})) << "one inch at any zoom";
    EXPECT_FALSE(CanUndo());

    MakeUndoable();
    EXPECT_EQ(CallInt("ToBack", {id}), 1);
    // List order is stacking order: the first frame is at the back and the last at the front.
    EXPECT_EQ(page->GetAnchoredFrameList()->GetFirst(), rect);
    EXPECT_FALSE(CanUndo()) << "nothing can be undone after an order change";
    EXPECT_EQ(CallInt("ToFront", {id}), 1);
    EXPECT_EQ(page->GetAnchoredFrameList()->GetLast(), rect);

    EXPECT_EQ(CallInt("FramePosAlign", {id, 1, 0}), 1);
    EXPECT_EQ(rect->m_rect.left, page->m_layout.m_left) << "one frame goes to the page's margin";

    EXPECT_EQ(CallInt("FrameSizeAlign", {id, 3, 500, 0, 0}), 1);
    EXPECT_EQ(rect->m_rect.Width(), 500);

    Select({rect, box});
    // Returns the id of the new group frame, which takes the place of its members in the
    // selection. Ungrouping selects the two members again.
    const int group = CallInt("Group", {id});
    ASSERT_GT(group, 0);
    EXPECT_EQ(op->GetSelection()->GetFirstFrame()->m_id, group);
    EXPECT_EQ(op->GetSelection()->GetFirstFrame()->m_type, TCFrame::kGroup);
    EXPECT_EQ(CallInt("UnGroup", {id}), 1);
    EXPECT_EQ(op->GetSelection()->GetCount(), 2);

    Select({box});
    // The two numbers shift the copy from its original, here 2000 down. The copy becomes the
    // selection, so the original has to be reached through `box`.
    EXPECT_EQ(CallInt("CopyFrame", {id, 0, 2000}), 1);
    TCFrame* copy = op->GetSelection()->GetFirstFrame();
    ASSERT_NE(copy, box);
    EXPECT_EQ(copy->m_rect.top, box->m_rect.top + 2000);

    const int made = CallInt("TextFrame", {id, 7000, 7000, 9000, 8000, 0, 0});
    ASSERT_GT(made, 0);
    EXPECT_EQ(op->GetSelection()->GetCount(), 1);
    EXPECT_EQ(op->GetSelection()->GetFirstFrame()->m_id, made);
}

namespace {

// DeleteFrame selects the frame alone and deletes it without undo: both undo stacks are
// emptied; an id no frame has deletes nothing and answers false.
TEST_F(FrameMethods, DeleteFrameEmptiesBothUndoStacks)
{
    Select({box});
    MakeUndoable();
    // Undoing the typed character moves it to the redo side, so the deletion has a redo step to
    // empty.
    ASSERT_EQ(doc->m_undoManager->Undo(op), 1);
    ASSERT_TRUE(doc->m_undoManager->CanRedo());
    EXPECT_EQ(CallInt("DeleteFrame", {id, box->m_id}), 1);
    EXPECT_FALSE(doc->m_undoManager->CanRedo());

    std::unique_ptr<TCUndoRecord> marker = std::make_unique<TCUndoRecord>();
    // Puts a step straight on the undo stack, so that the failed deletion has a history to keep
    // and the successful one has something to empty.
    ASSERT_EQ(doc->m_undoManager->PushAction(undo::kMarker, marker), 1);
    // Copied beforehand because `rect` must not be read once its frame is deleted.
    const int32_t rectId = rect->m_id;
    EXPECT_EQ(CallInt("DeleteFrame", {id, 987654}), 0);
    EXPECT_TRUE(CanUndo());
    EXPECT_EQ(CallInt("DeleteFrame", {id, rectId}), 1);
    EXPECT_EQ(FindDocumentFrame(doc, rectId), nullptr);
    EXPECT_FALSE(CanUndo());
    EXPECT_TRUE(op->GetSelection()->IsEmpty());
}

} // namespace
