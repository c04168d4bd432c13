// The show window driven the way the program drives it: started through the document's settings
// on a view, stepped by its timers, keys and mouse, and closed back into its document.
#include "present/zelscreen.h"

#include <set>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/displayinfo.h"
#include "app/mainframe.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "include/imagefilter.h"
#include "model/fontcache.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "pictures/pictureinsert.h"
#include "present/effectpreview.h"
#include "present/flatbutton.h"
#include "present/presentbar.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/showcanvas.h"
#include "present/showclock.h"
#include "present/showdoc_testing.h"
#include "tableedit/tablemanager.h"
#include "view/zelview.h"

namespace {

constexpr QRect kMonitor(0, 0, 400, 300);

// One monitor for the show, and the program's handling of a closed show window, for a test.
class ShowEnvironment {
public:
    ShowEnvironment() : m_monitors(Displays().Monitors()), m_notice(CZelScreen::DestroyedNotice()), m_opener(CZelScreen::LinkOpener())
    {
        Displays().SetMonitors({TCMonitor{nullptr, kMonitor, kMonitor, true, "show"}});
        CZelScreen::DestroyedNotice() = [this](CZelScreen* screen, int lastPage) {
            ++notices;
            CMainFrame::OnPresentationDestroyed(screen, lastPage);
        };
        CZelScreen::LinkOpener() = {};
        CZelScreen::TypedPage() = -1;
    }
    ~ShowEnvironment()
    {
        Displays().SetMonitors(m_monitors);
        CZelScreen::DestroyedNotice() = m_notice;
        CZelScreen::LinkOpener() = m_opener;
        CZelScreen::TypedPage() = -1;
    }
    int notices = 0;

private:
    std::vector<TCMonitor> m_monitors;
    std::function<void(CZelScreen*, int)> m_notice;
    std::function<void(QWidget*, const QString&, int)> m_opener;
};

// A document of landscape A4 pages with show records: page n's transition from the list, page
// 1's items pictures of distinct colours with the given effects and delays.
class ShowTest : public ::testing::Test, public pagetest::PageDoc {
protected:
    using Item = showtest::Item;
    void MakeShow(int pages, std::vector<int> transitions, std::vector<Item> items, uint32_t flags, bool portrait = false)
    {
        Make(pages, false);
        showtest::AddShowRecords(*this, transitions, items, portrait);
        CZelDoc& doc = Doc();
        doc.GetPresentObj()->m_flags = flags;
        m_view = std::make_unique<CZelView>(&doc);
        m_view->OnInitialUpdate();
    }
    CZelScreen* Screen() { return Doc().GetPresentObj()->GetShowWindow(); }
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(Screen(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(Screen(), &release);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, Screen()->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(Screen(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Screen()->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(Screen(), &release);
    }
    void TearDown() override
    {
        if (Doc().GetPresentObj())
            Doc().GetPresentObj()->DeleteShowWindow();
        Settle();
        // Ended show windows are deleted later; without an event loop of its own the test
        // deletes them now, so that none is left (hidden, maybe still the active window) for a
        // later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_view.reset();
    }

    ShowEnvironment m_env;
    fw::ScriptedResponder m_responder;
    fw::ScopedPromptResponder m_prompts{&m_responder};
    ScopedShowClock m_clock;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(ShowTest, AnAutomaticRunPlaysItemsInOrderSkipsADelayZeroItemAndEndsAfterTheLastPage)
{
    constexpr uint32_t kSkipped = 0xFF00FF;
    MakeShow(5, {0, 1, 5, 20, 33},
             {{0, 1, 0x0000FF}, {9, 1, 0x00FF00}, {32, 1, 0xFF0000}, {0, 0, kSkipped}, {0, 1, 0x00FFFF}},
             CPresentObj::kAutoRun);
    // Every frame the window presents, with the page it belongs to.
    std::vector<std::pair<int, QImage>> frames;
    CPresentObj* show = Doc().GetPresentObj();
    show->StartShow(m_view.get(), false);
    CZelScreen* screen = Screen();
    ASSERT_NE(screen, nullptr);
    screen->onPresent = [&](const QRect&) { frames.emplace_back(screen->CurrentPage(), screen->Surface().copy()); };
    EXPECT_EQ(screen->geometry(), kMonitor);
    EXPECT_EQ(screen->CurrentPage(), 1);
    ASSERT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunTimer), 1) << "the first tick comes at once";
    screen->OnTimer(CZelScreen::kAutoRunTimer);
    EXPECT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunTimer), 1000) << "then the first item's delay";

