// The run of pages a print job walks, its copies and its numbering, shared by the standard loop,
// the multi-page loops and direct printing. User-interface thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QString>

#include "docfile/zeldoc.h"
#include "framework/print/devmode.h"
#include "framework/strings.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "print/printjob.h"

namespace printrun {

constexpr uint16_t kOpenEnd = 0xFFFF;
constexpr int kStatusLine = 22098;

// The first page-number format of the document, null without one.
inline TCPageNumberFormat* FirstFormat(CZelDoc* doc)
{
    TCPagination* p = doc ? doc->GetPagination() : nullptr;
    return p && p->GetCount() > 0 ? p->GetFormat(0) : nullptr;
}

inline int FirstPageNumberOf(CZelDoc* doc)
{
    const TCPageNumberFormat* f = FirstFormat(doc);
    return f ? f->GetStartNumber() : 1;
}

inline TCPage* BodyPageAt(CZelDoc* doc, int physical)
{
    TCPageArray* a = doc ? doc->GetBodyPages() : nullptr;
    return a && physical >= 1 && physical <= a->GetSize() ? a->GetAt(physical - 1) : nullptr;
}



// The pages of a job in document numbers: start, exclusive end and step.
struct Run {
    int start = 1, end = 2, step = 1;
    int first = 1;  // the first page number N
    int last() const { return end == kOpenEnd ? end : end - step; }
    int Count() const { return end == kOpenEnd ? 0 : std::abs(end - start); }
};

inline Run MakeRun(TCPrintInfo& info, int firstNumber, bool reverse, bool shiftMinMax)
{
    int from = std::clamp<int>(info.fromPage, info.minPage, info.maxPage);
    int to = std::clamp<int>(info.toPage, info.minPage, info.maxPage);
    Run r;
    r.first = firstNumber;
    r.start = reverse ? to : from;
    int end = reverse ? from : to;
    r.step = end < r.start ? -1 : 1;
    r.end = end == kOpenEnd ? end : end + r.step;
    r.start += firstNumber - 1;
    if (r.end != kOpenEnd)
        r.end += firstNumber - 1;
    if (shiftMinMax) {
        info.minPage = uint16_t(r.start);
        info.maxPage = uint16_t(r.start > r.end ? r.end : r.end - 1);
    }
    return r;
}

// Sets and repeats from the device mode: a driver that collates itself gets one pass.
inline void CopiesFrom(const std::optional<fw::DevMode>& mode, int copies, int* sets, int* repeats)
{
    const uint32_t fields = mode ? mode->fields : 0;
    const int collate = mode ? mode->collate : 0;
    copies = std::max(1, copies);
    *sets = !(fields & fw::DM_COLLATE) && collate ? copies : 1;
    *repeats = collate || (fields & fw::DM_COPIES) ? 1 : copies;
}

// The status line: string 22098 with the page's position and the last page's.
inline QString StatusLine(int page, int last)
{
    QString text = fw::LoadResourceString(kStatusLine);
    for (int v : {page, last}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0)
            text.replace(at, 2, QString::number(v));
    }
    return text;
}

inline bool Skipped(int p, uint8_t oddEven) { return (oddEven == 1 && p % 2 == 0) || (oddEven == 2 && p % 2 != 0); }

// For the duration of a job the first page-number format may start at another number and cover
// every page; the scope puts the format back however the job ends.
class NumberingScope {
public:
    NumberingScope(CZelDoc* doc, TCPrintOptions opt) : m_format(printrun::FirstFormat(doc))
    {
        if (!opt.useFirstPageNumber() || !m_format)
            return;
        m_start = m_format->GetStartNumber();
        m_length = m_format->GetLength();
        m_format->SetStartNumber(opt.firstPageNumber());
        m_format->SetLength(0);
        m_active = true;
        m_opt = opt.Data();
    }
    ~NumberingScope()
    {
        if (!m_active)
            return;
        m_format->SetStartNumber(m_start);
        m_format->SetLength(m_length);
        TCPrintOptions(m_opt).setUseFirstPageNumber(false);
    }
    NumberingScope(const NumberingScope&) = delete;
    NumberingScope& operator=(const NumberingScope&) = delete;

private:
    TCPageNumberFormat* m_format;
    uint8_t* m_opt = nullptr;
    int m_start = 1, m_length = 0;
    bool m_active = false;
};

} // namespace printrun

namespace printrun {

// Columns and rows of the grid layout for a count of pages per sheet and the reference page's
// orientation; {1, 1} outside the table.
struct Grid {
    int cols = 1, rows = 1;
};
inline Grid GridFor(int pagesPerSheet, bool portrait)
{
    struct Row {
        int from, to, cols, rows;
        bool turns;  // landscape pages swap columns and rows
    };
    static constexpr Row kRows[] = {
        {2, 2, 2, 1, true},   {3, 4, 2, 2, false},  {5, 6, 3, 2, true},   {7, 8, 4, 2, true},
        {9, 9, 3, 3, false},  {10, 10, 5, 2, true}, {11, 12, 4, 3, true}, {13, 14, 7, 2, true},
        {15, 16, 4, 4, false}, {17, 20, 5, 4, true}, {21, 25, 5, 5, false},
    };
    for (const Row& r : kRows)
        if (pagesPerSheet >= r.from && pagesPerSheet <= r.to)
            return portrait || !r.turns ? Grid{r.cols, r.rows} : Grid{r.rows, r.cols};
    return Grid{};
}

// Counts whose sheet is turned against the page (the cells are then nearer the page's shape).
inline bool GridTurnsSheet(int pagesPerSheet)
{
    return pagesPerSheet == 2 || (pagesPerSheet >= 5 && pagesPerSheet <= 8)
           || (pagesPerSheet >= 10 && pagesPerSheet <= 14) || (pagesPerSheet >= 17 && pagesPerSheet <= 20);
}

// The scale of a page in a grid cell (cell and page in twips at 100 %): 100 when it fits, else
// the smaller ratio, one less when below 50 or when both ratios are equal.
inline int GridScale(int cellWidth, int cellHeight, int pageWidth, int pageHeight)
{
    if (pageWidth <= cellWidth && pageHeight <= cellHeight)
        return 100;
    const int vertical = pageHeight > 0 ? cellHeight * 100 / pageHeight : 100;
    const int horizontal = pageWidth > 0 ? cellWidth * 100 / pageWidth : 100;
    int scale = std::min(vertical, horizontal);
    if (scale < 50 || vertical == horizontal)
        --scale;
    return std::max(scale, 1);
}

// Sheets one page needs along an axis: whole sheets, one more for a remainder wider than the
// unprintable margin, at least one.
inline int TileCount(int pageExtent, int paperExtent, int offset)
{
    if (paperExtent <= 0)
        return 1;
    int n = pageExtent / paperExtent;
    if (pageExtent % paperExtent > offset)
        ++n;
    return std::max(n, 1);
}

} // namespace printrun
