/*
 * Chooses a user interface language and opens the library that holds its resources. The language
 * comes either from a number stored in the user's profile or from the locale variables of the
 * environment, which are translated into Windows language ids. The id then becomes part of the
 * file name, and English is tried when that file cannot be opened.
 */
#include "satloader.h"

#include <dlfcn.h>
#include <limits.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/profile.h"

namespace {

// Windows primary language ids by ISO 639 code; the id is the primary with the default sublanguage.
struct Primary {
    const char* code;
    unsigned short id;
};
constexpr Primary kPrimaries[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D},
    {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hi", 0x39}, {"ms", 0x3E},
};

// Language and territory pairs whose id is not the primary's default.
struct Regional {
    const char* name;
    unsigned short id;
};
constexpr Regional kRegionals[] = {
    {"zh_CN", 0x0804}, {"zh_SG", 0x1004}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_MO", 0x1404},
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809},
    {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"pt_PT", 0x0816}, {"it_CH", 0x0810}, {"nl_BE", 0x0813},
    {"sv_FI", 0x081D}, {"ar_SA", 0x0401}, {"ar_EG", 0x0C01},
};

unsigned short LanguageOfLocale(const char* locale)
{
    if (!locale || !*locale)
        return 0;
    // "ko_KR.UTF-8@euro" → "ko_KR"
    const size_t length = std::strcspn(locale, ".@");
    // The copy without encoding and modifier is what both tables are compared with.
    const std::string name(locale, length);
    if (name == "C" || name == "POSIX")
        return 0;
    // Full names come first, since the language alone would lose the territory: en_GB gives 0x0809
    // here, while en_US is not listed and gets 0x0409 from the primary table.
    for (const Regional& r : kRegionals) {
        if (name == r.name)
            return r.id;
    }
    const std::string code = name.substr(0, name.find('_'));
    // Chinese and Spanish are settled before the primary table, as their ids here do not follow
    // its 0x0400 rule.
    if (code == "zh")
        return 0x0804;
    if (code == "es")
        return 0x0C0A;
    for (const Primary& p : kPrimaries) {
        // The default sublanguage sits above the ten bits of the primary id: ko, 0x12, becomes
        // 0x0412.
        if (code == p.code)
            return static_cast<unsigned short>(0x0400 | p.id);
    }
    return 0;
}

void* LoadFromFolder(const std::string& folder, const std::string& prefix, unsigned short language)
{
    char name[128];
    // Four upper-case hex digits, so mirview and 0x0412 give mirview_0412.so. A name that does not
    // fit is refused, because a cut one could mean another file.
    const int n = std::snprintf(name, sizeof name, "%s_%04X.so", prefix.c_str(), unsigned(language));
    if (n < 0 || size_t(n) >= sizeof name)
        return nullptr;
    const std::string path = folder + name;
    if (path.size() >= PATH_MAX)
        return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

SATLOADER_API unsigned short DetectLanguage()
{
    // The locale that governs messages, in the order the C library takes them.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            // The first variable that is set decides, even if its language is unknown or C; the
            // result is then English and the later variables are not consulted.
            const unsigned short id = LanguageOfLocale(value);
            return id ? id : kLangEnglish;
        }
    }
    return kLangEnglish;
}

SATLOADER_API unsigned short GetDefinedResourceLanguageID()
{
    const QString key = QString::fromLatin1(fw::kAppProfileKey) + QLatin1Char('\\') + QLatin1String(kResourceLanguageSection);
    const fw::ProfileValue v = fw::ProfileRead(fw::ProfileRoot::User, key, QStringLiteral("ID"));
    return v.IsDword() ? static_cast<unsigned short>(v.number & 0xFFFF) : kLangNotChosen;
}

SATLOADER_API void* LoadSatelliteDLL(const char* folder, unsigned short language, const char* prefix)
{
    // A slash in the prefix would let the name lead out of the given folder.
    if (!folder || !*folder || !prefix || !*prefix || std::strchr(prefix, '/'))
        return nullptr;
    std::string dir(folder);
    if (dir.back() != '/')
        dir += '/';
    if (void* module = LoadFromFolder(dir, prefix, language))
        return module;
    return LoadFromFolder(dir, prefix, kLangEnglish);
}
