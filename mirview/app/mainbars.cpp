// The main frame's tool bars, menu bar, menu themes and looks.
#include "app/mainframe.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "app/appenv.h"
#include "app/displayinfo.h"
#include "app/mainstatusbar.h"
#include "app/recentfiles.h"
#include "framework/ui/accel.h"
#include "framework/ui/command.h"
#include "hotkeys/customhotkeys.h"
#include "framework/profile.h"
#include "framework/strings.h"
#include "widgetry/cooltoolbar.h"

namespace {

// A row without S describes a bar that is created hidden, whatever edge it names.
constexpr uint32_t T = CMainFrame::kBarTop, B = CMainFrame::kBarBottom, L = CMainFrame::kBarLeft,
                   S = CMainFrame::kBarShown;

using Desc = CMainFrame::ToolbarDescriptor;

// The last two numbers of a row become the placement style and the flags: {2419, 807, T, 2} is a
// bar for the top edge, created hidden, listed in the tool-bar menu (bit 2) and not docked at
// creation (bit 1 clear). The name stays empty until LoadUiStringTables fills it.
std::vector<Desc> MakeSet(std::initializer_list<std::array<uint32_t, 4>> rows)
{
    std::vector<Desc> set;
    for (const auto& r : rows)
        set.push_back(Desc{r[0], r[1], QString(), r[2], r[3]});
    return set;
}

QString ZelBar() { return QStringLiteral("ZelBar"); }
// Each theme's bars live in a group of their own under the program's profile.
QString ThemeGroup(int themeId) { return QStringLiteral("ZelBar\\Workspace%1").arg(themeId); }


// The adwaita theme's pictures stand for the commands of the bars.
const char* IconName(int command)
{
    // A command without a case gets the general picture name, so the result is not null for any
    // id.
    switch (command) {
    case 57601: return "document-open";
    case 57603: return "document-save";
    case 57604: return "document-save-as";
    case 57607: return "document-print";
    case 57609: return "document-print-preview";
    case 57635: return "edit-cut";
    case 57634: return "edit-copy";
    case 57637: return "edit-paste";
    case 57643: return "edit-undo";
    case 57644: return "edit-redo";
    case 57642: return "edit-select-all";
    case 57636: return "edit-find";
    case 4700: case 4701: case 4702: return "zoom-out";
    case 4703: return "zoom-original";
    case 4704: case 4705: case 4706: case 4707: return "zoom-in";
    case 4713: return "view-fullscreen";
    case 4801: return "dialog-information";
    case 4805: return "go-home";
    case 57650: case 57651: case 57652: return "view-grid";
    default: return "applications-system";
    }
}

QIcon CommandIcon(int command, QSize size) { return ThemePicture(IconName(command), size); }

// Palettes of the looks 1606 to 1610 on the one style.
QPalette LookPalette(int look)
{
    QColor window, button, highlight;
    // Look 1606 has no case of its own: it takes the default colours, as would a number outside
    // the range.
    switch (look) {
    case 1607: window = QColor(226, 231, 206); button = QColor(212, 220, 186); highlight = QColor(120, 142, 64); break;
    case 1608: window = QColor(232, 232, 238); button = QColor(216, 216, 226); highlight = QColor(112, 112, 140); break;
    case 1609: window = QColor(246, 230, 236); button = QColor(238, 212, 224); highlight = QColor(190, 84, 130); break;
    case 1610: window = QColor(236, 233, 216); button = QColor(236, 233, 216); highlight = QColor(49, 106, 197); break;
    default: window = QColor(222, 233, 248); button = QColor(200, 218, 242); highlight = QColor(51, 94, 168); break;
    }
    // This constructor derives the remaining colours from the two given, so it must come before
    // the single colours set below, which replace some of them.
    QPalette p(button, window);
    // Documents, edits and the active tab lie on white in every look. Only the enabled groups
    // change: disabled commands keep the grey text the palette derived for them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    // Of the disabled group just the base changes, so a disabled field lies on white as well while
    // its text keeps the derived grey.
    p.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    return p;
}

} // namespace

