// Undo of the commands that divide tables and put them into the text: a table inserted at the
// caret, split above a row, merged with the next one, and heading rows set and switched off. Undo
// gives the saved bytes of before back, redo those of after, and the cycle repeats; on a table cut
// over pages the chain keeps its rules through every step.
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "editing/charnode.h"
#include "editing/editstate.h"
#include "editing/format_testdoc.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "model/paraatt.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/textatt.h"
#include "model/cellformula.h"
#include "table/table_testing.h"
#include "tableedit/tablechain_testing.h"
#include "tableedit/framelookup.h"
#include "tableedit/tableframes.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"
#include "undo/undoframecopy.h"
#include "undo/undoframedelete.h"
#include "undo/undoframeinline.h"
#include "undo/undotables.h"
#include "mir_testdirs.h"
#include <QFile>
#include <set>

namespace {

using formattest::NextLine;
using tabletest::BodyTableChains;
using tabletest::CheckTableChains;

class TableUndo : public formattest::FormatDocTest {
protected:
    TableUndo() { m_texts = {QStringLiteral("A paragraph of text above the table."), QString()}; }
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

    TCLine* LastBodyLine() const
    {
        TCLine* l = doc->GetFirstBodyLine();
        while (NextLine(l))
            l = NextLine(l);
        return l;
    }
    TCTableManager& Tables() const { return *Op()->GetTableManager(); }

    // rows × columns at the caret in the last (empty) paragraph; each cell names its row.
    CTable* Insert(int rows, int columns, int linesPerCell = 1)
    {
        Caret()->SetPosition(LastBodyLine(), 0, TCCaret::kText);
        TCTableInsertion what;
        what.rows = rows;
        what.columns = columns;
        CTable* t = InsertTableAtCaret(Op(), what);
        if (!t)
            return nullptr;
        int r = 0;
        for (TCTableRow* row = t->GetFirstRow(); row; row = row->GetNextRow(), ++r)
            for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
                TCLine* l = c->GetFrame()->GetFirstLine();
                l->GetNodes()->RemoveAll();
                QString text = QStringLiteral("R%1").arg(r);
                for (int k = 1; k < linesPerCell; ++k)
                    text += QStringLiteral(" line%1 of a cell that wraps").arg(k);
                l->GetNodes()->InsertText(text + QChar(10), 0, 0);
                ReflowFrame(doc.get(), c->GetFrame());
                Tables().QueueCellForFit(c, 0);
            }
        Relayout();
        // The caret in the first cell: the table is current with its grid.
        PutCaretIn(t->GetFirstCell());
        return t;
    }
    void Relayout()
    {
        Tables().FitQueuedCells(0, 0);
        SetFullRelayout(true);
        ReflowLines(doc.get(), doc->GetFirstBodyLine(), nullptr, 0);
        SetFullRelayout(false);
    }
    void PutCaretIn(TCTableCell* cell)
    {
        Tables().SelectTable(cell->GetTable());
        Tables().m_currentTableId = cell->GetTable()->m_tableId;
        Caret()->SetPosition(cell->GetFrame()->GetFirstLine(), 0, TCCaret::kText);
    }
    // The rows of every chain, by table id, that start cells.
    std::map<int32_t, int> RowsPerChain() const
    {
        std::map<int32_t, int> out;
        for (const auto& [id, pieces] : BodyTableChains(doc.get()))
            for (const auto& p : pieces)
                for (TCTableRow* r = p.table->GetFirstRow(); r; r = r->GetNextRow()) {
                    bool continues = true;
                    for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
                        continues = continues && (c->GetPieceState() == 2 || c->GetPieceState() == 3);
                    out[id] += continues ? 0 : 1;
                }
        return out;
    }
    std::vector<tabletest::PieceAt> Chain(int32_t id) const
    {
        auto chains = BodyTableChains(doc.get());
        return chains.count(id) ? chains.at(id) : std::vector<tabletest::PieceAt>{};
    }
    // Undo of the last step gives the bytes saved before it back, redo those after, and the cycle
    // repeats. The attribute tables keep what the step added, and the frame counter stays past
    // the ids of frames a record keeps for its redo: those two are left out.
    void ExpectCycle(const formattest::Streams& start, int32_t idsAtStart)
    {
        const formattest::Streams after = Save();
        auto undone = [&] {
            const int32_t counter = doc->m_nextFrameId;
            EXPECT_GE(counter, idsAtStart);
            doc->m_nextFrameId = idsAtStart;
            formattest::Streams out = Save();
            doc->m_nextFrameId = counter;
            out.erase(QStringLiteral("Attribute"));
            return out;
        };
        formattest::Streams wanted = start;
        wanted.erase(QStringLiteral("Attribute"));
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_EQ(Undo().Undo(Op()), 1);
            const formattest::Streams a = undone();
            EXPECT_TRUE(a == wanted) << formattest::Differences(a, wanted).toStdString() << Dump().toStdString();
            ASSERT_EQ(Undo().Redo(Op()), 1);
            EXPECT_TRUE(Save() == after) << formattest::Differences(Save(), after).toStdString() << Dump().toStdString();
        }
        ASSERT_EQ(Undo().Undo(Op()), 1);
    }
    // The body lines (node kinds and characters) and every table's rows and cells, to read a
    // failure by.
    QString Dump() const
    {
        QString out = QStringLiteral("\n");
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextLine(l)) {
            out += QStringLiteral("line y%1:").arg(l->GetY());
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                out += n->IsObject() ? QStringLiteral("[%1]").arg(n->value) : n->value == 10 ? QStringLiteral("|") : QString(QChar(char16_t(n->value)));
            }
            out += QLatin1Char('\n');
        }
        for (const auto& p : tabletest::BodyTablePieces(doc.get())) {
            TCFrame* f = p.table->GetFrame();
            out += QStringLiteral("table %1 frame %2 [%3 %4 %5 %6] heading %7 flags %8\n").arg(p.table->m_tableId).arg(f->m_id)
                       .arg(f->m_rect.left).arg(f->m_rect.top).arg(f->m_rect.right).arg(f->m_rect.bottom).arg(p.table->m_headingRows)
                       .arg(p.table->m_flags);
            for (TCTableRow* r = p.table->GetFirstRow(); r; r = r->GetNextRow()) {
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
                    int lines = 0;
                    for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l))
                        ++lines;
                    TCLine* fl = c->GetFrame()->GetFirstLine();
                    out += QStringLiteral(" %1:%2-%3/%4l y%5 f%6").arg(c->GetFrame()->m_id).arg(c->GetTop()).arg(c->GetBottom()).arg(lines)
                               .arg(fl ? fl->GetY() : -9).arg(fl ? fl->GetFlagByte(2) : -9);
                }
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    // Fills the first cell of page one's bottom row with words until the cut splits it over the
    // pages (joined and cut again, so the grid follows the taller row); its share on page one.
    TCTableCell* CutTallCell(CTable* t, int repeats = 12)
    {
        const int32_t id = t->m_tableId;
        TCTableCell* tall = Chain(id).front().table->GetLastRow()->GetFirstCell();
        TCLine* l = tall->GetFrame()->GetFirstLine();
        const uint16_t attr = l->GetCharNode(0)->attr;
        l->GetNodes()->RemoveAll();
        l->GetNodes()->InsertText(QStringLiteral("a tall cell of many words ").repeated(repeats) + QChar(10), attr, 0);
        ReflowFrame(doc.get(), tall->GetFrame());
        Tables().QueueCellForFit(tall, 0);
        Relayout();
        Tables().MergeTablePieces(t, nullptr);
        Tables().SelectTable(t);
        Tables().BuildGrid(1);
        Relayout();
        return Chain(id).front().table->GetLastRow()->GetFirstCell();
    }
    int PiecesOf(TCTableCell* cell) const
    {
        int n = 0;
        for (; cell; cell = TCTableCell::GetNextPiece(doc.get(), cell))
            ++n;
        return n;
    }
    // A text box that high, standing as a character at the line's start, on the page.
    TCFrame* BoxInText(TCLine* line, int32_t height, TCPage* page)
    {
        auto* box = doc->NewFrame(TCFrame::kTextBox);
        box->SetFrameRect({0, 0, 1200, height}, true);
        box->m_flags |= 0x100;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(page, 0);
        box->EnsureLineList();
        auto* inBox = new TCLine;
        inBox->EnsureNodes()->InsertText(QStringLiteral("box\n"), 0, 0);
        inBox->SetLineFlag(6, 3);
        box->GetLineList()->AddTail(inBox);
        if (box->SetAnchor(line, 0) != 1)
            return nullptr;
        ReflowFrame(doc.get(), box);
        return box;
    }
    // The action of the step Undo takes back next: pages the layout appended go with the edit
    // below them.
    uint32_t TopStep() const
    {
        TCUndoNode* n = Undo().GetUndoTop();
        while (n && n->m_continuation == 1 && n->m_next)
            n = n->m_next;
        return n ? n->m_action : 0;
    }
    uint32_t TopAction() const { return Undo().GetUndoTop() ? Undo().GetUndoTop()->m_action : 0; }

    TCComposerServices m_saved;
};

