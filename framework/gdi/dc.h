// Device contexts with GDI semantics.
//
// fw::DC keeps the whole drawing state the way GDI does (mapping, selected pen/brush/font, modes,
// clip region, path bracket, saved states) and turns every call into device geometry. It measures
// text itself, so a bare DC already serves as the "screen" context for measuring. Output goes to
// the protected Dev* hooks: fw::PainterDC renders them with a QPainter (QImage, widget, PDF or
// printer targets), the metafile recorder writes records instead, and the test recorder logs.
// Every drawing and state call is virtual so a recorder sees it with its logical arguments.
//
// Colours are COLORREF numbers (0x00BBGGRR). Coordinates are logical units, int like GDI; the
// Gp* calls take floats and draw anti-aliased (GDI+ style) through the same mapping.
// Fonts and measuring need a QGuiApplication (tests: fw::gditest::EnsureGuiApp).
// One thread: the one that owns the paint target.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPen>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTransform>

#include "framework/gdi/cachedfont.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"

class QPainter;
class QPaintDevice;

namespace fw {

// ---- Colours ------------------------------------------------------------------------------------

using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b) { return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16); }
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Constants (values as the stored formats and callers know them) ----------------------------

// Binary raster operations.
enum : int {
    R2_BLACK = 1, R2_NOTMERGEPEN, R2_MASKNOTPEN, R2_NOTCOPYPEN, R2_MASKPENNOT, R2_NOT, R2_XORPEN,
    R2_NOTMASKPEN, R2_MASKPEN, R2_NOTXORPEN, R2_NOP, R2_MERGENOTPEN, R2_COPYPEN, R2_MERGEPENNOT,
    R2_MERGEPEN, R2_WHITE
};
// Ternary raster operations.
enum : uint32_t {
    SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062
};
// Pen styles, end caps, joins and types.
enum : uint32_t {
    PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
    PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_ROUND = 0x0000, PS_ENDCAP_SQUARE = 0x0100, PS_ENDCAP_FLAT = 0x0200, PS_ENDCAP_MASK = 0x0F00,
    PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000
};
// Brush styles and hatches.
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5 };
enum : int32_t { HS_HORIZONTAL = 0, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS };
// Background modes, fill modes, arc direction, graphics mode, stretch modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
// Map modes.
enum : int {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
    MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8
};
// World transform changes.
enum : int { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };
// Text alignment.
enum : uint32_t {
    TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
    TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256
};
// DrawText formats.
enum : uint32_t {
    DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000
};
// ExtTextOut options.
enum : uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80, ETO_PDY = 0x2000 };
// Region combination and results.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// Path point types.
enum : uint8_t { PT_CLOSEFIGURE = 0x01, PT_LINETO = 0x02, PT_BEZIERTO = 0x04, PT_MOVETO = 0x06 };
// Device capabilities.
enum : int {
    TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
    NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113
};
enum : int { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5 };
// Escape numbers: a metafile comment, and the query for supported escapes.
enum : int { QUERYESCSUPPORT = 8, MFCOMMENT = 15, PASSTHROUGH = 19, POSTSCRIPT_PASSTHROUGH = 4115 };
// Font weights, charsets, quality and pitch.
enum : int32_t { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum : uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, HANGUL_CHARSET = 129 };
enum : uint8_t { DEFAULT_QUALITY = 0, ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5 };
enum : uint8_t { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_ROMAN = 0x10, FF_SWISS = 0x20,
                 FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50 };

// ---- Objects ------------------------------------------------------------------------------------

// A pen. Width is logical units, turned into device pixels by the mapping: a width-1 pen under a
// 4x mapping is 4 pixels wide. Width 0, and a cosmetic pen (ExtCreatePen with PS_COSMETIC), are
// one device pixel whatever the mapping. The dash styles hold for pens of logical width 0 or 1
// and for geometric pens; a wider pen of another type draws solid.
struct LogPen {
    uint32_t style = PS_SOLID;     // style | end cap | join | type
    int32_t width = 0;
    COLORREF color = 0;
    std::vector<uint32_t> userStyle; // dash and gap lengths for PS_USERSTYLE
    // Made by ExtCreatePen as a cosmetic pen (its type bits are 0 as a plain pen's are).
    bool cosmetic = false;
    bool operator==(const LogPen&) const = default;

