/*
 * Measures characters, fields and inline objects for line layout, in the units of the text
 * attributes' sizes. A request for a node in a line goes by node kind: objects take their extent
 * from a hook or their frame, fields are expanded to text first, and characters are measured with
 * a cached font or reckoned from the attribute's size. Fonts are selected into the shared screen
 * context, so each selection is undone when its scope ends. The hooks and the font link service
 * are process-wide and optional. A width or size that can't be found comes back as 0, a font as a
 * null handle.
 */
#include "layout/measure.h"

#include <algorithm>
#include <climits>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "layout/scripttests.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/modelhooks.h"
#include "model/textatt.h"
#include "outside/fontsvc/fontsvc.h"

namespace {

// Only the pointer is kept, so the service must outlive its use here. While it is null, GetRunFont
// does no font linking.
TCFontLinkService* g_fontLink = nullptr;

// Only position, strike-out, underline, italic and bold reach the font.
constexpr uint16_t kFontStyleBits = 0xF003;
// Lies outside kFontStyleBits, so it never reaches a font and only changes the result of
// MeasureSpace.
constexpr uint16_t kStyleNarrowSpace = 0x0010;

// Document typesetting flags and layout mode flags read here.
constexpr uint32_t kDocSpaceMeasured = 1u << 24;
constexpr uint32_t kDocWebLayout = 1u << 31;
// These two are tested against m_flags2, the document bits above against m_flags.
constexpr uint32_t kLayoutSpaceMeasuredA = 1u << 0;
constexpr uint32_t kLayoutSpaceMeasuredB = 1u << 3;

constexpr int kPageBreakWidth = 100000;

bool IsCjkIdeograph(uint32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Covers Hangul syllables and compatibility jamo but not the conjoining jamo at 0x1100, which
// MeasureCharsWithAttr therefore treats like other characters and tries to measure from the font.
bool IsHangulOrIdeograph(uint32_t c)
{
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F) || IsCjkIdeograph(c);
}

// Selects a font into the screen context for the scope and puts the previous one back.
class ScopedScreenFont {
public:
    // The handle is dereferenced at once, so callers check it for null first.
    explicit ScopedScreenFont(TCFontHandle font) : m_dc(fw::ScreenDC()), m_previous(m_dc.SelectFont(*font)) {}
    ~ScopedScreenFont() { m_dc.SelectFont(m_previous); }
    ScopedScreenFont(const ScopedScreenFont&) = delete;
    ScopedScreenFont& operator=(const ScopedScreenFont&) = delete;
    fw::DC& dc() { return m_dc; }

private:
    // Must stay declared before m_previous, whose initializer already selects through it.
    fw::DC& m_dc;
    fw::LogFont m_previous;
};

TCFontHandle CachedFont(TCFontCache* cache, const TCLogFont& lf)
{
    if (!cache)
        return nullptr;
    if (TCFontHandle f = cache->FindByLogFont(lf))
        return f;
    return cache->Add(lf);
}

// Size × 0.6 for superscript and subscript, then the width ratio: the width of a character whose
// face is taken as fixed-width.
int FixedWidth(uint16_t size, uint16_t style, uint16_t ratio)
{
    // The cast drops the fraction: size 200 becomes 120, size 101 becomes 60. The width ratio is
    // applied to that reduced size.
    if (style & 0x0003)
        size = uint16_t(double(size) * 0.6);
    return ScaleByPercent(size, ratio);
}

int MeasureWithFont(TCFontHandle font, uint32_t code, bool ansi)
{
    ScopedScreenFont scoped(font);
    return GetCharWidthOnDevice(scoped.dc(), code, ansi);
}

int MeasureLatin(CZelDoc* doc, const TCTextAtt& att, uint32_t c)
{
    uint16_t face = att.GetLatinFace();
    // The floor of 20 also keeps size / 20 below from reaching 0.
    const uint16_t size = std::max<uint16_t>(att.GetLatinSize(), 20);
    const TCFontArray* fonts = doc->GetFontArray();
    const TCFontEntry* entry = fonts ? fonts->GetAt(face) : nullptr;
    // The division drops the remainder, so sizes 200 and 210 are both measured at 10, and a width
    // of 6 there returns as 120.
    if (entry && (entry->GetFaceFlags2() & 0x08)) {
        // Faces drawn from a twentieth of the size are measured there and scaled back up.
        TCFontHandle font = GetRunFont(doc, nullptr, face, uint16_t(size / 20), att.GetStyle(), att.GetLatinRatio(), 0, 0);
        return font ? MeasureWithFont(font, c, false) * 20 : 0;
    }
    TCFontHandle font = GetRunFont(doc, nullptr, face, size, att.GetStyle(), att.GetLatinRatio(), 0, 0);
    if (!font || !doc->GetFontCache())
        return 0;
    return doc->GetFontCache()->GetCharWidth(&fw::ScreenDC(), font, c);
}

// MeasureSpace asks about both neighbours of a space, so the index may lie one before the start or
// one past the end, and At has to answer null there.
bool IsPlainNarrowChar(const TCCharNodeArray* nodes, int index)
{
    const TCCharNode* n = nodes ? nodes->At(index) : nullptr;
    if (!n || n->kind != 0 || n->flags != 0)
        return false;
    const uint16_t c = n->TextCode();
    return c >= 33 && c <= 143;
}

// Without the document flag a space depends on the Hangul size alone: size 200 gives 100, or 50
// with the narrow style bit. With the flag it is either measured in the Latin font or half the
// Hangul size scaled by the ratio.
int MeasureSpace(CZelDoc* doc, const TCTextAtt& att, const TCCharNodeArray* nodes, int index)
{
    if (!(doc->m_flags & kDocSpaceMeasured))
        return (att.GetStyle() & kStyleNarrowSpace) ? att.GetHangulSize() / 4 : att.GetHangulSize() / 2;
    // Outside web layout and the two layout modes the neighbours decide: the space in "a b" is
    // measured, one between a Latin letter and a Hangul syllable is not. Without a node array
    // there are no neighbours, so it is not measured either.
    const bool measured = (doc->m_flags & kDocWebLayout) || (doc->m_flags2 & (kLayoutSpaceMeasuredA | kLayoutSpaceMeasuredB))
        || (IsPlainNarrowChar(nodes, index - 1) && IsPlainNarrowChar(nodes, index + 1));
    if (measured)
        return MeasureLatin(doc, att, ' ');
    return ScaleByPercent(uint16_t(att.GetHangulSize() / 2), att.GetHangulRatio());
}

// Width (or height) of an object frame with its margins; the hook answers first when installed.
bool ObjectExtent(CZelDoc* doc, int32_t id, const TCLine* line, bool height, int32_t* out)
{
    // The hook's answer is final: when it returns false, the frame is not looked up as a fallback.
    if (MeasureHooks().objectExtent)
        return MeasureHooks().objectExtent(doc, id, height, out);
    const TCFrame* frame = line ? doc->FindFrameById(id, line) : doc->FindFrameById(id);
    if (!frame)
        return false;
    *out = height ? frame->GetOuterHeight(true) : frame->GetOuterWidth(true);
    return true;
}

} // namespace

