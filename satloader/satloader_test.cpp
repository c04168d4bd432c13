/*
 * Checks how a language satellite is chosen and loaded: the locale name mapped to a language ID,
 * the stored profile value that can override it, and the fallback to English. A loaded satellite
 * is asked for its own language through the function it exports, so the tests see which library
 * was loaded and not just that one was. Locale variables and profile are set up anew for each
 * case, because both feed the same decision.
 */
#include "satloader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "mir_testdirs.h"

namespace {

const QString kBin = QStringLiteral(MIR_BINARY_DIR "/bin");

// Gives 0 when the library lacks the symbol, a value that no case here expects, so a wrong library
// fails the comparison instead of crashing on a null call.
unsigned short SatelliteLanguage(void* module)
{
    auto language = reinterpret_cast<fw::SatelliteLanguage>(dlsym(module, fw::kSatelliteLanguageSymbol));
    return language ? language() : 0;
}

// Sets one locale variable for the test and clears the ones that would take precedence.
class Locale {
public:
    explicit Locale(const char* lcAll)
    {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            // qgetenv returns a null array for an unset variable and an empty one for a variable
            // set to nothing; the destructor uses that difference to restore either state.
            m_saved.push_back({v, qgetenv(v)});
            qunsetenv(v);
        }
        if (lcAll)
            qputenv("LC_ALL", lcAll);
    }
    ~Locale()
    {
        for (auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

// A failed ASSERT returns from this helper only, and the calling test goes on.
void StoreLanguage(const fw::ProfileValue& value)
{
    ASSERT_TRUE(fw::ProfileWrite(fw::ProfileRoot::User, QString(fw::kAppProfileKey) + "\\Resource Language", "ID", value));
}

} // namespace

TEST(Satloader, DetectLanguageMapsTheSessionLocale)
{
    struct Case {
        const char* locale;
        unsigned short id;
    } cases[] = {
        {"ko_KR.UTF-8", 0x0412}, {"ko", 0x0412},     {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809},
        {"ja_JP.eucJP", 0x0411}, {"zh_CN.UTF-8", 0x0804}, {"zh_TW", 0x0404},  {"de_DE@euro", 0x0407},
        {"C", 0x0409},           {"C.UTF-8", 0x0409},  {"POSIX", 0x0409},     {"xx_YY", 0x0409},
        {nullptr, 0x0409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "(unset)");
        // Lives for one pass of the loop, so each case starts with all three variables cleared.
        Locale locale(c.locale);
        EXPECT_EQ(DetectLanguage(), c.id);
    }
    // LC_MESSAGES counts when LC_ALL is not set.
    Locale locale(nullptr);
    // LANG names English and LC_MESSAGES Korean, so 0x0412 can only come from LC_MESSAGES.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_MESSAGES", "ko_KR.UTF-8");
    EXPECT_EQ(DetectLanguage(), 0x0412);
}

TEST(Satloader, SatelliteChoiceFollowsTheStoredLanguage)
{
    struct Case {
        const char* name;
        // A value of type None is not written at all, which makes the "no key" case.
        fw::ProfileValue stored;
        unsigned short defined;   // what GetDefinedResourceLanguageID answers
        unsigned short language;  // the language handed to the loader
        unsigned short satellite; // the satellite that loads
    } cases[] = {
        {"no key", {}, 0x0800, 0x0412, 0x0412},
        {"ID not a number", fw::ProfileValue::String("1033"), 0x0800, 0x0412, 0x0412},
        {"ID 0800", fw::ProfileValue::Dword(0x0800), 0x0800, 0x0412, 0x0412},
        {"ID 0 is English without detecting", fw::ProfileValue::Dword(0), 0, 0x0409, 0x0409},
        {"low 16 bits count", fw::ProfileValue::Dword(1042 + 65536), 1042, 0x0412, 0x0412},
        {"English", fw::ProfileValue::Dword(1033), 1033, 0x0409, 0x0409},
        {"no satellite of its own", fw::ProfileValue::Dword(0x0411), 0x0411, 0x0411, 0x0409},
    };
    // Detection gives 0x0412 here, so a detected language can be told from the English 0x0409.
    Locale locale("ko_KR.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::TempProfile env;
        if (c.stored.type != fw::ProfileType::None)
            StoreLanguage(c.stored);
        EXPECT_EQ(GetDefinedResourceLanguageID(), c.defined);
        // No case expects 0xFFFF, so a loader that leaves the output unwritten is noticed.
        unsigned short language = 0xFFFF;
        void* satellite = LoadLanguageSatellite(reinterpret_cast<const void*>(&SatelliteLanguage), "mirview", &language);
        ASSERT_NE(satellite, nullptr);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(SatelliteLanguage(satellite), c.satellite);
        dlclose(satellite);
    }
}

TEST(Satloader, MissingLanguageFallsBackToEnglishInTheGivenFolderOnly)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path() + "/");
    // Nothing in the folder: nothing loads, even though the build folder holds satellites.
    EXPECT_EQ(LoadSatelliteDLL(folder, 0x0412, "mirview"), nullptr);

    // With only the English file present, a request for 0x0412 must end at 0x0409.
    ASSERT_TRUE(QFile::copy(kBin + "/mirview_0409.so", dir.path() + "/mirview_0409.so"));
    void* english = LoadSatelliteDLL(folder, 0x0412, "mirview");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(SatelliteLanguage(english), 0x0409);
    dlclose(english);

    ASSERT_TRUE(QFile::copy(kBin + "/mirview_0412.so", dir.path() + "/mirview_0412.so"));
    // The trailing slash is optional.
    void* korean = LoadSatelliteDLL(QFile::encodeName(dir.path()), 0x0412, "mirview");
    ASSERT_NE(korean, nullptr);
    EXPECT_EQ(SatelliteLanguage(korean), 0x0412);
    dlclose(korean);

    // An empty folder, a name with a path in it and an overlong name must all give null, although
    // the folder holds both satellites by now.
    EXPECT_EQ(LoadSatelliteDLL("", 0x0409, "mirview"), nullptr);
    EXPECT_EQ(LoadSatelliteDLL(folder, 0x0409, "../mirview"), nullptr);
    EXPECT_EQ(LoadSatelliteDLL(folder, 0x0409, std::string(200, 'x').c_str()), nullptr);
}
