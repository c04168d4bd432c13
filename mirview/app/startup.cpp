#include "app/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/dispoptions.h"
#include "app/satellite.h"
#include "app/services.h"
#include "app/version.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/ui/widgetprompt.h"
#include "pictures/pageimages.h"
#include "satloader.h"

namespace {

unsigned short g_uiLanguage = 0;

constexpr char kHelp[] =
    "Usage: mirview [option] [switch...] [file...]\n"
    "Views documents of the Mireth word processor.\n"
    "\n"
    "Options:\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Switches (written /X or -X, letters in either case):\n"
    "  /O, /V        hand the files to a running mirview       (not yet available)\n"
    "  /V            open the first document read-only         (not yet available)\n"
    "  /G<n>         open the first view at page n             (not yet available)\n"
    "  /A src dst    write document src to dst and end         (not yet available)\n"
    "  /C, /M, /T file  save every page of file as numbered PCX, WMF or TIFF\n"
    "                pictures and end\n"
    "  /H, /IT, /R, /W file  import file from another word processor's\n"
    "                format                                    (not yet available)\n"
    "  /0 ... /11    translate a copy of the file and end      (not yet available)\n"
    "\n"
    "A /X argument that names an existing file is taken as the file.\n"
    "Settings: $XDG_CONFIG_HOME/mirview/profile.ini.\n"
    "Without a display, run with QT_QPA_PLATFORM=offscreen.\n";

constexpr char kMissingResources[] = "You have resource Dlls missing. Please install again.";
// Options the start-up sets after loading: the runtime typing state is cleared, the language is
// the one the program runs in.
constexpr size_t kTypingStateOption = 620;
constexpr size_t kUiLanguageOption = 1898;

// "/X…" or "-X…" with X a letter or digit; a "/" argument that names a file, or holds another
// slash, is a path.
bool IsSwitch(const char* arg)
{
    if ((arg[0] != '/' && arg[0] != '-') || !std::isalnum(static_cast<unsigned char>(arg[1])))
        return false;
    if (arg[0] == '-')
        return true;
    return !std::strchr(arg + 1, '/') && !QFileInfo::exists(QString::fromLocal8Bit(arg));
}

bool HasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

unsigned short ChooseUiLanguage()
{
    const unsigned short language = static_cast<unsigned short>(
        fw::GetProfileInt(QString::fromLatin1(kResourceLanguageSection), QStringLiteral("ID"), kLangNotChosen) & 0xFFFF);
    if (language == kLangNotChosen || language == 0)
        return DetectLanguage();
    return language;
}

unsigned short UiLanguage() { return g_uiLanguage; }

bool StartUpServices()
{
    if (HasDisplay())
        fw::ui::InstallWidgetPrompts();
    g_uiLanguage = ChooseUiLanguage();
    if (!LoadSatelliteResources(g_uiLanguage))
        return false;
    // The options' defaults already follow the language (paper, faces), so the language comes first.
    InstallApplicationServices();

    // The options live until the process ends; every subsystem reads them through GetAppEnv().
    static std::unique_ptr<TCAppEnv> options;
    auto loaded = std::make_unique<TCAppEnv>();
    loaded->LoadAppEnv();
    loaded->ConvertDefaultFaces();
    loaded->SetOptionU8(kTypingStateOption, 0);
    loaded->SetOptionU16(kUiLanguageOption, g_uiLanguage);
    SetAppEnv(loaded.get());
    options = std::move(loaded);
    DisplayOptionBits::SetOptionsLoaded(true);
    TakeFieldColoursFromOptions(*options);

    InstallDocumentServices();
    return true;
}

int RunMirview(int argc, char** argv)
{
    bool unavailable = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--version")) {
            std::printf("mirview %s\n", MirviewVersion());
            return 0;
        }
        if (!std::strcmp(arg, "--help")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!std::strncmp(arg, "--", 2)) {
            std::fprintf(stderr, "mirview: unknown option %s (see mirview --help)\n", arg);
            return 2;
        }
    }

    QApplication app(argc, argv);
    if (!StartUpServices()) {
        fw::Prompt(QString::fromLatin1(kMissingResources), fw::ProgramCaption(), fw::MB_OK);
        return 1;
    }

    // The page-image batch switches run their job and end the program.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!IsSwitch(argv[i]) || IsSwitch(argv[i + 1]))
            continue;
        const int status = RunPageImageSwitch(QString::fromLocal8Bit(argv[i]), QFile::decodeName(argv[i + 1]));
        if (status >= 0)
            return status;
    }

    for (int i = 1; i < argc; ++i) {
        if (IsSwitch(argv[i]))
            std::fprintf(stderr, "mirview: the switch %s is not yet available\n", argv[i]);
        else
            std::fprintf(stderr, "mirview: opening %s is not yet available\n", argv[i]);
        unavailable = true;
    }
    return unavailable ? 2 : 0;
}
