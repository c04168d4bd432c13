// Selecting text with a real mouse: the test starts a virtual X server on a free display and runs
// itself there, where xdotool moves, presses and clicks the pointer over a shown view: a drag
// past a paragraph mark, a double click, a third click, a click after the click-repeat window,
// Shift+click, and the button held below the window while the pointer rests. The server is
// stopped whatever happens.
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "app/appenv.h"
#include "framework/xvfb_testing.h"
#include "caret/caret.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"

namespace {

constexpr char kChildVariable[] = "MIR_MOUSE_WINDOW_DIR";
constexpr int kWidth = 640;
constexpr int kHeight = 400;

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs xdotool with the arguments and lets the program take the events it caused.
void Xdo(const QStringList& args, int settle = 150)
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(xdo.waitForFinished(10000));
    ASSERT_EQ(xdo.exitCode(), 0) << xdo.readAllStandardError().toStdString();
    Pump(settle);
}

QStringList At(QPoint screen)
{
    return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}

struct ShownView {
    ShownView() : previous(GetAppEnv())
    {
        env.SetDefaults();
        env.SetOptionU32(1268, 0x808080);
        env.SetOptionU32(1272, 0xFFFFFF);
        SetAppEnv(&env);
        doc = viewtest::MakeDocument(3);
        TCFrame* body = doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        for (TCLine* l = body->GetLineList()->GetFirst(); l; l = body->GetLineList()->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(doc.get(), l, 1, 1);
        line = body->GetLineList()->GetNext(body->GetLineList()->GetFirst()); // "Paragraph 1: …"
        view = std::make_unique<CZelView>(doc.get());
        view->setWindowFlags(Qt::FramelessWindowHint);
        view->move(0, 0);
        view->show();
        for (int i = 0; i < 5 && view->GetClientSize() != QSize(kWidth, kHeight); ++i) {
            view->resize(view->width() + kWidth - view->viewport()->width(),
                         view->height() + kHeight - view->viewport()->height());
            QCoreApplication::processEvents();
        }
        view->OnInitialUpdate();
        view->UpdateScrollBars(3);
        view->GetZelOp()->m_mouseMode = 1;
        view->InvalidateClientRect(nullptr, true);
        view->UpdateWindowNow();
        view->activateWindow();
        Pump(800);
    }
    ~ShownView()
    {
        view.reset();
        doc.reset();
        SetAppEnv(previous);
    }
    // The screen point of index i of a line, on the line's middle.
    QPoint Screen(TCLine* l, int i) const
    {
        int x = GetCharOffsetInLine(doc.get(), l, i), y = l->GetY() - l->GetAscent() / 2;
        view->GetZelOp()->FrameToDeviceXY(l->GetFrame(), x, y);
        return view->viewport()->mapToGlobal(view->DocToClientPoint(QPoint(x, y)));
    }
    std::pair<int, int> Block(TCLine* l) const
    {
        const TCCaret* c = doc->m_caret;
        EXPECT_EQ(c->m_mode, TCCaret::kBlock);
        EXPECT_EQ(c->m_line, l);
        EXPECT_EQ(c->m_anchorLine, l);
        return {c->m_anchorIndex, c->m_index};
    }

    TCAppEnv env;
    TCAppEnv* previous;
    ScopedDrawState drawState;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
    TCLine* line = nullptr;
};

// Run by the test below on the virtual display.
TEST(MouseWindow, TheRealMouseSelectsText)
{
    const QString dir = qEnvironmentVariable(kChildVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by MouseWindow.SelectingTextWithARealMouse";
    ShownView shown;
    TCLine* line = shown.line;
    TCCaret* caret = shown.doc->m_caret;

    // A drag from the line's start to past its end selects up to the paragraph mark.
    Xdo(At(shown.Screen(line, 0)));
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    Xdo(At(shown.Screen(line, 20)));
    Xdo(At(shown.Screen(line, line->GetCharCount() - 1) + QPoint(150, 0)));
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_EQ(shown.Block(line), std::make_pair(0, line->GetCharCount() - 1));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/drag.png")});

    // A double click selects "quick" (17..22); a third click 1 pixel away within the second
    // selects the paragraph.
    const QPoint quick = shown.Screen(line, 19);
    Xdo(At(quick));
    Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
         QStringLiteral("80"), QStringLiteral("1")});
    EXPECT_EQ(shown.Block(line), std::make_pair(17, 22));
    Xdo(At(quick + QPoint(1, 1)), 50);
    Xdo({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_EQ(shown.Block(line), std::make_pair(0, int(line->GetCharCount())));

    // Later than the click-repeat window a click starts a new gesture: a plain caret.
    Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
         QStringLiteral("80"), QStringLiteral("1")});
    Pump(1200);
    Xdo({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_EQ(caret->m_mode, TCCaret::kText);

    // Shift+click extends from the caret.
    Xdo(At(shown.Screen(line, 5)), 400);
    Xdo({QStringLiteral("click"), QStringLiteral("1")}, 400);
    Xdo(At(shown.Screen(line, 30)));
    Xdo({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("1"),
         QStringLiteral("keyup"), QStringLiteral("shift")});
    EXPECT_EQ(shown.Block(line), std::make_pair(5, 30));

    // The button held with the pointer resting below the window keeps scrolling and selecting.
    QScrollBar* bar = shown.view->verticalScrollBar();
    const int before = bar->value();
    Xdo(At(shown.Screen(line, 3)), 400);
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    Xdo(At(shown.Screen(line, 8)));
    const QPoint below = shown.view->viewport()->mapToGlobal(QPoint(200, kHeight + 40));
    Xdo(At(below), 300);
    const int first = bar->value();
    TCLine* firstEnd = caret->m_line;
    // No pointer motion meanwhile: the repeat alone moves on. A wait, not a speed check: a
    // loaded machine may take its time for the repeat's ticks.
    QElapsedTimer waited;
    waited.start();
    do
        Pump(100);
    while ((caret->m_line == firstEnd || bar->value() <= first) && waited.elapsed() < 15000);
    EXPECT_GT(bar->value(), first);
    EXPECT_GT(first, before);
    EXPECT_NE(caret->m_line, firstEnd);
    EXPECT_TRUE(shown.view->IsDragRepeatRunning());
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_FALSE(shown.view->IsDragRepeatRunning());
    EXPECT_EQ(caret->m_mode, TCCaret::kBlock);
    EXPECT_FALSE(InputState().mouseCaptured);
}

TEST(MouseWindow, SelectingTextWithARealMouse)
{
    if (!qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    // A display of its own from :171 on.
    fw::VirtualDisplay xvfb(171, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                  QStringLiteral("-dpi"), QStringLiteral("96")});
    const QString display = xvfb.Display();
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed or no virtual X server could start";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(kChildVariable, dir.path());
    // The X client libraries keep caches to the end of the process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=MouseWindow.TheRealMouseSelectsText")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    if (const char* keep = getenv("MIR_KEEP_MOUSE_SHOT"))
        QFile::copy(dir.filePath(QStringLiteral("drag.png")), QString::fromLocal8Bit(keep));
}

} // namespace
