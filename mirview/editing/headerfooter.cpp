/*
 * Places and maintains the header and footer frames of pages, for horizontal pages and for
 * vertical ones, where the header sits at the right edge and the footer at the left. Per-page
 * settings give the distance from the paper edge and the gap to the text; the frame carries the
 * matching margins. Frames are created, copied or removed first, then moved to the page's
 * measures, and their extent is then fitted by a trial layout of the text. A line whose Y is -1 is
 * not laid out, and that mark decides whether a frame may grow or shrink. Footer changes also pass
 * the new body edge on to the footnote areas.
 */
#include "editing/headerfooter.h"

#include <algorithm>

#include "app/dispoptions.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/frameoffset.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "framework/strings.h"
#include "layout/framecopies.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "undo/undorecord.h"

namespace {

bool VerticalPage(const TCPage* page) { return page->m_layout.m_vertical != 0; }
bool VerticalFrame(const TCFrame* f) { return f->m_textDirection == 1; }
bool IsHeader(const TCFrame* f) { return f->m_type == TCFrame::kHeader; }

// The size across the lines, which is what changes when text is added: height for horizontal text,
// width for vertical text. It follows the frame's own direction, not the page's.
int32_t Extent(const TCFrame* f) { return VerticalFrame(f) ? f->m_rect.Width() : f->m_rect.Height(); }

// Outer margins (left, top, right, bottom) of a header or footer in either direction.
TRect OuterMargins(bool header, bool vertical, int32_t distance, int32_t gap)
{
    // The distance lies towards the paper edge and the gap towards the body. A vertical header
    // with distance 500 and gap 100 gets left 100 and right 500; a vertical footer gets the
    // reverse.
    if (header)
        return vertical ? TRect{gap, 0, distance, 0} : TRect{0, distance, 0, gap};
    return vertical ? TRect{distance, 0, gap, 0} : TRect{0, gap, 0, distance};
}

void Repaint(CZelDoc* doc, TCFrame* frame, const TRect* before)
{
    // A frame that is not on a page has nothing to invalidate, so only the rectangle is worked out
    // for it.
    TRect r = frame->m_rect;
    GetAreaRepaintRect(r, before, frame->m_margins);
    if (frame->GetPage())
        InvalidatePageRect(doc, frame->GetPage(), r);
}

// Turns a frame of the other text direction for the page, keeping its extent.
void TurnFrame(TCFrame* f, TCPage* page, const TCHeaderFooter& settings)
{
    const bool header = IsHeader(f);
    const int32_t distance = settings.m_areaLength;
    const TRect m = f->m_margins;
    const int32_t w = page->m_paper.m_width, h = page->m_paper.m_height;
    const TCPageLayout& l = page->m_layout;
    if (!VerticalPage(page)) {
        // The old width becomes the new height, so it must be read before left and right are
        // overwritten with the page margins.
        const int32_t extent = f->m_rect.Width();
        // The outer distance stays outside and the gap inside. A vertical header with margins
        // {100, 0, 500, 0} becomes {0, 500, 0, 100}, the same result OuterMargins gives for a
        // horizontal header.
        f->m_margins = {0, m.right, 0, m.left};
        f->m_rect.left = l.m_left;
        f->m_rect.right = w - l.m_right;
        if (header) {
            f->m_rect.top = distance;
            f->m_rect.bottom = distance + extent;
        } else {
            f->m_rect.bottom = h - distance;
            f->m_rect.top = f->m_rect.bottom - extent;
        }
    } else {
        const int32_t extent = f->m_rect.Height();
        f->m_margins = {m.bottom, 0, m.top, 0};
        f->m_rect.top = l.m_top;
        f->m_rect.bottom = h - l.m_bottom;
        if (header) {
            f->m_rect.right = w - distance;
            f->m_rect.left = f->m_rect.right - extent;
        } else {
            f->m_rect.left = distance;
            f->m_rect.right = distance + extent;
        }
    }
    // Direction changes last, once the extent and margins of the old direction have been used;
    // from here on Extent and VerticalFrame read the frame the new way.
    f->m_textDirection = uint8_t(VerticalPage(page) ? 1 : 0);
}

void CopySettings(TCHeaderFooter& to, const TCHeaderFooter& from) { to.CopyFrom(from); }

// Stretches the frame to 60 mm, lays its text out and gives the frame back its far edge: text
// beyond 60 mm stays not laid out.
void Probe(CZelDoc* doc, TCFrame* frame)
{
    const TRect kept = frame->m_rect;
    // The stretch goes down or left for footers too. Only the measured extent matters, so the
    // trial rectangle need not keep the footer's outer edge in place.
    if (VerticalFrame(frame))
        frame->m_rect.left = frame->m_rect.right - kHeaderFooterLimit;
    else
        frame->m_rect.bottom = frame->m_rect.top + kHeaderFooterLimit;
    // Every line is marked, since a line laid out for the old extent could otherwise keep its
    // state. The lines keep the result of this layout after the rectangle is restored.
    if (TCLine* first = frame->GetFirstLine()) {
        for (TCLine* l = first; l; l = frame->GetLineList()->GetNext(l))
            MarkLineRelayout(l);
        ReflowLines(doc, first, nullptr, 0);
    }
    if (VerticalFrame(frame))
        frame->m_rect.left = kept.left;
    else
        frame->m_rect.bottom = kept.bottom;
}

// Searches backwards, because lines that did not fit are at the tail. Null means that the frame
// has no lines or none of them was laid out.
TCLine* LastLaidOut(TCFrame* frame)
{
    TCLineList* lines = frame->GetLineList();
    for (TCLine* l = lines ? lines->GetLast() : nullptr; l; l = lines->GetPrev(l))
        if (l->GetY() != -1)
            return l;
    return nullptr;
}

// After a footer's inner edge moved: its anchored frames follow, the page's note areas keep clear
// of it, the page's text flows again and the place is repainted.
void AfterResize(CZelDoc* doc, TCFrame* frame, const TRect& before, const TRect* unionWith)
{
    TCPage* page = frame->GetPage();
    // Only a footer needs this: its text starts at the inner edge, which moves on a resize, while
    // a header's text starts at the outer edge, which stays. A horizontal footer's top going from
    // 930 to 900 gives an offset of -30.
    if (!IsHeader(frame)) {
        const int32_t dx = frame->m_rect.right - before.right;
        const int32_t dy = frame->m_rect.top - before.top;
        OffsetFrameText(doc, frame, VerticalFrame(frame) ? dx : 0, VerticalFrame(frame) ? 0 : dy, 0);
        if (page)
            AlignFootnoteAreasToFooter(doc, page, FooterBodyEdge(page, frame));
    }
    if (page) {
        // The run-around array must reflect the new rectangle before the page's text flows around
        // it.
        RebuildRunAroundArray(page);
        ReflowPageText(doc, page);
    }
    Repaint(doc, frame, unionWith);
    if (TCCaret* caret = doc->m_caret; caret && caret->m_shown && caret->m_owner && caret->m_line)
        caret->m_owner->EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    doc->UpdateAllViews(nullptr, 0, {});
}

// A document without pagination settings counts as 0, so its pages are not told apart by side.
uint8_t Distinguished(CZelDoc* doc) { return doc->GetPagination() ? doc->GetPagination()->m_optionA : 0; }

} // namespace

