/*
 * Passes drawing calls on to another device context and, when that one records a metafile, weaves
 * in marker records that tell which frame, object or text run the drawing belongs to. AttachFrom
 * picks the target; after that a drawing or state call runs on the target and Sync copies the
 * target's state back here. Begin and end markers are metafile comments carrying 1 or 0, held back
 * while the owner suppresses tags, and ReadMetaTagRecord parses them again. Text is marked lazily,
 * on the first TextOut after a change of mode. Without a target, state and shape calls fall back
 * to fw::DC.
 */
#include "drawing/metatagdc.h"

#include <algorithm>
#include <utility>

#include "docfile/zeldoc.h"
#include "framework/gdi/metafile.h"
#include "framework/records.h"
#include "model/frame.h"

namespace {

TCMetaTagObjectQuery g_objectQuery = nullptr;

// Layout: signature in bytes 0 to 3, payload length in 4 and 5, kind in 6 and 7, then the payload.
// The length has 16 bits, so callers must keep the payload to at most 65535 bytes; value records
// have 4, and text is cut first.
std::vector<uint8_t> MakeRecord(uint16_t kind, std::span<const uint8_t> payload)
{
    std::vector<uint8_t> rec(kMetaTagHeaderSize + payload.size());
    fw::PutU32(rec.data(), kMetaTagSignature);
    fw::PutU16(rec.data() + 4, uint16_t(payload.size()));
    fw::PutU16(rec.data() + 6, kind);
    std::copy(payload.begin(), payload.end(), rec.begin() + kMetaTagHeaderSize);
    return rec;
}

} // namespace

// Hands back the query set before, so a caller can restore it afterwards. Null turns the lookup
// off, and FrameKind tests for that.
TCMetaTagObjectQuery SetMetaTagObjectQuery(TCMetaTagObjectQuery query)
{
    return std::exchange(g_objectQuery, query);
}

std::vector<uint8_t> MakeMetaTagValueRecord(uint16_t kind, uint32_t value)
{
    uint8_t payload[4];
    fw::PutU32(payload, value);
    return MakeRecord(kind, payload);
}

std::vector<uint8_t> MakeMetaTagTextRecord(uint16_t kind, const QString& text)
{
    // The 16-bit length holds at most this many characters and the terminator.
    const QString cut = text.left(kMetaTagMaxText);
    // One unit more than the text, filled with zeros: the loop below writes just the characters,
    // and the last unit stays 0 as the terminator. "AB" gives (2 + 1) * 2 = 6 bytes.
    std::vector<uint8_t> payload(size_t(cut.size() + 1) * 2, 0);
    for (qsizetype i = 0; i < cut.size(); ++i)
        fw::PutU16(payload.data() + 2 * i, cut[i].unicode());
    return MakeRecord(kind, payload);
}

std::optional<uint32_t> TCMetaTagRecord::Value() const
{
    if (payload.size() < 4)
        return std::nullopt;
    return fw::GetU32(payload.data());
}

QString TCMetaTagRecord::Text() const
{
    QString out;
    // Written as i + 1 < size so that an empty payload does not wrap round and an odd last byte is
    // left out: of 5 bytes, the units at 0 and 2 are read.
    for (size_t i = 0; i + 1 < payload.size(); i += 2) {
        const uint16_t u = fw::GetU16(payload.data() + i);
        if (u == 0)
            break;
        out += QChar(char16_t(u));
    }
    return out;
}

// Parses one record from the start of data and gives nothing if the header is short, the signature
// differs or the payload is cut off. A polygon record stating 10 takes 9 bytes; one stating 0
// takes 0, as the max keeps the length from going negative.
std::optional<TCMetaTagRecord> ReadMetaTagRecord(std::span<const uint8_t> data)
{
    if (data.size() < kMetaTagHeaderSize || fw::GetU32(data.data()) != kMetaTagSignature)
        return std::nullopt;
    TCMetaTagRecord rec;
    rec.payloadLength = fw::GetU16(data.data() + 4);
    rec.kind = fw::GetU16(data.data() + 6);
    // The polygon record states one byte more than it carries; take what is there.
    const size_t want = rec.kind == kMetaTagPolygonFill ? size_t(std::max<int>(rec.payloadLength - 1, 0))
                                                         : size_t(rec.payloadLength);
    // The header test above keeps this subtraction from wrapping. Bytes after the payload are
    // accepted and ignored.
    if (data.size() - kMetaTagHeaderSize < want)
        return std::nullopt;
    rec.payload.assign(data.begin() + kMetaTagHeaderSize, data.begin() + kMetaTagHeaderSize + ptrdiff_t(want));
    return rec;
}

