/*
 * Turns the align and style text of a layer element into number fields, and hands width and height
 * on through the virtual size query. The style is first cut into name and value pairs and
 * interpreted only then, because a bullet marker anywhere in it decides whether left, top and
 * position count. Declarations apply in written order, so a later length replaces an earlier one,
 * and a field that none names keeps the value it had.
 */
#include "interchange/htmllayer.h"

#include <QList>
#include <QStringList>

#include "interchange/cssvalues.h"
#include "interchange/htmlvalues.h"

namespace {

bool Is(QStringView text, const char* word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }


// Keeps both units in one int by sign: "50%" is cut to "50" and gives -50, while a value without
// the percent sign is read as a length in twips. The number starts at 0, so if ReadNumber stores
// nothing the result is 0.
int LengthOrPercent(QStringView value)
{
    if (value.endsWith(QLatin1Char('%'))) {
        double v = 0;
        css::ReadNumber(value.first(value.size() - 1), v);
        return -css::TruncToInt(v);
    }
    return css::ParseLengthTwips(value);
}

int Integer(QStringView value)
{
    double v = 0;
    css::ReadNumber(value, v);
    return css::TruncToInt(v);
}

} // namespace

// Reports the fields as they stand and returns true even when the style named neither size.
bool CHtmlLayerElement::GetSizeSpec(int& w, int& h) const
{
    w = layerWidth;
    h = layerHeight;
    return true;
}

void CHtmlLayerElement::ParseStyle(const QString* alignText, const QString& styleText)
{
    if (alignText)
        alignment = htmlvalue::ParseHorzAlign(*alignText, 0);
    struct Declaration {
        QString name, value;
    };
    QList<Declaration> declarations;
    bool bulletLayer = false;
    for (const QString& piece : styleText.split(QLatin1Char(';'))) {
        // Only the first colon separates, so a value may hold colons itself; a piece without one,
        // such as the empty piece after a closing semicolon, is dropped.
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        Declaration d{piece.left(colon).trimmed(), piece.mid(colon + 1).trimmed()};
        // The whole value must be "bullet" here; "numbullet7" does not set this flag and is looked
        // at in the second pass.
        if (Is(d.name, "mso-special-format") && Is(d.value, "bullet"))
            bulletLayer = true;
        declarations.append(d);
    }
    for (const Declaration& d : declarations) {
        const QString& n = d.name;
        const QString& v = d.value;
        if (Is(n, "margin-left")) {
            marginLeft = css::ParseLengthTwips(v);
        } else if (Is(n, "left")) {
            if (!bulletLayer)
                left = css::ParseLengthTwips(v);
        } else if (Is(n, "margin-top")) {
            marginTop = css::ParseLengthTwips(v);
        } else if (Is(n, "top")) {
            if (!bulletLayer)
                top = css::ParseLengthTwips(v);
        } else if (Is(n, "width")) {
            layerWidth = LengthOrPercent(v);
        } else if (Is(n, "height")) {
            layerHeight = LengthOrPercent(v);
        } else if (Is(n, "z-index")) {
            zOrder = Integer(v);
            zOrderGiven = 1;
        } else if (Is(n, "display")) {
            if (Is(v, "none"))
                hidden = 1;
        } else if (Is(n, "mso-spacerun")) {
            if (Is(v, "yes"))
                spaceRun = 1;
        } else if (Is(n, "underbasic")) {
            underBasic = 1;
        } else if (Is(n, "valign")) {
            verticalAlign = Integer(v);
        } else if (Is(n, "padding")) {
            // Seeded with the present paddings and copied back only on success, so a refused value
            // changes none of the four.
            int t = paddingTop, r = paddingRight, b = paddingBottom, l = paddingLeft;
            if (css::ParseBoxLengths(v, t, r, b, l)) {
                paddingTop = t;
                paddingRight = r;
                paddingBottom = b;
                paddingLeft = l;
            }
        } else if (Is(n, "padding-left")) {
            paddingLeft = css::ParseLengthTwips(v);
        } else if (Is(n, "padding-right")) {
            paddingRight = css::ParseLengthTwips(v);
        } else if (Is(n, "padding-top")) {
            paddingTop = css::ParseLengthTwips(v);
        } else if (Is(n, "padding-bottom")) {
            paddingBottom = css::ParseLengthTwips(v);
        } else if (Is(n, "position")) {
            if (bulletLayer)
                continue;
            // Only the first word counts, and a word that is none of the four leaves position as
            // it was.
            const QString word = v.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            if (Is(word, "absolute"))
                position = kAbsolute;
            else if (Is(word, "static"))
                position = kStatic;
            else if (Is(word, "relative"))
                position = kRelative;
            else if (Is(word, "fixed"))
                position = kFixed;
            positionAgain = position;
        } else if (Is(n, "mso-special-format")) {
            if (v.contains(QLatin1String("numbullet7"), Qt::CaseInsensitive))
                numberedBullet = 1;
        } else if (Is(n, "background-color") || Is(n, "layer-background-color")) {
            backgroundColor = htmlvalue::ParseHtmlColor(v);
        } else if (Is(n, "border") || Is(n, "border-left")) {
            for (const QString& word : v.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // The index is the number stored in borderStyle: in "1px solid #0000ff", "solid"
                // is entry 1, "1px" falls through to the width and "#0000ff" to the colour, in
                // whatever order the words come.
                static constexpr const char* kStyles[] = {"none", "solid", "dashed", "dotted"};
                bool styled = false;
                for (int s = 0; s < 4; ++s)
                    if (Is(word, kStyles[s])) {
                        borderStyle = s;
                        styled = true;
                    }
                if (styled)
                    continue;
                if (css::StartsWithNumber(word))
                    borderWidth = css::ParseLengthTwips(word);
                else if (css::IsCssColor(word))
                    borderColor = htmlvalue::ParseHtmlColor(word);
            }
        }
    }
}
