// Undo of frames that stay in the document while their shape, drawing object or attributes
// change, of copies made by a drop with the copy key and of a frame deleted from the text: each
// step byte for byte over three undo and redo cycles on the laid-out two-page document, through
// the mouse gestures on an image view where they exist (the real input pump), else through the
// record's creator and the operation.
#include "undo/undoframestate.h"

#include <functional>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

#include "caret/selectionset.h"
#include "dialogs/infonotices.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/editservices.h"
#include "editing/frameoffset.h"
#include "editing/framemove.h"
#include "editing/frameorder.h"
#include "editing/handledrag.h"
#include "editing/handleedit.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"
#include "layout/invalidate.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/page.h"
#include "shapes/template.h"
#include "undo/undo_p.h"
#include "undo/undo_testdoc.h"
#include "undo/undoframecopy.h"
#include "undo/undoframedelete.h"
#include "undo/undoframeinline.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"

namespace {

using undotest::Streams;
using undotest::UndoDocTest;

// Each test adds frames with AddShape or AddBox, calls Settle to fix the state before, performs
// one step and then replays it. Frames added after Settle would count as part of the step, since
// s0 and the empty history date from that call.
class UndoFrameStateTest : public UndoDocTest {
protected:
    void SetUp() override
    {
        UndoDocTest::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so without this check the
        // lines below would go on with a document that may not have been built.
        if (HasFatalFailure())
            return;
        m_view = std::make_unique<TCImageView>(*Op(), 900, 1200);
        Op()->m_mouseMode = 0;
        Op()->m_objectState = 0;
        // Snapping off: the points the drags go to stay where they are.
        Op()->m_altDown = true;
        Op()->FindPagesOnScreen();
        // Borrowed from the document. The case loop tears the document down and builds another, so
        // the page is fetched again in every SetUp, and AddShape and AddBox convert their device
        // rectangles against it.
        m_page = doc->GetBodyPages()->GetAt(0);
    }
    void TearDown() override
    {
        // The view was built on the operation object, so it goes before the base fixture's own
        // teardown.
        m_view.reset();
        UndoDocTest::TearDown();
        // The drags' program-wide records as they were.
        MoveDragRecord() = m_moveDrag;
        ResizeReference() = m_resizeReference;
    }

    // A drawing frame floating on the first page at a device rectangle, anchored in paragraph 4.
    TCFrame* AddShape(int type, TRect device)
    {
        // The drawing object's geometry is relative to the frame: it starts at 0,0 and has the
        // frame's size in page units, while the frame's rectangle alone says where it stands. The
        // device rectangle is therefore converted first and only its width and height go to the
        // object.
        TRect r = device;
        Op()->DeviceToPageRect(m_page, &r);
        TCFrame* f = doc->NewFrame(type);
        std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(type);
        const TPoint size{r.Width(), r.Height()};
        // A line is given by its two end points, here the upper left and lower right corners of
        // the frame. Rectangles, rounded rectangles and polygons share the last branch. A
        // connector gets no geometry here, because it is routed further down.
        if (type == TCFrame::kLine)
            obj->SetAsLine({0, 0}, size);
        else if (type == TCFrame::kEllipse)
            obj->SetAsEllipse({0, 0, size.x, size.y});
        else if (type != TCFrame::kConnector)
            obj->SetAsRectangle({0, 0}, size);
        f->SetContent(std::move(obj));
        f->SetFrameRect(r, false);
        // The corners are stored apart from the rectangle, and the undo records copy both, so they
        // are brought into line before the frame is used.
        f->ResetCornersFromRect();
        doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
        if (type == TCFrame::kConnector) {
            auto* linker = dynamic_cast<TCLinker*>(f->PeekContent());
            linker->SetFrameRect({0, 0, r.Width(), r.Height()});
            // The route runs from the frame's upper left corner to its lower right one, in the
            // frame's own coordinates: a frame of width w and height h is routed from 0,0 to w,h.
            linker->RouteElbows(0, 0, r.Width(), r.Height(), false);
        }
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that
        // returns void, and this one returns the frame.
        EXPECT_EQ(f->SetAnchor(Paragraph(4), 3), 1);
        return f;
    }
    // A text box with an auto-shape, floating (or in the text as a character) in a paragraph.
    TCFrame* AddBox(TRect device, int paragraph, int shapeCode, bool inText = false)
    {
        // A negative shape code leaves the box without an auto-shape. With inText the box is
        // placed by its anchor line, so the device rectangle then settles its size rather than
        // where it ends up.
        TRect r = device;
        Op()->DeviceToPageRect(m_page, &r);
        auto* box = doc->NewFrame(TCFrame::kTextBox);
        box->SetFrameRect(r, true);
        // Set before the box is anchored and laid out, so that it is a character of the text from
        // the start. It is the same placement bit that the anchor cases below set after clearing
        // kFlagPlacementMask.
        if (inText)
            box->m_flags |= 0x100;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(m_page, 0);
        if (shapeCode >= 0)
            box->SetShapeCode(shapeCode);
        box->EnsureLineList();
        auto* line = new TCLine;
        // The id in the text makes the contents of two boxes differ, so a replay that mixed them
        // up would show in the saved streams.
        line->EnsureNodes()->InsertText(QStringLiteral("box %1 text\n").arg(box->m_id), 0, 0);
        line->SetLineFlag(6, 3);
        box->GetLineList()->AddTail(line);
        EXPECT_EQ(box->SetAnchor(Paragraph(paragraph), 2), 1);
        ReflowFrame(doc.get(), box);
        return box;
    }
    void Select(std::initializer_list<TCFrame*> frames)
    {
        // The frames are selected in the order given, and the copy test relies on which comes
        // first. An empty list just clears the selection.
        Op()->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            Op()->GetSelection()->AddTail(f);
    }
    // The state before: laid out, saved, the history empty.
    void Settle()
    {
        // The layout comes first because the replays lay the text out again: a baseline saved
        // before layout could differ from the undone state for that reason alone. Clearing the
        // history then drops the steps that the preparation itself made, such as grouping or
        // mirroring.
        Relayout(Paragraph(0), Paragraph(12));
        Undo().Clear();
        s0 = Save();
        m_idsAtStart = doc->m_nextFrameId;
    }

