/*
 * Keeps the program-wide run state and wraps a packing library that is bound at run time through
 * function pointers. Packing and unpacking bind it on first use and share the one binding in
 * g_pack. Release drops that binding and saves and deletes the link history, after which Start can
 * run again. The other functions create folders, store a window placement as profile text and show
 * system errors.
 */
#include "app/appstate.h"

#include <cerrno>
#include <cstring>

#include <QDir>

#include "app/appservices.h"
#include "app/helperlib.h"
#include "app/hyperhistory.h"
#include "hangul/quickcorrector.h"
#include "framework/profile.h"
#include "framework/prompt.h"

namespace {

// A unpacked block larger than this is taken for a damaged header, not allocated.
constexpr uint32_t kMaxUnpacked = 512u << 20;
// Bytes 4 to 7 of the header hold the payload length and bytes 8 to 11 the unpacked size, both low
// byte first.
constexpr uint32_t kHeaderSize = 12;

// Either empty or complete: BindPackingLibrary assigns it only once all three functions are found,
// so a non-null library means that they can be called.
struct PackBinding {
    void* library = nullptr;
    uint8_t* (*zip)(const uint8_t*, uint32_t) = nullptr;
    uint32_t (*unzip)(const uint8_t*, uint8_t*) = nullptr;
    void (*freeBlock)(uint8_t*) = nullptr;
};
PackBinding g_pack;

// Builds the number byte by byte, so neither alignment nor the machine's byte order matters: 10 01
// 00 00 (hex) gives 272.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

TCAppState& TCAppState::Instance()
{
    static TCAppState state;
    return state;
}

void TCAppState::Start()
{
    // The leading :: picks the free function; the bare name would be this class's getter, which
    // only returns the member being set.
    m_programFolder = ::ProgramFolder();
    QString temp = QDir::tempPath();
    if (!temp.endsWith(QLatin1Char('/')))
        temp += QLatin1Char('/');
    m_tempFolder = temp;
    // hanconv is our own two-set conversion (installed with Korean input).
    m_hangulSystemType = 2;
    // The link history lives from here to Release, shared by every document.
    if (!AppHyperlinkHistory()) {
        // A repeated Start keeps the history already set, with its unsaved entries. Release
        // deletes whichever one is set.
        SetAppHyperlinkHistory(new HyperlinkHistory);
        AppHyperlinkHistory()->Load();
    }
    m_initialized = true;
}

void TCAppState::Release()
{
    if (!m_initialized)
        return;
    BindPackingLibrary(false);
    if (HyperlinkHistory* history = AppHyperlinkHistory()) {
        history->Save();
        // The shared pointer is cleared before the delete, so nobody can fetch a history that is
        // being destroyed.
        SetAppHyperlinkHistory(nullptr);
        delete history;
    }
    m_printerName.clear();
    m_initialized = false;
}

void TCAppState::SetQuickCorrectionSwitch(uint8_t value)
{
    if (TCQuickCorrector* corrector = QuickCorrector()) {
        corrector->Table().quickCorrection = value;
        corrector->Table().changed = true;
    }
}

void TCAppState::SetChosenPrinterName(const QString& name)
{
    if (!name.isNull())
        m_printerName = name;
}

bool BindPackingLibrary(bool load)
{
    if (!load) {
        if (g_pack.library) {
            // The library's own clean-up has to run while its code is still loaded. It is
            // optional: without that symbol the library is just unloaded.
            if (auto done = reinterpret_cast<void (*)()>(HelperLibrarySymbol(g_pack.library, "ZelZipFree")))
                done();
            FreeHelperLibrary(g_pack.library);
        }
        g_pack = {};
        return true;
    }
    if (g_pack.library)
        return true;
    void* library = LoadHelperLibrary(QStringLiteral("libpackmem"));
    if (!library)
        return false;
    PackBinding b;
    b.library = library;
    b.zip = reinterpret_cast<uint8_t* (*)(const uint8_t*, uint32_t)>(HelperLibrarySymbol(library, "ZelZip"));
    b.unzip = reinterpret_cast<uint32_t (*)(const uint8_t*, uint8_t*)>(HelperLibrarySymbol(library, "ZelUnZip"));
    b.freeBlock = reinterpret_cast<void (*)(uint8_t*)>(HelperLibrarySymbol(library, "ZelZipFreeBlock"));
    // A library lacking one of the functions is unloaded at once and g_pack stays empty, so the
    // next call tries again.
    if (!b.zip || !b.unzip || !b.freeBlock) {
        FreeHelperLibrary(library);
        return false;
    }
    g_pack = b;
    return true;
}

std::vector<uint8_t> PackMemoryBlock(const std::vector<uint8_t>& data)
{
    // The library takes a 32-bit length, so longer input is refused instead of being cut by the
    // cast below.
    if (data.empty() || data.size() > 0xFFFFFFFFu || !BindPackingLibrary(true))
        return {};
    uint8_t* block = g_pack.zip(data.data(), uint32_t(data.size()));
    if (!block)
        return {};
    const uint32_t payload = Get32(block + 4);
    // The block belongs to the library, so it is copied and then handed back through freeBlock. A
    // payload of 100 bytes gives a copy of 112.
    std::vector<uint8_t> out(block, block + kHeaderSize + payload);
    g_pack.freeBlock(block);
    return out;
}

bool UnpackMemoryBlock(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out)
{
    if (packed.size() < kHeaderSize || !BindPackingLibrary(true))
        return false;
    const uint32_t payload = Get32(packed.data() + 4);
    const uint32_t unpacked = Get32(packed.data() + 8);
    // The library reads the payload length from the header; it must not reach past the block.
    if (payload > packed.size() - kHeaderSize || unpacked == 0 || unpacked > kMaxUnpacked)
        return false;
    // A local buffer takes the bytes, so a failed unpacking leaves the caller's vector as it was.
    std::vector<uint8_t> buffer(unpacked);
    const uint32_t n = g_pack.unzip(packed.data(), buffer.data());
    if (n == 0 || n > unpacked)
        return false;
    buffer.resize(n);
    out = std::move(buffer);
    return true;
}

bool CreateFolderPath(const QString& path)
{
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // A slash at position 0 counts as no folder part, so "/file" fails just as "file" does.
    if (slash <= 0)
        return false;
    QString folder = path.left(slash);
    // A backslash is an ordinary name character on this system; unreplaced, "a\b" would become one
    // folder instead of two.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir().mkpath(folder);
}

bool ReadWindowPlacement(TCWindowPlacement& p, const QString& section)
{
    const QStringList parts = fw::GetProfileString(section, QStringLiteral("ResizingWindowPos")).split(QLatin1Char(','));
    // Splitting an empty text gives one part, so a missing value fails here as well.
    if (parts.size() != 10)
        return false;
    int v[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Assigned only after all ten numbers have parsed, so a failed read leaves the caller's
    // placement unchanged.
    p = {uint32_t(v[0]), uint32_t(v[1]), v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
    return true;
}

void WriteWindowPlacement(const TCWindowPlacement& p, const QString& section)
{
    // The order must match the one in which ReadWindowPlacement assigns the numbers by position.
    fw::WriteProfileString(section, QStringLiteral("ResizingWindowPos"),
                           QString::asprintf("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY,
                                             p.maxX, p.maxY, p.left, p.top, p.right, p.bottom));
}

void ShowSystemErrorMessage(const QString& caption, int error)
{
    // errno is read before anything else is called, since later calls may overwrite it.
    const int code = error ? error : errno;
    fw::Prompt(QString::fromLocal8Bit(std::strerror(code)), caption, fw::MB_OK | fw::MB_ICONINFORMATION);
}
