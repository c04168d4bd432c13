/*
 * Ties a picture frame to an image store: the frame holds keys, not pixels, and a key must be
 * released with the same embedded flag and hidden state under which it is counted. After a load,
 * BindToDocument supplies the store and EnsureImageLoaded fetches a linked file when it is wanted.
 * Flips, tone, colour and crop are kept as properties beside the untouched image, and changing
 * them drops the derived effect and mask images through ReleaseCachedImages. Undo swaps,
 * animation, file export and the transfer block all work on this same state.
 */
#include "pictures/imgobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QFileInfo>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"
#include "app/services.h"
#include "framework/gdi/dc.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "layout/glyphrun.h"
#include "model/elementio.h"
#include "pictures/animate.h"
#include "pictures/imgstack.h"
#include "undo/undomanager.h"
#include "undo/undopicture.h"

namespace {

using fw::MulDiv;

// Copies the holder out of its block. The metafile handle in `v` is still the one the block owns,
// so callers read through it and do not free it. On false, `v` is left unset.
bool ReadVectorHolder(HGLOBALMEM image, tagVECTORIMAGE& v)
{
    if (!image || IsDibHandle(image) || GlobalMemSize(image) < sizeof(tagVECTORIMAGE))
        return false;
    std::memcpy(&v, image->data, sizeof v);
    return true;
}

// A document saved as itself: not for the clipboard, an embedding container or a converted file.
bool IsNormalSave(const CZelDoc* doc)
{
    return doc && !doc->m_embeddingSave && !doc->m_converted && !doc->m_clipLoading;
}

} // namespace

TCImgObj::TCImgObj()
{
    m_type = kRectangle;
    SetImageFillFlag(true);
}

// The key's reference must already have been taken for this frame: the constructor stores the key
// without AddRef, and the destructor gives one reference back.
TCImgObj::TCImgObj(const QString& path, TCImgStack* store, int32_t key, bool embedded) : TCImgObj()
{
    m_imageKey = key;
    m_imgFlags = embedded ? (m_imgFlags | kEmbedded) : (m_imgFlags & ~kEmbedded);
    m_store = store;
    m_path = path;
    FitToImage();
}

TCImgObj::~TCImgObj()
{
    // Goes through m_store when it is set, so the store has to outlive the picture.
    ReleaseAllImages();
}

// ---- storage ------------------------------------------------------------------------------

void TCImgObj::StoreRecord(fw::Archive& ar)
{
    // Has to run before the record is filled: it can hand the crop over to the store item and
    // empty m_crop, and the record must carry the emptied value.
    RegisterSaveWishes(dynamic_cast<CZelDoc*>(ar.GetDocument()));
    TCFrame::StoreRecord(ar);
    fw::RecordBuffer r(kFixedSize);
    // The path fills the first 520 bytes: 259 UTF-16 units at most and a terminating zero, two
    // bytes each.
    r.Utf16z(0, m_path.left(kMaxPathUnits), kMaxPathUnits + 1);
    r.I32(520, m_storedValue);
    r.U16(524, m_imgFlags);
    r.U16(526, m_effectLevel);
    r.I32(528, m_transparent);
    r.I32(532, m_imageKey);
    r.I16(536, m_tone[0]);
    r.I16(538, m_tone[1]);
    r.I16(540, m_tone[2]);
    r.U16(542, m_colorMode);
    r.I32(544, m_crop.left);
    r.I32(548, m_crop.top);
    r.I32(552, m_crop.right);
    r.I32(556, m_crop.bottom);
    WriteModelElement(ar, kTag, r);
    if ((m_imgFlags & kAnimated) && m_animation)
        m_animation->Serialize(ar);
}

// Leaves on the store item what this frame asks of the saved image. Frames that share an item call
// this one after another, so the values are merged with those already there and not simply
// overwritten.
void TCImgObj::RegisterSaveWishes(CZelDoc* doc)
{
    if (!IsNormalSave(doc) || !IsEmbedded() || !m_store || IsAnimated() || m_imageKey <= 0)
        return;
    TCImgItem* item = m_store->FindItem(m_imageKey);
    uint8_t header[40];
    m_store->GetImageHeader(m_imageKey, header);
    // Only a DIB with the 40-byte header and more than 8 bits per pixel takes part; palette images
    // and vector pictures register nothing.
    if (!item || fw::GetU32(header) != 40 || fw::GetU16(header + 14) <= 8)
        return;
    // The frame's size in screen pixels: 96 per inch at 100 percent.
    TCDrawContext screen;
    const int32_t w = screen.ToDeviceX(m_rect.right - m_rect.left, false);
    const int32_t h = screen.ToDeviceY(m_rect.bottom - m_rect.top, false);
    TCImgItem::Rect& shown = item->m_displaySize;
    // Grows to the largest size shown: frames of 200 × 50 and 100 × 80 pixels sharing one item
    // leave 200 × 80. The absolute value covers a rectangle whose edges are reversed.
    shown = {0, 0, std::max(shown.right, std::abs(w)), std::max(shown.bottom, std::abs(h))};
    if (m_imgFlags & kPixelSize)
        item->m_neverDownscale = 1;
    // A lower mode that is not negative replaces a higher one: 3 followed by 2 leaves 2, and a
    // later -1 changes nothing. An item still at zero or below takes the frame's mode whatever it
    // is.
    if (item->m_resampleMode <= 0 || (m_saveResampleMode >= 0 && m_saveResampleMode < item->m_resampleMode))
        item->m_resampleMode = m_saveResampleMode;
    // The crop moves to the item only when this frame is its sole user, since another user may
    // show the part outside it. Hidden references count too, because an undo can bring their
    // frames back.
    if (m_cropOnSave && m_crop.right > m_crop.left && m_crop.bottom > m_crop.top && item->m_refs + item->m_hiddenRefs == 1) {
        item->m_saveCrop = {m_crop.left, m_crop.top, m_crop.right, m_crop.bottom};
        // The item carries the crop from here on; keeping it in the frame as well would apply it
        // twice.
        m_crop = TRect{};
        ReleaseCachedImages();
    }
}

