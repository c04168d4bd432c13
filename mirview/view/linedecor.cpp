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

bool IsHebrewOrArabic(uint16_t c) { return c >= 0x0590 && c <= 0x06FF; }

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

void DrawUnderlineRun(fw::DC* dc, int x1, int y1, int x2, int y2, int style, int width, uint32_t colour)
{
    if (!dc)
        return;
    int code = 1;
    int offset = 0;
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
    TCDrawLine shape;
    DrawStyledLine(&shape, *dc, x1, y1 + offset, x2, y2 + offset, code, width, 2, colour);
}

void DrawLineBackground(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments)
{
    if (!dc || !ctx || !ctx->doc || !frame || !line)
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (!atts || count == 0 || int(xs.size()) < count + 1)
        return;
    if (line->IsParagraphLast() && count == 1)
        return;
    if (line->GetLineFlag(5))
        SetFieldAtLineStart(doc, line);

    const int top = y - ctx->ToDeviceY(line->GetAscent(), false);
    const bool rtl = line->IsRightToLeft();
    auto dev = [&](int32_t offset) { return x + ctx->ToDeviceX(offset, false); };

    // The first run starts where the line's first free segment does, if later than its text.
    int32_t startOffset = xs[0];
    const TCWrapSegmentTable& table = WrapSegments();
    for (int s = 0; s < std::min(segments, table.count); ++s) {
        if (table.segments[s].end - frame->m_rect.left >= xs[0]) {
            startOffset = std::max(xs[0], table.segments[s].start - frame->m_rect.left);
            break;
        }
    }

    int runStart = dev(startOffset);
    int runFirst = 0;
    uint32_t runColour = kNone;
    auto close = [&](int endX, int current) {
        if (runColour == kNone)
            return;
        int left = runStart;
        int right = endX;
        if (rtl) {
            const TCCharNode& first = (*nodes)[runFirst];
            if (first.IsRightToLeft(AttSource(doc)) && IsHebrewOrArabic(first.TextCode()))
                right = dev(xs[size_t(runFirst) + 1]);
            if (current > 0 && IsHebrewOrArabic((*nodes)[current - 1].TextCode())) {
                int32_t best = INT32_MIN;
                for (int k = 0; k <= count; ++k)
                    if (xs[size_t(k)] < xs[size_t(current)] && xs[size_t(k)] > best)
                        best = xs[size_t(k)];
                if (best != INT32_MIN)
                    left = dev(best);
            }
        }
        if (right < left)
            std::swap(left, right);
        FillSolidRectKeepBk(*dc, TRect{left, top, right, y}, runColour, true);
    };
    for (int i = 0; i < count; ++i) {
        const TCCharNode& node = (*nodes)[i];
        const uint32_t colour = NodeBackground(doc, line, i, node, atts->GetAtOrDefault(node.attr));
        if (i == 0) {
            runColour = colour;
            continue;
        }
        if (colour != runColour) {
            close(dev(xs[size_t(i)]), i);
            runStart = dev(xs[size_t(i)]);
            runFirst = i;
            runColour = colour;
        }
    }
    close(dev(xs[size_t(count)]), count);
}

void DrawLineBackgroundVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y,
                                int segments)
{
    (void)segments;
    if (!dc || !ctx || !ctx->doc || !frame || !line)
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (!atts || count == 0 || int(xs.size()) < count + 1)
        return;
    const int right = x + ctx->ToDeviceX(line->GetAscent(), false);
    int runStart = y + ctx->ToDeviceY(xs[0], false);
    uint32_t runColour = kNone;
    for (int i = 0; i <= count; ++i) {
        const uint32_t colour =
            i < count ? NodeBackground(doc, line, i, (*nodes)[i], atts->GetAtOrDefault((*nodes)[i].attr)) : kNone;
        if (i == 0) {
            runColour = colour;
            continue;
        }
        if (colour != runColour || i == count) {
            const int at = y + ctx->ToDeviceY(xs[size_t(i)], false);
            if (runColour != kNone)
                FillSolidRectKeepBk(*dc, TRect{x, runStart, right, at}, runColour, true);
            runStart = at;
            runColour = colour;
        }
    }
}

