/*
 * Finds a substitute font for characters that the chosen font lacks, using code page bits as the
 * common measure. One method gives the bits for a character, another the bits a font covers, and
 * MapFont turns wanted bits into a font record. Coverage is judged by probing one sample character
 * per code page, and the answers are cached in the service object, so fonts installed later are
 * not seen for entries already filled.
 */
#include "layout/fontlink.h"

#include <QFontDatabase>
#include <QRawFont>

#include "framework/gdi/dc.h"
#include "framework/gdi/cachedfont.h"

namespace {

struct CodePage {
    uint32_t bit;
    char16_t sample; // a character every font of the code page has
    uint8_t charSet;
};

// The order matters: MapFont walks the table from the top and takes the first requested code page
// that has a font.
constexpr CodePage kCodePages[] = {
    {0x00000001, u'\u00E9', 0},   {0x00000002, u'\u0151', 238}, {0x00000004, u'\u0416', 204},
    {0x00000008, u'\u03A9', 161}, {0x00000010, u'\u011F', 162}, {0x00000020, u'\u05D0', 177},
    {0x00000040, u'\u0627', 178}, {0x00000080, u'\u0173', 186}, {0x00000100, u'\u01B0', 163},
    {0x00010000, u'\u0E01', 222}, {0x00020000, u'\u3042', 128}, {0x00040000, u'\u4E2A', 134},
    {0x00080000, u'\uAC00', 129}, {0x00100000, u'\u500B', 136},
};

constexpr uint32_t kCjk = 0x00020000 | 0x00040000 | 0x00080000 | 0x00100000;
// This comes to 0x001F01FF, the bits of all fourteen table rows, so an ASCII character fits any of
// these code pages.
constexpr uint32_t kAsciiPages = 0x000001FF | 0x00010000 | kCjk;

bool Supports(const QRawFont& raw, char16_t ch) { return raw.isValid() && raw.supportsCharacter(QChar(ch)); }

} // namespace

uint32_t TCSystemFontLink::GetCharCodePages(uint16_t c)
{
    // The first three tests have only an upper limit and rely on the earlier ones having returned,
    // so they must stay in ascending order.
    if (c < 0x80)
        return kAsciiPages;
    if (c < 0x100)
        return 0x00000001;
    if (c < 0x250)
        return 0x00000002 | 0x00000010 | 0x00000080;
    if ((c >= 0x300 && c < 0x370) || (c >= 0x1EA0 && c < 0x1F00))
        return 0x00000100;
    if (c >= 0x370 && c < 0x400)
        return 0x00000008;
    if (c >= 0x400 && c < 0x500)
        return 0x00000004;
    if (c >= 0x590 && c < 0x600)
        return 0x00000020;
    if (c >= 0x600 && c < 0x700)
        return 0x00000040;
    if (c >= 0xE00 && c < 0xE80)
        return 0x00010000;
    if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c < 0x1200) || (c >= 0x3130 && c < 0x3190))
        return 0x00080000;
    if (c >= 0x3040 && c < 0x3100)
        return 0x00020000;
    if ((c >= 0x3400 && c < 0x4DC0) || (c >= 0x4E00 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00)
        || (c >= 0x3000 && c < 0x3040) || (c >= 0xFF00 && c < 0xFFF0))
        return kCjk;
    // No code page is known for the character. Surrogate halves end here too, as c is a single
    // UTF-16 unit.
    return 0;
}

uint32_t TCSystemFontLink::GetFontCodePages(fw::DC&, const fw::LogFont& font)
{
    // The framework's cached font: its face was resolved once for this record.
    const fw::CachedFontPtr cached = fw::FindCachedFont(font);
    const QRawFont& raw = cached->Raw();
    const QString family = raw.isValid() ? raw.familyName() : cached->Family();
    // The key is the family alone, so sizes and weights of one family share the first answer. A
    // font that cannot be loaded is stored as covering nothing.
    if (auto it = m_covered.find(family); it != m_covered.end())
        return it->second;
    uint32_t pages = 0;
    for (const CodePage& cp : kCodePages)
        if (Supports(raw, cp.sample))
            pages |= cp.bit;
    m_covered[family] = pages;
    return pages;
}

std::optional<fw::LogFont> TCSystemFontLink::MapFont(fw::DC&, uint32_t codePages, uint16_t)
{
    for (const CodePage& cp : kCodePages) {
        if (!(codePages & cp.bit))
            continue;
        auto it = m_mapped.find(cp.bit);
        // Opening every installed family is slow, so the search runs once per code page bit, and a
        // failed search is remembered as an empty name.
        if (it == m_mapped.end()) {
            // The first family by the name in its font file: the database's own names and their
            // order follow the user's locale ("은 바탕" under a Korean one), and a document must
            // take the same face in every locale and from run to run.
            QString found;
            for (const QString& family : QFontDatabase::families()) {
                const QRawFont raw = QRawFont::fromFont(QFont(family));
                if (Supports(raw, cp.sample) && (found.isEmpty() || raw.familyName() < found))
                    found = raw.familyName();
            }
            it = m_mapped.emplace(cp.bit, found).first;
        }
        // No family has the sample character, so the next requested bit gets its chance; nullopt
        // follows only when none is left.
        if (it->second.isEmpty())
            continue;
        fw::LogFont lf;
        lf.faceName = it->second.left(int(fw::LogFont::kFaceUnits) - 1);
        lf.charSet = cp.charSet;
        return lf;
    }
    return std::nullopt;
}

void InstallFontLinkService()
{
    // The service is static because its address is handed out and must stay valid; a repeated call
    // installs the same object with its caches intact.
    static TCSystemFontLink service;
    SetFontLinkService(&service);
}
