// Text output of the painter context: positioned glyph runs on images and PDF pages.
#include "framework/gdi/dc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <utility>

#include "framework/gdi/testing.h"

using namespace fw;
using fw::gditest::FontEntry;
using fw::gditest::CountDifferent;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0;

// Draws with fn on one A4 page of a PDF at dpi; the file's path (empty when it could not be made).
QString WritePdf(const QTemporaryDir& dir, const std::function<void(DC&)>& fn, int dpi = 300)
{
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    {
        PainterDC dc(&painter, &writer);
        dc.SetDeviceResolution(dpi, dpi);
        fn(dc);
    }
    painter.end();
    return QFile::exists(path) ? path : QString();
}

// Output of an outside tool, or none when it is not there or fails.
std::optional<QString> RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text objects (BT ... ET) in the PDF's page content, counted by Python over the inflated
// streams.
std::optional<int> TextObjects(const QString& pdf)
{
    const char* script = R"(
import re, sys, zlib
data = open(sys.argv[1], 'rb').read()
n = 0
for m in re.finditer(rb'stream\r?\n', data):
    end = data.find(b'endstream', m.end())
    try:
        body = zlib.decompress(data[m.end():end])
    except Exception:
        continue
    n += len(re.findall(rb'(?m)^BT$', body))
print(n)
)";
    const std::optional<QString> out = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), pdf});
    if (!out)
        return std::nullopt;
    bool ok = false;
    const int n = out->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// pdffonts' rows: the font name, then whether it is embedded.
std::optional<QList<QPair<QString, bool>>> PdfFonts(const QString& pdf)
{
    const std::optional<QString> out = RunTool(QStringLiteral("pdffonts"), {pdf});
    if (!out)
        return std::nullopt;
    QList<QPair<QString, bool>> fonts;
    const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() >= 7)
            fonts.append({f[0], f[f.size() - 5] == QLatin1String("yes")});
    }
    return fonts;
}

const QString kMixed = QString::fromUtf8("가나다 abc 百姓 e\u0301 ☃ Ωж");

} // namespace

// Glyph runs keep the pixels of drawing every character by itself with Qt, whether the text
// comes with an advance array or unit by unit, and whether a character is the face's own, a
// combining mark or a fallback face's (NanumMyeongjo has no ideographs).
TEST(PainterText, GlyphRunsKeepThePixelsOfCharacterByCharacterDrawing)
{
    gditest::EnsureGuiApp();
    for (const char16_t* face : {u"굴림", u"NanumMyeongjo", u"Times New Roman"}) {
        for (int px : {13, 16, 40, 63}) {
            SCOPED_TRACE(QString::fromUtf16(face).toStdString() + " " + std::to_string(px) + " px");
            const LogFont lf = FontEntry(QString::fromUtf16(face), -px);
            std::vector<int> dx;
            for (qsizetype i = 0; i < kMixed.size(); ++i)
                dx.push_back(px * 3 / 4 + int(i % 3));
            const int w = px * 40, h = px * 3, x0 = 7, y0 = px * 2;

            QImage reference(w, h, QImage::Format_RGB32);
            reference.fill(Qt::white);
            {
                QPainter p(&reference);
                p.setFont(QFontFromLogFont(lf));
                p.setPen(Qt::black);
                int x = x0;
                for (qsizetype i = 0; i < kMixed.size(); ++i) {
                    p.drawText(QPointF(x, y0), QString(kMixed[i]));
                    x += dx[size_t(i)];
                }
            }
            auto draw = [&](bool unitByUnit) {
                return gditest::Render(w, h, [&](DC& dc) {
                    dc.SelectFont(lf);
                    dc.SetBkMode(TRANSPARENT);
                    dc.SetTextAlign(TA_BASELINE);
                    if (!unitByUnit) {
                        dc.ExtTextOut(x0, y0, 0, nullptr, kMixed, dx);
                        return;
                    }
                    int x = x0;
                    for (qsizetype i = 0; i < kMixed.size(); ++i) {
                        const int one = dx[size_t(i)];
                        dc.ExtTextOut(x, y0, 0, nullptr, QString(kMixed[i]), std::span<const int>(&one, 1));
                        x += one;
                    }
                });
            };
            EXPECT_EQ(CountDifferent(draw(false), reference), 0);
            EXPECT_EQ(CountDifferent(draw(true), reference), 0);
        }
    }
}