TCFontLinkService* GetFontLinkService() { return g_fontLink; }
void SetFontLinkService(TCFontLinkService* service) { g_fontLink = service; }

TCMeasureHooks& MeasureHooks()
{
    static TCMeasureHooks hooks;
    return hooks;
}

// Turns attribute values into a cached font, switching to a linked one when the face covers none
// of the requested code pages. A node passed in may get a new attribute index, and face is then
// rewritten to match. The measuring functions here pass no node, so they leave the text's
// attributes alone.
TCFontHandle GetRunFont(CZelDoc* doc, TCCharNode* node, uint16_t& face, uint16_t size, uint16_t style,
                        uint16_t ratio, uint16_t escapement, uint32_t codePages)
{
    if (!doc) {
        ModelShowErrorCode(1202);
        return nullptr;
    }
    TCFontArray* fonts = doc->GetFontArray();
    if (!fonts) {
        ModelShowErrorCode(1203);
        return nullptr;
    }
    TCLogFont lf;
    if (!fonts->MakeLogFont(&lf, face, size, uint16_t(style & kFontStyleBits), ratio, escapement))
        return nullptr;
    if (MeasureHooks().slideShowRendering && MeasureHooks().slideShowRendering())
        lf.SetQuality(fw::ANTIALIASED_QUALITY);

    const QString name = lf.GetFaceName();
    // Dropping the six characters of the prefix turns "MS UI Gothic" into "MS Gothic".
    if (name.startsWith(QStringLiteral("MS UI "), Qt::CaseInsensitive))
        lf.SetFaceName(QStringLiteral("MS ") + name.mid(6));
    else if (node && IsCjkIdeograph(node->TextCode()) && name == QStringLiteral("맑은 고딕"))
        lf.SetFaceName(QStringLiteral("굴림"));

    TCFontCache* cache = doc->GetFontCache();
    TCFontHandle font = CachedFont(cache, lf);
    if (!font)
        return nullptr;

    TCFontLinkService* link = g_fontLink;
    // With codePages 0 the caller declines linking. A symbol font is kept because its codes do not
    // stand for ordinary characters.
    if (!codePages || lf.GetCharSet() == fw::SYMBOL_CHARSET || !link || IsUnicodeCompleteFace(lf.GetFaceName()))
        return font;
    fw::DC& dc = fw::ScreenDC();
    const uint32_t fontPages = link->GetFontCodePages(dc, *font);
    // One shared code page is enough to keep the font: requested 0x3 and supported 0x2 match. A
    // font that reports no pages is kept too.
    if (!fontPages || (fontPages & codePages))
        return font;
    std::optional<fw::LogFont> mapped = link->MapFont(dc, codePages, 0);
    if (!mapped)
        return font;
    TCLogFont linked = TCLogFont::FromLogFont(*mapped);
    if (node) {
        // The node remembers the linked face, so it is drawn and measured with it from now on.
        const std::u16string faceName = linked.GetFaceName().toStdU16String();
        // If the font service has no entry for the linked face, the node keeps its attribute, but
        // the linked font is still returned.
        const uint8_t* svcEntry = FsGetFontEntry(faceName.c_str());
        TCTextAttArray* atts = doc->GetTextAttArray();
        if (svcEntry && atts) {
            const TCFontEntry entry(svcEntry);
            const int index = fonts->FindOrAddFontEntry(&entry);
            // Other nodes may use the same attribute index, so the change is made on a copy and
            // only this node moves to the index found for it.
            TCTextAtt copy = atts->GetAtOrDefault(node->attr);
            copy.SetHangulFace(uint16_t(index));
            copy.SetLatinFace(uint16_t(index));
            node->attr = atts->FindOrAdd(copy);
            face = uint16_t(index);
        }
    }
    // The mapped font supplies the face. Height, width, weight and slant come from the requested
    // font, so the linked characters match the run around them.
    linked.SetHeight(lf.GetHeight());
    linked.SetWidth(lf.GetWidth());
    linked.SetWeight(lf.GetWeight());
    linked.SetItalic(lf.GetItalic());
    TCFontHandle linkedFont = CachedFont(cache, linked);
    return linkedFont ? linkedFont : font;
}

