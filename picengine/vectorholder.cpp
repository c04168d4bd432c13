/*
 * Reads an image handle's block as a vector holder and builds new holders from metafile bytes.
 * HolderOf copies the tagVECTORIMAGE out of the block but only points at the metafile's bytes, so
 * a Holder is valid only while that metafile block lives. The bytes themselves decide whether the
 * metafile is enhanced, and HolderBox then takes the box from the metafile's header or from the
 * holder's fields.
 */
#include "vectorholder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/gdi/metafile.h"
#include "framework/records.h"

namespace pic {

int32_t ClampedDiff(int32_t a, int32_t b)
{
    // Subtracting in 64 bits keeps INT32_MAX − (−1) at 2147483648, which is then clamped to
    // 2147483647 instead of overflowing.
    return int32_t(std::clamp<int64_t>(int64_t(a) - int64_t(b), INT32_MIN, INT32_MAX));
}

std::optional<Holder> HolderOf(HGLOBALMEM handle)
{
    // A holder is exactly one tagVECTORIMAGE that says so; any other block is no holder.
    if (!handle || handle->size != sizeof(tagVECTORIMAGE))
        return std::nullopt;
    Holder h;
    std::memcpy(&h.v, handle->data, sizeof h.v);
    if (h.v.key == 40 || h.v.size != sizeof(tagVECTORIMAGE))
        return std::nullopt;
    h.block = h.v.metafile;
    if (h.block)
        h.bytes = std::span<const uint8_t>(h.block->data, h.block->size);
    h.enhanced = IsEnhancedMetafile(h.bytes);
    return h;
}

bool IsEnhancedMetafile(std::span<const uint8_t> bytes)
{
    return IsEnhancedMetafileBytes(bytes.data(), bytes.size());
}

HGLOBALMEM MakeHolder(std::span<const uint8_t> bytes, const QRect& box, int unitsPerInch)
{
    // The holder's box has 16-bit fields: 40000 is stored as 32767 and does not wrap to a negative
    // edge.
    auto clamp16 = [](int x) { return int16_t(std::clamp(x, -32768, 32767)); };
    return MakeVectorHolder(bytes.data(), bytes.size(), IsEnhancedMetafile(bytes), clamp16(box.left()), clamp16(box.top()),
                            clamp16(box.left() + box.width()), clamp16(box.top() + box.height()),
                            uint16_t(std::clamp(unitsPerInch, 0, 65535)));
}

QRect HolderBox(const Holder& h)
{
    if (h.enhanced) {
        fw::RecordView m(h.bytes);
        if (!m.Has(24, 16))
            return QRect();
        // Values from the file are kept far from overflow before they become a rectangle.
        constexpr int64_t kLimit = int64_t(1) << 28;
        // Two edges within ±2^28 differ by at most 2^29, which fits an int.
        auto at = [&](size_t off) { return std::clamp<int64_t>(m.I32(off), -kLimit, kLimit); };
        return QRect(int(at(24)), int(at(28)), int(at(32) - at(24)), int(at(36) - at(28)));
    }
    return QRect(h.v.left, h.v.top, h.v.right - h.v.left, h.v.bottom - h.v.top);
}

} // namespace pic