// Settings are made on first request and owned by the page, so asking for them can add an
// attachment to it. Any kind other than 1 means the footer. A slot holding another attachment type
// gives null.
TCHeaderFooter* HeaderFooterSettings(TCPage* page, int kind)
{
    if (!page)
        return nullptr;
    std::unique_ptr<TCModelAttachment>& slot = kind == 1 ? page->m_header : page->m_footer;
    if (!slot)
        slot = std::make_unique<TCHeaderFooter>();
    return dynamic_cast<TCHeaderFooter*>(slot.get());
}

// The separator's pen width counts only while the separator is shown: gap 100 and pen 20 give 120
// with it and 100 without.
int32_t HeaderFooterGap(const TCHeaderFooter& s) { return s.m_gap + (s.m_separatorShown ? s.m_separator.m_pen.m_width : 0); }

// Unites the rectangles of the body frames and returns 1. A page without body frames gets the area
// inside its margins and returns 0, so the output is filled either way.
int GetBodyAreaRect(TCPage* page, TRect& out)
{
    bool any = false;
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f)) {
        if (!any) {
            out = f->m_rect;
            any = true;
        } else {
            out.left = std::min(out.left, f->m_rect.left);
            out.top = std::min(out.top, f->m_rect.top);
            out.right = std::max(out.right, f->m_rect.right);
            out.bottom = std::max(out.bottom, f->m_rect.bottom);
        }
    }
    if (any)
        return 1;
    const TCPageLayout& l = page->m_layout;
    out = {l.m_left, l.m_top, page->m_paper.m_width - l.m_right, page->m_paper.m_height - l.m_bottom};
    return 0;
}