// Gathered text stays under what is drawn after it and inside the clip it was drawn under.
TEST(PainterText, GatheredTextKeepsItsPlaceAmongOtherDrawing)
{
    const QImage img = gditest::Render(200, 60, [](DC& dc) {
        dc.SelectFont(FontEntry(QStringLiteral("굴림"), -40));
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 5, QStringLiteral("■"));
        dc.FillRect(QRect(10, 5, 20, 50), LogBrush::Solid(0x00FF00));   // over the text
        dc.IntersectClipRect(100, 0, 120, 60);
        dc.TextOut(90, 5, QStringLiteral("■"));                         // half clipped away
        dc.SelectClipRgn(nullptr);
        dc.TextOut(150, 5, QStringLiteral("■"));
    });
    // The square's left half lies under the green fill; its right half shows.
    EXPECT_EQ(gditest::PixelAt(img, 20, 30), 0x00FF00u);
    EXPECT_EQ(gditest::PixelAt(img, 40, 30), kBlack);
    EXPECT_EQ(gditest::PixelAt(img, 95, 30), kWhite);
    EXPECT_EQ(gditest::PixelAt(img, 110, 30), kBlack);
    EXPECT_EQ(gditest::PixelAt(img, 165, 30), kBlack);
}

// On a PDF page a line of text is one text object per face and colour however it was drawn
// (in one call with advances, or character by character as a line's nodes are), the fonts are
// embedded once each, and the text reads back in order.
TEST(PainterText, PdfGetsOneTextObjectPerRun)
{
    gditest::EnsureGuiApp();
    QTemporaryDir dir;
    const QString line = QString::fromUtf8("나랏말싸미 듕귁에 달아 문자와로 서르 사맛디 아니할쎄");
    const QString pdf = WritePdf(dir, [&](DC& dc) {
        dc.SelectFont(FontEntry(QStringLiteral("굴림"), -50));
        dc.SetBkMode(TRANSPARENT);
        std::vector<int> dx(size_t(line.size()), 52);
        dc.ExtTextOut(100, 100, 0, nullptr, line, dx);
        for (qsizetype i = 0; i < line.size(); ++i)
            dc.TextOut(100 + 52 * int(i), 200, QString(line[i]));
        dc.SetTextColor(0x0000FF);
        dc.TextOut(100, 300, QStringLiteral("red"));
        dc.SelectFont(FontEntry(QStringLiteral("Times New Roman"), -50));
        dc.TextOut(400, 300, QStringLiteral("Latin"));
    });
    ASSERT_FALSE(pdf.isEmpty());
    const std::optional<int> objects = TextObjects(pdf);
    if (!objects)
        GTEST_SKIP() << "python3 is not available";
    // The two Korean lines together, the red word, the Latin word.
    EXPECT_EQ(*objects, 3);

    const auto fonts = PdfFonts(pdf);
    ASSERT_TRUE(fonts.has_value()) << "pdffonts is not available";
    ASSERT_EQ(fonts->size(), 2);
    for (const auto& f : *fonts)
        EXPECT_TRUE(f.second) << f.first.toStdString() << " is not embedded";
    EXPECT_NE((*fonts)[0].first, (*fonts)[1].first);

    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.has_value());
    // pdftotext splits the wide-spaced lines into words; the order is what counts.
    auto squeeze = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    EXPECT_EQ(squeeze(*text).toStdString(), squeeze(line + line + QStringLiteral("redLatin")).toStdString());
}

// A face that gives its space glyph to the control characters too (맑은 고딕 lands on one): the
// spaces leave no glyph on a PDF page, so its text reads back with word gaps, never with control
// characters.
TEST(PainterText, PdfTextOfSpacesHasNoControlCharacters)
{
    gditest::EnsureGuiApp();
    QTemporaryDir dir;
    const QString words = QString::fromUtf8("맑은 고딕 글자 사이");
    const QString pdf = WritePdf(dir, [&](DC& dc) {
        dc.SelectFont(FontEntry(QString::fromUtf8("맑은 고딕"), -50));
        dc.SetBkMode(TRANSPARENT);
        std::vector<int> dx(size_t(words.size()), 50);
        dc.ExtTextOut(100, 100, 0, nullptr, words, dx);
    });
    ASSERT_FALSE(pdf.isEmpty());
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text)
        GTEST_SKIP() << "pdftotext is not available";
    for (QChar c : *text)
        EXPECT_TRUE(c.unicode() >= 0x20 || c == u'\n' || c == u'\f') << "U+" << std::hex << int(c.unicode());
    EXPECT_EQ(text->simplified().toStdString(), words.toStdString());
}

