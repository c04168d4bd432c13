// The frame arrangement commands of the view (positions 4517, sizes 4518, grid 4520) through the
// command route, their dialogs answered by script, in a document window of the main frame.
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/satellite_testing.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "caret/selectionset.h"
#include "dialogs/framealigndialogs.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

// Builds a full application with one document window for each test and puts two selected
// rectangles on its first page: a of 1000 x 600 twips and b of 2000 x 1000, a being first in the
// selection.
class ViewAlign : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        env.SetDefaults();
        // The environment has to hold its defaults and be installed before the application and the
        // main frame are set up on it.
        SetAppEnv(&env);
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.SetMainFrame(frame.get());
        doc = app.GetDocTemplate()->OpenDocumentFile(QString(), true);
        ASSERT_NE(doc, nullptr);
        frame->AddDocumentWindow(doc);
        view = frame->GetActiveView();
        ASSERT_NE(view, nullptr);
        page = doc->GetBodyPages()->GetAt(0);
        a = Add({2000, 2000, 3000, 2600});
        b = Add({4000, 3000, 6000, 4000});
        view->SetArrowMode();
        Select({a, b});
    }
    void TearDown() override
    {
        // The commands leave the document changed; the mark is cleared first so that closing the
        // windows finds nothing to save.
        doc->SetModifiedMark(false);
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        // env is destroyed with the fixture, so the global pointer must go back to the earlier
        // environment or it would dangle.
        SetAppEnv(previousEnv);
    }
    TCFrame* Add(TRect r)
    {
        TCFrame* f = doc->NewFrame(TCFrame::kRectangle);
        std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(TCFrame::kRectangle);
        // The object's corners are relative to its frame, so they start at 0,0 and carry only the
        // size; SetFrameRect then gives the place on the page.
        obj->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        f->SetContent(std::move(obj));
        f->SetFrameRect(r, false);
        f->ResetCornersFromRect();
        doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        return f;
    }
    // Selection is recorded in two places, the engine's list and a flag on each frame, and both
    // are set here. The order given is the list order, which decides whose size the size dialog
    // offers.
    void Select(std::initializer_list<TCFrame*> frames)
    {
        TCSelectionSet* sel = view->GetZelOp()->GetSelection();
        sel->RemoveAll(false);
        for (TCFrame* f : frames) {
            sel->AddTail(f);
            f->m_flags |= TCFrame::kFlagSelected;
        }
    }
    int FrameCount(uint8_t type) const
    {
        int n = 0;
        for (TCFrame* f = doc->GetBodyAnchoredFrames()->GetFirst(); f; f = doc->GetBodyAnchoredFrames()->GetNext(f))
            n += f->m_type == type;
        return n;
    }

    // Declared ahead of app and frame, so it is destroyed after them and the temporary profile
    // lasts through their whole life.
    fw::TempProfile profile;
    ScopedEnglishStrings strings;
    TCAppEnv env;
    // Read while the fixture is constructed, before SetUp replaces the global environment.
    TCAppEnv* previousEnv = GetAppEnv();
    CZelApp app;
    std::unique_ptr<CMainFrame> frame;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    TCPage* page = nullptr;
    TCFrame* a = nullptr;
    TCFrame* b = nullptr;
};

TEST(FrameAlignDialogs, TheStartUpRegistersThemAndTheChoicesMakeTheCodes)
{
    InstallDocumentServices();
    const std::vector<int> registered = fw::ui::RegisteredDialogTemplates();
    for (int id : {TCFramePosDlg::kTemplateId, TCFrameSizeDlg::kTemplateId, TCGridDivideDlg::kTemplateId})
        EXPECT_NE(std::find(registered.begin(), registered.end(), id), registered.end()) << id;
    // Each choice from 1 up is one bit, vertical from bit 0 and horizontal from bit 8: horizontal
    // 4 gives 0x800 and vertical 3 gives 4, together 0x804. Choice 0 and values out of range add
    // no bit.
    EXPECT_EQ(FramePosCode(1, 0), 0x100u);
    EXPECT_EQ(FramePosCode(4, 3), 0x804u);
    EXPECT_EQ(FramePosCode(0, 2), 2u);
    EXPECT_EQ(FramePosCode(7, -1), 0u);
    for (int h = 0; h < 5; ++h)
        for (int v = 0; v < 5; ++v) {
            // Starting from -1, which is no valid choice, shows up a decoder that leaves an output
            // unset.
            int gotH = -1, gotV = -1;
            FramePosChoices(FramePosCode(h, v), gotH, gotV);
            EXPECT_EQ(std::make_pair(gotH, gotV), std::make_pair(h, v));
        }
}

