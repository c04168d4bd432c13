/*
 * Divides a page into regions, each split into columns, and keeps the lengths in arrays indexed by
 * region and column. The first region with a column count of 0 ends the list, so the counts also
 * decide which entries are in use. Lengths come from a stored record, the defaults or the
 * splitting methods, and GetColumnRects turns them into rectangles for hit testing and the
 * preview. With m_vertical set the axes swap: regions run from right to left and columns from top
 * to bottom. Changing a margin field alone moves nothing else; Recalculate brings sizes and widths
 * back in line with the paper.
 */
#include "print/pagelayout.h"

#include <algorithm>
#include <cstring>

#include "app/appenv.h"
#include "drawing/drawhelpers.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "model/frame.h"
#include "model/modelhooks.h"
#include "model/page.h"

namespace {

constexpr int kMinColumn = 280;
constexpr int kMinRegion = 560;

// Tenths of a millimetre keep the factor whole: 14400 / 254 is 1440 twips per 25.4 mm. For
// example, 25 mm become 1417 twips.
int32_t Mm(int32_t mm) { return fw::MulDiv(mm, 14400, 254); }

// Columns of a region that readers may touch: stored counts above 8 are cut to what the arrays
// hold.
int Cols(uint8_t count) { return std::min<int>(count, TCPageLayout::kColumns); }

// Gives `count` entries `diff` units in all, one at a time, each to the smallest entry (the
// first of equals) when growing or from the largest (the last of equals) when shrinking. Done
// level by level so a large difference costs no more than a small one.
void SpreadUnits(int32_t** values, int count, int64_t diff)
{
    if (count <= 0)
        return;
    // Growing {100, 110, 130} by 25 first lifts 100 to 110, which costs 10. The remaining 15
    // cannot lift both 110s to 130, so they are shared as 8 and 7, giving {118, 117, 130}.
    const bool grow = diff > 0;
    int64_t left = grow ? diff : -diff;
    while (left > 0) {
        int64_t extreme = *values[0];
        for (int i = 1; i < count; ++i)
            extreme = grow ? std::min<int64_t>(extreme, *values[i]) : std::max<int64_t>(extreme, *values[i]);
        int at = 0;
        bool haveNext = false;
        int64_t next = 0;
        for (int i = 0; i < count; ++i) {
            int64_t v = *values[i];
            if (v == extreme) {
                ++at;
            } else if (!haveNext || (grow ? v < next : v > next)) {
                next = v;
                haveNext = true;
            }
        }
        // When the entries are all equal there is no next level, so the step is made larger than
        // any difference and the final share below runs. Dividing by 16 keeps step * at from
        // overflowing for the at most 8 entries passed in.
        int64_t step = haveNext ? (grow ? next - extreme : extreme - next) : INT64_MAX / 16;
        // There is enough to bring the whole level to the next one. The entries at both levels
        // then form one larger group in the next round.
        if (left >= step * at) {
            for (int i = 0; i < count; ++i)
                if (*values[i] == extreme)
                    *values[i] = int32_t(grow ? extreme + step : extreme - step);
            left -= step * at;
            continue;
        }
        int64_t each = left / at;
        int64_t extra = left % at;
        // Ties take the extra units from the first of equals when growing, the last when shrinking.
        std::vector<int> idx;
        for (int i = 0; i < count; ++i)
            if (*values[i] == extreme)
                idx.push_back(i);
        if (!grow)
            std::reverse(idx.begin(), idx.end());
        for (size_t n = 0; n < idx.size(); ++n) {
            int64_t add = each + (int64_t(n) < extra ? 1 : 0);
            *values[idx[n]] = int32_t(grow ? extreme + add : extreme - add);
        }
        left = 0;
    }
}

} // namespace

void TCPageLayout::SetDefaults()
{
    *this = TCPageLayout(NoDefaults{});
    m_top = m_bottom = uint16_t(Mm(25));
    m_left = m_right = uint16_t(Mm(20));
    // The hook may be unset, so it is tested before the call. Language 1033 selects 216 × 279 mm,
    // and otherwise the page is 210 × 297 mm.
    bool letter = ModelHooks().uiLanguage && ModelHooks().uiLanguage() == 1033;
    m_columnCount[0] = 1;
    // The single region and its column fill what the margins leave, so the margins must be set
    // first.
    m_regionSize[0] = Mm(letter ? 279 : 297) - m_bottom - m_top;
    m_columnWidth[0][0] = Mm(letter ? 216 : 210) - m_left - m_right;
    m_flowNumber[0][0] = 1;
    m_columnLineStyle = 1;
    m_regionLineStyle = 1;
}

