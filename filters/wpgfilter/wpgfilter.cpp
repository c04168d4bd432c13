// wpgfilter: reads version-1 WPG pictures, as a raster picture when the drawing begins with a
// bitmap and otherwise as vector records played into an enhanced metafile, and writes
// pictures of up to 8 bits per pixel as one bitmap.
#include "wpgfilter.h"

#include "filterkit.h"
#include "dxffilter/emfwriter.h"

#include <vector>

using namespace filterkit;

namespace {

struct Record {
    uint32_t type = 0;
    uint64_t start = 0;  // first data byte
    uint64_t length = 0;
};

// Record header: type, then a byte length; 0xFF brings a word length, and a word with bit 15
// set a second word (the long form). The long form is honoured wherever records are walked.
bool ReadRecordHeader(FdReader& s, Record& r)
{
    int type = s.Byte(), len = s.Byte();
    if (type < 0 || len < 0)
        return false;
    r.type = uint32_t(type);
    r.length = uint32_t(len);
    if (len == 0xFF) {
        uint8_t w[2];
        if (!s.Read(w, 2))
            return false;
        uint32_t first = Le16(w);
        r.length = first;
        if (first & 0x8000) {
            if (!s.Read(w, 2))
                return false;
            r.length = (uint64_t(first & 0x7FFF) << 16) | Le16(w);
        }
    }
    r.start = s.Tell();
    return r.length <= s.Remaining();
}

struct Context {
    explicit Context(int fd) : s(fd) {}
    FdReader s;
    uint32_t width = 0, height = 0; // picture units, from the start record
    uint8_t colors[256][3] = {};
    bool overBudget = false; // a bitmap larger than the room it was given
};

// Decodes bitmap rows (top first) into the DIB. Rows are run-length packed: n (1-127) literal
// bytes; 0x80 | n one byte n times; 0x80, n n bytes of 0xFF; 0, n at a row's start repeats the
// row before it n times.
bool DecodeRows(FdReader& s, uint64_t end, uint32_t width, uint32_t depth, DibBuilder& dib)
{
    const size_t rowBytes = (size_t(width) * depth + 7) / 8;
    std::vector<uint8_t> row(rowBytes), prev(rowBytes);
    const uint32_t height = dib.Height();
    auto next = [&]() { return s.Tell() < end ? s.Byte() : -1; };
    auto store = [&](uint32_t y, const std::vector<uint8_t>& src) {
        uint8_t* out = dib.Row(y);
        if (depth == 2) { // 2-bit pixels widen to nibbles
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t v = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
                out[x / 2] |= uint8_t((x & 1) ? v : v << 4);
            }
        } else {
            std::memcpy(out, src.data(), std::min<size_t>(rowBytes, dib.Stride()));
        }
    };
    uint32_t y = 0;
    while (y < height) {
        size_t i = 0;
        bool repeated = false;
        std::fill(row.begin(), row.end(), 0);
        while (i < rowBytes) {
            int c = next();
            if (c < 0)
                return false;
            if (c == 0) {
                int n = next();
                if (n < 0)
                    return false;
                if (i == 0 && y > 0) {
                    for (int k = 0; k < n && y < height; ++k)
                        store(y++, prev);
                    repeated = true;
                    break;
                }
                continue; // a repeat escape inside a row or before the first row means nothing
            }
            if (c == 0x80) {
                int n = next();
                if (n < 0)
                    return false;
                for (int k = 0; k < n && i < rowBytes; ++k)
                    row[i++] = 0xFF;
            } else if (c & 0x80) {
                int b = next();
                if (b < 0)
                    return false;
                for (int k = 0; k < (c & 0x7F) && i < rowBytes; ++k)
                    row[i++] = uint8_t(b);
            } else {
                for (int k = 0; k < c; ++k) {
                    int b = next();
                    if (b < 0)
                        return false;
                    if (i < rowBytes)
                        row[i++] = uint8_t(b);
                }
            }
        }
        if (repeated)
            continue;
        store(y++, row);
        prev.swap(row);
    }
    return true;
}

