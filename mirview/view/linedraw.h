// Text line drawing: one laid-out line's character nodes put on the device at the positions the
// typesetter stored, through the glyph runs. The line draws no backgrounds or decorations of its
// own; it reports through out flags which decoration passes it needs. User-interface thread only.
#pragma once

#include <cstdint>

namespace fw {
class DC;
}
struct TCDrawContext;
class CZelDoc;
class TCFrame;
class TCLine;

// Out flags of DrawTextLine (only ever set).
enum : uint8_t {
    kLineNeedsUnderline = 0x01, // underline, strike-out or hyperlink pass
    kLineHasBarTabs = 0x02,
    kLineHasSpellMarks = 0x04,
    kLineHasSummaryMarks = 0x08,
};

// x: device x of the frame's left edge; y: device y of the baseline; width: device width of the
// frame.
void DrawTextLine(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int width,
                  int segments, uint8_t* outFlags);
// Vertical writing: x the device x of the line's axis, y the device y of the frame top, width the
// frame's device height.
void DrawTextLineVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int width,
                          int segments, uint8_t* outFlags);

// Sets the document's current field to the field enclosing the line's start (a line that begins
// inside a field); none when no open field start precedes it.
void SetFieldAtLineStart(CZelDoc* doc, TCLine* line);

// Whether a node is drawn as text: kinds 0 and 7, and kind 4 with flag 0x04 without 0x20.
bool IsTextNode(uint8_t kind, uint8_t flags);