void TCImgObj::SerializeRecord(fw::Archive& ar, const std::vector<uint8_t>& record)
{
    if (ar.IsStoring()) {
        StoreRecord(ar);
        return;
    }
    // The base record comes first, in the order in which StoreRecord writes it. The keys below are
    // overwritten without a release, so the object must not hold any images when it is loaded.
    TCFrame::SerializeRecord(ar, record);
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_path = v.Utf16z(0, kMaxPathUnits + 1);
    m_storedValue = v.I32(520);
    m_imgFlags = v.U16(524);
    m_effectLevel = v.U16(526);
    m_transparent = v.I32(528);
    m_imageKey = v.I32(532);
    m_tone[0] = v.I16(536);
    m_tone[1] = v.I16(538);
    m_tone[2] = v.I16(540);
    m_colorMode = v.U16(542);
    m_crop = {v.I32(544), v.I32(548), v.I32(552), v.I32(556)};
    // Effect and mask images are derived and not stored: -1 and 0 are their values for none.
    m_effectKey = -1;
    m_maskKey = 0;
    m_animation.reset();
    if (m_imgFlags & kAnimated) {
        // Read into a local first: if Serialize throws, m_animation stays empty and no half-read
        // animation is kept.
        auto animation = std::make_unique<CAnimateImage>();
        animation->Serialize(ar);
        m_animation = std::move(animation);
    }
}

void TCImgObj::BindToDocument(CZelDoc* doc)
{
    // A linked picture's stored key was handed out by an earlier store and could name some other
    // item in this one. Zero makes EnsureImageLoaded go back to the path.
    if (!IsEmbedded())
        m_imageKey = 0;
    SetImageStack(doc ? doc->GetImgStack() : nullptr);
}

// ---- editing ------------------------------------------------------------------------------

int TCImgObj::FlipHorizontal()
{
    if (IsAnimated())
        return 0;
    ReleaseCachedImages();
    // The bit toggles, so two flips cancel out. The corners are mirrored along with it, and
    // ResetEffects relies on the bit to know that they must be mirrored back.
    m_imgFlags ^= kFlipH;
    MirrorCornersHorizontally(m_rect);
    return 1;
}

int TCImgObj::FlipVertical()
{
    if (IsAnimated())
        return 0;
    ReleaseCachedImages();
    m_imgFlags ^= kFlipV;
    MirrorCornersVertically(m_rect);
    return 1;
}

int TCImgObj::Rotate(double degrees, const TPoint* centre)
{
    // As with the flips, an animated picture is refused, and 0 tells the caller that nothing
    // changed.
    if (IsAnimated())
        return 0;
    TCFrame::Rotate(degrees, centre);
    ReleaseCachedImages();
    return 1;
}

int TCImgObj::Shear(int mode, int32_t a, int32_t b, const TPoint* anchor)
{
    if (IsAnimated())
        return 0;
    TCFrame::Shear(mode, a, b, anchor);
    ReleaseCachedImages();
    return 1;
}

// Turns the frame's visible reference into a hidden one, so that the store still counts it while
// the frame is out of the document. The flag makes a second call harmless to the counts and later
// tells ReleaseAllImages which kind to give back.
void TCImgObj::DetachImage()
{
    if (m_hidden)
        return;
    if (m_store && m_imageKey)
        m_store->HideImage(m_imageKey, IsEmbedded());
    m_hidden = 1;
}

// The reverse of DetachImage; it acts only on a frame that was detached, so the two calls stay
// paired.
void TCImgObj::ReattachImage()
{
    if (!m_hidden)
        return;
    if (m_store && m_imageKey)
        m_store->UnhideImage(m_imageKey, IsEmbedded());
    m_hidden = 0;
}

// Overwrites the copy's key without releasing it, so the copy must hold no image on entry: CopyTo
// empties its target first and CopyShallow passes a new object. The animation is left to the
// caller.
void TCImgObj::CopyPictureInto(TCImgObj& copy) const
{
    copy.m_path = m_path;
    copy.m_imgFlags = m_imgFlags;
    copy.m_effectLevel = m_effectLevel;
    copy.m_storedValue = m_storedValue;
    copy.m_transparent = m_transparent;
    copy.m_imageKey = m_imageKey;
    std::copy(std::begin(m_tone), std::end(m_tone), copy.m_tone);
    copy.m_colorMode = m_colorMode;
    copy.m_crop = m_crop;
    copy.m_saveResampleMode = m_saveResampleMode;
    copy.m_cropOnSave = m_cropOnSave;
    copy.m_privateCopy = m_privateCopy;
    // The copy starts out visible even if the source is hidden, which matches the visible
    // reference taken by AddRef below.
    copy.m_hidden = 0;
    // The cached keys are not handed on: no reference is taken for them here, and both frames
    // would otherwise release the same one.
    copy.m_effectKey = -1;
    copy.m_maskKey = 0;
    copy.m_store = m_store;
    if (m_store && m_imageKey)
        m_store->AddRef(m_imageKey, IsEmbedded());
}

TCFrame* TCImgObj::CopyTo(TCFrame* target)
{
    // A target of another frame type makes the cast null; it then gets the base frame's fields
    // only and is returned as it is.
    TCImgObj* picture = target ? dynamic_cast<TCImgObj*>(target) : new TCImgObj;
    TCFrame::CopyTo(target ? target : picture);
    if (!picture)
        return target;
    // Gives back what the target held, under the target's own flags, before CopyPictureInto
    // replaces both key and flags.
    picture->ReleaseAllImages();
    CopyPictureInto(*picture);
    if (m_animation && IsAnimated())
        picture->m_animation = m_animation->CloneToStore(nullptr, m_store);
    return picture;
}

