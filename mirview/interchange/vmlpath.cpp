/*
 * Turns the text of VML attributes into points, codes and lengths. A path string is cut into
 * tokens by Tokenise; Parse gathers the numbers that follow each command and hands them to Apply,
 * which appends to points and sets curved, closed, arc or arcByBox. ScaleToRect then maps those
 * points from path coordinates into a rectangle, so it must run after Parse, and once only. Parse
 * does not reset earlier results, so a second path given to the same object adds to the first. The
 * free functions at the end keep no state.
 */
#include "interchange/vmlpath.h"

#include <algorithm>
#include <cstdint>

#include "interchange/cssvalues.h"

namespace {

// kCommand waits for numbers, while kBareCommand takes none and acts at once. kOther covers
// characters with no meaning here, and also a one-letter command that ends the text.
enum TokenKind { kBlank, kComma, kNumber, kCommand, kBareCommand, kOther };

// command is filled only for the two command kinds and number only for kNumber.
struct Token {
    TokenKind kind;
    QString command;
    int number = 0;
};

constexpr int64_t kLimit = int64_t(1) << 30;

// Sums and products are worked out in 64 bits and limited here, so the cast to 32 bits cannot
// wrap.
int32_t Clamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kLimit, kLimit)); }

// ASCII digits only. QChar::isDigit also accepts digits of other scripts, for which subtracting
// '0' would give a wrong value.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

std::vector<Token> Tokenise(QStringView path)
{
    // Lower case, every run of white space one blank.
    QString text;
    text.reserve(path.size());
    bool space = false;
    for (QChar c : path) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            space = true;
            continue;
        }
        if (space)
            text += u' ';
        space = false;
        text += c.toLower();
    }
    // A trailing blank is kept as a token, and Parse counts it as a missing number when it comes
    // last after a command.
    if (space)
        text += u' ';
    static const char* const kWithNumbers[] = {"ae", "al", "at", "ar", "wa", "wr", "qx", "qy", "qb"};
    static const char* const kWithout[] = {"nf", "ns", "ha", "hb", "hc", "hd", "he", "hf", "hg", "hh", "hi"};
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const bool last = i + 1 == n;
        // Two-letter commands are tried before single letters; otherwise the x of "qx" would close
        // the path and the r of "ar" would start a relative line.
        if (!last) {
            const QStringView two = QStringView(text).mid(i, 2);
            bool found = false;
            for (const char* c : kWithNumbers)
                if (two == QLatin1String(c)) {
                    tokens.push_back({kCommand, two.toString()});
                    found = true;
                }
            for (const char* c : kWithout)
                if (two == QLatin1String(c)) {
                    tokens.push_back({kBareCommand, two.toString()});
                    found = true;
                }
            if (found) {
                i += 2;
                continue;
            }
        }
        const QChar c = text[i];
        if (c == u' ') {
            tokens.push_back({kBlank, {}});
        } else if (c == u',') {
            tokens.push_back({kComma, {}});
        } else if (QStringView(u"clmrtv").contains(c)) {
            // A letter with nothing after it can have no numbers, so it must not become a command
            // that Parse waits on.
            tokens.push_back({last ? kOther : kCommand, QString(c)});
        } else if (c == u'e' || c == u'x') {
            tokens.push_back({kBareCommand, QString(c)});
        } else if (IsDigit(c) || c == u'-' || c == u'+') {
            // A sign alone is 0; a digit starts the run itself.
            qsizetype j = IsDigit(c) ? i : i + 1;
            int64_t v = 0;
            // Limiting at every digit keeps v * 10 within 64 bits however long the run is. A sign
            // starts a new number without a separator, so "10-5" gives 10 and -5.
            for (; j < n && IsDigit(text[j]); ++j)
                v = std::min<int64_t>(v * 10 + (text[j].unicode() - u'0'), kLimit);
            Token t{kNumber, {}};
            t.number = int(c == u'-' ? -v : v);
            tokens.push_back(t);
            i = j;
            continue;
        } else {
            tokens.push_back({kOther, {}});
        }
        ++i;
    }
    return tokens;
}

} // namespace