// The sets are built at the first call and shared as changeable data, so names filled in later are
// seen by every caller. Sets 0 to 2 belong to the menu themes 129 to 131, set 3 to the start-up. A
// row's position is also its slot in m_toolBars and its offset from kFirstBarId, and
// LoadUiStringTables chooses names by position: inserting a row means adapting the formulas there.
std::vector<CMainFrame::ToolbarDescriptor>& CMainFrame::ToolbarSet(int index)
{
    static std::array<std::vector<Desc>, 4> sets{
        MakeSet({{128, 779, T | S, 3}, {140, 786, T | S, 3}, {1, 785, B | S, 3}, {142, 806, B, 3}, {2446, 788, L, 3},
                 {2419, 807, T, 2}, {2447, 784, T, 2}, {2418, 808, T, 2}, {2448, 781, T, 2}, {2449, 783, T, 2},
                 {2450, 782, T, 2}, {2451, 787, T, 3}, {766, 846, T, 1}, {2420, 809, T, 1}, {141, 811, T, 0},
                 {763, 810, T, 0}, {2460, 2461, T, 1}}),
        MakeSet({{21522, 795, T | S, 3}, {21523, 797, T | S, 3}, {21524, 796, B | S, 3}, {21526, 800, B, 3},
                 {21525, 801, L, 3}, {21527, 798, T, 2}, {21528, 780, T, 2}, {2418, 808, T, 2}, {2448, 781, T, 2},
                 {2449, 783, T, 2}, {2450, 782, T, 2}, {21530, 799, T, 2}, {2451, 787, T, 3}, {2420, 809, T, 1},
                 {141, 811, T, 0}, {763, 810, T, 0}, {766, 846, T, 1}, {2460, 2461, T, 1}}),
        MakeSet({{2452, 792, T | S, 3}, {2453, 790, T | S, 3}, {2454, 789, T | S, 3}, {2455, 794, B, 3},
                 {2456, 791, L, 3}, {2446, 788, L, 3}, {2458, 793, T, 2}, {2451, 787, T, 3}, {2420, 809, T, 1},
                 {141, 811, T, 0}, {763, 810, T, 0}, {766, 846, T, 1}, {2460, 2461, T, 1}}),
        MakeSet({{128, 0, T | S, 3}, {763, 810, T, 0}}),
    };
    // Release builds usually compile this check out, so callers must keep the index within 0 to 3
    // themselves.
    Q_ASSERT_X(index >= 0 && index < 4, "CMainFrame::ToolbarSet", "four sets");
    return sets[size_t(index)];
}

// Must run before CreateToolbars, which copies the names into the window titles. Without a
// resource module the names stay as they are and the result is false.
bool CMainFrame::LoadUiStringTables()
{
    if (!fw::ResourceModule())
        return false;
    auto fill = [](int set, auto idOf) {
        std::vector<Desc>& descs = ToolbarSet(set);
        for (size_t i = 0; i < descs.size(); ++i)
            descs[i].name = fw::LoadResourceString(unsigned(idOf(int(i))));
    };
    // Names run on from 21711 by position, except positions 12 and 16, which have numbers of their
    // own. Position 12 uses up no number of the run, so later rows count one less: position 11
    // gives 21722, position 13 gives 21723.
    fill(0, [](int i) { return i == 12 ? 22101 : i == 16 ? 22194 : i < 13 ? 21711 + i : 21710 + i; });
    // Here the two exceptions stand at the end, so the run has no gap: positions 0 to 15 give
    // 21734 to 21749.
    fill(1, [](int i) { return i == 16 ? 22101 : i == 17 ? 22194 : 21734 + i; });
    fill(2, [](int i) { return i == 11 ? 22101 : i == 12 ? 22194 : 21750 + i; });
    // The start-up set: the standard bar and the full-screen bar, each under its own name.
    fill(3, [](int i) { return i == 0 ? 21711 : 21725; });
    return true;
}

