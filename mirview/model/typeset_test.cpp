/*
 * Checks that the typesetting settings start with known defaults, come back byte for byte after a
 * store and reload, and refuse damaged records; the last tests cover the repaint rectangle and the
 * choice of relayout routine. The storage tests write to byte vectors with Store and read with
 * Load, and Tags walks such a vector to check which elements it holds. Two tests depend on
 * program-wide tables: the page test registers the typeset factories before it builds a page, and
 * the relayout test swaps in recording routines and puts the saved ones back at its end.
 */
#include "model/typeset.h"

#include <gtest/gtest.h>

#include "doctools/bookbind.h"
#include "fields/bookmark.h"
#include "framework/exceptions.h"
#include "model/captionset.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modeltest_p.h"
#include "model/page.h"

using namespace modeltest;

namespace {

// The tags of the elements in a stream, in order.
std::vector<uint32_t> Tags(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> tags;
    fw::RecordView v(bytes);
    // An element starts with a 12-byte header: tag, fixed size at 4, tail size at 8. A fixed part
    // of 20 and a tail of 6 move the position on by 38. The loop condition keeps the header reads
    // inside the vector, so fewer than 12 leftover bytes end the walk.
    for (size_t at = 0; at + 12 <= bytes.size();) {
        tags.push_back(v.U32(at));
        at += 12 + size_t(v.U32(at + 4)) + v.U32(at + 8);
    }
    return tags;
}

// The footnote's style, count, scope and gap all differ from TCNote's defaults, so a field lost in
// storage would show up as its default. The negative gap also proves that the sign survives. The
// endnote's format stays untouched, which lets the round trip check that "(#)" is stored too.
void FillSettings(TCTypesetInfo& info)
{
    info.GetBookmarks().AddBookmark("first");
    info.GetBookmarks().AddBookmark("second");
    TCNote& foot = info.GetFootnote();
    foot.m_format = "[#]";
    foot.m_numberStyle = 3;
    foot.m_noteCount = 4;
    foot.m_scope = 0;
    foot.m_gap = -12;
    foot.m_separator.m_frameRect = {1, 2, 300, 4};
    info.GetEndnote().m_startNumber = 9;
    info.GetEndnote().m_separatorOption = 2;
    info.GetCaptions().FindOrAdd("Figure", true);
    info.GetBookBinding().m_paths = {"/a/one.mrt", "/b/two.mrt"};
    info.GetBookBinding().m_mode = TCBookBindArray::kContinueOdd;
}

} // namespace

TEST(Typeset, NewSettingsHaveTheirDefaults)
{
    TCTypesetInfo info;
    struct Case {
        const TCNote* note;
        const char* format;
    };
    // Both kinds share TCNote's defaults except for the format, which TCTypesetInfo has to pass
    // for endnotes because TCNote's own default is "<#>".
    for (const Case& c : {Case{&info.GetFootnote(), "<#>"}, Case{&info.GetEndnote(), "(#)"}}) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.note->m_format, c.format);
        EXPECT_EQ(c.note->m_startNumber, 1);
        EXPECT_EQ(c.note->m_scope, 1);
        EXPECT_EQ(c.note->m_gap, 57);
        EXPECT_EQ(c.note->m_separatorLength, 2835);
        EXPECT_EQ(c.note->m_separatorShown, 1);
    }
    TCHeaderFooter hf;
    EXPECT_EQ(hf.m_areaLength, 1134);
    EXPECT_EQ(hf.m_gap, 57);
    EXPECT_EQ(hf.m_separatorShown, 0);
    EXPECT_EQ(hf.m_separatorFullWidth, 1);
}

// Bookmarks must be the first element and book binding the last, with exactly two note elements
// between them, one for each kind of note.
TEST(Typeset, SettingsRoundTripByteExactBookmarksFirstBindingLast)
{
    TCTypesetInfo info;
    FillSettings(info);
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { info.Serialize(ar); });
    const std::vector<uint32_t> tags = Tags(bytes);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.front(), TCBkMkArray::kTag);
    EXPECT_EQ(tags.back(), TCBookBindArray::kTag);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), TCNote::kTag), 2);

    TCTypesetInfo back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetFootnote().m_format, "[#]");
    EXPECT_EQ(back.GetFootnote().m_gap, -12);
    EXPECT_EQ(back.GetFootnote().m_separator.m_frameRect.right, 300);
    EXPECT_EQ(back.GetEndnote().m_format, "(#)");
    EXPECT_EQ(back.GetEndnote().m_startNumber, 9);
    EXPECT_EQ(back.GetBookmarks().GetSize(), 2);
    EXPECT_EQ(back.GetCaptions().GetCount(), 1);
    EXPECT_EQ(back.GetBookBinding().m_paths.size(), 2u);
    // Storing the reloaded settings again also covers stored fields without a check of their own,
    // such as the note count.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

