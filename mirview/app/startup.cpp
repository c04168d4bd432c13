#include "app/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/dispoptions.h"
#include "app/satellite.h"
#include "app/services.h"
#include "app/shellservices.h"
#include "app/singleinstance.h"
#include "app/termination.h"
#include "app/tipdialog.h"
#include "app/keyboardlayouts.h"
#include "app/mainframe.h"
#include "app/version.h"
#include "app/zelapp.h"
#include "automation/dbusservice.h"
#include "automation/tcif.h"
#include "docfile/mergedata.h"
#include "docfile/zeldoc.h"
#include "docmigrate.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/widgetprompt.h"
#include "hangul/quickcorrector.h"
#include "satloader.h"
#include "spell/spellsession.h"
#include "view/zelview.h"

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
    "  /O, /V        hand the files to a running mirview, if one runs; else\n"
    "                open them here\n"
    "  /V            open the first document read-only\n"
    "  /G<n>         open the first view at page n\n"
    "  /A src dst    write document src to dst and end; exit status 0 only\n"
    "                when dst was written (no display needed)\n"
    "  /p file       print file on the current printer and end\n"
    "  /pt file printer  print file on the named printer and end; exit status 0\n"
    "                only when the job went to the printer\n"
    "  /C, /M, /T file  save every page of file as numbered PCX, WMF or TIFF\n"
    "                pictures and end\n"
    "  /H, /IT, /R, /W file  import file from another word processor's\n"
    "                format                                    (not yet available)\n"
    "  /0 ... /11    translate a copy of the file and end      (not available)\n"
    "  /Automation   start for another program to drive over the session bus\n"
    "                (service ZEL90.IF); no window until a program asks for it\n"
    "  /Embedding    start to embed documents in a program     (not available)\n"
    "\n"
    "A /X argument that names an existing file is taken as the file.\n"
    "Settings: $XDG_CONFIG_HOME/mirview/profile.ini.\n"
    "Without a display (QT_QPA_PLATFORM=offscreen) the named files are opened,\n"
    "reported on standard error, and the program ends.\n";

constexpr char kMissingResources[] = "You have resource Dlls missing. Please install again.";
// Options the start-up sets after loading: the runtime typing state is cleared, the language is
// the one the program runs in.
constexpr size_t kTypingStateOption = 620;
constexpr size_t kUiLanguageOption = 1898;
// File > Exit.
constexpr int kAppExit = 57665;
// "%s was not found." for a file named on the command line.
constexpr unsigned kMissingFileMessage = 22262;
// Exit status of a start whose named files did not all open.
constexpr int kNotOpenedExit = 3;
// The options' full-screen mode.
constexpr size_t kFullScreenOption = 606;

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

// The files the command line names (every argument that is no switch).
QStringList NamedFiles(const QStringList& args)
{
    QStringList files;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!IsSwitch(args.at(i).toLocal8Bit().constData()))
            files << args.at(i);
    return files;
}

// The named files that are not there.
QStringList MissingFiles(const QStringList& named)
{
    QStringList missing;
    for (const QString& name : named)
        if (!QFileInfo(name).isFile())
            missing << name;
    return missing;
}

// The message for a named file that is not there (string 22262 with the name).
QString MissingFileText(const QString& name)
{
    return NameInMessage(fw::LoadResourceString(kMissingFileMessage), name);
}

// "/?" and "-?" ask for the help; so does "/h" or "-h" with nothing after it (followed by a file,
// it is the import switch).
bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if ((arg[0] == '/' || arg[0] == '-') && arg[1] == '?' && !arg[2])
            return true;
        if ((arg[0] == '/' || arg[0] == '-') && (arg[1] == 'h' || arg[1] == 'H') && !arg[2] && i + 1 == argc)
            return true;
    }
    return false;
}

// Ends the running program the way File > Exit does: a modal dialog that is up is cancelled
// first, so nothing waits for an answer nobody will give.
void EndAsExit(CMainFrame& frame)
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // A frame that was never shown (a start for another program) ends no event loop by
    // closing: the run ends once it agreed to close.
    if (!frame.isVisible()) {
        if (frame.close())
            QCoreApplication::quit();
        return;
    }
    frame.OnCommand(kAppExit);
}

// "/Automation" or "-Automation" in any case, as a whole argument.
bool IsAutomationSwitch(const QString& arg)
{
    return arg.size() > 1 && (arg.at(0) == QLatin1Char('/') || arg.at(0) == QLatin1Char('-'))
           && arg.mid(1).compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0;
}

