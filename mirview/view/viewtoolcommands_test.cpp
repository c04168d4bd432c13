// The view's command ranges 5000-5499 and 7000-7130 through its command map: one state table
// through the update routing for a read-only and a writable document, the changing commands that
// a read-only document refuses (its saved streams stay identical), the Shift caret keys, the
// block-mode key, alignment over mixed paragraphs, scrolling in a cell, and the record commands
// with test-filled slots (numbering three boxes and one, a long base, the box around a selection).
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "app/services.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/ui/command.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/paraatt.h"
#include "undo/undo_testdoc.h"
#include "view/pagedraw.h"
#include "view/rangeservices.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"

namespace {

// Fixture with a document and a view in text mode, the caret in the body's second line. Tests
// drive the view through OnCommand and OnUpdateCommand, so the command map is covered along with
// the handlers.
class RangeCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is made, and the view is one.
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        // Taken after the services are installed, so that TearDown brings back the filled slots
        // and not empty ones.
        m_savedServices = RangeCommandServices();
        doc = viewtest::MakeDocument(2);
        ASSERT_TRUE(doc);
        ASSERT_NE(doc->m_undoManager, nullptr);
        view = std::make_unique<CZelView>(doc.get());
        view->resize(640, 480);
        view->OnInitialUpdate();
        // Mode 1 is text mode, the one 5002 shows as checked; several tests use it to notice that
        // a tool was taken up.
        view->GetZelOp()->m_mouseMode = 1;
        Caret().SetOwner(view->GetZelOp(), false);
        Caret().SetPosition(Line(1), 3, TCCaret::kText);
    }
    void TearDown() override
    {
        // The view was built on a plain pointer to the document, so it goes first.
        view.reset();
        doc.reset();
        // Tests fill slots with lambdas over their own locals: the start-up's come back.
        RangeCommandServices() = m_savedServices;
    }
    TCCaret& Caret() { return *doc->m_caret; }
    TCFrame* Body() { return doc->GetBodyPages()->GetAt(0)->GetFirstFrame(); }
    // Counts from 0, so Line(1) is the second line. Gives null when the body has fewer lines.
    TCLine* Line(int n)
    {
        TCLine* l = Body()->GetFirstLine();
        while (l && n-- > 0)
            l = Body()->GetLineList()->GetNext(l);
        return l;
    }
    // Returns the item after the view's update routing, so a test can read its enabled state and
    // check mark and whether either was set.
    fw::ui::CmdUI Update(int id)
    {
        fw::ui::CmdUI ui(id);
        view->OnUpdateCommand(ui);
        return ui;
    }
    // A text box with one empty paragraph on the first page, in the anchored list.
    TCFrame* AddBox(TRect rect)
    {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        box->m_rect = rect;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        auto* line = new TCLine;
        // The paragraph mark alone gives the line a character count of 1, which is what
        // MarkRecordField takes for an empty box.
        line->EnsureNodes()->InsertText(QStringLiteral("\n"), 0, 0);
        box->EnsureLineList()->AddTail(line);
        return box;
    }

    // A member rather than a constant: the numbering test's editor slot reads it at each call, and
    // the test changes it halfway.
    QString m_base = QStringLiteral("field");
    // The scoped guards are declared before the document and the view, so C++ destroys them later
    // than those two.
    viewtest::ScopedOptions m_options;
    ScopedDrawState m_drawState;
    ScopedViewServices m_viewServices;
    ScopedRangeCommandServices m_services;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
    TCRangeCommandServices m_savedServices;
};

// Enabled on a read-only and on a writable document, and the check (-1: not set).
struct StateRow {
    int id;
    bool readOnly;
    bool writable;
    // Meant for both document states alike; a row whose check differs between them cannot be
    // expressed here.
    int check;
};

