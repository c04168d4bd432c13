/*
 * Holds the one shared table of border callables, created empty on first call.
 */
#include "tableedit/cellborderservices.h"

TCCellBorderServices& CellBorderServices()
{
    static TCCellBorderServices services;
    return services;
}
