// Enhanced-metafile recording, and playing of enhanced and classic metafiles.
#include "framework/gdi/metafile.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>

#include "framework/gdi/dib.h"

namespace fw {

namespace {

// Turns drawing calls into enhanced (EmfRecorder) or classic (WmfRecorder) metafile bytes, and
// plays such files onto a drawing target. A recorder override typically builds a record in m_rec,
// appends it to m_body and runs the base call under a Guard, whose m_depth keeps nested overrides
// silent; Finish() then puts the header in front. PlayEmf and PlayWmf check the header, bracket
// the target with Playback, fit the picture to the destination and hand records to EmfPlayer or
// WmfPlayer, whose object tables resolve handles. EmfToWmf joins both halves by playing an
// enhanced file into a WmfRecorder.
constexpr size_t kEmfHeaderSize = 108;
// The high bit of an enhanced-metafile handle marks a stock object, with the stock number in the
// remaining bits. Such handles need no create record, and FreeHandle() skips them.
constexpr uint32_t kStock = 0x80000000u;

// Rounds up to the next multiple of four, as enhanced records must be: 5 becomes 8, and 8 stays 8.
size_t Pad4(size_t n) { return (n + 3) & ~size_t(3); }

// A logical rectangle from a file's left, top, right and bottom, kept far from overflow.
QRect FileRect(int64_t l, int64_t t, int64_t r, int64_t b)
{
    // The arguments are 64-bit so that callers can add 1 to an inclusive edge of INT32_MAX without
    // overflow. After clamping to 2^28 either way, r - l is at most 2^29 and fits an int. Right
    // and bottom are exclusive here: 0, 0, 100, 50 gives a rectangle 100 wide and 50 high.
    constexpr int64_t kLim = int64_t(1) << 28;
    l = std::clamp(l, -kLim, kLim), t = std::clamp(t, -kLim, kLim);
    r = std::clamp(r, -kLim, kLim), b = std::clamp(b, -kLim, kLim);
    return QRect(int(l), int(t), int(r - l), int(b - t));
}


// The two halves of a packed DIB as metafile records keep them: header with colour table, and bits.
struct SplitDib {
    // Both vectors stay empty when the image could not be turned into a DIB, which callers detect
    // by testing bmi.empty().
    std::vector<uint8_t> bmi, bits;
};

SplitDib Split(const QImage& img)
{
    SplitDib s;
    // One-bit images keep their depth, so a monochrome pattern stays one. Other depths go through
    // RGB32 and are stored with 24 bits per pixel.
    std::vector<uint8_t> dib = ImageToDib(img.depth() == 1 ? img : img.convertToFormat(QImage::Format_RGB32),
                                          img.depth() == 1 ? 1 : 24);
    auto layout = ParseDib(dib);
    if (!layout)
        return s;
    // ParseDib() tells where the pixels begin; the bytes before that are the header with its
    // colour table, the bytes from there on are the pixels. JoinDib() puts the two back together.
    s.bmi.assign(dib.begin(), dib.begin() + std::ptrdiff_t(layout->bitsOffset));
    s.bits.assign(dib.begin() + std::ptrdiff_t(layout->bitsOffset), dib.end());
    return s;
}

QImage JoinDib(const RecordView& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits)
{
    // Offsets and sizes come straight from a file, so both ranges are checked against the record
    // before any pointer is formed. A zero header size or a range outside the record gives a null
    // image, which callers take as "no picture".
    if (!cbBmi || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
        return QImage();
    // The two parts may lie anywhere in the record and need not touch, while DibToImage() is given
    // one contiguous packed DIB, so they are copied together.
    std::vector<uint8_t> dib(r.data() + offBmi, r.data() + offBmi + cbBmi);
    dib.insert(dib.end(), r.data() + offBits, r.data() + offBits + cbBits);
    return DibToImage(dib);
}

// A two-colour tile for a monochrome pattern brush: index 0 and 1 as the bits say.
QImage ToMono(const QImage& img)
{
    // A null image passes through, so that callers can test the result once. A Format_Mono image
    // is returned untouched, with its own colour table rather than the black and white one set
    // below.
    if (img.isNull() || img.format() == QImage::Format_Mono)
        return img;
    QImage m(img.size(), QImage::Format_Mono);
    m.setColorCount(2);
    m.setColor(0, qRgb(0, 0, 0));
    m.setColor(1, qRgb(255, 255, 255));
    // An 8-bit indexed image is split by index, 0 against the rest, because the index carries the
    // meaning of the bit whatever its colour. Other formats are split by brightness: grey 127
    // becomes 0 and grey 128 becomes 1.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            m.setPixel(x, y, img.format() == QImage::Format_Indexed8 ? (img.pixelIndex(x, y) ? 1 : 0)
                                                                      : (qGray(img.pixel(x, y)) >= 128 ? 1 : 0));
    return m;
}

} // namespace

// ---- Placeable header ---------------------------------------------------------------------------

uint16_t PlaceableHeader::Checksum(std::span<const uint8_t> h)
{
    uint16_t c = 0;
    // XORs the first ten 16-bit words, bytes 0 to 19, which are the header up to but not including
    // the checksum itself. A shorter span is summed as far as whole words go.
    for (size_t i = 0; i + 1 < 20 && i + 1 < h.size(); i += 2)
        c ^= GetU16(h.data() + i);
    return c;
}

std::optional<PlaceableHeader> PlaceableHeader::Read(std::span<const uint8_t> data)
{
    RecordView v(data);
    // These two tests decide whether a file counts as placeable. The stored checksum is handed out
    // in the struct along with the other fields.
    if (!v.Has(0, kSize) || v.U32(0) != kKey)
        return std::nullopt;
    PlaceableHeader p;
    p.hmf = v.U16(4);
    p.left = v.I16(6);
    p.top = v.I16(8);
    p.right = v.I16(10);
    p.bottom = v.I16(12);
    p.inch = v.U16(14);
    p.reserved = v.U32(16);
    p.checksum = v.U16(20);
    return p;
}

void PlaceableHeader::Write(RecordBuffer& b, size_t off)
{
    b.U32(off, kKey);
    b.U16(off + 4, hmf);
    b.I16(off + 6, left);
    b.I16(off + 8, top);
    b.I16(off + 10, right);
    b.I16(off + 12, bottom);
    b.U16(off + 14, inch);
    b.U32(off + 16, reserved);
    // The checksum covers the twenty bytes just written, so it has to be computed after them. It
    // is also kept in the member, which is why this method is not const.
    checksum = Checksum(std::span<const uint8_t>(b.data() + off, 20));
    b.U16(off + 20, checksum);
}

bool ReadMetafileInfo(std::span<const uint8_t> data, MetafileInfo* info, QString* error)
{
    // Results gather in a local, and *info is assigned on success alone, so a caller's struct is
    // untouched after a failure. Both info and error may be null.
    MetafileInfo mi;
    RecordView v(data);
    auto fail = [&](const char* why) {
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    // 88 bytes is the smallest enhanced header, enough for the fields read below up to offset 87.
    // The signature at offset 40 is needed as well, because a type value of 1 alone would also fit
    // the start of a classic file.
    if (v.Has(0, 88) && v.U32(0) == EMR_HEADER && v.U32(40) == kEmfSignature) {
        mi.enhanced = true;
        // The header stores inclusive edges and FileRect() takes exclusive ones, hence the 1 added
        // in 64 bits. Bounds 0, 0, 99, 49 become a rectangle 100 by 50.
        mi.bounds = FileRect(v.I32(8), v.I32(12), int64_t(v.I32(16)) + 1, int64_t(v.I32(20)) + 1);
        mi.frame = FileRect(v.I32(24), v.I32(28), int64_t(v.I32(32)) + 1, int64_t(v.I32(36)) + 1);
        mi.records = v.U32(52);
        mi.refPixels = QSize(v.I32(72), v.I32(76));
        mi.refMillimeters = QSize(v.I32(80), v.I32(84));
    } else if (auto ph = PlaceableHeader::Read(data)) {
        // A placeable header alone is no picture: the 18-byte classic header must follow it.
        if (!v.Has(PlaceableHeader::kSize, 18))
            return fail("metafile header missing");
        mi.bounds = QRect(QPoint(ph->left, ph->top), QPoint(ph->right, ph->bottom)).normalized();
        mi.unitsPerInch = ph->inch;
    } else if (v.Has(0, 18) && (v.U16(0) == 1 || v.U16(0) == 2) && v.U16(2) == 9) {
        // A bare classic metafile: no box in the header.
    } else {
        return fail("not a metafile");
    }
    // For a bare classic file the struct arrives here as it was default-built, so the caller
    // learns no size and no units per inch.
    if (info)
        *info = mi;
    return true;
}

// ---- Recorder ----------------------------------------------------------------------------------

class EmfRecorder::Guard {
public:
    // While a Guard lives, an override that the base class calls back into sees a non-zero depth
    // and writes nothing, so one outside call is not recorded twice. Overrides come in two shapes:
    // those that write when m_depth is 0 and build the Guard afterwards, and those that build it
    // first and write when m_depth is 1. Mixing the two in one method would record nothing.
    explicit Guard(EmfRecorder& r) : m_r(r) { ++m_r.m_depth; }
    ~Guard() { --m_r.m_depth; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    EmfRecorder& m_r;
};

EmfRecorder::EmfRecorder(const QRect& frame, double dpi, const QString& description)
    : m_frame(frame), m_description(description)
{
    SetDeviceResolution(dpi, dpi);
    // Sized in inches, 20 by 12, so that the proportions hold at any resolution: 96 dpi gives 1920
    // by 1152 pixels. Finish() writes the device size into the header, from which a player derives
    // the dpi again.
    SetDeviceSize(int(std::lround(dpi * 20)), int(std::lround(dpi * 12)));   // a large screen
    SetTechnology(DT_RASDISPLAY);
    // The selections start out as stock handles, matching what a player begins with. The first
    // real selection can therefore pass the old handle to FreeHandle(), which writes no delete
    // record for it.
    m_penHandle = kStock | BLACK_PEN;
    m_brushHandle = kStock | WHITE_BRUSH;
    m_fontHandle = kStock | SYSTEM_FONT;
}

EmfRecorder::~EmfRecorder() = default;

// Starts a new record in the one shared buffer m_rec and writes its type and padded byte size. The
// returned reference stays good until the next Begin(), so nothing that records may run between
// here and the commit: it would replace the half-filled record.
RecordBuffer& EmfRecorder::Begin(uint32_t type, size_t size)
{
    m_rec = RecordBuffer(Pad4(size));
    m_rec.U32(0, type);
    m_rec.U32(4, uint32_t(Pad4(size)));
    return m_rec;
}

// Appends the record being built.
#define EMF_COMMIT()                                                                 \
    do {                                                                             \
        m_body.insert(m_body.end(), m_rec.bytes().begin(), m_rec.bytes().end());     \
        ++m_records;                                                                 \
    } while (0)

// Writes a record made of 32-bit values alone, in the order given, from offset 8. Colours and
// handles come in cast to int32_t, which keeps their bits.
void EmfRecorder::Simple(uint32_t type, std::initializer_list<int32_t> values)
{
    RecordBuffer& r = Begin(type, 8 + 4 * values.size());
    size_t off = 8;
    for (int32_t v : values) {
        r.I32(off, v);
        off += 4;
    }
    EMF_COMMIT();
}

void EmfRecorder::TouchDevice(const QRect& d)
{
    // m_bounds grows over the recording and ends up as the bounds in the file header. A null
    // rectangle stands for "nothing drawn yet".
    m_bounds = m_bounds.isNull() ? d : m_bounds.united(d);
}

void EmfRecorder::AppendRecord(std::span<const uint8_t> record)
{
    RecordView r(record);
    // Refused while another override is running, and when the size field disagrees with the span
    // or is not a multiple of four, since such a record would put a reader out of step with the
    // records after it. The refusal is silent.
    if (m_depth || !r.Has(0, 8) || r.U32(4) != record.size() || record.size() % 4)
        return;
    // The bytes go in as they are. The base context's state and the handle table m_used do not
    // learn of them, so a raw record that creates or selects objects is not tracked by the
    // recorder.
    m_body.insert(m_body.end(), record.begin(), record.end());
    ++m_records;
    // Records with a bounds rectangle in device units (the drawing ones) keep the header's bounds.
    if (r.Has(8, 16) && r.I32(8) <= r.I32(16) && r.I32(12) <= r.I32(20))
        TouchDevice(QRect(QPoint(r.I32(8), r.I32(12)), QPoint(r.I32(16), r.I32(20))));
}

void EmfRecorder::PutBounds(RecordBuffer& r, std::span<const QPoint> logical)
{
    // With no points, the bounds fields of the record are left as Begin() made them and the header
    // bounds do not grow.
    if (logical.empty())
        return;
    const QTransform t = LogicalToDevice();
    QRectF b;
    for (const QPoint& p : logical) {
        const QPointF d = t.map(QPointF(p));
        b = b.isNull() ? QRectF(d, QSizeF(0, 0)) : b.united(QRectF(d, QSizeF(0, 0)));
    }
    // Wide pens reach past the points.
    // Points far out (a transform of a picture from a file) are kept within 32 bits.
    const auto edge = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    // Half the pen's device width, rounded up, is added on each side: a pen 5 pixels wide gives 3.
    // The value passes through edge() like the coordinates, so edge plus pad stays within 2e9 and
    // fits an int.
    const int pad = edge(std::ceil(PenDeviceWidth() / 2));
    const QRect d(QPoint(edge(std::floor(b.left())) - pad, edge(std::floor(b.top())) - pad),
                  QPoint(edge(std::ceil(b.right())) + pad, edge(std::ceil(b.bottom())) + pad));
    // Offsets 8 to 23 hold the inclusive bounds rectangle in the drawing records that have one, so
    // the buffer must be at least 24 bytes long.
    r.I32(8, d.left());
    r.I32(12, d.top());
    r.I32(16, d.right());
    r.I32(20, d.bottom());
    TouchDevice(d);
}

void EmfRecorder::Touch(std::span<const QPoint> logical)
{
    // For records without a bounds field, such as EMR_LINETO. The scratch buffer has just the 24
    // bytes PutBounds() writes to and is thrown away; what remains is its call to TouchDevice().
    RecordBuffer scratch(24);
    PutBounds(scratch, logical);
}

// The list must begin with left, top, right and bottom, because the first four values are read
// back as two corners. Further values, such as the radial points of an arc, are written but take
// no part in the bounds.
void EmfRecorder::BoxRecord(uint32_t type, std::initializer_list<int32_t> values)
{
    Simple(type, values);
    const int32_t* v = values.begin();
    const QPoint corners[] = {{v[0], v[1]}, {v[2], v[3]}};
    Touch(corners);
}

void EmfRecorder::Points(uint32_t type, std::span<const QPoint> pts)
{
    // The layout is 8 bytes of record header, 16 of bounds, a 32-bit count at 24, and from 28 on 8
    // bytes per point. EmfPlayer::ReadPoints() expects the same offsets, 24 and 28.
    RecordBuffer& r = Begin(type, 28 + 8 * pts.size());
    PutBounds(r, pts);
    r.U32(24, uint32_t(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        r.I32(28 + 8 * i, pts[i].x());
        r.I32(32 + 8 * i, pts[i].y());
    }
    EMF_COMMIT();
}

void EmfRecorder::PolyPoints(uint32_t type, std::span<const QPoint> pts, std::span<const int> counts)
{
    size_t total = 0;
    for (int c : counts)
        total += size_t(std::max(0, c));
    // The points written are limited to those that exist, so the copy loop below cannot run past
    // pts. Negative counts weigh as zero both in this sum and in the count table.
    total = std::min(total, pts.size());
    RecordBuffer& r = Begin(type, 32 + 4 * counts.size() + 8 * total);
    // Begin() and PutBounds() both take the limited total, so the record size and the points
    // agree. The counts follow at offset 32 and the points come right behind the last count: with
    // two figures they start at 40.
    PutBounds(r, pts.subspan(0, total));
    r.U32(24, uint32_t(counts.size()));
    r.U32(28, uint32_t(total));
    size_t off = 32;
    for (int c : counts) {
        r.U32(off, uint32_t(std::max(0, c)));
        off += 4;
    }
    for (size_t i = 0; i < total; ++i) {
        r.I32(off, pts[i].x());
        r.I32(off + 4, pts[i].y());
        off += 8;
    }
    EMF_COMMIT();
}

// The first free slot of an object table from index first on, taken (the table grows by one
// when none is free).
static size_t TakeFreeSlot(std::vector<bool>& used, size_t first)
{
    // Taking the lowest free index is part of the contract for classic files, where a create
    // record names no slot and the player picks the lowest free one itself. The two sides must
    // choose alike.
    for (size_t i = first; i < used.size(); ++i)
        if (!used[i]) {
            used[i] = true;
            return i;
        }
    used.push_back(true);
    return used.size() - 1;
}

// The search starts at 1 because slot 0 of an enhanced metafile's table stands for the metafile
// itself. The table must already hold slot 0, since growing an empty one would hand out 0.
uint32_t EmfRecorder::NewHandle()
{
    return uint32_t(TakeFreeSlot(m_used, 1));
}

void EmfRecorder::FreeHandle(uint32_t h)
{
    if (h & kStock)
        return;
    // The delete record is written before the slot is marked free, so a later create record that
    // reuses the number comes after it in the file. Callers select another object first.
    Simple(EMR_DELETEOBJECT, {int32_t(h)});
    if (h < m_used.size())
        m_used[h] = false;
}

uint32_t EmfRecorder::MakePen(const LogPen& pen)
{
    // An invisible pen needs no object of its own: the stock handle does the job and takes no
    // slot.
    if (pen.Kind() == PS_NULL)
        return kStock | NULL_PEN;
    const uint32_t h = NewHandle();
    // The plain pen record holds just style, width and colour. Geometric, cosmetic and user-styled
    // pens need the extended record, which also carries the brush style and the dash lengths.
    if (pen.IsGeometric() || pen.cosmetic || pen.Kind() == PS_USERSTYLE) {
        // Dash lengths are written for PS_USERSTYLE pens alone and at most 16 of them, the same
        // limit the player applies on reading. Each adds 4 bytes after offset 52, so three dashes
        // make a 64-byte record.
        const size_t n = pen.Kind() == PS_USERSTYLE ? std::min<size_t>(pen.userStyle.size(), 16) : 0;
        RecordBuffer& r = Begin(EMR_EXTCREATEPEN, 52 + 4 * n);
        r.U32(8, h);
        r.U32(28, pen.style);
        // The extended record's width is unsigned, so a negative width is stored as 0 instead of
        // wrapping to a huge one.
        r.U32(32, uint32_t(std::max(0, pen.width)));
        r.U32(36, BS_SOLID);
        r.U32(40, pen.color);
        r.U32(44, 0);
        r.U32(48, uint32_t(n));
        for (size_t i = 0; i < n; ++i)
            r.U32(52 + 4 * i, pen.userStyle[i]);
    } else {
        RecordBuffer& r = Begin(EMR_CREATEPEN, 28);
        r.U32(8, h);
        r.U32(12, pen.style);
        r.I32(16, pen.width);
        r.I32(20, 0);
        r.U32(24, pen.color);
    }
    EMF_COMMIT();
    return h;
}

uint32_t EmfRecorder::MakeBrush(const LogBrush& b)
{
    if (b.style == BS_NULL)
        return kStock | NULL_BRUSH;
    const uint32_t h = NewHandle();
    // A pattern style without an image falls through to the plain record and comes out as a solid
    // brush in its colour.
    if ((b.style == BS_PATTERN || b.style == BS_DIBPATTERN) && !b.pattern.isNull()) {
        const bool mono = b.pattern.depth() == 1;
        // The DIB is split before Begin() because the record size depends on both parts.
        const SplitDib dib = Split(b.pattern);
        RecordBuffer& r = Begin(mono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT, 32 + dib.bmi.size() + dib.bits.size());
        r.U32(8, h);
        r.U32(12, 0);   // colours are RGB values
        // Offset of the DIB header inside the record: it follows the 32 fixed bytes, and the
        // pixels follow the header. With a 40-byte header the pixels start at 72.
        r.U32(16, 32);
        r.U32(20, uint32_t(dib.bmi.size()));
        r.U32(24, uint32_t(32 + dib.bmi.size()));
        r.U32(28, uint32_t(dib.bits.size()));
        r.Bytes(32, dib.bmi.data(), dib.bmi.size());
        r.Bytes(32 + dib.bmi.size(), dib.bits.data(), dib.bits.size());
    } else {
        RecordBuffer& r = Begin(EMR_CREATEBRUSHINDIRECT, 24);
        r.U32(8, h);
        // Whatever is not hatched is written as solid. Null brushes have already left above with
        // the stock handle.
        r.U32(12, b.style == BS_HATCHED ? BS_HATCHED : BS_SOLID);
        r.U32(16, b.color);
        r.U32(20, uint32_t(b.hatch));
    }
    EMF_COMMIT();
    return h;
}

// These setters write the caller's arguments before the base call, whatever that call returns. The
// Guard has to come after the write: with it first, m_depth would be 1 and the test would fail.
// The scale calls store their four arguments in call order, which is the order the player reads
// them in.
int EmfRecorder::SetMapMode(int mode) { if (!m_depth) Simple(EMR_SETMAPMODE, {mode}); Guard g(*this); return DC::SetMapMode(mode); }
QPoint EmfRecorder::SetWindowOrg(int x, int y) { if (!m_depth) Simple(EMR_SETWINDOWORGEX, {x, y}); Guard g(*this); return DC::SetWindowOrg(x, y); }
QSize EmfRecorder::SetWindowExt(int x, int y) { if (!m_depth) Simple(EMR_SETWINDOWEXTEX, {x, y}); Guard g(*this); return DC::SetWindowExt(x, y); }
QPoint EmfRecorder::SetViewportOrg(int x, int y) { if (!m_depth) Simple(EMR_SETVIEWPORTORGEX, {x, y}); Guard g(*this); return DC::SetViewportOrg(x, y); }
QSize EmfRecorder::SetViewportExt(int x, int y) { if (!m_depth) Simple(EMR_SETVIEWPORTEXTEX, {x, y}); Guard g(*this); return DC::SetViewportExt(x, y); }
QSize EmfRecorder::ScaleWindowExt(int a, int b, int c, int d) { if (!m_depth) Simple(EMR_SCALEWINDOWEXTEX, {a, b, c, d}); Guard g(*this); return DC::ScaleWindowExt(a, b, c, d); }
QSize EmfRecorder::ScaleViewportExt(int a, int b, int c, int d) { if (!m_depth) Simple(EMR_SCALEVIEWPORTEXTEX, {a, b, c, d}); Guard g(*this); return DC::ScaleViewportExt(a, b, c, d); }

// Writes the six numbers of an affine transform as 32-bit floats: the two by two part row by row,
// then the translation. EmfPlayer::Play() reads them back in this order from offset 8.
static void PutXform(RecordBuffer& r, size_t off, const QTransform& t)
{
    r.F32(off, float(t.m11()));
    r.F32(off + 4, float(t.m12()));
    r.F32(off + 8, float(t.m21()));
    r.F32(off + 12, float(t.m22()));
    r.F32(off + 16, float(t.dx()));
    r.F32(off + 20, float(t.dy()));
}

bool EmfRecorder::SetWorldTransform(const QTransform& t)
{
    Guard g(*this);
    // The base call runs first, so a transform it refuses leaves no record. Because the Guard is
    // already in place, the outermost call is the one that sees m_depth 1.
    if (!DC::SetWorldTransform(t))
        return false;
    if (m_depth == 1) {
        PutXform(Begin(EMR_SETWORLDTRANSFORM, 32), 8, t);
        EMF_COMMIT();
    }
    return true;
}

bool EmfRecorder::ModifyWorldTransform(const QTransform& t, int mode)
{
    Guard g(*this);
    if (!DC::ModifyWorldTransform(t, mode))
        return false;
    // The mode follows the 24 bytes of the transform, at offset 32. The player passes both on to
    // ModifyWorldTransform().
    if (m_depth == 1) {
        RecordBuffer& r = Begin(EMR_MODIFYWORLDTRANSFORM, 36);
        PutXform(r, 8, t);
        r.U32(32, uint32_t(mode));
        EMF_COMMIT();
    }
    return true;
}

LogPen EmfRecorder::SelectPen(const LogPen& pen)
{
    // Selecting a pen equal to the current one writes nothing, which keeps repeated selections
    // from filling the file with create and delete records.
    if (!m_depth && !(pen == GetPen())) {
        const uint32_t h = MakePen(pen);
        // The order is create, select, then delete the old one. Deleting first would remove an
        // object that is still selected at that point of the file.
        Simple(EMR_SELECTOBJECT, {int32_t(h)});
        FreeHandle(m_penHandle);
        m_penHandle = h;
    }
    Guard g(*this);
    return DC::SelectPen(pen);
}

// Works as SelectPen() does, with m_brushHandle naming the brush that is selected at the current
// end of the recording. FillRect() relies on that member to put the brush back.
LogBrush EmfRecorder::SelectBrush(const LogBrush& brush)
{
    if (!m_depth && !(brush == GetBrush())) {
        const uint32_t h = MakeBrush(brush);
        Simple(EMR_SELECTOBJECT, {int32_t(h)});
        FreeHandle(m_brushHandle);
        m_brushHandle = h;
    }
    Guard g(*this);
    return DC::SelectBrush(brush);
}

LogFont EmfRecorder::SelectFont(const LogFont& font)
{
    if (!m_depth && !(font == GetFont())) {
        const uint32_t h = NewHandle();
        // The font goes in at offset 12, behind the 8-byte record header and the handle.
        // LogFont::Read(r, 12) is the counterpart in the player.
        RecordBuffer& r = Begin(EMR_EXTCREATEFONTINDIRECTW, 12 + LogFont::kSize);
        r.U32(8, h);
        font.Write(r, 12);
        EMF_COMMIT();
        Simple(EMR_SELECTOBJECT, {int32_t(h)});
        FreeHandle(m_fontHandle);
        m_fontHandle = h;
    }
    Guard g(*this);
    return DC::SelectFont(font);
}

int EmfRecorder::SetROP2(int v) { if (!m_depth) Simple(EMR_SETROP2, {v}); Guard g(*this); return DC::SetROP2(v); }
int EmfRecorder::SetBkMode(int v) { if (!m_depth) Simple(EMR_SETBKMODE, {v}); Guard g(*this); return DC::SetBkMode(v); }
COLORREF EmfRecorder::SetBkColor(COLORREF c) { if (!m_depth) Simple(EMR_SETBKCOLOR, {int32_t(c)}); Guard g(*this); return DC::SetBkColor(c); }
COLORREF EmfRecorder::SetTextColor(COLORREF c) { if (!m_depth) Simple(EMR_SETTEXTCOLOR, {int32_t(c)}); Guard g(*this); return DC::SetTextColor(c); }
uint32_t EmfRecorder::SetTextAlign(uint32_t a) { if (!m_depth) Simple(EMR_SETTEXTALIGN, {int32_t(a)}); Guard g(*this); return DC::SetTextAlign(a); }
int EmfRecorder::SetPolyFillMode(int v) { if (!m_depth) Simple(EMR_SETPOLYFILLMODE, {v}); Guard g(*this); return DC::SetPolyFillMode(v); }
int EmfRecorder::SetStretchBltMode(int v) { if (!m_depth) Simple(EMR_SETSTRETCHBLTMODE, {v}); Guard g(*this); return DC::SetStretchBltMode(v); }
int EmfRecorder::SetArcDirection(int v) { if (!m_depth) Simple(EMR_SETARCDIRECTION, {v}); Guard g(*this); return DC::SetArcDirection(v); }
QPoint EmfRecorder::SetBrushOrg(int x, int y) { if (!m_depth) Simple(EMR_SETBRUSHORGEX, {x, y}); Guard g(*this); return DC::SetBrushOrg(x, y); }
double EmfRecorder::SetMiterLimit(double l)
{
    // The record stores a whole number, so 2.4 is written as 2, and limits below 1 are not
    // recorded. The cap of 1e9 keeps the rounded value within 32 bits. The base call below still
    // gets the exact value.
    if (!m_depth && l >= 1)
        Simple(EMR_SETMITERLIMIT, {int32_t(std::lround(std::min(l, 1e9)))});
    Guard g(*this);
    return DC::SetMiterLimit(l);
}

QPoint EmfRecorder::MoveTo(int x, int y) { if (!m_depth) Simple(EMR_MOVETOEX, {x, y}); Guard g(*this); return DC::MoveTo(x, y); }

bool EmfRecorder::LineTo(int x, int y)
{
    if (!m_depth) {
        Simple(EMR_LINETO, {x, y});
        // The start of the line is read here, before DC::LineTo() moves the current position to
        // the end point.
        const QPoint pts[] = {GetCurrentPosition(), {x, y}};
        Touch(pts);
    }
    Guard g(*this);
    return DC::LineTo(x, y);
}

// Lists too short to draw anything are not recorded: two points are the minimum for a line or
// polygon and four for a first Bézier curve. The "To" forms start at the current position, so one
// point is enough for them to be written.
bool EmfRecorder::Polyline(std::span<const QPoint> p) { if (!m_depth && p.size() >= 2) Points(EMR_POLYLINE, p); Guard g(*this); return DC::Polyline(p); }
bool EmfRecorder::PolylineTo(std::span<const QPoint> p) { if (!m_depth && !p.empty()) Points(EMR_POLYLINETO, p); Guard g(*this); return DC::PolylineTo(p); }
bool EmfRecorder::Polygon(std::span<const QPoint> p) { if (!m_depth && p.size() >= 2) Points(EMR_POLYGON, p); Guard g(*this); return DC::Polygon(p); }
bool EmfRecorder::PolyBezier(std::span<const QPoint> p) { if (!m_depth && p.size() >= 4) Points(EMR_POLYBEZIER, p); Guard g(*this); return DC::PolyBezier(p); }
bool EmfRecorder::PolyBezierTo(std::span<const QPoint> p) { if (!m_depth && !p.empty()) Points(EMR_POLYBEZIERTO, p); Guard g(*this); return DC::PolyBezierTo(p); }

bool EmfRecorder::PolyPolyline(std::span<const QPoint> p, std::span<const int> c)
{
    Guard g(*this);
    // The base call checks points against counts, and a refused call leaves no record. That keeps
    // the sum of the counts in step with the points, which the player insists on.
    if (!DC::PolyPolyline(p, c))
        return false;
    if (m_depth == 1)
        PolyPoints(EMR_POLYPOLYLINE, p, c);
    return true;
}

bool EmfRecorder::PolyPolygon(std::span<const QPoint> p, std::span<const int> c)
{
    Guard g(*this);
    if (!DC::PolyPolygon(p, c))
        return false;
    if (m_depth == 1)
        PolyPoints(EMR_POLYPOLYGON, p, c);
    return true;
}

bool EmfRecorder::PolyDraw(std::span<const QPoint> p, std::span<const uint8_t> t)
{
    Guard g(*this);
    if (!DC::PolyDraw(p, t))
        return false;
    if (m_depth == 1) {
        // Nine bytes per point: eight for the coordinates and one for the type. The types follow
        // as a block behind the last point, so with 4 points they start at 28 + 32 = 60, and the
        // record is padded from 64 bytes as needed.
        RecordBuffer& r = Begin(EMR_POLYDRAW, 28 + 9 * p.size());
        PutBounds(r, p);
        r.U32(24, uint32_t(p.size()));
        for (size_t i = 0; i < p.size(); ++i) {
            r.I32(28 + 8 * i, p[i].x());
            r.I32(32 + 8 * i, p[i].y());
            r.U8(28 + 8 * p.size() + i, t[i]);
        }
        EMF_COMMIT();
    }
    return true;
}

// The box is recorded as given, without sorting its corners, so a flipped box reaches the player
// flipped as well.
bool EmfRecorder::Rectangle(int l, int t, int r, int b) { if (!m_depth) BoxRecord(EMR_RECTANGLE, {l, t, r, b}); Guard g(*this); return DC::Rectangle(l, t, r, b); }
bool EmfRecorder::Ellipse(int l, int t, int r, int b) { if (!m_depth) BoxRecord(EMR_ELLIPSE, {l, t, r, b}); Guard g(*this); return DC::Ellipse(l, t, r, b); }
bool EmfRecorder::RoundRect(int l, int t, int r, int b, int ew, int eh)
{
    if (!m_depth)
        BoxRecord(EMR_ROUNDRECT, {l, t, r, b, ew, eh});
    Guard g(*this);
    return DC::RoundRect(l, t, r, b, ew, eh);
}
bool EmfRecorder::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_depth)
        BoxRecord(EMR_ARC, {l, t, r, b, xs, ys, xe, ye});
    Guard g(*this);
    return DC::Arc(l, t, r, b, xs, ys, xe, ye);
}
bool EmfRecorder::ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_depth)
        BoxRecord(EMR_ARCTO, {l, t, r, b, xs, ys, xe, ye});
    Guard g(*this);
    return DC::ArcTo(l, t, r, b, xs, ys, xe, ye);
}
bool EmfRecorder::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_depth)
        BoxRecord(EMR_CHORD, {l, t, r, b, xs, ys, xe, ye});
    Guard g(*this);
    return DC::Chord(l, t, r, b, xs, ys, xe, ye);
}
bool EmfRecorder::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!m_depth)
        BoxRecord(EMR_PIE, {l, t, r, b, xs, ys, xe, ye});
    Guard g(*this);
    return DC::Pie(l, t, r, b, xs, ys, xe, ye);
}

