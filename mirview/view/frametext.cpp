/*
 * Draws a frame's text line by line: stale lines are laid out first, then come shading, each
 * line's background, glyphs and decorations, the endnote rule and last the paragraph borders.
 * DrawFrameText drives this and relies on EnsureFrameLaidOut, which recomposes through optional
 * callbacks; a line that stays stale is not drawn. One shared table of wrap segments is refilled
 * for each line, so a frame nested in the text goes through DrawTextAnchoredFrame, which saves and
 * restores that table. Geometry stays in page units until the draw context converts it, and a line
 * y of -1 means the line has no position.
 */
#include "view/frametext.h"

#include <algorithm>
#include <vector>

#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/typeset.h"
#include "view/linedecor.h"
#include "view/frameupkeep.h"
#include "view/linedraw.h"
#include "view/pagedraw.h"
#include "view/paraborder.h"

namespace {

// These three bits are in GetFlagByte(2). A line may be drawn only when pending is clear and valid
// is set; either one failing makes it stale.
constexpr uint8_t kLinePending = 0x01;
constexpr uint8_t kLineRedraw = 0x02;
constexpr uint8_t kLineValid = 0x04;
// Has the same value as kLineRedraw but is tested on GetFlagByte(1), so the byte index matters as
// much as the mask.
constexpr uint8_t kLineContinued = 0x02;       // second flag byte
constexpr uint8_t kLineWholeParagraph = 0x04;  // second flag byte
constexpr uint32_t kFrameVerticalAlign = 0x0C;  // frame's first flag byte

bool IsPending(const TCLine* line) { return line->GetFlagByte(2) & kLinePending; }
bool IsLineValid(const TCLine* line) { return line->GetFlagByte(2) & kLineValid; }

// Body text lines that hold endnote text carry their note's number; every other body line has 0.
int LineNoteKind(const TCFrame* frame, const TCLine* line)
{
    return frame->m_type == TCFrame::kBodyText && line->GetNoteNumber() != 0 ? 1 : 0;
}

// The first endnote line after body text, whichever frame of the chain that body text is in.
bool StartsEndnotes(const TCFrame* frame, const TCLineList* list, const TCLine* line)
{
    if (LineNoteKind(frame, line) != 1)
        return false;
    // The previous line may sit in another frame's list, so its kind is judged by its own frame.
    // With note numbers 0, 0, 1, 2 only the third line starts the endnotes; with no line before
    // it, an endnote line starts nothing.
    const TCLine* prev = list->GetPrevLine(line);
    if (!prev)
        return false;
    const TCFrame* prevFrame = prev->GetOwner() ? prev->GetOwner()->GetOwnerFrame() : nullptr;
    return LineNoteKind(prevFrame ? prevFrame : frame, prev) == 0;
}

// The two things a nested frame's drawing can overwrite: the shared segment table and the
// document's current field.
struct WrapSave {
    TCWrapSegmentTable table;
    TCField* field = nullptr;
};
// One save per nesting level: a text-anchored frame inside the text of another one must not
// overwrite what the outer line saved.
std::vector<WrapSave>& SaveStack()
{
    static std::vector<WrapSave> stack;
    return stack;
}

// The separator rule's pen: style, width in twips and colour of the template line.
struct RuleLook {
    bool shown = false;
    int32_t gap = 0;
    int32_t length = 0;
    bool fullLength = false;
    // Points into the document's or page's own settings and is not owned, so a RuleLook must not
    // outlive the call that fills it.
    const TCDrawLine* line = nullptr;
};

// Thickness used for spacing the rule from its frame, not for the pen that draws it. Styles 6 to 8
// count as 5 and style 9 as 9, whatever width is stored; style 0 takes no room.
int EffectiveRuleWidth(const TCDPen& pen)
{
    if (pen.m_style == 0)
        return 0;
    if (pen.m_style >= 6 && pen.m_style <= 8)
        return 5;
    if (pen.m_style == 9)
        return 9;
    return pen.m_width;
}

} // namespace

