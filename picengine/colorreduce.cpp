// Colour reduction and depth conversion: the eight colour-mode statics, depth changes,
// 16- and 32-bit pixels to 24 bits, and the colour-cache mapping of the standard reduction.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "dibref.h"
#include "imgfx.h"
#include "kernels.h"

namespace {

using pic::DibRef;

// Ordered-dither thresholds: entry (y mod 8) of line (x mod 8).
constexpr uint8_t kBayer[8][8] = {
    {4, 128, 32, 160, 8, 136, 40, 168},    {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152},  {240, 112, 208, 80, 248, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},   {204, 76, 236, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148},  {252, 124, 220, 92, 244, 116, 212, 84},
};
// Indexed like kBayer, column first. The thresholds run from 0 to 252 and Threshold compares
// strictly, so grey 0 stays black and grey 255 turns white in every cell.
constexpr uint8_t kHalftone[8][8] = {
    {136, 192, 160, 128, 116, 60, 92, 124}, {168, 232, 224, 212, 84, 20, 28, 40},
    {200, 248, 244, 180, 52, 4, 8, 72},     {152, 184, 216, 148, 100, 68, 36, 104},
    {112, 56, 88, 120, 140, 196, 164, 132}, {80, 16, 24, 44, 172, 236, 228, 208},
    {48, 0, 12, 76, 204, 252, 240, 176},    {96, 64, 32, 108, 156, 188, 220, 144},
};

// The weights sum to 127, not 128, so white gives 32385 >> 7 = 253 and no input in 0..255 reaches
// 255.
int Grey128(int r, int g, int b) { return (75 * g + 14 * b + 38 * r) >> 7; }

// The 16-colour dithering palette: bit 1 red, 2 green, 4 blue, 8 full intensity.
std::array<uint32_t, 16> DitherPalette()
{
    std::array<uint32_t, 16> p{};
    for (int i = 0; i < 16; ++i) {
        // Bit 8 only picks the level of channels that are on: entry 7 is grey 128, entry 15 is
        // white, and entry 8 stays black because none of its channels is on.
        const int level = (i & 8) ? 255 : 128;
        p[size_t(i)] = StdQuad((i & 1) ? level : 0, (i & 2) ? level : 0, (i & 4) ? level : 0);
    }
    return p;
}

// The index is laid out as rrrgggbb, and the chooser in MedianCutColor packs its channels the same
// way, so the two must change together. Entry 37 is 001 001 01: 255 / 7 = 36 for red and green,
// 255 / 3 = 85 for blue.
std::array<uint32_t, 256> Palette332()
{
    std::array<uint32_t, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[size_t(i)] = StdQuad((i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3);
    return p;
}

// A source the statics can read: the DIB itself, or a 24-bit copy of a 16- or 32-bit one.
struct Source {
    // After a 16- or 32-bit source is opened, dib reads from this buffer, so the Source must
    // outlive any use of dib.
    std::vector<uint8_t> widened;
    std::optional<DibRef> dib;
};
// Callers get no 16- or 32-bit pixels from here, so their own depth checks need only a lower
// limit. False means that DibRef refused the handle or that the 24-bit copy could not be made.
bool Open(HGLOBALMEM handle, Source& s)
{
    s.dib = DibRef::Of(handle);
    if (!s.dib)
        return false;
    if (s.dib->Bits() == 16 || s.dib->Bits() == 32) {
        HGLOBALMEM h24 = AkkConvert2TrueColor(s.dib->Bytes());
        if (!h24)
            return false;
        // The copy keeps the source's resolution and colour fields for the result's header.
        s.widened = pic::BytesOf(h24);
        GlobalMemFree(h24);
        // Bytes 24 to 39 hold the two resolution fields and the two colour counts. They are read
        // through s.dib, so this has to run before s.dib is pointed at the copy.
        for (size_t off = 24; off < 40; ++off)
            s.widened[off] = s.dib->Bytes()[off];
        // The colour counts are cleared again: a 24-bit DIB with a non-zero count has its pixels
        // read after a colour table, and this copy has no table.
        fw::PutU32(s.widened.data() + 32, 0);
        fw::PutU32(s.widened.data() + 36, 0);
        s.dib = DibRef::Of(s.widened);
    }
    return bool(s.dib);
}

// A result DIB whose header is the source's with the named fields overwritten; rows follow the
// source's storage order. The pixels start after the table of tableEntries.
struct Result {
    std::vector<uint8_t> bytes;
    size_t stride = 0;
    size_t tableEntries = 0;
    uint8_t* Row(int storedRow) { return bytes.data() + 40 + 4 * tableEntries + size_t(storedRow) * stride; }
};
// With clrUsed 0 the table has to hold the full 2^bits entries, because a zero count is read that
// way; callers pass 2, 16 or 256 entries, or none for 24 bits. On false, r.bytes is empty.
bool MakeResult(const DibRef& src, int bits, std::span<const uint32_t> table, uint32_t clrUsed, Result& r)
{
    r.stride = fw::DibStride(src.Width(), bits);
    r.tableEntries = table.size();
    // MakeDib returns zeroed pixels, and the 1- and 4-bit writers depend on that because they only
    // OR bits in.
    r.bytes = pic::MakeDib(src.Width(), src.Height(), bits, table);
    if (r.bytes.empty())
        return false;
    const fw::DibHeader& h = src.Header();
    // MakeDib accepts positive heights only, so the header's own signed height goes in afterwards.
    // A negative one marks top-down rows; keeping the sign lets rows be copied by stored number
    // without flipping.
    fw::PutU32(r.bytes.data() + 8, uint32_t(h.height));
    fw::PutU32(r.bytes.data() + 20, 0);
    fw::PutU32(r.bytes.data() + 24, uint32_t(h.xPelsPerMeter));
    fw::PutU32(r.bytes.data() + 28, uint32_t(h.yPelsPerMeter));
    // Replaces whatever count MakeDib wrote for the table.
    fw::PutU32(r.bytes.data() + 32, clrUsed);
    fw::PutU32(r.bytes.data() + 36, h.clrImportant);
    return true;
}

// Expects a zeroed row and one write per pixel, since a second OR would mix two values. Even x
// takes the high nibble: x = 2 goes to the top half of byte 1, x = 3 to its lower half.
void PutNibble(uint8_t* row, int x, int v)
{
    row[x >> 1] |= uint8_t((x & 1) ? (v & 15) : (v << 4));
}

// Shared body of the two ordered mono modes, which differ only in their table. A 1-bit source
// gives null, as there is nothing to reduce.
HGLOBALMEM Threshold(HGLOBALMEM handle, const uint8_t (&table)[8][8])
{
    Source s;
    if (!Open(handle, s) || s.dib->Bits() <= 1)
        return nullptr;
    const DibRef& d = *s.dib;
    const uint32_t two[2] = {0x000000, 0xFFFFFF};
    Result r;
    if (!MakeResult(d, 1, two, 0, r))
        return nullptr;
    for (int y = 0; y < d.Height(); ++y) {
        const uint8_t* in = d.StoredRow(y);
        uint8_t* out = r.Row(y);
        for (int x = 0; x < d.Width(); ++x) {
            int red, green, blue;
            d.Pixel(in, x, red, green, blue);
            // The comparison is strict, so a grey equal to its threshold stays black. The leftmost
            // pixel is the top bit of the byte: x = 10 sets 0x20 in byte 1.
            if (pic::Grey100(red, green, blue) > table[x & 7][y & 7])
                out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    return pic::HandleOf(r.bytes);
}

} // namespace

HGLOBALMEM CImgFX::BayerMono(HGLOBALMEM image)
{
    return Threshold(image, kBayer);
}

HGLOBALMEM CImgFX::HalfToneMono(HGLOBALMEM image)
{
    return Threshold(image, kHalftone);
}

// Diffuses the grey error over three rows with the Stucki weights, changing direction on each
// stored row so that the error does not drift to one side.
HGLOBALMEM CImgFX::DiffusionMono(HGLOBALMEM image)
{
    Source s;
    if (!Open(image, s) || s.dib->Bits() <= 1)
        return nullptr;
    const DibRef& d = *s.dib;
    const int w = d.Width(), h = d.Height();
    const uint32_t two[2] = {0x000000, 0xFFFFFF};
    Result r;
    if (!MakeResult(d, 1, two, 0, r))
        return nullptr;
    // Errors for this row and the two below, two columns of margin on each side.
    std::array<std::vector<int>, 3> err;
    for (auto& e : err)
        e.assign(size_t(w) + 4, 0);
    // Shares that would land left or right of the picture are dropped here, so the margin cells
    // stay zero.
    auto add = [&](int row, int x, int share) {
        if (x >= 0 && x < w)
            err[size_t(row)][size_t(x) + 2] += share;
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = d.StoredRow(y);
        uint8_t* out = r.Row(y);
        const int dir = (y & 1) ? -1 : 1;
        for (int i = 0; i < w; ++i) {
            const int x = dir > 0 ? i : w - 1 - i;
            int red, green, blue;
            d.Pixel(in, x, red, green, blue);
            const int v = pic::Grey100(red, green, blue) + err[0][size_t(x) + 2];
            const bool white = v > 127;
            if (white)
                out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            // v may lie outside 0..255 once errors are added, and e keeps its sign. A grey of 150
            // turns white and passes on -105, which darkens its neighbours.
            const int e = white ? v - 255 : v;
            // The shares are 8, 4, 2 and 1 parts of 42, and the twelve targets add up to 42 parts.
            // Division drops remainders: e = 100 gives 19, 9, 4 and 2, so 94 of the 100 are handed
            // on.
            const int s8 = (8 * e) / 42, s4 = (4 * e) / 42, s2 = e / 21, s1 = e / 42;
            add(0, x + dir, s8);
            add(0, x + 2 * dir, s4);
            const int next[5] = {s2, s4, s8, s4, s2}, after[5] = {s1, s2, s4, s2, s1};
            for (int k = 0; k < 5; ++k) {
                add(1, x + (k - 2) * dir, next[k]);
                add(2, x + (k - 2) * dir, after[k]);
            }
        }
        // The spent row moves to the last slot and is then cleared. Clearing has to follow the
        // rotation, or the errors meant for a coming row would be wiped.
        std::rotate(err.begin(), err.begin() + 1, err.end());
        std::fill(err[2].begin(), err[2].end(), 0);
    }
    return pic::HandleOf(r.bytes);
}

HGLOBALMEM CImgFX::BayerColor(HGLOBALMEM image)
{
    Source s;
    if (!Open(image, s) || s.dib->Bits() <= 4)
        return nullptr;
    const DibRef& d = *s.dib;
    const auto palette = DitherPalette();
    Result r;
    if (!MakeResult(d, 4, palette, 0, r))
        return nullptr;
    for (int y = 0; y < d.Height(); ++y) {
        const uint8_t* in = d.StoredRow(y);
        uint8_t* out = r.Row(y);
        for (int x = 0; x < d.Width(); ++x) {
            int red, green, blue;
            d.Pixel(in, x, red, green, blue);
            const int t = kBayer[x & 7][y & 7];
            // Together with the test below, this sets the intensity bit only for a grey above t +
            // 80. White has grey 253, so it becomes entry 15 at threshold 4 but entry 7 at
            // threshold 192.
            const int intensity = std::max(0, Grey128(red, green, blue) - 40);
            const int index = (blue > t ? 4 : 0) | (green > t ? 2 : 0) | (red > t ? 1 : 0) | (intensity > t + 40 ? 8 : 0);
            PutNibble(out, x, index);
        }
    }
    return pic::HandleOf(r.bytes);
}

namespace {

// Serpentine Burkes diffusion of the three channels onto a fixed palette; choose gives the
// entry of the accumulated (unclamped) channels.
template <class Choose, class Put>
void DiffuseColour(const DibRef& d, Result& r, std::span<const uint32_t> palette, Choose choose, Put put)
{
    const int w = d.Width(), h = d.Height();
    std::array<std::vector<std::array<int, 3>>, 2> err;
    for (auto& e : err)
        e.assign(size_t(w) + 4, {0, 0, 0});
    // As in DiffusionMono, shares beyond the row ends are discarded.
    auto add = [&](int row, int x, int c, int share) {
        if (x >= 0 && x < w)
            err[size_t(row)][size_t(x) + 2][size_t(c)] += share;
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = d.StoredRow(y);
        uint8_t* out = r.Row(y);
        const int dir = (y & 1) ? -1 : 1;
        for (int i = 0; i < w; ++i) {
            const int x = dir > 0 ? i : w - 1 - i;
            int ch[3];
            d.Pixel(in, x, ch[0], ch[1], ch[2]);
            for (int c = 0; c < 3; ++c)
                ch[c] += err[0][size_t(x) + 2][size_t(c)];
            // choose must return an index inside the palette even for channels below 0 or above
            // 255, because the result is used as a subscript unchecked.
            const int index = choose(ch[0], ch[1], ch[2]);
            put(out, x, index);
            const uint32_t q = palette[size_t(index)];
            const int chosen[3] = {QuadRed(q), QuadGreen(q), QuadBlue(q)};
            for (int c = 0; c < 3; ++c) {
                const int e = ch[c] - chosen[c];
                // The shifts are 8, 4 and 2 parts of 32, and the seven shares make up the whole
                // error. They round downwards: e = 72 hands on 18, 9 and then 4, 9, 18, 9, 4,
                // which is 71.
                add(0, x + dir, c, e >> 2);
                add(0, x + 2 * dir, c, e >> 3);
                const int next[5] = {e >> 4, e >> 3, e >> 2, e >> 3, e >> 4};
                for (int k = 0; k < 5; ++k)
                    add(1, x + (k - 2) * dir, c, next[k]);
            }
        }
        // The next row's errors become current, and the used buffer is cleared to collect those of
        // the row after it.
        std::swap(err[0], err[1]);
        std::fill(err[1].begin(), err[1].end(), std::array<int, 3>{0, 0, 0});
    }
}

} // namespace

HGLOBALMEM CImgFX::DiffusionColor(HGLOBALMEM image)
{
    Source s;
    if (!Open(image, s) || s.dib->Bits() <= 4)
        return nullptr;
    const auto palette = DitherPalette();
    Result r;
    if (!MakeResult(*s.dib, 4, palette, 0, r))
        return nullptr;
    // A channel above 220 is also above 180, so the intensity bit never comes without a colour bit
    // and the black entry 8 is not chosen. The bit lifts all chosen channels: (230, 200, 0) gives
    // entry 11, and green passes on 200 - 255 = -55.
    DiffuseColour(
        *s.dib, r, palette,
        [](int red, int green, int blue) {
            return (blue > 180 ? 4 : 0) | (green > 180 ? 2 : 0) | (red > 180 ? 1 : 0) |
                   ((red > 220 || green > 220 || blue > 220) ? 8 : 0);
        },
        PutNibble);
    return pic::HandleOf(r.bytes);
}

// The palette is the fixed one from Palette332 and does not depend on the picture; diffusion makes
// up for its coarse steps. Sources of 8 bits or fewer give null.
HGLOBALMEM CImgFX::MedianCutColor(HGLOBALMEM image)
{
    Source s;
    if (!Open(image, s) || s.dib->Bits() <= 8)
        return nullptr;
    const auto palette = Palette332();
    Result r;
    if (!MakeResult(*s.dib, 8, palette, 0, r))
        return nullptr;
    DiffuseColour(
        *s.dib, r, palette,
        [](int red, int green, int blue) {
            // Clamping has to come before the masks, since diffused errors leave the range: 260 &
            // 0xE0 is 0 and would turn a bright red dark. In range, (200, 100, 50) packs to 0xC0 |
            // 0x0C | 0 = 204.
            const int rc = std::clamp(red, 0, 255), gc = std::clamp(green, 0, 255), bc = std::clamp(blue, 0, 255);
            return (rc & 0xE0) | ((gc & 0xE0) >> 3) | (bc >> 6);
        },
        [](uint8_t* row, int x, int index) { row[x] = uint8_t(index); });
    return pic::HandleOf(r.bytes);
}

HGLOBALMEM CImgFX::ColorToGray(HGLOBALMEM image)
{
    Source s;
    if (!Open(image, s) || s.dib->Bits() < 4)
        return nullptr;
    const DibRef& d = *s.dib;
    std::array<uint32_t, 256> ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = StdQuad(i, i, i);
    Result r;
    if (!MakeResult(d, 8, ramp, 0, r))
        return nullptr;
    // MakeResult left the image size at 0; this result states it, padding included.
    fw::PutU32(r.bytes.data() + 20, uint32_t(r.stride * size_t(d.Height())));
    for (int y = 0; y < d.Height(); ++y) {
        const uint8_t* in = d.StoredRow(y);
        uint8_t* out = r.Row(y);
        for (int x = 0; x < d.Width(); ++x) {
            int red, green, blue;
            d.Pixel(in, x, red, green, blue);
            out[x] = uint8_t(std::min(255, Grey128(red, green, blue)));
        }
    }
    return pic::HandleOf(r.bytes);
}

// Counts the picture in 4096 bins of 4 bits per channel, makes a palette of the fullest bins and
// maps each pixel to the nearest of them without dithering. It does not go through Open, so 16-
// and 32-bit sources give null as well.
HGLOBALMEM CImgFX::PopularityColor(HGLOBALMEM image)
{
    const auto d = DibRef::Of(image);
    if (!d || d->Bits() != 24)
        return nullptr;
    // Red is the top digit of the bin number: (128, 64, 32) falls into bin 0x842.
    auto bin = [](int r, int g, int b) { return ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); };
    // 32-bit counters: a 16-bit one wraps at 65536 pixels and loses the picture's main colour.
    std::vector<uint32_t> counts(4096, 0);
    for (int y = 0; y < d->Height(); ++y) {
        const uint8_t* row = d->StoredRow(y);
        for (int x = 0; x < d->Width(); ++x)
            ++counts[size_t(bin(row[3 * x + 2], row[3 * x + 1], row[3 * x]))];
    }
    std::array<int, 256> chosen{};
    chosen[0] = 0;
    // Entry 0 is always black, so the search fills entries 1 to 255. Ties go to the higher bin,
    // and a chosen bin is zeroed so that the next round finds another. When no counts are left,
    // every further round picks bin 4095.
    for (int k = 1; k < 256; ++k) {
        int best = 0;
        for (int n = 1; n < 4096; ++n)
            if (counts[size_t(n)] >= counts[size_t(best)])
                best = n;
        chosen[size_t(k)] = best;
        counts[size_t(best)] = 0;
    }
    std::array<uint32_t, 256> palette{};
    for (int k = 0; k < 256; ++k) {
        const int n = chosen[size_t(k)];
        // A bin is shown by its lower edge, so bin 4095 becomes (240, 240, 240) and white comes
        // out slightly darker.
        palette[size_t(k)] = StdQuad(((n >> 8) & 15) * 16, ((n >> 4) & 15) * 16, (n & 15) * 16);
    }
    Result r;
    if (!MakeResult(*d, 8, palette, 0, r))
        return nullptr;
    for (int y = 0; y < d->Height(); ++y) {
        const uint8_t* in = d->StoredRow(y);
        uint8_t* out = r.Row(y);
        for (int x = 0; x < d->Width(); ++x) {
            const int rn = 2 * (in[3 * x + 2] >> 4), gn = 2 * (in[3 * x + 1] >> 4), bn = 2 * (in[3 * x] >> 4);
            int best = 0, least = INT32_MAX;
            // The search ends at the first exact match. The strict comparison below keeps the
            // lowest entry among equal distances, so repeated bins at the end of the palette do no
            // harm.
            for (int k = 0; k < 256 && least; ++k) {
                const int n = chosen[size_t(k)];
                const int dr = rn - 2 * ((n >> 8) & 15), dg = gn - 2 * ((n >> 4) & 15), db = bn - 2 * (n & 15);
                const int dist = dr * dr + dg * dg + db * db;
                if (dist < least) {
                    least = dist;
                    best = k;
                }
            }
            out[x] = uint8_t(best);
        }
    }
    return pic::HandleOf(r.bytes);
}

// Goes up through PromoteDIB and down through error diffusion. Null covers an unusable source, an
// unchanged depth and a lower depth other than 1, 4 or 8, such as 24 to 16.
HGLOBALMEM CImgFX::ChangeDIBColor(HGLOBALMEM image, int bitCount)
{
    const auto d = DibRef::Of(image);
    if (!d || d->Bits() == bitCount)
        return nullptr;
    if (bitCount > d->Bits())
        return PromoteDIB(image, bitCount);
    switch (bitCount) {
    case 1: return DiffusionMono(image);
    case 4: return ReduceColors(image, 16, kReduceDiffuse);
    case 8: return ReduceColors(image, 256, kReduceDiffuse);
    default: return nullptr;
    }
}

HGLOBALMEM CImgFX::Promote24(HGLOBALMEM image)
{
    return image ? PromoteDIB(image, 24) : nullptr;
}

HGLOBALMEM CImgFX::Promote8(HGLOBALMEM image)
{
    return image ? PromoteDIB(image, 8) : nullptr;
}

namespace {

// A 16-bit channel as AkkConvert2TrueColor reads it: the masked value moved down to its lowest
// bit and up to fill 8 bits, without filling the low bits.
int MaskedChannel(uint32_t px, uint32_t mask)
{
    // __builtin_ctz and __builtin_clz are undefined for 0, so an absent channel has to leave here.
    if (!mask)
        return 0;
    const int low = __builtin_ctz(mask);
    // Width is measured from the lowest to the highest set bit. For mask 0x03E0 and pixel 0x7FFF,
    // low is 5, width 5 and v 31, which gives 31 << 3 = 248.
    const int width = 32 - __builtin_clz(mask >> low) ;
    const uint32_t v = (px & mask) >> low;
    return width <= 8 ? int(v << (8 - width)) & 0xFF : int(v >> (width - 8)) & 0xFF;
}

// Bytes of a 24-bit copy of a 16- or 32-bit DIB's pixels into a new result with the given header.
void Widen(const DibRef& d, uint8_t* pixels, size_t stride)
{
    // Masks count only when the header declares bit fields; otherwise 16-bit pixels are taken as
    // 5-5-5.
    const bool fields = d.Header().compression == fw::kBiBitfields;
    const uint32_t rm = fields ? d.Layout().masks[0] : 0x7C00, gm = fields ? d.Layout().masks[1] : 0x03E0,
                   bm = fields ? d.Layout().masks[2] : 0x001F;
    // Rows keep their stored order, so the caller has to carry the signed height over to its
    // header.
    for (int i = 0; i < d.Height(); ++i) {
        const uint8_t* in = d.StoredRow(i);
        uint8_t* out = pixels + size_t(i) * stride;
        for (int x = 0; x < d.Width(); ++x) {
            if (d.Bits() == 16) {
                const uint32_t p = fw::GetU16(in + 2 * x);
                out[3 * x] = uint8_t(MaskedChannel(p, bm));
                out[3 * x + 1] = uint8_t(MaskedChannel(p, gm));
                out[3 * x + 2] = uint8_t(MaskedChannel(p, rm));
            } else {
                // The first three bytes keep their order and the fourth is dropped.
                std::memcpy(out + 3 * x, in + 4 * x, 3);
            }
        }
    }
}

} // namespace

// Takes raw DIB bytes and returns a new handle that the caller must free, as Open does. Null means
// another depth or a failed allocation. Resolution is not carried over here.
HGLOBALMEM AkkConvert2TrueColor(std::span<const uint8_t> dib)
{
    const auto d = DibRef::Of(dib);
    if (!d || (d->Bits() != 16 && d->Bits() != 32))
        return nullptr;
    std::vector<uint8_t> out = pic::MakeDib(d->Width(), d->Height(), 24);
    if (out.empty())
        return nullptr;
    fw::PutU32(out.data() + 8, uint32_t(d->Header().height));
    fw::PutU32(out.data() + 20, 0);
    Widen(*d, out.data() + 40, fw::DibStride(d->Width(), 24));
    return pic::HandleOf(out);
}

// A 24-bit source gives null just like a failure, so a caller who needs to tell them apart has to
// check the depth first.
HGLOBALMEM ConvertTo24BitDIB(HGLOBALMEM handle)
{
    const auto d = DibRef::Of(handle);
    if (!d || d->Bits() == 24)
        return nullptr;
    Result r;
    if (!MakeResult(*d, 24, {}, 0, r))
        return nullptr;
    if (d->Bits() == 16 || d->Bits() == 32) {
        // 16 bits as AkkConvert2TrueColor reads them (5-5-5, or by the bit-field masks).
        Widen(*d, r.Row(0), r.stride);
        return pic::HandleOf(r.bytes);
    }
    // Depths of 8 bits or fewer remain here, and Pixel looks their colours up in the table. An
    // index past the table comes out black.
    for (int i = 0; i < d->Height(); ++i) {
        const uint8_t* in = d->StoredRow(i);
        uint8_t* out = r.Row(i);
        for (int x = 0; x < d->Width(); ++x) {
            int red, green, blue;
            d->Pixel(in, x, red, green, blue);
            out[3 * x] = uint8_t(blue);
            out[3 * x + 1] = uint8_t(green);
            out[3 * x + 2] = uint8_t(red);
        }
    }
    return pic::HandleOf(r.bytes);
}

// Rewrites the pixels of a ready-made destination DIB and leaves its header and palette alone. The
// cache holds indices into one palette: fill it with kUnsearched before the first use, and again
// when the palette changes. False is returned only before the first write, so the destination is
// then unchanged.
bool MapDIBToPalette(std::span<const uint8_t> source, std::span<uint8_t> destination, ColorCache& cache)
{
    const auto src = DibRef::Of(source);
    const auto dst = DibRef::Of(destination);
    if (!src || !dst || (src->Bits() != 4 && src->Bits() != 8 && src->Bits() != 24) ||
        (dst->Bits() != 4 && dst->Bits() != 8) || src->Width() != dst->Width() || src->Height() != dst->Height() ||
        dst->ColorCount() == 0)
        return false;
    // The table may claim more colours than a pixel can index, so the count is capped at 16 or
    // 256.
    const int colours = std::min(dst->ColorCount(), dst->Bits() == 4 ? 16 : 256);
    std::array<uint32_t, 256> palette{};
    for (int i = 0; i < colours; ++i)
        palette[size_t(i)] = dst->Color(i);
    const auto search = BuildColorSearchTable(colours, palette.data());
    if (!search)
        return false;
    const fw::DibLayout& lay = dst->Layout();
    for (int y = 0; y < src->Height(); ++y) {
        const uint8_t* in = src->RowFromTop(y);
        uint8_t* out = destination.data() + lay.RowOffset(y);
        // Old pixels have to go first because nibbles are ORed in; this also zeroes the row
        // padding.
        std::fill(out, out + lay.stride, uint8_t(0));
        for (int x = 0; x < src->Width(); ++x) {
            int r, g, b;
            src->Pixel(in, x, r, g, b);
            // Colours that share a cell share one answer, and the first of them to occur decides
            // it.
            uint16_t& cell = cache.cells[size_t(ColorCache::Cell(r, g, b))];
            if (cell == ColorCache::kUnsearched)
                cell = uint16_t(FindNearestColor(r, g, b, *search));
            // Keeps the index inside the palette whatever the cell holds: with 16 colours, 20
            // would become 15.
            const int index = std::min(cell & 0xFF, colours - 1);
            if (dst->Bits() == 4)
                out[x >> 1] |= uint8_t((x & 1) ? index : index << 4);
            else
                out[x] = uint8_t(index);
        }
    }
    return true;
}