TCImgObj* TCImgObj::CopyShallow()
{
    auto* picture = new TCImgObj;
    TCFrame::CopyTo(picture);
    CopyPictureInto(*picture);
    // No animation is copied here, so the bit copied with the flags is cleared to agree with the
    // empty pointer.
    picture->m_imgFlags &= ~kAnimated;
    return picture;
}

// Changes the pointers only. References are not moved from the former store, so the keys held must
// be valid in the new one, or zero.
void TCImgObj::SetImageStack(TCImgStack* store)
{
    m_store = store;
    if (m_animation)
        m_animation->m_store = store;
}

void TCImgObj::SetAnimation(std::unique_ptr<CAnimateImage> animation)
{
    // The flag follows the pointer, because StoreRecord writes the frames only when both are
    // present. A null argument thus turns the picture back into a still one.
    m_animation = std::move(animation);
    if (m_animation) {
        m_animation->m_store = m_store;
        m_imgFlags |= kAnimated;
    } else {
        m_imgFlags &= ~kAnimated;
    }
}

// Without a store the keys are simply forgotten. They are zeroed at the end, so a second call has
// nothing left to release; m_hidden keeps its value and is reset by CopyPictureInto when the
// object is filled again.
void TCImgObj::ReleaseAllImages()
{
    if (m_store) {
        if (m_imageKey)
            m_store->ReleaseImage(m_imageKey, IsEmbedded(), m_hidden != 0);
        ReleaseCachedImages();
    }
    m_imageKey = 0;
    m_effectKey = -1;
    m_maskKey = 0;
    m_animation.reset();
}

void TCImgObj::ReleaseCachedImages()
{
    if (m_store) {
        // Derived images are held as visible, not embedded references, whatever the picture's own
        // flags say. Testing for above zero covers both values for none, -1 and 0.
        if (m_effectKey > 0)
            m_store->ReleaseImage(m_effectKey, false, false);
        if (m_maskKey > 0)
            m_store->ReleaseImage(m_maskKey, false, false);
    }
    m_effectKey = -1;
    m_maskKey = 0;
}

// Returns 1 when m_imageKey names an item in the store. An embedded picture whose item is missing
// is not sought on disk, as its path serves only as a name.
int TCImgObj::EnsureImageLoaded(CZelDoc* doc)
{
    if (!m_store)
        return 0;
    if (m_imageKey && m_store->FindItem(m_imageKey))
        return 1;
    if (m_path.isEmpty() || IsEmbedded())
        return 0;
    // A linked picture names a file on this machine: only a regular local file of bounded size is
    // read, never a device, a pipe or a folder.
    auto load = [this](const QString& path) -> int32_t {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > kMaxLinkedFileSize)
            return 0;
        return m_store->LoadImage(path, false);
    };
    int32_t key = load(m_path);
    if (!key && doc && !doc->GetPathName().isEmpty()) {
        // A picture whose file moved with the document is looked for beside it. Stored paths may
        // be Windows paths, so both separators end the folder part.
        const qsizetype cut = std::max(m_path.lastIndexOf(u'\\'), m_path.lastIndexOf(u'/'));
        // With the document in /docs, a stored path of D:\art\cat.png is tried as /docs/cat.png. A
        // path with no separator gives -1 and gets no second try.
        if (cut >= 0) {
            const QString name = m_path.mid(cut + 1);
            const QString beside = QFileInfo(doc->GetPathName()).absolutePath() + u'/' + name;
            // An empty name, "." or ".." would lead to a folder and not to a picture.
            if (!name.isEmpty() && name != u"." && name != u"..")
                key = load(beside.left(kMaxPathUnits));
        }
    }
    if (!key)
        return 0;
    // m_path is left as stored, even when the file was found beside the document.
    m_imageKey = key;
    return 1;
}

// Takes the image over in both cases: the store receives it, or it is freed here when there is no
// store. The caller must not use the handle afterwards.
void TCImgObj::SetImageData(const QString& name, HGLOBALMEM image, bool embedded)
{
    // The old reference goes first, because IsEmbedded reads the flags that are changed below.
    if (m_store && m_imageKey)
        m_store->ReleaseImage(m_imageKey, IsEmbedded(), m_hidden != 0);
    ReleaseCachedImages();
    m_imageKey = 0;
    m_path = name;
    m_imgFlags = embedded ? (m_imgFlags | kEmbedded) : (m_imgFlags & ~kEmbedded);
    if (m_store)
        m_imageKey = m_store->AddImageData(name, image, embedded);
    else
        FreeImageHandle(image);
}

// Sizes the frame to the image's natural size in twips, 1440 to the inch. An image passed in is
// only read; without one, the picture's own is taken from the store. An unknown or too short block
// leaves the frame as it was.
void TCImgObj::FitToImage(HGLOBALMEM image)
{
    if (!image && m_store && m_imageKey)
        image = m_store->GetImage(m_imageKey);
    if (!image)
        return;
    TRect r;
    tagVECTORIMAGE v;
    if (IsDibHandle(image)) {
        if (GlobalMemSize(image) < 12)
            return;
        // Pixels count as 96 to the inch, so 200 pixels become 200 × 1440 / 96 = 3000. A top-down
        // DIB has a negative height, hence the absolute value.
        r = {0, 0, MulDiv(int32_t(fw::GetU32(image->data + 4)), 1440, 96),
             MulDiv(std::abs(int32_t(fw::GetU32(image->data + 8))), 1440, 96)};
    } else if (ReadVectorHolder(image, v)) {
        if (v.key == kVectorImageKey) {
            // Bounds are in units of `inch` to the inch: 2000 units at 1000 per inch make 2880
            // twips. With `inch` at zero they are taken as twips already.
            const int upi = v.inch ? v.inch : 1440;
            r = {0, 0, MulDiv(std::abs(v.right - v.left), 1440, upi), MulDiv(std::abs(v.bottom - v.top), 1440, upi)};
        } else if (v.metafile && GlobalMemSize(v.metafile) >= 40) {
            // The EMF's frame (0.01 mm) keeps its own origin.
            const uint8_t* h = v.metafile->data;
            // 2540 hundredths of a millimetre are one inch, and 2540 × 144 / 254 = 1440.
            r = {MulDiv(int32_t(fw::GetU32(h + 24)), 144, 254), MulDiv(int32_t(fw::GetU32(h + 28)), 144, 254),
                 MulDiv(int32_t(fw::GetU32(h + 32)), 144, 254), MulDiv(int32_t(fw::GetU32(h + 36)), 144, 254)};
        } else {
            return;
        }
    } else {
        return;
    }
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // An image without width or height still gets a frame one unit across.
    if (r.right == r.left)
        r.right = r.left + 1;
    if (r.bottom == r.top)
        r.bottom = r.top + 1;
    SetFrameRect(r, true);
}

