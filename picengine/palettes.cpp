// The display palette of palette screens, swatches and palette-relative colours, and the
// conversions between DIBs and device bitmaps (QImages) that follow the display's depth.
#include <algorithm>

#include "blitroutines.h"
#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"
#include "kernels.h"

namespace {

// Entries of a standard table (blue, green, red order) as palette entries (red, green, blue).
std::vector<uint32_t> PaletteEntries(std::span<const uint32_t> table)
{
    std::vector<uint32_t> out;
    out.reserve(table.size());
    for (uint32_t q : table)
        out.push_back(uint32_t(QuadRed(q)) | uint32_t(QuadGreen(q)) << 8 | uint32_t(QuadBlue(q)) << 16);
    return out;
}

// Planes times bits, so 4 planes of 1 bit count as 4 and a single 8-bit plane as 8.
int DeviceDepth(const fw::DC* dc)
{
    return dc->GetDeviceCaps(fw::PLANES) * dc->GetDeviceCaps(fw::BITSPIXEL);
}

void SetResolution(HGLOBALMEM dib, int dpi)
{
    if (!dib || dib->size < 40)
        return;
    // Dots per inch to pixels per metre, an inch being 0.0254 m: 96 × 10000 / 254 rounds to 3780.
    const int32_t ppm = fw::MulDiv(dpi, 10000, 254);
    fw::PutU32(dib->data + 24, uint32_t(ppm));
    fw::PutU32(dib->data + 28, uint32_t(ppm));
}

// The colour count of a display of depth bits, and whether it uses a palette at all.
int PaletteColours(int depth)
{
    // 8 gives 256 and 4 gives 16. A depth above 8, zero or below gives 0, which the callers read
    // as having no palette.
    return depth <= 8 && depth > 0 ? 1 << depth : 0;
}

} // namespace

// The object is built at the first call and lives as long as the program, so callers share the
// pointer and must not delete it. Its entries keep red in the low byte.
const ZelPalette* StockPalette()
{
    static const ZelPalette stock = [] {
        ZelPalette p;
        p.stock = true;
        const int rgb[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
                                {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
                                {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : rgb)
            p.entries.push_back(uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16);
        return p;
    }();
    return &stock;
}

// The first call settles the palette: later ones get the cached one whatever depth they ask for.
// Depth 0 stands for the display's own. Only 16 and 256 colours get a standard table; other
// depths, 1 and 24 among them, share the stock palette.
const ZelPalette* CImgFX::GetGoodPalette(uint16_t depth)
{
    if (m_palette)
        return m_palette;
    const int d = depth ? depth : GetDeviceColor();
    // The bounds on d and the 64-bit operand keep the shift defined for odd depths.
    const int64_t colours = d >= 0 && d < 31 ? int64_t(1) << d : 0;
    if (colours != 16 && colours != 256) {
        m_palette = StockPalette();
        return m_palette;
    }
    auto p = std::make_unique<ZelPalette>();
    p->entries = PaletteEntries(StandardColorTable(int(colours)));
    m_ownPalette = std::move(p);
    // m_palette only borrows: it points at the shared stock object or at the one m_ownPalette
    // holds, so m_ownPalette must not be replaced while m_palette still refers to it.
    m_palette = m_ownPalette.get();
    return m_palette;
}

// Only reads the device's capabilities. The result is the number of entries mapped, 256 for an
// 8-bit display with its standard table, and 0 without a device.
int CImgFX::RealizeZelPalette(fw::DC* dc)
{
    if (!dc)
        return 0;
    const ZelPalette* p = GetGoodPalette(uint16_t(dc->GetDeviceCaps(fw::BITSPIXEL)));
    // A true-colour device maps no entries; a palette device takes them all.
    return PaletteColours(DeviceDepth(dc)) ? int(p->entries.size()) : 0;
}

// GetGoodPalette is called here just to fill the cache. The returned object belongs to the caller,
// who hands it to DetachPalette, but its handle points at the shared stock palette.
std::unique_ptr<CPalette> CImgFX::AttachPalette(fw::DC* dc)
{
    if (!dc)
        return nullptr;
    GetGoodPalette(uint16_t(dc->GetDeviceCaps(fw::BITSPIXEL)));
    // Every context starts with the stock palette, and realising on a true-colour device changes
    // nothing, so the previous selection is the stock one.
    auto previous = std::make_unique<CPalette>();
    previous->handle = StockPalette();
    return previous;
}

void CImgFX::DetachPalette(fw::DC*, std::unique_ptr<CPalette> previous)
{
    // Selecting the previous palette back puts the device as it was; the cached palette stays.
    previous.reset();
}

COLORREF32 CImgFX::GetPaletteColor(COLORREF32 colour)
{
    const int count = PaletteColours(GetDeviceColor());
    if (!count)
        return colour;
    // A 1-bit display is matched against the 16-entry table as well.
    const auto table = StandardColorTable(count <= 16 ? 16 : 256);
    const int index = NearestPaletteIndex(table.data(), colour, int(table.size()));
    if (index < 0)
        return colour;
    // A high byte of 1 marks a palette index instead of an RGB value. With 16 entries the index
    // comes doubled, and 0x55 & 15 brings back 5.
    return 0x01000000u | uint32_t(table.size() == 16 ? index & 15 : index);
}

// A null image means no device, a true-colour one, or no table entry near enough. DrawColorBitmap
// turns it into false without drawing.
QImage CImgFX::GetColorBitmap(fw::DC* dc, COLORREF32 colour)
{
    if (!dc)
        return QImage();
    const int count = PaletteColours(DeviceDepth(dc));
    if (!count)
        return QImage();
    const int bits = count <= 16 ? 4 : 8;
    const auto table = StandardColorTable(bits == 4 ? 16 : 256);
    const int index = NearestPaletteIndex(table.data(), colour, int(table.size()));
    if (index < 0)
        return QImage();
    std::vector<uint8_t> dib = pic::MakeDib(8, 8, bits, table);
    // One byte value fills the whole pixel block. At 4 bits this works because the index comes
    // doubled, 0x55 standing for two pixels of entry 5.
    std::fill(pic::PixelsOf(dib, table.size()), dib.data() + dib.size(), uint8_t(index));
    return DDBFromDIB(dib);
}

bool CImgFX::DrawColorBitmap(fw::DC* dc, const tagRECT32& rect, COLORREF32 colour)
{
    const QImage swatch = GetColorBitmap(dc, colour);
    if (swatch.isNull())
        return false;
    return dc->StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), swatch, 0, 0, 8, 8, fw::SRCCOPY);
}

