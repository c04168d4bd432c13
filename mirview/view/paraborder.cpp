/*
 * Paints paragraph shading and borders in two passes that share one loop: find the first line that
 * qualifies, extend the run while the settings match, unite the rectangles of its two end lines,
 * draw, and resume at the line after the run. Settings are decoded again from the paragraph
 * attribute whenever a line is examined, so nothing is cached between passes. A line whose Y is -1
 * ends the walk. The shading pass also sets m_hasParaBorders on the frame; the border pass neither
 * reads nor sets it.
 */
#include "view/paraborder.h"

#include <algorithm>
#include <array>

#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "framework/gdi/dc.h"
#include "framework/records.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "view/frametext.h"

namespace {

// The border and shading block of a paragraph attribute.
struct BorderBlock {
    // Bits 0x01, 0x02, 0x04 and 0x08 select top, bottom, left and right in horizontal text, 0x10 a
    // rule along each line, and 0x20 a shadow, drawn only when the value is exactly 0x2F.
    uint8_t flags = 0;
    uint8_t style = 0;
    // Zero means no shading; other values are passed on less one as the fill pattern.
    uint8_t pattern = 0;
    uint8_t shadowSize = 0;
    int32_t width = 0;
    uint32_t colour = 0;
    uint32_t shadeColour = 0;
    uint32_t shadeBack = 0;
    uint32_t shadowColour = 0;
};

// The block is four single bytes followed by five 32-bit values at offsets 4 to 20, which fills
// the 24 bytes exactly.
BorderBlock ReadBlock(const TCParaAtt& para)
{
    const std::array<uint8_t, 24> b = para.GetBorderBlock();
    BorderBlock out;
    out.flags = b[0];
    out.style = b[1];
    out.pattern = b[2];
    out.shadowSize = b[3];
    out.width = int32_t(fw::GetU32(b.data() + 4));
    out.colour = fw::GetU32(b.data() + 8);
    out.shadeColour = fw::GetU32(b.data() + 12);
    out.shadeBack = fw::GetU32(b.data() + 16);
    out.shadowColour = fw::GetU32(b.data() + 20);
    return out;
}

BorderBlock BlockOf(const TCParaAttArray* paras, const TCLine* line)
{
    return ReadBlock(paras->GetAt(line->GetParaAttIndex()));
}

bool SameShading(const BorderBlock& a, const BorderBlock& b)
{
    return a.pattern == b.pattern && a.shadeColour == b.shadeColour && a.shadeBack == b.shadeBack;
}

// Width and shadow settings are not compared, so a run may mix them; DrawFrameBorders takes them
// from the run's last line.
bool SameBorder(const BorderBlock& a, const BorderBlock& b)
{
    return a.flags == b.flags && a.style == b.style && a.colour == b.colour;
}

// The union of the first and last line's decoration rectangles in device units.
bool RunRect(CZelDoc* doc, TCDrawContext* ctx, TCFrame* frame, TCLine* first, TCLine* last, TRect* out)
{
    // If either end line has no rectangle, *out stays untouched and the caller skips the whole
    // run.
    TRect a, b;
    if (!GetLineDecorationRect(doc, frame, first, &a) || !GetLineDecorationRect(doc, frame, last, &b))
        return false;
    // Lines between the two ends are not consulted. Ends of (10,0)-(100,20) and (10,40)-(90,60)
    // give (10,0)-(100,60).
    const TRect u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
    *out = ctx->ToDevice(u);
    return true;
}

} // namespace

TCLine* FindShadedLine(const TCParaAttArray* paras, TCFrame* frame, TCLineList* lines, TCLine* from)
{
    for (TCLine* l = from; l; l = lines->GetNext(l)) {
        if (l->GetY() == -1)
            return nullptr;
        const BorderBlock b = BlockOf(paras, l);
        // Tested before the pattern, so bordered lines without shading are noted while being
        // passed over.
        if (b.flags && frame)
            frame->m_hasParaBorders = true;
        if (b.pattern)
            return l;
    }
    return nullptr;
}

TCLine* ExtendShadedRun(const TCParaAttArray* paras, TCFrame* frame, TCLineList* lines, TCLine* first)
{
    const BorderBlock start = BlockOf(paras, first);
    TCLine* last = first;
    for (TCLine* l = lines->GetNext(first); l && l->GetY() != -1; l = lines->GetNext(l)) {
        const BorderBlock b = BlockOf(paras, l);
        if (b.flags && frame)
            frame->m_hasParaBorders = true;
        // An equal index means the same attribute, which saves the comparison. Otherwise each line
        // is held against the run's first line, not its neighbour.
        if (l->GetParaAttIndex() != first->GetParaAttIndex() && !SameShading(start, b))
            break;
        last = l;
    }
    return last;
}

TCLine* FindBorderedLine(const TCParaAttArray* paras, TCLineList* lines, TCLine* from)
{
    for (TCLine* l = from; l; l = lines->GetNext(l)) {
        if (l->GetY() == -1)
            return nullptr;
        if (BlockOf(paras, l).flags)
            return l;
    }
    return nullptr;
}

TCLine* ExtendBorderedRun(const TCParaAttArray* paras, TCLineList* lines, TCLine* first)
{
    const BorderBlock start = BlockOf(paras, first);
    TCLine* last = first;
    for (TCLine* l = lines->GetNext(first); l && l->GetY() != -1; l = lines->GetNext(l)) {
        if (l->GetParaAttIndex() != first->GetParaAttIndex() && !SameBorder(start, BlockOf(paras, l)))
            break;
        last = l;
    }
    return last;
}

