// Frame fitting after composing: shifts the lines of a vertically centred or bottom-aligned
// frame by its free space, and grows and shrinks auto-size text boxes (and the shape around
// them) to their text.
//
// Free functions; user-interface thread only.
#pragma once

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;

// 1 when lines were moved.
int AlignFrameTextVertically(CZelDoc* doc, TCFrame* frame, int moveObjects);
int AlignFrameTextTop(CZelDoc* doc, TCFrame* frame, int moveObjects);
// Undoes an alignment shift and composes on; the converged line or null.
TCLine* PullFrameTextToTop(CZelDoc* doc, TCFrame* frame);
// 1 when the box grew.
int GrowAutoSizeTextBox(TCPage* page, TCFrame* frame);
// 1 when the box size changed.
int FitAutoSizeTextBox(TCPage* page, TCFrame* frame, int reflowAround);
int FitShapeToTextBox(CZelDoc* doc, TCPage* page, TCFrame* frame);
