// Inserting a parsed HTML tree into the document at the caret of an operation object: the page
// setup and default style, the caret, and the conversion of each element kind into text,
// character and paragraph attributes, bullets and numbering, hyperlink fields and tables. The walk
// keeps its own stack, so no depth of nesting exhausts the thread's stack. One insertion at a
// time, on the user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CHtmlDocumentElement;
class CZelDoc;
class CHtmlElement;
class TCFrame;
class TCZelOp;

// The one record of an insertion's process-wide state; its flags and current tree are cleared on
// every way out of an insertion (the tree is its caller's and goes after it).
struct HtmlInsertionState {
    CHtmlDocumentElement* currentTree = nullptr;
    bool importing = false; // document content is being made from HTML
    bool inserting = false; // the conversion proper runs
    int defaultStyleId = -1;
    QString defaultFontName;
    int defaultFontSize = 12; // points
    int defaultLineSpacing = 0;
    int defaultLineSpacingMode = 0;
    int sizeLimit = 0;
    int secondSizeLimit = 0;
    // The user's answer for local files outside the page's folder: -1 not asked yet this import.
    int outsideFilesAllowed = -1;
    // The one frame a paste consisted of, where it stands after the paste; null otherwise.
    TCFrame* pastedFrame = nullptr;
    // The ids of the drawing elements the last insertion read and the frame each made (by frame
    // id, so a frame deleted since names nothing), in the order they were made.
    std::vector<std::pair<QString, int32_t>> vmlFrameIds;
    // While a paste's content is made: the page point its drawings are placed from, the top of
    // the line it goes to in that line's frame (kept as a point, as lines may change meanwhile).
    bool hasShapeOrigin = false;
    int32_t shapeOriginX = 0, shapeOriginY = 0;
};

// The message that asks whether a page may read files outside its own folder.
inline constexpr int kOutsideFilesQuestion = 61790;

// The local file a picture address names, when this import may read it: inside the page's
// folder (symbolic links resolved), or anywhere once the user has allowed it at the one question
// of the import (a paste asks for every local file). Web and other addresses give an empty path.
QString LocalPictureFile(const QString& source, const QString& pageFolder, bool pasting);

// The same for any local file a page names (pictures, linked style sheets): nothing when the
// document's base location is on the web.
QString HtmlPageLocalFile(CZelDoc* doc, const QString& source, bool pasting);

// Forgets the answer to the outside-files question when a read ends, inserted or not.
struct OutsideFilesAnswerScope {
    OutsideFilesAnswerScope();
    ~OutsideFilesAnswerScope();
};

HtmlInsertionState& HtmlInsertion();

// The name of the document style every insertion gives the text it starts with.
inline constexpr const char16_t* kHtmlDefaultStyleName = u"HTML_DEFAULT_STYLE";

// The tree at the caret; false when it cannot go in (a tree already inserted, no caret line or
// body frame). plainOptions and keepPageSetup are kept for the callers that pass them.
bool InsertHtmlTree(CHtmlDocumentElement* root, TCZelOp* op, bool plainOptions, bool keepPageSetup);
// A pasted page's first table laid into a block of selected cells (one list of cell frames per
// row of the block): each row of the block takes the table's rows in turn, each cell the next
// cell of that row, both coming round again. The cells' old text must already be out. False
// when the page holds no table with cells.
bool PasteHtmlTableIntoCells(CHtmlDocumentElement* root, TCZelOp* op, const std::vector<std::vector<TCFrame*>>& block);
// The conversion proper into the caret's frame; false without a caret line or frame.
bool InsertIntoCaretFrame(CHtmlDocumentElement* root, TCZelOp* op);
// Converts the children of the element at the caret, in order.
void ConvertChildren(CHtmlElement* element, TCZelOp* op, TCFrame* frame);

// Content converted into a frame of its own that ended with a paragraph end leaves the frame's
// own empty last paragraph behind it: that paragraph goes, its mark ending the content instead.
// The caret must not stand in the frame's last line.
void DropTrailingEmptyParagraph(TCFrame* frame);

// Whether the address may become a hyperlink: script and data addresses go in as plain text.
bool IsLinkableAddress(const QString& address);