bool EmfRecorder::AngleArc(int x, int y, uint32_t radius, float start, float sweep)
{
    Guard g(*this);
    if (!DC::AngleArc(x, y, radius, start, sweep))
        return false;
    if (m_depth == 1) {
        RecordBuffer& r = Begin(EMR_ANGLEARC, 28);
        r.I32(8, x);
        r.I32(12, y);
        r.U32(16, radius);
        r.F32(20, start);
        r.F32(24, sweep);
        EMF_COMMIT();
        // The square around the full circle stands in for the arc when the bounds grow. The record
        // has no bounds field of its own, which is why Touch() is called separately, after the
        // commit.
        const QPoint c[] = {{x - int(radius), y - int(radius)}, {x + int(radius), y + int(radius)}};
        Touch(c);
    }
    return true;
}

// Fills and frames through a temporary brush, as a recording device does.
bool EmfRecorder::FillRect(const QRect& rc, const LogBrush& brush)
{
    // Writes five steps: create the brush, select it, a pattern blit, select the old brush again,
    // delete the temporary one. The recorder's own m_brushHandle does not change meanwhile.
    if (!m_depth) {
        const uint32_t h = MakeBrush(brush);
        Simple(EMR_SELECTOBJECT, {int32_t(h)});
        RecordBuffer& r = Begin(EMR_BITBLT, 100);
        const QPoint c[] = {rc.topLeft(), {rc.left() + rc.width(), rc.top() + rc.height()}};
        PutBounds(r, c);
        r.I32(24, rc.left());
        r.I32(28, rc.top());
        r.I32(32, rc.width());
        r.I32(36, rc.height());
        // PATCOPY uses no source. The player turns a record of this type whose bitmap header size
        // is 0 into a PatBlt().
        r.U32(40, PATCOPY);
        PutXform(r, 52, QTransform());
        EMF_COMMIT();
        // The former brush is selected again before FreeHandle(), so the brush that gets deleted
        // is no longer in use. Later drawing records then find the brush the caller had selected.
        Simple(EMR_SELECTOBJECT, {int32_t(m_brushHandle)});
        FreeHandle(h);
    }
    Guard g(*this);
    return DC::FillRect(rc, brush);
}

bool EmfRecorder::FrameRect(const QRect& r, const LogBrush& brush)
{
    if (!m_depth) {
        // Region records hold device units, unlike rectangle records, so the logical rectangle is
        // converted first. The brush handle travels inside the record and needs no selection.
        // Frame width and height are both 1.
        const QRect d = DeviceRectOf(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        const uint32_t h = MakeBrush(brush);
        RegionRecord(EMR_FRAMERGN, QRegion(d), h, 1, 1, 0);
        FreeHandle(h);
    }
    Guard g(*this);
    return DC::FrameRect(r, brush);
}

bool EmfRecorder::InvertRect(const QRect& r)
{
    // An inversion needs no brush, so none is passed and the record keeps its shorter 28-byte
    // head.
    if (!m_depth)
        RegionRecord(EMR_INVERTRGN, QRegion(DeviceRectOf(r.left(), r.top(), r.left() + r.width(), r.top() + r.height())),
                     std::nullopt, 0, 0, 0);
    Guard g(*this);
    return DC::InvertRect(r);
}

bool EmfRecorder::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    if (!m_depth) {
        RecordBuffer& r = Begin(EMR_BITBLT, 100);
        // The two corners are the origin and the origin plus the size; a negative width or height
        // simply puts the second corner on the other side.
        const QPoint c[] = {{x, y}, {x + w, y + h}};
        PutBounds(r, c);
        r.I32(24, x);
        r.I32(28, y);
        r.I32(32, w);
        r.I32(36, h);
        r.U32(40, rop);
        PutXform(r, 52, QTransform());
        EMF_COMMIT();
    }
    Guard g(*this);
    return DC::PatBlt(x, y, w, h, rop);
}

COLORREF EmfRecorder::SetPixel(int x, int y, COLORREF c)
{
    if (!m_depth) {
        // The record has no bounds, so the pixel is added to the header bounds by hand.
        Simple(EMR_SETPIXELV, {x, y, int32_t(c)});
        const QPoint p[] = {{x, y}};
        Touch(p);
    }
    Guard g(*this);
    return DC::SetPixel(x, y, c);
}

void EmfRecorder::RegionRecord(uint32_t type, const QRegion& rgn, std::optional<uint32_t> brush, int w, int h, int mode)
{
    const size_t n = size_t(rgn.rectCount());
    // A region without rectangles writes no region data, and the size field says 0. For a clip
    // record that is how a null region is expressed: with RGN_COPY the player goes back to the
    // caller's clip.
    const size_t rgnSize = n ? 32 + 16 * n : 0;
    size_t head;
    // Size of the fixed part, which is also the offset of the region data. The player uses the
    // same numbers: 32 for a fill, 40 for a frame, 28 for invert and paint, 16 for a clip change.
    // Changing one side alone would make it read rectangles from the wrong place.
    switch (type) {
    case EMR_FILLRGN: head = 32; break;
    case EMR_FRAMERGN: head = 40; break;
    case EMR_EXTSELECTCLIPRGN: head = 16; break;
    default: head = 28; break;   // invert, paint
    }
    RecordBuffer& r = Begin(type, head + rgnSize);
    const QRect b = rgn.boundingRect();
    // A clip record has no bounds and no brush, and since it draws nothing it does not grow the
    // header bounds either.
    if (type == EMR_EXTSELECTCLIPRGN) {
        r.U32(8, uint32_t(rgnSize));
        r.U32(12, uint32_t(mode));
    } else {
        r.I32(8, b.left());
        r.I32(12, b.top());
        r.I32(16, b.right());
        r.I32(20, b.bottom());
        r.U32(24, uint32_t(rgnSize));
        if (brush)
            r.U32(28, *brush);
        if (type == EMR_FRAMERGN) {
            r.I32(32, w);
            r.I32(36, h);
        }
        if (!b.isEmpty())
            TouchDevice(b);
    }
    if (n) {
        // The 32-byte region header: its own size, type 1 for rectangles, the number of
        // rectangles, their size in bytes, then the bounding box. Two rectangles give 32 bytes of
        // data, and 64 together with the header.
        r.U32(head, 32);
        r.U32(head + 4, 1);
        r.U32(head + 8, uint32_t(n));
        r.U32(head + 12, uint32_t(16 * n));
        r.I32(head + 16, b.left());
        r.I32(head + 20, b.top());
        // Edges in region data are exclusive, while the record's bounds above are inclusive. A
        // region from x = 10 with width 5 is written as 14 there and as 15 here.
        r.I32(head + 24, b.left() + b.width());
        r.I32(head + 28, b.top() + b.height());
        size_t off = head + 32;
        for (const QRect& q : rgn) {
            r.I32(off, q.left());
            r.I32(off + 4, q.top());
            r.I32(off + 8, q.left() + q.width());
            r.I32(off + 12, q.top() + q.height());
            off += 16;
        }
    }
    EMF_COMMIT();
}

bool EmfRecorder::FillRgn(const Region& rgn, const LogBrush& brush)
{
    // The region record names its brush directly, so the temporary brush can be deleted right
    // after it without being selected.
    if (!m_depth) {
        const uint32_t h = MakeBrush(brush);
        RegionRecord(EMR_FILLRGN, rgn.qregion(), h, 0, 0, 0);
        FreeHandle(h);
    }
    Guard g(*this);
    return DC::FillRgn(rgn, brush);
}

bool EmfRecorder::FrameRgn(const Region& rgn, const LogBrush& brush, int w, int h)
{
    // A frame without thickness is not recorded. The base call still gets it and decides on the
    // return value.
    if (!m_depth && w > 0 && h > 0) {
        const uint32_t b = MakeBrush(brush);
        RegionRecord(EMR_FRAMERGN, rgn.qregion(), b, w, h, 0);
        FreeHandle(b);
    }
    Guard g(*this);
    return DC::FrameRgn(rgn, brush, w, h);
}

bool EmfRecorder::PaintRgn(const Region& rgn) { if (!m_depth) RegionRecord(EMR_PAINTRGN, rgn.qregion(), std::nullopt, 0, 0, 0); Guard g(*this); return DC::PaintRgn(rgn); }
bool EmfRecorder::InvertRgn(const Region& rgn) { if (!m_depth) RegionRecord(EMR_INVERTRGN, rgn.qregion(), std::nullopt, 0, 0, 0); Guard g(*this); return DC::InvertRgn(rgn); }

// Path brackets are recorded as they come. The drawing calls between them are recorded too, since
// a player has to rebuild the path from them.
bool EmfRecorder::BeginPath() { if (!m_depth) Simple(EMR_BEGINPATH, {}); Guard g(*this); return DC::BeginPath(); }
bool EmfRecorder::EndPath() { if (!m_depth) Simple(EMR_ENDPATH, {}); Guard g(*this); return DC::EndPath(); }
bool EmfRecorder::AbortPath() { if (!m_depth) Simple(EMR_ABORTPATH, {}); Guard g(*this); return DC::AbortPath(); }
bool EmfRecorder::CloseFigure() { if (!m_depth) Simple(EMR_CLOSEFIGURE, {}); Guard g(*this); return DC::CloseFigure(); }
bool EmfRecorder::FlattenPath() { if (!m_depth) Simple(EMR_FLATTENPATH, {}); Guard g(*this); return DC::FlattenPath(); }
bool EmfRecorder::WidenPath() { if (!m_depth) Simple(EMR_WIDENPATH, {}); Guard g(*this); return DC::WidenPath(); }
// The mode says how the path combines with the clip. On playing, Playback::Confine() follows this
// call to keep the result inside the caller's clip.
bool EmfRecorder::SelectClipPath(int mode) { if (!m_depth) Simple(EMR_SELECTCLIPPATH, {mode}); Guard g(*this); return DC::SelectClipPath(mode); }

static std::vector<QPoint> PathPoints(const DC& dc)
{
    std::vector<QPoint> pts;
    dc.GetPath(&pts, nullptr);
    return pts;
}

// The three path-drawing records carry only the bounds of the path they use.
void EmfRecorder::RecordPathUse(uint32_t type)
{
    // Called before the Guard is built in the three methods below, so a depth of 0 means the
    // outermost call.
    if (m_depth)
        return;
    const std::vector<QPoint> pts = PathPoints(*this);
    RecordBuffer& r = Begin(type, 24);
    PutBounds(r, pts);
    EMF_COMMIT();
}

bool EmfRecorder::FillPath()
{
    // Has to run before the base call, because drawing a path uses it up, as in Win32, and its
    // points could not be read afterwards.
    RecordPathUse(EMR_FILLPATH);
    Guard g(*this);
    return DC::FillPath();
}

bool EmfRecorder::StrokePath()
{
    RecordPathUse(EMR_STROKEPATH);
    Guard g(*this);
    return DC::StrokePath();
}

bool EmfRecorder::StrokeAndFillPath()
{
    RecordPathUse(EMR_STROKEANDFILLPATH);
    Guard g(*this);
    return DC::StrokeAndFillPath();
}

// Forwards without a Guard of its own, so that ExtSelectClipRgn() sees depth 0 and writes the
// record.
int EmfRecorder::SelectClipRgn(const Region* rgn) { return ExtSelectClipRgn(rgn, RGN_COPY); }

int EmfRecorder::ExtSelectClipRgn(const Region* rgn, int mode)
{
    if (!m_depth)
        RegionRecord(EMR_EXTSELECTCLIPRGN, rgn ? rgn->qregion() : QRegion(), std::nullopt, 0, 0, mode);
    Guard g(*this);
    return DC::ExtSelectClipRgn(rgn, mode);
}

