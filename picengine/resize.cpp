// ResizeImage: a new DIB of another size made by repeating and dropping whole pixels, with the
// dark- and light-keeping and grey options for two-level pictures and smoothing for 24 bits.
// Integer arithmetic only, one source row and one result row at a time.
#include <algorithm>
#include <cstring>
#include <vector>

#include "blitroutines.h"
#include "dibref.h"
#include "imgfx.h"

namespace {

// How many result pixels each source column becomes (wider), or how many source columns each
// result column stands for (not wider).
std::vector<int> ColumnPlan(int sw, int dw, bool inclusive)
{
    std::vector<int> plan;
    if (dw > sw) {
        // Each column gets q copies and the remainder gathers in e, which hands out one more when
        // it passes sw. For 3 columns into 8, q and r are both 2 and the loop gives 2, 3, 2.
        const int q = dw / sw, r = dw % sw;
        int e = 0, total = 0;
        for (int x = 0; x < sw; ++x) {
            e += r;
            int n = q;
            if (e > sw) {
                ++n;
                e -= sw;
            }
            plan.push_back(n);
            total += n;
        }
        // The strict test can leave the sum short, 7 of 8 in that example. The last column takes
        // the rest, making 2, 3, 3; otherwise result pixels would stay unwritten.
        plan.back() += dw - total;
    } else {
        // 10 columns into 4 give 2, 3, 2, 3 when inclusive, which covers the whole row, but 2, 2,
        // 3, 2 when not, where column 9 belongs to no group.
        const int q = sw / dw, r = sw % dw;
        int e = 0;
        for (int x = 0; x < dw; ++x) {
            e += r;
            int n = q;
            if (inclusive ? e >= dw : e > dw) {
                ++n;
                e -= dw;
            }
            plan.push_back(n);
        }
    }
    return plan;
}

// Groups of rows: how many result rows each source row gives (taller or equal), or how many
// source rows each result row stands for (shorter).
std::vector<int> RowPlan(int sh, int dh)
{
    std::vector<int> plan;
    if (dh >= sh) {
        // The counts add up to dh: 2 rows into 5 give 2 and 3.
        const int q = dh / sh, r = dh % sh;
        int e = 0;
        for (int y = 0; y < sh; ++y) {
            e += r;
            if (e < sh) {
                plan.push_back(q);
            } else {
                plan.push_back(q + 1);
                e -= sh;
            }
        }
    } else {
        // The first group is always q, and the remainder starts to gather with the second. 10 rows
        // into 4 give 2, 2, 3, 2, so the sum can stay below sh but does not exceed it.
        const int q = sh / dh, r = sh % dh;
        int e = 0;
        plan.push_back(q);
        for (int y = 1; y < dh; ++y) {
            e += r;
            if (e < dh) {
                plan.push_back(q);
            } else {
                plan.push_back(q + 1);
                e -= dh;
            }
        }
    }
    return plan;
}

int Bit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
int Nibble(const uint8_t* row, int x) { return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); }
// Replaces one half of the byte and keeps the other; v must lie in 0 to 15.
void PutNibble(uint8_t* row, int x, int v) { row[x >> 1] = uint8_t((x & 1) ? ((row[x >> 1] & 0xF0) | v) : ((row[x >> 1] & 0x0F) | (v << 4))); }

// The smoothing blend: the k-th of n steps from c towards next.
int Blend(int c, int next, int n, int k)
{
    // Works in hundredths. From 0 to 100 in 4 steps, step is 2550 and k 1, 2 and 3 give 25, 51 and
    // 76. The added 50 is multiplied by k as well, so 255 towards 255 reaches 256 at k 2, hence
    // the cap.
    const int step = ((next - c) * 100) / n + 50;
    return std::min(255, (c * 100 + k * step) / 100);
}

} // namespace