void DrawLineDecorations(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments,
                         uint8_t flags)
{
    (void)segments;
    if (!dc || !ctx || !ctx->doc || !frame || !line)
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (!atts || count == 0 || int(xs.size()) < count + 1)
        return;
    auto dev = [&](int32_t offset) { return x + ctx->ToDeviceX(offset, false); };
    const int ascent = ctx->ToDeviceY(line->GetAscent(), false);

    if (flags & 0x01) {
        // Underline runs join pieces of equal style, underline bit and colour.
        bool open = false;
        int runX1 = 0, runX2 = 0, runStyle = 0;
        uint32_t runColour = 0;
        auto flush = [&] {
            if (open)
                DrawUnderlineRun(dc, runX1, y, runX2, y, runStyle, 1, runColour);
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
            const int x1 = dev(xs[size_t(i)]);
            const int x2 = dev(xs[size_t(i) + 1]);
            if (hyper) {
                const uint32_t linkColour = hyper->GetTextColor();
                const uint32_t colour = (linkColour != kNone && att.GetTextColor() == 0) ? linkColour : att.GetTextColor();
                flush();
                if (x2 > x1)
                    DrawStraightLine(*dc, x1, y, x2 + 1, y, 1, colour);
                continue;
            }
            const uint32_t colour = IsHighlightAtCursor(doc, line, i)                      ? 0
                                    : (att.GetStyle() & TCTextAtt::kStyleReverse) ? att.GetBackColor()
                                                                                  : att.GetTextColor();
            if (underline) {
                int style = att.GetUnderlineDetail() & 0x3E;
                if (style == 0)
                    style = 4;
                if (open && (style != runStyle || colour != runColour))
                    flush();
                if (!open) {
                    open = true;
                    runX1 = x1;
                    runStyle = style;
                    runColour = colour;
                }
                runX2 = x2;
            } else {
                flush();
            }
            if (strike && x2 > x1) {
                const int sy = y - ascent / 2;
                DrawStraightLine(*dc, x1, sy, x2 + 1, sy, 1, colour);
            }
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
            for (int px = dev(xs[size_t(i)]); px < dev(xs[size_t(i) + 1]); ++px) {
                if (px % 3 == 0)
                    dc->SetPixel(px, y, 0x0000FF);
                else if (px % 3 == 1)
                    dc->SetPixel(px, y + 1, 0x0000FF);
            }
        }
    }

    if ((flags & 0x02) && !(doc->m_flags & kDocGridLayout) && doc->GetParaAttArray()) {
        std::vector<int32_t> bars;
        doc->GetParaAttArray()->GetAt(line->GetParaAttIndex()).CollectBarTabs(bars);
        TRect rect;
        if (!bars.empty() && GetLineDecorationRect(doc, frame, line, &rect)) {
            const TRect d = ctx->ToDevice(rect);
            for (int32_t pos : bars) {
                const int bx = dev(pos);
                if (bx >= d.left && bx <= d.right)
                    DrawStraightLine(*dc, bx, d.top, bx, d.bottom, 1, 0);
            }
        }
    }
}

void DrawLineDecorationsVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y,
                                 int segments, uint8_t flags)
{
    (void)segments;
    if (!dc || !ctx || !ctx->doc || !frame || !line || !(flags & 0x01))
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (!atts || count == 0 || int(xs.size()) < count + 1)
        return;
    const int ascent = ctx->ToDeviceX(line->GetAscent(), false);
    for (int i = 0; i < count; ++i) {
        const TCTextAtt& att = atts->GetAtOrDefault((*nodes)[i].attr);
        const int y1 = y + ctx->ToDeviceY(xs[size_t(i)], false);
        const int y2 = y + ctx->ToDeviceY(xs[size_t(i) + 1], false);
        if (y2 <= y1)
            continue;
        if (att.GetStyle() & TCTextAtt::kStyleUnderline)
            DrawStraightLine(*dc, x, y1, x, y2 + 1, 1, att.GetTextColor());
        if (att.GetStyle() & TCTextAtt::kStyleStrikeOut)
            DrawStraightLine(*dc, x + ascent / 2, y1, x + ascent / 2, y2 + 1, 1, att.GetTextColor());
    }
}
