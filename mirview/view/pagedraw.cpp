#include "view/pagedraw.h"

#include <algorithm>

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "editing/zelop.h"
#include "layout/glyphrun.h"
#include "framework/gdi/dc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0x808080;
constexpr int32_t kTwentyMm = 1134; // MulDiv(20, 14400, 254)

// Option offsets of the colours page drawing reads.
constexpr size_t kOptMasterDesk = 1264;
constexpr size_t kOptLayoutDesk = 1268;
constexpr size_t kOptPaper = 1272;
constexpr size_t kOptBodyGuide = 1276;
constexpr size_t kOptMasterGuide = 1280;
constexpr size_t kOptGrid = 1284;

uint32_t OptionColour(size_t offset, uint32_t fallback)
{
    const TCAppEnv* env = GetAppEnv();
    return env ? env->GetOptionU32(offset) : fallback;
}

bool IsWebLayout(const CZelDoc* doc) { return (doc->m_flags & CZelDoc::kWebLayout) != 0; }

void DrawGuides(fw::DC& dc, const TCDrawContext& ctx, const TCPage& page, const TRect& pageRect, bool master)
{
    const CZelDoc* doc = ctx.doc;
    if (doc->m_printing || IsPictureRendering() || !ctx.options.Get(17))
        return;
    const uint32_t colour = master ? OptionColour(kOptMasterGuide, kGrey) : OptionColour(kOptBodyGuide, 0x0000FF);
    for (int i = 0; i < std::min(page.m_hGuideCount, int32_t(TCPage::kMaxGuides)); ++i) {
        const int gy = ctx.ToDeviceY(page.m_hGuides[i], true);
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
    if (!ctx.options.Get(9) || ctx.zoom < 50)
        return;
    int mm = ctx.options.Get(11);
    if (mm == 0)
        return;
    if (mm == 1 && ctx.zoom < 300)
        mm = 2;
    const fw::LogPen saved = dc.SelectPen(fw::LogPen::Solid(OptionColour(kOptGrid, 0xC0C0C0)));
    std::vector<int> ys, xs;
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
    dc.SelectPen(fw::LogPen::Solid(kGrey, 2));
    dc.MoveTo(r.left + 2, r.bottom + 1);
    dc.LineTo(r.right + 1, r.bottom + 1);
    dc.MoveTo(r.right + 1, r.top + 2);
    dc.LineTo(r.right + 1, r.bottom + 1);
    if (!ctx.options.Get(20) && !page.GetBodyFrames().IsEmpty()) {
        dc.SelectPen(fw::LogPen::Solid(0xC0C0C0));
        const TRect area = ctx.ToDevice(TRect{page.m_layout.m_left, page.m_layout.m_top,
                                              page.m_paper.m_width - page.m_layout.m_right,
                                              page.m_paper.m_height - page.m_layout.m_bottom});
        const int arm = ctx.ToDeviceX(500, false) / 2;
        auto corner = [&](int x, int y, int dx, int dy) {
            dc.MoveTo(x, y);
            dc.LineTo(x + dx * arm, y);
            dc.MoveTo(x, y);
            dc.LineTo(x, y + dy * arm);
        };
        corner(area.left, area.top, -1, -1);
        corner(area.left, area.bottom, -1, 1);
        corner(area.right, area.top, 1, -1);
        corner(area.right, area.bottom, 1, 1);
    }
    dc.SelectBrush(savedBrush);
    dc.SelectPen(savedPen);
}

void DrawDividers(fw::DC& dc, const TCDrawContext& ctx, const TCPage& page)
{
    const TCPageLayout& layout = page.m_layout;
    int regions = 0;
    while (regions < TCPageLayout::kRegions && layout.m_columnCount[regions] != 0)
        ++regions;
    if (regions == 0)
        return;
    TRect area;
    page.GetTextArea(&area);
    const TPoint paper{page.m_paper.m_width, page.m_paper.m_height};
    const bool vertical = layout.m_vertical != 0;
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
        const int w = std::max(1, horizontal ? ctx.ToDeviceY(width, false) : ctx.ToDeviceX(width, false));
        TCDrawLine line;
        DrawStyledLine(&line, dc, ctx.ToDeviceX(a.x, true), ctx.ToDeviceY(a.y, true), ctx.ToDeviceX(b.x, true),
                       ctx.ToDeviceY(b.y, true), style, w, 2, colour);
    };
    (void)vertical;
    if (regions > 1 && layout.m_regionLineStyle && layout.m_regionLineWidth > 0 &&
        uint32_t(layout.m_regionLineColour) != kNone)
        for (int j = 0; j < regions - 1; ++j) {
            TPoint a, b;
            if (layout.GetRegionSeparator(j, paper, a, b))
                draw(layout.m_regionLineStyle, layout.m_regionLineWidth, uint32_t(layout.m_regionLineColour), a, b);
        }
    if (layout.m_columnLineStyle && layout.m_columnLineWidth > 0 && uint32_t(layout.m_columnLineColour) != kNone)
        for (int j = 0; j < regions; ++j)
            for (int k = 0; k + 1 < layout.m_columnCount[j]; ++k) {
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
    (void)pagination;
    const TCPageLayout& L = page.m_layout;
    const int left = ctx.ToDeviceX(L.m_left, false), right = ctx.ToDeviceX(L.m_right, false);
    const int top = ctx.ToDeviceY(L.m_top, false), bottom = ctx.ToDeviceY(L.m_bottom, false);
    const int fontTwips = f.GetSize() ? f.GetSize() : 200;
    *size = std::max(4, ctx.ToDeviceY(fontTwips, false));
    int width = decorated ? ctx.ToDeviceX(kTwentyMm, false) : 0;
    width = std::max(width, MeasureSampleText(text, *size, f.GetStyle(), 0, f.GetFaceName()));
    const int box = std::max(4, ctx.ToDeviceY(fontTwips + 40, false));
    const int spacing = std::max(1, ctx.ToDeviceY(f.GetDistance(), false));
    auto distance = [&](const std::unique_ptr<TCModelAttachment>& hf) {
        (void)hf;
        return ctx.ToDeviceY(kTwentyMm, false);
    };
    int y;
    switch (f.GetVerticalPos()) {
    case 1: y = (r.Height() - top - bottom) / 2 + r.top + top - box / 2; break;
    case 2: y = r.bottom - bottom + spacing; break;
    case 5: y = r.top + distance(page.m_header); break;
    case 6: y = r.bottom - distance(page.m_footer) - box; break;
    default: y = r.top + top - spacing - box; break;
    }
    int align = f.GetAlignment();
    if (align == 3 || align == 4) {
        const bool even = (page.m_pageNumber % 2) == 0;
        align = (align == 3) == even ? 0 : 2;
    }
    int x;
    if (align == 1)
        x = (r.Width() - left - right) / 2 + r.left + left - width / 2;
    else if (align == 2)
        x = r.right - right - width;
    else
        x = r.left + left;
    TRect out{x, y, x + width, y + box};
    if (piece == 1) {
        out.left -= width;
        out.right -= width;
    } else if (piece == 2) {
        out.left = out.right;
    }
    return out;
}

void DrawPageNumber(fw::DC& dc, const TCDrawContext& ctx, TCPage& page, const TRect& pageRect)
{
    CZelDoc* doc = ctx.doc;
    if (IsWebLayout(doc) || !doc->GetPagination())
        return;
    const int value = doc->GetPageNumberValue(page.m_pageNumber);
    if (value <= 0)
        return;
    const TCPagination& pagination = *doc->GetPagination();
    const TCPageNumberFormat* f = pagination.FindFormat(page.m_pageNumber);
    if (!f || !(f->GetFlags() & 1))
        return;
    QString text, circled;
    if (doc->GetPageNumberText(page.m_pageNumber, &text, &circled, true, true) <= 0)
        return;
    const bool decorated = (f->GetFlags() & TCPageNumberFormat::kRuleFlag) && f->GetRuleWidth();
    int size = 0;
    const TRect box = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 0);
    uint16_t style = f->GetStyle();
    if (decorated) {
        DrawStraightLine(dc, box.left, box.bottom, box.right, box.bottom,
                         std::max(1, ctx.ToDeviceY(f->GetRuleWidth(), false)), f->GetRuleColor());
        if (style == 0x2000)
            style = 0;
    }
    if (style & 0x2000) {
        DrawStraightLine(dc, box.left, box.bottom, box.right, box.bottom, 1, f->GetTextColor());
        style &= uint16_t(~0x2000);
    }
    if (f->GetNumberStyle() == 8 && value >= 16 && value <= 100 && !circled.isEmpty()) {
        const QString prefix = f->GetPrefix(), suffix = f->GetSuffix();
        TRect p1 = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 1);
        DrawTextEffects(dc, &p1, prefix, size, style, 0, f->GetTextColor(), QString(), fw::TRANSPARENT);
        TRect p0 = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 0);
        DrawTextEffects(dc, &p0, circled, size, style, 0, f->GetTextColor(), QStringLiteral("T_CIRNUM"),
                        fw::TRANSPARENT);
        TRect p2 = PlacePageNumber(ctx, page, pageRect, pagination, *f, &size, decorated, text, 2);
        DrawTextEffects(dc, &p2, suffix, size, style, 0, f->GetTextColor(), QString(), fw::TRANSPARENT);
        return;
    }
    TRect b = box;
    DrawTextEffects(dc, &b, text, size, style, 0, f->GetTextColor(), f->GetFaceName(), fw::TRANSPARENT);
}

} // namespace