// The reading note is built with "(#)" rather than TCNote's default "<#>", so the test shows that
// the format the object already holds is kept. The start number 3 shows that the rest of the
// record is still taken.
TEST(Typeset, EmptyStoredFormatKeepsTheDefault)
{
    TCNote stored;
    stored.m_format.clear();
    stored.m_startNumber = 3;
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { stored.Serialize(ar); });
    TCNote endnote(QStringLiteral("(#)"));
    Load(bytes, [&](fw::Archive& ar) { endnote.Serialize(ar); });
    EXPECT_EQ(endnote.m_format, "(#)");
    EXPECT_EQ(endnote.m_startNumber, 3);
}

// Each case spoils a good element in one way, by overwriting a 16-bit value or by cutting bytes
// off the end, and expects a message as well as the exception.
TEST(Typeset, DamagedRecordsFailTheRead)
{
    MessageLog log;
    TCNote note;
    const std::vector<uint8_t> noteBytes = Store([&](fw::Archive& ar) { note.Serialize(ar); });
    TCHeaderFooter hf;
    const std::vector<uint8_t> hfBytes = Store([&](fw::Archive& ar) { hf.Serialize(ar); });

    struct Case {
        const char* what;
        bool isNote;
        size_t offset; // into the element: header 0-11, fixed part from 12
        uint16_t value;
        size_t cut;    // bytes dropped from the end
        int message;
    };
    // Offset 12 + 14 is byte 14 of the fixed part, behind the 12-byte header; offset 4 is the
    // fixed size in the header, 20 in a good record. The cuts are written as size minus what
    // stays: 20 bytes leave the note's header and only 8 of its 20 fixed bytes, while 32 leave the
    // whole fixed part of the header settings but nothing of the separator line.
    for (const Case& c : {Case{"format longer than the tail", true, 12 + 14, 200, 0, 9621},
                          Case{"note cut inside its record", true, 0, 0, noteBytes.size() - 20, 9621},
                          Case{"header settings of another size", false, 4, 24, 0, 9620},
                          Case{"separator line missing", false, 0, 0, hfBytes.size() - 32, 0}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = c.isNote ? noteBytes : hfBytes;
        // Offset 0 means no overwrite, so this table cannot express a case that damages the first
        // bytes of the tag.
        if (c.offset)
            fw::PutU16(bad.data() + c.offset, c.value);
        bad.resize(bad.size() - c.cut);
        // Without this, a message from the case before would satisfy the check below.
        log.shown.clear();
        if (c.isNote) {
            TCNote back;
            EXPECT_THROW(Load(bad, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
        } else {
            TCHeaderFooter back;
            EXPECT_THROW(Load(bad, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
        }
        ASSERT_FALSE(log.shown.empty());
        // With 0 in the table some message must still appear, but its number is left open, as the
        // failure comes from the separator line and not from the settings record.
        if (c.message) {
            EXPECT_EQ(log.shown.front().first, c.message);
        }
    }
}

// A page stores its header and footer settings after its record; the page reads them back
// through the factory the settings register.
TEST(Typeset, PageWithHeaderAndFooterRoundTripsByteExact)
{
    ScopedFactories factories;
    // This has to come before the page is built, because the page makes its header and footer
    // settings through the registered factory.
    RegisterTypesetFactories();
    MemDoc doc;
    TCPage page;
    auto* header = dynamic_cast<TCHeaderFooter*>(page.m_header.get());
    auto* footer = dynamic_cast<TCHeaderFooter*>(page.m_footer.get());
    // The page holds its settings through a base type, so a missing or different object gives null
    // here and stops the test before the pointers are used.
    ASSERT_TRUE(header && footer);
    header->m_areaLength = 2000;
    header->m_separatorShown = 1;
    header->m_separator.m_frameRect = {0, 10, 5000, 10};
    footer->m_gap = 300;
    footer->m_further = -5;
    page.m_pageNumber = 4;
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { page.Serialize(ar); }, &doc);
    const std::vector<uint32_t> tags = Tags(bytes);
    EXPECT_EQ(tags.front(), TCPage::kTag);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), TCHeaderFooter::kTag), 2);

    TCPage back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }, &doc);
    auto* readHeader = dynamic_cast<TCHeaderFooter*>(back.m_header.get());
    auto* readFooter = dynamic_cast<TCHeaderFooter*>(back.m_footer.get());
    ASSERT_TRUE(readHeader && readFooter);
    EXPECT_EQ(readHeader->m_areaLength, 2000);
    EXPECT_EQ(readHeader->m_separator.m_frameRect.right, 5000);
    EXPECT_EQ(readFooter->m_gap, 300);
    // Asks for the gap the way page code does, through the service table, which proves that the
    // registration filled in this entry as well.
    EXPECT_EQ(PageServices().headerFooterGap(*readFooter), 300);
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }, &doc), bytes);
}