// A bitmap record (type 11, or type 20 with its rotation and box first) as a DIB of at most
// `maxBytes` of pixels.
bool DecodeBitmap(Context& c, const Record& r, DibBuilder& dib, uint32_t& bmWidth, uint32_t& bmHeight,
                  uint64_t maxBytes = kMaxImageBytes)
{
    FdReader& s = c.s;
    if (!s.Seek(r.start) || (r.type == 20 && !s.Skip(10)))
        return false;
    uint8_t h[10];
    if (!s.Read(h, 10))
        return false;
    const uint32_t width = Le16(h), height = Le16(h + 2), depth = Le16(h + 4);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        return false;
    const uint32_t bits = depth == 2 ? 4 : depth;
    // A row-repeat escape stands for up to 255 rows in two bytes, so a few hundred bytes can
    // describe hundreds of megabytes of blank picture.
    const uint64_t pixels = DibBuilder::PixelBytes(width, height, bits);
    if (pixels > maxBytes) {
        c.overBudget = true;
        return false;
    }
    if (!FileCanHold(pixels, r.length, kRowRepeatRatio))
        return false;
    if (!dib.Create(width, height, bits, 1u << bits))
        return false;
    dib.SetResolution(11811, 11811);
    for (uint32_t i = 0; i < (1u << bits); ++i)
        dib.SetColor(i, c.colors[i][0], c.colors[i][1], c.colors[i][2]);
    bmWidth = width;
    bmHeight = height;
    return DecodeRows(s, r.start + r.length, width, depth, dib);
}

uint32_t ColorRef(const Context& c, uint32_t index)
{
    const uint8_t* e = c.colors[index & 0xFF];
    return emf::Rgb(e[0], e[1], e[2]);
}

HGLOBALMEM DecodeVector(Context& c, uint64_t firstRecord)
{
    const int32_t w = int32_t(c.width), h = int32_t(c.height);
    emf::Recorder out(w, h, 1440);
    out.SetMapping(0, h, w, -h, w, h); // picture units, y growing upwards
    uint32_t pen = 0, brush = 0, font = 0;
    FdReader& s = c.s;
    uint64_t pos = firstRecord;
    std::vector<uint8_t> d;
    auto i16 = [&](size_t at) { return at + 2 <= d.size() ? int32_t(int16_t(Le16(&d[at]))) : 0; };
    auto points = [&](size_t at) {
        std::vector<emf::Point> pts;
        const size_t n = at + 2 <= d.size() ? Le16(&d[at]) : 0;
        for (size_t k = 0; k < n && at + 2 + 4 * k + 4 <= d.size(); ++k)
            pts.push_back({i16(at + 2 + 4 * k), i16(at + 4 + 4 * k)});
        return pts;
    };
    for (;;) {
        Record r;
        if (!s.Seek(pos) || !ReadRecordHeader(s, r))
            break; // the end of the file ends the drawing
        if (r.type == 16)
            break;
        pos = r.start + r.length;
        if (r.type == 11) {
            // Each bitmap goes into the metafile whole, so it must fit what the metafile has left.
            DibBuilder dib;
            uint32_t bw = 0, bh = 0;
            if (DecodeBitmap(c, r, dib, bw, bh, out.Room()))
                out.StretchDib(0, h, w, -h, dib.Data(), dib.Size(), kDibHeaderSize + 4 * dib.Colors(), int32_t(bw),
                               int32_t(bh));
            if (c.overBudget || out.Full())
                return nullptr; // the picture does not fit: no picture rather than part of one
            continue;
        }
        if (r.type > 13 || r.type == 3 || r.type == 4 || r.type == 10 || r.type == 0)
            continue; // markers, curves, colour maps and the rest are not drawn
        d.resize(size_t(std::min<uint64_t>(r.length, 1u << 20)));
        if (!s.Read(d.data(), d.size()))
            break;
        switch (r.type) {
        case 1: // fill attributes
            if (d.size() >= 2 && d[0] == 1) {
                uint32_t b = out.CreateSolidBrush(ColorRef(c, d[1]));
                out.Select(b);
                if (brush)
                    out.Delete(brush);
                brush = b;
            }
            break;
        case 2: { // line attributes
            if (d.size() < 2)
                break;
            uint32_t p = d[0] == 0 ? out.CreatePen(emf::kPenNull, 0, 0)
                                   : out.CreatePen(emf::kPenSolid, d.size() >= 4 ? i16(2) : 1, ColorRef(c, d[1]));
            out.Select(p);
            if (pen)
                out.Delete(pen);
            pen = p;
            break;
        }
        case 5:
            out.MoveTo({i16(0), i16(2)});
            out.LineTo({i16(4), i16(6)});
            break;
        case 6:
            out.Polyline(points(0));
            break;
        case 7: {
            const int32_t x = i16(0), y = i16(2), rw = i16(4), rh = i16(6);
            out.Rectangle(x, y + rh - 1, x + rw - 1, y);
            break;
        }
        case 8:
            out.Polygon(points(0));
            break;
        case 9: {
            const int32_t cx = i16(0), cy = i16(2), a = i16(4), b = i16(6);
            const int32_t left = cx - a / 2, top = cy + b / 2;
            out.Ellipse(left, top, left + a, top - b);
            break;
        }
        case 12: { // graphics text, in the 8-bit code page
            if (d.size() < 6)
                break;
            const size_t n = std::min<size_t>(Le16(&d[0]), d.size() - 6);
            out.TextOut({i16(2), i16(4)}, emf::AnsiToUtf16(std::string(reinterpret_cast<const char*>(d.data()) + 6, n)));
            break;
        }
        case 13: { // text attributes
            if (d.size() < 22)
                break;
            emf::Font f;
            f.height = i16(2);
            f.escapement = i16(20);
            f.weight = 400;
            f.outPrecision = 2;
            f.clipPrecision = 1;
            f.quality = 1;
            const uint32_t face = Le16(&d[14]);
            f.face = face == 3408 ? u"Courier New" : face == 4432 ? u"Arial" : u"Times New Roman";
            uint32_t fh = out.CreateFont(f);
            out.Select(fh);
            if (font)
                out.Delete(font);
            font = fh;
            const uint32_t ha = d[17], va = d[18];
            out.SetTextAlign((ha == 1 ? emf::kTaCenter : ha == 2 ? emf::kTaRight : emf::kTaLeft) |
                             (va == 3 ? emf::kTaBottom : va == 4 ? emf::kTaTop : emf::kTaBaseline));
            break;
        }
        default:
            break;
        }
    }
    // Put the stock objects back before the drawing's own are deleted.
    out.Select(emf::kStockBlackPen);
    out.Select(emf::kStockWhiteBrush);
    for (uint32_t ih : {pen, brush, font})
        if (ih)
            out.Delete(ih);
    return emf::MakeVectorImage(out.Finish(), w, h, 1440);
}

}  // namespace

