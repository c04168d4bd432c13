/*
 * Draws sample text, pattern fills, outlines, marks, styled lines and bitmaps on a device context,
 * and converts between list indices of line styles and widths and their codes or twips. Text goes
 * through one font lookup, and without a font nothing is drawn or measured. FillRectPattern is the
 * base of the frame bands, bracket marks and boxes behind reversed text. Styled lines and
 * rectangles are handed to a shape object and fall back to a plain solid form when it cannot draw
 * them. Helpers that select a pen, brush, font or colour put the former one back. The bitmap
 * loader is the one shared state and must be set before resource bitmaps appear.
 */
#include "drawing/drawhelpers.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QObject>
#include <QSize>
#include <QVariant>

#include "drawing/drawbasic.h"
#include "framework/gdi/dc.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"
#include "outside/fontsvc/fontsvc.h"

namespace {

// One byte for each row of an 8 by 8 tile, top row first, with the highest bit at the left. Zero
// bits show the fill colour and set bits the white background, so the all-zero entry 1 is the
// solid fill. The position in the table is the pattern number that callers pass, so entries cannot
// be reordered.
constexpr uint8_t kPatterns[kPatternCount][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}, {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F},
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF},
    {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF},
    {0xFE, 0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD}, {0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x7F, 0x7F, 0x7F},
    {0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x77}, {0x7F, 0xBE, 0xDD, 0xEB, 0xF7, 0xEB, 0xDD, 0xBE},
    {0xDA, 0x3E, 0xF1, 0x6D, 0xCD, 0xA3, 0x1F, 0xCE}, {0xE2, 0x74, 0x8B, 0xD1, 0x2E, 0x47, 0xB8, 0x1D},
    {0xB8, 0x59, 0x6A, 0x74, 0x8B, 0x95, 0xA6, 0x47}, {0x62, 0x90, 0x09, 0x26, 0x46, 0x09, 0x90, 0x64},
    {0xC5, 0x8B, 0x19, 0xB8, 0x47, 0x26, 0x74, 0xE8}, {0x27, 0x93, 0xCC, 0x39, 0x72, 0xE4, 0x99, 0x4E},
    {0x8B, 0x8B, 0x8B, 0x74, 0x8B, 0x74, 0x74, 0x74}, {0xC6, 0x8B, 0x1D, 0x36, 0x63, 0xD1, 0xB8, 0x6C},
    {0x27, 0x95, 0x59, 0x72, 0xE4, 0xA9, 0x9A, 0x4E}, {0x79, 0xBC, 0xCB, 0x97, 0x2F, 0x5E, 0xE5, 0xF2},
    {0x17, 0x2E, 0x5C, 0xB8, 0x71, 0xE2, 0xC5, 0x8B}, {0x11, 0xE8, 0x6C, 0x2E, 0x11, 0x8E, 0xC6, 0xE2},
    {0xDE, 0x2D, 0xD2, 0xED, 0xED, 0xD2, 0x2D, 0xDE}, {0x33, 0xCC, 0xCC, 0x3F, 0x3F, 0xCC, 0xCC, 0x33},
    {0xA3, 0xE4, 0x84, 0x07, 0x38, 0x48, 0xC9, 0x71}, {0x65, 0xA9, 0x3C, 0xF0, 0x56, 0x9A, 0xC3, 0x0F},
    {0xE8, 0x44, 0x8E, 0xDD, 0xB8, 0x11, 0x8B, 0xDD}, {0x7F, 0x47, 0x47, 0x7F, 0x7F, 0x71, 0x71, 0x7F},
    {0x00, 0xDF, 0xDF, 0xDF, 0x00, 0xFB, 0xFB, 0xFB}, {0x3F, 0x1F, 0x8F, 0xC7, 0xE3, 0xF1, 0xF8, 0xFC},
    {0xFC, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3F}, {0x7F, 0x7F, 0x03, 0x77, 0x6F, 0x5F, 0x3F, 0x7F},
    {0x00, 0xC1, 0xC3, 0xC7, 0xCF, 0xDF, 0xFF, 0xFF}, {0x7F, 0xBF, 0xDF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xFF, 0xFF, 0xFF}, {0x18, 0x39, 0x7B, 0xFF, 0xFF, 0x18, 0x39, 0x7B},
    {0x77, 0xAA, 0xDD, 0xFF, 0xFF, 0xDD, 0xAA, 0x77}, {0x00, 0xF8, 0x08, 0x08, 0x08, 0x08, 0xF8, 0x00},
    {0x55, 0xAA, 0xFF, 0x55, 0xAA, 0xFF, 0x55, 0xAA}, {0xBD, 0x18, 0xBD, 0x7E, 0x7E, 0xBD, 0x18, 0xBD},
    {0x6D, 0xBB, 0xD7, 0x6C, 0xD7, 0xBB, 0x6D, 0xEF}, {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xBB, 0xFF},
    {0xF3, 0xE7, 0xCF, 0x9C, 0x39, 0xF3, 0xE7, 0xCF}, {0x7E, 0xBD, 0xDB, 0xE7, 0xF7, 0xFB, 0xFD, 0xFE},
    {0xFF, 0x81, 0xBD, 0xA5, 0xA5, 0xBD, 0x81, 0xFF}, {0xF7, 0xF7, 0xEB, 0xDD, 0x36, 0xDD, 0xEB, 0xF7},
    {0xEF, 0xD7, 0xAB, 0x55, 0xAB, 0xD7, 0xEF, 0xFF}, {0xCF, 0xF7, 0xFB, 0xFB, 0xF3, 0xED, 0xDE, 0x3F},
    {0x88, 0x76, 0x70, 0x70, 0x8F, 0x77, 0x07, 0x07}, {0xE7, 0xFF, 0x99, 0x99, 0xE7, 0xDB, 0xBD, 0x66},
    {0xFF, 0xFF, 0xFF, 0xDF, 0xDF, 0x07, 0xDF, 0xDF}, {0xFE, 0xFF, 0xFB, 0xDF, 0x8F, 0x07, 0x8F, 0xDF},
    {0xFF, 0xE7, 0xE7, 0x99, 0x99, 0xE7, 0xE7, 0xFF}, {0x00, 0xBE, 0xBE, 0xA2, 0x00, 0xA2, 0xBE, 0xBE},
    {0xFF, 0xFF, 0xC9, 0x41, 0x00, 0x63, 0xF7, 0xFF}, {0x7E, 0xFF, 0x7E, 0x3C, 0x99, 0xC3, 0xE7, 0x66},
    {0xD7, 0xF7, 0xE6, 0x1B, 0xD8, 0x67, 0xEF, 0xEB},
};

