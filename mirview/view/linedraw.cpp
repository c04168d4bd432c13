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
#include "layout/runoutput.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "view/frametext.h"
#include "view/pagedraw.h"
#include "view/ruby.h"

namespace {

constexpr uint32_t kSpellMark = 1u << 31;
constexpr uint32_t kDocGridLayout = 0x400000;

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// Drawing on screen (or both output switches set, as a page picture of the screen does).
bool FieldMarksShown(const CZelDoc* doc)
{
    return doc->m_printing == int(IsPictureRendering()) && !doc->m_inViewPreview;
}

// Whether the attribute's glyphs may share one output call: letter spacing, outline and shadow
// are drawn glyph by glyph.
bool AttrAllowsRuns(const TCTextAtt& att)
{
    return att.GetCharSpacing() == 0 &&
           !(att.GetStyle() & (TCTextAtt::kStyleOutline | TCTextAtt::kStyleShadow));
}

// Nodes the walk itself must see (automatic text, lifted characters) end a run.
int TrimRun(const TCCharNodeArray& nodes, int start, int n)
{
    for (int k = 0; k < n; ++k) {
        const TCCharNode& m = nodes[start + k];
        if (m.kind == 0 && (m.flags & 0x38))
            return k;
    }
    return n;
}

// Draws a run of nodes [start, start + n) as one output call. Left-to-right runs (and digit runs
// inside right-to-left text) start at the first node's stored left edge. Right-to-left letters
// were laid out from the right, each node's x being its left edge, so the run is anchored at the
// first node's right edge and its advances are the node widths in reading order.
void OutputRun(fw::DC& dc, TCDrawContext* ctx, const TCLine* line, const TCLine* next, int start, int n, int x,
               int y, int ascent, int baselineOffset, int valign, bool rtlLetters)
{
    const TCCharNodeArray* nodes = line->GetNodes();
    const std::vector<int32_t>& xs = line->XPositions();
    if (!rtlLetters) {
        DrawTextRun(dc, ctx, x + ctx->ToDeviceX(xs[size_t(start)], false), y, ascent, baselineOffset, line, nodes,
                    start, n, next, valign);
        return;
    }
    CZelDoc* doc = ctx->doc;
    const TCCharNode& first = (*nodes)[start];
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(first.attr);
    const int firstWidth = std::max(0, MeasureCharsWithAttr(doc, att, first.TextCode(), &first, nullptr, 0));
    TCLine widths;
    std::vector<int32_t>& p = widths.XPositions();
    p.assign(size_t(start + n) + 1, 0);
    p[size_t(start) + 1] = firstWidth;
    for (int j = start + 1; j < start + n; ++j)
        p[size_t(j) + 1] = p[size_t(j)] + std::max(0, xs[size_t(j) - 1] - xs[size_t(j)]);
    const int right = x + ctx->ToDeviceX(xs[size_t(start)] + firstWidth, false);
    DrawTextRun(dc, ctx, right, y, ascent, baselineOffset, &widths, nodes, start, n, next, valign);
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
    const bool runsAllowed = !gridLayout && !IsPictureRendering();
    TCPage* page = frame->GetPage();
    const TCLineList* owner = line->GetOwner();
    const TCLine* nextLine = owner ? owner->GetNextLine(line) : nullptr;
    const TCTextAttSource* attSource = ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;

    int shift = 0; // device shift of later nodes after a page number drawn wider than laid out

    for (int i = 0; i < count; ++i) {
        TCCharNode node = (*nodes)[i];
        const uint16_t code = node.TextCode();
        // Every stored x is the node's left edge, right-to-left runs included.
        const int nx = x + ctx->ToDeviceX(xs[size_t(i)], false) + shift;
        int ny = y;
        const TCTextAtt& att = atts->GetAtOrDefault(node.attr);
        const bool underlined = (att.GetStyle() & (TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut)) != 0;

        const bool text = node.IsText();
        if (text && code == 12 && IsTextNode(node.kind, node.flags)) {
            const int end = x + ctx->ToDeviceX(xs[size_t(i) + 1], false) + shift;
            DrawPageBreakRule(*dc, nx, y, end - nx, ascent, false);
            continue;
        }
        // Decoration passes a text node asks for.
        auto noteTextFlags = [&](const TCCharNode& n, const TCTextAtt& a) {
            const uint16_t c = n.TextCode();
            if (c == 10 || c == 11)
                return;
            if (a.GetStyle() & (TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut))
                *outFlags |= kLineNeedsUnderline;
            if (marksAllowed && c != ' ' && DrawState().spellMarksShown && n.kind == 0 && (n.value & kSpellMark) &&
                !dc->IsMetafile())
                *outFlags |= kLineHasSpellMarks;
            if (marksAllowed && DrawState().summaryShown && n.HasSpellMark())
                *outFlags |= kLineHasSummaryMarks;
        };
        if (text) {
            noteTextFlags(node, att);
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
            // A base with its reading goes out as one run, as the composer measured it; body text
            // on the form grid keeps its cells and is drawn node by node.
            if ((att.GetMarkFlags() & kRubyBase) && att.GetMarkPlacement() <= 1 &&
                !(frame->m_type == TCFrame::kBodyText && doc->IsFormGridActive())) {
                int runWidth = 0, above = 0, below = 0, baseHeight = 0, rubyHeight = 0, runCount = 0;
                int baseWidth = 0, rubyWidth = 0;
                if (MeasureMarkRun(doc, nodes, i, false, &runWidth, &above, &below, &baseHeight, &rubyHeight,
                                   &runCount, &baseWidth, &rubyWidth)) {
                    runCount = std::min(runCount, count - i);
                    const int runAscent = ascent + ((valign == 2 || valign == 3) ? ctx->ToDeviceY(rubyHeight, false) : 0);
                    DrawRubyRun(*dc, doc, nodes->GetData(), xs.data(), runCount, baseWidth, rubyWidth, baseHeight,
                                rubyHeight, i, ctx, nx, ny, runAscent, valign);
                    for (int k = 1; k < runCount; ++k)
                        noteTextFlags((*nodes)[i + k], atts->GetAtOrDefault((*nodes)[i + k].attr));
                    i += runCount - 1;
                    continue;
                }
            }
            // Runs of Latin, Thai or right-to-left text go out with one call and per-node advances.
            if (runsAllowed && node.kind != 7 && AttrAllowsRuns(att) && IsTextNode(node.kind, node.flags)) {
                const int n = TrimRun(*nodes, i, ComputeRunLength(doc, nodes, i, count, false));
                const bool rtl = node.IsRightToLeft(attSource);
                if (n > 1 || (n == 1 && rtl)) {
                    const bool rtlLetters = rtl && !IsDigit(code);
                    OutputRun(*dc, ctx, line, nextLine, i, n, x + shift, ny, ascent, baselineOffset, valign, rtlLetters);
                    for (int k = 0; k < n; ++k) {
                        const TCCharNode& m = (*nodes)[i + k];
                        if (k > 0)
                            noteTextFlags(m, atts->GetAtOrDefault(m.attr));
                        if (m.kind == 4 && m.flags && FieldMarksShown(doc) &&
                            dynamic_cast<TCField_Hyper*>(doc->m_currentField))
                            *outFlags |= kLineNeedsUnderline;
                    }
                    i += n - 1;
                    continue;
                }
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