namespace {
// Where the arrays sit in the current and the older record, and how wide their lengths are.
struct RecordForm {
    // Offsets are in bytes from the start of the record. The first 16 bytes and the order inside
    // the line style block are the same in both forms.
    size_t size, regionSizes, regionGaps, columnWidths, columnGaps, flowNumbers, lineStyles;
    bool wideLengths;
};
constexpr RecordForm kCurrentForm{TCPageLayout::kRecordSize, 16, 40, 64, 256, 448, 496, true};
// Two-byte lengths halve the arrays: 6 regions take 12 bytes instead of 24 and 48 columns take 96
// instead of 192. Flow numbers are single bytes in both forms, so they take 48 bytes in either.
constexpr RecordForm kOldForm{TCPageLayout::kOldRecordSize, 16, 28, 40, 136, 232, 280, false};

void ReadForm(TCPageLayout& l, const fw::RecordView& v, size_t o, const RecordForm& f)
{
    constexpr int kRegions = TCPageLayout::kRegions;
    constexpr int kColumns = TCPageLayout::kColumns;
    (void)v.Sub(o, f.size); // the whole record is there before anything changes
    auto length = [&](size_t at, size_t index) {
        // The older lengths are unsigned, so they are widened without a sign, while the current
        // ones are signed 32-bit values.
        return f.wideLengths ? v.I32(o + at + 4 * index) : int32_t(v.U16(o + at + 2 * index));
    };
    l.m_top = v.U16(o + 0);
    l.m_bottom = v.U16(o + 2);
    l.m_left = v.U16(o + 4);
    l.m_right = v.U16(o + 6);
    for (int j = 0; j < kRegions; ++j)
        l.m_columnCount[j] = v.U8(o + 8 + j);
    l.m_vertical = v.U8(o + 14);
    l.m_reserved = v.U8(o + 15);
    for (int j = 0; j < kRegions; ++j) {
        l.m_regionSize[j] = length(f.regionSizes, size_t(j));
        l.m_regionGap[j] = length(f.regionGaps, size_t(j));
        for (int k = 0; k < kColumns; ++k) {
            // Columns are stored region after region. In the current record, region 1 column 2 is
            // slot 10, with its width at 64 + 40 = 104, its gap at 296 and its flow number at 458.
            const size_t slot = size_t(j * kColumns + k);
            l.m_columnWidth[j][k] = length(f.columnWidths, slot);
            l.m_columnGap[j][k] = length(f.columnGaps, slot);
            l.m_flowNumber[j][k] = v.U8(o + f.flowNumbers + slot);
        }
    }
    const size_t t = o + f.lineStyles;
    l.m_columnLineStyle = v.U8(t);
    l.m_regionLineStyle = v.U8(t + 1);
    l.m_reserved2 = v.U16(t + 2);
    l.m_columnLineWidth = v.I32(t + 4);
    l.m_regionLineWidth = v.I32(t + 8);
    l.m_columnLineColour = v.I32(t + 12);
    l.m_regionLineColour = v.I32(t + 16);
}

} // namespace

void TCPageLayout::Read(const fw::RecordView& v, size_t o)
{
    ReadForm(*this, v, o, kCurrentForm);
}

void TCPageLayout::ConvertFromOldRecord(const fw::RecordView& v, size_t o)
{
    // The result is an ordinary layout, and Write stores it in the current form.
    ReadForm(*this, v, o, kOldForm);
}

// The offsets are written out as numbers here and must stay equal to those in kCurrentForm, or
// Read would not find what was written. Unused slots are written too, so a record that was read
// comes back unchanged.
void TCPageLayout::Write(fw::RecordBuffer& r, size_t o) const
{
    r.U16(o + 0, m_top);
    r.U16(o + 2, m_bottom);
    r.U16(o + 4, m_left);
    r.U16(o + 6, m_right);
    for (int j = 0; j < kRegions; ++j)
        r.U8(o + 8 + j, m_columnCount[j]);
    r.U8(o + 14, m_vertical);
    r.U8(o + 15, m_reserved);
    for (int j = 0; j < kRegions; ++j) {
        r.I32(o + 16 + 4 * j, m_regionSize[j]);
        r.I32(o + 40 + 4 * j, m_regionGap[j]);
        for (int k = 0; k < kColumns; ++k) {
            r.I32(o + 64 + 4 * (j * kColumns + k), m_columnWidth[j][k]);
            r.I32(o + 256 + 4 * (j * kColumns + k), m_columnGap[j][k]);
            r.U8(o + 448 + j * kColumns + k, m_flowNumber[j][k]);
        }
    }
    r.U8(o + 496, m_columnLineStyle);
    r.U8(o + 497, m_regionLineStyle);
    r.U16(o + 498, m_reserved2);
    r.I32(o + 500, m_columnLineWidth);
    r.I32(o + 504, m_regionLineWidth);
    r.I32(o + 508, m_columnLineColour);
    r.I32(o + 512, m_regionLineColour);
}

