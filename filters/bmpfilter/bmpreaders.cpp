/*
 * Decodes five related picture formats into device-independent bitmaps. Each public reader seeks
 * to its offset, parses its header, weighs the claimed size against the bytes left in the file,
 * and only then creates the DIB, fills the colour table and decodes the rows. Clipboard files and
 * icons merely locate an embedded DIB and share one decoder for it, while bitmaps have their own
 * because of their header variants. Bad or truncated input gives nullptr, and a finished picture
 * is handed to the caller by Release. Pixels of 16 and 32 bits become 24-bit ones; other depths
 * are kept.
 */
#include "bmpcodec.h"

#include <vector>

using namespace filterkit;

namespace {

// How the pixels of a file row become a DIB row.
struct RowForm {
    unsigned fileBits = 0; // bits per pixel in the file
    bool invert = false; // 1-bit rows stored against a white-then-black table
    // Used only for 16- and 32-bit pixels; a mask of 0 makes its component 0.
    uint32_t masks[3] = {0, 0, 0}; // bit fields of 16- and 32-bit pixels (red, green, blue)
    bool plain555 = false; // 16-bit pixels without bit fields
};

// A component of a bit-field pixel widened to 8 bits by repeating its bits; the plain 5-5-5 form
// is multiplied by 8 instead.
uint8_t MaskedByte(uint32_t v, uint32_t mask, bool plain555)
{
    // This must come first, because the bit-counting builtins below are undefined for 0.
    if (!mask)
        return 0;
    unsigned shift = __builtin_ctz(mask);
    uint32_t c = (v & mask) >> shift;
    // The width of the component in bits: mask 0x07E0 has shift 5 and n = 6.
    unsigned n = 32 - __builtin_clz(mask >> shift);
    if (plain555)
        return uint8_t(c << 3);
    if (n >= 8)
        return uint8_t(c >> (n - 8));
    uint32_t out = 0;
    // Repeats the component until at least 8 bits are filled, then the return keeps the top 8.
    // With n = 5 and c = 10000 binary, two rounds give 1000010000 and the shift by 2 leaves
    // 10000100, or 0x84; c = 31 gives 255.
    for (int have = 0; have < 8; have += int(n))
        out = (out << n) | c;
    return uint8_t(out >> ((8 + n - 1) / n * n - 8));
}

// Turns one file row into one DIB row. Pixels of 16 and 32 bits are unpacked to blue, green, red;
// the other depths have the same layout on both sides, so the row is copied whole, padding
// included.
void ConvertRow(const uint8_t* src, uint8_t* dst, size_t dstBytes, uint32_t width, const RowForm& f)
{
    if (f.fileBits == 16 || f.fileBits == 32) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = f.fileBits == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
            // DIB pixels run blue, green, red while the masks run red, green, blue, hence the
            // reversed index.
            dst[3 * x] = MaskedByte(v, f.masks[2], f.plain555);
            dst[3 * x + 1] = MaskedByte(v, f.masks[1], f.plain555);
            dst[3 * x + 2] = MaskedByte(v, f.masks[0], f.plain555);
        }
        return;
    }
    std::memcpy(dst, src, dstBytes);
    if (f.invert)
        for (size_t i = 0; i < dstBytes; ++i)
            dst[i] = uint8_t(~dst[i]);
}

// Plain rows, bottom row first unless the file says top-down.
bool ReadPlainRows(FdReader& in, DibBuilder& dib, const RowForm& f, bool topDown)
{
    size_t srcRow = size_t(DibRowStride(dib.Width(), f.fileBits));
    std::vector<uint8_t> row(srcRow);
    for (uint32_t i = 0; i < dib.Height(); ++i) {
        if (!in.Read(row.data(), row.size()))
            return false;
        // Row 0 of the builder is the top of the picture, so bottom-up files fill it from Height()
        // - 1 down to 0.
        uint32_t y = topDown ? i : dib.Height() - 1 - i;
        ConvertRow(row.data(), dib.Row(y), dib.Stride(), dib.Width(), f);
    }
    return true;
}