// Tenths of a millimetre of the line-width list.
constexpr int kLineWidthTenths[] = {0, 1, 2, 4, 6, 8, 10, 20, 30, 40, 50};

// Null until SetResourceBitmapLoader is called; until then the bitmap functions draw nothing or
// return a null image.
TCBitmapLoader g_bitmapLoader = nullptr;

// The right and bottom of a TRect lie just outside the area, so the width is right - left. QRect's
// constructor from two points would count both ends and come out one larger.
QRect ToQRect(const TRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The sample font of a face at a size with style bits and width ratio; none when the face has
// no entry with the font service.
std::optional<fw::LogFont> SampleFont(const QString& face, int size, uint16_t style, int ratio)
{
    // Keeps the UTF-16 buffer alive while the font service reads it. An empty face is passed as
    // null, not as an empty string.
    const std::u16string name = face.toStdU16String();
    const uint8_t* entry = FsGetFontEntry(face.isEmpty() ? nullptr : name.c_str());
    if (!entry)
        return std::nullopt;
    TCLogFont lf(entry);
    // Size and ratio are clamped before the narrowing, as a plain cast would wrap: -5 would become
    // 65531 and not 0.
    FillLogFontFromAttributes(lf, uint16_t(std::clamp(size, 0, 0xFFFF)), style, uint16_t(std::clamp(ratio, 0, 0xFFFF)), 0);
    return lf.ToLogFont();
}

// The text as the context should get it: symbol fonts take the single-byte form of narrow text.
QString OutputText(const fw::LogFont& font, const QString& text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    // Text with a character above 0xFF stays as it is even in a symbol font, because the narrow
    // copy keeps just the low byte of each character.
    if (font.charSet == fw::SYMBOL_CHARSET && IsNarrowText(units, int(text.size()))) {
        const std::unique_ptr<char[]> narrow = NarrowTextCopy(units, int(text.size()));
        // The length is passed along, so a zero character inside the text does not cut it short.
        if (narrow)
            return QString::fromLatin1(narrow.get(), text.size());
    }
    return text;
}

// Effect text at a point. Enhanced metafiles keep UTF-16 text as it is, so no marked byte string
// is needed for them.
void EffectTextOut(fw::DC& dc, int x, int y, const QString& text)
{
    dc.TextOut(x, y, text);
}

} // namespace