TCMetaTagDC::TCMetaTagDC() = default;

// Writes through m_target, so the target has to outlive this object. The checks of CanWrite are
// repeated here without the one for suppression.
TCMetaTagDC::~TCMetaTagDC()
{
    // The run left open still gets its end record, even while tags are suppressed.
    if (m_tagMode != 0 && m_metaType != 0 && m_target)
        WriteRecord(MakeMetaTagValueRecord(kMetaTagText, 0));
}

// Gives 4 for a WMF target, 12 for an enhanced metafile and 0 for no metafile. The tagging context
// is tested first because its IsMetafile repeats the target's answer: over a metafile that reports
// printing, the last line would give 12 where the context's own type is 0.
int GetDcObjectType(const fw::DC& dc)
{
    // A tagging context knows the metafile kind it writes into (none over screens and printers).
    if (const auto* tag = dynamic_cast<const TCMetaTagDC*>(&dc))
        return tag->GetMetafileType();
    if (dynamic_cast<const fw::WmfRecorder*>(&dc))
        return 4;
    if (dynamic_cast<const fw::EmfRecorder*>(&dc))
        return 12;
    // Any other metafile target is taken as enhanced, as frames always took it.
    return dc.IsMetafile() ? 12 : 0;
}

// Keeps a pointer to other without owning it. The pointer is set first because Sync reads through
// it.
int TCMetaTagDC::AttachFrom(fw::DC& other)
{
    m_target = &other;
    SetDeviceResolution(other.DpiX(), other.DpiY());
    SetTechnology(other.GetDeviceCaps(fw::TECHNOLOGY));
    Sync();
    // A metafile that reports printing gets 0 like a screen, and CanWrite then holds back the
    // records.
    m_metaType = (other.IsMetafile() && !other.IsPrinting()) ? 12 : 0;
    return m_metaType;
}

// Copies one way, from the target to here: state changed on this object alone is lost at the next
// copy. A forwarding method that can change the target's state has to end with this, or code
// reading the state here sees old values.
void TCMetaTagDC::Sync()
{
    if (m_target)
        MutableState() = m_target->GetState();
}

// Writes nothing itself; clearing the marker makes the next TextOut write the record. Setting the
// mode already in force returns 0 and leaves the marker alone, so a running stretch of text is not
// marked twice.
int TCMetaTagDC::SetTextTagMode(int mode)
{
    if (mode == m_tagMode)
        return 0;
    m_tagMode = mode;
    m_markerWritten = 0;
    return 1;
}

// Frames whose kind is 0 pass without a record. EndFrame works the kind out again instead of
// remembering it, so an object's state must not change between the two calls, or the end record
// carries another kind than the begin record.
void TCMetaTagDC::BeginFrame(const TCFrame* frame)
{
    if (const uint16_t kind = FrameKind(frame))
        WriteValueRecord(kind, 1);
}

void TCMetaTagDC::EndFrame(const TCFrame* frame)
{
    if (const uint16_t kind = FrameKind(frame))
        WriteValueRecord(kind, 0);
}

void TCMetaTagDC::BeginObject(uint16_t kind)
{
    WriteValueRecord(kind, 1);
}

void TCMetaTagDC::EndObject(uint16_t kind)
{
    WriteValueRecord(kind, 0);
}

// Without a metafile target, or while tags are suppressed, the record is dropped, not kept for
// later.
void TCMetaTagDC::WriteValueRecord(uint16_t kind, uint32_t value)
{
    if (CanWrite())
        WriteRecord(MakeMetaTagValueRecord(kind, value));
}

void TCMetaTagDC::WriteTextRecord(uint16_t kind, const QString& text)
{
    if (CanWrite())
        WriteRecord(MakeMetaTagTextRecord(kind, text));
}