int EmfRecorder::IntersectClipRect(int l, int t, int r, int b) { if (!m_depth) Simple(EMR_INTERSECTCLIPRECT, {l, t, r, b}); Guard g(*this); return DC::IntersectClipRect(l, t, r, b); }
int EmfRecorder::ExcludeClipRect(int l, int t, int r, int b) { if (!m_depth) Simple(EMR_EXCLUDECLIPRECT, {l, t, r, b}); Guard g(*this); return DC::ExcludeClipRect(l, t, r, b); }
int EmfRecorder::OffsetClipRgn(int dx, int dy) { if (!m_depth) Simple(EMR_OFFSETCLIPRGN, {dx, dy}); Guard g(*this); return DC::OffsetClipRgn(dx, dy); }
int EmfRecorder::SaveDC() { if (!m_depth) Simple(EMR_SAVEDC, {}); Guard g(*this); return DC::SaveDC(); }

bool EmfRecorder::RestoreDC(int level)
{
    // The record holds a relative level; an absolute one is turned into the same step back.
    Guard g(*this);
    // Worked out before the base call changes the save level. With GetSaveLevel() at 3, restoring
    // level 2 gives 2 - 3 - 1 = -2, two steps back. Zero and negative levels are relative already
    // and stay as they are.
    const int rel = level > 0 ? level - GetSaveLevel() - 1 : level;
    if (!DC::RestoreDC(level))
        return false;
    if (m_depth == 1) {
        // A refused restore has returned above, so this record stands for a state change that
        // happened. The base context now holds the restored pen, brush and font, and the
        // selections below are made from them.
        Simple(EMR_RESTOREDC, {rel});
        // Handles of the restored objects may have been deleted since; select fresh ones.
        const uint32_t p = MakePen(GetPen());
        Simple(EMR_SELECTOBJECT, {int32_t(p)});
        FreeHandle(m_penHandle);
        m_penHandle = p;
        const uint32_t b = MakeBrush(GetBrush());
        Simple(EMR_SELECTOBJECT, {int32_t(b)});
        FreeHandle(m_brushHandle);
        m_brushHandle = b;
        // The same create, select, delete order as in SelectFont(), which cannot be used here: it
        // would compare the restored font with itself and write nothing.
        const uint32_t f = NewHandle();
        RecordBuffer& r = Begin(EMR_EXTCREATEFONTINDIRECTW, 12 + LogFont::kSize);
        r.U32(8, f);
        GetFont().Write(r, 12);
        m_body.insert(m_body.end(), m_rec.bytes().begin(), m_rec.bytes().end());
        ++m_records;
        Simple(EMR_SELECTOBJECT, {int32_t(f)});
        FreeHandle(m_fontHandle);
        m_fontHandle = f;
    }
    return true;
}

bool EmfRecorder::ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text, std::span<const int> dx)
{
    Guard g(*this);
    if (m_depth == 1) {
        const bool pdy = options & ETO_PDY;
        // Too few advances end the call before anything is written. With ETO_PDY there are two
        // values per character, so five characters need ten.
        if (!dx.empty() && dx.size() < size_t(text.size()) * (pdy ? 2 : 1))
            return false;
        std::vector<int> adv(dx.begin(), dx.end());
        if (adv.empty()) {
            // The player needs the advances: record those this context measures.
            std::vector<int> ext;
            GetTextExtentExPoint(text, 0, nullptr, &ext);
            // The measured extents are running totals, while the record wants the step of each
            // character: extents 7, 12, 20 become advances 7, 5, 8.
            for (size_t i = 0; i < ext.size(); ++i)
                adv.push_back(ext[i] - (i ? ext[i - 1] : 0));
            // Measured advances are one per character, so the flag that announces pairs has to go
            // from the recorded options, or a player would read twice as many values.
            options &= ~uint32_t(ETO_PDY);
        }
        const size_t n = size_t(text.size());
        const size_t strBytes = Pad4(2 * n);
        // 76 fixed bytes, the string padded to four, then the advances. For three characters the
        // string takes 6 bytes padded to 8, so the advances start at 84 and the record is 96 bytes
        // long.
        RecordBuffer& r = Begin(EMR_EXTTEXTOUTW, 76 + strBytes + 4 * adv.size());
        const QSize ext = GetTextExtentPoint32(text);
        const QPoint c[] = {{x, y}, {x + ext.width(), y + ext.height()}, {x - ext.width(), y - ext.height()}};
        PutBounds(r, c);
        r.U32(24, uint32_t(GetGraphicsMode()));
        r.I32(36, x);
        r.I32(40, y);
        r.U32(44, uint32_t(n));
        r.U32(48, 76);
        r.U32(52, options);
        // Without a rectangle these fields are left alone, which does no harm because the player
        // looks at them just when the options ask for an opaque or clipped rectangle.
        if (rect) {
            r.I32(56, rect->left());
            r.I32(60, rect->top());
            r.I32(64, rect->left() + rect->width());
            r.I32(68, rect->top() + rect->height());
        }
        r.U32(72, uint32_t(76 + strBytes));
        r.Utf16(76, text);
        for (size_t i = 0; i < adv.size(); ++i)
            r.I32(76 + strBytes + 4 * i, adv[i]);
        EMF_COMMIT();
    }
    return DC::ExtTextOut(x, y, options, rect, text, dx);
}

bool EmfRecorder::ExtTextOutA(int x, int y, uint32_t options, const QRect* rect, const QByteArray& bytes,
                              std::span<const int> dx, const QString& unicode)
{
    const size_t n = size_t(bytes.size());
    // Advances are counted per byte here, not per character. This check comes before anything is
    // recorded.
    if (!dx.empty() && dx.size() < n)
        return false;
    if (!m_depth) {
        const size_t strBytes = Pad4(n);
        // The record carries one value per byte, so the flag for x and y pairs must not be set in
        // it.
        options &= ~uint32_t(ETO_PDY);
        RecordBuffer& r = Begin(EMR_EXTTEXTOUTA, 76 + strBytes + (dx.empty() ? 0 : 4 * n));
        const QSize ext = GetTextExtentPoint32(unicode);
        const QPoint c[] = {{x, y}, {x + ext.width(), y + ext.height()}, {x - ext.width(), y - ext.height()}};
        PutBounds(r, c);
        r.U32(24, uint32_t(GetGraphicsMode()));
        r.I32(36, x);
        r.I32(40, y);
        r.U32(44, uint32_t(n));
        r.U32(48, 76);
        r.U32(52, options);
        if (rect) {
            r.I32(56, rect->left());
            r.I32(60, rect->top());
            r.I32(64, rect->left() + rect->width());
            r.I32(68, rect->top() + rect->height());
        }
        // Offset 0 says that no advances follow. The player then passes none and the text is laid
        // out by the target's own font metrics.
        r.U32(72, dx.empty() ? 0 : uint32_t(76 + strBytes));
        r.Bytes(76, bytes.constData(), n);
        for (size_t i = 0; i < dx.size() && i < n; ++i)
            r.I32(76 + strBytes + 4 * i, dx[i]);
        m_body.insert(m_body.end(), m_rec.bytes().begin(), m_rec.bytes().end());
        ++m_records;
    }
    Guard g(*this);
    // The base context gets the decoded text without advances, since those belong to bytes and a
    // two-byte character would throw off the pairing.
    return DC::ExtTextOut(x, y, options & ~uint32_t(ETO_PDY), rect, unicode, {});
}

static void PutStretchDib(RecordBuffer& r, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                          const SplitDib& dib, uint32_t rop)
{
    // The destination position sits at 24 and its size far off at 72, with the source rectangle
    // between them; the player reads the same scattered offsets. The DIB header starts at 80 and
    // the pixels follow it directly.
    r.I32(24, x);
    r.I32(28, y);
    r.I32(32, sx);
    r.I32(36, sy);
    r.I32(40, sw);
    r.I32(44, sh);
    r.U32(48, 80);
    r.U32(52, uint32_t(dib.bmi.size()));
    r.U32(56, uint32_t(80 + dib.bmi.size()));
    r.U32(60, uint32_t(dib.bits.size()));
    r.U32(64, 0);
    r.U32(68, rop);
    r.I32(72, w);
    r.I32(76, h);
    r.Bytes(80, dib.bmi.data(), dib.bmi.size());
    r.Bytes(80 + dib.bmi.size(), dib.bits.data(), dib.bits.size());
}

bool EmfRecorder::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop)
{
    if (!m_depth) {
        // Byte 16 to 23 of a raster operation is its truth table. Each pair of two-bit groups in
        // it differs only in the source bit, so equal groups mean the source does not matter.
        // PATCOPY has 0xF0: both sides give 0x30. SRCCOPY has 0xCC: 0x33 against 0x00, so it needs
        // a source.
        const uint32_t code = (rop >> 16) & 0xFF;
        if (((code >> 2) & 0x33) == (code & 0x33)) {
            Guard g(*this);
            PatBlt(x, y, w, h, rop);   // no source: recorded as a pattern blit
            return true;
        }
        if (src.isNull() || !sw || !sh)
            return false;
        // Only the source rectangle is stored, mirrored as asked.
        const QRect sr = QRect(QPoint(std::min(sx, sx + sw), std::min(sy, sy + sh)), QSize(std::abs(sw), std::abs(sh)));
        // A negative source size means mirroring, and it is applied to the stored copy. With sx =
        // 10 and sw = -4, columns 6 to 9 are cut out and flipped, and the record can state a plain
        // source rectangle from 0, 0 with positive sizes.
        const QImage part = src.copy(sr).mirrored(sw < 0, sh < 0);
        const SplitDib dib = Split(part);
        if (dib.bmi.empty())
            return false;
        RecordBuffer& r = Begin(EMR_STRETCHDIBITS, 80 + dib.bmi.size() + dib.bits.size());
        const QPoint c[] = {{x, y}, {x + w, y + h}};
        PutBounds(r, c);
        PutStretchDib(r, x, y, w, h, 0, 0, part.width(), part.height(), dib, rop);
        EMF_COMMIT();
    }
    Guard g(*this);
    return DC::StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
}

int EmfRecorder::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop)
{
    if (!m_depth) {
        // The entire image is stored here along with the caller's source rectangle, unlike
        // StretchBlt(), which stores the cut-out alone. An image that gives no DIB ends the call
        // with 0 before anything is recorded.
        const SplitDib dib = Split(src);
        if (dib.bmi.empty())
            return 0;
        RecordBuffer& r = Begin(EMR_STRETCHDIBITS, 80 + dib.bmi.size() + dib.bits.size());
        const QPoint c[] = {{x, y}, {x + w, y + h}};
        PutBounds(r, c);
        PutStretchDib(r, x, y, w, h, sx, sy, sw, sh, dib, rop);
        EMF_COMMIT();
    }
    Guard g(*this);
    return DC::StretchDIBits(x, y, w, h, sx, sy, sw, sh, src, rop);
}

bool EmfRecorder::GdiComment(std::span<const uint8_t> data)
{
    if (!m_depth) {
        // The data starts at offset 12, behind its byte count. The record is padded to four bytes
        // while the count keeps the real length, so a reader does not see the padding as data.
        RecordBuffer& r = Begin(EMR_GDICOMMENT, 12 + data.size());
        r.U32(8, uint32_t(data.size()));
        r.Bytes(12, data.data(), data.size());
        EMF_COMMIT();
    }
    return true;
}

int EmfRecorder::Escape(int escape, std::span<const uint8_t> in)
{
    // A comment sent as an escape becomes a comment record, so both ways of sending one look alike
    // in the file.
    if (escape == MFCOMMENT)
        return GdiComment(in) ? 1 : 0;
    if (escape == QUERYESCSUPPORT) {
        // The query's input is the number of the escape asked about. An input shorter than four
        // bytes is treated as asking for 0.
        const uint32_t q = in.size() >= 4 ? GetU32(in.data()) : 0;
        return q == MFCOMMENT || q == PASSTHROUGH || q == POSTSCRIPT_PASSTHROUGH ? 1 : 0;
    }
    // Other escapes are stored for the player to pass on. Nothing is carried out here, and the
    // answer is 1 without regard to what a later target will make of it.
    if (!m_depth) {
        RecordBuffer& r = Begin(EMR_EXTESCAPE, 16 + in.size());
        r.I32(8, escape);
        r.U32(12, uint32_t(in.size()));
        r.Bytes(16, in.data(), in.size());
        EMF_COMMIT();
    }
    return 1;
}

std::vector<uint8_t> EmfRecorder::Finish()
{
    if (!m_finished) {
        // The end record is written once, so Finish() may be called again and returns the same
        // bytes. Its three values say no palette entries, their offset 16, and the record's size
        // 20 repeated at its end. Recording must be over by then: PlayEmf() stops at this record
        // and would not reach later ones.
        Simple(EMR_EOF, {0, 16, 20});
        m_finished = true;
    }
    // The description is counted in UTF-16 units with two closing zeros. "Plan" makes 4 + 2 = 6
    // units, 12 bytes, and a header of 120 bytes.
    const size_t descUnits = m_description.isEmpty() ? 0 : size_t(m_description.size()) + 2;
    const size_t headSize = kEmfHeaderSize + Pad4(descUnits * 2);
    RecordBuffer h(headSize);
    // A recording that drew nothing gets bounds of a single pixel at the origin, so that the
    // picture still has a size.
    const QRect b = m_bounds.isNull() ? QRect(0, 0, 1, 1) : m_bounds;
    QRect frame = m_frame;
    if (frame.isEmpty()) {
        // From the drawn bounds, in hundredths of a millimetre of the reference device.
        auto mm = [&](int px, double dpi) { return int(std::lround(px * 2540.0 / dpi)); };
        // Pixels 0 to 95 at 96 dpi give a frame from 0 to 2540, one inch. The 1 is added because
        // the bounds name the last pixel, and the frame should reach its far edge.
        frame = QRect(QPoint(mm(b.left(), DpiX()), mm(b.top(), DpiY())), QPoint(mm(b.right() + 1, DpiX()), mm(b.bottom() + 1, DpiY())));
    }
    h.U32(0, EMR_HEADER);
    h.U32(4, uint32_t(headSize));
    h.I32(8, b.left());
    h.I32(12, b.top());
    h.I32(16, b.right());
    h.I32(20, b.bottom());
    h.I32(24, frame.left());
    h.I32(28, frame.top());
    h.I32(32, frame.right());
    h.I32(36, frame.bottom());
    h.U32(40, kEmfSignature);
    h.U32(44, 0x10000);
    // The header fields for total size and record count can be filled only now. The count includes
    // the header itself, hence the 1 added, and the total counts header and body together.
    h.U32(48, uint32_t(headSize + m_body.size()));
    h.U32(52, m_records + 1);
    // The size of the handle table at its fullest, slot 0 included. The player allocates its table
    // from this number and ignores handles beyond it.
    h.U16(56, uint16_t(std::min<size_t>(m_used.size(), 0xFFFF)));
    h.U32(60, uint32_t(descUnits));
    h.U32(64, descUnits ? uint32_t(kEmfHeaderSize) : 0);
    const int devW = GetDeviceCaps(HORZRES), devH = GetDeviceCaps(VERTRES);
    h.I32(72, devW);
    h.I32(76, devH);
    // Pixels and millimetres together tell a reader the resolution: 1920 pixels at 96 dpi are 508
    // mm, and PlayEmf() gets 1920 * 25.4 / 508 = 96 back. The fields at 100 and 104 repeat the
    // size in micrometres for finer rounding, here 508000.
    h.I32(80, int(std::lround(devW * 25.4 / DpiX())));
    h.I32(84, int(std::lround(devH * 25.4 / DpiY())));
    h.I32(100, int(std::lround(devW * 25400.0 / DpiX())));
    h.I32(104, int(std::lround(devH * 25400.0 / DpiY())));
    if (descUnits)
        h.Utf16(kEmfHeaderSize, m_description);
    std::vector<uint8_t> out = h.bytes();
    out.insert(out.end(), m_body.begin(), m_body.end());
    return out;
}

#undef EMF_COMMIT

// ---- Players: shared --------------------------------------------------------------------------

namespace {

// One object of a metafile's handle table.
struct MfObject {
    // None marks a free slot, which is what WmfPlayer::Add() searches for. Other keeps a slot
    // occupied for an object that is not drawn with, such as a palette.
    enum class Kind { None, Pen, Brush, Font, Region, Other };
    Kind kind = Kind::None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QRegion region;
};

// The player's bracket around the target: everything it changes is undone at the end.
class Playback {
public:
    // Without the bracket the records play straight onto the context (single-record replay).
    explicit Playback(DC& dc, bool bracket = true) : m_dc(dc), m_dpiX(dc.DpiX()), m_dpiY(dc.DpiY()), m_bracket(bracket)
    {
        // The save has to come before anything is changed, since its level is where the destructor
        // returns to.
        if (m_bracket)
            m_level = m_dc.SaveDC();
        // Copied before the first record plays. Later clip changes are cut to this region, so a
        // metafile cannot draw outside what its caller allowed.
        m_callerClip = m_dc.GetState().clip;
    }
    ~Playback()
    {
        if (!m_bracket)
            return;
        // Restores by absolute level, which also drops states the metafile saved and never
        // restored. The resolution is put back separately right after.
        m_dc.RestoreDC(m_level);
        m_dc.SetDeviceResolution(m_dpiX, m_dpiY);
    }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // A fresh drawing state, as a metafile expects to start from.
    void Defaults()
    {
        // The world transform goes back to identity before the mode changes, because Win32 does
        // not allow a return to GM_COMPATIBLE while another transform is set. The clip is left
        // alone, so the caller's clip stays in force.
        m_dc.ModifyWorldTransform(QTransform(), MWT_IDENTITY);
        m_dc.SetGraphicsMode(GM_COMPATIBLE);
        m_dc.SetMapMode(MM_TEXT);
        m_dc.SetWindowOrg(0, 0);
        m_dc.SetViewportOrg(0, 0);
        m_dc.SelectPen(LogPen::Solid(0));
        m_dc.SelectBrush(LogBrush::Solid(0xFFFFFF));
        m_dc.SelectFont(LogFont());
        m_dc.SetBkMode(OPAQUE);
        m_dc.SetBkColor(0xFFFFFF);
        m_dc.SetTextColor(0);
        m_dc.SetTextAlign(TA_LEFT | TA_TOP);
        m_dc.SetROP2(R2_COPYPEN);
        m_dc.SetPolyFillMode(ALTERNATE);
        m_dc.SetStretchBltMode(BLACKONWHITE);
        m_dc.SetArcDirection(AD_COUNTERCLOCKWISE);
        m_dc.MoveTo(0, 0);
    }
    void SaveDC()
    {
        // m_depth counts just the saves made by records; the one from the constructor is not among
        // them.
        m_dc.SaveDC();
        ++m_depth;
    }
    // Only states the metafile saved itself can be restored.
    void RestoreDC(int rel)
    {
        // Example: after three saves, -2 is carried out and leaves m_depth at 1, after which -2
        // again is ignored because it would reach into the caller's state. Zero and positive
        // levels are ignored too.
        if (rel >= 0 || -rel > m_depth)
            return;
        if (m_dc.RestoreDC(rel))
            m_depth += rel;
    }
    // Clip changes stay inside the caller's clip.
    void Clip(const QRegion* rgn, int mode)
    {
        // "No clip" in a metafile means back to where the caller was: its region if it had one,
        // otherwise no clip at all.
        if (!rgn && mode == RGN_COPY) {
            if (m_callerClip) {
                Region c(*m_callerClip);
                m_dc.SelectClipRgn(&c);
            } else {
                m_dc.SelectClipRgn(nullptr);
            }
            return;
        }
        // Combining with a null region in another mode than RGN_COPY leaves the clip as it is.
        if (!rgn)
            return;
        Region r(*rgn);
        m_dc.ExtSelectClipRgn(&r, mode);
        // The metafile's region is applied first and the result cut afterwards. That order matters
        // for modes that enlarge the clip, such as a union, which could otherwise reach past the
        // caller's clip.
        if (m_callerClip) {
            Region c(*m_callerClip);
            m_dc.ExtSelectClipRgn(&c, RGN_AND);
        }
    }
    void Confine()
    {
        // For clip changes that do not pass through Clip(), namely EMR_SELECTCLIPPATH. Without a
        // caller's clip there is nothing to cut to.
        if (m_callerClip) {
            Region c(*m_callerClip);
            m_dc.ExtSelectClipRgn(&c, RGN_AND);
        }
    }
    DC& dc() { return m_dc; }

private:
    DC& m_dc;
    double m_dpiX, m_dpiY;
    bool m_bracket = true;
    int m_level = 0;
    int m_depth = 0;
    // Empty when the target had no clip at construction, which is different from holding an empty
    // region.
    std::optional<QRegion> m_callerClip;
};

// A device rectangle from float corners, kept inside the far box so no integer overflows.
QRect FarClamp(const QRectF& r)
{
    // The box reaches about a million pixels each way, far past any real surface, yet small enough
    // for sums and differences of two coordinates to stay within an int.
    constexpr double kFar = 1 << 20;
    const QRectF box(-kFar, -kFar, 2 * kFar, 2 * kFar);
    const QRectF n = r.normalized().intersected(box);
    if (n.isEmpty())
        return QRect();
    // The corner form of QRect is inclusive, hence the 1 taken off: edges 0 and 10 give right 9
    // and width 10. Both edges are rounded on their own, so neighbouring rectangles that share an
    // edge neither overlap nor leave a gap.
    return QRect(QPoint(int(std::lround(n.left())), int(std::lround(n.top()))),
                 QPoint(int(std::lround(n.right())) - 1, int(std::lround(n.bottom())) - 1));
}


QRect DestOnDevice(const DC& dc, const QRect& dest)
{
    // Uses the mapping in force at the time of the call. The players therefore ask for it before
    // Defaults() resets that mapping.
    const QTransform t = dc.LogicalToDevice();
    return t.mapRect(QRectF(dest.left(), dest.top(), dest.width(), dest.height())).toRect();
}

void Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

} // namespace

// ---- Enhanced-metafile player --------------------------------------------------------------------

namespace {

// Single-byte ("ANSI") text is in the font's code page; Korean fonts use code page 949, where a
// lead byte from 0x81 starts a two-byte character. byteCounts gets the bytes of each character.
QString DecodeAnsi(uint8_t charSet, const QByteArray& bytes, std::vector<int>* byteCounts)
{
    const bool korean = charSet == HANGUL_CHARSET;
    // Builds exactly one UTF-16 unit for each entry pushed to byteCounts, so the text and the
    // counts can be walked side by side. The bytes 0x41 0xB0 0xA1 in a Korean font give two
    // characters with counts 1 and 2.
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        // A lead byte at the very end has no partner and goes to the other branch, where it
        // becomes a question mark with a count of 1.
        if (korean && b >= 0x81 && i + 1 < bytes.size()) {
            QStringDecoder dec("windows-949"); // Qt's "CP949" is IBM's table, not the Windows Korean one
            const QString ch = dec(bytes.mid(i, 2));
            // One unit is taken whatever the decoder returned, to keep the one-to-one match with
            // the counts. The decoder is made anew for each pair, so nothing of a broken pair
            // carries over to the next.
            out += ch.isEmpty() ? QStringLiteral("?") : ch.left(1);
            byteCounts->push_back(2);
            i += 2;
        } else {
            // For fonts with another character set, bytes from 0x80 up are read as Latin-1, whose
            // codes equal the Unicode ones.
            out += QChar(b < 0x80 || !korean ? QChar(QLatin1Char(char(b))) : QChar(u'?'));
            byteCounts->push_back(1);
            ++i;
        }
    }
    return out;
}

