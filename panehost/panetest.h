// Test support: a program folder of its own holding copies of the pane modules the build made for
// the tests, a fresh profile and cache folder, and the counts a module keeps of what was done
// with it.
#pragma once

#include <dlfcn.h>

#include <array>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/profile_testing.h"
#include "panehost/dlvlist.h"
#include "panehost/hostmodule.h"
#include "mir_testdirs.h"

namespace panetest {

class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
        QDir().mkpath(m_dir.filePath(QStringLiteral("program")));
        m_folder = std::make_unique<panehost::ScopedModuleFolder>(ProgramFolder());
        ASSERT_TRUE(panehost::Ready()) << "panehost's satellite did not load";
    }
    void TearDown() override
    {
        m_folder.reset();
        if (m_hadCache)
            qputenv("XDG_CACHE_HOME", m_savedCache);
        else
            qunsetenv("XDG_CACHE_HOME");
    }

    QString ProgramFolder() const { return m_dir.filePath(QStringLiteral("program")); }
    // Copies a module the build made (alpha, beta, gamma, broken) into the program folder.
    void AddModule(const char* name, const QString& as = {})
    {
        const QString from = QStringLiteral(MIR_BINARY_DIR "/panehost-testmodules/%1.dlv").arg(QLatin1String(name));
        const QString to = ProgramFolder() + u'/' + (as.isEmpty() ? QLatin1String(name) + QStringLiteral(".dlv") : as);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    void RemoveModule(const QString& file) { ASSERT_TRUE(QFile::remove(ProgramFolder() + u'/' + file)); }
    QString CachePath() const { return panehost::GetDLVCachePath(); }

    // created, told, last code, releases, applications, second calls, settings calls, last id;
    // all -1 while the module is not loaded.
    std::array<int, 8> Counts(const QString& file) const
    {
        std::array<int, 8> out;
        out.fill(-1);
        void* h = dlopen(QFile::encodeName(ProgramFolder() + u'/' + file).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            return out;
        if (auto f = reinterpret_cast<void (*)(int*)>(dlsym(h, "TestPaneCounts")))
            f(out.data());
        dlclose(h);
        return out;
    }

    QTemporaryDir m_dir;
    fw::TempProfile m_profile;

private:
    std::unique_ptr<panehost::ScopedModuleFolder> m_folder;
    bool m_hadCache = false;
    QByteArray m_savedCache;
};

inline QStringList Names(const panehost::DLVList& list)
{
    QStringList out;
    for (const auto& r : list)
        out << r.fileName;
    return out;
}

} // namespace panetest
