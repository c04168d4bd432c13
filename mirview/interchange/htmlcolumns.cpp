/*
 * Turns the width rules and content widths of table cells into the right edges of the columns.
 * Cells of one column are merged into a record per column first, and spanning cells then widen
 * those records, so they are measured against finished values. After that the table width is
 * settled and divided among percentage, fixed and automatic columns. The last step adds the widths
 * up to edges.
 */
#include "interchange/htmlcolumns.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Column {
    int kind = HtmlColumnSpan::kAuto;
    int value = 0;
    int minWidth = 0;
    int maxWidth = 0;
    int width = 0;
};

// Rounds to the nearest whole number for a positive divisor, halves away from zero: 5 * 1 / 2
// gives 3. A zero divisor gives 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return 0;
    const int64_t p = a * b;
    return (p >= 0 ? p + c / 2 : p - c / 2) / c;
}

// Automatic columns share w: up to their content widths by the room between minimum and
// maximum, beyond them in proportion to the maximums.
void DistributeAuto(std::vector<Column*>& cols, int64_t w)
{
    // s is the sum of the minimums and x that of the maximums. With minimums 500 and 500, maximums
    // 1000 and 2000 and w = 2000, the 1000 above the minimums is shared 500 to 1500, which gives
    // 750 and 1250.
    int64_t s = 0, x = 0;
    for (Column* c : cols)
        s += c->minWidth, x += c->maxWidth;
    for (Column* c : cols) {
        if (w < x)
            c->width = int(c->minWidth + (x > s ? MulDiv(w - s, c->maxWidth - c->minWidth, x - s)
                                                : MulDiv(w - s, c->maxWidth, std::max<int64_t>(x, 1))));
        else
            c->width = int(c->maxWidth + MulDiv(c->maxWidth, w - x, std::max<int64_t>(x, 1)));
        c->width = std::max(c->width, c->minWidth);
    }
}

// Columns of given widths share n in proportion to their widths, none below its minimum.
void DistributeScaled(std::vector<Column*>& cols, int64_t n, const std::vector<int64_t>& wanted)
{
    // A column that falls below its minimum is locked there and the others are shared out again.
    // Every further pass needs a newly locked column and none is unlocked, so the loop ends. With
    // n = 1000, wanted widths 100 and 900 and a minimum of 300 for the first, the second pass
    // gives 300 and 700.
    std::vector<bool> locked(cols.size(), false);
    for (bool again = true; again;) {
        again = false;
        int64_t lockedSum = 0, freeSum = 0;
        for (size_t i = 0; i < cols.size(); ++i)
            (locked[i] ? lockedSum : freeSum) += locked[i] ? cols[i]->minWidth : wanted[i];
        for (size_t i = 0; i < cols.size(); ++i) {
            if (locked[i]) {
                cols[i]->width = cols[i]->minWidth;
                continue;
            }
            cols[i]->width = int(MulDiv(n - lockedSum, wanted[i], std::max<int64_t>(freeSum, 1)));
            if (cols[i]->width < cols[i]->minWidth) {
                locked[i] = true;
                again = true;
            }
        }
    }
}

} // namespace