// Types 2 to 10 become kinds 21 to 29 and types 15 to 22 become 34 to 41, both by adding 19. Types
// 12 and 14 have named kinds; the rest, such as 1, 11 and 13, give 0 and stay untagged.
uint16_t TCMetaTagDC::FrameKindForType(int type, const TCMetaTagObjectState& object)
{
    if (type >= 2 && type <= 10)
        return uint16_t(type + 19);
    if (type == 12)
        return kMetaTagFrame12;
    if (type == 14) {
        // The order decides when several states hold: an equation that is open counts as an
        // equation, and an open object that is also active in place counts as open.
        if (object.equation)
            return kMetaTagEquation;
        if (object.openOrUiActive)
            return kMetaTagOpenObject;
        if (object.inPlaceActive)
            return kMetaTagInPlaceActive;
        return kMetaTagEmbedded;
    }
    if (type >= 15 && type <= 22)
        return uint16_t(type + 19);
    return 0;
}

// Asks the query only for type 14, the one type whose kind depends on the object; without a query
// the default object state decides.
uint16_t TCMetaTagDC::FrameKind(const TCFrame* frame)
{
    if (!frame)
        return 0;
    TCMetaTagObjectState object;
    if (frame->m_type == 14 && g_objectQuery)
        object = g_objectQuery(frame);
    return FrameKindForType(frame->m_type, object);
}

int TCMetaTagDC::IsSuppressed() const
{
    return m_owner && m_owner->m_tagSuppression != 0 ? 1 : 0;
}

bool TCMetaTagDC::CanWrite() const
{
    return m_target && m_metaType != 0 && !IsSuppressed();
}

// Needs a target: the branch for 12 uses m_target unchecked, so the destructor and the gated
// writers test it first. WMF has no comment record of its own, so there the data goes out as an
// MFCOMMENT escape.
void TCMetaTagDC::WriteRecord(const std::vector<uint8_t>& record)
{
    if (m_metaType == 4)
        Escape(fw::MFCOMMENT, record);
    else if (m_metaType == 12)
        m_target->GdiComment(record);
}

bool TCMetaTagDC::IsMetafile() const
{
    return m_target ? m_target->IsMetafile() : fw::DC::IsMetafile();
}

bool TCMetaTagDC::IsPrinting() const
{
    return m_target ? m_target->IsPrinting() : fw::DC::IsPrinting();
}

int TCMetaTagDC::GetDeviceCaps(int index) const
{
    return m_target ? m_target->GetDeviceCaps(index) : fw::DC::GetDeviceCaps(index);
}

QImage* TCMetaTagDC::TargetImage()
{
    return m_target ? m_target->TargetImage() : nullptr;
}

bool TCMetaTagDC::PtVisible(int x, int y) const
{
    return m_target ? m_target->PtVisible(x, y) : fw::DC::PtVisible(x, y);
}

bool TCMetaTagDC::RectVisible(const QRect& logical) const
{
    return m_target ? m_target->RectVisible(logical) : fw::DC::RectVisible(logical);
}

// Writes the marker before the first text after a mode change and none for later text in that
// mode: mode 1 followed by three calls gives one record of 1 and three texts. Without a target the
// text is dropped and false returned, with no fallback to fw::DC.
bool TCMetaTagDC::TextOut(int x, int y, const QString& text)
{
    if (!m_target)
        return false;
    if (m_markerWritten == 0) {
        // Set even if the record is then held back, so it is not tried again until the mode
        // changes.
        m_markerWritten = 1;
        WriteValueRecord(kMetaTagText, m_tagMode != 0 ? 1 : 0);
    }
    const bool res = m_target->TextOut(x, y, text);
    Sync();
    return res;
}

// Closes an open tagged run: from a nonzero mode it writes the record of 0 at once, ahead of its
// own text, and sets the marker so that the next TextOut does not repeat it. The mode stays 0
// afterwards, so tagging has to be turned on again for later text. With the mode already 0 no
// record is written here.
bool TCMetaTagDC::ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text,
                             std::span<const int> dx)
{
    if (!m_target)
        return false;
    if (SetTextTagMode(0)) {
        m_markerWritten = 1;
        WriteValueRecord(kMetaTagText, 0);
    }
    const bool res = m_target->ExtTextOut(x, y, options, rect, text, dx);
    Sync();
    return res;
}