// Run-length data of 8- or 4-bit pictures, rows from the bottom.
bool ReadRle(FdReader& in, DibBuilder& dib, unsigned bits)
{
    uint32_t width = dib.Width(), height = dib.Height();
    uint32_t x = 0, row = 0; // row counts from the bottom
    auto put = [&](unsigned v) {
        // Runs and deltas may point outside the picture. Such pixels are dropped, yet x still
        // advances, so the rest of the line keeps its place until an end of line resets it.
        if (x < width && row < height) {
            uint8_t* r = dib.Row(height - 1 - row);
            if (bits == 8)
                r[x] = uint8_t(v);
            else
                r[x / 2] |= uint8_t(x & 1 ? v & 0x0F : v << 4);
        }
        ++x;
    };
    while (row < height) {
        int count = in.Byte(), value = in.Byte();
        if (count < 0 || value < 0)
            return false;
        if (count > 0) {
            // In 4-bit data the value holds two colours used in turn, starting with the high
            // nibble: 05 12 gives 1 2 1 2 1. The turn follows the position in the run, not whether
            // x is odd.
            for (int i = 0; i < count; ++i)
                put(bits == 8 ? unsigned(value) : (i & 1 ? value & 0x0F : value >> 4));
            continue;
        }
        switch (value) {
        case 0: // end of line
            ++row;
            x = 0;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta
            int dx = in.Byte(), dy = in.Byte();
            if (dx < 0 || dy < 0)
                return false;
            // A delta only moves the position; skipped pixels keep what the row held before.
            x += uint32_t(dx);
            row += uint32_t(dy);
            break;
        }
        default: { // absolute run, padded to 16 bits
            int n = value;
            int bytes = bits == 8 ? n : (n + 1) / 2;
            // The largest run is 255 pixels, which at 8 bits needs 255 bytes and one of padding,
            // exactly 256.
            uint8_t buf[256];
            if (!in.Read(buf, size_t(bytes + (bytes & 1))))
                return false;
            for (int i = 0; i < n; ++i)
                put(bits == 8 ? buf[i] : (i & 1 ? buf[i / 2] & 0x0F : buf[i / 2] >> 4));
            break;
        }
        }
    }
    return true;
}

// One record per row, bottom row first, each led by a u16 length that counts the record.
bool ReadRowRecords(FdReader& in, DibBuilder& dib)
{
    std::vector<uint8_t> rec;
    for (uint32_t i = 0; i < dib.Height(); ++i) {
        uint8_t len[2];
        // The length includes its own two bytes, so a smaller value would make the subtraction
        // below wrap around.
        if (!in.Read(len, 2) || Le16(len) < 2)
            return false;
        rec.resize(Le16(len) - 2u);
        if (!in.Read(rec.data(), rec.size()))
            return false;
        // An empty record leaves its row blank (and gives memcpy no null source).
        if (!rec.empty())
            std::memcpy(dib.Row(dib.Height() - 1 - i), rec.data(), std::min(rec.size(), dib.Stride()));
    }
    return true;
}

bool ValidBits(unsigned bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

uint64_t RowsBytes(uint32_t width, uint32_t height, unsigned bits) { return DibRowStride(width, bits) * height; }

} // namespace

