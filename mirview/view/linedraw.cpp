#include "view/linedraw.h"

#include <algorithm>
#include <vector>

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/metatagdc.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/gdi/dc.h"
#include "layout/clusters.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "layout/runoutput.h"
#include "layout/scripttests.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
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

// The paragraph of a line that can be drawn (out flag 2 noted), or null when the arguments or
// the document's tables are missing.
const TCParaAtt* LineParagraph(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, uint8_t* outFlags)
{
    if (!dc || !ctx || !ctx->doc || !frame || !line || !outFlags)
        return nullptr;
    const TCParaAttArray* paras = ctx->doc->GetParaAttArray();
    if (!ctx->doc->GetTextAttArray() || !paras)
        return nullptr;
    const TCParaAtt& para = paras->GetAt(line->GetParaAttIndex());
    if (para.HasBarTab())
        *outFlags |= kLineHasBarTabs;
    return &para;
}

// The decoration passes a text node asks for (nothing for line ends and breaks).
void NoteTextFlags(const fw::DC& dc, const TCCharNode& n, const TCTextAtt& a, bool marksAllowed, uint8_t* outFlags)
{
    const uint16_t c = n.TextCode();
    if (c == 10 || c == 11)
        return;
    if (a.GetStyle() & (TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut))
        *outFlags |= kLineNeedsUnderline;
    if (marksAllowed && c != ' ' && DrawState().spellMarksShown && n.kind == 0 && (n.value & kSpellMark) &&
        !dc.IsMetafile())
        *outFlags |= kLineHasSpellMarks;
    if (marksAllowed && DrawState().summaryShown && n.HasSpellMark())
        *outFlags |= kLineHasSummaryMarks;
}

// Draws a run of nodes [start, start + n) as one output call. Left-to-right runs (and digit runs
// inside right-to-left text) start at the first node's stored left edge. Right-to-left letters
// were laid out from the right, each node's x being its left edge, so the run goes out
// right-aligned from the first node's right edge.
void OutputRun(fw::DC& dc, TCDrawContext* ctx, const TCLine* line, const TCLine* next, int start, int n, int x,
               int y, int ascent, int baselineOffset, int valign, bool rtlLetters)
{
    const TCCharNodeArray* nodes = line->GetNodes();
    const std::vector<int32_t>& xs = line->XPositions();
    int32_t anchor = xs[size_t(start)];
    if (rtlLetters) {
        const int32_t right = RightToLeftEdge(xs.data(), int(xs.size()), start);
        if (right > anchor) {
            anchor = right;
        } else {
            // Nothing closes the node (a line cut short): its measured width stands in.
            const TCCharNode& first = (*nodes)[start];
            const TCTextAtt& att = ctx->doc->GetTextAttArray()->GetAtOrDefault(first.attr);
            anchor += std::max(0, MeasureCharsWithAttr(ctx->doc, att, first.TextCode(), &first, nullptr, 0));
        }
    }
    DrawTextRun(dc, ctx, x + ctx->ToDeviceX(anchor, false), y, ascent, baselineOffset, line, nodes, start, n, next,
                valign);
}

// Whether the line is drawn through the metafile-tagging wrapper: a metafile target that the
// document lets be tagged and that is not printing, or a context that asks for it.
bool WantsTagging(fw::DC* dc, const TCDrawContext* ctx, const CZelDoc* doc)
{
    if (ctx->tagging == 1)
        return true;
    const bool metafile = ctx->dcKind == 4 || ctx->dcKind == 12 || ctx->dcObjectType == 4 ||
                          ctx->dcObjectType == 12 || dc->IsMetafile();
    return metafile && doc->m_tagSuppression == 0 && !dc->IsPrinting();
}