    // Three items, one tick each, in their order and with their effects.
    std::vector<int> effects;
    for (int i = 0; i < 3; ++i) {
        screen->OnTimer(CZelScreen::kAutoRunTimer);
        effects.push_back(screen->Canvas()->m_playedEffect);
        EXPECT_EQ(screen->CurrentPage(), 1);
    }
    EXPECT_EQ(effects, (std::vector<int>{0, 9, 32}));
    // The delay-0 item ends the page: the next tick waits the page's delay and shows page 2.
    EXPECT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunTimer), 1000) << "the third item's delay";
    const QImage page1 = screen->Surface().copy();
    frames.clear();
    screen->OnTimer(CZelScreen::kAutoRunTimer);
    EXPECT_EQ(screen->CurrentPage(), 2);
    EXPECT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunTimer), 2000) << "page 2 stays the page's delay";
    EXPECT_EQ(screen->Canvas()->m_playedTransition, 1);
    ASSERT_GT(frames.size(), 2u) << "a transition of several frames";
    const QImage page2 = screen->Surface().copy();
    // Every transition frame holds only old page, new page or white edge pixels.
    for (const auto& [page, frame] : frames)
        for (int y = 0; y < frame.height(); y += 3)
            for (int x = 0; x < frame.width(); x += 3) {
                const QRgb p = frame.pixel(x, y);
                ASSERT_TRUE(p == page1.pixel(x, y) || p == page2.pixel(x, y) || p == qRgb(255, 255, 255))
                    << x << "," << y;
            }
    // Pages 3 to 5 follow at the page delay with their transitions.
    for (int page = 3, i = 0; page <= 5; ++page, ++i) {
        EXPECT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunTimer), 2000) << page;
        screen->OnTimer(CZelScreen::kAutoRunTimer);
        EXPECT_EQ(screen->CurrentPage(), page);
        EXPECT_EQ(screen->Canvas()->m_playedTransition, (std::vector<int>{5, 20, 33})[size_t(i)]);
    }
    // Past the last page the end timer takes over; when it fires the window closes and the main
    // frame's handler lets the document drop it.
    screen->OnTimer(CZelScreen::kAutoRunTimer);
    EXPECT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunTimer), 0);
    EXPECT_EQ(screen->TimerPeriod(CZelScreen::kAutoRunEndTimer), 2000);
    screen->OnTimer(CZelScreen::kAutoRunEndTimer);
    EXPECT_FALSE(screen->isVisible());
    Settle();
    EXPECT_EQ(m_env.notices, 1);
    EXPECT_EQ(show->GetShowWindow(), nullptr);
    // The skipped item never reached the screen.
    for (const auto& [page, frame] : frames)
        EXPECT_EQ(fw::gditest::CountColor(frame, frame.rect(), kSkipped), 0);
    EXPECT_EQ(fw::gditest::CountColor(page1, page1.rect(), kSkipped), 0);
    EXPECT_GT(fw::gditest::CountColor(page1, page1.rect(), 0x0000FF), 0) << "the first item was shown";
}

