/*
 * Paints one piece of a table onto a device context and supplies a few line and rectangle helpers
 * for dialog previews. DrawTable paints cell contents and diagonals first, then the edges, and
 * last the repeated heading rows and the outline of marked cells. An edge shared by two cells is
 * drawn by the cell to its left or above it: CollectCellEdgeSegments splits the edge where the
 * neighbour changes, picks the winning line for each part and shifts the ends so that thick lines
 * join. DrawCellEdgeLine then turns twips into device units and paints either the line or a grey
 * guide in place of an invisible one.
 */
#include "table/tabledraw.h"

#include <algorithm>
#include <cmath>

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "layout/glyphrun.h"
#include "layout/opendocs.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableservices.h"
#include "view/pagedraw.h"

namespace {

constexpr uint32_t kGuideGrey = 0xC0C0C0;   // RGB(192, 192, 192)
constexpr size_t kShowTableGuidesOption = 260; // within the table defaults block
// A line of this colour is not painted; DrawCellEdgeLine treats it as invisible and may show a
// guide instead.
constexpr uint32_t kNoColour = 0xFFFFFFFF;

// Converts between device pixels and twips at the current zoom. The factor 144000 is 1440 twips
// per inch times 100 percent, which matches the percent held in value.
struct Scale {
    int value; // dots per inch times zoom percent
    // Without a usable context the scale is 9600, that is 96 dpi at 100 percent, so the later
    // divisions never see zero.
    explicit Scale(const TCDrawContext* ctx) : value(ctx && ctx->dpiX * ctx->zoom > 0 ? ctx->dpiX * ctx->zoom : 9600) {}
    // Gives the size of n device pixels in twips: at 96 dpi and 100 percent one pixel is 144000 /
    // 9600 = 15 twips. PixelHalf goes to pixels and back, so a 45 twip line is 3 pixels, its half
    // is cut to 1, and the result is 15 twips.
    int32_t Pixels(int n) const { return fw::MulDiv(n, 144000, value); }
    // Half of a width, rounded to whole device pixels.
    int32_t PixelHalf(int32_t m) const { return fw::MulDiv(fw::MulDiv(m, value, 144000) / 2, 144000, value); }
};

// Colour and style are left out on purpose of the test: two lines that differ only in those still
// join as one.
bool SameKindAndWidth(const TCCellLine& a, const TCCellLine& b) { return a.m_kind == b.m_kind && a.m_width == b.m_width; }

// The line that wins a shared edge: a compound line over a plain one, else the thicker one, and on a
// tie the one PreferOtherLine chooses.
const TCCellLine& Compare(const TCDrawContext* ctx, const TCCellLine& own, const TCCellLine& other)
{
    if (own.IsCompound() != other.IsCompound())
        return other.IsCompound() ? other : own;
    const int32_t a = own.GetDeviceWidth(ctx);
    const int32_t b = other.GetDeviceWidth(ctx);
    // The own line stays on a full tie, so the order of the arguments matters to callers.
    if (b > a || (b == a && PreferOtherLine(own, other)))
        return other;
    return own;
}

// Whether guides for invisible lines belong on this output: the editing screen only.
bool GuidesShown(const TCDrawContext* ctx, CZelDoc* doc)
{
    const TCAppEnv* env = GetAppEnv();
    // With no application environment the option cannot be read and does not hold the guides back.
    if (env && !env->TableDefaults()[kShowTableGuidesOption])
        return false;
    if (ctx && ctx->cleanOutput == 1)
        return false;
    if (doc->m_printing || doc->m_inViewPreview || doc->m_pictureRendering || IsPictureRendering()
        || RunDrawFlags().enhancedExport)
        return false;
    return true;
}

// The operation object a table draws for: the first view's, else the document's own.
TCZelOp* DrawingEngine(CZelDoc* doc)
{
    if (TCZelOp* op = GetFirstViewEngine(doc))
        return op;
    return doc->GetZelOp();
}

// Moves each side outwards by n, in the units of the rectangle; the visibility tests use it to
// keep cells whose lines reach slightly past their rectangle.
TRect Grow(const TRect& r, int32_t n) { return TRect{r.left - n, r.top - n, r.right + n, r.bottom + n}; }

// The cell rectangle of a cell frame; null without one.
const TRect* CellRect(const TCTableCell* cell) { return cell ? cell->GetRect() : nullptr; }

int DrawTableImpl(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, int32_t bottomLimit, bool noCulling);

} // namespace

// ---- edges ---------------------------------------------------------------------------------

