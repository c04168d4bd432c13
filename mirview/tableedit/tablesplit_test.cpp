// Tables standing in the text flow, cut over pages by the real composer: pieces, heading rows,
// rows pulled back when room opens, the file keeping the pieces, and what the pages show.
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "docfile/olefile_testing.h"
#include "editing/editstate.h"
#include "editing/macrohooks_testing.h"
#include "editing/format_testdoc.h"
#include "editing/noteinsert.h"
#include "editing/notes.h"
#include "framework/gdi/testing.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/paraatt.h"
#include "model/typeset.h"
#include "table/table_testing.h"
#include "tableedit/tablechain_testing.h"
#include "tableedit/tableboundary.h"
#include "caret/position.h"
#include "editing/editservices.h"
#include "model/framegeom.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"
#include "layout/composer.h"
#include "layout/glyphrun.h"

#include "mir_testdirs.h"

namespace {

using formattest::NextLine;
using formattest::Streams;
using tabletest::BodyTableChains;
using tabletest::CheckTableChains;

// A paragraph of text with an empty paragraph under it, where the caret inserts tables.
class TableSplitTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        m_saved = ComposerServices();
        InstallTableSplitServices();
        FormatDocTest::SetUp();
    }
    void TearDown() override
    {
        FormatDocTest::TearDown();
        ComposerServices() = m_saved;
    }
    TCComposerServices m_saved;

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
        for (CTable* p = t; p; p = GetNextTablePiece(doc.get(), p))
            p->m_headingRows = headingRows;
        // The insertion laid the table out already: its rows may stand in several pieces.
        std::vector<TCTableRow*> all;
        for (CTable* p = t; p; p = GetNextTablePiece(doc.get(), p))
            for (TCTableRow* row = p->GetFirstRow(); row; row = row->GetNextRow())
                all.push_back(row);
        int r = 0;
        for (TCTableRow* row : all) {
            ++r;
            const int rowIndex = r - 1;
            int c = 0;
            for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next, ++c) {
                const QString first = c > 0 ? QStringLiteral("c%1").arg(c)
                                            : rowIndex < headingRows ? QStringLiteral("Head") : QStringLiteral("R%1").arg(rowIndex - headingRows + 1);
                SetCellText(cell, {first, QStringLiteral("x")});
            }
        }
        Relayout();
        return t;
    }

    // A table of two columns whose first cell holds a paragraph, a nested table of rows "N1",
    // "N2", ... and a paragraph after it; laid out.
    CTable* InsertNested(int nestedRows, CTable*& nested)
    {
        int before = 0, after = 0;
        TCTableInsertion what;
        what.rows = 2;
        what.columns = 2;
        CTable* outer = InsertTableAtPosition(doc.get(), 1, what, LastBodyLine(), 0, before, after);
        if (!outer)
            return nullptr;
        Relayout();
        TCTableCell* holder = tabletest::CellAt(outer, 0, 0);
        SetCellText(holder, {QStringLiteral("before"), QString(), QStringLiteral("after")});
        SetCellText(tabletest::CellAt(outer, 0, 1), {QStringLiteral("beside")});
        TCFrame* hf = holder->GetFrame();
        TCLine* empty = hf->GetLineList()->GetNext(hf->GetFirstLine());
        Caret()->SetPosition(empty, 0, TCCaret::kText);
        TCTableInsertion inner;
        inner.rows = nestedRows;
        inner.columns = 2;
        inner.surround = false;
        nested = InsertTableAtCaret(Op(), inner);
        if (!nested)
            return nullptr;
        // The insertion laid the nested table out already: its rows may stand in two pieces.
        std::vector<TCTableRow*> rows;
        for (CTable* p = nested; p; p = GetNextTablePiece(doc.get(), p))
            for (TCTableRow* row = p->GetFirstRow(); row; row = row->GetNextRow())
                rows.push_back(row);
        int r = 0;
        for (TCTableRow* row : rows) {
            ++r;
            SetCellText(row->GetFirstCell(), {QStringLiteral("N%1").arg(r)});
            Tables().FitQueuedCells(0, 0);
        }
        RecomposeFrameLines(doc.get(), hf);
        Tables().QueueCellForFit(holder, 0);
        Relayout();
        return outer;
    }

    void SetCellText(TCTableCell* cell, const QStringList& paragraphs)
    {
        TCFrame* f = cell->GetFrame();
        TCLine* first = f->GetFirstLine();
        if (!first) {
            // A cell piece that took no lines in the cut.
            first = new TCLine;
            first->EnsureNodes();
            f->EnsureLineList()->AddTail(first);
        }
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
        // A row of nothing but the later pieces of cut cells continues a row of the piece before.
        for (const auto& p : pieces)
            for (TCTableRow* r = p.table->GetFirstRow(); r; r = r->GetNextRow()) {
                bool continues = true;
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
                    continues = continues && (c->GetPieceState() == 2 || c->GetPieceState() == 3);
                n += continues ? 0 : 1;
            }
        return n;
    }


    // What a layout decides about the chain: per piece its frame id, page, rectangle and, per
    // row, each cell's edges, state and split id.
    QString Snapshot() const
    {
        QString out;
        for (const auto& p : Pieces()) {
            TCFrame* f = p.table->GetFrame();
            out += QStringLiteral("piece %1 page %2 [%3 %4 %5 %6]\n").arg(f->m_id).arg(f->GetPage()->m_pageNumber)
                       .arg(f->m_rect.left).arg(f->m_rect.top).arg(f->m_rect.right).arg(f->m_rect.bottom);
            for (TCTableRow* r = p.table->GetFirstRow(); r; r = r->GetNextRow()) {
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
                    out += QStringLiteral(" %1-%2/%3/%4").arg(c->GetTop()).arg(c->GetBottom()).arg(c->GetPieceState())
                               .arg(c->GetSplitId());
                out += QLatin1Char('\n');
            }
        }
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextLine(l))
        {
            QString kinds;
            for (int i = 0; i < l->GetCharCount(); ++i)
                kinds += l->GetCharNode(uint16_t(i))->IsObject() ? QLatin1Char('o') : QLatin1Char('c');
            out += QStringLiteral("line %1 %2 %3\n").arg(l->GetPage()->m_pageNumber).arg(l->GetY()).arg(kinds.left(12));
        }
        return out;
    }

    void Type(const QString& text)
    {
        for (QChar ch : text) {
            TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
            Op()->OnChar(ch.unicode(), 1);
        }
    }

    void Reopen()
    {
        const QString path = m_dir.filePath(QStringLiteral("reopen%1.mrt").arg(++m_reopens));
        ASSERT_TRUE(doc->SaveToCompoundFile(path));
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->LoadFromCompoundFile(path));
        Op()->m_mouseMode = 1;
    }
    int m_reopens = 0;


    // The caret at the start of the cell, its table current.
    void PutCaretIn(TCTableCell* cell)
    {
        TCTableManager* m = Op()->GetTableManager();
        m->SelectTable(cell->GetTable());
        m->m_currentTableId = cell->GetTable()->m_tableId;
        Caret()->SetPosition(cell->GetFrame()->GetFirstLine(), 0, TCCaret::kText);
    }
    TCTableManager& Tables() const { return *Op()->GetTableManager(); }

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
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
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

    // The pages at 150 dpi, kept beside the binaries for looking at.
    for (int p = 1; p <= pages; ++p) {
        TCDrawContext ctx;
        ctx.doc = doc.get();
        ctx.options.SetOutputDefaults();
        ctx.dpiX = ctx.dpiY = 150;
        TCPage* page = doc->GetBodyPages()->GetAt(p - 1);
        std::optional<QImage> image = fw::gditest::PdfPageImage([&](fw::DC& dc) { page->Draw(&dc, &ctx, true, true); }, 150);
        ASSERT_TRUE(image && !image->isNull());
        EXPECT_TRUE(image->save(QStringLiteral(MIR_BINARY_DIR "/tablesplit-page%1.png").arg(p)));
    }
}

