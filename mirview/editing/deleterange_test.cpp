// DeleteTextRange with the program's own text-range hooks: the text between two positions goes,
// bookmark marks whose partner stays are put back at the start, anchored frames go with it.
#include <gtest/gtest.h>

#include "app/services.h"
#include "editing/charedit.h"
#include "fields/bookmark.h"
#include "layout/navigation_testdoc.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

TEST(DeleteTextRange, AMarkWhosePartnerStaysGoesBackToTheStart)
{
    InstallDocumentServices();
    TestDoc d;
    TCFrame* body = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
    TCLine* a = TestDoc::AddLine(body, QStringLiteral("0123"), true, false);
    TCLine* b = TestDoc::AddLine(body, QStringLiteral("4567"), false, false);
    TCLine* c = TestDoc::AddLine(body, QStringLiteral("89\n"), false, true);
    TCBookmark* mark = d.doc.GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("half"));
    ASSERT_NE(mark, nullptr);
    const uint16_t id = mark->m_id;
    b->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 1, 1)); // the start mark, inside the range
    c->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 1, 2)); // the end mark, after it
    // Something to undo: the deletion cannot be undone, so the history goes.
    auto plain = std::unique_ptr<TCUndoRecord>(std::make_unique<TCUndoRecord>());
    ASSERT_EQ(d.doc.m_undoManager->PushAction(8560, plain), 1);

    ASSERT_EQ(DeleteTextRange(&d.doc, a, c, 1, 1, 1, false), 1);
    EXPECT_EQ(TestDoc::Text(a).size(), 2);
    EXPECT_EQ(a->GetCharNode(0)->value, uint32_t('0'));
    EXPECT_EQ(a->GetCharNode(1)->kind, 1);
    EXPECT_EQ(a->GetCharNode(1)->value, id);
    ASSERT_EQ(c->GetCharCount(), 3); // "9", the end mark, the break
    EXPECT_EQ(c->GetCharNode(0)->value, uint32_t('9'));
    EXPECT_EQ(c->GetCharNode(1)->kind, 1);
    EXPECT_EQ(body->GetLineList()->GetCount(), 2); // the middle line left the text
    EXPECT_NE(d.doc.GetTypesetInfo()->GetBookmarks().FindById(id), nullptr);
    EXPECT_EQ(d.doc.m_undoManager->GetUndoCount(), 0);
}
