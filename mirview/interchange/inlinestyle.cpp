/*
 * Turns the text of a style attribute into field values on one HTML element. ApplyInlineStyle cuts
 * the text into declarations, takes out a background picture address, lower-cases the rest and
 * looks up a property number, which Apply switches on to write the fields that the element's kind
 * has. Declarations are applied in text order, so a later one usually replaces an earlier one, and
 * some read what earlier ones left, as letter-spacing does with the font size. A Context carries
 * the element, the way to the font table and one font flag from declaration to declaration. Units
 * differ by target: some fields hold twips, others pixels at 15 twips each, others percentages.
 */
#include "interchange/inlinestyle.h"

#include <QList>
#include <QStringList>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlinline.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlvalues.h"
#include "interchange/htmlvocabulary.h"
#include "model/fonttable.h"

namespace {

// These values must agree with the numbers html::FindCssProperty returns, because its result goes
// straight into the switch in Apply. The gaps (31, 50, 54, 55) have no case there and end in its
// default branch, which does nothing.
enum Property : int {
    kBackground = 0, kBackgroundColor = 1, kBorder = 2, kBorderBottom = 3, kBorderBottomColor = 4,
    kBorderBottomStyle = 5, kBorderBottomWidth = 6, kBorderColor = 7, kBorderLeft = 8, kBorderLeftColor = 9,
    kBorderLeftStyle = 10, kBorderLeftWidth = 11, kBorderRight = 12, kBorderRightColor = 13,
    kBorderRightStyle = 14, kBorderRightWidth = 15, kBorderStyle = 16, kBorderTop = 17, kBorderTopColor = 18,
    kBorderTopStyle = 19, kBorderTopWidth = 20, kBorderWidth = 21, kColor = 22, kDirection = 23, kDisplay = 24,
    kFont = 25, kFontFamily = 26, kFontSize = 27, kFontStyle = 28, kFontWeight = 29, kHeight = 30,
    kLetterSpacing = 32, kLineHeight = 33, kMargin = 34, kMarginBottom = 35, kMarginLeft = 36,
    kMarginRight = 37, kMarginTop = 38, kMsoBorderAlt = 39, kMsoBorderBottomAlt = 40, kMsoBorderLeftAlt = 41,
    kMsoBorderRightAlt = 42, kMsoBorderTopAlt = 43, kMsoHansiFontFamily = 44, kPadding = 45,
    kPaddingBottom = 46, kPaddingLeft = 47, kPaddingRight = 48, kPaddingTop = 49, kTextAlign = 51,
    kTextDecoration = 52, kTextIndent = 53, kVerticalAlign = 56, kWidth = 57, kWordSpacing = 58, kZIndex = 59,
};

// Sides in the order of the paragraph's mask bits and the cell's fields.
enum Side { kTop, kBottom, kLeft, kRight };


// Empty parts are skipped, so callers may read the first character of every word.
QStringList Words(const QString& value) { return value.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Lives for one ApplyInlineStyle call, so fontSet starts false for each style text. It refers to
// the element and does not own it.
struct Context {
    TCZelOp* op;
    CHtmlElement& e;
    bool fontSet = false; // font-family set the face in this style text
    // Null without an operation or a document, so font code has to test the result before use.
    TCFontArray* Fonts() const { return op && op->GetDocument() ? op->GetDocument()->GetFontArray() : nullptr; }
};

// The face names of a font-family list reduced to one, with its font index: the first name
// followed by another that the font table knows (or that is its first entry's face), else the
// last name. Index -1 without a font table.
QString ReduceFamily(const Context& c, const QString& value, int& index)
{
    // Blanks and double quotes are stripped from both ends of each name, so "Arial" in quotes and
    // a bare Arial give the same entry. Single quotes stay.
    QStringList names;
    for (QString n : value.split(QLatin1Char(','))) {
        while (!n.isEmpty() && (n.front() == QLatin1Char(' ') || n.front() == QLatin1Char('"')))
            n.remove(0, 1);
        while (!n.isEmpty() && (n.back() == QLatin1Char(' ') || n.back() == QLatin1Char('"')))
            n.chop(1);
        names.append(n);
    }
    TCFontArray* fonts = c.Fonts();
    index = -1;
    if (!fonts)
        return names.isEmpty() ? QString() : names.back();
    const QString first = fonts->GetCount() ? fonts->GetAt(0)->GetFaceName() : QString();
    // The last name is left out of the loop and serves as the fallback. The first table entry is
    // compared by name beforehand because an index of 0 from the lookup is read as "not known".
    // For "arial, sans-serif", a lookup of 3 for arial ends here with index 3, while 0 moves on to
    // sans-serif.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        if (names[i].compare(first, Qt::CaseInsensitive) == 0) {
            index = 0;
            return names[i];
        }
        const int found = fonts->FindOrAddFontByName(names[i]);
        if (found != 0) {
            index = found;
            return names[i];
        }
    }
    const QString name = names.isEmpty() ? QString() : names.back();
    // The index can be 0 here even though the name is not the first entry's face. The font
    // shorthand in Apply tells the two apart by comparing the names again.
    index = name.compare(first, Qt::CaseInsensitive) == 0 ? 0 : fonts->FindOrAddFontByName(name);
    return name;
}

