// DIB kernels: grey levels, sharpen and soften, masks, device bitmaps, the colour-reduction entry
// with its monochrome, depth and promotion steps, and the tone and wash-out effects on DIBs.
#include "kernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QPainter>
#include <QPainterPath>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "imgfx.h"
#include "vectorholder.h"

namespace {

// MakeMonochrome looks each grey level up here before it chooses black or white. The index can be
// any byte value, so all 256 entries are needed.
constexpr std::array<uint8_t, 256> kToneCurve = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 33, 34, 35, 35, 36, 37, 39, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 58, 59, 60, 61, 62,
    63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 80, 81, 82, 83, 85, 86, 87,
    88, 89, 90, 91, 93, 94, 95, 96, 97, 99, 100, 101, 102, 103, 105, 106, 107, 108, 110, 112,
    114, 115, 116, 118, 120, 122, 124, 126, 128, 130, 132, 134, 136, 138, 140, 143, 145, 147,
    149, 152, 154, 156, 159, 161, 164, 166, 169, 171, 174, 176, 178, 179, 181, 183, 185, 186,
    188, 189, 190, 192, 194, 196, 198, 200, 202, 204, 206, 208, 210, 212, 214, 217, 219, 221,
    224, 227, 230, 232, 235, 237, 239, 242, 245, 248, 251, 254, 254, 254, 254, 254, 254, 254,
    254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255
};

} // namespace

const std::array<uint8_t, 256>& ToneCurve()
{
    return kToneCurve;
}

// The weights add up to 100, so white stays 255; the division drops the fraction, and pure green
// gives 59 × 255 / 100 = 150. The result is a valid index into ToneCurve.
int GreyLevel(int red, int green, int blue)
{
    return std::min(255, (30 * red + 59 * green + 11 * blue) / 100);
}

// ---- Sharpen and soften ----

void SharpenSoftenDIB(HGLOBALMEM handle, int amount)
{
    // Filters the pixels in place with a 3 × 3 window: a positive amount sharpens, a negative one
    // softens. An image it cannot handle is left as it was, because each check that returns early
    // comes before the first write.
    pic::Locked lock(handle);
    const auto dib = pic::DibRef::Of(lock.span());
    // The filter treats the stored bytes as samples, which run-length data are not.
    if (!dib || dib->Header().compression != fw::kBiRgb)
        return;
    const int bits = dib->Bits();
    if (bits != 4 && bits != 8 && bits != 24)
        return;
    // In an image with a colour table the filter averages indices, not colours. That makes sense
    // just for grey entries, so a single coloured one ends the call.
    if (bits <= 8)
        for (int i = 0; i < dib->ColorCount(); ++i) {
            const uint32_t q = dib->Color(i);
            if (QuadRed(q) != QuadGreen(q) || QuadGreen(q) != QuadBlue(q))
                return;
        }
    // The amount works in steps of 16: 20 counts as 16, and -5 as -16, since clearing the low bits
    // rounds downwards.
    const int m = amount & ~15;
    // Weight of the centre sample against 1 for each neighbour. A larger amount makes it smaller
    // and the effect stronger: for 8 and 24 bits an amount of 64 gives (136 - 64) / 8 = 9, for 4
    // bits (144 - 64) / 16 = 5.
    const int w = bits == 4 ? (144 - std::abs(m)) / 16 : (136 - std::abs(m)) / 8;
    const int maxValue = bits == 4 ? 15 : 255;
    const int width = dib->Width(), height = dib->Height();
    // Samples per row and the distance between a sample and its neighbour in the same channel.
    const int samples = bits == 24 ? 3 * width : width;
    // At 24 bits the neighbour of the same colour is three bytes away; a step of 1 would mix blue
    // with green.
    const int step = bits == 24 ? 3 : 1;
    // Spreads a row into one int per sample. At 4 bits the even pixel is the high half of its
    // byte.
    auto unpack = [&](const uint8_t* row, std::vector<int>& out) {
        for (int s = 0; s < samples; ++s)
            out[size_t(s)] = bits == 4 ? ((s & 1) ? (row[s >> 1] & 0x0F) : (row[s >> 1] >> 4)) : row[s];
    };
    // At 4 bits two pixels share a byte, so the other half is kept. The value must already lie
    // between 0 and maxValue, or it would spill into that half.
    auto store = [&](uint8_t* row, int s, int v) {
        if (bits != 4)
            row[s] = uint8_t(v);
        else if (s & 1)
            row[s >> 1] = uint8_t((row[s >> 1] & 0xF0) | v);
        else
            row[s >> 1] = uint8_t((row[s >> 1] & 0x0F) | (v << 4));
    };
    // Below 3 × 3 there is no inner pixel, and the two rows read ahead of the loop might not
    // exist.
    if (width < 3 || height < 3)
        return;
    // A window of three unfiltered rows (stored order); the outermost rows and columns stay.
    const size_t n = static_cast<size_t>(samples);
    std::vector<int> above(n), here(n), below(n);
    uint8_t* base = lock.data() + dib->Layout().bitsOffset;
    unpack(base, above);
    unpack(base + dib->Stride(), here);
    for (int y = 1; y < height - 1; ++y) {
        // The row is overwritten while its original samples stay in the window, so a filtered
        // value does not feed into its neighbours. The row after it is still unchanged when it is
        // unpacked.
        uint8_t* row = base + size_t(y) * dib->Stride();
        unpack(row + dib->Stride(), below);
        // Starts one pixel in and ends one pixel early, so both outer neighbours exist.
        for (int s = step; s < samples - step; ++s) {
            const int sum = above[size_t(s - step)] + above[size_t(s)] + above[size_t(s + step)] + here[size_t(s - step)] +
                            here[size_t(s + step)] + below[size_t(s - step)] + below[size_t(s)] + below[size_t(s + step)];
            const int centre = here[size_t(s)];
            // A weighted mean, 8 + w being the sum of the weights. With w 9, a centre of 100 and
            // eight neighbours of 117 it is (900 + 936) / 17 = 108, which is the softened value.
            int v = (w * centre + sum) / (8 + w);
            // Sharpening moves the sample as far from the mean as softening moves it towards it: 2
            // × 100 - 108 = 92. This can leave the range, hence the clamp; the mean itself cannot.
            if (m > 0)
                v = std::clamp(2 * centre - v, 0, maxValue);
            store(row, s, v);
        }
        // Moves the window down without copying: the current row becomes the one above, the next
        // becomes the current, and the oldest buffer is left to be overwritten.
        std::swap(above, here);
        std::swap(here, below);
    }
}

