#include "app/appservices.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "app/hyperhistory.h"
#include "app/satellite.h"
#include "app/startup.h"
#include "app/mainframe.h"
#include "app/zelapp.h"
#include "dialogs/newerversiondlg.h"
#include "framework/ui/propertysheet.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/lineedit.h"
#include "model/modelhooks.h"
#include "model/modelprompt.h"
#include "model/style.h"
#include "pictures/pageimages.h"
#include "present/zelscreen.h"

namespace {

constexpr size_t kFieldShadeOption = 1288;
constexpr size_t kFieldTextOption = 1292;
constexpr size_t kHyperlinkOption = 1296;
// The table defaults' creation option read when a frame gets its first line: the alignment of a
// new cell's first paragraph.
constexpr size_t kCellAlignmentDefault = 20;

// Where each conversion of a format starts ("%%" is none).
std::vector<qsizetype> ConversionStarts(const QString& format)
{
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) != QLatin1Char('%'))
            continue;
        if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('%'))
            ++i;
        else
            starts.push_back(i);
    }
    return starts;
}

void ShowMessageWithArguments(int stringId, const std::vector<int>& args)
{
    if (args.empty()) {
        ModelShowMessage(stringId);
        return;
    }
    AppMessageBox(FormatWithArguments(fw::LoadResourceString(unsigned(stringId)), args), fw::MB_OK);
}

QString StyleSheetFolder()
{
    QString path;
    return GetUserDataPath(path, 0) ? path : QString();
}

int DefaultCellAlignment()
{
    const TCAppEnv* env = GetAppEnv();
    return env ? env->TableDefaults()[kCellAlignmentDefault] & 0x0F : 0;
}

} // namespace

QString FormatWithArguments(const QString& format, const std::vector<int>& args)
{
    const std::vector<qsizetype> starts = ConversionStarts(format);
    if (starts.empty())
        return fw::FormatWithArgument(format, 0);
    // Each piece holds one conversion and the text up to the next one.
    QString out = fw::FormatWithArgument(format.left(starts.front()), 0);
    for (size_t k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : format.size();
        const QString piece = format.mid(starts[k], end - starts[k]);
        if (k < args.size())
            out += fw::FormatWithArgument(piece, args[k]);
        else // a leading conversion takes the argument, so the piece's own gives nothing
            out += fw::FormatWithArgument(QStringLiteral("%c") + piece, 0).mid(1);
    }
    return out;
}

namespace {
QString g_programFolderForTesting;
bool g_screenForTesting = false;
}

void SetScreenAvailableForTesting(bool available) { g_screenForTesting = available; }

QString NameInMessage(const QString& format, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    if (format.contains(QLatin1String("%s")))
        return QString(format).replace(QLatin1String("%s"), name);
    return format.isEmpty() ? name : name + QStringLiteral(": ") + format;
}

bool ScreenAvailable()
{
    if (g_screenForTesting)
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SetProgramFolderForTesting(const QString& folder) { g_programFolderForTesting = folder; }

QString ProgramFolder()
{
    if (!g_programFolderForTesting.isEmpty())
        return g_programFolderForTesting;
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath() + QLatin1Char('/');
}

void TakeFieldColoursFromOptions(const TCAppEnv& env)
{
    TCFieldColorOptions& colours = FieldColorOptions();
    colours.shade = env.GetOptionU32(kFieldShadeOption);
    colours.text = env.GetOptionU32(kFieldTextOption);
    colours.hyperlink = env.GetOptionU32(kHyperlinkOption);
}

bool ShowNewerVersionNotice() { return RunNewerVersionNotice(); }

uint32_t KeepUserDisplayOptions(uint32_t storedOptions)
{
    DisplayOptionBits bits;
    bits.SetWord(storedOptions);
    bits.RefreshFromOptions();
    // The two top bits belong to no field; they stay as stored.
    return (storedOptions & 0xC0000000u) | bits.GetWord();
}

void InstallApplicationServices()
{
    InstallHyperlinkServices();
    // A closed show window goes back to the main frame, which drops it from its document.
    CZelScreen::DestroyedNotice() = [](CZelScreen* screen, int lastPage) {
        CMainFrame::OnPresentationDestroyed(screen, lastPage);
    };
    ModelHooks().uiLanguage = [] { return int(UiLanguage()); };
    SetModelMessageHook(ShowMessageWithArguments);
    StyleServices().userDataPath = StyleSheetFolder;
    StyleServices().programFolder = ProgramFolder;
    CZelDoc::GetServices().newerVersionNotice = ShowNewerVersionNotice;
    TCZelOp::SetUserOptionsFilter(KeepUserDisplayOptions);
    // Property sheets pick their font by the program's interface language.
    fw::ui::SetProgramLanguageProvider([] { return uint16_t(UiLanguage()); });
    LineEditHooks().defaultCellAlignment = DefaultCellAlignment;
    // Bitmaps by number (the broken-picture stand-in, the overflow mark) from the satellite.
    SetResourceBitmapLoader(SatelliteBitmap);
    // The batch switches /C, /M and /T write every page beside the document as a numbered picture,
    // all pages or none.
    CZelApp::GetServices().exportPagesAsImages = [](CZelDoc* doc, int imageType, int dpi) {
        return doc ? ExportAllPagesAsImages(*doc, doc->GetPathName(), dpi, imageType) : -1;
    };
}