// The null result doubles as the range check: PatternTile turns it into a null image.
const uint8_t* PatternRows(int pattern)
{
    return pattern < 0 || pattern >= kPatternCount ? nullptr : kPatterns[pattern];
}

QImage PatternTile(int pattern)
{
    const uint8_t* rows = PatternRows(pattern);
    if (!rows)
        return QImage();
    // A mono image of width 8 uses one byte of each scan line, but the lines are padded to 32
    // bits, so each row is written through scanLine and not as one block of 8 bytes.
    QImage tile(8, 8, QImage::Format_Mono);
    // Bit 0 is black and bit 1 white: a row of 0x77 (0111 0111) has black dots in columns 0 and 4.
    tile.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int row = 0; row < 8; ++row)
        tile.scanLine(row)[0] = rows[row];
    return tile;
}

// Measures on the screen context, whatever device the text is drawn on later. The result is 0 for
// empty text or a face without a font entry, and it is never negative.
int MeasureSampleText(const QString& text, int size, uint16_t style, int ratio, const QString& face)
{
    if (text.isEmpty())
        return 0;
    const std::optional<fw::LogFont> font = SampleFont(face, size, style, ratio);
    if (!font)
        return 0;
    fw::DC& screen = fw::ScreenDC();
    // The saved state takes the place of remembering the old font; RestoreDC(-1) goes back to this
    // most recent save, so the two calls must stay paired.
    screen.SaveDC();
    screen.SelectFont(*font);
    int width = screen.GetTextExtentPoint32(OutputText(*font, text)).width();
    // With this style bit the overhang of the font is taken off the extent. That can exceed the
    // width of a very short text, hence the lower bound of 0 on return.
    if (style & 0x4000) {
        fw::TextMetric tm;
        screen.GetTextMetrics(&tm);
        width -= tm.overhang;
    }
    screen.RestoreDC(-1);
    return std::max(width, 0);
}

// The rectangle is both input and output: an empty or reversed width or height is filled in from
// the measured text or the size, and the caller sees the new edges. With empty text or no font it
// stays unchanged.
void DrawSampleText(fw::DC& dc, TRect* rect, const QString& text, int size, uint32_t format, uint16_t style,
                    int ratio, int bkMode, const QString& face, uint32_t color)
{
    if (!rect || text.isEmpty())
        return;
    const std::optional<fw::LogFont> font = SampleFont(face, size, style, ratio);
    if (!font)
        return;
    const fw::LogFont oldFont = dc.SelectFont(*font);
    const int oldMode = dc.SetBkMode(bkMode);
    const fw::COLORREF oldColor = dc.SetTextColor(color);
    if (rect->left >= rect->right)
        rect->right = rect->left + MeasureSampleText(text, size, style, ratio, face);
    if (rect->top >= rect->bottom)
        rect->bottom = rect->top + size;
    // DrawText gets a copy, so a change it makes to the rectangle does not reach the caller.
    QRect r = ToQRect(*rect);
    // The added flags show an ampersand as a character and let text that is longer than the
    // rectangle run past its edge.
    dc.DrawText(OutputText(*font, text), &r, format | fw::DT_NOPREFIX | fw::DT_NOCLIP);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
}

