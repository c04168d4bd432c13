/*
 * Turns a loaded 4.50 document into an XP document, beginning with the shared routines for
 * rounding, angles, curve points, colours, fonts and code tables. Build45ToXp runs one Upgrade
 * object over both documents. It writes the document record and the attribute tables first, then
 * converts pages and their objects recursively through ConvertObject, and last fills the page
 * sizes, form grid and highest id. Text, pictures and embedded objects found on the way append to
 * bookmark, field, image and numbering state kept in the XP document and in Upgrade, so the order
 * of conversion decides their numbers. Lengths arrive as 300ths of an inch or as millimetres and
 * leave as twips, or as 5760ths of an inch for text measures.
 */
#include "flatupgrade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fontconfig/fontconfig.h>

#include "framework/codepage.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "imagestore.h"
#include "migrate.h"
#include "ole1stream.h"
#include "framework/storage/compoundfile.h"
#include "xpattributes.h"
#include "xpdocument.h"
#include "xprecords.h"
#include "xptext.h"
#include "version.h"

namespace dcmg {

// ---- shared routines

int32_t MulDiv45(int64_t a, int64_t b, int64_t c)
{
    // A zero divisor gives -1 instead of a division fault, so a caller sees a small negative
    // length.
    if (c == 0)
        return -1;
    // The product is formed in 64 bits. TruncF's limit of 1e12 times the factor 14400 used below
    // is 1.44e16, which still fits.
    const int64_t p = a * b;
    const int64_t q = p / c, r = p % c;
    const bool negative = (p < 0) != (c < 0);
    int64_t result = q;
    // Halves round away from zero, judged on the remainder so that no floating point is involved.
    // 1 * 1440 / 300 has quotient 4 and remainder 240; 480 is at least 300, so the result is 5,
    // and -1 gives -5 in the same way.
    if (2 * std::llabs(r) >= std::llabs(c))
        result += negative ? -1 : 1;
    return int32_t(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// The direction from the first point to the second in degrees from 0 up to 360, counter-clockwise
// as seen on a page whose y grows downwards; dy is therefore taken as y1 - y2. Equal points give
// 0. From (0,0) to (10,10) dy is -10, the arctangent is -45 and the result 315; to (-10,-10) the
// arctangent is again -45 but dx is negative, so 180 is added and the result is 135.
double LineAngle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y1 - y2;
    if (dx == 0)
        return dy == 0 ? 0 : dy > 0 ? 90 : 270;
    if (dy == 0)
        return dx > 0 ? 0 : 180;
    double a = std::atan(dy / dx) * 57.29577951308232;
    if (dx > 0)
        return dy < 0 ? a + 360 : a;
    return a + 180;
}

namespace {

// Ten-decimal values, used for the step angles as well as the loop limits below, so that a step
// count divides the full turn as the loops expect.
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;

// A float of the file truncated to a whole number; not-a-number and values beyond any length a
// document holds are pinned, so a damaged value converts to something rather than to nothing.
int64_t TruncF(double v)
{
    // Only not-a-number differs from itself. It has to be caught before the clamp, which would
    // pass it on to a cast with no defined result.
    if (!(v == v))
        return 0;
    return int64_t(std::trunc(std::clamp(v, -1e12, 1e12)));
}

// The clamp comes before the cast because converting a double outside the int range is undefined.
int ToInt(double v) { return int(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); }
// Round takes halves away from zero for both signs, so -2.5 becomes -3. RoundUp below adds a half
// whatever the sign and then truncates, so 2.5 becomes 3 but -2.5 becomes -2. EllipsePoints uses
// the first and ArcPoints the second, and swapping them moves points by one unit.
int Round(double v) { return ToInt(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
int RoundUp(double v) { return ToInt(std::trunc(v + 0.5)); }
int32_t C32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// b − a of two stored coordinates, pinned to 32 bits.
int32_t Span(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(b) - a, INT32_MIN, INT32_MAX)); }

} // namespace

// Corners of a polygon drawn around an ellipse centred on (0,0), for use as the control points of
// a curve. The corners lie at radius r / cos(theta), so the middle of each side touches the
// ellipse, up to rounding. With 12 steps theta is 15 degrees and the corners stand at 15, 45 and
// so on to 345 degrees. A radius of 100 gives corners at 103, since 103.5 is truncated.
std::vector<QPoint> EllipsePoints(int rx, int ry, int steps)
{
    if (steps <= 0)
        steps = 12;
    const double theta = kPi / steps;
    // Two zero radii would make r zero and the scaling by rx / r a division by zero, so r is at
    // least 1 there.
    const double r = std::max(rx, ry) ? std::max(rx, ry) : 1;
    const double k = std::trunc(r / std::cos(theta));
    std::vector<QPoint> points;
    for (double phi = theta; phi < kTwoPi; phi += 2 * theta) {
        const QPoint p(Round(k * std::cos(phi) * rx / r), Round(-k * std::sin(phi) * ry / r));
        // Small ellipses round neighbouring corners to the same point; only a repeat directly
        // after its twin is dropped.
        if (points.empty() || points.back() != p)
            points.push_back(p);
    }
    return points;
}

// Points of an arc about (0,0) with angles in radians and end expected beyond start: the start on
// the arc, control points outside it at r / cos(theta), the end on the arc, and last the centre. A
// quarter turn with 12 steps has control points 15, 45 and 75 degrees past its start, six points
// in all when the radius is large enough to keep them apart.
std::vector<QPoint> ArcPoints(int r, double start, double end, int steps)
{
    if (steps <= 0)
        steps = 12;
    const double theta = kPi / steps;
    const double k = std::trunc(r / std::cos(theta));
    std::vector<QPoint> points;
    const auto add = [&points](double x, double y) {
        const QPoint p(RoundUp(x), RoundUp(y));
        if (points.empty() || points.back() != p)
            points.push_back(p);
    };
    add(r * std::cos(start), -r * std::sin(start));
    // An arc no wider than one step of 2 * theta, 30 degrees by default, gets a single control
    // point at its middle angle, since the stepping loop would place it off centre.
    if (start + 2 * theta >= end) {
        const double mid = (start + end) / 2;
        add(k * std::cos(mid), -k * std::sin(mid));
    } else {
        for (double phi = start + theta; phi < end; phi += 2 * theta)
            add(k * std::cos(phi), -k * std::sin(phi));
    }
    add(r * std::cos(end), -r * std::sin(end));
    // The centre is added without the check for repeats, so it is the last point even when the arc
    // has shrunk to nothing.
    points.emplace_back(0, 0);
    return points;
}

namespace {

const uint8_t kColourTable[16][3] = {{255, 255, 255}, {0, 0, 0},       {192, 192, 192}, {255, 0, 0},
                                     {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 0, 255},
                                     {255, 0, 255},   {128, 128, 128}, {128, 0, 0},     {128, 128, 0},
                                     {0, 128, 0},     {0, 128, 128},   {0, 0, 128},     {128, 0, 128}};

} // namespace

// A palette index as a colour value with red in the low byte: index 3 gives 0x0000FF and index 7
// gives 0xFF0000. An index outside 0 to 15 gives 1, a near black, so an odd byte in a file still
// yields a colour.
uint32_t TableColour(int index)
{
    if (index < 0 || index > 15)
        return 1;
    const uint8_t* c = kColourTable[index];
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
}

// The palette entry with the smallest sum of channel differences; the top byte of the colour is
// ignored. The search starts from 765, the largest possible sum (3 * 255), with index 0. The
// strict comparison keeps the lower index on a tie. A red of 240 alone is 15 away from entry 3 and
// 112 away from entry 10, so it gives 3.
int NearestTableColour(uint32_t colour)
{
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    int best = 765, index = 0;
    for (int i = 0; i < 16; ++i) {
        const int d = std::abs(kColourTable[i][0] - r) + std::abs(kColourTable[i][1] - g) + std::abs(kColourTable[i][2] - b);
        if (d < best)
            best = d, index = i;
    }
    return index;
}

// The text after the last dot, without the dot. A dot in first place does not count, so ".profile"
// has no extension, while "a.tar.gz" gives "gz".
QString GetExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? path.mid(dot + 1) : QString();
}

// Changes the path in place and returns 1, or 0 for an empty path, which stays empty. The new
// extension may come bare, with a dot or as a whole file name, because only what follows its last
// dot is used: "photo.bmp" with "wmf", ".wmf" or "x.wmf" becomes "photo.wmf". An empty extension
// strips the old one together with its dot.
int ReplaceExtension(QString& path, const QString& extension)
{
    if (path.isEmpty())
        return 0;
    const qsizetype own = extension.lastIndexOf(QLatin1Char('.'));
    const QString ext = own >= 0 ? extension.mid(own + 1) : extension;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        path += QLatin1Char('.') + ext;
        return 1;
    }
    path.truncate(dot);
    if (!ext.isEmpty())
        path += QLatin1Char('.') + ext;
    return 1;
}

// Splits code page 949 text into one 16-bit unit per character without converting to Unicode: a
// lead byte of 0x81 to 0xFE is joined with a following non-zero byte, and a carriage return with
// line feed becomes a single 10. The bytes 41 B0 A1 0D 0A give 0x41, 0xB0A1 and 10. A lead byte at
// the very end stays a unit of its own. Reading stops at the first zero byte.
std::vector<uint16_t> Cp949ToCodes(const QByteArray& text)
{
    std::vector<uint16_t> codes;
    const auto* b = reinterpret_cast<const uint8_t*>(text.constData());
    const qsizetype n = qstrnlen(text.constData(), text.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (b[i] >= 0x81 && b[i] <= 0xFE && i + 1 < n && b[i + 1] != 0) {
            codes.push_back(uint16_t(b[i] << 8 | b[i + 1]));
            ++i;
        } else if (b[i] == '\r' && i + 1 < n && b[i + 1] == '\n') {
            codes.push_back(10);
            ++i;
        } else {
            codes.push_back(b[i]);
        }
    }
    return codes;
}

namespace {

// Whether fontconfig knows a font of exactly this family.
bool FaceInstalled(const QString& face)
{
    if (face.isEmpty())
        return false;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray utf8 = face.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // FcFontList returns only fonts that match the pattern. FcFontMatch would hand back a
    // substitute for an unknown family, and then each name would seem installed. The list may be
    // null, and the pattern, object set and result are all released here.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

// Fills two 64-byte font entries, each with the first installed face among seven candidate names:
// string ids 10 to 16 for the first entry, 18 to 24 for the second. If none of the seven is
// installed the entry stays all zero. Fonts() then sets bytes 60 and 61 and puts both entries
// ahead of the document's own fonts.
void FindInstalledFonts(Bytes& first, Bytes& second)
{
    first.assign(64, 0);
    second.assign(64, 0);
    for (int which = 0; which < 2; ++which) {
        Bytes& out = which == 0 ? first : second;
        for (unsigned id = which == 0 ? 10 : 18, last = id + 6; id <= last; ++id) {
            const QString face = String(id);
            if (!FaceInstalled(face))
                continue;
            // The enumerated face's logical-font form: 10-point height at 96 dpi, normal weight,
            // the Hangul character set, a roman (serif) or swiss (sans) variable-pitch family.
            Set32(out, 0, uint32_t(-13));
            Set32(out, 16, 400);
            out[23] = 129;
            out[24] = 3, out[25] = 2, out[26] = 1;
            out[27] = which == 0 ? 0x12 : 0x22;
            const QByteArray bytes = fw::UnicodeToAnsi(face);
            // At most 31 bytes of the name are copied from byte 28, so byte 59 stays zero and ends
            // the name.
            std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), 31), out.begin() + 28);
            break;
        }
    }
}

namespace {

// Whole line widths paired with float values in ten-thousandths: 6 stands for 1.1338. Both
// directions search this table first, so these ten widths survive a trip there and back exactly.
const std::pair<int, int> kWidths[] = {{6, 11338},     {11, 22677},    {23, 45354},    {34, 68031},    {45, 90708},
                                       {57, 113386},   {113, 226772},  {170, 340157},  {227, 453543},  {284, 566929}};

} // namespace

float LineWidthToMillimetres(int width)
{
    for (auto [w, mm] : kWidths)
        if (w == width)
            return float(mm) * 0.0001f;
    return float(MulDiv45(int64_t(width) * 10, 254, 14400));
}

int MillimetresToLineWidth(float millimetres)
{
    // The float is only close to its table value, and truncation may lose another unit, so a
    // difference of 1 in ten-thousandths still counts as a match: 11337 to 11339 all give width 6.
    const int64_t v = TruncF(double(millimetres) * 10000);
    for (auto [w, mm] : kWidths)
        if (std::abs(mm - v) < 2)
            return w;
    // Outside the table the width is computed in tenths and then rounded. A value of 1.0 gives
    // 14400 * 1000 / 254000 = 56.7, rounded to 57 tenths, and the last digit 7 takes it up to 6.
    // Negative results are cut towards zero.
    const int t = MulDiv45(14400, TruncF((double(millimetres) * 1000)), 254000);
    if (t < 0)
        return t / 10;
    return t % 10 > 4 ? t / 10 + 1 : t / 10;
}

// The highest class whose lower limit the width reaches, searched from the top: 10 lies between
// the limits 9 and 11 and gives class 5, and 56 or more gives class 10. Negative widths count as
// class 0.
int CellLineWidthClass(int32_t width)
{
    static const int t[] = {0, 1, 2, 4, 6, 9, 11, 22, 34, 45, 56};
    if (width < 0)
        return 0;
    for (int i = 10; i >= 0; --i)
        if (width >= t[i])
            return i;
    return 0;
}

