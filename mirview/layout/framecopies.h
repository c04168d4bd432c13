// Deep copies of frames, of text with everything anchored in it, and of pages, for copy and paste,
// undo records, the table editor and page clips. A copy into a clip of kind 2 (a copy inside the
// document) or without a clip gets new frame ids and records the old and new ids so links and
// captions can be re-pointed; other clips keep the ids. The frame's own field-by-field copies are
// TCFrame::CopyTo and TCFrame::CopyToForUndo. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLineList;
class TCPage;
class TCPageArray;
struct TCClipData;

// Pairs (old id, new id), appended in copy order.
using TCIdPairArray = std::vector<std::pair<int32_t, int32_t>>;

TCFrame* CopyFrameObject(CZelDoc* doc, TCFrame* frame, TCClipData* clip, TCIdPairArray* ids, TCIdPairArray* links);
TCFrame* CopyFrameToClip(CZelDoc* doc, TCFrame* frame, TCClipData* clip);
std::unique_ptr<TCFrameList> CopyFrameListWithIds(CZelDoc* doc, TCFrameList* list, TCClipData* clip, TCIdPairArray* ids,
                                                  TCIdPairArray* links);
std::unique_ptr<TCFrameList> CopyFrameListToClip(CZelDoc* doc, TCFrameList* list, TCClipData* clip);
TCFrame* DuplicateFrame(TCFrame* frame);
TCFrame* DuplicateFrameForUndo(TCFrame* frame);
// Gives the copy its own presentation settings, record information, graphic attributes and
// content (the copy's content must not be set yet).
void CopyFrameAttachments(TCFrame* copy, const TCFrame* source);
std::unique_ptr<TCFrameList> CopyFrameList(TCFrameList* list);
std::unique_ptr<TCFrameList> CopyFrameListForUndo(TCFrameList* list);
// Copies of the lines with their nodes; anchored frames, fields, bookmarks and notes follow the
// clip's rules. Null for a null list.
std::unique_ptr<TCLineList> CopyLinesForClip(CZelDoc* doc, const TCLineList* lines, TCClipData* clip, TCIdPairArray* ids);
// Copies of the lines and their nodes only.
std::unique_ptr<TCLineList> CopyLineList(const TCLineList* lines);
std::unique_ptr<TCPage> CopyPageForClip(CZelDoc* doc, TCPage* page, TCClipData* clip, int pageIndex);
std::unique_ptr<TCPage> CopyPage(TCPage* page);
std::unique_ptr<TCPageArray> CopyPageArray(TCPageArray* pages);
