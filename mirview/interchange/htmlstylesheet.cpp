/*
 * Turns CSS text into document styles and border sets and ties HTML elements to them.
 * ReadStyleSheetText cuts a sheet into rules; AddStyleRule writes each rule into a style of the
 * document, notes that style's id in the root's reference list, and puts borders into the root's
 * border sets. ApplyElementStyle then stores an index into the reference list on an element, and
 * RuleStyle follows that index back to the style. Rules must therefore be read before the elements
 * they are to style are matched.
 */
#include "interchange/htmlstylesheet.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QFile>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/records.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlelement.h"
#include "interchange/htmlformelements.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlinsert.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmlvalues.h"
#include "interchange/htmlvocabulary.h"
#include "model/fonttable.h"
#include "model/style.h"
#include "model/textatt.h"

// Kind and name must both match, so a class called p and the tag p stay two entries. The case of
// the name is ignored, and -1 means no entry.
int CHtmlStyleRefList::Find(int kind, const QString& name) const
{
    for (size_t i = 0; i < m_refs.size(); ++i)
        if (m_refs[i].kind == kind && m_refs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A known rule is updated in place and a new one goes to the end, so the indexes that
// ApplyElementStyle has stored in elements keep pointing at the same rule.
int CHtmlStyleRefList::Set(int kind, const QString& name, uint16_t styleId)
{
    const int at = Find(kind, name);
    if (at >= 0) {
        m_refs[size_t(at)].styleId = styleId;
        return at;
    }
    m_refs.push_back(Ref{kind, name, styleId});
    return int(m_refs.size()) - 1;
}

// Null when the root has no style sheet yet, and also when it holds an object of another type, so
// callers test the result before use.
CHtmlStyleRefList* StyleRefsOf(const CHtmlDocumentElement& root)
{
    return dynamic_cast<CHtmlStyleRefList*>(root.styleSheet.get());
}

namespace {

// A linked sheet larger than this is not read.
constexpr qint64 kMaxLinkedSheetBytes = qint64(4) << 20;

// Character mask bits of a style.
constexpr uint32_t kCharFaces = 0x3, kCharSizes = 0xC, kCharBold = 0x20, kCharItalic = 0x40, kCharUnderline = 0x80,
                   kCharStrike = 0x100, kCharColor = 0x20000, kCharBack = 0xC0000;
// Paragraph mask bits.
constexpr uint32_t kParaAlign = 0x1, kParaSpaceBefore = 0x10, kParaFirstIndent = 0x20, kParaSpaceAfter = 0x1000;

// CSS property numbers the rules read.
enum : int {
    // These must equal the numbers html::FindCssProperty returns, because AddStyleRule passes its
    // result straight on to ApplyDeclaration and to the border functions.
    kPropBackground = 0, kPropBackgroundColor = 1, kPropColor = 22, kPropFontFamily = 26, kPropFontSize = 27,
    kPropFontStyle = 28, kPropFontWeight = 29, kPropMargin = 34, kPropMarginBottom = 35, kPropMarginTop = 38,
    kPropTextAlign = 51, kPropTextDecoration = 52, kPropTextIndent = 53, kPropLetterSpacing = 32, kPropLineHeight = 33,
    kPropVerticalAlign = 56, kPropWordSpacing = 58,
};
constexpr uint32_t kCharLetterSpacing = 0x400000, kCharWordSpacing = 0x800000;
constexpr uint32_t kParaLineSpacing = 0x8, kParaLineSpacingMode = 0x4000;
constexpr uint32_t kParaBorderType = 0x2, kParaBorderWidth = 0x4;

// border-color, border-style and border-width also give the paragraph its border, the value read
// whole as one word. The colour rides with the line type and width: the mask bit the document
// keeps for it is also the line spacing's, which a colour alone must not claim.
bool ApplyParagraphBorder(TCStyleAtt& s, int property, const QString& value)
{
    // The block is read, changed in one field and written back, so a border-width after a
    // border-style keeps the line type already set.
    std::array<uint8_t, 24> block = s.m_para.att.GetBorderBlock();
    if (property == 16) {
        const QString word = value.trimmed().toLower();
        // Any word not listed below, such as solid, ends as type 1. The value is compared whole,
        // so "dotted solid" matches no entry and is type 1 too.
        int type = 1;
        if (word.isEmpty() || word == QLatin1String("none"))
            type = 0;
        else if (word == QLatin1String("dotted"))
            type = 2;
        else if (word == QLatin1String("dashed"))
            type = 3;
        else if (word == QLatin1String("double"))
            type = 6;
        block[0] = type ? 0x0F : 0; // every side, or none
        block[1] = uint8_t(type);
        s.m_para.mask |= kParaBorderType;
    } else if (property == 21) {
        // A negative length becomes 0, and the upper bound of 15000 twips is 750 points.
        fw::PutU32(block.data() + 4, uint32_t(std::clamp(css::ParseLengthTwips(value), 0, 15000)));
        s.m_para.mask |= kParaBorderWidth;
    } else {
        const int32_t colour = htmlvalue::ParseHtmlColor(value.trimmed());
        fw::PutU32(block.data() + 8, uint32_t(colour));
    }
    s.m_para.att.SetBorderBlock(block);
    return true;
}


// The border properties (2 to 21) into the rule's border set; for the TD rule the words of a
// side's value also give the table cells' default border of that side. Whether one was read.
bool ApplyBorderDeclaration(CHtmlDocumentElement& root, CCssBorderSet& set, bool cellRule, int property,
                            const QString& value)
{
    using Side = CCssBorderSet::Side;
    // border-bottom .. border-top, each followed by its -color, -style and -width.
    struct SideProps {
        int first;
        Side side;
    };
    // Each side owns four numbers in a row: the whole border, then its colour, style and width.
    // Property 14 is 12 + 2, the style of the right side. The runs 3-6, 8-11, 12-15 and 17-20,
    // with 2, 7, 16 and 21 handled above, cover 2 to 21 without overlap.
    static constexpr SideProps kSides[] = {{3, CCssBorderSet::kBottom}, {8, CCssBorderSet::kLeft},
                                          {12, CCssBorderSet::kRight}, {17, CCssBorderSet::kTop}};
    if (property == 2)
        return set.ParseBorder(value);
    if (property == 7)
        return set.ParseColors(value);
    if (property == 16)
        return set.ParseStyles(value);
    if (property == 21)
        return set.ParseWidths(value);
    for (const SideProps& sp : kSides) {
        const int step = property - sp.first;
        if (step < 0 || step > 3)
            continue;
        switch (step) {
        case 0: {
            const bool read = sp.side == CCssBorderSet::kTop      ? set.ParseBorderTop(value)
                              : sp.side == CCssBorderSet::kRight  ? set.ParseBorderRight(value)
                              : sp.side == CCssBorderSet::kBottom ? set.ParseBorderBottom(value)
                                                                  : set.ParseBorderLeft(value);
            if (cellRule) {
                // cellDefaults: colours top, right, bottom, left, then pixel widths.
                for (const QString& word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    // Only words that begin with # or a digit are taken here. A style word such as
                    // solid or a named colour leaves the cell defaults as they were.
                    if (word.startsWith(QLatin1Char('#'))) {
                        const int32_t c = htmlvalue::ParseHtmlColor(word);
                        if (c >= 0)
                            root.cellDefaults[sp.side] = c;
                    } else if (word.at(0).isDigit()) {
                        // Twips become whole pixels at 15 to the pixel, rounded down: 30 gives 2
                        // and 14 gives 0.
                        root.cellDefaults[4 + sp.side] = std::max(0, css::ParseLengthTwips(word)) / 15;
                    }
                }
            }
            return read;
        }
        case 1:
            return sp.side == CCssBorderSet::kTop      ? set.SetTopColor(value)
                   : sp.side == CCssBorderSet::kRight  ? set.SetRightColor(value)
                   : sp.side == CCssBorderSet::kBottom ? set.SetBottomColor(value)
                                                       : set.SetLeftColor(value);
        case 2:
            return sp.side == CCssBorderSet::kTop      ? set.SetTopStyle(value)
                   : sp.side == CCssBorderSet::kRight  ? set.SetRightStyle(value)
                   : sp.side == CCssBorderSet::kBottom ? set.SetBottomStyle(value)
                                                       : set.SetLeftStyle(value);
        default:
            return sp.side == CCssBorderSet::kTop      ? set.SetTopWidth(value)
                   : sp.side == CCssBorderSet::kRight  ? set.SetRightWidth(value)
                   : sp.side == CCssBorderSet::kBottom ? set.SetBottomWidth(value)
                                                       : set.SetLeftWidth(value);
        }
    }
    return false;
}

// The element's border set from the rules of its id, class and tag, in that order, each filling
// only what the ones before left open.
void MergeBorderRules(const CHtmlDocumentElement& root, CCssBorderSet& set, const QString& tag, const CHtmlElement& e)
{
    // For a cell with id a and class b the names tried are td#a, #a, td.b, .b and td. The order
    // decides which rule wins, since a later one cannot replace what an earlier one filled.
    QStringList names;
    if (!e.id.isEmpty())
        names << tag + QLatin1Char('#') + e.id << QLatin1Char('#') + e.id;
    if (!e.className.isEmpty())
        names << tag + QLatin1Char('.') + e.className << QLatin1Char('.') + e.className;
    names << tag;
    for (const QString& name : names) {
        const int index = root.borderSets.FindByName(name);
        if (const CCssBorderSet* rule = index >= 0 ? root.borderSets.GetAt(index) : nullptr)
            set.MergeFrom(*rule, false);
    }
}

void SetStyleBit(TCTextAtt& att, uint16_t bit, bool on)
{
    att.SetStyle(on ? uint16_t(att.GetStyle() | bit) : uint16_t(att.GetStyle() & ~bit));
}

// The comparison is case-sensitive, so the caller passes lower-cased text. Numeric weights count
// as bold from 600 to 900.
bool IsBoldWeight(const QString& v)
{
    return v == QLatin1String("bold") || v == QLatin1String("600") || v == QLatin1String("700")
           || v == QLatin1String("800") || v == QLatin1String("900") || v == QLatin1String("bolder");
}

// One declaration into the style; whether it changed anything.
bool ApplyDeclaration(CZelDoc* doc, TCStyleAtt& s, int property, const QString& value)
{
    // Keywords are compared in lower case, while lengths, colours and font names are read from the
    // original text. Besides the value, a case sets the mask bit that marks it as defined by the
    // style. A true result counts in AddStyleRule, which makes no style for a rule where nothing
    // counted.
    const QString lower = value.toLower();
    TCTextAtt& t = s.m_textAtt;
    TCParaAtt& p = s.m_para.att;
    switch (property) {
    case kPropBackground:
    case kPropBackgroundColor: {
        const int32_t c = htmlvalue::ParseHtmlColor(value);
        // A value that yields no colour still claims the mask, with the background switched off;
        // the text colour below is instead left alone in that case.
        t.SetBackColor(uint32_t(c));
        t.SetBackShown(c >= 0 ? 1 : 0);
        s.m_textMask |= kCharBack;
        return true;
    }
    case kPropColor: {
        const int32_t c = htmlvalue::ParseHtmlColor(value);
        if (c < 0)
            return false;
        t.SetTextColor(uint32_t(c));
        s.m_textMask |= kCharColor;
        return true;
    }
    case kPropFontFamily: {
        // Only the first family of the list is used, without its quotes: "Noto Sans", serif gives
        // Noto Sans.
        QString name = value.section(QLatin1Char(','), 0, 0).trimmed();
        name.remove(QLatin1Char('"'));
        name.remove(QLatin1Char('\''));
        TCFontArray* fonts = doc ? doc->GetFontArray() : nullptr;
        if (name.isEmpty() || !fonts)
            return false;
        // A negative result is raised to face 0, because the cast to 16 bits would turn -1 into
        // 65535.
        const uint16_t index = uint16_t(std::max(0, fonts->FindOrAddFontByName(name)));
        t.SetHangulFace(index);
        t.SetLatinFace(index);
        s.m_hangulFace = s.m_latinFace = name;
        s.m_textMask |= kCharFaces;
        return true;
    }
    case kPropFontSize: {
        const int twips = css::ParseFontSize(value);
        if (twips <= 0)
            return false;
        // Sizes are kept in 16 bits; without the cap 65536 would wrap to 0.
        t.SetHangulSize(uint16_t(std::min(twips, 0xFFFF)));
        t.SetLatinSize(uint16_t(std::min(twips, 0xFFFF)));
        s.m_textMask |= kCharSizes;
        return true;
    }
    case kPropFontStyle:
        if (lower == QLatin1String("italic") || lower == QLatin1String("oblique")) {
            SetStyleBit(t, TCTextAtt::kStyleItalic, true);
            s.m_textMask |= kCharItalic;
        } else if (lower == QLatin1String("normal")) {
            SetStyleBit(t, TCTextAtt::kStyleItalic, false);
        }
        return true;
    case kPropFontWeight:
        if (IsBoldWeight(lower)) {
            SetStyleBit(t, TCTextAtt::kStyleBold, true);
            s.m_textMask |= kCharBold;
        } else if (lower == QLatin1String("normal")) {
            SetStyleBit(t, TCTextAtt::kStyleBold, false);
        }
        return true;
    case kPropTextDecoration:
        // Both words are searched for separately, so "underline line-through" sets both bits.
        if (lower.contains(QLatin1String("underline"))) {
            SetStyleBit(t, TCTextAtt::kStyleUnderline, true);
            s.m_textMask |= kCharUnderline;
        }
        if (lower.contains(QLatin1String("line-through"))) {
            SetStyleBit(t, TCTextAtt::kStyleStrikeOut, true);
            s.m_textMask |= kCharStrike;
        }
        if (lower == QLatin1String("none"))
            SetStyleBit(t, TCTextAtt::kStyleUnderline, false);
        return true;
    case kPropTextAlign:
        // The codes do not follow the usual order of the words: right is 1 and centre is 2.
        if (lower == QLatin1String("left"))
            p.SetAlignment(0);
        else if (lower == QLatin1String("center"))
            p.SetAlignment(2);
        else if (lower == QLatin1String("right"))
            p.SetAlignment(1);
        else if (lower == QLatin1String("justify") || lower == QLatin1String("adjust"))
            p.SetAlignment(3);
        s.m_para.mask |= kParaAlign;
        return true;
    case kPropVerticalAlign: {
        // The rule's own codes: top 3, middle 2, bottom 0, justify 1. Another word (baseline,
        // sub, a length) defines nothing, so that it cannot read as bottom.
        static const std::pair<const char*, uint8_t> kCodes[] = {
            {"top", 3}, {"middle", 2}, {"bottom", 0}, {"justify", 1}, {"adjust", 1}};
        for (const auto& [word, code] : kCodes)
            if (lower == QLatin1String(word)) {
                p.SetVerticalAlign(code);
                s.m_para.mask |= kParaMaskVerticalAlign;
                return true;
            }
        return false;
    }
    case kPropMargin: {
        int top = 0, right = 0, bottom = 0, left = 0;
        // All four sides are parsed, but only top and bottom have a use here, as the space before
        // and after the paragraph. Negative margins become 0.
        if (!css::ParseBoxLengths(value, top, right, bottom, left))
            return false;
        p.SetSpaceBefore(uint16_t(std::clamp(top, 0, 0xFFFF)));
        p.SetSpaceAfter(uint16_t(std::clamp(bottom, 0, 0xFFFF)));
        s.m_para.mask |= kParaSpaceBefore | kParaSpaceAfter;
        return true;
    }
    case kPropMarginTop:
        p.SetSpaceBefore(uint16_t(std::clamp(css::ParseLengthTwips(value), 0, 0xFFFF)));
        s.m_para.mask |= kParaSpaceBefore;
        return true;
    case kPropMarginBottom:
        p.SetSpaceAfter(uint16_t(std::clamp(css::ParseLengthTwips(value), 0, 0xFFFF)));
        s.m_para.mask |= kParaSpaceAfter;
        return true;
    case kPropTextIndent:
        // The indent is signed, so a negative value, a hanging first line, is kept down to -32768.
        p.SetFirstIndent(int16_t(std::clamp(css::ParseLengthTwips(value), -32768, 32767)));
        s.m_para.mask |= kParaFirstIndent;
        return true;
    case kPropLetterSpacing:
    case kPropWordSpacing: {
        bool has = false, valid = false;
        int unit = 0;
        const double v = css::ParseCssNumber(value, has, unit, valid);
        // The larger of the two sizes as they stand now. A font-size counts here only if it was
        // declared earlier, in this rule or in the one it extends, or else the size the style
        // started with is used.
        const int base = std::max<int>(t.GetHangulSize(), t.GetLatinSize());
        if (!has || !valid || base == 0)
            return false;
        int spacing = 0;
        if (property == kPropLetterSpacing) {
            // Per cent of the size.
            switch (unit) {
            // A bare number is taken as pixels of 15 twips: 2 at a size of 200 gives 2 * 1500 /
            // 200 = 15 per cent. The default branch does the same with a length already in twips,
            // so 20 twips at that size gives 10.
            case css::kNumNone: spacing = css::TruncToInt(v * 1500 / base); break;
            case css::kNumEm: spacing = css::TruncToInt(v * 100); break;
            case css::kNumEx: spacing = css::TruncToInt(v * 50); break;
            case css::kNumPercent: spacing = css::TruncToInt(v); break;
            default: spacing = css::TruncToInt(double(css::CssLengthToTwips(v, unit)) * 100 / base); break;
            }
            t.SetCharSpacing(int16_t(std::clamp(spacing, -32768, 32767)));
            s.m_textMask |= kCharLetterSpacing;
            return true;
        }
        // Per cent of the normal space, a third of the size.
        const int normal = base / 3;
        // A size below 3 twips would make the normal space 0 and the division below fail.
        if (normal == 0)
            return false;
        double space = 0;
        switch (unit) {
        case css::kNumNone: space = v * 15; break;
        case css::kNumEm: space = base * v; break;
        case css::kNumEx: space = base * v * 0.5; break;
        case css::kNumPercent: space = normal; break;
        default: space = css::CssLengthToTwips(v, unit); break;
        }
        // What is stored is the difference from the normal space, not the space itself. At a size
        // of 240 the normal space is 80; a bare 8 is 120 twips, and (120 - 80) * 100 / 80 gives
        // 50. A negative space counts as 0 and gives -100. The product is formed in 64 bits so
        // that a huge length cannot overflow it.
        spacing = int((int64_t(space < 0 ? 0 : css::TruncToInt(space)) - normal) * 100 / normal);
        t.SetSpaceSpacing(int16_t(std::clamp(spacing, -32768, 32767)));
        s.m_textMask |= kCharWordSpacing;
        return true;
    }
    case kPropLineHeight: {
        bool has = false, valid = false;
        int unit = 0;
        const double v = css::ParseCssNumber(value, has, unit, valid);
        if (!has || !valid)
            return false;
        // A bare number is a percentage; everything else a height, made a percentage of the
        // rule's size once all its declarations are read.
        const double size = t.GetHangulSize();
        // Mode 1 marks a percentage, mode 2 a height in twips that AddStyleRule still has to
        // convert. A bare 1.5 gives 150 in mode 1; 150% at a size of 200 gives a height of 300 in
        // mode 2.
        double height = 0;
        int mode = 2;
        switch (unit) {
        case css::kNumNone: height = v * 100; mode = 1; break;
        case css::kNumEm: height = size * v; break;
        case css::kNumEx: height = size * v / 2; break;
        case css::kNumPercent: height = size * v / 100; break;
        case css::kNumPt: case css::kNumPc: case css::kNumPx: case css::kNumMm: case css::kNumCm: case css::kNumIn:
            height = css::CssLengthToTwips(v, unit);
            break;
        default: height = 0; break;
        }
        p.SetLineSpacingMode(mode);
        p.SetLineSpacingValue(int16_t(std::clamp(css::TruncToInt(height), 0, 32767)));
        s.m_para.mask |= kParaLineSpacing | kParaLineSpacingMode;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Classifies the selector, reads the declarations into a working copy, and stores the result in
// two places: borders in the root's border sets, the rest in a style of the document. Without a
// document that has a style array nothing is stored, not even the borders.
void AddStyleRule(TCZelOp* op, CHtmlDocumentElement& root, const QString& selector, const QString& declarations)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCStyleAttArray* styles = doc ? doc->GetStyleAttArray() : nullptr;
    if (!styles || declarations.isEmpty() || selector.isEmpty())
        return;
    int kind = CHtmlStyleRefList::kOther;
    QString name = selector;
    // The kind and name formed here must match what ApplyElementStyle looks up. A known tag such
    // as p is kTag; .note and *.note are kClass under the name note; #top, p.note and a:hover keep
    // their full text as kOther.
    if (selector.contains(QLatin1Char(':'))) {
        kind = CHtmlStyleRefList::kOther;
    } else if (!selector.contains(QLatin1Char('.'))) {
        kind = selector.contains(QLatin1Char('#')) || html::FindTagNumber(selector) < 0 ? CHtmlStyleRefList::kOther
                                                                                       : CHtmlStyleRefList::kTag;
    } else if (selector.startsWith(QLatin1Char('.')) || selector.startsWith(QLatin1String("*."))) {
        kind = CHtmlStyleRefList::kClass;
        name = selector.mid(selector.indexOf(QLatin1Char('.')) + 1);
    }
    if (!root.styleSheet)
        root.styleSheet = std::make_unique<CHtmlStyleRefList>();
    CHtmlStyleRefList* refs = StyleRefsOf(root);
    // A rule extends the style an earlier rule of this page made; a style of the document that
    // happens to have the rule's name is left alone and the rule gets one of its own.
    const int known = refs ? refs->Find(kind, name) : -1;
    // The id is looked up again each time; if the style is no longer in the array, the rule gets a
    // new one.
    TCStyleAtt* existing = known >= 0 ? styles->FindById(refs->GetAt(known).styleId) : nullptr;
    QString styleName = name;
    // The suffix is repeated until the name is free: with p and p (HTML) both taken, the style
    // becomes p (HTML) (HTML).
    while (!existing && styles->FindByName(styleName))
        styleName += QLatin1String(" (HTML)");
    // Declarations go into a copy, so the document's style is not touched until the whole rule is
    // read and something in it has counted.
    TCStyleAtt work;
    if (existing) {
        work.CopyFrom(*existing);
    } else {
        work.m_name = styleName;
        // Empty masks mean the new style defines nothing until a declaration sets a bit. The
        // default text attributes are still copied in, because spacing and line height need a size
        // to work from.
        work.m_textMask = 0;
        work.m_para.mask = 0;
        work.m_textAtt = doc->GetDefaultTextAtt() ? *doc->GetDefaultTextAtt() : TCTextAtt();
    }
    int counted = 0;
    auto borders = std::make_unique<CCssBorderSet>();
    // The border set keeps the full selector, unlike the style reference, because MergeBorderRules
    // looks for a class with its dot.
    borders->name = selector;
    const bool cellRule = kind == CHtmlStyleRefList::kTag && selector.compare(QLatin1String("TD"), Qt::CaseInsensitive) == 0;
    for (const QString& piece : declarations.split(QLatin1Char(';'))) {
        // The split is at the first colon, so a colon inside a picture address stays in the value.
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = piece.left(colon).trimmed().toLower();
        QString value = piece.mid(colon + 1).trimmed();
        if (property == QLatin1String("background") || property == QLatin1String("background-image")) {
            // The address is cut out so that the rest can be read as a colour. When nothing
            // remains, the empty value is skipped below and the declaration leaves only the
            // picture.
            qsizetype at = 0, length = 0;
            if (const QString address = css::BackgroundUrl(value, &at, &length); !address.isEmpty()) {
                borders->picture = address;
                value = value.remove(at, length).trimmed();
            }
        }
        const int number = html::FindCssProperty(property);
        if (number < 0 || number > 58 || value.isEmpty())
            continue;
        if (number >= 2 && number <= 21) {
            // Only the colour, style and width properties for all sides also count towards the
            // style. A rule that holds nothing but border-left fills the border set and makes no
            // style.
            ApplyBorderDeclaration(root, *borders, cellRule, number, value);
            if (number == 7 || number == 16 || number == 21)
                counted += ApplyParagraphBorder(work, number, value) ? 1 : 0;
            continue;
        }
        counted += ApplyDeclaration(doc, work, number, value) ? 1 : 0;
    }
    // The rule's borders join the page's border sets (merged into one of the same selector).
    if (!borders->IsEmpty())
        root.borderSets.AddRule(borders);
    // Rules with side borders or a picture alone end here, with their set already stored, so they
    // add no style to the document.
    if (!counted)
        return;
    // This waits until the loop is done because a font-size may follow the line-height in the
    // rule, and the height must be compared with the final size.
    if ((work.m_para.mask & kParaLineSpacing) && work.m_para.att.GetLineSpacingMode() == 2) {
        const int size = work.m_textAtt.GetHangulSize();
        // Bit 0x4 tells whether the rule has a size of its own. If so, a height of 300 at size 200
        // gives 150 per cent; if not, the reader's default of 12 points makes the base 240, and a
        // height of 360 gives 150.
        const int base = (work.m_textMask & 0x4) ? (size ? size : 200) : HtmlReaderState().defaultFontSize * 20;
        const qint64 percent = base > 0 ? qint64(work.m_para.att.GetLineSpacingValue()) * 100 / base : 100;
        work.m_para.att.SetLineSpacingMode(1);
        work.m_para.att.SetLineSpacingValue(int16_t(std::clamp<qint64>(percent, 0, 32767)));
    }
    uint16_t id = 0;
    if (existing) {
        existing->CopyFrom(work);
        id = existing->m_id;
    } else {
        id = styles->AddStyle(work);
        // An id of 0 means the style was not added, so no reference is recorded for it.
        if (!id)
            return;
    }
    if (refs)
        refs->Set(kind, name, id);
}

void ReadStyleSheetText(TCZelOp* op, CHtmlDocumentElement& root, const QString& sheet)
{
    QString text = sheet;
    // Comments go; one left open cuts the sheet where it starts.
    for (qsizetype open = text.indexOf(QLatin1String("/*")); open >= 0; open = text.indexOf(QLatin1String("/*"))) {
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0) {
            text.truncate(open);
            break;
        }
        text.remove(open, close + 2 - open);
    }
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype brace = text.indexOf(QLatin1Char('{'), at);
        if (brace < 0)
            break;
        // What an at-rule's block leaves after its first closing brace is no part of a selector.
        QString selector = text.mid(at, brace - at).trimmed();
        while (selector.startsWith(QLatin1Char('}')))
            selector = selector.mid(1).trimmed();
        // HTML comment marks around the rules of a STYLE element would otherwise stick to the
        // first selector and keep it from matching.
        if (selector.startsWith(QLatin1String("!--")))
            selector = selector.mid(3);
        selector.remove(QLatin1String("-->"));
        selector = selector.trimmed();
        const qsizetype end = text.indexOf(QLatin1Char('}'), brace + 1);
        if (end < 0) {
            // With no closing brace left the block is dropped. Stepping past the opening brace
            // keeps the loop from finding the same one for ever.
            at = brace + 1;
            continue;
        }
        QString declarations = text.mid(brace + 1, end - brace - 1).trimmed();
        while (!declarations.isEmpty() && (declarations.front() == QLatin1Char('"') || declarations.front().isSpace()))
            declarations.remove(0, 1);
        while (!declarations.isEmpty() && (declarations.back() == QLatin1Char('"') || declarations.back().isSpace()))
            declarations.chop(1);
        // In @media print { p { color: red } } h1 { ... } the at-rule ends at the first closing
        // brace. The next selector is then read as } h1, and the loop above strips it to h1.
        at = end + 1;
        // At-rules and their blocks are skipped up to their first closing brace.
        if (selector.isEmpty() || selector.startsWith(QLatin1Char('@')))
            continue;
        // Each selector of a list gets its own rule with the same declarations: h1, h2 makes two.
        // An empty part is turned away by AddStyleRule.
        for (const QString& part : selector.split(QLatin1Char(',')))
            AddStyleRule(op, root, part.trimmed(), declarations);
    }
}

// Tries the id, then the tag with the class, the class alone, and the tag, and keeps the first hit
// whole. Styles are not blended here as MergeBorderRules does with borders. When nothing matches,
// the element's styleRule stays as it was.
void ApplyElementStyle(TCZelOp*, CHtmlDocumentElement& root, CHtmlElement& element, const QString& className,
                       const QString& id, const QString& tagText)
{
    const CHtmlStyleRefList* refs = StyleRefsOf(root);
    if (!refs)
        return;
    int rule = -1;
    if (!id.isEmpty())
        rule = refs->Find(CHtmlStyleRefList::kOther, QLatin1Char('#') + id);
    if (rule < 0 && !className.isEmpty())
        rule = refs->Find(CHtmlStyleRefList::kOther, tagText + QLatin1Char('.') + className);
    if (rule < 0 && !className.isEmpty())
        rule = refs->Find(CHtmlStyleRefList::kClass, className);
    if (rule < 0 && !tagText.isEmpty())
        rule = refs->Find(CHtmlStyleRefList::kTag, tagText);
    if (rule >= 0)
        element.styleRule = rule;
}

// Turns the index stored by ApplyElementStyle into the style itself. The range check also takes in
// -1, so an element without a rule can be passed as it is; callers must expect null.
TCStyleAtt* RuleStyle(TCZelOp* op, const CHtmlDocumentElement& root, int ruleIndex)
{
    const CHtmlStyleRefList* refs = StyleRefsOf(root);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!refs || !doc || !doc->GetStyleAttArray() || ruleIndex < 0 || ruleIndex >= refs->GetCount())
        return nullptr;
    return doc->GetStyleAttArray()->FindById(refs->GetAt(ruleIndex).styleId);
}

// The result can go straight to RuleStyle, which answers -1 with null.
int TagRule(const CHtmlDocumentElement& root, const QString& tag)
{
    const CHtmlStyleRefList* refs = StyleRefsOf(root);
    return refs ? refs->Find(CHtmlStyleRefList::kTag, tag) : -1;
}

// AddStyleRule records only styles it made, never a namesake the document already had, so the
// document's own styles survive this. The references themselves stay in the list.
void DeleteRuleStyles(TCZelOp* op, CHtmlDocumentElement& root)
{
    const CHtmlStyleRefList* refs = StyleRefsOf(root);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!refs || !doc || !doc->GetStyleAttArray())
        return;
    for (int i = 0; i < refs->GetCount(); ++i)
        doc->GetStyleAttArray()->DeleteStyle(refs->GetAt(i).styleId);
}

void LoadLinkedStyleSheet(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& element)
{
    if (element.kind != HEK_STYLE_LINK)
        return;
    const auto& link = static_cast<const CHtmlStyleLinkElement&>(element);
    // The relation is compared whole, so "alternate stylesheet" is not loaded.
    if (link.relation.trimmed().compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) != 0
        || link.address.trimmed().isEmpty())
        return;
    // Web sheets through the bounded downloader, local ones under the page's file rule; a sheet
    // that cannot be had changes nothing.
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    QString address;
    // Kind 2 gives up, kind 1 is downloaded from the resolved address, and any other kind is
    // looked up as a local file from the address as the link wrote it.
    const int kind = ResolvePictureUrl(doc, link.address, address);
    if (kind == 2)
        return;
    const QString path = kind == 1 ? DownloadUrlToTempFile(address)
                                   : HtmlPageLocalFile(doc, link.address.trimmed(), HtmlReaderState().pasteMode != 0);
    if (path.isEmpty())
        return;
    QFile file(path);
    // The size is checked before reading, so a sheet over 4 MiB is never loaded into memory.
    const bool readable = file.open(QIODevice::ReadOnly) && file.size() <= kMaxLinkedSheetBytes;
    const QByteArray bytes = readable ? file.readAll() : QByteArray();
    file.close();
    // Only the downloaded temporary copy is removed; a local sheet belongs to the user. The file
    // is closed first because some systems refuse to remove an open one.
    if (kind == 1)
        QFile::remove(path);
    if (readable)
        ReadStyleSheetText(op, root, QString::fromUtf8(bytes));
}