// Counts of {2, 1, 0, 3, 0, 0} give 2 regions: whatever follows the first 0 is ignored, so a
// region in use must not come after an empty one.
int TCPageLayout::GetRegionCount() const
{
    int n = 0;
    while (n < kRegions && m_columnCount[n])
        ++n;
    return n;
}

int32_t TCPageLayout::GetMargin(unsigned side) const
{
    switch (side) {
    case 0: return m_left;
    case 1: return m_right;
    case 7: return m_top;
    case 8: return m_bottom;
    default: return 0;
    }
}

void TCPageLayout::SetMarginsForPaper(const TCPaperSize* paper, int left, int top, int right, int bottom)
{
    // Without a paper even the margins stay as they were. Otherwise only region 0 and its first
    // column are sized, and further regions and columns keep their lengths.
    if (!paper)
        return;
    m_left = uint16_t(left);
    m_top = uint16_t(top);
    m_right = uint16_t(right);
    m_bottom = uint16_t(bottom);
    m_regionSize[0] = paper->m_height - bottom - top;
    m_columnWidth[0][0] = paper->m_width - right - left;
}

// Fills slot region * kColumns + column, so the slots of columns not in use are left untouched and
// callers must walk the same counts. The page width matters only in the vertical layout, which is
// measured from the right edge.
void TCPageLayout::GetColumnRects(TRect rects[kRegions * kColumns], int32_t pageWidth) const
{
    const int n = GetRegionCount();
    if (!m_vertical) {
        int32_t y = m_top;
        for (int j = 0; j < n; ++j) {
            int32_t x = m_left;
            for (int k = 0; k < Cols(m_columnCount[j]); ++k) {
                rects[j * kColumns + k] = {x, y, x + m_columnWidth[j][k], y + m_regionSize[j]};
                x += m_columnWidth[j][k] + m_columnGap[j][k];
            }
            y += m_regionSize[j] + m_regionGap[j];
        }
        return;
    }
    // With a page width of 12000, a right margin of 1000, a region size of 4000 and a gap of 500,
    // the first region spans 7000 to 11000 and the next one ends at 6500.
    int32_t x = pageWidth - m_right;
    for (int j = 0; j < n; ++j) {
        int32_t y = m_top;
        for (int k = 0; k < Cols(m_columnCount[j]); ++k) {
            rects[j * kColumns + k] = {x - m_regionSize[j], y, x, y + m_columnWidth[j][k]};
            y += m_columnWidth[j][k] + m_columnGap[j][k];
        }
        x = x - m_regionSize[j] - m_regionGap[j];
    }
}

// Works in place on rectangles that GetColumnRects filled for this same layout. The offsets are
// added after scaling, so they are in target units, and the scaled values are cut towards zero.
void TCPageLayout::ScaleColumnRects(TRect rects[kRegions * kColumns], int dx, int dy, float fx, float fy) const
{
    const int n = GetRegionCount();
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < Cols(m_columnCount[j]); ++k) {
            TRect& r = rects[j * kColumns + k];
            r = {int32_t(r.left * fx) + dx, int32_t(r.top * fy) + dy, int32_t(r.right * fx) + dx,
                 int32_t(r.bottom * fy) + dy};
        }
}

bool TCPageLayout::FindColumnAt(const TCFrame* frame, int& region, int& column) const
{
    // The page is needed for its paper width. On this and the other failing path, region and
    // column keep the caller's values.
    if (!frame || !frame->GetPage() || !m_columnCount[0])
        return false;
    const TRect& f = frame->m_rect;
    // The centre of the frame decides, so a frame that reaches over several columns belongs to one
    // at most.
    const int32_t x = f.left + (f.right - f.left) / 2;
    const int32_t y = f.top + (f.bottom - f.top) / 2;
    TRect rects[kRegions * kColumns];
    GetColumnRects(rects, frame->GetPage()->m_paper.m_width);
    const int n = GetRegionCount();
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < Cols(m_columnCount[j]); ++k) {
            const TRect& r = rects[j * kColumns + k];
            // Edges count as inside. A centre on an edge shared by two touching columns therefore
            // goes to the one that comes first in region and column order.
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
                region = j;
                column = k;
                return true;
            }
        }
    return false;
}

// Clearing the counts also shortens the region list, so no more than `region` regions remain. An
// index outside the array changes nothing.
void TCPageLayout::ClearRegionsFrom(int region)
{
    if (region < 0 || region >= kRegions)
        return;
    for (int j = region; j < kRegions; ++j) {
        m_columnCount[j] = 0;
        m_regionSize[j] = 0;
        m_regionGap[j] = 0;
        for (int k = 0; k < kColumns; ++k) {
            m_columnWidth[j][k] = 0;
            m_columnGap[j][k] = 0;
            m_flowNumber[j][k] = 0;
        }
    }
}