// The crop is stored as parts of the present rectangle, with kCropWhole as its full width or
// height. In a frame from 0 to 4000, a rectangle from 1000 to 3000 gives a quarter and three
// quarters of kCropWhole. The result replaces any earlier crop, and the frame itself is not
// resized.
void TCImgObj::SetCrop(const TRect* rect)
{
    const int32_t w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    // A null or empty rectangle, or one equal to the frame, means no crop. A frame without width
    // or height is caught here too, since it would be the divisor below.
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top || *rect == m_rect || w == 0 || h == 0) {
        m_crop = TRect{};
    } else {
        m_crop = {MulDiv(kCropWhole, rect->left - m_rect.left, w), MulDiv(kCropWhole, rect->top - m_rect.top, h),
                  MulDiv(kCropWhole, rect->right - m_rect.left, w), MulDiv(kCropWhole, rect->bottom - m_rect.top, h)};
    }
    ReleaseCachedImages();
}

void TCImgObj::FitIntoRect(const TRect& bounds)
{
    const TRect former = m_rect;
    // Held in 64 bits because the ratios are compared by cross-multiplying two extents, which soon
    // passes the 32-bit range.
    int64_t w = std::abs(int64_t(m_rect.right) - m_rect.left), h = std::abs(int64_t(m_rect.bottom) - m_rect.top);
    const int64_t bw = std::max<int64_t>(1, int64_t(bounds.right) - bounds.left);
    const int64_t bh = std::max<int64_t>(1, int64_t(bounds.bottom) - bounds.top);
    // A picture that already fits keeps its size. One of 4000 × 1000 in bounds of 2000 × 800 has
    // the larger width ratio, so it becomes 2000 wide and 1000 × 2000 / 4000 = 500 high.
    if (w > bw || h > bh) {
        // Shrunk by the tighter of the two ratios, so that the picture keeps its proportions.
        if (w * bh > h * bw) {
            h = w ? h * bw / w : h;
            w = bw;
        } else {
            w = h ? w * bh / h : w;
            h = bh;
        }
    }
    // A very thin picture can shrink to nothing: 10000 × 1 in 100 × 100 gives a height of 0,
    // raised here to 1.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    TRect r{bounds.left, bounds.top, int32_t(bounds.left + w), int32_t(bounds.top + h)};
    // For a floating frame the bounds are relative to its former corner, so that corner is added
    // back.
    if (IsFloating()) {
        r.left += former.left;
        r.right += former.left;
        r.top += former.top;
        r.bottom += former.top;
    }
    SetFrameRect(r, true);
}