int TCMetaTagDC::Escape(int escape, std::span<const uint8_t> in)
{
    return m_target ? m_target->Escape(escape, in) : 0;
}

// Reports success without a target: the comment is simply dropped.
bool TCMetaTagDC::GdiComment(std::span<const uint8_t> data)
{
    return m_target ? m_target->GdiComment(data) : true;
}

// Pattern of the forwarding methods from here on: call the target, keep its result, then Sync. The
// result has to be held because the state is copied after the call but before the return. Without
// a target the base class acts on this object alone.
int TCMetaTagDC::SetMapMode(int mode)
{
    if (!m_target)
        return fw::DC::SetMapMode(mode);
    const auto res = m_target->SetMapMode(mode);
    Sync();
    return res;
}

QPoint TCMetaTagDC::SetWindowOrg(int x, int y)
{
    if (!m_target)
        return fw::DC::SetWindowOrg(x, y);
    const auto res = m_target->SetWindowOrg(x, y);
    Sync();
    return res;
}

// GDI ignores extents in the fixed map modes, so the target's resulting state is copied back
// rather than the arguments stored here.
QSize TCMetaTagDC::SetWindowExt(int cx, int cy)
{
    if (!m_target)
        return fw::DC::SetWindowExt(cx, cy);
    const auto res = m_target->SetWindowExt(cx, cy);
    Sync();
    return res;
}

QPoint TCMetaTagDC::SetViewportOrg(int x, int y)
{
    if (!m_target)
        return fw::DC::SetViewportOrg(x, y);
    const auto res = m_target->SetViewportOrg(x, y);
    Sync();
    return res;
}

QSize TCMetaTagDC::SetViewportExt(int cx, int cy)
{
    if (!m_target)
        return fw::DC::SetViewportExt(cx, cy);
    const auto res = m_target->SetViewportExt(cx, cy);
    Sync();
    return res;
}

// Relative moves are applied once, on the target; the new origin arrives here through Sync.
QPoint TCMetaTagDC::OffsetWindowOrg(int dx, int dy)
{
    if (!m_target)
        return fw::DC::OffsetWindowOrg(dx, dy);
    const auto res = m_target->OffsetWindowOrg(dx, dy);
    Sync();
    return res;
}

QPoint TCMetaTagDC::OffsetViewportOrg(int dx, int dy)
{
    if (!m_target)
        return fw::DC::OffsetViewportOrg(dx, dy);
    const auto res = m_target->OffsetViewportOrg(dx, dy);
    Sync();
    return res;
}

QSize TCMetaTagDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    if (!m_target)
        return fw::DC::ScaleWindowExt(xNum, xDenom, yNum, yDenom);
    const auto res = m_target->ScaleWindowExt(xNum, xDenom, yNum, yDenom);
    Sync();
    return res;
}

QSize TCMetaTagDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    if (!m_target)
        return fw::DC::ScaleViewportExt(xNum, xDenom, yNum, yDenom);
    const auto res = m_target->ScaleViewportExt(xNum, xDenom, yNum, yDenom);
    Sync();
    return res;
}

// GDI accepts a world transform only in the advanced graphics mode, so callers set this first; the
// order is not checked here.
int TCMetaTagDC::SetGraphicsMode(int mode)
{
    if (!m_target)
        return fw::DC::SetGraphicsMode(mode);
    const auto res = m_target->SetGraphicsMode(mode);
    Sync();
    return res;
}

bool TCMetaTagDC::SetWorldTransform(const QTransform& t)
{
    if (!m_target)
        return fw::DC::SetWorldTransform(t);
    const auto res = m_target->SetWorldTransform(t);
    Sync();
    return res;
}

bool TCMetaTagDC::ModifyWorldTransform(const QTransform& t, int mode)
{
    if (!m_target)
        return fw::DC::ModifyWorldTransform(t, mode);
    const auto res = m_target->ModifyWorldTransform(t, mode);
    Sync();
    return res;
}

// The value returned comes from the target, so a caller that selects it again later restores the
// target's pen, not one remembered here.
fw::LogPen TCMetaTagDC::SelectPen(const fw::LogPen& pen)
{
    if (!m_target)
        return fw::DC::SelectPen(pen);
    const auto res = m_target->SelectPen(pen);
    Sync();
    return res;
}

