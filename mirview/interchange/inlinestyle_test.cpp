// The style attribute read onto elements of each kind: the declaration reader's edge cases as
// tables.
#include "interchange/inlinestyle.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmltableelements.h"
#include "model/fonttable.h"

namespace {

// Runs literal style strings through ApplyInlineStyle on newly built elements and checks the
// fields left behind. The first two tests pass no op, so face names play no part; the last
// attaches a TCZelOp to a document so that faces can be looked up in its font table. Expected
// numbers depend on the unit a field holds: twips (1pt is 20, 1px is 15), pixels (1in is 96),
// points or a percentage. Colours are compared through Rgb, which keeps red in the low byte:
// Rgb(0x10, 0x20, 0x30) is 0x302010.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

} // namespace

TEST(InlineStyle, SpansParagraphsAndTheCommonPart)
{
    CHtmlFontElement span;
    // The empty declaration between the two semicolons and the word without a colon must be passed
    // over without stopping the reader, since bold comes after the first. COLOR and Red show that
    // case and the space after the colon don't matter.
    ApplyInlineStyle(nullptr, span, QStringLiteral("color:red;;font-weight:bold;nocolon;COLOR: Red"));
    EXPECT_EQ(span.textColor, int32_t(Rgb(255, 0, 0)));
    EXPECT_EQ(span.bold, 1);
    CHtmlFontElement decorated;
    ApplyInlineStyle(nullptr, decorated,
                     QStringLiteral("text-decoration:underline;font-style:oblique;vertical-align:super;"
                                    "background:#00ff00;letter-spacing:1pt"));
    EXPECT_EQ(decorated.underline, 1);
    EXPECT_EQ(decorated.italic, 1);
    EXPECT_EQ(decorated.superscriptOn, 1);
    EXPECT_EQ(decorated.bgColor, int32_t(Rgb(0, 255, 0)));
    EXPECT_EQ(decorated.letterSpacing, 8) << "20 × 100 / 240";
    EXPECT_EQ(decorated.applyAttrs, 0) << "spans keep colours of their own, not the common change";
    CHtmlFontElement sized;
    ApplyInlineStyle(nullptr, sized, QStringLiteral("font-size:10pt;letter-spacing:2em;display:none;direction:rtl"));
    EXPECT_EQ(sized.size, 200);
    // The comparison is exact: of these four declarations only the size raises a mask bit, while
    // spacing, hiding and direction go to their fields alone.
    EXPECT_EQ(sized.attrMask, kAttrSize);
    // Letter spacing is held as a percentage of the font size, so 2em is 200 at any size.
    EXPECT_EQ(sized.letterSpacing, 200);
    EXPECT_EQ(sized.hidden, 1);
    EXPECT_EQ(sized.direction, 5);

    // Relative heights are worked out against 12: 150% and 1.5em both give 18, and 2ex gives 12 at
    // 6 per ex. The unit code keeps apart what was written, so equal heights still differ. A bare
    // factor is stored negated in hundredths, 1.5 becoming -150, and the shorthand's part after
    // the slash counts as a line height.
    const struct {
        const char* style;
        int lineHeight;
        int unit;
    } lines[] = {{"line-height:150%", 18, 9}, {"line-height:1.5em", 18, 7}, {"line-height:1.5", -150, 0},
                 {"line-height:12pt", 12, 1}, {"font:10pt/24pt Arial", 24, 1}, {"line-height:2ex", 12, 8}};
    for (const auto& l : lines) {
        CHtmlParagraphElement p;
        ApplyInlineStyle(nullptr, p, QString::fromLatin1(l.style));
        EXPECT_EQ(p.lineHeight, l.lineHeight) << l.style;
        EXPECT_EQ(p.lineHeightUnit, l.unit) << l.style;
        EXPECT_EQ(p.lineHeightFromCss, 1) << l.style;
    }
    CHtmlParagraphElement p;
    ApplyInlineStyle(nullptr, p,
                     QStringLiteral("border:1px solid #ff0000;margin-left:1in;text-indent:-0.5in;text-align:Justify;"
                                    "background-color:yellow;margin:1in 2in;z-index:3;position:absolute;left:10px"));
    EXPECT_EQ(p.borderSides, 15);
    EXPECT_EQ(p.borderStyle, 1);
    // Border widths are in twips (1px is 15), while the indent and margins of the same paragraph
    // are in pixels: -0.5in is -48.
    EXPECT_EQ(p.borderWidth, 15);
    EXPECT_EQ(p.borderColor, int32_t(Rgb(255, 0, 0)));
    EXPECT_EQ(p.textIndent, -48);
    EXPECT_EQ(p.alignment, 3);
    EXPECT_EQ(p.bgColor, int32_t(Rgb(255, 255, 0)));
    // The later margin shorthand replaces the earlier margin-left, so the left side is 192 and not
    // 96. Two values mean top and bottom first, then right and left; the left:10px that follows
    // doesn't touch the margin.
    EXPECT_EQ((std::array{p.topMargin, p.rightMargin, p.bottomMargin, p.leftMargin}), (std::array{96, 192, 96, 192}));
    CHtmlParagraphElement sides;
    ApplyInlineStyle(nullptr, sides, QStringLiteral("border-top:2pt dotted blue;border-left:none;margin-left:1in"));
    // A side set to none still raises its bit, so both named sides are marked.
    EXPECT_EQ(sides.borderSides, 1 | 4);
    EXPECT_EQ(sides.borderStyle, 0) << "the last side's style";
    // 2pt from the top side is 40 twips; the none that follows brings no width and leaves it
    // standing.
    EXPECT_EQ(sides.borderWidth, 40);
    EXPECT_EQ(sides.leftMargin, 96);
    CHtmlParagraphElement words;
    ApplyInlineStyle(nullptr, words, QStringLiteral("word-spacing:2px"));
    // The exact quotient is -62.5, and the fraction is dropped toward zero.
    EXPECT_EQ(words.wordSpacing, -62) << "(30 − 80) × 100 / 80 at 240 twips";

    CHtmlLayerElement div(27);
    ApplyInlineStyle(nullptr, div, QStringLiteral("color:#102030;background:white;vertical-align:sub;font-size:12pt"));
    EXPECT_EQ(div.color, int32_t(Rgb(0x10, 0x20, 0x30)));
    EXPECT_EQ(div.shade, int32_t(Rgb(255, 255, 255)));
    EXPECT_EQ(div.subscript, 1);
    EXPECT_EQ(div.applyAttrs, 1);
    // Both colours and the size raise mask bits on a layer; vertical-align sets subscript without
    // one.
    EXPECT_EQ(div.attrMask, kAttrTextColor | kAttrShadeColor | kAttrSize);
    CHtmlElement other(HEK_LIST);
    ApplyInlineStyle(nullptr, other, QStringLiteral("color:red;background:blue"));
    EXPECT_EQ(other.attrMask, 0u) << "colours reach the common part only on layers";
}

