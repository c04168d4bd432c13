/*
 * Fills the framework's widget factory with one creator function per class name and keeps the
 * result of each registration in a file-level flag. Unregistering goes by those flags, so a name
 * whose registration failed is left alone, and clears them afterwards.
 */
#include "datebook/windowclasses.h"

#include "datebook/calendar.h"
#include "datebook/dayctrl.h"
#include "datebook/dayselctrl.h"
#include "framework/ui/widgetfactory.h"

namespace datebook {

namespace {
bool g_calRegistered = false;
bool g_daySelRegistered = false;
} // namespace

static void RegisterCalCtrl()
{
    g_calRegistered = fw::ui::RegisterWidgetClass(QString::fromLatin1(kCalCtrlClass),
                                                  [](QWidget* parent) { return static_cast<QWidget*>(new CDayDlgCtrl(parent)); });
}

void RegisterWindowClasses()
{
    g_daySelRegistered = fw::ui::RegisterWidgetClass(QString::fromLatin1(kDaySelCtrlClass), [](QWidget* parent) {
        auto* w = new CDaySelCtrl(parent);
        w->SetBorder(true);
        return static_cast<QWidget*>(w);
    });
    RegisterCalCtrl();
}

void UnregisterWindowClasses()
{
    if (g_daySelRegistered)
        fw::ui::UnregisterWidgetClass(QString::fromLatin1(kDaySelCtrlClass));
    if (g_calRegistered)
        fw::ui::UnregisterWidgetClass(QString::fromLatin1(kCalCtrlClass));
    g_daySelRegistered = g_calRegistered = false;
}

} // namespace datebook

void CCalendar::InitCalendar(void*)
{
    // Unregistering first lets this be called repeatedly; on the first call both flags are still
    // false and nothing is removed.
    datebook::UnregisterWindowClasses();
    datebook::RegisterWindowClasses();
}

namespace datebook {

bool CalCtrlRegistered() { return g_calRegistered; }
bool DaySelCtrlRegistered() { return g_daySelRegistered; }

} // namespace datebook