TEST_F(ViewAlign, PositionsFromTheDialogAlignAndUndoAsOneStepCancelChangesNothing)
{
    fw::ui::ScopedDialogScript script;
    script.Answer<TCFramePosDlg>(TCFramePosDlg::kTemplateId, [](TCFramePosDlg&) { return fw::IDCANCEL; });
    view->OnCommand(4517);
    EXPECT_EQ(a->m_rect.left, 2000);
    EXPECT_EQ(b->m_rect.left, 4000);
    EXPECT_EQ(script.Shown(), std::vector<int>{TCFramePosDlg::kTemplateId});

    script.Answer<TCFramePosDlg>(TCFramePosDlg::kTemplateId, [](TCFramePosDlg& d) {
        EXPECT_EQ(d.m_code, 0u);
        d.m_code = 0x100 | 4; // left edges, bottom edges
        return fw::IDOK;
    });
    view->OnCommand(4517);
    EXPECT_EQ(a->m_rect.left, 2000);
    EXPECT_EQ(b->m_rect.left, 2000);
    // 4000 is b's bottom edge, so the frames meet at the lowest edge of the selection and not at
    // the first frame's.
    EXPECT_EQ(a->m_rect.bottom, 4000);
    EXPECT_EQ(b->m_rect.bottom, 4000);
    ASSERT_TRUE(doc->m_undoManager->CanUndo());
    // A single undo has to bring back both frames and both directions: b's left edge and a's
    // bottom edge are the ones that had moved.
    view->OnCommand(57643); // undo
    EXPECT_EQ(b->m_rect.left, 4000);
    EXPECT_EQ(a->m_rect.bottom, 2600);
}

TEST_F(ViewAlign, SizesOfferTheFirstFramesSizeAndGiveTheChosenOne)
{
    fw::ui::ScopedDialogScript script;
    script.Answer<TCFrameSizeDlg>(TCFrameSizeDlg::kTemplateId, [](TCFrameSizeDlg& d) {
        EXPECT_EQ(d.m_width, 1000);
        EXPECT_EQ(d.m_height, 600);
        EXPECT_TRUE(d.m_several);
        EXPECT_GT(d.m_maxWidth, 0);
        // The largest width is b's 2000, and it wins over the 1000 still standing in m_width.
        // Height mode 3 takes the number entered, 1500, which neither frame had.
        d.m_widthMode = 2; // the largest
        d.m_heightMode = 3;
        d.m_height = 1500;
        return fw::IDOK;
    });
    view->OnCommand(4518);
    EXPECT_EQ(a->m_rect.Width(), 2000);
    EXPECT_EQ(b->m_rect.Width(), 2000);
    EXPECT_EQ(a->m_rect.Height(), 1500);
    EXPECT_EQ(b->m_rect.Height(), 1500);
    EXPECT_TRUE(doc->m_undoManager->CanUndo());
}

TEST_F(ViewAlign, TheGridDialogStartsAtFiveByFiveAndSplitsTheRectangle)
{
    Select({b});
    fw::ui::ScopedDialogScript script;
    script.Answer<TCGridDivideDlg>(TCGridDivideDlg::kTemplateId, [](TCGridDivideDlg& d) {
        EXPECT_EQ(d.m_columns, 5);
        EXPECT_EQ(d.m_rows, 5);
        EXPECT_TRUE(d.m_textBoxes);
        d.m_columns = 3;
        d.m_rows = 2;
        return fw::IDOK;
    });
    const int lines = FrameCount(TCFrame::kLine), boxes = FrameCount(TCFrame::kTextBox);
    view->OnCommand(4520);
    // Three columns need two inner lines and two rows need one, so 3 lines; the cells give 3 x 2 =
    // 6 text boxes.
    EXPECT_EQ(FrameCount(TCFrame::kLine), lines + 3);
    EXPECT_EQ(FrameCount(TCFrame::kTextBox), boxes + 6);
    // The parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(b->m_rect, (TRect{4000, 3000, 6000, 4000})) << "the split rectangle stays";
}

} // namespace
