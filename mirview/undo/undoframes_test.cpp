/*
 * Inserts pictures and frames into a test document, undoes and redoes the insertions, and compares
 * the saved bytes and the image store's reference counts with snapshots taken before.
 * UndoFramesTest supplies the picture files, the snapshots and the cycle helper; UndoFramesInView
 * drives the insertions through a view to check its mode, caret and selection. The byte
 * comparisons rest on s0, the document before the steps, and on m_idsAtStart, the frame counter at
 * that moment, so a test that moves its starting point has to renew both. Two tests bypass the
 * history and call the replay routines directly to reach one rule of the replay.
 */
#include "undo/undoframes.h"

#include <array>

#include <QImage>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "drawing/drawobj.h"
#include "editing/zelop.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pictureinsert.h"
#include "undo/undo_testdoc.h"
#include "undo/undopicture.h"
#include "view/pagedraw.h"
#include "view/zelview.h"

namespace {

using undotest::Streams;
using undotest::UndoDocTest;

class UndoFramesTest : public UndoDocTest {
protected:
    // A picture file of the size and colour.
    QString Picture(const QString& name, int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function
        // returning QString does not allow.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    TCImgStack& Store() const { return *doc->GetImgStack(); }
    // (key, visible, embedded, hidden) of every item of the store.
    std::vector<std::array<int32_t, 4>> References() const
    {
        // Items are listed in store order, so two snapshots are equal just when the number of
        // items, their order and their counts agree.
        std::vector<std::array<int32_t, 4>> out;
        for (int i = 0; i < Store().GetSize(); ++i) {
            const TCImgItem* item = Store().GetAt(i);
            out.push_back({item->m_key, item->m_refs, item->m_embeddedRefs, item->m_hiddenRefs});
        }
        return out;
    }
    TCCaret& Caret() const { return *Op()->GetCaret(); }

    // The document with its frames undone, as it was saved before the insertion. The frame
    // counter is the one difference there may be: it stays past the ids the undone frames keep
    // for their redo, and it is checked for that.
    Streams SaveUndone()
    {
        const int32_t counter = doc->m_nextFrameId;
        EXPECT_GE(counter, m_idsAtStart);
        doc->m_nextFrameId = m_idsAtStart;
        Streams out = Save();
        // The real counter has to come back before anything else is done: a frame made with the
        // lowered one could get the id of a frame that a record still keeps for redo.
        doc->m_nextFrameId = counter;
        return out;
    }
    // Three cycles of undoing and redoing the steps (through the given operation object, the
    // document's own by default).
    void ExpectFrameCycles(const Streams& after, int steps = 1, TCZelOp* op = nullptr)
    {
        op = op ? op : Op();
        // More than one cycle, because state that a redo puts back slightly wrong may show only
        // when the next undo starts from it.
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            // A failed ASSERT here leaves this helper, not the calling test, which goes on with
            // its next line.
            for (int i = 0; i < steps; ++i)
                ASSERT_EQ(Undo().Undo(op), 1);
            // The comparison comes after the last of the steps is undone, so s0 must date from
            // before the first of them.
            const Streams undone = SaveUndone();
            EXPECT_TRUE(undone == s0) << undotest::Differences(undone, s0).toStdString();
            for (int i = 0; i < steps; ++i)
                ASSERT_EQ(Undo().Redo(op), 1);
            const Streams redone = Save();
            EXPECT_TRUE(redone == after) << undotest::Differences(redone, after).toStdString();
        }
    }
    void SetUp() override
    {
        UndoDocTest::SetUp();
        // Read after the base set-up, which has to have made the document by then.
        m_idsAtStart = doc->m_nextFrameId;
    }
    int32_t m_idsAtStart = 0;
};

TEST_F(UndoFramesTest, PictureInsertedAtTheCaretGoesAndComesBackByteForByte)
{
    ASSERT_TRUE(PictureInsertServices().recordInsertedFrame) << "installed by the document services";
    TCLine* line = Paragraph(5);
    ASSERT_NE(line, nullptr);
    // Placed as a click places it: the caret takes the attribute of the text there.
    Caret().SetPosition(line, 4, TCCaret::kText, true);
    const auto refsBefore = References();
    TCImgObj* picture = Op()->InsertPictureFromFile(Picture("red.bmp", 60, 40, qRgb(200, 0, 0)), nullptr, false);
    ASSERT_NE(picture, nullptr);
    // Looking the frame up by id tells whether it is in the document; the pointer cannot, since it
    // stays valid while the record holds the frame.
    const int32_t id = picture->m_id;
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, 8493u);
    // The history keeps using this same record object for undo and redo, so the pointer serves for
    // the checks after both.
    auto* record = dynamic_cast<TCUndoInsertedFramesRecord*>(Undo().GetUndoTop()->m_record.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_caretFlag, 1);
    ASSERT_EQ(record->m_entries->GetCount(), 1);
    // Zero would mean a floating picture; anything else shows that it was anchored in the text.
    EXPECT_NE(record->m_entries->GetAt(0)->m_anchorMode, 0);
    const Streams after = Save();
    const auto refsAfter = References();
    // If the insertion left the counts as they were, the later comparisons with refsAfter would
    // prove nothing.
    ASSERT_NE(refsAfter, refsBefore);

    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(FindDocumentFrame(doc.get(), id), nullptr);
    EXPECT_TRUE(record->HoldsFrames());
    // The caret goes back to where the picture's anchor was.
    EXPECT_EQ(Caret().m_line, Paragraph(5));
    EXPECT_EQ(Caret().m_index, 4);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    // Compares the address, not just the id: redo has to return the very frame that the record
    // held, not a copy of it.
    EXPECT_EQ(FindDocumentFrame(doc.get(), id), picture);
    EXPECT_FALSE(record->HoldsFrames());
    EXPECT_EQ(References(), refsAfter);
    ExpectFrameCycles(after);
    // Checked again after three more cycles, so that a count which creeps up or down by one per
    // cycle is noticed.
    EXPECT_EQ(References(), refsAfter);
}

