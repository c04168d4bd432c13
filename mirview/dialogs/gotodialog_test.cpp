// The go-to dialog offscreen over a laid-out document: one dialog at a time, the kinds' lists,
// going to lines and fields both ways, and the failure message.
#include "dialogs/gotodialog.h"

#include <map>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "caret/caret.h"
#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "editing/imageview_testing.h"
#include "editing/macrohooks_testing.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/gotoplace.h"
#include "fields/mergefields.h"
#include "caret/selectionset.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "pictures/cntritem.h"

namespace {

// Saves and restores the remembered kind, which is static and would otherwise carry over from one
// test to the next.
class GoToTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        m_last = GoToDialog::LastKind();
    }
    void TearDown() override
    {
        // The destructor writes LastKind, so the dialog must go before the saved value is put
        // back, and before the base class takes down the document it points to. Deleting null is
        // fine when no dialog is open.
        delete GoToDialog::Current();
        GoToDialog::LastKind() = m_last;
        FormatDocTest::TearDown();
    }
    void InsertField(int paragraph, int index)
    {
        auto made = std::make_unique<TCField_Merge>(doc.get());
        made->SetColumn(QStringLiteral("F"));
        // InsertField takes a reference to a base-class pointer, so the merge field moves into one
        // after its column is set.
        std::unique_ptr<TCField> f = std::move(made);
        ASSERT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(paragraph), index), true, -1, 0), 0);
    }
    static QPushButton* Button(GoToDialog& d, int id) { return d.findChild<QPushButton*>(QString::number(id)); }

    int m_last = 0;
    // Collects the message ids of prompts, by which the tests recognise a failed search.
    fieldstest::MessageLog log;
};

TEST_F(GoToTest, OneDialogAtATimeWhichRemembersItsKind)
{
    GoToDialog* d = GoToDialog::Open(Op());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GoToDialog::Open(Op()), d);
    EXPECT_FALSE(d->isModal());
    d->findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(gotoplace::kLine);
    // Deleting directly runs the destructor at once, whereas closing would leave the deletion to
    // the event loop and the next checks would come too early.
    delete d;
    EXPECT_EQ(GoToDialog::Current(), nullptr);
    EXPECT_EQ(GoToDialog::LastKind(), int(gotoplace::kLine));
    GoToDialog* again = GoToDialog::Open(Op());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Kind(), int(gotoplace::kLine));
}

// The cases form one walk: the caret stays where the last case left it. From paragraph 1, "2"
// finds the second line, which is paragraph 1 again; an empty text moves on to paragraph 2 and
// previous comes back to 1. From there the next field is the one at index 2 of paragraph 2, and
// previous returns to the one in paragraph 0.
TEST_F(GoToTest, KindsGoWhereTheySayOrSayTheyCannot)
{
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("_own"));
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mine"));
    InsertField(0, 1);
    InsertField(2, 2);
    const struct {
        const char* what;
        int kind;
        const char* text;
        bool previous;
        int caretParagraph, caretIndex; // -1: the caret stays
        bool fails;
    } cases[] = {
        {"previous page on page 1", gotoplace::kPage, "", true, -1, -1, true},
        {"a page that is not there", gotoplace::kPage, "9", false, -1, -1, true},
        {"line 2", gotoplace::kLine, "2", false, 1, 0, false},
        {"line 0: the next line", gotoplace::kLine, "", false, 2, 0, false},
        {"previous line", gotoplace::kLine, "", true, 1, 0, false},
        {"line beyond the text", gotoplace::kLine, "99", false, -1, -1, true},
        {"next field", gotoplace::kField, "msg 21487", false, 2, 2, false},
        {"previous field", gotoplace::kField, "msg 21487", true, 0, 1, false},
        {"no field after the last", gotoplace::kField, "msg 21487", false, -1, -1, true},
        {"an unknown field kind", gotoplace::kField, "nonsense", false, -1, -1, true},
        {"no text box", gotoplace::kTextBox, "", false, -1, -1, true},
    };
    PlaceCaret(1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended at the first field, from which another would still be found;
        // index 5 lies behind the last field.
        if (std::string(c.what) == "no field after the last")
            PlaceCaret(2, 5);
        // The counts and positions from before the click are what the checks below compare with.
        const size_t before = log.Ids().size();
        TCLine* line = Caret()->m_line;
        const int index = Caret()->m_index;
        // Built directly rather than through Open, so the dialog ends with each round and the next
        // starts fresh.
        GoToDialog d(Op());
        // The kind must be chosen before the text is set, since a change of kind clears the edit.
        d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(c.kind);
        d.findChild<QLineEdit*>(QStringLiteral("10011"))->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(Button(d, c.previous ? 1001 : 1), Qt::LeftButton);
        const std::vector<int> ids = log.Ids();
        // Failure needs a new message, not just the right last id, because an earlier case may
        // have left the same one in the log.
        EXPECT_EQ(ids.size() > before && ids.back() == int(gotoplace::kIdsFailed), c.fails);
        if (c.caretParagraph >= 0) {
            EXPECT_EQ(Caret()->m_line, Paragraph(c.caretParagraph));
            EXPECT_EQ(Caret()->m_index, c.caretIndex);
        } else {
            EXPECT_EQ(Caret()->m_line, line);
            EXPECT_EQ(Caret()->m_index, index);
        }
    }
}

