// Finding a frame by id anywhere in a document, table cells included: the document's own lookup
// covers its anchored lists and pages but not the cells inside tables.
//
// User-interface thread only. Null arguments give null (or false).
#pragma once

#include <cstdint>

class CZelDoc;
class TCFrame;

// The frame with the id: the document's lookup first, then the cell frames of every table anchored
// in the body or the master pages (tables nested in cells are anchored there too).
TCFrame* FindFrameOrCellById(CZelDoc* doc, int32_t id);
// Whether any frame of the document, a cell of any table included, holds the id.
bool FrameIdHeld(CZelDoc* doc, int32_t id);
