/*
 * Paints a document's pages into a device context and looks after the background picture and
 * printer area that the painting uses. CZelDoc::DrawPages picks the pages near the screen, sets
 * the context's origin to each page's corner, fills the paper and then calls TCPage::Draw, which
 * layers master content, decorations, page number, frames and dividers from bottom to top.
 * Positions are kept in twips and pass through the context's ToDevice functions, so the origin
 * must be set before anything is drawn. DrawState() carries state shared between the passes, such
 * as the master pass mark and a single page to repaint.
 */
#include "view/pagedraw.h"

#include <algorithm>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "editing/zelop.h"
#include "layout/glyphrun.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/dib.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/typeset.h"
#include "pictures/imgstack.h"

namespace {

// All bits set stands for "no colour", so a divider or fill with this value is left out, while 0
// remains a usable colour.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0x808080;
// Millimetres become twips as mm * 1440 / 25.4, written in integers as 14400 / 254: 20 mm gives
// 1133.9, rounded to 1134.
constexpr int32_t kTwentyMm = 1134; // MulDiv(20, 14400, 254)

// Option offsets of the colours page drawing reads.
constexpr size_t kOptMasterDesk = 1264;
constexpr size_t kOptLayoutDesk = 1268;
constexpr size_t kOptPaper = 1272;
constexpr size_t kOptBodyGuide = 1276;
constexpr size_t kOptMasterGuide = 1280;
constexpr size_t kOptGrid = 1284;
// Unlike its neighbours this option is not used as a colour: DrawPaperFrame reads it as a switch,
// and a nonzero value shows the label.
constexpr size_t kOptPaperLabel = 1332;
// Flag bit 20: the background picture is a bitmap the document holds (bit 21 cleared with it).
constexpr uint32_t kBackgroundBitmap = 0x100000;

// String ids of the paper label's orientation words.
constexpr int kPortraitWordId = 22090;
constexpr int kLandscapeWordId = 22091;

// The fallback applies just when there is no application environment. An option stored as 0 is
// returned as 0, not replaced.
uint32_t OptionColour(size_t offset, uint32_t fallback)
{
    const TCAppEnv* env = GetAppEnv();
    return env ? env->GetOptionU32(offset) : fallback;
}

bool IsWebLayout(const CZelDoc* doc) { return (doc->m_flags & CZelDoc::kWebLayout) != 0; }

// Draws the guides of the given page inside pageRect. For the master pass the guides come from the
// master page, but the rectangle and origin are those of the page being painted, so they land on
// that page.
void DrawGuides(fw::DC& dc, const TCDrawContext& ctx, const TCPage& page, const TRect& pageRect, bool master)
{
    const CZelDoc* doc = ctx.doc;
    // Guides are an editing aid: they stay out of print and rendered pictures, and option 17
    // switches them.
    if (doc->m_printing || IsPictureRendering() || !ctx.options.Get(17))
        return;
    const uint32_t colour = master ? OptionColour(kOptMasterGuide, kGrey) : OptionColour(kOptBodyGuide, 0x0000FF);
    // The stored count is capped at the array size, so a larger count cannot make the loop read
    // past the guide array.
    for (int i = 0; i < std::min(page.m_hGuideCount, int32_t(TCPage::kMaxGuides)); ++i) {
        const int gy = ctx.ToDeviceY(page.m_hGuides[i], true);
        // A guide that falls on or beyond the far edge is dropped, which matters when the paper is
        // smaller than the guide's position.
        if (gy < pageRect.bottom)
            FillRectPattern(dc, pageRect.left, gy, pageRect.right, gy + 2, 4, colour);
    }
    for (int i = 0; i < std::min(page.m_vGuideCount, int32_t(TCPage::kMaxGuides)); ++i) {
        const int gx = ctx.ToDeviceX(page.m_vGuides[i], true);
        if (gx < pageRect.right)
            FillRectPattern(dc, gx, pageRect.top, gx + 2, pageRect.bottom, 4, colour);
    }
}

void DrawGrid(fw::DC& dc, const TCDrawContext& ctx, const TRect& pageRect)
{
    // Below 50 percent zoom the grid is left out, whatever its pitch.
    if (!ctx.options.Get(9) || ctx.zoom < 50)
        return;
    // Option 11 is the pitch in millimetres. Zero has to leave here, because the loops below step
    // by this value and would never end.
    int mm = ctx.options.Get(11);
    if (mm == 0)
        return;
    // A 1 mm grid is thinned to 2 mm until the zoom reaches 300 percent.
    if (mm == 1 && ctx.zoom < 300)
        mm = 2;
    const fw::LogPen saved = dc.SelectPen(fw::LogPen::Solid(OptionColour(kOptGrid, 0xC0C0C0)));
    std::vector<int> ys, xs;
    // Each position is converted from the full distance n and not by adding up a rounded step, so
    // rounding errors do not build up: with a 5 mm pitch the lines stand at 283 and 567 twips, not
    // 283 and 566. Starting at one pitch leaves the page edge itself free.
    for (int n = mm;; n += mm) {
        const int gy = ctx.ToDeviceY(fw::MulDiv(n, 14400, 254), true);
        if (gy >= pageRect.bottom - 2)
            break;
        ys.push_back(gy);
    }
    for (int n = mm;; n += mm) {
        const int gx = ctx.ToDeviceX(fw::MulDiv(n, 14400, 254), true);
        if (gx >= pageRect.right - 2)
            break;
        xs.push_back(gx);
    }
    // Option 21 chooses full lines; otherwise a small cross is drawn at each crossing, so the
    // number of marks is the product of both lists.
    if (ctx.options.Get(21)) {
        for (int gy : ys) {
            dc.MoveTo(pageRect.left, gy);
            dc.LineTo(pageRect.right, gy);
        }
        for (int gx : xs) {
            dc.MoveTo(gx, pageRect.top);
            dc.LineTo(gx, pageRect.bottom);
        }
    } else {
        for (int gy : ys)
            for (int gx : xs)
                DrawCrossMark(dc, gx, gy, 1);
    }
    dc.SelectPen(saved);
}

void DrawPaperFrame(fw::DC& dc, const TCDrawContext& ctx, const TCPage& page, const TRect& r)
{
    const fw::LogPen savedPen = dc.SelectPen(fw::StockPen(fw::BLACK_PEN));
    const fw::LogBrush savedBrush = dc.SelectBrush(fw::StockBrush(fw::NULL_BRUSH));
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
    // Two-pixel grey lines just outside the right and bottom edges give the sheet a shadow. They
    // start 2 pixels in from the corner and reach beyond the page rectangle, which is why
    // DrawPages tests visibility with a margin of 2.
    dc.SelectPen(fw::LogPen::Solid(kGrey, 2));
    dc.MoveTo(r.left + 2, r.bottom + 1);
    dc.LineTo(r.right + 1, r.bottom + 1);
    dc.MoveTo(r.right + 1, r.top + 2);
    dc.LineTo(r.right + 1, r.bottom + 1);
    if (!ctx.options.Get(20) && !page.GetBodyFrames().IsEmpty()) {
        dc.SelectPen(fw::LogPen::Solid(0xC0C0C0));
        // The corner marks follow the plain page margins. Header and footer frames do not move
        // them, in contrast to GetTextArea.
        const TRect area = ctx.ToDevice(TRect{page.m_layout.m_left, page.m_layout.m_top,
                                              page.m_paper.m_width - page.m_layout.m_right,
                                              page.m_paper.m_height - page.m_layout.m_bottom});
        // One arm length, taken from the horizontal scale, serves both directions: half the device
        // length of 500 twips.
        const int arm = ctx.ToDeviceX(500, false) / 2;
        auto corner = [&](int x, int y, int dx, int dy) {
            dc.MoveTo(x, y);
            dc.LineTo(x + dx * arm, y);
            dc.MoveTo(x, y);
            dc.LineTo(x, y + dy * arm);
        };
        // The signs make the arms point away from the text area: at the top left corner they run
        // left and up, at the bottom right one right and down.
        corner(area.left, area.top, -1, -1);
        corner(area.left, area.bottom, -1, 1);
        corner(area.right, area.top, 1, -1);
        corner(area.right, area.bottom, 1, 1);
    }
    const TCAppEnv* env = GetAppEnv();
    if (env && env->GetOptionU32(kOptPaperLabel)) {
        // A paper code without a name id gives 0, and the label is then the orientation word
        // alone.
        const int nameId = TCPaperSize::GetPaperNameId(page.m_paper.m_code);
        const QString label = (nameId ? fw::LoadResourceString(unsigned(nameId)) : QString()) +
                              fw::LoadResourceString(page.m_paper.m_landscape ? kLandscapeWordId : kPortraitWordId);
        TRect at{r.left + 8, r.top + 8, r.left + 8, r.top + 8};
        DrawSampleText(dc, &at, label, 12, fw::DT_SINGLELINE, 0, 0, fw::TRANSPARENT, QStringLiteral("바탕"), kGrey);
    }
    // The pen was changed several times above, so the one saved at the start goes back, not the
    // previous one.
    dc.SelectBrush(savedBrush);
    dc.SelectPen(savedPen);
}

// The current printer's printable area over the page, for the in-view print preview. Nothing
// while no printer is known.
void DrawPrintableArea(fw::DC& dc, const TCDrawContext& ctx, const TCPage& page)
{
    const TCAppEnv* env = GetAppEnv();
    if (!env)
        return;
    const TCAppEnv::PrinterArea a = env->GetPrinterArea();
    // A resolution of zero or less means no printer is known. It also has to be ruled out before
    // the divisions below.
    if (a.dpiX <= 0 || a.dpiY <= 0)
        return;
    // Printer dots become twips through the resolution: an offset of 150 dots at 600 dpi is 150 *
    // 1440 / 600 = 360 twips.
    const int32_t ox = fw::MulDiv(a.offsetX, 1440, a.dpiX), oy = fw::MulDiv(a.offsetY, 1440, a.dpiY);
    const int32_t w = fw::MulDiv(a.width, 1440, a.dpiX), h = fw::MulDiv(a.height, 1440, a.dpiY);
    const int32_t pw = page.m_paper.m_width, ph = page.m_paper.m_height;
    // A square page or a square printer area matches neither test and takes the swapped branch.
    const bool sameOrientation = (pw < ph && w < h) || (pw > ph && w > h);
    // When page and printer differ in orientation, the axes of offset and size are exchanged. For
    // a 16838 x 11906 page and an area of 11000 x 16000 at (400, 300), the result runs from (300,
    // 400) to (16300, 11400). The far edges are cut at the paper size.
    const TRect area = sameOrientation ? TRect{ox, oy, std::min(pw, ox + w), std::min(ph, oy + h)}
                                       : TRect{oy, ox, std::min(pw, oy + h), std::min(ph, ox + w)};
    DrawRectFrameBand(dc, ctx.ToDevice(area), 1, 4, 0x0000FF);
}

void DrawDividers(fw::DC& dc, const TCDrawContext& ctx, const TCPage& page)
{
    const TCPageLayout& layout = page.m_layout;
    // Regions are counted up to the first one without columns; entries after that gap are not
    // used.
    int regions = 0;
    while (regions < TCPageLayout::kRegions && layout.m_columnCount[regions] != 0)
        ++regions;
    if (regions == 0)
        return;
    // This area already leaves out the header and footer frames, so dividers are cut where those
    // begin.
    TRect area;
    page.GetTextArea(&area);
    const TPoint paper{page.m_paper.m_width, page.m_paper.m_height};
    const bool vertical = layout.m_vertical != 0;
    // Expects a line parallel to one axis: equal y values make it horizontal, and anything else is
    // handled as vertical. Both ends are clamped along the line, while a line on or outside the
    // border across it is dropped.
    auto draw = [&](int style, int32_t width, uint32_t colour, TPoint a, TPoint b) {
        const bool horizontal = a.y == b.y;
        // A divider across the text area must lie strictly inside it; its ends stay in it.
        if (horizontal) {
            if (a.y <= area.top || a.y >= area.bottom)
                return;
            a.x = std::clamp(a.x, area.left, area.right);
            b.x = std::clamp(b.x, area.left, area.right);
        } else {
            if (a.x <= area.left || a.x >= area.right)
                return;
            a.y = std::clamp(a.y, area.top, area.bottom);
            b.y = std::clamp(b.y, area.top, area.bottom);
        }
        // Thickness is scaled along the axis it extends in, so a horizontal line uses the vertical
        // scale. The minimum of 1 keeps thin dividers visible at small zooms.
        const int w = std::max(1, horizontal ? ctx.ToDeviceY(width, false) : ctx.ToDeviceX(width, false));
        TCDrawLine line;
        DrawStyledLine(&line, dc, ctx.ToDeviceX(a.x, true), ctx.ToDeviceY(a.y, true), ctx.ToDeviceX(b.x, true),
                       ctx.ToDeviceY(b.y, true), style, w, 2, colour);
    };
    (void)vertical;
    if (regions > 1 && layout.m_regionLineStyle && layout.m_regionLineWidth > 0 &&
        uint32_t(layout.m_regionLineColour) != kNone)
        for (int j = 0; j < regions - 1; ++j) {
            // A separator stands between two neighbours, so three regions have two. The layout can
            // refuse one by returning false, and then nothing is drawn for it.
            TPoint a, b;
            if (layout.GetRegionSeparator(j, paper, a, b))
                draw(layout.m_regionLineStyle, layout.m_regionLineWidth, uint32_t(layout.m_regionLineColour), a, b);
        }
    if (layout.m_columnLineStyle && layout.m_columnLineWidth > 0 && uint32_t(layout.m_columnLineColour) != kNone)
        for (int j = 0; j < regions; ++j)
            for (int k = 0; k + 1 < layout.m_columnCount[j]; ++k) {
                // The same holds for columns: k runs to one less than the region's column count,
                // and a region with one column has no divider.
                TPoint a, b;
                if (layout.GetColumnSeparator(j, k, paper, a, b))
                    draw(layout.m_columnLineStyle, layout.m_columnLineWidth, uint32_t(layout.m_columnLineColour), a,
                         b);
            }
}

// The box of the page number (piece 0 the whole text, 1 the prefix left of it, 2 the suffix).
TRect PlacePageNumber(const TCDrawContext& ctx, const TCPage& page, const TRect& r, const TCPagination& pagination,
                      const TCPageNumberFormat& f, int* size, bool decorated, const QString& text, int piece)
{
    // The margins are converted as lengths, without the origin; the origin comes in through r,
    // which is the page in device pixels.
    const TCPageLayout& L = page.m_layout;
    const int left = ctx.ToDeviceX(L.m_left, false), right = ctx.ToDeviceX(L.m_right, false);
    const int top = ctx.ToDeviceY(L.m_top, false), bottom = ctx.ToDeviceY(L.m_bottom, false);
    // A format without a size falls back to 200 twips, which is 10 points.
    const int fontTwips = f.GetSize() ? f.GetSize() : 200;
    *size = std::max(4, ctx.ToDeviceY(fontTwips, false));
    // A number with a rule gets a box at least 20 mm wide, since the rule is drawn along the box.
    // Longer text widens it further.
    int width = decorated ? ctx.ToDeviceX(kTwentyMm, false) : 0;
    width = std::max(width, MeasureSampleText(text, *size, f.GetStyle(), 0, f.GetFaceName()));
    // The box is 40 twips taller than the font, and at least 4 pixels so that it never collapses
    // at small zooms.
    const int box = std::max(4, ctx.ToDeviceY(fontTwips + 40, false));
    const int spacing = std::max(1, ctx.ToDeviceY(f.GetDistance(), false));
    // The header or footer distance from the page edge; 20 mm for a page without settings.
    auto distance = [&](const std::unique_ptr<TCModelAttachment>& hf) {
        const auto* settings = dynamic_cast<const TCHeaderFooter*>(hf.get());
        return ctx.ToDeviceY(settings ? settings->m_areaLength : kTwentyMm, false);
    };
    int y;
    // Position 1 centres the box between the top and bottom margins, 2 puts it below the text
    // area, 5 and 6 measure from the paper edge by the header or footer distance, and the rest go
    // above the text area. For a page 1000 high with margins 100 and 200 and a box of 20, position
    // 1 gives y = 350 + 100 - 10 = 440.
    switch (f.GetVerticalPos()) {
    case 1: y = (r.Height() - top - bottom) / 2 + r.top + top - box / 2; break;
    case 2: y = r.bottom - bottom + spacing; break;
    case 5: y = r.top + distance(page.m_header); break;
    case 6: y = r.bottom - distance(page.m_footer) - box; break;
    default: y = r.top + top - spacing - box; break;
    }
    // Alignments 3 and 4 depend on the page side and are resolved to 0 (left) or 2 (right) here.
    int align = f.GetAlignment();
    if (align == 3 || align == 4) {
        // With the odd/even switch on, the start-side byte says which pages are the even side.
        const bool evenNumber = (page.m_pageNumber % 2) == 0;
        // With m_optionA at 1, an m_optionB of 1 keeps even pages as the even side and another
        // value swaps the sides. The page's own number decides, not the number printed on it.
        const bool evenSided = pagination.m_optionA == 1 ? evenNumber == (pagination.m_optionB == 1) : evenNumber;
        // Alignment 3 goes left on the even side and right on the other; alignment 4 does the
        // reverse.
        align = (align == 3) == evenSided ? 0 : 2;
    }
    int x;
    if (align == 1)
        x = (r.Width() - left - right) / 2 + r.left + left - width / 2;
    else if (align == 2)
        x = r.right - right - width;
    else
        x = r.left + left;
    TRect out{x, y, x + width, y + box};
    // The prefix box is the main box moved left by its full width. The suffix box starts at the
    // main box's right edge and has no width of its own.
    if (piece == 1) {
        out.left -= width;
        out.right -= width;
    } else if (piece == 2) {
        out.left = out.right;
    }
    return out;
}

// Bit 0 of a format's flags: its page numbers are shown.
constexpr uint16_t kPageNumbersShown = 0x0001;
// A rule colour of all ones means the format has no rule.
constexpr uint32_t kNoRuleColour = 0xFFFFFFFF;

void DrawPageNumber(fw::DC& dc, const TCDrawContext& ctx, TCPage& page, const TRect& pageRect)
{
    CZelDoc* doc = ctx.doc;
    if (IsWebLayout(doc) || !doc->GetPagination())
        return;
    // Zero or less means the page has no number to show, as when the pagination yields none.
    const int value = doc->GetPageNumberValue(page.m_pageNumber);
    if (value <= 0)
        return;
    const TCPagination& pagination = *doc->GetPagination();
    const TCPageNumberFormat* f = pagination.FindFormat(page.m_pageNumber);
    if (!f || !(f->GetFlags() & kPageNumbersShown))
        return;
    QString text, circled;
    if (doc->GetPageNumberText(page.m_pageNumber, &text, &circled, true, true) <= 0)
        return;
    // The rule under the number: none, a plain straight line (kind 1 with end style 2), or a
    // styled line of its kind. Bytes 17, 19 and 20 of the format: rule kind, rule end style and
    // the underline shape of the number text.
    const uint8_t* raw = f->data();
    const int ruleKind = raw[17], ruleStyle = raw[19], underlineShape = raw[20];
    int mode = 0;
    // A rule needs the flag, a kind and a width together; if one is missing, mode stays 0 and the
    // box is not widened.
    if ((f->GetFlags() & TCPageNumberFormat::kRuleFlag) && ruleKind && f->GetRuleWidth())
        mode = ruleKind == 1 && ruleStyle == 2 ? 1 : 2;
    const bool decorated = mode != 0;
    int size = 0;
    const TRect box = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 0);
    uint16_t style = f->GetStyle();
    if (decorated) {
        const int width = std::max(1, ctx.ToDeviceY(f->GetRuleWidth(), false));
        // A rule without a colour is not drawn, yet the box keeps its 20 mm minimum width, so the
        // number's place does not depend on the colour.
        if (f->GetRuleColor() != kNoRuleColour) {
            if (mode == 1) {
                DrawStraightLine(dc, box.left, box.bottom, box.right, box.bottom, width, f->GetRuleColor());
            } else {
                TCDrawLine rule;
                DrawStyledLine(&rule, dc, box.left, box.bottom, box.right, box.bottom, ruleKind, width, ruleStyle,
                               f->GetRuleColor());
            }
        }
        // The rule replaces an underline that is the sole style bit. With other bits set, such as
        // 0x2001, the value differs and the underline is still drawn below.
        if (style == 0x2000)
            style = 0;
    }
    // Number style 8 with values 16 to 100 is drawn in three pieces, because the number needs the
    // T_CIRNUM face and the prefix and suffix do not. Values outside that range, such as 15, go
    // through the ordinary path as one text.
    if (f->GetNumberStyle() == 8 && value >= 16 && value <= 100 && !circled.isEmpty()) {
        const QString prefix = f->GetPrefix(), suffix = f->GetSuffix();
        TRect p1 = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 1);
        DrawTextEffects(dc, &p1, prefix, size, style, 0, f->GetTextColor(), QString(), fw::TRANSPARENT);
        TRect p0 = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 0);
        DrawTextEffects(dc, &p0, circled, size, style, 0, f->GetTextColor(), QStringLiteral("T_CIRNUM"),
                        fw::TRANSPARENT);
        TRect p2 = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 2);
        DrawTextEffects(dc, &p2, suffix, size, style, 0, f->GetTextColor(), QString(), fw::TRANSPARENT);
        // Leaves before the underline step, so here the style bits go to the text calls as they
        // are.
        return;
    }
    if (style & 0x2000) {
        // The underline in the shape the format names; no shape is the plain single line, as
        // for underlined text.
        int kind = 0;
        // The mask drops bit 0 and the two top bits, so 6 and 7 both select kind 2. A masked value
        // without a case leaves kind at 0.
        switch (underlineShape & 0x3E) {
        case 0: case 4: kind = 1; break;
        case 6: kind = 2; break;
        case 8: kind = 3; break;
        case 10: kind = 4; break;
        case 12: kind = 5; break;
        case 14: kind = 6; break;
        case 16: kind = 7; break;
        case 32: kind = 8; break;
        case 48: kind = 9; break;
        default: break;
        }
        TCDrawLine underline;
        DrawStyledLine(&underline, dc, box.left, box.bottom, box.right, box.bottom, kind, 1, ruleStyle,
                       f->GetTextColor());
        // The underline has been drawn by now; without clearing its bit the text call would be
        // asked for a second one.
        style &= uint16_t(~0x2000);
    }
    TRect b = box;
    DrawTextEffects(dc, &b, text, size, style, 0, f->GetTextColor(), f->GetFaceName(), fw::TRANSPARENT);
}

} // namespace

