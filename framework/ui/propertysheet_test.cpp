#include "framework/ui/propertysheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The program and system languages for the scope.
class ScopedLanguages {
public:
    ScopedLanguages(uint16_t system, uint16_t program)
    {
        fw::ui::SetSystemLanguageForTesting(system);
        fw::ui::SetProgramLanguageProvider([program] { return program; });
    }
    ~ScopedLanguages()
    {
        fw::ui::SetSystemLanguageForTesting(0);
        fw::ui::SetProgramLanguageProvider({});
    }
};

QWidget* Page(const QString& family, qreal points)
{
    auto* page = new QWidget;
    QFont f(family);
    f.setPointSizeF(points);
    page->setFont(f);
    auto* label = new QLabel(QStringLiteral("Label"), page);
    label->setGeometry(10, 10, 100, 20);
    return page;
}

} // namespace

TEST(PropertySheet, FontAdjustedOnlyOnASimplifiedChineseSystemWithAKoreanOrEnglishInterface)
{
    const struct {
        uint16_t system, program;
        bool adjusted;
        qreal points;  // the dialog font's size when adjusted
    } cases[] = {
        {2052, 1042, true, 9}, {2052, 1033, true, 9.9}, {2052, 1041, false, 0}, {1042, 1042, false, 0}, {1033, 1033, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system * 10000 + c.program);
        ScopedLanguages languages(c.system, c.program);
        fw::ui::CFPropertySheet sheet(QStringLiteral("Sheet"));
        sheet.AddPage(Page(QStringLiteral("Sans"), 9), QStringLiteral("One"));
        sheet.AddPage(Page(QStringLiteral("Serif"), 14), QStringLiteral("Two"));
        EXPECT_EQ(sheet.IsFontAdjusted(), c.adjusted);
        sheet.BuildPropPageArray();
        sheet.BuildPropPageArray();  // a second build keeps one font
        EXPECT_EQ(sheet.HasDialogFont(), c.adjusted);
        EXPECT_TRUE(sheet.OnInitDialog());
        if (c.adjusted) {
            EXPECT_NEAR(sheet.DialogFont().pointSizeF(), c.points, 0.01);
            EXPECT_EQ(sheet.GetPage(1)->font().family(), sheet.DialogFont().family());
            EXPECT_EQ(sheet.GetActiveIndex(), 0);
        } else {
            EXPECT_EQ(sheet.GetPage(1)->font().pointSizeF(), 14);
        }
        // OK and Cancel only.
        EXPECT_TRUE(sheet.findChild<QPushButton*>(QStringLiteral("1")));
        EXPECT_TRUE(sheet.findChild<QPushButton*>(QStringLiteral("2")));
        EXPECT_EQ(sheet.findChildren<QPushButton*>().size(), 2);
    }
}

TEST(PropertySheet, ApplyDialogFontScalesChildrenByTheFontChange)
{
    QWidget window;
    QFont small(QStringLiteral("Sans"));
    small.setPixelSize(10);
    window.setFont(small);
    window.setGeometry(100, 100, 200, 100);
    auto* label = new QLabel(QStringLiteral("x"), &window);
    label->setGeometry(20, 20, 40, 10);
    QFont big(QStringLiteral("Sans"));
    big.setPixelSize(20);
    const QFontMetrics a(small), b(big);
    const double sx = double(b.averageCharWidth()) / a.averageCharWidth();
    fw::ui::ApplyDialogFont(&window, big, 1);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(100, 100));
    EXPECT_NEAR(window.width(), 200 * sx, 2);
    EXPECT_NEAR(label->x(), 20 * sx, 2);
    EXPECT_EQ(label->font().pixelSize(), 20);
    const QRect before = window.geometry();
    fw::ui::ApplyDialogFont(&window, small, 0);  // back: shrinks around the centre
    EXPECT_NEAR(window.geometry().center().x(), before.center().x(), 2);
}
