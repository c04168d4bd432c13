/*
 * Finds the folder of the library that contains a given address, loads the satellite loader from
 * there and has it open the satellite that matches the user's language. A language set in the
 * profile comes before the detected one. The loader is needed only during the call, while the
 * returned satellite stays open and belongs to the caller.
 */
#include "satloader.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

void* LoadLanguageSatellite(const void* addressInLibrary, const char* prefix, unsigned short* language)
{
    Dl_info info{};
    if (!dladdr(addressInLibrary, &info) || !info.dli_fname || !*info.dli_fname)
        return nullptr;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/'));

    void* loader = dlopen((folder + kSatloaderFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!loader)
        loader = dlopen(kSatloaderFile, RTLD_NOW | RTLD_LOCAL);
    if (!loader)
        return nullptr;

    unsigned short chosen = 0;
    if (auto defined = reinterpret_cast<GetDefinedResourceLanguageIDFn>(dlsym(loader, "GetDefinedResourceLanguageID")))
        chosen = defined();
    if (chosen == kLangNotChosen) {
        if (auto detect = reinterpret_cast<DetectLanguageFn>(dlsym(loader, "DetectLanguage")))
            chosen = detect();
    }
    void* satellite = nullptr;
    if (auto load = reinterpret_cast<LoadSatelliteDLLFn>(dlsym(loader, "LoadSatelliteDLL"))) {
        if (chosen == 0)
            chosen = kLangEnglish;
        satellite = load(folder.constData(), chosen, prefix);
    }
    // This is the language asked for, even if the loader fell back to English. The early returns
    // above leave the caller's variable untouched.
    if (language)
        *language = chosen;
    dlclose(loader);
    return satellite;
}
