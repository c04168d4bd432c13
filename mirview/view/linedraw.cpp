#include "view/linedraw.h"

#include <algorithm>
#include <vector>

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "view/frametext.h"
#include "view/pagedraw.h"

namespace {

constexpr uint32_t kSpellMark = 1u << 31;
constexpr uint32_t kDocGridLayout = 0x400000;

bool IsRtlNode(CZelDoc* doc, const TCCharNode& node)
{
    const TCTextAttSource* atts = ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
    return node.IsRightToLeft(atts);
}

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// Drawing on screen (or both output switches set, as a page picture of the screen does).
bool FieldMarksShown(const CZelDoc* doc)
{
    return doc->m_printing == int(IsPictureRendering()) && !doc->m_inViewPreview;
}

// The index, among [from, to], whose x offset is the largest below limit; fallback when none.
int IndexOfLargestBelow(const std::vector<int32_t>& xs, int count, int32_t limit, int fallback)
{
    int best = fallback;
    int32_t bestX = INT32_MIN;
    for (int k = 0; k <= count; ++k)
        if (xs[size_t(k)] < limit && xs[size_t(k)] > bestX) {
            bestX = xs[size_t(k)];
            best = k;
        }
    return best;
}

} // namespace

void SetFieldAtLineStart(CZelDoc* doc, TCLine* line)
{
    doc->m_currentField = nullptr;
    TCFieldArray* fields = doc->GetFieldArray();
    if (!fields)
        return;
    // Walk back along the chain to the nearest field start mark that is not closed.
    const TCLineList* list = line->GetOwner();
    int depth = 0;
    for (TCLine* l = list ? list->GetPrevLine(line) : nullptr; l; l = l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr) {
        const TCCharNodeArray* nodes = l->GetNodes();
        for (int i = nodes ? nodes->GetSize() - 1 : -1; i >= 0; --i) {
            const TCCharNode& n = (*nodes)[i];
            if (n.kind != 4 || (n.flags & 0x24))
                continue;
            if (n.flags & 2)
                ++depth;
            else if (n.flags & 1) {
                if (depth == 0) {
                    doc->m_currentField = fields->FindById(n.value);
                    return;
                }
                --depth;
            }
        }
    }
}

bool IsTextNode(uint8_t kind, uint8_t flags)
{
    return kind == 0 || kind == 7 || (kind == 4 && (flags & 0x04) && !(flags & 0x20));
}

