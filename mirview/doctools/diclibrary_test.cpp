// The synonym dialog through command 4609 on a real document: the word at the caret, the system
// thesaurus's meanings and words, opposites, Enter, and the replacement in the text; and the
// binding when the thesaurus data is missing or goes away.
#include "doctools/diclibrary.h"

#include <functional>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/appservices.h"
#include "app/satellite_testing.h"
#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "dialogs/synonymdlg.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/line.h"
#include "view/zelview.h"

namespace {

using automationtest::AppHost;

constexpr const char* kSystemThesaurus = "/usr/share/mythes/th_en_US_v2.idx";

// The binding goes back to its start state whatever the test did.
struct FreshBinding {
    FreshBinding() { DicLibrary().Unload(); }
    ~FreshBinding()
    {
        DicLibrary().Unload();
        DicLibrary().m_thesaurusFolder = QStringLiteral("/usr/share/mythes");
        DicLibrary().m_word.clear();
    }
};

template <class W>
W* Control(QWidget& dialog, int id)
{
    return dialog.findChild<W*>(QString::number(id));
}

QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// A new document holding the text, the caret at index `at` of its first line.
int DocumentWithCaret(const QString& text, int at)
{
    const int id = AppHost::CallInt("NewDoc", {});
    AppHost::CallInt("InsertString", {id, text});
    CZelDoc* doc = TC_IF::DocumentFromDocId(id);
    doc->m_caret->SetPosition(doc->GetFirstBodyLine(), at, TCCaret::kText);
    return id;
}

QString FirstLineText(int id) { return TC_IF::DocumentFromDocId(id)->GetFirstBodyLine()->CopyText().trimmed(); }

// Runs 4609 on the view; `drive` works the synonym dialog while it is open (false: none opened).
bool RunThesaurus(int id, const std::function<void(CSynonymDlg&)>& drive)
{
    SetScreenAvailableForTesting(true);
    struct NoScreen {
        ~NoScreen() { SetScreenAvailableForTesting(false); }
    } noScreen;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CSynonymDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        opened = true;
        drive(*dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
    TC_IF::ViewFromDocId(id)->OnCommand(4609);
    QApplication::processEvents();
    return opened;
}

TEST(DictionaryTools, TheWordAtTheCaretIsLookedUpAndTheChosenSynonymReplacesIt)
{
    if (!QFile::exists(QLatin1String(kSystemThesaurus)))
        GTEST_SKIP() << "mythes-en-us is not installed";
    ScopedEnglishStrings strings;
    FreshBinding fresh;
    AppHost host;
    const int id = DocumentWithCaret(QStringLiteral("A Good day"), 4);
    QString chosen;
    const bool opened = RunThesaurus(id, [&](CSynonymDlg& dlg) {
        EXPECT_EQ(TC_IF::DocumentFromDocId(id)->m_caret->m_mode, TCCaret::kBlock) << "the word is selected";
        EXPECT_EQ(Control<QLabel>(dlg, CSynonymDlg::kLookedUp)->text(), "good") << "looked up in lower case";
        auto* entry = Control<QLineEdit>(dlg, CSynonymDlg::kEntry);
        EXPECT_EQ(entry->text(), "bang-up") << "the first word of the first meaning is offered";
        auto* categories = Control<QListWidget>(dlg, CSynonymDlg::kCategories);
        auto* words = Control<QListWidget>(dlg, CSynonymDlg::kWords);
        auto* replace = Control<QPushButton>(dlg, CSynonymDlg::kReplace);
        ASSERT_GT(categories->count(), 5);
        EXPECT_EQ(categories->item(0)->text(), "(adj) bang-up");
        for (const QString& c : Items(categories))
            EXPECT_LE(c.size(), CDicLibrary::kCategoryLimit) << c.toStdString();
        EXPECT_TRUE(Items(words).contains("dandy"));
        EXPECT_FALSE(Items(words).contains("bad")) << "an opposite is not a synonym";

        // Opposites: every word marked, the mark kept out of the entry.
        Control<QRadioButton>(dlg, CSynonymDlg::kAntonyms)->click();
        EXPECT_EQ(Control<QLabel>(dlg, CSynonymDlg::kWordsCaption)->text(), "Antonyms");
        ASSERT_EQ(Items(words), QStringList{">bad"});
        EXPECT_EQ(entry->text(), "bad");
        Control<QRadioButton>(dlg, CSynonymDlg::kSynonyms)->click();
        EXPECT_TRUE(Items(words).contains("dandy"));

        // An empty entry cannot replace; Enter looks the entry up instead of closing.
        entry->clear();
        EXPECT_FALSE(replace->isEnabled());
        entry->setText(QStringLiteral("zzqx"));
        EXPECT_TRUE(replace->isEnabled());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &enter);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Items(categories), QStringList{"[no words]"});
        EXPECT_EQ(words->count(), 0);

        entry->setText(QStringLiteral("Swell"));
        QApplication::sendEvent(&dlg, &enter);
        ASSERT_GT(words->count(), 0);
        words->setCurrentRow(words->count() - 1);
        chosen = words->currentItem()->text();
        EXPECT_EQ(entry->text(), chosen);
        replace->click();
        EXPECT_EQ(dlg.m_word, chosen);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(FirstLineText(id), "A " + chosen + " day");
}

TEST(DictionaryTools, MissingDataGivesItsMessageAndALoadedThesaurusIsNotLoadedAgain)
{
    if (!QFile::exists(QLatin1String(kSystemThesaurus)))
        GTEST_SKIP() << "mythes-en-us is not installed";
    ScopedEnglishStrings strings;
    FreshBinding fresh;
    AppHost host;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    const int id = DocumentWithCaret(QStringLiteral("quick"), 2);

    QTemporaryDir folder;
    DicLibrary().m_thesaurusFolder = folder.path();
    EXPECT_FALSE(RunThesaurus(id, [](CSynonymDlg&) {}));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(9664));
    EXPECT_FALSE(DicLibrary().IsLoaded(CDicLibrary::kThesaurus));
    DicLibrary().m_thesaurusFolder = folder.filePath(QStringLiteral("gone"));
    EXPECT_FALSE(RunThesaurus(id, [](CSynonymDlg&) {}));
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_EQ(prompts.Shown()[1].text, fw::LoadResourceString(9667));

    // Bound from a folder whose files then go: the second command uses the binding it has.
    for (const char* ext : {".idx", ".dat"})
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mythes/th_en_US_v2") + ext,
                                folder.filePath(QStringLiteral("th_en_US_v2") + ext)));
    DicLibrary().m_thesaurusFolder = folder.path();
    EXPECT_TRUE(RunThesaurus(id, [](CSynonymDlg& dlg) {
        EXPECT_GT(Control<QListWidget>(dlg, CSynonymDlg::kWords)->count(), 0);
    }));
    QFile::remove(folder.filePath(QStringLiteral("th_en_US_v2.idx")));
    QFile::remove(folder.filePath(QStringLiteral("th_en_US_v2.dat")));
    EXPECT_TRUE(RunThesaurus(id, [](CSynonymDlg& dlg) {
        EXPECT_GT(Control<QListWidget>(dlg, CSynonymDlg::kWords)->count(), 0);
    }));
    EXPECT_EQ(prompts.Shown().size(), 2u) << "no message the second time";
    EXPECT_EQ(FirstLineText(id), "quick") << "Cancel changes nothing";
}

