// The changing commands of the view's ranges 5000-5499 and 7000-7130 on a writable copy of a
// laid-out document, through the view's command map: line and word deletion, line deletion on a
// caret and on a block, the six alignments, outline depth, indenting to the caret and the fixed
// space. Each is undone, after which the saved streams are those of before, as olefile reads them
// (but the attribute tables, which keep the entries an edit added).
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <functional>

#include "caret/caret.h"
#include "docfile/olefile_testing.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "layout/measure.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "undo/undo_testdoc.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"

namespace {

// Every stream of the file with its size and digest, as olefile reads them.
QString OlefileStreams(const QString& path)
{
    return olefiletest::Run("import olefile,sys,hashlib\n"
                            "o=olefile.OleFileIO(sys.argv[1])\n"
                            "for e in sorted(o.listdir(streams=True,storages=False)):\n"
                            "  if e==['Attribute']: continue\n"
                            "  d=o.openstream(e).read()\n"
                            "  print('/'.join(e),len(d),hashlib.sha256(d).hexdigest())\n",
                            path);
}

class ViewRangeEditTest : public undotest::UndoDocTest {
protected:
    void SetUp() override
    {
        m_plain = true;
        m_paragraphs = 8;
        undotest::UndoDocTest::SetUp();
        if (HasFatalFailure())
            return;
        view = std::make_unique<CZelView>(doc.get());
        view->resize(640, 480);
        view->OnInitialUpdate();
        view->GetZelOp()->m_mouseMode = 1;
        doc->m_caret->SetOwner(view->GetZelOp(), false);
        m_original = m_dir.filePath(QStringLiteral("original.mrt"));
        ASSERT_TRUE(doc->SaveToCompoundFile(m_original));
    }
    void TearDown() override
    {
        view.reset();
        undotest::UndoDocTest::TearDown();
    }
    TCCaret& Caret() { return *doc->m_caret; }
    // Undoes what the command pushed; the streams are those of before, also as olefile reads them.
    // The attribute tables keep what an edit added (entries are shared by index), so their stream
    // is left out of the comparison.
    // With `relayout`, that paragraph is laid out afresh after the undo first.
    void ExpectUndoneToStart(int pushed, int relayout = -1)
    {
        for (int i = 0; i < pushed; ++i)
            ASSERT_EQ(Undo().Undo(Op()), 1);
        if (relayout >= 0)
            Relayout(Paragraph(relayout));
        undotest::Streams undone = Save(), start = s0;
        undone.erase(QStringLiteral("Attribute"));
        start.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(undone == start) << undotest::Differences(start, undone).toStdString() << "\n" << Dump().toStdString();
        if (olefiletest::Available()) {
            const QString path = m_dir.filePath(QStringLiteral("undone.mrt"));
            ASSERT_TRUE(doc->SaveToCompoundFile(path));
            EXPECT_EQ(OlefileStreams(path), OlefileStreams(m_original));
        }
    }

