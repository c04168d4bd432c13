// The main status bar's gesture panes through the real path: a document opened in the main frame,
// a rectangle on its first page and Qt mouse events sent to the view, whose press runs the modal
// move, resize and rotation drags on the input pump. Samples taken between the moves show what
// the panes said while the gesture ran; the release takes the panes away again.
#include "app/mainstatusbar.h"

#include <dlfcn.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "editing/zelop.h"
#include "editing/mousehit.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "mir_testdirs.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "satloader.h"
#include "view/zelview.h"
#include "view/viewhosts.h"
#include "editing/inputservices.h"

namespace {

const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// Takes down what the three panes say.
class PaneSampler {
public:
    explicit PaneSampler(CMainStatusBar* bar) : m_bar(bar) {}
    void Sample()
    {
        positions << m_bar->PositionText();
        sizes << m_bar->SizeText();
        angles << m_bar->AngleText();
    }
    QStringList positions, sizes, angles;

private:
    CMainStatusBar* m_bar;
};

// The two millimetre figures of a pane's text; the pane rounds the outline's pixels, the frame
// takes its own twips, so a tenth either way is the same place.
std::pair<double, double> Figures(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("(\\d+\\.\\d)"));
    std::vector<double> found;
    for (auto it = number.globalMatch(text); it.hasNext();)
        found.push_back(it.next().captured(1).toDouble());
    EXPECT_EQ(found.size(), 2u) << text.toStdString();
    return found.size() == 2 ? std::make_pair(found[0], found[1]) : std::make_pair(-1.0, -1.0);
}

void ExpectShows(const QString& text, const QString& lead, int a, int b)
{
    EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
    const auto [x, y] = Figures(text);
    EXPECT_NEAR(x, a * 25.4 / 1440.0, 0.15) << text.toStdString();
    EXPECT_NEAR(y, b * 25.4 / 1440.0, 0.15) << text.toStdString();
}

class StatusPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("welcome.mrt")));
        env.SetDefaults();
        SetAppEnv(&env);
        satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
        ASSERT_TRUE(satellite);
        previousModule = fw::ResourceModule();
        fw::SetResourceModule(satellite);
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.m_onDocumentOpened = [this](CZelDoc* d) { frame->AddDocumentWindow(d); };
        frame->resize(1100, 900);
        frame->showNormal();
        doc = app.OpenDocumentOfType(dir.filePath("welcome.mrt"), 0, false, 0, 1);
        ASSERT_TRUE(doc);
        // The sample opens read-only; the gestures need a document they may change.
        doc->m_flags &= ~CZelDoc::kReadOnly;
        view = frame->GetActiveView();
        ASSERT_TRUE(view);
        QCoreApplication::processEvents();
        op = view->GetZelOp();
        page = doc->GetBodyPages()->GetAt(0);
        ASSERT_TRUE(page);
        rect = doc->NewFrame(TCFrame::kRectangle);
        std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(TCFrame::kRectangle);
        obj->SetAsRectangle({0, 0}, {1440, 1440});
        rect->SetContent(std::move(obj));
        rect->SetFrameRect({2880, 2880, 4320, 4320}, false);
        rect->ResetCornersFromRect();
        doc->GetBodyAnchoredFrames()->AddFrame(rect, TCFrame::kNoZOrder);
        rect->SetPage(page, 0);
        view->SetArrowMode();
        view->InvalidateClientRect(nullptr, true);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        app.m_onDocumentOpened = nullptr;
        if (doc)
            doc->SetModifiedMark(false);
        if (frame)
            frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        if (satellite) {
            fw::SetResourceModule(previousModule);
            dlclose(satellite);
        }
        SetAppEnv(previousEnv);
    }
    // The view's client point of a page point.
    QPoint Client(TPoint p) const
    {
        op->PageToDevicePoint(page, p);
        return view->DocToClientPoint(QPoint(p.x, p.y));
    }
    void Post(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* port = view->viewport();
        QCoreApplication::postEvent(port, new QMouseEvent(type, QPointF(p), QPointF(port->mapToGlobal(p)), button, held,
                                                          Qt::NoModifier));
    }
    // A press at `from`, then from a timer (whose ticks the gesture's own wait delivers) one move
    // through the points per tick, each tick first sampling what the last move left in the
    // panes; the release at the last point.
    void Drag(PaneSampler& sampler, QPoint from, std::initializer_list<QPoint> points)
    {
        const std::vector<QPoint> steps(points);
        size_t next = 0;
        QTimer ticks;
        ticks.setInterval(30);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (next > 0)
                sampler.Sample();
            if (next < steps.size()) {
                Post(QEvent::MouseMove, steps[next], Qt::NoButton, Qt::LeftButton);
            } else {
                Post(QEvent::MouseButtonRelease, steps.back(), Qt::LeftButton, Qt::NoButton);
                ticks.stop();
            }
            ++next;
        });
        ticks.start();
        QWidget* port = view->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(port->mapToGlobal(from)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        ticks.stop();
        QCoreApplication::processEvents();
        EXPECT_FALSE(InputState().mouseCaptured);
    }
    void Select()
    {
        op->GetSelection()->DeleteAllNodes();
        op->GetSelection()->AddTail(rect);
        rect->m_flags |= TCFrame::kFlagSelected;
    }

    fw::TempProfile profile;
    QTemporaryDir dir;
    CZelApp& app = TheApp();
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
    void* satellite = nullptr;
    void* previousModule = nullptr;
    std::unique_ptr<CMainFrame> frame;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    TCZelOp* op = nullptr;
    TCPage* page = nullptr;
    TCFrame* rect = nullptr;
};

