// The availability of the view's commands, asked the way menus, tool bars and keys ask it: through
// the main frame's update route, over one table of view states.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/satellite_testing.h"
#include "app/recovery.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "editing/inputservices.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/ui/accel.h"
#include "framework/ui/command.h"
#include "model/frame.h"
#include "model/labelsheet.h"
#include "view/viewhosts.h"
#include "view/zelview.h"
#include "widgetry/cooltoolbar.h"

namespace {

// What a row sets up before the command is asked about.
enum class State {
    Writable,      // a new, writable document with the caret in text
    ReadOnly,
    Preview,
    MasterPages,
    Label,
    Web,
    ObjectsSelected, // caret mode 0, nothing selected
    QuickCalc,
    ObjectState12,
    // Scripted table states (the table manager's answers).
    TableCaretCell,
    TableBlockOfOne,
    TableBlockOfFour,
    TableNone,
    ProfileTools,  // the document-management program configured
};

struct Row {
    State state;
    int id;
    bool enabled;
    int check = -1; // -1: no check mark set
};

class ViewAvailability : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        env.SetDefaults();
        SetAppEnv(&env);
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.SetMainFrame(frame.get());
        doc = app.GetDocTemplate()->OpenDocumentFile(QString(), true);
        ASSERT_NE(doc, nullptr);
        frame->AddDocumentWindow(doc);
        view = frame->GetActiveView();
        ASSERT_NE(view, nullptr);
        // The caret in the body text of the first page.
        ASSERT_NE(doc->GetFirstBodyLine(), nullptr);
        doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0);
        doc->m_caret->m_mode = TCCaret::kText;
        ASSERT_NE(doc->m_caret->m_frame, nullptr);
        ASSERT_EQ(doc->m_caret->m_frame->m_type, TCFrame::kBodyText);
        savedFlags = doc->m_flags;
    }
    void TearDown() override
    {
        doc->SetModifiedMark(false);
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        SetAppEnv(previousEnv);
    }

    // Sets the state up for one question and takes it down again afterwards.
    fw::ui::CmdUI Ask(const Row& row)
    {
        ScopedViewServices services;
        TCTableCommandFacts facts;
        bool facts4 = false;
        switch (row.state) {
        case State::Writable: break;
        case State::ReadOnly: doc->m_flags |= CZelDoc::kReadOnly; break;
        case State::Preview: doc->m_inViewPreview = 1; break;
        case State::MasterPages: doc->m_flags |= CZelDoc::kMasterPageMode; break;
        case State::Label: doc->GetLabel()->m_kind = 1; break;
        case State::Web: doc->m_flags |= CZelDoc::kWebLayout; break;
        case State::ObjectsSelected: doc->m_caret->m_mode = TCCaret::kNone; break;
        case State::QuickCalc: EditState().quickFormula = true; break;
        case State::ObjectState12: view->GetZelOp()->m_objectState = 12; break;
        case State::TableCaretCell:
            facts.table = facts.caretCell = true;
            facts.caretTableInText = facts.currentTableInText = facts.firstTablePiece = facts.currentCell = true;
            facts.caretRowFillsTable = true;
            facts.headingRows = 1;
            facts.caretCellFirstRow = 2;
            facts.tableLocked = true;
            facts.cellLock = 0;
            facts4 = true;
            break;
        case State::TableBlockOfOne:
        case State::TableBlockOfFour:
            doc->m_caret->m_mode = TCCaret::kNone;
            facts.table = true;
            facts.blockKind = 1;
            facts.coverage = 1;
            facts.singleCell = row.state == State::TableBlockOfOne;
            facts.rectangular = true;
            facts.selectionKind = 4;
            facts.cellLock = 1;
            facts4 = true;
            break;
        case State::TableNone:
            facts4 = true;
            break;
        case State::ProfileTools:
            fw::WriteProfileInt(QStringLiteral("EDMS"), QStringLiteral("EDMSEnable"), 1);
            fw::WriteProfileString(QStringLiteral("EDMS"), QStringLiteral("AppPath"), QStringLiteral("/bin/true"));
            break;
        }
        if (facts4)
            ViewServices().tableCommandFacts = [facts](CZelView&, TCTableCommandFacts& out) {
                out = facts;
                return true;
            };
        fw::ui::CmdUI ui(row.id);
        frame->OnUpdateCommand(ui);
        doc->m_flags = savedFlags;
        doc->m_inViewPreview = 0;
        doc->GetLabel()->m_kind = 0;
        doc->m_caret->m_mode = TCCaret::kText;
        EditState().quickFormula = false;
        view->GetZelOp()->m_objectState = 0;
        return ui;
    }

    fw::TempProfile profile;
    // The bars load their buttons from the satellite: it is there before the frame is made.
    ScopedEnglishStrings strings;
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
    CZelApp app;
    std::unique_ptr<CMainFrame> frame;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    uint32_t savedFlags = 0;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
};

} // namespace

