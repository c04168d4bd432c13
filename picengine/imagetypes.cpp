// Image types: type codes of extensions, the seventeen extension groups with their plug-ins,
// content signatures, and the file-dialog filter strings.
#include "imgfx.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QFile>

#include "imgstrings.h"

namespace {

// One plug-in and the extensions it serves. A row's position in kGroups is its identity:
// kSignatures refers to groups by that index, so inserting or reordering rows means renumbering
// there.
struct Group {
    // Lower-case extensions with their dots, run together in one string. Lookups search it as a
    // substring, and GetImageFileType returns the whole string to name the group.
    const char* extensions;
    const char* library;
    bool raster;
};

// Plug-in modules are lib<name>.so in the program's folder.
constexpr std::array<Group, 17> kGroups = {{
    {".bmp;.clp;.ico;.cut;.msp;", "libbmpfilter.so", true},
    {".gif;", "libzelgif2.so", true},
    {".iff;", "libifffilter.so", true},
    {".jpg;.jpeg;", "libzeljpg2.so", true},
    {".mac", "libmacpaintfilter.so", true},
    {".pcd;", "libpcdfilter.so", true},
    {".pct;.pict;", "libpictfilter.so", true},
    {".pcx;.dcx;", "libpcxfilter.so", true},
    {".png;", "libpngfilter.so", true},
    {".psd;", "libpsdfilter.so", true},
    {".ras;", "librasfilter.so", true},
    {".tga;", "libtgafilter.so", true},
    {".tif;.tiff;", "libtiffilter.so", true},
    {".wmf;.emf;", "libzelwmf2.so", false},
    {".xbm;.xpm;", "libxbmfilter.so", true},
    {".xwd;", "libxwdfilter.so", true},
    {".ai;.eps;.cgm;.ctm;.dsf;.dxf;.hgl;.pdf;", "libvectorimport.so", false},
}};

struct Signature {
    size_t offset;
    const char* bytes;
    // Given explicitly because several patterns contain zero bytes, where a string length would
    // stop early.
    size_t length;
    int group;
};

// Tested in order against the first 72 bytes; MacPaint's type and creator run one byte past the
// window, so that row compares the seven bytes inside it.
const Signature kSignatures[] = {
    {0, "\xFF\xD8\xFF", 3, 3},
    {0, "GIF8", 4, 1},
    {0, "\xD7\xCD\xC6\x9A", 4, 13},
    {0, "\x01\x00\x09\x00\x00\x03", 6, 13},
    {0, "\xD7\xCD\xC6\x9A", 4, 13},
    {40, " EMF", 4, 13},
    {0, "FF", 2, 12},
    {0, "II", 2, 12},
    {0, "MM", 2, 12},
    {0, "BM", 2, 0},
    {0, "\x28\x00\x00\x00", 4, 0},
    {0, "\x89PNG", 4, 8},
    {0, "\x0A", 1, 7},
    {0, "\xB1\x68\xDE\x3A", 4, 7},
    {1, "\x01", 1, 11},
    {12, "BM", 2, 2},
    {0, "\x50\xC3", 2, 0},
    {65, "PNTGMPN", 7, 4},
    {10, "\x11\x01", 2, 6},
    {10, "\x00\x11", 2, 6},
    {0, "8BPS", 4, 9},
    {0, "\x59\xA6\x6A\x95", 4, 10},
    {0, "#define", 7, 14},
    {0, "/* XPM */\n", 10, 14},
    {4, "\x00\x00\x00\x07", 4, 15},
};
// Each signature's offset plus length must stay within this; the furthest row ends exactly at it,
// 65 + 7 = 72.
constexpr size_t kWindow = 72;

// Position of a type code's pair in the description list; −1 none.
constexpr std::array<int, 41> kDescriptionIndex = {
    1,  4,  5,  13, -1, 8,  10, 11, -1, 14, -1, 15, 17, -1, 18, 19, 7,  -1, 20, 21, 22,
    23, 24, 9,  26, -1, 27, 28, 29, 0,  -1, 2,  3,  -1, 7,  -1, 12, -1, -1, -1, -1};

// The tables are lower case and compared case-sensitively, so text from a caller passes through
// here first.
QString Lowered(const QString& s)
{
    return s.left(259).toLower();
}

} // namespace