    viewtest::ScopedOptions m_options;
    ScopedViewServices m_viewServices;
    std::unique_ptr<CZelView> view;
    QString m_original;
};

struct EditRow {
    const char* name;
    int command;
    // Places the caret (or the block) before the command.
    std::function<void()> place;
};

TEST_F(ViewRangeEditTest, EachChangingCommandChangesTheTextAndItsUndoGivesTheStreamsBack)
{
    const auto at = [this](int paragraph, int index) {
        return [=, this] { Caret().SetPosition(Paragraph(paragraph), index, TCCaret::kText); };
    };
    const auto block = [this](int paragraph, int from, int to) {
        return [=, this] { Caret().SetSelection(Paragraph(paragraph), from, Paragraph(paragraph + 1), to); };
    };
    const EditRow rows[] = {
        {"delete line", 5108, at(2, 5)},
        {"delete previous word", 5109, at(2, 14)},
        {"delete next word", 5110, at(2, 3)},
        {"delete the caret line", 7122, at(3, 4)},
        {"delete to the line end", 7123, at(3, 4)},
        {"7122 on a block", 7122, block(3, 2, 6)},
        {"7123 on a block", 7123, block(4, 1, 3)},
        {"align right", 5127, at(1, 0)},
        {"align centre", 5128, at(1, 0)},
        {"align both", 5129, at(1, 0)},
        {"align distributed", 5130, at(1, 0)},
        {"align both distributed", 5131, block(1, 0, 2)},
        {"deeper outline level", 5133, at(5, 0)},
    };
    for (const EditRow& r : rows) {
        SCOPED_TRACE(r.name);
        r.place();
        const int before = Undo().GetUndoCount();
        ASSERT_TRUE(view->OnCommand(r.command));
        const undotest::Streams changed = Save();
        EXPECT_FALSE(changed == s0) << "nothing changed";
        ASSERT_GT(Undo().GetUndoCount(), before);
        ExpectUndoneToStart(Undo().GetUndoCount() - before);
        // Left: the first alignment again, through its own command, undone too.
        if (r.command == 5131) {
            Caret().SetPosition(Paragraph(1), 0, TCCaret::kText);
            const int count = Undo().GetUndoCount();
            view->OnCommand(5128);
            view->OnCommand(5126);
            EXPECT_EQ(doc->GetParaAttArray()->GetAt(Paragraph(1)->GetParaAttIndex()).GetAlignment(), 0);
            ExpectUndoneToStart(Undo().GetUndoCount() - count);
        }
    }
}

TEST_F(ViewRangeEditTest, IndentToTheCaretKeepsTheFirstLineAndStartsTheNextAtTheCaret)
{
    TCLine* first = Paragraph(2);
    ASSERT_FALSE(first->IsParagraphLast()) << "the paragraph wraps";
    const TCParaAtt old = doc->GetParaAttArray()->GetAt(first->GetParaAttIndex());
    const int b = GetCharOffsetInLine(doc.get(), first, 6);
    Caret().SetPosition(first, 6, TCCaret::kText);
    ASSERT_TRUE(view->OnCommand(7100));
    TCLine* line = Paragraph(2);
    const TCParaAtt now = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
    EXPECT_EQ(now.GetLeftIndent(), b);
    EXPECT_EQ(now.GetFirstIndent(), old.GetFirstIndent() + old.GetLeftIndent() - b);
    // Laid out: the first line starts where it did, the second at the caret's x.
    TCLine* second = undotest::NextLine(line);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(now.GetLeftIndent() + now.GetFirstIndent(), old.GetLeftIndent() + old.GetFirstIndent());
    ExpectUndoneToStart(1);
}

TEST_F(ViewRangeEditTest, AFixedSpaceKeepsTheTwoWordsAtTheMarginTogether)
{
    // A line that breaks after a space: the space goes and a 7121 space takes its place.
    TCLine* line = Paragraph(3);
    while (line && (line->IsParagraphLast() || line->GetCharNode(uint16_t(line->GetCharCount() - 1))->value != ' '))
        line = undotest::NextLine(line);
    ASSERT_NE(line, nullptr);
    TCLine* next = undotest::NextLine(line);
    const int before = Undo().GetUndoCount();
    Caret().SetPosition(next, 0, TCCaret::kText);
    {
        TCScopedEditFlag typing(EditState().keyboardDispatch, true);
        view->GetZelOp()->OnChar(8, 1);
    }
    ASSERT_TRUE(view->OnCommand(7121));
    EXPECT_FALSE(Caret().GetInputAttr().GetStyle() & 0x20) << "the bit goes after the space";
    // The fixed space stands inside a line: the words on both sides are on one line.
    int found = 0;
    for (TCLine* l = Paragraph(3); l && l != Paragraph(4); l = undotest::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (n->kind == 0 && n->value == ' ' && (doc->GetTextAttArray()->GetAtOrDefault(n->attr).GetStyle() & 0x20)) {
                ++found;
                EXPECT_GT(i, 0);
                EXPECT_LT(i, l->GetCharCount() - 1);
            }
        }
    EXPECT_EQ(found, 1);
    ASSERT_EQ(Undo().GetUndoCount() - before, 2) << "the deletion and the space, each undone";
    // The undo leaves the words where the fixed space put them until the paragraph is laid out.
    ExpectUndoneToStart(Undo().GetUndoCount() - before, 3);

}

} // namespace
