/*
 * Runs the pane modules behind a tab window: it turns the module list into panes, loads a module
 * when its tab is first shown, and passes notifications both ways. SetActive drives loading,
 * showing and hiding through ShowModule. Calls between program and modules travel as function
 * pointers stored in widget properties, one on the page for the module to call and one on the
 * module's window for the program. Tab numbers count enabled panes, while list positions count
 * disabled ones too, so the two must not be mixed.
 */
#include "panehost/docktab.h"

#include <QBitmap>
#include <QMainWindow>
#include <QPixmap>
#include <QResizeEvent>

#include "framework/gdi/dib.h"
#include "framework/strings.h"
#include "panehost/hostmodule.h"

namespace {

// Notification codes every module is told of; for the others the first answer counts.
bool TellsEveryModule(unsigned code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
    case 10:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

extern "C" intptr_t DockFromDLVCall(QWidget* tabPage, unsigned code, intptr_t data)
{
    auto* page = dynamic_cast<CDockPanePage*>(tabPage);
    // QTabWidget keeps its pages inside an inner stacked widget, so the tab window is the page's
    // grandparent. A page that is not in a tab window yet gets the answer 0.
    auto* tabs = page ? dynamic_cast<CDockTabWnd*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr) : nullptr;
    return tabs ? tabs->RelayFromModule(code, data) : 0;
}

QIcon TabIcon(const std::vector<uint8_t>& dib)
{
    // The default bitmap stands in both for a missing icon and for one that does not decode. White
    // pixels become transparent through the mask.
    QImage image = dib.empty() ? QImage() : fw::DibToImage(dib);
    if (image.isNull()) {
        const QByteArrayView bmp = fw::SatelliteBitmap(panehost::Satellite(), panehost::kDefaultTabBitmap);
        image = fw::BmpFileToImage({reinterpret_cast<const uint8_t*>(bmp.data()), size_t(bmp.size())});
    }
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    return QIcon(pixmap);
}

} // namespace

CDockPanePage::CDockPanePage(CDockTabWnd* tabs, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabChild"));
    setProperty(kDockFromDLV, QVariant::fromValue(quintptr(&DockFromDLVCall)));
    Q_UNUSED(tabs);
}

void CDockPanePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (moduleWindow)
        moduleWindow->resize(event->size());
}

CDockPaneTab::CDockPaneTab(const panehost::tagDLVINFO& record, CDockTabWnd* tabs)
    : enabled(record.enabled != 0), icon(TabIcon(record.icon)), title(record.title), fileName(record.fileName), m_tabs(tabs)
{
}

CDockPaneTab::~CDockPaneTab()
{
    // Unloading comes first because the module's window lives in the page. The page pointer is a
    // QPointer, so a page that Qt has already deleted reads as null here.
    Unload();
    delete m_page.data();
}

void CDockPaneTab::Unload()
{
    // The module's window goes before its code does.
    if (m_page && m_page->moduleWindow)
        delete m_page->moduleWindow.data();
    if (m_app) {
        m_app->pane = nullptr;
        // This calls into the module, so it has to come before the library is reset.
        if (m_app->release)
            m_app->release(m_app);
    }
    m_app = nullptr;
    m_library.Reset();
    m_shown = false;
}

void CDockPaneTab::ShowModule(bool show, int position)
{
    if (!m_page)
        return;
    if (!m_app) {
        m_library = panehost::LoadDLVModule(fileName);
        m_app = panehost::GetApplication(m_library);
        if (!m_app) {
            m_library.Reset();
            return;
        }
        // The module hands back its window through this field. Clearing it first means that a
        // create which sets nothing is seen as having made no window.
        m_app->pane = nullptr;
    }
    if (show == m_shown)
        return;
    // Set before the window is created, so after a failed create further show calls return early.
    // A hide resets it, and the next show tries create again.
    m_shown = show;
    if (!m_page->moduleWindow) {
        if (!show)
            return;
        // The right and bottom edges are inclusive: a page 300 wide gives 0 to 299. The id passed
        // to create is 100 plus the list position, not the tab number.
        const tagDLVRECT rect{0, 0, m_page->width() - 1, m_page->height() - 1};
        try {
            if (m_app->create)
                m_app->create(m_app, m_tabs->Bar() ? static_cast<QWidget*>(m_tabs->Bar()->Frame()) : nullptr, m_page, &rect,
                              unsigned(100 + position));
        } catch (...) {
            m_app->pane = nullptr;
        }
        m_page->moduleWindow = m_app->pane;
        if (!m_page->moduleWindow)
            return;
    }
    m_page->moduleWindow->setVisible(show);
}

