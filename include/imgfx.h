// picengine: the image engine through which every picture of the program is read, written,
// converted and reduced. Its one exported class, CImgFX, works on image handles: a movable memory
// block holding either a packed DIB (first 32-bit word 40) or a vector holder (tagVECTORIMAGE,
// whose metafile block holds the bytes of a classic or an enhanced metafile). A handle belongs to
// whoever receives it and is freed with CImgFX::DeleteImageHandle.
//
// Platform forms: the platform's GDI+ objects are GpImage (include/gpimage.h); device-dependent
// bitmaps are QImages; device contexts are fw::DC; window objects are QObjects; packed DIBs that
// the platform hands over as a bare header pointer travel with their size (a span, or PackedDib
// for a new heap block). Every member runs on the caller's thread; process-wide state (the codec
// lists, the scanner message type) is not guarded, as on the user-interface thread only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include "imagefilter.h"
#include "imgdraw.h"

class QObject;
class QPainterPath;
class GpImage;
class CTwainScanner;
typedef struct tiff TIFF;
namespace fw {
class DC;
}

#define PICENGINE_API __attribute__((visibility("default")))

using COLORREF32 = uint32_t; // 0x00BBGGRR

// Size and depth of an image handle (24 bytes).
struct tagZELIMGINFO {
    int32_t width = 0;      // pixels for a DIB; points for a vector image
    int32_t height = 0;
    uint16_t reserved0 = 0; // never written by the engine
    uint16_t bitCount = 0;  // 0 for a vector image
    uint32_t reserved1 = 0; // written 0 by the thumbnail functions only
    uint32_t reserved2 = 0;
    int32_t imageType = 0;  // type code of the file name; written by the thumbnail functions only
};
static_assert(sizeof(tagZELIMGINFO) == 24);