// Gradient codes by table, with 1 for a code outside 0 to 17. Codes 15 and 16 both become 10, so
// the way back cannot tell them apart.
int GradientTo45Xp(int code)
{
    static const int table[] = {1, 6, 7, 4, 5, 16, 17, 2, 3, 23, 22, 21, 20, 11, 9, 10, 10, 0};
    return code >= 0 && code < 18 ? table[code] : 1;
}

// Slide transitions by table, with 1 for a code outside 0 to 34. Several old codes share a new
// one, for instance 1 and 10 both give 4, so the mapping has no exact inverse.
int TransitionToXp(int code)
{
    static const int table[] = {0,  4,  3,  5,  6,  7,  8,  1,  2,  3,  4,  5,  6,  7,  8,  20, 17, 18,
                                37, 38, 39, 40, 45, 46, 47, 48, 16, 15, 41, 42, 43, 44, 10, 9,  59};
    return code >= 0 && code < 35 ? table[code] : 1;
}

// A reordering of the codes 0 to 5 in which 1 to 4 change places; anything else becomes 0.
int DisplayCode(int code)
{
    static const int table[] = {0, 3, 4, 1, 2, 5};
    return code >= 0 && code < 6 ? table[code] : 0;
}

// ---- the upgrade

namespace {

// A zero-filled record of the given size, marked present. The converters below write only the
// fields that differ from zero, so a field not mentioned there is meant to be zero.
XpElement Fresh(uint32_t tag, size_t size)
{
    XpElement e;
    e.tag = tag;
    e.fixed.assign(size, 0);
    e.present = true;
    return e;
}

void SetI32(XpElement& e, size_t off, int32_t v) { e.SetU32(off, uint32_t(v)); }
void SetU8(XpElement& e, size_t off, uint8_t v)
{
    // A write beyond the fixed part is dropped, so the record keeps its size.
    if (off < e.fixed.size())
        e.fixed[off] = v;
}

// 300ths of an inch to twips, rounded: 300 gives 1440 and 1 gives 5 (4.8).
int32_t Tw(int64_t v) { return MulDiv45(v, 1440, 300); }
// Whole millimetres to twips, rounded: 1 gives 57 and 210 gives 11906.
int32_t MmTw(int64_t v) { return MulDiv45(v, 14400, 254); }
// Millimetres with a fraction to twips. One decimal is kept by working in tenths, and the final
// division truncates, so 210 gives 119055 / 10 = 11905, one less than MmTw(210). Comparing lengths
// made by the two routines has to allow for that twip.
int32_t PageMm(float f) { return MulDiv45(TruncF((double(f) * 10)), 14400, 254) / 10; }
// 300ths of an inch to 5760ths, a factor of 19.2, truncated: 3 gives 57. The float constant lies a
// little above 1/300, so positive values that divide evenly, such as 10 to 192, do not fall one
// short when truncated. UnitRounded adds a half first and gives 58 for 3.
int32_t Unit(int64_t v) { return int32_t(std::trunc(double(v) * 5760.0 * double(0.0033333334f))); }
int32_t UnitRounded(int64_t v) { return int32_t(std::trunc(double(v) * 5760.0 * double(0.0033333334f) + 0.5)); }
uint32_t Rgb(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
// A cell colour (blue in the low byte) as an XP colour value.
uint32_t CellColour(uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }

// A fixed-width text field up to its first zero byte, or all max bytes when the field is full and
// has no terminator.
QByteArray CString(const uint8_t* p, size_t max) { return QByteArray(reinterpret_cast<const char*>(p), qsizetype(qstrnlen(reinterpret_cast<const char*>(p), max))); }

// The layout kinds whose text area is worked out from the page size in the header and the first
// body page's margins. Layout, ConvertObject and FormGrid all ask here, so that column size, text
// frame and grid agree; the remaining kinds keep the measures stored with each page.
bool FormLayout(uint8_t kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 9; }

} // namespace

// Makes a 96-byte paragraph record from a packed 39-byte 4.50 paragraph shape. Document defaults,
// the shape table and the styles all come through here.
XpElement ConvertParagraphShape45(const Bytes& s)
{
    XpElement e = Fresh(kTagParaAtt, 96);
    const uint8_t align = B8(s, 0);
    SetU8(e, 0, align <= 4 ? uint8_t(align | 0x40) : align == 5 ? 3 : align == 6 ? 0xC3 : 0);
    e.SetU16(2, uint16_t(Unit(BI16(s, 1))));
    e.SetU16(4, uint16_t(Unit(BI16(s, 3))));
    e.SetU16(6, uint16_t(Unit(BI16(s, 5))));
    e.SetU16(8, uint16_t(Unit(BI16(s, 7))));
    // The second measure is stored as the amount by which it exceeds the first, and never below
    // zero: 40 and 50 give Unit(10) = 192, while 50 and 40 give 0.
    SetI32(e, 12, BI16(s, 9) < BI16(s, 7) ? 0 : Unit(int(BI16(s, 9)) - BI16(s, 7)));
    // Tabs: evenly spaced positions are the default width; otherwise the positions before the
    // last change of spacing are explicit.
    int16_t t[10];
    for (int i = 0; i < 10; ++i)
        t[i] = BI16(s, 11 + size_t(2 * i));
    // Even means that each step equals the first position, as in 30, 60, 90. Ten zero positions
    // are even as well, and then a spacing of 30 is assumed, which gives 576.
    bool even = true;
    for (int i = 1; i < 10; ++i)
        if (t[i] - t[i - 1] != t[0])
            even = false;
    int32_t defaultTab = 0;
    if (even) {
        defaultTab = UnitRounded(t[0] ? t[0] : 30);
    } else if (t[1] - t[0] == 0) {
        defaultTab = 576;
    } else {
        // n ends up at the last position where the spacing changes; steps of zero are ignored, so
        // repeated positions at the end do not count. For 30, 60, 100, 140 and on by 40, the
        // change is at index 2: 576 and 1152 become explicit stops and the spacing of 40 gives a
        // default width of 768.
        int spacing = t[1] - t[0], n = 0;
        for (int i = 1; i < 10; ++i) {
            const int diff = t[i] - t[i - 1];
            if (diff != 0 && diff != spacing)
                spacing = diff, n = i;
        }
        for (int i = 0; i < n; ++i)
            e.SetU16(16 + size_t(2 * i), uint16_t(UnitRounded(t[i])));
        defaultTab = UnitRounded(spacing);
    }
    e.SetU16(66, uint16_t(defaultTab));
    // Index 0 to 9 selects a combination of border sides; a larger index gives no sides.
    static const uint8_t sides[] = {0, 1, 2, 4, 8, 3, 12, 16, 15, 47};
    SetU8(e, 68, B8(s, 31) < 10 ? sides[B8(s, 31)] : 0);
    const uint8_t lineKind = B8(s, 34);
    SetU8(e, 69, lineKind >= 4 && lineKind <= 7 ? uint8_t(lineKind + 2) : 1);
    SetU8(e, 70, B8(s, 33));
    SetU8(e, 71, uint8_t(UnitRounded(B8(s, 36))));
    static const int widths[] = {10, 20, 40, 60};
    // Line widths in hundredths of a millimetre, turned into whole twips by truncation: 10, 20, 40
    // and 60 become 5, 11, 22 and 34. Kinds 4 to 7 use the thinnest width and change the style
    // byte instead.
    const int w = lineKind < 4 ? widths[lineKind] : lineKind <= 7 ? 10 : 0;
    SetI32(e, 72, w * 144 / 254);
    // Two palette indexes share one byte, the high half for the first colour and the low half for
    // the second, so neither can exceed 15.
    e.SetU32(76, TableColour(B8(s, 32) >> 4));
    e.SetU32(80, TableColour(B8(s, 32) & 15));
    e.SetU32(84, 0xFFFFFF);
    e.SetU32(88, TableColour(B8(s, 35)));
    return e;
}

// Makes a 40-byte character record from a packed 25-byte 4.50 character shape. The font numbers
// are raised by 2 because Fonts() places two fonts of its own before the document's; the two
// places have to change together. The first font number and the size are each written twice. The
// colours are three bytes long, and the byte behind each one is a separate field, which is why Rgb
// is used and not a 32-bit read.
XpElement ConvertCharShape45(const Bytes& s)
{
    XpElement e = Fresh(kTagTextAtt, 40);
    e.SetU16(0, uint16_t(B16(s, 0) + 2));
    e.SetU16(2, uint16_t(B16(s, 2) + 2));
    e.SetU16(4, uint16_t(B16(s, 0) + 2));
    e.SetU16(6, uint16_t(Unit(B16(s, 4))));
    e.SetU16(8, uint16_t(Unit(B16(s, 4))));
    e.SetU16(12, B16(s, 6));
    SetU8(e, 14, B8(s, 8)), SetU8(e, 15, B8(s, 24)), SetU8(e, 16, B8(s, 9)), SetU8(e, 17, B8(s, 10));
    e.SetU16(18, uint16_t(Unit(BI16(s, 11))));
    e.SetU16(20, uint16_t(Unit(BI16(s, 13))));
    e.SetU32(28, Rgb(s.data() + 15));
    e.SetU32(32, Rgb(s.data() + 19));
    SetU8(e, 36, B8(s, 18)), SetU8(e, 37, B8(s, 22)), SetU8(e, 38, B8(s, 23));
    return e;
}

namespace {

// One conversion run. It reads the 4.50 document d and fills the XP document x, and also holds
// what later steps need from earlier ones: which character shapes used the old Hangul font and how
// many embedded objects have been numbered. It appends to the lists in x, so an object is meant
// for a single Run on an empty document.
class Upgrade {
public:
    Upgrade(TC45Document& doc, TCXpDocument& xp) : d(doc), x(xp) {}

    // The attributes come before any object, because converting text needs the font findings and
    // adds to the bookmark, field and table records made there. FormGrid changes flags that
    // DocumentRecord wrote, so it follows it, and PageSizes writes into a vector record made by
    // Attributes. The highest id is stored last because a blank body page takes a new one.
    void Run()
    {
        DocumentRecord();
        Attributes();
        x.m_attachments.m_record = Fresh(kTagAttachArray, 4);
        x.m_anchoredFrames.m_record = Fresh(kTagFrameList, 4);
        for (const auto& o : d.m_anchored)
            x.m_anchoredFrames.m_frames.push_back(ConvertObject(*o, nullptr, true));
        const int slotCount = d.SlotCount();
        // Slots 0 and 1 are master pages, the second used only when header byte 281 is 2; body
        // pages start at slot 2. Empty slots are skipped, and positions count the pages made, so
        // they run from 1 without gaps.
        const int masters = d.m_header[281] == 2 ? 2 : 1;
        for (int i = 0; i < std::min(masters, slotCount); ++i)
            if (d.m_pages[size_t(i)])
                x.m_masterPages.m_pages.push_back(BuildPage(*d.m_pages[size_t(i)], int(x.m_masterPages.m_pages.size()) + 1));
        for (int i = 2; i < slotCount; ++i)
            if (d.m_pages[size_t(i)])
                x.m_bodyPages.m_pages.push_back(BuildPage(*d.m_pages[size_t(i)], int(x.m_bodyPages.m_pages.size()) + 1));
        if (x.m_masterPages.m_pages.empty())
            throw fw::UserException(); // an XP document has at least one master page
        if (x.m_bodyPages.m_pages.empty())
            x.m_bodyPages.m_pages.push_back(BlankBodyPage());
        PageSizes();
        FormGrid();
        x.m_record.SetU32(4, d.m_lastId);
    }

private:
    const Bytes& H() const { return d.m_header; }
    uint8_t H8(size_t off) const { return H()[off]; }
    uint16_t H16(size_t off) const { return B16(H(), off); }
    // The page in slot 2, or null when the document ends earlier or the slot is empty; callers
    // test for null.
    const TC45Page* FirstBodyPage() const { return d.m_pages.size() > 2 ? d.m_pages[2].get() : nullptr; }

    // A file whose page numbers leave no body page still opens with one: the first master
    // page's paper and layout, and an empty body text within its margins.
    std::unique_ptr<TCXpPage> BlankBodyPage()
    {
        // A 4.50 page is put together and sent through BuildPage, so the blank page gets the same
        // layout, frames and settings as one read from a file.
        TC45Page page;
        page.record = d.m_pages[0]->record;
        Set16(page.record, 0, std::max<uint16_t>(1, H16(270)));
        page.slot = 2;
        auto text = std::make_unique<TC45Object>();
        text->record[0] = 2;
        text->hasPayload = true;
        text->page = &page;
        // Millimetres to 300ths of an inch, the unit in which object rectangles are stored: 210
        // gives 2480.
        const auto mm = [](uint16_t v) { return int32_t(MulDiv45(v, 3000, 254)); };
        const Bytes& r = page.record;
        const int32_t width = mm(uint16_t(std::clamp<int64_t>(TruncF(BF32(r, 3)), 0, 0xFFFF)));
        const int32_t height = mm(uint16_t(std::clamp<int64_t>(TruncF(BF32(r, 7)), 0, 0xFFFF)));
        Set32(text->record, 1, uint32_t(mm(B16(r, 18))));
        Set32(text->record, 5, uint32_t(mm(B16(r, 14))));
        // Right and bottom are the paper size less the margins, held at zero or more for margins
        // larger than the paper.
        Set32(text->record, 9, uint32_t(std::max(0, width - mm(B16(r, 20)))));
        Set32(text->record, 13, uint32_t(std::max(0, height - mm(B16(r, 16)))));
        Set32(text->record, 59, ++d.m_lastId);
        text->paragraphs.emplace_back();
        page.chains[0].push_back(std::move(text));
        return BuildPage(page, 1);
    }

