/*
 * Shows a document in a scrollable window by way of a bitmap the view keeps for itself. Damage
 * gathers in a region; Compose redraws that region on the bitmap through OnDraw, and paintEvent
 * copies the result to the viewport. Scroll position, zoom and page positions live in an operation
 * object that OnInitialUpdate creates and binds, so most work is skipped until then. OnPrepareDC
 * has to run before coordinates are converted, as it refreshes the resolution, zoom and centring
 * offset. The caret is XORed straight onto the bitmap, so it is taken off before drawing and put
 * back afterwards.
 */
#include "view/zelview.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/formulabar.h"
#include "view/pagedraw.h"
#include "view/viewhosts.h"
#include "view/viewime.h"

namespace {

// Marks a missing colour. Real colours use the low 24 bits, so the value cannot clash with one.
constexpr uint32_t kNoColour = 0xFFFFFFFF;
// Option offsets of the view's background colours.
constexpr size_t kOptMasterDesk = 1264;
constexpr size_t kOptLayoutDesk = 1268;
// Serves twice: as the surroundings in web layout, and in OnDraw as the fill when the desk has no
// colour.
constexpr size_t kOptPaper = 1272;

// The fallback applies when there is no application environment; a stored option value is returned
// as it is.
uint32_t Option32(size_t offset, uint32_t fallback)
{
    const TCAppEnv* env = GetAppEnv();
    return env ? env->GetOptionU32(offset) : fallback;
}

// The colour around the pages: master-page mode, web layout or page layout; -1 for none.
uint32_t DeskColour(const CZelDoc& doc)
{
    // Tested before web layout, so a document with both gets the master-page colour.
    if (doc.IsMasterPageMode())
        return Option32(kOptMasterDesk, kNoColour);
    if (doc.m_flags & CZelDoc::kWebLayout)
        return Option32(kOptPaper, 0xFFFFFF);
    return Option32(kOptLayoutDesk, 0x808080);
}

// A client context opened while another one draws on the window's bitmap: an image takes one
// painter at a time, so it draws through the open one, in a state of its own that it gives back
// when it ends (a second painter would draw nothing, and an XOR highlight would stay).
class SharedPainterDC : public fw::PainterDC {
public:
    static std::unique_ptr<SharedPainterDC> Make(QPainter* painter, QImage* surface)
    {
        // The state is saved before the clip and transform are reset, so that the destructor can
        // give the open context back exactly what it had.
        painter->save();
        painter->setClipping(false);
        painter->resetTransform();
        return std::unique_ptr<SharedPainterDC>(new SharedPainterDC(painter, surface));
    }
    ~SharedPainterDC() override
    {
        // Output still gathered must be drawn under this context's own state. The base destructor
        // runs after the restore, which would be too late.
        Flush();
        m_shared->restore();
    }
    QPainter* Shared() const { return m_shared; }

private:
    SharedPainterDC(QPainter* painter, QImage* surface) : fw::PainterDC(painter, surface), m_shared(painter) {}
    // Borrowed from the context that opened the painter, which has to live longer; ReleaseClientDC
    // sees to that order.
    QPainter* m_shared;
};

// One off-screen bitmap for all views, empty until OffscreenDC first needs it.
std::unique_ptr<fw::ImageDC>& Offscreen()
{
    static std::unique_ptr<fw::ImageDC> dc;
    return dc;
}

// An empty size means the screen has not been measured yet.
QSize& VirtualSize()
{
    static QSize size;
    return size;
}

} // namespace

// One set of hooks for the whole program. A hook may be unset, so it is tested before each call.
TCViewServices& ViewServices()
{
    static TCViewServices services;
    return services;
}

TCViewGlobals& ViewGlobals()
{
    static TCViewGlobals globals;
    return globals;
}

// ---- construction ----------------------------------------------------------------------------

CZelView::CZelView(CZelDoc* doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    // Bars that do not come and go keep the viewport size independent of the scroll range. The fit
    // computations start from that size.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole exposed region from the bitmap, so Qt need not clear the
    // background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    ConnectScrollBars();
    BuildCommandMap();
    // Moves without a button reach the dispatch too (hover hit tests and cursor shapes).
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Has to exist before the language is passed on below and before the locale signal is
    // connected.
    m_ime = std::make_unique<TCViewIme>(*this);
    // The keyboard language follows the input method's locale.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QInputMethod* method = QGuiApplication::inputMethod()) {
            m_ime->OnInputLanguageChanged(TCViewIme::LanguageOfLocale(method->locale()), 0);
            connect(method, &QInputMethod::localeChanged, this, [this] {
                m_ime->OnInputLanguageChanged(TCViewIme::LanguageOfLocale(QGuiApplication::inputMethod()->locale()), 0);
            });
        }
    // Fires once per start, so a repeat goes on only if the timer is started again.
    m_dragRepeat.setSingleShot(true);
    connect(&m_dragRepeat, &QTimer::timeout, this, [this] { OnDragRepeat(); });
    // A changed clipboard is the clipboard-chain notice.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            connect(clipboard, &QClipboard::dataChanged, this, [this] { OnDrawClipboard(); });
    // From here on the document's changes arrive in OnUpdate; the destructor takes the
    // registration back.
    if (m_doc)
        m_doc->AddListener(this);
}