TEST_F(TableUndo, AnInsertedTableGoesWithItsMarksAndComesBackToTheSavedBytes)
{
    const formattest::Streams before = Save();
    const int32_t ids = doc->m_nextFrameId;
    CTable* t = Insert(3, 2);
    ASSERT_TRUE(t);
    EXPECT_EQ(TopAction(), undo::kInsertTable);
    ExpectCycle(before, ids);
    EXPECT_TRUE(BodyTableChains(doc.get()).empty()) << "undone: no table in the text";
    ASSERT_EQ(Undo().Redo(Op()), 1);
    ASSERT_EQ(BodyTableChains(doc.get()).size(), 1u);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());

    // A second table right after the first one's paragraph takes a mark before it.
    const formattest::Streams one = Save();
    const int32_t idsOne = doc->m_nextFrameId;
    ASSERT_TRUE(Insert(2, 2));
    auto* record = dynamic_cast<TCUndoInsertTableRecord*>(Undo().GetUndoTop()->m_record.get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_breaksBefore + record->m_breaksAfter, 2) << "one mark before, one after";
    ExpectCycle(one, idsOne);
    EXPECT_EQ(BodyTableChains(doc.get()).size(), 1u);
}

TEST_F(TableUndo, SplitMergeAndHeadingRowsUndoAndRedoToTheSavedBytes)
{
    struct Case {
        const char* name;
        std::function<int()> prepare; // steps of their own before the command (undone after)
        std::function<int()> command;
        uint32_t action;
    };
    CTable* t = Insert(5, 3);
    ASSERT_TRUE(t);
    // Formulas above and below the split: the split takes both out, undo gives them back.
    for (TCTableCell* c : {tabletest::CellAt(t, 0, 2), tabletest::CellAt(t, 3, 2)}) {
        c->ReplaceFormula(std::make_unique<TCCellFormula>());
        c->GetFormula()->SetFormula(QStringLiteral("=SUM(A1:B1)"));
    }
    auto formulas = [&] {
        int n = 0;
        for (const auto& [id, pieces] : BodyTableChains(doc.get()))
            for (const auto& p : pieces)
                p.table->ForEachCell([&](TCTableCell* c) { n += c->GetFormula() ? 1 : 0; });
        return n;
    };
    auto split = [&] {
        PutCaretIn(tabletest::CellAt(t, 2, 1));
        return Tables().SplitTableAtCell();
    };
    const Case cases[] = {
        {"split above the third row", nullptr, split, undo::kSplitTable},
        {"heading rows down to the second row", nullptr,
         [&] {
             PutCaretIn(tabletest::CellAt(t, 1, 0));
             return Tables().SetHeadingRows();
         },
         undo::kTableHeading},
        {"merged with the table after it", split,
         [&] {
             PutCaretIn(tabletest::CellAt(t, 0, 0));
             return Tables().MergeTables();
         },
         undo::kMergeTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int formulasBefore = formulas();
        if (c.prepare) {
            ASSERT_EQ(c.prepare(), 1);
            Relayout();
        }
        const formattest::Streams start = Save();
        const int32_t ids = doc->m_nextFrameId;
        const auto rows = RowsPerChain();
        ASSERT_EQ(c.command(), 1);
        Relayout();
        EXPECT_EQ(TopAction(), c.action);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        const auto changed = RowsPerChain();
        ExpectCycle(start, ids);
        EXPECT_EQ(RowsPerChain(), rows);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(RowsPerChain(), changed);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        // Back to the five rows for the next case.
        if (c.action == undo::kSplitTable) {
            EXPECT_EQ(formulas(), 0) << "split: the formulas of both tables go";
        }
        ASSERT_EQ(Undo().Undo(Op()), 1);
        if (c.prepare) {
            ASSERT_EQ(Undo().Undo(Op()), 1);
        }
        ASSERT_EQ(t->GetRowCount(), 5);
        EXPECT_EQ(formulas(), formulasBefore) << "undone: the formulas are back";
    }
}

TEST_F(TableUndo, CommandsOnATableCutOverPagesUndoToTheChainTheyFound)
{
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    ASSERT_EQ(TopStep(), undo::kInsertTable) << "the cut keeps the history";
    ASSERT_GE(BodyTableChains(doc.get()).begin()->second.size(), 2u) << "cut over pages";
    const int32_t id = t->m_tableId;
    const auto rows = RowsPerChain();
    const size_t pieces = BodyTableChains(doc.get()).at(id).size();

    // Heading rows: joined, given the count, cut again; undo gives the chain its former count.
    PutCaretIn(tabletest::CellAt(t, 1, 0));
    ASSERT_EQ(Tables().SetHeadingRows(), 1);
    Relayout();
    for (const auto& p : Chain(id))
        EXPECT_EQ(p.table->m_headingRows, 2);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    Relayout();
    for (const auto& p : Chain(id))
        EXPECT_EQ(p.table->m_headingRows, 0);
    EXPECT_EQ(RowsPerChain(), rows);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    ASSERT_EQ(Undo().Redo(Op()), 1);
    Relayout();
    for (const auto& p : Chain(id))
        EXPECT_EQ(p.table->m_headingRows, 2);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    ASSERT_EQ(Undo().Undo(Op()), 1);
    Relayout();

    // Split in the first piece, undone: one chain of the old id with every row.
    PutCaretIn(tabletest::CellAt(t, 3, 0));
    ASSERT_EQ(Tables().SplitTableAtCell(), 1);
    Relayout();
    ASSERT_EQ(BodyTableChains(doc.get()).size(), 2u);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    Relayout();
    EXPECT_EQ(RowsPerChain(), rows);
    EXPECT_EQ(BodyTableChains(doc.get()).at(id).size(), pieces);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());

    // The insertion itself, undone after the cut: every piece leaves the text; redo brings the
    // table back and the layout cuts it again.
    while (Undo().CanUndo() && TopStep() != undo::kInsertTable)
        ASSERT_EQ(Undo().Undo(Op()), 1);
    ASSERT_EQ(TopStep(), undo::kInsertTable);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    Relayout();
    EXPECT_TRUE(BodyTableChains(doc.get()).empty());
    ASSERT_EQ(Undo().Redo(Op()), 1);
    Relayout();
    EXPECT_EQ(RowsPerChain(), rows);
    EXPECT_EQ(BodyTableChains(doc.get()).at(id).size(), pieces);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

TEST_F(TableUndo, ARefusedCommandPushesNothing)
{
    CTable* t = Insert(4, 2);
    ASSERT_TRUE(t);
    PutCaretIn(tabletest::CellAt(t, 0, 1));
    ASSERT_EQ(Tables().SetHeadingRows(), 1);
    const int entries = Undo().GetUndoCount();
    EXPECT_EQ(Tables().SplitTableAtCell(), 0) << "in the heading row";
    PutCaretIn(tabletest::CellAt(t, 2, 1));
    EXPECT_EQ(Tables().MergeTables(), 0) << "no table after it";
    EXPECT_EQ(Undo().GetUndoCount(), entries);
    EXPECT_EQ(TopAction(), undo::kTableHeading);
}

} // namespace