TEST_F(ShowTest, TypedPageNumbersAndEnter)
{
    struct Case {
        int pages;
        std::vector<int> keys;
        int from, page;
    } cases[] = {
        {20, {Qt::Key_1, Qt::Key_2, Qt::Key_Return}, 1, 12},
        {9, {Qt::Key_1, Qt::Key_2, Qt::Key_Return}, 1, 9},
        {9, {Qt::Key_0, Qt::Key_Return}, 5, 1},
        {9, {Qt::Key_Return}, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        MakeShow(c.pages, {}, {}, 0);
        Doc().GetPresentObj()->StartShow(m_view.get(), false);
        Screen()->GotoPage(c.from);
        for (int key : c.keys)
            Key(key);
        EXPECT_EQ(Screen()->CurrentPage(), c.page);
        EXPECT_EQ(CZelScreen::TypedPage(), -1);
        TearDown();
    }
}

TEST_F(ShowTest, ClicksStepItemsThenPagesAndEscapeLeavesTheViewOnTheLastPage)
{
    MakeShow(3, {}, {{0, 1, 0x0000FF}, {0, 1, 0x00FF00}}, 0);
    CPresentObj* show = Doc().GetPresentObj();
    show->StartShow(m_view.get(), false);
    // A mouse move shows the buttons on the bottom row, 40 pixels apart from the right.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), QPointF(200, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Screen(), &move);
    std::set<int> lefts;
    for (int i = 0; i < 7; ++i)
        lefts.insert(Screen()->Button(i)->geometry().left());
    EXPECT_EQ(lefts, (std::set<int>{400 - 40, 400 - 80, 400 - 120, 400 - 160, 400 - 200, 400 - 240}));
    EXPECT_EQ(Screen()->Button(5)->geometry(), QRect(400 - 40, 300 - 40, 30, 28)) << "the menu button";
    EXPECT_TRUE(Screen()->Button(1)->isVisibleTo(Screen())) << "next";
    EXPECT_FALSE(Screen()->Button(0)->isVisibleTo(Screen())) << "no previous on page 1";

    Click({200, 150});
    Click({200, 150});
    EXPECT_EQ(Screen()->CurrentPage(), 1) << "two clicks played the two items";
    Click({200, 150});
    EXPECT_EQ(Screen()->CurrentPage(), 2);
    Click({200, 150}, Qt::RightButton);
    EXPECT_EQ(Screen()->CurrentPage(), 1);
    EXPECT_EQ(m_responder.Beeps(), 1) << "back onto a landscape page asks for its bottom: a beep";
    Screen()->GotoPage(3);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Screen()->EndedByEscape());
    Settle();
    EXPECT_EQ(show->GetShowWindow(), nullptr);
    EXPECT_EQ(m_view->GetZelOp()->m_rememberedPage, 3) << "the view went to the page shown last";
}

TEST_F(ShowTest, EndingFromTheMenuLeavesTheViewWhereItWas)
{
    MakeShow(3, {}, {}, 0);
    m_view->GetZelOp()->m_rememberedPage = 0;
    Doc().GetPresentObj()->StartShow(m_view.get(), false);
    Screen()->GotoPage(3);
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("DejaVu Sans"));
    ASSERT_NE(Doc().GetFontCache()->Add(lf), nullptr);
    Screen()->OnCommand(CZelScreen::kEndShow);
    Settle();
    EXPECT_EQ(Doc().GetPresentObj()->GetShowWindow(), nullptr);
    EXPECT_EQ(m_view->GetZelOp()->m_rememberedPage, 0);
    EXPECT_EQ(Doc().GetFontCache()->GetCount(), 0) << "the fonts made for the show went with it";
}