// One shared instance, created on first use and kept for the life of the program. What one caller
// leaves in it is seen by the next paint.
TCDrawState& DrawState()
{
    static TCDrawState state;
    return state;
}

// The left and top edges are the context's origin itself, so the result is right only for the page
// whose origin was set last.
TRect GetPageDeviceRect(const TCPage& page, const TCDrawContext& ctx)
{
    return TRect{ctx.originX, ctx.originY, ctx.ToDeviceX(page.m_paper.m_width, true),
                 ctx.ToDeviceY(page.m_paper.m_height, true)};
}

// Starts from the margins and lets the header and footer frames narrow the result, never widen it.
// With a top margin of 1000, a header ending at 1200 with a bottom margin of 100 moves the top to
// 1300, while one ending at 600 leaves it at 1000. In vertical layouts the header takes from the
// right and the footer from the left. The result is in page twips.
void TCPage::GetTextArea(TRect* out) const
{
    if (!out)
        return;
    *out = TRect{m_layout.m_left, m_layout.m_top, m_paper.m_width - m_layout.m_right,
                 m_paper.m_height - m_layout.m_bottom};
    const bool vertical = m_layout.m_vertical != 0;
    if (const TCFrame* h = GetHeaderFrame()) {
        if (vertical)
            out->right = std::min(out->right, h->m_rect.left - h->m_margins.left);
        else
            out->top = std::max(out->top, h->m_rect.bottom + h->m_margins.bottom);
    }
    if (const TCFrame* f = GetFooterFrame()) {
        if (vertical)
            out->left = std::max(out->left, f->m_rect.right + f->m_margins.right);
        else
            out->bottom = std::min(out->bottom, f->m_rect.top - f->m_margins.top);
    }
}

