/*
 * Groups consecutive character nodes of a line into runs and draws a run with one text output
 * call. ComputeRunLength finds where a run ends. DrawTextRun then builds a GlyphRun from the first
 * node, selects what differs from the cached run, turns the line's twip positions into whole-pixel
 * advances and shapes right-to-left letters before output. DrawShapedText shares the selecting and
 * placing step but leaves the widths to the device. GlyphRunCache() is shared state that stands
 * for what the device has selected, so both store their run there after changing the device.
 */
#include "layout/runoutput.h"

#include <array>
#include <cmath>
#include <vector>

#include <QStringEncoder>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/gdi/metafile.h"
#include "layout/glyphrun.h"
#include "layout/glyphrun_p.h"
#include "layout/measure.h"
#include "layout/scripttests.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

namespace {

// Final, medial, initial and isolated forms; 0 where the form does not exist.
constexpr std::array<std::array<uint16_t, 4>, 53> kArabicForms = {{
    {0x0000, 0x0000, 0x0000, 0xFE80}, {0xFE82, 0x0000, 0x0000, 0xFE81}, {0xFE84, 0x0000, 0x0000, 0xFE83},
    {0xFE86, 0x0000, 0x0000, 0xFE85}, {0xFE88, 0x0000, 0x0000, 0xFE87}, {0xFE8A, 0xFE8C, 0xFE8B, 0xFE89},
    {0xFE8E, 0x0000, 0x0000, 0xFE8D}, {0xFE90, 0xFE92, 0xFE91, 0xFE8F}, {0xFE94, 0x0000, 0x0000, 0xFE93},
    {0xFE96, 0xFE98, 0xFE97, 0xFE95}, {0xFE9A, 0xFE9C, 0xFE9B, 0xFE99}, {0xFE9E, 0xFEA0, 0xFE9F, 0xFE9D},
    {0xFEA2, 0xFEA4, 0xFEA3, 0xFEA1}, {0xFEA6, 0xFEA8, 0xFEA7, 0xFEA5}, {0xFEAA, 0x0000, 0x0000, 0xFEA9},
    {0xFEAC, 0x0000, 0x0000, 0xFEAB}, {0xFEAE, 0x0000, 0x0000, 0xFEAD}, {0xFEB0, 0x0000, 0x0000, 0xFEAF},
    {0xFEB2, 0xFEB4, 0xFEB3, 0xFEB1}, {0xFEB6, 0xFEB8, 0xFEB7, 0xFEB5}, {0xFEBA, 0xFEBC, 0xFEBB, 0xFEB9},
    {0xFEBE, 0xFEC0, 0xFEBF, 0xFEBD}, {0xFEC2, 0xFEC4, 0xFEC3, 0xFEC1}, {0xFEC6, 0xFEC8, 0xFEC7, 0xFEC5},
    {0xFECA, 0xFECC, 0xFECB, 0xFEC9}, {0xFECE, 0xFED0, 0xFECF, 0xFECD}, {0xFED2, 0xFED4, 0xFED3, 0xFED1},
    {0xFED6, 0xFED8, 0xFED7, 0xFED5}, {0xFEDA, 0xFEDC, 0xFEDB, 0xFED9}, {0xFEDE, 0xFEE0, 0xFEDF, 0xFEDD},
    {0xFEE2, 0xFEE4, 0xFEE3, 0xFEE1}, {0xFEE6, 0xFEE8, 0xFEE7, 0xFEE5}, {0xFEEA, 0xFEEC, 0xFEEB, 0xFEE9},
    {0xFEEE, 0x0000, 0x0000, 0xFEED}, {0xFEF0, 0x0000, 0x0000, 0xFEEF}, {0xFEF2, 0xFEF4, 0xFEF3, 0xFEF1},
    {0xFB67, 0xFB69, 0xFB68, 0xFB66}, {0xFB57, 0xFB59, 0xFB58, 0xFB56}, {0xFB7B, 0xFB7D, 0xFB7C, 0xFB7A},
    {0xFB89, 0x0000, 0x0000, 0xFB88}, {0xFB8D, 0x0000, 0x0000, 0xFB8C}, {0xFB8B, 0x0000, 0x0000, 0xFB8A},
    {0xFB8F, 0xFB91, 0xFB90, 0xFB8E}, {0xFB93, 0xFB95, 0xFB94, 0xFB92}, {0xFB9F, 0x0000, 0x0000, 0xFB9E},
    {0xFBAB, 0xFBAD, 0xFBAC, 0xFBAA}, {0xFBA5, 0x0000, 0x0000, 0xFBA4}, {0xFBA7, 0xFBA9, 0xFBA8, 0xFBA6},
    {0x0000, 0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000, 0x0000}, {0xFBFD, 0xFBFF, 0xFBFE, 0xFBFC},
    {0xFBAF, 0x0000, 0x0000, 0xFBAE}, {0xFBB1, 0x0000, 0x0000, 0xFBB0},
}};

// Entry i owns row 36 + i of kArabicForms, so the two tables must change together: 0x0679 has row
// 36 and 0x06D3, the last, row 52.
constexpr uint16_t kExtraLetters[] = {0x0679, 0x067E, 0x0686, 0x0688, 0x0691, 0x0698, 0x06A9, 0x06AF, 0x06BA,
                                      0x06BE, 0x06C0, 0x06C1, 0x06C2, 0x06C3, 0x06CC, 0x06D2, 0x06D3};

bool IsRunKind(const TCCharNode& n)
{
    return n.kind == 0 || n.kind == 7 || (n.kind == 4 && (n.flags & 4) && !(n.flags & 0x20));
}

bool IsThai(uint32_t c)
{
    return c >= 0x0E00 && c <= 0x0E7F;
}

bool IsPrecomposedVietnamese(uint32_t c)
{
    switch (c) {
    case 194: case 202: case 212: case 226: case 234: case 244: case 258: case 259:
    case 416: case 417: case 431: case 432: return true;
    default: return false;
    }
}

// A length in twips as device pixels, exact: a scale factor rounded to binary would put
// positions that fall on whole pixels a hair off, and the drift correction would miss them.
double ExactDevice(const TCDrawContext* ctx, int64_t twips)
{
    // 1440 twips per inch times 100 percent zoom gives 144000: at zoom 100 and 96 dpi, 300 twips
    // are 2880000 / 144000 = 20 pixels exactly.
    return double(twips * ctx->zoom * ctx->dpiX) / 144000.0;
}

bool IsDigit(uint32_t c)
{
    return c >= 0x30 && c <= 0x39;
}

} // namespace

