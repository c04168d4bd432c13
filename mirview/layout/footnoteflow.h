// Footnotes at frame overflow: before text leaves a full body frame, the footnote text whose
// reference is about to move goes along, so that a note always sits on its reference's page.
//
// Free functions over the document model; user-interface thread only.
#pragma once

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;

// First footnote number referenced from the line to the end of the frame's list; 0 for none.
int FindFootnoteToMove(CZelDoc* doc, TCFrame* frame, TCLine* line);
// The same over the frame from the line and the page's later body frames.
int FindFootnoteInFrames(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line);
// 1 when the footnote's text was moved.
int PlaceFootnoteOnPage(CZelDoc* doc, TCPage* page, TCFrame* frame, int note);
int MoveFootnoteTextToNextPage(CZelDoc* doc, TCPage* page, int note);
