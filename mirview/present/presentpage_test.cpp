/*
 * Tests how the slide-show settings of pages and frames are stored, read back, copied, edited and
 * given their starting values. The storage tests lay out an element's fixed part at explicit
 * offsets, put the element header before it, load the bytes into an object and compare its fields;
 * some store the object again and compare the bytes. The damage tests expect a failed load to end
 * in defaults without an exception. The last groups check that default records are not written
 * behind their frame or page, and that new records start from the profile.
 */
#include "present/presentpage.h"

#include <gtest/gtest.h>

#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "model/frame.h"
#include "model/pagearray.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

std::vector<uint8_t> StorePage(CPresentPage& p)
{
    return Store([&](fw::Archive& ar) { p.Serialize(ar); });
}

// A page element with the given fixed part, followed by the given strokes.
std::vector<uint8_t> PageElement(const fw::RecordBuffer& fixed, const std::vector<CMouseStroke>& strokes = {})
{
    // The strokes follow the page as elements of their own, outside its fixed part. Nothing here
    // sets the stroke count, so the caller must put it at offset 36 of the fixed part.
    return Store([&](fw::Archive& ar) {
        WriteModelElement(ar, CPresentPage::kTag, fixed);
        for (const CMouseStroke& s : strokes)
            s.Write(ar);
    });
}

// Setting i sits at offset 4 × i and holds 100 + i, so a wrong offset shows up as a wrong value:
// offset 32 must read 108. The size must be at least 36, and the tests count on the bytes behind
// that being zero.
fw::RecordBuffer NineSettings(size_t size)
{
    fw::RecordBuffer r(size);
    for (int i = 0; i < 9; ++i)
        r.I32(4 * size_t(i), 100 + i);
    return r;
}

CMouseStroke Stroke(int32_t width, std::vector<TPoint> points, int32_t kind = 0)
{
    CMouseStroke s;
    s.m_width = width;
    s.m_colour = 0x123456;
    s.m_points = std::move(points);
    s.m_kind = kind;
    return s;
}

} // namespace

TEST(PresentPage, MemoAndStrokesRoundTripByteForByte)
{
    CPresentPage p;
    p.m_transition = 12;
    p.m_memo = "abc";
    p.m_memoWidth = 300;
    p.m_memoHeight = 200;
    p.m_optionFlags = 0x80000001; // unknown bits are kept
    // The two strokes differ in width, points and kind, so a swap or a lost field would show.
    p.m_strokes = {Stroke(3, {{1, 2}, {3, 4}}), Stroke(5, {{7, 8}, {9, 10}}, CMouseStroke::kEllipse)};
    const std::vector<uint8_t> bytes = StorePage(p);

    // Element header (tag, fixed size, tail size) then the fixed part: 70 + 2 × 3 bytes.
    ASSERT_GE(bytes.size(), 12u + 76u);
    const fw::RecordView v(bytes);
    EXPECT_EQ(v.U32(0), CPresentPage::kTag);
    EXPECT_EQ(v.U32(4), 76u);
    // 12 skips the element header. In the fixed part the stroke count is at 36, the memo length in
    // UTF-16 units at 40 and the text at 68; three units end at 74, where the two-byte terminator
    // brings the part to 76.
    EXPECT_EQ(v.U32(12 + 36), 2u);
    EXPECT_EQ(v.U32(12 + 40), 3u);
    EXPECT_EQ(v.Utf16(12 + 68, 3), "abc");
    EXPECT_EQ(v.U16(12 + 74), 0);
    EXPECT_EQ(v.U32(12 + 76), CMouseStroke::kTag);
    // The stroke's own header starts at 12 + 76, with its size four bytes in: 24 fixed bytes plus
    // two points of 8 bytes each make 40.
    EXPECT_EQ(v.U32(12 + 76 + 4), 24u + 16u);

    CPresentPage back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_memo, "abc");
    EXPECT_EQ(back.m_optionFlags, 0x80000001u);
    ASSERT_EQ(back.m_strokes.size(), 2u);
    EXPECT_EQ(back.m_strokes[1].m_kind, CMouseStroke::kEllipse);
    EXPECT_EQ(back.m_strokes[1].m_points, (std::vector<TPoint>{{7, 8}, {9, 10}}));
    // Comparing the whole output again also covers the fields that have no check of their own
    // above.
    EXPECT_EQ(StorePage(back), bytes);
}