// Two bookmarks are added and one is listed: a leading underscore keeps a name out of the list.
TEST_F(GoToTest, BookmarksOfTheProgramAreNotListedAndPreviousIsOffForThem)
{
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("_own"));
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mine"));
    GoToDialog d(Op());
    d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(gotoplace::kBookmark);
    auto* names = d.findChild<QListWidget*>(QStringLiteral("10047"));
    ASSERT_EQ(names->count(), 1);
    EXPECT_EQ(names->item(0)->text(), u"mine");
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("10011"))->text(), u"mine");
    EXPECT_FALSE(Button(d, 1001)->isEnabled());
    // Here a resource text reads "msg" and its number, so the label shows which string the dialog
    // picked.
    EXPECT_EQ(Button(d, 1)->text(), u"msg 21547");
    // Fields list the eight kinds, the first chosen.
    d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(gotoplace::kField);
    // The same list widget is refilled, so a count of eight also shows that the bookmark is gone.
    EXPECT_EQ(names->count(), 8);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("10011"))->text(), u"msg 21487");
    EXPECT_TRUE(Button(d, 1001)->isEnabled());
}

// An embedded object of a user type (its CompObj stream names it), as a frame on page 1.
TCFrame* AddObject(CZelDoc* doc, const QString& userType, const TRect& rect)
{
    // Builds the CompObj stream by hand. The 28 header bytes stay zero; then come a short ANSI
    // name, two empty entries, the marker 0x71B239F4 that introduces the Unicode strings, and the
    // user type itself.
    std::vector<uint8_t> s(28);
    // Appends a 32-bit value. The place is kept as an offset because resize may move the buffer.
    auto u32 = [&](uint32_t v) {
        const size_t at = s.size();
        s.resize(at + 4);
        fw::PutU32(s.data() + at, v);
    };
    // Lengths count the terminator: "?" and its zero byte make 2.
    u32(2);
    s.push_back('?');
    s.push_back(0);
    u32(0);
    u32(0);
    u32(0x71B239F4);
    // Counted in characters with the terminator, so a name of 6 characters is written as 7.
    u32(uint32_t(userType.size() + 1));
    for (QChar ch : userType) {
        // Two bytes per character, low byte first, closed by the two zero bytes after the loop.
        s.push_back(uint8_t(ch.unicode()));
        s.push_back(uint8_t(ch.unicode() >> 8));
    }
    s.push_back(0);
    s.push_back(0);
    auto memory = fw::CompoundFile::CreateInMemory();
    auto root = memory->Root();
    // The 1 in the storage name and the item number set below belong together. Each object has a
    // compound file of its own, so all of them can use 1.
    root->CreateStorage(QStringLiteral("Embedding 1"))->CreateStream(QStringLiteral("\001CompObj"))->Write(s.data(), s.size());
    auto item = std::make_unique<CZelCntrItem>();
    item->m_itemNumber = 1;
    EXPECT_TRUE(item->ReadItem(*root));
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    auto* frame = new TCFrame;
    // Type 14 is the frame type the collecting calls below ask for.
    frame->m_type = 14;
    frame->m_id = doc->NewFrameId();
    // The rectangle is in order left, top, right, bottom; the tests rely on its bottom and left
    // for the sequence.
    frame->m_rect = rect;
    page->GetBodyFrames().AddFrame(frame, TCFrame::kNoZOrder);
    frame->SetPage(page, 0);
    frame->SetContent(std::move(item));
    return frame;
}