// Undoes the bindings from the outside in: timers, global and child references, open contexts,
// then the document's and the engine's pointers to this view.
CZelView::~CZelView()
{
    for (int id : std::vector<int>{1289, 5010, 5011, 5020})
        KillTimer(id);
    // A server update still waiting is carried out now instead of being dropped with its timer.
    if (m_serverUpdateTimer)
        OnTimer(m_serverUpdateTimer);
    if (ViewGlobals().activeView == this)
        ViewGlobals().activeView = nullptr;
    if (ViewServices().destroyViewChildren)
        ViewServices().destroyViewChildren(*this);
    // These contexts draw on m_surface, so they end while the bitmap still exists.
    m_clientDCs.clear();
    if (m_doc) {
        m_doc->RemoveListener(this);
        // The caret belongs to the document and may have moved on to another view's engine, in
        // which case it is left alone.
        if (TCCaret* caret = m_doc->m_caret; caret && m_engine && caret->m_owner == m_engine.get())
            caret->SetOwner(nullptr, false);
        // The document's own object copies the view binding while it paints for this view.
        if (TCZelOp* own = m_doc->GetZelOp(); own && own->GetView() == this)
            own->SetView(nullptr);
    }
    // The engine is destroyed with the members, after this body; without the view pointer it
    // cannot reach a view that is half gone.
    if (m_engine)
        m_engine->SetView(nullptr);
}

TCCaret* CZelView::GetCaret() const { return m_engine ? m_engine->GetCaret() : nullptr; }

TCPageArray* CZelView::GetBodyPageArray() const { return m_doc ? m_doc->GetBodyPages() : nullptr; }

// With no selection object, a null item counts as selected and everything else does not. Otherwise
// the item must be the single selected OLE item, and null gives false.
bool CZelView::IsSelected(const void* item) const
{
    const TCSelectionSet* selection = m_engine ? m_engine->GetSelection() : nullptr;
    if (!selection)
        return item == nullptr;
    return item && selection->GetSingleOleItem() == item;
}

// ---- the first update ------------------------------------------------------------------------

void CZelView::OnInitialUpdate()
{
    if (!m_doc)
        return;
    if (!m_engine)
        m_engine = std::make_unique<TCZelOp>();
    // A pane copies its neighbour's state (the row or column before it); the first pane and a
    // view in no splitter copy the document's own.
    TCZelOp* source = m_doc->GetZelOp();
    if (m_splitter) {
        int row = 0, column = 0;
        if (!m_splitter->FindPane(this, row, column))
            return;
        // In a splitter of two by two, panes (0, 1), (1, 0) and (1, 1) all copy (0, 0). A
        // neighbour without an engine leaves the document's own as the source.
        if (row != 0 || column != 0) {
            const int rows = m_splitter->GetRowCount(), columns = m_splitter->GetColumnCount();
            if (rows > 1 && row != 0)
                --row;
            if (columns > 1 && column != 0)
                --column;
            CZelView* neighbour = m_splitter->GetPane(row, column);
            if (neighbour && neighbour->GetZelOp())
                source = neighbour->GetZelOp();
        }
    }
    if (source)
        m_engine->CopyFrom(*source);
    // Binding comes after CopyFrom, because the copy brings the source's view binding along and
    // would overwrite this one.
    m_engine->Attach(m_doc);
    m_engine->SetView(this);
    // OnPrepareDC writes m_zoomX back into the engine, so the view has to start from the zoom just
    // copied.
    m_zoomX = m_zoomY = m_scaleX = m_scaleY = m_engine->m_zoom;

    TCPageArray* pages = m_doc->GetPageArray();
    if (pages && m_engine->m_pagePositions.GetCount() != size_t(pages->GetSize()))
        pages->RenumberFrom(1);

    DisplayOptionBits options;
    options.SetWord(m_engine->m_optionBits);
    // 0 means that no particular page was asked for.
    int startPage = ViewServices().takeStartPage ? ViewServices().takeStartPage() : 0;
    if (InPrintPreview()) {
        options.Set(14, 3);
    } else if (ViewServices().takeReadOnlyViewing && ViewServices().takeReadOnlyViewing()) {
        options.SetWord(0);
        options.Set(4, 0);
        options.Set(5, 1);
        options.Set(7, 1);
        options.Set(8, 1);
        options.Set(14, 2);
        // Stored already here so that the command below finds the viewing options in the engine.
        m_engine->m_optionBits = options.GetWord();
        if (m_doc->IsMasterPageMode())
            OnCommand(4244);
        // Viewing opens at page 1 unless a later page was asked for.
        startPage = std::max(startPage, 1);
    }
    m_engine->m_optionBits = options.GetWord();
    if (startPage > 0 && pages && startPage <= pages->GetSize()) {
        // The page's top 1 mm below the window's top. Set directly: the scroll bars have no
        // range yet here, and going to the page through them would stop at their old end.
        m_engine->m_scrollY = std::max(0, m_engine->m_pagePositions.GetPagePosition(startPage).y - kOneMm);
        // m_scrollY was set without the usual scroll path, so the mapping has to be brought into
        // line by hand.
        m_engine->SyncMappingOrigin();
    }
    m_toolLock = 0;
    // Comes after the options are stored, since the fit mode chosen above is among them.
    RefitZoom();
    FormulaBarOf(*this);
    if (ViewServices().createViewChildren)
        ViewServices().createViewChildren(*this);
    // The keyboard's language reaches the engine, which the constructor did not have yet, and the
    // input method's context follows the input kind as it does when the view takes the focus.
    // (The keyboard layout is not switched unasked: the system's input method owns it.)
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QInputMethod* method = QGuiApplication::inputMethod())
            m_ime->OnInputLanguageChanged(TCViewIme::LanguageOfLocale(method->locale()), 0);
    m_ime->OnFocusChanged(true);
}

