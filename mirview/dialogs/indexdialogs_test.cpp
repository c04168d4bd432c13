// The index entry, index and contents dialogs driven through their controls offscreen: the entry
// preview, the enable rules, the locked mode and the level validation; and the samples drawn
// through the device context.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "dialogs/indexdialogs.h"
#include "fields/generated_testing.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"

namespace {

// Finds a control by its decimal id, which each dialog sets as object name. The search goes
// through nested children too, and gives null when no child of type W has that name, so a changed
// id or widget type shows up as a null pointer.
template <class W>
W* Child(QWidget& window, int id)
{
    return window.findChild<W*>(QString::number(id));
}

TEST(IndexEntryDialog, PreviewShowsTheGroupLetterAndTheEntryLines)
{
    fw::gditest::EnsureGuiApp();
    struct Case {
        QString main, sub, cross, preview;
    };
    // The expected text starts with a newline, then the bracketed group heading, then the entry.
    // The page number 1 ends the last line unless a cross reference takes its place. A subentry
    // moves to its own line, indented by three spaces: "apple" with "pie" gives "apple", then "
    // pie 1". Hangul is grouped by its leading consonant, U+1100 for the first case, and not by
    // the whole syllable. Without a main entry the preview stays empty even if a subentry is
    // given.
    const Case cases[] = {
        {QStringLiteral("가나"), {}, {}, QStringLiteral("\n[") + QChar(0x1100) + QStringLiteral("]\n가나 1")},
        {QStringLiteral("apple"), {}, {}, QStringLiteral("\n[A]\napple 1")},
        {QStringLiteral("apple"), QStringLiteral("pie"), {}, QStringLiteral("\n[A]\napple\n   pie 1")},
        {QStringLiteral("apple"), {}, QStringLiteral("see fruit"), QStringLiteral("\n[A]\napple\n   see fruit")},
        {QStringLiteral("apple"), QStringLiteral("pie"), QStringLiteral("see tart"),
         QStringLiteral("\n[A]\napple\n   pie see tart")},
        {QStringLiteral("#1"), {}, {}, QStringLiteral("\n[#]\n#1 1")},
        {{}, QStringLiteral("pie"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main.toStdString());
        // The window keeps a reference to the record, so the record is declared first and is
        // destroyed last.
        TCIndexEntryDlg r;
        CIndexEntryWindow window(r);
        // setText() emits textChanged at once, so the label can be read below without running an
        // event loop.
        Child<QLineEdit>(window, 10011)->setText(c.main);
        Child<QLineEdit>(window, 10012)->setText(c.sub);
        Child<QLineEdit>(window, 10013)->setText(c.cross);
        EXPECT_EQ(Child<QLabel>(window, 201)->text(), c.preview);
    }
}

TEST(IndexDialog, TabChoiceEnablesTheLeaderAndOkReturnsTheChoices)
{
    fw::gditest::EnsureGuiApp();
    TCIndexDlg r;
    CIndexWindow window(r);
    auto* leader = Child<QComboBox>(window, 100);
    ASSERT_TRUE(leader);
    EXPECT_EQ(leader->count(), 11);
    // These are the defaults of a fresh record: leader 1 is already selected, but the combo stays
    // disabled because the tab box starts cleared.
    EXPECT_EQ(leader->currentIndex(), 1);
    EXPECT_FALSE(leader->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(window, 10072)->isChecked());
    Child<QCheckBox>(window, 10071)->setChecked(true);
    EXPECT_TRUE(leader->isEnabled());
    leader->setCurrentIndex(4);
    Child<QCheckBox>(window, 10072)->setChecked(false);
    // The zero timer fires only once exec() runs its event loop, and then clicks OK. Clicking
    // before exec() would leave the modal loop with nothing to end it.
    QTimer::singleShot(0, &window, [&] { Child<QPushButton>(window, 1)->click(); });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(r.tab, 1);
    EXPECT_EQ(r.leader, 4);
    EXPECT_EQ(r.group, 0);
}

TEST(ContentsDialog, PageNumbersLockAndLevels)
{
    fw::gditest::EnsureGuiApp();
    gentest::ScopedProgramStrings strings;
    {
        // Unchecking page numbers disables the tab box and the leader.
        TCTocDlg r;
        CTocWindow window(r);
        auto* pages = Child<QCheckBox>(window, 10071);
        ASSERT_TRUE(pages && pages->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(window, 10072)->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(window, 100)->isEnabled());
        pages->setChecked(false);
        EXPECT_FALSE(Child<QCheckBox>(window, 10072)->isEnabled());
        EXPECT_FALSE(Child<QComboBox>(window, 100)->isEnabled());
        EXPECT_EQ(Child<QLabel>(window, 201)->text(), fw::LoadResourceString(21030));
    }
    {
        // An outline contents' properties: the captions tab disables its combo and OK.
        TCTocDlg r;
        // Mode 0 is both opened and locked, so moving to tab 1 leaves the permitted mode. One
        // caption kind is supplied, so an empty list cannot be the reason the combo is disabled
        // there.
        r.openMode = 0;
        r.lockedMode = 0;
        r.captionKinds = QStringList{QStringLiteral("Figure")};
        CTocWindow window(r);
        EXPECT_TRUE(Child<QPushButton>(window, 1)->isEnabled());
        Child<QTabBar>(window, 1000)->setCurrentIndex(1);
        EXPECT_FALSE(Child<QComboBox>(window, 101)->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(window, 1)->isEnabled());
        EXPECT_EQ(Child<QLabel>(window, 201)->text(), fw::LoadResourceString(21031));
    }
    {
        // 10 levels are refused; 9 go through.
        fw::ScriptedResponder responder;
        // The refusal raises a prompt. The scripted responder takes it, so the test does not wait
        // for a user, and Shown() counts it.
        fw::ScopedPromptResponder scope(&responder);
        TCTocDlg r;
        CTocWindow window(r);
        Child<QLineEdit>(window, 10011)->setText(QStringLiteral("10"));
        // No event loop is needed for this click, because the refused OK must leave the window as
        // it was: not accepted, one prompt shown, and the record still at its default of 3 levels.
        Child<QPushButton>(window, 1)->click();
        EXPECT_FALSE(window.result() == QDialog::Accepted);
        EXPECT_EQ(responder.Shown().size(), 1u);
        EXPECT_EQ(r.levels, 3) << "nothing read back";
        Child<QLineEdit>(window, 10011)->setText(QStringLiteral("9"));
        // The same window is used again, which shows that a refusal does not stop a corrected
        // value from being accepted.
        QTimer::singleShot(0, &window, [&] { Child<QPushButton>(window, 1)->click(); });
        EXPECT_EQ(window.exec(), QDialog::Accepted);
        EXPECT_EQ(r.levels, 9);
    }
}

// Dark pixels inside the rectangle: what a sample drew.
int Ink(const QImage& image, const QRect& r)
{
    // QRect's right() and bottom() are inclusive, hence the <= in both loops. A pixel counts when
    // its gray value is 0 to 127, so white and light gray are left out. The rectangle must lie
    // inside the image.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// The lowest row with ink inside the frame.
int Lowest(const QImage& image)
{
    // Two pixels are left out at each edge so that the frame does not count as ink. For a 300 by
    // 200 image the rows run from 197 up to 2 and the columns from 2 to 297. The result 0
    // therefore means no ink and cannot be mistaken for a row.
    for (int y = image.height() - 3; y > 1; --y)
        if (Ink(image, QRect(2, y, image.width() - 4, 1)))
            return y;
    return 0;
}

TEST(GeneratedSamples, RowsFollowTheChoices)
{
    fw::gditest::EnsureGuiApp();
    gentest::ScopedProgramStrings strings;
    const QRect r(0, 0, 299, 199);
    const auto draw = [&](const std::function<void(fw::DC&)>& f) {
        QImage image(300, 200, QImage::Format_RGB32);
        fw::PainterDC dc(&image);
        f(dc);
        return image;
    };
    // Group headings add rows at the top.
    const QImage grouped = draw([&](fw::DC& dc) { DrawIndexSample(dc, r, nullptr, false, 0, true); });
    const QImage flat = draw([&](fw::DC& dc) { DrawIndexSample(dc, r, nullptr, false, 0, false); });
    // The margin keeps a shift of a few pixels from passing as added headings: if the flat sample
    // ended at row 80, the grouped one would have to reach row 91.
    EXPECT_GT(Lowest(grouped), Lowest(flat) + 10);
    // With the tab the numbers sit at the right edge after a leader.
    const QImage tabbed = draw([&](fw::DC& dc) { DrawIndexSample(dc, r, nullptr, true, 1, false); });
    // The strip covers columns 250 to 294 and rows 1 to 60, near the right edge. Without the tab
    // the numbers follow their text after a space, so less ink falls there.
    EXPECT_GT(Ink(tabbed, QRect(250, 1, 45, 60)), Ink(flat, QRect(250, 1, 45, 60)));
    // Contents: one row per level; none for a count outside 1 to 9.
    const QImage three = draw([&](fw::DC& dc) { DrawContentsSample(dc, r, nullptr, 0, 3, {}, true, true, 1); });
    const QImage ten = draw([&](fw::DC& dc) { DrawContentsSample(dc, r, nullptr, 0, 10, {}, true, true, 1); });
    EXPECT_GT(Ink(three, QRect(2, 2, 295, 195)), 0);
    // The area stops short of the border, so a frame alone gives 0. The check on three levels
    // above shows that the same area does catch drawn rows.
    EXPECT_EQ(Ink(ten, QRect(2, 2, 295, 195)), 0);
}

} // namespace
