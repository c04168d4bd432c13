// The colour walk of the tone, wash-out and invert effects over metafile records: a changed copy
// of a classic or enhanced metafile in which the colours of the colour-bearing records go through
// a channel mapping. Every record's size is checked against the bytes before it is touched; a
// damaged metafile gives no copy.
#include "kernels.h"

#include "framework/gdi/metafile.h"
#include "framework/records.h"
#include "vectorholder.h"

namespace {

// The 16-bit type matches the function field that the classic walk reads at offset 4 of a record.
// Function 0, which ends the walk, is tested apart from these.
enum : uint16_t {
    META_SETPALENTRIES = 0x0037, META_CREATEPALETTE = 0x00F7, META_SETROP2 = 0x0104, META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209, META_CREATEPENINDIRECT = 0x02FA, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_FLOODFILL = 0x0419, META_SETPIXEL = 0x041F, META_EXTFLOODFILL = 0x0548, META_STRETCHDIB = 0x0F43,
};
enum : uint32_t {
    EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50, EMR_EXTFLOODFILL = 53, EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
};
// While this drawing mode is current, both walks leave the colour of a newly created brush as it
// is. Pens are mapped regardless.
constexpr int kR2Nop = 11;

using Map = std::function<uint8_t(uint8_t)>;

// A COLORREF at an offset: its three channels; an explicit palette index (high byte 1) is no colour.
void MapColor(std::vector<uint8_t>& out, size_t off, const Map& map)
{
    // Four bytes must exist at the offset; the colorAt helpers check that against the record
    // before calling.
    uint8_t* c = out.data() + off;
    if (c[3] == 1)
        return;
    for (int i = 0; i < 3; ++i)
        c[i] = map(c[i]);
}

// Maps three bytes of each four-byte palette entry and leaves the fourth, its flags, alone. With
// an inverting map, 10 20 30 4 becomes 245 235 225 4. The caller checks the whole range first.
void MapEntries(std::vector<uint8_t>& out, size_t off, size_t count, const Map& map)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t* e = out.data() + off + 4 * i;
        for (int c = 0; c < 3; ++c)
            e[c] = map(e[c]);
    }
}

// Reads from the untouched input and writes to a copy of the same size, so an offset found in one
// holds in the other and no length field needs adjusting.
std::vector<uint8_t> WalkWmf(std::span<const uint8_t> data, const Map& map, bool dibs)
{
    fw::RecordView v(data);
    const size_t head = fw::PlaceableHeader::Read(data) ? fw::PlaceableHeader::kSize : 0;
    // The header gives its own size in 16-bit words, so 9 stands for the 18 bytes skipped below.
    if (!v.Has(head, 18) || (v.U16(head) != 1 && v.U16(head) != 2) || v.U16(head + 2) != 9)
        return {};
    std::vector<uint8_t> out(data.begin(), data.end());
    int rop2 = 13;
    for (size_t off = head + 18; off < data.size();) {
        if (!v.Has(off, 6))
            return {};
        // Sizes count 16-bit words: a field of 7 means 14 bytes. Widening before doubling keeps a
        // huge field from wrapping to a small size that would pass the check.
        const uint64_t size = uint64_t(v.U32(off)) * 2;
        const uint16_t fn = v.U16(off + 4);
        // The minimum of 6 covers the size and function fields and also guarantees that the walk
        // moves forward.
        if (size < 6 || size > data.size() - off)
            return {};
        if (fn == 0)
            break;
        const fw::RecordView r(data.data() + off, size_t(size));
        // Offsets are relative to the record. A record too short for its colour is left alone,
        // whereas a palette count that overruns its record fails the whole walk.
        auto colorAt = [&](size_t at) {
            if (r.Has(at, 4))
                MapColor(out, off + at, map);
        };
        switch (fn) {
        case META_SETROP2:
            if (r.Has(6, 2))
                rop2 = r.U16(6);
            break;
        case META_SETBKCOLOR: case META_SETTEXTCOLOR: case META_FLOODFILL: case META_SETPIXEL:
            colorAt(6);
            break;
        case META_CREATEPENINDIRECT:
            colorAt(12);
            break;
        case META_CREATEBRUSHINDIRECT:
            if (rop2 != kR2Nop)
                colorAt(8);
            break;
        case META_EXTFLOODFILL:
            colorAt(8);
            break;
        case META_SETPALENTRIES: case META_CREATEPALETTE:
            if (r.Has(8, 2)) {
                const size_t count = r.U16(8);
                if (!r.Has(10, 4 * count))
                    return {};
                MapEntries(out, off + 10, count, map);
            }
            break;
        case META_STRETCHDIB:
            // The bitmap follows 28 bytes of size, function, raster operation, usage and eight
            // coordinates. Its colours are mapped in place, within this record's bytes.
            if (dibs && r.size() > 28)
                MapDibColors(std::span<uint8_t>(out.data() + off + 28, size_t(size) - 28), map, false);
            break;
        default: // blits and pattern blits keep their raster operations
            break;
        }
        off += size_t(size);
    }
    return out;
}