// Puts a fresh copy of the document's engine in place and hands the previous one to the caller,
// who then owns it. Null comes back when there is no document, but also when the view had no
// engine before.
std::unique_ptr<TCZelOp> CZelView::AttachEngineFromDocument()
{
    if (!m_doc)
        return nullptr;
    auto engine = std::make_unique<TCZelOp>();
    engine->CopyFrom(*m_doc->GetZelOp());
    engine->Attach(m_doc);
    engine->SetView(this);
    // The caret changes owner before the swap, so it does not keep pointing at an engine the
    // caller may destroy.
    if (m_doc->m_caret)
        m_doc->m_caret->SetOwner(engine.get(), false);
    std::swap(m_engine, engine);
    m_zoomX = m_zoomY = m_scaleX = m_scaleY = m_engine->m_zoom;
    return engine;
}

// ---- coordinates ------------------------------------------------------------------------------

void CZelView::OnPrepareDC(fw::DC* dc, bool printing)
{
    if (!dc)
        return;
    dc->SetTextColor(0x000000);
    dc->SetBkColor(0xFFFFFF);
    if (!m_engine)
        return;
    dc->SetMapMode(fw::MM_TEXT);
    // The engine's conversions depend on the resolution of the context in use, so screen and
    // printer each set their own before anything is measured.
    m_engine->m_resolutionX = dc->GetDeviceCaps(fw::LOGPIXELSX);
    m_engine->m_resolutionY = dc->GetDeviceCaps(fw::LOGPIXELSY);
    // Paper needs no centring, and the view's zoom is not forced on the engine while printing.
    if (printing || dc->IsPrinting()) {
        dc->SetViewportOrg(0, 0);
        return;
    }
    // Set before the extent is converted below, as the centring is measured at the current zoom.
    m_engine->m_zoom = int16_t(m_zoomX);
    if (!m_doc || !(m_doc->m_flags & CZelDoc::kWebLayout)) {
        const QSize client = GetClientSize();
        const int w = std::abs(m_engine->DocToDeviceX(m_engine->m_extentWidth));
        const int h = std::abs(m_engine->DocToDeviceY(m_engine->m_extentHeight));
        // A layout narrower than the window is centred: 600 pixels in a window of 1000 give an
        // offset of 200.
        if (w < client.width())
            m_centreX = (client.width() - w) / 2;
        if (h < client.height())
            m_centreY = (client.height() - h) / 2;
    }
    dc->SetViewportOrg(m_centreX, m_centreY);
}

// Expects engine device pixels, such as PageToDeviceRect returns, and adds the centring offset
// without scaling. With an offset of (200, 0), a left edge of 10 becomes 210.
void CZelView::DocToClientRect(TRect* r) const
{
    if (!r)
        return;
    // Run for its side effect of refreshing the centring offset. It also writes zoom and
    // resolution into the engine, although this method is const.
    const_cast<CZelView*>(this)->OnPrepareDC(&fw::ScreenDC());
    const QPoint o = CentringOffset();
    *r = TRect{r->left + o.x(), r->top + o.y(), r->right + o.x(), r->bottom + o.y()};
    // Callers may pass the edges in either order; what leaves here has left before right and top
    // before bottom.
    if (r->left > r->right)
        std::swap(r->left, r->right);
    if (r->top > r->bottom)
        std::swap(r->top, r->bottom);
}