TEST_F(TableSplitTest, ALaidOutChainStaysAsItIsThroughRelayoutSaveAndReopen)
{
    ASSERT_TRUE(InsertFilled(60, 4));
    const QString laid = Snapshot();
    ASSERT_GE(Pieces().size(), 3u);
    Relayout();
    EXPECT_EQ(Snapshot().toStdString(), laid.toStdString()) << "a second layout changes nothing";

    const Streams first = Save();
    Reopen();
    EXPECT_EQ(Snapshot().toStdString(), laid.toStdString()) << "the file keeps pieces, rows, states and split ids";
    Relayout();
    EXPECT_EQ(Snapshot().toStdString(), laid.toStdString()) << "a layout after reopening changes nothing";
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    const Streams second = Save();
    EXPECT_TRUE(first == second) << formattest::Differences(first, second).toStdString();
    // Another reader sees the same streams in two saves of the reopened document.
    if (olefiletest::Available()) {
        const QString a = m_dir.filePath(QStringLiteral("ole1.mrt")), b = m_dir.filePath(QStringLiteral("ole2.mrt"));
        ASSERT_TRUE(doc->SaveToCompoundFile(a));
        ASSERT_TRUE(doc->SaveToCompoundFile(b));
        const QString digests = olefiletest::StreamDigests(a);
        EXPECT_FALSE(digests.isEmpty());
        EXPECT_EQ(digests.toStdString(), olefiletest::StreamDigests(b).toStdString());
    }
}

TEST_F(TableSplitTest, TextTypedAboveTheTablePushesRowsOnAndDeletingItPullsThemBack)
{

    ASSERT_TRUE(InsertFilled(60, 4));
    const int pages = doc->GetBodyPageCount();
    const QString laid = Snapshot();
    // Twenty paragraphs typed at the end of the first one.
    TCLine* first = doc->GetFirstBodyLine();
    Caret()->SetPosition(first, first->GetCharCount() - 1, TCCaret::kText);
    // Paragraphs of a few lines each, enough to fill the room the last piece left on its page.
    const QString paragraph = QStringLiteral("\r") + QStringLiteral("words to push the table down ").repeated(6);
    for (int i = 0; i < 20; ++i)
        Type(paragraph);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string()) << Snapshot().toStdString();
    const auto pushed = Pieces();
    EXPECT_EQ(Rows(pushed), 61);
    EXPECT_GT(doc->GetBodyPageCount(), pages) << "rows went on to a further page";
    EXPECT_GT(pushed.size(), size_t(pages));

    // Backspaces take the paragraphs out again: the rows come back and the extra piece goes.
    Type(QString(20 * paragraph.size(), QChar(8)));
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    EXPECT_EQ(Rows(Pieces()), 61);
    EXPECT_EQ(Pieces().size(), size_t(pages));
    EXPECT_EQ(doc->GetBodyPageCount(), pages);
}

