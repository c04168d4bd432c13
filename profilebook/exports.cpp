// profilebook's load and unload: its satellite, without which it shows the missing-resources
// message once and stays inert.
#include <QApplication>

#include "framework/ui/widgetprompt.h"
#include "profilebook/module.h"

#define PROFILEBOOK_API extern "C" __attribute__((visibility("default")))

namespace {

int Anchor() { return 0; }

struct Loader {
    Loader()
    {
        const QString platform = QGuiApplication::platformName();
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) && platform != u"offscreen" && platform != u"minimal")
            fw::ui::InstallWidgetPrompts();
        profilebook::Module().Attach(reinterpret_cast<const void*>(&Anchor), "profilebook");
    }
    ~Loader() { profilebook::Module().Detach(); }
};
Loader g_loader;

} // namespace

PROFILEBOOK_API int KfxReady() { return profilebook::Module().Ready() ? 1 : 0; }