// Unlike MeasureSampleText this measures on the given context and takes no overhang off, so the
// two can differ for the same text.
int MeasureTextInDC(fw::DC& dc, const QString& text, int size, uint16_t style, int ratio, const QString& face)
{
    if (text.isEmpty())
        return 0;
    const std::optional<fw::LogFont> font = SampleFont(face, size, style, ratio);
    if (!font)
        return 0;
    const fw::LogFont old = dc.SelectFont(*font);
    QRect r(0, 0, 0, 0);
    // With DT_CALCRECT nothing is drawn; the empty rectangle is grown to the size of the text.
    dc.DrawText(OutputText(*font, text), &r, fw::DT_CALCRECT | fw::DT_SINGLELINE);
    dc.SelectFont(old);
    return r.width();
}

// Paints in layers from back to front: the box of reversed text, the shadow, the four outline
// copies and last the text itself. A changed order would cover the text. Like DrawSampleText it
// fills in empty sides of the rectangle.
void DrawTextEffects(fw::DC& dc, TRect* rect, const QString& text, int size, uint16_t style, int ratio,
                     uint32_t color, const QString& face, int bkMode)
{
    if (!rect || text.isEmpty())
        return;
    const std::optional<fw::LogFont> font = SampleFont(face, size, style, ratio);
    if (!font)
        return;
    const fw::LogFont oldFont = dc.SelectFont(*font);
    const bool reverse = style & 0x0040;
    const uint32_t boxColor = color;
    const uint32_t textColor = reverse ? 0xFFFFFF : color;
    const fw::COLORREF oldColor = dc.SetTextColor(textColor);
    const int oldMode = dc.SetBkMode(bkMode);
    const int w = MeasureSampleText(text, size, style, ratio, face);
    if (rect->left >= rect->right)
        rect->right = rect->left + w;
    if (rect->top >= rect->bottom)
        rect->bottom = rect->top + size;
    // Centres the text: 60 units in a rectangle 100 wide start 20 from the left. Text wider than
    // the rectangle starts left of it and sticks out equally on both sides.
    const int x = rect->left + (rect->right - rect->left - w) / 2;
    const int y = rect->top;
    const QString out = OutputText(*font, text);
    // The box covers the width of the text, not the whole rectangle, and reaches down to the
    // bottom edge.
    if (reverse)
        FillRectPattern(dc, x, y, x + w, rect->bottom, 1, boxColor);
    if (style & 0x0800) {
        // The shadow distance is 2, 4, 6 or 8 percent of the size, chosen by bits 8 and 9: size
        // 200 with both bits set gives 200 * 8 / 100 = 16.
        const int d = fw::MulDiv(size, 2 + 2 * ((style >> 8) & 3), 100);
        dc.SetTextColor((style & 0x0400) ? 0x808080 : 0xC0C0C0);
        EffectTextOut(dc, x + d, y + d, out);
        // The outline copies or the plain text that follow must not come out in the shadow's grey.
        dc.SetTextColor(textColor);
    }
    // Four copies shifted by one unit along the diagonals form the outline. The last copy, in the
    // middle, then takes the colour behind the text, white or that of the reverse box, so just the
    // rim stays visible.
    if (style & 0x0080) {
        EffectTextOut(dc, x - 1, y - 1, out);
        EffectTextOut(dc, x - 1, y + 1, out);
        EffectTextOut(dc, x + 1, y - 1, out);
        EffectTextOut(dc, x + 1, y + 1, out);
        dc.SetTextColor(reverse ? boxColor : 0xFFFFFF);
    }
    EffectTextOut(dc, x, y, out);
    dc.SetBkMode(oldMode);
    dc.SelectFont(oldFont);
    dc.SetTextColor(oldColor);
}

void FillRectPattern(fw::DC& dc, int x1, int y1, int x2, int y2, int pattern, uint32_t color)
{
    // Only the low byte counts, read as signed: 255 means -1 and draws nothing, and 257 is the
    // same as 1.
    const int index = int(int8_t(uint8_t(pattern)));
    if (index < 0 || index >= kPatternCount)
        return;  // -1 draws nothing; nothing else outside the table either
    // Corners may come in either order; callers need not sort them.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The null pen keeps whatever pen is selected from drawing a border round the fill.
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Null());
    if (index == 1) {
        const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(color));
        dc.Rectangle(x1, y1, x2, y2);
        dc.SelectBrush(oldBrush);
    } else {
        // The tile has just two colours, and these settings supply them: the text colour stands
        // for its zero bits, the background colour for its set bits. Both must be in place before
        // the rectangle is drawn.
        const fw::COLORREF oldText = dc.SetTextColor(color);
        const fw::COLORREF oldBk = dc.SetBkColor(0xFFFFFF);
        const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Pattern(PatternTile(index)));
        dc.Rectangle(x1, y1, x2, y2);
        dc.SelectBrush(oldBrush);
        dc.SetBkColor(oldBk);
        dc.SetTextColor(oldText);
    }
    dc.SelectPen(oldPen);
}

