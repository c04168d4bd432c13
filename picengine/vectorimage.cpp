// Vector images: drawing a holder's metafile into a rectangle of any context (cropped where the
// effect asks), reading its bounds, and the tests for text and raster records.
#include <cstring>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"
#include "kernels.h"
#include "vectorholder.h"

namespace {

// An empty span stands for a missing image as well as a missing metafile, so callers need only one
// test.
std::span<const uint8_t> BytesOf(const tagVECTORIMAGE* image)
{
    if (!image || !image->metafile)
        return {};
    return std::span<const uint8_t>(image->metafile->data, image->metafile->size);
}

// Null means that the whole picture is drawn. A crop that is returned is not empty, which
// CropMapping relies on when it divides by its width and height.
const tagRECT32* CropOf(const tagDRAWIMAGE* options)
{
    if (!options || !options->pEffect || options->pEffect->rcCrop.IsEmpty())
        return nullptr;
    return &options->pEffect->rcCrop;
}

// Lays the whole picture out so that its cropped part falls on the destination, under a clip
// to the destination.
void CropMapping(fw::DC* dc, const tagRECT32& dest, const tagRECT32* crop, tagRECT32& r)
{
    r = dest;
    if (!crop)
        return;
    // Destination edges may come in either order for mirrored drawing, so they are sorted for the
    // clip, while r keeps their direction.
    dc->IntersectClipRect(std::min(dest.left, dest.right), std::min(dest.top, dest.bottom), std::max(dest.left, dest.right),
                          std::max(dest.top, dest.bottom));
    // The crop is in units of 1/100000 of the picture. For a destination 100 wide and a crop from
    // 25000 to 75000, the whole picture is laid out 200 wide and moved left by 50, so its middle
    // half falls on the 100.
    const int w = fw::MulDiv(r.Width(), 100000, crop->Width()), h = fw::MulDiv(r.Height(), 100000, crop->Height());
    r.right = r.left + w;
    r.bottom = r.top + h;
    const int dx = fw::MulDiv(w, crop->left, 100000), dy = fw::MulDiv(h, crop->top, 100000);
    r.left -= dx, r.right -= dx, r.top -= dy, r.bottom -= dy;
}

QRect ToQRect(const tagRECT32& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Plays a classic metafile's records under the context's own mapping, the records' mapping calls
// included; a damaged record ends the playing.
void PlayRecordsRaw(fw::DC& dc, std::span<const uint8_t> wmf)
{
    // A placeable header may precede the 18-byte standard header. The word at offset 10 of the
    // latter is the number of object slots, which the player needs before the first record.
    const size_t head = fw::PlaceableHeader::Read(wmf) ? fw::PlaceableHeader::kSize : 0;
    if (wmf.size() < head + 18)
        return;
    fw::WmfRecordPlayer player(dc, fw::GetU16(wmf.data() + head + 10));
    fw::WalkWmfRecords(wmf, [&](uint16_t, fw::RecordView r) { return player.Play(r); });
}

bool IsWmfRecorder(fw::DC* dc)
{
    return dynamic_cast<fw::WmfRecorder*>(dc) != nullptr;
}

// Picks the way to play from the kind of metafile and the kind of context. Enhanced metafiles are
// played into the laid-out rectangle, converted first for a WMF recorder; classic ones are handed
// to PlayMetaFileOwner when recording, and are otherwise played under a mapping set up here. A
// missing context, destination or metafile draws nothing.
void DrawVector(CImgFX& fx, fw::DC* dc, const tagVECTORIMAGE* image, const tagRECT32* dest, const tagDRAWIMAGE* options,
                bool gdiplus)
{
    const std::span<const uint8_t> bytes = BytesOf(image);
    if (!dc || !dest || bytes.empty())
        return;
    const bool recording = dc->IsMetafile();
    const bool printing = dc->IsPrinting();
    const tagRECT32* crop = CropOf(options);
    tagRECT32 r;
    if (pic::IsEnhancedMetafile(bytes)) {
        if (IsWmfRecorder(dc)) {
            // A WMF recorder takes classic records, so the enhanced ones are converted. When that
            // yields nothing, the return comes before CropMapping has clipped the context.
            const std::vector<uint8_t> wmf = fw::EmfToWmf(bytes);
            if (wmf.empty())
                return;
            CropMapping(dc, *dest, crop, r);
            CImgFX::PlayMetaFileOwner(dc, wmf, &r);
            return;
        }
        CropMapping(dc, *dest, crop, r);
        if (printing)
            fw::PlayEmf(*dc, bytes, ToQRect(r));
        else
            fw::PlayMetafile(*dc, bytes, ToQRect(r));
        return;
    }
    CropMapping(dc, *dest, crop, r);
    if (recording && !printing) {
        CImgFX::PlayMetaFileOwner(dc, bytes, &r);
        return;
    }
    // Without a crop the flag changes nothing, and the picture goes through the same mapping as in
    // plain drawing.
    if (gdiplus && crop) {
        // The anti-aliased path draws the whole picture fitted to the laid-out rectangle.
        fw::PlayMetafile(*dc, bytes, ToQRect(r));
        return;
    }
    // The metafile's records may change the mapping and other state too; restoring to this level
    // undoes their changes along with those made below.
    const int level = dc->SaveDC();
    const QPoint o = dc->GetViewportOrg();
    dc->SetMapMode(fw::MM_ANISOTROPIC);
    // Added to the origin already in force, so the destination stays relative to it: an origin of
    // 10 and a left edge of 5 give 15.
    dc->SetViewportOrg(o.x() + r.left, o.y() + r.top);
    // One less than the size, so that the far edge of the window lands on the last pixel: with a
    // width of 100 the end of the window maps to 99.
    dc->SetViewportExt(r.Width() - 1, r.Height() - 1);
    // A box without width or height cannot serve as a window extent; the window is then left to
    // the metafile's own records.
    if (image->right != image->left && image->bottom != image->top) {
        dc->SetWindowOrg(image->left, image->top);
        dc->SetWindowExt(image->right - image->left, image->bottom - image->top);
    }
    dc->SetStretchBltMode(fw::HALFTONE);
    PlayRecordsRaw(*dc, bytes);
    dc->RestoreDC(level);
}

enum : uint16_t { kMetaTextOut = 0x0521, kMetaExtTextOut = 0x0A32, kMetaSetWindowOrg = 0x020B, kMetaSetWindowExt = 0x020C };

bool HasWmfRecord(std::span<const uint8_t> wmf, std::initializer_list<uint16_t> functions)
{
    bool hit = false;
    fw::WalkWmfRecords(wmf, [&](uint16_t fn, fw::RecordView) {
        // Each record overwrites hit, which works only because the walk stops at the first match.
        hit = std::find(functions.begin(), functions.end(), fn) != functions.end();
        return !hit;
    });
    return hit;
}

bool HasEmfRecord(std::span<const uint8_t> emf, std::initializer_list<uint32_t> types)
{
    bool hit = false;
    fw::WalkEmfRecords(emf, [&](uint32_t type, fw::RecordView) {
        hit = std::find(types.begin(), types.end(), type) != types.end();
        return !hit;
    });
    return hit;
}

tagRECT32 Normalised(int ox, int oy, int ex, int ey)
{
    // Negative extents are turned round: an origin of 100 with an extent of -40 gives 60 to 100.
    // The sums are made in 64 bits, since both numbers come from the file.
    const int64_t x1 = ox, y1 = oy, x2 = int64_t(ox) + ex, y2 = int64_t(oy) + ey;
    auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return tagRECT32{c(std::min(x1, x2)), c(std::min(y1, y2)), c(std::max(x1, x2)), c(std::max(y1, y2))};
}

} // namespace

void CImgFX::DrawVectorImage(fw::DC* dc, const tagVECTORIMAGE* image, const tagRECT32* dest, const tagRECT32*,
                             const tagDRAWIMAGE* options)
{
    DrawVector(*this, dc, image, dest, options, false);
}

void CImgFX::DrawVectorImage_GDIPLUS(fw::DC* dc, const tagVECTORIMAGE* image, const tagRECT32* dest, const tagRECT32*,
                                     const tagDRAWIMAGE* options)
{
    DrawVector(*this, dc, image, dest, options, true);
}

// Without scan it returns the stored box or frame and true. With scan it builds the bounds from
// the window origin and extent records, and the result tells whether the vertical extent is not
// positive, which also holds when no such record is found.
bool CImgFX::GetVectorImageInfo(const tagVECTORIMAGE* image, tagRECT32* bounds, bool scan)
{
    if (!image || !bounds)
        return false;
    const std::span<const uint8_t> bytes = BytesOf(image);
    const bool enhanced = pic::IsEnhancedMetafile(bytes);
    if (!scan) {
        if (enhanced) {
            fw::RecordView v(bytes);
            *bounds = tagRECT32{v.I32(24), v.I32(28), v.I32(32), v.I32(36)};
        } else {
            *bounds = tagRECT32{image->left, image->top, image->right, image->bottom};
        }
        return true;
    }
    int ox = 0, oy = 0, ex = 0, ey = 0;
    bool result = true;
    if (enhanced) {
        int seen = 0;
        fw::WalkEmfRecords(bytes, [&](uint32_t type, fw::RecordView r) {
            if (type == fw::EMR_SETWINDOWEXTEX && r.Has(8, 8)) {
                ex = r.I32(8), ey = r.I32(12);
                // The last extent seen decides here, whereas in a classic metafile a single
                // positive height is enough for false.
                result = ey <= 0;
            } else if (type == fw::EMR_SETWINDOWORGEX && r.Has(8, 8)) {
                ox = r.I32(8), oy = r.I32(12);
            }
            // The walk ends with the 20th record, so a window set later has no effect.
            return ++seen < 20;
        });
    } else {
        bool upward = true;
        fw::WalkWmfRecords(bytes, [&](uint16_t fn, fw::RecordView r) {
            if (fn == kMetaSetWindowOrg && r.Has(6, 4)) {
                // Classic records store their parameters in reverse, so y comes before x after the
                // 6-byte record head.
                oy = r.I16(6), ox = r.I16(8);
            } else if (fn == kMetaSetWindowExt && r.Has(6, 4)) {
                ey = r.I16(6), ex = r.I16(8);
                if (ey > 0)
                    upward = false;
            }
            // All records are walked, so the bounds come from the last origin and the last extent.
            return true;
        });
        result = upward;
    }
    *bounds = Normalised(ox, oy, ex, ey);
    return result;
}

// Looks for a text record in the holder's metafile. Null handles, DIBs and blocks that are not
// holders answer false.
bool CImgFX::IsIncludeText(HGLOBALMEM image)
{
    if (!image || pic::IsDibBlock(image))
        return false;
    const auto holder = pic::HolderOf(image);
    if (!holder)
        return false;
    if (holder->enhanced)
        return HasEmfRecord(holder->bytes, {fw::EMR_EXTTEXTOUTA, fw::EMR_EXTTEXTOUTW, 96, 97});
    return HasWmfRecord(holder->bytes, {kMetaTextOut, kMetaExtTextOut});
}

bool MetaFileHasRasterRecords(std::span<const uint8_t> wmf)
{
    return HasWmfRecord(wmf, {0x0922, 0x0940, 0x0B23, 0x0B41, 0x0D33, 0x0F43, 0x0142, 0x061D});
}

bool EnhMetaFileHasRasterRecords(std::span<const uint8_t> emf)
{
    return HasEmfRecord(emf, {76, 77, 78, 79, 80, 81, 94});
}

// True when the holder's metafile contains at least one of the listed raster records; DIBs and
// blocks that are not holders give false. The bytes decide which of the two record lists applies.
bool CImgFX::IsAvailRotate(HGLOBALMEM image)
{
    if (!image || pic::IsDibBlock(image))
        return false;
    const auto holder = pic::HolderOf(image);
    if (!holder)
        return false;
    return holder->enhanced ? EnhMetaFileHasRasterRecords(holder->bytes) : MetaFileHasRasterRecords(holder->bytes);
}

std::vector<uint8_t> CImgFX::ShearVectorImageInfo(std::span<const uint8_t> metafile, const tagRECT32& bounds, double shear,
                                                  double angle, bool yUp)
{
    return ShearMetaFile(metafile, bounds, shear, angle, yUp);
}
