// Clusters and contextual shaping for the line renderer: a base letter with the combining marks
// that follow it is drawn as one piece of text (the device shapes the marks over it), and
// right-to-left letters drawn one node at a time take their joining form from their neighbours.
// User-interface thread only.
#pragma once

#include <cstdint>

namespace fw {
class DC;
}
class CZelDoc;
class TCCharNodeArray;
class TCLine;
class TCTextAtt;
struct TCDrawContext;

// Longest cluster drawn as one piece.
constexpr int kMaxClusterNodes = 254;

// Combining diacritics (U+0300-036F, which hold the Vietnamese tone marks) and the Thai vowel
// and tone marks that sit above or below their base.
bool IsCombiningMark(uint16_t code);
// Characters that may begin a cluster in a horizontal line: Latin letters, Thai, combining
// diacritics, Armenian and the Vietnamese base letters with their own marks.
bool IsClusterBaseCode(uint16_t code);

// Nodes from index (below count) that form one cluster: a text node followed by combining marks,
// at most kMaxClusterNodes. 0 when index holds no text node, 1 when no mark follows. With
// sameAttribute, a mark in another character attribute (another font) ends the cluster.
int GetClusterLength(CZelDoc* doc, const TCCharNodeArray* nodes, int index, int count, bool sameAttribute);

// Draws nodes [index, index + length) as one text at (x, y) in the base node's font and colours.
// In lines holding right-to-left text, x is that of placementIndex (the cluster's left edge);
// xOffsets and nextLine are the line's positions and the next line of the chain (may be null).
void DrawCluster(fw::DC& dc, TCDrawContext* ctx, int x, int y, int lineAscent, int baselineOffset,
                 const TCTextAtt* att, int verticalAlignment, const TCCharNodeArray* nodes, int index, int length,
                 const int32_t* xOffsets, int placementIndex, const TCLine* nextLine);

// The joining form of a right-to-left letter between the codes before and after it (0 for
// none); the code itself when it has no forms.
uint16_t ShapeContextualChar(uint16_t code, uint16_t before, uint16_t after);

// Whether letters of the two character attributes are drawn in the same font, so that they join:
// the same index, or equal faces, sizes, width ratios and style.
bool AttrsShapeTogether(CZelDoc* doc, uint16_t attr1, uint16_t attr2, int reserved = 0);
