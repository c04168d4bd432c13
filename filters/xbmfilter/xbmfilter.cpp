// The X Window System's text pictures: X bitmaps (C source of a byte or short array) and X
// pixmaps version 3 (C array of strings). Reads both, writes both from pictures of 8 bits or less.
#include "filterkit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

using namespace filterkit;

namespace {

// Turns X bitmap and X pixmap text into packed DIBs and back. The table from RegisterImageFilter
// leads to the load and save functions, which pick a codec by looking for .xbm in the path and
// pass it to LoadFileWith or SaveFileWith. Both decoders pull lines through LineReader, check the
// declared size against the input left and fill a DibBuilder; failure is a null handle. Both
// encoders write through TextOut and return 1, or 0 on failure. They refuse depths they cannot
// store, so QuerySaveFormat lets a caller learn the needed depth beforehand.
constexpr size_t kMaxLine = 10000;
constexpr uint32_t kTypeXbm = 26;
constexpr uint32_t kTypeXpm = 27;

// Text lines of at most kMaxLine bytes; the line feed is dropped, a carriage return stays.
class LineReader {
public:
    explicit LineReader(FdReader& in) : m_in(in) {}
    // False at the end of input or for an overlong line.
    bool Next(std::string& line)
    {
        line.clear();
        int c = m_in.Byte();
        if (c < 0)
            return false;
        while (c >= 0 && c != '\n') {
            // Tested before the byte is added: 10000 bytes and a line feed pass, one byte more
            // fails. This bounds the memory used on input without line feeds.
            if (line.size() >= kMaxLine)
                return false;
            line += char(c);
            c = m_in.Byte();
        }
        return true;
    }

private:
    FdReader& m_in;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "#define name value": the name and value must begin within the first 80 characters.
bool ParseDefine(const std::string& line, int64_t& value)
{
    if (!StartsWith(line, "#define"))
        return false;
    // Seven is the length of "#define". From there i passes blanks, the name and blanks again, and
    // must land on a digit, so a negative value is refused.
    size_t i = 7;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i >= 80 || i >= line.size())
        return false;
    while (i < line.size() && !IsBlank(line[i]))
        ++i;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i >= 80 || i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i])))
        return false;
    value = 0;
    // Digits stop counting once the value reaches ten times kMaxDimension, so a long run of them
    // cannot overflow int64_t, and a value cut off this way is still above kMaxDimension.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && value < kMaxDimension * 10)
        value = value * 10 + (line[i++] - '0');
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// X bitmaps hold the leftmost pixel in the lowest bit and a set bit is black; the DIB holds the
// leftmost pixel in the highest bit with black at index 0.
uint8_t XbmNibble(int d)
{
    // Bit 0 goes to bit 3, bit 1 to bit 2 and so on, then all four flip. For d = 1, only the
    // leftmost pixel black, r is 8 and the result 7: the highest bit is clear, which is index 0.
    unsigned r = ((d & 1) << 3) | ((d & 2) << 1) | ((d & 4) >> 1) | ((d & 8) >> 3);
    return uint8_t(~r & 0x0F);
}