int PreferOtherLine(const TCCellLine& own, const TCCellLine& other)
{
    // Returns 1 when the other line should replace the own one. Kind 1 gives way to a higher kind;
    // with any other difference in kind the own line stays, so colours count only between lines of
    // equal kind.
    if (own.m_kind == 1 && other.m_kind > 1)
        return 1;
    if (own.m_kind != other.m_kind)
        return 0;
    if (own.m_colour == 0 && other.m_colour != 0)
        return 1;
    if (own.m_colour == kNoColour && other.m_colour == 0)
        return 1;
    return 0;
}

// Sides are coded 1 left, 2 top, 4 right and 8 bottom. For 4 and 8 the result is the list of
// segments and the rectangle comes back unchanged; for 1 and 2 the returned rectangle carries the
// shifted ends and the list is not touched. A cell without a rectangle gives an empty one.
TRect CollectCellEdgeSegments(TCDrawContext* ctx, int side, TCTableCell* cell, std::vector<TCEdgeSegment>* segments)
{
    const TRect* rp = CellRect(cell);
    CTable* table = cell ? cell->GetTable() : nullptr;
    if (!rp || !table || !table->GetFrame())
        return rp ? *rp : TRect{};
    TRect r = *rp;
    const TRect& t = table->GetFrame()->m_rect;
    const Scale scale(ctx);
    // Joins are adjusted for lines wider than two device pixels, 30 twips at 96 dpi and 100
    // percent. Thinner lines meet well enough at the plain corner.
    const int32_t twoPx = 2 * scale.Pixels(1);
    const TCCellLine& L = cell->Line(TCCellBorderSet::kLeft);
    const TCCellLine& T = cell->Line(TCCellBorderSet::kTop);
    const TCCellLine& R = cell->Line(TCCellBorderSet::kRight);
    const TCCellLine& B = cell->Line(TCCellBorderSet::kBottom);
    // An edge that is itself a wide compound line keeps its plain ends at the corners where this
    // test is made.
    auto compoundWide = [&](const TCCellLine& l) { return l.IsCompound() && l.m_width > twoPx; };

    switch (side) {
    case 4: {
        std::vector<TCEdgeSegment> segs;
        // y is the top of the part of the edge not yet covered. A cell from 0 to 900 beside
        // neighbours 0 to 300 and 300 to 900 gives the segments 0–300 and 300–900.
        int32_t y = r.top;
        bool reached = false;
        if (r.right < t.right) {
            // The search starts at the first row because a tall neighbour may belong to a row
            // above this cell. When the next cell in the same row touches at the same top,
            // starting from the own row is enough.
            TCTableRow* from = table->GetFirstRow();
            if (cell->m_next && cell->m_next->GetLeft() == r.right && cell->m_next->GetTop() == r.top)
                from = cell->GetRow();
            for (TCTableRow* row = from; row && !reached; row = row->GetNextRow())
                for (TCTableCell* c = row->GetFirstCell(); c && !reached; c = c->m_next) {
                    const TRect* cr = CellRect(c);
                    // The neighbour must begin on this edge and contain y; its bottom is
                    // exclusive, so a cell that ends exactly at y is not taken again.
                    if (!cr || cr->left != r.right || cr->top > y || y >= cr->bottom)
                        continue;
                    const int32_t end = std::min(cr->bottom, r.bottom);
                    // The own right line is only provisional here; the loop over the segments
                    // below settles it once the neighbours are known.
                    segs.push_back({y, end, R, c});
                    if (r.bottom <= cr->bottom)
                        reached = true;
                    else
                        y = end;
                }
        }
        // Whatever no neighbour covers keeps the own line. At the right side of the table this is
        // the whole edge.
        if (!reached)
            segs.push_back({y, r.bottom, R, nullptr});
        // A lone neighbour that reaches beyond this cell is dropped, so the own line is used. For
        // a cell from 300 to 600 beside one from 0 to 900, the segment 300–600 keeps the own right
        // line.
        if (segs.size() == 1 && r.right < t.right && segs[0].neighbour) {
            const TRect* nr = CellRect(segs[0].neighbour);
            if (nr->top != segs[0].start || nr->bottom != segs[0].end)
                segs[0].neighbour = nullptr;
        }
        for (TCEdgeSegment& s : segs) {
            if (!s.neighbour)
                continue;
            const TRect& n = *CellRect(s.neighbour);
            const TCCellLine& other = s.neighbour->Line(TCCellBorderSet::kLeft);
            // Cells of equal extent compare their lines, except that a continued cell yields to a
            // neighbour that is not continued. A smaller neighbour lying within this cell's height
            // decides its part alone, and one that overhangs is compared.
            if (n.top == r.top && n.bottom == r.bottom)
                s.line = cell->IsContinued() && !s.neighbour->IsContinued() ? other : Compare(ctx, R, other);
            else if (n.top >= r.top && n.bottom <= r.bottom)
                s.line = other;
            else
                s.line = Compare(ctx, R, other);
        }
        if (segments)
            *segments = std::move(segs);
        return r;
    }
    case 8: {
        std::vector<TCEdgeSegment> segs;
        // x plays the part that y has for the right edge: the left end of what is still uncovered.
        // The walk starts one row further down, since the cells wanted begin at this cell's
        // bottom.
        int32_t x = r.left;
        bool reached = false;
        TCCellLine BL;
        bool haveBL = false;
        if (r.bottom < t.bottom) {
            for (TCTableRow* row = cell->GetRow()->GetNextRow(); row && !reached; row = row->GetNextRow())
                for (TCTableCell* c = row->GetFirstCell(); c && !reached; c = c->m_next) {
                    const TRect* cr = CellRect(c);
                    // Both ends are inclusive here, so a cell that merely touches x gets through;
                    // the x < end test below keeps it from adding an empty segment.
                    if (!cr || cr->top != r.bottom || cr->left > x || x > cr->right)
                        continue;
                    // The cell that starts at the same left edge supplies the vertical line
                    // running on below the corner, which the join at the left end needs.
                    if (cr->left == r.left) {
                        BL = c->Line(TCCellBorderSet::kLeft);
                        haveBL = true;
                    }
                    const int32_t end = std::min(cr->right, r.right);
                    if (x < end) {
                        segs.push_back({x, end, B, c});
                        x = end;
                    }
                    if (r.right <= cr->right)
                        reached = true;
                }
        }
        if (!reached)
            segs.push_back({x, r.right, B, nullptr});
        if (segs.size() == 1 && r.bottom < t.bottom && segs[0].neighbour) {
            const TRect* nr = CellRect(segs[0].neighbour);
            if (nr->left != segs[0].start || nr->right != segs[0].end)
                segs[0].neighbour = nullptr;
        }
        for (TCEdgeSegment& s : segs) {
            if (!s.neighbour)
                continue;
            const TRect& n = *CellRect(s.neighbour);
            const TCCellLine& other = s.neighbour->Line(TCCellBorderSet::kTop);
            // A neighbour narrower than this cell and within its width decides its own part; an
            // equal or overhanging one is compared.
            if (n.left >= r.left && n.right <= r.right && !(n.left == r.left && n.right == r.right))
                s.line = other;
            else
                s.line = Compare(ctx, B, other);
        }
        const int32_t wBL = haveBL ? BL.m_width : -1;
        // wBL is -1 when no cell below shares the left edge, so that half of the test then fails
        // by itself.
        if ((L.m_width > twoPx || wBL >= twoPx) && !compoundWide(B)) {
            const int32_t h = scale.PixelHalf(std::max(L.m_width, wBL));
            int32_t start;
            // At the table's bottom left corner the line runs outwards to fill the corner.
            // Elsewhere it starts past the vertical line if it differs in kind or is thinner, and
            // otherwise runs across it. With a 45 twip vertical at 96 dpi and 100 percent the
            // shift is 15 twips either way.
            if (r.left == t.left && r.bottom == t.bottom)
                start = r.left - h;
            else if (haveBL && (B.m_kind != BL.m_kind || B.m_width < BL.m_width))
                start = r.left + h;
            else if (B.m_kind != L.m_kind || B.m_width < L.m_width)
                start = r.left + h;
            else
                start = r.left - h;
            segs.front().start = start;
        }
        // The right line of the cell below the corner.
        int32_t kBR = -1, wBR = -1;
        // The outer loop goes on while kBR is -1, so a matching cell whose right line has kind -1
        // does not end the search.
        if (r.bottom < t.bottom)
            for (TCTableRow* row = cell->GetRow(); row && kBR == -1; row = row->GetNextRow())
                for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                    if (const TRect* cr = CellRect(c); cr && cr->right == r.right && cr->top == r.bottom) {
                        kBR = c->Line(TCCellBorderSet::kRight).m_kind;
                        wBR = c->Line(TCCellBorderSet::kRight).m_width;
                        break;
                    }
        if ((R.m_width > twoPx || wBR > twoPx) && !compoundWide(B)) {
            const int32_t h = scale.PixelHalf(std::max(R.m_width, wBR));
            int32_t end;
            // A bottom line like the right one runs through the corner. If the right line has the
            // same width above and below the corner but differs from the bottom line, the bottom
            // line stops short: widths 45 and 45 against a bottom line of 15 put the end at
            // r.right - 15 at 96 dpi and 100 percent.
            if (SameKindAndWidth(B, R) || (R.m_kind == -1 && (r.right == t.right || (B.m_kind == kBR && B.m_width == wBR))))
                end = r.right + h;
            else if (R.m_kind == -1 || wBR == R.m_width)
                end = r.right - h;
            else
                end = r.right + h;
            // Only the outermost segment is changed; inner boundaries between segments stay where
            // the neighbours meet.
            segs.back().end = end;
        }
        if (segments)
            *segments = std::move(segs);
        return r;
    }
    case 1: {
        // H is the horizontal line met at the upper end: the own top line at the table's top, else
        // the bottom line of the cell above with the same left edge, else a stand-by line built
        // below.
        TCCellLine H;
        int32_t kindH = -1;
        bool above = false;
        if (r.top == t.top) {
            H = T;
            kindH = T.m_kind;
        } else {
            for (TCTableRow* row = cell->GetRow(); row && !above; row = row->GetPrevRow())
                for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                    if (const TRect* cr = CellRect(c); cr && cr->left == r.left && cr->bottom == r.top) {
                        H = c->Line(TCCellBorderSet::kBottom);
                        kindH = H.m_kind;
                        above = true;
                        break;
                    }
            if (!above)
                H = TCCellLine(0, 0xFFFFFF, 1, 6, 2);
        }
        const int32_t thickH = H.GetDeviceWidth(ctx);
        if (thickH > twoPx && !compoundWide(L)) {
            const int32_t h = scale.PixelHalf(std::max(L.m_width, thickH));
            // The upper end moves down to clear the horizontal line, unless the cell above is
            // found and the left line is the wider one or H has kind -1.
            if (!above || (kindH != -1 && L.m_width <= thickH))
                r.top += h;
        }
        if (B.m_width > twoPx && !compoundWide(L)) {
            bool below = false;
            if (r.bottom < t.bottom)
                for (TCTableRow* row = cell->GetRow(); row && !below; row = row->GetNextRow())
                    for (TCTableCell* c = row->GetFirstCell(); c && !below; c = c->m_next)
                        if (const TRect* cr = CellRect(c); cr && cr->left == r.left && cr->top == r.bottom)
                            below = true;
            // The lower end is raised by half the bottom line's width when no cell continues the
            // edge below, or when the bottom line has a kind other than -1 that differs from the
            // left one.
            if (!below || (B.m_kind != -1 && B.m_kind != L.m_kind))
                r.bottom -= B.m_width / 2;
        }
        return r;
    }
    case 2: {
        // Two compound lines overlap by a fixed number of pixels whatever their width: 4 for kind
        // 9, which is 60 twips at 96 dpi and 100 percent, and 2 for other kinds.
        if (L.IsCompound() && T.IsCompound()) {
            r.left -= scale.Pixels(L.m_kind == 9 ? 4 : 2);
        } else if ((L.m_width > twoPx || T.m_width > twoPx) && !T.IsCompound()) {
            const int32_t h = scale.PixelHalf(L.m_width);
            const TCTableCell* prev = cell->m_prev;
            const bool prevEnds = prev && CellRect(prev) && CellRect(prev)->right == r.left && r.left != t.left;
            // The line runs out over a thick left line at the table's edge, or over one of its own
            // kind and width. It starts later only where the previous cell's top line already
            // matches the left line and so covers the corner.
            if ((r.left == t.left && L.m_width > twoPx) || SameKindAndWidth(T, L))
                r.left -= h;
            else if (prevEnds && SameKindAndWidth(prev->Line(TCCellBorderSet::kTop), L))
                r.left += h;
        }
        if (R.IsCompound() && T.IsCompound()) {
            r.right += scale.Pixels(R.m_kind == 9 ? 4 : 2);
        } else if ((R.m_width > twoPx || T.m_width > twoPx) && !T.IsCompound()) {
            const int32_t h = scale.PixelHalf(R.m_width);
            if ((r.right == t.right && R.m_width > twoPx) || SameKindAndWidth(T, R))
                r.right += h;
        }
        return r;
    }
    default:
        return r;
    }
}

