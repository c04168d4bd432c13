/*
 * Turns a paper size, margins, row and column counts and a kind number into the column and row
 * positions of a printed grid, measured from inside the margins. SetPaper applies a kind's preset
 * counts and cell size, centres the grid by choosing margins, and then has Recompute fit the cells
 * to the space that is left. The position lists are therefore derived data that go stale when
 * paper, margins, counts or flags change without a Recompute. Serialize stores the lists as they
 * stand, and the row lookups at the end search them together with the cell height.
 */
#include "print/forminfo.h"

#include <algorithm>
#include <limits>

#include "framework/archive.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"
#include "model/elementio.h"

namespace {

// Converts millimetres to 1/1440 inch, the unit of the lengths here: 14400/254 equals 1440/25.4,
// so 10 mm becomes about 567.
constexpr int32_t Mm(int32_t mm) { return fw::MulDiv(mm, 14400, 254); }
constexpr int32_t kTenMm = Mm(10);

// Both orientations of a kind hold the same number of cells (25 x 16 and 20 x 20 are both 400),
// except kind 4 with 20 or 26 single-column rows. The gap is a percentage of the cell height: 40
// on a 10 mm cell is 4 mm.
struct KindCounts {
    uint16_t landscapeColumns, landscapeRows, portraitColumns, portraitRows;
    uint8_t rowGapPercent;
};
// Kinds 0 to 5; kind 6 keeps what the user set.
constexpr KindCounts kKindCounts[6] = {
    {20, 10, 10, 20, 40}, {25, 16, 20, 20, 25}, {30, 20, 20, 30, 20},
    {40, 25, 25, 40, 10}, {1, 20, 1, 26, 0},    {52, 34, 34, 52, 0},
};

// cellSize is a target for both width and height. FitMargins uses it to choose margins, after
// which Recompute replaces it with the size that really fits.
struct KindLines {
    bool rowGaps, indentFirstLine;
    int32_t cellSize;
    uint32_t colour;
};
// Indexed by kind, like kKindCounts. The factor 144 instead of 14400 takes hundredths of a
// millimetre, so 650 means 6.5 mm, which Mm cannot express.
constexpr KindLines kKindLines[6] = {
    {true, true, Mm(10), 0x0000FF},
    {true, true, Mm(8), 0x0000FF},
    {true, true, fw::MulDiv(650, 144, 254), 0x0000FF},
    {true, true, fw::MulDiv(550, 144, 254), 0x0000FF},
    {false, true, Mm(8), 0xC0C0C0},
    {false, false, Mm(5), 0xC0DCC0},
};

// Layout sums run in 64 bits and are narrowed here, so an out-of-range result stops at the int32_t
// limit instead of wrapping.
int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// count + 1 positions from 0 (or from start) in steps of size, the first `extra` steps one longer.
std::vector<uint32_t> Positions(size_t count, int64_t start, int64_t step, int64_t extra)
{
    // Spreading the division remainder over the first steps makes the last position land exactly
    // on the total: 100 units in 3 columns is step 33, extra 1, giving 0, 34, 67, 100.
    std::vector<uint32_t> p(count + 1);
    int64_t at = start;
    p[0] = uint32_t(at);
    for (size_t i = 0; i < count; ++i) {
        at += step + (int64_t(i) < extra ? 1 : 0);
        p[i + 1] = uint32_t(at);
    }
    return p;
}

} // namespace

TCFormInfo::TCFormInfo()
{
    SetDefaults();
}

void TCFormInfo::SetDefaults()
{
    m_paperWidth = 16838;
    m_paperHeight = 11906;
    m_margins = {Mm(48), Mm(33), Mm(49), Mm(33)};
    m_columnCount = 20;
    m_rowCount = 10;
    m_kind = 0;
    m_rowGapPercent = 40;
    m_flags = 0x003C;
    m_frameLineStyle = 1;
    m_innerLineStyle = 1;
    // Widths are in hundredths of a millimetre here; 20 (0.2 mm) becomes about 11 units, which
    // fits the one-byte field.
    m_frameLineWidth = uint8_t(fw::MulDiv(20, 144, 254));
    m_innerLineWidth = uint8_t(fw::MulDiv(10, 144, 254));
    m_frameLineEnd = 2;
    m_innerLineEnd = 2;
    m_baseKind = 0;
    m_spare = 0;
    m_frameColour = 0x0000FF;
    m_lineColour = 0x0000FF;
    m_cellWidth = kTenMm;
    m_cellHeight = kTenMm;
    m_rowGap = Mm(4);
    m_bottomBoxHeight = Mm(15);
    // Must come last: it derives the cell size, row gap and both position lists from the paper,
    // margins, counts and flags set above.
    Recompute();
}

