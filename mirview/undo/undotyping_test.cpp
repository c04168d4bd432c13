// When typing and deleting coalesce into the top entry, and when they start a new one.
#include <gtest/gtest.h>

#include "app/services.h"
#include "editing/charedit.h"
#include "layout/navigation_testdoc.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

namespace {

class Coalescing : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        body = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        line = TestDoc::AddLine(body, QStringLiteral("0123456789\n"), true, true);
    }
    TCUndoManager& Undo() { return *d.doc.m_undoManager; }
    int Type(int index, char16_t c = u'x', uint8_t flags = 0, uint8_t kind = 0)
    {
        return InsertCharNode(&d.doc, line, index, MakeCharNode(c, 0, kind, 0), kUndoRecord, flags);
    }
    TCUndoTypingRecord* Top() { return dynamic_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get()); }

    TestDoc d;
    TCFrame* body = nullptr;
    TCLine* line = nullptr;
};

} // namespace

TEST_F(Coalescing, TypingRunsGrowUntilSomethingBreaksThem)
{
    ASSERT_EQ(Type(2), 1);
    ASSERT_EQ(Type(3), 1);
    ASSERT_EQ(Type(4), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Top()->m_count, 3);
    ASSERT_EQ(Type(9), 1); // not right after the run
    EXPECT_EQ(Undo().GetUndoCount(), 2);
    ASSERT_EQ(Type(10, u'o', 5), 1); // overwrite input never joins insert typing
    EXPECT_EQ(Undo().GetUndoCount(), 3);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, 8555u);
    ASSERT_EQ(Type(11, u'o', 5), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 3);
    ASSERT_EQ(Type(12), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 4);
    // A field start, and a typed paragraph break of flags 1, start entries of their own.
    ASSERT_EQ(InsertCharNode(&d.doc, line, 13, MakeCharNode(7, 0, 4, 0x01), kUndoRecord), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 5);
    ASSERT_EQ(InsertCharNode(&d.doc, line, 14, MakeCharNode(10, 0, 0, 1), kUndoRecord), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 6);
    // While coalescing is blocked (quotes around a selection), every insertion is an entry.
    Undo().m_coalescingBlocked = 1;
    ASSERT_EQ(Type(15), 1);
    ASSERT_EQ(Type(16), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 8);
    Undo().m_coalescingBlocked = 0;
    // A run of 30000 characters takes no more.
    Top()->m_count = 30000;
    Top()->m_key.charIndex = 17 - 30000;
    ASSERT_EQ(Type(17), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 9);
}

TEST_F(Coalescing, DeleteAndBackspaceRunsKeepTheirDirection)
{
    ASSERT_EQ(DeleteChars(&d.doc, line, 5, 1, 1, kUndoRecord), 1);
    ASSERT_EQ(DeleteChars(&d.doc, line, 5, 1, 1, kUndoRecord), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Top()->m_forward, 1);
    ASSERT_NE(Top()->m_removed, nullptr);
    EXPECT_EQ(Top()->m_removed->GetSize(), 2);
    // Backspace at the same place never joins a Delete run.
    ASSERT_EQ(DeleteChars(&d.doc, line, 4, 1, 0, kUndoRecord), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 2);
    ASSERT_EQ(DeleteChars(&d.doc, line, 3, 1, 0, kUndoRecord), 1);
    EXPECT_EQ(Undo().GetUndoCount(), 2);
    EXPECT_EQ(Top()->m_key.charIndex, 3);
    // The removed nodes are in text order: "34" went, Backspace took 4 first.
    EXPECT_EQ((*Top()->m_removed)[0].value, uint32_t('3'));
    EXPECT_EQ((*Top()->m_removed)[1].value, uint32_t('4'));
    EXPECT_EQ(TestDoc::Text(line), QStringLiteral("012789\n"));
}
