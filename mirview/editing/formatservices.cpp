/*
 * Holds the single service table, built on the first call.
 */
#include "editing/formatservices.h"

TCFormatServices& FormatServices()
{
    static TCFormatServices services;
    return services;
}
