#include "framework/gdi/dc.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>

#include <cmath>
#include <set>
#include <tuple>

#include "framework/gdi/testing.h"

using namespace fw;
using fw::gditest::CountColor;
using fw::gditest::PixelAt;
using fw::gditest::Render;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// Runs of equal "is this colour" along a row, starting at x0: e.g. {18, 6, 18, ...}.
std::vector<int> Runs(const QImage& img, int y, int x0, int x1, COLORREF c)
{
    std::vector<int> runs;
    bool on = PixelAt(img, x0, y) == c;
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        const bool now = PixelAt(img, x, y) == c;
        if (now != on) {
            runs.push_back(n);
            n = 0;
            on = now;
        }
        ++n;
    }
    runs.push_back(n);
    return runs;
}

// A character the font draws with an outline of its own: a character-map entry alone may lead to
// an empty glyph, which shows as a gap.
bool HasInk(const QRawFont& raw, char32_t ch)
{
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
    return glyphs.size() == 1 && glyphs[0] != 0 && !raw.pathForGlyph(glyphs[0]).isEmpty();
}

} // namespace

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsFailures)
{
    struct Row { int a, b, c, want; } rows[] = {
        {1, 14400, 254, 57}, {2, 14400, 254, 113}, {210, 14400, 254, 11906},
        {5, 1, 2, 3}, {-5, 1, 2, -3}, {3, 1, 2, 2}, {-3, 1, 2, -2}, {5, 1, -2, -3},
        {7, 1, 3, 2}, {8, 1, 3, 3}, {-8, 1, 3, -3},
        {65536, 65536, 65536, 65536},               // needs the 64-bit intermediate
        {1, 1, 0, -1},                              // division by zero
        {0x40000000, 4, 1, -1},                     // result past 32 bits
        {INT32_MIN, 1, 1, INT32_MIN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.a << "*" << r.b << "/" << r.c);
        EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.want);
    }
}

TEST(LogFontRecord, ReadsAndWritesTheByteLayout)
{
    LogFont f;
    f.height = -200; f.width = 50; f.escapement = 900; f.orientation = 900; f.weight = 700;
    f.italic = 1; f.underline = 1; f.strikeOut = 0; f.charSet = HANGUL_CHARSET; f.outPrecision = 3;
    f.clipPrecision = 2; f.quality = 4; f.pitchAndFamily = 0x31; f.faceName = QStringLiteral("굴림");
    const std::vector<uint8_t> b = f.Bytes();
    ASSERT_EQ(b.size(), 92u);
    EXPECT_EQ(GetU32(&b[0]), uint32_t(-200));
    EXPECT_EQ(GetU32(&b[8]), 900u);
    EXPECT_EQ(GetU32(&b[16]), 700u);
    EXPECT_EQ(b[20], 1); EXPECT_EQ(b[23], 129); EXPECT_EQ(b[26], 4); EXPECT_EQ(b[27], 0x31);
    EXPECT_EQ(GetU16(&b[28]), 0xAD74);   // 굴
    EXPECT_EQ(GetU16(&b[32]), 0);
    EXPECT_EQ(LogFont::Read(RecordView(b)), f);

    // A face longer than 31 units keeps its terminating zero.
    f.faceName = QString(40, QLatin1Char('x'));
    const std::vector<uint8_t> c = f.Bytes();
    EXPECT_EQ(GetU16(&c[28 + 62]), 0);
    EXPECT_EQ(LogFont::Read(RecordView(c)).faceName.size(), 31);

    const std::vector<uint8_t> shortRec(91, 0);
    EXPECT_THROW(LogFont::Read(RecordView(shortRec)), RecordError);
}