// A packed DIB in a plain heap block (what the platform hands over as a bare header pointer):
// the caller owns it.
class PICENGINE_API PackedDib {
public:
    PackedDib() = default;
    explicit PackedDib(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    explicit operator bool() const { return !m_bytes.empty(); }
    const DibInfoHeader* Header() const { return m_bytes.size() >= 40 ? reinterpret_cast<const DibInfoHeader*>(m_bytes.data()) : nullptr; }
    std::span<const uint8_t> Bytes() const { return m_bytes; }
    std::span<uint8_t> Bytes() { return m_bytes; }
    std::vector<uint8_t>& Vector() { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// A logical palette (the platform's palette handle): version 0x300 and its entries as
// red | green << 8 | blue << 16, flags 0.
struct ZelPalette {
    uint16_t version = 0x300;
    std::vector<uint32_t> entries;
    bool stock = false; // the stock default palette, never deleted
};
// The stock default palette: the twenty reserved system colours.
PICENGINE_API const ZelPalette* StockPalette();
// A palette selected into a device context, as the platform's wrapper holds it; the wrapper never
// owns the palette.
struct CPalette {
    const ZelPalette* handle = nullptr;
};

// Image type codes of file extensions.
enum ImageTypeCode : int {
    kImgBmp = 0, kImgClp = 1, kImgIco = 2, kImgMsp = 4, kImgDxf = 5, kImgEps = 6, kImgGif = 7, kImgIff = 9,
    kImgJpg = 11, kImgMac = 12, kImgPcd = 13, kImgPct = 14, kImgPcx = 15, kImgDcx = 16, kImgPng = 18,
    kImgPsd = 19, kImgRas = 20, kImgTga = 21, kImgTif = 22, kImgEmf = 23, kImgWmf = 24, kImgXbm = 26,
    kImgXpm = 27, kImgXwd = 28, kImgAi = 29, kImgCgm = 31, kImgCtm = 32, kImgDsf = 34, kImgHgl = 36,
    kImgPdf = 37,
};

class PICENGINE_API CImgFX {
public:
    CImgFX();
    virtual ~CImgFX();
    CImgFX(const CImgFX&) = delete;
    CImgFX& operator=(const CImgFX&) = delete;

    // ---- Object, start-up and handle queries ----
    // Starts the codecs once per process and caches their lists; later calls do nothing.
    void InitImageLibrary();
    // Drops the codec lists; a later InitImageLibrary starts again.
    void TerminateImageLibrary();
    static bool ImageLibraryStarted();
    // MIME types of the cached encoders and decoders (empty while not started).
    static QStringList EncoderMimeTypes();
    static QStringList DecoderMimeTypes();
    // Frees a handle of either kind (the metafile block first); null does nothing.
    void DeleteImageHandle(HGLOBALMEM image);
    // Planes × bits per pixel of the screen (fw::ScreenDC(), or the depth a test set).
    static int GetDeviceColor();
    static void SetDeviceColorForTesting(int depth); // 0 restores the screen's
    // Forgets the cached display palette so the next request builds it again.
    void OnChangeSysColor();
    bool HasCachedPalette() const { return m_palette != nullptr; }
    // Error box: caption string 32, no text, error icon.
    void ShowImageErrorMessage(QObject* owner);
    // Colour of one pixel of a DIB handle (y from the top); 0xFFFFFFFF outside, for a vector
    // holder, and for 16- and 32-bit DIBs.
    COLORREF32 GetColorFromPoint(HGLOBALMEM image, QPoint point);
    static int GetImageInfo(tagZELIMGINFO* info, HGLOBALMEM image);
    // 0, or the code of the last plug-in failure (1 for a loader that failed, errno after a save).
    int GetLastPluginError() const { return m_lastPluginError; }

    // ---- Image types, the plug-in table and dialog filters ----
    static int GetImageType(const QString& nameOrExtension);
    // Plug-in module file (e.g. "libtiffilter.so") of the first group whose extension list
    // contains the text; null when none does.
    static const char* GetImageLibName(const QString& extensionText);
    static int IsDIBType(const QString& fileName);
    // The extension list of the group whose content signature the data matches; null when none.
    static const char* GetImageFileType(const QString& fileName, HGLOBALMEM memory);
    static const char* GetImageFileLibrary(const QString& fileName, HGLOBALMEM memory);
    static int GetImageTypeDescription(int typeCode, char16_t* buffer, int length);
    static QString GetAvailableImageExtention();   // at most 499 units
    static QString GetAvailableImageDescription(); // at most 1499 units
    // 0 when copied; otherwise the length needed (the buffer is left as it was).
    int GetImageFilterString(char16_t* buffer, int length);
    int GetSaveImageFilterString(char16_t* buffer, int length);
    int GetLiteImageFilterString(char16_t* buffer, int length);

    // ---- Loading and saving ----
    // From a file: through the codecs for BMP, JPEG and PNG, else the plug-in of the given
    // extension (with its dot) or, without one, of the file's content or name.
    HGLOBALMEM GetImage(const QString& path, const QString& extension = QString(), tagIMAGECALLBACK* callback = nullptr);
    // From encoded bytes in a memory block (the caller keeps it); the name only gives the extension.
    HGLOBALMEM GetImage(HGLOBALMEM memory, const QString& fileName, tagIMAGECALLBACK* callback = nullptr);
    PackedDib GetImagePtr(HGLOBALMEM memory, const QString& fileName, tagIMAGECALLBACK* callback = nullptr);
    // Through the plug-in of the path's extension; 0 on failure (a plug-in's failure with an
    // error code shows that error's text).
    int SaveImage(const QString& path, HGLOBALMEM image, tagIMAGECALLBACK* callback = nullptr);

    // ---- Multi-page TIFF ----
    // Writes one page into an open libtiff file and frees the image: 1, −1 when a row was
    // refused, 0 when the directory was.
    int SaveMultipageTiff(TIFF* tiff, HGLOBALMEM image, int pageNumber, int colorMode, float dpi);

    // ---- Scanning ----
    CTwainScanner* InitScanner(QObject* window, CTwainScanner* scanner);
    CTwainScanner* SelectScanner(QObject* window, CTwainScanner* scanner);
    int TerminateScanner(CTwainScanner* scanner);

    // ---- Thumbnails ----
    PackedDib GetThumbnailImage(HGLOBALMEM image);
    PackedDib GetThumbnailImage(const QString& path, tagZELIMGINFO* info);
    // The file's thumbnail within 80 × 80 on white; null on failure.
    QImage GetThumbnailBitmap(const QString& path);

    // ---- GDI+ bridge ----
    std::unique_ptr<GpImage> MakeImageFromDIBPtr(std::span<const uint8_t> dibOrHolder);
    std::unique_ptr<GpImage> LoadGDIImageMem(HGLOBALMEM memory);
    HGLOBALMEM LoadGDIImage(HGLOBALMEM memory);
    HGLOBALMEM LoadGDIplusImage(const QString& path);
    HGLOBALMEM LoadGDIplusImageMem(HGLOBALMEM memory, const QString& fileName);
    HGLOBALMEM SaveMemFromPtr(std::span<const uint8_t> dib, int typeCode);
    std::unique_ptr<GpImage> GetThumbnailFromImage(GpImage* image, const QString& fileName, int width, int height,
                                                   tagZELIMGINFO* info);
    std::unique_ptr<GpImage> GetGDIThumbnailBitmap(const QString& path, int width, int height, tagZELIMGINFO* info);
    HGLOBALMEM ScaleRectImage(GpImage* image, const QRect& scale, int dpi);
    HGLOBALMEM ScaleRectDIBImage(GpImage* image, const QRect& scale, int dpi);
    HGLOBALMEM ScaleDIBImage(HGLOBALMEM image, const QRect& scale, int dpi);
    HGLOBALMEM ScaleRawImage(HGLOBALMEM memory, const QRect& scale, int dpi);
    HGLOBALMEM CropRectImage(GpImage* image, const QRect& crop);
    HGLOBALMEM CropDIBImage(HGLOBALMEM image, const QRect& crop);
    HGLOBALMEM CropRawImage(HGLOBALMEM memory, const QRect& crop);
    HGLOBALMEM ScaleDIBPtr(std::span<const uint8_t> dib, int width, int height);
    PackedDib GetPageThumbnail(const QImage& page, int divisor);
    void StretchImage(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                      std::span<const uint8_t> dib, uint32_t rop, int unused = 0);
    void StretchImageUseGDI(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                            std::span<const uint8_t> dib, uint32_t rop, int unused = 0);

    // ---- Depth conversion and colour reduction (new images; the source is unchanged) ----
    static HGLOBALMEM BayerMono(HGLOBALMEM image);
    static HGLOBALMEM HalfToneMono(HGLOBALMEM image);
    static HGLOBALMEM DiffusionMono(HGLOBALMEM image);
    static HGLOBALMEM BayerColor(HGLOBALMEM image);
    static HGLOBALMEM DiffusionColor(HGLOBALMEM image);
    static HGLOBALMEM ColorToGray(HGLOBALMEM image);
    static HGLOBALMEM PopularityColor(HGLOBALMEM image);
    static HGLOBALMEM MedianCutColor(HGLOBALMEM image);
    static HGLOBALMEM ChangeDIBColor(HGLOBALMEM image, int bitCount);
    HGLOBALMEM Promote24(HGLOBALMEM image);
    HGLOBALMEM Promote8(HGLOBALMEM image);

    // ---- Palettes and device bitmaps (device bitmaps are QImages) ----
    // The cached display palette; the first call builds it for the depth (0: the display's) and
    // every later call returns it whatever depth it names.
    const ZelPalette* GetGoodPalette(uint16_t depth);
    // Selects the cached palette for the context's depth and realises it; the entries mapped.
    int RealizeZelPalette(fw::DC* dc);
    // Selects the cached palette; the previously selected one is handed back to DetachPalette.
    std::unique_ptr<CPalette> AttachPalette(fw::DC* dc);
    void DetachPalette(fw::DC* dc, std::unique_ptr<CPalette> previous);
    // The palette-relative form (0x01000000 | index) of a colour on a display of 8 bits or fewer.
    COLORREF32 GetPaletteColor(COLORREF32 colour);
    // An 8 × 8 swatch of the colour for a palette display; null on other displays.
    QImage GetColorBitmap(fw::DC* dc, COLORREF32 colour);
    bool DrawColorBitmap(fw::DC* dc, const tagRECT32& rect, COLORREF32 colour);
    // The picture reduced to the display's colours; 0 when no reduction is needed.
    HGLOBALMEM MakeDisplayableDIB(HGLOBALMEM image);
    QImage BitmapFromDIB(HGLOBALMEM image, const ZelPalette* palette);
    QImage GetGoodBitmap(HGLOBALMEM image);
    QImage GetGoodBitmap(std::span<const uint8_t> dib);
    // A 24-bit DIB of the bitmap; the second form converts it to bits (grey for 8 bits when asked)
    // and sets dpi (0 leaves the resolution).
    static HGLOBALMEM DIBFromBitmap(const QImage& bitmap);
    static HGLOBALMEM DIBFromBitmap(const QImage& bitmap, uint16_t bits, bool grey, int dpi);

    // ---- Effects and masks (new handles; the caller's image is never changed) ----
    HGLOBALMEM GetEffectDIB(HGLOBALMEM image, const tagIMGEFFECT* effect);
    HGLOBALMEM GetEffectDIBEx(HGLOBALMEM image, const tagIMGEFFECTEX* effect);
    // The one-bit mask of outline, screen and (Ex, with a reference picture) transparent colour;
    // the pixels it masks turn white in image, which is the caller's effect copy.
    HGLOBALMEM GetMaskDIB(HGLOBALMEM image, const tagIMGEFFECT* effect);
    HGLOBALMEM GetMaskDIBEx(HGLOBALMEM image, HGLOBALMEM reference, const tagIMGEFFECTEX* effect);
    QImage GetMaskDDB(const QImage& bitmap, const tagIMGEFFECT* effect);

    // ---- Drawing ----
    // A null image fills the destination yellow. Each call leaves the context as it found it.
    void DrawImage(tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape = nullptr);
    void DrawImage(fw::DC* dc, HGLOBALMEM image, const tagRECT32* dest, const tagRECT32* clip, tagDRAWIMAGE* draw,
                   const tagDRAWSHAPE* shape = nullptr);
    // A locked block: a packed DIB, or a vector holder that goes to DrawVectorImage.
    void DrawImage(fw::DC* dc, std::span<const uint8_t> block, const tagRECT32* dest, const tagRECT32* clip,
                   tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape = nullptr);
    // A device bitmap; the record's mask is pMaskBitmap.
    void DrawImage(fw::DC* dc, const QImage& bitmap, const tagRECT32* dest, const tagRECT32* clip, tagDRAWIMAGE* draw);
    void DrawImageEx(tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape = nullptr);
    void DrawImageEx(fw::DC* dc, std::span<const uint8_t> block, const tagRECT32* dest, const tagRECT32* clip,
                     tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape = nullptr);
    // The whole palette picture stretched into dest with one colour-table index transparent
    // (-1: none). The caller's colour table is never written.
    void DrawTransparentImage(fw::DC* dc, const tagRECT32* dest, HGLOBALMEM image, uint32_t index);
    // Tiles of the source at scale × its pixel size over the destination; 0 (nothing drawn) when a
    // scale is 0. Source rows count from the top.
    int TileDIB(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                std::span<const uint8_t> dib, uint32_t rop, double scaleX, double scaleY);
    int TileMaskDIB(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                    std::span<const uint8_t> dib, std::span<const uint8_t> mask, double scaleX, double scaleY);
    // One figure of an auto-shape's path from index on, added to path: 0 at the end of a figure
    // (index at the next point), 1 when the points are exhausted. The surface is not drawn on.
    static int MakeOutline(fw::DC* surface, QPainterPath& path, int& index, const tagDRAWSHAPE* shape);

    // ---- Vector images ----
    void DrawVectorImage(fw::DC* dc, const tagVECTORIMAGE* image, const tagRECT32* dest, const tagRECT32* source,
                         const tagDRAWIMAGE* options);
    void DrawVectorImage_GDIPLUS(fw::DC* dc, const tagVECTORIMAGE* image, const tagRECT32* dest,
                                 const tagRECT32* source, const tagDRAWIMAGE* options);
    // The picture's bounds; with scan, the window its records set, and whether its y axis points up.
    bool GetVectorImageInfo(const tagVECTORIMAGE* image, tagRECT32* bounds, bool scan);
    static bool IsIncludeText(HGLOBALMEM image);
    // Whether a vector image's metafile holds raster records.
    bool IsAvailRotate(HGLOBALMEM image);
    // Replays a classic metafile into dest doing the window arithmetic itself (for metafile targets).
    static bool PlayMetaFileOwner(fw::DC* dc, std::span<const uint8_t> metafile, const tagRECT32* dest);
    // A turned and sheared copy of the metafile's bytes (either kind); empty on failure.
    std::vector<uint8_t> ShearVectorImageInfo(std::span<const uint8_t> metafile, const tagRECT32& bounds, double shear,
                                              double angle, bool yUp);

    // ---- Turning, shearing and joining rasters ----
    HGLOBALMEM RotateDIB(HGLOBALMEM image, int angle, COLORREF32 background);
    // A DIB drawn into the parallelogram of the corners (a new 24-bit DIB); a vector image has its
    // metafile replaced in place and gives 0.
    HGLOBALMEM ShearImage(HGLOBALMEM image, const QPoint* corners, COLORREF32 background, double shear, double angle);
    // Tiles in row-major order joined into one DIB; progress gets (position, tile count).
    static HGLOBALMEM MergeDIB(std::span<const HGLOBALMEM> tiles, int columns, int rows,
                               const std::function<void(int, int)>& progress = {});

protected:
    // Private members of the bridge and the loaders; protected so the engine's tests can reach them.
    HGLOBALMEM MakeDIBFromGDIBitmap(GpImage* image);
    PackedDib MakeDIBPtrFromGDIBitmap(GpImage* image);
    std::unique_ptr<GpImage> ResizeBitmap(GpImage* image, int width, int height);
    HGLOBALMEM LoadImageWithLIB(const QString* path, const char* library, tagIMAGECALLBACK* callback, HGLOBALMEM memory);
    int SaveImageWithLIB(const QString& path, const char* library, int typeCode, HGLOBALMEM image,
                         tagIMAGECALLBACK* callback);
    HGLOBALMEM MakeSaveableImage(HGLOBALMEM image, const DibInfoHeader* requirements);
    int GetFilterStringFromResource(char16_t* buffer, int length, unsigned firstId, unsigned lastId);
    // Decoded bytes changed by the step and encoded again as JPEG at quality 90.
    HGLOBALMEM ReencodeRaw(HGLOBALMEM memory, const std::function<HGLOBALMEM(GpImage*)>& change);

private:
    const ZelPalette* m_palette = nullptr;     // the cached display palette; null = none
    std::unique_ptr<ZelPalette> m_ownPalette;  // set when m_palette is one built here
    int m_lastPluginError = 0;
};

// Softens the edges of a 24-bit DIB in place towards white (inside the effect's outline when it
// has one); 0 when the image is not 24-bit.
PICENGINE_API int SoftenImageEdges(HGLOBALMEM image, const tagIMGEFFECT* effect, int bezier);
// Whether a metafile's records include raster ones.
PICENGINE_API bool MetaFileHasRasterRecords(std::span<const uint8_t> wmf);
PICENGINE_API bool EnhMetaFileHasRasterRecords(std::span<const uint8_t> emf);
// The metafile (either kind) turned by angle degrees and sheared, in a new metafile of its kind;
// bounds are its picture's bounds in its own units. Empty on failure.
PICENGINE_API std::vector<uint8_t> ShearMetaFile(std::span<const uint8_t> metafile, const tagRECT32& bounds, double shear,
                                                 double angle, bool yUp);

// A new 24-bit DIB of a 16- or 32-bit packed DIB (16 bits: 5-5-5, or by its bit-field masks).
PICENGINE_API HGLOBALMEM AkkConvert2TrueColor(std::span<const uint8_t> dib);
// A new DIB of the given size (0 keeps a side) made by repeating and dropping pixels.
extern "C" PICENGINE_API HGLOBALMEM ResizeImage(HGLOBALMEM image, int32_t width, int32_t height, uint32_t flags);

// ResizeImage flags.
inline constexpr uint32_t kResizeKeepDark = 0x01;
inline constexpr uint32_t kResizeKeepLight = 0x02;
inline constexpr uint32_t kResizeSmooth = 0x04;
inline constexpr uint32_t kResizeGrey16 = 0x10;
inline constexpr uint32_t kResizeGrey256 = 0x20;

// What the engine asks of the program, filled at start-up: its message boxes (an empty caption
// stands for the program's own). Unset, they go to the engine's own console prompt.
struct TCImgFXServices {
    int (*messageBox)(const QString& text, const QString& caption, unsigned type) = nullptr;
};
PICENGINE_API TCImgFXServices& ImgFXServices();

// The plug-in module file names of the engine's table, and the folder they are loaded from
// (the folder of the engine's own module, which is the program's).
PICENGINE_API QString PluginFolder();
// Loads a plug-in module by its file name from PluginFolder() only (a name holding a slash is
// refused); the dlopen handle, or null.
PICENGINE_API void* LoadImageFilterLibrary(const char* name);