// Changes which descriptors count, not the bars that exist. Old bars must be destroyed before and
// new ones created after, or slots and descriptors no longer belong together.
void CMainFrame::SelectToolbarSet(int index)
{
    m_setIndex = index;
    m_nToolBars = int(ToolbarSet(index).size());
}

// The bound is the size of the array, not of the current set, so a slot inside it may still be
// null.
CCoolTBarWGX* CMainFrame::ToolbarAt(int index) const
{
    return index >= 0 && index < kMaxToolBars ? m_toolBars[size_t(index)] : nullptr;
}

// Searches the current set alone. The result is null for an id the set lacks and also for a
// descriptor whose bar has not been created.
CCoolTBarWGX* CMainFrame::FindToolbar(uint32_t imageId) const
{
    const std::vector<Desc>& descs = ToolbarSet(m_setIndex);
    for (int i = 0; i < m_nToolBars && size_t(i) < descs.size(); ++i)
        if (descs[size_t(i)].imageId == imageId)
            return m_toolBars[size_t(i)];
    return nullptr;
}

// Expects empty slots, since it overwrites the pointers without deleting. The first bar that fails
// to load ends the loop with -1; the bars made before it stay in m_toolBars until DestroyToolbars.
int CMainFrame::CreateToolbars()
{
    CCoolTBarWGX::SetImageLoader(CommandIcon);
    const std::vector<Desc>& descs = ToolbarSet(m_setIndex);
    for (int i = 0; i < m_nToolBars; ++i) {
        const Desc& d = descs[size_t(i)];
        auto* bar = new CCoolTBarWGX(this);
        // The main window's saved state identifies bars by object name, so the name must be unique
        // within a set and the same in every run.
        bar->setObjectName(QStringLiteral("Toolbar%1").arg(d.imageId));
        // OnToolbarVisibilityCommand turns such an id back into the position by subtracting
        // kFirstBarId.
        bar->setProperty("controlId", kFirstBarId + i);
        bar->SetCommandSink([this](int command) { OnUserCommand(command); });
        if (!bar->LoadToolBar(d.imageId, LoadToolbarResource(d.imageId))) {
            delete bar;
            return -1;
        }
        m_toolBars[size_t(i)] = bar;
        bar->EnableAutoShow(true);
        bar->EnableManualShow((d.style & kBarShown) != 0);
        bar->ShowOnList((d.flags & 2) != 0);
        bar->setWindowTitle(d.name);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        // Bottom is tested before left, and a style with neither bit goes to the top.
        const Qt::ToolBarArea area = (d.style & kBarBottom) ? Qt::BottomToolBarArea
                                     : (d.style & kBarLeft) ? Qt::LeftToolBarArea
                                                            : Qt::TopToolBarArea;
        addToolBar(area, bar);
        if (!(d.flags & 1)) {
            // Not docked at creation: a window of its own at the frame's client origin, laid out
            // as along the top. The main window's layout skips a bar that is a window.
            bar->setOrientation(Qt::Horizontal);
            bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            bar->move(mapToGlobal(QPoint(0, 0)));
        }
        // Visibility comes after the window flags, because changing those hides the widget.
        bar->setVisible((d.style & kBarShown) != 0);
        if (m_bLargeIcons)
            bar->RestoreOriginalstate(true);
    }
    return 0;
}

// Walks all slots rather than m_nToolBars, so the result does not depend on which set is selected.
// Clearing the slot lets the other methods skip it.
void CMainFrame::DestroyToolbars()
{
    for (int i = 0; i < kMaxToolBars; ++i) {
        if (CCoolTBarWGX* bar = m_toolBars[size_t(i)]) {
            removeToolBar(bar);
            delete bar;
            m_toolBars[size_t(i)] = nullptr;
        }
    }
}

