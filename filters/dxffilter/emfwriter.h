// A small enhanced-metafile recorder for the vector plug-ins: it writes the few MS-EMF records
// they draw with (pens, brushes, fonts, lines, polylines, polygons, ellipses, arcs, pixels,
// text, stretched DIBs) byte-exact into one memory block, and wraps the result in the engine's
// vector holder. The block has a byte budget: a drawing that would outgrow it is not recorded
// further and the recorder answers no metafile. Header-only so each plug-in stays
// self-contained; one recorder per drawing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include "filterkit.h"
#include "framework/globalmem.h"
#include "imagefilter.h"

namespace emf {

constexpr uint32_t kStockWhiteBrush = 0x80000000u;
constexpr uint32_t kStockBlackBrush = 0x80000004u;
constexpr uint32_t kStockNullBrush = 0x80000005u;
constexpr uint32_t kStockBlackPen = 0x80000007u;
constexpr uint32_t kStockNullPen = 0x80000008u;

constexpr uint32_t kPenSolid = 0, kPenDot = 2, kPenNull = 5;
constexpr uint32_t kMapAnisotropic = 8;
constexpr uint32_t kTransparent = 1;
constexpr uint32_t kTaLeft = 0, kTaRight = 2, kTaCenter = 6, kTaTop = 0, kTaBottom = 8, kTaBaseline = 24;

inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

struct Point {
    int32_t x = 0, y = 0;
};

struct Font {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::u16string face;
};

class Recorder {
public:
    // The picture spans (0, 0)-(width, height) picture units; unitsPerInch gives its physical size.
    Recorder(int32_t width, int32_t height, uint32_t unitsPerInch, uint64_t budget = filterkit::kMaxMetafileBytes)
        : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_upi(std::max<uint32_t>(unitsPerInch, 1)),
          m_refDpi(m_upi <= 2400 ? m_upi : 1200), m_budget(std::min<uint64_t>(budget, UINT32_MAX))
    {
        filterkit::FaultPoint();
        Grow(108); // the header, filled in by Finish()
        m_records = 1;
    }
    ~Recorder() { GlobalMemFree(m_block); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Once a record did not fit the budget (or memory ran short) nothing more is recorded.
    bool Full() const { return m_full; }
    // Bytes that records may still take.
    uint64_t Room() const { return m_full ? 0 : m_budget - m_size; }

    // Logical to device mapping as the anisotropic mode gives it.
    void SetMapping(int32_t orgX, int32_t orgY, int32_t extX, int32_t extY, int32_t vpExtX, int32_t vpExtY)
    {
        m_orgX = orgX;
        m_orgY = orgY;
        m_extX = extX ? extX : 1;
        m_extY = extY ? extY : 1;
        // The viewport is in pixels of the reference device.
        m_vpX = ToDevice(vpExtX);
        m_vpY = ToDevice(vpExtY);
        U32Record(17, {kMapAnisotropic});
        U32Record(10, {uint32_t(orgX), uint32_t(orgY)});
        U32Record(9, {uint32_t(extX), uint32_t(extY)});
        U32Record(11, {uint32_t(m_vpX), uint32_t(m_vpY)});
    }
    void SetBkMode(uint32_t mode) { U32Record(18, {mode}); }
    void SetTextAlign(uint32_t align) { U32Record(22, {align}); }
    void SetTextColor(uint32_t colorRef) { U32Record(24, {colorRef}); }

    uint32_t CreatePen(uint32_t style, int32_t width, uint32_t colorRef)
    {
        uint32_t ih = NewHandle();
        U32Record(38, {ih, style, uint32_t(width), 0, colorRef});
        return ih;
    }
    uint32_t CreateSolidBrush(uint32_t colorRef)
    {
        uint32_t ih = NewHandle();
        U32Record(39, {ih, 0, colorRef, 0});
        return ih;
    }
    uint32_t CreateFont(const Font& f)
    {
        uint32_t ih = NewHandle();
        uint8_t* r = Begin(82, 8 + 4 + 92);
        if (!r)
            return ih;
        Put32(&r[8], ih);
        uint8_t* lf = &r[12];
        Put32(lf, uint32_t(f.height));
        Put32(lf + 4, uint32_t(f.width));
        Put32(lf + 8, uint32_t(f.escapement));
        Put32(lf + 12, uint32_t(f.orientation));
        Put32(lf + 16, uint32_t(f.weight));
        lf[20] = f.italic;
        lf[21] = f.underline;
        lf[22] = f.strikeOut;
        lf[23] = f.charSet;
        lf[24] = f.outPrecision;
        lf[25] = f.clipPrecision;
        lf[26] = f.quality;
        lf[27] = f.pitchAndFamily;
        for (size_t i = 0; i < f.face.size() && i < 31; ++i) {
            lf[28 + 2 * i] = uint8_t(f.face[i]);
            lf[29 + 2 * i] = uint8_t(f.face[i] >> 8);
        }
        return ih;
    }
    void Select(uint32_t ih) { U32Record(37, {ih}); }
    void Delete(uint32_t ih)
    {
        U32Record(40, {ih});
        if (ih < 0x80000000u)
            m_free.push_back(ih);
    }

    void MoveTo(Point p) { U32Record(27, {uint32_t(p.x), uint32_t(p.y)}); }
    void LineTo(Point p) { U32Record(54, {uint32_t(p.x), uint32_t(p.y)}); }
    void SetPixel(Point p, uint32_t colorRef) { U32Record(15, {uint32_t(p.x), uint32_t(p.y), colorRef}); }
    void Polyline(const std::vector<Point>& pts) { Poly(4, pts); }
    void Polygon(const std::vector<Point>& pts) { Poly(3, pts); }
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { BoxRecord(42, l, t, r, b, nullptr); }
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { BoxRecord(43, l, t, r, b, nullptr); }
    void Arc(int32_t l, int32_t t, int32_t r, int32_t b, Point start, Point end)
    {
        const Point ends[2] = {start, end};
        BoxRecord(45, l, t, r, b, ends);
    }
    void TextOut(Point at, const std::u16string& text)
    {
        const size_t chars = text.size();
        const size_t strBytes = (chars * 2 + 3) & ~size_t(3);
        uint8_t* r = Begin(84, 76 + strBytes);
        if (!r)
            return;
        Bounds(&r[8], {at});
        Put32(&r[24], 1); // compatible graphics mode
        float one = 1.0f;
        std::memcpy(&r[28], &one, 4);
        std::memcpy(&r[32], &one, 4);
        Put32(&r[36], uint32_t(at.x));
        Put32(&r[40], uint32_t(at.y));
        Put32(&r[44], uint32_t(chars));
        Put32(&r[48], 76);
        Put32(&r[52], 0); // options
        // rectangle (56..71) empty, no spacing array (72)
        for (size_t i = 0; i < chars; ++i) {
            r[76 + 2 * i] = uint8_t(text[i]);
            r[77 + 2 * i] = uint8_t(text[i] >> 8);
        }
    }
    // A packed DIB of `size` bytes (header, colour table, then the bits at `bitsOffset`)
    // stretched over the destination rectangle.
    void StretchDib(int32_t x, int32_t y, int32_t cx, int32_t cy, const uint8_t* dib, size_t size, size_t bitsOffset,
                    int32_t srcWidth, int32_t srcHeight)
    {
        if (bitsOffset > size)
            return;
        const size_t bmi = bitsOffset, bits = size - bitsOffset;
        const size_t bmiPad = (bmi + 3) & ~size_t(3);
        uint8_t* r = Begin(81, 80 + uint64_t(bmiPad) + ((uint64_t(bits) + 3) & ~uint64_t(3)));
        if (!r)
            return;
        Bounds(&r[8], {{x, y}, {x + cx, y + cy}});
        Put32(&r[24], uint32_t(x));
        Put32(&r[28], uint32_t(y));
        Put32(&r[32], 0);
        Put32(&r[36], 0);
        Put32(&r[40], uint32_t(srcWidth));
        Put32(&r[44], uint32_t(srcHeight));
        Put32(&r[48], 80);
        Put32(&r[52], uint32_t(bmi));
        Put32(&r[56], uint32_t(80 + bmiPad));
        Put32(&r[60], uint32_t(bits));
        Put32(&r[64], 0);          // colours are RGB entries
        Put32(&r[68], 0x00CC0020); // source copy
        Put32(&r[72], uint32_t(cx));
        Put32(&r[76], uint32_t(cy));
        std::memcpy(&r[80], dib, bmi);
        std::memcpy(&r[80 + bmiPad], dib + bmi, bits);
    }

    // Closes the metafile: the EOF record and the header. The block holds the finished EMF and
    // belongs to the caller; null when the drawing outgrew the budget or memory ran short.
    HGLOBALMEM Finish()
    {
        U32Record(14, {0, 16, 20});
        if (m_full)
            return nullptr;
        uint8_t* h = m_block->data;
        Put32(h, 1);
        Put32(h + 4, 108);
        Put32(h + 8, 0);
        Put32(h + 12, 0);
        Put32(h + 16, uint32_t(std::max(ToDevice(m_width), 1) - 1));
        Put32(h + 20, uint32_t(std::max(ToDevice(m_height), 1) - 1));
        // Frame in 0.01 mm.
        Put32(h + 24, 0);
        Put32(h + 28, 0);
        Put32(h + 32, uint32_t(int64_t(m_width) * 2540 / m_upi));
        Put32(h + 36, uint32_t(int64_t(m_height) * 2540 / m_upi));
        Put32(h + 40, 0x464D4520); // " EMF"
        Put32(h + 44, 0x10000);
        Put32(h + 48, uint32_t(m_size));
        Put32(h + 52, m_records);
        h[56] = uint8_t(m_handles + 1);
        h[57] = uint8_t((m_handles + 1) >> 8);
        // reserved, description count and offset, palette entries stay 0
        // Reference device: a 254 mm square page at the reference resolution, so players
        // derive its dots per inch exactly.
        Put32(h + 72, 10 * m_refDpi);
        Put32(h + 76, 10 * m_refDpi);
        Put32(h + 80, 254);
        Put32(h + 84, 254);
        // no pixel format, no OpenGL
        Put32(h + 100, 254000);
        Put32(h + 104, 254000);
        if (m_block->size > m_size)
            GlobalMemReAlloc(m_block, size_t(m_size), 0); // a failed shrink keeps the larger block
        m_block->size = size_t(m_size);
        HGLOBALMEM out = m_block;
        m_block = nullptr;
        m_full = true;
        return out;
    }

private:
    static void Put32(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
    uint32_t NewHandle()
    {
        if (!m_free.empty()) {
            uint32_t ih = m_free.back();
            m_free.pop_back();
            return ih;
        }
        return ++m_handles;
    }
    // Makes room for `bytes` more at the end of the block; the room is zero-filled. Growth
    // goes through realloc, which moves large blocks without copying them.
    bool Grow(uint64_t bytes)
    {
        if (m_full || bytes > m_budget - m_size) {
            m_full = true;
            return false;
        }
        const uint64_t need = m_size + bytes;
        const uint64_t have = m_block ? m_block->size : 0;
        if (need > have) {
            const uint64_t want = std::min(m_budget, std::max(need, std::max<uint64_t>(have * 2, 4096)));
            HGLOBALMEM grown = GlobalMemReAlloc(m_block, size_t(want), kGmemZeroInit);
            if (!grown) {
                m_full = true;
                return false;
            }
            m_block = grown;
        }
        m_size = need;
        return true;
    }
    // A new record of `size` bytes with its type and size filled in; where its payload goes,
    // or null when it does not fit.
    uint8_t* Begin(uint32_t type, uint64_t size)
    {
        if (!Grow(size))
            return nullptr;
        uint8_t* r = m_block->data + (m_size - size);
        Put32(r, type);
        Put32(r + 4, uint32_t(size));
        ++m_records;
        return r;
    }
    void U32Record(uint32_t type, std::initializer_list<uint32_t> values)
    {
        uint8_t* r = Begin(type, 8 + 4 * values.size());
        if (!r)
            return;
        size_t i = 8;
        for (uint32_t v : values) {
            Put32(&r[i], v);
            i += 4;
        }
    }
    // Picture units to pixels of the reference device.
    int32_t ToDevice(int32_t v) const { return int32_t(std::llround(double(v) * m_refDpi / m_upi)); }
    Point Device(Point p) const
    {
        return {int32_t(int64_t(p.x - m_orgX) * m_vpX / m_extX), int32_t(int64_t(p.y - m_orgY) * m_vpY / m_extY)};
    }
    // Inclusive bounds in device units.
    void Bounds(uint8_t* at, std::initializer_list<Point> pts) { BoundsOf(at, pts.begin(), pts.size()); }
    void BoundsOf(uint8_t* at, const Point* pts, size_t n)
    {
        int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
        for (size_t i = 0; i < n; ++i) {
            Point d = Device(pts[i]);
            l = std::min(l, d.x);
            t = std::min(t, d.y);
            r = std::max(r, d.x);
            b = std::max(b, d.y);
        }
        if (!n)
            l = t = r = b = 0;
        Put32(at, uint32_t(l));
        Put32(at + 4, uint32_t(t));
        Put32(at + 8, uint32_t(r));
        Put32(at + 12, uint32_t(b));
    }
    void Poly(uint32_t type, const std::vector<Point>& pts)
    {
        uint8_t* r = Begin(type, 28 + 8 * uint64_t(pts.size()));
        if (!r)
            return;
        BoundsOf(&r[8], pts.data(), pts.size());
        Put32(&r[24], uint32_t(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i) {
            Put32(&r[28 + 8 * i], uint32_t(pts[i].x));
            Put32(&r[32 + 8 * i], uint32_t(pts[i].y));
        }
    }
    void BoxRecord(uint32_t type, int32_t l, int32_t t, int32_t rt, int32_t b, const Point* ends)
    {
        uint8_t* r = Begin(type, 24 + (ends ? 16 : 0));
        if (!r)
            return;
        Put32(&r[8], uint32_t(l));
        Put32(&r[12], uint32_t(t));
        Put32(&r[16], uint32_t(rt));
        Put32(&r[20], uint32_t(b));
        if (ends) {
            Put32(&r[24], uint32_t(ends[0].x));
            Put32(&r[28], uint32_t(ends[0].y));
            Put32(&r[32], uint32_t(ends[1].x));
            Put32(&r[36], uint32_t(ends[1].y));
        }
    }

    int32_t m_width, m_height;
    uint32_t m_upi;
    uint32_t m_refDpi; // players accept reference devices of ordinary resolutions only
    int32_t m_orgX = 0, m_orgY = 0, m_extX = 1, m_extY = 1, m_vpX = 1, m_vpY = 1;
    uint64_t m_budget;
    HGLOBALMEM m_block = nullptr;
    uint64_t m_size = 0;
    bool m_full = false;
    uint32_t m_records = 0;
    uint32_t m_handles = 0;
    std::vector<uint32_t> m_free;
};

// Text of the 8-bit system code page (949, a superset of ASCII) as UTF-16; bytes that do not
// convert are taken as Latin-1 so nothing is lost silently.
inline std::u16string AnsiToUtf16(const std::string& in)
{
    std::u16string out;
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    if (cd != iconv_t(-1)) {
        std::string buf(in.size() * 4 + 4, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
        iconv_close(cd);
        if (ok) {
            const size_t n = (buf.size() - dstLeft) / 2;
            for (size_t i = 0; i < n; ++i)
                out += char16_t(uint8_t(buf[2 * i]) | (uint8_t(buf[2 * i + 1]) << 8));
            return out;
        }
        out.clear();
    }
    for (unsigned char c : in)
        out += char16_t(c);
    return out;
}

// The engine's vector holder around a finished metafile: the placeable key, the picture's box
// and units per inch, and the metafile's block, which the holder takes over. Null (the metafile
// freed) when there is no metafile or memory is short.
inline HGLOBALMEM MakeVectorImage(HGLOBALMEM meta, int32_t width, int32_t height, uint32_t unitsPerInch)
{
    if (!meta)
        return nullptr;
    HGLOBALMEM holder = GlobalMemAlloc(kGmemZeroInit, sizeof(tagVECTORIMAGE));
    if (!holder) {
        GlobalMemFree(meta);
        return nullptr;
    }
    tagVECTORIMAGE v;
    v.key = kVectorImageKey;
    v.left = 0;
    v.top = 0;
    v.right = int16_t(std::clamp(width, 0, 32767));
    v.bottom = int16_t(std::clamp(height, 0, 32767));
    v.inch = uint16_t(std::clamp<uint32_t>(unitsPerInch, 1, 65535));
    const auto* words = reinterpret_cast<const uint8_t*>(&v);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= uint16_t(words[2 * i] | (words[2 * i + 1] << 8));
    v.checksum = sum;
    v.metafile = meta;
    std::memcpy(holder->data, &v, sizeof v);
    return holder;
}

}  // namespace emf
