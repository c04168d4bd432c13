// The colour-reduction and mask routines that blitter and the image engine share.
#include "blitroutines.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "framework/gdi/dib.h"
#include "framework/records.h"

namespace {

// Hue in degrees, saturation and lightness 0..1.
uint32_t FromHsl(double hue, double sat, double light)
{
    // The hue circle is cut into six sectors of 60 degrees. In each, one channel gets the full
    // spread c, a neighbour gets x, and the third stays 0. Hue 15 gives h = 0.25, so with c =
    // 0.2304 red is 0.2304 and green 0.0576.
    const double c = (1 - std::abs(2 * light - 1)) * sat;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) { r = c; g = x; }
    else if (h < 2) { r = x; g = c; }
    else if (h < 3) { g = c; b = x; }
    else if (h < 4) { g = x; b = c; }
    else if (h < 5) { r = x; b = c; }
    else { r = c; b = x; }
    // Adding m to every channel puts the midpoint of the largest and smallest at the wanted
    // lightness. With lightness 0.84 and c = 0.2304, m is 0.7248, and red becomes 0.9552 * 255,
    // rounded to 244.
    const double m = light - c / 2;
    auto to8 = [m](double v) { return int(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
    return StdQuad(to8(r), to8(g), to8(b));
}

// The blocks fill the table end to end: 0..15, 16..196, 197..205, 206..235, 236..255. Some single
// entries are written again afterwards, so the order of the statements matters.
std::array<uint32_t, 256> Make256()
{
    std::array<uint32_t, 256> t{};
    const uint32_t head[16] = {
        StdQuad(0, 0, 0),       StdQuad(192, 0, 0),   StdQuad(0, 192, 0),   StdQuad(192, 192, 0),
        StdQuad(0, 0, 192),     StdQuad(192, 0, 192), StdQuad(0, 192, 192), StdQuad(192, 192, 192),
        StdQuad(192, 220, 192), StdQuad(164, 200, 240), StdQuad(128, 0, 0), StdQuad(0, 128, 0),
        StdQuad(128, 128, 0),   StdQuad(0, 0, 128),   StdQuad(128, 0, 128), StdQuad(0, 128, 128)};
    std::copy(std::begin(head), std::end(head), t.begin());
    // 16..196: fifteen rings of twelve hues, each ring darker than the one before.
    for (int k = 0; k < 181; ++k) {
        // The 181st step, k = 180, starts a sixteenth ring with a single entry at index 196.
        const int ring = k / 12, step = k % 12;
        t[size_t(16 + k)] = FromHsl(15.0 + 30.0 * step, 0.72, 0.84 - 0.042 * ring);
    }
    // Fixed values replace what the loop computed for its first and last entry, so these two lines
    // have to follow it.
    t[16] = StdQuad(244, 189, 170);
    t[196] = StdQuad(103, 14, 58);
    const int greys[9] = {48, 71, 95, 119, 143, 167, 190, 214, 238};
    for (int i = 0; i < 9; ++i)
        t[size_t(197 + i)] = StdQuad(greys[i], greys[i], greys[i]);
    // 206..235: pale tints of fifteen hues at two lightnesses.
    for (int k = 0; k < 30; ++k)
        t[size_t(206 + k)] = FromHsl(15.0 + 24.0 * (k / 2), 0.85, (k % 2) ? 0.86 : 0.91);
    t[206] = StdQuad(249, 219, 208);
    const uint32_t tail[10] = {StdQuad(255, 251, 240), StdQuad(160, 160, 164), StdQuad(128, 128, 128),
                               StdQuad(255, 0, 0),     StdQuad(0, 255, 0),     StdQuad(255, 255, 0),
                               StdQuad(0, 0, 255),     StdQuad(255, 0, 255),   StdQuad(0, 255, 255),
                               StdQuad(254, 254, 254)};
    // The ten colours are stored twice, at 236..245 and at 246..255. The line after the loop then
    // turns 255 into pure white, while 245 keeps 254, 254, 254.
    for (int i = 0; i < 10; ++i) {
        t[size_t(236 + i)] = tail[i];
        t[size_t(246 + i)] = tail[i];
    }
    t[255] = StdQuad(255, 255, 255);
    return t;
}

// Squares of the channel differences 0..255. The largest sum of three is 3 * 65025 = 195075, which
// fits an int easily.
constexpr std::array<int, 256> MakeSquares()
{
    std::array<int, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = i * i;
    return s;
}
constexpr std::array<int, 256> kSquares = MakeSquares();

// Cells of a standard table, each the nearest entry to the cell's lowest colour; made once.
const std::array<uint16_t, 32768>& StandardCells(std::span<const uint32_t> table)
{
    // A cell number packs five bits per channel with red on top. Shifting a part left by 3 gives
    // the lowest of the eight levels it covers, so 31 stands for 248..255 and is searched as 248.
    auto make = [](std::span<const uint32_t> t) {
        std::array<uint16_t, 32768> cells{};
        auto search = BuildColorSearchTable(int(t.size()), t.data());
        for (int c = 0; c < 32768; ++c)
            cells[size_t(c)] = uint16_t(FindNearestColor((c >> 10) << 3, ((c >> 5) & 31) << 3, (c & 31) << 3, *search));
        return cells;
    };
    // Each static is filled on the first call that reaches it, and later calls get the same cells
    // whatever their span holds. Only the size picks the array, so pass nothing but the two
    // standard tables.
    if (table.size() == 16) {
        static const std::array<uint16_t, 32768> cells16 = make(table);
        return cells16;
    }
    static const std::array<uint16_t, 32768> cells256 = make(table);
    return cells256;
}

} // namespace

const std::array<uint32_t, 16>& StandardTable16()
{
    static const std::array<uint32_t, 16> t = {
        StdQuad(0, 0, 0),       StdQuad(0, 0, 128),   StdQuad(0, 128, 0),   StdQuad(0, 128, 128),
        StdQuad(128, 0, 0),     StdQuad(128, 0, 128), StdQuad(128, 128, 0), StdQuad(192, 192, 192),
        StdQuad(128, 128, 128), StdQuad(0, 0, 255),   StdQuad(0, 255, 0),   StdQuad(0, 255, 255),
        StdQuad(255, 0, 0),     StdQuad(255, 0, 255), StdQuad(255, 255, 0), StdQuad(255, 255, 255)};
    return t;
}

const std::array<uint32_t, 256>& StandardTable256()
{
    static const std::array<uint32_t, 256> t = Make256();
    return t;
}

// Counts up to 16 select the small table and anything above selects the large one, so 17 already
// gives 256 colours. The span points into a function static and stays valid after the call.
std::span<const uint32_t> StandardColorTable(int colorCount)
{
    if (colorCount <= 16)
        return StandardTable16();
    return StandardTable256();
}

// Sorts the colours by red and notes for every red level where a search should begin. The result
// is null for a count outside 1..256, a null table or failed memory, so callers must test it.
std::unique_ptr<ColorSearchTable> BuildColorSearchTable(int count, const uint32_t* table)
{
    if (count < 1 || count > 256 || !table)
        return nullptr;
    std::unique_ptr<ColorSearchTable> t(new (std::nothrow) ColorSearchTable);
    if (!t)
        return nullptr;
    t->count = count;
    for (int i = 0; i < count; ++i)
        t->entries[size_t(i)] = {uint8_t(i), uint8_t(QuadRed(table[i])), uint8_t(QuadGreen(table[i])),
                                 uint8_t(QuadBlue(table[i]))};
    // Each entry carries its palette position in index, because sorting moves it away from that
    // position. Entries of equal red may end up in any order.
    std::sort(t->entries.begin(), t->entries.begin() + count,
              [](const ColorSearchTable::Entry& a, const ColorSearchTable::Entry& b) { return a.red < b.red; });
    // As the reds are sorted, k moves only forward. In the 16-colour table seven entries have red
    // 0 and four have 128, so start[0] is 0 and start[1] to start[128] are 7. Levels above the
    // highest red get the last entry, which keeps every start usable.
    int k = 0;
    for (int r = 0; r < 256; ++r) {
        while (k < count && t->entries[size_t(k)].red < r)
            ++k;
        t->start[size_t(r)] = std::min(k, count - 1);
    }
    return t;
}

// Finds the entry with the smallest sum of squared channel differences, starting near the wanted
// red and walking outwards both ways. The result is the palette index, not the position in the
// sorted entries.
int FindNearestColor(int red, int green, int blue, const ColorSearchTable& table)
{
    // The values index start and kSquares below, so they must lie in 0..255.
    red = std::clamp(red, 0, 255);
    green = std::clamp(green, 0, 255);
    blue = std::clamp(blue, 0, 255);
    auto dist = [&](const ColorSearchTable::Entry& e) {
        return kSquares[size_t(std::abs(e.red - red))] + kSquares[size_t(std::abs(e.green - green))] +
               kSquares[size_t(std::abs(e.blue - blue))];
    };
    const int s = table.start[size_t(red)];
    int best = table.entries[size_t(s)].index;
    int bestDist = dist(table.entries[size_t(s)]);
    int down = s - 1, up = s + 1;
    bool goDown = true, goUp = true;
    // One step down, one step up, until a direction's red difference alone is too far.
    auto step = [&](int k, bool& going) {
        if (k < 0 || k >= table.count) {
            going = false;
            return;
        }
        const ColorSearchTable::Entry& e = table.entries[size_t(k)];
        // Further entries in this direction differ at least as much in red, so none can win. For
        // (96, 60, 30), once (128, 0, 0) has scored 5524, an entry with red 0 costs 9216 by red
        // alone and ends the downward walk.
        if (kSquares[size_t(std::abs(e.red - red))] > bestDist) {
            going = false;
            return;
        }
        const int d = dist(e);
        // On equal distance the entry met first is kept.
        if (d < bestDist) {
            bestDist = d;
            best = e.index;
        }
    };
    while (goDown || goUp) {
        if (goDown)
            step(down--, goDown);
        if (goUp)
            step(up++, goUp);
    }
    return best;
}

// The cache receives its own copy of the shared cells, so changes to one cache don't reach
// another. For the 16-colour table the other 240 palette slots stay 0. Returns null if memory runs
// out.
std::unique_ptr<ColorCache> MakeStandardColorCache(int colorCount)
{
    std::unique_ptr<ColorCache> cache(new (std::nothrow) ColorCache);
    if (!cache)
        return nullptr;
    const std::span<const uint32_t> table = StandardColorTable(colorCount);
    cache->cells = StandardCells(table);
    cache->palette.fill(0);
    std::copy(table.begin(), table.end(), cache->palette.begin());
    return cache;
}

// Floyd–Steinberg diffusion, left to right in each row. The destination must already hold its
// header and colour table, as only its pixel rows are written. The cells in the cache must belong
// to that same colour table, because their values are used as indexes into it.
bool MapDIBWithDiffusion(std::span<const uint8_t> source, std::span<uint8_t> destination, ColorCache& cache)
{
    const auto src = fw::ParseDib(source);
    const auto dst = fw::ParseDib(destination);
    if (!src || !dst || src->header.compression != fw::kBiRgb || dst->header.compression != fw::kBiRgb)
        return false;
    const int sbits = src->header.bitCount, dbits = dst->header.bitCount;
    // Colour entries are read below as four bytes each, and the pixel loop handles just these
    // depths.
    if ((sbits != 4 && sbits != 8 && sbits != 24) || (dbits != 4 && dbits != 8) || src->core || dst->core ||
        src->width != dst->width || src->height != dst->height || dst->paletteCount == 0)
        return false;
    const int w = src->width, h = src->height;
    // The limit is the smaller of the table's length and what a pixel can hold, so a 4-bit index
    // stays within 0..15.
    const int colours = int(std::min<size_t>(dst->paletteCount, dbits == 4 ? 16 : 256));
    std::array<uint32_t, 256> palette{};
    for (int i = 0; i < colours; ++i)
        palette[size_t(i)] = fw::GetU32(destination.data() + dst->paletteOffset + 4 * size_t(i));
    std::unique_ptr<ColorSearchTable> search; // made when a cell first needs a search

    auto sourceColour = [&](const uint8_t* row, int x, int& r, int& g, int& b) {
        if (sbits == 24) {
            b = row[3 * x];
            g = row[3 * x + 1];
            r = row[3 * x + 2];
            return;
        }
        // With 4 bits, even pixels sit in the high half of a byte and odd ones in the low half: x
        // = 5 is the low half of byte 2. An index past the colour table reads as black.
        const int index = sbits == 8 ? row[x] : ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
        if (size_t(index) >= src->paletteCount) {
            r = g = b = 0;
            return;
        }
        const uint32_t q = fw::GetU32(source.data() + src->paletteOffset + 4 * size_t(index));
        r = QuadRed(q);
        g = QuadGreen(q);
        b = QuadBlue(q);
    };

    // Errors carried to this row and the next (sixteenths), one pixel of margin on each side.
    std::vector<std::array<int, 3>> cur(size_t(w) + 2, {0, 0, 0}), next(size_t(w) + 2, {0, 0, 0});
    // Slot x + 1 belongs to pixel x. The margins take the error that falls left of the first pixel
    // and right of the last, so the edges need no tests.
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = source.data() + src->RowOffset(y);
        uint8_t* out = destination.data() + dst->RowOffset(y);
        // 4-bit pixels are combined with OR further down, so old bits have to go first. This also
        // zeroes the row's padding.
        std::fill(out, out + dst->stride, uint8_t(0));
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            sourceColour(in, x, r, g, b);
            const std::array<int, 3>& e = cur[size_t(x) + 1];
            // The shift turns sixteenths into levels and rounds downwards: 15 adds nothing, while
            // -1 takes off a level. The clamp keeps the colour valid for the cell lookup.
            r = std::clamp(r + (e[0] >> 4), 0, 255);
            g = std::clamp(g + (e[1] >> 4), 0, 255);
            b = std::clamp(b + (e[2] >> 4), 0, 255);
            // A reference, so an index found for an unsearched cell stays in the cache for later
            // pixels and later calls.
            uint16_t& cell = cache.cells[size_t(ColorCache::Cell(r, g, b))];
            if (cell == ColorCache::kUnsearched) {
                if (!search)
                    search = BuildColorSearchTable(colours, palette.data());
                if (!search)
                    return false;
                cell = uint16_t(FindNearestColor(r, g, b, *search));
            }
            const int index = std::min(cell & 0xFF, colours - 1);
            if (dbits == 4)
                out[x >> 1] |= uint8_t((x & 1) ? index : index << 4);
            else
                out[x] = uint8_t(index);
            const uint32_t q = palette[size_t(index)];
            // The weights 7, 3, 5 and 1 add up to 16, so the whole error is passed on. If (96, 60,
            // 30) is drawn as (128, 0, 0), the error is -32, 60, 30, and the pixel to the right,
            // if of the same colour, is looked up as (82, 86, 43).
            const int err[3] = {r - QuadRed(q), g - QuadGreen(q), b - QuadBlue(q)};
            for (size_t c = 0; c < 3; ++c) {
                cur[size_t(x) + 2][c] += 7 * err[c];
                next[size_t(x)][c] += 3 * err[c];
                next[size_t(x) + 1][c] += 5 * err[c];
                next[size_t(x) + 2][c] += err[c];
            }
        }
        // The errors gathered for the next row become current, and the old buffer must be cleared
        // before it collects again.
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    }
    return true;
}

