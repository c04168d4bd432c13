#include "print/previewpage.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "docfile/zeldoc.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "model/page.h"
#include "pictures/pageimages_testdoc.h"

namespace {

// The blue one-inch picture of page 1 lies at pixels 19..38 on both axes of the 20 % picture.
bool IsBlue(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
}
bool IsWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

// A printer at 600 dpi: offsets and printable size in dots.
TCPreviewSettings Printer(int offsetX, int offsetY, int width, int height)
{
    TCPreviewSettings s;
    s.dpiX = s.dpiY = 600;
    s.offsetX = offsetX;
    s.offsetY = offsetY;
    s.printableWidth = width;
    s.printableHeight = height;
    return s;
}

} // namespace

// What lies left of or above the printable area is painted white: 900 dots at 600 dpi are 1.5
// inches, which cut through the picture that starts one inch in. A landscape page on a printer
// whose printable area is portrait takes the printer's axes swapped.
TEST(PreviewPage, UnprintableStripsArePaintedWhite)
{
    struct Case {
        const char* name;
        bool landscape;
        std::optional<TCPreviewSettings> settings;
        bool leftPartBlue, topPartBlue;
    };
    const Case cases[] = {
        {"no settings", false, std::nullopt, true, true},
        {"area at the corner", false, Printer(0, 0, 4000, 6000), true, true},
        {"left offset", false, Printer(900, 0, 4000, 6000), false, true},
        {"top offset", false, Printer(0, 900, 4000, 6000), true, false},
        {"landscape page, axes swapped", true, Printer(300, 900, 4000, 6000), false, true},
        {"landscape page, landscape area", true, Printer(300, 900, 6000, 4000), true, false},
        {"no printer values: the picture's own", false, Printer(900, 900, 0, 0), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pagetest::PageDoc d;
        d.Make(1, false);
        TCPage* page = d.Doc().GetBodyPages()->GetAt(0);
        if (c.landscape)
            page->m_paper.SetPaperSize(pagetest::kA4Height, pagetest::kA4Width);
        const QImage image = d.Doc().RenderPreviewPage(1, c.settings ? &*c.settings : nullptr);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.landscape ? QSize(225, 159) : QSize(159, 225));
        EXPECT_EQ(IsBlue(image, 22, 30), c.leftPartBlue);
        EXPECT_EQ(IsWhite(image, 22, 30), !c.leftPartBlue);
        EXPECT_EQ(IsBlue(image, 30, 22), c.topPartBlue);
        EXPECT_TRUE(IsBlue(image, 34, 34));
    }
}

TEST(PreviewPage, NoPictureOutsideThePages)
{
    pagetest::PageDoc d;
    d.Make(2, false);
    EXPECT_TRUE(d.Doc().RenderPreviewPage(0, nullptr).isNull());
    EXPECT_TRUE(d.Doc().RenderPreviewPage(3, nullptr).isNull());
    EXPECT_FALSE(d.Doc().RenderPreviewPage(2, nullptr).isNull());
}

// The header texts go into the printable area at their position; a page number and a file name
// both at the bottom centre stand one text height apart.
TEST(PreviewPage, HeaderTextsTakeTheirPlacesWithoutOverlapping)
{
    pagetest::PageDoc d;
    d.Make(1, false);
    d.Doc().SetTitle(QStringLiteral("C:\\docs\\report.mrt"));
    TCPage* page = d.Doc().GetBodyPages()->GetAt(0);
    struct Case {
        const char* name;
        int position;
        bool fileName, pageNumbers;
    };
    const Case cases[] = {
        {"both bottom centre", 4, true, true},
        {"name top left, number bottom centre", 0, true, true},
        {"number only", 0, false, true},
    };
    const QRegularExpression text(QStringLiteral(R"re(^ExtTextOut (-?\d+) (-?\d+) \S+ "(.*)")re"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCPreviewSettings s = Printer(0, 0, 4958, 7017);
        s.fileName = c.fileName;
        s.pageNumbers = c.pageNumbers;
        s.position = c.position;
        fw::gditest::RecordingDC dc;
        TCDrawContext ctx;
        ctx.zoom = kPreviewPageZoom;
        ctx.doc = &d.Doc();
        DrawPreviewPage(d.Doc(), *page, 1, dc, ctx, 159, 225, &s);
        std::optional<QPoint> name, number;
        for (const QString& line : dc.Lines()) {
            const QRegularExpressionMatch m = text.match(line);
            if (!m.hasMatch())
                continue;
            const QPoint at(m.captured(1).toInt(), m.captured(2).toInt());
            if (m.captured(3) == QLatin1String("report.mrt"))
                name = at;
            else if (m.captured(3) == QLatin1String("1"))
                number = at;
        }
        EXPECT_EQ(name.has_value(), c.fileName);
        ASSERT_TRUE(number);
        // The number stands at the bottom, centred.
        EXPECT_GT(number->y(), 200);
        EXPECT_NEAR(number->x(), 159 / 2, 4);
        if (!name)
            continue;
        if (c.position == 4) {
            // 200 twips at 96 dpi and 20 % are 3 pixels.
            EXPECT_EQ(name->y() - number->y(), 3);
        } else {
            EXPECT_LT(name->y(), 10);
            EXPECT_LT(name->x(), 5);
        }
    }
}
