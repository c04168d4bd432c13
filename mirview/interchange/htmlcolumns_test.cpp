// Column edges of imported tables from their cells' width rules and content widths.
#include <gtest/gtest.h>

#include "interchange/htmlcolumns.h"

namespace {

using S = HtmlColumnSpan;

TEST(HtmlColumns, WidthRulesAndContentGiveTheEdges)
{
    struct Case {
        const char* name;
        int columns;
        // The cases fill the spans by position: first, last, kind, value, minimum, maximum.
        // Reordering the fields of HtmlColumnSpan would silently change their meaning.
        std::vector<HtmlColumnSpan> spans;
        int tableWidth;
        int tableKind;
        // Edges are running sums, not widths. In the mixed case the widths are 2000, half of 10000
        // and the remaining 3000, hence 2000, 7000 and 10000. In the capped case the automatic
        // column keeps its minimum of 500, so the percentage column ends at 9638 - 500 = 9138.
        std::vector<int> edges;
    } cases[] = {
        {"automatic table keeps the content widths", 3,
         {{0, 0, S::kAuto, 0, 500, 1000}, {1, 1, S::kAuto, 0, 500, 2000}, {2, 2, S::kAuto, 0, 500, 3000}}, 9000,
         S::kAuto, {1000, 3000, 6000}},
        {"fixed table stretches them in proportion", 3,
         {{0, 0, S::kAuto, 0, 500, 1000}, {1, 1, S::kAuto, 0, 500, 2000}, {2, 2, S::kAuto, 0, 500, 3000}}, 12000,
         S::kFixed, {2000, 6000, 12000}},
        {"a column only a spanning cell covers is 60 wide", 2,
         {{0, 0, S::kAuto, 0, 1000, 1000}, {0, 1, S::kAuto, 0, 1000, 1000}}, 9000, S::kAuto, {1000, 1060}},
        {"a spanning cell wider than its columns widens them", 2,
         {{0, 0, S::kAuto, 0, 400, 400}, {1, 1, S::kAuto, 0, 400, 400}, {0, 1, S::kAuto, 0, 2000, 2000}}, 9000,
         S::kAuto, {1000, 2000}},
        {"length, percentage and automatic in a fixed table", 3,
         {{0, 0, S::kFixed, 2000, 100, 100}, {1, 1, S::kPercent, 50, 100, 100}, {2, 2, S::kAuto, 0, 100, 1000}},
         10000, S::kFixed, {2000, 7000, 10000}},
        {"lengths only: an automatic table is their sum", 2,
         {{0, 0, S::kFixed, 1500, 100, 100}, {1, 1, S::kFixed, 3000, 100, 100}}, 9000, S::kAuto, {1500, 4500}},
        {"a percentage table is capped at an A4 text width", 2,
         {{0, 0, S::kPercent, 100, 100, 100}, {1, 1, S::kAuto, 0, 500, 20000}}, 12000, S::kPercent,
         {kHtmlMaxAutoTableWidth - 500, kHtmlMaxAutoTableWidth}},
        {"minimums win over the table's width", 2,
         {{0, 0, S::kAuto, 0, 6000, 6000}, {1, 1, S::kAuto, 0, 6000, 6000}}, 9000, S::kFixed, {6000, 12000}},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the name is needed to tell which case
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SolveColumnEdges(c.columns, c.spans, c.tableWidth, c.tableKind), c.edges);
    }
    // A table without columns has no edges, whatever its width.
    EXPECT_TRUE(SolveColumnEdges(0, {}, 9000, S::kAuto).empty());
}

} // namespace
