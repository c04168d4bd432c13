#include "view/linedecor.h"

#include <algorithm>
#include <vector>

#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "fields/datefields.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "fields/mergefields.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "layout/runoutput.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "view/frametext.h"
#include "view/linedraw.h"
#include "view/pagedraw.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kHighlightColour = 0x00FFFF;
constexpr uint32_t kSummaryColour = 0x80FFFF;
constexpr uint32_t kSpellMark = 1u << 31;
constexpr uint32_t kDocGridLayout = 0x400000;

bool OnScreenForFields(const CZelDoc* doc)
{
    return doc->m_printing == int(IsPictureRendering()) && !doc->m_inViewPreview;
}

// Whether the highlight list holds (line, index); a hit moves the cursor there, a miss resets it.
bool InHighlightList(CZelDoc* doc, const TCLine* line, int index)
{
    auto& list = doc->m_highlights;
    if (list.empty())
        return false;
    const size_t n = list.size();
    size_t start = doc->m_highlightCursor >= 0 && size_t(doc->m_highlightCursor) < n ? size_t(doc->m_highlightCursor) : 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t at = (start + k) % n;
        if (list[at].line == line && list[at].index == index) {
            doc->m_highlightCursor = int32_t(at);
            return true;
        }
    }
    doc->m_highlightCursor = 0;
    return false;
}

bool IsHighlightAtCursor(const CZelDoc* doc, const TCLine* line, int index)
{
    const auto& list = doc->m_highlights;
    const int32_t c = doc->m_highlightCursor;
    return c >= 0 && size_t(c) < list.size() && list[size_t(c)].line == line && list[size_t(c)].index == index;
}

const TCTextAttSource* AttSource(CZelDoc* doc)
{
    return ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
}

// The background colour of a node, or kNone.
uint32_t NodeBackground(CZelDoc* doc, TCLine* line, int index, const TCCharNode& node, const TCTextAtt& att)
{
    if (node.IsObject() || node.IsMarkedPlain(AttSource(doc)))
        return kNone;
    if (DrawState().summaryShown && node.HasSpellMark())
        return kSummaryColour;
    const uint32_t own = (att.GetStyle() & TCTextAtt::kStyleReverse) ? att.GetTextColor()
                         : att.GetBackShown()                          ? att.GetBackColor()
                                                                       : kNone;
    if (node.kind == 4 && node.flags && OnScreenForFields(doc)) {
        if ((node.flags & 1) && doc->GetFieldArray())
            doc->m_currentField = doc->GetFieldArray()->FindById(node.value);
        if (TCField* field = doc->m_currentField) {
            const uint32_t shade = field->GetShadeColor();
            if (shade != kNone) {
                const bool keepsOwn = dynamic_cast<TCField_TimeDate*>(field) || dynamic_cast<TCField_Ref*>(field);
                if (!(keepsOwn && att.GetBackShown()))
                    return shade;
            }
        }
    }
    if (InHighlightList(doc, line, index))
        return kHighlightColour;
    return own;
}

} // namespace

namespace {

// Line style code and offset away from the text of an underline style.
void UnderlineLook(int style, int& code, int& offset)
{
    code = 1;
    offset = 0;
    switch (style) {
    case 6: code = 3; break;
    case 8: code = 2; break;
    case 10: code = 4; break;
    case 12: code = 5; break;
    case 14: code = 6; offset = 2; break;
    case 16: code = 7; offset = 2; break;
    case 32: code = 8; offset = 2; break;
    case 48: code = 9; offset = 4; break;
    default: break;
    }
}

// Where one line's backgrounds and decorations go on the device. Along the line runs x in
// horizontal writing and y in vertical writing, from the frame's edge; across it the distance is
// counted from the line's axis (the baseline), positive away from the text: below a horizontal
// baseline, left of a vertical axis.
struct LineAxes {
    TCDrawContext* ctx = nullptr;
    TCFrame* frame = nullptr;
    TCLine* line = nullptr;
    bool vertical = false;
    int origin = 0; // device position of the frame's left (top) edge along the line
    int axis = 0;   // device position of the baseline across the line
    int segments = 0;
    // Right-to-left nodes were laid out from the right: their x is their left edge.
    bool rightToLeft = false;

