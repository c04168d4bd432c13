// The conversion exports. XP documents (7.0/8.0) convert to the current format; the 4.50 road,
// the outside converter's road and the conversions to older versions come with their converters
// and until then fail with the driver's failure code, so the program reports the version as one
// it cannot convert.
//
// A destination is written into a private folder (0700) beside it and renamed into place only
// when complete: after any failure no destination exists and nothing is left behind.
#include <cstdio>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "curdocument.h"
#include "docmigrate.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "migrate.h"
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
constexpr int16_t kNotXpStorage = -14;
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

// Reads the XP document in source and writes it, made current, to destination.
int16_t ConvertXpStorage(fw::Storage& source, const QString& destination)
{
    std::unique_ptr<CConvertProgressDlg> progress;
    if (State().verbose)
        progress = std::make_unique<CConvertProgressDlg>(String(kIdsProgressToCurrent));
    const auto report = [&progress](int percent) {
        if (progress)
            progress->SetPercent(percent);
    };
    TCXpDocument xp;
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

int16_t ConvertXpFileToZel2005(const QString& source, const QString& destination)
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
    return ConvertXpStorage(*root, destination);
}

} // namespace

// For tests of the drivers' failure paths.
extern "C" void DocMigrateFaultInSaveForTesting(int on) { g_faultInSave = on != 0; }

extern "C" int16_t ConvertMrtToZel2005(const char16_t* source, const char16_t* destination)
{
    try {
        if (Empty(destination))
            return kNotConvertible;
        if (source && source[0] == u'?') {
            State().converterFolder = QString::fromUtf16(destination).left(259);
            State().converterFolderRecorded = true;
            return 1;
        }
        const int16_t version = GetZelFileVersion(source);
        if (version == 7 || version == 8)
            return ConvertXpFileToZel2005(QString::fromUtf16(source), QString::fromUtf16(destination));
        // 4.50 and older: their converters and the outside program are not available.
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
    return Empty(source) || Empty(destination) ? kNotConvertible : kConversionFailed;
}

extern "C" int16_t ConvertZel97toZel95(const char16_t* source, const char16_t* destination)
{
    return Empty(source) || Empty(destination) ? kNotConvertible : kConversionFailed;
}