// Two contiguous blocks fill rows 0 to 25 and 26 to 35, and kExtraLetters the rest. Codes in the
// gap between the blocks, such as 0x0640, and a 0 standing for no neighbour give -1.
int ArabicFormIndex(uint16_t code)
{
    if (code >= 0x0621 && code <= 0x063A)
        return code - 0x0621;
    if (code >= 0x0641 && code <= 0x064A)
        return 26 + (code - 0x0641);
    for (int i = 0; i < int(std::size(kExtraLetters)); ++i)
        if (kExtraLetters[i] == code)
            return 36 + i;
    return -1;
}

bool JoinsToNext(uint16_t code)
{
    const int row = ArabicFormIndex(code);
    return row >= 0 && kArabicForms[size_t(row)][1] != 0;
}

// A letter joins backwards when the previous letter has a medial form, and forwards only when it
// has one itself. Alef (0x0627) between two behs (0x0628) has no medial form, so it joins only
// backwards and takes its final form 0xFE8E.
uint16_t ShapeArabicChar(uint16_t code, uint16_t previous, uint16_t next)
{
    const int row = ArabicFormIndex(code);
    if (row < 0)
        return code;
    const auto& forms = kArabicForms[size_t(row)];
    const bool joinsPrevious = JoinsToNext(previous);
    const bool joinsNext = ArabicFormIndex(next) >= 0 && forms[1] != 0;
    uint16_t form;
    if (joinsPrevious && joinsNext)
        form = forms[1];
    else if (joinsPrevious)
        form = forms[0];
    else if (joinsNext)
        form = forms[2];
    else
        form = forms[3];
    // Some rows lack the chosen form: hamza (0x0621) after beh asks for a final form, finds 0 and
    // falls back to the isolated 0xFE80.
    if (form == 0)
        form = forms[3];
    return form ? form : code;  // letters without presentation forms stay as they are
}

