// Text wrap around frames: the per-page array of wrap records, the free segments of a line band
// once the wrap regions of the page and of the frames anchored in the text are cut out, the
// vertical limits the typesetter places lines against, and the reflows after wrap changes.
//
// The region buffer and the segment list are the caller's vectors: they keep their capacity from
// band to band, so placing a line allocates nothing once they have grown, and there is no cap on
// the number of regions a band may meet. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/framecontent.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLine;
class TCPage;

// One frame that text must avoid; 24 bytes in the file, page coordinates in twips.
struct TCRunAround {
    static constexpr uint32_t kSize = 24;
    uint32_t m_frameId = 0;
    int32_t m_left = 0;   // frame left minus its outer left margin
    int32_t m_top = 0;    // frame top minus its outer top margin
    int32_t m_right = 0;  // frame right plus its outer right margin
    int32_t m_bottom = 0; // frame bottom plus its outer bottom margin
    uint8_t m_wrapSide = 0;
    uint8_t m_inlineWrap = 0;
    uint8_t m_placement = 0;
    uint8_t m_reserved = 0;
    bool operator==(const TCRunAround&) const = default;
};

// The wrap records of one page, stored right after the page record (element 0x11011700).
class TCRunAroundArray : public TCModelAttachment {
public:
    static constexpr uint32_t kTag = 0x11011700;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9050;

    // Writes or reads the element; a failed read shows its message and throws fw::UserException.
    void Serialize(fw::Archive& ar) override;

    // Index of the first record with the frame id, or -1.
    int FindByFrameId(uint32_t id) const;
    // Adds the frame's record, or refreshes the existing one in place. Null does nothing.
    void AddRunAround(const TCFrame* frame);

    int GetCount() const { return int(m_records.size()); }
    const TCRunAround& GetAt(int index) const { return m_records[size_t(index)]; }
    const std::vector<TCRunAround>& Records() const { return m_records; }
    void RemoveAll() { m_records.clear(); }
    // Record-by-record copy (page copies).
    void CopyFrom(const TCRunAroundArray& other) { m_records = other.m_records; }

private:
    std::vector<TCRunAround> m_records;
};

// Registers the page's factory of wrap arrays (called once at start-up). The layout's flow
// services reach the reflows, rebuild and line bottom below through InstallFlowServices.
void RegisterTextWrapFactories();

// Frame flag fields that decide wrapping.
int GetFrameWrapSide(const TCFrame* frame);   // bits 4-5
int GetFrameInlineWrap(const TCFrame* frame); // bits 6-7

// ---- page-level maintenance ----

// The page's wrap array, or null when it has none.
TCRunAroundArray* GetRunAroundArray(const TCPage* page);
// The page's wrap array, made when missing; null for a null page.
TCRunAroundArray* EnsureRunAroundArray(TCPage* page);
void AddFrameToRunAround(TCPage* page, const TCFrame* frame);
void AddGroupToRunAround(TCPage* page, const TCFrameList* members);
void RebuildRunAroundArray(TCPage* page);
// 1 when the frame, or for a group any member at any depth, has a wrap side.
int FrameHasWrapSide(const TCFrame* frame);

// ---- line-band geometry ----

// A free stretch of a band: x range (y range in vertical writing). (0, 0) is an empty slot.
struct TCLineSegment {
    int32_t start = 0;
    int32_t end = 0;
    bool IsEmpty() const { return start == 0 && end == 0; }
    bool operator==(const TCLineSegment&) const = default;
};
using TCLineSegments = std::vector<TCLineSegment>;
// Wrap regions of one band (left, top, right, bottom in page twips).
using TCWrapRegions = std::vector<TRect>;

// Free segments of the band for the line; 0 when the band is fully blocked.
int ComputeLineSegments(CZelDoc* doc, TCFrame* frame, TCLine* line, const TRect& band, TCPage* page,
                        TCLineSegments& segments);
// Appends the page records that meet the band; a blocking record (side 2) leaves the band itself
// as the only region. Returns the region count.
int CollectPageWrapRegions(const TCPage* page, const TRect& band, TCWrapRegions& regions);
// Appends the regions of the frames anchored in the text up to the line. Returns the new count.
int CollectTextWrapRegions(CZelDoc* doc, TCFrame* frame, TCLine* line, const TRect& band,
                           TCWrapRegions& regions, bool vertical);
