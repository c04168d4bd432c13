// The program-wide values of one text-selection gesture (from a press to its release): the drag
// state, the press point and frame, the nested-press marks, the column-block flag, the end painted
// last and the last drag point. They are program-wide because one gesture may pass from one view
// to another; they are only valid between a press and its release. User-interface thread only.
#pragma once

#include <QPoint>

class TCFrame;
class TCLine;

struct TCSelectGesture {
    // 0 idle, 2 pressed in text, 4 extending a text selection, 5 pressed inside the selection.
    int dragState = 0;
    QPoint press;
    TCFrame* pressFrame = nullptr;
    bool nested = false;
    TCFrame* holder = nullptr;
    bool stillInside = false;
    // Where the selection began inside a nested text box, to return to when the point comes back.
    TCLine* boxAnchorLine = nullptr;
    int boxAnchorIndex = 0;
    int tableAnswer = 1;
    bool column = false;
    TCLine* lastLine = nullptr;
    int lastIndex = 0;
    QPoint lastDrag;
    bool reversed = false;
    // Set by a drag step outside the window: the view feeds the last point again after this many
    // milliseconds (0: no repeat).
    int repeatDelay = 0;
};

TCSelectGesture& SelectGesture();