// The outline is drawn clockwise: left side upwards, top to the right, right side downwards,
// bottom to the left. Left and top use the cell's own line without comparing, which suits
// DrawTableImpl because it asks for them at the table's outer edges.
void DrawCellEdge(fw::DC* dc, TCDrawContext* ctx, int side, TCTableCell* cell)
{
    if (!dc || !cell)
        return;
    std::vector<TCEdgeSegment> segs;
    const TRect R = CollectCellEdgeSegments(ctx, side, cell, &segs);
    switch (side) {
    case 1:
        DrawCellEdgeLine(dc, ctx, R.left, R.bottom, R.left, R.top, cell->Line(TCCellBorderSet::kLeft));
        break;
    case 2:
        DrawCellEdgeLine(dc, ctx, R.left, R.top, R.right, R.top, cell->Line(TCCellBorderSet::kTop));
        break;
    case 4:
        for (const TCEdgeSegment& s : segs)
            DrawCellEdgeLine(dc, ctx, R.right, s.start, R.right, s.end, s.line);
        break;
    case 8:
        for (const TCEdgeSegment& s : segs)
            DrawCellEdgeLine(dc, ctx, s.end, R.bottom, s.start, R.bottom, s.line);
        break;
    default:
        break;
    }
}

// Turns a width into a small preview width by way of tenths of a millimetre, 1440 twips being 254
// tenths. The result is the index of the first table entry that is large enough: 20 twips are
// about 3.5 tenths, the entry 4 fits, and 3 is returned. Widths above 50 tenths give 11; a width
// other than zero gives at least 1.
int PreviewLineWidth(int32_t widthTwips)
{
    static constexpr int kTenths[11] = {0, 1, 2, 4, 6, 8, 10, 20, 30, 40, 50};
    if (widthTwips == 0)
        return 0;
    const int tenths = fw::MulDiv(widthTwips * 10, 254, 14400);
    int index = 11;
    for (int i = 0; i < 11; ++i)
        if (kTenths[i] >= tenths) {
            index = i;
            break;
        }
    return std::max(index, 1);
}