TEST_F(UndoFramesTest, ThreeCascadedFloatingPicturesAreThreeStepsThatRoundTrip)
{
    // With no text caret the pictures are placed floating, which is why the records below are
    // expected to have a caret flag of 0.
    Caret().ClearMode();
    const QStringList files {Picture("a.bmp", 30, 30, qRgb(0, 0, 200)), Picture("b.bmp", 30, 30, qRgb(0, 200, 0)),
                             Picture("c.bmp", 30, 30, qRgb(200, 200, 0))};
    ASSERT_EQ(Op()->InsertPictures(files, 5, 5, nullptr), 3);
    ASSERT_EQ(Undo().GetUndoCount(), 3);
    // Starts at the newest step and follows m_next to the older ones. The cast relies on the
    // action number checked just before it.
    for (TCUndoNode* n = Undo().GetUndoTop(); n; n = n->m_next) {
        EXPECT_EQ(n->m_action, 8493u);
        EXPECT_EQ(static_cast<TCUndoInsertedFramesRecord*>(n->m_record.get())->m_caretFlag, 0);
    }
    const Streams after = Save();
    const auto refsAfter = References();
    // One undo takes the last picture only.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Op()->GetSelection()->GetCount(), 0) << "no selected frame is left behind";
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_TRUE(Save() == after);
    // The three steps are undone together before the bytes are compared, then the three are
    // redone.
    ExpectFrameCycles(after, 3);
    EXPECT_EQ(References(), refsAfter);
}

