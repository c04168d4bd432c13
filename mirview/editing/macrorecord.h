// The macro recorder as the editing code calls it: one function per recording operation, whose
// parameters are the fields of its parameter block after the document id (the id of the script
// variable that receives the object last, for the operations that make one), then the action's
// note and decoration for the script generator. Each records only while recording runs and no
// script is running; with no recorder installed they do nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

// Recording runs now: what callers test before they collect what a recording needs.
bool MacroRecording();
// An action without a parameter block.
void MacroAddAction(int action);
// The newest action goes (a character still being composed was replaced).
void MacroRemoveLastAction();
// A script variable for an object the user made: kind 1, the family "FrameID" or "TableID", the
// object's id. Its id, or -1 when nothing is recorded.
int MacroObjectVariable(const QString& family, int32_t id);

// Every recording operation: its name, action, whether its block starts with the document id,
// its block after the document id (h i16, i i32, s text, v the variable id), its parameters and
// the arguments that fill the block.
#define MIR_MACRO_RECORDERS(X) \
    X(InsertString, 8218, true, "h", (int16_t a), (a)) \
    X(Bold, 8331, true, "h", (int16_t a), (a)) \
    X(Italic, 8333, true, "h", (int16_t a), (a)) \
    X(UnderLine, 8332, true, "h", (int16_t a), (a)) \
    X(StrikeOut, 8412, true, "h", (int16_t a), (a)) \
    X(Reverse, 8337, true, "h", (int16_t a), (a)) \
    X(OutLine, 8411, true, "h", (int16_t a), (a)) \
    X(SuperSub, 8334, true, "h", (int16_t a), (a)) \
    X(Shade, 8336, true, "h", (int16_t a), (a)) \
    X(Expand, 8338, true, "h", (int16_t a), (a)) \
    X(Compress, 8339, true, "h", (int16_t a), (a)) \
    X(Font, 8279, true, "sh", (const QString& a, int16_t b), (a, b)) \
    X(FontSize, 8280, true, "h", (int16_t a), (a)) \
    X(TextForeColour, 8282, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(TextBackColour, 8281, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(DefaultTab, 8509, true, "h", (int16_t a), (a)) \
    X(ParaLeftMargin, 8271, true, "h", (int16_t a), (a)) \
    X(ParaRightMargin, 8272, true, "h", (int16_t a), (a)) \
    X(ParaProtectHanWord, 8269, true, "i", (int32_t a), (a)) \
    X(ParaProtectEngWord, 8270, true, "i", (int32_t a), (a)) \
    X(Indent, 8276, true, "hh", (int16_t a, int16_t b), (a, b)) \
    X(AddTab, 8389, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(LineVerticalAlign, 8483, true, "h", (int16_t a), (a)) \
    X(WordSpace, 8482, true, "h", (int16_t a), (a)) \
    X(ParagraphSpace, 8446, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(CharSpace, 8277, true, "h", (int16_t a), (a)) \
    X(LineSpace, 8278, true, "h", (int16_t a), (a)) \
    X(SetVerticalInput, 8233, true, "h", (int16_t a), (a)) \
    X(MoveCaretBasic, 8350, true, "ih", (int32_t a, int16_t b), (a, b)) \
    X(MoveCaret, 8240, true, "iih", (int32_t a, int32_t b, int16_t c), (a, b, c)) \
    X(MoveCaretToCell2, 8510, true, "hhih", (int16_t a, int16_t b, int32_t c, int16_t d), (a, b, c, d)) \
    X(Left, 8243, true, "i", (int32_t a), (a)) \
    X(Right, 8244, true, "i", (int32_t a), (a)) \
    X(Up, 8245, true, "i", (int32_t a), (a)) \
    X(Down, 8246, true, "i", (int32_t a), (a)) \
    X(HomeKey, 8351, true, "i", (int32_t a), (a)) \
    X(EndKey, 8352, true, "i", (int32_t a), (a)) \
    X(PageUp, 8379, true, "i", (int32_t a), (a)) \
    X(PageDown, 8380, true, "i", (int32_t a), (a)) \
    X(GotoPage, 8251, true, "h", (int16_t a), (a)) \
    X(BookMark, 8449, true, "s", (const QString& a), (a)) \
    X(FootNote, 8347, true, "sv", (const QString& a, int32_t variable), (a, variable)) \
    X(EndNote, 8346, true, "sv", (const QString& a, int32_t variable), (a, variable)) \
    X(FootNoteStartNumber, 8258, true, "h", (int16_t a), (a)) \
    X(EndNoteStartNumber, 8259, true, "h", (int16_t a), (a)) \
    X(FootNoteNumbering, 8260, true, "h", (int16_t a), (a)) \
    X(EndNoteNumbering, 8261, true, "h", (int16_t a), (a)) \
    X(Header, 8393, true, "hsiiiv", (int16_t a, const QString& b, int32_t c, int32_t d, int32_t e, int32_t variable), (a, b, c, d, e, variable)) \
    X(Footer, 8392, true, "hsiiiv", (int16_t a, const QString& b, int32_t c, int32_t d, int32_t e, int32_t variable), (a, b, c, d, e, variable)) \
    X(HeaderPos, 8395, true, "ii", (int32_t a, int32_t b), (a, b)) \
    X(FooterPos, 8394, true, "ii", (int32_t a, int32_t b), (a, b)) \
    X(InsertPage, 8398, true, "h", (int16_t a), (a)) \
    X(DeletePage, 8399, true, "hh", (int16_t a, int16_t b), (a, b)) \
    X(PaperSize, 8381, true, "hiihi", (int16_t a, int32_t b, int32_t c, int16_t d, int32_t e), (a, b, c, d, e)) \
    X(PaperMargin, 8396, true, "iiiii", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t e), (a, b, c, d, e)) \
    X(Columns, 8390, true, "hhhi", (int16_t a, int16_t b, int16_t c, int32_t d), (a, b, c, d)) \
    X(ColumnWidth, 8397, true, "hhi", (int16_t a, int16_t b, int32_t c), (a, b, c)) \
    X(Regions, 8407, true, "hi", (int16_t a, int32_t b), (a, b)) \
    X(RegionHeight, 8408, true, "hi", (int16_t a, int32_t b), (a, b)) \
    X(Line, 8439, true, "iiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t variable), (a, b, c, d, variable)) \
    X(Arc, 8440, true, "iiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t variable), (a, b, c, d, variable)) \
    X(Ellipse, 8441, true, "iiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t variable), (a, b, c, d, variable)) \
    X(Rectangle, 8442, true, "iiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t variable), (a, b, c, d, variable)) \
    X(RoundRect, 8443, true, "iiiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t variable), (a, b, c, d, e, variable)) \
    X(Pie, 8444, true, "iiiiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t variable), (a, b, c, d, e, f, variable)) \
    X(AddPolyPoint, 8341, false, "ii", (int32_t a, int32_t b), (a, b)) \
    X(CreatePoly, 8342, false, "hv", (int16_t a, int32_t variable), (a, variable)) \
    X(TextFrame, 8345, true, "iiiihhv", (int32_t a, int32_t b, int32_t c, int32_t d, int16_t e, int16_t f, int32_t variable), (a, b, c, d, e, f, variable)) \
    X(Image, 8382, true, "isiiiihv", (int32_t a, const QString& b, int32_t c, int32_t d, int32_t e, int32_t f, int16_t g, int32_t variable), (a, b, c, d, e, f, g, variable)) \
    X(Table, 8344, true, "hhhiiiiv", (int16_t a, int16_t b, int16_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t variable), (a, b, c, d, e, f, g, variable)) \
    X(GetTableFrameID, 8462, true, "iv", (int32_t a, int32_t variable), (a, variable)) \
    X(LinkFrames2, 8507, true, "iiiiv", (int32_t a, int32_t b, int32_t c, int32_t d, int32_t variable), (a, b, c, d, variable)) \
    X(LinkWithFrames, 8508, true, "iiii", (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d)) \
    X(TextMark, 8289, true, "iihih", (int32_t a, int32_t b, int16_t c, int32_t d, int16_t e), (a, b, c, d, e)) \
    X(SelectFrame, 8290, true, "ih", (int32_t a, int16_t b), (a, b)) \
    X(SelectTable, 8292, true, "h", (int16_t a), (a)) \
    X(DeleteFrame, 8506, true, "i", (int32_t a), (a)) \
    X(MoveFrame, 8293, true, "ii", (int32_t a, int32_t b), (a, b)) \
    X(CopyFrame, 8295, true, "ii", (int32_t a, int32_t b), (a, b)) \
    X(ResizeFrame2, 8511, true, "iiiih", (int32_t a, int32_t b, int32_t c, int32_t d, int16_t e), (a, b, c, d, e)) \
    X(RunAround, 8413, true, "h", (int16_t a), (a)) \
    X(FrameBorderType, 8283, true, "h", (int16_t a), (a)) \
    X(FrameBorderMargin, 8419, true, "hhhh", (int16_t a, int16_t b, int16_t c, int16_t d), (a, b, c, d)) \
    X(TextFrameAutoSize, 8447, true, "i", (int32_t a), (a)) \
    X(FrameShadeColour, 8420, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(FrameShadePattern, 8421, true, "h", (int16_t a), (a)) \
    X(FrameShadeSize, 8422, true, "hh", (int16_t a, int16_t b), (a, b)) \
    X(FrameBorderLineType, 8424, true, "h", (int16_t a), (a)) \
    X(FrameBorderLineColour, 8425, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(FrameBorderLineWidth, 8426, true, "h", (int16_t a), (a)) \
    X(FrameBorderLinePattern, 8427, true, "h", (int16_t a), (a)) \
    X(FrameBorderFillType, 8428, true, "h", (int16_t a), (a)) \
    X(FrameBorderFillPattern, 8429, true, "h", (int16_t a), (a)) \
    X(FrameBorderFillColour, 8430, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(FrameGradientEndColour, 8431, true, "hhh", (int16_t a, int16_t b, int16_t c), (a, b, c)) \
    X(FrameGradientSlope, 8432, true, "h", (int16_t a), (a)) \
    X(FrameGradientAxis, 8434, true, "hh", (int16_t a, int16_t b), (a, b)) \
    X(FrameFillImage, 8435, true, "si", (const QString& a, int32_t b), (a, b)) \
    X(FrameLeftArrowShape, 8436, true, "h", (int16_t a), (a)) \
    X(FrameRightArrowShape, 8437, true, "h", (int16_t a), (a)) \
    X(FramePosAlign, 8480, true, "hh", (int16_t a, int16_t b), (a, b)) \
    X(FrameSizeAlign, 8481, true, "hihi", (int16_t a, int32_t b, int16_t c, int32_t d), (a, b, c, d)) \
    X(SelectCellRange, 8297, true, "hhhh", (int16_t a, int16_t b, int16_t c, int16_t d), (a, b, c, d)) \
    X(LockTable, 8309, true, "h", (int16_t a), (a)) \
    X(TableHeading, 8317, true, "h", (int16_t a), (a)) \
    X(MergeCells, 8318, true, "hhhh", (int16_t a, int16_t b, int16_t c, int16_t d), (a, b, c, d)) \
    X(LockCell, 8321, true, "h", (int16_t a), (a)) \
    X(MouseCellSize, 8512, true, "iiiiiiiiiiiii", \
      (int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i, int32_t j, \
       int32_t k, int32_t l, int32_t m), \
      (a, b, c, d, e, f, g, h, i, j, k, l, m)) \
    X(UpdateAllField, 8454, true, "", (), ()) \
    X(SetHTMLContainerVisible, 8456, true, "i", (int32_t a), (a)) \
    X(InsertTimeDate, 8457, true, "i", (int32_t a), (a)) \
    X(InsertHyperText, 8458, true, "issss", (int32_t a, const QString& b, const QString& c, const QString& d, const QString& e), (a, b, c, d, e)) \
    X(InsertPageNumber, 8459, true, "i", (int32_t a), (a)) \
    X(InsertReference, 8460, true, "iiih", (int32_t a, int32_t b, int32_t c, int16_t d), (a, b, c, d)) \
    X(OpenDoc, 8204, false, "s", (const QString& a), (a)) \
    X(SaveAs, 8216, true, "shih", (const QString& a, int16_t b, int32_t c, int16_t d), (a, b, c, d)) \
    X(SaveAsImage2, 8525, true, "shihh", (const QString& a, int16_t b, int32_t c, int16_t d, int16_t e), (a, b, c, d, e)) \
    X(AssignVariable, 8532, false, "ii", (int32_t a, int32_t b), (a, b))

// Removes the parentheses around a column of the list. Written in front of an argument that
// already has them, it turns into a macro call when the result is scanned again: for Font,
// MIR_MACRO_UNPAREN followed by (a, b) leaves a, b. The list needs those parentheses because a
// bare comma would split a column into several arguments. With them, the Font entry gives X
// exactly six arguments, although its parameters and its args each contain a comma. Since
// macrorecord.cpp uses this macro for the record call, it has to stay defined after this header.
#define MIR_MACRO_UNPAREN(...) __VA_ARGS__
// The block's parameters followed by a comma; nothing for an empty block.
#define MIR_MACRO_LEADING(...) __VA_ARGS__ __VA_OPT__(, )
// Turns one entry into a prototype. Font becomes MacroRecordFont(const QString& a, int16_t b,
// const QString* note = nullptr, int decoration = 0). UpdateAllField has an empty parameter list,
// where a fixed comma would be a syntax error; __VA_OPT__ drops it, and only note and decoration
// remain. The default values stand here alone, because C++ does not allow a definition to repeat
// the defaults of an earlier declaration in the same scope. MIR_MACRO_DEFINE must otherwise
// produce the same parameters, which holds as long as both build them from the params column.
#define MIR_MACRO_DECLARE(name, action, documentId, layout, params, args) \
    void MacroRecord##name(MIR_MACRO_LEADING params const QString* note = nullptr, int decoration = 0);
// Declares one function per entry; macrorecord.cpp expands the same list into the bodies, so a new
// operation needs only a new entry. Its args have to follow the field order of the block, since
// they are recorded in the order written. The parameter types matter as well: a field is stored
// with the type of its argument, and int16_t and int32_t are told apart when it is read. A
// caller's int is narrowed on the way into an int16_t parameter, so 70000 would be recorded as
// 4464. Only the declaring macro is undefined afterwards, as the source file still needs the list
// and its helpers.
MIR_MACRO_RECORDERS(MIR_MACRO_DECLARE)
#undef MIR_MACRO_DECLARE