// With a context the coordinates are twips. Without one they are taken as device units, the active
// document supplies the line object, and the width comes from PreviewLineWidth.
void DrawCellEdgeLine(fw::DC* dc, TCDrawContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TCCellLine& line)
{
    CZelDoc* doc = ctx ? ctx->doc : GetActiveZelDoc();
    if (!dc || !doc)
        return;
    int width;
    if (ctx) {
        x1 = ctx->ToDeviceX(x1);
        x2 = ctx->ToDeviceX(x2);
        y1 = ctx->ToDeviceY(y1);
        y2 = ctx->ToDeviceY(y2);
        // A positive width never falls below one pixel, so thin lines survive a small zoom: 45
        // twips at 96 dpi are 3 pixels at 100 percent and still 1 at 10 percent.
        width = line.m_width > 0 ? std::max(1, fw::MulDiv(line.m_width, ctx->zoom * ctx->dpiX / 100, 1440)) : 0;
    } else {
        width = PreviewLineWidth(line.m_width);
    }
    // A line counts as visible only when colour, width and style all allow it; anything else drops
    // through to the guide.
    if (line.m_colour != kNoColour && line.m_width != 0 && line.m_style != 0) {
        if (line.m_kind == 0)
            return; // a line of no kind draws nothing
        // The document's default line object is borrowed by reference as a scratch shape, so its
        // geometry is reset and the pen, rectangle and points are set anew for each call.
        TCDrawLine& shape = doc->GetDefaultLine();
        shape.ResetGeometry();
        shape.SetPen(line.m_kind, width, line.m_colour, shape.m_pen.m_backColor, 2, 0);
        shape.SetFrameRect(TRect{x1, y1, x2, y2});
        shape.SetPoints({TPoint{x1, y1}, TPoint{x2, y2}});
        if (DrawInDeviceUnits(shape, *dc))
            return;
        // The plain form until the line object draws pen kinds: a solid line of the width.
        DrawStraightLine(*dc, x1, y1, x2, y2, std::max(width, 1), line.m_colour);
        return;
    }
    if (!GuidesShown(ctx, doc))
        return;
    // Slanted guides, as for an invisible diagonal, are solid; the dotted pen is kept for
    // horizontal and vertical ones.
    if (x1 != x2 && y1 != y2) {
        DrawSolidLine(dc, x1, y1, x2, y2, 1, kGuideGrey);
        return;
    }
    const fw::LogPen old = dc->SelectPen(fw::LogPen::Cosmetic(kGuideGrey, fw::PS_DOT));
    // With a transparent background the gaps of the dotted pen leave what lies beneath visible.
    const int oldMode = dc->SetBkMode(fw::TRANSPARENT);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SetBkMode(oldMode);
    dc->SelectPen(old);
}

