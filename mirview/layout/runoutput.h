// Text run output: consecutive character nodes that share one font drawn with one extended text
// output and an advance per unit, so every glyph lands on the x position the typesetter gave its
// node. Right-to-left runs go out right-aligned with right-to-left reading (Arabic letters in their
// contextual forms; Qt shapes under the given advances). User-interface thread only.
#pragma once

#include <cstdint>

namespace fw {
class DC;
}
class CZelDoc;
class TCCharNodeArray;
class QString;
class TCLine;
struct TCCharNode;
struct TCDrawContext;

// Longest run drawn with one call.
constexpr int kMaxRunNodes = 254;

// Number of nodes from start (below count) that form one run; 0 when the first cannot start one.
int ComputeRunLength(CZelDoc* doc, const TCCharNodeArray* nodes, int start, int count, bool asciiInRtl);

// Draws nodes [start, start + count) of the line as one run at (x, y) with the line's ascent and
// baseline offset; nextLine (or null) supplies the joining letter of a broken Arabic word.
void DrawTextRun(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset, const TCLine* line,
                 const TCCharNodeArray* nodes, int start, int count, const TCLine* nextLine, int placement);

// Device advances of nodes [start, start + count) from the line's x positions (twips; one more
// position than nodes).
void ComputeRunAdvances(const TCDrawContext* ctx, const int32_t* positions, int start, int count, int* advances);
// The same for right-to-left letters as the composer lays them out: each position is the node's
// left edge, decreasing through the run, and rightEdge closes the first node. Advances are in
// reading order for right-aligned output, rounded from the right edge. Without rightEdge the
// position after the run is taken (the right end of a whole right-to-left run).
void ComputeRunAdvancesReversed(const TCDrawContext* ctx, const int32_t* positions, int start, int count,
                                int* advances);
void ComputeRunAdvancesReversed(const TCDrawContext* ctx, const int32_t* positions, int start, int count,
                                int* advances, int32_t rightEdge);
// Right edge of a node in a right-to-left stretch: the nearest line position above its left
// edge; the left edge itself when none is.
int32_t RightToLeftEdge(const int32_t* positions, int positionCount, int index);

// Draws the units left to right from x in the font and colours of the base node's run, without
// advances, so the device shapes them together (a base letter with its combining marks).
void DrawShapedText(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                    const TCCharNode& base, const QString& text, int placement);

// Contextual form of an Arabic letter between its neighbours (0 for none).
uint16_t ShapeArabicChar(uint16_t code, uint16_t previous, uint16_t next);
// Row of the letter in the form table, or -1.
int ArabicFormIndex(uint16_t code);
// Whether the letter joins the letter after it (its row has a medial form).
bool JoinsToNext(uint16_t code);
