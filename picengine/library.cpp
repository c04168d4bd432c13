// The library's start-up: its module folder and its language satellite.
#include "imgstrings.h"

#include "imgfx.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "framework/prompt.h"
#include "framework/strings.h"
#include "satloader.h"

namespace pic {

namespace {

// Loads the module's language satellite when the library is loaded and releases it on unload. In
// between, text lookups go through one cached function pointer, which stays null when no satellite
// or no lookup symbol was found. Messages go to an installed message box if there is one, and
// otherwise to the framework's prompt.
void* g_satellite = nullptr;
fw::SatelliteLookup g_lookup = nullptr;

void Attach()
{
    g_satellite = LoadLanguageSatellite(reinterpret_cast<const void*>(&Attach), "picengine", nullptr);
    if (g_satellite)
        g_lookup = reinterpret_cast<fw::SatelliteLookup>(dlsym(g_satellite, fw::kSatelliteLookupSymbol));
    if (!g_lookup)
        ShowMessage(QStringLiteral("Cannot find resource DLLs for picengine.Dll"), QStringLiteral("Error"), fw::MB_OK | fw::MB_ICONERROR);
}

void Detach()
{
    // The lookup points into the satellite, so it is cleared before the close; a later ImgString
    // then gives an empty string instead of calling into unloaded code.
    g_lookup = nullptr;
    if (g_satellite)
        dlclose(g_satellite);
    g_satellite = nullptr;
}

__attribute__((constructor)) void OnLoad() { Attach(); }
__attribute__((destructor)) void OnUnload() { Detach(); }

} // namespace

int ShowMessage(const QString& text, const QString& caption, unsigned type)
{
    if (const auto box = ImgFXServices().messageBox)
        return box(text, caption, type);
    return fw::Prompt(text, caption.isEmpty() ? fw::ProgramCaption() : caption, type);
}

QString ImgString(unsigned id)
{
    const char* text = g_lookup ? g_lookup(id) : nullptr;
    return text ? QString::fromUtf8(text).left(259) : QString();
}

bool HaveSatellite()
{
    return g_lookup != nullptr;
}

QString ModuleFolder()
{
    // dladdr turns the address of a function in this module into the file it was loaded from, so
    // the folder found is the module's own, whatever the working directory is.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&Attach), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/');
}

} // namespace pic

TCImgFXServices& ImgFXServices()
{
    // Built at the first call, so it is ready even when Attach shows its message at load time.
    static TCImgFXServices services;
    return services;
}
