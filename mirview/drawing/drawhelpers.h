// Shared drawing helpers: text samples in a face, size and style, outlines and pattern fills, the
// 8 x 8 fill patterns, straight and styled lines, small marks and resource bitmaps, dialog helpers,
// and the line-width and line-style list conversions. Stateless; every object selected into a
// context is selected back before returning. Coordinates are the context's logical units.
#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QString>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class QObject;
class TCDrawLine;
class TCDrawRectangle;

// The fill patterns: index 1 solid, -1 nothing, other indexes 0..62 an 8 x 8 tile.
constexpr int kPatternCount = 63;
// The 8 x 8 one-bit tile of a pattern (0 bits show the fill colour); null image outside 0..62.
QImage PatternTile(int pattern);
// The eight rows of a pattern's tile, top row first, most significant bit leftmost; null outside
// 0..62.
const uint8_t* PatternRows(int pattern);

// Text samples (size = character height in logical units; face null or empty = default face).
int MeasureSampleText(const QString& text, int size, uint16_t style, int ratio, const QString& face);
void DrawSampleText(fw::DC& dc, TRect* rect, const QString& text, int size, uint32_t format, uint16_t style,
                    int ratio, int bkMode, const QString& face, uint32_t color);
int MeasureTextInDC(fw::DC& dc, const QString& text, int size, uint16_t style, int ratio, const QString& face);
void DrawTextEffects(fw::DC& dc, TRect* rect, const QString& text, int size, uint16_t style, int ratio,
                     uint32_t color, const QString& face, int bkMode);

// Shapes and fills.
void FillRectPattern(fw::DC& dc, int x1, int y1, int x2, int y2, int pattern, uint32_t color);
void FillSolidRectKeepBk(fw::DC& dc, const TRect& rect, uint32_t color, bool grow);
void DrawRectOutline(fw::DC& dc, const TRect& rect, uint32_t color, int width, uint32_t penStyle);
void DrawEllipseOutline(fw::DC& dc, const TRect& rect, uint32_t color, int width, uint32_t penStyle);
void DrawRoundRectOutline(fw::DC& dc, const TRect& rect, int corner, uint32_t color, int width, uint32_t penStyle);
void DrawRectFrameBand(fw::DC& dc, const TRect& rect, int width, int pattern, uint32_t color);
// XOR frame; drawing it twice removes it.
void DrawXorRectFrame(fw::DC& dc, const TRect& rect);
void DrawCrossMark(fw::DC& dc, int x, int y, int half);
void DrawBracketMark(fw::DC& dc, int x, int y, int length, int side, bool vertical);

// Lines.
void DrawStraightLine(fw::DC& dc, int x1, int y1, int x2, int y2, int width, uint32_t color);
void DrawStraightLineCurrentPen(fw::DC& dc, int x1, int y1, int x2, int y2, int width);
void DrawStyledLine(TCDrawLine* shape, fw::DC& dc, int x1, int y1, int x2, int y2, int style, int width,
                    int endKind, uint32_t color);
void DrawStyledRect(TCDrawRectangle* shape, fw::DC& dc, const TRect& rect, int style, int width, int endKind,
                    uint32_t color);

// Bitmaps from the resource library (a bitmap that does not load is not drawn).
using TCBitmapLoader = QImage (*)(unsigned id);
// Returns the previous loader.
TCBitmapLoader SetResourceBitmapLoader(TCBitmapLoader loader);
// The bitmap of that id; a null image without a loader or such a bitmap.
QImage LoadResourceBitmap(unsigned id);
void DrawCornerMarkBitmap(fw::DC& dc, int x, int y);
void StretchResourceBitmap(fw::DC& dc, unsigned bitmapId, const TRect& rect);

// Dialog helpers: a control is the dialog's child whose objectName is its numeric id; buttons are
// read through their "checked" property and positions through "pos" and "size".
int FindCheckedButton(QObject* dialog, int firstId, int lastId);
bool GetDlgItemClientRect(QObject* dialog, int controlId, TRect* rect);

// Conversions.
int LineWidthIndexToTwips(int index);
int TwipsToLineWidthIndex(int twips);
int LineStyleIndexToCode(int index);
int LineStyleCodeToIndex(int code);
int CompoundLineWidth(int style);
bool IsNarrowText(const char16_t* text, int count);
std::unique_ptr<char[]> NarrowTextCopy(const char16_t* text, int count);
