// The insert-field dialog offscreen over a laid-out document: the remembered category, the help
// text, the field made for Options and the one inserted on OK, and where the caret goes.
#include "dialogs/insertfielddialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "caret/caret.h"
#include "editing/format_testdoc.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/insertfield.h"
#include "framework/ui/dialogrunner.h"

namespace {

// The remembered category is static and would leak from one test into the next, so it is saved,
// reset to kNone for the test and put back afterwards.
class InsertFieldTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        m_last = TCInsertField::LastCategory();
        TCInsertField::LastCategory() = TCInsertField::kNone;
    }
    void TearDown() override
    {
        TCInsertField::LastCategory() = m_last;
        FormatDocTest::TearDown();
    }
    // Selects by the field number stored in Qt::UserRole, because numbers run across categories
    // and do not match rows. A number that is not listed leaves the selection alone, so the
    // category has to be set first.
    static void Pick(QListWidget* list, int number)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == number)
                list->setCurrentRow(i);
    }
    int FieldCount() const { return doc->GetFieldArray()->GetSize(); }

    uint16_t m_last = 0;
    fieldstest::MessageLog log; // every string reads "msg <id>"
    fw::ui::ScopedDialogScript script; // option dialogs answer Cancel
};

// With nothing remembered the constructor falls back to category 0, whose first item is number 1.
// The log turns string ids into text, so "msg 2101" shows which help string was loaded.
TEST_F(InsertFieldTest, FirstUseOffersTheFirstCategorysFirstItemAndNoSelectionHasNoHelp)
{
    PlaceCaret(0, 1);
    InsertFieldDialog d(doc->GetFieldArray(), Caret());
    auto* categories = d.findChild<QListWidget*>(QStringLiteral("10046"));
    auto* items = d.findChild<QListWidget*>(QStringLiteral("10047"));
    auto* help = d.findChild<QLabel*>(QStringLiteral("1077"));
    auto* options = d.findChild<QPushButton*>(QStringLiteral("3"));
    ASSERT_TRUE(categories && items && help && options);
    ASSERT_EQ(categories->count(), 5);
    EXPECT_EQ(categories->item(0)->text(), u"msg 9402");
    EXPECT_EQ(categories->currentRow(), 0);
    EXPECT_EQ(items->count(), 14);
    EXPECT_EQ(items->currentItem()->data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(help->text(), u"msg 2101");
    EXPECT_FALSE(options->isEnabled());
    // Numbers 5 and 6 show each other's names.
    EXPECT_EQ(items->item(4)->text(), u"msg 2110");
    // Row -1 reaches the engine as kNone, which is the one way to see the text for no selection
    // while the list has items.
    items->setCurrentRow(-1);
    EXPECT_EQ(help->text(), u"No Help");
    // The category chosen last is the one offered next time.
    categories->setCurrentRow(2);
    EXPECT_TRUE(options->isEnabled());
    // A second dialog has its own engine, so finding row 2 here shows that the choice is kept
    // outside the dialog object.
    InsertFieldDialog again(doc->GetFieldArray(), Caret());
    EXPECT_EQ(again.findChild<QListWidget*>(QStringLiteral("10046"))->currentRow(), 2);
}

// Options has to create a field before OK is pressed. Choosing 16 after setting options for 15
// must leave that first field out of the document.
TEST_F(InsertFieldTest, OptionsThenAnotherItemInsertsOnlyTheFreshField)
{
    PlaceCaret(0, 1);
    const int before = FieldCount();
    InsertFieldDialog d(doc->GetFieldArray(), Caret());
    d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(2);
    auto* items = d.findChild<QListWidget*>(QStringLiteral("10047"));
    Pick(items, 15);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("3")), Qt::LeftButton);
    // The scripted options dialog answers Cancel, yet the field made for it stays with the engine.
    ASSERT_NE(d.Engine().Made(), nullptr);
    const TCField* forOptions = d.Engine().Made();
    EXPECT_EQ(script.Shown().size(), 1u); // the text field's options dialog
    Pick(items, 16);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Exactly one more field: counting catches the options field being added along with the chosen
    // one.
    ASSERT_EQ(FieldCount(), before + 1);
    const TCField* inserted = doc->GetFieldArray()->GetAt(FieldCount() - 1);
    EXPECT_NE(inserted, forOptions);
    // A newly created field of kind 16 supplies the expected tag, so the test does not spell the
    // tag out.
    auto fresh = doc->GetFieldArray()->CreateFieldByKind(16);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(inserted->GetKindTag(), fresh->GetKindTag());
}

// Numbers 23 and 25 must leave the caret at index 1, while 1 and 28 must move it past the inserted
// field. All four keep it in the same paragraph.
TEST_F(InsertFieldTest, IndexAndContentsItemsLeaveTheCaretOthersPutItAfterTheField)
{
    const struct {
        int category, number;
        bool moves;
    } cases[] = {{0, 1, true}, {3, 23, false}, {3, 25, false}, {4, 28, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The cases share one document and its fields pile up, so the caret is put back to index 1
        // of paragraph 1 each time.
        PlaceCaret(1, 1);
        InsertFieldDialog d(doc->GetFieldArray(), Caret());
        d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(c.category);
        Pick(d.findChild<QListWidget*>(QStringLiteral("10047")), c.number);
        // Calls accept directly; this is the same path that the OK button takes.
        d.accept();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        if (c.moves)
            EXPECT_GT(Caret()->m_index, 1);
        else
            EXPECT_EQ(Caret()->m_index, 1);
        EXPECT_EQ(Caret()->m_line, Paragraph(1));
    }
}

// A null caret makes CanInsert false, so the constructor stops before adding categories and
// disables OK.
TEST_F(InsertFieldTest, WithoutACaretNothingIsOffered)
{
    InsertFieldDialog d(doc->GetFieldArray(), nullptr);
    EXPECT_EQ(d.findChild<QListWidget*>(QStringLiteral("10046"))->count(), 0);
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("1"))->isEnabled());
}

} // namespace
