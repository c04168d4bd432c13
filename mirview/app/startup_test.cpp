#include "app/startup.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/satellite.h"
#include "docfile/zeldoc.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
// How long a started program may take to end: it ends in seconds, but under the sanitizers on a
// machine busy with the other tests a start-up and a conversion have taken over a minute.
constexpr int kProgramWaitMs = 300000;

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QString& program, const QStringList& args, const QString& locale = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A user's locale, as a desktop session sets it.
    if (!locale.isEmpty()) {
        env.insert("LANG", locale);
        env.insert("LC_ALL", locale);
    }
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(kProgramWaitMs)) << program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void StoreLanguage(const fw::ProfileValue& value)
{
    ASSERT_TRUE(fw::ProfileWrite(fw::ProfileRoot::User, QString(fw::kAppProfileKey) + "\\Resource Language", "ID", value));
}

unsigned short LoadedLanguage()
{
    auto language = reinterpret_cast<fw::SatelliteLanguage>(dlsym(SatelliteResourceHandle(), fw::kSatelliteLanguageSymbol));
    return language ? language() : 0;
}

} // namespace

TEST(Startup, VersionHelpAndCleanExit)
{
    fw::TempProfile env;
    ProgramRun r = RunProgram(kProgram, {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("mirview ")) << r.out.toStdString();

    r = RunProgram(kProgram, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* s : {"/O, /V", "/A src dst", "/C, /M, /T", "/H, /IT, /R, /W", "/G<n>", "/0 ... /11", "not yet available"})
        EXPECT_TRUE(r.out.contains(s)) << s;
    // The usual ways of asking for help give it too; "-h" before a file stays the import switch.
    for (const QStringList& ask : {QStringList{"/?"}, QStringList{"-?"}, QStringList{"-h"}, QStringList{"/H"}}) {
        SCOPED_TRACE(ask.join(' ').toStdString());
        const ProgramRun help = RunProgram(kProgram, ask);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out, r.out);
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    }

    r = RunProgram(kProgram, {});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("resource Dlls"));

    // A job that could not be done is not reported as done.
    r = RunProgram(kProgram, {"-A", "in.mrt", "out.mrt"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("in.mrt could not be opened")) << r.err.toStdString();
    r = RunProgram(kProgram, {"/3", "in.mrt"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("translation")) << r.err.toStdString();
    EXPECT_EQ(RunProgram(kProgram, {"--bogus"}).exitCode, 2);
}

// The platform's standard switches and the hand-over switches say what they do: /Automation
// and /Embedding end the start with their reason (not taken for /A, not "not yet available");
// /O and /o without a running instance open the file here without a word about the switch.
TEST(Startup, StandardAndHandOverSwitchesSayWhatTheyDo)
{
    fw::TempProfile env;
    QTemporaryDir runtime; // no instance runs for this user here
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString welcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        // Without a session bus there is nobody to serve (the bus itself is tested with the service).
        {{"/Automation"}, 2, "no session bus to serve automation on"},
        {{"-automation"}, 2, "no session bus to serve automation on"},
        {{"/Embedding"}, 2, "embedding documents in other programs is not available"},
        {{"/o", welcome}, 0, "opened"},
        {{"/O", welcome}, 0, "opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("XDG_RUNTIME_DIR", runtime.path());
        e.remove("DBUS_SESSION_BUS_ADDRESS");
        p.setProcessEnvironment(e);
        p.start(kProgram, c.args);
        ASSERT_TRUE(p.waitForFinished(kProgramWaitMs));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_FALSE(err.contains("not yet available")) << err.toStdString();
        EXPECT_FALSE(err.contains("needs a source")) << err.toStdString();
    }
}

TEST(Startup, ABatchConversionNeedsNoDisplay)
{
    // Started from a shell with no window system and no platform chosen.
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString source = dir.filePath("in.mrt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), source));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(kProgram, {"/A", source, dir.filePath("out.mrt")});
    ASSERT_TRUE(p.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(dir.filePath("out.mrt")).size(), 0);
}

TEST(Startup, TheToolkitsOwnTextsFollowTheInterfaceLanguage)
{
    const auto ok = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    ASSERT_EQ(ok(), QStringLiteral("Cancel"));
    EXPECT_TRUE(InstallToolkitTexts(0x0412));
    EXPECT_EQ(ok(), QString::fromUtf8("취소"));
    // English: the built-in texts again.
    EXPECT_FALSE(InstallToolkitTexts(0x0409));
    EXPECT_EQ(ok(), QStringLiteral("Cancel"));
}

TEST(Startup, MissingSatelliteStopsWithTheMessage)
{
    fw::TempProfile env;
    QTemporaryDir dir;
    const QString copy = dir.path() + "/mirview";
    ASSERT_TRUE(QFile::copy(kProgram, copy));
    const ProgramRun r = RunProgram(copy, {});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("You have resource Dlls missing. Please install again.")) << r.err.toStdString();
}

TEST(Startup, LanguageFromTheProfileElseDetected)
{
    const QByteArray savedLocale = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ko_KR.UTF-8");
    struct Case {
        const char* name;
        fw::ProfileValue stored;
        unsigned short language;
    } cases[] = {
        {"missing", {}, 0x0412},
        {"0800", fw::ProfileValue::Dword(0x0800), 0x0412},
        {"0", fw::ProfileValue::Dword(0), 0x0412},
        {"low 16 bits", fw::ProfileValue::Dword(1042 + 65536), 0x0412},
        {"English", fw::ProfileValue::Dword(1033), 0x0409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::TempProfile env;
        if (c.stored.type != fw::ProfileType::None)
            StoreLanguage(c.stored);
        EXPECT_EQ(ChooseUiLanguage(), c.language);
    }
    qputenv("LC_ALL", savedLocale);
}

TEST(Startup, SatelliteResourcesByLanguage)
{
    struct Case {
        unsigned short language;
        unsigned short loaded;
    } cases[] = {{0, 0x0409}, {0x0412, 0x0412}, {0x0411, 0x0409}, {0x0409, 0x0409}};
    // The source of strings the process had comes back: later tests of the same process read
    // their texts from it.
    struct Restore {
        void* module = fw::ResourceModule();
        unsigned short language = LoadedLanguage();
        ~Restore()
        {
            if (!module)
                fw::SetResourceModule(nullptr);
            else
                LoadSatelliteResources(language);
        }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(LoadSatelliteResources(c.language));
        EXPECT_EQ(LoadedLanguage(), c.loaded);
        EXPECT_EQ(fw::ResourceModule(), SatelliteResourceHandle());
        EXPECT_FALSE(fw::LoadResourceString(130).isEmpty());
    }
}

// A file named on the command line that is no document, or is not there: one message that names
// it, and a start that does not report success.
TEST(Startup, AFileThatDoesNotOpenIsNamedOnceAndFailsTheStart)
{
    fw::TempProfile env;
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.mrt");
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x6f\x00\x01\x02 not a document at all, whatever its name says", 48));
    f.close();
    const QString missing = dir.filePath("missing.mrt");
    for (const QString& file : {damaged, missing}) {
        SCOPED_TRACE(file.toStdString());
        const ProgramRun r = RunProgram(kProgram, {file});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err.count(file), 1) << r.err.toStdString();
    }
    // The damaged file's message shows its first bytes two digits a byte.
    const ProgramRun r = RunProgram(kProgram, {damaged});
    EXPECT_TRUE(r.err.contains("6f 00 01 02")) << r.err.toStdString();
    // A good file beside them still opens; the start still fails for the other one.
    const QString good = dir.filePath("good.mrt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), good));
    const ProgramRun both = RunProgram(kProgram, {good, missing});
    EXPECT_TRUE(both.err.contains("opened " + good)) << both.err.toStdString();
    EXPECT_NE(both.exitCode, 0);
    EXPECT_EQ(RunProgram(kProgram, {good}).exitCode, 0);
}

// The pages of a document do not change with the user's locale: the faces it names resolve to
// the same fonts whatever language fontconfig lists their names in.
TEST(Startup, PageImagesAreTheSameUnderEveryLocale)
{
    // The Korean locale is one scripts/deps generates.
    QProcess locale;
    locale.start("locale", {"-a"});
    ASSERT_TRUE(locale.waitForFinished(10000));
    ASSERT_TRUE(QString::fromUtf8(locale.readAllStandardOutput()).contains("ko_KR.utf8", Qt::CaseInsensitive))
        << "the ko_KR.UTF-8 locale is not generated (scripts/deps makes it)";
    fw::TempProfile env;
    QTemporaryDir dir;
    QMap<QString, QByteArray> pages[2];
    const char* locales[] = {"C.UTF-8", "ko_KR.UTF-8"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(locales[i]);
        const QString folder = dir.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + "/welcome.mrt";
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), copy));
        const ProgramRun r = RunProgram(kProgram, {"/T", copy}, QString::fromLatin1(locales[i]));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& name : QDir(folder).entryList({"*.tif"}, QDir::Files)) {
            QFile page(folder + "/" + name);
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            pages[i][name] = page.readAll();
        }
    }
    ASSERT_EQ(pages[0].size(), 2) << "the sample has two pages";
    EXPECT_EQ(pages[0].keys(), pages[1].keys());
    for (const QString& name : pages[0].keys())
        EXPECT_TRUE(pages[0][name] == pages[1][name]) << name.toStdString() << " differs";
}

