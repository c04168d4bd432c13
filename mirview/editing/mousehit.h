// TCMouseHit: the program's one mouse hit record. The view fills it from each mouse message (the
// client and device points, the message and its key state), the press-and-drag classifier gives
// it a click state, the operation object's hit test gives it the page, frame and kind under the
// point, and the cursor is chosen from it. The classifier's history is program-wide: one gesture
// may pass between views. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QPoint>
#include <Qt>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCPage;

struct TCMouseHit {
    // Click states.
    enum : uint8_t { kIdle = 0, kPressed = 1, kDragReleased = 3, kClicked = 4, kDragging = 5, kHeld = 6 };
    // Hit kinds (the ones the dispatch and the cursor read by number).
    enum : uint8_t {
        kNothing = 0, kSelectedText = 11, kGuideVertical = 12, kGuideHorizontal = 13, kFrameBody = 14,
        kInlineBody = 15, kCellText = 23, kText = 24, kVerticalText = 25, kField = 26, kMagnifier = 32,
        kOverflowBox = 33,
    };

    uint8_t drawn = 0;
    uint8_t clickState = kIdle;
    uint8_t bodyMark = 0;
    uint8_t hitKind = kNothing;
    int32_t index = -1;
    TCPage* page = nullptr;
    TCFrame* frame = nullptr;
    TCFrame* linkTarget = nullptr;
    QPoint device;     // the view's logical pixels
    TPoint pagePoint;  // twips from the page's top-left corner
    QPoint client;     // client pixels
    uint32_t message = 0;
    uint32_t keyState = 0;
    uint8_t endKey = 0;
    uint8_t objectDone = 0;
    std::vector<TPoint> tracked;

    // Zeroes every field and frees the tracked points.
    void Reset() { *this = TCMouseHit(); }
    // Adds a sample of the left button to the program-wide history and classifies the last three
    // (oldest first); the click state, which is also returned.
    int TrackButton(bool buttonDown);
    // The cursor for the hit in a mouse mode and tool state; 0 keeps the current one.
    int ChooseCursor(int mode, int tool, const CZelDoc* doc, bool controlHeld) const;
    // Sets the chosen cursor (no change for 0).
    void UpdateCursor(int mode, int tool, const CZelDoc* doc, bool controlHeld) const;
    // The modal input pump of the engine's mouse loops: delivers the program's events until a
    // mouse event or a press of Esc or Enter arrives, records that one in place of delivering it
    // (message, key or MK_ key-state word, the point relative to the receiving widget, end key 1
    // for Esc and 2 for Enter) and returns 1. Returns 0 when the application quits. A key's
    // record keeps the last mouse point.
    int NextInput();

    // The classifier's history (newest sample in bit 0), moved flag and press point.
    static void ResetClassifier();
};

// The program's one hit record.
TCMouseHit& MouseHit();

// The MK_ key-state word of a mouse event's buttons and modifiers (MK_ALT while Alt is held).
uint32_t MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys);

// The handle size of the last hit test: device pixels and page units, each kept to 8 bits as the
// pixel count, the page units whole.
struct TCHandleSize {
    int pixels = 0;
    int pageUnits = 0;
};
TCHandleSize& LastHandleSize();
