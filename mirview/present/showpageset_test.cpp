/*
 * Tests the page list in two ways. The first group uses bare records on the stack and checks the
 * arithmetic and the bookkeeping: fitting, neutral answers, delays, release of images and mapping
 * of rectangles. The ShowPages group builds a real document and renders it, then judges the result
 * by counting colours, since exact text pixels depend on anti-aliasing. Records must be added to a
 * set before it is asked about them, and the rendering tests also need the document set first.
 */
#include "present/showpageset.h"

#include <gtest/gtest.h>

#include "framework/gdi/metafile.h"
#include "model/frame.h"
#include "pictures/pageimages_testdoc.h"
#include "pictures/pageimages.h"
#include "present/pagepictures.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/showcanvas.h"

namespace {

using pagetest::kA4Height;
using pagetest::kA4Width;

TEST(ShowPageSet, FittingAndPortraitSizes)
{
    EXPECT_EQ(CShowPageSet::FitRect(50, 50, 100, 300), QRect(17, 0, 16, 50));
    CPresentPage portrait, landscape;
    CShowPageSet set;
    // The same paper with its sides swapped: A4's height serves as the landscape page's width.
    set.AddPage(&landscape, kA4Height, kA4Width);
    set.AddPage(&portrait, kA4Width, kA4Height);
    EXPECT_EQ(set.FitPortrait(1, 1024), 0u);
    // Cut to a whole number as FitRect does, not rounded. The window's width limits the scale, so
    // the height follows from it.
    const int fitted = int(kA4Height * (1024.0 / kA4Width));
    EXPECT_EQ(set.FitPortrait(2, 1024), uint32_t(fitted) * 65536u + 1024u);
    EXPECT_FALSE(set.IsPortrait(1));
    EXPECT_TRUE(set.IsPortrait(2));
    EXPECT_FALSE(set.IsPortrait(3));
}

TEST(ShowPageSet, PagesPastEitherEndGiveTheNeutralAnswers)
{
    CPresentPage page;
    page.m_transition = 7;
    page.m_delay = 9;
    CShowPageSet set;
    set.AddPage(&page, kA4Width, kA4Height);
    set.m_transition = 12;
    EXPECT_EQ(set.GetTransition(1), 12);
    set.m_transition = -1;
    EXPECT_EQ(set.GetTransition(1), 7);
    // The override is set again before the bad page numbers are tried: 59 instead of 12 then
    // proves that the range check comes before the override.
    set.m_transition = 12;
    // One past the end of a one-page list, then zero and a negative number.
    for (int n : {2, 0, -3}) {
        EXPECT_EQ(set.GetTransition(n), 59) << n;
        EXPECT_EQ(set.GetDelay(n), 0) << n;
        EXPECT_EQ(set.GetNextItemDelay(n), 0) << n;
        EXPECT_FALSE(set.IsPortrait(n)) << n;
    }
}

TEST(ShowPageSet, RecordDelayRoundsToSecondsOnThePageOrTheLastItem)
{
    CPresentPage page;
    CPresentFrame a, b;
    page.m_frames = {&a, &b};
    CShowPageSet set;
    set.AddPage(&page, kA4Width, kA4Height);
    set.RecordDelay(1, 300);
    EXPECT_EQ(page.m_delay, 1);
    // The step is still 0, so the time went to the page and the item keeps the 1 it started with.
    EXPECT_EQ(a.m_delay, 1);
    set.RecordDelay(1, 1600);
    EXPECT_EQ(page.m_delay, 2);
    // After the first item was played, its delay is the one recorded.
    CShowCanvas canvas;
    // PrepareNextItem maps the item's rectangle onto this screen size, so it is set before the
    // call.
    canvas.m_screenWidth = 800;
    canvas.m_screenHeight = 600;
    a.m_delay = 0;
    EXPECT_EQ(set.PrepareNextItem(canvas, 1, 100), 0); // the step advances even with delay 0
    EXPECT_EQ(page.m_itemStep, 1);
    // 2600 ms rounds to 3 seconds. The step is now 1, so index 0, item a, receives it and the page
    // keeps its 2.
    set.RecordDelay(1, 2600);
    EXPECT_EQ(a.m_delay, 3);
    EXPECT_EQ(page.m_delay, 2);
}

TEST(ShowPageSet, ReleaseOtherPageImagesFreesOnlyTheFirstOtherPage)
{
    CPresentPage p1, p2, p3;
    CShowPageSet set;
    for (CPresentPage* p : {&p1, &p2, &p3})
        set.AddPage(p, kA4Width, kA4Height);
    QImage img(4, 4, QImage::Format_RGB32);
    p1.SetBitmap(img);
    p2.SetMetafile({1, 2, 3});
    p3.SetBitmap(img);
    // Page 1 is found first and the search ends there, which leaves page 2 for the second call.
    // The third finds nothing, because page 3 is the one being kept.
    EXPECT_TRUE(set.ReleaseOtherPageImages(3));
    EXPECT_TRUE(p1.m_bitmap.isNull());
    EXPECT_FALSE(p2.m_metafile.empty());
    EXPECT_FALSE(p3.m_bitmap.isNull());
    EXPECT_TRUE(set.ReleaseOtherPageImages(3));
    EXPECT_TRUE(p2.m_metafile.empty());
    EXPECT_FALSE(set.ReleaseOtherPageImages(3));
}

TEST(ShowPageSet, MapPageRectPlacesItemsOnTheFittedPage)
{
    // The whole page lands on the fitted rectangle (within the percent the zoom is cut to).
    for (QSize screen : {QSize(1123, 794), QSize(1920, 1080), QSize(800, 1000)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height());
        const QRect fit = CShowPageSet::FitRect(screen.width(), screen.height(), kA4Height, kA4Width);
        const TRect r = CShowPageSet::MapPageRect({0, 0, kA4Height, kA4Width}, screen.width(), screen.height(), kA4Height,
                                                  kA4Width, 100);
        // The origin can be compared exactly: coordinate 0 maps to 0, and a zoom of 100 leaves the
        // margins unchanged.
        EXPECT_EQ(r.left, fit.left());
        EXPECT_EQ(r.top, fit.top());
        EXPECT_NEAR(r.Width(), fit.width(), fit.width() / 100 + 2);
        EXPECT_NEAR(r.Height(), fit.height(), fit.height() / 100 + 2);
        // A quarter of the page from its centre maps to the middle quarter.
        const TRect q = CShowPageSet::MapPageRect({kA4Height / 4, kA4Width / 4, kA4Height * 3 / 4, kA4Width * 3 / 4},
                                                  screen.width(), screen.height(), kA4Height, kA4Width, 100);
        EXPECT_NEAR(q.left - r.left, r.Width() / 4, 2);
        EXPECT_NEAR(q.Width(), r.Width() / 2, 2);
    }
}

// Joins the test fixture and the document maker, so tests call Make and Doc directly.
class ShowPages : public ::testing::Test, public pagetest::PageDoc {};

TEST_F(ShowPages, RenderPageBitmapDrawsThePageOverItsBackgroundWithoutItsItems)
{
    Make(2, true);
    CZelDoc& doc = Doc();
    // Page 1's blue picture is an item of the show.
    TCFrame* picture = nullptr;
    TCPage* page1 = doc.GetBodyPages()->GetAt(0);
    // Runs on without a break, so the last picture on the page is the one taken.
    for (TCFrame* f = page1->GetBodyFrames().GetFirst(); f; f = page1->GetBodyFrames().GetNext(f))
        if (dynamic_cast<TCImgObj*>(f))
            picture = f;
    ASSERT_NE(picture, nullptr);
    // The frame takes over the record, and item below is a borrowed pointer that stays good while
    // the frame keeps it.
    picture->SetPresentation(std::make_unique<CPresentFrame>());
    auto* item = dynamic_cast<CPresentFrame*>(picture->GetPresentation());
    CShowPageSet set;
    set.SetDocument(&doc);
    std::vector<std::unique_ptr<CPresentPage>> records;
    for (int n = 1; n <= 2; ++n) {
        TCPage* p = doc.GetBodyPages()->GetAt(n - 1);
        // The page owns its record and the set merely points to it, so the document has to outlive
        // the use of the set.
        p->m_showSettings = std::make_unique<CPresentPage>();
        auto* record = static_cast<CPresentPage*>(p->m_showSettings.get());
        // The set's common background is off by default, so a non-zero kind leads to the page's
        // own gradient. With green to black and style 1, both sampled points below must show the
        // start colour.
        record->m_backgroundKind = 1;
        record->m_gradientStyle = 1;
        record->m_startColour = fw::RGB(0, 128, 0);
        record->m_endColour = fw::RGB(0, 0, 0);
        set.AddPage(record, p->m_paper.m_width, p->m_paper.m_height);
    }
    const QImage bitmap = set.RenderPageBitmap(1, 600, 800);
    ASSERT_EQ(bitmap.size(), QSize(600, 800));
    // Green background where the page is blank, around it too; no blue item pixel.
    EXPECT_EQ(fw::gditest::PixelAt(bitmap, 5, 5), fw::RGB(0, 128, 0));
    EXPECT_EQ(fw::gditest::PixelAt(bitmap, 300, 700), fw::RGB(0, 128, 0));
    EXPECT_EQ(fw::gditest::CountColor(bitmap, bitmap.rect(), fw::RGB(0, 0, 255)), 0);
    // The page's text is there, in its band.
    const QRect band(0, 150, 600, 250);
    // Counts what is not plain background in the band; more than 20 such pixels are taken as text,
    // without relying on its exact shape.
    EXPECT_GT(band.width() * band.height() - fw::gditest::CountColor(bitmap, band, fw::RGB(0, 128, 0)), 20);
    // Kind 5 rendered the item alone, its picture in blue.
    ASSERT_FALSE(item->m_metafile.empty());
    const QImage itemImage = fw::gditest::Render(80, 80, [&](fw::DC& dc) { fw::PlayWmf(dc, item->m_metafile, QRect(0, 0, 80, 80)); });
    // Blue must cover more than half of the 6400 pixels, which leaves room for edges and blank
    // margins.
    EXPECT_GT(fw::gditest::CountColor(itemImage, itemImage.rect(), fw::RGB(0, 0, 255)), 80 * 80 / 2);
    // Page 2's pictures were not rendered; rendering it releases page 1's.
    set.RenderPageBitmap(2, 600, 800);
    EXPECT_TRUE(set.GetPage(1)->m_bitmap.isNull());
    EXPECT_FALSE(set.GetPage(2)->m_bitmap.isNull());
}

} // namespace

