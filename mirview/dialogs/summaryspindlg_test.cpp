// The summary percentage dialog driven offscreen with keys and clicks, against a page that
// records what reached it.
#include "dialogs/summaryspindlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "framework/prompt.h"
#include "framework/strings.h"

namespace {

// Keeps the arguments and counts of the calls, so a test can tell a call that came twice or not at
// all.
class RecordingPage : public CAutoSummaryPageLink {
public:
    void OnMakeSummary(int percent) override { summaries.push_back(percent); }
    void SetPercentText(const QString& text) override { percentText = text; }
    void ShowPage() override { ++shown; }
    void OnCancel() override { ++cancelled; }
    std::vector<int> summaries;
    QString percentText;
    int shown = 0;
    int cancelled = 0;
};

// Each test gets its own page and dialog, with the link pointing at that page. The link is global,
// so TearDown puts the former value back before the page is destroyed and no dangling pointer
// stays behind.
class SummarySpin : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SummaryPageLink();
        SummaryPageLink() = &page;
        dialog.show();
    }
    void TearDown() override { SummaryPageLink() = previous; }
    void Type(const QString& text)
    {
        dialog.PercentEdit()->setText(text);
        // The key goes to the edit field, so it takes the way through the dialog's event filter.
        QTest::keyClick(dialog.PercentEdit(), Qt::Key_Return);
    }
    RecordingPage page;
    CAutoSummaryPageLink* previous = nullptr;
    // Declared before the scope that takes its address, so it outlives that scope.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped{&prompts};
    CSummarySpinDlg dialog;
};

} // namespace

TEST_F(SummarySpin, EnterStartsTheSummaryForPercentagesInRangeOnly)
{
    // Both ends of the range, one value just past each end, one from the middle and a text that is
    // no number.
    const struct {
        const char* text;
        bool starts;
    } cases[] = {{"-1", true}, {"100", true}, {"35", true}, {"101", false}, {"-2", false}, {"half", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        page.summaries.clear();
        const size_t shownBefore = prompts.Shown().size();
        // A value other than 0 makes the reset visible.
        dialog.Progress()->setValue(40);
        Type(QString::fromLatin1(c.text));
        if (c.starts) {
            EXPECT_EQ(page.summaries, std::vector<int>{QString::fromLatin1(c.text).toInt()});
            EXPECT_EQ(dialog.Progress()->value(), 0);
            EXPECT_EQ(prompts.Shown().size(), shownBefore);
        } else {
            EXPECT_TRUE(page.summaries.empty());
            // Fatal on failure, because back() on an empty list is undefined.
            ASSERT_EQ(prompts.Shown().size(), shownBefore + 1);
            EXPECT_EQ(prompts.Shown().back().text, fw::LoadResourceString(CSummarySpinDlg::kOutOfRangeMessage));
        }
    }
    // Enter in control 1559 is left to the dialog.
    page.summaries.clear();
    dialog.PercentEdit()->setText(QStringLiteral("50"));
    QTest::keyClick(dialog.findChild<QWidget*>(QString::number(CSummarySpinDlg::kEnterLeftAlone)), Qt::Key_Return);
    EXPECT_TRUE(page.summaries.empty());
}

TEST_F(SummarySpin, BackHandsThePercentageToThePageAndTheSpinStepsByFive)
{
    dialog.PercentEdit()->setText(QStringLiteral("60"));
    dialog.findChild<QPushButton*>(QString::number(CSummarySpinDlg::kBackCommand))->click();
    EXPECT_EQ(page.percentText, QStringLiteral("60"));
    EXPECT_EQ(page.shown, 1);
    EXPECT_FALSE(dialog.isVisible());

    auto* spin = dialog.findChild<QSpinBox*>(QString::number(CSummarySpinDlg::kSpin));
    ASSERT_NE(spin, nullptr);
    spin->setValue(20);
    // Four steps come from the dialog and one from the control: 20, 24, 25, and on the way down
    // 25, 21, 20.
    spin->stepBy(1);
    EXPECT_EQ(spin->value(), 25);
    spin->stepBy(-1);
    EXPECT_EQ(spin->value(), 20);

    dialog.show();
    QTest::keyClick(dialog.PercentEdit(), Qt::Key_Escape);
    EXPECT_EQ(page.cancelled, 1);
    // With the link at null the second Escape must neither reach the page nor crash.
    SummaryPageLink() = nullptr;
    QTest::keyClick(dialog.PercentEdit(), Qt::Key_Escape);
    EXPECT_EQ(page.cancelled, 1) << "no page, nothing happens";
}