// Returns a type code, which is an index into kDescriptionIndex and not a group number, or −1 for
// an unknown extension.
int CImgFX::GetImageType(const QString& nameOrExtension)
{
    const qsizetype dot = nameOrExtension.lastIndexOf(QLatin1Char('.'));
    // Without a dot the first character is dropped all the same, so "bmp" becomes "mp" and yields
    // −1, while ".bmp" and "a.bmp" both yield 0.
    const QString ext = Lowered(dot >= 0 ? nameOrExtension.mid(dot + 1) : nameOrExtension.mid(1));
    struct Code {
        const char* text;
        int code;
    };
    static const Code kCodes[] = {
        {"bmp", 0},  {"clp", 1},  {"ico", 2},  {"cut", 2},  {"msp", 4},  {"gif", 7},  {"iff", 9},
        {"jpg", 11}, {"jpeg", 11}, {"mac", 12}, {"pcd", 13}, {"pct", 14}, {"pict", 14}, {"pcx", 15},
        {"dcx", 16}, {"png", 18}, {"psd", 19}, {"ras", 20}, {"tga", 21}, {"tif", 22}, {"tiff", 22},
        {"wmf", 24}, {"emf", 23}, {"xbm", 26}, {"xpm", 27}, {"xwd", 28}, {"ai", 29},  {"eps", 6},
        {"cgm", 31}, {"ctm", 32}, {"dsf", 34}, {"dxf", 5},  {"hgl", 36}, {"pdf", 37},
    };
    // Only the start of the extension has to match: "tiff" already matches the "tif" row, and
    // "bmpx" would count as "bmp". A new entry that begins with an existing one must stand before
    // it to get a code of its own.
    for (const Code& c : kCodes) {
        const QLatin1String text(c.text);
        if (ext.left(text.size()) == text)
            return c.code;
    }
    return -1;
}

const char* CImgFX::GetImageLibName(const QString& extensionText)
{
    if (extensionText.isEmpty())
        return nullptr;
    const QString text = Lowered(extensionText);
    // A substring search, so the text may be one extension such as ".jpeg" or a group's complete
    // list, which is what GetImageFileLibrary passes. A partial text takes the first group that
    // contains it: ".pc" finds ".pcd;" before ".pcx;.dcx;".
    for (const Group& g : kGroups)
        if (QLatin1String(g.extensions).contains(text))
            return g.library;
    return nullptr;
}

int CImgFX::IsDIBType(const QString& fileName)
{
    const QString name = fileName.left(259);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot counts as a raster picture, whereas an extension found in no group
    // gives 0 below, the same answer as for the vector groups.
    if (dot < 0)
        return 1;
    const QString ext = name.mid(dot).toLower();
    for (const Group& g : kGroups)
        if (QLatin1String(g.extensions).contains(ext))
            return g.raster ? 1 : 0;
    return 0;
}

// Recognises content and returns the matching group's extension list, or null. Memory takes
// precedence; the file is opened only when there is no block or locking it gives no data.
const char* CImgFX::GetImageFileType(const QString& fileName, HGLOBALMEM memory)
{
    if (fileName.isNull() && !memory)
        return nullptr;
    uint8_t window[kWindow + 1] = {};
    const uint8_t* data = memory ? static_cast<const uint8_t*>(GlobalMemLock(memory)) : nullptr;
    if (data) {
        // A block shorter than the window is still tested, with the remainder left as zeros. A
        // file must supply all 72 bytes, so one of 71 is never recognised.
        std::memcpy(window, data, std::min(kWindow, GlobalMemSize(memory)));
        GlobalMemUnlock(memory);
    } else {
        if (fileName.isEmpty())
            return nullptr;
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly) || f.read(reinterpret_cast<char*>(window), kWindow) != qint64(kWindow))
            return nullptr;
    }
    // The first match wins, so the one- and two-byte patterns can claim content ahead of any
    // longer row placed after them.
    for (const Signature& s : kSignatures)
        if (std::memcmp(window + s.offset, s.bytes, s.length) == 0)
            return kGroups[size_t(s.group)].extensions;
    return nullptr;
}

