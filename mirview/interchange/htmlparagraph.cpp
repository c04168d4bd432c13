/*
 * Fills a paragraph element from attribute text, handing each field's current value to the parser
 * as the fallback.
 */
#include "interchange/htmlparagraph.h"

#include "interchange/htmlreaderstate.h"
#include "interchange/htmlvalues.h"

CHtmlParagraphElement::CHtmlParagraphElement()
    : CHtmlElement(HEK_PARAGRAPH), fontSize(HtmlReaderState().defaultParagraphSize)
{
}

void CHtmlParagraphElement::SetAlignment(const QString& keyword)
{
    alignment = htmlvalue::ParseHorzAlign(keyword, alignment);
}

void CHtmlParagraphElement::SetPrivateSpacing(const QString* ls, const QString* lsu, const QString* sa,
                                              const QString* sb, const QString* oo, const QString* bi,
                                              const QString* bd, const QString* bc)
{
    // A null pointer means the attribute is absent and leaves the field alone.
    const auto read = [](const QString* text, int& field) {
        if (text)
            field = htmlvalue::ParseHtmlLength(*text, field);
    };
    read(ls, privateLineSpacing);
    if (ls)
        privateLineSpacingGiven = 1;
    read(lsu, privateLineSpacingUnit);
    read(sa, privateSa);
    read(sb, privateSb);
    read(oo, privateOo);
    read(bi, privateBi);
    read(bd, privateBd);
    read(bc, privateBc);
    // The masks run on every call, whether or not the attribute was given, and keep the fields
    // within their bit widths: 0x12345 would become 0x2345.
    privateOo &= 0xFFFF;
    privateBi &= 0xFFFF;
    privateBd &= 0xF;
}
