/*
 * Stores and reads the presentation records of pages and frames, and keeps the lists a running
 * show works from. A page writes one element holding its settings and memo, then one element per
 * pen stroke, and the stroke count in the first tells the reader how many follow. Reading checks
 * sizes and counts before using them: a bad page falls back to fixed defaults, while a bad frame
 * or stroke keeps its old values. During a show, the Add methods fill a page's lists, SortItems
 * orders its frames and ClearItems empties the lists again. The registered factories create
 * records that start from the user's profile.
 */
#include "present/presentpage.h"

#include <algorithm>
#include <limits>

#include "framework/archive.h"
#include "framework/profile.h"
#include "framework/records.h"
#include "model/page.h"
#include "present/presentelement_p.h"
#include "framework/sound/sound.h"

namespace {
constexpr char kDefaultsSection[] = "Present Default";
// The readers here pass this and then test the size against their own minimum: 24 bytes for a
// stroke, 12 for a frame, 36 for a page.
constexpr uint32_t kAnySize = std::numeric_limits<uint32_t>::max();
} // namespace

// ---- CMouseStroke ----

void CMouseStroke::Write(fw::Archive& ar) const
{
    // Points follow the 24-byte base at 8 bytes each, so a stroke of 3 points takes 48 bytes.
    fw::RecordBuffer r(kFixedBase + 8 * m_points.size());
    r.I32(0, m_width);
    r.U32(4, m_colour);
    r.I32(8, int32_t(m_points.size()));
    r.I32(12, m_kind);
    for (size_t i = 0; i < m_points.size(); ++i) {
        r.I32(kFixedBase + 8 * i, m_points[i].x);
        r.I32(kFixedBase + 8 * i + 4, m_points[i].y);
    }
    WriteModelElement(ar, kTag, r);
}

bool CMouseStroke::Read(fw::Archive& ar)
{
    ModelElement e;
    if (!ReadAnySizeElement(ar, kTag, kAnySize, e) || e.fixed.size() < kFixedBase)
        return false;
    const fw::RecordView v = e.View();
    const int32_t count = v.I32(8);
    // The size test above keeps the subtraction from going below zero. A 40-byte part has room for
    // (40 - 24) / 8 = 2 points, so a count of 3 is refused before any member changes.
    if (count < 0 || uint64_t(count) > (v.size() - kFixedBase) / 8)
        return false; // nothing is taken from beyond the fixed part
    m_width = v.I32(0);
    m_colour = v.U32(4);
    m_kind = v.I32(12);
    m_points.resize(size_t(count));
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i] = {v.I32(kFixedBase + 8 * i), v.I32(kFixedBase + 8 * i + 4)};
    return true;
}

bool CMouseStroke::GetPoints(std::vector<TPoint>& points) const
{
    if (m_points.empty())
        return false;
    points = m_points;
    return true;
}

// ---- CPresentFrame ----

CPresentFrame& CPresentFrame::operator=(const CPresentFrame& other)
{
    // Without this test, assigning a frame to itself would clear its own metafile below.
    if (this == &other)
        return *this;
    m_effect = other.m_effect;
    m_delay = other.m_delay;
    m_soundId = other.m_soundId;
    m_order = other.m_order;
    m_frameId = other.m_frameId;
    m_placementValue = other.m_placementValue;
    m_rect = other.m_rect;
    // Only the pointer is copied, so both frames then depend on the same entry staying in the
    // sound store.
    m_soundData = other.m_soundData;
    m_metafile.clear();
    return *this;
}

void CPresentFrame::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_effect);
        r.I32(4, m_delay);
        r.I32(8, m_soundId);
        r.I32(12, m_order);
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    if (!ReadAnySizeElement(ar, kTag, kAnySize, e) || e.fixed.size() < kOldFixedSize)
        return;
    const fw::RecordView v = e.View();
    m_effect = v.I32(0);
    m_delay = v.I32(4);
    m_soundId = v.I32(8);
    // The size must be exactly 24 for the order to be taken; a part of 12 or 16 bytes gives order
    // 0.
    m_order = v.size() == kFixedSize ? v.I32(12) : 0;
}

bool CPresentFrame::IsDefault() const
{
    // The play order is not compared: a frame whose order alone was changed still counts as
    // default.
    return m_effect == kRandomEffect && m_delay == 1 && m_soundId == 0;
}