    // Fills the document record: packed flags, four measures from the header and a text. Bit 2
    // comes from byte 324, bits 4 and 5 from byte 292, bits 14 and 15 from byte 325 and bit 16
    // from byte 944. FormGrid may later clear bits 14 and 15 and set others.
    void DocumentRecord()
    {
        XpElement& r = x.m_record = Fresh(kTagDocumentRecord, kXpDocumentRecordSize);
        uint32_t flags = 0;
        if (H8(324))
            flags |= 1u << 2;
        flags |= uint32_t(H8(292) & 3) << 4;
        flags |= uint32_t(H8(325) & 3) << 14;
        if (H8(944))
            flags |= 1u << 16;
        r.SetU32(0, flags);
        r.SetU32(12, 0xFFFFFFFF);
        SetI32(r, 16, MmTw(H16(297)));
        SetI32(r, 20, MmTw(H16(293)));
        SetI32(r, 24, MmTw(H16(299)));
        SetI32(r, 28, MmTw(H16(295)));
        SetU8(r, 32, (H8(940) & 0x80) ? 0x80 : 0);
        SetU8(r, 34, H8(940));
        SetU8(r, 35, H8(941));
        r.SetU16(36, H16(942));
        if (!d.m_stringRecord.empty()) {
            const QByteArray text = CString(d.m_stringRecord.data(), 260);
            // At most 259 bytes are copied to offset 40, so byte 299 stays zero as a terminator
            // and byte 300, which FormGrid uses, is not touched.
            std::copy_n(text.begin(), std::min<qsizetype>(text.size(), 259), r.fixed.begin() + 40);
        }
    }

    // Builds the attribute tables in dependency order. Fonts finds the old Hangul font that
    // TextAttributes and Styles look for, and the note settings and separator widths written here
    // are read again when FitNoteArea lays out each page.
    void Attributes()
    {
        TCXpAttributes& a = x.m_attributes;
        const uint8_t layout = H8(959);
        // Page numbering.
        XpElement& p = a.m_pagination.m_record = Fresh(kTagPagination, 8);
        SetU8(p, 0, H8(281) == 2 ? 1 : 0);
        SetU8(p, 1, H8(282) == 1 ? 1 : 0);
        p.SetU16(2, 1);
        p.SetU16(4, 176);
        XpElement entry = Fresh(0, 176);
        // Numbering starts at the header's first page number if that is not zero and not above the
        // last one. Otherwise it starts at 1 and the entry is marked 2 instead of 1.
        if (H16(270) != 0 && H16(270) <= H16(272))
            entry.SetU16(4, H16(270)), entry.SetU16(0, 1);
        else
            entry.SetU16(4, 1), entry.SetU16(0, 2);
        SetU8(entry, 16, H8(283) == 1 ? 1 : H8(283) == 2 ? 2 : 0);
        if (FormLayout(layout)) {
            SetU8(entry, 6, 0), SetU8(entry, 7, 2);
            entry.SetU16(10, 5), entry.SetU16(12, 200);
            entry.SetU32(24, Rgb(d.m_pageFrameColour.data()));
        } else {
            SetU8(entry, 6, 2), SetU8(entry, 7, 1);
            entry.SetU16(8, uint16_t(MmTw(2)));
            entry.SetU16(12, 200);
            SetU8(entry, 17, 1);
            SetU8(entry, 18, uint8_t(10 * 144 / 254));
            SetU8(entry, 19, 2);
            // Outside the form layouts the page number stands between "- " and " -"; the text
            // after it has its own field 40 bytes further on.
            std::memcpy(entry.fixed.data() + 32, "- ", 2);
            std::memcpy(entry.fixed.data() + 72, " -", 2);
        }
        p.tail = entry.fixed;

        // Bookmarks, notes with their separator lines, captions, book binding.
        TCXpTypesetInfo& t = a.m_typeset;
        t.m_bookmarks.m_record = Fresh(kTagBookmarkArray, 4);
        t.m_bookmarks.m_record.SetU16(0, 1);
        const QByteArray mark = CString(H().data() + 326, 6);
        XpElement& n0 = t.m_notes[0] = Fresh(kTagNote, 20);
        SetI32(n0, 0, MmTw(BI16(H(), 339)));
        SetI32(n0, 4, MmTw(H16(337)));
        n0.SetU16(8, 1);
        n0.SetU16(10, H16(343));
        n0.SetU16(12, H16(345));
        // The mark's length is stored here and its characters go into the tail. The reader of the
        // record needs both to agree, so the length is taken from the same cut text.
        n0.SetU16(14, uint16_t(mark.size()));
        SetU8(n0, 16, H8(341)), SetU8(n0, 17, H8(342)), SetU8(n0, 18, H8(332));
        n0.tail.assign(mark.begin(), mark.end());
        XpElement& n1 = t.m_notes[1] = Fresh(kTagNote, 20);
        SetI32(n1, 0, MmTw(1));
        SetI32(n1, 4, MmTw(50));
        n1.SetU16(8, 1);
        n1.SetU16(10, d.m_numbering.empty() ? 1 : B16(d.m_numbering, 8));
        n1.SetU16(12, H16(673));
        n1.SetU16(14, 3);
        SetU8(n1, 17, 1);
        n1.tail = {'(', '#', ')'};
        for (int i = 0; i < 2; ++i) {
            t.m_separators[i].Reset();
            t.m_separators[i].m_grapAtt.SetU32(0, 0);
        }
        // The separator's line width is kept as the pen width. FitNoteArea adds it to the note
        // spacing when note byte 18 is set.
        t.m_separators[0].m_pen.SetU32(0, uint32_t(PageMm(BF32(H(), 333))));
        t.m_captionArray = Fresh(kTagCaptionArray, 8);
        XpElement& bind = t.m_bookBinding = Fresh(kTagBookBinding, 4);
        bind.SetU16(0, H16(664));
        SetU8(bind, 2, H8(668));
        std::vector<QByteArray> strings;
        // Zero-terminated strings are read one after another until the block ends or the header's
        // count is reached. Each step goes past the terminator, and the length limit keeps a
        // string without one inside the block.
        for (size_t at = 0; at < d.m_stringBlock.size() && strings.size() < H16(664);) {
            const QByteArray s = CString(d.m_stringBlock.data() + at, d.m_stringBlock.size() - at);
            strings.push_back(s);
            at += size_t(s.size()) + 1;
        }
        // The count is written again from the strings really found: with 5 announced and 3 in the
        // block, 3 is stored. The tail then holds all 16-bit lengths first and the characters
        // after them, in the same order.
        bind.SetU16(0, uint16_t(strings.size()));
        for (const QByteArray& s : strings) {
            uint8_t len[2];
            fw::PutU16(len, uint16_t(s.size()));
            bind.tail.insert(bind.tail.end(), len, len + 2);
        }
        for (const QByteArray& s : strings)
            bind.tail.insert(bind.tail.end(), s.begin(), s.end());

        Fonts();
        ParagraphAttributes();
        TextAttributes();
        Styles();
        a.m_fields.m_record = Fresh(kTagFieldArray, 4);
        // The table starts empty: the XP reader takes no field of the base kind 0x11010301, so the
        // placeholder "Field1" is not written (hyperlink fields count from 1).

        a.m_grapAtt.Reset();
        a.m_bullets.m_record = Fresh(kTagBulletArray, 4);

        XpElement& op = a.m_zelOp.m_record = Fresh(kTagZelOp, 48);
        op.SetU32(0, 96);
        op.SetU32(4, 96);
        uint8_t b0 = 0;
        // Five switches become bits 0 to 4, and two more become bits 6 and 7; bit 5 stays clear.
        for (int i = 0; i < 5; ++i)
            b0 |= uint8_t((H8(284 + size_t(i)) & 1) << i);
        b0 |= uint8_t((H8(290) & 1) << 6);
        b0 |= uint8_t((H8(291) & 1) << 7);
        SetU8(op, 8, b0);
        SetU8(op, 9, (H8(722) >> 1) & 3);
        SetU8(op, 10, 0x20);
        SetU8(op, 11, 3);
        op.SetU16(14, 100);
        op.SetU16(16, 1);
        op.SetU16(18, 1);
        SetI32(op, 28, Tw(BI32(H(), 693)));
        SetI32(op, 32, Tw(BI32(H(), 697)));
        a.m_zelOp.m_vectors = Fresh(kTagVectorArray, 4);

        a.m_tableManager.m_record = Fresh(kTagTableManager, 4);
        XpElement& label = a.m_label.m_record = Fresh(kTagLabel, 52);
        // Label measures are taken over only when the header carries the letters LBL at bytes 419
        // to 421; otherwise the label record stays zero.
        if (H8(419) == 'L' && H8(420) == 'B' && H8(421) == 'L') {
            std::memcpy(label.fixed.data() + 44, H().data() + 398, 5);
            for (int i = 0; i < 4; ++i)
                label.SetU32(size_t(4 * i), B32(H(), 403 + size_t(4 * i)));
            for (int i = 0; i < 6; ++i)
                label.SetU32(16 + size_t(4 * i), B32(H(), 423 + size_t(4 * i)));
            SetU8(label, 42, 1);
        }
        a.m_namedItems.m_record = Fresh(kTagNamedItemList, 4);
        PresentSettings();
    }

    // Writes the font table as two installed fonts followed by the document's own, so the
    // document's font k stands at position k + 2. Each entry is 64 bytes, 60 of them from byte 4
    // of the old entry and the two type bytes moved to the end. Along the way it notes the index
    // of the old Hangul font by its face name.
    void Fonts()
    {
        Bytes first, second;
        FindInstalledFonts(first, second);
        first[60] = 10, first[61] = 1;
        second[60] = 20, second[61] = 1;
        XpElement& f = x.m_attributes.m_fonts.m_record = Fresh(kTagFontArray, 4);
        f.SetU32(0, uint32_t(d.m_fonts.size() + 2));
        f.tail = first;
        f.tail.insert(f.tail.end(), second.begin(), second.end());
        const QString oldHangul = QString::fromUtf8("Zelmar고어명조");
        for (size_t k = 0; k < d.m_fonts.size(); ++k) {
            const Bytes& font = d.m_fonts[k];
            Bytes entry(64, 0);
            std::copy(font.begin() + 4, font.begin() + 64, entry.begin());
            entry[60] = font[2];
            entry[61] = font[3];
            f.tail.insert(f.tail.end(), entry.begin(), entry.end());
            if (DecodeBytes(font.data() + 32, 32, 949) == oldHangul)
                m_oldHangulFont = int(k);
        }
    }

    XpElement ConvertCharShape(Bytes s, uint16_t index, bool collect)
    {
        // Index 0 doubles as "no such font". A shape that uses the old Hangul font is switched to
        // font 0, and its number is noted so that BuildLine can mark the characters that carry it.
        if (m_oldHangulFont > 0 && B16(s, 0) == uint16_t(m_oldHangulFont)) {
            Set16(s, 0, 0);
            // Only entries of the shape table are collected, since text refers to shapes by their
            // place there; the default shape and the style shapes have no such number.
            if (collect)
                m_oldHangulShapes.push_back(index);
        }
        return ConvertCharShape45(s);
    }

    void ParagraphAttributes()
    {
        TCXpParaAttArray& p = x.m_attributes.m_paraAtts;
        p.m_record = Fresh(kTagParaAttArray, 100);
        // The default paragraph shape is the 39 header bytes from 754 on. Its 96 converted bytes
        // follow a 4-byte prefix, which makes the record's 100.
        const XpElement def = ConvertParagraphShape45(Bytes(H().begin() + 754, H().begin() + 793));
        std::copy(def.fixed.begin(), def.fixed.end(), p.m_record.fixed.begin() + 4);
        for (const Bytes& s : d.m_paraShapes)
            p.m_items.push_back(ConvertParagraphShape45(s));
    }

    void TextAttributes()
    {
        TCXpTextAttArray& t = x.m_attributes.m_textAtts;
        t.m_record = Fresh(kTagTextAttArray, 44);
        // The default character shape is the 25 header bytes just before the paragraph default.
        // Its 40 converted bytes follow the 4-byte prefix. It goes through ConvertCharShape with
        // collect false, so it notes no shape number.
        const XpElement def = ConvertCharShape(Bytes(H().begin() + 729, H().begin() + 754), 0, false);
        std::copy(def.fixed.begin(), def.fixed.end(), t.m_record.fixed.begin() + 4);
        for (size_t i = 0; i < d.m_charShapes.size(); ++i)
            t.m_items.push_back(ConvertCharShape(d.m_charShapes[i], uint16_t(i), true));
    }

    // Each 124-byte style holds three names of 20 bytes, a paragraph shape at 60 and a character
    // shape at 99. In the new record the character shape lies at 8 and the paragraph shape at 48.
    // The name lengths are at 2, 4 and 6, and the names follow in the tail in that order. Styles
    // are numbered from 1.
    void Styles()
    {
        TCXpStyleAttArray& s = x.m_attributes.m_styles;
        s.m_record = Fresh(kTagStyleArray, 4);
        uint16_t number = 1;
        for (const Bytes& entry : d.m_styles) {
            TCXpStyleAtt style;
            style.m_record = Fresh(kTagStyle, 164);
            style.m_record.SetU16(0, number++);
            const XpElement text = ConvertCharShape(Bytes(entry.begin() + 99, entry.begin() + 124), 0, false);
            const XpElement para = ConvertParagraphShape45(Bytes(entry.begin() + 60, entry.begin() + 99));
            std::copy(text.fixed.begin(), text.fixed.end(), style.m_record.fixed.begin() + 8);
            std::copy(para.fixed.begin(), para.fixed.end(), style.m_record.fixed.begin() + 48);
            style.m_record.SetU32(144, 0xFFFFFFFF);
            style.m_record.SetU32(148, 0xFFFFFFFF);
            for (int k = 0; k < 3; ++k) {
                const QByteArray name = CString(entry.data() + 20 * k, 20);
                style.m_record.SetU16(2 + size_t(2 * k), uint16_t(name.size()));
                style.m_record.tail.insert(style.m_record.tail.end(), name.begin(), name.end());
            }
            s.m_styles.push_back(std::move(style));
        }
    }

