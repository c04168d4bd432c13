// The stacking order of the selected frames, group frames made and dissolved, mirrored frames, a
// frame selected by its id and the upkeep of frames whose anchor went. The order is the order of
// the frame list that holds a frame: its head is drawn first (lowest); behind-text frames come
// before the front frames. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCPage;
class TCSelectionSet;
class TCZelOp;

// Bits of a frame's flags word read and written here.
namespace frameflags {
constexpr uint32_t kWrapSide = 0x30;        // first byte, bits 4-5
constexpr int kWrapShift = 4;
constexpr uint32_t kSavedWrap = 0xC00000;   // third byte, bits 6-7: the wrap side before grouping
constexpr int kSavedWrapShift = 22;
} // namespace frameflags

// To front (8403), to back (8404), forward (8405) and backward (8406) on the selection.
void BringToFront(TCZelOp& op);
void SendToBack(TCZelOp& op);
void BringForward(TCZelOp& op);
void SendBackward(TCZelOp& op);
// The first frame above (below) the frame in the list whose rectangle touches or overlaps its
// own; crossing between the layers, the frame changes layer and the frame it goes after (before)
// is returned. Null at the end of the list.
TCFrame* FindOverlapAbove(TCFrameList* list, TCFrame* frame);
TCFrame* FindOverlapBelow(TCFrameList* list, TCFrame* frame);

// Groups two or more selected frames into a group frame, selected alone; 1 when done (also with
// fewer frames, where nothing changes), 0 when it could not be made.
int GroupFrames(TCZelOp& op);
// The group frame of the selected frames (behind-text members first), put in the last selected
// frame's place; null with fewer than two.
TCFrame* MakeGroupFrame(TCZelOp& op);
// The same over the given frames, all in one frame list (other callers, e.g. readers that build
// groups); the frames need not be selected. Null with fewer than two.
TCFrame* MakeGroupFrame(CZelDoc* doc, const std::vector<TCFrame*>& frames);
// The wrap sides of the selected frames in the order the group will hold them.
bool CollectGroupWrapSides(TCZelOp& op, std::vector<uint16_t>& sides);
// Dissolves the selected groups; 1, 0 when the first frame is anchored like a character.
int UngroupFrames(TCZelOp& op);
// Each selected group gives its members back to its list in its place, selected, anchored and
// floating, with their old wrap sides. -1 for an empty selection, else 1; hadWrap tells whether a
// dissolved group had a wrap side.
int DissolveGroups(TCZelOp& op, bool& hadWrap);
// The union of the list's rectangles; all 0 for an empty list.
void GetFrameListBounds(TCFrameList* list, TRect& out);

// Mirrors the unlocked selected frames; no undo record and no macro action of their own.
void FlipSelected(TCZelOp& op, bool vertical);
// One frame mirrored in place; false when its type is not mirrored.
bool FlipFrame(TCFrame* frame, bool vertical);

// Selects the frame with the id on body page pageNumber (1-based); 0 without a selection set.
int SelectFrameById(TCZelOp& op, int pageNumber, int32_t id);
// Deletes the floating frames of the page whose anchor is found in none of the page's text.
void DeleteOrphanFrames(CZelDoc* doc, TCPage* page);
// A selected connector joined at either end to a locked frame.
bool SelectionHasLockedLinkEnd(CZelDoc* doc, TCSelectionSet* selection);