// Content outranks the name: a recognised picture gets its own plug-in whatever its extension. The
// extension decides only when no signature matches or the file is unreadable or too short.
const char* CImgFX::GetImageFileLibrary(const QString& fileName, HGLOBALMEM memory)
{
    if (const char* list = GetImageFileType(fileName, memory))
        return GetImageLibName(QLatin1String(list));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    return GetImageLibName(fileName.mid(dot));
}

// Copies the description for a type code and returns 1; on 0 the buffer is untouched. The length
// counts char16_t units including the terminator, and longer text is cut to fit.
int CImgFX::GetImageTypeDescription(int typeCode, char16_t* buffer, int length)
{
    if (typeCode < 0 || typeCode > 40 || !buffer || length <= 0)
        return 0;
    const int index = kDescriptionIndex[size_t(typeCode)];
    if (index < 0)
        return 0;
    const QString list = GetAvailableImageDescription();
    qsizetype at = 0;
    // Each pair takes two bars, description and pattern, so reaching pair n means passing 2n bars.
    // Type code 7 maps to pair 11, which starts after the 22nd bar.
    for (int i = 0; i < index; ++i) {
        const qsizetype first = list.indexOf(QLatin1Char('|'), at);
        const qsizetype second = first < 0 ? -1 : list.indexOf(QLatin1Char('|'), first + 1);
        if (second < 0)
            return 0;
        at = second + 1;
    }
    QString text = list.mid(at);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        text.truncate(bar);
    text.truncate(length - 1);
    std::copy(text.utf16(), text.utf16() + text.size(), buffer);
    buffer[text.size()] = 0;
    return 1;
}

QString CImgFX::GetAvailableImageExtention()
{
    QString first = pic::ImgString(pic::kIdsOpenFilterFirst);
    const qsizetype bar = first.indexOf(QLatin1Char('|'));
    // The pattern may run across two resource strings, so they are joined before the cut at the
    // next bar. With "A|*.a;" and "*.b|B" the result would be "*.a;*.b".
    QString result = (bar >= 0 ? first.mid(bar + 1) : QString()) + pic::ImgString(pic::kIdsOpenFilterFirst + 1);
    const qsizetype cut = result.indexOf(QLatin1Char('|'));
    if (cut >= 0)
        result.truncate(cut);
    return result.left(499);
}

QString CImgFX::GetAvailableImageDescription()
{
    QString result;
    for (unsigned id = pic::kIdsDescriptionFirst; id <= pic::kIdsDescriptionLast; ++id) {
        const QString s = pic::ImgString(id);
        // Strings are added whole or not at all, so the limit never splits one; pairs beyond it
        // make GetImageTypeDescription return 0.
        if (result.size() + s.size() > 1499)
            break;
        result += s;
    }
    return result;
}

// Returns 0 once the text is copied, otherwise its length without the terminator, leaving the
// buffer alone. Text of 100 units needs a length of at least 101.
int CImgFX::GetFilterStringFromResource(char16_t* buffer, int length, unsigned firstId, unsigned lastId)
{
    QString text;
    for (unsigned id = firstId; id <= lastId; ++id) {
        const QString s = pic::ImgString(id);
        if (text.size() + s.size() > 2999)
            break;
        text += s;
    }
    if (buffer && length > text.size()) {
        std::copy(text.utf16(), text.utf16() + text.size(), buffer);
        buffer[text.size()] = 0;
        return 0;
    }
    return int(text.size());
}

// A caller can pass a null buffer to learn the length, allocate one unit more and call again; the
// two functions below work alike.
int CImgFX::GetImageFilterString(char16_t* buffer, int length)
{
    return GetFilterStringFromResource(buffer, length, pic::kIdsOpenFilterFirst, pic::kIdsOpenFilterLast);
}

int CImgFX::GetSaveImageFilterString(char16_t* buffer, int length)
{
    return GetFilterStringFromResource(buffer, length, pic::kIdsSaveFilterFirst, pic::kIdsSaveFilterLast);
}

int CImgFX::GetLiteImageFilterString(char16_t* buffer, int length)
{
    return GetFilterStringFromResource(buffer, length, pic::kIdsLiteFilterFirst, pic::kIdsLiteFilterLast);
}
