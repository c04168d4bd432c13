// Page placement, the layout extent and the page-to-device mapping of the operation object.
#include "editing/zelop.h"

#include <algorithm>
#include <limits>

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include "app/appenv_testing.h"

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "app/services.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "docfile/zeldoc_testing.h"
#include "editing/editservices.h"
#include "editing/formatservices.h"
#include "editing/macrohooks_testing.h"
#include "editing/inputservices.h"
#include "editing/imageview_testing.h"
#include "layout/composer.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"

namespace {

constexpr int32_t kA4W = 11906, kA4H = 16838;

// A document whose body pages have the given paper heights (A4 width), its own operation object
// bound to it, and no program-wide options unless a test installs them.
class PlacementTest : public ::testing::Test {
protected:
    void SetPages(std::initializer_list<int32_t> heights)
    {
        TCPageArray* pages = m_doc.GetBodyPages();
        while (pages->GetSize() < int(heights.size()))
            pages->InsertPage(pages->GetSize(), std::make_unique<TCPage>());
        int i = 0;
        for (int32_t h : heights) {
            TCPage* p = pages->GetAt(i++);
            p->m_paper.m_width = kA4W;
            p->m_paper.m_height = h;
        }
    }
    TPoint At(int page) const { return m_op->m_pagePositions.GetPagePosition(page); }