    static LogPen Solid(COLORREF c, int32_t w = 0) { LogPen p; p.color = c; p.width = w; return p; }
    static LogPen Cosmetic(COLORREF c, uint32_t style = PS_SOLID)
    {
        LogPen p;
        p.style = style;
        p.color = c;
        p.width = 1;
        p.cosmetic = true;
        return p;
    }
    static LogPen Null() { LogPen p; p.style = PS_NULL; return p; }
    uint32_t Kind() const { return style & PS_STYLE_MASK; }
    bool IsGeometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

// A brush. Pattern is the 8x8 (or any size) tile of BS_PATTERN / BS_DIBPATTERN; a one-bit
// (QImage::Format_Mono) tile paints its 0 bits in the text colour and its 1 bits in the background
// colour, as a monochrome pattern brush does.
struct LogBrush {
    uint32_t style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
    int32_t hatch = HS_HORIZONTAL;
    QImage pattern;
    bool operator==(const LogBrush& o) const { return style == o.style && color == o.color && hatch == o.hatch && pattern == o.pattern; }

    static LogBrush Solid(COLORREF c) { LogBrush b; b.color = c; return b; }
    static LogBrush Null() { LogBrush b; b.style = BS_NULL; return b; }
    static LogBrush Hatched(int32_t h, COLORREF c) { LogBrush b; b.style = BS_HATCHED; b.hatch = h; b.color = c; return b; }
    static LogBrush Pattern(const QImage& tile) { LogBrush b; b.style = BS_PATTERN; b.pattern = tile; return b; }
};

// The 92-byte font entry record (LOGFONTW layout). Height is logical units: negative gives the
// character (em) height, positive the cell height, 0 a default size. Escapement is tenths of a degree.
struct LogFont {
    static constexpr size_t kSize = 92;
    static constexpr size_t kFaceUnits = 32;

    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = FW_NORMAL;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = DEFAULT_CHARSET;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = DEFAULT_QUALITY;
    uint8_t pitchAndFamily = DEFAULT_PITCH;
    QString faceName;  // at most 31 units are stored, then a terminating zero
    bool operator==(const LogFont&) const = default;

    // Reads the record at off; throws fw::RecordError when fewer than 92 bytes are there.
    static LogFont Read(const RecordView& v, size_t off = 0);
    void Write(RecordBuffer& b, size_t off = 0) const;
    std::vector<uint8_t> Bytes() const;
};

// Text metrics in logical units of the context that measured them.
struct TextMetric {
    int32_t height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int32_t aveCharWidth = 0, maxCharWidth = 0, weight = 0, overhang = 0;
    uint8_t italic = 0, underlined = 0, struckOut = 0, pitchAndFamily = 0, charSet = 0;
    uint16_t firstChar = 0x20, lastChar = 0xFFFC, defaultChar = 0x20, breakChar = 0x20;
};

// A character's ABC widths: A before the glyph, B the glyph, C after it (A + B + C = advance).
struct AbcWidth {
    int32_t a = 0;
    uint32_t b = 0;
    int32_t c = 0;
};

// ---- Fonts --------------------------------------------------------------------------------------

// The installed family that a face name from a document stands for, through the one substitution
// table (Korean and Windows faces to the Un, Nanum, Baekmuk, Liberation/DejaVu and Wine fonts).
// A leading "@" (a face's vertical-writing form) is dropped; a face the table does not know is
// returned otherwise unchanged and left to fontconfig.
QString ResolveFaceName(const QString& face);

// The QFont of a font entry at devicePixelsPerUnit device pixels per logical unit of height.
// The result's pixel size is the em height in device pixels (a positive cell height is turned into
// the em height through the face's own ascent and descent); width, weight, italic, underline,
// strike-out and quality carry over; escapement is applied when drawing, not here.
QFont QFontFromLogFont(const LogFont& lf, double devicePixelsPerUnit = 1.0);

// The average character width as a font's own metrics of the classic kind carry it: lower-case
// Latin letters and the space weighted by their frequency in English. A width in a font entry is
// relative to this figure; faces that average over all their glyphs (a Hangul face's full-width
// syllables included) would otherwise come out at about half the width asked for. A face with
// Hangul syllables averages half a syllable, as the Korean faces of documents do.
double WeightedAverageCharWidth(const QFont& font);

// The em height in pixels that a positive (cell) height stands for in this family.
double EmHeightForCellHeight(const QFont& font, double cellHeight);

// ---- Regions ------------------------------------------------------------------------------------

// A region in device pixels (integer), as CreateRectRgn / CreateEllipticRgn / CreatePolygonRgn give.
class Region {
public:
    Region() = default;
    explicit Region(const QRegion& r) : m_rgn(r) {}
    static Region Rect(int l, int t, int r, int b);
    static Region Ellipse(int l, int t, int r, int b);
    static Region Polygon(std::span<const QPoint> pts, int fillMode = ALTERNATE);
    static Region PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts, int fillMode = ALTERNATE);