// The face comes from the font service by code, not from the document's font table. An unknown
// code gives null, and MeasureCharsWithAttr then falls back to a fixed width.
TCFontHandle GetSpecialRunFont(CZelDoc* doc, int code, uint16_t size, uint16_t style, uint16_t ratio,
                               uint16_t escapement)
{
    if (!doc) {
        ModelShowErrorCode(1204);
        return nullptr;
    }
    if (!doc->GetFontArray()) {
        ModelShowErrorCode(1205);
        return nullptr;
    }
    const std::optional<fw::LogFont> special = FsGetSpecialFaceFont(code);
    if (!special)
        return nullptr;
    TCLogFont lf = TCLogFont::FromLogFont(*special);
    FillLogFontFromAttributes(lf, size, uint16_t(style & kFontStyleBits), ratio, escapement);
    return CachedFont(doc->GetFontCache(), lf);
}

// Measures with whatever font is selected, so the caller must select it first. The overhang is
// taken off in both routes, otherwise a line would count it once per character.
int GetCharWidthOnDevice(fw::DC& dc, uint32_t code, bool ansi)
{
    // Single-byte and Unicode widths come from the same measurement here; the ANSI flag only
    // matters to devices that keep separate tables.
    (void)ansi;
    fw::TextMetric tm;
    dc.GetTextMetrics(&tm);
    std::vector<int> widths;
    if (dc.GetCharWidth32(code, code, &widths) && widths.size() == 1)
        return widths[0] - tm.overhang;
    std::vector<fw::AbcWidth> abc;
    // The outer parts may be negative where a glyph leans over its neighbours: -10, 90 and -5 make
    // 75. The cast keeps the sum signed.
    if (dc.GetCharABCWidths(code, code, &abc) && abc.size() == 1)
        return abc[0].a + int32_t(abc[0].b) + abc[0].c - tm.overhang;
    return 0;
}

