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
class TCLine;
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
// position than nodes). The reversed form runs from the last node for right-aligned output.
void ComputeRunAdvances(const TCDrawContext* ctx, const int32_t* positions, int start, int count, int* advances);
void ComputeRunAdvancesReversed(const TCDrawContext* ctx, const int32_t* positions, int start, int count,
                                int* advances);

// Contextual form of an Arabic letter between its neighbours (0 for none).
uint16_t ShapeArabicChar(uint16_t code, uint16_t previous, uint16_t next);
// Row of the letter in the form table, or -1.
int ArabicFormIndex(uint16_t code);
// Whether the letter joins the letter after it (its row has a medial form).
bool JoinsToNext(uint16_t code);