bool CPresentFrame::SetPlacement(const TRect& rect, int32_t frameId, int32_t value)
{
    m_rect = rect;
    m_frameId = frameId;
    m_placementValue = value;
    return true;
}

bool CPresentFrame::SetMetafile(PresentMetafile metafile)
{
    m_metafile = std::move(metafile);
    return true;
}

// ---- Working-list objects ----

void CPresentLink::Set(const TRect& rect, int32_t kind, int32_t page, const QString& target)
{
    m_rect = rect;
    // Kinds above 3 are treated as kOpenSecond, so a kind of 7 becomes 3; negative kinds pass
    // unchanged.
    m_kind = std::min<int32_t>(kind, kOpenSecond);
    m_page = page;
    m_target = target;
}

void CPresentOleArea::Set(TCFrame* frame, const TRect& rect, const QString& text)
{
    m_frame = frame;
    m_rect = rect;
    m_text = text;
}

void CPresentAnimation::Set(std::vector<uint32_t> delays, std::vector<PresentMetafile> frames, int32_t keep)
{
    // The position and elapsed time are not reset here; a newly made object starts at frame 0 with
    // 0 elapsed.
    m_delays = std::move(delays);
    m_frames = std::move(frames);
    m_keep = keep;
}

bool CPresentAnimation::Advance()
{
    if (m_frames.empty())
        return false;
    m_elapsed += 100;
    const size_t cur = size_t(m_current);
    // A frame without a delay of its own moves on at every tick.
    const int64_t delay = m_current >= 0 && cur < m_delays.size() ? int64_t(m_delays[cur]) : 0;
    // With a delay of 250, the ticks reach 100 and 200 without effect and the third, at 300, moves
    // on. The 50 left over is dropped, because the count restarts at 0.
    if (m_elapsed < delay)
        return false;
    m_elapsed = 0;
    // After the last frame the index returns to 0: with 3 frames and index 2, cur + 1 is 3. A
    // picture of one frame therefore reports a move each time its delay is over.
    m_current = (m_current < 0 || cur + 1 >= m_frames.size()) ? 0 : m_current + 1;
    return true;
}

const PresentMetafile* CPresentAnimation::CurrentFrame() const
{
    if (m_current < 0 || size_t(m_current) >= m_frames.size())
        return nullptr;
    return &m_frames[size_t(m_current)];
}

// ---- CPresentPage ----

void CPresentPage::SetStoredDefaults()
{
    // These values match the member initialisers in the header and the comparison in IsDefault. If
    // one of the three places changes alone, a page reset here no longer counts as default.
    m_transition = 0;
    m_backgroundKind = 1;
    m_gradientStyle = 6;
    m_startColour = 0xFFFFFF;
    m_endColour = 0xFFFFFF;
    m_pictureLayout = 1;
    m_pictureKey = 0;
    m_delay = 5;
    m_soundId = 0;
    m_strokes.clear();
    m_memo.clear();
    m_memoWidth = 0;
    m_memoHeight = 0;
    m_optionFlags = 0;
}

CPresentPage& CPresentPage::operator=(const CPresentPage& other)
{
    if (this == &other)
        return *this;
    // The item step and page size are copied although they are never stored; the show's lists,
    // page picture and on/off switch stay the target's own.
    m_transition = other.m_transition;
    m_backgroundKind = other.m_backgroundKind;
    m_gradientStyle = other.m_gradientStyle;
    m_startColour = other.m_startColour;
    m_endColour = other.m_endColour;
    m_pictureLayout = other.m_pictureLayout;
    m_delay = other.m_delay;
    m_itemStep = other.m_itemStep;
    m_pageWidth = other.m_pageWidth;
    m_pageHeight = other.m_pageHeight;
    m_memoWidth = other.m_memoWidth;
    m_memoHeight = other.m_memoHeight;
    m_optionFlags = other.m_optionFlags;
    m_memo = other.m_memo;
    m_pictureKey = 0;
    m_thumbnail = QImage();
    if (!other.m_strokes.empty())
        m_strokes = other.m_strokes;
    return *this;
}

