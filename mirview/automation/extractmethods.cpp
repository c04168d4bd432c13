// The extraction methods: a stored document's plain text, text or HTML file, and embedded objects
// written out to files for an indexer, with no user at the screen. Each reports by its result
// alone and shows no message.
#include "automation/extractmethods.h"

#include <cstring>

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include "automation/families.h"
#include "automation/tcif.h"
#include "docfile/doctemplate.h"
#include "doctools/docpassword.h"
#include "docfile/textwriter.h"
#include "docfile/zeldoc.h"
#include "framework/codepage.h"
#include "framework/storage/compoundfile.h"
#include "layout/opendocs.h"
#include "model/docwalker.h"

using namespace automation;

namespace {

constexpr int kOpenDocId = 13;
constexpr int kCloseDocId = 22;
constexpr int kPlainTextSave = 7;
constexpr int kUtf8TextSave = 32;
constexpr int kUtf16TextSave = 23;
constexpr int kHtmlSave = 11;
constexpr size_t kCopyBlock = 64 * 1024;
constexpr uint16_t kWindowRecord = 0x003D;

// Class ids as stored in the file (the first three GUID fields little-endian).
constexpr fw::ClassId Guid(uint32_t a, uint16_t b, uint16_t c, std::array<uint8_t, 8> d)
{
    return {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24), uint8_t(b), uint8_t(b >> 8),
            uint8_t(c), uint8_t(c >> 8), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]};
}

constexpr fw::ClassId kOwnDocumentClass = Guid(0xDE2F4A51, 0xB5DA, 0x4894, {0x94, 0xB8, 0x8A, 0xAE, 0x75, 0xE2, 0x86, 0xAD});

enum class CopyKind { CompoundFile, Package, None };

struct EmbeddedClass {
    fw::ClassId id;
    const char* extension;
    CopyKind copy;
};

constexpr EmbeddedClass kClasses[] = {
    {kOwnDocumentClass, ".mrt", CopyKind::CompoundFile},
    {Guid(0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}), ".doc", CopyKind::CompoundFile},
    {Guid(0x00020820, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}), ".xls", CopyKind::CompoundFile},
    {Guid(0x64818D10, 0x4F9B, 0x11CF, {0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8}), ".ppt", CopyKind::CompoundFile},
    {Guid(0xF4754C9B, 0x64F5, 0x4B40, {0x8A, 0xF4, 0x67, 0x97, 0x32, 0xAC, 0x06, 0x07}), ".docx", CopyKind::Package},
    {Guid(0xCF4F55F4, 0x8F87, 0x4D47, {0x80, 0xBB, 0x58, 0x08, 0x16, 0x4B, 0xB3, 0xF8}), ".pptx", CopyKind::Package},
    {Guid(0x00020830, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}), ".xlsx", CopyKind::Package},
    {Guid(0x43F6E708, 0x7289, 0x4019, {0xA6, 0xA6, 0x55, 0x6A, 0x06, 0xB7, 0x22, 0x32}), ".hwp", CopyKind::None},
    {Guid(0xB801CA65, 0xA1FC, 0x11D0, {0x85, 0xAD, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}), ".pdf", CopyKind::None},
};

EmbeddedClass ClassOf(const fw::ClassId& id)
{
    for (const EmbeddedClass& c : kClasses)
        if (c.id == id)
            return c;
    return {id, "other", CopyKind::None};
}

QString Absolute(const QString& path) { return path.isEmpty() ? path : QDir::current().absoluteFilePath(path); }

// The source's file name without its folder and without the part from its last "." on.
QString BaseName(const QString& source) { return QFileInfo(source).completeBaseName(); }

QString ObjectFileName(const QString& source, int number, const char* extension)
{
    return QStringLiteral("OLE_File(%1)_%2%3").arg(BaseName(source)).arg(number).arg(QLatin1String(extension));
}

