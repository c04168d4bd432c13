// Scrolling: the scroll-by worker with its 8-pixel steps, drawing-base guards and deferred repaint
// of fast scrolling; the scroll bars mirrored from the operation object; line, page and thumb
// steps; the page tip; the mouse wheel; refitting the zoom.
#include "view/zelview.h"

#include <algorithm>
#include <cstdlib>

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "framework/strings.h"
#include "layout/reflow.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/viewhosts.h"

namespace {

constexpr size_t kFastScrollOption = 1248;
// OnHScroll and OnVScroll open a ScopedViewMessage with these numbers, and OnScrollBy compares the
// current scroll message with them to recognise scroll-bar input.
constexpr int WM_HSCROLL = 0x114;
constexpr int WM_VSCROLL = 0x115;
constexpr int kPageTipSuffix = 9591;

// Works on a copy of the option word. RefitZoom gives the values their meaning: 1 fits the text
// width, 2 the layout width, 3 the page. Mode 1 also switches horizontal scrolling off in
// OnScrollBy and UpdateScrollBars.
int FitMode(const TCZelOp& op)
{
    DisplayOptionBits options;
    options.SetWord(op.m_optionBits);
    return options.Get(14);
}

// A missing view or one without an operation object yields 0, so comparing it with a pane that has
// a real zoom reports a difference.
int EngineZoom(const CZelView* view) { return view && view->GetZelOp() ? view->GetZelOp()->m_zoom : 0; }

// One label serves all views. The pointer is returned by reference so that DrawPageTip can replace
// it and the label's destroyed handler can clear it.
QLabel*& PageTipLabel()
{
    static QLabel* label = nullptr;
    return label;
}

} // namespace

// ---- the scroll-by worker ----------------------------------------------------------------------