TCFrame* GetHeaderOrFooterFrame(TCPage* page, int kind)
{
    return page ? (kind == 1 ? page->GetHeaderFrame() : page->GetFooterFrame()) : nullptr;
}

// Builds a frame with one empty paragraph and hands it to the page's layout frames. Null comes
// back when there is no page or no frame id. The text is not laid out here; the caller must see to
// a reflow.
TCFrame* NewHeaderFooterFrame(CZelDoc* doc, TCPage* page, const TRect& rect, int type, uint16_t style,
                              uint16_t paraAtt, uint16_t textAtt)
{
    const int32_t id = doc->NewFrameId();
    if (!id || !page)
        return nullptr;
    auto* frame = new TCFrame;
    frame->m_type = uint8_t(type);
    frame->m_id = id;
    frame->m_flags = (frame->m_flags & ~0x10u) | 0x21u;
    frame->m_textDirection = uint8_t(VerticalPage(page) ? 1 : 0);
    const TCHeaderFooter* settings = HeaderFooterSettings(page, type == TCFrame::kHeader ? 1 : 2);
    frame->m_margins = OuterMargins(type == TCFrame::kHeader, VerticalPage(page), settings->m_areaLength,
                                   HeaderFooterGap(*settings));
    frame->m_rect = rect;
    frame->m_page = page->m_pageNumber;
    // One line that is both first and last of its paragraph gives the caret and the measuring
    // methods something to work on. Y -1 marks it as not laid out.
    auto* line = new TCLine;
    line->EnsureNodes()->Add(MakeCharNode(10, textAtt, 0, 0));
    line->SetParaAttIndex(paraAtt);
    line->SetStyleNumber(style);
    line->SetFlagByte(0, uint8_t(kLineParaFirst | kLineParaLast));
    line->SetY(-1);
    MarkLineRelayout(line);
    frame->EnsureLineList()->AddTail(line);
    page->GetLayoutFrames().AddFrame(frame, TCFrame::kNoZOrder);
    frame->SetPage(page, 2);
    return frame;
}

