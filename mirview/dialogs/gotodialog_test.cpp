// The go-to dialog offscreen over a laid-out document: one dialog at a time, the kinds' lists,
// going to lines and fields both ways, and the failure message.
#include "dialogs/gotodialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "caret/caret.h"
#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/gotoplace.h"
#include "fields/mergefields.h"
#include "model/typeset.h"

namespace {

class GoToTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        m_last = GoToDialog::LastKind();
    }
    void TearDown() override
    {
        delete GoToDialog::Current();
        GoToDialog::LastKind() = m_last;
        FormatDocTest::TearDown();
    }
    void InsertField(int paragraph, int index)
    {
        auto made = std::make_unique<TCField_Merge>(doc.get());
        made->SetColumn(QStringLiteral("F"));
        std::unique_ptr<TCField> f = std::move(made);
        ASSERT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(paragraph), index), true, -1, 0), 0);
    }
    static QPushButton* Button(GoToDialog& d, int id) { return d.findChild<QPushButton*>(QString::number(id)); }

    int m_last = 0;
    fieldstest::MessageLog log;
};

TEST_F(GoToTest, OneDialogAtATimeWhichRemembersItsKind)
{
    GoToDialog* d = GoToDialog::Open(Op());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GoToDialog::Open(Op()), d);
    EXPECT_FALSE(d->isModal());
    d->findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(gotoplace::kLine);
    delete d;
    EXPECT_EQ(GoToDialog::Current(), nullptr);
    EXPECT_EQ(GoToDialog::LastKind(), int(gotoplace::kLine));
    GoToDialog* again = GoToDialog::Open(Op());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Kind(), int(gotoplace::kLine));
}

TEST_F(GoToTest, KindsGoWhereTheySayOrSayTheyCannot)
{
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("_own"));
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mine"));
    InsertField(0, 1);
    InsertField(2, 2);
    const struct {
        const char* what;
        int kind;
        const char* text;
        bool previous;
        int caretParagraph, caretIndex; // -1: the caret stays
        bool fails;
    } cases[] = {
        {"previous page on page 1", gotoplace::kPage, "", true, -1, -1, true},
        {"a page that is not there", gotoplace::kPage, "9", false, -1, -1, true},
        {"line 2", gotoplace::kLine, "2", false, 1, 0, false},
        {"line 0: the next line", gotoplace::kLine, "", false, 2, 0, false},
        {"previous line", gotoplace::kLine, "", true, 1, 0, false},
        {"line beyond the text", gotoplace::kLine, "99", false, -1, -1, true},
        {"next field", gotoplace::kField, "msg 21487", false, 2, 2, false},
        {"previous field", gotoplace::kField, "msg 21487", true, 0, 1, false},
        {"no field after the last", gotoplace::kField, "msg 21487", false, -1, -1, true},
        {"an unknown field kind", gotoplace::kField, "nonsense", false, -1, -1, true},
        {"no text box", gotoplace::kTextBox, "", false, -1, -1, true},
    };
    PlaceCaret(1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "no field after the last")
            PlaceCaret(2, 5);
        const size_t before = log.Ids().size();
        TCLine* line = Caret()->m_line;
        const int index = Caret()->m_index;
        GoToDialog d(Op());
        d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(c.kind);
        d.findChild<QLineEdit*>(QStringLiteral("10011"))->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(Button(d, c.previous ? 1001 : 1), Qt::LeftButton);
        const std::vector<int> ids = log.Ids();
        EXPECT_EQ(ids.size() > before && ids.back() == int(gotoplace::kIdsFailed), c.fails);
        if (c.caretParagraph >= 0) {
            EXPECT_EQ(Caret()->m_line, Paragraph(c.caretParagraph));
            EXPECT_EQ(Caret()->m_index, c.caretIndex);
        } else {
            EXPECT_EQ(Caret()->m_line, line);
            EXPECT_EQ(Caret()->m_index, index);
        }
    }
}

TEST_F(GoToTest, BookmarksOfTheProgramAreNotListedAndPreviousIsOffForThem)
{
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("_own"));
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mine"));
    GoToDialog d(Op());
    d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(gotoplace::kBookmark);
    auto* names = d.findChild<QListWidget*>(QStringLiteral("10047"));
    ASSERT_EQ(names->count(), 1);
    EXPECT_EQ(names->item(0)->text(), u"mine");
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("10011"))->text(), u"mine");
    EXPECT_FALSE(Button(d, 1001)->isEnabled());
    EXPECT_EQ(Button(d, 1)->text(), u"msg 21547");
    // Fields list the eight kinds, the first chosen.
    d.findChild<QListWidget*>(QStringLiteral("10046"))->setCurrentRow(gotoplace::kField);
    EXPECT_EQ(names->count(), 8);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("10011"))->text(), u"msg 21487");
    EXPECT_TRUE(Button(d, 1001)->isEnabled());
}

} // namespace
