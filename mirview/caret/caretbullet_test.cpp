// Numbered paragraphs at the keyboard: Enter carries the numbering over (or ends it in a
// paragraph that holds nothing else), Tab and Backspace at the number change the outline level.
#include "caret/caret.h"

#include "caret/caretedit_testdoc.h"
#include "dialogs/bullet.h"
#include "editing/zelop.h"
#include "model/bulletquery.h"

namespace {

using caretedit::TCTypingOptions;
using caretedit::TypingOptions;

class CaretBulletTest : public CaretEditTest {
protected:
    // Outline numbering "1." on every paragraph.
    void NumberAll()
    {
        TCLine* last = Body()->GetFirstLine();
        while (Next(last))
            last = Next(last);
        Caret().SetSelection(Body()->GetFirstLine(), 0, last, last->GetCharCount() - 1);
        Caret().m_mode = TCCaret::kBlock;
        TCBullet numbers;
        numbers.BuildBuiltIn(11, 1033);
        doc->GetZelOp()->ApplyOutline(numbers, 0, 0, 0, 0, 0, 0, 1);
        doc->m_undoManager->Clear();
    }
    // The paragraphs, numbering nodes in brackets, each with its outline level: "[1.\t]one@0|...".
    std::string Paragraphs() const
    {
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            if (l->IsParagraphFirst())
                out += (out.isEmpty() ? QString() : QStringLiteral("|")) + QStringLiteral("%1:").arg(l->GetOutlineLevel());
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* c = l->GetCharNode(uint16_t(i));
                if (c->value == 10)
                    continue;
                const QString ch = c->value == 9 ? QStringLiteral("\\t") : QString(QChar(char16_t(c->value)));
                out += IsNumberingNode(c) ? QStringLiteral("[") + ch + QStringLiteral("]") : ch;
            }
        }
        return out.replace(QStringLiteral("]["), QString()).toStdString();
    }
    void Key(uint32_t ch)
    {
        TCScopedEditFlag keyboard(EditState().keyboardDispatch, true);
        Caret().OnChar(ch, 1, 1);
    }
};

TEST_F(CaretBulletTest, EnterCarriesTheNumberingOverAndEndsItInAnEmptyItem)
{
    SetText(QStringLiteral("one\ntwo"));
    NumberAll();
    ASSERT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]two");
    PlaceAt(6);
    Key(13);
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]|0:[3.\\t]two") << Dump();
    Key('x');
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]x|0:[3.\\t]two") << Dump();
    // Enter in an item that holds only its number takes the number away, carries nothing and
    // still breaks the paragraph.
    Key(13);
    Key(13);
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]x|0:|0:|0:[3.\\t]two") << Dump();
}

TEST_F(CaretBulletTest, TabAndBackspaceAtTheNumberChangeTheLevel)
{
    struct Restore {
        TCTypingOptions saved = TypingOptions();
        ~Restore() { TypingOptions() = saved; }
    } restore;
    TypingOptions().autoOutline = 1;
    SetText(QStringLiteral("one\ntwo\nthree"));
    NumberAll();
    PlaceAt(7 + 3); // after the number of "two"
    Key(9);
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]one|1:[1.1.\\t]two|0:[2.\\t]three"); // no Tab went into the text
    // Backspace before the number (the prefix of symbol bullets only counts there) goes back up.
    PlaceAt(7);
    Key(8);
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]two|0:[3.\\t]three") << Dump();
    // Without the option a Tab is a character.
    TypingOptions().autoOutline = 0;
    PlaceAt(7 + 3);
    Key(9);
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]\\ttwo|0:[3.\\t]three");
}

} // namespace

namespace {

// Delete or Backspace on generated text takes the bullet or the numbering away as a whole, and
// undo gives it back.
TEST_F(CaretBulletTest, DeleteAtASymbolBulletRemovesItAndUndoGivesItBack)
{
    SetText(QStringLiteral("one\ntwo"));
    Caret().SetSelection(Body()->GetFirstLine(), 0, Next(Body()->GetFirstLine()), 1);
    Caret().m_mode = TCCaret::kBlock;
    TCBullet dash;
    dash.BuildBuiltIn(1, 1033);
    doc->GetZelOp()->ApplyBullet(dash, 0, 0);
    doc->m_undoManager->Clear();
    const std::string bulleted = Paragraphs();
    ASSERT_EQ(bulleted, "0:[-\\t]one|0:[-\\t]two");
    const struct {
        const char* name;
        int offset;
        bool forward;
    } cases[] = {{"Delete before the bullet", 0, true}, {"Backspace after it", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceAt(c.offset);
        ASSERT_TRUE(Caret().ClearMarkText(c.forward ? 1 : 0, 1, 1));
        EXPECT_EQ(Paragraphs(), "0:one|0:[-\\t]two") << Dump();
        EXPECT_EQ(Body()->GetFirstLine()->GetBulletNumber(), 0);
        ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
        EXPECT_EQ(Paragraphs(), bulleted) << Dump();
        EXPECT_NE(Body()->GetFirstLine()->GetBulletNumber(), 0);
    }
}

TEST_F(CaretBulletTest, ABlockDeletedWithANumberRenumbersTheParagraphsAfterIt)
{
    SetText(QStringLiteral("one\ntwo\nthree\nfour"));
    NumberAll();
    ASSERT_EQ(Paragraphs(), "0:[1.\\t]one|0:[2.\\t]two|0:[3.\\t]three|0:[4.\\t]four");
    // From inside "one" to inside "two": the second number goes with the block.
    TCLine* first = Body()->GetFirstLine();
    Caret().SetSelection(first, 4, Next(first), 4);
    Caret().m_mode = TCCaret::kBlock;
    ASSERT_TRUE(Caret().ClearMarkText(1, 1, 1));
    EXPECT_EQ(Paragraphs(), "0:[1.\\t]owo|0:[2.\\t]three|0:[3.\\t]four") << Dump();
}

} // namespace