void TCFormInfo::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        constexpr size_t kMax = std::numeric_limits<uint16_t>::max();
        // The counts are stored in 16 bits, so the lists are cut to that limit and the same n and
        // m drive the tail loops, keeping counts and tail in step.
        const size_t n = std::min(m_columnPositions.size(), kMax);
        const size_t m = std::min(m_rowPositions.size(), kMax);
        // These offsets are the stored format. The loading half below reads the same ones, so a
        // change on one side needs the same change on the other.
        fw::RecordBuffer f(kFixedSize);
        f.I32(0, m_paperWidth);
        f.I32(4, m_paperHeight);
        f.I32(8, m_margins.left);
        f.I32(12, m_margins.top);
        f.I32(16, m_margins.right);
        f.I32(20, m_margins.bottom);
        f.U16(24, m_columnCount);
        f.U16(26, m_rowCount);
        f.U8(28, m_kind);
        f.U8(29, m_rowGapPercent);
        f.U16(30, m_flags);
        f.U8(32, m_frameLineStyle);
        f.U8(33, m_innerLineStyle);
        f.U8(34, m_frameLineWidth);
        f.U8(35, m_innerLineWidth);
        f.U8(36, m_frameLineEnd);
        f.U8(37, m_innerLineEnd);
        f.U8(38, m_baseKind);
        f.U8(39, m_spare);
        f.U32(40, m_frameColour);
        f.U32(44, m_lineColour);
        f.I32(48, m_cellWidth);
        f.I32(52, m_cellHeight);
        f.I32(56, m_rowGap);
        f.I32(60, m_bottomBoxHeight);
        f.U16(64, uint16_t(n));
        f.U16(66, uint16_t(m));
        // The tail holds n column positions followed by m row positions, four bytes each, so row i
        // starts at 4 * (n + i).
        fw::RecordBuffer tail;
        for (size_t i = 0; i < n; ++i)
            tail.U32(4 * i, m_columnPositions[i]);
        for (size_t i = 0; i < m; ++i)
            tail.U32(4 * (n + i), m_rowPositions[i]);
        WriteModelElement(ar, kTag, f, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    fw::RecordView f = e.View();
    fw::RecordView t(e.tail);
    // Both counts are at most 65535, so the byte length cannot overflow. With 21 column and 11 row
    // positions the tail needs 128 bytes.
    const size_t n = f.U16(64), m = f.U16(66);
    // The positions must all be in the tail; a shorter tail is a damaged record.
    if (!t.Has(0, 4 * (n + m)))
        FailModelRead(kIdsReadFailed);
    m_paperWidth = f.I32(0);
    m_paperHeight = f.I32(4);
    m_margins = {f.I32(8), f.I32(12), f.I32(16), f.I32(20)};
    m_columnCount = f.U16(24);
    m_rowCount = f.U16(26);
    m_kind = f.U8(28);
    m_rowGapPercent = f.U8(29);
    m_flags = f.U16(30);
    m_frameLineStyle = f.U8(32);
    m_innerLineStyle = f.U8(33);
    m_frameLineWidth = f.U8(34);
    m_innerLineWidth = f.U8(35);
    m_frameLineEnd = f.U8(36);
    m_innerLineEnd = f.U8(37);
    m_baseKind = f.U8(38);
    m_spare = f.U8(39);
    m_frameColour = f.U32(40);
    m_lineColour = f.U32(44);
    m_cellWidth = f.I32(48);
    m_cellHeight = f.I32(52);
    m_rowGap = f.I32(56);
    m_bottomBoxHeight = f.I32(60);
    // Positions are taken as stored, without a Recompute, so their number need not agree with
    // m_rowCount; UsableRows allows for that.
    m_columnPositions.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_columnPositions[i] = t.U32(4 * i);
    m_rowPositions.resize(m);
    for (size_t i = 0; i < m; ++i)
        m_rowPositions[i] = t.U32(4 * (n + i));
}