TEST_F(StatusPanesTest, ThePanesFollowAMoveAResizeAndARotationAndGoAtTheRelease)
{
    CMainStatusBar* bar = frame->GetStatusBar();
    ASSERT_TRUE(bar);

    // A press on the rectangle's left edge selects and moves it: the position pane shows where
    // its corner would go, and the last text is where the drop put it.
    {
        PaneSampler sampler(bar);
        const QPoint edge = Client({2880, 3240});
        Drag(sampler, edge, {edge + QPoint(20, 10), edge + QPoint(60, 40)});
        ASSERT_EQ(sampler.positions.size(), 2);
        EXPECT_NE(sampler.positions[0], sampler.positions[1]);
        EXPECT_NE(rect->m_rect.left, 2880) << "the drop did not move the rectangle";
        ExpectShows(sampler.positions[1], QStringLiteral("Position: "), rect->m_rect.left, rect->m_rect.top);
        EXPECT_EQ(sampler.sizes, (QStringList{QString(), QString()}));
        EXPECT_TRUE(bar->PositionText().isEmpty());
    }

    // The bottom-right handle: the size pane follows, the position stays away (the corner that
    // shows it does not move).
    {
        Select();
        op->m_objectState = 0;
        PaneSampler sampler(bar);
        const TRect before = rect->m_rect;
        const QPoint corner = Client({before.right, before.bottom});
        Drag(sampler, corner, {corner + QPoint(15, 5), corner + QPoint(40, 25)});
        ASSERT_EQ(sampler.sizes.size(), 2);
        EXPECT_NE(sampler.sizes[0], sampler.sizes[1]);
        EXPECT_GT(rect->m_rect.Width(), before.Width()) << "the resize did not happen";
        ExpectShows(sampler.sizes[1], QStringLiteral("Size: "), rect->m_rect.Width(), rect->m_rect.Height());
        EXPECT_EQ(sampler.positions, (QStringList{QString(), QString()}));
        EXPECT_TRUE(bar->SizeText().isEmpty());
    }

    // Rotation handles: the top-left corner taken to the top-right and then the bottom-left
    // corner turns a square a quarter each way; the pane shows both as 0-359.
    {
        rect->SetFrameRect({2880, 2880, 4320, 4320}, true);
        rect->ResetCornersFromRect();
        Select();
        op->m_objectState = 3;
        PaneSampler sampler(bar);
        const QPoint tl = Client({2880, 2880}), tr = Client({4320, 2880}), bl = Client({2880, 4320});
        Drag(sampler, tl, {tr, bl, tl + QPoint(0, 1)});
        ASSERT_EQ(sampler.angles.size(), 3);
        EXPECT_EQ(QStringList({sampler.angles[0], sampler.angles[1]}).join('|') == QStringLiteral("Angle: 90°|Angle: 270°")
                      || QStringList({sampler.angles[0], sampler.angles[1]}).join('|') == QStringLiteral("Angle: 270°|Angle: 90°"),
                  true)
            << sampler.angles.join('|').toStdString();
        EXPECT_EQ(sampler.angles[2], QStringLiteral("Angle: 0°"));
        EXPECT_TRUE(bar->AngleText().isEmpty());
    }

    // In a document embedded in a container the host's bar is not ours: nothing is shown.
    {
        doc->m_embedded = true;
        Select();
        op->m_objectState = 0;
        PaneSampler sampler(bar);
        const QPoint corner = Client({rect->m_rect.right, rect->m_rect.bottom});
        Drag(sampler, corner, {corner + QPoint(15, 5)});
        doc->m_embedded = false;
        EXPECT_EQ(sampler.sizes, QStringList{QString()});
    }
}