// Takes the centring offset off again. Unlike DocToClientRect it leaves swapped edges as they are.
void CZelView::ClientToDocRect(TRect* r) const
{
    if (!r)
        return;
    const_cast<CZelView*>(this)->OnPrepareDC(&fw::ScreenDC());
    const QPoint o = CentringOffset();
    *r = TRect{r->left - o.x(), r->top - o.y(), r->right - o.x(), r->bottom - o.y()};
}

void CZelView::DocToClientPoint(QPoint* p) const
{
    if (p)
        *p = DocToClientPoint(*p);
}

void CZelView::ClientToDocPoint(QPoint* p) const
{
    if (!p)
        return;
    const_cast<CZelView*>(this)->OnPrepareDC(&fw::ScreenDC());
    *p -= CentringOffset();
}

// Centring only shifts, so a size keeps its magnitude and loses just its sign.
void CZelView::DocToClientSize(QSize* s) const
{
    if (s)
        *s = QSize(std::abs(s->width()), std::abs(s->height()));
}

void CZelView::ClientToDocSize(QSize* s) const
{
    if (s)
        *s = QSize(std::abs(s->width()), std::abs(s->height()));
}

QPoint CZelView::DocToClientPoint(QPoint device) const
{
    const_cast<CZelView*>(this)->OnPrepareDC(&fw::ScreenDC());
    return device + CentringOffset();
}

QPoint CZelView::ClientToScreen(QPoint client) const { return viewport()->mapToGlobal(client); }

QSize CZelView::GetClientSize() const { return viewport()->size(); }

// The main window's rectangle in viewport coordinates, so its corner is usually negative: a
// viewport at (5, 80) inside the window gives (-5, -80).
QRect CZelView::MainWindowClientRect() const
{
    const QWidget* top = window();
    return QRect(viewport()->mapFrom(top, QPoint(0, 0)), top->size());
}

// Returns 1 for this view, 2 for another one and 0 for none. The parents are climbed because the
// widget hit is normally a viewport or a child of the view.
int CZelView::ViewUnderPoint(QPoint client) const
{
    for (QWidget* w = QApplication::widgetAt(ClientToScreen(client)); w; w = w->parentWidget())
        if (const auto* view = dynamic_cast<const CZelView*>(w))
            return view == this ? 1 : 2;
    return 0;
}

// The context stays owned by m_clientDCs and is valid until ReleaseClientDC. Null comes back while
// the bitmap has not been created, so callers have to test for it.
fw::DC* CZelView::GetClientDC()
{
    if (m_doc && (m_doc->m_flags & CZelDoc::kRedrawSuspended)) {
        // Drawing while redraw is suspended goes nowhere.
        m_clientDCs.push_back(std::make_unique<fw::ImageDC>(1, 1));
        return m_clientDCs.back().get();
    }
    if (m_surface.isNull())
        return nullptr;
    // Another context open on the bitmap (the mouse's, while the caret's highlight is toggled):
    // the new one draws through its painter.
    fw::PainterDC* open = nullptr;
    // Searches from the newest context and accepts only those on this view's bitmap.
    for (auto it = m_clientDCs.rbegin(); it != m_clientDCs.rend() && !open; ++it)
        if (auto* painterDC = dynamic_cast<fw::PainterDC*>(it->get()); painterDC && painterDC->TargetImage() == &m_surface)
            open = painterDC;
    std::unique_ptr<fw::PainterDC> dc;
    if (open)
        dc = SharedPainterDC::Make(open->painter(), &m_surface);
    else
        dc = std::make_unique<fw::PainterDC>(&m_surface);
    // OnPrepareDC reads the resolution back from the context, so it has to be set first.
    dc->SetDeviceResolution(logicalDpiX(), logicalDpiY());
    OnPrepareDC(dc.get());
    m_clientDCs.push_back(std::move(dc));
    return m_clientDCs.back().get();
}

// Returns 1 when the context was found and ended, 0 when it is not one of this view's.
int CZelView::ReleaseClientDC(fw::DC* dc)
{
    const auto it = std::find_if(m_clientDCs.begin(), m_clientDCs.end(), [dc](const auto& p) { return p.get() == dc; });
    if (it == m_clientDCs.end())
        return 0;
    // Asked now because the context no longer exists after the erase.
    const bool memory = dynamic_cast<fw::ImageDC*>(dc) != nullptr;
    // Contexts that draw through this one's painter cannot outlive it: they end first, newest
    // first (they are released in that order anyway).
    if (auto* owner = dynamic_cast<fw::PainterDC*>(dc); owner && !dynamic_cast<SharedPainterDC*>(dc)) {
        QPainter* painter = owner->painter();
        // Runs backwards, so an erase shifts only entries already visited. With an owner followed
        // by sharers A and B, B ends first, then A, then the owner below.
        for (auto later = m_clientDCs.end(); later != it + 1;) {
            --later;
            if (auto* shared = dynamic_cast<SharedPainterDC*>(later->get()); shared && shared->Shared() == painter)
                later = m_clientDCs.erase(later);
        }
    }
    const auto self = std::find_if(m_clientDCs.begin(), m_clientDCs.end(), [dc](const auto& p) { return p.get() == dc; });
    m_clientDCs.erase(self); // a painter context puts out what it gathered as it ends
    if (memory)
        return 1;
    // The drawing is already on the bitmap, so it only has to be copied out; nothing is added to
    // m_invalid.
    viewport()->update();
    return 1;
}

