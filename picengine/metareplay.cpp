// Replay of a classic metafile into a rectangle of a context that is itself a metafile: the
// window-to-rectangle arithmetic is done here, so no mapping change reaches the target. Shapes
// and text are drawn with converted coordinates, bitmap records have their destinations patched,
// and the rest is passed on as it is. Every record is checked against its size first.
#include <vector>

#include <QStringDecoder>

#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"

namespace {

// Replays a classic metafile so that its logical coordinates land in a given rectangle of a target
// context. The entry function finds the header and feeds the records in file order to one
// Replayer, which switches on the function number. Window origin and extent records only change a
// ReplayState; later shapes, text, fonts and bitmaps are converted with what that state holds at
// that moment, so the order of records matters. Records without a case of their own go to the
// record player, which also takes the fonts created here. A false result ends the walk.
enum : uint16_t {
    META_SAVEDC = 0x001E, META_SETMAPMODE = 0x0103, META_RESTOREDC = 0x0127, META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418, META_FLOODFILL = 0x0419, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_EXTFLOODFILL = 0x0548, META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830, META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
};

// The mapping in force, copied whole by a save record and put back by a restore record. X and Y
// convert positions; DX and DY convert lengths, so they leave out both origins. With a target from
// 3 to 67 (64 wide), a window origin of 0 and a window extent of 640, x = 100 becomes 100 * 64 /
// 640 + 3 = 13, while a length of 100 becomes 10.
struct ReplayState {
    int originX = 0, originY = 0;
    int windowOrgX = 0, windowOrgY = 0;
    int viewportExtX = 0, viewportExtY = 0;
    int windowExtX = 0, windowExtY = 0;

    int X(int x) const { return fw::MulDiv(x - windowOrgX, viewportExtX, windowExtX) + originX; }
    int Y(int y) const { return fw::MulDiv(y - windowOrgY, viewportExtY, windowExtY) + originY; }
    int DX(int d) const { return fw::MulDiv(d, viewportExtX, windowExtX); }
    int DY(int d) const { return fw::MulDiv(d, viewportExtY, windowExtY); }
};

// The player is built on the same context as m_dc, so shapes drawn directly use the objects that
// played records have selected. The context is held by reference and must outlive the replayer.
class Replayer {
public:
    Replayer(fw::DC& dc, size_t objects, const tagRECT32& dest) : m_dc(dc), m_player(dc, objects)
    {
        m_s.originX = dest.left, m_s.originY = dest.top;
        // Both extents start as the rectangle's size, so one logical unit is one target unit until
        // the metafile sets its own window.
        m_s.viewportExtX = m_s.windowExtX = dest.Width();
        m_s.viewportExtY = m_s.windowExtY = dest.Height();
    }
    // False when the record is damaged, which ends the replay.
    bool Record(uint16_t fn, const fw::RecordView& r);

private:
    // The i-th 16-bit parameter after the 6-byte record header. Classic records store the
    // parameters of a call in reverse, so a rectangle reads bottom, right, top, left from index 0
    // to 3.
    int P(const fw::RecordView& r, size_t i) const { return r.I16(6 + 2 * i); }
    // Need(r, 4) asks for 6 + 8 = 14 bytes; it comes before the P calls so that a short record is
    // refused before anything is drawn or changed.
    bool Need(const fw::RecordView& r, size_t words) const { return r.size() >= 6 + 2 * words; }
    bool Play(const fw::RecordView& r) { return m_player.Play(r); }
    // A copy of the record with its 16-bit fields at the offsets changed, played.
    bool PlayPatched(const fw::RecordView& r, std::initializer_list<std::pair<size_t, int>> fields)
    {
        std::vector<uint8_t> copy(r.data(), r.data() + r.size());
        // A converted value can leave the 16-bit range of its field and is then held at the end of
        // the range: 40000 is written as 32767, where a plain cast would give -25536. The offsets
        // are not checked here, so the caller must have done it.
        for (const auto& [off, value] : fields)
            fw::PutU16(copy.data() + off, uint16_t(int16_t(std::clamp(value, -32768, 32767))));
        return Play(fw::RecordView(copy));
    }
    bool Points(const fw::RecordView& r, size_t countOff, std::vector<QPoint>& out);
    bool BlitRecord(const fw::RecordView& r, size_t xOff, size_t yOff, size_t wOff, size_t hOff);
    bool CreateFont(const fw::RecordView& r);