    // Appends a field and returns its number counted from 1, which text nodes use to refer to it.
    // The record gives the lengths of name and text; the tail holds the name's bytes first and
    // then the text as 16-bit units, so the two lengths are needed to find the border between
    // them.
    uint32_t AddField(uint32_t kind, uint32_t number, const QByteArray& name, const std::vector<uint16_t>& units, XpElement kindRecord)
    {
        TCXpField f;
        f.m_record = Fresh(kTagField, 24);
        f.m_record.SetU32(0, kind);
        f.m_record.SetU32(4, number);
        f.m_record.SetU32(12, uint32_t(units.size()));
        f.m_record.SetU16(16, uint16_t(name.size()));
        f.m_record.tail.assign(name.begin(), name.end());
        for (uint16_t u : units) {
            uint8_t b[2];
            fw::PutU16(b, u);
            f.m_record.tail.insert(f.m_record.tail.end(), b, b + 2);
        }
        f.m_kind = std::move(kindRecord);
        x.m_attributes.m_fields.m_fields.push_back(std::move(f));
        return uint32_t(x.m_attributes.m_fields.m_fields.size());
    }

    void PresentSettings()
    {
        TCXpPresentObj& p = x.m_attributes.m_present;
        XpElement& r = p.m_record = Fresh(kTagPresentObj, 76);
        p.m_sounds.m_record = Fresh(kTagSoundList, 4);
        const Bytes& s = d.m_presentation;
        // Without stored presentation settings fixed defaults are written and the flags stay zero.
        if (s.empty()) {
            r.SetU32(16, 0x800000);
            r.SetU32(24, 1);
            r.SetU32(32, 5);
            r.SetU32(36, 1);
            return;
        }
        uint32_t flags = 0;
        // Sets a flag bit when the 32-bit switch at the given offset is not zero. The offsets and
        // bits follow no common order, so each pair is listed separately.
        const auto bit = [&](size_t off, int b) {
            if (B32(s, off))
                flags |= 1u << b;
        };
        bit(8, 1), bit(0, 2), bit(4, 3), bit(40, 4), bit(32, 7), bit(24, 8);
        r.SetU32(4, uint32_t(DisplayCode(int(B32(s, 12)))));
        if (B32(s, 24))
            r.SetU32(36, uint32_t(TransitionToXp(int(B32(s, 28)))));
        if (B32(s, 32))
            r.SetU32(32, B32(s, 36));
        if (B32(s, 40)) {
            // A picture number of -1 stands for a gradient described by two colours and a
            // direction, and sets flag 5. Any other number is a background picture, which is
            // loaded into the image store.
            if (BI32(s, 44) == -1) {
                r.SetU32(16, B32(s, 48));
                r.SetU32(20, B32(s, 52));
                r.SetU32(24, uint32_t(GradientTo45Xp(int(B32(s, 56)))));
                flags |= 1u << 5;
            } else {
                r.SetU32(28, uint32_t(LoadBackground(x.m_images, BI32(s, 44))));
            }
        }
        if (B32(s, 60)) {
            r.SetU32(40, 1);
            r.tail.assign(8, 0);
            fw::PutU32(r.tail.data() + 4, B32(s, 64));
        }
        r.SetU32(12, flags);
        // The sound file is not carried: the sound list has no room for a file that is not there.
    }

    // Converts one page. Settings and both object chains come first, because the note area and the
    // header and footer frames are fitted to the finished main frames and margins. Those three
    // kinds of frame then go into the second list.
    std::unique_ptr<TCXpPage> BuildPage(const TC45Page& page, int position)
    {
        auto p = std::make_unique<TCXpPage>();
        XpElement& r = p->m_record = Fresh(kTagPage, 436);
        const int32_t width = PageMm(BF32(page.record, 3)), height = PageMm(BF32(page.record, 7));
        SetI32(r, 0, width);
        SetI32(r, 4, height);
        SetU8(r, 8, B8(page.record, 2));
        // Set to 1 for a page wider than it is high.
        SetU8(r, 9, height < width ? 1 : 0);
        r.SetU16(28, uint16_t(position));
        if (B8(page.record, 448)) {
            r.SetU16(30, B8(page.record, 12) == 2 ? 2 : 1);
            r.SetU32(32, 1);
        }
        Layout(page, r);
        HeaderFooterSettings(page, *p);
        // The anchored chain is converted before the main chain. Fields, bookmarks and embedded
        // objects are numbered as they are met, so reversing the loop would change those numbers.
        for (int c = 1; c >= 0; --c) {
            TCXpFrameList& list = c == 1 ? p->m_anchored : p->m_main;
            list.m_record = Fresh(kTagFrameList, 4);
            for (const auto& o : page.chains[c])
                if (o->Type() != 19 && o->Type() != 20)
                    list.m_frames.push_back(ConvertObject(*o, &page, false));
        }
        p->m_second.m_record = Fresh(kTagFrameList, 4);
        // The first main frame's byte 13 decides the direction for the whole page. The note area
        // and the header and footer frames take it over; with no main frame it is 0.
        const uint8_t turned = p->m_main.m_frames.empty() ? 0 : p->m_main.m_frames.front()->m_record.U8(13);
        if (page.attached) {
            auto f = ConvertObject(*page.attached, &page, false);
            f->m_record.SetU32(112, 33);
            SetU8(f->m_record, 13, turned);
            // The four inner distances are cleared first, since FitNoteArea then sets only the one
            // on the side where the notes begin.
            for (size_t off = 40; off <= 52; off += 4)
                f->m_record.SetU32(off, 0);
            FitNoteArea(*p, *f, turned);
            p->m_second.m_frames.push_back(std::move(f));
        }
        for (int k = 0; k < 2; ++k) {
            const auto& texts = k == 0 ? page.headers : page.footers;
            if (texts[0])
                p->m_second.m_frames.push_back(HeaderFooterFrame(page, *p, k, turned));
        }
        if (!page.presentPage.empty())
            PresentPage(page.presentPage, *p);
        return p;
    }

    void Layout(const TC45Page& page, XpElement& r)
    {
        const Bytes& s = page.record;
        // The layout block starts at byte 132 of the page record; FitNoteArea uses the same start,
        // and HeaderFooterFrame reads the margins there. Its first four words are the top, bottom,
        // left and right margins.
        const size_t L = 132;
        const uint8_t kind = H8(959);
        const TC45Page* first = FirstBodyPage();
        for (int i = 0; i < 4; ++i)
            r.SetU16(L + size_t(2 * i), uint16_t(MmTw(B16(s, 14 + size_t(2 * i)))));
        for (int i = 0; i < 6; ++i)
            SetU8(r, L + 8 + size_t(i), s[22 + size_t(i)]);
        SetU8(r, L + 14, s[13]);
        for (int i = 0; i < 6; ++i)
            r.SetU16(L + 16 + size_t(2 * i), uint16_t(MmTw(B16(s, 28 + size_t(2 * i)))));
        // In a form layout the first column's height is the whole height less the first body
        // page's top and bottom margins. It replaces the value copied just before, so it has to
        // come second. The first width below is handled in the same way.
        if (FormLayout(kind) && first)
            r.SetU16(L + 16, uint16_t(MmTw(TruncF((BF32(H(), 265))) - B16(first->record, 16) - B16(first->record, 14))));
        for (int i = 0; i < 5; ++i)
            r.SetU16(L + 28 + size_t(2 * i), uint16_t(MmTw(B16(s, 40 + size_t(2 * i)))));
        for (int i = 0; i < 48; ++i)
            r.SetU16(L + 40 + size_t(2 * i), uint16_t(MmTw(B16(s, 50 + size_t(2 * i)))));
        if (FormLayout(kind) && first)
            r.SetU16(L + 40, uint16_t(MmTw(TruncF((BF32(H(), 261))) - B16(first->record, 20) - B16(first->record, 18))));
        // Rows of seven words lie 14 bytes apart in the old record and 16 bytes apart in the new
        // one, so the eighth word of each new row stays zero.
        for (int row = 0; row < 6; ++row)
            for (int v = 0; v < 7; ++v)
                r.SetU16(L + 136 + size_t(16 * row + 2 * v), uint16_t(MmTw(B16(s, 146 + size_t(14 * row + 2 * v)))));
        // Six columns of eight entries, each the 1-based position of a frame in the main list.
        // Only the low byte of each old word is kept.
        for (int i = 0; i < 48; ++i)
            SetU8(r, L + 232 + size_t(i), s[230 + size_t(2 * i)]);
        SetU8(r, L + 280, s[326]);
        SetU8(r, L + 281, s[327]);
        SetI32(r, L + 284, PageMm(BF32(s, 328)));
        SetI32(r, L + 288, PageMm(BF32(s, 332)));
        r.SetU32(L + 292, Rgb(s.data() + 336));
        r.SetU32(L + 296, Rgb(s.data() + 339));
    }

    // Fills the settings of the header (k = 0) and the footer (k = 1) from one block of the page
    // record. The two share a switch byte, in which bits 2 and 0 belong to the header and bits 3
    // and 1 to the footer. The distance of 20 mm written first is a default that HeaderFooterFrame
    // replaces when the page has such a text.
    void HeaderFooterSettings(const TC45Page& page, TCXpPage& p)
    {
        const Bytes& s = page.record;
        const size_t b = 457;
        for (int k = 0; k < 2; ++k) {
            TCXpHeaderFooter& hf = p.m_headerFooter[k];
            XpElement& r = hf.m_record = Fresh(kTagHeaderFooter, 20);
            SetI32(r, 0, MmTw(20));
            SetI32(r, 4, MmTw(BI16(s, b + (k == 0 ? 24 : 26))));
            SetI32(r, 12, MmTw(B16(s, b + (k == 0 ? 65 : 73))));
            SetU8(r, 16, s[b + 60] & (k == 0 ? 4 : 8));
            SetU8(r, 17, s[b + 60] & (k == 0 ? 1 : 2));
            hf.m_graphic = std::make_unique<TCXpDrawObj>();
            hf.m_graphic->Reset();
            hf.m_graphic->m_grapAtt.SetU32(0, 0);
            hf.m_graphic->m_pen.SetU32(0, uint32_t(PageMm(BF32(s, b + (k == 0 ? 61 : 69)))));
        }
    }

    // Fits the page's note area under the last frame of the last column in use.
    void FitNoteArea(TCXpPage& p, TCXpFrame& f, uint8_t turned)
    {
        XpElement& pr = p.m_record;
        const size_t L = 132;
        // Counts the columns in use, which stand in front of the first column with no entries.
        // With none in use, or with all six, the note area is left as converted.
        int dcol = 0;
        while (dcol < 6 && pr.U8(L + 8 + size_t(dcol)) != 0)
            ++dcol;
        if (dcol == 0 || dcol == 6)
            return;
        XpElement& fr = f.m_record;
        const int32_t t = fr.I32(36);
        int32_t spacing = x.m_attributes.m_typeset.m_notes[0].I32(0);
        if (x.m_attributes.m_typeset.m_notes[0].U8(18))
            spacing = C32(int64_t(spacing) + int32_t(x.m_attributes.m_typeset.m_separators[0].m_pen.U32(0)));
        auto& main = p.m_main.m_frames;
        // Finds a column's frame through the position table. Positions count from 1, and zero or
        // one beyond the list gives null, so the callers below test the result.
        const auto frameAt = [&](int column, int entry) -> TCXpFrame* {
            const int pos = pr.U8(L + 232 + size_t(8 * column + entry));
            return pos >= 1 && size_t(pos) <= main.size() ? main[size_t(pos - 1)].get() : nullptr;
        };
        if (!turned) {
            SetI32(fr, 44, spacing);
            const int count = pr.U8(L + 8 + size_t(dcol - 1));
            TCXpFrame* last = nullptr;
            // In upright text each frame of the last column is brought to the note area's old
            // bottom edge, and the last one found is remembered.
            for (int e = 0; e < count && e < 8; ++e)
                if (TCXpFrame* c = frameAt(dcol - 1, e)) {
                    SetI32(c->m_record, 36, t);
                    last = c;
                }
            if (last) {
                // The two frames are linked to each other by their ids, so each names the other as
                // its neighbour.
                last->m_record.SetU32(8, fr.U32(4));
                fr.SetU32(8, last->m_record.U32(4));
                // The note area takes over the column's left, right and bottom edges, and then its
                // top is set to that bottom. It starts with no height, at the foot of the column.
                // The bottom has to be set before the top, which copies it.
                SetI32(fr, 24, last->m_record.I32(24));
                SetI32(fr, 32, last->m_record.I32(32));
                SetI32(fr, 36, last->m_record.I32(36));
                SetI32(fr, 28, fr.I32(36));
                pr.SetU16(L + 16 + size_t(2 * (dcol - 1)), uint16_t(Span(last->m_record.I32(28), last->m_record.I32(36))));
            }
        } else {
            SetI32(fr, 48, spacing);
            // In turned text the last frame of each used column reaches down to the note area's
            // old bottom edge, and its new height goes into the layout table. Counts above 8 are
            // skipped because a column has only eight entries.
            for (int j = 0; j < dcol; ++j) {
                const int count = pr.U8(L + 8 + size_t(j));
                if (count < 1 || count > 8)
                    continue;
                if (TCXpFrame* c = frameAt(j, count - 1)) {
                    SetI32(c->m_record, 36, t);
                    pr.SetU16(L + 40 + size_t(16 * j + 2 * (count - 1)), uint16_t(Span(c->m_record.I32(28), c->m_record.I32(36))));
                }
            }
            if (!main.empty()) {
                TCXpFrame& v = *main.back();
                v.m_record.SetU32(8, fr.U32(4));
                fr.SetU32(8, v.m_record.U32(4));
                // Here the area gets no width instead of no height: left and right are both the
                // left edge of the last main frame, while top and bottom match that frame.
                SetI32(fr, 24, v.m_record.I32(24));
                SetI32(fr, 32, v.m_record.I32(24));
                SetI32(fr, 28, v.m_record.I32(28));
                SetI32(fr, 36, v.m_record.I32(36));
            }
        }
        // The bottom margin becomes the distance from the page's lower edge to the new bottom of
        // the text, so that margin and frames agree.
        pr.SetU16(L + 2, uint16_t(int64_t(uint16_t(pr.U32(4))) - t));
    }

