/*
 * Turns a bare library name into one fixed file beside the program and runs code from it.
 * HelperLibraryPath does the naming, LoadHelperLibrary checks and opens that file, and
 * CallImportLibrary chains load, symbol lookup, call and free, with 0 for a failure at either
 * lookup.
 */
#include "app/helperlib.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include "app/appservices.h"

QString HelperLibraryPath(const QString& name)
{
    const QString folder = ProgramFolder();
    if (folder.isEmpty())
        return {};
    // With no separator both searches give -1, so the whole name is kept; "x\brH2MDllWn.dll"
    // becomes "brH2MDllWn" and then "brH2MDllWn.so". The folder is joined without a separator, so
    // it must end in one.
    QString base = name.mid(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    if (!base.endsWith(QLatin1String(".so")))
        base += QLatin1String(".so");
    return folder + base;
}

void* LoadHelperLibrary(const QString& name)
{
    const QString path = HelperLibraryPath(name);
    // The path is absolute, so dlopen searches nowhere else.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || !QFileInfo::exists(path))
        return nullptr;
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

void FreeHelperLibrary(void* library)
{
    if (library)
        dlclose(library);
}

void* HelperLibrarySymbol(void* library, const char* name)
{
    return library && name ? dlsym(library, name) : nullptr;
}

int CallImportLibrary(const QString& library, const QString& path, const char* entry, int mode)
{
    void* module = LoadHelperLibrary(library);
    if (!module)
        return 0;
    using ImportEntry = int (*)(const char16_t*, int);
    auto fn = reinterpret_cast<ImportEntry>(HelperLibrarySymbol(module, entry));
    const int result = fn ? fn(reinterpret_cast<const char16_t*>(path.utf16()), mode) : 0;
    // Only after the call has returned, since dlclose may unmap the code.
    FreeHelperLibrary(module);
    return result;
}