void SetFontIndex(CHtmlElement& e, const QString& name, int index, uint32_t mask)
{
    // A face already on the element stays, unless the new name is a Korean font, which replaces
    // it. With fontId 4 set, a non-Korean name leaves both the index and the mask as they were.
    if (e.fontId == -1 || css::IsKoreanFontName(name)) {
        e.fontId = index;
        e.attrMask |= mask;
    }
}

// Border words on a paragraph: the first style word, the first word with a digit, and every
// other word as the colour (the last one wins).
void ParagraphBorder(CHtmlParagraphElement& p, const QString& value, uint8_t sides)
{
    // Sides add up over several declarations, but the style, width and colour are single fields
    // for the whole paragraph. A border-left after a border-top therefore keeps both side bits and
    // replaces the look of both.
    p.borderSides |= sides;
    bool haveStyle = false;
    bool haveWidth = false;
    // In "1px solid red" the first word is the width, the second the style, and red falls through
    // to the colour.
    for (const QString& w : Words(value)) {
        if (!haveStyle && css::IsCssBorderStyle(w)) {
            p.borderStyle = uint8_t(htmlvalue::ParseBorderStyle(w));
            haveStyle = true;
        } else if (!haveWidth && w.front().isDigit()) {
            p.borderWidth = css::ParseLengthTwips(w);
            haveWidth = true;
        } else {
            p.borderColor = htmlvalue::ParseHtmlColor(w);
        }
    }
}

// Reads the words in the same way as ParagraphBorder, but a picture has no side bits and its width
// is kept in pixels, not twips.
void PictureBorder(CHtmlImageElement& img, const QString& value)
{
    bool haveStyle = false;
    bool haveWidth = false;
    for (const QString& w : Words(value)) {
        if (!haveStyle && css::IsCssBorderStyle(w)) {
            img.borderStyle = uint8_t(htmlvalue::ParseBorderStyle(w));
            haveStyle = true;
        } else if (!haveWidth && w.front().isDigit()) {
            img.borderWidth = htmlvalue::TwipsToPixels(css::ParseLengthTwips(w));
            haveWidth = true;
        } else {
            img.borderColor = htmlvalue::ParseHtmlColor(w);
        }
    }
}

// A cell's own fields of the given sides from the border words.
void CellBorder(CHtmlCellElement& cell, const QString& value, std::initializer_list<Side> sides)
{
    // Returns references into the cell, so writing through the tuple changes the cell itself. The
    // return after the switch repeats the top side and only gives the lambda a result on every
    // path; the four cases cover all of Side.
    const auto fields = [&](Side s) -> std::tuple<int&, int32_t&, int&> {
        switch (s) {
        case kTop: return {cell.topStyle, cell.topColor, cell.topWidth};
        case kBottom: return {cell.bottomStyle, cell.bottomColor, cell.bottomWidth};
        case kLeft: return {cell.leftStyle, cell.leftColor, cell.leftWidth};
        case kRight: return {cell.rightStyle, cell.rightColor, cell.rightWidth};
        }
        return {cell.topStyle, cell.topColor, cell.topWidth};
    };
    // Only a value that is "none" as a whole clears the sides. Inside a longer value the word goes
    // through the loop below like any other.
    if (value == QLatin1String("none")) {
        for (Side s : sides) {
            auto [style, colour, width] = fields(s);
            colour = -1;
            style = 0;
            width = 0;
        }
        return;
    }
    // Each kind of word is taken once, the first that matches, and is written to all the given
    // sides. Unlike in ParagraphBorder, a word that fits no open kind is ignored and does not
    // become the colour. Fields with no matching word keep their old values.
    bool haveStyle = false, haveColour = false, haveWidth = false;
    for (const QString& w : Words(value)) {
        if (!haveStyle && css::IsWordBorderStyle(w)) {
            haveStyle = true;
            for (Side s : sides)
                std::get<0>(fields(s)) = css::WordBorderStyleToLineType(w);
        } else if (!haveColour && css::IsCssColor(w)) {
            haveColour = true;
            for (Side s : sides)
                std::get<1>(fields(s)) = htmlvalue::ParseHtmlColor(w);
        } else if (!haveWidth && css::StartsWithNumber(w)) {
            haveWidth = true;
            for (Side s : sides)
                std::get<2>(fields(s)) = css::ParseLengthTwips(w);
        }
    }
}

