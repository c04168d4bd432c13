// The root's tag handlers: for each tag the builder dispatches, the element is made, given its
// common attributes, its tag's own attributes, its inline style and its style rule, and opened
// (or opened and closed at once).
#include "interchange/htmltreebuilder.h"

#include <QList>
#include <QStringList>
#include <QRegularExpression>

#include "editing/zelop.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlformelements.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmlrawelement.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmlstylesheet.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmlvalues.h"
#include "interchange/inlinestyle.h"

using namespace html;
using htmlvalue::ParseHtmlColor;
using htmlvalue::ParseHtmlLength;

namespace {

// A null pointer stands for an absent attribute and becomes a null view. The view borrows the
// string's characters, so it suits being passed straight to a parser, not being kept.
QStringView View(const QString* s) { return s ? QStringView(*s) : QStringView(); }

// Absence reads as 0 here, so a caller that must tell absence from 0 tests the pointer first, as
// OpenCell does for colspan and ReadColumn for span.
int ReadInt(const QString* s) { return s ? htmlvalue::LeadingInt(*s) : 0; }

// A list's start or an item's value: a number the document's numbering can show (1 to 65535),
// else 0 for none.
int ListNumber(const QString* s)
{
    const int n = ReadInt(s);
    // For example "65535" is kept, while "0" and "70000" both come out as 0, the same as no
    // attribute.
    return n >= 1 && n <= 0xFFFF ? n : 0;
}

void Inline(TCZelOp* op, CHtmlElement& e)
{
    if (!e.style.isEmpty())
        ApplyInlineStyle(op, e, e.style);
}

// Browsers read at most 1000 columns from a span; more would only grow the width list.
constexpr int kMaxColumnSpan = 1000;

} // namespace

// Reads the four sides, then fills in the far edges. If at least one side is non-zero, a right or
// bottom of 0 becomes 100000: with cropleft "6554f" and the other sides 0, the result is 6554, 0,
// 100000, 100000. Four zeros stay as they are, which leaves "no crop" recognisable.
void ParseImageDataCrop(const CHtmlTagValues& v, int crop[4])
{
    // left, top, right, bottom
    const char* names[4] = {"cropleft", "croptop", "cropright", "cropbottom"};
    for (int i = 0; i < 4; ++i) {
        QString text = v.Get(kTagVImagedata, names[i]) ? v.Get(kTagVImagedata, names[i])->toLower() : QString();
        // The text was lowered above, so an upper-case F suffix counts too. The suffix is cut off
        // and the rest read as a whole number.
        if (text.endsWith(QLatin1Char('f'))) {
            text.chop(1);
            crop[i] = ReadInt(&text);
        } else {
            double d = 0;
            bool ok = false;
            d = text.trimmed().toDouble(&ok);
            // The range test has to come before the cast, because converting a double that does
            // not fit an int is undefined. "12.9" is cut to 12; text that is no number, or is out
            // of range, falls back to its leading integer.
            crop[i] = ok && d > -2147483648.0 && d < 2147483647.0 ? int(d) : ReadInt(&text);
        }
    }
    if (crop[0] || crop[1] || crop[2] || crop[3]) {
        if (crop[2] == 0)
            crop[2] = 100000;
        if (crop[3] == 0)
            crop[3] = 100000;
    }
}

// Shared last step before an element is opened. The order matters: the rule callback is handed
// className and id, so the common attributes must be in place by then. A handler that needs those
// attributes earlier, for its own setters, sets them itself and passes null for common. A null
// ruleTag leaves out the rule step, and so does a service that is not installed.
void CHtmlDocumentElement::Prepare(TCZelOp* op, CHtmlElement& e, const CHtmlCommonAttributes* common,
                                   const char* ruleTag)
{
    e.SetCommonAttributes(common);
    Inline(op, e);
    if (ruleTag)
        if (auto apply = HtmlReaderServices().applyElementStyle)
            apply(op, *this, e, e.className, e.id, QLatin1String(ruleTag));
}

