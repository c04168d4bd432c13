// The table model: a table piece read from elements written field by field from the layout (not
// by our writer), its ids and classes after reading, writing it back, damaged streams, the joining
// of cell pieces, the walks the rest of the program uses through its slots, and the link to a
// chart following inserted and deleted lines.
#include "table/table.h"

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/docwalker.h"
#include "model/framelist.h"
#include "model/framegeom.h"
#include "model/linelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "editing/charnode.h"
#include "model/line.h"
#include "table/table_testing.h"
#include "tableedit/tablechain.h"
#include "view/rangeservices.h"

namespace {

// ---- a stream written from the element tables -------------------------------------------

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& U16(uint16_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& Add(const std::vector<uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// An element: tag, fixed size, tail size 0, then the fixed part.
void Element(Bytes& out, uint32_t tag, const Bytes& fixed)
{
    out.U32(tag).U32(uint32_t(fixed.b.size())).U32(0).Add(fixed.b);
}

Bytes LineField(uint32_t colour, uint32_t second, int32_t kind, int32_t width, int32_t style)
{
    Bytes l;
    l.U32(colour).U32(second).U32(uint32_t(kind)).U32(uint32_t(width)).U32(uint32_t(style));
    return l;
}

struct CellSpec {
    int32_t height = 0;
    uint16_t flags = 0;
    bool diagonal = false;
    QString formula;
    QString format;
};

// The cell element, its diagonal and formula elements, and the cell frame's record with what
// follows it (from the frame's own writer: the frame record is not the table's format).
void Cell(Bytes& out, CZelDoc& doc, const CellSpec& spec, const std::vector<uint8_t>& frameRecord)
{
    Bytes cell;
    cell.U32(uint32_t(spec.height)).U16(spec.flags).U16(0);
    cell.Add(LineField(0x000000, 0xFFFFFF, 1, 6, 2).b);   // left
    cell.Add(LineField(0x0000FF, 0xFFFFFF, 2, 12, 2).b);  // top
    cell.Add(LineField(0x00FF00, 0xFFFFFF, 7, 40, 2).b);  // right
    cell.Add(LineField(0xFF0000, 0x00FFFF, 1, 0, 2).b);   // bottom
    cell.U32(spec.diagonal ? 1 : 0).U32(spec.formula.isEmpty() ? 0 : 1);
    Element(out, 0x11011901, cell);
    if (spec.diagonal) {
        Bytes d;
        d.Add(LineField(0x112233, 0xFFFFFF, 1, 30, 2).b).Add(LineField(0x445566, 0xFFFFFF, 3, 6, 2).b).U32(0x3);
        Element(out, 0x11011905, d);
    }
    if (!spec.formula.isEmpty()) {
        Bytes f;
        for (const QString& text : {spec.formula, spec.format})
            for (int i = 0; i < 256; ++i)
                f.U16(i < text.size() ? text[i].unicode() : 0);
        Element(out, 0x11011902, f);
    }
    out.Add(frameRecord);
}

std::vector<uint8_t> FrameRecord(CZelDoc& doc, int32_t id, int32_t splitId, const TRect& rect, const QString& text)
{
    std::unique_ptr<TCFrame> frame = tabletest::MakeCellFrame(doc, nullptr, rect, text);
    frame->m_id = id;
    frame->m_ownerFrameId = splitId;
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store, 4096, &doc);
        frame->StoreRecord(ar);
        ar.Close();
    }
    return file.Bytes();
}

const QString kLongFormula = QString(256, QLatin1Char('7'));

// A 3 × 3 piece of table 7 (two heading rows, flags 0x0B): a diagonal in the first cell, a formula
// of all 256 units in the second, and the middle cell of the last row cut at the page end, stored
// as a first piece with split id 0 and frame id 50. Cells are 1000 × 500 twips from (1000, 2000).
std::vector<uint8_t> FirstPieceStream(CZelDoc& doc)
{
    Bytes s;
    Element(s, 0x11011900, Bytes().U32(7).U32(2).U32(0x0B).U32(3));
    for (int r = 0; r < 3; ++r) {
        Element(s, 0x11011904, Bytes().U32(3));
        for (int c = 0; c < 3; ++c) {
            CellSpec spec;
            spec.height = 500;
            int32_t id = 10 + r * 3 + c;
            if (r == 0 && c == 0)
                spec.diagonal = true;
            if (r == 0 && c == 1) {
                spec.formula = kLongFormula;
                spec.format = QStringLiteral("#,##0");
            }
            if (r == 2 && c == 1) {
                spec.flags = 0x01 | 0x04; // first piece, locked
                id = 50;
            }
            const TRect rect{1000 + 1000 * c, 2000 + 500 * r, 2000 + 1000 * c, 2500 + 500 * r};
            Cell(s, doc, spec, FrameRecord(doc, id, 0, rect, QStringLiteral("r%1c%2").arg(r).arg(c)));
        }
    }
    return s.b;
}

// The next piece of table 7: one row, its cell the last piece of the cut cell (split id 0, id 50).
std::vector<uint8_t> LastPieceStream(CZelDoc& doc)
{
    Bytes s;
    Element(s, 0x11011900, Bytes().U32(7).U32(2).U32(0x0B).U32(1));
    Element(s, 0x11011904, Bytes().U32(1));
    CellSpec spec;
    spec.flags = 0x03 | 0x10;
    Cell(s, doc, spec, FrameRecord(doc, 50, 0, {2000, 1000, 3000, 1400}, QStringLiteral("rest")));
    return s.b;
}

// Where the nth element with the tag starts (nth from 1).
size_t Find(const std::vector<uint8_t>& bytes, uint32_t tag, int nth)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == uint8_t(tag) && bytes[i + 1] == uint8_t(tag >> 8) && bytes[i + 2] == uint8_t(tag >> 16)
            && bytes[i + 3] == uint8_t(tag >> 24) && --nth == 0)
            return i;
    return 0;
}

class TableStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        previousHook = SetModelMessageHook([this](int id, const std::vector<int>&) { shown.push_back(id); });
        doc.m_nextFrameId = 100;
    }
    void TearDown() override { SetModelMessageHook(previousHook); }

    // Reads a piece into a table frame around the given rectangle, as the frame reader does:
    // content, then the binding.
    std::unique_ptr<TCFrame> Read(std::vector<uint8_t> bytes, const TRect& rect = {1000, 2000, 4000, 3500})
    {
        auto frame = std::make_unique<TCFrame>();
        frame->m_type = TCFrame::kTable;
        frame->m_rect = rect;
        auto table = std::make_unique<CTable>();
        fw::MemFile file(std::move(bytes));
        fw::Archive ar(&file, fw::Archive::Load, 4096, &doc);
        table->Serialize(ar);
        frame->SetContent(std::move(table));
        return frame;
    }
    static std::vector<uint8_t> Write(CTable& table, CZelDoc& doc)
    {
        fw::MemFile file;
        {
            fw::Archive ar(&file, fw::Archive::Store, 4096, &doc);
            table.Serialize(ar);
            ar.Close();
        }
        return file.Bytes();
    }

    CZelDoc doc;
    std::vector<int> shown;
    ModelMessageHook previousHook;
};

TEST_F(TableStorage, APieceReadsToItsIdsClassesAndRecords)
{
    const std::vector<uint8_t> firstPiece = FirstPieceStream(doc), lastPiece = LastPieceStream(doc);
    doc.m_nextFrameId = 100;
    std::unique_ptr<TCFrame> frame = Read(firstPiece);
    CTable* table = TableOfFrame(frame.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_tableId, 7);
    EXPECT_EQ(table->m_headingRows, 2);
    EXPECT_EQ(table->m_flags, 0x0B); // kept whole, bits the model does not use included
    ASSERT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(table->IsValid(), 1);

    TCTableCell* first = table->GetFirstCell();
    ASSERT_NE(first->GetDiagonal(), nullptr);
    EXPECT_EQ(first->GetDiagonal()->m_flags, 0x3u);
    EXPECT_EQ(first->GetDiagonal()->m_rising.m_width, 30);
    EXPECT_EQ(first->GetDiagonal()->m_falling.m_kind, 3);
    EXPECT_EQ(first->Line(TCCellBorderSet::kTop), TCCellLine(0x0000FF, 0xFFFFFF, 2, 12, 2));
    EXPECT_EQ(first->Line(TCCellBorderSet::kRight), TCCellLine(0x00FF00, 0xFFFFFF, 7, 40, 2));
    EXPECT_EQ(first->Line(TCCellBorderSet::kBottom), TCCellLine(0xFF0000, 0x00FFFF, 1, 0, 2));

    TCTableCell* second = first->m_next;
    ASSERT_NE(second->GetFormula(), nullptr);
    EXPECT_EQ(second->GetFormula()->GetFormula(), kLongFormula);
    EXPECT_EQ(second->GetFormula()->GetFormat(), QStringLiteral("#,##0"));
    EXPECT_EQ(second->GetDiagonal(), nullptr);

    int n = 0;
    table->ForEachCell([&](TCTableCell* c) {
        ASSERT_NE(c->GetFrame(), nullptr);
        EXPECT_EQ(c->GetFrame()->m_type, TCFrame::kCellText);
        EXPECT_EQ(CellOfFrame(c->GetFrame()), c);
        EXPECT_EQ(c->GetRow()->GetTable(), table);
        EXPECT_EQ(c->m_height, 500);
        ++n;
    });
    EXPECT_EQ(n, 9);

    // The cut cell's first piece keeps its stored id, which becomes the split id of its pieces.
    TCTableCell* cut = table->GetLastRow()->GetCellAt(1);
    EXPECT_EQ(cut->GetPieceState(), TCTableCell::kFirstPiece);
    EXPECT_TRUE(cut->IsLocked());
    EXPECT_EQ(cut->GetFrame()->m_id, 50);
    EXPECT_EQ(cut->GetSplitId(), 50);
    EXPECT_EQ(table->GetLastRow()->GetCellAt(0)->GetSplitId(), 0);

    // The last piece: split id 50, a new id from the document's counter.
    std::unique_ptr<TCFrame> next = Read(lastPiece, {2000, 1000, 3000, 1400});
    TCTableCell* rest = TableOfFrame(next.get())->GetFirstCell();
    EXPECT_EQ(rest->GetPieceState(), TCTableCell::kLastPiece);
    EXPECT_EQ(rest->m_flags, 0x13);
    EXPECT_EQ(rest->GetSplitId(), 50);
    EXPECT_EQ(rest->GetFrame()->m_id, 101);
    EXPECT_TRUE(shown.empty());
}

