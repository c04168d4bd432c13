// panehost: the docking template CZelTemp2, a dock bar of the main window that shows pane modules
// as tabs (tabs at the bottom), one tab per enabled module, each module drawing its own window in
// its tab. The template keeps where it was, how it was last docked, whether it was shown and which
// tab was active in the program's profile and restores them when it is created again.
//
// Pane modules are shared objects named *.dlv in the program's folder (never a folder from user
// settings), loaded by absolute path. Each exports the C function "GetApplication", which returns
// the module's tagDLVAPP (below). Their list (name, title, description, icon, capabilities, enabled
// flag, order) is cached per user in "Mireth.DCA" in the user cache folder, so creating the tabs
// loads no module; a module is loaded when its tab is first shown.
//
// Notifications between the program and the modules are calls by name with a code and a value:
// - "DockFromMain": a module's pane window holds a dynamic property of that name whose value (a
//   quintptr) is a DockFromMainFn; the host calls it for the program's notifications.
// - "DockFromDLV": the tab page a module's window lives in (the parent given to create) holds a
//   property of that name whose value is a DockFromDLVFn; a module calls it with that page to
//   reach the program, which answers through the handler set with SetDockFromDLVHandler.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QDockWidget>
#include <QString>

class QMainWindow;
class CDockTabWnd;

#define PANEHOST_API __attribute__((visibility("default")))

extern "C" {

struct tagDLVRECT {
    int left;
    int top;
    int right;
    int bottom;
};

// The object a module's "GetApplication" returns; owned by the module, released through its own
// release slot after each use.
struct tagDLVAPP {
    void* reserved;  // not used by the host
    QWidget* pane;   // the module's pane window, set by create; the host clears it
    // Creates the pane window as a child of parent with the rectangle and control id.
    void (*create)(tagDLVAPP* app, QWidget* mainWindow, QWidget* parent, const tagDLVRECT* rect, unsigned controlId);
    void (*release)(tagDLVAPP* app);
    unsigned (*bitmapId)();      // the 16 × 16 tab icon (white is transparent)
    unsigned (*descriptionId)(); // string: the description shown in the set-up dialog
    unsigned (*titleId)();       // string: the tab's caption
    int (*settings)(QWidget* dialog); // or null; nonzero when the settings changed
    void (*second)(QWidget* dialog);  // or null; a further function offered in the set-up dialog
    // The dlopen handle of the library holding the icon and strings (a satellite's exports
    // MirSatelliteString and MirSatelliteBitmap); null means the module itself.
    void* (*resourceInstance)();
};

using GetApplicationFn = tagDLVAPP* (*)();
using DockFromMainFn = intptr_t (*)(QWidget* pane, unsigned code, intptr_t data);
using DockFromDLVFn = intptr_t (*)(QWidget* tabPage, unsigned code, intptr_t data);

} // extern "C"

inline constexpr char kDLVEntryPoint[] = "GetApplication";
inline constexpr char kDockFromMain[] = "DockFromMain";
inline constexpr char kDockFromDLV[] = "DockFromDLV";

// The docking template.
class PANEHOST_API CZelTemp2 : public QDockWidget {
public:
    CZelTemp2();
    ~CZelTemp2() override;
    CZelTemp2(const CZelTemp2&) = delete;
    CZelTemp2& operator=(const CZelTemp2&) = delete;

    // Docks the template in the frame as the profile says; 0 when it cannot (no satellite).
    int Create(QMainWindow* frame, int unused = 0);
    int CreateTab(int unused = 0);
    // 1 shows, 0 hides, -1 toggles.
    void ShowTemplate(int show);
    void TemporaryHide(int hide);
    int IsVisible() const;
    // type -1 toggles docked and floating, 0 floats at the point, 1 to 4 docks at a side (left,
    // top, right, bottom). Returns 1.
    int ChangeTemplateParent(int type, const QPoint* point);
    void ChangeToDockable();
    void ChangeToFloatable(const QPoint* point);
    void ChangeTemplateSize(const QRect& rect);
    void ResizeTab(int cx, int cy);
    // 0 reads the profile value; 1 writes the member (location, dock type) or the visibility.
    int TemplateLocation(int write);
    int RecentDockType(int write);
    int SaveTemplateActive(int write);
    void SetFlatTabs(int flat, int redraw);
    int QueryClose();
    void OnSetupTemplate();
    // Commands: 1000 dock or float, 2000 rebuild the tabs, 32771 show or hide, 32772 set-up.
    bool OnCommand(int command);

    // Module operations.
    intptr_t NotifyToDLV(int send, unsigned code, intptr_t data);
    void UpdateDLVSetup(const QString& moduleFileName);
    int LoadDLVByName(const QString& moduleFileName);
    int GetDLVCount() const;
    int GetActiveDLV() const;
    QString GetDLVModuleName(int position) const;
    int IsDLVLoaded(int tab) const;
    int SetActiveDLV(int tab);

    // The program's answer to "DockFromDLV"; without one a module's call answers 0.
    void SetDockFromDLVHandler(std::function<intptr_t(unsigned, intptr_t)> handler);
    // A module's "DockFromDLV", passed on to the program.
    intptr_t DockFromDLV(unsigned code, intptr_t data);

    // The state the profile keeps (for the program and tests).
    int Location() const { return m_location; }
    int DockType() const { return m_recentDockType; }
    CDockTabWnd* TabWindow() const { return m_tabWnd; }
    QMainWindow* Frame() const { return m_frame; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RebuildTabs();
    void ActivateStoredTab();
    void FollowDockMoves();

    CDockTabWnd* m_tabWnd = nullptr;
    int m_recentDockType = 1;
    int m_location = 1;
    int m_tempHide = 0;
    QMainWindow* m_frame = nullptr;
    bool m_moving = false;
    std::function<intptr_t(unsigned, intptr_t)> m_dockFromDLV;
};