TEST_F(ViewAvailability, OneTableOfViewStatesThroughTheFramesUpdateRoute)
{
    using S = State;
    const Row rows[] = {
        // Save As is always there; Save never is, nor the other commands disabled in every state.
        {S::Writable, 57604, true}, {S::ReadOnly, 57604, true}, {S::Preview, 57604, true},
        {S::Writable, 57603, false}, {S::ReadOnly, 57603, false},
        {S::Writable, 4004, false}, {S::Writable, 4006, false}, {S::Writable, 4010, false}, {S::Writable, 4011, false},
        {S::Writable, 4012, false}, {S::Writable, 4100, false}, {S::Writable, 4600, false}, {S::Writable, 4740, false},
        {S::Writable, 5199, false}, {S::Writable, 57856, false}, {S::Writable, 4118, false},
        {S::Writable, 9965, true}, {S::Writable, 9995, true},
        // Open documents and the window commands.
        {S::Writable, 4001, true}, {S::ReadOnly, 4001, false}, {S::Preview, 4001, false}, {S::MasterPages, 4003, false},
        {S::Writable, 4800, true}, {S::Preview, 4800, false}, {S::Writable, 57651, true}, {S::Preview, 57653, false},
        // Mail merge, labels, merge printing.
        {S::Writable, 4624, true}, {S::Label, 4624, false}, {S::Web, 4624, false}, {S::ObjectsSelected, 4624, false},
        {S::Writable, 4626, false}, {S::Label, 4626, true}, {S::ReadOnly, 4626, false},
        {S::Writable, 4627, true}, {S::Preview, 4627, false},
        // Object insertion and page commands: 4102 stays in a read-only document, 4243 does not.
        {S::Writable, 4615, true}, {S::ReadOnly, 4617, false},
        {S::Writable, 4243, true}, {S::ReadOnly, 4243, false}, {S::Label, 4243, false},
        {S::ReadOnly, 4102, true}, {S::Label, 4102, false}, {S::Web, 4102, true},
        {S::Writable, 4234, true}, {S::Web, 4235, false}, {S::ObjectState12, 4246, false}, {S::Label, 4679, false},
        {S::Writable, 4340, true}, {S::TableCaretCell, 4341, false}, {S::TableNone, 4341, true},
        {S::Writable, 4625, true}, {S::Preview, 4625, false},
        {S::Writable, 4632, true}, {S::Preview, 4632, false},
        // Text-art nudges need a selection of text art.
        {S::Writable, 4694, false}, {S::ReadOnly, 4699, false},
        // The drawing-object property sheet: nothing selected.
        {S::Writable, 4523, false}, {S::ReadOnly, 4523, false},
        {S::Writable, 5050, true, 0}, {S::ObjectState12, 5050, true, 1}, {S::ObjectState12, 5051, true, 0},
        {S::ReadOnly, 5051, false},
        // The summary sheet and the document-management hand-over (by the profile).
        {S::Writable, 4009, true}, {S::Preview, 4009, false},
        {S::Writable, 4015, false}, {S::ProfileTools, 4015, true},
        {S::Writable, 4747, true}, {S::ReadOnly, 4751, true},
        // Table commands: no table manager answers (no table, no block) ...
        {S::Writable, 4400, true}, {S::Writable, 4401, false}, {S::Writable, 4426, true}, {S::Writable, 4427, true},
        {S::Writable, 4489, true}, {S::ObjectsSelected, 4489, false}, {S::Writable, 4498, false},
        {S::ReadOnly, 4400, false}, {S::QuickCalc, 4400, false}, {S::QuickCalc, 4489, false},
        // ... a caret in a cell ...
        {S::TableCaretCell, 4400, true}, {S::TableCaretCell, 4401, true}, {S::TableCaretCell, 4404, false},
        {S::TableCaretCell, 4414, true, 1}, {S::TableCaretCell, 4415, true, 0}, {S::TableCaretCell, 4416, true},
        {S::TableCaretCell, 4417, true}, {S::TableCaretCell, 4419, true, 1}, {S::TableCaretCell, 4426, false},
        {S::TableCaretCell, 4430, false}, {S::TableCaretCell, 4432, true}, {S::TableCaretCell, 4420, false},
        // ... and a cell block with no caret cell: insert table goes, a block of one cell makes
        // nothing equal and merges nothing.
        {S::TableBlockOfFour, 4400, false}, {S::TableBlockOfFour, 4404, true}, {S::TableBlockOfFour, 4408, true},
        {S::TableBlockOfFour, 4418, true}, {S::TableBlockOfFour, 4415, true, 1}, {S::TableBlockOfFour, 4430, true},
        {S::TableBlockOfFour, 4402, true}, {S::TableBlockOfFour, 4437, false},
        {S::TableBlockOfOne, 4404, false}, {S::TableBlockOfOne, 4405, false}, {S::TableBlockOfOne, 4406, false},
        {S::TableBlockOfOne, 4408, false}, {S::TableBlockOfOne, 4434, false}, {S::TableBlockOfOne, 4435, false},
        // The calculation rule: a caret in a cell frame, or a block.
        {S::TableBlockOfFour, 4431, true}, {S::TableCaretCell, 4429, false}, {S::Writable, 4431, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "command " << row.id << ", state " << int(row.state));
        const fw::ui::CmdUI ui = Ask(row);
        EXPECT_EQ(ui.IsEnabled(), row.enabled);
        if (row.check >= 0) {
            EXPECT_TRUE(ui.CheckWasSet());
            EXPECT_EQ(ui.GetCheck(), row.check);
        }
    }
}

