// TCImgObj: a picture in a document, a frame with the picture flag that shows an image of the
// document's image store with its flips, crop, rotation, tone and colour effects and
// transparency. It holds only a key into the store (one counted reference), never the image, and
// caches the keys of its effect image and mask. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QString>

#include "framework/globalmem.h"
#include "model/frame.h"

class CAnimateImage;
class QImage;
class TCImgStack;
struct tagIMGEFFECT;
struct tagIMGOUTLINE;
struct tagDRAWSHAPE;

// The picture properties an undo step exchanges with the picture: its image, flags, effect
// level, transparent colour, tones, colour mode and crop, in the picture's own order.
struct TCImgObjState {
    int32_t imageKey = 0;
    uint16_t flags = 0;
    uint16_t effectLevel = 0;
    int32_t transparent = -1;
    int16_t tone[3] = {0, 0, 0};
    uint16_t colorMode = 0;
    TRect crop;
};

class TCImgObj : public TCFrame {
public:
    static constexpr uint32_t kTag = 0x11030000;
    static constexpr uint32_t kFixedSize = 568;
    static constexpr int kReadFailedMessage = 9643;
    static constexpr int kMaxPathUnits = 259;
    static constexpr int32_t kCropWhole = 100000;

    // Flag bits.
    static constexpr uint16_t kFlipH = 0x0001;
    static constexpr uint16_t kFlipV = 0x0002;
    static constexpr uint16_t kMaskRequest = 0x0004;
    static constexpr uint16_t kInvert = 0x0008;
    static constexpr uint16_t kEmbedded = 0x0010;
    static constexpr uint16_t kPixelSize = 0x0020;
    static constexpr uint16_t kAnimated = 0x0040;
    static constexpr uint16_t kAnimationStopped = 0x0080;
    static constexpr uint16_t kFilter = 0x0100;

    // A linked picture's file is read only when it is a regular file no larger than this.
    static constexpr qint64 kMaxLinkedFileSize = qint64(256) << 20;

    TCImgObj();
    // A picture of the key in the store, sized to its image.
    TCImgObj(const QString& path, TCImgStack* store, int32_t key, bool embedded);
    ~TCImgObj() override;

    // ---- storage ----
    void StoreRecord(fw::Archive& ar) override;
    void SerializeRecord(fw::Archive& ar, const std::vector<uint8_t>& record) override;
    // After a read: takes the document's store; a linked picture forgets its stored key.
    void BindToDocument(CZelDoc* doc);

    // ---- editing ----
    int FlipHorizontal();
    int FlipVertical();
    int Rotate(double degrees, const TPoint* centre);
    int Shear(int mode, int32_t a, int32_t b, const TPoint* anchor);
    void DetachImage();
    void ReattachImage();
    // Kept by an undo record, the picture's image counts as hidden in the store.
    void OnDetachForUndo() override { DetachImage(); }
    void OnReattachFromUndo() override { ReattachImage(); }
    TCFrame* CopyTo(TCFrame* target) override;
    // A picture carries no drawing object: it is never repaired into a shape.
    TCFrameContent* GetContent() override { return PeekContent(); }
    // A copy sharing the image, without the animation.
    TCImgObj* CopyShallow();
    void SetImageStack(TCImgStack* store);
    TCImgStack* GetImageStack() const { return m_store; }
    void SetAnimation(std::unique_ptr<CAnimateImage> animation);
    CAnimateImage* GetAnimation() const { return m_animation.get(); }
    void ReleaseAllImages();
    void ReleaseCachedImages();
    // Non-zero when the picture has its image afterwards (a linked one read from its file).
    int EnsureImageLoaded(CZelDoc* doc);
    void SetImageData(const QString& name, HGLOBALMEM image, bool embedded);
    // The frame sized to the image's natural size at the document origin.
    void FitToImage(HGLOBALMEM image = nullptr);
    void SetCrop(const TRect* rect);
    // Moves the frame to the bounds' top-left corner and shrinks it proportionally into them; a
    // floating frame keeps its former offset.
    void FitIntoRect(const TRect& bounds);
    int GetRotationDegrees() const;
    // Turns the picture to the given whole degrees around its rectangle's centre.
    void SetRotation(int degrees);
    // Sets the rectangle; in crop mode (the crop tool dragging) the crop follows the rectangle
    // instead of the picture being scaled, and edges dragged past the picture stop at its edge.
    void SetFrameRectEx(const TRect* rect, bool cropMode);
    // The colour of the image under a document point inside the frame becomes the transparent
    // colour; 1 when one was taken (never for a vector picture).
    int PickTransparentColor(TPoint point);
    // The properties as they are now, and their exchange with an undo step's (the store's counts
    // follow a changed image: the one left is hidden, the one taken back visible again).
    TCImgObjState GetState() const;
    void SwapProperties(TCImgObjState& state);
    // Writes the picture to an image file (".jpg", or ".gif" when animated, added to a name
    // without extension): an unchanged JPEG's own bytes, else the frame drawn at 96 dots per inch.
    // 1 on success, the final path back in path.
    int ExportImage(QString& path);
    bool IsUnmodified() const;
    bool CanRotate() const;
    bool IsUprightUnsheared() const;
    bool IncludesText() const;
    // The animation's off-screen bitmap, (re)made at the size and filled with its background; null
    // without an animation, or when the size changed and recreate is not asked.
    QImage* PrepareAnimationBitmap(int width, int height, bool recreate);
    // The current image (the frame's, or the picture's own at position 0) into the current frame's
    // rectangle of rect, with its transparent colour.
    void DrawTransparent(fw::DC* dc, const TRect& rect);
    // Where the current image goes inside the picture's device rectangle: the whole of it, or for
    // a frame of a running animation its own part, after the animation's background was laid.
    TRect AnimationFrameArea(fw::DC* dc, const TRect& device) const;
    void ResetEffects();
    bool IsVectorImage() const;
    bool IsEmbedded() const { return (m_imgFlags & kEmbedded) != 0; }
    bool IsAnimated() const { return (m_imgFlags & kAnimated) != 0; }