    // ---- the gestures ----
    void PostDrag(std::initializer_list<QPoint> points)
    {
        // The events are queued, not delivered: the drag called afterwards takes them from the
        // queue in its own loop. The moves report the left button as held, and the release repeats
        // the last point, so the gesture ends where the last move went.
        QPoint last;
        for (QPoint p : points) {
            // The event queue takes ownership of a posted event and deletes it, so it has to come
            // from the heap.
            QCoreApplication::postEvent(&m_target,
                new QMouseEvent(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
            last = p;
        }
        QCoreApplication::postEvent(&m_target,
            new QMouseEvent(QEvent::MouseButtonRelease, last, last, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    // Plays one gesture on a handle: the hit that a mouse press would have found is filled in by
    // hand, and the drag is passed as a member function of the operation. The result is the drag's
    // own answer, false when it did nothing.
    template <class Drag>
    bool Run(Drag drag, TCFrame* frame, int kind, int index, std::initializer_list<QPoint> points)
    {
        // Posted before the drag starts, because the drag does not return until it has seen the
        // release; events posted after the call would come too late.
        PostDrag(points);
        TCMouseHit hit;
        hit.frame = frame;
        hit.page = m_page;
        // In the cases below, kinds 2 and 3 are corner handles and 6 is a side handle, which need
        // no index and pass -1. Kind 10 is a point of the shape itself, and the index tells which
        // one.
        hit.hitKind = uint8_t(kind);
        hit.index = index;
        fw::DC* dc = Op()->GetViewDC();
        const bool done = (Op()->*drag)(dc, hit);
        // The answer is kept in a variable so that the device context is given back whether or not
        // the drag succeeded.
        Op()->ReleaseViewDC(dc);
        return done;
    }

    // Undo gives the first bytes back (the frame counter aside, which stays past the ids the
    // undone copies keep for their redo), redo the bytes after the step.
    void ExpectByteCycles(const Streams& after)
    {
        // One cycle would not be enough: a replay exchanges the record's contents with the frames,
        // so the second undo works with what the first redo stored. A value lost in an exchange
        // shows only from then on.
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_EQ(Undo().Undo(Op()), 1);
            // Say the counter is 20 at Settle and a step copies two frames, making it 22. Undo
            // takes the copies out but leaves 22, so the streams are saved with 20 to match s0.
            // The 22 must be back before the redo, since the streams after the step were saved
            // with it.
            const int32_t counter = doc->m_nextFrameId;
            doc->m_nextFrameId = m_idsAtStart;
            const Streams undone = Save();
            doc->m_nextFrameId = counter;
            EXPECT_TRUE(undone == s0) << undotest::Differences(undone, s0).toStdString();
            ASSERT_EQ(Undo().Redo(Op()), 1);
            const Streams redone = Save();
            EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
        }
    }

    // Copied when the fixture is constructed, before any drag, and const, so each TearDown in the
    // case loop puts the same values back.
    const TCMoveDragRecord m_moveDrag = MoveDragRecord();
    const TCResizeReference m_resizeReference = ResizeReference();
    // The scoped services and the profile belong to the fixture object, not to SetUp, so they stay
    // in place while the case loop goes through its TearDown and SetUp pairs.
    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    fw::TempProfile m_profile;
    // Only an address for the posted events. A plain QObject does nothing with a mouse event, so
    // the gestures work through the drag's reading of the queue and not through a handler here.
    QObject m_target;
    std::unique_ptr<TCImageView> m_view;
    TCPage* m_page = nullptr;
    int32_t m_idsAtStart = 0;
};

// Null for no frame and for a frame whose content is not a drawing object. The pointer is borrowed
// and should be asked for again after an undo or redo, because a replay may exchange the frame's
// drawing object for the record's copy.
TCDrawObj* Drawing(TCFrame* f) { return f ? dynamic_cast<TCDrawObj*>(f->PeekContent()) : nullptr; }

// Every step is one entry of the history whose undo gives the saved streams back and whose redo
// gives the streams after the step, three times over.
TEST_F(UndoFrameStateTest, EachStepCyclesByteForByte)
{
    // The loop saves the baseline between prepare and act. Whatever belongs to the state before
    // must be done in prepare, and act must leave the step named by action on top of the history.
    struct Case {
        const char* name;
        uint32_t action;
        std::function<void()> prepare; // the frames of the state before
        std::function<void()> act;
    };
    // Shared by the cases through reference captures. After a case's teardown the pointers still
    // name frames of the document that is gone, so an act may use only those its own prepare has
    // set.
    TCFrame* a = nullptr;
    TCFrame* b = nullptr;
    TCFrame* c = nullptr;
    TCFrame* group = nullptr;
    fw::ui::ScopedDialogScript script;
    // Linking a connector to a shape that has to become a text box brings up a notice. The script
    // answers it with OK, so the test does not wait for a user; it stays in force for the whole
    // case loop.
    script.Answer<TCInfoNotice>(LinkConnectNoticeDialog::kTemplateId, [](TCInfoNotice& d) { return d.OnOK(); });
    // For steps without a gesture. The creators capture the frames as they are, so a case makes
    // its record first, then changes the frames and pushes last; a record made after the change
    // would hold the new state and undo nothing.
    const auto push = [&](uint32_t action, TCUndoRecord* record) { PushFrameRecord(*Op(), action, record); };
    const Case cases[] = {
        {"a mirrored rectangle turned by its corner handle", undo::kFrameReshaped,
            [&] {
                a = AddShape(TCFrame::kRectangle, {100, 100, 300, 200});
                Select({a});
                // Mirrored before Settle, so the flip's own step is cleared from the history and
                // the mirrored state is the one that undo has to give back.
                FlipSelected(*Op(), false);
            },
            [&] {
                Select({a});
                Op()->m_objectState = 3;
                ASSERT_TRUE(Run(&TCZelOp::DragRotateHandle, a, 2, -1, {{260, 60}, {200, 30}}));
            }},
        {"a mirrored rectangle resized by its corner handle", undo::kResizeFrames,
            [&] {
                a = AddShape(TCFrame::kRectangle, {100, 100, 300, 200});
                Select({a});
                FlipSelected(*Op(), true);
            },
            [&] {
                Select({a});
                ASSERT_TRUE(Run(&TCZelOp::DragResizeHandle, a, 3, -1, {{320, 230}, {350, 260}}));
            }},
        {"a rectangle slanted by its side handle", undo::kFrameReshaped,
            [&] { a = AddShape(TCFrame::kRectangle, {400, 400, 600, 500}); },
            [&] {
                Select({a});
                Op()->m_objectState = 3;
                // The right edge lies at x 600 with its middle at y 450. The pointer stays at x
                // 600 and goes down to y 490, so the handle slides along its own edge, which
                // slants the rectangle instead of turning it.
                ASSERT_TRUE(Run(&TCZelOp::DragRotateHandle, a, 6, -1, {{600, 470}, {600, 490}}));
            }},
        {"a line's end dragged", undo::kConnectorDragged,
            [&] {
                a = AddShape(TCFrame::kLine, {100, 300, 300, 400});
                Op()->m_objectState = 5; // the edit-point state, saved with the document
            },
            [&] {
                Select({a});
                // Point 1 is the line's end, at 300,400 on the device. The drag takes it through
                // 280,350 to 260,390 while the start at 100,300 stays.
                ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, a, 10, 1, {{280, 350}, {260, 390}}));
            }},
        {"a connector's end linked to an ellipse that becomes a text box", undo::kConnectorDragged,
            [&] {
                b = AddShape(TCFrame::kEllipse, {400, 400, 600, 500});
                a = AddShape(TCFrame::kConnector, {100, 100, 300, 300});
                Op()->m_objectState = 5;
            },
            [&] {
                Select({a});
                auto* linker = dynamic_cast<TCLinker*>(a->PeekContent());
                // The ellipse covers 400 to 600 by 400 to 500, so its leftmost point is 400,450.
                // The release at 401,450 falls one pixel inside that, close enough for the end to
                // link.
                ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, a, 10, linker->GetLastHandleIndex(), {{350, 420}, {401, 450}}));
                // The conversion puts a new frame object in the ellipse's place under the same id,
                // so the box is looked up by id. The ellipse can still be read here because the
                // replacement's record keeps it.
                TCFrame* box = FindDocumentFrame(doc.get(), b->m_id);
                ASSERT_NE(box, nullptr);
                ASSERT_EQ(box->m_type, TCFrame::kTextBox);
                ASSERT_EQ(linker->m_endFrameId, box->m_id);
                // The replacement and the link are one step.
                ASSERT_EQ(Undo().GetUndoCount(), 2);
                // The history counts records, not steps: the drag lies on top of the replacement
                // it caused. The continuation mark on the top record makes a single undo go on to
                // the next one, so the user sees one step.
                EXPECT_EQ(Undo().GetUndoTop()->m_next->m_action, undo::kFrameReplaced);
                EXPECT_EQ(Undo().GetUndoTop()->m_continuation, 1);
            }},
        {"an auto-shape's adjust handle dragged", undo::kAdjustHandle,
            [&] {
                a = AddBox({100, 100, 400, 300}, 3, 500);
                Op()->m_objectState = 5;
            },
            [&] {
                TCTemplate* shape = ShapeOfFrame(a);
                ASSERT_NE(shape, nullptr);
                const std::vector<TPoint> handles = shape->GetHandlePoints();
                ASSERT_FALSE(handles.empty());
                // Handle points are in the frame's coordinates, while the gesture needs device
                // ones. The drag then goes 30 pixels to the right of the handle: from x 180, for
                // instance, to 210.
                int x = handles[0].x, y = handles[0].y;
                Op()->FrameToDeviceXY(a, x, y);
                Select({a});
                ASSERT_TRUE(Run(&TCZelOp::DragAdjustHandle, a, 10, 0, {{x + 10, y}, {x + 30, y}}));
            }},
        {"a group, a box and a shape changed together (the text-art commands' record)", undo::kTextArtChanged,
            [&] {
                a = AddShape(TCFrame::kRectangle, {100, 500, 200, 560});
                b = AddShape(TCFrame::kEllipse, {250, 500, 350, 580});
                Select({a, b});
                ASSERT_EQ(GroupFrames(*Op()), 1);
                group = Op()->GetSelection()->GetFirstFrame();
                c = AddBox({400, 100, 600, 250}, 5, 200);
            },
            [&] {
                Select({group, c});
                // Only the group and the box are selected, yet the changes below also touch the
                // members. They can be undone because the record follows a group's entry with
                // entries for its members.
                TCUndoRecord* record = TCUndoManager::CreateSelectionCopyRecord(doc.get(), Op()->GetSelection());
                ApplyRotation(*Op(), a, {a->m_rect.left, a->m_rect.top}, 30);
                Drawing(b)->m_pen.m_color = 0x3040C0;
                c->GetGrapAtt()->m_brush.m_foreColor = 0x20A020;
                // The box changes in both its attributes and its rectangle, so the replay must
                // restore the graphic object and the geometry of one entry together.
                c->SetFrameRect({c->m_rect.left, c->m_rect.top, c->m_rect.right + 200, c->m_rect.bottom}, true);
                push(undo::kTextArtChanged, record);
            }},
        {"the attributes of a group's members and a box", undo::kFrameAttributes,
            [&] {
                a = AddShape(TCFrame::kRectangle, {100, 500, 200, 560});
                b = AddShape(TCFrame::kLine, {250, 500, 350, 580});
                Select({a, b});
                ASSERT_EQ(GroupFrames(*Op()), 1);
                group = Op()->GetSelection()->GetFirstFrame();
                c = AddBox({400, 100, 600, 250}, 5, -1);
            },
            [&] {
                Select({group, c});
                TCUndoRecord* record = TCUndoManager::CreateSelectedFramesRecord(Op()->GetSelection());
                Drawing(a)->m_pen.m_color = 0x0000FF;
                Drawing(b)->m_pen.m_width = 80;
                // The box was made without a shape code and now gets a whole attribute object. The
                // replay must therefore exchange the frame's attribute slot itself, not just the
                // colours within an object.
                auto att = std::make_unique<TCGrapAtt>();
                att->m_brush.m_foreColor = 0x00FF00;
                c->SetGrapAtt(std::move(att));
                c->m_insets = {30, 30, 30, 30};
                // The new insets change the room for the text. The box is laid out before the step
                // ends, so that the streams saved after it match those of a redo, which lays out
                // again.
                ReflowFrame(doc.get(), c);
                push(undo::kFrameAttributes, record);
            }},
        {"the corner value of a rectangle and a rounded rectangle", undo::kCornerValue,
            [&] {
                a = AddShape(TCFrame::kRectangle, {100, 500, 200, 560});
                b = AddShape(TCFrame::kRoundRect, {250, 500, 350, 580});
                c = AddShape(TCFrame::kEllipse, {400, 500, 450, 580});
                // The two frames start from different values and both go to 300, so undo must give
                // each frame its own value back; one value for the whole selection would fail.
                Drawing(b)->SetCornerRadius(120);
            },
            [&] {
                Select({a, b, c});
                TCUndoRecord* record = TCUndoManager::CreateDrawValueRecord(Op()->GetSelection());
                ASSERT_EQ(dynamic_cast<TCUndoDrawValueRecord*>(record)->m_entries.size(), 2u) << "no ellipse";
                for (TCFrame* f : {a, b})
                    Drawing(f)->SetCornerRadius(300);
                push(undo::kCornerValue, record);
            }},
        {"the curve flag of two polygons", undo::kCurveFlag,
            [&] {
                a = AddShape(TCFrame::kPolygon, {100, 500, 200, 560});
                b = AddShape(TCFrame::kPolygon, {250, 500, 350, 580});
                // This polygon starts with the flag set and the act turns each flag over, so the
                // record has to keep a value for every frame.
                Drawing(b)->SetFlagB(1);
            },
            [&] {
                Select({a, b});
                TCUndoRecord* record = TCUndoManager::CreateDrawFlagRecord(Op()->GetSelection());
                for (TCFrame* f : {a, b})
                    Drawing(f)->SetFlagB(Drawing(f)->GetFlagB() ? 0 : 1);
                push(undo::kCurveFlag, record);
            }},
        {"two frames copied by a drop with the copy key", undo::kFramesCopied,
            [&] {
                a = AddShape(TCFrame::kRectangle, {100, 500, 200, 560});
                b = AddBox({400, 100, 600, 250}, 5, 200);
            },
            [&] {
                Select({b, a});
                TRect outline = b->m_rect;
                Op()->PageToDeviceRect(static_cast<const TCPage*>(m_page), &outline);
                // Stands in for the start of a move: the grab point is the outline's upper left
                // corner. The drop 20 to the right of it and 200 below therefore moves the copies
                // by 20 and 200 device pixels.
                MoveDragRecord() = {QPoint(outline.left, outline.top), outline};
                Op()->DropSelectedFrames(nullptr, outline.left + 20, outline.top + 200, winmsg::MK_CONTROL, true, false);
                ASSERT_EQ(Op()->GetSelection()->GetCount(), 2);
                // The drop leaves the copies selected, not the frames they were made from.
                EXPECT_NE(Op()->GetSelection()->GetFirstFrame(), b);
            }},
        {"a box in the text as a character deleted with its bookmark", undo::kInTextFrameDeleted,
            [&] {
                a = AddBox({100, 100, 200, 150}, 6, -1, true);
                TCLine* line = a->GetFirstLine();
                TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("inside"));
                ASSERT_NE(mark, nullptr);
                const uint16_t attr = line->GetCharNode(0)->attr;
                // The text starts with b, o, x. After the first insertion a node stands between b
                // and o; index 3 is then the place between o and x, so the two bookmark nodes
                // enclose the o. Inserting in the other order would need other indices.
                line->GetNodes()->InsertAt(1, MakeCharNode(mark->m_id, attr, 1, 1));
                line->GetNodes()->InsertAt(3, MakeCharNode(mark->m_id, attr, 1, 2));
                ReflowFrame(doc.get(), a);
            },
            [&] {
                Select({a});
                DeleteSelectedFrames(*Op(), 1);
                EXPECT_EQ(FindDocumentFrame(doc.get(), a->m_id), nullptr);
            }},
        {"a box in the text holding a footnote deleted, a later footnote renumbered", undo::kInTextFrameDeleted,
            [&] {
                // The body's footnote in paragraph 12 is made first and is number 1. The box is
                // anchored earlier, in paragraph 6, so once the notes are renumbered the box's
                // note is 1 and the body's is 2.
                Op()->GetCaret()->SetPosition(Paragraph(12), 3, TCCaret::kText);
                ASSERT_NE(InsertFootnote(*Op()), 0);
                a = AddBox({100, 100, 200, 150}, 6, -1, true);
                TCLine* line = a->GetFirstLine();
                const uint16_t attr = line->GetCharNode(0)->attr;
                ASSERT_EQ(InsertFootnoteRefNode(doc.get(), line, 3, 1, 1), 1);
                TCLineList texts;
                TCLine* text = CreateNoteTextLine(doc.get(), kNoteKindFootnote, 1, 1, false);
                text->GetNodes()->InsertText(QStringLiteral("boxed note"), attr, 1);
                texts.AddTail(text);
                const uint32_t number = InsertPastedFootnoteTexts(doc.get(), line, 0, &texts);
                TCCharNode* ref = line->GetCharNode(3);
                // The low 16 bits of the reference hold the note's number and the high 16 bits
                // must survive: 0x00010001 with number 2 becomes 0x00010002. The reference has to
                // name the number its text was given, or renumbering could not match the two.
                ref->value = (ref->value & 0xFFFF0000u) | (number & 0xFFFF);
                RenumberAllFootnotes(doc.get());
                ReflowFrame(doc.get(), a);
                ASSERT_NE(FindNoteText(doc.get(), kNoteKindFootnote, 2), nullptr) << "the body's note comes second";
            },
            [&] {
                Select({a});
                DeleteSelectedFrames(*Op(), 1);
                EXPECT_EQ(FindNoteText(doc.get(), kNoteKindFootnote, 2), nullptr) << "the body's note is the first now";
                EXPECT_NE(FindNoteText(doc.get(), kNoteKindFootnote, 1), nullptr);
            }},
        {"a box in the text deleted with a floating shape: one deletion of both", undo::kFramesDeleted,
            [&] {
                a = AddBox({100, 100, 200, 150}, 6, -1, true);
                b = AddShape(TCFrame::kRectangle, {100, 500, 200, 560});
            },
            [&] {
                Select({a, b});
                // The in-text box alone would give kInTextFrameDeleted. With a floating frame in
                // the selection, both go into one kFramesDeleted record, so a single undo brings
                // both back.
                DeleteSelectedFrames(*Op(), 1);
                EXPECT_EQ(FindDocumentFrame(doc.get(), a->m_id), nullptr);
                EXPECT_EQ(FindDocumentFrame(doc.get(), b->m_id), nullptr);
            }},
        {"a box in the text holding a footnote deleted, the later footnote renumbered", undo::kInTextFrameDeleted,
            [&] {
                Op()->GetCaret()->SetPosition(Paragraph(12), 3, TCCaret::kText);
                ASSERT_NE(InsertFootnote(*Op()), 0);
                a = AddBox({100, 100, 200, 150}, 6, -1, true);
                TCLine* line = a->GetFirstLine();
                const uint16_t attr = line->GetCharNode(0)->attr;
                ASSERT_EQ(InsertFootnoteRefNode(doc.get(), line, 3, 1, 1), 1);
                TCLineList texts;
                TCLine* text = CreateNoteTextLine(doc.get(), kNoteKindFootnote, 1, 1, false);
                text->GetNodes()->InsertText(QStringLiteral("boxed note"), attr, 1);
                texts.AddTail(text);
                const uint32_t number = InsertPastedFootnoteTexts(doc.get(), line, 0, &texts);
                TCCharNode* ref = line->GetCharNode(3);
                ref->value = (ref->value & 0xFFFF0000u) | (number & 0xFFFF);
                RenumberAllFootnotes(doc.get());
                ReflowFrame(doc.get(), a);
                ASSERT_NE(FindNoteText(doc.get(), kNoteKindFootnote, 2), nullptr);
            },
            [&] {
                Select({a});
                DeleteSelectedFrames(*Op(), 1);
                EXPECT_EQ(FindNoteText(doc.get(), kNoteKindFootnote, 2), nullptr) << "one footnote is left";
                EXPECT_NE(FindNoteText(doc.get(), kNoteKindFootnote, 1), nullptr);
            }},
        {"a floating box holding a footnote deleted", undo::kFramesDeleted,
            [&] {
                Op()->GetCaret()->SetPosition(Paragraph(12), 3, TCCaret::kText);
                ASSERT_NE(InsertFootnote(*Op()), 0);
                // The same note as in the cases before, but in a floating box: the deletion takes
                // the general route for frames and still has to remove the note's text and
                // renumber the one in the body.
                a = AddBox({300, 300, 500, 420}, 6, -1);
                TCLine* line = a->GetFirstLine();
                const uint16_t attr = line->GetCharNode(0)->attr;
                ASSERT_EQ(InsertFootnoteRefNode(doc.get(), line, 3, 1, 1), 1);
                TCLineList texts;
                TCLine* text = CreateNoteTextLine(doc.get(), kNoteKindFootnote, 1, 1, false);
                text->GetNodes()->InsertText(QStringLiteral("floating note"), attr, 1);
                texts.AddTail(text);
                const uint32_t number = InsertPastedFootnoteTexts(doc.get(), line, 0, &texts);
                TCCharNode* ref = line->GetCharNode(3);
                ref->value = (ref->value & 0xFFFF0000u) | (number & 0xFFFF);
                RenumberAllFootnotes(doc.get());
                ReflowFrame(doc.get(), a);
            },
            [&] {
                Select({a});
                DeleteSelectedFrames(*Op(), 1);
                EXPECT_EQ(FindNoteText(doc.get(), kNoteKindFootnote, 2), nullptr) << "one footnote is left";
            }},
        {"a floating box put in the text where its anchor stands", undo::kAnchorFrame,
            [&] { a = AddBox({300, 300, 500, 420}, 7, -1); },
            [&] {
                const TRect floating = a->m_rect;
                // Recorded while the box still floats, since the record must hold the old
                // placement. The last argument is 1 for a box going into the text and 0 for one
                // leaving it.
                ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), a->m_anchorLine, a->m_anchorIndex, 1), 1);
                a->m_flags = (a->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
                Relayout(Paragraph(7));
                EXPECT_FALSE(a->m_rect == floating) << "the line places the box";
            }},
        {"a box in the text made to float where it stands", undo::kAnchorFrame,
            [&] { a = AddBox({300, 300, 500, 420}, 7, -1, true); },
            [&] {
                const TRect inText = a->m_rect;
                ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), a->m_anchorLine, a->m_anchorIndex, 0), 1);
                a->m_flags &= ~TCFrame::kFlagPlacementMask;
                Relayout(Paragraph(7));
                // The layout may put the box elsewhere once it floats, so it is moved by the
                // difference: with left 1500 in the text and 1200 after layout, it goes 300 to the
                // right. The offset from the anchor is updated last, because it has to describe
                // the final place.
                MoveFrameToPage(doc.get(), m_page, a, inText.left - a->m_rect.left, inText.top - a->m_rect.top, true);
                a->UpdateRelativeOffset();
            }},
        {"a floating box put in the text in another paragraph", undo::kAnchorFrame,
            [&] { a = AddBox({300, 300, 500, 420}, 7, -1); },
            [&] {
                ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), a->m_anchorLine, a->m_anchorIndex, 1), 1);
                // Kept before SetAnchor overwrites it: the line the box leaves has to be laid out
                // as well as the one it goes to.
                TCLine* old = a->m_anchorLine;
                ASSERT_EQ(a->SetAnchor(Paragraph(9), 4), 1);
                a->m_flags = (a->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
                Relayout(old, Paragraph(9));
            }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case on a fresh document.
        if (&k != cases) {
            // The framework has already run SetUp for the first case and will run TearDown after
            // the last. The loop adds one pair between two cases, which keeps the calls balanced.
            TearDown();
            SetUp();
            if (HasFatalFailure())
                return;
        }
        k.prepare();
        // A failed ASSERT inside prepare or act leaves only that lambda, so the loop has to ask
        // for it before going on with frames that may be missing.
        if (HasFatalFailure())
            return;
        Settle();
        k.act();
        if (HasFatalFailure())
            return;
        ASSERT_GE(Undo().GetUndoCount(), 1);
        EXPECT_EQ(Undo().GetUndoTop()->m_action, k.action);
        const Streams s1 = Save();
        // A step that changed nothing would pass the cycles without testing anything.
        ASSERT_NE(s1, s0);
        ExpectByteCycles(s1);
    }
}

