// Navigation over the document model: which frame continues a text chain or comes next in
// reading order, where a paragraph starts, which line has a given number, whether a page or
// frame holds a line, and position indexes that survive relayout. Free functions; none changes
// the model except GetNextLinkedFrame, which may give a page-less cell frame its page.
#pragma once

#include <cstdint>

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLine;
class TCPage;

// What navigation needs of the table model: cells, their order and the pieces of a table
// continued over pages. The table subsystem installs it; without it tables are opaque (no
// cells are entered and no cell continues).
struct TCTableNavHooks {
    TCFrame* (*firstCellFrame)(TCFrame* table) = nullptr;
    TCFrame* (*lastCellFrame)(TCFrame* table) = nullptr;
    // The next cell of the row (merged cells skipped) or the first of the next row; null at
    // the table's end. prevCellFrame is the mirror.
    TCFrame* (*nextCellFrame)(TCFrame* cell) = nullptr;
    TCFrame* (*prevCellFrame)(TCFrame* cell) = nullptr;
    // The table frame that holds a cell frame.
    TCFrame* (*tableFrameOfCell)(TCFrame* cell) = nullptr;
    // The frame of the same cell in the next (or previous) piece of a continued table; null when
    // the cell does not continue that way. A page-less cell frame gets its piece's page.
    TCFrame* (*continuedCellFrame)(TCFrame* cell, bool next) = nullptr;
};
TCTableNavHooks& TableNavHooks();

// ---- chains and reading order ----
TCFrame* GetNextLinkedFrame(TCFrame* frame);
TCFrame* GetPrevLinkedFrame(TCFrame* frame);
TCFrame* ChainNextFrame(TCFrame* frame);
TCFrame* ChainPrevFrame(TCFrame* frame);
TCFrame* GetNextFrameDeep(TCFrame* frame);
TCFrame* GetPrevFrameDeep(TCFrame* frame);
TCFrame* GetNextFreeFrame(TCFrame* frame);
TCFrame* FindNextTextFrame(TCFrame* frame, bool needsText);
TCFrame* FindPrevTextFrame(TCFrame* frame, bool needsText);
TCFrame* FindFirstFloatingTextFrame(CZelDoc* doc);

// ---- lines ----
TCLine* FindFirstTextLine(TCFrame* frame);
TCLine* FindLastTextLine(TCFrame* frame);
TCLine* FindParagraphStart(TCLine* line);
TCLine* FindParagraphEnd(TCLine* line);
TCLine* PageFirstLine(TCPage* page);
TCLine* PageLastLine(TCPage* page);
TCLine* GetDocumentFirstLine(CZelDoc* doc);
TCLine* GetDocumentLastLine(CZelDoc* doc);
TCLine* PrevCellLastLine(TCLine* line);
TCLine* NextCellFirstLine(TCLine* line);
TCLine* GetFrameLineByNumber(TCFrame* frame, int n);
int GetLineNumber(TCLine* line);
int GetLineNumberOnPage(TCPage* page, TCFrame* frame, TCLine* line);

// ---- pages and containment ----
TCPage* GetBodyPage(CZelDoc* doc, int n);
TCFrame* GetFirstBodyFrame(CZelDoc* doc);
bool PageContainsLine(CZelDoc* doc, TCPage* page, TCLine* line);
bool ListContainsLine(CZelDoc* doc, TCFrameList* list, TCLine* line);
bool FrameContainsLine(CZelDoc* doc, TCFrame* frame, TCLine* line);
bool TextFrameContainsLine(CZelDoc* doc, TCFrame* frame, TCLine* line);

// ---- position indexes ----
int GetPositionIndexes(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int& paragraphs, int& chars);
int ResolvePositionIndexes(TCLine*& line, int& index, TCLine* from, int paragraphs, int chars, bool clamp);

// ---- text conversion ----
int CrLfToLf(char16_t* destination, const char16_t* source);
int LfToCrLf(char16_t* destination, const char16_t* source);
