/*
 * Turns a picture file into a plain pixel block for callers that hold only an opaque context. The
 * context pairs the folder with the CImgFX object that makes the thumbnails; it comes from
 * InitThumbnail and ends in FreeThumbnail, while returned pixels live on without it.
 */
#include "thumbsvc.h"

#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QImage>
#include <QString>

#include "imgfx.h"

namespace {

struct ThumbContext {
    QString folder;
    CImgFX fx;
};

QString FromUtf16(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* InitThumbnail(const char16_t* folder)
{
    auto* context = new ThumbContext;
    context->folder = FromUtf16(folder);
    return context;
}

__attribute__((visibility("default"))) void ChangeThumbDir(void* context, const char16_t* folder)
{
    if (auto* c = static_cast<ThumbContext*>(context))
        c->folder = FromUtf16(folder);
}

__attribute__((visibility("default"))) void* GetThumbNailImage(void* context, const char16_t* path, uint64_t* size)
{
    auto* c = static_cast<ThumbContext*>(context);
    // Cleared first, so every failure below reports 0 x 0 along with the null result.
    if (size)
        *size = 0;
    if (!c || !path)
        return nullptr;
    QString file = FromUtf16(path);
    if (QDir::isRelativePath(file))
        file = QDir(c->folder).filePath(file);
    const QImage thumb = c->fx.GetThumbnailBitmap(file).convertToFormat(QImage::Format_RGB32);
    if (thumb.isNull() || thumb.width() <= 0 || thumb.height() <= 0)
        return nullptr;
    const size_t row = size_t(thumb.width()) * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(row * size_t(thumb.height())));
    if (!pixels)
        return nullptr;
    // Rows are copied one by one, so the block is packed tight whatever the image's own line
    // length.
    for (int y = 0; y < thumb.height(); ++y)
        std::memcpy(pixels + row * size_t(y), thumb.constScanLine(y), row);
    // An 80 x 60 thumbnail gives 0x0000003C00000050.
    if (size)
        *size = uint64_t(uint32_t(thumb.width())) | uint64_t(uint32_t(thumb.height())) << 32;
    return pixels;
}

__attribute__((visibility("default"))) void FreeThumbnail(void* context) { delete static_cast<ThumbContext*>(context); }

} // extern "C"
