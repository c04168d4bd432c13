/*
 * Turns the attributes of font, heading and link tags into element fields that the insertion reads
 * later. Font sizes end up in 1 to 7 while a heading's level is stored as given, so a negative
 * size marks a heading.
 */
#include "interchange/htmlinline.h"

#include <algorithm>

#include "fields/hyperfields.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmlvalues.h"

namespace {

int LeadingNumber(QStringView t)
{
    int v = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Capping at each digit keeps the product small, so a long run of digits cannot overflow.
        v = std::min(v * 10 + (c.unicode() - '0'), 1000);
    }
    return v;
}

} // namespace

int ParseHtmlFontSize(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 3;
    int size;
    if (t.front() == QLatin1Char('+'))
        size = 3 + LeadingNumber(QStringView(t).sliced(1));
    else if (t.front() == QLatin1Char('-'))
        size = 3 - LeadingNumber(QStringView(t).sliced(1));
    else
        size = LeadingNumber(t);
    // "+2" gives 5; "-5" gives -2, raised to 1; text without a leading digit gives 0, also raised
    // to 1.
    return std::clamp(size, 1, 7);
}

void CHtmlFontElement::SetFromAttributes(const QString* colorText, const QString* face, const QString* sizeText,
                                         int keepFlag)
{
    if (colorText)
        textColor = htmlvalue::ParseHtmlColor(*colorText);
    keepAttributes = keepFlag & 0xFF;
    // Unlike colour and size, which keep their values on null, the face is overwritten on each
    // call.
    family = face ? *face : HtmlReaderState().fallbackFace;
    if (sizeText)
        htmlSize = ParseHtmlFontSize(*sizeText);
}

void CHtmlFontElement::SetHeading(int level, int align)
{
    htmlSize = level;
    // An align of -1 wraps to 255, outside the 0 to 3 the insertion applies.
    alignment = uint8_t(align);
}

void CHtmlLinkElement::Set(int kind, const QString& addr, const QString& name, const QString& relText,
                           const QString& revText, const QString& target)
{
    linkKind = kind;
    address = addr;
    anchorName = name;
    rel = relText;
    rev = revText;
    // Without a match targetIndex stays as it was.
    for (size_t i = 0; i < kHyperFrameTargets.size(); ++i)
        if (target.compare(QLatin1String(kHyperFrameTargets[i]), Qt::CaseInsensitive) == 0)
            targetIndex = int(i);
    targetText = target;
}
