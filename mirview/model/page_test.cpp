/*
 * Checks paper sizes and pages against an in-memory document: defaults, body frames, guides,
 * master page lookup, storing and loading, emptiness, the body area and the handing over of text.
 * The fixture supplies factories for the headers and footers and a log of the message numbers the
 * model code shows. Tests that need page services replace the shared ones and put them back at
 * their end, so they must not run side by side in one process. The storing tests reload the bytes
 * into another page and compare fields, messages or a second store.
 */
#include "model/page.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "editing/charnode.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/modeltest_p.h"
#include "model/pagearray.h"

using namespace modeltest;

namespace {

class Pages : public ::testing::Test {
protected:
    // Members are built in this order, so the factories are in place before doc creates pages with
    // test headers and footers, and they outlive doc at teardown.
    ScopedFactories factories;
    MessageLog log;
    MemDoc doc;
    // Takes a 1-based page number, so Body(1) is index 0; a number past the end gives null.
    TCPage* Body(int n) { return doc.GetBodyPages()->GetAt(n - 1); }
};

// Records the view hints a change sends.
struct HintLog : fw::Document::Listener {
    void OnUpdate(Listener*, intptr_t hint, const fw::UpdateHint& object) override
    {
        // The hint is the address of a rectangle, copied here while the call still runs. A change
        // that sends a plain number as its hint, as RenumberFrom does with 1, must not happen
        // while this listens.
        rects.push_back(*reinterpret_cast<const TRect*>(hint));
        pages.push_back(object.object);
    }
    std::vector<TRect> rects;
    std::vector<void*> pages;
};

} // namespace

TEST(PaperSize, LookupIgnoresOrientation)
{
    // Code 4 measures 216 by 279 mm; here the long side comes first and the lookup still finds it.
    EXPECT_EQ(TCPaperSize::FindStandardPaper(279, 216), 4);
    EXPECT_EQ(TCPaperSize::FindStandardPaper(210, 297), 0);
    EXPECT_EQ(TCPaperSize::FindStandardPaper(190, 254), 16);
    // There is no tolerance: one millimetre more than the 210 of code 0 already gives the user
    // size.
    EXPECT_EQ(TCPaperSize::FindStandardPaper(211, 297), TCPaperSize::kUserSize);
    TCPaperSize p;
    const TPoint letter = TCPaperSize::GetStandardPaperSize(4);
    // Passing the height as the width keeps code 4 and shows the turn in m_landscape.
    p.SetPaperSize(letter.y, letter.x);
    EXPECT_EQ(p.m_code, 4);
    EXPECT_EQ(p.m_landscape, 1);
    EXPECT_EQ(TCPaperSize::GetPaperNameId(16), 21875);
    // 0 is the answer for a code that has no name.
    EXPECT_EQ(TCPaperSize::GetPaperNameId(17), 0);
}

TEST(PaperSize, DefaultAndArchiveValues)
{
    TCPaperSize a4;
    EXPECT_EQ(a4.m_code, 0);
    // 210 mm is 210 / 25.4 * 1440 = 11905.5 twips, held as 11906.
    EXPECT_EQ(a4.m_width, 11906);
    // The default paper depends on the interface language at construction: 1033, US English, gives
    // code 4 where the object built before the hook got 0.
    ScopedModelHooks english({.uiLanguage = [] { return 1033; }});
    TCPaperSize letter;
    EXPECT_EQ(letter.m_code, 4);
    // Unusual values, one of them negative, make a field that is dropped or read with the wrong
    // sign show up after the round trip.
    letter.m_edges[3] = -7;
    letter.m_extra = 9;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { letter.Serialize(ar); });
    EXPECT_EQ(bytes.size(), 28u);
    TCPaperSize back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_edges[3], -7);
    EXPECT_EQ(back.m_extra, 9);
    EXPECT_EQ(back.m_width, letter.m_width);
}

TEST_F(Pages, NewPageDefaults)
{
    TCPage page;
    EXPECT_EQ(page.m_pageNumber, 1);
    EXPECT_EQ(page.m_masterPageNumber, 1);
    EXPECT_EQ(page.m_pageFlags & TCPage::kShowMaster, TCPage::kShowMaster);
    EXPECT_EQ(page.m_hGuideCount, 0);
    EXPECT_EQ(page.m_vGuideCount, 0);
    EXPECT_EQ(page.m_layout, TCPageLayout());
}

