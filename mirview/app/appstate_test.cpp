/*
 * Exercises the shared run state and the free functions beside it: starting and releasing the
 * instance, creating folders, and writing and reading back a window placement. The folder and
 * placement tests work in a temporary directory and profile. The first test uses the program's
 * single instance, so it ends by releasing it.
 */
#include "app/appstate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/profile.h"
#include "framework/profile_testing.h"

TEST(AppState, FoldersFromTheSystem)
{
    TCAppState& state = TCAppState::Instance();
    state.Start();
    EXPECT_TRUE(state.TempFolder().endsWith('/'));
    // Both sides go through QDir because TempFolder ends in a slash that tempPath may lack.
    EXPECT_EQ(QDir(state.TempFolder()).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    EXPECT_EQ(state.HangulSystemType(), 2);
    EXPECT_EQ(TCAppState::GetOsKindA(), 6);
    state.SetChosenPrinterName(QStringLiteral("Office"));
    // A null string is ignored; an empty one that is not null would replace the name.
    state.SetChosenPrinterName(QString());
    EXPECT_EQ(state.ChosenPrinterName(), QStringLiteral("Office"));
    state.Release();
    EXPECT_TRUE(state.ChosenPrinterName().isEmpty());
}

TEST(AppState, CreateFolderPathMakesTheFoldersNotTheFile)
{
    QTemporaryDir dir;
    // Mixed separators: both kinds must split the path into three nested folders.
    EXPECT_TRUE(CreateFolderPath(dir.filePath("a/b\\c/file.txt")));
    EXPECT_TRUE(QDir(dir.filePath("a/b/c")).exists());
    EXPECT_FALSE(QFile::exists(dir.filePath("a/b/c/file.txt")));
    EXPECT_TRUE(CreateFolderPath(dir.filePath("a/b/c/again.txt")));
    EXPECT_FALSE(CreateFolderPath(QStringLiteral("file.txt")));
}

TEST(AppState, WindowPlacementNeedsAllTenNumbers)
{
    fw::TempProfile profile;
    const TCWindowPlacement written{2, 1, -1, -1, -8, -8, 10, 20, 810, 620};
    WriteWindowPlacement(written, "Main Frame");
    TCWindowPlacement read;
    ASSERT_TRUE(ReadWindowPlacement(read, "Main Frame"));
    EXPECT_EQ(read.showCmd, 1u);
    EXPECT_EQ(read.maxX, -8);
    EXPECT_EQ(read.right, 810);
    EXPECT_EQ(fw::GetProfileString("Main Frame", "ResizingWindowPos"), QStringLiteral("2,1,-1,-1,-8,-8,10,20,810,620"));
    // The same text without its last number: nine parts, so the count check refuses it.
    fw::WriteProfileString("Main Frame", "ResizingWindowPos", "2,1,-1,-1,-8,-8,10,20,810");
    EXPECT_FALSE(ReadWindowPlacement(read, "Main Frame"));
    EXPECT_FALSE(ReadWindowPlacement(read, "Nothing"));
}
