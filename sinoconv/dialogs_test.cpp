// The Hanja dialogs, driven by real key and mouse events (offscreen), on the library's code.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "framework/codepage.h"
#include "framework/prompt.h"
#include "sinoconv/lookup.h"
#include "sinoconv/abbr.h"
#include "sinoconv/chardialog.h"
#include "sinoconv/sinotest.h"
#include "sinoconv/worddialog.h"
#include "sinoconv/wordparts.h"

namespace {

using sinotest::ModalScript;

// Count tables with one syllable, 가, holding count KS X 1001 Hanja from the first, and no
// extended ones.
struct FixtureCounts {
    // The counts belong to the one module object, so the constructor swaps them there and the
    // destructor puts the old ones back. The tests declare this after Core, so it is undone before
    // Core goes away.
    explicit FixtureCounts(int count)
    {
        // Written as 16-bit values and copied as raw bytes, which gives the table the machine's
        // own byte order: six values, 12 bytes, with the count as the third value.
        const uint16_t records[] = {0xB0A1, 0xCAA1, uint16_t(count), 0, 0xFEA1, 0};
        characters.assign(reinterpret_cast<const uint8_t*>(records), reinterpret_cast<const uint8_t*>(records) + sizeof records);
        extended.assign(2 * 2351, 0);
        saved = sino::TheModule().counts;
        sino::TheModule().counts = {characters, extended};
    }
    // The body runs before the two vectors are destroyed, so the module is back on its old tables
    // while these arrays are still alive.
    ~FixtureCounts() { sino::TheModule().counts = saved; }
    std::vector<uint8_t> characters, extended;
    sino::CountTables saved;
};

// The dialogs' controls carry their numeric id as object name, so id 29921 is looked up as
// "29921", at any depth below the dialog. The result is null when no widget has that name.
QWidget* Child(QWidget* dialog, int id) { return dialog->findChild<QWidget*>(QString::number(id)); }

// A failed ASSERT_NE leaves this helper, not the test that called it: the test is marked as failed
// and goes on. The click is handled before the function returns, so a button that opens another
// modal window needs ClickLater instead.
void Click(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(Child(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Selects the word dialog's (last) user word.
void SelectUserWord(QWidget* dialog)
{
    auto* list = static_cast<sino::HanjaListBox*>(Child(dialog, sino::HanjaWordDialog::kList));
    // There is no break, so with several user words the last one stays selected; with none the
    // selection is left as it was.
    for (int i = 0; i < list->Count(); ++i)
        if (list->Item(i)->kind & sino::HanjaWordItem::kUserWord)
            list->Select(i);
}

// A click that may open a modal window of its own: after the script's step has returned.
void ClickLater(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(Child(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    // The zero timer fires once control is back in the event loop. The button is also the timer's
    // context object, so the click is dropped if the button is destroyed before then.
    QTimer::singleShot(0, button, &QAbstractButton::click);
}


} // namespace

// Twenty candidates fill row 0 (cells 0 to 14) and the first five cells of row 1 (15 to 19), so
// the keys meet both a full row and a short one.
TEST(CharacterDialog, KeysMoveTheSelectionAsTheGridWraps)
{
    sinotest::Core core;
    FixtureCounts counts(20);
    sino::HanjaCharDialog dialog(nullptr);
    ASSERT_TRUE(dialog.PrepareCandidates(QStringLiteral("가")));
    ASSERT_EQ(dialog.CandidateCount(), 20);
    dialog.show();
    // The grid's size is read further down to place the clicks, so the window has to be shown and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* grid = Child(&dialog, sino::HanjaCharDialog::kGrid);
    ASSERT_NE(grid, nullptr);
    // Left and Right run through the candidates as a ring: 19 goes on to 0. Up and Down stay in
    // the column: 19 is column 4 of the last row, so Down wraps to 4. Column 6 has no candidate in
    // row 1 (cell 21 is empty), so Down from 6 comes back to 6. End stops at the last candidate of
    // a short row, 19, and at 14 in the full one.
    struct Move {
        int from;
        Qt::Key key;
        int to;
    } moves[] = {
        {19, Qt::Key_Right, 0},    {19, Qt::Key_Down, 4},   {3, Qt::Key_PageDown, 18}, {0, Qt::Key_Left, 19},
        {2, Qt::Key_Up, 17},       {17, Qt::Key_Up, 2},     {17, Qt::Key_Home, 15},    {15, Qt::Key_End, 19},
        {3, Qt::Key_End, 14},      {18, Qt::Key_PageUp, 3}, {4, Qt::Key_Down, 19},    {6, Qt::Key_Down, 6},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " key " << m.key);
        // Each move sets its own starting cell, so a wrong result in one row of the table does not
        // shift the rows after it.
        ASSERT_TRUE(dialog.Select(m.from));
        QTest::keyClick(grid, m.key);
        EXPECT_EQ(dialog.Selected(), m.to);
    }
    // A click in an empty cell keeps the selection; a click on a candidate takes it.
    dialog.Select(7);
    // The grid is 15 columns by 14 rows. The 3 pixels added to each click position put it inside
    // the cell instead of on its edge.
    const int w = (grid->width() + 1) / 15, h = (grid->height() + 1) / 14;
    // Column 10 of row 1 is cell 15 + 10 = 25, past the last candidate, 19.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(10 * w + 3, 1 * h + 3));  // cell 25
    EXPECT_EQ(dialog.Selected(), 7);
    // Column 4 of row 1 is 15 + 4 = 19, the last cell that holds a candidate.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(4 * w + 3, 1 * h + 3));  // cell 19
    EXPECT_EQ(dialog.Selected(), 19);
    // A single click chooses a candidate but leaves the dialog open.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(CharacterDialog, ADoubleClickClosesOnlyAfterAChoiceAndAtMostTwoHundredTenShow)
{
    sinotest::Core core;
    FixtureCounts counts(300);
    sino::HanjaCharDialog dialog(nullptr);
    ASSERT_TRUE(dialog.PrepareCandidates(QStringLiteral("가")));
    // The 300 Hanja of the fixture are cut to the 15 x 14 = 210 cells of the grid.
    EXPECT_EQ(dialog.CandidateCount(), 210);
    // Indices start at 0, so 209 is the last valid one.
    EXPECT_FALSE(dialog.Select(210)) << "the 211th is not reachable";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* grid = Child(&dialog, sino::HanjaCharDialog::kGrid);
    // A double click that no click or key came before does not close the dialog (QTest's double
    // click is the double-click event alone).
    QTest::mouseDClick(grid, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialog.isVisible());
    // A dialog that was never closed also has the result 0, the same value as a rejected one, so
    // visibility is checked as well.
    EXPECT_EQ(dialog.result(), 0);
    // After a click it does, and the cell's Hanja is the choice.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(grid, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    uint16_t code = 0;
    // The click at (5, 5) falls in the first cell. The fixture's Hanja start at 0xCAA1, which is 伽
    // in KS X 1001, and the choice comes back as its Unicode value, not as the KS code.
    EXPECT_EQ(dialog.GetChosenKind(&code, false), 0);
    EXPECT_EQ(code, u'伽');
}

TEST(EntryDialog, OneSyllableEndsAtOnceAndACancelKeepsTheList)
{
    sinotest::Core core;
    FixtureCounts counts(20);
    sino::HanjaCodeList list;
    // One known code in the list beforehand shows whether a run that ends early has touched it.
    const uint16_t kept[] = {0x4005};
    list.FromValues(kept, 1);
    {
        // No character dialog may show for a one-syllable word: the script would close it.
        ModalScript script;
        int shown = 0;
        // Returning false leaves the step pending, so it would act on, and count, any further
        // dialog as well.
        script.Then([&](QWidget* modal) {
            ++shown;
            static_cast<QDialog*>(modal)->accept();
            return false;
        });
        sino::HanjaWordEntryDialog one(QStringLiteral("가"), &list, false, nullptr);
        EXPECT_EQ(one.Run(), sino::HanjaWordEntryDialog::kTooShort);
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(list.Count(), 1);
    }

    // Three syllables, the second cancelled: outcome 4, the list as it was.
    ModalScript steps;
    // The first syllable is accepted and the second rejected. There is no step for the third,
    // because the cancel ends the run before its dialog would open.
    steps.Then([](QWidget* modal) {
        static_cast<QDialog*>(modal)->accept();
        return true;
    });
    steps.Then([](QWidget* modal) {
        static_cast<QDialog*>(modal)->reject();
        return true;
    });
    // All three syllables are 가 because the fixture has Hanja for no other.
    sino::HanjaWordEntryDialog three(QStringLiteral("가가가"), &list, false, nullptr);
    EXPECT_EQ(three.Run(), sino::HanjaWordEntryDialog::kCancelled);
    EXPECT_TRUE(steps.Finished());
    // A count of 1 also shows that the Hanja accepted for the first syllable was not left behind
    // in the list.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Codes()[0].Value(), 0x4005);
    // A syllable without Hanja: outcome 3 before any dialog.
    sino::HanjaWordEntryDialog none(QStringLiteral("가갸"), &list, false, nullptr);
    // 가 has 20 candidates here but 갸 has none, and that one syllable is enough to refuse the whole
    // word.
    EXPECT_EQ(none.Run(), sino::HanjaWordEntryDialog::kNoHanja);
}

TEST(WordDialog, ACancelledNewWordEndsWithThreeAndWritesNothing)
{
    sinotest::Dictionary dictionary;
    sinotest::Core core;
    // The whole file is compared byte for byte afterwards, so even a record added and deleted
    // again would show.
    const QByteArray before = dictionary.Bytes("HJUSRD.DAT");
    ModalScript script;
    script.Then([](QWidget* modal) {
        // The object name tells the dialogs apart: 29950 is the word entry, 29900 the character
        // choice and 29910 the word dialog. A step returns false until its own dialog is the modal
        // one.
        if (modal->objectName() != QStringLiteral("29950"))
            return false;
        static_cast<QDialog*>(modal)->reject();
        return true;
    });
    // An empty word with mode 0 brings up the entry dialog, and cancelling that gives 3.
    EXPECT_EQ(sino::HGWInDlg(QString(), 0), 3);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(dictionary.Bytes("HJUSRD.DAT"), before);
    // Mode 1 only says so.
    EXPECT_EQ(sino::HGWInDlg(QStringLiteral("가나"), 1), 3);
    // The size is asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(sinotest::Prompts::Shown().size(), 1u);
    EXPECT_EQ(sinotest::Prompts::Shown()[0].first, sino::SatString(18));
}

TEST(WordDialog, ANewWordIsStoredAndAnEditedMeaningKeptWhenClosed)
{
    sinotest::Dictionary dictionary;
    sinotest::AddUserWord(dictionary, QStringLiteral("가성"), "4000400A", QStringLiteral("옛 뜻"));
    sinotest::Core core;
    // The word dialog: the user word selected, its meaning edited, closed with button 29921.
    ModalScript script;
    script.Then([](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29910"))
            return false;
        SelectUserWord(modal);
        auto* meaning = static_cast<QLineEdit*>(Child(modal, sino::HanjaWordDialog::kMeaning));
        // Selecting the row is what puts the stored meaning into the edit field, so the selection
        // has to come before this check and before the new text.
        EXPECT_EQ(meaning->text(), QStringLiteral("옛 뜻"));
        EXPECT_FALSE(meaning->isReadOnly());
        meaning->setText(QStringLiteral("새 뜻"));
        Click(modal, sino::HanjaWordDialog::kClose);
        return true;
    });
    const std::u16string word = sino::TextToCodeString(QStringLiteral("가성"));
    // The first code is set to a value other than 0, so the 0 expected below must have been
    // written by the call. The extra element is for the terminating 0.
    uint16_t out[sino::kWordOutputCodes + 1] = {0x1234};
    int option = 1;
    // No rows are handed in (null and zeros), yet the user word turns up in the list: the dialog
    // looks the spellings up itself. Closing without a choice gives 2.
    EXPECT_EQ(sino::HJWSelDlg(reinterpret_cast<const uint16_t*>(word.c_str()), out, &option, nullptr, 0, 0, 0, nullptr), 2);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(out[0], 0) << "nothing chosen";

    // A new word typed in: added with a frequency of 0 when the dialog closes.
    ModalScript entry;
    entry.Then([](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29950"))
            return false;
        static_cast<QLineEdit*>(Child(modal, sino::HanjaWordEntryDialog::kEdit))->setText(QStringLiteral("가가"));
        // OK opens the character dialogs from inside its click handler. A direct Click would not
        // return until they had closed, and the steps below that answer them could not run.
        ClickLater(modal, fw::IDOK);
        return true;
    });
    // One step for each syllable of 가가. Right moves off the starting cell before the choice is
    // accepted.
    for (int i = 0; i < 2; ++i)
        entry.Then([](QWidget* modal) {
            if (modal->objectName() != QStringLiteral("29900"))
                return false;
            QTest::keyClick(Child(modal, sino::HanjaCharDialog::kGrid), Qt::Key_Right);
            static_cast<QDialog*>(modal)->accept();
            return true;
        });
    entry.Then([](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29910"))
            return false;
        static_cast<QLineEdit*>(Child(modal, sino::HanjaWordDialog::kMeaning))->setText(QStringLiteral("더한 말"));
        Click(modal, sino::HanjaWordDialog::kClose);
        return true;
    });
    // 2 means that the word dialog was reached and closed; a cancelled entry gives 3, as in the
    // test above.
    EXPECT_EQ(sino::HGWInDlg(QString(), 0), 2);
    EXPECT_TRUE(entry.Finished());

    QProcess python;
    // The file is read back with dbfread, not with fw::xbase, so that an error made alike in
    // writing and reading cannot hide.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, dbfread\n"
                                                       "for r in dbfread.DBF(sys.argv[1], encoding='cp949'):\n"
                                                       "    print(r['WORDKEY'], r['HANJA'], r['MEAN'], r['FREQUENCY'])\n"),
                  dictionary.File("HJUSRD.DAT")});
    // False when Python could not be started or took longer than 30 seconds.
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Two rows, one for each word: the edited meaning went into the existing record and did not
    // add another.
    ASSERT_EQ(rows.size(), 2) << python.readAllStandardError().constData();
    EXPECT_EQ(rows[0], QStringLiteral("가성 4000400A 새 뜻 0"));
    // The Hanja codes of the new word depend on the character tables, so only the start and the
    // end of the row are compared.
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("가가 "))) << qPrintable(rows[1]);
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral(" 더한 말 0"))) << qPrintable(rows[1]);
}