// ---- Masks ----

QImage OutlineCoverage(int w, int h, const MaskOutline& outline, bool curve)
{
    // Draws the outline as white on black, one byte per pixel. A null image means that the canvas
    // could not be made, and callers must test for it.
    QPainterPath path;
    // With the odd-even rule a polygon inside another cuts a hole.
    path.setFillRule(Qt::OddEvenFill);
    size_t at = 0;
    // Each count takes the next points of the shared list as one polygon. A count that is not
    // positive or exceeds the points left ends the loop, and the polygons before it are still
    // drawn.
    for (int count : outline.counts) {
        if (count <= 0 || size_t(count) > outline.points.size() - at)
            break;
        const std::span<const QPoint> pts = outline.points.subspan(at, size_t(count));
        at += size_t(count);
        path.moveTo(pts[0]);
        if (curve) {
            // After the start point each curve takes two control points and an end point. Of 8
            // points, 1 to 3 and 4 to 6 make two curves; point 7 does not fill a triple and is
            // passed over.
            for (size_t i = 1; i + 2 < pts.size(); i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        } else {
            for (size_t i = 1; i < pts.size(); ++i)
                path.lineTo(pts[i]);
        }
        path.closeSubpath();
    }
    QImage canvas(w, h, QImage::Format_Grayscale8);
    if (canvas.isNull())
        return canvas;
    canvas.fill(0);
    QPainter p(&canvas);
    // Without smoothing a pixel is either 0 or 255, which suits a one-bit mask.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, Qt::white);
    return canvas;
}

namespace {

// Paints the outline's coverage into the one-bit mask's rows (set bits inside).
void PaintOutline(std::vector<uint8_t>& mask, const pic::DibRef& ref, const MaskOutline& outline, bool curve)
{
    const int w = ref.Width(), h = ref.Height();
    const QImage canvas = OutlineCoverage(w, h, outline, curve);
    // Without a canvas the mask keeps the bits it came with.
    if (canvas.isNull())
        return;
    const size_t stride = fw::DibStride(w, 1);
    // The pixels follow the 40-byte header and two colour entries of 4 bytes.
    uint8_t* bits = mask.data() + 48;
    for (int y = 0; y < h; ++y) {
        // The canvas counts rows from the top, the mask from the bottom: in a mask 10 high, canvas
        // row 0 goes to stored row 9.
        uint8_t* row = bits + size_t(h - 1 - y) * stride;
        // The caller hands the mask over with all bits set, so the row is cleared before the
        // inside is marked.
        std::fill(row, row + stride, uint8_t(0));
        const uint8_t* src = canvas.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (src[x] >= 128)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
}

} // namespace

// Builds a one-bit mask in which a set bit keeps the pixel. It starts fully set, then the outline,
// the halftone pattern and the transparent colour take pixels away in that order. The pixels of
// dib24 are changed along the way, transparent ones to white. The caller owns the new handle; null
// means there is no mask.
HGLOBALMEM MakeMaskDIB(HGLOBALMEM dib24, HGLOBALMEM source, int32_t transparent, bool halftone,
                       const MaskOutline* outline, uint8_t tolerance, bool curve)
{
    pic::Locked lock(dib24);
    const auto ref = pic::DibRef::Of(lock.span());
    // Mask and image rows are paired by their stored number below, which needs a bottom-up image.
    if (!ref || ref->Bits() != 24 || ref->Header().compression != fw::kBiRgb || ref->Layout().topDown)
        return nullptr;
    const int w = ref->Width(), h = ref->Height();
    const uint32_t table[2] = {0x000000, 0xFFFFFF};
    std::vector<uint8_t> mask = pic::MakeDib(w, h, 1, table);
    if (mask.empty())
        return nullptr;
    // Bytes 24 and 28 of the header hold the resolution; the mask takes over that of the image.
    fw::PutU32(mask.data() + 24, uint32_t(ref->Header().xPelsPerMeter));
    fw::PutU32(mask.data() + 28, uint32_t(ref->Header().yPelsPerMeter));
    const size_t stride = fw::DibStride(w, 1);
    std::fill(mask.begin() + 48, mask.end(), uint8_t(0xFF));
    if (outline) {
        PaintOutline(mask, *ref, *outline, curve);
        WhitenOutsideMask(lock.span(), mask);
    }
    if (halftone) {
        // A checkerboard: even stored rows keep the odd columns (0x55), odd rows the even ones
        // (0xAA), so half of the pixels remain.
        for (int i = 0; i < h; ++i) {
            uint8_t* row = mask.data() + 48 + size_t(i) * stride;
            for (size_t b = 0; b < stride; ++b)
                row[b] &= (i & 1) ? 0xAA : 0x55;
        }
        WhitenOutsideMask(lock.span(), mask);
    }
    // -1 means no transparent colour, and is ruled out here before other negative values are read
    // as a palette index.
    if (transparent != -1 && source) {
        const auto src = pic::DibRef::Of(source);
        // The source is matched with the image pixel by pixel, so a different size ends the call
        // with no mask.
        if (!src || src->Width() != w || src->Height() != h)
            return nullptr;
        std::vector<uint8_t> keep(static_cast<size_t>(w));
        uint8_t* pixels = lock.data() + ref->Layout().bitsOffset;
        if (src->Bits() <= 8) {
            // Indices whose entry is the colour; a negative colour names one index in its low byte.
            std::vector<bool> clear(size_t(1) << src->Bits(), false);
            // The flags cover each index the depth can express, not just the entries in the table,
            // so a pixel with an index past the table's end still finds a flag.
            const int colours = src->ColorCount();
            if (transparent < 0) {
                // -254 is 0xFFFFFF02 and names index 2. An index beyond the table is pulled back
                // to the last entry.
                if (colours > 0)
                    clear[size_t(std::min(transparent & 0xFF, std::min(colours, int(clear.size())) - 1))] = true;
            } else {
                // Turns the COLORREF, red in the low byte, into the table's order with blue there:
                // 0x0000FF becomes 0xFF0000. The comparison is exact; the tolerance plays no part
                // for indexed sources.
                const uint32_t want = uint32_t(fw::GetBValue(uint32_t(transparent))) | (uint32_t(fw::GetGValue(uint32_t(transparent))) << 8) |
                                      (uint32_t(fw::GetRValue(uint32_t(transparent))) << 16);
                // No stop at the first match: a table can hold the colour more than once, and each
                // of those indices becomes transparent.
                for (int i = 0; i < colours && size_t(i) < clear.size(); ++i)
                    if (src->Color(i) == want)
                        clear[size_t(i)] = true;
            }
            for (int y = 0; y < h; ++y) {
                const uint8_t* srow = src->RowFromTop(y);
                // The source row was fetched from the top, so the matching image row, stored from
                // the bottom, is h - 1 - y; the mask row below uses the same number.
                uint8_t* drow = pixels + size_t(h - 1 - y) * ref->Stride();
                for (int x = 0; x < w; ++x) {
                    const bool t = clear[size_t(src->Index(srow, x))];
                    keep[size_t(x)] = t ? 0 : 1;
                    if (t)
                        std::fill(drow + 3 * x, drow + 3 * x + 3, uint8_t(255));
                }
                AndPackedMaskRow(mask.data() + 48 + size_t(h - 1 - y) * stride, keep.data(), w);
            }
        } else {
            // The tolerance is a bit mask, not a distance. With 0xF0 a wanted 0x87 matches 0x80 to
            // 0x8F; with 0xFF the match is exact.
            const int tr = fw::GetRValue(uint32_t(transparent)) & tolerance, tg = fw::GetGValue(uint32_t(transparent)) & tolerance,
                      tb = fw::GetBValue(uint32_t(transparent)) & tolerance;
            for (int i = 0; i < h; ++i) {
                // For a source deeper than 8 bits the colour is looked for in dib24 itself, so
                // rows can be taken in stored order.
                uint8_t* row = pixels + size_t(i) * ref->Stride();
                for (int x = 0; x < w; ++x) {
                    const bool t = (row[3 * x + 2] & tolerance) == tr && (row[3 * x + 1] & tolerance) == tg &&
                                   (row[3 * x] & tolerance) == tb;
                    keep[size_t(x)] = t ? 0 : 1;
                    if (t)
                        std::fill(row + 3 * x, row + 3 * x + 3, uint8_t(255));
                }
                AndPackedMaskRow(mask.data() + 48 + size_t(i) * stride, keep.data(), w);
            }
        }
    }
    return pic::HandleOf(mask);
}

// ---- Device-dependent bitmaps ----

HGLOBALMEM DIBFromDDB(const QImage& bitmap, uint32_t compression, int bitCount, std::span<const uint32_t> palette)
{
    // Turns a bitmap into a DIB handle. Direct-colour depths are converted straight away; indexed
    // ones go through 24 bits and a nearest-colour search for each pixel. Null for an empty
    // bitmap, a compressed format or an unsupported depth.
    if (bitmap.isNull() || compression != fw::kBiRgb)
        return nullptr;
    // A bit count of 0 takes the bitmap's own depth, with 24 and above becoming 32.
    const int bits = bitCount ? bitCount : (bitmap.depth() >= 24 ? 32 : bitmap.depth());
    if (bits == 24 || bits == 32 || bits == 16)
        return fw::ImageToDibHandle(bitmap.convertToFormat(QImage::Format_RGB32), bits);
    if (bits != 1 && bits != 4 && bits != 8)
        return nullptr;
    // An indexed bitmap takes the palette's nearest colours (the standard table without one).
    std::vector<uint32_t> table(palette.begin(), palette.end());
    if (table.empty()) {
        if (bits == 1) {
            table = {0x000000, 0xFFFFFF};
        } else {
            const std::span<const uint32_t> standard = StandardColorTable(1 << bits);
            table.assign(standard.begin(), standard.end());
        }
    }
    // A longer palette is cut to what an index can express, 16 entries at 4 bits; otherwise the
    // search could return an index that does not fit.
    table.resize(std::min<size_t>(table.size(), size_t(1) << bits));
    std::vector<uint8_t> src = fw::ImageToDib(bitmap.convertToFormat(QImage::Format_RGB32), 24);
    std::vector<uint8_t> dst = pic::MakeDib(bitmap.width(), bitmap.height(), bits, table);
    if (src.empty() || dst.empty() || table.empty())
        return nullptr;
    auto search = BuildColorSearchTable(int(table.size()), table.data());
    const auto ref = pic::DibRef::Of(src);
    if (!search || !ref)
        return nullptr;
    const size_t stride = fw::DibStride(bitmap.width(), bits);
    uint8_t* out = pic::PixelsOf(dst, table.size());
    for (int i = 0; i < ref->Height(); ++i) {
        const uint8_t* row = ref->StoredRow(i);
        uint8_t* o = out + size_t(i) * stride;
        for (int x = 0; x < ref->Width(); ++x) {
            // The stored bytes are blue, green, red, while the search takes red first.
            const int idx = FindNearestColor(row[3 * x + 2], row[3 * x + 1], row[3 * x], *search);
            if (bits == 8)
                o[x] = uint8_t(idx);
            else if (bits == 4)
                o[x >> 1] |= uint8_t((x & 1) ? idx : idx << 4);
            else if (idx)
                o[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    return pic::HandleOf(dst);
}

QImage DDBFromDIB(std::span<const uint8_t> dib, std::span<const uint32_t>)
{
    // The display is true colour: the palette decides nothing.
    const QImage img = fw::DibToImage(dib);
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

// The colours of a 4- or 8-bit DIB in table order; other depths, 1 bit included, give an empty
// list.
std::vector<uint32_t> PaletteFromDIB(std::span<const uint8_t> dib)
{
    const auto ref = pic::DibRef::Of(dib);
    if (!ref || (ref->Bits() != 4 && ref->Bits() != 8))
        return {};
    std::vector<uint32_t> p(static_cast<size_t>(ref->ColorCount()));
    for (int i = 0; i < ref->ColorCount(); ++i)
        p[size_t(i)] = ref->Color(i);
    return p;
}

// ---- Colour reduction ----

namespace {

// The source's resolution carried into a new DIB.
void CopyResolution(std::vector<uint8_t>& dst, const pic::DibRef& src)
{
    fw::PutU32(dst.data() + 24, uint32_t(src.Header().xPelsPerMeter));
    fw::PutU32(dst.data() + 28, uint32_t(src.Header().yPelsPerMeter));
}

} // namespace

// Sends 2 colours to MakeMonochrome and 3 to 256 to ReduceDepth. Null means that no new image was
// made: the handle is no DIB, the count is out of range, the image is already at 1 bit, or the
// step itself failed. The source is left unchanged.
HGLOBALMEM ReduceColors(HGLOBALMEM handle, int colorCount, uint32_t flags)
{
    const auto dib = pic::DibRef::Of(handle);
    if (!dib)
        return nullptr;
    if (colorCount == 2)
        return dib->Bits() == 1 ? nullptr : MakeMonochrome(*dib, flags);
    if (colorCount >= 3 && colorCount <= 256)
        return ReduceDepth(*dib, colorCount, flags);
    return nullptr;
}

// Turns each pixel into a grey level, passes it through the tone curve and makes it black or
// white, either by a plain limit of 128 or by spreading the rounding error to pixels not yet
// visited.
HGLOBALMEM MakeMonochrome(const pic::DibRef& dib, uint32_t flags)
{
    const int w = dib.Width(), h = dib.Height();
    const uint32_t table[2] = {0x000000, 0xFFFFFF};
    std::vector<uint8_t> out = pic::MakeDib(w, h, 1, table);
    if (out.empty())
        return nullptr;
    CopyResolution(out, dib);
    const size_t stride = fw::DibStride(w, 1);
    uint8_t* bits = pic::PixelsOf(out, 2);
    const auto& curve = ToneCurve();
    // Errors carried (in 32nds) to this row and the next, two pixels of margin on each side.
    std::vector<int> cur(size_t(w) + 4, 0), next(size_t(w) + 4, 0);
    // Goes from the top row down, the direction in which the errors are handed on, while the
    // output rows are stored from the bottom up.
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = dib.RowFromTop(y);
        uint8_t* o = bits + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            dib.Pixel(row, x, r, g, b);
            const int grey = curve[size_t(GreyLevel(r, g, b))];
            bool white;
            // An exact comparison: any other value of flags, even one containing these bits, takes
            // the plain limit.
            if (flags == kReduceDiffuse) {
                const int v = std::clamp(grey + cur[size_t(x) + 2] / 32, 0, 255);
                white = v > 127;
                // What the choice got wrong. A value of 100 becomes black and leaves 100 to share;
                // 200 becomes white and leaves -55.
                const int e = white ? v - 255 : v;
                // Pixel x has its error at index x + 2, so this is the right neighbour. The seven
                // weights add up to 32, the divisor above, so the error is shared out whole: from
                // an error of 100 this neighbour gets 800 / 32 = 25. The furthest index, x + 4,
                // still falls within the margin.
                cur[size_t(x) + 3] += 8 * e;
                cur[size_t(x) + 4] += 4 * e;
                next[size_t(x)] += 2 * e;
                next[size_t(x) + 1] += 4 * e;
                next[size_t(x) + 2] += 8 * e;
                next[size_t(x) + 3] += 4 * e;
                next[size_t(x) + 4] += 2 * e;
            } else {
                white = grey >= 128;
            }
            if (white)
                o[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        // The errors collected for the next row become current, and the old buffer must be zeroed
        // or they would be counted again.
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), 0);
    }
    return pic::HandleOf(out);
}

HGLOBALMEM NewDIB(int colorCount, int width, int height)
{
    // The smallest depth here is 4 bits, even for 2 colours; 17 to 256 give 8 bits and anything
    // above gives 24.
    const int bits = colorCount <= 16 ? 4 : colorCount <= 256 ? 8 : 24;
    std::vector<uint32_t> table(bits <= 8 ? size_t(1) << bits : 0, 0);
    return pic::HandleOf(pic::MakeDib(width, height, bits, table));
}

HGLOBALMEM ReduceDepth(const pic::DibRef& dib, int colorCount, uint32_t flags)
{
    // An image below 8 bits cannot be asked for more colours than it can hold: 4 bits with 17 or
    // more gives null.
    if (colorCount > 256 || (dib.Bits() < 8 && colorCount > (1 << dib.Bits())))
        return nullptr;
    // Deeper sources than the mapping reads (16 and 32 bits) go through 24 bits first.
    std::vector<uint8_t> widened;
    // A view, not a copy. After a widening it points into the vector declared above, which has to
    // live until the mapping is done.
    std::span<const uint8_t> src = dib.Bytes();
    if (dib.Bits() == 16 || dib.Bits() == 32) {
        HGLOBALMEM h24 = AkkConvert2TrueColor(dib.Bytes());
        if (!h24)
            return nullptr;
        // Copied into the vector first, so the temporary handle can be freed at once.
        widened = pic::BytesOf(h24);
        GlobalMemFree(h24);
        src = widened;
    } else if (dib.Bits() == 1) {
        return nullptr;
    }
    // The table decides the output depth: 16 entries are stored at 4 bits, any other size at 8.
    const std::span<const uint32_t> table = StandardColorTable(colorCount);
    std::unique_ptr<ColorCache> cache = MakeStandardColorCache(colorCount);
    std::vector<uint8_t> out = pic::MakeDib(dib.Width(), dib.Height(), table.size() == 16 ? 4 : 8, table);
    if (!cache || out.empty())
        return nullptr;
    CopyResolution(out, dib);
    // Here one bit of flags selects diffusion, unlike in MakeMonochrome, which compares the whole
    // value.
    const bool ok = (flags & 0x02) ? MapDIBWithDiffusion(src, out, *cache) : MapDIBToPalette(src, out, *cache);
    return ok ? pic::HandleOf(out) : nullptr;
}

// Makes a deeper copy of a DIB, and refuses a target that is not deeper than the source. Up to 8
// bits the indices are carried over unchanged; at 24 bits each pixel is written as its colour.
HGLOBALMEM PromoteDIB(HGLOBALMEM handle, int targetBits)
{
    const auto dib = pic::DibRef::Of(handle);
    if (!dib || (targetBits != 4 && targetBits != 8 && targetBits != 24) || targetBits <= dib->Bits())
        return nullptr;
    const int w = dib->Width(), h = dib->Height();
    std::vector<uint32_t> table;
    // The source's colours keep their places at the start of the larger table and the rest is
    // black, so each old index still names its colour. From 1 bit to 4, entries 0 and 1 are copied
    // and 2 to 15 stay black.
    if (targetBits <= 8) {
        table.assign(size_t(1) << targetBits, 0);
        for (int i = 0; i < dib->ColorCount() && size_t(i) < table.size(); ++i)
            table[size_t(i)] = dib->Color(i);
    }
    std::vector<uint8_t> out = pic::MakeDib(w, h, targetBits, table);
    if (out.empty())
        return nullptr;
    CopyResolution(out, *dib);
    const size_t stride = fw::DibStride(w, targetBits);
    uint8_t* bits = pic::PixelsOf(out, table.size());
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = dib->RowFromTop(y);
        uint8_t* o = bits + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            if (targetBits == 24) {
                int r, g, b;
                dib->Pixel(row, x, r, g, b);
                o[3 * x] = uint8_t(b);
                o[3 * x + 1] = uint8_t(g);
                o[3 * x + 2] = uint8_t(r);
            } else if (targetBits == 8) {
                o[x] = uint8_t(dib->Index(row, x));
            } else {
                // The even pixel takes the high half of the byte; the OR needs the byte to start
                // at zero.
                o[x >> 1] |= uint8_t((x & 1) ? dib->Index(row, x) : dib->Index(row, x) << 4);
            }
        }
    }
    return pic::HandleOf(out);
}

// ---- Tone and wash-out ----

void MapDibColors(std::span<uint8_t> bytes, const std::function<uint8_t(uint8_t)>& map, bool allPixelBytes)
{
    // Applies the map in place. Up to 8 bits it changes the colour table and leaves the pixels
    // alone; above that it changes the bytes of the pixels.
    const auto dib = pic::DibRef::Of(bytes);
    if (!dib)
        return;
    const fw::DibLayout& lay = dib->Layout();
    if (dib->Bits() <= 8) {
        for (size_t i = 0; i < lay.paletteCount; ++i) {
            uint8_t* e = bytes.data() + lay.paletteOffset + 4 * i;
            // Blue, green and red; the fourth byte of an entry is no colour and stays.
            for (int c = 0; c < 3; ++c)
                e[c] = map(e[c]);
        }
        return;
    }
    // At 24 bits both forms give 3 × width. The limit to the stride in the loop matters where they
    // differ: at 16 bits and a width of 10, 30 bytes would run past a row of 20.
    const size_t rowBytes = allPixelBytes ? size_t(dib->Width()) * size_t(dib->Bits() / 8) : size_t(dib->Width()) * 3;
    for (int i = 0; i < dib->Height(); ++i) {
        uint8_t* row = bytes.data() + lay.bitsOffset + size_t(i) * lay.stride;
        for (size_t k = 0; k < std::min(rowBytes, lay.stride); ++k)
            row[k] = map(row[k]);
    }
}

namespace {

// Replaces a holder's metafile by the mapped copy (the old block is freed); unchanged when the
// metafile is damaged.
void MapHolder(HGLOBALMEM image, const std::function<uint8_t(uint8_t)>& map)
{
    auto holder = pic::HolderOf(image);
    if (!holder || !holder->block)
        return;
    std::vector<uint8_t> changed = MapMetafileColors(holder->bytes, map, true);
    if (changed.empty())
        return;
    // The new block is made before the old one is freed, so a failure up to here leaves the holder
    // with its metafile intact.
    HGLOBALMEM block = pic::HandleOf(changed);
    if (!block)
        return;
    GlobalMemFree(holder->block);
    // The holder read above is a copy. Without writing it back, the image would go on naming the
    // block that was just freed.
    holder->v.metafile = block;
    std::memcpy(image->data, &holder->v, sizeof holder->v);
}

} // namespace

// Applies brightness and contrast through a table worked out once for the 256 byte values, to a
// DIB's colours or a holder's metafile. The image is changed in place.
void ToneImage(HGLOBALMEM image, int brightness, int contrast)
{
    if (!image)
        return;
    std::array<uint8_t, 256> t{};
    // With brightness 12 and contrast 25, 128 becomes 140 × 306 / 255 - 25 = 143, and 0 becomes 14
    // - 25, clamped to 0. With both at 0 every value maps to itself; for 255 the quotient is 256
    // and the clamp brings it back.
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint8_t(std::clamp((i + brightness) * (2 * contrast + 256) / 255 - contrast, 0, 255));
    const auto map = [&t](uint8_t v) { return t[v]; };
    if (pic::IsDibBlock(image)) {
        pic::Locked lock(image);
        MapDibColors(lock.span(), map, false);
    } else {
        MapHolder(image, map);
    }
}

// Fades an image in place to pale tones. The result is 1 in every case, a null handle included, so
// it does not tell whether anything was changed.
int WashOutImage(HGLOBALMEM image)
{
    if (!image)
        return 1;
    // Squeezes 0 to 255 into 224 to 255: an eighth of the value fills the low five bits and 0xE0
    // sets the upper three. 0 becomes 224, 128 becomes 240, and 255 stays.
    const auto map = [](uint8_t v) { return uint8_t((v / 8) | 0xE0); };
    if (pic::IsDibBlock(image)) {
        pic::Locked lock(image);
        MapDibColors(lock.span(), map, true);
    } else {
        MapHolder(image, map);
    }
    return 1;
}