// A `show` of -1 toggles, 0 hides and other values show. With `byUser` the choice is also recorded
// on the bar, and HideContextToolbars then leaves a bar shown this way alone.
void CMainFrame::ShowToolbarById(uint32_t imageId, int show, bool byUser)
{
    CCoolTBarWGX* bar = FindToolbar(imageId);
    if (!bar)
        return;
    // isHidden() asks whether the bar itself was hidden, so a bar in a frame that is not on screen
    // yet still counts as shown.
    const bool on = show == -1 ? bar->isHidden() : show != 0;
    bar->setVisible(on);
    if (on)
        MoveBarToFrameMonitor(bar);
    if (byUser)
        bar->EnableManualShow(on);
}

namespace {

// The monitor of the table nearest to the rectangle (the most overlap, else the closest centre);
// -1 when the table is empty.
int NearestMonitor(const QRect& r)
{
    const std::vector<TCMonitor>& monitors = Displays().Monitors();
    int best = -1;
    // Starts below zero so that the first monitor is taken even when it does not overlap the
    // rectangle.
    qint64 bestArea = -1;
    qint64 bestDistance = 0;
    for (int i = 0; i < int(monitors.size()); ++i) {
        const QRect overlap = monitors[size_t(i)].m_rect.intersected(r);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        const QPoint d = monitors[size_t(i)].m_rect.center() - r.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // Distance decides between equal overlaps, above all when the rectangle lies off every
        // monitor and all areas are 0. Centre offsets of (300, 400) and (0, 600) give 250000 and
        // 360000, so the first monitor wins. Squares are enough for comparing, and 64 bits keep
        // them from overflowing. On a full tie the earlier monitor stays.
        if (area > bestArea || (area == bestArea && distance < bestDistance)) {
            best = i;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

void CMainFrame::MoveBarToFrameMonitor(QToolBar* bar)
{
    // A docked bar lies in the frame; only a floating one can be on another monitor.
    if (!bar || !bar->isFloating())
        return;
    const QRect barRect = bar->frameGeometry();
    const int barMonitor = NearestMonitor(barRect);
    const int frameMonitor = NearestMonitor(frameGeometry());
    // With an empty monitor table both numbers are -1, so the bar also stays where it is.
    if (barMonitor == frameMonitor)
        return;
    const std::vector<TCMonitor>& monitors = Displays().Monitors();
    QPoint to;
    if (frameMonitor < 0) {
        to = mapToGlobal(QPoint(0, 0));
    } else {
        const QRect frameArea = monitors[size_t(frameMonitor)].m_workArea;
        to = barMonitor < 0 ? frameArea.topLeft() + QPoint(100, 100)
                            : DisplayInfo::MoveIntoWorkArea(barRect, monitors[size_t(barMonitor)].m_workArea, frameArea)
                                  .topLeft();
    }
    bar->move(to);
}

// Hides just the bars that appear by context and were not put up by the user. The result is the
// size of the current set, not the number of bars hidden.
int CMainFrame::HideContextToolbars()
{
    for (int i = 0; i < m_nToolBars; ++i)
        if (CCoolTBarWGX* bar = m_toolBars[size_t(i)]; bar && bar->IsAutoShow() && !bar->IsManualShowed())
            bar->hide();
    return m_nToolBars;
}

bool CMainFrame::IsToolbarVisible(uint32_t imageId) const
{
    const CCoolTBarWGX* bar = FindToolbar(imageId);
    return bar && !bar->isHidden();
}

CCoolTBarWGX* CMainFrame::GetLastToolbar() const
{
    return m_nToolBars > 0 ? m_toolBars[size_t(m_nToolBars - 1)] : nullptr;
}

void CMainFrame::SetContextBarLists(const std::vector<unsigned>& current, const std::vector<unsigned>& previous)
{
    m_contextBarIds = current;
    m_prevContextBarIds = previous;
}

// The two directions work as a pair. Entering marks each visible bar and hides it; leaving shows
// the marked bars and clears the mark. Bars hidden beforehand therefore stay hidden, and entering
// twice changes nothing more, since no bar is visible the second time.
void CMainFrame::SetFullScreenBars(bool leaving)
{
    for (int i = 0; i < m_nToolBars; ++i) {
        CCoolTBarWGX* bar = m_toolBars[size_t(i)];
        if (!bar)
            continue;
        if (!leaving && !bar->isHidden()) {
            bar->EnableManualShow3(true);
            bar->hide();
        } else if (leaving && bar->IsManualShowed3()) {
            bar->show();
            bar->EnableManualShow3(false);
        }
    }
}

// Adds the heights bar by bar, without regard to rows: a status bar of 24 and two top bars of 30
// give 84, even side by side. Floating bars and bars at the left or right edge take no height from
// the frame and are left out.
int CMainFrame::GetDockedBarsHeight() const
{
    int height = m_pStatusBar && !m_pStatusBar->isHidden() ? m_pStatusBar->height() : 0;
    for (int i = 0; i < m_nToolBars; ++i) {
        const CCoolTBarWGX* bar = m_toolBars[size_t(i)];
        if (!bar || bar->isHidden() || bar->isFloating())
            continue;
        const Qt::ToolBarArea area = toolBarArea(const_cast<CCoolTBarWGX*>(bar));
        if (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea)
            height += bar->height();
    }
    return height;
}

QMenu* CMainFrame::BuildToolbarMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const std::vector<TCMenuItem> items = LoadMenuResource(2054);
    int next = kFirstBarId;
    for (int i = 0; i < m_nToolBars; ++i) {
        CCoolTBarWGX* bar = m_toolBars[size_t(i)];
        if (!bar || !bar->AllowShowOnList())
            continue;
        QAction* action = menu->addAction(bar->windowTitle());
        // These ids count the listed bars, while OnToolbarVisibilityCommand reads them as
        // positions in the set. The two agree because in every set the rows with flag bit 2 stand
        // before the rows without it; a new row must keep that order.
        action->setData(next++);
        action->setCheckable(true);
        action->setChecked(!bar->isHidden());
    }
    // The fixed commands from the menu resource follow below the bars.
    if (!items.empty())
        FillMenu(menu, items.front().children);
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });
    return menu;
}

void CMainFrame::OnToolbarVisibilityCommand(int id)
{
    const int index = id - kFirstBarId;
    CCoolTBarWGX* bar = ToolbarAt(index);
    // An id below kFirstBarId gives a negative index, for which ToolbarAt returns null.
    if (index >= m_nToolBars || !bar)
        return;
    // The user's choice: a bar shown from the menu stays when the context changes.
    const bool show = bar->isHidden();
    bar->EnableManualShow(show);
    bar->setVisible(show);
    if (show)
        MoveBarToFrameMonitor(bar);
}

// ---- menu themes --------------------------------------------------------------------------------

void CMainFrame::SelectMenuTheme(int themeId, bool redraw)
{
    // A call with the current theme returns before the redraw, so it cannot serve to refresh the
    // menu bar; SetThemeLabel calls RebuildMenuBar itself for that.
    if (themeId == -1 || themeId == m_nMenuTheme)
        return;
    m_nMenuTheme = themeId;
    // The profile counts themes from 0: 129 is stored as 0 and 131 as 2. BuildBars adds the 129
    // again.
    fw::WriteProfileInt(ZelBar(), QStringLiteral("Bar Theme"), themeId - 129);
    m_themeMenu = LoadMenuResource(unsigned(themeId));
    if (redraw)
        RebuildMenuBar();
}

namespace {

// The keys of the frame's table stand beside their commands (after a tab, as menus show keys).
void ShowMenuKeys(QMenu* menu, const fw::ui::AccelTable& table)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            ShowMenuKeys(sub, table);
            continue;
        }
        if (a->isSeparator() || a->data().toInt() <= 0)
            continue;
        const QString key = table.KeyTextOf(uint16_t(a->data().toInt()));
        // Whatever follows the first tab is dropped before the key is added, so a key from the
        // resource or an earlier call is replaced and not doubled. A command without a key ends up
        // with its plain text.
        const QString text = a->text().section(QLatin1Char('\t'), 0, 0);
        a->setText(key.isEmpty() ? text : text + QLatin1Char('\t') + key);
    }
}

} // namespace