// Copies the derived position lists along with their inputs, so the copy needs no Recompute.
void TCFormInfo::CopyFrom(const TCFormInfo& s)
{
    m_paperWidth = s.m_paperWidth;
    m_paperHeight = s.m_paperHeight;
    m_margins = s.m_margins;
    m_columnCount = s.m_columnCount;
    m_rowCount = s.m_rowCount;
    m_kind = s.m_kind;
    m_rowGapPercent = s.m_rowGapPercent;
    m_flags = s.m_flags;
    m_frameLineStyle = s.m_frameLineStyle;
    m_innerLineStyle = s.m_innerLineStyle;
    m_frameLineWidth = s.m_frameLineWidth;
    m_innerLineWidth = s.m_innerLineWidth;
    m_frameLineEnd = s.m_frameLineEnd;
    m_innerLineEnd = s.m_innerLineEnd;
    m_baseKind = s.m_baseKind;
    m_spare = s.m_spare;
    m_frameColour = s.m_frameColour;
    m_lineColour = s.m_lineColour;
    m_cellWidth = s.m_cellWidth;
    m_cellHeight = s.m_cellHeight;
    m_rowGap = s.m_rowGap;
    m_bottomBoxHeight = s.m_bottomBoxHeight;
    m_columnPositions = s.m_columnPositions;
    m_rowPositions = s.m_rowPositions;
}

// Compares the settings but not the position lists, which follow from these fields once Recompute
// has run. A null argument counts as unequal.
bool TCFormInfo::IsEqual(const TCFormInfo* o) const
{
    if (!o)
        return false;
    return m_paperWidth == o->m_paperWidth && m_paperHeight == o->m_paperHeight && m_margins == o->m_margins &&
           m_columnCount == o->m_columnCount && m_rowCount == o->m_rowCount && m_kind == o->m_kind &&
           m_rowGapPercent == o->m_rowGapPercent && m_flags == o->m_flags &&
           m_frameLineStyle == o->m_frameLineStyle && m_innerLineStyle == o->m_innerLineStyle &&
           m_frameLineWidth == o->m_frameLineWidth && m_innerLineWidth == o->m_innerLineWidth &&
           m_frameLineEnd == o->m_frameLineEnd && m_innerLineEnd == o->m_innerLineEnd &&
           m_baseKind == o->m_baseKind && m_spare == o->m_spare && m_frameColour == o->m_frameColour &&
           m_lineColour == o->m_lineColour && m_cellWidth == o->m_cellWidth && m_cellHeight == o->m_cellHeight &&
           m_rowGap == o->m_rowGap && m_bottomBoxHeight == o->m_bottomBoxHeight;
}

// The order of the steps matters: counts and cell size feed FitMargins, whose margins feed
// Recompute. Kind 0 is turned to landscape and kinds 1 to 3 to portrait; other kinds keep the
// orientation passed in.
void TCFormInfo::SetPaper(int32_t width, int32_t height, uint8_t kind)
{
    m_paperWidth = width;
    m_paperHeight = height;
    m_kind = kind;
    if (kind == 0 && m_paperWidth < m_paperHeight)
        std::swap(m_paperWidth, m_paperHeight);
    else if (kind >= 1 && kind <= 3 && m_paperWidth > m_paperHeight)
        std::swap(m_paperWidth, m_paperHeight);
    // The user kind leaves m_baseKind alone, so it still holds the last kind set here that was not
    // the user kind.
    if (kind != kUserKind)
        m_baseKind = kind;
    SetCountsForKind();
    SetLinesForKind();
    FitMargins();
    Recompute();
}

