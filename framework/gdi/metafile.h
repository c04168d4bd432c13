// Windows metafiles: an enhanced-metafile recorder that is a device context, and players of
// enhanced and classic (optionally placeable) metafiles onto any device context.
//
// Record layouts are the published ones, byte for byte. Players check every record's size and
// every count and offset against the bytes that are there; a damaged metafile stops playing at
// the bad record (what was drawn stays) and the player reports it, never reading past the data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QRect>
#include <QString>

#include "framework/gdi/dc.h"

namespace fw {

// Enhanced-metafile record types used here.
enum : uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44,
    EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65, EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
    EMR_SETICMMODE = 98, EMR_DRAWESCAPE = 105, EMR_EXTESCAPE = 106, EMR_NAMEDESCAPE = 110,
};
constexpr uint32_t kEmfSignature = 0x464D4520;   // " EMF"

// The 22-byte header in front of a placeable classic metafile.
struct PlaceableHeader {
    static constexpr uint32_t kKey = 0x9AC6CDD7;
    static constexpr size_t kSize = 22;
    uint16_t hmf = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;   // picture box in metafile units
    uint16_t inch = 1440;                                // metafile units per inch
    uint32_t reserved = 0;
    uint16_t checksum = 0;                               // as stored; Write computes it

    // None when the bytes do not start with the key (or are too short).
    static std::optional<PlaceableHeader> Read(std::span<const uint8_t> data);
    void Write(RecordBuffer& b, size_t off = 0);
    // XOR of the first ten 16-bit words.
    static uint16_t Checksum(std::span<const uint8_t> header);
};

// What a metafile's header says about its picture.
struct MetafileInfo {
    bool enhanced = false;
    QRect bounds;         // enhanced: device pixels of the reference device; classic: picture box
    QRect frame;          // enhanced: 0.01 mm; classic: empty
    QSize refPixels;      // enhanced: the reference device in pixels
    QSize refMillimeters; // and in millimetres
    int unitsPerInch = 0; // placeable classic: units per inch
    uint32_t records = 0;
};

// Reads the header of either kind; false with a reason when the data is no metafile.
bool ReadMetafileInfo(std::span<const uint8_t> data, MetafileInfo* info, QString* error = nullptr);

// A device context that records enhanced-metafile records. The reference device is a 96 dpi
// screen unless told otherwise. Drawing state behaves as on any context (so measuring works);
// nothing is rendered. Finish writes the end record and the header and returns the file bytes.
class EmfRecorder : public DC {
public:
    // frame: the picture frame in 0.01 mm (empty: taken from what was drawn).
    explicit EmfRecorder(const QRect& frame = QRect(), double dpi = 96, const QString& description = QString());
    ~EmfRecorder() override;

    std::vector<uint8_t> Finish();
    bool IsMetafile() const override { return true; }
    uint32_t RecordCount() const { return m_records; }