// Shared by all frames and valid only for the line being drawn. Code that draws another frame in
// the middle of a line must bracket it with SaveWrapSegments and RestoreWrapSegments.
TCWrapSegmentTable& WrapSegments()
{
    static TCWrapSegmentTable table;
    return table;
}

// Callbacks that do the composing and the wrap calculation. Each is tested before use here, so a
// missing one leaves lines stale or unwrapped instead of failing.
TCFrameTextServices& FrameTextServices()
{
    static TCFrameTextServices services;
    return services;
}

TCViewAreaServices& ViewAreaServices()
{
    static TCViewAreaServices services;
    return services;
}

int GetLineExtraSpacing(CZelDoc* doc, TCLine* line)
{
    return GetLineSpacingExtra(doc, line, false);
}

// The band covers the frame's full extent along the line, and ascent, descent and extra spacing
// across it. With frame top 1000, y 300, ascent 200, descent 60 and extra 40 it runs from 1100 to
// 1400. In vertical text y counts leftwards from the right edge, so extra spacing widens the band
// to the left. On false, out is untouched.
bool GetLineBandInPage(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect* out)
{
    if (!frame || !line || !out || line->GetY() == -1)
        return false;
    const int32_t extra = GetLineExtraSpacing(doc, line);
    if (frame->m_textDirection == 0) {
        const int32_t base = frame->m_rect.top + line->GetY();
        *out = TRect{frame->m_rect.left, base - line->GetAscent(), frame->m_rect.right,
                     base + line->GetDescent() + extra};
    } else {
        const int32_t axis = frame->m_rect.right - line->GetY();
        *out = TRect{axis - line->GetDescent() - extra, frame->m_rect.top, axis + line->GetAscent(),
                     frame->m_rect.bottom};
    }
    return true;
}

// Takes the insets off the band's two ends only, not off its thickness. False can also mean that
// nothing is left between the insets, and then out has already been written.
bool GetLineDecorationRect(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect* out)
{
    if (!GetLineBandInPage(doc, frame, line, out))
        return false;
    if (frame->m_textDirection == 0) {
        out->left += frame->m_insets.left;
        out->right -= frame->m_insets.right;
    } else {
        out->top += frame->m_insets.top;
        out->bottom -= frame->m_insets.bottom;
    }
    return out->right > out->left && out->bottom > out->top;
}

// Must be paired with RestoreWrapSegments on every path; an extra entry would hand a later restore
// the wrong line's segments.
void SaveWrapSegments(CZelDoc* doc)
{
    SaveStack().push_back(WrapSave{WrapSegments(), doc ? doc->m_currentField : nullptr});
}

void RestoreWrapSegments(CZelDoc* doc)
{
    // A restore without a matching save leaves the current table and field alone.
    if (SaveStack().empty())
        return;
    WrapSegments() = SaveStack().back().table;
    if (doc)
        doc->m_currentField = SaveStack().back().field;
    SaveStack().pop_back();
}