    // Combines a and b into this region; returns the region kind or RGN_ERROR.
    int Combine(const Region& a, const Region& b, int mode);
    bool Contains(int x, int y) const { return m_rgn.contains(QPoint(x, y)); }
    bool Intersects(const QRect& r) const { return m_rgn.intersects(r); }
    void Offset(int dx, int dy) { m_rgn.translate(dx, dy); }
    QRect Box() const { return m_rgn.boundingRect(); }
    int Kind() const;
    bool IsEmpty() const { return m_rgn.isEmpty(); }
    const QRegion& qregion() const { return m_rgn; }
    bool operator==(const Region& o) const { return m_rgn == o.m_rgn; }

private:
    QRegion m_rgn;
};

// ---- Stock objects -------------------------------------------------------------------------------

enum : int {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
    WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18, DC_PEN = 19
};
// The stock objects by their numbers (an unknown number gives the default object of its kind).
LogBrush StockBrush(int index);
LogPen StockPen(int index);
// Stock fonts at a 96 dpi screen: the dialog font is 굴림 9 pt.
LogFont StockFont(int index);

// ---- GDI+-style objects ------------------------------------------------------------------------

// An anti-aliased float pen; width in logical units, colour with alpha.
struct GpPen {
    QColor color = Qt::black;
    double width = 1.0;
    Qt::PenStyle dash = Qt::SolidLine;
    std::vector<double> dashPattern; // in pen widths, for Qt::CustomDashLine
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10.0;
};

// ---- The device context -------------------------------------------------------------------------

class DC {
public:
    // A bare context: measures like a 96 dpi screen and draws nowhere.
    DC();
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // Device description.
    void SetDeviceResolution(double dpiX, double dpiY);
    void SetDeviceSize(int widthPx, int heightPx);   // HORZRES/VERTRES and the default clip box
    void SetTechnology(int technology) { m_technology = technology; }
    virtual int GetDeviceCaps(int index) const;
    double DpiX() const { return m_dpiX; }
    double DpiY() const { return m_dpiY; }
    virtual bool IsMetafile() const { return false; }
    virtual bool IsPrinting() const { return m_technology == DT_RASPRINTER; }

    // The image drawn on, when the target is a QImage (BitBlt sources, exact raster ops); else null.
    virtual QImage* TargetImage() { return nullptr; }

    // Mapping. Logical to device: d = (l - windowOrg) * viewportExt / windowExt + viewportOrg,
    // after the world transform in GM_ADVANCED.
    virtual int SetMapMode(int mode);
    int GetMapMode() const { return m_s.mapMode; }
    virtual QPoint SetWindowOrg(int x, int y);
    virtual QSize SetWindowExt(int cx, int cy);
    virtual QPoint SetViewportOrg(int x, int y);
    virtual QSize SetViewportExt(int cx, int cy);
    virtual QPoint OffsetWindowOrg(int dx, int dy);
    virtual QPoint OffsetViewportOrg(int dx, int dy);
    virtual QSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    virtual QSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    QPoint GetWindowOrg() const { return m_s.windowOrg; }
    QSize GetWindowExt() const { return m_s.windowExt; }
    QPoint GetViewportOrg() const { return m_s.viewportOrg; }
    QSize GetViewportExt() const { return m_s.viewportExt; }
    virtual int SetGraphicsMode(int mode);
    int GetGraphicsMode() const { return m_s.graphicsMode; }
    virtual bool SetWorldTransform(const QTransform& t);
    virtual bool ModifyWorldTransform(const QTransform& t, int mode);
    QTransform GetWorldTransform() const { return m_s.world; }
    // A transform from this context's device space to the real device, kept with the saved state
    // (metafile playback fits a picture's device into a destination rectangle with it).
    void SetOuterTransform(const QTransform& t) { m_s.outer = t; }
    QTransform GetOuterTransform() const { return m_s.outer; }
    // The whole logical-to-device transform (float).
    QTransform LogicalToDevice() const;
    void LPtoDP(std::span<QPoint> pts) const;
    void DPtoLP(std::span<QPoint> pts) const;
    QPointF LPtoDPF(const QPointF& p) const;
    QPointF DPtoLPF(const QPointF& p) const;

