// The image store's side of picture drawing: effect images, masks and the drawing call through
// the program's image engine.
#include "pictures/imgstack.h"

#include <cstring>
#include <optional>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/metatagdc.h"
#include "framework/archive.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "pictures/archivewrite.h"

namespace {

// Pictures filling these auto-shapes are drawn this much higher and lower than their frame.
constexpr int32_t kShapeFillOverhang = 100;

// Effect images and masks are items of their own, never shared with an identical picture: only
// the picture that caches them holds them.
int32_t AddUnnamed(TCImgStack& store, HGLOBALMEM image)
{
    if (!image)
        return 0;
    auto item = std::make_unique<TCImgItem>(false);
    item->SetImage(QString(), image, -1);
    return store.AddItemNewKey(std::move(item));
}

} // namespace

void WriteFrameworkString(fw::Archive& ar, const QString& text)
{
    ar << uint8_t(0xFF) << uint16_t(0xFFFE);
    const uint32_t n = uint32_t(text.size());
    if (n < 0xFF) {
        ar << uint8_t(n);
    } else if (n < 0xFFFE) {
        ar << uint8_t(0xFF) << uint16_t(n);
    } else {
        ar << uint8_t(0xFF) << uint16_t(0xFFFF) << n;
    }
    for (QChar c : text)
        ar << uint16_t(c.unicode());
}

void WriteCountedBytes(fw::Archive& ar, const std::vector<uint8_t>& bytes)
{
    ar << uint32_t(bytes.size());
    if (!bytes.empty())
        ar.Write(bytes.data(), bytes.size());
}

std::vector<uint8_t> PackedOrPlain(std::vector<uint8_t> bytes)
{
    std::vector<uint8_t> packed;
    if (ImgEngineHooks().pack && ImgEngineHooks().pack(bytes, packed))
        return packed;
    return bytes;
}

void TCImgItem::WriteToArchive(fw::Archive& ar)
{
    ar << uint32_t(m_key) << uint32_t(m_fileBytes.empty() ? 0x3u : 0x1u);
    WriteFrameworkString(ar, m_name);
    if (!m_fileBytes.empty()) {
        WriteCountedBytes(ar, m_fileBytes);
        return;
    }
    HGLOBALMEM image = GetImage();
    if (!image && (m_stored.kind == kKindDib || m_stored.kind == kKindVector) && !m_stored.bits.empty()) {
        // Bytes this program cannot make an image of are passed on as the document holds them.
        ar << m_stored.kind;
        if (m_stored.kind == kKindVector) {
            ar.Write(m_stored.holder.data(), m_stored.holder.size());
            ar << m_stored.objectType;
        }
        WriteCountedBytes(ar, m_stored.bits);
        return;
    }
    if (IsDibHandle(image)) {
        ar << uint32_t(kKindDib);
        WriteCountedBytes(ar, PackedOrPlain(std::vector<uint8_t>(image->data, image->data + GlobalMemSize(image))));
        return;
    }
    tagVECTORIMAGE v;
    if (image && GlobalMemSize(image) >= sizeof v) {
        std::memcpy(&v, image->data, sizeof v);
        const bool emf = v.metafile && IsEnhancedMetafileBytes(v.metafile->data, GlobalMemSize(v.metafile));
        // The stored 32-byte holder: the placeable fields as the holder has them, the size at 28.
        uint8_t holder[32] = {};
        std::memcpy(holder, &v, 22);
        fw::PutU32(holder + 28, 32);
        ar << uint32_t(kKindVector);
        ar.Write(holder, sizeof holder);
        ar << uint32_t(emf ? kObjEnhMetafile : kObjMetafile);
        std::vector<uint8_t> bits;
        if (v.metafile)
            bits.assign(v.metafile->data, v.metafile->data + GlobalMemSize(v.metafile));
        WriteCountedBytes(ar, PackedOrPlain(std::move(bits)));
        return;
    }
    // Nothing to show: an empty DIB entry keeps the stream readable.
    ar << uint32_t(kKindDib) << uint32_t(0);
}

// The image engine reads the file; an item of the same file (name, size and times) is shared.
int32_t TCImgStack::LoadImage(const QString& path, bool embedded, tagIMAGECALLBACK* callback)
{
    if (path.isEmpty())
        return 0;
    if (const int32_t key = FindByFile(path)) {
        // Decoded once more only so that the caller's record is filled.
        if (callback)
            FreeImageHandle(ProgramImgFX().GetImage(path, QString(), callback));
        return AddRef(key, embedded);
    }
    if (callback)
        return AddImageData(path, ProgramImgFX().GetImage(path, QString(), callback), embedded);
    HGLOBALMEM (*decode)(const QString&) = ImgEngineHooks().decodeFile;
    if (!decode)
        return 0;
    return AddImageData(path, decode(path), embedded);
}