// Later steps cover earlier ones, so the order of the calls is the stacking order. useMaster asks
// for the master page's content beneath, and decorate for the grid, guides and paper frame. A
// missing device, context or document draws nothing.
void TCPage::Draw(fw::DC* dc, TCDrawContext* ctx, bool useMaster, bool decorate)
{
    if (!dc || !ctx || !ctx->doc)
        return;
    CZelDoc* doc = ctx->doc;
    TCDrawState& state = DrawState();
    const TRect pageRect = GetPageDeviceRect(*this, *ctx);
    // Shared with the text run drawing, so it must be set before a frame is drawn, master frames
    // included.
    RunDrawFlags().currentPageNumber = m_pageNumber;
    state.masterPass = 0;

    if (useMaster && !doc->IsMasterPageMode() && !IsWebLayout(doc)) {
        if (TCPage* master = GetMasterPage(doc)) {
            // Marks the shared state while master content is drawn. It is cleared again before the
            // page's own content, which must not count as master content.
            state.masterPass = 1;
            if (!doc->m_inViewPreview)
                DrawGuides(*dc, *ctx, *master, pageRect, true);
            if (TCFrameList* anchored = doc->GetMasterAnchoredFrames())
                anchored->DrawAnchoredFrames(dc, master, ctx, -1);
            // Frames standing on the master page itself belong to the master content too.
            master->GetBodyFrames().DrawAll(dc, ctx, -1);
            state.masterPass = 0;
        }
    }

    if (decorate && !doc->m_printing && !IsPictureRendering() && !IsWebLayout(doc)) {
        if (!doc->m_inViewPreview) {
            DrawGrid(*dc, *ctx, pageRect);
            DrawGuides(*dc, *ctx, *this, pageRect, false);
        }
        DrawPaperFrame(*dc, *ctx, *this, pageRect);
    }

    // The number is painted before the page's own frames, so a frame lying over it covers it.
    if (!doc->IsMasterPageMode() && !state.noPageNumbers)
        DrawPageNumber(*dc, *ctx, *this, pageRect);

    // Crop marks at the page corners inset by the crop margins.
    const int32_t* crop = m_paper.m_edges;
    // Crop marks need both the flag bit and at least one nonzero margin; with four zeros the marks
    // would sit on the paper corners.
    if ((m_paper.m_extra & 1) && (crop[0] || crop[1] || crop[2] || crop[3])) {
        int half = 8;
        // On paper the arm is 5 mm in device units, with the lowest bit cleared to make it even:
        // 59 becomes 58. On screen it stays at 8 pixels.
        if (doc->m_printing)
            half = ctx->ToDeviceX(fw::MulDiv(5, 14400, 254), false) & ~1;
        const fw::LogPen saved = dc->SelectPen(fw::LogPen::Solid(kGrey));
        const int l = pageRect.left + ctx->ToDeviceX(crop[0], false);
        const int t = pageRect.top + ctx->ToDeviceY(crop[1], false);
        const int r = pageRect.right - ctx->ToDeviceX(crop[2], false);
        const int b = pageRect.bottom - ctx->ToDeviceY(crop[3], false);
        DrawCrossMark(*dc, l, t, half);
        DrawCrossMark(*dc, l, b, half);
        DrawCrossMark(*dc, r, t, half);
        DrawCrossMark(*dc, r, b, half);
        dc->SelectPen(saved);
    }

    // Body and web pages share the body's anchored frame list; a page owned by another array uses
    // the master list.
    const bool body = GetOwner() == doc->GetBodyPages() || GetOwner() == doc->GetWebPages();
    TCFrameList* anchored = body ? doc->GetBodyAnchoredFrames() : doc->GetMasterAnchoredFrames();
    // Anchored frames are drawn in two passes around the rest: pass 1 beneath the body frames and
    // pass 0 above the body, dividers and layout frames. The page's own list is used here, apart
    // from the master content drawn earlier.
    if (anchored)
        anchored->DrawAnchoredFrames(dc, this, ctx, 1);
    GetBodyFrames().DrawAll(dc, ctx, -1);
    DrawDividers(*dc, *ctx, *this);
    GetLayoutFrames().DrawAll(dc, ctx, -1);
    if (anchored)
        anchored->DrawAnchoredFrames(dc, this, ctx, 0);

    // Drawn last so that the frame stays visible over the page content, and just in the in-view
    // preview on a screen device.
    if (doc->m_inViewPreview && doc->m_showPrintableArea && decorate && !dc->IsPrinting() && !doc->m_printing &&
        !IsPictureRendering())
        DrawPrintableArea(*dc, *ctx, *this);
}

