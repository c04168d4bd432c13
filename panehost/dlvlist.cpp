/*
 * Finds the pane modules, reads their texts and icons through their application objects, and keeps
 * the result in a cache file so that later runs need not load them all again. OpenDLVList takes
 * the cached list, or scans and builds when there is none; RefreshDLVList compares the cache with
 * the folder and rebuilds when they differ. An application object is used and released while its
 * library is still open, and what goes into a record is copied, so records outlive the modules.
 */
#include "panehost/dlvlist.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "framework/gdi/dib.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "panehost.h"
#include "panehost/hostmodule.h"

namespace panehost {

namespace {

constexpr char16_t kSignature[] = u"DLV list cache data file";
// 24 characters and the null make 25 units of two bytes each.
constexpr size_t kSignatureBytes = 50;
constexpr size_t kHeadBytes = kSignatureBytes + 2 + 4;
constexpr size_t kDibHeaderBytes = 40;
// The least a record takes in the file: marker, record, icon header.
constexpr size_t kMinRecordBytes = 4 + kRecordBytes + kDibHeaderBytes;
// Larger cache files are not read: a few dozen modules take a few kilobytes.
constexpr qint64 kMaxCacheBytes = 16 << 20;

// Field offsets of the stored record.
constexpr int kNameOffset = 0;
// Each text field has room for its longest text and a null: the name takes 21 units, so the title
// starts at 42, and its 41 units end at 124. The description ends at 286 and two unused bytes
// follow; two more follow the 16-bit language.
constexpr int kTitleOffset = 42;
constexpr int kDescriptionOffset = 124;
constexpr int kEnabledOffset = 288;
constexpr int kLanguageOffset = 292;
constexpr int kFlagsOffset = 296;

// Writes no null of its own; PackRecord's zero fill ends the text.
void PutText(uint8_t* out, const QString& text, int maxUnits)
{
    const QString t = text.left(maxUnits);
    for (qsizetype i = 0; i < t.size(); ++i)
        fw::PutU16(out + 2 * i, t.at(i).unicode());
}

QString GetText(const uint8_t* in, int maxUnits)
{
    QString out;
    // Looks at the null's place too, which is still inside the field; a field without any null is
    // cut to maxUnits by the return.
    for (int i = 0; i <= maxUnits; ++i) {
        const uint16_t u = fw::GetU16(in + 2 * i);
        if (!u)
            break;
        out += QChar(u);
    }
    return out.left(maxUnits);
}

// Bytes of a packed DIB after its 40-byte header, from the header alone; no value when the header
// is not one the cache holds or claims more than `available` bytes.
std::optional<size_t> DibRest(const uint8_t* header, size_t available)
{
    if (fw::GetU32(header) != kDibHeaderBytes)
        return std::nullopt;
    const int32_t width = int32_t(fw::GetU32(header + 4));
    const int32_t height = int32_t(fw::GetU32(header + 8));
    const uint16_t bits = fw::GetU16(header + 14);
    const uint32_t compression = fw::GetU32(header + 16);
    const uint32_t clrUsed = fw::GetU32(header + 32);
    // A negative height means rows stored top down. These limits also keep the negation and the
    // size sum below from overflowing.
    if (width < 0 || width > 0xFFFF || height < -0xFFFF || height > 0xFFFF)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    uint64_t rest = 0;
    if (compression == fw::kBiBitfields) {
        if (bits != 16 && bits != 32)
            return std::nullopt;
        // Three 32-bit colour masks follow the header.
        rest += 12;
    } else if (compression != fw::kBiRgb) {
        return std::nullopt;
    }
    const uint64_t maxColours = bits <= 8 ? (uint64_t(1) << bits) : 0x10000;
    // A count of zero means a full table up to 8 bits (256 colours at 8 bits) and no table above
    // that.
    const uint64_t colours = clrUsed ? clrUsed : (bits <= 8 ? uint64_t(1) << bits : 0);
    if (colours > maxColours)
        return std::nullopt;
    rest += colours * 4;
    // A 16 x 16 icon at 24 bits has rows of 48 bytes, so 768 bytes follow its header.
    rest += uint64_t(fw::DibStride(width, bits)) * uint64_t(height < 0 ? -int64_t(height) : height);
    if (rest > available)
        return std::nullopt;
    return size_t(rest);
}

// The header of the 0 × 0 bitmap that stands for "no icon".
std::vector<uint8_t> EmptyIconHeader()
{
    std::vector<uint8_t> h(kDibHeaderBytes, 0);
    fw::PutU32(h.data(), kDibHeaderBytes);
    fw::PutU16(h.data() + 12, 1);
    // DibRest refuses a depth of 0, so even the empty bitmap needs a real one; with no rows and no
    // colours it then yields 0 further bytes.
    fw::PutU16(h.data() + 14, 24);
    return h;
}

QString ResourceString(void* resources, unsigned id)
{
    // The text is found through a lookup function the library exports; a library without it, or an
    // unknown id that gives null, yields an empty string.
    const auto lookup = reinterpret_cast<fw::SatelliteLookup>(dlsym(resources, fw::kSatelliteLookupSymbol));
    const char* text = lookup ? lookup(id) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

void Release(tagDLVAPP* app)
{
    if (app && app->release)
        app->release(app);
}

// Titles, description, flags and language from the module's application object.
void ReadTexts(tagDLVINFO& record, tagDLVAPP* app, void* module)
{
    // Sets flags, texts and language only, so ReadDLVCache can call it on a cached record without
    // losing its name, icon or enabled flag.
    record.flags = (app->settings ? kHasSettings : 0) | (app->second ? kHasSecond : 0);
    void* resources = app->resourceInstance ? app->resourceInstance() : nullptr;
    // A module that names no separate resource library is searched itself.
    if (!resources)
        resources = module;
    record.title = app->titleId ? ResourceString(resources, app->titleId()).left(kMaxTitle) : QString();
    record.description = app->descriptionId ? ResourceString(resources, app->descriptionId()).left(kMaxDescription) : QString();
    record.language = Language();
}

// Any failure gives an empty vector, which leaves the module in the list without an icon.
std::vector<uint8_t> ReadIcon(tagDLVAPP* app, void* module)
{
    void* resources = app->resourceInstance ? app->resourceInstance() : nullptr;
    if (!resources)
        resources = module;
    if (!app->bitmapId)
        return {};
    const QByteArrayView bmp = fw::SatelliteBitmap(resources, app->bitmapId());
    if (bmp.isEmpty())
        return {};
    const QImage image = fw::BmpFileToImage({reinterpret_cast<const uint8_t*>(bmp.data()), size_t(bmp.size())});
    return image.isNull() ? std::vector<uint8_t>() : fw::ImageToDib(image, 24);
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

void PackRecord(const tagDLVINFO& record, uint8_t* out)
{
    // The zero fill supplies the nulls after the texts and clears the unused gaps, so equal
    // records give equal bytes. The caller provides kRecordBytes of room.
    std::fill(out, out + kRecordBytes, uint8_t(0));
    PutText(out + kNameOffset, record.fileName, kMaxFileName);
    PutText(out + kTitleOffset, record.title, kMaxTitle);
    PutText(out + kDescriptionOffset, record.description, kMaxDescription);
    fw::PutU32(out + kEnabledOffset, uint32_t(record.enabled));
    fw::PutU16(out + kLanguageOffset, record.language);
    fw::PutU32(out + kFlagsOffset, record.flags);
}

// Leaves the icon empty, as it lies outside the 300 bytes; ParseDLVCache adds it.
tagDLVINFO UnpackRecord(const uint8_t* bytes)
{
    tagDLVINFO r;
    r.fileName = GetText(bytes + kNameOffset, kMaxFileName);
    r.title = GetText(bytes + kTitleOffset, kMaxTitle);
    r.description = GetText(bytes + kDescriptionOffset, kMaxDescription);
    r.enabled = int32_t(fw::GetU32(bytes + kEnabledOffset));
    r.language = fw::GetU16(bytes + kLanguageOffset);
    r.flags = fw::GetU32(bytes + kFlagsOffset);
    return r;
}

void ModuleLibrary::Reset()
{
    if (m_handle)
        dlclose(m_handle);
    // Without this the destructor would close the same handle again after a Reset.
    m_handle = nullptr;
}

ModuleLibrary LoadDLVModule(const QString& fileName)
{
    // Only a bare name of the module folder loads: no path of the caller's reaches dlopen.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"." || fileName == u"..")
        return {};
    const QString folder = ModuleFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(QDir(folder).absoluteFilePath(fileName));
    // RTLD_NOW makes a module with unresolved symbols fail here and not at a later call.
    // RTLD_LOCAL keeps its symbols from serving other libraries, which matters as modules share
    // one entry point name.
    return ModuleLibrary(dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL));
}

// The caller must Release the object before the library closes, since its code lives there.
tagDLVAPP* GetApplication(const ModuleLibrary& library)
{
    if (!library)
        return nullptr;
    const auto entry = reinterpret_cast<GetApplicationFn>(dlsym(library.Handle(), kDLVEntryPoint));
    if (!entry)
        return nullptr;
    // An exception from the module counts as having no application object, so one bad module does
    // not stop a scan.
    try {
        return entry();
    } catch (...) {
        return nullptr;
    }
}

ModuleLibrary ProbeDLVModule(const QString& fileName)
{
    ModuleLibrary library = LoadDLVModule(fileName);
    tagDLVAPP* app = GetApplication(library);
    if (!app)
        return {};
    Release(app);
    // The library stays open for the caller, who asks for a fresh application object. On the
    // failure path above, the local object closes it.
    return library;
}

QStringList ScanDLVFolder()
{
    const QString folder = ModuleFolder();
    if (folder.isEmpty())
        return {};
    QStringList names;
    const QDir dir(folder);
    // Longer names are left out because a record holds 20 units; a name cut to fit would no longer
    // lead to its file.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (name.endsWith(QStringLiteral(".dlv"), Qt::CaseInsensitive) && name.size() <= kMaxFileName)
            names << name;
    return names;
}

DLVList BuildDLVList(const DLVList* old, const QStringList& names, int enabled)
{
    DLVList list;
    list.reserve(size_t(names.size()));
    for (const QString& name : names) {
        if (old) {
            // A known name is copied without loading its module. With an old record a.dlv enabled
            // 1, names A.DLV and b.dlv, and enabled 0, the first keeps its record and its 1, and
            // b.dlv is read and gets 0.
            const auto it = std::find_if(old->begin(), old->end(), [&](const tagDLVINFO& r) { return SameName(r.fileName, name); });
            if (it != old->end()) {
                list.push_back(*it);
                continue;
            }
        }
        ModuleLibrary library = ProbeDLVModule(name);
        tagDLVAPP* app = GetApplication(library);
        // The library closes at the end of each pass, on this path as well.
        if (!app)
            continue;
        tagDLVINFO r;
        r.fileName = name.left(kMaxFileName);
        ReadTexts(r, app, library.Handle());
        r.icon = ReadIcon(app, library.Handle());
        r.enabled = enabled;
        // Comes after both reads, which still call into the application object.
        Release(app);
        list.push_back(std::move(r));
    }
    return list;
}

QStringList MergeDLVNames(const DLVList& old, const QStringList& scanned)
{
    // Old b, a, c with scanned a, d, b gives b, a, d: c is gone from the folder, the rest keep the
    // old order, and d joins at the end. Names differing only in case count as one.
    QStringList merged;
    auto contains = [](const QStringList& list, const QString& name) {
        return std::any_of(list.begin(), list.end(), [&](const QString& n) { return SameName(n, name); });
    };
    for (const tagDLVINFO& r : old)
        if (contains(scanned, r.fileName) && !contains(merged, r.fileName))
            merged << r.fileName;
    for (const QString& name : scanned)
        if (!contains(merged, name))
            merged << name;
    return merged;
}

QString GetDLVCachePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/mirview");
    if (!QDir().mkpath(base))
        return {};
    const QByteArray name = QFile::encodeName(folder);
    // The folder is created with its private mode in one step. One that exists already is fine and
    // keeps its mode.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // EEXIST is also reported for a plain file of that name, so the type is checked.
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return folder + QStringLiteral("/Mireth.DCA");
}

std::optional<DLVList> ParseDLVCache(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeadBytes)
        return std::nullopt;
    for (size_t i = 0; i < kSignatureBytes / 2; ++i)
        if (fw::GetU16(bytes.data() + 2 * i) != uint16_t(kSignature[i]))
            return std::nullopt;
    const uint16_t version = fw::GetU16(bytes.data() + kSignatureBytes);
    const uint32_t count = fw::GetU32(bytes.data() + kSignatureBytes + 2);
    size_t pos = kHeadBytes;
    // Bounds the count before the reserve. A record takes at least 4 + 300 + 40 = 344 bytes, so
    // 700 bytes after the head allow a count of 2 at most.
    if (version > kCacheVersion || count > (bytes.size() - pos) / kMinRecordBytes)
        return std::nullopt;
    DLVList list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Checked again for each record, because the icons before it used up bytes that the count
        // check did not allow for.
        if (bytes.size() - pos < kMinRecordBytes || fw::GetU32(bytes.data() + pos) != kRecordMarker)
            return std::nullopt;
        pos += 4;
        tagDLVINFO r = UnpackRecord(bytes.data() + pos);
        pos += kRecordBytes;
        const uint8_t* header = bytes.data() + pos;
        pos += kDibHeaderBytes;
        // Only the bytes behind this header are offered, so pos can never pass the end.
        const std::optional<size_t> rest = DibRest(header, bytes.size() - pos);
        if (!rest)
            return std::nullopt;
        // A 0 × 0 bitmap is a module without an icon.
        if (*rest > 0 || fw::GetU32(header + 4) != 0 || fw::GetU32(header + 8) != 0)
            r.icon.assign(header, header + kDibHeaderBytes + *rest);
        pos += *rest;
        list.push_back(std::move(r));
    }
    return list;
}

