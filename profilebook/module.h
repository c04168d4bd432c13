// profilebook's satellite (profilebook_<lang>.so) and the row table chosen at load for CMIList.
#pragma once

#include "datebook/module.h"

namespace profilebook {

datebook::Satellite& Module();
inline QString SatString(unsigned id) { return Module().String(id); }

} // namespace profilebook