    // Makes one frame of up to three header (or footer) texts. The first text is converted as an
    // object, then its place is taken from the page record, the other texts are appended, and the
    // frame is fitted to the margins. The distance to the page edge is written back to the page's
    // header and footer settings.
    std::unique_ptr<TCXpFrame> HeaderFooterFrame(const TC45Page& page, TCXpPage& p, int k, uint8_t turned)
    {
        const auto& texts = k == 0 ? page.headers : page.footers;
        auto f = ConvertObject(*texts[0], &page, false);
        XpElement& fr = f->m_record;
        const size_t rect = k == 0 ? 485 : 501;
        for (int i = 0; i < 4; ++i)
            SetI32(fr, 24 + size_t(4 * i), Tw(BI32(page.record, rect + size_t(4 * i))));
        Corners(fr);
        fr.SetU32(112, 33);
        // The texts of the further header (footer) objects follow the first one's.
        if (f->m_lines) {
            for (int j = 1; j < 3; ++j) {
                if (!texts[size_t(j)])
                    continue;
                if (!f->m_lines->m_lines.empty()) {
                    XpElement& nodes = f->m_lines->m_lines.back().m_nodes;
                    if (nodes.fixed.size() >= 8) {
                        uint8_t* n = nodes.fixed.data() + nodes.fixed.size() - 8;
                        // A plain line end closing the text so far is changed from 10 to a tab (9)
                        // before the next text is added. Character nodes are 8 bytes long, so the
                        // last one is found from the end of the record.
                        if (n[0] == 0 && fw::GetU32(n + 4) == 10)
                            fw::PutU32(n + 4, 9);
                    }
                }
                TCXpLineList more;
                BuildText(*texts[size_t(j)], more);
                for (auto& line : more.m_lines)
                    f->m_lines->m_lines.push_back(std::move(line));
            }
            // A first text with equal left and right edges has no width. Its frame then takes the
            // paragraph attributes of the second text, or of the third if the second has no width
            // either and a third exists.
            if (BI32(texts[0]->record, 1) == BI32(texts[0]->record, 9)) {
                const TC45Object* source = texts[1];
                if (source && BI32(source->record, 1) == BI32(source->record, 9))
                    source = texts[2] ? texts[2] : source;
                if (source && !source->paragraphs.empty())
                    for (auto& line : f->m_lines->m_lines)
                        line.m_line.SetU16(16, B16(source->paragraphs[0].record, 16));
            }
        }
        for (size_t off = 40; off <= 52; off += 4)
            fr.SetU32(off, 0);
        SetU8(fr, 13, turned);
        XpElement& settings = p.m_headerFooter[k].m_record;
        const int32_t pageWidth = p.m_record.I32(0), pageHeight = p.m_record.I32(4);
        if (k == 0)
            SetI32(settings, 0, fr.I32(28));
        else
            SetI32(settings, 0, C32(int64_t(pageHeight) - fr.I32(36)));
        const int32_t s0 = settings.I32(0), s4 = settings.I32(4);
        // The height has to be read here, before the turned branch overwrites top and bottom;
        // there it becomes the frame's width.
        const int32_t h0 = Span(fr.I32(28), fr.I32(36));
        const XpElement& pr = p.m_record;
        if (!turned) {
            SetI32(fr, k == 0 ? 44 : 52, s0);
            SetI32(fr, k == 0 ? 52 : 44, s4);
            SetI32(fr, 32, C32(int64_t(pageWidth) - pr.U16(132 + 6)));
        } else {
            // Turned pages run the header along the right edge and the footer along the left,
            // between the top and bottom margins. With a page 12000 wide, a distance of 500 and a
            // height of 700, the header spans 10800 to 11500 and the footer 500 to 1200.
            SetI32(fr, 28, pr.U16(132));
            SetI32(fr, 36, C32(int64_t(pageHeight) - pr.U16(132 + 2)));
            if (k == 0) {
                SetI32(fr, 48, s0), SetI32(fr, 40, s4);
                SetI32(fr, 32, C32(int64_t(pageWidth) - s0));
                SetI32(fr, 24, C32(int64_t(fr.I32(32)) - h0));
            } else {
                SetI32(fr, 40, s0), SetI32(fr, 48, s4);
                SetI32(fr, 24, s0);
                SetI32(fr, 32, C32(int64_t(fr.I32(24)) + h0));
            }
        }
        Corners(fr);
        return f;
    }

    void PresentPage(const Bytes& s, TCXpPage& p)
    {
        SetU8(p.m_record, 433, 1);
        auto pp = std::make_unique<TCXpPresentPage>();
        XpElement& r = pp->m_record = Fresh(kTagPresentPage, 68);
        // A picture number of -1 means a gradient background and sets the first field; any other
        // number is loaded as a picture and its store number goes to offset 20.
        r.SetU32(0, BI32(s, 12) == -1 ? 1 : 0);
        r.SetU32(4, B32(s, 16));
        r.SetU32(8, B32(s, 20));
        r.SetU32(12, uint32_t(GradientTo45Xp(int(B32(s, 24)))));
        r.SetU32(20, BI32(s, 12) == -1 ? 0 : uint32_t(LoadBackground(x.m_images, BI32(s, 12))));
        r.SetU32(24, B32(s, 4));
        r.SetU32(28, uint32_t(TransitionToXp(int(B32(s, 0)))));
        r.SetU32(44, 200);
        r.SetU32(48, 150);
        p.m_presentPage = std::move(pp);
    }

    // Writes one pair of converted values for each page that exists from slot 2 on. The count is
    // computed from the bytes written, so empty slots do not upset it.
    void PageSizes()
    {
        XpElement& v = x.m_attributes.m_zelOp.m_vectors;
        for (int i = 2; i < int(d.m_pages.size()); ++i) {
            if (!d.m_pages[size_t(i)])
                continue;
            uint8_t pair[8];
            fw::PutU32(pair, uint32_t(Tw(B32(d.m_pages[size_t(i)]->record, 352))));
            fw::PutU32(pair + 4, uint32_t(Tw(B32(d.m_pages[size_t(i)]->record, 356))));
            v.tail.insert(v.tail.end(), pair, pair + 8);
        }
        v.SetU32(0, uint32_t(v.tail.size() / 8));
    }

    void FormGrid()
    {
        const uint8_t kind = H8(959);
        if (!kind)
            return;
        XpElement& g = x.m_formGrid.m_record = Fresh(kTagFormGrid, 68);
        SetU8(x.m_record, 300, 1);
        // Bit 30 and byte 300 go into the document record together, and only for a document with a
        // layout kind; kind 0 returns before this.
        x.m_record.SetU32(0, x.m_record.U32(0) | (1u << 30));
        if (FormLayout(kind)) {
            const TC45Page* first = FirstBodyPage();
            SetI32(g, 0, MmTw(TruncF((BF32(H(), 261)))));
            SetI32(g, 4, MmTw(TruncF((BF32(H(), 265)))));
            if (first) {
                SetI32(g, 8, MmTw(B16(first->record, 18)));
                SetI32(g, 16, MmTw(B16(first->record, 20)));
                SetI32(g, 12, MmTw(B16(first->record, 14)));
                SetI32(g, 20, MmTw(B16(first->record, 16)));
            }
            SetU8(g, 32, 1), SetU8(g, 33, 1);
            SetU8(g, 34, uint8_t(20 * 144 / 254));
            SetU8(g, 35, uint8_t(10 * 144 / 254));
            SetU8(g, 36, 2), SetU8(g, 37, 2);
            g.SetU32(40, Rgb(d.m_pageFrameColour.data()));
            g.SetU32(44, Rgb(d.m_pageFrameColour.data()));
            SetI32(g, 56, MmTw(4));
            SetI32(g, 60, MmTw(15));
            struct Row {
                uint16_t columns, rows;
                uint8_t b28, gap;
                uint16_t flags;
            };
            // Columns, rows and spacing for the form kinds. Kind 9 is the last, unconditional
            // case, since FormLayout lets no other kind through.
            const Row row = kind == 1 ? Row{10, 14, 6, 0, 0x34}
                            : kind == 2 ? Row{1, 22, 6, 0, 0x34}
                            : kind == 4 ? Row{1, 22, 4, 0, 0x34}
                            : kind == 8 ? Row{20, 10, 0, 40, 0x7C}
                                        : Row{20, 20, 1, 25, 0x7C};
            g.SetU16(24, row.columns);
            g.SetU16(26, row.rows);
            SetU8(g, 28, row.b28);
            SetU8(g, 29, row.gap);
            g.SetU16(30, row.flags);
            // The grid is computed from the size, margins, columns and rows, so this call stays
            // after all of them are set.
            x.m_formGrid.ComputeGrid();
            uint32_t flags = x.m_record.U32(0);
            // Bits 14 and 15, taken from the header by DocumentRecord, are cleared for form
            // layouts and bit 22 is set instead.
            flags &= ~(3u << 14);
            flags |= 1u << 22;
            x.m_record.SetU32(0, flags);
        } else if (kind <= 13) {
            // The zeros stand at kind 0 and the form kinds, which never reach this table; the
            // other kinds up to 13 get the codes 9 to 16.
            static const uint8_t bytes[] = {0, 0, 0, 9, 0, 10, 11, 12, 0, 0, 13, 14, 15, 16};
            SetU8(g, 28, bytes[kind]);
        }
    }

    // Writes the rectangle's four corners clockwise from the top left. They repeat the edges
    // stored at 24 to 36, so code that moves an edge calls this again afterwards to keep the two
    // in step.
    static void Corners(XpElement& fr)
    {
        const int32_t l = fr.I32(24), t = fr.I32(28), r = fr.I32(32), b = fr.I32(36);
        const int32_t pts[8] = {l, t, r, t, r, b, l, b};
        for (int i = 0; i < 8; ++i)
            SetI32(fr, 72 + size_t(4 * i), pts[i]);
    }

    // ---- objects

