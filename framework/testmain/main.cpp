// The main of every test program: one widget application for the whole run, on the offscreen
// platform unless the caller chose one, so tests that draw, measure text or show dialogs find
// the application they need whatever ran before them in the same program.
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

// A test program that must start without an application object (to test headless paths) defines
// this as false and makes its own.
extern const bool kTestMainMakesApplication __attribute__((weak));

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (&kTestMainMakesApplication == nullptr || kTestMainMakesApplication)
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
