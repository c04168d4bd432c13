#include "undo/undoframeswap.h"

#include <functional>

#include <QElapsedTimer>
#include <QImage>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/frameorder.h"
#include "editing/inputservices.h"
#include "editing/shapecreate.h"
#include "editing/zelop.h"
#include "layout/framecopies.h"
#include "editing/framemove.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/framerecinfo.h"
#include "pictures/imgobj.h"
#include "shapes/border.h"
#include "shapes/template.h"
#include "undo/undo_p.h"
#include "undo/undo_testdoc.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "undo/undoframeanchor.h"
#include "undo/undoframeedits.h"
#include "undo/undotablegeometry.h"
#include "undo/undoole.h"
#include "pictures/cntritem.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "view/pagedraw.h"
#include "view/rangeservices.h"
#include "view/zelview.h"

namespace {

using undotest::Streams;

class UndoFrameSwapTest : public undotest::UndoDocTest {
protected:
    void SetUp() override
    {
        UndoDocTest::SetUp();
        // A view: frames find their anchors in the text through it, and its commands push.
        m_view = std::make_unique<CZelView>(doc.get());
        m_view->resize(640, 480);
        m_view->OnInitialUpdate();
        m_page = GetBodyPage(doc.get(), 1);
        m_box = FindDocumentFrame(doc.get(), m_boxId);
        ASSERT_NE(m_box, nullptr);
        // The box's own text laid out, as a box made in the view has it.
        ReflowFrame(doc.get(), m_box);
    }
    void TearDown() override
    {
        m_view.reset();
        UndoDocTest::TearDown();
    }
    TCFrame* AddShape(int type, const TRect& r)
    {
        TCFrame* shape = doc->NewFrame(type);
        std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(type);
        if (type == TCFrame::kLine)
            obj->SetAsLine({0, 0}, {r.Width(), r.Height()});
        else
            obj->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        shape->SetContent(std::move(obj));
        shape->SetFrameRect(r, false);
        shape->ResetCornersFromRect();
        doc->GetBodyAnchoredFrames()->AddFrame(shape, TCFrame::kNoZOrder);
        shape->SetPage(m_page, 0);
        shape->InsertAnchorAtCaret(0);
        return shape;
    }
    void Select(std::initializer_list<TCFrame*> frames)
    {
        Op()->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            Op()->GetSelection()->AddTail(f);
    }
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        TCFrameList* list = doc->GetBodyAnchoredFrames();
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            ids.push_back(f->m_id);
        return ids;
    }
    // The state before, laid out and saved, with an empty history.
    void Start()
    {
        Relayout(Paragraph(0), Paragraph(10));
        // As the frame commands leave it: the page's text laid out around its frames.
        RebuildRunAroundArray(m_page);
        ReflowPageText(doc.get(), m_page);
        Undo().Clear();
        s0 = Save();
        m_idsAtStart = doc->m_nextFrameId;
    }
    // Three undo/redo cycles of the top step, byte for byte; the frame counter aside (an undone
    // step keeps the ids of the frames it made for its redo).
    void ExpectCyclesKeepingIds(const Streams& after)
    {
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_EQ(Undo().Undo(Op()), 1);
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

    ScopedDrawState m_drawState;
    std::unique_ptr<CZelView> m_view;
    TCPage* m_page = nullptr;
    TCFrame* m_box = nullptr;
    int32_t m_idsAtStart = 0;
};

constexpr uint32_t kCoverMark = 0x200000;

// Each record, made through its command where one exists (else its creator and the operation),
// is one step whose undo gives the saved streams of the state before and whose redo those of the
// state after, over three cycles; the checks of each case hold after its first undo.
TEST_F(UndoFrameSwapTest, EachRecordUndoesAndRedoesByteForByte)
{
    ASSERT_TRUE(RangeCommandServices().recordFrameAction) << "installed by the document services";
    struct Case {
        const char* name;
        uint32_t action;
        std::function<void()> change;
        std::function<void()> afterUndo;
    };
    TCFrame* rect = nullptr;
    TCFrame* line = nullptr;
    TCFrame* ellipse = nullptr;
    const auto locked = [](TCFrame* f) { return (f->m_flags & TCFrame::kFlagLocked) != 0; };
    const Case cases[] = {
        {"horizontal flip through command 5049", undo::kFlipFrames,
            [&] {
                Select({line, rect});
                // The first mirror of a shape also settles its frame from its corners.
                FlipSelected(*Op(), false);
                FlipSelected(*Op(), false);
                Start();
                ASSERT_TRUE(m_view->OnCommand(undo::kFlipHorizontally));
            },
            [] {}},
        {"lock of two frames, the second locked already", undo::kLockFrame,
            [&] {
                line->m_flags |= TCFrame::kFlagLocked;
                Start();
                Select({rect, line});
                std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreateLockRecord(Op()->GetSelection()));
                for (TCFrame* f : {rect, line})
                    f->m_flags |= TCFrame::kFlagLocked;
                ASSERT_EQ(Undo().PushAction(undo::kLockFrame, r), 1);
            },
            [&] {
                EXPECT_FALSE(locked(rect));
                EXPECT_TRUE(locked(line));
            }},
        {"record information edited", undo::kRecordInfo,
            [&] {
                Select({m_box});
                std::unique_ptr<TCUndoRecord> r(TCUndoManager::CreateRecordInfoRecord(m_box));
                auto info = std::make_unique<TCFrameRecInfo>();
                info->m_number = 7;
                m_box->SetRecordInfo(std::move(info));
                m_box->m_flags |= 0x1000;
                ASSERT_EQ(Undo().PushAction(undo::kRecordInfo, r), 1);
            },
            [&] { EXPECT_EQ(m_box->GetRecordInfo(), nullptr); }},
        {"cover frame through command 5214", undo::kCoverFrame,
            [&] {
                // In the bottom margin, where the cover's wrap side pushes no text on.
                rect->SetFrameRect({1000, 15900, 1800, 16200}, true);
                ellipse->SetFrameRect({2200, 15900, 3000, 16200}, true);
                rect->m_flags |= TCFrame::kFlagLocked;
                Start();
                Select({rect, ellipse});
                ASSERT_TRUE(m_view->OnCommand(undo::kCoverSelection));
                EXPECT_TRUE(locked(ellipse));
                EXPECT_TRUE(ellipse->m_flags & kCoverMark);
            },
            [&] {
                EXPECT_TRUE(locked(rect));
                EXPECT_FALSE(locked(ellipse));
                EXPECT_FALSE(ellipse->m_flags & kCoverMark);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Undo().Clear();
        const int32_t firstId = doc->m_nextFrameId;
        rect = AddShape(TCFrame::kRectangle, {4000, 4000, 5500, 4900});
        line = AddShape(TCFrame::kLine, {1000, 5200, 2600, 6100});
        ellipse = AddShape(TCFrame::kEllipse, {6000, 5200, 7000, 6200});
        Start();
        c.change();
        if (HasFatalFailure())
            return;
        // One step: a page the change appended joins it.
        TCUndoNode* step = Undo().GetUndoTop();
        while (step && step->m_continuation)
            step = step->m_next;
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->m_next, nullptr);
        EXPECT_EQ(step->m_action, c.action);
        const Streams s1 = Save();
        ASSERT_NE(s1, s0);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        c.afterUndo();
        ASSERT_EQ(Undo().Redo(Op()), 1);
        ExpectCyclesKeepingIds(s1);
        // The case's frames go, with the history.
        for (int32_t id = firstId; id < doc->m_nextFrameId; ++id)
            if (TCFrame* f = FindDocumentFrame(doc.get(), id)) {
                Select({f});
                InputServices().deleteSelectedFrames(*Op(), 0);
            }
    }
}

// A flip replayed after one of its frames went flips the others; a lock replay without a
// selection set changes nothing; the single-frame replays fail once their frame is gone.
TEST_F(UndoFrameSwapTest, ReplaysSkipOrFailOnFramesThatWent)
{
    TCFrame* a = AddShape(TCFrame::kLine, {1000, 5200, 2600, 6100});
    TCFrame* b = AddShape(TCFrame::kLine, {3000, 5200, 4600, 6100});
    Start();
    Select({a, b});
    std::unique_ptr<TCUndoRecord> flip(TCUndoManager::CreateFlipRecord(Op()->GetSelection(), 0, 1));
    TPoint before[4], after[4];
    a->GetCorners(before);
    Select({b});
    InputServices().deleteSelectedFrames(*Op(), 0);
    EXPECT_EQ(Undo().ReplayFlip(Op(), flip.get()), 1);
    a->GetCorners(after);
    EXPECT_FALSE(before[0] == after[0] && before[1] == after[1]);
    EXPECT_EQ(Undo().ReplayFlip(Op(), flip.get()), 1);
    a->GetCorners(after);
    EXPECT_TRUE(before[0] == after[0] && before[1] == after[1]);

    Select({a});
    std::unique_ptr<TCUndoRecord> info(TCUndoManager::CreateRecordInfoRecord(a));
    std::unique_ptr<TCUndoRecord> lock(TCUndoManager::CreateLockRecord(Op()->GetSelection()));
    ASSERT_NE(lock, nullptr);
    InputServices().deleteSelectedFrames(*Op(), 0);
    EXPECT_EQ(Undo().ReplayRecordInfo(Op(), info.get()), 0);
    EXPECT_EQ(Undo().ReplayLockFrame(nullptr, lock.get()), 0);
    EXPECT_EQ(TCUndoManager::CreateFlipRecord(Op()->GetSelection(), 1, 0), nullptr);
}

// Resolution settings of all pictures: one group of the single picture's record and the
// document's; one undo gives back the defaults and each picture's own settings, redo the new.
TEST_F(UndoFrameSwapTest, ResolutionOfAllPicturesUndoesAsOneStep)
{
    std::vector<TCImgObj*> pictures;
    for (int i = 0; i < 2; ++i) {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(qRgb(60 * (i + 1), 0, 0));
        const QString path = m_dir.filePath(QStringLiteral("r%1.bmp").arg(i));
        ASSERT_TRUE(image.save(path, "BMP"));
        pictures.push_back(Op()->InsertPictureFromFile(path, nullptr, false));
        ASSERT_NE(pictures.back(), nullptr);
    }
    pictures[1]->m_saveResampleMode = 3;
    Undo().Clear();
    const int32_t defaults[2] = {doc->m_pictureDefaults[0], doc->m_pictureDefaults[1]};

    std::unique_ptr<TCUndoRecord> one(TCUndoManager::CreatePictureResolutionRecord(pictures[0]));
    std::unique_ptr<TCUndoRecord> all(TCUndoManager::CreateDocumentResolutionRecord(doc.get()));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(TCUndoManager::CreatePictureResolutionRecord(m_box), nullptr);
    doc->m_pictureDefaults[0] = 5;
    doc->m_pictureDefaults[1] = 1;
    for (TCImgObj* p : pictures) {
        p->m_saveResampleMode = 5;
        p->m_cropOnSave = 1;
    }
    Undo().SetGroupMode(1, undo::kPictureResolution);
    ASSERT_EQ(Undo().PushAction(undo::kPictureResolution, one), 1);
    ASSERT_EQ(Undo().PushAction(undo::kDocumentResolution, all), 1);
    Undo().SetGroupMode(0, 0);

    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_FALSE(Undo().CanUndo());
        EXPECT_EQ(doc->m_pictureDefaults[0], defaults[0]);
        EXPECT_EQ(doc->m_pictureDefaults[1], defaults[1]);
        EXPECT_EQ(pictures[0]->m_saveResampleMode, defaults[0]);
        EXPECT_EQ(pictures[1]->m_saveResampleMode, 3);
        EXPECT_EQ(pictures[1]->m_cropOnSave, defaults[1]);
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(doc->m_pictureDefaults[0], 5);
        for (TCImgObj* p : pictures) {
            EXPECT_EQ(p->m_saveResampleMode, 5);
            EXPECT_EQ(p->m_cropOnSave, 1);
        }
    }
}

