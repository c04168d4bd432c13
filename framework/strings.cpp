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

QString LoadResourceString(unsigned int id)
{
    const SatelliteLookup lookup = g_lookup;
    const char* text = lookup ? lookup(id) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

bool HasResourceString(unsigned int id)
{
    const SatelliteLookup lookup = g_lookup;
    return lookup && lookup(id);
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