TEST_F(GoToTest, ObjectsComeByBottomThenLeftEdgeAndChartsAndEquationsByTheirItemsKind)
{
    // Chart and equation share the bottom 2000, so the left edge decides and the equation at 1000
    // comes before the chart at 3000. The picture ends at 4000 and comes last, although it was
    // placed as far left as the equation.
    TCFrame* chart = AddObject(doc.get(), QStringLiteral("엑셀 차트"), {3000, 1000, 4000, 2000});
    TCFrame* equation = AddObject(doc.get(), QStringLiteral("수식 3.0"), {1000, 1000, 2000, 2000});
    TCFrame* picture = AddObject(doc.get(), QStringLiteral("Bitmap Image"), {1000, 3000, 2000, 4000});
    EXPECT_EQ(gotoplace::CollectFramesOfKind(doc.get(), 14, 1), (std::vector<TCFrame*>{equation, chart, picture}));
    // The last argument picks the group: 1 took all three objects, 2 takes the chart and 3 the
    // equation, told apart by the user type alone.
    EXPECT_EQ(gotoplace::CollectFramesOfKind(doc.get(), 14, 2), std::vector<TCFrame*>{chart});
    EXPECT_EQ(gotoplace::CollectFramesOfKind(doc.get(), 14, 3), std::vector<TCFrame*>{equation});
    const struct {
        int kind;
        const char* number;
        TCFrame* selected;
    } cases[] = {
        {gotoplace::kEmbedded, "1", equation}, {gotoplace::kEmbedded, "9", picture}, {gotoplace::kChart, "1", chart},
        {gotoplace::kEquation, "2", equation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(gotoplace::Go(*Op(), c.kind, QString::fromLatin1(c.number)));
        EXPECT_EQ(Op()->GetSelection()->GetFrames(), std::vector<TCFrame*>{c.selected});
    }
    // Next and previous from the selected one.
    ASSERT_TRUE(gotoplace::Go(*Op(), gotoplace::kEmbedded, QStringLiteral("1")));
    // An empty number steps on from the selected object, here from the equation to the chart.
    // Stepping back returns to the equation, and one more step finds nothing before it.
    ASSERT_TRUE(gotoplace::Go(*Op(), gotoplace::kEmbedded, QString()));
    EXPECT_EQ(Op()->GetSelection()->GetFirstFrame(), chart);
    ASSERT_TRUE(gotoplace::Previous(*Op(), gotoplace::kEmbedded, QString()));
    EXPECT_EQ(Op()->GetSelection()->GetFirstFrame(), equation);
    EXPECT_FALSE(gotoplace::Previous(*Op(), gotoplace::kEmbedded, QString()));
    Op()->GetSelection()->DeleteAllNodes();
}

TEST_F(GoToTest, AnObjectShownIsRecordedAndScrolledIntoView)
{
    Op()->ComputeLayoutExtent();
    TCImageView view(*Op(), 200, 150);
    // The top at 12000 lies outside the small view. Being the lower of the two, this frame is
    // number 2 although it is added first.
    TCFrame* low = AddObject(doc.get(), QStringLiteral("Bitmap Image"), {1000, 12000, 2000, 13000});
    TCFrame* high = AddObject(doc.get(), QStringLiteral("Bitmap Image"), {0, 0, 100, 100});
    // Must exist before the jump to record its actions, which are compared in order: one with -1
    // first, then one with the frame's own id.
    TCMacroCapture capture;
    ASSERT_TRUE(gotoplace::Go(*Op(), gotoplace::kEmbedded, QStringLiteral("2")));
    EXPECT_EQ(Op()->GetSelection()->GetFrames(), std::vector<TCFrame*>{low});
    EXPECT_TRUE(low->m_flags & frameflags::kSelected);
    ASSERT_EQ(capture.actions.size(), 2u);
    EXPECT_EQ(capture.actions[0], (TCMacroCapture::Action{8290, {-1, 3}, {}}));
    EXPECT_EQ(capture.actions[1], (TCMacroCapture::Action{8290, {low->m_id, 1}, {}}));
    EXPECT_GT(view.scrolled.y(), 0) << "the frame's top came into view";
    EXPECT_FALSE(view.invalidations.empty());
    // One already in view does not scroll; the one before it loses its selected mark.
    const QPoint scrolled = view.scrolled;
    // Puts the origin back to the top, where the other frame lies in view; the unchanged
    // view.scrolled then shows that no further scroll was asked for.
    Op()->m_scrollX = Op()->m_scrollY = 0;
    ASSERT_TRUE(gotoplace::Go(*Op(), gotoplace::kEmbedded, QStringLiteral("1")));
    EXPECT_EQ(Op()->GetSelection()->GetFrames(), std::vector<TCFrame*>{high});
    EXPECT_FALSE(low->m_flags & frameflags::kSelected);
    EXPECT_EQ(view.scrolled, scrolled);
    Op()->GetSelection()->RemoveAll(false);
}

// From the caret, objects come by their place on the page: the caret's line is placed in its
// frame, which lies somewhere on the page.
TEST_F(GoToTest, NextAndPreviousObjectFromTheCaretCompareOnThePage)
{
    PlaceCaret(2, 0);
    // This height counts from the line's frame, so its place on the page is top + lineY.
    const int32_t lineY = Paragraph(2)->GetY();
    const int32_t top = Body()->m_rect.top;
    // Makes top / 2 at least 1, so that the upper object's bottom falls strictly between the two
    // readings of the caret's height.
    ASSERT_GT(top, 2);
    // With top 1000 and lineY 500 the caret is at 1500 on the page and this object ends at 1000,
    // above it. Compared with the bare 500 it would count as below and be taken for the next one.
    TCFrame* above = AddObject(doc.get(), QStringLiteral("Bitmap Image"), {1000, 0, 2000, lineY + top / 2});
    TCFrame* below = AddObject(doc.get(), QStringLiteral("Bitmap Image"), {1000, 0, 2000, lineY + top + 2000});
    ASSERT_TRUE(gotoplace::Go(*Op(), gotoplace::kEmbedded, QString()));
    EXPECT_EQ(Op()->GetSelection()->GetFrames(), std::vector<TCFrame*>{below});
    // The selection is dropped and the caret set again, so that the step back starts from the
    // caret and not from the selected object.
    Op()->GetSelection()->RemoveAll(false);
    PlaceCaret(2, 0);
    ASSERT_TRUE(gotoplace::Previous(*Op(), gotoplace::kEmbedded, QString()));
    EXPECT_EQ(Op()->GetSelection()->GetFrames(), std::vector<TCFrame*>{above});
    Op()->GetSelection()->RemoveAll(false);
}

// Field kinds by their names' parts; only captions also take the table label, and a part that
// reads empty matches nothing.
const char* FieldKindTexts(unsigned id)
{
    static const std::map<unsigned, const char*> texts = {
        {21487, "Any Field"}, {21488, "Date and Time"}, {24501, "Merge Field"}, {21491, "User Information"},
        {21494, "Caption"}, {21549, "TimeDate"}, {21551, "MergeField"}, {21552, ""}, {21555, "Figure"},
        {21480, "Table"}, {21014, "Table"}};
    // Static so that the returned pointer outlives the call; it holds until the next id that is
    // not in the table.
    static std::string other;
    if (const auto it = texts.find(id); it != texts.end())
        return it->second;
    other = "msg " + std::to_string(id);
    return other.c_str();
}

TEST_F(GoToTest, FieldKindsFindFieldsByTheirNames)
{
    // The lookup has to be in place before the search, since field kinds are recognised by these
    // texts.
    fw::SetResourceLookup(&FieldKindTexts);
    int paragraph = 0;
    // One field per paragraph, each at index 1: "Table" in paragraph 0, "TimeDate" in 1 and
    // "MergeField" in 2.
    for (const char* name : {"Table", "TimeDate", "MergeField"}) {
        auto made = std::make_unique<TCField_Merge>(doc.get());
        made->SetColumn(QStringLiteral("F"));
        made->SetName(QString::fromLatin1(name));
        std::unique_ptr<TCField> f = std::move(made);
        ASSERT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(paragraph++), 1), true, -1, 0), 0);
    }
    // "Caption" finds the field named "Table" through the table label, and "User Information"
    // matches none of the three names.
    const struct {
        const char* kind;
        bool forward;
        int found; // the paragraph, -1 for none
    } cases[] = {
        {"Date and Time", true, 1}, {"Merge Field", true, 2}, {"Caption", true, 0},
        {"Caption", false, 0}, {"Date and Time", false, 1}, {"User Information", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.forward ? " forward" : " backward"));
        // Starts in front of all the fields or behind them, so the direction alone can't hide a
        // match.
        if (c.forward)
            PlaceCaret(0, 0);
        else
            PlaceCaret(2, 4);
        TCPosition at;
        // The return value tells whether a field was found; the caret is checked only then and
        // must stand at the field's own position.
        EXPECT_EQ(gotoplace::GoToField(*Op(), QString::fromLatin1(c.kind), at, c.forward), c.found >= 0);
        if (c.found >= 0) {
            EXPECT_EQ(Caret()->m_line, Paragraph(c.found));
            EXPECT_EQ(Caret()->m_index, 1);
        }
    }
}

} // namespace
