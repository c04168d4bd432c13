/*
 * Runs the copy and move calls on real files in a temporary folder and compares the bytes found
 * afterwards. Reading gives a marker text for a file that won't open, so an absent target cannot
 * pass for an empty one.
 */
#include "present/shellfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ShellFile, MovesAndCopiesReplaceTheTargetAndMakeItsFolder)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("a.bin"), old = dir.filePath("old.bin"), deep = dir.filePath("x/y/z.bin");
    Write(src, "new bytes");
    Write(old, "old");
    EXPECT_TRUE(ShellCopyFile(src, old));
    EXPECT_EQ(Read(old), "new bytes");
    EXPECT_EQ(Read(src), "new bytes") << "a copy keeps its source";
    // Neither x nor x/y exists yet, so the move has to make both levels.
    EXPECT_TRUE(ShellMoveFile(src, deep));
    EXPECT_EQ(Read(deep), "new bytes");
    EXPECT_FALSE(QFile::exists(src));
    // Nothing is left beside the targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "only old.bin";
}

TEST(ShellFile, FailuresChangeNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("t.bin");
    Write(target, "kept");
    // A missing source is turned down before any folder is made or the target touched.
    EXPECT_FALSE(ShellMoveFile(dir.filePath("missing"), target));
    EXPECT_FALSE(ShellCopyFile(dir.filePath("missing"), target));
    EXPECT_FALSE(ShellMoveFile(QString(), target));
    EXPECT_EQ(Read(target), "kept");
    // A folder where the target's folder should be: the copy fails, the source stays.
    const QString src = dir.filePath("s.bin");
    Write(src, "s");
    EXPECT_FALSE(ShellCopyFile(src, target + "/inside.bin"));
    EXPECT_EQ(Read(src), "s");
}

} // namespace