// A connector's end linked to an ellipse: one undo gives back the ellipse itself (the frame the
// conversion took out) with the end free, one redo the same text box object, listing the end again.
TEST_F(UndoFrameStateTest, ALinkToAConvertedShapeUndoesAsOneStepAndRedoesTheSameFrame)
{
    fw::ui::ScopedDialogScript script;
    script.Answer<TCInfoNotice>(LinkConnectNoticeDialog::kTemplateId, [](TCInfoNotice& d) { return d.OnOK(); });
    TCFrame* ellipse = AddShape(TCFrame::kEllipse, {400, 400, 600, 500});
    TCFrame* connector = AddShape(TCFrame::kConnector, {100, 100, 300, 300});
    const int32_t id = ellipse->m_id;
    Op()->m_objectState = 5;
    Settle();
    Select({connector});
    auto* linker = dynamic_cast<TCLinker*>(connector->PeekContent());
    ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, connector, 10, linker->GetLastHandleIndex(), {{350, 420}, {401, 450}}));
    TCFrame* box = FindDocumentFrame(doc.get(), id);
    ASSERT_NE(box, ellipse);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    // The drag left two records, and one undo has used up both.
    EXPECT_EQ(Undo().CanUndo(), 0) << "the replacement went with the link";
    EXPECT_EQ(FindDocumentFrame(doc.get(), id), ellipse);
    // The linker is asked for again: the undo exchanged the connector's drawing object, so the
    // pointer taken before the drag no longer stands for the frame's content.
    EXPECT_EQ(dynamic_cast<TCLinker*>(connector->PeekContent())->m_endFrameId, 0);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(FindDocumentFrame(doc.get(), id), box);
    EXPECT_EQ(dynamic_cast<TCLinker*>(connector->PeekContent())->m_endFrameId, id);
    TPoint site;
    ASSERT_NE(ShapeOfFrame(box), nullptr);
    // A link has two sides: the connector names the box, and the box's shape lists a site for the
    // connector. Redo must bring back both, and this checks the second.
    EXPECT_TRUE(ShapeOfFrame(box)->GetConnectorSitePoint(connector->m_id, site));
}