TEST_F(RangeCommandTest, OneStateTableForBothRangesReadOnlyAndWritable)
{
    // The expected values follow from the fixture: text mode checks 5002, the first page turns
    // 5114 off and leaves 5115 on, the lack of a selection turns 5048, 5213 and 5214 off, and an
    // option byte of 0 checks 5135.
    const StateRow rows[] = {
        {5001, true, true, 0},      {5002, true, true, 1},       {5003, false, true, 0},    {5004, false, true, 0},
        {5007, true, true, 0},      {5015, false, true, 0},      {5016, false, true, 0},    {5047, false, true, 0},
        {5048, false, false, -1},   {5049, false, false, -1},    {5100, true, true, 0},     {5104, true, true, 0},
        {5107, true, true, 0},      {5108, false, true, 0},      {5110, false, true, 0},    {5112, true, true, 0},
        {5114, false, false, 0},    {5115, true, true, 0},       {5118, true, true, 0},     {5126, false, true, 1},
        {5127, false, true, 0},     {5131, false, true, 0},      {5133, false, true, 0},    {5134, false, true, 0},
        {5135, false, true, 1},     {5136, false, true, 0},      {5200, false, true, 0},    {5213, false, false, -1},
        {5214, false, false, -1},   {5215, true, true, 0},       {5232, false, false, 0},
        {7000, false, false, -1},   {7002, true, true, -1},      {7004, true, true, -1},    {7009, true, true, 0},
        {7010, false, false, -1},   {7013, true, true, -1},      {7050, false, false, -1},  {7100, false, true, -1},
        {7101, true, true, -1},     {7104, true, true, -1},      {7105, false, false, -1},  {7108, false, false, -1},
        {7120, false, true, -1},    {7121, false, true, -1},     {7122, false, true, -1},   {7123, false, true, -1},
        {7124, true, true, -1},     {7127, true, true, -1},      {7129, true, true, 0},     {7130, false, false, -1},
        {7131, false, false, -1},   {7999, false, false, -1},
    };
    for (const bool readOnly : {true, false}) {
        // Sets or clears the one flag and keeps the others, so both rounds run on the same
        // document.
        doc->m_flags = readOnly ? doc->m_flags | CZelDoc::kReadOnly : doc->m_flags & ~CZelDoc::kReadOnly;
        for (const StateRow& r : rows) {
            SCOPED_TRACE(testing::Message() << r.id << (readOnly ? " read-only" : " writable"));
            const fw::ui::CmdUI ui = Update(r.id);
            EXPECT_EQ(ui.IsEnabled(), readOnly ? r.readOnly : r.writable);
            // A row of -1 makes no claim about the check mark.
            if (r.check >= 0) {
                EXPECT_EQ(ui.GetCheck(), r.check);
            }
        }
    }
    // An id of the range outside the table is left as the framework has it.
    EXPECT_FALSE(Update(5499).EnableWasSet());
    // While a table formula is entered every item of the tool range is disabled.
    TCScopedEditFlag formula(EditState().quickFormula, true);
    // The table above found 5104 enabled in both kinds of document, so the formula flag must be
    // what disables it.
    EXPECT_FALSE(Update(5104).IsEnabled());
}

TEST_F(RangeCommandTest, AlignmentOverMixedParagraphsIsIndeterminateOnEveryButton)
{
    Caret().SetPosition(Line(2), 0, TCCaret::kText);
    // Gives one paragraph alignment 2, so that the selection from Line(1) to Line(2) spans two
    // different alignments.
    view->GetZelOp()->SetParagraphAlignment(2);
    Caret().SetSelection(Line(1), 2, Line(2), 4);
    ASSERT_EQ(Caret().m_mode, TCCaret::kBlock);
    for (int id = 5126; id <= 5131; ++id)
        EXPECT_EQ(Update(id).GetCheck(), 2) << id;
    Caret().SetPosition(Line(2), 0, TCCaret::kText);
    // Back in a single paragraph, alignment 2 belongs to 5126 + 2 = 5128, and the others are clear
    // again.
    EXPECT_EQ(Update(5128).GetCheck(), 1);
    EXPECT_EQ(Update(5126).GetCheck(), 0);
}