int32_t TCImgStack::LoadImage(uint16_t resourceId, bool embedded, tagIMAGECALLBACK*)
{
    // Every picture from the program's resources stands for one that could not be shown: they
    // share one item under that name, which needs no file to match.
    if (const int32_t key = FindByFile(kBrokenImageName))
        return AddRef(key, embedded);
    const QImage bitmap = LoadResourceBitmap(resourceId);
    if (bitmap.isNull())
        return 0;
    return AddImageData(kBrokenImageName, CImgFX::DIBFromBitmap(bitmap), embedded);
}

int32_t TCImgStack::GetEffectImage(int32_t key, tagIMGEFFECT& effect, int32_t* maskKey)
{
    if (maskKey)
        *maskKey = 0;
    HGLOBALMEM image = GetImage(key);
    if (!image)
        return 0;
    CImgFX& fx = ProgramImgFX();
    HGLOBALMEM result = fx.GetEffectDIB(image, &effect);
    if (effect.bSemiTransparent || effect.crTransparent != -1) {
        const bool usable = result && (!IsDibHandle(result) || fw::GetU16(result->data + 14) == 24);
        if (!usable) {
            FreeImageHandle(result);
            result = IsDibHandle(image) ? fx.Promote24(image) : nullptr;
            if (!result)
                result = DuplicateImageHandle(image);
        }
        if (maskKey && result)
            *maskKey = MakeMask(result, image, effect);
    }
    if (effect.nCallerData) // printing: the effect image as it is, for this output
        return AddUnnamed(*this, result);
    HGLOBALMEM shown = result ? result : image;
    if (HGLOBALMEM reduced = IsDibHandle(shown) ? fx.MakeDisplayableDIB(shown) : nullptr) {
        FreeImageHandle(result);
        result = reduced;
    }
    // Without an effect, on a display that shows the image as it is, the image itself is drawn.
    return AddUnnamed(*this, result);
}

int32_t TCImgStack::MakeMask(HGLOBALMEM dib, HGLOBALMEM unprocessed, tagIMGEFFECT& effect)
{
    if (!IsDibHandle(dib) || GlobalMemSize(dib) < 40)
        return 0;
    if (effect.pOutline && !effect.bOutlineInPixels && !effect.rcFrame.IsEmpty()) {
        // The outline goes from the destination to image pixels.
        const int32_t width = int32_t(fw::GetU32(dib->data + 4));
        const int32_t height = std::abs(int32_t(fw::GetU32(dib->data + 8)));
        const tagRECT32& f = effect.rcFrame;
        m_outlinePixels.clear();
        for (const QPoint& p : effect.pOutline->ptPoints)
            m_outlinePixels.emplace_back(fw::MulDiv(p.x() - f.left, width, f.right - f.left),
                                         fw::MulDiv(p.y() - f.top, height, f.bottom - f.top));
        m_outlineCopy = *effect.pOutline;
        m_outlineCopy.ptPoints = m_outlinePixels;
        effect.pOutline = &m_outlineCopy;
        effect.bOutlineInPixels = 1;
    }
    return AddUnnamed(*this, ProgramImgFX().GetMaskDIBEx(dib, unprocessed, &effect));
}