TEST_F(TableStorage, WritingGivesTheElementsBackAndASecondSaveIsEqual)
{
    const std::vector<uint8_t> stored = FirstPieceStream(doc);
    std::unique_ptr<TCFrame> frame = Read(stored);
    const std::vector<uint8_t> firstSave = Write(*TableOfFrame(frame.get()), doc);
    // Only the cut cell's split id (the frame record's owner-frame id) was settled on reading.
    ASSERT_EQ(firstSave.size(), stored.size());
    std::vector<size_t> differing;
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i] != firstSave[i])
            differing.push_back(i);
    EXPECT_LE(differing.size(), 4u) << testing::PrintToString(differing);
    EXPECT_EQ(std::memcmp(firstSave.data(), stored.data(), 16 + 12 + 4 + 12), 0); // table and row elements

    CZelDoc other;
    other.m_nextFrameId = 100;
    std::unique_ptr<TCFrame> again = Read(firstSave);
    EXPECT_EQ(Write(*TableOfFrame(again.get()), other), firstSave);

    // An empty piece is the table element alone; a row without cells its row element alone.
    CTable empty;
    empty.m_tableId = 3;
    Bytes expected;
    Element(expected, 0x11011900, Bytes().U32(3).U32(0).U32(0).U32(0));
    EXPECT_EQ(Write(empty, doc), expected.b);
    empty.GetRows().AddTail(TCTableRow::CreateWithCells(&empty.GetRows(), 0).release());
    Element(expected, 0x11011904, Bytes().U32(0));
    expected.b[12 + 12] = 1;
    EXPECT_EQ(Write(empty, doc), expected.b);
    CTable back;
    fw::MemFile file(expected.b);
    fw::Archive ar(&file, fw::Archive::Load, 4096, &doc);
    back.Serialize(ar);
    ASSERT_EQ(back.GetRowCount(), 1);
    EXPECT_EQ(back.GetFirstCell(), nullptr);
}

TEST_F(TableStorage, DamagedStreamsEndTheReadWithTheirMessage)
{
    const std::vector<uint8_t> good = FirstPieceStream(doc);
    const size_t firstCell = 28 + 16;           // after the table and the first row element
    const size_t diagonal = firstCell + 12 + 96; // the first cell's diagonal element
    struct Case {
        const char* name;
        size_t cut;       // the stream ends here (0: not cut)
        size_t patchAt;   // a 32-bit value written here (0: none)
        uint32_t patch;
        int message;
    } cases[] = {
        {"table element cut", 10, 0, 0, 20166},
        {"table element of a wrong size", 0, 4, 12, 20166},
        {"row element cut", 30, 0, 0, 20164},
        {"more rows than the stream holds", 0, 12 + 12, 0x7FFFFFFF, 20164},
        {"more cells than the stream holds", 0, 28 + 12, 0x7FFFFFFF, 20164},
        {"cell element cut", firstCell + 50, 0, 0, 20164},
        {"cell element with another tag", 0, firstCell, 0x11011999, 20164},
        {"diagonal element cut", diagonal + 20, 0, 0, 20164},
        {"cell frame record cut", diagonal + 12 + 44 + 30, 0, 0, 20164},
        {"stream ends after the first row", Find(good, 0x11011904, 2), 0, 0, 20164},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        if (c.cut)
            bytes.resize(c.cut);
        if (c.patchAt)
            for (int i = 0; i < 4; ++i)
                bytes[c.patchAt + size_t(i)] = uint8_t(c.patch >> (8 * i));
        shown.clear();
        EXPECT_THROW(Read(bytes), fw::UserException);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), c.message);
    }
}

TEST_F(TableStorage, ATableFrameReadsThroughTheFrameReaderAndIsNormalised)
{
    // The frame reader makes the type-15 content through the installed factory and binds it; a
    // frame that does not sit on its cells is moved onto them.
    std::unique_ptr<TCFrame> made = tabletest::MakeTableFrame(doc, nullptr, 2, 2, 1000, 2000, 1000, 500);
    made->m_rect = {900, 1900, 2900, 2900};
    fw::MemFile file;
    {
        fw::Archive ar(&file, fw::Archive::Store, 4096, &doc);
        made->StoreRecord(ar);
        ar.Close();
    }
    fw::MemFile in(file.Bytes());
    fw::Archive ar(&in, fw::Archive::Load, 4096, &doc);
    TCFrame read;
    read.Serialize(ar);
    CTable* table = TableOfFrame(&read);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetFrame(), &read);
    EXPECT_EQ(table->GetRowCount(), 2);
    EXPECT_EQ(read.m_rect.left, 1000);
    EXPECT_EQ(read.m_rect.top, 2000);
    EXPECT_TRUE(shown.empty());
}

