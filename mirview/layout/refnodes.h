// Reference nodes: before text, frames or pages are deleted, cut or moved, these collectors gather
// copies of the nodes that refer to other objects of the document (bookmark marks, note
// references, anchored frames, field starts), descending into anchored frames, groups and table
// cells. Also: whether the selected frames are all locked, the narrowest and widest width a
// frame's text asks for, and two small array services.
//
// Stateless; the caller owns the arrays. UI thread only.
#pragma once

#include <vector>

class CZelDoc;
class TCCharNodeArray;
class TCFrame;
class TCFrameList;
class TCLineList;
class TCPage;
class TCSelectionSet;
class TCUndoRecord;

// 1 when at least one node was collected; 0 at once when the list or one of the first three
// arrays is missing. The field array is optional.
int CollectReferenceNodes(CZelDoc* doc, TCLineList* lines, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
    TCCharNodeArray* objects, TCCharNodeArray* fields = nullptr);
int CollectFrameReferenceNodes(CZelDoc* doc, TCFrame* frame, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
    TCCharNodeArray* objects);
int CollectFrameListReferenceNodes(CZelDoc* doc, TCFrameList* list, TCCharNodeArray* bookmarks,
    TCCharNodeArray* notes, TCCharNodeArray* objects);
// The page's body frames, then its note, header and footer frames.
int CollectPageReferenceNodes(CZelDoc* doc, TCPage* page, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
    TCCharNodeArray* objects);
// The selected frames that hold text or cells; groups and drawing frames are skipped.
int CollectSelectionReferenceNodes(CZelDoc* doc, TCSelectionSet* selection, TCCharNodeArray* bookmarks,
    TCCharNodeArray* notes, TCCharNodeArray* objects);

// 1 when the selection holds frames and every one is locked.
int SelectionHasLockedFrame(TCSelectionSet* selection);
// The frame's horizontal text insets (left plus right, at least 15); the narrowest and widest
// widths its text asks for, in twips (both 0 without lines).
int GetFrameMinTextWidth(CZelDoc* doc, TCFrame* frame, int& minWidth, int& maxWidth);
// Deletes every element, then empties the array.
void DeleteArrayObjects(std::vector<TCUndoRecord*>& objects);