void FillSolidRectKeepBk(fw::DC& dc, const TRect& rect, uint32_t color, bool grow)
{
    TRect r = rect;
    // Growing adds one unit at the right and bottom, so {0, 0, 10, 5} fills 11 by 6. An empty
    // rectangle is left alone, as it would otherwise turn into a visible strip.
    if (grow && r.right > r.left && r.bottom > r.top) {
        ++r.right;
        ++r.bottom;
    }
    const fw::COLORREF oldBk = dc.SetBkColor(color);
    dc.FillRect(ToQRect(r), fw::LogBrush::Solid(color));
    dc.SetBkColor(oldBk);
}

namespace {

// Runs draw with the given pen and a null brush, so the inside of the shape keeps what is already
// there, and puts both objects back afterwards. The callable must not leave another pen or brush
// selected.
template <class Draw>
void Outline(fw::DC& dc, uint32_t color, int width, uint32_t penStyle, Draw draw)
{
    fw::LogPen pen;
    pen.style = penStyle;
    pen.width = width;
    pen.color = color;
    const fw::LogPen oldPen = dc.SelectPen(pen);
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::StockBrush(fw::NULL_BRUSH));
    draw();
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

} // namespace

void DrawRectOutline(fw::DC& dc, const TRect& r, uint32_t color, int width, uint32_t penStyle)
{
    Outline(dc, color, width, penStyle, [&] { dc.Rectangle(r.left, r.top, r.right, r.bottom); });
}

void DrawEllipseOutline(fw::DC& dc, const TRect& r, uint32_t color, int width, uint32_t penStyle)
{
    Outline(dc, color, width, penStyle, [&] { dc.Ellipse(r.left, r.top, r.right, r.bottom); });
}

void DrawRoundRectOutline(fw::DC& dc, const TRect& r, int corner, uint32_t color, int width, uint32_t penStyle)
{
    // The one corner value serves for both directions, which makes the corners circular.
    Outline(dc, color, width, penStyle, [&] { dc.RoundRect(r.left, r.top, r.right, r.bottom, corner, corner); });
}

// Paints four strips centred on the edges, overlapping at the corners. Each spans width + 1 in
// coordinates: width 3 gives g = 2 and e = 0, so the top strip runs from top - 2 to top + 2; width
// 4 gives g = 2 and e = 1, from top - 2 to top + 3. The extra unit of even widths goes inwards on
// each side.
void DrawRectFrameBand(fw::DC& dc, const TRect& r, int width, int pattern, uint32_t color)
{
    const int g = (width + 1) >> 1;
    const int e = (width % 2 == 0) ? 1 : 0;
    FillRectPattern(dc, r.left - g, r.top - g, r.right + g, r.top + g + e, pattern, color);
    FillRectPattern(dc, r.right - g - e, r.top - g, r.right + g, r.bottom + g, pattern, color);
    FillRectPattern(dc, r.left - g, r.bottom - g - e, r.right + g, r.bottom + g, pattern, color);
    FillRectPattern(dc, r.left - g, r.top - g, r.left + g + e, r.bottom + g, pattern, color);
}

// In XOR mode a second call with the same rectangle takes the frame away again, so calls come in
// pairs. The zero bits of the pattern are drawn in colour 0 and leave the picture unchanged; the
// white ones invert it.
void DrawXorRectFrame(fw::DC& dc, const TRect& rect)
{
    const int old = dc.SetROP2(fw::R2_XORPEN);
    DrawRectFrameBand(dc, rect, 1, 4, 0);
    dc.SetROP2(old);
}