// ---- structure -------------------------------------------------------------------------

TEST(TableStructure, AbsorbingAPieceSettlesThePieceStateMovesTheTextAndGrowsTheFrame)
{
    CZelDoc doc;
    struct Case {
        int mine, theirs, result, state;
    } cases[] = {
        {1, 3, 1, 0}, // first + last: whole again
        {1, 2, 1, 1}, // first + middle: still first
        {2, 3, 1, 3}, // middle + last: last
        {2, 2, 1, 2},
        {0, 3, 0, 0}, // a whole cell absorbs nothing
        {1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mine << "+" << c.theirs);
        TCTableCell a, b;
        a.SetPieceState(c.mine);
        b.SetPieceState(c.theirs);
        a.SetFrame(tabletest::MakeCellFrame(doc, nullptr, {0, 0, 100, 300}, QStringLiteral("a")));
        b.SetFrame(tabletest::MakeCellFrame(doc, nullptr, {0, 0, 100, 200}, QStringLiteral("b")));
        EXPECT_EQ(a.AbsorbPiece(&b), c.result);
        EXPECT_EQ(a.GetPieceState(), c.state);
        if (c.result) {
            EXPECT_EQ(a.GetFrame()->m_rect.bottom, 500);
            EXPECT_EQ(a.GetFrame()->GetLineList()->GetCount(), 2);
            EXPECT_EQ(b.GetFrame()->GetLineList()->GetCount(), 0);
        }
    }
    TCTableCell self;
    self.SetPieceState(1);
    EXPECT_EQ(self.AbsorbPiece(&self), 0);
}

TEST(TableStructure, RowAndCellWalksStayInTheirPieceAndStopAtTheEnds)
{
    CZelDoc doc;
    CTable empty;
    EXPECT_EQ(empty.GetFirstCell(), nullptr);
    EXPECT_EQ(empty.GetLastCell(), nullptr);
    EXPECT_EQ(empty.GetLastRow(), nullptr);
    EXPECT_EQ(empty.GetRowCount(), 0);
    EXPECT_EQ(empty.IsValid(), 0);

    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 2, 3, 0, 0, 100, 100);
    CTable* t = TableOfFrame(frame.get());
    TCTableRow* first = t->GetFirstRow();
    TCTableRow* last = t->GetLastRow();
    EXPECT_EQ(first->GetNextRow(), last);
    EXPECT_EQ(last->GetNextRow(), nullptr);
    EXPECT_EQ(first->GetPrevRow(), nullptr);
    // Without another piece the chain walks end with the piece.
    EXPECT_EQ(last->GetNextRowInChain(), nullptr);
    EXPECT_EQ(first->GetPrevRowInChain(), nullptr);
    EXPECT_EQ(first->GetNextCell(first->GetLastCell(), 1), last->GetFirstCell());
    EXPECT_EQ(last->GetNextCell(last->GetLastCell(), 1), nullptr);
    EXPECT_EQ(last->GetPrevCell(last->GetFirstCell(), 1), first->GetLastCell());
    EXPECT_EQ(first->GetCellIndex(first->GetLastCell()), 2);
    EXPECT_EQ(first->GetCellAt(3), nullptr);

    // Moving cells keeps their order; a row without cells is not valid.
    TCTableCell* anchor = last->GetCellAt(1);
    TCFrame* moved0 = first->GetCellAt(0)->GetFrame();
    TCFrame* moved2 = first->GetCellAt(2)->GetFrame();
    anchor->MoveRowCellsBefore(first);
    EXPECT_EQ(first->GetCellCount(), 0);
    EXPECT_EQ(first->IsValid(), 0);
    ASSERT_EQ(last->GetCellCount(), 6);
    EXPECT_EQ(last->GetCellAt(1)->GetFrame(), moved0);
    EXPECT_EQ(last->GetCellAt(3)->GetFrame(), moved2);
    EXPECT_EQ(last->GetCellAt(4), anchor);
    for (TCTableCell* c = last->GetFirstCell(); c; c = c->m_next)
        EXPECT_EQ(c->GetRow(), last);
}

// ---- slots -------------------------------------------------------------------------------

// Collects the cell frames a document walk meets, in order.
class CellCollector : public TCDocWalker {
public:
    void OnCellBegin(void* cell) override
    {
        if (TCFrame* f = WalkerTableHooks().cellFrame(cell))
            frames.push_back(f);
    }
    std::vector<TCFrame*> frames;
};