// Every Korean face the documents and the program name, and the Windows faces, with the
// installed family each lands on (the fonts scripts/deps installs). Myeongjo faces take a serif
// Korean face, Gothic, Gulim and Dotum faces a sans one; each holds Hangul, the serif and sans
// ones hold ideographs too, and Batang, Gulim and Dotum keep their syllables a full em wide.
TEST(Fonts, FaceTableResolvesEveryNamedFace)
{
    gditest::EnsureGuiApp();
    struct Row {
        const char16_t* face;
        const char* family;
    };
    const Row rows[] = {
        {u"바탕", "UnBatang"}, {u"Batang", "UnBatang"}, {u"바탕체", "UnBatang"}, {u"BatangChe", "UnBatang"},
        {u"Batang Che", "UnBatang"}, {u"신명조", "UnBatang"}, {u"HY신명조", "UnBatang"}, {u"순명조", "UnBatang"},
        {u"견명조", "UnBatang"}, {u"한컴바탕", "UnBatang"}, {u"Mireth바탕", "UnBatang"}, {u"윤디자인웹명조", "UnBatang"},
        {u"SinMyungJo Old Hangul", "UnBatang"}, {u"@SinMyungJo Old Hangul", "UnBatang"}, {u"Zelmar고어명조", "UnBatang"},
        {u"한컴바탕확장", "UnBatang"}, {u"@한컴바탕확장", "UnBatang"}, {u"HY신명조확장1", "UnBatang"},
        {u"HY신명조확장2", "UnBatang"}, {u"HY신명조확장3", "UnBatang"}, {u"HY해서M확장1", "UnBatang"},
        {u"HY해서M확장2", "UnBatang"}, {u"HY해서M확장3", "UnBatang"}, {u"팔만대장경체", "UnBatang"},
        {u"팔만대장경체확장하나", "UnBatang"}, {u"팔만대장경체확장둘", "UnBatang"}, {u"팔만대장경체확장셋", "UnBatang"},
        {u"굴림", "UnDotum"}, {u"gulim", "UnDotum"}, {u"굴림체", "UnDotum"}, {u"GulimChe", "UnDotum"},
        {u"새굴림", "UnDotum"}, {u"New Gulim", "UnDotum"}, {u"", "UnDotum"},
        {u"돋움", "UnDotum"}, {u"Dotum", "UnDotum"}, {u"돋움체", "UnDotum"}, {u"DotumChe", "UnDotum"},
        {u"한컴돋움", "UnDotum"}, {u"Mireth돋움", "UnDotum"},
        {u"맑은 고딕", "NanumGothic"}, {u"Malgun Gothic", "NanumGothic"},
        {u"견고딕", "UnDotum"}, {u"윤디자인웹고딕", "UnDotum"}, {u"JungGothic Old Hangul", "UnDotum"},
        {u"@JungGothic Old Hangul", "UnDotum"}, {u"Zelmar일어중고딕", "UnDotum"},
        {u"헤드라인", "NanumGothic"}, {u"신그래픽", "UnGraphic"},
        {u"궁서", "UnGungseo"}, {u"GungSuh", "UnGungseo"}, {u"궁서체", "UnGungseo"}, {u"GungSuhChe", "UnGungseo"},
        {u"HY해서M", "UnGungseo"}, {u"옛체", "UnGungseo"},
        {u"엽서체", "UnPilgi"}, {u"샘물체", "UnPilgi"},
        {u"Arial", "Liberation Sans"}, {u"Helvetica", "Liberation Sans"}, {u"Times New Roman", "Liberation Serif"},
        {u"Times", "Liberation Serif"}, {u"Courier New", "Liberation Mono"}, {u"Courier", "Liberation Mono"},
        {u"Wingdings", "Wingdings"}, {u"Symbol", "Symbol"}, {u"Webdings", "Webdings"}, {u"Marlett", "Marlett"},
        {u"Some Unknown Face", "Some Unknown Face"},
    };
    // Body faces that must draw the ideographs as well as every syllable.
    const QStringList withIdeographs{QStringLiteral("UnBatang"), QStringLiteral("UnDotum"),
                                     QStringLiteral("NanumGothic"), QStringLiteral("UnGungseo")};
    for (const Row& r : rows) {
        const QString face = QString::fromUtf16(r.face);
        SCOPED_TRACE(face.toStdString());
        const QString family = QString::fromUtf8(r.family);
        EXPECT_EQ(ResolveFaceName(face).toStdString(), r.family);
        if (family == QLatin1String("Some Unknown Face"))
            continue;
        // The font really is that installed family, not a fontconfig stand-in.
        LogFont lf;
        lf.height = -40;
        lf.faceName = face;
        const QFont q = QFontFromLogFont(lf);
        const QRawFont raw = QRawFont::fromFont(q);
        // The name in the font file: the one fontconfig lists first follows the user's locale.
        EXPECT_EQ(raw.familyName().toStdString(), r.family);
        const bool korean = family.startsWith(QLatin1String("Un")) || family.startsWith(QLatin1String("Nanum")) ||
                            family.startsWith(QLatin1String("Baekmuk"));
        // 가 and 홇 (outside the common 2,350 syllables) are drawn, not only mapped.
        for (const char32_t ch : {U'가', U'홇'})
            EXPECT_TRUE(!korean || HasInk(raw, ch)) << std::hex << uint32_t(ch);
        if (withIdeographs.contains(family)) {
            for (const char32_t ch : {U'百', U'姓', U'字'})
                EXPECT_TRUE(HasInk(raw, ch)) << std::hex << uint32_t(ch);
        }
    }
    for (const char16_t* face : {u"바탕", u"굴림", u"돋움", u"궁서"}) {
        LogFont lf;
        lf.height = -1000;
        lf.faceName = QString::fromUtf16(face);
        EXPECT_EQ(QFontMetricsF(QFontFromLogFont(lf)).horizontalAdvance(QChar(0xAC00)), 1000.0) << lf.faceName.toStdString();
    }
    // Old Hangul letters: the Myeongjo rows land on the face that has them.
    LogFont old;
    old.faceName = QStringLiteral("Zelmar고어명조");
    EXPECT_TRUE(QRawFont::fromFont(QFontFromLogFont(old)).supportsCharacter(QChar(0xA960)));
}

