/*
 * Replays a classic metafile onto the context's work DC, changing colours on the way.
 * PlayColorMappedMetafile sizes the object table from the header and walks the records; one its
 * callback leaves alone goes to PlayColorMappedRecord, which switches on the function number.
 * Comment escapes push and pop marker kinds in the shared context, and the innermost kind decides
 * whether a later pen, brush or text record is mapped or played as recorded. Font and text colour
 * records leave the shadow offset and the recorded colour there for later text, so records must
 * arrive in file order.
 */
#include "present/colorplay.h"

#include <algorithm>

#include <QPainterPath>

#include "framework/gdi/metafile.h"
#include "drawing/metatagdc.h"
#include "framework/records.h"

namespace {

using fw::COLORREF;

// The mask keeps the top byte zero, so the result still compares equal to plain 24-bit colours:
// 0x563412 becomes 0xA9CBED.
COLORREF Complement(COLORREF c) { return ~c & 0xFFFFFF; }

// No range check: the caller must know that off + 1 lies inside the span.
uint16_t Le16(std::span<const uint8_t> b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }
uint32_t Le32(std::span<const uint8_t> b, size_t off)
{
    // Bytes are widened before the shift; as a promoted int, a top byte of 0x80 or more would not
    // fit after moving 24 places.
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// Keeps the low 16 bits, so a negative coordinate is stored in two's complement: -2 becomes FE FF.
void Put16(std::vector<uint8_t>& b, size_t off, int v)
{
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
}

// The callers here drop the result, so a record the player refuses does not stop those after it.
bool Plays(std::span<const uint8_t> record, fw::WmfRecordPlayer& player)
{
    return player.Play(fw::RecordView(record));
}

// The marker kinds whose contents keep their recorded colours and get no shadow.
bool KeepsTextColour(uint16_t k) { return k == 30 || k == 33 || k == 36 || k == 44 || k == 45; }

// Reads a comment escape: marker begin and end records, and the translucent polygon sets.
void ReadMarkerEscape(std::span<const uint8_t> record, MetafileColorContext& ctx)
{
    if (record.size() < 10 || Le16(record, 6) != fw::MFCOMMENT)
        return;
    const size_t count = Le16(record, 8);
    if (record.size() - 10 < count)
        return;
    const std::optional<TCMetaTagRecord> tag = ReadMetaTagRecord(record.subspan(10, count));
    if (!tag)
        return;
    // Signature, length and kind take 8 bytes and the value 4: a begin or end marker. An end that
    // does not match the innermost kind leaves the stack as it is.
    if (count == 12) {
        const std::optional<uint32_t> value = tag->Value();
        if (tag->kind < 20 || tag->kind > 45 || !value || !ctx.markers)
            return;
        if (*value != 0)
            ctx.markers->Push(tag->kind);
        else
            ctx.markers->PopIf(tag->kind);
        return;
    }
    if (tag->kind != kMetaTagPolygonFill || count < 13 || !ctx.workDC)
        return;
    // Polygon count, alpha, colour, point count, points, then one count per polygon.
    const std::span<const uint8_t> data(tag->payload);
    if (data.size() < 14)
        return;
    const uint32_t polygons = Le32(data, 0);
    const int alpha = int(Le32(data, 4) & 0xFF);
    const COLORREF colour = Le32(data, 8) & 0xFFFFFF;
    const size_t points = Le16(data, 12);
    const size_t pointsAt = 14;
    // Dividing avoids a product that could wrap, and the first test keeps the second subtraction
    // from going below zero. One polygon of four points needs 14 + 32 + 4 = 50 bytes, with its
    // count at 46.
    if ((data.size() - pointsAt) / 8 < points || (data.size() - pointsAt - 8 * points) / 4 < polygons)
        return;
    const size_t countsAt = pointsAt + 8 * points;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    size_t next = 0;
    for (uint32_t p = 0; p < polygons; ++p) {
        const size_t n = Le32(data, countsAt + 4 * p);
        // next stays at or below points, so the subtraction cannot wrap. Polygons gathered before
        // a bad count are still filled.
        if (n > points - next)
            break;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = pointsAt + 8 * (next + i);
            const QPointF pt(int32_t(Le32(data, at)), int32_t(Le32(data, at + 4)));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        if (n)
            path.closeSubpath();
        next += n;
    }
    QColor c = fw::ToQColor(colour);
    c.setAlpha(alpha);
    const bool smooth = ctx.workDC->GetSmoothing();
    // Smoothing is on for this fill alone; later records draw on the same DC.
    ctx.workDC->SetSmoothing(true);
    ctx.workDC->GpFillPath(path, QBrush(c));
    ctx.workDC->SetSmoothing(smooth);
}

// Plays a copy of the record with the colour at off replaced.
void PlayWithColour(std::span<const uint8_t> record, size_t off, COLORREF colour, fw::WmfRecordPlayer& player)
{
    // The record is a read-only view of the metafile, so the colour goes into a copy. The caller
    // has checked that four bytes exist at off.
    std::vector<uint8_t> copy(record.begin(), record.end());
    Put32(copy, off, colour);
    Plays(copy, player);
}

} // namespace

// Either invert flag shuts out the pairs. With invertBlack alone, black turns white and red stays;
// among pairs, the first match wins.
COLORREF MapColor(const MetafileColorContext& ctx, COLORREF c)
{
    if (!ctx.tableColours)
        return c;
    if (ctx.invertBlack || ctx.invertAll)
        return ctx.invertAll || c == 0 ? Complement(c) : c;
    for (const auto& [from, to] : ctx.pairs)
        if (from == c)
            return to;
    return c;
}

// Works without regard to tableColours, and leaves ctx.textColour as recorded so that the next
// text is not mapped twice.
int ApplyTextColor(MetafileColorContext& ctx)
{
    const COLORREF c = ctx.textColour;
    COLORREF out = c;
    int changed = 0;
    if (ctx.invertBlack) {
        if (c == 0 || ctx.invertAll) {
            out = Complement(c);
            changed = 1;
        }
    } else if (ctx.invertAll) {
        out = Complement(c);
        changed = 1;
    } else {
        for (const auto& [from, to] : ctx.pairs) {
            if (from == c) {
                out = to;
                changed = 1;
                break;
            }
        }
    }
    if (ctx.workDC)
        ctx.workDC->SetTextColor(out);
    return changed;
}

QString TextRecordString(const fw::DC& dc, std::span<const uint8_t> record)
{
    if (record.size() < 8)
        return QString();
    const size_t count = std::min<size_t>(Le16(record, 6), record.size() - 8);
    const std::span<const uint8_t> bytes = record.subspan(8, count);
    if (count >= 2) {
        const uint16_t mark = Le16(bytes, 0);
        // Units after the mark; an odd last byte is dropped.
        const size_t n = count / 2 - 1;
        if (mark == 0xFFFF) {
            QByteArray single;
            for (size_t i = 0; i < n; ++i)
                single.append(char(bytes[2 + 2 * i]));
            return fw::DecodeMetafileText(dc.GetFont().charSet, std::span<const uint8_t>(
                                                                        reinterpret_cast<const uint8_t*>(single.constData()), size_t(single.size())));
        }
        if (mark == 0xFFFE) {
            // A lone unit below 0xA0 is decoded as one byte in the font's character set, not taken
            // as UTF-16.
            if (n == 1 && Le16(bytes, 2) < 0xA0) {
                const uint8_t b = uint8_t(Le16(bytes, 2));
                return fw::DecodeMetafileText(dc.GetFont().charSet, std::span<const uint8_t>(&b, 1));
            }
            QString text;
            for (size_t i = 0; i < n; ++i)
                text.append(QChar(Le16(bytes, 2 + 2 * i)));
            return text;
        }
    }
    return fw::DecodeMetafileText(dc.GetFont().charSet, bytes);
}

void DrawTextRecord(fw::DC& dc, std::span<const uint8_t> record, int x, int y)
{
    const QString text = TextRecordString(dc, record);
    const fw::LogFont& font = dc.GetFont();
    if (font.escapement < 0 && font.orientation < 0) {
        // Text turned both ways negative goes out turned the positive way.
        fw::LogFont turned = font;
        turned.escapement = -turned.escapement;
        turned.orientation = -turned.orientation;
        // The recorded font must come back, since later records and measurements rely on it.
        const fw::LogFont old = dc.SelectFont(turned);
        dc.TextOut(x, y, text);
        dc.SelectFont(old);
        return;
    }
    dc.TextOut(x, y, text);
}

int PlayColorMappedRecord(fw::WmfRecordPlayer& player, std::span<const uint8_t> record, MetafileColorContext& ctx)
{
    if (record.size() < 6 || !ctx.workDC)
        return 1;
    fw::DC& dc = *ctx.workDC;
    const uint16_t fn = Le16(record, 4);
    const uint16_t k = ctx.markers ? ctx.markers->Top() : 0;
    const size_t params = record.size() - 6;
    switch (fn) {
    case kMetaSetBkColor:
        if (params >= 4)
            dc.SetBkColor(Le32(record, 6) & 0xFFFFFF);
        return 1;
    case kMetaSelectObject:
        Plays(record, player);
        if (params >= 2 && player.FontAt(Le16(record, 6))) {
            fw::TextMetric tm;
            dc.GetTextMetrics(&tm);
            // Measured after the selection, so it fits the new font: a height of 120 gives 2,
            // anything under 100 gives 1.
            ctx.shadowOffset = std::max(1, tm.height / 50);
        }
        return 1;
    case kMetaSetTextColor:
        if (KeepsTextColour(k)) {
            Plays(record, player);
        } else if (params >= 4) {
            // Kept apart from the DC's colour, which the shadow and the mapping overwrite for each
            // text.
            ctx.textColour = Le32(record, 6) & 0xFFFFFF;
            dc.SetTextColor(ctx.textColour);
        }
        return 1;
    case kMetaCreatePenIndirect:
        // Style, width (x, y), colour.
        if ((k == 34 || k == 43) && params >= 10)
            PlayWithColour(record, 12, MapColor(ctx, Le32(record, 12) & 0xFFFFFF), player);
        else
            Plays(record, player);
        return 1;
    case kMetaCreateBrushIndirect:
        if (k == 34 && params >= 6)
            PlayWithColour(record, 8, MapColor(ctx, Le32(record, 8) & 0xFFFFFF), player);
        else
            Plays(record, player);
        return 1;
    case kMetaTextOut: {
        if (KeepsTextColour(k) || k == 43 || params < 2) {
            Plays(record, player);
            return 1;
        }
        const size_t count = Le16(record, 6);
        // The string is padded to a whole word, then come y and x: with 5 characters they lie at
        // 14 and 16.
        const size_t padded = (count + 1) & ~size_t(1);
        if (params < 2 + padded + 4)
            return 1;
        const int y = int16_t(Le16(record, 8 + padded)), x = int16_t(Le16(record, 10 + padded));
        // The shadow goes first so that the text covers it.
        if (ctx.shadow) {
            dc.SetTextColor(ctx.shadowColour);
            DrawTextRecord(dc, record, x + ctx.shadowOffset, y + ctx.shadowOffset);
        }
        ApplyTextColor(ctx);
        DrawTextRecord(dc, record, x, y);
        // Marked text plays with the DC's own colour, so a mapped one left here would show in it.
        dc.SetTextColor(ctx.textColour);
        return 1;
    }
    case kMetaExtTextOut: {
        if (KeepsTextColour(k) || params < 4) {
            Plays(record, player);
            return 1;
        }
        if (ctx.shadow) {
            std::vector<uint8_t> moved(record.begin(), record.end());
            // Here y comes before x, at 6 and 8, ahead of the string.
            Put16(moved, 6, int16_t(Le16(record, 6)) + ctx.shadowOffset);
            Put16(moved, 8, int16_t(Le16(record, 8)) + ctx.shadowOffset);
            dc.SetTextColor(ctx.shadowColour);
            Plays(moved, player);
        }
        ApplyTextColor(ctx);
        Plays(record, player);
        dc.SetTextColor(ctx.textColour);
        return 1;
    }
    case kMetaEscape:
        // Escapes are only read here, not passed on to the player.
        ReadMarkerEscape(record, ctx);
        return 1;
    default:
        Plays(record, player);
        return 1;
    }
}

bool PlayColorMappedMetafile(std::span<const uint8_t> wmf, MetafileColorContext& ctx,
                             const std::function<bool(uint16_t, std::span<const uint8_t>, fw::WmfRecordPlayer&)>& perRecord)
{
    if (!ctx.workDC)
        return false;
    // The object table's size is the header's (after a placeable header when there is one).
    const size_t base = fw::PlaceableHeader::Read(wmf) ? fw::PlaceableHeader::kSize : 0;
    // Covers the 18-byte header, so the object count at 10 can be read.
    if (wmf.size() < base + 18)
        return false;
    const size_t objects = Le16(wmf, base + 10);
    fw::WmfRecordPlayer player(*ctx.workDC, objects);
    return fw::WalkWmfRecords(wmf, [&](uint16_t function, fw::RecordView r) {
        const std::span<const uint8_t> record(r.data(), r.size());
        // Function 0 ends the metafile; neither the callback nor the player gets it.
        if (function == 0)
            return true;
        // A callback that returns true takes over the record's effects on ctx and the player too:
        // a creation record left unplayed would shift the object slots that later selections name.
        if (!perRecord || !perRecord(function, record, player))
            PlayColorMappedRecord(player, record, ctx);
        return true;
    });
}