fw::LogBrush TCMetaTagDC::SelectBrush(const fw::LogBrush& brush)
{
    if (!m_target)
        return fw::DC::SelectBrush(brush);
    const auto res = m_target->SelectBrush(brush);
    Sync();
    return res;
}

fw::LogFont TCMetaTagDC::SelectFont(const fw::LogFont& font)
{
    if (!m_target)
        return fw::DC::SelectFont(font);
    const auto res = m_target->SelectFont(font);
    Sync();
    return res;
}

int TCMetaTagDC::SetROP2(int rop2)
{
    if (!m_target)
        return fw::DC::SetROP2(rop2);
    const auto res = m_target->SetROP2(rop2);
    Sync();
    return res;
}

int TCMetaTagDC::SetBkMode(int mode)
{
    if (!m_target)
        return fw::DC::SetBkMode(mode);
    const auto res = m_target->SetBkMode(mode);
    Sync();
    return res;
}

fw::COLORREF TCMetaTagDC::SetBkColor(fw::COLORREF c)
{
    if (!m_target)
        return fw::DC::SetBkColor(c);
    const auto res = m_target->SetBkColor(c);
    Sync();
    return res;
}

fw::COLORREF TCMetaTagDC::SetTextColor(fw::COLORREF c)
{
    if (!m_target)
        return fw::DC::SetTextColor(c);
    const auto res = m_target->SetTextColor(c);
    Sync();
    return res;
}

uint32_t TCMetaTagDC::SetTextAlign(uint32_t align)
{
    if (!m_target)
        return fw::DC::SetTextAlign(align);
    const auto res = m_target->SetTextAlign(align);
    Sync();
    return res;
}

int TCMetaTagDC::SetPolyFillMode(int mode)
{
    if (!m_target)
        return fw::DC::SetPolyFillMode(mode);
    const auto res = m_target->SetPolyFillMode(mode);
    Sync();
    return res;
}

int TCMetaTagDC::SetStretchBltMode(int mode)
{
    if (!m_target)
        return fw::DC::SetStretchBltMode(mode);
    const auto res = m_target->SetStretchBltMode(mode);
    Sync();
    return res;
}

int TCMetaTagDC::SetArcDirection(int dir)
{
    if (!m_target)
        return fw::DC::SetArcDirection(dir);
    const auto res = m_target->SetArcDirection(dir);
    Sync();
    return res;
}

QPoint TCMetaTagDC::SetBrushOrg(int x, int y)
{
    if (!m_target)
        return fw::DC::SetBrushOrg(x, y);
    const auto res = m_target->SetBrushOrg(x, y);
    Sync();
    return res;
}

double TCMetaTagDC::SetMiterLimit(double limit)
{
    if (!m_target)
        return fw::DC::SetMiterLimit(limit);
    const auto res = m_target->SetMiterLimit(limit);
    Sync();
    return res;
}

int TCMetaTagDC::SetTextCharacterExtra(int extra)
{
    if (!m_target)
        return fw::DC::SetTextCharacterExtra(extra);
    const auto res = m_target->SetTextCharacterExtra(extra);
    Sync();
    return res;
}

// In GDI the current position belongs to the state, and here it lives on the target. LineTo,
// PolylineTo, PolyBezierTo and ArcTo start from it and move it, which is why drawing calls need
// Sync too.
QPoint TCMetaTagDC::MoveTo(int x, int y)
{
    if (!m_target)
        return fw::DC::MoveTo(x, y);
    const auto res = m_target->MoveTo(x, y);
    Sync();
    return res;
}

bool TCMetaTagDC::LineTo(int x, int y)
{
    if (!m_target)
        return fw::DC::LineTo(x, y);
    const auto res = m_target->LineTo(x, y);
    Sync();
    return res;
}

bool TCMetaTagDC::Polyline(std::span<const QPoint> pts)
{
    if (!m_target)
        return fw::DC::Polyline(pts);
    const auto res = m_target->Polyline(pts);
    Sync();
    return res;
}

bool TCMetaTagDC::PolylineTo(std::span<const QPoint> pts)
{
    if (!m_target)
        return fw::DC::PolylineTo(pts);
    const auto res = m_target->PolylineTo(pts);
    Sync();
    return res;
}