TEST(PresentPage, OlderLayoutsReadAsFarAsTheirSizeReaches)
{
    {
        SCOPED_TRACE("36 bytes: the nine settings, no strokes");
        CPresentPage p;
        // The old memo and stroke are there to be removed: a layout that has no room for them must
        // clear them, not leave them standing.
        p.m_memo = "old";
        p.m_strokes.push_back(Stroke(1, {{1, 1}}));
        Load(PageElement(NineSettings(36)), [&](fw::Archive& ar) { p.Serialize(ar); });
        // The first and the last of the nine settings, at offsets 0 and 32, bracket the whole
        // block.
        EXPECT_EQ(p.m_backgroundKind, 100);
        EXPECT_EQ(p.m_soundId, 108);
        EXPECT_TRUE(p.m_strokes.empty());
        EXPECT_TRUE(p.m_memo.isEmpty());
    }
    {
        SCOPED_TRACE("50 bytes: stroke count and a terminated memo at 44, no option flags");
        fw::RecordBuffer r = NineSettings(50);
        r.U32(36, 1);
        r.Utf16(44, "hi");
        r.U32(52 - 4, 0); // keeps the memo's terminator inside the element
        CPresentPage p;
        Load(PageElement(r, {Stroke(2, {{5, 6}})}), [&](fw::Archive& ar) { p.Serialize(ar); });
        EXPECT_EQ(p.m_memo, "hi");
        // Offset 44 holds the memo text in this layout but the memo width in the 70-byte one. A
        // width other than 0 would mean that the letters had been read as a number.
        EXPECT_EQ(p.m_memoWidth, 0);
        EXPECT_EQ(p.m_optionFlags, 0u);
        ASSERT_EQ(p.m_strokes.size(), 1u);
        EXPECT_EQ(p.m_strokes[0].m_points[0], (TPoint{5, 6}));
    }
    {
        SCOPED_TRACE("70 bytes with L = 0: an empty memo, sizes and flags read");
        fw::RecordBuffer r = NineSettings(70);
        // In the 70-byte layout the memo width is at 44 and the option flags are at 52. The length
        // at 40 stays 0, which must empty the old memo without stopping the reading of the other
        // fields.
        r.I32(44, 640);
        r.U32(52, 1);
        CPresentPage p;
        p.m_memo = "old";
        Load(PageElement(r), [&](fw::Archive& ar) { p.Serialize(ar); });
        EXPECT_TRUE(p.m_memo.isEmpty());
        EXPECT_EQ(p.m_memoWidth, 640);
        EXPECT_EQ(p.m_optionFlags, 1u);
    }
}