TEST(InlineStyle, TablesCellsRowsAndPictures)
{
    // The sign tells the unit: a percentage is stored negative, 50% as -50, and pixels positive.
    // -999999 stands for a dimension not given, and auto ends with the same value.
    const struct {
        const char* style;
        int width;
        int height;
    } sizes[] = {{"width:50%", -50, -999999}, {"width:300px", 300, -999999}, {"height:1in;width:auto", -999999, 96}};
    for (const auto& s : sizes) {
        CHtmlTableElement table;
        ApplyInlineStyle(nullptr, table, QString::fromLatin1(s.style));
        EXPECT_EQ(table.attrWidth, s.width) << s.style;
        EXPECT_EQ(table.attrHeight, s.height) << s.style;
    }
    CHtmlRowElement row;
    ApplyInlineStyle(nullptr, row, QStringLiteral("height:1in"));
    EXPECT_EQ(row.attrHeight, 96);
    CHtmlTableElement table;
    ApplyInlineStyle(nullptr, table, QStringLiteral("border:2px dashed green;margin:10px 20px;margin-left:1in"));
    EXPECT_EQ(table.borderSet.styleCode[0], 16);
    EXPECT_EQ(table.borderSet.GetTopWidth(), 30);
    // Frame margins are in twips, unlike a paragraph's, and start at the left: 1in is 1440, then
    // 10px is 150 and 20px is 300. Here margin-left follows the shorthand, so it wins for its own
    // side.
    EXPECT_EQ((std::array{table.frameMargins[0], table.frameMargins[1], table.frameMargins[2], table.frameMargins[3]}),
              (std::array{1440, 150, 300, 150}));

    CHtmlCellElement cell(nullptr);
    // Order matters here: the shorthands fill all four sides, then the single-side declarations
    // replace one side or one property. The cell keeps its borders both in fields of its own and
    // in box, and the two must agree, which is why left style and bottom colour are checked in
    // each.
    ApplyInlineStyle(nullptr, cell,
                     QStringLiteral("border:1.5pt solid windowtext;border-left:none;padding:0cm 5.4pt;"
                                    "border-bottom-color:#00ff00;width:10%;background:#EEEEEE;padding-top:2px"));
    EXPECT_EQ(cell.leftColor, -1);
    EXPECT_EQ(cell.leftStyle, 0);
    EXPECT_EQ(cell.leftWidth, 0);
    EXPECT_EQ(cell.box.styleCode[CCssBorderSet::kLeft], 0) << "the border set's left style is none";
    EXPECT_EQ(cell.topStyle, 1);
    EXPECT_EQ(cell.topWidth, 30);
    EXPECT_EQ(cell.bottomColor, int32_t(Rgb(0, 255, 0)));
    EXPECT_EQ(cell.box.GetBottomColor(), int32_t(Rgb(0, 255, 0)));
    EXPECT_EQ(cell.padTop, 30);
    // 5.4pt × 20 is 108 twips.
    EXPECT_EQ(cell.padRight, 108);
    EXPECT_EQ(cell.paddingGiven, 1);
    EXPECT_EQ(cell.attrWidth, -10);
    EXPECT_EQ(cell.bgColor, int32_t(Rgb(0xEE, 0xEE, 0xEE)));
    CHtmlCellElement words(nullptr);
    // The parts of a border value are told apart by what they are, not by position: here the
    // colour stands before the width, and 3pt still gives 60 twips.
    ApplyInlineStyle(nullptr, words, QStringLiteral("mso-border-alt:thin-thick-small-gap red 3pt"));
    EXPECT_EQ(words.rightStyle, 7);
    EXPECT_EQ(words.rightWidth, 60);
    EXPECT_EQ(words.rightColor, int32_t(Rgb(255, 0, 0)));

    CHtmlImageElement img;
    ApplyInlineStyle(nullptr, img, QStringLiteral("border:3px dotted #0000ff"));
    EXPECT_EQ(img.borderStyle, 2);
    // A picture's border width stays in pixels, so 3px is 3 and not 45 twips.
    EXPECT_EQ(img.borderWidth, 3);
    EXPECT_EQ(img.borderColor, int32_t(Rgb(0, 0, 255)));
}