    std::unique_ptr<TCXpFrame> ConvertObject(const TC45Object& o, const TC45Page* page, bool anchoredList, int depth = 0)
    {
        // Groups and table cells call this method again one level deeper; the limit ends the run
        // on a file nested too far before the stack is used up.
        if (depth > TC45Document::kMaxDepth)
            throw fw::UserException();
        const uint8_t type = o.Type();
        // The frame's class is chosen here because the picture and chart cases below cast to
        // TCXpImgObj without a test. A bitmap with frame information is a plain frame and returns
        // before the switch, so both conditions have to be changed together.
        const bool picture = type == 11 || type == 17 || (type == 13 && !o.HasFrameInfo());
        std::unique_ptr<TCXpFrame> frame = picture ? std::make_unique<TCXpImgObj>() : std::make_unique<TCXpFrame>();
        XpElement& r = frame->m_record = Fresh(kTagFrame, 124);
        const Bytes& rec = o.record;
        SetI32(r, 0, d.PageIndexOf(page ? page : o.page));
        r.SetU32(4, o.Id());
        SetU8(r, 12, type);
        SetU8(r, 13, rec[29]);
        const uint8_t kind = H8(959);
        // The main text of a form layout takes its edges from the header's page size and the first
        // body page's margins. Its own stored rectangle is not used.
        if (type == 2 && FormLayout(kind) && FirstBodyPage()) {
            const Bytes& p = FirstBodyPage()->record;
            SetI32(r, 24, MmTw(B16(p, 18)));
            SetI32(r, 28, MmTw(B16(p, 14)));
            SetI32(r, 32, MmTw(TruncF((BF32(H(), 261))) - B16(p, 20)));
            SetI32(r, 36, MmTw(TruncF((BF32(H(), 265))) - B16(p, 16)));
        } else {
            for (int i = 0; i < 4; ++i)
                SetI32(r, 24 + size_t(4 * i), Tw(BI32(rec, 1 + size_t(4 * i))));
        }
        const bool info = o.HasFrameInfo();
        if (!info) {
            SetI32(r, 40, MmTw(B16(rec, 25)));
            SetI32(r, 44, MmTw(B16(rec, 21)));
            SetI32(r, 48, MmTw(B16(rec, 27)));
            SetI32(r, 52, MmTw(B16(rec, 23)));
        }
        // The byte counts steps of 4/300 inch. One twip is taken off a positive distance: 1 gives
        // 19, then 18. FrameBorderToXp computes the same value for the border, and the two should
        // stay equal.
        int32_t distance = Tw(int64_t(rec[48]) * 4);
        if (distance > 0)
            --distance;
        for (int i = 0; i < 4; ++i)
            SetI32(r, 56 + size_t(4 * i), distance);
        Corners(r);
        // Despite its name this gathers option bits for offset 112: two-bit fields at 0, 2, 4 and
        // 8, and single bits at 12 and 21. Frames of the anchored list get 1 in the field at bit 8
        // whatever their record says.
        uint32_t id = (rec[19] & 3u) | (rec[46] & 3u) << 2;
        if (!info)
            id |= (rec[20] & 3u) << 4;
        id |= (anchoredList ? 1u : (rec[56] & 3u)) << 8;
        if (o.Attribute() & 1)
            id |= 1u << 21;
        if (type == 3 && !info && !rec[49] && !(kind == 5 && r.I32(0) > 0))
            id |= 1u << 12;
        r.SetU32(112, id);
        // Byte 32 is read as signed, so 0xFF counts as -1 and means no pattern. Either a border
        // switch or a positive pattern is enough to call for a border shape.
        const bool border = rec[49] || int8_t(rec[32]) > 0;
        if (border && (type == 3 || type == 14 || type == 15 || type == 16)) {
            r.SetU32(116, kTagBorderShape);
            FrameBorderToXp(o, *frame);
        }
        if (info)
            FrameInfo(o, *frame);

        if (type == 13 && info)
            return frame; // the bitmap travels in the frame information
        switch (type) {
        case 1:
            frame->m_group = std::make_unique<TCXpFrameList>();
            frame->m_group->m_record = Fresh(kTagFrameList, 4);
            for (const auto& m : o.members)
                frame->m_group->m_frames.push_back(ConvertObject(*m, page, anchoredList, depth + 1));
            SetU8(r, 122, 1);
            break;
        case 2: case 3: case 16: case 18: case 19: case 20:
            frame->m_lines = std::make_unique<TCXpLineList>();
            BuildText(o, *frame->m_lines);
            SetU8(r, 122, 1);
            break;
        case 4: case 5: case 6: case 7: case 8: case 9: case 10:
            // A drawing object without a payload keeps its frame but gets no drawing, and byte 122
            // then stays 0.
            if (o.hasPayload && !o.payload.empty()) {
                frame->m_drawObj = std::make_unique<TCXpDrawObj>();
                DrawingToXp(o, *frame);
                SetU8(r, 122, 1);
            }
            break;
        case 11: case 13:
            PictureToXp(o, static_cast<TCXpImgObj&>(*frame));
            break;
        case 15:
            frame->m_table = std::make_unique<TCXpTable>();
            TableToXp(o, *frame, page, depth);
            SetU8(r, 122, 1);
            break;
        case 17:
            ChartToXp(o, static_cast<TCXpImgObj&>(*frame));
            break;
        case 14:
            OleToXp(o, *frame);
            SetU8(r, 122, 1);
            break;
        default:
            break;
        }
        return frame;
    }

    void FrameInfo(const TC45Object& o, TCXpFrame& f)
    {
        const TC45FrameInfo* item = o.frameInfo.get();
        // An object that claims frame information but has none to show stops the conversion.
        if (!item)
            throw fw::UserException();
        const Bytes& s = item->record;
        XpElement& r = f.m_recInfo = Fresh(kTagFrameRecInfo, 48);
        r.SetU16(0, 72);
        r.SetU16(2, B16(s, 2));
        std::copy(s.begin() + 4, s.begin() + 24, r.fixed.begin() + 4);
        SetU8(r, 24, s[24]);
        std::array<QByteArray, 4> texts = item->texts;
        uint8_t b25 = texts[1].isEmpty() ? 1 : 3;
        if (o.Type() == 13) {
            // For a bitmap object the second text carries the bitmap's bytes. Text lengths are
            // stored in 16 bits, so data of 65535 bytes or more is not put there and the stored
            // text is kept.
            b25 |= 2;
            if (o.data.size() < 65535)
                texts[1] = QByteArray(reinterpret_cast<const char*>(o.data.data()), qsizetype(o.data.size()));
        }
        SetU8(r, 25, b25);
        r.SetU16(26, B16(s, 26));
        std::copy(s.begin() + 28, s.begin() + 32, r.fixed.begin() + 28);
        r.SetU32(32, s[34] == 0 ? 0 : TableColour(s[34]));
        r.SetU16(36, uint16_t(MulDiv45(B16(s, 32), 5760, 300)));
        SetU8(r, 38, s[35]);
        for (int i = 0; i < 4; ++i) {
            r.SetU16(40 + size_t(2 * i), uint16_t(texts[size_t(i)].size()));
            r.tail.insert(r.tail.end(), texts[size_t(i)].begin(), texts[size_t(i)].end());
        }
        SetU8(f.m_record, 121, 1);
        if (o.Type() == 13) {
            // The frame shows one empty line; the picture is the frame information's.
            SetU8(f.m_record, 12, 3);
            f.m_lines = std::make_unique<TCXpLineList>();
            f.m_lines->m_record = Fresh(kTagLineList, 4);
            TCXpLine line;
            line.m_line = Fresh(kTagLine, 28);
            line.m_line.SetU32(0, 200), line.m_line.SetU32(4, 200), line.m_line.SetU32(12, 192);
            SetU8(line.m_line, 24, 1);
            line.m_nodes = Fresh(kTagCharNodes, 8);
            fw::PutU32(line.m_nodes.fixed.data() + 4, 10);
            f.m_lines->m_lines.push_back(std::move(line));
            SetU8(f.m_record, 122, 1);
        }
    }

    // ---- text

    void BuildText(const TC45Object& o, TCXpLineList& list)
    {
        // One XP line is made for each 4.50 paragraph, so the two lists match by index.
        list.m_record = Fresh(kTagLineList, 4);
        for (const TC45Paragraph& p : o.paragraphs)
            list.m_lines.push_back(BuildLine(o, p));
    }

    // Converts one paragraph into a line record and a row of 8-byte character nodes. Objects,
    // notes, bookmarks and hyperlinks become nodes that hold an id or number in place of a
    // character. Converting a bookmark or hyperlink also appends to the document's tables, so
    // converting the same paragraph twice would create them twice.
    TCXpLine BuildLine(const TC45Object& o, const TC45Paragraph& p)
    {
        TCXpLine line;
        XpElement& l = line.m_line = Fresh(kTagLine, 28);
        const int16_t indent = BI16(p.record, 20);
        // An indent of -1 is a marker and is passed on as all ones without scaling. Objects of
        // type 16 get 12 units more, so an indent of 0 becomes 58 twips there.
        l.SetU32(0, indent == -1 ? 0xFFFFFFFF : uint32_t(Tw(int64_t(indent) + (o.Type() == 16 ? 12 : 0))));
        l.SetU32(4, uint32_t(UnitRounded(B16(p.record, 25))));
        l.SetU32(12, 0x10000);
        l.SetU16(16, B16(p.record, 16));
        l.SetU16(18, uint16_t(p.record[19] + 1));
        l.SetU16(20, B16(p.record, 33));
        l.SetU16(22, p.record[29]);
        SetU8(l, 24, 1);
        std::vector<uint8_t>& nodes = (line.m_nodes = Fresh(kTagCharNodes, 0)).fixed;
        // The node layout is kind, flags, 16-bit attribute number and 32-bit code.
        // HeaderFooterFrame relies on this order when it changes a closing line end.
        const auto node = [&nodes](uint8_t kind, uint8_t flags, uint16_t att, uint32_t code) {
            uint8_t n[8] = {kind, flags};
            fw::PutU16(n + 2, att);
            fw::PutU32(n + 4, code);
            nodes.insert(nodes.end(), n, n + 8);
        };
        const TC45CellText& t = p.text;
        if (t.Count() == 0) {
            // A paragraph without characters still gets one node, a blank, so that the line is not
            // left without any.
            node(0, 0, 0, 32);
            return line;
        }
        for (size_t i = 0; i < t.Count(); ++i) {
            const uint8_t kind = t.Kind(i);
            const uint16_t att = t.Shape(i);
            const uint32_t word = t.Word(i);
            const uint16_t code = t.Code(i);
            switch (kind) {
            case 0:
                // Codes in this range are marked with flag 2, and codes set in a shape that used
                // the old Hangul font with flag 4. Both carry the code in the upper half of the
                // node's value. The range is tested first, so it wins when both apply.
                if (code >= 0x1111 && code <= 0x80FE)
                    node(5, 2, att, uint32_t(code) << 16);
                else if (std::find(m_oldHangulShapes.begin(), m_oldHangulShapes.end(), att) != m_oldHangulShapes.end())
                    node(5, 4, att, uint32_t(code) << 16);
                else
                    node(0, 0, att, code);
                break;
            case 1: {
                // Control characters are told apart by their high byte. 0x80 and 0x81 become line
                // ends with different flags, and two further ranges keep their whole word under a
                // flag of their own. The rest passes through unflagged.
                const uint8_t lead = uint8_t(code >> 8);
                if (lead == 0x80)
                    node(0, 2, att, 10);
                else if (lead == 0x81)
                    node(0, 1, att, 10);
                else if (lead >= 0x84 && lead <= 0x86)
                    node(0, 0x10, att, word);
                else if (lead >= 0x87 && lead <= 0x97)
                    node(0, 0x20, att, word);
                else
                    node(0, 0, att, word);
                break;
            }
            case 2: node(3, 0, att, word); break;
            case 3: node(0, 0, att, 32); break;
            case 4: node(2, 4, att, word); break;
            case 5: node(2, 1, att, word); break;
            case 6: node(2, 8, att, word); break;
            // The note's number is turned into a position counted from 1. If numbering starts at
            // 5, note 5 gives 5 + 1 - 5 = 1.
            case 7: node(2, 2, att, uint32_t(code + 1 - H16(343))); break;
            case 8: {
                const Bytes& block = t.extras[i].dataBlock;
                const QByteArray name = block.size() > 6 ? CString(block.data() + 6, block.size() - 6) : QByteArray();
                // The name starts at byte 6 of the data block, and a shorter block gives an empty
                // name. Two nodes with the same bookmark number follow, one with flag 1 and one
                // with flag 2.
                const uint16_t bookmark = x.m_attributes.m_typeset.m_bookmarks.Append(name);
                node(1, 1, att, bookmark);
                node(1, 2, att, bookmark);
                break;
            }
            case 9: node(5, 1, att, uint32_t(code) << 16); break;
            case 10: HyperlinkField(t.extras[i].hypertext, att, node); break;
            default: node(0, 0, att, word); break;
            }
        }
        // A table anchored at the paragraph's end is followed by a line end of its own.
        if (!(p.record[32] & 4) && t.Kind(t.Count() - 1) == 2) {
            const TC45Object* last = d.AnchoredObject(t.Word(t.Count() - 1));
            if (last && last->Type() == 15)
                node(0, 0, t.Shape(t.Count() - 1), 10);
        }
        return line;
    }

    template <class Node>
    void HyperlinkField(const Bytes& h, uint16_t att, Node&& node)
    {
        // Only a complete 835-byte record is converted. With any other size no node is written and
        // no field is added.
        if (h.size() != 835)
            return;
        QByteArray texts[4];
        for (int k = 0; k < 4; ++k)
            texts[k] = CString(h.data() + (k == 0 ? 1 : k == 1 ? 261 : k == 2 ? 521 : 781), k == 3 ? 54 : 260);
        const uint8_t hkind = h[0];
        XpElement kind = Fresh(0x11010307, 16);
        kind.SetU32(0, (hkind == 0 || hkind == 2 || hkind == 3) ? 1 : (hkind == 1 || hkind == 4) ? 2 : 0);
        // For kind 2 the third text belongs in the fourth place, so it is moved and the third is
        // left empty. This has to happen before the lengths are written.
        if (hkind == 2) {
            texts[3] = texts[2];
            texts[2].clear();
        }
        for (int k = 0; k < 4; ++k) {
            kind.SetU16(4 + size_t(2 * k), uint16_t(texts[k].size()));
            kind.tail.insert(kind.tail.end(), texts[k].begin(), texts[k].end());
        }
        const uint32_t object = B32(h, 831);
        kind.SetU32(12, object);
        const std::vector<uint16_t> units = Cp949ToCodes(texts[0]);
        const uint32_t number = uint32_t(x.m_attributes.m_fields.m_fields.size()) + 1;
        const QByteArray name = QByteArray("HyperText") + QByteArray::number(number);
        const uint32_t field = AddField(0x11010307, number, name, units, std::move(kind));
        // The link becomes a run of nodes: 0xC1 opens it with the field's number, 0xE4 follows if
        // the second text is not empty, 0xC4 carries each visible character, and 0xC2 closes it.
        node(4, 0xC1, att, field);
        if (!texts[1].isEmpty())
            node(4, 0xE4, att, object);
        for (uint16_t u : units)
            node(4, 0xC4, att, u);
        node(4, 0xC2, att, object);
    }

    // ---- drawing objects

