/*
 * Hands every caller the same slot table, created empty on first use.
 */
#include "tableedit/tableservices.h"

TCTableManagerServices& TableManagerServices()
{
    static TCTableManagerServices services;
    return services;
}