// counts splits pts into separate lines: counts of {3, 2} use points 0 to 2 and 3 to 4. The sum
// has to fit pts and is not checked here.
bool TCMetaTagDC::PolyPolyline(std::span<const QPoint> pts, std::span<const int> counts)
{
    if (!m_target)
        return fw::DC::PolyPolyline(pts, counts);
    const auto res = m_target->PolyPolyline(pts, counts);
    Sync();
    return res;
}

bool TCMetaTagDC::Polygon(std::span<const QPoint> pts)
{
    if (!m_target)
        return fw::DC::Polygon(pts);
    const auto res = m_target->Polygon(pts);
    Sync();
    return res;
}

bool TCMetaTagDC::PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts)
{
    if (!m_target)
        return fw::DC::PolyPolygon(pts, counts);
    const auto res = m_target->PolyPolygon(pts, counts);
    Sync();
    return res;
}

bool TCMetaTagDC::PolyBezier(std::span<const QPoint> pts)
{
    if (!m_target)
        return fw::DC::PolyBezier(pts);
    const auto res = m_target->PolyBezier(pts);
    Sync();
    return res;
}

bool TCMetaTagDC::PolyBezierTo(std::span<const QPoint> pts)
{
    if (!m_target)
        return fw::DC::PolyBezierTo(pts);
    const auto res = m_target->PolyBezierTo(pts);
    Sync();
    return res;
}

bool TCMetaTagDC::PolyDraw(std::span<const QPoint> pts, std::span<const uint8_t> types)
{
    if (!m_target)
        return fw::DC::PolyDraw(pts, types);
    const auto res = m_target->PolyDraw(pts, types);
    Sync();
    return res;
}

bool TCMetaTagDC::Rectangle(int l, int t, int r, int b)
{
    if (!m_target)
        return fw::DC::Rectangle(l, t, r, b);
    const auto res = m_target->Rectangle(l, t, r, b);
    Sync();
    return res;
}

bool TCMetaTagDC::RoundRect(int l, int t, int r, int b, int ew, int eh)
{
    if (!m_target)
        return fw::DC::RoundRect(l, t, r, b, ew, eh);
    const auto res = m_target->RoundRect(l, t, r, b, ew, eh);
    Sync();
    return res;
}

bool TCMetaTagDC::Ellipse(int l, int t, int r, int b)
{
    if (!m_target)
        return fw::DC::Ellipse(l, t, r, b);
    const auto res = m_target->Ellipse(l, t, r, b);
    Sync();
    return res;
}

// l, t, r and b bound the full ellipse; (xs, ys) and (xe, ye) just give the directions in which
// the arc starts and ends, and SetArcDirection decides which way round it runs.
bool TCMetaTagDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_target)
        return fw::DC::Arc(l, t, r, b, xs, ys, xe, ye);
    const auto res = m_target->Arc(l, t, r, b, xs, ys, xe, ye);
    Sync();
    return res;
}

bool TCMetaTagDC::ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_target)
        return fw::DC::ArcTo(l, t, r, b, xs, ys, xe, ye);
    const auto res = m_target->ArcTo(l, t, r, b, xs, ys, xe, ye);
    Sync();
    return res;
}

bool TCMetaTagDC::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_target)
        return fw::DC::Chord(l, t, r, b, xs, ys, xe, ye);
    const auto res = m_target->Chord(l, t, r, b, xs, ys, xe, ye);
    Sync();
    return res;
}

bool TCMetaTagDC::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_target)
        return fw::DC::Pie(l, t, r, b, xs, ys, xe, ye);
    const auto res = m_target->Pie(l, t, r, b, xs, ys, xe, ye);
    Sync();
    return res;
}

bool TCMetaTagDC::AngleArc(int x, int y, uint32_t radius, float start, float sweep)
{
    if (!m_target)
        return fw::DC::AngleArc(x, y, radius, start, sweep);
    const auto res = m_target->AngleArc(x, y, radius, start, sweep);
    Sync();
    return res;
}

bool TCMetaTagDC::FillRect(const QRect& r, const fw::LogBrush& brush)
{
    if (!m_target)
        return fw::DC::FillRect(r, brush);
    const auto res = m_target->FillRect(r, brush);
    Sync();
    return res;
}