// Undoing the attributes of a group restores its members one by one, but only the group and the
// box are selected afterwards; undoing a copy drop takes out the copies and nothing else.
TEST_F(UndoFrameStateTest, WhatTheReplaysSelectAndTakeOut)
{
    TCFrame* a = AddShape(TCFrame::kRectangle, {100, 500, 200, 560});
    TCFrame* b = AddShape(TCFrame::kLine, {250, 500, 350, 580});
    Select({a, b});
    ASSERT_EQ(GroupFrames(*Op()), 1);
    TCFrame* group = Op()->GetSelection()->GetFirstFrame();
    TCFrame* box = AddBox({400, 100, 600, 250}, 5, 200);
    Settle();
    Select({group, box});
    TCUndoRecord* record = TCUndoManager::CreateSelectedFramesRecord(Op()->GetSelection());
    ASSERT_NE(record, nullptr);
    // Two members, the group and the box give four entries, although only two frames are selected.
    EXPECT_EQ(dynamic_cast<TCUndoSelectedFramesRecord*>(record)->m_entries.size(), 4u) << "members, group, box";
    Drawing(a)->m_pen.m_color = 0x0000FF;
    PushFrameRecord(*Op(), undo::kFrameAttributes, record);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Drawing(a)->m_pen.m_color, 0u);
    EXPECT_EQ(Op()->GetSelection()->GetFrames(), (std::vector<TCFrame*>{group, box}));
    Undo().Clear();

    // The body's frames as pointers in list order. Comparing two such lists shows that undo
    // removed the copies, and that the frames left are the same objects in the same order.
    const auto frames = [&] {
        std::vector<TCFrame*> out;
        for (TCFrame* f = doc->GetBodyAnchoredFrames()->GetFirst(); f; f = doc->GetBodyAnchoredFrames()->GetNext(f))
            out.push_back(f);
        return out;
    };
    const std::vector<TCFrame*> before = frames();
    Select({group, box});
    TRect outline = box->m_rect;
    Op()->PageToDeviceRect(static_cast<const TCPage*>(m_page), &outline);
    MoveDragRecord() = {QPoint(outline.left, outline.top), outline};
    Op()->DropSelectedFrames(nullptr, outline.left + 20, outline.top + 200, winmsg::MK_CONTROL, true, false);
    // Two more and not four: the copied group counts once in this list, and its members' copies do
    // not appear in it by themselves.
    ASSERT_EQ(frames().size(), before.size() + 2);
    ASSERT_EQ(Undo().GetUndoTop()->m_action, undo::kFramesCopied);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(frames(), before);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(frames().size(), before.size() + 2);
}