// Expects the width, the height, any further defines and then the static array, in that order. The
// names in the defines are not looked at, so position alone decides which number is the width.
HGLOBALMEM DecodeXbm(int fd, int64_t offset)
{
    FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset)))
        return nullptr;
    LineReader lines(in);
    std::string line;
    int64_t width = 0, height = 0;
    if (!lines.Next(line) || !ParseDefine(line, width) || !lines.Next(line) || !ParseDefine(line, height))
        return nullptr;
    do {
        if (!lines.Next(line))
            return nullptr;
    } while (StartsWith(line, "#define"));
    if (!StartsWith(line, "static"))
        return nullptr;
    size_t i = 6;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (line.compare(i, 8, "unsigned") == 0) {
        i += 8;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
    }
    bool shorts;
    if (line.compare(i, 5, "short") == 0)
        shorts = true;
    else if (line.compare(i, 4, "char") == 0)
        shorts = false;
    else
        return nullptr;
    // Every byte of picture takes at least two characters of text.
    if (width <= 0 || height <= 0 || uint64_t((width + 7) / 8) * uint64_t(height) > in.Remaining())
        return nullptr;

    DibBuilder dib;
    if (!dib.Create(width, height, 1, 2))
        return nullptr;
    dib.SetColor(0, 0, 0, 0);
    dib.SetColor(1, 255, 255, 255);
    size_t rowBytes = size_t((width + 7) / 8);
    // Shorts bring bytes in pairs, so a row with an odd number of bytes has one to spare: 17
    // pixels need 3 bytes but come as 2 shorts, 4 bytes.
    size_t rowItemsBytes = shorts ? (rowBytes + 1) & ~size_t(1) : rowBytes;
    // The position lives outside the line loop because a picture row may run over several text
    // lines, and one text line may hold several rows.
    uint32_t y = 0;
    size_t x = 0;
    // An item begun with "0x" and its hex digits; anything else on a line is passed over.
    while (y < uint32_t(height) && lines.Next(line)) {
        size_t p = 0;
        while (p < line.size() && y < uint32_t(height)) {
            if (line[p] == '0' && p + 1 < line.size() && (line[p + 1] == 'x' || line[p + 1] == 'X')) {
                p += 2;
                int digits[4] = {0, 0, 0, 0};
                int n = 0;
                while (p < line.size() && HexDigit(line[p]) >= 0) {
                    // Digits beyond the fourth are passed over but not stored, which keeps the
                    // array in bounds.
                    if (n < 4)
                        digits[n] = HexDigit(line[p]);
                    ++n;
                    ++p;
                }
                int want = shorts ? 4 : 2;
                // Short items may be written without leading zeros.
                if (n < want) {
                    // Moves the digits to the right end: 0x5 as a short goes from 5,0,0,0 to
                    // 0,0,0,5. With no digits after "0x" the item counts as zero, which is white.
                    std::rotate(digits, digits + n, digits + want);
                    for (int k = 0; k < want - n; ++k)
                        digits[k] = 0;
                }
                uint8_t bytes[2];
                // The low byte of a short holds the leftmost eight pixels, and in each byte the
                // low digit comes first: 0x1234 is laid down as 4, 3, then 2, 1.
                bytes[0] = shorts ? uint8_t(XbmNibble(digits[3]) << 4 | XbmNibble(digits[2]))
                                  : uint8_t(XbmNibble(digits[1]) << 4 | XbmNibble(digits[0]));
                bytes[1] = uint8_t(XbmNibble(digits[1]) << 4 | XbmNibble(digits[0]));
                for (int k = 0; k < (shorts ? 2 : 1); ++k) {
                    // The spare byte of a padded row still advances x but is not stored, as it
                    // lies past the row's own bytes.
                    if (x < rowBytes)
                        dib.Row(y)[x] = bytes[k];
                    if (++x == rowItemsBytes) {
                        x = 0;
                        ++y;
                        if (y == uint32_t(height))
                            break;
                    }
                }
            } else {
                ++p;
            }
        }
    }
    // Input that ends early keeps the rows read so far.
    return dib.Release();
}

struct NamedColor {
    std::string name;
    uint8_t r, g, b;
};

