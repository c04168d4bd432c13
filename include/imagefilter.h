// The contract between the image engine and its format plug-ins: one shared module per picture
// format, loaded by file name for a single operation, exporting RegisterImageFilter (C linkage),
// which hands out a table of nine entry points. Images cross the boundary as HGLOBALMEM blocks
// holding one packed DIB (or, for vector formats, a tagVECTORIMAGE holder).
//
// Platform mapping:
//   - a plug-in named "tiffilter" is the module file "libtiffilter.so" in the program's folder;
//   - paths are NUL-terminated UTF-16 (char16_t), converted to UTF-8 for open();
//   - an open file handle is a POSIX descriptor (lseek/read); plug-ins neither close it nor
//     restore its position;
//   - "the system error code" is errno.
//
// Header-only and free of Qt and the framework libraries, so plug-ins link nothing of ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/globalmem.h"

// The 40-byte header that opens every packed DIB, little-endian like the platform it came from.
struct DibInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // always positive here: rows run bottom-up
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0; // 0 none, 3 bit fields (three masks follow the header)
    uint32_t biSizeImage = 0; // height * row stride
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(DibInfoHeader) == 40);

constexpr uint32_t kDibHeaderSize = 40;
constexpr uint32_t kDibCompressionNone = 0;
constexpr uint32_t kDibCompressionBitFields = 3;