    int SetMapMode(int mode) override;
    QPoint SetWindowOrg(int x, int y) override;
    QSize SetWindowExt(int cx, int cy) override;
    QPoint SetViewportOrg(int x, int y) override;
    QSize SetViewportExt(int cx, int cy) override;
    QSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) override;
    QSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) override;
    bool SetWorldTransform(const QTransform& t) override;
    bool ModifyWorldTransform(const QTransform& t, int mode) override;
    LogPen SelectPen(const LogPen& pen) override;
    LogBrush SelectBrush(const LogBrush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    int SetROP2(int rop2) override;
    int SetBkMode(int mode) override;
    COLORREF SetBkColor(COLORREF c) override;
    COLORREF SetTextColor(COLORREF c) override;
    uint32_t SetTextAlign(uint32_t align) override;
    int SetPolyFillMode(int mode) override;
    int SetStretchBltMode(int mode) override;
    int SetArcDirection(int dir) override;
    QPoint SetBrushOrg(int x, int y) override;
    double SetMiterLimit(double limit) override;
    QPoint MoveTo(int x, int y) override;
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const QPoint> pts) override;
    bool PolylineTo(std::span<const QPoint> pts) override;
    bool PolyPolyline(std::span<const QPoint> pts, std::span<const int> counts) override;
    bool Polygon(std::span<const QPoint> pts) override;
    bool PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts) override;
    bool PolyBezier(std::span<const QPoint> pts) override;
    bool PolyBezierTo(std::span<const QPoint> pts) override;
    bool PolyDraw(std::span<const QPoint> pts, std::span<const uint8_t> types) override;
    bool Rectangle(int l, int t, int r, int b) override;
    bool RoundRect(int l, int t, int r, int b, int ew, int eh) override;
    bool Ellipse(int l, int t, int r, int b) override;
    bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool AngleArc(int x, int y, uint32_t radius, float start, float sweep) override;
    bool FillRect(const QRect& r, const LogBrush& brush) override;
    bool FrameRect(const QRect& r, const LogBrush& brush) override;
    bool InvertRect(const QRect& r) override;
    bool PatBlt(int x, int y, int w, int h, uint32_t rop) override;
    COLORREF SetPixel(int x, int y, COLORREF c) override;
    bool FillRgn(const Region& rgn, const LogBrush& brush) override;
    bool FrameRgn(const Region& rgn, const LogBrush& brush, int w, int h) override;
    bool PaintRgn(const Region& rgn) override;
    bool InvertRgn(const Region& rgn) override;
    bool BeginPath() override;
    bool EndPath() override;
    bool AbortPath() override;
    bool CloseFigure() override;
    bool FillPath() override;
    bool StrokePath() override;
    bool StrokeAndFillPath() override;
    bool FlattenPath() override;
    bool WidenPath() override;
    bool SelectClipPath(int mode) override;
    int SelectClipRgn(const Region* rgn) override;
    int ExtSelectClipRgn(const Region* rgn, int mode) override;
    int IntersectClipRect(int l, int t, int r, int b) override;
    int ExcludeClipRect(int l, int t, int r, int b) override;
    int OffsetClipRgn(int dx, int dy) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;
    bool ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                    std::span<const int> dx = {}) override;
    // Text already in the font's code page, stored as single-byte text (EMR_EXTTEXTOUTA); dx holds
    // one advance per byte. unicode is the same text for this context's own state and measuring.
    bool ExtTextOutA(int x, int y, uint32_t options, const QRect* rect, const QByteArray& bytes,
                     std::span<const int> dx, const QString& unicode);
    bool StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop) override;
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop) override;
    // The comment's payload is stored as given (EMR_GDICOMMENT).
    bool GdiComment(std::span<const uint8_t> data) override;
    // MFCOMMENT becomes a comment record; other escapes an EMR_EXTESCAPE record.
    int Escape(int escape, std::span<const uint8_t> in) override;
    // A whole record passed on as it is: one this recorder has no call for and that names no
    // object handle (a parallelogram blit carries its bitmap). A record whose size field does not
    // match its bytes is left out.
    void AppendRecord(std::span<const uint8_t> record);

private:
    void RecordPathUse(uint32_t type);
    class Guard;
    RecordBuffer& Begin(uint32_t type, size_t size);
    void Simple(uint32_t type, std::initializer_list<int32_t> values);
    void Points(uint32_t type, std::span<const QPoint> pts);
    void PolyPoints(uint32_t type, std::span<const QPoint> pts, std::span<const int> counts);
    void BoxRecord(uint32_t type, std::initializer_list<int32_t> values);
    void RegionRecord(uint32_t type, const QRegion& rgn, std::optional<uint32_t> brush, int w, int h, int mode);
    uint32_t MakePen(const LogPen& pen);
    uint32_t MakeBrush(const LogBrush& brush);
    uint32_t NewHandle();
    void FreeHandle(uint32_t h);
    void Touch(std::span<const QPoint> logical);
    void TouchDevice(const QRect& dev);
    void PutBounds(RecordBuffer& r, std::span<const QPoint> logical);

    std::vector<uint8_t> m_body;     // records after the header
    RecordBuffer m_rec;
    uint32_t m_records = 0;
    std::vector<bool> m_used{true};  // handle 0 is the metafile itself
    uint32_t m_penHandle = 0, m_brushHandle = 0, m_fontHandle = 0;
    int m_depth = 0;                 // nested calls into the base record nothing
    QRect m_bounds;
    QRect m_frame;
    QString m_description;
    bool m_finished = false;
};

