// CZelDC: transparent bitmap drawing through a one-bit mask (SRCPAINT then SRCAND).
#include "blitter.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "framework/gdi/dib.h"
#include "framework/records.h"

namespace {

using fw::COLORREF;

constexpr uint32_t Quad(int r, int g, int b)
{
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
}
int QuadRed(uint32_t q) { return int((q >> 16) & 0xFF); }
int QuadGreen(uint32_t q) { return int((q >> 8) & 0xFF); }
int QuadBlue(uint32_t q) { return int(q & 0xFF); }

std::vector<uint32_t> Make16()
{
    return {Quad(0, 0, 0),       Quad(0, 0, 128),   Quad(0, 128, 0),   Quad(0, 128, 128),
            Quad(128, 0, 0),     Quad(128, 0, 128), Quad(128, 128, 0), Quad(192, 192, 192),
            Quad(128, 128, 128), Quad(0, 0, 255),   Quad(0, 255, 0),   Quad(0, 255, 255),
            Quad(255, 0, 0),     Quad(255, 0, 255), Quad(255, 255, 0), Quad(255, 255, 255)};
}

// Black and the dark colours at 192, a light green-grey, a 6×6×6 colour cube, a grey ramp, white.
std::vector<uint32_t> Make256()
{
    std::vector<uint32_t> p = {Quad(0, 0, 0),     Quad(192, 0, 0),   Quad(0, 192, 0),   Quad(192, 192, 0),
                               Quad(0, 0, 192),   Quad(192, 0, 192), Quad(0, 192, 192), Quad(192, 192, 192),
                               Quad(192, 220, 192)};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back(Quad(r * 51, g * 51, b * 51));
    for (int i = 1; p.size() < 255; ++i)
        p.push_back(Quad(i * 255 / 31, i * 255 / 31, i * 255 / 31));
    p.push_back(Quad(255, 255, 255));
    return p;
}

// Nearest palette colour of a 15-bit colour, searched once and remembered (0xFFFF: not yet).
class InverseTable {
public:
    explicit InverseTable(const std::vector<uint32_t>& palette) : m_palette(palette)
    {
        m_table.fill(0xFFFF);
        for (size_t i = 0; i < palette.size(); ++i)
            m_byRed.push_back(int(i));
        std::stable_sort(m_byRed.begin(), m_byRed.end(),
                         [&](int a, int b) { return QuadRed(palette[size_t(a)]) < QuadRed(palette[size_t(b)]); });
    }

    int Lookup(int r, int g, int b)
    {
        const int key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        std::lock_guard lock(m_mutex);
        if (m_table[size_t(key)] == 0xFFFF)
            m_table[size_t(key)] = uint16_t(Search((r >> 3) * 8, (g >> 3) * 8, (b >> 3) * 8));
        return m_table[size_t(key)];
    }

private:
    // Starts at the first colour whose red is not below the target's and walks both ways while
    // the red difference alone can still beat the best distance.
    int Search(int r, int g, int b) const
    {
        const int n = int(m_byRed.size());
        int start = 0;
        while (start < n && QuadRed(m_palette[size_t(m_byRed[size_t(start)])]) < r)
            ++start;
        int best = -1, bestDist = INT32_MAX;
        auto consider = [&](int k) {
            const uint32_t c = m_palette[size_t(m_byRed[size_t(k)])];
            const int dr = QuadRed(c) - r, dg = QuadGreen(c) - g, db = QuadBlue(c) - b;
            if (dr * dr >= bestDist)
                return false;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = m_byRed[size_t(k)];
            }
            return true;
        };
        for (int k = start; k < n && consider(k); ++k) {
        }
        for (int k = start - 1; k >= 0 && consider(k); --k) {
        }
        return best < 0 ? 0 : best;
    }

    const std::vector<uint32_t>& m_palette;
    std::vector<int> m_byRed;
    std::array<uint16_t, 32768> m_table{};
    std::mutex m_mutex;
};

InverseTable& Inverse16()
{
    static InverseTable t(CZelDC::Palette16());
    return t;
}
InverseTable& Inverse256()
{
    static InverseTable t(CZelDC::Palette256());
    return t;
}

// A bottom-up packed DIB with a 40-byte header, optionally a colour table, rows zeroed.
fw::RecordBuffer NewDib(int w, int h, int bits, const std::vector<uint32_t>& table)
{
    const size_t stride = fw::DibStride(w, bits);
    const size_t bitsOffset = fw::kBitmapInfoHeaderSize + table.size() * 4;
    fw::RecordBuffer b(bitsOffset + stride * size_t(h));
    b.U32(0, fw::kBitmapInfoHeaderSize);
    b.I32(4, w);
    b.I32(8, h);
    b.U16(12, 1);
    b.U16(14, uint16_t(bits));
    b.U32(16, fw::kBiRgb);
    b.U32(20, uint32_t(stride * size_t(h)));
    for (size_t i = 0; i < table.size(); ++i)
        b.U32(fw::kBitmapInfoHeaderSize + 4 * i, table[i]);
    return b;
}