TEST_F(RangeCommandTest, ChangingCommandsLeaveAReadOnlyDocumentAsItWas)
{
    QTemporaryDir dir;
    doc->m_flags |= CZelDoc::kReadOnly;
    // Test-filled slots, so that the commands that need them would run if not refused; the
    // start-up's come back after the test.
    struct Restore {
        TCRangeCommandServices saved = RangeCommandServices();
        ~Restore() { RangeCommandServices() = saved; }
    } restore;
    // Counts calls over all the filled slots, so a single zero at the end proves that no refused
    // command reached its service.
    int called = 0;
    RangeCommandServices().flipSelection = [&](TCZelOp&, bool) { ++called; };
    RangeCommandServices().createRectangleShape = [&](TCZelOp&, TCPage&, const TRect&) -> TCFrame* {
        ++called;
        return nullptr;
    };
    // The comma expression counts the call and returns 1, the value for an accepted edit, so a
    // command that was not refused would go on to change the document.
    RangeCommandServices().editFrameRecInfo = [&](TCZelOp&, TCFrame&) { return ++called, 1; };
    RangeCommandServices().switchNoteKind = [&](TCZelOp&) { ++called; };
    // The reference for every round: the document is saved again after each command and the
    // streams must be equal.
    const undotest::Streams before = undotest::SaveStreams(*doc, dir.filePath("before.mrt"));
    const int changing[] = {5003, 5004, 5015, 5047, 5048, 5049, 5108, 5109, 5110, 5126, 5128, 5131, 5133, 5134, 5135,
                            5136, 5201, 5202, 5211, 5212, 5213, 5214, 5233, 7100, 7120, 7121, 7122, 7123, 7130};
    // Two rounds, with a plain caret and with a block over two lines, since a command may act on
    // one and not on the other.
    for (const bool block : {false, true}) {
        for (int id : changing) {
            SCOPED_TRACE(testing::Message() << id << (block ? " on a block" : ""));
            if (block)
                Caret().SetSelection(Line(1), 2, Line(2), 5);
            else
                Caret().SetPosition(Line(1), 3, TCCaret::kText);
            // A selected frame keeps the commands that need a selection from stopping early for
            // lack of one, which would hide a missing read-only test.
            doc->m_selection->AddTail(Body());
            view->OnCommand(id);
            // Emptied again so that the next command finds one selected frame and not a growing
            // list.
            doc->m_selection->DeleteAllNodes();
            // The drawing commands would leave another mouse mode behind, which the saved streams
            // need not show.
            EXPECT_EQ(view->GetZelOp()->m_mouseMode, 1) << "no tool is taken up";
            const undotest::Streams after = undotest::SaveStreams(*doc, dir.filePath("after.mrt"));
            EXPECT_TRUE(after == before) << undotest::Differences(before, after).toStdString();
        }
    }
    EXPECT_EQ(called, 0);
    // The resize switch is not part of the document, so the streams could not reveal that 5136 had
    // written it.
    EXPECT_EQ(m_options.Env().GetOptionU8(642), 0);
}

TEST_F(RangeCommandTest, ShiftCaretKeysExtendTheBlockAndSelectingWorksReadOnly)
{
    doc->m_flags |= CZelDoc::kReadOnly;
    TCLine* line = Line(1);
    Caret().SetPosition(line, 0, TCCaret::kText);
    for (int k = 1; k <= 3; ++k) {
        // 5105 is the step to the right. The anchor stays at 0 while the caret's end moves on by
        // one, and the block exists from the first step.
        ASSERT_TRUE(view->OnCommand(5105));
        EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
        EXPECT_EQ(Caret().m_anchorIndex, 0);
        EXPECT_EQ(Caret().m_index, k);
    }
    view->OnCommand(5101); // Shift+End: to the paragraph mark
    // The character count includes the paragraph mark, so the place before the mark is the count
    // less one.
    EXPECT_EQ(Caret().m_index, line->GetCharCount() - 1);
    view->OnCommand(5104);
    EXPECT_EQ(Caret().m_index, line->GetCharCount() - 2);
    view->OnCommand(5100); // Shift+Home: back to the anchor, the block ends
    // With both ends at index 0 nothing is selected, and the caret falls back from block mode to
    // text mode.
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    EXPECT_EQ(Caret().m_index, 0);
    view->OnCommand(5107); // Shift+Down: the next line's place below
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    EXPECT_EQ(Caret().m_line, Line(2));

    // Without a caret or a block (objects selected) the keys do nothing.
    Caret().ClearMode();
    // No table cell block exists here either, so the command finds nothing to move.
    view->OnCommand(5105);
    EXPECT_EQ(Caret().m_mode, TCCaret::kNone);
}