TEST_F(ShowTest, LinksShowTheirPageOrGoToTheOpener)
{
    MakeShow(3, {}, {}, 0);
    std::vector<std::pair<QString, int>> opened;
    CZelScreen::LinkOpener() = [&](QWidget*, const QString& target, int mode) { opened.emplace_back(target, mode); };
    CPresentObj* show = Doc().GetPresentObj();
    show->StartShow(m_view.get(), false);
    // Two hot spots on page 1: the left half of the page leads to page 3, the right half opens
    // another document.
    auto* record = dynamic_cast<CPresentPage*>(Doc().GetBodyPages()->GetAt(0)->m_showSettings.get());
    ASSERT_NE(record, nullptr);
    record->AddLink({0, 0, pagetest::kA4Height / 2, pagetest::kA4Width}, CPresentLink::kPage, 3, QStringLiteral("mark"));
    record->AddLink({pagetest::kA4Height / 2, 0, pagetest::kA4Height, pagetest::kA4Width}, CPresentLink::kOpen, 1,
                    QStringLiteral("/tmp/other.mrt"));
    Click({320, 150});
    EXPECT_EQ(Screen()->CurrentPage(), 1) << "a link is followed, not stepped past";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<QString, int>{QStringLiteral("/tmp/other.mrt"), 1}));
    Click({80, 150});
    EXPECT_EQ(Screen()->CurrentPage(), 3);
}

TEST_F(ShowTest, UpdateShowRebuildsThePagesAsTheDocumentNowIs)
{
    MakeShow(2, {}, {{0, 1, 0x0000FF}, {0, 1, 0x00FF00}}, 0);
    CPresentObj* show = Doc().GetPresentObj();
    EXPECT_FALSE(show->UpdateShow(m_view.get())) << "no show runs";
    show->StartShow(m_view.get(), false);
    auto* record = dynamic_cast<CPresentPage*>(Doc().GetBodyPages()->GetAt(0)->m_showSettings.get());
    ASSERT_EQ(record->m_frames.size(), 2u);
    // The first item's frame loses its show record: it is no item any more.
    TCFrameList& frames = Doc().GetBodyPages()->GetAt(0)->GetBodyFrames();
    for (TCFrame* f = frames.GetFirst(); f; f = frames.GetNext(f))
        if (f->GetPresentation() && static_cast<CPresentFrame*>(f->GetPresentation())->m_order == 0) {
            f->SetPresentation(nullptr);
            break;
        }
    EXPECT_TRUE(show->UpdateShow(m_view.get()));
    EXPECT_EQ(record->m_frames.size(), 1u);
    // The page is drawn anew with the former item on it; the remaining one still waits.
    const QImage shown = Screen()->Surface();
    EXPECT_GT(fw::gditest::CountColor(shown, shown.rect(), 0x0000FF), 0);
    EXPECT_EQ(fw::gditest::CountColor(shown, shown.rect(), 0x00FF00), 0);
}

TEST_F(ShowTest, AShowStartsAtTheCurrentPageOrAtPageOneInMasterPageMode)
{
    MakeShow(3, {}, {}, 0);
    m_view->GetZelOp()->GoToPage(2);
    Doc().GetPresentObj()->StartShow(m_view.get(), false);
    EXPECT_EQ(Screen()->CurrentPage(), 2);
    Doc().GetPresentObj()->DeleteShowWindow();
    Doc().m_flags |= CZelDoc::kMasterPageMode;
    Doc().GetPresentObj()->StartShow(m_view.get(), false);
    Doc().m_flags &= ~CZelDoc::kMasterPageMode;
    EXPECT_EQ(Screen()->CurrentPage(), 1);
}

TEST_F(ShowTest, ShowWideDelayAndTransitionLeaveThePagesOwnAsStored)
{
    MakeShow(2, {7, 9}, {}, CPresentObj::kSamePageDelay | CPresentObj::kSameTransition);
    CPresentObj* show = Doc().GetPresentObj();
    show->m_pageDelay = 11;
    show->m_transition = 3;
    show->StartShow(m_view.get(), false);
    EXPECT_EQ(Screen()->PageSet().GetDelay(1), 11);
    EXPECT_EQ(Screen()->PageSet().GetTransition(2), 3);
    auto* page2 = dynamic_cast<CPresentPage*>(Doc().GetBodyPages()->GetAt(1)->m_showSettings.get());
    EXPECT_EQ(page2->m_delay, 2) << "the document keeps the page's own delay";
    EXPECT_EQ(page2->m_transition, 9);
}

