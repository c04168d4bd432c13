// Line content queries: the questions the typesetter, editing engine, caret, tables and
// exporters ask of a line (text, anchored frames, heights with objects, where an anchored frame
// lies). The queries are TCLine members declared in line.h and defined in linequery.cpp; this
// header holds the terms they share and the one service they need from the editing engine.
#pragma once

#include <cstdint>
#include <functional>

class CZelDoc;
class TCLine;
class TCFrame;
struct TCCharNode;

// What the line queries need of the editing engine.
struct TCLineQueryServices {
    // Measures the marked run starting at index: its size and lower extent; returns the index
    // after the run. Unset, a marked node counts like any other.
    std::function<int(CZelDoc* doc, const TCLine* line, int index, int32_t& size, int32_t& lower)> measureMarkRun;
};
TCLineQueryServices& LineQueryServices();

// Node terms of the queries.
bool IsExcludedTextNode(const TCCharNode& node);
bool IsBreakCharNode(const TCCharNode& node);
bool IsHiddenNode(CZelDoc* doc, const TCCharNode& node);
// The frame an object node names, looked up from the line; null for other nodes.
TCFrame* GetObjectNodeFrame(CZelDoc* doc, const TCLine* line, const TCCharNode& node);