void TCPageLayout::NumberColumns()
{
    const int n = GetRegionCount();
    // Numbers start at 1 and run on from region to region. Six regions of eight columns reach 48
    // at most, which fits the byte.
    uint8_t number = 1;
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < Cols(m_columnCount[j]); ++k)
            m_flowNumber[j][k] = number++;
}

bool TCPageLayout::MoveColumnNumber(int region, int column, int number)
{
    if (region < 0 || region >= kRegions || column < 0 || column >= kColumns)
        return false;
    const int old = m_flowNumber[region][column];
    if (number == old)
        return true;
    // A number can only be lowered. The columns from the new number up to just below the old one
    // each move up by one to make room: with 1, 2, 3, 4, giving the last column number 2 leaves 1,
    // 3, 4, 2.
    if (number > old)
        return false;
    const int n = GetRegionCount();
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < Cols(m_columnCount[j]); ++k)
            if ((j != region || k != column) && m_flowNumber[j][k] >= number && m_flowNumber[j][k] < old)
                ++m_flowNumber[j][k];
    m_flowNumber[region][column] = uint8_t(number);
    return true;
}

void TCPageLayout::EvenSplit(int32_t* parts, int32_t* gaps, int count, int length, int gap)
{
    if (count <= 0)
        return;
    if (count == 1) {
        // A single part takes the full length, and its gap entry is not written.
        parts[0] = length;
        return;
    }
    // The gaps come off first, and the first parts take the remainder. For length 1001, three
    // parts and a gap of 50, the rest is 901 and the parts are 301, 300 and 300. Only the two gaps
    // between parts are set.
    const int32_t rest = length - (count - 1) * gap;
    const int32_t each = rest / count;
    const int32_t extra = rest % count;
    for (int i = 0; i < count; ++i) {
        parts[i] = each + (i < extra ? 1 : 0);
        if (i < count - 1)
            gaps[i] = gap;
    }
}

void TCPageLayout::SplitRegionColumns(int region, int count, int length, int gap, bool copyPrevious)
{
    if (region < 0 || region >= kRegions)
        return;
    // The region index is 0-based here, unlike in SetColumnCount, and the count is limited to what
    // the arrays hold.
    count = std::clamp(count, 0, int(kColumns));
    m_columnCount[region] = uint8_t(count);
    if (count == 0) {
        // A count of 0 would end the region list at this point anyway, so the regions after it are
        // cleared as well.
        ClearRegionsFrom(region);
    } else if (count == 1) {
        // Copying the previous region keeps its uneven widths, which an even split would lose. It
        // applies only if both regions have the same number of columns.
        m_columnWidth[region][0] = length;
    } else if (copyPrevious && region > 0 && m_columnCount[region - 1] == count) {
        for (int k = 0; k < count; ++k) {
            m_columnWidth[region][k] = m_columnWidth[region - 1][k];
            m_columnGap[region][k] = m_columnGap[region - 1][k];
        }
    } else {
        EvenSplit(m_columnWidth[region], m_columnGap[region], count, length, gap);
    }
}

void TCPageLayout::SetColumnCount(const TRect* paper, int region, int count, int gap)
{
    if (!paper)
        return;
    // Columns share the paper's width, or its height in the vertical layout.
    const int length = m_vertical ? paper->Height() - m_top - m_bottom : paper->Width() - m_left - m_right;
    // Here 0 means every region in use and 1 means the first one, hence the region - 1 below.
    if (region == 0) {
        const int n = GetRegionCount();
        if (n == 0) {
            ClearRegionsFrom(0);
            return;
        }
        for (int j = n - 1; j >= 0; --j)
            SplitRegionColumns(j, count, length, gap, false);
        return;
    }
    SplitRegionColumns(region - 1, count, length, gap, false);
}