TEST_F(ViewAvailability, ToolBarButtonsFollowTheUpdatesAndADisabledCommandsKeyDoesNothing)
{
    // The bars' buttons of commands that have nothing to do look disabled, as their menu items.
    // Bars that show are the ones kept up to date.
    frame->show();
    frame->UpdateToolbarButtons();
    int checked = 0;
    for (int i = 0; i < frame->ToolbarCount(); ++i)
        if (CCoolTBarWGX* bar = frame->ToolbarAt(i); bar && !bar->isHidden())
            // Undo and redo (57643, 57644) are pickers, which keep their own state.
            for (int id : {57603, 57604}) {
                QAction* a = bar->ActionOf(id);
                if (!a)
                    continue;
                fw::ui::CmdUI ui(id);
                frame->OnUpdateCommand(ui);
                EXPECT_EQ(a->isEnabled(), ui.IsEnabled()) << id;
                if (id == 57603) {
                    EXPECT_FALSE(a->isEnabled()) << id;
                }
                ++checked;
            }
    EXPECT_GT(checked, 0);

    // Save on a key: the document has a name and changes, yet the key saves nothing.
    const QString path = profile.Root() + QStringLiteral("/keyed.mrt");
    ASSERT_TRUE(doc->DoSave(path, true));
    doc->SetModifiedMark(true);
    // The filter has no meta-object of its own: qobject_cast would take any plain QObject child.
    fw::ui::AcceleratorFilter* keys = nullptr;
    for (QObject* child : frame->children())
        if (auto* filter = dynamic_cast<fw::ui::AcceleratorFilter*>(child))
            keys = filter;
    ASSERT_NE(keys, nullptr);
    const fw::ui::AccelTable previous = keys->Table();
    keys->SetTable(fw::ui::AccelTable({{uint8_t(fw::ui::FVIRTKEY | fw::ui::FCONTROL), 'S', 57603}}));
    frame->show();
    frame->activateWindow();
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget() == view || view->isAncestorOf(QApplication::focusWidget()));
    // Each save of the document records its "Save" state: counting those counts the saves.
    int saves = 0;
    const auto savedSlot = CZelDoc::GetServices().documentState;
    CZelDoc::GetServices().documentState = [&](const CZelDoc&, int kind, uint32_t value, const QString&) {
        saves += kind == 4 && value == 1;
    };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_EQ(saves, 0);
    // Sent by code, the command runs.
    EXPECT_TRUE(view->OnCommand(57603));
    EXPECT_EQ(saves, 1);
    CZelDoc::GetServices().documentState = savedSlot;
    keys->SetTable(previous);
}

