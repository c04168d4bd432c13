/*
 * Fills the fields of HTML tree elements from attribute texts, whose pointers may be null when the
 * attribute is missing, and works out where a frame lies inside its frameset. The title and style
 * elements filter their children by kind. For framesets the constructor chooses the direction and
 * ParseSizes stores the encoded sizes; GetChildRect later resolves them against rect and
 * currentChild, which start at zero and have to be set before that call.
 */
#include "interchange/htmlblockelements.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstdint>

#include "interchange/htmlinline.h"
#include "interchange/htmlvalues.h"

int CHtmlListItemElement::BulletCodeOfType(const QString* type)
{
    if (!type)
        return 0;
    static constexpr struct {
        const char* type;
        int code;
    } kCodes[] = {{"disc", 1}, {"square", 2}, {"circle", 6}, {"1", 12}, {"a", 13}, {"A", 14}, {"i", 15}, {"I", 16}};
    for (const auto& c : kCodes)
        if (*type == QLatin1String(c.type))
            return c.code;
    return 0;
}

bool CHtmlTitleElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    // The kind is tested first, so a refused child is not passed on to the base class and stays
    // with the caller.
    return child->kind == HEK_TEXT && CHtmlElement::AddChild(child);
}

CHtmlSoundElement::CHtmlSoundElement(const QString* src, const QString* loop) : CHtmlElement(HEK_SOUND)
{
    fileName = src ? *src : QString();
    loopCount = htmlvalue::ParseHtmlLength(loop ? QStringView(*loop) : QStringView(), -1);
}

bool CHtmlStyleElement::AddChild(std::unique_ptr<CHtmlElement>& child)
{
    return child->kind == HEK_TEXT && CHtmlElement::AddChild(child);
}

QString CHtmlStyleElement::SheetText() const
{
    QString text;
    for (const auto& c : children)
        if (c->kind == HEK_TEXT)
            text += static_cast<const CHtmlTextElement*>(c.get())->text;
    return text;
}

CHtmlStyleLinkElement::CHtmlStyleLinkElement(const QString* href, const QString* rel) : CHtmlElement(HEK_STYLE_LINK)
{
    address = href ? *href : QString();
    relation = rel ? *rel : QString();
}

CHtmlFrameElement::CHtmlFrameElement(const QString* nameText, const QString* src) : CHtmlElement(HEK_FRAME)
{
    name = nameText ? *nameText : QString();
    source = src ? *src : QString();
}

CHtmlFramesetElement::CHtmlFramesetElement(const QString* cols, const QString* rows) : CHtmlElement(HEK_FRAMESET)
{
    // A lone "*" would be one column over the full width, so it is passed over and rows may
    // decide: cols "*" with rows "50,*" gives rows.
    if (cols && *cols != QLatin1String("*")) {
        columns = 1;
        ParseSizes(*cols);
    } else if (rows) {
        columns = 0;
        ParseSizes(*rows);
    }
}

void CHtmlFramesetElement::ParseSizes(const QString& text)
{
    sizeCount = 0;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        // Testing the count before the store keeps the index within the ten entries. An empty
        // piece ends the list, so "100,,200" stores just 100.
        if (piece.isEmpty() || sizeCount == 10)
            break;
        int value;
        // The number before a star is dropped, so "2*" weighs the same as "*". A percentage is
        // stored negated, "25%" as -25.
        if (piece.endsWith(QLatin1Char('*')))
            value = 0;
        else if (piece.endsWith(QLatin1Char('%')))
            value = -htmlvalue::ParseHtmlLength(piece.left(piece.size() - 1), 0);
        else
            value = htmlvalue::ParseHtmlLength(piece, 0);
        sizes[sizeCount++] = value;
    }
}

void CHtmlFramesetElement::GetChildRect(int out[4]) const
{
    const int64_t length = columns ? int64_t(rect[2]) - rect[0] : int64_t(rect[3]) - rect[1];
    // Pixels at 15 twips each, per cent of the length, stars shared out of what is left.
    int64_t fixed = 0;
    int stars = 0;
    int64_t resolved[10];
    for (int i = 0; i < sizeCount; ++i) {
        const int s = sizes[i];
        if (s == 0) {
            ++stars;
            resolved[i] = 0;
        } else {
            // With a length of 9000 twips, "25%,200,*" resolves to 2250, 200 * 15 = 3000 and, for
            // the star, the remaining 3750. The second child then starts at 2250 and is 3000 long.
            resolved[i] = s < 0 ? length * -int64_t(s) / 100 : int64_t(s) * 15;
            fixed += resolved[i];
        }
    }
    if (stars) {
        const int64_t share = (length - fixed) / stars;
        for (int i = 0; i < sizeCount; ++i)
            if (sizes[i] == 0)
                resolved[i] = share;
    }
    int64_t start = 0;
    // A child past the last size reuses the last slot. Without sizes the index is -1, and the
    // child gets the whole rectangle.
    const int index = currentChild < sizeCount ? currentChild : sizeCount - 1;
    for (int i = 0; i < index; ++i)
        start += resolved[i];
    const int64_t size = index >= 0 ? resolved[index] : length;
    // The sums are made in 64 bits and cut to the int range just when they are stored.
    const auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    for (int i = 0; i < 4; ++i)
        out[i] = rect[i];
    if (columns) {
        out[0] = clamp(rect[0] + start);
        out[2] = clamp(int64_t(out[0]) + size);
    } else {
        out[1] = clamp(rect[1] + start);
        out[3] = clamp(int64_t(out[1]) + size);
    }
}