// Bytes of one DIB row: padded to a multiple of 4.
constexpr uint64_t DibRowStride(uint64_t width, unsigned bitsPerPixel)
{
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// Number of 4-byte (blue, green, red, 0) colour-table entries after the header and masks.
constexpr uint32_t DibColorCount(const DibInfoHeader& h)
{
    if (h.biClrUsed)
        return h.biClrUsed;
    return h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
}

// Offset of the first pixel row from the start of the packed DIB.
constexpr uint64_t DibPixelOffset(const DibInfoHeader& h)
{
    return kDibHeaderSize + (h.biCompression == kDibCompressionBitFields ? 12 : 0) + 4ull * DibColorCount(h);
}

// The engine's callback record (56 bytes). No plug-in reads it; Targa and PICT hand it on
// unchanged to an outside JPEG plug-in.
struct tagIMAGECALLBACK {
    uint32_t size = 56;
    int32_t transparentColor = -1; // a load returns the picture's transparent colour, -1 none
    uint32_t option = 0; // saving
    uint16_t dpi = 0; // saving
    uint16_t reserved0 = 0;
    uint32_t reserved1[2] = {0, 0};
    uint32_t requestFrames = 0; // offset 24: 1 = deliver animation frames
    int32_t pause = 0; // 1/100 second, out
    HGLOBALMEM frames = nullptr; // frame-list block, out; freed by the caller
    uint8_t reserved2[56 - 40] = {};
};
static_assert(sizeof(tagIMAGECALLBACK) == 56);
static_assert(offsetof(tagIMAGECALLBACK, requestFrames) == 24);

// The frame list of an animated picture, handed back in tagIMAGECALLBACK::frames when frames
// are asked for: a 16-byte head (kFrameListMagic, the frame count, a reserved word, the index of
// the background colour in the first image's colour table), then one record per frame after the
// picture's first image: x, y, width, height, delay (1/100 second), transparent colour (-1 for
// none), a reserved word, and the frame's image handle (a packed DIB the receiver takes over),
// which is 8 bytes wide here, making each record 36 bytes. All values little-endian; the receiver
// frees the block and the handles it does not keep.
constexpr uint32_t kFrameListMagic = 0x19650509u;
constexpr size_t kFrameListHeadSize = 16;
constexpr size_t kFrameRecordSize = 36;
constexpr size_t kFrameHandleOffset = 28;

// The engine's vector image holder. Offsets 0..21 are a placeable-metafile header. On this
// platform the metafile handle is an HGLOBALMEM holding the metafile's bytes, so plug-ins can
// build one without the drawing layer; the holder therefore grows to 40 bytes and `size` says
// so.
//
// Two questions, answered apart. Whether the bytes are a Windows or an enhanced metafile is told
// by the bytes alone (IsEnhancedMetafileBytes), never by the key. The key says whether the
// placeable fields hold the picture's box: kVectorImageKey with a box and units per inch (every
// Windows metafile, and an enhanced one whose maker states its box, as the DXF and WPG plug-ins
// do), or 0 with no box (an enhanced metafile sized by its own frame).
struct tagVECTORIMAGE {
    uint32_t key = 0;
    uint16_t hmf = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t inch = 1440;
    uint32_t reserved = 0;
    uint16_t checksum = 0; // XOR of the ten 16-bit words at offsets 0..18
    uint16_t pad = 0;
    HGLOBALMEM metafile = nullptr;
    uint32_t size = sizeof(tagVECTORIMAGE);
    uint32_t pad2 = 0;
};
static_assert(offsetof(tagVECTORIMAGE, checksum) == 20);
static_assert(offsetof(tagVECTORIMAGE, metafile) == 24);
constexpr uint32_t kVectorImageKey = 0x9AC6CDD7u;

// Whether metafile bytes are an enhanced metafile: an EMR_HEADER record (type 1) carrying the
// signature " EMF" at offset 40. Anything else is taken for a Windows metafile.
inline bool IsEnhancedMetafileBytes(const uint8_t* bytes, size_t size)
{
    auto le32 = [bytes](size_t at) {
        return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
               (uint32_t(bytes[at + 3]) << 24);
    };
    return bytes && size >= 44 && le32(0) == 1 && le32(40) == 0x464D4520u;
}

// A new vector holder taking a copy of a metafile's bytes. With `enhanced` clear the holder gets
// the key and the box (left, top, right, bottom in metafile units) and units per inch, with the
// header's checksum; with it set, key 0 and no box (the enhanced metafile's frame sizes it). Null
// when memory is short or there are no bytes.
inline HGLOBALMEM MakeVectorHolder(const uint8_t* bytes, size_t size, bool enhanced, int16_t left = 0, int16_t top = 0,
                                   int16_t right = 0, int16_t bottom = 0, uint16_t unitsPerInch = 1440)
{
    if (!bytes || !size)
        return nullptr;
    HGLOBALMEM meta = GlobalMemAlloc(0, size);
    HGLOBALMEM holder = meta ? GlobalMemAlloc(kGmemZeroInit, sizeof(tagVECTORIMAGE)) : nullptr;
    if (!holder) {
        GlobalMemFree(meta);
        return nullptr;
    }
    std::memcpy(meta->data, bytes, size);
    tagVECTORIMAGE v;
    if (enhanced) {
        v.key = 0;
        v.inch = 0;
    } else {
        v.key = kVectorImageKey;
        v.left = left;
        v.top = top;
        v.right = right;
        v.bottom = bottom;
        v.inch = unitsPerInch;
        unsigned char head[20];
        std::memcpy(head, &v, sizeof head);
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= uint16_t(head[2 * i] | (head[2 * i + 1] << 8));
        v.checksum = sum;
    }
    v.metafile = meta;
    std::memcpy(holder->data, &v, sizeof v);
    return holder;
}

struct ImageFilterTable;

using FilterReleaseFn = int (*)(ImageFilterTable* table);
using FilterLoadFileFn = HGLOBALMEM (*)(const char16_t* path, tagIMAGECALLBACK* callback);
using FilterSaveFileFn = int (*)(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK* callback);
using FilterLoadAtOffsetFn = HGLOBALMEM (*)(int fd, int64_t offset, tagIMAGECALLBACK* callback);
using FilterOptionFn = int (*)(uint32_t, uint32_t, uint32_t, uint32_t);
using FilterTextFn = int (*)(char* buffer);
using FilterLoadMemoryFn = HGLOBALMEM (*)(HGLOBALMEM bytes, tagIMAGECALLBACK* callback);
using FilterQuerySaveFn = int (*)(HGLOBALMEM image, int imageType, DibInfoHeader* requirements);

// Allocated and zero-filled by the plug-in; a slot the plug-in lacks is null. Hand it back
// through ReleaseFilter, never free it yourself.
struct ImageFilterTable {
    FilterReleaseFn ReleaseFilter; // 0: 1 after freeing, 0 for null
    FilterLoadFileFn LoadImageFile; // 1: new image or null
    FilterSaveFileFn SaveImageFile; // 2: nonzero, or 0 with errno kept
    FilterLoadAtOffsetFn LoadImageAtOffset; // 3
    FilterOptionFn FilterOption; // 4: the plug-in's constant
    FilterTextFn GetFilterExtensions; // 5: e.g. ".tif.tiff"
    FilterTextFn GetFilterDescription; // 6: e.g. "TIFF format"
    FilterLoadMemoryFn LoadImageMemory; // 7
    FilterQuerySaveFn QuerySaveFormat; // 8: nonzero when the image must be converted first
};

// Slots 5 and 6 take no length: the caller provides this much room, enough for the longest
// extension list or description of any plug-in plus its NUL.
constexpr size_t kFilterTextBufferSize = 33;

extern "C" {
using RegisterImageFilterFn = ImageFilterTable* (*)();
// The single export of every plug-in; null when memory is short.
__attribute__((visibility("default"))) ImageFilterTable* RegisterImageFilter();
}
