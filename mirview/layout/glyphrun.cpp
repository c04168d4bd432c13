/*
 * Turns one text node and its attribute into a run of code units with font, size and colours, and
 * draws it on a device context. BuildRun makes the run, DrawRun selects what differs from the run
 * cached last and works out the position, and DrawTextAt puts the units out as Unicode or as
 * code-page bytes. The public drawing calls are thin fronts of DrawRun. The cache, the drawing
 * flags, the services and the current run are shared by the whole program, so the calls are not
 * reentrant across threads and the cache has to match what the device has selected.
 */
#include "layout/glyphrun.h"

#include <algorithm>
#include <cmath>

#include <QStringDecoder>
#include <QStringEncoder>

#include "docfile/zeldoc.h"
#include "drawing/metatagdc.h"
#include "editing/charnode.h"
#include "fields/field.h"
#include "framework/gdi/metafile.h"
#include "layout/fieldtext.h"
#include "layout/glyphrun_p.h"
#include "layout/measure.h"
#include "layout/scripttests.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "outside/fontsvc/fontsvc.h"

namespace {

// Null when the document or its font table is missing, so callers test the entry before they read
// its flags.
const TCFontEntry* FaceEntry(CZelDoc* doc, int index)
{
    return doc && doc->GetFontArray() ? doc->GetFontArray()->GetAt(index) : nullptr;
}

// Only in these nodes is a space or tab code treated as blank text that may be shown as a mark.
bool IsTextSpaceKind(const TCCharNode& n)
{
    return n.kind == 0 || (n.kind == 4 && (n.flags & 4) && !(n.flags & 0x20));
}

// Han ideographs: Extension A, the unified block up to 0x9FAF and the compatibility block.
bool IsCjk(uint32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xF900 && c <= 0xFAFF);
}

// The object type drawing code sees: what the frame drawing stored, else what the context is.
int ObjectType(const TCDrawContext* ctx, const fw::DC& dc)
{
    // A stored 4 or 12 takes precedence over the context's own nature. Type 4 is handled as a
    // Windows metafile by the code below.
    if (ctx && (ctx->dcObjectType == 4 || ctx->dcObjectType == 12))
        return ctx->dcObjectType;
    return dc.IsMetafile() ? 12 : 0;
}

// The attribute's vertical displacement in twips. The record keeps none of its own; raised and
// lowered text comes from the position bits.
int AttVerticalOffset(const TCTextAtt*)
{
    return 0;
}

// Asked once per program run.
struct ComposedFonts {
    bool asked = false;
    bool main = false;
    bool alternative = false;
};
// The answer is kept until the program ends, so a font installed meanwhile is not noticed.
ComposedFonts& ComposedFontAnswers()
{
    static ComposedFonts answers;
    if (!answers.asked) {
        answers.asked = true;
        answers.main = FsHasComposedSyllableFont(1) != 0;
        answers.alternative = FsHasComposedSyllableFont(0) != 0;
    }
    return answers;
}

// The run being built for the current node, which text output measures against.
GlyphRun* g_currentRun = nullptr;
// The size of that run in twips, before it became device pixels; layout widths are measured with
// it.
int g_currentTwips = 0;

QString TextOf(const uint16_t* text, int n)
{
    return QString(reinterpret_cast<const QChar*>(text), n);
}

// Single-byte text in the current font's code page: recorded as such by a metafile recorder,
// drawn as the characters it stands for elsewhere.
void PutAnsiText(fw::DC& dc, int x, int y, const QByteArray& bytes, const QString& unicode, uint32_t options = 0,
                 const QRect* rect = nullptr)
{
    // The recorder takes both the raw bytes and the characters they stand for; any other context
    // gets the characters alone.
    if (auto* emf = dynamic_cast<fw::EmfRecorder*>(&dc)) {
        emf->ExtTextOutA(x, y, options, rect, bytes, {}, unicode);
        return;
    }
    // Plain text output, which a tagging context marks as part of the current run.
    if (options == 0 && !rect)
        dc.TextOut(x, y, unicode);
    else
        dc.ExtTextOut(x, y, options, rect, unicode);
}

// An unlisted code page is read as windows-1252, and a codec that is not available falls back to
// Latin-1, so some text comes back in either case.
QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    const char* name = nullptr;
    switch (codePage) {
    case 949: name = "windows-949"; break;
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 1255: name = "windows-1255"; break;
    case 1256: name = "windows-1256"; break;
    case 1251: name = "windows-1251"; break;
    default: name = "windows-1252"; break;
    }
    QStringDecoder dec(name);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

// Never returns an empty array: a missing codec or an empty result gives one question mark. The
// East Asian code pages can give two bytes for the character.
QByteArray EncodeCodePage(QChar ch, int codePage)
{
    const char* name = codePage == 949 ? "windows-949" : codePage == 932 ? "Shift_JIS" : codePage == 936 ? "GBK"
                     : codePage == 1255 ? "windows-1255" : codePage == 1256 ? "windows-1256"
                     : codePage == 1251 ? "windows-1251" : "windows-1252";
    QStringEncoder enc(name);
    if (!enc.isValid())
        return QByteArray(1, '?');
    QByteArray out = enc.encode(QString(ch));
    return out.isEmpty() ? QByteArray(1, '?') : out;
}

// Runs the caller's output once in black, moved down and right, and restores the colour. Callers
// use it before the real text, so the text covers its shadow.
void ShadowCopy(fw::DC& dc, int x, int y, const std::function<void(int, int)>& put)
{
    const TCGlyphRunServices& svc = GlyphRunServices();
    if (!RunDrawFlags().slideShowRendering || !svc.showTextShadows || !svc.showTextShadows())
        return;
    fw::TextMetric tm;
    dc.GetTextMetrics(&tm);
    // One pixel for each 50 of font height, and at least one: a height of 120 gives 2.
    const int k = std::max(1, tm.height / 50);
    const fw::COLORREF old = dc.SetTextColor(0);
    put(x + k, y + k);
    dc.SetTextColor(old);
}

} // namespace