TEST_F(UndoFramesTest, ARecordDroppedWhileItHoldsAPictureReleasesItsImage)
{
    Caret().SetPosition(Paragraph(2), 0, TCCaret::kText);
    const int itemsBefore = Store().GetSize();
    ASSERT_NE(Op()->InsertPictureFromFile(Picture("p.bmp", 20, 20, qRgb(1, 2, 3)), nullptr, false), nullptr);
    ASSERT_EQ(Store().GetSize(), itemsBefore + 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    // The new item was appended, so its index equals the old size: with 4 items before, it is item
    // 4.
    const TCImgItem* kept = Store().GetAt(itemsBefore);
    ASSERT_NE(kept, nullptr);
    // While the record holds the picture, its use of the image is counted as hidden and no longer
    // as embedded. That one hidden reference keeps the item in the store for a redo.
    EXPECT_EQ(kept->m_embeddedRefs, 0);
    EXPECT_EQ(kept->m_hiddenRefs, 1);
    // The saved document holds no trace of the undone picture.
    const Streams undone = SaveUndone();
    EXPECT_TRUE(undone == s0) << undotest::Differences(undone, s0).toStdString();
    // A new step empties the redo stack: the picture and its image go.
    Undo().Clear();
    EXPECT_EQ(Store().GetSize(), itemsBefore);
}

TEST_F(UndoFramesTest, AnAnchorThatNoLongerResolvesFailsAndLeavesTheFrameInTheDocument)
{
    TCLine* line = Paragraph(3);
    Caret().SetPosition(line, 2, TCCaret::kText);
    TCImgObj* picture = Op()->InsertPictureFromFile(Picture("q.bmp", 20, 20, qRgb(9, 9, 9)), nullptr, false);
    ASSERT_NE(picture, nullptr);
    auto* record = static_cast<TCUndoInsertedFramesRecord*>(Undo().GetUndoTop()->m_record.get());
    // A key past the end of the text.
    record->m_entries->GetAt(0)->m_anchorKey.lineIndex = 1 << 20;
    // The undo must give up before it takes the frame out. Otherwise the picture would be neither
    // in the document nor where a redo could find it.
    ASSERT_EQ(Undo().Undo(Op()), 0);
    EXPECT_EQ(FindDocumentFrame(doc.get(), picture->m_id), picture);
    EXPECT_FALSE(record->HoldsFrames());
    // The history goes; the picture stays the document's (LeakSanitizer and ASan watch both).
    Undo().Clear();
    EXPECT_EQ(FindDocumentFrame(doc.get(), picture->m_id), picture);
}

TEST_F(UndoFramesTest, APickedTransparentColourIsOneStepThatUndoAndRedoExchange)
{
    Caret().ClearMode();
    TCImgObj* picture = Op()->InsertPictureFromFile(Picture("teal.bmp", 40, 40, qRgb(0, 128, 128)), nullptr, false);
    ASSERT_NE(picture, nullptr);
    const Streams inserted = Save();
    const auto refs = References();
    // The centre of the frame is sure to hit the picture, and as the file has a single colour, any
    // pixel there gives teal.
    const TPoint middle {(picture->m_rect.left + picture->m_rect.right) / 2, (picture->m_rect.top + picture->m_rect.bottom) / 2};
    ASSERT_EQ(picture->PickTransparentColor(middle), 1);
    // Colour values are 0x00BBGGRR.
    EXPECT_EQ(picture->m_transparent, 0x808000);
    ASSERT_EQ(Undo().GetUndoTop()->m_action, 8522u);
    auto* record = static_cast<TCUndoFrameGeometryList*>(Undo().GetUndoTop()->m_record.get());
    ASSERT_EQ(record->m_snapshots.size(), 1u);
    EXPECT_EQ(record->m_snapshots[0]->m_frameId, picture->m_id);
    // The snapshot was taken before the pick, and -1 stands for a picture without a transparent
    // colour.
    EXPECT_EQ(record->m_snapshots[0]->m_state.transparent, -1);
    const Streams picked = Save();
    // Guards the loop below: were the colour not part of the saved bytes, its comparisons would
    // pass without testing it.
    ASSERT_FALSE(picked == inserted);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(picture->m_transparent, -1);
        const Streams undone = Save();
        EXPECT_TRUE(undone == inserted) << undotest::Differences(undone, inserted).toStdString();
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(picture->m_transparent, 0x808000);
        const Streams redone = Save();
        EXPECT_TRUE(redone == picked) << undotest::Differences(redone, picked).toStdString();
        // Changing the colour must neither add nor drop a use of the image.
        EXPECT_EQ(References(), refs);
    }
    // The insertion below it still undoes.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    // Reading the id through the pointer is valid, as the undone picture lives on in its record.
    EXPECT_EQ(FindDocumentFrame(doc.get(), picture->m_id), nullptr);
}