// Returns the number to show for a page, or 0 for none. Master pages have no pagination of their
// own and give back the argument.
int CZelDoc::GetPageNumberValue(int page)
{
    if (IsMasterPageMode())
        return page;
    if (!GetPagination())
        return 0;
    const int count = GetBodyPageCount();
    if (count < 1)
        return 0;
    // The count was checked first because std::clamp needs a lower bound no greater than the
    // upper. Page 12 of 10 is treated as page 10.
    page = std::clamp(page, 1, count);
    return GetPagination()->GetPageNumber(page, count);
}

int CZelDoc::GetPageNumberText(int page, QString* text, QString* circled, bool withPrefix, bool withSuffix)
{
    if (!text)
        return 0;
    // Cleared before the checks, so a return of 0 leaves the caller with an empty text.
    text->clear();
    const int value = GetPageNumberValue(page);
    const TCPageNumberFormat* f = GetPagination() ? GetPagination()->FindFormat(page) : nullptr;
    if (value <= 0 || !f)
        return 0;
    // When numbering runs ahead of the page position, the total grows by the same shift: with 10
    // pages and page 3 numbered 8, it is 15. Numbering that runs behind leaves the total at the
    // page count.
    const int total = GetBodyPageCount() + (value > page ? value - page : 0);
    return TCPagination::BuildPageNumberText(*f, *text, circled, value, withPrefix, withSuffix, total);
}

