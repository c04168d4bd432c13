#include "framework/ui/widgetprompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

using namespace fw;

namespace {

// The test program's application object: message boxes need a widget application.
QApplication& App()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    Q_ASSERT_X(app, "widgetprompt_test", "the test main makes a QApplication");
    return *app;
}

// Answers the next message box by pressing the button with the given standard role (or closing it).
void PressLater(QMessageBox::StandardButton which)
{
    QTimer::singleShot(0, [which] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (which == QMessageBox::NoButton)
            box->reject();
        else
            box->button(which)->click();
    });
}

} // namespace

TEST(WidgetPrompt, MessageBoxMapsTypesAndAnswers)
{
    App();
    ui::InstallWidgetPrompts();
    PressLater(QMessageBox::No);
    EXPECT_EQ(Prompt("Save changes?", "Caption", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    PressLater(QMessageBox::Retry);
    EXPECT_EQ(Prompt("Disk busy", "Caption", MB_RETRYCANCEL), IDRETRY);
    // Closing counts as Cancel where the box has one, and as No on a Yes/No box.
    PressLater(QMessageBox::NoButton);
    EXPECT_EQ(Prompt("Close?", "Caption", MB_OKCANCEL), IDCANCEL);
    PressLater(QMessageBox::NoButton);
    EXPECT_EQ(Prompt("Close?", "Caption", MB_YESNO | MB_DEFBUTTON1), IDNO);
    // The message-box functions take this road too.
    PressLater(QMessageBox::Ok);
    ShowErrorCode(1000);
    InstallPromptResponder(nullptr);
}

TEST(WidgetPrompt, PercentProgressFillsTheBar)
{
    App();
    ui::InstallWidgetPrompts();
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    {
        PercentProgressDialog dialog(&parent);
        auto* window = parent.findChild<ui::PercentProgressWindow*>();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        QProgressBar* bar = window->findChild<QProgressBar*>("1001");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), 0);
        dialog.SetPercent(100);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    // Destroying the object destroys the window.
    EXPECT_EQ(parent.findChild<ui::PercentProgressWindow*>(), nullptr);
    InstallProgressViewFactory(nullptr);
    InstallPromptResponder(nullptr);
}
