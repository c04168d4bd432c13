// The two-pass shrink of a DIB: a horizontal then a vertical triangle-filter pass, weights worked
// out once per pass in floating point and applied in 16.16 fixed point, 24-bit output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dibref.h"
#include "kernels.h"

namespace {

// The triangle filter of support 1.
float Triangle(float x)
{
    // x must not be negative, hence the fabs at the call: 0.25 gives 0.75, while 1 and beyond give
    // 0.
    return x < 1.0f ? 1.0f - x : 0.0f;
}

} // namespace

// Lists for n outputs the run of the s sources that feeds each, with weights that add up to 65535
// less what truncation takes. The same plan serves columns and rows. If only s is zero or less,
// the n entries stay as constructed.
std::vector<Contribution> BuildContributions(int n, int s)
{
    std::vector<Contribution> list(size_t(std::max(n, 0)));
    if (n <= 0 || s <= 0)
        return list;
    const float r = float(n) / float(s);
    // w is the triangle's reach in source pixels, and q scales distances to match. For 5 out of
    // 10, r is 0.5, w 2, q 0.5 and m 6.
    const float w = r < 1.0f ? 1.0f / r : 1.0f;
    const float q = r < 1.0f ? r : 1.0f;
    const int m = 2 * int(w) + 2;
    for (int i = 0; i < n; ++i) {
        const float c = float(i) / r;
        int first = std::max(0, int(std::floor(c - w)));
        int last = std::min(s - 1, int(c + w));
        // A run longer than m loses its first source. That one lies w or more from the centre,
        // where the triangle is already zero, so no weight goes with it.
        if (last - first + 1 > m) {
            if (first == s)
                --last;
            else
                ++first;
        }
        const int start = first;
        std::vector<float> weights;
        float sum = 0;
        bool positive = false;
        for (int j = start; j <= last; ++j) {
            // In the case of 5 out of 10, output 2 has its centre at 4 and tries sources 2 to 6.
            // Sources 2 and 6 weigh 0 and fall away, which leaves 3 to 5 with 0.25, 0.5 and 0.25.
            const float wt = Triangle(std::fabs(c - float(j)) * q) * q;
            if (wt <= 0.0f) {
                // Zeros before the run push first up. A zero after it ends the loop, since the
                // triangle does not rise again.
                if (!positive) {
                    first = j + 1;
                    continue;
                }
                last = j - 1;
                break;
            }
            positive = true;
            weights.push_back(wt);
            sum += wt;
        }
        Contribution& k = list[size_t(i)];
        // A single zero weight keeps the entry usable by the passes, which would give black for
        // it.
        if (weights.empty()) {
            k.first = k.last = start;
            k.weights = {0};
            continue;
        }
        k.first = first;
        // Counted from the weights kept, so that weights[j - first] is valid for the whole run.
        k.last = first + int(weights.size()) - 1;
        // The cast truncates: 0.25 of 65535 becomes 16383.
        for (float wt : weights)
            k.weights.push_back(int32_t((sum > 0 ? wt / sum : wt) * 65535.0f));
    }
    return list;
}