// Drawing objects that stood next to each other in the list, replaced by one new frame: undo
// takes the new frame out and puts both back after their own predecessors, selected (the later
// one after the earlier, which a walk from the last entry would leave in the record); redo swaps
// again. Byte for byte over three cycles.
TEST_F(UndoFrameSwapTest, ReplacedNeighboursComeBackInTheirOrder)
{
    AddShape(TCFrame::kRectangle, {4000, 4000, 5500, 4900});
    TCFrame* line = AddShape(TCFrame::kLine, {1000, 5200, 2600, 6100});
    TCFrame* ellipse = AddShape(TCFrame::kEllipse, {6000, 5200, 7000, 6200});
    Start();
    const std::vector<int32_t> order = Order();
    Select({line, ellipse});
    TCFrame* made = AddShape(TCFrame::kPolygon, {3000, 5000, 4500, 6000});
    const int32_t madeId = made->m_id;
    std::unique_ptr<TCUndoRecord> r(Undo().CreateReplaceFramesRecord(Op()->GetSelection(), m_page, made));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(FindDocumentFrame(doc.get(), line->m_id), nullptr);
    EXPECT_EQ(FindDocumentFrame(doc.get(), ellipse->m_id), nullptr);
    Op()->GetSelection()->RemoveAll(false);
    RebuildRunAroundArray(m_page);
    ReflowPageText(doc.get(), m_page);
    ASSERT_EQ(Undo().PushAction(undo::kReplaceFrames, r), 1);
    const Streams s1 = Save();

    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Order(), order);
    EXPECT_EQ(FindDocumentFrame(doc.get(), madeId), nullptr);
    EXPECT_TRUE(Op()->GetSelection()->FindNode(line) && Op()->GetSelection()->FindNode(ellipse));
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_NE(FindDocumentFrame(doc.get(), madeId), nullptr);
    ExpectCyclesKeepingIds(s1);

    EXPECT_EQ(Undo().CreateReplaceFramesRecord(Op()->GetSelection(), m_page, nullptr), nullptr);
}

} // namespace