void GlyphRun::SetText(const QString& s)
{
    // Text beyond the fixed buffer is cut off, so a long formatted date or number loses its end.
    length = int32_t(std::min<qsizetype>(s.size(), kMaxUnits));
    for (int i = 0; i < length; ++i)
        text[size_t(i)] = s[i].unicode();
}

// Holds the last selected font, colours and background mode, without noting for which context.
// Before drawing on another context, or after selecting something else there, reset it with
// InitGlyphRun, or a matching run would skip its selection.
GlyphRun& GlyphRunCache()
{
    static GlyphRun cache;
    return cache;
}

TCRunDrawFlags& RunDrawFlags()
{
    static TCRunDrawFlags flags;
    return flags;
}

TCGlyphRunServices& GlyphRunServices()
{
    static TCGlyphRunServices services;
    return services;
}

// Fills in values that an ordinary run does not have, so the next comparison finds a difference
// and the font and colours are selected afresh. The cached font handle is released too.
void InitGlyphRun(GlyphRun* run)
{
    if (!run)
        return;
    run->face = 0xFFFF;
    run->size = 0xFFFF;
    run->style = int16_t(0xFFFF);
    run->escapement = int16_t(0xFFFF);
    run->ratio = int16_t(0xFFFF);
    run->textColor = 0xFFFF;
    run->secondColor = 0xFFFF;
    run->font = nullptr;
}

// Compares just what decides the font. The code pages belong to it, because two characters with
// otherwise equal settings may need different linked fonts.
int GlyphRunFontDiffers(const GlyphRun* a, const GlyphRun* b)
{
    return a->face != b->face || a->size != b->size || a->style != b->style || a->ratio != b->ratio ||
           a->escapement != b->escapement || (a->flags & 3) != (b->flags & 3) || a->codePages != b->codePages;
}

int GlyphRunColoursDiffer(const GlyphRun* a, const GlyphRun* b)
{
    return a->textColor != b->textColor || a->secondColor != b->secondColor;
}

int GlyphRunModeDiffers(const GlyphRun* a, const GlyphRun* b)
{
    return a->bkMode != b->bkMode;
}

