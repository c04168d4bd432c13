// The caption sheet driven through its controls offscreen: the insertion page's label list, new
// and deleted labels, the page without a selected object, and the numbering page's values.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "dialogs/captionsheet.h"
#include "app/startup.h"
#include "docfile/zeldoc.h"
#include "fields/generated_testing.h"
#include "framework/gdi/testing.h"
#include "framework/ui/dialogrunner.h"
#include "model/captionset.h"
#include "model/typeset.h"

namespace {

// Controls carry their id as a decimal object name; the result is null if no W with that id lies
// below the given widget. Ids repeat between the two pages, 100 and 101 being on both, so a search
// starts at a page.
template <class W>
W* Child(QWidget& window, int id)
{
    return window.findChild<W*>(QString::number(id));
}

class CaptionSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        ASSERT_TRUE(m_doc.OnNewDocument());
        // The sheet works on the fixture's own document, so what it stores there can be read back
        // through Settings().
        m_record.doc = &m_doc;
        m_record.label = fw::LoadResourceString(21481);
    }
    TCCapEnvArray& Settings() { return m_doc.GetTypesetInfo()->GetCaptions(); }

    gentest::ScopedProgramStrings m_strings;
    CZelDoc m_doc;
    TCCaptionSheetDlg m_record;
};

TEST_F(CaptionSheetTest, LabelsComeAndGoOnTheInsertionPage)
{
    // With true FindOrAdd adds a missing label; with false, as further down, it only looks. The
    // label goes in before the sheet is built, so that the page's list can include it.
    Settings().FindOrAdd(QStringLiteral("Plan"), true);
    TCCaptionSheet sheet(m_record);
    QWidget& page = *sheet.InsertionPage();
    auto* labels = Child<QComboBox>(page, 100);
    ASSERT_TRUE(labels);
    ASSERT_EQ(labels->count(), 10) << "nine standard labels, then the document's own";
    EXPECT_EQ(labels->itemText(0), fw::LoadResourceString(21629));
    EXPECT_EQ(labels->itemText(9), QStringLiteral("Plan"));
    EXPECT_EQ(labels->currentText(), fw::LoadResourceString(21481));
    EXPECT_FALSE(Child<QPushButton>(page, 1011)->isEnabled()) << "a standard label cannot be deleted";
    EXPECT_EQ(Child<QComboBox>(page, 101)->currentIndex(), 1);

    // A new label: added, selected, given a setting; one already listed (any case) is ignored.
    fw::ui::ScopedDialogScript script;
    QString name = QStringLiteral("Sketch");
    // The answer holds name by reference, so the same script types Sketch at the first click and
    // the lower-case spelling at the second.
    script.Answer<TCCaptionLabelDlg>(TCCaptionLabelDlg::kTemplateId, [&](TCCaptionLabelDlg& r) {
        r.name = name;
        return fw::IDOK;
    });
    Child<QPushButton>(page, 1001)->click();
    EXPECT_EQ(labels->count(), 11);
    EXPECT_EQ(labels->currentText(), QStringLiteral("Sketch"));
    EXPECT_TRUE(Settings().FindOrAdd(QStringLiteral("Sketch"), false));
    EXPECT_TRUE(Child<QPushButton>(page, 1011)->isEnabled());
    name = QStringLiteral("sketch");
    Child<QPushButton>(page, 1001)->click();
    EXPECT_EQ(labels->count(), 11);

    // Deleting it removes the setting at once and relabels Cancel.
    Child<QPushButton>(page, 1011)->click();
    EXPECT_EQ(labels->count(), 10);
    EXPECT_FALSE(Settings().FindOrAdd(QStringLiteral("Sketch"), false));
    EXPECT_EQ(Child<QPushButton>(sheet, 2)->text(), fw::LoadResourceString(21812));
    EXPECT_EQ(labels->currentIndex(), 0);
}

TEST_F(CaptionSheetTest, WithoutAnObjectTheInsertionPageIsOffAndTheNumberingPageOpens)
{
    m_record.canInsert = false;
    m_record.startPage = 1;
    TCCapEnv* figure = Settings().FindOrAdd(fw::LoadResourceString(21481), true);
    // Values set before the sheet exists are what the numbering page starts with: the 4 shows up
    // in the number field, and chapter numbering leaves control 103 enabled.
    figure->m_startNumber = 4;
    figure->m_chapterNumbering = 1;
    TCCaptionSheet sheet(m_record);
    for (int id : {100, 101, 10011, 1001, 1011})
        EXPECT_FALSE(Child<QWidget>(*sheet.InsertionPage(), id)->isEnabled()) << id;
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    QWidget& page = *sheet.NumberingPage();
    EXPECT_EQ(Child<QComboBox>(page, 100)->count(), 8) << "the eight real standard labels";
    EXPECT_EQ(Child<QComboBox>(page, 101)->count(), UiLanguage() == 0x412 ? 16 : 5);
    EXPECT_EQ(Child<QLineEdit>(page, 10011)->text(), QStringLiteral("4"));
    EXPECT_TRUE(Child<QComboBox>(page, 103)->isEnabled());
    // Switching chapter numbering off disables its dependent controls and makes the chapter value
    // in the record 0, although the setting started at 1.
    Child<QCheckBox>(page, 1012)->setChecked(false);
    for (int id : {103, 104, 201, 203})
        EXPECT_FALSE(Child<QWidget>(page, id)->isEnabled()) << id;
    Child<QComboBox>(page, 102)->setCurrentIndex(3);
    // DoModal blocks until the sheet closes, so the click on OK is queued first and delivered by
    // the modal event loop.
    QTimer::singleShot(0, &sheet, [&] { Child<QPushButton>(sheet, 1)->click(); });
    EXPECT_EQ(sheet.DoModal(), fw::IDOK);
    EXPECT_TRUE(m_record.numberingOpened);
    EXPECT_EQ(m_record.numberingLabel, fw::LoadResourceString(21481));
    EXPECT_EQ(m_record.bracket, 3);
    // The start number was not touched in the page, so the 4 set above comes back unchanged, next
    // to the bracket picked by index.
    EXPECT_EQ(m_record.start, 4);
    EXPECT_EQ(m_record.chapter, 0);
}

} // namespace