// Here count is an end index into nodes, not a length as in DrawTextRun. The first node passes the
// same tests as the others, so a run that starts on a space in left-to-right text has length 0.
int ComputeRunLength(CZelDoc* doc, const TCCharNodeArray* nodes, int start, int count, bool asciiInRtl)
{
    if (!nodes || start < 0 || start >= nodes->GetSize())
        return 0;
    count = std::min(count, nodes->GetSize());
    const TCDocTextAtts atts(doc);
    const TCCharNode& first = (*nodes)[start];
    const bool rtl = first.IsRightToLeft(&atts);
    const bool digit = rtl && IsDigit(first.value & 0xFFFF);
    const uint16_t attr = first.attr;
    int n = 0;
    while (start + n < count && n < kMaxRunNodes) {
        const TCCharNode& node = (*nodes)[start + n];
        if (!IsRunKind(node))
            break;
        const uint32_t e = node.value & 0xFFFF;
        const uint32_t prev = start + n > 0 ? ((*nodes)[start + n - 1].value & 0xFFFF) : 0;
        bool goes = false;
        if (!rtl && node.attr == attr && ((e >= 33 && e <= 127) || IsThai(e)))
            goes = true;
        else if ((IsThai(e) && IsThai(prev)) || IsVietnameseToneMark(e) || IsPrecomposedVietnamese(e))
            goes = true;
        else if (asciiInRtl)
            goes = rtl && node.attr == attr && ((e >= 'A' && e <= 'Z') || (e >= 'a' && e <= 'z'));
        else
            goes = rtl && node.attr == attr && node.IsRightToLeft(&atts) && (rtl && IsDigit(e)) == digit;
        if (!goes)
            break;
        ++n;
    }
    return n;
}

// Reads count + 1 positions from start, the last one closing the final node. Each exact distance
// is measured from the run's start, so rounding errors do not add up.
void ComputeRunAdvances(const TCDrawContext* ctx, const int32_t* positions, int start, int count, int* advances)
{
    if (!ctx || !positions || !advances || count <= 0)
        return;
    double previous = 0;
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        const double f = ExactDevice(ctx, int64_t(positions[start + i + 1]) - positions[start]);
        int a = int(std::trunc(f - previous + 0.5));
        sum += a;
        // Never let the running device position drift a whole pixel from the exact one.
        const int e = int(std::trunc(f - double(sum)));
        // With nodes 100 twips apart at 96 dpi the exact ends are 6.67, 13.33 and 20. Rounded
        // widths of 7, 7 and 7 sum to 21, one pixel past 20, so e is -1 and the third advance
        // becomes 6.
        if (e != 0) {
            a += e;
            sum += e;
        }
        advances[i] = a;
        previous = f;
    }
}

void ComputeRunAdvancesReversed(const TCDrawContext* ctx, const int32_t* positions, int start, int count,
                                int* advances)
{
    // This guard must come before the call, whose last argument already reads positions[start +
    // count].
    if (!positions || count <= 0)
        return;
    ComputeRunAdvancesReversed(ctx, positions, start, count, advances, positions[start + count]);
}