HGLOBALMEM DecodeWpg(int fd, uint64_t offset)
{
    Context c(fd);
    FdReader& s = c.s;
    uint8_t h[16];
    if (!s.Seek(offset) || !s.Read(h, 16))
        return nullptr;
    if (h[8] != 1 || h[9] != 22 || h[10] != 1 || Le16(h + 12) != 0)
        return nullptr;
    const uint64_t first = offset + Le32(h + 4);
    Record r;
    if (!s.Seek(first) || !ReadRecordHeader(s, r) || r.type != 15 || r.length < 6)
        return nullptr;
    uint8_t start[6];
    if (!s.Read(start, 6))
        return nullptr;
    c.width = Le16(start + 2);
    c.height = Le16(start + 4);
    uint64_t pos = r.start + r.length;
    for (;;) { // up to the colour map
        if (!s.Seek(pos) || !ReadRecordHeader(s, r))
            return nullptr;
        pos = r.start + r.length;
        if (r.type == 14)
            break;
    }
    uint8_t m[4];
    if (r.length < 4 || !s.Read(m, 4))
        return nullptr;
    const uint32_t firstIndex = Le16(m), count = Le16(m + 2);
    for (uint32_t i = 0; i < count && firstIndex + i < 256 && 4 + 3ull * (i + 1) <= r.length; ++i)
        if (!s.Read(c.colors[firstIndex + i], 3))
            return nullptr;

    // The record after the colour map decides: a bitmap makes a raster picture. Bitmaps of
    // type 2 count too, so that pictures this plug-in writes read back as they were saved.
    Record next;
    const bool whole = s.Seek(pos) && ReadRecordHeader(s, next);
    if (next.type == 11 || next.type == 20) {
        DibBuilder dib;
        if (!whole)
            return nullptr; // a bitmap cut short
        uint32_t bw = 0, bh = 0;
        if (!DecodeBitmap(c, next, dib, bw, bh))
            return nullptr;
        return dib.Release();
    }
    if (c.width == 0 || c.height == 0 || c.width > 32767 || c.height > 32767)
        return nullptr;
    return DecodeVector(c, first);
}