TEST(ShortKeyDialog, AddingChangingAndDeletingGoStraightToTheTable)
{
    sinotest::Dictionary dictionary;
    sinotest::Core core;
    ModalScript script;
    script.Then([](QWidget* modal) {
        // The editing right comes within 200 ms for the only dialog.
        if (!Child(modal, sino::AbbrDialog::kAdd)->isEnabled())
            return false;
        auto* key = static_cast<QLineEdit*>(Child(modal, sino::AbbrDialog::kKeyEdit));
        auto* text = static_cast<QLineEdit*>(Child(modal, sino::AbbrDialog::kTextEdit));
        key->setText(QStringLiteral("ㄱ"));
        text->setText(QStringLiteral("가나다"));
        Click(modal, sino::AbbrDialog::kAdd);
        // The same key again: message 1, nothing added.
        key->setText(QStringLiteral("ㄱ"));
        text->setText(QStringLiteral("다른 것"));
        Click(modal, sino::AbbrDialog::kAdd);
        // An empty text: nothing, no message.
        key->setText(QStringLiteral("ㄴ"));
        text->clear();
        Click(modal, sino::AbbrDialog::kAdd);
        // A script whose folder has a dot: accepted by its own extension.
        key->setText(QStringLiteral("sc"));
        text->setText(QStringLiteral("/home/u/.local/x.sbl"));
        static_cast<QCheckBox*>(Child(modal, sino::AbbrDialog::kScript))->setChecked(true);
        Click(modal, sino::AbbrDialog::kAdd);
        // A picture that is not one: message 20.
        key->setText(QStringLiteral("pc"));
        text->setText(QStringLiteral("/home/u/a.txt"));
        static_cast<QCheckBox*>(Child(modal, sino::AbbrDialog::kPicture))->setChecked(true);
        static_cast<QCheckBox*>(Child(modal, sino::AbbrDialog::kScript))->setChecked(false);
        Click(modal, sino::AbbrDialog::kAdd);
        // After message 20 the text field is emptied, so the refused path is gone.
        EXPECT_TRUE(text->text().isEmpty());
        auto* list = static_cast<QListWidget*>(Child(modal, sino::AbbrDialog::kList));
        // The two are ㄱ and sc. The repeated key, the empty text and the refused picture added
        // nothing.
        EXPECT_EQ(list->count(), 2);
        // Change the first one's key; delete the script.
        list->setCurrentRow(0);
        // The new key goes in after the row is selected, since the selection refills the fields:
        // the text was empty a moment ago, yet the table ends up with 가나다 under ㄷ.
        key->setText(QStringLiteral("ㄷ"));
        static_cast<QCheckBox*>(Child(modal, sino::AbbrDialog::kPicture))->setChecked(false);
        Click(modal, sino::AbbrDialog::kChange);
        text->clear();
        // Change with an empty text gives a message, whereas Add with an empty text stays silent.
        Click(modal, sino::AbbrDialog::kChange);  // message 2
        // The row is found by its text, so the test does not depend on where the changed entry now
        // stands in the list.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("sc")))
                list->setCurrentRow(i);
        Click(modal, sino::AbbrDialog::kDelete);
        EXPECT_EQ(list->count(), 1);
        Click(modal, fw::IDOK);
        return true;
    });
    EXPECT_EQ(sino::AbbrDlg(), 0);
    EXPECT_TRUE(script.Finished());
    QStringList messages;
    for (const auto& [text, caption] : sinotest::Prompts::Shown())
        messages << text;
    // Both the number and the order of the messages count: a message for the empty text given to
    // Add would appear between the first two.
    EXPECT_EQ(messages, QStringList({sino::SatString(1), sino::SatString(20), sino::SatString(2)}));

    fw::xbase::Table t;
    ASSERT_TRUE(t.Open(dictionary.File("ABBRD.DAT")));
    // Deleting alone marks a record and leaves it in the count, so a count of 1 shows that the
    // table was packed.
    ASSERT_EQ(t.RecordCount(), 1u) << "the deleted one was packed away";
    ASSERT_EQ(t.Top(), 0);
    EXPECT_EQ(fw::AnsiToUnicode(t.FieldBytes(0)).trimmed(), QStringLiteral("ㄷ"));
    EXPECT_EQ(fw::AnsiToUnicode(t.FieldBytes(1)).trimmed(), QStringLiteral("가나다"));
    // Two blanks mark plain text. The picture box was cleared before Change, so no path mark was
    // stored.
    EXPECT_EQ(t.FieldBytes(2).toByteArray(), QByteArray("  "));
    ASSERT_TRUE(t.OpenIndex(dictionary.File("ABBRI.DAT"))) << "the index follows";
}

