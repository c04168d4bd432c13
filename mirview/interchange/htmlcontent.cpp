/*
 * Keeps an HTML tag with its inner text and name and value pairs as frame content, stores it in
 * the document and draws a placeholder for it on screen. Write and Read are mirror images: a fixed
 * part carries the flags, the pair count and the lengths, and a tail carries the strings.
 * Serialize wraps both parts in a model element. RegisterHtmlContentFactory makes the frame
 * factories create this content for the placeholder type.
 */
#include "interchange/htmlcontent.h"

#include <algorithm>

#include <QImage>

#include "drawing/drawhelpers.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/gdi/dc.h"
#include "framework/records.h"
#include "layout/glyphrun.h"
#include "model/elementio.h"
#include "model/frame.h"

namespace {

// Each UTF-16 unit goes out low byte first, whatever the byte order of the machine, and TakeText
// puts it together the same way.
void PutText(std::vector<uint8_t>& out, const QString& text)
{
    for (QChar c : text) {
        out.push_back(uint8_t(c.unicode() & 0xFF));
        out.push_back(uint8_t(c.unicode() >> 8));
    }
}

// Writes the low 16 bits only, so the caller must keep n at or below 0xFFFF.
void PutLength(std::vector<uint8_t>& out, size_t n)
{
    out.push_back(uint8_t(n & 0xFF));
    out.push_back(uint8_t((n >> 8) & 0xFF));
}

// Reads n characters at at; a length of 0 is the absent string.
QString TakeText(const std::vector<uint8_t>& tail, size_t& at, size_t n)
{
    if (n == 0)
        return QString();
    // No bounds are tested here: the caller must have made sure that 2 * n bytes remain at this
    // position.
    QString text(qsizetype(n), Qt::Uninitialized);
    for (size_t i = 0; i < n; ++i)
        text[qsizetype(i)] = QChar(char16_t(tail[at + 2 * i] | (tail[at + 2 * i + 1] << 8)));
    at += 2 * n;
    return text;
}

// Lengths are 16-bit in the record: longer texts are cut at a whole character.
QString Capped(const QString& text) { return text.size() > 0xFFFF ? text.left(0xFFFF) : text; }

bool SameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

void TCHtmlContent::Write(std::vector<uint8_t>& fixed, std::vector<uint8_t>& tail) const
{
    // The texts are cut before their sizes are stored, so the lengths in the fixed part match what
    // the tail holds.
    const QString tag = Capped(tagText), inner = Capped(innerText);
    std::vector<uint8_t> pairBytes;
    size_t count = 0;
    for (const auto& [name, value] : pairs) {
        // A pair costs two length fields of 2 bytes and 2 bytes a character: "src" with "a.gif"
        // takes 4 + 2 * 8 = 20. The loop stops at the first pair that does not fit, so later,
        // shorter ones are left out too.
        const QString n = Capped(name), v = Capped(value);
        // The pair part's length is 16-bit too: pairs that would not fit are not written.
        if (pairBytes.size() + 4 + 2 * size_t(n.size() + v.size()) > 0xFFFF || count == 0xFFFF)
            break;
        PutLength(pairBytes, size_t(n.size()));
        PutText(pairBytes, n);
        PutLength(pairBytes, size_t(v.size()));
        PutText(pairBytes, v);
        ++count;
    }
    fw::RecordBuffer r(kFixedSize);
    r.U16(0, flags);
    // The count is that of the pairs written, not of those held, because Read expects the pair
    // part to match it exactly.
    r.U16(2, uint16_t(count));
    r.U16(4, uint16_t(tag.size()));
    // The tag and inner text lengths count characters, while the pair length below counts bytes.
    // Read depends on the difference when it checks the size of the tail.
    r.U16(6, uint16_t(inner.size()));
    r.U16(8, uint16_t(pairBytes.size()));
    fixed.assign(r.data(), r.data() + kFixedSize);
    tail.clear();
    PutText(tail, tag);
    PutText(tail, inner);
    tail.insert(tail.end(), pairBytes.begin(), pairBytes.end());
}

bool TCHtmlContent::Read(const std::vector<uint8_t>& fixed, const std::vector<uint8_t>& tail)
{
    if (fixed.size() != kFixedSize)
        return false;
    const fw::RecordView r(fixed);
    const uint16_t count = r.U16(2);
    const size_t tagLength = r.U16(4), innerLength = r.U16(6), pairLength = r.U16(8);
    // The tail must be exactly the two texts and the pair part, and the pairs must fill that
    // part exactly; a count without pair bytes (or bytes without a count) is damage as well.
    if (tail.size() != 2 * (tagLength + innerLength) + pairLength || (count == 0) != (pairLength == 0))
        return false;
    size_t at = 0;
    QString tag = TakeText(tail, at, tagLength);
    QString inner = TakeText(tail, at, innerLength);
    std::vector<std::pair<QString, QString>> read;
    for (uint16_t i = 0; i < count; ++i) {
        QString parts[2];
        for (QString& part : parts) {
            // The position does not pass the end of the tail, so this subtraction cannot wrap
            // around. Each length is checked against the bytes left before TakeText runs.
            if (tail.size() - at < 2)
                return false;
            const size_t n = size_t(tail[at] | (tail[at + 1] << 8));
            at += 2;
            if (n > (tail.size() - at) / 2)
                return false;
            part = TakeText(tail, at, n);
        }
        read.emplace_back(std::move(parts[0]), std::move(parts[1]));
    }
    if (at != tail.size())
        return false;
    // Members change only after the last check, so a failed read leaves the object as it was.
    flags = r.U16(0);
    tagText = std::move(tag);
    innerText = std::move(inner);
    pairs = std::move(read);
    return true;
}

void TCHtmlContent::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        std::vector<uint8_t> fixed, tail;
        Write(fixed, tail);
        fw::RecordBuffer r(kFixedSize);
        std::copy(fixed.begin(), fixed.end(), r.data());
        WriteModelElement(ar, kTag, r, tail);
        return;
    }
    // Read runs only if the element itself could be loaded, and a failure of either ends the load
    // with an exception.
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e) || !Read(e.fixed, e.tail))
        throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
}

