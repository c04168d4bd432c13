#include "app/services.h"

#include <mutex>

#include "drawing/drawfactory.h"
#include "layout/breakrules.h"
#include "model/framerecinfo.h"
#include "model/typeset.h"
#include "present/presentpage.h"

void InstallDocumentServices()
{
    // Registration chains onto what was there, so it must run exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDrawingFactories();
        RegisterFrameRecInfoFactory();
        RegisterPresentationFactories();
        RegisterTypesetFactories();
        InstallBreakRuleHooks();
    });
}