void CZelDoc::DrawPages(fw::DC* dc)
{
    TCZelOp* op = GetZelOp();
    TCPageArray* pages = GetPageArray();
    if (!dc || !op || !pages)
        return;
    const int count = pages->GetSize();
    if (count < 1)
        return;
    // PageToDeviceRect below relies on the page positions, so they are laid out first when there
    // are fewer of them than pages.
    if (op->m_pagePositions.GetCount() < size_t(count))
        op->PlacePages(pages, 1);
    DisplayOptionBits options;
    options.SetWord(op->m_optionBits);
    // One page more on each side, or one row more in the multi-page view.
    const int widen = options.Get(12) ? options.Get(13) : 1;
    // Both ends are held within the existing pages: with pages 5 to 7 on screen and a margin of 1,
    // pages 4 to 8 are considered.
    const int first = std::clamp(op->m_firstPageOnScreen - widen, 1, count);
    const int last = std::clamp(op->m_lastPageOnScreen + widen, 1, count);

    TCDrawContext ctx;
    // These defaults go in before GetDrawContext, which can then replace them with the view's own
    // values.
    ctx.dpiX = ctx.dpiY = 300;
    ctx.zoom = 100;
    ctx.options.SetEditorDefaults();
    op->GetDrawContext(&ctx);
    if (!ctx.doc)
        ctx.doc = this;
    const bool web = IsWebLayout(this);
    // For the page fill below, this colour matters just as a test: kNone means no paper fill, and
    // the fill itself uses the paper colour.
    const uint32_t desk = IsMasterPageMode() ? OptionColour(kOptMasterDesk, kNone)
                          : web              ? OptionColour(kOptPaper, 0xFFFFFF)
                                             : OptionColour(kOptLayoutDesk, kGrey);
    // Chosen and converted once, ahead of the loop, for all pages. Printing leaves it null, as the
    // background is not printed.
    const QImage picture = m_printing ? QImage() : SelectBackgroundPicture();
    for (int n = first; n <= last; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        if (!page)
            continue;
        // A repaint limited to one page skips the others; a null pointer means there is no such
        // limit.
        if (DrawState().pageToRepaint && DrawState().pageToRepaint != page)
            continue;
        TRect r{0, 0, page->m_paper.m_width, page->m_paper.m_height};
        if (m_printing) {
            // The origin must be zero before the rectangle is computed, because GetPageDeviceRect
            // reads it from the context.
            ctx.originX = ctx.originY = 0;
            r = GetPageDeviceRect(*page, ctx);
        } else {
            op->PageToDeviceRect(page, &r);
        }
        // Taken before the rectangle grows by 2 pixels, or the page content would be shifted by
        // that much.
        ctx.originX = r.left;
        ctx.originY = r.top;
        r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
        // The grown rectangle keeps a page in play when just its border or shadow shows. Printed
        // and web pages are drawn without this test.
        if (!m_printing && !web && !dc->RectVisible(QRect(r.left, r.top, r.Width(), r.Height())))
            continue;
        if (!m_printing) {
            // Limits the fill of very tall pages, such as web pages: the inner rectangle ends at
            // 29998 at most. The page content is not cut by this.
            r.bottom = std::min(r.bottom, 30000);
            const TRect inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            if (!picture.isNull())
                TileBackgroundPicture(*dc, inner, picture, ctx.zoom);
            else if (m_backgroundColor != kNone)
                FillBackgroundColor(*dc, inner, m_backgroundColor);
            else if (desk != kNone)
                FillBackgroundColor(*dc, inner, OptionColour(kOptPaper, 0xFFFFFF));
        }
        page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, true);
    }
}

