// The presentation records that a body page and a frame carry: the page's show settings with its
// pen strokes and memo, the frame's item effect, and the working lists a running show keeps on
// the page (play order, animated pictures, hyperlink hot spots, live embedded objects).
//
// Page and frame records are stored as the elements that follow the page's and the frame's own
// record; each is the model's attachment, so the model reads and writes them without knowing
// this subsystem. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QImage>
#include <QString>

#include "framework/globalmem.h"
#include "model/framecontent.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class TCFrame;

// A rendered picture of the show: the bytes of a metafile (classic as the show renders them; the
// kind is told by the bytes); empty means none.
using PresentMetafile = std::vector<uint8_t>;

// One pen stroke drawn over a page during a show, in show-window pixels at 100 percent zoom.
class CMouseStroke {
public:
    static constexpr uint32_t kTag = 0x11011802;
    static constexpr uint32_t kFixedBase = 24;
    enum Kind : int32_t { kFreehand = 0, kLine = 4, kRectangle = 8, kEllipse = 12 };

    void Write(fw::Archive& ar) const;
    // Reads the next stroke element; false (stroke unchanged) when it is missing or its point
    // count does not fit its fixed part.
    bool Read(fw::Archive& ar);

    void SetPoints(std::span<const TPoint> points) { m_points.assign(points.begin(), points.end()); }
    // False when the stroke has no points.
    bool GetPoints(std::vector<TPoint>& points) const;

    int32_t m_width = 0;
    uint32_t m_colour = 0;
    std::vector<TPoint> m_points;
    int32_t m_kind = kFreehand;
};

// A frame's place in its page's build-up: item effect, delay, sound and play order, plus what the
// show fills in when it starts (placement, picture, sound bytes).
class CPresentFrame : public TCModelAttachment {
public:
    static constexpr uint32_t kTag = 0x11060000;
    static constexpr uint32_t kFixedSize = 24;
    static constexpr uint32_t kOldFixedSize = 12;
    static constexpr int32_t kRandomEffect = 43;

    CPresentFrame() = default;
    CPresentFrame(const CPresentFrame& other) : TCModelAttachment() { *this = other; }
    // Copies everything but the metafile, which stays with the source.
    CPresentFrame& operator=(const CPresentFrame& other);

    // Writes the element; reading takes effect, delay and sound from the first 12 bytes and the
    // order only from a 24-byte element. A failed read leaves the record as it was.
    void Serialize(fw::Archive& ar) override;
    bool IsDefault() const override;
    void SetFrameId(int32_t id) override { m_frameId = id; }

    bool SetPlacement(const TRect& rect, int32_t frameId, int32_t value);
    bool SetMetafile(PresentMetafile metafile);
    // Stops any sound and plays the item's sound bytes, when there is an output device.
    void PlaySound() const;

    int32_t m_effect = kRandomEffect;
    int32_t m_delay = 1;
    int32_t m_soundId = 0;
    int32_t m_order = 0;
    // Set by the owner and the show, never stored.
    int32_t m_frameId = 0;
    int32_t m_placementValue = 0;
    TRect m_rect;
    PresentMetafile m_metafile;
    const std::vector<uint8_t>* m_soundData = nullptr; // the sound store's bytes, not owned
};

// A hyperlink hot spot of a page during a show.
class CPresentLink {
public:
    enum Kind : int32_t { kPage = 0, kIgnoredPage = 1, kOpen = 2, kOpenSecond = 3 };
    void Set(const TRect& rect, int32_t kind, int32_t page, const QString& target);

    TRect m_rect;
    int32_t m_kind = kPage;
    int32_t m_page = 0;
    QString m_target;
};

// An embedded object that stays live while the show is on its page.
class CPresentOleArea {
public:
    void Set(TCFrame* frame, const TRect& rect, const QString& text);

    TRect m_rect;
    QString m_text;
    TCFrame* m_frame = nullptr; // not owned
};

// An animated picture on a page: its frames and their delays in animation-clock units (the clock
// adds 100 per tick).
class CPresentAnimation {
public:
    void Set(std::vector<uint32_t> delays, std::vector<PresentMetafile> frames, int32_t keep);
    // One clock tick: true when the picture moved on to its next frame.
    bool Advance();
    // The current frame's metafile; null when the index is past the end.
    const PresentMetafile* CurrentFrame() const;