bool CZelView::ScrollAxis(bool vertical, int& d, bool& guardFired)
{
    // Moves one axis. d comes in as the wanted pixels and goes out as the pixels the caller still
    // has to shift the window contents. The position and the drawing base are in document units,
    // centre is the pixel offset gathered since the base was set. False makes OnScrollBy give up
    // the whole scroll.
    TCZelOp& op = *m_engine;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    int32_t& position = vertical ? op.m_scrollY : op.m_scrollX;
    int32_t& base = vertical ? op.m_mappingOriginY : op.m_mappingOriginX;
    int& centre = vertical ? m_centreY : m_centreX;
    const QSize client = GetClientSize();
    const int clientExtent = vertical ? client.height() : client.width();
    const int limit = bar->maximum();
    if (vertical && limit < 1)
        return false;
    // A horizontal bar with nothing to scroll is no refusal: d becomes 0 and the result is true,
    // so that the vertical part of the same scroll still runs.
    if (!vertical && limit == 0 && position == 0) {
        d = 0;
        return true;
    }
    // Steps of 8 pixels keep patterns and dotted lines aligned; a slow thumb drag keeps its own.
    const int magnitude = std::abs(d);
    // Positive steps are cut down but never below 8, negative ones grow away from zero: 20 becomes
    // 16, 5 becomes 8, -20 becomes -24 and -5 becomes -8. Exact multiples pass unchanged.
    if (!(m_scrollCode == 5 && magnitude < 8) && magnitude % 8 != 0) {
        const int r = magnitude % 8;
        if (d < 0)
            d = d + r - 8;
        else if (d > 8)
            d -= r;
        else
            d = 8;
    }
    const auto toDoc = [&](int px) { return vertical ? op.DeviceToDocY(px) : op.DeviceToDocX(px); };
    const auto toDevice = [&](int tw) { return vertical ? op.DocToDeviceY(tw) : op.DocToDeviceX(tw); };
    int32_t next = position + toDoc(d);
    if (next < 0) {
        // Above the start, a base other than 0 is given up: the contents are shifted here, base
        // and centre return to 0, and d is zeroed so that the caller does not shift them again.
        // With base 0, d takes the value of centre, and the subtraction further down brings centre
        // to 0 as well.
        if (base != 0) {
            const int shift = toDevice(base) - centre;
            ScrollWindow(vertical ? 0 : shift, vertical ? shift : 0);
            centre = 0;
            base = 0;
            d = 0;
        } else {
            d = centre; // the rest of the margin scrolls in
        }
        next = 0;
    } else if (next > limit) {
        // At the far end the wanted step no longer counts. d is worked out afresh from the
        // distance between the document's edge and the window's edge, so it need not be a multiple
        // of 8.
        next = limit;
        const int32_t extent = vertical ? op.m_extentHeight : op.m_extentWidth;
        const int32_t edge = vertical ? op.DeviceYToDoc(clientExtent) : op.DeviceXToDoc(clientExtent);
        d = centre + toDevice(extent - edge);
    }
    // The bars count in document units, so next goes in unconverted. The flag is up only while the
    // code itself moves a bar, which sets this change apart from the user's.
    m_settingBars = true;
    bar->setValue(next);
    m_settingBars = false;
    position = next;
    centre -= d;

    // Device coordinates stay in the range drawing handles: past it the drawing base jumps to the
    // scroll position (the page loop clamps device y at 30000).
    TCPageArray* pages = m_doc->GetPageArray();
    // Page numbers start at 1, array indexes at 0.
    const TCPage* first = pages ? pages->GetAt(op.m_firstPageOnScreen - 1) : nullptr;
    const TCPage* last = pages ? pages->GetAt(op.m_lastPageOnScreen - 1) : nullptr;
    if (!first || !last)
        return false;
    int32_t size = 0;
    // Web layout takes a fixed height instead of the paper's: 297 mm at 1440 units to the inch,
    // about 16838.
    if (vertical)
        size = (m_doc->m_flags & CZelDoc::kWebLayout) ? fw::MulDiv(297, 14400, 254)
                                                      : std::max(first->m_paper.m_height, last->m_paper.m_height);
    else
        size = std::max(first->m_paper.m_width, last->m_paper.m_width);
    const int64_t pixels = toDevice(size + 2 * kOneMm);
    // Leaves room for five pages beyond the present offset. Vertically, pages of 5000 pixels with
    // centre at -2500 and a window of 900 give 25000 + 2500 + 900 = 28400, which is over 28300, so
    // the base moves. The sum is 64-bit so that large zooms do not overflow it.
    const int64_t sum = 5 * pixels + std::abs(centre) + clientExtent;
    if (sum > (vertical ? 28300 : 32767)) {
        // With the base at the scroll position the offset restarts at 0. The whole window is
        // repainted here, and guardFired tells OnScrollBy to leave out its ScrollWindow, which
        // would push the fresh picture out of place.
        base = position;
        centre = 0;
        op.FindPagesOnScreen();
        InvalidateClientRect(nullptr, true);
        UpdateWindowNow();
        guardFired = true;
    }
    return true;
}