// The root stands for the body element here, so rules for its id and class are merged before the
// plain body rule. The result is empty when no matching rule names a picture.
QString BodyRulePicture(const CHtmlDocumentElement& root)
{
    CCssBorderSet set;
    MergeBorderRules(root, set, QStringLiteral("body"), root);
    return set.picture;
}

// The kind is checked before the cast, so another element passed in is left alone. Borders already
// in the cell's box stay, because the merge fills only what is open.
void ApplyCellStyleRules(TCZelOp*, CHtmlDocumentElement& root, CHtmlElement& cell)
{
    if (cell.kind == HEK_CELL)
        MergeBorderRules(root, static_cast<CHtmlCellElement&>(cell).box, QStringLiteral("td"), cell);
}

void ApplyTableStyleRules(TCZelOp*, CHtmlDocumentElement& root, CHtmlElement& table)
{
    if (table.kind == HEK_TABLE)
        MergeBorderRules(root, static_cast<CHtmlTableElement&>(table).borderSet, QStringLiteral("table"), table);
}

// Relies on the input's styleRule, so ApplyElementStyle has to run on the element before this.
void ApplyInputClassStyle(TCZelOp* op, CHtmlDocumentElement& root, CHtmlElement& element)
{
    if (element.kind != HEK_INPUT)
        return;
    auto& input = static_cast<CHtmlInputElement&>(element);
    const TCStyleAtt* style = RuleStyle(op, root, input.styleRule);
    if (!style)
        return;
    // face, size, colour, weight, italic; each only when the input has none of its own.
    const uint32_t m = style->m_textMask;
    const TCTextAtt& t = style->m_textAtt;
    // The order must match the input's fontValues, which the loop walks with the same index.
    const std::pair<uint32_t, int> given[5] = {
        {kCharFaces, t.GetHangulFace()},
        {kCharSizes, t.GetHangulSize()},
        {kCharColor, int(t.GetTextColor() & 0xFFFFFF)},
        {kCharBold, (t.GetStyle() & TCTextAtt::kStyleBold) ? 700 : 400},
        {kCharItalic, (t.GetStyle() & TCTextAtt::kStyleItalic) ? 1 : 0},
    };
    // A value below 0 is one the input did not set. The mask test keeps out values the style
    // merely inherited from the document's default text, so a rule that gives only a colour does
    // not force a size or a weight of 400.
    for (int i = 0; i < 5; ++i)
        if (input.fontValues[i] < 0 && (m & given[i].first))
            input.fontValues[i] = given[i].second;
}

// Must run before a page is read, since an unset slot means the reader skips that step. The slots
// for pictures and VML are left as they are.
void InstallHtmlStyleSheetServices()
{
    HtmlReaderServices().applyInputClassStyle = ApplyInputClassStyle;
    HtmlReaderServices().applyCellStyleRules = ApplyCellStyleRules;
    HtmlReaderServices().applyTableStyleRules = ApplyTableStyleRules;
    HtmlReaderServices().loadLinkedStyleSheet = LoadLinkedStyleSheet;
    HtmlReaderServices().readStyleSheet = ReadStyleSheetText;
    HtmlReaderServices().applyElementStyle = ApplyElementStyle;
}