void TCPageLayout::SplitEvenly(const TRect* paper, int regions, int gap)
{
    // Tested before the paper, so asking for no regions clears the layout even when the paper is
    // null.
    if (regions <= 0) {
        ClearRegionsFrom(0);
        return;
    }
    if (!paper)
        return;
    regions = std::min(regions, int(kRegions));
    const int along = m_vertical ? paper->Width() - m_right - m_left : paper->Height() - m_bottom - m_top;
    if (regions == 1)
        m_regionSize[0] = along;
    else
        EvenSplit(m_regionSize, m_regionGap, regions, along, gap);
    const int across = m_vertical ? paper->Height() - m_bottom - m_top : paper->Width() - m_right - m_left;
    int carried = 1;
    for (int j = 0; j < kRegions; ++j) {
        if (j >= regions) {
            // A count of 0 is enough to drop the region, and its old lengths stay in the arrays
            // unused.
            m_columnCount[j] = 0;
        } else if (m_columnCount[j] >= 1 && m_columnCount[j] <= kColumns) {
            // A region that already has a usable count keeps its columns and widths. New regions
            // take the count of the nearest one before them: counts {2, 0, 0} split into three
            // regions become {2, 2, 2}, with the widths copied along.
            carried = m_columnCount[j];
        } else {
            SplitRegionColumns(j, carried, across, gap, true);
        }
    }
}

// Mode 0 recalculates both axes, mode 1 only lengths across the paper's width and mode 2 only
// those along its height. In this horizontal layout that makes mode 1 the columns and mode 2 the
// regions. With `fit`, existing gaps are kept and just the difference is spread over the sizes;
// without it, the parts are made equal. The vertical layout does not use `fit`.
void TCPageLayout::Recalculate(int mode, const TRect* paper, int regionGap, int columnGap, bool fit)
{
    if (m_vertical) {
        RecalculateVertical(mode, paper, regionGap, columnGap);
        return;
    }
    const int n = GetRegionCount();
    if (n == 0) {
        ClearRegionsFrom(0);
        return;
    }
    if (mode < 0 || mode > 2) {
        ModelShowErrorCode(2007);
        return;
    }
    if (!paper)
        return;
    if (mode == 0 || mode == 2) {
        const int h = paper->Height() - m_bottom - m_top;
        if (n == 1)
            m_regionSize[0] = h;
        else if (fit)
            FitRegionSizes(h, n);
        else
            EvenSplit(m_regionSize, m_regionGap, n, h, regionGap < 0 ? m_regionGap[0] : regionGap);
        // A negative regionGap above means keeping the first stored gap, which is then used
        // between all regions.
        if (mode == 2)
            return;
    }
    const int w = paper->Width() - m_right - m_left;
    for (int j = 0; j < n; ++j) {
        const int c = Cols(m_columnCount[j]);
        if (c == 1) {
            m_columnWidth[j][0] = w;
        } else if (fit) {
            FitColumnWidths(w, j, c);
        } else {
            // A negative gap keeps the region's own first gap. If the gaps alone would use up the
            // width, 6 is taken instead: eight columns in 9000 with a gap of 1500 need 10500 for
            // gaps, while with 6 there are 8958 left to share.
            int g = columnGap < 0 ? m_columnGap[j][0] : columnGap;
            if (w - (c - 1) * g <= 0)
                g = 6;
            EvenSplit(m_columnWidth[j], m_columnGap[j], c, w, g);
        }
    }
}

void TCPageLayout::RecalculateVertical(int mode, const TRect* paper, int regionGap, int columnGap)
{
    const int n = GetRegionCount();
    if (n == 0) {
        ClearRegionsFrom(0);
        return;
    }
    if (mode < 0 || mode > 2) {
        ModelShowErrorCode(2008);
        return;
    }
    if (!paper)
        return;
    // Regions lie side by side here, so mode 1, the width, sets the region sizes, and mode 2 goes
    // straight to the column heights.
    if (mode == 0 || mode == 1) {
        const int w = paper->Width() - m_right - m_left;
        EvenSplit(m_regionSize, m_regionGap, n, w, regionGap < 0 ? m_regionGap[0] : regionGap);
        if (mode == 1)
            return;
    }
    const int h = paper->Height() - m_bottom - m_top;
    // EvenSplit gives a single column the full height itself, so that case needs no branch.
    for (int j = 0; j < n; ++j)
        EvenSplit(m_columnWidth[j], m_columnGap[j], Cols(m_columnCount[j]), h,
                  columnGap < 0 ? m_columnGap[j][0] : columnGap);
}

void TCPageLayout::FitRegionSizes(int length, int regions)
{
    regions = std::clamp(regions, 0, int(kRegions));
    if (regions == 0)
        return;
    int64_t sum = 0;
    int32_t* values[kRegions];
    for (int j = 0; j < regions; ++j) {
        // The gap after the last region lies outside the used length and is not counted.
        sum += m_regionSize[j] + (j < regions - 1 ? m_regionGap[j] : 0);
        values[j] = &m_regionSize[j];
    }
    // Sizes 3000 and 5000 with a gap of 400 make 8400. For a length of 9000 the missing 600 all go
    // to the smaller region, which becomes 3600, and the gap stays.
    SpreadUnits(values, regions, int64_t(length) - sum);
}