namespace {

// Looks for the page on the frame itself, then through its table or the frame holding its anchor,
// recursing outwards. The depth limit of 32 ends the search when anchors refer to each other in a
// circle.
TCPage* FindFramePageAt(CZelDoc* doc, TCFrame* frame, int depth)
{
    if (!doc || !frame || depth > 32)
        return nullptr;
    if (frame->GetPage())
        return frame->GetPage();
    TCPage* page = nullptr;
    if (frame->m_type == TCFrame::kCellText) {
        // Cell text is on the page of its table frame.
        TCFrame* table = TableNavHooks().tableFrameOfCell ? TableNavHooks().tableFrameOfCell(frame) : nullptr;
        if (table && table->IsValid())
            page = table->GetPage() ? table->GetPage()
                   : table->GetPlacementMode() != 0 ? FindFramePageAt(doc, table, depth + 1) : nullptr;
    } else if (frame->GetPlacementMode() != 0) {
        // A text-anchored frame takes the page of the frame that holds its anchor line.
        TCLine* anchor = frame->m_anchorLine;
        int index = 0;
        // The anchor is searched for only when the frame has none stored; the index it also yields
        // is not used here.
        if (!anchor)
            FindFrameAnchor(doc, frame, anchor, index);
        TCFrame* holder = anchor ? anchor->GetFrame() : nullptr;
        if (holder && holder != frame)
            page = FindFramePageAt(doc, holder, depth + 1);
    }
    if (!page)
        return nullptr;
    // Stores the page so that the next call returns at once. A failed search stores nothing and is
    // tried again.
    frame->SetPage(page, 7);
    return page;
}

// Sets the document's quiet-layout mark for the length of one laying-out and clears it again.
class QuietLayout {
public:
    // With on false or no document, m_doc is null and both ends leave the mark as it was.
    QuietLayout(CZelDoc* doc, bool on) : m_doc(on ? doc : nullptr)
    {
        if (m_doc)
            m_doc->m_quietLayout = 1;
    }
    ~QuietLayout()
    {
        if (m_doc)
            m_doc->m_quietLayout = 0;
    }
    // A copy's destructor would clear the mark while the original is still laying out.
    QuietLayout(const QuietLayout&) = delete;
    QuietLayout& operator=(const QuietLayout&) = delete;

private:
    CZelDoc* m_doc;
};

} // namespace

TCPage* FindFramePage(CZelDoc* doc, TCFrame* frame)
{
    return FindFramePageAt(doc, frame, 0);
}

// Walks the lines and recomposes from the first stale one. False means the text can't be drawn: no
// placed first line, or a stale line in a frame without a page. True does not promise that each
// line is valid, since a callback may be missing or layout deferred, so DrawFrameText tests the
// lines again.
bool EnsureFrameLaidOut(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame)
        return false;
    if (!frame->GetPage())
        FindFramePage(doc, frame);
    if (doc->m_layoutDeferred)
        return true;
    // Kind 2 frames are reflowed from the stale line on with no end line given. Kind 1 frames may
    // see a composed line move to another frame's list, which has to end the walk.
    const int kind = (frame->m_type == TCFrame::kBodyText || frame->m_type == TCFrame::kFootnoteArea) ? 1
                     : (frame->m_type == TCFrame::kTextBox || frame->m_type == TCFrame::kCellText) ? 2
                                                                                                     : 0;
    frame->GetContent();
    TCLineList* list = frame->GetLineList();
    if (!list)
        return true;
    TCLine* first = list->GetFirst();
    if (!first || first->GetY() == -1)
        return false;
    // A converted document that is not modified is composed without moving page-anchored frames.
    const QuietLayout quiet(doc, doc->m_converted && !doc->IsModified());

    TCLine* start = first;
    // A frame that opens inside a paragraph may be stale because of lines before it. The search
    // goes back over pending continued lines to the paragraph's first line and starts there if
    // that is pending too and has more than one character. A line that is not pending ends the
    // search, and the frame's own first line stays the start.
    if ((first->GetFlagByte(1) & kLineContinued) && (IsPending(first) || !IsLineValid(first))) {
        for (TCLine* p = list->GetPrevLine(first); p; p = list->GetPrevLine(p)) {
            if (!IsPending(p) || p->GetFlagByte(1) == 0)
                break;
            if (p->GetFlagByte(1) & kLineContinued)
                continue;
            if (p->GetCharCount() > 1)
                start = p;
            break;
        }
    }

    auto& services = FrameTextServices();
    for (TCLine* line = start; line; line = list->GetNext(line)) {
        if (line->GetY() == -1)
            return true;
        TCCharNodeArray* nodes = line->GetNodes();
        const int count = nodes ? nodes->GetSize() : 0;
        // A y of 0 counts as not yet composed. The x positions must include the end of the last
        // character, so a line of 5 nodes needs at least 6 of them.
        const bool stale = IsPending(line) || !IsLineValid(line) || line->GetY() == 0 ||
                           int(line->XPositions().size()) < count + 1;
        if (!stale)
            continue;
        if (!frame->GetPage())
            return false;
        // An empty line has no text to compose and takes the reflow route in every kind of frame.
        // The walk ends after the call, so later lines are not tested in this pass.
        if (kind == 2 || count == 0) {
            if (services.reflowLines)
                services.reflowLines(doc, line, kind == 2 ? nullptr : list->GetLast());
            return true;
        }
        if (line->GetFlagByte(1) & kLineWholeParagraph) {
            if (services.reflowParagraph)
                services.reflowParagraph(doc, line);
            return true;
        }
        // Recomposing must begin at the earliest pending continued line, which can lie before this
        // frame. If there is one before this line, the range from it to this line is reflowed;
        // otherwise composing starts here.
        if (line->GetFlagByte(1) & kLineContinued) {
            TCLine* back = line;
            for (TCLine* p = list->GetPrevLine(back); p && IsPending(p) && (p->GetFlagByte(1) & kLineContinued);
                 p = list->GetPrevLine(p))
                back = p;
            if (back != line && IsPending(back)) {
                if (services.reflowLines)
                    services.reflowLines(doc, back, line);
            } else if (services.composeParagraph) {
                services.composeParagraph(doc, line);
            }
            return true;
        }
        if (!services.composeParagraph)
            continue; // left stale: the walk skips it
        services.composeParagraph(doc, line);
        // Composing can take the line's position away or move it to the next frame. Following its
        // successor would then walk lines that are not this frame's.
        if (line->GetY() == -1 || (kind == 1 && line->GetOwner() != list))
            return true;
    }
    return true;
}

