// What the document does with its frames' record information: finding records by number or
// name, exchanging a record's text with its frame's (with the size, colour and alignment), the
// record dialog, and the outside editor library. The merge fields' frame text exchange calls
// UpdateRecInfoFromFrameText and PushRecInfoText; automation finds records here.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class CZelDoc;
class TCFrame;
class TCFrameRecInfo;
class TCZelOp;

// The frame's record information, or null.
TCFrameRecInfo* RecInfoOf(const TCFrame* frame);

// Record frames in document order (CZelDoc::GetFirstRecordFrame / GetNextFrame).
TCFrame* FindFrameByRecInfo(CZelDoc* doc, const TCFrameRecInfo* rec);
// The first record with the number; with refresh its text is first read from the frame.
TCFrameRecInfo* FindRecInfoByNumber(CZelDoc* doc, int number, bool refresh);
// The first record whose name equals the name ignoring case; refresh as above.
TCFrameRecInfo* FindFrameRecInfoByName(CZelDoc* doc, const QString& name, bool refresh);
// The largest record number over the document (0 when it has no record).
int GetMaxRecInfoField(CZelDoc* doc);

// The frame's text into its record, with the first character's size and colour and the first
// paragraph's and frame's alignment. Frames without lines or record keep the record as it is.
void UpdateRecInfoFromFrameText(CZelDoc* doc, TCFrame* frame);
// The record's text into its frame, in the record's size, colour and alignment (0 size and
// colour -1 keep the frame's). A frame holding anything but plain characters keeps its text but
// still takes the attributes.
void PushRecInfoText(CZelDoc* doc, TCFrame* frame);
// Pushes every changed record into its frame and clears its changed flag. Returns 1.
int ApplyChangedRecInfos(CZelDoc* doc);

// The record dialog (template 363) on the record; on OK the name, protection byte and option
// switch are stored and the document marked modified. 1 on OK, 0 otherwise.
int EditRecInfoName(CZelDoc* doc, TCFrameRecInfo* rec);
// The outside editor library on the frame's record (a fresh one when it has none): 1 kept, 5
// removed, 0 nothing changed (no library, no entry point, cancelled). An applied edit is one undo
// step (8533).
int EditFrameRecInfo(TCZelOp& op, TCFrame& frame);
// The library's file in the program's folder, and its entry point.
inline constexpr const char* kRecordEditorLibrary = "signbridge";
inline constexpr const char* kRecordEditorEntry = "ZEL_SetRecInf";

// The packed DIB of a bitmap file (the file less its 14-byte header), checked against the file's
// size and headers before anything is kept; empty when the file is missing, too large or damaged.
std::vector<uint8_t> LoadDibFile(const QString& path);
// The picture of a record from a packed DIB: content bit 1 set, option bit 2 cleared, changed.
// 0 when missing or longer than a record's picture can be.
int SetRecInfoImage(CZelDoc* doc, TCFrameRecInfo* rec, const std::vector<uint8_t>& dib);

// A frame is protected against typing and deletion while its record's protection byte (the
// dialog value, 0 after reset) is set.
bool IsFrameRecordProtected(TCFrame* frame);

// Fills the protection check of the editing hooks and the view's record editor (start-up).
void InstallRecInfoServices();