// ---- diagonals -----------------------------------------------------------------------------

void DrawCellDiagonals(fw::DC* dc, TCDrawContext* ctx, const TCCellDiagonal* diagonal, const TRect& r)
{
    if (!diagonal || diagonal->m_flags == 0)
        return;
    // The two flags are tested separately, so a cell can carry both diagonals and show a cross.
    if (diagonal->m_flags & TCCellDiagonal::kFalling) {
        const TCCellLine& l = diagonal->m_falling;
        // Only kind 1 from a width of 6 upwards is painted as a filled band; other lines take the
        // ordinary edge path.
        if (l.m_kind == 1 && l.m_width >= 6)
            DrawThickDiagonal(dc, ctx, 1, diagonal, r);
        else
            DrawCellEdgeLine(dc, ctx, r.left, r.top, r.right, r.bottom, l);
    }
    if (diagonal->m_flags & TCCellDiagonal::kRising) {
        const TCCellLine& l = diagonal->m_rising;
        if (l.m_kind == 1 && l.m_width >= 6)
            DrawThickDiagonal(dc, ctx, 2, diagonal, r);
        else
            DrawCellEdgeLine(dc, ctx, r.right, r.top, r.left, r.bottom, l);
    }
}

void DrawThickDiagonal(fw::DC* dc, TCDrawContext* ctx, int which, const TCCellDiagonal* diagonal, const TRect& r)
{
    if (!dc || !ctx || !diagonal || (which != 1 && which != 2))
        return;
    const TCCellLine& l = which == 1 ? diagonal->m_falling : diagonal->m_rising;
    const TRect d = ctx->ToDevice(r);
    const int half = fw::MulDiv(l.m_width, ctx->zoom * ctx->dpiX / 100, 1440) / 2;
    // Below two pixels there is no half width to offset by, so the ordinary line is used: 15 twips
    // at 96 dpi and 100 percent are 1 pixel and the half is 0, while 45 twips give 1.
    if (half == 0) {
        if (which == 1)
            DrawCellEdgeLine(dc, ctx, r.left, r.top, r.right, r.bottom, l);
        else
            DrawCellEdgeLine(dc, ctx, r.right, r.top, r.left, r.bottom, l);
        return;
    }
    const QPointF start = which == 1 ? QPointF(d.left, d.top) : QPointF(d.right, d.top);
    const QPointF end = which == 1 ? QPointF(d.right, d.bottom) : QPointF(d.left, d.bottom);
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    // A rectangle without extent would lead to a division by zero in the normal below.
    if (length <= 0)
        return;
    // The band's corners: both ends moved half the width to either side of the diagonal.
    const QPointF normal(-(end.y() - start.y()) / length * half, (end.x() - start.x()) / length * half);
    // The corners are listed in order around the band, so the polygon does not cross itself.
    const QPoint band[4] = {(start - normal).toPoint(), (start + normal).toPoint(), (end + normal).toPoint(),
                            (end - normal).toPoint()};
    const int saved = dc->SaveDC();
    // The band's corners stick out past the cell, and the clip cuts them off at its rectangle.
    // SaveDC and RestoreDC enclose it together with the pen and brush, so all three are undone at
    // once.
    dc->IntersectClipRect(d.left, d.top, d.right, d.bottom);
    // An outline would add to the band's width, so only the brush paints.
    dc->SelectPen(fw::LogPen::Null());
    dc->SelectBrush(fw::LogBrush::Solid(l.m_colour));
    dc->Polygon(band);
    dc->RestoreDC(saved);
}