void DrawTextAnchoredFrame(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame)
{
    if (!dc || !ctx || !frame)
        return;
    CZelDoc* doc = ctx->doc;
    // The page search is skipped while printing; the frame is then drawn with whatever page it
    // has.
    if (!frame->GetPage() && doc && !doc->m_printing)
        FindFramePage(doc, frame);
    SaveWrapSegments(doc);
    frame->Draw(dc, ctx);
    RestoreWrapSegments(doc);
}

// Cuts rect back so that it stays one unit clear of the header, footer and footnote area, margins
// included. A footer with top 14000 and top margin 200 that meets rect sets its bottom to 13799.
// On a vertical page the header bounds the right side and the other two the left. The result can
// be empty when those areas cover rect.
void TrimRectToBodyArea(TCFrame* frame, TRect* rect)
{
    if (!frame || !rect || !frame->GetPage())
        return;
    TCPage* page = frame->GetPage();
    const bool vertical = page->m_layout.m_vertical != 0;
    const TCFrameList& list = page->GetLayoutFrames();
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        if (f->m_type != TCFrame::kFootnoteArea && f->m_type != TCFrame::kHeader && f->m_type != TCFrame::kFooter)
            continue;
        const TRect grown{f->m_rect.left - f->m_margins.left, f->m_rect.top - f->m_margins.top,
                          f->m_rect.right + f->m_margins.right, f->m_rect.bottom + f->m_margins.bottom};
        // Strict comparisons: areas that merely touch rect do not trim it. Each area is tested
        // against rect as already trimmed by those before it.
        const bool meets = std::max(grown.left, rect->left) < std::min(grown.right, rect->right) &&
                           std::max(grown.top, rect->top) < std::min(grown.bottom, rect->bottom);
        if (!meets)
            continue;
        if (f->m_type == TCFrame::kHeader) {
            if (vertical)
                rect->right = grown.left - 1;
            else
                rect->top = grown.bottom + 1;
        } else if (vertical) {
            rect->left = grown.right + 1;
        } else {
            rect->bottom = grown.top - 1;
        }
    }
}