namespace {

class UndoFrameAnchorsTest : public UndoFrameSwapTest {
protected:
    // The fixture's box shaped as a border, with a connector whose end is attached to its
    // right-middle site (side 2).
    void ShapeTheBox()
    {
        auto shape = std::make_unique<TCBorder>();
        shape->CreateShape({0, 0, m_box->m_rect.Width(), m_box->m_rect.Height()}, 200);
        m_box->SetGrapAtt(std::move(shape));
        m_connector = AddShape(TCFrame::kConnector, {9000, 1000, 10000, 1500});
        auto linker = std::make_unique<TCLinker>();
        linker->RouteElbows(0, 0, 1000, 500, false);
        m_connector->SetContent(std::move(linker));
        ASSERT_TRUE(Linker()->AttachEnd(*m_box, 2, *m_connector, 1));
    }
    TCLinker* Linker() const { return dynamic_cast<TCLinker*>(m_connector->GetContent()); }
    TCFrame* Box() const { return FindDocumentFrame(doc.get(), m_boxId); }

    TCFrame* m_connector = nullptr;
};

// The whole frame is kept: undo puts the copy taken before the change in the document (list
// place, anchor, rectangle, wrap), redo the changed frame again, byte for byte over three
// cycles, the two frame objects alternating between document and record. With the connector
// flag the attached end is kept, and an end the change let go comes back with undo.
TEST_F(UndoFrameAnchorsTest, AnchoringChangeSwapsWholeFramesAndConnectorEnds)
{
    ShapeTheBox();
    Start();
    TCFrame* original = m_box;
    Select({m_box});
    auto* record = dynamic_cast<TCUndoFrameAnchorsRecord*>(Undo().RecordFrameAnchors(Op(), Op()->GetSelection(), 1));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, undo::kFrameAnchors);
    ASSERT_EQ(record->m_connectorEnds.size(), 1u);
    EXPECT_EQ(record->m_connectorEnds[0].connectorId, m_connector->m_id);
    EXPECT_EQ(record->m_connectorEnds[0].end, 1);
    EXPECT_EQ(record->m_connectorEnds[0].value, 2);
    const TRect before = m_box->m_rect;
    m_box->SetAnchor(Paragraph(6), 1);
    m_box->SetFrameRect({before.left + 600, before.top + 900, before.right + 600, before.bottom + 900}, true);
    m_box->m_flags ^= 0x30; // wrap
    Relayout(Paragraph(0), Paragraph(10));
    ReflowPageText(doc.get(), m_page);
    const Streams s1 = Save();
    ASSERT_NE(s1, s0);