namespace {

// Merging the pieces of a cell cut over three pages: the whole cell takes its text's height, not
// the sum of the pieces' heights, and a block selected over the pieces keeps only what stays.
TEST_F(TableUndo, MergedPiecesFitTheirTextAndABlockDropsTheLaterPieces)
{
    CTable* t = Insert(1, 2);
    ASSERT_TRUE(t);
    TCTableCell* cell = tabletest::CellAt(t, 0, 0);
    TCLine* line = cell->GetFrame()->GetFirstLine();
    for (int i = 0; i < 150; ++i) {
        auto* l = new TCLine(*line);
        l->SetNodes(std::make_unique<TCCharNodeArray>(10));
        l->GetNodes()->InsertText(QStringLiteral("t%1").arg(i) + QChar(10), 0, 0);
        cell->GetFrame()->GetLineList()->AddTail(l);
    }
    RecomposeFrameLines(doc.get(), cell->GetFrame());
    Tables().QueueCellForFit(cell, 0);
    Relayout();
    const auto pieces = Chain(t->m_tableId);
    ASSERT_GE(pieces.size(), 3u);
    // The last piece's row is given room its text does not need.
    CTable* lastPiece = pieces.back().table;
    for (TCTableCell* c = lastPiece->GetFirstRow()->GetFirstCell(); c; c = c->m_next)
        c->SetBottom(c->GetBottom() + 500);
    lastPiece->GetFrame()->m_rect.bottom += 500;
    int32_t sum = 0;
    for (TCTableCell* c = cell; c; c = TCTableCell::GetNextPiece(doc.get(), c))
        sum += c->GetHeight();

    // A block over the first row of every piece: both cells of each.
    Tables().m_blockRuns.clear();
    for (const auto& p : pieces) {
        auto run = std::make_unique<TCSelectionSet>();
        for (TCTableCell* c = p.table->GetFirstRow()->GetFirstCell(); c; c = c->m_next)
            run->AddTail(c->GetFrame());
        Tables().m_blockRuns.push_back(std::move(run));
    }
    Tables().m_selectionState = 1;
    Tables().m_operation = Op();
    ASSERT_EQ(Tables().MergeTablePieces(t, nullptr), t);
    ASSERT_EQ(Tables().m_blockRuns.size(), 1u) << "the runs of the later pieces held only their pieces";
    EXPECT_EQ(Tables().m_blockRuns[0]->GetCount(), 2);
    const int32_t need = MeasureCellContentHeight(doc.get(), t->GetFrame()->GetPage(), t->GetFrame(), cell->GetFrame(), 1);
    EXPECT_EQ(need, sum - 500) << "the pieces' frames held more room than the text needs";
    EXPECT_EQ(cell->GetHeight(), need);
    EXPECT_EQ(tabletest::CellAt(t, 0, 1)->GetBottom(), cell->GetBottom()) << "the row's other cell goes with it";
    EXPECT_EQ(t->GetFrame()->m_rect.bottom, cell->GetBottom());
    Tables().m_selectionState = 0;
    Tables().m_blockRuns.clear();
    Relayout();
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

} // namespace

namespace {

// A table of two columns merged with one of three: the merged grid has more columns, and the
// caret cell's grid place is found again.
TEST_F(TableUndo, AMergeThatAddsGridColumnsPlacesTheCaretCellAgain)
{
    CTable* t = Insert(2, 2);
    ASSERT_TRUE(Insert(2, 3));
    TCTableCell* right = tabletest::CellAt(t, 0, 1);
    PutCaretIn(right);
    Tables().SetAnchorCell(right);
    ASSERT_EQ(Tables().m_anchorGridPos.column, 1);
    ASSERT_EQ(Tables().MergeTables(), 1);
    EXPECT_EQ(Tables().m_columnLines.size(), 5u) << "0, a third, a half, two thirds, the width";
    EXPECT_EQ(Tables().m_anchorGridPos.column, 2) << "the cell starting at the half";
    EXPECT_EQ(Tables().m_anchorGridPos.row, 0);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

} // namespace

namespace {

struct ScopedOptions {
    TCAppEnv env;
    TCAppEnv* previous = GetAppEnv();
    ScopedOptions() { SetAppEnv(&env); }
    ~ScopedOptions() { SetAppEnv(previous); }
    void SetI32(size_t at, int32_t v)
    {
        uint8_t* b = env.TableDefaults() + at;
        for (int i = 0; i < 4; ++i)
            b[i] = uint8_t(uint32_t(v) >> (8 * i));
    }
};

// Bytes of the options' table defaults: the cell margins count only while the first is set; new
// cells take the caret's character attribute while the second is.
constexpr size_t kMarginsOption = 248;
constexpr size_t kCaretAttributesOption = 261;

std::vector<int> g_messages;
void NoteMessage(int id, int, unsigned) { g_messages.push_back(id); }

// Creating tables: the options' cell margins count only while their flag is on (row heights and
// the least column width); the caret's attributes go into the new cells when the options say so
// and the document's defaults stay as they were; the table tool starts instead of an insertion;
// the tool's floating frame; a table for content; no table in a cell that calculates.
TEST_F(TableUndo, NewTablesFollowTheOptionsTheCaretAndTheirKind)
{
    ScopedOptions options;
    options.SetI32(0, 150);
    options.SetI32(4, 100);
    options.SetI32(8, 150);
    options.SetI32(12, 50);
    TCTableInsertion narrow;
    narrow.rows = 1;
    narrow.columns = 10;
    narrow.widthKind = 2;
    narrow.width = 600;
    int before = 0, after = 0;
    CTable* off = InsertTableAtPosition(doc.get(), Tables().NextTableId(), narrow, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->GetFrame()->m_rect.Width(), 1200) << "flag off: 120 a column";
    options.SetI32(kMarginsOption, 1);
    CTable* on = InsertTableAtPosition(doc.get(), Tables().NextTableId(), narrow, LastBodyLine(), 0, before, after);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->GetFrame()->m_rect.Width(), 3000) << "flag on: the left and right margins a column";
    EXPECT_EQ(on->GetFrame()->m_rect.Height(), off->GetFrame()->m_rect.Height() + 150) << "and the top and bottom margins a row";
    EXPECT_EQ(on->GetFirstCell()->GetFrame()->m_insets, (TRect{150, 100, 150, 50})) << "the options' format on the cells";

    // New cells in the caret's character attribute.
    options.env.TableDefaults()[kCaretAttributesOption] = 1;
    TCTextAtt big = Caret()->GetInputAttr();
    big.SetHangulSize(uint16_t(big.GetHangulSize() + 300));
    const TCTextAtt plain = *doc->GetDefaultTextAtt();
    Caret()->SetPosition(LastBodyLine(), 0, TCCaret::kText);
    Caret()->SetInputAttr(big);
    TCTableInsertion what;
    what.rows = 2;
    what.columns = 2;
    CTable* t = InsertTableAtCaret(Op(), what);
    ASSERT_TRUE(t);
    const TCCharNode* mark = t->GetFirstCell()->GetFrame()->GetFirstLine()->GetCharNode(0);
    EXPECT_EQ(doc->GetTextAttArray()->GetAtOrDefault(mark->attr).GetHangulSize(), big.GetHangulSize());
    EXPECT_TRUE(*doc->GetDefaultTextAtt() == plain) << "the document's default is back";