// Text in the headline face with ideographs and a syllable outside the common 2,350 draws every
// glyph, on an image and on a PDF page (read back with pdftoppm): no blank gaps.
TEST(Fonts, HeadlineFaceDrawsInkInEveryGlyphBox)
{
    const QString text = QStringLiteral("百姓字홇");
    constexpr int kEm = 40, kStep = 60, kLeft = 20, kTop = 30;
    const auto draw = [&](DC& dc) {
        dc.SelectFont(fw::gditest::FontEntry(QStringLiteral("헤드라인"), -kEm));
        dc.SetTextColor(kBlack);
        dc.SetBkMode(TRANSPARENT);
        const std::vector<int> dx(size_t(text.size()), kStep);
        dc.ExtTextOut(kLeft, kTop, 0, nullptr, text, dx);
    };
    const auto inked = [&](const QImage& image, int i) {
        int dark = 0;
        for (int y = kTop; y < kTop + kEm + kEm / 4; ++y)
            for (int x = kLeft + i * kStep; x < kLeft + i * kStep + kEm; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const QImage raster = Render(300, 100, draw);
    for (int i = 0; i < int(text.size()); ++i)
        EXPECT_GT(inked(raster, i), 20) << "on an image, glyph " << i;
    const std::optional<QImage> page = fw::gditest::PdfPageImage(draw, 96);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not available";
    for (int i = 0; i < int(text.size()); ++i)
        EXPECT_GT(inked(*page, i), 20) << "on a PDF page, glyph " << i;
}

TEST(Fonts, CellHeightAndEmHeight)
{
    LogFont lf;
    lf.faceName = QStringLiteral("굴림");
    lf.height = -100;
    const QFont em = QFontFromLogFont(lf);
    EXPECT_EQ(em.pixelSize(), 100);
    lf.height = 100;   // the cell: ascent + descent
    const QFont cell = QFontFromLogFont(lf);
    const QFontMetricsF fm(cell);
    EXPECT_NEAR(fm.ascent() + fm.descent(), 100, 2);
    EXPECT_LE(cell.pixelSize(), 100);
}

TEST(Measure, KoreanTextInTwipsIsStableAndFound)
{
    // Part of every layout: a font whose pixel height is the size in twips, on the screen context.
    auto measure = [] {
        DC& dc = ScreenDC();
        dc.SaveDC();
        LogFont lf;
        lf.height = -200;   // 10 pt
        lf.faceName = QStringLiteral("굴림");
        dc.SelectFont(lf);
        const QSize ext = dc.GetTextExtentPoint32(QStringLiteral("가나다 abc"));
        std::vector<int> w;
        EXPECT_TRUE(dc.GetCharWidth32(0xAC00, 0xAC00, &w));
        TextMetric tm;
        EXPECT_TRUE(dc.GetTextMetrics(&tm));
        dc.RestoreDC(-1);
        return std::make_tuple(ext.width(), ext.height(), w.at(0), tm.ascent, tm.descent, tm.internalLeading);
    };
    const auto a = measure();
    const auto b = measure();
    EXPECT_EQ(a, b);
    EXPECT_GT(std::get<0>(a), 3 * 150);                    // three full-width syllables at least
    EXPECT_NEAR(std::get<2>(a), 200, 20);                  // a syllable is about one em wide
    EXPECT_EQ(std::get<1>(a), std::get<3>(a) + std::get<4>(a));
    EXPECT_GE(std::get<5>(a), 0);
}

TEST(Fonts, WidthInFontEntryIsRelativeToTheFacesAverage)
{
    // Documents ask for 80% by a width of 0.8 × half the size on their Korean faces, whose average
    // is half an em; the stand-in faces average full-width syllables in, which halved the result.
    struct Case { const char* face; int width; int hangul; int average; } cases[] = {
        {"굴림", 80, 160, 80}, {"바탕", 100, 200, 100}, {"돋움", 50, 100, 50}, {"궁서", 80, 160, 80},
        {"Arial", 80, -1, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        DC& dc = ScreenDC();
        dc.SaveDC();
        LogFont lf;
        lf.height = -200;
        lf.width = c.width;
        lf.faceName = QString::fromUtf8(c.face);
        dc.SelectFont(lf);
        std::vector<int> w;
        ASSERT_TRUE(dc.GetCharWidth32(0xAC00, 0xAC00, &w));
        TextMetric tm;
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
        if (c.hangul > 0) {
            EXPECT_NEAR(w.at(0), c.hangul, 4);
        }
        EXPECT_NEAR(tm.aveCharWidth, c.average, 4);
        dc.RestoreDC(-1);
    }
}

TEST(Mapping, MapModesAndExtents)
{
    DC dc;
    dc.SetDeviceResolution(96, 96);
    dc.SetMapMode(MM_TWIPS);
    QPoint p[] = {{1440, -1440}, {720, 0}};
    dc.LPtoDP(p);
    EXPECT_EQ(p[0], QPoint(96, 96));
    EXPECT_EQ(p[1], QPoint(48, 0));

    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(100, 100);
    dc.SetWindowExt(1000, 2000);
    dc.SetViewportOrg(10, 20);
    dc.SetViewportExt(100, 100);
    QPoint q[] = {{1100, 2100}};
    dc.LPtoDP(q);
    EXPECT_EQ(q[0], QPoint(110, 120));
    dc.DPtoLP(q);
    EXPECT_EQ(q[0], QPoint(1100, 2100));

    // Isotropic keeps one scale: the larger viewport extent shrinks.
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(400, 200);
    EXPECT_EQ(dc.GetViewportExt(), QSize(200, 200));
    // With y pointing up in the window, the viewport keeps its own signs.
    dc.SetWindowExt(100, -100);
    dc.SetViewportExt(400, 200);
    EXPECT_EQ(dc.GetViewportExt(), QSize(200, 200));
    QPoint up[] = {{50, -50}};
    dc.LPtoDP(up);
    EXPECT_EQ(up[0], QPoint(100, 100));
}

// Pen styles: the dash pattern along a horizontal line, at screen and printer resolutions.
class PenStyles : public ::testing::TestWithParam<double> {};

TEST_P(PenStyles, CosmeticDashPatterns)
{
    const double dpi = GetParam();
    const int k = int(std::lround(dpi / 96));
    struct Row { uint32_t style; std::vector<int> pattern; } rows[] = {
        {PS_SOLID, {}},
        {PS_DASH, {18, 6}},
        {PS_DOT, {3, 3}},
        {PS_DASHDOT, {9, 6, 3, 6}},
        {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        const QImage img = Render(400, 20, [&](DC& dc) {
            dc.SetBkMode(TRANSPARENT);
            LogPen pen;
            pen.style = r.style;
            pen.color = kRed;
            dc.SelectPen(pen);
            dc.MoveTo(10, 10);
            dc.LineTo(390, 10);
        }, dpi);
        const std::vector<int> runs = Runs(img, 10, 10, 370, kRed);
        if (r.pattern.empty()) {
            EXPECT_EQ(runs, std::vector<int>{360});
            continue;
        }
        ASSERT_GE(runs.size(), r.pattern.size() + 1);
        for (size_t i = 0; i < r.pattern.size(); ++i)
            EXPECT_EQ(runs[i], r.pattern[i] * k) << "run " << i;
        EXPECT_EQ(CountColor(img, QRect(0, 0, 400, 10), kRed), 0);   // one pixel thick
    }
    // The null pen draws nothing; an opaque background fills the gaps of a dashed pen.
    const QImage none = Render(100, 20, [](DC& dc) { dc.SelectPen(LogPen::Null()); dc.MoveTo(0, 10); dc.LineTo(100, 10); }, dpi);
    EXPECT_EQ(CountColor(none, none.rect(), kWhite), 100 * 20);
    const QImage gaps = Render(100, 20, [](DC& dc) {
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kBlue);
        LogPen pen;
        pen.style = PS_DASH;
        pen.color = kRed;
        dc.SelectPen(pen);
        dc.MoveTo(0, 10);
        dc.LineTo(100, 10);
    }, dpi);
    EXPECT_EQ(PixelAt(gaps, 2, 10), kRed);
    EXPECT_EQ(PixelAt(gaps, 18 * k + 2, 10), kBlue);
}

TEST_P(PenStyles, GeometricWidthCapsAndInsideFrame)
{
    const double dpi = GetParam();
    // A 1/8 inch geometric pen in twips is dpi/8 device pixels wide.
    const QImage img = Render(int(dpi * 2), int(dpi), [&](DC& dc) {
        dc.SetMapMode(MM_TWIPS);
        LogPen pen;
        pen.style = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT;
        pen.width = 180;
        pen.color = kBlack;
        dc.SelectPen(pen);
        dc.MoveTo(360, -720);
        dc.LineTo(1440, -720);
        pen.style = PS_GEOMETRIC | PS_INSIDEFRAME;
        pen.color = kRed;
        dc.SelectPen(pen);
        dc.SelectBrush(LogBrush::Null());
        dc.Rectangle(1800, -180, 2700, -1260);
    }, dpi);
    const int w = int(std::lround(dpi / 8));
    const int mid = int(dpi / 2);
    int thick = 0;
    for (int y = 0; y < img.height(); ++y)
        thick += PixelAt(img, int(dpi / 2), y) == kBlack;
    EXPECT_NEAR(thick, w, 1);
    // Flat caps: nothing before the start point.
    EXPECT_EQ(PixelAt(img, int(dpi / 4) - 2, mid), kWhite);
    // Inside frame: the frame's outer edge is the box edge, ink inwards.
    const int left = int(std::lround(dpi * 1800 / 1440.0));
    EXPECT_EQ(PixelAt(img, left - 1, mid), kWhite);
    EXPECT_EQ(PixelAt(img, left + 1, mid), kRed);
    EXPECT_EQ(PixelAt(img, left + w - 2, mid), kRed);
}

// Pen width and style under the mapping: width 0 and cosmetic pens are one pixel, other widths
// go through the mapping; the dash styles hold up to a logical width of 1 and for geometric pens.
TEST(Pens, WidthAndDashFollowTheMappingAndTheLogicalWidth)
{
    struct Case {
        const char* name;
        uint32_t style;
        int32_t width;
        bool cosmetic;
        double scale; // device pixels per logical unit
        int thickness;
        bool dashed;
    } cases[] = {
        {"width 0 at 1x", PS_SOLID, 0, false, 1, 1, false},
        {"width 0 at 4x", PS_SOLID, 0, false, 4, 1, false},
        {"width 1 at 1x", PS_SOLID, 1, false, 1, 1, false},
        {"width 1 at 4x", PS_SOLID, 1, false, 4, 4, false},
        {"width 2 at 4x", PS_SOLID, 2, false, 4, 8, false},
        {"cosmetic at 4x", PS_SOLID, 1, true, 4, 1, false},
        {"dashed width 0 at 4x", PS_DASH, 0, false, 4, 1, true},
        {"dashed width 1 at 1x", PS_DASH, 1, false, 1, 1, true},
        {"dashed width 1 at 4x", PS_DASH, 1, false, 4, 4, true},
        {"dashed cosmetic at 4x", PS_DASH, 1, true, 4, 1, true},
        {"dashed width 2 at 1x", PS_DASH, 2, false, 1, 2, false},
        {"dashed width 3 thinner than a pixel", PS_DASH, 3, false, 0.25, 1, false},
        {"geometric dashed width 2 at 1x", PS_GEOMETRIC | PS_DASH, 2, false, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = Render(400, 80, [&](DC& dc) {
            dc.SetBkMode(TRANSPARENT);
            dc.SetMapMode(MM_ANISOTROPIC);
            // Whole numbers of both extents give the scale: 4/1 or 1/4.
            const int window = c.scale < 1 ? int(1 / c.scale) : 1, viewport = c.scale < 1 ? 1 : int(c.scale);
            dc.SetWindowExt(window, window);
            dc.SetViewportExt(viewport, viewport);
            LogPen pen = c.cosmetic ? LogPen::Cosmetic(kBlack, c.style) : LogPen::Solid(kBlack, c.width);
            pen.style = c.style;
            dc.SelectPen(pen);
            dc.MoveTo(int(20 / c.scale), int(40 / c.scale));
            dc.LineTo(int(380 / c.scale), int(40 / c.scale));
        });
        int thickness = 0, row = 0, rowCount = 0;
        for (int x = 22; x < 378; ++x)
            thickness = std::max(thickness, CountColor(img, QRect(x, 0, 1, 80), kBlack));
        for (int y = 0; y < 80; ++y) {
            const int n = CountColor(img, QRect(22, y, 356, 1), kBlack);
            if (n > rowCount) {
                row = y;
                rowCount = n;
            }
        }
        EXPECT_EQ(thickness, c.thickness);
        const std::vector<int> runs = Runs(img, row, 22, 378, kBlack);
        EXPECT_EQ(runs.size() > 1, c.dashed) << "runs along the line: " << runs.size();
    }
}

// Hatch brushes: the tile seen on the device, one character per pixel row of the 8x8 tile
// (scaled by whole screen pixels at printer resolution).
TEST_P(PenStyles, HatchBrushes)
{
    const double dpi = GetParam();
    const int k = int(std::lround(dpi / 96));
    const char* tiles[6][8] = {
        {"........", "........", "........", "........", "########", "........", "........", "........"},
        {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."},
        {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"},
        {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."},
        {"....#...", "....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#..."},
        {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"},
    };
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
        SCOPED_TRACE(h);
        const QImage img = Render(32 * k, 32 * k, [&](DC& dc) {
            dc.SetBkMode(OPAQUE);
            dc.SetBkColor(kBlue);
            dc.FillRect(QRect(0, 0, 32 * k, 32 * k), LogBrush::Hatched(h, kRed));
        }, dpi);
        int wrong = 0;
        for (int y = 0; y < 32 * k; ++y)
            for (int x = 0; x < 32 * k; ++x)
                wrong += PixelAt(img, x, y) != (tiles[h][(y / k) % 8][(x / k) % 8] == '#' ? kRed : kBlue);
        EXPECT_EQ(wrong, 0);
    }
    // Transparent background leaves the gaps alone.
    const QImage t = Render(16, 16, [](DC& dc) {
        dc.SetBkMode(TRANSPARENT);
        dc.FillRect(QRect(0, 0, 16, 16), LogBrush::Hatched(HS_HORIZONTAL, kRed));
    }, 96);
    EXPECT_EQ(PixelAt(t, 0, 0), kWhite);
    EXPECT_EQ(PixelAt(t, 0, 4), kRed);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PenStyles, ::testing::Values(96.0, 300.0));

TEST(RasterOps, XorAndNotDrawnTwiceRestoreTheImage)
{
    fw::gditest::EnsureGuiApp();
    ImageDC dc(120, 80);
    // A background with many colours, so a wrong operation cannot hide.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            dc.SetPixel(x, y, RGB(x * 2, y * 3, (x * y) & 0xFF));
    const QImage before = dc.image().copy();
    const COLORREF under = dc.GetPixel(50, 10);   // on the rectangle's edge only
    auto draw = [&](int rop) {
        dc.SetROP2(rop);
        dc.SelectPen(LogPen::Solid(RGB(0x35, 0xC0, 0x0F)));
        dc.SelectBrush(LogBrush::Null());
        dc.Rectangle(10, 10, 100, 70);
        dc.Ellipse(20, 5, 90, 75);   // crosses the rectangle: shared pixels flip once per call
        const QPoint pl[] = {{0, 0}, {119, 79}, {119, 0}, {0, 79}};
        dc.Polyline(pl);
        dc.SelectBrush(LogBrush::Solid(RGB(1, 2, 3)));
        dc.Polygon(pl);
    };
    for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN}) {
        SCOPED_TRACE(rop);
        draw(rop);
        EXPECT_GT(fw::gditest::CountDifferent(before, dc.image()), 500);
        if (rop == R2_XORPEN) {
            EXPECT_EQ(dc.GetPixel(50, 10), under ^ RGB(0x35, 0xC0, 0x0F));
        } else if (rop == R2_NOT) {
            EXPECT_EQ(dc.GetPixel(50, 10), ~under & 0xFFFFFF);
        }
        draw(rop);
        EXPECT_EQ(fw::gditest::CountDifferent(before, dc.image()), 0);
    }
}

TEST(RasterOps, XorOutlineCornersSurviveLineByLineDrawing)
{
    // A rubber-band rectangle drawn with four LineTo calls: every corner is drawn exactly once.
    const QImage img = Render(40, 40, [](DC& dc) {
        dc.SetROP2(R2_XORPEN);
        dc.SelectPen(LogPen::Solid(0xFFFFFF));
        dc.MoveTo(5, 5);
        dc.LineTo(30, 5);
        dc.LineTo(30, 30);
        dc.LineTo(5, 30);
        dc.LineTo(5, 5);
    });
    for (QPoint c : {QPoint(5, 5), QPoint(30, 5), QPoint(30, 30), QPoint(5, 30), QPoint(17, 5), QPoint(30, 17)})
        EXPECT_EQ(PixelAt(img, c.x(), c.y()), kBlack) << c.x() << "," << c.y();
    // A single line stops short of its end point.
    const QImage one = Render(20, 10, [](DC& dc) { dc.MoveTo(2, 5); dc.LineTo(12, 5); });
    EXPECT_EQ(PixelAt(one, 11, 5), kBlack);
    EXPECT_EQ(PixelAt(one, 12, 5), kWhite);
}

TEST(RasterOps, BlitOperations)
{
    QImage src(4, 4, QImage::Format_RGB32);
    src.fill(qRgb(0xF0, 0x0F, 0x33));
    const COLORREF S = RGB(0xF0, 0x0F, 0x33), D = RGB(0x55, 0xAA, 0x0F), P = RGB(0x11, 0x22, 0x44);
    struct Row { uint32_t rop; COLORREF want; } rows[] = {
        {SRCCOPY, S}, {SRCPAINT, S | D}, {SRCAND, S & D}, {SRCINVERT, S ^ D},
        {SRCERASE, S & ~D & 0xFFFFFF}, {NOTSRCCOPY, ~S & 0xFFFFFF}, {MERGEPAINT, (~S | D) & 0xFFFFFF},
        {PATCOPY, P}, {PATINVERT, P ^ D}, {DSTINVERT, ~D & 0xFFFFFF}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF},
        {MERGECOPY, P & S},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.rop);
        const QImage img = Render(10, 10, [&](DC& dc) {
            dc.FillRect(QRect(0, 0, 10, 10), LogBrush::Solid(D));
            dc.SelectBrush(LogBrush::Solid(P));
            dc.BitBlt(2, 2, 4, 4, src, 0, 0, r.rop);
        });
        EXPECT_EQ(PixelAt(img, 3, 3), r.want);
        EXPECT_EQ(PixelAt(img, 7, 7), D);   // outside the destination
    }
}

TEST(RasterOps, BlacknessAndWhitenessKeepToAnUnevenClip)
{
    // The clip is two squares; the blit covers both and the gap between them.
    for (uint32_t rop : {BLACKNESS, WHITENESS}) {
        SCOPED_TRACE(::testing::Message() << std::hex << rop);
        const COLORREF D = RGB(0x55, 0xAA, 0x0F), want = rop == BLACKNESS ? 0 : 0xFFFFFF;
        const QImage img = Render(20, 10, [&](DC& dc) {
            dc.FillRect(QRect(0, 0, 20, 10), LogBrush::Solid(D));
            dc.IntersectClipRect(0, 0, 20, 10);
            dc.ExcludeClipRect(5, 0, 15, 10);
            dc.PatBlt(0, 0, 20, 10, rop);
        });
        EXPECT_EQ(PixelAt(img, 2, 5), want);
        EXPECT_EQ(PixelAt(img, 17, 5), want);
        EXPECT_EQ(PixelAt(img, 10, 5), D);   // between the squares, outside the clip
    }
}

TEST(RasterOps, StretchMirrorsAndDibRowsCountFromTheBottom)
{
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));   // top left red
    src.setPixel(1, 0, qRgb(0, 255, 0));
    src.setPixel(0, 1, qRgb(0, 0, 255));
    src.setPixel(1, 1, qRgb(0, 0, 0));
    const QImage img = Render(20, 20, [&](DC& dc) {
        dc.StretchBlt(0, 0, 10, 10, src, 0, 0, 2, 2, SRCCOPY);
        dc.StretchBlt(20, 0, -10, 10, src, 0, 0, 2, 2, SRCCOPY);   // mirrored
        dc.StretchDIBits(0, 10, 10, 10, 0, 1, 2, 1, src, SRCCOPY);   // the top row of a bottom-up picture
    });
    EXPECT_EQ(PixelAt(img, 1, 1), kRed);
    EXPECT_EQ(PixelAt(img, 8, 1), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(img, 18, 1), kRed);
    EXPECT_EQ(PixelAt(img, 11, 1), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(img, 1, 15), kRed);
    // A stretch far larger than the device only samples what can show.
    DC huge;
    huge.SetDeviceSize(10, 10);
    EXPECT_TRUE(huge.StretchBlt(0, 0, 2000000000, 2000000000, src, 0, 0, 2, 2, SRCCOPY));
}

TEST(Paths, FlatteningACircleGivesPointsOnTheCircle)
{
    DC dc;
    dc.BeginPath();
    dc.Ellipse(0, 0, 201, 201);
    dc.EndPath();
    std::vector<QPoint> pts;
    std::vector<uint8_t> types;
    ASSERT_GT(dc.GetPath(&pts, &types), 0);
    EXPECT_EQ(types.front(), PT_MOVETO);
    EXPECT_GE(std::count_if(types.begin(), types.end(), [](uint8_t t) { return (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO; }), 12);
    ASSERT_TRUE(dc.FlattenPath());
    const int n = dc.GetPath(&pts, &types);
    ASSERT_GE(n, 32);
    EXPECT_EQ(types.front(), PT_MOVETO);
    EXPECT_TRUE(types.back() & PT_CLOSEFIGURE);
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(types[size_t(i)] & ~PT_CLOSEFIGURE, PT_LINETO);
    double minA = 1e9, maxA = -1e9;
    for (const QPoint& p : pts) {
        EXPECT_NEAR(std::hypot(p.x() - 100.0, p.y() - 100.0), 100.0, 1.2);
        const double a = std::atan2(p.y() - 100.0, p.x() - 100.0);
        minA = std::min(minA, a);
        maxA = std::max(maxA, a);
    }
    EXPECT_GT(maxA - minA, 6.0);   // all the way round
    // Without a finished path there is nothing to read or flatten.
    DC empty;
    EXPECT_EQ(empty.GetPath(&pts, &types), -1);
    EXPECT_FALSE(empty.FlattenPath());
}

TEST(Paths, PolyDrawTypesAndFillAndClip)
{
    DC dc;
    dc.BeginPath();
    const QPoint pts[] = {{10, 10}, {50, 10}, {50, 50}, {60, 60}, {70, 60}, {80, 50}};
    const uint8_t types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
    EXPECT_TRUE(dc.PolyDraw(pts, types));
    dc.EndPath();
    std::vector<QPoint> got;
    std::vector<uint8_t> ty;
    ASSERT_EQ(dc.GetPath(&got, &ty), 6);
    EXPECT_EQ(std::vector<uint8_t>(ty.begin(), ty.end()), std::vector<uint8_t>(std::begin(types), std::end(types)));
    // A Bézier type without its two companions is refused.
    const uint8_t bad[] = {PT_MOVETO, PT_BEZIERTO, PT_LINETO};
    EXPECT_FALSE(dc.PolyDraw(std::span<const QPoint>(pts, 3), bad));

    const QImage img = Render(100, 100, [](DC& d) {
        d.BeginPath();
        d.Rectangle(20, 20, 80, 80);
        d.EndPath();
        d.SelectClipPath(RGN_COPY);
        d.FillRect(QRect(0, 0, 100, 100), LogBrush::Solid(kRed));
    });
    EXPECT_EQ(PixelAt(img, 50, 50), kRed);
    EXPECT_EQ(PixelAt(img, 10, 50), kWhite);
    EXPECT_EQ(PixelAt(img, 85, 85), kWhite);
}

TEST(Regions, APathTallerThanAScanLineTableAddsNothingAndKeepsNoMemory)
{
    // Qt gives up on a polygon 600000 lines tall (the region comes out empty and, made directly,
    // keeps memory, which the sanitizers report); one 90000 lines tall it still makes.
    for (int half : {300000, 45000}) {
        SCOPED_TRACE(half);
        ImageDC dc(10, 10);
        dc.BeginPath();
        const QPoint tri[] = {{0, -half}, {1000, half}, {-1000, half}};
        dc.Polygon(tri);
        const QPoint box[] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
        dc.Polygon(box);
        dc.EndPath();
        const Region r = dc.PathToRegion();
        EXPECT_EQ(r.Contains(0, half - 10), half < 100000);
        // The square stays; where the triangle is made it cuts the square out (alternate fill).
        EXPECT_EQ(r.Contains(40, 5), half >= 100000);
    }
}

TEST(Regions, HitTestsAndCombinations)
{
    const Region rect = Region::Rect(0, 0, 10, 10);
    EXPECT_TRUE(rect.Contains(0, 0));
    EXPECT_TRUE(rect.Contains(9, 9));
    EXPECT_FALSE(rect.Contains(10, 5));   // right edge excluded
    const Region ell = Region::Ellipse(0, 0, 100, 100);
    EXPECT_TRUE(ell.Contains(50, 50));
    EXPECT_FALSE(ell.Contains(3, 3));
    const QPoint tri[] = {{0, 0}, {100, 0}, {0, 100}};
    const Region t = Region::Polygon(tri);
    EXPECT_TRUE(t.Contains(10, 10));
    EXPECT_FALSE(t.Contains(80, 80));

    const Region a = Region::Rect(0, 0, 20, 20), b = Region::Rect(10, 10, 30, 30);
    struct Row { int mode; bool in5, in15, in25; int kind; } rows[] = {
        {RGN_AND, false, true, false, SIMPLEREGION},
        {RGN_OR, true, true, true, COMPLEXREGION},
        {RGN_XOR, true, false, true, COMPLEXREGION},
        {RGN_DIFF, true, false, false, COMPLEXREGION},
        {RGN_COPY, true, true, false, SIMPLEREGION},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        Region c;
        EXPECT_EQ(c.Combine(a, b, r.mode), r.kind);
        EXPECT_EQ(c.Contains(5, 5), r.in5);
        EXPECT_EQ(c.Contains(15, 15), r.in15);
        EXPECT_EQ(c.Contains(25, 25), r.in25);
    }
    Region c;
    EXPECT_EQ(c.Combine(a, b, 99), RGN_ERROR);
    // A polygon count larger than its points is refused, not read past.
    const int counts[] = {3, 5};
    EXPECT_TRUE(Region::PolyPolygon(tri, counts).IsEmpty());
}

TEST(Clipping, RectsRegionsAndSavedStates)
{
    const QImage img = Render(100, 100, [](DC& dc) {
        dc.IntersectClipRect(10, 10, 90, 90);
        dc.ExcludeClipRect(40, 40, 60, 60);
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(0, 0, 20, 100);
        dc.FillRect(QRect(0, 0, 100, 100), LogBrush::Solid(kBlue));
        EXPECT_TRUE(dc.RestoreDC(saved));
        dc.FillRect(QRect(50, 0, 50, 100), LogBrush::Solid(kRed));
        EXPECT_FALSE(dc.RestoreDC(5));
        QRect box;
        EXPECT_EQ(dc.GetClipBox(&box), COMPLEXREGION);
        EXPECT_EQ(box, QRect(10, 10, 80, 80));
        EXPECT_FALSE(dc.PtVisible(50, 50));
        EXPECT_TRUE(dc.PtVisible(30, 30));
    });
    EXPECT_EQ(PixelAt(img, 5, 50), kWhite);
    EXPECT_EQ(PixelAt(img, 15, 50), kBlue);
    EXPECT_EQ(PixelAt(img, 25, 50), kWhite);
    EXPECT_EQ(PixelAt(img, 55, 50), kWhite);   // excluded hole
    EXPECT_EQ(PixelAt(img, 70, 50), kRed);
    EXPECT_EQ(PixelAt(img, 95, 50), kWhite);
}

TEST(Text, AdvanceArrayPlacesGlyphsWhereAsked)
{
    // Columns where ink starts: with the same glyph repeated, the starts are exactly dx apart.
    auto inkStarts = [](const QImage& img) {
        std::vector<int> starts;
        bool prev = false;
        for (int x = 0; x < img.width(); ++x) {
            bool ink = false;
            for (int y = 0; y < img.height() && !ink; ++y)
                ink = PixelAt(img, x, y) != kWhite;
            if (ink && !prev)
                starts.push_back(x);
            prev = ink;
        }
        return starts;
    };
    const QImage placed = Render(300, 60, [&](DC& dc) {
        LogFont lf;
        lf.height = -30;
        lf.faceName = QStringLiteral("굴림");
        dc.SelectFont(lf);
        dc.SetBkMode(TRANSPARENT);
        const int adv[] = {37, 53, 10, 10};
        EXPECT_TRUE(dc.ExtTextOut(20, 10, 0, nullptr, QStringLiteral("IIII"), adv));
        // A short advance array is refused rather than read past.
        EXPECT_FALSE(dc.ExtTextOut(20, 10, 0, nullptr, QStringLiteral("IIII"), std::span<const int>(adv, 2)));
    });
    const std::vector<int> s = inkStarts(placed);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1] - s[0], 37);
    EXPECT_EQ(s[2] - s[1], 53);
    EXPECT_EQ(s[3] - s[2], 10);

    // Right-to-left reading with right alignment: the first unit ends at the reference point and
    // each next unit ends where the one before it begins.
    const QImage rtl = Render(300, 60, [&](DC& dc) {
        LogFont lf;
        lf.height = -30;
        lf.faceName = QStringLiteral("굴림");
        dc.SelectFont(lf);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(TA_RIGHT | TA_RTLREADING);
        const int adv[] = {37, 53, 10, 10};
        dc.ExtTextOut(200, 10, ETO_RTLREADING, nullptr, QStringLiteral("IIII"), adv);
    });
    const std::vector<int> r = inkStarts(rtl);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3] - r[2], 53);
    EXPECT_EQ(r[2] - r[1], 10);
    EXPECT_EQ(r[1] - r[0], 10);
    EXPECT_EQ(r[3], s[0] + 200 - 20 - 37);   // the first unit's origin is 37 left of x

    // Right alignment ends the run at the reference point; an opaque box uses the background colour.
    const QImage right = Render(300, 60, [&](DC& dc) {
        LogFont lf;
        lf.height = -30;
        lf.faceName = QStringLiteral("굴림");
        dc.SelectFont(lf);
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kBlue);
        dc.ExtTextOut(200, 10, 0, nullptr, QStringLiteral("가나"));
    });
    // Very large text (drawn from outlines) still lands where asked.
    const QImage big = Render(500, 500, [](DC& dc) {
        LogFont lf;
        lf.height = -400;
        lf.faceName = QStringLiteral("굴림");
        dc.SelectFont(lf);
        dc.SetTextColor(kRed);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(250, 20, QStringLiteral("■"));
    });
    EXPECT_EQ(CountColor(big, QRect(0, 0, 240, 500), kRed), 0);
    EXPECT_GT(CountColor(big, QRect(250, 20, 250, 400), kRed), 10000);

    EXPECT_EQ(PixelAt(right, 199, 12), kBlue);
    EXPECT_EQ(PixelAt(right, 201, 12), kWhite);
    EXPECT_EQ(PixelAt(right, 150, 12) == kWhite, false);
}

