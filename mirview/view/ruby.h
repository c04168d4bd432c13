// Ruby runs: base text drawn on the line with its ruby text (a small reading) placed above or
// below it, aligned by the ruby attribute, and for Japanese bases paired with the kanji only
// when base and reading share kana. User-interface thread only.
#pragma once

#include <cstdint>

namespace fw {
class DC;
}
class CZelDoc;
class TCCharNodeArray;
class TCTextAtt;
struct TCCharNode;
struct TCDrawContext;

// Ruby bits of the character attribute's mark byte (26).
enum : uint8_t {
    kRubyBase = 0x01,
    kRubyText = 0x02,
    kRubyStart = 0x04,
    kRubyEnd = 0x08,
};

// How the run's glyphs are put on the device: the line renderer's one-node glyph step.
struct TCRubyGlyphDrawer {
    virtual ~TCRubyGlyphDrawer() = default;
    // Draws one node at the device position (vertical alignment 0: the size box stands on y).
    virtual void DrawNodeGlyph(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                               const TCCharNode* node, const TCTextAtt* att, int verticalAlignment) = 0;
    // The same step in vertical writing (x across the column, y along it).
    virtual void DrawNodeGlyphVertical(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent,
                                       int baselineOffset, const TCCharNode* node, const TCTextAtt* att,
                                       int verticalAlignment) = 0;
    // Width of a node's character in twips.
    virtual int MeasureNode(CZelDoc* doc, const TCCharNode* node, const TCTextAtt* att) = 0;
};
// Glyph drawing through the glyph runs and measuring through the typesetter's measurement.
TCRubyGlyphDrawer& DefaultRubyGlyphDrawer();

// Measures the ruby run starting at nodes[index] (twips): the widths of the base and ruby groups,
// the run width (the larger), the extents above (height1) and below (height2) the baseline, the
// groups' heights and the node count. Vertical writing measures along the column. False, with
// count 1 or 0, when there is no run of at least two nodes. A null measurer uses the default.
bool MeasureMarkRun(CZelDoc* doc, const TCCharNodeArray* nodes, int index, bool vertical, int* runWidth,
                    int* height1, int* height2, int* baseHeight, int* rubyHeight, int* count, int* baseWidth,
                    int* rubyWidth, TCRubyGlyphDrawer* measurer = nullptr);

// Draws the ruby run of nodeCount nodes starting at nodes[first]. Widths and heights in twips;
// (x, y) the device position of the run's start on the baseline; the line ascent in device units.
// xOffsets may be null (then unused). A null drawer uses the default.
void DrawRubyRun(fw::DC& dc, CZelDoc* doc, const TCCharNode* nodes, const int32_t* xOffsets, int nodeCount,
                 int baseWidth, int rubyWidth, int baseHeight, int rubyHeight, int first, TCDrawContext* ctx, int x,
                 int y, int lineAscent, int verticalAlignment, TCRubyGlyphDrawer* drawer = nullptr);
void DrawRubyRunVertical(fw::DC& dc, CZelDoc* doc, const TCCharNode* nodes, const int32_t* xOffsets, int nodeCount,
                         int baseWidth, int rubyWidth, int baseHeight, int rubyHeight, int first, TCDrawContext* ctx,
                         int x, int y, int lineAscent, int verticalAlignment, TCRubyGlyphDrawer* drawer = nullptr);

// Background, underline and strike-out of one ruby character (device rectangle).
void DrawRubyCharBox(fw::DC& dc, const TCTextAtt* att, int left, int top, int right, int bottom);
void DrawRubyCharBoxVertical(fw::DC& dc, const TCTextAtt* att, int left, int top, int right, int bottom);

// Kana: Hiragana, Katakana and the Katakana phonetic extensions.
bool IsKana(uint16_t code);
