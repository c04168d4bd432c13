// New rasters from existing ones: a DIB turned by any angle, a DIB drawn into the parallelogram of
// a picture effect (a vector picture has its metafile turned in place instead), and tiles joined.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <QTransform>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "gpimage.h"
#include "imgfx.h"
#include "imgstrings.h"
#include "vectorholder.h"

namespace {

// The source drawn into the parallelogram whose upper-left, upper-right and lower-left corners
// are given, on a new 24-bit bitmap of size cleared to the opaque background.
std::unique_ptr<GpImage> DrawIntoParallelogram(const QImage& source, QSize size, QPointF ul, QPointF ur, QPointF ll,
                                               COLORREF32 background)
{
    // An empty size is refused first, so both factors are positive when they are widened. The
    // product is then taken in 64 bits and compared with the pixel limit before memory is asked
    // for.
    if (size.isEmpty() || uint64_t(size.width()) * uint64_t(size.height()) > fw::kMaxDibPixels)
        return nullptr;
    // This format has no alpha channel, so smoothed edges are blended with the background at once.
    QImage canvas(size, QImage::Format_RGB888);
    if (canvas.isNull())
        return nullptr;
    canvas.fill(fw::ToQColor(background & 0xFFFFFF));
    {
        // The inner scope ends the painter before the canvas is moved away below. A painter must
        // not still be active on an image that is handed on.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double w = source.width(), h = source.height();
        // Maps source (0, 0) to ul, (w, 0) to ur and (0, h) to ll. The fourth corner follows as ur
        // + ll - ul, which is why callers pass only three. For a 40 × 20 source, corners (0, 0),
        // (40, 0) and (0, 20) give the identity.
        p.setTransform(QTransform((ur.x() - ul.x()) / w, (ur.y() - ul.y()) / w, (ll.x() - ul.x()) / h,
                                  (ll.y() - ul.y()) / h, ul.x(), ul.y()));
        p.drawImage(QPointF(0, 0), source);
    }
    return GpImage::FromImage(std::move(canvas), 24);
}

} // namespace

// Quarter turns move whole pixels and pass the source's bit depth on. Other angles are resampled
// into a 24-bit picture large enough for the turned one, with the background showing in its
// corners. The source block is only read, and anything that is not a DIB gives null.
HGLOBALMEM CImgFX::RotateDIB(HGLOBALMEM image, int angle, COLORREF32 background)
{
    if (!image || !pic::IsDibBlock(image))
        return nullptr;
    pic::Locked lock(image);
    const auto ref = pic::DibRef::Of(lock.span());
    if (!ref)
        return nullptr;
    QImage img = fw::DibToImage(lock.span());
    if (img.isNull())
        return nullptr;
    // The remainder is 0 for negative multiples too, so -90 ends up here and is refused, as is
    // 450. An angle such as 405 is no multiple of 90 and takes the general path, which accepts it.
    if (angle % 90 == 0) {
        // Only a quarter, half or three-quarter turn; 0, 360 and negative multiples give nothing.
        if (angle != 90 && angle != 180 && angle != 270)
            return nullptr;
        QImage turned = img.transformed(QTransform().rotate(angle));
        auto gp = GpImage::FromImage(std::move(turned), ref->Bits());
        return MakeDIBFromGDIBitmap(gp.get());
    }
    QTransform m;
    m.rotate(float(angle));
    const double w = img.width(), h = img.height();
    // The corners run clockwise from the upper left, so c[3] is the lower-left one that the
    // drawing helper needs.
    QPointF c[4] = {m.map(QPointF(0, 0)), m.map(QPointF(w, 0)), m.map(QPointF(w, h)), m.map(QPointF(0, h))};
    // The turn is about the origin and can push corners to negative coordinates. Moving all of
    // them by the minimum puts the picture's box at (0, 0). A 100 × 100 picture at 45 degrees
    // spans x from -70.71 to 70.71, so the new width is 141.42, rounded to 141.
    double minX = c[0].x(), minY = c[0].y();
    for (const QPointF& p : c)
        minX = std::min(minX, p.x()), minY = std::min(minY, p.y());
    int maxX = 0, maxY = 0;
    for (QPointF& p : c) {
        p -= QPointF(minX, minY);
        maxX = std::max(maxX, int(std::lround(p.x())));
        maxY = std::max(maxY, int(std::lround(p.y())));
    }
    auto gp = DrawIntoParallelogram(img.convertToFormat(QImage::Format_RGB32), QSize(maxX, maxY), c[0], c[1], c[3], background);
    return MakeDIBFromGDIBitmap(gp.get());
}

