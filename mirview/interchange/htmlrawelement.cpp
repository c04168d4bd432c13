/*
 * Turns a tag's attribute text into the fields of a rule or a raw element. The rule gets its
 * attributes already separated, in one call. The raw element is built in two steps: the
 * constructor sets the name, a starting size and the mark flags from the tag number, then
 * SetAttributeText adds the pairs and, for four tags, may replace that size. GetAttribute searches
 * the collected pairs.
 */
#include "interchange/htmlrawelement.h"

#include "interchange/htmlvalues.h"
#include "interchange/htmlvocabulary.h"

using namespace html;

void CHtmlRuleElement::Set(const QString* alignText, const QString* colourText, bool noShadeGiven,
                           const QString* sizeText, const QString* widthText)
{
    const auto view = [](const QString* s) { return s ? QStringView(*s) : QStringView(); };
    alignment = htmlvalue::ParseHorzAlign(view(alignText), 0);
    colour = htmlvalue::ParseHtmlColor(view(colourText));
    noShade = noShadeGiven ? 1 : 0;
    ruleSize = htmlvalue::ParseHtmlLength(view(sizeText), 2);
    // Negative means per cent, so a missing width is handed -100, the full width.
    ruleWidth = htmlvalue::ParseHtmlLength(view(widthText), -100);
    mode = 0;
}

CHtmlRawElement::CHtmlRawElement(int tagNumber, bool closing) : CHtmlElement(HEK_RAW), tag(tagNumber)
{
    const auto tags = HtmlTagTable();
    // A number outside the table leaves tagName empty.
    if (tag >= 0 && tag < kTagCount)
        tagName = QLatin1String(tags[size_t(tag)].name);
    switch (tag) {
    case kTagApplet: case kTagObject:
        rawWidth = 100;
        rawHeight = 50;
        break;
    case kTagEmbed:
        rawWidth = rawHeight = 16;
        break;
    case kTagIframe:
        rawWidth = 300;
        rawHeight = 150;
        break;
    case kTagForm: case kTagMarquee: case kTagMenu: case kTagSamp: case kTagSpan: case kTagTbody: case kTagTfoot:
    case kTagThead: case kTagTt: case kTagVar:
        marker = 1;
        break;
    default:
        break;
    }
    // The closing flag counts only for container tags; an object built with it set still gets 0.
    closingMarker = marker && closing ? 1 : 0;
}

void CHtmlRawElement::SetAttributeText(const QString& text)
{
    const auto isSep = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skip = [&] {
        while (i < n && isSep(text[i]))
            ++i;
    };
    for (;;) {
        skip();
        if (i >= n)
            break;
        // In ="5" the sign is dropped and "5" is then read as a name with no value.
        if (text[i] == QLatin1Char('=')) { // a value without a name
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < n && !isSep(text[i]) && text[i] != QLatin1Char('='))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        skip();
        QString value;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            skip();
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i];
                const qsizetype close = text.indexOf(quote, i + 1);
                if (close >= 0) {
                    value = text.mid(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    // A quote never closed ends at the next blank: width="30 height=5 gives width
                    // 30 and leaves height=5 as the next pair.
                    const qsizetype start = ++i;
                    while (i < n && !isSep(text[i]))
                        ++i;
                    value = text.mid(start, i - start);
                }
            } else {
                const qsizetype start = i;
                while (i < n && !isSep(text[i]))
                    ++i;
                value = text.mid(start, i - start);
            }
        }
        // Both lists grow together, so one index names a pair; a name without a value gets an
        // empty string.
        names.append(name);
        values.append(value);
    }
    if (tag != kTagObject && tag != kTagEmbed && tag != kTagIframe && tag != kTagApplet)
        return;
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (names[k].isEmpty() || values[k].isEmpty())
            continue;
        // The size so far is the fallback, so an iframe keeps the constructor's 300 or 150 for a
        // side the text does not give.
        if (names[k].compare(QLatin1String("width"), Qt::CaseInsensitive) == 0)
            rawWidth = htmlvalue::ParseHtmlLength(values[k], rawWidth);
        else if (names[k].compare(QLatin1String("height"), Qt::CaseInsensitive) == 0)
            rawHeight = htmlvalue::ParseHtmlLength(values[k], rawHeight);
    }
}

QString CHtmlRawElement::GetAttribute(const QString& name) const
{
    for (qsizetype k = 0; k < names.size(); ++k)
        if (names[k].compare(name, Qt::CaseInsensitive) == 0)
            return values[k];
    // The result is also empty for an attribute present without a value.
    return {};
}