    TRect m_rect;
    int32_t m_elapsed = 0;
    int32_t m_current = 0;
    std::vector<PresentMetafile> m_frames;
    std::vector<uint32_t> m_delays;
    // Set: each drawn frame is also written back into the page bitmap.
    int32_t m_keep = 1;
};

// A body page's show settings, its pen strokes and memo, and the show's working lists.
class CPresentPage : public TCModelAttachment {
public:
    static constexpr uint32_t kTag = 0x16000000;
    static constexpr uint32_t kFixedBase = 70; // plus two bytes per memo unit
    static constexpr uint32_t kTextShadow = 0x1;

    CPresentPage() = default;
    CPresentPage(const CPresentPage&) = delete;
    // Copies the settings, memo and strokes; the picture key and thumbnail are cleared (keys
    // belong to one document's image store) and the sound id stays as it was.
    CPresentPage& operator=(const CPresentPage& other);

    // Writes the element and one element per stroke behind it. Reading first sets the stored
    // fields to their defaults and takes the element as far as its size reaches, older layouts
    // included; a failed read leaves the defaults, with no strokes and no memo.
    void Serialize(fw::Archive& ar) override;
    bool IsDefault() const override;

    void ClearAnimations();
    // Drops the show's working lists and pictures; strokes stay.
    void ClearItems();
    void SetMetafile(PresentMetafile metafile);
    void SetBitmap(QImage bitmap);
    void SetThumbnail(QImage thumbnail);
    // Puts the frames into play order.
    void SortItems();
    void AddStroke(int32_t width, uint32_t colour, std::span<const TPoint> points, int32_t kind);
    // Removes the last stroke and answers the area it covered, widened by its pen width; an
    // empty rectangle when there was none or it had no points.
    TRect RemoveLastStroke();
    // Removes the last n strokes, all of them for -1.
    void RemoveStrokes(int n);
    void AddAnimation(std::vector<PresentMetafile> frames, std::vector<uint32_t> delays, const TRect& rect,
                      int32_t keep);
    void AddLink(const TRect& rect, int32_t kind, int32_t page, const QString& target);
    void AddOleArea(TCFrame* frame, const TRect& rect, const QString& text);

    // Stored settings.
    int32_t m_transition = 0;
    int32_t m_backgroundKind = 1; // non-zero: gradient
    int32_t m_gradientStyle = 6;
    uint32_t m_startColour = 0xFFFFFF;
    uint32_t m_endColour = 0xFFFFFF;
    int32_t m_pictureLayout = 1;
    int32_t m_pictureKey = 0;
    int32_t m_delay = 5;
    int32_t m_soundId = 0;
    std::vector<CMouseStroke> m_strokes;
    QString m_memo;
    int32_t m_memoWidth = 0;
    int32_t m_memoHeight = 0;
    uint32_t m_optionFlags = 0;

    // Working lists of a running show.
    std::vector<CPresentFrame*> m_frames; // the frames' own records, not owned
    std::vector<std::unique_ptr<CPresentAnimation>> m_animations;
    std::vector<std::unique_ptr<CPresentLink>> m_links;
    std::vector<std::unique_ptr<CPresentOleArea>> m_oleAreas;

    // Run-time state, never stored.
    // The page's on/off switch of command 4688 (the stored record has no field for it).
    int32_t m_showOn = 1;
    HGLOBALMEM m_backgroundPicture = nullptr; // the image store's, not owned
    const std::vector<uint8_t>* m_soundData = nullptr; // the sound store's bytes, not owned
    QImage m_cachedPicture;
    int32_t m_itemStep = 0;
    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
    PresentMetafile m_metafile;
    QImage m_bitmap;
    QImage m_thumbnail;

private:
    void SetStoredDefaults();
};

// A body page's record with the user's defaults from the profile section "Present Default".
class CPresentPageInfo : public CPresentPage {
public:
    CPresentPageInfo();
};

// A frame's record with the user's defaults from the profile section "Present Default".
class CPresentFrameInfo : public CPresentFrame {
public:
    CPresentFrameInfo();
};

// Lets pages and frames read and make their presentation records (called once at start-up).
void RegisterPresentationFactories();