// Whether the walks above remember what they passed for the next line (on by default); switching
// forgets. Tests compare layouts both ways.
void SetTextWrapWalkMemo(bool on);
// For the walks' memos: a frame of the document that names the line as its anchor line (0 when
// none does), and whether that frame still does, so a remembered line can be trusted.
int32_t AnchorWitness(CZelDoc* doc, const TCLine* l);
bool StillAnchored(CZelDoc* doc, const TCLine* l, int32_t witness);
// Searches a group's members; 0 to go on, else the final count (1 after a blocking member).
int CollectGroupWrapRegions(TCLine* anchorLine, int nodeIndex, const TCFrameList* members, const TRect& band,
                            TCWrapRegions& regions, bool vertical);
// The stretch [start, end) less every region's x range (y range in the vertical variant).
int SubtractWrapRegions(const TCWrapRegions& regions, int32_t start, int32_t end, TCLineSegments& segments);
int SubtractWrapRegionsVertical(const TCWrapRegions& regions, int32_t top, int32_t bottom,
                                TCLineSegments& segments);
// Makes the list the single segment (start, end); returns 1.
int SetLineSegment(TCLineSegments& segments, int32_t start, int32_t end);
// First non-empty segment at or after index; -1 when none or the index is outside the list.
int FindNextLineSegment(const TCLineSegments& segments, int index);
// Start and width of a segment; 0 for an index outside the list.
int GetLineSegment(const TCLineSegments& segments, int index, int32_t& start, int32_t& width);

// ---- vertical limits used by the typesetter ----

int32_t GetLineBottom(CZelDoc* doc, const TCFrame* frame, const TCLine* line);
int32_t GetRoomBelowLine(CZelDoc* doc, const TCPage* page, const TCFrame* frame, int32_t y);
int32_t GetHeaderOverlap(const TCPage* page, const TCFrame* frame);
int32_t GetFootAreaOverlap(const TCPage* page, const TCFrame* frame);
int32_t GetFootAreaTop(const TCPage* page, const TCFrame* frame);

// ---- reflow after wrap changes ----

void ReflowPageText(CZelDoc* doc, TCPage* page);
void ReflowAroundFrame(CZelDoc* doc, TCFrame* frame, bool caretInTable);

// What text wrap asks of subsystems built elsewhere. Unset hooks make the step do nothing,
// except where a default is named. Cell continuation, cell text reflow and the caret are asked
// through the layout's flow services.
struct TCTextWrapServices {
    // Lays the lines from..to out again and repaints them (unset: the reflow drivers).
    std::function<void(CZelDoc* doc, TCLine* from, TCLine* to, int mode)> reflowAndRepaint;
    // Moves the text of source's frame into the empty frame; true when it moved (unset: the
    // overflow's line move).
    std::function<bool(CZelDoc* doc, TCLine* source, TCFrame* into)> moveTextInto;
    // The line and node index of the frame's anchor on its page.
    std::function<bool(CZelDoc* doc, TCPage* page, int32_t frameId, TCLine*& line, int& index)> findFramePosition;
    // A cell continued over table pieces is queued and its height fitted at once.
    std::function<void(CZelDoc* doc, TCFrame* cellFrame)> queueCellForFit;
    // The caret stands in cell text of that table frame's current table.
    std::function<bool(CZelDoc* doc, TCFrame* tableFrame)> caretInTableOf;
    std::function<void(CZelDoc* doc)> syncTableCellSelection;
    // Wait cursor for the length of a page reflow (on, then off).
    std::function<void(bool on)> waitCursor;
};
TCTextWrapServices& TextWrapServices();

// The wait cursor for the length of a scope (an operation, a replay step).
class TCWaitCursorScope {
public:
    TCWaitCursorScope()
    {
        if (TextWrapServices().waitCursor)
            TextWrapServices().waitCursor(true);
    }
    ~TCWaitCursorScope()
    {
        if (TextWrapServices().waitCursor)
            TextWrapServices().waitCursor(false);
    }
    TCWaitCursorScope(const TCWaitCursorScope&) = delete;
    TCWaitCursorScope& operator=(const TCWaitCursorScope&) = delete;
};

// The wrap commands of the operation object, over its selected frames (the editing engine's
// TCZelOp::SetWrapSide and TCZelOp::SelectionHasWrappedFrame forward here).
// With frames: each gets side & 3, the first one's page is rebuilt and reflowed. Without: the
// side becomes the document's default for new frames. Either way the document is modified.
void SetWrapSideOfFrames(CZelDoc* doc, const std::vector<TCFrame*>& selected, int side);
// 1 at the first frame with a wrap side (with recompose, its anchoring cell text is composed
// again first); 0 otherwise.
int SelectionHasWrappedFrame(CZelDoc* doc, const std::vector<TCFrame*>& selected, bool recompose);
