// Line backgrounds and decorations: what lies under a line's glyphs (shading, reverse video,
// field highlight, the highlight list, summary marks) and over them (underlines, strike-out,
// hyperlink underlines, misspelling zigzags, bar tabs). User-interface thread only.
#pragma once

#include <cstdint>

namespace fw {
class DC;
}
struct TCDrawContext;
class TCFrame;
class TCLine;

// x: device x of the frame's left edge; y: device y of the baseline.
void DrawLineBackground(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments);
void DrawLineBackgroundVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y,
                                int segments);
// flags: the out flags DrawTextLine reported.
void DrawLineDecorations(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y, int segments,
                         uint8_t flags);
void DrawLineDecorationsVertical(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, TCLine* line, int x, int y,
                                 int segments, uint8_t flags);
// One underline run in an underline style (bits 0x3E of attribute byte 17).
void DrawUnderlineRun(fw::DC* dc, int x1, int y1, int x2, int y2, int style, int width, uint32_t colour);
