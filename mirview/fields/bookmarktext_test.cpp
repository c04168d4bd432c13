// Bookmark marks in a laid-out document opened from a file: inserting around a caret or a block,
// going to them, removing them with the caret following, and undo and redo of both.
#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/mergefields.h"
#include "fields/fieldstest_p.h"
#include "model/typeset.h"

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