// The X colour names; names compare without regard to case, as X itself does.
std::vector<NamedColor> LoadColorNames()
{
    // The first file that opens is the only one used. The result is sorted with strcasecmp because
    // ParseColorValue does a binary search with the same comparison. If neither file opens, the
    // table is empty and the built-in names have to serve.
    std::vector<NamedColor> table;
    for (const char* path : {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"}) {
        std::ifstream f(path);
        if (!f)
            continue;
        std::string line;
        while (table.size() < 1500 && std::getline(f, line)) {
            if (line.empty())
                break;
            int r, g, b, used = 0;
            // %n stores where the name begins and does not count in sscanf's result, hence the 3.
            // A line that does not open with three numbers, such as a comment, is skipped.
            if (std::sscanf(line.c_str(), "%d %d %d %n", &r, &g, &b, &used) != 3 || used <= 0)
                continue;
            std::string name = line.substr(size_t(used));
            while (!name.empty() && (IsBlank(name.back()) || name.back() == '\r'))
                name.pop_back();
            if (name.empty() || name.size() > 31)
                continue;
            table.push_back({name, uint8_t(r), uint8_t(g), uint8_t(b)});
        }
        break;
    }
    std::sort(table.begin(), table.end(),
              [](const NamedColor& a, const NamedColor& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    return table;
}

// The X11 colour names built in, for names the system's rgb.txt lacks (it may be missing, or an
// older one without the CSS names X.Org added, such as olive and teal).
struct BuiltInColor {
    const char* name;
    uint8_t r, g, b;
};
constexpr BuiltInColor kBuiltInColors[] = {
#include "xcolornames.inc"
};

const BuiltInColor* FindBuiltInColor(const std::string& name)
{
    // The binary search relies on the included list being in strcasecmp order; an entry out of
    // place might not be found.
    auto it = std::lower_bound(std::begin(kBuiltInColors), std::end(kBuiltInColors), name,
                               [](const BuiltInColor& a, const std::string& key) { return strcasecmp(a.name, key.c_str()) < 0; });
    return it != std::end(kBuiltInColors) && strcasecmp(it->name, name.c_str()) == 0 ? it : nullptr;
}

struct PixColor {
    std::string chars;
    uint8_t r = 0, g = 0, b = 0;
};

// Starts from black, so an unknown name, or a # value without exactly 6 or 12 hex digits, gives
// black instead of failing the picture. The system's names are tried before the built-in ones.
void ParseColorValue(const std::string& v, const std::vector<NamedColor>& names, PixColor& c)
{
    c.r = c.g = c.b = 0;
    if (!v.empty() && v[0] == '#') {
        auto hex2 = [&](size_t at) { return uint8_t(HexDigit(v[at]) * 16 + HexDigit(v[at + 1])); };
        bool allHex = std::all_of(v.begin() + 1, v.end(), [](char ch) { return HexDigit(ch) >= 0; });
        if (allHex && v.size() == 7) {
            c.r = hex2(1), c.g = hex2(3), c.b = hex2(5);
        } else if (allHex && v.size() == 13) {
            // Twelve digits are 16 bits per channel, of which the upper byte is kept:
            // #FFFF80000000 becomes 255, 128, 0.
            c.r = hex2(1), c.g = hex2(5), c.b = hex2(9);
        }
        return;
    }
    auto it = std::lower_bound(names.begin(), names.end(), v, [](const NamedColor& a, const std::string& key) {
        return strcasecmp(a.name.c_str(), key.c_str()) < 0;
    });
    if (it != names.end() && strcasecmp(it->name.c_str(), v.c_str()) == 0) {
        c.r = it->r, c.g = it->g, c.b = it->b;
    } else if (const BuiltInColor* builtIn = FindBuiltInColor(v)) {
        c.r = builtIn->r, c.g = builtIn->g, c.b = builtIn->b;
    }
}

// "static char", or "static const char" as most programs write the array today.
bool IsPixmapDeclaration(const std::string& line)
{
    if (!StartsWith(line, "static"))
        return false;
    size_t i = 6;
    // Tells whether at least one blank was there, so that run-together words such as "staticchar"
    // do not match.
    auto blanks = [&]() {
        const size_t from = i;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        return i > from;
    };
    if (!blanks())
        return false;
    if (line.compare(i, 5, "const") == 0) {
        i += 5;
        if (!blanks())
            return false;
    }
    return line.compare(i, 4, "char") == 0;
}

// Next line that is not a comment.
bool NextContentLine(LineReader& lines, std::string& line)
{
    do {
        if (!lines.Next(line))
            return false;
    } while (StartsWith(line, "/*"));
    return true;
}

// Reads the XPM mark, the declaration, the size line, one line per colour and one per row, in that
// order. Unlike DecodeXbm it returns null when rows are missing, though a row that is merely too
// short is accepted.
HGLOBALMEM DecodeXpm(int fd, int64_t offset)
{
    FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset)))
        return nullptr;
    LineReader lines(in);
    std::string line;
    if (!lines.Next(line) || !StartsWith(line, "/* XPM */") || !lines.Next(line) || !IsPixmapDeclaration(line))
        return nullptr;
    if (!NextContentLine(lines, line) || line.empty() || line[0] != '"')
        return nullptr;
    long long w = 0, h = 0, ncolors = 0, cpp = 0;
    if (std::sscanf(line.c_str() + 1, "%lld %lld %lld %lld", &w, &h, &ncolors, &cpp) != 4)
        return nullptr;
    if (w <= 0 || h <= 0 || ncolors <= 0 || cpp < 1 || cpp > 32)
        return nullptr;
    // Each colour needs a line and each pixel its characters: the text must hold them.
    if (uint64_t(ncolors) * uint64_t(cpp + 4) > in.Remaining() ||
        uint64_t(w) * uint64_t(cpp) * uint64_t(h) > in.Remaining())
        return nullptr;

    std::vector<NamedColor> names = LoadColorNames();
    std::vector<PixColor> colors(static_cast<size_t>(ncolors));
    for (PixColor& c : colors) {
        if (!NextContentLine(lines, line) || line.empty() || line[0] != '"' || line.size() < size_t(1 + cpp))
            return nullptr;
        c.chars = line.substr(1, size_t(cpp));
        size_t p = size_t(1 + cpp);
        // These rank the keys of one entry: c beats g and g4, which beat m, whatever their order.
        // In "m white g gray50 c red" each value replaces the one before; in the reverse order the
        // later ones are passed over.
        bool haveC = false, haveG = false;
        while (true) {
            while (p < line.size() && IsBlank(line[p]))
                ++p;
            if (p >= line.size() || line[p] == '"')
                break;
            size_t k = p;
            while (p < line.size() && !IsBlank(line[p]) && line[p] != '"')
                ++p;
            std::string key = line.substr(k, p - k);
            while (p < line.size() && IsBlank(line[p]))
                ++p;
            k = p;
            while (p < line.size() && !IsBlank(line[p]) && line[p] != '"')
                ++p;
            std::string value = line.substr(k, p - k);
            if (key == "c") {
                ParseColorValue(value, names, c);
                haveC = true;
            } else if (key == "g" || key == "g4") {
                if (!haveC)
                    ParseColorValue(value, names, c);
                haveG = true;
            } else if (key == "m") {
                if (!haveC && !haveG)
                    ParseColorValue(value, names, c);
            } else if (key != "s") {
                return nullptr;
            }
        }
    }
    // Lets lookup do a binary search, and also fixes the palette order. Being stable, the sort
    // keeps entries with equal characters in file order, so lookup finds the earliest. Characters
    // without an entry get index 0, the colour that sorts first.
    std::stable_sort(colors.begin(), colors.end(), [](const PixColor& a, const PixColor& b) { return a.chars < b.chars; });
    auto lookup = [&](const std::string& chars) -> size_t {
        auto it = std::lower_bound(colors.begin(), colors.end(), chars,
                                   [](const PixColor& a, const std::string& key) { return a.chars < key; });
        return (it != colors.end() && it->chars == chars) ? size_t(it - colors.begin()) : 0;
    };

    // More than 256 colours do not fit an 8-bit index, so such pictures become 24-bit without a
    // colour table.
    bool mapped = ncolors <= 256;
    DibBuilder dib;
    if (!dib.Create(w, h, mapped ? 8 : 24, mapped ? 256 : 0))
        return nullptr;
    if (mapped) {
        // Pixels refer only to the first n entries; the others are filler. Two colours get white
        // at 255, sixteen are repeated at 240 to 255, and other counts repeat from the start: with
        // 5 colours entry 7 equals entry 2.
        size_t n = colors.size();
        for (uint32_t i = 0; i < 256; ++i) {
            if (i < n) {
                dib.SetColor(i, colors[i].r, colors[i].g, colors[i].b);
            } else if (n == 2) {
                if (i == 255)
                    dib.SetColor(i, 255, 255, 255);
            } else if (n == 16) {
                if (i >= 240)
                    dib.SetColor(i, colors[i - 240].r, colors[i - 240].g, colors[i - 240].b);
            } else {
                const PixColor& c = colors[i % n];
                dib.SetColor(i, c.r, c.g, c.b);
            }
        }
    }
    std::string chars, previous;
    for (uint32_t y = 0; y < uint32_t(h); ++y) {
        if (!NextContentLine(lines, line) || line.empty() || line[0] != '"')
            return nullptr;
        uint8_t* out = dib.Row(y);
        size_t index = 0;
        // cpp is at least 1, so an empty string matches no pixel and the first one in a row is
        // looked up. After that, a run of equal pixels costs a single search.
        previous.clear();
        for (uint32_t x = 0; x < uint32_t(w); ++x) {
            size_t at = 1 + size_t(x) * size_t(cpp);
            if (at + size_t(cpp) > line.size())
                break;
            chars.assign(line, at, size_t(cpp));
            if (chars != previous) {
                index = lookup(chars);
                previous = chars;
            }
            if (mapped) {
                out[x] = uint8_t(index);
            } else {
                out[3 * x] = colors[index].b;
                out[3 * x + 1] = colors[index].g;
                out[3 * x + 2] = colors[index].r;
            }
        }
    }
    return dib.Release();
}

