// The draw-in item effects: the item's text runs fly in one after another from an edge or a
// corner of the screen, then the whole item is shown.
#include "present/showcanvas.h"

#include <algorithm>
#include <vector>

#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "present/colorplay.h"
#include "present/showclock.h"

namespace {

using fw::MulDiv;

// Reads a little-endian 16-bit value and checks no bounds: the caller must make sure that off + 1
// lies inside the record.
uint16_t Le16(std::span<const uint8_t> b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }

// A text record's string and reference point; false when the record is too short.
bool TextOfRecord(const fw::DC& dc, uint16_t fn, std::span<const uint8_t> r, QString* text, QPoint* at)
{
    // Here the string comes before the point and is padded to an even length. A count of 5 pads to
    // 6, so y is read at byte 14, x at byte 16, and the record needs 18 bytes. The int16_t casts
    // keep negative coordinates negative.
    if (fn == kMetaTextOut) {
        if (r.size() < 8)
            return false;
        const size_t count = Le16(r, 6);
        const size_t padded = (count + 1) & ~size_t(1);
        if (r.size() < 8 + padded + 4)
            return false;
        *text = TextRecordString(dc, r);
        *at = QPoint(int16_t(Le16(r, 10 + padded)), int16_t(Le16(r, 8 + padded)));
        return true;
    }
    // The extended record has the point first, then the count and options. Its string starts at
    // byte 14, or at byte 22 when an opaque or clipping option puts an 8-byte rectangle before it.
    if (r.size() < 14)
        return false;
    const size_t count = Le16(r, 10);
    const uint16_t opts = Le16(r, 12);
    const size_t off = 14 + ((opts & (fw::ETO_OPAQUE | fw::ETO_CLIPPED)) ? 8 : 0);
    if (r.size() < off + count)
        return false;
    *text = fw::DecodeMetafileText(dc.GetFont().charSet, r.subspan(off, count));
    *at = QPoint(int16_t(Le16(r, 8)), int16_t(Le16(r, 6)));
    return true;
}

// The places of the flight rectangle, its last at b.
std::vector<QPoint> FlightPath(int effect, const QRect& b, int screenW, int screenH)
{
    // Each entry is added to b's own position, so (0, 0) is the resting place and steps are at
    // most about 10 pixels long.
    std::vector<QPoint> path;   // offsets from b
    const int right = b.left() + b.width(), bottom = b.top() + b.height();
    switch (effect) {
    case 32:
        // Starting at the remainder makes the steps end exactly on 0: a bottom of 237 starts at
        // -230. A bottom of -10 or less can give no steps at all, which the check after the switch
        // covers.
        for (int o = bottom % 10 - bottom; o <= 0; o += 10)
            path.emplace_back(0, o);
        break;
    case 33:
        // The distance to the lower edge is rounded down to tens, so 363 pixels start at 360. A
        // box already below the screen starts and ends at 0.
        for (int o = std::max(0, (screenH - b.top()) / 10 * 10); o >= 0; o -= 10)
            path.emplace_back(0, o);
        break;
    case 34:
        for (int o = right % 10 - right; o <= 0; o += 10)
            path.emplace_back(o, 0);
        break;
    case 35:
        for (int o = std::max(0, (screenW - b.left()) / 10 * 10); o >= 0; o -= 10)
            path.emplace_back(o, 0);
        break;
    case 36: case 37: case 38: case 39: {
        const int dx = screenW - b.left(), dy = screenH - b.top();
        // The longest distance sets the number of steps, and both axes share it so that they
        // arrive together. For effect 36 with right 300 and bottom 150, n is 30 and the first
        // offset is (-290, -145); at k = n both terms cancel to 0.
        const int n = std::max(1, (effect == 36   ? std::max(bottom, right)
                                   : effect == 37 ? std::max(bottom, dx)
                                   : effect == 38 ? std::max(dy, right)
                                                  : std::max(dx, dy)) / 10);
        for (int k = 1; k <= n; ++k) {
            const int x = effect == 36 || effect == 38 ? MulDiv(k, right, n) - right : dx - MulDiv(k, dx, n);
            const int y = effect == 36 || effect == 37 ? MulDiv(k, bottom, n) - bottom : dy - MulDiv(k, dy, n);
            path.emplace_back(x, y);
        }
        break;
    }
    default: {
        // Along the top, then down.
        QPoint f = effect == 40 ? QPoint(-b.left(), -b.top()) : QPoint(screenW - right, -b.top());
        path.push_back(f);
        // The last step is shortened to land on 0 exactly, as in -23, -13, -3, 0; without the min
        // the loop could step over 0 and not end.
        while (f.x() != 0) {
            f.rx() += f.x() < 0 ? std::min(10, -f.x()) : -std::min(10, f.x());
            path.push_back(f);
        }
        while (f.y() != 0) {
            f.ry() += f.y() < 0 ? std::min(10, -f.y()) : -std::min(10, f.y());
            path.push_back(f);
        }
        break;
    }
    }
    // The flight has to end at b itself, because the caller copies the last composed picture into
    // the shown page at that place.
    if (path.empty() || path.back() != QPoint(0, 0))
        path.emplace_back(0, 0);
    return path;
}

} // namespace