TEST_F(RangeCommandTest, BlockModeKeyMakesTheLineEndKeysExtendUntilACaretCommandEndsIt)
{
    TCLine* line = Line(1);
    Caret().SetPosition(line, 5, TCCaret::kText);
    ASSERT_TRUE(view->OnCommand(7127));
    // The flag is what the key leaves behind; the line-end commands that follow act on it, while
    // the caret's mode changes only once one of them runs.
    EXPECT_EQ(view->GetZelOp()->m_caretKeyFlag, 1);
    view->OnCommand(7113);
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    // The anchor is the place where the caret stood when the mode was turned on.
    EXPECT_EQ(Caret().m_anchorIndex, 5);
    view->OnCommand(7112);
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock) << "a step from the block's far end";
    // In text-block mode the key leaves the flag as it is.
    view->GetZelOp()->m_caretKeyFlag = 0;
    view->OnCommand(7127);
    EXPECT_EQ(view->GetZelOp()->m_caretKeyFlag, 0);
    // A caret command clears the flag; then line ends move the caret.
    Caret().SetPosition(line, 5, TCCaret::kText);
    view->OnCommand(7127);
    view->OnCommand(7114);
    // 7114 is the caret command here, and the 7113 after it moves without selecting, which proves
    // that the cleared flag is obeyed.
    EXPECT_EQ(view->GetZelOp()->m_caretKeyFlag, 0);
    view->OnCommand(7113);
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    // The mouse-mode cycle clears it too: text mode goes to the arrow tool's mode by Esc's way.
    view->GetZelOp()->m_caretKeyFlag = 1;
    // Starts from a drawing tool: the cycle leads from 6 to 0, and the second call from 0 to 1.
    view->GetZelOp()->m_mouseMode = 6;
    view->OnCommand(7004);
    EXPECT_EQ(view->GetZelOp()->m_caretKeyFlag, 0);
    EXPECT_EQ(view->GetZelOp()->m_mouseMode, 0);
    view->OnCommand(7004);
    EXPECT_EQ(view->GetZelOp()->m_mouseMode, 1);
}

TEST_F(RangeCommandTest, LineScrollsStopAtTheLimitsAndInACell)
{
    view->show();
    QScrollBar* bar = view->verticalScrollBar();
    // The limits mean nothing if the whole document fits the window, so the test stops here in
    // that case.
    ASSERT_GT(bar->maximum(), 0);
    view->OnCommand(7101); // at 0
    EXPECT_EQ(bar->value(), 0);
    view->OnCommand(7102);
    // Kept for the cell part below, where it serves as a position above the upper limit, so that a
    // scroll up would be noticed as well.
    const int step = bar->value();
    EXPECT_GT(step, 0);
    view->OnCommand(7101);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    // One more step down at the lower limit must leave the bar where it is.
    view->OnCommand(7102);
    EXPECT_EQ(bar->value(), bar->maximum());
    // With the caret in a table cell nothing scrolls.
    TCFrame cell;
    cell.m_type = TCFrame::kCellText;
    // The frame set below lives on the stack, so the caret must get its old frame back before the
    // test ends.
    TCFrame* was = Caret().m_frame;
    Caret().m_frame = &cell;
    bar->setValue(step);
    for (int id = 7101; id <= 7104; ++id)
        view->OnCommand(id);
    EXPECT_EQ(bar->value(), step);
    Caret().m_frame = was;
}

