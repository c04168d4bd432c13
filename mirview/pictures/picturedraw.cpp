// The drawing side of a picture frame: the frame's draw operation, the effect record handed to
// the image engine and the per-picture cache of the effect image and its mask.
#include "pictures/imgobj.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include <QRect>

#include "docfile/zeldoc.h"
#include "drawing/metatagdc.h"
#include "framework/gdi/dc.h"
#include "framework/records.h"
#include "imgdraw.h"
#include "include/imagefilter.h"
#include "layout/glyphrun.h"
#include "pictures/animate.h"
#include "pictures/imgstack.h"
#include "view/framedraw.h"
#include "view/frametext.h"
#include "view/pagedraw.h"

namespace {

bool RenderingPictures(const CZelDoc* doc)
{
    return IsPictureRendering() || (doc && doc->m_pictureRendering);
}

tagRECT32 ToRect32(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A path too wide for the placeholder keeps its start and its file name and loses the folders
// between them ("C:\Pictures\...\photo.png"); other texts end with an ellipsis when drawn.
QString FitPlaceholderText(fw::DC& dc, const QString& path, int width)
{
    const qsizetype nameAt = path.lastIndexOf(u'\\');
    if (nameAt < 0 || width <= 0)
        return path;
    const int saved = dc.SaveDC();
    dc.SelectFont(fw::StockFont(fw::DEFAULT_GUI_FONT));
    QString head = path.left(nameAt);
    const QString tail = QStringLiteral("...") + path.mid(nameAt);
    QString text = path;
    while (!head.isEmpty() && dc.GetTextExtentPoint32(text).width() > width) {
        head.chop(1);
        text = head + tail;
    }
    dc.RestoreDC(saved);
    return text;
}

// The placeholder's text column: the frame inset by 3 less the symbol (16) and its gap.
constexpr int kPlaceholderTextInset = 3 + 16 + 3 + 4;

} // namespace

void TCImgObj::BuildImageEffect(const TCImgObj& picture, tagIMGEFFECT& e)
{
    const bool vector = picture.IsVectorImage();
    const bool pixelRaster = !vector && (picture.m_imgFlags & kPixelSize);
    const uint16_t flags = picture.m_imgFlags;

    TPoint origin, zero;
    double angle = 0, ratio = 0;
    picture.GetRotation(origin, angle, ratio, zero);
    if (pixelRaster) {
        e.dRotate = 0;
    } else {
        // Hundredths of a degree, so that the flips' reflections stay exact in integers.
        int64_t r = int64_t(std::lround(angle * 100));
        if (flags & kFlipH)
            r = (54000 - r) % 36000;
        else if (flags & kFlipV)
            r = (72000 - r) % 36000;
        e.dRotate = double(r) / 100;
    }
    e.dShear = pixelRaster ? 0 : ratio;
    e.nBright = picture.m_tone[0];
    e.nContrast = picture.m_tone[1];
    e.nSharp = vector ? 0 : picture.m_tone[2];
    e.bInvert = (flags & kInvert) ? 1 : 0;
    e.nColorMode = vector ? 0 : picture.m_colorMode;
    e.bWashOut = (flags & kFilter) ? 1 : 0;
    e.bTransform = pixelRaster ? 0 : ((e.dRotate != 0 || ratio != 0) ? 1 : 0);
    e.nSoftEdge = vector ? 0 : picture.m_effectLevel;
    e.bSemiTransparent = vector ? 0 : ((flags & kMaskRequest) ? 1 : 0);
    e.bTile = vector ? 0 : ((flags & kPixelSize) ? 1 : 0);
    e.crTransparent = vector ? -1 : picture.GetTransparentColor();
    e.nMatchMask = picture.IsAnimated() ? 255 : 252;
    if (e.bTransform)
        for (int i = 0; i < 4; ++i)
            e.ptCorners[i] = QPoint(picture.m_corners[i].x, picture.m_corners[i].y);
    e.dwFlags |= kEffectBezier;
}

namespace {

// One drawing of a picture; a preview (the formatting dialogs' samples) draws as on screen at
// 100 percent, with outlines as plain polygons, and always keeps its effect image.
int DrawPicture(TCImgObj& picture, fw::DC* dc, const TRect& deviceRect, bool printing, const tagIMGOUTLINE* polygons,
                int zoom, bool notWmfRecorder, const tagDRAWSHAPE* fill, bool preview)
{
    TCImgStack* store = picture.GetImageStack();
    if (!store || !dc)
        return 0;
    const int32_t key = picture.CurrentImageKey();
    HGLOBALMEM image = store->GetImage(key);
    if (!image)
        return 0;
    const bool dib = IsDibHandle(image);

    tagRECT32 dest = ToRect32(deviceRect);
    if (dest.right == dest.left)
        dest.right = dest.left + 1;
    if (dest.bottom == dest.top)
        dest.bottom = dest.top + 1;
    tagIMGEFFECT effect;
    effect.crTransparent = -1;
    effect.rcFrame = dest;
    effect.nCallerData = printing ? 1 : 0;
    effect.rcCrop = ToRect32(picture.m_crop);

    const bool flipH = picture.m_imgFlags & TCImgObj::kFlipH;
    const bool flipV = picture.m_imgFlags & TCImgObj::kFlipV;
    if (flipH) {
        std::swap(dest.left, dest.right);
        if (!effect.rcCrop.IsEmpty())
            effect.rcCrop = {TCImgObj::kCropWhole - effect.rcCrop.right, effect.rcCrop.top,
                             TCImgObj::kCropWhole - effect.rcCrop.left, effect.rcCrop.bottom};
    }
    if (flipV) {
        std::swap(dest.top, dest.bottom);
        if (!effect.rcCrop.IsEmpty())
            effect.rcCrop = {effect.rcCrop.left, TCImgObj::kCropWhole - effect.rcCrop.bottom, effect.rcCrop.right,
                             TCImgObj::kCropWhole - effect.rcCrop.top};
    }
    if (polygons && !polygons->ptPoints.empty() && polygons->nCount > 0)
        effect.pOutline = polygons;
    else if (polygons && polygons->nCount == 0)
        notWmfRecorder = false;

    TCImgObj::BuildImageEffect(picture, effect);
    effect.dwFlags = (effect.dwFlags & ~kEffectBezier) | (notWmfRecorder ? kEffectBezier : 0);
    if (preview)
        effect.dwFlags |= kEffectStraightOutline;

    // The effect engine runs once per look: its result and mask stay cached in the store until
    // the picture changes. A picture printed with an image the display cannot hold is drawn once.
    int32_t tempKey = 0, tempMask = 0;
    if (printing) {
        if (picture.m_effectKey < 0) {
            int32_t mask = 0;
            const int32_t made = store->GetEffectImage(key, effect, &mask);
            if (made > 0 && store->IsDisplayable(made) && picture.m_effectKey < 0) {
                picture.m_effectKey = made;
                picture.m_maskKey = mask;
            } else {
                tempKey = made;
                tempMask = mask;
            }
        }
    } else if (picture.m_effectKey < 0 && (preview || picture.m_maskKey == 0)) {
        if (picture.m_maskKey > 0)
            store->ReleaseImage(picture.m_maskKey, false, false);
        picture.m_effectKey = store->GetEffectImage(key, effect, &picture.m_maskKey);
    }

    if (effect.bTransform && dib) {
        // The turn already holds the flips.
        if (flipH)
            std::swap(dest.left, dest.right);
        if (flipV)
            std::swap(dest.top, dest.bottom);
    }
    if ((picture.m_imgFlags & TCImgObj::kPixelSize) && picture.m_effectLevel == 0) {
        if (preview) {
            effect.dTileScaleX = effect.dTileScaleY = 1.0;
        } else if (printing) {
            effect.dTileScaleX = dc->GetDeviceCaps(fw::LOGPIXELSX) / 96.0;
            effect.dTileScaleY = dc->GetDeviceCaps(fw::LOGPIXELSY) / 96.0;
        } else {
            effect.dTileScaleX = effect.dTileScaleY = zoom / 100.0;
        }
    }

    const int32_t drawKey = tempKey > 0 ? tempKey : (picture.m_effectKey > 0 ? picture.m_effectKey : key);
    const int32_t maskKey = tempKey > 0 ? tempMask : picture.m_maskKey;
    const int result = store->DrawImage(drawKey, maskKey, dc, dest, &effect, picture.GetDocument(), fill);
    if (tempKey > 0)
        store->ReleaseImage(tempKey, false, false);
    if (tempMask > 0)
        store->ReleaseImage(tempMask, false, false);
    return result;
}

} // namespace

int DrawImageObject(TCImgObj& picture, fw::DC* dc, const TRect& deviceRect, bool printing,
                    const tagIMGOUTLINE* polygons, int zoom, bool notWmfRecorder, const tagDRAWSHAPE* fill)
{
    return DrawPicture(picture, dc, deviceRect, printing, polygons, zoom, notWmfRecorder, fill, false);
}

int DrawImageObjectNoTemp(TCImgObj& picture, fw::DC* dc, const TRect& deviceRect, const tagIMGOUTLINE* polygons,
                          bool notWmfRecorder, const tagDRAWSHAPE* fill)
{
    return DrawPicture(picture, dc, deviceRect, false, polygons, 100, notWmfRecorder, fill, true);
}

TRect TCImgObj::AnimationFrameArea(fw::DC* dc, const TRect& device) const
{
    // A frame of a running animation covers its own part of the picture over the animation's
    // background, as the frames of the file are meant to be shown.
    if (!IsAnimated() || (m_imgFlags & kAnimationStopped) || !m_animation || m_animation->m_position <= 0 || !m_store)
        return device;
    if (m_animation->m_background != 0xFFFFFFFFu)
        dc->FillRect(QRect(device.left, device.top, device.Width(), device.Height()),
                     fw::LogBrush::Solid(m_animation->m_background));
    uint8_t own[40];
    m_store->GetImageHeader(m_imageKey, own);
    return m_animation->GetFrameRect(device, int32_t(fw::GetU32(own + 4)), std::abs(int32_t(fw::GetU32(own + 8))));
}

void TCImgObj::Draw(fw::DC* dc, TCDrawContext* ctx)
{
    DrawPicture(dc, ctx, false);
    // A cell or table filled with a picture shows its text or its cells over the picture.
    if (!dc || !ctx || !ctx->doc || !(m_flags & kFlagPicture))
        return;
    if ((ctx->pass == 1 && GetPresentation()) || (ctx->pass == 2 && !GetPresentation()))
        return;
    if (m_type == kTable) {
        if (TCFrameContent* content = GetContent())
            content->DrawContent(*dc, *ctx, *this);
    } else if (m_type == kCellText) {
        DrawFrameText(dc, ctx, this);
    }
}

int TCImgObj::DrawPicture(fw::DC* dc, TCDrawContext* ctx, bool suppressDecorations)
{
    if (!dc || !ctx)
        return 0;
    if (ctx->pass == 1 && GetPresentation())
        return 1;
    if (ctx->pass == 2 && !GetPresentation())
        return 2;
    CZelDoc* doc = ctx->doc;
    ctx->dcObjectType = GetDcObjectType(*dc);

    if (!RenderingPictures(doc)) {
        const TRect outer = GetOuterRect();
        const TRect grown{outer.left - 40, outer.top - 40, outer.right + 40, outer.bottom + 40};
        const TRect d = ctx->ToDevice(grown);
        if (!dc->RectVisible(QRect(std::min(d.left, d.right), std::min(d.top, d.bottom), std::abs(d.Width()),
                                   std::abs(d.Height()))))
            return 0;
    }

    // In a metafile the picture is bracketed by its frame records, as every frame is.
    std::optional<TCMetaTagDC> tag;
    if (doc && (ctx->dcObjectType == 4 || ctx->dcObjectType == 12)) {
        tag.emplace();
        tag->AttachFrom(*dc);
        // A classic metafile (the classic recorder, or a tagging context set to it) is tagged as one.
        if (ctx->dcObjectType == 4)
            tag->SetMetafileType(4);
        tag->SetOwner(doc);
        tag->BeginFrame(this);
    }
    fw::DC* target = tag ? &*tag : dc;

    TRect device = ctx->ToDevice(m_rect);
    if (device.left > device.right)
        std::swap(device.left, device.right);
    if (device.top > device.bottom)
        std::swap(device.top, device.bottom);
    int result = 0;
    const bool printing = dc->IsPrinting() || (doc && doc->m_printing);
    if (device.Width() == 0 || device.Height() == 0) {
        if (!suppressDecorations && doc)
            DrawAttributes(target, ctx, &device);
    } else if (printing || (ctx->options.Get(5) && !DrawState().quickDrawing)) {
        if (EnsureImageLoaded(doc) && m_store && m_store->GetImage(CurrentImageKey())) {
            // A picture in a shape: the shape's shadow first, then its fill and line, then the
            // picture clipped to the shape's outline.
            tagDRAWSHAPE shape;
            const bool shaped = !suppressDecorations && doc && DrawFrameGraphic(*this, target, ctx, &shape);
            if (!suppressDecorations && doc)
                DrawAttributes(target, ctx, &device);
            std::vector<TPoint> outlinePoints;
            std::vector<int32_t> outlineCounts;
            std::vector<QPoint> clipPoints;
            tagIMGOUTLINE outline;
            // Cells and tables are boxes: their picture fills the box, whatever their shape's outline.
            const bool box = m_type == kCellText || m_type == kTable;
            if (shaped && !box && GetOutlinePolygons(outlinePoints, outlineCounts, *ctx, ctx->dcObjectType == 4)) {
                for (const TPoint& p : outlinePoints)
                    clipPoints.emplace_back(p.x, p.y);
                outline.nCount = int32_t(outlineCounts.size());
                outline.ptPoints = clipPoints;
                outline.nFigureCounts = outlineCounts;
            }
            result = DrawImageObject(*this, target, AnimationFrameArea(target, device), printing,
                                     outline.nCount > 0 ? &outline : nullptr, ctx->zoom, ctx->dcObjectType != 4,
                                     shaped && !box ? &shape : nullptr);
        } else if (!printing) {
            DrawPlaceholder(target, &device, FitPlaceholderText(*target, m_path, device.Width() - kPlaceholderTextInset),
                            fw::DT_END_ELLIPSIS);
        }
    } else {
        DrawPlaceholder(target, &device, FitPlaceholderText(*target, m_path, device.Width() - kPlaceholderTextInset),
                        fw::DT_END_ELLIPSIS);
    }
    if (tag)
        tag->EndFrame(this);
    return result;
}
