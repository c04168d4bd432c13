// The operation object's mapping between document units and device pixels, and the placement of
// the pages on the screen surface that page drawing reads.
#include "editing/zelop.h"

#include <algorithm>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "framework/gdi/muldiv.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"

namespace {

constexpr int32_t kOneMm = TCVectorArray::kOneMm;
// Pages stand 2 mm apart: twice the rounded millimetre, not the rounded 2 mm (113).
constexpr int32_t kTwoMm = 2 * kOneMm;
constexpr int32_t kWebSlack = 113;
// The option that shows facing pages side by side.
constexpr size_t kOptFacingPagesSideBySide = 605;

// The document keeps no "no gap" switch yet, so pages always keep their 1 mm margin.
bool HasNoPageGap(const CZelDoc*) { return false; }

// The pagination's first byte says how pages are arranged: 0 one column, 1 two columns when
// the option asks for facing pages side by side, 2 and above two columns.
bool UsesTwoColumns(const CZelDoc* doc)
{
    const TCPagination* pagination = doc ? doc->GetPagination() : nullptr;
    const uint8_t arrangement = pagination ? pagination->m_optionA : 0;
    if (arrangement == 0)
        return false;
    if (arrangement == 1) {
        const TCAppEnv* env = GetAppEnv();
        return env && env->GetOptionU8(kOptFacingPagesSideBySide) != 0;
    }
    return true;
}

} // namespace

void TCZelOp::GetDrawContext(TCDrawContext* ctx) const
{
    if (!ctx)
        return;
    ctx->dpiX = m_resolutionX;
    ctx->dpiY = m_resolutionY;
    ctx->zoom = m_zoom;
    ctx->originX = 0;
    ctx->originY = 0;
    ctx->doc = m_document;
    ctx->options.SetWord(m_optionBits);
    ctx->pass = 0;
}

int TCZelOp::DocToDeviceX(int n) const
{
    return fw::MulDiv(n, int(m_zoom) * m_resolutionX, 144000);
}

int TCZelOp::DocToDeviceY(int n) const
{
    return fw::MulDiv(n, int(m_zoom) * m_resolutionY, 144000);
}

void TCZelOp::PageToDeviceRect(const TCPage* page, TRect* rect) const
{
    if (!rect)
        return;
    const TPoint at = page ? m_pagePositions.GetPagePosition(page->m_pageNumber) : TPoint{};
    const int32_t dx = at.x - m_mappingOriginX;
    const int32_t dy = at.y - m_mappingOriginY;
    rect->left = DocToDeviceX(rect->left + dx);
    rect->right = DocToDeviceX(rect->right + dx);
    rect->top = DocToDeviceY(rect->top + dy);
    rect->bottom = DocToDeviceY(rect->bottom + dy);
}

void TCZelOp::SyncMappingOrigin()
{
    m_mappingOriginX = std::max(0, m_scrollX);
    m_mappingOriginY = std::max(0, m_scrollY);
}

int16_t TCZelOp::PlacePages(TCPageArray* pages, int16_t start)
{
    if (!pages)
        return 0;
    const int count = pages->GetSize();
    m_pagePositions.SetCount(size_t(count));
    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    // The multi-page view arranges its pages itself; there is no view here to hand it to.
    if (options.Get(12))
        return 0;
    const int32_t gap = HasNoPageGap(m_document) ? 0 : kOneMm;
    const bool twoColumns = UsesTwoColumns(m_document);
    auto height = [&](int number) {
        const TCPage* p = pages->GetAt(number - 1);
        return p ? p->m_paper.m_height : 0;
    };
    auto width = [&](int number) {
        const TCPage* p = pages->GetAt(number - 1);
        return p ? p->m_paper.m_width : 0;
    };
    for (int i = std::max<int>(1, start); i <= count; ++i) {
        TPoint at{gap, gap};
        if (i > 1 && !twoColumns) {
            at.y = m_pagePositions.GetPagePosition(i - 1).y + height(i - 1) + kTwoMm;
        } else if (i > 1 && i % 2 == 0) {
            at = {width(i - 1) + kTwoMm, m_pagePositions.GetPagePosition(i - 1).y};
        } else if (i > 1) {
            // A new row starts under the left page of the row above, whatever its neighbour's height.
            at = {kOneMm, m_pagePositions.GetPagePosition(i - 2).y + height(i - 2) + kTwoMm};
        }
        m_pagePositions.SetPagePosition(i, at);
    }
    return 0;
}

void TCZelOp::ComputeLayoutExtent()
{
    CZelDoc* doc = m_document;
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages)
        return;
    int32_t w = 0, h = 0;
    for (int i = 1; i <= pages->GetSize(); ++i) {
        const TCPage* page = pages->GetAt(i - 1);
        if (!page)
            continue;
        const TPoint at = m_pagePositions.GetPagePosition(i);
        w = std::max(w, page->m_paper.m_width + kOneMm + at.x);
        h = std::max(h, page->m_paper.m_height + kOneMm + at.y);
    }
    const TCPage* first = pages->GetAt(0);
    if ((doc->m_flags & CZelDoc::kWebLayout) && first) {
        int32_t lowest = 0;
        bool anyContent = false;
        if (const TCFrameList* anchored = doc->GetAnchoredFrameList()) {
            for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f)) {
                if (f->m_rect.right > w)
                    w = f->m_rect.right + kWebSlack;
                if (f->GetContent()) {
                    lowest = anyContent ? std::max(lowest, f->m_rect.bottom) : f->m_rect.bottom;
                    anyContent = true;
                }
            }
        }
        if (const TCLine* last = first->GetLastLine()) {
            const TCPageLayout& layout = first->m_layout;
            h = last->GetY() + GetLineSpacingExtra(doc, last, false) + layout.m_top + layout.m_bottom + kWebSlack;
            if (anyContent)
                h = std::max(h, lowest + int32_t(layout.m_bottom));
        }
    }
    if (w != m_extentWidth || h != m_extentHeight) {
        m_extentWidth = w;
        m_extentHeight = h;
    }
}