void CMainFrame::RebuildMenuBar()
{
    // Before BuildBars has made the menu bar there is nothing to fill; the menu data stays in
    // m_themeMenu.
    if (!m_pMenuBar)
        return;
    m_pMenuBar->clear();
    // The old pop-ups go too (later: one of them may be the caller).
    for (QMenu* old : m_pMenuBar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    for (const TCMenuItem& item : m_themeMenu) {
        if (item.kind == TCMenuItem::Kind::Popup) {
            QMenu* menu = m_pMenuBar->addMenu(item.text);
            FillMenu(menu, item.children);
            if (m_keys)
                ShowMenuKeys(menu, m_keys->Table());
            // Every pop-up below it asks the commands' states before it shows.
            const auto hook = [this](QMenu* m) {
                connect(m, &QMenu::aboutToShow, this, [this, m] { UpdateMenuStates(m); });
            };
            hook(menu);
            // findChildren searches all levels, so pop-ups nested deeper get the hook too.
            for (QMenu* sub : menu->findChildren<QMenu*>())
                hook(sub);
        } else if (item.kind == TCMenuItem::Kind::Command) {
            // A command directly on the bar carries its id as data, which the handler connected in
            // BuildBars reads.
            m_pMenuBar->addAction(item.text)->setData(item.command);
        }
    }
}

void CMainFrame::UpdateMenuStates(QMenu* menu)
{
    // A pop-up with the tool-bar placeholder gets the tool-bar menu instead, rebuilt each time.
    bool barsMenu = menu->property("toolbarMenu").toBool();
    // The placeholder is recognised by the first bar id. The property set below remembers the
    // finding, because the rebuilt menu need not contain that id, for instance when no bar is
    // listed.
    for (QAction* a : menu->actions())
        barsMenu = barsMenu || (!a->menu() && a->data().toInt() == kFirstBarId);
    if (barsMenu) {
        menu->setProperty("toolbarMenu", true);
        menu->clear();
        // The previous bar menu is a child of this one and owns the actions borrowed from it, so
        // deleting it removes them as well.
        for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            delete old;
        // The new menu has to outlive this call, since its actions are displayed here; as a child
        // it stays until the next rebuild.
        QMenu* bars = BuildToolbarMenu(menu);
        for (QAction* b : bars->actions())
            menu->addAction(b);
        // The check marks were already set by BuildToolbarMenu, so the state pass below is
        // skipped.
        return;
    }
    // The recent files stand in their place in the menu, numbered, before it shows.
    if (RecentFileMenuList* list = RecentFiles())
        list->UpdateMenu(menu);
    // Runs after the recent files are in place, because it reads the menu's final list of actions.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->menu())
            continue;
        fw::ui::CmdUI ui(a->data().toInt());
        OnUpdateCommand(ui);
        a->setEnabled(ui.IsEnabled());
        // The check state is taken over just where the handler set one; otherwise plain commands
        // would turn into check items.
        if (ui.CheckWasSet()) {
            a->setCheckable(true);
            a->setChecked(ui.GetCheck() != 0);
        }
    }
}

