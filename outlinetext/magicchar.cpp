// CMagicChar: text to glyph outlines through Qt's raw fonts.
#include "outlinetext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QFontMetrics>
#include <QTextLayout>
#include <QTransform>

namespace {

constexpr double kPi = 3.1415927;
constexpr uint16_t kCompositeSwitch = 0xFFFF;

// Units 1 and 2 stay 0 unless a composite run fills them. x is counted from the left edge of the
// whole block and is known only after the align pass.
struct Glyph {
    bool composite = false;
    uint16_t units[3] = {0, 0, 0};
    int advance = 0;
    int x = 0;
};

// The width sums the advances, so it includes the character gap after the last glyph too, but not
// the extra spacing of align 3.
struct Line {
    std::vector<Glyph> glyphs;
    int width = 0;
};

// A piece of the result: one glyph's points and types.
struct Piece {
    // Both arrays come from malloc in MakePolyPoints and belong to GetPolyWord until it frees
    // them.
    QPoint* points = nullptr;
    uint8_t* types = nullptr;
    int32_t count = 0;
};

bool IsAsciiLetter(uint16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The raw font and glyph that Qt draws a character with when the font itself lacks it.
bool FallbackGlyph(const QFont& font, uint16_t unit, QRawFont* raw, quint32* glyph)
{
    QTextLayout layout(QString(QChar(unit)), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph index 0 is the missing-glyph box, so a run that starts with it is no real
        // substitute.
        if (!run.glyphIndexes().isEmpty() && run.glyphIndexes().front() != 0) {
            *raw = run.rawFont();
            *glyph = run.glyphIndexes().front();
            return true;
        }
    }
    return false;
}

} // namespace

CMagicChar::CMagicChar()
{
    // The screen context's font stands for the system font.
    m_font = fw::ScreenDC().GetFont();
    // The layout works at a fixed 1000 units per em, the same size GetPolyWord sets in pixels. The
    // height the caller asked for is kept apart in m_requestedHeight.
    m_font.height = -1000;
    m_font.width = 0;
    m_font.faceName = QStringLiteral("Times New Roman");
    m_requestedHeight = -1000;
    SetText(u"default text");
}

CMagicChar::~CMagicChar() = default;

int CMagicChar::GetTextCount(const char16_t* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Returns the number of stored units, or -1 for null or empty text, which leaves the old text,
// font and options in place. Without a font or options the earlier ones stay in force. "A\r\nB" is
// stored as A, 0, B and returns 3.
int CMagicChar::SetText(const char16_t* text, const fw::LogFont* font, const tagCharOption* options)
{
    if (!text || !*text)
        return -1;
    if (font) {
        m_font = *font;
        m_requestedHeight = font->height;
        m_font.height = -1000;
        m_font.width = 0;
    }
    // The face test decides nothing yet: nothing turns the old-Hangul mode on.
    IsHangeulFont(reinterpret_cast<const char16_t*>(m_font.faceName.utf16()));
    const int n = GetTextCount(text);
    m_chars.clear();
    m_chars.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (text[i] == 13)
            continue;
        // A stored 0 means a line end to GetPolyWord; the length comes from the vector's size, so
        // it does not cut the text short.
        m_chars.push_back(text[i] == 10 ? 0 : text[i]);
    }
    if (options)
        m_options = *options;
    return int(m_chars.size());
}

// Returns 1 for a face name with a unit of 256 or above, or for one of two Latin-letter names in
// whatever case.
int CMagicChar::IsHangeulFont(const char16_t* face)
{
    if (!face || !*face)
        return 0;
    for (const char16_t* p = face; *p; ++p)
        if (*p >= 256)
            return 1;
    const QString f = QString::fromUtf16(face);
    return f.compare(QLatin1String("SinMyungJo Old Hangul"), Qt::CaseInsensitive) == 0
        || f.compare(QLatin1String("JungGothic Old Hangul"), Qt::CaseInsensitive) == 0;
}

// Converts to 16.16 fixed point, cutting towards zero: 1.5 becomes 98304. The clamp comes before
// the cast because converting an out-of-range double to an integer is undefined.
int32_t CMagicChar::FixedFromDouble(double v)
{
    const double f = std::trunc(v * 65536.0);
    return int32_t(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}

// Rounds to the nearest integer with halves going up: 1.5 gives 2, and -1.5 gives -1, since the
// shift yields -2 and the fraction is exactly 0x8000.
int CMagicChar::IntFromFixed(int32_t f)
{
    const int whole = f >> 16; // the signed integer part
    return (uint32_t(f) & 0xFFFF) >= 0x8000 ? whole + 1 : whole;
}

// The angle is in degrees. For 30 the diagonal is 56755, eM12 is 32768 and eM21 is -32768.
void CMagicChar::IdentityMat(Mat2* m, int angle)
{
    if (angle == 0) {
        *m = Mat2();
        return;
    }
    const double rad = angle * kPi / 180.0;
    m->eM11 = m->eM22 = FixedFromDouble(std::cos(rad));
    m->eM12 = FixedFromDouble(std::sin(rad));
    m->eM21 = FixedFromDouble(-std::sin(rad));
}

// Fills the two vectors in step, one type per point, with (x, y) as the glyph's origin on the
// baseline. Returns the point count, or 0 for a malformed path, in which case the vectors may hold
// a partial outline and must not be used.
unsigned CMagicChar::GetPointInGlyphOutline(std::vector<QPoint>& pts, std::vector<uint8_t>& types,
                                            const QPainterPath& outline, int x, int y)
{
    pts.clear();
    types.clear();
    auto place = [&](double qx, double qy) {
        // Outline coordinates round like 16.16 values; y is measured upwards before placing.
        return QPoint(x + IntFromFixed(FixedFromDouble(qx)), y - IntFromFixed(FixedFromDouble(-qy)));
    };
    bool open = false;
    QPoint start;
    // Only a line can set this. A contour that ends in a curve gets a closing line even when the
    // curve already reached the start, so each contour that has segments ends with PT_LINETO.
    bool lastClosesToStart = false;
    auto close = [&] {
        if (open && !lastClosesToStart) {
            pts.push_back(start);
            types.push_back(fw::PT_LINETO);
        }
        open = false;
    };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            close();
            start = place(e.x, e.y);
            pts.push_back(start);
            types.push_back(fw::PT_MOVETO);
            open = true;
            lastClosesToStart = false;
            break;
        case QPainterPath::LineToElement:
            if (!open)
                return 0;
            pts.push_back(place(e.x, e.y));
            types.push_back(fw::PT_LINETO);
            // The comparison uses rounded points, so an end that rounds onto the start counts as
            // closed and no zero-length line follows.
            lastClosesToStart = pts.back() == start;
            break;
        case QPainterPath::CurveToElement:
            if (!open || i + 2 >= outline.elementCount())
                return 0;
            // Qt hands quadratic arcs over as exact cubic segments: both control points and the end.
            for (int k = 0; k < 3; ++k) {
                const QPainterPath::Element c = outline.elementAt(i + k);
                pts.push_back(place(c.x, c.y));
                types.push_back(fw::PT_BEZIERTO);
            }
            // The loop's own increment steps over the third element of the curve.
            i += 2;
            lastClosesToStart = false;
            break;
        case QPainterPath::CurveToDataElement:
            return 0; // only ever after a curve element
        }
    }
    close();
    return unsigned(pts.size());
}

