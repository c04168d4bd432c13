/*
 * Lays out and draws ruby runs: base text with a small reading above, below or, in vertical text,
 * beside it. MeasureMarkRun walks the nodes from an index, finds where the run ends and gives its
 * count, widths and heights in document units; the drawing calls take those figures plus a
 * position in device units. Horizontal and vertical drawing share one routine that swaps the axes
 * through small lambdas. It draws the base first, noting its kanji groups, then sets the reading
 * either group by group or across the whole run. Glyphs go out through a TCRubyGlyphDrawer, which
 * the caller may replace.
 */
#include "view/ruby.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "model/textatt.h"

namespace {

// Pairing the reading with the kanji of a mixed base works on short bases only.
constexpr int kMaxPairedBase = 8;

class DefaultDrawer : public TCRubyGlyphDrawer {
public:
    void DrawNodeGlyph(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                       const TCCharNode* node, const TCTextAtt* att, int verticalAlignment) override
    {
        // The glyph code gets a pointer to a local copy, so nothing it writes can reach the
        // caller's const node.
        TCCharNode copy = *node;
        DrawGlyphRunMapped(dc, ctx, x, y, ascent, baselineOffset, &copy, att, verticalAlignment);
    }
    void DrawNodeGlyphVertical(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                               const TCCharNode* node, const TCTextAtt* att, int verticalAlignment) override
    {
        TCCharNode copy = *node;
        DrawGlyphRunVerticalMapped(dc, ctx, x, y, ascent, baselineOffset, &copy, att, verticalAlignment);
    }
    int MeasureNode(CZelDoc* doc, const TCCharNode* node, const TCTextAtt* att) override
    {
        return MeasureCharsWithAttr(doc, *att, node->value & 0xFFFF, node, nullptr, 0);
    }
};

int Spacing(int width, int percent)
{
    return int(std::trunc(width * percent / 100.0 + 0.5));
}

// One character of the reading. Both pointers lead into the caller's nodes and the document's
// attribute table, so an entry is good only during one draw call. `blanked` marks a kana that
// repeats one of the base and is left undrawn when the reading is paired.
struct RubyChar {
    const TCCharNode* node;
    const TCTextAtt* att;
    int width;
    bool blanked = false;
    bool end = false;
};

// A stretch of neighbouring base characters that are not kana. The width includes their letter
// spacing, so a reading is aligned over the room they really take.
struct KanjiGroup {
    int startDoc;  // offset of the group's start from the run start, twips
    int width;
};

// Draws one run along its line: `along` is the position along the line, `across` the baseline.
// Horizontal lines run along x; vertical ones along y with the ruby beside the column.
void DrawRuby(fw::DC& dc, CZelDoc* doc, const TCCharNode* nodes, int nodeCount, int baseWidth, int rubyWidth,
              int baseHeight, int rubyHeight, int first, TCDrawContext* ctx, int x, int y, int lineAscent,
              int valign, TCRubyGlyphDrawer* drawer, bool vertical)
{
    // Bad arguments draw nothing. The array's length is not known here, so the caller must keep
    // first + nodeCount within it.
    if (!doc || !nodes || !ctx || nodeCount < 1 || first < 0 || !doc->GetTextAttArray())
        return;
    TCRubyGlyphDrawer& draw = drawer ? *drawer : DefaultRubyGlyphDrawer();
    const TCTextAttArray& table = *doc->GetTextAttArray();
    auto attOf = [&](int i) { return &table.GetAtOrDefault(nodes[i].attr); };
    // x, y and lineAscent are already in device units, while widths, heights and offsets are in
    // twips. Offsets must pass through these two before they are added to a position.
    auto devAlong = [&](int v) { return vertical ? ctx->ToDeviceY(v, false) : ctx->ToDeviceX(v, false); };
    auto devAcross = [&](int v) { return vertical ? ctx->ToDeviceX(v, false) : ctx->ToDeviceY(v, false); };
    // Vertical text advances by the character's height, taken as its Hangul size; horizontal text
    // needs the measured width.
    auto widthOf = [&](int i) {
        return vertical ? int(attOf(i)->GetHangulSize()) : draw.MeasureNode(doc, &nodes[i], attOf(i));
    };
    auto glyph = [&](int along, int across, int i) {
        if (vertical)
            draw.DrawNodeGlyphVertical(dc, ctx, across, along, lineAscent, 0, &nodes[i], attOf(i), 0);
        else
            draw.DrawNodeGlyph(dc, ctx, along, across, lineAscent, 0, &nodes[i], attOf(i), 0);
    };
    // In a vertical run the reading's outer edge lies at a larger x than its baseline, so the two
    // across values are sorted to give left and right.
    auto box = [&](int along0, int along1, int across0, int across1, const TCTextAtt* att) {
        if (vertical)
            DrawRubyCharBoxVertical(dc, att, std::min(across0, across1), along0, std::max(across0, across1), along1);
        else
            DrawRubyCharBox(dc, att, along0, across0, along1, across1);
    };
    const int along0 = vertical ? y : x;
    int across = vertical ? x : y;
    if (nodeCount < 2) {
        glyph(along0, across, first);  // no ruby to place: ordinary text
        return;
    }

    const TCTextAtt* firstAtt = attOf(first);
    // W is the room of the run, set by the wider of base and reading. J is the letter spacing over
    // the whole base, which the reading's alignment below takes into account.
    const int W = std::max(baseWidth, rubyWidth);
    const int s = firstAtt->GetCharSpacing();
    const int J = s ? Spacing(baseWidth, s) : 0;
    const int last = first + nodeCount;

    std::vector<RubyChar> ruby;
    for (int i = first; i < last; ++i) {
        const uint8_t mark = attOf(i)->GetMarkFlags();
        if (mark & kRubyText) {
            ruby.push_back({&nodes[i], attOf(i), widthOf(i), false, (mark & kRubyEnd) != 0});
            if (mark & kRubyEnd)
                break;
        }
    }
    const int n = int(ruby.size());
    // Each reading character's share of the base's letter spacing, used when the reading is
    // spread: J = 24 over 3 characters gives 8. The test also keeps an empty reading from dividing
    // by zero.
    const int K = (J && n) ? J / n : 0;
    const TCTextAtt* rubyAtt = n ? ruby.front().att : firstAtt;
    // Bits 4 and 5 of this byte place the reading: 0 is above the base, other values below. The
    // low four bits of the same byte hold the alignment, read further down.
    const int rubyPos = (firstAtt->data()[11] >> 4) & 3;
    // The gap is stored in points and used in twips, so 1 becomes 20.
    const int gap = firstAtt->data()[10] * 20;

    // The previous alignment is put back at the end of the function. A return added in between
    // would leave the device context changed for later text.
    uint32_t oldAlign = 0;
    if (valign == 1)
        oldAlign = dc.SetTextAlign(0);
    else if ((valign == 2 || valign == 3) && rubyPos == 0 && !vertical) {
        // S is the height of base, gap and reading together, in device units. With an ascent of 60
        // and S of 40, alignment 2 moves the baseline up by 10 and alignment 3 by 20.
        const int S = devAcross(baseHeight + gap + rubyHeight);
        across += valign == 2 ? -((lineAscent - S) / 2) : S - lineAscent;
    }

    // Base text, split into kanji groups at kana.
    std::vector<uint16_t> baseCodes;
    std::vector<KanjiGroup> groups;
    bool hasKana = false, inGroup = false;
    // V is the running offset of the next base character. It starts by centring a base narrower
    // than its reading: 480 under 600 starts at 60.
    int V = (W - baseWidth) / 2;
    for (int i = first; i < last; ++i) {
        const TCTextAtt* att = attOf(i);
        // The base must lead the run, since the first character without the base flag ends this
        // loop.
        if (!(att->GetMarkFlags() & kRubyBase))
            break;
        const uint16_t code = uint16_t(nodes[i].value & 0xFFFF);
        baseCodes.push_back(code);
        const int w = widthOf(i);
        // Kana closes the current group, so the next character that is not kana opens a new one at
        // its own offset.
        if (IsKana(code)) {
            hasKana = true;
            inGroup = false;
        } else {
            if (!inGroup)
                groups.push_back({V, 0});
            inGroup = true;
        }
        glyph(along0 + devAlong(V), across, i);
        // Spacing comes from the character's own attribute, not from the first one as in J.
        const int step = w + (att->GetCharSpacing() ? Spacing(w, att->GetCharSpacing()) : 0);
        if (inGroup)
            groups.back().width += step;
        V += step;
    }

    // Signed distance from the base's baseline to the reading's. With a base of 480, a reading of
    // 200 and a gap of 20 it is -500 above and 220 below. Vertical lines subtract it, which turns
    // "above" into "to the right".
    const int D = rubyPos == 0 ? -(baseHeight + gap) : rubyHeight + gap;
    // Across the line: above the base on horizontal lines, beside the column (to the right)
    // on vertical ones.
    const int rubyAcross = vertical ? across - devAcross(D) : across + devAcross(D);
    const int rubyTop = vertical ? across - devAcross(D - rubyHeight) : across + devAcross(D - rubyHeight);
    // The box goes first because its fill would cover the glyph. The node's index is recovered by
    // pointer subtraction, which works because each entry points into `nodes`.
    auto drawRubyChar = [&](const RubyChar& rc, int offset) {
        const int p0 = along0 + devAlong(offset);
        const int p1 = along0 + devAlong(offset + rc.width);
        box(p0, p1, rubyTop, rubyAcross, rc.att);
        glyph(p0, rubyAcross, int(rc.node - nodes));
    };
    const int align = rubyAtt->data()[11] & 0x0F;

    bool paired = false;
    // Pairing needs kana in the base as anchors. The length limit applies to horizontal runs;
    // vertical ones are paired at any length.
    if (hasKana && n > 0 && (vertical || int(baseCodes.size()) < kMaxPairedBase)) {
        // Blank the reading's copies of the base's kana, walking both from their ends.
        std::vector<RubyChar> work = ruby;
        // For the base 食べ物 read たべもの, 物 steps over の, べ skips も and blanks its own copy, and 食
        // takes た. What stays unblanked is た for the first group and もの for the second.
        int p = n - 1;
        bool ok = true;
        for (int b = int(baseCodes.size()) - 1; b >= 0 && p >= 0; --b) {
            if (IsKana(baseCodes[size_t(b)])) {
                int j = p;
                while (j >= 0 && (work[size_t(j)].node->value & 0xFFFF) != baseCodes[size_t(b)])
                    --j;
                // A base kana absent from the rest of the reading ends the attempt. Nothing of the
                // reading has been drawn yet, so the fallback can still set it whole.
                if (j < 0) {
                    ok = false;
                    break;
                }
                work[size_t(j)].blanked = true;
                p = j;
            }
            // Each base character uses up at least one reading character, so a kana further left
            // cannot match one that belongs to a kanji on its right.
            --p;
        }
        if (ok) {
            paired = true;
            // Unblanked stretches are the readings of the kanji groups, in order.
            std::vector<std::vector<const RubyChar*>> segments;
            bool open = false;
            for (const RubyChar& rc : work) {
                if (rc.blanked) {
                    open = false;
                    continue;
                }
                if (!open)
                    segments.emplace_back();
                open = true;
                segments.back().push_back(&rc);
            }
            for (size_t g = 0; g < groups.size() && g < segments.size(); ++g) {
                const auto& seg = segments[g];
                int segWidth = 0;
                for (const RubyChar* rc : seg)
                    segWidth += rc->width;
                // Slack within the group, zero when the reading is wider, which then starts at the
                // group's edge and runs past it. For a group of 240 and two characters of 50 it is
                // 140: alignment 1 starts at 140, 2 at 70, and 3 starts at 35 with steps of 70,
                // leaving 35 at both ends.
                const int free = std::max(groups[g].width, segWidth) - segWidth;
                int start = 0, step = 0;
                switch (align) {
                case 0: break;
                case 1: start = free; break;
                case 2: start = free / 2; break;
                case 3:
                    step = seg.empty() ? 0 : free / int(seg.size());
                    start = step / 2;
                    break;
                default: break;
                }
                int advance = 0;
                for (const RubyChar* rc : seg) {
                    drawRubyChar(*rc, groups[g].startDoc + start + advance);
                    advance += rc->width + step;
                }
            }
        }
    }
    // Sets the reading over the run as a whole when the base has no kana, is too long to pair, or
    // did not match.
    if (!paired && n > 0) {
        int start = 0, step = 0;
        const uint8_t* b = rubyAtt->data();
        if (n > 1 && (b[27] & 3) == 1 && (b[26] & 0xF0) == 0x10) {
            // Shares the slack among the characters whatever the alignment, which then decides
            // just the start. With W = 480 and two characters of 100, step is 140; alignment 1
            // places them at 140 and 380, so the last ends at 480.
            step = (W - rubyWidth) / n;
            start = align == 0 ? 0 : align == 1 ? step + J : step / 2 + (align == 2 ? J / 2 : 0);
        } else if (align == 1) {
            start = J + W - rubyWidth;
        } else if (align == 2) {
            start = (W - rubyWidth) / 2 + J / 2;
        } else if (align == 3) {
            // Half a step before the first character and half after the last centre the spread
            // reading, apart from the rounding of the division.
            step = (W - rubyWidth) / n;
            start = step / 2;
        }
        int advance = start;
        for (const RubyChar& rc : ruby) {
            drawRubyChar(rc, advance);
            advance += rc.width + step + (align == 3 ? K : 0);
            if (rc.end)
                break;
        }
    }
    if (valign == 1)
        dc.SetTextAlign(oldAlign);
}

// Draws the background and lines of one reading character, in device units. The fill comes before
// the lines so that it does not hide them.
void CharBox(fw::DC& dc, const TCTextAtt* att, int left, int top, int right, int bottom, bool vertical)
{
    if (!att)
        return;
    // Reverse style fills with the text colour and wins over an ordinary background. The lines
    // then take the background colour, or they would vanish into the fill.
    const bool reverse = att->GetStyle() & TCTextAtt::kStyleReverse;
    if (reverse)
        FillRectPattern(dc, left, top, right + 1, bottom + 1, 1, att->GetTextColor());
    else if (att->GetBackShown())
        FillRectPattern(dc, left, top, right + 1, bottom + 1, 1, att->GetBackColor());
    const uint32_t lineColor = reverse ? att->GetBackColor() : att->GetTextColor();
    // In vertical text the underline runs down the right side of the character.
    if (att->GetStyle() & TCTextAtt::kStyleUnderline) {
        if (vertical)
            DrawStraightLine(dc, right, top, right, bottom, 1, lineColor);
        else
            DrawStraightLine(dc, left, bottom, right, bottom, 1, lineColor);
    }
    if (att->GetStyle() & TCTextAtt::kStyleStrikeOut) {
        if (vertical)
            DrawStraightLine(dc, (left + right) / 2, top, (left + right) / 2, bottom, 1, lineColor);
        else
            DrawStraightLine(dc, left, (top + bottom) / 2, right, (top + bottom) / 2, 1, lineColor);
    }
}

} // namespace

