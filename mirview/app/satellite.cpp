/*
 * Loads a resource library, makes it the framework's source of strings and keeps its handle in one
 * file-level object until another replaces it or the program ends. SatelliteBitmap reads from the
 * module the framework has set at that moment, which need not be the handle held here.
 */
#include "app/satellite.h"

#include <dlfcn.h>

#include <QFile>
#include <QImage>

#include "app/appservices.h"

#include "framework/strings.h"
#include "satloader.h"

namespace {

// Holds the satellite for the life of the program and frees it at the end.
struct SatelliteModule {
    ~SatelliteModule()
    {
        if (handle) {
            // Cleared first, so the framework does not keep a handle to a closed library.
            fw::SetResourceModule(nullptr);
            dlclose(handle);
        }
    }
    void* handle = nullptr;
};
SatelliteModule g_satellite;

} // namespace

bool LoadSatelliteResources(unsigned short language)
{
    const QString program = ProgramFolder();
    if (program.isEmpty())
        return false;
    const QByteArray folder = QFile::encodeName(program);
    void* module = LoadSatelliteDLL(folder.constData(), language ? language : kLangEnglish, "mirview");
    if (!module)
        return false;
    if (!fw::SetResourceModule(module)) {
        // Not a satellite of ours: keep the one we have.
        fw::SetResourceModule(g_satellite.handle);
        dlclose(module);
        return false;
    }
    // The new module is already the source of strings, so the old one can go.
    if (g_satellite.handle)
        dlclose(g_satellite.handle);
    g_satellite.handle = module;
    return true;
}

void* SatelliteResourceHandle() { return g_satellite.handle; }

QImage SatelliteBitmap(unsigned id)
{
    const QByteArrayView bytes = fw::SatelliteBitmap(fw::ResourceModule(), id);
    if (bytes.isEmpty())
        return QImage();
    return QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
}