int TCImgObj::GetRotationDegrees() const
{
    TPoint origin, zero;
    double angle = 0, ratio = 0;
    GetRotation(origin, angle, ratio, zero);
    // Rounded, then brought into 0 to 359: -90 gives 270, and 359.6 rounds to 360 and gives 0.
    int degrees = int(std::lround(angle)) % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

void TCImgObj::ResetEffects()
{
    ReleaseCachedImages();
    // Mirrored back before the bits are cleared, since the bits are the only record here of the
    // flips made.
    if (m_imgFlags & kFlipH)
        MirrorCornersHorizontally(m_rect);
    if (m_imgFlags & kFlipV)
        MirrorCornersVertically(m_rect);
    // The other bits stay. kEmbedded above all must survive, as the picture's reference is later
    // released under it.
    m_imgFlags &= ~(kFlipH | kFlipV | kMaskRequest | kInvert | kFilter);
    m_transparent = -1;
    m_effectLevel = 0;
    m_tone[0] = m_tone[1] = m_tone[2] = 0;
    m_colorMode = 0;
    ResetCornersFromRect();
    m_angle = 0;
    m_crop = TRect{};
}

bool TCImgObj::IsVectorImage() const
{
    HGLOBALMEM image = m_store && m_imageKey ? m_store->GetImage(m_imageKey) : nullptr;
    return image && !IsDibHandle(image);
}

// ---- animation ----------------------------------------------------------------------------

void TCImgObj::LoadAnimationFrames(HGLOBALMEM block, int32_t pause)
{
    if (!block || GlobalMemSize(block) < kFrameListHeadSize || fw::GetU32(block->data) != kFrameListMagic)
        return;
    const uint32_t count = fw::GetU32(block->data + 4);
    // Dividing the space by the record size, and not multiplying the count, means a huge count
    // cannot wrap round and pass.
    if (count == 0 || (GlobalMemSize(block) - kFrameListHeadSize) / kFrameRecordSize < count)
        return;
    auto animation = std::make_unique<CAnimateImage>();
    animation->m_store = m_store;
    animation->SetFrameCount(int(count));
    animation->m_pause = pause;
    // The background is an entry of the colour table of the picture's own image.
    const uint32_t index = fw::GetU32(block->data + 12);
    if (HGLOBALMEM own = m_store && m_imageKey ? m_store->GetImage(m_imageKey) : nullptr; IsDibHandle(own)) {
        const size_t size = GlobalMemSize(own);
        if (size >= 40) {
            const uint16_t bits = fw::GetU16(own->data + 14);
            uint32_t colours = fw::GetU32(own->data + 32);
            // A zero colour count stands for the full table of the depth: 8 bits give 256 entries.
            if (colours == 0 && bits <= 8)
                colours = 1u << bits;
            // With compression 3 (bit fields) three 4-byte masks follow the 40-byte header, so the
            // table begins at 52.
            const size_t table = fw::GetU32(own->data + 16) == 3 ? 52 : 40;
            // The whole entry must lie inside the block: entry 5 of a table at 40 needs 40 + 4 × 6
            // = 64 bytes.
            if (index < colours && table + 4 * (size_t(index) + 1) <= size) {
                const uint8_t* e = own->data + table + 4 * index;
                // Table entries are stored blue, green, red; the result has red in the lowest
                // byte. Bytes 10 20 30 (hex) become 0x102030, the order in which
                // PrepareAnimationBitmap takes it apart.
                animation->m_background = uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16;
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* f = block->data + kFrameListHeadSize + size_t(i) * kFrameRecordSize;
        HGLOBALMEM image;
        std::memcpy(&image, f + kFrameHandleOffset, sizeof image);
        // The store takes the frame's image over; clearing the slot keeps the list from freeing it.
        std::memset(const_cast<uint8_t*>(f) + kFrameHandleOffset, 0, sizeof image);
        const int32_t key = m_store && image ? m_store->AddImageData(QStringLiteral("AniGif"), image, true) : 0;
        // The slot is already cleared, so without a store this is the last place that knows the
        // handle.
        if (!m_store && image)
            FreeImageHandle(image);
        // A frame without an image is still entered, with key 0, so that the later frames keep
        // their index.
        animation->SetFrame(int(i), key, int32_t(fw::GetU32(f)), int32_t(fw::GetU32(f + 4)),
                            int32_t(fw::GetU32(f + 8)), int32_t(fw::GetU32(f + 12)), int32_t(fw::GetU32(f + 16)),
                            int32_t(fw::GetU32(f + 20)));
    }
    SetAnimation(std::move(animation));
}

int32_t TCImgObj::CurrentImageKey() const
{
    // At position 0, or once stopped, the picture's own image is shown. GetTransparentColor
    // applies the same test, and the two must agree or one frame would be drawn with another's
    // colour.
    if (IsAnimated() && !(m_imgFlags & kAnimationStopped) && m_animation && m_animation->m_position > 0)
        return m_animation->GetCurrentImageKey();
    return m_imageKey;
}

int32_t TCImgObj::GetTransparentColor() const
{
    if (IsAnimated() && !(m_imgFlags & kAnimationStopped) && m_animation && m_animation->m_position > 0)
        return m_animation->GetCurrentTransparentColor();
    return m_transparent;
}

int TCImgObj::StepAnimation()
{
    if (!IsAnimated() || (m_imgFlags & kAnimationStopped) || !m_animation)
        return 0;
    return m_animation->Step() ? 1 : 0;
}

void TCImgObj::NextAnimationFrame()
{
    if (IsAnimated() && !(m_imgFlags & kAnimationStopped) && m_animation)
        m_animation->NextFrame();
}

// ---- further operations -------------------------------------------------------------------

void TCImgObj::SetRotation(int degrees)
{
    const int current = GetRotationDegrees();
    // The request is brought into 0 to 359 before comparing, so -90 equals a current 270 and
    // nothing is turned.
    if (current == ((degrees % 360) + 360) % 360)
        return;
    // Rotate adds to the present angle, so it gets the difference: from 270 to 90 is a turn of
    // -180.
    Rotate(double(degrees - current), nullptr);
    UpdateBoundsFromCorners();
}

// Outside crop mode this just resizes the frame. In crop mode the rectangle is a window on the
// picture, which keeps its place and scale: the crop is worked out so that the window shows what
// lay there before.
void TCImgObj::SetFrameRectEx(const TRect* rect, bool cropMode)
{
    if (!cropMode) {
        if (rect)
            SetFrameRect(*rect, true);
        return;
    }
    // No window, or an empty one, removes the crop and leaves the frame's rectangle alone.
    if (!rect || rect->right == rect->left || rect->bottom == rect->top) {
        m_crop = TRect{};
        ReleaseCachedImages();
        return;
    }
    TRect r = *rect;
    // Edges dragged past each other mean a flip; they are then put in order for the arithmetic
    // below.
    if (r.left > r.right) {
        FlipHorizontal();
        std::swap(r.left, r.right);
    }
    if (r.top > r.bottom) {
        FlipVertical();
        std::swap(r.top, r.bottom);
    }
    const TRect old = m_rect;
    const int64_t ow = std::max<int64_t>(1, int64_t(old.right) - old.left);
    const int64_t oh = std::max<int64_t>(1, int64_t(old.bottom) - old.top);
    // The whole picture's rectangle, worked back from the old rectangle and the old crop.
    TRect whole = old;
    const bool cropped = m_crop.right > m_crop.left && m_crop.bottom > m_crop.top;
    if (cropped) {
        const int64_t cw = int64_t(m_crop.right) - m_crop.left, ch = int64_t(m_crop.bottom) - m_crop.top;
        // Take an old frame from 1000 to 2000 showing the picture from one quarter to three
        // quarters. Half the picture is 1000 wide, so the whole is 2000 and starts at 1000 - 2000
        // / 4 = 500, ending at 2500.
        const int64_t ww = ow * kCropWhole / cw, wh = oh * kCropWhole / ch;
        whole.left = int32_t(old.left - ww * m_crop.left / kCropWhole);
        whole.top = int32_t(old.top - wh * m_crop.top / kCropWhole);
        whole.right = int32_t(whole.left + ww);
        whole.bottom = int32_t(whole.top + wh);
    }
    const int32_t ww = std::max(1, whole.right - whole.left), wh = std::max(1, whole.bottom - whole.top);
    // In that example a new window from 500 to 1500 gives a crop from 0 to half of kCropWhole.
    TRect crop{MulDiv(kCropWhole, r.left - whole.left, ww), MulDiv(kCropWhole, r.top - whole.top, wh),
               MulDiv(kCropWhole, r.right - whole.left, ww), MulDiv(kCropWhole, r.bottom - whole.top, wh)};
    if (cropped) {
        // Edges dragged past the picture stop at its edge.
        if (crop.left < 0) {
            crop.left = 0;
            r.left = whole.left;
        }
        if (crop.top < 0) {
            crop.top = 0;
            r.top = whole.top;
        }
        if (crop.right > kCropWhole) {
            crop.right = kCropWhole;
            r.right = whole.right;
        }
        if (crop.bottom > kCropWhole) {
            crop.bottom = kCropWhole;
            r.bottom = whole.bottom;
        }
    }
    // The full range is stored as the empty rectangle, the form the other methods use for no crop.
    m_crop = crop == TRect{0, 0, kCropWhole, kCropWhole} ? TRect{} : crop;
    if (r.right == r.left)
        r.right = r.left + 1;
    if (r.bottom == r.top)
        r.bottom = r.top + 1;
    ReleaseCachedImages();
    SetFrameRect(r, true);
}

int TCImgObj::PickTransparentColor(TPoint point)
{
    // The right and bottom edges lie outside the frame, so adjoining frames do not both claim a
    // point.
    if (!m_store || point.x < m_rect.left || point.x >= m_rect.right || point.y < m_rect.top || point.y >= m_rect.bottom)
        return 0;
    // The derived image is sampled when there is one, otherwise the picture's own.
    HGLOBALMEM image = m_effectKey > 0 ? m_store->GetImage(m_effectKey) : m_store->GetImage(m_imageKey);
    if (!IsDibHandle(image) || GlobalMemSize(image) < 40)
        return 0;
    // The point is scaled to pixels: with 100 pixels across 1500 units, offset 1495 gives 99.67,
    // which rounds to 100 and is held at 99.
    const int32_t iw = int32_t(fw::GetU32(image->data + 4)), ih = std::abs(int32_t(fw::GetU32(image->data + 8)));
    // Rounding can reach one past the last pixel: it is kept on the picture.
    const QPoint pixel(std::clamp(MulDiv(iw, point.x - m_rect.left, m_rect.right - m_rect.left), 0, std::max(0, iw - 1)),
                       std::clamp(MulDiv(ih, point.y - m_rect.top, m_rect.bottom - m_rect.top), 0, std::max(0, ih - 1)));
    const uint32_t colour = ProgramImgFX().GetColorFromPoint(image, pixel);
    // This value means that no colour was found. Stored in m_transparent it would read as -1,
    // which stands for no transparent colour.
    if (colour == 0xFFFFFFFFu)
        return 0;
    // The former state goes into the history first.
    if (CZelDoc* doc = GetDocument(); doc && doc->m_undoManager) {
        auto record = std::make_unique<TCUndoFrameGeometryList>();
        // Captured before m_transparent changes, or undo would bring back the new colour. With no
        // undo manager or no snapshot, the colour is still set, only without a history entry.
        if (std::unique_ptr<TCUndoFrameGeometry> snapshot {TCUndoManager::CaptureFrameGeometry(this)}) {
            record->m_snapshots.push_back(std::move(snapshot));
            std::unique_ptr<TCUndoRecord> pushed = std::move(record);
            doc->m_undoManager->PushAction(undo::kPictureState, pushed);
        }
    }
    m_transparent = int32_t(colour);
    ReleaseCachedImages();
    return 1;
}

// Takes no reference on the key. Rectangle, path and animation are not part of the state.
TCImgObjState TCImgObj::GetState() const
{
    TCImgObjState state;
    state.imageKey = m_imageKey;
    state.flags = m_imgFlags;
    state.effectLevel = m_effectLevel;
    state.transparent = m_transparent;
    std::copy(std::begin(m_tone), std::end(m_tone), state.tone);
    state.colorMode = m_colorMode;
    state.crop = m_crop;
    return state;
}

// Exchanges the picture's properties with the state, so the same call serves undo and then redo:
// afterwards the state holds what the picture had.
void TCImgObj::SwapProperties(TCImgObjState& state)
{
    // A picture that was given its own copy of a shared image keeps it.
    if (m_privateCopy)
        state.imageKey = m_imageKey;
    // The references follow the exchange: the key going into the state becomes hidden and the one
    // coming back visible. Each is passed with its own embedded flag, which is why this precedes
    // the swap of the flags. For a detached picture the counts are left alone.
    if (state.imageKey != m_imageKey && m_store && !m_hidden) {
        if (m_imageKey)
            m_store->HideImage(m_imageKey, IsEmbedded());
        if (state.imageKey)
            m_store->UnhideImage(state.imageKey, (state.flags & kEmbedded) != 0);
    }
    std::swap(m_imageKey, state.imageKey);
    std::swap(m_imgFlags, state.flags);
    std::swap(m_effectLevel, state.effectLevel);
    std::swap(m_transparent, state.transparent);
    std::swap(m_tone, state.tone);
    std::swap(m_colorMode, state.colorMode);
    std::swap(m_crop, state.crop);
    ReleaseCachedImages();
}

int TCImgObj::ExportImage(QString& path)
{
    if (path.isEmpty())
        return 0;
    if (QFileInfo(path).suffix().isEmpty())
        path += IsAnimated() ? QStringLiteral(".gif") : QStringLiteral(".jpg");
    CImgFX& fx = ProgramImgFX();
    // An unchanged JPEG is written as the very bytes it was read from.
    const TCImgItem* item = m_store ? m_store->FindItem(m_imageKey) : nullptr;
    // Both names must be JPEG and the kept bytes must be as long as the recorded file size;
    // copying them avoids a second lossy compression.
    if (CImgFX::GetImageType(path) == kImgJpg && CImgFX::GetImageType(m_path) == kImgJpg && item &&
        !item->m_fileBytes.empty() && item->m_fileSize == item->m_fileBytes.size()) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char*>(item->m_fileBytes.data()), qint64(item->m_fileBytes.size())) !=
                qint64(item->m_fileBytes.size()))
            return 0;
        return 1;
    }
    TCDrawContext ctx;
    ctx.doc = GetDocument();
    ctx.options.SetOutputDefaults();
    const int w = std::max(1, ctx.ToDeviceX(m_rect.right - m_rect.left, false));
    const int h = std::max(1, ctx.ToDeviceY(m_rect.bottom - m_rect.top, false));
    // Puts the frame's corner at pixel 0 of the bitmap, which is only as large as the frame.
    ctx.originX = -ctx.ToDeviceX(m_rect.left, false);
    ctx.originY = -ctx.ToDeviceY(m_rect.top, false);
    fw::ImageDC bitmap(w, h);
    DrawPicture(&bitmap, &ctx, true);
    HGLOBALMEM dib = CImgFX::DIBFromBitmap(bitmap.image());
    tagIMAGECALLBACK save;
    save.option = 1;
    save.dpi = 96;
    const int ok = dib ? fx.SaveImage(path, dib, &save) : 0;
    FreeImageHandle(dib);
    return ok ? 1 : 0;
}

