// Zoom: the zoom state, the fit computations, presets, zooming in and out, the custom zoom and the
// multi-page arrangement.
#include "view/zelview.h"

#include <algorithm>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "model/page.h"
#include "model/pagenumbering.h"
#include "model/pagearray.h"
#include "print/pagelayout.h"
#include "view/viewhosts.h"

namespace {

// The fit mode is entry 14 of the packed option word, read here through a local copy so the engine
// stays unchanged.
int FitModeOf(const TCZelOp& op)
{
    DisplayOptionBits options;
    options.SetWord(op.m_optionBits);
    return options.Get(14);
}

} // namespace

// Returns 1 when one of the four values differed and was applied, 0 when all were the same and
// nothing is redrawn. The engine keeps one 16-bit zoom, taken from zoomX.
int CZelView::SetZoom(int zoomX, int zoomY, int scaleX, int scaleY)
{
    if (zoomX == m_zoomX && zoomY == m_zoomY && scaleX == m_scaleX && scaleY == m_scaleY)
        return 0;
    m_zoomX = zoomX;
    m_zoomY = zoomY;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    if (m_engine)
        m_engine->m_zoom = int16_t(zoomX);
    ApplyZoom();
    return 1;
}

void CZelView::ApplyZoom()
{
    if (!m_engine)
        return;
    // The scroll position is kept in document units, so the top-left document point stays.
    if (FitModeOf(*m_engine) == 1)
        m_engine->m_scrollX = 0;
    // The pages on screen depend on the scroll origin, so the clamp comes first; the scroll bars
    // and the redraw then use the settled state.
    m_engine->ClampScrollOrigin();
    m_engine->FindPagesOnScreen();
    UpdateScrollBars(3);
    InvalidateClientRect(nullptr, true);
}

int CZelView::FitLayoutWidthZoom() const
{
    const QSize client = GetClientSize();
    if (!m_engine || client.isEmpty())
        return m_engine ? m_engine->m_zoom : 100;
    // Turns pixels into document units, 1440 to the inch at 100 percent: 960 pixels at 96 dpi give
    // 14400. With an extent of 12000 the zoom is then 120.
    const int w = fw::MulDiv(client.width(), 144000, m_engine->m_resolutionX * 100);
    if (m_engine->m_extentWidth <= 0)
        return m_engine->m_zoom;
    return std::max(10, fw::MulDiv(w, 100, m_engine->m_extentWidth));
}

int CZelView::FitPageZoom() const
{
    const QSize client = GetClientSize();
    if (!m_engine || client.isEmpty())
        return m_engine ? m_engine->m_zoom : 100;
    const int h = fw::MulDiv(client.height(), 144000, m_engine->m_resolutionY * 100);
    TCPageArray* pages = m_doc ? m_doc->GetPageArray() : nullptr;
    const TCPage* first = pages && pages->GetSize() > 0 ? pages->GetAt(0) : nullptr;
    if (!first)
        return 100;
    // Leaves two millimetres beyond the height of page one. A window height of 10800 units over a
    // sum of 13500 gives 80 percent.
    const int sum = first->m_paper.m_height + 2 * kOneMm;
    if (sum <= 0)
        return m_engine->m_zoom;
    return std::max(10, fw::MulDiv(h, 100, sum));
}

int CZelView::FitTextWidthZoom() const
{
    const QSize client = GetClientSize();
    if (!m_engine || client.isEmpty() || !m_doc)
        return m_engine ? m_engine->m_zoom : 100;
    const TCZelOp& op = *m_engine;
    const int w = fw::MulDiv(client.width(), 144000, op.m_resolutionX * 100);
    TCPageArray* pages = m_doc->GetPageArray();
    const int count = pages ? pages->GetSize() : 0;
    const TCPage* p = pages ? pages->GetAt(op.m_firstPageOnScreen - 1) : nullptr;
    if (!p)
        return op.m_zoom;
    const int n = op.m_firstPageOnScreen;
    const auto margin = [&](const TCPage* page, bool left) {
        return page ? int(left ? page->m_layout.m_left : page->m_layout.m_right) : 0;
    };
    // Pages in pairs only with facing pages shown; otherwise one page across.
    const TCAppEnv* env = GetAppEnv();
    const TCPagination* pagination = m_doc->GetPagination();
    const int pairing = pagination ? pagination->m_optionA : 0;
    const bool facingShown = env && env->GetOptionU8(605) != 0;
    // A pairing other than 0 or 1 puts pages side by side whatever the option says. A missing
    // pagination counts as 0.
    const bool oneAcross = pairing == 0 || (pairing == 1 && !facingShown) || count == 1;
    int b = 0;
    const auto single = [&] {
        return p->m_paper.m_width - margin(p, true) - margin(p, false) + (InPlace() ? 0 : 2 * kOneMm);
    };
    // The pairs are 1-2, 3-4 and so on, page n being at index n - 1. For page 4 the outer margins
    // are its own right one and the left one of page 3; an odd last page is measured alone.
    if (oneAcross)
        b = single();
    else if (n % 2 == 0)
        b = op.m_extentWidth - margin(p, false) - margin(pages->GetAt(n - 2), true);
    else if (n == count)
        b = single();
    else
        b = op.m_extentWidth - margin(p, true) - margin(pages->GetAt(n), false);
    if (b <= 0)
        return op.m_zoom;
    return std::clamp(fw::MulDiv(w, 100, b), 10, 1440);
}

