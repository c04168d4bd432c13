#include "app/startup.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <QProcess>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/satellite.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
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
        {{"/Automation"}, 2, "the automation service is not available yet"},
        {{"-automation"}, 2, "the automation service is not available yet"},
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
        p.setProcessEnvironment(e);
        p.start(kProgram, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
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
    ASSERT_TRUE(p.waitForFinished(30000));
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(LoadSatelliteResources(c.language));
        EXPECT_EQ(LoadedLanguage(), c.loaded);
        EXPECT_EQ(fw::ResourceModule(), SatelliteResourceHandle());
        EXPECT_FALSE(fw::LoadResourceString(130).isEmpty());
    }
}
