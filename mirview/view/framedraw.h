// Frame drawing: TCFrame::Draw and its helpers (declared with TCFrame and TCFrameList, defined in
// framedraw.cpp), and the options they read. User-interface thread only.
#pragma once

#include <cstdint>

class TCFrame;

// Boundary colours of the screen outlines (options; -1 none).
struct TCFrameBoundaryColours {
    uint32_t body = 0x808080;
    uint32_t textBox = 0x000000;
    uint32_t textBoxAlt = 0x808080;
};
// Read from the program's options when they are loaded, else the defaults above.
TCFrameBoundaryColours GetFrameBoundaryColours();

// Frames whose text is drawn by frame text drawing.
bool IsTextDrawnFrame(const TCFrame* frame);

struct tagDRAWSHAPE;
struct TCDrawContext;
namespace fw {
class DC;
}
// The graphic pass of a frame (the shadow of its graphic object and of a drawing object's
// content, with the fill into a description), reporting the shape's exact geometry for a
// picture fill; false when the frame has no shape.
bool DrawFrameGraphic(TCFrame& frame, fw::DC* dc, TCDrawContext* ctx, tagDRAWSHAPE* report);