// Advances given per byte, summed per character.
std::vector<int> PerCharacter(const std::vector<int>& perByte, const std::vector<int>& counts)
{
    std::vector<int> out;
    size_t b = 0;
    for (int c : counts) {
        int a = 0;
        // Example: advances 7, 6, 6 with counts 1, 2 give 7 and 12. If the advances run out early,
        // the characters left over get what there is, down to 0.
        for (int k = 0; k < c && b < perByte.size(); ++k, ++b)
            a += perByte[b];
        out.push_back(a);
    }
    return out;
}


// Replays single records of an enhanced metafile against the target held by Playback. It owns the
// object table, which is sized once from the header and does not grow, and it keeps the outer
// transform for region records, whose coordinates skip the logical mapping.
class EmfPlayer {
public:
    EmfPlayer(Playback& pb, const QTransform& outer, size_t handles) : m_pb(pb), m_outer(outer), m_obj(handles) {}

    // Plays one record; false when the record is damaged.
    bool Play(const RecordView& r, uint32_t type);

private:
    DC& dc() { return m_pb.dc(); }
    QRegion DeviceRegion(const RecordView& r, size_t off, size_t size);
    bool ReadPoints(const RecordView& r, size_t countOff, size_t ptsOff, bool small, std::vector<QPoint>& out);
    bool ReadPolys(const RecordView& r, bool small, std::vector<QPoint>& pts, std::vector<int>& counts);
    // Returns null for an index outside the table, so callers can skip a record with a bad handle
    // instead of failing the entire file.
    MfObject* Obj(uint32_t ih) { return ih < m_obj.size() ? &m_obj[ih] : nullptr; }
    const LogBrush* BrushOf(uint32_t ih);

    Playback& m_pb;
    QTransform m_outer;
    std::vector<MfObject> m_obj;
};

bool EmfPlayer::ReadPoints(const RecordView& r, size_t countOff, size_t ptsOff, bool small, std::vector<QPoint>& out)
{
    const uint64_t n = r.U32(countOff);
    const uint64_t each = small ? 4 : 8;
    // The count comes from the file and can be as large as 2^32 - 1, so the product is taken in 64
    // bits and compared with the record size before memory is reserved. A huge count therefore
    // fails without an allocation.
    if (n * each > r.size() || !r.Has(ptsOff, size_t(n * each)))
        return false;
    out.resize(size_t(n));
    // The 16-bit records store x and y in two bytes each, the others in four. Both are signed.
    for (size_t i = 0; i < n; ++i)
        out[i] = small ? QPoint(r.I16(ptsOff + 4 * i), r.I16(ptsOff + 4 * i + 2))
                       : QPoint(r.I32(ptsOff + 8 * i), r.I32(ptsOff + 8 * i + 4));
    return true;
}

bool EmfPlayer::ReadPolys(const RecordView& r, bool small, std::vector<QPoint>& pts, std::vector<int>& counts)
{
    const uint64_t polys = r.U32(24), total = r.U32(28);
    // The count table must lie inside the record before counts is resized to it.
    if (polys * 4 > r.size() || !r.Has(32, size_t(polys * 4)))
        return false;
    uint64_t sum = 0;
    counts.resize(size_t(polys));
    for (size_t i = 0; i < polys; ++i) {
        const uint32_t c = r.U32(32 + 4 * i);
        sum += c;
        // Counts go into an int for the drawing calls, so values above INT32_MAX are damage. The
        // 64-bit sum cannot wrap.
        if (c > 0x7FFFFFFF)
            return false;
        counts[i] = int(c);
    }
    const size_t ptsOff = 32 + size_t(polys) * 4;
    const uint64_t each = small ? 4 : 8;
    // The stated total and the sum of the counts have to agree. Checking this here means that the
    // drawing call gets exactly as many points as its counts claim.
    if (sum != total || total * each > r.size() || !r.Has(ptsOff, size_t(total * each)))
        return false;
    pts.resize(size_t(total));
    for (size_t i = 0; i < total; ++i)
        pts[i] = small ? QPoint(r.I16(ptsOff + 4 * i), r.I16(ptsOff + 4 * i + 2))
                       : QPoint(r.I32(ptsOff + 8 * i), r.I32(ptsOff + 8 * i + 4));
    return true;
}

// Region data (a 32-byte header, then rectangles) in the metafile's device units, mapped onto the target.
QRegion EmfPlayer::DeviceRegion(const RecordView& r, size_t off, size_t size)
{
    QRegion out;
    // Bad sizes give an empty region rather than an error, so the record then fills or clips with
    // nothing. 32 bytes is the region header alone.
    if (size < 32 || !r.Has(off, size))
        return out;
    const uint64_t n = r.U32(off + 8);
    // Compares by division, so a large count cannot overflow: 64 bytes of data leave room for (64
    // - 32) / 16 = 2 rectangles.
    if (n > (size - 32) / 16)
        return out;
    for (size_t i = 0; i < n; ++i) {
        const size_t o = off + 32 + 16 * i;
        // The values are read into doubles so that the subtraction of far edges cannot overflow.
        // Only the outer transform applies here, because the rectangles are already in device
        // units of the reference device. FarClamp() limits the result.
        const double l = r.I32(o), t = r.I32(o + 4), rr = r.I32(o + 8), b = r.I32(o + 12);
        out += FarClamp(m_outer.mapRect(QRectF(l, t, rr - l, b - t)));
    }
    return out;
}

const LogBrush* EmfPlayer::BrushOf(uint32_t ih)
{
    // Stock brushes have no table entry to point at, so this variable holds the last one built.
    // The returned pointer is good until the next stock lookup on the same thread.
    static thread_local LogBrush stock;
    if (ih & kStock) {
        stock = StockBrush(int(ih & ~kStock));
        return &stock;
    }
    MfObject* o = Obj(ih);
    // A handle of another kind, or a freed slot, gives null, and the caller then draws nothing.
    return o && o->kind == MfObject::Kind::Brush ? &o->brush : nullptr;
}

bool EmfPlayer::Play(const RecordView& r, uint32_t type)
{
    // Return values follow one rule: false means the record contradicts itself or its size, and
    // PlayEmf() gives up; true covers records that were drawn and those that were skipped for a
    // bad handle or an unreadable picture. Field reads can also throw RecordError, which PlayEmf()
    // treats like false.
    std::vector<QPoint> pts;
    std::vector<int> counts;
    auto I = [&](size_t off) { return r.I32(off); };
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: {
        const bool small = type >= EMR_POLYBEZIER16;
        if (!ReadPoints(r, 24, 28, small, pts))
            return false;
        // The five 16-bit types are numbered in the same order as the 32-bit ones, so the offset
        // maps them over: EMR_POLYGON16 is 86, and 86 - 85 + 2 = 3 is EMR_POLYGON.
        switch (small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type) {
        case EMR_POLYBEZIER: dc().PolyBezier(pts); break;
        case EMR_POLYGON: dc().Polygon(pts); break;
        case EMR_POLYLINE: dc().Polyline(pts); break;
        case EMR_POLYBEZIERTO: dc().PolyBezierTo(pts); break;
        default: dc().PolylineTo(pts); break;
        }
        return true;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
        const bool small = type >= EMR_POLYPOLYLINE16;
        if (!ReadPolys(r, small, pts, counts))
            return false;
        if (type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYLINE16)
            dc().PolyPolyline(pts, counts);
        else
            dc().PolyPolygon(pts, counts);
        return true;
    }
    case EMR_POLYDRAW: case EMR_POLYDRAW16: {
        const bool small = type == EMR_POLYDRAW16;
        if (!ReadPoints(r, 24, 28, small, pts))
            return false;
        // The point types lie directly behind the points, one byte each: with 4 small points they
        // start at 28 + 16 = 44. ReadPoints() has checked the points, so the types need a check of
        // their own.
        const size_t tOff = 28 + pts.size() * (small ? 4 : 8);
        if (!r.Has(tOff, pts.size()))
            return false;
        std::vector<uint8_t> types(r.data() + tOff, r.data() + tOff + pts.size());
        dc().PolyDraw(pts, types);
        return true;
    }
    case EMR_SETWINDOWEXTEX: dc().SetWindowExt(I(8), I(12)); return true;
    case EMR_SETWINDOWORGEX: dc().SetWindowOrg(I(8), I(12)); return true;
    case EMR_SETVIEWPORTEXTEX: dc().SetViewportExt(I(8), I(12)); return true;
    case EMR_SETVIEWPORTORGEX: dc().SetViewportOrg(I(8), I(12)); return true;
    case EMR_SCALEVIEWPORTEXTEX: dc().ScaleViewportExt(I(8), I(12), I(16), I(20)); return true;
    case EMR_SCALEWINDOWEXTEX: dc().ScaleWindowExt(I(8), I(12), I(16), I(20)); return true;
    case EMR_SETBRUSHORGEX: dc().SetBrushOrg(I(8), I(12)); return true;
    case EMR_SETPIXELV: dc().SetPixel(I(8), I(12), r.U32(16)); return true;
    case EMR_SETMAPMODE: dc().SetMapMode(I(8)); return true;
    case EMR_SETBKMODE: dc().SetBkMode(I(8)); return true;
    case EMR_SETPOLYFILLMODE: dc().SetPolyFillMode(I(8)); return true;
    case EMR_SETROP2: dc().SetROP2(I(8)); return true;
    case EMR_SETSTRETCHBLTMODE: dc().SetStretchBltMode(I(8)); return true;
    case EMR_SETTEXTALIGN: dc().SetTextAlign(r.U32(8)); return true;
    // Colours are cut to their low 24 bits, which leaves a plain RGB value; the top byte of a
    // COLORREF can hold flags of other colour forms.
    case EMR_SETTEXTCOLOR: dc().SetTextColor(r.U32(8) & 0xFFFFFF); return true;
    case EMR_SETBKCOLOR: dc().SetBkColor(r.U32(8) & 0xFFFFFF); return true;
    case EMR_SETARCDIRECTION: dc().SetArcDirection(I(8)); return true;
    case EMR_SETMITERLIMIT: dc().SetMiterLimit(double(r.U32(8))); return true;
    case EMR_OFFSETCLIPRGN: dc().OffsetClipRgn(I(8), I(12)); return true;
    case EMR_MOVETOEX: dc().MoveTo(I(8), I(12)); return true;
    case EMR_LINETO: dc().LineTo(I(8), I(12)); return true;
    case EMR_EXCLUDECLIPRECT: dc().ExcludeClipRect(I(8), I(12), I(16), I(20)); return true;
    case EMR_INTERSECTCLIPRECT: dc().IntersectClipRect(I(8), I(12), I(16), I(20)); return true;
    // Saves and restores go through Playback, not straight to the target, so that a file cannot
    // restore past its own first save.
    case EMR_SAVEDC: m_pb.SaveDC(); return true;
    case EMR_RESTOREDC: m_pb.RestoreDC(I(8)); return true;
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM: {
        float f[6];
        for (int i = 0; i < 6; ++i) {
            f[i] = r.F32(8 + 4 * size_t(i));
            // The six numbers are checked before the target is touched, so a record with an
            // infinity or NaN leaves both mode and transform as they were.
            if (!std::isfinite(f[i]))
                return true;   // an unusable transform is skipped, not fatal
        }
        const QTransform t(f[0], f[1], f[2], f[3], f[4], f[5]);
        // World transforms need the advanced graphics mode, as in Win32, and Defaults() has set
        // the compatible one. The mode stays advanced for the records that follow.
        dc().SetGraphicsMode(GM_ADVANCED);
        if (type == EMR_SETWORLDTRANSFORM)
            dc().SetWorldTransform(t);
        else
            dc().ModifyWorldTransform(t, I(32));
        return true;
    }
    case EMR_SELECTOBJECT: {
        const uint32_t ih = r.U32(8);
        if (ih & kStock) {
            const uint32_t s = ih & ~kStock;
            // Stock brushes are numbered 0 to 5, so one comparison covers them; DC_BRUSH and the
            // pens are tested singly. A number that fits no branch selects nothing.
            if (s <= NULL_BRUSH || s == DC_BRUSH)
                dc().SelectBrush(StockBrush(int(s)));
            else if (s == WHITE_PEN || s == BLACK_PEN || s == NULL_PEN || s == DC_PEN)
                dc().SelectPen(StockPen(int(s)));
            else if (s >= OEM_FIXED_FONT && s <= DEFAULT_GUI_FONT)
                dc().SelectFont(StockFont(int(s)));
            return true;
        }
        // An empty slot or an object that cannot be selected leaves the current selection in
        // place.
        if (MfObject* o = Obj(ih)) {
            switch (o->kind) {
            case MfObject::Kind::Pen: dc().SelectPen(o->pen); break;
            case MfObject::Kind::Brush: dc().SelectBrush(o->brush); break;
            case MfObject::Kind::Font: dc().SelectFont(o->font); break;
            default: break;
            }
        }
        return true;
    }
    case EMR_DELETEOBJECT:
        // Resetting the entry to a default MfObject sets its kind back to None, so a later select
        // of this handle does nothing.
        if (MfObject* o = Obj(r.U32(8)))
            *o = MfObject();
        return true;
    case EMR_CREATEPEN: {
        // A create record names its slot, and an existing object there is overwritten. A handle
        // outside the table drops the object and playing goes on.
        MfObject* o = Obj(r.U32(8));
        if (!o)
            return true;
        o->kind = MfObject::Kind::Pen;
        o->pen = LogPen();
        o->pen.style = r.U32(12);
        o->pen.width = I(16);
        o->pen.color = r.U32(24) & 0xFFFFFF;
        return true;
    }
    case EMR_EXTCREATEPEN: {
        MfObject* o = Obj(r.U32(8));
        if (!o)
            return true;
        o->kind = MfObject::Kind::Pen;
        o->pen = LogPen();
        o->pen.style = r.U32(28);
        // The field is unsigned and pen widths are int, so values above INT32_MAX are cut down
        // instead of turning negative.
        o->pen.width = int32_t(std::min<uint32_t>(r.U32(32), 0x7FFFFFFF));
        o->pen.cosmetic = (o->pen.style & PS_TYPE_MASK) == PS_COSMETIC;
        o->pen.color = r.U32(40) & 0xFFFFFF;
        const uint64_t n = r.U32(48);
        // The count must fit the record although at most 16 dashes are kept. The product is taken
        // in 64 bits, so a large count cannot wrap to a small one.
        if (n * 4 > r.size() || !r.Has(52, size_t(n * 4)))
            return false;
        for (size_t i = 0; i < n && i < 16; ++i)
            o->pen.userStyle.push_back(r.U32(52 + 4 * i));
        return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        MfObject* o = Obj(r.U32(8));
        if (!o)
            return true;
        o->kind = MfObject::Kind::Brush;
        const uint32_t style = r.U32(12);
        // Brush styles other than null and hatched are drawn as solid in the stored colour.
        o->brush = style == BS_NULL ? LogBrush::Null()
                 : style == BS_HATCHED ? LogBrush::Hatched(int32_t(r.U32(20)), r.U32(16) & 0xFFFFFF)
                                       : LogBrush::Solid(r.U32(16) & 0xFFFFFF);
        return true;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH: {
        MfObject* o = Obj(r.U32(8));
        if (!o)
            return true;
        QImage img = JoinDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
        o->kind = MfObject::Kind::Brush;
        // Two-colour tiles are brought to one bit per pixel also when they arrive in the colour
        // record. A null image passes through ToMono() unchanged.
        if (type == EMR_CREATEMONOBRUSH || img.colorCount() == 2)
            img = ToMono(img);
        // A pattern that cannot be read becomes mid grey, so filled shapes stay visible.
        o->brush = img.isNull() ? LogBrush::Solid(0x808080) : LogBrush::Pattern(img);
        return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        MfObject* o = Obj(r.U32(8));
        if (!o)
            return true;
        o->kind = MfObject::Kind::Font;
        o->font = LogFont::Read(r, 12);
        return true;
    }
    case EMR_ANGLEARC: dc().AngleArc(I(8), I(12), r.U32(16), r.F32(20), r.F32(24)); return true;
    case EMR_ELLIPSE: dc().Ellipse(I(8), I(12), I(16), I(20)); return true;
    case EMR_RECTANGLE: dc().Rectangle(I(8), I(12), I(16), I(20)); return true;
    case EMR_ROUNDRECT: dc().RoundRect(I(8), I(12), I(16), I(20), I(24), I(28)); return true;
    case EMR_ARC: dc().Arc(I(8), I(12), I(16), I(20), I(24), I(28), I(32), I(36)); return true;
    case EMR_ARCTO: dc().ArcTo(I(8), I(12), I(16), I(20), I(24), I(28), I(32), I(36)); return true;
    case EMR_CHORD: dc().Chord(I(8), I(12), I(16), I(20), I(24), I(28), I(32), I(36)); return true;
    case EMR_PIE: dc().Pie(I(8), I(12), I(16), I(20), I(24), I(28), I(32), I(36)); return true;
    case EMR_BEGINPATH: dc().BeginPath(); return true;
    case EMR_ENDPATH: dc().EndPath(); return true;
    case EMR_CLOSEFIGURE: dc().CloseFigure(); return true;
    case EMR_FILLPATH: dc().FillPath(); return true;
    case EMR_STROKEANDFILLPATH: dc().StrokeAndFillPath(); return true;
    case EMR_STROKEPATH: dc().StrokePath(); return true;
    case EMR_FLATTENPATH: dc().FlattenPath(); return true;
    case EMR_WIDENPATH: dc().WidenPath(); return true;
    case EMR_ABORTPATH: dc().AbortPath(); return true;
    case EMR_SELECTCLIPPATH: {
        // Clip paths combine inside the caller's clip like regions do.
        dc().SelectClipPath(I(8));
        m_pb.Confine();
        return true;
    }
    case EMR_GDICOMMENT: {
        const uint32_t n = r.U32(8);
        // The byte count in the record may not reach past its end. Comments are handed on to the
        // target, so a recorder as the target keeps them.
        if (!r.Has(12, n))
            return false;
        dc().GdiComment(r.Sub(12, n));
        return true;
    }
    case EMR_EXTESCAPE: case EMR_DRAWESCAPE: {
        const uint32_t n = r.U32(12);
        if (!r.Has(16, n))
            return false;
        dc().Escape(I(8), r.Sub(16, n));
        return true;
    }
    case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN: {
        const uint32_t cb = r.U32(24);
        // Start of the region data, the same as the head sizes in EmfRecorder::RegionRecord(): 8
        // header and 16 bounds bytes, the region size, then for two of the types a brush handle,
        // and for a frame its width and height.
        const size_t off = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
        if (!r.Has(off, cb))
            return false;
        const Region rgn(DeviceRegion(r, off, cb));
        if (type == EMR_INVERTRGN) {
            dc().InvertRgn(rgn);
        } else if (type == EMR_PAINTRGN) {
            dc().PaintRgn(rgn);
        } else if (const LogBrush* b = BrushOf(r.U32(28))) {
            // The brush has been found at this point; without one the record is passed over. Frame
            // sizes are held between 1 and 1000, so a wild value from a file cannot make the frame
            // enormous.
            if (type == EMR_FILLRGN)
                dc().FillRgn(rgn, *b);
            else
                dc().FrameRgn(rgn, *b, std::clamp(I(32), 1, 1000), std::clamp(I(36), 1, 1000));
        }
        return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
        const uint32_t cb = r.U32(8);
        if (!r.Has(16, cb))
            return false;
        const int mode = I(12);
        // A clip record without region data means a null region, which Playback::Clip() reads as
        // "back to the caller's clip" under RGN_COPY.
        if (cb == 0) {
            m_pb.Clip(nullptr, mode);
            return true;
        }
        const QRegion rgn = DeviceRegion(r, 16, cb);
        m_pb.Clip(&rgn, mode);
        return true;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
        const int x = I(24), y = I(28), w = I(32), h = I(36);
        const uint32_t rop = r.U32(40);
        const int sx = I(44), sy = I(48);
        const uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        // No bitmap header means an operation without a source, such as the fills that
        // EmfRecorder::FillRect() and PatBlt() write.
        if (!cbBmi) {
            dc().PatBlt(x, y, w, h, rop);
            return true;
        }
        // Just the stretching record has a source size of its own, at 100 and 104. A plain blit
        // takes its source in the size of the destination.
        const int sw = type == EMR_STRETCHBLT ? I(100) : w, sh = type == EMR_STRETCHBLT ? I(104) : h;
        const QImage img = JoinDib(r, offBmi, cbBmi, offBits, cbBits);
        if (img.isNull())
            return true;   // a picture we cannot read leaves a gap, the rest still plays
        // The stored bitmap is the source rectangle itself, or the whole source bitmap.
        const bool whole = img.width() == std::abs(sw) && img.height() == std::abs(sh);
        // When the stored image is exactly as large as the source rectangle, its origin counts as
        // 0, 0. A 16 by 16 image with sx = 32 and sw = 16 is thus read from its own corner, not
        // from column 32. For other sizes the recorded origin applies.
        dc().StretchBlt(x, y, w, h, img, whole ? 0 : sx, whole ? 0 : sy, sw, sh, rop);
        return true;
    }
    case EMR_STRETCHDIBITS: {
        const QImage img = JoinDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
        if (img.isNull())
            return true;
        // The destination size comes from 72 and 76 and the source rectangle from 32 to 47, in the
        // layout PutStretchDib() writes. An unreadable image has been skipped above.
        dc().StretchDIBits(I(24), I(28), I(72), I(76), I(32), I(36), I(40), I(44), img, r.U32(68));
        return true;
    }
    case EMR_SETDIBITSTODEVICE: {
        const QImage img = JoinDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
        if (img.isNull())
            return true;
        // This record has no separate destination size: the source size at 40 and 44 serves for
        // both, so the picture is not scaled relative to its source.
        dc().StretchDIBits(I(24), I(28), I(40), I(44), I(32), I(36), I(40), I(44), img, SRCCOPY);
        return true;
    }
    case EMR_EXTTEXTOUTW: case EMR_EXTTEXTOUTA: {
        const int x = I(36), y = I(40);
        const uint32_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
        uint32_t options = r.U32(52);
        const bool wide = type == EMR_EXTTEXTOUTW;
        // The string must lie inside the record, or the record counts as damaged. The first
        // comparison rejects a huge character count early.
        if (n > r.size() || !r.Has(offString, size_t(n) * (wide ? 2 : 1)))
            return false;
        std::vector<int> dx;
        const size_t perChar = (options & ETO_PDY) ? 2 : 1;
        // Advances are optional: offset 0, or a range outside the record, leaves dx empty and the
        // target measures the text. With ETO_PDY there are two values per character.
        if (offDx && r.Has(offDx, size_t(n) * 4 * perChar)) {
            dx.resize(size_t(n) * perChar);
            for (size_t i = 0; i < dx.size(); ++i)
                dx[i] = I(offDx + 4 * i);
        }
        QString text;
        if (wide) {
            text = r.Utf16(offString, n);
        } else {
            const auto bytes = r.Sub(offString, n);
            std::vector<int> counts;
            // The font selected at this point decides how the bytes are read, so a text record
            // depends on the font records before it.
            text = DecodeAnsi(dc().GetFont().charSet, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(n)), &counts);
            if (!dx.empty()) {
                // Advances belong to bytes here and have to be brought to characters. Of each x
                // and y pair the x is kept, and the flag is dropped to match; the bytes of a
                // double-byte character are then added up.
                options &= ~uint32_t(ETO_PDY);
                std::vector<int> xs;
                for (size_t i = 0; i < n; ++i)
                    xs.push_back(dx[i * perChar]);
                dx = PerCharacter(xs, counts);
            }
        }
        const QRect rect = FileRect(I(56), I(60), I(64), I(68));
        // The rectangle is stored in the record either way but means something just for opaque or
        // clipped text.
        const bool useRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        // ETO_PDY is removed when no advances were read, since it announces pairs that are not
        // there.
        dc().ExtTextOut(x, y, dx.empty() ? options & ~uint32_t(ETO_PDY) : options, useRect ? &rect : nullptr, text, dx);
        return true;
    }
    default:
        return true;   // records that change nothing we draw (palettes, colour management …)
    }
}

} // namespace

