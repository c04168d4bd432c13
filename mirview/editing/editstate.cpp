/*
 * Holds the program's single edit state and service table, created on first use.
 */
#include "editing/editstate.h"

#include "editing/editservices.h"

TCEditState& EditState()
{
    static TCEditState state;
    return state;
}

TCEditingServices& EditingServices()
{
    static TCEditingServices services;
    return services;
}