namespace {

// Field colouring of a kind-4 text node inside a field.
void ApplyFieldColour(CZelDoc* doc, const TCTextAtt* att, GlyphRun* run)
{
    if (doc->m_pictureRendering != RunDrawFlags().slideShowRendering || doc->m_fieldColorSuppressed)
        return;
    const TCField* field = doc->m_currentField;
    if (!field)
        return;
    const TCGlyphRunServices& svc = GlyphRunServices();
    const uint32_t colour = svc.fieldDisplayColor ? svc.fieldDisplayColor(field) : field->GetTextColor();
    if (colour == kNoFieldColor)
        return;
    switch (field->GetKindTag()) {
    // These two kinds are coloured only where the text is black, so a colour set in the attribute
    // stays.
    case kFieldCheckTag:
    case kFieldHyperTag:
        if (run->textColor == 0)
            run->textColor = colour;
        return;
    // Text of these kinds keeps the colour of its attribute.
    case kFieldTimeDateTag:
    case kFieldRefTag:
    case kFieldTocTag:
    case kFieldIndexItemTag: return;
    default: {
        const uint8_t* b = att->data();
        // The attribute's colour is kept only if all three conditions hold; black text therefore
        // takes the field colour in any case.
        const bool keep = (b[26] & 0x02) && ((b[11] >> 4) & 3) <= 1 && run->textColor != 0;
        if (!keep)
            run->textColor = colour;
        return;
    }
    }
}

// Builds the run; twips receives the size before it becomes device pixels.
int BuildRun(TCDrawContext* ctx, const fw::DC* dc, TCCharNode* node, const TCTextAtt* att, GlyphRun* run,
             int orientation, int* twips)
{
    CZelDoc* doc = ctx ? ctx->doc : nullptr;
    // A result of 0 means there is nothing to draw: a missing argument, a field mark, or a blank
    // or line end whose mark is hidden. Callers must not use the run then.
    if (!doc || !node || !att || !run)
        return 0;
    *run = GlyphRun{};
    run->size = att->GetLatinSize();
    run->style = int16_t(att->GetStyle() & 0xCFFF);
    run->bkMode = 1;
    // Reversed text swaps the two colours here, so the drawing code needs no case for it.
    if (att->GetStyle() & TCTextAtt::kStyleReverse) {
        run->textColor = att->GetBackColor();
        run->secondColor = att->GetTextColor();
    } else {
        run->textColor = att->GetTextColor();
        run->secondColor = att->GetBackColor();
    }
    uint32_t c = node->value & 0xFFFF;
    bool markLimit = false;
    // Cleared where the node's value is a format number or a special code; choosing a face by it
    // as if it were a character would spoil the run.
    bool characterRules = true;

    auto hangulFont = [&] {
        run->face = att->GetHangulFace();
        run->size = att->GetHangulSize();
        run->ratio = att->GetHangulRatio();
    };

    // The value of such a node is the format, not a character; the text is made afresh each time
    // the run is built.
    if (node->kind == 0 && (node->flags & 0x20)) {
        QString text;
        const uint8_t* b = att->data();
        FormatDateTimeField(int(c), (b[16] & 0x08) != 0, b[17], b[37], b[38], text);
        run->SetText(text);
        hangulFont();
        characterRules = false;
    } else if (node->kind == 0 && (node->flags & 0x10)) {
        QString text;
        // Takes the page number from the shared drawing flags, so these must be set for the page
        // before its nodes are built.
        FormatPageNumber(doc, RunDrawFlags().currentPageNumber, int(c), text);
        run->SetText(text);
        hangulFont();
        characterRules = false;
    } else if (node->kind == 2 && node->flags) {
        QString text;
        FormatNoteReference(doc, node->value, text, node->flags);
        run->SetText(text);
        // Style bit 1 is the superscript bit that DrawRun evaluates. The size stays the Latin size
        // set at the start.
        if (IsNoteReferenceRaised(doc, node))
            run->style = int16_t(run->style | 1);
        run->face = att->GetLatinFace();
        run->ratio = att->GetLatinRatio();
        characterRules = false;
    } else if (node->kind == 1 && node->flags) {
        return 0;
    } else if (node->kind == 5 && node->flags) {
        // This kind keeps its code in the upper half of the value. With flags other than 1 and 4
        // the run stays empty, and DrawRun puts nothing out.
        c = node->value >> 16;
        characterRules = false;
        if (node->flags == 1) {
            const TCGlyphRunServices& svc = GlyphRunServices();
            if (!svc.jisUnit)
                return 0;  // the external-character library is not there
            run->text[0] = svc.jisUnit(uint16_t(c));
            run->length = 1;
            run->face = kFaceJisExternal;
            run->flags = kRunSpecialFace;
        } else if (node->flags == 4) {
            // The code is split into its high and low byte, one per unit: 0xB0A1 becomes 0xB0 and
            // 0xA1.
            run->text[0] = uint16_t(c >> 8);
            run->text[1] = uint16_t(c & 0xFF);
            run->length = 2;
            run->face = kFaceTwoByteCode;
            run->flags = kRunSpecialFace | kRunTwoByteUnits;
        }
        if (node->flags == 1 || node->flags == 4) {
            run->size = att->GetHangulSize();
            run->ratio = att->GetHangulRatio();
        }
    } else if (node->kind == 7) {
        // A placeholder that only makes the run non-empty; DrawRun replaces it by the units the
        // composing service returns.
        run->text[0] = 1;
        run->length = 3;
        run->flags = kRunSpecialFace | kRunTwoByteUnits;
        run->size = att->GetHangulSize();
        run->ratio = att->GetHangulRatio();
        run->face = kFaceComposedSyllable;
        // Written back into the node on purpose: 1 for the main font and 2 for the alternative.
        // DrawRun reads it to request the matching glyphs and to tag the output.
        node->flags = 1;
        if (const TCFontEntry* entry = FaceEntry(doc, att->GetHangulFace())) {
            const ComposedFonts& fonts = ComposedFontAnswers();
            if (fonts.alternative && (entry->GetFaceFlags() & 0x80)) {
                run->face = kFaceComposedSyllableAlt;
                node->flags = 2;
            }
        }
        characterRules = false;
    } else if (node->kind == 8 || (node->kind == 9 && node->flags)) {
        run->text[0] = uint16_t(c >> 8);
        run->text[1] = uint16_t(c & 0xFF);
        run->length = 2;
        run->face = node->kind == 8 ? kFaceKind8Code : kFaceKind9Code;
        run->size = att->GetHangulSize();
        run->ratio = att->GetHangulRatio();
        run->flags = kRunSpecialFace | kRunTwoByteUnits;
        characterRules = false;
    } else if (node->kind == 4 && node->flags) {
        // Marks end here, while the text inside a field gets its colour and then passes through
        // the character rules like ordinary text.
        if (node->flags & 3)
            return 0;  // field start or end mark
        ApplyFieldColour(doc, att, run);
    }

    if (characterRules) {
        const TCDocTextAtts atts(doc);
        const bool isWindowsMetafile = ctx->dcObjectType == 4;
        if (c == 10 || c == 11) {
            if (!doc->m_showParaMarks)
                return 0;
            run->text[0] = uint16_t(c);
            run->length = 1;
            // Limits the mark to 12 pixels further down, so it does not grow with large text.
            markLimit = true;
            run->textColor = node->flags == 1 ? 0xFF0000 : node->flags == 2 ? 0x0000FF : 0x808080;
        } else if ((c == 0x20 || c == 9) && IsTextSpaceKind(*node)) {
            // Visible marks replace the blank: a middle dot for a space, and for a tab an arrow
            // along the text direction, right or down.
            if (doc->m_showSpaceMarks) {
                if (c == 0x20) {
                    run->text[0] = 0xB7;
                    run->ratio = 50;
                    if (orientation == 1)
                        run->escapement = 2700;
                } else {
                    run->text[0] = orientation == 0 ? 0x2192 : 0x2193;
                    run->ratio = 0;
                    markLimit = true;
                }
                run->face = 0;
                run->textColor = 0x808080;
                // A right-to-left blank still gives a run, in the Latin face. Other blanks return
                // 0 below and are not drawn.
                run->length = 1;
            } else if (node->IsRightToLeft(&atts)) {
                run->face = att->GetLatinFace();
                run->ratio = att->GetLatinRatio();
                run->text[0] = uint16_t(c);
                run->length = 1;
            } else {
                return 0;
            }
        } else {
            run->size = att->GetHangulSize();
            // The Hangul size was set just above as the default, so this branch has to put the
            // Latin size back along with the face.
            if (c < 0x100 || IsVietnameseVowel(c) || IsVietnameseToneMark(c)) {
                run->face = att->GetLatinFace();
                run->size = att->GetLatinSize();
                run->ratio = att->GetLatinRatio();
            } else if (c >= 0x2000 && c <= 0x2FFF) {
                run->face = att->GetHangulFace();
                run->ratio = att->GetHangulRatio();
                // Flags of the font entry send symbols to face 0 or 1 instead of the chosen face;
                // bit 0x08 is tested first.
                if (const TCFontEntry* e = FaceEntry(doc, run->face)) {
                    if (e->GetFaceFlags() & 0x08)
                        run->face = 0;
                    else if (e->GetFaceFlags() & 0x10)
                        run->face = 1;
                }
            } else if (IsCjk(c)) {
                run->face = att->GetHangulFace();
                run->ratio = att->GetHangulRatio();
                const QString faceName = doc->GetFontName(run->face);
                const std::u16string face16 = faceName.toStdU16String();
                // An empty name skips the lookup, and -1 means that the font has no extended Hanja
                // set, which leads to the flag tests below.
                const int base = faceName.isEmpty() ? -1 : FsGetExtHanjaBase(face16.c_str());
                uint16_t plane = 0;
                const TCGlyphRunServices& svc = GlyphRunServices();
                if (base != -1 && svc.extendedHanjaCode && svc.extendedHanjaCode(uint16_t(c), &plane)) {
                    const int hi = plane >> 8, lo = plane & 0xFF;
                    int i;
                    if (plane < 0x4000) {
                        // Makes a running index from the two-byte plane code. 0x1111 gives 238 *
                        // 17 + 17 - 4063 = 0, the first glyph of the base font; in the other
                        // branch 0x4011 gives 0 likewise, in the fourth font.
                        i = (238 * hi + lo - 4063) & 0xFFFF;
                        run->face = uint16_t(base + i / 4888);
                    } else {
                        i = (238 * hi + lo - 15249) & 0xFFFF;
                        run->face = uint16_t(base + 3 + i / 4888);
                    }
                    // Each font holds 4888 glyphs, 52 rows of 94. Index 0 becomes 0xCAA1, and
                    // index 95 lies one row and one column on at 0xCBA2.
                    const int n = i % 4888;
                    const uint16_t glyph = uint16_t(0xCAA1 + ((n / 94) << 8) + (n % 94));
                    run->text[0] = uint16_t(glyph >> 8);
                    run->text[1] = uint16_t(glyph & 0xFF);
                    run->length = 2;
                    run->flags = kRunSpecialFace | kRunTwoByteUnits;
                } else if (const TCFontEntry* e = FaceEntry(doc, run->face)) {
                    if (e->GetFaceFlags() & 0x02)
                        run->face = 0;
                    else if (e->GetFaceFlags() & 0x04)
                        run->face = 1;
                    else if (faceName == QStringLiteral("맑은 고딕"))
                        run->face = 1;
                }
            } else {
                run->face = att->GetHangulFace();
                run->ratio = att->GetHangulRatio();
                const TCFontEntry* e = FaceEntry(doc, run->face);
                // A Hangul syllable in a font whose character set is not Hangul (129) is given a
                // Korean font for a Windows metafile. The lookup may add that font to the
                // document's table, so building a run can change the document.
                if (isWindowsMetafile && c >= 0xAC00 && c <= 0xD7A3 && e && e->GetCharSet() != 129) {
                    const QString name = e->GetFaceName();
                    QString replacement;
                    if (name.compare(QStringLiteral("NSimSun"), Qt::CaseInsensitive) == 0 ||
                        name.compare(QStringLiteral("MS MinCho"), Qt::CaseInsensitive) == 0 ||
                        name.compare(QStringLiteral("MS PMinCho"), Qt::CaseInsensitive) == 0)
                        replacement = QStringLiteral("바탕");
                    else
                        replacement = name.contains(QStringLiteral("MingLiU")) ? QStringLiteral("바탕")
                                                                                 : QStringLiteral("굴림");
                    run->face = uint16_t(doc->GetFontArray()->FindOrAddFontByName(replacement));
                }
            }
            // Skipped when the extended Hanja branch has already filled in its two units.
            if (run->length == 0) {
                run->text[0] = uint16_t(c);
                run->length = 1;
                if (TCFontLinkService* link = GetFontLinkService())
                    run->codePages = link->GetCharCodePages(uint16_t(c));
            }
        }
    }

    // An escapement of 2700 is 270 degrees in tenths. The space mark has set its own, and codes of
    // kind 5 are left upright.
    if (orientation == 1 && !(node->kind == 5 && node->flags) && run->escapement == 0) {
        const TCFontEntry* latin = FaceEntry(doc, att->GetLatinFace());
        const bool faceFlag = latin && (latin->GetFaceFlags2() & 0x20);
        if (IsTurnedInVertical(c, att->data()[17], faceFlag))
            run->escapement = 2700;
    }

    // Must be taken before the size is overwritten with pixels, since layout measuring works in
    // twips.
    if (twips)
        *twips = run->size;
    // Vertical text lies across the column, so its size follows the horizontal resolution.
    const int dpi = orientation == 0 ? ctx->dpiY : ctx->dpiX;
    // The divisor is 1440 twips per inch times 100 percent: 200 twips at 100 percent and 96 dpi
    // give 13 pixels.
    int size = fw::MulDiv(run->size, ctx->zoom * dpi, 144000);
    size = std::max(size, 2);
    if (markLimit)
        size = std::min(size, 12);
    run->size = uint16_t(size);
    (void)dc;
    return 1;
}

// What DrawRun leaves for measuring. The built flag is also set when nothing could be drawn, for
// example without a font, so the measured width does not depend on the output.
struct DrawResult {
    bool built = false;
    GlyphRun run;
    int twips = 0;
};

// Colours are exchanged only in a slide show drawn directly; a metafile keeps the document's own
// colours.
uint32_t MappedColour(uint32_t colour, const fw::DC& dc, const TCDrawContext* ctx)
{
    const TCGlyphRunServices& svc = GlyphRunServices();
    if (!RunDrawFlags().slideShowRendering || ObjectType(ctx, dc) != 0 || !svc.mapShowColor)
        return colour;
    return svc.mapShowColor(colour);
}

// The order matters: build the run, select font, colours and mode where they differ from the
// cache, find the position, put out shadow, outline and text, and update the cache last.
DrawResult DrawRun(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baseline, TCCharNode* node,
                   const TCTextAtt* att, int placement, bool vertical, bool mapped)
{
    DrawResult result;
    GlyphRun& run = result.run;
    // The second byte asks for one of a pair of characters sharing a position across a column:
    // 1 the first (moved left), 2 the second (moved right).
    const int pair = vertical ? (placement >> 8) & 0xFF : 0;
    // Only the low byte is left as placement: 0x0102 in vertical text means pair 1 with placement
    // 2.
    placement &= 0xFF;
    if (!BuildRun(ctx, &dc, node, att, &run, vertical ? 1 : 0, &result.twips))
        return result;
    result.built = true;
    CZelDoc* doc = ctx->doc;

    if (node->kind == 7) {
        const TCGlyphRunServices& svc = GlyphRunServices();
        // Without the composing service the run still holds the placeholder, which must not reach
        // the device.
        if (!svc.composeOldHangulGlyphs)
            return result;
        const QByteArray glyphs = svc.composeOldHangulGlyphs(node->value, node->flags == 2);
        run.length = int32_t(std::min<qsizetype>(glyphs.size(), GlyphRun::kMaxUnits));
        for (int i = 0; i < run.length; ++i)
            run.text[size_t(i)] = uint8_t(glyphs[i]);
    }
    if (run.length <= 0 || run.text[0] == 0)
        return result;
    const int size = run.size;

    // Line end marks are drawn with the pen, so they need no font and leave the cache alone. At a
    // zoom of 50 percent or less they are left out.
    if (run.text[0] == 10 || run.text[0] == 11) {
        if (ctx->zoom <= 50)
            return result;
        int my = y;
        if (placement == 2)
            my += size - (size + ascent) / 2;
        else if (placement == 3)
            my += size - ascent;
        if (vertical)
            DrawMarkSymbol(dc, run.text[0], x, y, true, run.textColor);
        else
            DrawMarkSymbol(dc, run.text[0], x, my, false, run.textColor);
        return result;
    }

    GlyphRun& cache = GlyphRunCache();
    bool selected = false;
    bool selectedSpecial = false;
    if (GlyphRunFontDiffers(&run, &cache)) {
        TCFontHandle font;
        if (run.flags & kRunSpecialFace) {
            font = GetSpecialRunFont(doc, run.face, run.size, uint16_t(run.style), uint16_t(run.ratio),
                                     uint16_t(run.escapement));
            selectedSpecial = font != nullptr;
        } else {
            uint16_t face = run.face;
            font = GetRunFont(doc, node, face, run.size, uint16_t(run.style), uint16_t(run.ratio),
                              uint16_t(run.escapement), run.codePages);
        }
        // Leaves before anything is selected or cached, so the cache still describes the device.
        if (!font)
            return result;
        dc.SelectFont(*font);
        run.font = font;
        selected = true;
    } else {
        // Carries the handle over; if only a colour differs, the run replaces the cache below and
        // would otherwise lose the font.
        run.font = cache.font;
    }
    // Has to come before the comparison, because the cache holds the colour that was really set.
    if (mapped)
        run.textColor = MappedColour(run.textColor, dc, ctx);
    if (GlyphRunColoursDiffer(&run, &cache)) {
        dc.SetTextColor(run.textColor);
        selected = true;
    }
    if (GlyphRunModeDiffers(&run, &cache)) {
        dc.SetBkMode(run.bkMode);
        selected = true;
    }

    const bool superscript = run.style & 1, subscript = run.style & 2;
    const int offset = fw::MulDiv(AttVerticalOffset(att), ctx->zoom * ctx->dpiY, 144000);
    int drawX = x, t;
    if (!vertical) {
        // Here y is the line's reference edge and the result is the top of the text. Superscript
        // at size 20 goes up by 12 pixels.
        if (placement == 1) {
            t = y - baseline;
            if (superscript)
                t += int(std::trunc(size * -0.6));
        } else {
            // Placement 2 centres on y, 3 puts the ascent above it, and other values stand the
            // full size above it. Subscript moves down by 0.4 of the size plus one: 9 pixels at
            // size 20.
            t = placement == 2 ? y - (size + ascent) / 2 : placement == 3 ? y - ascent : y - size;
            if (subscript)
                t += 1 - int(std::trunc(size * -0.4));
        }
        t -= offset;
    } else {
        // x runs across the column, y along it; a turned glyph lies on its side with its top to
        // the right, an upright one is centred across the column by its advance.
        t = y + offset;
        if (run.escapement == 2700) {
            drawX = x + size;
        } else {
            const int advance = run.length > 0 ? GetCharWidthOnDevice(dc, run.text[0], false) : 0;
            // A glyph 12 wide in a column of size 20 starts 4 pixels in.
            drawX = x + (size - advance) / 2;
            const uint16_t ch = run.text[0];
            // The ideographic comma and full stop are moved half a size right and up, towards the
            // upper right corner of their cell, when the font calls for it.
            if ((ch == 0x3001 || ch == 0x3002) && HasOwnVerticalPunctuation(doc, att->GetHangulFace())) {
                drawX += size / 2;
                t -= size / 2;
            }
        }
        // In a column, raised text moves right and lowered text left: 6 and 4 pixels at size 20.
        if (superscript)
            drawX -= int(std::trunc(size * -0.6)) / 2;
        if (subscript)
            drawX += int(std::trunc(size * -0.4)) / 2;
        if (pair == 1 || pair == 2) {
            // Half the advance plus one pixel keeps the two characters of a pair apart: with an
            // advance of 12 each moves 7 pixels from the centre.
            const int half = (run.length > 0 ? GetCharWidthOnDevice(dc, run.text[0], false) : 0) / 2 + 1;
            drawX += pair == 1 ? -half : half;
        }
    }

    auto* tag = dynamic_cast<TCMetaTagDC*>(&dc);
    // Mode 1 follows a special font selected just now; otherwise a composed syllable passes on the
    // 1 or 2 that BuildRun stored in the node.
    if (tag)
        tag->SetTextTagMode(selectedSpecial ? 1 : node->kind == 7 ? node->flags : 0);

    // Points at a local, so it must be cleared before this method returns; DrawTextAt uses it to
    // find the layout width.
    g_currentRun = &run;
    g_currentTwips = result.twips;
    const bool twoByte = run.flags & kRunTwoByteUnits;
    auto put = [&](int px, int py) { DrawTextAt(dc, ctx, px, py, run.text.data(), run.length, att, size, twoByte); };
    if (run.style & 0x0800) {
        // Bits 8 and 9 of the style choose 2, 4, 6 or 8 percent of the size. A value of 1 at size
        // 100 moves the shadow by 4 pixels.
        const int s = fw::MulDiv(size, 2 * ((run.style >> 8) & 3) + 2, 100);
        if (tag)
            tag->WriteValueRecord(kMetaTagShadow, 1);
        dc.SetTextColor((run.style & 0x0400) ? 0x808080 : 0xC0C0C0);
        put(drawX + s, t + s);
        // Back to the run's colour, which the outline and the main text expect.
        dc.SetTextColor(run.textColor);
        if (tag)
            tag->WriteValueRecord(kMetaTagShadow, 0);
    }
    const bool outline = run.style & 0x0080;
    if (outline) {
        if (tag)
            tag->WriteValueRecord(kMetaTagOutline, 1);
        // Four copies, each one pixel off diagonally, leave an edge in the text colour once the
        // middle copy is drawn over them in the background colour or white.
        put(drawX - 1, t - 1);
        put(drawX - 1, t + 1);
        put(drawX + 1, t - 1);
        put(drawX + 1, t + 1);
        if (tag)
            tag->WriteValueRecord(kMetaTagOutline, 0);
        dc.SetTextColor(att->GetBackShown() ? run.secondColor : 0xFFFFFF);
    }
    put(drawX, t);
    // The device must end with the colour that the cache records, or the next equal run would come
    // out in the fill colour.
    if (outline)
        dc.SetTextColor(run.textColor);
    g_currentRun = nullptr;
    // A run that selected nothing matches the cache already in all the compared values.
    if (selected)
        cache = run;
    return result;
}

// Measures with the size in twips, so the width is independent of zoom and device. It is 0 when no
// run was built.
int MeasureResult(CZelDoc* doc, const DrawResult& r)
{
    if (!r.built)
        return 0;
    return MeasureFieldText(doc, r.run.Text(), r.run.face, uint16_t(r.twips), uint16_t(r.run.style),
                            uint16_t(r.run.ratio));
}

} // namespace