// The automation service of the run: the bus name when it is free, the objects, the per-user
// activation file. A run without a session bus has none.
std::unique_ptr<TCAutomationService> StartAutomationService()
{
    // No bus is started for the run (no autolaunch): a session without one has no service.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    auto service = std::make_unique<TCAutomationService>(bus);
    if (!service->Start())
        return nullptr;
    TCAutomationService::WriteActivationFile(QCoreApplication::applicationFilePath());
    return service;
}

// The interactive start: the main frame, the files in child frames, the open dialog, the loop.
// A start for another program (/Automation) shows no window and opens nothing by itself: the
// client does, and the run ends when its last client object is gone and the window is hidden.
int RunWithWindows(CZelApp& zel, std::unique_ptr<TCAutomationService>& automation)
{
    // Only a start for another program is embedded here (/Embedding itself ends).
    const bool automated = zel.m_embedded;
    auto owned = std::make_unique<CMainFrame>();
    CMainFrame& frame = *owned;
    // A desktop that logs out (SIGTERM) ends the program as File > Exit would.
    TerminationWatcher termination([&owned] {
        if (owned)
            EndAsExit(*owned);
    });
    frame.ApplySavedPlacement();
    frame.ApplyMenuBarOption();
    frame.StartAutoSaveTimer();
    // Interactive starts only: the socket later starts hand their files to, the desktop's
    // registration, the recent files.
    InstanceServer instance;
    instance.Listen();
    const CZelApp::Services& services = CZelApp::GetServices();
    if (services.registerShellTypes)
        services.registerShellTypes();
    if (services.loadRecentFileList)
        services.loadRecentFileList();
    zel.m_onDocumentOpened = [&frame](CZelDoc* doc) { frame.AddDocumentWindow(doc); };
    if (automated) {
        if (!automation || !automation->OwnsName()) {
            std::fprintf(stderr, "mirview: /Automation: %s\n",
                         automation ? "another program already serves ZEL90.IF on the session bus"
                                    : "no session bus to serve automation on");
            zel.m_onDocumentOpened = nullptr;
            owned.reset();
            zel.ExitInstance();
            return 2;
        }
        // Nobody holds an object and the window is hidden: the run has nothing left to do. A
        // run that only ever had stateless callers ends when they stopped calling.
        const auto endWhenHidden = [&frame] {
            if (!frame.isVisible())
                QMetaObject::invokeMethod(&frame, [&frame] { EndAsExit(frame); }, Qt::QueuedConnection);
        };
        automation->lastClientGone = endWhenHidden;
        automation->idle = endWhenHidden;
        zel.FinishStartUp();
        const int code = termination.Requested() ? 0 : QApplication::exec();
        zel.m_onDocumentOpened = nullptr;
        frame.CloseAllChildren();
        automation.reset();
        owned.reset();
        const int exitCode = zel.ExitInstance();
        return code != 0 ? code : exitCode;
    }
    // What a run that ended unexpectedly left comes first, before the main window shows; each
    // chosen copy gets a window.
    zel.RunRecovery();
    frame.ShowAsPlaced();
    // Conversions on File Open show their progress over the main window.
    SetVerboseMode(1, &frame);
    for (CZelDoc* doc : zel.OpenCommandLineFiles())
        frame.OnUpdateFrameTitle(doc);
    const QStringList named = NamedFiles(zel.Arguments());
    // A named file that is not there is said so, once per file (an open that failed has said
    // why itself).
    for (const QString& name : MissingFiles(named))
        AppMessageBox(MissingFileText(name), fw::MB_OK | fw::MB_ICONSTOP);
    // A run that ended in full screen starts in it: the frame covers its monitor's work area.
    if (const TCAppEnv* env = GetAppEnv(); env && env->GetOptionU8(kFullScreenOption))
        frame.FitToMonitorWorkArea();
    zel.FinishStartUp();
    BuildKeyboardLayoutList();
    // The keyboard goes to the active document's view.
    if (CZelView* view = frame.GetActiveView())
        view->setFocus();
    // The tip of the day, while its start-up box is ticked.
    if (!termination.Requested()) {
        TipDialog tips;
        if (tips.m_bStartUp)
            tips.DoModal();
    }
    // A start without files asks for them; files named on the command line are what the user
    // wanted to see.
    if (!termination.Requested() && named.isEmpty())
        frame.OnCommand(CMainFrame::kIdFileOpen);
    const int code = termination.Requested() ? 0 : QApplication::exec();
    zel.m_onDocumentOpened = nullptr;
    frame.CloseAllChildren();
    automation.reset();
    // The windows and their views go before the documents they show.
    SetVerboseMode(0, nullptr);
    owned.reset();
    const int exitCode = zel.ExitInstance();
    return code != 0 ? code : exitCode;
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

bool InstallToolkitTexts(unsigned short language)
{
    // One translator for the whole run; a later call replaces it.
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    QLocale::Language lang = QLocale::AnyLanguage;
    switch (language) {
    case 0x0412: lang = QLocale::Korean; break;
    case 0x0411: lang = QLocale::Japanese; break;
    case 0x0804: lang = QLocale::Chinese; break;
    default: return false; // the toolkit's own texts are English
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(lang), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    return true;
}

bool StartUpServices()
{
    if (ScreenAvailable())
        fw::ui::InstallWidgetPrompts();
    g_uiLanguage = ChooseUiLanguage();
    if (!LoadSatelliteResources(g_uiLanguage))
        return false;
    // The toolkit's dialogs and buttons (file dialogs, OK/Cancel) speak the interface's language too.
    InstallToolkitTexts(g_uiLanguage);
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
    // Companion data files keep the layout the user's automation last asked for.
    TCMergeData::LoadApproveUnicode();

    InstallDocumentServices();
    // The background spelling session as the correction table last left it (its dictionaries
    // load at the first word checked).
    EnableBackgroundSpelling(StoredBackgroundSpelling());
    return true;
}

int RunMirview(int argc, char** argv)
{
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

    if (AsksForHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return 0;
    }

    // A start without any display (a batch conversion over ssh, a cron job) runs off-screen
    // instead of failing for want of a window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CZelApp& zel = TheApp();
    if (!zel.InitApplication())
        return 0;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The hand-over runs before the rest of the services: a start that hands over loads nothing.
    InstallShellRoadServices();
    // A start for another program is the bus's to hand out: it hands nothing over.
    const bool automated = std::any_of(args.begin() + 1, args.end(), IsAutomationSwitch);
    if (!automated && CZelApp::GetServices().findAppInstance && CZelApp::GetServices().findAppInstance(args)) {
        zel.m_handedOver = true;
        return zel.ExitInstance();
    }
    if (!StartUpServices()) {
        fw::Prompt(QString::fromLatin1(kMissingResources), fw::ProgramCaption(), fw::MB_OK);
        return 1;
    }
    zel.InitCore(args);
    // Every run serves automation while it runs (when the name is free), before any window.
    std::unique_ptr<TCAutomationService> automation = StartAutomationService();
    if (zel.ProcessImportSwitches() == -1)
        return zel.ExitInstance();
    // A print start prints its file and ends.
    if (zel.ProcessPrintSwitches())
        return zel.ExitInstance();
    // /O and /V ran above (with no instance running this start goes on by itself), /G and /V are
    // taken by the files' opening, /A ran its job.
    for (int i = 1; i < argc; ++i)
        if (IsSwitch(argv[i]) && !std::strchr("gGvVaAoO", argv[i][1]))
            std::fprintf(stderr, "mirview: the switch %s is not yet available\n", argv[i]);

    if (ScreenAvailable() || zel.m_embedded)
        return RunWithWindows(zel, automation);
    // Without a display nothing can wait for the user: what a run left is reported, the files
    // are opened and reported.
    zel.RunRecovery();
    const std::vector<CZelDoc*> opened = zel.OpenCommandLineFiles();
    zel.FinishStartUp();
    QSet<QString> openedPaths;
    for (CZelDoc* doc : opened) {
        std::fprintf(stderr, "mirview: opened %s (%d pages)\n", qUtf8Printable(doc->GetPathName()),
                     int(doc->GetBodyPageCount()));
        openedPaths.insert(QFileInfo(doc->GetPathName()).absoluteFilePath());
    }
    // A named file that is not there, or did not open (its open printed why), fails the start.
    bool failed = false;
    for (const QString& name : NamedFiles(args)) {
        if (!QFileInfo(name).isFile()) {
            std::fprintf(stderr, "mirview: %s\n", qUtf8Printable(MissingFileText(name)));
            failed = true;
        } else if (!openedPaths.contains(QFileInfo(name).absoluteFilePath())) {
            failed = true;
        }
    }
    const int code = zel.ExitInstance();
    return code == 0 && failed ? kNotOpenedExit : code;
}