    static void PenAndBrush(TCXpDrawObj& g, uint32_t penColour, float penWidth, uint16_t style, uint8_t dash,
                            uint32_t fillColour, uint8_t fill)
    {
        // Reset comes first, since it would wipe the values written after it.
        g.Reset();
        g.m_pen.SetU32(0, uint32_t(MillimetresToLineWidth(penWidth)));
        g.m_pen.SetU32(4, penColour);
        g.m_pen.SetU32(8, 0xFFFFFF);
        g.m_pen.SetU16(12, style);
        SetU8(g.m_pen, 16, dash);
        g.m_brush.SetU32(20, fillColour);
        g.m_brush.SetU32(24, 0xFFFFFF);
        g.m_brush.SetU32(12, 30u | 1u << 16);
        // A fill byte of 0xFF means no fill and switches the brush off; other values are patterns
        // counted from 0 and stored counted from 1.
        g.m_brush.SetU16(28, fill == 0xFF ? 0 : 1);
        SetU8(g.m_brush, 30, fill == 0xFF ? 0 : uint8_t(fill + 1));
        g.m_shade.SetU32(0, 198u | 198u << 8 | 198u << 16);
        SetU8(g.m_shade, 8, 2);
        SetU8(g.m_shade, 9, 0);
    }

    static void Arrows(TCXpDrawObj& g, uint8_t code)
    {
        // Code 1 puts an arrow on the first end, 2 on the second and 3 on both.
        g.m_arrows[0].SetU16(24, (code == 1 || code == 3) ? 1 : 0);
        g.m_arrows[1].SetU16(24, (code == 2 || code == 3) ? 1 : 0);
    }

    static void SetGeometry(XpElement& dr, int kind, QRect box, const std::vector<QPoint>& points, bool freeForm)
    {
        // Writes the kind, the box, its corners and the point list in one go, so that they cannot
        // disagree. The old tail is cleared first, and so a shape can be given a new geometry
        // later. Each point takes 8 bytes, and negative coordinates are raised to 0.
        dr.SetU16(0, uint16_t(kind));
        const int32_t rc[4] = {box.left(), box.top(), box.right(), box.bottom()};
        for (int i = 0; i < 4; ++i)
            SetI32(dr, 4 + size_t(4 * i), rc[i]);
        const int32_t corners[8] = {rc[0], rc[1], rc[2], rc[1], rc[2], rc[3], rc[0], rc[3]};
        for (int i = 0; i < 8; ++i)
            SetI32(dr, 36 + size_t(4 * i), corners[i]);
        dr.SetU32(68, uint32_t(points.size()));
        SetU8(dr, 72, freeForm ? 1 : 0);
        dr.tail.clear();
        for (const QPoint& p : points) {
            uint8_t b[8];
            fw::PutU32(b, uint32_t(std::max(0, p.x())));
            fw::PutU32(b + 4, uint32_t(std::max(0, p.y())));
            dr.tail.insert(dr.tail.end(), b, b + 8);
        }
    }

    // A rectangle kept as its four values (QRect's right and bottom are inclusive, so build it
    // from the corner values directly).
    static QRect Box(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }
    static QRect TwBox(int l, int t, int r, int b) { return Box(Tw(l), Tw(t), Tw(r), Tw(b)); }
    static QPoint TwPoint(QPoint p) { return {Tw(p.x()), Tw(p.y())}; }

    void DrawingToXp(const TC45Object& o, TCXpFrame& f)
    {
        TCXpDrawObj& g = *f.m_drawObj;
        const Bytes& s = o.payload;
        uint8_t type = o.Type();
        // Polygons have a payload layout of their own and keep their points in the object's data,
        // so they are finished here and do not reach the shared part below.
        if (type == 8) {
            static const uint16_t kStyle = 1;
            PenAndBrush(g, Rgb(s.data() + 15), BF32(s, 6), kStyle, uint8_t(s[10] + 1), Rgb(s.data() + 18), s[11]);
            Arrows(g, s[14]);
            XpElement& dr = g.m_drawObj;
            const int32_t w = Span(f.m_record.I32(24), f.m_record.I32(32)), h = Span(f.m_record.I32(28), f.m_record.I32(36));
            std::vector<QPoint> points;
            for (size_t i = 0; i + 8 <= o.data.size(); i += 8)
                points.push_back(TwPoint(QPoint(BI32(o.data, i), BI32(o.data, i + 4))));
            SetGeometry(dr, 6, Box(0, 0, w, h), points, true);
            SetU8(dr, 2, s[12]);
            SetU8(dr, 3, s[13]);
            return;
        }
        uint16_t style = 0;
        uint8_t dash = 0;
        const uint8_t lineKind = s[20], pattern = s[21];
        // The line kind decides how the pattern byte is read: as a number counted from 0 for kind
        // 1, as one of four bit patterns for kind 2, and as a code from 4 to 7 for kind 3. An
        // unknown pattern leaves style 0.
        if (lineKind == 1) {
            style = 1, dash = uint8_t(pattern + 1);
        } else if (lineKind == 2) {
            dash = 2;
            style = pattern == 0x99 ? 2 : pattern == 0xC3 ? 3 : pattern == 0xEB ? 4 : pattern == 0xD5 ? 5 : 0;
        } else if (lineKind == 3) {
            dash = 2;
            style = pattern >= 4 && pattern <= 7 ? uint16_t(pattern + 2) : 0;
        }
        PenAndBrush(g, Rgb(s.data() + 26), BF32(s, 16), style, dash, Rgb(s.data() + 29), s[22]);
        g.m_grapAtt.SetU32(0, uint32_t(std::max(0, Tw(BI16(s, 24)))));
        Arrows(g, s[23]);
        const int x1 = BI32(s, 0), y1 = BI32(s, 4), x2 = BI32(s, 8), y2 = BI32(s, 12);
        XpElement& dr = g.m_drawObj;
        // An arc between two points on one vertical or horizontal line encloses no area, so it is
        // stored as a straight line, and the frame's type byte is changed to match.
        if (type == 9 && (x1 == x2 || y1 == y2)) {
            type = 4;
            SetU8(f.m_record, 12, 4);
        }
        switch (type) {
        case 4:
            SetGeometry(dr, 0, TwBox(x1, y1, x2, y2), {TwPoint({x1, y1}), TwPoint({x2, y2})}, false);
            break;
        // Both rectangle types get the same geometry.
        case 5: case 6:
            SetGeometry(dr, 2, TwBox(x1, y1, x2, y2),
                        {TwPoint({x1, y1}), TwPoint({x2, y1}), TwPoint({x2, y2}), TwPoint({x1, y2})}, false);
            break;
        case 7: {
            const QRect box = TwBox(x1, y1, x2, y2);
            const int64_t rx = (int64_t(box.right()) - box.left()) / 2, ry = (int64_t(box.bottom()) - box.top()) / 2;
            const int64_t cx = box.left() + rx, cy = box.top() + ry;
            // The points are made for a circle of the larger radius and then squeezed to the box.
            // The radius is at least 1 because it is a divisor, and half the int range at most
            // because the control points lie a little outside the circle.
            const int r = int(std::clamp<int64_t>(std::max(rx, ry), 1, INT32_MAX / 2));
            std::vector<QPoint> points;
            for (const QPoint& p : EllipsePoints(r, r))
                points.emplace_back(C32(cx + p.x() * rx / r), C32(cy + p.y() * ry / r));
            SetGeometry(dr, 5, box, points, false);
            break;
        }
        case 9: {
            const int l = std::min(x1, x2), t = std::min(y1, y2), rr = std::max(x1, x2), b = std::max(y1, y2);
            // An arc is a quarter of an ellipse, and the direction from its first point to its
            // second tells which quarter. From (0,100) to (100,0) the angle is 45 degrees: the
            // centre is the box's top left corner and the sweep runs from 270 to 360 degrees,
            // which starts at (0,100) and ends at (100,0).
            const double angle = LineAngle(x1, y1, x2, y2);
            int64_t cx, cy;
            double start, end;
            if (angle < 90)
                cx = l, cy = t, start = 3 * kPi / 2, end = 2 * kPi;
            else if (angle < 180)
                cx = rr, cy = t, start = kPi, end = 3 * kPi / 2;
            else if (angle < 270)
                cx = rr, cy = b, start = kPi / 2, end = kPi;
            else
                cx = l, cy = b, start = 0, end = kPi / 2;
            const int64_t w = int64_t(rr) - l, h = int64_t(b) - t;
            const int R = int(std::clamp<int64_t>(std::max(w, h), 1, INT32_MAX / 2));
            std::vector<QPoint> points;
            for (const QPoint& p : ArcPoints(R, start, end))
                points.push_back(TwPoint({C32(cx + p.x() * w / R), C32(cy + p.y() * h / R)}));
            SetGeometry(dr, 3, TwBox(l, t, rr, b), points, false);
            break;
        }
        case 10: {
            const int32_t w = Span(f.m_record.I32(24), f.m_record.I32(32)), h = Span(f.m_record.I32(28), f.m_record.I32(36));
            const double rx = std::max(1, w / 2), ry = std::max(1, h / 2), R = std::max(rx, ry);
            const double cx = w / 2.0, cy = h / 2.0;
            const QPoint a = TwPoint({x1, y1}), b = TwPoint({x2, y2});
            // Both axes are stretched to the larger radius before the angle is measured, so that
            // it fits the circle ArcPoints works on. The points it returns are squeezed back
            // afterwards.
            const auto angle = [&](QPoint p) {
                return LineAngle(cx * R / rx, cy * R / ry, p.x() * R / rx, p.y() * R / ry) * 0.017453292519444445;
            };
            double start = angle(a), end = angle(b);
            // The sweep has to run forward: a start of 300 degrees and an end of 30 becomes 300 to
            // 390.
            if (start > end)
                end += kTwoPi;
            std::vector<QPoint> points;
            for (const QPoint& p : ArcPoints(int(std::min(R, double(INT32_MAX / 2))), start, end))
                points.emplace_back(std::max(0, ToInt(p.x() * rx / R + cx)), std::max(0, ToInt(p.y() * ry / R + cy)));
            SetGeometry(dr, 4, Box(0, 0, w, h), points, false);
            break;
        }
        default:
            break;
        }
    }

    // Gives a frame a border shape with pen, fill, shade and a template for its distances. The
    // frame's edges must already be set, because the shape's box is computed from them. Callers
    // also set the tag at offset 116 that announces the shape.
    void FrameBorderToXp(const TC45Object& o, TCXpFrame& f)
    {
        const Bytes& rec = o.record;
        auto shape = std::make_unique<TCXpTemplate>(kTagBorderShape);
        TCXpDrawObj& g = *shape;
        g.Reset();
        const int8_t line = int8_t(rec[33]);
        g.m_pen.SetU32(4, TableColour(rec[47] >> 4));
        // Codes 0 to 3 are plain lines of 5, 10, 19 and 29 twips. Other codes keep a fixed width
        // of 6 and select a style two higher, so 4 gives style 6.
        if (line < 0 || line > 3) {
            g.m_pen.SetU32(0, 6);
            g.m_pen.SetU16(12, uint16_t(line + 2));
        } else {
            g.m_pen.SetU16(12, 1);
            g.m_pen.SetU32(0, uint32_t(Tw(line == 0 ? 1 : 2 * line)));
        }
        SetU8(g.m_pen, 16, 2);
        g.m_brush.SetU32(20, TableColour(rec[47] & 15));
        g.m_brush.SetU32(24, 0xFFFFFF);
        g.m_brush.SetU16(28, 1);
        uint8_t pattern = rec[32];
        g.m_brush.SetU32(12, 30u | 1u << 16);
        g.m_shade.SetU32(0, TableColour(rec[50]));
        SetU8(g.m_shade, 8, 2);
        const int s = rec[51];
        if (o.Type() == 2 || o.Type() == 3) {
            // Text objects carry a shade offset of 20 twips per unit, to the right for type 2 and
            // to the left for type 3. A missing pattern is raised to 1 for these two types.
            g.m_shade.SetU16(4, uint16_t(int16_t(o.Type() == 2 ? 20 * s : -20 * s)));
            g.m_shade.SetU16(6, uint16_t(int16_t(20 * s)));
            SetU8(g.m_shade, 9, 1);
            if (pattern == 0)
                pattern = 1;
        }
        SetU8(g.m_brush, 30, pattern);
        const int32_t w = Span(f.m_record.I32(24), f.m_record.I32(32)), h = Span(f.m_record.I32(28), f.m_record.I32(36));
        SetGeometry(g.m_drawObj, 2, Box(0, 0, w, h), {}, false);
        shape->m_template = Fresh(kTagTemplate, 72);
        shape->m_template.SetU32(0, o.Type());
        int32_t distance = Tw(int64_t(rec[48]) * 4);
        if (distance > 0)
            --distance;
        for (size_t off = 44; off <= 56; off += 4)
            SetI32(shape->m_template, off, distance);
        f.m_shape = std::move(shape);
    }

    // ---- pictures and charts