HGLOBALMEM CImgFX::MakeDisplayableDIB(HGLOBALMEM image)
{
    const int d = GetDeviceColor();
    const auto dib = pic::DibRef::Of(image);
    // Null also covers the cases that get no reduction: a display of more than 8 bits, or a
    // picture with fewer bits than the display. Equal depths are still reduced.
    if (d > 8 || d <= 0 || !dib || dib->Bits() < d)
        return nullptr;
    return ReduceColors(image, 1 << d, kReduceDiffuse);
}

QImage CImgFX::BitmapFromDIB(HGLOBALMEM image, const ZelPalette* palette)
{
    pic::Locked lock(image);
    if (!lock.data())
        return QImage();
    if (palette && !palette->stock) {
        // The palette as a colour table (blue, green, red).
        std::vector<uint32_t> table;
        // Red and blue change places: the palette entry 0x0000FF, red, becomes 0xFF0000 in the
        // table.
        for (uint32_t e : palette->entries)
            table.push_back((e & 0xFF) << 16 | (e & 0xFF00) | (e >> 16 & 0xFF));
        return DDBFromDIB(lock.span(), table);
    }
    return DDBFromDIB(lock.span());
}

QImage CImgFX::GetGoodBitmap(HGLOBALMEM image)
{
    if (!image)
        return QImage();
    // The lock has to outlive the call below, which reads the block through the span.
    pic::Locked lock(image);
    return GetGoodBitmap(std::span<const uint8_t>(lock.span()));
}

// The display depth d picks the conversion: 1 diffuses to 2 colours, 4 takes the nearest of 16,
// and 8 diffuses to 256. For the last two, pictures below 8 bits are not reduced.
QImage CImgFX::GetGoodBitmap(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 40 || fw::GetU32(bytes.data()) != 40)
        return QImage();
    const auto dib = pic::DibRef::Of(bytes);
    if (!dib)
        return QImage();
    const int b = dib->Bits(), d = GetDeviceColor();
    // The converters take a handle, so the bytes go into a block of their own, freed at the end.
    HGLOBALMEM source = pic::HandleOf(bytes);
    if (!source)
        return QImage();
    HGLOBALMEM converted = nullptr;
    if (d == 1 && b != 1)
        converted = ReduceColors(source, 2, kReduceDiffuse);
    else if (d == 4 && b >= 8)
        converted = ReduceColors(source, 16, kReduceNearest);
    else if (d == 8 && b >= 8)
        converted = ReduceColors(source, 256, kReduceDiffuse);
    QImage out;
    // A failed reduction leaves converted null as well, and the picture then goes on unreduced.
    if (converted) {
        out = DDBFromDIB(pic::BytesOf(converted));
    } else if (b != 1 && b != 4) {
        out = DDBFromDIB(bytes);
    } else {
        // 1- and 4-bit pictures go through a 24-bit copy.
        HGLOBALMEM wide = PromoteDIB(source, 24);
        // If the widening fails, the original bytes are used instead.
        out = DDBFromDIB(wide ? pic::BytesOf(wide) : std::vector<uint8_t>(bytes.begin(), bytes.end()));
        GlobalMemFree(wide);
    }
    GlobalMemFree(converted);
    GlobalMemFree(source);
    return out;
}

HGLOBALMEM CImgFX::DIBFromBitmap(const QImage& bitmap)
{
    if (bitmap.isNull())
        return nullptr;
    switch (bitmap.depth()) {
    case 1: case 4: case 8: case 15: case 16: case 24: case 32:
        return DIBFromDDB(bitmap, fw::kBiRgb, 24);
    default:
        return nullptr;
    }
}

// The caller owns the result. After 15, 16 and 32 are taken as 24, a width other than 1, 4, 8 or
// 24 gives null. grey matters at 8 bits alone, and dpi 0 writes no resolution.
HGLOBALMEM CImgFX::DIBFromBitmap(const QImage& bitmap, uint16_t bits, bool grey, int dpi)
{
    HGLOBALMEM dib = DIBFromBitmap(bitmap);
    if (!dib)
        return nullptr;
    if (dpi)
        SetResolution(dib, dpi);
    const int want = bits == 15 || bits == 16 || bits == 32 ? 24 : bits;
    if (want == 24)
        return dib;
    HGLOBALMEM out = nullptr;
    if (want == 1)
        out = DiffusionMono(dib);
    else if (want == 4)
        out = ReduceColors(dib, 16, kReduceDiffuse);
    else if (want == 8)
        out = grey ? ColorToGray(dib) : ReduceColors(dib, 256, kReduceDiffuse);
    // The 24-bit DIB was only a step on the way and is freed whether or not the reduction worked.
    GlobalMemFree(dib);
    // The reduced DIB is a separate block, so the resolution is written once more.
    if (out && dpi)
        SetResolution(out, dpi);
    return out;
}
