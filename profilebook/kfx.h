// profilebook's Kfx helpers: masked bitmap drawing for owner-drawn buttons (through the device
// context's raster operations), the mask of a bitmap, two machine-profile readers, and the loader
// of the optional postal-code search module. User-interface thread.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace fw {
class DC;
}

// Draws bitmap at (x, y), cx × cy, letting the destination show where the mask is 0.
void KfxDrawMaskedBitmap(fw::DC& dc, const QImage& bitmap, const QImage& mask, int x, int y, int cx, int cy);
// The same from column sourceX of the bitmap and the mask (one cell of a strip).
void KfxDrawMaskedBitmapCut(fw::DC& dc, const QImage& bitmap, const QImage& mask, int x, int y, int cx, int cy, int sourceX);
// A monochrome mask of the bitmap's size: 0 where the bitmap has its top-left pixel's colour.
void KfxInitMaskFromBitmap(const QImage& bitmap, QImage& mask);

// A key of the machine profile opened for reading; null when it does not exist.
struct KfxKey {
    QString path;
};
std::unique_ptr<KfxKey> KfxCardOpenRegForRead(const QString& subkey);
// A text value of at most 31 characters; the fallback for a null key, a missing value or a longer one.
void KfxRegRead(const KfxKey* key, const QString& name, QString& text, const QString& fallback);

// The block the postal-code search fills (1572 bytes, UTF-16 texts with their nulls).
struct tagZIPSEARCH {
    char16_t address1[256];
    char16_t address2[512];
    char16_t postCode[16];
    int32_t direction;  // 0: from the first address line, 1: from the postal code
};
static_assert(sizeof(tagZIPSEARCH) == 1572);
// The C contract: a pointer to the block.
using SearchPostCodeFn = int (*)(void* block);

inline constexpr char kZipModuleFile[] = "libzipsearch.so";
// Loads the search module from the program folder by absolute path (no change of directory) and
// finds "SearchPostCodeU"; without either, message 1001 and null. The handle is freed with dlclose.
void* KfxLoadZipDLL(SearchPostCodeFn& entry);
// Test support: the folder KfxLoadZipDLL looks in (empty: the program's folder); the old one.
QString KfxSetZipFolder(const QString& folder);