    ASSERT_EQ(Undo().Undo(Op()), 1);
    TCFrame* kept = Box();
    EXPECT_NE(kept, original);
    EXPECT_TRUE(kept->m_rect == before);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(Box(), original);
    ExpectCyclesKeepingIds(s1);

    // The change let the end go; undo attaches it to the frame put back.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    Select({Box()});
    ASSERT_NE(Undo().RecordFrameAnchors(Op(), Op()->GetSelection(), 1), nullptr);
    Linker()->m_endFrameId = 0;
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Linker()->m_endFrameId, m_boxId);
    EXPECT_EQ(Linker()->m_endSide, 2);
}

// A floating frame made one anchored in the text: undo gives it back floating at its recorded
// anchor, redo anchored in the text with the caret on its anchor; a frame gone since is
// skipped and the replay still succeeds.
TEST_F(UndoFrameAnchorsTest, AModeChangeComesBackAtTheRecordedAnchor)
{
    Start();
    TCLine* floatingLine = m_box->m_anchorLine;
    const int floatingIndex = m_box->m_anchorIndex;
    ASSERT_NE(floatingLine, nullptr);
    Select({m_box});
    ASSERT_NE(Undo().RecordFrameAnchors(Op(), Op()->GetSelection(), 0), nullptr);
    m_box->RemoveAnchor();
    m_box->m_flags |= 0x100;
    ASSERT_EQ(m_box->SetAnchor(Paragraph(8), 2), 1);
    Relayout(Paragraph(0), Paragraph(10));
    const Streams s1 = Save();

    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_TRUE(Box()->IsFloating());
    EXPECT_EQ(Box()->m_anchorLine, floatingLine);
    EXPECT_EQ(Box()->m_anchorIndex, floatingIndex);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_FALSE(Box()->IsFloating());
    EXPECT_EQ(Box()->m_anchorLine, Paragraph(8));
    EXPECT_EQ(Op()->GetCaret()->m_line, Box()->m_anchorLine);
    EXPECT_EQ(Op()->GetCaret()->m_index, Box()->m_anchorIndex);
    ExpectCyclesKeepingIds(s1);

    Select({Box()});
    InputServices().deleteSelectedFrames(*Op(), 0);
    Select({});
    ASSERT_EQ(Undo().GetUndoCount(), 0);
}

} // namespace