TEST_F(UndoFramesTest, AReplayedRectangleResizesTheShapeThePictureCarries)
{
    Caret().ClearMode();
    TCImgObj* picture = Op()->InsertPictureFromFile(Picture("teal.bmp", 40, 40, qRgb(0, 128, 128)), nullptr, false);
    ASSERT_NE(picture, nullptr);
    auto shape = std::make_unique<TCDrawObj>();
    // The picture takes ownership of the shape two lines down; this plain pointer is kept to look
    // at it afterwards.
    TCDrawObj* carried = shape.get();
    picture->SetContent(std::move(shape));
    picture->SetFrameRect({100, 200, 1100, 700}, true);
    TCUndoFrameGeometryList list;
    list.m_snapshots.emplace_back(TCUndoManager::CaptureFrameGeometry(picture));
    picture->SetFrameRect({100, 200, 3100, 2200}, true);
    // Sized by hand to match the picture: 3100 - 100 = 3000 wide and 2200 - 200 = 2000 high, from
    // the shape's own origin at 0, 0.
    carried->SetFrameRect({0, 0, 3000, 2000});
    // The replay exchanges states, so the list now keeps the large rectangle. The shape follows
    // the small one: 1100 - 100 = 1000 by 700 - 200 = 500.
    ASSERT_EQ(Undo().ReplayFrameGeometryList(Op(), &list, 1), 1);
    EXPECT_EQ(picture->m_rect, (TRect{100, 200, 1100, 700}));
    EXPECT_EQ(carried->GetFrameRect(), (TRect{0, 0, 1000, 500}));
    // Replayed again, the later size comes back, to the shape too.
    ASSERT_EQ(Undo().ReplayFrameGeometryList(Op(), &list, 1), 1);
    EXPECT_EQ(carried->GetFrameRect(), (TRect{0, 0, 3000, 2000}));
    // Without the rectangle flag (a frame resize's own replay) the shape is left alone.
    ASSERT_EQ(Undo().ReplayFrameGeometryList(Op(), &list, 0), 1);
    EXPECT_EQ(carried->GetFrameRect(), (TRect{0, 0, 3000, 2000}));
}

TEST_F(UndoFramesTest, RedoneConnectorsTakeTheConnectorToolAndTimedKindsRestartTheTimer)
{
    struct Case {
        uint8_t type;
        int16_t toolState;
        bool timer;
    };
    // The rectangle is the control case: it must leave the tool state at the 2 set below and arm
    // no timer.
    for (const Case c : {Case{TCFrame::kConnector, 5, false}, Case{11, 2, true}, Case{13, 2, true},
                         Case{TCFrame::kRectangle, 2, false}}) {
        SCOPED_TRACE(int(c.type));
        int armed = 0;
        TCScopedUndoServices scoped;
        // The hook writes to a local of this iteration and must not be called once the iteration
        // has ended.
        UndoServices().armRefreshTimer = [&armed](TCZelOp&) { ++armed; };
        auto* frame = new TCFrame;
        frame->m_type = c.type;
        frame->m_id = doc->NewFrameId();
        frame->SetFrameRect({1000, 1000, 2000, 2000}, true);
        TCPage* page = Op()->GetCurrentPage(false);
        ASSERT_NE(page, nullptr);
        frame->SetPage(page, 0);
        Caret().ClearMode();
        Op()->SetFramePositioning(page, frame, 0, 0, TCFrame::kNoZOrder);
        std::unique_ptr<TCUndoRecord> record(Undo().CreateFrameStateRecord(Op(), frame, 1, 0));
        ASSERT_NE(record, nullptr);
        // Replayed directly and not through the history. The record owns the frame from here until
        // the redo gives it back to the document.
        ASSERT_EQ(Undo().UndoInsertFrames(Op(), record.get()), 1);
        // Known values, so that a change shows: a connector moves the 2 into m_previousObjectState
        // and sets 5, while the other kinds leave 2 and 0 untouched.
        Op()->m_objectState = 2;
        Op()->m_previousObjectState = 0;
        ASSERT_EQ(Undo().RedoInsertFrames(Op(), record.get()), 1);
        EXPECT_EQ(Op()->m_objectState, c.toolState);
        EXPECT_EQ(Op()->m_previousObjectState, c.type == TCFrame::kConnector ? 2 : 0);
        EXPECT_EQ(armed, c.timer ? 1 : 0);
        Op()->m_objectState = 0;
    }
}

