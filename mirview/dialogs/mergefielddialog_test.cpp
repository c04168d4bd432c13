// The merge-field dialog's window, offscreen: the insert button follows the name, and insert
// hands the typed or chosen name back.
#include "dialogs/mergefielddialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "fields/mergeinsert.h"

namespace {

// Runs both ways of giving a name through the same steps. "Phone" is not in the list, so it proves
// that free text is accepted; index 1 picks "Address".
TEST(MergeFieldDialog, InsertIsEnabledByANameAndReturnsIt)
{
    const struct {
        const char* what;
        int choose; // item index, -1 to type
        const char* typed;
        const char* expected;
    } cases[] = {
        {"typed", -1, "Phone", "Phone"},
        {"chosen", 1, "", "Address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCMergeFieldDlg r;
        r.names = {QStringLiteral("Name"), QStringLiteral("Address")};
        // Declared after the record, so the window that refers to it is destroyed first.
        std::unique_ptr<QDialog> d(CreateMergeFieldDialog(r));
        auto* names = d->findChild<QComboBox*>(QStringLiteral("1549"));
        auto* insert = d->findChild<QPushButton*>(QStringLiteral("1302"));
        ASSERT_TRUE(names && insert);
        EXPECT_EQ(names->count(), 2);
        // The list has two names but the record's name is empty, so nothing may be preselected.
        EXPECT_FALSE(insert->isEnabled());
        d->show();
        // Choosing sets the index from code, while typing sends real key events to the combo box's
        // line edit, so both enabling signals are exercised.
        if (c.choose >= 0)
            names->setCurrentIndex(c.choose);
        else
            QTest::keyClicks(names->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(insert->isEnabled());
        QTest::mouseClick(insert, Qt::LeftButton);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(r.name, QString::fromLatin1(c.expected));
    }
}

} // namespace