namespace {

// Row packing for writing: runs of 2-127 equal bytes as (0x80 | count, byte); other bytes as
// literal groups of up to 127, a group ending where the next two bytes are equal.
void PackRow(const uint8_t* p, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 127 && p[i + run] == p[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | run));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        size_t j = i;
        while (j < n && j - i < 127 && !(j + 1 < n && p[j] == p[j + 1]))
            ++j;
        out.push_back(uint8_t(j - i));
        out.insert(out.end(), p + i, p + j);
        i = j;
    }
}

}  // namespace

int EncodeWpg(int fd, const uint8_t* data, size_t size)
{
    DibView dib;
    if (!dib.Parse(data, size)) {
        errno = EINVAL;
        return 0;
    }
    const uint32_t bits = dib.header.biBitCount, w = dib.width, h = dib.height;
    if ((bits != 1 && bits != 4 && bits != 8) || w * 4 > 0xFFFF || h * 4 > 0xFFFF) {
        errno = EINVAL;
        return 0;
    }
    std::vector<uint8_t> o;
    auto u8 = [&](uint32_t v) { o.push_back(uint8_t(v)); };
    auto u16 = [&](uint32_t v) { u8(v); u8(v >> 8); };
    const uint8_t sig[4] = {0xFF, 0x57, 0x50, 0x43};
    o.insert(o.end(), sig, sig + 4);
    u16(16);
    u16(0);
    u8(1);
    u8(22);
    u8(1);
    u8(0);
    u16(0);
    u16(0);
    u8(15), u8(6), u8(1), u8(0), u16(w * 4), u16(h * 4);
    u8(25), u8(5), u8(0), u16(2), u16(15);
    const uint32_t n = 1u << bits;
    u8(14), u8(0xFF), u16(3 * n + 4), u16(0), u16(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = i < dib.colorCount ? dib.colors + 4 * i : nullptr;
        u8(e ? e[2] : 0), u8(e ? e[1] : 0), u8(e ? e[0] : 0);
    }
    u8(20), u8(0xFF);
    const size_t lengthAt = o.size();
    u16(0), u16(0);
    for (uint32_t v : {0u, 0u, 0u, w * 4, h * 4, w, h, bits, 300u, 300u})
        u16(v);
    const size_t rowBytes = (size_t(w) * bits + 7) / 8;
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < h; ++y)
        PackRow(dib.Row(y), rowBytes, rows);
    const uint64_t length = 20 + rows.size();
    if (length > 0x7FFFFFFF) {
        errno = EFBIG;
        return 0;
    }
    // The long form: (n >> 16) | 0x8000, then n & 0xFFFF.
    o[lengthAt] = uint8_t(length >> 16);
    o[lengthAt + 1] = uint8_t(((length >> 24) & 0x7F) | 0x80);
    o[lengthAt + 2] = uint8_t(length);
    o[lengthAt + 3] = uint8_t(length >> 8);
    if (!WriteAll(fd, o.data(), o.size()) || !WriteAll(fd, rows.data(), rows.size()))
        return 0;
    const uint8_t end[2] = {16, 0};
    return WriteAll(fd, end, 2) ? 1 : 0;
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeWpg); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*)
{
    return offset < 0 ? nullptr : DecodeWpg(fd, uint64_t(offset));
}
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    return SaveFileWith(path, image, [image](int fd, const DibView&) {
        return EncodeWpg(fd, static_cast<const uint8_t*>(image->data), GlobalMemSize(image));
    });
}
int QuerySaveFormat(HGLOBALMEM image, int, DibInfoHeader* requirements)
{
    if (!image || !requirements || GlobalMemSize(image) < sizeof(DibInfoHeader))
        return 0;
    DibInfoHeader h;
    std::memcpy(&h, image->data, sizeof h);
    if (h.biBitCount <= 8)
        return 0;
    requirements->biBitCount = 8;
    return 1;
}
int Extensions(char* buffer) { return CopyText(buffer, ".wpg"); }
int Description(char* buffer) { return CopyText(buffer, "WPG format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, Extensions, Description, NoMemoryLoad, QuerySaveFormat>();
}
