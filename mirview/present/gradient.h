// Two-colour gradient fills of slide-show page backgrounds, in 23 styles of solid (on 15- and
// 16-bit screens dithered) bands: strips, rings, circles, corner bands, diagonals and wedges.
#pragma once

#include <cstdint>

#include <QImage>
#include <QRect>

#include "framework/gdi/dc.h"

class CGradientPainter {
public:
    // screenBits: the screen's bits per pixel (dither patterns on 15 and 16); -1 asks the screen.
    explicit CGradientPainter(int screenBits = -1, bool largePattern = false);

    void SetColors(fw::COLORREF start, fw::COLORREF end)
    {
        m_start = start;
        m_end = end;
    }
    void SetStyle(int n);
    int Style() const { return m_style; }
    // Paints the gradient into r (left, top, right, bottom as a GDI rectangle: r.right() + 1 and
    // r.bottom() + 1 are excluded). Style 0 draws one of 1..23 at random.
    void PaintGradient(fw::DC& dc, const QRect& r);
    // A solid brush, or a dither pattern whose average is the colour.
    fw::LogBrush MakeBrush(fw::COLORREF c) const;
    bool Dithers() const { return m_patternSide != 0; }

    // The style last painted (after the random choice and the equal-colour rule).
    int m_painted = 0;

private:
    fw::COLORREF m_start = 0x800000;
    fw::COLORREF m_end = 0;
    int m_style = 6;
    bool m_reverse = false;
    int m_patternSide = 0; // 0: no dither
};