    // The table tool.
    const TCTableManagerServices saved = TableManagerServices();
    int tools = 0;
    TableManagerServices().beginTableTool = [&](TCZelOp&) { ++tools; };
    const size_t tables = tabletest::BodyTablePieces(doc.get()).size();
    Caret()->SetPosition(LastBodyLine(), 0, TCCaret::kText);
    what.tool = 1;
    EXPECT_EQ(InsertTableAtCaret(Op(), what), nullptr);
    TableManagerServices() = saved;
    EXPECT_EQ(tools, 1);
    EXPECT_EQ(tabletest::BodyTablePieces(doc.get()).size(), tables) << "nothing inserted in the text";

    // The tool's frame: floating, normalised, at least a character high, the document's margins.
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    std::unique_ptr<TCFrame> drawn(CreateTableFrame(doc.get(), page, Tables().NextTableId(), TRect{6000, 3000, 2000, 3000}, 2, 3));
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(drawn->IsFloating());
    EXPECT_EQ(drawn->m_rect.left, 2000);
    EXPECT_EQ(drawn->m_rect.right, 6000);
    EXPECT_GT(drawn->m_rect.Height(), doc->GetDefaultTextAtt()->GetHangulSize());
    EXPECT_EQ(drawn->m_margins, doc->m_defaultFrameMargins);
    ASSERT_TRUE(TableOfFrame(drawn.get()));
    EXPECT_EQ(TableOfFrame(drawn.get())->GetRowCount(), 2);
    EXPECT_EQ(TableOfFrame(drawn.get())->GetFirstRow()->GetCellCount(), 3);

    // A table for content in 600 twips: at most five columns, current afterwards.
    Caret()->SetPosition(LastBodyLine(), 0, TCCaret::kText);
    options.SetI32(kMarginsOption, 0);
    ASSERT_EQ(InsertTableForContent(Op(), 600, 8, 2, 4, before, after), 1);
    ASSERT_TRUE(Tables().m_currentTable);
    EXPECT_EQ(Tables().m_currentTable->GetFirstRow()->GetCellCount(), 5);
    EXPECT_EQ(Tables().m_currentTable->GetFrame()->m_rect.Width(), 600);