bool PlayEmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, QString* error)
{
    return PlayEmf(dc, data, dest, MetafileRecordFn(), error);
}

bool PlayEmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, const MetafileRecordFn& fn, QString* error)
{
    RecordView v(data);
    if (!v.Has(0, 88) || v.U32(0) != EMR_HEADER || v.U32(40) != kEmfSignature) {
        Fail(error, QStringLiteral("not an enhanced metafile"));
        return false;
    }
    const uint32_t headSize = v.U32(4);
    // The header's own size tells where the first record begins, so it must cover the fields read
    // here, be a multiple of four and end inside the data.
    if (headSize < 88 || headSize % 4 || headSize > data.size()) {
        Fail(error, QStringLiteral("damaged metafile header"));
        return false;
    }
    // Read into doubles, so the differences further down cannot overflow whatever the file holds.
    const double bl = v.I32(8), bt = v.I32(12), br = v.I32(16), bb = v.I32(20);
    const double fl = v.I32(24), ft = v.I32(28), fr = v.I32(32), fb = v.I32(36);
    const int devW = v.I32(72), devH = v.I32(76), mmW = v.I32(80), mmH = v.I32(84);
    // Pixels times 25.4 over millimetres: 1920 pixels on 508 mm are 96 dpi. Missing or negative
    // sizes give 96 as well, and no division by zero can occur.
    double dpiX = devW > 0 && mmW > 0 ? devW * 25.4 / mmW : 96;
    double dpiY = devH > 0 && mmH > 0 ? devH * 25.4 / mmH : 96;
    // A reference device outside any real one is a damaged header: use a screen's.
    if (dpiX < 10 || dpiX > 10000 || dpiY < 10 || dpiY > 10000)
        dpiX = dpiY = 96;
    // The picture on its reference device: the frame when it has one, else the bounds.
    const QRectF pic = fr > fl && fb > ft
                           ? QRectF(fl * dpiX / 2540.0, ft * dpiY / 2540.0, (fr - fl) * dpiX / 2540.0, (fb - ft) * dpiY / 2540.0)
                           : QRectF(bl, bt, br - bl + 1, bb - bt + 1);
    // The frame is in hundredths of a millimetre, 2540 to the inch, so a frame 2540 wide at 96 dpi
    // is 96 pixels. The test also catches bounds that are inverted, which would flip or divide by
    // zero below.
    if (pic.width() <= 0 || pic.height() <= 0) {
        Fail(error, QStringLiteral("metafile without a picture size"));
        return false;
    }
    // From here on each return, including those on errors, restores the target through the
    // destructor.
    Playback pb(dc);
    // The destination is in the caller's logical units and has to be mapped while the caller's
    // mapping is still set, so this line must stay before Defaults().
    const QRect d = DestOnDevice(dc, dest);
    QTransform outer;
    // Calls on a QTransform apply in reverse: a point is first shifted by the picture's corner,
    // then scaled, then moved to the destination. With a picture from 0, 96 wide, going to a
    // rectangle 192 wide at x = 100, x = 48 lands at 48 * 2 + 100 = 196.
    outer.translate(d.left(), d.top());
    outer.scale(d.width() / pic.width(), d.height() / pic.height());
    outer.translate(-pic.left(), -pic.top());
    pb.Defaults();
    // The target takes on the resolution of the reference device, so sizes that depend on it come
    // out as they were recorded. The outer transform then fits the result to the destination.
    dc.SetDeviceResolution(dpiX, dpiY);
    dc.SetOuterTransform(outer);

    EmfPlayer player(pb, outer, std::max<size_t>(1, v.U16(56)));
    // Starts behind the header, so neither the player nor fn gets to see the header record.
    size_t off = headSize;
    while (off < data.size()) {
        if (!v.Has(off, 8)) {
            Fail(error, QStringLiteral("metafile ends inside a record"));
            return false;
        }
        const uint32_t type = v.U32(off), size = v.U32(off + 4);
        // Sizes are in bytes and include the 8-byte record header. The minimum of 8 makes sure
        // that the loop moves forward, and the subtraction cannot wrap because off is below
        // data.size() here.
        if (size < 8 || size % 4 || size > data.size() - off) {
            Fail(error, QStringLiteral("damaged record at byte %1").arg(off));
            return false;
        }
        if (type == EMR_EOF)
            return true;
        std::vector<uint8_t> copy;
        RecordView rec(data.data() + off, size);
        if (fn) {
            // The callback gets a copy of its own to change, and the source data stays as it is.
            // Returning false leaves the record out. The record type and the step to the next
            // record still come from the original.
            copy.assign(data.begin() + std::ptrdiff_t(off), data.begin() + std::ptrdiff_t(off + size));
            if (!fn(type, copy)) {
                off += size;
                continue;
            }
            rec = RecordView(copy);
        }
        bool ok;
        // Records from a file can be too short for their type. The exception of the failed read
        // ends here and becomes an ordinary error with the record's position.
        try {
            ok = player.Play(rec, type);
        } catch (const RecordError&) {
            ok = false;
        }
        if (!ok) {
            Fail(error, QStringLiteral("damaged record of type %1 at byte %2").arg(type).arg(off));
            return false;
        }
        off += size;
    }
    // The data ran out without an end record. The records before that have been drawn, yet the
    // result is false.
    Fail(error, QStringLiteral("metafile has no end record"));
    return false;
}

// ---- Classic-metafile player ---------------------------------------------------------------------

namespace {

// Function codes of classic records. The high byte holds the usual number of parameter words:
// META_RECTANGLE is 0x041B and has 4. WmfPlayer::Play() makes use of that to tell blit records
// with a bitmap from those without.
enum : uint16_t {
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108, META_RESTOREDC = 0x0127, META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228, META_SETMAPPERFLAGS = 0x0231, META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_EXTFLOODFILL = 0x0548, META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D, META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A,
    META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43
};

// Replays classic records against the target held by Playback. Objects live in a table of fixed
// size whose slots are filled in the order of the create records, since these do not name a slot.
// In raw mode the viewport and mapping-mode records reach the target; otherwise PlayWmf() has
// fitted the window to the destination and they are passed over.
class WmfPlayer {
public:
    // raw: the records' own mapping calls go to the context too (single-record replay).
    WmfPlayer(Playback& pb, size_t objects, bool raw = false) : m_pb(pb), m_obj(objects), m_raw(raw) {}
    bool Play(const RecordView& r, uint16_t fn);
    MfObject* Add();
    MfObject* Obj(int i) { return i >= 0 && size_t(i) < m_obj.size() ? &m_obj[size_t(i)] : nullptr; }
    const MfObject* Obj(int i) const { return i >= 0 && size_t(i) < m_obj.size() ? &m_obj[size_t(i)] : nullptr; }

private:
    DC& dc() { return m_pb.dc(); }
    // Parameter number i as a signed word. Parameters start at byte 6, after the 32-bit size and
    // the function code. They are stored last argument first, so a call (x, y) reads P(1), P(0).
    int P(const RecordView& r, size_t i) { return r.I16(6 + 2 * i); }
    QRegion ToDevice(const QRegion& logical);

    Playback& m_pb;
    std::vector<MfObject> m_obj;
    bool m_raw = false;
};

MfObject* WmfPlayer::Add()
{
    // The lowest free slot is the rule of the format, and later records count on it. If slots 0 to
    // 2 are in use and 1 is deleted, the next object created becomes 1.
    for (MfObject& o : m_obj)
        if (o.kind == MfObject::Kind::None)
            return &o;
    return nullptr;   // the table is full: the object is dropped, as the header allowed no more
}

QRegion WmfPlayer::ToDevice(const QRegion& logical)
{
    QRegion out;
    for (const QRect& q : logical) {
        // Classic regions are kept in logical units and converted when they are used, with the
        // mapping valid then. The far corner is added up in double because left + width could
        // exceed an int. An axis that runs the other way is put right by FarClamp().
        const QPointF a = dc().LPtoDPF(QPointF(q.left(), q.top()));
        const QPointF b = dc().LPtoDPF(QPointF(double(q.left()) + q.width(), double(q.top()) + q.height()));
        out += FarClamp(QRectF(a, b));
    }
    return out;
}

bool WmfPlayer::Play(const RecordView& r, uint16_t fn)
{
    // Callers guarantee at least 6 bytes; fewer would wrap this unsigned subtraction to a huge
    // number. need() then guards the fixed parameters of a record before they are read.
    const size_t words = (r.size() - 6) / 2;   // parameters
    auto need = [&](size_t n) { return words >= n; };
    switch (fn) {
    case META_SETBKMODE: if (!need(1)) return false; dc().SetBkMode(P(r, 0)); return true;
    case META_SETMAPMODE:
        // The picture is fitted to the destination whatever its mode, unless the records play raw.
        if (m_raw) {
            if (!need(1)) return false;
            dc().SetMapMode(P(r, 0));
        }
        return true;
    case META_SETROP2: if (!need(1)) return false; dc().SetROP2(P(r, 0)); return true;
    case META_SETPOLYFILLMODE: if (!need(1)) return false; dc().SetPolyFillMode(P(r, 0)); return true;
    case META_SETSTRETCHBLTMODE: if (!need(1)) return false; dc().SetStretchBltMode(P(r, 0)); return true;
    case META_SETTEXTCHAREXTRA: if (!need(1)) return false; dc().SetTextCharacterExtra(P(r, 0)); return true;
    case META_SETTEXTALIGN: if (!need(1)) return false; dc().SetTextAlign(r.U16(6)); return true;
    // A colour fills two words, in normal low to high order, and is therefore read as one 32-bit
    // value at byte 6.
    case META_SETBKCOLOR: if (!need(2)) return false; dc().SetBkColor(r.U32(6) & 0xFFFFFF); return true;
    case META_SETTEXTCOLOR: if (!need(2)) return false; dc().SetTextColor(r.U32(6) & 0xFFFFFF); return true;
    case META_SETWINDOWORG: if (!need(2)) return false; dc().SetWindowOrg(P(r, 1), P(r, 0)); return true;
    case META_SETWINDOWEXT: if (!need(2)) return false; dc().SetWindowExt(P(r, 1), P(r, 0)); return true;
    case META_SETVIEWPORTORG: case META_SETVIEWPORTEXT: case META_OFFSETVIEWPORTORG: case META_SCALEVIEWPORTEXT:
        if (!m_raw)
            return true;   // the viewport is the destination
        if (fn == META_SCALEVIEWPORTEXT) {
            if (!need(4)) return false;
            dc().ScaleViewportExt(P(r, 3), P(r, 2), P(r, 1), P(r, 0));
            return true;
        }
        if (!need(2)) return false;
        if (fn == META_SETVIEWPORTORG) dc().SetViewportOrg(P(r, 1), P(r, 0));
        else if (fn == META_SETVIEWPORTEXT) dc().SetViewportExt(P(r, 1), P(r, 0));
        else dc().OffsetViewportOrg(P(r, 1), P(r, 0));
        return true;
    // Window records are obeyed in both modes, unlike viewport records: they choose which part of
    // the logical plane is shown, and PlayWmf() has tied the viewport to the destination.
    case META_OFFSETWINDOWORG: if (!need(2)) return false; dc().OffsetWindowOrg(P(r, 1), P(r, 0)); return true;
    case META_SCALEWINDOWEXT: if (!need(4)) return false; dc().ScaleWindowExt(P(r, 3), P(r, 2), P(r, 1), P(r, 0)); return true;
    case META_LINETO: if (!need(2)) return false; dc().LineTo(P(r, 1), P(r, 0)); return true;
    case META_MOVETO: if (!need(2)) return false; dc().MoveTo(P(r, 1), P(r, 0)); return true;
    case META_EXCLUDECLIPRECT: if (!need(4)) return false; dc().ExcludeClipRect(P(r, 3), P(r, 2), P(r, 1), P(r, 0)); return true;
    case META_INTERSECTCLIPRECT: if (!need(4)) return false; dc().IntersectClipRect(P(r, 3), P(r, 2), P(r, 1), P(r, 0)); return true;
    case META_OFFSETCLIPRGN: if (!need(2)) return false; dc().OffsetClipRgn(P(r, 1), P(r, 0)); return true;
    case META_SAVEDC: m_pb.SaveDC(); return true;
    case META_RESTOREDC: if (!need(1)) return false; m_pb.RestoreDC(P(r, 0)); return true;
    case META_ELLIPSE: if (!need(4)) return false; dc().Ellipse(P(r, 3), P(r, 2), P(r, 1), P(r, 0)); return true;
    case META_RECTANGLE: if (!need(4)) return false; dc().Rectangle(P(r, 3), P(r, 2), P(r, 1), P(r, 0)); return true;
    case META_ROUNDRECT:
        if (!need(6)) return false;
        dc().RoundRect(P(r, 5), P(r, 4), P(r, 3), P(r, 2), P(r, 1), P(r, 0));
        return true;
    case META_ARC: case META_PIE: case META_CHORD: {
        if (!need(8)) return false;
        // Eight parameters in reverse: the end point comes first, then the start point, and the
        // box last, with its left edge as P(7).
        const int l = P(r, 7), t = P(r, 6), rr = P(r, 5), b = P(r, 4), xs = P(r, 3), ys = P(r, 2), xe = P(r, 1), ye = P(r, 0);
        if (fn == META_ARC) dc().Arc(l, t, rr, b, xs, ys, xe, ye);
        else if (fn == META_PIE) dc().Pie(l, t, rr, b, xs, ys, xe, ye);
        else dc().Chord(l, t, rr, b, xs, ys, xe, ye);
        return true;
    }
    // The colour takes the first two words, so y is P(2) and x is P(3). META_PATBLT likewise
    // begins with its 32-bit raster operation.
    case META_SETPIXEL: if (!need(4)) return false; dc().SetPixel(P(r, 3), P(r, 2), r.U32(6) & 0xFFFFFF); return true;
    case META_PATBLT: if (!need(6)) return false; dc().PatBlt(P(r, 5), P(r, 4), P(r, 3), P(r, 2), r.U32(6)); return true;
    case META_POLYGON: case META_POLYLINE: {
        if (!need(1)) return false;
        const size_t n = r.U16(6);
        // Point lists are not reversed: the count comes first, then x and y of each point in
        // drawing order. With 3 points, 1 + 6 = 7 words are needed. The check precedes the
        // reading, so pts never holds points that are not in the record.
        if (!need(1 + 2 * n)) return false;
        std::vector<QPoint> pts(n);
        for (size_t i = 0; i < n; ++i)
            pts[i] = QPoint(r.I16(8 + 4 * i), r.I16(10 + 4 * i));
        if (fn == META_POLYGON) dc().Polygon(pts);
        else dc().Polyline(pts);
        return true;
    }
    case META_POLYPOLYGON: {
        if (!need(1)) return false;
        const size_t polys = r.U16(6);
        if (!need(1 + polys)) return false;
        std::vector<int> counts(polys);
        size_t total = 0;
        // Sums the counts while reading them. Each is at most 65535 and so are the polygons, so
        // the total cannot overflow a 64-bit size_t.
        for (size_t i = 0; i < polys; ++i)
            total += size_t(counts[i] = r.U16(8 + 2 * i));
        // The points follow the count table. After this check both loops stay inside the record:
        // with 2 polygons the points start at byte 8 + 4 = 12.
        if (!need(1 + polys + 2 * total)) return false;
        std::vector<QPoint> pts(total);
        const size_t base = 8 + 2 * polys;
        for (size_t i = 0; i < total; ++i)
            pts[i] = QPoint(r.I16(base + 4 * i), r.I16(base + 4 * i + 2));
        dc().PolyPolygon(pts, counts);
        return true;
    }
    case META_TEXTOUT: {
        if (!need(1)) return false;
        const size_t n = r.U16(6);
        // The string is padded to whole words and the position follows it. With 3 bytes of text
        // the padded length is 4, so y is at byte 12 and x at byte 14.
        const size_t padded = (n + 1) & ~size_t(1);
        if (!r.Has(8, padded + 4)) return false;
        const auto bytes = r.Sub(8, n);
        std::vector<int> counts;
        const QString text = DecodeAnsi(dc().GetFont().charSet, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(n)), &counts);
        dc().TextOut(r.I16(8 + padded + 2), r.I16(8 + padded), text);
        return true;
    }
    case META_EXTTEXTOUT: {
        if (!need(4)) return false;
        const int y = P(r, 0), x = P(r, 1);
        const size_t n = r.U16(10);
        const uint16_t opts = r.U16(12);
        size_t off = 14;
        QRect rect;
        // The rectangle is in the record just when one of these two options is set; otherwise the
        // string starts right at byte 14. Its edges are stored left, top, right, bottom, not
        // reversed.
        const bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            if (!r.Has(off, 8)) return false;
            rect = FileRect(r.I16(off), r.I16(off + 2), r.I16(off + 4), r.I16(off + 6));
            off += 8;
        }
        if (!r.Has(off, n)) return false;
        const auto bytes = r.Sub(off, n);
        std::vector<int> counts;
        const QString text = DecodeAnsi(dc().GetFont().charSet, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(n)), &counts);
        // Skips the string with its padding byte. What is left, if long enough for one word per
        // byte of text, is the advances; a record that ends earlier has none, and the target
        // measures the text.
        off += (n + 1) & ~size_t(1);
        std::vector<int> dx;
        if (r.Has(off, 2 * n)) {
            // Advances are per byte; a double-byte character takes the sum of its two.
            std::vector<int> perByte;
            for (size_t b = 0; b < n; ++b)
                perByte.push_back(r.I16(off + 2 * b));
            dx = PerCharacter(perByte, counts);
        }
        dc().ExtTextOut(x, y, opts & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, text, dx);
        return true;
    }
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: {
        // Without a bitmap, a record is exactly its parameter count long plus a reserved word.
        const bool stretch = fn != META_DIBBITBLT;
        // Words in front of the bitmap: two for the raster operation, then four or eight for
        // positions and sizes counting the shared ones, and one more for the colour usage of
        // META_STRETCHDIB.
        const size_t fixedWords = fn == META_STRETCHDIB ? 11 : stretch ? 10 : 8;
        if (!need(fixedWords)) return false;
        // The high byte of the code plus 3 header words is the length of a record without a
        // bitmap: META_DIBBITBLT, 0x0940, has 9 + 3 = 12 words then. Any other length means that a
        // DIB follows. META_STRETCHDIB always has one.
        const bool hasBitmap = fn == META_STRETCHDIB || r.size() / 2 != size_t((fn >> 8) + 3);
        const uint32_t rop = r.U32(6);
        if (!hasBitmap) {
            // The source fields and a reserved word lie before the destination, which then follows
            // as height, width, y, x. In a 24-byte META_DIBBITBLT it fills bytes 16 to 23.
            const size_t b = stretch ? 20 : 16;   // after the reserved word
            if (!r.Has(b, 8)) return false;
            dc().PatBlt(r.I16(b + 6), r.I16(b + 4), r.I16(b + 2), r.I16(b), rop);
            return true;
        }
        const size_t p0 = fn == META_STRETCHDIB ? 12 : 10;   // META_STRETCHDIB has a colour-usage word first
        int sh, sw, sy, sx, dh, dw, dy, dxp;
        size_t dibOff;
        if (stretch) {
            sh = r.I16(p0); sw = r.I16(p0 + 2); sy = r.I16(p0 + 4); sx = r.I16(p0 + 6);
            dh = r.I16(p0 + 8); dw = r.I16(p0 + 10); dy = r.I16(p0 + 12); dxp = r.I16(p0 + 14);
            dibOff = p0 + 16;
        } else {
            sy = r.I16(p0); sx = r.I16(p0 + 2);
            // A plain blit has one size, used for source and destination alike.
            dh = sh = r.I16(p0 + 4); dw = sw = r.I16(p0 + 6); dy = r.I16(p0 + 8); dxp = r.I16(p0 + 10);
            dibOff = p0 + 12;
        }
        // dibOff may equal the record size, which leaves no bytes for a DIB; the resulting null
        // image is then skipped like any other that cannot be read.
        if (dibOff > r.size()) return false;
        const QImage img = DibToImage(r.Sub(dibOff, r.size() - dibOff));
        if (img.isNull())
            return true;
        if (fn == META_STRETCHDIB)
            dc().StretchDIBits(dxp, dy, dw, dh, sx, sy, sw, sh, img, rop);
        else
            dc().StretchBlt(dxp, dy, dw, dh, img, sx, sy, sw, sh, rop);
        return true;
    }
    case META_ESCAPE: {
        if (!need(2)) return false;
        const size_t n = r.U16(8);
        if (!r.Has(10, n)) return false;
        const int esc = r.U16(6);
        // Comments reach the target as such, the counterpart of WmfRecorder::GdiComment(), which
        // writes them as an escape.
        if (esc == MFCOMMENT)
            dc().GdiComment(r.Sub(10, n));
        else
            dc().Escape(esc, r.Sub(10, n));
        return true;
    }
    case META_SELECTOBJECT: {
        if (!need(1)) return false;
        if (MfObject* o = Obj(r.U16(6))) {
            switch (o->kind) {
            case MfObject::Kind::Pen: dc().SelectPen(o->pen); break;
            case MfObject::Kind::Brush: dc().SelectBrush(o->brush); break;
            case MfObject::Kind::Font: dc().SelectFont(o->font); break;
            // Selecting a region makes it the clip, as META_SELECTCLIPREGION does. Clip() also
            // cuts it to the caller's clip.
            case MfObject::Kind::Region: { const QRegion d = ToDevice(o->region); m_pb.Clip(&d, RGN_COPY); break; }
            default: break;
            }
        }
        return true;
    }
    case META_SELECTCLIPREGION: {
        if (!need(1)) return false;
        MfObject* o = Obj(r.U16(6));
        // An index that does not name a region is read as "no clip", which takes the clip back to
        // the caller's. Files use an empty handle to say this.
        if (o && o->kind == MfObject::Kind::Region) {
            const QRegion d = ToDevice(o->region);
            m_pb.Clip(&d, RGN_COPY);
        } else {
            m_pb.Clip(nullptr, RGN_COPY);
        }
        return true;
    }
    case META_DELETEOBJECT:
        if (!need(1)) return false;
        if (MfObject* o = Obj(r.U16(6)))
            *o = MfObject();
        return true;
    case META_FILLREGION: case META_FRAMEREGION: case META_PAINTREGION: case META_INVERTREGION: {
        if (!need(1)) return false;
        MfObject* rg = Obj(r.U16(6));
        // A region or brush index that does not fit skips the drawing but does not stop the file.
        if (!rg || rg->kind != MfObject::Kind::Region)
            return true;
        const Region dev(ToDevice(rg->region));
        if (fn == META_INVERTREGION) { dc().InvertRgn(dev); return true; }
        if (fn == META_PAINTREGION) { dc().PaintRgn(dev); return true; }
        // Inverting and painting need the region alone; filling and framing go on to read a brush
        // index at byte 8. A frame record also has height at P(2) and width at P(3), and is
        // skipped when they are absent.
        if (!need(2)) return false;
        MfObject* br = Obj(r.U16(8));
        if (!br || br->kind != MfObject::Kind::Brush)
            return true;
        if (fn == META_FILLREGION)
            dc().FillRgn(dev, br->brush);
        else if (need(4))
            dc().FrameRgn(dev, br->brush, std::clamp(P(r, 3), 1, 1000), std::clamp(P(r, 2), 1, 1000));
        return true;
    }
    case META_CREATEPENINDIRECT: {
        if (!need(5)) return false;
        // The slot is taken before the fields are read. A full table drops the object, and playing
        // continues.
        MfObject* o = Add();
        if (!o) return true;
        o->kind = MfObject::Kind::Pen;
        o->pen = LogPen();
        o->pen.style = r.U16(6);
        // The width is stored as a point, x at byte 8 and y at byte 10, and just x counts. The
        // colour therefore starts at byte 12.
        o->pen.width = P(r, 1);
        o->pen.color = r.U32(12) & 0xFFFFFF;
        return true;
    }
    case META_CREATEBRUSHINDIRECT: {
        if (!need(4)) return false;
        MfObject* o = Add();
        if (!o) return true;
        o->kind = MfObject::Kind::Brush;
        const uint16_t style = r.U16(6);
        const COLORREF c = r.U32(8) & 0xFFFFFF;
        o->brush = style == BS_NULL ? LogBrush::Null() : style == BS_HATCHED ? LogBrush::Hatched(r.U16(12), c) : LogBrush::Solid(c);
        return true;
    }
    case META_CREATEFONTINDIRECT: {
        if (!need(9)) return false;
        MfObject* o = Add();
        if (!o) return true;
        o->kind = MfObject::Kind::Font;
        LogFont& f = o->font;
        f = LogFont();
        f.height = P(r, 0); f.width = P(r, 1); f.escapement = P(r, 2); f.orientation = P(r, 3); f.weight = P(r, 4);
        f.italic = r.U8(16); f.underline = r.U8(17); f.strikeOut = r.U8(18); f.charSet = r.U8(19);
        f.outPrecision = r.U8(20); f.clipPrecision = r.U8(21); f.quality = r.U8(22); f.pitchAndFamily = r.U8(23);
        QByteArray face;
        // The name ends at a zero byte, after 32 bytes or with the record, whichever comes first,
        // because writers may cut the field short.
        for (size_t i = 24; i < r.size() && i < 24 + 32 && r.U8(i); ++i)
            face += char(r.U8(i));
        if (f.charSet == HANGUL_CHARSET) {
            QStringDecoder dec("windows-949"); // Qt's "CP949" is IBM's table, not the Windows Korean one
            f.faceName = dec(face);
        } else {
            f.faceName = QString::fromLatin1(face);
        }
        return true;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        if (!need(2)) return false;
        MfObject* o = Add();
        if (!o) return true;
        o->kind = MfObject::Kind::Brush;
        // With style BS_PATTERN the record's data is not read as a DIB; the brush then takes the
        // grey that also stands in for images that cannot be read.
        QImage img = r.U16(6) == BS_PATTERN ? QImage() : DibToImage(r.Sub(10, r.size() - 10));
        if (img.colorCount() == 2)
            img = ToMono(img);
        o->brush = img.isNull() ? LogBrush::Solid(0x808080) : LogBrush::Pattern(img);
        return true;
    }
    case META_CREATEPATTERNBRUSH: case META_CREATEPALETTE: {
        // These objects are not used as such, but they must take their slot: without it, the
        // indices of later objects would shift by one and records would select the wrong ones.
        MfObject* o = Add();
        if (o) {
            o->kind = fn == META_CREATEPATTERNBRUSH ? MfObject::Kind::Brush : MfObject::Kind::Other;
            o->brush = LogBrush::Solid(0x808080);
        }
        return true;
    }
    case META_CREATEREGION: {
        MfObject* o = Add();
        if (!o) return true;
        o->kind = MfObject::Kind::Region;
        o->region = QRegion();
        // Eleven words reach up to byte 28, where the scan lines start. The number of scans is at
        // byte 16.
        if (!need(11)) return false;
        const size_t scans = r.U16(16);
        size_t off = 28;
        for (size_t s = 0; s < scans; ++s) {
            if (!r.Has(off, 6)) return false;
            // A scan has a count of x values, top, bottom, the values themselves and the count
            // once more. A count of 4 means two spans and 6 + 8 + 2 = 16 bytes.
            const size_t count = r.U16(off);
            const int top = r.I16(off + 2), bottom = r.I16(off + 4);
            if (!r.Has(off + 6, 2 * count + 2)) return false;
            // The values come in pairs, left and right; an odd one at the end is ignored. Spans or
            // scans without extent add nothing to the region.
            for (size_t k = 0; k + 1 < count; k += 2) {
                const int left = r.I16(off + 6 + 2 * k), right = r.I16(off + 8 + 2 * k);
                if (right > left && bottom > top)
                    o->region += QRect(left, top, right - left, bottom - top);
            }
            off += 6 + 2 * count + 2;
        }
        return true;
    }
    default:
        return true;   // palettes, flood fills and the like: nothing we draw
    }
}

} // namespace

