// The template's tab window: one CDockPaneTab per module of the list, a tab page for each enabled
// one (tabs numbered over the enabled modules only), the active tab, and the relays of
// "DockFromMain" (program → modules) and "DockFromDLV" (modules → program).
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QTabWidget>

#include "panehost.h"
#include "panehost/dlvlist.h"

class CDockTabWnd;

// The page a module's window lives in; the module's window follows its size.
class CDockPanePage : public QWidget {
public:
    CDockPanePage(CDockTabWnd* tabs, QWidget* parent);
    QPointer<QWidget> moduleWindow;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// One module of the list: its record's texts and icon, and the module once loaded.
class CDockPaneTab {
public:
    CDockPaneTab(const panehost::tagDLVINFO& record, CDockTabWnd* tabs);
    ~CDockPaneTab();
    CDockPaneTab(const CDockPaneTab&) = delete;
    CDockPaneTab& operator=(const CDockPaneTab&) = delete;

    // Loads the module on first use and shows or hides its window in the page.
    void ShowModule(bool show, int position);
    bool Loaded() const { return m_app != nullptr; }
    QWidget* ModuleWindow() const { return m_page ? m_page->moduleWindow.data() : nullptr; }

    bool enabled = false;
    QIcon icon;
    QString title;
    QString fileName;
    QPointer<CDockPanePage> m_page;

private:
    void Unload();

    tagDLVAPP* m_app = nullptr;
    panehost::ModuleLibrary m_library;
    bool m_shown = false;
    CDockTabWnd* m_tabs;
};

class CDockTabWnd : public QTabWidget {
public:
    explicit CDockTabWnd(CZelTemp2* bar);
    ~CDockTabWnd() override;

    // Builds the tabs from the module list (the cache, else a scan).
    void BuildTabs();
    // Hides the active module, unloads every module and removes every tab.
    void ClearTabs();

    int TabCount() const;
    // The pane-list entry of a tab number; null for -1 or a number out of range.
    CDockPaneTab* EntryOfTab(int tab) const;
    const std::vector<std::unique_ptr<CDockPaneTab>>& Panes() const { return m_panes; }
    int PositionOf(const CDockPaneTab* pane) const;

    // Shows tab n's module and hides the previous one (n -1 hides the active module).
    void SetActive(int tab);
    int Active() const { return m_active; }
    void SetActiveNumber(int tab) { m_active = tab; }

    intptr_t RelayFromMain(unsigned code, intptr_t data);
    intptr_t RelayFromModule(unsigned code, intptr_t data);
    CZelTemp2* Bar() const { return m_bar; }

private:
    CZelTemp2* m_bar;
    std::vector<std::unique_ptr<CDockPaneTab>> m_panes;
    int m_active = -1;
    bool m_switching = false;
};
