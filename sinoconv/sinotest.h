// Test support for the Hanja library: a private copy of the dictionary the build made (lookups
// write frequencies), a profile and runtime folder of the test's own, the library loaded by path
// as a program loads it, and the library's code run in this process with a satellite.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <string>
#include <vector>

#include "framework/codepage.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xbase/xbase.h"
#include "pathstore.h"
#include "sinoconv.h"
#include "sinoconv/module.h"
#include "mir_testdirs.h"

namespace sinotest {

inline constexpr int kConversionUnits = SINOCONV_CONVERSION_UNITS;
inline const QString kBin = QStringLiteral(MIR_BINARY_DIR "/bin");
inline const QString kDictionary = QStringLiteral(MIR_BINARY_DIR "/share/mirview/SysDic");
inline const QString kLibrary = kBin + QStringLiteral("/libsinoconv.so");
inline const QString kHost = kBin + QStringLiteral("/mir_sinoconv_host");

// A fresh profile whose shared dictionary folder is a copy of the built one, and a runtime folder
// of its own (the library's locks); everything is put back on destruction.
class Dictionary {
public:
    Dictionary()
    {
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // The interface language: Korean, whatever the session's locale.
        fw::ProfileWrite(fw::ProfileRoot::User, QString(fw::kAppProfileKey) + QStringLiteral("\\Resource Language"),
                         QStringLiteral("ID"), fw::ProfileValue::Dword(1042));
        QDir().mkpath(Folder());
        for (const QString& name : QDir(kDictionary).entryList(QDir::Files))
            QFile::copy(kDictionary + u'/' + name, Folder() + u'/' + name);
        TRegSetSysDicPath(Folder());
    }
    ~Dictionary()
    {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtimeBefore);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    QString Folder() const { return m_dir.filePath(QStringLiteral("SysDic")); }
    QString File(const char* name) const { return Folder() + u'/' + QLatin1String(name); }
    QString Root() const { return m_dir.path(); }
    QString ProfileRoot() const { return m_profile.Root(); }
    QByteArray Bytes(const char* name) const
    {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
    bool m_hadRuntime = false;
    QByteArray m_runtimeBefore;
};

// Message boxes of the library, recorded (answered OK).
struct Prompts {
    static std::vector<std::pair<QString, QString>>& Shown()
    {
        static std::vector<std::pair<QString, QString>> shown;
        return shown;
    }
    static int Record(const char16_t* text, const char16_t* caption, unsigned)
    {
        Shown().push_back({QString::fromUtf16(text), QString::fromUtf16(caption)});
        return 1;
    }
};

// libsinoconv.so loaded by path, its functions fetched by name; unloaded again at the end, so
// the next test meets a freshly loaded library.
class Library {
public:
    Library()
    {
        m_handle = dlopen(QFile::encodeName(kLibrary).constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << dlerror();
        Prompts::Shown().clear();
        if (m_handle)
            Get<SinoconvPrompt (*)(SinoconvPrompt)>("SinoconvSetPrompt")(&Prompts::Record);
    }
    ~Library()
    {
        if (!m_handle)
            return;
        dlclose(m_handle);
        // Really gone: its state does not reach the next test.
        EXPECT_EQ(dlopen(QFile::encodeName(kLibrary).constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <class F>
    F Get(const char* name) const
    {
        return reinterpret_cast<F>(m_handle ? dlsym(m_handle, name) : nullptr);
    }

private:
    void* m_handle = nullptr;
};

// The library's code in this process, with the Korean satellite (or the given one) and its
// message boxes recorded; undone at the end.
class Core {
public:
    explicit Core(const char* satellite = "sinoconv_0412.so", unsigned short language = 1042)
    {
        m_satellite = dlopen(QFile::encodeName(kBin + u'/' + QLatin1String(satellite)).constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_satellite, nullptr);
        sino::AttachModuleWithSatellite(m_satellite, language);
        m_hook = sino::SetPromptHook(&Prompts::Record);
        Prompts::Shown().clear();
    }
    ~Core()
    {
        sino::SetPromptHook(m_hook);
        sino::DetachModule();
        if (m_satellite)
            dlclose(m_satellite);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

private:
    void* m_satellite = nullptr;
    sino::PromptHook m_hook = nullptr;
};

// Acts on the modal dialogs of the code under test: each step is tried on the active modal
// window every few milliseconds until it returns true, then the next one waits for its turn.
// Past the time limit every modal window is closed, so a test never hangs.
class ModalScript : public QObject {
public:
    using Step = std::function<bool(QWidget* modal)>;
    explicit ModalScript(int limitMs = 30000) : m_limit(limitMs)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start();
    }
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    bool Finished() const { return m_next == m_steps.size(); }
    bool TimedOut() const { return m_timedOut; }

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_clock.elapsed() > m_limit) {
            m_timedOut = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (modal && m_next < m_steps.size() && m_steps[m_next](modal))
            ++m_next;
    }
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_limit;
    bool m_timedOut = false;
};

// A host program running one command of mir_sinoconv_host; its lines as they come.
class Host {
public:
    explicit Host(const QStringList& arguments, const QString& library = kLibrary)
    {
        m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_process.start(kHost, QStringList{library} + arguments);
    }
    ~Host()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits (up to timeoutMs) for a line; true when it came.
    bool WaitFor(const QByteArray& line, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (Lines().contains(line))
                return true;
            if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
                return Lines().contains(line);
            m_process.waitForReadyRead(20);
        }
        return Lines().contains(line);
    }
    QList<QByteArray> Lines()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.split('\n');
    }
    QByteArray Last() { return Lines().size() > 1 ? Lines()[Lines().size() - 2] : QByteArray(); }
    // Asks the host to end; Quit also waits until it has.
    void AskToQuit()
    {
        m_process.write("quit\n");
        m_process.waitForBytesWritten(5000);
    }
    void Quit()
    {
        AskToQuit();
        m_process.waitForFinished(10000);
    }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

inline QByteArray Ks(const QString& text) { return fw::UnicodeToAnsi(text); }

// A user word appended to the dictionary's user word table.
inline void AddUserWord(const Dictionary& d, const QString& key, const QByteArray& hex, const QString& meaning)
{
    fw::xbase::Table t;
    ASSERT_TRUE(t.Open(d.File("HJUSRD.DAT")));
    ASSERT_TRUE(t.OpenIndex(d.File("HJUSRI.DAT")));
    ASSERT_EQ(t.AppendBlank(), 0);
    t.SetFieldBytes(t.FieldNumber("WORDKEY"), Ks(key));
    t.SetFieldBytes(t.FieldNumber("HANJA"), hex);
    t.SetFieldBytes(t.FieldNumber("MEAN"), Ks(meaning));
    t.SetFieldLong(t.FieldNumber("FREQUENCY"), 0);
    ASSERT_TRUE(t.Flush());
}

// Writes FREQUENCY of the rows of a table found under a tag.
inline void SetFrequency(const QString& data, const QString& index, const char* tag, const QByteArray& key, long value)
{
    fw::xbase::Table t;
    ASSERT_TRUE(t.Open(data));
    ASSERT_TRUE(t.OpenIndex(index));
    t.SelectTag(t.TagNumber(tag));
    ASSERT_EQ(t.Seek(key), fw::xbase::kSuccess);
    t.SetFieldLong(t.FieldNumber("FREQUENCY"), value);
    ASSERT_TRUE(t.Flush());
}

} // namespace sinotest
