#include "framework/ui/widgetfactory.h"

#include <map>

namespace fw::ui {

namespace {

std::map<QString, WidgetCreator>& Registry()
{
    static std::map<QString, WidgetCreator> registry;
    return registry;
}

QString Key(const QString& name) { return name.toCaseFolded(); }

} // namespace

bool RegisterWidgetClass(const QString& name, WidgetCreator creator)
{
    if (name.isEmpty() || !creator)
        return false;
    return Registry().emplace(Key(name), std::move(creator)).second;
}

bool UnregisterWidgetClass(const QString& name) { return Registry().erase(Key(name)) > 0; }

bool IsWidgetClassRegistered(const QString& name) { return Registry().count(Key(name)) > 0; }

QWidget* CreateWidgetByName(const QString& name, QWidget* parent)
{
    const auto it = Registry().find(Key(name));
    return it == Registry().end() ? nullptr : it->second(parent);
}

} // namespace fw::ui