bool CZelView::InvalidateDocRect(const TRect* logical, bool erase)
{
    if (!logical) {
        InvalidateClientRect(nullptr, erase);
        return true;
    }
    TRect r = *logical;
    DocToClientRect(&r);
    // Adds a pixel of margin on each side. QRect's corner points are inclusive, so edges 10 and 20
    // cover pixels 9 to 20.
    const QRect client(QPoint(r.left - 1, r.top - 1), QPoint(r.right, r.bottom));
    InvalidateClientRect(&client, erase);
    return true;
}

void CZelView::InvalidateClientRect(const QRect* client, bool erase)
{
    const QRect all(QPoint(0, 0), GetClientSize());
    const QRect r = client ? client->intersected(all) : all;
    if (r.isEmpty())
        return;
    // Damage adds up until Compose takes it. A single request to erase makes that whole round
    // erase.
    m_invalid += r;
    m_eraseWanted = m_eraseWanted || erase;
    viewport()->update(r);
}

// ---- painting ---------------------------------------------------------------------------------

QSize CZelView::VirtualScreenSize()
{
    if (VirtualSize().isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        VirtualSize() = screen ? screen->virtualSize() : QSize(1920, 1080);
    }
    return VirtualSize();
}

// Drops the bitmap so that the next OffscreenDC call builds one of the new size; references handed
// out earlier end here. An empty size makes the next query measure the screen again.
void CZelView::ResetOffscreenDC(QSize virtualScreen)
{
    VirtualSize() = virtualScreen;
    Offscreen().reset();
}

fw::ImageDC& CZelView::OffscreenDC()
{
    if (!Offscreen()) {
        const QSize size = VirtualScreenSize();
        Offscreen() = std::make_unique<fw::ImageDC>(std::max(1, size.width()), std::max(1, size.height()));
    }
    return *Offscreen();
}

bool CZelView::InPrintPreview() const
{
    return DocInPrintPreview(m_doc);
}

void CZelView::OnDraw(fw::DC* dc)
{
    if (!dc || !m_doc || !m_engine)
        return;
    const bool printing = dc->IsPrinting();
    // Suspended redraw holds back the screen but lets printing through; a loading document holds
    // back both.
    if (((m_doc->m_flags & CZelDoc::kRedrawSuspended) && !printing) || LayoutState().documentLoading)
        return;
    const int32_t savedPrinting = m_doc->m_printing;
    m_doc->m_printing = printing ? 1 : 0;
    const int saved = dc->SaveDC();
    // The document paints through its own engine, so it takes over this view's scroll, zoom and
    // binding for the drawing. The copy stays afterwards, which is why the destructor checks that
    // binding.
    m_doc->GetZelOp()->CopyFrom(*m_engine);

    QRect clip;
    dc->GetClipBox(&clip);
    const QPoint origin = dc->GetViewportOrg();
    const QSize client = GetClientSize();
    const QSize screen = VirtualScreenSize();
    // The clip box is relative to the viewport origin. With the origin at (200, 0), a full repaint
    // has a clip that starts at -200.
    const bool whole = clip == QRect(-origin, client);
    const TCViewGlobals& g = ViewGlobals();
    // Draws without the bitmap when the window is larger than it, or for printing and full
    // repaints unless a fast scroll or idle repaint is under way.
    const bool direct = client.width() > screen.width() || client.height() > screen.height()
                        || ((printing || whole) && !g.fastScrollPaint && !g.idleRepaint);
    if (!direct) {
        fw::ImageDC& off = OffscreenDC();
        const int offSaved = off.SaveDC();
        off.SetViewportOrg(origin.x(), origin.y());
        fw::Region region = fw::Region::Rect(clip.left() - 1, clip.top() - 1, clip.right() + 2, clip.bottom() + 2);
        // The clip region is in device pixels, so the logical clip box is moved by the origin.
        region.Offset(origin.x(), origin.y());
        off.SelectClipRgn(&region);
        // The pages are cut out while the surroundings are filled; the full region is selected
        // again below, or the pages themselves could not be drawn.
        ExcludePagesFromClip(&off);
        uint32_t colour = DeskColour(*m_doc);
        if (colour == kNoColour)
            colour = Option32(kOptPaper, 0xFFFFFF);
        off.FillRect(clip, fw::LogBrush::Solid(colour));
        off.SelectClipRgn(&region);
        m_doc->DrawPages(&off);
        off.SelectClipRgn(nullptr);
        // Gathered output has to reach the image before its pixels are copied.
        off.Flush();
        // The target is given in logical coordinates, the source in plain image pixels, hence the
        // origin added on the source side.
        dc->BitBlt(clip.left(), clip.top(), clip.width(), clip.height(), off.image(), clip.left() + origin.x(),
                   clip.top() + origin.y(), fw::SRCCOPY);
        off.RestoreDC(offSaved);
    } else {
        m_doc->DrawPages(dc);
    }
    // The selection highlight is drawn again over the fresh pixels.
    if (!printing && !InPrintPreview() && m_doc->m_caret && m_doc->m_caret->m_owner == m_engine.get())
        m_engine->RepaintSelection(dc);
    if (!printing && m_ime && m_doc->m_caret && m_doc->m_caret->m_mode == TCCaret::kText)
        m_ime->DrawCompositionUnderlines(dc);
    dc->RestoreDC(saved);
    m_doc->m_printing = savedPrinting;
}