std::vector<uint8_t> SerializeDLVCache(const DLVList& list)
{
    std::vector<uint8_t> out(kHeadBytes, 0);
    for (size_t i = 0; i < kSignatureBytes / 2; ++i)
        fw::PutU16(out.data() + 2 * i, uint16_t(kSignature[i]));
    fw::PutU16(out.data() + kSignatureBytes, kCacheVersion);
    fw::PutU32(out.data() + kSignatureBytes + 2, uint32_t(list.size()));
    for (const tagDLVINFO& r : list) {
        // An offset and not a pointer, since growing the vector may move its storage.
        const size_t at = out.size();
        out.resize(at + 4 + kRecordBytes);
        fw::PutU32(out.data() + at, kRecordMarker);
        PackRecord(r, out.data() + at + 4);
        // An icon the reader would not take back is written as none.
        std::optional<size_t> rest;
        if (r.icon.size() >= kDibHeaderBytes)
            rest = DibRest(r.icon.data(), r.icon.size() - kDibHeaderBytes);
        // Copies just the bytes the header accounts for; extra ones at the icon's end would shift
        // the next marker away from where the reader looks.
        if (rest)
            out.insert(out.end(), r.icon.begin(), r.icon.begin() + ptrdiff_t(kDibHeaderBytes + *rest));
        else {
            const std::vector<uint8_t> none = EmptyIconHeader();
            out.insert(out.end(), none.begin(), none.end());
        }
    }
    return out;
}