// The body makes no element of its own: its values are stored on the root, which also takes the
// body's common attributes and inline style.
void CHtmlDocumentElement::ReadBody(TCZelOp* op, const CHtmlTagValues& v)
{
    // An absent or empty attribute leaves the present background untouched.
    if (const QString* b = v.Get(kTagBody, "background"); b && !b->isEmpty())
        background = *b;
    bgColor = ParseHtmlColor(View(v.Get(kTagBody, "bgcolor")));
    textColor = ParseHtmlColor(View(v.Get(kTagBody, "text")));
    linkColor = ParseHtmlColor(View(v.Get(kTagBody, "link")));
    leftMargin = ParseHtmlLength(View(v.Get(kTagBody, "leftmargin")), 8);
    topMargin = ParseHtmlLength(View(v.Get(kTagBody, "topmargin")), 8);
    // This must precede the rule lookup below, which works from the root's own id and class.
    SetCommonAttributes(&v.common);
    // A picture the rules give the body (its id's, its class's, then the tag's) goes over the
    // attribute; the body's own style then over both.
    if (const QString picture = BodyRulePicture(*this); !picture.isEmpty())
        background = picture;
    Inline(op, *this);
}

// Looks for a charset in the content text and leaves the member alone if there is none.
// "text/html; charset=utf-8" splits into "text/html", "charset" and "utf-8", and the token after
// "charset" is taken.
void CHtmlDocumentElement::ReadMeta(const CHtmlTagValues& v)
{
    const QString* content = v.Get(kTagMeta, "content");
    if (!content)
        return;
    static const QRegularExpression kSeparators(QStringLiteral("[; =]"));
    const QStringList tokens = content->split(kSeparators, Qt::SkipEmptyParts);
    // Stopping one short of the end guarantees that tokens[i + 1] exists, so a trailing "charset"
    // without a value is ignored. The loop does not stop at a match, so the last one wins.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0)
            charset = tokens[i + 1];
}