int MeasureCharsWithAttr(CZelDoc* doc, const TCTextAtt& att, uint32_t c, const TCCharNode* node,
                         const TCCharNodeArray* nodes, int index)
{
    if (!doc) {
        ModelShowErrorCode(1202);
        return 0;
    }
    // Low codes are settled here, except in nodes of kind 7. A kind 8 node therefore reaches its
    // own branch below only with a code from 0xA0 up.
    if (c < 0xA0 && !(node && node->kind == 7)) {
        if (c == 9 || c == 10 || c == 11)
            return 0;
        if (c == 12)
            return kPageBreakWidth;
        if (c == ' ')
            return MeasureSpace(doc, att, nodes, index);
        return MeasureLatin(doc, att, c);
    }

    if (node && node->kind == 8) {
        const uint16_t size = std::max<uint16_t>(att.GetHangulSize(), 20);
        if (TCFontHandle font = GetSpecialRunFont(doc, kSpecialFaceKind8, size, att.GetStyle(), att.GetHangulRatio(), 0))
            return MeasureWithFont(font, c, true);
        return FixedWidth(size, att.GetStyle(), att.GetHangulRatio());
    }

    // Picks which half of the attribute applies: U+AC00 takes the Hangul face, size and ratio,
    // while U+00E9 and the Vietnamese letters above 0xFF take the Latin ones.
    const bool hangulSide = c > 0xFF && !IsVietnameseToneMark(c) && !IsVietnameseVowel(c);
    uint16_t face = hangulSide ? att.GetHangulFace() : att.GetLatinFace();
    uint16_t size = hangulSide ? att.GetHangulSize() : att.GetLatinSize();
    const uint16_t ratio = hangulSide ? att.GetHangulRatio() : att.GetLatinRatio();
    if (size < 15)
        size = 20;

    const TCFontArray* fonts = doc->GetFontArray();
    const TCFontEntry* entry = fonts ? fonts->GetAt(face) : nullptr;
    // In this fixed-pitch face a tone mark would get a full cell of its own. Zero width leaves it
    // with the letter before it.
    if (IsVietnameseToneMark(c) && entry && entry->GetFaceName().compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0)
        return 0;

    // Only Hangul and ideographs can take the fixed width on account of their face, either because
    // its flags say so or because the font table has no entry for it.
    const bool measureFromFont = (entry && (!(entry->GetFaceFlags2() & 0x01) || (entry->GetFaceFlags() & 0x01)))
        || !IsHangulOrIdeograph(c);
    const bool generated = node && (node->kind == 5 || node->kind == 7) && node->flags != 0;
    if (measureFromFont && !generated) {
        // The code pages let GetRunFont measure with a linked font when the face lacks the
        // character.
        const uint32_t pages = g_fontLink ? g_fontLink->GetCharCodePages(uint16_t(c)) : 0;
        if (TCFontHandle font = GetRunFont(doc, nullptr, face, size, att.GetStyle(), ratio, 0, pages))
            return MeasureWithFont(font, c, false);
    }
    return FixedWidth(size, att.GetStyle(), ratio);
}

