// Selecting text with the keyboard in the real program on a virtual X server (Xvfb): a click before
// a line's first character, then Shift+Right three times, Shift+End and Shift+Left, sent as real
// key events by xdotool. Each step is photographed; the highlight is what changed against the
// picture taken after the click. The document (read-only, as every opened one) stays unchanged.
// Skipped where Xvfb, xdotool or ImageMagick's import is not installed.
#include <functional>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/xwindows_testing.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QString kKeep = QStringLiteral(MIR_BINARY_DIR "/viewkeysx-%1.png");

QImage Shot(const QString& display, const QString& file)
{
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", file});
    import.waitForFinished(20000);
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// Two pictures in a row that agree, after at least `ms`.
QImage Settled(const QString& display, const QString& file, int ms = 400)
{
    QThread::msleep(ulong(ms));
    QImage shot, previous;
    for (int i = 0; i < 80; ++i) {
        shot = Shot(display, file);
        if (!shot.isNull() && shot == previous)
            break;
        previous = shot;
        QThread::msleep(250);
    }
    return shot;
}

bool Ink(QRgb p) { return qGray(p) < 110; }

// Ink that touches ink to its right or below: glyph strokes, not the dotted frame boundary.
bool Stroke(const QImage& shot, int x, int y)
{
    return Ink(shot.pixel(x, y)) && (Ink(shot.pixel(x + 1, y)) || Ink(shot.pixel(x, y + 1)));
}

// The pixels that differ between two pictures within the area, as their bounding box; the count
// goes to `count`.
QRect Changed(const QImage& a, const QImage& b, const QRect& area, int* count = nullptr)
{
    QRect box;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count)
        *count = n;
    return box;
}

// The first text line on the page: the first band of at least 8 rows with glyph strokes inside
// the area, and the leftmost and rightmost strokes of that band. Empty when there is none.
QRect FirstTextLine(const QImage& shot, const QRect& area)
{
    const auto inkIn = [&](int y) {
        for (int x = area.left(); x < area.right(); ++x)
            if (Stroke(shot, x, y))
                return true;
        return false;
    };
    for (int top = area.top(); top < area.bottom(); ++top) {
        if (!inkIn(top))
            continue;
        int bottom = top;
        while (bottom < area.bottom() - 1 && inkIn(bottom + 1))
            ++bottom;
        if (bottom - top + 1 < 8) {
            top = bottom;
            continue;
        }
        int left = area.right(), right = area.left();
        for (int y = top; y <= bottom; ++y)
            for (int x = area.left(); x < area.right(); ++x)
                if (Stroke(shot, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return {};
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(KeyboardSelectionOnScreen, ShiftWithTheCaretKeysSelectsAndShrinksTheBlock)
{
    fw::VirtualDisplay x(210, {"-screen", "0", "1280x1024x24"});
    if (x.Display().isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
    fw::TempProfile profile;
    fw::WriteProfileInt("Tip", "StartUp", 1);
    xtest::PlaceFrameAtOrigin(1024, 768);
    fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 1);
    QTemporaryDir dir, runtime;
    ASSERT_TRUE(dir.isValid() && runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString copy = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, copy));
    const QByteArray before = Bytes(copy);

    xtest::Program p;
    p.process.setProcessEnvironment(xtest::ProgramEnvironment(x.Display(), runtime.path()));
    p.process.start(kProgram, {copy});
    ASSERT_TRUE(p.process.waitForStarted());
    const auto xdo = [&](const QStringList& args) {
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", x.Display());
        tool.setProcessEnvironment(e);
        tool.start("xdotool", args);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    };
    const auto keep = [&](const QString& name) {
        QFile::remove(kKeep.arg(name));
        QFile::copy(dir.filePath(name + ".png"), kKeep.arg(name));
        return kKeep.arg(name).toStdString();
    };

    // The page in the document window: below the bars, above the tabs, left of the navigation
    // strip and the scroll bar.
    const QRect page(40, 120, 680, 420);
    QImage shown;
    QRect line;
    for (int i = 0; i < 240 && line.isEmpty(); ++i) {
        QThread::msleep(250);
        shown = Shot(x.Display(), dir.filePath("shown.png"));
        if (!shown.isNull() && xtest::ShownWindowTitles(x.Display()).contains("Mireth Viewer - welcome.mrt"))
            line = FirstTextLine(Settled(x.Display(), dir.filePath("shown.png")), page);
    }
    ASSERT_FALSE(line.isEmpty()) << "no text on the page: " << keep("shown");

    // A click just before the line's first character puts the caret there.
    const QPoint click(line.left() - 2, line.center().y());
    xdo({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"});
    const QImage caret = Settled(x.Display(), dir.filePath("caret.png"), 800);
    ASSERT_FALSE(caret.isNull());
    keep("caret");

    // Shift+Right three times: the highlight grows to the right, a character each time, in the
    // line's rows only (the glyphs' rows and the line's room above and below them).
    const QRect rows(page.left(), line.top() - line.height() / 2, page.width(), line.height() * 2);
    int right = click.x();
    QRect three;
    for (int k = 1; k <= 3; ++k) {
        xdo({"key", "shift+Right"});
        const QImage grown = Settled(x.Display(), dir.filePath(QStringLiteral("right%1.png").arg(k)));
        int inside = 0, everywhere = 0;
        const QRect box = Changed(caret, grown, rows, &inside);
        Changed(caret, grown, page, &everywhere);
        SCOPED_TRACE(k);
        ASSERT_FALSE(box.isEmpty()) << "nothing highlighted: " << keep(QStringLiteral("right%1").arg(k));
        EXPECT_EQ(inside, everywhere) << "a change outside the line: " << keep(QStringLiteral("right%1").arg(k));
        EXPECT_LE(std::abs(box.left() - click.x()), 4) << "the highlight starts at the click";
        EXPECT_GT(box.right(), right) << "one more character";
        right = box.right();
        three = box;
    }
    keep("right3");

    // Shift+End: to the line's end; nothing outside the line's rows.
    xdo({"key", "shift+End"});
    const QImage toEnd = Settled(x.Display(), dir.filePath("end.png"));
    int inside = 0, everywhere = 0;
    const QRect end = Changed(caret, toEnd, rows, &inside);
    Changed(caret, toEnd, page, &everywhere);
    EXPECT_EQ(inside, everywhere) << keep("end");
    EXPECT_LE(std::abs(end.left() - three.left()), 1);
    EXPECT_GT(end.right(), three.right());
    EXPECT_GE(end.right(), line.right() - 2) << "the highlight reaches the line's last character: " << keep("end");

    // Shift+Left: one character less.
    xdo({"key", "shift+Left"});
    const QImage shrunk = Settled(x.Display(), dir.filePath("left.png"));
    const QRect less = Changed(caret, shrunk, page);
    keep("left");
    EXPECT_LT(less.right(), end.right()) << keep("left");
    EXPECT_GT(less.right(), three.right());
    EXPECT_LE(std::abs(less.left() - three.left()), 1);

    p.process.terminate();
    ASSERT_TRUE(p.process.waitForFinished(60000));
    EXPECT_EQ(Bytes(copy), before) << "the document file changed";
}