// Makes a frame one text line deep at the set distance from the paper edge and as long as the body
// area. With page height 1000, distance 50 and line depth 20, a horizontal footer runs from 930 to
// 950.
TCFrame* CreateHeaderFooterFrame(CZelDoc* doc, TCPage* page, int kind)
{
    if (!doc || !page)
        return nullptr;
    TRect body;
    GetBodyAreaRect(page, body);
    uint16_t text = 0, para = 0;
    const uint16_t styleId =
        doc->FindOrAddStyle(ReservedStyleName(kind == 1 ? kHeaderStyleString : kFooterStyleString), &text, &para);
    const TCParaAtt& p = doc->GetParaAttArray()->GetAt(para);
    const int size = doc->GetTextAttArray()->GetAtOrDefault(text).GetHangulSize();
    // The depth of one line in the reserved style: character size, line spacing, and the space
    // before and after the paragraph.
    const int32_t l = size + p.ScaleLineSpacing(size) + p.GetSpaceBefore() + p.GetSpaceAfter();
    const TCHeaderFooter* s = HeaderFooterSettings(page, kind);
    const int32_t distance = s->m_areaLength;
    const int32_t w = page->m_paper.m_width, h = page->m_paper.m_height;
    const bool vertical = VerticalPage(page);
    TRect r = body;
    if (kind == 1 && !vertical) {
        r.top = distance;
        r.bottom = distance + l;
    } else if (kind == 1) {
        r.right = w - distance;
        r.left = r.right - l;
    } else if (!vertical) {
        r.bottom = h - distance;
        r.top = r.bottom - l;
    } else {
        r.left = distance;
        r.right = distance + l;
    }
    // Centre and right tabs across the text width, in the style and in the shared attribute.
    const int32_t width = vertical ? body.Height() : body.Width();
    // The style itself is changed, so its tabs follow the page used last. Tab positions are 16
    // bits wide, hence the clamps: width 9000 gives tabs at 4500 and 9000, width 70000 gives 35000
    // and 65535. The new paragraph must use the index returned by FindOrAdd, or it would lack
    // these tabs.
    if (TCStyleAtt* style = doc->GetStyleAttArray()->FindById(styleId)) {
        style->m_para.att.ClearTabs();
        style->m_para.att.AddTabStop(uint16_t(std::clamp(width / 2, 0, 0xFFFF)), 0, 2);
        style->m_para.att.AddTabStop(uint16_t(std::clamp(width, 0, 0xFFFF)), 0, 1);
        para = doc->GetParaAttArray()->FindOrAdd(style->m_para.att);
    }
    return NewHeaderFooterFrame(doc, page, r, kind == 1 ? TCFrame::kHeader : TCFrame::kFooter, styleId, para, text);
}

int PageSide(CZelDoc* doc, int n)
{
    // Page numbers start at 1: odd pages are side 0 and even pages side 1, unless m_optionB swaps
    // them, so page 3 is then side 1.
    int side = n % 2 == 0 ? 1 : 0;
    if (doc && doc->GetPagination() && doc->GetPagination()->m_optionB == 1)
        side = 1 - side;
    return side;
}

// Bit 0x80 takes every page. Without it, the selector is compared with the page's side only when
// the document distinguishes sides; otherwise it has no effect.
bool SelectorTakes(CZelDoc* doc, int n, int selector)
{
    if (selector & 0x80)
        return true;
    if (Distinguished(doc) != 1)
        return true;
    return PageSide(doc, n) == selector;
}

// The coordinate at which body text and notes must stop: above a horizontal footer or right of a
// vertical one. A footer top of 930 with gap 10 gives 920.
int32_t FooterBodyEdge(TCPage* page, TCFrame* footer)
{
    const TCHeaderFooter* s = HeaderFooterSettings(page, 2);
    const int32_t gap = s ? HeaderFooterGap(*s) : 0;
    return VerticalFrame(footer) ? footer->m_rect.right + gap : footer->m_rect.top - gap;
}