TEST(InlineStyle, FaceNamesGoThroughTheDocumentsFontTable)
{
    CZelDoc doc;
    TCZelOp op;
    // The reader reaches the font table through op, so the document has to be attached before any
    // face name is applied.
    op.Attach(&doc);
    TCFontArray* fonts = doc.GetFontArray();
    ASSERT_TRUE(fonts);
    const QString first = fonts->GetAt(0)->GetFaceName();

    // The first listed face the table knows wins; a lone name is taken as it is.
    CHtmlFontElement span;
    ApplyInlineStyle(&op, span, QStringLiteral("font-family:\"NoSuchFace\", %1, Other").arg(first));
    // Index 0 is the entry whose name was read from the table above, so the unknown name ahead of
    // it was skipped.
    EXPECT_EQ(span.fontId, 0);
    EXPECT_EQ(span.attrMask & 3u, 3u);
    EXPECT_EQ(span.applyAttrs, 1);
    // A face already set stays unless the new one is Korean.
    CHtmlLayerElement div(27);
    // Any id other than the unset -1 counts as a face already set; 5 is also distinct from the 0
    // the table's first entry would give.
    div.fontId = 5;
    ApplyInlineStyle(&op, div, QStringLiteral("font-family:NoSuchFace"));
    EXPECT_EQ(div.fontId, 5);
    ApplyInlineStyle(&op, div, QStringLiteral("font-family:Gulim"));
    EXPECT_NE(div.fontId, 5) << "a Korean face replaces it";
    // mso-hansi-font-family is ignored after font-family set the face in the same text.
    CHtmlFontElement both;
    ApplyInlineStyle(&op, both, QStringLiteral("font-family:%1;mso-hansi-font-family:Gulim").arg(first));
    // A Korean name would replace a set face if it came through font-family, so the 0 shows that
    // the mso name is dropped before that rule applies.
    EXPECT_EQ(both.fontId, 0);
    // The shorthand sets the face with mask 1 alone, and only a face the table finds.
    CHtmlFontElement shorthand;
    ApplyInlineStyle(&op, shorthand, QStringLiteral("font:bold 12pt %1").arg(first));
    EXPECT_EQ(shorthand.fontId, 0);
    // An exact match again: the second low bit that font-family raises is absent, and bold adds no
    // bit.
    EXPECT_EQ(shorthand.attrMask, kAttrFontFace | kAttrSize);
    EXPECT_EQ(shorthand.size, 240);
    EXPECT_EQ(shorthand.bold, 1);
    CHtmlFontElement unknown;
    ApplyInlineStyle(&op, unknown, QStringLiteral("font:9pt NoSuchFace"));
    // Unlike a lone name in font-family, an unknown face in the shorthand leaves the id unset at
    // -1, yet the size beside it is still applied.
    EXPECT_EQ(unknown.fontId, -1);
    EXPECT_EQ(unknown.attrMask, kAttrSize);
}
