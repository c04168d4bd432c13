// Window classes by name: a library registers a named creator (as a dialog template's custom
// control class names it) and whoever lays out a dialog creates the widget by that name. One
// registry per process: it lives in its own shared library, so the libraries that keep private
// copies of the framework still meet the program in it. User-interface thread.
#pragma once

#include <QString>

#include <functional>

#define MIR_WIDGETFACTORY_API __attribute__((visibility("default")))

class QWidget;

namespace fw::ui {

using WidgetCreator = std::function<QWidget*(QWidget* parent)>;

// False (and nothing changes) when the name is empty or already registered.
MIR_WIDGETFACTORY_API bool RegisterWidgetClass(const QString& name, WidgetCreator creator);
MIR_WIDGETFACTORY_API bool UnregisterWidgetClass(const QString& name);
MIR_WIDGETFACTORY_API bool IsWidgetClassRegistered(const QString& name);
// A new widget of the class under parent; null for an unknown name. Names compare without case,
// as window class names do.
MIR_WIDGETFACTORY_API QWidget* CreateWidgetByName(const QString& name, QWidget* parent);

} // namespace fw::ui
