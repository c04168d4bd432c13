/*
 * Drives print preview through real main frames and documents: commands go to the active view,
 * then the tests read the document's flags, the window list and the tool bars. A fixture gives the
 * tests an option set of their own and puts the earlier one back. After a command that opens or
 * closes the preview, the active view has to be fetched again, because the preview is a second
 * window with its own view. Documents are declared outside the frame's block, so the frame is
 * destroyed first.
 */
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/services.h"
#include "docfile/zeldoc.h"
#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "view/viewdoc_testing.h"
#include "satloader.h"
#include "widgetry/cooltoolbar.h"
#include "mir_testdirs.h"

namespace {

// Options of their own for each test; the services of a document installed.
class PrintPreview : public ::testing::Test {
protected:
    // The application object has to exist before a widget is built. The earlier environment is
    // remembered before m_env takes its place, so TearDown can hand it back and option changes
    // such as 606 stay inside one test.
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_env.SetDefaults();
        m_previous = GetAppEnv();
        SetAppEnv(&m_env);
    }
    void TearDown() override { SetAppEnv(m_previous); }

    TCAppEnv m_env;
    TCAppEnv* m_previous = nullptr;
};

} // namespace

// From web layout, 57609 opens a second window on the document in page layout with the preview
// tool bar alone; 4094 closes it and gives back web layout, zoom 100 and the other bars.
TEST_F(PrintPreview, OpensASecondWindowAndLeavesBackToWebLayout)
{
    auto doc = viewtest::MakeDocument(3);
    ASSERT_TRUE(doc);
    doc->SetTitle(QStringLiteral("preview.mrt"));
    {
        CMainFrame frame;
        auto* standard = frame.addToolBar(QStringLiteral("standard"));
        frame.show();
        frame.AddDocumentWindow(doc.get());
        CZelView* view = frame.GetActiveView();
        ASSERT_TRUE(view);
        // Command 4742 toggles web layout. Entering the preview from this state makes it remember
        // that web layout was left, which is what the checks after closing depend on.
        view->OnCommand(4742);
        ASSERT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
        ASSERT_TRUE(standard->isVisible());

        view->OnCommand(57609);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 2);
        EXPECT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
        EXPECT_TRUE(doc->m_inViewPreview);
        QMdiSubWindow* active = frame.MdiArea()->activeSubWindow();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->windowTitle(), QStringLiteral("preview.mrt-") + fw::LoadResourceString(22097));
        EXPECT_TRUE(active->isMaximized());
        EXPECT_FALSE(standard->isVisible());
        // The frame's bar 2420 when its bar set has one, else the bar the preview made.
        QToolBar* previewBar = frame.findChild<QToolBar*>(QStringLiteral("Toolbar2420"));
        // Both names are tried because the preview accepts either as its bar: "Toolbar2420" from a
        // bar set, or "2420" for one it makes itself.
        if (!previewBar)
            previewBar = frame.findChild<QToolBar*>(QStringLiteral("2420"));
        ASSERT_TRUE(previewBar);
        EXPECT_TRUE(previewBar->isVisible());

        CZelView* previewView = frame.GetActiveView();
        ASSERT_TRUE(previewView);
        // 4094 runs the same handler as 57609. The handler leaves instead of entering because
        // m_inViewPreview is already set on the document.
        previewView->OnCommand(4094);
        // Events posted by the close get their turn here, before the window count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
        EXPECT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_TRUE(standard->isVisible());
        EXPECT_FALSE(previewBar->isVisible());
        ASSERT_TRUE(frame.GetActiveView());
        // The zoom of 100 comes from preset 4703, applied to the remaining view when web layout is
        // given back. The view is asked for again since previewView belonged to the closed window.
        EXPECT_EQ(frame.GetActiveView()->ZoomX(), 100);
        frame.CloseAllChildren();
    }
}