TEST_F(TableSplitTest, CutsFollowTheTablesSettingRowsAndCellHeights)
{
    struct Case {
        const char* what;
        int rows;
        int splitSetting;
        int lines; // text lines per cell
        bool pieces; // more than one piece expected
        bool cellPieces; // cut cells expected
    };
    const Case cases[] = {
        {"never cut", 60, kTableNeverSplit, 2, false, false},
        {"two-line rows cut on text lines", 60, 0, 2, true, true},
        {"one-line rows cut on row boundaries", 80, 0, 1, true, false},
        {"a cell taller than a page", 1, 0, 150, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Inserted without a layout, so that the setting holds before the first cut.
        TCTableInsertion what;
        what.rows = c.rows;
        what.columns = 2;
        int before = 0, after = 0;
        CTable* t = InsertTableAtPosition(doc.get(), 1, what, LastBodyLine(), 0, before, after);
        ASSERT_TRUE(t);
        t->m_flags = (t->m_flags & ~3) | c.splitSetting;
        for (TCTableRow* row = t->GetFirstRow(); row; row = row->GetNextRow())
            for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next) {
                QStringList text;
                for (int i = 0; i < c.lines; ++i)
                    text << QStringLiteral("t%1").arg(i);
                SetCellText(cell, text);
            }
        Relayout();
        const auto pieces = Pieces();
        EXPECT_EQ(pieces.size() > 1, c.pieces) << pieces.size();
        bool cut = false;
        for (const auto& p : pieces)
            p.table->ForEachCell([&](TCTableCell* cell) { cut = cut || cell->IsContinued(); });
        EXPECT_EQ(cut, c.cellPieces);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        if (c.lines == 150) {
            EXPECT_GE(pieces.size(), 3u) << "cut again on every page";
            for (const auto& p : pieces)
                EXPECT_LE(p.table->GetFrame()->m_rect.bottom, p.line->GetFrame()->m_rect.bottom) << "each piece fits its page";
        }
        TearDown();
    }
}

// The idle-time layout cuts a table as the full layout does: nothing is left for a full layout
// to change afterwards.
TEST_F(TableSplitTest, BackgroundLayoutCutsTheTableAsAFullLayoutDoes)
{
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 61;
    what.columns = 4;
    CTable* t = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    int n = 0;
    for (TCTableRow* row = t->GetFirstRow(); row; row = row->GetNextRow())
        SetCellText(row->GetFirstCell(), {QStringLiteral("R%1").arg(++n), QStringLiteral("x")});
    Tables().FitQueuedCells(0, 0);
    ASSERT_EQ(Pieces().size(), 1u) << "nothing is cut before the idle layout";
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextLine(l))
        SetLineRelayoutPending(l, true);
    doc->m_pendingLayoutPage = 1;
    for (int k = 0; k < 50 && doc->m_pendingLayoutPage > 0; ++k)
        Op()->LayoutInBackground();
    EXPECT_EQ(doc->m_pendingLayoutPage, 0) << "the idle layout finished";
    const auto pieces = Pieces();
    EXPECT_GE(pieces.size(), 3u);
    EXPECT_EQ(int(pieces.size()), doc->GetBodyPageCount()) << "one piece per page";
    EXPECT_EQ(Rows(pieces), 61);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    const QString background = Snapshot();
    Relayout();
    EXPECT_EQ(Snapshot().toStdString(), background.toStdString()) << "a full layout finds nothing left to cut";
}

TEST_F(TableSplitTest, HeadingRowsAreSetDownToTheCaretsRowAndSwitchedOffAgain)
{
    CTable* t = InsertFilled(61, 4, 0);
    ASSERT_TRUE(t);
    ASSERT_GE(Pieces().size(), 3u);
    PutCaretIn(tabletest::CellAt(t, 1, 2));
    ASSERT_EQ(Tables().SetHeadingRows(), 1);
    auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 3u);
    for (const auto& p : pieces)
        EXPECT_EQ(p.table->m_headingRows, 2);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string()) << "each later piece leaves the two rows' room";
    EXPECT_EQ(Rows(pieces), 61) << Snapshot().toStdString();
    EXPECT_TRUE(Undo().CanUndo()) << "the command is undoable";

    PutCaretIn(tabletest::CellAt(pieces[0].table, 0, 0));
    ASSERT_EQ(Tables().SetHeadingRows(), 1);
    for (const auto& p : Pieces())
        EXPECT_EQ(p.table->m_headingRows, 0);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    EXPECT_EQ(Rows(Pieces()), 61);
}

TEST_F(TableSplitTest, MergingThePiecesMakesACellCutOverThreePagesWholeWithItsTextInOrder)
{
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 1;
    what.columns = 2;
    CTable* t = InsertTableAtPosition(doc.get(), 1, what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    QStringList text;
    for (int i = 0; i < 150; ++i)
        text << QStringLiteral("t%1").arg(i);
    SetCellText(tabletest::CellAt(t, 0, 0), text);
    Relayout();
    ASSERT_GE(Pieces().size(), 3u) << Snapshot().toStdString();
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    Tables().m_operation = Op();
    ASSERT_EQ(Tables().MergeTablePieces(t, nullptr), t);
    EXPECT_EQ(Pieces().size(), 1u);
    TCTableCell* cell = tabletest::CellAt(t, 0, 0);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->IsContinued());
    EXPECT_EQ(t->GetRowCount(), 1);
    QStringList lines;
    for (TCLine* l = cell->GetFrame()->GetFirstLine(); l; l = cell->GetFrame()->GetLineList()->GetNext(l))
        lines << l->CopyText(true).trimmed();
    EXPECT_EQ(lines, text);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    // The next layout cuts it again.
    Relayout();
    EXPECT_GE(Pieces().size(), 3u);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

TEST_F(TableSplitTest, SplittingIsRefusedInHeadingRowsAndRowsContinuedFromThePieceBefore)
{
    CTable* t = InsertFilled(60, 4);
    ASSERT_TRUE(t);
    auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 2u);
    const QString laid = Snapshot();
    PutCaretIn(tabletest::CellAt(t, 0, 1));
    EXPECT_EQ(Tables().SplitTableAtCell(), 0) << "in the heading row";
    // The first row of a later piece that continues cut cells.
    CTable* later = nullptr;
    for (const auto& p : pieces)
        if (tabletest::CellAt(p.table, 0, 0)->GetPieceState() >= 2)
            later = p.table;
    ASSERT_TRUE(later) << "the two-line rows are cut on their lines somewhere";
    PutCaretIn(tabletest::CellAt(later, 0, 0));
    EXPECT_EQ(Tables().SplitTableAtCell(), 0) << "through a continued row";
    EXPECT_EQ(Snapshot().toStdString(), laid.toStdString());
}