int MeasureAutoText(CZelDoc* doc, TCPage* page, const TCTextAtt* att, const TCCharNode* node)
{
    // The text is formatted for the page being drawn, exactly as the glyph step will draw it.
    (void)page;
    // Only date, time and page number nodes pass; flags 0x30 are the two bits that BuildRun
    // formats such text for.
    if (!doc || !att || !node || node->kind != 0 || !(node->flags & 0x30))
        return 0;
    // The context needs nothing but the document, because the pixel size is ignored in favour of
    // the twips.
    TCDrawContext ctx;
    ctx.doc = doc;
    // BuildRun takes a node it may write to, so the caller's constant node is copied.
    TCCharNode copy = *node;
    GlyphRun run;
    int twips = 0;
    if (!BuildRun(&ctx, nullptr, &copy, att, &run, 0, &twips))
        return 0;
    return MeasureFieldText(doc, run.Text(), run.face, uint16_t(twips), uint16_t(run.style), uint16_t(run.ratio));
}

// The size in the run is in device pixels. A node of kind 7 gets its flags changed and its run
// holds only the placeholder units, since the glyphs are composed while drawing.
int BuildGlyphRun(TCDrawContext* ctx, TCCharNode* node, const TCTextAtt* att, GlyphRun* run, int orientation)
{
    return BuildRun(ctx, nullptr, node, att, run, orientation, nullptr);
}