void DrawCrossMark(fw::DC& dc, int x, int y, int half)
{
    dc.MoveTo(x - half, y);
    // LineTo leaves out its end point, hence the + 1: half = 3 covers x - 3 to x + 3, seven
    // pixels. The pen is the one the caller has selected.
    dc.LineTo(x + half + 1, y);
    dc.MoveTo(x, y - half);
    dc.LineTo(x, y + half + 1);
}

// Draws a bar with a short arm at each end. With vertical false the bar runs down from (x, y),
// with vertical true it runs to the right. An odd side puts the arms to the right or below, an
// even one to the left or above.
void DrawBracketMark(fw::DC& dc, int x, int y, int n, int side, bool vertical)
{
    constexpr uint32_t kColor = 0x808000;
    const bool opening = side & 1;
    if (!vertical) {
        if (opening) {
            FillRectPattern(dc, x, y, x + 6, y + 3, 1, kColor);
            // The second arm ends level with the bar: for n = 20 it covers y + 18 to y + 21, and
            // the bar ends at y + 21.
            FillRectPattern(dc, x, y + n - 2, x + 6, y + n + 1, 1, kColor);
        } else {
            FillRectPattern(dc, x - 4, y, x + 1, y + 3, 1, kColor);
            FillRectPattern(dc, x - 4, y + n - 2, x + 1, y + n + 1, 1, kColor);
        }
        FillRectPattern(dc, x, y, x + 3, y + n + 1, 1, kColor);
    } else {
        if (opening) {
            FillRectPattern(dc, x, y, x + 3, y + 6, 1, kColor);
            FillRectPattern(dc, x + n - 2, y, x + n + 1, y + 6, 1, kColor);
        } else {
            FillRectPattern(dc, x, y - 4, x + 3, y + 1, 1, kColor);
            FillRectPattern(dc, x + n - 2, y - 4, x + n + 1, y + 1, 1, kColor);
        }
        FillRectPattern(dc, x, y, x + n + 1, y + 3, 1, kColor);
    }
}

namespace {

// Shortens a thick horizontal or vertical line by half its width at each end, drawn from its
// lower to its higher end; false when there is nothing to draw.
bool LineGeometry(int& x1, int& y1, int& x2, int& y2, int width)
{
    if (x1 == x2 && y1 == y2)
        return false;
    if (width > 1 && (y1 == y2 || x1 == x2)) {
        // A line from 10 to 50 with width 4 becomes 12 to 48, so a pen whose ends reach half its
        // width further stays within 10 to 50. Slanted lines keep their ends.
        const int h = width / 2;
        if (y1 == y2) {
            const int lo = std::min(x1, x2) + h, hi = std::max(x1, x2) - h;
            x1 = lo;
            x2 = hi;
        } else {
            const int lo = std::min(y1, y2) + h, hi = std::max(y1, y2) - h;
            y1 = lo;
            y2 = hi;
        }
    }
    return true;
}

} // namespace

void DrawStraightLine(fw::DC& dc, int x1, int y1, int x2, int y2, int width, uint32_t color)
{
    if (!LineGeometry(x1, y1, x2, y2, width))
        return;
    const fw::LogPen old = dc.SelectPen(fw::LogPen::Solid(color, width));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(old);
}

