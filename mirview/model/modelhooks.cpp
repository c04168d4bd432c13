/*
 * Keeps one set of hooks for the whole process and sends each message to its hook, or to the
 * program's own prompt when that hook is null at the call.
 */
#include "model/modelhooks.h"

#include "framework/prompt.h"

TCModelHooks& ModelHooks()
{
    static TCModelHooks hooks;
    return hooks;
}

void ModelShowErrorCode(int code)
{
    if (ModelHooks().showErrorCode)
        ModelHooks().showErrorCode(code);
    else
        ShowErrorCode(code);
}

void ModelShowMessage(int stringId, int captionId, unsigned type)
{
    if (ModelHooks().showMessage)
        ModelHooks().showMessage(stringId, captionId, type);
    else
        ShowResourceMessage(unsigned(stringId), unsigned(captionId), type);
}
