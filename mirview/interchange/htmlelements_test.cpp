// The element classes' reading halves: what each takes from its tag's attributes and style, as
// tables of the classes' edge cases; and what the reader hands the document.
#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlformelements.h"
#include "interchange/htmlimport.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmlrawelement.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmltreedump.h"

namespace {

// Gives the address of a temporary, which lives until the end of the full expression; use it only
// as an argument of the call that reads it.
const QString* S(const QString& s) { return &s; }

// The first element of a kind in a parsed tree.
CHtmlElement* First(CHtmlElement* e, int kind)
{
    // The element itself is tested before its children, so the result is the first match in
    // document order and may be e.
    if (e->kind == kind)
        return e;
    for (auto& c : e->children)
        if (CHtmlElement* f = First(c.get(), kind))
            return f;
    return nullptr;
}

} // namespace

TEST(HtmlElements, TablesRowsAndCellsTakeTheirAttributes)
{
    HtmlReaderStateRecord& state = HtmlReaderState();
    // The option lives in shared reader state, so its value is put back after the test changes it.
    const bool border = state.tableBorder;
    CHtmlImport import;
    CHtmlDocumentElement* root = import.ParseText(
        nullptr, QStringLiteral("<table><tr><td>a</table><table border><tr><td>b</table>"
                                "<table border=2 bordercolor=#00FF00><tr valign=top bgcolor=red align=right>"
                                "<td valign=bottom>c<td bgcolor=blue align=left>d</table>"));
    // Asserted because GetChild does not check its index. The omitted td and tr end tags must not
    // nest the tables.
    ASSERT_EQ(root->GetChildCount(), 3);
    const auto* plain = static_cast<CHtmlTableElement*>(root->GetChild(0));
    EXPECT_EQ(plain->cellSpacing, 2);
    EXPECT_EQ(plain->cellPadding, 3);
    // -999999 stands for a width that was not given, and -1 below for a colour that was not given.
    EXPECT_EQ(plain->attrWidth, -999999);
    EXPECT_EQ(plain->border, 0);
    EXPECT_EQ(plain->borderColor, -1);
    const auto* bare = static_cast<CHtmlTableElement*>(root->GetChild(1));
    // A border attribute without a value counts as 1 and sets the colour to 0 rather than leaving
    // it at -1.
    EXPECT_EQ(bare->border, 1);
    EXPECT_EQ(bare->borderColor, 0);
    const auto* green = static_cast<CHtmlTableElement*>(root->GetChild(2));
    EXPECT_EQ(green->border, 2);
    EXPECT_EQ(green->borderColor, 0x00FF00);
    EXPECT_EQ(green->borderColorDark, -1);
    auto* row = static_cast<CHtmlRowElement*>(green->GetChild(0));
    // Run before the cells are checked, as it fills in what they lack: c gives no align and takes
    // 1 from the row's right, while d keeps 0 from its own left.
    row->PassAttributesToCells();
    const auto* c = static_cast<CHtmlCellElement*>(row->GetChild(0));
    const auto* d = static_cast<CHtmlCellElement*>(row->GetChild(1));
    EXPECT_EQ(c->valign, 2) << "the cell's own valign stays";
    EXPECT_EQ(d->valign, 0) << "a cell without one takes the row's";
    // Colours keep red in the lowest byte, so red is 0x0000FF and blue 0xFF0000.
    EXPECT_EQ(c->bgColor, 0x0000FF) << "a cell without a colour takes the row's";
    EXPECT_EQ(c->align, 1);
    EXPECT_EQ(d->bgColor, 0xFF0000) << "a cell's own colour stays";
    EXPECT_EQ(d->align, 0);
    // The table-border option gives a borderless table a border.
    state.tableBorder = true;
    CHtmlTableElement optioned;
    optioned.SetTagAttributes(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(optioned.border, 1);
    state.tableBorder = border;
    // Spans of 0 and -3 are both raised to 1.
    CHtmlCellElement spans(0, -3, nullptr);
    EXPECT_EQ(spans.colspan, 1);
    EXPECT_EQ(spans.rowspan, 1);
}

TEST(HtmlElements, ParagraphsFormsRulesAndRawTags)
{
    CHtmlParagraphElement p;
    p.SetAlignment(QStringLiteral("ADJUST"));
    EXPECT_EQ(p.alignment, 3);
    p.SetAlignment(QStringLiteral("char"));
    EXPECT_EQ(p.alignment, 3) << "an unknown keyword keeps it";
    // Null arguments are absent attributes. Two values are cut to their low bits: 70000 & 0xFFFF
    // is 4464 and 19 & 0xF is 3.
    p.SetPrivateSpacing(S(QStringLiteral("200")), S(QStringLiteral("0")), S(QStringLiteral("12")), nullptr,
                        S(QStringLiteral("70000")), nullptr, S(QStringLiteral("19")), S(QStringLiteral("x")));
    EXPECT_EQ(p.privateLineSpacing, 200);
    EXPECT_EQ(p.privateLineSpacingGiven, 1);
    EXPECT_EQ(p.privateLineSpacingUnit, 0);
    EXPECT_EQ(p.privateSa, 12);
    EXPECT_EQ(p.privateOo, 70000 & 0xFFFF);
    EXPECT_EQ(p.privateBd, 19 & 0xF);
    EXPECT_EQ(p.privateBc, 0) << "unreadable: the value stays";
    CHtmlImport import;
    CHtmlDocumentElement* root =
        import.ParseText(nullptr, QStringLiteral("<p align=center b:ls=120 b:lsu=1 b:sb=3>x</p>"));
    const auto* read = static_cast<CHtmlParagraphElement*>(First(root, HEK_PARAGRAPH));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->alignment, 2);
    EXPECT_EQ(read->privateLineSpacing, 120);
    EXPECT_EQ(read->privateSb, 3);

    // For boxes and radios the kind also depends on the checked state: checkbox gives 1 when
    // checked and 2 when not, radio 3 and 4. An empty type means text, and file matches no branch,
    // so the new element keeps its initial 0.
    const struct {
        const char* type;
        bool checked;
        int kind;
    } inputs[] = {{"submit", false, 5}, {"RESET", false, 5}, {"hidden", false, 9}, {"checkbox", true, 1},
                  {"checkbox", false, 2}, {"radio", true, 3}, {"radio", false, 4}, {"", false, 6}, {"file", false, 0}};
    for (const auto& in : inputs) {
        CHtmlInputElement e;
        const QString type = QString::fromLatin1(in.type);
        const QString one = QStringLiteral("1");
        // The string 1 stands for the presence of the checked attribute, a null pointer for its
        // absence.
        e.SetFromAttributes(&type, nullptr, in.checked ? &one : nullptr, nullptr);
        EXPECT_EQ(e.controlKind, in.kind) << in.type;
    }
    CHtmlInputElement text;
    text.SetFromAttributes(nullptr, S(QStringLiteral("v")), nullptr, S(QStringLiteral("20")));
    EXPECT_EQ(text.controlKind, kControlText);
    EXPECT_EQ(text.inputSize, 20);
    CHtmlTextAreaElement area;
    // The declaration is found despite the blanks and the capital, as both halves are trimmed and
    // compared without case; false reports the hidden element. The missing cols gives the default
    // 20.
    EXPECT_FALSE(area.Set(nullptr, S(QStringLiteral("3")), QStringLiteral("color:red; display : None ")));
    EXPECT_EQ(area.hidden, 1);
    EXPECT_EQ(area.columns, 20);
    EXPECT_EQ(area.rows, 3);

    CHtmlRuleElement rule;
    rule.Set(nullptr, S(QStringLiteral("red")), true, nullptr, nullptr);
    // With no size or width given the rule falls back to 2 and to -100, a width of 100 per cent.
    EXPECT_EQ(rule.ruleSize, 2);
    EXPECT_EQ(rule.ruleWidth, -100);
    EXPECT_EQ(rule.colour, 0x0000FF);
    EXPECT_EQ(rule.noShade, 1);

    CHtmlRawElement object(html::kTagObject, false);
    // One string holds several forms of attribute: single quotes around a blank, blanks around the
    // equals sign, an unquoted value, a bare name, a percentage, and a quote left open, whose
    // value runs to the end of the text.
    object.SetAttributeText(QStringLiteral(" classid='clsid:1 2' width = \"400\" data=x.swf nohref HEIGHT=25% q=\"open"));
    EXPECT_EQ(object.names.join(QLatin1Char('|')), QStringLiteral("classid|width|data|nohref|HEIGHT|q"));
    // Names keep their spelling and order in the list, but lookup ignores case.
    EXPECT_EQ(object.GetAttribute(QStringLiteral("CLASSID")), QStringLiteral("clsid:1 2"));
    EXPECT_EQ(object.GetAttribute(QStringLiteral("q")), QStringLiteral("open"));
    EXPECT_EQ(object.rawWidth, 400);
    // A percentage is stored as a negative number, so 25% becomes -25 while the plain 400 stays
    // positive.
    EXPECT_EQ(object.rawHeight, -25);
    EXPECT_EQ(CHtmlRawElement(html::kTagEmbed, false).rawWidth, 16);
    EXPECT_EQ(CHtmlRawElement(html::kTagIframe, false).rawHeight, 150);
    const CHtmlRawElement span(html::kTagSpan, true);
    EXPECT_EQ(span.marker, 1);
    EXPECT_EQ(span.closingMarker, 1);
    CHtmlRawElement spanAttrs(html::kTagSpan, false);
    spanAttrs.SetAttributeText(QStringLiteral("width=10"));
    EXPECT_EQ(spanAttrs.rawWidth, 0) << "only object, embed, iframe and applet take a size";
}