void TCPageLayout::FitColumnWidths(int length, int region, int columns)
{
    if (region < 0 || region >= kRegions)
        return;
    columns = std::clamp(columns, 0, int(kColumns));
    if (columns == 0)
        return;
    int64_t sum = 0;
    int32_t* values[kColumns];
    for (int k = 0; k < columns; ++k) {
        sum += m_columnWidth[region][k] + (k < columns - 1 ? m_columnGap[region][k] : 0);
        values[k] = &m_columnWidth[region][k];
    }
    // Two widths of 4000 with a gap of 300, fitted into 8201, must lose 99. They become 3951 and
    // 3950, because the later of equal columns gives up the odd unit.
    SpreadUnits(values, columns, int64_t(length) - sum);
}

namespace {
// Walks w0, g0, w1, ... from the end taking away an excess, never below the floor.
void TakeExcess(std::vector<int64_t>& seq, int64_t excess, int64_t floor)
{
    for (size_t i = seq.size(); i-- > 0 && excess > 0;) {
        int64_t v = seq[i];
        if (v > excess) {
            seq[i] = v - excess;
            return;
        }
        if (v <= floor)
            continue;
        seq[i] = floor;
        excess -= v - floor;
    }
}
} // namespace

void TCPageLayout::ResizeColumn(const TRect* paper, int region, int column, int value, bool isGap, bool allRegions)
{
    const int n = GetRegionCount();
    if (!paper || region < 0 || region >= n)
        return;
    const int c = Cols(m_columnCount[region]);
    // A width must not be negative, but a gap may be.
    if (column < 0 || column >= c || (!isGap && value < 0))
        return;
    // Widths and gaps alternate in one row, w0, g0, w1 and so on, so column k is entry 2k and its
    // gap entry 2k + 1. The gap after the last column has no entry.
    std::vector<int64_t> seq;
    for (int k = 0; k < c; ++k) {
        seq.push_back(m_columnWidth[region][k]);
        if (k < c - 1)
            seq.push_back(m_columnGap[region][k]);
    }
    const size_t at = size_t(2 * column + (isGap ? 1 : 0));
    // That last gap is stored directly at the end and does not count towards the length, so it
    // never causes an excess.
    bool gapAfterLast = isGap && at >= seq.size();
    if (!gapAfterLast)
        seq[at] = value;
    const int64_t length = m_vertical ? int64_t(paper->bottom - paper->top) - m_top - m_bottom
                                      : int64_t(paper->right - paper->left) - m_left - m_right;
    int64_t sum = 0;
    for (int64_t v : seq)
        sum += v;
    // With widths of 3000 and 3000, a gap of 400 and a length of 6400, setting the first column to
    // 3500 gives an excess of 500, which the last column loses, leaving 2500. A row that is too
    // short is not stretched.
    if (sum - length > 0)
        TakeExcess(seq, sum - length, kMinColumn);
    for (int j = 0; j < n; ++j) {
        if (j != region && !allRegions)
            continue;
        for (int k = 0; k < c; ++k) {
            m_columnWidth[j][k] = int32_t(seq[size_t(2 * k)]);
            if (k < c - 1)
                m_columnGap[j][k] = int32_t(seq[size_t(2 * k + 1)]);
            else
                m_columnGap[j][k] = gapAfterLast ? value : 0;
        }
    }
}

void TCPageLayout::ResizeRegion(const TRect* paper, int region, int value, bool isGap)
{
    const int n = GetRegionCount();
    if (!paper || region < 0 || region >= n || (!isGap && value < 0))
        return;
    // Same scheme as in ResizeColumn, with region sizes and the gaps between them, measured across
    // the other axis of the paper.
    std::vector<int64_t> seq;
    for (int j = 0; j < n; ++j) {
        seq.push_back(m_regionSize[j]);
        if (j < n - 1)
            seq.push_back(m_regionGap[j]);
    }
    const size_t at = size_t(2 * region + (isGap ? 1 : 0));
    bool gapAfterLast = isGap && at >= seq.size();
    if (!gapAfterLast)
        seq[at] = value;
    const int64_t length = m_vertical ? int64_t(paper->right - paper->left) - m_left - m_right
                                      : int64_t(paper->bottom - paper->top) - m_top - m_bottom;
    int64_t sum = 0;
    for (int64_t v : seq)
        sum += v;
    if (sum - length > 0)
        TakeExcess(seq, sum - length, kMinRegion);
    for (int j = 0; j < n; ++j) {
        m_regionSize[j] = int32_t(seq[size_t(2 * j)]);
        if (j < n - 1)
            m_regionGap[j] = int32_t(seq[size_t(2 * j + 1)]);
        else
            m_regionGap[j] = gapAfterLast ? value : 0;
    }
}

