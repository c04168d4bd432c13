// Colour-mapped playback of the show's item metafiles: text colours inverted or replaced by the
// show's colour pairs (and, when asked, table pens and brushes), drop shadows under text, the
// program's marker comments followed so that embedded objects keep their own colours, marked
// translucent polygons filled anti-aliased, embedded DIBs drawn through the image engine.
// Classic metafiles only, played record by record through the framework's record player.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "framework/gdi/dc.h"

namespace fw {
class WmfRecordPlayer;
class RecordView;
}

// The kinds of the marker records open at the current record, innermost last.
class MarkerKindStack {
public:
    void Push(uint16_t kind) { m_kinds.push_back(kind); }
    // Removes the innermost kind when it is the given one.
    void PopIf(uint16_t kind)
    {
        if (!m_kinds.empty() && m_kinds.back() == kind)
            m_kinds.pop_back();
    }
    uint16_t Top() const { return m_kinds.empty() ? 0 : m_kinds.back(); }
    size_t Size() const { return m_kinds.size(); }

private:
    std::vector<uint16_t> m_kinds;
};

// What the player needs for one item's playback, filled by the show's page set.
struct MetafileColorContext {
    fw::DC* workDC = nullptr;
    int32_t shadow = 0;
    int32_t invertAll = 0;
    int32_t invertBlack = 0;
    fw::COLORREF textColour = 0;
    fw::COLORREF shadowColour = 0;
    int32_t shadowOffset = 0;
    std::vector<std::pair<fw::COLORREF, fw::COLORREF>> pairs; // from, to
    int32_t tableColours = 0;
    std::unique_ptr<MarkerKindStack> markers;
};

// Metafile function numbers the player handles itself.
enum : uint16_t {
    kMetaSaveDC = 0x001E, kMetaRestoreDC = 0x0127, kMetaSetMapMode = 0x0103, kMetaSetBkColor = 0x0201,
    kMetaSetTextColor = 0x0209, kMetaSetTextAlign = 0x012E, kMetaSelectObject = 0x012D,
    kMetaCreatePenIndirect = 0x02FA, kMetaCreateBrushIndirect = 0x02FC, kMetaCreateFontIndirect = 0x02FB,
    kMetaTextOut = 0x0521, kMetaExtTextOut = 0x0A32, kMetaEscape = 0x0626, kMetaStretchDib = 0x0F43,
};
// The signature of the program's marker comments.
constexpr uint32_t kMarkerSignature = 0x92600129;

fw::COLORREF MapColor(const MetafileColorContext& ctx, fw::COLORREF c);
// The colour for a text record (sets it on the work DC); 1 when it differs from the context's.
int ApplyTextColor(MetafileColorContext& ctx);

// Plays a classic metafile into ctx.workDC under the DC's own mapping, record by record through
// PlayColorMappedRecord; perRecord, when given, sees each record first and may take it over
// (true: handled). False when the metafile is damaged (records before the damage are drawn).
bool PlayColorMappedMetafile(std::span<const uint8_t> wmf, MetafileColorContext& ctx,
                             const std::function<bool(uint16_t function, std::span<const uint8_t> record,
                                                      fw::WmfRecordPlayer& player)>& perRecord = {});
// One record; always 1, as the enumeration callback it stands for.
int PlayColorMappedRecord(fw::WmfRecordPlayer& player, std::span<const uint8_t> record, MetafileColorContext& ctx);
// Outputs a META_TEXTOUT record's string at (x, y) as the record holds it.
void DrawTextRecord(fw::DC& dc, std::span<const uint8_t> record, int x, int y);
// The text a META_TEXTOUT record outputs (for measuring).
QString TextRecordString(const fw::DC& dc, std::span<const uint8_t> record);