// Works on a copy as the classic walk does, but sizes are in bytes, and the copy grows by two
// records when text is drawn before a text colour is set.
std::vector<uint8_t> WalkEmf(std::span<const uint8_t> data, const Map& map)
{
    fw::RecordView v(data);
    if (!v.Has(0, 88) || v.U32(0) != fw::EMR_HEADER || v.U32(40) != fw::kEmfSignature)
        return {};
    const size_t headSize = v.U32(4);
    if (headSize < 88 || headSize % 4 || headSize > data.size())
        return {};
    std::vector<uint8_t> out(data.begin(), data.end());
    int rop2 = 13;
    bool textColorSet = false, textBeforeColor = false;
    size_t off = headSize;
    while (off < data.size()) {
        if (!v.Has(off, 8))
            return {};
        const uint32_t type = v.U32(off), size = v.U32(off + 4);
        // Subtracting from the bytes left, rather than adding size to off, cannot overflow because
        // off is below the data size here.
        if (size < 8 || size % 4 || size > data.size() - off)
            return {};
        const fw::RecordView r(data.data() + off, size);
        auto colorAt = [&](size_t at) {
            if (r.Has(at, 4))
                MapColor(out, off + at, map);
        };
        switch (type) {
        case fw::EMR_SETROP2:
            if (r.Has(8, 4))
                rop2 = r.I32(8);
            break;
        case fw::EMR_SETTEXTCOLOR:
            textColorSet = true;
            colorAt(8);
            break;
        case fw::EMR_SETBKCOLOR:
            colorAt(8);
            break;
        case fw::EMR_SETPIXELV: case EMR_EXTFLOODFILL:
            colorAt(16);
            break;
        case fw::EMR_CREATEPEN:
            colorAt(24);
            break;
        case fw::EMR_EXTCREATEPEN:
            colorAt(40);
            break;
        case fw::EMR_CREATEBRUSHINDIRECT:
            if (rop2 != kR2Nop)
                colorAt(16);
            break;
        case EMR_CREATEPALETTE:
            if (r.Has(14, 2)) {
                const size_t count = r.U16(14);
                if (!r.Has(16, 4 * count))
                    return {};
                MapEntries(out, off + 16, count, map);
            }
            break;
        case EMR_SETPALETTEENTRIES:
            if (r.Has(16, 4)) {
                const size_t count = r.U32(16);
                // Bounding the count by the record size first keeps 4 * count from overflowing
                // where size_t is 32 bits.
                if (count > size || !r.Has(20, 4 * count))
                    return {};
                MapEntries(out, off + 20, count, map);
            }
            break;
        case fw::EMR_EXTTEXTOUTA: case fw::EMR_EXTTEXTOUTW: case EMR_POLYTEXTOUTA: case EMR_POLYTEXTOUTW:
            // One text record ahead of the first text colour is enough; a colour set later does
            // not clear the flag.
            if (!textColorSet)
                textBeforeColor = true;
            break;
        default:
            break;
        }
        off += size;
        // Tested after the advance; whatever follows the end record stays in the copy unmapped.
        if (type == fw::EMR_EOF)
            break;
    }
    if (textBeforeColor) {
        // Text drawn in the default colours: make those colours explicit, mapped, after the header.
        std::vector<uint8_t> extra(24, 0);
        // The device context defaults are black text on a white background, so an inverting map
        // gives white text on black.
        const uint8_t black[4] = {map(0), map(0), map(0), 0}, white[4] = {map(255), map(255), map(255), 0};
        fw::PutU32(extra.data(), fw::EMR_SETTEXTCOLOR);
        fw::PutU32(extra.data() + 4, 12);
        std::copy(black, black + 4, extra.begin() + 8);
        fw::PutU32(extra.data() + 12, fw::EMR_SETBKCOLOR);
        fw::PutU32(extra.data() + 16, 12);
        std::copy(white, white + 4, extra.begin() + 20);
        // Done after the walk because it shifts every later record by 24 bytes. Colour records
        // further on still override these two.
        out.insert(out.begin() + std::ptrdiff_t(headSize), extra.begin(), extra.end());
        // The header's total byte and record counts must include the two 12-byte records: 1000
        // bytes and 20 records become 1024 and 22.
        fw::PutU32(out.data() + 48, fw::GetU32(out.data() + 48) + 24);
        fw::PutU32(out.data() + 52, fw::GetU32(out.data() + 52) + 2);
    }
    return out;
}

} // namespace

// Picks the walk by format and turns a record error thrown on the way into the same empty result
// as a failed check. The dibs flag affects classic metafiles only.
std::vector<uint8_t> MapMetafileColors(std::span<const uint8_t> metafile, const Map& map, bool dibs)
{
    try {
        if (pic::IsEnhancedMetafile(metafile))
            return WalkEmf(metafile, map);
        return WalkWmf(metafile, map, dibs);
    } catch (const fw::RecordError&) {
        return {};
    }
}

std::vector<uint8_t> InvertMetafile(std::span<const uint8_t> metafile)
{
    return MapMetafileColors(metafile, [](uint8_t v) { return uint8_t(255 - v); }, false);
}