bool TCPageLayout::SplitRegion(const TRect* paper, int region, int size, int count)
{
    const int n = GetRegionCount();
    // Both parts need room, so the new size must be smaller than the region, and the last array
    // slot cannot be split because no slot follows it.
    if (size < 1 || !paper || region < 0 || region >= n || size >= m_regionSize[region] || region >= kRegions - 1)
        return false;
    // The first region has no gap before it to copy, so it takes 6 mm.
    const int32_t gap = region == 0 ? Mm(6) : m_regionGap[region - 1];
    const int columns = count >= 1 ? std::min(count, int(kColumns)) : m_columnCount[region];
    int64_t total = m_regionSize[region];
    // Regions after the split one are merged into the new second part. Their lengths must be
    // summed before ClearRegionsFrom wipes them.
    if (region + 1 < n) {
        total += m_regionGap[region];
        for (int j = region + 1; j < n; ++j)
            total += m_regionSize[j] + (j < kRegions - 1 ? m_regionGap[j] : 0);
        ClearRegionsFrom(region + 1);
    }
    m_regionSize[region] = size;
    m_regionGap[region] = gap;
    // Splitting a lone region of 10000 at 4000 leaves 10000 - 340 - 4000 = 5660 for the second
    // part, 340 being the 6 mm gap.
    m_regionSize[region + 1] = int32_t(total - gap - size);
    // SetColumnCount counts regions from 1, so region + 2 is the new region at index region + 1.
    // It also makes that region part of the list, which is why the numbering has to come after it.
    SetColumnCount(paper, region + 2, columns, gap);
    NumberColumns();
    return true;
}

void TCPageLayout::KeepLastRegion()
{
    const int n = GetRegionCount();
    if (n < 2)
        return;
    const int last = n - 1;
    const uint8_t count = m_columnCount[last];
    // The last region's columns are copied aside because ClearRegionsFrom(0) wipes them before
    // they are put into region 0.
    int32_t widths[kColumns], gaps[kColumns];
    std::memcpy(widths, m_columnWidth[last], sizeof widths);
    std::memcpy(gaps, m_columnGap[last], sizeof gaps);
    // The remaining region takes over the length of the regions and the gaps between them, so no
    // paper is needed.
    int64_t total = 0;
    for (int j = 0; j < n; ++j)
        total += m_regionSize[j] + (j < kRegions - 1 ? m_regionGap[j] : 0);
    ClearRegionsFrom(0);
    m_columnCount[0] = count;
    std::memcpy(m_columnWidth[0], widths, sizeof widths);
    std::memcpy(m_columnGap[0], gaps, sizeof gaps);
    m_regionSize[0] = int32_t(total);
    m_regionGap[0] = 0;
    NumberColumns();
}

bool TCPageLayout::GetRegionSeparator(int region, TPoint paper, TPoint& a, TPoint& b) const
{
    // The points are zeroed before the checks, so a failed call leaves no old coordinates behind.
    a = b = {};
    if (region < 0 || region >= GetRegionCount())
        return false;
    int32_t d = 0;
    for (int j = 0; j < region; ++j)
        d += m_regionSize[j] + m_regionGap[j];
    // The line runs through the middle of the gap after the region. With a top margin of 1000, a
    // size of 4000 and a gap of 401 it lies at 1000 + 4000 + 200 = 5200. The last region gets a
    // line as well, placed by whatever gap is stored for it.
    d += m_regionSize[region] + (m_regionGap[region] >> 1);
    if (!m_vertical) {
        a = {m_left, m_top + d};
        b = {paper.x - m_right, m_top + d};
    } else {
        a = {paper.x - m_right - d, m_top};
        b = {paper.x - m_right - d, paper.y - m_bottom};
    }
    return true;
}

bool TCPageLayout::GetColumnSeparator(int region, int column, TPoint paper, TPoint& a, TPoint& b) const
{
    a = b = {};
    if (region < 0 || region >= GetRegionCount() || column < 0 || column >= Cols(m_columnCount[region]))
        return false;
    // p is the distance to the start of the region and d the distance to the middle of the gap
    // after the column. The line covers only the size of its own region.
    int32_t p = 0;
    for (int j = 0; j < region; ++j)
        p += m_regionSize[j] + m_regionGap[j];
    int32_t d = 0;
    for (int k = 0; k < column; ++k)
        d += m_columnWidth[region][k] + m_columnGap[region][k];
    d += m_columnWidth[region][column] + (m_columnGap[region][column] >> 1);
    if (!m_vertical) {
        a = {m_left + d, m_top + p};
        b = {m_left + d, m_top + p + m_regionSize[region]};
    } else {
        // Regions are measured from the right margin, so the line ends at x and begins one region
        // size to its left.
        const int32_t x = paper.x - m_right - p;
        a = {x - m_regionSize[region], m_top + d};
        b = {x, m_top + d};
    }
    return true;
}