class TextOut {
public:
    explicit TextOut(int fd) : m_fd(fd) {}
    bool Put(const std::string& s) { return WriteAll(m_fd, s.data(), s.size()); }

private:
    int m_fd;
};

// Weighs the channels, stored blue first, to at most 255000 and compares with 128 times 1000. Pure
// red gives 76245 and is dark; pure green gives 149685 and is light. An index outside the table is
// dark if it is 0 and light otherwise.
bool IsDark(const DibView& dib, uint32_t index)
{
    if (index >= dib.colorCount)
        return index == 0;
    const uint8_t* c = dib.colors + 4 * index;
    return 299 * c[2] + 587 * c[1] + 114 * c[0] < 128000;
}

// Swaps the halves, then the pairs, then neighbouring bits: 0x12 becomes 0x21, then 0x84, then
// 0x48.
uint8_t ReverseBits(uint8_t b)
{
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

int EncodeXbm(int fd, const DibView& dib)
{
    if (dib.header.biBitCount != 1) {
        errno = EINVAL;
        return 0;
    }
    TextOut out(fd);
    char buf[96];
    std::snprintf(buf, sizeof buf, "#define untitled_width %u\n#define untitled_height %u\n", dib.width, dib.height);
    if (!out.Put(buf) || !out.Put("static char untitled_bits[] = {\n"))
        return 0;
    // A set bit is black: follow the picture's own colours rather than assume black at index 0.
    bool dark0 = IsDark(dib, 0), dark1 = IsDark(dib, 1);
    size_t rowBytes = (size_t(dib.width) + 7) / 8;
    size_t total = rowBytes * dib.height, n = 0;
    std::string text;
    for (uint32_t y = 0; y < dib.height; ++y) {
        const uint8_t* row = dib.Row(y);
        for (size_t i = 0; i < rowBytes; ++i) {
            uint8_t b = row[i];
            // With index 0 dark and 1 light the byte is inverted; the other way round it is kept.
            // Two dark colours give 0xFF, two light ones 0.
            uint8_t set = uint8_t((dark1 ? b : 0) | (dark0 ? ~b : 0));
            std::snprintf(buf, sizeof buf, "%s0x%02x", n % 12 == 0 ? "    " : ", ", ReverseBits(set));
            text += buf;
            ++n;
            // Tested before the line break, so a last item that also fills its line closes the
            // array instead of getting another comma.
            if (n == total)
                text += "};\n";
            else if (n % 12 == 0)
                text += ",\n";
        }
        if (!out.Put(text))
            return 0;
        text.clear();
    }
    return 1;
}

int EncodeXpm(int fd, const DibView& dib)
{
    unsigned bpp = dib.header.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8) {
        errno = EINVAL;
        return 0;
    }
    uint32_t colors = 1u << bpp;
    int cpp = colors <= 32 ? 1 : 2;
    TextOut out(fd);
    char buf[128];
    std::snprintf(buf, sizeof buf, "\"%u %u %u %d -1 -1\",\n", dib.width, dib.height, colors, cpp);
    if (!out.Put("/* XPM */\n") || !out.Put("static char *untitled[] = {\n") ||
        !out.Put("/* width height ncolors cpp [x_hot] [y_hot] */\n") || !out.Put(buf) || !out.Put("/* colors */\n"))
        return 0;
    // Codes 94 to 125 include neither the double quote nor the backslash, so the strings need no
    // escapes. With 256 colours, index 37 splits into 1 and 5 and becomes "_c". Codes rise with
    // the index, so the sort in DecodeXpm keeps the palette order.
    auto chars = [cpp](uint32_t i) {
        std::string s;
        if (cpp == 1) {
            s += char(i + 94);
        } else {
            s += char((i >> 5) + 94);
            s += char((i & 31) + 94);
        }
        return s;
    };
    for (uint32_t i = 0; i < colors; ++i) {
        // Entries beyond the picture's table are black.
        const uint8_t zero[4] = {0, 0, 0, 0};
        const uint8_t* c = i < dib.colorCount ? dib.colors + 4 * i : zero;
        std::snprintf(buf, sizeof buf, "\tc #%02X%02X%02X\",\n", c[2], c[1], c[0]);
        if (!out.Put("\"" + chars(i) + buf))
            return 0;
    }
    if (!out.Put("/* pixels */\n"))
        return 0;
    std::string text;
    for (uint32_t y = 0; y < dib.height; ++y) {
        const uint8_t* row = dib.Row(y);
        text = "\"";
        for (uint32_t x = 0; x < dib.width; ++x) {
            // The leftmost pixel sits in the highest bit or the upper half byte: x = 5 is bit 2 of
            // byte 0 at 1 bit, and the lower half of byte 2 at 4 bits.
            uint32_t v = bpp == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : bpp == 4 ? (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4) : row[x];
            text += chars(v);
        }
        text += y + 1 == dib.height ? "\"\n};\n" : "\",\n";
        if (!out.Put(text))
            return 0;
    }
    return 1;
}

