/*
 * Renders an element tree as text in two ways, without changing it. One walk gives an indented
 * line per element with its kind and its notable values; the other joins the text elements and can
 * put blanks around blocks. Both walk depth first with their own stack and push children in
 * reverse, so output follows document order.
 */
#include "interchange/htmltreedump.h"

#include <QList>
#include <QStringList>
#include <vector>

#include "interchange/htmlblockelements.h"
#include "interchange/htmlformelements.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmlrawelement.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmlvocabulary.h"

namespace {

// Escaping line ends keeps each element on one line of the dump. Backslashes are escaped too, so a
// real line feed (\n) differs from a backslash followed by an n (\\n). Other control characters
// pass unchanged.
QString Quote(const QString& t)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : t) {
        switch (c.unicode()) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case 11: out += QLatin1String("\\v"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c; break;
        }
    }
    return out + QLatin1Char('"');
}

// A number outside the tag table is printed as it is, so an odd tag value still shows up in the
// dump.
QString TagName(int tag)
{
    const auto tags = html::HtmlTagTable();
    return tag >= 0 && tag < int(tags.size()) ? QLatin1String(tags[size_t(tag)].name) : QString::number(tag);
}

// The kind decides the downcast, so it must match the element's real class. Most optional values
// are printed only when they differ from a fixed value, which keeps the lines short.
QString Line(const CHtmlElement& e)
{
    QString s;
    // Appends to s, so a case has to assign the element's name to s before it calls add or num; a
    // later assignment would wipe out what they wrote.
    const auto add = [&s](const char* key, const QString& value) { s += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + value; };
    const auto num = [&add](const char* key, int v) { add(key, QString::number(v)); };
    switch (e.kind) {
    case HEK_TEXT: {
        const auto& t = static_cast<const CHtmlTextElement&>(e);
        s = QStringLiteral("text ") + Quote(t.text);
        if (t.latin1)
            s += QLatin1String(" latin1");
        break;
    }
    case HEK_IMAGE: {
        const auto& i = static_cast<const CHtmlImageElement&>(e);
        s = QStringLiteral("img");
        add("src", Quote(i.source));
        if (i.imageWidth)
            num("w", i.imageWidth);
        if (i.imageHeight)
            num("h", i.imageHeight);
        if (i.alignment != 255)
            num("align", i.alignment);
        break;
    }
    case HEK_TABLE: {
        const auto& t = static_cast<const CHtmlTableElement&>(e);
        s = QStringLiteral("table");
        num("border", t.border);
        if (t.attrWidth != -999999)
            num("w", t.attrWidth);
        if (!t.columnWidths.empty()) {
            QStringList cols;
            for (int c : t.columnWidths)
                cols << QString::number(c);
            add("cols", cols.join(QLatin1Char(',')));
        }
        break;
    }
    case HEK_CELL: {
        const auto& c = static_cast<const CHtmlCellElement&>(e);
        s = QStringLiteral("cell");
        // Both numbers appear as soon as one differs from 1, columns first: two columns and one
        // row give "span=2x1".
        if (c.colspan != 1 || c.rowspan != 1)
            add("span", QStringLiteral("%1x%2").arg(c.colspan).arg(c.rowspan));
        if (c.attrWidth != -999999)
            num("w", c.attrWidth);
        // -1 means no colour and must be tested before the cast, which would turn it into
        // ffffffff. The stored number is printed as it stands, padded to six hex digits, so 255
        // gives 0000ff.
        if (c.bgColor != -1)
            add("bg", QStringLiteral("%1").arg(uint32_t(c.bgColor), 6, 16, QLatin1Char('0')));
        break;
    }
    case HEK_ROW: s = QStringLiteral("row"); break;
    case HEK_ROOT: s = QStringLiteral("root"); break;
    case HEK_FONT: {
        const auto& f = static_cast<const CHtmlFontElement&>(e);
        // A negative size marks a heading, as the builder passes it: -2 prints "heading level=2".
        // The size test below therefore needs its lower bound, or headings would print a size as
        // well.
        s = f.htmlSize < 0 ? QStringLiteral("heading level=%1").arg(-f.htmlSize) : QStringLiteral("font");
        if (f.htmlSize >= 0 && f.htmlSize != 3)
            num("size", f.htmlSize);
        if (f.sizeStep)
            num("step", f.sizeStep);
        if (f.textColor != -1)
            add("color", QStringLiteral("%1").arg(uint32_t(f.textColor), 6, 16, QLatin1Char('0')));
        if (!f.family.isEmpty())
            add("face", Quote(f.family));
        if (f.bold)
            s += QLatin1String(" bold");
        if (f.italic)
            s += QLatin1String(" italic");
        if (f.subscriptOn)
            s += QLatin1String(" sub");
        if (f.superscriptOn)
            s += QLatin1String(" sup");
        if (f.strike)
            s += QLatin1String(" strike");
        if (f.isAddress)
            s += QLatin1String(" address");
        break;
    }
    case HEK_PARAGRAPH: {
        const auto& p = static_cast<const CHtmlParagraphElement&>(e);
        s = QStringLiteral("p");
        if (p.alignment != -1)
            num("align", p.alignment);
        break;
    }
    case HEK_RULE: s = QStringLiteral("hr"); break;
    case HEK_STYLE: s = QStringLiteral("style"); break;
    // The tag number is printed because div and span can both become layers, and IsBlock treats
    // them differently.
    case HEK_LAYER: s = QStringLiteral("layer"); num("tag", static_cast<const CHtmlLayerElement&>(e).tag); break;
    case HEK_LIST: s = static_cast<const CHtmlListElement&>(e).ordered ? QStringLiteral("list ordered") : QStringLiteral("list"); break;
    case HEK_LIST_ITEM: s = QStringLiteral("item"); num("code", static_cast<const CHtmlListItemElement&>(e).bulletCode); break;
    case HEK_LINK: {
        const auto& l = static_cast<const CHtmlLinkElement&>(e);
        s = QStringLiteral("link");
        if (!l.address.isEmpty())
            add("href", Quote(l.address));
        if (!l.anchorName.isEmpty())
            add("name", Quote(l.anchorName));
        break;
    }
    case HEK_BREAK: s = static_cast<const CHtmlBreakElement&>(e).pageBreak ? QStringLiteral("break page") : QStringLiteral("break"); break;
    case HEK_TITLE: s = QStringLiteral("title"); break;
    case HEK_SOUND: s = QStringLiteral("sound"); break;
    case HEK_FRAMESET: s = QStringLiteral("frameset"); break;
    case HEK_CENTER: s = QStringLiteral("center"); break;
    case HEK_INPUT: s = QStringLiteral("input"); num("kind", static_cast<const CHtmlInputElement&>(e).controlKind); break;
    case HEK_SELECT: s = QStringLiteral("select"); break;
    case HEK_OPTION: s = static_cast<const CHtmlOptionElement&>(e).selected ? QStringLiteral("option selected") : QStringLiteral("option"); break;
    case HEK_TEXTAREA: s = QStringLiteral("textarea"); break;
    case HEK_FRAME: s = QStringLiteral("frame"); break;
    case HEK_RAW: {
        const auto& r = static_cast<const CHtmlRawElement&>(e);
        s = QStringLiteral("raw ") + r.tagName;
        // closingMarker is looked at only when marker is set; a raw element that is no marker
        // prints neither word.
        if (r.marker)
            s += r.closingMarker ? QLatin1String(" end-mark") : QLatin1String(" mark");
        if (!r.innerText.isEmpty())
            add("content", Quote(r.innerText));
        break;
    }
    case HEK_PHRASE: {
        const auto& p = static_cast<const CHtmlPhraseElement&>(e);
        // Start and end of a phrase are separate elements, so one pair of tags gives two lines,
        // one with "on" and one with "off".
        s = QStringLiteral("phrase ") + TagName(p.tag) + (p.on ? QLatin1String(" on") : QLatin1String(" off"));
        break;
    }
    // Kinds without a case above, the VML ones among them, show their number, so they still appear
    // in the dump.
    default: s = QStringLiteral("kind%1").arg(e.kind); break;
    }
    // Tells only that a context is attached, not what it holds.
    if (e.context)
        s += QLatin1String(" ctx");
    return s;
}