// An in-text frame whose anchor node ends its line is recorded against the start of the next
// line; creators answer null where nothing qualifies, and replays whose frame went answer 0 and
// change nothing.
TEST_F(UndoFrameStateTest, KeysCreatorsAndReplaysOfFramesThatWent)
{
    TCFrame* inText = AddBox({100, 100, 200, 150}, 6, -1, true);
    TCLine* line = Paragraph(6);
    TCLine* previous = line->GetOwner()->GetPrevLine(line);
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(inText->SetAnchor(line, 0), 1);
    // The place one past the last node of the previous line is the same spot in the text as index
    // 0 of this line. The creator is asked with the first form and must store the second.
    std::unique_ptr<TCUndoRecord> anchored(Undo().CreateAnchoredFrameRecord(doc.get(), previous, undo_p::NodeCount(previous)));
    ASSERT_NE(anchored, nullptr);
    TCPositionKey start;
    ASSERT_TRUE(undo_p::SetKey(doc.get(), line, 0, start));
    const TCPositionKey& key = dynamic_cast<TCUndoAnchoredFrameRecord*>(anchored.get())->m_anchorKey;
    EXPECT_TRUE(SamePlace(key, start));
    anchored.reset();

    TCFrame* floating = AddShape(TCFrame::kEllipse, {400, 500, 450, 580});
    TCFrame* shaped = AddBox({400, 100, 600, 250}, 5, 500);
    EXPECT_EQ(Undo().CreateAnchoredFrameRecord(doc.get(), floating->m_anchorLine, floating->m_anchorIndex), nullptr);
    EXPECT_EQ(TCUndoManager::CreateFrameShapeRecord(floating), nullptr) << "no auto-shape";
    Select({floating});
    EXPECT_EQ(TCUndoManager::CreateDrawValueRecord(Op()->GetSelection()), nullptr) << "no rectangle";
    EXPECT_EQ(TCUndoManager::CreateDrawFlagRecord(Op()->GetSelection()), nullptr) << "no polygon";
    Select({});
    EXPECT_EQ(TCUndoManager::CreateSelectionCopyRecord(doc.get(), Op()->GetSelection()), nullptr);
    EXPECT_EQ(TCUndoManager::CreateSelectedFramesRecord(Op()->GetSelection()), nullptr);

    Select({shaped, floating});
    // Made while their frames are still in the document; the creators need live frames, and the
    // replays below are to find them gone.
    std::unique_ptr<TCUndoRecord> shape(TCUndoManager::CreateFrameShapeRecord(shaped));
    std::unique_ptr<TCUndoRecord> copy(TCUndoManager::CreateFrameCopyRecord(doc.get(), shaped, -1));
    std::unique_ptr<TCUndoRecord> state(TCUndoManager::CreateSelectedFramesRecord(Op()->GetSelection()));
    ASSERT_TRUE(shape && copy && state);
    TCFrame* replacement = doc->NewFrame(TCFrame::kEllipse);
    replacement->CopyFrom(*floating);
    // The replacement goes in first, because the old frame marks the place and must still be in
    // the list. Once removed, the old frame belongs to no list, and the swap record takes
    // ownership of it.
    floating->GetOwnerList()->InsertBefore(floating, replacement);
    floating->GetOwnerList()->RemoveFrame(floating);
    std::unique_ptr<TCUndoRecord> swap(Undo().CreateFrameSwapRecord(floating, replacement));
    ASSERT_NE(swap, nullptr);
    // The selection is emptied before the frames are deleted, so that it does not keep pointers to
    // them.
    Select({});
    for (TCFrame* gone : {shaped, replacement}) {
        gone->RemoveAnchor();
        gone->Delete();
    }
    s0 = Save();
    EXPECT_EQ(Undo().ReplayFrameShape(Op(), shape.get()), 0);
    EXPECT_EQ(Undo().ReplayFrameCopy(Op(), copy.get()), 0);
    EXPECT_EQ(Undo().ReplayFrameSwap(Op(), swap.get()), 0);
    EXPECT_EQ(Undo().ReplaySelectedFrames(Op(), state.get()), 0);
    // The failed replay must not give up the frame: it has no place in the document, so the record
    // remains its owner and frees it in the end.
    EXPECT_TRUE(dynamic_cast<TCUndoFrameSwapRecord*>(swap.get())->HoldsFrames()) << "the kept frame stays kept";
    EXPECT_TRUE(Save() == s0);
}

} // namespace