// Carries out one command with the numbers gathered for it. Numbers that do not fill a whole pair
// or curve are dropped, and commands without a branch here, such as "t", "qb" or "e", change
// nothing.
void CVmlPathParser::Apply(const QString& command, const std::vector<int>& v)
{
    // The first arc ends the path: later commands, even "x", are ignored, so the points stored for
    // the arc stay last.
    if (arc || arcByBox)
        return;
    const size_t n = v.size();
    const auto pair = [&](size_t i) { return TPoint{v[i], v[i + 1]}; };
    // Copied before anything is appended, because push_back may move the storage of points. An
    // empty path starts from 0,0.
    const TPoint base = points.empty() ? TPoint{0, 0} : points.back();
    if (command == u"m") {
        if (n >= 2)
            points.push_back(pair(0));
    } else if (command == u"l") {
        for (size_t i = 0; i + 1 < n; i += 2)
            points.push_back(pair(i));
    } else if (command == u"c") {
        if (n >= 6) {
            for (size_t i = 0; i + 5 < n; i += 6)
                for (size_t k = 0; k < 6; k += 2)
                    points.push_back(pair(i + k));
            curved = true;
        }
    } else if (command == u"r") {
        // Each pair is relative to the point before it: after m10,10 the command r5,0,5,0 adds
        // (15,10) and (20,10).
        TPoint p = base;
        for (size_t i = 0; i + 1 < n; i += 2) {
            p = {Clamp(int64_t(p.x) + v[i]), Clamp(int64_t(p.y) + v[i + 1])};
            points.push_back(p);
        }
    } else if (command == u"v") {
        // All three points of a curve are relative to where that curve starts, not to each other.
        // From (100,100), v10,0,20,0,30,0 adds x values 110, 120 and 130, and the next curve
        // starts from 130.
        TPoint from = base;
        for (size_t i = 0; i + 5 < n; i += 6) {
            for (size_t k = 0; k < 6; k += 2)
                points.push_back({Clamp(int64_t(from.x) + v[i + k]), Clamp(int64_t(from.y) + v[i + k + 1])});
            from = points.back();
        }
        curved = true;
    } else if (command == u"x") {
        closed = true;
    } else if (command == u"at" || command == u"wa" || command == u"wr") {
        // The first four numbers are the box of the ellipse and are left out; only the last two
        // pairs are added to the points.
        if (n >= 8) {
            points.push_back(pair(4));
            points.push_back(pair(6));
            arc = true;
        }
    } else if (command == u"ar") {
        // Unlike the other arcs, this one discards earlier points and keeps all four pairs, so
        // with arcByBox set points holds exactly the box pairs followed by the last two pairs.
        if (n >= 8) {
            points.clear();
            for (size_t i = 0; i < 8; i += 2)
                points.push_back(pair(i));
            arcByBox = true;
        }
    } else if (command == u"qx" || command == u"qy") {
        for (size_t i = 0; i + 1 < n; i += 2) {
            const bool had = !points.empty();
            points.push_back(pair(i));
            // An arc needs a point to start from. With no earlier point the first pair serves as
            // that start and the second completes the arc.
            if (had) {
                arc = true;
                break;
            }
        }
    }
}