TEST_F(RangeCommandTest, NumberingThreeBoxesAppendsDigitsAndCountsOnOneBoxAppendsNone)
{
    // Three boxes one below the other on the same page; the order in which they are selected
    // decides their numbers.
    TCFrame* boxes[] = {AddBox({1000, 1000, 3000, 2000}), AddBox({1000, 3000, 3000, 4000}), AddBox({1000, 5000, 3000, 6000})};
    int edited = 0;
    // Stands in for the editor: it makes the record info when there is none, fills in name and
    // number and returns 1 for accepted.
    RangeCommandServices().editFrameRecInfo = [&](TCZelOp&, TCFrame& frame) {
        ++edited;
        if (!frame.GetRecordInfo())
            frame.SetRecordInfo(std::make_unique<TCFrameRecInfo>());
        auto* rec = static_cast<TCFrameRecInfo*>(frame.GetRecordInfo());
        // Written anew at each call, so the second run starts from "field" again and not from a
        // name that already has a digit.
        rec->SetName(m_base);
        rec->m_number = 40;
        return 1;
    };
    const auto name = [](TCFrame* f) { return static_cast<TCFrameRecInfo*>(f->GetRecordInfo())->GetName(); };
    const auto number = [](TCFrame* f) { return static_cast<TCFrameRecInfo*>(f->GetRecordInfo())->m_number; };
    // Without a text caret NumberRecordFields goes by the selection; with one in a record frame it
    // would edit that frame alone.
    Caret().ClearMode();
    view->GetZelOp()->m_mouseMode = 0;

    doc->m_selection->AddTail(boxes[0]);
    EXPECT_TRUE(Update(5213).IsEnabled());
    view->OnCommand(5213);
    EXPECT_EQ(name(boxes[0]), QStringLiteral("field")) << "one box: no digit";
    // Box 0 is selected already; adding it again would number it twice.
    for (TCFrame* b : boxes)
        if (b != boxes[0])
            doc->m_selection->AddTail(b);
    view->OnCommand(5213);
    EXPECT_EQ(name(boxes[0]), QStringLiteral("field1"));
    EXPECT_EQ(name(boxes[1]), QStringLiteral("field2"));
    EXPECT_EQ(name(boxes[2]), QStringLiteral("field3"));
    // The first box keeps the number it was given, and the others count on from it.
    EXPECT_EQ(number(boxes[0]), 40);
    EXPECT_EQ(number(boxes[1]), 41);
    EXPECT_EQ(number(boxes[2]), 42);
    // Two runs with one edit in each, although the second run had three boxes.
    EXPECT_EQ(edited, 2) << "the library edits the first box only";

    // A base of 19 units and 12 boxes: the digits cut the base, every name stays distinct and
    // within 20 units.
    m_base = QStringLiteral("abcdefghijklmnopqrs");
    // Nine more boxes bring the selection to twelve, enough to reach two-digit numbers.
    for (int i = 0; i < 9; ++i)
        doc->m_selection->AddTail(AddBox({4000, 1000 + 1000 * i, 5000, 1900 + 1000 * i}));
    view->OnCommand(5213);
    QSet<QString> names;
    for (TCFrame* f : doc->m_selection->GetFrames()) {
        EXPECT_LE(name(f).size(), 20);
        names.insert(name(f));
    }
    // A set drops duplicates, so twelve entries mean twelve different names.
    EXPECT_EQ(names.size(), 12);
    // One digit leaves room for all 19 letters; the two digits of 12 push out the last one,
    // leaving 18.
    EXPECT_TRUE(names.contains(QStringLiteral("abcdefghijklmnopqrs1")));
    EXPECT_TRUE(names.contains(QStringLiteral("abcdefghijklmnopqr12")));
    doc->m_selection->DeleteAllNodes();
}

