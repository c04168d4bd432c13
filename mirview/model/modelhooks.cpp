#include "model/modelhooks.h"

#include <cstdio>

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
        std::fprintf(stderr, "mirview: internal error %d\n", code);
}

void ModelShowMessage(int stringId, int captionId, unsigned type)
{
    if (ModelHooks().showMessage)
        ModelHooks().showMessage(stringId, captionId, type);
    else
        std::fprintf(stderr, "mirview: message %d\n", stringId);
}