bool TCImgObj::IsUnmodified() const
{
    if (m_imgFlags & (kPixelSize | kAnimated))
        return false;
    if (CanRotate())
        return false;
    // An empty crop and one spanning the full range both count as uncropped.
    const bool cropped = m_crop.right > m_crop.left && m_crop.bottom > m_crop.top;
    return !cropped || m_crop == TRect{0, 0, kCropWhole, kCropWhole};
}

bool TCImgObj::CanRotate() const
{
    HGLOBALMEM image = m_store && m_imageKey ? m_store->GetImage(m_imageKey) : nullptr;
    return image && ProgramImgFX().IsAvailRotate(image);
}

bool TCImgObj::IsUprightUnsheared() const
{
    if (IsAnimated() || (m_imgFlags & kPixelSize) || m_transparent != -1)
        return false;
    TPoint origin, zero;
    double angle = 0, ratio = 0;
    GetRotation(origin, angle, ratio, zero);
    const int degrees = GetRotationDegrees();
    // Upside down counts as upright here. The angle is tested after rounding, so 0.4 degrees
    // passes as 0, while the shear ratio must be exactly 0.
    return ratio == 0 && (degrees == 0 || degrees == 180);
}

bool TCImgObj::IncludesText() const
{
    HGLOBALMEM image = m_store && m_imageKey ? m_store->GetImage(m_imageKey) : nullptr;
    return image && CImgFX::IsIncludeText(image);
}

