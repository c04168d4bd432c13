// The show's tip window: its face and size, and sized to its text whatever size it is asked for.
#include "present/showtip.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include "app/satellite_testing.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"

namespace {

TEST(ShowTip, TakesTheNamedFaceAt24PointsAndSizesItselfToItsText)
{
    fw::gditest::EnsureGuiApp();
    ScopedEnglishStrings strings;
    CShowTipCtrl tip;
    EXPECT_EQ(tip.font().pointSize(), 24);
    const QString face = fw::LoadResourceString(CShowTipCtrl::kFaceString);
    ASSERT_FALSE(face.isEmpty()) << "the tip's face is one of the program's strings";
    EXPECT_EQ(tip.font().families().front(), face.left(CShowTipCtrl::kMaxFaceUnits));

    tip.SetText(QStringLiteral("Page 3"));
    const QSize one = tip.CalcTextSize(2000, 2000);
    EXPECT_GT(one.width(), 0);
    // 24 points are 32 pixels at 96 dpi: one line at least that high, well under two.
    EXPECT_GE(one.height(), 28);
    EXPECT_LT(one.height(), 64);
    // Each line stands on its own, nothing wraps, and '&' is a character, not a mnemonic.
    tip.SetText(QStringLiteral("Page 3\nPage 3"));
    const QSize two = tip.CalcTextSize(2000, 2000);
    EXPECT_EQ(two.width(), one.width());
    EXPECT_GT(two.height(), one.height() * 3 / 2);
    tip.SetText(QStringLiteral("A && B"));
    EXPECT_GT(tip.CalcTextSize(2000, 2000).width(), QFontMetrics(tip.font()).horizontalAdvance(QStringLiteral("A & B")));
    tip.SetText(QStringLiteral("a long line of the tip that goes on"));
    const QSize unwrapped = tip.CalcTextSize(2000, 2000);
    EXPECT_EQ(tip.CalcTextSize(40, 40).height(), unwrapped.height());

    // Asked for any size, the tip takes its text's.
    tip.ResizeTo(900, 700);
    EXPECT_EQ(tip.size(), unwrapped);
}

TEST(ShowTip, PaintsTheTextOnTheTooltipColours)
{
    fw::gditest::EnsureGuiApp();
    CShowTipCtrl tip;
    QPalette colours = tip.palette();
    colours.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    colours.setColor(QPalette::ToolTipText, QColor(200, 0, 0));
    tip.setPalette(colours);
    tip.SetText(QStringLiteral("Slide 12"));
    tip.ResizeTo(1000, 1000);
    const QImage shot = tip.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    int base = 0, ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            base += p == qRgb(255, 255, 225);
            ink += qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_GT(base, shot.width() * shot.height() / 2);
    EXPECT_GT(ink, 30);
}

} // namespace