// ---- whole tables --------------------------------------------------------------------------

namespace {

// Returns 1 once the table has been painted and 0 when there is nothing to paint or it is out of
// view. A bottomLimit of 0 means no limit; any other value restricts painting to cells that end at
// or above it and leaves out the heading rows and the outline.
int DrawTableImpl(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, int32_t bottomLimit, bool noCulling)
{
    if (!dc || !ctx || !frame || frame->m_type != TCFrame::kTable)
        return 0;
    CTable* table = dynamic_cast<CTable*>(frame->GetContent());
    CZelDoc* doc = ctx->doc;
    if (!table || !table->GetFirstRow() || !doc)
        return 0;
    TCZelOp* op = DrawingEngine(doc);
    TCPage* page = frame->GetPage();
    if (!page && doc->GetBodyPages() && doc->GetBodyPages()->GetSize() > 0)
        page = doc->GetBodyPages()->GetAt(0);
    const bool masterPage = page && doc->GetMasterPages() && page->GetOwner() == doc->GetMasterPages();
    if (!table->GetFirstCell())
        return 0;

    // Culling applies only to ordinary painting in a view. Printing, pictures, export, embedded
    // documents and master pages paint every cell, as does a caller that sets noCulling.
    const bool cull = !noCulling && op && op->GetView() && page && !doc->m_printing && !doc->m_renderAll
                      && !doc->m_pictureRendering && !IsPictureRendering() && !doc->m_embedded && !masterPage
                      && !RunDrawFlags().enhancedExport;
    if (cull) {
        TCTableManager* manager = doc->GetTableManager();
        // The current table gets a wider margin, 360 twips or a quarter of an inch, against 60 for
        // the others.
        const int32_t grow = manager && manager->m_currentTableId == table->m_tableId ? 360 : 60;
        if (op->GetRectVisibility(page, Grow(frame->m_rect, grow)) != 0)
            return 0;
    }
    auto visible = [&](const TCTableCell* c) {
        const TRect* r = c->GetRect();
        if (!r)
            return false;
        // A cell that crosses the limit is left out whole, not cut.
        if (bottomLimit && r->bottom > bottomLimit)
            return false;
        return !cull || op->GetRectVisibility(page, Grow(*r, 60)) == 0;
    };

    // Contents are finished for the whole table before any edge is drawn; in a single pass the
    // next cell's content could paint over an edge just drawn.
    for (TCTableRow* row = table->GetFirstRow(); row; row = row->GetNextRow())
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
            if (TCFrame* f = c->GetFrame(); f && visible(c)) {
                f->Draw(dc, ctx);
                DrawCellDiagonals(dc, ctx, c->GetDiagonal(), f->m_rect);
            }
    const TRect& t = frame->m_rect;
    for (TCTableRow* row = table->GetFirstRow(); row; row = row->GetNextRow())
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
            if (!visible(c))
                continue;
            // Top and left edges are drawn only along the outside of the table. Inner ones come
            // from the right and bottom edges of the cells before them, so a shared line is not
            // painted twice.
            if (row == table->GetFirstRow() && c->GetTop() == t.top)
                DrawCellEdge(dc, ctx, 2, c);
            if (c->GetLeft() == t.left)
                DrawCellEdge(dc, ctx, 1, c);
            DrawCellEdge(dc, ctx, 4, c);
            DrawCellEdge(dc, ctx, 8, c);
        }
    // Skipping this step under a limit also ends the recursion, because DrawRepeatedHeadingRows
    // calls back into this function with one.
    if (!bottomLimit) {
        // Heading rows are repeated only in a chained piece that has room for them, that is, when
        // its first cell starts below the top of the frame.
        if (table->m_headingRows > 0 && table->IsInChain() && t.top < table->GetFirstCell()->GetTop())
            DrawRepeatedHeadingRows(dc, ctx, page, table);
        DrawMarkedCellsOutline(dc, ctx, page, table);
    }
    return 1;
}

} // namespace