    // Objects: each Select returns the one it replaces.
    virtual LogPen SelectPen(const LogPen& pen);
    virtual LogBrush SelectBrush(const LogBrush& brush);
    virtual LogFont SelectFont(const LogFont& font);
    const LogPen& GetPen() const { return m_s.pen; }
    const LogBrush& GetBrush() const { return m_s.brush; }
    const LogFont& GetFont() const { return m_s.font; }

    // Modes and colours; each setter returns the previous value.
    virtual int SetROP2(int rop2);
    int GetROP2() const { return m_s.rop2; }
    virtual int SetBkMode(int mode);
    int GetBkMode() const { return m_s.bkMode; }
    virtual COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_s.bkColor; }
    virtual COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_s.textColor; }
    virtual uint32_t SetTextAlign(uint32_t align);
    uint32_t GetTextAlign() const { return m_s.textAlign; }
    virtual int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_s.polyFillMode; }
    virtual int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_s.stretchMode; }
    virtual int SetArcDirection(int dir);
    int GetArcDirection() const { return m_s.arcDirection; }
    virtual QPoint SetBrushOrg(int x, int y);
    QPoint GetBrushOrg() const { return m_s.brushOrg; }
    virtual double SetMiterLimit(double limit);
    virtual int SetTextCharacterExtra(int extra);
    int GetTextCharacterExtra() const { return m_s.charExtra; }

    // Lines and shapes (logical units; right/bottom edges excluded as in GDI).
    virtual QPoint MoveTo(int x, int y);
    QPoint GetCurrentPosition() const { return m_s.cur; }
    virtual bool LineTo(int x, int y);
    virtual bool Polyline(std::span<const QPoint> pts);
    virtual bool PolylineTo(std::span<const QPoint> pts);
    virtual bool PolyPolyline(std::span<const QPoint> pts, std::span<const int> counts);
    virtual bool Polygon(std::span<const QPoint> pts);
    virtual bool PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts);
    virtual bool PolyBezier(std::span<const QPoint> pts);
    virtual bool PolyBezierTo(std::span<const QPoint> pts);
    virtual bool PolyDraw(std::span<const QPoint> pts, std::span<const uint8_t> types);
    virtual bool Rectangle(int l, int t, int r, int b);
    virtual bool RoundRect(int l, int t, int r, int b, int ellipseW, int ellipseH);
    virtual bool Ellipse(int l, int t, int r, int b);
    virtual bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    virtual bool ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    virtual bool Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    virtual bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    virtual bool AngleArc(int x, int y, uint32_t radius, float start, float sweep);
    // Rectangles here are QRect(left, top, width, height) in logical units: the right and bottom
    // edges (left + width, top + height) are excluded as in GDI's RECT.
    virtual bool FillRect(const QRect& r, const LogBrush& brush);
    virtual bool FrameRect(const QRect& r, const LogBrush& brush);
    virtual bool InvertRect(const QRect& r);
    virtual bool PatBlt(int x, int y, int w, int h, uint32_t rop);
    virtual COLORREF SetPixel(int x, int y, COLORREF c);
    virtual COLORREF GetPixel(int x, int y);

    // Regions (region coordinates are device pixels, as in GDI).
    virtual bool FillRgn(const Region& rgn, const LogBrush& brush);
    virtual bool FrameRgn(const Region& rgn, const LogBrush& brush, int w, int h);
    virtual bool PaintRgn(const Region& rgn);
    virtual bool InvertRgn(const Region& rgn);

    // Paths. Between BeginPath and EndPath, lines, shapes and text are added to the path instead of
    // drawn. Points read back are logical.
    virtual bool BeginPath();
    virtual bool EndPath();
    virtual bool AbortPath();
    virtual bool CloseFigure();
    virtual bool FillPath();
    virtual bool StrokePath();
    virtual bool StrokeAndFillPath();
    virtual bool FlattenPath();
    virtual bool WidenPath();
    virtual bool SelectClipPath(int mode);
    // The path's points and PT_* types; returns the count, -1 when there is no closed path.
    int GetPath(std::vector<QPoint>* pts, std::vector<uint8_t>* types) const;
    Region PathToRegion();
    bool InPath() const { return m_s.pathOpen; }

    // Clipping (device pixels for regions, logical units for rectangles).
    virtual int SelectClipRgn(const Region* rgn);          // null resets the clip
    virtual int ExtSelectClipRgn(const Region* rgn, int mode);
    virtual int IntersectClipRect(int l, int t, int r, int b);
    virtual int ExcludeClipRect(int l, int t, int r, int b);
    virtual int OffsetClipRgn(int dx, int dy);
    bool GetClipRgn(Region* out) const;  // false when no clip region is set
    int GetClipBox(QRect* logical) const;
    bool PtVisible(int x, int y) const;
    bool RectVisible(const QRect& logical) const;

    // Saved states: SaveDC returns the new level; RestoreDC takes a level or -n for n back.
    virtual int SaveDC();
    virtual bool RestoreDC(int level);
    int GetSaveLevel() const { return int(m_saved.size()); }

    // Text. ExtTextOut places unit i at the sum of dx[0..i-1] from the reference point when dx is
    // given (one advance per UTF-16 unit; with ETO_PDY, pairs of x and y advances).
    virtual bool TextOut(int x, int y, const QString& text);
    virtual bool ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                            std::span<const int> dx = {});
    // Extent of the text in logical units (advance width, cell height).
    QSize GetTextExtentPoint32(const QString& text) const;
    // How many units fit in maxExtent and the cumulative extents of each unit.
    QSize GetTextExtentExPoint(const QString& text, int maxExtent, int* fit, std::vector<int>* extents) const;
    // Advance widths of code points first..last (logical units); false when they cannot be measured.
    bool GetCharWidth32(uint32_t first, uint32_t last, std::vector<int>* widths) const;
    bool GetTextMetrics(TextMetric* tm) const;
    // ABC widths of code points first..last (logical units); false when they cannot be measured.
    bool GetCharABCWidths(uint32_t first, uint32_t last, std::vector<AbcWidth>* widths) const;
    // Formatted text in a rectangle (logical units, y growing downwards): lines broken at line
    // feeds and, with DT_WORDBREAK, at spaces; aligned, ellipsised, clipped as the DT_* flags say.
    // Each line goes out through ExtTextOut. With DT_CALCRECT nothing is drawn and rect is set to
    // the text's extent. Returns the height of the text.
    int DrawText(const QString& text, QRect* rect, uint32_t format);
    QString GetTextFace() const { return m_s.font.faceName; }
    // The QFont of the selected font scaled to device pixels (for outline and glyph users).
    QFont DeviceFont() const;

    // Bitmaps. Sources are QImages (DIBs are converted by their own module). Negative extents mirror.
    virtual bool BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop);
    virtual bool StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop);
    virtual int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop);
    bool BitBlt(int x, int y, int w, int h, DC& src, int sx, int sy, uint32_t rop);

    // Metafile comments and escapes. A plain device ignores comments (returns true) and supports no
    // escape (returns 0); a metafile recorder stores both.
    virtual bool GdiComment(std::span<const uint8_t> data);
    virtual int Escape(int escape, std::span<const uint8_t> in);

    // GDI+-style drawing: float logical coordinates through the same mapping, anti-aliased while
    // smoothing is on (the default), alpha colours, no raster operation. A gradient or texture
    // brush is given in logical coordinates too.
    virtual void SetSmoothing(bool on);
    bool GetSmoothing() const { return m_s.smoothing; }
    virtual void GpDrawPath(const QPainterPath& logical, const GpPen& pen);
    virtual void GpFillPath(const QPainterPath& logical, const QBrush& brush);
    virtual void GpDrawImage(const QImage& img, const QRectF& logicalDest, const QRectF& srcRect, double opacity = 1.0);

    // All drawing state that SaveDC keeps.
    struct State {
        int mapMode = MM_TEXT;
        QPoint windowOrg{0, 0}, viewportOrg{0, 0};
        QSize windowExt{1, 1}, viewportExt{1, 1};
        int graphicsMode = GM_COMPATIBLE;
        QTransform world;
        LogPen pen;
        LogBrush brush;
        LogFont font;
        int rop2 = R2_COPYPEN;
        int bkMode = OPAQUE;
        COLORREF bkColor = 0xFFFFFF;
        COLORREF textColor = 0;
        uint32_t textAlign = TA_LEFT | TA_TOP;
        int polyFillMode = ALTERNATE;
        int stretchMode = BLACKONWHITE;
        int arcDirection = AD_COUNTERCLOCKWISE;
        QPoint brushOrg{0, 0};
        double miterLimit = 10.0;
        int charExtra = 0;
        QPoint cur{0, 0};
        // Applied after the mapping: a metafile being played maps its own device onto the target.
        QTransform outer;
        std::optional<QRegion> clip;   // device pixels; none = whole device
        bool smoothing = true;
        // Path bracket: device-space points with PT_* types.
        bool pathOpen = false;
        bool pathDone = false;
        std::vector<QPointF> pathPts;
        std::vector<uint8_t> pathTypes;
    };
    const State& GetState() const { return m_s; }