// A device context that records a classic (16-bit) metafile, beside EmfRecorder. Coordinates are
// stored as 16-bit values. In logical mode (the default) every call is stored with its logical
// arguments and the mapping calls are recorded, as a metafile context does; in device mode the
// calls are stored in this context's device units (after mapping, world transform and outer
// transform) and mapping calls are not recorded, which is how a picture of another kind is
// turned into a classic metafile. Bézier curves, paths and the anti-aliased calls are stored
// flattened as polygons and polylines; escapes and comments become escape records.
class WmfRecorder : public DC {
public:
    enum class Units { Logical, Device };
    explicit WmfRecorder(Units units = Units::Logical, double dpi = 96);
    ~WmfRecorder() override;

    // The metafile's bytes (18-byte header, records, end record); no placeable header.
    std::vector<uint8_t> Finish();
    bool IsMetafile() const override { return true; }
    uint32_t RecordCount() const { return m_records; }

    int SetMapMode(int mode) override;
    QPoint SetWindowOrg(int x, int y) override;
    QSize SetWindowExt(int cx, int cy) override;
    QPoint SetViewportOrg(int x, int y) override;
    QSize SetViewportExt(int cx, int cy) override;
    QPoint OffsetWindowOrg(int dx, int dy) override;
    QSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) override;
    QSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) override;
    LogPen SelectPen(const LogPen& pen) override;
    LogBrush SelectBrush(const LogBrush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    int SetROP2(int rop2) override;
    int SetBkMode(int mode) override;
    COLORREF SetBkColor(COLORREF c) override;
    COLORREF SetTextColor(COLORREF c) override;
    uint32_t SetTextAlign(uint32_t align) override;
    int SetPolyFillMode(int mode) override;
    int SetStretchBltMode(int mode) override;
    int SetTextCharacterExtra(int extra) override;
    QPoint MoveTo(int x, int y) override;
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const QPoint> pts) override;
    bool PolylineTo(std::span<const QPoint> pts) override;
    bool PolyPolyline(std::span<const QPoint> pts, std::span<const int> counts) override;
    bool Polygon(std::span<const QPoint> pts) override;
    bool PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts) override;
    bool PolyBezier(std::span<const QPoint> pts) override;
    bool PolyBezierTo(std::span<const QPoint> pts) override;
    bool PolyDraw(std::span<const QPoint> pts, std::span<const uint8_t> types) override;
    bool Rectangle(int l, int t, int r, int b) override;
    bool RoundRect(int l, int t, int r, int b, int ew, int eh) override;
    bool Ellipse(int l, int t, int r, int b) override;
    bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    bool AngleArc(int x, int y, uint32_t radius, float start, float sweep) override;
    bool FillRect(const QRect& r, const LogBrush& brush) override;
    bool FrameRect(const QRect& r, const LogBrush& brush) override;
    bool InvertRect(const QRect& r) override;
    bool PatBlt(int x, int y, int w, int h, uint32_t rop) override;
    COLORREF SetPixel(int x, int y, COLORREF c) override;
    bool FillRgn(const Region& rgn, const LogBrush& brush) override;
    bool FrameRgn(const Region& rgn, const LogBrush& brush, int w, int h) override;
    bool PaintRgn(const Region& rgn) override;
    bool InvertRgn(const Region& rgn) override;
    bool FillPath() override;
    bool StrokePath() override;
    bool StrokeAndFillPath() override;
    int IntersectClipRect(int l, int t, int r, int b) override;
    int ExcludeClipRect(int l, int t, int r, int b) override;
    int OffsetClipRgn(int dx, int dy) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;
    bool ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                    std::span<const int> dx = {}) override;
    bool StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop) override;
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop) override;
    // MFCOMMENT escape records.
    bool GdiComment(std::span<const uint8_t> data) override;
    // Every escape is stored as an escape record (players leave them to the devices that know them).
    int Escape(int escape, std::span<const uint8_t> in) override;
    void GpDrawPath(const QPainterPath& logical, const GpPen& pen) override;
    void GpFillPath(const QPainterPath& logical, const QBrush& brush) override;
    void GpDrawImage(const QImage& img, const QRectF& logicalDest, const QRectF& srcRect, double opacity = 1.0) override;