    int Along(int32_t offset) const
    {
        return origin + (vertical ? ctx->ToDeviceY(offset, false) : ctx->ToDeviceX(offset, false));
    }
    QPoint At(int along, int across) const
    {
        return vertical ? QPoint(axis - across, along) : QPoint(along, axis + across);
    }
    int32_t FrameEdge() const { return vertical ? frame->m_rect.top : frame->m_rect.left; }
};

// A stretch along the line, frame-relative twips.
struct Extent {
    int32_t from = 0;
    int32_t to = 0;
    bool Touches(const Extent& o) const { return from == o.to || to == o.from; }
    void Join(const Extent& o)
    {
        from = std::min(from, o.from);
        to = std::max(to, o.to);
    }
};

// The stretch a node covers: from its position to where it ends, kept inside the wrap segment
// it stands in, so nothing is drawn over a gap that a wrapped frame cut into the line.
Extent NodeExtent(CZelDoc* doc, const LineAxes& a, int i)
{
    const TCCharNodeArray* nodes = a.line->GetNodes();
    const std::vector<int32_t>& xs = a.line->XPositions();
    const int count = nodes->GetSize();
    Extent e{xs[size_t(i)], xs[size_t(i) + 1]};
    if (a.rightToLeft) {
        // Positions tile the line, so the nearest one to the right closes the node.
        e.to = RightToLeftEdge(xs.data(), count + 1, i);
        if (e.to <= e.from) {
            const TCCharNode& n = (*nodes)[i];
            const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(n.attr);
            e.to = e.from + std::max(0, MeasureCharsWithAttr(doc, att, n.TextCode(), &n, nodes, i));
        }
    }
    if (e.to < e.from)
        e.to = e.from;
    const TCWrapSegmentTable& table = WrapSegments();
    const int32_t edge = a.FrameEdge();
    for (int s = 0; s < std::min(a.segments, table.count); ++s) {
        const int32_t start = table.segments[size_t(s)].start - edge, end = table.segments[size_t(s)].end - edge;
        if (end > e.from) {
            e.from = std::max(e.from, start);
            e.to = std::max(e.from, std::min(e.to, end));
            break;
        }
    }
    return e;
}

bool LineDrawable(CZelDoc* doc, TCLine* line)
{
    const TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    return doc->GetTextAttArray() && count > 0 && int(line->XPositions().size()) >= count + 1;
}

void FillBackgrounds(fw::DC* dc, const LineAxes& a)
{
    CZelDoc* doc = a.ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCCharNodeArray* nodes = a.line->GetNodes();
    const int count = nodes->GetSize();
    if (a.line->GetLineFlag(5))
        SetFieldAtLineStart(doc, a.line);
    const int thickness = a.vertical ? a.ctx->ToDeviceX(a.line->GetAscent(), false)
                                     : a.ctx->ToDeviceY(a.line->GetAscent(), false);
    // The band runs from the baseline towards the text over the line's ascent.
    auto fill = [&](const Extent& run, uint32_t colour) {
        if (colour == kNone || run.to <= run.from)
            return;
        const QPoint p = a.At(a.Along(run.from), -thickness), q = a.At(a.Along(run.to), 0);
        FillSolidRectKeepBk(*dc, TRect{std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::max(p.x(), q.x()),
                                       std::max(p.y(), q.y())},
                            colour, true);
    };
    Extent run;
    uint32_t runColour = kNone;
    // On the master page a page number is laid out once but drawn with each page's number: one
    // drawn wider than laid out moves the runs after it right, as the text pass moves the text.
    int32_t shift = 0;
    const bool masterNumbers = !a.vertical && DrawState().masterPass;
    const std::vector<int32_t>& xs = a.line->XPositions();
    for (int i = 0; i < count; ++i) {
        const TCCharNode& node = (*nodes)[i];
        const TCTextAtt& att = atts->GetAtOrDefault(node.attr);
        // Every node is asked in order: field marks and the highlight cursor move as they go.
        const uint32_t colour = NodeBackground(doc, a.line, i, node, att);
        Extent e = NodeExtent(doc, a, i);
        e.from += shift;
        e.to += shift;
        if (masterNumbers && node.kind == 0 && (node.flags & 0x10) && i + 1 < count) {
            const int32_t laid = xs[size_t(i) + 1] - xs[size_t(i)];
            const int32_t excess = MeasureAutoText(doc, a.frame->GetPage(), &att, &node) - laid;
            if (excess > 0) {
                // A right-aligned or centred number that opens its line grows to the left (by half
                // when centred), as the text pass draws it.
                int32_t left = 0;
                const int align = doc->GetParaAttArray()
                                      ? doc->GetParaAttArray()->GetAt(a.line->GetParaAttIndex()).GetAlignment()
                                      : 0;
                if (i == 0 && (align == 1 || align == 2))
                    left = align == 2 ? excess / 2 : excess;
                e.from -= left;
                e.to += excess - left;
                shift += excess - left;
            }
        }
        if (i > 0 && colour == runColour && run.Touches(e)) {
            run.Join(e);
            continue;
        }
        if (i > 0)
            fill(run, runColour);
        run = e;
        runColour = colour;
    }
    fill(run, runColour);
}

// One underline run in its style along the line at the axis; the style's offset moves it away
// from the text.
void UnderlineAlong(fw::DC* dc, const LineAxes& a, int from, int to, int style, uint32_t colour)
{
    int code = 1, offset = 0;
    UnderlineLook(style, code, offset);
    const QPoint p = a.At(from, offset), q = a.At(to, offset);
    TCDrawLine shape;
    DrawStyledLine(&shape, *dc, p.x(), p.y(), q.x(), q.y(), code, 1, 2, colour);
}

void StraightAlong(fw::DC* dc, const LineAxes& a, int from, int to, int across, uint32_t colour)
{
    const QPoint p = a.At(from, across), q = a.At(to, across);
    DrawStraightLine(*dc, p.x(), p.y(), q.x(), q.y(), 1, colour);
}

void DrawDecorations(fw::DC* dc, const LineAxes& a, uint8_t flags)
{
    CZelDoc* doc = a.ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCCharNodeArray* nodes = a.line->GetNodes();
    const int count = nodes->GetSize();
    const int ascent = a.vertical ? a.ctx->ToDeviceX(a.line->GetAscent(), false)
                                  : a.ctx->ToDeviceY(a.line->GetAscent(), false);

    if (flags & 0x01) {
        // Underline runs join touching pieces of equal style, underline bit and colour.
        bool open = false;
        Extent run;
        int runStyle = 0;
        uint32_t runColour = 0;
        auto flush = [&] {
            if (open)
                UnderlineAlong(dc, a, a.Along(run.from), a.Along(run.to), runStyle, runColour);
            open = false;
        };
        for (int i = 0; i < count; ++i) {
            const TCCharNode& node = (*nodes)[i];
            const TCTextAtt& att = atts->GetAtOrDefault(node.attr);
            if (node.kind == 4 && node.flags && (node.flags & 1) && OnScreenForFields(doc) && doc->GetFieldArray()) {
                flush();
                doc->m_currentField = doc->GetFieldArray()->FindById(node.value);
            }
            const bool underline = att.GetStyle() & TCTextAtt::kStyleUnderline;
            const bool strike = att.GetStyle() & TCTextAtt::kStyleStrikeOut;
            auto* hyper = OnScreenForFields(doc) ? dynamic_cast<TCField_Hyper*>(doc->m_currentField) : nullptr;
            const bool fieldPart = node.kind == 4 && node.flags && doc->m_currentField;
            if (!(underline || strike || fieldPart || (hyper && node.IsText()))) {
                flush();
                continue;
            }
            const Extent e = NodeExtent(doc, a, i);
            const int from = a.Along(e.from), to = a.Along(e.to);
            const uint32_t colour = IsHighlightAtCursor(doc, a.line, i)                   ? 0
                                    : (att.GetStyle() & TCTextAtt::kStyleReverse) ? att.GetBackColor()
                                                                                  : att.GetTextColor();
            if (hyper) {
                // The link's own underline takes the place of the text's; a strike-out stays.
                const uint32_t linkColour = hyper->GetTextColor();
                const uint32_t lineColour =
                    (linkColour != kNone && att.GetTextColor() == 0) ? linkColour : att.GetTextColor();
                flush();
                if (to > from)
                    StraightAlong(dc, a, from, to + 1, 0, lineColour);
                if (strike && to > from)
                    StraightAlong(dc, a, from, to + 1, -(ascent / 2), colour);
                continue;
            }
            if (underline) {
                int style = att.GetUnderlineDetail() & 0x3E;
                if (style == 0)
                    style = 4;
                if (open && (style != runStyle || colour != runColour || !run.Touches(e)))
                    flush();
                if (!open) {
                    open = true;
                    run = e;
                    runStyle = style;
                    runColour = colour;
                } else {
                    run.Join(e);
                }
            } else {
                flush();
            }
            if (strike && to > from)
                StraightAlong(dc, a, from, to + 1, -(ascent / 2), colour);
        }
        flush();
    }

    if ((flags & 0x04) && DrawState().spellMarksShown) {
        for (int i = 0; i < count; ++i) {
            const TCCharNode& node = (*nodes)[i];
            const uint16_t code = node.TextCode();
            if (node.kind != 0 || !(node.value & kSpellMark) || code == 10 || code == ' ' ||
                node.IsMarkedInline(AttSource(doc)))
                continue;
            const Extent e = NodeExtent(doc, a, i);
            for (int p = a.Along(e.from); p < a.Along(e.to); ++p) {
                if (p % 3 == 2)
                    continue;
                const QPoint at = a.At(p, p % 3);
                dc->SetPixel(at.x(), at.y(), 0x0000FF);
            }
        }
    }

    if ((flags & 0x02) && !(doc->m_flags & kDocGridLayout) && doc->GetParaAttArray()) {
        std::vector<int32_t> bars;
        doc->GetParaAttArray()->GetAt(a.line->GetParaAttIndex()).CollectBarTabs(bars);
        TRect rect;
        if (!bars.empty() && GetLineDecorationRect(doc, a.frame, a.line, &rect)) {
            const TRect d = a.ctx->ToDevice(rect);
            for (int32_t pos : bars) {
                const int at = a.Along(pos);
                if (a.vertical ? (at >= d.top && at <= d.bottom) : (at >= d.left && at <= d.right)) {
                    if (a.vertical)
                        DrawStraightLine(*dc, d.left, at, d.right, at, 1, 0);
                    else
                        DrawStraightLine(*dc, at, d.top, at, d.bottom, 1, 0);
                }
            }
        }
    }
}

LineAxes Axes(TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments, bool vertical)
{
    LineAxes a;
    a.ctx = ctx;
    a.frame = frame;
    a.line = line;
    a.vertical = vertical;
    a.origin = vertical ? y : x;
    a.axis = vertical ? x : y;
    a.segments = segments;
    a.rightToLeft = !vertical && line->IsRightToLeft();
    return a;
}

} // namespace