    void PictureToXp(const TC45Object& o, TCXpImgObj& f)
    {
        SetU8(f.m_record, 12, 5);
        f.m_record.SetU32(112, f.m_record.U32(112) | (1u << 15));
        XpElement& p = f.m_picture = Fresh(kTagPicture, 308);
        p.SetU32(268, 0xFFFFFFFF);
        uint16_t flags = 0;
        int32_t crop = 0, width = 0, height = 0;
        int32_t cropRect[4] = {};
        const Bytes& s = o.payload;
        bool embedded = false;
        QByteArray name;
        // A payload too short for its fixed fields is passed over, and the picture keeps its
        // defaults. The 345 bytes are just enough for the effect list, which starts at 305 and
        // holds at most 20 words.
        if (o.Type() == 11 && s.size() >= 345) {
            name = CString(s.data(), 256);
            if (B32(s, 256))
                flags = 0x10;
            crop = BI32(s, 260);
            for (int i = 0; i < 4; ++i)
                cropRect[i] = BI32(s, 268 + size_t(4 * i));
            width = B16(s, 284), height = B16(s, 286);
            int16_t brightness = 0, contrast = 0, third = 0;
            uint16_t colourMode = 0;
            const int words = std::min<int>(s[304], 20);
            for (int i = 0; i < words; ++i) {
                const uint16_t w = B16(s, 305 + size_t(2 * i));
                // Some effects take the following word as an argument. At the end of the list a 0
                // stands in for it, so nothing beyond the list is read.
                const uint16_t next = i + 1 < words ? B16(s, 305 + size_t(2 * (i + 1))) : 0;
                if (w >= 1 && w <= 8) {
                    colourMode = w;
                } else if (w == 11) {
                    // The switches are toggled, so an effect listed twice cancels itself.
                    flags ^= 1;
                } else if (w == 12) {
                    flags ^= 2;
                } else if (w == 13) {
                    flags ^= 8;
                } else if (w == 23) {
                    // One word holds both values, brightness in the high byte and contrast in the
                    // low byte, each with 127 as its neutral point: 0x7F7F gives 0 and 0. The
                    // extra step of i skips the argument, which would otherwise be taken for an
                    // effect.
                    brightness = int16_t((next >> 8) - 127), contrast = int16_t((next & 0xFF) - 127), ++i;
                } else if (w == 24) {
                    // The value is limited to 255 before the shift, so 300 gives 128, and zero or
                    // less gives -127.
                    third = int16_t(std::min<int>(int16_t(next), 255) - 127);
                    if (int16_t(next) <= 0)
                        third = -127;
                    ++i;
                } else if (w == 25) {
                    ++i;
                } else if (w == 26) {
                    f.Rotate(int16_t(next) / 100.0);
                    ++i;
                }
            }
            p.SetU16(276, uint16_t(brightness));
            p.SetU16(278, uint16_t(contrast));
            p.SetU16(280, uint16_t(third));
            p.SetU16(282, colourMode);
            embedded = B32(s, 256) != 0 && !o.data.empty();
        } else if (o.Type() == 13 && s.size() >= 44) {
            flags = 0x10;
            crop = BI32(s, 4);
            for (int i = 0; i < 4; ++i)
                cropRect[i] = BI32(s, 12 + size_t(4 * i));
            width = B16(s, 28), height = B16(s, 30);
            embedded = !o.data.empty();
        }
        std::copy_n(name.begin(), std::min<qsizetype>(name.size(), 259), p.fixed.begin());
        // The crop is stored as hundred-thousandths of the picture's size: an edge at 48 of 96
        // becomes 50000. A missing size would be a division by zero, so the crop is then left out.
        // Minimum and maximum put swapped edges in order.
        if (crop && width && height) {
            const int32_t l = MulDiv45(cropRect[0], 100000, width), r = MulDiv45(cropRect[2], 100000, width);
            const int32_t t = MulDiv45(cropRect[1], 100000, height), b = MulDiv45(cropRect[3], 100000, height);
            SetI32(p, 284, std::min(l, r)), SetI32(p, 288, std::min(t, b));
            SetI32(p, 292, std::max(l, r)), SetI32(p, 296, std::max(t, b));
        }
        if (!o.data.empty()) {
            ConverterPicture pic;
            pic.kind = o.metafile ? ConverterPicture::kWindowsMetafile : ConverterPicture::kPackedDib;
            pic.bytes = o.data;
            p.SetU32(272, uint32_t(AddPicture(x.m_images, name, &pic, embedded)));
        }
        p.SetU16(264, flags);
        // The two mirror bits are also handed to the frame itself, after all effects have been
        // read.
        f.FlipHorizontal(flags & 1);
        f.FlipVertical(flags & 2);
    }

    void ChartToXp(const TC45Object& o, TCXpImgObj& f)
    {
        SetU8(f.m_record, 12, 5);
        f.m_record.SetU32(112, f.m_record.U32(112) | (1u << 15));
        XpElement& p = f.m_picture = Fresh(kTagPicture, 308);
        p.SetU32(268, 0xFFFFFFFF);
        p.SetU16(264, 0x10);
        if (!o.data.empty()) {
            ConverterPicture pic;
            pic.kind = ConverterPicture::kWindowsMetafile;
            pic.bytes = o.data;
            // The chart's metafile goes into the image store as an embedded picture without a
            // name; with no data the store number stays 0.
            p.SetU32(272, uint32_t(AddPicture(x.m_images, QByteArray(), &pic, true)));
        }
    }

    // ---- embedded objects

    void OleToXp(const TC45Object& o, TCXpFrame& f)
    {
        Ole1Object object;
        // An embedded object whose stream cannot be read ends the whole conversion; the frame is
        // not kept without it.
        if (!ReadOle1Stream(o.data, object))
            throw fw::UserException();
        auto item = std::make_unique<TCXpOleItem>();
        // The object's storage lives in memory until the document is saved.
        item->m_storage = fw::CompoundFile::CreateInMemory();
        Ole1ToStorage(object, *item->m_storage->Root());
        XpElement& r = item->m_record = Fresh(kTagOleItem, 64);
        const XpElement& fr = f.m_record;
        r.SetU32(0, 256);
        // Embedded objects are numbered from 1 across the whole document, in the order in which
        // they are converted.
        r.SetU32(4, ++m_oleItems);
        r.SetU32(8, 1);
        r.SetU32(12, 1);
        r.SetU16(18, B8(o.payload, 4));
        r.SetU32(20, fr.U32(24));
        r.SetU32(24, fr.U32(28));
        const int32_t w = Span(fr.I32(24), fr.I32(32)), h = Span(fr.I32(28), fr.I32(36));
        SetI32(r, 44, w);
        SetI32(r, 48, h);
        // Twips to hundredths of a millimetre, computed in 64 bits: 1440 gives 2540.
        SetI32(r, 52, int32_t(int64_t(w) * 254 / 144));
        SetI32(r, 56, int32_t(int64_t(h) * 254 / 144));
        r.SetU32(60, fr.U32(4));
        f.m_oleItem = std::move(item);
    }

    // ---- tables

    void TableToXp(const TC45Object& o, TCXpFrame& f, const TC45Page* page, int depth)
    {
        TCXpTable& t = *f.m_table;
        const Bytes& s = o.payload;
        XpElement& r = t.m_record = Fresh(kTagTable, 68);
        const QByteArray name = CString(s.data() + 4, 32);
        std::copy_n(name.begin(), std::min<qsizetype>(name.size(), 31), r.fixed.begin());
        r.SetU32(32, B32(s, 36));
        XpElement& manager = x.m_attributes.m_tableManager.m_record;
        // The table manager holds the highest table number met so far, so it is only ever raised
        // here.
        if (int32_t(B32(s, 36)) > manager.I32(0))
            manager.SetU32(0, B32(s, 36));
        r.SetU32(36, B32(s, 40));
        r.SetU32(40, B32(s, 44));
        for (int i = 0; i < 4; ++i)
            SetI32(r, 44 + size_t(4 * i), Tw(BI32(s, 48 + size_t(4 * i))));
        r.SetU32(60, B32(s, 64));
        r.SetU32(64, B32(s, 72));
        for (const TC45TableCell& cell : o.cells) {
            TCXpCell xc;
            xc.m_cell = CellToXp(cell.record);
            const std::unique_ptr<TC45Object> text = CopyForCell(*cell.text);
            auto frame = ConvertObject(*text, page, false, depth + 1);
            // ConvertObject makes a border shape only for certain object types; a cell of another
            // type gets one here, since the code below fills it in without asking.
            if (!frame->m_shape) {
                frame->m_record.SetU32(116, kTagBorderShape);
                FrameBorderToXp(*text, *frame);
            }
            TCXpDrawObj& g = *frame->m_shape;
            // The cell record draws the lines, so the text frame's own pen is set to nothing and
            // only its brush is used, for the cell's background.
            g.m_pen.SetU32(0, 0);
            g.m_pen.SetU16(12, 0);
            const Bytes& c = cell.record;
            // Three bytes of 0xFF mean a cell without a background, and the brush is switched off
            // instead of painting white.
            if (c[20] == 0xFF && c[21] == 0xFF && c[22] == 0xFF) {
                g.m_brush.SetU16(28, 0);
                SetU8(g.m_brush, 30, 0);
            } else {
                g.m_brush.SetU16(28, 1);
                SetU8(g.m_brush, 30, 2);
                g.m_brush.SetU32(20, CellColour(B32(c, 20) & 0xFFFFFF));
            }
            // For these two values the frame grows by 57 twips (1 mm) on each side and its inner
            // distances by 19. The corners and the shape's box depend on the edges and are written
            // again.
            if (xc.m_cell.U32(108) == 0 || xc.m_cell.U32(108) == 2) {
                XpElement& fr = frame->m_record;
                SetI32(fr, 24, C32(int64_t(fr.I32(24)) - 57)), SetI32(fr, 28, C32(int64_t(fr.I32(28)) - 57));
                SetI32(fr, 32, C32(int64_t(fr.I32(32)) + 57)), SetI32(fr, 36, C32(int64_t(fr.I32(36)) + 57));
                for (size_t off = 40; off <= 52; off += 4)
                    SetI32(fr, off, C32(int64_t(fr.I32(off)) + 19));
                Corners(fr);
                const int32_t w = Span(fr.I32(24), fr.I32(32)), h = Span(fr.I32(28), fr.I32(36));
                SetGeometry(g.m_drawObj, 2, Box(0, 0, w, h), {}, false);
            }
            // Cells and frames are added in pairs, so the same index in both lists belongs to the
            // same cell.
            t.m_cells.push_back(std::move(xc));
            t.m_frames.push_back(std::move(frame));
        }
    }

    // The cell's text object with its border switch set, for the frame conversion.
    static std::unique_ptr<TC45Object> CopyForCell(const TC45Object& text)
    {
        // The copy leaves the loaded document unchanged while byte 49 is forced to 1. Only the
        // data blocks and hyperlink records of the text's extras are carried over, as these are
        // what BuildLine reads.
        auto holder = std::make_unique<TC45Object>();
        TC45Object& o = *holder;
        o.record = text.record;
        o.record[49] = 1;
        o.page = text.page;
        o.hasPayload = text.hasPayload;
        for (const TC45Paragraph& p : text.paragraphs) {
            TC45Paragraph copy;
            copy.record = p.record;
            copy.text.cells = p.text.cells;
            copy.text.extras.resize(p.text.extras.size());
            for (size_t i = 0; i < p.text.extras.size(); ++i) {
                copy.text.extras[i].dataBlock = p.text.extras[i].dataBlock;
                copy.text.extras[i].hypertext = p.text.extras[i].hypertext;
            }
            o.paragraphs.push_back(std::move(copy));
        }
        return holder;
    }

    // Makes the 136-byte cell record: place, size, five line descriptions and the remaining codes.
    // The size comes from the difference of two converted edges, so that neighbours meet: a cell
    // at 1 with width 2 runs from 5 to Tw(3) = 14 and is 9 wide, while converting the width alone
    // would give 10 and overlap the next cell.
    static XpElement CellToXp(const Bytes& c)
    {
        XpElement e = Fresh(kTagCell, 136);
        const int32_t x0 = Tw(BI32(c, 0)), y0 = Tw(BI32(c, 4));
        SetI32(e, 0, x0);
        SetI32(e, 4, y0);
        SetI32(e, 12, Tw(int64_t(BI32(c, 0)) + BI32(c, 12)) - x0);
        SetI32(e, 8, Tw(int64_t(BI32(c, 4)) + BI32(c, 8)) - y0);
        // Where the five descriptions begin in the old and new records. Each has colour, kind and
        // width; the new one adds a fourth value, always 2 here. The width is stored as a class
        // from 0 to 10.
        const size_t from[5] = {24, 40, 52, 64, 76}, to[5] = {20, 40, 56, 72, 88};
        for (int i = 0; i < 5; ++i) {
            e.SetU32(to[i], CellColour(B32(c, from[i])));
            e.SetU32(to[i] + 4, B32(c, from[i] + 4));
            e.SetU32(to[i] + 8, uint32_t(CellLineWidthClass(BI32(c, from[i] + 8))));
            e.SetU32(to[i] + 12, 2);
        }
        e.SetU32(36, B32(c, 36));
        e.SetU32(104, B32(c, 88));
        e.SetU32(108, B32(c, 92));
        e.SetU32(112, B32(c, 96));
        e.SetU32(116, B32(c, 100));
        e.SetU32(120, B32(c, 104));
        e.SetU32(124, B32(c, 108));
        // A value of 1 becomes 3 when the cell's field at 100 is zero. It is tested on the new
        // record, so it follows the copies above.
        if (e.U32(108) == 1 && B32(c, 100) == 0)
            e.SetU32(108, 3);
        return e;
    }

    TC45Document& d;
    TCXpDocument& x;
    // Index of the old Hangul font in the document's own font table; 0 means that none was found.
    int m_oldHangulFont = 0;
    // Numbers of the character shapes that were switched away from that font. They are collected
    // before any text is converted and only read after that.
    std::vector<uint16_t> m_oldHangulShapes;
    uint32_t m_oleItems = 0;
};

} // namespace

// Entry point of the conversion. The 4.50 document is not constant because a blank body page
// raises its highest id. Damaged input, such as a document without a master page, is reported by
// an exception, and the XP document is then left partly filled.
void Build45ToXp(TC45Document& doc, TCXpDocument& xp)
{
    Upgrade(doc, xp).Run();
}

} // namespace dcmg