    // The size picker in a cell with a formula.
    TCTableCell* cell = t->GetFirstCell();
    cell->ReplaceFormula(std::make_unique<TCCellFormula>());
    cell->GetFormula()->SetFormula(QStringLiteral("=B1"));
    PutCaretIn(cell);
    TCModelHooks hooks = ModelHooks();
    hooks.showMessage = NoteMessage;
    ScopedModelHooks scoped(hooks);
    g_messages.clear();
    const size_t now = tabletest::BodyTablePieces(doc.get()).size();
    ASSERT_TRUE(cell->GetFormula());
    EXPECT_EQ(InsertTableOfSize(Op(), 2, 2), nullptr);
    EXPECT_EQ(g_messages, std::vector<int>{59398});
    EXPECT_EQ(tabletest::BodyTablePieces(doc.get()).size(), now);
}

// Cells of one table and of two; whether a cell may grow in the frame holding its table; a frame
// anchored in a cell found at its place.
TEST_F(TableUndo, CellsKnowTheirTableAndTheRoomTheyMayGrowInto)
{
    CTable* a = Insert(2, 2);
    CTable* b = Insert(1, 2);
    ASSERT_TRUE(a && b);
    TCFrame* a00 = tabletest::CellAt(a, 0, 0)->GetFrame();
    TCFrame* a11 = tabletest::CellAt(a, 1, 1)->GetFrame();
    TCFrame* b00 = tabletest::CellAt(b, 0, 0)->GetFrame();
    EXPECT_EQ(Tables().AreCellsInSameTable(a00, a11), 1);
    EXPECT_EQ(Tables().AreCellsInSameTable(a00, b00), 0);
    EXPECT_EQ(Tables().AreCellsInSameTable(a00, a->GetFrame()), 0) << "a table frame is no cell";

    TCTableCell* cell = tabletest::CellAt(a, 0, 0);
    const int32_t room = Body()->m_rect.Height();
    EXPECT_EQ(Tables().CanCellGrow(doc.get(), nullptr, cell, 1000), 1);
    EXPECT_EQ(Tables().CanCellGrow(doc.get(), nullptr, cell, room), 0) << "past the body frame's height";
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    std::unique_ptr<TCFrame> floating(CreateTableFrame(doc.get(), page, Tables().NextTableId(), TRect{1000, 1000, 4000, 2000}, 1, 1));
    ASSERT_TRUE(floating);
    TCTableCell* loose = TableOfFrame(floating.get())->GetFirstCell();
    EXPECT_EQ(Tables().CanCellGrow(doc.get(), page, loose, 1000), 1);
    EXPECT_EQ(Tables().CanCellGrow(doc.get(), page, loose, page->m_paper.m_height), 0) << "below the paper";

    EXPECT_EQ(Tables().FindFrameInCells(page, a->GetFrame(), TPoint{a00->m_rect.left + 10, a00->m_rect.top + 10}), nullptr)
        << "nothing anchored in the cell";
}

} // namespace

namespace {

// A copied table of one row of two cells pasted into a block of three rows of four: the pair
// repeats across each row and the one row on every row; a cell pasted over loses its formula.
TEST_F(TableUndo, ACopiedTableIsLaidOverTheBlockLikeAPattern)
{
    CTable* t = Insert(3, 4);
    ASSERT_TRUE(t);
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    std::unique_ptr<TCFrame> clipFrame(BuildTableFrame(doc.get(), page, nullptr, 1, TRect{0, 0, 2000, 400}, 1, 2, 0, 0, nullptr));
    ASSERT_TRUE(clipFrame);
    CTable* clip = TableOfFrame(clipFrame.get());
    int k = 0;
    for (TCTableCell* c = clip->GetFirstCell(); c; c = c->m_next) {
        TCLine* l = c->GetFrame()->GetFirstLine();
        l->GetNodes()->RemoveAll();
        l->GetNodes()->InsertText(QString(QChar(u'a' + k++)) + QChar(10), 0, 0);
    }
    // Top-aligned text in the first, bottom-aligned in the second.
    for (int i = 0; i < 2; ++i) {
        TCFrame* f = clip->GetFirstRow()->GetCellAt(i)->GetFrame();
        f->m_flags = (f->m_flags & ~0x0Cu) | (i ? 0x08u : 0u);
    }
    tabletest::CellAt(t, 1, 3)->ReplaceFormula(std::make_unique<TCCellFormula>());
    tabletest::CellAt(t, 1, 3)->GetFormula()->SetFormula(QStringLiteral("=A1"));
    Tables().m_blockRuns.clear();
    for (TCTableRow* r = t->GetFirstRow(); r; r = r->GetNextRow()) {
        auto run = std::make_unique<TCSelectionSet>();
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            run->AddTail(c->GetFrame());
        Tables().m_blockRuns.push_back(std::move(run));
    }
    EXPECT_EQ(PasteTableIntoBlock(Tables(), doc.get(), clip, nullptr), 0) << "no block selection";
    Tables().m_selectionState = 1;
    const formattest::Streams before = Save();
    const int32_t ids = doc->m_nextFrameId;
    ASSERT_EQ(PasteTableIntoBlock(Tables(), doc.get(), clip, nullptr), 1);
    EXPECT_EQ(TopAction(), undo::kClearCellText);
    // Undo gives the cells their texts and the formula back, redo the pasted ones.
    ExpectCycle(before, ids);
    EXPECT_TRUE(tabletest::CellAt(t, 1, 3)->GetFormula());
    EXPECT_EQ(tabletest::CellAt(t, 2, 1)->GetFrame()->GetFirstLine()->CopyText(true).trimmed(), QStringLiteral("R2"));
    ASSERT_EQ(Undo().Redo(Op()), 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            TCFrame* f = tabletest::CellAt(t, r, c)->GetFrame();
            EXPECT_EQ(f->GetFirstLine()->CopyText(true).trimmed(), QString(QChar(c % 2 ? u'b' : u'a'))) << r << " " << c;
            EXPECT_EQ((f->m_flags >> 2) & 3, c % 2 ? 2u : 0u) << "the source's vertical alignment";
        }
    EXPECT_FALSE(tabletest::CellAt(t, 1, 3)->GetFormula());
    Tables().m_selectionState = 0;
    Tables().m_blockRuns.clear();
}

} // namespace

namespace {

// Twenty paragraphs typed above a table cut over pages push rows onto the next page; deleting
// them as one block pulls the rows back: the extra piece and its page go, and undo of the
// deletion pushes them out again.
TEST_F(TableUndo, DeletingABlockAboveACutTablePullsItsRowsBack)
{
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    auto rowsPerPiece = [&] {
        std::vector<int> out;
        for (const auto& p : Chain(id))
            out.push_back(p.table->GetRowCount());
        return out;
    };
    const std::vector<int> pieces = rowsPerPiece();
    ASSERT_GE(pieces.size(), 2u);
    const int pages = doc->GetBodyPageCount();
    const auto rows = RowsPerChain();
    Caret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    for (int i = 0; i < 20; ++i)
        for (QChar ch : QStringLiteral("typed\r")) {
            TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
            Op()->OnChar(ch.unicode(), 1);
        }
    ASSERT_LT(rowsPerPiece()[0], pieces[0]) << "rows went on to the next page";
    // The block: from the start of the text to the start of the paragraph the caret stands in.
    Caret()->SetSelection(doc->GetFirstBodyLine(), 0, Caret()->m_line, Caret()->m_index);
    ASSERT_TRUE(Caret()->ClearMarkText(0, 1, 1));
    EXPECT_EQ(rowsPerPiece(), pieces) << "the rows came back";
    EXPECT_EQ(doc->GetBodyPageCount(), pages);
    EXPECT_EQ(RowsPerChain(), rows);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    // Undo restores the paragraphs, and they push the rows down again; redo removes them once more
    // by replaying its record, and the rows must come back up as they did the first time.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    const std::vector<int> pushed = rowsPerPiece();
    EXPECT_LT(pushed[0], pieces[0]);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_EQ(rowsPerPiece(), pieces) << "redo pulls the rows back";
    EXPECT_EQ(doc->GetBodyPageCount(), pages);
    EXPECT_EQ(RowsPerChain(), rows);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

// The size command over a selection that holds a table spread over several pages: all its cells
// get the new size, grow with their text, and the table spreads over more pages. Each undo brings
// back the saved file exactly; each redo brings back the enlarged table and the very file the
// command wrote, frame ids included. A column selection the width of the page behaves the same.
// A selection that starts at the table's second page enlarges only the cells from there on, and
// the table is still joined and spread out again as a whole.
class CutTableFormat : public TableUndo {
protected:
    enum class Block { kWhole, kColumn, kFromTheSecondPiece };
    void SizeChangeOverTheTable(Block block);
};

void CutTableFormat::SizeChangeOverTheTable(Block block)
{
    const bool column = block == Block::kColumn;
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    ASSERT_GE(Chain(id).size(), 2u);
    if (block == Block::kFromTheSecondPiece) {
        // A tall cell in the first page's last row, cut across the page end.
        CutTallCell(t);
        PutCaretIn(t->GetFirstCell());
    }
    const int pages = doc->GetBodyPageCount();
    const auto rows = RowsPerChain();
    // Ids of the cells that should take the new size (empty: every cell) and of those that should not.
    std::set<int32_t> changing, unchanged;
    // A cell of the first page cut into the second lies in the selection only with its lower
    // piece, and all of it takes the new size.
    if (block == Block::kFromTheSecondPiece) {
        for (const auto& p : Chain(id))
            p.table->ForEachCell([&, first = p.table == Chain(id).front().table](TCTableCell* c) {
                (first && c->GetPieceState() != TCTableCell::kFirstPiece ? unchanged : changing).insert(c->GetFrame()->m_id);
            });
        int cut = 0;
        Chain(id).front().table->ForEachCell([&](TCTableCell* c) { cut += c->GetPieceState() == TCTableCell::kFirstPiece; });
        ASSERT_GT(cut, 0) << "the fixture must cut a row across the first two pages" << Dump().toStdString();
    }
    auto cellSizes = [&] {
        std::set<int> out;
        for (const auto& p : Chain(id))
            p.table->ForEachCell([&](TCTableCell* c) {
                if (!changing.empty() && !changing.count(c->GetFrame()->m_id))
                    return;
                for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l))
                    if (l->GetCharCount() > 0)
                        out.insert(doc->GetTextAttArray()->GetAtOrDefault(l->GetCharNode(0)->attr).GetLatinSize());
            });
        return out;
    };
    // Each page's share of the table, frame ids aside: its rows, height and which cells it splits.
    auto shape = [&] {
        std::vector<std::vector<int>> out;
        for (const auto& p : Chain(id)) {
            std::vector<int> piece {p.table->GetRowCount(), p.table->GetFrame()->m_rect.Height()};
            p.table->ForEachCell([&](TCTableCell* c) { piece.push_back(c->GetPieceState()); });
            out.push_back(piece);
        }
        return out;
    };
    // The saved file with the id counter put back to where it began, less the attribute table (the
    // new size stays listed there after an undo). The cells' grid boxes are saved as the chain's
    // grid last left them, and nothing builds the grid of a chain that is not current: the undo
    // leaves the boxes of the joined table it cut again. They are built for the table as it
    // stands on both sides, so the geometry they hold is compared too.
    const int32_t ids = doc->m_nextFrameId;
    auto bytes = [&] {
        const int32_t counter = doc->m_nextFrameId;
        doc->m_nextFrameId = ids;
        CTable* current = Tables().m_currentTable;
        const int32_t currentId = Tables().m_currentTableId;
        Tables().SelectTable(Chain(id).front().table);
        Tables().BuildGrid(0);
        formattest::Streams out = Save();
        Tables().m_currentTable = current;
        Tables().m_currentTableId = currentId;
        doc->m_nextFrameId = counter;
        out.erase(QStringLiteral("Attribute"));
        return out;
    };
    const std::set<int> before = cellSizes();
    ASSERT_EQ(before.size(), 1u);
    const int size = *before.begin() * 2;
    const formattest::Streams start = bytes();
    TCLine* from = block == Block::kFromTheSecondPiece ? Chain(id)[1].table->GetFrame()->m_anchorLine : doc->GetFirstBodyLine();
    ASSERT_TRUE(from);
    Caret()->SetSelection(from, 0, LastBodyLine(), LastBodyLine()->GetCharCount() - 1);
    Caret()->m_column = column;
    Caret()->m_columnX[0] = 0;
    Caret()->m_columnX[1] = INT32_MAX / 2;
    ASSERT_EQ(Op()->SetFontSize(size, 0, 0), 1);
    Caret()->m_column = 0;
    EXPECT_EQ(cellSizes(), std::set<int>{size}) << "cells of the later pieces too";
    if (!unchanged.empty()) {
        std::swap(changing, unchanged);
        EXPECT_EQ(cellSizes(), before) << "the cells before the block";
        std::swap(changing, unchanged);
        EXPECT_EQ(Chain(id).front().table->GetFrame()->m_id, t->GetFrame()->m_id);
    }
    const int formattedPages = doc->GetBodyPageCount();
    EXPECT_GT(formattedPages, pages) << "taller rows need more pages";
    EXPECT_GT(Chain(id).size(), 2u);
    EXPECT_EQ(RowsPerChain(), rows);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    const auto formatted = shape();
    const formattest::Streams formattedBytes = Save();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        const formattest::Streams undone = bytes();
        EXPECT_TRUE(undone == start) << formattest::Differences(undone, start).toStdString() << Dump().toStdString();
        EXPECT_EQ(cellSizes(), before);
        EXPECT_EQ(doc->GetBodyPageCount(), pages);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(cellSizes(), std::set<int>{size});
        EXPECT_EQ(shape(), formatted);
        EXPECT_EQ(doc->GetBodyPageCount(), formattedPages);
        EXPECT_EQ(RowsPerChain(), rows);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        EXPECT_TRUE(Save() == formattedBytes) << formattest::Differences(Save(), formattedBytes).toStdString();
    }
}

