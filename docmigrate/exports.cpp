// The conversion exports. XP documents (7.0/8.0) convert to the current format; 4.50 documents
// through an XP intermediate in a private folder; 2.00 to 4.00 through the outside converter
// program into a 4.50 file when it is installed beside the program. Current documents save down
// to the 7.0 layout (after a backup of the file they replace), and 7.0 documents to the flat 4.50
// layout.
//
// A destination is written into a private folder (0700) beside it and renamed into place only
// when complete: after any failure no destination exists and nothing is left behind.
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "curdocument.h"
#include "curtoxp.h"
#include "flatdoc.h"
#include "flatdowngrade.h"
#include "flatupgrade.h"
#include "docmigrate.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "migrate.h"
#include "outside/docstore/docstore.h"
#include "pathstore.h"
#include "version.h"
#include "xpconvert.h"
#include "xpdocument.h"

using namespace dcmg;

namespace {

constexpr int16_t kNoStorage = -1;
constexpr int16_t kContentsNotFound = -4;
constexpr int16_t kContentsUnreadable = -5;
constexpr int16_t kConversionFailed = -10;
constexpr int16_t kDestinationFailed = -11;
constexpr int16_t kNotConvertible = -13;
constexpr int16_t kDestinationLocked = -12;
constexpr int16_t kNotXpStorage = -14;
constexpr int16_t kWebPageMode = -16;
constexpr int16_t kPasswordRefused = -100;

bool Empty(const char16_t* text) { return !text || !*text; }

// The version of a storage's "Contents" header (−4 or −5 when it cannot be read).
int16_t HeaderVersion(fw::Storage& storage)
{
    const QString contents = QStringLiteral("Contents");
    if (!storage.Exists(contents))
        return kContentsNotFound;
    std::unique_ptr<fw::Stream> stream;
    try {
        stream = storage.OpenStream(contents);
    } catch (const fw::Exception&) {
        return kContentsUnreadable;
    }
    uint8_t header[kSignatureLength] = {};
    if (stream->GetLength() != 0)
        stream->Read(header, sizeof header);
    return int16_t(GetHeaderVersion(header));
}

// Hook for tests: a fault raised while the converted document is saved.
bool g_faultInSave = false;
// Hook for tests: a fault raised in one hop only (1 the 7.0 write, 2 the 4.50 write).
int g_faultInHop = 0;
// Hook for tests: the destination's folder takes no new file.
bool g_faultInDestination = false;
// Hook for tests: the folder the outside converter is looked for in (else the program's).
QString g_programFolder;
// How long the outside converter may take.
constexpr int kConverterTimeoutMs = 120000;

// Reads the XP document in source and writes it, made current, to destination.
int16_t ConvertXpStorage(fw::Storage& source, const QString& destination, bool fromFlat45 = false)
{
    std::unique_ptr<CConvertProgressDlg> progress;
    if (State().verbose)
        progress = std::make_unique<CConvertProgressDlg>(String(kIdsProgressToCurrent));
    const auto report = [&progress](int percent) {
        if (progress)
            progress->SetPercent(percent);
    };
    TCXpDocument xp;
    xp.m_fromFlat45 = fromFlat45;
    xp.SetRootStorage(&source);
    xp.SetProgressSink(report);
    try {
        if (!xp.Load())
            return kPasswordRefused;
    } catch (...) {
        // A damaged anchored-frame list or image store: the user may keep what was read.
        if (TCXpDocument::StreamMarker() == 0)
            return kConversionFailed;
        if (ShowMessage(String(kIdsDocumentDamaged), QString(), fw::MB_OKCANCEL | fw::MB_ICONEXCLAMATION) != fw::IDOK)
            return kConversionFailed;
    }
    report(50);

    const QFileInfo target(destination);
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.zelconv-XXXXXX"));
    if (!work.isValid())
        return kDestinationFailed;
    const QString scratch = work.filePath(QStringLiteral("converted"));
    {
        std::unique_ptr<fw::CompoundFile> file;
        try {
            file = fw::CompoundFile::Create(scratch);
        } catch (const fw::Exception&) {
            return kDestinationFailed;
        }
        auto root = file->Root();
        TC2005Document cur;
        cur.SetRootStorage(root.get());
        cur.SetAttachmentSource(&source);
        XpToCurrent(xp, cur).Run(report);
        if (g_faultInSave)
            throw fw::UserException();
        file->Commit();
    }
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return kDestinationFailed;
    report(100);
    return 1;
}

int16_t ConvertXpFileToZel2005(const QString& source, const QString& destination, bool fromFlat45)
{
    std::unique_ptr<fw::CompoundFile> file = OpenDocStorage(source);
    if (!file)
        return kNoStorage;
    std::unique_ptr<fw::Storage> root = file->Root();
    // A document whose "Contents" is empty is rebuilt in a private copy; the file stays as it is.
    std::unique_ptr<fw::CompoundFile> copy;
    if (!StreamHasData(*root, QStringLiteral("Contents")) && CanRebuildXpContents(*root)) {
        copy = fw::CompoundFile::CreateInMemory();
        auto copyRoot = copy->Root();
        CopyStorage(*root, *copyRoot);
        if (!RebuildXpContents(*copyRoot))
            return kConversionFailed;
        root = std::move(copyRoot);
    }
    const int16_t version = HeaderVersion(*root);
    if (version == kContentsNotFound || version == kContentsUnreadable)
        return version;
    if (version != 7 && version != 8)
        return kConversionFailed;
    return ConvertXpStorage(*root, destination, fromFlat45);
}

// A private folder (0700) for the intermediate files of one conversion, removed with everything
// in it when the conversion ends, whichever way.
std::unique_ptr<QTemporaryDir> PrivateFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelmig-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

// The 4.50 document at source written as an XP document at destination.
int16_t Convert45ToXp(const QString& source, const QString& destination)
{
    {
        QFile probe(source);
        if (!probe.exists())
            return kContentsNotFound;
        if (!probe.open(QIODevice::ReadOnly))
            return kContentsUnreadable;
        uint8_t header[kSignatureLength] = {};
        probe.read(reinterpret_cast<char*>(header), kSignatureLength);
        if (GetHeaderVersion(header) != 6)
            return kConversionFailed;
    }
    std::unique_ptr<CConvertProgressDlg> progress;
    if (State().verbose)
        progress = std::make_unique<CConvertProgressDlg>(String(kIdsProgressToCurrent));
    const auto report = [&progress](int percent) {
        if (progress)
            progress->SetPercent(percent);
    };
    std::unique_ptr<fw::CompoundFile> file;
    try {
        file = fw::CompoundFile::Create(destination);
    } catch (const fw::Exception&) {
        return kDestinationFailed;
    }
    CZel95File flat;
    if (!flat.Open(source, CZel95File::ModeRead))
        return kContentsUnreadable;
    try {
        TC45Document doc;
        doc.SetFile(&flat);
        doc.SetProgressSink(report);
        if (!doc.Load())
            return kConversionFailed;
        report(50);
        auto root = file->Root();
        TCXpDocument xp;
        xp.SetRootStorage(root.get());
        Build45ToXp(doc, xp, QFileInfo(source).absolutePath());
        report(70);
        xp.Save();
        file->Commit();
        report(100);
    } catch (...) {
        return kConversionFailed;
    }
    return 1;
}

// The 4.50 road: source to an XP intermediate in a private folder, then on to destination.
int16_t ConvertFlat45(const QString& source, const QString& destination)
{
    const std::unique_ptr<QTemporaryDir> folder = PrivateFolder();
    if (!folder)
        return kDestinationFailed;
    const QString intermediate = folder->filePath(QStringLiteral("intermediate.m70"));
    const int16_t result = Convert45ToXp(source, intermediate);
    if (result != 1)
        return result;
    return ConvertXpFileToZel2005(intermediate, destination, true);
}

// 2.00 to 4.00: the outside converter beside the program writes a 4.50 file, which takes the 4.50
// road. Only the converter at that one path is ever run, with an argument list and no shell.
int16_t ConvertThroughOutsideConverter(const QString& source, const QString& destination)
{
    const QString programFolder = g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
    const QString converter = QDir(programFolder).absoluteFilePath(QStringLiteral("zelcnv"));
    const QFileInfo info(converter);
    if (programFolder.isEmpty() || !info.isFile() || !info.isExecutable())
        return kNotConvertible;
    const std::unique_ptr<QTemporaryDir> folder = PrivateFolder();
    if (!folder)
        return kNotConvertible;
    const QString output = folder->filePath(QStringLiteral("converted.old"));
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments({QFileInfo(source).absoluteFilePath(), output, QStringLiteral("-45")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000))
        return kNotConvertible;
    if (!process.waitForFinished(kConverterTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return kNotConvertible;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return kNotConvertible;
    return ConvertFlat45(output, destination);
}

// The backup extension of a file about to be replaced, by its version; none for other files.
const char* BackupExtension(int16_t version)
{
    switch (version) {
    case 7: case 8: return "mxp";
    case 10: return "m90";
    case 6: return "m45";
    default: return nullptr;
    }
}

// A document about to be replaced is first copied into the user's backup folder under its own
// name with the extension of its version. A failed backup does not stop the save.
void BackUpBeforeReplacing(const QString& destination)
{
    const QFileInfo target(destination);
    if (!target.isFile())
        return;
    const QString path = target.absoluteFilePath();
    const char* extension = BackupExtension(GetZelFileVersion(reinterpret_cast<const char16_t*>(path.utf16())));
    if (!extension)
        return;
    QString folder = TRegGetBackupPath(1);
    if (folder.isEmpty())
        return;
    QDir().mkdir(folder);
    QString name = target.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    name = (dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + QLatin1String(extension);
    const QString backup = QDir(folder).absoluteFilePath(name);
    QFile::remove(backup);
    QFile::copy(path, backup);
}

// A folder for the destination's scratch copy beside it, or the failure code: −12 when the
// destination is open elsewhere (its lock file is there), else −11.
int16_t DestinationFolder(const QFileInfo& target, std::unique_ptr<QTemporaryDir>& work)
{
    work = std::make_unique<QTemporaryDir>(target.absolutePath() + QStringLiteral("/.zelconv-XXXXXX"));
    if (work->isValid() && !g_faultInDestination)
        return 1;
    work.reset();
    QFile lock(target.absolutePath() + QStringLiteral("/z~hop~$") + target.fileName());
    return lock.open(QIODevice::ReadOnly) ? kDestinationLocked : kDestinationFailed;
}

// What both export drivers share: the source storage opened and its version checked, a scratch
// folder beside the destination, the progress window, and the finished file renamed into place.
class ExportRun {
public:
    // 1, or the failure code the driver answers.
    int16_t Open(const QString& source, const QString& destination, int16_t wantedVersion)
    {
        m_in = OpenDocStorage(source);
        if (!m_in)
            return kNoStorage;
        m_root = m_in->Root();
        const int16_t version = HeaderVersion(*m_root);
        if (version == kContentsNotFound || version == kContentsUnreadable)
            return version;
        if (version != wantedVersion)
            return kConversionFailed;
        m_target = QFileInfo(destination);
        if (const int16_t made = DestinationFolder(m_target, m_work); made != 1)
            return made;
        if (State().verbose)
            m_progress = std::make_unique<CConvertProgressDlg>(String(kIdsProgressToOlder));
        return 1;
    }
    fw::Storage* Root() const { return m_root.get(); }
    const QFileInfo& Target() const { return m_target; }
    QString Scratch() const { return m_work->filePath(QStringLiteral("converted")); }
    void Report(int percent)
    {
        if (m_progress)
            m_progress->SetPercent(percent);
    }
    // The complete result replaces the destination.
    int16_t Finish()
    {
        if (std::rename(QFile::encodeName(Scratch()).constData(), QFile::encodeName(m_target.absoluteFilePath()).constData()) != 0)
            return kDestinationFailed;
        Report(100);
        return 1;
    }

private:
    std::unique_ptr<fw::CompoundFile> m_in;
    std::unique_ptr<fw::Storage> m_root;
    QFileInfo m_target;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<CConvertProgressDlg> m_progress;
};

int16_t ConvertCurrentToXp(const QString& source, const QString& destination)
{
    ExportRun run;
    if (const int16_t opened = run.Open(source, destination, 10); opened != 1)
        return opened;
    try {
        TC2005Document cur;
        cur.SetRootStorage(run.Root());
        cur.Load();
        if (cur.IsWebPage())
            return kWebPageMode;
        run.Report(50);
        std::unique_ptr<fw::CompoundFile> out = fw::CompoundFile::Create(run.Scratch());
        const std::unique_ptr<fw::Storage> root = out->Root();
        TCXpDocument xp;
        xp.SetRootStorage(root.get());
        xp.SetAttachmentSource(run.Root());
        CurrentToXp(cur, xp).Convert(run.Root(), root.get());
        run.Report(70);
        xp.Save();
        if (g_faultInSave || g_faultInHop == 1)
            throw fw::UserException();
        out->Commit();
        run.Report(90);
    } catch (...) {
        return kConversionFailed;
    }
    // Only a complete result replaces the file, so only then is the file backed up: a failed
    // save leaves an older backup as it was.
    BackUpBeforeReplacing(destination);
    return run.Finish();
}

int16_t ConvertXpTo45(const QString& source, const QString& destination)
{
    ExportRun run;
    if (const int16_t opened = run.Open(source, destination, 7); opened != 1)
        return opened;
    try {
        TCXpDocument xp;
        xp.SetRootStorage(run.Root());
        if (!xp.Load())
            return kPasswordRefused;
        run.Report(50);
        CZel95File flat;
        if (!flat.Open(run.Scratch(), CZel95File::ModeCreate | CZel95File::ModeReadWrite))
            return kDestinationFailed;
        TC45Document doc;
        doc.SetFile(&flat);
        XpTo45(xp, doc, run.Target().fileName()).Run();
        run.Report(70);
        doc.Save();
        flat.Close();
        if (g_faultInSave || g_faultInHop == 2)
            throw fw::UserException();
        run.Report(90);
    } catch (...) {
        return kConversionFailed;
    }
    return run.Finish();
}

} // namespace

// For tests of the drivers' failure paths.
extern "C" void DocMigrateFaultInSaveForTesting(int on) { g_faultInSave = on != 0; }
extern "C" void DocMigrateFaultInHopForTesting(int hop) { g_faultInHop = hop; }
extern "C" void DocMigrateFaultInDestinationForTesting(int on) { g_faultInDestination = on != 0; }
extern "C" void DocMigrateProgramFolderForTesting(const char16_t* folder)
{
    g_programFolder = folder ? QString::fromUtf16(folder) : QString();
}

extern "C" int16_t ConvertMrtToZel2005(const char16_t* source, const char16_t* destination)
{
    try {
        if (Empty(destination))
            return kNotConvertible;
        // Which program the next conversion runs is not the caller's to choose: the converter is
        // only ever looked for beside the program.
        if (source && source[0] == u'?')
            return kNotConvertible;
        const int16_t version = GetZelFileVersion(source);
        const QString from = QString::fromUtf16(source), to = QString::fromUtf16(destination);
        if (version == 7 || version == 8)
            return ConvertXpFileToZel2005(from, to, false);
        if (version == 6)
            return ConvertFlat45(from, to);
        if (version >= 2 && version <= 5)
            return ConvertThroughOutsideConverter(from, to);
        return kNotConvertible;
    } catch (...) {
        return kConversionFailed;
    }
}

extern "C" int16_t ConvertZelXpStorageToZel2005(fw::Storage* storage, const char16_t* destination)
{
    try {
        if (!storage || Empty(destination))
            return kNotXpStorage;
        const int16_t version = HeaderVersion(*storage);
        if (version == kContentsNotFound || version == kContentsUnreadable)
            return version;
        if (version != 7 && version != 8)
            return kNotXpStorage;
        return ConvertXpStorage(*storage, QString::fromUtf16(destination));
    } catch (...) {
        return kConversionFailed;
    }
}

extern "C" int16_t ConvertZel2005ToZelXp(const char16_t* source, const char16_t* destination)
{
    try {
        if (Empty(source) || Empty(destination))
            return kNotConvertible;
        return ConvertCurrentToXp(QString::fromUtf16(source), QString::fromUtf16(destination));
    } catch (...) {
        return kConversionFailed;
    }
}

extern "C" int16_t ConvertZel97toZel95(const char16_t* source, const char16_t* destination)
{
    try {
        if (Empty(destination))
            return kNotConvertible;
        // Only a 7.0 document goes down; an 8.0 one holds what 4.50 has no place for.
        if (Empty(source) || GetZelFileVersion(source) != 7)
            return kConversionFailed;
        return ConvertXpTo45(QString::fromUtf16(source), QString::fromUtf16(destination));
    } catch (...) {
        return kConversionFailed;
    }
}
