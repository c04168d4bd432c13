// The records a caller fills for one drawing or effect call of the image engine: the effect
// record, the frame's outline, the draw record, a drawing object's shape record and an auto-shape's
// path. They live on the caller's side for the call; the engine reads them and keeps nothing. None
// of them is stored in a file, so they use this platform's natural layout (pointers are 8 bytes),
// not the 32-bit offsets of the original records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include <QImage>
#include <QPoint>

#include "framework/globalmem.h"

namespace fw {
class DC;
}

// A rectangle as the platform's RECT: right and bottom are edges, not the last pixel.
struct tagRECT32 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Clamped to 32 bits: rectangles may come from files.
    int32_t Width() const { return int32_t(std::clamp<int64_t>(int64_t(right) - left, INT32_MIN, INT32_MAX)); }
    int32_t Height() const { return int32_t(std::clamp<int64_t>(int64_t(bottom) - top, INT32_MIN, INT32_MAX)); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const tagRECT32&) const = default;
};

// The outline of a frame: either one closed polygon of nCount points, or, with figure counts,
// nCount figures of which figure i takes the next nFigureCounts[i] points. The spans carry the
// caller's arrays with their sizes, so a count past the points given is caught, not read.
struct tagIMGOUTLINE {
    int32_t nCount = 0;
    std::span<const QPoint> ptPoints;
    std::span<const int32_t> nFigureCounts; // empty: one polygon
};

// The effects of one picture as its frame shows it. Fields without a setting are zero;
// crTransparent is -1 when no colour is transparent.
struct tagIMGEFFECT {
    double dRotate = 0;        // degrees
    double dShear = 0;
    int32_t nBright = 0;
    int32_t nContrast = 0;
    int32_t nSharp = 0;        // positive sharpens, negative softens
    int32_t bInvert = 0;
    int32_t nColorMode = 0;    // 1..8: a colour reduction (kColorMode*)
    int32_t bWashOut = 0;
    int32_t bTransform = 0;    // rotate and shear by dRotate, dShear and ptCorners
    int32_t nSoftEdge = 0;     // feather width, percent of half the picture's size
    int32_t bSemiTransparent = 0;
    int32_t bTile = 0;
    double dTileScaleX = 0;    // device pixels per image pixel
    double dTileScaleY = 0;
    int32_t crTransparent = -1; // 0x00BBGGRR; a negative value other than -1 names a table index
    int32_t nMatchMask = 0;    // low byte masks each channel when matching; 0 means 0xE0
    const tagIMGOUTLINE* pOutline = nullptr;
    int32_t bOutlineInPixels = 0;
    int32_t nCallerData = 0;
    tagRECT32 rcFrame;         // the space of the outline's points before scaling
    tagRECT32 rcCrop;          // 1/100000 of the picture's width and height; empty = none
    QPoint ptCorners[4];       // upper-left, upper-right, lower-right, lower-left after the turn
    uint32_t dwFlags = 0;      // kEffectBezier, kEffectStraightOutline
};
// The extended record has the same fields; the functions that take it honour dwFlags and count a
// transparent colour as an effect.
using tagIMGEFFECTEX = tagIMGEFFECT;

inline constexpr uint32_t kEffectBezier = 0x1;          // outline figures are Bézier chains
inline constexpr uint32_t kEffectStraightOutline = 0x2; // draw the outline as polygons even so

// nColorMode values.
enum : int32_t {
    kColorModeBayerMono = 1, kColorModeDiffusionMono, kColorModeHalfToneMono, kColorModeBayerColor,
    kColorModeDiffusionColor, kColorModeGray, kColorModePopularity, kColorModeMedianCut
};

// One drawing call: the picture, where it goes and with which settings.
struct tagDRAWIMAGE {
    tagIMGEFFECT* pEffect = nullptr; // crop, tile, outline, flags; null = none
    fw::DC* pDC = nullptr;
    int32_t nReserved = 1;
    HGLOBALMEM hImage = nullptr;     // packed DIB or vector holder
    HGLOBALMEM hMask = nullptr;      // one-bit mask DIB, or null
    const tagRECT32* prcDest = nullptr; // left > right or top > bottom mirrors
    const tagRECT32* prcClip = nullptr; // only the part of the destination inside it is drawn
    const QImage* pMaskBitmap = nullptr; // the device-bitmap overload's mask (one bit), or null
};

// The outline of an auto-shape as point types (kPathMove, kPathLine, kPathBezier, kPathClose).
// The caller owns it; the engine never frees it.
struct tagSHAPEPATH {
    int32_t nMarker = 0; // non-zero when the record holds a path
    std::vector<QPoint> ptPoints;
    std::vector<uint8_t> byTypes;
    int32_t Count() const { return int32_t(std::min(ptPoints.size(), byTypes.size())); }
};
inline constexpr uint8_t kPathClose = 1, kPathLine = 2, kPathBezier = 4, kPathMove = 6;

// One of the shape's boxes.
struct tagSHAPEBOX {
    int32_t bPresent = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The part of a drawing object's record that a picture fill reads.
struct tagDRAWSHAPE {
    int32_t nKind = 0;       // kShape*; other kinds give no clip
    double dAngle = 0;       // degrees
    int32_t bRotated = 0;    // rotated or sheared
    tagRECT32 rcFrame;       // its centre is the centre of rotation
    double dShearX = 0, dShearY = 0;
    tagSHAPEPATH* pPath = nullptr; // auto-shapes
    tagSHAPEBOX boxA, boxD, boxE, boxB, boxC;
    float fPieStart = 0, fPieSweep = 0;
    float fArcStart = 0, fArcSweep = 0;
    int32_t nRadiusX = 0, nRadiusY = 0; // rounded rectangle corners
    int32_t nRight = 0, nBottom = 0;    // rounded rectangle right and bottom edges
    int32_t nShapeCode = 0;             // an auto-shape's code (kind kShapeAuto); 0 otherwise
    // The first present box in the order A, B, C, D, E; null when none is.
    const tagSHAPEBOX* Box() const
    {
        for (const tagSHAPEBOX* b : {&boxA, &boxB, &boxC, &boxD, &boxE})
            if (b->bPresent)
                return b;
        return nullptr;
    }
};
inline constexpr int32_t kShapeRoundRect = 2, kShapeArc = 3, kShapePie = 4, kShapeEllipse = 5, kShapeAuto = 7;