// Brings the page's header (flag 1) and footer (flag 2) in line with their settings, creating
// those that are absent, then puts the caret in and reflows the page. An existing frame keeps its
// extent and moves only across the lines.
int SyncHeaderFooter(TCZelOp& op, TCPage* page, int flags)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !page)
        return 0;
    const bool vertical = VerticalPage(page);
    const int32_t w = page->m_paper.m_width, h = page->m_paper.m_height;
    TCFrame* header = nullptr;
    TCFrame* footer = nullptr;
    DisplayOptionBits bits;
    bits.SetWord(op.m_optionBits);
    if (flags & 1) {
        const TCHeaderFooter* s = HeaderFooterSettings(page, 1);
        header = page->GetHeaderFrame();
        if (header) {
            // Taken before either edge is set, since both edges are then rebuilt from the distance
            // and this extent.
            const int32_t extent = Extent(header);
            if (vertical) {
                header->m_rect.right = w - s->m_areaLength;
                header->m_rect.left = header->m_rect.right - extent;
            } else {
                header->m_rect.top = s->m_areaLength;
                header->m_rect.bottom = s->m_areaLength + extent;
            }
            header->m_margins = OuterMargins(true, vertical, s->m_areaLength, HeaderFooterGap(*s));
        } else {
            header = CreateHeaderFooterFrame(doc, page, 1);
        }
        bits.Set(7, 1);
    }
    if (flags & 2) {
        const TCHeaderFooter* s = HeaderFooterSettings(page, 2);
        footer = page->GetFooterFrame();
        if (footer) {
            const int32_t extent = Extent(footer);
            if (vertical) {
                footer->m_rect.left = s->m_areaLength;
                footer->m_rect.right = s->m_areaLength + extent;
            } else {
                footer->m_rect.bottom = h - s->m_areaLength;
                footer->m_rect.top = footer->m_rect.bottom - extent;
            }
            footer->m_margins = OuterMargins(false, vertical, s->m_areaLength, HeaderFooterGap(*s));
        } else {
            footer = CreateHeaderFooterFrame(doc, page, 2);
        }
        // The footer's rectangle must be final by now, because the edge handed to the footnote
        // areas is computed from it.
        if (footer)
            AlignFootnoteAreasToFooter(doc, page, FooterBodyEdge(page, footer));
        bits.Set(8, 1);
    }
    // The changed bits live in a local copy, so they are stored before the mode switch receives
    // the operation object.
    op.m_optionBits = bits.GetWord();
    if (op.m_mouseMode != 1 && UndoServices().setTextMode)
        UndoServices().setTextMode(op);
    // When both were requested, the caret goes into the header.
    TCFrame* entered = header ? header : footer;
    if (TCCaret* caret = op.GetCaret(); caret && entered && entered->GetFirstLine()) {
        caret->HideCaret();
        caret->SetPosition(entered->GetFirstLine(), 0, TCCaret::kText);
        caret->ShowCaret();
        op.EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    }
    RebuildRunAroundArray(page);
    ReflowPageText(doc, page);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0, {});
    return 1;
}

// Handles the single page n: clears the requested kinds, copies them from the source and adapts
// them to the page. It returns 0 when the selector excludes the page or the copy is refused.
int ApplyHeaderFooterToPages(TCZelOp& op, int n, TCPage* source, int flags, int selector)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !op.GetCaret() || !source)
        return 0;
    // The exact negation of SelectorTakes; the two tests must stay in step.
    if (Distinguished(doc) == 1 && !(selector & 0x80) && selector != PageSide(doc, n))
        return 0;
    // Copying adds a frame without looking for an existing one, so the old frame has to go first.
    // The side was tested above, hence 0x80 here.
    RemoveHeaderFooterFromPages(doc, n, n, flags, 0x80);
    if (!CopyHeaderFooterToPage(doc, n, source, flags))
        return 0;
    if (TCPageArray* pages = source->GetOwner())
        RepositionHeaderFooterFrames(doc, pages->GetAt(n - 1), flags);
    return 1;
}

// Deletes the frames but leaves the pages' settings in place. A range reaching outside the
// document is refused whole, not clipped. Body text is not reflowed here; that is left to the
// caller.
void RemoveHeaderFooterFromPages(CZelDoc* doc, int first, int last, int flags, int selector)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || first < 1 || last > pages->GetSize())
        return;
    for (int n = first; n <= last; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        if (!page || !SelectorTakes(doc, n, selector))
            continue;
        for (int kind : {1, 2}) {
            if (!(flags & kind))
                continue;
            TCFrame* frame = GetHeaderOrFooterFrame(page, kind);
            if (!frame)
                continue;
            if (TCCaret* caret = doc->m_caret; caret && caret->m_line && caret->m_line->GetFrame() == frame) {
                caret->HideCaret();
                caret->ClearMode();
                // No line of the frame about to go stays with the caret.
                caret->m_line = caret->m_anchorLine = nullptr;
            }
            page->GetLayoutFrames().DeleteFrame(frame);
            // With the footer gone, notes may reach the paper edge: the bottom of a horizontal
            // page, or the left edge, 0, of a vertical one.
            if (kind == 2)
                AlignFootnoteAreasToFooter(doc, page, VerticalPage(page) ? 0 : page->m_paper.m_height);
        }
        RebuildRunAroundArray(page);
    }
}

