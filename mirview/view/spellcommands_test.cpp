// The view's spelling commands through the command map: the interactive check (ordinary and
// extended) with the background session paused around it, the question after words were added to
// the user dictionary, and the options command's background switch and table save.
#include "view/zelview.h"

#include <QFile>
#include <gtest/gtest.h>

#include "caret/caretedit_testdoc.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"
#include "framework/strings.h"
#include "hangul/quickcorrector.h"
#include "layout/textpos.h"
#include "model/modelhooks.h"
#include "spell/interactivespell.h"
#include "spell/spellsession.h"

namespace {

// Runs the commands on a real view over the test document. The language hook, the spelling options
// and the background session live outside the fixture, so SetUp saves or switches them and
// TearDown puts them back for the next test.
class SpellCommandTest : public CaretEditTest {
protected:
    void SetUp() override
    {
        CaretEditTest::SetUp();
        // The exchange installs the new hook and hands back the old one in a single step; TearDown
        // needs the old pointer.
        m_savedLanguage = std::exchange(ModelHooks().uiLanguage, [] { return 1042; });
        m_savedOptions = SpellingOptions();
        // A failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with a view that was never created.
        ASSERT_TRUE(EnableBackgroundSpelling(true));
        ASSERT_TRUE(SpellDictionaries::Get().HasEnglish());
        m_view = std::make_unique<CZelView>(doc.get());
        m_view->OnInitialUpdate();
    }
    void TearDown() override
    {
        // The view was built on the base fixture's document and has to go before the base tears
        // down.
        m_view.reset();
        // Drops the corrector that the options test installs, so that no later test finds one.
        ExchangeQuickCorrector(nullptr);
        EnableBackgroundSpelling(false);
        SpellingOptions() = m_savedOptions;
        ModelHooks().uiLanguage = m_savedLanguage;
        CaretEditTest::TearDown();
    }
    // Whether every body line carries the spell-checked bit.
    bool AllChecked() const
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            if (!l->IsSpellChecked())
                return false;
        return true;
    }
    // Looks at the mark bit of the single characters. It is separate from the checked bit of a
    // line: a checked line without mistakes has no marks.
    bool AnyMarked() const
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (l->GetCharNode(uint16_t(i))->value & kSpellCheckMark)
                    return true;
        return false;
    }

    // Clears both kinds of bits, so that whatever is found afterwards comes from a new check.
    void ClearMarks()
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            l->SetSpellChecked(false);
            for (int i = 0; i < l->GetCharCount(); ++i)
                l->GetCharNode(uint16_t(i))->value &= ~kSpellCheckMark;
        }
    }

    // Declared before the view, so it is destroyed after it and also outlives TearDown.
    fw::TempProfile m_profile;
    int (*m_savedLanguage)() = nullptr;
    TCSpellingOptions m_savedOptions;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(SpellCommandTest, BothChecksReplaceThroughTheCommandAndCloseWithTheirOwnMessage)
{
    const struct {
        int command;
        unsigned closing;
    } cases[] = {{4600, 9741}, {4635, 9742}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The text is set anew in each round because the first round has already corrected the
        // word.
        SetText(QStringLiteral("good wrld here"));
        fw::ui::ScopedDialogScript script;
        // Starts as true so that the expectation below also fails if the dialog never opens.
        bool sessionDuringCheck = true;
        script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [&](SpellDialogRecord& r) {
            sessionDuringCheck = BackgroundSpellSession() != nullptr;
            r.action = SpellDialogRecord::Action::Replace;
            r.replacement = QStringLiteral("world");
            return fw::IDOK;
        });
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scoped(&responder);
        ASSERT_TRUE(m_view->OnCommand(c.command));
        EXPECT_EQ(Text(), QStringLiteral("good world here\n"));
        // One prompt means the closing message only: nothing was added to the dictionary, so no
        // question follows.
        ASSERT_EQ(responder.Shown().size(), 1u);
        EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(c.closing));
        // The background session rests during the check and runs again after it.
        EXPECT_FALSE(sessionDuringCheck);
        EXPECT_NE(BackgroundSpellSession(), nullptr);
    }
}