    CZelDoc m_doc;
    TCZelOp* m_op = m_doc.GetZelOp();
};

TEST_F(PlacementTest, OnePageStandsOneMillimetreFromTheCorner)
{
    SetPages({kA4H});
    m_op->PlacePages(m_doc.GetBodyPages(), 1);
    EXPECT_EQ(At(1), (TPoint{57, 57}));
    m_op->ComputeLayoutExtent();
    EXPECT_EQ(m_op->m_extentWidth, 12020);
    EXPECT_EQ(m_op->m_extentHeight, 16952);
}

TEST_F(PlacementTest, ArrangementChoosesOneOrTwoColumns)
{
    TCAppEnv env;
    ScopedAppEnv options(&env);
    // Page 2 is taller than page 1: the next row still starts under page 1.
    SetPages({kA4H, 20000, kA4H, kA4H});
    const TPoint oneColumn[] = {{57, 57}, {57, 57 + kA4H + 114}, {57, 57 + kA4H + 114 + 20000 + 114}};
    const TPoint twoColumns[] = {{57, 57}, {kA4W + 114, 57}, {57, 57 + kA4H + 114}, {kA4W + 114, 57 + kA4H + 114}};
    struct Case {
        const char* name;
        uint8_t arrangement;
        uint8_t sideBySideOption;
        bool two;
    } cases[] = {
        {"arrangement 0", 0, 1, false},
        {"arrangement 1, option off", 1, 0, false},
        {"arrangement 1, option on", 1, 1, true},
        {"arrangement 2", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.GetPagination()->m_optionA = c.arrangement;
        env.SetOptionU8(605, c.sideBySideOption);
        m_op->PlacePages(m_doc.GetBodyPages(), 1);
        ASSERT_EQ(m_op->m_pagePositions.GetCount(), 4u);
        for (int i = 0; i < (c.two ? 4 : 3); ++i)
            EXPECT_EQ(At(i + 1), c.two ? twoColumns[i] : oneColumn[i]) << "page " << i + 1;
    }
    m_op->ComputeLayoutExtent();
    EXPECT_EQ(m_op->m_extentWidth, kA4W + 114 + kA4W + 57);
    EXPECT_EQ(m_op->m_extentHeight, std::max(57 + 20000, 57 + kA4H + 114 + kA4H) + 57);
}

TEST_F(PlacementTest, TableFollowsThePageCountAndKeepsEntriesBeforeTheStart)
{
    SetPages({kA4H, kA4H, kA4H});
    m_op->m_pagePositions.SetCount(5);
    m_op->m_pagePositions.SetPagePosition(1, {1, 2});
    m_op->m_pagePositions.SetPagePosition(2, {3, 4});
    m_op->PlacePages(m_doc.GetBodyPages(), 3);
    ASSERT_EQ(m_op->m_pagePositions.GetCount(), 3u);
    EXPECT_EQ(At(1), (TPoint{1, 2}));
    EXPECT_EQ(At(3), (TPoint{57, 4 + kA4H + 114}));

    // The multi-page view places pages itself: only the table's length changes here.
    DisplayOptionBits bits;
    bits.SetWord(m_op->m_optionBits);
    bits.Set(12, 1);
    m_op->m_optionBits = bits.GetWord();
    SetPages({kA4H, kA4H, kA4H, kA4H});
    m_op->PlacePages(m_doc.GetBodyPages(), 1);
    ASSERT_EQ(m_op->m_pagePositions.GetCount(), 4u);
    EXPECT_EQ(At(1), (TPoint{1, 2}));
    EXPECT_EQ(At(4), (TPoint{0, 0}));
}

TEST_F(PlacementTest, PageRectanglesMapThroughPositionOriginAndZoom)
{
    SetPages({kA4H, kA4H});
    m_op->PlacePages(m_doc.GetBodyPages(), 1);
    m_op->m_zoom = 50;
    m_op->m_resolutionX = 96;
    m_op->m_resolutionY = 120;
    m_op->m_scrollX = -600; // centred pages: the origin stays at 0
    m_op->m_scrollY = 1440;
    m_op->SyncMappingOrigin();
    EXPECT_EQ(m_op->m_mappingOriginX, 0);
    EXPECT_EQ(m_op->m_mappingOriginY, 1440);
    TRect r{0, 0, 1440, 2880};
    m_op->PageToDeviceRect(m_doc.GetBodyPages()->GetAt(1), &r);
    const int32_t y = 57 + kA4H + 114 - 1440;
    EXPECT_EQ(r, (TRect{fw::MulDiv(57, 4800, 144000), fw::MulDiv(y, 6000, 144000), fw::MulDiv(57 + 1440, 4800, 144000),
                        fw::MulDiv(y + 2880, 6000, 144000)}));
    EXPECT_EQ(m_op->DocToDeviceX(1440), 48);
    EXPECT_EQ(m_op->DocToDeviceY(1440), 60);

    TCDrawContext ctx;
    ctx.originX = 7;
    ctx.pass = 2;
    DisplayOptionBits bits;
    bits.SetEditorDefaults();
    bits.Set(13, 5);
    bits.Set(20, 1);
    m_op->m_optionBits = bits.GetWord();
    m_op->GetDrawContext(&ctx);
    EXPECT_EQ(ctx.dpiX, 96);
    EXPECT_EQ(ctx.dpiY, 120);
    EXPECT_EQ(ctx.zoom, 50);
    EXPECT_EQ(ctx.originX, 0);
    EXPECT_EQ(ctx.pass, 0);
    EXPECT_EQ(ctx.doc, &m_doc);
    EXPECT_EQ(ctx.options, bits);
}


TEST_F(PlacementTest, WebLayoutExtentReachesPastItsWidestAnchoredFrame)
{
    m_doc.m_flags |= CZelDoc::kWebLayout;
    TCPageArray* web = m_doc.GetWebPages();
    if (web->GetSize() == 0)
        web->InsertPage(0, std::make_unique<TCPage>());
    web->GetAt(0)->m_paper.m_width = kA4W;
    web->GetAt(0)->m_paper.m_height = kA4H;
    TCFrame* narrow = m_doc.NewFrame(TCFrame::kTextBox);
    narrow->SetFrameRect({100, 100, 5000, 2000});
    m_doc.GetBodyAnchoredFrames()->AddFrame(narrow, TCFrame::kNoZOrder);
    TCFrame* wide = m_doc.NewFrame(TCFrame::kTextBox);
    wide->SetFrameRect({1000, 1000, 20000, 3000});
    m_doc.GetBodyAnchoredFrames()->AddFrame(wide, TCFrame::kNoZOrder);
    m_op->PlacePages(web, 1);
    m_op->ComputeLayoutExtent();
    EXPECT_EQ(m_op->m_extentWidth, 20000 + 113);
    EXPECT_EQ(m_op->m_extentHeight, kA4H + 57 + 57);
}

// ---- document-to-device mapping ----

// Rounds a/b half away from zero, as Debian's Python computes it exactly; one line per case.
QStringList PythonQuotients(const QStringList& cases)
{
    QProcess py;
    py.start("/usr/bin/python3", QStringList{"-c", "import sys\n"
                                                   "from fractions import Fraction as F\n"
                                                   "for c in sys.argv[1:]:\n"
                                                   "  a,b=map(int,c.split('/'))\n"
                                                   "  q=F(a,b); r=int(abs(q)+F(1,2))\n"
                                                   "  print(r if q>=0 else -r)\n"}
                                         + cases);
    if (!py.waitForFinished(20000))
        return {};
    return QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The program's services (the typesetter reflows a web page) and a document of three A4 pages
// made the model's own way, whatever the tests before installed.
class MappingTest : public ::testing::Test {
protected:
    MappingTest()
    {
        TCPageArray* pages = m_doc.GetBodyPages();
        while (pages->GetSize() < 3)
            pages->InsertPage(pages->GetSize(), std::make_unique<TCPage>());
        for (int i = 0; i < 3; ++i) {
            pages->GetAt(i)->m_paper.m_width = kA4W;
            pages->GetAt(i)->m_paper.m_height = kA4H;
        }
        m_op->PlacePages(pages, 1);
    }
    TCPage* Page(int n) { return m_doc.GetBodyPages()->GetAt(n - 1); }

    bool m_installed = (InstallDocumentServices(), true);
    PlainZelDoc m_doc;
    TCZelOp* m_op = m_doc.GetZelOp();
};

TEST_F(MappingTest, LengthsRoundToTheNearestUnitHalvesAwayFromZero)
{
    EXPECT_EQ(m_op->DocToDeviceX(7), 0);
    EXPECT_EQ(m_op->DocToDeviceX(8), 1);
    EXPECT_EQ(m_op->DocToDeviceX(1440), 96);
    EXPECT_EQ(m_op->DeviceToDocX(96), 1440);

    struct Case {
        int n, zoom, dpiX, dpiY, originX, originY;
    };
    const Case cases[] = {
        {7, 100, 96, 96, 0, 0},       {-7, 100, 96, 96, 0, 0},      {750, 100, 96, 96, 0, 0},
        {-750, 100, 96, 96, 0, 0},    {1, 50, 96, 120, 300, 0},     {12345, 37, 96, 300, 0, 2000},
        {-2999, 400, 600, 72, 57, 57}, {123456, 10, 96, 96, 1000, 99}, {15, 150, 120, 96, 0, 0},
    };
    QStringList quotients;
    for (const Case& c : cases) {
        const int64_t sx = int64_t(c.zoom) * c.dpiX, sy = int64_t(c.zoom) * c.dpiY;
        quotients << QString("%1/144000").arg(int64_t(c.n) * sx)          // DocToDeviceX
                  << QString("%1/%2").arg(int64_t(c.n) * 144000).arg(sy)  // DeviceToDocY
                  << QString("%1/144000").arg((int64_t(c.n) + 57 - c.originX) * sx) // PageXToDevice, page 1
                  << QString("%1/%2").arg(int64_t(c.n) * 144000).arg(sx); // the doc part of DeviceXToPage
    }
    const QStringList expected = PythonQuotients(quotients);
    if (expected.isEmpty())
        GTEST_SKIP() << "/usr/bin/python3 is not available";
    ASSERT_EQ(expected.size(), quotients.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "n " << c.n << " zoom " << c.zoom << " dpi " << c.dpiX << "/" << c.dpiY);
        m_op->m_zoom = int16_t(c.zoom);
        m_op->m_resolutionX = c.dpiX;
        m_op->m_resolutionY = c.dpiY;
        m_op->m_mappingOriginX = c.originX;
        m_op->m_mappingOriginY = c.originY;
        EXPECT_EQ(m_op->DocToDeviceX(c.n), expected[int(4 * i)].toInt());
        EXPECT_EQ(m_op->DeviceToDocY(c.n), expected[int(4 * i + 1)].toInt());
        EXPECT_EQ(m_op->PageXToDevice(Page(1), c.n), expected[int(4 * i + 2)].toInt());
        EXPECT_EQ(m_op->DeviceXToPage(Page(1), c.n), expected[int(4 * i + 3)].toInt() + c.originX - 57);
        EXPECT_EQ(m_op->DeviceYToDoc(c.n), expected[int(4 * i + 1)].toInt() + c.originY);
    }
}

TEST_F(MappingTest, PagesFramesAndTheirAbsence)
{
    // A null page gives the argument back and changes nothing in place.
    EXPECT_EQ(m_op->PageXToDevice(nullptr, 1234), 1234);
    int x = 5, y = 6;
    m_op->PageToDeviceXY(nullptr, x, y);
    EXPECT_EQ(TPoint({x, y}), (TPoint{5, 6}));
    // A page number without an entry maps as if it lay at the surface origin.
    TCPage loose;
    loose.m_pageNumber = 40;
    EXPECT_EQ(m_op->PageXToDevice(&loose, 1440), 96);
    // Page 2 lies under page 1; a frame adds its corner; device to frame and back.
    TCFrame frame;
    frame.SetFrameRect({1440, 2880, 5000, 6000});
    frame.SetPage(Page(2), 0);
    const int pageTwoTop = 57 + kA4H + 114;
    EXPECT_EQ(m_op->FrameYToDevice(&frame, 0), fw::MulDiv(pageTwoTop + 2880, 96, 1440));
    int fx = 960, fy = 200;
    m_op->DeviceToFrameXY(&frame, fx, fy);
    EXPECT_EQ(fx, fw::MulDiv(960, 1440, 96) - 57 - 1440);
    // Points off the paper are pulled onto it.
    int cx = -40, cy = 100000;
    m_op->ClampToPageDevice(Page(1), cx, cy);
    EXPECT_EQ(cx, m_op->PageXToDevice(Page(1), 0));
    EXPECT_EQ(cy, m_op->PageYToDevice(Page(1), kA4H));
    TRect r{-5, -5, kA4W + 10, 100};
    ClampRectToPage(Page(1), r);
    EXPECT_EQ(r, (TRect{0, 0, kA4W, 100}));
}

TEST_F(MappingTest, SnappingToTheGridAndGuides)
{
    TCScopedEditingServices keep;
    DisplayOptionBits bits;
    bits.SetWord(m_op->m_optionBits);
    bits.Set(2, 1);  // guides
    bits.Set(10, 1); // grid
    bits.Set(11, 0); // no spacing yet: 2 mm
    m_op->m_optionBits = bits.GetWord();
    struct Case {
        int x, y;
        TPoint want;
    } gridCases[] = {{56, 57, {0, 113}}, {1, 113, {0, 113}}, {170, 169, {226, 113}}};
    for (const Case& c : gridCases) {
        TPoint p{c.x, c.y};
        EXPECT_TRUE(m_op->SnapToGuidesAndGrid(Page(1), p, false));
        EXPECT_EQ(p, c.want) << c.x << "," << c.y;
    }
    bits.SetWord(m_op->m_optionBits);
    EXPECT_EQ(bits.Get(11), 2) << "a spacing of 0 is replaced by 2";

    // A guide within twice the hit tolerance wins over the grid on its axis.
    EditingServices().hitTolerance = [](TCZelOp&) { return 30; };
    Page(1)->m_vGuideCount = 2;
    Page(1)->m_vGuides[0] = 700;
    Page(1)->m_vGuides[1] = 1000;
    TPoint p{1050, 170};
    EXPECT_TRUE(m_op->SnapToGuidesAndGrid(Page(1), p, false));
    EXPECT_EQ(p, (TPoint{1000, 226}));
    // A guide list of eleven offers nothing; the grid still snaps.
    Page(1)->m_vGuideCount = 11;
    p = {1050, 170};
    m_op->SnapToGuidesAndGrid(Page(1), p, false);
    EXPECT_EQ(p.x, 1017);
    // With Alt held nothing snaps.
    m_op->m_altDown = true;
    p = {1050, 170};
    EXPECT_FALSE(m_op->SnapToGuidesAndGrid(Page(1), p, false));
    EXPECT_EQ(p, (TPoint{1050, 170}));
}

TEST_F(MappingTest, ScrollLimitsAndThePagesOnScreen)
{
    TCImageView view(*m_op, 400, 600);
    m_op->ComputeLayoutExtent();
    EXPECT_EQ(view.scrollBarUpdates, std::vector<int>{}) << "the document's own object has no scroll bars";
    const int cw = m_op->DeviceToDocX(400), ch = m_op->DeviceToDocY(600);

    // Wider than the window: limited to the extent; left of the first page's margin it starts at
    // the margin, or in the middle when the text area does not fit.
    m_op->m_scrollX = -500;
    m_op->m_scrollY = 10000000;
    Page(1)->m_layout.m_left = Page(1)->m_layout.m_right = 0;
    m_op->ClampScrollOrigin();
    EXPECT_EQ(m_op->m_scrollX, 0);
    EXPECT_EQ(m_op->m_scrollY, m_op->m_extentHeight - ch);
    EXPECT_EQ(m_op->m_mappingOriginY, m_op->m_scrollY);
    Page(1)->m_layout.m_left = Page(1)->m_layout.m_right = 1700;
    m_op->m_scrollX = 0;
    m_op->ClampScrollOrigin();
    EXPECT_EQ(m_op->m_scrollX, 1700);
    Page(1)->m_layout.m_left = Page(1)->m_layout.m_right = 3100;
    m_op->m_scrollX = 0;
    m_op->ClampScrollOrigin();
    EXPECT_EQ(m_op->m_scrollX, (m_op->m_extentWidth - cw) / 2);
    // Narrower: centred (web layout starts at 0).
    m_op->m_zoom = 10;
    const int wide = m_op->DeviceToDocX(400);
    ASSERT_GT(wide, m_op->m_extentWidth);
    m_op->ClampScrollOrigin();
    EXPECT_EQ(m_op->m_scrollX, -(wide - m_op->m_extentWidth) / 2);
    EXPECT_EQ(m_op->m_mappingOriginX, 0);
    m_doc.m_flags |= CZelDoc::kWebLayout;
    m_op->ClampScrollOrigin();
    EXPECT_EQ(m_op->m_scrollX, 0);
    m_doc.m_flags &= ~CZelDoc::kWebLayout;
    m_op->m_zoom = 100;

    // The band from the middle of page 2 shows pages 2 and 3; from the top, pages 1 and 2.
    struct Case {
        int scrollY, first, last;
    } cases[] = {{57 + kA4H + 114 + 8000, 2, 3}, {0, 1, 1}, {57 + kA4H - 100, 1, 2}};
    for (const Case& c : cases) {
        m_op->m_scrollY = c.scrollY;
        m_op->FindPagesOnScreen();
        EXPECT_EQ(m_op->m_firstPageOnScreen, c.first) << c.scrollY;
        EXPECT_EQ(m_op->m_lastPageOnScreen, c.last) << c.scrollY;
    }
}

TEST_F(MappingTest, CurrentPageFollowsTheSelectionCaretOrTheRememberedPage)
{
    TCPageArray* pages = m_doc.GetBodyPages();
    while (pages->GetSize() < 5)
        pages->InsertPage(pages->GetSize(), std::make_unique<TCPage>());
    m_op->m_rememberedPage = 7;
    EXPECT_EQ(m_op->GetCurrentPageNumber(false), 5);
    EXPECT_EQ(m_op->m_rememberedPage, 5);
    EXPECT_EQ(m_op->GetCurrentPage(false), pages->GetAt(4));
    // Limited to the screen, the page on screen answers.
    m_op->m_firstPageOnScreen = 2;
    m_op->m_lastPageOnScreen = 3;
    EXPECT_EQ(m_op->GetCurrentPageNumber(true), 2);
    // A selected frame's page wins and is remembered.
    TCFrame* frame = m_doc.NewFrame(TCFrame::kRectangle);
    frame->SetPage(pages->GetAt(3), 0);
    pages->GetAt(3)->GetBodyFrames().AddFrame(frame, TCFrame::kNoZOrder);
    m_doc.m_selection->AddTail(frame);
    EXPECT_EQ(m_op->GetCurrentPageNumber(false), 4);
    EXPECT_EQ(m_op->m_rememberedPage, 4);
    m_doc.m_selection->RemoveAll(false);
}

TEST_F(MappingTest, ZoomFromTheOptionsWithinTenToFourHundred)
{
    TCAppEnv env;
    ScopedAppEnv options(&env);
    DisplayOptionBits::SetOptionsLoaded(true);
    env.SetOptionU8(604, 0); // a fixed zoom, no fit mode
    for (auto [option, zoom] : {std::pair{5, 100}, {500, 100}, {10, 10}, {400, 400}, {150, 150}}) {
        env.SetOptionU16(602, uint16_t(option));
        TCZelOp op;
        EXPECT_EQ(op.m_zoom, zoom) << option;
    }
    env.SetOptionU8(604, 2); // a fit mode asks for 100
    TCZelOp fitted;
    EXPECT_EQ(fitted.m_zoom, 100);
    DisplayOptionBits::SetOptionsLoaded(false);
}

TEST_F(MappingTest, WebLayoutAndBackRestoreZoomScrollAndPagesOnScreen)
{
    TCZelOp viewOp;
    viewOp.CopyFrom(*m_op);
    TCImageView view(viewOp, 800, 600);
    viewOp.m_zoom = 150;
    viewOp.m_scrollX = 300;
    viewOp.m_scrollY = 20000;
    viewOp.m_firstPageOnScreen = 2;
    viewOp.m_lastPageOnScreen = 3;
    viewOp.SwitchWebLayout(true);
    EXPECT_TRUE(m_doc.m_flags & CZelDoc::kWebLayout);
    EXPECT_EQ(view.commands.front(), 4703) << "the web layout's own zoom (100) has the command 4703";
    viewOp.SwitchWebLayout(false);
    EXPECT_FALSE(m_doc.m_flags & CZelDoc::kWebLayout);
    EXPECT_EQ(viewOp.m_zoom, 150);
    EXPECT_EQ(view.commands.back(), 4705);
    EXPECT_EQ(viewOp.m_scrollX, 300);
    EXPECT_EQ(viewOp.m_scrollY, 20000);
    EXPECT_EQ(viewOp.m_firstPageOnScreen, 2);
    EXPECT_EQ(viewOp.m_lastPageOnScreen, 3);
}

// A window whose scroll bars end where a test says.
class LimitedView : public TCImageView {
public:
    using TCImageView::TCImageView;
    bool GetScrollPosition(bool vertical, int& position, int& limit) const override
    {
        position = 0;
        limit = vertical ? limitY : limitX;
        return true;
    }
    int limitX = 0, limitY = 0;
};

TEST_F(MappingTest, GoingToAPageScrollsOnceClampsTheNumberAndRecordsIt)
{
    TCMacroCapture recorded;
    TCZelOp viewOp;
    viewOp.CopyFrom(*m_op);
    viewOp.ComputeLayoutExtent();
    LimitedView view(viewOp, 400, 300);
    const int pageStride = kA4H + 114;
    struct Case {
        uint16_t asked;
        int page;      // the page it lands on
        int limitY;    // the vertical bar's end (0: no limit)
        int scrollY;
    } cases[] = {
        {2, 2, 0, 57 + pageStride - 57},
        {0, 1, 0, 0},
        {99, 3, 0, 2 * pageStride},
        {3, 3, 20000, 20000}, // the bar ends above the page: the window stops at the bar's end
    };
    for (const Case& c : cases) {
        recorded.actions.clear();
        view.limitY = c.limitY;
        viewOp.m_scrollY = 1; // away from every target
        viewOp.GoToPage(c.asked);
        EXPECT_EQ(viewOp.m_scrollY, c.scrollY) << c.asked;
        EXPECT_EQ(viewOp.m_rememberedPage, c.page) << c.asked;
        EXPECT_EQ(recorded.actions, (std::vector<TCMacroCapture::Action>{{8251, {c.page}, {}}})) << "the clamped number is recorded: " << c.asked;
    }
    // Already there: nothing scrolls, records or repaints the window, but the selection is let go.
    TCFrame* frame = m_doc.NewFrame(TCFrame::kRectangle);
    frame->SetPage(Page(1), 0);
    Page(1)->GetBodyFrames().AddFrame(frame, TCFrame::kNoZOrder);
    m_doc.m_selection->AddTail(frame);
    viewOp.m_scrollY = 0;
    viewOp.m_scrollX = m_op->m_pagePositions.GetPagePosition(1).x - 57;
    view.invalidations.clear();
    recorded.actions.clear();
    viewOp.GoToPage(1);
    EXPECT_TRUE(recorded.actions.empty());
    // Letting the frame go repaints its marks; the window itself is not repainted.
    EXPECT_EQ(std::count(view.invalidations.begin(), view.invalidations.end(), TRect{-1, -1, -1, -1}), 0);
    EXPECT_EQ(m_doc.m_selection->GetCount(), 0);
    // While a script runs nothing is recorded.
    const bool wasRunning = std::exchange(InputState().scriptRunning, true);
    viewOp.GoToPage(2);
    InputState().scriptRunning = wasRunning;
    EXPECT_TRUE(recorded.actions.empty());
}

// A stored record can hold any resolution: the scale is kept within 32 bits instead of
// overflowing.
TEST_F(MappingTest, AnAbsurdStoredResolutionStaysWithinIntegers)
{
    m_op->m_resolutionX = std::numeric_limits<int32_t>::max();
    m_op->m_zoom = 400;
    EXPECT_EQ(m_op->DocToDeviceX(1000), fw::MulDiv(1000, std::numeric_limits<int32_t>::max(), 144000));
    m_op->m_pagePositions.SetPagePosition(1, {std::numeric_limits<int32_t>::max(), 0});
    m_op->m_mappingOriginX = std::numeric_limits<int32_t>::min();
    m_op->m_resolutionX = 96;
    m_op->m_zoom = 100;
    EXPECT_EQ(m_op->PageXToDevice(Page(1), 1000), fw::MulDiv(std::numeric_limits<int32_t>::max(), 9600, 144000));
}

// A damaged frame rectangle near the int range: frame and page points are held at the range's
// ends instead of wrapping (signed overflow, caught by the sanitizers).
TEST_F(MappingTest, AFrameAtTheEndOfTheIntRangeHoldsItsPointsThere)
{
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    TCFrame frame;
    frame.SetFrameRect({kMax - 10, kMin + 10, kMax, kMin + 20});
    int x = 100, y = -100;
    FrameToPageXY(&frame, x, y);
    EXPECT_EQ(TPoint({x, y}), (TPoint{kMax, kMin}));
    x = -100, y = 100;
    PageToFrameXY(&frame, x, y);
    EXPECT_EQ(TPoint({x, y}), (TPoint{kMin, kMax}));
    // Ordinary points map exactly as before.
    x = 5, y = 6;
    FrameToPageXY(&frame, x, y);
    PageToFrameXY(&frame, x, y);
    EXPECT_EQ(TPoint({x, y}), (TPoint{5, 6}));
}

// Narrowing the web page lays its whole text out again, not only its last line.
TEST_F(MappingTest, TheWebPageWidthReflowsAllItsText)
{
    TCPage* web = m_doc.GetWebPages()->GetAt(0);
    ASSERT_NE(web, nullptr);
    web->m_paper.m_width = 40000;
    web->m_layout.m_left = web->m_layout.m_right = 1000;
    auto* body = new TCFrame;
    body->m_type = TCFrame::kBodyText;
    web->GetBodyFrames().AddFrame(body, TCFrame::kNoZOrder);
    body->SetPage(web, 0);
    body->SetFrameRect({1000, 1000, 39000, 400000});
    TCLineList* list = body->EnsureLineList();
    const QString text = QStringLiteral("Words that fill a wide web page from one edge to the other edge. ").repeated(4);
    for (int i = 0; i < 2; ++i) {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(text + QChar(10), 0, 0);
        line->SetY(0);
        line->SetFlagByte(2, 0x01);
        list->AddTail(line);
    }
    for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
        ComposeParagraph(&m_doc, l, 1, 1);
    TCLine* first = list->GetFirst();
    const int wide = first->GetCharCount();
    ASSERT_EQ(list->GetCount(), 2) << "each paragraph fits one wide line";
    m_doc.m_flags |= CZelDoc::kWebLayout;
    m_op->FitWebPageWidth(false);
    EXPECT_EQ(web->m_paper.m_width, 11906);
    EXPECT_EQ(body->m_rect.right, 11906 - 1000);
    EXPECT_LT(list->GetFirst()->GetCharCount(), wide) << "the first paragraph breaks at the new width";
    EXPECT_GT(list->GetCount(), 2);
    m_doc.m_flags &= ~CZelDoc::kWebLayout;
}

} // namespace
