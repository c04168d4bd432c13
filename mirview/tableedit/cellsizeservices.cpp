/*
 * Holds the one shared table of edge-resizing callables, created empty on first call.
 */
#include "tableedit/cellsizeservices.h"

TCCellSizeServices& CellSizeServices()
{
    static TCCellSizeServices services;
    return services;
}