// Needs an engine and a document, which OnZoomPreset checks before calling. The extent is computed
// after the pages have been placed again.
void CZelView::LeaveMultiPage()
{
    DisplayOptionBits options;
    options.SetWord(m_engine->m_optionBits);
    if (!options.Get(12))
        return;
    options.Set(12, 0);
    m_engine->m_optionBits = options.GetWord();
    m_engine->PlacePages(m_doc->GetPageArray(), 1);
    m_engine->ComputeLayoutExtent();
}

void CZelView::SetFitMode(int mode)
{
    DisplayOptionBits options;
    options.SetWord(m_engine->m_optionBits);
    options.Set(14, uint8_t(mode));
    m_engine->m_optionBits = options.GetWord();
}

void CZelView::OnZoomPreset(int id)
{
    if (!m_engine || !m_doc || id < kFirstZoomPreset || id > kFirstZoomPreset + 7)
        return;
    KillRefreshTimer();
    LeaveMultiPage();
    // Mode 0 is set before SetZoom because ApplyZoom reads the mode, and mode 1 would throw the
    // horizontal scroll position back to 0.
    SetFitMode(0);
    const int step = kZoomPresets[id - kFirstZoomPreset];
    if (SetZoom(step, step, 100, 100))
        UpdateScrollBars(3);
    if (ViewServices().repaintRulers)
        ViewServices().repaintRulers(*this);
    if (m_doc->m_flags & CZelDoc::kWebLayout)
        m_engine->FitWebPageWidth(true);
    UpdateWindowNow();
    ArmRefreshTimer(true);
}

// Writes the zoom and the page positions directly, not through SetZoom, so the scroll clamp, the
// scroll bars and the redraw are left to the caller.
void CZelView::ArrangePagesAcross(int n)
{
    if (!m_engine || !m_doc || n < 1)
        return;
    TCPageArray* pages = m_doc->GetPageArray();
    const int count = pages ? pages->GetSize() : 0;
    const TCPage* first = count > 0 ? pages->GetAt(0) : nullptr;
    if (!first)
        return;
    TCZelOp& op = *m_engine;
    const int W = fw::MulDiv(GetClientSize().width(), 144000, op.m_resolutionX * 100);
    const int m = 3 * kOneMm;
    const double w = first->m_paper.m_width;
    // The first page's width stands for each column. With W 14400, n 2, w 12000 and m 100 the
    // quotient is 58.87; adding 0.2 before the cut to an integer makes it 59.
    const int zoom = std::max(10, int(W / (w * n + m * n * 2.3) * 100 + 0.2));
    op.m_zoom = int16_t(zoom);
    m_zoomX = m_zoomY = zoom;
    op.m_pagePositions.SetCount(size_t(count));
    int x = m, y = m, rowHeight = 0;
    for (int i = 1; i <= count; ++i) {
        const TCPage* page = pages->GetAt(i - 1);
        op.m_pagePositions.SetPagePosition(i, {x, y});
        const int pw = page ? page->m_paper.m_width : 0, ph = page ? page->m_paper.m_height : 0;
        rowHeight = std::max(rowHeight, ph);
        // Each new row starts below the tallest page of the last one. With m 100, n 2 and pages of
        // 12000 by 16000, pages 1 to 3 stand at (100, 100), (12300, 100) and (100, 16300).
        if (i % n == 0) {
            x = m;
            y += rowHeight + 2 * m;
            rowHeight = 0;
        } else {
            x += pw + 2 * m;
        }
    }
    op.ComputeLayoutExtent();
}
