// Tables standing in the text flow, cut over pages by the real composer: pieces, heading rows,
// rows pulled back when room opens, the file keeping the pieces, and what the pages show.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "editing/format_testdoc.h"
#include "framework/gdi/testing.h"
#include "layout/reflow.h"
#include "model/typeset.h"
#include "tableedit/tablechain_testing.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"
#include "layout/glyphrun.h"

namespace {

using formattest::NextLine;
using tabletest::BodyTableChains;
using tabletest::CheckTableChains;

// A paragraph of text with an empty paragraph under it, where the caret inserts tables.
class TableSplitTest : public formattest::FormatDocTest {
protected:
    TableSplitTest()
    {
        m_texts = {QStringLiteral("A paragraph of text above the table."), QString()};
    }

    TCLine* LastBodyLine() const
    {
        TCLine* l = doc->GetFirstBodyLine();
        while (NextLine(l))
            l = NextLine(l);
        return l;
    }

    // A table of a heading row and rows, inserted at the caret in the empty paragraph; every cell
    // holds two paragraphs, the first column's first "Head", "R1", "R2", ...
    CTable* InsertFilled(int rows, int columns, int headingRows = 1)
    {
        TCLine* target = LastBodyLine();
        Caret()->SetPosition(target, 0, TCCaret::kText);
        TCTableInsertion what;
        what.rows = rows + headingRows;
        what.columns = columns;
        CTable* t = InsertTableAtCaret(Op(), what);
        if (!t)
            return nullptr;
        t->m_headingRows = headingRows;
        int r = 0;
        for (TCTableRow* row = t->GetFirstRow(); row; row = row->GetNextRow(), ++r) {
            int c = 0;
            for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next, ++c) {
                const QString first = c > 0 ? QStringLiteral("c%1").arg(c)
                                            : r < headingRows ? QStringLiteral("Head") : QStringLiteral("R%1").arg(r - headingRows + 1);
                SetCellText(cell, {first, QStringLiteral("x")});
            }
        }
        Relayout();
        return t;
    }

    void SetCellText(TCTableCell* cell, const QStringList& paragraphs)
    {
        TCFrame* f = cell->GetFrame();
        TCLine* first = f->GetFirstLine();
        const uint16_t attr = first->GetCharCount() ? first->GetCharNode(0)->attr : 0;
        while (TCLine* extra = f->GetLineList()->GetNext(first))
            f->GetLineList()->RemoveAndDelete(extra);
        first->GetNodes()->RemoveAll();
        first->GetNodes()->InsertText(paragraphs[0] + QChar(10), attr, 0);
        for (int i = 1; i < paragraphs.size(); ++i) {
            auto* l = new TCLine(*first);
            l->SetNodes(std::make_unique<TCCharNodeArray>(10));
            l->GetNodes()->InsertText(paragraphs[i] + QChar(10), attr, 0);
            f->GetLineList()->AddTail(l);
        }
        RecomposeFrameLines(doc.get(), f);
        if (TCTableManager* m = Op()->GetTableManager())
            m->QueueCellForFit(cell, 0);
    }

    void Relayout()
    {
        if (TCTableManager* m = Op()->GetTableManager())
            m->FitQueuedCells(0, 0);
        SetFullRelayout(true);
        ReflowLines(doc.get(), doc->GetFirstBodyLine(), nullptr, 0);
        SetFullRelayout(false);
    }

    std::vector<tabletest::PieceAt> Pieces() const
    {
        auto chains = BodyTableChains(doc.get());
        return chains.empty() ? std::vector<tabletest::PieceAt>{} : chains.begin()->second;
    }

    int Rows(const std::vector<tabletest::PieceAt>& pieces) const
    {
        int n = 0;
        for (const auto& p : pieces)
            n += p.table->GetRowCount();
        return n;
    }

    // The text pdftotext reads from a body page drawn as printing draws it.
    std::optional<QString> PdfText(int page)
    {
        TCDrawContext ctx;
        ctx.doc = doc.get();
        ctx.options.SetOutputDefaults();
        ctx.dpiX = ctx.dpiY = 300;
        TCPage* p = doc->GetBodyPages()->GetAt(page - 1);
        return fw::gditest::PdfPageText([&](fw::DC& dc) { p->Draw(&dc, &ctx, true, true); }, 300, true);
    }
};

TEST_F(TableSplitTest, ALongTableIsCutIntoOnePiecePerPageWithItsHeadingRowOnEach)
{
    CTable* t = InsertFilled(60, 4);
    ASSERT_TRUE(t);
    const auto pieces = Pieces();
    const int pages = doc->GetBodyPageCount();
    EXPECT_GE(pages, 3);
    ASSERT_EQ(int(pieces.size()), pages) << "one piece per page";
    EXPECT_EQ(Rows(pieces), 61) << "no row lost or doubled";
    EXPECT_EQ(CheckTableChains(doc.get()), QString());
    for (size_t k = 0; k < pieces.size(); ++k)
        EXPECT_EQ(pieces[k].table->GetFrame()->GetPage(), doc->GetBodyPages()->GetAt(int(k))) << k;

    // What the pages show: every row once, in order, and the heading above the rows on each.
    QString all;
    for (int p = 1; p <= pages; ++p) {
        std::optional<QString> text = PdfText(p);
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        const int head = text->indexOf(QStringLiteral("Head"));
        const int firstRow = text->indexOf(QRegularExpression(QStringLiteral("\\bR\\d+\\b")));
        EXPECT_GE(head, 0) << "page " << p << " shows the heading row";
        EXPECT_LT(head, firstRow) << "page " << p;
        all += *text;
    }
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\bR(\\d+)\\b")).globalMatch(all);
    int expected = 1;
    while (it.hasNext())
        EXPECT_EQ(it.next().captured(1).toInt(), expected++);
    EXPECT_EQ(expected, 61);
}

} // namespace
