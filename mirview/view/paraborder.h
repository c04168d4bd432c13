// Paragraph borders and shading, drawn for a whole text frame at a time around runs of
// consecutive laid-out lines whose paragraphs carry equal settings, so that neighbouring
// paragraphs with the same border or shading share one box. User-interface thread only.
#pragma once

#include <cstdint>

namespace fw {
class DC;
}
struct TCDrawContext;
class TCDrawLine;
class TCDrawRectangle;
class TCFrame;
class TCLine;
class TCLineList;
class TCParaAttArray;

// Fills the shading of every shaded run of the frame; marks the frame when a paragraph of it has
// a border.
void DrawFrameShading(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame);
// Draws the borders of every bordered run (boxes through rectObject, sides and rules through
// lineObject).
void DrawFrameBorders(TCDrawRectangle* rectObject, TCDrawLine* lineObject, fw::DC* dc, TCDrawContext* ctx,
                      TCFrame* frame);

// Run finders: the first laid-out line from `from` on whose paragraph is shaded (bordered), null
// when a line not laid out comes first or none is; and the last line of the run that starts there.
TCLine* FindShadedLine(const TCParaAttArray* paras, TCFrame* frame, TCLineList* lines, TCLine* from);
TCLine* ExtendShadedRun(const TCParaAttArray* paras, TCFrame* frame, TCLineList* lines, TCLine* first);
TCLine* FindBorderedLine(const TCParaAttArray* paras, TCLineList* lines, TCLine* from);
TCLine* ExtendBorderedRun(const TCParaAttArray* paras, TCLineList* lines, TCLine* first);
