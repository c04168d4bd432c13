// The HTML import's layout fix-ups: once the imported text has been composed, the places the
// reader could only give relative to the flowing text, and the sizes it could only give as a
// percentage of the frame something stands in, are worked out from the laid-out lines and
// frames, and the no-break blanks the page used for spacing become what the document means by
// them. User-interface thread only; one import at a time.
#pragma once

#include <cstdint>
#include <unordered_map>

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLine;
class TCZelOp;

// A place known only from the flowing text is stored as value - 2000000; anything below -999999
// is such a value.
inline constexpr int32_t kProvisionalBase = 2000000;
inline bool IsProvisionalOffset(int32_t v) { return v < -999999; }
inline int32_t DecodeProvisionalOffset(int32_t v) { return v + kProvisionalBase; }

// What the reader asks of a frame it made: a width or height of -100 to -1 is that percentage of
// the frame it stands in (0 asks nothing); keepsAspect lets the height follow a requested width
// (a picture given only its width); pending until the fix-ups have settled the frame.
struct TCImportedFrameRequest {
    int32_t widthRequest = 0;
    int32_t heightRequest = 0;
    bool keepsAspect = false;
    int32_t naturalWidth = 0, naturalHeight = 0; // the shape keepsAspect holds to
    bool pending = false;
};

// The requests of the import that runs, by frame id (a frame deleted meanwhile names nothing).
class TCImportedLayoutRequests {
public:
    TCImportedFrameRequest& Of(const TCFrame* frame);
    TCImportedFrameRequest* Find(const TCFrame* frame);
    bool IsPending(const TCFrame* frame);
    void Clear() { m_frames.clear(); }
    bool Empty() const { return m_frames.empty(); }

private:
    std::unordered_map<int32_t, TCImportedFrameRequest> m_frames;
};
TCImportedLayoutRequests& ImportedLayoutRequests();

// The frame a line's places are measured from: a body text frame or a floating frame; a cell
// goes on to its table's frame, a frame in the text to the frame its anchor stands in.
TCFrame* FindAnchorBasisFrame(CZelDoc* doc, TCLine* line);
// The frame's top as a page of printed layout shows it below a 120-twip head (web layout: its
// own top).
int32_t GetFrameTopInPage(CZelDoc* doc, TCFrame* frame);
// Settles the offsets of the floating frames still waiting on the reader, through a frame's text
// (the body's with none given) and every frame found in it.
void ResolveImportedPositions(CZelDoc* doc, TCFrame* frame);
// A frame's requested percentage sizes against its basis frame, its fit into a cell; clears the
// frame's pending mark.
void ResolvePercentSize(CZelDoc* doc, TCZelOp* op, TCFrame* frame, TCFrame* basis);
// The no-break blanks and the anchored frames' sizes and sides of the basis frame's lines from
// first (its first line when null) to last (the chain's end when null), into the frames met.
void ApplyImportedLayout(CZelDoc* doc, TCZelOp* op, TCFrame* basis, TCLine* first, TCLine* last);
void ApplyImportedLayoutToGroup(CZelDoc* doc, TCZelOp* op, TCFrameList* members);
void ApplyImportedLayoutToTable(CZelDoc* doc, TCZelOp* op, TCFrame* tableFrame);
