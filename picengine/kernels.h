// The engine's internal routines on packed DIBs and metafiles: the standard palettes and their
// reductions, sharpen and soften, masks, device-bitmap conversion, tone, inversion and wash-out,
// conversions to 24 bits, the colour-cache mapping, the two-pass shrink, exact-palette and octree
// page thumbnails, and the nearest palette entry. Image handles are those of imgfx.h; every
// routine checks its input and gives 0 (or leaves the image as it was) when it is unsuitable.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QImage>
#include <QPoint>

#include "blitroutines.h"
#include "framework/globalmem.h"

namespace pic {
class DibRef;
}

// ---- Standard tables and grey levels ----
// The 256-entry tone curve applied to grey levels before two-level conversion.
const std::array<uint8_t, 256>& ToneCurve();
// (30 red + 59 green + 11 blue) / 100, at most 255.
int GreyLevel(int red, int green, int blue);

// ---- DIB kernels ----
void SharpenSoftenDIB(HGLOBALMEM dib, int amount);

// Figures of an outline: point counts per figure and the points (pixels, y from the top).
struct MaskOutline {
    std::span<const int> counts;
    std::span<const QPoint> points;
};
// Pixels inside the figures (255) and outside (0), y from the top; Bézier chains with curve.
QImage OutlineCoverage(int width, int height, const MaskOutline& outline, bool curve);
HGLOBALMEM MakeMaskDIB(HGLOBALMEM dib24, HGLOBALMEM source, int32_t transparent, bool halftone,
                       const MaskOutline* outline, uint8_t tolerance, bool curve);

// Device-dependent bitmaps are QImages here. compression must be BI_RGB; bitCount 0 takes the
// bitmap's own depth; palette (entries as blue | green << 8 | red << 16) maps 1- to 8-bit results.
HGLOBALMEM DIBFromDDB(const QImage& bitmap, uint32_t compression, int bitCount, std::span<const uint32_t> palette = {});
QImage DDBFromDIB(std::span<const uint8_t> dib, std::span<const uint32_t> palette = {});
// The colour table of a 4- or 8-bit DIB as a palette; empty for other depths.
std::vector<uint32_t> PaletteFromDIB(std::span<const uint8_t> dib);

HGLOBALMEM ReduceColors(HGLOBALMEM dib, int colorCount, uint32_t flags);
HGLOBALMEM MakeMonochrome(const pic::DibRef& dib, uint32_t flags);
HGLOBALMEM ReduceDepth(const pic::DibRef& dib, int colorCount, uint32_t flags);
HGLOBALMEM PromoteDIB(HGLOBALMEM dib, int targetBits);
HGLOBALMEM NewDIB(int colorCount, int width, int height);

inline constexpr uint32_t kReduceNearest = 0x10;
inline constexpr uint32_t kReduceDiffuse = 0x12;

// ---- Colour effects (in place; a vector holder gets a changed copy of its metafile) ----
void ToneImage(HGLOBALMEM image, int brightness, int contrast);
int WashOutImage(HGLOBALMEM image);
// A changed copy of the metafile bytes (either kind); empty when they are damaged.
std::vector<uint8_t> InvertMetafile(std::span<const uint8_t> metafile);
// The record walk behind the three effects: every colour of the colour-bearing records through
// map, channel by channel; with dibs, the DIBs of classic META_STRETCHDIB records too.
std::vector<uint8_t> MapMetafileColors(std::span<const uint8_t> metafile, const std::function<uint8_t(uint8_t)>& map,
                                       bool dibs);
// The colour table (8 bits or fewer) or the pixel bytes of a DIB's rows through map.
void MapDibColors(std::span<uint8_t> dib, const std::function<uint8_t(uint8_t)>& map, bool allPixelBytes);

// ---- Depth conversion ----
HGLOBALMEM ConvertTo24BitDIB(HGLOBALMEM dib);
// Maps the source's pixels (4, 8 or 24 bits) onto the destination's palette (4 or 8 bits)
// through the cache; false when the two do not fit.
bool MapDIBToPalette(std::span<const uint8_t> source, std::span<uint8_t> destination, ColorCache& cache);

// ---- Shrinking, thumbnails, palettes ----
// Contributors of one output position of a resampling pass: source indices first..last with
// their weights in 16.16 fixed point (65535 for 1.0).
struct Contribution {
    int first = 0, last = 0;
    std::vector<int32_t> weights;
};
std::vector<Contribution> BuildContributions(int outputSize, int sourceSize);
HGLOBALMEM ShrinkDIB(std::span<const uint8_t> dib, int width, int height);
HGLOBALMEM MakeBlankDIB(int width, int height, int bits);
// Bits needed for the colours of a page thumbnail (1, 4, 8, or 24 for more than 256).
int CountThumbnailColors(const QImage& rgb);
std::vector<uint8_t> MakeExactPaletteDIB(const QImage& rgb, int bits);
int FindOrAddPaletteColor(uint32_t* table, int tableSize, int lastUsed, uint32_t color);
std::vector<uint8_t> OctreeQuantize(const QImage& rgb);
// Index of the nearest table entry by the sum of channel differences; −1 when none is within 30.
// For 16 entries the index fills both nibbles.
int NearestPaletteIndex(const uint32_t* table, uint32_t colorref, int count);
int NearestDIBColorIndex(std::span<const uint8_t> dib, uint32_t colorref);

// ---- Drawing ----
namespace fw {
class DC;
}
class QRect;
// Plays the metafile of a vector holder (its bytes: the locked holder) into the rectangle.
void DrawMetafileWithGdiPlus(fw::DC* dc, std::span<const uint8_t> holder, const QRect& rect);