// Copies frames and settings to page n of the array that owns the source. A kind the source lacks
// leaves the target's settings unchanged, and a frame that cannot be copied is skipped while the
// result stays 1.
int CopyHeaderFooterToPage(CZelDoc* doc, int n, TCPage* source, int flags)
{
    TCPageArray* pages = source ? source->GetOwner() : nullptr;
    if (!doc || !pages || n < 1 || n > pages->GetSize())
        return 0;
    TCPage* target = pages->GetAt(n - 1);
    // Copying a page onto itself counts as done; without this test it would gain duplicate frames.
    if (!target || target == source)
        return target == source ? 1 : 0;
    for (int kind : {1, 2}) {
        TCFrame* from = (flags & kind) ? GetHeaderOrFooterFrame(source, kind) : nullptr;
        if (!from)
            continue;
        TCHeaderFooter* settings = HeaderFooterSettings(target, kind);
        // Settings go first, because TurnFrame and FooterBodyEdge below place the copy by the
        // target's settings.
        CopySettings(*settings, *HeaderFooterSettings(source, kind));
        TCFrame* copy = CopyFrameObject(doc, from, nullptr, nullptr, nullptr);
        if (!copy)
            continue;
        copy->m_page = target->m_pageNumber;
        target->GetLayoutFrames().AddFrame(copy, TCFrame::kNoZOrder);
        copy->SetPage(target, 7);
        if (copy->m_textDirection != (VerticalPage(target) ? 1 : 0))
            TurnFrame(copy, target, *settings);
        if (kind == 2)
            AlignFootnoteAreasToFooter(doc, target, FooterBodyEdge(target, copy));
    }
    RebuildRunAroundArray(target);
    return 1;
}

// Adapts existing frames to the page's paper, margins and direction, lays out their text again and
// then corrects the extent. A horizontal header keeps its top, as its distance from the paper's
// top does not depend on the paper size.
void RepositionHeaderFooterFrames(CZelDoc* doc, TCPage* page, int flags)
{
    if (!doc || !page)
        return;
    const bool vertical = VerticalPage(page);
    const TCPageLayout& l = page->m_layout;
    const int32_t w = page->m_paper.m_width, h = page->m_paper.m_height;
    // The line length the page offers; it is compared below with the frame's previous one.
    const int32_t d = vertical ? h - l.m_top - l.m_bottom : w - l.m_left - l.m_right;
    bool handled = false;
    for (int kind : {1, 2}) {
        TCFrame* f = (flags & kind) ? GetHeaderOrFooterFrame(page, kind) : nullptr;
        if (!f)
            continue;
        handled = true;
        const TCHeaderFooter* s = HeaderFooterSettings(page, kind);
        // Must be measured before the frame is moved or turned, as the old rectangle is lost after
        // that.
        const int32_t g = VerticalFrame(f) ? f->m_rect.Height() : f->m_rect.Width();
        if (f->m_textDirection == (vertical ? 1 : 0)) {
            if (!vertical) {
                f->m_rect.left = l.m_left;
                f->m_rect.right = l.m_left + d;
                if (kind == 2) {
                    const int32_t extent = f->m_rect.Height();
                    f->m_rect.bottom = h - s->m_areaLength;
                    f->m_rect.top = f->m_rect.bottom - extent;
                }
            } else {
                f->m_rect.top = l.m_top;
                f->m_rect.bottom = l.m_top + d;
                const int32_t extent = f->m_rect.Width();
                if (kind == 1) {
                    f->m_rect.right = w - s->m_areaLength;
                    f->m_rect.left = f->m_rect.right - extent;
                } else {
                    f->m_rect.left = s->m_areaLength;
                    f->m_rect.right = s->m_areaLength + extent;
                }
            }
        } else {
            TurnFrame(f, page, *s);
        }
        if (TCLine* first = f->GetFirstLine()) {
            for (TCLine* line = first; line; line = f->GetLineList()->GetNext(line))
                MarkLineRelayout(line);
            ReflowLines(doc, first, nullptr, 0);
        }
        // Longer lines may need less depth and shorter ones more: going from 9000 to 12000 tries
        // to shrink, the reverse tries to grow. An equal length leaves the extent alone.
        if (g < d)
            ShrinkHeaderFooterFrame(doc, f);
        else if (d < g)
            FitHeaderFooterFrame(doc, f);
    }
    if (handled)
        RebuildRunAroundArray(page);
}