// Works in two coordinate systems: in work the item lies at (10, 10), on the screen and in m_shown
// at its own position. Each text record is flown in by itself as the metafile plays, and at the
// end the finished item is copied from work. Effects 32 to 35 come from the top, bottom, left and
// right, 36 to 39 from the corners, 40 and 41 along the top and then down.
void CShowCanvas::PlayMetafileDrawIn(fw::DC& work, const TRect& outer, MetafileColorContext& ctx, int effect)
{
    const QRect item(outer.left + 10, outer.top + 10, outer.Width() - 20, outer.Height() - 20);
    // Effect 42 draws one of 32 to 41, so a random 7 gives 39; m_playedEffect then holds the
    // effect really used.
    if (effect == 42)
        effect = ShowRand() % 10 + 32;
    m_playedEffect = effect;
    const QRect& screen = ShowScreenRect();
    // The background is taken before any text lands in m_shown. The final copy from work therefore
    // shows each text once, not drawn over its own landed copy.
    work.BitBlt(10, 10, item.width(), item.height(), m_shown, item.left(), item.top(), fw::SRCCOPY);
    const int saved = work.SaveDC();
    work.SetMapMode(fw::MM_ANISOTROPIC);
    work.SetViewportOrg(10, 10);
    // The extents stay at 1 or more even for an item 3 pixels wide or high.
    work.SetViewportExt(std::max(1, item.width() - 3), std::max(1, item.height() - 3));
    const fw::Region clip = fw::Region::Rect(10, 10, 10 + item.width(), 10 + item.height());
    work.SelectClipRgn(&clip);
    ctx.workDC = &work;
    uint32_t verticalAlign = 0;

    auto fly = [&](uint16_t fn, std::span<const uint8_t> record) {
        QString text;
        QPoint at;
        if (!TextOfRecord(work, fn, record, &text, &at) || text.isEmpty())
            return;
        fw::TextMetric tm;
        work.GetTextMetrics(&tm);
        // Distance from the reference point up to the top of the text. Baseline is tested first
        // because its bits include the bottom bit, so the other order would take baseline text for
        // bottom-aligned text.
        const int a = (verticalAlign & fw::TA_BASELINE) == fw::TA_BASELINE ? tm.ascent
                      : (verticalAlign & fw::TA_BOTTOM)                    ? tm.height
                                                                           : 0;
        const QSize logical = work.GetTextExtentPoint32(text);
        QPoint corners[2] = {{at.x(), at.y() - a}, {at.x() + logical.width(), at.y() - a + logical.height()}};
        work.LPtoDP(corners);
        // The 23 extra pixels are a margin of 10 before the text and 13 after it.
        const QSize size(std::abs(corners[1].x() - corners[0].x()) + 23, std::abs(corners[1].y() - corners[0].y()) + 23);
        // Work coordinates become screen coordinates by adding the item's corner and taking off 10
        // for the item's place in work; the other 10 is the leading margin.
        const QRect box(corners[0].x() + item.left() - 20, corners[0].y() + item.top() - 20, size.width(), size.height());
        // The text on its background, its top-left at (10, 10) of the scratch bitmap.
        fw::ImageDC scratch(size.width(), size.height());
        // The scratch bitmap repeats work's mapping with a shifted viewport origin, so the same
        // logical point can be used for drawing. With a text corner at device (60, 45) and an
        // origin of (10, 10), the new origin is (-40, -25) and the corner lands on (10, 10).
        scratch.SetMapMode(fw::MM_ANISOTROPIC);
        scratch.SetWindowOrg(work.GetWindowOrg().x(), work.GetWindowOrg().y());
        scratch.SetWindowExt(work.GetWindowExt().width(), work.GetWindowExt().height());
        scratch.SetViewportExt(work.GetViewportExt().width(), work.GetViewportExt().height());
        scratch.SetViewportOrg(work.GetViewportOrg().x() + 10 - corners[0].x(), work.GetViewportOrg().y() + 10 - corners[0].y());
        scratch.SelectFont(work.GetFont());
        scratch.SetTextAlign(work.GetTextAlign());
        scratch.SetBkMode(fw::TRANSPARENT);
        const uint16_t k = ctx.markers ? ctx.markers->Top() : 0;
        // Under these markers the text keeps work's current colour and gets no shadow; without a
        // marker stack k is 0 and the colour mapping applies.
        const bool keep = k == 30 || k == 33 || k == 36 || k == 43 || k == 44 || k == 45;
        // Rebuilds the whole picture for one place: first the page as it lies under f, then the
        // text. m_shown is not changed during the flight, so nothing has to be erased from it.
        auto compose = [&](const QRect& f) {
            scratch.SaveDC();
            // The page is copied pixel for pixel, so the text mapping is put aside for the copy
            // and must be back before TextOut.
            scratch.SetMapMode(fw::MM_TEXT);
            scratch.SetViewportOrg(0, 0);
            scratch.SetWindowOrg(0, 0);
            scratch.BitBlt(0, 0, f.width(), f.height(), m_shown, f.left(), f.top(), fw::SRCCOPY);
            scratch.RestoreDC(-1);
            if (keep) {
                scratch.SetTextColor(work.GetTextColor());
            } else {
                if (ctx.shadow) {
                    scratch.SetTextColor(ctx.shadowColour);
                    scratch.TextOut(at.x() + ctx.shadowOffset, at.y() + ctx.shadowOffset, text);
                }
                // A separate context aimed at the scratch bitmap leaves ctx pointing at work for
                // the records that follow.
                MetafileColorContext colours;
                colours.invertAll = ctx.invertAll;
                colours.invertBlack = ctx.invertBlack;
                colours.pairs = ctx.pairs;
                colours.textColour = ctx.textColour;
                colours.workDC = &scratch;
                ApplyTextColor(colours);
            }
            scratch.TextOut(at.x(), at.y(), text);
        };
        // The part copied to the screen: the box without its margins, with the trailing ones.
        int ml = 10, mt = 10, mr = 13, mb = 13;
        // The margin on the side the text comes from is copied too, and its background covers what
        // the previous step left. With effect 32 the text moves down 10 rows, and the 10 rows of
        // top margin hide the old upper edge. Effects 40 and 41 change direction, so they copy all
        // four margins.
        switch (effect) {
        case 32: mt = 0; break;
        case 33: mb = 0; break;
        case 34: ml = 0; break;
        case 35: mr = 0; break;
        case 36: ml = mt = 0; break;
        case 37: mr = mt = 0; break;
        case 38: ml = mb = 0; break;
        case 39: mr = mb = 0; break;
        default: ml = mt = mr = mb = 0; break;
        }
        PaceEveryN(5);
        QRect flown;
        for (const QPoint& o : FlightPath(effect, box, screen.width(), screen.height())) {
            const QRect f = box.translated(o);
            compose(f);
            const QRect part = f.adjusted(ml, mt, -mr, -mb).intersected(screen.isEmpty() ? f : screen);
            if (m_target && !part.isEmpty()) {
                // The source offset follows the clipping: with f.left() at -30 and part.left() at
                // 0, copying starts at column 30 of the scratch bitmap.
                m_target->BitBlt(part.left(), part.top(), part.width(), part.height(), *scratch.TargetImage(),
                                 part.left() - f.left(), part.top() - f.top(), fw::SRCCOPY);
                Present(part);
                flown |= part;
            }
            PaceEveryN(0);
        }
        // Later texts fly over this one.
        BlitImage(m_shown, box.left() + 10, box.top() + 10, *scratch.TargetImage(), 10, 10, box.width() - 20,
                  box.height() - 20);
        // Steps longer than the trailing margin leave traces: the screen gets the shown page back
        // wherever the flight went.
        if (m_target && !flown.isEmpty()) {
            // The landed text is already in m_shown, so this clears the trail and leaves the text
            // standing; restoring before that copy would remove it.
            m_target->BitBlt(flown.left(), flown.top(), flown.width(), flown.height(), m_shown, flown.left(), flown.top(),
                             fw::SRCCOPY);
            Present(flown);
        }
    };

    PlayColorMappedMetafile(*m_itemMetafile, ctx, [&](uint16_t fn, std::span<const uint8_t> record, fw::WmfRecordPlayer&) {
        // The alignment holds until the next such record. The size check makes sure that both
        // bytes of the value are there.
        if (fn == kMetaSetTextAlign && record.size() >= 8)
            verticalAlign = Le16(record, 6) & fw::TA_BASELINE;
        // fly reads font, alignment and mapping from work as they stand when the text record comes
        // up.
        if (fn == kMetaTextOut || fn == kMetaExtTextOut)
            fly(fn, record);
        return false;
    });
    // Ends the item's mapping and clipping before the finished picture is read by pixels.
    work.RestoreDC(saved);
    // The whole item, to the screen and into the shown page.
    QImage* composite = work.TargetImage();
    if (m_target) {
        const QRect part = screen.isEmpty() ? item : item.intersected(screen);
        if (!part.isEmpty())
            m_target->BitBlt(part.left(), part.top(), part.width(), part.height(), *composite,
                             10 + part.left() - item.left(), 10 + part.top() - item.top(), fw::SRCCOPY);
        Present(part);
    }
    // The shown page gets the item even without a target, and unclipped, so later effects start
    // from the finished page.
    BlitImage(m_shown, item.left(), item.top(), *composite, 10, 10, item.width(), item.height());
}
