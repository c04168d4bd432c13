/*
 * Draws bitmaps through a mask, builds such masks, reads short texts from the machine profile and
 * loads the postal-code search library. A mask made by KfxInitMaskFromBitmap is 1 where the bitmap
 * is opaque, which is what the three-step drawing expects. The profile readers work as a pair:
 * opening yields null for an absent key, and the read accepts that null. The loader looks in
 * g_zipFolder, or in the program's folder when that is empty.
 */
#include "profilebook/kfx.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "framework/gdi/dc.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "profilebook/module.h"

namespace {

constexpr uint32_t kDstAndNotSrc = 0x00220326;
QString g_zipFolder;

// The monochrome bitmap as the context copies it: 1 white, 0 black.
QImage AsSource(const QImage& image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB
               ? image.convertToFormat(QImage::Format_RGB32)
               : image;
}

} // namespace

// XOR, clear, XOR: the first step leaves D^B. Where the mask is 1 the second step clears that to 0
// and the last gives B; where it is 0 the value stays D^B and the last gives D back.
void KfxDrawMaskedBitmapCut(fw::DC& dc, const QImage& bitmap, const QImage& mask, int x, int y, int cx, int cy, int sourceX)
{
    const fw::COLORREF bk = dc.SetBkColor(0xFFFFFF);
    const fw::COLORREF text = dc.SetTextColor(0x000000);
    const QImage b = AsSource(bitmap), m = AsSource(mask);
    dc.BitBlt(x, y, cx, cy, b, sourceX, 0, fw::SRCINVERT);
    dc.BitBlt(x, y, cx, cy, m, sourceX, 0, kDstAndNotSrc);
    dc.BitBlt(x, y, cx, cy, b, sourceX, 0, fw::SRCINVERT);
    dc.SetBkColor(bk);
    dc.SetTextColor(text);
}

void KfxDrawMaskedBitmap(fw::DC& dc, const QImage& bitmap, const QImage& mask, int x, int y, int cx, int cy)
{
    KfxDrawMaskedBitmapCut(dc, bitmap, mask, x, y, cx, cy, 0);
}

void KfxInitMaskFromBitmap(const QImage& bitmap, QImage& mask)
{
    // A null bitmap has no top-left pixel to take the key colour from, so the mask becomes null
    // too.
    if (bitmap.isNull()) {
        mask = QImage();
        return;
    }
    // Colour to monochrome against the background colour (its top-left pixel): that colour
    // becomes 1, then the copy inverts it to 0.
    const QRgb key = bitmap.pixel(0, 0);
    QImage mono(bitmap.size(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            mono.setPixel(x, y, (bitmap.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF) ? 0xFFFFFFFF : 0xFF000000);
    fw::ImageDC target(bitmap.width(), bitmap.height(), 0x000000);
    target.BitBlt(0, 0, bitmap.width(), bitmap.height(), mono, 0, 0, fw::NOTSRCCOPY);
    mask = target.image().convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
}

std::unique_ptr<KfxKey> KfxCardOpenRegForRead(const QString& subkey)
{
    if (!fw::ProfileKeyExists(fw::ProfileRoot::Machine, subkey))
        return nullptr;
    return std::make_unique<KfxKey>(KfxKey{subkey});
}

void KfxRegRead(const KfxKey* key, const QString& name, QString& text, const QString& fallback)
{
    // The fallback goes in first, so each way out below leaves text set.
    text = fallback;
    if (!key)
        return;
    const fw::ProfileValue v = fw::ProfileRead(fw::ProfileRoot::Machine, key->path, name);
    if (v.IsString() && v.text.size() <= 31)
        text = v.text;
}

QString KfxSetZipFolder(const QString& folder) { return std::exchange(g_zipFolder, folder); }

void* KfxLoadZipDLL(SearchPostCodeFn& entry)
{
    entry = nullptr;
    const QString folder = g_zipFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_zipFolder;
    const QString path = QFileInfo(folder + QLatin1Char('/') + QLatin1String(kZipModuleFile)).absoluteFilePath();
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        entry = reinterpret_cast<SearchPostCodeFn>(dlsym(handle, "SearchPostCodeU"));
        if (entry)
            return handle;
        // A library without the entry point is unloaded and ends in the same message as a missing
        // one.
        dlclose(handle);
    }
    fw::Prompt(profilebook::SatString(1001), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return nullptr;
}
