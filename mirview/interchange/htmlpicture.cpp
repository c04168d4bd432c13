/*
 * Fills a picture element from its tag's attribute texts, where a null pointer means the attribute
 * was not given.
 */
#include "interchange/htmlpicture.h"

#include "interchange/htmlvalues.h"

void CHtmlImageElement::SetFromAttributes(const QString* align, const QString* border, const QString* heightText,
                                          const QString* hspaceText, const QString* vspaceText,
                                          const QString* widthText, const QString* src)
{
    const auto view = [](const QString* s) { return s ? QStringView(*s) : QStringView(); };
    // For a missing attribute the parsers get a null view along with the fallback: 255 for the
    // alignment, 0 for the lengths.
    alignment = uint8_t(htmlvalue::ParseHorzAlign(view(align), 255));
    borderWidth = htmlvalue::ParseHtmlLength(view(border), 0);
    imageHeight = htmlvalue::ParseHtmlLength(view(heightText), 0);
    hspace = htmlvalue::ParseHtmlLength(view(hspaceText), 0);
    vspace = htmlvalue::ParseHtmlLength(view(vspaceText), 0);
    imageWidth = htmlvalue::ParseHtmlLength(view(widthText), 0);
    source = src ? *src : QString();
}