std::optional<DLVList> ReadDLVCache()
{
    const QString path = GetDLVCachePath();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    // The size is tested before readAll, so an oversized file never gets into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCacheBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    std::optional<DLVList> list = ParseDLVCache({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
    if (!list)
        return std::nullopt;
    const unsigned short language = Language();
    for (tagDLVINFO& r : *list) {
        if (r.language == language)
            continue;
        // Texts of another language are read again; name, icon, order and enabled flag stay.
        ModuleLibrary library = ProbeDLVModule(r.fileName);
        // If the module no longer loads, the record keeps its old texts and language and is tried
        // again at the next read. New texts go into the returned list only; the file is not
        // rewritten here.
        if (tagDLVAPP* app = GetApplication(library)) {
            ReadTexts(r, app, library.Handle());
            Release(app);
        }
    }
    return list;
}

bool WriteDLVCache(const DLVList& list)
{
    // OpenDLVList treats an empty cache like a missing one, so there is nothing worth storing.
    if (list.empty())
        return false;
    const QString path = GetDLVCachePath();
    if (path.isEmpty())
        return false;
    const std::vector<uint8_t> bytes = SerializeDLVCache(list);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Also reports errors of the write above: QSaveFile remembers them, commit then fails, and the
    // earlier cache stays in place.
    return file.commit();
}