TEST(TableSlots, ADocumentWalkMeetsEveryCellInOrderAndTheNavigationSlotsAnswer)
{
    InstallDocumentServices();
    CZelDoc doc;
    doc.GetBodyPages()->DeleteAllPages();
    TCPageArray* pages = doc.GetBodyPages();
    pages->InsertPage(0, std::make_unique<TCPage>(pages));
    TCPage* page = pages->GetAt(0);
    std::unique_ptr<TCFrame> owned = tabletest::MakeTableFrame(doc, page, 2, 2, 1000, 1000, 1000, 400);
    TCFrame* tableFrame = owned.release();
    page->GetBodyFrames().AddFrame(tableFrame, TCFrame::kNoZOrder);
    CTable* table = TableOfFrame(tableFrame);

    std::vector<TCFrame*> expected;
    table->ForEachCell([&](TCTableCell* c) { expected.push_back(c->GetFrame()); });
    CellCollector walker;
    ASSERT_EQ(walker.Init(&doc, 1, TCDocWalker::kBodyLists | TCDocWalker::kTableCells), 1);
    walker.Run();
    EXPECT_EQ(walker.frames, expected);

    TCTableNavHooks& nav = TableNavHooks();
    EXPECT_EQ(nav.firstCellFrame(tableFrame), expected.front());
    EXPECT_EQ(nav.lastCellFrame(tableFrame), expected.back());
    EXPECT_EQ(nav.nextCellFrame(expected[1]), expected[2]); // across the row end
    EXPECT_EQ(nav.prevCellFrame(expected[2]), expected[1]);
    EXPECT_EQ(nav.nextCellFrame(expected[3]), nullptr);
    EXPECT_EQ(nav.tableFrameOfCell(expected[3]), tableFrame);
    EXPECT_EQ(FlowServices().tableFrameOfCell(expected[0]), tableFrame);

    TRect extent;
    ASSERT_TRUE(FrameGeomServices().tableCellExtent(*tableFrame, extent));
    EXPECT_EQ(extent.left, 1000 - 3); // half of the 6-twip default line on the outside
    EXPECT_EQ(extent.bottom, 1800 + 3);

    // Tab in a cell asks for the cell's last line and whether the cell may change.
    TCRangeCommandServices& range = RangeCommandServices();
    ASSERT_TRUE(range.getLastTextLine && range.isCellEditable);
    EXPECT_EQ(range.getLastTextLine(*expected[2]), expected[2]->GetLastLine());
    EXPECT_EQ(range.getLastTextLine(*tableFrame), nullptr); // not a cell
    EXPECT_TRUE(range.isCellEditable(*expected[2]));
    CellOfFrame(expected[2])->m_flags |= TCTableCell::kLocked;
    EXPECT_FALSE(range.isCellEditable(*expected[2]));
    EXPECT_TRUE(range.isCellEditable(*expected[1]));
    table->m_flags |= CTable::kLocked;
    EXPECT_FALSE(range.isCellEditable(*expected[1]));
    EXPECT_FALSE(range.isCellEditable(*tableFrame));
}

// ---- chart link ----------------------------------------------------------------------------

