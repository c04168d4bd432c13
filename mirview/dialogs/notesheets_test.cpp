// The note settings sheet and the header/footer sheet driven as a user drives them (QTest on the
// offscreen platform), and once on a virtual X display photographed.
#include "dialogs/notesheets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "app/satellite.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/childshot_testing.h"
#include "framework/xvfb_testing.h"

namespace {

// The search goes down through the whole subtree, and the two pages of a sheet reuse ids (10012 is
// on both note pages), so callers pass the page they mean rather than the sheet. An id that is not
// found is reported by number, but EXPECT does not end the test.
template <class W>
W* Control(QWidget* parent, int id)
{
    W* w = parent->findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// A press on a check box's or radio's indicator (the controls carry no text of their own here).
void Click(QWidget* w)
{
    // The press goes near the left edge at half height, because a press in the middle of a wide
    // box without text could land beside the indicator and toggle nothing.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(7, w->height() / 2));
}

// Works through key events, so the edit signals its changes as it does for a user; setText would
// not emit textEdited. The text is empty for a moment, and "50" arrives as "5" and then "50", so
// handlers run on these in-between values too.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

struct NoteSheetFixture : ::testing::Test {
    void SetUp() override
    {
        // Mode 1 shows as radio 10052 checked, which the first test asserts before it types.
        record.footnote.numberingMode = 1;
        record.footnote.separatorShown = 1;
        record.endnote.numberingMode = 1;
        // A start number other than 1 lets the restart test tell an untouched endnote number from
        // one rewritten to 1.
        record.endnote.startNumber = 2;
        sheet = std::make_unique<TCNoteEnvSheet>(record);
        sheet->show();
    }
    // Declared before the sheet and therefore destroyed after it, since the sheet works on this
    // record by reference.
    TCNoteSheetRecord record;
    std::unique_ptr<TCNoteEnvSheet> sheet;
};

struct HeaderSheetFixture : ::testing::Test {
    // Fills the record before the sheet is built on it. The header's numbers differ from the
    // footer's (800 against 600, 1400 against 1200), so a test can see which of the two a control
    // shows or a store wrote.
    void Open(int lastPage, int current, bool oddEven)
    {
        record.firstPage = 1;
        record.lastPage = lastPage;
        record.currentPage = record.from = record.to = current;
        record.oddEven = oddEven ? 1 : 0;
        record.currentKind = 1;
        record.headerMaximum = 1400;
        record.footerMaximum = 1200;
        record.header.m_areaLength = 800;
        record.footer.m_areaLength = 600;
        sheet = std::make_unique<TCDlgHDFTSheet>(record);
        sheet->show();
    }
    TCHeaderFooterSheetRecord record;
    std::unique_ptr<TCDlgHDFTSheet> sheet;
};

} // namespace

TEST_F(NoteSheetFixture, TypingAStartNumberAboveOneChoosesContinuousNumbering)
{
    TCNoteEnvPage* page = sheet->FootnotePage();
    auto* continuous = Control<QRadioButton>(page, 10051);
    ASSERT_TRUE(Control<QRadioButton>(page, 10052)->isChecked());
    Retype(Control<QLineEdit>(page, 10012), QStringLiteral("1"));
    EXPECT_FALSE(continuous->isChecked()) << "1 changes nothing";
    // 5 is above 1, so typing it moves the choice from 10052 to 10051, and the spin buttons take
    // over the typed number.
    Retype(Control<QLineEdit>(page, 10012), QStringLiteral("5"));
    EXPECT_TRUE(continuous->isChecked());
    EXPECT_EQ(Control<QSpinBox>(page, 1003)->value(), 5);
}

TEST_F(NoteSheetFixture, RestartingOnEveryPageWritesOneOnTheFootnotePageOnly)
{
    // Typing 7 first switches the page to continuous numbering, so the press on 10052 below is a
    // real change and its rule runs.
    Retype(Control<QLineEdit>(sheet->FootnotePage(), 10012), QStringLiteral("7"));
    Click(Control<QRadioButton>(sheet->FootnotePage(), 10052));
    EXPECT_EQ(Control<QLineEdit>(sheet->FootnotePage(), 10012)->text(), QStringLiteral("1"));
    // The endnote page fills its controls at its first showing, so it has to be brought to the
    // front before it is used.
    sheet->SetActivePage(1);
    // The endnote page starts on 10052 as well; going to 10051 and back makes the second press a
    // change. The number stays at the record's 2.
    Click(Control<QRadioButton>(sheet->EndnotePage(), 10051));
    Click(Control<QRadioButton>(sheet->EndnotePage(), 10052));
    EXPECT_EQ(Control<QLineEdit>(sheet->EndnotePage(), 10012)->text(), QStringLiteral("2"));
}

TEST_F(NoteSheetFixture, ClearingTheSeparatorDisablesItsGroup)
{
    TCNoteEnvPage* page = sheet->FootnotePage();
    for (int id : {10202, 10101, 10072, 10001})
        EXPECT_TRUE(Control<QWidget>(page, id)->isEnabled()) << id;
    Click(Control<QCheckBox>(page, 10071));
    for (int id : {10202, 10101, 10072, 10001})
        EXPECT_FALSE(Control<QWidget>(page, id)->isEnabled()) << id;
    EXPECT_TRUE(Control<QWidget>(page, 1023)->isEnabled()) << "1023 follows the second box only";
    // The member has changed although nobody has pressed OK: the press itself writes it.
    EXPECT_EQ(record.footnote.separatorShown, 0);
}

TEST_F(NoteSheetFixture, SpacingTypedReachesTheMembersAndABadStartNumberKeepsTheSheetOpen)
{
    TCNoteEnvPage* page = sheet->FootnotePage();
    Retype(Control<QLineEdit>(page, 1021), QStringLiteral("5"));
    // 5 mm are 5 * 1440 / 25.4 = 283.46 twips, stored as 283. The 50 typed next would be 2835 and
    // is cut to the 10 mm limit, 567.
    EXPECT_EQ(record.footnote.spacing, 283) << "5 mm in twips";
    Retype(Control<QLineEdit>(page, 1021), QStringLiteral("50"));
    EXPECT_EQ(record.footnote.spacing, 567) << "held to 10 mm";
    // The responder answers the message in place of a user; a real message box would hold up the
    // test. It also counts what was shown.
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    // 40000 lies above the largest start number, 32767, so accept shows one message and the sheet
    // stays open.
    Retype(Control<QLineEdit>(page, 10012), QStringLiteral("40000"));
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible()) << "refused";
    ASSERT_EQ(responder.Shown().size(), 1u);
    // The line-style dialog is not there yet: its button answers Cancel and changes nothing.
    Retype(Control<QLineEdit>(page, 10012), QStringLiteral("3"));
    QTest::mouseClick(Control<QPushButton>(page, 10001), Qt::LeftButton);
    EXPECT_EQ(record.footnote.changedSeparator, 0);
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(record.footnote.startNumber, 3);
}

