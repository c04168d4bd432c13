// Column widths of imported HTML tables: the width rules of the cells (automatic, a length, a
// percentage of the table) and their content widths solved into column edges for a table width
// that is automatic, fixed or a percentage. Pure arithmetic on twips. Single thread.
#pragma once

#include <vector>

struct HtmlColumnSpan {
    enum Kind : int { kAuto = 0, kFixed = 1, kPercent = 2 };
    int first = 0;
    int last = 0;
    int kind = kAuto;
    int value = 0;    // twips for kFixed, per cent for kPercent
    int minWidth = 0; // the narrowest the content fits in
    int maxWidth = 0; // the content's width without breaks
};

// The widest an automatic or percentage table with a percentage column grows to: an A4 width
// less 40 mm.
inline constexpr int kHtmlMaxAutoTableWidth = 9638;
// A column no cell measures on its own is at least this wide.
inline constexpr int kHtmlMinColumnWidth = 60;

// The right edge of every column from the table's left edge. tableKind is the table width's
// kind (HtmlColumnSpan::Kind); tableWidth the width it names (for automatic tables the width
// available). An edge that would not lie right of the one before is put 100 twips beyond it.
std::vector<int> SolveColumnEdges(int columns, const std::vector<HtmlColumnSpan>& spans, int tableWidth, int tableKind);