TEST(TableChartLink, TheBlockMovesBeforeGrowsInsideAndStaysAfterInsertedOrDeletedLines)
{
    TCFrame chart;
    struct Step {
        uint8_t insertion;
        int32_t index, count;
        int restoring;
        int32_t first, last, label, savedLast, savedLabel;
    };
    struct Case {
        const char* name;
        int32_t first, last, label;
        std::vector<Step> steps;
    } cases[] = {
        {"insert before, then delete them", 2, 5, -1,
         {{1, 1, 2, 0, 4, 7, -1, -1, -1}, {0, 1, -2, 0, 2, 5, -1, -1, -1}}},
        {"insert before a labelled block", 2, 5, 2, {{1, 0, 1, 0, 3, 6, 3, -1, -1}}},
        {"insert inside, then undo it", 2, 5, -1, {{1, 3, 2, 0, 2, 7, -1, -1, -1}, {1, 3, -2, 0, 2, 5, -1, -1, -1}}},
        {"insert after, then undo it", 2, 5, -1, {{1, 6, 2, 0, 2, 5, -1, -1, -1}, {1, 6, -2, 0, 2, 5, -1, -1, -1}}},
        {"delete into a labelled block, undo", 2, 5, 2,
         {{0, 1, -3, 0, 1, 2, -1, -1, 2}, {0, 1, 3, 1, 2, 5, 2, -1, -1}}},
        {"two deletions inside, undone one by one", 2, 8, -1,
         {{0, 4, -1, 0, 2, 7, -1, 8, -1},
          {0, 5, -1, 0, 2, 6, -1, 8, -1},
          {0, 5, 1, 1, 2, 7, -1, 8, -1},
          {0, 4, 1, 1, 2, 8, -1, -1, -1}}},
        {"delete before the block, undo", 4, 6, -1, {{0, 1, -2, 0, 2, 4, -1, -1, -1}, {0, 1, 2, 1, 4, 6, -1, -1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTable t;
        t.LinkChart(&chart, c.first, c.last, 0, 3);
        t.SetChartOrigin(-1, c.label);
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            t.AdjustLinkedChartRange(s.insertion, 1, s.index, s.count, s.restoring);
            EXPECT_EQ(t.m_chartFirstRow, s.first);
            EXPECT_EQ(t.m_chartLastRow, s.last);
            EXPECT_EQ(t.m_chartLabelRow, s.label);
            EXPECT_EQ(t.m_savedChartLastRow, s.savedLast);
            EXPECT_EQ(t.m_savedChartLabelRow, s.savedLabel);
            // The columns stay.
            EXPECT_EQ(t.m_chartFirstColumn, 0);
            EXPECT_EQ(t.m_chartLastColumn, 3);
        }
    }
}

TEST(TableChartLink, DeletingTheWholeBlockSkipsOnePushAndItsUndoLeavesTheBlock)
{
    CZelDoc doc;
    TCFrame chart;
    CTable t;
    t.m_tableId = 4;
    t.LinkChart(&chart, 2, 4, 1, 2);
    t.AdjustLinkedChartRange(0, 0, 0, -5, 0); // columns 0-4 go
    EXPECT_EQ(t.m_chartPushArmed, 0);
    EXPECT_EQ(t.m_chartRangeRemoved, 1);
    t.PushToLinkedChart();
    EXPECT_EQ(t.m_chartPushArmed, 1);
    t.AdjustLinkedChartRange(0, 0, 0, 5, 1); // undone
    EXPECT_EQ(t.m_chartRangeRemoved, 0);
    EXPECT_EQ(t.m_chartFirstColumn, 1);
    EXPECT_EQ(t.m_chartLastColumn, 2);
    // Without a chart nothing moves.
    CTable unlinked;
    unlinked.m_chartFirstRow = 1;
    unlinked.AdjustLinkedChartRange(1, 1, 0, 3, 0);
    EXPECT_EQ(unlinked.m_chartFirstRow, 1);
}

} // namespace

// ---- queries -------------------------------------------------------------------------------

namespace {

TEST(TableQueries, CellTextIsOneLineOfOneParagraph)
{
    CZelDoc doc;
    struct Case {
        const char* name;
        std::vector<QString> lines; // each a line of the cell; "\n" ends a paragraph
        int result;
        QString text;
    } cases[] = {
        {"a number", {QStringLiteral("12\n")}, 1, QStringLiteral("12")},
        {"Korean", {QStringLiteral("\uD569\uACC4\n")}, 1, QStringLiteral("\uD569\uACC4")},
        {"a tab ends it", {QStringLiteral("a\tb\n")}, 1, QStringLiteral("a")},
        {"one paragraph over two lines", {QStringLiteral("ab"), QStringLiteral("cd\n")}, 1, QStringLiteral("abcd")},
        {"two paragraphs", {QStringLiteral("a\n"), QStringLiteral("b\n")}, 0, QString()},
        {"300 characters", {QString(300, QLatin1Char('x')) + QLatin1Char('\n')}, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCTableCell cell;
        auto frame = std::make_unique<TCFrame>();
        frame->m_type = TCFrame::kCellText;
        frame->EnsureLineList();
        for (const QString& l : c.lines) {
            auto* line = new TCLine;
            line->EnsureNodes()->InsertText(l, 0, 0);
            frame->GetLineList()->AddTail(line);
        }
        cell.SetFrame(std::move(frame));
        QString text;
        EXPECT_EQ(cell.GetText(text, &doc), c.result);
        EXPECT_EQ(text, c.text);
    }
}

TEST(TableQueries, NumbersAreReadTheSameUnderEveryLocale)
{
    struct Case {
        const char* text;
        bool dateMode;
        int result;
        double value;
    } cases[] = {
        {"1,234.5", false, 1, 1234.5},
        {"(12)", false, 1, -12},
        {"5%", false, 1, 0.05},
        {"\u20AC5", false, 1, 5},
        {"$1,000,000", false, 1, 1000000},
        {"0.0", false, 1, 0},
        {"-3.25\n", false, 1, -3.25},
        {"12,34", false, 2, 0},
        {"12,", false, 2, 0},
        {"+5", false, 2, 0},
        {"00", false, 2, 0},
        {"1.2.3", false, 2, 0},
        {"3.", false, 1, 3},
        {"-", false, 2, 0},
        {"2024\uB144 3\uC6D4 5\uC77C", true, 1, 202435},
        {"2024\uB144 3\uC6D4 5\uC77C", false, 2, 0},
    };
    const char* previous = setlocale(LC_ALL, nullptr);
    const std::string restore = previous ? previous : "C";
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (!setlocale(LC_ALL, locale)) {
            ADD_FAILURE() << locale << " is not generated (scripts/deps)";
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << locale << ": " << c.text);
            double value = -99;
            EXPECT_EQ(ParseCellNumber(QString::fromUtf8(c.text), c.dateMode, value), c.result);
            if (c.result == 1) {
                EXPECT_DOUBLE_EQ(value, c.value);
            }
        }
    }
    setlocale(LC_ALL, restore.c_str());
}

TEST(TableQueries, CellValuesOfEmptyLoneZeroAndTextCells)
{
    CZelDoc doc;
    struct Case {
        QString text;
        int result;
        double value;
    } cases[] = {{QString(), 0, 0}, {QStringLiteral("0"), 1, 0}, {QStringLiteral("1,234.5"), 1, 1234.5},
                 {QStringLiteral("\uD569\uACC4"), 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TCTableCell cell;
        cell.SetFrame(tabletest::MakeCellFrame(doc, nullptr, {0, 0, 1000, 500}, c.text));
        double value = -1;
        EXPECT_EQ(cell.GetNumericValue(&doc, value, 0), c.result);
        if (c.result == 1) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(TableQueries, HitTestReachesThirtyTwipsOutsideTheOuterEdges)
{
    CZelDoc doc;
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 2, 2, 1000, 1000, 1000, 500);
    CTable* t = TableOfFrame(frame.get());
    TPoint pos{-1, -1};
    EXPECT_EQ(t->HitTestCell(1000 - 20, 1200, &pos), t->GetFirstCell());
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
    EXPECT_EQ(t->HitTestCell(1000 - 40, 1200, nullptr), nullptr);
    EXPECT_EQ(t->HitTestCell(2500, 1700, &pos), t->GetLastCell());
    EXPECT_EQ(pos.x, 1);
    EXPECT_EQ(pos.y, 1);
    EXPECT_EQ(t->HitTestCell(3000 + 20, 2000 + 20, nullptr), t->GetLastCell());
}

// Lines of 200 twips laid out in a cell frame from its top (a line's position is its baseline).
void LayOut(TCFrame* frame, int lines)
{
    frame->GetLineList()->DeleteAll();
    for (int i = 0; i < lines; ++i) {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(i + 1 == lines ? QStringLiteral("x\n") : QStringLiteral("x"), 0, 0);
        line->SetY(frame->m_insets.top + 160 + 200 * i);
        line->SetAscent(160);
        line->SetDescent(40);
        frame->GetLineList()->AddTail(line);
    }
}

TEST(TableQueries, PageBreakFallsAtTheLowestFittingLineEndOrAboveAFixedCell)
{
    CZelDoc doc;
    // Row 0: 1000-1500; row 1: 1500-3000, its cells holding 6 lines of 200 twips.
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 2, 2, 1000, 1000, 1000, 500);
    CTable* t = TableOfFrame(frame.get());
    for (TCTableCell* c = t->GetLastRow()->GetFirstCell(); c; c = c->m_next) {
        c->GetFrame()->m_rect.bottom = 3000;
        c->GetFrame()->m_insets = {0, 0, 0, 0};
        LayOut(c->GetFrame(), 6);
    }
    frame->m_rect.bottom = 3000;
    TCLine* probe = t->GetLastCell()->GetFrame()->GetFirstLine();
    const int32_t extra = GetLineSpacingExtra(&doc, probe, true);

    // A page end inside the second row: the lowest line end above it.
    int32_t y = 2250;
    t->FindPageBreakY(&doc, y, 0, 0);
    int32_t expected = 1500;
    for (int i = 1; i <= 6; ++i)
        if (1500 + 200 * i + extra <= 2250)
            expected = 1500 + 200 * i + extra;
    EXPECT_EQ(y, expected);
    EXPECT_GT(y, 1500);
    EXPECT_LE(y, 2250);

    // A cell whose height value reaches below the page end may not be cut: the break moves up to
    // the row edge above it.
    t->GetLastCell()->m_height = 1400;
    y = 2250;
    t->FindPageBreakY(&doc, y, 0, 0);
    EXPECT_EQ(y, 1500);

    // No line fits above the page end: the break goes to the row edge, never to a cell's top.
    t->GetLastCell()->m_height = 0;
    y = 1600;
    t->FindPageBreakY(&doc, y, 0, 0);
    EXPECT_EQ(y, 1500);

    // With the height value only a minimum over the pieces (bit 4), this piece keeps its whole
    // height value, measured from its top, when the page end allows it.
    LayOut(t->GetLastRow()->GetFirstCell()->GetFrame(), 0);
    LayOut(t->GetLastCell()->GetFrame(), 1);
    t->GetLastCell()->m_flags |= TCTableCell::kHeightMode;
    t->GetLastCell()->m_height = 700;
    y = 2900;
    t->FindPageBreakY(&doc, y, 0, 0);
    EXPECT_EQ(y, 1500 + 700);
    y = 2000;
    t->FindPageBreakY(&doc, y, 0, 0);
    EXPECT_EQ(y, 2000); // never past the page end

    // A page end below the table with the table limit changes nothing.
    y = 3500;
    t->FindPageBreakY(&doc, y, 0, 1);
    EXPECT_EQ(y, 3500);
}

} // namespace

namespace {

// Table frames anchored in one body line: the pieces of a chain are the neighbours met over anchor
// nodes only (an anchor whose frame is gone included); a text node between them, another table id
// or a floating frame breaks the chain.
TEST(TablePieces, NeighboursAreFoundOverAnchorsOnlyAndAFloatingTableStandsAlone)
{
    InstallDocumentServices();
    CZelDoc doc;
    doc.GetBodyPages()->DeleteAllPages();
    TCPageArray* pages = doc.GetBodyPages();
    pages->InsertPage(0, std::make_unique<TCPage>(pages));
    TCPage* page = pages->GetAt(0);
    page->CreateBodyFrames();
    TCFrame* body = page->GetFirstFrame();
    body->EnsureLineList();
    auto* line = new TCLine;
    TCCharNodeArray* nodes = line->EnsureNodes();
    line->SetLineFlag(1, 1); // holds anchored objects
    body->GetLineList()->AddTail(line);

    std::vector<CTable*> pieces;
    auto anchorTable = [&](int32_t tableId, bool floating) {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, page, 1, 2, 1000, 1000, 1000, 400);
        frame->m_flags |= floating ? 0 : 0x100;
        TableOfFrame(frame.get())->m_tableId = tableId;
        TCCharNode anchor;
        anchor.kind = 3;
        anchor.value = uint32_t(frame->m_id);
        nodes->Add(anchor);
        // The layout caches where each frame is anchored.
        frame->m_anchorLine = line;
        frame->m_anchorIndex = uint16_t(line->GetCharCount() - 1);
        pieces.push_back(TableOfFrame(frame.get()));
        doc.GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
    };
    auto text = [&] {
        TCCharNode x;
        x.value = 'x';
        nodes->Add(x);
    };
    anchorTable(5, false); // 0
    TCCharNode stray; // the anchor of a frame that is gone: passed over
    stray.kind = 3;
    stray.value = 9999;
    nodes->Add(stray);
    anchorTable(5, false); // 1
    anchorTable(5, false); // 2
    text();
    anchorTable(5, false); // 3: the text breaks the chain
    anchorTable(6, false); // 4: another table
    anchorTable(6, true);  // 5: floating

    EXPECT_EQ(GetNextTablePiece(&doc, pieces[0]), pieces[1]);
    EXPECT_EQ(GetNextTablePiece(&doc, pieces[1]), pieces[2]);
    EXPECT_EQ(GetPrevTablePiece(&doc, pieces[2]), pieces[1]);
    EXPECT_EQ(GetNextTablePiece(&doc, pieces[2]), nullptr);
    EXPECT_EQ(GetPrevTablePiece(&doc, pieces[3]), nullptr);
    EXPECT_EQ(GetNextTablePiece(&doc, pieces[3]), nullptr);
    EXPECT_EQ(GetFirstTablePiece(&doc, pieces[2]), pieces[0]);
    EXPECT_EQ(GetLastTablePiece(&doc, pieces[0]), pieces[2]);
    EXPECT_EQ(IsFloatingTable(pieces[5]), 1);
    EXPECT_EQ(GetPrevTablePiece(&doc, pieces[5]), nullptr);
    EXPECT_EQ(GetFirstTablePiece(&doc, pieces[5]), pieces[5]);
    // The chain's row walk crosses into the next piece.
    EXPECT_EQ(pieces[0]->GetLastRow()->GetNextRowInChain(), pieces[1]->GetFirstRow());
    EXPECT_EQ(pieces[1]->GetFirstRow()->GetPrevRowInChain(), pieces[0]->GetLastRow());
}

} // namespace