// The corners are four points in the order upper left, upper right, lower right, lower left. A DIB
// is redrawn into a new block using only these points; shear and angle serve vector pictures
// alone. A vector picture is changed in place and the result is null even on success, so null does
// not by itself mean failure.
HGLOBALMEM CImgFX::ShearImage(HGLOBALMEM image, const QPoint* corners, COLORREF32 background, double shear, double angle)
{
    if (!image || !corners)
        return nullptr;
    if (!pic::IsDibBlock(image)) {
        auto holder = pic::HolderOf(image);
        if (!holder || holder->bytes.empty())
            return nullptr;
        tagRECT32 bounds;
        const bool yUp = GetVectorImageInfo(&holder->v, &bounds, true);
        std::vector<uint8_t> turned = ShearMetaFile(holder->bytes, bounds, shear, angle, yUp);
        HGLOBALMEM block = turned.empty() ? nullptr : pic::HandleOf(turned);
        // The old metafile is released only once its replacement exists, so a failed turn leaves
        // the picture as it was.
        if (block) {
            GlobalMemFree(holder->block);
            holder->v.metafile = block;
            // Writes the changed record back into the caller's block, which would otherwise still
            // name the released metafile.
            std::memcpy(image->data, &holder->v, sizeof holder->v);
        }
        return nullptr;
    }
    pic::Locked lock(image);
    const auto ref = pic::DibRef::Of(lock.span());
    if (!ref)
        return nullptr;
    // Each rectangle spans one diagonal of the parallelogram; united they enclose all four
    // corners.
    const QRect a = QRect(corners[0], corners[2]).normalized(), b = QRect(corners[1], corners[3]).normalized();
    const QRect box = a.united(b);
    // Widths of the corner boxes as edges, not pixel counts.
    const int bw = box.right() - box.left(), bh = box.bottom() - box.top();
    // Both values are divisors in the scaling below.
    if (bw <= 0 || bh <= 0)
        return nullptr;
    QPoint d[4];
    int minX = INT_MAX, minY = INT_MAX;
    for (int i = 0; i < 4; ++i) {
        // Scales from the corners' units to source pixels, relative to the first corner. With a
        // box 400 wide and a source 40 wide, a corner 400 to the right lands at 400 * 40 / 400 =
        // 40.
        d[i] = QPoint(fw::MulDiv(corners[i].x() - corners[0].x(), ref->Width(), bw),
                      fw::MulDiv(corners[i].y() - corners[0].y(), ref->Height(), bh));
        minX = std::min(minX, d[i].x());
        minY = std::min(minY, d[i].y());
    }
    int maxX = 0, maxY = 0;
    // Corners left of or above the first one are negative here. After the shift the smallest
    // coordinates are 0 and the largest give the canvas size.
    for (QPoint& p : d) {
        p -= QPoint(minX, minY);
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    const QImage img = fw::DibToImage(lock.span());
    if (img.isNull())
        return nullptr;
    // The third corner counts only towards the canvas size; the drawing follows from the other
    // three. If the corners collapse to a line along an axis, the size is empty and nothing is
    // drawn.
    auto gp = DrawIntoParallelogram(img.convertToFormat(QImage::Format_RGB32), QSize(maxX, maxY), d[0], d[1], d[3], background);
    return MakeDIBFromGDIBitmap(gp.get());
}

// Tiles come row by row, so column c of row r is tiles[r * columns + c]. The first tile must be
// readable, because it supplies the depth, header and colour table. The total width is taken from
// the first row of tiles and the total height from the first column.
HGLOBALMEM CImgFX::MergeDIB(std::span<const HGLOBALMEM> tiles, int columns, int rows,
                            const std::function<void(int, int)>& progress)
{
    // The product is formed in 64 bits so that it cannot overflow. Surplus tiles are ignored.
    if (columns <= 0 || rows <= 0 || int64_t(columns) * rows > int64_t(tiles.size()))
        return nullptr;
    const int count = columns * rows;
    std::vector<std::optional<pic::DibRef>> refs;
    for (int i = 0; i < count; ++i)
        refs.push_back(pic::DibRef::Of(tiles[size_t(i)]));
    if (!refs[0])
        return nullptr;
    const pic::DibRef& first = *refs[0];
    const int bits = first.Bits();
    int64_t width = 0, height = 0;
    for (int c = 0; c < columns; ++c)
        width += refs[size_t(c)] ? refs[size_t(c)]->Width() : 0;
    for (int r = 0; r < rows; ++r)
        height += refs[size_t(r * columns)] ? refs[size_t(r * columns)]->Height() : 0;
    const size_t stride = fw::DibStride(width, bits);
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || !stride ||
        uint64_t(width) * uint64_t(height) > fw::kMaxDibPixels)
        return nullptr;
    const fw::DibLayout& lay = first.Layout();
    const size_t head = lay.bitsOffset; // header, masks and colour table of the first tile
    // Zeroed memory matters: places that no tile covers are never written and stay 0.
    HGLOBALMEM out = GlobalMemAlloc(kGmemZeroInit, head + stride * size_t(height));
    if (!out) {
        pic::ShowMessage(pic::ImgString(pic::kIdsNoMemory), QString(), fw::MB_OK | fw::MB_ICONERROR);
        return nullptr;
    }
    std::memcpy(out->data, first.Bytes().data(), head);
    // Offsets 4, 8 and 20 are the header's width, height and image size. The positive height marks
    // the result as bottom-up, which the row placement below relies on.
    fw::PutU32(out->data + 4, uint32_t(width));
    fw::PutU32(out->data + 8, uint32_t(height));
    fw::PutU32(out->data + 20, uint32_t(stride * size_t(height)));
    if (progress)
        progress(0, count);
    uint8_t* pixels = out->data + head;
    // Stored rows count from the bottom, so the first row of tiles goes to the highest ones. For
    // three tiles of 50 rows top runs 150, 100, 50, and the tiles fill rows 100-149, 50-99 and
    // 0-49.
    int64_t top = height;
    for (int r = 0; r < rows; ++r) {
        int64_t x = 0;
        int lastHeight = 0;
        for (int c = 0; c < columns; ++c) {
            const int index = r * columns + c;
            const auto& t = refs[size_t(index)];
            // An unreadable tile takes no room: x stays put, so the tiles after it close up to the
            // left.
            if (!t)
                continue;
            lastHeight = t->Height();
            // Tiles of another depth than the first, and pixels past the joined picture, are left out.
            if (t->Bits() == bits && (bits == 1 || bits == 4 || bits == 8 || bits == 24)) {
                const int64_t bottomRow = top - t->Height(); // stored row of the tile's first row
                for (int k = 0; k < t->Height(); ++k) {
                    const int64_t dy = bottomRow + k;
                    // A tile taller than the space left for it would reach below stored row 0.
                    if (dy < 0 || dy >= height)
                        continue;
                    const uint8_t* src = t->StoredRow(k);
                    uint8_t* dst = pixels + size_t(dy) * stride;
                    // Becomes zero or negative when x is already at or past the right edge; both
                    // branches then copy nothing.
                    const int64_t n = std::min<int64_t>(t->Width(), width - x);
                    if (bits >= 8) {
                        const size_t bpp = size_t(bits / 8);
                        if (n > 0)
                            std::memcpy(dst + size_t(x) * bpp, src, size_t(n) * bpp);
                    } else {
                        for (int64_t i = 0; i < n; ++i) {
                            // Pixels are packed from the high bit down. With 4 bits, source pixel
                            // 1 starts at bit 4 and is shifted by 8 - 4 - 4 = 0; placed at x + i =
                            // 4 it starts at bit 16, the high nibble of byte 2.
                            const int64_t sbit = i * bits, dbit = (x + i) * bits;
                            const int v = (src[sbit / 8] >> (8 - bits - sbit % 8)) & ((1 << bits) - 1);
                            uint8_t& o = dst[dbit / 8];
                            const int shift = int(8 - bits - dbit % 8);
                            // Only the target pixel's bits are cleared, so a neighbour sharing the
                            // byte survives when a tile starts in mid-byte.
                            o = uint8_t((o & ~(((1 << bits) - 1) << shift)) | (v << shift));
                        }
                    }
                }
            }
            // A tile skipped for its depth still takes its width, leaving a zero gap instead of
            // shifting its neighbours.
            x += t->Width();
            if (progress)
                progress(index, count);
        }
        // The last readable tile of the row decides how far the next row moves down.
        top -= lastHeight;
    }
    if (progress)
        progress(count, count);
    return out;
}