// height and width of cells and tables: pixels, negated for a percentage; false without a number.
bool PixelSize(const QString& value, int& out)
{
    bool has = false, valid = false;
    int unit = 0;
    const double v = css::ParseCssNumber(value, has, unit, valid);
    // Without a number the output is left alone, so an earlier height or width survives a value
    // such as "auto". Callers can therefore ignore the result.
    if (!has)
        return false;
    const int px = htmlvalue::TwipsToPixels(css::CssLengthToTwips(v, unit));
    // The sign is the only mark of a percentage in the stored field, so readers of attrWidth and
    // attrHeight must test it before using the size.
    out = unit == css::kNumPercent ? -px : px;
    return true;
}

void LineHeight(CHtmlParagraphElement& p, const QString& value)
{
    bool has = false, valid = false;
    int unit = 0;
    const double v = css::ParseCssNumber(value, has, unit, valid);
    // A value that cannot be read leaves the earlier line height, its unit and the CSS flag as
    // they were.
    if (!has || !valid)
        return;
    int height = 0;
    // A bare number is stored as a negative percentage, so 1.5 becomes -150. Absolute lengths
    // become points, 240 twips giving 12. The em, ex and percent forms count from a fixed 12-point
    // size and not from the paragraph's font: 1.5em gives 18 and 200% gives 24.
    switch (unit) {
    case css::kNumNone: height = css::TruncToInt(v * -100); break;
    case css::kNumPt: case css::kNumPc: case css::kNumPx: case css::kNumMm: case css::kNumCm: case css::kNumIn:
    case 10:
        height = fw::MulDiv(css::CssLengthToTwips(v, unit), 1, 20);
        break;
    case css::kNumEm: height = css::TruncToInt(v * 12); break;
    case css::kNumEx: height = css::TruncToInt(v * 6); break;
    case css::kNumPercent: height = css::TruncToInt(v * 0.12); break;
    default: height = 0; break;
    }
    p.lineHeight = height;
    p.lineHeightUnit = unit;
    p.lineHeightFromCss = 1;
}

// One side's border: the element's border set, a cell's own side, a paragraph's side bit.
void SideBorder(Context& c, const QString& value, bool (CCssBorderSet::*parse)(QStringView), Side side, uint8_t mask)
{
    // The caller must pass a parse method, a side and a mask that all name the same side. The mask
    // is 1 shifted by the Side value: top 1, bottom 2, left 4, right 8. A cell stores the border
    // twice, in its border set and in its own fields for that side.
    CHtmlElement& e = c.e;
    if (e.kind == HEK_TABLE)
        (static_cast<CHtmlTableElement&>(e).borderSet.*parse)(value);
    if (e.kind == HEK_CELL) {
        auto& cell = static_cast<CHtmlCellElement&>(e);
        (cell.box.*parse)(value);
        CellBorder(cell, value, {side});
    }
    if (e.kind == HEK_PARAGRAPH)
        ParagraphBorder(static_cast<CHtmlParagraphElement&>(e), value, mask);
}