void TCFormInfo::SetCountsForKind()
{
    if (m_kind < 6) {
        const KindCounts& k = kKindCounts[m_kind];
        m_columnCount = IsPortrait() ? k.portraitColumns : k.landscapeColumns;
        m_rowCount = IsPortrait() ? k.portraitRows : k.landscapeRows;
        m_rowGapPercent = k.rowGapPercent;
    } else if (m_kind == kUserKind) {
        // An out-of-range count is replaced by a default, not clamped: 250 columns become 20, not
        // 200.
        if (m_columnCount < 1 || m_columnCount > 200)
            m_columnCount = 20;
        if (m_rowCount < 1 || m_rowCount > 200)
            m_rowCount = IsPortrait() ? 20 : 10;
    }
}

void TCFormInfo::SetLinesForKind()
{
    if (m_kind < 6) {
        const KindLines& k = kKindLines[m_kind];
        // Changes one bit at a time so that the other flags survive a change of kind.
        m_flags = uint16_t(k.rowGaps ? (m_flags | kRowGaps) : (m_flags & ~kRowGaps));
        m_flags = uint16_t(k.indentFirstLine ? (m_flags | kIndentFirstLine) : (m_flags & ~kIndentFirstLine));
        m_cellWidth = m_cellHeight = k.cellSize;
        m_frameColour = m_lineColour = k.colour;
    } else if (m_kind == kUserKind) {
        m_flags = uint16_t(m_flags & ~(kRowGaps | kIndentFirstLine));
        m_frameColour = m_lineColour = 0x808080;
        if (m_cellWidth < 1)
            m_cellWidth = kTenMm;
        if (m_cellHeight < 1)
            m_cellHeight = kTenMm;
    }
}

// Chooses margins that centre a grid of the wanted cell size. Recompute then stretches or shrinks
// the cells to whatever space these margins leave.
void TCFormInfo::FitMargins()
{
    if (m_cellWidth < 1)
        m_cellWidth = kTenMm;
    if (m_cellHeight < 1)
        m_cellHeight = kTenMm;
    m_rowGap = (m_flags & kRowGaps) ? Clamp32(int64_t(m_rowGapPercent) * m_cellHeight / 100) : 0;

    if (m_columnCount == 1) {
        m_margins.left = m_margins.right = Mm(28);
    } else {
        // On a 297 mm wide sheet, 20 columns of 10 mm leave 97 mm, about 48.5 mm a side. An odd
        // unit goes to the left margin, and a grid that is too wide gives 0, raised to the minimum
        // below.
        const int64_t rest = int64_t(m_paperWidth) - int64_t(m_columnCount) * m_cellWidth;
        m_margins.right = rest > 0 ? Clamp32(rest / 2) : 0;
        m_margins.left = rest > 0 ? Clamp32(rest - rest / 2) : 0;
    }
    const int64_t box = (m_flags & kBottomBox) ? m_bottomBoxHeight : 0;
    if (m_rowCount == 1) {
        // Taking half the box off each margin keeps margins plus box near 80 mm in total: a 15 mm
        // box gives 32.5 mm margins.
        m_margins.top = m_margins.bottom = Clamp32(Mm(40) - box / 2);
    } else {
        const int64_t usable = int64_t(m_paperHeight) - box;
        // Gaps lie above, between and below the rows, hence one more gap than rows. Ten 10 mm rows
        // with 4 mm gaps use 144 mm, leaving 66 mm of a 210 mm sheet without a box.
        const int64_t rest = usable - (int64_t(m_rowCount) + 1) * m_rowGap - int64_t(m_rowCount) * m_cellHeight;
        m_margins.bottom = rest > 0 ? Clamp32(rest / 2) : 0;
        m_margins.top = rest > 0 ? Clamp32(rest - rest / 2) : 0;
    }
    for (int32_t* side : {&m_margins.left, &m_margins.top, &m_margins.right, &m_margins.bottom})
        *side = std::max(*side, kTenMm);
}