bool TCMetaTagDC::FrameRect(const QRect& r, const fw::LogBrush& brush)
{
    if (!m_target)
        return fw::DC::FrameRect(r, brush);
    const auto res = m_target->FrameRect(r, brush);
    Sync();
    return res;
}

bool TCMetaTagDC::InvertRect(const QRect& r)
{
    if (!m_target)
        return fw::DC::InvertRect(r);
    const auto res = m_target->InvertRect(r);
    Sync();
    return res;
}

bool TCMetaTagDC::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    if (!m_target)
        return fw::DC::PatBlt(x, y, w, h, rop);
    const auto res = m_target->PatBlt(x, y, w, h, rop);
    Sync();
    return res;
}

fw::COLORREF TCMetaTagDC::SetPixel(int x, int y, fw::COLORREF c)
{
    if (!m_target)
        return fw::DC::SetPixel(x, y, c);
    const auto res = m_target->SetPixel(x, y, c);
    Sync();
    return res;
}

fw::COLORREF TCMetaTagDC::GetPixel(int x, int y)
{
    if (!m_target)
        return fw::DC::GetPixel(x, y);
    const auto res = m_target->GetPixel(x, y);
    Sync();
    return res;
}

bool TCMetaTagDC::FillRgn(const fw::Region& rgn, const fw::LogBrush& brush)
{
    if (!m_target)
        return fw::DC::FillRgn(rgn, brush);
    const auto res = m_target->FillRgn(rgn, brush);
    Sync();
    return res;
}

bool TCMetaTagDC::FrameRgn(const fw::Region& rgn, const fw::LogBrush& brush, int w, int h)
{
    if (!m_target)
        return fw::DC::FrameRgn(rgn, brush, w, h);
    const auto res = m_target->FrameRgn(rgn, brush, w, h);
    Sync();
    return res;
}

bool TCMetaTagDC::PaintRgn(const fw::Region& rgn)
{
    if (!m_target)
        return fw::DC::PaintRgn(rgn);
    const auto res = m_target->PaintRgn(rgn);
    Sync();
    return res;
}

bool TCMetaTagDC::InvertRgn(const fw::Region& rgn)
{
    if (!m_target)
        return fw::DC::InvertRgn(rgn);
    const auto res = m_target->InvertRgn(rgn);
    Sync();
    return res;
}

// The path builds up in the target, so BeginPath, the drawing calls and EndPath must run with the
// same target attached.
bool TCMetaTagDC::BeginPath()
{
    if (!m_target)
        return fw::DC::BeginPath();
    const auto res = m_target->BeginPath();
    Sync();
    return res;
}

bool TCMetaTagDC::EndPath()
{
    if (!m_target)
        return fw::DC::EndPath();
    const auto res = m_target->EndPath();
    Sync();
    return res;
}

bool TCMetaTagDC::AbortPath()
{
    if (!m_target)
        return fw::DC::AbortPath();
    const auto res = m_target->AbortPath();
    Sync();
    return res;
}

bool TCMetaTagDC::CloseFigure()
{
    if (!m_target)
        return fw::DC::CloseFigure();
    const auto res = m_target->CloseFigure();
    Sync();
    return res;
}

// Uses up the path in GDI, as StrokePath does; to fill and outline one path, call
// StrokeAndFillPath instead of the two in turn.
bool TCMetaTagDC::FillPath()
{
    if (!m_target)
        return fw::DC::FillPath();
    const auto res = m_target->FillPath();
    Sync();
    return res;
}

bool TCMetaTagDC::StrokePath()
{
    if (!m_target)
        return fw::DC::StrokePath();
    const auto res = m_target->StrokePath();
    Sync();
    return res;
}

bool TCMetaTagDC::StrokeAndFillPath()
{
    if (!m_target)
        return fw::DC::StrokeAndFillPath();
    const auto res = m_target->StrokeAndFillPath();
    Sync();
    return res;
}

bool TCMetaTagDC::FlattenPath()
{
    if (!m_target)
        return fw::DC::FlattenPath();
    const auto res = m_target->FlattenPath();
    Sync();
    return res;
}

bool TCMetaTagDC::WidenPath()
{
    if (!m_target)
        return fw::DC::WidenPath();
    const auto res = m_target->WidenPath();
    Sync();
    return res;
}