// Needs pp->ch and a valid pp->font. Returns 1 with points and types in malloc blocks that the
// caller must free, or 0 with nothing to free.
int CMagicChar::MakePolyPoints(tagPolyPoint* pp, int x, int y, int angle, int /*reserved*/)
{
    if (!pp || !pp->font || !pp->font->isValid())
        return 0;
    Mat2 m;
    IdentityMat(&m, angle);
    // The character is looked up again in pp->font, so a caller that wants a substitute glyph must
    // pass the substitute font here.
    const quint32 glyph = pp->font->glyphIndexesForString(QString(QChar(pp->ch))).value(0);
    QPainterPath path = pp->font->pathForGlyph(glyph);
    if (path.isEmpty())
        return 0; // a space, or nothing drawable
    // The matrix turns y-up outlines; in Qt's y-down space its off-diagonal terms change sign.
    const QTransform turn(m.eM11 / 65536.0, -m.eM12 / 65536.0, -m.eM21 / 65536.0, m.eM22 / 65536.0, 0, 0);
    // The turn has no translation and comes before placing, so a glyph rotates about its own
    // origin while the line still runs horizontally.
    path = turn.map(path);
    const QRectF black = path.controlPointRect();
    pp->box = QRect(x, y, int(std::ceil(black.width())), int(std::ceil(black.height())));
    // This is only a reservation: should closing lines add more than four points, push_back grows
    // the vectors.
    const auto need = uint32_t(path.elementCount() + 4);
    if (m_workCapacity < need) {
        m_workCapacity = std::max<uint32_t>(need, m_workCapacity ? need : 32768);
        m_workPoints.reserve(m_workCapacity);
        m_workTypes.reserve(m_workCapacity);
    }
    const unsigned n = GetPointInGlyphOutline(m_workPoints, m_workTypes, path, x, y);
    if (n == 0)
        return 0;
    pp->points = static_cast<QPoint*>(std::malloc(n * sizeof(QPoint)));
    pp->types = static_cast<uint8_t*>(std::malloc(n));
    // If just one allocation failed, the other block is released here; free accepts null.
    if (!pp->points || !pp->types) {
        std::free(pp->points);
        std::free(pp->types);
        pp->points = nullptr;
        pp->types = nullptr;
        return 0;
    }
    std::memcpy(static_cast<void*>(pp->points), m_workPoints.data(), n * sizeof(QPoint));
    std::memcpy(pp->types, m_workTypes.data(), n);
    // The mark goes on the last point of the glyph, not of each contour, so a reader of the joined
    // result can cut it into glyphs at these marks.
    pp->types[n - 1] |= fw::PT_CLOSEFIGURE;
    pp->count = int32_t(n);
    return 1;
}