// Works out one plan for columns and one for rows, then has makeRow write result rows straight
// into the new DIB. A zero width or height keeps the source's. Null means a header of another size
// than 40, an unreadable picture, a negative or too large size, or a failed conversion to 24 bits.
HGLOBALMEM ResizeImage(HGLOBALMEM image, int32_t width, int32_t height, uint32_t flags)
{
    if (!image || image->size < 40 || fw::GetU32(image->data) != 40)
        return nullptr;
    // Holds the pixels src reads from once a picture has been widened, so it has to live as long
    // as src.
    std::vector<uint8_t> widened;
    auto src = pic::DibRef::Of(image);
    if (!src)
        return nullptr;
    const int sw = src->Width(), sh = src->Height();
    const int dw = width ? width : sw, dh = height ? height : sh;
    if (dw <= 0 || dh <= 0 || uint64_t(dw) * uint64_t(dh) > fw::kMaxDibPixels)
        return nullptr;
    // An equal size gives a plain copy before flags are looked at, so the grey options have no
    // effect here.
    if (dw == sw && dh == sh)
        return pic::HandleOf(src->Bytes());
    // 16- and 32-bit pictures are resized as 24-bit ones.
    if (src->Bits() == 16 || src->Bits() == 32) {
        HGLOBALMEM h24 = AkkConvert2TrueColor(src->Bytes());
        if (!h24)
            return nullptr;
        widened = pic::BytesOf(h24);
        GlobalMemFree(h24);
        src = pic::DibRef::Of(widened);
        if (!src)
            return nullptr;
    }
    const int bits = src->Bits();
    // Grey needs a 1-bit source that gets shorter and no wider; otherwise the flags are dropped
    // and the depth stays. With both flags set, 256 greys win.
    if (!(flags & (kResizeGrey16 | kResizeGrey256)) || bits != 1 || dw > sw || dh >= sh)
        flags &= ~(kResizeGrey16 | kResizeGrey256);
    const int greyBits = (flags & kResizeGrey256) ? 8 : (flags & kResizeGrey16) ? 4 : 0;
    const int outBits = greyBits ? greyBits : bits;

    // Header, masks and colour table as the source's; a grey result gets a grey ramp.
    const fw::DibLayout& lay = src->Layout();
    const size_t masks = lay.header.compression == fw::kBiBitfields ? 12 : 0;
    const size_t srcTable = lay.paletteCount;
    const size_t table = greyBits ? size_t(1) << greyBits : srcTable;
    const size_t stride = fw::DibStride(dw, outBits);
    std::vector<uint8_t> out(40 + masks + 4 * table + stride * size_t(dh), 0);
    // Copies no more entries than both tables hold: for 16 greys from a 1-bit source that is 2,
    // and the ramp then overwrites them.
    std::memcpy(out.data(), src->Bytes().data(), 40 + masks + 4 * std::min(srcTable, table));
    fw::PutU32(out.data() + 4, uint32_t(dw));
    fw::PutU32(out.data() + 8, uint32_t(dh));
    fw::PutU32(out.data() + 20, 0);
    if (greyBits) {
        fw::PutU16(out.data() + 14, uint16_t(greyBits));
        fw::PutU32(out.data() + 32, uint32_t(table));
        fw::PutU32(out.data() + 36, uint32_t(table));
        // Spreads the ramp up to white: 15 × 17 and 255 × 1 are both 255.
        const int level = greyBits == 4 ? 17 : 1;
        for (size_t i = 0; i < table; ++i)
            fw::PutU32(out.data() + 40 + masks + 4 * i, StdQuad(int(i) * level, int(i) * level, int(i) * level));
    }
    uint8_t* pixels = out.data() + 40 + masks + 4 * table;

    const bool wider = dw > sw, shorter = dh < sh;
    const bool dark = flags & kResizeKeepDark, light = !dark && (flags & kResizeKeepLight);
    const bool smooth = (flags & kResizeSmooth) && bits == 24;
    // The modes that combine columns take the inclusive plan, so that no source column is left out
    // when the picture narrows.
    const std::vector<int> cols = ColumnPlan(sw, dw, bits == 1 && (dark || light || greyBits));
    const std::vector<int> rows = RowPlan(sh, dh);

    // One result row of a group of source rows (stored order, from first).
    std::vector<uint8_t> combined(src->Stride());
    // o must point to a zeroed row, because 1-bit pixels are only ever set, not cleared. Source
    // and result rows are both in stored order, so nothing is flipped.
    auto makeRow = [&](int first, int count, uint8_t* o) {
        const uint8_t* row = src->StoredRow(first);
        if (bits == 1 && !wider && (dark || light)) {
            // The group's rows combined bit by bit (a single row when the picture does not shrink).
            std::memcpy(combined.data(), row, combined.size());
            for (int k = 1; k < (shorter ? count : 1); ++k) {
                const uint8_t* more = src->StoredRow(first + k);
                // A 0 bit wins under dark and a 1 bit under light, whatever colours the table
                // gives them.
                for (size_t b = 0; b < combined.size(); ++b)
                    combined[b] = dark ? (combined[b] & more[b]) : (combined[b] | more[b]);
            }
            row = combined.data();
        }
        int sx = 0;
        for (int c = 0, dx = 0; c < int(cols.size()); ++c) {
            const int n = cols[size_t(c)];
            // Widening repeats the columns of the group's first row alone, even where the height
            // shrinks; rows are neither combined nor averaged.
            if (wider) {
                for (int k = 0; k < n; ++k, ++dx) {
                    switch (bits) {
                    case 1:
                        if (Bit(row, sx))
                            o[dx >> 3] |= uint8_t(0x80 >> (dx & 7));
                        break;
                    case 4: PutNibble(o, dx, Nibble(row, sx)); break;
                    case 8: o[dx] = row[sx]; break;
                    default:
                        for (int ch = 0; ch < 3; ++ch) {
                            const int v = row[3 * sx + ch];
                            // k 0 is the source pixel itself, and later copies move towards the
                            // right neighbour. The last column has none and blends with itself.
                            o[3 * dx + ch] = uint8_t(smooth ? Blend(v, sx + 1 < sw ? row[3 * (sx + 1) + ch] : v, n, k) : v);
                        }
                    }
                }
                ++sx;
                continue;
            }
            const int run = std::max(1, std::min(n, sw - sx));
            if (sx >= sw)
                break;
            // The grey is the share of 1 bits in a box of count rows by run columns: two in a 2 ×
            // 2 box give 510 / 4 = 127 at 8 bits and 30 / 4 = 7 at 4 bits. The stored rows are
            // read, not the combined one, so dark and light do not alter it.
            if (bits == 1 && greyBits) {
                // A box can hold far more pixels than 255 × ones fits in 32 bits.
                int64_t ones = 0, total = 0;
                for (int k = 0; k < count; ++k) {
                    const uint8_t* r = src->StoredRow(first + k);
                    for (int j = 0; j < run; ++j, ++total)
                        ones += Bit(r, sx + j);
                }
                if (greyBits == 8)
                    o[dx] = uint8_t(ones * 255 / total);
                else
                    PutNibble(o, dx, int(ones * 15 / total));
            } else if (bits == 1) {
                // Without dark or light the group's first column decides. With them the columns
                // are combined as the rows were: 1, 0, 1 gives 0 for dark and 1 for light.
                bool v = Bit(row, sx);
                if (dark || light) {
                    for (int j = 1; j < run; ++j)
                        v = dark ? (v && Bit(row, sx + j)) : (v || Bit(row, sx + j));
                }
                if (v)
                    o[dx >> 3] |= uint8_t(0x80 >> (dx & 7));
            } else if (bits == 4) {
                // Palette indices cannot be averaged, so the group's first pixel stands for the
                // group; the same holds at 8 bits.
                PutNibble(o, dx, Nibble(row, sx));
            } else if (bits == 8) {
                o[dx] = row[sx];
            } else if (smooth && shorter) {
                // The mean of the box for each channel, rounded down: 10, 20, 30 and 41 give 101 /
                // 4 = 25.
                for (int ch = 0; ch < 3; ++ch) {
                    int64_t sum = 0;
                    for (int k = 0; k < count; ++k) {
                        const uint8_t* r = src->StoredRow(first + k) + 3 * sx + ch;
                        for (int j = 0; j < run; ++j)
                            sum += r[3 * j];
                    }
                    o[3 * dx + ch] = uint8_t(sum / (int64_t(count) * run));
                }
            } else {
                // Smoothing also ends up here when the height does not shrink, and the narrower
                // row then takes the first pixel of each group.
                std::memcpy(o + 3 * dx, row + 3 * sx, 3);
            }
            sx += n;
            ++dx;
        }
    };

    if (dh >= sh) {
        int dy = 0;
        for (int y = 0; y < sh; ++y) {
            const int n = rows[size_t(y)];
            if (!n)
                continue;
            uint8_t* first = pixels + size_t(dy) * stride;
            makeRow(y, 1, first);
            // Smoothed repeats grade towards the next group's row; the last group's are copies.
            std::vector<uint8_t> next;
            // The next row is made in a buffer of its own at the result's width, so both ends of
            // the blend match byte for byte.
            if (smooth && n > 1 && y + 1 < sh) {
                next.assign(stride, 0);
                makeRow(y + 1, 1, next.data());
            }
            // Copy 0 is the row already written. next is filled for 24-bit pictures only, which is
            // why the blend can count three bytes a pixel.
            for (int k = 1; k < n; ++k) {
                uint8_t* o = pixels + size_t(dy + k) * stride;
                if (!next.empty()) {
                    for (size_t b = 0; b < size_t(dw) * 3; ++b)
                        o[b] = uint8_t(Blend(first[b], next[b], n, k));
                } else {
                    std::memcpy(o, first, stride);
                }
            }
            dy += n;
        }
    } else {
        // Source rows beyond the sum of the plan are not read, such as the tenth when 10 rows
        // become 2, 2, 3, 2.
        int sy = 0;
        for (int dy = 0; dy < dh && sy < sh; ++dy) {
            const int n = std::min(rows[size_t(dy)], sh - sy);
            makeRow(sy, n, pixels + size_t(dy) * stride);
            sy += rows[size_t(dy)];
        }
    }
    // out ends with this call, so the pixels are handed over in a block that the caller owns.
    return pic::HandleOf(out);
}