TEST_F(CutTableFormat, ABlockSizeChangeReachesEveryPieceCutsTheTableAgainAndUndoesToTheSavedBytes)
{
    SizeChangeOverTheTable(Block::kWhole);
}

TEST_F(CutTableFormat, AColumnBlockOverACutTableMergesAndCutsItAgainAsAPlainBlockDoes)
{
    SizeChangeOverTheTable(Block::kColumn);
}

TEST_F(CutTableFormat, ABlockStartingInsideAChainMergesItFromItsFirstPieceAndChangesOnlyTheCellsInTheBlock)
{
    SizeChangeOverTheTable(Block::kFromTheSecondPiece);
}

} // namespace

namespace {

// Copying a block as a table of its own: the copies cover the rectangle round the block without
// overlapping, whatever its shape.
TEST_F(TableUndo, ABlockCopiedAsATableFillsItsRectangle)
{
    CTable* t = Insert(3, 3);
    ASSERT_TRUE(t);
    auto select = [&](const std::vector<std::vector<std::pair<int, int>>>& runs) {
        Tables().m_blockRuns.clear();
        for (const auto& cells : runs) {
            auto run = std::make_unique<TCSelectionSet>();
            for (auto [r, c] : cells)
                run->AddTail(tabletest::CellAt(t, r, c)->GetFrame());
            Tables().m_blockRuns.push_back(std::move(run));
        }
        Tables().m_selectionState = 1;
    };
    auto covers = [](CTable* table, const TRect& b) {
        std::vector<TRect> cells;
        table->ForEachCell([&](TCTableCell* c) { cells.push_back(c->GetFrame()->m_rect); });
        int64_t area = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            area += int64_t(cells[i].Width()) * cells[i].Height();
            for (size_t j = i + 1; j < cells.size(); ++j)
                if (cells[i].left < cells[j].right && cells[j].left < cells[i].right && cells[i].top < cells[j].bottom
                    && cells[j].top < cells[i].bottom)
                    return QStringLiteral("cells %1 and %2 overlap").arg(i).arg(j);
        }
        return area == int64_t(b.Width()) * b.Height() ? QString() : QStringLiteral("cells cover %1 of %2").arg(area).arg(int64_t(b.Width()) * b.Height());
    };
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<int, int>>> runs;
        int cells;
    };
    const Case cases[] = {
        {"an L: the short rows reach out", {{{0, 0}, {0, 1}, {0, 2}}, {{1, 0}}, {{2, 0}}}, 5},
        {"two rows starting right of the third: a filler before them", {{{0, 1}, {0, 2}}, {{1, 1}, {1, 2}}, {{2, 0}, {2, 1}, {2, 2}}}, 8},
        {"a gap inside a row: a filler in it", {{{0, 0}, {0, 2}}, {{1, 0}, {1, 1}, {1, 2}}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.runs);
        TRect bounds{};
        std::unique_ptr<CTable> copy = BuildTableFromBlock(Tables(), doc.get(), nullptr, bounds);
        ASSERT_TRUE(copy);
        EXPECT_EQ(covers(copy.get(), bounds).toStdString(), std::string());
        int n = 0;
        copy->ForEachCell([&](TCTableCell*) { ++n; });
        EXPECT_EQ(n, c.cells);
        EXPECT_EQ(copy->GetRowCount(), int(c.runs.size()));
    }
    // The copied text goes with it, and the clip's frame list gets the table.
    select({{{0, 0}, {0, 1}}});
    TCFrameList list;
    ASSERT_EQ(CopyBlockAsTable(Tables(), doc.get(), &list, nullptr), 1);
    ASSERT_TRUE(list.GetFirst());
    CTable* copied = TableOfFrame(list.GetFirst());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->m_tableId, 1);
    EXPECT_EQ(copied->GetFirstCell()->GetFrame()->GetFirstLine()->CopyText(true).trimmed(), QStringLiteral("R0"));
    Tables().m_selectionState = 0;
    Tables().m_blockRuns.clear();
}

} // namespace

namespace {

// Cells are frames of their tables, not of the document's lists: they are found by id all the
// same, whichever table holds them, and a position kept in a cell's text is found again.
TEST_F(TableUndo, EveryTablesCellsAreFoundByIdAndPositionsInThemResolve)
{
    CTable* first = Insert(2, 2);
    ASSERT_TRUE(first);
    CTable* second = Insert(3, 2);
    ASSERT_TRUE(second);
    ASSERT_NE(first->m_tableId, second->m_tableId);
    for (CTable* t : {first, second})
        t->ForEachCell([&](TCTableCell* c) {
            TCFrame* cell = c->GetFrame();
            SCOPED_TRACE(cell->m_id);
            EXPECT_EQ(doc->FindFrameById(cell->m_id), nullptr) << "the document's own lookup misses cells";
            EXPECT_EQ(FindFrameOrCellById(doc.get(), cell->m_id), cell);
            EXPECT_TRUE(FrameIdHeld(doc.get(), cell->m_id));
            TCLine* line = cell->GetFirstLine();
            TCPositionKey key;
            ASSERT_EQ(key.Set(doc.get(), cell, line, 1), 1);
            TCLine* found = nullptr;
            int index = -1;
            EXPECT_NE(key.Resolve(doc.get(), found, index, false), 0);
            EXPECT_EQ(found, line);
            EXPECT_EQ(index, 1);
        });
    // Frames the document lists are found as before; an id never handed out is free.
    EXPECT_EQ(FindFrameOrCellById(doc.get(), first->GetFrame()->m_id), first->GetFrame());
    EXPECT_EQ(FindFrameOrCellById(doc.get(), Body()->m_id), Body());
    EXPECT_FALSE(FrameIdHeld(doc.get(), doc->m_nextFrameId + 1));
    EXPECT_FALSE(FrameIdHeld(doc.get(), 0));
}

} // namespace