QString TCHtmlContent::Label() const { return (flags & kEndTag) ? QLatin1Char('/') + tagText : tagText; }

void TCHtmlContent::DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame)
{
    // The converted rectangle may come out mirrored. Its sides are put in order because the
    // drawing below treats a negative width or height as nothing to draw.
    TRect device = ctx.ToDevice(frame.m_rect);
    if (device.left > device.right)
        std::swap(device.left, device.right);
    if (device.top > device.bottom)
        std::swap(device.top, device.bottom);
    DrawEmbedPlaceholder(dc, device, ctx);
}

void TCHtmlContent::DrawEmbedPlaceholder(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx) const
{
    if (dc.IsPrinting())
        return;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 1 || height <= 1)
        return;
    // These three tags get a picture in a sunken border; other tags get a grey box with their
    // name.
    const bool object = SameText(tagText, "OBJECT") || SameText(tagText, "EMBED") || SameText(tagText, "APPLET");
    if (!object) {
        fw::LogPen pen;
        pen.width = 1;
        pen.color = fw::RGB(192, 192, 192);
        const fw::LogPen oldPen = dc.SelectPen(pen);
        const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(fw::RGB(224, 224, 224)));
        dc.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
        const QString label = Label();
        if (label.isEmpty())
            return;
        fw::LogFont font;
        font.faceName = QStringLiteral("Times New Roman");
        // MulDiv(1200, zoom x dpi, 144000) tenths of a point, as a character height in pixels.
        const int tenths = fw::MulDiv(1200, ctx.zoom * ctx.dpiY, 144000);
        // For a zoom of 100 at 96 dpi the size is 80 tenths of a point, which makes about 11
        // pixels. The lower limit of 1 keeps the height from becoming 0 at tiny zooms.
        font.height = -std::max(1, fw::MulDiv(tenths, ctx.dpiY, 720));
        const fw::LogFont oldFont = dc.SelectFont(font);
        const int oldMode = dc.SetBkMode(fw::TRANSPARENT);
        const fw::COLORREF oldColour = dc.SetTextColor(fw::RGB(0, 0, 0));
        QRect box(rect.left, rect.top, width, height);
        // DT_NOPREFIX shows an ampersand in the label as it is, and DT_VCENTER takes effect only
        // together with DT_SINGLELINE.
        dc.DrawText(label, &box, fw::DT_CENTER | fw::DT_VCENTER | fw::DT_SINGLELINE | fw::DT_NOPREFIX);
        dc.SetTextColor(oldColour);
        dc.SetBkMode(oldMode);
        dc.SelectFont(oldFont);
        return;
    }
    // sx, sy: one 15-twip unit in hundredths of a device pixel.
    const int sx = fw::MulDiv(1500, ctx.zoom * ctx.dpiX, 144000);
    const int sy = fw::MulDiv(1500, ctx.zoom * ctx.dpiY, 144000);
    // At a zoom of 100 and 96 dpi sx is 100, so a unit is one pixel. Scaling the box to hundredths
    // lets it be compared with multiples of sx without rounding.
    const qint64 w = qint64(width) * 100, h = qint64(height) * 100;
    // A unit of 0 has to leave here, as the crop sums below divide by sx and sy.
    if (sx <= 0 || sy <= 0 || w < 10 * qint64(sx))
        return;
    if (w >= 15 * qint64(sx) && h >= 15 * qint64(sy)) {
        const QImage bitmap = LoadResourceBitmap(kObjectBitmap);
        // Small boxes show the picture's top-left part only.
        const int cropX = w < 28 * qint64(sx) ? int(qint64(rect.left - rect.right) * 100 / sx + 34) : 0;
        // With units of one pixel, a box 20 high cuts 36 - 20 = 16 rows, and one 20 wide cuts 34 -
        // 20 = 14 columns.
        const int cropY = h < 30 * qint64(sy) ? int(qint64(rect.top - rect.bottom) * 100 / sy + 36) : 0;
        if (!bitmap.isNull() && cropX < 28 && cropY < 30 && bitmap.width() > cropX && bitmap.height() > cropY) {
            const int bw = bitmap.width() - std::max(cropX, 0), bh = bitmap.height() - std::max(cropY, 0);
            // The picture starts one unit inside the box, clear of the border. Source and target
            // shrink by the same crop, so it is cut and not squeezed.
            dc.StretchBlt((sx + 100 * rect.left) / 100, (sy + 100 * rect.top) / 100, bw * sx / 100, bh * sy / 100, bitmap,
                          0, 0, bw, bh, fw::SRCCOPY);
        }
    }
    // The border is one unit thick but at least one pixel, so it stays visible at small zooms.
    const int bx = sx > 99 ? sx / 100 : 1, by = sy > 99 ? sy / 100 : 1;
    const auto fill = [&](int l, int t, int r, int b, fw::COLORREF c) {
        dc.FillRect(QRect(l, t, r - l, b - t), fw::LogBrush::Solid(c));
    };
    const fw::COLORREF dark = fw::RGB(172, 168, 153), light = fw::RGB(241, 239, 226);
    // The light sides are drawn after the dark ones and so cover the bottom left and top right
    // corners.
    fill(rect.left, rect.top, rect.left + bx, rect.bottom, dark);
    fill(rect.left, rect.top, rect.right, rect.top + by, dark);
    fill(rect.left, rect.bottom - by, rect.right, rect.bottom, light);
    fill(rect.right - bx, rect.top, rect.right, rect.bottom, light);
}

void RegisterHtmlContentFactory()
{
    TCFrameFactories& factories = FrameFactories();
    // The factory set before is copied first, because the new one replaces it and passes all other
    // types on to it. Without an earlier factory those types give null.
    TCFrameFactories::ContentFactory others = factories.content;
    factories.content = [others](int type) -> std::unique_ptr<TCFrameContent> {
        if (type == TCFrame::kHtmlPlaceholder)
            return std::make_unique<TCHtmlContent>();
        return others ? others(type) : nullptr;
    };
}