// Splits the text into lines, measures, aligns, extracts each outline and joins them into two
// arrays that the caller releases with free. Returns the number of outlines, not characters: a
// space adds none and a composite glyph up to three. On 0 the count is 0 and both pointers are
// null.
int CMagicChar::GetPolyWord(tagPOLYWORD* out)
{
    if (!out)
        return 0;
    out->count = 0;
    out->points = nullptr;
    out->types = nullptr;
    if (m_chars.empty())
        return 0;

    QFont primary = fw::QFontFromLogFont(m_font, 1.0);
    primary.setPixelSize(1000);
    primary.setHintingPreference(QFont::PreferNoHinting);
    primary.setKerning(false);
    const QFontMetrics metrics(primary);
    QRawFont primaryRaw = QRawFont::fromFont(primary);
    // Composite glyphs (runs between 0xFFFF marks) take the old-Hangul face in old-Hangul mode;
    // without it there is no second font and they use the primary one.
    QFont secondary = primary;
    if (m_oldHangul)
        secondary.setFamilies({QStringLiteral("SinMyungJo Old Hangul")});
    const QFontMetrics secondaryMetrics(secondary);
    QRawFont secondaryRaw = m_oldHangul ? QRawFont::fromFont(secondary) : primaryRaw;
    // Lines share one height, the larger of the two fonts', whether or not they hold composite
    // glyphs.
    const int lineHeight = std::max(metrics.height(), secondaryMetrics.height());

    // Lines: 0 ends a line, 0xFFFF switches composite glyphs of three units on and off.
    std::vector<Line> lines(1);
    // The mode outlives a line end; only another mark turns it off.
    bool composite = false;
    for (size_t i = 0; i < m_chars.size(); ++i) {
        const uint16_t c = m_chars[i];
        if (c == 0) {
            lines.emplace_back();
            continue;
        }
        if (c == kCompositeSwitch) {
            composite = !composite;
            continue;
        }
        Glyph g;
        g.composite = composite;
        g.units[0] = c;
        // If the text ends inside a composite glyph, its remaining units stay 0 and are skipped
        // when extracting.
        if (composite)
            for (int k = 1; k < 3 && i + 1 < m_chars.size(); ++k)
                g.units[k] = m_chars[++i];
        lines.back().glyphs.push_back(g);
    }
    // Drops just the one empty line left by a final line feed or by text without glyphs; empty
    // lines before it still take up height.
    if (lines.back().glyphs.empty())
        lines.pop_back();

    // Measure: advance of the first unit plus the character gap.
    int blockWidth = 0;
    for (Line& line : lines) {
        for (Glyph& g : line.glyphs) {
            const QFontMetrics& fm = g.composite ? secondaryMetrics : metrics;
            g.advance = fm.horizontalAdvance(QChar(g.units[0])) + m_options.charGap;
            line.width += g.advance;
        }
        blockWidth = std::max(blockWidth, line.width);
    }

    // Align.
    for (Line& line : lines) {
        const int n = int(line.glyphs.size());
        int x = 0, extra = 0;
        switch (m_options.align) {
        case 1: x = blockWidth - line.width; break;
        case 2: x = (blockWidth - line.width) / 2; break;
        case 3:
            // A single glyph has no gap to widen, and n - 1 would divide by zero, so it is
            // centred. Otherwise the slack is shared: in a block 400 wide, two glyphs of 100 get
            // extra = 200, and the second starts at 300.
            if (n == 1)
                x = (blockWidth - line.width) / 2;
            else if (n > 1)
                extra = (blockWidth - line.width) / (n - 1);
            break;
        default: break;
        }
        for (Glyph& g : line.glyphs) {
            g.x = x;
            x += g.advance + extra;
        }
    }

    // Extract.
    std::vector<Piece> pieces;
    // 64 bits keep the sum from wrapping before it is checked against INT32_MAX.
    int64_t total = 0;
    int top = 0;
    for (const Line& line : lines) {
        for (const Glyph& g : line.glyphs) {
            const int units = g.composite ? 3 : 1;
            for (int k = 0; k < units; ++k) {
                const uint16_t unit = g.units[k];
                if (!unit)
                    continue;
                tagPolyPoint pp;
                pp.ch = unit;
                // A fresh copy for each unit, so a substitute font does not carry over to the next
                // one.
                QRawFont raw = g.composite ? secondaryRaw : primaryRaw;
                quint32 glyph = raw.glyphIndexesForString(QString(QChar(unit))).value(0);
                // ASCII letters are left out of the substitution: one that the font lacks is drawn
                // with the font's own glyph 0.
                if (glyph == 0 && m_fontLinking && !IsAsciiLetter(unit)) {
                    QRawFont substitute;
                    if (FallbackGlyph(g.composite ? secondary : primary, unit, &substitute, &glyph))
                        raw = substitute;
                }
                // The ascent comes from the layout font even for a substitute glyph, which keeps
                // the line on one baseline.
                const int ascent = g.composite ? secondaryMetrics.ascent() : metrics.ascent();
                pp.font = &raw;
                // The second and third units share one x, a full advance (gap included) to the
                // right of the first.
                const int x = g.x + (k ? g.advance : 0);
                if (MakePolyPoints(&pp, x, top + ascent, m_options.angle, 0)) {
                    pieces.push_back({pp.points, pp.types, pp.count});
                    total += pp.count;
                }
            }
        }
        top += lineHeight + m_options.lineGap;
    }

    auto freePieces = [&] {
        for (Piece& p : pieces) {
            std::free(p.points);
            std::free(p.types);
        }
    };
    // Text of spaces alone also ends here, with the result still empty from the reset at the top.
    if (total == 0 || total > INT32_MAX) {
        freePieces();
        return 0;
    }
    out->points = static_cast<QPoint*>(std::malloc(size_t(total) * sizeof(QPoint)));
    out->types = static_cast<uint8_t*>(std::malloc(size_t(total)));
    if (!out->points || !out->types) {
        std::free(out->points);
        std::free(out->types);
        out->points = nullptr;
        out->types = nullptr;
        freePieces();
        return 0;
    }
    size_t at = 0;
    for (const Piece& p : pieces) {
        std::memcpy(static_cast<void*>(out->points + at), p.points, size_t(p.count) * sizeof(QPoint));
        std::memcpy(out->types + at, p.types, size_t(p.count));
        at += size_t(p.count);
    }
    out->count = int32_t(total);
    const int glyphs = int(pieces.size());
    freePieces();
    // The warp runs last because it bends the block as a whole, in place; it gets only the points,
    // so the types and close marks stay as they are.
    if (m_options.shape != 0)
        CShapeWarp().Warp(out->points, out->count, m_options.shape);
    return glyphs;
}
