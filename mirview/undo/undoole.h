// The embedded items of frames that an undo record keeps and then lets go for good: collected
// from a frame list (group members too) and discarded, each leaving its manager's kept-item list.
// No embedded object ever runs here, so none needs closing. User-interface thread only.
#pragma once

#include <vector>

class TCFrame;
class TCFrameList;

// Appends every OLE frame of the list to out, descending into groups.
void CollectOleFrames(std::vector<TCFrame*>& out, TCFrameList* list);
// For each OLE frame that has an item: the item leaves the kept items of its document's undo
// manager and goes; the frame keeps no content. Other frames are skipped.
void DiscardOleFrames(const std::vector<TCFrame*>& frames);