void DrawTextLine(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int width,
                  int segments, uint8_t* outFlags)
{
    (void)width;
    (void)segments;
    if (!dc || !ctx || !ctx->doc || !frame || !line || !outFlags)
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCParaAttArray* paras = doc->GetParaAttArray();
    if (!atts || !paras)
        return;
    const TCParaAtt& para = paras->GetAt(line->GetParaAttIndex());
    if (para.HasBarTab())
        *outFlags |= kLineHasBarTabs;
    const int valign = para.GetVerticalAlign();
    const int ascent = ctx->ToDeviceY(line->GetAscent(), false);
    if (ascent < 1)
        return;
    TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (count == 0 || int(xs.size()) < count + 1)
        return;
    if (line->GetLineFlag(5))
        SetFieldAtLineStart(doc, line);

    int baselineOffset = 0;
    const uint32_t savedAlign = dc->SetTextAlign(valign == 1 ? uint32_t(fw::TA_BASELINE) : 0u);
    if (valign == 1)
        baselineOffset = GetRunTopGap(*dc, ctx, nodes->GetData(), count);
    InitGlyphRun(&GlyphRunCache());

    const bool onScreen = !doc->m_printing;
    const bool marksAllowed = onScreen && !IsPictureRendering() && !doc->m_inViewPreview;
    const bool gridLayout = (doc->m_flags & kDocGridLayout) != 0;
    const bool rtlLine = line->IsRightToLeft();
    TCPage* page = frame->GetPage();

    // Right-to-left run state.
    bool runOpen = false;
    bool digitRun = false;
    int runStart = 0;
    int shift = 0; // device shift of later nodes after a page number drawn wider than laid out

    for (int i = 0; i < count; ++i) {
        TCCharNode node = (*nodes)[i];
        const uint16_t code = node.TextCode();
        int v = i;
        if (rtlLine) {
            if (IsRtlNode(doc, node) || (runOpen && IsDigit(code) && node.kind == 0)) {
                if (!runOpen) {
                    runOpen = true;
                    runStart = i;
                }
                if (IsDigit(code)) {
                    const bool prevDigit = i > 0 && IsDigit((*nodes)[i - 1].TextCode());
                    v = prevDigit ? i : IndexOfLargestBelow(xs, count, xs[size_t(i) + 1], i);
                    digitRun = true;
                } else {
                    v = i + 1;
                    digitRun = false;
                }
            } else if (runOpen) {
                if (digitRun && IsTextNode(node.kind, node.flags) && (code == 10 || code == 11))
                    v = i + 1;
                else if (!digitRun)
                    v = runStart + 1;
                runOpen = false;
                digitRun = false;
            }
        }
        const int nx = x + ctx->ToDeviceX(xs[size_t(v)], false) + shift;
        int ny = y;
        const TCTextAtt& att = atts->GetAtOrDefault(node.attr);
        const bool underlined = (att.GetStyle() & (TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut)) != 0;

        const bool text = node.IsText();
        if (text && code == 12 && IsTextNode(node.kind, node.flags)) {
            const int end = x + ctx->ToDeviceX(xs[size_t(i) + 1], false) + shift;
            DrawPageBreakRule(*dc, nx, y, end - nx, ascent, false);
            continue;
        }
        if (text) {
            if (code != 10 && code != 11) {
                if (underlined)
                    *outFlags |= kLineNeedsUnderline;
                if (marksAllowed && code != ' ' && DrawState().spellMarksShown && node.kind == 0 &&
                    (node.value & kSpellMark) && !dc->IsMetafile())
                    *outFlags |= kLineHasSpellMarks;
                if (marksAllowed && DrawState().summaryShown && node.HasSpellMark())
                    *outFlags |= kLineHasSummaryMarks;
            }
            // Tab leaders: copies of the fill character up to the next node, never cut.
            if (code == 9 && !gridLayout) {
                const uint16_t fill = para.TabFillAfter(xs[size_t(i)]);
                if (fill) {
                    TCCharNode copy = node;
                    copy.value = (copy.value & 0xFFFF0000u) | fill;
                    const int step = MeasureCharsWithAttr(doc, att, fill, nullptr, nullptr, 0);
                    if (step > 0) {
                        for (int32_t pos = xs[size_t(i)]; pos + step <= xs[size_t(i) + 1]; pos += step)
                            DrawGlyphRun(*dc, ctx, x + ctx->ToDeviceX(pos, false) + shift, ny, ascent, baselineOffset,
                                         &copy, &att, valign);
                    }
                    continue;
                }
            }
            // Raised small characters of a baseline paragraph.
            if (node.kind == 0 && (node.flags & 0x08) && para.GetAlignment() <= 1) {
                const int size = code >= 0xFF ? att.GetHangulSize() : att.GetLatinSize();
                const int d = line->GetAscent() - size;
                if (d > 2)
                    ny -= ctx->ToDeviceY(d / 2, false);
            }
            // Automatic text: a page number may come out wider than it was laid out.
            if (node.kind == 0 && (node.flags & 0x30)) {
                const int drawn = DrawGlyphRunMeasured(*dc, ctx, nx, ny, ascent, baselineOffset, &node, &att, valign);
                if ((node.flags & 0x10) && i + 1 < count) {
                    const int laid = xs[size_t(i) + 1] - xs[size_t(i)];
                    if (drawn > laid)
                        shift += ctx->ToDeviceX(drawn - laid, false);
                }
                continue;
            }
            DrawGlyphRun(*dc, ctx, nx, ny, ascent, baselineOffset, &node, &att, valign);
        } else if (node.IsObject()) {
            TCFrame* anchored = doc->FindFrameById(int32_t(node.value));
            if (!anchored)
                continue;
            if (page && anchored->GetPage() != page)
                anchored->SetPage(page, 5);
            if (anchored->GetPlacementMode() == 0)
                continue;
            if (underlined)
                *outFlags |= kLineNeedsUnderline;
            const uint32_t align = dc->SetTextAlign(0);
            DrawTextAnchoredFrame(dc, ctx, anchored);
            dc->SetTextAlign(align);
            InitGlyphRun(&GlyphRunCache());
        } else if (node.kind == 2 && node.flags) {
            if (underlined)
                *outFlags |= kLineNeedsUnderline;
            DrawGlyphRun(*dc, ctx, nx, ny, ascent, baselineOffset, &node, &att, valign);
        } else if (node.kind == 1 && node.flags && !(node.flags & 0x10)) {
            if (!doc->m_inViewPreview && ctx->options.Get(6))
                DrawBracketMark(*dc, nx, y - ascent, ascent, node.flags & 1, false);
        } else if (node.kind == 4 && node.flags && FieldMarksShown(doc)) {
            if ((node.flags & 1) && doc->GetFieldArray())
                doc->m_currentField = doc->GetFieldArray()->FindById(node.value);
        }
        if (node.kind == 4 && node.flags && FieldMarksShown(doc) &&
            dynamic_cast<TCField_Hyper*>(doc->m_currentField))
            *outFlags |= kLineNeedsUnderline;
    }
    dc->SetTextAlign(savedAlign);
}

void DrawTextLineVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int width,
                          int segments, uint8_t* outFlags)
{
    (void)width;
    (void)segments;
    if (!dc || !ctx || !ctx->doc || !frame || !line || !outFlags)
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCParaAttArray* paras = doc->GetParaAttArray();
    if (!atts || !paras)
        return;
    const TCParaAtt& para = paras->GetAt(line->GetParaAttIndex());
    if (para.HasBarTab())
        *outFlags |= kLineHasBarTabs;
    const int valign = para.GetVerticalAlign();
    const int ascent = ctx->ToDeviceX(line->GetAscent(), false);
    TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (ascent < 1 || count == 0 || int(xs.size()) < count + 1)
        return;
    InitGlyphRun(&GlyphRunCache());
    for (int i = 0; i < count; ++i) {
        TCCharNode node = (*nodes)[i];
        const uint16_t code = node.TextCode();
        const int ny = y + ctx->ToDeviceY(xs[size_t(i)], false);
        const TCTextAtt& att = atts->GetAtOrDefault(node.attr);
        if (node.IsText()) {
            if (code != 10 && code != 11 &&
                (att.GetStyle() & (TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut)))
                *outFlags |= kLineNeedsUnderline;
            if (!(att.GetUnderlineDetail() & 0x80)) {
                uint16_t shown = code;
                if (code == ',')
                    shown = 0x3001;
                else if (code == '.')
                    shown = (i > 0 && IsDigit((*nodes)[i - 1].TextCode())) ? 0x00B7 : 0x3002;
                node.value = (node.value & 0xFFFF0000u) | shown;
            }
            DrawGlyphRunVertical(*dc, ctx, x, ny, ascent, 0, &node, &att, valign);
        } else if (node.IsObject()) {
            if (TCFrame* anchored = doc->FindFrameById(int32_t(node.value)))
                DrawTextAnchoredFrame(dc, ctx, anchored);
            InitGlyphRun(&GlyphRunCache());
        } else if (node.kind == 2 && node.flags) {
            DrawGlyphRunVertical(*dc, ctx, x, ny, ascent, 0, &node, &att, valign);
        }
    }
}
