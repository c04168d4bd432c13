/*
 * Reads CSS border values into separate colour, style and width slots for the four sides and turns
 * them into line types and widths in twips. Each slot has a code in which -1 means not given, and
 * merging relies on that to tell a missing value from a given one. The parsers take words from
 * left to right and stop at the first one they cannot use, keeping what came before. The list
 * stores named sets and folds a later rule for a known name into the existing set.
 */
#include "interchange/cssborderset.h"

#include <QList>
#include <QStringList>

#include "interchange/cssvalues.h"

namespace {

// BoxOrder fills its result in the order top, right, bottom, left, and callers index it with these
// constants, so they must be 0 to 3 in that order.
constexpr int kAll[4] = {CCssBorderSet::kTop, CCssBorderSet::kRight, CCssBorderSet::kBottom, CCssBorderSet::kLeft};

// The words are views into the caller's text and last no longer than its buffer.
QList<QStringView> Words(QStringView text)
{
    QList<QStringView> words;
    for (QStringView w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.append(w);
    return words;
}

// The CSS box order: 1 value all sides; 2 top/bottom, right/left; 3 top, right/left, bottom; 4 as
// written. Returns the value index for each side (top, right, bottom, left).
void BoxOrder(int count, int index[4])
{
    // The count must be 1 to 4, since it picks the row. With three values the row 0, 1, 2, 1 gives
    // the left side the same value as the right.
    static const int kOrders[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (int s = 0; s < 4; ++s)
        index[s] = kOrders[count - 1][s];
}

} // namespace

// Tries the word as a colour, then a style, then a width, and the first match is stored for the
// listed sides. A word that matches none changes nothing.
bool CCssBorderSet::ApplyWord(QStringView word, const int* sides, int count)
{
    uint32_t c = 0;
    if (css::ParseBorderColorToken(c, word) == kColorGiven) {
        for (int i = 0; i < count; ++i) {
            color[sides[i]] = c;
            colorCode[sides[i]] = kColorGiven;
        }
        return true;
    }
    const int style = css::ParseBorderStyleKeyword(word);
    if (style >= 0) {
        for (int i = 0; i < count; ++i)
            styleCode[sides[i]] = int16_t(style);
        return true;
    }
    double w = 0;
    const int unit = css::ParseBorderWidthValue(word, w);
    // Acceptance here means a positive unit, unlike ParseCssLength in SetWidth, where 0 is
    // accepted too.
    if (unit > 0) {
        for (int i = 0; i < count; ++i) {
            width[sides[i]] = w;
            widthCode[sides[i]] = int16_t(unit);
        }
        return true;
    }
    return false;
}

bool CCssBorderSet::ParseBorder(QStringView value)
{
    const QList<QStringView> words = Words(value);
    if (words.isEmpty())
        return false;
    // A leading "none" settles all three properties and ignores the remaining words. Marking them
    // as given, rather than leaving them at -1, lets this set override another one in MergeFrom.
    if (words.front().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        for (int s : kAll) {
            colorCode[s] = kColorGiven;
            color[s] = 0xFFFFFFFF;
            styleCode[s] = css::kStyleNone;
            width[s] = 0.0;
            widthCode[s] = css::kLenNumber;
        }
        return true;
    }
    bool used = false;
    for (QStringView w : words) {
        // In "solid foo red" the style is kept, the colour is never reached, and the result is
        // still true.
        if (!ApplyWord(w, kAll, 4))
            break;
        used = true;
    }
    return used;
}

// "none" gets no special treatment here; it goes through ApplyWord like other words.
bool CCssBorderSet::ParseSide(int side, QStringView value)
{
    bool used = false;
    for (QStringView w : Words(value)) {
        if (!ApplyWord(w, &side, 1))
            break;
        used = true;
    }
    return used;
}

bool CCssBorderSet::SetColor(int side, QStringView value)
{
    uint32_t c = 0;
    if (css::ParseBorderColorToken(c, value) != kColorGiven)
        return false;
    color[side] = c;
    colorCode[side] = kColorGiven;
    return true;
}

bool CCssBorderSet::SetStyle(int side, QStringView value)
{
    const int style = css::ParseBorderStyleKeyword(value);
    if (style < 0)
        return false;
    styleCode[side] = int16_t(style);
    return true;
}

bool CCssBorderSet::SetWidth(int side, QStringView value)
{
    double w = 0;
    const int unit = css::ParseCssLength(value, w);
    if (unit < 0)
        return false;
    width[side] = w;
    widthCode[side] = int16_t(unit);
    return true;
}

bool CCssBorderSet::ParseColors(QStringView value)
{
    uint32_t values[4];
    int n = 0;
    for (QStringView w : Words(value)) {
        // The count is tested first because it guards the array: a fifth word ends the loop before
        // values[4] could be written.
        if (n == 4 || css::ParseBorderColorToken(values[n], w) != kColorGiven)
            break;
        ++n;
    }
    if (!n)
        return false;
    int index[4];
    // For "red blue" the order is 0, 1, 0, 1: red for top and bottom, blue for right and left.
    BoxOrder(n, index);
    for (int s : kAll) {
        color[s] = values[index[s]];
        colorCode[s] = kColorGiven;
    }
    return true;
}

bool CCssBorderSet::ParseStyles(QStringView value)
{
    int values[4];
    int n = 0;
    for (QStringView w : Words(value)) {
        // A rejected word leaves its negative code in values[n], but n does not advance, so the
        // code is never used.
        if (n == 4 || (values[n] = css::ParseBorderStyleKeyword(w)) < 0)
            break;
        ++n;
    }
    if (!n)
        return false;
    int index[4];
    BoxOrder(n, index);
    for (int s : kAll)
        styleCode[s] = int16_t(values[index[s]]);
    return true;
}

bool CCssBorderSet::ParseWidths(QStringView value)
{
    double values[4];
    int units[4];
    int n = 0;
    for (QStringView w : Words(value)) {
        // Value and unit are collected under the same index, so each side below gets a matching
        // pair.
        if (n == 4 || (units[n] = css::ParseBorderWidthValue(w, values[n])) <= 0)
            break;
        ++n;
    }
    if (!n)
        return false;
    int index[4];
    BoxOrder(n, index);
    for (int s : kAll) {
        width[s] = values[index[s]];
        widthCode[s] = int16_t(units[index[s]]);
    }
    return true;
}

int CCssBorderSet::GetLineType(Side side) const
{
    switch (styleCode[side]) {
    case css::kStyleNone: case css::kStyleHidden: return 0;
    case css::kStyleDotted: return 2;
    case css::kStyleDashed: return 3;
    case css::kStyleSolid: return 1;
    // These five styles share line type 6, so the original style cannot be told from the result.
    case css::kStyleDouble: case css::kStyleGroove: case css::kStyleRidge: case css::kStyleInset:
    case css::kStyleOutset: return 6;
    case css::kStyleDotDotDash: return 5;
    default: return -1;
    }
}

// After "none" the stored 0xFFFFFFFF also comes out as -1, so the result alone does not separate
// that case from a colour not given.
int32_t CCssBorderSet::GetColor(Side side) const
{
    return colorCode[side] == kColorGiven ? int32_t(color[side]) : -1;
}

int CCssBorderSet::GetWidth(Side side) const
{
    // A style of none or hidden beats a given width. A style not given does not, and the width is
    // still returned.
    if (styleCode[side] == css::kStyleNone || styleCode[side] == css::kStyleHidden)
        return 0;
    double factor;
    // Factors are twips per unit, at 1440 to the inch: 2px gives 2 * 15 = 30 and 1.5pt gives 1.5 *
    // 20 = 30. An em counts as a fixed 12 points, 240 twips, and an ex as half of that.
    switch (widthCode[side]) {
    case css::kLenThin: return 15;
    case css::kLenMedium: return 20;
    case css::kLenThick: return 40;
    case css::kLenNumber: case css::kLenPx: factor = 15; break;
    case css::kLenPt: factor = 20; break;
    case css::kLenPc: case css::kLenEm: factor = 240; break;
    case css::kLenEx: factor = 120; break;
    case css::kLenMm: factor = css::kTwipsPerMm; break;
    case css::kLenCm: factor = css::kTwipsPerCm; break;
    case css::kLenIn: factor = 1440; break;
    default: return -1;
    }
    return css::TruncToInt(width[side] * factor);
}

// A property missing in the other set never erases one here. Without overwrite only the gaps are
// filled; with it the other set wins wherever it has a value.
void CCssBorderSet::MergeFrom(const CCssBorderSet& other, bool overwrite)
{
    for (int s : kAll) {
        if (other.colorCode[s] != -1 && (overwrite || colorCode[s] == -1)) {
            colorCode[s] = other.colorCode[s];
            color[s] = other.color[s];
        }
        if (other.styleCode[s] != -1 && (overwrite || styleCode[s] == -1))
            styleCode[s] = other.styleCode[s];
        // The width is copied together with its code, because the number means nothing without its
        // unit.
        if (other.widthCode[s] != -1 && (overwrite || widthCode[s] == -1)) {
            widthCode[s] = other.widthCode[s];
            width[s] = other.width[s];
        }
    }
    if (!other.picture.isEmpty() && (overwrite || picture.isEmpty()))
        picture = other.picture;
}

// The name is not considered, so a named set without properties still counts as empty.
bool CCssBorderSet::IsEmpty() const
{
    if (!picture.isEmpty())
        return false;
    for (int s : kAll)
        if (colorCode[s] != -1 || styleCode[s] != -1 || widthCode[s] != -1)
            return false;
    return true;
}

// Ownership moves only when the set is appended and its index returned. On -1, whether the set was
// rejected or merged into an existing one, the caller's pointer still holds it.
int CCssBorderSetList::AddRule(std::unique_ptr<CCssBorderSet>& set)
{
    if (!set || set->name.isEmpty())
        return -1;
    const int found = FindByName(set->name);
    if (found >= 0) {
        m_sets[size_t(found)]->MergeFrom(*set, true);
        return -1;
    }
    m_sets.push_back(std::move(set));
    return int(m_sets.size()) - 1;
}

int CCssBorderSetList::FindByName(QStringView name) const
{
    if (name.trimmed().isEmpty())
        return -1;
    for (size_t i = 0; i < m_sets.size(); ++i)
        if (m_sets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The list keeps ownership. An index out of range gives null, so the -1 of FindByName can be
// passed straight in. The sets live on the heap, so a pointer obtained here survives later
// additions.
CCssBorderSet* CCssBorderSetList::GetAt(int index) const
{
    return index >= 0 && index < int(m_sets.size()) ? m_sets[size_t(index)].get() : nullptr;
}