void Apply(Context& c, int property, const QString& value)
{
    // The element has one kind, so at most one of the pointers below is set, and each case acts
    // through null tests. The casts rely on kind matching the element's real class.
    CHtmlElement& e = c.e;
    auto* span = e.kind == HEK_FONT ? static_cast<CHtmlFontElement*>(&e) : nullptr;
    auto* para = e.kind == HEK_PARAGRAPH ? static_cast<CHtmlParagraphElement*>(&e) : nullptr;
    auto* cell = e.kind == HEK_CELL ? static_cast<CHtmlCellElement*>(&e) : nullptr;
    auto* table = e.kind == HEK_TABLE ? static_cast<CHtmlTableElement*>(&e) : nullptr;
    auto* row = e.kind == HEK_ROW ? static_cast<CHtmlRowElement*>(&e) : nullptr;
    auto* picture = e.kind == HEK_IMAGE ? static_cast<CHtmlImageElement*>(&e) : nullptr;
    const bool div = e.kind == HEK_LAYER;
    // Tables and cells share the border set type, so the border cases can handle both through this
    // one pointer.
    CCssBorderSet* set = table ? &table->borderSet : cell ? &cell->box : nullptr;

    switch (property) {
    case kBackground: case kBackgroundColor: {
        const int32_t colour = htmlvalue::ParseHtmlColor(value);
        if (span)
            span->bgColor = colour;
        if (para)
            para->bgColor = colour;
        if (cell)
            cell->bgColor = colour;
        // A layer takes the colour in the general shade field. The mask bit and applyAttrs go with
        // it to record which attribute was set.
        if (div) {
            e.shade = colour;
            e.applyAttrs = 1;
            e.attrMask |= kAttrShadeColor;
        }
        break;
    }
    case kBorder: case kMsoBorderAlt:
        if (set)
            set->ParseBorder(value);
        if (cell)
            CellBorder(*cell, value, {kTop, kBottom, kLeft, kRight});
        // 15 is all four side bits together, 1 + 2 + 4 + 8.
        if (para)
            ParagraphBorder(*para, value, 15);
        if (picture)
            PictureBorder(*picture, value);
        break;
    case kBorderBottom: case kMsoBorderBottomAlt:
        SideBorder(c, value, &CCssBorderSet::ParseBorderBottom, kBottom, 2);
        break;
    case kBorderLeft: case kMsoBorderLeftAlt:
        SideBorder(c, value, &CCssBorderSet::ParseBorderLeft, kLeft, 4);
        break;
    case kBorderRight: case kMsoBorderRightAlt:
        SideBorder(c, value, &CCssBorderSet::ParseBorderRight, kRight, 8);
        break;
    case kBorderTop: case kMsoBorderTopAlt:
        SideBorder(c, value, &CCssBorderSet::ParseBorderTop, kTop, 1);
        // The top border is the one a picture takes.
        if (picture)
            PictureBorder(*picture, value);
        break;
    // The four side colours go to the border set and, for a cell, also to its own colour field,
    // which keeps the two records in step. Paragraphs and pictures do not react to them.
    case kBorderBottomColor:
        if (set)
            set->SetBottomColor(value);
        if (cell)
            cell->bottomColor = htmlvalue::ParseHtmlColor(value);
        break;
    case kBorderLeftColor:
        if (set)
            set->SetLeftColor(value);
        if (cell)
            cell->leftColor = htmlvalue::ParseHtmlColor(value);
        break;
    case kBorderRightColor:
        if (set)
            set->SetRightColor(value);
        if (cell)
            cell->rightColor = htmlvalue::ParseHtmlColor(value);
        break;
    case kBorderTopColor:
        if (set)
            set->SetTopColor(value);
        if (cell)
            cell->topColor = htmlvalue::ParseHtmlColor(value);
        break;
    // From here to border-width only the border set is written, so these declarations affect
    // tables and cells alone.
    case kBorderBottomStyle: if (set) set->SetBottomStyle(value); break;
    case kBorderLeftStyle: if (set) set->SetLeftStyle(value); break;
    case kBorderRightStyle: if (set) set->SetRightStyle(value); break;
    case kBorderTopStyle: if (set) set->SetTopStyle(value); break;
    case kBorderBottomWidth: if (set) set->SetBottomWidth(value); break;
    case kBorderLeftWidth: if (set) set->SetLeftWidth(value); break;
    case kBorderRightWidth: if (set) set->SetRightWidth(value); break;
    case kBorderTopWidth: if (set) set->SetTopWidth(value); break;
    case kBorderColor: if (set) set->ParseColors(value); break;
    case kBorderStyle: if (set) set->ParseStyles(value); break;
    case kBorderWidth: if (set) set->ParseWidths(value); break;
    case kColor:
        if (span)
            span->textColor = htmlvalue::ParseHtmlColor(value);
        if (div) {
            e.color = htmlvalue::ParseHtmlColor(value);
            e.applyAttrs = 1;
            e.attrMask |= kAttrTextColor;
        }
        break;
    case kDirection:
        if (value == QLatin1String("rtl"))
            e.direction = 5;
        else if (value == QLatin1String("ltr"))
            e.direction = 1;
        break;
    // Every value other than "none" clears the flag, so a later "display: block" undoes an earlier
    // "display: none" on the same element.
    case kDisplay:
        e.hidden = value == QLatin1String("none") ? 1 : 0;
        break;
    case kFont: {
        css::FontShorthand f;
        // A shorthand that fails to parse changes nothing. When it parses, each part is applied
        // only if it was given.
        if (!css::ParseFontShorthand(value, f))
            break;
        if (!f.size.isEmpty()) {
            const int size = css::ParseFontSize(f.size);
            // A size of 0 counts as no size here, so the earlier one is kept. The font-size
            // property below stores the parsed result without this test.
            if (size != 0) {
                e.size = size;
                e.applyAttrs = 1;
                e.attrMask |= kAttrSize;
            }
        }
        if (!f.family.isEmpty() && c.Fonts()) {
            int index = -1;
            const QString name = ReduceFamily(c, f.family, index);
            const QString first = c.Fonts()->GetCount() ? c.Fonts()->GetAt(0)->GetFaceName() : QString();
            // Index 0 is accepted only when the name really is the first entry's face. Otherwise
            // it means the lookup knew none of the names, and the element keeps its font.
            if (index != 0 || name.compare(first, Qt::CaseInsensitive) == 0) {
                e.applyAttrs = 1;
                SetFontIndex(e, name, index, kAttrFontFace);
            }
        }
        if (span && (f.style == QLatin1String("italic") || f.style == QLatin1String("oblique")))
            span->italic = 1;
        // A given weight is written either way, so "400" in a shorthand clears an earlier bold.
        // The font-weight property only ever turns bold on.
        if (span && !f.weight.isEmpty()) {
            const QString& w = f.weight;
            span->bold = w == QLatin1String("bold") || w == QLatin1String("600") || w == QLatin1String("700")
                                 || w == QLatin1String("800") || w == QLatin1String("900")
                             ? 1
                             : 0;
        }
        if (para && !f.lineHeight.isEmpty())
            LineHeight(*para, f.lineHeight);
        break;
    }
    case kFontFamily: case kMsoHansiFontFamily: {
        // Once a font-family has set the face in this style text, the mso-hansi-font-family that
        // follows is ignored, even if its name is Korean.
        if (property == kMsoHansiFontFamily && c.fontSet)
            break;
        e.applyAttrs = 1;
        if (!c.Fonts())
            break;
        int index = -1;
        const QString name = ReduceFamily(c, value, index);
        // The same rule as in SetFontIndex, written out here because fontSet may be raised only
        // when the face was really taken.
        if (e.fontId == -1 || css::IsKoreanFontName(name)) {
            // A negative index is stored as 0, the first font table entry, because -1 in fontId
            // means that no face is set.
            e.fontId = index < 0 ? 0 : index;
            e.attrMask |= kAttrFontFace | kAttrLatinFace;
            if (property == kFontFamily)
                c.fontSet = true;
        }
        break;
    }
    case kFontSize:
        e.size = css::ParseFontSize(value);
        e.applyAttrs = 1;
        e.attrMask |= kAttrSize;
        break;
    case kFontStyle:
        if (span && (value == QLatin1String("italic") || value == QLatin1String("oblique")))
            span->italic = 1;
        break;
    case kFontWeight:
        if (span
            && (value == QLatin1String("bold") || value == QLatin1String("600") || value == QLatin1String("700")
                || value == QLatin1String("800") || value == QLatin1String("900")))
            span->bold = 1;
        break;
    case kHeight:
        // A row's height is a plain length in pixels. Cells and tables go through PixelSize, where
        // a percentage comes out negative.
        if (row)
            row->attrHeight = htmlvalue::TwipsToPixels(css::ParseLengthTwips(value));
        if (cell)
            PixelSize(value, cell->attrHeight);
        if (table)
            PixelSize(value, table->attrHeight);
        break;
    case kWidth:
        if (cell)
            PixelSize(value, cell->attrWidth);
        if (table)
            PixelSize(value, table->attrWidth);
        break;
    case kLetterSpacing: {
        if (!span)
            break;
        bool has = false, valid = false;
        int unit = 0;
        const double v = css::ParseCssNumber(value, has, unit, valid);
        if (!has || !valid)
            break;
        // Letter spacing is stored as a percentage of the font size, with 240 twips (12 points)
        // assumed while no size is set. It uses the size known at this moment, so a font-size
        // later in the same text does not change it.
        const int base = e.size > -1 ? e.size : 240;
        // A size of 0 would make the divisions below fail.
        if (base == 0)
            break;
        switch (unit) {
        // A bare number counts as pixels: 1 is 15 twips, and 15 * 100 / 240 = 6.25 is cut to 6.
        // The default branch does the same with real lengths, so 40 twips give 16.
        case css::kNumNone: span->letterSpacing = css::TruncToInt(v * 1500 / base); break;
        case css::kNumEm: span->letterSpacing = css::TruncToInt(v * 100); break;
        case css::kNumEx: span->letterSpacing = css::TruncToInt(v * 50); break;
        case css::kNumPercent: span->letterSpacing = css::TruncToInt(v); break;
        default: span->letterSpacing = css::TruncToInt(double(css::CssLengthToTwips(v, unit)) * 100 / base); break;
        }
        break;
    }
    case kLineHeight:
        if (para)
            LineHeight(*para, value);
        break;
    case kMargin: {
        int t = 0, r = 0, b = 0, l = 0;
        if (!css::ParseBoxLengths(value, t, r, b, l))
            break;
        // Paragraph margins are whole pixels at 15 twips each, with the remainder dropped, so 40
        // twips become 2.
        if (para) {
            para->topMargin = t / 15;
            para->rightMargin = r / 15;
            para->bottomMargin = b / 15;
            para->leftMargin = l / 15;
        }
        // Tables keep twips, in the order left, top, right, bottom, which differs from the order
        // of the values in CSS. The single-side margins below use the same indexes.
        if (table) {
            table->frameMargins[0] = l;
            table->frameMargins[1] = t;
            table->frameMargins[2] = r;
            table->frameMargins[3] = b;
        }
        break;
    }
    case kMarginBottom: case kMarginLeft: case kMarginRight: case kMarginTop: {
        const int twips = css::ParseLengthTwips(value);
        if (para) {
            int& m = property == kMarginBottom ? para->bottomMargin
                     : property == kMarginLeft ? para->leftMargin
                     : property == kMarginRight ? para->rightMargin
                                                : para->topMargin;
            m = twips / 15;
        }
        if (table) {
            const int side = property == kMarginLeft ? 0 : property == kMarginTop ? 1 : property == kMarginRight ? 2 : 3;
            table->frameMargins[side] = twips;
        }
        break;
    }
    case kPadding:
        // The parser writes straight into the cell's four fields, and paddingGiven is raised only
        // when it reports success.
        if (cell && css::ParseBoxLengths(value, cell->padTop, cell->padRight, cell->padBottom, cell->padLeft))
            cell->paddingGiven = 1;
        break;
    case kPaddingBottom: case kPaddingLeft: case kPaddingRight: case kPaddingTop: {
        if (!cell)
            break;
        bool has = false, valid = false;
        int unit = 0;
        const double v = css::ParseCssNumber(value, has, unit, valid);
        int& pad = property == kPaddingBottom ? cell->padBottom
                   : property == kPaddingLeft ? cell->padLeft
                   : property == kPaddingRight ? cell->padRight
                                               : cell->padTop;
        pad = css::CssLengthToTwips(v, unit);
        cell->paddingGiven = 1;
        break;
    }
    case kTextAlign:
        if (para)
            para->alignment = htmlvalue::ParseHorzAlign(value, -1);
        break;
    case kTextDecoration:
        if (span && value == QLatin1String("underline"))
            span->underline = 1;
        if (span && value == QLatin1String("line-through"))
            span->strike = 1;
        break;
    case kTextIndent:
        if (para)
            para->textIndent = css::ParseLengthTwips(value) / 15;
        break;
    case kVerticalAlign:
        // Each kind of element takes its own words: cells the three positions, spans and layers
        // "sub" and "super". Other words leave the element unchanged.
        if (cell && (value == QLatin1String("top") || value == QLatin1String("middle") || value == QLatin1String("bottom"))) {
            cell->valign = htmlvalue::ParseVertAlign(value);
            cell->valignGiven = 2;
        }
        if (span && value == QLatin1String("sub"))
            span->subscriptOn = 1;
        if (span && value == QLatin1String("super"))
            span->superscriptOn = 1;
        if (div && (value == QLatin1String("sub") || value == QLatin1String("super"))) {
            (value == QLatin1String("sub") ? e.subscript : e.superscript) = 1;
            e.applyAttrs = 1;
        }
        break;
    case kWordSpacing: {
        if (!para)
            break;
        bool has = false, valid = false;
        int unit = 0;
        const double v = css::ParseCssNumber(value, has, unit, valid);
        if (!has || !valid)
            break;
        // The ordinary space is taken as a third of the font size. For a size below 3 it comes out
        // as 0, and the case stops before dividing by it.
        const int normal = para->fontSize / 3;
        if (normal == 0)
            break;
        double space;
        switch (unit) {
        case css::kNumNone: space = v * 15; break;
        case css::kNumEm: space = para->fontSize * v; break;
        case css::kNumEx: space = para->fontSize * v * 0.5; break;
        case css::kNumPercent: space = normal; break;
        default: space = css::CssLengthToTwips(v, unit); break;
        }
        // A negative space is raised to 0, which gives the lowest result, -100.
        const int s = space < 0 ? 0 : css::TruncToInt(space);
        // Stored as the percentage by which the space differs from the ordinary one. With a font
        // size of 240 the ordinary space is 80; a bare 10 makes 150 twips, and (150 - 80) * 100 /
        // 80 gives 87. A percentage value always gives 0. The 64-bit product keeps large lengths
        // from overflowing.
        para->wordSpacing = int((int64_t(s) - normal) * 100 / normal);
        break;
    }
    default:
        break;
    }
}