// This and the following fronts differ in the last two arguments of DrawRun: whether the text is
// vertical and whether its colour goes through the slide-show mapping.
void DrawGlyphRun(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset, TCCharNode* node,
                  const TCTextAtt* att, int placement)
{
    DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, false, false);
}

void DrawGlyphRunMapped(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                        TCCharNode* node, const TCTextAtt* att, int placement)
{
    DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, false, true);
}

void DrawGlyphRunVertical(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                          TCCharNode* node, const TCTextAtt* att, int placement)
{
    DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, true, false);
}

void DrawGlyphRunVerticalMapped(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                                TCCharNode* node, const TCTextAtt* att, int placement)
{
    DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, true, true);
}

// The measured fronts draw in the same way and then return the layout width in twips, also when
// the device gave no font.
int DrawGlyphRunMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                         TCCharNode* node, const TCTextAtt* att, int placement)
{
    return MeasureResult(ctx ? ctx->doc : nullptr,
                         DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, false, false));
}

int DrawGlyphRunMappedMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                               TCCharNode* node, const TCTextAtt* att, int placement)
{
    return MeasureResult(ctx ? ctx->doc : nullptr,
                         DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, false, true));
}

int DrawGlyphRunVerticalMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent, int baselineOffset,
                                 TCCharNode* node, const TCTextAtt* att, int placement)
{
    return MeasureResult(ctx ? ctx->doc : nullptr,
                         DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, true, false));
}