TEST_F(TableSplitTest, SplittingAboveARowGivesTwoTablesAndATallerCellStaysWholeAbove)
{
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 3;
    what.columns = 2;
    CTable* t = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    Relayout();
    // The left cell of the first row reaches over the second row.
    TCTableCell* tall = tabletest::CellAt(t, 0, 0);
    TCTableCell* gone = tabletest::CellAt(t, 1, 0);
    tall->SetBottom(gone->GetBottom());
    gone->GetRow()->RemoveCell(gone);
    delete gone;
    const int32_t oldId = t->m_tableId;
    PutCaretIn(tabletest::CellAt(t, 1, 0));
    ASSERT_EQ(Tables().SplitTableAtCell(), 1);
    const auto chains = BodyTableChains(doc.get());
    ASSERT_EQ(chains.size(), 2u);
    CTable* lower = nullptr;
    for (const auto& [id, pieces] : chains)
        if (id != oldId)
            lower = pieces[0].table;
    ASSERT_TRUE(lower);
    EXPECT_EQ(t->GetRowCount(), 1);
    EXPECT_EQ(lower->GetRowCount(), 2);
    EXPECT_EQ(tall->GetTable(), t) << "the taller cell stays whole above";
    EXPECT_EQ(tabletest::CellAt(t, 0, 1)->GetBottom(), tall->GetBottom()) << "the upper table's last row reaches its bottom";
    TCTableCell* filler = tabletest::CellAt(lower, 0, 0);
    ASSERT_TRUE(filler);
    EXPECT_EQ(filler->GetLeft(), tall->GetLeft()) << "an empty cell takes its place below";
    EXPECT_EQ(lower->GetFirstRow()->GetCellCount(), 2);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    EXPECT_TRUE(Undo().CanUndo()) << "the command is undoable";
}

TEST_F(TableSplitTest, TablesMergeWithTheNextOneOfTheirWidthOnly)
{
    CTable* a = InsertFilled(3, 2, 0);
    ASSERT_TRUE(a);
    // A second table after it, then a third of another width.
    TCLine* end = LastBodyLine();
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 2;
    what.columns = 2;
    CTable* b = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, end, 0, before, after);
    ASSERT_TRUE(b);
    Relayout();
    what.widthKind = 2;
    what.width = 3000;
    CTable* c = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(c);
    Relayout();
    ASSERT_EQ(BodyTableChains(doc.get()).size(), 3u);

    PutCaretIn(tabletest::CellAt(a, 0, 0));
    ASSERT_EQ(Tables().MergeTables(), 1) << Snapshot().toStdString();
    EXPECT_EQ(a->GetRowCount(), 5);
    EXPECT_EQ(BodyTableChains(doc.get()).size(), 2u);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    PutCaretIn(tabletest::CellAt(a, 0, 0));
    EXPECT_EQ(Tables().MergeTables(), 0) << "the next table is narrower";
    EXPECT_EQ(BodyTableChains(doc.get()).size(), 2u);
    EXPECT_TRUE(Undo().CanUndo()) << "the command is undoable";
}

TEST_F(TableSplitTest, APieceIsNotMergedWithThePieceAfterIt)
{
    CTable* t = InsertFilled(60, 4);
    ASSERT_TRUE(t);
    const QString laid = Snapshot();
    PutCaretIn(tabletest::CellAt(t, 1, 0));
    EXPECT_EQ(Tables().MergeTables(), 0);
    EXPECT_EQ(Snapshot().toStdString(), laid.toStdString());
}

TEST_F(TableSplitTest, TheMeetingOfTwoPiecesIsATableBoundaryAndTwoTablesMeetingIsNot)
{
    CTable* t = InsertFilled(60, 4);
    ASSERT_TRUE(t);
    const auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 2u);
    TCLine* first = pieces[0].line;
    TCLine* second = pieces[1].line;
    EXPECT_TRUE(IsAtTableBoundary(doc.get(), second, 0)) << "between the pieces' anchors";
    EXPECT_TRUE(IsAtTableBoundary(doc.get(), first, first->GetCharCount()));
    EXPECT_TRUE(EditingServices().isAtTableBoundary(doc.get(), second, 0)) << "the caret's own test";
    EXPECT_FALSE(IsAtTableBoundary(doc.get(), first, 0)) << "before the first piece";
    EXPECT_EQ(FindContinuedTableInLine(doc.get(), first), pieces[1].table->GetFrame());
    EXPECT_EQ(FirstLineOfTableRun(doc.get(), pieces.back().line), first);
    EXPECT_EQ(SkipTableLines(doc.get(), first), pieces.back().line);
    EXPECT_TRUE(FrameGeomServices().anchorBesideTable(*pieces[1].table->GetFrame()));
    TCPosition end;
    ASSERT_EQ(FindTableAnchorEnd(doc.get(), first->GetPage(), pieces[0].table->GetFrame(), t->m_tableId, end), 1);
    EXPECT_EQ(end.GetLine(), first);

    // Two tables of their own, one right after the other: no boundary.
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 1;
    what.columns = 2;
    CTable* b = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(b);
    CTable* c = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, b->GetFrame()->m_anchorLine,
                                      b->GetFrame()->m_anchorIndex + 1, before, after);
    ASSERT_TRUE(c);
    TCLine* line = c->GetFrame()->m_anchorLine;
    EXPECT_FALSE(IsAtTableBoundary(doc.get(), line, c->GetFrame()->m_anchorIndex));
    Relayout();
    EXPECT_EQ(SkipTableLines(doc.get(), b->GetFrame()->m_anchorLine), b->GetFrame()->m_anchorLine)
        << "the line of an unsplit table";
}

