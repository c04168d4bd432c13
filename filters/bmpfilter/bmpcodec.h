// The readers and writers behind bmpfilter's slots: Windows bitmaps, clipboard files, icons,
// cut files and Paint files share the device-independent bitmap layout or come close to it.
#pragma once

#include "filterkit.h"

HGLOBALMEM ReadBitmap(int fd, int64_t offset);
HGLOBALMEM ReadClipboard(int fd, int64_t offset);
HGLOBALMEM ReadIcon(int fd, int64_t offset);
HGLOBALMEM ReadCut(int fd, int64_t offset);
HGLOBALMEM ReadPaint(int fd, int64_t offset);

int WriteBitmap(int fd, const filterkit::DibView& dib);
int WriteClipboard(int fd, const filterkit::DibView& dib);
int WriteIcon(int fd, const filterkit::DibView& dib);

constexpr uint16_t kClipboardFileId = 0xC350;
constexpr uint16_t kClipboardDib = 8;
