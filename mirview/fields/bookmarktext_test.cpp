// Bookmark marks in a laid-out document opened from a file: inserting around a caret or a block,
// going to them, removing them with the caret following, and undo and redo of both.
#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/mergefields.h"
#include "fields/fieldstest_p.h"
#include "model/typeset.h"
#include "layout/reflow_testdoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"

#include <functional>
#include <memory>

namespace {

using formattest::FormatDocTest;

class BookmarkTextTest : public FormatDocTest {
protected:
    TCBkMkArray& Bookmarks() const { return doc->GetTypesetInfo()->GetBookmarks(); }
    // Paragraph n with bookmark marks shown as < and >.
    QString Marked(int n) const
    {
        QString out;
        TCLine* l = Paragraph(n);
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* c = l->GetCharNode(uint16_t(i));
            if (c->kind == 1)
                out += (c->flags & 1) ? QLatin1Char('<') : QLatin1Char('>');
            else if (!(c->kind == 0 && c->value == 10))
                out += QChar(char16_t(c->value));
        }
        return out;
    }
    uint16_t Add(const QString& name)
    {
        TCBookmark* b = Bookmarks().AddBookmark(name);
        return b ? b->m_id : 0xFFFF;
    }
};

TEST_F(BookmarkTextTest, MarksGoAroundTheCaretOrTheBlockAndAreFoundAgain)
{
    struct Case {
        const char* name;
        int anchor, caret; // anchor -1: a plain caret
        QString marked;
        int caretAfterGoTo;
        bool block;
    };
    // A block in one line: the caller has raised the caret index by one for the start mark.
    const Case cases[] = {
        {"plain caret", -1, 2, QStringLiteral("br<>avo"), 3, false},
        {"block", 1, 4, QStringLiteral("b<ra>vo"), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        SetUp();
        if (c.anchor < 0)
            PlaceCaret(1, c.caret);
        else
            Select(1, c.anchor, 1, c.caret);
        const uint16_t id = Add(QStringLiteral("here"));
        // Undo leaves the next free id raised (ids are never used twice): the earlier bytes are
        // those with the id handed out and no bookmark.
        std::unique_ptr<TCBookmark> held = Bookmarks().RemoveById(id);
        const auto before = Save();
        Bookmarks().Append(std::move(held));
        ASSERT_EQ(InsertBookmarkMarks(id, Op()), 1);
        EXPECT_EQ(Marked(1), c.marked);
        TCRange range;
        ASSERT_TRUE(FindBookmarkRange(doc.get(), id, range));
        EXPECT_EQ(range.m_start.GetLine(), Paragraph(1));
        PlaceCaret(0, 0);
        ASSERT_EQ(Bookmarks().GoToBookmark(Op(), QStringLiteral("here")), 1);
        EXPECT_EQ(Caret()->m_line, Paragraph(1));
        EXPECT_EQ(Caret()->m_index, c.caretAfterGoTo);
        EXPECT_EQ(Caret()->m_mode, c.block ? TCCaret::kBlock : TCCaret::kText);
        EXPECT_EQ(Bookmarks().FindByName(QStringLiteral("here"))->GetText(), c.block ? QStringLiteral("ra") : QString());
        EXPECT_EQ(Bookmarks().GoToBookmark(Op(), QStringLiteral("elsewhere")), 0);
        // Saved and reopened, the marks and the bookmark are still there.
        const auto saved = Save();
        ExpectUndoCycle(before);
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_TRUE(Save() == saved) << formattest::Differences(Save(), saved).toStdString();
    }
}

TEST_F(BookmarkTextTest, RemovingTheMarksMovesTheCaretBackAndUndoPutsThemBack)
{
    Select(2, 1, 2, 4);
    const uint16_t id = Add(QStringLiteral("mid"));
    ASSERT_EQ(InsertBookmarkMarks(id, Op()), 1);
    EXPECT_EQ(Marked(2), QStringLiteral("c<ha>rlie"));
    const auto withMarks = Save();
    Undo().Clear();
    PlaceCaret(2, 7); // after "c<ha>rl"
    RemoveBookmarkMarks(Op(), id);
    EXPECT_EQ(Marked(2), QStringLiteral("charlie"));
    EXPECT_EQ(Caret()->m_index, 5); // two marks lay before it
    EXPECT_EQ(Bookmarks().GetSize(), 0);
    ExpectUndoCycle(withMarks);
    // A bookmark whose marks are gone stays, and removing it again changes nothing.
    ASSERT_EQ(Undo().Redo(Op()), 1);
    Bookmarks().AddBookmark(QStringLiteral("lost"));
    const uint16_t lost = Bookmarks().FindByName(QStringLiteral("lost"))->m_id;
    RemoveBookmarkMarks(Op(), lost);
    EXPECT_EQ(Bookmarks().GetSize(), 1);
    EXPECT_EQ(Bookmarks().GoToBookmark(Op(), QStringLiteral("lost")), 0);
}

TEST_F(BookmarkTextTest, CrossReferencesShowTheBookmarksTextAndPage)
{
    fieldstest::MessageLog log;
    Select(1, 1, 1, 4);
    const uint16_t id = Add(QStringLiteral("mid"));
    ASSERT_EQ(InsertBookmarkMarks(id, Op()), 1);
    TCFieldArray& fields = *doc->GetFieldArray();
    std::unique_ptr<TCField> text = std::make_unique<TCField_Ref>(doc.get(), 1, 5, 0, id);
    std::unique_ptr<TCField> page = std::make_unique<TCField_Ref>(doc.get(), 1, 0, 0, id);
    std::unique_ptr<TCField> gone = std::make_unique<TCField_Ref>(doc.get(), 1, 0, 0, id + 1);
    const uint16_t textId = fields.InsertField(text, TCPosition(Paragraph(2), 0), true, -1, 0);
    const uint16_t pageId = fields.InsertField(page, TCPosition(Paragraph(0), 0), true, -1, 0);
    const uint16_t goneId = fields.InsertField(gone, TCPosition(Paragraph(0), 0), true, -1, 0);
    ASSERT_TRUE(textId && pageId && goneId);
    TCFieldArray::UpdateAllFields(doc.get());
    const auto shown = [&](uint16_t fieldId) {
        TCPosition p;
        QString t;
        TCField* f = fields.FindById(fieldId);
        return f && TCFieldArray::FindFieldPosition(doc.get(), f->GetName(), p)
                       && TCField::ShownText(p.GetLine(), p.GetIndex(), t)
                   ? t
                   : QStringLiteral("<none>");
    };
    EXPECT_EQ(shown(textId), QStringLiteral("ra"));
    EXPECT_EQ(shown(pageId), QStringLiteral("1"));
    EXPECT_EQ(shown(goneId), QStringLiteral("msg 9693"));
}

TEST_F(BookmarkTextTest, TocViewBookmarksGoWithTheirMarksAndCopiedTextLosesEveryMark)
{
    // Two table-of-contents view bookmarks (one in each of two lines) and one of the user's.
    const auto mark = [&](const char* name, int paragraph, int from, int to) {
        Select(paragraph, from, paragraph, to);
        const uint16_t id = Add(QString::fromLatin1(name));
        EXPECT_EQ(InsertBookmarkMarks(id, Op()), 1);
    };
    mark("a_TocChView1", 1, 1, 3);
    mark("mine", 2, 1, 3);
    mark("_TocChView2", 2, 6, 8);
    ASSERT_EQ(Marked(1), QStringLiteral("b<r>avo"));
    ASSERT_EQ(Marked(2), QStringLiteral("c<h>ar<l>ie"));
    PlaceCaret(2, 9); // after "c<h>ar<l>", behind both marks of the second
    RemoveTocViewBookmarks(doc.get());
    EXPECT_EQ(Marked(1), QStringLiteral("bravo"));
    EXPECT_EQ(Marked(2), QStringLiteral("c<h>arlie"));
    EXPECT_EQ(Caret()->m_index, 7);
    ASSERT_EQ(Bookmarks().GetSize(), 1);
    EXPECT_EQ(Bookmarks().GetAt(0)->m_name, QStringLiteral("mine"));
    RemoveTocViewBookmarks(doc.get()); // nothing left to remove
    EXPECT_EQ(Bookmarks().GetSize(), 1);

    StripBookmarkMarks(Body());
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(Marked(p).contains(QLatin1Char('<')) || Marked(p).contains(QLatin1Char('>'))) << p;
    EXPECT_EQ(Marked(2), QStringLiteral("charlie"));
}

// A bookmark's marks are found in whichever text of the document holds them: the body, a
// footnote, a page's header or footer, a text box, a frame anchored in the line as a character
// and a member of a group.
TEST_F(BookmarkTextTest, MarksAreFoundInEveryTextOfTheDocument)
{
    static TCLine* noteLine = nullptr;
    const auto savedHook = ModelHooks().findNoteText;
    ModelHooks().findNoteText = [](fw::Document*, int note) { return note == 1 ? noteLine : nullptr; };
    struct HookBack {
        decltype(savedHook) hook;
        ~HookBack()
        {
            ModelHooks().findNoteText = hook;
            noteLine = nullptr;
        }
    } back{savedHook};

    // A frame of the type with one line of text; the caller places it.
    std::vector<std::unique_ptr<TCFrame>> unplaced;
    const auto textFrame = [&](int type, TCLine** line) {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = doc->NewFrameId();
        f->SetFrameRect({1440, 1440, 6000, 3000}, true);
        f->EnsureLineList();
        *line = flowtest::FlowDoc::AddLine(f, QStringLiteral("inside"));
        return f;
    };
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    // A text frame of the type in the list, on page 1, set up further when asked; its line.
    const auto placed = [&](int type, TCFrameList& list, const std::function<void(TCFrame&)>& setUp) {
        TCLine* line = nullptr;
        TCFrame* f = textFrame(type, &line);
        if (setUp)
            setUp(*f);
        list.AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        return line;
    };
    struct Case {
        const char* name;
        std::function<TCLine*()> place;
    };
    const std::vector<Case> cases = {
        {"body", [&] { return Paragraph(1); }},
        {"footnote",
         [&] {
             TCLine* line = nullptr;
             unplaced.emplace_back(textFrame(TCFrame::kFootnoteArea, &line));
             return noteLine = line;
         }},
        {"header", [&] { return placed(TCFrame::kHeader, page->GetLayoutFrames(), nullptr); }},
        {"footer", [&] { return placed(TCFrame::kFooter, page->GetLayoutFrames(), nullptr); }},
        {"text box", [&] { return placed(TCFrame::kTextBox, *doc->GetAnchoredFrameList(), nullptr); }},
        {"inline frame",
         [&] {
             return placed(TCFrame::kTextBox, *doc->GetAnchoredFrameList(), [&](TCFrame& f) {
                 f.m_flags = (f.m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
                 f.m_anchorLine = Paragraph(0);
                 f.m_anchorIndex = 1;
             });
         }},
        {"group member",
         [&] {
             TCLine* line = nullptr;
             auto* group = new TCFrame;
             group->m_type = TCFrame::kGroup;
             group->m_id = doc->NewFrameId();
             auto members = std::make_unique<TCFrameList>();
             members->AddFrame(textFrame(TCFrame::kTextBox, &line), TCFrame::kNoZOrder);
             group->SetContent(std::move(members));
             doc->GetAnchoredFrameList()->AddFrame(group, TCFrame::kNoZOrder);
             group->SetPage(page, 0);
             return line;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        unplaced.clear();
        noteLine = nullptr;
        SetUp();
        page = doc->GetBodyPages()->GetAt(0);
        TCLine* line = c.place();
        ASSERT_NE(line, nullptr);
        const uint16_t id = Add(QStringLiteral("there"));
        line->GetNodes()->InsertAt(1, TCCharNode{1, 1, 0, id});
        line->GetNodes()->InsertAt(4, TCCharNode{1, 2, 0, id});
        line->SetLineFlag(2, 1);
        TCRange range;
        ASSERT_TRUE(FindBookmarkRange(doc.get(), id, range));
        EXPECT_EQ(range.m_start.GetLine(), line);
        EXPECT_EQ(range.m_start.GetIndex(), 1);
        EXPECT_EQ(range.m_end.GetLine(), line);
        EXPECT_EQ(range.m_end.GetIndex(), 4);
        // Another id is found nowhere.
        EXPECT_FALSE(FindBookmarkRange(doc.get(), uint16_t(id + 1), range));
    }
    doc.reset();
    unplaced.clear();
}

TEST(BookmarkIds, NeverWrapOntoIdsInUse)
{
    TCBkMkArray array;
    array.SetNextId(0xFFFE);
    ASSERT_NE(array.AddBookmark(QStringLiteral("last")), nullptr);
    EXPECT_EQ(array.GetNextId(), 0xFFFF);
    EXPECT_EQ(array.AddBookmark(QStringLiteral("one too many")), nullptr);
    fieldstest::MessageLog log;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    EXPECT_EQ(array.AddBookmarkOrWarn(QStringLiteral("again")), nullptr);
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array.GetNextId(), 0xFFFF);
}

} // namespace