    fw::DC& m_dc;
    fw::WmfRecordPlayer m_player;
    ReplayState m_s;
    std::vector<ReplayState> m_stack;
};

// Reads a count at countOff and then that many x, y pairs, converted. A count that promises more
// than the record holds gives false before out is touched.
bool Replayer::Points(const fw::RecordView& r, size_t countOff, std::vector<QPoint>& out)
{
    if (!r.Has(countOff, 2))
        return false;
    const size_t n = r.U16(countOff);
    if (!r.Has(countOff + 2, 4 * n))
        return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = QPoint(m_s.X(r.I16(countOff + 2 + 4 * i)), m_s.Y(r.I16(countOff + 4 + 4 * i)));
    return true;
}

bool Replayer::BlitRecord(const fw::RecordView& r, size_t xOff, size_t yOff, size_t wOff, size_t hOff)
{
    if (!r.Has(xOff, 2) || !r.Has(yOff, 2) || !r.Has(wOff, 2) || !r.Has(hOff, 2))
        return false;
    const int x = r.I16(xOff), y = r.I16(yOff), w = r.I16(wOff), h = r.I16(hOff);
    // Width and height are the distance between two converted edges, not DX and DY of the size, so
    // that blocks which share an edge in the source still share it after the integer conversion.
    return PlayPatched(r, {{xOff, m_s.X(x)}, {yOff, m_s.Y(y)}, {wOff, m_s.X(x + w) - m_s.X(x)}, {hOff, m_s.Y(y + h) - m_s.Y(y)}});
}

bool Replayer::CreateFont(const fw::RecordView& r)
{
    // The nine words are the fixed part, bytes 6 to 23. The face name that follows may be short or
    // absent.
    if (!Need(r, 9))
        return false;
    fw::LogFont f;
    f.height = m_s.DY(P(r, 0));
    // A zero width is replaced by half the converted height: a height of 20 at a scale of 1 gives
    // a width of 10.
    f.width = P(r, 1) ? m_s.DX(P(r, 1)) : m_s.DY(P(r, 0)) / 2;
    // Escapement runs counterclockwise on the device whatever the mapping, so the replayed text
    // keeps the record's angles (negated, it would turn the other way than drawn directly).
    f.escapement = P(r, 2);
    f.orientation = P(r, 3);
    f.weight = P(r, 4);
    f.italic = r.U8(16), f.underline = r.U8(17), f.strikeOut = r.U8(18), f.charSet = r.U8(19);
    f.outPrecision = r.U8(20), f.clipPrecision = r.U8(21), f.quality = r.U8(22), f.pitchAndFamily = r.U8(23);
    // The face: at most 31 bytes, only as far as the record goes.
    QByteArray face;
    for (size_t i = 24; i < r.size() && i < 24 + 31 && r.U8(i); ++i)
        face += char(r.U8(i));
    QStringDecoder dec("windows-949"); // the system's single-byte code page (Qt's "CP949" is IBM's)
    f.faceName = dec(face);
    m_player.AddFont(f); // with no empty slot the font is not kept
    return true;
}

bool Replayer::Record(uint16_t fn, const fw::RecordView& r)
{
    std::vector<QPoint> pts;
    switch (fn) {
    case META_SAVEDC:
        // The record is played as well, since the target has state of its own to save, such as
        // selected objects and clipping, that is not held here.
        m_stack.push_back(m_s);
        return Play(r);
    case META_RESTOREDC:
        // A restore with no save before it leaves the mapping as it is.
        if (!m_stack.empty()) {
            m_s = m_stack.back();
            m_stack.pop_back();
        }
        return Play(r);
    case META_SETMAPMODE:
        return Play(r);
    case META_SETWINDOWORG:
        if (!Need(r, 2)) return false;
        // Taken into the arithmetic and not played: the target would otherwise map coordinates
        // that are already converted a second time.
        m_s.windowOrgY = P(r, 0), m_s.windowOrgX = P(r, 1);
        return true;
    case META_SETWINDOWEXT:
        if (!Need(r, 2)) return false;
        m_s.windowExtY = P(r, 0), m_s.windowExtX = P(r, 1);
        return true;
    case META_SCALEWINDOWEXT: case META_SCALEVIEWPORTEXT: {
        if (!Need(r, 4)) return false;
        int& ex = fn == META_SCALEWINDOWEXT ? m_s.windowExtX : m_s.viewportExtX;
        int& ey = fn == META_SCALEWINDOWEXT ? m_s.windowExtY : m_s.viewportExtY;
        ex = fw::MulDiv(ex, P(r, 3), P(r, 2));
        ey = fw::MulDiv(ey, P(r, 1), P(r, 0));
        return Play(r);
    }
    case META_LINETO: case META_MOVETO:
        if (!Need(r, 2)) return false;
        if (fn == META_LINETO)
            m_dc.LineTo(m_s.X(P(r, 1)), m_s.Y(P(r, 0)));
        else
            m_dc.MoveTo(m_s.X(P(r, 1)), m_s.Y(P(r, 0)));
        return true;
    case META_POLYGON: case META_POLYLINE:
        if (!Points(r, 6, pts)) return false;
        if (fn == META_POLYGON)
            m_dc.Polygon(pts);
        else
            m_dc.Polyline(pts);
        return true;
    case META_POLYPOLYGON: {
        if (!Need(r, 1)) return false;
        const size_t polys = r.U16(6);
        if (!r.Has(8, 2 * polys)) return false;
        std::vector<int> counts(polys);
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i)
            total += size_t(counts[i] = r.U16(8 + 2 * i));
        // The points follow the whole table of counts. Two polygons of 3 and 4 points have counts
        // at bytes 8 and 10, so the points start at byte 12 and need 4 * 7 = 28 bytes.
        const size_t base = 8 + 2 * polys;
        if (!r.Has(base, 4 * total)) return false;
        for (size_t i = 0; i < total; ++i)
            pts.push_back(QPoint(m_s.X(r.I16(base + 4 * i)), m_s.Y(r.I16(base + 4 * i + 2))));
        m_dc.PolyPolygon(pts, counts);
        return true;
    }
    case META_RECTANGLE: case META_ELLIPSE: {
        if (!Need(r, 4)) return false;
        const int l = m_s.X(P(r, 3)), t = m_s.Y(P(r, 2)), rr = m_s.X(P(r, 1)), b = m_s.Y(P(r, 0));
        if (fn == META_RECTANGLE)
            m_dc.Rectangle(l, t, rr, b);
        else
            m_dc.Ellipse(l, t, rr, b);
        return true;
    }
    case META_ROUNDRECT:
        if (!Need(r, 6)) return false;
        // The last two values are sizes of the corner ellipse, not positions, hence DX and DY.
        m_dc.RoundRect(m_s.X(P(r, 5)), m_s.Y(P(r, 4)), m_s.X(P(r, 3)), m_s.Y(P(r, 2)), m_s.DX(P(r, 1)), m_s.DY(P(r, 0)));
        return true;
    case META_ARC: case META_PIE: case META_CHORD: {
        if (!Need(r, 8)) return false;
        const int l = m_s.X(P(r, 7)), t = m_s.Y(P(r, 6)), rr = m_s.X(P(r, 5)), b = m_s.Y(P(r, 4));
        const int xs = m_s.X(P(r, 3)), ys = m_s.Y(P(r, 2)), xe = m_s.X(P(r, 1)), ye = m_s.Y(P(r, 0));
        if (fn == META_ARC)
            m_dc.Arc(l, t, rr, b, xs, ys, xe, ye);
        else if (fn == META_PIE)
            m_dc.Pie(l, t, rr, b, xs, ys, xe, ye);
        else
            m_dc.Chord(l, t, rr, b, xs, ys, xe, ye);
        return true;
    }
    case META_SETPIXEL:
        if (!Need(r, 4)) return false;
        // The colour fills the first two words, which puts y and x at indexes 2 and 3.
        m_dc.SetPixel(m_s.X(P(r, 3)), m_s.Y(P(r, 2)), r.U32(6) & 0xFFFFFF);
        return true;
    case META_FLOODFILL: case META_EXTFLOODFILL:
        // The device contexts here have no flood fill; the record is checked and dropped.
        return Need(r, fn == META_FLOODFILL ? 4 : 5);
    case META_EXCLUDECLIPRECT: case META_INTERSECTCLIPRECT: {
        if (!Need(r, 4)) return false;
        const int l = m_s.X(P(r, 3)), t = m_s.Y(P(r, 2)), rr = m_s.X(P(r, 1)), b = m_s.Y(P(r, 0));
        if (fn == META_EXCLUDECLIPRECT)
            m_dc.ExcludeClipRect(l, t, rr, b);
        else
            m_dc.IntersectClipRect(l, t, rr, b);
        return true;
    }
    case META_PATBLT: {
        if (!Need(r, 6)) return false;
        const int x = P(r, 5), y = P(r, 4), w = P(r, 3), h = P(r, 2);
        // The size comes from converted edges, for the same reason as in BlitRecord.
        m_dc.PatBlt(m_s.X(x), m_s.Y(y), m_s.X(x + w) - m_s.X(x), m_s.Y(y + h) - m_s.Y(y), r.U32(6));
        return true;
    }
    case META_TEXTOUT: {
        if (!Need(r, 1)) return false;
        // The string is padded to an even length and y and x come after it: 5 bytes of text take
        // 6, so y is at byte 14 and x at 16.
        const size_t n = r.U16(6), padded = (n + 1) & ~size_t(1);
        if (!r.Has(8, padded + 4)) return false;
        // The bytes are decoded by the character set of the font now selected in the target, so
        // the font records before this one must already have been played.
        const QString text = fw::DecodeMetafileText(m_dc.GetFont().charSet, r.Sub(8, n));
        m_dc.TextOut(m_s.X(r.I16(8 + padded + 2)), m_s.Y(r.I16(8 + padded)), text);
        return true;
    }
    case META_EXTTEXTOUT: {
        if (!Need(r, 4)) return false;
        const int y = P(r, 0), x = P(r, 1);
        const size_t n = r.U16(10);
        const uint16_t options = r.U16(12);
        size_t off = 14;
        QRect rect;
        // Non-zero options mean that a rectangle of four words stands before the string, which
        // moves everything after it by 8 bytes.
        if (options) {
            if (!r.Has(off, 8)) return false;
            const int l = m_s.X(r.I16(off)), t = m_s.Y(r.I16(off + 2)), rr = m_s.X(r.I16(off + 4)), b = m_s.Y(r.I16(off + 6));
            rect = QRect(l, t, rr - l, b - t);
            off += 8;
        }
        if (!r.Has(off, n)) return false;
        const auto bytes = r.Sub(off, n);
        const QString text = fw::DecodeMetafileText(m_dc.GetFont().charSet, bytes);
        off += (n + 1) & ~size_t(1);
        std::vector<int> dx;
        // The spacings are optional and there is one for each byte. When a double-byte character
        // set decodes to fewer characters than bytes they no longer pair up, and the text is drawn
        // without them.
        if (r.Has(off, 2 * n) && size_t(text.size()) == n) {
            for (size_t i = 0; i < n; ++i)
                dx.push_back(m_s.DX(r.I16(off + 2 * i)));
        }
        m_dc.ExtTextOut(m_s.X(x), m_s.Y(y), options, options ? &rect : nullptr, text, dx);
        return true;
    }
    case META_CREATEPENINDIRECT:
        if (!Need(r, 5)) return false;
        return PlayPatched(r, {{8, m_s.DY(P(r, 1))}, {10, m_s.DX(P(r, 2))}});
    case META_CREATEFONTINDIRECT:
        return CreateFont(r);
    case META_DIBBITBLT:
        // The form without a bitmap is exactly (0x09 + 3) = 12 words long and has one more word
        // before the height, so its destination fields lie 2 bytes further on than in the form
        // with a bitmap.
        if (r.size() / 2 == size_t((fn >> 8) + 3))
            return BlitRecord(r, 22, 20, 18, 16);
        return BlitRecord(r, 20, 18, 16, 14);
    case META_STRETCHBLT: case META_DIBSTRETCHBLT:
        return BlitRecord(r, 24, 22, 20, 18);
    case META_STRETCHDIB:
        return BlitRecord(r, 26, 24, 22, 20);
    default:
        return Play(r);
    }
}

} // namespace

bool CImgFX::PlayMetaFileOwner(fw::DC* dc, std::span<const uint8_t> metafile, const tagRECT32* dest)
{
    if (!dc || !dest)
        return true;
    // A placeable header, when there is one, stands in front of the 18-byte standard header and
    // shifts the fields in it.
    const size_t head = fw::PlaceableHeader::Read(metafile) ? fw::PlaceableHeader::kSize : 0;
    if (metafile.size() < head + 18)
        return true;
    // The object count at byte 10 of the standard header is handed to the player for its object
    // table.
    Replayer replay(*dc, fw::GetU16(metafile.data() + head + 10), *dest);
    fw::WalkWmfRecords(metafile, [&](uint16_t fn, fw::RecordView r) {
        // A read that throws for a damaged record ends the walk just as a false result does. What
        // was drawn before it stays, and the function still returns true.
        try {
            return replay.Record(fn, r);
        } catch (const fw::RecordError&) {
            return false;
        }
    });
    return true;
}