// A command is applied only when the next command or the end of the text shows that its numbers
// are complete. In "m0,0l10,0,10,10xe" the l applies m, the x applies l and then closes, and the
// result is three points with closed set.
void CVmlPathParser::Parse(QStringView path)
{
    const std::vector<Token> tokens = Tokenise(path);
    bool pending = false;
    QString command;
    std::vector<int> numbers;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const Token* before = i ? &tokens[i - 1] : nullptr;
        const bool isCommand = t.kind == kCommand || t.kind == kBareCommand;
        if (isCommand) {
            if (pending) {
                // A command directly followed by another, as m in "ml5,5", has no numbers and is
                // dropped.
                const bool afterCommand = before && (before->kind == kCommand || before->kind == kBareCommand);
                if (!afterCommand) {
                    // A comma just before the next command stands for a missing number: in
                    // "m5,l9,9" the m gets 5 and 0.
                    if (before && before->kind == kComma)
                        numbers.push_back(0);
                    Apply(command, numbers);
                }
            }
            pending = false;
            numbers.clear();
            if (t.kind == kCommand) {
                pending = true;
                command = t.command;
            } else {
                Apply(t.command, {});
            }
            continue;
        }
        // Numbers before the first command, or after one that takes none, belong to nothing.
        if (!pending)
            continue;
        // The last token has no successor to complete it, so anything but a number counts as 0:
        // "m5," gives (5,0).
        if (i + 1 == tokens.size()) {
            if (t.kind == kNumber)
                numbers.push_back(t.number);
            else
                numbers.push_back(0);
            break;
        }
        switch (t.kind) {
        case kNumber: numbers.push_back(t.number); break;
        case kComma:
            // A comma after a number only separates. One that follows anything else marks an
            // omitted value, so "1,,2" is read as 1, 0, 2.
            if (!before || before->kind != kNumber)
                numbers.push_back(0);
            break;
        case kOther:
            if (before && before->kind == kComma)
                numbers.push_back(0);
            break;
        default: break;
        }
    }
    // Applies the last command, which no later command has completed.
    if (pending)
        Apply(command, numbers);
}

void CVmlPathParser::ScaleToRect(int width, int height, int left, int top, int cw, int ch)
{
    // A coordinate size of zero or less is taken as 1 to avoid dividing by zero. With width 1440,
    // cw 21600 and left 100, x 10800 becomes 100 + 720 = 820.
    const int64_t w = std::max(cw, 1), h = std::max(ch, 1);
    for (TPoint& p : points)
        p = {Clamp(left + int64_t(width) * p.x / w), Clamp(top + int64_t(height) * p.y / h)};
}

// Appends to points without clearing it. Runs of separators count as one, so an empty entry is
// skipped rather than read as 0 as in a path, and an odd last value is dropped.
void ParseVmlPoints(QStringView text, std::vector<TPoint>& points)
{
    std::vector<int> values;
    qsizetype start = -1;
    const auto flush = [&](qsizetype end) {
        if (start >= 0)
            values.push_back(css::ParseLengthTwips(text.mid(start, end - start)));
        start = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u',' || c == u'\t' || c == u'\r' || c == u'\n')
            flush(i);
        else if (start < 0)
            start = i;
    }
    flush(text.size());
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        points.push_back({values[i], values[i + 1]});
}

// The result is the place in the list counted from 1, so the order of the names matters: "diamond"
// gives 4. The match is exact and case-sensitive, and any other text gives 0.
int ParseArrowName(QStringView text)
{
    static const char16_t* const kNames[] = {u"block", u"classic", u"open", u"diamond", u"oval"};
    for (int i = 0; i < 5; ++i)
        if (text == QStringView(kNames[i]))
            return i + 1;
    return 0;
}