int DrawTable(fw::DC* dc, TCDrawContext* ctx, TCFrame* tableFrame, int32_t bottomLimit)
{
    return DrawTableImpl(dc, ctx, tableFrame, bottomLimit, false);
}

void DrawRepeatedHeadingRows(fw::DC* dc, TCDrawContext* ctx, TCPage* page, CTable* table)
{
    if (!dc || !ctx || !page || !table || !table->GetFrame() || !ctx->doc)
        return;
    CZelDoc* doc = ctx->doc;
    TCFrame* frame = table->GetFrame();
    TCLine* anchor = frame->m_anchorLine;
    if (!anchor || !anchor->GetFrame())
        (void)GetPrevTablePiece(doc, table); // finds and caches the anchor on its way
    anchor = frame->m_anchorLine;
    if (!anchor || !anchor->GetFrame() || anchor->GetFrame()->m_type != TCFrame::kBodyText)
        return;
    CTable* first = GetFirstTablePiece(doc, table);
    // The first piece shows its own heading rows, so there is nothing to repeat on it.
    if (!first || first == table || first->m_tableId != table->m_tableId || !first->GetFrame()
        || !first->GetFrame()->GetPage())
        return;
    const TRect& from = first->GetFrame()->m_rect;
    const int32_t h = GetHeadingRowsHeight(doc, first);
    if (h <= 0)
        return;
    // The first piece's heading rows are drawn through a context moved onto this frame, so nothing
    // of the document moves while it paints.
    TCDrawContext moved = *ctx;
    // Only the distance between the two frames is added, so the context's own origin still counts.
    moved.originX += ctx->ToDeviceX(frame->m_rect.left, false) - ctx->ToDeviceX(from.left, false);
    moved.originY += ctx->ToDeviceY(frame->m_rect.top, false) - ctx->ToDeviceY(from.top, false);
    // The limit is in the first piece's coordinates: with its top at 2000 and headings 500 high,
    // cells ending at or above 2500 are painted. Culling is off because it would test the first
    // piece's place on the page, not the place painted.
    DrawTableImpl(dc, &moved, first->GetFrame(), from.top + h, true);
}

