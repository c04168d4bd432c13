// Picture effects on a working copy (colour mode, promotion, turn, soft edges, inversion, tone,
// sharpness, wash-out) and the one-bit masks of outline, screen and transparent colour.
#include <cstring>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "imgfx.h"
#include "kernels.h"
#include "outlinerec.h"
#include "vectorholder.h"

namespace {

bool AnyColourEffect(const tagIMGEFFECT& e)
{
    return e.nBright || e.nContrast || e.nSharp || e.nSoftEdge || e.bInvert || e.bTransform || e.bWashOut;
}

HGLOBALMEM Reduce(HGLOBALMEM image, int mode)
{
    switch (mode) {
    case kColorModeBayerMono: return CImgFX::BayerMono(image);
    case kColorModeDiffusionMono: return CImgFX::DiffusionMono(image);
    case kColorModeHalfToneMono: return CImgFX::HalfToneMono(image);
    case kColorModeBayerColor: return CImgFX::BayerColor(image);
    case kColorModeDiffusionColor: return CImgFX::DiffusionColor(image);
    case kColorModeGray: return CImgFX::ColorToGray(image);
    case kColorModePopularity: return CImgFX::PopularityColor(image);
    case kColorModeMedianCut: return CImgFX::MedianCutColor(image);
    default: return nullptr;
    }
}

// Inverts a picture in place: colour tables of 4- and 8-bit DIBs, every pixel byte of the other
// depths, the colours of a vector holder's metafile.
int ImageInvert(HGLOBALMEM image)
{
    if (!image)
        return 0;
    if (pic::IsDibBlock(image)) {
        pic::Locked lock(image);
        const auto ref = pic::DibRef::Of(lock.span());
        if (!ref)
            return 1;
        const fw::DibLayout& lay = ref->Layout();
        if (ref->Bits() == 4 || ref->Bits() == 8) {
            for (size_t i = 0; i < lay.paletteCount; ++i)
                for (int c = 0; c < 3; ++c)
                    lock.data()[lay.paletteOffset + 4 * i + size_t(c)] ^= 0xFF;
        } else {
            uint8_t* p = lock.data() + lay.bitsOffset;
            for (size_t i = 0; i < lay.stride * size_t(ref->Height()); ++i)
                p[i] = uint8_t(~p[i]);
        }
        return 1;
    }
    auto holder = pic::HolderOf(image);
    if (!holder || !holder->block)
        return 1;
    const std::vector<uint8_t> inverted = InvertMetafile(holder->bytes);
    HGLOBALMEM block = inverted.empty() ? nullptr : pic::HandleOf(inverted);
    if (!block)
        return 1;
    GlobalMemFree(holder->block);
    holder->v.metafile = block;
    std::memcpy(image->data, &holder->v, sizeof holder->v);
    return 1;
}

} // namespace

namespace pic {

// A new holder with a copy of the vector image's metafile, changed by the effects that apply to
// vector pictures (turn and shear, invert, tone, wash-out); null when none of them is asked for.
HGLOBALMEM GetEffectMeta(CImgFX& fx, HGLOBALMEM image, const tagIMGEFFECT& e)
{
    if (!e.bTransform && !e.bInvert && !e.nBright && !e.nContrast && !e.bWashOut)
        return nullptr;
    auto holder = HolderOf(image);
    if (!holder)
        return nullptr;
    HGLOBALMEM copy = GlobalMemAlloc(kGmemZeroInit, sizeof(tagVECTORIMAGE));
    if (!copy)
        return nullptr;
    tagVECTORIMAGE v = holder->v;
    v.metafile = holder->bytes.empty() ? nullptr : HandleOf(holder->bytes);
    std::memcpy(copy->data, &v, sizeof v);
    if (e.bTransform)
        fx.ShearImage(copy, e.ptCorners, 0xFFFFFF, e.dShear, e.dRotate);
    if (e.bInvert)
        ImageInvert(copy);
    if (e.nBright || e.nContrast)
        ToneImage(copy, e.nBright, e.nContrast);
    if (e.bWashOut)
        WashOutImage(copy);
    return copy;
}

} // namespace pic