// Takes x and y in page units, where 0 means that the position is worked out from the frame's
// edge. DrawFrameText passes a real position for endnotes, because their rule lies between lines
// inside the body frame.
void DrawSeparatorRule(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, int x, int y)
{
    if (!dc || !ctx || !ctx->doc || !frame)
        return;
    CZelDoc* doc = ctx->doc;
    TCPage* page = frame->GetPage();
    RuleLook look;
    if (frame->m_type == TCFrame::kFootnoteArea || frame->m_type == TCFrame::kBodyText) {
        TCTypesetInfo* info = doc->GetTypesetInfo();
        if (!info)
            return;
        const TCNote& note = frame->m_type == TCFrame::kFootnoteArea ? info->GetFootnote() : info->GetEndnote();
        look = RuleLook{note.m_separatorShown != 0, note.m_gap, note.m_separatorLength, note.m_separatorOption != 0,
                        &note.m_separator};
    } else if ((frame->m_type == TCFrame::kHeader || frame->m_type == TCFrame::kFooter) && page) {
        const bool header = frame->m_type == TCFrame::kHeader;
        // Only the frame that the page itself names as its header or footer gets a rule.
        if ((header ? page->GetHeaderFrame() : page->GetFooterFrame()) != frame)
            return;
        auto* settings = dynamic_cast<TCHeaderFooter*>(header ? page->m_header.get() : page->m_footer.get());
        if (!settings)
            return;
        look = RuleLook{settings->m_separatorShown != 0, settings->m_gap, settings->m_separatorLength,
                        settings->m_separatorFullWidth != 0, &settings->m_separator};
    } else {
        return;
    }
    if (!look.shown || !look.line)
        return;
    const TCDPen& pen = look.line->m_pen;
    // Half the rule's thickness is added so that the gap is kept clear up to its edge: gap 280
    // with style 9 gives 280 + 9 / 2 = 284.
    const int32_t offset = look.gap + EffectiveRuleWidth(pen) / 2;
    int32_t length = look.length;
    if (look.fullLength) {
        const bool headerFooter = frame->m_type == TCFrame::kHeader || frame->m_type == TCFrame::kFooter;
        // A header or footer rule spans the paper less its left and right margins, not the frame:
        // paper 12240 with margins of 1800 gives 8640.
        if (headerFooter && page)
            length = page->m_paper.m_width - page->m_layout.m_left - page->m_layout.m_right;
        else
            length = frame->m_rect.Width();
    }
    const bool vertical = page && page->m_layout.m_vertical != 0;
    int32_t x1, y1, x2, y2;
    if (!vertical) {
        int32_t ry = y;
        if (ry == 0) {
            if (frame->m_type == TCFrame::kHeader)
                ry = frame->m_rect.bottom + offset;
            else
                ry = frame->m_rect.top - offset;
        }
        x1 = frame->m_rect.left;
        x2 = x1 + length;
        y1 = y2 = ry;
    } else {
        // Headers and footers ignore the x passed in; the others use it unless it is 0.
        int32_t rx = x;
        if (frame->m_type == TCFrame::kHeader)
            rx = frame->m_rect.left - offset;
        else if (frame->m_type == TCFrame::kFooter || rx == 0)
            rx = frame->m_rect.right + offset;
        y1 = frame->m_rect.top;
        y2 = y1 + length;
        x1 = x2 = rx;
    }
    // The width is scaled along the axis that crosses the rule, and is at least one pixel so that
    // a thin pen does not vanish at low resolution.
    const int width = std::max(1, vertical ? ctx->ToDeviceX(pen.m_width, false) : ctx->ToDeviceY(pen.m_width, false));
    TCDrawLine rule;
    DrawStyledLine(&rule, *dc, ctx->ToDeviceX(x1, true), ctx->ToDeviceY(y1, true), ctx->ToDeviceX(x2, true),
                   ctx->ToDeviceY(y2, true), pen.m_style, width, 2, pen.m_color);
}