// Reads a bitmap with or without its 14-byte file header, with the old 12-byte info header or one
// of 40 bytes and more. Positions are counted from offset, so a bitmap embedded in another file
// works too.
HGLOBALMEM ReadBitmap(int fd, int64_t offset)
{
    FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset)))
        return nullptr;
    uint64_t base = uint64_t(offset);
    uint8_t fh[14];
    bool fileHeader = in.Read(fh, sizeof fh) && Le16(fh) == 0x4D42;
    // Without the "BM" mark the bytes just read already belong to the info header, so the seek
    // goes back to base.
    uint64_t headerAt = base + (fileHeader ? 14 : 0);
    uint8_t ih[40] = {};
    // Twelve bytes are common to both header kinds; the other 28 are read once the size field has
    // told which it is.
    if (!in.Seek(headerAt) || !in.Read(ih, 12))
        return nullptr;
    uint32_t headerSize = Le32(ih);
    bool core = headerSize == 12;
    // Held in 64 bits so that negating the lowest 32-bit height cannot overflow.
    int64_t width, height;
    unsigned bits;
    uint32_t compression = 0, clrUsed = 0;
    int32_t xppm = 0, yppm = 0;
    RowForm form;
    if (core) {
        width = Le16(ih + 4);
        height = Le16(ih + 6);
        bits = Le16(ih + 10);
    } else {
        if (headerSize < 40 || !in.Read(ih + 12, 28))
            return nullptr;
        width = int32_t(Le32(ih + 4));
        height = int32_t(Le32(ih + 8));
        bits = Le16(ih + 14);
        compression = Le32(ih + 16);
        xppm = int32_t(Le32(ih + 24));
        yppm = int32_t(Le32(ih + 28));
        clrUsed = Le32(ih + 32);
    }
    if (!ValidBits(bits))
        return nullptr;
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        return nullptr;
    if (bits == 16) {
        form.masks[0] = 0x7C00, form.masks[1] = 0x03E0, form.masks[2] = 0x001F;
        form.plain555 = true;
    } else if (bits == 32) {
        form.masks[0] = 0xFF0000, form.masks[1] = 0xFF00, form.masks[2] = 0xFF;
    }
    if (compression == 3 && (bits == 16 || bits == 32)) {
        // Bit fields follow a 40-byte header, or sit inside a longer one.
        uint8_t m[12];
        if (!in.Seek(headerAt + 40) || !in.Read(m, sizeof m))
            return nullptr;
        form.masks[0] = Le32(m), form.masks[1] = Le32(m + 4), form.masks[2] = Le32(m + 8);
        form.plain555 = false;
    }
    form.fileBits = bits;
    unsigned dibBits = bits == 16 || bits == 32 ? 24 : bits;
    uint32_t colors = dibBits <= 8 ? 1u << dibBits : 0;
    // A count larger than the depth allows is ignored: 300 at 8 bits falls back to the full 256.
    // Above 8 bits colors is 0, so no table is read.
    if (clrUsed > colors)
        clrUsed = 0;
    uint32_t stored = clrUsed ? clrUsed : colors;
    unsigned entryBytes = core ? 3 : 4;
    // The masks push the palette back 12 bytes only behind a 40-byte header; a longer header
    // already contains them in its size.
    uint64_t paletteAt = headerAt + headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
    // The file header states where the pixels are; without one they follow the palette, as in a
    // 4-bit picture with 16 colours at 40 + 64 = 104.
    uint64_t pixelsAt = fileHeader ? base + Le32(fh + 10) : paletteAt + uint64_t(stored) * entryBytes;
    bool rle8 = compression == 1 && bits == 8, rle4 = compression == 2 && bits == 4;
    // A start beyond the end of the file counts as no data, which also keeps the unsigned
    // subtraction from wrapping.
    uint64_t available = in.Size() > pixelsAt ? in.Size() - pixelsAt : 0;
    uint64_t needed = RowsBytes(uint32_t(width), uint32_t(height), bits);
    // Two bytes of run-length data give at most 255 pixels.
    if ((rle8 || rle4) ? needed / 256 > available : compression == 99 ? needed / 65536 > available : needed > available)
        return nullptr;

    DibBuilder dib;
    if (!dib.Create(width, height, dibBits, colors))
        return nullptr;
    if (xppm > 0 && yppm > 0)
        dib.SetResolution(std::min(xppm, 47244), std::min(yppm, 47244));
    if (colors) {
        std::vector<uint8_t> pal(size_t(stored) * entryBytes);
        if (!in.Seek(paletteAt) || !in.Read(pal.data(), pal.size()))
            return nullptr;
        for (uint32_t i = 0; i < stored; ++i) {
            const uint8_t* e = pal.data() + size_t(i) * entryBytes;
            // Entries are stored blue, green, red, with a fourth byte only in the newer header
            // kind.
            dib.SetColor(i, e[2], e[1], e[0]);
        }
        // White then black: store black then white with the bits inverted.
        if (bits == 1 && stored == 2 && pal[0] == 255 && pal[1] == 255 && pal[2] == 255 && pal[entryBytes] == 0 &&
            pal[entryBytes + 1] == 0 && pal[entryBytes + 2] == 0) {
            dib.SetColor(0, 0, 0, 0);
            dib.SetColor(1, 255, 255, 255);
            form.invert = true;
        }
    }
    if (!in.Seek(pixelsAt))
        return nullptr;
    bool ok;
    if (rle8)
        ok = ReadRle(in, dib, 8);
    else if (rle4)
        ok = ReadRle(in, dib, 4);
    else if (compression == 99)
        ok = ReadRowRecords(in, dib);
    else
        ok = ReadPlainRows(in, dib, form, topDown);
    // A picture that breaks off midway is given up as a whole, not returned half filled.
    return ok ? dib.Release() : nullptr;
}