// A table's, cell's or body's picture from its style: it goes with the CSS values, so the style
// attribute wins over the rules, and both over the background attribute.
void SetBackgroundPicture(CHtmlElement& e, const QString& address)
{
    // Tables and cells keep the picture in their border set, the document root in its own field.
    // For any other kind the address is dropped.
    if (e.kind == HEK_TABLE)
        static_cast<CHtmlTableElement&>(e).borderSet.picture = address;
    else if (e.kind == HEK_CELL)
        static_cast<CHtmlCellElement&>(e).box.picture = address;
    else if (e.kind == HEK_ROOT)
        static_cast<CHtmlDocumentElement&>(e).background = address;
}

} // namespace

void ApplyInlineStyle(TCZelOp* op, CHtmlElement& element, const QString& styleText)
{
    // One context serves all declarations, which is how a font-family can block a later
    // mso-hansi-font-family.
    Context c{op, element};
    for (const QString& declaration : styleText.split(QLatin1Char(';'))) {
        // Only the first colon separates name from value, so colons inside an address stay in the
        // value. A piece without a colon, such as the empty one after a final semicolon, is
        // skipped.
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = declaration.left(colon).trimmed().toLower();
        QString value = declaration.mid(colon + 1);
        const auto trimmable = [](QChar ch) {
            return ch == QLatin1Char(' ') || ch == QLatin1Char('"') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
        };
        qsizetype a = 0, b = value.size();
        while (a < b && trimmable(value[a]))
            ++a;
        while (b > a && trimmable(value[b - 1]))
            --b;
        value = value.mid(a, b - a);
        if (name == QLatin1String("background") || name == QLatin1String("background-image")) {
            // The address keeps its case; what is left of the shorthand is read as before.
            qsizetype at = 0, length = 0;
            const QString address = css::BackgroundUrl(value, &at, &length);
            // For "url(a.gif) red" the address is stored and cut out, and "red" goes on to be read
            // as the background colour. If nothing is left, the empty value is skipped further
            // down.
            if (!address.isEmpty()) {
                SetBackgroundPicture(element, address);
                value.remove(at, length);
                value = value.trimmed();
            }
            // background-image carries nothing but the picture, so it ends here and never reaches
            // the property lookup.
            if (name != QLatin1String("background"))
                continue;
        }
        // Apply compares with lower-case words such as "none" and "bold", so the value is lowered
        // first, but only after the address has been taken out.
        value = value.toLower();
        const int property = html::FindCssProperty(name);
        // Unknown names come back negative. z-index is known to the lookup but deliberately has no
        // effect here.
        if (property < 0 || value.isEmpty() || property == kZIndex)
            continue;
        Apply(c, property, value);
    }
}