// Asks the same command handler as the menus, so buttons and menu items agree. Hidden bars are
// skipped and keep their old states until a call after they are shown.
void CMainFrame::UpdateToolbarButtons()
{
    for (int i = 0; i < m_nToolBars; ++i) {
        CCoolTBarWGX* bar = ToolbarAt(i);
        if (!bar || bar->isHidden())
            continue;
        for (int command : bar->Commands()) {
            // A 0 in the command list stands for no command and has no action to update.
            QAction* a = command ? bar->ActionOf(command) : nullptr;
            // Combos and pickers keep their own state.
            if (!a || CCoolTBarWGX::IsControlID(command))
                continue;
            fw::ui::CmdUI ui(command);
            OnUpdateCommand(ui);
            a->setEnabled(ui.IsEnabled());
            if (ui.CheckWasSet()) {
                a->setCheckable(true);
                a->setChecked(ui.GetCheck() != 0);
            }
        }
    }
}

QString CMainFrame::MenuThemeLabel(int themeId)
{
    // The position is the theme id less 129. One label is not ASCII, hence the UTF-8 conversion
    // below.
    static const std::array<const char*, 3> kLabels{"Zelmirth 2005", "MS Word 2003", "한글 2004"};
    if (themeId < 129 || themeId > 131)
        return {};
    return QString::fromUtf8(kLabels[size_t(themeId - 129)]);
}