TEST_F(ViewAvailability, TheSmallCommandsAndTheObjectSheetsRule)
{
    // 9965 flips the program-wide auto-save log switch.
    const bool logBefore = AutoSaveLogSwitch();
    SetAutoSaveLogSwitch(false);
    EXPECT_TRUE(view->OnCommand(9965));
    EXPECT_TRUE(AutoSaveLogSwitch());
    EXPECT_TRUE(view->OnCommand(9965));
    EXPECT_FALSE(AutoSaveLogSwitch());
    SetAutoSaveLogSwitch(logBefore);

    // 4522: the drawing tool used last, else the rectangle (6).
    const int16_t lastBefore = InputState().lastDrawMode;
    for (auto [last, mode] : {std::pair{0, 6}, std::pair{8, 8}}) {
        InputState().lastDrawMode = int16_t(last);
        EXPECT_TRUE(view->OnCommand(4522));
        EXPECT_EQ(view->GetZelOp()->m_mouseMode, mode) << last;
    }
    InputState().lastDrawMode = lastBefore;
    view->GetZelOp()->m_mouseMode = 0;

    // 4523: exactly one selected rectangle, rounded rectangle or ellipse whose drawing object is no
    // polygon.
    struct Case {
        int frameType;
        int objectOfType; // the frame type whose drawing object the frame holds
        int count;        // frames selected
        bool enabled;
    };
    const Case cases[] = {
        {TCFrame::kRectangle, TCFrame::kRectangle, 1, true}, {TCFrame::kRoundRect, TCFrame::kRoundRect, 1, true},
        {TCFrame::kEllipse, TCFrame::kEllipse, 1, true},     {TCFrame::kRectangle, TCFrame::kPolygon, 1, false},
        {TCFrame::kPolygon, TCFrame::kPolygon, 1, false},    {TCFrame::kLine, TCFrame::kLine, 1, false},
        {TCFrame::kRectangle, TCFrame::kRectangle, 2, false},
    };
    TCSelectionSet* selection = view->GetZelOp()->GetSelection();
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(selection->IsEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame type " << c.frameType << ", object of " << c.objectOfType << ", "
                                        << c.count << " selected");
        std::vector<std::unique_ptr<TCFrame>> frames;
        for (int i = 0; i < c.count; ++i) {
            frames.push_back(std::make_unique<TCFrame>());
            frames.back()->m_type = uint8_t(c.frameType);
            frames.back()->SetContent(CreateDrawObjectForFrameType(c.objectOfType));
            selection->AddTail(frames.back().get());
        }
        fw::ui::CmdUI ui(4523);
        frame->OnUpdateCommand(ui);
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
        EXPECT_EQ(view->GetZelOp()->CanRunObjectPropertiesDialog(), c.enabled);
        selection->RemoveAll(false);
    }
}
