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