bool TCMetaTagDC::SelectClipPath(int mode)
{
    if (!m_target)
        return fw::DC::SelectClipPath(mode);
    const auto res = m_target->SelectClipPath(mode);
    Sync();
    return res;
}

// In GDI a null region removes the clip; the pointer is passed on unchanged.
int TCMetaTagDC::SelectClipRgn(const fw::Region* rgn)
{
    if (!m_target)
        return fw::DC::SelectClipRgn(rgn);
    const auto res = m_target->SelectClipRgn(rgn);
    Sync();
    return res;
}

int TCMetaTagDC::ExtSelectClipRgn(const fw::Region* rgn, int mode)
{
    if (!m_target)
        return fw::DC::ExtSelectClipRgn(rgn, mode);
    const auto res = m_target->ExtSelectClipRgn(rgn, mode);
    Sync();
    return res;
}

int TCMetaTagDC::IntersectClipRect(int l, int t, int r, int b)
{
    if (!m_target)
        return fw::DC::IntersectClipRect(l, t, r, b);
    const auto res = m_target->IntersectClipRect(l, t, r, b);
    Sync();
    return res;
}

int TCMetaTagDC::ExcludeClipRect(int l, int t, int r, int b)
{
    if (!m_target)
        return fw::DC::ExcludeClipRect(l, t, r, b);
    const auto res = m_target->ExcludeClipRect(l, t, r, b);
    Sync();
    return res;
}

int TCMetaTagDC::OffsetClipRgn(int dx, int dy)
{
    if (!m_target)
        return fw::DC::OffsetClipRgn(dx, dy);
    const auto res = m_target->OffsetClipRgn(dx, dy);
    Sync();
    return res;
}

// The level comes from the target's stack. It fits a RestoreDC made with the same target attached,
// but not a level saved before AttachFrom, when the base class handled the call.
int TCMetaTagDC::SaveDC()
{
    if (!m_target)
        return fw::DC::SaveDC();
    const auto res = m_target->SaveDC();
    Sync();
    return res;
}

// Many settings can change at once here, and Sync brings them over together. The text tag mode and
// its marker are not part of that state and keep their values.
bool TCMetaTagDC::RestoreDC(int level)
{
    if (!m_target)
        return fw::DC::RestoreDC(level);
    const auto res = m_target->RestoreDC(level);
    Sync();
    return res;
}

bool TCMetaTagDC::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop)
{
    if (!m_target)
        return fw::DC::BitBlt(x, y, w, h, src, sx, sy, rop);
    const auto res = m_target->BitBlt(x, y, w, h, src, sx, sy, rop);
    Sync();
    return res;
}

bool TCMetaTagDC::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop)
{
    if (!m_target)
        return fw::DC::StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
    const auto res = m_target->StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
    Sync();
    return res;
}

// The source rectangle stands before the image here, while StretchBlt takes the image first.
int TCMetaTagDC::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop)
{
    if (!m_target)
        return fw::DC::StretchDIBits(x, y, w, h, sx, sy, sw, sh, src, rop);
    const auto res = m_target->StretchDIBits(x, y, w, h, sx, sy, sw, sh, src, rop);
    Sync();
    return res;
}

// Calls without a result need no held value, but Sync still has to follow.
void TCMetaTagDC::SetSmoothing(bool on)
{
    if (!m_target)
        return fw::DC::SetSmoothing(on);
    m_target->SetSmoothing(on);
    Sync();
}

void TCMetaTagDC::GpDrawPath(const QPainterPath& logical, const fw::GpPen& pen)
{
    if (!m_target)
        return fw::DC::GpDrawPath(logical, pen);
    m_target->GpDrawPath(logical, pen);
    Sync();
}

void TCMetaTagDC::GpFillPath(const QPainterPath& logical, const QBrush& brush)
{
    if (!m_target)
        return fw::DC::GpFillPath(logical, brush);
    m_target->GpFillPath(logical, brush);
    Sync();
}

void TCMetaTagDC::GpDrawImage(const QImage& img, const QRectF& logicalDest, const QRectF& srcRect, double opacity)
{
    if (!m_target)
        return fw::DC::GpDrawImage(img, logicalDest, srcRect, opacity);
    m_target->GpDrawImage(img, logicalDest, srcRect, opacity);
    Sync();
}