void CZelView::ExcludePagesFromClip(fw::DC* dc)
{
    if (!dc || dc->IsPrinting() || !m_engine || !m_doc)
        return;
    const uint32_t colour = DeskColour(*m_doc);
    const bool background = (m_doc->m_flags & CZelDoc::kBackgroundPicture) || m_doc->m_backgroundColor != kNoColour;
    // With neither a background nor a desk colour, nothing is cut out and the fill runs under the
    // pages too.
    if (!background && colour == kNoColour)
        return;
    TCPageArray* pages = m_doc->GetPageArray();
    const int count = pages ? pages->GetSize() : 0;
    if (count < 1)
        return;
    DisplayOptionBits options;
    options.SetWord(m_engine->m_optionBits);
    // Takes in neighbours of the pages on screen: pages 4 to 5 widened by 1 become 3 to 6. With
    // option 12 set, option 13 gives the number to add at each end.
    const int widen = options.Get(12) ? options.Get(13) : 1;
    const int first = std::clamp(m_engine->m_firstPageOnScreen - widen, 1, count);
    const int last = std::clamp(m_engine->m_lastPageOnScreen + widen, 1, count);
    for (int n = first; n <= last; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        // While a single page is being repainted, only that one is cut out.
        if (!page || (DrawState().pageToRepaint && DrawState().pageToRepaint != page))
            continue;
        TRect r{0, 0, page->m_paper.m_width, page->m_paper.m_height};
        m_engine->PageToDeviceRect(page, &r);
        // QRect's corner points are inclusive, so one pixel is taken off for the test, while the
        // exclusion gets the edges themselves.
        if (dc->RectVisible(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))))
            dc->ExcludeClipRect(r.left, r.top, r.right, r.bottom);
    }
}

bool CZelView::OnEraseBkgnd(fw::DC* dc)
{
    if (!dc)
        return false;
    QRect clip;
    // Read before OnPrepareDC moves the origin, so it can be compared with the client rectangle
    // directly.
    dc->GetClipBox(&clip);
    const QRect client(QPoint(0, 0), GetClientSize());
    if (!m_engine || !m_doc) {
        dc->FillRect(clip, fw::LogBrush::Solid(0xFFFFFF));
        ++m_eraseCount;
        return true;
    }
    // Partial updates are covered by the off-screen paint.
    if (clip != client)
        return true;
    const uint32_t colour = DeskColour(*m_doc);
    const bool background = (m_doc->m_flags & CZelDoc::kBackgroundPicture) || m_doc->m_backgroundColor != kNoColour;
    const bool cut = background || colour != kNoColour;
    const int saved = dc->SaveDC();
    if (cut) {
        // The page rectangles are placed relative to the centring origin, so it has to be set
        // before they are cut out.
        OnPrepareDC(dc);
        ExcludePagesFromClip(dc);
    }
    const QPoint origin = dc->GetViewportOrg();
    // -1 takes the window's own colour.
    dc->FillRect(client.translated(-origin), fw::LogBrush::Solid(colour == kNoColour ? 0xFFFFFF : colour));
    dc->RestoreDC(saved);
    ++m_eraseCount;
    return true;
}

// Applying this twice restores the pixels, provided position, size, colour and the pixels beneath
// are unchanged in between. Callers therefore take the caret off before changing one of these.
void CZelView::XorCaret()
{
    if (m_caretSize.isEmpty() || m_surface.isNull())
        return;
    const uint32_t x = m_caretSolid ? 0xFFFFFF : m_caretColour;
    const QRgb mask = qRgb(fw::GetRValue(x), fw::GetGValue(x), fw::GetBValue(x));
    const QRect r = QRect(m_caretPos, m_caretSize).intersected(m_surface.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_surface.scanLine(y));
        // Both values carry a full alpha byte, which the XOR clears, so it is set again. Under a
        // solid caret white turns black, and white again on the second pass.
        for (int px = r.left(); px <= r.right(); ++px)
            row[px] = (row[px] ^ mask) | 0xFF000000u;
    }
    viewport()->update(r);
}

