// What the version converter library asks of the program (message boxes, its password dialog,
// its progress window, the main window's screen updates) and what text drawing asks of it (the
// extended-Hanja plane codes).
#pragma once

void InstallVersionConversionServices();