// The field's name at (x, baseline y) in a small fixed face, the device's font, colour, mode and
// alignment put back afterwards. Through a tagging context it is a tagged text of its own.
void DrawRecordName(fw::DC& dc, TCDrawContext* ctx, const TCField* field, int x, int y)
{
    if (!field || field->GetName().isEmpty())
        return;
    fw::LogFont lf;
    lf.height = -std::max(1, ctx->ToDeviceY(200, false));
    lf.faceName = QStringLiteral("바탕");
    lf.charSet = fw::HANGUL_CHARSET;
    const fw::LogFont oldFont = dc.SelectFont(lf);
    const fw::COLORREF oldColor = dc.SetTextColor(0x0000C0);
    const int oldMode = dc.SetBkMode(fw::TRANSPARENT);
    const uint32_t oldAlign = dc.SetTextAlign(fw::TA_BASELINE);
    if (auto* tag = dynamic_cast<TCMetaTagDC*>(&dc))
        tag->SetTextTagMode(1);  // closed by the next text output or when the wrapper goes
    dc.TextOut(x, y, field->GetName());
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

// At a form field's end mark in vertical writing: a hollow rounded outline across the column
// from the line's axis over the line ascent, along it from the field's start on this line.
void OutlineFormField(fw::DC& dc, TCDrawContext* ctx, const TCCharNodeArray* nodes, const std::vector<int32_t>& xs,
                      int end, int x, int y, int ascent)
{
    const TCCharNode& mark = (*nodes)[end];
    const TCField* field = ctx->doc->GetFieldArray()->FindById(mark.value);
    if (!field || field->IsFormField() <= 1)
        return;
    int start = -1;
    for (int k = end - 1; k >= 0 && start < 0; --k) {
        const TCCharNode& n = (*nodes)[k];
        if (n.kind == 4 && (n.flags & 1) && !(n.flags & 0x24) && n.value == mark.value)
            start = k;
    }
    if (start < 0)
        return;
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(0x000000));
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
    const int corner = ascent / 3;
    dc.RoundRect(x, y + ctx->ToDeviceY(xs[size_t(start)], false), x + ascent, y + ctx->ToDeviceY(xs[size_t(end)], false),
                 corner, corner);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// A page-numbering node on the page its line is drawn on: flag 0x40 starts numbering there afresh
// at the node's code, in the look of the format that held the page, from that page on; flag 0x80
// with code bit 0x20 hides numbers that were shown with nothing else.
void ApplyPageNumbering(CZelDoc* doc, const TCPage* page, const TCCharNode& node)
{
    TCPagination* pagination = doc->GetPagination();
    const int index = page && doc->GetBodyPages() ? doc->GetBodyPages()->IndexOf(page) : -1;
    if (!pagination || index < 0)
        return;
    const int pageNumber = index + 1;
    const TCPageNumberFormat* holder = pagination->FindFormat(pageNumber);
    if (node.flags & 0x40) {
        TCPageNumberFormat f;
        if (holder) {
            f.SetVerticalPos(holder->GetVerticalPos());
            f.SetAlignment(holder->GetAlignment());
            f.SetFlags(holder->GetFlags());
            f.SetNumberStyle(holder->GetNumberStyle());
        }
        f.SetStart(pageNumber);
        f.SetLength(0);
        f.SetStartNumber(node.TextCode());
        pagination->SetFormat(f, false);
    } else if ((node.flags & 0x80) && (node.TextCode() & 0x20) && holder && holder->GetFlags() == 1) {
        for (int k = 0; k < pagination->GetCount(); ++k)
            if (pagination->GetFormat(k) == holder)
                pagination->GetFormat(k)->SetFlags(0);
    }
}

// A raised push button filling the device rectangle [l, r) x [t, b).
void DrawPushButton(fw::DC& dc, int l, int t, int r, int b)
{
    if (r - l < 2 || b - t < 2)
        return;
    dc.FillRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), fw::LogBrush::Solid(0xC0C0C0));
    DrawStraightLine(dc, l, t, r - 1, t, 1, 0xFFFFFF);
    DrawStraightLine(dc, l, t, l, b - 1, 1, 0xFFFFFF);
    DrawStraightLine(dc, l, b - 1, r, b - 1, 1, 0x000000);
    DrawStraightLine(dc, r - 1, t, r - 1, b, 1, 0x000000);
    DrawStraightLine(dc, l + 1, b - 2, r - 1, b - 2, 1, 0x808080);
    DrawStraightLine(dc, r - 2, t + 1, r - 2, b - 1, 1, 0x808080);
}