// Returns 0 for a type not in the table. Several types share a code, for example 2 and 176 both
// give 207, so the table cannot be turned round to recover the type.
int MapVmlShapeTypeToShapeCode(int n)
{
    static constexpr int kTable[][2] = {
        {1, 200},   {2, 207},   {3, 107},   {4, 120},   {5, 100},   {6, 105},   {7, 110},   {8, 115},   {9, 101},
        {10, 106},  {11, 111},  {12, 308},  {13, 500},  {15, 534},  {16, 126},  {21, 116},  {22, 121},  {23, 117},
        {41, 434},  {42, 429},  {43, 435},  {44, 422},  {45, 417},  {46, 423},  {47, 418},  {48, 413},  {49, 419},
        {50, 420},  {51, 415},  {52, 421},  {53, 306},  {54, 301},  {55, 541},  {56, 125},  {57, 122},  {58, 304},
        {59, 309},  {60, 319},  {61, 400},  {62, 424},  {63, 426},  {64, 307},  {65, 129},  {66, 507},  {67, 508},
        {68, 501},  {69, 600},  {70, 604},  {71, 313},  {72, 318},  {73, 108},  {74, 103},  {76, 618},  {77, 539},
        {78, 532},  {79, 533},  {80, 540},  {81, 601},  {82, 605},  {83, 619},  {84, 102},  {85, 104},  {86, 109},
        {87, 114},  {88, 119},  {89, 613},  {90, 536},  {91, 506},  {92, 314},  {93, 520},  {94, 527},  {95, 127},
        {96, 112},  {97, 311},  {98, 302},  {99, 128},  {101, 513}, {102, 537}, {103, 538}, {104, 531}, {105, 530},
        {106, 436}, {107, 315}, {108, 310}, {109, 200}, {110, 205}, {111, 212}, {112, 217}, {113, 218}, {114, 239},
        {115, 240}, {116, 219}, {117, 226}, {118, 224}, {119, 238}, {120, 222}, {121, 236}, {122, 231}, {123, 221},
        {124, 228}, {125, 234}, {126, 241}, {127, 206}, {128, 213}, {130, 225}, {131, 237}, {132, 223}, {133, 230},
        {134, 233}, {135, 232}, {176, 207}, {177, 229}, {178, 428}, {179, 416}, {180, 412}, {181, 414}, {182, 611},
        {183, 113}, {184, 118}, {185, 123}, {186, 124}, {187, 303}, {188, 312},
    };
    for (const auto& p : kTable)
        if (p[0] == n)
            return p[1];
    return 0;
}

// Reads a sign, digits and a fraction, then scales by the group if there is one and by the unit
// otherwise. Text without a number gives 0.
int ParseVmlLength(QStringView text, bool inShape, const VmlGroupSpace* group, bool horizontal, bool position,
                   bool addOrigin)
{
    const QString t = text.trimmed().toString();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    double value = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i)
        value = std::min(value * 10 + (t[i].unicode() - u'0'), 1e9);
    if (i < t.size() && t[i] == u'.') {
        double scale = 0.1;
        for (++i; i < t.size() && IsDigit(t[i]); ++i, scale /= 10)
            value += (t[i].unicode() - u'0') * scale;
    }
    if (negative)
        value = -value;
    // Inside a group the number is in the group's own coordinates and any unit is ignored. Only a
    // position subtracts the origin: with origin 1000, size 2000 and extent 4000, position 1500
    // gives 500 * 4000 / 2000 = 1000, while length 1500 gives 3000.
    if (group) {
        const int64_t origin = horizontal ? group->originX : group->originY;
        const int64_t extent = horizontal ? int64_t(group->right) - group->left : int64_t(group->bottom) - group->top;
        const int64_t size = std::max(horizontal ? group->coordWidth : group->coordHeight, 1);
        const int64_t number = int64_t(value);
        int64_t r = position ? (number - origin) * extent / size : number * extent / size;
        if (addOrigin)
            r += horizontal ? group->left : group->top;
        return Clamp(r);
    }
    const QString unit = t.mid(i).trimmed().toLower();
    // Pixels and points drop the fraction before scaling, so "1.5pt" gives 20 twips. Picas are cut
    // only after conversion to points, so "1.5pc" is 18 points, or 360.
    const int64_t whole = int64_t(value);
    if (unit == u"px")
        return Clamp(whole * 15);
    if (unit == u"pt")
        return Clamp(whole * 20);
    if (unit == u"pc")
        return Clamp(int64_t(value * 12) * 20);
    if (unit == u"mm" || unit == u"cm" || unit == u"in") {
        // Metric lengths and inches go through whole millimetres, at 1440 twips to 25.4 mm: "1cm"
        // is 10 mm and gives 566.
        const double mm = unit == u"mm" ? value : unit == u"cm" ? value * 10 : value * 25.4;
        return Clamp(int64_t(mm) * 14400 / 254);
    }
    // Without a known unit the number is kept as it is within a shape and taken as pixels
    // elsewhere: 10 gives 10 or 150.
    return Clamp(inShape ? whole : whole * 15);
}
