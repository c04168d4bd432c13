// Going to a place of a kind (the go-to dialog, view command 4103): pages, lines, bookmarks,
// notes, fields and objects, numbered or next and previous from the caret. The dialog is in
// dialogs/gotodialog.cpp. User-interface thread only.
#pragma once

#include <vector>

#include <QString>

class CZelDoc;
class TCFrame;
class TCPosition;
class TCZelOp;

namespace gotoplace {

enum Kind {
    kPage = 0, kLine, kBookmark, kFootnoteRef, kEndnoteRef, kFootnoteText, kEndnoteText, kField,
    kTable, kFrame11, kDrawing, kTextBox, kChart, kEquation, kEmbedded, kKindCount
};
inline constexpr unsigned kIdsFailed = 20219;
inline constexpr unsigned kIdsFailedCaption = 20218;
inline constexpr unsigned kIdsFirstKindName = 21472;
inline constexpr unsigned kIdsFirstFieldKind = 21487;
inline constexpr unsigned kIdsPrevious = 24502;

// The string ids of a kind's name and of a field-name kind's name. Two of them moved to ids of
// our own: the old ones hold the windows command's prompt and the copy suffix.
unsigned KindNameId(int kind);
unsigned FieldKindNameId(int fieldKind);

// The note kind of a dialog kind (1, 4, 2, 8), 0 for the others.
int NoteKindOf(int kind);

// Go (forward, with the edit's number or name) and previous (backward, without a number; fields
// still by their kind name); true when the caret or the selection moved. A text block is first
// reduced to a caret at its caret end.
bool Go(TCZelOp& op, int kind, const QString& text);
bool Previous(TCZelOp& op, int kind, const QString& text);

// The next or previous field of a field-name kind (one of the eight kind names); the caret goes
// there.
bool GoToField(TCZelOp& op, const QString& kindName, TCPosition& out, bool forward);
// Every object of a kind in document order: page by page, by bottom edge, then left edge.
std::vector<TCFrame*> CollectFramesOfKind(CZelDoc* doc, int frameType, int subkind);
// number >= 1: the n-th (the last when fewer); else the next or previous from the selection or
// the caret. Null when there is none.
TCFrame* FindObjectOfKind(TCZelOp& op, int frameType, int subkind, int number, bool forward);
// Selects the frame alone (recorded for macros), goes to its page when that is not on screen and
// scrolls its top-left corner into view.
void SelectAndShowFrame(TCZelOp& op, TCFrame* frame);
// The status line's text for the caret's or selection's place in a kind (without the prefix).
QString DescribePlace(TCZelOp& op, int kind);
// The frame type and subkind of an object kind (8 to 14).
int FrameTypeOf(int kind);
int SubkindOf(int kind);

} // namespace gotoplace