bool PlayWmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, QString* error)
{
    return PlayWmf(dc, data, dest, MetafileRecordFn(), error);
}

bool PlayWmf(DC& dc, std::span<const uint8_t> data, const QRect& dest, const MetafileRecordFn& fn, QString* error)
{
    RecordView v(data);
    size_t head = 0;
    QRect box;
    if (auto ph = PlaceableHeader::Read(data)) {
        head = PlaceableHeader::kSize;
        // The far corner is lowered by 1 because this QRect constructor takes inclusive corners:
        // left 0 and right 1000 give a width of 1000.
        box = QRect(QPoint(ph->left, ph->top), QPoint(ph->right - 1, ph->bottom - 1)).normalized();
    }
    if (!v.Has(head, 18) || (v.U16(head) != 1 && v.U16(head) != 2) || v.U16(head + 2) != 9) {
        Fail(error, QStringLiteral("not a classic metafile"));
        return false;
    }
    const size_t objects = v.U16(head + 10);
    const size_t first = head + 18;
    // Without a placeable box, the window the records set is the picture.
    if (box.isEmpty()) {
        QPoint org;
        QSize ext;
        // A first pass over the records that draws nothing. On damage it just stops with what it
        // has found; the second pass below reports the error. The size, in words in the file, is
        // doubled in 64 bits so that it cannot wrap.
        for (size_t off = first; v.Has(off, 6);) {
            const uint64_t size = uint64_t(v.U32(off)) * 2;
            const uint16_t fn = v.U16(off + 4);
            if (size < 6 || size > data.size() - off || fn == META_EOF)
                break;
            if (fn == META_SETWINDOWORG && size >= 10)
                org = QPoint(v.I16(off + 8), v.I16(off + 6));
            // The first extent with both sides positive is used, and later ones are ignored: files
            // may change the window again for parts of the picture. The parameters are stored y
            // first, so x is at off + 8.
            if (fn == META_SETWINDOWEXT && size >= 10 && ext.isEmpty())
                ext = QSize(v.I16(off + 8), v.I16(off + 6));
            off += size_t(size);
        }
        // With no usable extent the logical units are taken to be the destination's own, from 0,
        // 0.
        box = ext.isEmpty() ? QRect(QPoint(0, 0), dest.size()) : QRect(org, ext);
    }
    Playback pb(dc);
    // Mapped before Defaults() removes the caller's mapping, as in PlayEmf().
    const QRect d = DestOnDevice(dc, dest);
    pb.Defaults();
    // The destination is already in device pixels, so the fit is done by window and viewport
    // alone, and an outer transform would apply it twice.
    dc.SetOuterTransform(QTransform());
    // Extents count just in a scalable mapping mode, so the mode is set before them. Anisotropic
    // lets x and y scale separately, which fits the box to any destination shape. An extent of 0
    // is replaced by 1, since the mapping divides by the window's.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(box.left(), box.top());
    dc.SetWindowExt(box.width() ? box.width() : 1, box.height() ? box.height() : 1);
    dc.SetViewportOrg(d.left(), d.top());
    dc.SetViewportExt(d.width() ? d.width() : 1, d.height() ? d.height() : 1);

    WmfPlayer player(pb, objects);
    size_t off = first;
    while (off < data.size()) {
        if (!v.Has(off, 6)) {
            // Writers often end with a short pad after the end record is missing; treat as damage.
            Fail(error, QStringLiteral("metafile ends inside a record"));
            return false;
        }
        const uint64_t size = uint64_t(v.U32(off)) * 2;
        const uint16_t func = v.U16(off + 4);
        // Three words, 6 bytes, are the least a record can have, and this also keeps the loop
        // moving. An odd length in bytes cannot occur, as sizes are stored in words.
        if (size < 6 || size > data.size() - off) {
            Fail(error, QStringLiteral("damaged record at byte %1").arg(off));
            return false;
        }
        if (func == META_EOF)
            return true;
        std::vector<uint8_t> copy;
        RecordView rec(data.data() + off, size_t(size));
        if (fn) {
            // A callback may change or shorten its copy; below 6 bytes the copy is filled up
            // again, because WmfPlayer::Play() subtracts the 6 header bytes from the size.
            copy.assign(data.begin() + std::ptrdiff_t(off), data.begin() + std::ptrdiff_t(off + size));
            if (!fn(func, copy)) {
                off += size_t(size);
                continue;
            }
            if (copy.size() < 6)
                copy.resize(6);
            rec = RecordView(copy);
        }
        bool ok;
        try {
            // The function code is the one from the original record, even when the callback has
            // changed it in the copy.
            ok = player.Play(rec, func);
        } catch (const RecordError&) {
            ok = false;
        }
        if (!ok) {
            Fail(error, QStringLiteral("damaged record 0x%1 at byte %2").arg(func, 4, 16, QLatin1Char('0')).arg(off));
            return false;
        }
        off += size_t(size);
    }
    Fail(error, QStringLiteral("metafile has no end record"));
    return false;
}

bool PlayMetafile(DC& dc, std::span<const uint8_t> data, const QRect& dest, QString* error)
{
    RecordView v(data);
    // 44 bytes are enough to see the signature. PlayEmf() checks the full header length itself,
    // and whatever lacks the signature goes to PlayWmf(), which reports files of neither kind.
    if (v.Has(0, 44) && v.U32(0) == EMR_HEADER && v.U32(40) == kEmfSignature)
        return PlayEmf(dc, data, dest, error);
    return PlayWmf(dc, data, dest, error);
}


// ---- Record walks and single-record replay ------------------------------------------------------

bool WalkWmfRecords(std::span<const uint8_t> data, const std::function<bool(uint16_t, RecordView)>& fn)
{
    RecordView v(data);
    // Visits the records without drawing. fn is not called for the end record, and returning false
    // from it stops the walk early, which still counts as success. False from the walk means a
    // header or record that is damaged.
    const size_t head = PlaceableHeader::Read(data) ? PlaceableHeader::kSize : 0;
    if (!v.Has(head, 18) || (v.U16(head) != 1 && v.U16(head) != 2) || v.U16(head + 2) != 9)
        return false;
    for (size_t off = head + 18; off < data.size();) {
        if (!v.Has(off, 6))
            return false;
        const uint64_t size = uint64_t(v.U32(off)) * 2;
        const uint16_t func = v.U16(off + 4);
        if (size < 6 || size > data.size() - off)
            return false;
        if (func == META_EOF)
            return true;
        if (!fn(func, RecordView(data.data() + off, size_t(size))))
            return true;
        off += size_t(size);
    }
    // Data that ends exactly behind a record is accepted here without an end record, while
    // PlayWmf() calls that an error.
    return true;
}

bool WalkEmfRecords(std::span<const uint8_t> data, const std::function<bool(uint32_t, RecordView)>& fn)
{
    RecordView v(data);
    if (!v.Has(0, 88) || v.U32(0) != EMR_HEADER || v.U32(40) != kEmfSignature)
        return false;
    // Begins at 0, so the header comes through as the first record. The end record is passed to fn
    // too, before the walk stops at it; WalkWmfRecords() does neither.
    for (size_t off = 0; off < data.size();) {
        if (!v.Has(off, 8))
            return false;
        const uint32_t type = v.U32(off), size = v.U32(off + 4);
        if (size < 8 || size % 4 || size > data.size() - off)
            return false;
        if (!fn(type, RecordView(data.data() + off, size)))
            return true;
        if (type == EMR_EOF)
            return true;
        off += size;
    }
    return true;
}

QString DecodeMetafileText(uint8_t charSet, std::span<const uint8_t> bytes)
{
    // The byte counts are needed by DecodeAnsi() but not by this caller, so they are dropped.
    std::vector<int> counts;
    return DecodeAnsi(charSet, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), &counts);
}

// The order of the members matters: player keeps a reference to pb, so pb must be built first and
// destroyed last. The bracket is off, so state changed by the records stays on the target, and raw
// mode lets the records' own mapping calls through.
struct WmfRecordPlayer::Impl {
    Impl(DC& dc, size_t objects) : pb(dc, false), player(pb, objects, true) {}
    Playback pb;
    WmfPlayer player;
};

WmfRecordPlayer::WmfRecordPlayer(DC& dc, size_t objects) : m_impl(std::make_unique<Impl>(dc, objects)) {}
WmfRecordPlayer::~WmfRecordPlayer() = default;

bool WmfRecordPlayer::Play(RecordView record)
{
    // Shorter records have no function code at byte 4 and would break the size calculation in
    // WmfPlayer::Play().
    if (record.size() < 6)
        return false;
    try {
        return m_impl->player.Play(record, record.U16(4));
    } catch (const RecordError&) {
        return false;
    }
}

bool WmfRecordPlayer::AddFont(const LogFont& font)
{
    // Takes the next free slot just as a font create record would, so it moves the index that the
    // following create record gets. False means that the table is full.
    MfObject* o = m_impl->player.Add();
    if (!o)
        return false;
    o->kind = MfObject::Kind::Font;
    o->font = font;
    return true;
}

const LogFont* WmfRecordPlayer::FontAt(int index) const
{
    const MfObject* o = m_impl->player.Obj(index);
    // The pointer leads into the player's table, so its content changes when the slot is deleted
    // or filled anew. Null covers both bad indices and objects of another kind.
    return o && o->kind == MfObject::Kind::Font ? &o->font : nullptr;
}

// ---- Classic-metafile recorder -------------------------------------------------------------------

namespace {

int16_t Clamp16(double v)
{
    // Rounds first, halves away from zero, then limits: 2.5 becomes 3 and 40000 becomes 32767.
    // Casting without the limit would wrap far coordinates to the opposite side.
    return int16_t(std::clamp<double>(std::round(v), -32768, 32767));
}

// A font's face in the single-byte code page its character set stands for.
QByteArray EncodeAnsi(uint8_t charSet, const QString& text, std::vector<int>* bytesPerUnit = nullptr)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Works on one UTF-16 unit at a time, so bytesPerUnit gets one entry for each unit of
        // text, 1 or 2. ExtTextOut() uses these to spread advances over bytes. What the code page
        // lacks becomes a question mark of one byte.
        const QChar c = text[i];
        QByteArray enc;
        if (c.unicode() < 0x80) {
            enc = QByteArray(1, char(c.unicode()));
        } else if (charSet == HANGUL_CHARSET) {
            QStringEncoder e("windows-949"); // Qt's "CP949" is IBM's table, not the Windows Korean one
            enc = e(QString(c));
            if (e.hasError() || enc.isEmpty())
                enc = QByteArray(1, '?');
        } else {
            enc = QByteArray(1, c.unicode() < 0x100 ? char(c.unicode()) : '?');
        }
        out += enc;
        if (bytesPerUnit)
            bytesPerUnit->push_back(int(enc.size()));
    }
    return out;
}

} // namespace

