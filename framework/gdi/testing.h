// Test support for drawing code: a context that logs its calls as text lines, and helpers to
// render into a QImage and sample its pixels. Used by the tests of every module that draws.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QStringList>

#include "framework/gdi/dc.h"

namespace fw::gditest {

// Makes sure a QGuiApplication exists (offscreen unless a platform is chosen): fonts and
// painting need one. Safe to call many times.
void EnsureGuiApp();

// A context that measures like the screen, draws nothing, and records each call as one line,
// e.g. "Rectangle 10 20 110 70" or "SelectPen style=0x0 width=0 color=0x0000ff".
class RecordingDC : public DC {
public:
    const QStringList& Lines() const { return m_lines; }
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    void Clear() { m_lines.clear(); }

    LogPen SelectPen(const LogPen& pen) override;
    LogBrush SelectBrush(const LogBrush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    int SetROP2(int rop2) override;
    int SetBkMode(int mode) override;
    COLORREF SetBkColor(COLORREF c) override;
    COLORREF SetTextColor(COLORREF c) override;
    uint32_t SetTextAlign(uint32_t align) override;
    int SetMapMode(int mode) override;
    QPoint SetWindowOrg(int x, int y) override;
    QSize SetWindowExt(int cx, int cy) override;
    QPoint SetViewportOrg(int x, int y) override;
    QSize SetViewportExt(int cx, int cy) override;
    QPoint MoveTo(int x, int y) override;
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const QPoint> pts) override;
    bool Polygon(std::span<const QPoint> pts) override;
    bool PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts) override;
    bool PolyBezier(std::span<const QPoint> pts) override;
    bool Rectangle(int l, int t, int r, int b) override;
    bool RoundRect(int l, int t, int r, int b, int ew, int eh) override;
    bool Ellipse(int l, int t, int r, int b) override;
    bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool FillRect(const QRect& r, const LogBrush& brush) override;
    bool PatBlt(int x, int y, int w, int h, uint32_t rop) override;
    bool BeginPath() override;
    bool EndPath() override;
    bool FillPath() override;
    bool StrokePath() override;
    bool StrokeAndFillPath() override;
    int SelectClipRgn(const Region* rgn) override;
    int IntersectClipRect(int l, int t, int r, int b) override;
    int ExcludeClipRect(int l, int t, int r, int b) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;
    bool ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                    std::span<const int> dx = {}) override;
    bool StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop) override;
    bool GdiComment(std::span<const uint8_t> data) override;
    int Escape(int escape, std::span<const uint8_t> in) override;
    void GpDrawPath(const QPainterPath& logical, const GpPen& pen) override;
    void GpFillPath(const QPainterPath& logical, const QBrush& brush) override;

private:
    void Log(const QString& line) { m_lines << line; }
    QStringList m_lines;
};

// A font entry of a face at a height (negative: the em height) and weight.
LogFont FontEntry(const QString& face, int32_t height, int32_t weight = FW_NORMAL);

// Draws with fn on a fresh white image context of w x h pixels at dpi and returns the image.
QImage Render(int w, int h, const std::function<void(DC&)>& fn, double dpi = 96, COLORREF background = 0xFFFFFF);

// Draws with fn on one A4 PDF page at dpi through a painter context and returns the text that
// pdftotext reads back from it (laid out as on the page with layout); none without the tool.
std::optional<QString> PdfPageText(const std::function<void(DC&)>& fn, int dpi = 300, bool layout = false);

// A word pdftotext found on a page, with its box in points from the page's top-left.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// Draws with fn on one A4 PDF page at dpi through a painter context and returns the words that
// pdftotext -bbox reads back, in its reading order; none without the tool.
std::optional<std::vector<PdfWord>> PdfPageWords(const std::function<void(DC&)>& fn, int dpi = 300);

// Draws with fn on one A4 PDF page at dpi through a painter context and renders the page back
// with pdftoppm at the same resolution; none without the tool.
std::optional<QImage> PdfPageImage(const std::function<void(DC&)>& fn, int dpi = 72);

// The pixel at (x, y) as a COLORREF; CLR_INVALID outside the image.
COLORREF PixelAt(const QImage& img, int x, int y);
// How many pixels of area have exactly colour c.
int CountColor(const QImage& img, const QRect& area, COLORREF c);
// How much of colour c area holds over a white ground: each pixel between white and c counts
// its share of c (1 for c itself, 0.5 for a half-covered smoothed edge), other colours nothing.
double InkOf(const QImage& img, const QRect& area, COLORREF c);
// How many pixels differ between a and b by more than tolerance in any channel (a size
// mismatch counts every pixel).
int CountDifferent(const QImage& a, const QImage& b, int tolerance = 0);

} // namespace fw::gditest
