/*
 * Keeps the one Module that the conversion code shares: the language satellite with its strings
 * and count tables, the dictionary tables, the last word results and the message hook. Attaching
 * comes first, because strings and count tables come from the satellite. The dictionary tables are
 * made and opened later, on the first call that needs them, and stay open for the calls after it.
 * Detaching closes the tables, then releases the satellite, and leaves the module ready to be
 * attached again.
 */
#include "sinoconv/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>

#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "pathstore.h"
#include "satloader.h"
#include "sinoconv/wordparts.h"

namespace sino {

namespace {

// Shown while the tables open; made at most once per opening and gone when the opening ends.
class WaitWindow {
public:
    // Does nothing without a QApplication, so a process without widgets can open the tables too.
    // Later calls during the same opening keep the first call's texts.
    void Show(const QString& title = {}, const QString& text = {})
    {
        if (m_dialog || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_dialog = std::make_unique<WaitDialog>();
        m_dialog->SetTexts(title, text);
        m_dialog->show();
        // Lets the dialog paint before the opening blocks the thread; user input is held back so
        // that no click or key can start another lookup in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    std::unique_ptr<WaitDialog> m_dialog;
};

// These bytes are what CollectSyllableCandidates walks for its KS and extended candidates.
void LoadCountTables(Module& m)
{
    m.counts.characters = {};
    m.counts.extended = {};
    const QByteArrayView characters = fw::SatelliteData(m.satellite, "HANJATBL");
    const QByteArrayView extended = fw::SatelliteData(m.satellite, "EXTHANJATBL");
    m.counts.characters = {reinterpret_cast<const uint8_t*>(characters.data()), size_t(characters.size())};
    m.counts.extended = {reinterpret_cast<const uint8_t*>(extended.data()), size_t(extended.size())};
}

// Takes "KorUserDic" for this process; false when another process holds it.
bool TakeUserLock(Module& m)
{
    if (m.userLock >= 0)
        return true;
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/KorUserDic"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    // LOCK_NB makes the call return at once instead of waiting for the other process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m.userLock = fd;
    return true;
}

} // namespace

// Built on the first call and the same object from then on.
Module& TheModule()
{
    static Module module;
    return module;
}

// Returns the per-user folder, made on demand, or an empty string when it cannot be used. Without
// XDG_RUNTIME_DIR the name carries the user id, such as -1000, because the temporary folder is
// shared between users.
QString RuntimeFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder = base.isEmpty() ? QDir::tempPath() + QStringLiteral("/mirview-%1").arg(::getuid())
                                    : base + QStringLiteral("/mirview");
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else's folder of that name is not used.
    struct stat st {};
    // lstat does not follow links, so a symbolic link of that name is refused even when it points
    // to a folder.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return folder;
}

void AttachModule(const void* addressInLibrary)
{
    Module& m = TheModule();
    unsigned short language = 0;
    m.satellite = LoadLanguageSatellite(addressInLibrary, "sinoconv", &language);
    m.ownsSatellite = m.satellite != nullptr;
    // 1033 stands in when the loader reports no language.
    m.language = language ? language : 1033;
    m.strings = m.satellite ? reinterpret_cast<fw::SatelliteLookup>(dlsym(m.satellite, fw::kSatelliteLookupSymbol)) : nullptr;
    m.ready = m.strings != nullptr;
    // This text is written out here because translated strings would have to come from the very
    // satellite that is unavailable.
    if (!m.ready) {
        ShowMessage(QStringLiteral("Couldn't find resource DLLs for sinoconv.Dll"), QStringLiteral("Error"),
                    fw::MB_OK | fw::MB_ICONERROR);
        return;
    }
    LoadCountTables(m);
}

// The caller keeps ownership of the satellite, so DetachModule will not close it. A missing string
// lookup leaves ready false without a message.
void AttachModuleWithSatellite(void* satellite, unsigned short language)
{
    Module& m = TheModule();
    m.satellite = satellite;
    m.ownsSatellite = false;
    m.language = language ? language : 1033;
    m.strings = satellite ? reinterpret_cast<fw::SatelliteLookup>(dlsym(satellite, fw::kSatelliteLookupSymbol)) : nullptr;
    m.ready = m.strings != nullptr;
    LoadCountTables(m);
}

// Tables are closed and destroyed before the satellite is unloaded. The message hook and the
// language keep their values.
void DetachModule()
{
    Module& m = TheModule();
    if (m.userLock >= 0) {
        ::flock(m.userLock, LOCK_UN);
        ::close(m.userLock);
    }
    m.userLock = -1;
    m.userDictionaryElsewhere = false;
    for (DictTable* table : {static_cast<DictTable*>(m.words.get()), static_cast<DictTable*>(m.abbr.get()),
                             static_cast<DictTable*>(m.userWords.get()), static_cast<DictTable*>(m.chars.get())})
        if (table && table->IsOpen())
            table->Close();
    m.words.reset();
    m.abbr.reset();
    m.userWords.reset();
    m.chars.reset();
    ResetWordResults();
    if (m.ownsSatellite && m.satellite)
        dlclose(m.satellite);
    m.satellite = nullptr;
    m.ownsSatellite = false;
    m.strings = nullptr;
    m.counts = {};
    m.ready = false;
}

// Gives an empty string when no satellite is attached or the id is unknown to it. The text is
// copied, so it outlives the satellite.
QString SatString(unsigned id)
{
    const fw::SatelliteLookup lookup = TheModule().strings;
    const char* text = lookup ? lookup(id) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// Returns the previous hook so that the caller can put it back; a null hook brings back the normal
// prompt.
PromptHook SetPromptHook(PromptHook hook) { return std::exchange(TheModule().prompt, hook); }

int ShowMessage(const QString& text, const QString& caption, unsigned type)
{
    // The pointers refer to the two strings passed in, so a hook must copy what it wants to keep
    // after returning.
    if (const PromptHook hook = TheModule().prompt)
        return hook(reinterpret_cast<const char16_t*>(text.utf16()), reinterpret_cast<const char16_t*>(caption.utf16()), type);
    return fw::Prompt(text, caption, type);
}

// Takes the first visible main window, else the active window, which may be null; without a
// QApplication the result is null.
QWidget* HostMainWindow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

QString DictionaryFolder() { return TRegGetSysDicPath(1); }

void ResetWordResults()
{
    for (WordResult& r : TheModule().results)
        r = WordResult();
}

// Safe to repeat: tables already open are passed over. A table that failed to open keeps its
// object, so the next call tries it again, and each failing call shows one message.
bool OpenHanjaDictionaries()
{
    Module& m = TheModule();
    WaitWindow wait;
    bool ok = true;
    try {
        // The folder setting is read once, when the tables are first made.
        const QString folder = m.words && m.userWords && m.chars ? QString() : DictionaryFolder();
        if (!m.words) {
            wait.Show();
            // The lock is tried when the word table is first made, and the outcome is kept for the
            // other code to consult.
            m.userDictionaryElsewhere = !TakeUserLock(m);
            m.words = std::make_unique<HanjaWordTable>(folder, m.language, SatString(19));
        }
        if (!m.userWords) {
            wait.Show();
            m.userWords = std::make_unique<UserWordTable>(folder, m.language);
        }
        if (!m.chars) {
            wait.Show();
            m.chars = std::make_unique<HanjaCharTable>(folder, m.language);
        }
        for (DictTable* table : {static_cast<DictTable*>(m.words.get()), static_cast<DictTable*>(m.userWords.get()),
                                 static_cast<DictTable*>(m.chars.get())}) {
            if (table->IsOpen())
                continue;
            wait.Show();
            // The first failure ends the loop, so tables after it are not tried in this call.
            if (!table->Open()) {
                ok = false;
                break;
            }
        }
    } catch (const fw::Exception&) {
        ok = false;
    }
    if (!ok)
        ShowMessage(SatString(14), SatString(13), fw::MB_OK | fw::MB_ICONERROR);
    return ok;
}

// Separate from the Hanja dictionaries, so a failure here does not stop Hanja lookups.
bool OpenAbbreviationTable()
{
    Module& m = TheModule();
    WaitWindow wait;
    try {
        if (!m.abbr) {
            wait.Show(SatString(15), SatString(16));
            m.abbr = std::make_unique<AbbrTable>(DictionaryFolder(), m.language);
        }
        if (!m.abbr->IsOpen()) {
            wait.Show(SatString(15), SatString(16));
            // A missing or damaged table is reported rather than shown empty, so that nothing
            // typed into the dialog is lost.
            if (!m.abbr->Open())
                throw fw::Exception("the short-key table cannot be opened");
        }
    } catch (const fw::Exception&) {
        ShowMessage(SatString(17), SatString(15), fw::MB_OK | fw::MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace sino
