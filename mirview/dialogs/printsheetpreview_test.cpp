// The print sheet's preview (control 11410): the page as the chosen printer will print it, or one
// sheet of the grid, painted scaled into the control. Printer values are set by the test, so no
// scheduler is needed.
#include "dialogs/printsheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <dlfcn.h>

#include "app/appenv.h"
#include "framework/gdi/dc.h"
#include "pictures/pageimages_testdoc.h"
#include "print/printjob.h"
#include "view/zelview.h"
#include "framework/strings.h"
#include "satloader.h"
#include "mir_testdirs.h"

namespace {

bool IsBlue(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
}
bool IsDark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 100; }
bool AnyBlue(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsBlue(image, x, y))
                return true;
    return false;
}

class PrintSheetPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.SetDefaults();
        m_previous = GetAppEnv();
        SetAppEnv(&m_env);
        m_doc.Make(3, false);
        m_view = std::make_unique<CZelView>(&m_doc.Doc());
        m_view->OnInitialUpdate();
        TCPrintSheetRecord r;
        r.pageCount = 3;
        r.doc = &m_doc.Doc();
        r.view = m_view.get();
        m_sheet = std::make_unique<TCPrintSheet>();
        m_sheet->Init(r);
        // A4 at 600 dpi with its whole sheet printable: 210 by 297 mm.
        m_sheet->SetPrinterValues(600, 600, 0, 0, 4960, 7016);
    }
    void TearDown() override
    {
        m_sheet.reset();
        m_view.reset();
        SetAppEnv(m_previous);
    }
    QImage Paint(int w, int h)
    {
        fw::ImageDC dc(w, h, 0x000000);
        m_sheet->DrawPrintSheetPreview(dc, QRect(0, 0, w, h));
        dc.Flush();
        return dc.image().copy();
    }

    TCAppEnv m_env;
    TCAppEnv* m_previous = nullptr;
    pagetest::PageDoc m_doc;
    std::unique_ptr<CZelView> m_view;
    std::unique_ptr<TCPrintSheet> m_sheet;
};

} // namespace

// The paper (297 mm high in 200 pixels: 67 %) is centred; the page stands at its top-left corner
// at the paper's scale, in mode 2 also at the print page's scale over the paper's light blue.
TEST_F(PrintSheetPreview, ThePageStandsOnThePaperAtTheChosenSize)
{
    // Mode 0: the one-inch picture one inch in lies at 17..34 pixels from the paper's corner
    // (paper left = (200 - 141) / 2 = 29).
    QImage image = Paint(200, 200);
    ASSERT_EQ(m_sheet->m_previewCache.size(), 1u);
    EXPECT_EQ(m_sheet->m_previewCache[0].size(), QSize(159, 225));
    EXPECT_TRUE(IsBlue(image, 29 + 25, 25));
    EXPECT_FALSE(IsBlue(image, 29 + 12, 25));
    // Outside the paper the window colour, not what was there.
    EXPECT_FALSE(IsDark(image, 5, 100));

    // Mode 2 at 50 %: the page covers the paper's top-left quarter, the rest is light blue.
    m_sheet->m_page->m_sizeMode->setCurrentIndex(2);
    m_sheet->m_page->m_scale->setValue(50);
    image = Paint(200, 200);
    EXPECT_EQ(image.pixelColor(29 + 120, 180), QColor(224, 238, 254));
    EXPECT_TRUE(IsBlue(image, 29 + 12, 12));
    EXPECT_FALSE(IsBlue(image, 29 + 25, 25));

    // Mode 1: fitted into the paper, the picture where it was in mode 0.
    m_sheet->m_page->m_sizeMode->setCurrentIndex(1);
    image = Paint(200, 200);
    EXPECT_TRUE(IsBlue(image, 29 + 25, 25));
    EXPECT_NE(image.pixelColor(29 + 120, 180), QColor(224, 238, 254));
}

// With several pages per sheet the view renders one grid sheet: two A4 pages side by side at
// 96 dpi and 50 % (397 by 561 pixels each), each outlined and drawn at the grid scale.
TEST_F(PrintSheetPreview, TheGridSheetIsRenderedByTheViewAndFitted)
{
    TCPrintOptions opt = TCPrintOptions::Current();
    opt.setPreviewFirstPage(1);
    opt.setPreviewLastPage(3);
    opt.setPagesPerSheet(2);
    fw::ImageDC memory(1, 1);
    const QImage sheet = m_view->RenderPagesToBitmaps(&memory, opt);
    ASSERT_EQ(sheet.size(), QSize(794, 561));
    EXPECT_EQ(opt.dpiX(), 96);
    EXPECT_EQ(opt.offsetX(), 0);
    // Cell ratios 50 and 49: the smaller, one less below 50.
    EXPECT_EQ(opt.scalePercent(), 48);
    EXPECT_TRUE(IsDark(sheet, 397, 100));  // the second page's outline
    EXPECT_TRUE(IsBlue(sheet, 60, 60));    // page 1's picture, one inch at 48 %
    EXPECT_FALSE(IsBlue(sheet, 397 + 60, 60));

    PrintState().cancel = 1;
    EXPECT_TRUE(m_view->RenderPagesToBitmaps(&memory, opt).isNull());
    PrintState().cancel = 0;
    opt.setPreviewFirstPage(4);
    EXPECT_TRUE(m_view->RenderPagesToBitmaps(&memory, opt).isNull());

    // Through the sheet: checking 1410 marks the single-page preview stale; the 794-pixel sheet
    // is scaled to 25 % into the 200-pixel control and centred vertically (top 30).
    Paint(200, 200);
    ASSERT_EQ(m_sheet->m_previewCache.size(), 1u);
    m_sheet->m_exPage->m_perSheetOn->setChecked(true);
    EXPECT_TRUE(m_sheet->m_exPage->m_previewStale);
    const QImage image = Paint(200, 200);
    ASSERT_EQ(m_sheet->m_previewCache.size(), 1u);
    EXPECT_EQ(m_sheet->m_previewCache[0].size(), QSize(794, 561));
    EXPECT_FALSE(m_sheet->m_exPage->m_previewStale);
    EXPECT_TRUE(IsBlue(image, 16, 30 + 16));
    EXPECT_FALSE(IsDark(image, 100, 10));
}