TEST_F(Pages, BodyFramesFollowTheFlowNumbers)
{
    TCPage* page = Body(1);
    TCPageLayout& l = page->m_layout;
    l.m_columnCount[0] = 2;
    l.m_columnCount[1] = 3;
    l.m_regionSize[1] = 2000;
    for (int k = 0; k < 3; ++k)
        l.m_columnWidth[1][k] = 1000;
    // With widths of 1000 and gaps of 100, region 1's columns start 0, 1100 and 2200 to the right
    // of the left margin.
    l.m_columnGap[1][0] = l.m_columnGap[1][1] = 100;
    l.m_columnWidth[0][1] = 500;
    l.NumberColumns();
    ASSERT_TRUE(l.MoveColumnNumber(1, 2, 1)); // region 1's last column reads first
    TCFrame* first = page->CreateBodyFrames();
    ASSERT_NE(first, nullptr);
    std::vector<int32_t> lefts;
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f)) {
        EXPECT_EQ(f->m_type, TCFrame::kBodyText);
        EXPECT_EQ(f->GetPage(), page);
        lefts.push_back(f->m_rect.left);
    }
    const int32_t x = l.m_left;
    // Frames come in reading order, not in region order: region 1's column at 2200 was moved to
    // number 1, then follow region 0's two columns and the remaining two of region 1. The offset
    // 9638 is what region 0's first column and its gap take up.
    EXPECT_EQ(lefts, (std::vector<int32_t>{x + 2200, x, x + 9638, x, x + 1100}));
    // Region and column count from 0 here, so (1, 2) is the column that now reads first.
    EXPECT_EQ(page->GetNthBodyFrame(1, 2), first);

    TCPage none;
    // Without columns there is nothing to build, and the null result must be expected by callers.
    none.m_layout.m_columnCount[0] = 0;
    EXPECT_EQ(none.CreateBodyFrames(), nullptr);
}

TEST_F(Pages, CopySettingsMakesAtLeastOneColumn)
{
    TCPage source;
    source.m_paper.m_width = 20000;
    source.m_paper.m_further[1] = 5;
    source.m_layout.m_columnCount[0] = 0;
    source.m_layout.m_left = 1000;
    source.m_layout.m_right = 500;
    TCPage page;
    page.CopySettingsFrom(&source);
    EXPECT_EQ(page.m_paper.m_further[1], 5);
    EXPECT_EQ(page.m_layout.m_columnCount[0], 1);
    // The copied margins and paper width decide the single column that replaces the zero count:
    // 20000 - 1000 - 500 = 18500.
    EXPECT_EQ(page.m_layout.m_columnWidth[0][0], 18500);
    EXPECT_EQ(page.m_layout.m_flowNumber[0][0], 1);
}

TEST_F(Pages, GuidesRefuseTheEleventhAndMergeOnMove)
{
    HintLog hints;
    doc.AddListener(&hints);
    TCPage* page = Body(1);
    EXPECT_TRUE(page->AddGuide(true, 1000, 10));
    // The changed strip reaches one unit to either side of the guide and spans the full paper
    // width, so 1000 gives 999 to 1001.
    EXPECT_EQ(hints.rects.back(), (TRect{0, 999, page->m_paper.m_width, 1001}));
    EXPECT_EQ(hints.pages.back(), page);
    EXPECT_FALSE(page->AddGuide(true, 1005, 10)); // within tolerance of an existing guide
    // Nine more guides at 1100 to 1900 fill the ten slots, far enough apart that the tolerance of
    // 10 rejects none of them.
    for (int i = 1; i < 10; ++i)
        ASSERT_TRUE(page->AddGuide(true, 1000 + 100 * i, 10));
    EXPECT_FALSE(page->AddGuide(true, 9000, 10));
    // One message in total: the full page reports 34500, while the refusal of 1005 above stayed
    // silent.
    EXPECT_EQ(log.Ids(), std::vector<int>{34500});
    EXPECT_EQ(page->m_hGuideCount, 10);
    // Guide numbers are 1-based: 1203 lies 3 away from 1200, which sits in slot 2 and is therefore
    // guide 3.
    EXPECT_EQ(page->FindGuide(true, 1203, 5), 3);

    // Moving guide 3 onto guide 4 deletes guide 3.
    page->MoveGuide(true, 3, 1301, 10);
    EXPECT_EQ(page->m_hGuideCount, 9);
    // The later guides moved down one slot, so 1300 now stands where 1200 was.
    EXPECT_EQ(page->m_hGuides[2], 1300);
    page->MoveGuide(true, 1, 5000, 10);
    // A move leaves the guide in its slot, even when 5000 is now the largest position; the slots
    // are not kept sorted.
    EXPECT_EQ(page->m_hGuides[0], 5000);

    page->AddGuide(false, 300, 0);
    page->DeleteGuide(false, 1);
    // For a vertical guide the strip runs down the paper height, and deleting reports the same
    // strip that adding did.
    EXPECT_EQ(hints.rects.back(), (TRect{299, 0, 301, page->m_paper.m_height}));
    page->ClearGuides();
    EXPECT_EQ(page->m_hGuideCount, 0);
    // The document belongs to the fixture and outlives hints, so the listener has to leave before
    // this local is gone.
    doc.RemoveListener(&hints);
}