// A tall box in the text at the end of a cut cell's first piece sends its line on to the second
// piece, where it opens the piece and the box stands with it. Deleting the box (one step) lays
// that line out again, short: it returns to the earlier piece, as laying the text out afresh
// places it. Undo gives the saved bytes back and redo those of the deletion.
TEST_F(TableUndo, AFrameDeletedAtTheHeadOfACutCellsPieceGivesItsLineBack)
{
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    ASSERT_GE(Chain(id).size(), 2u);
    TCTableCell* tall = CutTallCell(t);
    ASSERT_EQ(tall->GetPieceState(), TCTableCell::kFirstPiece) << Dump().toStdString();
    TCLine* moving = tall->GetFrame()->GetLastLine();
    TCPage* page = Chain(id).front().table->GetFrame()->GetPage();
    TCFrame* box = BoxInText(moving, 2400, page);
    ASSERT_TRUE(box);
    Tables().QueueCellForFit(tall, 0);
    Relayout();
    // Joined and cut again: the layout the text alone gives (laid out twice, so that the box
    // stands where its cell ended up after the cut).
    Tables().MergeTablePieces(t, nullptr);
    Tables().SelectTable(t);
    Tables().BuildGrid(1);
    Relayout();
    Relayout();
    tall = Chain(id).front().table->GetLastRow()->GetFirstCell();
    ASSERT_NE(moving->GetFrame(), tall->GetFrame()) << "the line no longer fits the first piece" << Dump().toStdString();
    TCTableCell* second = TCTableCell::GetNextPiece(doc.get(), tall);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->GetFrame()->GetFirstLine(), moving) << Dump().toStdString();
    EXPECT_EQ(box->GetPage(), second->GetFrame()->GetPage()) << "the box stands in its line's piece";
    EXPECT_GE(box->m_rect.top, second->GetFrame()->m_rect.top) << Dump().toStdString();
    EXPECT_LE(box->m_rect.bottom, second->GetFrame()->m_rect.bottom) << Dump().toStdString();
    PutCaretIn(t->GetFirstCell());
    Undo().Clear();
    const formattest::Streams start = Save();
    const int32_t ids = doc->m_nextFrameId;

    Op()->GetSelection()->RemoveAll(false);
    Op()->GetSelection()->AddTail(box);
    DeleteSelectedFrames(*Op(), 1);
    ASSERT_EQ(TopStep(), undo::kInTextFrameDeleted);
    EXPECT_LT(moving->GetHeight(), 2400) << "laid out without the box";
    tall = Chain(id).front().table->GetLastRow()->GetFirstCell();
    EXPECT_EQ(moving->GetFrame(), tall->GetFrame()) << "back in the first piece" << Dump().toStdString();
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    const formattest::Streams deleted = Save();
    Relayout();
    EXPECT_TRUE(Save() == deleted) << formattest::Differences(Save(), deleted).toStdString() << Dump().toStdString();
    ExpectCycle(start, ids);
}

// A box standing as a character where a cut cell's first piece starts takes room there, so the
// cut sends more lines of that cell on to the next piece. Deleting the box (one step) frees that
// room: the next piece gives its first lines back to the first piece, as laying the text out
// afresh places them. Undo gives the saved bytes back (the same pieces, the later one as high
// as its text), redo those of the deletion.
TEST_F(TableUndo, AFrameDeletedAtTheHeadOfACutCellsFirstPieceTakesTheNextPiecesLinesBack)
{
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    TCTableCell* tall = CutTallCell(t);
    ASSERT_EQ(tall->GetPieceState(), TCTableCell::kFirstPiece) << Dump().toStdString();
    auto linesOf = [](TCTableCell* c) {
        int n = 0;
        for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l))
            ++n;
        return n;
    };
    const int alone = linesOf(tall);
    ASSERT_GE(alone, 1);
    TCFrame* box = BoxInText(tall->GetFrame()->GetFirstLine(), 420, Chain(id).front().table->GetFrame()->GetPage());
    ASSERT_TRUE(box);
    Tables().QueueCellForFit(tall, 0);
    Relayout();
    Relayout();
    tall = Chain(id).front().table->GetLastRow()->GetFirstCell();
    ASSERT_EQ(tall->GetPieceState(), TCTableCell::kFirstPiece) << Dump().toStdString();
    ASSERT_EQ(box->m_anchorLine, tall->GetFrame()->GetFirstLine()) << "the box opens the first piece" << Dump().toStdString();
    ASSERT_LT(linesOf(tall), alone) << "the box sends lines on" << Dump().toStdString();
    PutCaretIn(t->GetFirstCell());
    Undo().Clear();
    const formattest::Streams start = Save();
    const int32_t ids = doc->m_nextFrameId;
    const size_t pieces = Chain(id).size();

    Op()->GetSelection()->RemoveAll(false);
    Op()->GetSelection()->AddTail(box);
    DeleteSelectedFrames(*Op(), 1);
    ASSERT_EQ(TopStep(), undo::kInTextFrameDeleted);
    tall = Chain(id).front().table->GetLastRow()->GetFirstCell();
    EXPECT_EQ(linesOf(tall), alone) << "the lines are back in the first piece" << Dump().toStdString();
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    // As the text alone lays out.
    const formattest::Streams deleted = Save();
    Relayout();
    EXPECT_TRUE(Save() == deleted) << formattest::Differences(Save(), deleted).toStdString() << Dump().toStdString();
    ExpectCycle(start, ids);
    tall = Chain(id).front().table->GetLastRow()->GetFirstCell();
    EXPECT_EQ(box->m_anchorLine, tall->GetFrame()->GetFirstLine()) << Dump().toStdString();
    EXPECT_EQ(Chain(id).size(), pieces) << Dump().toStdString();
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
}

// A tall floating table put in the text, where it is cut over pages: the step keeps its cells as
// they floated, and undo makes it one table again, with those cells, at its floating place; redo
// cuts it over the pages again. Undo gives the saved bytes of the floating table back (the lines
// a cut cell's later piece held laid out in the joined cell, the text round the table laid out
// where it floats), redo those of the table standing in its line.
TEST_F(TableUndo, ATallTableAnchoredInTheTextFloatsAgainAsOneTableWithItsCells)
{
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    ASSERT_GE(Chain(id).size(), 2u);
    t = Tables().MergeTablePieces(t, nullptr);
    ASSERT_TRUE(t);
    TCFrame* frame = t->GetFrame();
    frame->m_flags &= ~TCFrame::kFlagPlacementMask;
    // Floating, it hangs from the first paragraph, on the page it stands on.
    ASSERT_EQ(frame->SetAnchor(doc->GetFirstBodyLine(), 0), 1);
    // The text wraps round it where it floats.
    ASSERT_TRUE(frame->GetPage());
    RebuildRunAroundArray(frame->GetPage());
    Relayout();
    Relayout();
    ASSERT_EQ(frame->GetPage(), frame->m_anchorLine->GetPage());
    auto whole = [&] { return !GetNextTablePiece(doc.get(), t) && !GetPrevTablePiece(doc.get(), t); };
    ASSERT_TRUE(whole()) << "floating, the table is not cut" << Dump().toStdString();
    ASSERT_TRUE(Chain(id).empty()) << "floating tables stand outside the flow";
    PutCaretIn(t->GetFirstCell());
    Undo().Clear();
    const TRect floatingRect = frame->m_rect;
    std::vector<TRect> floatingCells;
    t->ForEachCell([&](TCTableCell* c) { floatingCells.push_back(c->GetFrame()->m_rect); });
    const formattest::Streams floating = Save();
    const int32_t ids = doc->m_nextFrameId;

    ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), frame->m_anchorLine, frame->m_anchorIndex, 1), 1);
    auto* record = dynamic_cast<TCUndoAnchorFrameRecord*>(Undo().GetUndoTop()->m_record.get());
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->m_tableGeometry) << "the table is taller than what is left under its line";
    EXPECT_EQ(int(record->m_tableGeometry->rows.size()), 40);
    frame->m_flags = (frame->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
    Relayout();
    ASSERT_GE(Chain(id).size(), 2u) << "in the text the table is cut" << Dump().toStdString();

    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(frame->GetPlacementMode(), 0);
        EXPECT_TRUE(whole()) << Dump().toStdString();
        EXPECT_EQ(frame->m_rect, floatingRect);
        std::vector<TRect> cells;
        t->ForEachCell([&](TCTableCell* c) { cells.push_back(c->GetFrame()->m_rect); });
        EXPECT_TRUE(cells == floatingCells) << "the cells as they floated";
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_NE(frame->GetPlacementMode(), 0);
        EXPECT_GE(Chain(id).size(), 2u) << Dump().toStdString();
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    }
    ExpectCycle(floating, ids);
}

