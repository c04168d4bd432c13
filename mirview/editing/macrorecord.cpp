/*
 * Forwards recording calls to the installed macro hooks, and drops them when no recording runs.
 * Every function asks MacroRecording first, so callers need no test of their own unless collecting
 * the values is costly. The per-operation functions are generated from the list in the header.
 */
#include "editing/macrorecord.h"

#include "editing/editservices.h"
#include "editing/macrohooks.h"

bool MacroRecording()
{
    const TCEditingServices& s = EditingServices();
    // An empty std::function throws when called, so each hook is tested before use. A true result
    // also promises that record is set, which the callers below rely on.
    return s.macroRecording && s.macroRecording() && MacroHooks().record;
}

void MacroAddAction(int action)
{
    if (MacroRecording())
        MacroHooks().record(action, {}, nullptr, 0);
}

void MacroRemoveLastAction()
{
    if (MacroRecording() && MacroHooks().removeLastAction)
        MacroHooks().removeLastAction();
}

int MacroObjectVariable(const QString& family, int32_t id)
{
    if (!MacroRecording() || !MacroHooks().objectVariable)
        return -1;
    return MacroHooks().objectVariable(family, id);
}

// For Indent the args are (a, b), so record receives the block {a, b}. UpdateAllField has empty
// args and sends an empty block, just as MacroAddAction does.
#define MIR_MACRO_DEFINE(name, action, documentId, layout, params, args) \
    void MacroRecord##name(MIR_MACRO_LEADING params const QString* note, int decoration) \
    { \
        if (MacroRecording()) \
            MacroHooks().record(action, {MIR_MACRO_UNPAREN args}, note, decoration); \
    }
MIR_MACRO_RECORDERS(MIR_MACRO_DEFINE)
#undef MIR_MACRO_DEFINE