TEST(WordDialog, AChoiceComesBackAsItsCodesWithinTheBufferAndLongSpellingsAreNotOffered)
{
    sinotest::Dictionary dictionary;
    const QString eleven(11, QChar(u'가'));
    sinotest::AddUserWord(dictionary, eleven, QByteArray("4000").repeated(11), QString());
    sinotest::Core core;
    const std::u16string word = sino::TextToCodeString(QStringLiteral("가성"));
    // The spellings handed in, as a caller passes the sorted rows.
    uint16_t rows[64 * 8];
    // Goes in as the number of rows that fit and comes back as the number found. Each row is 8
    // codes wide.
    int count = 64;
    ASSERT_EQ(sino::GetHanjaWordSortedArray(reinterpret_cast<const uint16_t*>(word.c_str()), rows, 8, &count, nullptr, 0), 1);
    // Row 1 is selected and compared below, so at least two spellings are needed.
    ASSERT_GE(count, 2);
    // -1 cannot be a list count, so a step that never ran is not mistaken for an empty list.
    int listed = -1;
    ModalScript script;
    script.Then([&](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29910"))
            return false;
        auto* list = static_cast<sino::HanjaListBox*>(Child(modal, sino::HanjaWordDialog::kList));
        listed = list->Count();
        list->Select(1);
        Click(modal, fw::IDOK);
        return true;
    });
    uint16_t out[140];
    // Filled with a marker, so that elements the call did not write can be recognised.
    std::fill(std::begin(out), std::end(out), 0x7777);
    int option = 2;
    EXPECT_EQ(sino::HJWSelDlg(reinterpret_cast<const uint16_t*>(word.c_str()), out, &option, rows, 8, count, 0, nullptr), 1);
    // With rows handed in, the list shows just those and adds none of its own.
    EXPECT_EQ(listed, count);
    // Row 1 starts at 1 * 8 = 8. The word has two syllables, so its codes are elements 8 and 9,
    // and the terminating 0 follows at out[2].
    EXPECT_EQ(out[0], rows[8]);
    EXPECT_EQ(out[1], rows[9]);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[sino::kWordOutputCodes + 1], 0x7777) << "nothing past 130 codes and the end";
    EXPECT_EQ(option, 2);

    // Eleven syllables are more than a spelling is handed on with: not offered.
    const std::u16string long_ = sino::TextToCodeString(eleven);
    ModalScript empty;
    empty.Then([&](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29910"))
            return false;
        // The count was at least 2 after the first dialog, so the 0 expected below comes from this
        // step.
        listed = static_cast<sino::HanjaListBox*>(Child(modal, sino::HanjaWordDialog::kList))->Count();
        EXPECT_FALSE(Child(modal, fw::IDOK)->isEnabled());
        Click(modal, sino::HanjaWordDialog::kClose);
        return true;
    });
    EXPECT_EQ(sino::HJWSelDlg(reinterpret_cast<const uint16_t*>(long_.c_str()), out, nullptr, nullptr, 0, 0, 0, nullptr), 2);
    EXPECT_EQ(listed, 0);
    // The first code was still the choice of the previous call, so the 0 shows that a call without
    // a choice clears the buffer.
    EXPECT_EQ(out[0], 0);
}