bool CZelView::OnScrollBy(QSize delta, bool doScroll)
{
    // Positive values scroll towards the end of the document. The steps are: drop the horizontal
    // part in fit mode 1, check the other panes, let ScrollAxis settle each axis, shift the
    // contents, choose normal or fast painting, then paint. With doScroll false nothing is moved
    // or painted.
    if (!m_engine || !m_doc)
        return false;
    int dx = delta.width(), dy = delta.height();
    if (FitMode(*m_engine) == 1)
        dx = 0;
    bool fast = false;
    if (dx != 0 || dy != 0) {
        if (!doScroll)
            return true;
        if (ViewServices().cancelTableResize)
            ViewServices().cancelTableResize(*m_doc);
        // Split panes of different zoom do not scroll each other's shared axis.
        if (m_splitter && !InPlace()) {
            const int rows = m_splitter->GetRowCount(), columns = m_splitter->GetColumnCount();
            CZelView* active = m_splitter->GetActivePane();
            int row = 0, column = 0, activeRow = 0, activeColumn = 0;
            // Only a pane that is not the active one is checked. For a sideways scroll it is
            // compared with the active pane if both share a column, otherwise with the top pane of
            // its own column; a top pane then has nothing to match and scrolls. The vertical check
            // is the same with rows and columns exchanged.
            if (active != this && m_splitter->FindPane(this, row, column)) {
                const bool activeFound = active && m_splitter->FindPane(active, activeRow, activeColumn);
                const int zoom = m_engine->m_zoom;
                if (dx != 0 && rows > 1) {
                    if (activeFound && activeColumn == column) {
                        if (EngineZoom(active) != zoom)
                            return false;
                    } else if (row != 0 && EngineZoom(m_splitter->GetPane(0, column)) != zoom) {
                        return false;
                    }
                }
                if (dy != 0 && columns > 1) {
                    if (activeFound && activeRow == row) {
                        if (EngineZoom(active) != zoom)
                            return false;
                    } else if (column != 0 && EngineZoom(m_splitter->GetPane(row, 0)) != zoom) {
                        return false;
                    }
                }
            }
        }
        // Shared by both axes: if either one moves the drawing base, the window is already
        // repainted and must not be shifted. ScrollAxis also rewrites dx and dy, so everything
        // below uses the corrected distances.
        bool guard = false;
        if (dx != 0 && !ScrollAxis(false, dx, guard))
            return false;
        if (dy != 0 && !ScrollAxis(true, dy, guard))
            return false;
        m_engine->FindPagesOnScreen();
        if (!guard)
            ScrollWindow(-dx, -dy);

        // Fast keyboard and scroll-bar scrolling: the first scroll of a burst repaints normally,
        // the next ones repaint their strips in fast mode and collect them for the idle repaint.
        TCViewGlobals& g = ViewGlobals();
        const TCAppEnv* env = GetAppEnv();
        // Keys 33 to 40 are the Windows codes for Page Up, Page Down, End, Home and the four
        // arrows.
        const bool scrollMessage = g.currentScrollMessage == WM_HSCROLL || g.currentScrollMessage == WM_VSCROLL
                                   || (g.currentKey >= 33 && g.currentKey <= 40);
        const bool onePane = !m_splitter || (m_splitter->GetRowCount() == 1 && m_splitter->GetColumnCount() == 1);
        if (!InPlace() && env && env->GetOptionU32(kFastScrollOption) && scrollMessage && onePane) {
            // The armed flag is shared by the views, while m_idleQueued belongs to this one and
            // keeps a second handler from being connected while one is waiting. fast stays false
            // here, which is what gives the first scroll its normal repaint.
            if (!g.deferredArmed) {
                g.deferredArmed = true;
                g.deferredRepaint = QRect();
                // The collected strips are repainted when the event queue runs dry.
                if (!m_idleQueued)
                    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
                        m_idleQueued = true;
                        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { OnIdleRepaint(); },
                                Qt::SingleShotConnection);
                    }
            } else {
                const QSize client = GetClientSize();
                QRect strip;
                // Scrolling right uncovers the right edge, scrolling down the bottom edge. In a
                // window of 800 by 600, dy = 24 gives a strip at y 576, 24 pixels high.
                if (dx > 0)
                    strip |= QRect(client.width() - dx, 0, dx, client.height());
                else if (dx < 0)
                    strip |= QRect(0, 0, -dx, client.height());
                if (dy > 0)
                    strip |= QRect(0, client.height() - dy, client.width(), dy);
                else if (dy < 0)
                    strip |= QRect(0, 0, client.width(), -dy);
                // Strips collected earlier have moved with the contents, so they are shifted
                // before the new one is joined. After two scrolls of 24 in that window, the strip
                // at 576 has gone to 552 and the union covers 552 to 600. Joining yields one
                // bounding rectangle, so it may include areas that were not uncovered.
                g.deferredRepaint = g.deferredRepaint.translated(-dx, -dy) | strip | m_invalid.boundingRect();
                fast = true;
            }
        }
    }
    if (doScroll) {
        // Raised for this one paint only, so that later paints draw normally. A zero delta gets
        // here too and still brings the window up to date.
        ViewGlobals().fastScrollPaint = fast;
        UpdateWindowNow();
        ViewGlobals().fastScrollPaint = false;
        ArmRefreshTimer(false);
    }
    return true;
}