void CHtmlDocumentElement::OpenTitle(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlTitleElement>();
    e->SetCommonAttributes(&v.common);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenStyle(TCZelOp* op) { OpenElement(op, std::make_unique<CHtmlStyleElement>()); }

void CHtmlDocumentElement::AddStyleLink(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlStyleLinkElement>(v.Get(kTagLink, "href"), v.Get(kTagLink, "rel"));
    e->SetCommonAttributes(&v.common);
    AddElement(op, std::move(e));
}

// Despite its name this leaves nothing open: the element goes through AddElement, so what follows
// does not become its content.
void CHtmlDocumentElement::OpenSound(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlSoundElement>(v.Get(kTagBgsound, "src"), v.Get(kTagBgsound, "loop"));
    e->SetCommonAttributes(&v.common);
    AddElement(op, std::move(e));
}

// The common attributes go in before the alignment and spacing, which is why Prepare gets null for
// them and is left with the inline style and the "P" rule.
void CHtmlDocumentElement::OpenParagraph(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlParagraphElement>();
    e->SetCommonAttributes(&v.common);
    if (const QString* align = v.Get(kTagP, "align"))
        e->SetAlignment(*align);
    e->SetPrivateSpacing(v.Get(kTagP, "b:ls"), v.Get(kTagP, "b:lsu"), v.Get(kTagP, "b:sa"), v.Get(kTagP, "b:sb"),
                         v.Get(kTagP, "b:oo"), v.Get(kTagP, "b:bi"), v.Get(kTagP, "b:bd"), v.Get(kTagP, "b:bc"));
    Prepare(op, *e, nullptr, "P");
    OpenElement(op, std::move(e));
}

// One tag yields two nested elements: a paragraph that carries the alignment, and inside it a font
// element flagged as address. The tag's common attributes and inline style go to the inner one;
// the paragraph gets neither. Code that closes an address has both to account for.
void CHtmlDocumentElement::OpenAddress(TCZelOp* op, const CHtmlTagValues& v)
{
    auto outer = std::make_unique<CHtmlParagraphElement>();
    if (const QString* align = v.Get(kTagAddress, "align"))
        outer->SetAlignment(*align);
    OpenElement(op, std::move(outer));
    auto inner = std::make_unique<CHtmlFontElement>();
    inner->isAddress = 1;
    Prepare(op, *inner, &v.common, nullptr);
    OpenElement(op, std::move(inner));
}

void CHtmlDocumentElement::OpenCenter(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlCenterElement>();
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

// The attributes are looked up under kTagDiv whatever tag is passed; the tag itself goes to the
// element's constructor.
void CHtmlDocumentElement::OpenLayer(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    // A span read as a div keeps the span's number: it never becomes a frame of its own.
    auto e = std::make_unique<CHtmlLayerElement>(tag);
    e->SetCommonAttributes(&v.common);
    if (const QString* name = v.Get(kTagDiv, "v:shape"))
        e->nameText = *name;
    // ParseStyle is given e->style, so the common attributes must be set before this call.
    e->ParseStyle(v.Get(kTagDiv, "align"), e->style);
    Inline(op, *e);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::AddRule(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlRuleElement>();
    e->SetCommonAttributes(&v.common);
    // For noshade the mere presence counts, hence Has instead of Get.
    e->Set(v.Get(kTagHr, "align"), v.Get(kTagHr, "color"), v.Has(kTagHr, "noshade"), v.Get(kTagHr, "size"),
           v.Get(kTagHr, "width"));
    Inline(op, *e);
    AddElement(op, std::move(e));
}

// Makes one of two things. A break with clear="all" and a page break in its style becomes a break
// element; any other becomes a text element holding the single character 11, the vertical tab.
void CHtmlDocumentElement::AddBreak(TCZelOp* op, const CHtmlTagValues& v)
{
    const QString* clear = v.Get(kTagBr, "clear");
    if (v.common.Text(kCoreStyle).contains(QLatin1String("page-break-before:always")) && clear
        && clear->compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        // Declared as a pointer to the base type because AddChild gets the pointer itself, not a
        // moved one. When AddChild returns false, the element is still owned here and is handed to
        // Discard.
        std::unique_ptr<CHtmlElement> e = std::make_unique<CHtmlBreakElement>(true);
        e->SetCommonAttributes(&v.common);
        if (!AddChild(e))
            Discard(std::move(e));
        return;
    }
    auto e = std::make_unique<CHtmlTextElement>(QString(QChar(11)));
    e->SetCommonAttributes(&v.common);
    AddElement(op, std::move(e));
}

// A heading is represented as a font element with a level and an alignment. The caller passes the
// level, the common attributes and the align text separately, so this method does not depend on a
// particular tag's attribute table.
void CHtmlDocumentElement::OpenHeading(TCZelOp* op, const CHtmlCommonAttributes* common, int level,
                                       const QString* align)
{
    auto e = std::make_unique<CHtmlFontElement>();
    e->SetHeading(level, htmlvalue::ParseHorzAlign(View(align), 0));
    Prepare(op, *e, common, nullptr);
    OpenElement(op, std::move(e));
}

// An ordered list is built with 1, any other with 0, and the start number is read for the ordered
// one alone.
void CHtmlDocumentElement::OpenList(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlListElement>(tag == kTagOl ? 1 : 0);
    if (tag == kTagOl)
        e->startNumber = ListNumber(v.Get(kTagOl, "start"));
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenListItem(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    // Definition terms and descriptions have fixed codes, so the type attribute matters for the
    // remaining tag only. Likewise the value number below is read just for kTagLi.
    const int code = tag == kTagDt ? 40 : tag == kTagDd ? 41 : CHtmlListItemElement::BulletCodeOfType(v.Get(kTagLi, "type"));
    auto e = std::make_unique<CHtmlListItemElement>(code);
    if (tag == kTagLi)
        e->valueNumber = ListNumber(v.Get(kTagLi, "value"));
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

// Serves both the font and the basefont tag: attributes are looked up under the tag passed in, and
// isBase tells the two apart afterwards. Both get the "FONT" rule.
void CHtmlDocumentElement::OpenFont(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlFontElement>();
    e->SetCommonAttributes(&v.common);
    e->SetFromAttributes(v.Get(tag, "color"), v.Get(tag, "face"), v.Get(tag, "size"), 0);
    e->isBase = tag == kTagBasefont ? 1 : 0;
    Prepare(op, *e, nullptr, "FONT");
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenBig(TCZelOp* op, const CHtmlTagValues& v, bool up)
{
    auto e = std::make_unique<CHtmlFontElement>();
    e->CountNesting(up);
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

// The conditional picks which of the two flags is set, so a tag other than kTagSub counts as
// superscript.
void CHtmlDocumentElement::OpenSubSup(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlFontElement>();
    (tag == kTagSub ? e->subscriptOn : e->superscriptOn) = 1;
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenStrike(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlFontElement>();
    e->strike = 1;
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

// A phrase is recorded as separate marks, told apart by isStart, and each is closed as soon as it
// is added. The text between a start and an end mark is therefore not a child of either.
void CHtmlDocumentElement::AddPhraseMark(TCZelOp* op, const CHtmlCommonAttributes* common, int tag, bool isStart)
{
    auto e = std::make_unique<CHtmlPhraseElement>(tag, isStart);
    e->SetCommonAttributes(common);
    AddElement(op, std::move(e));
}

// An anchor with an href becomes an address, one without becomes a bookmark, and one with no href,
// name or target makes no element.
void CHtmlDocumentElement::OpenLink(TCZelOp* op, const CHtmlTagValues& v)
{
    const QString* href = v.Get(kTagA, "href");
    const QString* name = v.Get(kTagA, "name");
    const QString* target = v.Get(kTagA, "target");
    if (!href && !name && !target)
        return;
    auto e = std::make_unique<CHtmlLinkElement>();
    e->SetCommonAttributes(&v.common);
    const auto text = [](const QString* s) { return s ? *s : QString(); };
    e->Set(href ? CHtmlLinkElement::kAddress : CHtmlLinkElement::kBookmark, text(href), text(name),
           text(v.Get(kTagA, "rel")), text(v.Get(kTagA, "rev")), text(target));
    // Set has already stored the link's own data, and the common attributes went in before it, so
    // this adds the inline style and the rule.
    Prepare(op, *e, nullptr, "HYPERLINK");
    OpenElement(op, std::move(e));
    // A bare name marks a position and encloses nothing, so it is closed at once and the following
    // text stays outside the link. With an href as well, or with a target alone, the link stays
    // open.
    if (!href && name)
        CloseElement(op, HEK_LINK);
}

// The tag parameter selects the attribute table to read, so more than one tag can share this
// handler. Images get their inline style but no style rule.
void CHtmlDocumentElement::AddImage(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlImageElement>();
    e->SetCommonAttributes(&v.common);
    e->SetFromAttributes(v.Get(tag, "align"), v.Get(tag, "border"), v.Get(tag, "height"), v.Get(tag, "hspace"),
                         v.Get(tag, "vspace"), v.Get(tag, "width"), v.Get(tag, "src"));
    Inline(op, *e);
    AddElement(op, std::move(e));
}

// Styles are applied here in a different order from Prepare: the "TABLE" rule, then the table's
// style rules, then the inline style last. That is why the steps are written out instead of
// calling Prepare.
void CHtmlDocumentElement::OpenTable(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlTableElement>();
    e->SetCommonAttributes(&v.common);
    // A border attribute without a value counts as 1.
    const QString* border = v.Get(tag, "border");
    // Must live until SetTagAttributes returns, because border may point to it.
    const QString one = QStringLiteral("1");
    if (border && border->isEmpty())
        border = &one;
    e->SetTagAttributes(v.Get(tag, "align"), v.Get(tag, "background"), v.Get(tag, "bgcolor"),
                        v.Get(tag, "bordercolor"), v.Get(tag, "bordercolordark"), v.Get(tag, "bordercolorlight"),
                        v.Get(tag, "cellspacing"), v.Get(tag, "cellpadding"), v.Get(tag, "frame"),
                        v.Get(tag, "height"), nullptr, v.Get(tag, "width"), v.Get(tag, "cols"), border);
    if (auto apply = HtmlReaderServices().applyElementStyle)
        apply(op, *this, *e, e->className, e->id, QStringLiteral("TABLE"));
    if (auto rules = HtmlReaderServices().applyTableStyleRules)
        rules(op, *this, *e);
    Inline(op, *e);
    ++tableDepth;
    outerTable = currentTable;
    // The raw pointer has to be taken before the move below empties e. It does not own the table;
    // OpenCell reads the column widths through it.
    currentTable = e.get();
    OpenElement(op, std::move(e));
}

// A null v means the row is implied by a cell and has no attributes to read. In paste mode a row
// outside a table first gets a table with no attributes, since pasted text may begin in the middle
// of one.
void CHtmlDocumentElement::OpenRow(TCZelOp* op, const CHtmlTagValues* v)
{
    if (HtmlReaderState().pasteMode && tableDepth < 1) {
        const CHtmlTagValues none;
        OpenTable(op, kTagTable, none);
        ++tableDepth;
    }
    auto e = std::make_unique<CHtmlRowElement>();
    if (v) {
        e->SetCommonAttributes(&v->common);
        const QString* heightText = v->Get(kTagTr, "height");
        // A height of exactly "0" hides the row, but the row is still opened, so its cells have a
        // place to go.
        if (heightText && *heightText == QLatin1String("0"))
            e->hidden = 1;
        e->SetAttributes(v->Get(kTagTr, "align"), v->Get(kTagTr, "bgcolor"), v->Get(kTagTr, "bordercolor"),
                         v->Get(kTagTr, "valign"), heightText);
        Inline(op, *e);
    }
    OpenElement(op, std::move(e));
    // Cells are matched to the table's column widths by counting from here, so the count must
    // restart with each row.
    column = 0;
    ++rowDepth;
}

// Opens a cell, supplying the row it needs if none is open. A null v gives a cell without
// attributes, which still goes through the style callbacks. Two kinds of cell are dropped: one in
// a column of width 0 that has no width attribute, and one whose own width is "0".
void CHtmlDocumentElement::OpenCell(TCZelOp* op, int tag, const CHtmlTagValues* v)
{
    if (HtmlReaderState().pasteMode && tableDepth < 1)
        OpenRow(op, nullptr);
    if (rowDepth < 1) {
        OpenRow(op, nullptr);
        ++rowDepth;
    }
    const QString* widthText = v ? v->Get(tag, "width") : nullptr;
    const QString* colspanText = v ? v->Get(tag, "colspan") : nullptr;
    if (currentTable && column >= 0 && size_t(column) < currentTable->columnWidths.size()) {
        const int span = colspanText ? ReadInt(colspanText) : 1;
        const bool hiddenColumn = !widthText && currentTable->columnWidths[size_t(column)] == 0;
        // The column moves on before the hidden test returns, so later cells still line up. With
        // widths 0 and 60, a first cell without a width is dropped, the column becomes 1, and the
        // next cell is matched with 60.
        column += span;
        if (hiddenColumn)
            return;
    }
    if (widthText && *widthText == QLatin1String("0"))
        return;
    auto e = std::make_unique<CHtmlCellElement>(ParseHtmlLength(View(colspanText), 1),
                                                ParseHtmlLength(View(v ? v->Get(tag, "rowspan") : nullptr), 1), this);
    if (v) {
        e->SetCommonAttributes(&v->common);
        e->SetAttributes(v->Get(tag, "align"), v->Get(tag, "background"), v->Get(tag, "bgcolor"),
                         v->Get(tag, "bordercolor"), v->Get(tag, "valign"), widthText, v->Get(tag, "height"),
                         v->Has(tag, "nowrap"));
        Inline(op, *e);
    }
    if (auto apply = HtmlReaderServices().applyElementStyle)
        apply(op, *this, *e, e->className, e->id, QStringLiteral("TD"));
    if (auto rules = HtmlReaderServices().applyCellStyleRules)
        rules(op, *this, *e);
    OpenElement(op, std::move(e));
}

// Appends one width per spanned column to the open table, for OpenCell to look up; it has to run
// before the cells it concerns. A width of "64" with a span of 2 adds 64 twice.
void CHtmlDocumentElement::ReadColumn(const CHtmlTagValues& v)
{
    const QString* widthText = v.Get(kTagCol, "width");
    if (!widthText)
        return;
    int w = ReadInt(widthText);
    if (w == 0) {
        const QString styleText = v.common.Text(kCoreStyle).toLower();
        // A stored 0 would make OpenCell drop the column's cells, so a zero width accompanied by
        // both of these style properties is stored as 1 and the column stays visible.
        if (styleText.contains(QLatin1String("mso-width-source")) && styleText.contains(QLatin1String("mso-width-alt")))
            w = 1;
    }
    const QString* spanText = v.Get(kTagCol, "span");
    // A negative span becomes 0 and adds no entries; one above the limit is cut to it. Without a
    // span attribute one entry is added.
    const int n = std::clamp(spanText ? ReadInt(spanText) : 1, 0, kMaxColumnSpan);
    CHtmlElement* top = GetOpenElement();
    // The kind test also makes the static_cast below valid; a column tag whose innermost open
    // element is no table is ignored.
    if (!top || top->kind != HEK_TABLE)
        return;
    auto* table = static_cast<CHtmlTableElement*>(top);
    // Relative widths such as "2*" or "50%" are stored as -1, which says that no fixed width is
    // known and, unlike 0, does not hide the column.
    const bool relative = widthText->contains(QLatin1Char('*')) || widthText->contains(QLatin1Char('%'));
    table->columnWidths.insert(table->columnWidths.end(), size_t(n), relative ? -1 : w);
}

void CHtmlDocumentElement::AddInput(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlInputElement>();
    e->SetCommonAttributes(&v.common);
    const QString one = QStringLiteral("1");
    // A checked attribute counts by presence, so its value is replaced by "1", and by null when it
    // is absent.
    e->SetFromAttributes(v.Get(kTagInput, "type"), v.Get(kTagInput, "value"),
                         v.Has(kTagInput, "checked") ? &one : nullptr, v.Get(kTagInput, "size"));
    Prepare(op, *e, nullptr, "INPUT");
    // Runs after the "INPUT" rule and the inline style, and before the element is handed over,
    // while e is still valid.
    if (auto classStyle = HtmlReaderServices().applyInputClassStyle)
        classStyle(op, *this, *e);
    AddElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenSelect(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlSelectElement>();
    e->SetSize(v.Get(kTagSelect, "size"));
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenOption(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlOptionElement>();
    e->SetSelected(v.Get(kTagOption, "selected"));
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenTextArea(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlTextAreaElement>();
    e->SetCommonAttributes(&v.common);
    // Set reads e->style along with cols and rows, so the common attributes come first. Text areas
    // get no style rule.
    e->Set(v.Get(kTagTextarea, "cols"), v.Get(kTagTextarea, "rows"), e->style);
    Inline(op, *e);
    OpenElement(op, std::move(e));
}

void CHtmlDocumentElement::OpenFrameset(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlFramesetElement>(v.Get(kTagFrameset, "cols"), v.Get(kTagFrameset, "rows"));
    Prepare(op, *e, &v.common, nullptr);
    OpenElement(op, std::move(e));
}

// Closed at once in spite of the name, so a frame does not take in the elements that follow it.
void CHtmlDocumentElement::OpenFrame(TCZelOp* op, const CHtmlTagValues& v)
{
    auto e = std::make_unique<CHtmlFrameElement>(v.Get(kTagFrame, "name"), v.Get(kTagFrame, "src"));
    Prepare(op, *e, &v.common, nullptr);
    AddElement(op, std::move(e));
}

// Keeps a tag as its attribute text instead of parsed values. Scripts are ignored in paste mode.
void CHtmlDocumentElement::OpenRaw(TCZelOp* op, int tag, const QString& attributeText, bool group, bool isEndMark)
{
    if (HtmlReaderState().pasteMode && tag == kTagScript)
        return;
    auto e = std::make_unique<CHtmlRawElement>(tag, group && isEndMark);
    e->SetAttributeText(attributeText);
    // There are no common attributes to fill the style here, so it is taken from the attribute
    // text set just before; Inline then works as for other elements.
    e->style = e->GetAttribute(QStringLiteral("style"));
    Inline(op, *e);
    // An iframe, an embed and a marker are not left open, so following content does not land
    // inside them.
    const bool closesAtOnce = tag == kTagIframe || tag == kTagEmbed || e->marker;
    if (closesAtOnce)
        AddElement(op, std::move(e));
    else
        OpenElement(op, std::move(e));
}

// Element creation is left to an installable service. Without it, or when it returns null, the tag
// leaves no trace in the tree.
void CHtmlDocumentElement::OpenVml(TCZelOp* op, int tag, const CHtmlTagValues& v)
{
    auto make = HtmlReaderServices().makeVmlElement;
    if (!make)
        return;
    std::unique_ptr<CHtmlElement> e = make(op, *this, tag, v);
    if (!e)
        return;
    // The list holds a plain pointer, taken before the move; ownership goes to the tree below.
    if (e->kind == HEK_VML_SHAPETYPE)
        shapeTypes.push_back(e.get());
    // These four kinds can hold children and stay open; other kinds are closed at once.
    const bool open = e->kind == HEK_VML_SHAPE || e->kind == HEK_VML_SHAPETYPE || e->kind == HEK_VML_GROUP
                      || e->kind == HEK_VML_POLYLINE;
    if (open)
        OpenElement(op, std::move(e));
    else
        AddElement(op, std::move(e));
}