// The preview window's own close box leaves the preview: the other bars come back and the mode
// can be entered and left again by command.
TEST_F(PrintPreview, ItsOwnCloseBoxLeavesThePreview)
{
    auto doc = viewtest::MakeDocument(2);
    ASSERT_TRUE(doc);
    {
        CMainFrame frame;
        auto* standard = frame.addToolBar(QStringLiteral("standard"));
        frame.show();
        frame.AddDocumentWindow(doc.get());
        ASSERT_TRUE(frame.GetActiveView());
        frame.GetActiveView()->OnCommand(57609);
        ASSERT_TRUE(doc->m_inViewPreview);
        ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 2);
        QMdiSubWindow* preview = frame.MdiArea()->activeSubWindow();
        ASSERT_TRUE(preview);
        // Closing the window directly bypasses the command handler. The event filter installed on
        // the preview window sees the Close event and calls TogglePrintPreview(false), where false
        // keeps it from closing the same window a second time.
        preview->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
        EXPECT_TRUE(standard->isVisible());

        ASSERT_TRUE(frame.GetActiveView());
        // A second round shows that the first one left no stale state: the remembered window and
        // hidden bars were cleared, and the bar made earlier is found by name and used again.
        frame.GetActiveView()->OnCommand(57609);
        EXPECT_TRUE(doc->m_inViewPreview);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 2);
        frame.GetActiveView()->OnCommand(4094);
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
        frame.CloseAllChildren();
    }
}

// Entering the preview deselects the selected objects.
TEST_F(PrintPreview, EnteringDeselectsObjects)
{
    auto doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->m_selection && doc->m_caret);
    {
        CMainFrame frame;
        frame.show();
        frame.AddDocumentWindow(doc.get());
        CZelView* view = frame.GetActiveView();
        ASSERT_TRUE(view);
        // Selecting one frame leads EndTransientSelection into its first branch, which comes
        // before the text block, note and full-screen cases.
        doc->m_selection->AddTail(doc->GetBodyPages()->GetAt(0)->GetFirstFrame());
        ASSERT_FALSE(doc->m_selection->IsEmpty());
        view->OnCommand(57609);
        EXPECT_TRUE(doc->m_inViewPreview);
        EXPECT_TRUE(doc->m_selection->IsEmpty());
        frame.GetActiveView()->OnCommand(4094);
        frame.CloseAllChildren();
    }
}

// The preview's magnifier is on while the preview shows: entering sets it, 4092 toggles it (and
// checks its button); leaving clears it and 4092 outside the preview changes
// nothing. 4093 toggles the printable-area display the same way.
TEST_F(PrintPreview, MagnifierIsOnInThePreviewAndCommand4092TogglesIt)
{
    auto doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    {
        CMainFrame frame;
        frame.show();
        frame.AddDocumentWindow(doc.get());
        ASSERT_TRUE(frame.GetActiveView());
        frame.GetActiveView()->OnCommand(57609);
        CZelView* view = frame.GetActiveView();
        ASSERT_TRUE(view && doc->m_inViewPreview);
        // Runs the update handler for one command and returns its check state. The value -1 means
        // the handler never set a check, which keeps "left alone" apart from 0, "unchecked".
        const auto checked = [](CZelView* v, int id) {
            fw::ui::CmdUI ui(id);
            v->OnUpdateCommand(ui);
            return ui.CheckWasSet() ? ui.GetCheck() : -1;
        };
        EXPECT_EQ(doc->m_previewMagnifier, 1);
        EXPECT_EQ(checked(view, 4092), 1);
        EXPECT_TRUE(view->OnCommand(4092));
        EXPECT_EQ(doc->m_previewMagnifier, 0);
        EXPECT_EQ(checked(view, 4092), 0);
        view->OnCommand(4092);
        EXPECT_EQ(doc->m_previewMagnifier, 1);
        // The printable-area display starts off: entering the preview sets the magnifier but
        // leaves this flag alone.
        EXPECT_EQ(checked(view, 4093), 0);
        view->OnCommand(4093);
        EXPECT_EQ(doc->m_showPrintableArea, 1);
        EXPECT_EQ(checked(view, 4093), 1);

        view->OnCommand(4094);
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_EQ(doc->m_previewMagnifier, 0);
        EXPECT_EQ(doc->m_showPrintableArea, 0);
        ASSERT_TRUE(frame.GetActiveView());
        // Outside the preview both handlers still run, but their InPrintPreview test stops them
        // before they touch the flags.
        frame.GetActiveView()->OnCommand(4092);
        frame.GetActiveView()->OnCommand(4093);
        EXPECT_EQ(doc->m_previewMagnifier, 0);
        EXPECT_EQ(doc->m_showPrintableArea, 0);
        EXPECT_EQ(checked(frame.GetActiveView(), 4092), -1);
        frame.CloseAllChildren();
    }
}