TEST_F(RangeCommandTest, TheBoxAroundTheSelectionLocksMarksAndWrapsUnlessAFrameIsInTheText)
{
    TCFrame* a = AddBox({1000, 1000, 3000, 2000});
    TCFrame* b = AddBox({2000, 2500, 5000, 4000});
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    std::vector<std::pair<int, int>> recorded;
    TCFrame* made = nullptr;
    // Stands in for the library's shape: it adds the frame to the anchored list with z-order 0, so
    // the value checked below can only have come from BoxSelection.
    RangeCommandServices().createRectangleShape = [&](TCZelOp&, TCPage& on, const TRect& rect) {
        made = new TCFrame;
        made->m_type = TCFrame::kRectangle;
        made->m_id = doc->NewFrameId();
        made->m_rect = rect;
        doc->GetBodyAnchoredFrames()->AddFrame(made, 0);
        made->SetPage(&on, 0);
        return made;
    };
    // Runs the change itself, as RunRecorded expects of this slot, and notes the action only when
    // the change reports success.
    RangeCommandServices().recordFrameAction = [&](TCZelOp&, int action, int command, const std::function<bool()>& change) {
        if (change())
            recorded.emplace_back(action, command);
    };
    view->GetZelOp()->m_mouseMode = 0;
    Caret().ClearMode();
    doc->m_selection->AddTail(a);
    doc->m_selection->AddTail(b);
    EXPECT_TRUE(Update(5214).IsEnabled());

    // A frame in the text: nothing.
    b->m_flags |= 0x100;
    view->OnCommand(5214);
    EXPECT_EQ(made, nullptr);
    // Frame a is floating and comes first in the selection, so its clear flag shows that all
    // frames are examined before the first one is changed.
    EXPECT_FALSE(a->m_flags & TCFrame::kFlagLocked);
    b->m_flags &= ~0x100u;

    view->OnCommand(5214);
    ASSERT_NE(made, nullptr);
    // The two frames together span 1000 to 5000 across and 1000 to 4000 down; 40 is then added on
    // each side.
    EXPECT_EQ(made->m_rect, (TRect{960, 960, 5040, 4040})) << "grown by 40 twips";
    EXPECT_EQ(made->m_zOrder, -99999);
    // The mask 0x33 includes bit 0x10, so the comparison also proves that this bit was cleared.
    EXPECT_EQ(made->m_flags & 0x33, 0x23u) << "locked, behind, wrap side 2";
    EXPECT_EQ(GetFrameWrapSide(made), 2);
    EXPECT_TRUE(made->m_flags & 0x200000);
    for (TCFrame* f : {a, b}) {
        EXPECT_TRUE(f->m_flags & TCFrame::kFlagLocked);
        EXPECT_TRUE(f->m_flags & 0x200000);
    }
    EXPECT_EQ(made->m_margins, doc->m_defaultFrameMargins);
    ASSERT_NE(GetRunAroundArray(page), nullptr);
    EXPECT_GE(GetRunAroundArray(page)->FindByFrameId(uint32_t(made->m_id)), 0) << "in the page's wrap array";
    // One entry alone: the refused attempt before it recorded nothing.
    EXPECT_EQ(recorded, (std::vector<std::pair<int, int>>{{8534, 5214}}));
    doc->m_selection->DeleteAllNodes();
}

