// Pictures in a view offscreen: floating pictures centred in the part of the page on screen, and
// the animation tick that steps an animated GIF (made by ImageMagick) and redraws it.
#include "view/viewpictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "caret/caret.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"
#include "pictures/pictureinsert.h"
#include "undo/undomanager.h"
#include "pictures/imgobj.h"
#include "caret/selectionset.h"
#include "view/frameupkeep.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

constexpr int kAnimationTimer = 1289;

class ScopedOptions {
public:
    ScopedOptions() : m_previous(GetAppEnv())
    {
        m_env.SetDefaults();
        SetAppEnv(&m_env);
    }
    ~ScopedOptions() { SetAppEnv(m_previous); }
    TCAppEnv& Env() { return m_env; }
    ScopedOptions(const ScopedOptions&) = delete;
    ScopedOptions& operator=(const ScopedOptions&) = delete;

private:
    TCAppEnv m_env;
    TCAppEnv* m_previous;
};

class ViewPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        ASSERT_TRUE(m_dir.isValid());
        m_doc = viewtest::MakeDocument(2);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<CZelView>(m_doc.get());
        m_view->show();
        for (int i = 0; i < 3 && m_view->GetClientSize() != QSize(400, 300); ++i)
            m_view->resize(m_view->width() + 400 - m_view->viewport()->width(),
                           m_view->height() + 300 - m_view->viewport()->height());
        ASSERT_EQ(m_view->GetClientSize(), QSize(400, 300));
        m_view->OnInitialUpdate();
        m_view->UpdateScrollBars(3);
    }
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
    }
    TCZelOp& Op() const { return *m_view->GetZelOp(); }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    void Convert(const QStringList& args, const char* name)
    {
        QProcess p;
        p.start(QStringLiteral("convert"), args + QStringList {Path(name)});
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << name;
    }
    // A client pixel as a page point of page 1.
    TPoint PagePointOf(QPoint client) const
    {
        QPoint p = client;
        m_view->ClientToDocPoint(&p);
        TPoint point {p.x(), p.y()};
        Op().DeviceToPagePoint(m_doc->GetBodyPages()->GetAt(0), point);
        return point;
    }
    // The client pixel at the middle of a page rectangle.
    QPoint ClientCentreOf(const TCFrame& frame) const
    {
        TRect r = frame.m_rect;
        Op().PageToDeviceRect(frame.GetPage(), &r);
        m_view->DocToClientRect(&r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    fw::TempProfile m_profile;
    ScopedOptions m_options;
    ScopedDrawState m_drawState;
    QTemporaryDir m_dir;
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(ViewPictures, FloatingPicturesAreCentredInThePartOfThePageOnScreen)
{
    // Scrolled into the page, so that the part on screen is well inside the paper.
    m_view->OnScrollBy(QSize(200, 400), true);
    const TPoint topLeft = PagePointOf({0, 0});
    const TPoint centre = PagePointOf({200, 150});
    ASSERT_GT(topLeft.x, 0);
    ASSERT_GT(topLeft.y, 0);
    m_doc->m_caret->ClearMode();

    Convert({"-size", "40x20", "xc:blue"}, "small.bmp");
    TCImgObj* small = Op().InsertPictureFromFile(Path("small.bmp"), nullptr, false);
    ASSERT_NE(small, nullptr);
    EXPECT_NEAR((small->m_rect.left + small->m_rect.right) / 2, centre.x, 20);
    EXPECT_NEAR((small->m_rect.top + small->m_rect.bottom) / 2, centre.y, 20);

    // Wider than the part on screen (400 pixels): it starts at its left edge, not left of it.
    Convert({"-size", "700x20", "xc:red"}, "wide.bmp");
    TCImgObj* wide = Op().InsertPictureFromFile(Path("wide.bmp"), nullptr, false);
    ASSERT_NE(wide, nullptr);
    EXPECT_NEAR(wide->m_rect.left, topLeft.x, 20);
    EXPECT_NEAR((wide->m_rect.top + wide->m_rect.bottom) / 2, centre.y, 20);
}

TEST_F(ViewPictures, TheTickStepsAnAnimatedPictureOnScreenAndStopsWhenNoneRuns)
{
    EXPECT_EQ(m_view->ArmRefreshTimer(false), 0) << "no animated picture yet";
    // Delay 0: every tick shows the next picture.
    Convert({"-delay", "0", "-size", "60x60", "xc:red", "xc:lime", "xc:blue"}, "anim.gif");
    m_doc->m_caret->ClearMode();
    TCImgObj* gif = Op().InsertPictureFromFile(Path("anim.gif"), nullptr, false);
    ASSERT_NE(gif, nullptr);
    ASSERT_TRUE(gif->IsAnimated());
    EXPECT_EQ(CollectAnimatedPictures(*m_view).size(), 1u);
    // The insertion started the timer.
    EXPECT_TRUE(m_view->IsTimerRunning(kAnimationTimer));
    EXPECT_EQ(m_view->ArmRefreshTimer(false), 1);

    m_view->InvalidateClientRect(nullptr, true);
    m_view->UpdateWindowNow();
    const QPoint at = ClientCentreOf(*gif);
    std::vector<QRgb> seen {m_view->Surface().pixel(at) & 0xFFFFFF};
    for (int tick = 0; tick < 3; ++tick) {
        m_view->OnTimer(kAnimationTimer);
        seen.push_back(m_view->Surface().pixel(at) & 0xFFFFFF);
    }
    // The three pictures in turn, and round again.
    EXPECT_EQ(seen, (std::vector<QRgb> {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}));
    EXPECT_TRUE(m_view->IsTimerRunning(kAnimationTimer));

    // A stopped animation is no longer counted: the next tick ends the timer.
    gif->m_imgFlags |= TCImgObj::kAnimationStopped;
    m_view->OnTimer(kAnimationTimer);
    EXPECT_FALSE(m_view->IsTimerRunning(kAnimationTimer));
}

// A selected floating picture shows the mark of its anchor (a small dark blue box where its
// paragraph begins) with its handles; deselected, the mark goes with them.
TEST_F(ViewPictures, ASelectedPageAnchoredPictureShowsItsAnchorMarkUntilDeselected)
{
    m_doc->m_caret->ClearMode();
    Convert({"-size", "40x20", "xc:red"}, "small.bmp");
    TCImgObj* picture = Op().InsertPictureFromFile(Path("small.bmp"), nullptr, false);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetPlacementMode(), 0);
    ASSERT_NE(picture->m_anchorLine, nullptr);
    ASSERT_EQ(m_doc->m_selection->GetFirstFrame(), picture);
    TPoint at;
    ASSERT_TRUE(AnchorMarkPoint(m_doc.get(), picture, at));
    int x = at.x, y = at.y;
    Op().PageToDeviceXY(picture->GetPage(), x, y);
    const QPoint mark = m_view->DocToClientPoint({x, y});
    ASSERT_TRUE(QRect(QPoint(0, 0), m_view->GetClientSize()).contains(mark)) << "scrolled to the anchor";
    const QRgb markColour = qRgb(0, 0, 0xC0); // COLORREF 0xC00000
    auto markPixels = [&] {
        int n = 0;
        for (int dy = -4; dy < 4; ++dy)
            for (int dx = -3; dx < 3; ++dx)
                n += (m_view->Surface().pixel(mark + QPoint(dx, dy)) & 0xFFFFFF) == (markColour & 0xFFFFFF);
        return n;
    };
    m_view->InvalidateClientRect(nullptr, true);
    m_view->UpdateWindowNow();
    EXPECT_GE(markPixels(), 30) << "shown with the selection marks";
    Op().DeselectAll();
    m_view->UpdateWindowNow();
    EXPECT_EQ(markPixels(), 0) << "erased with the selection";
}

TEST_F(ViewPictures, TheInsertCommandCascadesTheChosenFilesByTheOptions)
{
    for (const char* name : {"one.bmp", "two.bmp", "three.bmp"})
        Convert({"-size", "30x30", "xc:green"}, name);
    m_options.Env().SetOptionU8(kCascadeXOption, 5);
    m_options.Env().SetOptionU8(kCascadeYOption, uint8_t(-3));
    m_doc->m_caret->ClearMode();
    const int undoSteps = m_doc->m_undoManager->GetUndoCount();

    fw::ui::ScopedDialogScript script;
    script.Answer<TCImgFileDialogRecord>(TCImgFileDialogRecord::kTemplate, [&](TCImgFileDialogRecord& r) {
        EXPECT_EQ(r.mode, TCImgFileDialogRecord::kOpenSeveral);
        r.paths = {Path("one.bmp"), Path("two.bmp"), Path("three.bmp")};
        return fw::IDOK;
    });
    const int framesBefore = m_doc->m_nextFrameId;
    ASSERT_TRUE(m_view->OnCommand(kInsertPicturesCommand));
    std::vector<TCFrame*> pictures;
    for (int32_t id = framesBefore + 1; id <= m_doc->m_nextFrameId; ++id)
        if (TCFrame* f = m_doc->FindFrameById(id); dynamic_cast<TCImgObj*>(f))
            pictures.push_back(f);
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 1; i < pictures.size(); ++i) {
        // 5 mm right and 3 mm up: MulDiv(5, 14400, 254) and MulDiv(-3, 14400, 254) twips.
        EXPECT_EQ(pictures[i]->m_rect.left - pictures[i - 1]->m_rect.left, 283);
        EXPECT_EQ(pictures[i]->m_rect.top - pictures[i - 1]->m_rect.top, -170);
    }
    // Without a defined size each keeps its natural size: 30 pixels at 96 per inch.
    EXPECT_EQ(pictures[0]->m_rect.Width(), 450);
    EXPECT_EQ(pictures[0]->m_rect.Height(), 450);
    EXPECT_EQ(m_doc->m_undoManager->GetUndoCount(), undoSteps + 3);

    // Cancelled, nothing comes in.
    script.Answer<TCImgFileDialogRecord>(TCImgFileDialogRecord::kTemplate, [](TCImgFileDialogRecord&) { return fw::IDCANCEL; });
    const int32_t idsAfter = m_doc->m_nextFrameId;
    EXPECT_EQ(Op().InsertPictures(), 0);
    EXPECT_EQ(m_doc->m_nextFrameId, idsAfter);
}

} // namespace