    // ---- picture transfer block (RTF writer and automation) ----
    static constexpr size_t kTransferHeadSize = 360;
    // The picture with its image bytes as one self-contained block; empty without an image.
    std::vector<uint8_t> MakeTransferBlock() const;
    // Takes every field of a block back; the image is stored under the path as embedded with the
    // block's source-file information. False for a block that is short or holds no image.
    bool ReadTransferBlock(std::span<const uint8_t> block);

    // ---- animation ----
    // Builds the animation from the engine's frame list; nothing without its magic or frames.
    void LoadAnimationFrames(HGLOBALMEM block, int32_t pause);
    int32_t CurrentImageKey() const;
    int32_t GetTransparentColor() const;
    int StepAnimation();
    void NextAnimationFrame();

    // ---- drawing (pictures/picturedraw.cpp) ----
    void Draw(fw::DC* dc, TCDrawContext* ctx) override;
    // Draw with the decorations (attributes, border) left out when suppress is set; the pass
    // number when the pass skips the frame, 0 when nothing was drawn.
    int DrawPicture(fw::DC* dc, TCDrawContext* ctx, bool suppressDecorations);
    static void BuildImageEffect(const TCImgObj& picture, tagIMGEFFECT& effect);

    // Record fields.
    QString m_path;
    uint16_t m_imgFlags = kEmbedded;
    uint16_t m_effectLevel = 0;
    int32_t m_storedValue = 0;
    int32_t m_transparent = -1;
    int32_t m_imageKey = 0;
    int16_t m_tone[3] = {0, 0, 0};
    uint16_t m_colorMode = 0;
    TRect m_crop;

    // Working state.
    int32_t m_effectKey = -1;
    int32_t m_maskKey = 0;
    int32_t m_hidden = 0;
    int32_t m_saveResampleMode = -1;
    int32_t m_cropOnSave = 0;
    int32_t m_privateCopy = 0;

private:
    void CopyPictureInto(TCImgObj& copy) const;
    void RegisterSaveWishes(CZelDoc* doc);

    std::unique_ptr<CAnimateImage> m_animation;
    TCImgStack* m_store = nullptr;
};

// The drawing core: the picture into the device rectangle with its effects; the store's result.
int DrawImageObject(TCImgObj& picture, fw::DC* dc, const TRect& deviceRect, bool printing,
                    const tagIMGOUTLINE* polygons, int zoom, bool notWmfRecorder, const tagDRAWSHAPE* fill);
// The formatting dialogs' sample: as on screen at 100 percent (scale 1 in pixel-size mode), the
// outline drawn as polygons, the effect image kept even beside a mask.
int DrawImageObjectNoTemp(TCImgObj& picture, fw::DC* dc, const TRect& deviceRect, const tagIMGOUTLINE* polygons,
                          bool notWmfRecorder, const tagDRAWSHAPE* fill);