TEST(Text, DrawTextBreaksAlignsAndMeasures)
{
    gditest::RecordingDC dc;
    LogFont lf;
    lf.height = -20;
    lf.faceName = QStringLiteral("굴림");
    dc.SelectFont(lf);
    TextMetric tm;
    dc.GetTextMetrics(&tm);
    const QString text = QStringLiteral("one two three four five six");
    const int wOne = dc.GetTextExtentPoint32(QStringLiteral("one two")).width();

    QRect calc(10, 10, wOne + 2, 0);
    const int h = dc.DrawText(text, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(h, 3 * tm.height);
    EXPECT_EQ(calc.height(), h);
    EXPECT_EQ(h % tm.height, 0);

    dc.Clear();
    QRect box(10, 10, wOne + 2, 200);
    dc.DrawText(text, &box, DT_WORDBREAK | DT_RIGHT | DT_NOPREFIX);
    QStringList drawn;
    for (const QString& l : dc.Lines())
        if (l.startsWith("ExtTextOut"))
            drawn << l;
    ASSERT_EQ(drawn.size(), h / tm.height);
    EXPECT_TRUE(drawn[0].endsWith("\"one two\"")) << drawn[0].toStdString();
    // Right aligned: the first line ends at the box's right edge.
    EXPECT_TRUE(drawn[0].startsWith(QStringLiteral("ExtTextOut %1 10 ").arg(10 + wOne + 2 - wOne)));
    EXPECT_TRUE(drawn[1].startsWith(QStringLiteral("ExtTextOut ")) && drawn[1].contains(QStringLiteral(" %1 ").arg(10 + tm.height)));

    // A single line too long for its box ends in an ellipsis; "&&" is a literal ampersand.
    dc.Clear();
    QRect narrow(0, 0, wOne, 30);
    dc.DrawText(QStringLiteral("A&&B one two three four"), &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    const QString line = dc.Lines().filter("ExtTextOut").value(0);
    EXPECT_TRUE(line.contains("A&B")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("...\"")) << line.toStdString();
}

TEST(Measure, AbcWidthsAddUpToAdvances)
{
    DC dc;
    LogFont lf;
    lf.height = -200;
    lf.faceName = QStringLiteral("Times New Roman");
    lf.italic = 1;
    dc.SelectFont(lf);
    std::vector<AbcWidth> abc;
    std::vector<int> adv;
    ASSERT_TRUE(dc.GetCharABCWidths('A', 'z', &abc));
    ASSERT_TRUE(dc.GetCharWidth32('A', 'z', &adv));
    ASSERT_EQ(abc.size(), adv.size());
    for (size_t i = 0; i < abc.size(); ++i)
        EXPECT_EQ(abc[i].a + int(abc[i].b) + abc[i].c, adv[i]) << char('A' + i);
    EXPECT_GT(abc['f' - 'A'].b, 0u);
    EXPECT_FALSE(dc.GetCharABCWidths(10, 5, &abc));
}

// A printer-like target: text drawn through the context lands in the PDF as text.
TEST(Targets, PdfWriterGetsTextAndShapes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        QPainter p(&pdf);
        PainterDC dc(&p, &pdf);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        dc.SetMapMode(MM_TWIPS);
        dc.Rectangle(1440, -1440, 2880, -2880);
        LogFont lf;
        lf.height = -240;
        lf.faceName = QStringLiteral("바탕");
        dc.SelectFont(lf);
        dc.TextOut(1440, -3000, QStringLiteral("가나다 abc"));
    }
    QProcess pt;
    pt.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!pt.waitForFinished(30000) || pt.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "pdftotext is not available";
    const QString text = QString::fromUtf8(pt.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("가나다"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("abc")));
}

// Raster operations on a PDF page come out as they do on an image: the page cannot be read back,
// so they are composed first (read back here with pdftoppm).
TEST(Targets, RasterOperationsOnAPdfPageComposeLikeOnAnImage)
{
    constexpr COLORREF kGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0);
    // A 40 x 40 picture: red on the left, black (left out) on the right; its mask black where the
    // picture shows and white where the page does.
    QImage picture(40, 40, QImage::Format_RGB32), mask(40, 40, QImage::Format_RGB32), blue(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            picture.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 0));
            mask.setPixel(x, y, x < 20 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    blue.fill(qRgb(0, 0, 255));
    const auto draw = [&](DC& dc) {
        dc.FillRect(QRect(0, 0, 300, 100), LogBrush::Solid(kGreen));
        // AND the mask, OR the picture.
        dc.BitBlt(20, 20, 40, 40, mask, 0, 0, SRCAND);
        dc.BitBlt(20, 20, 40, 40, picture, 0, 0, SRCPAINT);
        // XOR the picture, AND the mask, XOR again.
        dc.BitBlt(120, 20, 40, 40, picture, 0, 0, SRCINVERT);
        dc.BitBlt(120, 20, 40, 40, mask, 0, 0, SRCAND);
        dc.BitBlt(120, 20, 40, 40, picture, 0, 0, SRCINVERT);
        // Drawn afterwards, over the picture.
        dc.FillRect(QRect(125, 25, 5, 5), LogBrush::Solid(kBlack));
        // Single operations on white paper.
        dc.BitBlt(20, 150, 40, 40, blue, 0, 0, SRCAND);
        dc.BitBlt(80, 150, 40, 40, blue, 0, 0, SRCPAINT);
        dc.BitBlt(140, 150, 40, 40, blue, 0, 0, SRCINVERT);
        // A shape under a binary raster operation: inverting white paper.
        dc.SetROP2(R2_NOT);
        dc.Rectangle(200, 150, 240, 190);
        dc.SetROP2(R2_COPYPEN);
    };
    const std::optional<QImage> page = fw::gditest::PdfPageImage(draw, 72);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage image = Render(300, 200, draw, 72);
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 12 && std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 12;
    };
    struct Probe {
        const char* name;
        int x, y;
        COLORREF expected;
    } probes[] = {
        {"masked picture inside the mask", 30, 40, kRed},
        {"the page outside the mask", 50, 40, kGreen},
        {"XOR-masked picture inside the mask", 130, 40, kRed},
        {"the page outside the XOR mask", 150, 40, kGreen},
        {"what is drawn later lies on top", 127, 27, kBlack},
        {"AND on white paper", 40, 170, kBlue},
        {"OR on white paper", 100, 170, kWhite},
        {"XOR on white paper", 160, 170, kYellow},
        {"an inverted shape on white paper", 220, 170, kBlack},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(PixelAt(image, p.x, p.y), p.expected) << "on an image";
        EXPECT_TRUE(near(PixelAt(*page, p.x, p.y), p.expected))
            << std::hex << "on the PDF page: " << PixelAt(*page, p.x, p.y);
    }
}

