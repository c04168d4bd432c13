/*
 * Plays and stores a picture's animation as a cycle of positions: position 0 is the opening pause
 * and position n shows frame n - 1. Step adds one tick to the timer of the current position and
 * reports when its time is up, but it does not move on; that is NextFrame's work, which also
 * restarts the timer of the position it enters. Frames refer to their images by key in a shared
 * image store, so copying and destroying an animation must keep the store's references in balance.
 * Playback state is not stored.
 */
#include "pictures/animate.h"

#include <cmath>

#include "framework/archive.h"
#include "model/elementio.h"
#include "pictures/imgstack.h"

// The value -1 means no transparent colour and must stay as it is; other values get the top bit,
// so 0x0000FF00 becomes 0x8000FF00. The image key is left alone.
void CAnimateFrame::SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height, int32_t delay,
                                int32_t transparent)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_delay = delay;
    m_transparent = transparent == -1 ? -1 : int32_t(uint32_t(transparent) | 0x80000000u);
}

// The tick is added before the comparison, so a delay of 25 is up on the third tick (10, 20, 30)
// and a delay of 0 on the first. The surplus 5 is dropped, not carried over.
bool CAnimateFrame::Step()
{
    m_elapsed += CAnimateImage::kTickTime;
    if (m_elapsed < m_delay)
        return false;
    m_elapsed = 0;
    return true;
}

void CAnimateFrame::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_x);
        r.I32(4, m_y);
        r.I32(8, m_width);
        r.I32(12, m_height);
        r.I32(16, m_delay);
        r.I32(20, m_key);
        r.I32(24, m_transparent);
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(CAnimateImage::kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_x = v.I32(0);
    m_y = v.I32(4);
    m_width = v.I32(8);
    m_height = v.I32(12);
    m_delay = v.I32(16);
    m_key = v.I32(20);
    m_transparent = v.I32(24);
    m_elapsed = 0;
}

// Key 0 stands for a frame without an image, which has no reference to give back. Without a store
// nothing is released.
CAnimateImage::~CAnimateImage()
{
    if (m_store)
        for (const auto& f : m_frames)
            if (f->m_key)
                m_store->ReleaseImage(f->m_key, true, false);
}

// Replaces the frames with blank ones. It must run before SetFrame, which ignores an index outside
// the current count.
void CAnimateImage::SetFrameCount(int n)
{
    m_frames.clear();
    for (int i = 0; i < n; ++i)
        m_frames.push_back(std::make_unique<CAnimateFrame>());
}

void CAnimateImage::SetFrame(int i, int32_t key, int32_t x, int32_t y, int32_t width, int32_t height, int32_t delay,
                             int32_t transparent)
{
    CAnimateFrame* f = GetFrame(i);
    if (!f)
        return;
    f->m_key = key;
    f->SetGeometry(x, y, width, height, delay, transparent);
}

bool CAnimateImage::Step()
{
    if (m_position == 0) {
        m_elapsedAtStart += kTickTime;
        if (m_elapsedAtStart < m_pause)
            return false;
        m_elapsedAtStart = 0;
        return true;
    }
    CAnimateFrame* f = GetFrame(m_position - 1);
    // A position without a frame counts as finished, so playback cannot get stuck on it.
    return !f || f->Step();
}

void CAnimateImage::NextFrame()
{
    // The extra position is the pause: three frames give 0, 1, 2, 3, 0. With no frames the
    // position stays at 0.
    m_position = (m_position + 1) % (GetFrameCount() + 1);
    if (m_position == 0)
        m_elapsedAtStart = 0;
    else if (CAnimateFrame* f = GetFrame(m_position - 1))
        f->m_elapsed = 0;
}

int32_t CAnimateImage::GetCurrentImageKey() const
{
    // During the pause this asks for frame -1, which GetFrame answers with null, so the key is 0.
    const CAnimateFrame* f = GetFrame(m_position - 1);
    return f ? f->m_key : 0;
}

int32_t CAnimateImage::GetCurrentTransparentColor() const
{
    const CAnimateFrame* f = GetFrame(m_position - 1);
    return f ? f->m_transparent : -1;
}

TRect CAnimateImage::GetFrameRect(const TRect& rect, int imageWidth, int imageHeight) const
{
    const CAnimateFrame* f = GetFrame(m_position - 1);
    // A zero image size would divide by zero below. A frame that covers the whole picture gets the
    // rectangle unchanged, free of rounding.
    if (!f || imageWidth <= 0 || imageHeight <= 0 ||
        (f->m_x == 0 && f->m_y == 0 && f->m_width == imageWidth && f->m_height == imageHeight))
        return rect;
    const double sx = double(rect.right - rect.left) / imageWidth;
    const double sy = double(rect.bottom - rect.top) / imageHeight;
    TRect r;
    // The place is rounded and the size is cut off. At a scale of 1.5, x = 5 gives 7.5 and moves
    // the left side by 8, while a width of 25 gives 37.5 and becomes 37.
    r.left = rect.left + int32_t(std::trunc(f->m_x * sx + 0.5));
    r.top = rect.top + int32_t(std::trunc(f->m_y * sy + 0.5));
    r.right = r.left + int32_t(std::trunc(f->m_width * sx));
    r.bottom = r.top + int32_t(std::trunc(f->m_height * sy));
    return r;
}

std::unique_ptr<CAnimateImage> CAnimateImage::CloneToStore(TCImgStack* target, TCImgStack* source) const
{
    auto copy = std::make_unique<CAnimateImage>();
    copy->m_pause = m_pause;
    copy->m_background = m_background;
    if (!source)
        source = m_store;
    copy->m_store = target ? target : source;
    const bool sameStore = !target || target == source;
    for (const auto& f : m_frames) {
        auto g = std::make_unique<CAnimateFrame>(*f);
        g->m_elapsed = 0;
        if (sameStore) {
            // The frame copy shares the original's key, so it needs its own reference to match the
            // one its destructor releases.
            if (copy->m_store && g->m_key)
                copy->m_store->AddRef(g->m_key, true);
        } else {
            // A key is valid only in its own store, so the image is added to the target under a
            // new key. If the source lacks it, the frame keeps its place and delay with key 0.
            const TCImgItem* item = source ? source->FindItem(f->m_key) : nullptr;
            g->m_key = item ? target->AddItemNewKey(*item, true) : 0;
        }
        copy->m_frames.push_back(std::move(g));
    }
    return copy;
}

void CAnimateImage::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_pause);
        r.I32(4, GetFrameCount());
        WriteModelElement(ar, kTag, r);
        for (const auto& f : m_frames)
            f->Serialize(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    m_pause = e.View().I32(0);
    const int32_t count = e.View().I32(4);
    // The record is checked before the present frames are dropped, so a bad one leaves them in
    // place.
    if (count < 0)
        FailModelRead(kReadFailedMessage);
    m_frames.clear();
    m_position = 0;
    m_elapsedAtStart = 0;
    // Each frame is its own element: a count larger than the stream runs into a failed read.
    for (int32_t i = 0; i < count; ++i) {
        auto f = std::make_unique<CAnimateFrame>();
        f->Serialize(ar);
        m_frames.push_back(std::move(f));
    }
}
