// Test helpers for the program's windows on a virtual X server: a window's title, and the open
// dialog of every interactive start answered with Cancel through its close box.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include "framework/profile.h"

namespace xtest {

// A started program that is killed (and waited for) when the test leaves, whatever happened.
struct Program {
    QProcess process;
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// The environment of the program started on a virtual display: the X platform, core pointer
// events (so that a click sent to the window counts as the user's) and its own runtime folder.
inline QProcessEnvironment ProgramEnvironment(const QString& display, const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_NO_XI2", "1");
    env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

// The main frame's next placement: at the origin, this size, not maximised (there is no window
// manager to maximise it).
inline void PlaceFrameAtOrigin(int width, int height)
{
    fw::WriteProfileInt("WinSize", "WinStyle", 1);
    fw::WriteProfileInt("WinSize", "WinSx", 0);
    fw::WriteProfileInt("WinSize", "WinSy", 0);
    fw::WriteProfileInt("WinSize", "WinWidth", width);
    fw::WriteProfileInt("WinSize", "WinHeight", height);
}

// The title of a window (WM_NAME), empty when it has none.
inline QByteArray WindowName(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (!r)
        return {};
    const QByteArray name(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return name;
}

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// Whether the window is shown.
inline bool Viewable(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
}

// The titles of the shown top-level windows.
inline QList<QByteArray> ShownWindowTitles(const QString& display)
{
    QList<QByteArray> titles;
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int k = 0; k < xcb_query_tree_children_length(tree); ++k)
                if (Viewable(c, children[k]))
                    titles << WindowName(c, children[k]);
            std::free(tree);
        }
    }
    xcb_disconnect(c);
    return titles;
}

// Waits until the server has acted on every request sent so far. Close requests sent on a
// connection closed straight after its flush were often never delivered: a window took one in
// dozens, and on a loaded machine none for half a minute.
inline void Sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Asks a window to close as its close box does (the window manager's delete request).
inline void SendCloseRequest(xcb_connection_t* c, xcb_window_t w)
{
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = w;
    close.type = Atom(c, "WM_PROTOCOLS");
    close.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
}

// Closes the shown top-level windows with this title through their close boxes; false when there
// is none.
inline bool CloseWindowTitled(const QString& display, const QByteArray& title)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    bool sent = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int k = 0; k < xcb_query_tree_children_length(tree); ++k) {
                if (!Viewable(c, children[k]) || WindowName(c, children[k]) != title)
                    continue;
                SendCloseRequest(c, children[k]);
                sent = true;
            }
            Sync(c);
            std::free(tree);
        }
    }
    xcb_disconnect(c);
    return sent;
}

// Whether the window is the program's open dialog, shown: titled "Open" (the caption of string
// 9420, in English or Korean).
inline bool IsShownOpenDialog(xcb_connection_t* c, xcb_window_t w)
{
    const QByteArray name = WindowName(c, w);
    return (name == "Open" || name == QByteArray("\xEC\x97\xB4\xEA\xB8\xB0")) && Viewable(c, w);
}

// Waits until the program's open dialog is shown; false when it did not come within the time.
inline bool WaitForOpenDialog(const QString& display, int ms = 30000)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool shown = false;
    for (int waited = 0; waited < ms && !shown; waited += 100) {
        QThread::msleep(100);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int k = 0; k < xcb_query_tree_children_length(tree) && !shown; ++k)
            shown = IsShownOpenDialog(c, children[k]);
        std::free(tree);
    }
    xcb_disconnect(c);
    return shown;
}

// Answers the program's open dialog with Cancel, as a user would by closing the window titled
// "Open" (the caption of string 9420, in English or Korean). Asks again until the dialog is gone;
// false when it never came or never went.
inline bool CancelOpenDialog(const QString& display)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool sent = false, gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        QThread::msleep(100);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        bool shown = false;
        for (int k = 0; k < xcb_query_tree_children_length(tree); ++k) {
            if (!IsShownOpenDialog(c, children[k]))
                continue;
            shown = true;
            if (i % 5 != 0 && sent)
                continue;
            // The window's close box: the dialog ends as cancelled.
            SendCloseRequest(c, children[k]);
            xcb_flush(c);
            sent = true;
        }
        gone = sent && !shown;
        std::free(tree);
    }
    xcb_disconnect(c);
    return gone;
}

// Clicks the left button at a point of the window (its own coordinates).
inline void Click(const QString& display, xcb_window_t window, int x, int y)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    for (int kind : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t e{};
        e.response_type = uint8_t(kind);
        e.detail = 1;
        e.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        e.event = window;
        e.child = XCB_NONE;
        e.root_x = e.event_x = int16_t(x);
        e.root_y = e.event_y = int16_t(y);
        e.state = kind == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        e.same_screen = 1;
        e.time = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&e));
        Sync(c);
        QThread::msleep(100);
    }
    xcb_disconnect(c);
}

// The first shown top-level window that covers the given size.
inline xcb_window_t TopLevelOfSize(const QString& display, int width, int height)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    xcb_window_t found = XCB_NONE;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int k = 0; k < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++k) {
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[k]), nullptr);
                if (g && g->width == width && g->height == height && Viewable(c, children[k]))
                    found = children[k];
                std::free(g);
            }
            std::free(tree);
        }
    }
    xcb_disconnect(c);
    return found;
}

} // namespace xtest