// Each case breaks one size or count. The load must not throw and must not leave a half-read page:
// even settings that came before the damage have to be back at their defaults.
TEST(PresentPage, DamagedElementsLeaveTheDefaults)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    fw::RecordBuffer longMemo = NineSettings(70);
    // Two units would need 4 bytes behind offset 68 plus a terminator, but the element ends at 70.
    longMemo.U32(40, 2); // two units claimed, none there
    fw::RecordBuffer twoStrokes = NineSettings(70);
    twoStrokes.U32(36, 2); // only one follows
    fw::RecordBuffer oneStroke = NineSettings(70);
    oneStroke.U32(36, 1);
    fw::RecordBuffer badStroke(24 + 8);
    badStroke.I32(8, 2); // two points claimed, room for one
    // The bad stroke is appended by hand, since PageElement only takes CMouseStroke objects, whose
    // point count comes from their real points.
    std::vector<uint8_t> badStrokeBytes = PageElement(oneStroke);
    const std::vector<uint8_t> strokeEl =
        Store([&](fw::Archive& ar) { WriteModelElement(ar, CMouseStroke::kTag, badStroke); });
    badStrokeBytes.insert(badStrokeBytes.end(), strokeEl.begin(), strokeEl.end());
    fw::RecordBuffer negative(24);
    // Offset 8 of a stroke is its point count. Read as unsigned, -1 would be 4294967295, so the
    // sign has to be handled before the count is used as a size.
    negative.I32(8, -1);
    std::vector<uint8_t> negativeBytes = PageElement(oneStroke);
    const std::vector<uint8_t> negEl = Store([&](fw::Archive& ar) { WriteModelElement(ar, CMouseStroke::kTag, negative); });
    negativeBytes.insert(negativeBytes.end(), negEl.begin(), negEl.end());
    std::vector<uint8_t> hugeSize = PageElement(NineSettings(36));
    // Byte 4 of the element header is the fixed size, behind the four-byte tag.
    fw::PutU32(hugeSize.data() + 4, 0x7FFFFFF0); // fixed size far past the stream

    const Case cases[] = {
        {"memo longer than the element", PageElement(longMemo)},
        {"stroke count past the strokes", PageElement(twoStrokes, {Stroke(1, {{1, 1}})})},
        {"point count past the stroke", badStrokeBytes},
        {"negative point count", negativeBytes},
        {"element shorter than the settings", PageElement(fw::RecordBuffer(20))},
        {"fixed size past the stream", hugeSize},
        {"another element", Store([](fw::Archive& ar) { WriteModelElement(ar, 0x11000000, fw::RecordBuffer(36)); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPresentPage p;
        // The page starts out filled, so a load that simply gave up and left the object alone
        // would fail the checks below.
        p.m_memo = "kept?";
        p.m_strokes.push_back(Stroke(1, {{1, 1}}));
        p.m_transition = 7;
        EXPECT_NO_THROW(Load(c.bytes, [&](fw::Archive& ar) { p.Serialize(ar); }));
        EXPECT_TRUE(p.IsDefault());
        // The memo needs its own check because IsDefault does not look at it.
        EXPECT_TRUE(p.m_memo.isEmpty());
        EXPECT_TRUE(p.m_strokes.empty());
    }
}

TEST(PresentPage, DefaultTestLooksAtTheTextShadowBitButNotTheMemo)
{
    CPresentPage p;
    p.m_memo = "note";
    p.m_memoWidth = 10;
    EXPECT_TRUE(p.IsDefault());
    // A flag bit other than kTextShadow does not make the page worth storing.
    p.m_optionFlags = 0x2;
    EXPECT_TRUE(p.IsDefault());
    p.m_optionFlags = CPresentPage::kTextShadow;
    EXPECT_FALSE(p.IsDefault());
    // The flags go back to 0 so that the stroke alone has to make the difference.
    p.m_optionFlags = 0;
    p.AddStroke(1, 0, std::vector<TPoint>{{1, 1}}, 0);
    EXPECT_FALSE(p.IsDefault());
}

TEST(PresentPage, CopyClearsThePictureKeyKeepsTheSoundAndDuplicatesStrokes)
{
    CPresentPage src;
    src.m_pictureKey = 9;
    src.m_soundId = 4;
    src.m_delay = 11;
    src.m_memo = "m";
    src.m_strokes = {Stroke(2, {{1, 2}}), Stroke(3, {{3, 4}})};
    src.m_thumbnail = QImage(2, 2, QImage::Format_RGB32);
    CPresentPage dst;
    dst.m_soundId = 6;
    dst.m_pictureKey = 5;
    dst.m_thumbnail = QImage(1, 1, QImage::Format_RGB32);
    // The target starts with its own key, sound and thumbnail, which tells three outcomes apart:
    // the key becomes 0, neither 9 nor 5; the sound stays 6; and the thumbnail is dropped, not
    // replaced by the source's.
    dst = src;
    EXPECT_EQ(dst.m_pictureKey, 0);
    EXPECT_EQ(dst.m_soundId, 6);
    EXPECT_EQ(dst.m_delay, 11);
    EXPECT_EQ(dst.m_memo, "m");
    EXPECT_TRUE(dst.m_thumbnail.isNull());
    ASSERT_EQ(dst.m_strokes.size(), 2u);
    // Changing the source after the copy shows that the points are not shared.
    src.m_strokes[0].m_points[0] = {99, 99};
    EXPECT_EQ(dst.m_strokes[0].m_points[0], (TPoint{1, 2}));
}

TEST(PresentPage, SortItemsPutsFramesInPlayOrder)
{
    CPresentFrame a, b, c;
    a.m_order = 3;
    b.m_order = 1;
    c.m_order = 2;
    CPresentPage p;
    // The page holds plain pointers to frames on this function's stack, so it must neither delete
    // nor copy them; sorting only reorders the pointers.
    p.m_frames = {&a, &b, &c};
    p.SortItems();
    EXPECT_EQ(p.m_frames, (std::vector<CPresentFrame*>{&b, &c, &a}));
    CPresentFrame far1, far2;
    // The two extremes catch a comparison done by subtraction, which would overflow and turn the
    // order round.
    far1.m_order = INT32_MIN;
    far2.m_order = INT32_MAX;
    p.m_frames = {&far2, &far1};
    p.SortItems();
    EXPECT_EQ(p.m_frames, (std::vector<CPresentFrame*>{&far1, &far2}));
}

TEST(PresentPage, RemovingStrokes)
{
    CPresentPage p;
    EXPECT_EQ(p.RemoveLastStroke(), TRect{});
    p.AddStroke(2, 0xFF, std::vector<TPoint>{{10, 40}, {30, 20}}, CMouseStroke::kLine);
    EXPECT_EQ(p.m_strokes[0].m_kind, CMouseStroke::kLine);
    p.AddStroke(1, 0, std::vector<TPoint>{}, 0);
    // The stroke without points goes first and covers no area, so the rectangle is empty, just as
    // for a page without strokes.
    EXPECT_EQ(p.RemoveLastStroke(), TRect{});
    // The points span 10 to 30 across and 20 to 40 down. With 2 added on each side that gives 8,
    // 18, 32, 42, in the right order although the second point is higher than the first.
    EXPECT_EQ(p.RemoveLastStroke(), (TRect{8, 18, 32, 42}));
    EXPECT_TRUE(p.m_strokes.empty());

    for (int i = 0; i < 4; ++i)
        p.AddStroke(i, 0, std::vector<TPoint>{{i, i}}, 0);
    // Strokes go from the end: of the widths 0, 1, 2 and 3, only 0 is left.
    p.RemoveStrokes(3);
    ASSERT_EQ(p.m_strokes.size(), 1u);
    EXPECT_EQ(p.m_strokes[0].m_width, 0);
    // A count above the number of strokes empties the list, and so does a negative one.
    p.RemoveStrokes(5);
    EXPECT_TRUE(p.m_strokes.empty());
    p.AddStroke(1, 0, std::vector<TPoint>{{1, 1}}, 0);
    p.RemoveStrokes(-1);
    EXPECT_TRUE(p.m_strokes.empty());
}

TEST(PresentPage, ClearItemsKeepsStrokesAndFrameRecords)
{
    CPresentFrame f;
    CPresentPage p;
    p.m_frames = {&f};
    p.AddLink({0, 0, 10, 10}, 7, 2, "x");
    EXPECT_EQ(p.m_links[0]->m_kind, CPresentLink::kOpenSecond);
    p.AddOleArea(nullptr, {}, "");
    p.AddAnimation({{1}, {2}}, {100, 100}, {}, 1);
    p.SetMetafile({1, 2, 3});
    p.m_bitmap = QImage(1, 1, QImage::Format_RGB32);
    p.AddStroke(1, 0, std::vector<TPoint>{{1, 1}}, 0);
    // Clearing drops the items, the metafile and the bitmap. The strokes stay, and so does the
    // frame record, which the page only points to and which lives on the stack here.
    p.ClearItems();
    EXPECT_TRUE(p.m_frames.empty() && p.m_links.empty() && p.m_oleAreas.empty() && p.m_animations.empty());
    EXPECT_TRUE(p.m_metafile.empty());
    EXPECT_TRUE(p.m_bitmap.isNull());
    EXPECT_EQ(p.m_strokes.size(), 1u);
}

TEST(PresentFrame, OldAndCurrentElements)
{
    // The 12-byte element ends before the order at offset 12, so the order must stay 0 there; the
    // 24-byte one reads 9.
    for (uint32_t size : {12u, 24u}) {
        SCOPED_TRACE(size);
        fw::RecordBuffer r(size);
        r.I32(0, 5);
        r.I32(4, 2);
        r.I32(8, 3);
        if (size == 24)
            r.I32(12, 9);
        const auto bytes = Store([&](fw::Archive& ar) { WriteModelElement(ar, CPresentFrame::kTag, r); });
        CPresentFrame f;
        Load(bytes, [&](fw::Archive& ar) { f.Serialize(ar); });
        EXPECT_EQ(f.m_effect, 5);
        EXPECT_EQ(f.m_soundId, 3);
        EXPECT_EQ(f.m_order, size == 24 ? 9 : 0);
        if (size == 24) {
            EXPECT_EQ(Store([&](fw::Archive& ar) { f.Serialize(ar); }), bytes);
        }
    }
    // Eight bytes are less than the shortest accepted layout, so nothing of it may be taken over.
    CPresentFrame shortOne;
    Load(Store([](fw::Archive& ar) { WriteModelElement(ar, CPresentFrame::kTag, fw::RecordBuffer(8)); }),
         [&](fw::Archive& ar) { shortOne.Serialize(ar); });
    EXPECT_TRUE(shortOne.IsDefault());
}

TEST(PresentFrame, CopyLeavesTheMetafileBehind)
{
    CPresentFrame a;
    a.m_order = 4;
    a.SetPlacement({1, 2, 3, 4}, 17, 8);
    a.SetMetafile({1, 2});
    CPresentFrame b(a);
    EXPECT_EQ(b.m_order, 4);
    EXPECT_EQ(b.m_frameId, 17);
    EXPECT_EQ(b.m_rect, (TRect{1, 2, 3, 4}));
    // The picture data stays with the source, while order, placement and frame id are copied.
    EXPECT_TRUE(b.m_metafile.empty());
    EXPECT_EQ(a.m_metafile.size(), 2u);
}

TEST(PresentFrame, StoredAfterItsFrameOnlyWhenNotDefault)
{
    ScopedFactories factories;
    fw::TempProfile profile;
    // The factories have to be registered before the load below, so that the element behind the
    // frame can be turned back into a presentation record.
    RegisterPresentationFactories();
    TCFrame f;
    f.m_id = 5;
    auto p = std::make_unique<CPresentFrameInfo>();
    // The random effect counts as a default, and the order does not count at all, so nothing is
    // written behind the frame.
    p->m_effect = CPresentFrame::kRandomEffect;
    p->m_order = 6; // not looked at
    f.SetPresentation(std::move(p));
    EXPECT_EQ(Store([&](fw::Archive& ar) { f.Serialize(ar); }).size(), 12u + TCFrame::kFixedSize);
    // Storing also removes a default record from the frame, so a pointer kept from before the call
    // must not be used again.
    EXPECT_EQ(f.GetPresentation(), nullptr);

    auto q = std::make_unique<CPresentFrameInfo>();
    q->m_effect = 7;
    q->m_order = 2;
    f.SetPresentation(std::move(q));
    const auto bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); });
    TCFrame back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    auto* read = dynamic_cast<CPresentFrame*>(back.GetPresentation());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_effect, 7);
    EXPECT_EQ(read->m_order, 2);
    // The test sets no id on the record itself; the 5 comes from the frame's m_id.
    EXPECT_EQ(read->m_frameId, 5);
}