void CZelView::OnIdleRepaint()
{
    // The single-shot connection is used up by this call, so the flag is lowered even if there is
    // nothing to do; otherwise no later burst could queue its repaint.
    m_idleQueued = false;
    TCViewGlobals& g = ViewGlobals();
    if (!g.deferredArmed)
        return;
    // The strip is copied and the shared state reset before painting, so a scroll that arrives
    // meanwhile starts a new burst. A burst of one scroll leaves the rectangle empty and
    // invalidates nothing extra.
    const QRect r = g.deferredRepaint;
    g.deferredArmed = false;
    g.deferredRepaint = QRect();
    if (!r.isEmpty())
        InvalidateClientRect(&r, false);
    g.idleRepaint = true;
    UpdateWindowNow();
    g.idleRepaint = false;
}

// ---- the scroll bars ---------------------------------------------------------------------------

void CZelView::UpdateScrollBars(int which)
{
    // The view gets its own operation object on the first call, copied from the document's and
    // with its caret switched off. The argument picks the bars: 0 horizontal, 1 vertical, 3 both.
    if (!m_engine && m_doc) {
        m_engine = std::make_unique<TCZelOp>();
        m_engine->CopyFrom(*m_doc->GetZelOp());
        m_engine->Attach(m_doc);
        m_engine->SetView(this);
        if (TCCaret* caret = m_engine->GetCaret()) {
            caret->m_mode = TCCaret::kNone;
            caret->m_column = 0;
        }
    }
    const QSize client = GetClientSize();
    TCCaret* caret = m_engine ? m_engine->GetCaret() : nullptr;
    if (client.isEmpty() || !caret)
        return;
    TCZelOp& op = *m_engine;
    const int cw = op.DeviceToDocX(client.width()), ch = op.DeviceToDocY(client.height());
    // A text caret is hidden while the mapping beneath it changes, and comes back at the end only
    // in the active view.
    const bool textCaret = caret->m_mode == TCCaret::kText;
    if (textCaret)
        caret->HideCaret();
    op.SyncMappingOrigin();
    if (!LayoutState().documentLoading) {
        m_settingBars = true;
        // The range is set before the value, because Qt clamps a value to the current range. An
        // extent of 16838 with 6000 visible gives the range 0 to 10838 and a single step of 600.
        // If everything fits, the range is 0 to 0 and the bar is disabled.
        const auto set = [](QScrollBar* bar, int extent, int page, int position) {
            bar->setRange(0, std::max(0, extent - page));
            bar->setPageStep(std::max(1, page));
            bar->setSingleStep(std::max(1, page / 10));
            bar->setValue(std::clamp(position, 0, bar->maximum()));
            // Always shown; disabled when nothing scrolls.
            bar->setEnabled(bar->maximum() > 0);
        };
        // In fit mode 1 the page is as large as the extent, which leaves the horizontal bar no
        // range.
        if (which == 0 || which == 3)
            set(horizontalScrollBar(), op.m_extentWidth, FitMode(op) == 1 ? op.m_extentWidth : cw, op.m_scrollX);
        if (which == 1 || which == 3)
            set(verticalScrollBar(), op.m_extentHeight, ch, op.m_scrollY);
        m_settingBars = false;
    }
    // Goes with the mapping origin synchronised above: the pixel offset counts from that origin,
    // so an old one would displace the picture.
    m_centreX = m_centreY = 0;
    op.FindPagesOnScreen();
    if (textCaret && ViewGlobals().activeView == this)
        caret->ShowCaret();
}