void CZelView::Compose()
{
    if (m_invalid.isEmpty() || m_surface.isNull())
        return;
    // Taken and cleared before drawing, so that damage reported during the drawing is kept for the
    // next round.
    const QRegion region = m_invalid;
    const bool erase = m_eraseWanted;
    m_invalid = QRegion();
    m_eraseWanted = false;
    const bool caret = m_caretShown;
    // A caret left on the bitmap would be partly painted over, and the next XOR would leave
    // traces.
    if (caret)
        XorCaret();
    {
        // The inner block ends this context, and with it the gathered output, before XorCaret
        // touches the pixels again.
        fw::PainterDC dc(&m_surface);
        dc.SetDeviceResolution(logicalDpiX(), logicalDpiY());
        const fw::Region clip(region);
        dc.SelectClipRgn(&clip);
        if (erase)
            OnEraseBkgnd(&dc);
        OnPrepareDC(&dc);
        OnDraw(&dc);
    }
    if (caret)
        XorCaret();
    viewport()->update(region);
}

// Brings the bitmap up to date at once instead of waiting for a paint event; the copy to the
// screen still comes with the next one.
void CZelView::UpdateWindowNow()
{
    Compose();
}

void CZelView::ScrollWindow(int dx, int dy)
{
    if (m_surface.isNull() || (dx == 0 && dy == 0))
        return;
    const QRect all = m_surface.rect();
    const QRect moved = all.translated(dx, dy).intersected(all);
    if (!moved.isEmpty()) {
        // Source and target overlap on the same bitmap, so the pixels go through a copy. For dy
        // -40 in a height of 600, rows 40 to 599 move to 0 to 559.
        const QImage copy = m_surface.copy(moved.translated(-dx, -dy));
        QPainter p(&m_surface);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(moved.topLeft(), copy);
    }
    // What was invalid moves with the pixels; what the move uncovered is invalid now.
    m_invalid.translate(dx, dy);
    m_invalid &= QRegion(all);
    // In the same example rows 560 to 599 are uncovered and have to be drawn.
    m_invalid += QRegion(all) - QRegion(moved);
    // The caret's pixels moved with the rest, so its position follows; otherwise the next XOR
    // would miss them.
    if (m_caretShown)
        m_caretPos += QPoint(dx, dy);
    viewport()->update();
}

void CZelView::paintEvent(QPaintEvent* event)
{
    // Outstanding damage is drawn first, so the copy below shows current pixels.
    Compose();
    QPainter p(viewport());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region())
        p.drawImage(r.topLeft(), m_surface, r);
}

// Painting, wheel and mouse events end here and are reported as handled; the others go on to the
// base class.
bool CZelView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        paintEvent(static_cast<QPaintEvent*>(event));
        return true;
    case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        DispatchMouse(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void CZelView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    // An unchanged size keeps the pixels. A new bitmap carries neither the old damage nor the
    // caret, so both are reset, and the whole window is invalidated.
    if (m_surface.size() != size) {
        QImage surface(size, QImage::Format_RGB32);
        surface.fill(Qt::white);
        m_surface = surface;
        m_invalid = QRegion();
        m_caretShown = false;
        InvalidateClientRect(nullptr, true);
    }
    OnSize();
}

void CZelView::scrollContentsBy(int, int)
{
    // The scroll bars mirror the operation object; only the view's own scroll paths move pixels.
}

// ---- update hints ------------------------------------------------------------------------------

