// The registry primitives every folder setting is built on, and the library's start-up.
#include "pathstore.h"

#include <dlfcn.h>

#include <QStringList>

#include "framework/prompt.h"
#include "framework/strings.h"
#include "satloader.h"

namespace {

// Where a machine-wide common folder setting may have been put instead of its own key.
const QString kRedirectedCommonKey = QStringLiteral("SOFTWARE\\Wow6432Node\\Orvanta\\Common Folder 2005");

void* g_satellite = nullptr;
unsigned short g_language = 0;

bool ServedRoot(fw::ProfileRoot root)
{
    return root == fw::ProfileRoot::User || root == fw::ProfileRoot::Machine;
}

} // namespace

PATHSTORE_API QString RegGetKeyString(fw::ProfileRoot root, const QString& keyPath, const QString& name)
{
    if (!ServedRoot(root))
        return {};
    if (root == fw::ProfileRoot::User) {
        const fw::ProfileValue v = fw::ProfileRead(fw::ProfileRoot::User, keyPath, name);
        if (v.IsString())
            return v.text;
    }
    QString machineKey = keyPath;
    if (!fw::ProfileKeyExists(fw::ProfileRoot::Machine, keyPath)) {
        if (!fw::ProfileKeyExists(fw::ProfileRoot::Machine, kRedirectedCommonKey))
            return {};
        machineKey = kRedirectedCommonKey;
    }
    const fw::ProfileValue v = fw::ProfileRead(fw::ProfileRoot::Machine, machineKey, name);
    if (!v.IsString())
        return {};
    // The user's key keeps a copy of what the machine holds.
    RegSetKeyString(v.text, fw::ProfileRoot::User, keyPath, name);
    return v.text;
}

PATHSTORE_API int RegSetKeyString(const QString& text, fw::ProfileRoot root, const QString& keyPath, const QString& name)
{
    const fw::ProfileValue value = fw::ProfileValue::String(text);
    switch (root) {
    case fw::ProfileRoot::User:
        return fw::ProfileWrite(fw::ProfileRoot::User, keyPath, name, value) ? 1 : 0;
    case fw::ProfileRoot::Machine: {
        // Without rights to the machine root the user's key still takes the text.
        const bool written = fw::ProfileWrite(fw::ProfileRoot::Machine, keyPath, name, value);
        fw::ProfileWrite(fw::ProfileRoot::User, keyPath, name, value);
        return written ? 1 : 0;
    }
    case fw::ProfileRoot::Classes:
        return 0;
    }
    return 0;
}

PATHSTORE_API int RegDeleteValueEx(fw::ProfileRoot root, const QString& keyPath, const QString& name)
{
    if (!ServedRoot(root))
        return 0;
    const QStringList pieces = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && !fw::ProfileKeyExists(root, pieces.first()))
        return 0;
    return fw::ProfileDelete(root, keyPath, name) ? 1 : 0;
}

PATHSTORE_API void TRegRecover() {}

namespace pathstore {

unsigned short Language() { return g_language; }

void ProcessAttach()
{
    g_satellite = LoadLanguageSatellite(reinterpret_cast<const void*>(&ProcessAttach), "pathstore", &g_language);
    if (g_satellite)
        fw::SetResourceModule(g_satellite);
    else
        fw::Prompt(QStringLiteral("Cannot find resource DLLs for pathstore.Dll"), QStringLiteral("Error"),
                   fw::MB_OK | fw::MB_ICONSTOP);
}

void ProcessDetach()
{
    fw::SetResourceModule(nullptr);
    if (g_satellite)
        dlclose(g_satellite);
    g_satellite = nullptr;
}

} // namespace pathstore

namespace {
// Run when the library is loaded and unloaded. pathstore stays usable without its satellite.
__attribute__((constructor)) void OnLoad() { pathstore::ProcessAttach(); }
__attribute__((destructor)) void OnUnload() { pathstore::ProcessDetach(); }
} // namespace
