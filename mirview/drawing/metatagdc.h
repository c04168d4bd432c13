// The metafile-tagging device context: wraps the context pages, frames and pictures are drawn
// into and, when that is a metafile, writes comment records that mark where each frame, picture
// and text run begins and ends and which page follows (the slide show plays them per object).
// On any other context it only forwards. Also the comment record format and its reader.
// A short-lived stack object around one drawing call; it never owns the wrapped context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "framework/gdi/dc.h"

class CZelDoc;
class TCFrame;

constexpr uint32_t kMetaTagSignature = 0x92600129;
constexpr size_t kMetaTagHeaderSize = 8;
constexpr int kMetaTagMaxText = 32762;

// Record kinds.
enum : uint16_t {
    kMetaTagText = 1,
    kMetaTagShadow = 4,
    kMetaTagOutline = 5,
    kMetaTagPage = 9,
    kMetaTagPictureName = 13,
    kMetaTagPicture = 30,
    kMetaTagFrame12 = 31,
    kMetaTagEmbedded = 33,
    kMetaTagEquation = 43,
    kMetaTagInPlaceActive = 44,
    kMetaTagOpenObject = 45,
    kMetaTagPolygonFill = 46,
};

// What the frame kind of an embedded-object frame depends on.
struct TCMetaTagObjectState {
    bool equation = false;
    bool openOrUiActive = false;
    bool inPlaceActive = false;
};
// The embedded object's state of a type-14 frame; unset, plain embedded objects.
using TCMetaTagObjectQuery = TCMetaTagObjectState (*)(const TCFrame* frame);
// Returns the previous query.
TCMetaTagObjectQuery SetMetaTagObjectQuery(TCMetaTagObjectQuery query);

// The object type of a context as GDI tells it: 4 for a classic metafile (a tagging context set
// to 4, or the classic recorder), 12 for an enhanced one, 0 for screens, images and printers.
int GetDcObjectType(const fw::DC& dc);

class TCMetaTagDC : public fw::DC {
public:
    TCMetaTagDC();
    ~TCMetaTagDC() override;

    // Forwards to other from now on, taking its state and resolution; remembers a metafile target
    // (4 classic, 12 enhanced) unless other is printing. Returns the object type.
    int AttachFrom(fw::DC& other);
    void SetOwner(CZelDoc* doc) { m_owner = doc; }
    int GetMetafileType() const { return m_metaType; }
    // For tests and callers that know the target is a classic metafile.
    void SetMetafileType(int type) { m_metaType = type; }

    // 0 when unchanged; else stores it, marks the begin or end record as due and returns 1.
    int SetTextTagMode(int mode);
    int GetTextTagMode() const { return m_tagMode; }
    void BeginFrame(const TCFrame* frame);
    void EndFrame(const TCFrame* frame);
    void BeginObject(uint16_t kind);
    void EndObject(uint16_t kind);
    void WriteValueRecord(uint16_t kind, uint32_t value);
    // Texts longer than the limit are cut to it.
    void WriteTextRecord(uint16_t kind, const QString& text);
    static uint16_t FrameKind(const TCFrame* frame);
    static uint16_t FrameKindForType(int type, const TCMetaTagObjectState& object);
    int IsSuppressed() const;