void CPresentPage::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        const uint32_t units = uint32_t(m_memo.size());
        // The memo starts at 68 and the base of 70 includes its terminator. A memo of 5 units
        // gives 80 bytes, with text in 68 to 77 and the zero unit at 78.
        fw::RecordBuffer r(kFixedBase + 2 * size_t(units));
        r.I32(0, m_backgroundKind);
        r.U32(4, m_startColour);
        r.U32(8, m_endColour);
        r.I32(12, m_gradientStyle);
        r.I32(16, m_pictureLayout);
        r.I32(20, m_pictureKey);
        r.I32(24, m_delay);
        r.I32(28, m_transition);
        r.I32(32, m_soundId);
        r.U32(36, uint32_t(m_strokes.size()));
        r.U32(40, units);
        r.I32(44, m_memoWidth);
        r.I32(48, m_memoHeight);
        r.U32(52, m_optionFlags);
        r.Utf16(68, m_memo); // the terminating unit is already zero
        WriteModelElement(ar, kTag, r);
        for (const CMouseStroke& s : m_strokes)
            s.Write(ar);
        return;
    }

    SetStoredDefaults();
    ModelElement e;
    if (!ReadAnySizeElement(ar, kTag, kAnySize, e) || e.fixed.size() < 36)
        return;
    const fw::RecordView v = e.View();
    const size_t size = v.size();
    m_backgroundKind = v.I32(0);
    m_startColour = v.U32(4);
    m_endColour = v.U32(8);
    m_gradientStyle = v.I32(12);
    m_pictureLayout = v.I32(16);
    m_pictureKey = v.I32(20);
    m_delay = v.I32(24);
    m_transition = v.I32(28);
    m_soundId = v.I32(32);
    // The size tells the layout. From 36 bytes there are settings only, from 40 also a stroke
    // count, between 40 and 68 an older memo at 44, and from 68 the memo size, options and memo at
    // 68.
    const uint32_t strokes = size >= 40 ? v.U32(36) : 0;
    if (size > 40 && size < 68) {
        // Older layout: a terminated memo right after the stroke count and its length.
        m_memo = size > 44 ? v.Utf16z(44, (size - 44) / 2) : QString();
    } else if (size >= 68) {
        m_memoWidth = v.I32(44);
        m_memoHeight = v.I32(48);
        m_optionFlags = v.U32(52);
        const uint32_t units = v.U32(40);
        if (units) {
            // Compared in units, not bytes: an 80-byte part has room for 6 units, so a count of 7
            // resets the page.
            if (uint64_t(units) > (size - 68) / 2) {
                SetStoredDefaults();
                return;
            }
            m_memo = v.Utf16(68, units);
        }
    }
    // Each stroke is read from the stream, so a damaged count ends at the first missing one.
    for (uint32_t i = 0; i < strokes; ++i) {
        CMouseStroke s;
        if (!s.Read(ar)) {
            // One missing stroke discards the whole record, including the settings and the strokes
            // already read.
            SetStoredDefaults();
            return;
        }
        m_strokes.push_back(std::move(s));
    }
}

bool CPresentPage::IsDefault() const
{
    // The memo and its size are not compared, and of the option flags only the text shadow bit
    // counts.
    return m_transition == 0 && m_gradientStyle == 6 && m_startColour == 0xFFFFFF && m_endColour == 0xFFFFFF &&
           m_backgroundKind == 1 && m_pictureLayout == 1 && m_pictureKey == 0 && m_delay == 5 && m_soundId == 0 &&
           m_strokes.empty() && !(m_optionFlags & kTextShadow);
}

void CPresentPage::ClearAnimations()
{
    m_animations.clear();
}

void CPresentPage::ClearItems()
{
    // An empty metafile also drops the bitmap and the cached picture. Clearing m_frames only
    // forgets pointers, while the other lists own their objects and destroy them.
    SetMetafile({});
    m_frames.clear();
    m_links.clear();
    m_oleAreas.clear();
    ClearAnimations();
}

void CPresentPage::SetMetafile(PresentMetafile metafile)
{
    m_metafile = std::move(metafile);
    m_cachedPicture = QImage();
    m_bitmap = QImage();
}

void CPresentPage::SetBitmap(QImage bitmap)
{
    // A page holds either a metafile or a bitmap, so setting one clears the other, along with the
    // picture cached from before.
    m_metafile.clear();
    m_bitmap = std::move(bitmap);
    m_cachedPicture = QImage();
}

void CPresentPage::SetThumbnail(QImage thumbnail)
{
    // A null image is ignored, so an earlier thumbnail stays.
    if (thumbnail.isNull())
        return;
    m_thumbnail = std::move(thumbnail);
}