void ComputeRunAdvancesReversed(const TCDrawContext* ctx, const int32_t* positions, int start, int count,
                                int* advances, int32_t rightEdge)
{
    if (!ctx || !positions || !advances || count <= 0)
        return;
    // Node k reaches from its left edge to the left edge of the node read before it, the first
    // node to the run's right edge; rounding is anchored there, where right-aligned output starts.
    double previous = 0;
    int sum = 0;
    for (int k = 0; k < count; ++k) {
        // Positions fall through the run, so the distance from the right edge grows: left edges
        // 400, 300, 200 with right edge 500 give 100, 200, 300 twips and advances 7, 7, 6 at 96
        // dpi.
        const double f = ExactDevice(ctx, int64_t(rightEdge) - positions[start + k]);
        int a = int(std::trunc(f - previous + 0.5));
        sum += a;
        const int e = int(std::trunc(f - double(sum)));
        if (e != 0) {
            a += e;
            sum += e;
        }
        advances[k] = a;
        previous = f;
    }
}

int32_t RightToLeftEdge(const int32_t* positions, int positionCount, int index)
{
    if (!positions || index < 0 || index >= positionCount)
        return 0;
    // The positions of a laid-out line tile it, so the nearest one to the right closes the node.
    const int32_t left = positions[index];
    int32_t best = left;
    // best starts as the left edge itself, so found lets the first larger position replace it.
    // Callers compare the result with the left edge to learn that nothing lies to the right.
    bool found = false;
    for (int i = 0; i < positionCount; ++i)
        if (positions[i] > left && (!found || positions[i] < best)) {
            best = positions[i];
            found = true;
        }
    return best;
}

namespace {

// Selects the run's font, colours and background mode where they differ from the cache and moves
// y to where the text is put (its top edge, or the baseline under baseline alignment). False
// when the font cannot be made.
bool SelectAndPlaceRun(fw::DC& dc, CZelDoc* doc, GlyphRun& run, bool& selected, int& y, int ascent,
                       int baselineOffset, int placement)
{
    GlyphRun& cache = GlyphRunCache();
    selected = false;
    if (GlyphRunFontDiffers(&run, &cache)) {
        uint16_t face = run.face;
        TCFontHandle font = GetRunFont(doc, nullptr, face, run.size, uint16_t(run.style), uint16_t(run.ratio),
                                       uint16_t(run.escapement), 0);
        // Nothing has been selected or moved yet, so a failure leaves the device and the cache in
        // agreement.
        if (!font)
            return false;
        dc.SelectFont(*font);
        run.font = font;
        selected = true;
    } else {
        // The run may still be stored for a colour or mode change alone; it must then carry the
        // font that is selected.
        run.font = cache.font;
    }
    if (GlyphRunColoursDiffer(&run, &cache)) {
        dc.SetTextColor(run.textColor);
        selected = true;
    }
    if (GlyphRunModeDiffers(&run, &cache)) {
        dc.SetBkMode(run.bkMode);
        selected = true;
    }

    const int size = run.size;
    // Placement 1 measures from the baseline offset; the others put the text by its size, its
    // ascent or, for 2, the mean of both. With size 20 the style shifts are -12 in the first
    // branch and 1 + 8 = 9 in the second.
    if (placement == 1) {
        y -= baselineOffset;
        if (run.style & 1)
            y += int(std::trunc(size * -0.6));
    } else {
        y = placement == 2 ? y - (size + ascent) / 2 : placement == 3 ? y - ascent : y - size;
        if (run.style & 2)
            y += 1 - int(std::trunc(size * -0.4));
    }
    // TA_BASELINE spans more than one bit, so the masked value is compared whole. The metrics
    // belong to the font selected above, hence this step comes last; the cell top lies above the
    // letters by the internal leading.
    if ((dc.GetTextAlign() & fw::TA_BASELINE) != fw::TA_BASELINE) {
        fw::TextMetric tm;
        if (dc.GetTextMetrics(&tm) && tm.internalLeading != 0)
            y -= tm.internalLeading;
    }
    return true;
}

} // namespace