TEST_F(ShowTest, StartingAShowFromTheViewEndsACellBlock)
{
    MakeShow(2, {}, {}, 0);
    TCTableManager* tables = m_view->GetZelOp()->GetTableManager();
    ASSERT_NE(tables, nullptr);
    tables->m_selectionState = 1;
    ASSERT_TRUE(m_view->OnCommand(4613));
    ASSERT_NE(Screen(), nullptr);
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_EQ(tables->m_selectionState, 0);
    EXPECT_EQ(tables->m_currentTable, nullptr);
}

// The mouse resting at the top edge brings the thumbnail bar; its pictures jump to pages.
class BarTest : public ShowTest {
protected:
    // Rests the mouse in the top rows until the hover timer fires.
    CPresentBar* Hover()
    {
        const QPoint at(200, 4);
        QCursor::setPos(Screen()->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Screen()->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Screen(), &move);
        EXPECT_EQ(Screen()->TimerPeriod(CZelScreen::kBarTimer), 800);
        Screen()->OnTimer(CZelScreen::kBarTimer);
        return Screen()->Bar();
    }
    void ClickBar(CPresentBar* bar, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
    }
};

TEST_F(BarTest, ThreePortraitPagesFitAndAClickShowsAPageUntransitioned)
{
    MakeShow(3, {5, 5, 5}, {}, 0, true);
    Doc().GetPresentObj()->StartShow(m_view.get(), false);
    // The mouse that only passes the top edge brings nothing.
    QCursor::setPos(Screen()->mapToGlobal(QPoint(200, 150)));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 4), QPointF(Screen()->mapToGlobal(QPoint(200, 4))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Screen(), &move);
    Screen()->OnTimer(CZelScreen::kBarTimer);
    EXPECT_EQ(Screen()->Bar(), nullptr);

    CPresentBar* bar = Hover();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->BarHeight(), 82) << "58 pixels of A4 height at 5 per inch, and 24";
    EXPECT_EQ(bar->geometry(), QRect(kMonitor.left(), kMonitor.top(), kMonitor.width(), 82));
    EXPECT_FALSE(bar->UpDown()->isEnabled()) << "all three fit";
    EXPECT_EQ(bar->CloseButton()->text(), fw::LoadResourceString(CPresentBar::kCloseCaption));
    EXPECT_EQ(bar->CurrentIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect pic = bar->PictureRect(i);
        EXPECT_EQ(pic, QRect(54 + i * 49 + 5, 5, 41, 58));
        EXPECT_EQ(bar->HitSlot(pic.center().x(), false), i);
    }
    // The pictures are the pages' thumbnails; the current page's frame has its own colour.
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage thumbnail = Screen()->PageSet().GetThumbnail(2);
    ASSERT_EQ(thumbnail.size(), QSize(41, 58));
    const QRect pic2 = bar->PictureRect(1);
    EXPECT_EQ(shown.pixel(pic2.center()), thumbnail.pixel(pic2.center() - pic2.topLeft()));
    const QRect pic1 = bar->PictureRect(0);
    EXPECT_EQ(shown.pixel(pic1.left() + 10, pic1.top() - 2), CPresentBar::kCurrentColour);
    EXPECT_EQ(shown.pixel(pic2.left() + 10, pic2.top() - 2), CPresentBar::kFaceColour);

    // A click on page 3 hides the bar and shows the page.
    std::vector<QRect> presented;
    Screen()->onPresent = [&](const QRect& r) { presented.push_back(r); };
    ClickBar(bar, bar->PictureRect(2).center());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->HideTimerRunning());
    EXPECT_EQ(Screen()->CurrentPage(), 3);
    // The current page's picture only hides the bar.
    ASSERT_EQ(Hover(), bar);
    EXPECT_EQ(bar->CurrentIndex(), 2);
    presented.clear();
    ClickBar(bar, bar->PictureRect(2).center());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(Screen()->CurrentPage(), 3);

    // The half-second check keeps the bar while the mouse is on it, hides it once it is not.
    ASSERT_EQ(Hover(), bar);
    EXPECT_TRUE(bar->HideTimerRunning());
    QCursor::setPos(bar->mapToGlobal(QPoint(100, 40)));
    bar->OnHideTimer();
    EXPECT_TRUE(bar->isVisible());
    QCursor::setPos(Screen()->mapToGlobal(QPoint(200, 200)));
    bar->OnHideTimer();
    EXPECT_FALSE(bar->isVisible());

    // The button ends the show.
    ASSERT_EQ(Hover(), bar);
    bar->CloseButton()->click();
    EXPECT_FALSE(bar->isVisible());
    Settle();
    EXPECT_EQ(Doc().GetPresentObj()->GetShowWindow(), nullptr);
}