private:
    friend std::vector<uint8_t> EmfToWmf(std::span<const uint8_t> emf, QRect* box);
    class Guard;
    RecordBuffer& Begin(uint16_t function, size_t paramBytes);
    void Commit();
    void Words(uint16_t function, std::initializer_list<int> params);
    QPoint Pt(int x, int y) const;
    QPoint Pt(const QPoint& p) const { return Pt(p.x(), p.y()); }
    int LenX(int v) const;
    int LenY(int v) const;
    void PointsRecord(uint16_t function, std::span<const QPoint> logical);
    void DevicePolygons(const QPainterPath& device, bool fill);
    void Box(uint16_t function, int l, int t, int r, int b, std::initializer_list<int> tail = {});
    void BlitRecord(uint16_t function, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop);
    int NewObject();
    void DeleteObject(int index);
    int CreatePen(const LogPen& pen);
    int CreateBrush(const LogBrush& brush);
    int CreateFont(const LogFont& font);
    void Reselect();
    void SelectTemporaryBrush(const LogBrush& brush, const std::function<void()>& draw);

    Units m_units;
    std::vector<uint8_t> m_body;
    RecordBuffer m_rec;
    uint32_t m_records = 0;
    uint32_t m_maxRecordWords = 3;
    std::vector<bool> m_slots;
    int m_pen = -1, m_brush = -1, m_font = -1;   // selected objects (-1: the player's defaults)
    int m_depth = 0;
    bool m_finished = false;
};

// A classic metafile of an enhanced one, as a picture converter makes it: the records drawn in
// units of 1/1440 inch under an anisotropic mapping whose window is the picture's frame. box gets
// that frame. Empty when the enhanced metafile cannot be read.
std::vector<uint8_t> EmfToWmf(std::span<const uint8_t> emf, QRect* box = nullptr);

// The records of a classic metafile (with or without the placeable header) one by one: fn gets
// each record's function and its bytes (size word, function word, parameters) and returns false to
// stop. The walk ends at the end record; false when a record's size is damaged or the header is
// not a classic metafile's.
bool WalkWmfRecords(std::span<const uint8_t> data, const std::function<bool(uint16_t function, RecordView record)>& fn);
// The same for an enhanced metafile (the header record included): type and bytes of each record.
bool WalkEmfRecords(std::span<const uint8_t> data, const std::function<bool(uint32_t type, RecordView record)>& fn);

// Plays single classic-metafile records onto a context under the context's own mapping (mapping
// records included), keeping the metafile's object table. A damaged record plays nothing and
// gives false.
class WmfRecordPlayer {
public:
    WmfRecordPlayer(DC& dc, size_t objects);
    ~WmfRecordPlayer();
    WmfRecordPlayer(const WmfRecordPlayer&) = delete;
    WmfRecordPlayer& operator=(const WmfRecordPlayer&) = delete;
    bool Play(RecordView record);
    // Puts a font into the first empty slot of the object table; false when there is none.
    bool AddFont(const LogFont& font);
    // The font at an index of the object table; null when that slot holds no font.
    const LogFont* FontAt(int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The text of a classic metafile's single-byte string in the code page of a character set.
QString DecodeMetafileText(uint8_t charSet, std::span<const uint8_t> bytes);

// Plays an enhanced metafile onto dc, its frame fitted into dest (logical units of dc).
// Returns false with a reason when the data is damaged; records before the damage are drawn.
bool PlayEmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, QString* error = nullptr);
// Plays a classic metafile (with or without the placeable header) onto dc, its picture box
// (the placeable box, else the window the records set) fitted into dest.
bool PlayWmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, QString* error = nullptr);
// Record by record: fn gets each record's type (the function number for a classic metafile) and
// a copy of its bytes it may change, and returns true to play the record as it then stands or
// false to drop it. The changed record is checked like any other.
using MetafileRecordFn = std::function<bool(uint32_t type, std::vector<uint8_t>& record)>;
bool PlayEmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, const MetafileRecordFn& fn, QString* error = nullptr);
bool PlayWmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, const MetafileRecordFn& fn, QString* error = nullptr);
// Either kind, told apart by the header.
bool PlayMetafile(DC& dc, std::span<const uint8_t> data, const QRect& dest, QString* error = nullptr);

} // namespace fw