// Packs one byte per pixel into bits, highest bit first, and ANDs them into the row. A mask bit
// survives only if it was set and its byte is not zero.
void AndPackedMaskRow(uint8_t* maskRow, const uint8_t* bytes, int count)
{
    int acc = 0, n = 0, out = 0;
    for (int i = 0; i < count; ++i) {
        acc = (acc << 1) | (bytes[i] ? 1 : 0);
        if (++n == 8) {
            maskRow[out++] &= uint8_t(acc);
            acc = 0;
            n = 0;
        }
    }
    // A last group of fewer than eight is moved to the top of its byte: with count 10, two bits
    // remain and shift left by 6. The unused low bits of that byte become 0.
    if (n)
        maskRow[out] &= uint8_t(acc << (8 - n));
}

// A colorCount of 2 means one bit per pixel and 16 means four; any other value is read as one byte
// per pixel. For one bit, x = 10 is byte 1, shifted right by 5.
void UnpackIndexRow(uint8_t* out, const uint8_t* packed, int count, int colorCount)
{
    for (int x = 0; x < count; ++x) {
        if (colorCount == 2)
            out[x] = (packed[x >> 3] >> (7 - (x & 7))) & 1;
        else if (colorCount == 16)
            out[x] = (x & 1) ? (packed[x >> 1] & 0x0F) : (packed[x >> 1] >> 4);
        else
            out[x] = packed[x];
    }
}

// Paints white, in place, each pixel whose mask bit is 0. Rows are paired in storage order, so
// image and mask must run in the same vertical direction.
bool WhitenOutsideMask(std::span<uint8_t> dib24, std::span<const uint8_t> mask)
{
    const auto img = fw::ParseDib(dib24);
    const auto msk = fw::ParseDib(mask);
    if (!img || !msk || img->header.bitCount != 24 || msk->header.bitCount != 1 || img->width != msk->width ||
        img->height != msk->height || img->header.compression != fw::kBiRgb)
        return false;
    for (int i = 0; i < img->height; ++i) {
        uint8_t* row = dib24.data() + img->bitsOffset + size_t(i) * img->stride;
        const uint8_t* bits = mask.data() + msk->bitsOffset + size_t(i) * msk->stride;
        for (int x = 0; x < img->width; ++x)
            if (!((bits[x >> 3] >> (7 - (x & 7))) & 1))
                std::fill(row + 3 * x, row + 3 * x + 3, uint8_t(255));
    }
    return true;
}
