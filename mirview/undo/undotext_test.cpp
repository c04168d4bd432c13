// Text undo through saved bytes: each record family is done, undone and redone three times on a
// laid-out document, and the saved root streams match those before and after the edit.
#include "undo/undotext.h"

#include <gtest/gtest.h>

#include "editing/charedit.h"
#include "undo/undo_testdoc.h"

using namespace undotest;

namespace {

const TCCharNode& Char(char16_t c, uint16_t attr) { return MakeCharNode(c, attr, 0); }

} // namespace

TEST_F(UndoDocTest, TypingThreeCharactersIsOneEntry)
{
    TCLine* line = Paragraph(5);
    const uint16_t attr = line->GetCharNode(0)->attr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(InsertCharNode(doc.get(), line, 4 + i, Char(u"abc"[i], attr), kUndoRecord), 1);
        Relayout(line);
    }
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    EXPECT_EQ(Undo().GetUndoTop()->m_action, 8218u);
    EXPECT_EQ(static_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get())->m_count, 3);
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);
    ExpectCycles(s1);
}

TEST_F(UndoDocTest, DeleteAndBackspaceRunsAreOneEntryEach)
{
    TCLine* line = Paragraph(6);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DeleteChars(doc.get(), line, 10, 1, 1, kUndoRecord), 1);
        Relayout(line);
    }
    ASSERT_EQ(Undo().GetUndoCount(), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DeleteChars(doc.get(), line, 6 - i, 1, 0, kUndoRecord), 1);
        Relayout(line);
    }
    ASSERT_EQ(Undo().GetUndoCount(), 2);
    auto* back = static_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get());
    EXPECT_EQ(back->m_count, 3);
    EXPECT_EQ(back->m_forward, 0);
    EXPECT_EQ(back->m_key.charIndex, 4);
    const Streams s1 = Save();
    ExpectCycles(s1, 2);
}