DLVList OpenDLVList()
{
    std::optional<DLVList> cached = ReadDLVCache();
    if (cached && !cached->empty())
        return std::move(*cached);
    DLVList list = BuildDLVList(nullptr, ScanDLVFolder(), 1);
    // The result is not needed: a failed write costs another scan at the next start.
    WriteDLVCache(list);
    return list;
}

DLVList RefreshDLVList()
{
    const QStringList scanned = ScanDLVFolder();
    DLVList cached = ReadDLVCache().value_or(DLVList());
    // Equal counts, and a cached record for each scanned name, mean nothing changed. A module that
    // did not load has no record, so the counts differ and it is tried again at each refresh.
    bool same = qsizetype(cached.size()) == scanned.size();
    for (qsizetype i = 0; same && i < scanned.size(); ++i)
        same = std::any_of(cached.begin(), cached.end(), [&](const tagDLVINFO& r) { return SameName(r.fileName, scanned.at(i)); });
    if (same)
        return cached;
    // Modules new to the list come in with enabled 0, unlike the 1 of a first scan in OpenDLVList;
    // known ones keep their flag and place.
    DLVList list = BuildDLVList(&cached, MergeDLVNames(cached, scanned), 0);
    WriteDLVCache(list);
    return list;
}

} // namespace panehost