void DrawShapedText(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                    const TCCharNode& base, const QString& text, int placement)
{
    CZelDoc* doc = ctx ? ctx->doc : nullptr;
    if (!doc || text.isEmpty() || !doc->GetTextAttArray())
        return;
    // BuildGlyphRun takes a pointer to a node it may write to, so it gets a copy.
    TCCharNode first = base;
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(first.attr);
    GlyphRun run;
    if (!BuildGlyphRun(ctx, &first, &att, &run, 0))
        return;
    run.SetText(text);
    bool selected = false;
    if (!SelectAndPlaceRun(dc, doc, run, selected, y, ascent, baselineOffset, placement))
        return;
    // No advances: the device shapes the units together, marks over their base.
    dc.ExtTextOut(x, y, 0, nullptr, text);
    if (selected)
        GlyphRunCache() = run;
}

// Font and colours come from the first node alone, so the nodes should be one run as
// ComputeRunLength measures it. For left-to-right text and digits x is the left end, for
// right-to-left letters the right end.
void DrawTextRun(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset, const TCLine* line,
                 const TCCharNodeArray* nodes, int start, int count, const TCLine* nextLine, int placement)
{
    CZelDoc* doc = ctx ? ctx->doc : nullptr;
    if (!doc || !nodes || count <= 0 || start < 0 || start >= nodes->GetSize())
        return;
    count = std::min({count, kMaxRunNodes, nodes->GetSize() - start});
    const TCTextAttArray* attTable = doc->GetTextAttArray();
    if (!attTable)
        return;
    TCCharNode first = (*nodes)[start];
    const TCTextAtt& att = attTable->GetAtOrDefault(first.attr);
    GlyphRun run;
    if (!BuildGlyphRun(ctx, &first, &att, &run, 0))
        return;
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t((*nodes)[start + i].value & 0xFFFF));
    run.SetText(text);

    bool selected = false;
    if (!SelectAndPlaceRun(dc, doc, run, selected, y, ascent, baselineOffset, placement))
        return;

    const TCDocTextAtts atts(doc);
    const bool rtl = first.IsRightToLeft(&atts);
    const bool digit = rtl && IsDigit(first.value & 0xFFFF);
    std::vector<int> advances(size_t(count) + 1, 0);
    const std::vector<int32_t>* positions = line ? &line->XPositions() : nullptr;
    // The position after the run is needed too. Without it dx stays empty and the device spaces
    // the text by its own widths.
    bool havePositions = positions && int(positions->size()) > start + count;
    if (havePositions) {
        if (!rtl) {
            ComputeRunAdvances(ctx, positions->data(), start, count, advances.data());
        } else if (digit) {
            // A number inside right-to-left text reads left to right, but the position after it
            // belongs to the right-to-left run: its last digit ends where the next node begins.
            std::vector<int32_t> own(positions->begin() + start, positions->begin() + start + count);
            // In a line with positions 800, 600, 400, 0, 200, 1000 the digits are nodes 3 and 4.
            // The last digit ends at 400, the nearest position above 200; the next entry, 1000,
            // would make it 800 twips wide.
            own.push_back(RightToLeftEdge(positions->data(), int(positions->size()), start + count - 1));
            havePositions = own.back() > own[size_t(count) - 1];
            if (havePositions)
                ComputeRunAdvances(ctx, own.data(), 0, count, advances.data());
        } else {
            // Right-to-left letters were laid out from the right, each position a left edge.
            const int32_t right = RightToLeftEdge(positions->data(), int(positions->size()), start);
            // The run may start in the middle of a right-to-left stretch, so its right edge is
            // searched for. If none is found, the advances are dropped.
            havePositions = right > (*positions)[size_t(start)];
            if (havePositions)
                ComputeRunAdvancesReversed(ctx, positions->data(), start, count, advances.data(), right);
        }
    }
    std::span<const int> dx;
    if (havePositions)
        dx = std::span<const int>(advances.data(), size_t(count));

    const bool ansiPass = dc.IsMetafile() && ctx->pass == 1;
    auto put = [&](uint32_t options, const QRect* clip, const QString& s, std::span<const int> adv) {
        auto* emf = dynamic_cast<fw::EmfRecorder*>(&dc);
        if (ansiPass && emf) {
            const int cp = GetFontCodePage(dc, 1252, s.isEmpty() ? 0 : s[0].unicode());
            const char* name = cp == 1255 ? "windows-1255" : cp == 1256 ? "windows-1256" : cp == 949 ? "windows-949"
                                                                                            : "windows-1252";
            QStringEncoder enc(name);
            const QByteArray bytes = enc.isValid() ? enc.encode(s) : QByteArray();
            // Advances count UTF-16 units, so the byte record is written only when each unit
            // became one byte. A Hangul syllable takes two bytes in code page 949 and goes out as
            // Unicode, as does text whose encoder is not available.
            if (!bytes.isEmpty() && bytes.size() == s.size()) {
                emf->ExtTextOutA(x, y, options, clip, bytes, adv, s);
                return;
            }
        }
        dc.ExtTextOut(x, y, options, clip, s, adv);
    };

    if (!rtl || digit) {
        put(0, nullptr, text, dx);
    } else {
        const uint32_t oldAlign = dc.GetTextAlign();
        const uint32_t rtlAlign = fw::TA_RIGHT | fw::TA_RTLREADING;
        if (oldAlign != rtlAlign)
            dc.SetTextAlign(rtlAlign);
        // The word's last letter joins a letter on the next line: that letter goes along (and is
        // clipped away) so the last one takes its joining form.
        bool extra = false;
        if (start + count == nodes->GetSize() && nextLine && nextLine->GetNodes() &&
            nextLine->GetNodes()->GetSize() > 0) {
            const TCCharNode& next = (*nextLine->GetNodes())[0];
            // The borrowed letter is drawn in this run's font, so it must share the attribute.
            if (next.attr == first.attr && next.IsRightToLeft(&atts)) {
                text += QChar(char16_t(next.value & 0xFFFF));
                extra = true;
            }
        }
        // Forms go into a copy because the neighbours must stay base letters: a presentation form
        // has no table row and would look like a letter that does not join.
        QString shaped = text;
        // A run cut off inside a word still joins the letter before it.
        const uint16_t before = start > 0 ? uint16_t((*nodes)[start - 1].value & 0xFFFF) : 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const uint16_t prev = i > 0 ? text[i - 1].unicode() : before;
            const uint16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            shaped[i] = QChar(char16_t(ShapeArabicChar(text[i].unicode(), prev, next)));
        }
        int runWidth = 0;
        for (int i = 0; i < count; ++i)
            runWidth += advances[size_t(i)];
        if (extra) {
            // The borrowed letter's width is what it adds to the last letter when both are
            // measured together, held at 0 or more. Its slot is the spare one at the end of
            // advances.
            const int two = dc.GetTextExtentPoint32(shaped.right(2)).width();
            const int one = dc.GetTextExtentPoint32(shaped.mid(shaped.size() - 2, 1)).width();
            advances[size_t(count)] = std::max(0, two - one);
            if (havePositions)
                dx = std::span<const int>(advances.data(), size_t(count) + 1);
            else
                runWidth = dc.GetTextExtentPoint32(shaped.left(count)).width();
            // Right-aligned output puts the borrowed letter left of the run, outside this
            // rectangle. QRect corners are inclusive: x = 60 and a run width of 26 keep columns 34
            // to 59. Without positions the width was measured just above, as the advances are all
            // 0.
            const QRect clip(QPoint(x - runWidth, y), QPoint(x - 1, y + ascent - 1));
            put(fw::ETO_CLIPPED | fw::ETO_RTLREADING, &clip, shaped, dx);
        } else {
            put(fw::ETO_RTLREADING, nullptr, shaped, dx);
        }
        // The caller's alignment is put back, since later left-to-right runs rely on x being their
        // left end.
        if (oldAlign != rtlAlign)
            dc.SetTextAlign(oldAlign);
    }
    if (selected)
        GlyphRunCache() = run;
}