// A block extended over a cut table by the keys never ends between two of its pieces, and no
// break goes in among the pieces' lines.
TEST_F(TableSplitTest, BlockEndsGoPastACutTableAndBreaksStayOutOfIt)
{
    ASSERT_TRUE(InsertFilled(60, 4));
    const auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 3u) << "a middle piece stands on a line of its own";
    struct KeyFlag {
        TCZelOp* op;
        int32_t saved;
        ~KeyFlag() { op->m_caretKeyFlag = saved; }
    } keys{Op(), Op()->m_caretKeyFlag};
    Op()->m_caretKeyFlag = 1;
    auto atBoundary = [&](TCLine* l, int i) { return IsAtTableBoundary(doc.get(), l, i) != 0; };

    // Down from the text above: the moving end jumps from before the table to after its last piece.
    Caret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    bool passed = false;
    for (int k = 0; k < 12 && !passed; ++k) {
        Caret()->OnKeyDown(0x28, 1);
        ASSERT_EQ(Caret()->m_mode, TCCaret::kBlock);
        EXPECT_FALSE(atBoundary(Caret()->m_line, Caret()->m_index)) << "down, key " << k;
        passed = Caret()->m_line == pieces.back().line;
    }
    EXPECT_TRUE(passed) << "the block reached the last piece's line";
    EXPECT_EQ(Caret()->m_index, pieces.back().index + 1) << "just after the last piece's anchor";

    // Up from under the table: the moving end goes to just before the first piece.
    TCLine* below = NextLine(pieces.back().line);
    ASSERT_TRUE(below);
    Caret()->SetPosition(below, 0, TCCaret::kText);
    passed = false;
    for (int k = 0; k < 12 && !passed; ++k) {
        Caret()->OnKeyDown(0x26, 1);
        ASSERT_EQ(Caret()->m_mode, TCCaret::kBlock);
        // The block is in text order now: its moving end is the anchor.
        EXPECT_FALSE(atBoundary(Caret()->m_anchorLine, Caret()->m_anchorIndex)) << "up, key " << k;
        passed = Caret()->m_anchorLine == pieces.front().line;
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(Caret()->m_anchorIndex, pieces.front().index) << "just before the first piece's anchor";

    // Column and page breaks are refused on the pieces' lines and change nothing.
    const QString laid = Snapshot();
    for (const auto& p : pieces)
        for (int i : {p.index, p.index + 1}) {
            Caret()->SetPosition(p.line, uint16_t(i), TCCaret::kText);
            EXPECT_FALSE(Caret()->InsertColumnBreak()) << "piece line " << p.line->GetPage()->m_pageNumber << " at " << i;
            Caret()->SetPosition(p.line, uint16_t(i), TCCaret::kText);
            EXPECT_FALSE(Caret()->InsertPageBreak());
        }
    EXPECT_EQ(Snapshot().toStdString(), laid.toStdString());
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    // In the text above the table a column break still goes in.
    Caret()->SetPosition(doc->GetFirstBodyLine(), 1, TCCaret::kText);
    EXPECT_TRUE(Caret()->InsertColumnBreak());
}

TEST_F(TableSplitTest, ASizedTableAndItsHeadingRowsAreRecordedInAMacroBeingRecorded)
{
    TCMacroCapture recorded;
    Caret()->SetPosition(LastBodyLine(), 0, TCCaret::kText);
    CTable* t = InsertTableOfSize(Op(), 3, 4);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetRowCount(), 3);
    EXPECT_EQ(t->GetFirstRow()->GetCellCount(), 4);
    EXPECT_EQ(Caret()->m_line, t->GetFirstCell()->GetFrame()->GetFirstLine()) << "the caret is in the first cell";
    // "TableID" and "FrameID" variables, the table's action with its rows, columns and frame.
    ASSERT_EQ(recorded.variables, (std::vector<int32_t>{t->m_tableId, t->GetFrame()->m_id}));
    std::vector<int> ids = recorded.Ids();
    ids.erase(std::remove(ids.begin(), ids.end(), 8292), ids.end()); // the table's selection
    ASSERT_EQ(ids, (std::vector<int>{8344, 8462}));
    PutCaretIn(tabletest::CellAt(t, 0, 0));
    ASSERT_EQ(Tables().SetHeadingRows(), 1);
    ASSERT_EQ(recorded.Ids().back(), 8317);
    EXPECT_EQ(recorded.actions.back().numbers.back(), 1) << "the heading-row count";
}

TEST_F(TableSplitTest, TextTypedIntoACutCellFlowsOnIntoItsNextPiece)
{
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 1;
    what.columns = 2;
    CTable* t = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    QStringList text;
    for (int i = 0; i < 100; ++i)
        text << QStringLiteral("t%1").arg(i);
    SetCellText(tabletest::CellAt(t, 0, 0), text);
    Relayout();
    const auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 2u);
    TCTableCell* first = tabletest::CellAt(t, 0, 0);
    ASSERT_EQ(first->GetPieceState(), TCTableCell::kFirstPiece);
    const int32_t height = first->GetHeight();
    PutCaretIn(first);
    Type(QStringLiteral("new\r"));
    EXPECT_EQ(first->GetHeight(), height) << "the first piece keeps its page's room";
    EXPECT_EQ(first->GetFrame()->GetFirstLine()->CopyText(true).trimmed(), QStringLiteral("new"));
    // Every line of the cell is laid out in one of its pieces, none past its frame.
    int lines = 0;
    for (TCTableCell* c = first; c; c = TCTableCell::GetNextPiece(doc.get(), c))
        for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l), ++lines)
            EXPECT_LE(l->GetY() + l->GetDescent(), c->GetFrame()->m_rect.Height()) << lines;
    EXPECT_EQ(lines, 101);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