TEST(GdiPlus, SmoothingTogglesAntialiasedEdges)
{
    auto distinct = [](bool smooth) {
        const QImage img = Render(60, 60, [&](DC& dc) {
            dc.SetSmoothing(smooth);
            QPainterPath p;
            p.addEllipse(QRectF(5.3, 5.3, 40.4, 40.4));
            dc.GpFillPath(p, QBrush(QColor(0, 0, 0)));
        });
        std::set<COLORREF> colours;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                colours.insert(PixelAt(img, x, y));
        return colours.size();
    };
    EXPECT_EQ(distinct(false), 2u);
    EXPECT_GT(distinct(true), 5u);

    // A gradient is laid out in logical units: under a 2x mapping it spans twice the pixels.
    const QImage g = Render(120, 20, [](DC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(2, 2);
        QLinearGradient lg(0, 0, 50, 0);
        lg.setColorAt(0, Qt::black);
        lg.setColorAt(1, Qt::white);
        QPainterPath p;
        p.addRect(0, 0, 60, 10);
        dc.GpFillPath(p, QBrush(lg));
    });
    EXPECT_LT(qRed(g.pixel(2, 5)), 20);
    EXPECT_NEAR(qRed(g.pixel(50, 5)), 128, 12);
    EXPECT_GT(qRed(g.pixel(98, 5)), 235);
}

TEST(RecordingDC, LogsCallsAsLines)
{
    fw::gditest::RecordingDC dc;
    dc.SelectPen(LogPen::Solid(kRed, 2));
    dc.Rectangle(10, 20, 110, 70);
    dc.ExtTextOut(5, 6, 0, nullptr, QStringLiteral("ab"));
    EXPECT_EQ(dc.Text(), "SelectPen style=0x000000 width=2 color=0x0000ff\n"
                         "Rectangle 10 20 110 70\n"
                         "ExtTextOut 5 6 0x000000 \"ab\"");
}

