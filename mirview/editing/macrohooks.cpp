/*
 * Holds the one set of macro hooks that the whole program shares.
 */
#include "editing/macrohooks.h"

TCMacroHooks& MacroHooks()
{
    // Built on the first call, so code that runs during static initialisation can already install
    // hooks.
    static TCMacroHooks hooks;
    return hooks;
}