TCDrawState& DrawState()
{
    static TCDrawState state;
    return state;
}

TRect GetPageDeviceRect(const TCPage& page, const TCDrawContext& ctx)
{
    return TRect{ctx.originX, ctx.originY, ctx.ToDeviceX(page.m_paper.m_width, true),
                 ctx.ToDeviceY(page.m_paper.m_height, true)};
}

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

void TCPage::Draw(fw::DC* dc, TCDrawContext* ctx, bool useMaster, bool decorate)
{
    if (!dc || !ctx || !ctx->doc)
        return;
    CZelDoc* doc = ctx->doc;
    TCDrawState& state = DrawState();
    const TRect pageRect = GetPageDeviceRect(*this, *ctx);
    RunDrawFlags().currentPageNumber = m_pageNumber;
    state.masterPass = 0;

    if (useMaster && !doc->IsMasterPageMode() && !IsWebLayout(doc)) {
        if (TCPage* master = GetMasterPage(doc)) {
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

    if (!doc->IsMasterPageMode() && !state.noPageNumbers)
        DrawPageNumber(*dc, *ctx, *this, pageRect);

    // Crop marks at the page corners inset by the crop margins.
    const int32_t* crop = m_paper.m_edges;
    if ((m_paper.m_extra & 1) && (crop[0] || crop[1] || crop[2] || crop[3])) {
        int half = 8;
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

    const bool body = GetOwner() == doc->GetBodyPages() || GetOwner() == doc->GetWebPages();
    TCFrameList* anchored = body ? doc->GetBodyAnchoredFrames() : doc->GetMasterAnchoredFrames();
    if (anchored)
        anchored->DrawAnchoredFrames(dc, this, ctx, 1);
    GetBodyFrames().DrawAll(dc, ctx, -1);
    DrawDividers(*dc, *ctx, *this);
    GetLayoutFrames().DrawAll(dc, ctx, -1);
    if (anchored)
        anchored->DrawAnchoredFrames(dc, this, ctx, 0);
}

int CZelDoc::GetPageNumberValue(int page)
{
    if (IsMasterPageMode())
        return page;
    if (!GetPagination())
        return 0;
    const int count = GetBodyPageCount();
    if (count < 1)
        return 0;
    page = std::clamp(page, 1, count);
    return GetPagination()->GetPageNumber(page, count);
}

int CZelDoc::GetPageNumberText(int page, QString* text, QString* circled, bool withPrefix, bool withSuffix)
{
    if (!text)
        return 0;
    text->clear();
    const int value = GetPageNumberValue(page);
    const TCPageNumberFormat* f = GetPagination() ? GetPagination()->FindFormat(page) : nullptr;
    if (value <= 0 || !f)
        return 0;
    const int total = GetBodyPageCount() + (value > page ? value - page : 0);
    return TCPagination::BuildPageNumberText(*f, *text, circled, value, withPrefix, withSuffix, total);
}

void CZelDoc::DrawPages(fw::DC* dc)
{
    TCZelOp* op = GetZelOp();
    TCPageArray* pages = GetPageArray();
    if (!dc || !op || !pages)
        return;
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = 300;
    ctx.zoom = 100;
    ctx.options.SetEditorDefaults();
    ctx.doc = this;
    const int count = pages->GetSize();
    const uint32_t desk = IsMasterPageMode() ? OptionColour(kOptMasterDesk, kNone)
                          : IsWebLayout(this) ? OptionColour(kOptPaper, 0xFFFFFF)
                                              : OptionColour(kOptLayoutDesk, kGrey);
    // Pages stand one below the other with a 1 mm gap (the view's own page placement replaces
    // this once it draws through here).
    int32_t top = 57;
    for (int n = 1; n <= count; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        if (!page)
            continue;
        const int32_t pageTop = top;
        top += page->m_paper.m_height + 57;
        if (DrawState().pageToRepaint && DrawState().pageToRepaint != page)
            continue;
        ctx.originX = m_printing ? 0 : ctx.ToDeviceX(57, false);
        ctx.originY = m_printing ? 0 : ctx.ToDeviceY(pageTop, false);
        TRect r = GetPageDeviceRect(*page, ctx);
        if (!m_printing && !IsWebLayout(this) &&
            !dc->RectVisible(QRect(r.left - 2, r.top - 2, r.Width() + 4, r.Height() + 4)))
            continue;
        if (!m_printing) {
            r.bottom = std::min(r.bottom, 30000);
            if (m_backgroundColor != kNone)
                dc->FillRect(QRect(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4),
                             fw::LogBrush::Solid(m_backgroundColor));
            else if (desk != kNone)
                dc->FillRect(QRect(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4),
                             fw::LogBrush::Solid(OptionColour(kOptPaper, 0xFFFFFF)));
        }
        page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, true);
    }
}