namespace {

// Reads blue, green, red of a source pixel of any passable depth.
struct PixelReader {
    // Held by reference, so the DibRef must outlive the reader.
    const pic::DibRef& dib;
    void operator()(const uint8_t* row, int x, int32_t& b, int32_t& g, int32_t& r) const
    {
        // True-colour pixels start with blue, and the fourth byte of a 32-bit one is skipped.
        // Lower depths go through the colour table.
        const int bits = dib.Bits();
        if (bits == 24 || bits == 32) {
            const uint8_t* p = row + x * (bits / 8);
            b = p[0];
            g = p[1];
            r = p[2];
            return;
        }
        const uint32_t q = dib.Color(dib.Index(row, x));
        b = QuadBlue(q);
        g = QuadGreen(q);
        r = QuadRed(q);
    }
};

uint8_t Finish(int64_t acc)
{
    // Drops the 16 fraction bits without rounding: white at full weight is 255 × 65535, which >>
    // 16 turns into 254.
    return acc > 0xFF0000 ? 255 : uint8_t(std::max<int64_t>(acc, 0) >> 16);
}

// 16-bit pictures are left out, so ShrinkDIB gives null for them.
bool Passable(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

} // namespace

namespace {

// Rows of the source resampled to the destination's width; both taken from the top.
bool RunHorizontalPass(const pic::DibRef& src, uint8_t* dst, int dstWidth, size_t dstStride)
{
    if (!Passable(src.Bits()))
        return false;
    const std::vector<Contribution> k = BuildContributions(dstWidth, src.Width());
    const PixelReader read{src};
    const int h = src.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = src.RowFromTop(y);
        // y counts from the top while the target is bottom-up, so row 0 is written last in the
        // block.
        uint8_t* out = dst + size_t(h - 1 - y) * dstStride;
        for (int i = 0; i < dstWidth; ++i) {
            int64_t ab = 0, ag = 0, ar = 0;
            const Contribution& c = k[size_t(i)];
            for (int j = c.first; j <= c.last; ++j) {
                int32_t b, g, r;
                read(in, j, b, g, r);
                const int64_t wt = c.weights[size_t(j - c.first)];
                ab += b * wt;
                ag += g * wt;
                ar += r * wt;
            }
            out[3 * i] = Finish(ab);
            out[3 * i + 1] = Finish(ag);
            out[3 * i + 2] = Finish(ar);
        }
    }
    return true;
}

// Columns of a 24-bit bottom-up block resampled in place from srcHeight rows to dstHeight rows;
// a whole column is worked out before it is written, rows kept in stored order.
bool RunVerticalPass(uint8_t* pixels, int width, int srcHeight, int dstHeight, size_t stride)
{
    const std::vector<Contribution> k = BuildContributions(dstHeight, srcHeight);
    // dstHeight must not exceed srcHeight, the number of rows the block holds. Stored rows from
    // dstHeight on keep old data until the caller cuts them off.
    std::vector<uint8_t> column(size_t(dstHeight) * 3);
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < dstHeight; ++i) {
            int64_t acc[3] = {0, 0, 0};
            const Contribution& c = k[size_t(i)];
            for (int j = c.first; j <= c.last; ++j) {
                const uint8_t* p = pixels + size_t(j) * stride + 3 * size_t(x);
                const int64_t wt = c.weights[size_t(j - c.first)];
                for (int ch = 0; ch < 3; ++ch)
                    acc[ch] += p[ch] * wt;
            }
            for (int ch = 0; ch < 3; ++ch)
                column[3 * size_t(i) + size_t(ch)] = Finish(acc[ch]);
        }
        for (int i = 0; i < dstHeight; ++i)
            std::memcpy(pixels + size_t(i) * stride + 3 * size_t(x), &column[3 * size_t(i)], 3);
    }
    return true;
}

} // namespace

// Zero bits means 24. Null means a size of zero or less, too many pixels or failed memory. Pixels,
// colour table and the header fields not set here start as zeros.
HGLOBALMEM MakeBlankDIB(int width, int height, int bits)
{
    if (!bits)
        bits = 24;
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > fw::kMaxDibPixels)
        return nullptr;
    const size_t stride = fw::DibStride(width, bits);
    const size_t colours = bits <= 8 ? size_t(1) << bits : 0;
    // A 16-bit DIB carries three masks between header and pixels, here for five bits of red, six
    // of green and five of blue.
    const size_t masks = bits == 16 ? 12 : 0;
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, 40 + masks + stride * size_t(height) + 4 * colours);
    if (!h)
        return nullptr;
    uint8_t* d = h->data;
    fw::PutU32(d, 40);
    fw::PutU32(d + 4, uint32_t(width));
    fw::PutU32(d + 8, uint32_t(height));
    fw::PutU16(d + 12, 1);
    fw::PutU16(d + 14, uint16_t(bits));
    fw::PutU32(d + 16, bits == 16 ? fw::kBiBitfields : fw::kBiRgb);
    fw::PutU32(d + 20, uint32_t(stride * size_t(height)));
    if (bits == 16) {
        fw::PutU32(d + 40, 0xF800);
        fw::PutU32(d + 44, 0x07E0);
        fw::PutU32(d + 48, 0x001F);
    }
    return h;
}

// Takes sizes up to the source's in both directions. The block is made at the new width and the
// old height and then shrunk in place, so no second picture buffer is needed. The caller owns the
// result.
HGLOBALMEM ShrinkDIB(std::span<const uint8_t> bytes, int width, int height)
{
    const auto src = pic::DibRef::Of(bytes);
    if (!src || width <= 0 || height <= 0 || width > src->Width() || height > src->Height())
        return nullptr;
    HGLOBALMEM mid = MakeBlankDIB(width, src->Height(), 24);
    if (!mid)
        return nullptr;
    const size_t stride = fw::DibStride(width, 24);
    uint8_t* pixels = mid->data + 40;
    if (!RunHorizontalPass(*src, pixels, width, stride)) {
        GlobalMemFree(mid);
        return nullptr;
    }
    // Runs at equal height too, so a same-size copy loses a second step here: 254 × 65535 >> 16 is
    // 253.
    RunVerticalPass(pixels, width, src->Height(), height, stride);
    if (height == src->Height())
        return mid;
    // The result fills the first height rows, so the header is corrected and the tail cut off.
    // pixels must not be used after the reallocation.
    fw::PutU32(mid->data + 8, uint32_t(height));
    fw::PutU32(mid->data + 20, uint32_t(stride * size_t(height)));
    HGLOBALMEM small = GlobalMemReAlloc(mid, 40 + stride * size_t(height), 0);
    if (!small) {
        GlobalMemFree(mid);
        return nullptr;
    }
    return small;
}