namespace {

// A TIFF page as an image (ImageMagick reads the fax-coded pages); null without the tool.
QImage TiffPage(const QString& tiff, const QString& png)
{
    QProcess convert;
    convert.start("convert", {tiff, png});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    return QImage(png);
}

int Ink(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

// The sample numbers its pages centred below the text area ("- 1 -", 2 mm under it): the page
// images show each number there and nowhere else along that line.
TEST(Startup, PageNumbersStandCentredBelowTheTextOfEveryPage)
{
    fw::TempProfile env;
    QTemporaryDir dir;
    const QString copy = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), copy));
    const ProgramRun r = RunProgram(kProgram, {"/T", copy});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Where the number's box lies, from the document's own layout and numbering (200 dpi pages).
    CZelDoc doc;
    ASSERT_TRUE(doc.LoadFromCompoundFile(copy));
    const TCPage* page = doc.GetBodyPages()->GetAt(0);
    const TCPageNumberFormat* format = doc.GetPagination()->GetFormat(0);
    ASSERT_TRUE(page && format);
    const auto px = [](int twips) { return twips * 200 / 1440; };
    const int top = px(page->m_paper.m_height - page->m_layout.m_bottom + format->GetDistance());
    const int height = px((format->GetSize() ? format->GetSize() : 200) + 40);
    const int centre = px(page->m_layout.m_left + (page->m_paper.m_width - page->m_layout.m_left - page->m_layout.m_right) / 2);
    const QRect box(centre - 40, top - 2, 80, height + 4);
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        images[i] = TiffPage(dir.filePath(QString("welcome%1.tif").arg(i + 1)), dir.filePath(QString("p%1.png").arg(i + 1)));
        if (images[i].isNull())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        SCOPED_TRACE(i + 1);
        EXPECT_GT(Ink(images[i], box), 30) << "no number at the foot of the page";
        // Left and right of it the line is empty: the number is centred, not at an edge.
        EXPECT_EQ(Ink(images[i], box.translated(-300, 0)), 0);
        EXPECT_EQ(Ink(images[i], box.translated(300, 0)), 0);
    }
    // "- 1 -" and "- 2 -" differ.
    EXPECT_NE(images[0].copy(box), images[1].copy(box));
}