int GetCharNodeWidth(CZelDoc* doc, TCPage* page, const TCCharNode* node, const TCCharNodeArray* nodes, int index,
                     bool heightFlag)
{
    if (!doc || !node) {
        ModelShowErrorCode(1200);
        return 0;
    }
    const TCTextAttArray* table = doc->GetTextAttArray();
    const TCTextAtt att = table ? table->GetAtOrDefault(node->attr) : TCTextAtt();
    // Fields share kind 0 with ordinary text, so they must be caught before the text test.
    // Otherwise the stored value would be measured instead of the text it expands to.
    if (node->kind == 0 && (node->flags & 0x30))
        return MeasureFieldNode(doc, page, att, *node);
    if (node->IsText())
        return MeasureCharsWithAttr(doc, att, node->TextCode(), node, nodes, index);
    if (node->IsObject()) {
        int32_t extent = 0;
        if (ObjectExtent(doc, int32_t(node->value), nullptr, heightFlag, &extent))
            return extent;
        return 0;
    }
    if (node->kind == 2 && node->flags != 0 && MeasureHooks().noteReferenceText) {
        bool raised = false;
        const QString text = MeasureHooks().noteReferenceText(doc, *node, &raised);
        // The raised bit joins the style so that the reference is measured with the superscript
        // font.
        const uint16_t style = uint16_t(att.GetStyle() | (raised ? 0x0001 : 0));
        return MeasureFieldText(doc, text, att.GetLatinFace(), att.GetLatinSize(), style, att.GetLatinRatio());
    }
    return 0;
}

// One font serves the whole string, but a space counts half the size whatever the font or ratio:
// at size 200, "p 3" is the two glyph widths plus 100.
int MeasureFieldText(CZelDoc* doc, const QString& text, uint16_t face, uint16_t size, uint16_t style, uint16_t ratio)
{
    if (text.isEmpty())
        return 0;
    TCFontHandle font = GetRunFont(doc, nullptr, face, size, style, ratio, 0, 0);
    if (!font)
        return 0;
    ScopedScreenFont scoped(font);
    int width = 0;
    for (QChar ch : text)
        width += ch == u' ' ? size / 2 : GetCharWidthOnDevice(scoped.dc(), ch.unicode(), false);
    return width;
}

int MeasureFieldNode(CZelDoc* doc, TCPage* page, const TCTextAtt& att, const TCCharNode& node)
{
    if (!doc || node.kind != 0)
        return 0;
    const TCMeasureHooks& hooks = MeasureHooks();
    QString text;
    if (node.flags & 0x10) {
        int number = 0;
        // A master page has no number of its own, so the number comes from the page being
        // rendered, if a hook supplies it.
        if (page && !doc->IsMasterPage(page))
            number = page->m_pageNumber;
        else if (hooks.renderedPageNumber)
            number = hooks.renderedPageNumber();
        // The lower bound is applied before the upper one. With five body pages -1 becomes 1 and 9
        // becomes 5, while 0 passes through unchanged.
        if (number < 0)
            number = 1;
        if (number > doc->GetBodyPageCount())
            number = doc->GetBodyPageCount();
        if (hooks.formatPageNumber)
            text = hooks.formatPageNumber(doc, node, number);
    } else if (node.flags & 0x20) {
        if (hooks.formatDateTimeField)
            text = hooks.formatDateTimeField(doc, node, att);
    }
    // Without a formatting hook the text is still empty here and the width is 0. The Hangul half
    // of the attribute is used whatever characters the field expands to.
    return MeasureFieldText(doc, text, att.GetHangulFace(), att.GetHangulSize(), att.GetStyle(), att.GetHangulRatio());
}

int MeasureStringAdvances(CZelDoc* doc, const TCTextAtt& att, int count, const QString& text,
                          std::vector<int>& advances)
{
    count = std::clamp(count, 0, int(text.size()));
    // Filled before anything can fail, so on failure the caller still gets one zero per character.
    advances.assign(size_t(count), 0);
    if (count == 0)
        return 0;
    uint16_t face = att.GetLatinFace();
    const uint16_t size = std::max<uint16_t>(att.GetLatinSize(), 20);
    TCFontHandle font = GetRunFont(doc, nullptr, face, size, att.GetStyle(), att.GetLatinRatio(), 0, 0);
    if (!font)
        return 0;
    ScopedScreenFont scoped(font);
    std::vector<int> extents;
    // The extents are running totals with no width limit to cut them short. Extents 100, 180, 300
    // give advances 100, 80, 120, whose sum is again the last extent.
    scoped.dc().GetTextExtentExPoint(text.left(count), INT32_MAX, nullptr, &extents);
    if (extents.size() != size_t(count))
        return 0;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        advances[size_t(i)] = extents[size_t(i)] - (i ? extents[size_t(i - 1)] : 0);
        total += advances[size_t(i)];
    }
    return total;
}