// The union of the two areas is {100, 50, 400, 200}. Each side then moves out by its own margin
// plus 200, so the left side goes to 100 - 201 = -101 and the right to 400 + 203 = 603. Without a
// second rectangle and with zero margins, only the 200 remain.
TEST(Typeset, RepaintRectCoversBothAreasAndMargins)
{
    TRect r{100, 100, 200, 200};
    const TRect second{150, 50, 400, 120};
    GetAreaRepaintRect(r, &second, TRect{1, 2, 3, 4});
    EXPECT_EQ(r, (TRect{100 - 201, 50 - 202, 400 + 203, 200 + 204}));
    TRect alone{0, 0, 10, 10};
    GetAreaRepaintRect(alone, nullptr, TRect{});
    EXPECT_EQ(alone, (TRect{-200, -200, 210, 210}));
}

TEST(Typeset, RelayoutPicksTheRoutineByFrameTypeAndLayout)
{
    // The routines are plain function pointers, so the lambdas cannot capture anything; a static
    // list is how they can record their calls. It outlives the test, hence the clear that follows.
    static std::vector<std::pair<const char*, int>> calls;
    calls.clear();
    const TCNoteAreaServices saved = NoteAreaServices(); // the start-up's routines come back after
    NoteAreaServices() = {
        .goToNoteIfRoom = [](CZelDoc*, TCFrame*, int n) { calls.push_back({"room", n}); return 11; },
        .goToNoteFromFrame = [](CZelDoc*, TCFrame*, int n) { calls.push_back({"from", n}); return 12; },
        .fitHeaderFooterFrame = [](CZelDoc*, TCFrame*) { calls.push_back({"fit", 0}); return 13; },
        .growHeaderFooterFrame = [](CZelDoc*, TCFrame*) { calls.push_back({"grow", 0}); return 14; },
    };
    struct Case {
        uint8_t type;
        int32_t lastY;
        int result;
        const char* routine;
        int note;
    };
    // The last line's Y selects the routine: -1 leads to "from" or "fit", 500 to "room" or "grow".
    // The results 11 to 14 differ so that each shows whose return value was passed on. A text box
    // calls nothing and gives 0.
    for (const Case& c : {Case{TCFrame::kFootnoteArea, 500, 11, "room", 2}, Case{TCFrame::kFootnoteArea, -1, 12, "from", 2},
                          Case{TCFrame::kHeader, -1, 13, "fit", 0}, Case{TCFrame::kFooter, 500, 14, "grow", 0},
                          Case{TCFrame::kTextBox, 500, 0, nullptr, 0}}) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.type));
        calls.clear();
        TCFrame frame;
        frame.m_type = c.type;
        TCLineList* lines = frame.EnsureLineList();
        ASSERT_NE(lines, nullptr);
        TCLine* first = lines->AddTail(new TCLine);
        // The lines carry different note numbers and Y values, so the expected note 2 proves that
        // the last line is consulted and not the first.
        first->SetNoteNumber(1);
        first->SetY(400);
        TCLine* last = lines->AddTail(new TCLine);
        last->SetNoteNumber(2);
        last->SetY(c.lastY);
        EXPECT_EQ(RelayoutNoteOrHeaderFrame(nullptr, &frame), c.result);
        if (c.routine) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_STREQ(calls[0].first, c.routine);
            EXPECT_EQ(calls[0].second, c.note);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
    // The type alone would select a header routine; without lines the result is 0 all the same.
    TCFrame empty;
    empty.m_type = TCFrame::kHeader;
    EXPECT_EQ(RelayoutNoteOrHeaderFrame(nullptr, &empty), 0);
    NoteAreaServices() = saved;
}