TEST_F(TableSplitTest, TheCaretAfterACutTableGoesWithTheTextAfterItsLastPiece)
{
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 80;
    what.columns = 2;
    CTable* t = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    TCLine* line = t->GetFrame()->m_anchorLine;
    // The caret right after the table's anchor, in front of the paragraph end that follows it.
    Caret()->SetPosition(line, t->GetFrame()->m_anchorIndex + 1, TCCaret::kText);
    const TCCharNode* follows = line->GetCharNode(uint16_t(t->GetFrame()->m_anchorIndex + 1));
    ASSERT_TRUE(follows && follows->kind == 0 && follows->value == 10);
    Relayout();
    const auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(Caret()->m_line, pieces.back().line) << "the caret went on with the paragraph end";
    EXPECT_EQ(Caret()->m_index, pieces.back().index + 1);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

// A footnote referenced in a cell of a cut table has its text on the page of the piece holding
// the reference, also after the row moved on to the next page.
TEST_F(TableSplitTest, ANoteReferencedInACellFollowsItsRowsPiece)
{
    ASSERT_TRUE(InsertFilled(60, 4));
    auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 3u);
    // A row a few rows above the first piece's end holds the reference.
    TCTableRow* row = pieces[0].table->GetLastRow();
    for (int i = 0; i < 4 && row; ++i)
        row = row->GetPrevRow();
    ASSERT_TRUE(row && row->GetFirstCell()->GetPieceState() == 0);
    TCTableCell* cell = row->GetFirstCell()->m_next;
    PutCaretIn(cell);
    ASSERT_NE(InsertFootnote(*Op()), 0);
    Type(QStringLiteral("note"));
    auto notePage = [&] {
        TCLine* text = FindNoteText(doc.get(), kNoteKindFootnote, 1);
        return text && text->GetPage() ? text->GetPage()->m_pageNumber : 0;
    };
    Relayout();
    EXPECT_EQ(cell->GetFrame()->GetPage()->m_pageNumber, 1);
    EXPECT_EQ(notePage(), 1);

    // Lines put in above the table push that row onto page 2.
    TCLine* first = doc->GetFirstBodyLine();
    for (int i = 0; i < 12; ++i) {
        auto* l = new TCLine(*first);
        l->SetNodes(std::make_unique<TCCharNodeArray>(10));
        l->GetNodes()->InsertText(QStringLiteral("pushed down") + QChar(10), first->GetCharNode(0)->attr, 0);
        first->GetOwner()->InsertAfter(first, l);
        SetLineRelayoutPending(l, true);
    }
    Relayout();
    ASSERT_TRUE(cell->GetFrame());
    const int refPage = cell->GetFrame()->GetPage()->m_pageNumber;
    EXPECT_EQ(refPage, 2) << "the row went on to the next piece";
    EXPECT_EQ(notePage(), refPage) << "the note text went with its reference";
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());

    // Deleting those lines as a block pulls the row back, and its note comes back with it.
    TCLine* after = first;
    for (int i = 0; i < 13; ++i)
        after = NextLine(after);
    ASSERT_TRUE(after);
    Caret()->SetSelection(NextLine(first), 0, after, 0);
    ASSERT_TRUE(Caret()->ClearMarkText(0, 1, 1));
    ASSERT_TRUE(cell->GetFrame());
    EXPECT_EQ(cell->GetFrame()->GetPage()->m_pageNumber, 1) << "the row came back to the first piece";
    EXPECT_EQ(notePage(), 1) << "the note text came back with its reference";
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