int DrawGlyphRunVerticalMappedMeasured(fw::DC& dc, TCDrawContext* ctx, int x, int y, int ascent,
                                       int baselineOffset, TCCharNode* node, const TCTextAtt* att, int placement)
{
    return MeasureResult(ctx ? ctx->doc : nullptr,
                         DrawRun(dc, ctx, x, y, ascent, baselineOffset, node, att, placement, true, true));
}

// Chooses among three ways out: a marked byte record for the enhanced export, code-page bytes for
// two-byte runs, and otherwise characters, placed singly so that they match the layout width.
void DrawTextAt(fw::DC& dc, TCDrawContext* ctx, int x, int y, const uint16_t* text, int n, const TCTextAtt* att,
                int size, bool twoByte)
{
    (void)att;  // the run's own font and sizes stand for the attribute here
    if (!text || n <= 0)
        return;
    const int objectType = ObjectType(ctx, dc);
    const bool windowsMetafile = objectType == 4;
    const bool baseline = (dc.GetTextAlign() & fw::TA_BASELINE) == fw::TA_BASELINE;
    if (windowsMetafile && RunDrawFlags().enhancedExport) {
        // Some fonts are lifted by a fixed share of their size unless the baseline is the
        // reference: at size 100 the first rule moves the text up by 35 pixels.
        if (!baseline) {
            const QString face = dc.GetTextFace();
            if (face == QStringLiteral("맑은 고딕"))
                y += int(std::trunc(size * -0.357));
            else if (face == QStringLiteral("윤디자인웹명조") || face == QStringLiteral("윤디자인웹고딕"))
                y += int(std::trunc(size * -0.306));
        }
        // A marker unit, then the UTF-16 units, as one single-byte text record.
        QByteArray bytes;
        // The low byte goes first throughout: the single unit 0xAC00 is written as FE FF 00 AC,
        // and a two-byte run starts with FF FF.
        const uint16_t marker = twoByte ? 0xFFFF : 0xFFFE;
        bytes.append(char(marker & 0xFF)).append(char(marker >> 8));
        for (int i = 0; i < n; ++i)
            bytes.append(char(text[i] & 0xFF)).append(char(text[i] >> 8));
        PutAnsiText(dc, x, y, bytes, TextOf(text, n));
        return;
    }
    // The units are halves of double-byte codes, so they must go out together; decoding them one
    // by one would break the characters apart.
    if (twoByte) {
        QByteArray bytes;
        for (int i = 0; i < n; ++i)
            bytes.append(char(text[i] & 0xFF));
        PutAnsiText(dc, x, y, bytes, DecodeCodePage(bytes, GetFontCodePage(dc, 949, 0)));
        return;
    }
    if (!baseline && !windowsMetafile) {
        fw::TextMetric tm;
        // Takes the blank space above the glyphs out, less one pixel: an internal leading of 4
        // moves the text up by 3. Baseline output does not depend on it.
        if (dc.GetTextMetrics(&tm) && tm.internalLeading != 0)
            y += 1 - tm.internalLeading;
    }
    if (n < 2) {
        const uint16_t u = text[0];
        // Codes up to 159 go out as bytes, and so do those up to 255 in a symbol font. A Windows
        // metafile takes every code as bytes.
        const bool unicode = !windowsMetafile && ((u > 159 && dc.GetFont().charSet != fw::SYMBOL_CHARSET) || u > 255);
        if (unicode) {
            const QString s{QChar(char16_t(u))};
            ShadowCopy(dc, x, y, [&](int sx, int sy) { dc.TextOut(sx, sy, s); });
            dc.TextOut(x, y, s);
        } else {
            DrawAnsiTextAt(dc, u, x, y);
        }
        return;
    }
    // Several units go out one by one so the run fills the width it was laid out with.
    CZelDoc* doc = ctx ? ctx->doc : nullptr;
    // Null when the caller is not DrawRun; the layout width then equals the device width and no
    // unit is adjusted.
    const GlyphRun* run = g_currentRun;
    int layoutWidth = 0;
    if (run && doc) {
        const uint16_t twips = uint16_t(g_currentTwips);
        const int w = MeasureFieldText(doc, TextOf(text, n), run->face, twips, uint16_t(run->style),
                                       uint16_t(run->ratio));
        layoutWidth = fw::MulDiv(w, (ctx ? ctx->zoom : 100) * (ctx ? ctx->dpiX : 96), 144000);
    }
    std::vector<int> widths(size_t(n), 0);
    int deviceWidth = 0;
    for (int i = 0; i < n; ++i) {
        // A space counts as half the size, whatever the font says; the drawing loop advances by
        // the same amount.
        widths[size_t(i)] = text[i] == 0x20 ? size / 2 : GetCharWidthOnDevice(dc, text[i], text[i] < 256);
        deviceWidth += widths[size_t(i)];
    }
    if (!run || !doc)
        layoutWidth = deviceWidth;
    const int diff = layoutWidth - deviceWidth;
    // Spreads the rounding difference over the units. A difference of 7 over 3 units gives 3, 2
    // and 2; one of -5 gives -2, -2 and -1, as the remainder keeps the sign.
    const int each = diff / n, rest = diff % n;
    int px = x;
    for (int i = 0; i < n; ++i) {
        const uint16_t u = text[i];
        if (u == 0x20) {
            px += size / 2;
            continue;
        }
        if (u < 256 || windowsMetafile)
            DrawAnsiTextAt(dc, u, px, y);
        else
            dc.TextOut(px, y, QString(QChar(char16_t(u))));
        int extra = each;
        if (i < std::abs(rest))
            extra += rest > 0 ? 1 : -1;
        px += widths[size_t(i)] + extra;
    }
}