// A theme id of 0 means the current theme. The preset is applied before the menu bar is rebuilt,
// because the rebuild writes the key texts into the menus. An id without a label leaves the keys
// alone but still rebuilds.
void CMainFrame::SetThemeLabel(int themeId)
{
    if (themeId == 0)
        themeId = m_nMenuTheme;
    // Each menu theme brings the hot keys of the program it imitates.
    if (const QString label = MenuThemeLabel(themeId); !label.isEmpty())
        CustomHotKeys::Get().ApplyPreset(label);
    CustomHotKeys::Get().AttachMenu(m_pMenuBar);
    RebuildMenuBar();
}

void CMainFrame::SaveThemeWorkspace(int themeId)
{
    const QString group = ThemeGroup(themeId);
    // The theme id doubles as the version number of the state: restoreState ignores data saved
    // under another number, so one theme's layout is not applied to another.
    fw::WriteProfileBinary(group, QStringLiteral("Frame"), saveState(themeId));
    for (int i = 0; i < m_nToolBars; ++i)
        if (const CCoolTBarWGX* bar = m_toolBars[size_t(i)])
            fw::WriteProfileBinary(group, QStringLiteral("Bar%1").arg(bar->GetResourceId()), bar->Serialize());
}

// Removes the stored layouts only. Bars on screen keep their places, and the next
// SaveThemeWorkspace writes its group anew. The delete call needs the whole key path, whereas the
// read and write calls take the group alone.
void CMainFrame::DropSavedBarLayouts()
{
    for (int themeId = 129; themeId <= 131; ++themeId)
        fw::ProfileDeleteKey(fw::ProfileRoot::User,
                             QString::fromLatin1(fw::kAppProfileKey) + QLatin1Char('\\') + ThemeGroup(themeId));
}

// The bars must exist already, since restoreState places existing bars by their object names. When
// no frame state is stored, the result is false and the bars keep the layout they were created
// with.
bool CMainFrame::LoadThemeWorkspace(int themeId)
{
    const QString group = ThemeGroup(themeId);
    const QByteArray frame = fw::GetProfileBinary(group, QStringLiteral("Frame"));
    if (frame.isEmpty())
        return false;
    restoreState(frame, themeId);
    for (int i = 0; i < m_nToolBars; ++i)
        if (CCoolTBarWGX* bar = m_toolBars[size_t(i)])
            bar->Deserialize(fw::GetProfileBinary(group, QStringLiteral("Bar%1").arg(bar->GetResourceId())));
    return true;
}

