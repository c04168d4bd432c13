// Objects with a real mouse: the test starts a virtual X server on a free display and runs itself
// there, where xdotool clicks and drags over two rectangles on a shown view: a press on an
// unselected rectangle selects it and drags it in one gesture, further clicks on the selected
// one cycle its tool state (rotation handles, then back), a double click does the same, and a
// Shift press on the other adds it. The server is stopped whatever happens.
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "caret/selectionset.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/xvfb_testing.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"

namespace {

constexpr char kChildVariable[] = "MIR_OBJECT_MOUSE_DIR";
constexpr int kWidth = 640;
constexpr int kHeight = 480;

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs xdotool with the arguments while the program takes the events it causes: a press starts a
// modal loop inside the event delivery, which must see the rest of the gesture arrive.
void Xdo(const QStringList& args, int settle = 150)
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(xdo.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (xdo.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        xdo.waitForFinished(5);
    }
    ASSERT_EQ(xdo.state(), QProcess::NotRunning);
    ASSERT_EQ(xdo.exitCode(), 0) << xdo.readAllStandardError().toStdString();
    Pump(settle);
}

// A press and a release apart in time (input that arrives all at once is not what a hand makes).
QStringList Press() { return {QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.1")}; }
QStringList Release() { return {QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.1")}; }

QStringList At(QPoint screen)
{
    return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}

// A click that is no half of a double click: the system's double-click time passes first.
void SingleClick()
{
    Pump(QApplication::doubleClickInterval() + 200);
    Xdo(Press() + Release(), 300);
}

struct ShownObjects {
    ShownObjects() : previous(GetAppEnv())
    {
        env.SetDefaults();
        SetAppEnv(&env);
        doc = viewtest::MakeDocument(1);
        page = doc->GetBodyPages()->GetAt(0);
        a = AddRectangle({2000, 2000, 3440, 3440});
        b = AddRectangle({5000, 2000, 6440, 3440});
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
        view->SetArrowMode();
        view->InvalidateClientRect(nullptr, true);
        view->UpdateWindowNow();
        view->activateWindow();
        Pump(800);
    }
    ~ShownObjects()
    {
        view.reset();
        doc.reset();
        SetAppEnv(previous);
    }
    TCFrame* AddRectangle(TRect r)
    {
        auto* f = new TCFrame;
        f->m_type = TCFrame::kRectangle;
        f->m_id = doc->NewFrameId();
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(TCFrame::kRectangle));
        dynamic_cast<TCDrawObj*>(f->GetContent())->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        page->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        return f;
    }
    // The screen point on the frame's left edge, a quarter down (clear of the handles).
    QPoint Edge(const TCFrame* f) const
    {
        TPoint p{f->m_rect.left, f->m_rect.top + f->m_rect.Height() / 4};
        view->GetZelOp()->PageToDevicePoint(page, p);
        return view->viewport()->mapToGlobal(view->DocToClientPoint(QPoint(p.x, p.y)));
    }
    std::vector<TCFrame*> Selected() const { return view->GetZelOp()->GetSelection()->GetFrames(); }
    int State() const { return view->GetZelOp()->m_objectState; }

    TCAppEnv env;
    TCAppEnv* previous;
    ScopedDrawState drawState;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
    TCPage* page = nullptr;
    TCFrame* a = nullptr;
    TCFrame* b = nullptr;
};

TEST(ObjectMouseWindow, TheRealMouseSelectsDragsAndCyclesObjects)
{
    const QString dir = qEnvironmentVariable(kChildVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by ObjectMouseWindow.ObjectsWithARealMouse";
    ShownObjects shown;

    // Press, drag and release on the unselected rectangle: selected within the one gesture.
    Xdo(At(shown.Edge(shown.a)));
    const QStringList pause{QStringLiteral("sleep"), QStringLiteral("0.1")};
    Xdo(Press() + At(shown.Edge(shown.a) + QPoint(30, 12)) + pause + At(shown.Edge(shown.a) + QPoint(60, 20)) + pause
            + Release(),
        300);
    EXPECT_EQ(shown.Selected(), std::vector<TCFrame*>{shown.a});
    EXPECT_EQ(shown.State(), 0);
    EXPECT_FALSE(InputState().mouseCaptured);

    // Clicks on the selected rectangle: rotation handles, then back.
    Xdo(At(shown.Edge(shown.a)));
    SingleClick();
    EXPECT_EQ(shown.State(), 3);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/rotation.png")});
    SingleClick();
    EXPECT_EQ(shown.State(), 0);
    // A double click goes there and back as well.
    Pump(QApplication::doubleClickInterval() + 200);
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.04"),
         QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.08"),
         QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.04"),
         QStringLiteral("mouseup"), QStringLiteral("1")}, 400);
    EXPECT_EQ(shown.State(), 0);
    EXPECT_EQ(shown.Selected(), std::vector<TCFrame*>{shown.a});

    // Shift and a press on the other rectangle adds it.
    Pump(QApplication::doubleClickInterval() + 200);
    Xdo(At(shown.Edge(shown.b)));
    Xdo(QStringList{QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("sleep"), QStringLiteral("0.1")} + Press()
            + Release() + QStringList{QStringLiteral("keyup"), QStringLiteral("shift")},
        300);
    EXPECT_EQ(shown.Selected(), (std::vector<TCFrame*>{shown.a, shown.b}));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/two.png")});
}

TEST(ObjectMouseWindow, ObjectsWithARealMouse)
{
    if (!qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    // A display of its own from :181 on.
    fw::VirtualDisplay xvfb(181, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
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
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=ObjectMouseWindow.TheRealMouseSelectsDragsAndCyclesObjects")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    if (const char* keep = getenv("MIR_KEEP_OBJECT_SHOT")) {
        QFile::copy(dir.filePath(QStringLiteral("rotation.png")), QString::fromLocal8Bit(keep) + QStringLiteral("-rotation.png"));
        QFile::copy(dir.filePath(QStringLiteral("two.png")), QString::fromLocal8Bit(keep) + QStringLiteral("-two.png"));
    }
}

} // namespace