// Codes up to 255 are passed on as that very byte, which symbol fonts rely on; higher ones are
// encoded in the code page that fits the font or the character.
void DrawAnsiTextAt(fw::DC& dc, uint16_t code, int x, int y)
{
    const QString unicode{QChar(char16_t(code))};
    QByteArray bytes;
    if (code > 255)
        bytes = EncodeCodePage(QChar(char16_t(code)), GetFontCodePage(dc, 1252, code));
    else
        bytes = QByteArray(1, char(code));
    ShadowCopy(dc, x, y, [&](int sx, int sy) { PutAnsiText(dc, sx, sy, bytes, unicode); });
    PutAnsiText(dc, x, y, bytes, unicode);
}

// Each step accepts either the font's character set or the range of the code, and the first match
// wins: a Hangul syllable in a Japanese font (128) gives 949. With a code of 0 the font alone
// decides.
int GetFontCodePage(const fw::DC& dc, int defaultCodePage, uint16_t code)
{
    const uint8_t cs = dc.GetFont().charSet;
    if (cs == 129 || (code >= 0xAC00 && code <= 0xD7A3))
        return 949;
    if (cs == 128 || (code >= 0xFF61 && code <= 0xFF9F))
        return 932;
    if (cs == 134)
        return 936;
    if (cs == 177 || (code >= 0x0590 && code <= 0x05FF))
        return 1255;
    if (cs == 178 || (code >= 0x0600 && code <= 0x06FF))
        return 1256;
    if (cs == 204)
        return 1251;
    return defaultCodePage;
}