protected:
    // ---- Output hooks (device coordinates). The base implementations draw nothing. ----
    // A shape: fills path with the brush when fill is set, strokes it with the pen when stroke is set,
    // under the raster operation.
    virtual void DevShape(const QPainterPath& dev, bool fill, bool stroke) {}
    // Fills a region with a brush (FillRgn, FillRect) under the raster operation; rop2Override != 0
    // replaces the context's raster operation (InvertRgn uses R2_NOT).
    virtual void DevFillRegion(const QRegion& dev, const LogBrush& brush, int rop2Override) {}
    // Text: glyph positions are device points on the baseline, already laid out and aligned, one per
    // UTF-16 unit; a single position means "draw the whole run from here" (shaped by Qt). The
    // background is the opaque box (empty for none); angle in degrees counterclockwise.
    virtual void DevText(const QString& text, const std::vector<QPointF>& positions, const CachedFontPtr& font,
                         double angle, const QRectF& opaqueBox, const QRectF& clipBox) {}
    // A raster operation over the destination rectangle with an already scaled source (may be null
    // for operations without a source); the pattern is the current brush.
    virtual void DevBlt(const QRect& dest, const QImage* scaledSrc, uint32_t rop) {}
    virtual void DevSetPixel(const QPoint& p, COLORREF c) {}
    virtual COLORREF DevGetPixel(const QPoint& p) { return CLR_INVALID; }
    virtual void DevGpPath(const QPainterPath& dev, const QPen* pen, const QBrush* brush) {}
    virtual void DevGpImage(const QImage& img, const QRectF& dev, const QRectF& src, double opacity) {}
    // Called after the clip region or the saved state changed.
    virtual void DevClipChanged() {}

    // Helpers for subclasses.
    double PenDeviceWidth() const;       // 0 for a one-pixel pen (width 0, cosmetic, or thinner than a pixel)
    CachedFontPtr FontForDevice(const LogFont& lf) const;
    State& MutableState() { return m_s; }
    QRect DeviceRectOf(int l, int t, int r, int b) const;  // normalised, right/bottom exclusive
    static uint32_t Rop3(uint32_t p, uint32_t s, uint32_t d, uint32_t rop);
    static uint32_t Rop2(uint32_t pen, uint32_t dst, int rop2);