namespace {

// The installed wait cursor, watched: how often it went on and off and the cursor shown while on.
struct WaitCursorWatch {
    // Puts itself in front of the installed handler and passes each call on, so the real cursor
    // still changes. The new handler holds a pointer to this object, which must therefore stay
    // where it is until the destructor puts the old one back.
    WaitCursorWatch() : m_installed(TextWrapServices().waitCursor)
    {
        TextWrapServices().waitCursor = [this](bool on) {
            // The installed handler runs first, so the override cursor is already up when its
            // shape is read below. If none is set, the arrow is noted and the tests' comparison
            // with the wait cursor fails.
            m_installed(on);
            if (on) {
                ++ons;
                shown = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            } else {
                ++offs;
            }
        };
    }
    ~WaitCursorWatch() { TextWrapServices().waitCursor = m_installed; }
    std::function<void(bool)> m_installed;
    int ons = 0, offs = 0;
    Qt::CursorShape shown = Qt::ArrowCursor;
};

} // namespace

// A box put in the text whose line then went on to page 2 (the text before it grew without a step
// of its own) floats again there at its anchor line's corner, not at the place it had on page 1;
// redo puts it back in the text. Each replay runs under the wait cursor, which is gone again
// afterwards, also when the replay fails.
TEST_F(UndoFrameStateTest, AFrameFloatingAgainOnAnotherPageStandsAtItsLineUnderTheWaitCursor)
{
    ASSERT_TRUE(TextWrapServices().waitCursor) << "installed at start-up";
    TCFrame* a = AddBox({300, 300, 500, 420}, 7, -1);
    Settle();
    const TRect onPageOne = a->m_rect;
    ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), a->m_anchorLine, a->m_anchorIndex, 1), 1);
    a->m_flags = (a->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
    Relayout(Paragraph(7));
    TCLine* grown = Paragraph(5);
    QString filler;
    // 400 words of 9 to 11 characters with their blanks, 4290 in all, put into a paragraph before
    // the anchor. That pushes the anchor line to page 2, which is asserted below before anything
    // is undone.
    for (int i = 0; i < 400; ++i)
        filler += QStringLiteral("filler %1 ").arg(i);
    grown->GetNodes()->InsertText(filler, grown->GetCharNode(0)->attr, 0);
    Relayout(grown, Paragraph(12));
    TCLine* line = a->m_anchorLine;
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetPage(), doc->GetBodyPages()->GetAt(1)) << "the anchor went on to page 2";

    {
        // The block ends the watch before the redo, which is not counted. A replay may switch the
        // cursor more than once, so the test asks for at least one switch on and as many off.
        WaitCursorWatch watch;
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_GE(watch.ons, 1);
        EXPECT_EQ(watch.ons, watch.offs);
        EXPECT_EQ(watch.shown, Qt::WaitCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(a->GetPlacementMode(), 0) << "floating";
    EXPECT_EQ(a->GetPage(), doc->GetBodyPages()->GetAt(1));
    TRect lineRect;
    ASSERT_EQ(GetLineTextRect(doc.get(), a->m_anchorLine->GetFrame(), a->m_anchorLine, lineRect), 1);
    EXPECT_EQ(a->m_rect.left, lineRect.left);
    EXPECT_EQ(a->m_rect.top, lineRect.top);
    // Only the place comes from the line; the size must still be the one the box had while it
    // floated on page 1.
    EXPECT_EQ(a->m_rect.Width(), onPageOne.Width());
    EXPECT_EQ(a->m_rect.Height(), onPageOne.Height());
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_NE(a->GetPlacementMode(), 0) << "in the text again";

    // The frame gone: the replay fails and still takes its cursor away.
    std::unique_ptr<TCUndoRecord> record(new TCUndoAnchorFrameRecord());
    auto* r = dynamic_cast<TCUndoAnchorFrameRecord*>(record.get());
    ASSERT_TRUE(undo_p::SetKey(doc.get(), a->m_anchorLine, a->m_anchorIndex, r->m_anchorKey));
    // The position key is a valid one, so the replay gets past the place and fails on the frame,
    // whose id belongs to nothing in the document.
    r->m_frameId = 999999;
    WaitCursorWatch watch;
    EXPECT_EQ(Undo().ReplayAnchorFrame(Op(), record.get(), 1), 0);
    EXPECT_EQ(watch.ons, 1);
    EXPECT_EQ(watch.offs, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Deleting a box that stands in the text, and its undo and redo: both replays run under the wait
// cursor and leave none behind, also when they fail at once for want of their record's contents.
TEST_F(UndoFrameStateTest, AnInTextFrameDeletionReplaysUnderTheWaitCursor)
{
    TCFrame* a = AddBox({100, 100, 200, 150}, 6, -1, true);
    Settle();
    Select({a});
    DeleteSelectedFrames(*Op(), 1);
    ASSERT_EQ(FindDocumentFrame(doc.get(), a->m_id), nullptr);
    // Undo has to come first, since the deletion is the step on top and redo needs an undone one.
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        WaitCursorWatch watch;
        ASSERT_EQ(undo ? Undo().Undo(Op()) : Undo().Redo(Op()), 1);
        EXPECT_GE(watch.ons, 1);
        EXPECT_EQ(watch.ons, watch.offs);
        EXPECT_EQ(watch.shown, Qt::WaitCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Called alone, so that no other replay around them takes the cursor in their place.
    TCUndoAnchoredFrameRecord empty(&Undo());
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo alone" : "redo alone");
        WaitCursorWatch watch;
        // The record holds no frame, so both routines answer 0 at once. Exactly one switch on and
        // one off shows that the early return also takes the cursor away.
        EXPECT_EQ(undo ? Undo().UndoDeleteAnchoredFrame(Op(), &empty) : Undo().RedoDeleteAnchoredFrame(Op(), &empty), 0);
        EXPECT_EQ(watch.ons, 1);
        EXPECT_EQ(watch.offs, 1);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}
