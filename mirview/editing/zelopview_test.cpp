// Page placement, the layout extent and the page-to-device mapping of the operation object.
#include "editing/zelop.h"

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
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
    void TearDown() override { SetAppEnv(nullptr); }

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
    SetAppEnv(&env);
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

} // namespace