TEST_F(Pages, StoredGuideCountsBeyondTheSlotsAreClamped)
{
    TCPage* page = Body(1);
    page->CreateBodyFrames();
    page->m_hGuideCount = 1000; // as a damaged file could hold them
    page->m_vGuideCount = -7;
    page->m_hGuides[9] = 900;
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { page->Serialize(ar); }, &doc);
    // The bytes are already taken; the counts go back into range because this page stays in the
    // document.
    page->m_hGuideCount = page->m_vGuideCount = 0;

    auto read = std::make_unique<TCPage>(doc.GetBodyPages());
    TCPage* r = read.get();
    doc.GetBodyPages()->InsertPage(1, std::move(read));
    Load(bytes, [&](fw::Archive& ar) { r->Serialize(ar); }, &doc);
    // After the round trip 1000 has become the ten available slots and -7 has become 0.
    EXPECT_EQ(r->m_hGuideCount, 10);
    EXPECT_EQ(r->m_vGuideCount, 0);
    // Moving the last guide onto its neighbour and deleting the first stay inside the slots.
    r->m_hGuides[8] = 800;
    // Guide 10 is the last slot. 801 is 1 away from the 800 in slot 8, so guide 10 is dropped with
    // no slot behind it to move down.
    r->MoveGuide(true, 10, 801, 10);
    EXPECT_EQ(r->m_hGuideCount, 9);
    r->DeleteGuide(true, 1);
    EXPECT_EQ(r->m_hGuideCount, 8);
    // Deleting guide 1 shifts the others, taking 800 from slot 8 to slot 7.
    EXPECT_EQ(r->m_hGuides[7], 800);
}

TEST_F(Pages, MasterPageLookup)
{
    TCPageArray* masters = doc.GetMasterPages();
    masters->InsertPage(1, std::make_unique<TCPage>());
    TCPage* page = Body(1);
    page->m_masterPageNumber = 2;
    // The master number is 1-based, so 2 means index 1; 3 is past the two masters and gives null
    // below.
    EXPECT_EQ(page->GetMasterPage(&doc), masters->GetAt(1));
    page->m_masterPageNumber = 3;
    EXPECT_EQ(page->GetMasterPage(&doc), nullptr);
    page->m_masterPageNumber = 1;
    // While the document is in master page mode, even the valid number 1 finds no master.
    doc.m_flags |= CZelDoc::kMasterPageMode;
    EXPECT_EQ(page->GetMasterPage(&doc), nullptr);
    TCPage loose;
    EXPECT_EQ(loose.GetMasterPage(&doc), nullptr);
}

TEST_F(Pages, StoreLoadStoreIsIdentical)
{
    TCPage* page = Body(1);
    // Fields with no effect on the visible page get distinct values too, because the final byte
    // comparison must also cover what the model merely carries along.
    page->m_paper.m_extra = 0x1234;
    page->m_stored[1] = 0xCAFEF00D;
    page->m_vGuideCount = 2;
    page->m_vGuides[1] = -40;
    page->m_layout.m_reserved2 = 0x55;
    page->CreateBodyFrames();
    auto header = dynamic_cast<TestAttachment*>(page->m_header.get());
    ASSERT_NE(header, nullptr);
    header->value = 99;
    auto* note = new TCFrame;
    note->m_type = TCFrame::kFootnoteArea;
    note->m_id = 4;
    page->GetLayoutFrames().AddFrame(note, TCFrame::kNoZOrder);
    note->SetPage(page, 0);

    const std::vector<uint8_t> first = Store([&](fw::Archive& ar) { page->Serialize(ar); }, &doc);
    // The stored page opens with a 12-byte head, the tag at 0 and the fixed size at 4, followed by
    // the fixed part. The length check also keeps the two reads below inside the buffer.
    ASSERT_GE(first.size(), 12u + TCPage::kFixedSize);
    EXPECT_EQ(fw::RecordView(first).U32(0), TCPage::kTag);
    EXPECT_EQ(fw::RecordView(first).U32(4), TCPage::kFixedSize);

    auto read = std::make_unique<TCPage>(doc.GetBodyPages());
    TCPage* r = read.get();
    doc.GetBodyPages()->InsertPage(1, std::move(read)); // frames find their page by number
    r->m_pageNumber = 1;
    Load(first, [&](fw::Archive& ar) { r->Serialize(ar); }, &doc);
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(dynamic_cast<TestAttachment*>(r->m_header.get())->value, 99u);
    EXPECT_EQ(r->m_layout, page->m_layout);
    EXPECT_EQ(r->m_stored[1], 0xCAFEF00Du);
    EXPECT_EQ(r->GetBodyFrames().GetCount(), 1);
    EXPECT_EQ(r->GetFootnoteFrame()->m_id, 4);
    EXPECT_EQ(r->FindFootnoteFrame(4), r->GetFootnoteFrame());
    EXPECT_EQ(r->FindFrameById(4), r->GetFootnoteFrame());
    EXPECT_EQ(r->GetFirstFrame()->GetPage(), r);
    // Both pages carry the same number before the second store, so that the place of r in the
    // array cannot make the bytes differ.
    r->m_pageNumber = 1;
    EXPECT_EQ(Store([&](fw::Archive& ar) { r->Serialize(ar); }, &doc), first);
}