namespace {

HGLOBALMEM EffectDIB(CImgFX& fx, HGLOBALMEM image, const tagIMGEFFECT* effect, bool extended)
{
    if (!image || !effect)
        return nullptr;
    const tagIMGEFFECT& e = *effect;
    const bool transparent = extended && e.crTransparent != -1;
    if (!AnyColourEffect(e) && !e.nColorMode && !e.bSemiTransparent && !transparent)
        return nullptr;
    if (!pic::IsDibBlock(image))
        return pic::GetEffectMeta(fx, image, e);
    if (!pic::DibRef::Of(image))
        return nullptr;
    HGLOBALMEM work = nullptr;
    if (e.nColorMode >= kColorModeBayerMono && e.nColorMode <= kColorModeMedianCut)
        work = Reduce(image, e.nColorMode);
    const auto depth = [&] { return pic::DibRef::Of(work ? work : image)->Bits(); };
    // The tone routine reads three bytes per pixel past eight bits: a 16- or 32-bit picture with
    // brightness alone is widened first too.
    const bool promote = extended || e.nContrast || e.nSharp || e.nSoftEdge || e.bSemiTransparent || e.bWashOut ||
                         (e.nBright && (depth() == 16 || depth() == 32));
    if (promote) {
        if (HGLOBALMEM wide = ConvertTo24BitDIB(work ? work : image)) {
            GlobalMemFree(work);
            work = wide;
        }
    }
    if (!work) {
        pic::Locked lock(image);
        work = pic::HandleOf(lock.span());
        if (!work)
            return nullptr;
    }
    if (!AnyColourEffect(e))
        return work;
    if (e.bTransform) {
        if (HGLOBALMEM turned = fx.ShearImage(work, e.ptCorners, 0xFFFFFF, e.dShear, e.dRotate)) {
            GlobalMemFree(work);
            work = turned;
        }
    }
    if (e.nSoftEdge)
        SoftenImageEdges(work, &e, extended ? int(e.dwFlags & kEffectBezier) : 0);
    if (e.bInvert)
        ImageInvert(work);
    if (e.nBright || e.nContrast)
        ToneImage(work, e.nBright, e.nContrast);
    if (e.nSharp)
        SharpenSoftenDIB(work, e.nSharp);
    if (e.bWashOut)
        WashOutImage(work);
    return work;
}

HGLOBALMEM MaskOf(HGLOBALMEM image, HGLOBALMEM reference, const tagIMGEFFECT* effect, bool bezier)
{
    if (!image || !effect)
        return nullptr;
    const auto ref = pic::DibRef::Of(image);
    if (!ref)
        return nullptr;
    const auto figures = pic::PixelFiguresOf(effect, ref->Width(), ref->Height());
    const MaskOutline outline = figures ? figures->View() : MaskOutline{};
    const uint8_t match = uint8_t(effect->nMatchMask & 0xFF) ? uint8_t(effect->nMatchMask & 0xFF) : uint8_t(0xE0);
    return MakeMaskDIB(image, reference, effect->crTransparent, effect->bSemiTransparent != 0, figures ? &outline : nullptr,
                       match, bezier);
}

} // namespace

HGLOBALMEM CImgFX::GetEffectDIB(HGLOBALMEM image, const tagIMGEFFECT* effect)
{
    return EffectDIB(*this, image, effect, false);
}

HGLOBALMEM CImgFX::GetEffectDIBEx(HGLOBALMEM image, const tagIMGEFFECTEX* effect)
{
    return EffectDIB(*this, image, effect, true);
}

HGLOBALMEM CImgFX::GetMaskDIB(HGLOBALMEM image, const tagIMGEFFECT* effect)
{
    return MaskOf(image, nullptr, effect, false);
}

HGLOBALMEM CImgFX::GetMaskDIBEx(HGLOBALMEM image, HGLOBALMEM reference, const tagIMGEFFECTEX* effect)
{
    return MaskOf(image, reference, effect, effect && (effect->dwFlags & kEffectBezier));
}

QImage CImgFX::GetMaskDDB(const QImage& bitmap, const tagIMGEFFECT* effect)
{
    if (bitmap.isNull() || !effect)
        return QImage();
    // The mask builder works on three bytes per pixel; the bitmap's own depth adds nothing to a
    // mask without a reference picture.
    HGLOBALMEM dib = DIBFromDDB(bitmap, fw::kBiRgb, 24);
    if (!dib)
        return QImage();
    tagIMGEFFECT e = *effect;
    e.nMatchMask = 0xE0;
    HGLOBALMEM mask = MaskOf(dib, nullptr, &e, false);
    QImage out = mask ? DDBFromDIB(pic::BytesOf(mask)) : QImage();
    GlobalMemFree(mask);
    GlobalMemFree(dib);
    return out;
}