// The document shown in a view, the mode slots filled by the document services as at start-up:
// a picture put in the text leaves the view in text mode, a floating one in arrow mode; undo
// leaves arrow mode, or text mode with the caret where the picture was; redo leaves arrow mode
// with the picture selected. The mode is the view's: the document's bytes round-trip as before.
class UndoFramesInView : public UndoFramesTest {
protected:
    void SetUp() override
    {
        UndoFramesTest::SetUp();
        m_view = std::make_unique<CZelView>(doc.get());
        m_view->resize(640, 480);
        m_view->OnInitialUpdate();
    }
    void TearDown() override
    {
        // The view was built on a plain pointer to the document, so it has to go before the base
        // class takes the document down.
        m_view.reset();
        UndoFramesTest::TearDown();
    }
    // The view has an operation object of its own, with its own mode and selection. Undo and redo
    // must be given this one, or the modes checked here would not be the ones that change.
    TCZelOp& ViewOp() const { return *m_view->GetZelOp(); }
    bool Selected(const TCFrame* frame) const { return ViewOp().GetSelection()->FindNode(frame) != nullptr; }

    ScopedDrawState m_drawState;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(UndoFramesInView, InsertionUndoAndRedoLeaveTheViewInTheirModes)
{
    ASSERT_TRUE(UndoServices().setArrowMode && UndoServices().setTextMode) << "installed by the document services";
    ASSERT_TRUE(PictureInsertServices().setArrowMode && PictureInsertServices().setTextMode);
    struct Case {
        const char* name;
        int16_t startMode;
        bool atCaret;
        int16_t inserted, undone, redone;
    };
    // Mode 1 is text and 0 is arrow. The second row, for example, starts in arrow mode, goes to
    // text on insertion, stays there on undo and ends in arrow mode on redo.
    const Case cases[] = {
        {"at the caret in text mode", 1, true, 1, 1, 0},
        {"at the caret in arrow mode", 0, true, 1, 1, 0},
        {"floating from text mode", 1, false, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startMode == 1)
            m_view->SetTextMode(0);
        else
            m_view->SetArrowMode();
        ASSERT_EQ(ViewOp().m_mouseMode, c.startMode);
        TCLine* line = Paragraph(5);
        // Done after the mode is set, so that this call has the last word on whether the picture
        // goes into the text or floats.
        if (c.atCaret)
            Caret().SetPosition(line, 4, TCCaret::kText, true);
        else
            Caret().ClearMode();
        ++n;
        const QString file = Picture(QStringLiteral("m%1.bmp").arg(n), 30, 20, qRgb(10 * n, 0, 0));
        TCImgObj* picture = ViewOp().InsertPictureFromFile(file, nullptr, false);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(ViewOp().m_mouseMode, c.inserted);
        if (c.atCaret) {
            EXPECT_EQ(Caret().m_mode, TCCaret::kText);
            // The picture takes one place in the text, so a caret that was at 4 ends at 5.
            EXPECT_EQ(Caret().m_index, 5) << "behind the picture";
            EXPECT_FALSE(Selected(picture));
        } else {
            EXPECT_TRUE(Selected(picture));
            EXPECT_EQ(ViewOp().GetSelection()->GetCount(), 1);
        }
        const Streams after = Save();

        ASSERT_EQ(Undo().Undo(&ViewOp()), 1);
        EXPECT_EQ(ViewOp().m_mouseMode, c.undone);
        EXPECT_EQ(ViewOp().GetSelection()->GetCount(), 0);
        if (c.atCaret) {
            EXPECT_EQ(Caret().m_mode, TCCaret::kText);
            EXPECT_EQ(Caret().m_line, line);
            EXPECT_EQ(Caret().m_index, 4);
        }
        ASSERT_EQ(Undo().Redo(&ViewOp()), 1);
        EXPECT_EQ(ViewOp().m_mouseMode, c.redone);
        EXPECT_TRUE(Selected(picture));
        if (c.atCaret) {
            EXPECT_EQ(Caret().m_mode, TCCaret::kObjects);
        }

        // The cycles end with a redo, which is why the mode is compared with the redone one
        // afterwards.
        ExpectFrameCycles(after, 1, &ViewOp());
        EXPECT_EQ(ViewOp().m_mouseMode, c.redone);
        // Back to the first bytes for the next case.
        ASSERT_EQ(Undo().Undo(&ViewOp()), 1);
        Undo().Clear();
        // The counter stays raised after the undo. It has to be taken anew together with s0, whose
        // bytes include it, or the next case would compare against the wrong start.
        m_idsAtStart = doc->m_nextFrameId;
        s0 = Save();
    }
}

} // namespace