namespace {

// The embedded items a record lets go: every OLE frame of a list, group members included, is
// found; discarding takes each item off the manager's kept items and out of its frame.
TEST_F(UndoFrameSwapTest, KeptOleItemsAreCollectedThroughGroupsAndDiscarded)
{
    auto ole = [&] {
        auto* f = new TCFrame;
        f->m_type = TCFrame::kOleItem;
        f->m_id = doc->NewFrameId();
        f->SetContent(std::make_unique<CZelCntrItem>());
        f->SetPage(m_page, 0);
        return f;
    };
    TCFrameList kept;
    TCFrame* loose = ole();
    kept.AddFrame(loose, TCFrame::kNoZOrder);
    auto* group = new TCFrame;
    group->m_type = TCFrame::kGroup;
    group->m_id = doc->NewFrameId();
    group->SetPage(m_page, 0);
    TCFrame* member = ole();
    group->SetContent(std::make_unique<TCFrameList>());
    group->GetGroupList()->AddFrame(member, TCFrame::kNoZOrder);
    kept.AddFrame(group, TCFrame::kNoZOrder);
    TCFrame* plain = AddShape(TCFrame::kRectangle, {4000, 4000, 5000, 5000});
    std::vector<TCFrame*> found;
    CollectOleFrames(found, &kept);
    EXPECT_EQ(found, (std::vector<TCFrame*>{loose, member}));
    for (TCFrame* f : found)
        Undo().AddKeptOleItem(f);
    ASSERT_EQ(Undo().GetKeptOleItems()->size(), 2u);
    found.push_back(plain);
    DiscardOleFrames(found);
    EXPECT_TRUE(Undo().GetKeptOleItems()->empty());
    EXPECT_EQ(loose->PeekContent(), nullptr);
    EXPECT_EQ(member->PeekContent(), nullptr);
    EXPECT_NE(plain->PeekContent(), nullptr);
    while (TCFrame* f = kept.GetFirst())
        kept.DeleteFrame(f);
}

} // namespace