TEST(PresentAnimation, AdvancesByItsDelaysAndWraps)
{
    CPresentAnimation a;
    EXPECT_FALSE(a.Advance());
    EXPECT_EQ(a.CurrentFrame(), nullptr);
    // Each Advance counts 100. The first frame needs two calls for its 200, the second needs one
    // for its 100, and then the sequence returns to the first. True means that the frame has
    // changed.
    a.Set({200, 100}, {{1}, {2}}, 1);
    EXPECT_FALSE(a.Advance()); // 100 of 200
    EXPECT_TRUE(a.Advance());
    EXPECT_EQ(*a.CurrentFrame(), PresentMetafile{2});
    EXPECT_TRUE(a.Advance());
    EXPECT_EQ(*a.CurrentFrame(), PresentMetafile{1});
    // A frame without a delay moves on at once instead of reading past the delays.
    a.Set({}, {{1}, {2}}, 0);
    EXPECT_TRUE(a.Advance());
}

TEST(PresentDefaults, NewRecordsTakeTheUsersProfile)
{
    // A temporary profile keeps the results independent of the settings of whoever runs the test.
    fw::TempProfile profile;
    {
        // These records are made before anything is written and so show the built-in values; the
        // ones below must pick up the new entries when they are constructed.
        CPresentPageInfo page;
        CPresentFrameInfo frame;
        EXPECT_EQ(page.m_transition, 0);
        EXPECT_EQ(page.m_gradientStyle, 6);
        EXPECT_EQ(frame.m_effect, 0);
        EXPECT_EQ(frame.m_delay, 1);
    }
    fw::WriteProfileInt("Present Default", "page effect", 17);
    fw::WriteProfileInt("Present Default", "start color", 0x00FF00);
    fw::WriteProfileInt("Present Default", "frame delay", 4);
    CPresentPageInfo page;
    CPresentFrameInfo frame;
    EXPECT_EQ(page.m_transition, 17);
    EXPECT_EQ(page.m_startColour, 0x00FF00u);
    // Only the frame delay was written, so the page keeps its own 5.
    EXPECT_EQ(page.m_delay, 5);
    EXPECT_EQ(frame.m_delay, 4);
}