void CMainFrame::OnThemeChange(int themeId)
{
    // The id is used below as a set index after subtracting 129, so other values must stop here.
    if (themeId < 129 || themeId > 131)
        return;
    // Everything stays in this process: the old theme's bars go to its profile group, the new
    // theme's come back from its own.
    SaveThemeWorkspace(m_nMenuTheme);
    // Comes after the save above, which needs the old value of m_nMenuTheme as its group.
    SelectMenuTheme(themeId, true);
    SetThemeLabel(themeId);
    DestroyToolbars();
    // Themes 129, 130 and 131 give sets 0, 1 and 2. The old bars are gone by now, so the new count
    // cannot be applied to them.
    SelectToolbarSet(themeId - 129);
    NotifyDockTemplate(22, 0);
    CreateToolbars();
    LoadThemeWorkspace(themeId);
}

// ---- looks and icons ----------------------------------------------------------------------------

void CMainFrame::ReloadLook()
{
    // The stored number counts from 0 and is limited after the shift: 4 gives 1610, 7 would give
    // 1613 and becomes 1610, -3 becomes 1606.
    m_nAppLook = std::clamp(fw::GetProfileInt(ZelBar(), QStringLiteral("AppLook"), 0) + 1606, 1606, 1610);
    if (m_bSystemTheme) {
        const QStringList keys = QStyleFactory::keys();
        const QString platform = keys.isEmpty() ? QStringLiteral("Fusion") : keys.front();
        // When the style cannot be made, the application keeps its present style and palette.
        if (QStyle* style = QStyleFactory::create(platform)) {
            QApplication::setStyle(style);
            QApplication::setPalette(style->standardPalette());
        }
    } else {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // The palette follows the style, so the colours of the look are the ones that remain.
        QApplication::setPalette(LookPalette(m_nAppLook));
    }
    update();
}

// Resizes the existing bars at once. The member serves bars created later, and the profile entry
// serves the next start.
void CMainFrame::SetLargeIcons(bool large)
{
    m_bLargeIcons = large;
    for (int i = 0; i < m_nToolBars; ++i)
        if (CCoolTBarWGX* bar = m_toolBars[size_t(i)])
            bar->RestoreOriginalstate(large);
    fw::WriteProfileInt(ZelBar(), QStringLiteral("LargeIcons"), large ? 1 : 0);
}

void CMainFrame::ApplyMenuBarOption()
{
    const TCAppEnv* env = GetAppEnv();
    // Without application settings the menu bar is shown.
    const bool shown = !env || env->GetOptionU8(633) != 0;
    if (shown == m_bMenuBarShown)
        return;
    m_bMenuBarShown = shown;
    if (m_pMenuBar)
        m_pMenuBar->setVisible(shown);
}

// The order counts: the menu bar must exist before SelectMenuTheme, whose redraw does nothing
// without it, and the set and the icon size must be known before CreateToolbars uses them.
void CMainFrame::BuildBars()
{
    // Theme, bar set, icon size and look from the profile, each clamped and the theme written back.
    const int theme = std::clamp(fw::GetProfileInt(ZelBar(), QStringLiteral("Bar Theme"), 0) + 129, 129, 131);
    m_pMenuBar = new QMenuBar(this);
    m_pMenuBar->setObjectName(QStringLiteral("MenuBar59398"));
    setMenuBar(m_pMenuBar);
    // The menu bar sends this signal for actions in its pop-ups too, so one connection serves the
    // whole tree. It outlasts RebuildMenuBar, which empties the bar but keeps the object. Actions
    // without a command id read as 0 and are dropped.
    connect(m_pMenuBar, &QMenuBar::triggered, this, [this](QAction* a) {
        if (const int id = a->data().toInt(); id != 0)
            OnCommand(id);
    });
    SelectMenuTheme(theme, true);
    // The start-up set is used whatever the theme; a theme's own set comes in with OnThemeChange.
    SelectToolbarSet(3);
    m_bLargeIcons = fw::GetProfileInt(ZelBar(), QStringLiteral("LargeIcons"), 0) != 0;
    m_bSystemTheme = fw::GetProfileInt(ZelBar(), QStringLiteral("System Theme"), 0) != 0;
    ReloadLook();
    CreateToolbars();
}