namespace {

// A benchmark (MIR_BENCH=1): 500 drawing objects deleted with undo, the deletion undone and redone.
TEST_F(UndoFrameSwapTest, BenchDeleteAndUndoFiveHundredFrames)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    std::vector<int32_t> ids;
    Op()->GetSelection()->RemoveAll(false);
    for (int i = 0; i < 500; ++i) {
        const int32_t x = 500 + (i % 25) * 400, y = 1000 + (i / 25) * 700;
        TCFrame* f = AddShape(i % 2 ? TCFrame::kRectangle : TCFrame::kEllipse, {x, y, x + 300, y + 500});
        ids.push_back(f->m_id);
        Op()->GetSelection()->AddTail(f);
    }
    Undo().Clear();
    QElapsedTimer timer;
    timer.start();
    InputServices().deleteSelectedFrames(*Op(), 1);
    const qint64 deleted = timer.nsecsElapsed();
    ASSERT_EQ(FindDocumentFrame(doc.get(), ids.back()), nullptr);
    timer.restart();
    ASSERT_EQ(Undo().Undo(Op()), 1);
    const qint64 undone = timer.nsecsElapsed();
    ASSERT_NE(FindDocumentFrame(doc.get(), ids.back()), nullptr);
    timer.restart();
    ASSERT_EQ(Undo().Redo(Op()), 1);
    const qint64 redone = timer.nsecsElapsed();
    ASSERT_EQ(FindDocumentFrame(doc.get(), ids.front()), nullptr);
    printf("500 frames: delete %.1f ms, undo %.1f ms, redo %.1f ms\n", deleted / 1e6, undone / 1e6, redone / 1e6);
}

