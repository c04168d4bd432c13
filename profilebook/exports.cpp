// profilebook's load and unload: its satellite, without which it shows the missing-resources
// message once and stays inert.
#include "profilebook/module.h"

#define PROFILEBOOK_API extern "C" __attribute__((visibility("default")))

namespace {

int Anchor() { return 0; }

struct Loader {
    Loader()
    {
        datebook::InstallLibraryPrompts();
        profilebook::Module().Attach(reinterpret_cast<const void*>(&Anchor), "profilebook");
    }
    ~Loader() { profilebook::Module().Detach(); }
};
Loader g_loader;

} // namespace

PROFILEBOOK_API int KfxReady() { return profilebook::Module().Ready() ? 1 : 0; }
