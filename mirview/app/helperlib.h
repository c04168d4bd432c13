// Optional outside libraries (import libraries, converters, packmem, hanconv …), loaded by file
// name from the program's own folder only: never from the current directory, the profile's
// folders or the loader's search path, so a file planted elsewhere is never run. A name "ImHMDll"
// or "brH2MDllWn.dll" is the file "ImHMDll.so" or "brH2MDllWn.so" there. User-interface thread.
#pragma once

#include <QString>

// A dlopen handle, or null when the program's folder holds no such library (or it cannot load).
void* LoadHelperLibrary(const QString& name);
void FreeHelperLibrary(void* library);
// The entry point of that name, or null.
void* HelperLibrarySymbol(void* library, const char* name);
// The absolute file the loader would take for the name; empty without a program folder.
QString HelperLibraryPath(const QString& name);

// Loads the library, calls the entry point `int entry(const char16_t* path, int mode)` and frees
// the library; 0 when the library or the entry point is missing.
int CallImportLibrary(const QString& library, const QString& path, const char* entry, int mode);