// Decides which elements HtmlTreeText sets off with blanks. Inline kinds must stay out, or a word
// with formatting inside it would be split.
bool IsBlock(const CHtmlElement& e)
{
    switch (e.kind) {
    case HEK_PARAGRAPH: case HEK_LIST_ITEM: case HEK_CELL: case HEK_ROW: case HEK_TABLE: case HEK_LIST:
    case HEK_BREAK: case HEK_CENTER: case HEK_RULE:
        return true;
    case HEK_LAYER:
        // A span read as a layer stays in its line.
        return static_cast<const CHtmlLayerElement&>(e).tag == html::kTagDiv;
    case HEK_FONT:
        // Headings are font elements with a negative size; other fonts run on within the line.
        return static_cast<const CHtmlFontElement&>(e).htmlSize < 0;
    case HEK_TEXT:
        return static_cast<const CHtmlTextElement&>(e).text == QString(QChar(11));
    default:
        return false;
    }
}

} // namespace

// Each level indents by two blanks, so a grandchild of the root starts after four. Each line, the
// last included, ends with a line feed.
QString HtmlTreeDump(const CHtmlElement& root)
{
    QString out;
    std::vector<std::pair<const CHtmlElement*, int>> work{{&root, 0}};
    while (!work.empty()) {
        // Copied and not bound by reference, because the next line removes the entry from the
        // stack.
        const auto [e, depth] = work.back();
        work.pop_back();
        out += QString(depth * 2, QLatin1Char(' ')) + Line(*e) + QLatin1Char('\n');
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            work.push_back({it->get(), depth + 1});
    }
    return out;
}

// With blockBlanks, paragraphs "a" and "b" give " a  b ": each block writes its own blank before
// and after, and neighbouring blanks are not merged. Without it the result is "ab".
QString HtmlTreeText(const CHtmlElement& root, bool blockBlanks)
{
    QString out;
    // Entries with a null element close the block they stand after.
    std::vector<const CHtmlElement*> work{&root};
    while (!work.empty()) {
        const CHtmlElement* e = work.back();
        work.pop_back();
        if (!e) {
            out += QLatin1Char(' ');
            continue;
        }
        if (e->kind == HEK_TEXT) {
            const QString& t = static_cast<const CHtmlTextElement*>(e)->text;
            // Only a text that consists of the vertical tab alone becomes a blank; one inside a
            // longer text is copied as it is.
            out += blockBlanks && t == QString(QChar(11)) ? QStringLiteral(" ") : t;
            continue;
        }
        const bool block = blockBlanks && IsBlock(*e);
        if (block) {
            out += QLatin1Char(' ');
            // Pushed before the children, so it is popped after the last of them and their
            // descendants. A block without children, such as a break, gives two blanks in a row.
            work.push_back(nullptr);
        }
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            work.push_back(it->get());
    }
    return out;
}
