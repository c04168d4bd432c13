#include "automation/tcif.h"

#include <gtest/gtest.h>

#include "automation/automationhost_testing.h"
#include "caret/caret.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/line.h"
#include "table/cellrange.h"
#include "undo/undomanager.h"

namespace {

using automationtest::Host;

int Call(int dispid, QVariantList args)
{
    QVariantList out;
    if (TC_IF::Program().Call(dispid, args, out) != TCCallStatus::Ok || out.isEmpty())
        return -999;
    return out.front().toInt();
}

class TextMethods : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        ASSERT_NE(TC_IF::ZelOpFromDocId(id), nullptr) << "the view has no operation object";
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
    }
    QString Text() const { return Host::BodyText(doc); }
    int UndoCount() const { return doc->m_undoManager ? doc->m_undoManager->CanUndo() : 0; }

    Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
};

TEST_F(TextMethods, InsertStringMakesParagraphsAtLineFeedsAndLeavesNoUndo)
{
    EXPECT_EQ(Call(147, {id, QStringLiteral("ab\r\nc")}), 1);
    EXPECT_EQ(Text(), "ab|c|");
    EXPECT_EQ(UndoCount(), 0);
    // The active document (-1) is the same one.
    EXPECT_EQ(Call(147, {-1, QStringLiteral("d")}), 1);
    EXPECT_EQ(Text(), "ab|cd|");
    // An empty string inserts nothing and still empties the history.
    EXPECT_EQ(Call(410, {id, QStringLiteral("e")}), 1);
    EXPECT_GT(UndoCount(), 0) << "ReplaceString keeps its undo step";
    EXPECT_EQ(Call(147, {id, QString()}), 1);
    EXPECT_EQ(Text(), "ab|cde|");
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(TextMethods, CharactersAndDeletions)
{
    const struct {
        const char* what;
        int dispid;
        QVariantList args;
        int result;
        const char* text;
    } steps[] = {
        {"code 0 inserts nothing", 146, {0, 0}, 0, "|"},
        {"a character", 146, {0, 'x'}, 1, "x|"},
        {"another", 146, {0, 'y'}, 1, "xy|"},
        {"backspace", 151, {0}, 1, "x|"},
        {"ext code 0", 341, {0, 0, 0, 0}, 0, "x|"},
        // Above 0xFFFF: the extended-character path (stored as the engine stores it).
        {"an extended character", 341, {0, 0x1F600, 0, 0}, 1, nullptr},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        QVariantList args = s.args;
        args[0] = id;
        const QString before = Text();
        EXPECT_EQ(Call(s.dispid, args), s.result);
        if (s.text)
            EXPECT_EQ(Text(), QString::fromUtf8(s.text));
        else
            EXPECT_NE(Text(), before);
    }
}

TEST_F(TextMethods, BlocksBreaksAndMarks)
{
    ASSERT_EQ(Call(147, {id, QStringLiteral("abc")}), 1);
    TCCaret* caret = op->GetCaret();
    ASSERT_NE(caret, nullptr);
    TCLine* line = caret->m_line;
    ASSERT_NE(line, nullptr);
    // A block: no page break; clearing the mark keeps the text, the caret at the line's start.
    caret->SetSelection(line, 0, line, 2);
    ASSERT_EQ(caret->m_mode, TCCaret::kBlock);
    EXPECT_EQ(Call(148, {id}), 0);
    EXPECT_EQ(Call(156, {id}), 1);
    EXPECT_EQ(caret->m_mode, TCCaret::kText);
    EXPECT_EQ(caret->m_index, 0);
    EXPECT_EQ(Text(), "abc|");
    // InsertString keeps a block's text and goes to the end of its line; ReplaceString replaces it.
    caret->SetSelection(line, 0, line, 1);
    EXPECT_EQ(Call(147, {id, QStringLiteral("X")}), 1);
    EXPECT_EQ(Text(), "abcX|");
    caret->SetSelection(caret->m_line, 0, caret->m_line, 1);
    EXPECT_EQ(Call(410, {id, QStringLiteral("Y")}), 1);
    EXPECT_EQ(Text(), "YbcX|");
    // The special-character tool's codes over a block: one undo step takes back both the
    // deletion and the insertion.
    ClearUndoHistory(doc, op);
    caret->SetSelection(caret->m_line, 0, caret->m_line, 2);
    EXPECT_EQ(Call(341, {id, 0x203B, 0, 5}), 1);
    EXPECT_EQ(Text(), QStringLiteral("\u203BcX|"));
    EXPECT_EQ(UndoCount(), 1);
    ASSERT_TRUE(doc->m_undoManager->Undo(op));
    EXPECT_EQ(Text(), "YbcX|");
    // No table: the table-only methods refuse.
    EXPECT_EQ(Call(157, {id}), 0);
    EXPECT_EQ(Call(158, {id, 0, 0}), 0);
}

// Disabling input sets the document's own read-only flag; enabling clears it again.
TEST_F(TextMethods, EnableInputClearsWhatDisableInputSet)
{
    EXPECT_EQ(doc->m_flags2 & CZelDoc::kOwnReadOnly, 0u);
    EXPECT_EQ(Call(162, {id}), 1);
    EXPECT_NE(doc->m_flags2 & CZelDoc::kOwnReadOnly, 0u);
    EXPECT_EQ(Call(162, {id}), 1);
    EXPECT_NE(doc->m_flags2 & CZelDoc::kOwnReadOnly, 0u);
    EXPECT_EQ(Call(163, {id}), 1);
    EXPECT_EQ(doc->m_flags2 & CZelDoc::kOwnReadOnly, 0u);
    EXPECT_EQ(Call(163, {-2}), 0) << "no such document";
}

TEST_F(TextMethods, DisplayMessageAnswersZeroWhicheverButton)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    prompts.Queue(fw::IDYES);
    EXPECT_EQ(Call(7, {0, QStringLiteral("text"), QStringLiteral("caption"), int(fw::MB_YESNO)}), 0);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, "text");
}

TEST_F(TextMethods, ADocumentThatClosedIsNotFoundAgain)
{
    const int second = host.NewDocument();
    ASSERT_GT(second, id);
    EXPECT_EQ(Call(146, {second, 'q'}), 1);
    host.Frame().DeleteDocumentWindows(host.Document(second));
    host.App().GetDocTemplate()->CloseDocument(host.Document(second));
    EXPECT_EQ(Call(146, {second, 'q'}), 0);
    EXPECT_GT(host.NewDocument(), second) << "ids are not reused";
}

} // namespace