namespace {

TEST_F(ShowPages, TheShowsColourRulesReachThePageTextAndNothingOutsideTheShowsRendering)
{
    Make(1, false);
    CZelDoc& doc = Doc();
    ASSERT_NE(doc.GetPresentObj(), nullptr);
    const uint32_t oldFlags = doc.GetPresentObj()->m_flags;
    // Puts the flags back in its destructor, so they are restored even when a failed ASSERT leaves
    // the test early.
    struct Restore {
        CPresentObj* obj;
        uint32_t flags;
        ~Restore() { obj->m_flags = flags; }
    } restore{doc.GetPresentObj(), oldFlags};
    // The inversion is asked for through the document's CPresentObj; the set's own m_invertAll
    // stays 0.
    doc.GetPresentObj()->m_flags = CPresentObj::kInvertAll;
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    page->m_showSettings = std::make_unique<CPresentPage>();
    auto* record = static_cast<CPresentPage*>(page->m_showSettings.get());
    record->m_gradientStyle = 1;
    record->m_startColour = record->m_endColour = fw::RGB(0, 128, 0);
    CShowPageSet set;
    set.SetDocument(&doc);
    set.AddPage(record, page->m_paper.m_width, page->m_paper.m_height);
    // Outside a show rendering the slots change nothing.
    EXPECT_EQ(MapShowColor(fw::RGB(18, 52, 86)), fw::RGB(18, 52, 86));
    EXPECT_FALSE(ShowTextShadows());
    const QImage shown = set.RenderPageBitmap(1, 600, 800);
    // Light and dark pixels of the text (anti-aliased: few are exactly black or white).
    auto count = [](const QImage& img, const QRect& area, bool light) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = img.pixel(x, y);
                // The green background counts as neither: its red of 0 is not above 200 and its
                // green of 128 is not below 60. What is counted therefore comes from the text.
                n += light ? (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200)
                           : (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60);
            }
        return n;
    };
    // The show's own rendering inverts the text: black drawn white over the green background.
    const QRect text(0, 150, 600, 250); // the text box's band
    EXPECT_GT(count(shown, text, true), 20);
    // A single dark pixel would mean that part of the text escaped the inversion.
    EXPECT_EQ(count(shown, text, false), 0);
    // A page image exported afterwards keeps its black text.
    const std::vector<PagePicture> exported = RenderPagesToPictures(doc, 1, 1, false, 5, 96, false);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_GT(count(exported.front().bitmap, exported.front().bitmap.rect(), false), 20);
    // Black maps to itself again, so no colour rule is left active after both renderings.
    EXPECT_EQ(MapShowColor(0), 0u);
}

} // namespace