int TCImgStack::DrawImage(int32_t key, int32_t maskKey, fw::DC* dc, const tagRECT32& dest, tagIMGEFFECT* effect,
                          CZelDoc* doc, const tagDRAWSHAPE* fill)
{
    TCImgItem* item = FindItem(key);
    if (!item || !dc)
        return 0;
    // In a tagged metafile the picture carries its name and is bracketed as one object.
    TCMetaTagDC tag;
    tag.AttachFrom(*dc);
    tag.SetOwner(doc);
    const bool tagging = tag.GetMetafileType() != 0;
    fw::DC* target = tagging ? static_cast<fw::DC*>(&tag) : dc;
    if (tagging) {
        tag.WriteTextRecord(kMetaTagPictureName, item->m_name);
        tag.BeginObject(kMetaTagPicture);
    }
    tagRECT32 rect = dest;
    // These auto-shapes reach above and below their frame: the picture filling them does too.
    if (fill && fill->nKind == kShapeAuto && fill->pPath && fill->pPath->nMarker) {
        const int32_t code = fill->nShapeCode;
        if (code == 231 || code == 239 || code == 240 || code == 307 || code == 312) {
            int32_t& upper = rect.top <= rect.bottom ? rect.top : rect.bottom;
            int32_t& lower = rect.top <= rect.bottom ? rect.bottom : rect.top;
            upper -= kShapeFillOverhang;
            lower += kShapeFillOverhang;
        }
    }
    HGLOBALMEM image = item->GetImage();
    int result = 0;
    if (image) {
        HGLOBALMEM scaled = nullptr;
        if (doc && doc->m_embeddingSave && IsDibHandle(image) && GlobalMemSize(image) >= 40) {
            const int32_t w = std::abs(rect.Width()), h = std::abs(rect.Height());
            if (int32_t(fw::GetU32(image->data + 4)) > w && std::abs(int32_t(fw::GetU32(image->data + 8))) > h && w > 0 &&
                h > 0)
                scaled = ProgramImgFX().ScaleDIBPtr(std::span<const uint8_t>(image->data, GlobalMemSize(image)), w, h);
        }
        TCImgItem* mask = maskKey > 0 ? FindItem(maskKey) : nullptr;
        tagDRAWIMAGE draw;
        draw.pEffect = effect;
        draw.pDC = target;
        draw.nReserved = 1;
        draw.hImage = scaled ? scaled : image;
        draw.hMask = mask ? mask->GetImage() : nullptr;
        draw.prcDest = &rect;
        draw.prcClip = nullptr;
        ProgramImgFX().DrawImageEx(&draw, fill);
        FreeImageHandle(scaled);
        result = 1;
    }
    if (tagging)
        tag.EndObject(kMetaTagPicture);
    return result;
}

void TCImgItem::CompressForSave(CZelDoc* doc)
{
    if (!doc || doc->m_embeddingSave || doc->m_converted || m_embeddedRefs <= 0)
        return;
    CImgFX& fx = ProgramImgFX();
    const auto asQRect = [](const Rect& r) { return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top)); };
    const bool wantsCrop = !m_saveCrop.IsEmpty() && m_refs + m_hiddenRefs == 1;
    const bool wantsScale = m_resampleMode > 0 && !m_displaySize.IsEmpty() && !m_neverDownscale;
    if (!m_fileBytes.empty()) {
        const auto replaceBytes = [this](HGLOBALMEM changed) {
            if (!changed)
                return;
            m_fileBytes.assign(changed->data, changed->data + GlobalMemSize(changed));
            m_fileSize = uint32_t(m_fileBytes.size());
            GlobalMemFree(changed);
            // Decoded again from the new bytes when next drawn.
            FreeImageHandle(m_image);
            m_image = nullptr;
            m_decodeTried = false;
        };
        if (wantsCrop) {
            HGLOBALMEM bytes = GlobalMemAlloc(0, m_fileBytes.size());
            if (bytes) {
                std::memcpy(bytes->data, m_fileBytes.data(), m_fileBytes.size());
                replaceBytes(fx.CropRawImage(bytes, asQRect(m_saveCrop)));
                GlobalMemFree(bytes);
            }
            m_saveCrop = Rect{};
        }
        if (wantsScale) {
            HGLOBALMEM bytes = GlobalMemAlloc(0, m_fileBytes.size());
            if (bytes) {
                std::memcpy(bytes->data, m_fileBytes.data(), m_fileBytes.size());
                replaceBytes(fx.ScaleRawImage(bytes, asQRect(m_displaySize), m_resampleMode));
                GlobalMemFree(bytes);
            }
            m_displaySize = Rect{};
        }
    } else if (IsDibHandle(m_image)) {
        if (wantsCrop) {
            if (HGLOBALMEM cut = fx.CropDIBImage(m_image, asQRect(m_saveCrop))) {
                FreeImageHandle(m_image);
                m_image = cut;
                m_stored = {}; // the bytes read no longer hold this image
            }
            m_saveCrop = Rect{};
        }
        if (wantsScale && GlobalMemSize(m_image) >= 16 && fw::GetU16(m_image->data + 14) > 8) {
            if (HGLOBALMEM scaled = fx.ScaleDIBImage(m_image, asQRect(m_displaySize), m_resampleMode)) {
                FreeImageHandle(m_image);
                m_image = scaled;
                m_stored = {};
            }
            m_displaySize = Rect{};
        }
    }
    m_resampleMode = -1;
    m_neverDownscale = 0;
}