private:
    void Emit(const QPainterPath& dev, bool fill, bool stroke, bool closedForPath);
    QPainterPath OpenLine(const QPainterPath& dev) const;
    void AddToPath(const QPainterPath& dev, bool closed);
    void RecomputeFixedExtents();
    QPainterPath ArcPath(int l, int t, int r, int b, int xs, int ys, int xe, int ye, int kind, QPointF* endPt);
    QPainterPath PathFromBracket() const;
    void ClipTo(const QRegion& r, int mode);
    double LogicalPerDeviceY() const;

    State m_s;
    std::vector<State> m_saved;
    double m_dpiX = 96, m_dpiY = 96;
    int m_devW = 0, m_devH = 0;
    int m_technology = DT_RASDISPLAY;
};

// A context drawing onto a QPainter. Constructed on a QImage, it owns the painter and makes the
// raster operations exact on the image's pixels. On an outside painter whose pixels cannot be
// read back (PDF, printer) raster operations are composed in an image first: each pixel keeps its
// result as a function of the unknown page below (bits of it kept, bits flipped), consecutive
// operations on the same area combine, and the result goes out through an alpha image: pixels
// that no longer depend on the page are painted, pixels that are the page are left out, and the
// rest are taken over white paper. Masked drawing (AND then OR, or the XOR-AND-XOR form) thus
// shows the picture inside the mask and the page outside it.
// Text is gathered too: consecutive text calls in one font, colour and clip go out as one glyph
// run when anything else is drawn, the clip changes, the image or painter is asked for, Flush is
// called or the context ends.
class PainterDC : public DC {
public:
    explicit PainterDC(QImage* image);
    PainterDC(QPainter* painter, QPaintDevice* device);
    ~PainterDC() override;