TEST_F(Pages, NineHundredRecordLoadsAndConvertsItsLayout)
{
    // Builds the older, shorter record by hand. The paper's 28 bytes come first, then the page
    // number at 28 and the master number at 30; the old layout starts at 132, which is why its
    // offsets are written as sums.
    fw::RecordBuffer rec(TCPage::kOldFixedSize);
    rec.I32(0, 11906);
    rec.I32(4, 16838);
    rec.U16(28, 1);
    rec.U16(30, 2);
    rec.U32(32, 1);
    rec.U16(132 + 0, 1500);   // old layout: top margin
    rec.U8(132 + 8, 1);       // one region of one column
    rec.U16(132 + 16, 40000); // region size beyond 16-bit signed
    rec.U16(132 + 40, 9000);
    rec.U8(132 + 232, 1);
    fw::RecordBuffer count(4);
    // The order is the one the page reads in: its record, header, footer, then the counts of its
    // two frame lists, with no frames behind them.
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) {
        WriteModelElement(ar, TCPage::kTag, rec);
        TestAttachment().Serialize(ar);
        TestAttachment().Serialize(ar);
        WriteModelElement(ar, TCFrameList::kCountTag, count);
        WriteModelElement(ar, TCFrameList::kCountTag, count);
    });
    TCPage page(doc.GetBodyPages());
    // The load context is shared state and decides whether the old size is accepted, so it is
    // switched off again before the second load.
    CZelDoc::GetLoadContext().nineHundredSignature = true;
    Load(bytes, [&](fw::Archive& ar) { page.Serialize(ar); }, &doc);
    CZelDoc::GetLoadContext().nineHundredSignature = false;
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(page.m_masterPageNumber, 2);
    EXPECT_EQ(page.m_layout.m_top, 1500);
    // Read as a signed 16-bit value, 40000 would have become -25536.
    EXPECT_EQ(page.m_layout.m_regionSize[0], 40000);
    EXPECT_EQ(page.m_layout.m_columnWidth[0][0], 9000);

    // The same bytes in a current document are a damaged page.
    TCPage current(doc.GetBodyPages());
    EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { current.Serialize(ar); }, &doc), fw::UserException);
    // This is the only message of the whole test, since the first load showed none.
    EXPECT_EQ(log.Ids(), std::vector<int>{9697});
}

TEST_F(Pages, EmptinessLooksAtNotesBodyTextAndFloatingFrames)
{
    TCPage* page = Body(1);
    page->CreateBodyFrames();
    EXPECT_TRUE(page->IsEmpty(false));

    TCLineList* lines = page->GetFirstFrame()->EnsureLineList();
    TCLine* line = lines->AddTail(new TCLine(lines));
    // A lone character 10 counts as content for IsEmpty(false) but is overlooked by IsEmpty(true);
    // adding 'A' makes both see text.
    line->EnsureNodes()->Add(TCCharNode{0, 0, 0, 10});
    EXPECT_FALSE(page->IsEmpty(false));
    EXPECT_TRUE(page->IsEmpty(true)); // only a paragraph end
    line->GetNodes()->Add(TCCharNode{0, 0, 0, 'A'});
    EXPECT_FALSE(page->IsEmpty(true));
    // Clears the text so that the floating frame alone decides the checks that follow.
    lines->DeleteAll();

    // A floating frame of the anchored list on this page keeps it from being empty.
    auto* floating = new TCFrame;
    floating->m_type = TCFrame::kRectangle;
    // The frame lives in the document's list and not in the page's own; SetPage is what ties it to
    // the page.
    doc.GetBodyAnchoredFrames()->AddFrame(floating, TCFrame::kNoZOrder);
    floating->SetPage(page, 0);
    EXPECT_EQ(page->GetFirstFloatingFrame(), floating);
    EXPECT_FALSE(page->IsEmpty(false));
    floating->m_flags |= 0x100; // in the text flow
    EXPECT_TRUE(page->IsEmpty(false));
}