// Draws the mark from fixed strokes in pixels, which do not scale with the text. The horizontal
// shapes lie above y and the vertical ones below it; a code other than 10 and 11 draws nothing.
void DrawMarkSymbol(fw::DC& dc, uint16_t code, int x, int y, bool vertical, uint32_t color)
{
    struct Seg {
        int x1, y1, x2, y2;
    };
    static const Seg kBreakH[] = {{6, -3, 6, -10}, {5, -4, 8, -4}, {4, -5, 9, -5}};
    static const Seg kBreakV[] = {{2, 5, 9, 5}, {3, 4, 3, 7}, {4, 3, 4, 8}};
    static const Seg kParaH[] = {{2, -5, 8, -5}, {3, -6, 3, -3}, {4, -7, 4, -2}, {8, -9, 8, -5}};
    static const Seg kParaV[] = {{4, 2, 4, 8}, {3, 3, 6, 3}, {2, 4, 7, 4}, {5, 8, 9, 8}};
    std::span<const Seg> segs;
    if (code == 11)
        segs = vertical ? std::span<const Seg>(kBreakV) : std::span<const Seg>(kBreakH);
    else if (code == 10)
        segs = vertical ? std::span<const Seg>(kParaV) : std::span<const Seg>(kParaH);
    else
        return;
    const fw::LogPen old = dc.SelectPen(fw::LogPen::Solid(color, 1));
    for (const Seg& s : segs) {
        dc.MoveTo(x + s.x1, y + s.y1);
        dc.LineTo(x + s.x2, y + s.y2);
    }
    dc.SelectPen(old);
}

// Draws a black line and a grey one beside it around the middle of the height, for a sunken look.
// With y at 100 and a height of 20 the black line runs at 89 and the grey one at 91.
void DrawPageBreakRule(fw::DC& dc, int x, int y, int length, int height, bool vertical)
{
    // The caller's pen is kept from this first selection; the grey pen's selection below must not
    // overwrite it.
    const fw::LogPen old = dc.SelectPen(fw::StockPen(fw::BLACK_PEN));
    if (!vertical) {
        const int m = y - height / 2;
        dc.MoveTo(x, m);
        dc.LineTo(x, m - 1);
        dc.LineTo(x + length, m - 1);
        dc.SelectPen(fw::LogPen::Solid(0xC0C0C0, 1));
        dc.MoveTo(x, m + 1);
        dc.LineTo(x + length, m + 1);
        dc.LineTo(x + length, m - 2);
    } else {
        const int m = x + height / 2;
        dc.MoveTo(m, y);
        dc.LineTo(m + 1, y);
        dc.LineTo(m + 1, y + length);
        dc.SelectPen(fw::LogPen::Solid(0xC0C0C0, 1));
        dc.MoveTo(m - 1, y);
        dc.LineTo(m - 1, y + length);
        dc.LineTo(m + 2, y + length);
    }
    dc.SelectPen(old);
}

// Finds the largest wide, Latin and blank sizes among the nodes and returns the pixels between the
// nominal size and the font's ascent for the one that governs the line's top.
int GetRunTopGap(fw::DC& dc, TCDrawContext* ctx, const TCCharNode* nodes, int count)
{
    CZelDoc* doc = ctx ? ctx->doc : nullptr;
    if (!doc || !nodes || count <= 0 || !doc->GetTextAttArray())
        return 0;
    int wideSize = 0, wideFace = 0, narrowSize = 0, narrowFace = 0, spaceSize = 0, spaceFace = 0;
    for (int i = 0; i < count; ++i) {
        const TCCharNode& n = nodes[i];
        const bool text = n.kind == 0 || n.kind == 5 || n.kind == 7 || n.kind == 8 || n.kind == 9 ||
                          (n.kind == 4 && (n.flags & 4) && !(n.flags & 0x20));
        if (!text)
            continue;
        const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(n.attr);
        // The same split as in BuildRun: kind 5 has its code in the upper half of the value.
        const uint32_t code = n.kind == 5 ? (n.value >> 16) : (n.value & 0xFFFF);
        if (code > 0xFF) {
            // Strictly larger, so among equal sizes the first node's face is kept.
            if (att.GetHangulSize() > wideSize) {
                wideSize = att.GetHangulSize();
                wideFace = att.GetHangulFace();
            }
        } else if (code == 10 || code == 0x20 || code == 9) {
            if (att.GetLatinSize() > spaceSize) {
                spaceSize = att.GetLatinSize();
                spaceFace = att.GetLatinFace();
            }
        } else if (att.GetLatinSize() > narrowSize) {
            narrowSize = att.GetLatinSize();
            narrowFace = att.GetLatinFace();
        }
    }
    // Paragraph ends, spaces and tabs count only when nothing else gives a Latin size or they
    // are not smaller.
    if (spaceSize > 0 && (narrowSize == 0 || spaceSize >= narrowSize)) {
        // With equal sizes the face of the visible Latin text stays; the blanks' face is taken
        // only when they are larger or alone.
        if (spaceSize > narrowSize)
            narrowFace = spaceFace;
        narrowSize = spaceSize;
    }
    // The metrics for a metafile are taken from the screen, so no font selection is recorded into
    // it.
    fw::DC& measure = dc.IsMetafile() ? fw::ScreenDC() : dc;
    auto gapOf = [&](int sizeTwips, int face) {
        const int px = fw::MulDiv(sizeTwips, ctx->zoom * ctx->dpiY, 144000);
        uint16_t f = uint16_t(face);
        TCFontHandle font = GetRunFont(doc, nullptr, f, uint16_t(std::max(px, 1)), 0, 0, 0, 0);
        if (!font)
            return 0;
        // Saving and restoring keeps the caller's font selected, which the run cache depends on
        // when this is the drawing context itself.
        measure.SaveDC();
        measure.SelectFont(*font);
        fw::TextMetric tm;
        measure.GetTextMetrics(&tm);
        measure.RestoreDC(-1);
        // A size of 20 pixels with an ascent of 17 gives 3; a font with a larger ascent gives 0,
        // not a negative gap.
        return std::max(0, px - tm.ascent);
    };
    if (wideSize == 0 && narrowSize == 0)
        return 0;
    if (wideSize > narrowSize)
        return gapOf(wideSize, wideFace);
    if (narrowSize > wideSize)
        return gapOf(narrowSize, narrowFace);
    // At equal sizes one measurement is enough for a common face; with two faces the larger gap is
    // taken.
    if (wideFace == narrowFace)
        return gapOf(wideSize, wideFace);
    return std::max(gapOf(wideSize, wideFace), gapOf(narrowSize, narrowFace));
}