void CZelView::ConnectScrollBars()
{
    for (bool vertical : {false, true}) {
        QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        bar->setTracking(true);
        // Qt sends this signal after the slider position has changed but before the value follows,
        // so OnScrollBarAction can still take the move back. The release of the thumb is no slider
        // action and needs its own connection, with code 4.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, vertical](int action) {
            OnScrollBarAction(vertical, action);
        });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, vertical, bar] {
            if (vertical)
                OnVScroll(4, bar->sliderPosition());
            else
                OnHScroll(4, bar->sliderPosition());
        });
    }
}

// The results are the Windows scroll codes: 0 and 1 for a line, 2 and 3 for a page, 5 for a thumb
// being dragged, 6 and 7 for the ends. -1 tells the caller to ignore the action.
int CZelView::ScrollCodeOfAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return 0;
    case QAbstractSlider::SliderSingleStepAdd: return 1;
    case QAbstractSlider::SliderPageStepSub: return 2;
    case QAbstractSlider::SliderPageStepAdd: return 3;
    case QAbstractSlider::SliderToMinimum: return 6;
    case QAbstractSlider::SliderToMaximum: return 7;
    case QAbstractSlider::SliderMove: return 5;
    default: return -1;
    }
}

void CZelView::OnScrollBarAction(bool vertical, int action)
{
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int code = ScrollCodeOfAction(action);
    if (code < 0)
        return;
    // The slider position is where the user wants the thumb, while the bar's value is still the
    // old place. It is read first because the reset below overwrites it.
    const int wanted = bar->sliderPosition();
    if (code != 5) {
        // The bar moves only where the view puts it.
        bar->setSliderPosition(bar->value());
        if (vertical)
            OnVScroll(code, wanted);
        else
            OnHScroll(code, wanted);
        return;
    }
    if (vertical)
        OnVScroll(5, wanted);
    // The horizontal thumb scrolls only when it is released.
}

void CZelView::OnHScroll(int code, int position)
{
    ScopedViewMessage message(WM_HSCROLL, 0);
    if (!m_engine)
        return;
    TCZelOp& op = *m_engine;
    QScrollBar* bar = horizontalScrollBar();
    const int current = bar->value(), limit = bar->maximum();
    const QSize client = GetClientSize();
    int step = 0, direction = 0;
    switch (code) {
    case 0: step = op.m_resolutionX / 2; direction = -1; break;
    case 1: step = op.m_resolutionX / 2; direction = 1; break;
    // A page step keeps a narrow overlap of 100/720 of the resolution. At 96 that is 13 pixels, so
    // a window 800 wide asks for 787, which ScrollAxis cuts to 784 going right.
    case 2: step = client.width() - fw::MulDiv(op.m_resolutionX, 100, 720); direction = -1; break;
    case 3: step = client.width() - fw::MulDiv(op.m_resolutionX, 100, 720); direction = 1; break;
    case 6: direction = -1; break;
    case 7: direction = 1; break;
    case 4: {
        if (m_splitter && m_splitter->GetRowCount() > 1) {
            CZelView* active = m_splitter->GetActivePane();
            if (active && active != this && EngineZoom(active) != op.m_zoom)
                return;
        }
        if (position == op.m_scrollX)
            return;
        // position is in document units and the distance in pixels. Less than a window's width
        // scrolls through OnScrollBy and keeps what is still visible; a longer jump sets the
        // position directly, and UpdateScrollBars then has to bring bars, mapping and page range
        // into line before the repaint.
        const int distance = op.DocToDeviceX(op.m_scrollX - position);
        if (std::abs(distance) < client.width()) {
            OnScrollBy(QSize((position > op.m_scrollX ? 1 : -1) * std::abs(distance), 0), true);
        } else {
            op.m_scrollX = position;
            UpdateScrollBars(3);
            InvalidateClientRect(nullptr, true);
            UpdateWindowNow();
        }
        return;
    }
    default: return;
    }
    // A bar already at the end it is asked to move towards ends the call before any scrolling
    // starts.
    if ((direction > 0 && current >= limit) || (direction < 0 && current <= 0))
        return;
    if (step != 0)
        OnScrollBy(QSize(direction * step, 0), true);
}