int GetCharNodeAdvance(CZelDoc* doc, const TCLine* line, int index)
{
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    const TCCharNode* node = nodes ? nodes->At(index) : nullptr;
    if (!doc || !node)
        return 0;
    if (!node->IsObject())
        return GetCharNodeWidth(doc, line->GetPage(), node, nodes, index, false);
    const TCFrame* frame = doc->FindFrameById(int32_t(node->value), line);
    // A frame with placement mode 0 takes no room in the line. This is decided before
    // ObjectExtent, so a hook is not asked about such a frame or a missing one.
    if (!frame || frame->GetPlacementMode() == 0)
        return 0;
    int32_t width = 0;
    if (ObjectExtent(doc, int32_t(node->value), line, false, &width))
        return width;
    return 0;
}

// For text this is the nominal attribute size, not a font height. For an object it is the outer
// height, whatever its placement mode.
int GetCharNodeSize(CZelDoc* doc, const TCLine* line, int index)
{
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    const TCCharNode* node = nodes ? nodes->At(index) : nullptr;
    if (!doc || !node)
        return 0;
    if (node->IsObject()) {
        int32_t height = 0;
        if (ObjectExtent(doc, int32_t(node->value), line, true, &height))
            return height;
        return 0;
    }
    const TCTextAttArray* table = doc->GetTextAttArray();
    const TCTextAtt att = table ? table->GetAtOrDefault(node->attr) : TCTextAtt();
    return node->TextCode() > 0xFF ? att.GetHangulSize() : att.GetLatinSize();
}

int GetCharOffsetInLine(CZelDoc* doc, TCLine* line, int index)
{
    if (!line || line->GetY() == -1)
        return 0;
    constexpr uint8_t kPositionsValid = 0x04;
    // Reads the line's flags anew at each call, so the second check sees what composing changed.
    auto current = [line] { return !line->IsRelayoutPending() && (line->GetFlagByte(2) & kPositionsValid); };
    if (!current()) {
        if (line->GetCharCount() > 0 && doc && MeasureHooks().composeParagraph)
            MeasureHooks().composeParagraph(doc, line);
        // Composing is tried once. If the positions are still stale, 0 is returned rather than an
        // outdated offset.
        if (!current())
            return 0;
    }
    const std::vector<int32_t>& x = line->XPositions();
    // The index equal to the node count means the end of the line. With three nodes at 0, 100, 180
    // and the end at 300, index 3 or 9 gives 300 and -1 gives 0.
    const int at = std::clamp(index, 0, int(line->GetCharCount()));
    // Positions are kept one per node plus the end; a shorter array is not trusted.
    return size_t(at) < x.size() ? x[size_t(at)] : 0;
}

int GetLineSpacingExtra(CZelDoc* doc, const TCLine* line, bool noAfter)
{
    if (!doc || !line)
        return 0;
    constexpr uint32_t kDocFormGrid = 1u << 22;
    const TCFrame* frame = line->GetFrame();
    // On the form grid body lines get no extra spacing, while lines in other frame types still do.
    if (frame && frame->m_type == TCFrame::kBodyText && (doc->m_flags & kDocFormGrid))
        return 0;
    const TCParaAttArray* table = doc->GetParaAttArray();
    if (!table)
        return 0;
    const TCParaAtt& para = table->GetAt(line->GetParaAttIndex());
    int extra = para.GetLineSpacing(line, false, table);
    // With spacing 60 and 100 after the paragraph, inner lines get 60 and the last one 160, or 60
    // when noAfter is set.
    if (!noAfter && line->IsParagraphLast())
        extra += para.GetSpaceAfter();
    return extra;
}