    bool IsMetafile() const override;
    bool IsPrinting() const override;
    int GetDeviceCaps(int index) const override;
    QImage* TargetImage() override;
    bool PtVisible(int x, int y) const;
    bool RectVisible(const QRect& logical) const;
    bool TextOut(int x, int y, const QString& text) override;
    bool ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                    std::span<const int> dx = {}) override;
    int Escape(int escape, std::span<const uint8_t> in) override;
    bool GdiComment(std::span<const uint8_t> data) override;

    // Forwarded state and drawing.
    int SetMapMode(int mode) override;
    QPoint SetWindowOrg(int x, int y) override;
    QSize SetWindowExt(int cx, int cy) override;
    QPoint SetViewportOrg(int x, int y) override;
    QSize SetViewportExt(int cx, int cy) override;
    QPoint OffsetWindowOrg(int dx, int dy) override;
    QPoint OffsetViewportOrg(int dx, int dy) override;
    QSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) override;
    QSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) override;
    int SetGraphicsMode(int mode) override;
    bool SetWorldTransform(const QTransform& t) override;
    bool ModifyWorldTransform(const QTransform& t, int mode) override;
    fw::LogPen SelectPen(const fw::LogPen& pen) override;
    fw::LogBrush SelectBrush(const fw::LogBrush& brush) override;
    fw::LogFont SelectFont(const fw::LogFont& font) override;
    int SetROP2(int rop2) override;
    int SetBkMode(int mode) override;
    fw::COLORREF SetBkColor(fw::COLORREF c) override;
    fw::COLORREF SetTextColor(fw::COLORREF c) override;
    uint32_t SetTextAlign(uint32_t align) override;
    int SetPolyFillMode(int mode) override;
    int SetStretchBltMode(int mode) override;
    int SetArcDirection(int dir) override;
    QPoint SetBrushOrg(int x, int y) override;
    double SetMiterLimit(double limit) override;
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
    bool FillRect(const QRect& r, const fw::LogBrush& brush) override;
    bool FrameRect(const QRect& r, const fw::LogBrush& brush) override;
    bool InvertRect(const QRect& r) override;
    bool PatBlt(int x, int y, int w, int h, uint32_t rop) override;
    fw::COLORREF SetPixel(int x, int y, fw::COLORREF c) override;
    fw::COLORREF GetPixel(int x, int y) override;
    bool FillRgn(const fw::Region& rgn, const fw::LogBrush& brush) override;
    bool FrameRgn(const fw::Region& rgn, const fw::LogBrush& brush, int w, int h) override;
    bool PaintRgn(const fw::Region& rgn) override;
    bool InvertRgn(const fw::Region& rgn) override;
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
    int SelectClipRgn(const fw::Region* rgn) override;
    int ExtSelectClipRgn(const fw::Region* rgn, int mode) override;
    int IntersectClipRect(int l, int t, int r, int b) override;
    int ExcludeClipRect(int l, int t, int r, int b) override;
    int OffsetClipRgn(int dx, int dy) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;
    bool BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop) override;
    bool StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh,
                    uint32_t rop) override;
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src,
                      uint32_t rop) override;
    void SetSmoothing(bool on) override;
    void GpDrawPath(const QPainterPath& logical, const fw::GpPen& pen) override;
    void GpFillPath(const QPainterPath& logical, const QBrush& brush) override;
    void GpDrawImage(const QImage& img, const QRectF& logicalDest, const QRectF& srcRect, double opacity = 1.0) override;

    using fw::DC::BitBlt;

private:
    // Takes the wrapped context's drawing state after a forwarded call.
    void Sync();
    bool CanWrite() const;
    void WriteRecord(const std::vector<uint8_t>& record);

    fw::DC* m_target = nullptr;
    int m_tagMode = 0;
    int m_markerWritten = 1;
    int m_metaType = 0;
    CZelDoc* m_owner = nullptr;
};

// One comment record as a reader sees it.
struct TCMetaTagRecord {
    uint16_t kind = 0;
    uint16_t payloadLength = 0;
    std::vector<uint8_t> payload;
    std::optional<uint32_t> Value() const;   // value records
    QString Text() const;                     // text records
};
// The record in a comment's bytes; none when the bytes are no tag record or are cut short.
std::optional<TCMetaTagRecord> ReadMetaTagRecord(std::span<const uint8_t> data);
// The value record's bytes.
std::vector<uint8_t> MakeMetaTagValueRecord(uint16_t kind, uint32_t value);
std::vector<uint8_t> MakeMetaTagTextRecord(uint16_t kind, const QString& text);