void CZelView::OnUpdate(fw::Document::Listener*, intptr_t hint, const fw::UpdateHint& object)
{
    if (!m_doc || !m_engine || m_doc->m_clipLoading)
        return;
    // During loading only hints with bit 0 set get through. A hint that is a rectangle's address
    // is aligned and has that bit clear, so it is dropped.
    if (LayoutState().documentLoading && !(hint & 1))
        return;
    switch (object.kind) {
    case fw::HintKind::Frame: {
        const auto* frame = static_cast<const TCFrame*>(object.object);
        TRect r = frame->m_rect;
        m_engine->PageToDeviceRect(frame->GetPage(), &r);
        // The margin is added after the conversion, so it stays 3 pixels at every zoom.
        r = TRect{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
        InvalidateDocRect(&r, true);
        return;
    }
    case fw::HintKind::PageArray: {
        auto* pages = static_cast<TCPageArray*>(object.object);
        // A changed page count (0x10) places the pages too: pages background layout adds must show.
        if (hint & 0x11) {
            m_engine->PlacePages(pages, 1);
            m_engine->ComputeLayoutExtent();
        }
        // 0x10 places the pages above and then settles the scroll state here, as the extent may
        // have changed; 0x01 alone stops at the placing.
        if (hint & 0x10) {
            m_engine->ClampScrollOrigin();
            m_engine->FindPagesOnScreen();
            UpdateScrollBars(3);
        }
        InvalidateDocRect(nullptr, true);
        return;
    }
    case fw::HintKind::Page: {
        auto* page = static_cast<TCPage*>(object.object);
        // For a page the hint is the address of a rectangle relative to that page, or 0 for the
        // whole paper.
        TRect r = hint ? *reinterpret_cast<const TRect*>(hint) : TRect{0, 0, page->m_paper.m_width, page->m_paper.m_height};
        m_engine->PageToDeviceRect(page, &r);
        InvalidateDocRect(&r, true);
        return;
    }
    case fw::HintKind::EmbeddedItem:
        // No item is active in place here: the whole view shows it again.
        InvalidateDocRect(nullptr, true);
        return;
    case fw::HintKind::None:
        break;
    }
    if (hint)
        InvalidateDocRect(reinterpret_cast<const TRect*>(hint), true);
    else
        InvalidateDocRect(nullptr, true);
}

// ---- focus and size ----------------------------------------------------------------------------

void CZelView::OnSetFocus()
{
    if (!m_engine || !m_doc)
        return;
    if (TCCaret* caret = m_doc->m_caret) {
        // The document has one caret, and the view with the focus takes it over through its
        // engine.
        caret->SetOwner(m_engine.get(), true);
        if (caret->m_mode == TCCaret::kText)
            caret->ShowCaret();
    }
    if (m_ime)
        m_ime->OnFocusChanged(true);
}

void CZelView::OnKillFocus()
{
    if (!m_engine || !m_doc)
        return;
    if (m_ime)
        m_ime->OnFocusChanged(false);
    // Another view may have taken the caret already; hiding it then would switch it off there.
    if (TCCaret* caret = m_doc->m_caret; caret && caret->m_owner == m_engine.get() && caret->m_mode == TCCaret::kText)
        caret->HideCaret();
}

void CZelView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    OnSetFocus();
}

void CZelView::focusOutEvent(QFocusEvent* event)
{
    OnKillFocus();
    QAbstractScrollArea::focusOutEvent(event);
}

void CZelView::OnSize()
{
    // Resizing can come before OnInitialUpdate, when there is no engine, and a window without
    // height gives no zoom to fit.
    if (GetClientSize().height() == 0 || !m_engine)
        return;
    RefitZoom();
    if (m_doc && (m_doc->m_flags & CZelDoc::kWebLayout))
        m_engine->FitWebPageWidth(true);
}


// ---- the window caret --------------------------------------------------------------------------

void CZelView::CreateCaret(int width, int height, bool solid, uint32_t colour)
{
    // The old caret has to come off with its old size and colour, so this precedes the new values.
    // The new one stays hidden until ShowCaret.
    DestroyCaret();
    m_caretSize = QSize(width, height);
    m_caretSolid = solid;
    m_caretColour = colour;
}

void CZelView::SetCaretPos(QPoint client)
{
    const bool shown = m_caretShown;
    // Taken off at the old place before the position changes, then drawn at the new one.
    if (shown)
        XorCaret();
    m_caretPos = client;
    if (shown)
        XorCaret();
}

void CZelView::ShowCaret()
{
    // m_caretShown has to match what is on the bitmap, since each XOR flips the pixels; a second
    // call must therefore do nothing.
    if (!m_caretShown && !m_caretSize.isEmpty()) {
        XorCaret();
        m_caretShown = true;
    }
}

void CZelView::HideCaret()
{
    if (m_caretShown) {
        XorCaret();
        m_caretShown = false;
    }
}

void CZelView::DestroyCaret()
{
    // Hiding needs the size to find the pixels, so the size is cleared afterwards.
    HideCaret();
    m_caretSize = {};
}

void CZelView::PostCommand(int commandId)
{
    // Without a main frame the command is dropped.
    if (TCViewMainFrame* frame = ViewServices().mainFrame)
        frame->PostCommand(commandId);
}

// Only stores the value, without touching the scale or redrawing; RefreshZoomAndScroll brings the
// rest into line.
void CZelView::SetZoom(int zoomPercent)
{
    m_zoomX = m_zoomY = zoomPercent;
    if (m_engine)
        m_engine->m_zoom = int16_t(zoomPercent);
}

// Follows the same order as ApplyZoom but leaves the horizontal scroll to the clamp, even in fit
// mode 1.
void CZelView::RefreshZoomAndScroll()
{
    if (!m_engine)
        return;
    m_engine->ClampScrollOrigin();
    m_engine->FindPagesOnScreen();
    UpdateScrollBars(3);
    InvalidateDocRect(nullptr, true);
}
