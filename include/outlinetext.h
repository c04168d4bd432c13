// outlinetext: a short text in a font turned into glyph outlines, as points and PolyDraw point
// types (fw::PT_MOVETO, PT_LINETO, PT_BEZIERTO, with PT_CLOSEFIGURE on the last point of each
// glyph), laid out with character and line gaps, aligned line by line, each glyph optionally
// turned about its own origin and the whole optionally warped into one of 35 shapes.
//
// Geometry is in units of a font whose em height is 1000 (lfHeight -1000), y growing downwards,
// glyphs placed by their baseline origin. Glyph outlines come from Qt (FreeType); a character that
// the font lacks is drawn from the font Qt falls back to. Needs a QGuiApplication.
#pragma once

#include <cstdint>
#include <vector>

#include <QPainterPath>
#include <QPoint>
#include <QRawFont>
#include <QRect>

#include "framework/gdi/dc.h"

// The nine layout options, copied whole.
struct tagCharOption {
    int32_t shape = 0;     // 1..35 a warp shape; anything else: no warp
    int32_t align = 0;     // 1 right, 2 centre, 3 distribute, else left
    int32_t charGap = 0;   // added to every advance
    int32_t lineGap = 0;   // added to every line height
    int32_t angle = 0;     // degrees, each glyph about its origin, counter-clockwise on screen
    int32_t user[4] = {0, 0, 0, 0}; // the caller's own values, not read here
};

// The result: count points and as many type bytes. Both arrays belong to the caller after a
// successful GetPolyWord and are released with std::free.
struct tagPOLYWORD {
    int32_t count = 0;
    QPoint* points = nullptr;
    uint8_t* types = nullptr;
};

class CMagicChar {
public:
    CMagicChar();
    virtual ~CMagicChar();
    CMagicChar(const CMagicChar&) = delete;
    CMagicChar& operator=(const CMagicChar&) = delete;

    // Stores the text (carriage returns dropped, line feeds kept as 0 line ends) and, when given,
    // the font (forced to height -1000, width 0) and the options. Returns the code units stored,
    // or -1 for a null or empty text, which changes nothing.
    int SetText(const char16_t* text, const fw::LogFont* font = nullptr, const tagCharOption* options = nullptr);
    // Lays the text out and fills out; returns the number of glyph outlines, 0 when there are none
    // (then out->count is 0 and nothing is allocated).
    int GetPolyWord(tagPOLYWORD* out);

    // The lfHeight the caller last passed; kept for the caller.
    int32_t RequestedHeight() const { return m_requestedHeight; }

protected:
    // One glyph while it is converted.
    struct tagPolyPoint {
        char16_t ch = 0;
        QRawFont* font = nullptr;
        int32_t count = 0;
        QPoint* points = nullptr;
        uint8_t* types = nullptr;
        QRect box;
    };

    int IsHangeulFont(const char16_t* face);
    // Converts one glyph at origin (x, y), turned by angle degrees; 1 on success, 0 when the glyph
    // has no outline. The result arrays are malloc'ed, exactly count long.
    int MakePolyPoints(tagPolyPoint* pp, int x, int y, int angle, int reserved);
    // Converts an outline (font units, y down, origin at 0,0) into points and types at (x, y);
    // returns the number of points.
    unsigned GetPointInGlyphOutline(std::vector<QPoint>& pts, std::vector<uint8_t>& types,
                                    const QPainterPath& outline, int x, int y);

private:
    struct Mat2 {
        int32_t eM11 = 0x10000, eM12 = 0, eM21 = 0, eM22 = 0x10000; // 16.16 fixed point
    };
    static int GetTextCount(const char16_t* text);
    static void IdentityMat(Mat2* m, int angle);
    static int32_t FixedFromDouble(double v);
    static int IntFromFixed(int32_t f);

    std::vector<uint16_t> m_chars;
    fw::LogFont m_font;
    std::vector<QPoint> m_workPoints;
    std::vector<uint8_t> m_workTypes;
    uint32_t m_workCapacity = 0;
    tagCharOption m_options;
    int32_t m_requestedHeight = -1000;
    int32_t m_oldHangul = 0;   // old-Hangul mode: composite glyphs from the old-Hangul face
    bool m_fontLinking = true; // Qt's font fallback stands in for the system's font linking
};

// Warps points into one of the 35 shapes, relative to their bounding box.
class CShapeWarp {
public:
    // 0 for shape 0; otherwise 1 (an unknown shape changes nothing).
    int Warp(QPoint* points, int count, int shape);
};