void CZelView::OnVScroll(int code, int position)
{
    ScopedViewMessage message(WM_VSCROLL, 0);
    if (!m_engine || !m_doc)
        return;
    // With several columns the active pane's thumb and zoom decide.
    CZelView* thumbView = this;
    if (!InPlace() && m_splitter && m_splitter->GetColumnCount() > 1)
        if (CZelView* active = m_splitter->GetActivePane(); active && active->GetZelOp())
            thumbView = active;
    TCZelOp& op = *m_engine;
    QScrollBar* bar = verticalScrollBar();
    const int current = bar->value(), limit = bar->maximum();
    const QSize client = GetClientSize();
    int step = 0, direction = 0;
    switch (code) {
    case 0: step = op.m_resolutionY; direction = -1; break;
    case 1: step = op.m_resolutionY; direction = 1; break;
    case 2: step = client.height() - fw::MulDiv(op.m_resolutionY, 100, 720); direction = -1; break;
    case 3: step = client.height() - fw::MulDiv(op.m_resolutionY, 100, 720); direction = 1; break;
    case 6: direction = -1; break;
    case 7: direction = 1; break;
    case 4: {
        // The document has already followed the thumb during the drag, so the release only takes
        // the tip down. Page 0 matches no real page, so the next drag counts as a change at once.
        TCViewGlobals& g = ViewGlobals();
        if (!g.pageTip.isEmpty()) {
            if (QLabel* label = PageTipLabel())
                label->hide();
            g.pageTip = QRect();
        }
        g.pageTipPage = 0;
        g.pageTipFresh = true;
        return;
    }
    case 5: {
        TCPageArray* pages = m_doc->GetPageArray();
        const int count = pages ? pages->GetSize() : 0;
        // The lower edge of page n in document units, where n counts from 1. The search below
        // takes the first page whose lower edge lies beyond the thumb, so the gap between pages
        // belongs to the next one: with edges at 16838 and 33838, position 16900 gives page 2.
        const auto bottomOf = [&](int n) {
            const TCPage* p = pages->GetAt(n - 1);
            return op.m_pagePositions.GetPagePosition(n).y + (p ? p->m_paper.m_height : 0);
        };
        int page = 1;
        if (count >= 2 && position >= bottomOf(1)) {
            for (int i = 2; i <= count; ++i)
                if (bottomOf(i) > position) {
                    page = i;
                    break;
                }
        }
        TCViewGlobals& g = ViewGlobals();
        if (page != g.pageTipPage) {
            g.pageTipPage = page;
            if (g.pageTip.isEmpty()) {
                DrawPageTip(g.pageTip, page);
                g.pageTipFresh = true;
            }
        }
        int tipPage = page;
        // The first event of a drag has just drawn the tip and skips this. Later ones hide the
        // label before the contents move, and DrawPageTip shows it again after the scroll. Setting
        // the page to 0 makes the next event count as a change, and the rectangle is kept so the
        // tip stays at its height.
        if (!g.pageTipFresh && !g.pageTip.isEmpty()) {
            if (QLabel* label = PageTipLabel())
                label->hide();
            tipPage = g.pageTipPage;
            g.pageTipPage = 0;
        }
        g.pageTipFresh = false;
        const int zoom = EngineZoom(thumbView);
        if ((thumbView == this || zoom == op.m_zoom) && position != op.m_scrollY) {
            const int ch = op.DeviceToDocY(client.height());
            const int distance = op.DocToDeviceY(op.m_scrollY - position);
            if (std::abs(distance) < client.height()) {
                // Lets ScrollAxis keep a drag of fewer than 8 pixels as it is: 3 stays 3. The code
                // is put back to -1 afterwards so that scrolls from elsewhere are rounded again.
                m_scrollCode = 5;
                OnScrollBy(QSize(0, (position > op.m_scrollY ? 1 : -1) * std::abs(distance)), true);
                m_scrollCode = -1;
            } else {
                // A jump of a screen or more lands 1 mm above the page under the thumb.
                if (page != op.m_firstPageOnScreen && position + ch <= op.m_extentHeight)
                    position = op.m_pagePositions.GetPagePosition(page).y - kOneMm;
                // The position is written past OnScrollBy, so the bars and the pages on screen
                // must be refreshed first. Only then is the layout carried as far as the last
                // visible page, and the repaint comes after it.
                op.m_scrollY = position;
                UpdateScrollBars(3);
                op.LayoutUpToPage(op.m_lastPageOnScreen, 0);
                InvalidateClientRect(nullptr, true);
                UpdateWindowNow();
            }
            DrawPageTip(g.pageTip, tipPage);
        }
        return;
    }
    default: return;
    }
    if ((direction > 0 && current >= limit) || (direction < 0 && current <= 0))
        return;
    if (step != 0) {
        m_scrollCode = code;
        OnScrollBy(QSize(0, direction * step), true);
        m_scrollCode = -1;
    }
}

