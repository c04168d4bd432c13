/*
 * Serves texts and raw bytes exported by satellite libraries. SetResourceModule resolves the
 * string export once and stores it beside the handle; the text functions then call the stored
 * pointer. Setting a function directly drops the handle. The data and bitmap functions resolve
 * their export from the module passed in and ignore the stored pair.
 */
#include "framework/strings.h"

#include <dlfcn.h>

#include <atomic>

namespace fw {

namespace {
std::atomic<void*> g_module{nullptr};
std::atomic<SatelliteLookup> g_lookup{nullptr};
} // namespace

bool SetResourceModule(void* module)
{
    SatelliteLookup lookup = nullptr;
    if (module)
        lookup = reinterpret_cast<SatelliteLookup>(dlsym(module, kSatelliteLookupSymbol));
    g_module = lookup ? module : nullptr;
    g_lookup = lookup;
    return module == nullptr || lookup != nullptr;
}

void* ResourceModule() { return g_module; }

void SetResourceLookup(SatelliteLookup lookup)
{
    g_module = nullptr;
    g_lookup = lookup;
}

SatelliteLookup ResourceLookup() { return g_lookup; }

QString LoadResourceString(unsigned int id)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the source in between.
    const SatelliteLookup lookup = g_lookup;
    const char* text = lookup ? lookup(id) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

bool HasResourceString(unsigned int id)
{
    const SatelliteLookup lookup = g_lookup;
    return lookup && lookup(id);
}

QByteArrayView SatelliteData(void* module, const char* name)
{
    // A null handle must not reach dlsym, where glibc takes it as RTLD_DEFAULT and searches the
    // whole process.
    const auto lookup = module ? reinterpret_cast<SatelliteDataLookup>(dlsym(module, kSatelliteDataSymbol)) : nullptr;
    unsigned int size = 0;
    const unsigned char* bytes = lookup ? lookup(name, &size) : nullptr;
    return bytes ? QByteArrayView(bytes, size) : QByteArrayView();
}

QByteArrayView SatelliteBitmap(void* module, unsigned int id)
{
    const auto lookup = module ? reinterpret_cast<SatelliteBitmapLookup>(dlsym(module, kSatelliteBitmapSymbol)) : nullptr;
    unsigned int size = 0;
    const unsigned char* bytes = lookup ? lookup(id, &size) : nullptr;
    return bytes ? QByteArrayView(bytes, size) : QByteArrayView();
}

QString FillStrings(QString text, std::initializer_list<QString> values)
{
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

} // namespace fw