// One shared drawer, built on first use and kept until the program ends. It holds no state, so
// sharing it between calls is harmless.
TCRubyGlyphDrawer& DefaultRubyGlyphDrawer()
{
    static DefaultDrawer drawer;
    return drawer;
}

// Covers the Unicode blocks Hiragana, Katakana and Katakana Phonetic Extensions. Half-width
// katakana lie outside them, so the drawing code groups them with the kanji.
bool IsKana(uint16_t code)
{
    return (code >= 0x3040 && code <= 0x309F) || (code >= 0x30A0 && code <= 0x30FF) || (code >= 0x31F0 && code <= 0x31FF);
}

// Widths and heights should be those MeasureMarkRun gave for the same run, because centring and
// the reading's position are worked out from them. A null drawer selects the default one.
void DrawRubyRun(fw::DC& dc, CZelDoc* doc, const TCCharNode* nodes, const int32_t* xOffsets, int nodeCount,
                 int baseWidth, int rubyWidth, int baseHeight, int rubyHeight, int first, TCDrawContext* ctx, int x,
                 int y, int lineAscent, int verticalAlignment, TCRubyGlyphDrawer* drawer)
{
    (void)xOffsets;  // the run places its characters by their own widths
    DrawRuby(dc, doc, nodes, nodeCount, baseWidth, rubyWidth, baseHeight, rubyHeight, first, ctx, x, y, lineAscent,
             verticalAlignment, drawer, false);
}