namespace {
template <typename F>
void ConvertLengths(TCPageLayout& l, F f)
{
    l.m_top = uint16_t(f(l.m_top));
    l.m_bottom = uint16_t(f(l.m_bottom));
    l.m_left = uint16_t(f(l.m_left));
    l.m_right = uint16_t(f(l.m_right));
    const int n = l.GetRegionCount();
    for (int j = 0; j < n; ++j) {
        l.m_regionSize[j] = f(l.m_regionSize[j]);
        // Only entries in use are converted. The gaps after the last region and after the last
        // column keep their old numbers.
        if (j < n - 1)
            l.m_regionGap[j] = f(l.m_regionGap[j]);
        const int c = Cols(l.m_columnCount[j]);
        for (int k = 0; k < c; ++k) {
            l.m_columnWidth[j][k] = f(l.m_columnWidth[j][k]);
            if (k < c - 1)
                l.m_columnGap[j][k] = f(l.m_columnGap[j][k]);
        }
    }
}
} // namespace

void TCPageLayout::MillimetresToTwips()
{
    ConvertLengths(*this, [](int32_t v) { return fw::MulDiv(v, 14400, 254); });
}

void TCPageLayout::TwipsToMillimetres()
{
    // The results are whole millimetres, so fractions are lost and converting back need not give
    // the old lengths.
    ConvertLengths(*this, [](int32_t v) { return fw::MulDiv(v, 254, 14400); });
}

bool TCPageLayout::FindSmallestRegion(int regions, int& index) const
{
    index = 0;
    // The strict comparison keeps the first of equal regions, while FindLargestRegion takes the
    // last. SpreadUnits breaks ties the same way. A count of 1 or less gives index 0.
    for (int j = 1; j < std::min(regions, int(kRegions)); ++j)
        if (m_regionSize[j] < m_regionSize[index])
            index = j;
    return true;
}

bool TCPageLayout::FindLargestRegion(int regions, int& index) const
{
    index = 0;
    for (int j = 1; j < std::min(regions, int(kRegions)); ++j)
        if (m_regionSize[j] >= m_regionSize[index])
            index = j;
    return true;
}

bool TCPageLayout::FindNarrowestColumn(int region, int columns, int& index) const
{
    index = 0;
    // An invalid region still answers true, with index 0.
    if (region < 0 || region >= kRegions)
        return true;
    for (int k = 1; k < std::min(columns, int(kColumns)); ++k)
        if (m_columnWidth[region][k] < m_columnWidth[region][index])
            index = k;
    return true;
}

bool TCPageLayout::FindWidestColumn(int region, int columns, int& index) const
{
    index = 0;
    if (region < 0 || region >= kRegions)
        return true;
    for (int k = 1; k < std::min(columns, int(kColumns)); ++k)
        if (m_columnWidth[region][k] >= m_columnWidth[region][index])
            index = k;
    return true;
}

void TCPageLayout::LoadAppDefault(int which)
{
    // Without an application environment the built-in defaults are used. Otherwise 1 picks the
    // first stored layout and any other value the second.
    const TCAppEnv* env = GetAppEnv();
    if (!env) {
        SetDefaults();
        return;
    }
    *this = which == 1 ? env->GetPageLayout1() : env->GetPageLayout2();
}

void TCPageLayout::DrawColumnPreview(fw::DC& dc, int32_t pageWidth, int dx, int dy, float scale) const
{
    if (m_columnCount[0] == 0)
        return;
    constexpr uint32_t kGrey = 0x808080;
    TRect rects[kRegions * kColumns];
    GetColumnRects(rects, pageWidth);
    // Adding 0.5 before the cut rounds to the nearest unit: 1134 at a scale of 0.05 is 56.7 and
    // becomes 57. Edges are scaled separately, so columns that touch on the page also touch in the
    // preview.
    auto scaled = [scale](int32_t v) { return int(float(v) * scale + 0.5f); };
    for (int j = 0; j < GetRegionCount(); ++j)
        for (int k = 0; k < Cols(m_columnCount[j]); ++k) {
            const TRect& c = rects[j * kColumns + k];
            const TRect r {scaled(c.left) + dx, scaled(c.top) + dy, scaled(c.right) + dx, scaled(c.bottom) + dy};
            DrawRectFrameBand(dc, r, 1, 4, kGrey);
            QRect text(r.left, r.top, r.Width(), r.Height());
            dc.DrawText(QString::number(m_flowNumber[j][k]), &text, fw::DT_CENTER | fw::DT_VCENTER | fw::DT_SINGLELINE);
        }
}
