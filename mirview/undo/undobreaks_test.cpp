// Delete and Backspace across paragraph breaks at the caret, undone: paragraphs of distinct
// paragraph attributes and paragraph marks of distinct character attributes, joined over one, two
// and three breaks (Delete: one typing entry holding them all) and into an empty paragraph; undo gives
// every attribute and the saved bytes back, redo the bytes after the deletion.
#include <gtest/gtest.h>

#include "caret/caretedit_testdoc.h"
#include "model/paraatt.h"
#include "undo/undo_testdoc.h"
#include "undo/undotext.h"

namespace {

using undotest::Differences;
using undotest::Streams;

class BreakUndoTest : public CaretEditTest {
protected:
    // The paragraphs, each with a paragraph attribute and a mark attribute of its own.
    void Build(const QString& text)
    {
        SetText(text);
        int p = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l), ++p) {
            TCParaAtt para = doc->GetParaAttArray()->GetAt(l->GetParaAttIndex());
            para.SetAlignment(p % 4);
            para.SetLeftIndent(int16_t(100 * p));
            l->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(para));
            TCTextAtt mark = doc->GetTextAttArray()->GetAtOrDefault(m_att);
            mark.SetLatinSize(uint16_t(200 + 20 * p));
            l->GetCharNode(uint16_t(l->GetCharCount() - 1))->attr = doc->GetTextAttArray()->FindOrAdd(mark);
            MarkLineRelayout(l);
        }
        ReflowFrame(doc.get(), Body());
        Caret().SetPosition(Body()->GetFirstLine(), 0, TCCaret::kText);
        Undo().Clear();
    }
    // Paragraph by paragraph: its text, paragraph attribute and mark attribute.
    std::string Paragraphs() const
    {
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            if (l->IsParagraphFirst())
                out += QStringLiteral("|p%1:").arg(l->GetParaAttIndex());
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                out += n->value == 10 ? QStringLiteral("¶%1").arg(n->attr) : QString(QChar(char16_t(n->value)));
            }
        }
        return out.toStdString();
    }
    Streams Save() { return undotest::SaveStreams(*doc, m_dir.filePath(QStringLiteral("s%1.mrt").arg(++m_saves))); }

    QTemporaryDir m_dir;
    int m_saves = 0;
};

TEST_F(BreakUndoTest, DeletingAcrossBreaksUndoesEveryAttributeAndTheBytes)
{
    struct Case {
        const char* name;
        const char* text;
        int offset;   // where the caret stands
        bool forward; // Delete, else Backspace
        int presses;
    } cases[] = {
        {"Delete over one break", "one\ntw\nth\nfo\nfive", 3, true, 1},
        {"Delete over two breaks", "one\ntw\nth\nfo\nfive", 3, true, 4},
        {"Delete over three breaks", "one\ntw\nth\nfo\nfive", 3, true, 7},
        {"Backspace over one break", "one\ntw\nth\nfo\nfive", 4, false, 1},
        {"Backspace over two breaks", "one\ntw\nth\nfo\nfive", 7, false, 4},
        {"Backspace over three breaks", "one\ntw\nth\nfo\nfive", 10, false, 7},
        {"Delete into an empty paragraph", "one\n\nth\nfo", 3, true, 1},
        {"Delete through an empty paragraph", "one\n\nth\nfo", 3, true, 2},
        {"Backspace into an empty paragraph", "one\n\nth\nfo", 4, false, 1},
        {"Delete at an empty paragraph", "one\n\nth\nfo", 4, true, 1},
        {"Backspace from an empty paragraph's end", "one\n\nth\nfo", 5, false, 1},
        {"Delete after a paragraph of one character", "one\nx\nth\nfo", 5, true, 1},
        {"Delete through a paragraph of one character", "one\nx\nth\nfo", 5, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(QString::fromLatin1(c.text));
        const std::string before = Paragraphs();
        const Streams s0 = Save();
        PlaceAt(c.offset);
        for (int i = 0; i < c.presses; ++i)
            ASSERT_TRUE(Caret().ClearMarkText(c.forward ? 1 : 0, 1, 1)) << i << "\n" << Dump();
        const std::string after = Paragraphs();
        ASSERT_NE(after, before);
        const Streams s1 = Save();
        // Delete held at one place is one entry; Backspace starts another on each paragraph it
        // goes back into (its position is counted in another paragraph).
        const int entries = Undo().GetUndoCount();
        if (c.forward) {
            EXPECT_EQ(entries, 1) << "the run is one entry";
        }
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            for (int i = 0; i < entries; ++i)
                ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
            EXPECT_EQ(Paragraphs(), before);
            const Streams undone = Save();
            EXPECT_TRUE(undone == s0) << Differences(undone, s0).toStdString();
            for (int i = 0; i < entries; ++i)
                ASSERT_EQ(Undo().Redo(doc->GetZelOp()), 1);
            EXPECT_EQ(Paragraphs(), after);
            const Streams redone = Save();
            EXPECT_TRUE(redone == s1) << Differences(redone, s1).toStdString();
        }
    }
}

} // namespace