    QImage* TargetImage() override;
    // The painter, with the text and raster composition still being gathered put out first.
    QPainter* painter()
    {
        Flush();
        return m_painter;
    }
    // Puts out the text and the raster composition still being gathered (before drawing on the
    // painter directly or starting a new page, for instance).
    void Flush();

protected:
    // Draws on an image that the context owns.
    PainterDC(std::unique_ptr<QImage> owned, double dpi);

    void DevShape(const QPainterPath& dev, bool fill, bool stroke) override;
    void DevFillRegion(const QRegion& dev, const LogBrush& brush, int rop2Override) override;
    void DevText(const QString& text, const std::vector<QPointF>& positions, const CachedFontPtr& font, double angle,
                 const QRectF& opaqueBox, const QRectF& clipBox) override;
    void DevBlt(const QRect& dest, const QImage* scaledSrc, uint32_t rop) override;
    void DevSetPixel(const QPoint& p, COLORREF c) override;
    COLORREF DevGetPixel(const QPoint& p) override;
    void DevGpPath(const QPainterPath& dev, const QPen* pen, const QBrush* brush) override;
    void DevGpImage(const QImage& img, const QRectF& dev, const QRectF& src, double opacity) override;
    void DevClipChanged() override;

private:
    void ApplyClip();
    QBrush MakeBrush(const LogBrush& b, bool forFill) const;
    QPen MakePen() const;
    void RenderLayer(const QRect& bounds, const std::function<void(QPainter&)>& draw, int rop2);
    std::optional<QRegion> EffectiveClip() const;
    // Readies the composition for an operation over area (device pixels); false when the area is
    // empty or too large to compose, and the operation must go out as it is.
    bool BeginComposition(QRect& area);
    // Combines the pixel at (x, y) with an operation whose result is g0 over a black and g1 over
    // a white destination bit by bit.
    void Compose(int x, int y, uint32_t g0, uint32_t g1);

    struct Composition {
        QRect rect;
        std::optional<QRegion> clip;
        std::vector<uint32_t> keep, flip; // result = (destination & keep) ^ flip, COLORREF order
    };
    std::unique_ptr<Composition> m_composition;
    void FlushComposition();
    struct PendingText;
    void FlushText();

    std::unique_ptr<PendingText> m_text;   // text gathered for one glyph run per face
    std::unique_ptr<QImage> m_ownedImage;
    QImage* m_image = nullptr;
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_own;
    QTransform m_base;
    std::optional<QRegion> m_outerClip;   // an outside painter's own clip (paint event region)
};

// A context that owns its image: an off-screen bitmap, or the screen stand-in for measuring.
class ImageDC : public PainterDC {
public:
    ImageDC(int w, int h, COLORREF fill = 0xFFFFFF, double dpi = 96);
    ~ImageDC() override;
    const QImage& image() const;
};

// The program-wide measuring context: 96 dpi, MM_TEXT, no display needed, results stable run to run.
// Shared: a caller that changes its state brackets the change with SaveDC and RestoreDC.
DC& ScreenDC();

} // namespace fw