void CPresentPage::SortItems()
{
    if (m_frames.size() < 2)
        return;
    // Compared, not subtracted, so orders far apart cannot overflow into the wrong sign; items of
    // one order keep the order the page gave them.
    std::stable_sort(m_frames.begin(), m_frames.end(),
              [](const CPresentFrame* a, const CPresentFrame* b) { return a->m_order < b->m_order; });
}

void CPresentPage::AddStroke(int32_t width, uint32_t colour, std::span<const TPoint> points, int32_t kind)
{
    CMouseStroke s;
    s.m_width = width;
    s.m_colour = colour;
    s.SetPoints(points);
    // Kind 0 is kFreehand, which a new stroke already has.
    if (kind != 0)
        s.m_kind = kind;
    m_strokes.push_back(std::move(s));
}

TRect CPresentPage::RemoveLastStroke()
{
    if (m_strokes.empty())
        return {};
    // Moved out before pop_back destroys the element, since its points are still needed for the
    // area.
    const CMouseStroke s = std::move(m_strokes.back());
    m_strokes.pop_back();
    if (s.m_points.empty())
        return {};
    // Starts from the first point, because starting from zeros would stretch the area to the
    // origin. Points (10, 20) and (30, 5) with width 2 give left 8, top 3, right 32, bottom 22.
    TRect r{s.m_points[0].x, s.m_points[0].y, s.m_points[0].x, s.m_points[0].y};
    for (const TPoint& p : s.m_points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return {r.left - s.m_width, r.top - s.m_width, r.right + s.m_width, r.bottom + s.m_width};
}

void CPresentPage::RemoveStrokes(int n)
{
    // A count beyond the list empties it: without the min, 3 strokes minus 5 would wrap to a huge
    // unsigned size. Zero and negatives other than -1 do nothing.
    if (n == -1)
        m_strokes.clear();
    else if (n > 0)
        m_strokes.resize(m_strokes.size() - std::min(size_t(n), m_strokes.size()));
}

void CPresentPage::AddAnimation(std::vector<PresentMetafile> frames, std::vector<uint32_t> delays, const TRect& rect,
                                int32_t keep)
{
    auto a = std::make_unique<CPresentAnimation>();
    a->m_rect = rect;
    a->Set(std::move(delays), std::move(frames), keep);
    m_animations.push_back(std::move(a));
}

void CPresentPage::AddLink(const TRect& rect, int32_t kind, int32_t page, const QString& target)
{
    auto l = std::make_unique<CPresentLink>();
    l->Set(rect, kind, page, target);
    m_links.push_back(std::move(l));
}

void CPresentPage::AddOleArea(TCFrame* frame, const TRect& rect, const QString& text)
{
    auto o = std::make_unique<CPresentOleArea>();
    // The area keeps the bare frame pointer, so the frame must outlive its use here.
    o->Set(frame, rect, text);
    m_oleAreas.push_back(std::move(o));
}

// ---- Profile defaults ----

CPresentPageInfo::CPresentPageInfo()
{
    // Only these four fields come from the profile. Reading a stored page replaces them, since
    // Serialize sets the fixed defaults first, even when the read then fails.
    m_transition = fw::GetProfileInt(kDefaultsSection, "page effect", 0);
    m_gradientStyle = fw::GetProfileInt(kDefaultsSection, "color dir", 6);
    m_startColour = uint32_t(fw::GetProfileInt(kDefaultsSection, "start color", 0xFFFFFF));
    m_endColour = uint32_t(fw::GetProfileInt(kDefaultsSection, "end color", 0xFFFFFF));
}

CPresentFrameInfo::CPresentFrameInfo()
{
    // Without a profile entry the effect is 0, not the 43 of a plain CPresentFrame, so IsDefault
    // is false for such a new record.
    m_effect = fw::GetProfileInt(kDefaultsSection, "frame type", 0);
    m_delay = fw::GetProfileInt(kDefaultsSection, "frame delay", 1);
}

void RegisterPresentationFactories()
{
    FrameFactories().presentation = [] { return std::make_unique<CPresentFrameInfo>(); };
    PageFactories().showSettings = [] { return std::make_unique<CPresentPageInfo>(); };
}

void CPresentFrame::PlaySound() const
{
    if (fw::WaveOutDeviceCount() == 0 || !m_soundData)
        return;
    // The purge comes first, as it would otherwise stop the new sound. The fw:: is needed because
    // a plain PlaySound would find this method.
    fw::PlaySound(nullptr, fw::SND_PURGE);
    fw::PlaySound(m_soundData, fw::SND_MEMORY | fw::SND_ASYNC);
}