void TCFormInfo::Recompute()
{
    // The counts are divisors below, so zero must be raised to one first.
    if (m_columnCount == 0)
        m_columnCount = 1;
    if (m_rowCount == 0)
        m_rowCount = 1;
    // Keeps at least a third of the paper for the grid: width 9000 with margins of 3500 leaves
    // 2000, so both margins become 3000.
    if (int64_t(m_paperWidth) - m_margins.right - m_margins.left < m_paperWidth / 3)
        m_margins.left = m_margins.right = m_paperWidth / 3;
    if (int64_t(m_paperHeight) - m_margins.bottom - m_margins.top < m_paperHeight / 3)
        m_margins.top = m_margins.bottom = m_paperHeight / 3;
    const int64_t box = (m_flags & kBottomBox) ? m_bottomBoxHeight : 0;
    const int64_t w = std::max<int64_t>(1, int64_t(m_paperWidth) - m_margins.right - m_margins.left);
    // The box comes off after the margin check and can use up the remaining height; the minimum of
    // 1 keeps the sizes positive.
    const int64_t h = std::max<int64_t>(1, int64_t(m_paperHeight) - m_margins.bottom - m_margins.top - box);

    const int64_t cols = m_columnCount, rows = m_rowCount;
    if (cols == 1) {
        m_cellWidth = Clamp32(w);
        m_columnPositions = {0, uint32_t(w)};
    } else {
        m_cellWidth = Clamp32(w / cols);
        m_columnPositions = Positions(size_t(cols), 0, w / cols, w % cols);
    }

    const int64_t g = m_rowGapPercent;
    if (rows == 1) {
        m_rowGap = 0;
        m_cellHeight = Clamp32(h);
        m_rowPositions = {0, uint32_t(h)};
    } else if ((m_flags & kRowGaps) && g != 0) {
        // Solves h = rows * cell + (rows + 1) * gap with gap = g% of cell. For h 8005, 10 rows and
        // g 40, cell is 555 and gap 222. The step is 777 with 5 extra units, so the tops run 222,
        // 1000, 1778.
        const int64_t cell = h * 100 / ((rows + 1) * g + rows * 100);
        const int64_t gap = cell * g / 100;
        const int64_t extra = (h - rows * (gap + cell)) % rows;
        m_cellHeight = Clamp32(cell);
        m_rowGap = Clamp32(gap);
        m_rowPositions = Positions(size_t(rows), gap, gap + cell, extra);
    } else {
        m_rowGap = 0;
        m_cellHeight = Clamp32(h / rows);
        m_rowPositions = Positions(size_t(rows), 0, h / rows, h % rows);
    }
}

size_t TCFormInfo::UsableRows() const
{
    // Guards the subtraction below, which would wrap on an empty list. Since n rows need n + 1
    // positions, callers may read index i + 1 for each row counted here.
    if (m_rowPositions.empty())
        return 0;
    return std::min<size_t>(m_rowCount, m_rowPositions.size() - 1);
}

// Moves a y inside a row step down to the next position and leaves one already on a position
// alone: with 0, 34, 67, y 34 stays and 35 gives 67.
int32_t TCFormInfo::SnapToRowBoundary(int32_t y) const
{
    const size_t rows = UsableRows();
    if (m_rowPositions.empty())
        return y;
    for (size_t i = 0; i < rows; ++i) {
        const int64_t top = m_rowPositions[i], next = m_rowPositions[i + 1];
        if (y == top)
            return int32_t(top);
        if (top < y && y <= next)
            return int32_t(next);
    }
    return int32_t(m_rowPositions[rows]);
}

int32_t TCFormInfo::RowBottomAtOrBelow(int32_t y) const
{
    const size_t rows = UsableRows();
    for (size_t i = 0; i < rows; ++i) {
        // Adds the cell height instead of using the next position, because that one lies beyond
        // the row gap. With tops 222 and 1000 and height 555, y 800 is past the first bottom (777)
        // and gives 1555.
        const int64_t bottom = int64_t(m_rowPositions[i]) + m_cellHeight;
        if (bottom >= y)
            return Clamp32(bottom);
    }
    return y;
}

// Picks the row as RowBottomAtOrBelow does, so a y in the gap above a row gives a negative offset:
// 800 against a top of 1000 is -200. Below the last row's bottom it measures from the closing
// position.
int32_t TCFormInfo::OffsetInRow(int32_t y) const
{
    const size_t rows = UsableRows();
    if (m_rowPositions.empty())
        return y;
    for (size_t i = 0; i < rows; ++i) {
        if (int64_t(m_rowPositions[i]) + m_cellHeight >= y)
            return Clamp32(int64_t(y) - m_rowPositions[i]);
    }
    return Clamp32(int64_t(y) - m_rowPositions[rows]);
}