CDockTabWnd::CDockTabWnd(CZelTemp2* bar) : m_bar(bar)
{
    setTabPosition(QTabWidget::South);
    setTabsClosable(false);
    setIconSize(QSize(16, 16));
    connect(this, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!m_switching)
            SetActive(tab);
    });
}

CDockTabWnd::~CDockTabWnd() { ClearTabs(); }

void CDockTabWnd::BuildTabs()
{
    const panehost::DLVList list = panehost::OpenDLVList();
    // QTabWidget makes the first added page current and signals it; the flag keeps that signal
    // from loading a module while the list is still being built.
    m_switching = true;
    for (const panehost::tagDLVINFO& record : list) {
        auto pane = std::make_unique<CDockPaneTab>(record, this);
        if (pane->enabled) {
            auto* page = new CDockPanePage(this, nullptr);
            pane->m_page = page;
            addTab(page, pane->icon, pane->title);
        }
        m_panes.push_back(std::move(pane));
    }
    m_switching = false;
}

void CDockTabWnd::ClearTabs()
{
    // Hides the active module but leaves m_active at its number, so SetActive with that same
    // number does nothing until SetActiveNumber changes it.
    SetActive(-1);
    m_switching = true;
    // clear() removes the pages without deleting them; the pane destructors do that in the next
    // step.
    clear();
    m_panes.clear();
    m_switching = false;
}

int CDockTabWnd::TabCount() const
{
    return int(std::count_if(m_panes.begin(), m_panes.end(), [](const auto& p) { return p->enabled; }));
}

CDockPaneTab* CDockTabWnd::EntryOfTab(int tab) const
{
    if (tab < 0)
        return nullptr;
    // Counts down over enabled panes: with alpha on, beta off and gamma on, tab 1 skips beta and
    // gives gamma, whose list position is 2.
    for (const auto& p : m_panes)
        if (p->enabled && tab-- == 0)
            return p.get();
    return nullptr;
}

int CDockTabWnd::PositionOf(const CDockPaneTab* pane) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].get() == pane)
            return int(i);
    return -1;
}

void CDockTabWnd::SetActive(int tab)
{
    if (tab >= TabCount() || tab == m_active)
        return;
    if (CDockPaneTab* next = EntryOfTab(tab))
        next->ShowModule(true, PositionOf(next));
    if (CDockPaneTab* previous = EntryOfTab(m_active))
        previous->ShowModule(false, PositionOf(previous));
    // -1 is a passing request to hide, so it neither replaces the remembered tab nor reaches the
    // profile.
    if (tab != -1) {
        m_active = tab;
        panehost::WriteProfileInt(panehost::kIdsActiveTabKey, tab);
    }
    m_switching = true;
    if (m_active >= 0 && m_active < count())
        setCurrentIndex(m_active);
    m_switching = false;
}

intptr_t CDockTabWnd::RelayFromMain(unsigned code, intptr_t data)
{
    const bool everyone = TellsEveryModule(code);
    // Modules are asked in list order, hidden ones included, as long as they are loaded and have a
    // window. With a code outside the broadcast set, the first non-zero answer ends the loop;
    // broadcast answers are dropped and the result is 0.
    for (const auto& p : m_panes) {
        QWidget* window = p->Loaded() ? p->ModuleWindow() : nullptr;
        if (!window)
            continue;
        const auto call = reinterpret_cast<DockFromMainFn>(window->property(kDockFromMain).value<quintptr>());
        if (!call)
            continue;
        const intptr_t answer = call(window, code, data);
        if (!everyone && answer != 0)
            return answer;
    }
    return 0;
}

intptr_t CDockTabWnd::RelayFromModule(unsigned code, intptr_t data) { return m_bar ? m_bar->DockFromDLV(code, data) : 0; }