// Here the width serves for the shortening alone; the caller must have selected a pen of that same
// width.
void DrawStraightLineCurrentPen(fw::DC& dc, int x1, int y1, int x2, int y2, int width)
{
    if (!LineGeometry(x1, y1, x2, y2, width))
        return;
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// False means nothing was drawn, and the callers then draw their plain form. The shape keeps the
// reset zoom and offset afterwards, so one that is used elsewhere needs its zoom set again.
bool DrawInDeviceUnits(TCDrawObj& shape, fw::DC& dc)
{
    // Points already in device units are drawn as they are; the zoom state stays the reset one
    // (100 dpi at 100 %), which sizes dashes and arrowheads as a device pixel of the screen.
    shape.ResetZoom();
    shape.SetOffset(0, 0);
    if (!shape.PointCountFitsKind())
        return false;
    shape.Draw(dc, 0, nullptr);
    return true;
}

void DrawStyledLine(TCDrawLine* shape, fw::DC& dc, int x1, int y1, int x2, int y2, int style, int width,
                    int endKind, uint32_t color)
{
    // Style 0 is the pen that draws no line.
    if (style == 0)
        return;
    // A solid line with end kind 2 needs no shape object and goes straight to the plain form.
    if (style != 1 || endKind != 2) {
        if (shape) {
            // The shape is used again for many lines, so the geometry of the last one has to go
            // before the new frame and points are set.
            shape->ResetGeometry();
            const TRect r{x1, y1, x2, y2};
            shape->SetFrameRect(r);
            shape->SetPoints({TPoint{x1, y1}, TPoint{x2, y2}});
            shape->SetPen(style, std::max(width, 1), color, 0xFFFFFF, 2, endKind);
            if (DrawInDeviceUnits(*shape, dc))
                return;
        }
    }
    // The plain form of every style (and of a style the line object cannot draw yet): a solid
    // line of the width and colour, so a rule or an underline is never lost.
    DrawStraightLine(dc, x1, y1, x2, y2, std::max(width, 1), color);
}

void DrawStyledRect(TCDrawRectangle* shape, fw::DC& dc, const TRect& rect, int style, int width, int endKind,
                    uint32_t color)
{
    if (style == 0)
        return;
    // The plain case for rectangles is style 1 with end kind 1, whereas lines use end kind 2.
    if ((style != 1 || endKind != 1) && shape) {
        shape->ResetGeometry();
        shape->SetFrameRect(rect);
        shape->SetPoints({TPoint{rect.left, rect.top}, TPoint{rect.right, rect.top}, TPoint{rect.right, rect.bottom},
                          TPoint{rect.left, rect.bottom}});
        shape->SetPen(style, std::max(width, 1), color, 0xFFFFFF, 2, endKind);
        // Fill and corner radius could be left over from an earlier use of the shape; just the
        // outline with square corners is wanted.
        shape->SetNoFill(true);
        shape->SetCornerRadius(0);
        if (DrawInDeviceUnits(*shape, dc))
            return;
    }
    // As for lines: the solid outline stands in for a style not drawn yet.
    DrawRectOutline(dc, rect, color, std::max(width, 1), fw::PS_SOLID);
}

// Returns the former loader, so a caller can install its own for a while and then put the old one
// back. Null removes the loader.
TCBitmapLoader SetResourceBitmapLoader(TCBitmapLoader loader)
{
    return std::exchange(g_bitmapLoader, loader);
}

QImage LoadResourceBitmap(unsigned id) { return g_bitmapLoader ? g_bitmapLoader(id & 0xFFFF) : QImage(); }

void DrawCornerMarkBitmap(fw::DC& dc, int x, int y)
{
    if (!g_bitmapLoader)
        return;
    const QImage img = g_bitmapLoader(281);
    if (img.isNull())
        return;
    // Copies a fixed 12 by 12 area at its own size, without scaling.
    dc.BitBlt(x, y, 12, 12, img, 0, 0, fw::SRCCOPY);
}

void StretchResourceBitmap(fw::DC& dc, unsigned bitmapId, const TRect& rect)
{
    if (!g_bitmapLoader)
        return;
    const QImage img = g_bitmapLoader(bitmapId & 0xFFFF);
    if (img.isNull())
        return;
    // When the picture shrinks, this mode combines the dropped pixels with those that stay in
    // favour of black, so thin dark lines are kept.
    const int old = dc.SetStretchBltMode(fw::BLACKONWHITE);
    dc.StretchBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, img, 0, 0, img.width(),
                  img.height(), fw::SRCCOPY);
    dc.SetStretchBltMode(old);
}

namespace {

// Controls are found by object name, which must be the decimal id: control 1001 has the name
// "1001". The search goes through nested children too.
QObject* Control(QObject* dialog, int id)
{
    return dialog ? dialog->findChild<QObject*>(QString::number(id)) : nullptr;
}

} // namespace