TEST_F(SpellCommandTest, WordsAddedDuringTheCheckAskWhetherToCheckEverythingAgain)
{
    // Each round adds a word of its own: added words stay known for the session.
    for (const auto& [answer, word] : {std::pair {fw::IDYES, "mirviewish"}, std::pair {fw::IDNO, "mirviewesque"}}) {
        SCOPED_TRACE(answer);
        SetText(QString::fromLatin1(word) + QStringLiteral(" here\nmore text"));
        // Starting at the first line is enough to check the lines after it too, as the next
        // assertion confirms.
        CheckLineSpelling(Body()->GetFirstLine(), nullptr);
        ASSERT_TRUE(AllChecked());
        ASSERT_TRUE(AnyMarked());
        fw::ui::ScopedDialogScript script;
        script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [](SpellDialogRecord& r) {
            r.action = SpellDialogRecord::Action::AddToDictionary;
            return fw::IDOK;
        });
        fw::ScriptedResponder responder;
        // The answers are queued in the order of the prompts: first the closing message, then the
        // question whether to check again.
        responder.Queue(fw::IDOK);
        responder.Queue(answer);
        fw::ScopedPromptResponder scoped(&responder);
        ASSERT_TRUE(m_view->OnCommand(4600));
        ASSERT_EQ(responder.Shown().size(), 2u);
        EXPECT_EQ(responder.Shown()[1].text, fw::LoadResourceString(21538));
        // Whatever the answer, the command leaves no user dictionary file behind.
        EXPECT_FALSE(QFile::exists(SpellDictionaries::UserDictionaryPath()));
        // Yes leaves every line to be checked again; the added word is right from then on.
        EXPECT_EQ(AllChecked(), answer != fw::IDYES);
        // The word was marked before the command. After a new check no mark is left, so the
        // dictionary now accepts it. After No the lines keep their checked bit and are not visited
        // again.
        if (answer == fw::IDYES) {
            CheckLineSpelling(Body()->GetFirstLine(), nullptr);
            EXPECT_FALSE(AnyMarked());
        }
    }
    // The extended check never asks.
    SetText(QStringLiteral("mirviewishly"));
    fw::ui::ScopedDialogScript script;
    script.Answer<SpellDialogRecord>(SpellDialogRecord::kTemplate, [](SpellDialogRecord& r) {
        r.action = SpellDialogRecord::Action::AddToDictionary;
        return fw::IDOK;
    });
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    ASSERT_TRUE(m_view->OnCommand(4635));
    // Only the closing message appears, although a word was added. The question belongs to mode 1,
    // and this command runs mode 3.
    EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(SpellCommandTest, TheOptionsSwitchBackgroundSpellingAndSaveTheChangedTable)
{
    SetText(QStringLiteral("good wrld"));
    // Without the correction table the command does nothing.
    {
        fw::ui::ScopedDialogScript script;
        // The command still counts as handled; it just returns before opening the dialog.
        ASSERT_TRUE(m_view->OnCommand(4602));
        EXPECT_TRUE(script.Shown().empty());
    }
    ExchangeQuickCorrector(std::make_unique<TCQuickCorrector>());
    // Starts switched on, so that the first answer, 0, is a real change and reaches the switching
    // code.
    QuickCorrector()->Table().backgroundSpelling = 1;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    // Builds a dialog handler that writes the given value and sets the changed flag, as edits in
    // the dialog would. Cancelling must not undo either of them.
    const auto answer = [](int background) {
        return [background](TCQCRT& table) {
            table.backgroundSpelling = uint8_t(background);
            table.changed = true;
            return fw::IDCANCEL; // the answer is not used
        };
    };
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<TCQCRT>(499, answer(0));
        ASSERT_TRUE(m_view->OnCommand(4602));
        EXPECT_EQ(BackgroundSpellSession(), nullptr);
        EXPECT_TRUE(QFile::exists(UserCorrectionTablePath()));
        // Saving clears the flag, so the second round has to set it again to be saved.
        EXPECT_FALSE(QuickCorrector()->Table().changed);
    }
    // Without this, bits left from an earlier check could pass for the result of switching on.
    ClearMarks();
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<TCQCRT>(499, answer(1));
        ASSERT_TRUE(m_view->OnCommand(4602));
        ASSERT_NE(BackgroundSpellSession(), nullptr);
        // Switched on, the document's lines are checked again at once.
        EXPECT_TRUE(AllChecked());
        EXPECT_TRUE(AnyMarked());
    }
    // Read into a fresh table, so the value comes from the file. The first round stored 0; finding
    // 1 shows that the second round saved as well.
    TCQCRT saved;
    QFile file(UserCorrectionTablePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(saved.Read(file.readAll()));
    EXPECT_EQ(saved.backgroundSpelling, 1);
}

} // namespace