// References whose numbers run against the pieces' order (the lower one in the later piece):
// the notes stay in their order on the pages, both going with the later reference.
TEST_F(TableSplitTest, NotesNumberedAgainstThePiecesOrderGoTogetherToTheLaterPage)
{
    ASSERT_TRUE(InsertFilled(60, 4));
    auto pieces = Pieces();
    ASSERT_GE(pieces.size(), 2u);
    TCTableRow* upper = pieces[0].table->GetLastRow()->GetPrevRow()->GetPrevRow();
    TCTableRow* lower = pieces[1].table->GetFirstRow();
    for (int i = 0; i < 4 && lower; ++i)
        lower = lower->GetNextRow();
    ASSERT_TRUE(upper && lower && upper->GetFirstCell()->GetPieceState() == 0 && lower->GetFirstCell()->GetPieceState() == 0);
    std::vector<TCLine*> refLines;
    for (TCTableRow* row : {upper, lower}) {
        TCTableCell* cell = row->GetFirstCell()->m_next;
        PutCaretIn(cell);
        ASSERT_NE(InsertFootnote(*Op()), 0);
        Type(QStringLiteral("note"));
        refLines.push_back(cell->GetFrame()->GetFirstLine());
    }
    Relayout();
    auto notePage = [&](int number) {
        TCLine* text = FindNoteText(doc.get(), kNoteKindFootnote, number);
        return text && text->GetPage() ? text->GetPage()->m_pageNumber : 0;
    };
    const int lowerPage = refLines[1]->GetFrame()->GetPage()->m_pageNumber;
    ASSERT_EQ(notePage(1), 1);
    ASSERT_GT(lowerPage, 1);
    ASSERT_EQ(notePage(2), lowerPage);
    // The two references change numbers, the notes' texts not.
    auto refNode = [](TCLine* l) -> TCCharNode* {
        for (uint16_t i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(i)->kind == 2 && l->GetCharNode(i)->flags == 1)
                return l->GetCharNode(i);
        return nullptr;
    };
    TCCharNode* a = refNode(refLines[0]);
    TCCharNode* b = refNode(refLines[1]);
    ASSERT_TRUE(a && b);
    std::swap(a->value, b->value);
    Relayout();
    EXPECT_EQ(notePage(1), refLines[1]->GetFrame()->GetPage()->m_pageNumber) << "with its reference";
    EXPECT_EQ(notePage(2), notePage(1)) << "note 2 may not stand before note 1";
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

// A new piece anchored at the top of the next page's first line (the cut line's paragraph goes
// on there): the caret, the block anchor and the drop position stay on their characters.
TEST_F(TableSplitTest, APieceAnchoredInTheNextPagesFirstLineKeepsTheCaretOnItsCharacter)
{
    // One paragraph long enough to run onto the second page.
    TCLine* first = doc->GetFirstBodyLine();
    const uint16_t attr = first->GetCharNode(0)->attr;
    QString words;
    for (int i = 0; i < 900; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    first->GetNodes()->InsertText(words, attr, 0);
    SetLineRelayoutPending(first, true);
    Relayout();
    TCLine* cut = nullptr;
    for (TCLine* l = first; l && NextLine(l) && !cut; l = NextLine(l))
        if (l->GetPage() != NextLine(l)->GetPage())
            cut = l;
    ASSERT_TRUE(cut && !cut->IsParagraphLast()) << "the paragraph runs over the page end";
    TCLine* next = NextLine(cut);
    ASSERT_EQ(next->GetFrame()->GetFirstLine(), next);

    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 1;
    what.columns = 2;
    CTable* t = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    TCFrame* piece = CreateTablePiece(doc.get(), next->GetPage(), t->GetFrame());
    ASSERT_TRUE(piece);

    static TCPosition drop;
    struct DropHook {
        decltype(LineEditHooks().dropPosition) saved = LineEditHooks().dropPosition;
        ~DropHook() { LineEditHooks().dropPosition = saved; }
    } hook;
    LineEditHooks().dropPosition = [] { return &drop; };
    const int split = cut->GetCharCount() - 4;
    Caret()->SetSelection(cut, split + 1, cut, split + 3);
    drop.Set(cut, split + 2);
    const uint32_t atAnchor = cut->GetCharNode(uint16_t(split + 1))->value;
    const uint32_t atCaret = cut->GetCharNode(uint16_t(split + 3))->value;
    const uint32_t atDrop = cut->GetCharNode(uint16_t(split + 2))->value;

    ASSERT_EQ(AnchorNewPiece(doc.get(), cut, piece, split), next);
    EXPECT_TRUE(next->GetCharNode(0)->IsObject()) << "the anchor heads the line";
    EXPECT_EQ(cut->GetCharCount(), split);
    ASSERT_EQ(Caret()->m_line, next);
    ASSERT_EQ(Caret()->m_anchorLine, next);
    ASSERT_EQ(drop.GetLine(), next);
    EXPECT_EQ(next->GetCharNode(Caret()->m_index)->value, atCaret);
    EXPECT_EQ(next->GetCharNode(Caret()->m_anchorIndex)->value, atAnchor);
    EXPECT_EQ(next->GetCharNode(uint16_t(drop.GetIndex()))->value, atDrop);
    drop = TCPosition();
}

// Benchmark (MIR_BENCH=1): a 2,000-row table laid out from scratch over its pages (its cells
// fitted, the body text composed and the table cut), and the relayout after a keystroke in its
// first cell.
TEST_F(TableSplitTest, BenchLayingOutATwoThousandRowTable)
{
    if (!qEnvironmentVariableIsSet("MIR_BENCH") || qEnvironmentVariable("MIR_BENCH") != QStringLiteral("1"))
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    int before = 0, after = 0;
    TCTableInsertion what;
    what.rows = 2000;
    what.columns = 4;
    CTable* t = InsertTableAtPosition(doc.get(), Tables().NextTableId(), what, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(t);
    // Every row's first cell holds its name, queued to be fitted with the layout.
    int n = 0;
    Tables().m_operation = Op();
    for (TCTableRow* row = t->GetFirstRow(); row; row = row->GetNextRow())
        SetCellText(row->GetFirstCell(), {QStringLiteral("R%1").arg(++n), QStringLiteral("x")});
    QElapsedTimer clock;
    clock.start();
    Relayout();
    const double layout = clock.nsecsElapsed() / 1e9;
    const int pages = doc->GetBodyPageCount();
    EXPECT_EQ(Rows(Pieces()), 2000);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    PutCaretIn(tabletest::CellAt(t, 0, 0));
    clock.restart();
    Type(QStringLiteral("a"));
    const double key = clock.nsecsElapsed() / 1e9;
    EXPECT_EQ(Rows(Pieces()), 2000);
    fprintf(stderr, "bench: 2000-row table over %d pages laid out in %.3f s; a keystroke in its first cell %.4f s\n", pages,
            layout, key);
}

// Row heights of new tables: the paragraph-mark mode takes the font height; a percentage spacing
// too small for the font is adjusted (2000 / font height) rather than the row raised to 20; a font
// height of 0 keeps the plain minimum instead of dividing by zero.
TEST(TableInsert, RowHeightsFollowTheParagraphAndSmallPercentageSpacingIsAdjusted)
{
    struct Case {
        int mode;
        int16_t spacing;
        int markOption;
        int32_t font;
        int32_t height;
        int16_t spacingAfter;
    };
    const Case cases[] = {
        {1, 160, 1, 200, 200, 160},   // paragraph-mark rows: the font height
        {1, 160, 0, 200, 320, 160},   // 160 %: 320 - 200 + 200
        {1, 10, 0, 8, 20, 250},       // 8-unit font, 10 %: spacing becomes 250 %, row 20
        {1, 10, 0, 0, 20, 10},        // no font height: no division, the minimum
        {0, 0, 0, 5, 20, 0},          // fixed spacing too small: the minimum
    };
    for (const Case& c : cases) {
        TCParaAtt para;
        para.SetLineSpacingMode(c.mode);
        para.SetLineSpacingValue(c.spacing);
        para.SetTableLineOption(c.markOption);
        EXPECT_EQ(NewTableRowHeight(para, c.font), c.height) << c.spacing << " " << c.font;
        EXPECT_EQ(para.GetLineSpacingValue(), c.spacingAfter) << c.spacing << " " << c.font;
    }
}

TEST_F(TableSplitTest, ATableInsertedInAnEmptyParagraphGetsOneMarkAfterItAndTheCaretInItsFirstCell)
{
    TCLine* target = LastBodyLine();
    const int before = target->GetCharCount();
    Caret()->SetPosition(target, 0, TCCaret::kText);
    TCTableInsertion what;
    what.rows = 3;
    what.columns = 2;
    CTable* t = InsertTableAtCaret(Op(), what);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetRowCount(), 3);
    EXPECT_EQ(t->GetFirstRow()->GetCellCount(), 2);
    EXPECT_FALSE(t->GetFrame()->IsFloating());
    TCLine* anchorLine = t->GetFrame()->m_anchorLine;
    ASSERT_TRUE(anchorLine);
    EXPECT_EQ(anchorLine->GetCharNode(t->GetFrame()->m_anchorIndex)->value, uint32_t(t->GetFrame()->m_id));
    EXPECT_EQ(t->GetFrame()->m_anchorIndex, 0) << "no mark before the table";
    int nodes = 0;
    for (TCLine* l = anchorLine; l; l = NextLine(l))
        nodes += l->GetCharCount();
    EXPECT_EQ(nodes, before + 2) << "the anchor and one paragraph mark after it";
    EXPECT_EQ(Caret()->m_line, t->GetFirstCell()->GetFrame()->GetFirstLine()) << "the caret is in the first cell";
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    EXPECT_EQ(Undo().CanUndo(), 1) << "the insertion is undoable";

    // Ten columns in 600 twips: each column keeps its 120 (the cell margins), the table widens.
    int marksBefore = 0, marksAfter = 0;
    TCTableInsertion narrow;
    narrow.rows = 1;
    narrow.columns = 10;
    narrow.widthKind = 2;
    narrow.width = 600;
    CTable* n = InsertTableAtPosition(doc.get(), 7, narrow, LastBodyLine(), 0, marksBefore, marksAfter);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->GetFrame()->m_rect.Width(), 1200);
    EXPECT_EQ(marksBefore, 1) << "right after another table's paragraph a mark goes before it";
}

TEST_F(TableSplitTest, ANestedTableIsCutWithItsCellAndRejoinedWhenRoomOpens)
{
    // A long paragraph above the table: the page ends inside the nested table.
    const QString above = QStringLiteral("words above the table ").repeated(80);
    m_texts = {above, QString()};
    TearDown();
    SetUp();
    CTable* nested = nullptr;
    ASSERT_TRUE(InsertNested(25, nested));
    const int32_t nestedId = nested->m_tableId;
    // The nested rows in order over the nested chain: the first cell of every row that starts
    // there, by its text.
    auto nestedRows = [&]() {
        QStringList out;
        const auto chains = tabletest::NestedTableChains(doc.get());
        auto it = chains.find(nestedId);
        if (it == chains.end())
            return out;
        for (const auto& p : it->second)
            for (TCTableRow* r = p.table->GetFirstRow(); r; r = r->GetNextRow())
                if (TCTableCell* c = r->GetFirstCell(); c && c->GetPieceState() <= 1 && c->GetFrame()->GetFirstLine())
                    out << c->GetFrame()->GetFirstLine()->CopyText(true).trimmed();
        return out;
    };
    auto nestedPieces = [&]() {
        auto chains = tabletest::NestedTableChains(doc.get());
        return chains[nestedId];
    };
    QStringList expected;
    for (int i = 1; i <= 25; ++i)
        expected << QStringLiteral("N%1").arg(i);

    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string()) << Snapshot().toStdString();
    ASSERT_EQ(Pieces().size(), 2u) << Snapshot().toStdString();
    const auto cut = nestedPieces();
    ASSERT_EQ(cut.size(), 2u) << "the nested table is cut with its cell";
    EXPECT_EQ(nestedRows(), expected) << "no nested row lost or doubled";
    for (const auto& p : cut)
        EXPECT_LE(p.table->GetFrame()->m_rect.bottom, p.line->GetFrame()->m_rect.bottom) << "each nested piece fits its cell";
    EXPECT_EQ(cut[1].line, cut[1].line->GetFrame()->GetFirstLine()) << "the later piece heads the cell's next piece";
    // A relayout keeps what the cut made.
    Relayout();
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    EXPECT_EQ(nestedRows(), expected);
    EXPECT_EQ(nestedPieces().size(), 2u);

    // Deleting the paragraph's words opens the room: the pieces become one again, nested ones too.
    TCLine* end = doc->GetFirstBodyLine();
    while (end && !end->IsParagraphLast())
        end = NextLine(end);
    ASSERT_TRUE(end);
    Caret()->SetPosition(end, end->GetCharCount() - 1, TCCaret::kText);
    Type(QString(above.size(), QChar(8)));
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string()) << Snapshot().toStdString();
    EXPECT_EQ(Pieces().size(), 1u) << Snapshot().toStdString();
    EXPECT_EQ(nestedPieces().size(), 1u) << "the nested pieces are rejoined";
    EXPECT_EQ(nestedRows(), expected);
    Pieces().front().table->ForEachCell([&](TCTableCell* c) { EXPECT_FALSE(c->IsContinued()); });
    nestedPieces().front().table->ForEachCell([&](TCTableCell* c) { EXPECT_FALSE(c->IsContinued()); });
}

} // namespace