TEST_F(BarTest, PagesThatDoNotFitScrollAndSlotsAreHitWithTheirGaps)
{
    // Landscape A4 at 5 pixels per inch: 58 wide, slots of 66; a 400-pixel bar holds 5 and part
    // of the sixth after its 54-pixel strip.
    MakeShow(12, std::vector<int>(12, 5), {}, 0);
    Doc().GetPresentObj()->StartShow(m_view.get(), false);
    EXPECT_EQ(Screen()->Canvas()->m_playedTransition, 5);
    CPresentBar* bar = Hover();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->BarHeight(), 41 + 24);
    ASSERT_TRUE(bar->UpDown()->isEnabled());
    EXPECT_EQ(bar->UpDown()->Upper(), 12 - 6);
    struct Case {
        int x;
        bool clamp;
        int slot;
    } cases[] = {
        {10, false, -1}, {54, false, -1}, {55, false, -1}, {56, false, 0}, {119, false, 0},
        {120, false, -1}, {122, false, 1}, {10, true, 11}, {54, true, 0}, {120, true, 1}, {399, true, 5},
        {54 + 12 * 66, false, -1}, {54 + 12 * 66, true, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar->HitSlot(c.x, c.clamp), c.slot) << c.x << (c.clamp ? " clamped" : "");
    // The right arrow moves the pictures on by one page.
    bar->UpDown()->Arrow(true)->click();
    EXPECT_EQ(bar->FirstVisible(), 1);
    EXPECT_TRUE(bar->PictureRect(0).isEmpty());
    EXPECT_EQ(bar->PictureRect(1).left(), 54 + 5);
    EXPECT_EQ(bar->HitSlot(56, false), 1);
    int presents = 0;
    Screen()->onPresent = [&](const QRect&) { ++presents; };
    ClickBar(bar, bar->PictureRect(4).center());
    EXPECT_EQ(Screen()->CurrentPage(), 5);
    EXPECT_EQ(presents, 1) << "shown at once, without its transition";
    Screen()->onPresent = nullptr;
    // Shown again, the bar keeps its place in the pages.
    ASSERT_EQ(Hover(), bar);
    EXPECT_EQ(bar->FirstVisible(), 1);
    EXPECT_EQ(bar->CurrentIndex(), 4);
    // Once the show has ended the bar lets go of its pages: the window object may outlive the
    // document's pages until it is deleted, and a mouse over it must not reach them.
    Screen()->OnCommand(CZelScreen::kEndShow);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->HitSlot(60, true), -1);
    EXPECT_TRUE(bar->PictureRect(0).isEmpty());
}

