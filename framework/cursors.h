// The mouse cursor of the program: standard shapes by their system numbers and the program's own
// cursors by resource number. The window system part installs a sink that shows a cursor; without
// one (headless) the choice is only remembered. User-interface thread only.
#pragma once

namespace fw {

// Standard cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_NO = 32648;

using CursorSink = void (*)(int cursorId);
// Installs the sink; returns the previous one.
CursorSink InstallCursorSink(CursorSink sink);
// Sets the cursor (a standard or a program cursor number); 0 changes nothing.
void SetAppCursor(int cursorId);
// The cursor set last.
int CurrentAppCursor();
// Shows the current cursor again (its shape recomputed after a key changed the drag mode).
void RefreshMouseCursor();

} // namespace fw
