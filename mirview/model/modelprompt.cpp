/*
 * Sends a record reader's message to the installed handler. Without one, a message that has no
 * arguments goes on to ModelShowMessage, and one with arguments is printed to stderr.
 */
#include "model/modelprompt.h"

#include <cstdio>

#include "framework/shownmessages.h"
#include "model/modelhooks.h"

namespace {
ModelMessageHook& Hook()
{
    static ModelMessageHook hook;
    return hook;
}
} // namespace

void ShowModelMessage(int stringId, std::initializer_list<int> args)
{
    if (Hook()) {
        // A message a test takes in place of the user still counts as shown.
        fw::NoteMessageShown();
        Hook()(stringId, std::vector<int>(args));
        return;
    }
    if (args.size() == 0) {
        ModelShowMessage(stringId);
        return;
    }
    std::fprintf(stderr, "mirview: message %d (", stringId);
    for (int a : args)
        std::fprintf(stderr, " %d", a);
    std::fprintf(stderr, " )\n");
}

ModelMessageHook SetModelMessageHook(ModelMessageHook hook)
{
    // The old handler is moved out before the new one replaces it, so a caller can put it back
    // later, as MessageLog does.
    ModelMessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}
