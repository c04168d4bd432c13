#include "app/displayinfo.h"

#include <QGuiApplication>
#include <QScreen>

DisplayInfo& Displays()
{
    static DisplayInfo info;
    return info;
}

void DisplayInfo::Refresh()
{
    m_devices.clear();
    m_monitors.clear();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        m_devices.push_back({s->name(), s->manufacturer(), s->model(), s->depth(), s->refreshRate()});
        m_monitors.push_back({s, s->geometry(), s->availableGeometry(), s == primary, s->name()});
    }
}

int DisplayInfo::GetPrimaryIndex() const
{
    for (size_t i = 0; i < m_monitors.size(); ++i)
        if (m_monitors[i].m_primary)
            return int(i);
    return -1;
}

const TCMonitor* DisplayInfo::MonitorAt(int& index) const
{
    if (m_monitors.empty())
        return nullptr;
    if (index >= int(m_monitors.size()))
        index = GetPrimaryIndex();
    if (index < 0 || index >= int(m_monitors.size()))
        return nullptr;
    return &m_monitors[size_t(index)];
}

bool DisplayInfo::GetWorkArea(int& index, QRect& rect) const
{
    const TCMonitor* m = MonitorAt(index);
    if (m)
        rect = m->m_workArea;
    return m != nullptr;
}

bool DisplayInfo::GetMonitorRect(int& index, QRect& rect) const
{
    const TCMonitor* m = MonitorAt(index);
    if (m)
        rect = m->m_rect;
    return m != nullptr;
}

bool DisplayInfo::GetWorkAreaOf(const QScreen* screen, QRect& rect) const
{
    for (const TCMonitor& m : m_monitors)
        if (m.m_screen == screen) {
            rect = m.m_workArea;
            return true;
        }
    return false;
}

QRect DisplayInfo::MoveIntoWorkArea(const QRect& window, const QRect& oldArea, const QRect& newArea)
{
    // Edges as right/bottom exclusive coordinates, the way window rectangles are measured.
    int left = window.left() + newArea.left() - oldArea.left();
    int top = window.top() + newArea.top() - oldArea.top();
    int right = left + window.width();
    int bottom = top + window.height();
    const int areaRight = newArea.left() + newArea.width(), areaBottom = newArea.top() + newArea.height();
    if (left < newArea.left())
        left = newArea.left();
    if (top < newArea.top())
        top = newArea.top();
    if (right > areaRight) {
        left -= right - areaRight;
        right = areaRight;
    }
    if (bottom > areaBottom) {
        top -= bottom - areaBottom;
        bottom = areaBottom;
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
