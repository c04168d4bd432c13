// Note areas: the frames (type 18) at the foot of body frames that hold footnote texts. Making and
// sizing them, putting a new footnote's text into one, and keeping them right while the pages are
// laid out: after a composed body line holding footnote references its frame's area takes those
// notes' texts, growing upwards as far as the line allows and passing what does not fit to the
// next body frame's area. In vertical text every rule turns a quarter (the area lies at the left
// edge, its near edge is its right edge, its extent its width).
//
// Free functions over the document model, called inside the layout or an edit; user-interface
// thread only.
#pragma once

#include <cstdint>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;
class TCZelOp;

// The area serving a body frame: the one its id names, else one naming the body frame.
TCFrame* NoteAreaOf(TCFrame* body);
// The body frame an area serves.
TCFrame* BodyOfNoteArea(TCFrame* area);

// A new area for the body frame with the rectangle, linked to it (not yet in a list).
TCFrame* CreateFootnoteFrame(CZelDoc* doc, TCFrame* body, const TRect& rect);
// A new area whose content is one new note text line.
TCFrame* CreateFootnoteAreaWithText(CZelDoc* doc, TCFrame* body, const TRect& rect, int number, int pageNumber);
// newArea: the rectangle of a new area for a body frame; else the area's rectangle grown by one
// footnote line. 1 for a new area, 0 for a grown one.
int GetFootnoteAreaRect(CZelDoc* doc, TCFrame* frame, TRect& out, bool newArea);
// Links a new area into its page's list after the area of the nearest earlier body frame, else
// before that of the nearest later one, else at the head.
void LinkFootnoteArea(TCPage* page, TCFrame* area, TCFrame* body);
TCFrame* FindPrecedingFootnoteArea(TCPage* page, TCFrame* body);
TCFrame* FindFollowingFootnoteArea(TCPage* page, TCFrame* body);
// Takes an area off its page: its body frame's id cleared, the wrap array rebuilt, the place
// repainted. The area is destroyed.
void RemoveFootnoteArea(CZelDoc* doc, TCFrame* area);

// The new footnote's text at the caret: the reference is inserted and the text line made; the
// first line of the text, or null.
TCLine* InsertFootnoteWithNewArea(TCZelOp& op, TCFrame* body);
TCLine* InsertFootnoteIntoArea(TCZelOp& op, TCFrame* area);
// Puts the text line of note `number` into the area where its number goes.
TCLine* AddNoteTextToArea(CZelDoc* doc, TCFrame* area, const TRect& rect, int number, int pageNumber);
// 0 head, 1 tail, 2 after *line: where the text of note n + 1 goes in the area.
int FindNoteTextSlot(CZelDoc* doc, TCFrame* area, int n, TCLine** line);

// During layout, after a composed line of body frame `body` whose footnote references run up to
// `last`: the notes' texts go into the frame's area as far as they fit above the line's bottom
// (y, frame-relative; 0 measures it), the rest to the next body frame's area. 1 done, 0 failure.
int PlaceLineFootnotes(CZelDoc* doc, TCFrame* body, TCLine* line, int first, int last, int32_t y);
// Moves note n's text and all after it in the body frame's area to the next body frame's area.
int MoveFootnoteToPage(CZelDoc* doc, TCPage* page, TCFrame* body, int n);
// The last laid-out line of the area that belongs to a note numbered n or less; null when none.
TCLine* FindLastPlacedNoteLine(TCFrame* area, int n);
// Removes the areas without lines along the chain from the area on.
void RemoveEmptyFootnoteAreas(CZelDoc* doc, TCFrame* area);
// Gathers a page's areas into its first one and collapses it at the first body frame's foot.
void ResetPageFootnoteArea(CZelDoc* doc, TCPage* page);
// Moves the areas of the page's last column against the body's lower edge e.
void AlignFootnoteAreasToFooter(CZelDoc* doc, TCPage* page, int32_t edge);
// The first line of the first area of the body pages; null when none.
TCLine* GetFirstFootnoteLine(CZelDoc* doc);

// After an edit inside a note area: lays the page out again from the reference of footnote n.
void RelayoutFromNoteRef(TCZelOp& op, TCPage* page, int n);
int RelayoutNoteIfUnplaced(CZelDoc* doc, TCFrame* area, int n);
int RelayoutNoteIfRoom(CZelDoc* doc, TCFrame* area, int n);

// The last footnote number being placed while a placement runs; 0 otherwise.
int PlacingFootnoteNumber();