TEST(OptionsDialog, TheCheckBoxFollowsTheModeAndOkWritesBothBack)
{
    sinotest::Core core;
    ModalScript script;
    script.Then([](QWidget* modal) {
        auto* ask = Child(modal, sino::HanjaOptionsDialog::kAsk);
        // Character by character: the check box is off.
        EXPECT_TRUE(static_cast<QAbstractButton*>(Child(modal, sino::HanjaOptionsDialog::kCharacterByCharacter))->isChecked());
        EXPECT_FALSE(ask->isEnabled());
        Click(modal, sino::HanjaOptionsDialog::kWordByWord);
        EXPECT_TRUE(ask->isEnabled());
        // The box starts unchecked because option is 0, so one click sets it and OK writes 1 back.
        Click(modal, sino::HanjaOptionsDialog::kAsk);
        Click(modal, fw::IDOK);
        return true;
    });
    // Mode 1 is character by character, 0 is word by word.
    int mode = 1, option = 0;
    EXPECT_EQ(sino::HJWOptDlg(&mode, &option), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(option, 1);
    // Cancelled: nothing written back.
    ModalScript cancel;
    cancel.Then([](QWidget* modal) {
        // The mode is 0 by now, so this click really changes the dialog's state before the cancel.
        Click(modal, sino::HanjaOptionsDialog::kCharacterByCharacter);
        Click(modal, fw::IDCANCEL);
        return true;
    });
    EXPECT_EQ(sino::HJWOptDlg(&mode, &option), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(option, 1);
}

TEST(WordDialog, ARespelledUserWordKeepsItsMeaning)
{
    sinotest::Dictionary dictionary;
    sinotest::AddUserWord(dictionary, QStringLiteral("가가"), "4000400A", QStringLiteral("지킬 뜻"));
    sinotest::Core core;
    // Filled in the last step and compared after the dialog has returned.
    QString shown;
    ModalScript script;
    script.Then([](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29910"))
            return false;
        SelectUserWord(modal);
        // Respelling opens the character dialogs from the click, so the click must wait until this
        // step has returned.
        ClickLater(modal, sino::HanjaWordDialog::kRespell);
        return true;
    });
    // The word is spelled anew syllable by syllable: the first Hanja twice.
    for (int i = 0; i < 2; ++i)
        script.Then([](QWidget* modal) {
            if (modal->objectName() != QStringLiteral("29900"))
                return false;
            static_cast<sino::HanjaCharDialog*>(modal)->Select(0);
            static_cast<QDialog*>(modal)->accept();
            return true;
        });
    // The word dialog is the modal one again only after both syllables are accepted; the name
    // check keeps this step from acting sooner.
    script.Then([&](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("29910"))
            return false;
        shown = static_cast<QLineEdit*>(Child(modal, sino::HanjaWordDialog::kMeaning))->text();
        Click(modal, sino::HanjaWordDialog::kClose);
        return true;
    });
    const std::u16string word = sino::TextToCodeString(QStringLiteral("가가"));
    uint16_t out[sino::kWordOutputCodes + 1];
    EXPECT_EQ(sino::HJWSelDlg(reinterpret_cast<const uint16_t*>(word.c_str()), out, nullptr, nullptr, 0, 0, 0, nullptr), 2);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(shown, QStringLiteral("지킬 뜻"));
    fw::xbase::Table t;
    ASSERT_TRUE(t.Open(dictionary.File("HJUSRD.DAT")));
    // Still one record: the new spelling took the place of the old one.
    ASSERT_EQ(t.RecordCount(), 1u);
    ASSERT_EQ(t.Top(), 0);
    EXPECT_NE(t.FieldBytes(1).toByteArray().trimmed(), QByteArray("4000400A")) << "the new spelling is stored";
    EXPECT_EQ(fw::AnsiToUnicode(t.FieldBytes(2)).trimmed(), QStringLiteral("지킬 뜻"));
}
