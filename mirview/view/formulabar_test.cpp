// The formula bar is made once, hidden, with the view; its controls are found by their ids, and
// it goes with the view.
#include "view/formulabar.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include "framework/gdi/testing.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

TEST(FormulaBar, TheViewMakesOneHiddenBarWithItsTwoControlsAndItGoesWithTheView)
{
    fw::gditest::EnsureGuiApp();
    auto doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    auto view = std::make_unique<CZelView>(doc.get());
    view->show();
    view->OnInitialUpdate();
    const auto bars = view->findChildren<QWidget*>(QStringLiteral("1703"), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 1);
    QPointer<TCFormulaBarDlg> bar = dynamic_cast<TCFormulaBarDlg*>(bars.front());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(&FormulaBarOf(*view), bar.data());
    EXPECT_EQ(bar->findChild<QLineEdit*>(QStringLiteral("1700")), &bar->CellName());
    EXPECT_EQ(bar->findChild<QLineEdit*>(QStringLiteral("1701")), &bar->Formula());
    bar->show();
    EXPECT_TRUE(bar->isVisible());
    view.reset();
    EXPECT_TRUE(bar.isNull());
}

} // namespace
