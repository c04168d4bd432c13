// Small helpers the Korean input files share: the text chain around a line. Internal to
// mirview/hangul.
#pragma once

#include "model/line.h"
#include "model/linelist.h"

namespace hangultext {

inline TCLine* PrevLineOf(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }
inline TCLine* NextLineOf(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

} // namespace hangultext