void DrawUnderlineRun(fw::DC* dc, int x1, int y1, int x2, int y2, int style, int width, uint32_t colour)
{
    if (!dc)
        return;
    int code = 1, offset = 0;
    UnderlineLook(style, code, offset);
    TCDrawLine shape;
    DrawStyledLine(&shape, *dc, x1, y1 + offset, x2, y2 + offset, code, width, 2, colour);
}

void DrawLineBackground(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments)
{
    if (!dc || !ctx || !ctx->doc || !frame || !line || !LineDrawable(ctx->doc, line))
        return;
    // A paragraph end alone shows no background.
    if (line->IsParagraphLast() && line->GetNodes()->GetSize() == 1)
        return;
    FillBackgrounds(dc, Axes(ctx, frame, line, x, y, segments, false));
}

void DrawLineBackgroundVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y,
                                int segments)
{
    if (!dc || !ctx || !ctx->doc || !frame || !line || !LineDrawable(ctx->doc, line))
        return;
    FillBackgrounds(dc, Axes(ctx, frame, line, x, y, segments, true));
}

void DrawLineDecorations(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments,
                         uint8_t flags)
{
    if (!dc || !ctx || !ctx->doc || !frame || !line || !LineDrawable(ctx->doc, line))
        return;
    DrawDecorations(dc, Axes(ctx, frame, line, x, y, segments, false), flags);
}

void DrawLineDecorationsVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y,
                                 int segments, uint8_t flags)
{
    if (!dc || !ctx || !ctx->doc || !frame || !line || !LineDrawable(ctx->doc, line))
        return;
    DrawDecorations(dc, Axes(ctx, frame, line, x, y, segments, true), flags);
}