void DrawFrameText(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame)
{
    if (!dc || !ctx || !frame || !ctx->doc)
        return;
    CZelDoc* doc = ctx->doc;
    if (frame->m_rect.Width() < 1 || frame->m_rect.Height() < 1)
        return;
    if (!EnsureFrameLaidOut(doc, frame))
        return;
    frame->GetContent();
    TCLineList* list = frame->GetLineList();
    if (!list)
        return;
    // If the first line is still stale after layout, none of the frame's text is drawn.
    TCLine* first = list->GetFirst();
    if (!first || first->GetY() == -1 || IsPending(first) || !IsLineValid(first))
        return;

    // Marks are an editing aid: never in output, preview, or the master page's body text.
    const bool output = doc->m_printing || IsPictureRendering() || doc->m_inViewPreview;
    const bool masterBody = frame->m_type == TCFrame::kBodyText && doc->IsMasterPageMode();
    // Set again for each frame, because the master page exception depends on the frame's type.
    doc->m_showParaMarks = (output || masterBody) ? 0 : ctx->options.Get(4);
    doc->m_showSpaceMarks = (output || masterBody) ? 0 : ctx->options.Get(18);

    // Covers the background mode and the cell's clipping below. From here on the code must reach
    // RestoreDC, which is why the line loop leaves with break and not return.
    const int saved = dc->SaveDC();
    // Glyphs go over the backgrounds already filled, whatever mode the caller left.
    dc->SetBkMode(fw::TRANSPARENT);
    // Cleared before shading and lines are painted, so that the test at the end sees only what
    // this pass has set.
    frame->m_hasParaBorders = false;
    DrawFrameShading(dc, ctx, frame);

    const bool cell = frame->m_type == TCFrame::kCellText;
    // The cell's clip rectangle is published on both frame and document for the duration of the
    // line loop. The device clip leaves one pixel beyond the cell on each side.
    if (cell) {
        frame->m_cellClip = frame->m_rect;
        frame->m_cellClip.left += frame->m_insets.left;
        frame->m_cellClipValid = 1;
        doc->m_cellClip = frame->m_cellClip;
        doc->m_cellClipValid = 1;
        const TRect d = ctx->ToDevice(frame->m_rect);
        dc->IntersectClipRect(d.left - 1, d.top - 1, d.right + 1, d.bottom + 1);
    }

    const bool vertical = frame->m_textDirection != 0;
    // Printing and picture rendering put out every line, since what is visible on screen says
    // nothing about them.
    const bool visibilityTest = !doc->m_printing && !IsPictureRendering();
    const TCParaAttArray* paras = doc->GetParaAttArray();
    auto& services = FrameTextServices();
    for (TCLine* line = list->GetFirst(); line; line = list->GetNext(line)) {
        TRect painted;
        if (!GetLineRectInPage(doc, frame, line, painted))
            break;
        const TRect dev = ctx->ToDevice(painted);
        if (visibilityTest &&
            !dc->RectVisible(QRect(dev.left - 1, dev.top - 1, dev.Width() + 2, dev.Height() + 2)))
            continue;
        TRect band;
        if (IsPending(line) || !IsLineValid(line) || !GetLineTextRect(doc, frame, line, band))
            continue;
        // Web layout on screen draws only what the view shows: lines above it are skipped and
        // the first line below or beside it ends the frame.
        if (!vertical && (doc->m_flags & CZelDoc::kWebLayout) && !doc->m_printing &&
            ViewAreaServices().getRectVisibility) {
            const int where = ViewAreaServices().getRectVisibility(doc, frame->GetPage(), band);
            if (where == 1)
                continue;
            if (where >= 2 && where <= 4)
                break;
        }

        WrapSegments().Clear();
        // Without a wrap result the whole band becomes a single segment, so the drawing calls
        // always get at least one. A band from 1000 to 9000 gives the segment 1000 to 9000, and
        // vertical text uses top and bottom instead.
        if (services.fillWrapSegments && services.fillWrapSegments(doc, frame->GetPage(), frame, line, band,
                                                                   WrapSegments()) < 1)
            WrapSegments().Clear();
        if (WrapSegments().count < 1) {
            if (vertical)
                WrapSegments().Add(band.top, band.bottom);
            else
                WrapSegments().Add(band.left, band.right);
        }
        const int segments = WrapSegments().count;

        const int extra = GetLineExtraSpacing(doc, line);
        // These two bits decide how much extra spacing goes before the line. With extra 100, value
        // 0 shifts it by 50, 0x10 by 100, and the other two values not at all.
        const int placement = paras ? (paras->GetAt(line->GetParaAttIndex()).data()[15] & 0x18) : 0;
        uint8_t flags = 0;
        if (!vertical) {
            int32_t base = frame->m_rect.top + line->GetY();
            if (placement == 0 || placement == 0x10) {
                base += placement == 0 ? extra / 2 : extra;
                // Keeps the shifted line inside the frame: with bottom 5000 and descent 60, a base
                // of 4980 is pulled back to 4940.
                if (base + line->GetDescent() > frame->m_rect.bottom)
                    base = frame->m_rect.bottom - line->GetDescent();
            }
            const int x = ctx->ToDeviceX(frame->m_rect.left, true);
            const int y = ctx->ToDeviceY(base, true);
            // The background goes first so that it does not cover the glyphs. DrawTextLine gets
            // the address of flags, and decorations are drawn only if it comes back non-zero.
            DrawLineBackground(dc, ctx, frame, line, x, y, segments);
            DrawTextLine(dc, ctx, frame, line, x, y, ctx->ToDeviceX(frame->m_rect.Width(), false), segments, &flags);
            if (flags)
                DrawLineDecorations(dc, ctx, frame, line, x, y, segments, flags);
            if (StartsEndnotes(frame, list, line)) {
                // Starts from the line's top and moves up over the space before its paragraph: top
                // 1000, y 3000, ascent 200 and space 100 give 3700. The first line of a frame with
                // a vertical alignment set is the exception, and keeps the rule at its top.
                int32_t ruleY = frame->m_rect.top - line->GetAscent() + line->GetY();
                if (!((frame->m_flags & kFrameVerticalAlign) && line == list->GetFirst()) && paras)
                    ruleY -= paras->GetAt(line->GetParaAttIndex()).GetSpaceBefore();
                DrawSeparatorRule(dc, ctx, frame, 0, ruleY);
            }
        } else {
            // Vertical lines advance from right to left, so extra spacing is subtracted and the
            // limit is the frame's left edge.
            int32_t axis = frame->m_rect.right - line->GetY();
            if (placement == 0 || placement == 0x10) {
                axis -= placement == 0 ? extra / 2 : extra;
                if (axis - line->GetDescent() < frame->m_rect.left)
                    axis = frame->m_rect.left + line->GetDescent();
            }
            const int x = ctx->ToDeviceX(axis, true);
            const int y = ctx->ToDeviceY(frame->m_rect.top, true);
            DrawLineBackgroundVertical(dc, ctx, frame, line, x, y, segments);
            DrawTextLineVertical(dc, ctx, frame, line, x, y, ctx->ToDeviceY(frame->m_rect.Height(), false), segments,
                                 &flags);
            if (flags)
                DrawLineDecorationsVertical(dc, ctx, frame, line, x, y, segments, flags);
            if (StartsEndnotes(frame, list, line))
                DrawSeparatorRule(dc, ctx, frame, frame->m_rect.right - line->GetY() + line->GetAscent(), 0);
        }
        // Reached only by lines that were drawn; a line skipped above keeps its redraw mark.
        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) & ~kLineRedraw));
    }

    // Ends the validity of the clip rectangle, so that frames drawn later do not use this cell's.
    if (cell) {
        frame->m_cellClipValid = 0;
        doc->m_cellClipValid = 0;
    }
    dc->RestoreDC(saved);
    // Drawn after RestoreDC, so the cell's clipping does not cut the borders.
    if (frame->m_hasParaBorders)
        DrawFrameBorders(&doc->GetDefaultShape(), &doc->GetDefaultLine(), dc, ctx, frame);
}