TEST(HtmlElements, InlineListsLayersFramesetsAndPictures)
{
    // A signed value is added to the base size 3, so +2 gives 5 and -1 gives 2; results are held
    // within 1 to 7, which turns 9 into 7 and 3 - 5 = -2 into 1. Empty text gives 3, unreadable
    // text 1.
    const struct {
        const char* text;
        int size;
    } sizes[] = {{"+2", 5}, {"-1", 2}, {"9", 7}, {"-5", 1}, {"", 3}, {"x", 1}};
    for (const auto& s : sizes)
        EXPECT_EQ(ParseHtmlFontSize(QString::fromLatin1(s.text)), s.size) << s.text;
    CHtmlLinkElement link;
    link.Set(CHtmlLinkElement::kAddress, QStringLiteral("a.html"), QString(), QString(), QString(), QStringLiteral("_TOP"));
    EXPECT_EQ(link.targetIndex, 3);
    EXPECT_EQ(link.targetText, QStringLiteral("_TOP"));

    // Case matters for these types: A gives 14 but a gives 13, and DISC gives 0 where disc gives
    // 1.
    const struct {
        const char* type;
        int code;
    } items[] = {{"A", 14}, {"a", 13}, {"DISC", 0}, {"disc", 1}, {"I", 16}, {"circle", 6}};
    for (const auto& i : items) {
        const QString type = QString::fromLatin1(i.type);
        EXPECT_EQ(CHtmlListItemElement::BulletCodeOfType(&type), i.code) << i.type;
    }

    CHtmlFramesetElement columns(S(QStringLiteral("100,*,25%")), nullptr);
    // The area to divide is 3000 by 500 twips, and child 1 is the star column: 3000 - 1500 - 750
    // leaves 750, from 1500 to 2250.
    columns.rect[2] = 3000;
    columns.rect[3] = 500;
    columns.currentChild = 1;
    int r[4];
    columns.GetChildRect(r);
    // 100 pixels are 1500 twips, 25 % 750; the star has the rest.
    EXPECT_EQ(r[2] - r[0], 750);
    EXPECT_EQ(r[0], 1500);
    EXPECT_EQ(r[3] - r[1], 500);
    // With cols reduced to a lone star the two row entries become the sizes, and the entry 3* is
    // held as 0.
    CHtmlFramesetElement star(S(QStringLiteral("*")), S(QStringLiteral("3*,40")));
    EXPECT_EQ(star.columns, 0) << "cols of a lone star read the rows";
    EXPECT_EQ(star.sizeCount, 2);
    EXPECT_EQ(star.sizes[0], 0);
    CHtmlFramesetElement none(S(QStringLiteral("*")), nullptr);
    EXPECT_EQ(none.sizeCount, 0);

    CHtmlLayerElement layer(html::kTagDiv);
    // Pixels become 15 twips each, so left at 100px is 1500, and a percentage height is stored
    // negative.
    layer.ParseStyle(S(QStringLiteral("right")), QStringLiteral(
        "position:absolute; left:100px; top:50px; width:200px; height:10%; z-index:4; padding:2px 3px;"
        "border:1px dashed blue; background-color:#ff0000"));
    EXPECT_EQ(layer.position, CHtmlLayerElement::kAbsolute);
    EXPECT_EQ(layer.left, 1500);
    EXPECT_EQ(layer.top, 750);
    EXPECT_EQ(layer.layerWidth, 3000);
    EXPECT_EQ(layer.layerHeight, -10);
    EXPECT_EQ(layer.zOrder, 4);
    // In the two-value form of padding the second value is for the sides: 3px is 45.
    EXPECT_EQ(layer.paddingLeft, 45);
    EXPECT_EQ(layer.borderStyle, 2);
    EXPECT_EQ(layer.borderWidth, 15);
    EXPECT_EQ(layer.borderColor, 0xFF0000);
    EXPECT_EQ(layer.backgroundColor, 0x0000FF);
    EXPECT_EQ(layer.alignment, 1);
    CHtmlLayerElement bullet(html::kTagDiv);
    // The bullet format discards left, top and position even though they follow it in the text;
    // margin-left is still read, 1in being 1440 twips.
    bullet.ParseStyle(nullptr, QStringLiteral("mso-special-format:bullet;left:10px;top:5px;position:absolute;margin-left:1in"));
    EXPECT_EQ(bullet.left, -999999);
    EXPECT_EQ(bullet.top, -999999);
    EXPECT_EQ(bullet.position, CHtmlLayerElement::kStatic);
    EXPECT_EQ(bullet.marginLeft, 1440);

    CHtmlImageElement img;
    img.SetFromAttributes(S(QStringLiteral("center")), S(QStringLiteral("2")), nullptr, nullptr, nullptr,
                          S(QStringLiteral("50%")), S(QStringLiteral("p.png")));
    EXPECT_EQ(img.alignment, 2);
    EXPECT_EQ(img.borderWidth, 2);
    EXPECT_EQ(img.imageWidth, -50);
    EXPECT_EQ(img.imageHeight, 0);
    EXPECT_EQ(img.source, QStringLiteral("p.png"));
    CHtmlImageElement unaligned;
    unaligned.SetFromAttributes(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // 255 marks an image without an align attribute.
    EXPECT_EQ(unaligned.alignment, 255);
}

TEST(HtmlElements, WhatTheReaderHandsTheDocument)
{
    CZelDoc doc;
    TCZelOp op;
    op.Attach(&doc);
    HtmlReaderStateRecord& state = HtmlReaderState();
    // ParseText puts the title into the shared reader state, so the earlier one is kept and put
    // back at the end.
    const QString title = state.title;
    {
        CHtmlImport import;
        CHtmlDocumentElement* root = import.ParseText(
            &op, QStringLiteral("<head><title>제목 Title</title><bgsound src=\"music.mid\" loop=2>"
                                "<meta http-equiv=content-type content=\"text/html; charset=Big5\"></head>"
                                "<body bgcolor=#102030 text=white leftmargin=3 style=\"direction:rtl\">a&nbsp;b</body>"));
        EXPECT_EQ(state.title, QStringLiteral("제목 Title"));
        EXPECT_EQ(doc.GetBackgroundSound(), QStringLiteral("music.mid"));
        EXPECT_EQ(root->charset, QStringLiteral("Big5"));
        // Red 0x10 of #102030 goes to the lowest byte and blue 0x30 to the highest, giving
        // 0x302010.
        EXPECT_EQ(root->bgColor, 0x302010);
        EXPECT_EQ(root->textColor, 0xFFFFFF);
        EXPECT_EQ(root->linkColor, -1) << "a body without link replaces the default blue";
        EXPECT_EQ(root->leftMargin, 3);
        EXPECT_EQ(root->topMargin, 8);
        // The direction comes from the body's style, not from a dir attribute.
        EXPECT_EQ(root->direction, 5);
        EXPECT_EQ(HtmlTreeText(*root, false), QString::fromUtf16(u"a\u00a0b"));
    }
    // With this document option the import turns a no-break space into a plain blank; above,
    // without it, U+00A0 was kept.
    doc.SetImportNoBreakSpaceAsBlank(true);
    {
        CHtmlImport import;
        EXPECT_EQ(HtmlTreeText(*import.ParseText(&op, QStringLiteral("a&nbsp;b")), false), QStringLiteral("a b"));
    }
    // The clipboard's source address becomes the base location.
    const struct {
        // The base is the address up to and including its last slash. A file address also loses
        // its scheme: the drive letter form becomes C:/dir/, while the other keeps the slash that
        // starts its path.
        const char* url;
        const char* base;
        int kind;
    } sources[] = {{"http://example.com/dir/page.html", "http://example.com/dir/", CZelDoc::kBaseHttp},
                   {"file:///C:/dir/page.htm", "C:/dir/", CZelDoc::kBaseFile},
                   {"file:///home/u/page.htm", "/home/u/", CZelDoc::kBaseFile}};
    for (const auto& s : sources) {
        const QByteArray body = "<b>x</b>";
        // The offsets start as ten zeros and are overwritten by ten digits, so the header length
        // does not change. For the first address the header is 99 bytes and the body 8, giving
        // 0000000099 and 0000000107.
        QByteArray header = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\nSourceURL:";
        header += s.url;
        header += "\r\n";
        header.replace(header.indexOf("StartHTML:") + 10, 10, QByteArray::number(header.size()).rightJustified(10, '0'));
        header.replace(header.indexOf("EndHTML:") + 8, 10,
                       QByteArray::number(header.size() + body.size()).rightJustified(10, '0'));
        CHtmlImport import;
        ASSERT_TRUE(import.ReadClipboardText(&op, header + body)) << s.url;
        QString base;
        int kind = 0;
        // The same document serves each row, so every import must replace the base left by the one
        // before.
        doc.GetBaseLocation(base, kind);
        EXPECT_EQ(base, QString::fromLatin1(s.base)) << s.url;
        EXPECT_EQ(kind, s.kind) << s.url;
    }
    state.title = title;
}