void CZelDoc::FillBackgroundColor(fw::DC& dc, const TRect& rect, uint32_t colour) const
{
    // Every device we draw on has more than 8 bits per pixel, so no dithered fill is needed.
    if (rect.right > rect.left && rect.bottom > rect.top)
        dc.FillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), fw::LogBrush::Solid(colour));
}

void CZelDoc::TileBackgroundPicture(fw::DC& dc, const TRect& rect, const QImage& picture, int zoom) const
{
    if (picture.isNull() || zoom <= 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Tiles scale with the zoom and are at least one pixel, which keeps the divisions below valid.
    const int tw = std::max(1, fw::MulDiv(picture.width(), zoom, 100));
    const int th = std::max(1, fw::MulDiv(picture.height(), zoom, 100));
    // Rounded up so that a partial tile covers the remainder: 250 pixels with tiles of 100 need 3
    // columns.
    const int cols = (rect.Width() + tw - 1) / tw;
    const int rows = (rect.Height() + th - 1) / th;
    // Only the tiles that meet the clip box are copied: a small picture makes many tiles.
    QRect clip;
    dc.GetClipBox(&clip);
    const int col0 = std::clamp((clip.left() - rect.left) / tw, 0, cols);
    // The end is exclusive and rounded up. With tiles of 100 from x = 0 and a clip from 150 to
    // 250, col0 is 1 and col1 is (250 + 99) / 100 = 3, so columns 1 and 2 are drawn.
    const int col1 = std::clamp((clip.left() + clip.width() - rect.left + tw - 1) / tw, 0, cols);
    const int row0 = std::clamp((clip.top() - rect.top) / th, 0, rows);
    const int row1 = std::clamp((clip.top() + clip.height() - rect.top + th - 1) / th, 0, rows);
    const int oldMode = dc.SetStretchBltMode(fw::HALFTONE);
    for (int row = row0; row < row1; ++row) {
        const int y = rect.top + row * th;
        const int h = std::min(th, rect.bottom - y);
        // A tile cut off at the edge takes a matching part of the picture, so it is cropped and
        // not squeezed: at 200 percent, 50 device rows need 25 picture rows. The minimum guards
        // against rounding past the picture's end.
        const int sh = std::min(picture.height(), fw::MulDiv(100, h, zoom));
        for (int col = col0; col < col1; ++col) {
            const int x = rect.left + col * tw;
            const int w = std::min(tw, rect.right - x);
            const int sw = std::min(picture.width(), fw::MulDiv(100, w, zoom));
            dc.StretchBlt(x, y, w, h, picture, 0, 0, sw, sh, fw::SRCCOPY);
        }
    }
    dc.SetStretchBltMode(oldMode);
}

// A null result tells DrawPages to fill with a colour instead.
QImage CZelDoc::SelectBackgroundPicture() const
{
    // A bitmap left from before a reset is not this document's background.
    if (m_backgroundImage.isNull() || !(m_flags & kBackgroundPicture))
        return QImage();
    // One conversion per paint instead of one per tile.
    return m_backgroundImage.format() == QImage::Format_RGB32 ? m_backgroundImage
                                                              : m_backgroundImage.convertToFormat(QImage::Format_RGB32);
}

// Drops the pixels and gives back the document's one reference in the store. Flags, name and
// colour stay as they are, so a caller that removes the background must also clear the flags.
void CZelDoc::ReleaseBackgroundPicture()
{
    m_backgroundImage = QImage();
    if (m_backgroundKey && GetImgStack())
        GetImgStack()->ReleaseImage(m_backgroundKey, true, false);
    // With the key at 0 a second call releases nothing, which keeps the reference count balanced.
    m_backgroundKey = 0;
}

// While loading, just the name is noted and no picture is fetched. Otherwise the named file is
// loaded at once, or an empty name removes the picture, with the background colour kept.
bool CZelDoc::SetBackgroundPicture(const QString& name, bool loading)
{
    if (loading) {
        m_backgroundName = name;
        return true;
    }
    return SetBackgroundImage(name, m_backgroundColor, 0);
}

// Key 0 with an empty name removes the picture and sets the colour; key 0 with a name loads that
// file; another key takes an item already in the store. The new bitmap is ready before the old one
// is given up, so a false return leaves the current background untouched.
bool CZelDoc::SetBackgroundImage(const QString& name, uint32_t colour, int key)
{
    TCImgStack* store = GetImgStack();
    if (key == 0 && name.isEmpty()) {
        ReleaseBackgroundPicture();
        m_flags &= ~kBackgroundPicture;
        m_backgroundColor = colour;
        return true;
    }
    if (!store)
        return false;
    // A key handed in is already counted (the document's own, read with the file); a file loaded
    // here takes a reference of its own, given back when the picture cannot be used.
    const bool loaded = key == 0;
    if (loaded)
        key = store->LoadImage(name, true);
    if (key == 0)
        return false;
    HGLOBALMEM image = store->GetImage(key);
    QImage bitmap;
    if (image && IsDibHandle(image))
        bitmap = fw::DibToImage(image);
    // Covers a missing item, data that is not a DIB and a failed conversion alike. Just a
    // reference taken in this call is given back.
    if (bitmap.isNull()) {
        if (loaded)
            store->ReleaseImage(key, true, false);
        return false;
    }
    // A stored key whose item nobody counted (an open without the pictures' reference rebuild)
    // takes its reference here, or the next save would leave the picture out of the file.
    if (!loaded) {
        TCImgItem* item = store->FindItem(key);
        if (item && item->m_embeddedRefs == 0)
            store->AddRef(key, true);
    }
    // The picture replaced gives up its reference, unless it is the very same stored item.
    if (m_backgroundKey && m_backgroundKey != key) {
        // This also clears the image and key fields, so it has to run before the new values are
        // stored below.
        ReleaseBackgroundPicture();
    } else if (m_backgroundKey == key && loaded) {
        // Loading the file again found the item already in use here, so the load's extra reference
        // is returned and the document keeps one.
        store->ReleaseImage(key, true, false);
    }
    m_backgroundImage = bitmap;
    m_backgroundKey = key;
    if (!name.isEmpty())
        m_backgroundName = name;
    // The whole picture mask is cleared before the bitmap bit is set, so no earlier kind of
    // background stays marked. SelectBackgroundPicture needs this mark to return the image.
    m_flags = (m_flags & ~kBackgroundPicture) | kBackgroundBitmap;
    return true;
}

TCAppEnv::PrinterArea TCAppEnv::GetPrinterArea() const
{
    // Six 32-bit values lie one after another in the print settings, in the order resolution,
    // offset, size, each with x before y. SetPrinterArea writes the same layout, so the two must
    // change together.
    const uint8_t* p = PrintSettings() + kPrinterAreaOffset;
    PrinterArea a;
    a.dpiX = int32_t(fw::GetU32(p));
    a.dpiY = int32_t(fw::GetU32(p + 4));
    a.offsetX = int32_t(fw::GetU32(p + 8));
    a.offsetY = int32_t(fw::GetU32(p + 12));
    a.width = int32_t(fw::GetU32(p + 16));
    a.height = int32_t(fw::GetU32(p + 20));
    return a;
}

void TCAppEnv::SetPrinterArea(const PrinterArea& a)
{
    // Writes straight into the settings block without checking the values; DrawPrintableArea is
    // where a resolution of zero or less is caught.
    uint8_t* p = PrintSettings() + kPrinterAreaOffset;
    fw::PutU32(p, uint32_t(a.dpiX));
    fw::PutU32(p + 4, uint32_t(a.dpiY));
    fw::PutU32(p + 8, uint32_t(a.offsetX));
    fw::PutU32(p + 12, uint32_t(a.offsetY));
    fw::PutU32(p + 16, uint32_t(a.width));
    fw::PutU32(p + 20, uint32_t(a.height));
}