TEST_F(Pages, BodyAreaLeavesRoomForHeaderFooterAndNotes)
{
    // PageServices hands out one shared set, so the test keeps a copy to put back at its end.
    TCPageServices saved = PageServices();
    // Takes the gap from the test attachment's value, which makes it 100 for the header and 200
    // for the footer.
    PageServices().headerFooterGap = [](const TCModelAttachment& s) {
        return int32_t(dynamic_cast<const TestAttachment&>(s).value);
    };
    PageServices().footnoteSpacing = [](CZelDoc*) { return 50; };
    TCPage* page = Body(1);
    dynamic_cast<TestAttachment&>(*page->m_header).value = 100;
    dynamic_cast<TestAttachment&>(*page->m_footer).value = 200;
    TCFrame* body = page->GetBodyFrames().AddFrame(new TCFrame, TCFrame::kNoZOrder);
    body->m_rect = {0, 1000, 5000, 9000};
    const std::pair<int, TRect> layout[] = {
        {TCFrame::kHeader, {0, 500, 5000, 1500}},
        {TCFrame::kFooter, {0, 8500, 5000, 9500}},
        {TCFrame::kFootnoteArea, {0, 7000, 5000, 8000}},
    };
    for (const auto& [type, rect] : layout) {
        TCFrame* f = page->GetLayoutFrames().AddFrame(new TCFrame, TCFrame::kNoZOrder);
        f->m_type = uint8_t(type);
        f->m_rect = rect;
    }
    // The top is the header's bottom plus its gap, 1500 + 100 = 1600, below the body's own 1000.
    // The bottom is the footer's top less its gap, 8500 - 200 = 8300, above the body's 9000.
    EXPECT_EQ(page->GetBodyArea(body, false), (TRect{0, 1600, 5000, 8300}));
    // With notes included the bottom follows the footnote area instead: its top of 7000 and the
    // spacing of 50 give 7050.
    EXPECT_EQ(page->GetBodyArea(body, true), (TRect{0, 1600, 5000, 7050}));
    TCFrame loose;
    loose.m_rect = {1, 2, 3, 4};
    // A frame that was not added to the page gets its own rectangle back.
    EXPECT_EQ(page->GetBodyArea(&loose, true), loose.m_rect);
    PageServices() = saved;
}

TEST_F(Pages, HandingTheTextMovesTheWholeChain)
{
    TCPageServices saved = PageServices();
    TCLine* reflowed = nullptr;
    // The service captures a local by reference, so the saved set must be restored before the test
    // returns.
    PageServices().reflowFrom = [&](TCLine* line) { reflowed = line; };
    TCPage* from = Body(1);
    from->CreateBodyFrames();
    TCFrame* second = from->GetBodyFrames().AddFrame(new TCFrame, TCFrame::kNoZOrder);
    second->m_type = TCFrame::kBodyText;
    second->SetPage(from, 0);
    TCLineList* a = from->GetFirstFrame()->EnsureLineList();
    TCLine* first = a->AddTail(new TCLine(a));
    TCLineList* b = second->EnsureLineList();
    b->AddTail(new TCLine(b));
    b->AddTail(new TCLine(b));

    TCPage to;
    to.CreateBodyFrames();
    // The first frame's list object itself changes owner and takes in the lines of the frames
    // after it: 1 + 2 = 3 lines.
    from->HandTextTo(to);
    EXPECT_EQ(from->GetFirstFrame()->PeekContent(), nullptr);
    TCLineList* moved = to.GetFirstFrame()->GetLineList();
    ASSERT_EQ(moved, a);
    EXPECT_EQ(moved->GetCount(), 3);
    EXPECT_EQ(moved->GetOwnerFrame(), to.GetFirstFrame());
    // The second frame keeps its list object, now empty, which is why b may still be asked here.
    EXPECT_EQ(b->GetCount(), 0);
    // Reflow starts at the first line of the moved chain, so the whole text is laid out anew in
    // its new frames.
    EXPECT_EQ(reflowed, first);
    PageServices() = saved;
}
