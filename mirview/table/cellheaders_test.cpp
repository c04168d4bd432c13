// Cell address header images: the column band's letters and lines over a 28-column table and the
// row band's numbers and lines, drawn into pictures at a known scale.
#include "table/cellheaders.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"

namespace {

TEST(CellHeaders, ColumnNamesCountInBijectiveBase26)
{
    struct Case {
        int number;
        const char* name;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(CellColumnName(c.number), QString::fromLatin1(c.name)) << c.number;
}

bool IsLineColour(QRgb p) { return qRed(p) == 188 && qGreen(p) == 200 && qBlue(p) == 230; }

int DarkPixels(const QImage& image, int x0, int x1)
{
    int dark = 0;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    return dark;
}

TEST(CellHeaders, TheBandsShowLettersAndNumbersBetweenTheGridLines)
{
    CZelDoc doc;
    // 28 columns of 720 twips (48 px at 96 dpi) and 3 rows of 450 twips (30 px).
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, doc.GetBodyPages()->GetAt(0), 3, 28, 1440, 1440, 720, 450);
    CTable* table = TableOfFrame(frame.get());
    table->SetFrame(frame.get());
    TCTableManager* manager = doc.GetTableManager();
    TCCellAddressHeader entry;
    entry.table = table;
    QImage target(100, 100, QImage::Format_RGB32);
    fw::PainterDC dc(&target);
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = 96;
    ctx.zoom = 100;

    // Without the manager's operation object nothing is drawn.
    manager->m_operation = nullptr;
    EXPECT_EQ(RenderCellAddressHeaders(&dc, ctx, &entry), 0);
    EXPECT_EQ(RenderCellAddressHeaders(nullptr, ctx, &entry), 0);
    manager->m_operation = doc.GetZelOp();
    ASSERT_EQ(RenderCellAddressHeaders(&dc, ctx, &entry), 1);
    manager->m_operation = nullptr;

    const QImage& col = entry.columnBand;
    ASSERT_EQ(col.height(), 24);              // 360 twips
    ASSERT_EQ(col.width(), 24 + 28 * 48 + 1); // 360 twips left of the frame and the columns
    // The corner square, the gradient, the column lines at every 48 pixels after the corner.
    EXPECT_EQ(col.pixel(4, 4), qRgb(210, 222, 251));
    EXPECT_TRUE(IsLineColour(col.pixel(24, 12)));
    EXPECT_TRUE(IsLineColour(col.pixel(24 + 27 * 48, 12)));
    EXPECT_TRUE(IsLineColour(col.pixel(24 + 28 * 48, 12)));
    EXPECT_FALSE(IsLineColour(col.pixel(24 + 24, 12)));
    // A name in every column: "A" in the first, "AB" (wider) in the last.
    for (int c = 0; c < 28; ++c)
        EXPECT_GT(DarkPixels(col, 24 + c * 48 + 2, 24 + (c + 1) * 48 - 1), 0) << c;
    EXPECT_GT(DarkPixels(col, 24 + 27 * 48 + 2, 24 + 28 * 48 - 1), DarkPixels(col, 24 + 2, 24 + 48 - 1));

    const QImage& row = entry.rowBand;
    ASSERT_EQ(row.width(), 24);
    ASSERT_EQ(row.height(), 3 * 30 + 1);
    EXPECT_EQ(row.pixel(12, 15), qRgb(239, 242, 248));
    for (int r = 0; r <= 3; ++r)
        EXPECT_TRUE(IsLineColour(row.pixel(12, r * 30))) << r;
    EXPECT_TRUE(IsLineColour(row.pixel(0, 40)));
    for (int r = 0; r < 3; ++r) {
        int dark = 0;
        for (int y = r * 30 + 1; y < (r + 1) * 30; ++y)
            for (int x = 1; x < 24; ++x)
                dark += qGray(row.pixel(x, y)) < 96;
        EXPECT_GT(dark, 0) << r;
    }
}

} // namespace