// A benchmark (MIR_BENCH=1): 500 drawing objects moved from the first page to the second as one
// step, the move undone and redone.
TEST_F(UndoFrameSwapTest, BenchMoveFiveHundredFramesAcrossPagesUndoAndRedo)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    TCPage* first = GetBodyPage(doc.get(), 1);
    TCPage* second = GetBodyPage(doc.get(), 2);
    ASSERT_TRUE(first && second);
    std::vector<int32_t> ids;
    Op()->GetSelection()->RemoveAll(false);
    for (int i = 0; i < 500; ++i) {
        const int32_t x = 500 + (i % 25) * 400, y = 1000 + (i / 25) * 700;
        TCFrame* f = AddShape(i % 2 ? TCFrame::kRectangle : TCFrame::kEllipse, {x, y, x + 300, y + 500});
        ids.push_back(f->m_id);
        Op()->GetSelection()->AddTail(f);
    }
    Undo().Clear();
    const auto pageOf = [&](int32_t id) {
        TCFrame* f = FindDocumentFrame(doc.get(), id);
        return f && f->GetPage() ? f->GetPage()->m_pageNumber : 0;
    };
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TCUndoRecord> record(
        TCUndoManager::CreateMoveFramesRecord(doc.get(), Op()->GetSelection(), first, second, 120, 90));
    MoveSelectedFramesBy(*Op(), second, Op()->GetSelection(), 120, 90);
    ReflowPageText(doc.get(), first);
    ASSERT_EQ(Undo().PushAction(undo::kMoveFrames, record), 1);
    const qint64 moved = timer.nsecsElapsed();
    ASSERT_EQ(pageOf(ids.back()), 2);
    timer.restart();
    ASSERT_EQ(Undo().Undo(Op()), 1);
    const qint64 undone = timer.nsecsElapsed();
    ASSERT_EQ(pageOf(ids.back()), 1);
    timer.restart();
    ASSERT_EQ(Undo().Redo(Op()), 1);
    const qint64 redone = timer.nsecsElapsed();
    ASSERT_EQ(pageOf(ids.front()), 2);
    printf("500 frames across pages: move %.1f ms, undo %.1f ms, redo %.1f ms\n", moved / 1e6, undone / 1e6,
        redone / 1e6);
}

} // namespace

namespace {

// A table resized (8294) keeps a snapshot of its cells: undo puts every cell back where it was,
// though the change moved them unevenly (scaling the cells to the old rectangle could not), redo
// gives the changed cells again; each piece's frame is the union of its cells.
TEST_F(UndoFrameSwapTest, ATableResizeRecordPutsEachCellBack)
{
    ASSERT_TRUE(UndoServices().captureTableGeometry && UndoServices().restoreTableGeometry)
        << "installed by the document services";
    ASSERT_NE(doc->GetTableManager(), nullptr);
    std::unique_ptr<TCFrame> made = tabletest::MakeTableFrame(*doc, m_page, 2, 2, 2000, 8000, 1500, 600);
    TCFrame* table = made.get();
    doc->GetBodyAnchoredFrames()->AddFrame(made.release(), TCFrame::kNoZOrder);
    auto cellRects = [&] {
        std::vector<TRect> out;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                out.push_back(tabletest::CellAt(TableOfFrame(table), r, c)->GetFrame()->m_rect);
        return out;
    };
    const std::vector<TRect> before = cellRects();
    const TRect tableBefore = table->m_rect;
    Select({table});
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateResizeFramesRecord(doc.get(), Op()->GetSelection()));
    auto* resize = dynamic_cast<TCUndoResizeFramesRecord*>(record.get());
    ASSERT_NE(resize, nullptr);
    ASSERT_NE(resize->m_entries.front()->m_tableGeometry, nullptr);
    // The first column widened, the second row moved down and grown.
    for (int r = 0; r < 2; ++r) {
        TCFrame* left = tabletest::CellAt(TableOfFrame(table), r, 0)->GetFrame();
        TCFrame* right = tabletest::CellAt(TableOfFrame(table), r, 1)->GetFrame();
        const int32_t down = r == 1 ? 300 : 0, grow = r == 1 ? 200 : 0;
        left->SetFrameRect({left->m_rect.left, left->m_rect.top + down, left->m_rect.right + 500,
                               left->m_rect.bottom + down + grow}, true);
        right->SetFrameRect({right->m_rect.left + 500, right->m_rect.top + down, right->m_rect.right + 500,
                                right->m_rect.bottom + down + grow}, true);
    }
    table->SetFrameRect({tableBefore.left, tableBefore.top, tableBefore.right + 500, tableBefore.bottom + 500}, true);
    const std::vector<TRect> changed = cellRects();
    ASSERT_EQ(Undo().PushAction(undo::kResizeFrames, record), 1);

    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(cellRects(), before);
        EXPECT_TRUE(table->m_rect == tableBefore);
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(cellRects(), changed);
    }
}

} // namespace