namespace {

// The DIB of a clipboard entry or an icon image: a 40-byte header, its palette and its rows.
HGLOBALMEM ReadEmbeddedDib(FdReader& in, uint64_t at, bool icon)
{
    uint8_t ih[40];
    if (!in.Seek(at) || !in.Read(ih, sizeof ih) || Le32(ih) != 40)
        return nullptr;
    int64_t width = int32_t(Le32(ih + 4)), height = int32_t(Le32(ih + 8));
    unsigned bits = Le16(ih + 14);
    uint32_t compression = Le32(ih + 16), clrUsed = Le32(ih + 32);
    int32_t xppm = int32_t(Le32(ih + 24)), yppm = int32_t(Le32(ih + 28));
    // A 32-pixel icon stores 64 here. The colour rows come first, so reading half the height stops
    // just before the mask, which is not read.
    if (icon)
        height /= 2; // the stored height counts the transparency mask too
    if (!ValidBits(bits) || width <= 0 || height <= 0)
        return nullptr;
    RowForm form;
    form.fileBits = bits;
    if (bits == 16) {
        form.masks[0] = 0x7C00, form.masks[1] = 0x03E0, form.masks[2] = 0x001F;
        form.plain555 = true;
    } else if (bits == 32) {
        form.masks[0] = 0xFF0000, form.masks[1] = 0xFF00, form.masks[2] = 0xFF;
    }
    unsigned dibBits = bits == 16 || bits == 32 ? 24 : bits;
    uint32_t colors = dibBits <= 8 ? 1u << dibBits : 0;
    if (clrUsed > colors)
        clrUsed = 0;
    uint32_t stored = clrUsed ? clrUsed : colors;
    uint64_t needed = RowsBytes(uint32_t(width), uint32_t(height), bits);
    bool rle8 = compression == 1 && bits == 8, rle4 = compression == 2 && bits == 4;
    // The file stands right behind the header at this point, so Remaining() counts the palette and
    // the pixels together.
    if ((rle8 || rle4) ? needed / 256 > in.Remaining() : needed > in.Remaining())
        return nullptr;
    DibBuilder dib;
    if (!dib.Create(width, height, dibBits, colors))
        return nullptr;
    // The resolution stays in pixels per metre, as every DIB holds it.
    if (xppm > 0 && yppm > 0)
        dib.SetResolution(xppm, yppm);
    std::vector<uint8_t> pal(size_t(stored) * 4);
    // Header, palette and rows are read in one sequence without seeking, so the order of these
    // steps must stay.
    if (!in.Read(pal.data(), pal.size()))
        return nullptr;
    for (uint32_t i = 0; i < stored; ++i)
        dib.SetColor(i, pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]);
    // The depth test comes first because pal is empty above 8 bits.
    if (bits == 1 && pal[0] && pal[1] && pal[2]) {
        dib.SetColor(0, 0, 0, 0);
        dib.SetColor(1, 255, 255, 255);
        form.invert = true;
    }
    bool ok = true;
    if (icon) {
        if (compression == 0)
            ok = ReadPlainRows(in, dib, form, false);
    } else if (rle8) {
        ok = ReadRle(in, dib, 8);
    } else if (rle4) {
        ok = ReadRle(in, dib, 4);
    } else {
        ok = ReadPlainRows(in, dib, form, false);
    }
    return ok ? dib.Release() : nullptr;
}

} // namespace

