// The wait cursor for the length of a scope, then the cursor that was there before.
#pragma once

#include "framework/cursors.h"

namespace webtools {

class WaitCursor {
public:
    WaitCursor() : m_previous(fw::CurrentAppCursor()) { fw::SetAppCursor(fw::IDC_WAIT); }
    ~WaitCursor() { fw::SetAppCursor(m_previous ? m_previous : fw::IDC_ARROW); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    int m_previous;
};

} // namespace webtools