// Entering the preview from the full-screen view leaves it (with nothing selected).
TEST_F(PrintPreview, EnteringLeavesTheFullScreenView)
{
    auto doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    {
        CMainFrame frame;
        frame.show();
        frame.AddDocumentWindow(doc.get());
        CZelView* view = frame.GetActiveView();
        ASSERT_TRUE(view);
        // Full-screen is stored as option 606 in the test's own m_env, so the value can be read
        // straight from there.
        view->OnCommand(4713);
        ASSERT_EQ(m_env.GetOptionU8(606), 1);
        view->OnCommand(57609);
        EXPECT_TRUE(doc->m_inViewPreview);
        // The last branch of EndTransientSelection did this. It is reached only with no frame
        // selected, no text block and no caret in a note.
        EXPECT_EQ(m_env.GetOptionU8(606), 0);
        frame.GetActiveView()->OnCommand(4094);
        QCoreApplication::processEvents();
        frame.CloseAllChildren();
    }
}

// The preview's bar has its buttons in every bar set, the start-up one too (whose bar the preview
// makes): print, previous and next page, zoom, close; each with its tip, each doing its command.
TEST_F(PrintPreview, ThePreviewBarHasItsButtonsAndTheyWork)
{
    // The button resources come from this satellite module. The resource module is global to the
    // process, so the earlier one is kept for putting back at the end.
    void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
    ASSERT_TRUE(satellite);
    void* previousModule = fw::ResourceModule();
    fw::SetResourceModule(satellite);
    auto doc = viewtest::MakeDocument(3);
    ASSERT_TRUE(doc);
    {
        CMainFrame frame;
        // Pins the start-up bar set, the one without a preview bar of its own. That is why the
        // search below asks for the name "2420" alone.
        ASSERT_EQ(frame.GetToolbarSetIndex(), 3);
        frame.resize(800, 600);
        frame.show();
        frame.AddDocumentWindow(doc.get());
        ASSERT_TRUE(frame.GetActiveView());
        frame.GetActiveView()->OnCommand(57609);
        ASSERT_TRUE(doc->m_inViewPreview);
        auto* bar = frame.findChild<CCoolTBarWGX*>(QStringLiteral("2420"));
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        // The order matters as well as the content: print, previous, next, the two zoom commands,
        // close, with 0 marking the breaks between groups.
        EXPECT_EQ(bar->Commands(), (std::vector<int>{57607, 0, 4298, 4297, 0, 4703, 4706, 0, 4094}));
        for (QAction* a : bar->actions()) {
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->toolTip().isEmpty()) << a->data().toInt();
            }
        }
        CZelView* view = frame.GetActiveView();
        ASSERT_TRUE(view && view->GetZelOp());
        QCoreApplication::processEvents();
        // The starting page is measured, not assumed, so the two steps are checked as first + 1
        // and back to first.
        const int first = view->GetZelOp()->GetCurrentPageNumber(true);
        bar->ActionOf(4297)->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->GetZelOp()->GetCurrentPageNumber(true), first + 1);
        bar->ActionOf(4298)->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->GetZelOp()->GetCurrentPageNumber(true), first);
        bar->ActionOf(4094)->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->m_inViewPreview);
        // The pointer is still good here because leaving the preview hides the bar and does not
        // delete it.
        EXPECT_FALSE(bar->isVisible());
        frame.CloseAllChildren();
    }
    // The earlier module goes back before dlclose, so that the global resource module never points
    // to an unloaded library.
    fw::SetResourceModule(previousModule);
    dlclose(satellite);
}
