/*
 * Builds its single satellite on the first call and shares it.
 */
#include "profilebook/module.h"

namespace profilebook {

datebook::Satellite& Module()
{
    static datebook::Satellite satellite;
    return satellite;
}

} // namespace profilebook