HGLOBALMEM ReadClipboard(int fd, int64_t offset)
{
    FdReader in(fd);
    uint8_t h[4];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    uint32_t count = Le16(h + 2);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t e[89];
        if (!in.Read(e, sizeof e))
            return nullptr;
        // The first DIB entry decides the result, even if it then fails to decode. Its data
        // position counts from the start of the clipboard file, not from the entry.
        if (Le16(e) == kClipboardDib)
            return ReadEmbeddedDib(in, uint64_t(offset) + Le32(e + 6), false);
    }
    return nullptr;
}

HGLOBALMEM ReadIcon(int fd, int64_t offset)
{
    FdReader in(fd);
    // Six bytes of directory header and the first 16-byte entry; only that first image is read,
    // from the position stored in the entry's last four bytes.
    uint8_t h[22];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    return ReadEmbeddedDib(in, uint64_t(offset) + Le32(h + 18), true);
}

// Decodes 8-bit rows from top to bottom, each a byte count followed by packets, and gives them a
// grey table in which index i is the grey level i.
HGLOBALMEM ReadCut(int fd, int64_t offset)
{
    FdReader in(fd);
    uint8_t h[6];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    uint32_t width = Le16(h), height = Le16(h + 2);
    // A row costs at least its two-byte count; a packet of two bytes gives at most 127 pixels.
    if (uint64_t(height) * 2 > in.Remaining() || uint64_t(width) * height / 64 > in.Remaining())
        return nullptr;
    DibBuilder dib;
    if (!dib.Create(width, height, 8, 256))
        return nullptr;
    for (uint32_t i = 0; i < 256; ++i)
        dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
    std::vector<uint8_t> rec;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t len[2];
        if (!in.Read(len, 2))
            return nullptr;
        rec.resize(Le16(len));
        if (!in.Read(rec.data(), rec.size()))
            return nullptr;
        uint8_t* out = dib.Row(y);
        size_t x = 0, p = 0;
        while (p < rec.size()) {
            uint8_t packet = rec[p++];
            // The low seven bits count pixels, and the high bit tells a run from literals: 83 09
            // is three 9s, 03 01 02 03 is the three values themselves.
            size_t n = packet & 0x7F;
            if (packet & 0x80) {
                // A run without its value byte ends the row but not the picture, since the next
                // row has its own length.
                if (p >= rec.size())
                    break;
                uint8_t v = rec[p++];
                for (size_t i = 0; i < n; ++i, ++x)
                    if (x < width)
                        out[x] = v;
            } else {
                for (size_t i = 0; i < n && p < rec.size(); ++i, ++x, ++p)
                    if (x < width)
                        out[x] = rec[p];
            }
        }
    }
    return dib.Release();
}

HGLOBALMEM ReadPaint(int fd, int64_t offset)
{
    FdReader in(fd);
    uint8_t h[32];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    uint32_t width = Le16(h + 4), height = Le16(h + 6);
    size_t rowBytes = (size_t(width) + 7) / 8;
    // Skips a table of two bytes per row. Rows are decoded one after another, each until it is
    // full, so their lengths are not needed.
    if (!in.Skip(uint64_t(height) * 2) || uint64_t(rowBytes) * height / 128 > in.Remaining())
        return nullptr;
    DibBuilder dib;
    if (!dib.Create(width, height, 1, 2))
        return nullptr;
    dib.SetColor(0, 0, 0, 0);
    dib.SetColor(1, 255, 255, 255);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = dib.Row(y);
        size_t n = 0;
        while (n < rowBytes) {
            int b = in.Byte();
            if (b < 0)
                return nullptr;
            // A nonzero byte counts literal bytes, eight pixels each; zero introduces a run given
            // as count and value.
            if (b > 0) {
                for (int i = 0; i < b; ++i) {
                    int v = in.Byte();
                    if (v < 0)
                        return nullptr;
                    // Surplus literals are still taken from the file, or the next row would start
                    // in the middle of them.
                    if (n < rowBytes)
                        out[n++] = uint8_t(v);
                }
                continue;
            }
            int count = in.Byte(), value = in.Byte();
            if (count < 0 || value < 0)
                return nullptr;
            // A run of zero ends the row early and leaves the rest of it as created.
            if (count == 0)
                break;
            for (int i = 0; i < count && n < rowBytes; ++i)
                out[n++] = uint8_t(value);
        }
    }
    return dib.Release();
}