TEST(PresentPage, StoredBehindItsBodyPageOnlyWhenNotDefault)
{
    ScopedFactories factories;
    fw::TempProfile profile;
    MessageLog log;
    MemDoc doc;
    RegisterPresentationFactories();
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    ASSERT_NE(page, nullptr);
    page->m_showSettings = std::make_unique<CPresentPageInfo>();
    // The size without settings is the baseline for the sum below. As with frames, storing removes
    // the default record from the page.
    const size_t bare = Store([&](fw::Archive& ar) { page->Serialize(ar); }, &doc).size();
    EXPECT_EQ(page->m_showSettings, nullptr);

    auto settings = std::make_unique<CPresentPageInfo>();
    settings->m_delay = 9;
    settings->m_memo = "note";
    settings->AddStroke(2, 0xFF, std::vector<TPoint>{{1, 1}, {5, 5}}, 0);
    page->m_showSettings = std::move(settings);
    const auto bytes = Store([&](fw::Archive& ar) { page->Serialize(ar); }, &doc);
    // The settings add a 12-byte header, 70 fixed bytes and 8 for the four letters of the memo;
    // the stroke adds a 12-byte header, 24 fixed bytes and 16 for two points.
    EXPECT_EQ(bytes.size(), bare + 12 + 70 + 8 + 12 + 24 + 16);

    TCPage back(doc.GetBodyPages());
    back.m_pageNumber = 1;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }, &doc);
    // No message may appear while loading, since a complaint about the element would otherwise go
    // unnoticed here.
    EXPECT_TRUE(log.shown.empty());
    auto* read = dynamic_cast<CPresentPage*>(back.m_showSettings.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_delay, 9);
    EXPECT_EQ(read->m_memo, "note");
    ASSERT_EQ(read->m_strokes.size(), 1u);
}