class WmfRecorder::Guard {
public:
    // The counterpart of EmfRecorder::Guard. Here too the position relative to the m_depth test
    // matters: a Guard built before the test silences WMF_RECORD.
    explicit Guard(WmfRecorder& r) : m_r(r) { ++m_r.m_depth; }
    ~Guard() { --m_r.m_depth; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    WmfRecorder& m_r;
};

WmfRecorder::WmfRecorder(Units units, double dpi) : m_units(units)
{
    SetDeviceResolution(dpi, dpi);
    SetDeviceSize(int(std::lround(dpi * 20)), int(std::lround(dpi * 12)));
    // Announces itself as a metafile, unlike EmfRecorder, which reports a raster display.
    SetTechnology(DT_METAFILE);
}

WmfRecorder::~WmfRecorder() = default;

RecordBuffer& WmfRecorder::Begin(uint16_t function, size_t paramBytes)
{
    // The length is rounded up to whole words because classic records state their size in 16-bit
    // words. As in EmfRecorder, m_rec is the single buffer, so a record must be committed before
    // another is begun.
    m_rec = RecordBuffer(6 + ((paramBytes + 1) & ~size_t(1)));
    m_rec.U32(0, uint32_t(m_rec.size() / 2));
    m_rec.U16(4, function);
    return m_rec;
}

void WmfRecorder::Commit()
{
    // A record can grow past its first size while it is filled.
    if (m_rec.size() % 2)
        m_rec.U8(m_rec.size(), 0);
    // The size written in Begin() is replaced by the final one. The largest record is tracked here
    // as well, because the file header has to name it.
    m_rec.U32(0, uint32_t(m_rec.size() / 2));
    m_maxRecordWords = std::max(m_maxRecordWords, uint32_t(m_rec.size() / 2));
    m_body.insert(m_body.end(), m_rec.bytes().begin(), m_rec.bytes().end());
    ++m_records;
}

// Parameters go out in the order given, which is the order in the file and thus the reverse of the
// call. Each is limited to 16 signed bits, so a 32-bit value has to be passed as two words. There
// is no depth check: callers decide whether to record.
void WmfRecorder::Words(uint16_t function, std::initializer_list<int> params)
{
    RecordBuffer& r = Begin(function, 2 * params.size());
    size_t off = 6;
    for (int v : params) {
        r.I16(off, Clamp16(v));
        off += 2;
    }
    Commit();
}

QPoint WmfRecorder::Pt(int x, int y) const
{
    // The heart of the two unit modes. In logical mode points are stored as given and the mapping
    // calls are recorded too; in device mode points are converted here and the mapping calls are
    // left out. Doing both would apply the mapping twice.
    if (m_units == Units::Logical)
        return QPoint(Clamp16(x), Clamp16(y));
    const QPointF d = LPtoDPF(QPointF(x, y));
    return QPoint(Clamp16(d.x()), Clamp16(d.y()));
}

int WmfRecorder::LenX(int v) const
{
    if (m_units == Units::Logical)
        return v;
    // Maps a unit step and takes its length, so the scale is right under rotation as well and is
    // never negative. The sign of v survives: with 15 pixels per unit, -2 becomes -30, which
    // matters for font heights.
    const QTransform t = LogicalToDevice();
    return int(std::lround(v * QLineF(t.map(QPointF(0, 0)), t.map(QPointF(1, 0))).length()));
}

int WmfRecorder::LenY(int v) const
{
    if (m_units == Units::Logical)
        return v;
    // As LenX(), but along the y axis, which can have another scale.
    const QTransform t = LogicalToDevice();
    return int(std::lround(v * QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length()));
}

void WmfRecorder::PointsRecord(uint16_t function, std::span<const QPoint> logical)
{
    for (size_t at = 0; at < logical.size();) {
        // A record holds at most as many points as its 16-bit count allows.
        const size_t n = std::min<size_t>(logical.size() - at, 0x3FF0);
        RecordBuffer& r = Begin(function, 2 + 4 * n);
        r.U16(6, uint16_t(n));
        for (size_t i = 0; i < n; ++i) {
            const QPoint p = Pt(logical[at + i]);
            r.I16(8 + 4 * i, int16_t(p.x()));
            r.I16(10 + 4 * i, int16_t(p.y()));
        }
        Commit();
        // A long polyline goes out in pieces that share one point, so there is no gap. 20000
        // points make a first piece of 16368, numbers 0 to 16367, and a second from 16367 on with
        // 3633.
        at += n;
        if (at < logical.size())
            --at; // the next piece starts where this one ended
    }
}

// Figures of a device path as polygons (fill) or polylines, written in device units even in
// logical mode, through a temporary identity of the points.
void WmfRecorder::DevicePolygons(const QPainterPath& device, bool fill)
{
    // In logical mode the points are mapped back, because the recorded mapping will be applied to
    // them again on playing. In device mode they are written as they are.
    const QTransform back = LogicalToDevice().inverted();
    // Curves become straight pieces here. As the path is already in device units, the fineness of
    // the pieces suits the device and not the scale of the logical units.
    for (const QPolygonF& poly : device.toSubpathPolygons()) {
        std::vector<QPoint> pts;
        for (const QPointF& p : poly) {
            const QPointF l = m_units == Units::Logical ? back.map(p) : p;
            pts.push_back(QPoint(Clamp16(l.x()), Clamp16(l.y())));
        }
        if (pts.size() < 2)
            continue;
        RecordBuffer& r = Begin(fill ? META_POLYGON : META_POLYLINE, 2 + 4 * pts.size());
        // The count field has 16 bits, and the loop below keeps to the same limit, so count and
        // points agree.
        r.U16(6, uint16_t(std::min<size_t>(pts.size(), 0xFFFF)));
        for (size_t i = 0; i < pts.size() && i < 0xFFFF; ++i) {
            r.I16(8 + 4 * i, int16_t(pts[i].x()));
            r.I16(10 + 4 * i, int16_t(pts[i].y()));
        }
        Commit();
    }
}

void WmfRecorder::Box(uint16_t function, int l, int t, int r, int b, std::initializer_list<int> tail)
{
    // Both corners are converted before Begin(). The tail arrives in call order and is turned
    // round here: for a rounded rectangle with {ew, eh} the words are eh, ew, bottom, right, top,
    // left, which WmfPlayer reads back from P(0) to P(5).
    const QPoint a = Pt(l, t), c = Pt(r, b);
    RecordBuffer& rec = Begin(function, 2 * (tail.size() + 4));
    size_t off = 6;
    // Parameters are stored last first: the tail (reversed pairs), then bottom, right, top, left.
    for (auto it = tail.end(); it != tail.begin();) {
        --it;
        rec.I16(off, Clamp16(*it));
        off += 2;
    }
    rec.I16(off, int16_t(c.y()));
    rec.I16(off + 2, int16_t(c.x()));
    rec.I16(off + 4, int16_t(a.y()));
    rec.I16(off + 6, int16_t(a.x()));
    Commit();
}

int WmfRecorder::NewObject()
{
    // Classic tables count from 0, with no slot set aside. Each number taken must be followed by
    // exactly one create record, because the player works out the same number by itself.
    return int(TakeFreeSlot(m_slots, 0));
}

void WmfRecorder::DeleteObject(int index)
{
    // A negative index means that no recorded object is selected yet, so selection code can call
    // this without asking first.
    if (index < 0 || size_t(index) >= m_slots.size())
        return;
    // Callers have selected another object by now. Marking the slot free right after the record
    // keeps m_slots in step with the player's table.
    Words(META_DELETEOBJECT, {index});
    m_slots[size_t(index)] = false;
}

int WmfRecorder::CreatePen(const LogPen& pen)
{
    const int h = NewObject();
    RecordBuffer& r = Begin(META_CREATEPENINDIRECT, 10);
    r.U16(6, uint16_t(pen.style & 0xFFFF));
    // Pen widths are scaled as y lengths. A cosmetic pen gets 0, which stands for the thinnest
    // line whatever the scale. The unused second half of the width point follows at byte 10.
    r.I16(8, Clamp16(pen.cosmetic ? 0 : LenY(pen.width)));
    r.I16(10, 0);
    r.U32(12, pen.color & 0xFFFFFF);
    Commit();
    return h;
}

int WmfRecorder::CreateBrush(const LogBrush& b)
{
    const int h = NewObject();
    if ((b.style == BS_PATTERN || b.style == BS_DIBPATTERN) && !b.pattern.isNull()) {
        // The same depth rule as in Split(), but the DIB stays in one piece, since classic records
        // store header and pixels together.
        const std::vector<uint8_t> dib = ImageToDib(b.pattern.depth() == 1 ? b.pattern : b.pattern.convertToFormat(QImage::Format_RGB32),
                                                    b.pattern.depth() == 1 ? 1 : 24);
        RecordBuffer& r = Begin(META_DIBCREATEPATTERNBRUSH, 4 + dib.size());
        r.U16(6, BS_DIBPATTERN);
        r.U16(8, 0); // colours are RGB values
        r.Bytes(10, dib.data(), dib.size());
        Commit();
        return h;
    }
    RecordBuffer& r = Begin(META_CREATEBRUSHINDIRECT, 8);
    // Styles other than null and hatched are written as solid. Unlike the enhanced recorder, a
    // null brush needs a slot and a record here, as there is no stock handle to name.
    r.U16(6, uint16_t(b.style == BS_NULL ? BS_NULL : b.style == BS_HATCHED ? BS_HATCHED : BS_SOLID));
    r.U32(8, b.color & 0xFFFFFF);
    r.U16(12, uint16_t(b.hatch));
    Commit();
    return h;
}

int WmfRecorder::CreateFont(const LogFont& f)
{
    const int h = NewObject();
    RecordBuffer& r = Begin(META_CREATEFONTINDIRECT, 18 + 32);
    // Height and width follow the scale of their axes in device mode. Angles and weight are not
    // lengths and are merely limited to 16 bits.
    r.I16(6, Clamp16(LenY(f.height)));
    r.I16(8, Clamp16(LenX(f.width)));
    r.I16(10, Clamp16(f.escapement));
    r.I16(12, Clamp16(f.orientation));
    r.I16(14, Clamp16(f.weight));
    r.U8(16, f.italic);
    r.U8(17, f.underline);
    r.U8(18, f.strikeOut);
    r.U8(19, f.charSet);
    r.U8(20, f.outPrecision);
    r.U8(21, f.clipPrecision);
    r.U8(22, f.quality);
    r.U8(23, f.pitchAndFamily);
    // Cut twice: to 31 characters and then to 31 bytes, since Korean characters take two. That
    // leaves the last of the 32 bytes for the closing zero.
    const QByteArray face = EncodeAnsi(f.charSet, f.faceName.left(31)).left(31);
    r.Bytes(24, face.constData(), size_t(face.size()));
    Commit();
    return h;
}

// A classic metafile has no stock objects: the selections are made again from this context's
// state (after a restore, whose selections may name deleted objects).
void WmfRecorder::Reselect()
{
    // Each of the three goes through create, select, delete, so at no point is a selected object
    // deleted. If nothing was recorded for a kind before, DeleteObject() gets a negative index and
    // does nothing.
    const int p = CreatePen(GetPen());
    Words(META_SELECTOBJECT, {p});
    DeleteObject(m_pen);
    m_pen = p;
    const int b = CreateBrush(GetBrush());
    Words(META_SELECTOBJECT, {b});
    DeleteObject(m_brush);
    m_brush = b;
    const int f = CreateFont(GetFont());
    Words(META_SELECTOBJECT, {f});
    DeleteObject(m_font);
    m_font = f;
}

void WmfRecorder::SelectTemporaryBrush(const LogBrush& brush, const std::function<void()>& draw)
{
    // draw is run between selecting the temporary brush and putting the old one back. It writes
    // its records itself and must not change the brush selection.
    const int b = CreateBrush(brush);
    Words(META_SELECTOBJECT, {b});
    draw();
    if (m_brush < 0) {
        // The player's default brush cannot be named: select one like it before deleting.
        m_brush = CreateBrush(GetBrush());
    }
    // The old brush is selected first, so the temporary one is free to be deleted. After this call
    // m_brush is set even if the caller never selected a brush.
    Words(META_SELECTOBJECT, {m_brush});
    DeleteObject(b);
}

// For mapping calls, which belong in the file just when the points are stored in logical units.
#define WMF_LOGICAL_ONLY if (!m_depth && m_units == Units::Logical)
// Expands to a bare if, so it governs the next statement or block. It must come before the Guard
// of the method.
#define WMF_RECORD if (!m_depth)

int WmfRecorder::SetMapMode(int mode) { WMF_LOGICAL_ONLY Words(META_SETMAPMODE, {mode}); Guard g(*this); return DC::SetMapMode(mode); }
// The words are y first and then x, the reverse of the call. The same holds for the other setters
// of origin and extent, and the scale calls list their four arguments backwards.
QPoint WmfRecorder::SetWindowOrg(int x, int y) { WMF_LOGICAL_ONLY Words(META_SETWINDOWORG, {y, x}); Guard g(*this); return DC::SetWindowOrg(x, y); }
QSize WmfRecorder::SetWindowExt(int x, int y) { WMF_LOGICAL_ONLY Words(META_SETWINDOWEXT, {y, x}); Guard g(*this); return DC::SetWindowExt(x, y); }
QPoint WmfRecorder::SetViewportOrg(int x, int y) { WMF_LOGICAL_ONLY Words(META_SETVIEWPORTORG, {y, x}); Guard g(*this); return DC::SetViewportOrg(x, y); }
QSize WmfRecorder::SetViewportExt(int x, int y) { WMF_LOGICAL_ONLY Words(META_SETVIEWPORTEXT, {y, x}); Guard g(*this); return DC::SetViewportExt(x, y); }
QPoint WmfRecorder::OffsetWindowOrg(int x, int y) { WMF_LOGICAL_ONLY Words(META_OFFSETWINDOWORG, {y, x}); Guard g(*this); return DC::OffsetWindowOrg(x, y); }
QSize WmfRecorder::ScaleWindowExt(int a, int b, int c, int d) { WMF_LOGICAL_ONLY Words(META_SCALEWINDOWEXT, {d, c, b, a}); Guard g(*this); return DC::ScaleWindowExt(a, b, c, d); }
QSize WmfRecorder::ScaleViewportExt(int a, int b, int c, int d) { WMF_LOGICAL_ONLY Words(META_SCALEVIEWPORTEXT, {d, c, b, a}); Guard g(*this); return DC::ScaleViewportExt(a, b, c, d); }

LogPen WmfRecorder::SelectPen(const LogPen& pen)
{
    // A negative m_pen means that the player still has its own default pen, so the first selection
    // is written even when it equals the current one.
    WMF_RECORD if (m_pen < 0 || !(pen == GetPen())) {
        Guard g(*this);
        // The base selection comes first here, ahead of the record, and with it the Guard. The
        // previous pen has to be kept in old for the return value, because a second base call
        // would return the new one.
        const LogPen old = DC::SelectPen(pen); // the device width of the new pen is measured selected
        const int h = CreatePen(pen);
        Words(META_SELECTOBJECT, {h});
        DeleteObject(m_pen);
        m_pen = h;
        return old;
    }
    Guard g(*this);
    return DC::SelectPen(pen);
}

LogBrush WmfRecorder::SelectBrush(const LogBrush& brush)
{
    // The same steps as for pens, except that the base call can follow at the end, since
    // converting a brush does not depend on the selection.
    WMF_RECORD if (m_brush < 0 || !(brush == GetBrush())) {
        const int h = CreateBrush(brush);
        Words(META_SELECTOBJECT, {h});
        DeleteObject(m_brush);
        m_brush = h;
    }
    Guard g(*this);
    return DC::SelectBrush(brush);
}

LogFont WmfRecorder::SelectFont(const LogFont& font)
{
    WMF_RECORD if (m_font < 0 || !(font == GetFont())) {
        const int h = CreateFont(font);
        Words(META_SELECTOBJECT, {h});
        DeleteObject(m_font);
        m_font = h;
    }
    Guard g(*this);
    return DC::SelectFont(font);
}

int WmfRecorder::SetROP2(int v) { WMF_RECORD Words(META_SETROP2, {v}); Guard g(*this); return DC::SetROP2(v); }
int WmfRecorder::SetBkMode(int v) { WMF_RECORD Words(META_SETBKMODE, {v}); Guard g(*this); return DC::SetBkMode(v); }
int WmfRecorder::SetPolyFillMode(int v) { WMF_RECORD Words(META_SETPOLYFILLMODE, {v}); Guard g(*this); return DC::SetPolyFillMode(v); }
int WmfRecorder::SetStretchBltMode(int v) { WMF_RECORD Words(META_SETSTRETCHBLTMODE, {v}); Guard g(*this); return DC::SetStretchBltMode(v); }
// The extra space is a length along x, so it is scaled in device mode, while the base context
// keeps the logical value.
int WmfRecorder::SetTextCharacterExtra(int v) { WMF_RECORD Words(META_SETTEXTCHAREXTRA, {LenX(v)}); Guard g(*this); return DC::SetTextCharacterExtra(v); }
// Just the low 16 bits are stored, followed by a zero word. The player reads the first word alone.
uint32_t WmfRecorder::SetTextAlign(uint32_t a) { WMF_RECORD Words(META_SETTEXTALIGN, {int(a & 0xFFFF), 0}); Guard g(*this); return DC::SetTextAlign(a); }

COLORREF WmfRecorder::SetBkColor(COLORREF c)
{
    WMF_RECORD {
        RecordBuffer& r = Begin(META_SETBKCOLOR, 4);
        r.U32(6, c & 0xFFFFFF);
        Commit();
    }
    Guard g(*this);
    return DC::SetBkColor(c);
}

COLORREF WmfRecorder::SetTextColor(COLORREF c)
{
    WMF_RECORD {
        RecordBuffer& r = Begin(META_SETTEXTCOLOR, 4);
        r.U32(6, c & 0xFFFFFF);
        Commit();
    }
    Guard g(*this);
    return DC::SetTextColor(c);
}

QPoint WmfRecorder::MoveTo(int x, int y)
{
    WMF_RECORD {
        const QPoint p = Pt(x, y);
        Words(META_MOVETO, {p.y(), p.x()});
    }
    Guard g(*this);
    return DC::MoveTo(x, y);
}

bool WmfRecorder::LineTo(int x, int y)
{
    WMF_RECORD {
        const QPoint p = Pt(x, y);
        Words(META_LINETO, {p.y(), p.x()});
    }
    Guard g(*this);
    return DC::LineTo(x, y);
}

bool WmfRecorder::Polyline(std::span<const QPoint> p) { WMF_RECORD if (p.size() >= 2) PointsRecord(META_POLYLINE, p); Guard g(*this); return DC::Polyline(p); }
bool WmfRecorder::Polygon(std::span<const QPoint> p) { WMF_RECORD if (p.size() >= 2) PointsRecord(META_POLYGON, p); Guard g(*this); return DC::Polygon(p); }

bool WmfRecorder::PolylineTo(std::span<const QPoint> p)
{
    // Classic files have no record that continues from the current position, so the position is
    // put in front and a plain polyline written.
    WMF_RECORD if (!p.empty()) {
        std::vector<QPoint> pts{GetCurrentPosition()};
        pts.insert(pts.end(), p.begin(), p.end());
        PointsRecord(META_POLYLINE, pts);
        // A polyline leaves the current position alone, as in GDI, whereas this call moves it. The
        // extra move record brings the player to where the base context will be.
        const QPoint last = Pt(p.back());
        Words(META_MOVETO, {last.y(), last.x()});
    }
    Guard g(*this);
    return DC::PolylineTo(p);
}

bool WmfRecorder::PolyPolyline(std::span<const QPoint> p, std::span<const int> c)
{
    WMF_RECORD {
        size_t at = 0;
        for (int n : c) {
            // Stops at a count that is negative or asks for more points than are left. The figures
            // before it stay recorded. Figures with fewer than two points are skipped, but their
            // points still count towards the position.
            if (n < 0 || size_t(n) > p.size() - at)
                break;
            if (n >= 2)
                PointsRecord(META_POLYLINE, p.subspan(at, size_t(n)));
            at += size_t(n);
        }
    }
    Guard g(*this);
    return DC::PolyPolyline(p, c);
}

bool WmfRecorder::PolyPolygon(std::span<const QPoint> p, std::span<const int> c)
{
    WMF_RECORD {
        size_t total = 0;
        std::vector<int> counts;
        for (int n : c) {
            // Keeps the counts consistent with the points they cover, because the player rejects a
            // record whose counts exceed its data.
            if (n < 0 || size_t(n) > p.size() - total || counts.size() >= 0x3FF0)
                break;
            counts.push_back(n);
            total += size_t(n);
        }
        if (total <= 0x3FF0 && !counts.empty()) {
            // The polygons stay together in one record, since the fill mode decides how
            // overlapping ones combine; separate records would fill holes. The layout is the
            // count, the table of counts, then the points, all in reading order.
            RecordBuffer& r = Begin(META_POLYPOLYGON, 2 + 2 * counts.size() + 4 * total);
            r.U16(6, uint16_t(counts.size()));
            for (size_t i = 0; i < counts.size(); ++i)
                r.U16(8 + 2 * i, uint16_t(counts[i]));
            const size_t base = 8 + 2 * counts.size();
            for (size_t i = 0; i < total; ++i) {
                const QPoint q = Pt(p[i]);
                r.I16(base + 4 * i, int16_t(q.x()));
                r.I16(base + 4 * i + 2, int16_t(q.y()));
            }
            Commit();
        }
    }
    Guard g(*this);
    return DC::PolyPolygon(p, c);
}

// Curves, paths and anti-aliased shapes have no classic record: they go out flattened, taken from
// what the base context would draw (device geometry, mapped back where the units are logical).
bool WmfRecorder::PolyBezier(std::span<const QPoint> p)
{
    WMF_RECORD if (p.size() >= 4) {
        QPainterPath path(p[0]);
        // One starting point, then three points per curve. Points at the end that do not make up a
        // full three are left out: 6 points give one curve.
        for (size_t i = 1; i + 2 < p.size(); i += 3)
            path.cubicTo(p[i], p[i + 1], p[i + 2]);
        DevicePolygons(LogicalToDevice().map(path), false);
    }
    Guard g(*this);
    return DC::PolyBezier(p);
}

bool WmfRecorder::PolyBezierTo(std::span<const QPoint> p)
{
    WMF_RECORD if (p.size() >= 3) {
        QPainterPath path(GetCurrentPosition());
        for (size_t i = 0; i + 2 < p.size(); i += 3)
            path.cubicTo(p[i], p[i + 1], p[i + 2]);
        DevicePolygons(LogicalToDevice().map(path), false);
        // The end of the last complete curve, since leftover points are ignored: with 7 points
        // this is 7 / 3 * 3 - 1 = 5. The position is recorded because flattened polylines do not
        // move it.
        const QPoint last = Pt(p[(p.size() / 3) * 3 - 1]);
        Words(META_MOVETO, {last.y(), last.x()});
    }
    Guard g(*this);
    return DC::PolyBezierTo(p);
}

bool WmfRecorder::PolyDraw(std::span<const QPoint> p, std::span<const uint8_t> t)
{
    WMF_RECORD if (p.size() == t.size()) {
        QPainterPath path(GetCurrentPosition());
        for (size_t i = 0; i < p.size(); ++i) {
            // The close flag is taken off so that the type can be compared, and it is looked at
            // separately below.
            const uint8_t k = t[i] & ~PT_CLOSEFIGURE;
            if (k == PT_MOVETO)
                path.moveTo(p[i]);
            else if (k == PT_BEZIERTO && i + 2 < p.size()) {
                path.cubicTo(p[i], p[i + 1], p[i + 2]);
                // Skips the two points the curve has used. After that t[i] is the type of the
                // curve's last point, which is where the close flag for a curve belongs.
                i += 2;
            } else
                path.lineTo(p[i]);
            if (t[i] & PT_CLOSEFIGURE)
                path.closeSubpath();
        }
        DevicePolygons(LogicalToDevice().map(path), false);
    }
    Guard g(*this);
    return DC::PolyDraw(p, t);
}

bool WmfRecorder::Rectangle(int l, int t, int r, int b) { WMF_RECORD Box(META_RECTANGLE, l, t, r, b); Guard g(*this); return DC::Rectangle(l, t, r, b); }
bool WmfRecorder::Ellipse(int l, int t, int r, int b) { WMF_RECORD Box(META_ELLIPSE, l, t, r, b); Guard g(*this); return DC::Ellipse(l, t, r, b); }

bool WmfRecorder::RoundRect(int l, int t, int r, int b, int ew, int eh)
{
    // The corner sizes are lengths and not positions, so they are scaled by axis without the
    // origin.
    WMF_RECORD Box(META_ROUNDRECT, l, t, r, b, {LenX(ew), LenY(eh)});
    Guard g(*this);
    return DC::RoundRect(l, t, r, b, ew, eh);
}

// Arc records store end y, end x, start y, start x, then the box as bottom, right, top, left.
#define WMF_ARC(NAME, FN)                                                                            \
    bool WmfRecorder::NAME(int l, int t, int r, int b, int xs, int ys, int xe, int ye)             \
    {                                                                                              \
        WMF_RECORD {                                                                               \
            const QPoint s = Pt(xs, ys), e = Pt(xe, ye);                                           \
            const QPoint a = Pt(l, t), c = Pt(r, b);                                               \
            Words(FN, {e.y(), e.x(), s.y(), s.x(), c.y(), c.x(), a.y(), a.x()});                   \
        }                                                                                          \
        Guard g(*this);                                                                            \
        return DC::NAME(l, t, r, b, xs, ys, xe, ye);                                               \
    }
// The macro above writes the record and passes the same arguments to the base call. The radial
// points are converted like the corners, and WmfPlayer::Play() reads them as P(0) to P(3).
WMF_ARC(Arc, META_ARC)
WMF_ARC(Chord, META_CHORD)
WMF_ARC(Pie, META_PIE)
#undef WMF_ARC

bool WmfRecorder::ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    WMF_RECORD {
        // No classic record: a line to the arc's start, the arc, and the pen moved to its end.
        QPainterPath path;
        {
            Guard g(*this);
            BeginPath();
            DC::ArcTo(l, t, r, b, xs, ys, xe, ye);
            EndPath();
            std::vector<QPoint> pts;
            std::vector<uint8_t> types;
            GetPath(&pts, &types);
            AbortPath();
            if (!pts.empty())
                path.moveTo(pts[0]);
            for (size_t i = 1; i < pts.size(); ++i)
                path.lineTo(pts[i]);
        }
        DevicePolygons(LogicalToDevice().map(path), false);
    }
    Guard g(*this);
    return DC::ArcTo(l, t, r, b, xs, ys, xe, ye);
}

bool WmfRecorder::AngleArc(int x, int y, uint32_t radius, float start, float sweep)
{
    // No classic record exists for this, so it is flattened: a line from the current position to
    // the start of the arc, then the arc, which is how QPainterPath::arcTo() connects them. The
    // radius is held to 2^20 to keep the geometry in range. The move at the end sets the player's
    // position to the end of the arc.
    WMF_RECORD {
        QPainterPath path(GetCurrentPosition());
        const double r = std::min<double>(radius, 1 << 20);
        path.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), start, sweep);
        DevicePolygons(LogicalToDevice().map(path), false);
        const QPointF end = path.currentPosition();
        const QPoint e = Pt(int(std::lround(end.x())), int(std::lround(end.y())));
        Words(META_MOVETO, {e.y(), e.x()});
    }
    Guard g(*this);
    return DC::AngleArc(x, y, radius, start, sweep);
}