void DrawFrameShading(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame)
{
    if (!dc || !ctx || !ctx->doc || !frame)
        return;
    CZelDoc* doc = ctx->doc;
    const TCParaAttArray* paras = doc->GetParaAttArray();
    TCLineList* lines = frame->GetLineList();
    if (!paras || !lines)
        return;
    for (TCLine* from = lines->GetFirst(); from;) {
        TCLine* first = FindShadedLine(paras, frame, lines, from);
        if (!first)
            break;
        TCLine* last = ExtendShadedRun(paras, frame, lines, first);
        TRect r;
        if (RunRect(doc, ctx, frame, first, last, &r)) {
            const BorderBlock b = BlockOf(paras, last);
            // The fill's second colour travels through the DC's background colour, so the old one
            // is put back for later drawing.
            const uint32_t savedBk = dc->SetBkColor(b.shadeBack);
            // The subtraction cannot go below zero: the run starts at a non-zero pattern and its
            // last line has the same one.
            FillRectPattern(*dc, r.left, r.top, r.right, r.bottom, b.pattern - 1, b.shadeColour);
            dc->SetBkColor(savedBk);
        }
        from = lines->GetNext(last);
    }
}

void DrawFrameBorders(TCDrawRectangle* rectObject, TCDrawLine* lineObject, fw::DC* dc, TCDrawContext* ctx,
                      TCFrame* frame)
{
    if (!dc || !ctx || !ctx->doc || !frame)
        return;
    CZelDoc* doc = ctx->doc;
    const TCParaAttArray* paras = doc->GetParaAttArray();
    TCLineList* lines = frame->GetLineList();
    if (!paras || !lines)
        return;
    const bool vertical = frame->m_textDirection != 0;
    for (TCLine* from = lines->GetFirst(); from;) {
        TCLine* first = FindBorderedLine(paras, lines, from);
        if (!first)
            break;
        TCLine* last = ExtendBorderedRun(paras, lines, first);
        // Advance before the rectangle test; otherwise the continue below would find the same run
        // forever.
        from = lines->GetNext(last);
        TRect r;
        if (!RunRect(doc, ctx, frame, first, last, &r))
            continue;
        const BorderBlock b = BlockOf(paras, last);
        // Thickness is measured across the text lines, along x for vertical text, and thin borders
        // still get one device unit.
        const int w = std::max(1, vertical ? ctx->ToDeviceX(b.width, false) : ctx->ToDeviceY(b.width, false));
        // An exact match: 0x1F, four sides plus line rules, goes through the separate sides below.
        if (b.flags == 0x0F || b.flags == 0x2F) {
            if ((b.flags & 0x20) && b.shadowSize) {
                const int s = std::max(2, vertical ? ctx->ToDeviceX(b.shadowSize, false) : ctx->ToDeviceY(b.shadowSize, false));
                if (!vertical) {
                    // With r (10,10)-(110,60) and s 4, the strips are (14,60)-(114,64) and
                    // (110,14)-(114,64). The box is drawn after them.
                    FillRectPattern(*dc, r.left + s, r.bottom, r.right + s, r.bottom + s, 1, b.shadowColour);
                    FillRectPattern(*dc, r.right, r.top + s, r.right + s, r.bottom + s, 1, b.shadowColour);
                } else {
                    // In vertical text the shadow falls to the left and below instead.
                    FillRectPattern(*dc, r.left - s, r.top + s, r.left, r.bottom + s, 1, b.shadowColour);
                    FillRectPattern(*dc, r.left - s, r.bottom, r.right - s, r.bottom + s, 1, b.shadowColour);
                }
            }
            DrawStyledRect(rectObject, *dc, r, b.style, w, 1, b.colour);
            continue;
        }
        auto side = [&](int x1, int y1, int x2, int y2) {
            DrawStyledLine(lineObject, *dc, x1, y1, x2, y2, b.style, w, 2, b.colour);
        };
        if (!vertical) {
            if (b.flags & 0x01) side(r.left, r.top, r.right, r.top);
            if (b.flags & 0x02) side(r.left, r.bottom, r.right, r.bottom);
            if (b.flags & 0x04) side(r.left, r.top, r.left, r.bottom);
            if (b.flags & 0x08) side(r.right, r.top, r.right, r.bottom);
        } else {
            // The sides turn a quarter clockwise with the text: top becomes right, right bottom,
            // bottom left and left top.
            if (b.flags & 0x01) side(r.right, r.top, r.right, r.bottom);
            if (b.flags & 0x02) side(r.left, r.top, r.left, r.bottom);
            if (b.flags & 0x04) side(r.left, r.top, r.right, r.top);
            if (b.flags & 0x08) side(r.left, r.bottom, r.right, r.bottom);
        }
        if (b.flags & 0x10) {
            const int rw = std::max(2, vertical ? ctx->ToDeviceX(b.width, false) : ctx->ToDeviceY(b.width, false));
            for (TCLine* l = first; l; l = lines->GetNext(l)) {
                TRect lr;
                if (GetLineDecorationRect(doc, frame, l, &lr)) {
                    const TRect d = ctx->ToDevice(lr);
                    if (!vertical) {
                        // Keeps the rule inside the line's rectangle: bottom 100 and rw 4 give 97.
                        const int ly = d.bottom - (rw / 2 + 1);
                        DrawStyledLine(lineObject, *dc, d.left, ly, d.right, ly, b.style, rw, 2, b.colour);
                    } else {
                        const int lx = d.left + rw / 2 + 1;
                        DrawStyledLine(lineObject, *dc, lx, d.top, lx, d.bottom, b.style, rw, 2, b.colour);
                    }
                }
                // Checked after drawing, so the last line gets its rule too.
                if (l == last)
                    break;
            }
        }
    }
}