TEST_F(HeaderSheetFixture, OnePageKeepsBothSpinsAtOne)
{
    Open(1, 1, false);
    auto* from = Control<QSpinBox>(sheet->ApplyPage(), 1003);
    auto* to = Control<QSpinBox>(sheet->ApplyPage(), 1004);
    from->stepUp();
    to->stepUp();
    EXPECT_EQ(from->value(), 1);
    EXPECT_EQ(to->value(), 1);
    // With one page the range is 1 to 1, so stepping up has nowhere to go and neither edit can
    // drag the other.
    EXPECT_EQ(from->maximum(), 1);
}

TEST_F(HeaderSheetFixture, TheFromPageSpunPastTheToPageDragsItAlong)
{
    Open(6, 2, true);
    auto* from = Control<QSpinBox>(sheet->ApplyPage(), 1003);
    auto* to = Control<QSpinBox>(sheet->ApplyPage(), 1004);
    // From goes from 2 to 3, past the to page at 2, which is pulled up to 3. The two steps down
    // below take to from 3 to 1, and from follows it to 1.
    from->stepUp();
    EXPECT_EQ(to->value(), 3);
    EXPECT_EQ(Control<QLineEdit>(sheet->ApplyPage(), 10012)->text(), QStringLiteral("3"));
    to->stepDown();
    to->stepDown();
    EXPECT_EQ(from->value(), 1) << "the to page spun below drags the from page";
}

TEST_F(HeaderSheetFixture, TypingAPageSelectsTheRangeButThePagesOwnWritesDoNot)
{
    Open(6, 2, true);
    QWidget* page = sheet->ApplyPage();
    Click(Control<QRadioButton>(page, 10055));
    EXPECT_TRUE(Control<QRadioButton>(page, 10055)->isChecked()) << "all pages writes 1 and 6 itself";
    EXPECT_EQ(Control<QLineEdit>(page, 10012)->text(), QStringLiteral("6"));
    EXPECT_TRUE(Control<QCheckBox>(page, 1012)->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(page, 1012)->isChecked());
    // Here the user types, so the choice moves from all pages to the range, unlike the page's own
    // writing of 1 and 6 above.
    Retype(Control<QLineEdit>(page, 10011), QStringLiteral("3"));
    EXPECT_TRUE(Control<QRadioButton>(page, 10056)->isChecked());
}

