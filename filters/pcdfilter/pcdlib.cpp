// Photo CD base images: 768 × 512 pixels starting at sector 96 of the pack, stored as pairs of
// luma rows followed by one row each of the two chroma channels at half resolution.
#include "pcdlib.h"

#include "filterkit.h"

#include <algorithm>
#include <vector>

namespace {

// The signature sits at the start of the second sector, and the base image at 96 * 2048 = byte
// 196608.
constexpr uint64_t kSector = 2048;
constexpr uint64_t kBaseOffset = 96 * kSector;
constexpr uint32_t kWidth = 768, kHeight = 512;
// This comes to 2304 bytes for two picture rows; a half chroma row is 384 bytes, and there is one
// for each of the two channels.
constexpr uint64_t kPairBytes = kWidth * 2 + kWidth; // two luma rows, two half chroma rows

enum Status : uint16_t { kOk = 0, kCannotOpen = 1, kNotPhotoCd = 2, kBadArgument = 3, kReadError = 4 };

// The half turns the cast's truncation into rounding, and the clamp must come before the cast
// because a double outside the range of uint8_t has no defined conversion.
uint8_t Clamp(double v) { return uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

// Owns the descriptor: PcdOpen creates the object once its checks have passed, and PcdClose closes
// and deletes it.
struct PcdImage {
    int fd = -1;
};

uint16_t PcdOpen(const char16_t* path, PcdImage** handle)
{
    if (!handle)
        return kBadArgument;
    *handle = nullptr;
    std::string p = filterkit::Utf16ToUtf8(path);
    int fd = p.empty() ? -1 : ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kCannotOpen;
    filterkit::FdReader s(fd);
    uint8_t sig[7];
    // The pack must reach the end of the last row pair, 196608 + 2304 * 256 = 786432 bytes. On
    // failure the descriptor is closed here, since no handle exists yet to own it, and *handle
    // stays null.
    if (s.Size() < kBaseOffset + kPairBytes * (kHeight / 2) || !s.Seek(kSector) || !s.Read(sig, 7) ||
        std::memcmp(sig, "PCD_IPI", 7) != 0) {
        ::close(fd);
        return kNotPhotoCd;
    }
    *handle = new PcdImage{fd};
    return kOk;
}

uint16_t PcdGetInfo(PcdImage* handle, uint8_t* info)
{
    if (!handle || !info)
        return kBadArgument;
    std::memset(info, 0, 16);
    filterkit::PutLe16(info + 4, kHeight);
    filterkit::PutLe16(info + 6, kWidth);
    return kOk;
}

uint16_t PcdDecode(PcdImage* handle, const uint16_t rect[4], uint8_t* pixels, uint32_t stride)
{
    if (!handle || !rect || !pixels)
        return kBadArgument;
    // The bottom and right edges are cut to the image, so a rectangle that is too large decodes
    // what exists; one left without rows is refused below.
    const uint32_t top = rect[0], bottom = std::min<uint32_t>(rect[2], kHeight);
    const uint32_t right = std::min<uint32_t>(rect[3], kWidth);
    if (top >= bottom || stride < right * 3)
        return kBadArgument;
    filterkit::FdReader s(handle->fd);
    std::vector<uint8_t> pair(kPairBytes);
    const uint32_t rows = bottom - top;
    // Pairs are read whole, so decoding starts at the even row at or above top: with top = 5 the
    // pair at row 4 is read and its first row skipped.
    for (uint32_t y = top & ~1u; y < bottom; y += 2) {
        if (!s.Seek(kBaseOffset + uint64_t(y / 2) * kPairBytes) || !s.Read(pair.data(), pair.size()))
            return kReadError;
        const uint8_t* c1 = pair.data() + 2 * kWidth;
        const uint8_t* c2 = c1 + kWidth / 2;
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t row = y + k;
            if (row < top || row >= bottom)
                continue;
            const uint8_t* luma = pair.data() + k * kWidth;
            // Rows land bottom-up: the first decoded row is the last in memory.
            uint8_t* out = pixels + size_t(rows - 1 - (row - top)) * stride;
            for (uint32_t x = 0; x < right; ++x) {
                // PhotoYCC to RGB.
                const double l = 1.3584 * luma[x];
                // One chroma sample serves a block of 2 by 2 pixels: x / 2 repeats it across two
                // columns, and both rows of the pair use the same c1 and c2.
                const double cb = 2.2179 * (double(c1[x / 2]) - 156.0);
                const double cr = 1.8215 * (double(c2[x / 2]) - 137.0);
                // Blue goes first, the byte order of 24-bit DIB rows.
                out[3 * x] = Clamp(l + cb);
                out[3 * x + 1] = Clamp(l - 0.194 * cb - 0.509 * cr);
                out[3 * x + 2] = Clamp(l + cr);
            }
        }
    }
    return kOk;
}

void PcdClose(PcdImage* handle)
{
    if (!handle)
        return;
    ::close(handle->fd);
    delete handle;
}