// An animated picture's frames are played into the page picture on the animation clock.
TEST_F(ShowTest, AnimationTicksDrawEachNewFrameAndKeepItWhenAsked)
{
    MakeShow(1, {}, {}, 0);
    auto* record = dynamic_cast<CPresentPage*>(Doc().GetBodyPages()->GetAt(0)->m_showSettings.get());
    ASSERT_NE(record, nullptr);
    Doc().GetPresentObj()->StartShow(m_view.get(), false);
    // Two frames, red then green, each shown for one tick (100 clock units).
    const auto frame = [](uint32_t colour) {
        fw::WmfRecorder wmf;
        wmf.SetMapMode(fw::MM_ANISOTROPIC);
        wmf.SetWindowExt(100, 100);
        wmf.SelectBrush(fw::LogBrush::Solid(colour));
        wmf.SelectPen(fw::StockPen(fw::NULL_PEN));
        wmf.Rectangle(0, 0, 101, 101);
        return wmf.Finish();
    };
    // A quarter of the page from its top-left quarter point, in page units.
    const TRect inPage{pagetest::kA4Height / 4, pagetest::kA4Width / 4, pagetest::kA4Height / 2,
                       pagetest::kA4Width / 2};
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        record->ClearAnimations();
        record->AddAnimation({frame(0x0000FF), frame(0x00FF00)}, {100, 100}, inPage, keep);
        Screen()->ShowPage(1, true, false, true);
        ASSERT_EQ(Screen()->TimerPeriod(CZelScreen::kAnimationTimer), 200);
        const QImage before = Screen()->Surface().copy();
        std::vector<QRect> presented;
        Screen()->onPresent = [&](const QRect& r) { presented.push_back(r); };
        Screen()->OnTimer(CZelScreen::kAnimationTimer);
        ASSERT_EQ(presented.size(), 1u);
        // The picture's place on the screen: a quarter of the fitted page from its quarter point.
        const QRect area = presented[0];
        EXPECT_NEAR(area.left(), 100, 4);
        EXPECT_NEAR(area.width(), 100, 4);
        EXPECT_NEAR(area.height(), 71, 4);
        const QImage after = Screen()->Surface();
        EXPECT_EQ(fw::gditest::CountColor(after, area, 0x00FF00), area.width() * area.height())
            << "the second frame over the whole rectangle";
        EXPECT_EQ(fw::gditest::CountColor(after, after.rect(), 0x00FF00), area.width() * area.height());
        QImage a = after.copy(), b = before.copy();
        for (QImage* img : {&a, &b})
            QPainter(img).fillRect(area, Qt::black);
        EXPECT_EQ(a, b) << "nothing else changed";
        // Kept frames join the page picture; the others leave it as rendered.
        const QImage& page = Screen()->Canvas()->BasePage();
        EXPECT_EQ(fw::gditest::CountColor(page, area, 0x00FF00), keep ? area.width() * area.height() : 0);
        Screen()->onPresent = nullptr;
    }
    // Pen mode stops the clock.
    Screen()->OnCommand(8907);
    EXPECT_EQ(Screen()->TimerPeriod(CZelScreen::kAnimationTimer), 0);
}

// A real animated picture on a page: the show collects it in page units and the clock steps
// through its frames where the page shows it.
TEST_F(ShowTest, AnAnimatedPictureOnThePageStepsOnTheShowsClock)
{
    MakeShow(1, {}, {}, 0);
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("anim.gif"));
    QProcess convert;
    convert.start(QStringLiteral("convert"), {QStringLiteral("-delay"), QStringLiteral("0"), QStringLiteral("-size"),
                                              QStringLiteral("60x60"), QStringLiteral("xc:red"),
                                              QStringLiteral("xc:lime"), QStringLiteral("xc:blue"), gif});
    ASSERT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0);
    CZelDoc& doc = Doc();
    TCImgStack& store = *doc.GetImgStack();
    tagIMAGECALLBACK cb = PictureLoadCallback();
    const int32_t key = store.LoadImage(gif, true, &cb);
    ASSERT_NE(key, 0);
    TCImgObj* picture = doc.CreateImageFrame(gif, key, true);
    ASSERT_NE(picture, nullptr);
    TakePictureLoadResults(*picture, cb);
    ASSERT_TRUE(picture->IsAnimated());
    const TRect place{4000, 3000, 8000, 7000};
    picture->SetFrameRect(place, true);
    TCPage* page1 = doc.GetBodyPages()->GetAt(0);
    page1->GetBodyFrames().AddFrame(picture, TCFrame::kNoZOrder);
    picture->SetPage(page1, 0);

    doc.GetPresentObj()->StartShow(m_view.get(), false);
    auto* record = dynamic_cast<CPresentPage*>(page1->m_showSettings.get());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_animations.size(), 1u);
    EXPECT_EQ(record->m_animations[0]->m_rect, picture->m_rect);
    EXPECT_EQ(record->m_animations[0]->m_frames.size(), 3u) << "the picture's own image and its two frames";
    ASSERT_EQ(Screen()->TimerPeriod(CZelScreen::kAnimationTimer), 200);
    const TRect r = CShowPageSet::MapPageRect(picture->m_rect, 400, 300, record->m_pageWidth, record->m_pageHeight, 100);
    const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::vector<QRgb> seen{Screen()->Surface().pixel(centre) & 0xFFFFFF};
    for (int tick = 0; tick < 6 && seen.size() < 4; ++tick) {
        Screen()->OnTimer(CZelScreen::kAnimationTimer);
        const QRgb now = Screen()->Surface().pixel(centre) & 0xFFFFFF;
        if (now != seen.back())
            seen.push_back(now);
    }
    EXPECT_EQ(seen, (std::vector<QRgb>{0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}));
}

