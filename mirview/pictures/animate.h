// The animation of a picture inserted from an animated image file: its frames, each an image of
// the document's image store with its own place, size, delay and transparent colour, and where
// playback stands. Owned by its picture frame; user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class TCImgStack;

// One frame: its image key, its place in image pixels relative to the whole picture, its delay
// and its transparent colour (the engine's value with the top bit set; -1 none), all as stored.
class CAnimateFrame {
public:
    static constexpr uint32_t kTag = 0x11050000;
    static constexpr uint32_t kFixedSize = 28;

    virtual ~CAnimateFrame() = default;
    // Takes the place, size and delay, and the transparent value with its top bit set.
    void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height, int32_t delay, int32_t transparent);
    // True when the frame's time is up (the elapsed time then starts again).
    bool Step();
    void Serialize(fw::Archive& ar);

    int32_t m_key = 0;
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int32_t m_delay = 0;
    int32_t m_transparent = -1;
    int32_t m_elapsed = 0;
};

class CAnimateImage {
public:
    static constexpr uint32_t kTag = 0x11040000;
    static constexpr uint32_t kFixedSize = 8;
    static constexpr int kReadFailedMessage = 9643;
    // Time advances by 10 hundredths of a second on each 100 ms tick.
    static constexpr int32_t kTickTime = 10;

    CAnimateImage() = default;
    ~CAnimateImage();
    CAnimateImage(const CAnimateImage&) = delete;
    CAnimateImage& operator=(const CAnimateImage&) = delete;

    void SetFrameCount(int n);
    int GetFrameCount() const { return int(m_frames.size()); }
    CAnimateFrame* GetFrame(int i) const { return i >= 0 && i < GetFrameCount() ? m_frames[size_t(i)].get() : nullptr; }
    void SetFrame(int i, int32_t key, int32_t x, int32_t y, int32_t width, int32_t height, int32_t delay,
                  int32_t transparent);
    // True when the time of the current position is up.
    bool Step();
    void NextFrame();
    int32_t GetCurrentImageKey() const;
    int32_t GetCurrentTransparentColor() const;
    // The current frame's rectangle inside the picture's device rectangle.
    TRect GetFrameRect(const TRect& rect, int imageWidth, int imageHeight) const;
    // A copy at position 0 whose frames live in target (the source store when none is given).
    std::unique_ptr<CAnimateImage> CloneToStore(TCImgStack* target, TCImgStack* source) const;
    // Reading adds one reference per frame to the document's store (the store pointer must be
    // set); a record that cannot be read shows its message and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    int32_t m_pause = 0;
    std::vector<std::unique_ptr<CAnimateFrame>> m_frames;
    uint32_t m_background = 0xFFFFFF;
    int32_t m_position = 0;
    int32_t m_elapsedAtStart = 0;
    QImage m_bitmap; // the off-screen bitmap the view draws the current frame into
    TCImgStack* m_store = nullptr;
};