namespace {

int DarkPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

// The page of a PDF as pdftoppm renders it at 150 dpi, in grey or in colour; null when the tool
// is missing.
QImage PdfAsImage(const QString& pdf, bool gray = true)
{
    const QString base = pdf + QStringLiteral("-page");
    QStringList args{QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-singlefile")};
    if (gray)
        args << QStringLiteral("-gray");
    if (!RunTool(QStringLiteral("pdftoppm"), args << pdf << base))
        return QImage();
    return QImage(base + (gray ? QStringLiteral(".pgm") : QStringLiteral(".ppm")));
}

} // namespace

// Printed bold Korean is bold at every size, on 300 dpi images and in PDF: 바탕 and 궁서, whose
// faces may have no bold cut, show clearly heavier stems than regular.
TEST(PainterText, BoldKoreanIsHeavierAtEverySizeOnImagesAndInPdf)
{
    gditest::EnsureGuiApp();
    const QString text = QString::fromUtf8("바탕체 굵은 글자 百姓");
    for (const char16_t* face : {u"바탕", u"궁서"}) {
        for (int pt : {10, 18, 24, 48, 72}) {
            const int px = pt * 300 / 72;
            SCOPED_TRACE(QString::fromUtf16(face).toStdString() + " " + std::to_string(pt) + " pt");
            auto draw = [&](int32_t weight) {
                return [=](DC& dc) {
                    dc.SelectFont(FontEntry(QString::fromUtf16(face), -px, weight));
                    dc.SetBkMode(TRANSPARENT);
                    dc.TextOut(40, 40, text);                                      // shaped as a whole
                    std::vector<int> dx(size_t(text.size()), px);
                    dc.ExtTextOut(40, 80 + px * 2, 0, nullptr, text, dx);          // with advances
                };
            };
            const int w = px * (int(text.size()) + 2), h = px * 5;
            const int regular = DarkPixels(gditest::Render(w, h, draw(FW_NORMAL), 300));
            const int bold = DarkPixels(gditest::Render(w, h, draw(FW_BOLD), 300));
            EXPECT_GT(bold, regular * 1.15) << "image: " << regular << " regular, " << bold << " bold";

            QTemporaryDir dir;
            const QImage pdfRegular = PdfAsImage(WritePdf(dir, draw(FW_NORMAL)));
            QTemporaryDir dir2;
            const QImage pdfBold = PdfAsImage(WritePdf(dir2, draw(FW_BOLD)));
            if (pdfRegular.isNull() || pdfBold.isNull())
                GTEST_SKIP() << "pdftoppm is not available";
            EXPECT_GT(DarkPixels(pdfBold), DarkPixels(pdfRegular) * 1.1)
                << "PDF: " << DarkPixels(pdfRegular) << " regular, " << DarkPixels(pdfBold) << " bold";
        }
    }
}

// On a PDF page, raster operations are composed before they go out and text is gathered into
// runs; what is drawn later still lies on top. Red text under a black box made by a composed blit
// is hidden; red text drawn over the next box shows.
TEST(PainterText, PdfTextAndComposedBlitsKeepTheirOrder)
{
    gditest::EnsureGuiApp();
    QTemporaryDir dir;
    QImage white(400, 120, QImage::Format_RGB32);
    white.fill(Qt::white);
    // Character by character, as a line's nodes are drawn, so the text is gathered.
    auto text = [](DC& dc, int x, int y) {
        for (const QChar c : QString::fromUtf8("가나다"))
            dc.TextOut(std::exchange(x, x + 80), y, QString(c));
    };
    const QString pdf = WritePdf(dir, [&](DC& dc) {
        dc.SelectFont(FontEntry(QStringLiteral("굴림"), -80));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 0, 0));
        text(dc, 120, 120);
        dc.BitBlt(100, 100, 400, 120, white, 0, 0, NOTSRCCOPY);   // black over the text
        dc.BitBlt(100, 400, 400, 120, white, 0, 0, NOTSRCCOPY);   // black, then text over it
        text(dc, 120, 420);
    });
    ASSERT_FALSE(pdf.isEmpty());
    const QImage page = PdfAsImage(pdf, false);
    if (page.isNull())
        GTEST_SKIP() << "pdftoppm is not available";
    // pdftoppm renders at 150 dpi, half the page's 300.
    auto reds = [&](const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = page.pixel(x, y);
                n += qRed(p) > 160 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        return n;
    };
    EXPECT_EQ(reds(QRect(50, 50, 200, 60)), 0);
    EXPECT_GT(reds(QRect(50, 200, 200, 60)), 100);
}