// The transition preview of the settings: a prompt until played, one play at a time, the prompt
// back a second after.
TEST(EffectPreview, PlaysOnceAtATimeAndThePromptReturns)
{
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    QWidget dialog;
    dialog.resize(300, 200);
    fw::WmfRecorder wmf;
    wmf.SetMapMode(fw::MM_ANISOTROPIC);
    wmf.SetWindowExt(10, 10);
    wmf.SelectBrush(fw::LogBrush::Solid(0x0000FF));
    wmf.SelectPen(fw::StockPen(fw::NULL_PEN));
    wmf.Rectangle(0, 0, 11, 11);
    CEffectPreview* preview = CreateEffectPreview(&dialog, QRect(10, 10, 120, 90), 1500, wmf.Finish());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->objectName(), QStringLiteral("1500"));
    EXPECT_EQ(preview->Picture().size(), QSize(120, 90));
    EXPECT_EQ(fw::gditest::CountColor(preview->Picture(), preview->Picture().rect(), 0x0000FF), 120 * 90)
        << "the metafile fills the picture";
    EXPECT_EQ(fw::gditest::CountColor(preview->Surface(), preview->Surface().rect(), 0x0000FF), 0) << "the prompt";
    EXPECT_GT(preview->Surface().size().width(), 0);
    EXPECT_FALSE(PlayEffectPreview(nullptr, 5));

    int presents = 0;
    preview->Canvas().SetPresenter([&](const QRect&) { ++presents; });
    ASSERT_TRUE(PlayEffectPreview(preview, 5));
    EXPECT_TRUE(preview->IsRunning());
    EXPECT_EQ(preview->Canvas().m_playedTransition, 5);
    EXPECT_GT(presents, 1);
    EXPECT_EQ(fw::gditest::CountColor(preview->Surface(), preview->Surface().rect(), 0x0000FF), 120 * 90);
    // A second click while the first play shows does nothing.
    const int played = presents;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(preview->mapToGlobal(QPoint(5, 5))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &press);
    EXPECT_EQ(presents, played);
    EXPECT_TRUE(preview->PromptTimerRunning());
    preview->OnPromptTimer();
    EXPECT_FALSE(preview->IsRunning());
    EXPECT_FALSE(preview->PromptTimerRunning());
    EXPECT_EQ(fw::gditest::CountColor(preview->Surface(), preview->Surface().rect(), 0x0000FF), 0) << "the prompt again";
    // A click now plays again.
    QApplication::sendEvent(preview, &press);
    EXPECT_GT(presents, played);
    DestroyEffectPreview(preview);
    EXPECT_TRUE(dialog.findChildren<CEffectPreview*>().isEmpty());
}

} // namespace