std::vector<int> SolveColumnEdges(int columns, const std::vector<HtmlColumnSpan>& spans, int tableWidth, int tableKind)
{
    std::vector<int> edges;
    if (columns <= 0)
        return edges;
    std::vector<Column> cols(static_cast<size_t>(columns));
    // Single-column rules first: a percentage beats a length, a length beats automatic.
    for (const HtmlColumnSpan& s : spans) {
        if (s.first != s.last || s.first < 0 || s.first >= columns)
            continue;
        Column& c = cols[size_t(s.first)];
        // The comparison relies on the order of the Kind values, automatic lowest and percentage
        // highest. Between rules of one kind the larger value wins.
        if (s.kind > c.kind) {
            c.kind = s.kind;
            c.value = s.value;
        } else if (s.kind == c.kind) {
            c.value = std::max(c.value, s.value);
        }
        // Content widths count whichever rule wins, so a cell with a losing rule can still widen
        // the column.
        c.minWidth = std::max(c.minWidth, s.minWidth);
        c.maxWidth = std::max(c.maxWidth, s.maxWidth);
    }
    for (Column& c : cols) {
        if (c.minWidth <= 0)
            c.minWidth = kHtmlMinColumnWidth;
        // A maximum not below the minimum keeps the differences in DistributeAuto from going
        // negative.
        c.maxWidth = std::max(c.maxWidth, c.minWidth);
    }
    // A spanning cell that needs more than its columns give widens them evenly.
    for (const HtmlColumnSpan& s : spans) {
        if (s.first == s.last || s.first < 0 || s.last >= columns || s.first > s.last)
            continue;
        const int n = s.last - s.first + 1;
        // Both sums are taken before any column changes, so all columns share the same excess. Two
        // columns of 400 under a cell of 2001 lack 1201: the first gains 600, the last 600 plus
        // the remainder of 1.
        int minSum = 0, maxSum = 0;
        for (int i = s.first; i <= s.last; ++i)
            minSum += cols[size_t(i)].minWidth, maxSum += cols[size_t(i)].maxWidth;
        for (int i = s.first; i <= s.last; ++i) {
            Column& c = cols[size_t(i)];
            if (s.minWidth > minSum)
                c.minWidth += (s.minWidth - minSum) / n + (i == s.last ? (s.minWidth - minSum) % n : 0);
            if (s.maxWidth > maxSum)
                c.maxWidth += (s.maxWidth - maxSum) / n + (i == s.last ? (s.maxWidth - maxSum) % n : 0);
            c.maxWidth = std::max(c.maxWidth, c.minWidth);
        }
    }

    // These lists point into cols, which must not be resized from here on.
    std::vector<Column*> autos, fixeds, percents;
    int64_t minSum = 0, autoMax = 0, fixedTotal = 0;
    for (Column& c : cols) {
        minSum += c.minWidth;
        if (c.kind == HtmlColumnSpan::kFixed)
            fixeds.push_back(&c), fixedTotal += std::max(c.value, c.minWidth);
        else if (c.kind == HtmlColumnSpan::kPercent)
            percents.push_back(&c);
        else
            autos.push_back(&c), autoMax += c.maxWidth;
    }
    int64_t t = std::max(tableWidth, 1);
    // Without percentages the table shrinks to its content, and with lengths alone it takes
    // exactly their sum. With a percentage it may grow past the given width up to the cap.
    if (tableKind != HtmlColumnSpan::kFixed) {
        if (percents.empty()) {
            const int64_t natural = fixedTotal + autoMax;
            t = autos.empty() ? fixedTotal : std::min(t, natural);
        } else {
            t = std::min<int64_t>(std::max<int64_t>(t, fixedTotal + autoMax), kHtmlMaxAutoTableWidth);
        }
    }
    // Minimums come last and so override both the given width and the cap.
    t = std::max(t, minSum);

    // Percentages of the table, their running sum kept within it.
    int64_t percentTotal = 0, running = 0;
    std::vector<int64_t> shares;
    for (Column* c : percents) {
        int64_t share = MulDiv(t, c->value, 100);
        // Two columns of 60 per cent in a width of 10000 get 6000 and 4000, since the second may
        // take only what is left.
        share = std::min(share, t - running);
        running += share;
        shares.push_back(std::max<int64_t>(share, c->minWidth));
        percentTotal += shares.back();
    }
    int64_t autoMin = 0;
    for (Column* c : autos)
        autoMin += c->minWidth;
    // The rest can be negative when lengths and percentages overfill the table; the test against
    // autoMin then leads to the shrinking branch.
    int64_t rest = t - percentTotal - fixedTotal;
    for (size_t i = 0; i < percents.size(); ++i)
        percents[i]->width = int(shares[i]);
    std::vector<int64_t> fixedWanted;
    for (Column* c : fixeds)
        fixedWanted.push_back(std::max(c->value, c->minWidth));
    if (!autos.empty()) {
        if (rest > autoMin) {
            DistributeAuto(autos, rest);
            for (size_t i = 0; i < fixeds.size(); ++i)
                fixeds[i]->width = int(fixedWanted[i]);
        } else {
            // No room for the automatic columns beyond their minimums: percentages and lengths
            // give way, none below its own minimum.
            for (Column* c : autos)
                c->width = c->minWidth;
            // Percentages shrink first, to what the lengths leave. For t = 5000, an automatic
            // minimum of 500, a share of 3000 and a length of 2000, the room is 4500, so the
            // percentage drops to 2500 and the length keeps 2000.
            const int64_t room = std::max<int64_t>(t - autoMin, 0);
            if (percentTotal + fixedTotal > room && !percents.empty())
                DistributeScaled(percents, std::max<int64_t>(room - fixedTotal, 0), shares);
            int64_t percentWidths = 0;
            for (Column* c : percents)
                percentWidths += c->width;
            DistributeScaled(fixeds, std::max<int64_t>(room - percentWidths, 0), fixedWanted);
        }
    } else if (!fixeds.empty()) {
        // Without automatic columns the lengths are stretched or shrunk to fill the table: two of
        // 1000 in a width of 6000 become 3000 each.
        DistributeScaled(fixeds, std::max<int64_t>(t - percentTotal, 0), fixedWanted);
    } else if (!percents.empty() && percentTotal != t) {
        // Percentages alone are scaled to fill the table, so 30 and 30 per cent of 10000 become
        // 5000 each.
        DistributeScaled(percents, t, shares);
    }

    // An edge that does not lie right of the one before is put 100 twips beyond it.
    int edge = 0;
    for (const Column& c : cols) {
        const int before = edge;
        edge += std::max(c.width, c.minWidth);
        if (edge <= before)
            edge = before + 100;
        edges.push_back(edge);
    }
    return edges;
}