TEST(DictionaryTools, DictionariesThatAreNotThereSayIt)
{
    ScopedEnglishStrings strings;
    FreshBinding fresh;
    AppHost host;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    const int id = DocumentWithCaret(QStringLiteral("word"), 1);
    CZelView& view = *TC_IF::ViewFromDocId(id);
    EXPECT_FALSE(OnDictionaryCommand(view, CDicLibrary::kEnglish, nullptr));
    EXPECT_FALSE(OnDictionaryCommand(view, CDicLibrary::kJapanese, nullptr));
    EXPECT_FALSE(DicLibrary().Load(&view, 3));
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(9661));
    EXPECT_EQ(prompts.Shown()[1].text, fw::LoadResourceString(9663));
    // Without the Japanese dictionary's answer, 5122 inserts nothing and 5123 is harmless.
    view.OnCommand(5122);
    view.OnCommand(5123);
    EXPECT_EQ(FirstLineText(id), "word");
}

TEST(DictionaryTools, TheJapaneseDictionarysAnswerIsWaitedForAndInsertedAtTheCaret)
{
    FreshBinding fresh;
    AppHost host;
    QTemporaryDir program;
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_BINARY_DIR "/bin/mir_fakejapdic.so"),
                            program.filePath(QStringLiteral("japdic.so"))));
    SetProgramFolderForTesting(program.path() + "/");
    struct Reset {
        ~Reset() { SetProgramFolderForTesting({}); }
    } reset;
    const int id = DocumentWithCaret(QStringLiteral("ab"), 1);
    CZelView& view = *TC_IF::ViewFromDocId(id);
    const QString word = QStringLiteral("sun");
    ASSERT_TRUE(OnDictionaryCommand(view, CDicLibrary::kJapanese, &word));
    EXPECT_TRUE(DicLibrary().IsLoaded(CDicLibrary::kJapanese));

    // Read-only documents refuse it; otherwise the answer goes in at the caret, the JIS code as
    // its character.
    CZelDoc* doc = TC_IF::DocumentFromDocId(id);
    doc->m_flags |= CZelDoc::kReadOnly;
    view.OnCommand(5122);
    EXPECT_EQ(FirstLineText(id), "ab");
    doc->m_flags &= ~CZelDoc::kReadOnly;
    view.OnCommand(5122);
    EXPECT_EQ(FirstLineText(id), QStringLiteral("a5122 dic:sun\u65E5!b"));

    view.OnCommand(5123);
    EXPECT_FALSE(DicLibrary().IsLoaded(CDicLibrary::kJapanese));
    view.OnCommand(5122);
    EXPECT_EQ(FirstLineText(id), QStringLiteral("a5122 dic:sun\u65E5!b")) << "released: nothing more";
}

} // namespace
