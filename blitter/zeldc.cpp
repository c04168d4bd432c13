// CZelDC: transparent bitmap drawing through a one-bit mask (SRCPAINT then SRCAND).
#include "blitter.h"

#include <algorithm>
#include <array>
#include <memory>

#include "blitroutines.h"
#include "framework/gdi/dib.h"
#include "framework/records.h"

namespace {

using fw::COLORREF;

// A bottom-up packed DIB with a 40-byte header, optionally a colour table, rows zeroed.
fw::RecordBuffer NewDib(int w, int h, int bits, const std::vector<uint32_t>& table)
{
    const size_t stride = fw::DibStride(w, bits);
    // Pixels start right after the colour table. With the two entries of a mask that is 40 + 8 =
    // 48, the same offset the mask makers compute for themselves.
    const size_t bitsOffset = fw::kBitmapInfoHeaderSize + table.size() * 4;
    fw::RecordBuffer b(bitsOffset + stride * size_t(h));
    b.U32(0, fw::kBitmapInfoHeaderSize);
    b.I32(4, w);
    // A positive height marks the rows as bottom-up.
    b.I32(8, h);
    b.U16(12, 1);
    b.U16(14, uint16_t(bits));
    b.U32(16, fw::kBiRgb);
    b.U32(20, uint32_t(stride * size_t(h)));
    // The header's count of used colours is not written here. Zero there means a full table, so
    // callers pass exactly 2, 16 or 256 entries for 1, 4 or 8 bits.
    for (size_t i = 0; i < table.size(); ++i)
        b.U32(fw::kBitmapInfoHeaderSize + 4 * i, table[i]);
    return b;
}

// Floyd–Steinberg reduction of a 24-bit DIB to 4 or 8 bits with the standard table.
std::vector<uint8_t> Reduce(const std::vector<uint8_t>& dib24, int bits)
{
    auto lay = fw::ParseDib(dib24);
    if (!lay || lay->header.bitCount != 24)
        return {};
    // The palette written to the new DIB and the cache made from its size come from the same
    // standard table, so the cached indexes fit the colours in the file. An empty result means
    // failure.
    const std::vector<uint32_t>& palette = bits == 4 ? CZelDC::Palette16() : CZelDC::Palette256();
    fw::RecordBuffer out = NewDib(lay->width, lay->height, bits, palette);
    std::unique_ptr<ColorCache> cache = MakeStandardColorCache(int(palette.size()));
    if (!cache || !MapDIBWithDiffusion(dib24, out.bytes(), *cache))
        return {};
    return std::move(out.bytes());
}

// The 22-byte record before a drawing, or the 6-byte one after it.
std::vector<uint8_t> CommentRecord(bool after, int x, int y, int w, int h)
{
    // Both forms start with four 0xFF bytes, then 0 before a drawing or 1 after it, then a zero
    // byte. The first form adds left, top, right and bottom: x = 10 and w = 8 give 10 and 18. The
    // second ignores the coordinates.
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
    static const std::vector<uint32_t> p(StandardTable16().begin(), StandardTable16().end());
    return p;
}

const std::vector<uint32_t>& CZelDC::Palette256()
{
    static const std::vector<uint32_t> p(StandardTable256().begin(), StandardTable256().end());
    return p;
}

CZelDC::CZelDC() = default;
CZelDC::~CZelDC() = default;

// Colour planes times bits per plane. Subclasses can override it to choose the depth that
// MakeImage() reduces to.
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
    // Above 8 bits the 24-bit picture is kept. A depth of exactly 8 gives 256 colours, 4 to 7 give
    // 16, and less than 4 fails.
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

// Builds the mask and the drawable image from m_source. Matching is exact, so on a reduced picture
// only a colour of the standard table can be transparent. Members are replaced at the end, once
// nothing can fail any more.
bool CZelDC::MakeMaskFromColour()
{
    // Work on a copy: m_source must keep its original pixels so that SetColor() can start again
    // with another colour.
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
    // Every pixel starts as opaque, and the loop clears the bits of transparent ones.
    std::fill(mask.bytes().begin() + ptrdiff_t(maskBits), mask.bytes().end(), uint8_t(0xFF));

    const int red = fw::GetRValue(m_color), green = fw::GetGValue(m_color), blue = fw::GetBValue(m_color);
    // Flags are kept per index because a table can repeat a colour. In the 256-colour table
    // magenta is both 243 and 253, and both must count as transparent.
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
        // Sized for every value a pixel can hold, so an index beyond the colour table is still a
        // valid lookup and counts as opaque.
        transparentIndex.resize(size_t(1) << bits, false);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.data() + lay->RowOffset(y);
        // The mask is stored bottom-up while y counts from the top: with h = 3, y = 0 goes to
        // stored row 2.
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
                // Two pixels share this byte, so only the half belonging to x may change.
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

// Black mask pixels are transparent and all others opaque. The image itself is not altered, so it
// should be white under the black parts, or its colours are ANDed into the background there.
bool CZelDC::MakeMaskFromBitmap(const QImage& maskImage)
{
    auto lay = fw::ParseDib(m_source);
    if (!lay || maskImage.isNull() || maskImage.size() != QSize(lay->width, lay->height))
        return false;
    // In this format each pixel is one 32-bit QRgb, and the test below drops its top byte before
    // comparing with black.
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

// The image comes first because both mask makers read m_source. A null image returns 0 and leaves
// the earlier bitmap in place; any later failure empties everything, after which drawing returns
// 0.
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

// Before a bitmap is set, the colour is just stored for the next SetBitmap(). Afterwards the
// colour mask is built anew, also in place of one that came from a mask bitmap.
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
    // Both conversions are done before the target is touched, so an early return leaves its modes
    // as they were.
    const QImage image = fw::DibToImage(m_image);
    const QImage mask = fw::DibToImage(m_mask);
    if (image.isNull() || mask.isNull())
        return 0;
    const int oldMode = target->SetBkMode(fw::TRANSPARENT);
    const int oldStretch = target->SetStretchBltMode(fw::HALFTONE);
    target->Escape(fw::MFCOMMENT, CommentRecord(false, x, y, width, height));
    // The order matters. ORing the mask turns opaque pixels white and leaves the rest; ANDing the
    // image then puts its colours on the white and keeps the background under its own white. A
    // background level of 160 becomes 255, then 200 for an image level of 200; where transparent
    // it stays 160 through both steps.
    target->StretchDIBits(x, y, width, height, sx, sy, sw, sh, mask, fw::SRCPAINT);
    const int result = target->StretchDIBits(x, y, width, height, sx, sy, sw, sh, image, fw::SRCAND);
    target->Escape(fw::MFCOMMENT, CommentRecord(true, 0, 0, 0, 0));
    target->SetStretchBltMode(oldStretch);
    target->SetBkMode(oldMode);
    return result;
}