bool PathHas(const char16_t* path, const char* ext)
{
    std::string p = Utf16ToUtf8(path);
    for (char& c : p)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return p.find(ext) != std::string::npos;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*)
{
    return LoadFileWith(path, PathHas(path, ".xbm") ? DecodeXbm : DecodeXpm);
}
// No path is at hand here to choose a decoder by; data at an offset is taken as an X bitmap.
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return DecodeXbm(fd, offset); }
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    return SaveFileWith(path, image, PathHas(path, ".xbm") ? EncodeXbm : EncodeXpm);
}
// Returns 1 after storing the needed depth in requirements, which is otherwise left untouched; 0
// means no change is asked for or the arguments are unusable. A 24-bit picture is asked for 1 bit
// as type 26 and for 8 bits as type 27.
int QuerySaveFormat(HGLOBALMEM image, int type, DibInfoHeader* requirements)
{
    if (!image || !requirements || GlobalMemSize(image) < kDibHeaderSize)
        return 0;
    DibInfoHeader h;
    std::memcpy(&h, GlobalMemLock(image), sizeof h);
    GlobalMemUnlock(image);
    if (uint32_t(type) == kTypeXbm && h.biBitCount != 1) {
        requirements->biBitCount = 1;
        return 1;
    }
    if (uint32_t(type) == kTypeXpm && h.biBitCount > 8) {
        requirements->biBitCount = 8;
        return 1;
    }
    return 0;
}
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".xbm.xpm"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "XBM/XPM format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    // Functions are matched to the table's slots by their position in this list, so the order
    // matters.
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, NoMemoryLoad, QuerySaveFormat>();
}