// In a creation mode the position pane follows the pointer over the page (the bar's idle update
// asks the view) while no gesture runs; in the arrow mode plain moves leave it empty,
// and leaving the creation mode takes it away.
TEST_F(StatusPanesTest, InACreationModeThePositionPaneFollowsThePointer)
{
    CMainStatusBar* bar = frame->GetStatusBar();
    ASSERT_TRUE(bar);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QWidget* port = view->viewport();
    // The bar updates when the event loop runs out of work and waits.
    const auto Idle = [] {
        QEventLoop loop;
        QTimer::singleShot(60, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const auto near = [](const QString& text, int x, int y) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Position: "))) << text.toStdString();
        const auto [a, b] = Figures(text);
        // One pixel either way at this zoom is about a quarter of a millimetre.
        EXPECT_NEAR(a, x * 25.4 / 1440.0, 0.3) << text.toStdString();
        EXPECT_NEAR(b, y * 25.4 / 1440.0, 0.3) << text.toStdString();
    };

    QTest::mouseMove(port, Client({5760, 7200}));
    Idle();
    EXPECT_TRUE(bar->PositionText().isEmpty()) << "the arrow mode shows no pointer position";

    view->SetDrawMode(6);
    ASSERT_EQ(op->m_mouseMode, 6);
    QTest::mouseMove(port, Client({2880, 5760}));
    Idle();
    near(bar->PositionText(), 2880, 5760);
    QTest::mouseMove(port, Client({4320, 1440}));
    Idle();
    near(bar->PositionText(), 4320, 1440);

    view->SetArrowMode();
    QTest::mouseMove(port, Client({5760, 7200}));
    Idle();
    EXPECT_TRUE(bar->PositionText().isEmpty()) << "leaving the creation mode takes the position away";
}

// A drag in a container runs on over the holding window: the view gives that window's client
// area in its own client pixels, and which view the screen shows under a point.
TEST_F(StatusPanesTest, TheViewGivesTheHoldingWindowsClientAreaAndTheViewUnderAPoint)
{
    QWidget* port = view->viewport();
    const QRect main = view->MainWindowClientRect();
    EXPECT_EQ(main.size(), frame->size());
    EXPECT_EQ(port->mapTo(frame.get(), main.topLeft()), QPoint(0, 0));
    EXPECT_TRUE(main.contains(QRect(QPoint(0, 0), port->size())));
    EXPECT_NE(main.topLeft(), QPoint(0, 0)) << "the view lies inside the frame, below its bars";
    EXPECT_EQ(view->ViewUnderPoint(QPoint(port->width() / 2, port->height() / 2)), 1);
    const QPoint onBar = port->mapFrom(frame.get(), frame->GetStatusBar()->geometry().center());
    EXPECT_EQ(view->ViewUnderPoint(onBar), 0) << "the status bar is no view";
}

} // namespace