// A tall box at the head of a cell's first line that no longer fits its page: the cut sends the
// row on to the next piece, and the box goes with its line to that piece's page, standing at its
// line there. Undo of the box's deletion gives the saved bytes back, redo those of the deletion.
TEST_F(TableUndo, ABoxAtTheHeadOfARowTheCutSendsOnGoesWithItsLine)
{
    CTable* t = Insert(40, 3, 3);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    ASSERT_GE(Chain(id).size(), 2u);
    TCTableCell* cell = Chain(id).front().table->GetLastRow()->GetFirstCell();
    TCLine* line = cell->GetFrame()->GetFirstLine();
    auto* box = doc->NewFrame(TCFrame::kTextBox);
    box->SetFrameRect({0, 0, 1200, 2400}, true);
    box->m_flags |= 0x100;
    doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
    box->SetPage(cell->GetFrame()->GetPage(), 0);
    box->EnsureLineList();
    auto* inBox = new TCLine;
    inBox->EnsureNodes()->InsertText(QStringLiteral("box\n"), 0, 0);
    inBox->SetLineFlag(6, 3);
    box->GetLineList()->AddTail(inBox);
    ASSERT_EQ(box->SetAnchor(line, 0), 1);
    ReflowFrame(doc.get(), box);
    Tables().QueueCellForFit(cell, 0);
    Relayout();
    TCFrame* holder = line->GetFrame();
    ASSERT_TRUE(holder);
    const int pieces = int(Chain(id).size());
    ASSERT_NE(holder->GetPage(), Chain(id).front().table->GetFrame()->GetPage()) << Dump().toStdString();
    EXPECT_EQ(box->GetPage(), holder->GetPage()) << Dump().toStdString();
    EXPECT_GE(box->m_rect.top, holder->m_rect.top) << Dump().toStdString();
    EXPECT_LE(box->m_rect.bottom, holder->m_rect.bottom) << Dump().toStdString();
    EXPECT_GE(box->m_rect.left, holder->m_rect.left);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    // A line of the row waits for the next layout; after it, the layout stands.
    Relayout();
    const formattest::Streams once = Save();
    Relayout();
    EXPECT_TRUE(Save() == once) << formattest::Differences(Save(), once).toStdString() << Dump().toStdString();
    EXPECT_EQ(int(Chain(id).size()), pieces);

    PutCaretIn(t->GetFirstCell());
    Undo().Clear();
    const formattest::Streams start = Save();
    const int32_t ids = doc->m_nextFrameId;
    const int pages = doc->GetBodyPageCount();
    const TRect placed = box->m_rect;
    Op()->GetSelection()->RemoveAll(false);
    Op()->GetSelection()->AddTail(box);
    DeleteSelectedFrames(*Op(), 1);
    ASSERT_EQ(TopStep(), undo::kInTextFrameDeleted);
    EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    // The row comes back to the first page, and the page the text no longer reaches goes (with
    // the step, which puts that very page back).
    EXPECT_EQ(doc->GetBodyPageCount(), pages - 1);
    ExpectCycle(start, ids);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(box->GetPage(), line->GetFrame()->GetPage()) << Dump().toStdString();
        EXPECT_EQ(box->m_rect, placed);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    }
}

// Cut tables as the layout leaves them, after a cut over two and over three pages, round a cell
// cut over three pages, and after a box opening a cut cell's first piece went (its next
// piece gives lines back): every piece stands at its anchor line (set lower by half the extra
// room its paragraph leaves between lines, never below the frame), a later piece's cells are as
// high as their text (fitting them changes nothing), and another full layout leaves every
// stream as it was.
TEST_F(TableUndo, EveryPieceOfACutTableStandsAtItsLineAndItsLaterCellsFitTheirText)
{
    auto byBox = [this](CTable* t) {
        TCTableCell* tall = CutTallCell(t);
        TCFrame* box = BoxInText(tall->GetFrame()->GetFirstLine(), 420, Chain(t->m_tableId).front().table->GetFrame()->GetPage());
        if (!box)
            return false;
        Tables().QueueCellForFit(tall, 0);
        Relayout();
        Relayout();
        Op()->GetSelection()->RemoveAll(false);
        Op()->GetSelection()->AddTail(box);
        DeleteSelectedFrames(*Op(), 1);
        return true;
    };
    const struct {
        const char* name;
        int rows;
        size_t pieces;
        std::function<bool(CTable*)> then;
    } cases[] = {
        {"two pieces", 40, 2, nullptr},
        {"three pieces", 80, 3, nullptr},
        {"a cut cell's first piece takes lines back", 40, 2, byBox},
        {"a cell cut over three pages", 40, 3, [this](CTable* t) { return PiecesOf(CutTallCell(t, 80)) == 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CTable* t = Insert(c.rows, 3, 3);
        ASSERT_TRUE(t);
        const int32_t id = t->m_tableId;
        if (c.then) {
            ASSERT_TRUE(c.then(t));
        }
        ASSERT_EQ(Chain(id).size(), c.pieces) << Dump().toStdString();
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        const formattest::Streams laidOut = Save();
        for (const tabletest::PieceAt& p : Chain(id)) {
            TCFrame* f = p.table->GetFrame();
            TCFrame* holder = p.line->GetFrame();
            ASSERT_TRUE(holder);
            SCOPED_TRACE(f->m_id);
            EXPECT_EQ(f->GetPage(), holder->GetPage());
            const TCParaAtt& para = doc->GetParaAttArray()->GetAt(p.line->GetParaAttIndex());
            ASSERT_EQ(para.GetTableLineOption(), 0) << "the fixture's paragraphs lower objects by half the spacing";
            const int32_t bottom = std::min(holder->m_rect.top + p.line->GetY() + GetLineSpacingExtra(doc.get(), p.line, false) / 2,
                                            holder->m_rect.bottom - p.line->GetDescent());
            EXPECT_EQ(f->m_rect.bottom, bottom) << Dump().toStdString();
            EXPECT_EQ(f->m_rect.Height(), p.line->GetAscent()) << "the line is as high as its piece";
            EXPECT_GE(f->m_rect.top, holder->m_rect.top);
        }
        // Later pieces' cells fitted one by one: nothing moves.
        for (const tabletest::PieceAt& p : Chain(id))
            p.table->ForEachCell([&](TCTableCell* cell) {
                if (cell->GetPieceState() == TCTableCell::kLastPiece)
                    Tables().QueueCellForFit(cell, 0);
            });
        Relayout();
        EXPECT_TRUE(Save() == laidOut) << formattest::Differences(Save(), laidOut).toStdString() << Dump().toStdString();
    }
}

// A table cut over three pages round a cell cut over the three, saved by a build that left the
// cell's freshly cut last piece as high as the cut made it: opened, it keeps every stream, and a
// full layout moves nothing either (only a new cut fits a piece).
TEST_F(TableUndo, ACutTableSavedBeforeLaterPiecesWereFittedOpensAsSaved)
{
    const QString stored = QStringLiteral(MIR_SOURCE_DIR "/testdata/tables/tall-cell-three-pages.mrt");
    const QString copy = m_dir.filePath(QStringLiteral("stored.mrt"));
    ASSERT_TRUE(QFile::copy(stored, copy));
    formattest::Streams asStored;
    {
        auto file = fw::CompoundFile::Open(stored, fw::CompoundFile::Access::Read);
        ASSERT_TRUE(file);
        auto root = file->Root();
        undotest::ReadStorage(*root, QString(), asStored);
    }
    doc = std::make_unique<CZelDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(copy));
    const auto chains = BodyTableChains(doc.get());
    ASSERT_EQ(chains.size(), 1u);
    ASSERT_EQ(chains.begin()->second.size(), 3u);
    const formattest::Streams opened = Save();
    EXPECT_TRUE(opened == asStored) << formattest::Differences(opened, asStored).toStdString();
    Relayout();
    EXPECT_TRUE(Save() == opened) << formattest::Differences(Save(), opened).toStdString() << Dump().toStdString();
}
