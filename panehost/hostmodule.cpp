/*
 * Keeps the library's one shared state and fills it on first need: Ready loads the satellite once,
 * and the string, language and satellite getters go through it. Profile access takes its section
 * and key names from those strings. The module folder is independent of the satellite and can be
 * overridden for a scope.
 */
#include "panehost/hostmodule.h"

#include <dlfcn.h>

#include <QCoreApplication>

#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "satloader.h"

namespace panehost {

namespace {

struct State {
    bool attached = false;
    bool ready = false;
    bool ownsSatellite = false;
    void* satellite = nullptr;
    fw::SatelliteLookup strings = nullptr;
    unsigned short language = kLangEnglish;
    QString folderOverride;
};

State& TheState()
{
    static State state;
    return state;
}

void Use(void* satellite, unsigned short language, bool owns)
{
    State& s = TheState();
    // Marked before the outcome is known, so a failed start is not repeated and its message
    // appears once.
    s.attached = true;
    s.satellite = satellite;
    s.ownsSatellite = owns && satellite;
    s.language = language ? language : kLangEnglish;
    // A satellite that lacks the lookup symbol counts as not ready, just like a null one.
    s.strings = satellite ? reinterpret_cast<fw::SatelliteLookup>(dlsym(satellite, fw::kSatelliteLookupSymbol)) : nullptr;
    s.ready = s.strings != nullptr;
    if (!s.ready)
        ShowMessage(QStringLiteral("Cannot find resource DLLs for panehost.DLL"), QStringLiteral("Error"),
                    fw::MB_OK | fw::MB_ICONSTOP);
}

void Attach()
{
    unsigned short language = 0;
    void* satellite = LoadLanguageSatellite(reinterpret_cast<const void*>(&Attach), "panehost", &language);
    Use(satellite, language, true);
}

} // namespace

bool Ready()
{
    if (!TheState().attached)
        Attach();
    return TheState().ready;
}

void AttachForTesting(void* satellite, unsigned short language)
{
    DetachForTesting();
    Use(satellite, language, false);
}

void DetachForTesting()
{
    State& s = TheState();
    // A satellite passed in by a test stays with its caller and is not closed here.
    if (s.ownsSatellite && s.satellite)
        dlclose(s.satellite);
    // The folder belongs to a ScopedModuleFolder that may still be alive, so it survives the
    // reset.
    const QString folder = s.folderOverride;
    s = State();
    s.folderOverride = folder;
}

unsigned short Language()
{
    Ready();
    return TheState().language;
}

QString String(unsigned id)
{
    if (!Ready())
        return {};
    const char* text = TheState().strings(id);
    return text ? QString::fromUtf8(text) : QString();
}

void* Satellite() { return Ready() ? TheState().satellite : nullptr; }

QString ModuleFolder()
{
    if (!TheState().folderOverride.isEmpty())
        return TheState().folderOverride;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

ScopedModuleFolder::ScopedModuleFolder(const QString& folder) : m_previous(TheState().folderOverride)
{
    // Scopes restore the value they found, so nested ones must end in reverse order. An empty
    // folder means no override.
    TheState().folderOverride = folder;
}

ScopedModuleFolder::~ScopedModuleFolder() { TheState().folderOverride = m_previous; }

int ReadProfileInt(unsigned keyId, int defaultValue)
{
    return fw::GetProfileInt(String(kIdsProfileSection), String(keyId), defaultValue);
}

bool WriteProfileInt(unsigned keyId, int value) { return fw::WriteProfileInt(String(kIdsProfileSection), String(keyId), value); }

int ShowMessage(const QString& text, const QString& caption, unsigned type) { return fw::Prompt(text, caption, type); }

} // namespace panehost
