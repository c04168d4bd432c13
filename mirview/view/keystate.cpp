#include "view/keystate.h"

#include <dlfcn.h>

#include <QGuiApplication>

namespace {

// XkbGetIndicatorState(display, XkbUseCoreKbd, &state), looked up in the X library the platform
// plugin already loaded, so the program needs no X headers of its own.
using GetIndicatorState = int (*)(void* display, unsigned device, unsigned* state);
constexpr unsigned kUseCoreKeyboard = 0x0100;
constexpr int kSuccess = 0;

GetIndicatorState Lookup()
{
    static TCLateSymbol<GetIndicatorState> function([]() -> void* {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? dlsym(library, "XkbGetIndicatorState") : nullptr;
    });
    return function.Get();
}

} // namespace

bool KeyLockOn(KeyLock lock)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    void* display = x11 ? x11->display() : nullptr;
    const GetIndicatorState get = display ? Lookup() : nullptr;
    unsigned state = 0;
    if (!get || get(display, kUseCoreKeyboard, &state) != kSuccess)
        return false;
    // The core keyboard's first indicator is Caps Lock, the second Num Lock.
    return (state & (lock == KeyLock::Caps ? 0x1u : 0x2u)) != 0;
}
