// DisplayInfo: the program's list of display devices (each screen's name, maker, model, depth and
// refresh rate) and monitors (whole rectangle, work area, primary flag), in the system's order, so
// that windows are placed on the right monitor. One instance (Displays()); the main frame refreshes
// it when screens come or go. User-interface thread only.
#pragma once

#include <vector>

#include <QRect>
#include <QString>

class QScreen;

struct TCDisplayDevice {
    QString m_name;
    QString m_manufacturer;
    QString m_model;
    int m_depth = 0;
    double m_refreshRate = 0;
};

struct TCMonitor {
    QScreen* m_screen = nullptr;
    QRect m_rect;
    QRect m_workArea;
    bool m_primary = false;
    QString m_deviceName;
};

class DisplayInfo {
public:
    // Rebuilds both lists from the screens the system reports now.
    void Refresh();
    // Tests: a fixed set of monitors.
    void SetMonitors(std::vector<TCMonitor> monitors) { m_monitors = std::move(monitors); }

    const std::vector<TCDisplayDevice>& Devices() const { return m_devices; }
    const std::vector<TCMonitor>& Monitors() const { return m_monitors; }

    // The first primary monitor's index, or -1.
    int GetPrimaryIndex() const;
    // The work area (whole rectangle) of the monitor at `index`; an index at or beyond the count is
    // replaced, in the caller's variable, by the primary monitor's. False when no monitor is there.
    bool GetWorkArea(int& index, QRect& rect) const;
    bool GetMonitorRect(int& index, QRect& rect) const;
    bool GetWorkAreaOf(const QScreen* screen, QRect& rect) const;

    // The window rectangle moved from one work area to another: same offset, kept inside the new
    // area, its right (bottom) edge kept when it is wider (taller) than the area.
    static QRect MoveIntoWorkArea(const QRect& window, const QRect& oldArea, const QRect& newArea);

private:
    const TCMonitor* MonitorAt(int& index) const;

    std::vector<TCDisplayDevice> m_devices;
    std::vector<TCMonitor> m_monitors;
};

DisplayInfo& Displays();
