#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/services.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "view/viewdoc_testing.h"

// From web layout, 57609 opens a second window on the document in page layout with the preview
// tool bar alone; 4094 closes it and gives back web layout, zoom 100 and the other bars.
TEST(PrintPreview, OpensASecondWindowAndLeavesBackToWebLayout)
{
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    TCAppEnv env;
    env.SetDefaults();
    TCAppEnv* previous = GetAppEnv();
    SetAppEnv(&env);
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
        if (!previewBar)
            previewBar = frame.findChild<QToolBar*>(QStringLiteral("2420"));
        ASSERT_TRUE(previewBar);
        EXPECT_TRUE(previewBar->isVisible());

        CZelView* previewView = frame.GetActiveView();
        ASSERT_TRUE(previewView);
        previewView->OnCommand(4094);
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
        EXPECT_TRUE(doc->m_flags & CZelDoc::kWebLayout);
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_TRUE(standard->isVisible());
        EXPECT_FALSE(previewBar->isVisible());
        ASSERT_TRUE(frame.GetActiveView());
        EXPECT_EQ(frame.GetActiveView()->ZoomX(), 100);
        frame.CloseAllChildren();
    }
    SetAppEnv(previous);
}

// The preview window's own close box leaves the preview: the other bars come back and the mode
// can be entered and left again by command.
TEST(PrintPreview, ItsOwnCloseBoxLeavesThePreview)
{
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    TCAppEnv env;
    env.SetDefaults();
    TCAppEnv* previous = GetAppEnv();
    SetAppEnv(&env);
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
        preview->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
        EXPECT_TRUE(standard->isVisible());

        ASSERT_TRUE(frame.GetActiveView());
        frame.GetActiveView()->OnCommand(57609);
        EXPECT_TRUE(doc->m_inViewPreview);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 2);
        frame.GetActiveView()->OnCommand(4094);
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->m_inViewPreview);
        EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
        frame.CloseAllChildren();
    }
    SetAppEnv(previous);
}