TEST_F(HeaderSheetFixture, WithoutSidesTheKindBoxesStayDisabled)
{
    Open(6, 2, false);
    QWidget* page = sheet->ApplyPage();
    // Goes through the three page choices, as each of them could enable the boxes by its own rule.
    for (int radio : {10055, 10056, 10054}) {
        Click(Control<QRadioButton>(page, radio));
        EXPECT_FALSE(Control<QCheckBox>(page, 1012)->isEnabled()) << radio;
        EXPECT_FALSE(Control<QCheckBox>(page, 1013)->isEnabled()) << radio;
    }
}

TEST_F(HeaderSheetFixture, TheOptionPageShowsTheHeaderAndOkStoresItIntoBoth)
{
    Open(3, 1, false);
    QWidget* options = sheet->OptionPage();
    EXPECT_TRUE(Control<QRadioButton>(options, 10053)->isChecked());
    // 800 is the header's length; the footer's 600 would mean the page had loaded the wrong
    // record.
    EXPECT_EQ(Control<TCUnitEdit>(options, 1021)->Value(), 800);
    sheet->accept();
    EXPECT_EQ(record.footer.m_areaLength, 800) << "both radio: the header's values go into both records";
    EXPECT_EQ(record.what, 2);
}

TEST_F(HeaderSheetFixture, TheRemoveButtonClosesKeepingWhatTheControlsShowed)
{
    Open(6, 2, false);
    QWidget* page = sheet->ApplyPage();
    Click(Control<QRadioButton>(page, 10051));
    // Typing the last page also selects the range, which is why where is 2 at the end although its
    // radio was not pressed.
    Retype(Control<QLineEdit>(page, 10012), QStringLiteral("4"));
    int result = 0;
    // The finished signal carries the code the sheet closed with, so the test can tell the remove
    // button from OK and Cancel.
    QObject::connect(sheet.get(), &QDialog::finished, [&](int r) { result = r; });
    QTest::mouseClick(Control<QPushButton>(sheet.get(), TCHeaderFooterSheetRecord::kRemove), Qt::LeftButton);
    EXPECT_EQ(result, TCHeaderFooterSheetRecord::kRemove);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(record.what, 0);
    EXPECT_EQ(record.to, 4);
    EXPECT_EQ(record.where, 2);
}

// Run in a child process on a virtual display: both sheets shown, photographed into the file the
// parent names.
TEST(NoteSheetsShot, DISABLED_ShowBothSheets)
{
    const QString path = qEnvironmentVariable("MIR_NOTE_SHEET_SHOT");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(LoadSatelliteResources(0x0412));
    TCHeaderFooterSheetRecord hf;
    hf.lastPage = 6;
    hf.oddEven = 1;
    TCDlgHDFTSheet headers(hf);
    headers.move(20, 20);
    headers.show();
    TCNoteSheetRecord notes;
    TCNoteEnvSheet sheet(notes);
    // Placed 20 pixels to the right of the first sheet, so that neither covers the other in the
    // picture.
    sheet.move(headers.frameGeometry().right() + 20, 20);
    sheet.show();
    // Twenty rounds of 50 ms give the windows about a second to be mapped and painted before the
    // screen is grabbed.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
    QImage shot = QApplication::primaryScreen()->grabWindow(0).toImage();
    // Taken back before the assertion below, which leaves the test at once when saving fails.
    fw::SetResourceLookup(nullptr);
    ASSERT_TRUE(shot.save(path));
}

TEST(NoteSheetsInAWindow, BothSheetsShowOnAnXDisplay)
{
    fw::VirtualDisplay x(170, {"-screen", "0", "1280x800x24"});
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // The child runs the test named here, which is disabled in ordinary runs, and finds the path
    // for its picture in the environment variable.
    const QImage image =
        fw::ShotFromChild(x, "MIR_NOTE_SHEET_SHOT", QStringLiteral("notesheets"),
                          QStringLiteral("NoteSheetsShot.DISABLED_ShowBothSheets"));
    ASSERT_FALSE(image.isNull());
    // The sheets cover part of the black root window: some pixels are the dialogs' light grey.
    EXPECT_GT(fw::LightSamples(image), 200);
}