// Measures the depth the text needs by a trial layout, which also changes the lines' state. The
// answer covers only what fits in the trial height; -1 means there was nothing to measure.
int32_t GetHeaderFooterTextExtent(CZelDoc* doc, TCFrame* frame)
{
    if (!frame || !frame->GetFirstLine())
        return -1;
    Probe(doc, frame);
    TCLine* last = LastLaidOut(frame);
    return last ? GetLineBottom(doc, frame, last) : -1;
}

// Positive when the frame is too small, negative when it has room to spare: text needing 700 in an
// extent of 1000 gives -300. Text that cannot be measured gives 0, the same as an exact fit.
int32_t GetHeaderFooterOverflow(CZelDoc* doc, TCFrame* frame)
{
    const int32_t needed = GetHeaderFooterTextExtent(doc, frame);
    return needed < 0 ? 0 : needed - Extent(frame);
}

// Grows a frame whose last line found no room. The edge towards the paper stays and the inner edge
// moves: a footer from 930 to 950 with text needing 50 becomes 900 to 950.
int FitHeaderFooterFrame(CZelDoc* doc, TCFrame* frame)
{
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    if (!doc || !last || last->GetY() != -1)
        return 0;
    const int32_t b = GetHeaderFooterTextExtent(doc, frame);
    if (b < 0)
        return 0;
    if (doc->m_caret)
        doc->m_caret->HideCaret();
    const TRect before = frame->m_rect;
    TRect r = before;
    const bool vertical = VerticalFrame(frame);
    if (IsHeader(frame)) {
        if (vertical)
            r.left = r.right - b;
        else
            r.bottom = r.top + b;
    } else if (vertical) {
        r.right = r.left + b;
    } else {
        r.top = r.bottom - b;
    }
    // Text beyond the trial limit leaves its last line at -1, so a later call gets this far again;
    // an unchanged rectangle then spares the page another reflow. The result is 1 even so.
    if (!(r == before)) {
        frame->m_rect = r;
        AfterResize(doc, frame, before, nullptr);
    }
    if (doc->m_caret)
        doc->m_caret->ShowCaret();
    return 1;
}

// The counterpart for a frame whose last line is laid out, so the two never act on the same state.
// It returns 1 only when the frame really became smaller.
int ShrinkHeaderFooterFrame(CZelDoc* doc, TCFrame* frame)
{
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    if (!doc || !last || last->GetY() == -1)
        return 0;
    // Negative beyond this test, so adding it pulls an edge back and subtracting it pushes one
    // forward. A header from 50 to 150 with text needing 60 gives -40, and its bottom moves to
    // 110.
    const int32_t b = GetHeaderFooterOverflow(doc, frame);
    if (b >= 0)
        return 0;
    const TRect before = frame->m_rect;
    const bool vertical = VerticalFrame(frame);
    if (IsHeader(frame)) {
        if (vertical)
            frame->m_rect.left -= b;
        else
            frame->m_rect.bottom += b;
    } else if (vertical) {
        frame->m_rect.right += b;
    } else {
        frame->m_rect.top -= b;
    }
    // The old rectangle goes along so that the strip the frame gave up is repainted too.
    AfterResize(doc, frame, before, &before);
    return 1;
}