void CZelView::DrawPageTip(QRect& rect, int pageNumber)
{
    QWidget* parent = parentWidget() ? parentWidget() : this;
    QLabel*& label = PageTipLabel();
    // A label under another parent cannot be shown here and is replaced. Deleting it runs its
    // destroyed handler, which clears the shared pointer before the new label is stored in it.
    if (!label || label->parentWidget() != parent) {
        delete label;
        label = new QLabel(parent);
        label->setObjectName(QStringLiteral("pageTip"));
        // Light yellow with the window's outline colour.
        label->setStyleSheet(QStringLiteral("QLabel { background: rgb(253,255,208); border: 1px solid black; }"));
        // A parent window that closes deletes the label with it; without this the shared pointer
        // would dangle until the next drag.
        QObject::connect(label, &QObject::destroyed, [] { PageTipLabel() = nullptr; });
    }
    label->setText(QString::number(pageNumber) + fw::LoadResourceString(kPageTipSuffix));
    label->adjustSize();
    const QRect bar = verticalScrollBar()->geometry().translated(pos());
    if (rect.isEmpty()) {
        // Places the tip one bar width to the left of the bar: with the bar from 780 to 795, 1560
        // - 796 = 764. The height comes from the mouse, and only while the rectangle is empty, so
        // later calls keep it.
        const int right = 2 * bar.left() - (bar.right() + 1);
        const int top = parent->mapFromGlobal(QCursor::pos()).y();
        rect = QRect(QPoint(right - label->width(), top), label->size());
    }
    // The right edge stays fixed and the tip grows to the left when the number gets longer: right
    // edge 763 and width 58 put the left edge at 706.
    rect.setLeft(rect.right() + 1 - label->width());
    label->setGeometry(rect);
    label->show();
    label->raise();
}

// ---- the mouse wheel ---------------------------------------------------------------------------

void CZelView::wheelEvent(QWheelEvent* event)
{
    // High-resolution wheels send small steps: they are summed to 8 pixels first.
    m_wheelRemainder += event->angleDelta().y();
    // Steps of 3 add up to 3, 6 and 9: the third passes on the whole 9 and the sum restarts at 0.
    // Small turns in opposite directions cancel out.
    if (std::abs(m_wheelRemainder) < 8) {
        event->accept();
        return;
    }
    const int delta = m_wheelRemainder;
    m_wheelRemainder = 0;
    OnMouseWheel(event->modifiers(), event->buttons(), delta, event->globalPosition().toPoint());
    event->accept();
}

