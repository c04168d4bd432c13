// Start-up: the macro list dialog and the built-in field commands behind placeholder fields.
#pragma once

void InstallMacroList();
