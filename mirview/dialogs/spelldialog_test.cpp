// The spelling dialog on screen: what it shows of the record and what each button answers.
#include "dialogs/spelldialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "spell/spellengine.h"

namespace {

// Returns the child of type W whose object name is the decimal form of the id, or null when the
// name or the type does not match; for kReplaceId the name sought is "2983".
template <class W>
W* Find(QWidget& window, int id)
{
    return window.findChild<W*>(QString::number(id));
}

SpellDialogRecord Record()
{
    SpellDialogRecord r;
    r.text = QStringLiteral("good\r\nbad wrld <here>");
    // The offset counts both units of the line break: "good" fills 0 to 3, CR and LF 4 and 5,
    // "bad" 6 to 8 and the blank 9, so "wrld" starts at 10 and its length of 4 ends it at 13.
    r.start = 10;
    r.length = 4;
    r.word = QStringLiteral("wrld");
    r.suggestions = {QStringLiteral("world"), QStringLiteral("weld")};
    r.replacement = QStringLiteral("world");
    return r;
}

TEST(SpellDialog, ShowsTheWordInItsTextWithTheSuggestionsAndTheFirstAsReplacement)
{
    SpellDialogRecord record = Record();
    CSpellDialog dialog(record);
    auto* context = Find<QLabel>(dialog, CSpellDialog::kContextId);
    auto* word = Find<QLabel>(dialog, CSpellDialog::kWordId);
    auto* edit = Find<QLineEdit>(dialog, CSpellDialog::kReplacementId);
    auto* list = Find<QListWidget>(dialog, CSpellDialog::kSuggestionsId);
    // A missing control stops the test here, before the pointers are followed.
    ASSERT_TRUE(context && word && edit && list);
    // The word is marked; the line break shows as a blank; the text is escaped.
    EXPECT_EQ(context->text(), QStringLiteral("good bad <b><font color=\"#c00000\">wrld</font></b> &lt;here&gt;"));
    EXPECT_EQ(word->text(), "wrld");
    EXPECT_EQ(edit->text(), "world");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    // Choosing another suggestion must write it to the replacement field, over the text that was
    // there.
    list->setCurrentRow(1);
    EXPECT_EQ(edit->text(), "weld");
    // An empty replacement offers no change.
    edit->clear();
    EXPECT_FALSE(Find<QPushButton>(dialog, CSpellDialog::kReplaceId)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, CSpellDialog::kReplaceAllId)->isEnabled());
}

TEST(SpellDialog, EachButtonAnswersItsAction)
{
    using A = SpellDialogRecord::Action;
    const struct {
        int button;
        int result;
        A action;
    } cases[] = {
        {CSpellDialog::kReplaceId, QDialog::Accepted, A::Replace},
        {CSpellDialog::kReplaceAllId, QDialog::Accepted, A::ReplaceAll},
        {CSpellDialog::kIgnoreId, QDialog::Accepted, A::Ignore},
        {CSpellDialog::kIgnoreAllId, QDialog::Accepted, A::IgnoreAll},
        {CSpellDialog::kAddId, QDialog::Accepted, A::AddToDictionary},
        {CSpellDialog::kCancelId, QDialog::Rejected, A::ReplaceAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SpellDialogRecord record = Record();
        // The preset action is what Cancel must leave untouched: its row expects Rejected together
        // with this same value.
        record.action = A::ReplaceAll;
        CSpellDialog dialog(record);
        // This word is neither a suggestion nor the record's own replacement, so finding it in the
        // record afterwards proves that the answer copied the edited field.
        Find<QLineEdit>(dialog, CSpellDialog::kReplacementId)->setText(QStringLiteral("whirled"));
        Find<QPushButton>(dialog, c.button)->click();
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(record.action, c.action);
        if (c.result == QDialog::Accepted) {
            EXPECT_EQ(record.replacement, "whirled");
        }
    }
}

} // namespace