bool CZelView::OnMouseWheel(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, int delta, QPoint screen)
{
    if (!m_engine)
        return true;
    // Without Ctrl the wheel scrolls. Turning it forward gives a positive delta and has to move
    // up, hence the minus sign. Shift alone is swallowed.
    if (!(keys & Qt::ControlModifier)) {
        if (keys & Qt::ShiftModifier)
            return true;
        OnScrollBy(QSize(0, -delta), true);
        if (buttons & Qt::LeftButton)
            InvalidateClientRect(nullptr, false);
        return true;
    }
    const int zoom = m_engine->m_zoom;
    int preset = -1;
    // The presets are searched from the side that finds the nearest one in the wheel's direction,
    // so a zoom lying between two presets moves to its neighbour. Beyond the last preset the index
    // stays -1 and nothing changes.
    if (delta > 0) {
        for (int i = 0; i < 8 && preset < 0; ++i)
            if (kZoomPresets[i] > zoom)
                preset = i;
    } else {
        for (int i = 7; i >= 0 && preset < 0; --i)
            if (kZoomPresets[i] < zoom)
                preset = i;
    }
    if (preset < 0)
        return true;
    OnZoomPreset(kFirstZoomPreset + preset);
    // The point arrives in screen coordinates, while the hook gets it relative to the viewport,
    // and after the zoom has changed.
    if (ViewServices().hoverAfterZoom)
        ViewServices().hoverAfterZoom(*this, viewport()->mapFromGlobal(screen));
    return true;
}

// ---- refitting and bringing a point into view ---------------------------------------------------

void CZelView::RefitZoom()
{
    if (!m_engine)
        return;
    // Modes 1 to 3 work out a new zoom; other modes keep the present one. The scroll origin is
    // clamped in either case, since a new zoom or window size can leave it out of range, and the
    // bars are set last from the corrected values.
    int zoom = m_engine->m_zoom;
    switch (FitMode(*m_engine)) {
    case 1: zoom = FitTextWidthZoom(); break;
    case 2: zoom = FitLayoutWidthZoom(); break;
    case 3: zoom = FitPageZoom(); break;
    default: break;
    }
    if (FitMode(*m_engine) >= 1 && FitMode(*m_engine) <= 3)
        SetZoom(zoom, zoom, 100, 100);
    m_engine->ClampScrollOrigin();
    m_engine->FindPagesOnScreen();
    UpdateScrollBars(3);
}

int CZelView::ScrollPointIntoView(const TRect& rect)
{
    if (!m_engine)
        return 0;
    TCZelOp& op = *m_engine;
    const QSize client = GetClientSize();
    // The visible area in document units, with the pixel offset taken into account. A rectangle
    // that merely touches this area counts as visible, and the result is then 0.
    const int left = op.DeviceXToDoc(-m_centreX), top = op.DeviceYToDoc(-m_centreY);
    const int width = op.DeviceToDocX(client.width()), height = op.DeviceToDocY(client.height());
    const bool intersects = rect.left < left + width && rect.right > left && rect.top < top + height && rect.bottom > top;
    if (intersects)
        return 0;
    int dx = 0, dy = 0;
    // Aims to bring the left edge to the middle of the window: left 10000, bar at 2000 and width
    // 6000 give 5000, so the view starts at 7000 and the edge lies 3000 in. The distance is
    // converted to pixels below because OnScrollBy expects them.
    if (rect.left < left || rect.left >= left + width)
        dx = rect.left - horizontalScrollBar()->value() - width / 2;
    if (rect.top < top || rect.top >= top + height)
        dy = rect.top - verticalScrollBar()->value() - height / 2;
    op.DocToDeviceSize(dx, dy);
    OnScrollBy(QSize(dx, dy), true);
    return 1;
}