bool WmfRecorder::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    // Both corners are converted and the size taken as their difference, not by scaling the size.
    // Blits that share an edge thus still meet after rounding: at scale 1.5, x = 1 and w = 1 runs
    // from 2 to 3, and the next starts at 3.
    WMF_RECORD {
        const QPoint a = Pt(x, y), c = Pt(x + w, y + h);
        RecordBuffer& r = Begin(META_PATBLT, 12);
        r.U32(6, rop);
        r.I16(10, int16_t(c.y() - a.y()));
        r.I16(12, int16_t(c.x() - a.x()));
        r.I16(14, int16_t(a.y()));
        r.I16(16, int16_t(a.x()));
        Commit();
    }
    Guard g(*this);
    return DC::PatBlt(x, y, w, h, rop);
}

bool WmfRecorder::FillRect(const QRect& rc, const LogBrush& brush)
{
    // A rectangle fill is a pattern blit with the brush selected for that moment. The records are
    // written directly, so the Guard inside does not suppress them.
    WMF_RECORD SelectTemporaryBrush(brush, [&] {
        Guard g(*this);
        const QPoint a = Pt(rc.left(), rc.top()), c = Pt(rc.left() + rc.width(), rc.top() + rc.height());
        RecordBuffer& r = Begin(META_PATBLT, 12);
        r.U32(6, PATCOPY);
        r.I16(10, int16_t(c.y() - a.y()));
        r.I16(12, int16_t(c.x() - a.x()));
        r.I16(14, int16_t(a.y()));
        r.I16(16, int16_t(a.x()));
        Commit();
    });
    Guard g(*this);
    return DC::FillRect(rc, brush);
}

bool WmfRecorder::FrameRect(const QRect& rc, const LogBrush& brush)
{
    // Drawn as four thin blits, one logical unit thick, that lie inside the rectangle. For a frame
    // from 0, 0 to 10, 5 these are the rows 0 and 4 and the columns 0 and 9.
    WMF_RECORD {
        const int l = rc.left(), t = rc.top(), r = rc.left() + rc.width(), b = rc.top() + rc.height();
        SelectTemporaryBrush(brush, [&] {
            const QRect sides[] = {{l, t, r - l, 1}, {l, b - 1, r - l, 1}, {l, t, 1, b - t}, {r - 1, t, 1, b - t}};
            for (const QRect& s : sides) {
                const QPoint a = Pt(s.left(), s.top()), c = Pt(s.left() + s.width(), s.top() + s.height());
                // The raster operation is passed as two words, low one first, because Words()
                // writes 16 bits at a time. PATCOPY is 0x00F00021, so these are 0x0021 and 0x00F0,
                // both within the signed range.
                Words(META_PATBLT, {int(PATCOPY & 0xFFFF), int(PATCOPY >> 16), c.y() - a.y(), c.x() - a.x(), a.y(), a.x()});
            }
        });
    }
    Guard g(*this);
    return DC::FrameRect(rc, brush);
}

bool WmfRecorder::InvertRect(const QRect& rc)
{
    // Inverting needs neither brush nor pen, so the current selections are left alone.
    WMF_RECORD {
        const QPoint a = Pt(rc.left(), rc.top()), c = Pt(rc.left() + rc.width(), rc.top() + rc.height());
        Words(META_PATBLT, {int(DSTINVERT & 0xFFFF), int(DSTINVERT >> 16), c.y() - a.y(), c.x() - a.x(), a.y(), a.x()});
    }
    Guard g(*this);
    return DC::InvertRect(rc);
}

COLORREF WmfRecorder::SetPixel(int x, int y, COLORREF c)
{
    // The words are colour low, colour high, y, x. The colour is written through U32() since
    // Words() would limit a word above 32767.
    WMF_RECORD {
        const QPoint p = Pt(x, y);
        RecordBuffer& r = Begin(META_SETPIXEL, 8);
        r.U32(6, c & 0xFFFFFF);
        r.I16(10, int16_t(p.y()));
        r.I16(12, int16_t(p.x()));
        Commit();
    }
    Guard g(*this);
    return DC::SetPixel(x, y, c);
}

// Regions are device pixels: each rectangle goes out as a pattern blit of the brush.
bool WmfRecorder::FillRgn(const Region& rgn, const LogBrush& brush)
{
    WMF_RECORD SelectTemporaryBrush(brush, [&] {
        // In logical mode the rectangles are taken back through the inverse mapping, as the
        // recorded mapping will be applied to them again. In device mode the file's units are the
        // region's own and the transform is identity.
        const QTransform back = m_units == Units::Logical ? LogicalToDevice().inverted() : QTransform();
        for (const QRect& q : rgn.qregion()) {
            const QRect l = back.mapRect(QRectF(q)).toRect();
            Words(META_PATBLT, {int(PATCOPY & 0xFFFF), int(PATCOPY >> 16), l.height(), l.width(), l.top(), l.left()});
        }
    });
    Guard g(*this);
    return DC::FillRgn(rgn, brush);
}

bool WmfRecorder::FrameRgn(const Region& rgn, const LogBrush& brush, int w, int h)
{
    Guard g(*this);
    return DC::FrameRgn(rgn, brush, w, h);
}

bool WmfRecorder::PaintRgn(const Region& rgn)
{
    // Uses the brush selected at the moment, hence no temporary one. META_PAINTREGION would need a
    // region object in the table, which the blits avoid.
    WMF_RECORD {
        const QTransform back = m_units == Units::Logical ? LogicalToDevice().inverted() : QTransform();
        for (const QRect& q : rgn.qregion()) {
            const QRect l = back.mapRect(QRectF(q)).toRect();
            Words(META_PATBLT, {int(PATCOPY & 0xFFFF), int(PATCOPY >> 16), l.height(), l.width(), l.top(), l.left()});
        }
    }
    Guard g(*this);
    return DC::PaintRgn(rgn);
}

bool WmfRecorder::InvertRgn(const Region& rgn)
{
    // The rectangles of a QRegion do not overlap, which matters here: a pixel inverted twice would
    // be back to its old colour.
    WMF_RECORD {
        const QTransform back = m_units == Units::Logical ? LogicalToDevice().inverted() : QTransform();
        for (const QRect& q : rgn.qregion()) {
            const QRect l = back.mapRect(QRectF(q)).toRect();
            Words(META_PATBLT, {int(DSTINVERT & 0xFFFF), int(DSTINVERT >> 16), l.height(), l.width(), l.top(), l.left()});
        }
    }
    Guard g(*this);
    return DC::InvertRgn(rgn);
}

namespace {
QPainterPath DevicePathOf(const DC& dc)
{
    std::vector<QPoint> pts;
    std::vector<uint8_t> types;
    // Zero points or an error give an empty path, and DevicePolygons() then writes nothing.
    if (dc.GetPath(&pts, &types) <= 0)
        return QPainterPath();
    QPainterPath path;
    for (size_t i = 0; i < pts.size(); ++i) {
        const uint8_t k = types[i] & ~PT_CLOSEFIGURE;
        // A path has to begin with a move, so the first point is taken as one whatever its type
        // says. Curves use up three points, as in PolyDraw().
        if (k == PT_MOVETO || i == 0)
            path.moveTo(pts[i]);
        else if (k == PT_BEZIERTO && i + 2 < pts.size()) {
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        } else
            path.lineTo(pts[i]);
        if (types[i] & PT_CLOSEFIGURE)
            path.closeSubpath();
    }
    return dc.LogicalToDevice().map(path);
}
} // namespace

bool WmfRecorder::FillPath() { WMF_RECORD DevicePolygons(DevicePathOf(*this), true); Guard g(*this); return DC::FillPath(); }
// The path is read and flattened before the base call, which uses it up. As the outline is written
// as polylines, the pen selected in the file draws it.
bool WmfRecorder::StrokePath() { WMF_RECORD DevicePolygons(DevicePathOf(*this), false); Guard g(*this); return DC::StrokePath(); }
bool WmfRecorder::StrokeAndFillPath() { WMF_RECORD DevicePolygons(DevicePathOf(*this), true); Guard g(*this); return DC::StrokeAndFillPath(); }

int WmfRecorder::IntersectClipRect(int l, int t, int r, int b)
{
    // The corners are converted like drawing coordinates and stored bottom, right, top, left.
    WMF_RECORD {
        const QPoint a = Pt(l, t), c = Pt(r, b);
        Words(META_INTERSECTCLIPRECT, {c.y(), c.x(), a.y(), a.x()});
    }
    Guard g(*this);
    return DC::IntersectClipRect(l, t, r, b);
}

int WmfRecorder::ExcludeClipRect(int l, int t, int r, int b)
{
    WMF_RECORD {
        const QPoint a = Pt(l, t), c = Pt(r, b);
        Words(META_EXCLUDECLIPRECT, {c.y(), c.x(), a.y(), a.x()});
    }
    Guard g(*this);
    return DC::ExcludeClipRect(l, t, r, b);
}

// An offset is a distance, so it is scaled without the origin, dy first.
int WmfRecorder::OffsetClipRgn(int dx, int dy) { WMF_RECORD Words(META_OFFSETCLIPRGN, {LenY(dy), LenX(dx)}); Guard g(*this); return DC::OffsetClipRgn(dx, dy); }
int WmfRecorder::SaveDC() { WMF_RECORD Words(META_SAVEDC, {}); Guard g(*this); return DC::SaveDC(); }

bool WmfRecorder::RestoreDC(int level)
{
    Guard g(*this);
    // Has to be taken before the base call lowers the save level; the formula is the one in
    // EmfRecorder::RestoreDC().
    const int rel = level > 0 ? level - GetSaveLevel() - 1 : level;
    if (!DC::RestoreDC(level))
        return false;
    if (m_depth == 1) {
        Words(META_RESTOREDC, {rel});
        // The restored selections may refer to slots that have since been deleted or filled again,
        // so all three are made anew. This comes after the restore record, or that record would
        // undo it.
        Reselect();
    }
    return true;
}

bool WmfRecorder::ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text, std::span<const int> dx)
{
    Guard g(*this);
    if (m_depth == 1) {
        std::vector<int> perUnit;
        // The character set of the selected font decides the bytes. perUnit holds the byte count
        // of each character for the advances below.
        const QByteArray bytes = EncodeAnsi(GetFont().charSet, text, &perUnit);
        const bool pdy = options & ETO_PDY;
        std::vector<int> adv;
        // Too few advances count as none, and the text is recorded without them. With ETO_PDY they
        // come in pairs, of which the x is kept, because the record has room for one value per
        // byte.
        if (!dx.empty() && dx.size() >= size_t(text.size()) * (pdy ? 2 : 1)) {
            // Advances per byte: a double-byte character carries its advance on its first byte.
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Example: advances 10 and 20, where the second character takes two bytes, are
                // written as 10, 20, 0. On playing, PerCharacter() adds these up to 10 and 20
                // again. A length is scaled here, not a position.
                adv.push_back(LenX(dx[size_t(i) * (pdy ? 2 : 1)]));
                for (int k = 1; k < perUnit[size_t(i)]; ++k)
                    adv.push_back(0);
            }
        }
        const bool hasRect = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
        // The length is limited to 32767 bytes and the string padded to whole words, so that the
        // advances start on a word.
        const size_t n = std::min<size_t>(size_t(bytes.size()), 0x7FFF);
        const size_t strBytes = (n + 1) & ~size_t(1);
        RecordBuffer& r = Begin(META_EXTTEXTOUT, 8 + (hasRect ? 8 : 0) + strBytes + 2 * adv.size());
        const QPoint p = Pt(x, y);
        r.I16(6, int16_t(p.y()));
        r.I16(8, int16_t(p.x()));
        r.U16(10, uint16_t(n));
        // Just these two options go into the file, and the rectangle is written under the same
        // condition, because the player decides by the options whether one is there.
        r.U16(12, uint16_t(options & (ETO_OPAQUE | ETO_CLIPPED)));
        size_t off = 14;
        if (hasRect) {
            const QPoint a = Pt(rect->left(), rect->top()), c = Pt(rect->left() + rect->width(), rect->top() + rect->height());
            // The rectangle is one of the few parts in natural order: left, top, right, bottom.
            r.I16(off, int16_t(a.x()));
            r.I16(off + 2, int16_t(a.y()));
            r.I16(off + 4, int16_t(c.x()));
            r.I16(off + 6, int16_t(c.y()));
            off += 8;
        }
        r.Bytes(off, bytes.constData(), n);
        off += strBytes;
        for (size_t i = 0; i < adv.size() && i < n; ++i)
            r.I16(off + 2 * i, Clamp16(adv[i]));
        Commit();
    }
    return DC::ExtTextOut(x, y, options, rect, text, dx);
}

// A blit record with its packed DIB (24 bits, or 1 for two-colour pictures).
void WmfRecorder::BlitRecord(uint16_t function, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                             const QImage& src, uint32_t rop)
{
    const bool mono = src.depth() == 1;
    // The whole image is stored and the source rectangle stays in the record, so sx and sy refer
    // to it on playing.
    const std::vector<uint8_t> dib = ImageToDib(mono ? src : src.convertToFormat(QImage::Format_RGB32), mono ? 1 : 24);
    if (dib.empty())
        return;
    // Just the destination is converted. Source coordinates are pixels of the image and are merely
    // limited to 16 bits.
    const QPoint a = Pt(x, y), c = Pt(x + w, y + h);
    const bool stretchDib = function == META_STRETCHDIB;
    // Four bytes of raster operation, two of colour usage for META_STRETCHDIB, eight words of
    // geometry, then the DIB. The player finds the geometry at byte 12 with the usage word and at
    // 10 without it.
    RecordBuffer& r = Begin(function, 4 + (stretchDib ? 2 : 0) + 16 + dib.size());
    r.U32(6, rop);
    size_t off = 10;
    if (stretchDib) {
        r.U16(off, 0); // colours are RGB values
        off += 2;
    }
    r.I16(off, Clamp16(sh));
    r.I16(off + 2, Clamp16(sw));
    r.I16(off + 4, Clamp16(sy));
    r.I16(off + 6, Clamp16(sx));
    r.I16(off + 8, int16_t(c.y() - a.y()));
    r.I16(off + 10, int16_t(c.x() - a.x()));
    r.I16(off + 12, int16_t(a.y()));
    r.I16(off + 14, int16_t(a.x()));
    r.Bytes(off + 16, dib.data(), dib.size());
    Commit();
}

bool WmfRecorder::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop)
{
    WMF_RECORD {
        const uint32_t code = (rop >> 16) & 0xFF;
        if (((code >> 2) & 0x33) == (code & 0x33)) {
            // Reached for raster operations that do not depend on a source, by the same
            // truth-table test as in EmfRecorder::StretchBlt(). No Guard is alive yet, so PatBlt()
            // both records the blit and draws it, and nothing is left to do.
            PatBlt(x, y, w, h, rop);
            return true;
        }
        if (src.isNull() || !sw || !sh)
            return false;
        BlitRecord(META_DIBSTRETCHBLT, x, y, w, h, sx, sy, sw, sh, src, rop);
    }
    Guard g(*this);
    return DC::StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
}

int WmfRecorder::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop)
{
    // A null image returns 0 before the base call. The raster operation is written unchanged into
    // a META_STRETCHDIB record.
    WMF_RECORD {
        if (src.isNull())
            return 0;
        BlitRecord(META_STRETCHDIB, x, y, w, h, sx, sy, sw, sh, src, rop);
    }
    Guard g(*this);
    return DC::StretchDIBits(x, y, w, h, sx, sy, sw, sh, src, rop);
}

bool WmfRecorder::GdiComment(std::span<const uint8_t> data)
{
    // Classic files have no comment record of their own, so comments travel as an MFCOMMENT
    // escape.
    Escape(MFCOMMENT, data);
    return true;
}

int WmfRecorder::Escape(int escape, std::span<const uint8_t> in)
{
    // The query is answered and not recorded. It says yes to any escape, since whatever comes in
    // can be stored in the file.
    if (escape == QUERYESCSUPPORT)
        return 1;
    // The length field has 16 bits, so longer input is cut at 65535 bytes. The padding to whole
    // words is done by Begin() and Commit() and is not counted in the field.
    WMF_RECORD {
        const size_t n = std::min<size_t>(in.size(), 0xFFFF);
        RecordBuffer& r = Begin(META_ESCAPE, 4 + n);
        r.U16(6, uint16_t(escape));
        r.U16(8, uint16_t(n));
        r.Bytes(10, in.data(), n);
        Commit();
    }
    return 1;
}

void WmfRecorder::GpDrawPath(const QPainterPath& logical, const GpPen& pen)
{
    // The path is drawn as polylines with a solid pen of the same colour, the width rounded to
    // whole units. The pen is changed through SelectPen(), so the file and the base context follow
    // together, and the old one is selected again before the Guard is built.
    WMF_RECORD {
        const LogPen old = GetPen();
        SelectPen(LogPen::Solid(FromQColor(pen.color), int(std::lround(pen.width))));
        DevicePolygons(LogicalToDevice().map(logical), false);
        SelectPen(old);
    }
    Guard g(*this);
    DC::GpDrawPath(logical, pen);
}

void WmfRecorder::GpFillPath(const QPainterPath& logical, const QBrush& brush)
{
    // The null pen keeps the polygons free of an outline, which a classic polygon would otherwise
    // get from the current pen. The fill is the brush's single colour. Pen and brush are both put
    // back afterwards.
    WMF_RECORD {
        const LogPen oldPen = GetPen();
        SelectPen(LogPen::Null());
        SelectTemporaryBrush(LogBrush::Solid(FromQColor(brush.color())), [&] { DevicePolygons(LogicalToDevice().map(logical), true); });
        SelectPen(oldPen);
    }
    Guard g(*this);
    DC::GpFillPath(logical, brush);
}

void WmfRecorder::GpDrawImage(const QImage& img, const QRectF& logicalDest, const QRectF& srcRect, double opacity)
{
    WMF_RECORD if (!img.isNull()) {
        // A null source rectangle stands for the whole image. Source and destination are rounded
        // to whole units, as the record holds integers.
        const QRectF s = srcRect.isNull() ? QRectF(img.rect()) : srcRect;
        const QRect d = logicalDest.toRect();
        const QRect si = s.toRect();
        BlitRecord(META_DIBSTRETCHBLT, d.left(), d.top(), d.width(), d.height(), si.left(), si.top(), si.width(), si.height(), img,
                   SRCCOPY);
    }
    Guard g(*this);
    DC::GpDrawImage(img, logicalDest, srcRect, opacity);
}

#undef WMF_RECORD
#undef WMF_LOGICAL_ONLY

std::vector<uint8_t> WmfRecorder::Finish()
{
    // The end record is added once, so calling this again gives the same file. It goes through
    // Words(), so it is counted in the size of the body and in the largest record before the
    // header is filled in. Nothing may be recorded afterwards, as players stop there.
    if (!m_finished) {
        Words(META_EOF, {});
        m_finished = true;
    }
    RecordBuffer h(18);
    // The classic header of 9 words: type 1, the header size in words, version 0x300, the file
    // size in words, the number of objects, the largest record, and an unused word.
    h.U16(0, 1);
    h.U16(2, 9);
    h.U16(4, 0x300);
    // Sizes are in 16-bit words and include this header. The body is a whole number of words
    // because Commit() pads its records, so nothing is lost in the division.
    h.U32(6, uint32_t((18 + m_body.size()) / 2));
    // The player makes its table exactly this large and drops objects beyond it, so this has to be
    // the highest number of slots in use at one time, which is what m_slots has grown to.
    h.U16(10, uint16_t(std::min<size_t>(std::max<size_t>(m_slots.size(), 1), 0xFFFF)));
    h.U32(12, m_maxRecordWords);
    h.U16(16, 0);
    std::vector<uint8_t> out = h.bytes();
    out.insert(out.end(), m_body.begin(), m_body.end());
    return out;
}

std::vector<uint8_t> EmfToWmf(std::span<const uint8_t> emf, QRect* box)
{
    MetafileInfo info;
    // Anything that is not an enhanced metafile gives an empty result, as does each later failure;
    // a classic file is not passed through.
    if (!ReadMetafileInfo(emf, &info) || !info.enhanced)
        return {};
    QRect frame = info.frame;
    // ReadMetafileInfo() adds 1 to the inclusive edges, so an empty frame arrives with width or
    // height 1. The picture is then sized from its bounds, with the resolution worked out as in
    // PlayEmf() and 96 dpi where the header gives none.
    if (frame.width() <= 1 || frame.height() <= 1) {
        // No frame: the bounds on the reference device.
        const double dpiX = info.refPixels.width() > 0 && info.refMillimeters.width() > 0 ? info.refPixels.width() * 25.4 / info.refMillimeters.width() : 96;
        const double dpiY = info.refPixels.height() > 0 && info.refMillimeters.height() > 0 ? info.refPixels.height() * 25.4 / info.refMillimeters.height() : 96;
        frame = QRect(QPoint(int(info.bounds.left() * 2540.0 / dpiX), int(info.bounds.top() * 2540.0 / dpiY)),
                      QPoint(int(info.bounds.right() * 2540.0 / dpiX), int(info.bounds.bottom() * 2540.0 / dpiY)));
    }
    // Hundredths of a millimetre to twips, inside the 16-bit range of the records.
    auto twips = [](int v) { return int(std::clamp<int64_t>(std::llround(v * 1440.0 / 2540.0), -32000, 32000)); };
    // One inch is 2540 hundredths of a millimetre or 1440 twips, so a frame edge at 2540 lands at
    // 1440. The limit of 32000 leaves a little room below the largest 16-bit value of 32767.
    const QRect dest(QPoint(twips(frame.left()), twips(frame.top())), QPoint(twips(frame.right()), twips(frame.bottom())));
    if (dest.width() <= 0 || dest.height() <= 0)
        return {};
    // At 1440 dpi one device pixel is one twip, so the coordinates that the recorder converts come
    // out directly in the units of the box.
    WmfRecorder rec(WmfRecorder::Units::Device, 1440);
    // These three are written straight into the file, since a recorder in device units does not
    // record mapping calls. They tell a player that the window is the box, and they have to stand
    // before the first drawing record.
    rec.Words(META_SETMAPMODE, {MM_ANISOTROPIC});
    rec.Words(META_SETWINDOWORG, {dest.top(), dest.left()});
    rec.Words(META_SETWINDOWEXT, {dest.height(), dest.width()});
    // Playing onto the recorder is the conversion itself: each drawing call of the enhanced file
    // arrives at a WmfRecorder method. If the source is damaged, the part already recorded is
    // thrown away.
    if (!PlayEmf(rec, emf, dest))
        return {};
    // Set just on success, in twips. Callers can use it for a placeable header with 1440 units per
    // inch.
    if (box)
        *box = dest;
    return rec.Finish();
}

} // namespace fw