// Here x is the column's baseline and y the start of the run. Vertical alignments 2 and 3 do not
// shift a vertical run.
void DrawRubyRunVertical(fw::DC& dc, CZelDoc* doc, const TCCharNode* nodes, const int32_t* xOffsets, int nodeCount,
                         int baseWidth, int rubyWidth, int baseHeight, int rubyHeight, int first, TCDrawContext* ctx,
                         int x, int y, int lineAscent, int verticalAlignment, TCRubyGlyphDrawer* drawer)
{
    (void)xOffsets;
    DrawRuby(dc, doc, nodes, nodeCount, baseWidth, rubyWidth, baseHeight, rubyHeight, first, ctx, x, y, lineAscent,
             verticalAlignment, drawer, true);
}

void DrawRubyCharBox(fw::DC& dc, const TCTextAtt* att, int left, int top, int right, int bottom)
{
    CharBox(dc, att, left, top, right, bottom, false);
}

void DrawRubyCharBoxVertical(fw::DC& dc, const TCTextAtt* att, int left, int top, int right, int bottom)
{
    CharBox(dc, att, left, top, right, bottom, true);
}

// Returns true for a run of at least two characters. Output pointers may be null; the others are
// written on failure too. A lone marked character gives a count of 0 but still reports its own
// width and height.
bool MeasureMarkRun(CZelDoc* doc, const TCCharNodeArray* nodes, int index, bool vertical, int* runWidth,
                    int* height1, int* height2, int* baseHeight, int* rubyHeight, int* count, int* baseWidth,
                    int* rubyWidth, TCRubyGlyphDrawer* measurer)
{
    // Index 0 gathers the base, index 1 the reading.
    int widths[2] = {0, 0}, heights[2] = {0, 0};
    int n = 0, gap = 0, position = 0;
    if (doc && nodes && doc->GetTextAttArray() && index >= 0 && index < nodes->GetSize()) {
        TCRubyGlyphDrawer& measure = measurer ? *measurer : DefaultRubyGlyphDrawer();
        const TCTextAttArray& table = *doc->GetTextAttArray();
        bool lowerStarted = false;
        int lastAttr = -1;
        const TCTextAtt* att = nullptr;
        for (int i = index; i < nodes->GetSize(); ++i) {
            const TCCharNode& node = (*nodes)[i];
            if (node.attr != lastAttr) { // runs share their attribute: look it up once per change
                att = &table.GetAtOrDefault(node.attr);
                lastAttr = node.attr;
            }
            const uint8_t mark = att->GetMarkFlags();
            // The run ends at a node that is not text or has no ruby mark, at a base character
            // after the reading has begun, or at a new start mark. The n > 0 test lets the run's
            // own start mark through, while adjacent runs stay apart.
            if (!node.IsText() || (!lowerStarted && !(mark & (kRubyBase | kRubyText)))
                || (lowerStarted && !(mark & kRubyText)) || (n > 0 && (mark & kRubyStart)))
                break;
            if (i == index) {
                // Gap and placement come from the first character, as in the drawing code, so the
                // measured room fits what is drawn.
                gap = att->data()[10] * 20;
                position = att->GetMarkPlacement();
            }
            const int group = (mark & kRubyBase) ? 0 : 1;
            int along = measure.MeasureNode(doc, &node, att);
            // Codes above 0xFF take the Hangul size and the rest the Latin size.
            int across = node.TextCode() > 0xFF ? att->GetHangulSize() : att->GetLatinSize();
            if (vertical)
                std::swap(along, across);  // glyphs stand upright in the column
            widths[group] += along;
            heights[group] = std::max(heights[group], across);
            if (group == 1)
                lowerStarted = true;
            ++n;
            // Tested after adding, so the character that carries the end mark is part of the run.
            if (mark & kRubyEnd)
                break;
        }
    }
    const bool above = position == 0;
    auto put = [](int* out, int v) {
        if (out)
            *out = v;
    };
    put(count, n >= 2 ? n : 0);
    put(baseWidth, widths[0]);
    put(rubyWidth, widths[1]);
    put(runWidth, std::max(widths[0], widths[1]));
    put(baseHeight, heights[0]);
    put(rubyHeight, heights[1]);
    // height1 is the room above the baseline and height2 the room below. A base of 480, a reading
    // of 200 and a gap of 20 give 700 and 0 with the reading above, 480 and 220 with it below.
    put(height1, above ? heights[0] + heights[1] + gap : heights[0]);
    put(height2, above ? 0 : gap + heights[1]);
    return n >= 2;
}
