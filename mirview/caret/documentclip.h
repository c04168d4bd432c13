// The document clip: whole pages carried from one document into another (or into the same one)
// through the program's one pending pages clip. Copying fills it; each insertion works on a fresh
// working copy, so the same pages go in any number of times with frames, fields and pictures of
// their own. User-interface thread only.
#pragma once

#include <memory>

class CZelDoc;
class TCFrameList;
class TCLine;
struct TCClipData;

// "The clip holds several pages: the objects of all of them are placed on this page."
constexpr int kPlaceSeveralPagesMessage = 21823;

// Copies pages first..last (1-based) of the document into a new pending document clip; a range
// past the document's pages makes none and keeps the previous one.
void CopyPagesToDocumentClip(CZelDoc* doc, int first, int last);
// Inserts the pending clip's pages before (before set) or after page p; the pages inserted.
int InsertDocumentClip(CZelDoc* doc, int p, bool before, bool notice);
// Puts copies of the pending clip's anchored frames on a body page; how many of them float.
int PlaceDocumentClipFrames(int pageNumber, CZelDoc* doc);
// The note references of the carried text between first and last whose notes do not travel with
// it become number marks (footnotes outside firstNumber..lastNumber, every endnote). Non-zero when
// one changed; the first and last body lines that changed go out.
int MarkCarriedNoteReferences(TCFrameList* anchored, TCLine* first, TCLine* last, int firstNumber, int lastNumber,
                              TCLine** changedFirst, TCLine** changedLast);

// The pending document clip; null until pages were copied.
TCClipData* PendingDocumentClip();
// Deletes it (at exit).
void ReleasePendingDocumentClip();
// Takes the pending clip out of the store, which is left empty (null when none is pending), so
// that a command can use the store for pages of its own and give the user's clip back after.
std::unique_ptr<TCClipData> TakePendingDocumentClip();
// Makes a clip taken earlier the pending one again; the clip pending now is deleted.
void RestorePendingDocumentClip(std::unique_ptr<TCClipData> clip);