// The folder exists afterwards (made one level deep when it was not there).
bool EnsureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    return QDir().mkdir(folder);
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The output of a text or HTML extraction: in the folder, or beside the source (its extension
// replaced) when the folder cannot be had.
QString OutputPath(const QString& source, const QString& folder, const QString& extension)
{
    if (!folder.isEmpty() && EnsureFolder(folder))
        return JoinPath(folder, BaseName(source) + extension);
    const QFileInfo info(source);
    return JoinPath(info.path(), info.completeBaseName() + extension);
}

struct OpenedCompound {
    std::unique_ptr<fw::CompoundFile> file;
    std::unique_ptr<fw::Storage> root;
    int status = 0;
};

// The source opened for reading as a compound file of our own class; status -1, -2 or -3 when it
// is none.
OpenedCompound OpenSource(const QString& source)
{
    OpenedCompound r;
    if (source.isEmpty() || !fw::CompoundFile::IsCompoundFile(source)) {
        r.status = -1;
        return r;
    }
    try {
        r.file = fw::CompoundFile::Open(source, fw::CompoundFile::Access::Read);
        r.root = r.file->Root();
    } catch (const std::exception&) {
        r.status = -1;
        return r;
    }
    try {
        if (r.root->GetClass() != kOwnDocumentClass)
            r.status = -2;
    } catch (const std::exception&) {
        r.status = -3;
    }
    return r;
}

// The embedded objects of the root in its order: every "Embedding…" storage takes a number; an
// object that cannot be opened has no storage.
struct EmbeddedObject {
    int number = 0;
    QString name;
    std::unique_ptr<fw::Storage> storage;
    EmbeddedClass kind{};
};

bool ListObjects(fw::Storage& root, std::vector<EmbeddedObject>& objects)
{
    std::vector<fw::ElementInfo> elements;
    try {
        elements = root.Elements();
    } catch (const std::exception&) {
        return false;
    }
    int number = 0;
    for (const fw::ElementInfo& e : elements) {
        if (e.type != fw::ElementType::Storage || !e.name.startsWith(QLatin1String("Embedding"), Qt::CaseSensitive))
            continue;
        EmbeddedObject o;
        o.number = ++number;
        o.name = e.name;
        try {
            o.storage = root.OpenStorage(e.name);
            o.kind = ClassOf(o.storage->GetClass());
        } catch (const std::exception&) {
            o.storage.reset();
        }
        objects.push_back(std::move(o));
    }
    return true;
}

void CopyBlocks(fw::File& from, QFile& to)
{
    std::vector<char> block(kCopyBlock);
    for (;;) {
        const size_t n = from.Read(block.data(), block.size());
        if (n == 0 || to.write(block.data(), qint64(n)) != qint64(n))
            return;
    }
}

void CopyBlocks(fw::File& from, fw::File& to)
{
    std::vector<char> block(kCopyBlock);
    for (;;) {
        const size_t n = from.Read(block.data(), block.size());
        if (n == 0)
            return;
        to.Write(block.data(), n);
    }
}

void CopyStorageInto(fw::Storage& from, fw::Storage& to)
{
    to.SetClass(from.GetClass());
    for (const fw::ElementInfo& info : from.Elements()) {
        if (info.type == fw::ElementType::Storage) {
            auto src = from.OpenStorage(info.name);
            auto dst = to.CreateStorage(info.name);
            CopyStorageInto(*src, *dst);
        } else {
            auto src = from.OpenStream(info.name);
            auto dst = to.CreateStream(info.name);
            CopyBlocks(*src, *dst);
        }
    }
}

// Clears the hidden flag of the first workbook window record; the walk never leaves the stream.
void ShowWorkbookWindow(fw::Storage& root)
{
    if (!root.Exists(QStringLiteral("Workbook")))
        return;
    auto stream = root.OpenStream(QStringLiteral("Workbook"));
    const uint64_t length = stream->GetLength();
    uint64_t pos = 0;
    while (pos + 4 <= length) {
        uint8_t header[4];
        stream->Seek(int64_t(pos), fw::SeekFrom::Begin);
        if (stream->Read(header, 4) != 4)
            return;
        const uint16_t type = uint16_t(header[0] | header[1] << 8);
        const uint16_t size = uint16_t(header[2] | header[3] << 8);
        if (type == kWindowRecord) {
            if (size < 10 || pos + 4 + 10 > length)
                return;
            uint8_t options = 0;
            stream->Seek(int64_t(pos + 4 + 8), fw::SeekFrom::Begin);
            if (stream->Read(&options, 1) != 1)
                return;
            options &= uint8_t(~1u);
            stream->Seek(int64_t(pos + 4 + 8), fw::SeekFrom::Begin);
            stream->Write(&options, 1);
            return;
        }
        pos += 4 + uint64_t(size);
    }
}

// The object's storage as a compound file of its own, without the container's link, picture
// and class streams.
void WriteCompoundCopy(fw::Storage& object, const QString& path, bool workbook)
{
    std::unique_ptr<fw::CompoundFile> out;
    try {
        out = fw::CompoundFile::Create(path);
    } catch (const std::exception&) {
        return;
    }
    try {
        auto root = out->Root();
        CopyStorageInto(object, *root);
        static const QString kContainerStreams[] = {QStringLiteral("\x01Ole"), QStringLiteral("\x02OlePres000"),
                                                    QStringLiteral("\x02OlePres001"), QStringLiteral("\x01CompObj")};
        for (const QString& name : kContainerStreams)
            if (root->Exists(name))
                root->DestroyElement(name);
        if (workbook)
            ShowWorkbookWindow(*root);
        out->Commit();
    } catch (const std::exception&) {
    }
}

// Takes the hidden state off the package's workbook: the attribute and the blank before it go,
// every other member stays as it was. False when the archive cannot be edited.
bool ShowHiddenWorkbook(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive)
        return false;
    const char* member = "xl/workbook.xml";
    const zip_int64_t index = zip_name_locate(archive, member, 0);
    if (index < 0) {
        zip_discard(archive);
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* file = zip_stat_index(archive, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
                           ? zip_fopen_index(archive, zip_uint64_t(index), 0)
                           : nullptr;
    if (!file) {
        zip_discard(archive);
        return false;
    }
    QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, xml.data(), st.size);
    zip_fclose(file);
    if (got != zip_int64_t(st.size)) {
        zip_discard(archive);
        return false;
    }
    static const QByteArray kHidden("visibility=\"hidden\"");
    const qsizetype at = xml.indexOf(kHidden);
    if (at < 0) {
        zip_discard(archive);
        return true;
    }
    const bool blankBefore = at > 0 && (xml[at - 1] == ' ' || xml[at - 1] == '\t');
    xml.remove(blankBefore ? at - 1 : at, kHidden.size() + (blankBefore ? 1 : 0));
    // libzip frees the copy once the archive is written.
    void* copy = std::malloc(size_t(xml.size()));
    if (!copy) {
        zip_discard(archive);
        return false;
    }
    std::memcpy(copy, xml.constData(), size_t(xml.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(xml.size()), 1);
    if (!source) {
        std::free(copy);
        zip_discard(archive);
        return false;
    }
    if (zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// The package stream's bytes as a file; false only when the edit of a hidden workbook failed.
bool WritePackage(fw::Storage& object, const QString& path, bool workbook)
{
    std::unique_ptr<fw::Stream> package;
    try {
        package = object.OpenStream(QStringLiteral("Package"));
    } catch (const std::exception&) {
        return true;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    try {
        CopyBlocks(*package, out);
    } catch (const std::exception&) {
    }
    out.close();
    return !workbook || ShowHiddenWorkbook(path);
}

bool OpenInProgram(const QString& path) { return FindOpenDocumentByPath(path, false) != nullptr; }

int32_t OpenThroughClient(const QString& path)
{
    QVariantList out;
    if (TC_IF::Program().Call(kOpenDocId, {path}, out) != TCCallStatus::Ok || out.isEmpty())
        return 0;
    return out.front().toInt();
}

void CloseThroughClient(int32_t id)
{
    QVariantList out;
    TC_IF::Program().Call(kCloseDocId, {id}, out);
}

// Opens the source, saves it in the save format under the output path and closes it again.
int32_t SaveExtract(const QString& given, const QString& folder, const QString& extension, int code, bool noMark)
{
    if (given.isEmpty() || !given.contains(QLatin1Char('.')))
        return -1;
    const QString source = Absolute(given);
    // A document the user has open is not theirs to close.
    if (OpenInProgram(source))
        return -1;
    const int32_t id = OpenThroughClient(source);
    if (id == 0)
        return -1;
    CZelDoc* doc = FindOpenDocumentBySerial(uint32_t(id), false);
    if (!doc) {
        CloseThroughClient(id);
        return -4;
    }
    const QString output = OutputPath(source, folder.isEmpty() ? folder : Absolute(folder), extension);
    // The source is never written over by its own extraction.
    const bool saved = QFileInfo(output).absoluteFilePath() != QFileInfo(source).absoluteFilePath() &&
                       doc->SaveInFormat(output, code, noMark) != 0;
    CloseThroughClient(id);
    return saved ? 0 : -3;
}

int32_t TextSaveCode(int mode, bool& noMark)
{
    noMark = mode == 2;
    switch (mode) {
    case 0: return kPlainTextSave;
    case 1:
    case 2: return kUtf8TextSave;
    default: return kUtf16TextSave;
    }
}

} // namespace

int32_t ExtractTextFilter(const QString& source, const QString& folder, int mode, bool objects)
{
    if (source.isEmpty() || !source.contains(QLatin1Char('.')))
        return -1;
    if (objects)
        ExtractingOLE(source, folder, 1, mode);
    bool noMark = false;
    const int code = TextSaveCode(mode, noMark);
    return SaveExtract(source, folder, QStringLiteral(".txt"), code, noMark);
}

int32_t ExtractHTML(const QString& source, const QString& folder, bool objects)
{
    if (source.isEmpty() || !source.contains(QLatin1Char('.')))
        return -1;
    if (objects)
        ExtractingOLE(source, folder, 2, 0);
    return SaveExtract(source, folder, QStringLiteral(".html"), kHtmlSave, false);
}

int32_t ExtractingOLE(const QString& given, const QString& folderGiven, int followUp, int mode)
{
    const QString source = Absolute(given);
    OpenedCompound src = OpenSource(source);
    if (src.status != 0)
        return src.status;
    // Without a folder the objects go beside the source.
    const QString folder = folderGiven.isEmpty() ? QFileInfo(source).absolutePath() : Absolute(folderGiven);
    EnsureFolder(folder);
    std::vector<EmbeddedObject> objects;
    if (!ListObjects(*src.root, objects))
        return -3;
    for (EmbeddedObject& o : objects) {
        if (!o.storage)
            continue;
        const QString path = JoinPath(folder, ObjectFileName(source, o.number, o.kind.extension));
        switch (o.kind.copy) {
        case CopyKind::CompoundFile: {
            const bool workbook = qstrcmp(o.kind.extension, ".xls") == 0;
            WriteCompoundCopy(*o.storage, path, workbook);
            if (qstrcmp(o.kind.extension, ".mrt") == 0 && QFileInfo::exists(path)) {
                if (followUp == 1)
                    ExtractTextFilter(path, folder, mode, false);
                else if (followUp == 2)
                    ExtractHTML(path, folder, false);
            }
            break;
        }
        case CopyKind::Package:
            if (!WritePackage(*o.storage, path, qstrcmp(o.kind.extension, ".xlsx") == 0))
                return -4;
            break;
        case CopyKind::None: break;
        }
    }
    return objects.empty() ? -4 : 0;
}

int32_t GetExtractOleFileNames(const QString& given, QString& names)
{
    const QString source = Absolute(given);
    OpenedCompound src = OpenSource(source);
    if (src.status != 0)
        return src.status;
    std::vector<EmbeddedObject> objects;
    if (!ListObjects(*src.root, objects))
        return -3;
    if (objects.empty())
        return -4;
    QString list;
    int count = 0;
    for (const EmbeddedObject& o : objects)
        if (o.storage && o.kind.copy != CopyKind::None) {
            list += ObjectFileName(source, o.number, o.kind.extension) + QLatin1Char(',');
            ++count;
        }
    names = list;
    return count;
}

bool ExtractASCIIFromZelmarDoc(const QString& source, const QString& output, const QString& pageSeparator,
                               const QString& frameSeparator, const QString& header, bool anchoredFrames,
                               bool option8, bool unicode, const QString* password)
{
    if (output.isEmpty())
        return false;
    const QByteArray prefix = unicode ? QByteArray() : fw::UnicodeToAnsi(header);
    // Without a password a protected document fails to open rather than asking anyone.
    const QScopedValueRollback neverAsk(CDocPassword::NeverAskOnOpen(), password == nullptr);
    const int result = RunAutomationOpen(password ? *password : QString(), password == nullptr, [&] {
        return ExtractDocumentText(Absolute(source), Absolute(output), pageSeparator, frameSeparator, prefix,
                                   anchoredFrames, option8, unicode);
    });
    return result == TCDocWalker::kComplete;
}

namespace {

QVariant RunExtractASCII(QVariantList& a, const QString* password)
{
    return Bool(ExtractASCIIFromZelmarDoc(Str(a, 0), Str(a, 1), Str(a, 2), Str(a, 3), Str(a, 4), I4(a, 6) != 0,
                                          I4(a, 7) != 0, I4(a, 8) != 0, password));
}

const TCFamilyMethod kMethods[] = {
    {"ExtractASCIIFromZelmarDoc", [](TC_IF&, QVariantList& a) { return RunExtractASCII(a, nullptr); }},
    {"ExtractASCIIFromZelmarDocEx",
     [](TC_IF&, QVariantList& a) {
         QString password = Str(a, 9);
         const QVariant r = RunExtractASCII(a, &password);
         WipeString(password);
         return r;
     }},
    {"ExtractingOLE",
     [](TC_IF&, QVariantList& a) { return Long(ExtractingOLE(Str(a, 0), Str(a, 1), I4(a, 2), I4(a, 3))); }},
    {"ExtractTextFilter",
     [](TC_IF&, QVariantList& a) { return Long(ExtractTextFilter(Str(a, 0), Str(a, 1), I4(a, 2), I4(a, 3) != 0)); }},
    {"ExtractHTML", [](TC_IF&, QVariantList& a) { return Long(ExtractHTML(Str(a, 0), Str(a, 1), I4(a, 2) != 0)); }},
    {"GetExtractOleFileNames",
     [](TC_IF&, QVariantList& a) {
         QString names;
         const int32_t r = GetExtractOleFileNames(Str(a, 0), names);
         if (r >= 0)
             Out(a, 1, names);
         return Long(r);
     }},
};

} // namespace

std::span<const TCFamilyMethod> ExtractionFamilyMethods() { return kMethods; }
