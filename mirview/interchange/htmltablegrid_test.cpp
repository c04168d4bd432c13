// The cell grid of HTML tables: placement by spans, filler cells in holes, overlapping spans cut
// back and the span caps, each shown as the grid's slots.
#include <gtest/gtest.h>

#include "interchange/htmlelement.h"
#include "interchange/htmlimport.h"
#include "interchange/htmlinline.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmltablegrid.h"
#include "interchange/htmltreebuilder.h"

namespace {

// Searches depth first and tests an element before its children, so an outer table is found before
// one nested in it. Null when there is no table.
const CHtmlElement* FirstTable(const CHtmlElement* e)
{
    if (e->kind == HEK_TABLE)
        return e;
    for (int i = 0; i < e->GetChildCount(); ++i)
        if (const CHtmlElement* t = FirstTable(e->GetChild(i)))
            return t;
    return nullptr;
}

// Rows of slots, each the first text of its cell's element ('.' a filler), rows by '|'.
std::string Slots(const CHtmlTableGrid& grid)
{
    std::string s;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        if (r)
            s += '|';
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            const CHtmlCellLayout* cell = grid.GetCell(c, r);
            const CHtmlElement* e = cell ? cell->element : nullptr;
            const CHtmlElement* text = e && e->GetChildCount() ? e->GetChild(0) : nullptr;
            // A '?' marks a slot without a cell and '_' a cell whose first child is missing or not
            // text. Neither occurs in an expected string, so either one fails the comparison.
            s += !cell ? "?" : !e ? "." : text && text->kind == HEK_TEXT
                ? static_cast<const CHtmlTextElement*>(text)->text.trimmed().toStdString() : "_";
        }
    }
    return s;
}

TEST(HtmlTableGrid, CellsTakeTheirSlotsByTheirSpans)
{
    // The html goes inside a TABLE element, expected is what Slots returns for it, and fillers
    // counts the layouts without an element. In the last case f holds columns 1 and 2 of rows 1
    // and 2, so in row 2 h takes column 0 and i moves on from 1 to 3.
    struct Case {
        const char* name;
        const char* html;
        const char* expected;
        int fillers;
    } cases[] = {
        {"plain", "<tr><td>a<td>b<tr><td>c<td>d", "ab|cd", 0},
        {"row of text only adds no row", "<tr><td>a<td>b<tr>text<tr><td>c<td>d", "ab|cd", 0},
        {"row span puts the next row's cell beside it", "<tr><td rowspan=2>a<td>b<tr><td>c", "ab|ac", 0},
        {"short row gets one filler for its missing cells", "<tr><td>a<td>b<td>c<td>d<tr><td>e<td>f",
         "abcd|ef..", 1},
        {"column span", "<tr><td colspan=2>a<td>b<tr><td>c<td>d<td>e", "aab|cde", 0},
        {"row span past the last row ends there", "<tr><td rowspan=5>a<td>b<tr><td>c", "ab|ac", 0},
        {"overlap cuts the earlier span back", "<tr><td>a<td rowspan=3>b<tr><td colspan=2>c<tr><td>d",
         "ab|cc|d.", 1},
        {"2x2 span in a 4x4 block", "<tr><td>a<td>b<td>c<td>d<tr><td>e<td rowspan=2 colspan=2>f<td>g"
                                    "<tr><td>h<td>i<tr><td>j<td>k<td>l<td>m", "abcd|effg|hffi|jklm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Importer and grid are made anew for each case, so nothing carries over from one to the
        // next.
        CHtmlImport import;
        const CHtmlDocumentElement* root =
            import.ParseText(nullptr, QStringLiteral("<table>%1</table>").arg(QString::fromUtf8(c.html)));
        ASSERT_TRUE(root);
        const CHtmlElement* table = FirstTable(root);
        ASSERT_TRUE(table);
        CHtmlTableGrid grid;
        grid.Build(*table);
        EXPECT_EQ(Slots(grid), c.expected);
        int fillers = 0;
        for (const CHtmlCellLayout& cell : grid.Cells())
            fillers += cell.element == nullptr;
        // Fillers are counted per hole, not per slot: "abcd|ef.." shows two dots but expects one
        // filler. The string alone could not tell one wide filler from two narrow ones.
        EXPECT_EQ(fillers, c.fillers);
        // Every cell is a rectangle of slots that are all its own.
        for (const CHtmlCellLayout& cell : grid.Cells())
            for (int r = cell.firstRow; r <= cell.lastRow; ++r)
                for (int col = cell.firstColumn; col <= cell.lastColumn; ++col)
                    EXPECT_EQ(grid.GetCell(col, r), &cell);
    }
}

// The colspan of a is cut to 1000, so it takes columns 0 to 999 and b lands in column 1000, which
// makes 1001 columns. The rowspan of b is cut to 65534 and then to the two rows the table has.
TEST(HtmlTableGrid, HugeSpansAreCapped)
{
    CHtmlImport import;
    const CHtmlDocumentElement* root = import.ParseText(
        nullptr, QStringLiteral("<table><tr><td colspan=100000>a<td rowspan=100000>b<tr><td>c</table>"));
    ASSERT_TRUE(root);
    CHtmlTableGrid grid;
    grid.Build(*FirstTable(root));
    EXPECT_EQ(grid.GetColumnCount(), CHtmlTableGrid::kMaxColumnSpan + 1);
    EXPECT_EQ(grid.GetRowCount(), 2);
}

} // namespace