// A new range empties the cache; the control paints through the sheet on screen.
TEST_F(PrintSheetPreview, TheControlPaintsAndANewRangeRendersAgain)
{
    Paint(200, 200);
    ASSERT_FALSE(m_sheet->m_previewCache.empty());
    m_sheet->m_page->m_from->setValue(2);
    EXPECT_EQ(m_sheet->m_previewFrom, 2);
    EXPECT_TRUE(m_sheet->m_previewCache.empty());
    // Page 2 has no picture; page 1 has.
    EXPECT_FALSE(AnyBlue(Paint(200, 200)));
    m_sheet->m_page->m_from->setValue(1);
    TCPreviewControl* control = m_sheet->m_page->findChild<TCPreviewControl*>(QStringLiteral("11410"));
    ASSERT_TRUE(control);
    control->resize(200, 200);
    EXPECT_TRUE(AnyBlue(control->grab().toImage()));
    EXPECT_EQ(TCDlgPrintPage::RefreshPreview(m_sheet->m_exPage), 1);
    QWidget bare;
    EXPECT_EQ(TCDlgPrintPage::RefreshPreview(&bare), 0);
}

// Turning the from spin above to raises to; turning the to spin below from lowers from; either
// chooses the from/to range. Typing keeps the other edit.
TEST_F(PrintSheetPreview, SpinsKeepFromAndToInOrder)
{
    TCDlgPrintPage& page = *m_sheet->m_page;
    page.m_from->setValue(2);
    page.m_to->setValue(2);
    page.m_range[0]->setChecked(true);
    page.m_from->stepBy(1);
    EXPECT_EQ(page.m_from->value(), 3);
    EXPECT_EQ(page.m_to->value(), 3);
    EXPECT_TRUE(page.m_range[2]->isChecked());
    page.m_to->stepBy(-2);
    EXPECT_EQ(page.m_to->value(), 1);
    EXPECT_EQ(page.m_from->value(), 1);
    page.m_to->setValue(3);
    page.m_from->setValue(3);
    page.m_to->setValue(2);
    EXPECT_EQ(page.m_from->value(), 3);
}

// Control 1001 shows picture 586 while 1274 (collate) is checked and 587 while it is not; the two
// differ (sets side by side against each page's copies together).
TEST_F(PrintSheetPreview, TheCollationPictureFollowsTheCollateBox)
{
    QWidget* placeholder = m_sheet->m_page->findChild<QWidget*>(QStringLiteral("1001"));
    ASSERT_TRUE(placeholder);
    const QImage collated = LoadCollationBitmap(586), uncollated = LoadCollationBitmap(587);
    ASSERT_FALSE(collated.isNull() || uncollated.isNull());
    EXPECT_NE(collated, uncollated);
    EXPECT_TRUE(LoadCollationBitmap(588).isNull());
    placeholder->resize(placeholder->minimumSize());
    const auto shown = [&] { return placeholder->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    const auto same = [](const QImage& a, const QImage& b) {
        // Transparent bitmap pixels show the dialog's background: compare the opaque ones.
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (qAlpha(b.pixel(x, y)) == 255 && a.pixel(x, y) != b.pixel(x, y))
                    return false;
        return true;
    };
    m_sheet->m_page->m_collate->setChecked(true);
    EXPECT_TRUE(same(shown(), collated));
    m_sheet->m_page->m_collate->setChecked(false);
    EXPECT_TRUE(same(shown(), uncollated));
    EXPECT_FALSE(same(shown(), collated));
}

// The check boxes of both pages carry their labels from the satellite of the language.
TEST_F(PrintSheetPreview, CheckBoxesAreLabelledFromTheSatellite)
{
    void* korean = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0412, "mirview");
    ASSERT_NE(korean, nullptr);
    fw::SetResourceModule(korean);
    {
        TCPrintSheet sheet;
        EXPECT_EQ(sheet.m_page->m_collate->text(), QStringLiteral("한 부씩 인쇄"));
        EXPECT_EQ(sheet.m_exPage->m_reverse->text(), QStringLiteral("역순으로 인쇄"));
        EXPECT_EQ(sheet.m_exPage->m_tiles->text(), QStringLiteral("한 쪽을 여러 장에 나누어 인쇄"));
        EXPECT_EQ(sheet.m_exPage->m_updateFields->text(), QStringLiteral("필드 갱신"));
        QStringList texts;
        for (QCheckBox* box : sheet.m_exPage->findChildren<QCheckBox*>()) {
            EXPECT_FALSE(box->text().isEmpty()) << box->objectName().toStdString();
            texts << box->text();
        }
        EXPECT_EQ(texts.size(), 12);
        texts.removeDuplicates();
        EXPECT_EQ(texts.size(), 12);
    }
    fw::SetResourceModule(nullptr);
    dlclose(korean);
}