// Floyd–Steinberg reduction of a 24-bit DIB to 4 or 8 bits with a fixed table.
std::vector<uint8_t> Reduce(const std::vector<uint8_t>& dib24, int bits)
{
    auto lay = fw::ParseDib(dib24);
    if (!lay || lay->header.bitCount != 24)
        return {};
    const std::vector<uint32_t>& palette = bits == 4 ? CZelDC::Palette16() : CZelDC::Palette256();
    InverseTable& inverse = bits == 4 ? Inverse16() : Inverse256();
    const int w = lay->width, h = lay->height;
    fw::RecordBuffer out = NewDib(w, h, bits, palette);
    const size_t outStride = fw::DibStride(w, bits);
    const size_t outBits = fw::kBitmapInfoHeaderSize + palette.size() * 4;
    // Errors carried to this row and the next, per channel, with one pixel of margin each side.
    std::vector<std::array<int, 3>> cur(size_t(w) + 2, {0, 0, 0}), next(size_t(w) + 2, {0, 0, 0});
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = dib24.data() + lay->RowOffset(y);
        uint8_t* dst = out.data() + outBits + size_t(h - 1 - y) * outStride;
        for (int x = 0; x < w; ++x) {
            const int blue = src[3 * x], green = src[3 * x + 1], red = src[3 * x + 2];
            std::array<int, 3>& e = cur[size_t(x) + 1];
            const int r = std::clamp(red + (e[0] >> 4), 0, 255);
            const int g = std::clamp(green + (e[1] >> 4), 0, 255);
            const int b = std::clamp(blue + (e[2] >> 4), 0, 255);
            const int idx = inverse.Lookup(r, g, b);
            if (bits == 4)
                dst[x >> 1] |= uint8_t((x & 1) ? idx : idx << 4);
            else
                dst[x] = uint8_t(idx);
            const uint32_t q = palette[size_t(idx)];
            const int err[3] = {r - QuadRed(q), g - QuadGreen(q), b - QuadBlue(q)};
            for (int c = 0; c < 3; ++c) {
                cur[size_t(x) + 2][size_t(c)] += 7 * err[c];
                next[size_t(x)][size_t(c)] += 3 * err[c];
                next[size_t(x) + 1][size_t(c)] += 5 * err[c];
                next[size_t(x) + 2][size_t(c)] += err[c];
            }
        }
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    }
    return std::move(out.bytes());
}

// The 22-byte record before a drawing, or the 6-byte one after it.
std::vector<uint8_t> CommentRecord(bool after, int x, int y, int w, int h)
{
    fw::RecordBuffer b(after ? 6 : 22);
    b.U32(0, 0xFFFFFFFF);
    b.U8(4, after ? 1 : 0);
    b.U8(5, 0);
    if (!after) {
        b.I32(6, x);
        b.I32(10, y);
        b.I32(14, x + w);
        b.I32(18, y + h);
    }
    return std::move(b.bytes());
}

} // namespace

const std::vector<uint32_t>& CZelDC::Palette16()
{
    static const std::vector<uint32_t> p = Make16();
    return p;
}

const std::vector<uint32_t>& CZelDC::Palette256()
{
    static const std::vector<uint32_t> p = Make256();
    return p;
}

CZelDC::CZelDC() = default;
CZelDC::~CZelDC() = default;

int CZelDC::ScreenDepth() const
{
    const fw::DC& screen = fw::ScreenDC();
    return screen.GetDeviceCaps(fw::PLANES) * screen.GetDeviceCaps(fw::BITSPIXEL);
}

bool CZelDC::MakeImage(const QImage& source)
{
    std::vector<uint8_t> dib = fw::ImageToDib(source, 24);
    if (dib.empty())
        return false;
    const int depth = ScreenDepth();
    if (depth > 8) {
        m_source = std::move(dib);
        return true;
    }
    if (depth < 4)
        return false;
    m_source = Reduce(dib, depth >= 8 ? 8 : 4);
    return !m_source.empty();
}

