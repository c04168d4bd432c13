// The relayout entry for text changed inside a table cell.
#pragma once

#include "framework/document.h"

class CZelDoc;
class TCFrame;
class TCLine;

// Lays the cell's lines from first to last out again and moves the edge under the cell by what
// its text now needs (kind 1: only when it needs more). Locked cells keep their height.
void ReflowCellText(CZelDoc* doc, TCFrame* frame, TCLine* first, TCLine* last, int kind, int flags,
                    fw::Document::Listener* view);