// The bitmap belongs to the animation and goes with it. If its size no longer fits and `recreate`
// is false, it is dropped and null is returned; the next call then finds none and makes one of the
// new size.
QImage* TCImgObj::PrepareAnimationBitmap(int width, int height, bool recreate)
{
    if (!m_animation || width <= 0 || height <= 0)
        return nullptr;
    QImage& bitmap = m_animation->m_bitmap;
    if (!bitmap.isNull() && bitmap.size() != QSize(width, height)) {
        bitmap = QImage();
        if (!recreate)
            return nullptr;
    }
    if (bitmap.isNull())
        bitmap = QImage(width, height, QImage::Format_RGB32);
    // The fill is done on each call, on a reused bitmap too, so earlier drawing is wiped. All bits
    // set means that no background is known, and the pixels are left as they are.
    if (m_animation->m_background != 0xFFFFFFFFu) {
        const uint32_t c = m_animation->m_background;
        bitmap.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    return &bitmap;
}

void TCImgObj::DrawTransparent(fw::DC* dc, const TRect& rect)
{
    if (!dc || !m_store)
        return;
    uint8_t own[40];
    // A frame's place is given within the picture, so the size is read from the picture's own
    // image and not from the current frame's.
    m_store->GetImageHeader(m_imageKey, own);
    const TRect at = m_animation ? m_animation->GetFrameRect(rect, int32_t(fw::GetU32(own + 4)),
                                                             std::abs(int32_t(fw::GetU32(own + 8))))
                                 : rect;
    HGLOBALMEM image = m_store->GetImage(CurrentImageKey());
    if (!image)
        return;
    const tagRECT32 dest{at.left, at.top, at.right, at.bottom};
    // A frame's transparent value carries the engine's palette index under its top bit.
    const int32_t transparent = GetTransparentColor();
    // The top bit is masked off, so 0x80000005 becomes 5. The value -1 is handled first, as
    // masking would turn it into 0x7FFFFFFF, a different value.
    ProgramImgFX().DrawTransparentImage(dc, &dest, image, transparent == -1 ? 0xFFFFFFFFu : uint32_t(transparent) & 0x7FFFFFFFu);
}

// ---- picture transfer block ---------------------------------------------------------------

std::vector<uint8_t> TCImgObj::MakeTransferBlock() const
{
    // Builds a fixed head followed by the image bytes, or an empty block when there is no image.
    // ReadTransferBlock reads the head by the same offsets, so the two must change together.
    HGLOBALMEM image = m_store && m_imageKey ? m_store->GetImage(m_imageKey) : nullptr;
    if (!image)
        return {};
    const TCImgItem* item = m_store->FindItem(m_imageKey);
    fw::RecordBuffer head(kTransferHeadSize);
    std::vector<uint8_t> bytes;
    tagVECTORIMAGE v;
    if (ReadVectorHolder(image, v)) {
        head.U32(0, 1);
        // Only a picture with this key has its placeable header, 22 bytes, written. The reader
        // looks for the key to choose between the two kinds of metafile.
        if (v.key == kVectorImageKey) {
            uint8_t placeable[22];
            std::memcpy(placeable, &v, sizeof placeable);
            head.Bytes(324, placeable, sizeof placeable);
        }
        head.U32(324 + 28, 32);
        // The metafile's own bytes are sent, not the holder, whose handle means nothing elsewhere.
        if (v.metafile)
            bytes.assign(v.metafile->data, v.metafile->data + GlobalMemSize(v.metafile));
    } else {
        head.U32(0, 0);
        bytes.assign(image->data, image->data + GlobalMemSize(image));
    }
    // The path in the system code page (Korean), at most 259 bytes and a terminating NUL.
    QStringEncoder encoder("windows-949");
    QByteArray path = encoder.isValid() ? QByteArray(encoder(m_path)) : m_path.toLatin1();
    if (path.size() > kMaxPathUnits)
        path.truncate(kMaxPathUnits);
    head.Bytes(4, path.constData(), size_t(path.size()));
    head.U16(264, m_imgFlags);
    head.U16(266, m_effectLevel);
    head.I16(268, m_tone[0]);
    head.I16(270, m_tone[1]);
    head.I16(272, m_tone[2]);
    head.U16(274, m_colorMode);
    head.I32(276, m_transparent);
    // The reader ignores this key, since it is valid only in the sending picture's store; it takes
    // a new one from its own.
    head.I32(280, m_imageKey);
    head.I32(284, m_crop.left);
    head.I32(288, m_crop.top);
    head.I32(292, m_crop.right);
    head.I32(296, m_crop.bottom);
    if (item) {
        head.U64(300, item->m_creationTime);
        head.U64(308, item->m_lastWriteTime);
        head.U32(316, item->m_fileSize);
        head.U32(320, item->m_flags);
    }
    head.U32(356, uint32_t(bytes.size()));
    std::vector<uint8_t> block = head.bytes();
    block.insert(block.end(), bytes.begin(), bytes.end());
    return block;
}

bool TCImgObj::ReadTransferBlock(std::span<const uint8_t> block)
{
    if (block.size() < kTransferHeadSize || !m_store)
        return false;
    const fw::RecordView v(block.subspan(0, kTransferHeadSize));
    const uint32_t count = v.U32(356);
    // The head's size is already known to fit, so the subtraction cannot wrap. Bytes after the
    // image are allowed and ignored.
    if (count == 0 || count > block.size() - kTransferHeadSize)
        return false;
    const std::span<const uint8_t> bytes = block.subspan(kTransferHeadSize, count);
    HGLOBALMEM image = nullptr;
    if (v.U32(0) == 1) {
        const uint8_t* holder = block.data() + 324;
        // The bounds are signed 16-bit values at 6 to 12, and the units per inch an unsigned one
        // at 14.
        if (fw::GetU32(holder) == kVectorImageKey)
            image = MakeVectorHolder(bytes.data(), bytes.size(), false, int16_t(fw::GetU16(holder + 6)),
                                     int16_t(fw::GetU16(holder + 8)), int16_t(fw::GetU16(holder + 10)),
                                     int16_t(fw::GetU16(holder + 12)), fw::GetU16(holder + 14));
        else
            image = MakeVectorHolder(bytes.data(), bytes.size(), true);
    } else if (count >= 40 && fw::GetU32(bytes.data()) == 40) {
        image = GlobalMemAlloc(0, count);
        if (image)
            std::memcpy(image->data, bytes.data(), count);
    }
    // Up to here the picture is untouched, so a block that yields no image leaves the old one in
    // place.
    if (!image)
        return false;
    const char* pathBytes = reinterpret_cast<const char*>(block.data() + 4);
    QStringDecoder decoder("windows-949");
    // The field ends at byte 264; the limit of 260 keeps a path without a terminator from running
    // into the flags.
    const QByteArray raw(pathBytes, qsizetype(strnlen(pathBytes, 260)));
    const QString path = decoder.isValid() ? QString(decoder(raw)) : QString::fromLatin1(raw);

    ReleaseCachedImages();
    // Released while the flags still describe the old image; they are replaced three lines on.
    if (m_imageKey)
        m_store->ReleaseImage(m_imageKey, IsEmbedded(), m_hidden != 0);
    m_imageKey = 0;
    // Forced on, whatever the sender had, because the item is added below as embedded and must
    // later be released as such.
    m_imgFlags = uint16_t(v.U16(264) | kEmbedded);
    m_effectLevel = v.U16(266);
    m_tone[0] = v.I16(268);
    m_tone[1] = v.I16(270);
    m_tone[2] = v.I16(272);
    m_colorMode = v.U16(274);
    m_transparent = v.I32(276);
    m_crop = {v.I32(284), v.I32(288), v.I32(292), v.I32(296)};
    m_path = path;
    // Stored as a picture of its own (the file it names may be another machine's).
    auto item = std::make_unique<TCImgItem>(true);
    item->SetImage(QString(), image, -1);
    item->m_name = path;
    item->m_creationTime = v.U64(300);
    item->m_lastWriteTime = v.U64(308);
    item->m_fileSize = v.U32(316);
    m_imageKey = m_store->AddItem(std::move(item), true);
    // A zero key from the store is reported as failure; the former picture is gone by then.
    return m_imageKey != 0;
}