// Returns the first checked id in the range, or lastId + 1 when none is checked: 10 to 12 without
// a check gives 13. Without a dialog, or with a reversed range, it is firstId.
int FindCheckedButton(QObject* dialog, int firstId, int lastId)
{
    if (!dialog || firstId > lastId)
        return firstId;
    for (int id = firstId; id <= lastId; ++id) {
        QObject* button = Control(dialog, id);
        const QVariant checked = button ? button->property("checked") : QVariant();
        // Covers both a missing control and one without a "checked" property. The id returned then
        // looks like that of a checked button; the reported error is the one sign of the
        // difference.
        if (!checked.isValid()) {
            ModelShowErrorCode(2499);  // no readable check state
            return id;
        }
        if (checked.toBool())
            return id;
    }
    return lastId + 1;
}

bool GetDlgItemClientRect(QObject* dialog, int controlId, TRect* rect)
{
    QObject* control = Control(dialog, controlId);
    if (!control || !rect)
        return false;
    QPoint pos;
    // A position is relative to the parent, so the positions up to the dialog are added: a control
    // at (5, 6) in a group at (20, 30) lies at (25, 36). The dialog's own position is left out.
    for (QObject* o = control; o && o != dialog; o = o->parent())
        pos += o->property("pos").toPoint();
    const QSize size = control->property("size").toSize();
    *rect = TRect{pos.x(), pos.y(), pos.x() + size.width(), pos.y() + size.height()};
    return true;
}

int LineWidthIndexToTwips(int index)
{
    if (index < 0 || index > 10)
        return 0;
    // An inch is 254 tenths of a millimetre or 1440 twips; 14400 keeps one decimal digit, which
    // the next line rounds. Index 3 holds 4 tenths: 4 * 14400 / 254 is 227, which becomes 23
    // twips.
    const int t = fw::MulDiv(kLineWidthTenths[index], 14400, 254);
    return t / 10 + (t % 10 > 4 ? 1 : 0);
}

int TwipsToLineWidthIndex(int twips)
{
    // The way back for 23 twips: 230 * 254 / 14400 is 4, which is index 3.
    int tenths = fw::MulDiv(twips * 10, 254, 14400);
    // A very thin line must not be taken for width 0: 1 twip comes to 0.18 tenths and is raised to
    // 1.
    if (twips != 0 && tenths == 0)
        tenths = 1;
    for (int i = 0; i <= 10; ++i)
        if (kLineWidthTenths[i] == tenths)
            return i;
    // A width that is not in the list, such as 100 twips (18 tenths), gives 12, which is no valid
    // index.
    return 12;
}

// List order and codes differ in two places: index 1 is code 3 and index 2 is code 2. An index
// outside the list gives code 1.
int LineStyleIndexToCode(int index)
{
    static constexpr int kCodes[] = {1, 3, 2, 4, 5, 6, 7, 8, 9};
    return index >= 0 && index < 9 ? kCodes[index] : 1;
}

// Inverse of LineStyleIndexToCode; a change to one needs the same change in the other. Unknown
// codes fall back to index 0, which is code 1.
int LineStyleCodeToIndex(int code)
{
    switch (code) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 9: return 8;
    default: return 0;
    }
}

// Just the codes 6 to 9 have a width here; the others, and unknown ones, give 0.
int CompoundLineWidth(int style)
{
    switch (style) {
    case 6: return 72;
    case 7:
    case 8: return 87;
    case 9: return 130;
    default: return 0;
    }
}

// Empty text counts as narrow, but a null pointer does not, whatever the count.
bool IsNarrowText(const char16_t* text, int count)
{
    if (!text)
        return false;
    for (int i = 0; i < count; ++i)
        if (text[i] > 0xFF)
            return false;
    return true;
}

// The caller owns the copy, which ends in a zero. The high byte of each character is dropped, so
// U+F041 becomes 0x41; check with IsNarrowText first where that matters. Null text or a negative
// count gives null, a count of 0 just the closing zero.
std::unique_ptr<char[]> NarrowTextCopy(const char16_t* text, int count)
{
    if (!text || count < 0)
        return nullptr;
    auto out = std::make_unique<char[]>(size_t(count) + 1);
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = char(text[i] & 0xFF);
    out[size_t(count)] = 0;
    return out;
}
