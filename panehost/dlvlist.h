// The list of pane modules: their records, loading and probing a module, scanning the program's
// folder, building the list, and the per-user cache file that keeps it between runs.
//
// The cache "Mireth.DCA" (little-endian): 50 bytes of signature ("DLV list cache data file" in
// UTF-16 with its null), a 16-bit version (256; a reader takes any value up to 256), a 32-bit count,
// then per record the marker 0x19650509, the 300 record bytes and the icon as a packed DIB (a 40-byte
// header, the masks of BI_BITFIELDS, the colour table, the rows). A module without an icon is
// written with the header of a 0 × 0 bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

struct tagDLVAPP;

namespace panehost {

inline constexpr int kRecordBytes = 300;
inline constexpr uint32_t kRecordMarker = 0x19650509;
inline constexpr uint16_t kCacheVersion = 256;
inline constexpr int kMaxFileName = 20;
inline constexpr int kMaxTitle = 40;
inline constexpr int kMaxDescription = 80;
// Flag bits: the module offers settings, a second function.
inline constexpr uint32_t kHasSettings = 1;
inline constexpr uint32_t kHasSecond = 2;

// One module's record (tagDLVINFO): the stored fields and the icon.
struct tagDLVINFO {
    QString fileName;     // at most 20 units
    QString title;        // at most 40 units
    QString description;  // at most 80 units
    int32_t enabled = 0;
    uint16_t language = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> icon; // a packed DIB, or empty

    bool operator==(const tagDLVINFO&) const = default;
};
using DLVList = std::vector<tagDLVINFO>;

// The 300 stored bytes of a record, and back (texts cut at their null).
void PackRecord(const tagDLVINFO& record, uint8_t* out);
tagDLVINFO UnpackRecord(const uint8_t* bytes);

// A loaded module library (dlopen handle), closed when the object goes.
class ModuleLibrary {
public:
    ModuleLibrary() = default;
    explicit ModuleLibrary(void* handle) : m_handle(handle) {}
    ~ModuleLibrary() { Reset(); }
    ModuleLibrary(ModuleLibrary&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    ModuleLibrary& operator=(ModuleLibrary&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    void* Handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset();

private:
    void* m_handle = nullptr;
};

// Loads a module of the module folder by its bare file name (absolute path, no directory change).
ModuleLibrary LoadDLVModule(const QString& fileName);
// Its application object, or null (also when "GetApplication" throws).
tagDLVAPP* GetApplication(const ModuleLibrary& library);
// Loads the module and checks that it gives an application object (released again).
ModuleLibrary ProbeDLVModule(const QString& fileName);

// The module file names of the folder (*.dlv, any case, at most 20 units), in the order the file
// system gives them.
QStringList ScanDLVFolder();
// Records for names: copied from the old list when it has the name, else read from the module
// (dropped when it does not load); new records get the enabled flag.
DLVList BuildDLVList(const DLVList* old, const QStringList& names, int enabled);
// The old list's names still scanned, in the old order, then the scanned names not yet in it.
QStringList MergeDLVNames(const DLVList& old, const QStringList& scanned);

// The cache file's path (its folder made, 0700), or empty when there is no cache folder.
QString GetDLVCachePath();
// The records of a cache's bytes; no value when they are damaged. Every count and size is checked
// against the bytes that are there before anything is allocated.
std::optional<DLVList> ParseDLVCache(std::span<const uint8_t> bytes);
std::vector<uint8_t> SerializeDLVCache(const DLVList& list);
// Reads the cache; records of another language are read again from their modules.
std::optional<DLVList> ReadDLVCache();
// Writes a non-empty list through a temporary file renamed over the cache.
bool WriteDLVCache(const DLVList& list);
// The list for the tabs: the cache, else a scan with every module enabled (then cached).
DLVList OpenDLVList();
// The list for the set-up dialog: the cache brought up to date with the folder.
DLVList RefreshDLVList();

} // namespace panehost