namespace {

// Geometry repairs after reading: rows back in order, cells without width gone, a cell a twip
// short of its neighbour's edge closed against it, and the frame onto its cells (left only when
// heading rows are repeated above).
TEST(TableRepairs, NormalizingPutsRowsInOrderDropsEmptyCellsAndClosesGaps)
{
    CZelDoc doc;
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 3, 2, 1000, 1000, 1000, 500);
    CTable* t = TableOfFrame(frame.get());
    TCTableRow* first = t->GetFirstRow();
    TCTableRow* second = first->GetNextRow();
    // Rows 0 and 1 swapped in the list.
    t->GetRows().RemoveRow(first);
    t->GetRows().InsertAfter(second, first);
    // A cell of no width in the last row.
    TCTableRow* last = t->GetLastRow();
    TCTableCell* empty = new TCTableCell(last);
    empty->SetFrame(tabletest::MakeCellFrame(doc, nullptr, {3000, 2000, 3000, 2500}, QStringLiteral("z")));
    last->AddCell(empty);
    // The last row's first cell ends a twip left of its neighbour.
    last->GetFirstCell()->GetFrame()->m_rect.right = 1999;
    frame->m_rect = {900, 950, 3000, 2500};

    t->NormalizeGeometry();
    EXPECT_EQ(t->GetFirstRow(), first);
    EXPECT_EQ(t->GetFirstRow()->GetNextRow(), second);
    EXPECT_EQ(last->GetCellCount(), 2);
    EXPECT_EQ(last->GetFirstCell()->GetRight(), 2000);
    EXPECT_EQ(frame->m_rect.left, 1000);
    EXPECT_EQ(frame->m_rect.right, 3100);
    frame->m_rect = {900, 950, 3100, 2500};
    t->NormalizeGeometry();
    EXPECT_EQ(frame->m_rect.top, 1000);

    // With heading rows the frame keeps its top.
    t->m_headingRows = 1;
    frame->m_rect = {900, 700, 3000, 2500};
    t->NormalizeGeometry();
    EXPECT_EQ(frame->m_rect.left, 1000);
    EXPECT_EQ(frame->m_rect.top, 700);
}

} // namespace