// A list or button form field whose end lies on this line at another x: the control drawn over
// the field's extent, standing on the line the way its characters do.
void DrawFormFieldControl(fw::DC& dc, TCDrawContext* ctx, const TCField* field, const TCCharNodeArray* nodes,
                          const std::vector<int32_t>& xs, int start, int x, int y, int ascent, int baselineOffset,
                          int valign)
{
    const int kind = field ? field->IsFormField() : 0;
    if (kind != 3 && kind != 4)
        return;
    const TCCharNode& mark = (*nodes)[start];
    int end = -1;
    for (int k = start + 1; k < nodes->GetSize() && end < 0; ++k) {
        const TCCharNode& n = (*nodes)[k];
        if (n.kind == 4 && (n.flags & 2) && !(n.flags & 0x24) && n.value == mark.value)
            end = k;
    }
    if (end < 0 || xs[size_t(end)] == xs[size_t(start)])
        return;
    const TCTextAtt& att = ctx->doc->GetTextAttArray()->GetAtOrDefault(mark.attr);
    const int size = ctx->ToDeviceY(mark.TextCode() > 0xFF ? att.GetHangulSize() : att.GetLatinSize(), false);
    int bottom = y;
    switch (valign) {
    case 1: bottom = size < 1000 ? y - (baselineOffset - int(0.2 * size)) : y - baselineOffset; break;
    case 2: bottom = y - (ascent - size) / 2; break;
    case 3: bottom = y - ascent + size; break;
    default: break;
    }
    const int left = x + ctx->ToDeviceX(std::min(xs[size_t(start)], xs[size_t(end)]), false);
    const int right = x + ctx->ToDeviceX(std::max(xs[size_t(start)], xs[size_t(end)]), false);
    const int top = bottom - size;
    if (kind == 4) {
        DrawPushButton(dc, left, top, right, bottom + 1);
        return;
    }
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(0xC0C0C0));
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(0x000000));
    dc.Rectangle(left, top, right, bottom + 1);
    // The drop-down button: a square over the right end with a black triangle pointing down.
    const int side = bottom + 1 - top;
    const int bl = std::max(left, right - side);
    DrawPushButton(dc, bl, top, right, bottom + 1);
    const int cx = (bl + right) / 2, cy = top + 2 * side / 3;
    const int half = (right - bl - 4) / 4;
    if (half > 0) {
        dc.SelectBrush(fw::LogBrush::Solid(0x000000));
        const QPoint tri[] = {{cx - half, cy - half}, {cx + half, cy - half}, {cx, cy}};
        dc.Polygon(tri);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

struct LineSetUp {
    TCFrame* frame = nullptr;
    TCLine* line = nullptr;
    const TCParaAtt* para = nullptr;
    int x = 0;
    int y = 0;
    int ascent = 0;
    int baselineOffset = 0;
    int valign = 0;
    uint8_t* outFlags = nullptr;
};

// The node walk of a horizontal line, on the target itself or on the tagging wrapper around it.
void WalkLine(fw::DC* dc, TCDrawContext* ctx, const LineSetUp& w, bool tagged)
{
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCParaAtt& para = *w.para;
    TCLine* line = w.line;
    TCFrame* frame = w.frame;
    const int x = w.x, y = w.y, ascent = w.ascent, baselineOffset = w.baselineOffset, valign = w.valign;
    uint8_t* outFlags = w.outFlags;
    TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes->GetSize();
    const std::vector<int32_t>& xs = line->XPositions();

    const bool onScreen = !doc->m_printing;
    const bool marksAllowed = onScreen && !IsPictureRendering() && !doc->m_inViewPreview;
    const bool gridLayout = (doc->m_flags & kDocGridLayout) != 0;
    const bool runsAllowed = !gridLayout && !IsPictureRendering();
    TCPage* page = frame->GetPage();
    const TCLineList* owner = line->GetOwner();
    const TCLine* nextLine = owner ? owner->GetNextLine(line) : nullptr;
    const TCTextAttSource* attSource = ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
    auto codeAt = [&](int k) { return k >= 0 && k < count ? (*nodes)[k].TextCode() : uint16_t(0); };
    auto nextCode = [&](int i) -> uint16_t {
        if (i + 1 < count)
            return codeAt(i + 1);
        const TCCharNodeArray* more = nextLine ? nextLine->GetNodes() : nullptr;
        return more && more->GetSize() > 0 ? (*more)[0].TextCode() : uint16_t(0);
    };

    int shift = 0; // device shift of later nodes after a page number drawn wider than laid out

    for (int i = 0; i < count; ++i) {
        TCCharNode node = (*nodes)[i];
        const uint16_t code = node.TextCode();
        // Every stored x is the node's left edge, right-to-left runs included: the composer lays
        // those out from the right and stores where each glyph begins, so no placement index is
        // needed to find it.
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
        auto noteTextFlags = [&](const TCCharNode& n, const TCTextAtt& a) {
            NoteTextFlags(*dc, n, a, marksAllowed, outFlags);
        };
        auto noteSkipped = [&](int from, int n) {
            for (int k = from; k < from + n; ++k) {
                const TCCharNode& m = (*nodes)[k];
                if (k > from)
                    noteTextFlags(m, atts->GetAtOrDefault(m.attr));
                if (m.kind == 4 && m.flags && FieldMarksShown(doc) &&
                    dynamic_cast<TCField_Hyper*>(doc->m_currentField))
                    *outFlags |= kLineNeedsUnderline;
            }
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
                            DrawGlyphRunMapped(*dc, ctx, x + ctx->ToDeviceX(pos, false) + shift, ny, ascent, baselineOffset,
                                         &copy, &att, valign);
                    }
                    continue;
                }
            }
            // Raised small characters of a baseline paragraph.
            if (node.kind == 0 && (node.flags & 0x08) && para.GetAlignment() <= 1) {
                const int size = code >= 0xFF ? att.GetHangulSize() : att.GetLatinSize();
                const int d = line->GetTextAscent(doc, true) - size;
                if (d > 2)
                    ny -= ctx->ToDeviceY(d / 2, false);
            }
            // Automatic text: a page number may come out wider than it was laid out. On the
            // master page a right-aligned or centred number that opens its line grows to the left
            // (by half for centred), so it stays where the paragraph aligns it.
            if (node.kind == 0 && (node.flags & 0x30)) {
                int leftShift = 0;
                const int align = para.GetAlignment();
                if (!tagged && DrawState().masterPass && (node.flags & 0x10) && i == 0 && (align == 1 || align == 2)) {
                    const int excess = MeasureAutoText(doc, page, &att, &node) - (xs[1] - xs[0]);
                    if (excess > 0)
                        leftShift = ctx->ToDeviceX(align == 2 ? excess / 2 : excess, false);
                }
                const int drawn =
                    DrawGlyphRunMappedMeasured(*dc, ctx, nx - leftShift, ny, ascent, baselineOffset, &node, &att, valign);
                if ((node.flags & 0x10) && i + 1 < count) {
                    const int laid = xs[size_t(i) + 1] - xs[size_t(i)];
                    if (drawn > laid)
                        shift += ctx->ToDeviceX(drawn - laid, false) - leftShift;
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
            const bool glyphsShareCalls = runsAllowed && node.kind != 7 && AttrAllowsRuns(att);
            // Runs of Latin, Thai or right-to-left text go out with one call and per-node advances.
            if (glyphsShareCalls && IsTextNode(node.kind, node.flags)) {
                int n = TrimRun(*nodes, i, ComputeRunLength(doc, nodes, i, count, false));
                // A run never ends right before a combining mark: its base begins a cluster.
                if (n > 0 && i + n < count && IsCombiningMark(codeAt(i + n)))
                    --n;
                const bool rtl = node.IsRightToLeft(attSource);
                if (n > 1 || (n == 1 && rtl)) {
                    const bool rtlLetters = rtl && !IsDigit(code);
                    OutputRun(*dc, ctx, line, nextLine, i, n, x + shift, ny, ascent, baselineOffset, valign, rtlLetters);
                    noteSkipped(i, n);
                    i += n - 1;
                    continue;
                }
            }
            // A base letter and its combining marks as one text, the marks shaped over it.
            if (glyphsShareCalls && IsClusterBaseCode(code)) {
                const int n = GetClusterLength(doc, nodes, i, count, true);
                if (n > 1) {
                    int32_t left = xs[size_t(i)];
                    for (int k = i + 1; k < i + n; ++k)
                        left = std::min(left, xs[size_t(k)]);
                    int placement = i;
                    for (int k = i; k < i + n; ++k)
                        if (xs[size_t(k)] == left)
                            placement = k;
                    DrawCluster(*dc, ctx, x + ctx->ToDeviceX(left, false) + shift, ny, ascent, baselineOffset, &att,
                                valign, nodes, i, n, xs.data(), placement, nextLine);
                    noteSkipped(i, n);
                    i += n - 1;
                    continue;
                }
            }
            // Right-to-left letters drawn one by one take their joining form from their neighbours.
            if (node.IsRightToLeft(attSource)) {
                const uint16_t before =
                    i > 0 && AttrsShapeTogether(doc, (*nodes)[i - 1].attr, node.attr) ? codeAt(i - 1) : uint16_t(0);
                node.value = (node.value & 0xFFFF0000u) | ShapeContextualChar(code, before, nextCode(i));
            }
            DrawGlyphRunMapped(*dc, ctx, nx, ny, ascent, baselineOffset, &node, &att, valign);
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
            DrawGlyphRunMapped(*dc, ctx, nx, ny, ascent, baselineOffset, &node, &att, valign);
        } else if (node.kind == 1 && node.flags && !(node.flags & 0x10)) {
            if (!doc->m_inViewPreview && ctx->options.Get(6))
                DrawBracketMark(*dc, nx, y - ascent, ascent, node.flags & 1, false);
        } else if (node.kind == 4 && node.flags && FieldMarksShown(doc)) {
            if ((node.flags & 1) && doc->GetFieldArray()) {
                doc->m_currentField = doc->GetFieldArray()->FindById(node.value);
                if (DrawState().recordNameDisplay)
                    DrawRecordName(*dc, ctx, doc->m_currentField, nx, y);
                DrawFormFieldControl(*dc, ctx, doc->m_currentField, nodes, xs, i, x + shift, y, ascent,
                                     baselineOffset, valign);
            }
        } else if (node.kind == 10 && !tagged) {
            ApplyPageNumbering(doc, page, node);
        }
        if (node.kind == 4 && node.flags && FieldMarksShown(doc) &&
            dynamic_cast<TCField_Hyper*>(doc->m_currentField))
            *outFlags |= kLineNeedsUnderline;
    }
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
    const TCParaAtt* paraAtt = LineParagraph(dc, ctx, frame, line, outFlags);
    if (!paraAtt)
        return;
    CZelDoc* doc = ctx->doc;
    const TCParaAtt& para = *paraAtt;
    LineSetUp w;
    w.frame = frame;
    w.line = line;
    w.para = &para;
    w.x = x;
    w.y = y;
    w.outFlags = outFlags;
    w.valign = para.GetVerticalAlign();
    // Centred and bottom-aligned lines measure from the text, not from the ruby above it.
    w.ascent = ctx->ToDeviceY(w.valign == 2 || w.valign == 3 ? line->GetTextAscent(doc, false) : line->GetAscent(),
                              false);
    if (w.ascent < 1)
        return;
    TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    if (count == 0 || int(line->XPositions().size()) < count + 1)
        return;
    if (line->GetLineFlag(5))
        SetFieldAtLineStart(doc, line);

    const uint32_t savedAlign = dc->SetTextAlign(w.valign == 1 ? uint32_t(fw::TA_BASELINE) : 0u);
    if (w.valign == 1)
        w.baselineOffset = GetRunTopGap(*dc, ctx, nodes->GetData(), count);
    InitGlyphRun(&GlyphRunCache());

    // A tagging wrapper that frame drawing put round the target is used only under the same
    // rule: a document that suppresses tags, or a printing target, gets the plain walk.
    if (!WantsTagging(dc, ctx, doc)) {
        WalkLine(dc, ctx, w, false);
    } else if (auto* already = dynamic_cast<TCMetaTagDC*>(dc)) {
        WalkLine(already, ctx, w, true);
    } else {
        {
            TCMetaTagDC tag;
            if (tag.AttachFrom(*dc) != 0 && (ctx->dcKind == 4 || ctx->dcObjectType == 4))
                tag.SetMetafileType(4);
            tag.SetOwner(doc);
            // The wrapper starts from the target's selected state; the cache starts afresh.
            InitGlyphRun(&GlyphRunCache());
            WalkLine(&tag, ctx, w, true);
        }
        // What the wrapper selected went into the target, unknown to the cache.
        InitGlyphRun(&GlyphRunCache());
    }
    dc->SetTextAlign(savedAlign);
}

void DrawTextLineVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int width,
                          int segments, uint8_t* outFlags)
{
    (void)width;
    (void)segments;
    const TCParaAtt* paraAtt = LineParagraph(dc, ctx, frame, line, outFlags);
    if (!paraAtt)
        return;
    CZelDoc* doc = ctx->doc;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    const TCParaAtt& para = *paraAtt;
    const int valign = para.GetVerticalAlign();
    const int ascent = ctx->ToDeviceX(valign == 2 || valign == 3 ? line->GetTextAscent(doc, false) : line->GetAscent(),
                                      false);
    TCCharNodeArray* nodes = line->GetNodes();
    const int count = nodes ? nodes->GetSize() : 0;
    const std::vector<int32_t>& xs = line->XPositions();
    if (ascent < 1 || count == 0 || int(xs.size()) < count + 1)
        return;
    if (line->GetLineFlag(5))
        SetFieldAtLineStart(doc, line);
    InitGlyphRun(&GlyphRunCache());

    const bool marksAllowed = !doc->m_printing && !IsPictureRendering() && !doc->m_inViewPreview;
    const bool gridLayout = (doc->m_flags & kDocGridLayout) != 0;
    auto along = [&](int32_t offset) { return y + ctx->ToDeviceY(offset, false); };
    auto uprightAlnum = [&](int k) {
        const TCCharNode& n = (*nodes)[k];
        return n.IsText() && IsUprightAlnum(n.TextCode(), atts->GetAtOrDefault(n.attr).GetUnderlineDetail()) != 0;
    };

    for (int i = 0; i < count; ++i) {
        TCCharNode node = (*nodes)[i];
        const uint16_t code = node.TextCode();
        const int ny = along(xs[size_t(i)]);
        int nx = x;
        const TCTextAtt& att = atts->GetAtOrDefault(node.attr);
        const bool underlined = (att.GetStyle() & (TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut)) != 0;
        const bool text = node.IsText();
        if (text && code == 12 && IsTextNode(node.kind, node.flags)) {
            DrawPageBreakRule(*dc, x, ny, along(xs[size_t(i) + 1]) - ny, ascent, true);
            continue;
        }
        if (text) {
            NoteTextFlags(*dc, node, att, marksAllowed, outFlags);
            // Tab leaders: a copy only where a whole character box fits before the next node.
            if (code == 9 && !gridLayout) {
                const uint16_t fill = para.TabFillAfter(xs[size_t(i)]);
                if (fill) {
                    TCCharNode copy = node;
                    copy.value = (copy.value & 0xFFFF0000u) | fill;
                    const int step = MeasureCharsWithAttr(doc, att, fill, nullptr, nullptr, 0);
                    const int box = att.GetHangulSize();
                    if (step > 0) {
                        for (int32_t pos = xs[size_t(i)]; pos + box <= xs[size_t(i) + 1]; pos += step)
                            DrawGlyphRunVerticalMapped(*dc, ctx, x, along(pos), ascent, 0, &copy, &att, valign);
                    }
                    continue;
                }
            }
            // Raised small characters move towards the ascent side of the column.
            if (node.kind == 0 && (node.flags & 0x08) && para.GetAlignment() <= 1) {
                const int size = code >= 0xFF ? att.GetHangulSize() : att.GetLatinSize();
                const int d = line->GetTextAscent(doc, true) - size;
                if (d > 2)
                    nx += ctx->ToDeviceX(d / 2, false);
            }
            if (node.kind == 0 && (node.flags & 0x30)) {
                DrawGlyphRunVerticalMappedMeasured(*dc, ctx, nx, ny, ascent, 0, &node, &att, valign);
                continue;
            }
            if (!gridLayout && (att.GetMarkFlags() & kRubyBase) && att.GetMarkPlacement() <= 1) {
                int runWidth = 0, above = 0, below = 0, baseHeight = 0, rubyHeight = 0, runCount = 0;
                int baseWidth = 0, rubyWidth = 0;
                if (MeasureMarkRun(doc, nodes, i, true, &runWidth, &above, &below, &baseHeight, &rubyHeight,
                                   &runCount, &baseWidth, &rubyWidth)) {
                    runCount = std::min(runCount, count - i);
                    DrawRubyRunVertical(*dc, doc, nodes->GetData(), xs.data(), runCount, baseWidth, rubyWidth,
                                        baseHeight, rubyHeight, i, ctx, nx, ny, ascent, valign);
                    i += runCount - 1;
                    continue;
                }
            }
            int placement = valign;
            if (!(att.GetUnderlineDetail() & 0x80)) {
                uint16_t shown = code;
                if (code == ',')
                    shown = 0x3001;
                else if (code == '.')
                    shown = IsDigit(nodes->GetCharBefore(i)) ? 0x00B7 : 0x3002;
                node.value = (node.value & 0xFFFF0000u) | shown;
                // Two upright letters or digits laid out on one position stand side by side.
                if (uprightAlnum(i)) {
                    if (i + 1 < count && xs[size_t(i) + 1] == xs[size_t(i)] && uprightAlnum(i + 1))
                        placement |= 1 << 8;
                    else if (i > 0 && xs[size_t(i) - 1] == xs[size_t(i)] && uprightAlnum(i - 1))
                        placement |= 2 << 8;
                }
            }
            DrawGlyphRunVerticalMapped(*dc, ctx, nx, ny, ascent, 0, &node, &att, placement);
        } else if (node.IsObject()) {
            if (TCFrame* anchored = doc->FindFrameById(int32_t(node.value))) {
                if (underlined)
                    *outFlags |= kLineNeedsUnderline;
                DrawTextAnchoredFrame(dc, ctx, anchored);
            }
            InitGlyphRun(&GlyphRunCache());
        } else if (node.kind == 2 && node.flags) {
            if (underlined)
                *outFlags |= kLineNeedsUnderline;
            DrawGlyphRunVerticalMapped(*dc, ctx, x, ny, ascent, 0, &node, &att, valign);
        } else if (node.kind == 1 && node.flags && !(node.flags & 0x10)) {
            if (!doc->m_inViewPreview && ctx->options.Get(6))
                DrawBracketMark(*dc, x, ny, ascent, node.flags & 1, true);
        } else if (node.kind == 4 && node.flags && FieldMarksShown(doc) && doc->GetFieldArray()) {
            if (node.flags & 1) {
                doc->m_currentField = doc->GetFieldArray()->FindById(node.value);
            } else if (node.flags & 2) {
                OutlineFormField(*dc, ctx, nodes, xs, i, x, y, ascent);
            }
        }
        if (node.kind == 4 && node.flags && FieldMarksShown(doc) &&
            dynamic_cast<TCField_Hyper*>(doc->m_currentField))
            *outFlags |= kLineNeedsUnderline;
    }
}