bool CZelDC::MakeMaskFromColour()
{
    std::vector<uint8_t> image = m_source;
    auto lay = fw::ParseDib(image);
    if (!lay)
        return false;
    const int bits = lay->header.bitCount;
    if (bits != 4 && bits != 8 && bits != 24)
        return false;
    const int w = lay->width, h = lay->height;
    fw::RecordBuffer mask = NewDib(w, h, 1, {0x000000, 0xFFFFFF});
    mask.I32(24, lay->header.xPelsPerMeter);
    mask.I32(28, lay->header.yPelsPerMeter);
    const size_t maskStride = fw::DibStride(w, 1);
    const size_t maskBits = fw::kBitmapInfoHeaderSize + 8;
    std::fill(mask.bytes().begin() + ptrdiff_t(maskBits), mask.bytes().end(), uint8_t(0xFF));

    const int red = fw::GetRValue(m_color), green = fw::GetGValue(m_color), blue = fw::GetBValue(m_color);
    std::vector<bool> transparentIndex;
    int white = 0;
    if (bits <= 8) {
        const uint8_t* table = image.data() + lay->paletteOffset;
        bool whiteFound = false;
        for (size_t i = 0; i < lay->paletteCount; ++i) {
            const uint8_t* e = table + i * lay->paletteEntrySize;
            transparentIndex.push_back(e[2] == red && e[1] == green && e[0] == blue);
            if (!whiteFound && e[0] == 255 && e[1] == 255 && e[2] == 255) {
                white = int(i);
                whiteFound = true;
            }
        }
        transparentIndex.resize(size_t(1) << bits, false);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.data() + lay->RowOffset(y);
        uint8_t* mrow = mask.data() + maskBits + size_t(h - 1 - y) * maskStride;
        for (int x = 0; x < w; ++x) {
            bool transparent = false;
            if (bits == 24) {
                uint8_t* p = row + 3 * size_t(x);
                transparent = p[2] == red && p[1] == green && p[0] == blue;
                if (transparent)
                    p[0] = p[1] = p[2] = 255;
            } else if (bits == 8) {
                transparent = transparentIndex[row[x]];
                if (transparent)
                    row[x] = uint8_t(white);
            } else {
                uint8_t& byte = row[x >> 1];
                const int idx = (x & 1) ? (byte & 0x0F) : (byte >> 4);
                transparent = transparentIndex[size_t(idx)];
                if (transparent)
                    byte = (x & 1) ? uint8_t((byte & 0xF0) | white) : uint8_t((byte & 0x0F) | (white << 4));
            }
            if (transparent)
                mrow[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        }
    }
    m_image = std::move(image);
    m_mask = std::move(mask.bytes());
    return true;
}

bool CZelDC::MakeMaskFromBitmap(const QImage& maskImage)
{
    auto lay = fw::ParseDib(m_source);
    if (!lay || maskImage.isNull() || maskImage.size() != QSize(lay->width, lay->height))
        return false;
    const QImage m = maskImage.convertToFormat(QImage::Format_RGB32);
    const int w = lay->width, h = lay->height;
    fw::RecordBuffer mask = NewDib(w, h, 1, {0x000000, 0xFFFFFF});
    const size_t maskStride = fw::DibStride(w, 1);
    const size_t maskBits = fw::kBitmapInfoHeaderSize + 8;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        uint8_t* mrow = mask.data() + maskBits + size_t(h - 1 - y) * maskStride;
        for (int x = 0; x < w; ++x)
            if ((line[x] & 0xFFFFFF) != 0)
                mrow[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    m_image = m_source;
    m_mask = std::move(mask.bytes());
    return true;
}

int CZelDC::SetBitmap(const QImage* image, const QImage* mask)
{
    if (!image || image->isNull())
        return 0;
    m_source.clear();
    m_image.clear();
    m_mask.clear();
    bool ok = MakeImage(*image) && (mask ? MakeMaskFromBitmap(*mask) : MakeMaskFromColour());
    if (!ok) {
        m_source.clear();
        m_image.clear();
        m_mask.clear();
        return 0;
    }
    return 1;
}

void CZelDC::SetColor(COLORREF color)
{
    if (color == m_color)
        return;
    m_color = color;
    // Rebuilt from the image as it was read, so pixels of the old colour come back.
    if (!m_image.empty() && !m_mask.empty() && !MakeMaskFromColour()) {
        m_image.clear();
        m_mask.clear();
    }
}

int CZelDC::Draw(fw::DC* target, int x, int y, int width, int height, int sx, int sy)
{
    return DrawStretch(target, x, y, width, height, sx, sy, width, height);
}

int CZelDC::DrawStretch(fw::DC* target, int x, int y, int width, int height, int sx, int sy, int sw, int sh)
{
    if (!target || m_image.empty() || m_mask.empty())
        return 0;
    const QImage image = fw::DibToImage(m_image);
    const QImage mask = fw::DibToImage(m_mask);
    if (image.isNull() || mask.isNull())
        return 0;
    const int oldMode = target->SetBkMode(fw::TRANSPARENT);
    const int oldStretch = target->SetStretchBltMode(fw::HALFTONE);
    target->Escape(fw::MFCOMMENT, CommentRecord(false, x, y, width, height));
    target->StretchDIBits(x, y, width, height, sx, sy, sw, sh, mask, fw::SRCPAINT);
    const int result = target->StretchDIBits(x, y, width, height, sx, sy, sw, sh, image, fw::SRCAND);
    target->Escape(fw::MFCOMMENT, CommentRecord(true, 0, 0, 0, 0));
    target->SetStretchBltMode(oldStretch);
    target->SetBkMode(oldMode);
    return result;
}
