// Runs the CSS value parsers, the border sets, the tag text parser and the inline style reader
// over arbitrary text on every kind of element that reads a style.
#include <cstddef>
#include <cstdint>

#include "interchange/cssborderset.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlinline.h"
#include "interchange/htmllayer.h"
#include "interchange/htmlparagraph.h"
#include "interchange/htmlpicture.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmltagtext.h"
#include "interchange/htmlutf8.h"
#include "interchange/htmlvalues.h"
#include "interchange/inlinestyle.h"

// libFuzzer calls this once per input and watches for crashes and sanitizer reports, so the
// parsers' results are thrown away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes are decoded once and the same text goes to each parser, which lets one input reach
    // all of them.
    const QString text = html::Utf8ToWide(reinterpret_cast<const char*>(data), qsizetype(size));
    uint32_t colour;
    double d;
    bool has, valid;
    int unit, t, r, b, l;
    (void)css::ParseCssColor(text, colour);
    (void)css::ParseCssLength(text, d);
    (void)css::ParseCssNumber(text, has, unit, valid);
    (void)css::ParseLengthTwips(text);
    (void)css::ParseFontSize(text);
    (void)css::ParseBoxLengths(text, t, r, b, l);
    css::FontShorthand f;
    (void)css::ParseFontShorthand(text, f);
    (void)htmlvalue::ParseHtmlLength(text, 7);
    (void)htmlvalue::ParseCssLength(text, unit);
    // One set takes all four parsers in turn, so the later ones run over slots the earlier ones
    // may have filled, and GetTopWidth reads the combined outcome.
    CCssBorderSet set;
    set.ParseBorder(text);
    set.ParseWidths(text);
    set.ParseColors(text);
    set.ParseStyles(text);
    (void)set.GetTopWidth();
    CHtmlTagText tag(text);
    (void)tag.GetValue(QStringLiteral("charset"));
    CHtmlParagraphElement p;
    ApplyInlineStyle(nullptr, p, text);
    CHtmlFontElement span;
    ApplyInlineStyle(nullptr, span, text);
    CHtmlCellElement cell(nullptr);
    ApplyInlineStyle(nullptr, cell, text);
    CHtmlTableElement table;
    ApplyInlineStyle(nullptr, table, text);
    CHtmlImageElement img;
    ApplyInlineStyle(nullptr, img, text);
    // The same layer is styled twice, first by its own ParseStyle and then by ApplyInlineStyle, so
    // the second call meets whatever the first left.
    CHtmlLayerElement layer(27);
    layer.ParseStyle(&text, text);
    ApplyInlineStyle(nullptr, layer, text);
    CHtmlFramesetElement frameset(&text, &text);
    int rect[4];
    // Set before GetChildRect so that the call has a non-zero value to work with.
    frameset.rect[2] = 1000;
    frameset.GetChildRect(rect);
    // libFuzzer expects 0 from a normal run.
    return 0;
}