// Draws one band around the union of all marked cells in this piece, and only while its table is
// the current one of the table manager.
void DrawMarkedCellsOutline(fw::DC* dc, TCDrawContext* ctx, TCPage* page, CTable* table)
{
    CZelDoc* doc = ctx ? ctx->doc : nullptr;
    TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
    const auto& runsOf = TableManagerServices().markedRuns;
    if (!dc || !page || !table || !manager || !runsOf || doc->m_inViewPreview || manager->m_currentTableId == -1
        || manager->m_currentTableId != table->m_tableId || !manager->m_operation || doc->m_embedded
        || RunDrawFlags().enhancedExport || !manager->m_currentTable || !table->GetFirstCell())
        return;
    TRect all{};
    bool any = false;
    for (const std::vector<TCFrame*>& run : runsOf(*manager)) {
        // A run is assigned to a piece by its first frame, so runs marked in other pieces of the
        // chain do not widen this box.
        if (run.empty() || !CellOfFrame(run.front()) || CellOfFrame(run.front())->GetTable() != table)
            continue;
        for (TCFrame* f : run) {
            const TRect& r = f->m_rect;
            // The first rectangle is taken as it is; joining it with the empty start value would
            // stretch the box to the origin.
            all = any ? TRect{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                              std::max(all.bottom, r.bottom)}
                      : r;
            any = true;
        }
    }
    if (!any || all.Width() <= 0 || all.Height() <= 0)
        return;
    manager->m_operation->PageToDeviceRect(page, &all);
    // The inset follows the conversion and so is in device units: a box from 100 to 200 becomes
    // 103 to 199.
    all = TRect{all.left + 3, all.top + 3, all.right - 1, all.bottom - 1};
    DrawRectFrameBand(*dc, all, 4, 1, kGuideGrey);
}

// ---- dialog helpers ------------------------------------------------------------------------

void DrawTablePreviewGrid(fw::DC* dc, int rows, int columns, int left, int top, int right, int bottom)
{
    if (!dc)
        return;
    // At least one row and column are assumed, which also keeps the divisions below from dividing
    // by zero.
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    const fw::LogPen oldPen = dc->SelectPen(fw::LogPen::Solid(0, 1));
    DrawEmptyRect(dc, TRect{left, top, right, bottom});
    dc->SelectPen(oldPen);
    const float dx = float(right - left) / float(columns);
    const float dy = float(bottom - top) / float(rows);
    const TCCellLine line(0, 0xFFFFFF, 1, 1, 2);
    float y = float(top);
    for (int k = 1; k < rows; ++k) {
        // The position is summed as a float and cut to an integer only for drawing, so the loss
        // does not build up: 100 pixels in 3 columns put the lines at 33 and 66.
        y += dy;
        // The null context makes the coordinates count as device units; with no active document
        // the inner lines are not drawn.
        DrawCellEdgeLine(dc, nullptr, left, int(y), left + int(float(columns) * dx), int(y), line);
    }
    float x = float(left);
    for (int k = 1; k < columns; ++k) {
        x += dx;
        DrawCellEdgeLine(dc, nullptr, int(x), top, int(x), top + int(float(rows) * dy), line);
    }
}

// Draws two strokes meeting at (x, y) with the pen the caller has selected. Types 0 to 3 are
// corners: left and up, left and down, right and up, right and down. Types 4 to 7 are tees
// pointing left, right, up and down, whose cross stroke is centred on the point with half an arm
// to each side. With arm 10 at (50, 50), type 0 runs from (40, 50) and from (50, 40) to the point.
void DrawCornerMark(fw::DC* dc, int x, int y, int arm, int type)
{
    if (!dc || type < 0 || type > 7)
        return;
    int hx1, hx2, vy1, vy2;
    switch (type) {
    case 0: case 1: case 4: hx1 = x - arm; hx2 = x; break;
    case 2: case 3: case 5: hx1 = x; hx2 = x + arm; break;
    default: hx1 = x - arm / 2; hx2 = x + arm / 2; break;
    }
    switch (type) {
    case 0: case 2: case 6: vy1 = y - arm; vy2 = y; break;
    case 1: case 3: case 7: vy1 = y; vy2 = y + arm; break;
    default: vy1 = y - arm / 2; vy2 = y + arm / 2; break;
    }
    dc->MoveTo(hx1, y);
    dc->LineTo(hx2, y);
    dc->MoveTo(x, vy1);
    dc->LineTo(x, vy2);
}

void DrawSolidLine(fw::DC* dc, int x1, int y1, int x2, int y2, int penWidth, uint32_t colour)
{
    if (!dc)
        return;
    const fw::LogPen old = dc->SelectPen(fw::LogPen::Solid(colour, penWidth));
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectPen(old);
}

// The null brush leaves the inside unpainted, and the outline uses whatever pen the caller has
// selected.
void DrawEmptyRect(fw::DC* dc, const TRect& r)
{
    if (!dc)
        return;
    const fw::LogBrush old = dc->SelectBrush(fw::StockBrush(fw::NULL_BRUSH));
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
    dc->SelectBrush(old);
}
