/*
 * Remembers the last nonzero cursor number and passes it to the sink, if any. Installing a sink
 * shows nothing until the next SetAppCursor or RefreshMouseCursor.
 */
#include "framework/cursors.h"

namespace fw {
namespace {
CursorSink g_sink = nullptr;
int g_current = IDC_ARROW;
} // namespace

CursorSink InstallCursorSink(CursorSink sink)
{
    CursorSink old = g_sink;
    g_sink = sink;
    return old;
}

void SetAppCursor(int cursorId)
{
    if (cursorId == 0)
        return;
    g_current = cursorId;
    if (g_sink)
        g_sink(cursorId);
}

int CurrentAppCursor() { return g_current; }

void RefreshMouseCursor()
{
    if (g_sink)
        g_sink(g_current);
}

} // namespace fw
