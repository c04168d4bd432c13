// Thumbnails of image handles and files: the picture drawn smoothly into a white 24-bit bitmap of
// at most 80 pixels on its longer side.
#include "dibref.h"
#include "gpimage.h"
#include "imgfx.h"
#include "vectorholder.h"

namespace {

constexpr int kThumbBox = 80;

// The longer side becomes the box; the other keeps the proportion (truncated).
QSize FitInBox(int w, int h)
{
    if (w == h)
        return QSize(kThumbBox, kThumbBox);
    // The product is taken in 64 bits so large sides cannot overflow. 300 by 200 gives 80 by 53,
    // since 16000 / 300 is truncated; 2000 by 10 gives a height of 0, which GetThumbnailImage
    // answers with an empty result.
    if (w > h)
        return QSize(kThumbBox, int(int64_t(h) * kThumbBox / w));
    return QSize(int(int64_t(w) * kThumbBox / h), kThumbBox);
}

} // namespace

PackedDib CImgFX::GetThumbnailImage(HGLOBALMEM image)
{
    if (!image)
        return {};
    pic::Locked lock(image);
    QSize size;
    if (pic::IsDibBlock(image)) {
        const auto dib = pic::DibRef::Of(lock.span());
        if (!dib)
            return {};
        // A bitmap already within the box keeps its own size, while a metafile is always fitted,
        // so a small one is enlarged.
        size = dib->Width() <= kThumbBox && dib->Height() <= kThumbBox ? QSize(dib->Width(), dib->Height())
                                                                      : FitInBox(dib->Width(), dib->Height());
    } else {
        const auto holder = pic::HolderOf(image);
        if (!holder)
            return {};
        QRect box = pic::HolderBox(*holder);
        if (!holder->enhanced) {
            // A zero inch counts as 1440 units, so a width of 2880 becomes 144 at 72 per inch. The
            // absolute values accept mirrored extents.
            const int inch = holder->v.inch ? holder->v.inch : 1440;
            box = QRect(0, 0, std::abs(box.width() * 72 / inch), std::abs(box.height() * 72 / inch));
        }
        if (box.width() <= 0 || box.height() <= 0)
            return {};
        size = FitInBox(box.width(), box.height());
    }
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    std::unique_ptr<GpImage> source = MakeImageFromDIBPtr(lock.span());
    if (!source)
        return {};
    QImage canvas(size, QImage::Format_RGB888);
    // White shows wherever the picture paints nothing or is transparent.
    canvas.fill(Qt::white);
    source->DrawInto(canvas, QRectF(QPointF(0, 0), QSizeF(size)));
    std::unique_ptr<GpImage> thumb = GpImage::FromImage(std::move(canvas), 24);
    return MakeDIBPtrFromGDIBitmap(thumb.get());
}

PackedDib CImgFX::GetThumbnailImage(const QString& path, tagZELIMGINFO* info)
{
    HGLOBALMEM image = GetImage(path);
    if (!image)
        return {};
    PackedDib thumb = GetThumbnailImage(image);
    // The info describes the full picture, so it is read before the handle goes; without a
    // thumbnail it stays untouched.
    if (thumb && info)
        GetImageInfo(info, image);
    // Reached with or without a thumbnail, so the loaded image is released either way.
    DeleteImageHandle(image);
    return thumb;
}

QImage CImgFX::GetThumbnailBitmap(const QString& path)
{
    std::unique_ptr<GpImage> thumb = GetGDIThumbnailBitmap(path, kThumbBox, kThumbBox, nullptr);
    if (!thumb)
        return QImage();
    // RGB32 carries no alpha, so transparent parts end up white.
    QImage out(thumb->Image().size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    thumb->DrawInto(out, QRectF(out.rect()));
    return out;
}