TEST_F(RangeCommandTest, ClipAppendsTabsInCellsAndCellBlocksGoThroughTheirSlots)
{
    std::vector<std::string> calls;
    TCRangeCommandServices& s = RangeCommandServices();
    // Captured by reference, so changing the variable changes the kind of clip that the commands
    // see.
    int kind = -1;
    s.internalClipKind = [&] { return kind; };
    // Logs the call and returns true through the comma operator, so the cut goes on to its
    // deleting step.
    s.appendSelectionToClip = [&](TCCaret&) { return calls.push_back("append"), true; };
    s.deleteInternalClip = [&] { calls.push_back("delete clip"); };
    s.deleteSelection = [&](CZelView&, int mode) { calls.push_back("delete selection " + std::to_string(mode)); };
    // Without a block nothing; a clip of another kind only appends nothing and deletes nothing.
    view->OnCommand(7124);
    Caret().SetSelection(Line(1), 2, Line(1), 6);
    // With kind 1 the clip is neither added to nor deleted.
    kind = 1;
    view->OnCommand(7124);
    view->OnCommand(7126);
    EXPECT_TRUE(calls.empty());
    kind = 2;
    view->OnCommand(7125);
    view->OnCommand(7124);
    view->OnCommand(7126);
    // 7125 appends, 7124 appends and then deletes the selection, and 7126 deletes the clip. The
    // order matters: the text must be in the clip before it is taken out of the document.
    EXPECT_EQ(calls, (std::vector<std::string>{"append", "append", "delete selection 0", "delete clip"}));
    // Read-only: the cut appends and deletes nothing of the text.
    calls.clear();
    doc->m_flags |= CZelDoc::kReadOnly;
    view->OnCommand(7124);
    EXPECT_EQ(calls, (std::vector<std::string>{"append"}));
    doc->m_flags &= ~CZelDoc::kReadOnly;

    // 5104 without a caret or block moves the table's cell block when there is one.
    Caret().ClearMode();
    // Puts the input slots back when the test ends; the lambda below refers to a local variable.
    TCScopedInputServices input;
    bool block = false;
    InputServices().hasCellBlock = [&](TCTableManager&) { return block; };
    std::vector<int> moved;
    s.blockMove = [&](TCTableManager&, int key) { moved.push_back(key); };
    // Extending is logged with a negative key so that one list can tell it from moving.
    s.blockExtend = [&](TCTableManager&, int key) { moved.push_back(-key); };
    // There is no cell block yet, so this call must leave no entry.
    view->OnCommand(5104);
    block = true;
    view->OnCommand(5104);
    view->OnCommand(5107);
    view->OnCommand(5237);
    // The second 5104 gives 0x25, 5107 gives 0x28, and 5237, the last of the extending ids, gives
    // -0x28.
    EXPECT_EQ(moved, (std::vector<int>{0x25, 0x28, -0x28}));
}

TEST_F(RangeCommandTest, EscInADrawingModeCyclesToTheArrowToolAndTheResizeSwitchIsByte642)
{
    // Esc in a drawing mode runs the view's own mouse-mode cycle.
    int appCommands = 0;
    // Counts just the requests for 7004; other commands that take this way do not disturb the
    // result.
    ViewServices().runAppCommand = [&](CZelView&, int id) { appCommands += id == 7004; };
    view->GetZelOp()->m_mouseMode = 7;
    view->OnCommand(32768);
    EXPECT_EQ(view->GetZelOp()->m_mouseMode, 0);
    // Zero shows that the change to mode 0 was made by the view and not passed on to the
    // application's slot.
    EXPECT_EQ(appCommands, 0);

    view->OnCommand(5136);
    // 5136 writes 5136 - 5135 = 1, and 5135 writes 0 again; the check mark follows the stored
    // byte.
    EXPECT_EQ(m_options.Env().GetOptionU8(642), 1);
    EXPECT_EQ(Update(5136).GetCheck(), 1);
    view->OnCommand(5135);
    EXPECT_EQ(m_options.Env().GetOptionU8(642), 0);
    EXPECT_EQ(Update(5135).GetCheck(), 1);

    // A special space in text-block mode types nothing and leaves the input attribute.
    Caret().SetSelection(Line(1), 2, Line(1), 6);
    const int count = Line(1)->GetCharCount();
    const uint16_t style = Caret().GetInputAttr().GetStyle();
    view->OnCommand(7121);
    // Neither a replaced selection nor an added character: the line keeps its length.
    EXPECT_EQ(Line(1)->GetCharCount(), count);
    EXPECT_EQ(Caret().GetInputAttr().GetStyle(), style);
}

} // namespace
