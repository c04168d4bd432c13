/*
 * Finds how many nodes belong to one base letter and its combining marks, and draws such a group
 * as a single string so that the marks are shaped over the base. A caller measures the group with
 * GetClusterLength and hands the same index and length to DrawCluster. For joining letters,
 * AttrsShapeTogether tells whether two attributes share a font, and ShapeContextualChar passes the
 * letter and its neighbours to the Arabic shaping table.
 */
#include "layout/clusters.h"

#include <algorithm>

#include <QString>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/glyphrun.h"
#include "layout/runoutput.h"
#include "model/textatt.h"

namespace {

bool IsThaiMark(uint16_t c)
{
    // U+0E32 lies between the ranges on purpose of the test: it takes room of its own and does not
    // extend a cluster.
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

bool IsClusterNodeKind(const TCCharNode& n)
{
    // A kind 4 node counts as text when bit 0x04 is set and bit 0x20 is clear; other kind 4 nodes
    // end a cluster.
    return n.kind == 0 || (n.kind == 4 && (n.flags & 0x04) && !(n.flags & 0x20));
}

} // namespace

bool IsCombiningMark(uint16_t code)
{
    return (code >= 0x0300 && code <= 0x036F) || IsThaiMark(code);
}

bool IsClusterBaseCode(uint16_t code)
{
    // These accented letters lie outside the ranges tested below and would otherwise be refused.
    switch (code) {
    case 0x00C2: case 0x00CA: case 0x00D4: case 0x00E2: case 0x00EA: case 0x00F4:
    case 0x0102: case 0x0103: case 0x01A0: case 0x01A1: case 0x01AF: case 0x01B0:
        return true;
    default:
        break;
    }
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= 0x0E00 && code <= 0x0E7F) ||
           (code >= 0x0300 && code <= 0x036F) || (code >= 0x0530 && code <= 0x058F);
}

int GetClusterLength(CZelDoc* doc, const TCCharNodeArray* nodes, int index, int count, bool sameAttribute)
{
    (void)doc;
    if (!nodes || index < 0 || index >= nodes->GetSize())
        return 0;
    // Cutting count to the array keeps the loop inside the nodes even when the caller passes a
    // larger number.
    count = std::min(count, nodes->GetSize());
    const TCCharNode& base = (*nodes)[index];
    if (index >= count || !IsClusterNodeKind(base))
        return 0;
    int n = 1;
    while (index + n < count && n < kMaxClusterNodes) {
        const TCCharNode& m = (*nodes)[index + n];
        // The mark is compared with the base and not with the mark before it, so the whole cluster
        // shares one attribute.
        if (!IsClusterNodeKind(m) || !IsCombiningMark(m.TextCode()) || (sameAttribute && m.attr != base.attr))
            break;
        ++n;
    }
    return n;
}

void DrawCluster(fw::DC& dc, TCDrawContext* ctx, int x, int y, int lineAscent, int baselineOffset,
                 const TCTextAtt* att, int verticalAlignment, const TCCharNodeArray* nodes, int index, int length,
                 const int32_t* xOffsets, int placementIndex, const TCLine* nextLine)
{
    // The caller has placed x already; the marks need nothing of the next line.
    (void)att;
    (void)xOffsets;
    (void)placementIndex;
    (void)nextLine;
    // A range that runs past the nodes is dropped whole; nothing is drawn in part.
    if (!ctx || !nodes || index < 0 || length < 1 || index + length > nodes->GetSize())
        return;
    QString text;
    for (int k = 0; k < length; ++k)
        text += QChar(char16_t((*nodes)[index + k].TextCode()));
    // Just the base node is passed on, so attributes of the marks have no effect on the drawing.
    DrawShapedText(dc, ctx, x, y, lineAscent, baselineOffset, (*nodes)[index], text, verticalAlignment);
}

uint16_t ShapeContextualChar(uint16_t code, uint16_t before, uint16_t after)
{
    return ShapeArabicChar(code, before, after);
}

bool AttrsShapeTogether(CZelDoc* doc, uint16_t attr1, uint16_t attr2, int reserved)
{
    (void)reserved;
    if (attr1 == attr2)
        return true;
    const TCTextAttArray* table = doc ? doc->GetTextAttArray() : nullptr;
    // Without the table two different indexes cannot be compared, so they count as different
    // fonts.
    if (!table)
        return false;
    const TCTextAtt& a = table->GetAtOrDefault(attr1);
    const TCTextAtt& b = table->GetAtOrDefault(attr2);
    // Underline and strike-out are drawn apart from the glyphs and do not change the font.
    constexpr uint16_t kLineBits = TCTextAtt::kStyleUnderline | TCTextAtt::kStyleStrikeOut;
    // Text colour is not compared, so letters of different colours still join.
    return a.GetHangulFace() == b.GetHangulFace() && a.GetLatinFace() == b.GetLatinFace() &&
           a.GetHangulSize() == b.GetHangulSize() && a.GetLatinSize() == b.GetLatinSize() &&
           a.GetHangulRatio() == b.GetHangulRatio() && a.GetLatinRatio() == b.GetLatinRatio() &&
           (a.GetStyle() & ~kLineBits) == (b.GetStyle() & ~kLineBits);
}
